#pragma once
// StartupManager: the one component of the light start-up scene. Once started it shows that scene for one
// second of game time, then loads the main scene "Game" on top of it; the main scene's game controller takes
// the start-up scene down when it starts.
#include "engine/scene/component.h"
#include "engine/time/routine.h"

namespace orb {

class StartupManager : public Component {
    Q_OBJECT
public:
    void start() override;

private:
    Routine loadMainScene();
};

} // namespace orb
