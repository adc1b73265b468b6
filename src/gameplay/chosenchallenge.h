#pragma once
// The artist challenge an artist game plays, as the challenges (which lie above the round) keep it; they
// implement this and the composition hands it to the game controller.
#include "core/userartistchallenges.h"

namespace orb {

class ChosenChallenge {
public:
    virtual ~ChosenChallenge() = default;
    // The challenge chosen last; a game that goes on to the next level writes its level here.
    virtual UserArtistChallengesClass& ArtistSelectedChallenge() = 0;
    // Whether the challenge rows are rebuilt the next time their screen opens.
    virtual void SetIsRefreshChallengesRow(bool value) = 0;
};

} // namespace orb
