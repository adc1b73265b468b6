#include "duels/duelround.h"

#include <QJsonArray>

#include "engine/base/ids.h"

namespace orb {

void DuelRound::begin(const Duel& duel, const QString& uid)
{
    duelId_ = duel.id;
    uid_ = uid;
    const DuelSeat& seat = duel.mine(uid);
    answered_ = seat.answered;
    score_ = seat.score.value_or(0);
    n_ = 0;
    failure_.clear();
}

Task<std::optional<RoundQuestion>> DuelRound::nextQuestion()
{
    int n = answered_ + 1;
    DuelReply reply = co_await DuelClient::question(duelId_, n);
    if (reply.status == 409) {
        // A question whose time ran out while the game was away counts as missed: the duel says which is next.
        const DuelReply fresh = co_await DuelClient::get(duelId_);
        const std::optional<Duel> duel = fresh.ok() ? Duel::fromJson(fresh.body) : std::nullopt;
        if (duel && duel->mine(uid_).answered > answered_) {
            answered_ = duel->mine(uid_).answered;
            score_ = duel->mine(uid_).score.value_or(score_);
            n = answered_ + 1;
            reply = co_await DuelClient::question(duelId_, n);
        }
    }
    if (!reply.ok()) {
        failure_ = reply.failureText();
        co_return std::nullopt;
    }
    const QJsonObject& o = reply.body;
    RoundQuestion q;
    q.n = o.value(QLatin1String("n")).toInt();
    q.of = o.value(QLatin1String("of")).toInt();
    q.seconds = std::clamp(o.value(QLatin1String("seconds")).toInt(), 1, 120);
    // A question asked again (the game came back to it) has only what is left of its time.
    if (const int left = o.value(QLatin1String("remainingMs")).toInt(); left > 0)
        q.seconds = std::clamp((left + 999) / 1000, 1, q.seconds);
    const std::optional<QString> clip = checkId(IdKind::VideoId, o.value(QLatin1String("YouTubeVideoID")).toString());
    const QJsonArray answers = o.value(QLatin1String("Answers")).toArray();
    if (q.n != n || q.of < n || q.of > 10 || !clip || answers.size() != 4) {
        failure_ = DuelReply().failureText();
        co_return std::nullopt;
    }
    q.question.YouTubeVideoID = *clip;
    // The question as asked (it tells nothing of the answer); a duel stored before prompts were kept has none,
    // and its first-level questions all name the tune.
    q.question.Title = o.value(QLatin1String("Title")).toString().left(200);
    if (q.question.Title.isEmpty())
        q.question.Title = tr("Which tune is this?");
    for (const QJsonValue& a : answers)
        q.question.Answers.append(a.toString().left(200));
    n_ = n;
    of_ = q.of;
    co_return q;
}

Task<std::optional<RoundJudgement>> DuelRound::judge(int answer)
{
    const int n = n_;
    const DuelReply reply = co_await DuelClient::answer(duelId_, n, std::clamp(answer, 0, 4));
    RoundJudgement j;
    if (reply.status == 410) {
        // Too late: the service counts the question as missed.
        j.score = score_;
    } else if (!reply.ok() || reply.body.value(QLatin1String("n")).toInt() != n) {
        failure_ = reply.failureText();
        co_return std::nullopt;
    } else {
        const QJsonObject& o = reply.body;
        j.correct = o.value(QLatin1String("correct")).toBool();
        j.right = std::clamp(o.value(QLatin1String("right")).toInt(), 0, 4);
        j.points = std::max(0, o.value(QLatin1String("points")).toInt());
        j.score = std::max(0, o.value(QLatin1String("score")).toInt());
        j.finished = o.value(QLatin1String("finished")).toBool();
    }
    answered_ = n;
    score_ = j.score;
    j.finished = j.finished || n >= of_;
    emit judged(n, answer, j);
    co_return j;
}

} // namespace orb
