#include "rewards/fortunewheelaccess.h"

#include "core/datacontroller.h"
#include "core/eventmanager.h"
#include "core/languagechange.h"
#include "engine/scene/scene.h"
#include "core/ticks.h"
#include "core/utilitiescontroller.h"
#include "engine/base/log.h"
#include "engine/time/tween.h"
#include "rewards/admobcontroller.h"
#include "rewards/fortunewheelmanager.h"
#include "rewards/wheelmenus.h"

namespace orb {

namespace {
const QString kMainMenu = QStringLiteral("MainMenuPanel");
const QString kWheelPanel = QStringLiteral("FortuneWheelPanel");
const QString kDialButton = QStringLiteral("MainSpinButton");
const QString kExecuteFortuneWheel = QStringLiteral("ExecuteFortuneWheel");
const QString kSpinTextScale = QStringLiteral("SpinTextScale");
constexpr int kPulseBeats = 2;       // "SPIN NOW" beats this many times (up and back)…
constexpr double kPulseRest = 8.0;   // …then rests this many seconds
constexpr qint64 kTicksPerSecond = 10'000'000;
} // namespace

qint64 FortuneWheelAccess::ticksForFreeBonus = 0;

FortuneWheelAccess::FortuneWheelAccess(WheelMenus* menus, QObject* parent)
    : QObject(parent), TextTimerBonus(new ScreenItem(this)), ui_(menus)
{
}

qint64 FortuneWheelAccess::ticksFor(float hours)
{
    // As a float the factor is 35 999 997 952, so 12 hours come out 24 576 ticks, about 2.5 ms,
    // below the exact 432 000 000 000. Double arithmetic would change the result.
    const float product = hours * 3.6e10f; // single precision, as stored spins have always been compared
    return qint64(product);
}

void FortuneWheelAccess::start()
{
    ticksForFreeBonus = ticksFor(settings_.HoursForFreeBonus);
    log::info(QStringLiteral("Ticks for free=") + QString::number(ticksForFreeBonus));
    IsFreeSpin = false;
    isAutoRotateCompleted = false;
    fortuneWheelSpinCounter = 0;
    // A result panel's wheel button is set as the panel opens, with its invitation spin.
    for (const char* name : {"GameOverSurvivalResultMenuPanel", "QuizSurvivalContinueMenuPanel",
                             "QuizArtistGameOverMenuPanel", "QuizArtistContinueMenuPanel"}) {
        const QString result = QString::fromLatin1(name);
        ui_->followPanel(result, this, [this, result](bool active) {
            if (active)
                UpdateFortuneWheelType(result, true);
        });
    }
    ui_->followPanel(kMainMenu, this, [this](bool active) {
        if (!active)
            tweens::killTarget(TextTimerBonus);
    });
    LanguageChange::follow(this, [this] {
        if (calls_.isPending(countdown_))
            return; // the countdown shows digits only
        if (freeSpinReady())
            TextTimerBonus->setText(tr("SPIN NOW"));
    });
}

ButtonFortuneWheelBridge* FortuneWheelAccess::bridge(const QString& screen)
{
    // The lookup inserts a null entry for a new screen, and the reference lets the line below fill
    // it in place. Each bridge is created on first request and belongs to this object.
    ButtonFortuneWheelBridge*& b = bridges_[screen];
    if (!b)
        b = new ButtonFortuneWheelBridge(screen, this);
    return b;
}

bool FortuneWheelAccess::isFreeFortuneWheelSpinReady() const
{
    return GetTimeSpanLeftForFreeBonus() < 0;
}

qint64 FortuneWheelAccess::GetTimeSpanLeftForFreeBonus() const
{
    DataController* data = DataController::Instance();
    // A stored date that does not parse counts as "0", a spin long ago.
    const qint64 last = data ? ticks::parse(data->LastSpinDate()).value_or(0) : 0;
    // One hour after a spin, with the 12-hour interval, this gives 431 999 975 424 - 36 000 000
    // 000 = 395 999 975 424 ticks.
    return last + ticksForFreeBonus - ticks::now();
}

bool FortuneWheelAccess::freeSpinReady() const
{
    DataController* data = DataController::Instance();
    // The null test has to come first, as the next one dereferences data.
    return !data || data->LastSpinDate().trimmed().isEmpty() || isFreeFortuneWheelSpinReady();
}

QString FortuneWheelAccess::formatTimeLeft(qint64 ticksLeft)
{
    // Fractions of a second are cut off, so 395 999 975 424 ticks become 39 599 seconds and show
    // as "10:59:59". A span of 25 hours shows as "01:00:00". Callers clamp negative spans to zero.
    const qint64 seconds = ticksLeft / kTicksPerSecond;
    const qint64 hours = (seconds / 3600) % 24;
    const qint64 minutes = (seconds / 60) % 60;
    return QStringLiteral("%1:%2:%3")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void FortuneWheelAccess::CheckAndSetBonusTimer()
{
    UpdateFortuneWheelType(kDialButton, false);
    TextTimerBonus->setVisible(true);
    if (freeSpinReady()) {
        calls_.cancel(countdown_);
        TextTimerBonus->setText(tr("SPIN NOW"));
        if (ui_->currentActiveUIName() == kMainMenu) {
            tweens::killTarget(TextTimerBonus);
            TextTimerBonus->setScale(1.0);
            // A few beats, then a rest: the waiting spin still catches the eye, but the menu is not drawn
            // every frame while it waits (which costs a whole frame 60 times a second).
            tweens::sequence()
                .interval(0.1)
                .append(tweens::scale(TextTimerBonus, 1.03, 0.3).ease(Ease::InOutSine).loops(kPulseBeats * 2, Loop::PingPong))
                .interval(kPulseRest)
                .loops(-1)
                .id(kSpinTextScale)
                .linkTo(TextTimerBonus)
                .start();
            if (!isAutoRotateCompleted) {
                isAutoRotateCompleted = true;
                emit freeSpinOnMainMenu();
            }
        }
        return;
    }
    if (!countdownRunning()) {
        InvokeRepeatStartMenuBonusTimer();
        if (!freeSpinReady())
            countdown_ = calls_.every(1.0, [this] { InvokeRepeatStartMenuBonusTimer(); }, Clock::Real);
    }
}

void FortuneWheelAccess::InvokeRepeatStartMenuBonusTimer()
{
    const qint64 left = GetTimeSpanLeftForFreeBonus();
    TextTimerBonus->setText(formatTimeLeft(std::max<qint64>(left, 0)));
    if (left <= 0)
        CheckAndSetBonusTimer();
}

void FortuneWheelAccess::UpdateFortuneWheelType(const QString& activeUI, bool animation)
{
    ButtonFortuneWheelBridge* b = bridge(activeUI);
    // A finished invitation spin leaves the picture 55 degrees past a full turn, so it is set
    // upright before the next one.
    if (b->FortuenWheelUIIcon != 0) {
        b->FortuenWheelUIIcon = 0;
        emit b->changed();
    }
    // With a limit of 2, the button works at counts 0 and 1 and is disabled at 2. Returning here
    // leaves the icons and IsFreeSpin as they were.
    if (fortuneWheelSpinCounter >= settings_.TimesAllowFortuneWheel) {
        b->set(b->CanvasGroupFortuneWheelButton, false);
        return;
    }
    b->set(b->CanvasGroupFortuneWheelButton, true);
    SetFortuneWheelButtonFreeSpin(b, animation);
    if (animation)
        tweens::sequence()
            .interval(1.25)
            .append(tweens::rotate(b, 360, 1.85).relative().ease(Ease::Linear).loops(2))
            .append(tweens::rotate(b, 55, 1.0).relative().ease(Ease::InQuad))
            .id(QStringLiteral("rewardwheelspin"))
            .linkTo(b)
            .start();
}

void FortuneWheelAccess::SetFortuneWheelButtonFreeSpin(ButtonFortuneWheelBridge* b, bool IsAnimated)
{
    // The flag is only raised here, never lowered, so once set it keeps the free icon even if the
    // stored date changes.
    if (freeSpinReady())
        IsFreeSpin = true;
    if (!IsFreeSpin) {
        b->set(b->ImageFreeSpin, false);
        b->set(b->ImageRewardAdSpin, true);
        return;
    }
    b->set(b->ImageFreeSpin, true);
    b->set(b->ImageRewardAdSpin, false);
    if (IsAnimated)
        tweens::scale(b, 1.1, 0.5).delay(2.4).ease(Ease::OutBack).loops(2, Loop::PingPong);
}

void FortuneWheelAccess::OnClick_ShowRewardAdForFortuneWheel(ButtonFortuneWheelBridge* b)
{
    // Whichever way the tap goes, a result screen's score count stops and shows its final values.
    if (stopResultCount)
        stopResultCount();
    AdMobController* ads = AdMobController::Instance();
    const bool advertsOn = ads && ads->EnableAdMob();
    if (IsFreeSpin) {
        EventShowFortuneWheelPanel(QVariant::fromValue<QObject*>(b));
        return;
    }
    if (!advertsOn) {
        emit dialogToShow(tr("Wait for free bonus in") + QStringLiteral("\r\n") +
                              formatTimeLeft(std::max<qint64>(GetTimeSpanLeftForFreeBonus(), 0)),
                          EnumDialogMessageType::Notification);
        return;
    }
    if (!UtilitiesController::IsInternetConnectionAvilable()) {
        emit dialogToShow(tr("Please connect to the internet."), EnumDialogMessageType::NoInternet);
        return;
    }
    // One listener however often the button is tapped before an advert pays out.
    StopFortuneWheelTrigger();
    EventManager::StartListening(kExecuteFortuneWheel, this, &FortuneWheelAccess::EventShowFortuneWheelPanel);
    ads->ExecuteRewardAd(EnumAdRewards::RewardAdFortuneWheel);
}

void FortuneWheelAccess::EventShowFortuneWheelPanel(const QVariant& arg)
{
    auto* b = qobject_cast<ButtonFortuneWheelBridge*>(arg.value<QObject*>());
    ui_->IsTopTwirlDecoration(true);
    if (IsFreeSpin && b)
        UpdateFortuneWheelType(b->screen(), false);
    StopFortuneWheelTrigger();
    // An opening the player has paid for (an advert, a free spin) waits for a slide that runs to end.
    if (ui_->isSlidingMenus())
        routines_.start([](FortuneWheelAccess* self) -> Routine {
            co_await waitUntil([self] { return !self->ui_->isSlidingMenus(); });
            self->openWheel();
        }(this));
    else
        openWheel();
}

void FortuneWheelAccess::openWheel()
{
    auto* wheel = SceneManager::instance().findObjectOfType<FortuneWheelManager>();
    if (!wheel || !ui_->SlideMenus(kWheelPanel)) {
        log::warning(QStringLiteral("The fortune wheel panel did not open; the opening is not counted"));
        return;
    }
    fortuneWheelSpinCounter += 1;
    wheel->InitFortuneWheel(1);
}

void FortuneWheelAccess::StopFortuneWheelTrigger()
{
    EventManager::StopListening(kExecuteFortuneWheel, this, &FortuneWheelAccess::EventShowFortuneWheelPanel);
}

void FortuneWheelAccess::OnClick_OpenFortuneWheelClean()
{
    ui_->OnClick_CloseCurrentActiveSub();
    ui_->SlideMenus(kWheelPanel);
}

} // namespace orb
