#pragma once
// What the analytics, crash-report and push-registration endpoints receive: stored as it arrives, shown
// by the "events" sub-command. Push tokens are kept whole (a sender needs them) but never printed whole.
#include "tree_query.h"

#include <string>

namespace cloud {

class TreeStore;

class Inbox {
public:
    explicit Inbox(TreeStore& store);   // creates the tables when missing

    // kind: "analytics" or "crash"; uid and appInstance may be empty (a guest's analytics).
    void store(const std::string& kind, const std::string& uid, const std::string& appInstance, const Json& body);
    void registerPushToken(const std::string& uid, const std::string& token, const std::string& platform);
    Json list();   // every stored item, oldest first

private:
    TreeStore& m_store;
};

} // namespace cloud
