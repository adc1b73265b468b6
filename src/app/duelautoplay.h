#pragma once
// A player that plays one side of a duel by itself, through the handlers a player's taps reach: signed in, it
// opens the duels panel and either makes a duel (a genre and span of years picked on the genre menu, for a
// named opponent or for anyone with the code) or takes one by its id or code; it answers each question after a
// short think, prints each answer as the web service judged it, then the duel's id and code (a new duel) and
// the result as the service holds it: `duel result id=ID me=S them=S winner=UID|draw|pending`.
#include <QObject>
#include <QRandomGenerator>
#include <QString>
#include <QTextStream>

#include "engine/time/timedcalls.h"

namespace orb {

class DuelsScreen;
class GameController;
class UIController;
struct Duel;
struct RoundJudgement;

struct DuelAutoplayOptions {
    QString signIn;    // as for the survival autoplayer
    bool join = false; // take a duel (target) instead of making one
    QString target;    // join: the duel's id or code
    QString opponent;  // new: a named opponent's uid (empty: anyone with the code)
    quint32 seed = 1;
};

class DuelAutoplay : public QObject {
    Q_OBJECT
public:
    DuelAutoplay(const DuelAutoplayOptions& options, UIController* ui, GameController* game, DuelsScreen* duels,
                 QObject* parent = nullptr);
    void begin();

signals:
    void finished(int exitCode);

private:
    void play();
    void onQuestionShown();
    void onJudged(int n, int answer, const RoundJudgement& judgement);
    void onResult(const Duel& duel);
    void fail(const QString& reason);
    void line(const QString& text);

    DuelAutoplayOptions options_;
    UIController* ui_;
    GameController* game_;
    DuelsScreen* duels_;
    QRandomGenerator rng_;
    TimedCalls calls_;
    QTextStream out_;
    QString duelId_, code_;
    int points_ = 0, answers_ = 0;
    double lastProgress_ = 0;
    bool done_ = false;
};

} // namespace orb
