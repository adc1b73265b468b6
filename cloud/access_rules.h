#pragma once
// The database's access rules, all in this one place (cloud/README.md explains them in prose):
//
//   read                                         write
//   /                      everyone (pruned)     operator
//   users/{uid}/**         everyone, except      the player {uid}, who may only remove his rewards (the
//                          info/Email: {uid}     server's invitation redemption writes them), never
//                                                writes his duel record (duels) and whose stat keeps
//                                                its shape and grows only as games allow (statProblem)
//   users/{uid}/duels      everyone              a service account with the database scope, and only
//                                                this node, keeping its shape (duelsProblem)
//   Leaders/{genre}/{uid}  everyone              the player {uid}, on the nine genre boards, keeping the
//                                                entry's shape (see entryProblem); a board holds at most
//                                                maxLeaders entries; any signed-in player may remove the
//                                                one lowest entry of a full board
//   Tournaments, UpdateNotification  everyone    operator
//   multiplayer/{uid}      the player {uid}      the player {uid}
//   anything else          operator              operator
//
// A read that covers nodes the viewer may not see (another player's "Email", someone's multiplayer node)
// succeeds with those nodes left out, and a query orders and filters only what the viewer may see. A
// player's own nodes (users/{uid}, multiplayer/{uid}) hold at most nodeLimit stored bytes. The operator
// (admin key, or the command-line sub-commands) is not bound by these rules.
#include "rate_limiter.h"
#include "tree_path.h"
#include "tree_query.h"

#include <optional>
#include <string>
#include <vector>

namespace cloud {

class TreeView;

// Why a player's name (at most 64 characters, no control characters) or picture address may not be stored;
// nullopt when it may. A picture is "" or one of the built-in avatars ("Graphics/Avatar/male/3"), an https
// address, or an http address on this machine (the provider stand-ins' pictures); at most 512 bytes of
// printable ASCII without quotes, spaces or angle brackets.
std::optional<std::string> nameProblem(const std::string& name);
std::optional<std::string> pictureProblem(const std::string& address);

// The order indexes declared with the rules (a hosted database's ".indexOn"): the children of every node
// matching `parent` ("*" for any key) are kept sorted by the value at `field`. These are the game's
// ordered queries. Ordering any other node by a child (or by value) reads it whole, so it is answered
// only for nodes of at most kMostUnindexedChildren children ("Index not defined" beyond).
struct IndexDeclaration {
    std::vector<std::string> parent;
    const char* field;
};
const std::vector<IndexDeclaration>& declaredIndexes();
constexpr size_t kMostUnindexedChildren = 1000;

// Who makes a request.
struct Viewer {
    enum class Kind { Guest, Player, Operator, Service };
    Kind kind = Kind::Guest;
    std::string uid;       // for players; for a service account, its client email
    std::string address;   // the client's network address, for the limits per address

    static Viewer guest() { return {}; }
    static Viewer player(std::string uid) { return {Kind::Player, std::move(uid), {}}; }
    static Viewer operatorKey() { return {Kind::Operator, {}, {}}; }
    static Viewer service(std::string email) { return {Kind::Service, std::move(email), {}}; }
    bool isPlayer() const { return kind == Kind::Player; }
    bool isOperator() const { return kind == Kind::Operator; }
    bool isService() const { return kind == Kind::Service; }
};

class AccessRules {
public:
    struct Limits {
        size_t maxLeaders = 100;
        size_t nodeLimit = 64 * 1024;   // stored bytes of a player's own node
        int evictionsPerHour = 10;      // removals of other players' lowest entries per client address
    };
    explicit AccessRules(Limits limits);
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
        struct Stat {
            TreePath path;
            Json before;
        };
        bool m_operator = false;
        bool m_onlyRemoves = true;
        std::vector<TreePath> m_duels;   // duel records a service account writes
        std::string m_uid;
        std::vector<Entry> m_entries;    // leaderboard entries the request touches
        std::vector<TreePath> m_nodes;   // players' own nodes the request touches
        std::optional<Stat> m_stat;      // the player's experience record, when the request touches it
        std::optional<TreePath> m_info;  // the player's profile record, when the request touches it
    };
    WriteCheck beforeWrite(const Viewer& viewer, const std::vector<std::pair<TreePath, Json>>& parts,
                           TreeView& tree) const;

    // Why a leaderboard entry may not be stored as it is; nullopt when it may. An entry is an object with
    // "score" (integer 0..10^9); "name" and "country" (strings of at most 64 characters), "photourl"
    // (at most 512), "round" and "level" (integers 0..10^9) when present; other members plain values.
    // The score must also be one a game of that many rounds can reach (maxGameScore).
    static std::optional<std::string> entryProblem(const Json& entry);
    // Why a player may not replace his experience record `before` (null: none yet) by `after`; nullopt
    // when he may. "Level", "LevelKP" and "TotalKP" are integers in range, nothing else is stored, and
    // level and total never go down and rise at most by what one write of a game can bring.
    static std::optional<std::string> statProblem(const Json& before, const Json& after);
    // Why `info` may not be a player's profile record: "Country", "Gender", "Name", "Email", "PhotoUrl",
    // all text, bounded, the name and picture as nameProblem and pictureProblem want them.
    static std::optional<std::string> infoProblem(const Json& info);
    // Why `duels` may not be a player's duel record: exactly "won", "lost" and "drawn", integers 0..10^6.
    static std::optional<std::string> duelsProblem(const Json& duels);
    // Whether `path` is some player's duel record, users/{uid}/duels.
    static bool isDuelRecord(const TreePath& path);
    // The most a survival game of `rounds` rounds can score, by the game's scoring rule.
    static int64_t maxGameScore(int64_t rounds);
    static bool isBoard(const std::string& genreKey);   // one of the nine genre keys

private:
    bool mayWrite(const Viewer& viewer, const TreePath& path) const;
    bool isLowestOfFullBoard(const TreePath& entry, TreeView& tree) const;
    void chargeExperience(const std::string& uid, const Json& before, const Json& after) const;
    Limits m_limits;
    // In memory, like the sign-in counts: a restart forgets them.
    mutable RateLimiter m_boardWrites;   // per account and board
    mutable RateLimiter m_evictions;     // per client address
    mutable RateLimiter m_experience;    // total experience gained per account
    mutable RateLimiter m_levels;        // levels gained per account
};

} // namespace cloud
