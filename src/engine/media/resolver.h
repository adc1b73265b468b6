#pragma once
// Stream-address resolution: a watch-page address becomes a video record (its name, resolution and format,
// the resolver's own choice of stream), and the record becomes the address a player opens. Two resolvers stand
// behind the same two operations: yt-dlp run as a program, and the game web service's "getyoutubeurl".
// Failures do not throw: the result carries the error message instead, and whether the failure is the
// game's own (the resolver program missing, a time-out, no network) rather than the clip's.
#include "engine/time/task.h"

#include <QObject>
#include <QString>
#include <optional>

namespace orb {

struct ResolvedVideo {
    QString fullName;
    QString resolution;
    QString formatCode;
    QString streamUrl;   // kept for getStreamUrl
    QString error;       // empty on success
    bool gameFault = false;   // the failure says nothing about the clip
    bool ok() const { return error.isEmpty(); }
    // The clip itself failed: its stream is missing or unusable.
    static ResolvedVideo failure(const QString& why)
    {
        ResolvedVideo v;
        v.error = why;
        return v;
    }
    static ResolvedVideo gameFailure(const QString& why)
    {
        ResolvedVideo v = failure(why);
        v.gameFault = true;
        return v;
    }
};

struct StreamAddress {
    QString url;
    QString error;
    bool gameFault = false;   // as in ResolvedVideo
    bool ok() const { return error.isEmpty(); }
    static StreamAddress of(const QString& url)
    {
        StreamAddress a;
        a.url = url;
        return a;
    }
    static StreamAddress failure(const QString& why, bool gameFault = false)
    {
        StreamAddress a;
        a.error = why;
        a.gameFault = gameFault;
        return a;
    }
};

class StreamResolver : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual Task<ResolvedVideo> getVideo(const QString& watchUrl) = 0;
    virtual Task<StreamAddress> getStreamUrl(const ResolvedVideo& video) = 0;
};

enum class ResolverKind { YtDlp, Service };
std::optional<ResolverKind> resolverKindFromName(const QString& name);   // "ytdlp" / "service", any case

struct ResolverOptions {
    ResolverKind kind = ResolverKind::YtDlp;
    int timeLimitMs = 15000;                 // yt-dlp: killed after this long
    QString program = QStringLiteral("yt-dlp");
    QString serviceUrl;                      // service: the web service's host
    QString credentials;                     // service: "user:password" for the AUTHORIZATION header
};

StreamResolver* createStreamResolver(const ResolverOptions& options, QObject* parent = nullptr);

} // namespace orb
