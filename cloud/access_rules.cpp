#include "access_rules.h"

#include "api_error.h"
#include "tree_store.h"

#include <algorithm>
#include <cmath>
#include <regex>

namespace cloud {

namespace {

const char* const kDenied = "Permission denied";
constexpr double kMaxEntryNumber = 1e9;
constexpr size_t kMaxEntryBytes = 4096;

// The boards that exist: the genre keys (the genres' names without "_").
const char* const kBoards[] = {"rock", "pop", "electronic", "hiphop", "dance", "rap", "country", "french", "latin"};

// The game's scoring rule: a right answer scores truncate(time left x round x percentage / 100); a round has
// 10 questions (the scene's TotalQuestions), the best span bonus is 100 %, the clock starts at 15 s and each
// more-time power-up adds 15 s (at most 60 s counted here), and a rewarded advert doubles a round's score.
constexpr int64_t kQuestionsPerRound = 10;
constexpr int64_t kMostSecondsPerAnswer = 60;
constexpr int64_t kMostRounds = 1000;   // a round lasts minutes: no game goes further
constexpr double kMostLevel = 10000;

// Experience: what one save (the end of a round or of an artist level) and one minute of play can bring.
// A round's doubled score at the best rate up to round 40 is under 50,000; an artist level adds 3,200.
constexpr int kMostExperiencePerWrite = 50000;
constexpr int kMostExperiencePerMinute = 100000;
constexpr int kMostLevelsPerWrite = 10;   // one per answer, and the invitation bonus
constexpr int kMostLevelsPerMinute = 20;
constexpr int kMostFirstLevel = 50;       // a guest's own progress, uploaded with his first record
constexpr double kMostLevelKP = 1e8;
constexpr double kMostTotalKP = 2147483647;   // the game keeps it in 32 bits

// Writes per account and board.
constexpr int kBoardWritesPerMinute = 5;

size_t characters(const std::string& s)
{
    size_t n = 0;
    for (unsigned char c : s)
        n += (c & 0xc0) != 0x80;
    return n;
}

bool boundedInteger(const Json& v, double most = kMaxEntryNumber)
{
    if (!v.is_number())
        return false;
    const double d = v.get<double>();
    return std::floor(d) == d && d >= 0 && d <= most;
}

int64_t statValue(const Json& stat, const char* key)
{
    return stat.is_object() && stat.contains(key) && stat[key].is_number() ? stat[key].get<int64_t>() : 0;
}

} // namespace

const std::vector<IndexDeclaration>& declaredIndexes()
{
    static const std::vector<IndexDeclaration> list = {
        {{"Leaders", "*"}, "score"},     // a board's lowest entry and its rows
        {{"users"}, "stat/TotalKP"},     // the experience list and a player's place on it
    };
    return list;
}

std::optional<std::string> nameProblem(const std::string& name)
{
    if (characters(name) > 64)
        return "a name is at most 64 characters";
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f)
            return "a name holds no control characters";
    return std::nullopt;
}

std::optional<std::string> pictureProblem(const std::string& address)
{
    static const std::regex avatar(R"(Graphics/Avatar/([A-Za-z0-9_-]{1,64}/)?[A-Za-z0-9_-]{1,64})");
    static const std::regex web(R"((https://[A-Za-z0-9.-]+(:[0-9]{1,5})?|http://(127\.0\.0\.1|localhost|\[::1\])(:[0-9]{1,5})?)(/[!#-;=?-~]*)?)");
    if (address.empty() || std::regex_match(address, avatar) || (address.size() <= 512 && std::regex_match(address, web)))
        return std::nullopt;
    return "a picture is a built-in avatar or an https address of at most 512 characters";
}

AccessRules::AccessRules(Limits limits)
    : m_limits(limits),
      m_boardWrites(kBoardWritesPerMinute, std::chrono::minutes(1)),
      m_evictions(limits.evictionsPerHour, std::chrono::hours(1)),
      m_experience(kMostExperiencePerMinute, std::chrono::minutes(1)),
      m_levels(kMostLevelsPerMinute, std::chrono::minutes(1))
{
}

