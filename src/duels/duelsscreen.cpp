#include "duels/duelsscreen.h"

#include <QJsonArray>

#include "accounts/authmodel.h"
#include "core/scenetext.h"
#include "engine/base/ids.h"
#include "engine/base/log.h"
#include "engine/base/richtext.h"

namespace orb {

namespace {
QString otherName(const Duel& duel, const QString& uid)
{
    const DuelSeat& theirs = duel.theirs(uid);
    if (!theirs.name.isEmpty())
        return theirs.name;
    return DuelsScreen::tr("anyone with the code %1").arg(duel.code);
}
} // namespace

// ---- A row ---------------------------------------------------------------------------------------------

void DuelRow::set(const Duel& d, const QString& me)
{
    duel = d;
    uid = me;
    const QString other = d.theirs(me).name.isEmpty() ? DuelsScreen::tr("CODE %1").arg(d.code) : d.theirs(me).name;
    title = DuelsScreen::tr("%1 · %2 %3–%4").arg(other, genreName(d.genre)).arg(d.firstYear).arg(d.lastYear);
    const DuelSeat& mine = d.mine(me);
    const DuelSeat& theirs = d.theirs(me);
    if (d.state == QLatin1String("expired")) {
        kind = QStringLiteral("expired");
        status = DuelsScreen::tr("EXPIRED");
    } else if (d.state == QLatin1String("finished")) {
        kind = d.winner == QLatin1String("draw") ? QStringLiteral("draw") : d.winner == me ? QStringLiteral("won") : QStringLiteral("lost");
        const QString score = QStringLiteral("%1–%2").arg(mine.score.value_or(0)).arg(theirs.score.value_or(0));
        status = kind == QLatin1String("draw") ? DuelsScreen::tr("DRAW %1").arg(score)
                 : kind == QLatin1String("won") ? DuelsScreen::tr("YOU WON %1").arg(score)
                                                : DuelsScreen::tr("YOU LOST %1").arg(score);
    } else if (d.myTurn(me)) {
        kind = QStringLiteral("turn");
        status = mine.answered > 0 ? DuelsScreen::tr("YOUR TURN %1/10").arg(mine.answered) : DuelsScreen::tr("YOUR TURN");
    } else {
        kind = QStringLiteral("waiting");
        status = DuelsScreen::tr("Waiting for %1 %2/%3").arg(otherName(d, me)).arg(theirs.answered).arg(10);
    }
    emit changed();
}

void DuelRow::setProgress(int answered, int of)
{
    if (kind != QLatin1String("waiting"))
        return;
    status = DuelsScreen::tr("Waiting for %1 %2/%3").arg(otherName(duel, uid)).arg(answered).arg(of);
    emit changed();
}

// ---- The screen ----------------------------------------------------------------------------------------

DuelsScreen::DuelsScreen(QObject* parent)
    : Component(parent), result_(new DuelResult(this)), round_(new DuelRound(this))
{
    setObjectName(QStringLiteral("DuelsScreen"));
    connect(round_, &DuelRound::over, this, [this](const QString& duelId, bool completed) {
        if (completed)
            showResult(duelId);
    });
    connect(result_, &DuelResult::rematchAsked, this, &DuelsScreen::rematch);
}

DuelsScreen::~DuelsScreen() = default;

QString DuelsScreen::uid() const
{
    const AuthModel* auth = AuthModel::Instance();
    return auth && auth->IsLoggedIn() ? auth->UserLoginDetails.userId : QString();
}

// The name the other player sees: the profile's, without control characters, 1 to 40 characters as the
// service takes it (a player who never gave one is "Player").
QString DuelsScreen::playerName() const
{
    const AuthModel* auth = AuthModel::Instance();
    QString name = auth ? auth->UserLoginDetails.name : QString();
    name.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    name = name.trimmed().left(40);
    return name.isEmpty() ? tr("Player") : name;
}

bool DuelsScreen::signedIn()
{
    if (!uid().isEmpty())
        return true;
    emit signInAsked();
    return false;
}

// A new request of the player's replaces the last one, and ends with his sign-in.
void DuelsScreen::beginAction()
{
    if (AuthModel* auth = AuthModel::Instance(); auth && auth->playerScope().isOpen())
        action_.begin(auth->playerScope());
    else
        action_.begin();
}

void DuelsScreen::setBusy(bool busy)
{
    busy_ = busy;
    emit stateChanged();
}

void DuelsScreen::playerChanged()
{
    if (shown_)
        setShown(true); // the list is the new player's (or a guest's)
}

void DuelsScreen::setShown(bool shown)
{
    shown_ = shown;
    if (!shown) {
        visit_.end();
        streams_.clear();
        return;
    }
    if (AuthModel* auth = AuthModel::Instance(); auth && auth->playerScope().isOpen())
        visit_.begin(auth->playerScope());
    else
        visit_.begin();
    refresh();
}

void DuelsScreen::refresh()
{
    if (!visit_.isOpen())
        return;
    if (uid().isEmpty()) {
        fill({});
        message_ = tr("Sign in to duel other players.");
        emit stateChanged();
        return;
    }
    loading_ = true;
    emit stateChanged();
    visit_.then(DuelClient::list(), [this](const DuelReply& reply) {
        loading_ = false;
        QList<Duel> duels;
        for (const QJsonValue& v : reply.body.value(QLatin1String("duels")).toArray())
            if (const std::optional<Duel> d = Duel::fromJson(v.toObject()))
                duels.append(*d);
        fill(duels);
        message_ = !reply.ok() ? reply.failureText() : duels.isEmpty() ? tr("No duels yet. Start one!") : QString();
        emit stateChanged();
        holdStreams();
    });
}

void DuelsScreen::fill(const QList<Duel>& duels)
{
    qDeleteAll(rows_);
    rows_.clear();
    const QString me = uid();
    for (const Duel& d : duels.mid(0, 50)) {
        auto* row = new DuelRow(this);
        row->set(d, me);
        rows_.append(row);
    }
    emit rowsChanged();
}

void DuelsScreen::showSample(const QList<Duel>& duels, const QString& me)
{
    visit_.end(); // no reply of the service's replaces the sample
    streams_.clear();
    qDeleteAll(rows_);
    rows_.clear();
    for (const Duel& d : duels) {
        auto* row = new DuelRow(this);
        row->set(d, me);
        rows_.append(row);
    }
    message_.clear();
    emit rowsChanged();
    emit stateChanged();
}

// The duels the other player may be playing now: their streams tell his progress while the panel shows.
void DuelsScreen::holdStreams()
{
    streams_.clear();
    for (DuelRow* row : rows_) {
        if (row->kind != QLatin1String("waiting") || streams_.size() >= 4)
            continue;
        auto stream = std::make_unique<DuelStream>(row->duel.id);
        const QString theirs = row->duel.theirs(row->uid).uid;
        connect(stream.get(), &DuelStream::progress, row, [row, theirs](const QString& who, int answered, int of) {
            if (who == theirs || theirs.isEmpty())
                row->setProgress(answered, of);
        });
        connect(stream.get(), &DuelStream::duelChanged, row, [row](const Duel& d) { row->set(d, row->uid); });
        streams_.push_back(std::move(stream));
    }
}

void DuelsScreen::OnClick_NewDuel()
{
    if (!signedIn())
        return;
    opponent_.clear();
    emit genreAsked();
}

void DuelsScreen::challenge(const QString& opponent)
{
    if (!signedIn())
        return;
    if (opponent == uid() || !checkId(IdKind::UserId, opponent))
        return;
    opponent_ = opponent;
    emit genreAsked();
}

void DuelsScreen::OnClick_EnterCode()
{
    if (!signedIn())
        return;
    codeError_.clear();
    emit stateChanged();
    emit codeDialogAsked();
}

void DuelsScreen::OnClick_JoinCode(const QString& typed)
{
    const QString code = duelcheck::normalCode(typed.left(20));
    if (!duelcheck::isCode(code)) {
        codeError_ = tr("A duel code is six letters.");
        emit stateChanged();
        return;
    }
    codeError_.clear();
    openDuel(code);
}

void DuelsScreen::OnClick_Row(int index)
{
    if (index < 0 || index >= rows_.size() || busy_)
        return;
    const Duel& d = rows_[index]->duel;
    if (d.myTurn(uid()))
        play(d);
    else
        showResult(d.id);
}

void DuelsScreen::createDuel(const QString& genre, int firstYear, int lastYear)
{
    if (!signedIn())
        return;
    beginAction();
    setBusy(true);
    action_.then(DuelClient::create(genre, firstYear, lastYear, playerName(), std::exchange(opponent_, QString())),
                 [this](const DuelReply& reply) { onReply(reply, true); });
}

void DuelsScreen::openDuel(const QString& idOrCode)
{
    if (!signedIn())
        return;
    beginAction();
    setBusy(true);
    const QString code = duelcheck::normalCode(idOrCode);
    const bool byCode = duelcheck::isCode(code);
    Task<DuelReply> request = byCode ? DuelClient::join(code, playerName()) : DuelClient::get(idOrCode);
    action_.then(request, [this, byCode](const DuelReply& reply) {
        if (byCode && reply.status == 404) {
            setBusy(false);
            codeError_ = reply.failureText();
            emit stateChanged();
            return;
        }
        if (byCode && reply.ok())
            emit codeDialogClosed();
        onReply(reply, true);
    });
}

void DuelsScreen::rematch(const QString& duelId)
{
    if (!signedIn())
        return;
    beginAction();
    setBusy(true);
    action_.then(DuelClient::rematch(duelId), [this](const DuelReply& reply) { onReply(reply, true); });
}

void DuelsScreen::onReply(const DuelReply& reply, bool playIt)
{
    setBusy(false);
    const std::optional<Duel> duel = reply.ok() ? Duel::fromJson(reply.body) : std::nullopt;
    if (!duel) {
        emit failed(reply.ok() ? DuelReply().failureText() : reply.failureText());
        return;
    }
    emit duelReady(*duel);
    if (playIt && duel->myTurn(uid()))
        play(*duel);
    else
        showResult(duel->id);
}

void DuelsScreen::onMessage(const QString& title, const QList<QPair<QString, QString>>& data)
{
    const bool aDuel = std::any_of(data.begin(), data.end(), [](const auto& kv) {
        return kv.first == QLatin1String("duel") || kv.first == QLatin1String("duelId");
    }) || title.endsWith(QLatin1String(" challenged you"));
    if (!aDuel)
        return;
    if (!title.isEmpty())
        emit notice(escapeText(title.left(120)));
    refresh();
}

void DuelsScreen::readRecord(const QString& player)
{
    if (uid().isEmpty() || !checkId(IdKind::UserId, player))
        return; // a guest's request would only be refused
    if (AuthModel* auth = AuthModel::Instance(); auth && auth->playerScope().isOpen())
        record_.begin(auth->playerScope());
    else
        record_.begin();
    record_.then(DuelClient::record(player), [this, player](const DuelReply& reply) {
        if (!reply.ok())
            return;
        const auto count = [&reply](const char* key) { return std::max(0, reply.body.value(QLatin1String(key)).toInt()); };
        emit recordRead(player, tr("Duels: %1 won · %2 lost · %3 drawn").arg(count("won")).arg(count("lost")).arg(count("drawn")));
    });
}

void DuelsScreen::play(const Duel& duel)
{
    // A challenged player takes his seat by its code first, so that the duel shows his name.
    if (!duel.isChallenger(uid()) && duel.opponent.name.isEmpty() && duelcheck::isCode(duel.code)) {
        beginAction();
        setBusy(true);
        action_.then(DuelClient::join(duel.code, playerName()), [this](const DuelReply& reply) {
            setBusy(false);
            const std::optional<Duel> joined = reply.ok() ? Duel::fromJson(reply.body) : std::nullopt;
            if (!joined)
                return emit failed(reply.ok() ? DuelReply().failureText() : reply.failureText());
            startRound(*joined);
        });
        return;
    }
    startRound(duel);
}

void DuelsScreen::startRound(const Duel& duel)
{
    round_->begin(duel, uid());
    emit roundAsked(round_);
}

void DuelsScreen::showResult(const QString& duelId)
{
    beginAction();
    setBusy(true);
    action_.then(DuelClient::get(duelId), [this](const DuelReply& reply) {
        setBusy(false);
        const std::optional<Duel> duel = reply.ok() ? Duel::fromJson(reply.body) : std::nullopt;
        if (!duel) {
            emit failed(reply.failureText());
            return;
        }
        result_->fill(*duel, uid());
        emit resultReady(*duel);
        emit resultAsked();
    });
}

} // namespace orb
