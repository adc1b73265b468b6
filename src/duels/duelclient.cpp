#include "duels/duelclient.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>

#include "engine/base/ids.h"
#include "engine/base/log.h"
#include "engine/base/settings.h"
#include "engine/cloud/cloudauth.h"
#include "engine/net/http.h"

namespace orb {

namespace {
// A stream's pending line may not grow past this: a service that never ends a line is cut off.
constexpr qsizetype kMaxEventBytes = 64 * 1024;

QString serviceBase()
{
    QString base = Settings::instance().webUrl();
    while (base.endsWith(u'/'))
        base.chop(1);
    return base;
}

QString text(const QJsonObject& o, const char* key, int max)
{
    return o.value(QLatin1String(key)).toString().left(max);
}

DuelSeat seatFrom(const QJsonObject& o)
{
    DuelSeat s;
    s.uid = text(o, "uid", 128);
    s.name = text(o, "name", 40);
    s.answered = std::clamp(o.value(QLatin1String("answered")).toInt(), 0, 10);
    if (o.value(QLatin1String("score")).isDouble())
        s.score = o.value(QLatin1String("score")).toInt();
    return s;
}

std::optional<DuelAnswer> answerFrom(const QJsonValue& v)
{
    if (!v.isObject())
        return std::nullopt;
    const QJsonObject o = v.toObject();
    DuelAnswer a;
    a.answer = std::clamp(o.value(QLatin1String("answer")).toInt(), 0, 4);
    a.correct = o.value(QLatin1String("correct")).toBool();
    a.ms = std::max(0, o.value(QLatin1String("ms")).toInt());
    a.points = std::max(0, o.value(QLatin1String("points")).toInt());
    return a;
}

HttpHeaders bearer(const QString& token)
{
    return {{"Authorization", "Bearer " + token.toLatin1()}, {"Content-Type", "application/json"}};
}
} // namespace

namespace duelcheck {
bool isDuelId(const QString& id)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_-]{22}$"));
    return re.match(id).hasMatch();
}

bool isCode(const QString& code)
{
    static const QRegularExpression re(QStringLiteral("^[A-Z]{6}$"));
    return re.match(code).hasMatch();
}

QString normalCode(const QString& typed)
{
    QString code = typed.toUpper();
    code.remove(u' ');
    return code;
}
} // namespace duelcheck

std::optional<Duel> Duel::fromJson(const QJsonObject& o)
{
    Duel d;
    d.id = o.value(QLatin1String("id")).toString();
    d.state = o.value(QLatin1String("state")).toString();
    static const QStringList states{QStringLiteral("waiting"), QStringLiteral("open"), QStringLiteral("finished"),
                                    QStringLiteral("expired")};
    if (!duelcheck::isDuelId(d.id) || !states.contains(d.state))
        return std::nullopt;
    d.code = text(o, "code", 6);
    d.genre = text(o, "genre", 40);
    d.firstYear = o.value(QLatin1String("firstYear")).toInt();
    d.lastYear = o.value(QLatin1String("lastYear")).toInt();
    d.createdAt = qint64(o.value(QLatin1String("createdAt")).toDouble());
    d.expiresAt = qint64(o.value(QLatin1String("expiresAt")).toDouble());
    d.challenger = seatFrom(o.value(QLatin1String("challenger")).toObject());
    d.opponent = seatFrom(o.value(QLatin1String("opponent")).toObject());
    d.winner = text(o, "winner", 128);
    for (const QJsonValue& r : o.value(QLatin1String("rounds")).toArray()) {
        const QJsonObject ro = r.toObject();
        DuelRoundRecord round;
        round.n = ro.value(QLatin1String("n")).toInt();
        if (round.n < 1 || round.n > 10)
            continue;
        round.challenger = answerFrom(ro.value(QLatin1String("challenger")));
        round.opponent = answerFrom(ro.value(QLatin1String("opponent")));
        d.rounds.append(round);
    }
    return d;
}

bool Duel::myTurn(const QString& uid) const
{
    if (uid.isEmpty())
        return false;
    if (isChallenger(uid))
        return state == QLatin1String("waiting") && challenger.answered < 10;
    return opponent.uid == uid && state == QLatin1String("open") && opponent.answered < 10;
}

QString DuelReply::failureText() const
{
    if (networkError)
        return QCoreApplication::translate("DuelClient", "No connection to the game's service.");
    switch (status) {
    case 401: return QCoreApplication::translate("DuelClient", "Please sign in again.");
    case 404: return QCoreApplication::translate("DuelClient", "No duel has this code.");
    case 409: return QCoreApplication::translate("DuelClient", "This duel cannot be played now.");
    case 410: return QCoreApplication::translate("DuelClient", "The time for this question is up.");
    case 422: return QCoreApplication::translate("DuelClient", "Not enough songs for this choice. Try other years.");
    case 429: return QCoreApplication::translate("DuelClient", "Too many tries. Please wait a while.");
    case 503: return QCoreApplication::translate("DuelClient", "Duels are not available right now.");
    default: return QCoreApplication::translate("DuelClient", "The game's service did not answer as it should.");
    }
}

