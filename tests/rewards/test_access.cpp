// The free-spin timer and the ways into the wheel, on the stepped loop with the injected wall clock.
#include <algorithm>

#include "core/eventmanager.h"
#include "core/ticks.h"
#include "engine/base/log.h"
#include "engine/time/gameloop.h"
#include "engine/time/wallclock.h"
#include "rewardsfixture.h"

using namespace orb;
using orbtest::RewardsScene;

namespace {

// The helper writes through the data controller, so it can be used only after build.
class FreeSpin : public RewardsScene {
protected:
    // The last free spin `ticksAgo` ticks before the wall clock's now.
    void lastSpinAgo(qint64 ticksAgo) { data->setLastSpinDate(ticks::toText(ticks::now() - ticksAgo)); }
};

TEST_F(FreeSpin, TwelveHoursAreCountedInSinglePrecision)
{
    // Twelve exact hours are 432,000,000,000 ticks. Floats of this size are 32,768 apart, and the
    // result ends 24,576 ticks short, about 2.5 ms. Comparing with the exact number would fail.
    EXPECT_EQ(FortuneWheelAccess::ticksFor(12.0f), 431'999'975'424);
    build(false);
    EXPECT_EQ(FortuneWheelAccess::ticksForFreeBonus, 431'999'975'424);
}

TEST_F(FreeSpin, ReadyOnlyStrictlyAfterTheInterval)
{
    build(false);
    // The clock stands still between the calls, so the helper and the check read the same now and
    // a single tick can decide the result.
    const qint64 interval = FortuneWheelAccess::ticksForFreeBonus;
    lastSpinAgo(interval);
    EXPECT_FALSE(access->freeSpinReady()) << "exactly the interval: not yet";
    lastSpinAgo(interval + 1);
    EXPECT_TRUE(access->freeSpinReady());
    lastSpinAgo(interval - 1);
    EXPECT_FALSE(access->freeSpinReady());
}

TEST_F(FreeSpin, FreshInstallEmptyAndUnparsableDatesAreReady)
{
    build(false);
    // A stored 0 lies much further back than the interval, and text that holds no valid time gives
    // the same answer, so a damaged entry never locks the player out.
    for (const char* stored : {"0", "", "   ", "not a date", "12abc"}) {
        data->setLastSpinDate(stored);
        EXPECT_TRUE(access->freeSpinReady()) << '"' << stored << '"';
    }
}

// A waiting free spin makes "SPIN NOW" beat a few times and then rest, over and over: it catches the eye
// without the menu changing (and so being drawn) in every frame while the spin waits.
TEST_F(FreeSpin, SpinNowBeatsThenRestsAndBeatsAgain)
{
    build(false);
    access->CheckAndSetBonusTimer();
    // The largest scale "SPIN NOW" reaches over the next `seconds`, looked at every frame.
    const auto largest = [this](double seconds) {
        double top = 0;
        for (int frame = 0; frame < int(seconds * 60); ++frame) {
            GameLoop::instance().step();
            top = std::max(top, access->TextTimerBonus->scale());
        }
        return top;
    };
    EXPECT_GT(largest(1.5), 1.02) << "the first beats";
    EXPECT_DOUBLE_EQ(largest(7.0), 1.0) << "resting";
    EXPECT_GT(largest(2.5), 1.02) << "beating again";
    // Leaving the main menu stops it for good.
    goTo("MusicGenreMenu");
    const double after = access->TextTimerBonus->scale();
    EXPECT_DOUBLE_EQ(largest(12.0), after);
}

TEST_F(FreeSpin, MainMenuShowsSpinNowAndTurnsTheDialOncePerRun)
{
    build(false);
    access->CheckAndSetBonusTimer();
    EXPECT_EQ(access->TextTimerBonus->text(), "SPIN NOW");
    EXPECT_TRUE(access->TextTimerBonus->visible());
    settle(1.5);
    EXPECT_DOUBLE_EQ(dial->rotation(), 120.0);
    // The two pictures exclude each other: free spin ready, or a spin in return for an advert.
    EXPECT_TRUE(access->bridge("MainSpinButton")->ImageFreeSpin);
    EXPECT_FALSE(access->bridge("MainSpinButton")->ImageRewardAdSpin);

    dial->AutoRotateToMainMenu();
    settle(1.5);
    // The free spin is still ready, but this second check must leave the dial where it is.
    access->CheckAndSetBonusTimer();
    settle(1.5);
    // The way back may end on a full turn instead of 0, hence the remainder.
    EXPECT_NEAR(std::fmod(dial->rotation(), 360.0), 0.0, 1e-9) << "the dial turns by itself once per run";
}

TEST_F(FreeSpin, CountdownTicksEverySecondAndEndsInSpinNow)
{
    build(false);
    lastSpinAgo(0);
    access->CheckAndSetBonusTimer();
    // No time has passed, yet the interval is about 2.5 ms short of twelve hours and fractions are
    // cut, so the first text is not 12:00:00.
    EXPECT_EQ(access->TextTimerBonus->text(), "11:59:59");
    EXPECT_TRUE(access->countdownRunning());
    EXPECT_TRUE(access->bridge("MainSpinButton")->ImageRewardAdSpin);
    settle(1.0);
    EXPECT_EQ(access->TextTimerBonus->text(), "11:59:58");
    settle(3600.0 - 1.0);
    EXPECT_EQ(access->TextTimerBonus->text(), "10:59:59");

    // The rest of the twelve hours pass while the phone sleeps.
    wallclock::setForTest(wallclock::now().addSecs(11 * 3600));
    // One more second is enough: the countdown works from the wall clock instead of counting its
    // own steps, so it notices the jump at once.
    settle(1.0);
    EXPECT_EQ(access->TextTimerBonus->text(), "SPIN NOW");
    EXPECT_FALSE(access->countdownRunning());
    EXPECT_TRUE(access->IsFreeSpin);
}

TEST_F(FreeSpin, TimeLeftShowsHoursMinutesSecondsWithoutDays)
{
    constexpr qint64 s = 10'000'000;
    EXPECT_EQ(FortuneWheelAccess::formatTimeLeft((3 * 3600 + 7 * 60 + 45) * s), "03:07:45");
    // 26 hours lose their full day and show as 02; larger waits are not shown as more than 23
    // hours.
    EXPECT_EQ(FortuneWheelAccess::formatTimeLeft((26 * 3600 + 5) * s), "02:00:05");
    EXPECT_EQ(FortuneWheelAccess::formatTimeLeft(0), "00:00:00");
}

TEST_F(FreeSpin, TwoOpeningsBetweenGamesDisableTheWheelButtons)
{
    build(false);
    for (int opening = 1; opening <= 2; ++opening) {
        access->IsFreeSpin = true;
        access->EventShowFortuneWheelPanel({});
        settle(1.0);
        ASSERT_EQ(current(), "FortuneWheelPanel");
        EXPECT_EQ(access->fortuneWheelSpinCounter, opening);
        // Leaves the wheel before the next round, because an opening while it is already showing
        // would not count.
        ui->ShowMainMenu();
        settle(1.0);
    }
    // After two openings the limit is reached, and both the result panel's button and the main one
    // are disabled.
    access->UpdateFortuneWheelType("GameOverSurvivalResultMenuPanel", false);
    EXPECT_FALSE(access->bridge("GameOverSurvivalResultMenuPanel")->CanvasGroupFortuneWheelButton);
    EXPECT_FALSE(access->bridge("MainSpinButton")->CanvasGroupFortuneWheelButton);

    access->ResetFotuneWheelSpinCounter(); // a game starts
    access->UpdateFortuneWheelType("GameOverSurvivalResultMenuPanel", true);
    EXPECT_TRUE(access->bridge("GameOverSurvivalResultMenuPanel")->CanvasGroupFortuneWheelButton);
}

TEST_F(FreeSpin, AnOpeningThatDoesNotShowTheWheelIsNotCounted)
{
    build(false);
    access->IsFreeSpin = true;
    access->EventShowFortuneWheelPanel({});
    // No time is stepped between the two calls, so the second arrives in the middle of the slide.
    access->EventShowFortuneWheelPanel({}); // the first slide still runs
    settle(1.0);
    EXPECT_EQ(access->fortuneWheelSpinCounter, 1);
    access->EventShowFortuneWheelPanel({}); // already showing
    EXPECT_EQ(access->fortuneWheelSpinCounter, 1);
}

TEST_F(FreeSpin, AnOpeningThatArrivesDuringASlideOpensTheWheelOnceTheSlideEnds)
{
    build(false);
    access->IsFreeSpin = true;
    ASSERT_TRUE(ui->SlideMenus(ui->panel("GameOverSurvivalResultMenuPanel")));
    ASSERT_TRUE(ui->isSlidingMenus());
    access->EventShowFortuneWheelPanel({}); // the paid opening arrives mid-slide
    settle(2.0);
    EXPECT_EQ(current(), "FortuneWheelPanel") << "the paid opening was lost";
    EXPECT_EQ(access->fortuneWheelSpinCounter, 1);
}

TEST_F(FreeSpin, TheFreeSpinIsUsedByTheSpinAndStoredOnTheWallClock)
{
    // Has to be set before build, which passes the settings to the wheel.
    wheelSettings.SpinResult = 1;
    build(false);
    access->CheckAndSetBonusTimer();
    ASSERT_TRUE(access->IsFreeSpin);
    access->OnClick_ShowRewardAdForFortuneWheel(access->bridge("MainSpinButton"));
    settle(1.0);
    ASSERT_EQ(current(), "FortuneWheelPanel");
    // The clock has moved on a second since the panel was opened, so an equal stored time proves
    // that the turn writes it and not the opening.
    const qint64 before = ticks::now();
    wheel->OnClick_TurnWheel();
    EXPECT_FALSE(access->IsFreeSpin);
    // An entry that cannot be read becomes -1 and fails the comparison.
    EXPECT_EQ(ticks::parse(data->LastSpinDate()).value_or(-1), before);
}

TEST_F(FreeSpin, AdvertsOffAndNoFreeSpinShowsTheWait)
{
    build(false);
    // One hour is 3600 x 10,000,000 ticks. About eleven hours remain, shown as 10:59:59 because
    // the interval is slightly short.
    lastSpinAgo(10'000'000LL * 3600);
    access->CheckAndSetBonusTimer();
    access->OnClick_ShowRewardAdForFortuneWheel(access->bridge("MainSpinButton"));
    ASSERT_EQ(ui->dialogs().size(), 1);
    EXPECT_EQ(ui->dialogs().first()->property("text").toString(), "Wait for free bonus in<br>10:59:59");
    settle(1.0);
    EXPECT_EQ(current(), "MainMenuPanel");
}

TEST_F(FreeSpin, ARewardedAdvertOpensTheWheelOnceHoweverOftenTapped)
{
    build(true);
    lastSpinAgo(0);
    access->CheckAndSetBonusTimer();
    ButtonFortuneWheelBridge* button = access->bridge("MainSpinButton");
    access->OnClick_ShowRewardAdForFortuneWheel(button);
    // The second tap must not register another listener, or one reward would open the wheel twice.
    access->OnClick_ShowRewardAdForFortuneWheel(button);
    EXPECT_EQ(EventManager::Instance()->listenerCount("ExecuteFortuneWheel"), 1);
    ASSERT_TRUE(ads->houseAdvert()->visible());
    EXPECT_EQ(current(), "MainMenuPanel") << "the wheel waits for the reward";
    // Waits for the advert's full showing time plus a second for the slide to the wheel.
    settle(houseSettings.ShowSeconds + 1.0);
    EXPECT_EQ(current(), "FortuneWheelPanel");
    EXPECT_EQ(access->fortuneWheelSpinCounter, 1);
    EXPECT_EQ(wheel->totalSpins, 1);
    // The listener is removed once used, so a later event cannot open the wheel again.
    EXPECT_EQ(EventManager::Instance()->listenerCount("ExecuteFortuneWheel"), 0);
}

// With adverts on the paid branch asks for an advert, with them off it shows the wait; both then take a free spin.
class WheelTap : public RewardsScene, public ::testing::WithParamInterface<bool> {};

TEST_P(WheelTap, StopsTheResultCountInEveryBranch)
{
    build(GetParam());
    int stops = 0;
    access->stopResultCount = [&stops] { ++stops; };
    // A spin just taken rules out the free one, so the first tap goes down the paid branch.
    data->setLastSpinDate(ticks::toText(ticks::now()));
    access->CheckAndSetBonusTimer();
    access->OnClick_ShowRewardAdForFortuneWheel(access->bridge("GameOverSurvivalResultMenuPanel"));
    EXPECT_EQ(stops, 1);
    // Lets an advert run out, if one was shown, before going back to the main menu.
    settle(houseSettings.ShowSeconds + 1.0);
    ui->ShowMainMenu();
    settle(1.0);
    // Makes the free spin ready for the second tap, which must stop the count once more.
    data->setLastSpinDate("0");
    access->CheckAndSetBonusTimer();
    access->OnClick_ShowRewardAdForFortuneWheel(access->bridge("GameOverSurvivalResultMenuPanel"));
    EXPECT_EQ(stops, 2);
}

// The value goes straight into build: true runs the advert branch, false the waiting dialog.
INSTANTIATE_TEST_SUITE_P(Adverts, WheelTap, ::testing::Values(true, false));

} // namespace
