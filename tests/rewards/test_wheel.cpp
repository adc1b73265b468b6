// The fortune wheel on the stepped loop: the spin curve, the sector table, extra spins, the reward rows,
// doubling and where the wheel leaves to.
#include <QRandomGenerator>
#include <cmath>

#include "core/eventmanager.h"
#include "engine/base/log.h"
#include "engine/time/gameloop.h"
#include "rewardsfixture.h"

using namespace orb;
using orbtest::RewardsScene;

namespace {

// One corner of the jitter box: each coefficient at its centre minus or plus its range.
class SpinCurveCorner : public RewardsScene, public ::testing::WithParamInterface<int> {};

// The three low bits of the corner pick minus or plus for the three coefficients. Corner 5 is
// binary 101, which gives 15.3, 9.7 and 6.3, and its sector is 1 + 5 % 7 = 6. Corners 0 to 6 cover
// sectors 1 to 7, and corner 7 returns to sector 1.
TEST_P(SpinCurveCorner, NeverTurnsBackAndRestsExactlyOnTheTargetSector)
{
    const int corner = GetParam();
    auto at = [&](float centre, float range, int bit) { return centre + ((corner >> bit) & 1 ? range : -range); };
    wheelSettings.formulaPara1 = at(15, 0.3f, 0);
    wheelSettings.formulaPara2 = at(10, 0.3f, 1);
    wheelSettings.formulaPara3 = at(6, 0.3f, 2);
    // No further jitter, so the curve runs with exactly the corner's values.
    wheelSettings.RandomRange1 = wheelSettings.RandomRange2 = wheelSettings.RandomRange3 = 0;
    wheelSettings.SpinResult = 1 + corner % 7;
    build(false);
    access->IsFreeSpin = false;
    wheel->InitFortuneWheel(1);
    wheel->OnClick_TurnWheel();
    // Read only after the turn has started, since that is what picks the sector and the angle to
    // reach.
    const double target = wheel->finalAngle();
    const int sector = wheel->targetSector();
    ASSERT_EQ(sector, wheelSettings.SpinResult);

    double last = wheel->wheelRotation();
    bool reachedTarget = false;
    while (wheel->spinning()) {
        GameLoop::instance().step();
        // The frame that ends the spin is left out of the comparison. From then on the wheel holds
        // its rest angle, written as 0 or minus the sector's angle, and that is checked separately
        // below.
        if (!wheel->spinning())
            break;
        // The wheel turns towards negative angles, so going forwards means that the rotation
        // doesn't rise. The tiny margin allows for rounding.
        ASSERT_LE(wheel->wheelRotation(), last + 1e-9) << "turned backwards at frame " << GameLoop::instance().frameCount();
        last = wheel->wheelRotation();
        reachedTarget = reachedTarget || wheel->wheelRotation() == target;
    }
    EXPECT_TRUE(reachedTarget) << "drawn at the target before the settling time ended";
    const int angle = FortuneWheelManager::kSectorAngles[sector];
    EXPECT_EQ(int(wheel->wheelRotation()), angle == 360 ? 0 : -angle);
    // Sector 3 gives extra spins and so opens no reward popup.
    EXPECT_TRUE(wheel->rewardPopupVisible() || sector == 3);
}

INSTANTIATE_TEST_SUITE_P(EightCorners, SpinCurveCorner, ::testing::Range(0, 8));

// With 15, 10 and 6 the curve is 10t³ - 15t⁴ + 6t⁵, which is 0.5 at the halfway point and 1 at the
// end.
TEST(SpinProgress, WithTheCentreValuesIsTheSmoothCurveItself)
{
    for (double t = 0; t <= 1.0; t += 0.05)
        EXPECT_NEAR(FortuneWheelManager::spinProgress(t, 15, 10, 6), 10 * t * t * t - 15 * std::pow(t, 4) + 6 * std::pow(t, 5),
                    1e-12);
    // The plain polynomial would give 9.7 - 15.3 + 5.7 = 0.1 here, so the end value has to be
    // exactly 1 whatever the coefficients. The next line asks the same of times past the end.
    EXPECT_EQ(FortuneWheelManager::spinProgress(1.0, 15.3, 9.7, 5.7), 1.0);
    EXPECT_EQ(FortuneWheelManager::spinProgress(1.4, 14.7, 10.3, 6.3), 1.0);
}

struct SectorCase {
    int rest;
    PowerUpsAddon reward;
};
PowerUpsAddon powerUps(int skipForward, int half, int moreTime, int life, int skipQuestion)
{
    PowerUpsAddon p;
    p.SkipForward = skipForward;
    p.HalfAnswer = half;
    p.MoreTime = moreTime;
    p.Life = life;
    p.SkipQuestion = skipQuestion;
    return p;
}
class SectorTable : public ::testing::TestWithParam<SectorCase> {};

TEST_P(SectorTable, RestAngleGivesItsReward)
{
    QRandomGenerator random(7);
    EXPECT_EQ(FortuneWheelManager::rewardForRestAngle(GetParam().rest, random), GetParam().reward);
}

// -180 is a sector of the wheel that holds no power-ups, while -100 isn't a multiple of 45 and
// matches no sector. Both give an empty reward.
INSTANTIATE_TEST_SUITE_P(Sectors, SectorTable,
                         ::testing::Values(SectorCase{-45, powerUps(0, 0, 1, 0, 0)}, SectorCase{-90, powerUps(0, 0, 0, 0, 1)},
                                           SectorCase{-135, powerUps(1, 1, 1, 1, 1)}, SectorCase{-180, PowerUpsAddon()},
                                           SectorCase{-225, powerUps(0, 0, 0, 1, 0)}, SectorCase{-270, powerUps(0, 1, 0, 0, 0)},
                                           SectorCase{-315, powerUps(1, 0, 0, 0, 0)}, SectorCase{-100, PowerUpsAddon()}));

// Angle 0 is the sector with random amounts. The fixed seed makes the 1000 counts repeatable, and
// four distinct values within 0 to 3 mean that each of them turned up.
TEST(SectorTableSurprise, EachPowerUpGetsZeroToThree)
{
    QRandomGenerator random(11);
    QSet<int> seen;
    for (int i = 0; i < 200; ++i) {
        const PowerUpsAddon r = FortuneWheelManager::rewardForRestAngle(0, random);
        for (int c : {r.SkipForward, r.HalfAnswer, r.MoreTime, r.Life, r.SkipQuestion}) {
            ASSERT_GE(c, 0);
            ASSERT_LE(c, 3);
            seen.insert(c);
        }
    }
    EXPECT_EQ(seen.size(), 4);
}

class Wheel : public RewardsScene {};

// Starts with a single spin and lands on the extra spins, so the 3 left are the ones won: the spin
// that landed there isn't taken from them.
TEST_F(Wheel, ExtraSpinsSectorAddsSpinsWithoutCountingTheLandingOne)
{
    wheelSettings.SpinResult = 3;
    build(false);
    wheel->InitFortuneWheel(1);
    spinToRest();
    EXPECT_EQ(wheel->totalSpins, 3);
    EXPECT_FALSE(wheel->rewardPopupVisible());
    EXPECT_TRUE(wheel->TextSpinCounter->visible());
    EXPECT_EQ(wheel->TextSpinCounter->text(), "3");
    settle(0.6);
    EXPECT_TRUE(wheel->ButtonSpinWheel->clickable()) << "the spin button comes back after the counter's punch";
}

class ForcedSector : public RewardsScene, public ::testing::WithParamInterface<int> {};

// SpinResult forces a sector only from 1 to 7. Anything else must leave the draw free, sector 0
// included, so more than one sector has to come up in twelve spins.
TEST_P(ForcedSector, OutsideOneToSevenIsLeftToChance)
{
    wheelSettings.SpinResult = GetParam();
    wheelSettings.TimeToSpinSeconds = 1;
    build(false);
    QSet<int> sectors;
    for (int i = 0; i < 12; ++i) {
        wheel->InitFortuneWheel(1);
        wheel->OnClick_TurnWheel();
        ASSERT_GE(wheel->targetSector(), 0);
        ASSERT_LE(wheel->targetSector(), 7);
        sectors.insert(wheel->targetSector());
        // The shortened spin time plus room for the wheel to settle and the popup to open before
        // the reward is collected.
        settle(wheelSettings.TimeToSpinSeconds + 1.6);
        const int angle = FortuneWheelManager::kSectorAngles[wheel->targetSector()];
        EXPECT_EQ(int(wheel->wheelRotation()), angle == 360 ? 0 : -angle);
        wheel->OnClick_GetReward();
    }
    EXPECT_GT(sectors.size(), 1) << "SpinResult " << GetParam() << " forced a sector";
}

INSTANTIATE_TEST_SUITE_P(Values, ForcedSector, ::testing::Values(0, -1, 8, 99));

TEST_F(Wheel, GetAllShowsFiveRowsAtTheTemplateScaleAndOneRowShowsLarger)
{
    wheelSettings.SpinResult = 2;
    build(false);
    // Two spins: the first lands on the sector that gives one of everything, the second on a
    // sector with a single reward.
    wheel->InitFortuneWheel(2);
    spinToRest();
    ASSERT_TRUE(wheel->rewardPopupVisible());
    EXPECT_TRUE(wheel->confettiVisible());
    // The rows come in one after another, so their final scale and opacity can be read only after
    // a wait.
    settle(4.0);
    ASSERT_EQ(wheel->rewardRows().size(), 5);
    QStringList order;
    for (RewardRow* r : wheel->rewardRows()) {
        order << r->text;
        EXPECT_DOUBLE_EQ(r->scale, 1.0);
        EXPECT_DOUBLE_EQ(r->opacity, 1.0);
        EXPECT_EQ(r->amount->text(), "1");
    }
    EXPECT_EQ(order, QStringList({"SkipForward", "HalfAnswer", "MoreTime", "Life", "SkipQuestion"}));
    EXPECT_EQ(wheel->PowerUpsToAdd, powerUps(1, 1, 1, 1, 1));

    wheel->OnClick_GetReward();
    EXPECT_EQ(wheel->totalSpins, 1);
    EXPECT_FALSE(wheel->confettiVisible());
    // The wheel already runs with its own settings, so the next sector is forced there and not in
    // the fixture's wheelSettings.
    wheel->settings().SpinResult = 4;
    settle(1.0);
    spinToRest();
    settle(2.0);
    ASSERT_EQ(wheel->rewardRows().size(), 1);
    EXPECT_DOUBLE_EQ(wheel->rewardRows().first()->scale, 1.8);
}

TEST_F(Wheel, DoublingGetAllAddsOneMoreOfEachAndShowsTwo)
{
    wheelSettings.SpinResult = 2;
    build(false);
    wheel->InitFortuneWheel(1);
    spinToRest();
    wheel->OnClick_GetDoubleReward(); // adverts off: at once, while the rows still come in
    settle(4.0);
    EXPECT_EQ(wheel->PowerUpsToAdd, powerUps(2, 2, 2, 2, 2));
    for (RewardRow* r : wheel->rewardRows())
        EXPECT_EQ(r->amount->text(), "2");
    // Once doubled, the button is dead, so the same reward can't be doubled again.
    EXPECT_FALSE(wheel->Button_CG_DoubleBonus->clickable());
}

// The closed advert leaves 1 half-answer in the bank, the next visit's spin makes it 2, and one
// watched advert makes it 3. A listener left over from the closed advert would answer the same
// event and make it 4.
TEST_F(Wheel, AnAdvertClosedEarlyLeavesNoSecondListenerForTheNextDoubling)
{
    wheelSettings.SpinResult = 5;
    build(true);
    wheel->InitFortuneWheel(2);
    spinToRest();
    wheel->OnClick_GetDoubleReward();
    settle(0.5);
    ASSERT_TRUE(ads->houseAdvert()->visible());
    ads->houseAdvert()->OnClick_Close();
    settle(1.0);
    EXPECT_EQ(wheel->PowerUpsToAdd.HalfAnswer, 1) << "closed early: nothing doubled";
    wheel->OnClick_GetReward();
    settle(1.0);

    wheel->InitFortuneWheel(1); // the next visit
    spinToRest();
    EXPECT_EQ(wheel->PowerUpsToAdd.HalfAnswer, 2);
    wheel->OnClick_GetDoubleReward();
    settle(houseSettings.ShowSeconds + 1.0);
    EXPECT_FALSE(ads->houseAdvert()->visible());
    EXPECT_EQ(wheel->PowerUpsToAdd.HalfAnswer, 3) << "watched once: doubled once";
    EXPECT_EQ(EventManager::Instance()->listenerCount("EventGiveDoublePowerUps"), 0);
}

// Resetting empties the bank but keeps a copy of what was in it, and restoring puts that copy
// back.
TEST_F(Wheel, BankGoesToTheNextGameAndComesBackWhenItFailsToStart)
{
    build(false);
    wheel->PowerUpsToAdd = powerUps(1, 0, 2, 0, 0);
    wheel->ResetPowerUpsToAdd();
    EXPECT_EQ(wheel->PowerUpsToAdd, PowerUpsAddon());
    wheel->RestorePreviousPowerUps();
    EXPECT_EQ(wheel->PowerUpsToAdd, powerUps(1, 0, 2, 0, 0));
}

TEST_F(Wheel, EndlessSpinResetsTheSpinsToFive)
{
    wheelSettings.EndlessSpin = true;
    wheelSettings.SpinResult = 1;
    build(false);
    wheel->InitFortuneWheel(1);
    spinToRest();
    wheel->OnClick_GetReward();
    // One of the five is already taken off when the collect returns, which leaves 4.
    EXPECT_EQ(wheel->totalSpins, 4);
}

// An empty `log` means that no message is checked for that screen.
struct LeaveCase {
    const char* from;
    const char* to;
    const char* log;
};
class LeaveTable : public RewardsScene, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeaveTable, LastCollectReturnsByThePreviousScreen)
{
    wheelSettings.SpinResult = 1;
    build(false);
    if (QString(GetParam().from) != "MainMenuPanel")
        goTo(GetParam().from);
    // Turned away from its first position so that the return to it can be seen.
    dial->setRotation(120);
    access->IsFreeSpin = true;
    access->EventShowFortuneWheelPanel({});
    settle(1.0);
    ASSERT_EQ(current(), "FortuneWheelPanel");
    spinToRest();
    log::Capture cap;
    wheel->OnClick_GetReward();
    settle(1.5);
    EXPECT_EQ(current(), GetParam().to);
    if (*GetParam().log)
        EXPECT_TRUE(cap.contains(GetParam().log)) << cap.lines().join("\n").toStdString();
    // Whole turns don't matter, so the angle is compared after taking out multiples of 360.
    if (QString(GetParam().from) == "MainMenuPanel")
        EXPECT_NEAR(std::fmod(dial->rotation(), 360.0), 0.0, 1e-9) << "the dial turns back to its first position";
}

// Both game-over screens lead on to the game panel. The last row is the fallback: the game panel
// isn't a screen the wheel knows how to return to, and the logged message tells it apart from the
// rows that also end there.
INSTANTIATE_TEST_SUITE_P(
    Screens, LeaveTable,
    ::testing::Values(LeaveCase{"MusicGenreMenu", "MusicGenreMenu", ""},
                      LeaveCase{"GameOverSurvivalResultMenuPanel", "GamePlayPanel", ""},
                      LeaveCase{"QuizArtistGameOverMenuPanel", "GamePlayPanel", ""},
                      LeaveCase{"MainMenuPanel", "MainMenuPanel", "Rotating back to Main Menu"},
                      LeaveCase{"GamePlayPanel", "GamePlayPanel", "Did not find which panel to show after fortunewheel!!!"}));

} // namespace
