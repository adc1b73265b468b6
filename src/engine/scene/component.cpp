#include "engine/scene/component.h"

#include "engine/scene/scene.h"

namespace orb {

Component::Component(QObject* parent) : QObject(parent) {}

Component::~Component() = default;

SceneNode* Component::node() const { return qobject_cast<SceneNode*>(parent()); }

void Component::destroyNode()
{
    if (SceneNode* n = node())
        n->destroy();
    else
        removeSelf();
}

void Component::removeSelf()
{
    if (destroyed_)
        return;
    destroyed_ = true;
    // Until its memory goes (deleteLater), nothing may start anything on a removed component.
    routines_.close();
    calls_.close();
    deleteLater();
}

} // namespace orb
