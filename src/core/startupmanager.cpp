/*
 * Launches a coroutine on the component's routine host, which waits and then requests the scene by
 * name.
 */
#include "core/startupmanager.h"

#include "engine/scene/scene.h"

namespace orb {

void StartupManager::start() { routines().start(loadMainScene()); }

Routine StartupManager::loadMainScene()
{
    co_await waitSeconds(1.0);
    SceneManager::instance().load(QStringLiteral("Game"));
}

} // namespace orb
