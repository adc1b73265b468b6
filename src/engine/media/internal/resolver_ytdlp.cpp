/*
 * Picks a resolver by kind and runs yt-dlp as a child process for each watch page. getVideo starts
 * the process and a timer and returns a task; a failed start, the process's end or the destruction
 * of the resolver leads to finish, which completes that task once. Standard output goes through
 * parseYtDlpJson, error output through ytDlpErrorText and isNetworkFailure, which decides whether
 * the clip or the game is blamed. m_runs holds the runs still unanswered.
 */
#include "engine/media/internal/resolver_ytdlp.h"

#include "engine/media/internal/resolver_service.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>

namespace orb {

// Spaces and case are ignored, so " YT-DLP " gives YtDlp. An unknown or empty name gives nullopt,
// leaving the choice of a default to the caller.
std::optional<ResolverKind> resolverKindFromName(const QString& name)
{
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("ytdlp") || n == QLatin1String("yt-dlp"))
        return ResolverKind::YtDlp;
    if (n == QLatin1String("service"))
        return ResolverKind::Service;
    return std::nullopt;
}

// Any kind other than Service gets yt-dlp. The parent owns the new resolver; with a null parent
// the caller must delete it.
StreamResolver* createStreamResolver(const ResolverOptions& options, QObject* parent)
{
    if (options.kind == ResolverKind::Service)
        return new internal::ServiceResolver(options, parent);
    return new internal::YtDlpResolver(options, parent);
}

namespace internal {

// One process together with the answer owed for it. getVideo allocates it and finish deletes it,
// so a pointer found in m_runs is still alive.
struct YtDlpResolver::Run {
    QProcess* process = nullptr;
    QTimer* timer = nullptr;
    TaskSource<ResolvedVideo> source;
    bool timedOut = false;
};

YtDlpResolver::YtDlpResolver(const ResolverOptions& options, QObject* parent)
    : StreamResolver(parent), m_options(options)
{
}

YtDlpResolver::~YtDlpResolver()
{
    // Whoever still waits gets an answer, so no awaiting coroutine is left hanging.
    const auto runs = m_runs;
    // finish takes the run out of m_runs, so the loop walks a copy.
    for (Run* run : runs)
        finish(run, ResolvedVideo::gameFailure(QStringLiteral("stream resolution cancelled")));
}

QStringList YtDlpResolver::arguments(const QString& watchUrl)
{
    // -f b: one file holding both picture and sound, the only kind our players open from one address.
    QStringList args{QStringLiteral("--ignore-config"), QStringLiteral("--no-cache-dir"),
                     QStringLiteral("--no-playlist"),   QStringLiteral("--no-warnings"),
                     QStringLiteral("--no-progress"),   QStringLiteral("-f"),
                     QStringLiteral("b"),               QStringLiteral("-j")};
    // A watch page that is not YouTube's (the local web service's) is read for its og:video; skipping the
    // search through every site-specific extractor saves about half a second per clip.
    if (!watchUrl.contains(QLatin1String("youtu")))
        args.append(QStringLiteral("--force-generic-extractor"));
    // The "--" ends the options, so an address that begins with a dash is not read as one.
    args << QStringLiteral("--") << watchUrl;
    return args;
}

Task<ResolvedVideo> YtDlpResolver::getVideo(const QString& watchUrl)
{
    auto* run = new Run;
    m_runs.append(run);
    // The task is taken before the process starts, because a failed start can lead to finish,
    // which deletes run.
    Task<ResolvedVideo> task = run->source.task();
    run->process = new QProcess(this);
    run->timer = new QTimer(this);
    run->timer->setSingleShot(true);
    connect(run->timer, &QTimer::timeout, this, [run] {
        run->timedOut = true;
        // This only kills. The finished signal that follows sees timedOut and gives the answer, so
        // the flag must be set first.
        run->process->kill();
    });
    connect(run->process, &QProcess::errorOccurred, this, [this, run](QProcess::ProcessError error) {
        // Only FailedToStart is answered here, because QProcess sends no finished signal after it.
        // A crash does send one, and the handler below deals with it.
        if (error == QProcess::FailedToStart)
            finish(run, ResolvedVideo::gameFailure(QStringLiteral("%1 could not be started: %2")
                                                       .arg(m_options.program, run->process->errorString())));
    });
    connect(run->process, &QProcess::finished, this, [this, run](int exitCode, QProcess::ExitStatus status) {
        if (run->timedOut) {
            finish(run, ResolvedVideo::gameFailure(QStringLiteral("%1 gave no answer within %2 s")
                                                       .arg(m_options.program)
                                                       .arg(m_options.timeLimitMs / 1000.0)));
            return;
        }
        if (status != QProcess::NormalExit || exitCode != 0) {
            const QString why = ytDlpErrorText(run->process->readAllStandardError(), exitCode);
            finish(run, isNetworkFailure(why) ? ResolvedVideo::gameFailure(why) : ResolvedVideo::failure(why));
            return;
        }
        finish(run, parseYtDlpJson(run->process->readAllStandardOutput()));
    });
    // The timer starts first, so the launch counts towards the limit. Starting the process must
    // stay the last use of run here, since run may already be gone when that call returns.
    run->timer->start(m_options.timeLimitMs);
    run->process->start(m_options.program, arguments(watchUrl), QIODevice::ReadOnly);
    return task;
}

void YtDlpResolver::finish(Run* run, ResolvedVideo result)
{
    // The first call removes the run; a later one finds nothing and returns without touching the
    // freed pointer. The comparison is by address only.
    if (!m_runs.removeOne(run))
        return;
    run->timer->stop();
    // Disconnected before the kill, because waitForFinished can emit finished and would run the
    // handler again for a run already being closed.
    run->process->disconnect(this);
    if (run->process->state() != QProcess::NotRunning) {
        run->process->kill();
        run->process->waitForFinished(1000);
    }
    // Deleted later rather than now, since finish may be running inside a signal of this very
    // process.
    run->process->deleteLater();
    run->timer->deleteLater();
    // The source is copied out and the run freed before completing, because the waiting code may
    // then go on to use or destroy this resolver. Nothing may touch members after complete.
    TaskSource<ResolvedVideo> source = run->source;
    delete run;
    source.complete(std::move(result));
}

Task<StreamAddress> YtDlpResolver::getStreamUrl(const ResolvedVideo& video)
{
    if (!video.ok())
        return taskFromResult(StreamAddress::failure(video.error, video.gameFault));
    // parseYtDlpJson already sets an error when the address is empty, so this catches records that
    // were filled in elsewhere.
    if (video.streamUrl.isEmpty())
        return taskFromResult(StreamAddress::failure(QStringLiteral("no stream address for this video")));
    return taskFromResult(StreamAddress::of(video.streamUrl));
}

ResolvedVideo parseYtDlpJson(const QByteArray& json)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(json.trimmed(), &err);
    // Empty output, broken JSON and a top-level array all end here as the game's fault, since none
    // of them describes the clip.
    if (!doc.isObject())
        return ResolvedVideo::gameFailure(QStringLiteral("unreadable answer from the resolver: %1").arg(err.errorString()));
    const QJsonObject o = doc.object();
    ResolvedVideo v;
    // "title" stands in when "fulltitle" is missing or not a string. Missing names and formats
    // just stay empty; only a missing address makes the record a failure.
    v.fullName = o.value(QLatin1String("fulltitle")).toString(o.value(QLatin1String("title")).toString());
    v.resolution = o.value(QLatin1String("resolution")).toString();
    v.formatCode = o.value(QLatin1String("format_id")).toString();
    v.streamUrl = o.value(QLatin1String("url")).toString();
    if (v.streamUrl.isEmpty())
        v.error = QStringLiteral("no stream address for this video");
    return v;
}

