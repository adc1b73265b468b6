// The autoplayer's --sign-in against the real web service and the real backend stand-in: an e-mail account is
// created when missing and plays; a later run without --sign-in plays as the same player; a test user of the
// social network signs in without a person. The records the game left are read back from the stand-in.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "../accounts/cloudserver.h"
#include "../video/webservice.h"

using orb::testing::WebService;

namespace {

QString field(const QString& line, const QString& key)
{
    return QRegularExpression("(?:^|\\s)" + QRegularExpression::escape(key) + "=(\\S+)").match(line).captured(1);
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

    // One autoplayed round with the given extra arguments; the printed lines.
    QStringList play(const QStringList& extra)
    {
        QProcess game;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("ORBITUNE_WEB_URL", WebService::instance().url);
        env.insert("ORBITUNE_WEB_CREDENTIALS", WebService::instance().credentials);
        env.insert("ORBITUNE_WATCH_URL", WebService::instance().url + "/watch?v=");
        env.insert("ORBITUNE_CLOUD_URL", cloud.url());
        env.insert("ORBITUNE_DATA_DIR", dir.filePath("data"));
        game.setProcessEnvironment(env);
        game.setStandardErrorFile(dir.filePath("game.log"), QIODevice::Append);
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

    const QStringList again = play({});
    EXPECT_EQ(playerOf(again), uid);
    // The password never reaches the output or the log.
    QFile log(dir.filePath("game.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_FALSE(log.readAll().contains("s3cret-pass"));
    EXPECT_FALSE((first + again).join("\n").contains("s3cret-pass"));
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

} // namespace
