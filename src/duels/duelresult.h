#pragma once
// The result of a duel as the service judged it: both players' answers question by question side by side
// (right or wrong, the time, the points), the totals, the winner, and REMATCH. The other player's answers show
// only once the service shows them (after the viewer has played his ten).
#include <QList>
#include <QObject>
#include <QString>

#include "duels/duelclient.h"

namespace orb {

class DuelResultRow : public QObject {
    Q_OBJECT
    Q_PROPERTY(int n MEMBER n CONSTANT)
    Q_PROPERTY(QString mine MEMBER mine CONSTANT)      // "✔ 4.3 s", "✘ 15.0 s", "—"
    Q_PROPERTY(int myPoints MEMBER myPoints CONSTANT)
    Q_PROPERTY(bool myRight MEMBER myRight CONSTANT)
    Q_PROPERTY(QString theirs MEMBER theirs CONSTANT)
    Q_PROPERTY(int theirPoints MEMBER theirPoints CONSTANT)
    Q_PROPERTY(bool theirRight MEMBER theirRight CONSTANT)
public:
    using QObject::QObject;
    int n = 0;
    QString mine, theirs;
    int myPoints = 0, theirPoints = 0;
    bool myRight = false, theirRight = false;
};

class DuelResult : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString myName MEMBER myName_ NOTIFY changed)
    Q_PROPERTY(QString theirName MEMBER theirName_ NOTIFY changed)
    Q_PROPERTY(QString myTotal MEMBER myTotal_ NOTIFY changed)
    Q_PROPERTY(QString theirTotal MEMBER theirTotal_ NOTIFY changed)
    Q_PROPERTY(QString verdict MEMBER verdict_ NOTIFY changed)
    Q_PROPERTY(bool canRematch MEMBER canRematch_ NOTIFY changed)
    Q_PROPERTY(QList<QObject*> rows READ rowObjects NOTIFY changed)
public:
    using QObject::QObject;
    // Fills the result for the player `uid` from the duel as the service sent it.
    void fill(const Duel& duel, const QString& uid);
    const Duel& duel() const { return duel_; }
    QString verdict() const { return verdict_; }
    QList<DuelResultRow*> rows() const { return rows_; }

    Q_INVOKABLE void OnClick_Rematch() { emit rematchAsked(duel_.id); }
    Q_INVOKABLE void OnClick_Close() { emit closeAsked(); }

signals:
    void changed();
    void rematchAsked(const QString& duelId);
    void closeAsked();

private:
    QList<QObject*> rowObjects() const { return {rows_.begin(), rows_.end()}; }
    Duel duel_;
    QString myName_, theirName_, myTotal_, theirTotal_, verdict_;
    bool canRematch_ = false;
    QList<DuelResultRow*> rows_;
};

// The verdict's words for the player `uid`: won, lost, draw, waiting for the other, expired.
QString duelVerdict(const Duel& duel, const QString& uid);

} // namespace orb
