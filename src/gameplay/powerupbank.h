#pragma once
// The power-ups won on the fortune wheel for the next game, as a game takes them (the wheel, which lies above
// the round, implements it; the composition hands it to the game controller).
#include "core/gamemodel.h"

namespace orb {

class PowerUpBank {
public:
    virtual ~PowerUpBank() = default;
    virtual PowerUpsAddon GetPowerUpsToAdd() const = 0;
    // The game took them: they are kept aside until it has started.
    virtual void ResetPowerUpsToAdd() = 0;
    // The game did not start: the power-ups taken are banked again.
    virtual void RestorePreviousPowerUps() = 0;
};

} // namespace orb