bool isNetworkFailure(const QString& errorText)
{
    // yt-dlp's words when the page or its host could not be reached, or refused us for the moment;
    // whatever else it says (unavailable, private, removed, no format, a page that is gone) is about the clip.
    if (errorText.contains(QLatin1String("HTTP Error 404")) || errorText.contains(QLatin1String("HTTP Error 410")))
        return false;
    // Matched anywhere in the text, in any case. "HTTP Error 5" is a prefix that takes in 500,
    // 502, 503 and the like. The 404 and 410 test has to come first: "Unable to download webpage:
    // HTTP Error 404" would otherwise match the first entry and blame the network.
    static const char* const kWords[] = {"Unable to download", "urlopen error", "timed out", "Temporary failure",
                                         "Name or service not known", "Network is unreachable",
                                         "Connection refused", "Connection reset", "No route to host",
                                         "getaddrinfo", "HTTP Error 5", "HTTP Error 429", "HTTP Error 403", "SSL", "Errno"};
    for (const char* word : kWords)
        if (errorText.contains(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    return false;
}

QString ytDlpErrorText(const QByteArray& stderrText, int exitCode)
{
    const QStringList lines = QString::fromUtf8(stderrText).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList errors;
    // Only the error lines count, without their six-character prefix: "ERROR: a", "WARNING: b",
    // "ERROR: c" become "a c".
    for (const QString& line : lines)
        if (line.startsWith(QLatin1String("ERROR:")))
            errors.append(line.mid(6).trimmed());
    if (!errors.isEmpty())
        return errors.join(QLatin1Char(' '));
    const QString all = QString::fromUtf8(stderrText).trimmed();
    // Without any "ERROR:" line the whole output is the message, and with no output the exit code
    // is, so the text is never empty and ok() cannot mistake the failure for success.
    return all.isEmpty() ? QStringLiteral("yt-dlp failed with exit code %1").arg(exitCode) : all;
}

} // namespace internal
} // namespace orb
