#include "tree_store.h"

#include "access_rules.h"
#include "api_error.h"
#include "internal/sql.h"

#include <sodium.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>

namespace cloud {

namespace {

// The declared indexes (access_rules.h); each keeps a sorted row per child of every matching parent.
// Changing the list rebuilds the indexes at the next start.
using OrderIndex = IndexDeclaration;
const std::vector<OrderIndex>& orderIndexes()
{
    return declaredIndexes();
}
std::string orderIndexSignature()
{
    std::string s;
    for (const auto& ix : orderIndexes()) {
        for (const auto& seg : ix.parent)
            s += seg + "/";
        s += std::string("#") + ix.field + ";";
    }
    return s;
}
// Does `path` (or its first path.size() segments) match the pattern's first segments?
bool matchesPattern(const TreePath& path, const std::vector<std::string>& pattern, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (pattern[i] != "*" && pattern[i] != path[i])
            return false;
    return true;
}

const char* const kSchema = R"(
CREATE TABLE IF NOT EXISTS node(path TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS child_order(
  index_id INTEGER NOT NULL, parent TEXT NOT NULL, key TEXT NOT NULL,
  rank INTEGER NOT NULL, num REAL NOT NULL, str TEXT NOT NULL, kclass INTEGER NOT NULL, kint INTEGER NOT NULL,
  PRIMARY KEY(index_id, parent, key)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS child_order_sorted ON child_order(index_id, parent, rank, num, str, kclass, kint, key);
CREATE TABLE IF NOT EXISTS meta(name TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS own_size(node TEXT PRIMARY KEY, bytes INTEGER NOT NULL) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS top_size(node TEXT PRIMARY KEY, leaves INTEGER NOT NULL, bytes INTEGER NOT NULL)
  WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS quarantine(path BLOB PRIMARY KEY, value TEXT NOT NULL, found_ms INTEGER NOT NULL)
  WITHOUT ROWID;
)";

struct LeafTotals {
    int64_t leaves = 0;
    int64_t bytes = 0;
};

// The end, not included, of a subtree's range. 0x20 follows the separator 0x1f, and no key holds a
// lower byte: from "\x1fusers" the range takes that path and "\x1fusers\x1fu1", but not
// "\x1fusers2". For the root it spans all paths, since they begin with 0x1f.
std::string upperBound(const std::string& enc)
{
    return enc + '\x20';
}

// Stores the leaves of `value` at `enc`, adding their count and bytes (stored path and value text) to `*added`.
void insertLeaves(Sql& sql, const std::string& enc, const Json& value, LeafTotals* added)
{
    if (value.is_null())
        return;
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!TreePath::validKey(it.key()))
                throw ApiError(400, "Invalid data; couldn't parse key beginning at \"" + it.key().substr(0, 40) + "\"");
            insertLeaves(sql, enc + '\x1f' + it.key(), it.value(), added);
        }
        return;
    }
    if (value.is_array()) {
        for (size_t i = 0; i < value.size(); ++i)
            insertLeaves(sql, enc + '\x1f' + std::to_string(i), value[i], added);
        return;
    }
    if (value.is_number_float() && !std::isfinite(value.get<double>()))
        throw ApiError(400, "Invalid data; numbers must be finite");
    const std::string text = value.dump();
    added->leaves += 1;
    added->bytes += int64_t(enc.size() + text.size());
    sql.prepare("INSERT OR REPLACE INTO node(path, value) VALUES(?1, ?2)").bind(1, enc).bind(2, text).run();
}

// The count and bytes of the leaves in [from, to).
LeafTotals leafTotals(Sql& sql, const std::string& from, const std::string& to)
{
    auto st = sql.prepare("SELECT count(*), coalesce(sum(length(CAST(path AS BLOB)) + length(CAST(value AS BLOB))), 0)"
                          " FROM node WHERE path >= ?1 AND path < ?2");
    st.bind(1, from).bind(2, to);
    st.step();
    return {st.integer(0), st.integer(1)};
}

// The bytes of the leaves in [from, to), keys counted from `base`.
int64_t leafBytes(Sql& sql, const std::string& from, const std::string& to, size_t base)
{
    const LeafTotals t = leafTotals(sql, from, to);
    return t.bytes - t.leaves * int64_t(base);
}

// Stored leaves are JSON scalars; plain strings, integers and booleans skip the general parser.
Json leafValue(const std::string& text)
{
    // Without a backslash there are no escapes, so the text between the quotes is the string
    // itself.
    if (text.size() >= 2 && text.front() == '"' && text.find('\\') == std::string::npos)
        return Json(text.substr(1, text.size() - 2));
    if (text == "true" || text == "false")
        return Json(text == "true");
    // The number has to use up the whole text: "1.5" stops at the point and goes to the parser, as
    // does an integer too large for 64 bits.
    int64_t n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec == std::errc() && end == text.data() + text.size())
        return Json(n);
    return Json::parse(text);
}

