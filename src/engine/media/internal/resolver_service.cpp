/*
 * Turns a watch-page address into a stream address with one GET to the configured web service,
 * sending Basic credentials when they are set. getVideo does the network work and leaves the
 * address in the record; getStreamUrl only unwraps that record, or passes its error and gameFault
 * on, so its task is complete from the start.
 */
#include "engine/media/internal/resolver_service.h"

#include "engine/net/http.h"
#include "engine/base/ids.h"

#include <QUrl>
#include <QUrlQuery>

namespace orb::internal {

ServiceResolver::ServiceResolver(const ResolverOptions& options, QObject* parent)
    : StreamResolver(parent), m_options(options)
{
}

Task<ResolvedVideo> ServiceResolver::getVideo(const QString& watchUrl)
{
    const QString raw = QUrlQuery(QUrl(watchUrl)).queryItemValue(QStringLiteral("v"), QUrl::FullyDecoded);
    const std::optional<QString> id = checkId(IdKind::VideoId, raw);
    if (!id)
        co_return ResolvedVideo::gameFailure(QStringLiteral("not a watch-page address: %1").arg(watchUrl.left(200)));

    HttpHeaders headers;
    if (!m_options.credentials.isEmpty())
        headers.append({"AUTHORIZATION", "Basic " + m_options.credentials.toUtf8().toBase64()});
    QString base = m_options.serviceUrl;
    // Trailing slashes go so that exactly one stands at the join: "host//" becomes "host" before
    // "/api/..." is added.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QUrl url(base + QStringLiteral("/api/question/getyoutubeurl/") + pathSegment(*id));
    const HttpResponse reply = co_await HttpClient::instance().get(url, headers);
    if (!reply.isOk()) {
        QString why = reply.errorText;
        if (why.isEmpty())
            why = QStringLiteral("HTTP status %1").arg(reply.status);
        // Only the service's "no such clip" is about the clip; a refusal, a fault or no network is not.
        co_return reply.status == 404 ? ResolvedVideo::failure(why) : ResolvedVideo::gameFailure(why);
    }
    ResolvedVideo v;
    v.fullName = *id;
    // The quotes around the answer are stripped as plain characters: a body of "abc" in quotes
    // plus a newline becomes abc. A body of two quotes ends up empty and counts as the clip's
    // failure.
    v.streamUrl = QString::fromUtf8(reply.body).remove(QLatin1Char('"')).trimmed();
    if (v.streamUrl.isEmpty())
        v.error = QStringLiteral("no stream address for this video");
    co_return v;
}

Task<StreamAddress> ServiceResolver::getStreamUrl(const ResolvedVideo& video)
{
    if (!video.ok())
        return taskFromResult(StreamAddress::failure(video.error, video.gameFault));
    return taskFromResult(StreamAddress::of(video.streamUrl));
}

} // namespace orb::internal