bool AccessRules::isBoard(const std::string& genreKey)
{
    return std::any_of(std::begin(kBoards), std::end(kBoards), [&](const char* b) { return genreKey == b; });
}

int64_t AccessRules::maxGameScore(int64_t rounds)
{
    rounds = std::clamp<int64_t>(rounds, 0, kMostRounds);
    // Rounds 1..R, each doubled: 2 x questions x seconds x (1 + ... + R).
    return kQuestionsPerRound * kMostSecondsPerAnswer * rounds * (rounds + 1);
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

bool AccessRules::isDuelRecord(const TreePath& path)
{
    return path.size() == 3 && path[0] == "users" && path[2] == "duels";
}

bool AccessRules::mayWrite(const Viewer& viewer, const TreePath& path) const
{
    if (viewer.isOperator())
        return true;
    // A service account is the web service, which judges duels: it writes their records and nothing else.
    if (viewer.isService())
        return isDuelRecord(path);
    if (!viewer.isPlayer() || path.isRoot())
        return false;
    const std::string& top = path[0];
    const std::string& me = viewer.uid;
    if (top == "users")
        return path.size() >= 2 && path[1] == me;
    if (top == "Leaders")
        return path.size() >= 3 && path[2] == me && isBoard(path[1]);
    if (top == "multiplayer")
        return path.size() >= 2 && path[1] == me;
    return false;
}

bool AccessRules::mayTryWrite(const Viewer& viewer, const TreePath& path, bool below) const
{
    if (viewer.isOperator())
        return true;
    if (viewer.isService())
        return mayWrite(viewer, path);
    if (!viewer.isPlayer())
        return false;
    // A removal of another player's lowest entry is decided against the board; its path is enough here.
    const bool entryPath = path.size() == 3 && path[0] == "Leaders" && isBoard(path[1]);
    if (mayWrite(viewer, path) || entryPath)
        return true;
    if (!below)
        return false;
    // An update above the player's own nodes names them in its body.
    const std::string& me = viewer.uid;
    const std::vector<std::vector<std::string>> writable = {
        {"users", me}, {"Leaders", "*", "*"}, {"multiplayer", me}};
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
    check.m_uid = viewer.uid;
    if (check.m_operator)
        return check;
    if (viewer.isService()) {
        for (const auto& part : parts) {
            if (!mayWrite(viewer, part.first))
                throw ApiError(403, kDenied);
            check.m_duels.push_back(part.first);
        }
        return check;
    }
    int evictions = 0;
    const TreePath mine = TreePath().child("users").child(viewer.uid);
    const TreePath rewards = mine.child("rewards");
    const TreePath stat = mine.child("stat");
    const TreePath duels = mine.child("duels");
    for (const auto& [path, value] : parts) {
        const bool removing = value.is_null() || (value.is_object() && value.empty());
        // The duel record is the web service's count: a player's write may neither name it nor, from above
        // (a whole new player node), replace or drop it. Only removing his whole node takes it along.
        if ((duels.contains(path) || path.contains(duels)) && !(removing && path == mine)) {
            const Json* below = &value;
            for (size_t i = path.size(); i < duels.size() && below; ++i)
                below = below->is_object() && below->contains(duels[i]) ? &(*below)[duels[i]] : nullptr;
            if (duels.contains(path) || (below && !below->is_null()) || tree.exists(duels))
                throw ApiError(403, std::string(kDenied) + ": the duel record is kept by the game's server");
        }
        if (!mayWrite(viewer, path)) {
            // Another player's entry: only its removal, only the lowest of a full board, only one.
            const bool eviction = removing && path.size() == 3 && path[0] == "Leaders" && isBoard(path[1]);
            if (!eviction || ++evictions > 1 || !isLowestOfFullBoard(path, tree))
                throw ApiError(403, kDenied);
            // Throw-away accounts from one place cannot empty a board.
            if (!m_evictions.take(viewer.address))
                throw ApiError(429, "Too many leaderboard evictions from this address; try again later");
        }
        // Rewards come only from the server's invitation redemption; their owner may remove them.
        if ((rewards.contains(path) && !removing) ||
            (path == mine && value.is_object() && value.contains("rewards")))
            throw ApiError(403, std::string(kDenied) + ": rewards are granted by redeeming an invitation");
        // The experience record, unless the whole player node goes (the player deletes his data).
        const bool wholeNodeRemoved = removing && path == mine;
        if (!check.m_stat && !wholeNodeRemoved && (stat.contains(path) || path.contains(stat)))
            check.m_stat = WriteCheck::Stat{stat, tree.get(stat)};
        if (const TreePath info = mine.child("info"); info.contains(path) || path.contains(info))
            check.m_info = info;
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
            const double most = key == "round" ? double(kMostRounds) : kMostLevel;
            if (!boundedInteger(v, most))
                return "\"" + key + "\" must be an integer from 0 to " + std::to_string(int64_t(most));
        } else if (key == "name" || key == "country" || key == "photourl") {
            const size_t most = key == "photourl" ? 512 : 64;
            if (!v.is_string() || characters(v.get<std::string>()) > most)
                return "\"" + key + "\" must be text of at most " + std::to_string(most) + " characters";
            if (auto problem = key == "photourl" ? pictureProblem(v.get<std::string>()) : nameProblem(v.get<std::string>()))
                return *problem;
        } else if (v.is_structured()) {
            return "the members of a leaderboard entry are plain values";
        }
    }
    if (entry.dump().size() > kMaxEntryBytes)
        return "a leaderboard entry holds at most " + std::to_string(kMaxEntryBytes) + " bytes";
    // An entry that does not say how many rounds it took counts as one round.
    const int64_t rounds = entry.contains("round") ? std::max<int64_t>(1, entry["round"].get<int64_t>()) : 1;
    if (entry["score"].get<double>() > double(maxGameScore(rounds)))
        return "a game of " + std::to_string(rounds) + " rounds scores at most " + std::to_string(maxGameScore(rounds));
    return std::nullopt;
}

