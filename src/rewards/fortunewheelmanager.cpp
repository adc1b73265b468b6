#include "rewards/fortunewheelmanager.h"

#include <cmath>

#include "core/datacontroller.h"
#include "core/eventmanager.h"
#include "engine/scene/scene.h"
#include "core/soundcontroller.h"
#include "core/ticks.h"
#include "gameplay/gamecontroller.h"
#include "gameplay/powerupscontroller.h"
#include "engine/base/log.h"
#include "engine/time/tween.h"
#include "rewards/admobcontroller.h"
#include "rewards/fortunewheelaccess.h"
#include "rewards/localnotificationmanager.h"
#include "rewards/wheelmenus.h"

namespace orb {

namespace {
const QString kSpinTextScale = QStringLiteral("SpinTextScale");
const QString kRewardTween = QStringLiteral("fortune_wheel_reward");
const QString kDoublePowerUps = QStringLiteral("EventGiveDoublePowerUps");
constexpr double kSettleSeconds = 1.5;
constexpr int kKinds = 5;

void playSound(const char* key)
{
    if (SoundController* s = SoundController::Instance())
        s->PlaySound(QString::fromLatin1(key));
}

// The polynomial p2 t^3 - p1 t^4 + p3 t^5. The default 15, 10 and 6 give 10 - 15 + 6 = 1 at t = 1
// with a steady rise; jittered coefficients can make it overshoot and fall back, so spinProgress
// reads it through runningMax.
double curve(double t, double p1, double p2, double p3)
{
    const double t3 = t * t * t;
    return p2 * t3 - p1 * t3 * t + p3 * t3 * t * t;
}

// The highest value of the curve on [0, t]: at t or at a turning point before it.
double runningMax(double t, double p1, double p2, double p3)
{
    // Starting from 0 means that a curve which first dips below zero holds the wheel at its
    // starting angle.
    double best = std::max(0.0, curve(t, p1, p2, p3));
    // f'(t) = t^2 (3 p2 - 4 p1 t + 5 p3 t^2)
    const double a = 5 * p3, b = -4 * p1, c = 3 * p2;
    auto consider = [&](double r) {
        if (r > 0 && r < t)
            best = std::max(best, curve(r, p1, p2, p3));
    };
    // Without a fifth-power term the bracket is linear with one root, and the quadratic formula
    // would divide by zero.
    if (std::abs(a) < 1e-12) {
        if (std::abs(b) > 1e-12)
            consider(-c / b);
    } else if (const double disc = b * b - 4 * a * c; disc >= 0) {
        // With p1 = 15.3, p2 = 10 and p3 = 6 the roots are about 0.82 and 1.22. The curve peaks at
        // the first with a value near 0.82 and drops to 0.7 at t = 1, so the peak is the highest
        // value.
        consider((-b - std::sqrt(disc)) / (2 * a));
        consider((-b + std::sqrt(disc)) / (2 * a));
    }
    return best;
}

// Ties a power-up's count, asset and name together, so that banking, the surprise draw, doubling
// and row building loop over one table. kKinds must match its number of entries, because
// RewardCoins divides by it.
struct Kind {
    int PowerUpsAddon::*count;
    SO_PowerUp PowerUpsSettings::*asset;
    const char* name;
};
// The order the rows are shown in.
constexpr Kind kRowOrder[] = {
    {&PowerUpsAddon::SkipForward, &PowerUpsSettings::SkipForward, "SkipForward"},
    {&PowerUpsAddon::HalfAnswer, &PowerUpsSettings::HalfAnswer, "HalfAnswer"},
    {&PowerUpsAddon::MoreTime, &PowerUpsSettings::MoreTime, "MoreTime"},
    {&PowerUpsAddon::Life, &PowerUpsSettings::Life, "Life"},
    {&PowerUpsAddon::SkipQuestion, &PowerUpsSettings::SkipQuestion, "SkipQuestion"},
};
} // namespace

FortuneWheelManager::FortuneWheelManager(QObject* parent)
    : Component(parent),
      ButtonSpinWheel(new ScreenItem(this)),
      TextSpinCounter(new ScreenItem(this)),
      Button_CG_DoubleBonus(new ScreenItem(this)),
      random_(QRandomGenerator::securelySeeded())
{
    setObjectName(QStringLiteral("FortuneWheelManager"));
}

void FortuneWheelManager::start()
{
    SceneManager& scenes = SceneManager::instance();
    game_ = scenes.findObjectOfType<GameController>();
    popupVisible_ = false;
    started_ = false;
    // The label's pulse stops when the wheel panel is hidden.
    if (ui_)
        ui_->followPanel(QStringLiteral("FortuneWheelPanel"), this, [this](bool active) {
            if (!active)
                tweens::killTarget(ButtonSpinWheel);
        });
}

QList<QObject*> FortuneWheelManager::rewardRowObjects() const
{
    QList<QObject*> out;
    for (RewardRow* r : rows_)
        out.append(r);
    return out;
}

void FortuneWheelManager::setRotation(double degrees)
{
    rotation_ = degrees;
    emit wheelChanged();
}

void FortuneWheelManager::setArrowRotation(double v)
{
    arrowRotation_ = v;
    emit wheelChanged();
}

// The text is refreshed even when hiding, so the label holds the current count when it is shown
// again.
void FortuneWheelManager::showCounter(bool visible)
{
    TextSpinCounter->setText(QString::number(totalSpins));
    TextSpinCounter->setVisible(visible);
}

// Opens a visit. PowerUpsToAdd is left alone, so wins of earlier visits add up until
// ResetPowerUpsToAdd moves them out. The counter stays hidden for a single spin.
void FortuneWheelManager::InitFortuneWheel(int spinsReward)
{
    totalSpins = spinsReward;
    EnableDisableSpinButton(true);
    showCounter(spinsReward > 1);
    popupVisible_ = false;
    clearRows();
    AdMobController* ads = AdMobController::Instance();
    const bool advertsOn = ads && ads->EnableAdMob();
    doubleUsed_ = false;
    Button_CG_DoubleBonus->setVisible(advertsOn);
    Button_CG_DoubleBonus->setClickable(advertsOn);
    emit popupChanged();
}

void FortuneWheelManager::EnableDisableSpinButton(bool enable)
{
    if (!enable) {
        ButtonSpinWheel->setTextColor(Qt::white);
        ButtonSpinWheel->setClickable(false);
        return;
    }
    ButtonSpinWheel->setClickable(true);
    tweens::killTarget(ButtonSpinWheel);
    // The old pulse may have stopped part-way; without this reset the new one would start from a
    // larger size.
    ButtonSpinWheel->setScale(1.0);
    tweens::scale(ButtonSpinWheel, 1.04, 0.3).delay(0.1).ease(Ease::InOutSine).loops(-1, Loop::PingPong).id(kSpinTextScale);
}

// Divides the highest curve value so far by the highest of the whole turn. A curve that peaks at
// 0.82 and ends at 0.7 thus brings the wheel to its goal at the peak and holds it there.
double FortuneWheelManager::spinProgress(double t, double p1, double p2, double p3)
{
    t = std::clamp(t, 0.0, 1.0);
    const double top = runningMax(1.0, p1, p2, p3);
    if (top <= 0)
        return t; // a curve that never rises: turn evenly
    return std::clamp(runningMax(t, p1, p2, p3) / top, 0.0, 1.0);
}

void FortuneWheelManager::OnClick_TurnWheel()
{
    // started_ blocks clicks during the turn; the clickable flag also blocks them afterwards,
    // while the pop-up or the counter's pulse is up.
    if (started_ || !ButtonSpinWheel->clickable())
        return;
    FortuneWheelAccess* access = ui_ ? ui_->fortuneWheel() : nullptr;
    if (access && access->IsFreeSpin) {
        access->IsFreeSpin = false;
        DataController* data = DataController::Instance();
        if (data) {
            data->setLastSpinDate(ticks::toText(ticks::now()));
            if (data->IsSendPushMessageFreeSpin() == 1) {
                // Cancelling comes first because it clears the whole channel; the other way round
                // it would remove the new notification too.
                LocalNotificationManager::CancelNotification(EnumChannelId::FreeFortuneWheelReady);
                LocalNotificationManager::SendSimpleNotification(
                    tr("Free Fortune Wheel Spin!"), tr("Your fortune wheel FREE spin is ready..."),
                    double(access->settings().HoursForFreeBonus) * 60.0, EnumChannelId::FreeFortuneWheelReady);
            }
        }
    }
    // Refilled at each click, so the spin that OnClick_GetReward takes off leaves 4 and the visit
    // goes on.
    if (settings_.EndlessSpin)
        totalSpins = 5;

    tweens::complete(kSpinTextScale);
    EnableDisableSpinButton(false);

    // Even spread around the centre: 15 with a range of 0.3 gives 14.7 to 15.3. bounded excludes
    // its upper limit, hence 1,000,001 for u to reach 1.
    auto draw = [this](float centre, float range) {
        // Both ends included.
        const double u = double(random_.bounded(1'000'001)) / 1'000'000.0;
        return double(centre) + double(range) * (2.0 * u - 1.0);
    };
    p1_ = draw(settings_.formulaPara1, settings_.RandomRange1);
    p2_ = draw(settings_.formulaPara2, settings_.RandomRange2);
    p3_ = draw(settings_.formulaPara3, settings_.RandomRange3);

    elapsed_ = 0;
    sector_ = int(random_.bounded(8));
    // Only a real sector can be forced; 0 and values past the table leave it to chance.
    if (settings_.SpinResult >= 1 && settings_.SpinResult <= 7)
        sector_ = settings_.SpinResult;
    const int angle = kSectorAngles[sector_];
    // Sector 1 with 8 full turns gives -(90 + 2880) = -2970, from which update recovers the rest
    // angle -90. The full turns drop out of that remainder, so their number does not affect the
    // reward.
    _finalAngle = -(double(angle) + double(settings_.NumberOfFullCircleSpin) * 360.0);
    _startAngle = rotation_;
    started_ = true;
    emit wheelChanged();
}

void FortuneWheelManager::update(double dt)
{
    if (!started_)
        return;
    elapsed_ += dt;
    // The extra wait shows the stopped wheel before the payout: a 10-second turn pays after 11.5
    // seconds.
    if (elapsed_ > double(settings_.TimeToSpinSeconds) + kSettleSeconds) {
        tweens::complete(QStringLiteral("1"));
        // Cleared before setRotation, so the wheelChanged it emits already reports the spin as
        // over.
        started_ = false;
        const double rest = std::fmod(_finalAngle, 360.0); // (-360, 0]
        // Sector 7 leaves a remainder of -0.0, which becomes plain 0 here. Dropping the full turns
        // keeps the wheel where it is drawn and gives the next spin a small start angle.
        setRotation(rest == 0 ? 0.0 : rest);
        GiveAwardByAngle(int(rest));
        return;
    }
    // A spin time of 0 or less counts as a finished turn, which avoids dividing by zero.
    const double t = settings_.TimeToSpinSeconds > 0 ? elapsed_ / double(settings_.TimeToSpinSeconds) : 1.0;
    setRotation(_startAngle + (_finalAngle - _startAngle) * spinProgress(t, p1_, p2_, p3_));

    // One click every 30 degrees of travel.
    double shown = std::fmod(rotation_, 360.0);
    if (shown < 0)
        shown += 360.0;
    const double d = std::fmod(std::abs(shown), 30.0);
    // As the wheel turns, d falls from 30 to 0. At 309 degrees d is 9 and the click sounds; at 299
    // it is 29 and the latch is armed again. Without the latch, each frame spent below 10 would
    // click.
    if (d < 10 && clickLatch_) {
        if (settings_.ISShakeArrowSprite && !tweens::isRunning(QStringLiteral("1")))
            tweens::rotate(this, -2.5, 0.1).ease(Ease::Linear).loops(2, Loop::PingPong).id(QStringLiteral("1"));
        playSound("spin_click");
        clickLatch_ = false;
    } else if (d > 10) {
        clickLatch_ = true;
    }
}

// Rest angles are the negated kSectorAngles, with 360 appearing as 0. Keep the cases in step with
// that table: an angle without a case yields an empty reward. -180 is empty because
// GiveAwardByAngle pays it in spins.
PowerUpsAddon FortuneWheelManager::rewardForRestAngle(int restAngle, QRandomGenerator& random)
{
    PowerUpsAddon r;
    switch (restAngle) {
    case -45:
        r.MoreTime = 1;
        log::info(QStringLiteral("X 1 double time 30sec"));
        break;
    case -90:
        r.SkipQuestion = 1;
        log::info(QStringLiteral("X 1 skip question"));
        break;
    case -135:
        r = PowerUpsAddon(1);
        r.Life = 1;
        log::info(QStringLiteral("Get all"));
        break;
    case -180:
        log::info(QStringLiteral("Spin Reward"));
        break;
    case -225:
        r.Life = 1;
        log::info(QStringLiteral("X 1 heart"));
        break;
    case -270:
        r.HalfAnswer = 1;
        log::info(QStringLiteral("X 1 50:50"));
        break;
    case -315:
        r.SkipForward = 1;
        log::info(QStringLiteral("X 1 time forward"));
        break;
    // Each kind is drawn separately, so all five may come out 0; the pop-up then opens without
    // rows.
    case 0:
        for (const Kind& k : kRowOrder)
            r.*k.count = int(random.bounded(4)); // 0 to 3
        log::info(QStringLiteral("Suprise"));
        break;
    default:
        break;
    }
    return r;
}

void FortuneWheelManager::GiveAwardByAngle(int restAngle)
{
    const PowerUpsAddon reward = rewardForRestAngle(restAngle, random_);
    // No pop-up opens here, so OnClick_GetReward takes no spin off: with 1 spin left and a reward
    // of 2, totalSpins becomes 3. The effect, not the pop-up, gives the button back.
    if (restAngle == -180) {
        totalSpins += settings_.SpinAmountReward;
        showCounter(true);
        extraSpinEffect();
        return;
    }
    RewardCoins(reward);
}

void FortuneWheelManager::extraSpinEffect()
{
    playSound("spin_reward");
    tweens::killTarget(TextSpinCounter);
    TextSpinCounter->setScale(1.0);
    // An even number of legs ends at scale 1 again. The button comes back only after these 4 x
    // 0.125 = 0.5 seconds.
    tweens::scale(TextSpinCounter, 1.5, 0.125).ease(Ease::OutQuad).loops(4, Loop::PingPong).onComplete([this] {
        EnableDisableSpinButton(true);
    });
}

// Tweens are killed first because their callbacks hold raw pointers to the rows and amounts. The
// objects are deleted later by the event loop, but rows_ is empty at once; callers emit
// popupChanged afterwards so that the display follows.
void FortuneWheelManager::clearRows()
{
    for (RewardRow* r : rows_) {
        tweens::killTarget(r);
        tweens::killTarget(r->amount);
        r->deleteLater();
    }
    rows_.clear();
}

void FortuneWheelManager::RewardCoins(const PowerUpsAddon& reward)
{
    // Banked before anything is shown, so the win counts whether or not the pop-up is confirmed.
    for (const Kind& k : kRowOrder)
        PowerUpsToAdd.*k.count += reward.*k.count;
    lastPowerUpsReward = reward;
    arrayTextOfRewards.clear();
    clearRows();
    popupVisible_ = true;

    int n = 0;
    for (const Kind& k : kRowOrder)
        n += reward.*k.count > 0 ? 1 : 0;
    // Fewer rows are drawn larger: at a RewardRowScale of 1, one row gets 1.8 and five get 1.0.
    const double target = settings_.RewardRowScale * (2.0 - double(n) / kKinds);
    PowerUpsController* assets = PowerUpsController::Instance();
    int index = 0;
    for (const Kind& k : kRowOrder) {
        const int c = reward.*k.count;
        if (c <= 0)
            continue;
        ++index;
        auto* row = new RewardRow(this);
        row->opacity = 0;
        row->scale = target;
        row->text = QString::fromLatin1(k.name);
        if (assets && (assets->assets.*k.asset).objectName == row->text)
            row->icon = (assets->assets.*k.asset).sprite_PowerUp;
        row->amount->setText(QString::number(c));
        arrayTextOfRewards.append(row->amount->text());
        rows_.append(row);
        // index counts shown rows, not kinds, so skipped kinds leave no gap: rows appear after
        // 0.6, 1.2, 1.8 seconds and so on.
        const double delay = 0.6 * index;
        tweens::fade(row, 1.0, 0.1).delay(delay).linkTo(row);
        tweens::scale(row, 1.15 * target, 0.35)
            .delay(delay)
            .ease(Ease::OutBack)
            .id(kRewardTween)
            .linkTo(row)
            .onComplete([row, target] {
                playSound("double_score");
                tweens::scale(row, target, 0.2).delay(0.2).linkTo(row);
            });
    }
    playSound("confetti_launch");
    playSound("win");
    confettiVisible_ = true;
    emit popupChanged();
}

void FortuneWheelManager::OnClick_GetDoubleReward()
{
    if (doubleUsed_)
        return;
    doubleUsed_ = true; // once per visit
    Button_CG_DoubleBonus->setClickable(false);
    AdMobController* ads = AdMobController::Instance();
    if (ads && ads->EnableAdMob()) {
        // One listener per request, however the earlier ones ended.
        EventManager::StopListening(kDoublePowerUps, this, &FortuneWheelManager::EventGiveDoublePowerUps);
        EventManager::StartListening(kDoublePowerUps, this, &FortuneWheelManager::EventGiveDoublePowerUps);
        ads->ExecuteRewardAd(EnumAdRewards::RewardAdDoublePowerUps);
        return;
    }
    EventGiveDoublePowerUps({});
}

void FortuneWheelManager::EventGiveDoublePowerUps(const QVariant&)
{
    tweens::complete(kRewardTween);
    // The event may arrive after the pop-up was collected; with no rows left, nothing is doubled.
    if (!rows_.isEmpty()) {
        // multiplyUpPowerUpsByLastReward: each count X becomes X + 2*last - last.
        for (const Kind& k : kRowOrder)
            PowerUpsToAdd.*k.count += lastPowerUpsReward.*k.count;
        // The bank is already doubled; the texts follow 0.4 seconds apart, each callback doubling
        // the number it finds, so 2 becomes 4.
        for (int i = 0; i < rows_.size(); ++i) {
            ScreenItem* amount = rows_[i]->amount;
            tweens::scale(amount, 1.25, 0.3)
                .delay((i + 1) * 0.4)
                .ease(Ease::InOutBack)
                .linkTo(amount)
                .onComplete([amount] {
                    playSound("double_score");
                    amount->setText(QString::number(amount->text().toInt() * 2));
                    tweens::scale(amount, 1.0, 0.3).delay(0.2).ease(Ease::OutBack).linkTo(amount);
                });
        }
    }
    EventManager::StopListening(kDoublePowerUps, this, &FortuneWheelManager::EventGiveDoublePowerUps);
}

void FortuneWheelManager::OnClick_GetReward()
{
    // A second click would otherwise take off another spin.
    if (!popupVisible_)
        return;
    confettiVisible_ = false;
    popupVisible_ = false;
    clearRows();
    totalSpins -= 1;
    showCounter(TextSpinCounter->visible());
    emit popupChanged();
    if (totalSpins > 0) {
        extraSpinEffect();
        return;
    }
    TextSpinCounter->setVisible(false);
    if (FortuneWheelAccess* access = ui_ ? ui_->fortuneWheel() : nullptr)
        access->CheckAndSetBonusTimer();
    leaveWheel();
}

void FortuneWheelManager::leaveWheel()
{
    if (!ui_)
        return;
    const QString name = ui_->previousActiveUIName();
    if (name == QLatin1String("QuizSurvivalContinueMenuPanel") && game_) {
        game_->OnClick_ContinueSurivialGame();
    } else if (name == QLatin1String("GameOverSurvivalResultMenuPanel") ||
               name == QLatin1String("QuizArtistGameOverMenuPanel")) {
        ui_->OnClick_ReplayGame();
    } else if (name == QLatin1String("MusicGenreMenu")) {
        ui_->OnClick_ShowGenreMenu();
    } else if (name == QLatin1String("QuizArtistContinueMenuPanel") && game_) {
        game_->OnClick_ContinueArtistGame();
    } else if (name == QLatin1String("MainMenuPanel")) {
        log::error(QStringLiteral("Rotating back to Main Menu"));
        emit backToMainMenu();
        ui_->ShowPreviousActiveMenu();
    } else {
        log::error(QStringLiteral("Did not find which panel to show after fortunewheel!!!"));
        ui_->ShowPreviousActiveMenu();
    }
}

} // namespace orb