// Looks at this exact path only, so an object gives nullopt just as an absent node does.
std::optional<std::string> leafText(Sql& sql, const std::string& enc)
{
    auto st = sql.prepare("SELECT value FROM node WHERE path = ?1");
    st.bind(1, enc);
    if (st.step())
        return st.text(0);
    return std::nullopt;
}

// The first stored path at or after `from` and before `to`.
std::optional<std::string> firstPath(Sql& sql, const std::string& from, const std::string& to)
{
    auto st = sql.prepare("SELECT path FROM node WHERE path >= ?1 AND path < ?2 ORDER BY path LIMIT 1");
    st.bind(1, from).bind(2, to);
    if (st.step())
        return st.text(0);
    return std::nullopt;
}

// Only an index on exactly the requested child path will do. *indexId is written only when one is
// found.
const OrderIndex* indexFor(const TreePath& parent, const TreeQuery& q, int* indexId)
{
    if (q.order != TreeQuery::Order::Child)
        return nullptr;
    const auto& list = orderIndexes();
    for (size_t s = 0; s < list.size(); ++s) {
        const auto& ix = list[s];
        if (ix.parent.size() == parent.size() && matchesPattern(parent, ix.parent, parent.size()) &&
            TreePath::parse(ix.field)->segments() == q.childPath.segments()) {
            *indexId = static_cast<int>(s);
            return &ix;
        }
    }
    return nullptr;
}

// The first index on this parent is enough for counting, because reindex() keeps a row for each
// existing child, even one without the ordering field.
int indexOfParent(const TreePath& parent)
{
    const auto& list = orderIndexes();
    for (size_t s = 0; s < list.size(); ++s)
        if (list[s].parent.size() == parent.size() && matchesPattern(parent, list[s].parent, parent.size()))
            return static_cast<int>(s);
    return -1;
}

} // namespace

// ---- TreeView ----

namespace {
const char* const kTooBig = "Data requested exceeds the maximum size that can be accessed with a single request.";
// What a leaf costs while an answer is made: its node in the JSON tree (a map entry and two strings), its
// texts, and its share of the answer's text.
size_t leafCost(size_t bytes)
{
    return 160 + 3 * bytes;
}
} // namespace

void TreeView::spendLeaf(size_t bytes)
{
    if (m_leavesLeft == 0)
        throw ApiError(400, kTooBig);
    --m_leavesLeft;
    if (m_hold)
        m_hold->charge(leafCost(bytes));
}

void TreeView::reserveWhole(const TreePath& path)
{
    if (!m_hold)
        return;
    const std::string enc = path.storageKey();
    // The root and the top nodes (the ones that grow with the number of players) have their sizes kept, so
    // a read of one that cannot fit is refused without a scan and holds its read connection for no time.
    if (path.size() <= 1) {
        auto st = path.isRoot() ? m_sql.prepare("SELECT coalesce(sum(leaves), 0), coalesce(sum(bytes), 0) FROM top_size")
                                : m_sql.prepare("SELECT leaves, bytes FROM top_size WHERE node = ?1");
        if (!path.isRoot())
            st.bind(1, enc);
        LeafTotals whole;
        if (st.step())
            whole = {st.integer(0), st.integer(1)};
        if (path.isRoot())
            if (auto leaf = leafText(m_sql, enc))
                whole = {whole.leaves + 1, whole.bytes + int64_t(leaf->size())};
        if (size_t(whole.leaves) > m_leavesLeft)
            throw ApiError(400, kTooBig);
        m_hold->charge(size_t(whole.leaves) * leafCost(0) + 3 * size_t(whole.bytes));
        m_hold = nullptr;
        return;
    }
    auto st = m_sql.prepare("SELECT length(CAST(path AS BLOB)) + length(CAST(value AS BLOB)) FROM node"
                            " WHERE path >= ?1 AND path < ?2");
    st.bind(1, enc).bind(2, upperBound(enc));
    // Sizes only, and no further than what could still be granted: a read that cannot fit stops early.
    const size_t room = m_hold->available();
    size_t leaves = 0, cost = 0;
    while (cost <= room && st.step()) {
        if (++leaves > m_leavesLeft)
            throw ApiError(400, kTooBig);
        cost += leafCost(static_cast<size_t>(st.integer(0)));
    }
    m_hold->charge(cost);
    // Reserved whole, unless room was found only after the sizing stopped: then leaves are charged as read.
    if (cost <= room)
        m_hold = nullptr;
}

