#pragma once
// The fortune wheel's rewards waiting for the next game. A new game takes them (and keeps a backup so a game
// that fails to start can give them back); the wheel itself adds to them when it pays out.
#include "engine/scene/component.h"
#include "gameplay/gamemodel.h"

namespace orb {

class FortuneWheelManager : public Component {
    Q_OBJECT
public:
    // Moves the pending rewards to the backup and starts an empty set.
    void ResetPowerUpsToAdd()
    {
        PowerUpsBackup = PowerUpsToAdd;
        PowerUpsToAdd = PowerUpsAddon();
    }

    PowerUpsAddon PowerUpsToAdd;
    PowerUpsAddon PowerUpsBackup;
};

} // namespace orb
