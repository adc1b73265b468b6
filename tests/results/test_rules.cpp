// The rules the results count by, on a small scene of the stepped loop without servers: level thresholds and
// level-ups, the rank text and its rank-up dialog, the time format, the answer report's rows and texts, the
// device's high-score list and the cached social picture at sign-out.
#include <QImage>
#include <gtest/gtest.h>

#include "core/datacontroller.h"
#include "engine/base/json.h"
#include "engine/base/log.h"
#include "engine/base/prefs.h"
#include "engine/scene/scene.h"
#include "engine/time/gameloop.h"
#include "engine/time/tween.h"
#include "core/experience.h"
#include "progression/highscoremanager.h"
#include "progression/uiusertopinfo.h"
#include "results/uireportcontroller.h"
#include "results/uiresultsflow.h"
#include "ui/dialogpopup.h"
#include "ui/uicontroller.h"

using namespace orb;

namespace {

class Rules : public ::testing::Test {
protected:
    void SetUp() override
    {
        PreferenceStore::instance().deleteAll();
        data = scene.addNode("DataController")->add<DataController>();
        ui = scene.addNode("Canvas")->add<UIController>();
        UIControllerSettings s;
        s.Screens = {"MainMenuPanel"};
        ui->configure(s);
        top = scene.addNode("TopInfo")->add<UIUserTopInfoAndProgBars>();
        QObject::connect(top, &UIUserTopInfoAndProgBars::dialogToShow, ui, &UIController::InstantiateDialogPopUp);
        scores = scene.addNode("HighScoreManager")->add<HighScoreManager>();
        scene.startAll();
    }
    void TearDown() override { tweens::killAll(); }

