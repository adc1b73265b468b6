#include "app/chaos.h"

#include "engine/device/device.h"
#include "engine/time/gameloop.h"
#include "gameplay/gamecontroller.h"
#include "gameplay/gameplayscreen.h"
#include "ui/uicontroller.h"
#include "video/videopollingcontroller.h"

namespace orb {

namespace {
const char* const kPowerUps[] = {"skip_forward", "fifty_fifty", "reveal", "more_time"};
const QString kGamePlayPanel = QStringLiteral("GamePlayPanel");
} // namespace

Chaos::Chaos(quint32 seed, UIController* ui, GameController* game, VideoPollingController* pool,
             std::function<void(const QString&)> line, QObject* parent)
    : QObject(parent), ui_(ui), game_(game), pool_(pool), line_(std::move(line)), rng_(seed ^ 0x5eedc4a0u),
      invariants_(game, pool, ui->GamePlay())
{
    connect(&GameLoop::instance(), &GameLoop::lateUpdate, this, &Chaos::onFrame);
    connect(game_, &GameController::questionShown, this, [this] {
        maybe(0.25, 0.0, std::max(0.5, double(game_->timerNewLimit()) - 1.0), {Kind::Focus, Kind::PowerUp, Kind::Tap});
        lastSecondMark_ = rng_.generateDouble() < 0.3 ? 0.05 + 0.9 * rng_.generateDouble() : -1;
    });
    connect(game_, &GameController::questionAnswered, this,
            [this] { maybe(0.5, 0.0, 0.4, {Kind::Focus, Kind::Tap, Kind::PowerUp, Kind::Back}); });
    connect(game_, &GameController::roundEnded, this,
            [this] { maybe(0.7, 0.0, 1.4, {Kind::Focus, Kind::Tap, Kind::PowerUp}); });
}

void Chaos::roundStarting() { maybe(0.6, 0.05, 2.5, {Kind::Focus, Kind::Tap, Kind::PowerUp, Kind::Back}); }

void Chaos::stop()
{
    stopped_ = true;
    calls_.cancelAll();
}

void Chaos::onFrame()
{
    if (broken_ || stopped_)
        return;
    if (lastSecondMark_ > 0 && game_->isTimerActive() && game_->timer() <= lastSecondMark_) {
        lastSecondMark_ = -1;
        const Kind kinds[] = {Kind::Tap, Kind::Focus, Kind::PowerUp, Kind::Back};
        inject(kinds[rng_.bounded(4)]);
    }
    const QString what = invariants_.check();
    if (!what.isEmpty()) {
        broken_ = true;
        calls_.cancelAll();
        emit broken(what);
    }
}

void Chaos::maybe(double chance, double from, double to, std::initializer_list<Kind> kinds)
{
    if (stopped_ || rng_.generateDouble() >= chance)
        return;
    const Kind kind = *(kinds.begin() + rng_.bounded(int(kinds.size())));
    calls_.after(from + (to - from) * rng_.generateDouble(), [this, kind] { inject(kind); });
}

void Chaos::report(const QString& event)
{
    using State = GameController::QuestionState;
    const CurrentGameStat& g = game_->currentGameStat();
    const State s = game_->questionState();
    const bool inQuestion = s == State::Waiting || s == State::Handed || s == State::Open;
    line_(QStringLiteral("C event=%1 round=%2 n=%3 time_left=%4")
              .arg(event)
              .arg(g.Round)
              .arg(g.QuestionAnsweredInLevel + (inQuestion ? 1 : 0))
              .arg(double(game_->timer()), 0, 'f', 2));
}

void Chaos::inject(Kind kind)
{
    if (broken_)
        return;
    switch (kind) {
    case Kind::Focus: {
        if (away_)
            return;
        away_ = true;
        report(QStringLiteral("focus_out"));
        GameLoop::instance().notifyFocus(false);
        calls_.after(0.2 + 2.3 * rng_.generateDouble(), [this] {
            away_ = false;
            report(QStringLiteral("focus_in"));
            GameLoop::instance().notifyFocus(true);
        });
        break;
    }
    case Kind::Back: {
        Panel* screen = ui_->currentActiveUI();
        if (!screen || screen->name() != kGamePlayPanel)
            return; // elsewhere the key opens the quit prompt, which no autoplayer answers
        report(QStringLiteral("back"));
        Device::instance().simulateBackKey();
        // Where the back key leaves the game, the autoplayer starts another.
        calls_.after(1.5, [this] {
            Panel* now = ui_->currentActiveUI();
            if (now && now->name() != kGamePlayPanel && pool_->VideoPoolingSlots.isEmpty())
                emit gameLeft();
        });
        break;
    }
    case Kind::PowerUp: {
        const int n = int(rng_.bounded(4));
        report(QString::fromLatin1(kPowerUps[n]));
        game_->OnClick_PowerUpHandler(n);
        break;
    }
    case Kind::Tap: {
        const int answer = 1 + int(rng_.bounded(4));
        report(QStringLiteral("tap_%1").arg(answer));
        game_->OnClick_PlayerClickedAnswer(answer);
        break;
    }
    }
}

} // namespace orb
