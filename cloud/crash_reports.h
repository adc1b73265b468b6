#pragma once
// The crash reports the games send, kept for the operator to read (the `crashes` sub-command). A client is
// a player, or an installation for a guest; each keeps its newest reports only, and so does each client
// address, so that no sender can fill the disk by inventing installations.
#include "tree_query.h"

#include <string>

namespace cloud {

class TreeStore;

class CrashReports {
public:
    static constexpr int kPerClient = 20;
    static constexpr int kPerAddress = 100;

    explicit CrashReports(TreeStore& store);   // creates the table when missing
    void store(const std::string& client, const std::string& address, const Json& report);
    Json list();   // every kept report, oldest first

private:
    TreeStore& m_store;
};

} // namespace cloud