Json TreeView::get(const TreePath& path)
{
    const std::string enc = path.storageKey();
    auto st = m_sql.prepare("SELECT path, value FROM node WHERE path >= ?1 AND path < ?2 ORDER BY path");
    st.bind(1, enc).bind(2, upperBound(enc));
    Json root;
    while (st.step()) {
        std::string p = st.text(0);
        const std::string text = st.text(1);
        spendLeaf(p.size() + text.size());
        Json value = leafValue(text);
        if (p.size() == enc.size())
            return value;
        Json* node = &root;
        size_t i = enc.size() + 1;
        for (;;) {
            size_t j = p.find('\x1f', i);
            std::string key = p.substr(i, j == std::string::npos ? std::string::npos : j - i);
            if (j == std::string::npos) {
                (*node)[key] = std::move(value);
                break;
            }
            node = &(*node)[key];
            i = j + 1;
        }
    }
    return root;
}

bool TreeView::exists(const TreePath& path)
{
    const std::string enc = path.storageKey();
    return firstPath(m_sql, enc, upperBound(enc)).has_value();
}

// Finds each child with one search instead of reading all leaves below it. The keys come in byte
// order, not in that of keyLess().
std::vector<std::string> TreeView::childKeys(const TreePath& path)
{
    const std::string enc = path.storageKey();
    const std::string end = upperBound(enc);
    std::vector<std::string> keys;
    std::string from = enc + '\x1f';
    while (auto p = firstPath(m_sql, from, end)) {
        size_t i = enc.size() + 1;
        size_t j = p->find('\x1f', i);
        keys.push_back(p->substr(i, j == std::string::npos ? std::string::npos : j - i));
        // Jumps past everything under this child: after "u1" the search goes on at "u1" plus 0x20,
        // which still finds a sibling named "u1 x".
        from = enc + '\x1f' + keys.back() + '\x20';
    }
    return keys;
}

// With an index on this parent its rows are counted, which spares the search per child.
size_t TreeView::childCount(const TreePath& path)
{
    int indexId = indexOfParent(path);
    if (indexId < 0)
        return childKeys(path).size();
    auto st = m_sql.prepare("SELECT count(*) FROM child_order WHERE index_id = ?1 AND parent = ?2");
    st.bind(1, int64_t(indexId)).bind(2, path.storageKey());
    st.step();
    return static_cast<size_t>(st.integer(0));
}

Json TreeView::shallow(const TreePath& path)
{
    if (auto leaf = leafText(m_sql, path.storageKey()))
        return leafValue(*leaf);
    Json out;
    for (const auto& key : childKeys(path)) {
        spendLeaf(key.size());
        auto leaf = leafText(m_sql, path.child(key).storageKey());
        out[key] = leaf ? leafValue(*leaf) : Json(true);
    }
    return out;
}

// Sizes are kept for the second level under these two names: "users/u1/stat" belongs to
// "users/u1", while "users" alone belongs to no own node.
std::optional<TreePath> ownNodeOf(const TreePath& path)
{
    if (path.size() >= 2 && (path[0] == "users" || path[0] == "multiplayer"))
        return path.prefix(2);
    return std::nullopt;
}

size_t TreeView::ownNodeBytes(const TreePath& node)
{
    auto st = m_sql.prepare("SELECT bytes FROM own_size WHERE node = ?1");
    st.bind(1, node.storageKey());
    return st.step() ? static_cast<size_t>(st.integer(0)) : 0;
}

bool TreeView::indexed(const TreePath& path, const TreeQuery& q) const
{
    int indexId = -1;
    return indexFor(path, q, &indexId) != nullptr;
}

