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
#include <unordered_map>
#include <vector>

namespace cloud {

struct StreamEvent {
    std::string name;   // "put", "patch", "keep-alive", "cancel", "auth_revoked"
    std::string data;   // JSON text
};

class Listener {
public:
    Listener(TreePath path, Viewer viewer, bool queried, std::string address, size_t backlogBytes)
        : m_path(std::move(path)), m_viewer(std::move(viewer)), m_queried(queried), m_address(std::move(address)),
          m_backlogBytes(backlogBytes) {}

    const TreePath& path() const { return m_path; }
    const Viewer& viewer() const { return m_viewer; }
    bool queried() const { return m_queried; }
    const std::string& address() const { return m_address; }

    // Waits until events are pending, the node changed (queried streams), the stream ended, or `until`.
    struct Batch {
        std::vector<StreamEvent> events;
        bool changed = false;
        std::optional<StreamEvent> end;   // the last event of the stream
    };
    Batch wait(std::chrono::steady_clock::time_point until);

    void push(StreamEvent e);   // ends the stream instead when the queue would exceed its bound
    void markChanged();
    void end(StreamEvent last);   // an empty name ends the stream without a last event

private:
    TreePath m_path;
    Viewer m_viewer;
    bool m_queried;
    std::string m_address;
    size_t m_backlogBytes;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<StreamEvent> m_pending;
    size_t m_pendingBytes = 0;
    bool m_changed = false;
    std::optional<StreamEvent> m_end;
};

class EventHub {
public:
    struct Limits {
        size_t perAddress = 100;             // open listeners per client address
        size_t perAccount = 20;              // open listeners per player
        size_t backlogBytes = 1024 * 1024;   // events queued for one listener
    };
    EventHub(const AccessRules& rules, Limits limits) : m_rules(rules), m_limits(limits) {}

    // Throws ApiError 429 when the address or the account already holds its most listeners.
    std::shared_ptr<Listener> subscribe(const TreePath& path, const Viewer& viewer, bool queried,
                                        const std::string& address);
    void unsubscribe(const std::shared_ptr<Listener>& listener);
    void publish(const std::vector<Change>& changes);
    // Ends every stream of that player with the given event ("cancel" or "auth_revoked").
    void endStreamsOf(const std::string& uid, const StreamEvent& last);
    void endAll();
    size_t size();

private:
    void deliver(Listener& l, const Change& c) const;
    const AccessRules& m_rules;
    Limits m_limits;
    std::mutex m_mutex;
    std::vector<std::shared_ptr<Listener>> m_listeners;
    std::unordered_map<std::string, size_t> m_perAddress, m_perAccount;
};

std::string eventData(const TreePath& relative, const std::string& dataJson);

} // namespace cloud
