#pragma once
// The database's access rules, all in this one place (cloud/README.md explains them in prose):
//
//   read                                         write
//   /                      everyone (pruned)     operator
//   users/{uid}/**         everyone, except      the player {uid}; the invited player {x} may also write
//                          info/Email: {uid}     users/{uid}/rewards/{x}
//   Leaders/{genre}/{uid}  everyone              the player {uid}, keeping the entry's shape (see
//                                                entryProblem); a board holds at most maxLeaders entries;
//                                                any signed-in player may remove the one lowest entry of a
//                                                full board
//   Tournaments, UpdateNotification  everyone    operator
//   multiplayer/{uid}      the player {uid}      the player {uid}
//   anything else          operator              operator
//
// A read that covers nodes the viewer may not see (another player's "Email", someone's multiplayer node)
// succeeds with those nodes left out, and a query orders and filters only what the viewer may see. A
// player's own nodes (users/{uid}, multiplayer/{uid}) hold at most nodeLimit stored bytes. The operator
// (admin key, or the command-line sub-commands) is not bound by these rules.
#include "tree_path.h"
#include "tree_query.h"

#include <optional>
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
    struct Limits {
        size_t maxLeaders = 100;
        size_t nodeLimit = 64 * 1024;   // stored bytes of a player's own node
    };
    explicit AccessRules(Limits limits) : m_limits(limits) {}
    size_t maxLeaders() const { return m_limits.maxLeaders; }

    bool mayRead(const Viewer& viewer, const TreePath& path) const;
    // Removes from `value` (the node at `at`) what the viewer may not read; what is left empty becomes null.
    void redact(const Viewer& viewer, const TreePath& at, Json& value) const;
    // Whether the query's ordering value is one the viewer may read for every child of `parent`
    // (ordering by another player's "Email" would reveal it).
    bool mayOrderBy(const Viewer& viewer, const TreePath& parent, const TreeQuery& query) const;
    // Whether a write at `path` (or, for `below`, at some path under it) could be allowed: the check made
    // from the request's head, before its body is read. The full check follows in beforeWrite.
    bool mayTryWrite(const Viewer& viewer, const TreePath& path, bool below) const;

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
        bool m_onlyRemoves = true;
        std::vector<Entry> m_entries;    // leaderboard entries the request touches
        std::vector<TreePath> m_nodes;   // players' own nodes the request touches
    };
    WriteCheck beforeWrite(const Viewer& viewer, const std::vector<std::pair<TreePath, Json>>& parts,
                           TreeView& tree) const;

    // Why a leaderboard entry may not be stored as it is; nullopt when it may. An entry is an object with
    // "score" (integer 0..10^9); "name" and "country" (strings of at most 64 characters), "photourl"
    // (at most 512), "round" and "level" (integers 0..10^9) when present; other members plain values.
    static std::optional<std::string> entryProblem(const Json& entry);

private:
    bool mayWrite(const Viewer& viewer, const TreePath& path) const;
    bool isLowestOfFullBoard(const TreePath& entry, TreeView& tree) const;
    Limits m_limits;
};

} // namespace cloud
