#include "cloudserver.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QThread>

#include "engine/net/http.h"
#include "engine/cloud/internal/cloud_tree.h"

namespace accountstest {

namespace {
#ifdef ORBITUNE_CLOUD_BIN
const QString kServer = QStringLiteral(ORBITUNE_CLOUD_BIN);
#else
// An empty path makes start() report a failure, which the fixture turns into a skipped test.
const QString kServer;
#endif
} // namespace

QString CloudServer::binary()
{
    return kServer;
}

CloudServer::CloudServer(QStringList extraArgs) : m_extra(std::move(extraArgs))
{
    // Four 64-bit numbers in hexadecimal give up to 64 digits; leading zeros are dropped.
    for (int i = 0; i < 4; ++i)
        m_adminKey += QString::number(QRandomGenerator::system()->generate64(), 16);
    // Port 0 asks the system for a free port, so several servers can run side by side.
    start(0);
}

CloudServer::~CloudServer()
{
    stop();
}

QString CloudServer::url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

bool CloudServer::start(int port)
{
    if (kServer.isEmpty()) {
        m_failure = QStringLiteral("the hosted-backend stand-in is not part of this build");
        return false;
    }
    m_process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORBITUNE_CLOUD_ADMIN_KEY"), m_adminKey);
    m_process->setProcessEnvironment(env);
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    m_process->start(kServer, QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port),
                                          QStringLiteral("--data"), dataDir(), QStringLiteral("--auto-approve")} + m_extra);
    QElapsedTimer timer;
    timer.start();
    QByteArray out;
    while (!out.contains('\n') && timer.elapsed() < 10000 && m_process->state() != QProcess::NotRunning) {
        m_process->waitForReadyRead(100);
        out += m_process->readAllStandardOutput();
    }
    const QByteArray line = out.left(out.indexOf('\n')).trimmed();
    const QByteArray prefix = "listening on http://127.0.0.1:";
    if (!line.startsWith(prefix)) {
        m_failure = QStringLiteral("the server did not start: ") + QString::fromUtf8(m_process->readAllStandardError());
        m_port = 0;
        return false;
    }
    m_port = line.mid(prefix.size()).toInt();
    return true;
}

void CloudServer::stop()
{
    // Killed rather than asked: a polite stop waits for the idle keep-alive connections of the game's
    // network manager to time out, and every acknowledged write is durable anyway.
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
    m_process.reset();
}

bool CloudServer::restart()
{
    // Kept in a local because a failed start() sets m_port to 0, and the later attempts still need
    // the old number.
    const int port = m_port;
    stop();
    // The port was just ours; a moment may pass before it can be bound again.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (start(port))
            return true;
        QThread::msleep(100);
    }
    return false;
}

bool stepUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the first step, so one that already holds costs no frame.
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        orb::GameLoop::instance().step();
        QThread::usleep(200);
    }
    return true;
}

void stepFrames(int frames)
{
    for (int i = 0; i < frames; ++i) {
        orb::GameLoop::instance().step();
        QThread::usleep(500);
    }
}

bool adminSend(const CloudServer& server, const QByteArray& verb, const QString& path, const QByteArray& json)
{
    const QUrl url(server.url() + u'/' + path + QStringLiteral(".json?auth=") + server.adminKey());
    auto t = orb::HttpClient::instance().send(verb, url, json, {qMakePair(QByteArray("Content-Type"), QByteArray("application/json"))});
    // The result is read just when the task is ready; a timeout short-circuits to false.
    return stepUntil([&] { return t.isReady(); }, 60000) && t.result().isOk();
}

QJsonValue adminGet(const CloudServer& server, const QString& path)
{
    const QUrl url(server.url() + u'/' + path + QStringLiteral(".json?auth=") + server.adminKey());
    auto t = orb::HttpClient::instance().get(url);
    // A timeout, an HTTP failure and an unreadable body all come back as Undefined.
    if (!stepUntil([&] { return t.isReady(); }))
        return QJsonValue::Undefined;
    const orb::HttpResponse r = t.result();
    QJsonValue v;
    if (!r.isOk() || !orb::internal::parseAnyJson(r.body, v))
        return QJsonValue::Undefined;
    return v;
}

} // namespace accountstest
