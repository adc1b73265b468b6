#pragma once
// The main menu's dial: turned with a finger in 15-degree steps, it snaps on release to one of three modes a
// third of a turn apart (Trivia 0, Bonus 120, Challenge 240 degrees); its centre button then starts the mode.
// The QML dial only reports the pointer; the drag, the snap and the lights are worked out here, per frame.
#include <QColor>
#include <QPointF>

#include "engine/scene/component.h"
#include "core/uienums.h"

namespace orb {

class UIController;

struct ButtonRotationSettings {
    Q_GADGET
    Q_PROPERTY(QString TriviaActiveTextColor MEMBER TriviaActiveTextColor)
    Q_PROPERTY(QString TriviaFlashColor MEMBER TriviaFlashColor)
    Q_PROPERTY(QString ChallengeActiveTextColor MEMBER ChallengeActiveTextColor)
    Q_PROPERTY(QString ChallengeFlashColor MEMBER ChallengeFlashColor)
    Q_PROPERTY(QString BonusFlashColor MEMBER BonusFlashColor)
    Q_PROPERTY(QString DisabledIconColor MEMBER DisabledIconColor)
    Q_PROPERTY(QString ColorFreeSpin MEMBER ColorFreeSpin)
    Q_PROPERTY(QString ColorRewardAd MEMBER ColorRewardAd)
public:
    QString TriviaActiveTextColor = QStringLiteral("#ffffff");
    QString TriviaFlashColor = QStringLiteral("#7b3cff");
    QString ChallengeActiveTextColor = QStringLiteral("#ffffff");
    QString ChallengeFlashColor = QStringLiteral("#ff5fd2");
    QString BonusFlashColor = QStringLiteral("#ffd23f");
    QString DisabledIconColor = QStringLiteral("#5a4a78");
    QString ColorFreeSpin = QStringLiteral("#2ecc71");
    QString ColorRewardAd = QStringLiteral("#ffd23f");
};

class ButtonRotation : public Component {
    Q_OBJECT
    Q_PROPERTY(double rotation READ rotation WRITE setRotation NOTIFY rotationChanged)
    Q_PROPERTY(int selectedMenuItem READ selectedMenuItemInt NOTIFY lightsChanged)
    Q_PROPERTY(bool glowVisible READ glowVisible NOTIFY lightsChanged)
    Q_PROPERTY(QColor glowColor READ glowColor NOTIFY lightsChanged)
    Q_PROPERTY(QColor labelColor READ labelColor NOTIFY lightsChanged)
    Q_PROPERTY(bool triviaEnabled READ triviaEnabled NOTIFY lightsChanged)
    Q_PROPERTY(bool challengeEnabled READ challengeEnabled NOTIFY lightsChanged)
    Q_PROPERTY(bool bonusEnabled READ bonusEnabled NOTIFY lightsChanged)
    Q_PROPERTY(QColor freeSpinIconColor READ freeSpinIconColor NOTIFY lightsChanged)
    Q_PROPERTY(QColor rewardAdIconColor READ rewardAdIconColor NOTIFY lightsChanged)
    Q_PROPERTY(bool armed READ armed NOTIFY lightsChanged)
public:
    explicit ButtonRotation(QObject* parent = nullptr);
    void configure(const ButtonRotationSettings& s) { settings_ = s; }
    void start() override;
    void update(double dt) override;

    // What the QML dial reports: the pointer in canvas units (y down) relative to the dial's centre, and the
    // name of the collider under it when it went down.
    Q_INVOKABLE void pointerPressed(double x, double y, const QString& hitName);
    Q_INVOKABLE void pointerMoved(double x, double y);
    Q_INVOKABLE void pointerReleased();
    // The centre button: runs the listener the dial armed, if any.
    Q_INVOKABLE void OnClick_CenterButton();
    // The keyboard's turn: on to the next mode (trivia, bonus, challenge), as a drag released there would.
    Q_INVOKABLE void OnClick_TurnToNext();

    void SetOn(EnumMenuSelections selection);
    void SetOff();
    void AddButtonListener(EnumMenuSelections selection);
    void RemoveButtonListeners();
    // Snaps a dial value (1 = a full turn) to 1/24 steps, halves to the even step; returns it.
    static double SnapToPosition(double& knobValue);
    void AutoRotateToFreeBonus();
    void AutoRotateToMainMenu();

    // The release rule: the mode an angle snaps to and how long the turn takes; false above 359 degrees.
    struct Snap {
        double target;
        double duration;
        EnumMenuSelections selection;
    };
    static bool snapFor(double angle, Snap& out);

    double rotation() const { return rotation_; }
    void setRotation(double degrees);
    EnumMenuSelections selectedMenuItem() const { return selectedMenuItem_; }
    int selectedMenuItemInt() const { return int(selectedMenuItem_); }
    bool glowVisible() const { return glowVisible_; }
    QColor glowColor() const { return glowColor_; }
    QColor labelColor() const { return labelColor_; }
    bool triviaEnabled() const { return enabled_ == EnumMenuSelections::Trivia && labelsOn_; }
    bool challengeEnabled() const { return enabled_ == EnumMenuSelections::Challenge && labelsOn_; }
    bool bonusEnabled() const { return enabled_ == EnumMenuSelections::Bonus && labelsOn_; }
    QColor freeSpinIconColor() const { return freeSpinColor_; }
    QColor rewardAdIconColor() const { return rewardAdColor_; }
    bool armed() const { return armed_; }
    UIController* UIController_ = nullptr;

signals:
    void rotationChanged();
    void lightsChanged();

private:
    void InputIsDown();
    void InputIsHeld();
    void HandleTouchEnded();
    double pointerAngle() const;
    void turnTo(double target, double duration, double delay, EnumMenuSelections selection);

    ButtonRotationSettings settings_;
    double rotation_ = 0;
    double originalRotation = 0;
    double startAngle = 0;
    bool touchDown = false;
    bool touchStarted = false;
    EnumMenuSelections selectedMenuItem_ = EnumMenuSelections::Trivia;
    double lastStepValue = 1.0;

    // Pointer state as last reported, and what changed since the last frame.
    QPointF pointer_;
    bool pointerDown_ = false;
    bool pressedThisFrame_ = false;
    QString pressedOn_;

    bool glowVisible_ = true, labelsOn_ = true, armed_ = false;
    EnumMenuSelections enabled_ = EnumMenuSelections::Trivia;
    EnumMenuSelections armedSelection_ = EnumMenuSelections::Trivia;
    QColor glowColor_, labelColor_, freeSpinColor_, rewardAdColor_;
};

} // namespace orb
