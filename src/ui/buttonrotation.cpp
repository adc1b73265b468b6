#include "ui/buttonrotation.h"

#include <QMetaEnum>
#include <cmath>

#include "core/soundcontroller.h"
#include "engine/device/device.h"
#include "engine/base/log.h"
#include "engine/time/tween.h"
#include "ui/uicontroller.h"

namespace orb {

namespace {
const QString kDialTurn = QStringLiteral("dial_turn");

double normalized(double degrees)
{
    // fmod keeps the sign of its input, so a negative rest is lifted by one turn: -30 gives 330,
    // 750 gives 30 and 360 gives 0.
    double d = std::fmod(degrees, 360.0);
    return d < 0 ? d + 360.0 : d;
}

QString selectionName(EnumMenuSelections s)
{
    return QString::fromLatin1(QMetaEnum::fromType<EnumMenuSelections>().valueToKey(int(s)));
}
} // namespace

ButtonRotation::ButtonRotation(QObject* parent) : Component(parent) { setObjectName(QStringLiteral("ButtonRotation")); }

void ButtonRotation::start()
{
    originalRotation = rotation_;
    labelColor_ = QColor(settings_.TriviaActiveTextColor);
    glowColor_ = QColor(settings_.TriviaFlashColor);
    enabled_ = EnumMenuSelections::Trivia;
    labelsOn_ = true;
    glowVisible_ = true;
    AddButtonListener(EnumMenuSelections::Trivia);
    freeSpinColor_ = rewardAdColor_ = QColor(settings_.DisabledIconColor);
    emit lightsChanged();
}

void ButtonRotation::setRotation(double degrees)
{
    // The reduced angle is compared, so 360 is stored as 0 and writing 360 to a dial at 0 emits
    // nothing.
    const double n = normalized(degrees);
    if (n == rotation_)
        return;
    rotation_ = n;
    emit rotationChanged();
}

void ButtonRotation::pointerPressed(double x, double y, const QString& hitName)
{
    pointer_ = {x, y};
    pointerDown_ = true;
    pressedThisFrame_ = true;
    pressedOn_ = hitName;
}

void ButtonRotation::pointerMoved(double x, double y) { pointer_ = {x, y}; }

void ButtonRotation::pointerReleased() { pointerDown_ = false; }

void ButtonRotation::update(double)
{
    // The flag is used up before the settings check, so a press made while that panel is on top
    // can't start a drag after it closes. A drag already under way waits, since the early return
    // keeps touchDown.
    const bool newPress = std::exchange(pressedThisFrame_, false);
    if (UIController_ && UIController_->GetCurrentActiveSubName() == QLatin1String("SettingsPanel"))
        return;
    if (newPress && pressedOn_ == QLatin1String("MainSpinButton")) {
        touchDown = true;
        InputIsDown();
    } else if (pointerDown_ && touchDown) {
        InputIsHeld();
        touchStarted = true;
    } else {
        // Runs on idle frames too and leaves at once when no touch was active. It reads both
        // flags, so they are cleared only afterwards.
        HandleTouchEnded();
        touchStarted = false;
        touchDown = false;
    }
}

double ButtonRotation::pointerAngle() const
{
    // The pointer comes in screen coordinates (y down); angles are measured counter-clockwise, y up.
    return qRadiansToDegrees(std::atan2(-pointer_.y(), pointer_.x()));
}

void ButtonRotation::InputIsDown()
{
    SetOff();
    // An automatic turn still running would write the rotation against the finger. The drag then
    // counts from wherever that turn had got to.
    tweens::kill(kDialTurn);
    originalRotation = rotation_;
    startAngle = pointerAngle();
    // The dial rests on a whole step when a drag begins: only steps away from it click.
    lastStepValue = 1.0;
}

double ButtonRotation::SnapToPosition(double& knobValue)
{
    knobValue = std::nearbyint(knobValue * 24.0) / 24.0;
    return knobValue;
}

void ButtonRotation::InputIsHeld()
{
    // atan2 jumps from 180 to -180 degrees, so the difference is brought back into one turn: from
    // 170 to -170 is -340, which gives 20. Then v = 1 - 20/360 = 0.944 snaps to 23/24, and the
    // dial stands 15 degrees past originalRotation.
    const double z = normalized(pointerAngle() - startAngle);
    double v = 1.0 - z / 360.0;
    SnapToPosition(v);
    if (v != lastStepValue) {
        if (SoundController* sound = SoundController::Instance())
            sound->PlaySound(QStringLiteral("ButtonRotate"));
        Device::instance().vibrate();
    }
    lastStepValue = v;
    setRotation(originalRotation + 360.0 - 360.0 * v);
}

bool ButtonRotation::snapFor(double a, Snap& out)
{
    // The duration is 0 at a stop and grows with the distance: 30 gives |120/150 - 1| = 0.2 and 90
    // gives |120/90 - 1| = 0.33. It is uneven, reaching 1 at 60 degrees before a stop but only
    // about 0.33 just short of 60 after it.
    if (a >= 0 && a < 60)
        out = {0, std::abs(120.0 / (a + 120.0) - 1.0), EnumMenuSelections::Trivia};
    else if (a >= 60 && a < 180)
        out = {120, std::abs(120.0 / a - 1.0), EnumMenuSelections::Bonus};
    else if (a >= 180 && a < 300)
        out = {240, std::abs(120.0 / (a - 120.0) - 1.0), EnumMenuSelections::Challenge};
    else if (a >= 300 && a <= 359)
        out = {360, std::abs(120.0 / (a - 240.0) - 1.0), EnumMenuSelections::Trivia}; // forward to a full turn
    else
        return false;
    return true;
}

void ButtonRotation::HandleTouchEnded()
{
    // A tap without a drag ends like a release too: its press put the lights out and may have stopped an
    // automatic turn between two stops.
    if (!touchStarted && !touchDown)
        return;
    RemoveButtonListeners();
    const double a = rotation_;
    log::info(QStringLiteral("Dial released at %1 degrees").arg(a));
    Snap snap;
    if (!snapFor(a, snap))
        return;
    selectedMenuItem_ = snap.selection;
    turnTo(snap.target, snap.duration, 0.0, snap.selection);
}

void ButtonRotation::turnTo(double target, double duration, double delay, EnumMenuSelections selection)
{
    tweens::kill(kDialTurn);
    tweens::to(this, "rotation", target, duration).ease(Ease::Linear).delay(delay).id(kDialTurn).onComplete([this, selection] {
        selectedMenuItem_ = selection;
        SetOn(selection);
        AddButtonListener(selection);
    });
}

void ButtonRotation::SetOff()
{
    glowVisible_ = false;
    labelsOn_ = false;
    freeSpinColor_ = rewardAdColor_ = QColor(settings_.DisabledIconColor);
    emit lightsChanged();
}

void ButtonRotation::SetOn(EnumMenuSelections selection)
{
    labelsOn_ = true;
    glowVisible_ = true;
    enabled_ = selection;
    switch (selection) {
    case EnumMenuSelections::Trivia:
        labelColor_ = QColor(settings_.TriviaActiveTextColor);
        glowColor_ = QColor(settings_.TriviaFlashColor);
        break;
    case EnumMenuSelections::Challenge:
        labelColor_ = QColor(settings_.ChallengeActiveTextColor);
        glowColor_ = QColor(settings_.ChallengeFlashColor);
        break;
    case EnumMenuSelections::Bonus:
        glowColor_ = QColor(settings_.BonusFlashColor);
        freeSpinColor_ = QColor(settings_.ColorFreeSpin);
        rewardAdColor_ = QColor(settings_.ColorRewardAd);
        break;
    }
    emit lightsChanged();
}

void ButtonRotation::AddButtonListener(EnumMenuSelections selection)
{
    log::info(QStringLiteral("The dial points at ") + selectionName(selection));
    armed_ = true;
    armedSelection_ = selection;
    emit lightsChanged();
}

void ButtonRotation::RemoveButtonListeners()
{
    armed_ = false;
    emit lightsChanged();
}

void ButtonRotation::OnClick_CenterButton()
{
    if (armed_ && UIController_)
        UIController_->OnClick_MainMenuMainPlayButton(armedSelection_);
}

void ButtonRotation::AutoRotateToFreeBonus()
{
    log::info(QStringLiteral("Dial angle: %1 degrees").arg(rotation_));
    if (std::abs(rotation_ - 120.0) < 0.5) {
        log::info(QStringLiteral("The dial already points at the free bonus"));
        // Within half a degree of the stop an armed button is clicked at once; after a turn it is
        // only armed and waits for a click.
        OnClick_CenterButton();
        return;
    }
    RemoveButtonListeners();
    selectedMenuItem_ = EnumMenuSelections::Bonus;
    turnTo(120, 1.0, 0.15, EnumMenuSelections::Bonus);
}

void ButtonRotation::OnClick_TurnToNext()
{
    if (touchDown || tweens::isRunning(kDialTurn))
        return;
    Snap from;
    if (!snapFor(rotation_, from))
        return;
    // From the trivia the turn goes on to the bonus, from the challenge round to the trivia at a full turn.
    const double target = std::fmod(from.target, 360.0) + 120;
    Snap to;
    snapFor(std::fmod(target, 360.0), to);
    RemoveButtonListeners();
    selectedMenuItem_ = to.selection;
    turnTo(target, 0.4, 0.0, to.selection);
}

void ButtonRotation::AutoRotateToMainMenu()
{
    if (std::abs(rotation_) < 0.5 || std::abs(rotation_ - 360.0) < 0.5)
        return;
    rewardAdColor_ = QColor(settings_.DisabledIconColor);
    RemoveButtonListeners();
    selectedMenuItem_ = EnumMenuSelections::Trivia;
    // Takes the shorter way round: 240 goes forward to 360, 120 goes back to 0, and exactly 180
    // goes back too.
    turnTo(rotation_ > 180 ? 360 : 0, 1.0, 0.25, EnumMenuSelections::Trivia);
}

} // namespace orb
