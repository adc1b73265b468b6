#include "app/duelautoplay.h"

#include "accounts/authmodel.h"
#include "app/autoplaysignin.h"
#include "duels/duelsscreen.h"
#include "engine/time/gameloop.h"
#include "gameplay/gamecontroller.h"
#include "ui/uicontroller.h"

namespace orb {

namespace {
constexpr double kStuckAfter = 90.0; // real seconds without an answer or a reply
} // namespace

DuelAutoplay::DuelAutoplay(const DuelAutoplayOptions& options, UIController* ui, GameController* game, DuelsScreen* duels,
                           QObject* parent)
    : QObject(parent), options_(options), ui_(ui), game_(game), duels_(duels), rng_(options.seed), out_(stdout)
{
    connect(game_, &GameController::questionShown, this, &DuelAutoplay::onQuestionShown);
    connect(game_, &GameController::gameAborted, this, [this](const QString& reason) {
        fail(QStringLiteral("the duel stopped: ") + QString(reason).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
    });
    connect(duels_, &DuelsScreen::failed, this, [this](const QString& text) { fail(text); });
    connect(duels_, &DuelsScreen::stateChanged, this, [this] {
        if (!duels_->codeError().isEmpty())
            fail(QStringLiteral("the code was refused: ") + duels_->codeError());
    });
    connect(duels_, &DuelsScreen::duelReady, this, [this](const Duel& duel) {
        lastProgress_ = GameLoop::instance().realTime();
        duelId_ = duel.id;
        code_ = duel.code;
    });
    connect(duels_->round(), &DuelRound::judged, this, &DuelAutoplay::onJudged);
    connect(duels_, &DuelsScreen::resultReady, this, &DuelAutoplay::onResult);
}

void DuelAutoplay::line(const QString& text)
{
    out_ << text << '\n';
    out_.flush();
}

void DuelAutoplay::begin()
{
    if (options_.signIn.isEmpty())
        return fail(QStringLiteral("a duel needs --sign-in"));
    lastProgress_ = GameLoop::instance().realTime();
    calls_.every(1.0, [this] {
        if (!done_ && GameLoop::instance().realTime() - lastProgress_ > kStuckAfter)
            fail(QStringLiteral("no progress for %1 s").arg(kStuckAfter));
    }, Clock::Real);
    signInForAutoplay(options_.signIn).then(this, [this](int code) {
        if (code != 0)
            return fail(QStringLiteral("the sign-in failed (code %1)").arg(code));
        // A new account's profile screen may be sliding in: back to the main menu, as a player would go.
        calls_.after(1.0, [this] {
            ui_->OnClick_CloseAllActiveSubMenus();
            ui_->ShowMainMenu();
            calls_.after(1.5, [this] { play(); }, Clock::Real);
        }, Clock::Real);
    });
}

void DuelAutoplay::play()
{
    line(QStringLiteral("autoplay mode=duel%1 seed=%2").arg(options_.join ? QStringLiteral(" join=") + options_.target : QString())
             .arg(options_.seed) + autoplayPlayerTag());
    ui_->OnClick_DuelsPanel();
    calls_.after(1.0, [this] {
        if (options_.join)
            return duels_->openDuel(options_.target);
        if (options_.opponent.isEmpty())
            duels_->OnClick_NewDuel();
        else
            duels_->challenge(options_.opponent);
        // The genre menu, picked as for a survival game.
        calls_.after(1.0, [this] {
            if (!ui_->genreForDuel())
                return fail(QStringLiteral("the genre menu did not open for the duel"));
            const QList<ScreenItem*> toggles = ui_->genreToggles();
            ui_->OnClick_Genre(toggles.at(int(rng_.bounded(quint32(toggles.size()))))->index(), true);
            ui_->moveYearSlider(0, 5);
            ui_->OnClick_GenrePlay();
        }, Clock::Real);
    }, Clock::Real);
}

void DuelAutoplay::onQuestionShown()
{
    lastProgress_ = GameLoop::instance().realTime();
    // The right answer is the service's alone: the choice is a guess after a short think.
    const int choice = 1 + int(rng_.bounded(4u));
    calls_.after(0.5 + rng_.generateDouble() * 2.0, [this, choice] {
        if (game_->questionState() == GameController::QuestionState::Open)
            game_->OnClick_PlayerClickedAnswer(choice);
    });
}

void DuelAutoplay::onJudged(int n, int answer, const RoundJudgement& j)
{
    lastProgress_ = GameLoop::instance().realTime();
    ++answers_;
    points_ += j.points;
    line(QStringLiteral("Q n=%1 answer=%2 right=%3 result=%4 points=%5 score=%6")
             .arg(n)
             .arg(answer)
             .arg(j.right)
             .arg(j.correct ? QStringLiteral("right") : QStringLiteral("wrong"))
             .arg(j.points)
             .arg(j.score));
}

void DuelAutoplay::onResult(const Duel& duel)
{
    if (done_)
        return;
    done_ = true;
    calls_.cancelAll();
    const QString me = AuthModel::Instance() ? AuthModel::Instance()->UserLoginDetails.userId : QString();
    if (!options_.join)
        line(QStringLiteral("duel id=%1 code=%2").arg(duel.id, duel.code));
    const QString winner = duel.state == QLatin1String("finished") && !duel.winner.isEmpty() ? duel.winner : QStringLiteral("pending");
    line(QStringLiteral("duel result id=%1 me=%2 them=%3 winner=%4")
             .arg(duel.id)
             .arg(duel.mine(me).score.value_or(0))
             .arg(duel.theirs(me).score.value_or(0))
             .arg(winner));
    // The scores are the service's: what it judged answer by answer adds up to what it holds.
    if (answers_ == 10 && duel.mine(me).score.value_or(-1) != points_) {
        line(QStringLiteral("autoplay failed: the judged points add up to %1, the duel holds %2")
                 .arg(points_)
                 .arg(duel.mine(me).score.value_or(-1)));
        emit finished(1);
        return;
    }
    emit finished(0);
}

void DuelAutoplay::fail(const QString& reason)
{
    if (done_)
        return;
    done_ = true;
    calls_.cancelAll();
    line(QStringLiteral("autoplay failed: ") + reason);
    emit finished(1);
}

} // namespace orb
