#pragma once
// The composition root: what a scene editor would do. It says which components each scene holds, in which
// order they are created, how they are wired to each other and which settings they get.
#include <QString>

class QQmlEngine;

namespace orb {

class AppModel;

// Registers the scenes "StartUp" and "Game" with the scene manager. `model` follows what is loaded.
void registerScenes(AppModel* model);
// A new interface language redraws every QML text of `engine` (once a main scene is there).
void followLanguage(AppModel* model, QQmlEngine* engine);

} // namespace orb
