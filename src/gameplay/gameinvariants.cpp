/*
 * Tracks one open question between the controller's shown and judged signals and checks the live
 * game against it. onShown marks the question open and stores two power-up counts, and onJudged
 * closes it; both can record a broken rule themselves. check() adds the rules that can be read
 * from the current state. All three share broken_, which keeps the earliest message until check()
 * hands it out.
 */
#include "gameplay/gameinvariants.h"

#include "gameplay/gamecontroller.h"
#include "gameplay/gameplayscreen.h"
#include "video/videopollingcontroller.h"

namespace orb {

GameInvariants::GameInvariants(GameController* game, VideoPollingController* pool, GamePlayScreen* screen, QObject* parent)
    : QObject(parent), game_(game), pool_(pool), screen_(screen)
{
    // Build this before the first question is shown: a judged signal with no shown signal before
    // it counts as a broken rule.
    connect(game_, &GameController::questionShown, this, &GameInvariants::onShown);
    connect(game_, &GameController::questionAnswered, this, &GameInvariants::onJudged);
}

void GameInvariants::onShown(int)
{
    if (open_ && broken_.isEmpty())
        broken_ = QStringLiteral("a question was shown again before it was judged");
    open_ = true;
    const PowerUpsAddon& p = game_->currentGameStat().PowerUpsAddon;
    // check() subtracts the live counts from these. A count of 3 here and 1 now gives 2, one use
    // too many, while a count that grew gives a negative difference and passes.
    halfAtShow_ = p.HalfAnswer;
    revealAtShow_ = p.SkipQuestion;
}

void GameInvariants::onJudged()
{
    if (!open_ && broken_.isEmpty())
        broken_ = QStringLiteral("a question was judged twice, or with none shown");
    open_ = false;
}

QString GameInvariants::check()
{
    using State = GameController::QuestionState;
    const State state = game_->questionState();
    // A game left or cleared mid-question drops its question unjudged.
    if (open_ && state != State::Open && state != State::Judged)
        open_ = false;
    const CurrentGameStat& g = game_->currentGameStat();
    const PowerUpsAddon& p = g.PowerUpsAddon;
    const auto first = [this](bool failed, const char* what) {
        if (failed && broken_.isEmpty())
            broken_ = QString::fromLatin1(what);
    };
    first(g.LifesLeft < 0, "lives below zero");
    first(p.SkipForward < 0 || p.HalfAnswer < 0 || p.MoreTime < 0 || p.SkipQuestion < 0, "a power-up count below zero");
    first(open_ && (halfAtShow_ - p.HalfAnswer > 1 || revealAtShow_ - p.SkipQuestion > 1),
          "the 50:50 or the reveal was used twice in one question");
    first(game_->isTimerActive() && state != State::Open, "the clock runs while no question is shown");
    first(screen_->answersClickable() && state != State::Open, "answers can be tapped while no question is shown");
    int playing = 0;
    for (int i = 0; i < pool_->VideoPoolingSlots.size(); ++i)
        playing += pool_->IsPlaying(i) ? 1 : 0;
    first(playing > 1, "more than one clip playing");
    int badges = 0;
    for (const ScreenItem* b : screen_->licences())
        badges += b->visible() ? 1 : 0;
    first(badges > 1, "licence badges of earlier clips still show");
    // Emptying broken_ lets the next call report anew. A state that stays wrong is reported on
    // each call, a signal out of order only once.
    return std::exchange(broken_, QString());
}

} // namespace orb
