#pragma once
// The resolver over yt-dlp: one process per watch page, with a fixed argument list (the address goes after
// "--", never through a shell), no cache on disk, a time limit, and its error output as the failure text.
#include "engine/media/resolver.h"

#include <QList>

class QProcess;

namespace orb::internal {

class YtDlpResolver final : public StreamResolver {
    Q_OBJECT
public:
    YtDlpResolver(const ResolverOptions& options, QObject* parent);
    ~YtDlpResolver() override;

    Task<ResolvedVideo> getVideo(const QString& watchUrl) override;
    Task<StreamAddress> getStreamUrl(const ResolvedVideo& video) override;

    // The arguments for one watch page (also read by tests).
    static QStringList arguments(const QString& watchUrl);

private:
    struct Run;
    void finish(Run* run, ResolvedVideo result);

    ResolverOptions m_options;
    QList<Run*> m_runs;
};

// Reads yt-dlp's JSON description of one video; exposed for tests.
ResolvedVideo parseYtDlpJson(const QByteArray& json);
// The failure text from yt-dlp's error output and exit code.
QString ytDlpErrorText(const QByteArray& stderrText, int exitCode);
// True when yt-dlp's error text says the page could not be reached (the game's fault, not the clip's).
bool isNetworkFailure(const QString& errorText);

} // namespace orb::internal
