#pragma once
// A long-lived scene component. The composition root creates components in a fixed order when their scene
// loads (awake), wires their references and settings, then starts them; the loop then drives update and the
// focus / pause / quit notices. Each component owns its routines and timed calls, so stopping a component (or
// destroying it) stops everything it started.
#include <QObject>
#include <QString>

#include "engine/time/routine.h"
#include "engine/time/timedcalls.h"

namespace orb {

class SceneNode;

class Component : public QObject {
    Q_OBJECT
public:
    explicit Component(QObject* parent = nullptr);
    ~Component() override;

    // Lifecycle, called by the scene in this order. awake() may refuse (a second copy of a single-instance
    // component): it then calls destroyNode() or removeSelf() and the scene skips the rest.
    virtual void awake() {}
    virtual void start() {}
    virtual void update(double dt) { Q_UNUSED(dt); }
    virtual void onFocusChanged(bool hasFocus) { Q_UNUSED(hasFocus); }
    virtual void onPauseChanged(bool paused) { Q_UNUSED(paused); }
    virtual void onQuit() {}

    RoutineHost& routines() { return routines_; }
    TimedCalls& calls() { return calls_; }

    SceneNode* node() const;
    bool isDestroyed() const { return destroyed_; }
    bool isStarted() const { return started_; }

    // Removes the whole scene node this component sits on (every component on it).
    void destroyNode();
    // Removes only this component from its node.
    void removeSelf();

private:
    friend class SceneNode;
    friend class Scene;
    RoutineHost routines_;
    TimedCalls calls_;
    bool destroyed_ = false;
    bool started_ = false;
};

// The single-instance rule: the first live copy becomes Instance; what a later copy does is up to the caller
// (destroy its node, remove itself, or carry on with the rest of its creation step).
template <class T>
class SingleInstance {
public:
    // A copy that is being removed no longer counts, even before its memory goes.
    static T* Instance() { return instance_ && !instance_->isDestroyed() ? instance_ : nullptr; }
    // True when `self` is (now) the instance; false when another live copy already holds it.
    static bool claim(T* self)
    {
        if (Instance() && instance_ != self)
            return false;
        instance_ = self;
        return true;
    }
    static void release(T* self)
    {
        if (instance_ == self)
            instance_ = nullptr;
    }

private:
    static inline T* instance_ = nullptr;
};

} // namespace orb
