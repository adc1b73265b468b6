#pragma once
// One player's ten questions of a duel, as the game controller plays them: each question is asked of the web
// service only when it is next (the service starts its clock then), each answer is sent as it is given, and the
// service's judgement (right or wrong, the right answer, the points, the running score) is what the screen shows.
#include <QObject>
#include <QString>

#include "duels/duelclient.h"
#include "gameplay/roundsource.h"

namespace orb {

class DuelRound : public QObject, public RoundSource {
    Q_OBJECT
public:
    using QObject::QObject;

    // Plays `duel` from the player's next unanswered question.
    void begin(const Duel& duel, const QString& uid);
    QString duelId() const { return duelId_; }
    int current() const { return n_; }

    Task<std::optional<RoundQuestion>> nextQuestion() override;
    Task<std::optional<RoundJudgement>> judge(int answer) override;
    void roundOver(bool completed) override { emit over(duelId_, completed); }
    QString failure() const override { return failure_; }

signals:
    // Every judged answer, as the service judged it.
    void judged(int n, int answer, const orb::RoundJudgement& judgement);
    void over(const QString& duelId, bool completed);

private:
    QString duelId_;
    QString uid_;
    int answered_ = 0; // the player's answers the service has judged
    int n_ = 0;        // the question handed out last
    int of_ = 10;
    int score_ = 0;
    QString failure_;
};

} // namespace orb