Task<DuelReply> DuelClient::send(QByteArray verb, QString path, QByteArray body)
{
    DuelReply reply;
    const QString token = co_await AuthClient::instance().tokenForRequest();
    if (token.isEmpty()) {
        reply.status = 401;
        co_return reply;
    }
    const QUrl url(serviceBase() + path);
    const HttpResponse r = co_await HttpClient::instance().send(verb, url, body, bearer(token));
    reply.status = r.status;
    reply.networkError = r.networkError;
    reply.retryAfter = r.header("Retry-After").toInt();
    const QJsonDocument doc = QJsonDocument::fromJson(r.body);
    reply.body = doc.object();
    if (!reply.ok())
        log::warning(QStringLiteral("Duel request %1 %2 failed: %3").arg(QString::fromLatin1(verb), path,
                                                                          r.networkError ? QStringLiteral("network error")
                                                                                         : QString::number(r.status)));
    else if (!doc.isObject()) {
        reply.status = 0; // an answer that is no JSON object is no answer
        log::warning(QStringLiteral("Duel request %1 %2 answered without a JSON object").arg(QString::fromLatin1(verb), path));
    }
    co_return reply;
}

namespace {
DuelReply refused()
{
    DuelReply r;
    r.status = 400;
    return r;
}
} // namespace

Task<DuelReply> DuelClient::create(QString genre, int firstYear, int lastYear, QString name, QString opponent)
{
    QJsonObject o{{"genre", genre.left(40)}, {"firstYear", firstYear}, {"lastYear", lastYear}, {"name", name.left(40)}};
    if (!opponent.isEmpty()) {
        if (!checkId(IdKind::UserId, opponent))
            co_return refused();
        o.insert(QStringLiteral("opponent"), opponent);
    }
    co_return co_await send("POST", QStringLiteral("/api/duels"), QJsonDocument(o).toJson(QJsonDocument::Compact));
}

Task<DuelReply> DuelClient::join(QString code, QString name)
{
    if (!duelcheck::isCode(code))
        co_return refused();
    const QJsonObject o{{"code", code}, {"name", name.left(40)}};
    co_return co_await send("POST", QStringLiteral("/api/duels/join"), QJsonDocument(o).toJson(QJsonDocument::Compact));
}

Task<DuelReply> DuelClient::list() { co_return co_await send("GET", QStringLiteral("/api/duels"), {}); }

Task<DuelReply> DuelClient::get(QString id)
{
    if (!duelcheck::isDuelId(id))
        co_return refused();
    co_return co_await send("GET", QStringLiteral("/api/duels/") + id, {});
}

Task<DuelReply> DuelClient::question(QString id, int n)
{
    if (!duelcheck::isDuelId(id) || n < 1 || n > 10)
        co_return refused();
    co_return co_await send("POST", QStringLiteral("/api/duels/%1/questions/%2").arg(id).arg(n), "{}");
}

Task<DuelReply> DuelClient::answer(QString id, int n, int answer)
{
    if (!duelcheck::isDuelId(id) || n < 1 || n > 10 || answer < 0 || answer > 4)
        co_return refused();
    const QJsonObject o{{"answer", answer}};
    co_return co_await send("POST", QStringLiteral("/api/duels/%1/answers/%2").arg(id).arg(n),
                            QJsonDocument(o).toJson(QJsonDocument::Compact));
}

Task<DuelReply> DuelClient::rematch(QString id)
{
    if (!duelcheck::isDuelId(id))
        co_return refused();
    co_return co_await send("POST", QStringLiteral("/api/duels/%1/rematch").arg(id), "{}");
}

Task<DuelReply> DuelClient::record(QString uid)
{
    if (!checkId(IdKind::UserId, uid))
        co_return refused();
    co_return co_await send("GET", QStringLiteral("/api/duels/record/") + uid, {});
}

// ---- The stream ----------------------------------------------------------------------------------------

DuelStream::DuelStream(const QString& duelId, QObject* parent) : QObject(parent)
{
    if (!duelcheck::isDuelId(duelId))
        return;
    const QUrl url(serviceBase() + QStringLiteral("/api/duels/%1/stream").arg(duelId));
    AuthClient::instance().tokenForRequest().then(this, [this, url](const QString& token) {
        if (token.isEmpty())
            return emit ended();
        stream_ = HttpClient::instance().openStream(
            url, {{"Authorization", "Bearer " + token.toLatin1()}, {"Accept", "text/event-stream"}},
            [this](const QByteArray& bytes) { feed(bytes); }, [this](const HttpResponse&) { emit ended(); });
    });
}

DuelStream::~DuelStream() { delete stream_.data(); }

void DuelStream::feed(const QByteArray& bytes)
{
    buffer_ += bytes;
    buffer_.replace("\r\n", "\n");
    qsizetype end;
    while ((end = buffer_.indexOf("\n\n")) >= 0) {
        const QByteArray block = buffer_.left(end);
        buffer_.remove(0, end + 2);
        QByteArray event = "message", data;
        for (const QByteArray& line : block.split('\n')) {
            if (line.startsWith("event:"))
                event = line.mid(6).trimmed();
            else if (line.startsWith("data:"))
                data += line.mid(5).trimmed();
        }
        if (!data.isEmpty())
            dispatch(event, data);
    }
    if (buffer_.size() > kMaxEventBytes) {
        log::warning(QStringLiteral("A duel stream sent an event past %1 bytes; it is closed").arg(kMaxEventBytes));
        buffer_.clear();
        delete stream_.data();
        emit ended();
    }
}

void DuelStream::dispatch(const QByteArray& event, const QByteArray& data)
{
    const QJsonObject o = QJsonDocument::fromJson(data).object();
    if (event == "progress") {
        emit progress(text(o, "uid", 128), std::clamp(o.value(QLatin1String("answered")).toInt(), 0, 10),
                      std::clamp(o.value(QLatin1String("of")).toInt(), 0, 10));
    } else if (event == "duel") {
        if (const std::optional<Duel> d = Duel::fromJson(o))
            emit duelChanged(*d);
    }
}

} // namespace orb