std::optional<std::string> AccessRules::infoProblem(const Json& info)
{
    if (info.is_null())
        return std::nullopt;
    if (!info.is_object())
        return "the profile record is an object";
    for (auto it = info.begin(); it != info.end(); ++it) {
        const std::string& key = it.key();
        const size_t most = key == "Email" ? 254 : key == "PhotoUrl" ? 512 : key == "Gender" ? 8 : 64;
        if (key != "Country" && key != "Gender" && key != "Name" && key != "Email" && key != "PhotoUrl")
            return "the profile record holds only \"Country\", \"Gender\", \"Name\", \"Email\" and \"PhotoUrl\"";
        if (!it.value().is_string() || characters(it.value().get<std::string>()) > most)
            return "\"" + key + "\" must be text of at most " + std::to_string(most) + " characters";
        const std::string& text = it.value().get_ref<const std::string&>();
        if (auto problem = key == "PhotoUrl" ? pictureProblem(text) : nameProblem(text))
            return *problem;
    }
    return std::nullopt;
}

std::optional<std::string> AccessRules::duelsProblem(const Json& duels)
{
    constexpr double kMostDuels = 1e6;
    const bool shaped = duels.is_object() && duels.size() == 3 &&
                        std::all_of(duels.begin(), duels.end(), [](const Json& n) { return boundedInteger(n, kMostDuels); });
    if (!shaped || !duels.contains("won") || !duels.contains("lost") || !duels.contains("drawn"))
        return "a duel record is exactly \"won\", \"lost\" and \"drawn\", integers from 0 to 1000000";
    return std::nullopt;
}

