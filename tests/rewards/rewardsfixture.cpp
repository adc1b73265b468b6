#include "rewardsfixture.h"

#include "core/eventmanager.h"
#include "engine/base/prefs.h"
#include "engine/base/settings.h"
#include "engine/notify/notifications.h"
#include "engine/time/gameloop.h"
#include "engine/time/tween.h"
#include "engine/time/wallclock.h"

#include <QDBusConnection>

using namespace orb;

namespace orbtest {

const QDateTime RewardsScene::kStart(QDate(2026, 3, 14), QTime(9, 30), Qt::LocalTime);

void RewardsScene::SetUp()
{
    wallclock::setForTest(kStart);
    LocalNotifications& notifications = LocalNotifications::instance();
    // Clears what an earlier test left before this test's own file in the temporary folder is
    // opened.
    notifications.resetForTest();
    notifications.open(store.filePath("notifications.json"));
    // No desktop is reached unless a test brings its own bus.
    notifications.setConnection(QDBusConnection(QStringLiteral("orbitune-no-bus")));
    const Settings& s = Settings::instance();
    wheelSettings = s.section<FortuneWheelSettings>("FortuneWheelManager");
    adSettings = s.section<AdMobControllerSettings>("AdMobController");
    houseSettings = s.section<HouseAdNetworkSettings>("HouseAdNetwork");
    // Short times keep the waits small; build's one-second wait covers this load delay.
    houseSettings.LoadDelaySeconds = 0.5;
    houseSettings.ShowSeconds = 3;
}

void RewardsScene::build(bool advertsOn)
{
    // Overwrites the copied setting, so adverts are chosen by the argument alone.
    adSettings.EnableAdMob = advertsOn;
    SceneManager::instance().registerScene("RewardsGame", [this](Scene& scene) { buildScene(scene); });
    SceneManager::instance().load("RewardsGame");
    settle(1.0); // adverts loaded
}

void RewardsScene::buildScene(Scene& scene)
{
    SceneNode* persistent = scene.addNode("EventSystem");
    persistent->add<EventManager>();
    persistent->dontDestroyOnLoad();
    data = scene.addNode("DataController")->add<DataController>();
    UIControllerSettings us = Settings::instance().section<UIControllerSettings>("UIController");
    us.Screens << "GameOverSurvivalResultMenuPanel" << "QuizSurvivalContinueMenuPanel" << "QuizArtistGameOverMenuPanel"
               << "QuizArtistContinueMenuPanel";
    ui = scene.addNode("Canvas")->add<UIController>();
    ui->configure(us);
    access = ui->fortuneWheel();
    dial = scene.addNode("MainSpinButton")->add<ButtonRotation>();
    dial->UIController_ = ui;
    ads = scene.addNode("AdMobController")->add<AdMobController>();
    ads->configure(adSettings, houseSettings);
    scene.addNode("LocalNotificationManager")->add<LocalNotificationManager>();
    wheel = scene.addNode("FortuneWheelManager")->add<FortuneWheelManager>();
    wheel->configure(wheelSettings);
    // Wired as the program's composition wires them.
    wheel->setMenus(ui);
    QObject::connect(access, &FortuneWheelAccess::freeSpinOnMainMenu, dial, &ButtonRotation::AutoRotateToFreeBonus);
    QObject::connect(wheel, &FortuneWheelManager::backToMainMenu, dial, &ButtonRotation::AutoRotateToMainMenu);
}

void RewardsScene::TearDown()
{
    // Tweens go first, while the objects they move still exist.
    tweens::killAll();
    SceneManager::instance().unloadAll();
    PreferenceStore::instance().deleteAll();
    LocalNotifications::instance().resetForTest();
    wallclock::resetForTest();
}

void RewardsScene::settle(double seconds) { GameLoop::instance().advance(seconds); }

void RewardsScene::goTo(const QString& screen)
{
    // A failed ASSERT leaves just this helper; the calling test carries on.
    ASSERT_TRUE(ui->SlideMenus(ui->panel(screen))) << screen.toStdString();
    settle(1.0);
}

void RewardsScene::spinToRest()
{
    wheel->OnClick_TurnWheel();
    ASSERT_TRUE(wheel->spinning());
    // The extra 1.6 s let the wheel finish after the spin time itself.
    settle(wheelSettings.TimeToSpinSeconds + 1.6);
    ASSERT_FALSE(wheel->spinning());
}

QString RewardsScene::current() const { return ui->currentActiveUI() ? ui->currentActiveUI()->name() : QString(); }

} // namespace orbtest
