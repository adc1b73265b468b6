#pragma once
// Scenes loaded and unloaded by name, each a tree of nodes carrying components. The composition root registers
// how each scene is built; loading builds it, runs every component's awake() in creation order, then start().
// Nodes marked to survive scene loads move to the persistent scene.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>

#include "engine/scene/component.h"

namespace orb {

class Scene;

class SceneNode : public QObject {
    Q_OBJECT
public:
    SceneNode(const QString& name, Scene* scene);
    Scene* scene() const { return scene_; }

    // Creates a component on this node and runs its awake(). Returns nullptr when awake() refused it.
    template <class T, class... Args>
    T* add(Args&&... args)
    {
        auto* c = new T(std::forward<Args>(args)...);
        return static_cast<T*>(attach(c));
    }
    QList<Component*> components() const;
    template <class T>
    T* get() const
    {
        for (Component* c : components())
            if (auto* t = qobject_cast<T*>(c))
                return t;
        return nullptr;
    }

    void dontDestroyOnLoad();
    bool isDestroyed() const { return destroyed_; }
    void destroy();

private:
    Component* attach(Component* c);
    friend class Component;
    friend class Scene;
    Scene* scene_;
    bool destroyed_ = false;
};

class Scene : public QObject {
    Q_OBJECT
public:
    explicit Scene(const QString& name);
    ~Scene() override;
    QString name() const { return objectName(); }

    SceneNode* addNode(const QString& name);
    QList<SceneNode*> nodes() const;
    QList<Component*> components() const;
    // Runs start() on every live component not yet started, in creation order; from then on the game loop
    // drives its update() and its focus, pause and quit notices.
    void startAll();

private:
    friend class SceneNode;
    QList<QPointer<SceneNode>> nodes_;
};

class SceneManager : public QObject {
    Q_OBJECT
public:
    static SceneManager& instance();
    using Builder = std::function<void(Scene&)>;

    void registerScene(const QString& name, Builder build);
    // Loads a scene on top of those loaded; returns nullptr for an unknown name.
    Scene* load(const QString& name);
    // Unloads on the next frame (so a component may unload the scene it lives in).
    void unloadAsync(const QString& name);
    void unload(const QString& name);
    void unloadAll();

    int sceneCount() const { return int(scenes_.size()); }
    Scene* sceneAt(int index) const;
    Scene* find(const QString& name) const;
    Scene* persistent();

    // The single live component of a type in the loaded scenes (the persistent one included), or nullptr.
    template <class T>
    T* findObjectOfType() const
    {
        for (Component* c : allComponents())
            if (auto* t = qobject_cast<T*>(c); t && !t->isDestroyed())
                return t;
        return nullptr;
    }
    QList<Component*> allComponents() const;

signals:
    void sceneLoaded(const QString& name);
    void sceneUnloaded(const QString& name);

private:
    SceneManager();
    std::map<QString, Builder> builders_;
    QList<Scene*> scenes_;
    Scene* persistent_ = nullptr;
};

} // namespace orb
