// The program's screen tour against the real web service (demo clips, the service's own stream addresses) and
// the real hosted-backend stand-in: it must picture every stop, print one line per picture and end with 0,
// which it only does without a single QML warning.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdio>

#include "../accounts/cloudserver.h"
#include "../common/gameenvironment.h"
#include "../video/webservice.h"
#include "leaderboardseed.h"

using orb::testing::WebService;

namespace {

// The whole tour in each interface language (English pictures in the tour folder, the others beside it).
class Tour : public ::testing::TestWithParam<const char*> {};

TEST_P(Tour, PicturesEveryPanelAndDialogWithoutAQmlWarning)
{
    const QString language = QLatin1String(GetParam());
    ASSERT_TRUE(WebService::instance().ok()) << "the web service did not start";
    // The stand-in draws the artist pictures with the demo catalogue's names.
    accountstest::CloudServer cloud({"--artists", QStringLiteral(ORBITUNE_DEMOCLIPS_DIR "/demo-bank.json")});
    ASSERT_TRUE(cloud.ok()) << cloud.failure().toStdString();
    ASSERT_TRUE(tourtest::seedLeaderBoards(cloud));

    QTemporaryDir work;
    const QJsonObject overlay{{"VideoPollingController",
                               QJsonObject{{"Resolver", "service"}, {"VideoThumbnailURL", WebService::instance().url + "/vi/"}}}};
    QFile overlayFile(work.filePath("overlay.json"));
    ASSERT_TRUE(overlayFile.open(QIODevice::WriteOnly));
    overlayFile.write(QJsonDocument(overlay).toJson());
    overlayFile.close();

    const QString dir = language == "en" ? QStringLiteral(ORBITUNE_TOUR_DIR) : QStringLiteral(ORBITUNE_TOUR_DIR "-") + language;
    QDir(dir).removeRecursively();
    QProcess game;
    game.setProcessEnvironment(
        orbtest::gameEnvironment(WebService::instance().url, WebService::instance().credentials, cloud.url()));
    game.setProcessChannelMode(QProcess::SeparateChannels);
    game.setStandardErrorFile(work.filePath("game.log"));
    game.start(ORBITUNE_GAME_BIN, {"--tour", dir, "--settings", overlayFile.fileName(), "--language", language});
    ASSERT_TRUE(game.waitForStarted(10000));
    const bool finished = game.waitForFinished(240000);
    if (!finished)
        game.kill();
    const QStringList lines = QString::fromUtf8(game.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    const std::string printed = lines.join("\n").toStdString();
    std::printf("%s\n", printed.c_str());
    ASSERT_TRUE(finished) << printed;
    ASSERT_EQ(game.exitStatus(), QProcess::NormalExit) << "the game crashed; it printed:\n" << printed;
    QFile log(work.filePath("game.log"));
    log.open(QIODevice::ReadOnly);
    EXPECT_EQ(game.exitCode(), 0) << printed << "\n" << log.readAll().right(4000).toStdString();

    QStringList names;
    for (const QString& line : lines) {
        const QStringList parts = line.split(' ');
        if (parts.size() != 3 || parts[0] != "screen")
            continue;
        names << parts[1];
        EXPECT_EQ(parts[2], QDir(dir).filePath(parts[1] + ".png")) << line.toStdString();
        EXPECT_GT(QFileInfo(parts[2]).size(), 1000) << line.toStdString();
    }
    for (const char* expected :
         {"MainMenuPanel", "MusicGenreMenu", "GamePlayPanel", "QuitGamePanel", "DialogPopUp-Alert",
          "GameOverSurvivalResultMenuPanel", "QuizSurvivalContinueMenuPanel", "QuizArtistGameOverMenuPanel",
          "QuizArtistContinueMenuPanel", "QuizArtistCompletedPanel", "AnswerReportSubPanel", "LoginPanel",
          "HighScorePanel", "UIUserTopInfoAndProgBars", "EmailLoginPanel", "EmailSignUpPanel", "PasswordRecoveryPanel",
          "ProfileUpdateDataPanel", "AvatarPanel", "LeaderBoardPanel-XP", "LeaderBoardPanel-rock",
          "LeaderBoardPanel-country", "LeaderBoardPanel-daily", "UserProfilePopup", "FreeSpinCountdown",
          "FortuneWheelPanel", "FortuneWheelReward", "HouseAdvert", "SettingsPanel", "ContactPanel", "RankUsPanel",
          "FingerHints", "FloatingScorePopUp", "UpdateNotification", "UpdateNotification-Critical", "MainMenuPanel-DailyBonus",
          "ChallengesPanel", "ChallengesPanel-Locked", "ChallengesPanel-Completed", "ArtistChallengePreGamePanel",
          "DuelsPanel", "DuelCodePanel", "DuelQuestion", "DuelResultPanel"})
        EXPECT_TRUE(names.contains(expected)) << expected << " missing from:\n" << printed;
}

// The language code becomes the last part of the test's name, so one language can be run alone
// with a filter.
INSTANTIATE_TEST_SUITE_P(Languages, Tour, ::testing::Values("en", "es", "ar"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// Quitting takes the window down before the view models it binds, so that no binding reads one that is gone.
TEST(Quit, FromTheMainMenuWithoutAQmlWarning)
{
    ASSERT_TRUE(WebService::instance().ok()) << "the web service did not start";
    accountstest::CloudServer cloud;
    ASSERT_TRUE(cloud.ok()) << cloud.failure().toStdString();
    QTemporaryDir work;
    QProcess game;
    game.setProcessEnvironment(orbtest::gameEnvironment(WebService::instance().url, WebService::instance().credentials,
                                                        cloud.url(), work.path())); // a new player
    game.start(ORBITUNE_GAME_BIN, {"--quit-after", "4"});
    ASSERT_TRUE(game.waitForStarted(10000));
    const bool finished = game.waitForFinished(60000);
    if (!finished)
        game.kill();
    ASSERT_TRUE(finished);
    const QString log = QString::fromUtf8(game.readAllStandardError());
    EXPECT_EQ(game.exitCode(), 0) << log.right(4000).toStdString();
    EXPECT_FALSE(log.contains("qrc:/qml/")) << log.right(6000).toStdString();
}

} // namespace

int main(int argc, char** argv)
{
    // The tests need only the core application, since the game's windows live in the child
    // process.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
