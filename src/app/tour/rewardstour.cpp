// The rewards' stops of the screen tour: the main menu counting down to the next free spin, the fortune wheel
// mid-spin and with its reward pop-up, and the test network's house advert. They come last: the advert stays
// up for a few seconds.
#include <memory>

#include "core/datacontroller.h"
#include "core/ticks.h"
#include "core/tour.h"
#include "engine/scene/scene.h"
#include "engine/time/gameloop.h"
#include "engine/time/tween.h"
#include "rewards/admobcontroller.h"
#include "rewards/fortunewheelmanager.h"
#include "rewards/houseadnetwork.h"
#include "ui/uicontroller.h"

namespace orb {

namespace {

template <class T> T* find() { return SceneManager::instance().findObjectOfType<T>(); }

bool onScreen(const char* name)
{
    Panel* current = find<UIController>()->currentActiveUI();
    return current && current->name() == QLatin1String(name);
}

// The wheel opened for one spin that lands on "Get all", pictured 2.5 s into the spin.
void addSpinStop(Tour& tour)
{
    auto spunAt = std::make_shared<double>(-1);
    tour.add(
        QStringLiteral("FortuneWheelPanel"),
        [spunAt] {
            *spunAt = -1;
            find<FortuneWheelManager>()->settings().SpinResult = 2;
            find<UIController>()->fortuneWheel()->EventShowFortuneWheelPanel({});
        },
        [spunAt] {
            if (*spunAt < 0) {
                if (!onScreen("FortuneWheelPanel")) {
                    // Refused while another slide runs: ask again until the wheel is up.
                    if (!tweens::isRunning(QStringLiteral("MenuChangeAnim")))
                        find<UIController>()->fortuneWheel()->EventShowFortuneWheelPanel({});
                    return false;
                }
                find<FortuneWheelManager>()->OnClick_TurnWheel();
                *spunAt = GameLoop::instance().realTime();
            }
            return GameLoop::instance().realTime() - *spunAt >= 2.5;
        },
        0.05);
}

} // namespace

void addRewardsTourStops(Tour& tour)
{
    // An hour after a free spin: the badge counts down and the dial's wheel button asks for an advert.
    tour.add(
        QStringLiteral("FreeSpinCountdown"),
        [] {
            DataController::Instance()->setLastSpinDate(ticks::toText(ticks::now() - 36'000'000'000LL));
            find<UIController>()->fortuneWheel()->IsFreeSpin = false;
        },
        [] {
            UIController* ui = find<UIController>();
            if (!onScreen("MainMenuPanel")) {
                if (!tweens::isRunning(QStringLiteral("MenuChangeAnim")))
                    ui->ShowMainMenu();
                return false;
            }
            ui->fortuneWheel()->CheckAndSetBonusTimer();
            return true;
        },
        4.0); // the last dialog has faded by then
    addSpinStop(tour);
    // The same spin at rest: every power-up's row, once all have come in.
    tour.add(
        QStringLiteral("FortuneWheelReward"), [] {},
        [] {
            FortuneWheelManager* wheel = find<FortuneWheelManager>();
            return wheel->rewardPopupVisible() && wheel->rewardRows().size() == 5 &&
                   wheel->rewardRows().last()->opacity >= 1.0;
        },
        1.0);
    tour.add(
        QStringLiteral("HouseAdvert"),
        [] {
            find<FortuneWheelManager>()->OnClick_GetReward(); // the last spin: back to the main menu
            find<AdMobController>()->ExecuteRewardAd(EnumAdRewards::RewardAdDoubleScore);
        },
        [] {
            HouseAdvert* advert = find<AdMobController>()->houseAdvert();
            return advert && advert->visible();
        },
        1.0);
}

} // namespace orb
