// Plays one scenario: starts the real web service (with its demo clips) and the real hosted-backend stand-in on
// free loopback ports with throw-away data folders, then runs `orbitune --script SCRIPT` with a fresh data
// folder and the settings a player's copy gets pointed at the local service, as the end-to-end tests do. The
// script's header comments say what else it needs:
//   # args: ARGS...          more arguments for the game (e.g. --sign-in email:a@b.c:secret123)
//   # env: NAME=VALUE        one more environment variable for the game (repeatable)
//   # settings: {JSON}       an object merged over the scene settings, section by section
//   # seed: leaderboards     sample players on the stand-in's boards before the game starts
//   # network: down          the game is given addresses where nothing listens
//   # timeout: SECONDS       the longest the game may take (240 by default)
// Prints what the game printed and ends with the game's exit code (1 when something around it failed).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <cstdio>

#include "../accounts/cloudserver.h"
#include "../tour/leaderboardseed.h"
#include "../video/webservice.h"

using orb::testing::WebService;

namespace {

struct Header {
    QStringList args;
    QStringList env;
    QJsonObject settings;
    QStringList seeds;
    bool networkDown = false;
    int timeoutSeconds = 240;
    QString error;
};

// The header: the comment lines at the top of the script (blank lines allowed), up to the first command.
Header readHeader(const QString& path)
{
    Header h;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        h.error = QStringLiteral("cannot read ") + path;
        return h;
    }
    static const QRegularExpression field(QStringLiteral("^#\\s*(args|env|settings|seed|network|timeout):\\s*(.*)$"));
    for (const QString& raw : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (!line.startsWith(u'#'))
            break;
        const QRegularExpressionMatch m = field.match(line);
        if (!m.hasMatch())
            continue;
        const QString key = m.captured(1), value = m.captured(2).trimmed();
        if (key == QLatin1String("args")) {
            h.args += value.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        } else if (key == QLatin1String("env")) {
            if (!value.contains(u'='))
                h.error = QStringLiteral("env takes NAME=VALUE: ") + line;
            h.env << value;
        } else if (key == QLatin1String("settings")) {
            QJsonParseError error;
            const QJsonDocument doc = QJsonDocument::fromJson(value.toUtf8(), &error);
            if (!doc.isObject())
                h.error = QStringLiteral("settings takes a JSON object: ") + error.errorString();
            const QJsonObject given = doc.object();
            for (auto it = given.begin(); it != given.end(); ++it) {
                QJsonObject section = h.settings.value(it.key()).toObject();
                const QJsonObject add = it.value().toObject();
                for (auto f = add.begin(); f != add.end(); ++f)
                    section.insert(f.key(), f.value());
                h.settings.insert(it.key(), section);
            }
        } else if (key == QLatin1String("seed")) {
            if (value != QLatin1String("leaderboards"))
                h.error = QStringLiteral("unknown seed: ") + value;
            h.seeds << value;
        } else if (key == QLatin1String("network")) {
            if (value != QLatin1String("down"))
                h.error = QStringLiteral("network takes down: ") + value;
            h.networkDown = true;
        } else if (key == QLatin1String("timeout")) {
            h.timeoutSeconds = value.toInt();
            if (h.timeoutSeconds <= 0)
                h.error = QStringLiteral("timeout takes seconds: ") + value;
        }
    }
    return h;
}

// An address on loopback where nothing listens (a port taken, then given back).
QString deadAddress()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: scenario_runner SCRIPT\n");
        return 2;
    }
    const QString script = QString::fromLocal8Bit(argv[1]);
    const Header header = readHeader(script);
    if (!header.error.isEmpty()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(script), qPrintable(header.error));
        return 2;
    }
    // The stand-in first: the web service checks duel players' ID tokens against its keys. It draws the
    // artist pictures with the demo catalogue's names.
    accountstest::CloudServer cloud({QStringLiteral("--artists"), QStringLiteral(ORBITUNE_DEMOCLIPS_DIR "/demo-bank.json")});
    if (!cloud.ok()) {
        std::fprintf(stderr, "the hosted-backend stand-in did not start: %s\n", qPrintable(cloud.failure()));
        return 1;
    }
    WebService::checkTokensWith(cloud.url());
    if (!WebService::instance().ok()) {
        std::fprintf(stderr, "the web service did not start\n");
        return 1;
    }
    if (header.seeds.contains(QStringLiteral("leaderboards")) && !tourtest::seedLeaderBoards(cloud)) {
        std::fprintf(stderr, "the leaderboards could not be seeded\n");
        return 1;
    }

    QTemporaryDir work;
    const QString web = header.networkDown ? deadAddress() : WebService::instance().url;
    const QString backend = header.networkDown ? deadAddress() : cloud.url();
    QJsonObject overlay{{QStringLiteral("VideoPollingController"),
                         QJsonObject{{QStringLiteral("Resolver"), QStringLiteral("service")},
                                     {QStringLiteral("VideoThumbnailURL"), web + QStringLiteral("/vi/")}}}};
    for (auto it = header.settings.begin(); it != header.settings.end(); ++it) {
        QJsonObject section = overlay.value(it.key()).toObject();
        const QJsonObject add = it.value().toObject();
        for (auto f = add.begin(); f != add.end(); ++f)
            section.insert(f.key(), f.value());
        overlay.insert(it.key(), section);
    }
    QFile overlayFile(work.filePath(QStringLiteral("overlay.json")));
    if (!overlayFile.open(QIODevice::WriteOnly) || overlayFile.write(QJsonDocument(overlay).toJson()) < 0) {
        std::fprintf(stderr, "cannot write the settings overlay\n");
        return 1;
    }
    overlayFile.close();

    QProcess game;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QSG_RENDER_LOOP"), QStringLiteral("basic"));
    if (!env.contains(QStringLiteral("QT_MEDIA_BACKEND")))
        env.insert(QStringLiteral("QT_MEDIA_BACKEND"), QStringLiteral("gstreamer"));
    env.insert(QStringLiteral("ORBITUNE_WEB_URL"), web);
    env.insert(QStringLiteral("ORBITUNE_WEB_CREDENTIALS"), WebService::instance().credentials);
    env.insert(QStringLiteral("ORBITUNE_WATCH_URL"), web + QStringLiteral("/watch?v="));
    env.insert(QStringLiteral("ORBITUNE_CLOUD_URL"), backend);
    env.insert(QStringLiteral("ORBITUNE_DATA_DIR"), work.filePath(QStringLiteral("data")));
    for (const QString& e : header.env)
        env.insert(e.section(u'=', 0, 0), e.section(u'=', 1));
    game.setProcessEnvironment(env);
    game.setProcessChannelMode(QProcess::ForwardedChannels);
    game.setWorkingDirectory(QDir::currentPath());
    game.start(QStringLiteral(ORBITUNE_GAME_BIN),
               QStringList{QStringLiteral("--script"), script, QStringLiteral("--settings"), overlayFile.fileName()} + header.args);
    if (!game.waitForStarted(10000)) {
        std::fprintf(stderr, "the game did not start\n");
        return 1;
    }
    if (!game.waitForFinished(header.timeoutSeconds * 1000)) {
        std::fprintf(stderr, "the script did not end within %d s\n", header.timeoutSeconds);
        game.kill();
        game.waitForFinished(5000);
        return 1;
    }
    if (game.exitStatus() != QProcess::NormalExit) {
        std::fprintf(stderr, "the game crashed\n");
        return 1;
    }
    return game.exitCode();
}
