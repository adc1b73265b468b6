#include "access_rules.h"

#include "api_error.h"
#include "tree_store.h"

#include <cmath>

namespace cloud {

namespace {
const char* const kDenied = "Permission denied";
}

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

bool AccessRules::mayWrite(const Viewer& viewer, const TreePath& path, bool removing, TreeView& tree) const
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
    if (top == "Leaders") {
        if (path.size() >= 3 && path[2] == me)
            return true;
        return path.size() == 3 && removing && isLowestOfFullBoard(path, tree);
    }
    if (top == "multiplayer")
        return path.size() >= 2 && path[1] == me;
    return false;
}

bool AccessRules::isLowestOfFullBoard(const TreePath& entry, TreeView& tree) const
{
    const TreePath board = entry.parent();
    if (tree.childCount(board) < m_maxLeaders || !tree.exists(entry))
        return false;
    TreeQuery lowest;
    lowest.order = TreeQuery::Order::Child;
    lowest.childPath = *TreePath::parse("score");
    lowest.limitToFirst = 1;
    Children first = tree.query(board, lowest);
    if (first.empty())
        return false;
    // Any entry tied with the lowest score may go: two players evicting at once may pick different ones.
    return lowest.orderValueOf(first[0].first, first[0].second) == lowest.orderValueOf(entry.key(), tree.get(entry));
}

AccessRules::WriteCheck AccessRules::beforeWrite(const Viewer& viewer,
                                                 const std::vector<std::pair<TreePath, Json>>& parts,
                                                 TreeView& tree) const
{
    WriteCheck check;
    check.m_rules = this;
    check.m_operator = viewer.isOperator();
    for (const auto& [path, value] : parts) {
        bool removing = value.is_null() || (value.is_object() && value.empty());
        if (!mayWrite(viewer, path, removing, tree))
            throw ApiError(403, kDenied);
        if (path.size() >= 3 && path[0] == "Leaders") {
            TreePath entry = path.prefix(3);
            bool known = false;
            for (const auto& e : check.m_entries)
                known = known || e.path == entry;
            if (!known)
                check.m_entries.push_back({entry, tree.exists(entry)});
        }
    }
    return check;
}

void AccessRules::WriteCheck::afterApplied(TreeView& tree) const
{
    if (m_operator)
        return;
    for (const auto& e : m_entries) {
        Json entry = tree.get(e.path);
        if (entry.is_null())
            continue;
        const Json* score = entry.is_object() && entry.contains("score") ? &entry["score"] : nullptr;
        bool integral = score && score->is_number() &&
                        (score->is_number_integer() || std::floor(score->get<double>()) == score->get<double>());
        if (!integral || score->get<double>() < 0)
            throw ApiError(403, std::string(kDenied) + ": a leaderboard entry needs an integer score >= 0");
        if (!e.existed && tree.childCount(e.path.parent()) > m_rules->m_maxLeaders)
            throw ApiError(403, std::string(kDenied) + ": the leaderboard is full");
    }
}

} // namespace cloud
