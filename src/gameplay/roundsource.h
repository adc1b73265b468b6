#pragma once
// Where a round's questions come from and who judges its answers when that is not the game itself: a round
// against another player, whose service hands out one question at a time (without its right answer), measures
// the time and keeps the score. The game controller plays such a round on the gameplay screen with its clock,
// sounds and feedback, and shows each judgement as it arrives; it never scores the round itself.
#include <QString>
#include <optional>

#include "engine/time/task.h"
#include "core/gamemodel.h"

namespace orb {

// One handed-out question: its clip and answers (no right answer), and where it stands in the round.
struct RoundQuestion {
    QuizQuestion question;
    int n = 0;       // 1-based
    int of = 0;
    int seconds = 0; // the time the player has for it
};

// The source's verdict on one answer.
struct RoundJudgement {
    bool correct = false;
    int right = 0;   // the right answer (1..4), 0 when the source did not say (the time was up)
    int points = 0;
    int score = 0;   // the round's total so far, as the source keeps it
    bool finished = false;
};

class RoundSource {
public:
    virtual ~RoundSource() = default;
    // The next question, handed out now; nullopt when it cannot be had (failure() says why).
    virtual Task<std::optional<RoundQuestion>> nextQuestion() = 0;
    // The answer to the question handed out last (1..4; 0: the clock ran out); nullopt when it was not judged.
    virtual Task<std::optional<RoundJudgement>> judge(int answer) = 0;
    // The round ended: every question was judged (completed), or it stopped before.
    virtual void roundOver(bool completed) = 0;
    virtual QString failure() const = 0;
};

} // namespace orb
