// The autoplayer's --sign-in against the real web service and the real backend stand-in: an e-mail account is
// created when missing and plays; a later run without --sign-in plays as the same player; a test user of the
// social network signs in without a person. The records the game left are read back from the stand-in.
#include <QDirIterator>
#include <QElapsedTimer>
#include <QThread>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "../accounts/cloudserver.h"
#include "../video/webservice.h"
#include "engine/cloud/internal/cloud_keychain.h"

using orb::testing::WebService;

namespace {

QString field(const QString& line, const QString& key)
{
    return QRegularExpression("(?:^|\\s)" + QRegularExpression::escape(key) + "=(\\S+)").match(line).captured(1);
}

// The refresh token kept for a data folder, read as the game reads it (the keychain, or its private file when
// no keychain answers); "" when none.
QString keychainToken(const QString& dataDir)
{
    QString token;
    QEventLoop loop;
    QObject owner;
    orb::internal::readSecret(orb::internal::secretPlace(dataDir + "/cloud-session.json"), &owner, [&](const QString& secret) {
        token = secret;
        loop.quit();
    });
    loop.exec();
    return token;
}

bool folderContains(const QString& folder, const QByteArray& text)
{
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(text))
            return true;
    }
    return false;
}

class AutoplaySignIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(WebService::instance().ok()) << "the web service did not start";
        ASSERT_TRUE(cloud.ok()) << cloud.failure().toStdString();
        // A short clock and one life keep the round short.
        QFile scene(QStringLiteral(ORBITUNE_SOURCE_DIR "/config/scene.json"));
        ASSERT_TRUE(scene.open(QIODevice::ReadOnly));
        QJsonArray table = QJsonDocument::fromJson(scene.readAll()).object().value("GameTypeManager").toObject().value("GameTypeList").toArray();
        QJsonObject survival = table.at(0).toObject();
        survival.insert("TimeLimit", 4);
        table.replace(0, survival);
        const QJsonObject overlay{{"VideoPollingController", QJsonObject{{"Resolver", "service"}, {"VideoThumbnailURL", WebService::instance().url + "/vi/"}}},
                                  {"GameTypeManager", QJsonObject{{"GameTypeList", table}}}};
        QFile file(dir.filePath("overlay.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(overlay).toJson());
    }

    // The game set up as ./dev run starts it, its log appended to game.log.
    void prepare(QProcess& game, const QStringList& extraEnv = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& e : extraEnv)
            env.insert(e.section('=', 0, 0), e.section('=', 1));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("ORBITUNE_WEB_URL", WebService::instance().url);
        env.insert("ORBITUNE_WEB_CREDENTIALS", WebService::instance().credentials);
        env.insert("ORBITUNE_WATCH_URL", WebService::instance().url + "/watch?v=");
        env.insert("ORBITUNE_CLOUD_URL", cloud.url());
        env.insert("ORBITUNE_DATA_DIR", dir.filePath("data"));
        game.setProcessEnvironment(env);
        game.setStandardErrorFile(dir.filePath("game.log"), QIODevice::Append);
    }

    QString gameLog()
    {
        QFile log(dir.filePath("game.log"));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    // Waits up to timeoutMs for the log to hold `text` (after `from` characters of it).
    bool logShows(const QString& text, qsizetype from = 0, int timeoutMs = 30000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!gameLog().mid(from).contains(text)) {
            if (clock.elapsed() > timeoutMs)
                return false;
            QThread::msleep(100);
        }
        return true;
    }

    // One autoplayed round with the given extra arguments; the printed lines.
    QStringList play(const QStringList& extra, const QStringList& extraEnv = {})
    {
        QProcess game;
        prepare(game, extraEnv);
        game.start(ORBITUNE_GAME_BIN, QStringList{"--autoplay", "--rounds", "1", "--seed", "3", "--accuracy", "1",
                                                  "--settings", dir.filePath("overlay.json")} + extra);
        EXPECT_TRUE(game.waitForStarted(10000));
        if (!game.waitForFinished(100000))
            game.kill();
        const QStringList lines = QString::fromUtf8(game.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        EXPECT_EQ(game.exitCode(), 0) << lines.join("\n").toStdString();
        return lines;
    }

    QString playerOf(const QStringList& lines)
    {
        return lines.isEmpty() ? QString() : field(lines.first(), "player");
    }

    accountstest::CloudServer cloud;
    QTemporaryDir dir;
};

