// The autoplayer plays level 1 of an artist challenge for a signed-in player on the real web service (its demo
// catalogue) and the real hosted-backend stand-in, and the next level is stored for the player afterwards.
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdio>

#include "../accounts/cloudserver.h"
#include "../common/gameenvironment.h"
#include "../video/webservice.h"

namespace {

using orb::testing::WebService;

// Takes the value of a key=value pair. The key must open the line or follow a space, so "level"
// does not match inside "nextlevel=3", and the value ends at the next space. From "autoplay
// mode=artist level=1" the key "level" gives "1"; a missing key gives an empty string.
QString field(const QString& line, const QString& key)
{
    const QRegularExpression re("(?:^|\\s)" + QRegularExpression::escape(key) + "=(\\S+)");
    return re.match(line).captured(1);
}

TEST(ChallengesEndToEnd, AutoplayPlaysLevelOneAndTheNextLevelIsStored)
{
    ASSERT_TRUE(WebService::instance().ok()) << "the web service did not start";
    accountstest::CloudServer cloud;
    ASSERT_TRUE(cloud.ok()) << cloud.failure().toStdString();
    QTemporaryDir dir;

    QProcess game;
    game.setProcessEnvironment(orbtest::gameEnvironment(WebService::instance().url, WebService::instance().credentials,
                                                        cloud.url(), dir.filePath("data")));
    game.setStandardErrorFile(dir.filePath("game.log"));
    const QString overlay = dir.filePath("overlay.json");
    QFile overlayFile(overlay);
    ASSERT_TRUE(overlayFile.open(QIODevice::WriteOnly));
    overlayFile.write(R"({"VideoPollingController": {"Resolver": "service", "VideoThumbnailURL": ")" +
                      WebService::instance().url.toUtf8() + R"(/vi/"}})");
    overlayFile.close();
    game.start(ORBITUNE_GAME_BIN, {"--autoplay", "--mode", "artist", "--accuracy", "1", "--sign-in",
                                   "email:player@example.com:autoplay-pass-1", "--settings", overlay});
    ASSERT_TRUE(game.waitForStarted(10000));
    const bool finished = game.waitForFinished(200000);
    if (!finished)
        game.kill();
    const QStringList lines = QString::fromUtf8(game.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    const std::string printed = lines.join("\n").toStdString();
    std::printf("%s\n", printed.c_str());
    ASSERT_TRUE(finished) << printed;
    ASSERT_EQ(game.exitStatus(), QProcess::NormalExit) << printed;
    EXPECT_EQ(game.exitCode(), 0) << printed;

    const QStringList headers = lines.filter(QRegularExpression("^autoplay mode=artist "));
    ASSERT_EQ(headers.size(), 1) << printed;
    const QString artist = field(headers.first(), "artist");
    EXPECT_FALSE(artist.isEmpty());
    EXPECT_EQ(field(headers.first(), "level"), "1");
    EXPECT_EQ(lines.filter(QRegularExpression("^Q .*result=right")).size(), 5) << printed;
    EXPECT_TRUE(lines.contains("stored artist=" + artist + " level=2")) << printed;

    // In the stand-in itself: the player's record of the artist holds level 2.
    const QJsonObject users = accountstest::adminGet(cloud, "users").toObject();
    ASSERT_EQ(users.size(), 1);
    const QJsonObject stored = users.begin()->toObject()["challenges"].toObject()["artists"].toObject()[artist].toObject();
    EXPECT_EQ(stored["level"].toInt(), 2) << QJsonDocument(users).toJson().toStdString();
    EXPECT_FALSE(stored["artistname"].toString().isEmpty());

    // The challenge's start reached analytics, its parameters in their order.
    QProcess events;
    events.start(accountstest::CloudServer::binary(), {"events", "--data", cloud.dataDir()});
    ASSERT_TRUE(events.waitForFinished(20000));
    const QString out = QString::fromUtf8(events.readAllStandardOutput());
    const QString name = stored["artistname"].toString();
    EXPECT_TRUE(out.contains(QRegularExpression(R"("name":"artist_challenge_start","params":\{"artist":")" +
                                                QRegularExpression::escape(name) + R"(","genre":"\w+","challenge_level":1\})")))
        << out.toStdString();
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform when the application object is built, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // the operator reads of the stand-in go through the game's HTTP client
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
