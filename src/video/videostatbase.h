#pragma once
// The bottom of the slot pool: the round's slot list and its counters.
#include <QList>

#include "engine/scene/component.h"
#include "video/videodisplaystat.h"
#include "video/videopolling.h"

namespace orb {

class VideoStatBase : public Component {
    Q_OBJECT
public:
    using Component::Component;

    enum class EnumVidepPlayer { BuiltIn = 0, MediaComponent = 1 };
    Q_ENUM(EnumVidepPlayer)

    VideoDisplayStat VideoStat;
    QList<VideoPolling> VideoPoolingSlots;   // in question order; index = slot number

    void ResetVideoStat();

protected:
    VideoPolling* slotAt(int slot);
    const VideoPolling* slotAt(int slot) const;
};

} // namespace orb
