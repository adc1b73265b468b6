#pragma once
// When the player may spin the fortune wheel, and the ways in. One spin is free every HoursForFreeBonus hours;
// between free spins a spin costs a rewarded advert. The main menu shows a countdown to the next free spin, or
// "SPIN NOW", and turns the dial to the bonus position once per run when a free spin waits. Each wheel button
// (the dial's and the result pop-ups') shows a "free" or an "advert" icon, and the wheel opens at most
// TimesAllowFortuneWheel times between two game starts. Part of the screen controller, which owns it.
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

#include "engine/time/routine.h"
#include "engine/time/timedcalls.h"
#include "core/uienums.h"
#include "gameplay/gameplayscreen.h"

namespace orb {

class WheelMenus;

struct FortuneWheelAccessSettings {
    Q_GADGET
    Q_PROPERTY(float HoursForFreeBonus MEMBER HoursForFreeBonus)
    Q_PROPERTY(int TimesAllowFortuneWheel MEMBER TimesAllowFortuneWheel)
public:
    float HoursForFreeBonus = 12;
    int TimesAllowFortuneWheel = 2;
};

// The parts of one wheel button.
class ButtonFortuneWheelBridge : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString screen READ screen CONSTANT)
    Q_PROPERTY(bool rewardAdIconVisible MEMBER ImageRewardAdSpin NOTIFY changed)
    Q_PROPERTY(bool freeSpinIconVisible MEMBER ImageFreeSpin NOTIFY changed)
    // The free icon's scale (its pulse) and the small wheel picture's rotation (its invitation spin).
    Q_PROPERTY(double scale MEMBER freeSpinScale NOTIFY changed)
    Q_PROPERTY(double rotation MEMBER FortuenWheelUIIcon NOTIFY changed)
    Q_PROPERTY(bool usable MEMBER CanvasGroupFortuneWheelButton NOTIFY changed)
public:
    ButtonFortuneWheelBridge(const QString& screen, QObject* parent) : QObject(parent) { setObjectName(screen); }
    QString screen() const { return objectName(); }
    void set(bool& field, bool value)
    {
        if (field != value) {
            field = value;
            emit changed();
        }
    }

    bool ImageRewardAdSpin = true;
    bool ImageFreeSpin = false;
    double freeSpinScale = 1;
    double FortuenWheelUIIcon = 0;
    bool CanvasGroupFortuneWheelButton = true;

signals:
    void changed();
};

class FortuneWheelAccess : public QObject {
    Q_OBJECT
    Q_PROPERTY(orb::ScreenItem* textTimerBonus MEMBER TextTimerBonus CONSTANT)
public:
    FortuneWheelAccess(WheelMenus* menus, QObject* parent);
    void configure(const FortuneWheelAccessSettings& s) { settings_ = s; }
    const FortuneWheelAccessSettings& settings() const { return settings_; }
    // The run's start: the interval in ticks, nothing used yet.
    void start();

    // The interval in ticks of 100 ns, computed in single precision as the game always has (12 hours give
    // 431 999 975 424).
    static qint64 ticksForFreeBonus;
    static qint64 ticksFor(float hours);

    bool isFreeFortuneWheelSpinReady() const;
    // Ticks until the next free spin; negative once it is ready.
    qint64 GetTimeSpanLeftForFreeBonus() const;
    // Ready when no spin was stored or the interval has passed.
    bool freeSpinReady() const;
    // "03:07:45": hours (days left out), minutes and seconds of a tick span.
    static QString formatTimeLeft(qint64 ticks);

    void CheckAndSetBonusTimer();
    void InvokeRepeatStartMenuBonusTimer();
    void UpdateFortuneWheelType(const QString& activeUI, bool animation);
    void SetFortuneWheelButtonFreeSpin(ButtonFortuneWheelBridge* bridge, bool IsAnimated);
    Q_INVOKABLE void OnClick_ShowRewardAdForFortuneWheel(orb::ButtonFortuneWheelBridge* bridge);
    void EventShowFortuneWheelPanel(const QVariant& bridge);
    void StopFortuneWheelTrigger();
    Q_INVOKABLE void OnClick_OpenFortuneWheelClean();
    void ResetFotuneWheelSpinCounter() { fortuneWheelSpinCounter = 0; }

    // The wheel button on a screen ("MainSpinButton" for the dial).
    Q_INVOKABLE orb::ButtonFortuneWheelBridge* bridge(const QString& screen);
    bool countdownRunning() const { return calls_.isPending(countdown_); }

    bool IsFreeSpin = false;
    int fortuneWheelSpinCounter = 0;
    bool isAutoRotateCompleted = false;
    ScreenItem* TextTimerBonus;
    // Set by the results flow: stops a running score count (so its interstitial is not shown) and shows the
    // final scores; nothing when no count runs.
    std::function<void()> stopResultCount;

signals:
    // A free spin waits and the main menu shows it (once a run): the dial turns to the bonus.
    void freeSpinOnMainMenu();
    void dialogToShow(const QString& text, EnumDialogMessageType type);

private:
    void openWheel();
    WheelMenus* ui_;
    FortuneWheelAccessSettings settings_;
    QHash<QString, ButtonFortuneWheelBridge*> bridges_;
    TimedCalls calls_;
    RoutineHost routines_;   // an opening waiting for a slide to end
    TimedCalls::Id countdown_ = 0;
};

} // namespace orb