// Without a fitting index the whole node is loaded and charged to the leaf budget; with one, only
// the children that are kept.
Children TreeView::query(const TreePath& path, const TreeQuery& q)
{
    int indexId = -1;
    if (!indexFor(path, q, &indexId))
        return q.apply(get(path));

    // Bounds as (rank, num, str) rows, matching the index's order.
    auto bind = [](Statement& st, int flag, const std::optional<Json>& bound) {
        // A flag of 0 switches the condition off in the SQL, so the three values after it can stay
        // unbound.
        if (!bound) {
            st.bind(flag, int64_t(0));
            return;
        }
        SortKey k = sortKeyOf(*bound);
        st.bind(flag, int64_t(1)).bind(flag + 1, int64_t(k.rank)).bind(flag + 2, k.num).bind(flag + 3, k.str);
    };
    // limitToLast walks the index backwards so that LIMIT keeps the last rows; the keys are turned
    // round again below.
    const bool fromEnd = q.limitToLast.has_value();
    auto st = fromEnd ? m_sql.prepare(
                            "SELECT key FROM child_order WHERE index_id = ?1 AND parent = ?2"
                            " AND (?3 = 0 OR (rank, num, str) >= (?4, ?5, ?6))"
                            " AND (?7 = 0 OR (rank, num, str) <= (?8, ?9, ?10))"
                            " ORDER BY rank DESC, num DESC, str DESC, kclass DESC, kint DESC, key DESC LIMIT ?11")
                      : m_sql.prepare(
                            "SELECT key FROM child_order WHERE index_id = ?1 AND parent = ?2"
                            " AND (?3 = 0 OR (rank, num, str) >= (?4, ?5, ?6))"
                            " AND (?7 = 0 OR (rank, num, str) <= (?8, ?9, ?10))"
                            " ORDER BY rank, num, str, kclass, kint, key LIMIT ?11");
    st.bind(1, int64_t(indexId)).bind(2, path.storageKey());
    // equalTo serves as both bounds. The comparison leaves out the key columns, so all children
    // with an equal value are taken.
    bind(st, 3, q.equalTo ? q.equalTo : q.startAt);
    bind(st, 7, q.equalTo ? q.equalTo : q.endAt);
    // SQLite reads a negative LIMIT as none.
    int64_t limit = q.limitToLast ? int64_t(*q.limitToLast) : q.limitToFirst ? int64_t(*q.limitToFirst) : -1;
    st.bind(11, limit);
    std::vector<std::string> keys;
    while (st.step())
        keys.push_back(st.text(0));
    if (fromEnd)
        std::reverse(keys.begin(), keys.end());
    Children out;
    out.reserve(keys.size());
    // The keys and the children are read in the same transaction, so a listed child is still
    // there.
    for (auto& key : keys) {
        Json child = get(path.child(key));
        out.emplace_back(std::move(key), std::move(child));
    }
    return out;
}

// ---- TreeWriter ----

void TreeWriter::set(const TreePath& path, const Json& value)
{
    const std::string enc = path.storageKey();
    const auto own = ownNodeOf(path);
    const std::string ownEnc = own ? own->storageKey() : std::string();
    // The sizes of the top node (and of the own node) move by what goes and what comes; the rows that go
    // are counted first: the subtree, and a leaf on the path above it.
    LeafTotals removed;
    int64_t ownRemoved = 0;
    if (!path.isRoot()) {
        removed = leafTotals(m_sql, enc, upperBound(enc));
        ownRemoved = removed.bytes - removed.leaves * int64_t(ownEnc.size());
        for (size_t i = 1; i < path.size(); ++i) {
            const std::string above = path.prefix(i).storageKey();
            if (auto leaf = leafText(m_sql, above)) {
                removed.leaves += 1;
                removed.bytes += int64_t(above.size() + leaf->size());
                if (own && i >= 2)
                    ownRemoved += int64_t(above.size() - ownEnc.size() + leaf->size());
            }
        }
    }
    m_sql.prepare("DELETE FROM node WHERE path >= ?1 AND path < ?2").bind(1, enc).bind(2, upperBound(enc)).run();
    for (size_t i = 0; i < path.size(); ++i)
        m_sql.prepare("DELETE FROM node WHERE path = ?1").bind(1, path.prefix(i).storageKey()).run();
    LeafTotals added;
    insertLeaves(m_sql, enc, value, &added);
    if (path.isRoot()) {
        recountTopNodes();
    } else {
        m_sql.prepare("INSERT INTO top_size(node, leaves, bytes) VALUES(?1, ?2, ?3)"
                      " ON CONFLICT(node) DO UPDATE SET leaves = leaves + ?2, bytes = bytes + ?3")
            .bind(1, path.prefix(1).storageKey())
            .bind(2, added.leaves - removed.leaves)
            .bind(3, added.bytes - removed.bytes)
            .run();
    }
    if (own) {
        m_sql.prepare("INSERT INTO own_size(node, bytes) VALUES(?1, ?2)"
                      " ON CONFLICT(node) DO UPDATE SET bytes = bytes + ?2")
            .bind(1, ownEnc).bind(2, added.bytes - added.leaves * int64_t(ownEnc.size()) - ownRemoved).run();
    } else if (path.isRoot() || path[0] == "users" || path[0] == "multiplayer") {
        recountOwnNodes(path);
    }
    reindex(path);
}

