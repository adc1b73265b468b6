#pragma once
// The named-event bus: the few signals that travel between components holding no reference to each other
// ("StartGame", "ShowQuestionsAndAnswersEvent", "VideoErrorEvent", "ExecuteFortuneWheel",
// "EventGiveDoublePowerUps", "EventGiveDoubleScore"). One live bus, on a node that survives scene loads.
//
// Each event carries one QVariant whose type the event name fixes (a boxed int slot index, an ErrorData gadget,
// a GameTypeListClass, or null). A handler is identified by its owner and its method, so the same pair given
// to StopListening removes the one StartListening added. Handlers run synchronously, in the order they were
// added, over a snapshot of the list (a handler may remove itself while it runs). A handler whose QObject
// owner has been destroyed is skipped and dropped rather than called.
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <array>
#include <cstring>
#include <functional>
#include <type_traits>
#include <typeindex>

#include "engine/scene/component.h"

namespace orb {

// The listener list of one event name.
class EventManaged {
public:
    struct Handler {
        const void* owner = nullptr;
        std::type_index methodType = typeid(void);
        std::array<unsigned char, 2 * sizeof(void*)> method{};
        bool guarded = false;           // owner is a QObject: `guard` tells whether it is still alive
        QPointer<const QObject> guard;
        std::function<void(const QVariant&)> call;

        bool sameAs(const Handler& other) const;
        bool alive() const { return !guarded || guard; }
    };

    void add(Handler h);
    // Removes the first handler equal to `h`; returns whether one was found.
    bool remove(const Handler& h);
    void invoke(const QVariant& arg) const;
    int count() const;

private:
    QList<Handler> handlers_;
};

class EventManager : public Component {
    Q_OBJECT
public:
    ~EventManager() override;
    void awake() override;

    // The live bus, or nullptr before it exists / after it is gone.
    static EventManager* Instance();

    template <class T>
    static void StartListening(const QString& eventName, T* owner, void (T::*method)(const QVariant&))
    {
        addHandler(eventName, makeHandler(owner, method));
    }
    // Does nothing once the bus is gone (shutdown) or for a name nobody listened to.
    template <class T>
    static void StopListening(const QString& eventName, T* owner, void (T::*method)(const QVariant&))
    {
        removeHandler(eventName, makeHandler(owner, method));
    }
    // Calls every handler of `eventName` with `arg`; a name without listeners is ignored.
    static void TriggerEvent(const QString& eventName, const QVariant& arg = {});

    // Live handlers of one name (diagnostics and tests).
    int listenerCount(const QString& eventName) const;
    bool hasEntry(const QString& eventName) const { return _eventDictionary.contains(eventName); }

private:
    template <class T>
    static EventManaged::Handler makeHandler(T* owner, void (T::*method)(const QVariant&))
    {
        using Method = void (T::*)(const QVariant&);
        static_assert(sizeof(Method) <= sizeof(EventManaged::Handler::method));
        EventManaged::Handler h;
        h.owner = owner;
        h.methodType = typeid(Method);
        std::memcpy(h.method.data(), &method, sizeof(Method));
        if constexpr (std::is_base_of_v<QObject, T>) {
            h.guarded = true;
            h.guard = owner;
        }
        h.call = [owner, method](const QVariant& arg) { (owner->*method)(arg); };
        return h;
    }
    static void addHandler(const QString& eventName, EventManaged::Handler h);
    static void removeHandler(const QString& eventName, const EventManaged::Handler& h);

    // One entry per name that ever had a listener; entries are never removed.
    QHash<QString, EventManaged> _eventDictionary;
};

} // namespace orb
