#pragma once
// The fortune wheel panel. A visit gives one or more spins; each spin turns the eight-sector wheel for about ten
// seconds on a jittered deceleration curve with a click every 30 degrees, lands on a sector and pays out:
// power-ups shown as rows of a pop-up with confetti (the player may double them by watching an advert), or
// extra spins. Won power-ups are banked here for the next game that starts; a game that fails to start gives
// them back. When the spins are used up the wheel returns the player to the screen they came from.
//
// The drawn rotation follows the curve made monotone and scaled to reach exactly 1: it never turns back and
// always comes to rest on the sector that is awarded, whatever the jitter.
#include <QList>
#include <QObject>
#include <QRandomGenerator>
#include <QString>

#include "engine/scene/component.h"
#include "core/gamemodel.h"
#include "gameplay/gameplayscreen.h"
#include "gameplay/powerupbank.h"

namespace orb {

class GameController;
class WheelMenus;

struct FortuneWheelSettings {
    Q_GADGET
    Q_PROPERTY(int NumberOfFullCircleSpin MEMBER NumberOfFullCircleSpin)
    Q_PROPERTY(int TimeToSpinSeconds MEMBER TimeToSpinSeconds)
    Q_PROPERTY(int SpinAmountReward MEMBER SpinAmountReward)
    Q_PROPERTY(float formulaPara1 MEMBER formulaPara1)
    Q_PROPERTY(float formulaPara2 MEMBER formulaPara2)
    Q_PROPERTY(float formulaPara3 MEMBER formulaPara3)
    Q_PROPERTY(float RandomRange1 MEMBER RandomRange1)
    Q_PROPERTY(float RandomRange2 MEMBER RandomRange2)
    Q_PROPERTY(float RandomRange3 MEMBER RandomRange3)
    Q_PROPERTY(int SpinResult MEMBER SpinResult)
    Q_PROPERTY(bool EndlessSpin MEMBER EndlessSpin)
    Q_PROPERTY(bool ISShakeArrowSprite MEMBER ISShakeArrowSprite)
    Q_PROPERTY(double RewardRowScale MEMBER RewardRowScale)
public:
    int NumberOfFullCircleSpin = 8;
    int TimeToSpinSeconds = 10;
    int SpinAmountReward = 2;
    float formulaPara1 = 15, formulaPara2 = 10, formulaPara3 = 6;
    float RandomRange1 = 0.3f, RandomRange2 = 0.3f, RandomRange3 = 0.3f;
    int SpinResult = -1; // 1-7 forces that sector; anything else lets chance decide
    bool EndlessSpin = false;
    bool ISShakeArrowSprite = true;
    double RewardRowScale = 1.0; // the row template's scale
};

// One row of the reward pop-up: a power-up icon and its amount.
class RewardRow : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString icon MEMBER icon NOTIFY changed)
    Q_PROPERTY(QString text MEMBER text NOTIFY changed)
    Q_PROPERTY(double opacity MEMBER opacity NOTIFY changed)
    Q_PROPERTY(double scale MEMBER scale NOTIFY changed)
    Q_PROPERTY(orb::ScreenItem* amount MEMBER amount CONSTANT)
public:
    explicit RewardRow(QObject* parent) : QObject(parent), amount(new ScreenItem(this)) {}
    QString icon;
    QString text; // the power-up's name
    double opacity = 0;
    double scale = 1;
    ScreenItem* amount; // the amount text, with its own scale for the doubling
signals:
    void changed();
};