std::optional<std::string> AccessRules::statProblem(const Json& before, const Json& after)
{
    if (after.is_null())
        return before.is_null() ? std::nullopt : std::optional<std::string>("experience is never taken away");
    if (!after.is_object())
        return "the experience record is an object of \"Level\", \"LevelKP\" and \"TotalKP\"";
    for (auto it = after.begin(); it != after.end(); ++it) {
        const double most = it.key() == "Level" ? kMostLevel : it.key() == "LevelKP" ? kMostLevelKP
                          : it.key() == "TotalKP" ? kMostTotalKP : -1;
        if (most < 0)
            return "the experience record holds only \"Level\", \"LevelKP\" and \"TotalKP\"";
        if (!boundedInteger(it.value(), most))
            return "\"" + it.key() + "\" must be an integer from 0 to " + std::to_string(int64_t(most));
    }
    const int64_t levels = statValue(after, "Level") - statValue(before, "Level");
    const int64_t gained = statValue(after, "TotalKP") - statValue(before, "TotalKP");
    if (levels < 0 || gained < 0)
        return "level and total experience never go down";
    // A first record carries a guest's own progress; later ones what one round or artist level brings.
    const bool first = before.is_null();
    if (gained > (first ? kMostExperiencePerMinute : kMostExperiencePerWrite))
        return "one save adds at most " + std::to_string(first ? kMostExperiencePerMinute : kMostExperiencePerWrite) +
               " experience";
    if (levels > (first ? kMostFirstLevel : kMostLevelsPerWrite))
        return "one save adds at most " + std::to_string(first ? kMostFirstLevel : kMostLevelsPerWrite) + " levels";
    return std::nullopt;
}

void AccessRules::chargeExperience(const std::string& uid, const Json& before, const Json& after) const
{
    const int64_t gained = statValue(after, "TotalKP") - statValue(before, "TotalKP");
    const int64_t levels = statValue(after, "Level") - statValue(before, "Level");
    if (!m_experience.take(uid, int(gained)))
        throw ApiError(429, "Too much experience in one minute; try again later");
    if (!m_levels.take(uid, int(levels)))
        throw ApiError(429, "Too many levels in one minute; try again later");
}

void AccessRules::WriteCheck::afterApplied(TreeView& tree) const
{
    if (m_operator)
        return;
    for (const auto& path : m_duels)
        if (auto problem = duelsProblem(tree.get(path)))
            throw ApiError(403, std::string(kDenied) + ": " + *problem);
    for (const auto& e : m_entries) {
        Json entry = tree.get(e.path);
        if (entry.is_null())
            continue;
        if (auto problem = entryProblem(entry))
            throw ApiError(403, std::string(kDenied) + ": " + *problem);
        if (!e.existed && tree.childCount(e.path.parent()) > m_rules->m_limits.maxLeaders)
            throw ApiError(403, std::string(kDenied) + ": the leaderboard is full");
        if (e.path.key() == m_uid && !m_rules->m_boardWrites.take(m_uid + "/" + e.path[1]))
            throw ApiError(429, "Too many leaderboard entries from this account; try again later");
    }
    // A node already over the limit (the limit was lowered) may still lose children.
    for (const auto& node : m_nodes)
        if (!m_onlyRemoves && tree.ownNodeBytes(node) > m_rules->m_limits.nodeLimit)
            throw ApiError(413, "The node " + node.text() + " may hold at most " +
                                    std::to_string(m_rules->m_limits.nodeLimit) + " bytes");
    if (m_info)
        if (auto problem = infoProblem(tree.get(*m_info)))
            throw ApiError(403, std::string(kDenied) + ": " + *problem);
    // Last, so that only a write that stands is charged to the player's budget.
    if (m_stat) {
        const Json after = tree.get(m_stat->path);
        if (auto problem = statProblem(m_stat->before, after))
            throw ApiError(403, std::string(kDenied) + ": " + *problem);
        m_rules->chargeExperience(m_uid, m_stat->before, after);
    }
}

} // namespace cloud
