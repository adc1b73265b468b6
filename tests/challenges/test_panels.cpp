// The four challenge panels: what each shows for a level (marks, difficulty, points, rank strip, frame,
// badge, title) and which mark blinks, at once and after the 1.75 s delay.
#include "engine/time/gameloop.h"
#include "fixture.h"

namespace challengestest {
namespace {

using orb::EnumChallengeType;
using orb::UIArtistChallengeManager;

// Builds the record handed to the panels. The artist stays the same, so rows differ only in level,
// type and bonus. The name holds markup that must reach the panel unchanged, and tag 16 must show
// as HIP_HOP.
orb::UserArtistChallengesClass record(int level, EnumChallengeType type,
                                      orb::EnumChallengeBonus bonus = orb::EnumChallengeBonus::None)
{
    orb::UserArtistChallengesClass r;
    r.mbid = "ff-0006";
    r.name = "Foxtrot <i>Rock</i>";
    r.genre_tag_id = 16;
    r.level = level;
    r.enumChallengeType = type;
    r.enumChallengeBonus = bonus;
    return r;
}

enum class Panel { PreGame, Continue, Master, GameOver };

struct Expect {
    const char* name;
    Panel panel;
    orb::UserArtistChallengesClass r;
    // PreGame rows leave this at 0, because FillDataPreGamePanel takes its level from the record
    // alone.
    int level;                   // the level passed after play
    // A blink value of 0 means that no mark blinks. The two blink fields are read from the same
    // panel before and after the clock moves, while marks is read only after.
    int marks, blinkAtOnce, blinkLater;
    const char* difficulty;      // after the delay
    const char* points;
    const char* strip;
    const char* frame;
    const char* title;
    const char* button;
    bool tripleLife;
};

class PanelTable : public ChallengesTest, public ::testing::WithParamInterface<Expect> {};

TEST_P(PanelTable, ShowsTheLevel)
{
    const Expect& e = GetParam();
    orb::ArtistPanel* p = nullptr;
    switch (e.panel) {
    case Panel::PreGame:
        screens->FillDataPreGamePanel(e.r);
        p = screens->preGame();
        break;
    case Panel::Continue:
        screens->FillDataContinueGamePanel(e.r, e.level);
        p = screens->continuePanel();
        break;
    case Panel::Master:
        screens->FillDataArtistCompletedMasterPanel(e.r, e.level);
        p = screens->master();
        break;
    case Panel::GameOver:
        screens->FillDataGameOverGamePanel(e.r, e.level);
        p = screens->gameOver();
        break;
    }
    EXPECT_EQ(p->artistName, "Foxtrot <i>Rock</i>");
    EXPECT_EQ(p->genreText, "HIP-HOP");
    EXPECT_EQ(p->levels->blinkingMark, e.blinkAtOnce);
    orb::GameLoop::instance().advance(1.8);
    EXPECT_EQ(p->levels->level, e.marks);
    EXPECT_EQ(p->levels->blinkingMark, e.blinkLater);
    EXPECT_EQ(p->levels->difficulty, e.difficulty);
    EXPECT_EQ(p->levels->levelBonus, e.points);
    EXPECT_EQ(p->rankStrip, e.strip);
    EXPECT_EQ(p->frame, e.frame);
    EXPECT_EQ(p->title, e.title);
    EXPECT_EQ(p->buttonText, e.button);
    EXPECT_EQ(p->tripleLife, e.tripleLife);
    if (e.panel == Panel::Continue || e.panel == Panel::GameOver) {
        orb::GameLoop::instance().advance(1.5); // the slide-in has ended
        EXPECT_TRUE(p->infoVisible);
        EXPECT_EQ(p->nameOffset, 0.0);
        EXPECT_EQ(p->pictureOffset, 0.0);
        EXPECT_EQ(p->levelsOffset, 0.0);
    }
    if (e.panel == Panel::PreGame) {
        const orb::UserArtistChallengesClass& selected = challenges->ArtistSelectedChallengeClass;
        EXPECT_EQ(selected.mbid, "ff-0006");
        EXPECT_EQ(selected.level, e.marks);
    }
}

TEST_F(ChallengesTest, ARefilledPanelKeepsNoneOfTheLastFillsDelayedSteps)
{
    // The continue panel after level 2, filled again after level 4 before its delayed blink came.
    screens->FillDataContinueGamePanel(record(2, EnumChallengeType::Progress), 2);
    orb::GameLoop::instance().advance(1.0);
    screens->FillDataContinueGamePanel(record(4, EnumChallengeType::Progress), 4);
    orb::ArtistPanel* p = screens->continuePanel();
    orb::GameLoop::instance().advance(1.0); // the first fill's blink would be due now
    EXPECT_EQ(p->levels->level, 4) << "the first fill's level came back";
    orb::GameLoop::instance().advance(1.0);
    EXPECT_EQ(p->levels->level, 5);
    EXPECT_EQ(p->levels->blinkingMark, 5);
}

const QString kNew = UIArtistChallengeManager::NewRowArtist, kProgress = UIArtistChallengeManager::InProgressRowArtist,
              kCompleted = UIArtistChallengeManager::CompletedRowArtist;

// The points double with each level: 200 at 1, 800 at 3, 1600 at 4 and 3200 at 5. For a challenge
// in progress or new, a strip that is shown fits 100 / (6 - level), using the record's level and
// not the next one: level 1 gives 20, level 2 gives 25, level 3 gives 33 and level 5 gives 100.
// The completed rows stay at 20.
INSTANTIATE_TEST_SUITE_P(
    Challenges, PanelTable,
    ::testing::Values(
        // A completed challenge played again: the fifth level, the first level's share, the completed frame.
        Expect{"PreGameReplay", Panel::PreGame, record(6, EnumChallengeType::Completed), 0, 5, 5, 5, "Master", "3200",
               "+20% RANK", "CompletedRowArtist", "", "", false},
        Expect{"PreGameNew", Panel::PreGame, record(1, EnumChallengeType::New), 0, 1, 1, 1, "Beginner", "200",
               "+20% RANK", "NewRowArtist", "", "", false},
        Expect{"PreGameProgressBonus", Panel::PreGame,
               record(3, EnumChallengeType::Progress, orb::EnumChallengeBonus::TripleLife), 0, 3, 3, 3, "Normal", "800",
               "+33% RANK", "InProgressRowArtist", "", "", true},
        // After level 2: its marks at once, then mark 3 blinks.
        Expect{"ContinueAfterTwo", Panel::Continue, record(2, EnumChallengeType::Progress), 2, 3, 0, 3, "Normal", "800",
               "+25% RANK", "", "Level 2 Completed", "Level 3", false},
        Expect{"MasterAfterFive", Panel::Master, record(5, EnumChallengeType::Progress), 5, 5, 0, 0, "Master", "3200",
               "+100% RANK", "", "Challenge Completed", "", false},
        Expect{"MasterReplayed", Panel::Master, record(5, EnumChallengeType::Completed), 5, 5, 0, 0, "Master", "3200",
               "+20% RANK", "", "Challenge Completed", "", false},
        // Level 4 failed: the failed mark blinks once the panel has settled.
        Expect{"GameOverAtFour", Panel::GameOver, record(4, EnumChallengeType::Progress), 4, 4, 0, 4, "Hard", "1600", "",
               "", "Level 4 Failed", "", false}),
    [](const ::testing::TestParamInfo<Expect>& info) { return std::string(info.param.name); });

TEST(LevelMarks, DifficultyTextAndBlinkingMark)
{
    orb::LevelDisplay d;
    // The difficulty text comes from the key passed in and not from the level: level 3 reads
    // Normal in the table above but Hard here, while its points stay 800.
    d.UpdateLevel(3, "HARD", true);
    EXPECT_EQ(d.level, 3);
    EXPECT_EQ(d.blinkingMark, 3);
    EXPECT_EQ(d.difficulty, "Hard");
    EXPECT_EQ(d.levelBonus, "800");
    // Reusing the same display shows that a call without blinking and with an empty key clears
    // what the earlier call left.
    d.UpdateLevel(2, "", false);
    EXPECT_EQ(d.blinkingMark, 0);
    EXPECT_EQ(d.difficulty, "");
}

TEST_F(ChallengesTest, FireworksBurstWithOneTemplateEachTime)
{
    screens->settings.FireWorksParticle = 1;
    screens->FillDataArtistCompletedMasterPanel(record(5, EnumChallengeType::Progress), 5);
    // Keeps the highest number of bursts seen at once. The list must be empty at the end, so
    // without this peak the test would also pass if nothing had ever burst.
    int most = 0;
    for (int i = 0; i < 60 * 15; ++i) {
        orb::GameLoop::instance().step();
        most = std::max<int>(most, int(screens->master()->fireworks.size()));
        for (const auto& f : screens->master()->fireworks) {
            EXPECT_EQ(f.templateIndex, 0);
            // Bursts keep to the inner part of a 1080 by 1920 area: x runs from 180 up to but not
            // including 900, and y from 192 up to but not including 1728.
            EXPECT_GE(f.x, 1080 / 6);
            EXPECT_LT(f.x, 1080 - 1080 / 6);
            EXPECT_GE(f.y, 1920 / 10);
            EXPECT_LT(f.y, 1920 - 1920 / 10);
        }
    }
    EXPECT_GE(most, 1);
    EXPECT_TRUE(screens->master()->fireworks.isEmpty()); // every burst has faded by now
}

} // namespace
} // namespace challengestest
