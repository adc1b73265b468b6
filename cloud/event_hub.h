#pragma once
// Fans committed changes out to the open event streams. Each stream is a Listener on one path for one
// viewer; the hub turns a change into the stream's "put"/"patch" events relative to that path, with what
// the viewer may not read left out. A stream with a query is only told that its node changed and sends its
// whole query result again.
#include "access_rules.h"
#include "tree_query.h"
#include "tree_store.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace cloud {

struct StreamEvent {
    std::string name;   // "put", "patch", "keep-alive", "cancel", "auth_revoked"
    std::string data;   // JSON text
};

class Listener {
public:
    Listener(TreePath path, Viewer viewer, bool queried)
        : m_path(std::move(path)), m_viewer(std::move(viewer)), m_queried(queried) {}

    const TreePath& path() const { return m_path; }
    const Viewer& viewer() const { return m_viewer; }
    bool queried() const { return m_queried; }

    // Waits until events are pending, the node changed (queried streams), the stream ended, or `until`.
    struct Batch {
        std::vector<StreamEvent> events;
        bool changed = false;
        std::optional<StreamEvent> end;   // the last event of the stream
    };
    Batch wait(std::chrono::steady_clock::time_point until);

    void push(StreamEvent e);
    void markChanged();
    void end(StreamEvent last);

private:
    TreePath m_path;
    Viewer m_viewer;
    bool m_queried;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<StreamEvent> m_pending;
    bool m_changed = false;
    std::optional<StreamEvent> m_end;
};

class EventHub {
public:
    explicit EventHub(const AccessRules& rules) : m_rules(rules) {}

    std::shared_ptr<Listener> subscribe(const TreePath& path, const Viewer& viewer, bool queried);
    void unsubscribe(const std::shared_ptr<Listener>& listener);
    void publish(const std::vector<Change>& changes);
    // Ends every stream of that player with the given event ("cancel" or "auth_revoked").
    void endStreamsOf(const std::string& uid, const StreamEvent& last);
    void endAll();
    size_t size();

private:
    void deliver(Listener& l, const Change& c) const;
    const AccessRules& m_rules;
    std::mutex m_mutex;
    std::vector<std::shared_ptr<Listener>> m_listeners;
};

std::string eventData(const TreePath& relative, const std::string& dataJson);

} // namespace cloud