void TreeWriter::recountTopNodes()
{
    m_sql.exec("DELETE FROM top_size");
    // A top node's key is the stored path up to its second separator.
    m_sql.exec("INSERT INTO top_size(node, leaves, bytes)"
               " SELECT substr(path, 1, instr(substr(path, 2) || char(31), char(31))) AS top, count(*),"
               " sum(length(CAST(path AS BLOB)) + length(CAST(value AS BLOB))) FROM node WHERE path <> '' GROUP BY top");
}

// Counts from the stored leaves again for the tops at or below `above`: the root covers both,
// "users" only itself. Old rows go first, so that nodes that no longer exist leave no size behind.
void TreeWriter::recountOwnNodes(const TreePath& above)
{
    for (const char* top : {"users", "multiplayer"}) {
        const TreePath root = *TreePath::parse(top);
        if (!above.contains(root))
            continue;
        const std::string enc = root.storageKey();
        m_sql.prepare("DELETE FROM own_size WHERE node >= ?1 AND node < ?2").bind(1, enc).bind(2, upperBound(enc)).run();
        for (const auto& key : childKeys(root)) {
            const std::string node = root.child(key).storageKey();
            m_sql.prepare("INSERT INTO own_size(node, bytes) VALUES(?1, ?2)")
                .bind(1, node).bind(2, leafBytes(m_sql, node, upperBound(node), node.size())).run();
        }
    }
}

