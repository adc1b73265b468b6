#pragma once
// The main scene as the composition root builds it, on the stepped loop: the real question client talks to
// the real web service on loopback (a small bank imported for the run), while the slot pool plays clips on
// the scripted players and resolver. Records what the game tells the outside: questions shown, answers
// judged, round ends, aborts and dialogs.
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

#include "../services/webservice.h"
#include "../video/scripted.h"
#include "app/appmodel.h"
#include "video/videodisplaystat.h"

namespace orb {
class VideoPollingController;
class FortuneWheelManager;
class DialogPopup;
} // namespace orb

namespace orb::testing {

// The player back-end every flow of this run uses: ORBITUNE_TEST_BACKEND ("BuiltIn" or "MediaComponent", the
// shipped one by default). The test program runs once per back-end.
QString backend();

// Clip ids of the bank: rock clips for survival rounds, pop clips of one artist for artist levels.
QString rockClip(int i);
inline constexpr int kRockClips = 12;
inline constexpr const char* kArtist = "artist-one";

class GameFlow {
public:
    struct Answer {
        int answer;
        bool correct;
        int score;
    };

    // `adjust` may change the scene settings (the main scene's JSON) before the scene is built.
    explicit GameFlow(const std::function<void(QJsonObject&)>& adjust = {});
    ~GameFlow();

    static QByteArray bank();
    static orbtest::WebService& service();   // one per test process

    // Presses play on the gameplay panel for a game kind, as the play buttons do.
    void pressPlay(int gameKind = 0);
    // Steps until the next question's answers show; false when none came within the frame budget (frames
    // spent waiting for a service reply not counted).
    bool waitQuestion(int maxFrames = 60 * 30);
    bool waitRoundEnd(int maxFrames = 60 * 10);
    void answer(bool right);
    // Plays questions until the round ends, answering right or wrong as `right(n)` says for question n (1-based).
    bool playRound(const std::function<bool(int)>& right);
    // Steps frames (and lets network replies in) for a span of game time.
    void advance(double seconds);
    bool stepUntil(const std::function<bool()>& done, int maxFrames);
    // As stepUntil, but frames stepped while a request of the game is unanswered do not use up the budget:
    // service replies come on the real clock, which a busy machine can hold up for seconds. A minute of real
    // time is the safety limit.
    bool stepUntilAnswered(const std::function<bool()>& done, int maxFrames);

    int rightAnswer() const;
    int playingClips() const;
    GameController* game() const { return model.game(); }
    UIController* ui() const { return model.ui(); }
    GamePlayScreen* screen() const;
    VideoPollingController* pool = nullptr;
    FortuneWheelManager* wheel = nullptr;

    ClipScript script;
    AppModel model;
    QList<int> shown;
    QList<float> clockAtShow;   // the time left when each question's answers showed
    QList<Answer> answers;
    int roundsEnded = 0;
    VideoDisplayStat poolAtRoundEnd;   // the pool's counters as the last round ended
    QStringList aborted;
    QList<QPair<QString, int>> dialogs;   // text and type of every dialog raised
    std::function<void()> everyFrame;      // run after each stepped frame

private:
    QList<QPointer<DialogPopup>> seenDialogs_;
};

} // namespace orb::testing
