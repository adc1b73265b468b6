#pragma once
// What the analytics endpoint receives: stored as it arrives, shown by the "events" sub-command. (Crash
// reports and push devices have stores of their own: crash_reports.h, push_center.h.)
#include "tree_query.h"

#include <string>

namespace cloud {

class TreeStore;

class Inbox {
public:
    explicit Inbox(TreeStore& store);   // creates the tables when missing

    // kind: "analytics"; uid and appInstance may be empty (a guest's analytics). The body is kept as it
    // came (checked JSON text), so an event's parameters keep their order.
    void store(const std::string& kind, const std::string& uid, const std::string& appInstance,
               const std::string& bodyText);
    nlohmann::ordered_json list();   // every stored item, oldest first, members in the order they came

private:
    TreeStore& m_store;
};

} // namespace cloud
