#pragma once
// Finding a component a video component works with: first in its own scene, then in every loaded scene.
#include "engine/scene/scene.h"

namespace orb::internal {

template <class T>
T* findComponent(const Component* self)
{
    if (const SceneNode* n = self->node())
        for (Component* c : n->scene()->components())
            if (auto* found = qobject_cast<T*>(c))
                return found;
    return SceneManager::instance().findObjectOfType<T>();
}

} // namespace orb::internal
