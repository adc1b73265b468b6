#pragma once
// Fans committed changes out to the open event streams. Each stream is a Listener on one path for one
// viewer; the hub turns a change into the stream's "put"/"patch" events relative to that path, with what
// the viewer may not read left out, and hands them to the stream's sink (the HTTP answer being written).
// A stream with a query is only marked changed; the server sends its whole query result again. A sink's
// queue is bounded: a listener that falls behind is ended (its client reconnects and starts from a fresh
// snapshot). The number of open listeners per client address and per account is capped.
#include "access_rules.h"
#include "tree_query.h"
#include "tree_store.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace cloud {

struct StreamEvent {
    std::string name;   // "put", "patch", "keep-alive", "cancel", "auth_revoked"
    std::string data;   // JSON text
};

// Where a listener's events go: write() queues text and answers false when the queue is full or the
// stream is gone; end() finishes the stream once what is queued is out.
struct StreamSink {
    std::function<bool(std::string)> write;
    std::function<void()> end;
};

class Listener {
public:
    Listener(TreePath path, Viewer viewer, bool queried, std::string address, StreamSink sink, size_t holdBytes)
        : m_path(std::move(path)), m_viewer(std::move(viewer)), m_queried(queried), m_address(std::move(address)),
          m_sink(std::move(sink)), m_holdBytes(holdBytes) {}

    const TreePath& path() const { return m_path; }
    const Viewer& viewer() const { return m_viewer; }
    bool queried() const { return m_queried; }
    const std::string& address() const { return m_address; }

    // Sends one event; a sink that cannot take it ends the stream (the listener fell behind). Until
    // start(), events are held back (up to the sink's own bound) so that they follow the first one.
    void push(const StreamEvent& e);
    void start(const StreamEvent& first);
    // Ends the stream after `last` (none when its name is empty). Later events are dropped.
    void end(const StreamEvent& last);
    bool ended();
    // Queried streams: the node changed since the last takeChanged().
    void markChanged();
    bool takeChanged();

private:
    TreePath m_path;
    Viewer m_viewer;
    bool m_queried;
    std::string m_address;
    StreamSink m_sink;
    size_t m_holdBytes;
    std::mutex m_mutex;   // one event at a time, in order
    bool m_started = false;
    std::vector<std::string> m_held;
    size_t m_heldBytes = 0;
    bool m_ended = false;
    bool m_changed = false;
};

class EventHub {
public:
    struct Limits {
        size_t perAddress = 100;             // open listeners per client address
        size_t perAccount = 20;              // open listeners per player
        size_t backlogBytes = 1024 * 1024;   // events queued for one listener
    };
    EventHub(const AccessRules& rules, Limits limits) : m_rules(rules), m_limits(limits) {}
    const Limits& limits() const { return m_limits; }

    // Throws ApiError 429 when the address or the account already holds its most listeners.
    std::shared_ptr<Listener> subscribe(const TreePath& path, const Viewer& viewer, bool queried,
                                        const std::string& address, StreamSink sink);
    void unsubscribe(const std::shared_ptr<Listener>& listener);
    void publish(const std::vector<Change>& changes);
    // Ends every stream of that player with the given event ("cancel" or "auth_revoked").
    void endStreamsOf(const std::string& uid, const StreamEvent& last);
    void endAll();
    std::vector<std::shared_ptr<Listener>> listeners();
    // Called after a publish that marked queried listeners changed.
    void setChangedNotifier(std::function<void()> notify) { m_notifyChanged = std::move(notify); }

private:
    void deliver(Listener& l, const Change& c, bool& marked) const;
    const AccessRules& m_rules;
    Limits m_limits;
    std::function<void()> m_notifyChanged;
    std::mutex m_mutex;
    std::vector<std::shared_ptr<Listener>> m_listeners;
    std::unordered_map<std::string, size_t> m_perAddress, m_perAccount;
};

std::string eventData(const TreePath& relative, const std::string& dataJson);
std::string sseEvent(const StreamEvent& e);

} // namespace cloud
