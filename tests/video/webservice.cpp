#include "webservice.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace orb::testing {

namespace {
QString& cloudForTokens()
{
    static QString url;
    return url;
}
} // namespace

WebService& WebService::instance()
{
    static WebService s;
    return s;
}

void WebService::checkTokensWith(const QString& cloudUrl)
{
    cloudForTokens() = cloudUrl;
}

WebService::WebService()
{
    QFile bank(QStringLiteral(ORBITUNE_DEMOCLIPS_DIR "/demo-bank.json"));
    if (!bank.open(QIODevice::ReadOnly))
        return;
    for (const QJsonValue& c : QJsonDocument::fromJson(bank.readAll()).object().value(QLatin1String("clips")).toArray())
        clipIds.append(c.toObject().value(QLatin1String("youtube_id")).toString());
    if (clipIds.isEmpty())
        return;
    clipId = clipIds.first();
    QFile cred(m_dir.filePath(QStringLiteral("credentials")));
    if (!cred.open(QIODevice::WriteOnly))
        return;
    cred.write(credentials.toUtf8() + '\n');
    cred.close();
    m_process.setProgram(QStringLiteral(ORBITUNE_WEB_BIN));
    QStringList args{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--data"),
                     m_dir.filePath(QStringLiteral("data")), QStringLiteral("--demo-source"),
                     QStringLiteral(ORBITUNE_DEMOCLIPS_DIR), QStringLiteral("--credentials-file"), cred.fileName()};
    if (!cloudForTokens().isEmpty())
        args << QStringLiteral("--id-token-keys")
             << cloudForTokens() + QStringLiteral("/service_accounts/v1/jwk/securetoken@system.gserviceaccount.com")
             << QStringLiteral("--id-token-project") << QStringLiteral("orbitune-local");
    m_process.setArguments(args);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
    if (!m_process.waitForStarted(10000))
        return;
    QElapsedTimer t;
    t.start();
    while (!m_process.canReadLine() && t.elapsed() < 60000 && m_process.state() == QProcess::Running)
        m_process.waitForReadyRead(500);
    const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
    if (line.startsWith(QLatin1String("listening on ")))
        url = line.mid(13);
}

WebService::~WebService()
{
    // Gives the service up to three seconds to exit before the process object and then the
    // temporary directory are destroyed.
    m_process.terminate();
    m_process.waitForFinished(3000);
}

} // namespace orb::testing
