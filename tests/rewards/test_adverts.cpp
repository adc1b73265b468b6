// Rewarded and interstitial adverts on the house network, on the stepped loop.
#include "core/eventmanager.h"
#include "engine/base/log.h"
#include "engine/device/device.h"
#include "engine/time/gameloop.h"
#include "rewardsfixture.h"

using namespace orb;
using orbtest::RewardsScene;

namespace {

// Counts the three reward events.
class Listener : public QObject {
public:
    // Each reward event gets its own counter, so a test can tell which reward was granted and
    // whether it came more than once.
    Listener()
    {
        EventManager::StartListening("ExecuteFortuneWheel", this, &Listener::wheel);
        EventManager::StartListening("EventGiveDoublePowerUps", this, &Listener::powerUps);
        EventManager::StartListening("EventGiveDoubleScore", this, &Listener::score);
    }
    void wheel(const QVariant&) { ++wheels; }
    void powerUps(const QVariant&) { ++doubles; }
    void score(const QVariant&) { ++scores; }
    int wheels = 0, doubles = 0, scores = 0;
};

class Adverts : public RewardsScene {
protected:
    // Counts requests sent to the house network, whether they loaded, failed or are still on their
    // way. Comparing two readings shows if a new request went out in between.
    int loads(Advert::Kind kind) const
    {
        int n = 0;
        for (const auto& r : ads->houseNetwork()->requests())
            n += r.kind == kind ? 1 : 0;
        return n;
    }
};

// `shown` is the one expected answer for two checks: what appears on screen and what
// interstitialWanted() says.
struct InterstitialCase {
    GameTypeEnum game;
    int level;
    int answers;
    bool shown;
};
class InterstitialRule : public Adverts, public ::testing::WithParamInterface<InterstitialCase> {};

// The Survival cases put the edge between 4 and 5 answers at level 1, while level 2 shows an
// advert even with 0 answers. For Artist the edge at level 1 lies between 2 and 3 answers.
TEST_P(InterstitialRule, ShowsOnlyPastTheThresholds)
{
    build(true);
    // The interstitial must be loaded first. Otherwise the cases that expect nothing would pass
    // for want of an advert and not because of the rule.
    ASSERT_TRUE(ads->interstitial() && ads->interstitial()->isLoaded());
    const InterstitialCase c = GetParam();
    ads->ExecuteInterstitial(c.answers, c.level, c.game);
    EXPECT_EQ(ads->houseAdvert()->visible(), c.shown);
    EXPECT_EQ(ads->interstitialWanted(c.answers, c.level, c.game), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Thresholds, InterstitialRule,
                         ::testing::Values(InterstitialCase{GameTypeEnum::Survival, 1, 4, false},
                                           InterstitialCase{GameTypeEnum::Survival, 1, 5, true},
                                           InterstitialCase{GameTypeEnum::Survival, 2, 0, true},
                                           InterstitialCase{GameTypeEnum::Artist, 1, 2, false},
                                           InterstitialCase{GameTypeEnum::Artist, 1, 3, true}));

TEST_F(Adverts, NoInterstitialOpensOverAPanelThePlayerIsUsing)
{
    build(true);
    ASSERT_TRUE(ads->interstitial() && ads->interstitial()->isLoaded());
    bool busy = true;
    ads->playerBusy = [&busy] { return busy; };
    ads->ExecuteInterstitial(10, 3, GameTypeEnum::Survival);
    EXPECT_FALSE(ads->houseAdvert()->visible()) << "skipped while a sign-in form is open";
    busy = false;
    ads->ExecuteInterstitial(10, 3, GameTypeEnum::Survival);
    EXPECT_TRUE(ads->houseAdvert()->visible());
}

// Asks for the double score advert and lets it run to its end, so only the score counter may move.
// The grant has to follow the unit that was shown, since the reported text can't tell the units
// apart.
TEST_F(Adverts, TheShownAdvertDecidesTheRewardNotTheReportedText)
{
    build(true);
    Listener listener;
    ads->ExecuteRewardAd(EnumAdRewards::RewardAdDoubleScore);
    ASSERT_TRUE(ads->houseAdvert()->visible());
    EXPECT_TRUE(ads->houseAdvert()->property("rewarded").toBool());
    // Half a second more than the display time, so the advert has closed by itself and the reward
    // has been handed out.
    settle(houseSettings.ShowSeconds + 0.5);
    EXPECT_FALSE(ads->houseAdvert()->visible());
    EXPECT_EQ(listener.scores, 1);
    EXPECT_EQ(listener.doubles + listener.wheels, 0) << "the network reports the same text for every unit";
    settle(1.0);
    EXPECT_TRUE(ads->rewardedAdvert(EnumAdRewards::RewardAdDoubleScore)->isLoaded()) << "replaced after closing";
}

// Covers two ways to earn nothing: closing the shown advert before its time is up, and a reward
// signal from an advert that was loaded but not shown.
TEST_F(Adverts, ClosedEarlyOrNotAskedForGrantsNothing)
{
    build(true);
    Listener listener;
    ads->ExecuteRewardAd(EnumAdRewards::RewardAdFortuneWheel);
    settle(1.0);
    ads->houseAdvert()->OnClick_Close();
    // Together with the second before the close this runs past the full display time, so a
    // countdown that survived the close would have granted the spin by now.
    settle(houseSettings.ShowSeconds);
    EXPECT_EQ(listener.wheels, 0);

    // A reward from a loaded advert nobody asked to show.
    settle(1.0);
    Advert* idle = ads->rewardedAdvert(EnumAdRewards::RewardAdDoublePowerUps);
    ASSERT_TRUE(idle && idle->isLoaded());
    log::Capture cap;
    // Raised by hand in place of the network. The text names the matching reward, yet the listener
    // must stay at 0 because no ExecuteRewardAd call came before it for this unit.
    emit idle->earnedReward("RewardAdDoublePowerUps", 1);
    EXPECT_EQ(listener.doubles, 0);
    EXPECT_TRUE(cap.contains("did not show"));
}

TEST_F(Adverts, AnAdvertNotReadyIsReportedAndReloaded)
{
    // Set before build() so the loads begun there are still under way when the advert is asked
    // for.
    houseSettings.LoadDelaySeconds = 5;
    build(true);
    log::Capture cap;
    ads->ExecuteRewardAd(EnumAdRewards::RewardAdFortuneWheel);
    EXPECT_TRUE(cap.contains("Can't load ads for RewardAdFortuneWheel"));
    EXPECT_FALSE(ads->houseAdvert()->visible());
    // The build requests three rewarded units. A fourth request here would mean that asking for an
    // advert still loading had started a second load beside the first.
    EXPECT_EQ(loads(Advert::Kind::Rewarded), 3) << "loads on their way are not replaced";
}

// Failed loads are retried until the counter passes MaxFailsToContinue, and then the retries stop.
// Only a new ExecuteRewardAd clears the counter and starts loading again.
TEST_F(Adverts, RewardedFailuresStopReloadingPastTheLimitUntilAsked)
{
    houseSettings.FailLoads = 1000;
    // Captured from before build(), because the first failures already come from the loads started
    // there.
    log::Capture cap;
    build(true);
    settle(5.0);
    EXPECT_GT(ads->failtRewardAdCounter, adSettings.MaxFailsToContinue);
    EXPECT_TRUE(cap.contains("Failed to load Ad reward after counter reached above 5"));
    // An unchanged count over five more seconds shows that the retries have stopped and aren't
    // merely slow.
    const int stopped = loads(Advert::Kind::Rewarded);
    settle(5.0);
    EXPECT_EQ(loads(Advert::Kind::Rewarded), stopped);

    // Once built, the running network is changed through script(). The fixture's houseSettings are
    // filled in before build().
    ads->houseNetwork()->script().FailLoads = 0;
    ads->ExecuteRewardAd(EnumAdRewards::RewardAdDoubleScore);
    // The counter is back at 0 as soon as the call returns, before the new load has finished.
    EXPECT_EQ(ads->failtRewardAdCounter, 0);
    settle(1.0);
    EXPECT_TRUE(ads->rewardedAdvert(EnumAdRewards::RewardAdDoubleScore)->isLoaded());
}

TEST_F(Adverts, AnInterstitialIsRequestedWheneverNoneIsLoadedOrLoading)
{
    houseSettings.ClickUrl.clear();
    build(true);
    ads->ExecuteInterstitial(5, 1, GameTypeEnum::Survival);
    ASSERT_TRUE(ads->houseAdvert()->visible());
    ads->houseAdvert()->OnClick_Advert(); // click-through: the app is left, the interstitial destroyed
    ads->houseAdvert()->OnClick_Close();
    // After the click-through and the close there is no interstitial object left, so the next call
    // has nothing to show and must send a request.
    settle(0.1);
    EXPECT_EQ(ads->interstitial(), nullptr);
    const int before = loads(Advert::Kind::Interstitial);
    ads->ExecuteInterstitial(5, 1, GameTypeEnum::Survival);
    EXPECT_EQ(loads(Advert::Kind::Interstitial), before + 1);
    ads->ExecuteInterstitial(5, 1, GameTypeEnum::Survival); // still loading: not replaced
    EXPECT_EQ(loads(Advert::Kind::Interstitial), before + 1);
    // Gives the pending load time to finish, so the following call shows the advert and doesn't
    // have to request one.
    settle(1.0);
    ads->ExecuteInterstitial(5, 1, GameTypeEnum::Survival);
    EXPECT_TRUE(ads->houseAdvert()->visible());
}

// Unlike the rewarded counter, which stays above the limit, this one returns to 0 when requesting
// pauses. The number of requests is therefore what proves the limit.
TEST_F(Adverts, InterstitialFailuresPauseRequestsAfterTheLimit)
{
    houseSettings.FailLoads = 1000;
    // Without rewarded units the failures counted here come from interstitial loads alone.
    adSettings.AdRewardsCodes.clear();
    build(true);
    settle(10.0);
    EXPECT_EQ(ads->failtInterstitalCounter, 0) << "reset when requesting paused";
    // The first request plus one retry for each failure within the limit: with a limit of 5, that
    // makes 6 requests.
    EXPECT_EQ(loads(Advert::Kind::Interstitial), adSettings.MaxFailsToContinue + 1);
}

TEST_F(Adverts, TestModeUsesTheTestUnitsAndOnlyInterstitialsCarryTheTestDevice)
{
    adSettings.EnableTestAdCode = true;
    adSettings.EnableTestDeviceID = true;
    adSettings.DevicIdToIgnore = "device-to-ignore";
    // The real ids share the prefix "real-", so the single log check at the end covers both kinds
    // of unit.
    adSettings.AndroidRealInterstitialCode = "real-interstitial-unit";
    for (AdRewardTypes& e : adSettings.AdRewardsCodes)
        e.AdUnitIdAndroid = "real-rewarded-unit";
    log::Capture cap;
    build(true);
    for (const auto& r : ads->houseNetwork()->requests()) {
        if (r.kind == Advert::Kind::Interstitial) {
            EXPECT_EQ(r.unitId, adSettings.TestInterstitialCode);
            EXPECT_EQ(r.testDevices, QStringList{"device-to-ignore"});
        } else {
            EXPECT_EQ(r.unitId, adSettings.TestRewardADCode);
            EXPECT_TRUE(r.testDevices.isEmpty());
        }
    }
    EXPECT_TRUE(cap.contains("Requesting [Test] new Interstitial Ad"));
    EXPECT_FALSE(cap.contains("real-")) << "unit ids are never logged";
}

TEST_F(Adverts, RealUnitsMissingFromTheBuildFallBackToTheTestUnitsUnlogged)
{
    adSettings.EnableTestAdCode = false;
    adSettings.AndroidRealInterstitialCode.clear();
    // Only this entry gets a real id. The others must fall back, so real and test rewarded units
    // appear side by side in the same request list.
    adSettings.AdRewardsCodes[1].AdUnitIdAndroid = "real-double-unit";
    log::Capture cap;
    build(true);
    QStringList units;
    for (const auto& r : ads->houseNetwork()->requests())
        units << r.unitId;
    EXPECT_TRUE(units.contains("real-double-unit"));
    EXPECT_TRUE(units.contains(adSettings.TestInterstitialCode));
    EXPECT_TRUE(units.contains(adSettings.TestRewardADCode));
    // The fallback itself is logged, but the real id that was used must not show up in the log.
    EXPECT_TRUE(cap.contains("using the test"));
    EXPECT_FALSE(cap.contains("real-double-unit"));
}

TEST_F(Adverts, SwitchedOffNothingLoadsAndInterstitialsReturnAtOnce)
{
    build(false);
    wheel->InitFortuneWheel(1);
    EXPECT_TRUE(ads->houseNetwork()->requests().isEmpty());
    // Ten answers at level 3 is past both Survival thresholds, so only the switched-off adverts
    // keep it from showing.
    ads->ExecuteInterstitial(10, 3, GameTypeEnum::Survival);
    EXPECT_FALSE(ads->houseAdvert()->visible());
    EXPECT_FALSE(wheel->Button_CG_DoubleBonus->visible());
}

// The game stands still under a full-screen advert: its clock does not move and the back key does not reach
// it; once the advert has gone both are back as they were.
class AdvertCover : public Adverts, public ::testing::WithParamInterface<bool> {};

TEST_P(AdvertCover, TheGameStandsStillUnderTheAdvertAndBackDoesNotReachIt)
{
    {
        const bool rewarded = GetParam();
        build(true);
        settle(1.0);
        GameLoop& loop = GameLoop::instance();
        if (rewarded)
            ads->ExecuteRewardAd(EnumAdRewards::RewardAdDoubleScore);
        else
            ads->ExecuteInterstitial(5, 1, GameTypeEnum::Survival);
        ASSERT_TRUE(ads->houseAdvert()->visible());
        const double gameTime = loop.time();
        settle(1.0);
        EXPECT_EQ(loop.time(), gameTime);
        Device::instance().simulateBackKey();
        loop.step(1);
        EXPECT_FALSE(Device::instance().backKeyPressedThisFrame());
        settle(houseSettings.ShowSeconds);
        ASSERT_FALSE(ads->houseAdvert()->visible()) << "the advert counts in real time";
        EXPECT_EQ(loop.timeScale(), 1.0);
        const double after = loop.time();
        settle(0.5);
        EXPECT_GT(loop.time(), after);
        Device::instance().simulateBackKey();
        loop.step(1);
        EXPECT_TRUE(Device::instance().backKeyPressedThisFrame());
    }
}
INSTANTIATE_TEST_SUITE_P(Kinds, AdvertCover, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Rewarded" : "Interstitial"; });

} // namespace
