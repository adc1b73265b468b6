#include "access_rules.h"

#include "api_error.h"
#include "tree_store.h"

#include <algorithm>
#include <cmath>

namespace cloud {

namespace {

const char* const kDenied = "Permission denied";
constexpr double kMaxEntryNumber = 1e9;
constexpr size_t kMaxEntryBytes = 4096;

size_t characters(const std::string& s)
{
    size_t n = 0;
    for (unsigned char c : s)
        n += (c & 0xc0) != 0x80;
    return n;
}

bool boundedInteger(const Json& v)
{
    if (!v.is_number())
        return false;
    const double d = v.get<double>();
    return std::floor(d) == d && d >= 0 && d <= kMaxEntryNumber;
}

} // namespace

bool AccessRules::mayRead(const Viewer& viewer, const TreePath& path) const
{
    if (viewer.isOperator() || path.isRoot())
        return true;
    const std::string& top = path[0];
    if (top == "users") {
        if (path.size() >= 4 && path[2] == "info" && path[3] == "Email")
            return viewer.isPlayer() && viewer.uid == path[1];
        return true;
    }
    if (top == "Leaders" || top == "Tournaments" || top == "UpdateNotification")
        return true;
    if (top == "multiplayer")
        return path.size() == 1 || (viewer.isPlayer() && viewer.uid == path[1]);
    return false;
}

void AccessRules::redact(const Viewer& viewer, const TreePath& at, Json& value) const
{
    // Nothing deeper than users/{uid}/info/Email is ever hidden.
    if (viewer.isOperator() || !value.is_object() || at.size() >= 4)
        return;
    for (auto it = value.begin(); it != value.end();) {
        TreePath child = at.child(it.key());
        if (!mayRead(viewer, child)) {
            it = value.erase(it);
            continue;
        }
        redact(viewer, child, it.value());
        if (it.value().is_null())
            it = value.erase(it);
        else
            ++it;
    }
    // A node left without children does not exist for this viewer.
    if (value.empty())
        value = nullptr;
}

bool AccessRules::mayOrderBy(const Viewer& viewer, const TreePath& parent, const TreeQuery& query) const
{
    if (viewer.isOperator() || query.order != TreeQuery::Order::Child)
        return true;
    // The ordering value of child K sits at parent/K/childPath; "*" stands for any K.
    std::vector<std::string> at = parent.segments();
    at.push_back("*");
    at.insert(at.end(), query.childPath.segments().begin(), query.childPath.segments().end());
    auto is = [&](size_t i, const char* word) { return at[i] == "*" || at[i] == word; };
    // The only private value: users/{uid}/info/Email, readable by {uid} alone.
    if (at.size() >= 4 && is(0, "users") && is(2, "info") && is(3, "Email"))
        return at[1] != "*" && viewer.isPlayer() && viewer.uid == at[1];
    return true;
}

bool AccessRules::mayWrite(const Viewer& viewer, const TreePath& path) const
{
    if (viewer.isOperator())
        return true;
    if (!viewer.isPlayer() || path.isRoot())
        return false;
    const std::string& top = path[0];
    const std::string& me = viewer.uid;
    if (top == "users")
        return (path.size() >= 2 && path[1] == me) ||
               (path.size() >= 4 && path[2] == "rewards" && path[3] == me);
    if (top == "Leaders")
        return path.size() >= 3 && path[2] == me;
    if (top == "multiplayer")
        return path.size() >= 2 && path[1] == me;
    return false;
}

bool AccessRules::mayTryWrite(const Viewer& viewer, const TreePath& path, bool below) const
{
    if (viewer.isOperator())
        return true;
    if (!viewer.isPlayer())
        return false;
    // A removal of another player's lowest entry is decided against the board; its path is enough here.
    const bool entryPath = path.size() == 3 && path[0] == "Leaders";
    if (mayWrite(viewer, path) || entryPath)
        return true;
    if (!below)
        return false;
    // An update above the player's own nodes names them in its body.
    const std::string& me = viewer.uid;
    const std::vector<std::vector<std::string>> writable = {
        {"users", me}, {"users", "*", "rewards", me}, {"Leaders", "*", "*"}, {"multiplayer", me}};
    for (const auto& pattern : writable) {
        if (path.size() >= pattern.size())
            continue;
        bool match = true;
        for (size_t i = 0; i < path.size() && match; ++i)
            match = pattern[i] == "*" || pattern[i] == path[i];
        if (match)
            return true;
    }
    return false;
}

bool AccessRules::isLowestOfFullBoard(const TreePath& entry, TreeView& tree) const
{
    const TreePath board = entry.parent();
    if (tree.childCount(board) < m_limits.maxLeaders || !tree.exists(entry))
        return false;
    // The lowest is the first entry in the board's order (by score, ties by key), the one the game's
    // "first 1 by score" query names.
    TreeQuery lowest;
    lowest.order = TreeQuery::Order::Child;
    lowest.childPath = *TreePath::parse("score");
    lowest.limitToFirst = 1;
    Children first = tree.query(board, lowest);
    return !first.empty() && first[0].first == entry.key();
}

AccessRules::WriteCheck AccessRules::beforeWrite(const Viewer& viewer,
                                                 const std::vector<std::pair<TreePath, Json>>& parts,
                                                 TreeView& tree) const
{
    WriteCheck check;
    check.m_rules = this;
    check.m_operator = viewer.isOperator();
    if (check.m_operator)
        return check;
    int evictions = 0;
    for (const auto& [path, value] : parts) {
        const bool removing = value.is_null() || (value.is_object() && value.empty());
        if (!mayWrite(viewer, path)) {
            // Another player's entry: only its removal, only the lowest of a full board, only one.
            const bool eviction = removing && path.size() == 3 && path[0] == "Leaders";
            if (!eviction || ++evictions > 1 || !isLowestOfFullBoard(path, tree))
                throw ApiError(403, kDenied);
        }
        if (path.size() >= 3 && path[0] == "Leaders") {
            TreePath entry = path.prefix(3);
            bool known = false;
            for (const auto& e : check.m_entries)
                known = known || e.path == entry;
            if (!known)
                check.m_entries.push_back({entry, tree.exists(entry)});
        }
        check.m_onlyRemoves = check.m_onlyRemoves && removing;
        if (auto own = ownNodeOf(path); own && std::find(check.m_nodes.begin(), check.m_nodes.end(), *own) == check.m_nodes.end())
            check.m_nodes.push_back(*own);
    }
    return check;
}

std::optional<std::string> AccessRules::entryProblem(const Json& entry)
{
    if (!entry.is_object() || !entry.contains("score") || !boundedInteger(entry["score"]))
        return "a leaderboard entry needs an integer score from 0 to 1000000000";
    for (auto it = entry.begin(); it != entry.end(); ++it) {
        const std::string& key = it.key();
        const Json& v = it.value();
        if (key == "round" || key == "level") {
            if (!boundedInteger(v))
                return "\"" + key + "\" must be an integer from 0 to 1000000000";
        } else if (key == "name" || key == "country" || key == "photourl") {
            const size_t most = key == "photourl" ? 512 : 64;
            if (!v.is_string() || characters(v.get<std::string>()) > most)
                return "\"" + key + "\" must be text of at most " + std::to_string(most) + " characters";
        } else if (v.is_structured()) {
            return "the members of a leaderboard entry are plain values";
        }
    }
    if (entry.dump().size() > kMaxEntryBytes)
        return "a leaderboard entry holds at most " + std::to_string(kMaxEntryBytes) + " bytes";
    return std::nullopt;
}

void AccessRules::WriteCheck::afterApplied(TreeView& tree) const
{
    if (m_operator)
        return;
    for (const auto& e : m_entries) {
        Json entry = tree.get(e.path);
        if (entry.is_null())
            continue;
        if (auto problem = entryProblem(entry))
            throw ApiError(403, std::string(kDenied) + ": " + *problem);
        if (!e.existed && tree.childCount(e.path.parent()) > m_rules->m_limits.maxLeaders)
            throw ApiError(403, std::string(kDenied) + ": the leaderboard is full");
    }
    // A node already over the limit (the limit was lowered) may still lose children.
    if (m_onlyRemoves)
        return;
    for (const auto& node : m_nodes)
        if (tree.ownNodeBytes(node) > m_rules->m_limits.nodeLimit)
            throw ApiError(413, "The node " + node.text() + " may hold at most " +
                                    std::to_string(m_rules->m_limits.nodeLimit) + " bytes");
}

} // namespace cloud
