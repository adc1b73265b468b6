#pragma once
// The duels panel and its ways in: the signed-in player's duels as rows (your turn, waiting for the other with
// his progress live, won, lost, draw, expired), NEW DUEL (the genre and years are picked as for a survival game),
// the code dialog (a six-letter code shared by hand), a challenge from a profile card, and the duel's round and
// result. Navigation belongs to the menus: this screen only asks for it by signal.
#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <vector>

#include "duels/duelclient.h"
#include "duels/duelresult.h"
#include "duels/duelround.h"
#include "engine/scene/component.h"
#include "engine/time/scope.h"

namespace orb {

class DuelRow : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title MEMBER title NOTIFY changed)
    Q_PROPERTY(QString status MEMBER status NOTIFY changed)
    Q_PROPERTY(QString kind MEMBER kind NOTIFY changed)   // turn, waiting, won, lost, draw, expired
public:
    using QObject::QObject;
    void set(const Duel& duel, const QString& uid);
    // The other player's progress as the stream tells it.
    void setProgress(int answered, int of);
    Duel duel;
    QString uid, title, status, kind;

signals:
    void changed();
};

class DuelsScreen : public Component {
    Q_OBJECT
    Q_PROPERTY(QList<QObject*> rows READ rowObjects NOTIFY rowsChanged)
    Q_PROPERTY(bool loading MEMBER loading_ NOTIFY stateChanged)
    Q_PROPERTY(QString message MEMBER message_ NOTIFY stateChanged)
    Q_PROPERTY(QString codeError MEMBER codeError_ NOTIFY stateChanged)
    Q_PROPERTY(bool busy MEMBER busy_ NOTIFY stateChanged)
    Q_PROPERTY(orb::DuelResult* result READ result CONSTANT)
public:
    explicit DuelsScreen(QObject* parent = nullptr);
    ~DuelsScreen() override;

    // The panel's visit: shown, its list is read and the open duels' streams held; hidden, they all end.
    void setShown(bool shown);
    // Another player signed in, or the player signed out: a panel that shows is read again for him.
    void playerChanged();
    void refresh();
    QList<DuelRow*> rowList() const { return rows_; }
    DuelResult* result() const { return result_; }
    DuelRound* round() const { return round_; }
    QString codeError() const { return codeError_; }

    Q_INVOKABLE void OnClick_NewDuel();
    Q_INVOKABLE void OnClick_EnterCode();
    Q_INVOKABLE void OnClick_JoinCode(const QString& typed);
    Q_INVOKABLE void OnClick_CloseCode() { emit codeDialogClosed(); }
    Q_INVOKABLE void OnClick_Row(int index);
    Q_INVOKABLE void OnClick_Back() { emit backAsked(); }

    // A challenge from a profile card: the genre and years are picked next.
    void challenge(const QString& uid);
    // The genre and years were picked: the duel is made and its first round played.
    void createDuel(const QString& genre, int firstYear, int lastYear);
    // A duel by its id or its code: its round is played when it is the player's turn, else its result shown.
    void openDuel(const QString& idOrCode);
    void rematch(const QString& duelId);
    // A push message: a challenge is told (its text is the message's, shown as data) and the list read again.
    void onMessage(const QString& title, const QList<QPair<QString, QString>>& data);
    // A player's duel record (for a profile card): recordRead follows once the service has answered.
    void readRecord(const QString& uid);
    // Sample rows (the tour).
    void showSample(const QList<Duel>& duels, const QString& uid);

signals:
    void rowsChanged();
    void stateChanged();
    void signInAsked();
    void genreAsked();
    void codeDialogAsked();
    void codeDialogClosed();
    void roundAsked(orb::RoundSource* source);
    void resultAsked();
    void backAsked();
    void failed(const QString& text);
    // A duel was made or joined, before its round (the autoplayer prints it).
    void duelReady(const orb::Duel& duel);
    // The result is filled (the autoplayer prints it).
    void resultReady(const orb::Duel& duel);
    void recordRead(const QString& uid, const QString& text);
    // A notice for the player, already escaped for styled text.
    void notice(const QString& styledText);

private:
    QList<QObject*> rowObjects() const { return {rows_.begin(), rows_.end()}; }
    QString uid() const;
    QString playerName() const;
    bool signedIn();
    void beginAction();
    void fill(const QList<Duel>& duels);
    void holdStreams();
    void onReply(const DuelReply& reply, bool play);
    void play(const Duel& duel);
    void startRound(const Duel& duel);
    void showResult(const QString& duelId);
    void setBusy(bool busy);

    QList<DuelRow*> rows_;
    std::vector<std::unique_ptr<DuelStream>> streams_;
    DuelResult* result_;
    DuelRound* round_;
    QString opponent_;
    QString message_, codeError_;
    bool loading_ = false, busy_ = false, shown_ = false;
    Scope action_; // the player's current request (make, join, open, result), within his sign-in
    Scope visit_;  // the panel showing (its list and streams), within his sign-in
    Scope record_; // the last record asked for
};

} // namespace orb