class FortuneWheelManager : public Component, public PowerUpBank {
    Q_OBJECT
    Q_PROPERTY(double wheelRotation READ wheelRotation NOTIFY wheelChanged)
    Q_PROPERTY(double rotation READ arrowRotation WRITE setArrowRotation NOTIFY wheelChanged)
    Q_PROPERTY(bool spinning READ spinning NOTIFY wheelChanged)
    Q_PROPERTY(orb::ScreenItem* spinButton MEMBER ButtonSpinWheel CONSTANT)
    Q_PROPERTY(orb::ScreenItem* spinCounter MEMBER TextSpinCounter CONSTANT)
    Q_PROPERTY(orb::ScreenItem* doubleButton MEMBER Button_CG_DoubleBonus CONSTANT)
    Q_PROPERTY(bool rewardPopupVisible READ rewardPopupVisible NOTIFY popupChanged)
    Q_PROPERTY(QList<QObject*> rewardRows READ rewardRowObjects NOTIFY popupChanged)
    Q_PROPERTY(bool confettiVisible READ confettiVisible NOTIFY popupChanged)
    Q_PROPERTY(int spinAmountReward READ spinAmountReward NOTIFY wheelChanged)
public:
    explicit FortuneWheelManager(QObject* parent = nullptr);
    void configure(const FortuneWheelSettings& s) { settings_ = s; }
    // The menus the wheel opens in and returns through (set by the composition).
    void setMenus(WheelMenus* menus) { ui_ = menus; }
    FortuneWheelSettings& settings() { return settings_; }
    // The spins the extra-spins sector gives (its label shows them).
    int spinAmountReward() const { return settings_.SpinAmountReward; }

    void start() override;
    void update(double dt) override;

    void InitFortuneWheel(int spinsReward);
    Q_INVOKABLE void OnClick_TurnWheel();
    Q_INVOKABLE void OnClick_GetReward();
    Q_INVOKABLE void OnClick_GetDoubleReward();
    void EventGiveDoublePowerUps(const QVariant& arg);

    PowerUpsAddon GetPowerUpsToAdd() const override { return PowerUpsToAdd; }
    // Moves the pending rewards to the backup and starts an empty set.
    void ResetPowerUpsToAdd() override
    {
        PowerUpsBackup = PowerUpsToAdd;
        PowerUpsToAdd = PowerUpsAddon();
    }
    void RestorePreviousPowerUps() override { PowerUpsToAdd = PowerUpsBackup; }

    // The sector table: the reward of a rest angle (whole degrees in (-360, 0]); extra spins give none.
    static PowerUpsAddon rewardForRestAngle(int restAngle, QRandomGenerator& random);
    static constexpr int kSectorAngles[8] = {45, 90, 135, 180, 225, 270, 315, 360};
    // The drawn share of the turn at t (0..1) of the curve with coefficients p1..p3: never decreasing,
    // 0 at the start and exactly 1 at t >= 1.
    static double spinProgress(double t, double p1, double p2, double p3);

    double wheelRotation() const { return rotation_; }
    double arrowRotation() const { return arrowRotation_; }
    void setArrowRotation(double v);
    bool spinning() const { return started_; }
    bool rewardPopupVisible() const { return popupVisible_; }
    bool confettiVisible() const { return confettiVisible_; }
    QList<RewardRow*> rewardRows() const { return rows_; }
    int totalSpins = 0;
    // The sector index the current (or last) spin aims at.
    int targetSector() const { return sector_; }
    double finalAngle() const { return _finalAngle; }

    PowerUpsAddon PowerUpsToAdd;
    PowerUpsAddon PowerUpsBackup;
    PowerUpsAddon lastPowerUpsReward;
    QStringList arrayTextOfRewards;

    ScreenItem* ButtonSpinWheel;
    ScreenItem* TextSpinCounter;
    ScreenItem* Button_CG_DoubleBonus;

signals:
    void wheelChanged();
    void popupChanged();
    // The spins are used up and the wheel returns to the main menu: the dial turns back.
    void backToMainMenu();

private:
    void EnableDisableSpinButton(bool enable);
    void GiveAwardByAngle(int restAngle);
    void RewardCoins(const PowerUpsAddon& reward);
    void extraSpinEffect();
    void clearRows();
    void showCounter(bool visible);
    void leaveWheel();
    void setRotation(double degrees);
    QList<QObject*> rewardRowObjects() const;

    FortuneWheelSettings settings_;
    WheelMenus* ui_ = nullptr;
    GameController* game_ = nullptr;
    QRandomGenerator random_;

    bool started_ = false;
    double _startAngle = 0;
    double _finalAngle = 0;
    double elapsed_ = 0;
    double p1_ = 15, p2_ = 10, p3_ = 6;
    int sector_ = 0;
    bool clickLatch_ = true;
    double rotation_ = 0;
    double arrowRotation_ = 0;
    bool popupVisible_ = false;
    bool confettiVisible_ = false;
    bool doubleUsed_ = false;
    QList<RewardRow*> rows_;
};

} // namespace orb
