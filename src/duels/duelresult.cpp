#include "duels/duelresult.h"

#include <QCoreApplication>

namespace orb {

namespace {
QString answerText(const std::optional<DuelAnswer>& a)
{
    if (!a)
        return QStringLiteral("—");
    return (a->correct ? QStringLiteral("✔ ") : QStringLiteral("✘ ")) +
           QCoreApplication::translate("DuelResult", "%1 s").arg(double(a->ms) / 1000.0, 0, 'f', 1);
}

QString total(const DuelSeat& seat) { return seat.score ? QString::number(*seat.score) : QStringLiteral("?"); }
} // namespace

QString duelVerdict(const Duel& duel, const QString& uid)
{
    const DuelSeat& theirs = duel.theirs(uid);
    const QString other = theirs.name.isEmpty() ? QCoreApplication::translate("DuelResult", "your opponent") : theirs.name;
    if (duel.state == QLatin1String("expired"))
        return QCoreApplication::translate("DuelResult", "EXPIRED");
    if (duel.state != QLatin1String("finished") || duel.winner.isEmpty())
        return QCoreApplication::translate("DuelResult", "Waiting for %1").arg(other);
    if (duel.winner == QLatin1String("draw"))
        return QCoreApplication::translate("DuelResult", "DRAW");
    return duel.winner == uid ? QCoreApplication::translate("DuelResult", "YOU WON")
                              : QCoreApplication::translate("DuelResult", "YOU LOST");
}

void DuelResult::fill(const Duel& duel, const QString& uid)
{
    duel_ = duel;
    const bool challenger = duel.isChallenger(uid);
    const DuelSeat& mine = duel.mine(uid);
    const DuelSeat& theirs = duel.theirs(uid);
    myName_ = mine.name;
    theirName_ = theirs.name.isEmpty() ? QStringLiteral("?") : theirs.name;
    myTotal_ = total(mine);
    theirTotal_ = total(theirs);
    verdict_ = duelVerdict(duel, uid);
    canRematch_ = duel.state == QLatin1String("finished") && !theirs.uid.isEmpty();
    qDeleteAll(rows_);
    rows_.clear();
    for (int n = 1; n <= 10; ++n) {
        auto* row = new DuelResultRow(this);
        row->n = n;
        std::optional<DuelAnswer> a, b;
        for (const DuelRoundRecord& r : duel.rounds)
            if (r.n == n) {
                a = challenger ? r.challenger : r.opponent;
                b = challenger ? r.opponent : r.challenger;
            }
        row->mine = answerText(a);
        row->theirs = answerText(b);
        row->myPoints = a ? a->points : 0;
        row->theirPoints = b ? b->points : 0;
        row->myRight = a && a->correct;
        row->theirRight = b && b->correct;
        rows_.append(row);
    }
    emit changed();
}

} // namespace orb