    Scene scene{"Game"};
    DataController* data = nullptr;
    UIController* ui = nullptr;
    UIUserTopInfoAndProgBars* top = nullptr;
    HighScoreManager* scores = nullptr;
};

TEST(ExperienceRules, ThresholdsAreSixHundredPerLevelAndLevelZeroCountsAsOne)
{
    // The threshold is level x factor x base: 1 x 1.2 x 500 = 600 and 10 x 1.2 x 500 = 6000.
    // Levels below 1 are raised to 1, so no threshold is zero or negative.
    EXPECT_EQ(experience::threshold(1, 1.2f, 500), 600);
    EXPECT_EQ(experience::threshold(2, 1.2f, 500), 1200);
    EXPECT_EQ(experience::threshold(10, 1.2f, 500), 6000);
    EXPECT_EQ(experience::threshold(0, 1.2f, 500), 600);
    EXPECT_EQ(experience::threshold(-3, 1.2f, 500), 600);
}

TEST(ExperienceRules, ArtistLevelShares)
{
    // Level 3 completed at player level 4: 33 % of 2400.
    EXPECT_EQ(experience::artistLevelKP(33, experience::threshold(4, 1.2f, 500)), 792);
    // A first completion of level 3 counts as share level 3; the flag marks a replay and overrides
    // the level.
    EXPECT_EQ(experience::artistShareLevel(3, false), 3);
    EXPECT_EQ(experience::artistShareLevel(4, true), 1); // a replay earns the first level's 20 %
}

TEST(ResultTexts, TimeShowsMinutesWithinTheHourAndSeconds)
{
    // 3907 s are 1 h, 5 min and 7 s; the hour is dropped, not added to the minutes as 65.
    EXPECT_EQ(UIResultsFlow::minutesAndSeconds(3907.0f), "05:07");
    // Fractions are cut off. Rounding 59.9 up would show a full minute too early.
    EXPECT_EQ(UIResultsFlow::minutesAndSeconds(59.9f), "00:59");
    EXPECT_EQ(UIResultsFlow::minutesAndSeconds(0.0f), "00:00");
}

TEST_F(Rules, OneLevelPerCallAndTheRestWaits)
{
    // Gives 3000 points at level 1. The call pays 600 for one level and keeps 2400, although that
    // already covers the 1200 of level 2.
    top->UpdateTopProfileKPButton(3 * 600 + 1200);
    EXPECT_EQ(data->UserLevel(), 2);
    EXPECT_EQ(data->UserLevelKP(), 3 * 600 + 1200 - 600);
    // Adding nothing still runs the level check, so the waiting 2400 points buy the next level
    // now.
    top->UpdateTopProfileKPButton(0);
    EXPECT_EQ(data->UserLevel(), 3);
}

TEST_F(Rules, ALevelUpCarriesTheRestAndTheRingEndsAtTheNewLevelsShare)
{
    data->setUserLevelKP(590);
    top->InitTopProfileButton();
    // Read after the set-up call, so that the comparison below sees just the glow of this
    // level-up.
    const int glows = top->levelUpGlows();
    // 590 + 25 = 615 passes the 600 of level 1 and carries 15 over to level 2.
    top->UpdateTopProfileKPButton(25);
    EXPECT_EQ(top->level(), 2);
    EXPECT_EQ(top->levelKP(), 15);
    EXPECT_EQ(top->levelUpGlows(), glows + 1);
    // The ring is animated, so its fill is read after the stepped loop has run the animation to
    // its end.
    GameLoop::instance().advance(1.2);
    // The share is measured against level 2's threshold of 1200, not the old 600: 15 / 1200 =
    // 0.0125.
    EXPECT_NEAR(top->ringFill(), 15.0 / 1200.0, 1e-6);
}

TEST_F(Rules, AStoredLevelOfZeroIsLevelOne)
{
    data->setUserLevel(0);
    top->InitTopProfileButton();
    EXPECT_EQ(top->level(), 1);
    EXPECT_EQ(top->GetKPProgressBarMax(), 600);
    // Exactly 600 points are enough: reaching the threshold levels up, it need not be exceeded.
    top->UpdateTopProfileKPButton(600);
    EXPECT_EQ(data->UserLevel(), 2);
}

TEST_F(Rules, TheInviteRewardPassesTheNextThresholdByOnePoint)
{
    data->setUserLevel(3);
    data->setUserLevelKP(700);
    top->InitTopProfileButton();
    // Level 3 needs 1800 and 700 are there, so the reward is 1800 - 700 + 1 = 1101. That makes
    // 1801, and paying 1800 leaves 1 point at level 4.
    top->AddXPScoreForInviateReward(top->GetKPProgressBarMax());
    EXPECT_EQ(data->UserLevel(), 4);
    EXPECT_EQ(data->UserLevelKP(), 1);
    // The total grows by the reward alone; the 700 set above went into the level's points and not
    // into the total.
    EXPECT_EQ(data->UserTotalKP(), 1101);
    EXPECT_EQ(top->totalKP(), 0) << "the total on screen counts up after a pause";
    GameLoop::instance().advance(8.0);
    EXPECT_EQ(top->totalKP(), 1101);
}

TEST_F(Rules, RankTextAndTheRankUpDialog)
{
    top->UpdateTextUserXPRank(101); // outside the list of 100
    EXPECT_EQ(top->userXPRanking(), "100+");
    EXPECT_TRUE(ui->dialogs().isEmpty());
    // Coming from outside the list, the player is treated as having been at 100, which is the old
    // position the dialog names.
    top->UpdateTextUserXPRank(57);
    EXPECT_EQ(top->userXPRanking(), "57");
    ASSERT_EQ(ui->dialogs().size(), 1);
    EXPECT_EQ(ui->dialogs().first()->rawText(),
              "<color=green>You have ranked up!</color>\r\nYour new position is <color=green>57</color> (from 100)");
    EXPECT_EQ(ui->dialogs().first()->type(), EnumDialogMessageType::Reward);
    // The shown rank still changes to 60, as the check after the missing rank relies on.
    top->UpdateTextUserXPRank(60); // worse: no dialog
    EXPECT_EQ(ui->dialogs().size(), 1);
    log::Capture lines;
    // A missing rank is logged and leaves the last known one on screen, unlike the 0 below, which
    // clears the text.
    top->UpdateTextUserXPRank(std::nullopt);
    EXPECT_TRUE(lines.contains("userXPRanking is null"));
    EXPECT_EQ(top->userXPRanking(), "60");
    top->UpdateTextUserXPRank(0);
    EXPECT_EQ(top->userXPRanking(), "");
}

TEST_F(Rules, SignOutRemovesOnlyTheSignedOutPlayersCachedPicture)
{
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString mine = UIUserTopInfoAndProgBars::socialPictureFileName("user-a");
    const QString other = UIUserTopInfoAndProgBars::socialPictureFileName("user-b");
    // Both files must really exist first, otherwise the check that one is gone would pass without
    // any removal.
    ASSERT_FALSE(data->SaveSpriteToPersistenceStorage(picture, mine, EnumPersistentFolders::general).isEmpty());
    ASSERT_FALSE(data->SaveSpriteToPersistenceStorage(picture, other, EnumPersistentFolders::general).isEmpty());
    // Puts a rank on screen, so the empty text after the reset is a real change.
    top->UpdateTextUserXPRank(12);
    top->ResetKPProfile("user-a");
    EXPECT_FALSE(data->IsImageExistsInPersistenceStorage(mine, EnumPersistentFolders::general));
    EXPECT_TRUE(data->IsImageExistsInPersistenceStorage(other, EnumPersistentFolders::general));
    EXPECT_EQ(top->userName(), "Guest");
    EXPECT_EQ(top->userXPRanking(), "");
    // An id with path characters gives no file name at all, so it cannot point outside the picture
    // folder.
    EXPECT_TRUE(UIUserTopInfoAndProgBars::socialPictureFileName("../x").isEmpty());
}

// ---- The answer report ----------------------------------------------------------------------------------

VideoPolling slot(int i, bool played, int selected, const QString& answerTitle = "Song {Title}")
{
    // The index goes into the title and the clip id, so a report row can be traced back to its
    // slot. The correct answer is fixed at 2: a selection of 2 is right, 3 is wrong and 0 means
    // nothing was chosen.
    VideoPolling v;
    v.Title = QString("Question %1").arg(i);
    v.YouTubeVideoID = QString("clip%1").arg(i);
    v.CorrectAnswerTitle = answerTitle;
    v.CorrectAnswer = 2;
    v.IsPlayed = played;
    // A slot that was not played is one that failed, and the report leaves such slots out.
    v.IsError = !played;
    v.SelectedAnswer = selected;
    return v;
}

TEST(AnswerReport, TwelveSlotsWithTwoFailedGiveTenRowsInSlotOrder)
{
    UIReportController report;
    QList<VideoPolling> round;
    for (int i = 0; i < 12; ++i)
        round.append(slot(i, i != 4 && i != 9, 2));
    report.GenerateResultReport(round, 0, "QuizSurvivalContinueMenuPanel");
    ASSERT_EQ(report.ReportRowsList.size(), 10);
    // Slot 4 failed and has no row, so the rows behind it move up by one and row 4 shows slot 5.
    EXPECT_EQ(report.ReportRowsList[4]->YouTubeId, "clip5");
    report.GenerateResultReport({slot(0, true, 2)}, 0, "QuizSurvivalContinueMenuPanel");
    EXPECT_EQ(report.ReportRowsList.size(), 1) << "a second report replaces every row of the first";
    // These tests have no fixture to clean up after them, so tweens are stopped here while the
    // report still exists.
    tweens::killAll();
}

TEST(AnswerReport, RowsFollowTheOrderTheClipsWerePlayed)
{
    // The pool hands out whichever slot is ready first: here slot 2 played first, then slot 0, then slot 1.
    UIReportController report;
    QList<VideoPolling> round{slot(0, true, 2), slot(1, true, 2), slot(2, true, 2), slot(3, false, 0)};
    round[0].PlayOrder = 2;
    round[1].PlayOrder = 3;
    round[2].PlayOrder = 1;
    report.GenerateResultReport(round, 0, "x");
    ASSERT_EQ(report.ReportRowsList.size(), 3);
    EXPECT_EQ(report.ReportRowsList[0]->YouTubeId, "clip2");
    EXPECT_EQ(report.ReportRowsList[1]->YouTubeId, "clip0");
    EXPECT_EQ(report.ReportRowsList[2]->YouTubeId, "clip1");
    tweens::killAll();
}

TEST(AnswerReport, MarksFollowTheChosenAnswer)
{
    UIReportController report;
    // One row for each outcome: right, wrong and timed out.
    report.GenerateResultReport({slot(0, true, 2), slot(1, true, 3), slot(2, true, 0)}, 0, "x");
    ASSERT_EQ(report.ReportRowsList.size(), 3);
    EXPECT_EQ(report.ReportRowsList[0]->MarkColor, QColor(Qt::green));
    EXPECT_EQ(report.ReportRowsList[1]->MarkColor, QColor(Qt::red));
    EXPECT_EQ(report.ReportRowsList[2]->MarkColor, QColor(Qt::yellow)) << "a time-out counts as wrong but shows its own mark";
    EXPECT_TRUE(report.ReportRowsList[2]->CorrectWrongImage.endsWith("timeout.svg"));
    tweens::killAll();
}

TEST(AnswerReport, BracesBecomeBoldAndMarkupFromTheServiceStaysText)
{
    EXPECT_EQ(UIReportController::answerText("Song {Title}"), "<b>A:</b> Song <b>Title</b>");
    // Several pairs in one text are each replaced, while a brace without a partner stays as it is.
    EXPECT_EQ(UIReportController::answerText("{A} and {B} {"), "<b>A:</b> <b>A</b> and <b>B</b> {");
    // The service's text has to be escaped before the braces become tags; the other way round, the
    // bold tags would be escaped too.
    const QString marked = UIReportController::answerText("<i>Loud</i> & {Clear}");
    EXPECT_FALSE(marked.contains("<i>"));
    EXPECT_TRUE(marked.contains("&lt;i&gt;Loud&lt;/i&gt;")) << marked.toStdString();
    EXPECT_TRUE(marked.contains("<b>Clear</b>")) << marked.toStdString();
    EXPECT_EQ(UIReportController::questionText("<b>not bold</b>"), "<b>Q:</b> &lt;b&gt;not bold&lt;/b&gt;");
}

TEST(AnswerReport, ThumbnailsAreCopiedIntoTheRows)
{
    UIReportController report;
    QList<VideoPolling> round{slot(0, true, 2)};
    QImage thumb(32, 18, QImage::Format_RGB32);
    thumb.fill(Qt::blue);
    round[0].VideoSprite = Sprite{thumb, QRectF(thumb.rect()), QPointF(0.5, 0.5)};
    report.GenerateResultReport(round, 0, "x");
    round.clear(); // the pool empties its slots when the next round starts
    ASSERT_EQ(report.ReportRowsList.size(), 1);
    // The row carries the picture itself as a JPEG data URL, so it needs neither the slot nor a
    // file once the round is cleared.
    EXPECT_TRUE(report.ReportRowsList[0]->VideoImage.startsWith("data:image/jpeg;base64,"));
    tweens::killAll();
}

TEST(AnswerReport, AnIdThatIsNoVideoIdOpensNothing)
{
    UIReportController report;
    log::Capture lines;
    report.OnClick_YouTubeImage("../../etc/passwd");
    report.OnClick_YouTubeImage("abc def&t=1");
    // An opening is visible to the test only through its log line, so this text has to match what
    // the controller writes.
    EXPECT_FALSE(lines.contains("Opening ")) << lines.lines().join("\n").toStdString();
}

// ---- Local high scores ----------------------------------------------------------------------------------

struct HighScoreCase {
    // Becomes part of the test's name, where GoogleTest accepts no spaces or dashes.
    const char* name;
    // Best first: the test takes the first entry as the stored top score.
    QList<int> stored;
    int added;
    QList<int> after;
    int topScore;
};

// The device's high-score list as stored before a case (best first), and its scores afterwards.
class StoredHighScores : public Rules {
protected:
    void store(const QList<HighScoreRow>& rows)
    {
        if (rows.isEmpty())
            return;
        data->setJsonHighScores(QString::fromUtf8(toJsonText(rows)));
        data->setTopScore(rows.first().Score);
    }
    QList<int> storedScores() const
    {
        QList<int> out;
        for (const HighScoreRow& r : scores->GetStoredHighScores())
            out.append(r.Score);
        return out;
    }
};

class HighScores : public StoredHighScores, public ::testing::WithParamInterface<HighScoreCase> {};

TEST_P(HighScores, InsertKeepsTheBestFirstAndAtMostFive)
{
    const HighScoreCase& c = GetParam();
    QList<HighScoreRow> stored;
    for (int s : c.stored)
        stored.append(HighScoreRow{"rock", 1, s});
    store(stored);
    scores->SaveNewScoreIntoDataController(2, c.added, GameGenreEnum::hip_hop);
    EXPECT_EQ(storedScores(), c.after);
    EXPECT_EQ(data->TopScore(), c.topScore);
}

// In the full list 650 goes between 700 and 600 and pushes 500 out. A score equal to a stored one,
// or below them all, is refused even while the list has room, and 0 never starts a list.
INSTANTIATE_TEST_SUITE_P(
    Cases, HighScores,
    ::testing::Values(HighScoreCase{"BetweenTwo", {900, 500}, 700, {900, 700, 500}, 900},
                      HighScoreCase{"FullListDropsTheLast", {900, 800, 700, 600, 500}, 650, {900, 800, 700, 650, 600}, 900},
                      HighScoreCase{"NewBest", {900}, 950, {950, 900}, 950},
                      HighScoreCase{"EqualIsNotAdded", {900, 800}, 800, {900, 800}, 900},
                      HighScoreCase{"LowerThanAllIsNotAdded", {900, 800}, 100, {900, 800}, 900},
                      HighScoreCase{"ZeroIsIgnored", {}, 0, {}, 0},
                      HighScoreCase{"FirstEntry", {}, 300, {300}, 300}),
    [](const auto& info) { return std::string(info.param.name); });

// A stored game's total raised afterwards (the double-score reward): its entry takes the new total.
struct RaisedScoreCase {
    const char* name;
    QList<int> stored;
    int oldScore, newScore;
    QList<int> after;
    int topScore;
};

class RaisedScores : public StoredHighScores, public ::testing::WithParamInterface<RaisedScoreCase> {};

TEST_P(RaisedScores, TheGamesEntryTakesItsNewTotal)
{
    const RaisedScoreCase& c = GetParam();
    QList<HighScoreRow> stored;
    for (int s : c.stored)
        stored.append(HighScoreRow{s == c.oldScore ? "hip-hop" : "rock", s == c.oldScore ? 2 : 1, s});
    store(stored);
    scores->RaiseSavedScore(2, c.oldScore, c.newScore, GameGenreEnum::hip_hop);
    EXPECT_EQ(storedScores(), c.after);
    EXPECT_EQ(data->TopScore(), c.topScore);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RaisedScores,
    ::testing::Values(RaisedScoreCase{"TheLastEntryStaysOnTheList", {900, 300}, 300, 600, {900, 600}, 900},
                      RaisedScoreCase{"MovesUpPastWhatItNowBeats", {900, 500, 300}, 300, 700, {900, 700, 500}, 900},
                      RaisedScoreCase{"BecomesTheBest", {900, 400}, 400, 1000, {1000, 900}, 1000},
                      RaisedScoreCase{"AFullListKeepsItsLength", {900, 800, 700, 600, 500}, 500, 650, {900, 800, 700, 650, 600}, 900},
                      RaisedScoreCase{"NotOnTheListIsAddedAsANewScore", {900, 800}, 100, 850, {900, 850, 800}, 900},
                      RaisedScoreCase{"AnEmptyList", {}, 100, 200, {200}, 200}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Rules, HighScoresSurviveSignOutAndFillThePanelBestFirst)
{
    scores->SaveNewScoreIntoDataController(3, 420, GameGenreEnum::hip_hop);
    scores->SaveNewScoreIntoDataController(1, 999, GameGenreEnum::rock);
    data->ResetPrefs();
    scores->AddScoresToHighScorePanel();
    const QList<QObject*> rows = scores->rows();
    ASSERT_EQ(rows.size(), 2);
    auto* first = qobject_cast<ScoreRowPrefab*>(rows[0]);
    auto* second = qobject_cast<ScoreRowPrefab*>(rows[1]);
    EXPECT_EQ(first->ScoreText, "999");
    EXPECT_TRUE(first->bold);
    EXPECT_EQ(second->GenreText, "HIP-HOP"); // the genre's name as players read it
    EXPECT_EQ(second->RoundText, "3");
    EXPECT_EQ(second->NumberText, "2");
    EXPECT_FALSE(second->bold);
}

} // namespace
