#pragma once
// The game's side of duels on the web service: the duel records as the service sends them, and its requests,
// each sent with the signed-in player's ID token (the service knows the player from it alone). Ids and codes
// are checked before they join an address; the service's texts stay data.
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

#include "engine/time/task.h"

namespace orb {

struct DuelSeat {
    QString uid;                // empty while the seat is open
    QString name;
    int answered = 0;
    std::optional<int> score;   // hidden from the other player until he has finished
};

struct DuelAnswer {
    int answer = 0;             // 1..4, 0 = none in time
    bool correct = false;
    int ms = 0;
    int points = 0;
};

struct DuelRoundRecord {
    int n = 0;
    std::optional<DuelAnswer> challenger, opponent;
};

struct Duel {
    QString id, code, genre;
    int firstYear = 0, lastYear = 0;
    qint64 createdAt = 0, expiresAt = 0;
    QString state;              // waiting, open, finished, expired
    DuelSeat challenger, opponent;
    QString winner;             // a uid, "draw", or empty while there is none
    QList<DuelRoundRecord> rounds;

    // nullopt when the object is not a duel (no valid id, unknown state).
    static std::optional<Duel> fromJson(const QJsonObject& o);
    bool isChallenger(const QString& uid) const { return challenger.uid == uid; }
    const DuelSeat& mine(const QString& uid) const { return isChallenger(uid) ? challenger : opponent; }
    const DuelSeat& theirs(const QString& uid) const { return isChallenger(uid) ? opponent : challenger; }
    // Whether `uid` may play a question now: his seat has questions left and the duel is open to him.
    bool myTurn(const QString& uid) const;
};

// What one request brought back: the JSON body, or why there is none.
struct DuelReply {
    int status = 0;
    bool networkError = false;
    QJsonObject body;
    int retryAfter = 0;         // seconds, with a 429
    bool ok() const { return !networkError && status >= 200 && status < 300; }
    // The player's text for a failure (never the service's own words).
    QString failureText() const;
};

namespace duelcheck {
bool isDuelId(const QString& id);   // 22 characters of base64url
bool isCode(const QString& code);   // six letters A-Z
QString normalCode(const QString& typed);   // upper case, spaces dropped
} // namespace duelcheck

class DuelClient {
public:
    static Task<DuelReply> create(QString genre, int firstYear, int lastYear, QString name, QString opponent = {});
    static Task<DuelReply> join(QString code, QString name);
    static Task<DuelReply> list();
    static Task<DuelReply> get(QString id);
    static Task<DuelReply> question(QString id, int n);
    static Task<DuelReply> answer(QString id, int n, int answer);
    static Task<DuelReply> rematch(QString id);
    static Task<DuelReply> record(QString uid);

private:
    static Task<DuelReply> send(QByteArray verb, QString path, QByteArray body);
};

// The service's stream of one duel while it is held: the players' progress as answers are judged, and the
// duel's changes of state. Deleting it closes the stream.
class DuelStream : public QObject {
    Q_OBJECT
public:
    explicit DuelStream(const QString& duelId, QObject* parent = nullptr);
    ~DuelStream() override;

signals:
    void progress(const QString& uid, int answered, int of);
    void duelChanged(const orb::Duel& duel);
    void ended();

private:
    void feed(const QByteArray& bytes);
    void dispatch(const QByteArray& event, const QByteArray& data);
    QPointer<QObject> stream_;
    QByteArray buffer_;
};

} // namespace orb
