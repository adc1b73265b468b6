#pragma once
// The durable JSON tree (and, in the same SQLite file, the account and inbox tables). The tree is kept as
// one row per leaf value keyed by its encoded path, plus order indexes for the children that the game
// queries in order. Reads run on a small pool of connections, each inside one read transaction; writes run
// on one writer thread that commits concurrent writes together (group commit, WAL with synchronous=FULL)
// and returns to each caller only once its transaction is on disk.
#include "read_budget.h"
#include "tree_path.h"
#include "tree_query.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace cloud {

class Sql;

// One committed change, as the event streams announce it: a replace (put) or an update of named children
// (patch; its data's keys may be relative paths).
struct Change {
    TreePath path;
    Json data;
    bool patch = false;
};

// The player's own node a path lies in (users/{uid} or multiplayer/{uid}), if any. The store keeps the
// size of each, so that a quota costs no scan.
std::optional<TreePath> ownNodeOf(const TreePath& path);

// A consistent view of the tree within one transaction.
class TreeView {
public:
    explicit TreeView(Sql& sql) : m_sql(sql) {}
    Json get(const TreePath& path);                 // null when absent
    bool exists(const TreePath& path);
    Json shallow(const TreePath& path);             // children as true (objects) or their plain value
    Children query(const TreePath& path, const TreeQuery& query);
    bool indexed(const TreePath& path, const TreeQuery& query) const;   // query() answers from an order index
    size_t childCount(const TreePath& path);
    // An own node's stored bytes: its leaves' keys (below the node) and value texts.
    size_t ownNodeBytes(const TreePath& node);
    std::vector<std::string> childKeys(const TreePath& path);
    Sql& sql() { return m_sql; }
    // The most leaves get(), shallow() and query() may read from now on in this view; beyond them they
    // throw ApiError 400, so that no single request builds an answer of unbounded size.
    void limitLeaves(size_t leaves) { m_leavesLeft = leaves; }
    // From now on every leaf read in this view reserves its memory in `hold` first (see ReadBudget).
    void chargeTo(ReadBudget::Hold* hold) { m_hold = hold; }
    // Before a node is read whole: reserves at once what reading it will hold, from the sizes of its stored
    // leaves (so a read that cannot fit is refused before any of it is read), and charges nothing more.
    // The root and top nodes are sized from their kept totals, without a scan.
    void reserveWhole(const TreePath& path);

protected:
    void spendLeaf(size_t bytes);   // `bytes`: the leaf's path and value text
    Sql& m_sql;
    size_t m_leavesLeft = SIZE_MAX;
    ReadBudget::Hold* m_hold = nullptr;
};

class TreeWriter : public TreeView {
public:
    using TreeView::TreeView;
    void set(const TreePath& path, const Json& value);   // replaces the node; null removes it
    void announce(Change change) { m_changes.push_back(std::move(change)); }
    std::vector<Change> takeChanges() { return std::move(m_changes); }
    void rebuildOrderIndexes() { reindex(TreePath()); }
    void recountOwnNodes(const TreePath& above);   // the sizes of every own node at or below `above`
    void recountTopNodes();                        // the leaves and bytes of every top node

private:
    void reindex(const TreePath& path);
    std::vector<Change> m_changes;
};

class TreeStore {
public:
    explicit TreeStore(const std::string& file);
    ~TreeStore();

    void read(const std::function<void(TreeView&)>& fn);
    // Runs `op` in the next group transaction and returns once it is committed. An exception from `op`
    // undoes only that op and is rethrown here.
    void write(std::function<void(TreeWriter&)> op);
    // Called on the writer thread after each commit with the announced changes, before the callers return.
    void setCommitListener(std::function<void(const std::vector<Change>&)> listener);
    // A new push key: 20 characters that sort by creation time, unique within this store.
    std::string newPushKey();

private:
    struct Job {
        std::function<void(TreeWriter&)> op;
        std::promise<void> done;
    };
    struct Reader;
    void writerLoop();
    void checkpointLoop();
    void runBatch(std::deque<Job>& batch);
    void quarantineUnservableKeys();

    std::string m_file;
    std::unique_ptr<Sql> m_writer;
    std::mutex m_readersMutex;
    std::condition_variable m_readersFree;
    std::vector<std::unique_ptr<Sql>> m_readers;
    std::mutex m_jobsMutex;
    std::condition_variable m_jobsReady;
    std::condition_variable m_checkpointWake;
    std::deque<Job> m_jobs;
    bool m_stopping = false;
    std::function<void(const std::vector<Change>&)> m_commitListener;
    std::mutex m_pushMutex;
    int64_t m_lastPushMs = 0;
    unsigned char m_lastRandom[12] = {};
    std::thread m_thread;
    std::thread m_checkpointer;
};

} // namespace cloud