TEST_F(AutoplaySignIn, AnEmailAccountIsCreatedPlaysAndIsKeptForTheNextRun)
{
    const QStringList first = play({"--sign-in", "email:auto@example.com:s3cret-pass"});
    const QString uid = playerOf(first);
    ASSERT_FALSE(uid.isEmpty()) << first.join("\n").toStdString();
    ASSERT_NE(uid, "guest");
    const QJsonValue user = accountstest::adminGet(cloud, "users/" + uid);
    EXPECT_TRUE(user["info"].isObject());
    EXPECT_TRUE(user["stat"].isObject());
    EXPECT_GT(user["stat"]["TotalKP"].toInt(), 0);
    // The board entry of the round's genre.
    bool onABoard = false;
    for (const QString& genre : accountstest::adminGet(cloud, "Leaders").toObject().keys())
        onABoard = onABoard || accountstest::adminGet(cloud, "Leaders/" + genre + "/" + uid).isObject();
    EXPECT_TRUE(onABoard);

    // The refresh token is in the keychain and nowhere in the data folder.
    const QString refresh = keychainToken(dir.filePath("data"));
    ASSERT_FALSE(refresh.isEmpty());
    EXPECT_FALSE(folderContains(dir.filePath("data"), refresh.toUtf8()));

    const QStringList again = play({});
    EXPECT_EQ(playerOf(again), uid);
    EXPECT_FALSE(folderContains(dir.filePath("data"), keychainToken(dir.filePath("data")).toUtf8()));
    // The password never reaches the output or the log.
    QFile log(dir.filePath("game.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_FALSE(log.readAll().contains("s3cret-pass"));
    EXPECT_FALSE((first + again).join("\n").contains("s3cret-pass"));
}

TEST_F(AutoplaySignIn, WithoutAKeychainTheSessionIsKeptInAPrivateFileUntilAKeychainAppears)
{
    // No session bus to reach: the game says so once, plays signed in, and keeps the token in a file that only
    // the player may read.
    const QStringList noBus{"DBUS_SESSION_BUS_ADDRESS=unix:path=" + dir.filePath("no-bus")};
    const QStringList first = play({"--sign-in", "email:nokeys@example.com:s3cret-pass"}, noBus);
    const QString uid = playerOf(first);
    ASSERT_FALSE(uid.isEmpty()) << first.join("\n").toStdString();
    ASSERT_NE(uid, "guest");
    QFile log(dir.filePath("game.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_EQ(text.count("No keychain is reachable"), 1) << text.toStdString();
    EXPECT_FALSE(folderContains(dir.filePath("data"), "s3cret-pass"));
    const QFileInfo tokenFile(dir.filePath("data/cloud-token"));
    ASSERT_TRUE(tokenFile.exists());
    EXPECT_EQ(tokenFile.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther), 0);
    EXPECT_FALSE(folderContains(dir.filePath("data"), "refreshToken")); // the session file itself holds no token

    // The next start on the same desktop brings the same player back.
    EXPECT_EQ(playerOf(play({}, noBus)), uid);

    // A keychain has appeared: the player is still signed in and the token has moved out of the file.
    EXPECT_EQ(playerOf(play({})), uid);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("data/cloud-token")));
    const QString kept = keychainToken(dir.filePath("data"));
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_FALSE(folderContains(dir.filePath("data"), kept.toUtf8()));
}

TEST_F(AutoplaySignIn, AStartThatRestoresNobodyIsAGuestWithAGuestsProgress)
{
    const QStringList noBus{"DBUS_SESSION_BUS_ADDRESS=unix:path=" + dir.filePath("no-bus")};
    const QStringList first = play({"--sign-in", "email:lost@example.com:s3cret-pass"}, noBus);
    ASSERT_NE(playerOf(first), "guest");
    const QStringList second = play({}, noBus);
    ASSERT_EQ(playerOf(second), playerOf(first));
    const int accountXp = field(second.last(), "xp").toInt();
    ASSERT_GT(accountXp, field(first.last(), "xp").toInt());

    // The token is gone (another tool cleared it): nobody can be restored, and the account's progress is not
    // the guest's.
    ASSERT_TRUE(QFile::remove(dir.filePath("data/cloud-token")));
    const QStringList third = play({}, noBus);
    EXPECT_EQ(playerOf(third), "guest");
    EXPECT_LT(field(third.last(), "xp").toInt(), accountXp) << third.join("\n").toStdString();
}

TEST_F(AutoplaySignIn, ASocialTestUserSignsInWithoutAPerson)
{
    QProcess seed;
    seed.start(accountstest::CloudServer::binary(),
               {"social-seed", R"({"users":[{"id":"tester","name":"Tess","email":"tess@example.com"}]})", "--data", cloud.dataDir()});
    ASSERT_TRUE(seed.waitForFinished(20000) && seed.exitCode() == 0);
    const QStringList lines = play({"--sign-in", "social:tester"});
    const QString uid = playerOf(lines);
    ASSERT_FALSE(uid.isEmpty());
    ASSERT_NE(uid, "guest");
    EXPECT_EQ(accountstest::adminGet(cloud, "users/" + uid + "/info/Name").toString(), "Tess");
}

// The services of the hosted backend as the running program meets them.
using ProgramServices = AutoplaySignIn;

TEST_F(ProgramServices, APushSentWithTheCommandReachesThePlayersRunningGame)
{
    const QString uid = playerOf(play({"--sign-in", "email:push@example.com:s3cret-pass"}));
    ASSERT_FALSE(uid.isEmpty());
    ASSERT_NE(uid, "guest");

    // The player comes back on a plain start and the game holds its message stream open.
    const qsizetype from = gameLog().size();
    QProcess game;
    prepare(game);
    game.start(ORBITUNE_GAME_BIN, {"--quit-after", "90"});
    ASSERT_TRUE(game.waitForStarted(10000));
    ASSERT_TRUE(logShows("Listening for push messages", from)) << gameLog().mid(from).toStdString();

    QProcess push;
    push.start(accountstest::CloudServer::binary(),
               {"push", "--data", cloud.dataDir(), "--to", uid, "--title", "Daily bonus", "--body", "Your bonus is ready",
                "--data-json", R"({"screen":"bonus"})"});
    ASSERT_TRUE(push.waitForFinished(20000));
    EXPECT_EQ(push.exitCode(), 0) << push.readAllStandardError().toStdString();
    EXPECT_EQ(push.readAllStandardOutput().trimmed(), "delivered to 1 running game");

    // The game's handler logs the message, its notification and its data.
    EXPECT_TRUE(logShows("Received a new message", from));
    EXPECT_TRUE(logShows("title: Daily bonus", from));
    EXPECT_TRUE(logShows("body: Your bonus is ready", from));
    EXPECT_TRUE(logShows("screen: bonus", from));
    game.terminate();
    if (!game.waitForFinished(20000))
        game.kill();
    // The device's token is not written to the log.
    QFile tokenFile(dir.filePath("data/cloud-messaging-token"));
    ASSERT_TRUE(tokenFile.open(QIODevice::ReadOnly));
    const QByteArray issued = tokenFile.readAll().trimmed();
    ASSERT_FALSE(issued.isEmpty());
    EXPECT_FALSE(gameLog().contains(QString::fromLatin1(issued)));
}

TEST_F(ProgramServices, ACrashTestLeavesAReportThatTheNextStartSends)
{
    QProcess crashing;
    prepare(crashing);
    crashing.start(ORBITUNE_GAME_BIN, {"--crash-test"});
    ASSERT_TRUE(crashing.waitForStarted(10000));
    ASSERT_TRUE(crashing.waitForFinished(60000));
    EXPECT_EQ(crashing.exitStatus(), QProcess::CrashExit);
    const QDir data(dir.filePath("data"));
    ASSERT_EQ(data.entryList({"crash-*.txt"}, QDir::Files).size(), 1) << gameLog().toStdString();

    // A plain start sends it, and it is gone from the folder once the stand-in has it.
    QProcess game;
    prepare(game);
    game.start(ORBITUNE_GAME_BIN, {"--quit-after", "60"});
    ASSERT_TRUE(game.waitForStarted(10000));
    EXPECT_TRUE(logShows("The crash report of an earlier run was sent")) << gameLog().toStdString();
    game.terminate();
    if (!game.waitForFinished(20000))
        game.kill();
    EXPECT_TRUE(data.entryList({"crash-*.txt"}, QDir::Files).isEmpty());

    QProcess list;
    list.start(accountstest::CloudServer::binary(), {"crashes", "--data", cloud.dataDir()});
    ASSERT_TRUE(list.waitForFinished(20000));
    const QList<QByteArray> lines = list.readAllStandardOutput().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 1);
    const QJsonObject report = QJsonDocument::fromJson(lines.first()).object()["report"].toObject();
    EXPECT_EQ(report["message"].toString(), "Fatal signal 11 (SIGSEGV)");
    EXPECT_TRUE(report["fatal"].toBool());
    // The stack is named: the function that crashed on purpose is in it.
    const QStringList stack = report["stack"].toVariant().toStringList();
    EXPECT_TRUE(stack.filter("orb::crash::crashOnPurpose").size() == 1) << stack.join("\n").toStdString();
}

} // namespace