// Tells two cases apart by depth: a write below a parent of the index touches one child's row,
// while a write at or above the parents rebuilds all rows in that region.
void TreeWriter::reindex(const TreePath& path)
{
    const auto& list = orderIndexes();
    for (size_t s = 0; s < list.size(); ++s) {
        const auto& ix = list[s];
        const TreePath field = *TreePath::parse(ix.field);
        const size_t m = ix.parent.size();
        // Brings one child's row in line with the stored leaves, deleting it when the child is
        // gone.
        auto refresh = [&](const TreePath& parent, const std::string& key) {
            const TreePath child = parent.child(key);
            if (!exists(child)) {
                m_sql.prepare("DELETE FROM child_order WHERE index_id = ?1 AND parent = ?2 AND key = ?3")
                    .bind(1, int64_t(s)).bind(2, parent.storageKey()).bind(3, key).run();
                return;
            }
            const TreePath at = child.joined(field);
            // Without a value at the ordering path the key keeps rank 0, that of null, so the
            // child still has a row to be counted and listed.
            SortKey k;
            if (auto leaf = leafText(m_sql, at.storageKey()))
                k = sortKeyOf(leafValue(*leaf));
            else if (exists(at))
                k = {5, 0, {}};
            // Mirrors keyLess() in two columns: "10" becomes (0, 10) and "abc" becomes (1, 0), so
            // integer keys come first.
            auto ik = integerKey(key);
            m_sql.prepare("INSERT OR REPLACE INTO child_order(index_id, parent, key, rank, num, str, kclass, kint)"
                          " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
                .bind(1, int64_t(s)).bind(2, parent.storageKey()).bind(3, key).bind(4, int64_t(k.rank))
                .bind(5, k.num).bind(6, k.str).bind(7, int64_t(ik ? 0 : 1)).bind(8, int64_t(ik ? *ik : 0))
                .run();
        };
        if (path.size() > m) {
            if (!matchesPattern(path, ix.parent, m))
                continue;
            // A write beside the ordering field can only make the child appear or vanish.
            const TreePath below = path.relativeTo(path.prefix(m + 1));
            // For "users", writing "name" leaves "stat/TotalKP" alone, but writing "stat" or
            // anything below "stat/TotalKP" can change it. In the first case the row is touched
            // only when its presence disagrees with the child's.
            if (!below.contains(field) && !field.contains(below)) {
                auto row = m_sql.prepare("SELECT 1 FROM child_order WHERE index_id = ?1 AND parent = ?2 AND key = ?3");
                row.bind(1, int64_t(s)).bind(2, path.prefix(m).storageKey()).bind(3, path[m]);
                if (row.step() == exists(path.prefix(m + 1)))
                    continue;
            }
            refresh(path.prefix(m), path[m]);
            continue;
        }
        if (!matchesPattern(path, ix.parent, path.size()))
            continue;
        // The write replaced a whole region holding parents of this index: rebuild their rows.
        const std::string enc = path.storageKey();
        m_sql.prepare("DELETE FROM child_order WHERE index_id = ?1 AND parent >= ?2 AND parent < ?3")
            .bind(1, int64_t(s)).bind(2, enc).bind(3, upperBound(enc)).run();
        // Goes down from `path` to the depth of the parents, through each existing key for "*" and
        // straight on for a fixed key. A missing parent has no child keys and so gets no rows.
        std::function<void(const TreePath&)> walk = [&](const TreePath& at) {
            if (at.size() == m) {
                for (const auto& key : childKeys(at))
                    refresh(at, key);
                return;
            }
            const std::string& want = ix.parent[at.size()];
            if (want == "*") {
                for (const auto& key : childKeys(at))
                    walk(at.child(key));
            } else {
                walk(at.child(want));
            }
        };
        walk(path);
    }
}

// ---- TreeStore ----

TreeStore::TreeStore(const std::string& file) : m_file(file)
{
    m_writer = std::make_unique<Sql>(file);
    m_writer->exec("PRAGMA journal_mode=WAL");
    m_writer->exec("PRAGMA synchronous=FULL");
    // Checkpoints run on their own thread (checkpointLoop) so that commits never wait for one.
    m_writer->exec("PRAGMA wal_autocheckpoint=0");
    m_writer->exec(kSchema);
    std::string stored;
    {
        auto st = m_writer->prepare("SELECT value FROM meta WHERE name = 'order_indexes'");
        if (st.step())
            stored = st.text(0);
    }
    {
        if (stored != orderIndexSignature()) {
            m_writer->exec("BEGIN IMMEDIATE");
            TreeWriter(*m_writer).rebuildOrderIndexes();
            m_writer->prepare("INSERT OR REPLACE INTO meta(name, value) VALUES('order_indexes', ?1)")
                .bind(1, orderIndexSignature()).run();
            m_writer->exec("COMMIT");
        }
    }
    {
        auto st = m_writer->prepare("SELECT 1 FROM meta WHERE name = 'own_sizes'");
        if (!st.step()) {
            m_writer->exec("BEGIN IMMEDIATE");
            TreeWriter(*m_writer).recountOwnNodes(TreePath());
            m_writer->exec("INSERT OR REPLACE INTO meta(name, value) VALUES('own_sizes', '1')");
            m_writer->exec("COMMIT");
        }
    }
    {
        // A folder of an older build has no top sizes yet.
        auto st = m_writer->prepare("SELECT 1 FROM meta WHERE name = 'top_sizes'");
        if (!st.step()) {
            m_writer->exec("BEGIN IMMEDIATE");
            TreeWriter(*m_writer).recountTopNodes();
            m_writer->exec("INSERT OR REPLACE INTO meta(name, value) VALUES('top_sizes', '1')");
            m_writer->exec("COMMIT");
        }
    }
    quarantineUnservableKeys();
    for (int i = 0; i < 8; ++i) {
        auto r = std::make_unique<Sql>(file);
        r->exec("PRAGMA query_only=1");
        r->exec("PRAGMA cache_size=-32768");
        r->exec("PRAGMA mmap_size=268435456");
        m_readers.push_back(std::move(r));
    }
    m_thread = std::thread([this] { writerLoop(); });
    m_checkpointer = std::thread([this] { checkpointLoop(); });
}

// Keys stored before the key rule was strict (or written by other tools) could never be written out as
// JSON: their rows move to the quarantine table, out of every read, and the operator is told.
void TreeStore::quarantineUnservableKeys()
{
    std::vector<std::pair<std::string, std::string>> bad;
    {
        auto st = m_writer->prepare("SELECT path, value FROM node");
        while (st.step()) {
            const std::string path = st.text(0);
            // "" is the root; every other path is a run of (separator, key).
            bool ok = path.empty() || path[0] == '\x1f';
            for (size_t i = 1; ok && i <= path.size() && !path.empty();) {
                size_t j = path.find('\x1f', i);
                if (j == std::string::npos)
                    j = path.size();
                ok = TreePath::validKey(std::string_view(path).substr(i, j - i));
                i = j + 1;
            }
            if (!ok)
                bad.emplace_back(path, st.text(1));
        }
    }
    if (bad.empty())
        return;
    m_writer->exec("BEGIN IMMEDIATE");
    for (const auto& [path, value] : bad) {
        m_writer->prepare("INSERT OR REPLACE INTO quarantine(path, value, found_ms) VALUES(CAST(?1 AS BLOB), ?2, ?3)")
            .bind(1, path).bind(2, value)
            .bind(3, int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now().time_since_epoch()).count()))
            .run();
        m_writer->prepare("DELETE FROM node WHERE path = ?1").bind(1, path).run();
    }
    TreeWriter(*m_writer).rebuildOrderIndexes();
    TreeWriter(*m_writer).recountOwnNodes(TreePath());
    TreeWriter(*m_writer).recountTopNodes();
    m_writer->exec("COMMIT");
    std::cerr << "orbitune-cloud: " << bad.size()
              << " stored values have keys that cannot be served; they were moved to the quarantine table:";
    for (size_t i = 0; i < bad.size() && i < 10; ++i) {
        std::string shown;
        for (unsigned char c : bad[i].first) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            shown += c == 0x1f ? std::string("/") : c < 0x20 || c >= 0x7f ? std::string(hex) : std::string(1, char(c));
        }
        std::cerr << (i ? ", " : " ") << shown;
    }
    std::cerr << (bad.size() > 10 ? ", ..." : "") << std::endl;
}

