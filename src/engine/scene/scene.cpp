/*
 * SceneManager runs a registered builder to fill a new scene, then starts its components and
 * connects them to the game loop. Components wake as they are attached, during the build, and
 * start only once the whole build is done. Teardown marks nodes and components destroyed first and
 * leaves the deletion of nodes and scenes to the event loop, so the listing methods filter out
 * what is already marked.
 */
#include "engine/scene/scene.h"

#include <QTimer>

#include "engine/time/gameloop.h"

namespace orb {

SceneNode::SceneNode(const QString& name, Scene* scene) : QObject(scene), scene_(scene) { setObjectName(name); }

Component* SceneNode::attach(Component* c)
{
    // The parent must be set before awake(), so that the component is already found among this
    // node's components while it wakes.
    c->setParent(this);
    c->awake();
    return c->isDestroyed() ? nullptr : c;
}

QList<Component*> SceneNode::components() const
{
    QList<Component*> out;
    for (QObject* o : children())
        if (auto* c = qobject_cast<Component*>(o); c && !c->isDestroyed())
            out.append(c);
    return out;
}

void SceneNode::dontDestroyOnLoad()
{
    Scene* p = SceneManager::instance().persistent();
    if (scene_ == p)
        return;
    // Leaving the old list keeps unload() from destroying the node; the new QObject parent keeps
    // it from being deleted along with the old scene.
    scene_->nodes_.removeAll(this);
    scene_ = p;
    setParent(p);
    p->nodes_.append(this);
}

void SceneNode::destroy()
{
    if (destroyed_)
        return;
    // Set before the components are removed, so a nested destroy() returns at once.
    destroyed_ = true;
    for (Component* c : components())
        c->removeSelf();
    deleteLater();
}

Scene::Scene(const QString& name) { setObjectName(name); }

Scene::~Scene() = default;

SceneNode* Scene::addNode(const QString& name)
{
    auto* n = new SceneNode(name, this);
    nodes_.append(n);
    return n;
}

QList<SceneNode*> Scene::nodes() const
{
    QList<SceneNode*> out;
    // Entries are QPointers, so a node deleted since it was added reads as null and is skipped.
    for (const auto& n : nodes_)
        if (n && !n->isDestroyed())
            out.append(n);
    return out;
}

QList<Component*> Scene::components() const
{
    QList<Component*> out;
    for (SceneNode* n : nodes())
        out += n->components();
    return out;
}

void Scene::startAll()
{
    for (Component* c : components()) {
        if (c->started_ || c->isDestroyed())
            continue;
        // Marked before start() runs, so a nested startAll() cannot start or connect it twice.
        c->started_ = true;
        // From its start on, the loop drives the component: per-frame update and the app's notices.
        GameLoop& loop = GameLoop::instance();
        // With c as context, Qt drops the connection when c is deleted; the check inside covers
        // the time between its destruction and that deletion.
        QObject::connect(&loop, &GameLoop::update, c, [c](double dt) {
            if (!c->isDestroyed())
                c->update(dt);
        });
        QObject::connect(&loop, &GameLoop::focusChanged, c, [c](bool f) {
            if (!c->isDestroyed())
                c->onFocusChanged(f);
        });
        QObject::connect(&loop, &GameLoop::pauseChanged, c, [c](bool p) {
            if (!c->isDestroyed())
                c->onPauseChanged(p);
        });
        QObject::connect(&loop, &GameLoop::quitting, c, [c] {
            if (!c->isDestroyed())
                c->onQuit();
        });
        c->start();
    }
}

SceneManager& SceneManager::instance()
{
    static SceneManager* m = new SceneManager;
    return *m;
}

SceneManager::SceneManager() = default;

void SceneManager::registerScene(const QString& name, Builder build) { builders_[name] = std::move(build); }

Scene* SceneManager::persistent()
{
    if (!persistent_)
        persistent_ = new Scene(QStringLiteral("DontDestroyOnLoad"));
    return persistent_;
}

Scene* SceneManager::load(const QString& name)
{
    auto it = builders_.find(name);
    if (it == builders_.end())
        return nullptr;
    auto* scene = new Scene(name);
    // Listed before the build, so an awake() can already find the scene through the manager.
    scenes_.append(scene);
    it->second(*scene);
    scene->startAll();
    // Nodes that moved to the persistent scene during the build are no longer in this one, so they
    // are started here.
    persistent()->startAll();
    emit sceneLoaded(name);
    return scene;
}

void SceneManager::unloadAsync(const QString& name)
{
    QTimer::singleShot(0, this, [this, name] { unload(name); });
}

void SceneManager::unload(const QString& name)
{
    Scene* s = find(name);
    if (!s)
        return;
    // Unlisted first, so code run by the teardown no longer finds this scene. The signal below
    // goes out while the scene object still awaits deletion.
    scenes_.removeAll(s);
    for (SceneNode* n : s->nodes())
        n->destroy();
    s->deleteLater();
    emit sceneUnloaded(name);
}

void SceneManager::unloadAll()
{
    while (!scenes_.isEmpty())
        unload(scenes_.first()->name());
    if (persistent_) {
        for (SceneNode* n : persistent_->nodes())
            n->destroy();
        persistent_->deleteLater();
        // Cleared so that the next persistent() call creates a fresh scene.
        persistent_ = nullptr;
    }
}

Scene* SceneManager::sceneAt(int index) const { return index >= 0 && index < scenes_.size() ? scenes_[index] : nullptr; }

Scene* SceneManager::find(const QString& name) const
{
    for (Scene* s : scenes_)
        if (s->name() == name)
            return s;
    return nullptr;
}

QList<Component*> SceneManager::allComponents() const
{
    QList<Component*> out;
    for (Scene* s : scenes_)
        out += s->components();
    if (persistent_)
        out += persistent_->components();
    return out;
}

} // namespace orb
