/*
 * Guards access to the round's slot list: a negative or too large slot number gives a null pointer
 * instead of a read outside the list.
 */
#include "video/videostatbase.h"

namespace orb {

void VideoStatBase::ResetVideoStat() { VideoStat = VideoDisplayStat(); }

VideoPolling* VideoStatBase::slotAt(int slot)
{
    return slot >= 0 && slot < VideoPoolingSlots.size() ? &VideoPoolingSlots[slot] : nullptr;
}

const VideoPolling* VideoStatBase::slotAt(int slot) const
{
    return slot >= 0 && slot < VideoPoolingSlots.size() ? &VideoPoolingSlots[slot] : nullptr;
}

} // namespace orb