void TreeStore::checkpointLoop()
{
    // A connection of its own, since the others are in use by the writer and the readers.
    Sql conn(m_file);
    std::unique_lock lk(m_jobsMutex);
    while (!m_stopping) {
        // Sleeps up to 250 ms, or until the destructor wakes it. The lock is released for the
        // checkpoint so that write() can go on queueing jobs; PASSIVE does not wait for readers or
        // writers.
        m_checkpointWake.wait_for(lk, std::chrono::milliseconds(250));
        lk.unlock();
        try {
            conn.exec("PRAGMA wal_checkpoint(PASSIVE)");
        } catch (const std::exception&) {
            // A busy database is checkpointed next time.
        }
        lk.lock();
    }
}

TreeStore::~TreeStore()
{
    {
        // The flag is set under the lock so that a thread about to wait cannot miss it. Jobs
        // already queued are still run before the writer ends.
        std::lock_guard lk(m_jobsMutex);
        m_stopping = true;
    }
    m_jobsReady.notify_all();
    m_checkpointWake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    if (m_checkpointer.joinable())
        m_checkpointer.join();
}

// The listener runs on the writer thread, so it must not call write(), which would wait for that
// same thread.
void TreeStore::setCommitListener(std::function<void(const std::vector<Change>&)> listener)
{
    std::lock_guard lk(m_jobsMutex);
    m_commitListener = std::move(listener);
}

// Waits while all connections are taken. The transaction makes all reads of `fn` see one state of
// the tree, whatever is committed meanwhile.
void TreeStore::read(const std::function<void(TreeView&)>& fn)
{
    std::unique_ptr<Sql> conn;
    {
        std::unique_lock lk(m_readersMutex);
        m_readersFree.wait(lk, [&] { return !m_readers.empty(); });
        conn = std::move(m_readers.back());
        m_readers.pop_back();
    }
    auto giveBack = [&] {
        {
            std::lock_guard lk(m_readersMutex);
            m_readers.push_back(std::move(conn));
        }
        m_readersFree.notify_one();
    };
    try {
        conn->exec("BEGIN");
        TreeView view(*conn);
        fn(view);
        conn->exec("COMMIT");
    } catch (...) {
        // A failing rollback is swallowed so that the first exception reaches the caller; the
        // connection goes back to the pool either way.
        try {
            conn->exec("ROLLBACK");
        } catch (...) {
        }
        giveBack();
        throw;
    }
    giveBack();
}

// Returns once the batch is committed, and rethrows what `op` threw. The caller is blocked
// meanwhile, so `op` may refer to its local variables, but it runs on the writer thread and must
// not call write() itself.
void TreeStore::write(std::function<void(TreeWriter&)> op)
{
    std::future<void> done;
    {
        std::lock_guard lk(m_jobsMutex);
        if (m_stopping)
            throw std::runtime_error("store is closing");
        m_jobs.push_back({std::move(op), {}});
        // Taken under the lock, because the writer may carry the job off as soon as the lock is
        // free.
        done = m_jobs.back().done.get_future();
    }
    m_jobsReady.notify_one();
    done.get();
}

