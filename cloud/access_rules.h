#pragma once
// The database's access rules, all in this one place (cloud/README.md explains them in prose):
//
//   read                                         write
//   /                      everyone (pruned)     operator
//   users/{uid}/**         everyone, except      the player {uid}; the invited player {x} may also write
//                          info/Email: {uid}     users/{uid}/rewards/{x}
//   Leaders/{genre}/{uid}  everyone              the player {uid}; an entry holds an integer score >= 0; a
//                                                board holds at most maxLeaders entries; any signed-in
//                                                player may remove the lowest entry of a full board
//   Tournaments, UpdateNotification  everyone    operator
//   multiplayer/{uid}      the player {uid}      the player {uid}
//   anything else          operator              operator
//
// A read that covers nodes the viewer may not see (another player's "Email", someone's multiplayer node)
// succeeds with those nodes left out. The operator (admin key, or the command-line sub-commands) is not
// bound by these rules.
#include "tree_path.h"
#include "tree_query.h"

#include <string>
#include <vector>

namespace cloud {

class TreeView;

// Who makes a request.
struct Viewer {
    enum class Kind { Guest, Player, Operator };
    Kind kind = Kind::Guest;
    std::string uid;   // for players

    static Viewer guest() { return {}; }
    static Viewer player(std::string uid) { return {Kind::Player, std::move(uid)}; }
    static Viewer operatorKey() { return {Kind::Operator, {}}; }
    bool isPlayer() const { return kind == Kind::Player; }
    bool isOperator() const { return kind == Kind::Operator; }
};

class AccessRules {
public:
    explicit AccessRules(size_t maxLeaders) : m_maxLeaders(maxLeaders) {}
    size_t maxLeaders() const { return m_maxLeaders; }

    bool mayRead(const Viewer& viewer, const TreePath& path) const;
    // Removes from `value` (the node at `at`) what the viewer may not read; what is left empty becomes null.
    void redact(const Viewer& viewer, const TreePath& at, Json& value) const;

    // One write request: its parts are checked against the tree before they are applied (throwing
    // ApiError 403), then the result is validated (throwing as well, which undoes the request).
    class WriteCheck {
    public:
        void afterApplied(TreeView& tree) const;

    private:
        friend class AccessRules;
        struct Entry {
            TreePath path;
            bool existed;
        };
        const AccessRules* m_rules = nullptr;
        bool m_operator = false;
        std::vector<Entry> m_entries;   // leaderboard entries the request touches
    };
    WriteCheck beforeWrite(const Viewer& viewer, const std::vector<std::pair<TreePath, Json>>& parts,
                           TreeView& tree) const;

private:
    bool mayWrite(const Viewer& viewer, const TreePath& path, bool removing, TreeView& tree) const;
    bool isLowestOfFullBoard(const TreePath& entry, TreeView& tree) const;
    size_t m_maxLeaders;
};

} // namespace cloud
