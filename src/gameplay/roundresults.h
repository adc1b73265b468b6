#pragma once
// Where a finished round or level goes: the result flow, which lies above the round (it implements this; the
// composition hands it to the game controller).
#include <QList>

#include "core/gamemodel.h"
#include "core/userartistchallenges.h"
#include "video/videopolling.h"

namespace orb {

class RoundResults {
public:
    virtual ~RoundResults() = default;
    virtual void ShowSurvivalQuizResultMenuAsync(CurrentGameStat& stat, const QList<VideoPolling>& videoSlots) = 0;
    virtual void ShowArtistQuizResultMenu(CurrentGameStat& stat, const UserArtistChallengesClass& challenge,
                                          const QList<VideoPolling>& videoSlots) = 0;
};

} // namespace orb