void TreeStore::writerLoop()
{
    std::unique_lock lk(m_jobsMutex);
    size_t lastBatch = 0;
    for (;;) {
        m_jobsReady.wait(lk, [&] { return m_stopping || !m_jobs.empty(); });
        // An empty queue after the wait means that the store is stopping.
        if (m_jobs.empty())
            return;
        // Writers answered by the last commit are usually about to send their next write: a short wait
        // for them makes the next commit carry many writes for the price of one disk flush.
        const size_t expected = lastBatch / 2;
        if (m_jobs.size() < expected)
            m_jobsReady.wait_for(lk, std::chrono::microseconds(700),
                                 [&] { return m_stopping || m_jobs.size() >= expected; });
        lastBatch = m_jobs.size();
        std::deque<Job> batch;
        // Emptying the queue and releasing the lock lets new writes gather while this batch runs.
        batch.swap(m_jobs);
        lk.unlock();
        runBatch(batch);
        lk.lock();
    }
}

void TreeStore::runBatch(std::deque<Job>& batch)
{
    std::vector<std::exception_ptr> errors(batch.size());
    std::vector<Change> changes;
    try {
        m_writer->exec("BEGIN IMMEDIATE");
        for (size_t i = 0; i < batch.size(); ++i) {
            // One savepoint per job, so that a job that throws is undone alone and the others are
            // still committed.
            m_writer->exec("SAVEPOINT op");
            TreeWriter w(*m_writer);
            try {
                batch[i].op(w);
                m_writer->exec("RELEASE op");
                // Taken only after the release, so a job that failed announces nothing.
                for (auto& c : w.takeChanges())
                    changes.push_back(std::move(c));
            } catch (...) {
                errors[i] = std::current_exception();
                // ROLLBACK TO leaves the savepoint open, so it has to be released as well. If
                // either throws, the outer handler fails the whole batch.
                m_writer->exec("ROLLBACK TO op");
                m_writer->exec("RELEASE op");
            }
        }
        m_writer->exec("COMMIT");
    } catch (...) {
        try {
            m_writer->exec("ROLLBACK");
        } catch (...) {
        }
        auto failure = std::make_exception_ptr(std::runtime_error("storage failure"));
        // Nothing was stored, so jobs that had succeeded must report the failure too, and no
        // change may be announced.
        for (auto& e : errors)
            e = failure;
        changes.clear();
    }
    if (!changes.empty()) {
        std::function<void(const std::vector<Change>&)> listener;
        {
            // Copied under the lock and called without it, so write() and setCommitListener() are
            // not held up by a slow listener.
            std::lock_guard lk(m_jobsMutex);
            listener = m_commitListener;
        }
        // The commit stands whatever the listener does; a failure there must not end the writer.
        try {
            if (listener)
                listener(changes);
        } catch (const std::exception& e) {
            std::cerr << "orbitune-cloud: announcing a commit failed: " << e.what() << std::endl;
        }
    }
    // Comes last: when write() returns, the listener has already been called for its changes.
    for (size_t i = 0; i < batch.size(); ++i) {
        if (errors[i])
            batch[i].done.set_exception(errors[i]);
        else
            batch[i].done.set_value();
    }
}

std::string TreeStore::newPushKey()
{
    // The realtime database's push ids: 8 characters of milliseconds, then 12 random characters that
    // count up within one millisecond, so keys sort by creation time.
    static const char alphabet[] = "-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
    std::lock_guard lk(m_pushMutex);
    int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch()).count();
    // Covers a clock that went back as well as a second key in one millisecond: the last time is
    // kept and the random digits are raised by one in base 64, so that ..., 5, 63 becomes ..., 6,
    // 0.
    if (now <= m_lastPushMs) {
        now = m_lastPushMs;
        int i = 11;
        while (i >= 0 && m_lastRandom[i] == 63)
            m_lastRandom[i--] = 0;
        if (i >= 0)
            ++m_lastRandom[i];
    } else {
        for (auto& r : m_lastRandom)
            r = static_cast<unsigned char>(randombytes_uniform(64));
    }
    m_lastPushMs = now;
    std::string key(20, ' ');
    int64_t t = now;
    // Writes the time in base 64 from the right. The alphabet is in ascending byte order, so
    // comparing keys as text compares their times: 64 gives "------0-", which sorts after
    // "-------z" for 63.
    for (int i = 7; i >= 0; --i) {
        key[i] = alphabet[t % 64];
        t /= 64;
    }
    for (int i = 0; i < 12; ++i)
        key[8 + i] = alphabet[m_lastRandom[i]];
    return key;
}

} // namespace cloud
