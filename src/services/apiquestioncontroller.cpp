/*
 * Builds the addresses of question and stream requests, fetches the replies and passes the results
 * to callbacks. awake reads the settings, then start chooses the question server and turns the
 * spare percentage into a factor, so both must run before the first request. Ids are checked
 * before they enter an address, and a refused one shows up as an empty address that the request
 * routines test for. The callbacks run only on success; failures are logged and end the routine
 * quietly.
 */
#include "services/apiquestioncontroller.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QStringList>

#include "engine/base/ids.h"
#include "engine/base/json.h"
#include "engine/base/log.h"

namespace orb {

namespace {
// The genre word of a request as a path segment. Artist ids and video ids come from outside (the challenge
// service, stored progress), so they are checked before they become part of the address.
std::optional<QString> sourceSegment(ApiTypeEnum apiType, const QString& word)
{
    if (apiType == ApiTypeEnum::artist) {
        const auto id = checkId(IdKind::ArtistId, word);
        return id ? std::optional(pathSegment(*id)) : std::nullopt;
    }
    // The list is split so that each id is checked and encoded alone while the commas between them
    // stay plain. One refused id refuses the whole list.
    if (apiType == ApiTypeEnum::youtube) {
        QStringList ids;
        for (const QString& part : word.split(u',')) {
            const auto id = checkId(IdKind::VideoId, part);
            if (!id)
                return std::nullopt;
            ids << pathSegment(*id);
        }
        return ids.join(u',');
    }
    // For the other kinds the word goes into the path unchanged, so the caller must supply it in a
    // form fit for a path segment.
    return word;
}

} // namespace

APIQuestionController::Reply APIQuestionController::readReply(const QByteArray& body)
{
    Reply reply;
    // A bare null counts as a valid reply without questions. It is caught before parsing because
    // the array test below would turn it down.
    if (body.trimmed() == "null") {
        reply.readable = true;
        return reply;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        reply.why = parseError.errorString();
        return reply;
    }
    if (!doc.isArray()) {
        reply.why = QStringLiteral("the reply is not a JSON array");
        return reply;
    }
    const QJsonArray items = doc.array();
    // All elements are checked before any is converted, so the result is either the complete list
    // or none, with the reason in why.
    for (const QJsonValue& item : items) {
        if (!item.isObject()) {
            reply.why = QStringLiteral("an element of the reply is not an object");
            return reply;
        }
    }
    reply.readable = true;
    reply.questions = fromJson<QList<QuizQuestion>>(items);
    return reply;
}

void APIQuestionController::awake()
{
    BaseURLQuestion = setting(QStringLiteral("BaseURLQuestion"), serviceAddress(QStringLiteral("/api/question"))).toString();
    BaseURLStream = setting(QStringLiteral("BaseURLStream"), serviceAddress(QStringLiteral("/api/stream"))).toString();
    UseLocalURL = setting(QStringLiteral("UseLocalURL"), UseLocalURL).toBool();
    LocalURLQuestion = setting(QStringLiteral("LocalURLQuestion"), LocalURLQuestion).toString();
    PercentageExtraRowseDeviation =
        float(setting(QStringLiteral("PercentageExtraRowseDeviation"), PercentageExtraRowseDeviation).toDouble());
}

void APIQuestionController::start()
{
    // Only the question address is switched. APIYouTubeURLStringBuilder follows it, while
    // APIStringBuilder keeps using BaseURLStream.
    if (UseLocalURL)
        BaseURLQuestion = LocalURLQuestion;
    // Changes the field from a percentage to a factor in place: 15 becomes 1.15. It must happen
    // exactly once, since a second pass would make that about 1.01.
    PercentageExtraRowseDeviation = PercentageExtraRowseDeviation / 100.f + 1.f;
    applyCredentials();
}

// Needs the factor that start computes; with the raw percentage still in the field, 20 questions
// at 15 would become 300. The cast drops the fraction, so 10 questions at 15 % ask for 11.
int APIQuestionController::amountWithSpare(int amount) const
{
    // Single precision on purpose: the share is defined on floats (15 % of 20 asks for 23, not 22).
    return static_cast<int>(PercentageExtraRowseDeviation * static_cast<float>(amount));
}

QString APIQuestionController::APIQuestionStringBuilder(int amount, const QString& musicGenre, int startMusicYear,
                                                        int endMusicYear, const QString& musicDifficulty,
                                                        ApiTypeEnum apiType, bool IsUnlimited) const
{
    Q_UNUSED(IsUnlimited); // carried, not sent
    const auto source = sourceSegment(apiType, musicGenre);
    if (!source)
        return {};
    // The service reads these values by position, so their order is fixed. One arg() call fills
    // them all, which keeps a percent sign in an encoded id from being taken for a place marker.
    return QStringLiteral("%1/%2/%3/%4/%5/%6/%7")
        .arg(BaseURLQuestion, enumName(apiType), QString::number(amount), *source, QString::number(startMusicYear),
             QString::number(endMusicYear), musicDifficulty);
}

Routine APIQuestionController::GetQuestionsFromAPI(int amount, QString musicGenre, int startMusicYear,
                                                   int endMusicYear, QString musicDifficulty, ApiTypeEnum apiType,
                                                   bool IsUnlimited, QuestionsCallback callback)
{
    const QPointer<APIQuestionController> self(this);
    // The spare share is added here and not in the builder, so the callback may receive more
    // questions than the caller asked for.
    const QString url = APIQuestionStringBuilder(amountWithSpare(amount), musicGenre, startMusicYear, endMusicYear,
                                                 musicDifficulty, apiType, IsUnlimited);
    if (url.isEmpty()) {
        error = QStringLiteral("Question request with an unacceptable id: ") + musicGenre;
        log::error(error);
        co_return;
    }
    log::info(QStringLiteral("Questions requested from ") + url);
    const std::optional<QByteArray> body = co_await getAuthorized(url);
    // getAuthorized has already reported a failed request. The caller hears nothing through the
    // callback in either case and must not wait for it alone.
    if (!self || !body)
        co_return;
    Reply reply = readReply(*body);
    if (!reply.readable) {
        error = reply.why;
        log::error(QStringLiteral("Unreadable questions reply: ") + reply.why + QStringLiteral(" at ") + url);
        co_return;
    }
    // An empty list is delivered too, for a null reply or an empty array.
    callback(std::move(reply.questions));
    // The routine ends only after this frame wait, so code awaiting it continues later than the
    // callback.
    co_await nextFrame();
}

QString APIQuestionController::APIYouTubeURLStringBuilder(const QString& videoId) const
{
    const auto id = checkId(IdKind::VideoId, videoId);
    return id ? QStringLiteral("%1/getyoutubeurl/%2").arg(BaseURLQuestion, pathSegment(*id)) : QString();
}

QString APIQuestionController::APIStringBuilder(const QString& videoId) const
{
    const auto id = checkId(IdKind::VideoId, videoId);
    return id ? QStringLiteral("%1/%2").arg(BaseURLStream, pathSegment(*id)) : QString();
}

Routine APIQuestionController::GetYouTubeURL(QString videoId, std::function<void(QString)> callback)
{
    const QPointer<APIQuestionController> self(this);
    const QString url = APIYouTubeURLStringBuilder(videoId);
    // The builder returns an empty address for a refused video id, so no request is sent and the
    // callback is not called.
    if (url.isEmpty()) {
        error = QStringLiteral("Stream address request with an unacceptable video id");
        log::error(error);
        co_return;
    }
    const std::optional<QByteArray> body = co_await getAuthorized(url);
    if (!self || !body)
        co_return;
    // The reply is a JSON string; its quotation marks go.
    callback(QString::fromUtf8(*body).remove(u'"'));
}

} // namespace orb
