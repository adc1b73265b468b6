#pragma once
// The resolver that asks the game web service: the video id is read from the watch-page address and the
// service's "getyoutubeurl" answers with the stream address as a JSON string.
#include "engine/media/resolver.h"

namespace orb::internal {

class ServiceResolver final : public StreamResolver {
    Q_OBJECT
public:
    ServiceResolver(const ResolverOptions& options, QObject* parent);

    Task<ResolvedVideo> getVideo(const QString& watchUrl) override;
    Task<StreamAddress> getStreamUrl(const ResolvedVideo& video) override;

private:
    ResolverOptions m_options;
};

} // namespace orb::internal
