/*
 * Keeps a list of handlers per event name and calls them directly on the thread that raises the
 * event. The static calls look up the live bus first: without one, adding a listener logs a
 * warning and is lost, while removing and triggering do nothing. Components must therefore
 * subscribe after the bus has run awake().
 */
#include "core/eventmanager.h"

#include <algorithm>

#include "engine/scene/scene.h"
#include "engine/base/log.h"

namespace orb {

bool EventManaged::Handler::sameAs(const Handler& other) const
{
    // The std::function in a handler cannot be compared, so identity rests on the owner and the
    // raw bytes of the method pointer. The type is compared too, as pointers to methods of
    // different classes may have equal bytes.
    return owner == other.owner && methodType == other.methodType && method == other.method;
}

void EventManaged::add(Handler h)
{
    // Dead handlers are purged here, when the list next grows. Duplicates are not checked: a pair
    // added twice is called twice and needs two removals.
    handlers_.removeIf([](const Handler& x) { return !x.alive(); });
    handlers_.append(std::move(h));
}

bool EventManaged::remove(const Handler& h)
{
    for (qsizetype i = 0; i < handlers_.size(); ++i) {
        if (handlers_[i].sameAs(h)) {
            handlers_.removeAt(i);
            return true;
        }
    }
    return false;
}

void EventManaged::invoke(const QVariant& arg) const
{
    // A snapshot: handlers may add or remove handlers (themselves included) while the event is raised.
    const QList<Handler> snapshot = handlers_;
    // Liveness is tested just before each call, because an earlier handler may have destroyed a
    // later owner. A handler added during the raise waits for the next one, and one removed during
    // it is still called if alive.
    for (const Handler& h : snapshot)
        if (h.alive())
            h.call(arg);
}

int EventManaged::count() const
{
    // Dead handlers can linger until the next add, so the list size alone could be too high.
    return int(std::count_if(handlers_.begin(), handlers_.end(), [](const Handler& h) { return h.alive(); }));
}

EventManager::~EventManager() { SingleInstance<EventManager>::release(this); }

void EventManager::awake()
{
    if (SingleInstance<EventManager>::claim(this))
        _eventDictionary.clear();
    else
        destroyNode();
    if (SceneNode* n = node())
        n->dontDestroyOnLoad();
}

EventManager* EventManager::Instance() { return SingleInstance<EventManager>::Instance(); }

void EventManager::addHandler(const QString& eventName, EventManaged::Handler h)
{
    EventManager* bus = Instance();
    if (!bus) {
        log::warning(QStringLiteral("EventManager: no event bus yet, listener for \"%1\" not added").arg(eventName));
        return;
    }
    // The index operator creates the entry on first use of a name.
    bus->_eventDictionary[eventName].add(std::move(h));
}

void EventManager::removeHandler(const QString& eventName, const EventManaged::Handler& h)
{
    EventManager* bus = Instance();
    if (!bus)
        return;
    // Uses find rather than the index operator, so removing from an unknown name creates no entry.
    auto it = bus->_eventDictionary.find(eventName);
    if (it != bus->_eventDictionary.end())
        it->remove(h);
}

void EventManager::TriggerEvent(const QString& eventName, const QVariant& arg)
{
    EventManager* bus = Instance();
    if (!bus)
        return;
    auto it = bus->_eventDictionary.constFind(eventName);
    if (it == bus->_eventDictionary.constEnd())
        return;
    // invoke() runs over its own snapshot, so a handler that subscribes a new name (rehashing the map) or
    // destroys the bus does not pull the list from under it.
    it->invoke(arg);
}

int EventManager::listenerCount(const QString& eventName) const
{
    auto it = _eventDictionary.constFind(eventName);
    return it == _eventDictionary.constEnd() ? 0 : it->count();
}

} // namespace orb
