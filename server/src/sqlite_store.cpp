// SQLite implementation of Store: one database file in WAL mode, a pool of connections so that
// request threads read in parallel, prepared statements cached per connection.
#include "store.h"

#include "internal/store_common.h"

#include <sqlite3.h>

#include <mutex>
#include <stdexcept>
#include <unordered_map>

namespace orbitune::web {
namespace {

using storage::joinAnswers;
using storage::splitAnswers;

constexpr const char *kSchema = R"sql(
CREATE TABLE IF NOT EXISTS clips(
  youtube_id TEXT PRIMARY KEY,
  title TEXT NOT NULL,
  genre TEXT NOT NULL,
  year INTEGER NOT NULL,
  artist_mbid TEXT NOT NULL DEFAULT '',
  license_id INTEGER NOT NULL DEFAULT 0,
  ranked INTEGER NOT NULL DEFAULT 0,
  error_count INTEGER NOT NULL DEFAULT 0,
  retired INTEGER NOT NULL DEFAULT 0,
  retired_at INTEGER NOT NULL DEFAULT 0,
  restored_after INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS clips_by_genre ON clips(genre, year);
CREATE INDEX IF NOT EXISTS clips_by_artist ON clips(artist_mbid);
CREATE TABLE IF NOT EXISTS questions(
  id INTEGER PRIMARY KEY,
  youtube_id TEXT NOT NULL REFERENCES clips(youtube_id),
  title TEXT NOT NULL,
  answers TEXT NOT NULL,
  correct_answer INTEGER NOT NULL,
  difficulty INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS questions_by_clip ON questions(youtube_id);
CREATE TABLE IF NOT EXISTS artists(
  mbid TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  genre_tag_id INTEGER NOT NULL,
  artist_rank INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS tournaments(
  id INTEGER PRIMARY KEY,
  type TEXT NOT NULL,
  genre_tag_id INTEGER NOT NULL,
  body TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS feedback(
  id INTEGER PRIMARY KEY,
  email TEXT NOT NULL,
  subject TEXT NOT NULL,
  message TEXT NOT NULL,
  received_at INTEGER NOT NULL,
  bytes INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS video_errors(
  id INTEGER PRIMARY KEY,
  youtube_id TEXT NOT NULL,
  error TEXT NOT NULL,
  question TEXT NOT NULL,
  received_at INTEGER NOT NULL,
  installation TEXT NOT NULL DEFAULT '',
  network TEXT NOT NULL DEFAULT '',
  bytes INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS video_errors_by_clip ON video_errors(youtube_id);
CREATE TABLE IF NOT EXISTS meta(
  key TEXT PRIMARY KEY,
  value INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS duels(
  id TEXT PRIMARY KEY,
  code TEXT NOT NULL UNIQUE,
  challenger TEXT NOT NULL,
  opponent TEXT NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL,
  finished INTEGER NOT NULL DEFAULT 0,
  winner TEXT NOT NULL DEFAULT '',
  body TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS duels_by_challenger ON duels(challenger, created_at);
CREATE INDEX IF NOT EXISTS duels_by_opponent ON duels(opponent, created_at);
)sql";

constexpr const char *kDuelColumns = "SELECT id, code, created_at, expires_at, finished, winner, body FROM duels ";

// The first bump creates the row with 1 and later ones add 1. Run it in the same transaction as
// the change it announces, so that no reader sees the new version with the old bank.
constexpr const char *kBumpVersion =
    "INSERT INTO meta(key, value) VALUES('bank_version', 1) "
    "ON CONFLICT(key) DO UPDATE SET value = value + 1";

// Reads one counter of the meta table (0 when missing).
constexpr const char *kMetaValue = "SELECT COALESCE((SELECT value FROM meta WHERE key = ?1), 0)";
constexpr const char *kMetaAdd =
    "INSERT INTO meta(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = value + excluded.value";


// Borrows a statement from the connection's cache for one use and does not finalize it. Two live
// Statements with the same SQL on one connection would share a cursor and bindings, so let one end
// before preparing that text again.
class Statement {
public:
    Statement(sqlite3 *db, sqlite3_stmt *stmt) : db_(db), stmt_(stmt) {}
    Statement(const Statement &) = delete;
    // Without the reset, the next user of the cached statement could not bind, and an unfinished
    // SELECT would keep its read transaction open.
    ~Statement() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }

    // Parameters count from 1, columns from 0. SQLITE_TRANSIENT makes SQLite copy the text, so a
    // temporary such as the result of joinAnswers() may be bound.
    Statement &bind(int index, const std::string &text) {
        check(sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Statement &bind(int index, std::int64_t value) {
        check(sqlite3_bind_int64(stmt_, index, value));
        return *this;
    }
    // True while a row is available.
    bool step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(db_));
    }
    void run() {
        while (step()) {
        }
    }
    // SQL NULL becomes an empty string. The byte count is asked for after the text, since fetching
    // the text may convert the value and change its length.
    std::string text(int column) const {
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, column));
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
    }
    int integer(int column) const { return sqlite3_column_int(stmt_, column); }
    std::int64_t integer64(int column) const { return sqlite3_column_int64(stmt_, column); }

private:
    void check(int rc) {
        if (rc != SQLITE_OK) throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(db_));
    }
    sqlite3 *db_;
    sqlite3_stmt *stmt_;
};

class Connection {
public:
    explicit Connection(const std::filesystem::path &path) {
        const int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                       nullptr);
        if (rc != SQLITE_OK) {
            // A failed open usually still yields a handle, which carries the message and has to be
            // closed. The message is copied first because closing frees it.
            std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw std::runtime_error("cannot open database " + path.string() + ": " + message);
        }
        // A statement that meets another connection's lock waits up to five seconds before it
        // fails as busy.
        sqlite3_busy_timeout(db_, 5000);
        // WAL lets readers go on while one connection writes. Foreign keys are a setting of the
        // connection and not of the file, so each new connection has to turn them on.
        exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;");
    }
    Connection(const Connection &) = delete;
    ~Connection() {
        // Statements go first: sqlite3_close refuses to close a handle that still has unfinalized
        // ones.
        for (auto &[sql, stmt] : statements_) sqlite3_finalize(stmt);
        sqlite3_close(db_);
    }

    void exec(const char *sql) {
        char *error = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            // SQLite allocated this message, so it is copied and then freed before the throw.
            std::string message = error ? error : "unknown error";
            sqlite3_free(error);
            throw std::runtime_error("database: " + message);
        }
    }

    sqlite3 *handle() const { return db_; }

    // The SQL text is the cache key and entries stay until the connection closes. Values therefore
    // belong in parameters; written into the text, each new value would add another statement. A
    // failed prepare throws before anything is cached.
    Statement prepare(const std::string &sql) {
        auto it = statements_.find(sql);
        if (it == statements_.end()) {
            sqlite3_stmt *stmt = nullptr;
            if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
                throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(db_));
            it = statements_.emplace(sql, stmt).first;
        }
        return Statement(db_, it->second);
    }

private:
    sqlite3 *db_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt *> statements_;
};



// Three tags give " WHERE genre_tag_id IN (?,?,?)" for that column, with parameters 1 to 3 left
// for the caller to bind in order. An empty list gives no condition, so it selects all rows rather
// than none.
std::string genreFilter(const std::string &column, const std::vector<int> &tags) {
    if (tags.empty()) return std::string();
    std::string sql = " WHERE " + column + " IN (";
    for (size_t i = 0; i < tags.size(); ++i) sql += i ? ",?" : "?";
    return sql + ")";
}

// The table name becomes part of the SQL text and must be a fixed name from the code; the column
// name is bound as a value.
bool hasColumn(Connection &c, const std::string &table, const std::string &column) {
    auto s = c.prepare("SELECT 1 FROM pragma_table_info('" + table + "') WHERE name = ?1");
    s.bind(1, column);
    return s.step();
}

// Databases made before clips were retired by distinct installations get the new columns. A
// clip the old rule had retired (three reports of any origin) stays retired, so that the
// operator decides with `restore` rather than an upgrade serving it again.
void upgrade(Connection &c) {
    // Older databases count their kept bytes once; the counters follow every write from then on.
    if (!hasColumn(c, "feedback", "bytes"))
        c.exec("ALTER TABLE feedback ADD COLUMN bytes INTEGER NOT NULL DEFAULT 0;"
               "UPDATE feedback SET bytes = length(CAST(email AS BLOB)) + length(CAST(subject AS BLOB)) + "
               "length(CAST(message AS BLOB));");
    if (!hasColumn(c, "video_errors", "installation"))
        c.exec("ALTER TABLE video_errors ADD COLUMN installation TEXT NOT NULL DEFAULT ''");
    if (!hasColumn(c, "clips", "retired")) {
        c.exec("ALTER TABLE clips ADD COLUMN retired INTEGER NOT NULL DEFAULT 0;"
               "ALTER TABLE clips ADD COLUMN retired_at INTEGER NOT NULL DEFAULT 0;"
               "ALTER TABLE clips ADD COLUMN restored_after INTEGER NOT NULL DEFAULT 0;"
               "UPDATE clips SET retired = 1 WHERE error_count >= 3;");
    }
    if (!hasColumn(c, "video_errors", "network"))
        c.exec("ALTER TABLE video_errors ADD COLUMN network TEXT NOT NULL DEFAULT '';"
               "ALTER TABLE video_errors ADD COLUMN bytes INTEGER NOT NULL DEFAULT 0;"
               "UPDATE video_errors SET bytes = length(CAST(youtube_id AS BLOB)) + length(CAST(error AS BLOB)) + "
               "length(CAST(question AS BLOB)) + length(CAST(installation AS BLOB));");
    c.exec("INSERT OR IGNORE INTO meta(key, value) SELECT 'feedback_bytes', COALESCE(SUM(bytes), 0) FROM feedback;"
           "INSERT OR IGNORE INTO meta(key, value) SELECT 'video_errors_bytes', COALESCE(SUM(bytes), 0) FROM video_errors;");
}

std::int64_t metaValue(Connection &c, const std::string &key) {
    auto s = c.prepare(kMetaValue);
    s.bind(1, key);
    return s.step() ? s.integer64(0) : 0;
}

void metaAdd(Connection &c, const std::string &key, std::int64_t amount) {
    auto s = c.prepare(kMetaAdd);
    s.bind(1, key).bind(2, amount);
    s.run();
}

// Counts a new row's bytes against the table's cap and drops the oldest rows while over it.
// `table` is one of ours, never outside text.
void keepWithinCap(Connection &c, const std::string &table, std::int64_t added, std::int64_t capBytes) {
    const std::string bytesKey = table + "_bytes";
    metaAdd(c, bytesKey, added);
    std::int64_t kept = metaValue(c, bytesKey);
    std::int64_t dropped = 0, droppedBytes = 0;
    while (kept - droppedBytes > capBytes) {
        std::vector<std::pair<std::int64_t, std::int64_t>> oldest;
        {
            auto s = c.prepare("SELECT id, bytes FROM " + table + " ORDER BY id LIMIT 256");
            while (s.step()) oldest.emplace_back(s.integer64(0), s.integer64(1));
        }
        if (oldest.empty()) break;
        std::int64_t last = 0;
        for (const auto &[id, bytes] : oldest) {
            if (kept - droppedBytes <= capBytes) break;
            last = id;
            droppedBytes += bytes;
            ++dropped;
        }
        auto s = c.prepare("DELETE FROM " + table + " WHERE id <= ?1");
        s.bind(1, last);
        s.run();
    }
    if (dropped) {
        metaAdd(c, bytesKey, -droppedBytes);
        metaAdd(c, table + "_dropped", dropped);
    }
}

DuelRecord duelOf(const Statement &s) {
    DuelRecord d;
    d.id = s.text(0);
    d.code = s.text(1);
    d.createdAt = s.integer64(2);
    d.expiresAt = s.integer64(3);
    d.finished = s.integer(4) != 0;
    d.winner = s.text(5);
    storage::readDuelBody(s.text(6), d);
    return d;
}

class SqliteStore final : public Store {
public:
    explicit SqliteStore(std::filesystem::path path) : path_(std::move(path)) {
        // Schema and upgrade run once, on the first connection; those opened later rely on them. A
        // database that cannot be opened or upgraded makes the constructor throw.
        auto first = std::make_unique<Connection>(path_);
        {
            // The write lock is taken at the start, so of two processes opening the same file one
            // waits and then finds the columns in place. The block ends the transaction before the
            // connection moves into the pool.
            storage::Transaction t(*first, "BEGIN IMMEDIATE");
            first->exec(kSchema);
            upgrade(*first);
            t.commit();
        }
        idle_.push_back(std::move(first));
    }

    // Retired clips are included and marked; QuestionIndex is what leaves them out. A clip without
    // questions gives no row in the join.
    std::vector<BankQuestion> bankQuestions() override {
        Lease c(*this);
        auto s = c->prepare(
            "SELECT c.youtube_id, q.title, q.answers, q.correct_answer, q.difficulty, c.year, c.license_id, c.ranked, "
            "c.genre, c.artist_mbid, c.retired FROM questions q JOIN clips c ON c.youtube_id = q.youtube_id "
            "ORDER BY q.id");
        std::vector<BankQuestion> out;
        while (s.step()) {
            BankQuestion b;
            QuestionRecord &q = b.question;
            q.youtubeId = s.text(0);
            q.title = s.text(1);
            // The answers share one text column, written with joinAnswers() in importBank(), so
            // the two functions must agree on the format.
            q.answers = splitAnswers(s.text(2));
            q.correctAnswer = s.integer(3);
            q.difficulty = s.integer(4);
            q.year = s.integer(5);
            q.licenseId = s.integer(6);
            q.ranked = s.integer(7);
            b.genre = s.text(8);
            b.artistMbid = s.text(9);
            b.retired = s.integer(10) != 0;
            out.push_back(std::move(b));
        }
        return out;
    }

    std::int64_t bankVersion() override {
        Lease c(*this);
        auto s = c->prepare("SELECT value FROM meta WHERE key = 'bank_version'");
        // No row means that nothing has bumped the version yet. The 0 still differs from the -1 a
        // QuestionCache starts with.
        return s.step() ? s.integer(0) : 0;
    }

    std::vector<ArtistRecord> artists(const std::vector<int> &genreTagIds) override {
        Lease c(*this);
        // The text depends only on the number of tags, so requests with equally many tags share a
        // cached statement. The rows come in no promised order; chooseArtists() does the ordering.
        auto s = c->prepare("SELECT mbid, name, genre_tag_id, artist_rank FROM artists" +
                            genreFilter("genre_tag_id", genreTagIds));
        for (size_t i = 0; i < genreTagIds.size(); ++i) s.bind(static_cast<int>(i) + 1, genreTagIds[i]);
        std::vector<ArtistRecord> out;
        while (s.step()) out.push_back({s.text(0), s.text(1), s.integer(2), s.integer(3)});
        return out;
    }

    // A tournament with tag 0 passes any genre filter, and an empty tag list returns all
    // tournaments of the type.
    std::vector<std::string> tournaments(const std::string &type, const std::vector<int> &genreTagIds) override {
        Lease c(*this);
        std::string sql = "SELECT body FROM tournaments WHERE type = ?1";
        if (!genreTagIds.empty()) {
            sql += " AND (genre_tag_id = 0 OR genre_tag_id IN (";
            // A plain ? takes the number after the highest one so far. With two tags the type is
            // ?1 and the tags are 2 and 3, which is why the binding below starts at i + 2.
            for (size_t i = 0; i < genreTagIds.size(); ++i) sql += i ? ",?" : "?";
            sql += "))";
        }
        auto s = c->prepare(sql + " ORDER BY id");
        s.bind(1, type);
        for (size_t i = 0; i < genreTagIds.size(); ++i) s.bind(static_cast<int>(i) + 2, genreTagIds[i]);
        std::vector<std::string> out;
        while (s.step()) out.push_back(s.text(0));
        return out;
    }

    std::optional<ClipRecord> clip(const std::string &youtubeId) override {
        Lease c(*this);
        auto s = c->prepare(
            "SELECT youtube_id, title, genre, year, artist_mbid, license_id, ranked, retired FROM clips "
            "WHERE youtube_id = ?1");
        s.bind(1, youtubeId);
        if (!s.step()) return std::nullopt;
        ClipRecord r;
        r.youtubeId = s.text(0);
        r.title = s.text(1);
        r.genre = s.text(2);
        r.year = s.integer(3);
        r.artistMbid = s.text(4);
        r.licenseId = s.integer(5);
        r.ranked = s.integer(6);
        r.retired = s.integer(7) != 0;
        return r;
    }

    // Counts all reports since the clip was added, whatever their age or origin; restoring the
    // clip does not lower it. An unknown clip gives 0.
    int errorCount(const std::string &youtubeId) override {
        Lease c(*this);
        auto s = c->prepare("SELECT error_count FROM clips WHERE youtube_id = ?1");
        s.bind(1, youtubeId);
        return s.step() ? s.integer(0) : 0;
    }

    void addFeedback(const FeedbackRecord &f, std::int64_t capBytes) override {
        Lease c(*this);
        storage::Transaction t(*c, "BEGIN IMMEDIATE");
        {
            auto s = c->prepare(
                "INSERT INTO feedback(email, subject, message, received_at, bytes) VALUES(?1, ?2, ?3, ?4, ?5)");
            s.bind(1, f.email).bind(2, f.subject).bind(3, f.message).bind(4, f.receivedAt).bind(5, storedBytes(f));
            s.run();
        }
        keepWithinCap(*c, "feedback", storedBytes(f), capBytes);
        t.commit();
    }

    ReportOutcome addVideoError(const VideoErrorRecord &r, const RetirePolicy &policy, std::int64_t capBytes) override {
        Lease c(*this);
        storage::Transaction t(*c, "BEGIN IMMEDIATE");
        {
            auto s = c->prepare(
                "INSERT INTO video_errors(youtube_id, error, question, received_at, installation, network, bytes) "
                "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
            s.bind(1, r.youtubeId).bind(2, r.error).bind(3, r.question).bind(4, r.receivedAt).bind(5, r.installation);
            s.bind(6, r.network).bind(7, storedBytes(r));
            s.run();
        }
        keepWithinCap(*c, "video_errors", storedBytes(r), capBytes);
        {
            auto s = c->prepare("UPDATE clips SET error_count = error_count + 1 WHERE youtube_id = ?1");
            s.bind(1, r.youtubeId);
            s.run();
        }
        ReportOutcome outcome;
        {
            auto s = c->prepare(
                "SELECT MIN(COUNT(DISTINCT e.installation), COUNT(DISTINCT e.network)), c.retired FROM clips c "
                "LEFT JOIN video_errors e ON e.youtube_id = c.youtube_id AND e.id > c.restored_after "
                "AND e.received_at > ?2 AND e.installation <> '' AND e.network <> '' WHERE c.youtube_id = ?1");
            s.bind(1, r.youtubeId).bind(2, r.receivedAt - policy.windowSeconds);
            if (s.step()) {
                outcome.installations = s.integer(0);
                outcome.retired = s.integer(1) != 0;
            }
        }
        if (!outcome.retired && outcome.installations >= policy.installations) {
            auto s = c->prepare("UPDATE clips SET retired = 1, retired_at = ?2 WHERE youtube_id = ?1");
            s.bind(1, r.youtubeId).bind(2, r.receivedAt);
            s.run();
            c->prepare(kBumpVersion).run();
            outcome.retired = true;
        }
        t.commit();
        return outcome;
    }

    std::vector<RetiredClip> retiredClips() override {
        Lease c(*this);
        // Ordered by time of retirement, with the id settling equal times so that the list keeps
        // its order between calls.
        auto s = c->prepare("SELECT youtube_id, title, retired_at FROM clips WHERE retired = 1 "
                            "ORDER BY retired_at, youtube_id");
        std::vector<RetiredClip> out;
        while (s.step()) out.push_back({s.text(0), s.text(1), s.integer64(2)});
        return out;
    }

    // Puts a retired clip back into service and moves its starting mark to the highest report id
    // of any clip. If that is 120, only reports from 121 on count. With no reports at all the mark
    // is 0.
    Restore restoreClip(const std::string &youtubeId) override {
        Lease c(*this);
        storage::Transaction t(*c, "BEGIN IMMEDIATE");
        // Stays -1 when the clip has no row, which keeps an unknown clip apart from one that is
        // not retired.
        int retired = -1;
        {
            auto s = c->prepare("SELECT retired FROM clips WHERE youtube_id = ?1");
            s.bind(1, youtubeId);
            if (s.step()) retired = s.integer(0);
        }
        // Both early returns leave without a commit; only a SELECT has run by then.
        if (retired < 0) return Restore::NoSuchClip;
        if (retired == 0) return Restore::NotRetired;
        {
            // Reports so far led to the retirement; only later ones count towards the next.
            auto s = c->prepare(
                "UPDATE clips SET retired = 0, retired_at = 0, "
                "restored_after = (SELECT COALESCE(MAX(id), 0) FROM video_errors) WHERE youtube_id = ?1");
            s.bind(1, youtubeId);
            s.run();
        }
        // Without the bump, caches would keep serving an index that lacks the restored clip.
        c->prepare(kBumpVersion).run();
        t.commit();
        return Restore::Restored;
    }

    // Merges a bank into the database in one transaction, so readers see the old bank until the
    // commit. Listed clips and artists are added or updated, and unlisted ones stay. Questions are
    // replaced clip by clip and tournaments type by type.
    void importBank(const Bank &bank) override {
        Lease c(*this);
        storage::Transaction t(*c, "BEGIN IMMEDIATE");
        for (const ClipRecord &clip : bank.clips) {
            {
                // The update names only the descriptive columns, so a retired clip stays retired
                // and keeps its error count and restore mark. INSERT OR REPLACE would reset those
                // to their defaults.
                auto s = c->prepare(
                    "INSERT INTO clips(youtube_id, title, genre, year, artist_mbid, license_id, ranked) "
                    "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT(youtube_id) DO UPDATE SET "
                    "title = excluded.title, genre = excluded.genre, year = excluded.year, "
                    "artist_mbid = excluded.artist_mbid, license_id = excluded.license_id, ranked = excluded.ranked");
                s.bind(1, clip.youtubeId).bind(2, clip.title).bind(3, clip.genre).bind(4, clip.year);
                s.bind(5, clip.artistMbid).bind(6, clip.licenseId).bind(7, clip.ranked);
                s.run();
            }
            {
                // Old questions go first, or importing the same bank twice would double them. The
                // clip row is written before its questions because their foreign key needs it.
                auto s = c->prepare("DELETE FROM questions WHERE youtube_id = ?1");
                s.bind(1, clip.youtubeId);
                s.run();
            }
            for (const QuestionRecord &q : clip.questions) {
                auto s = c->prepare(
                    "INSERT INTO questions(youtube_id, title, answers, correct_answer, difficulty) "
                    "VALUES(?1, ?2, ?3, ?4, ?5)");
                // The id comes from the enclosing clip; the question's own youtubeId is not read
                // here.
                s.bind(1, clip.youtubeId).bind(2, q.title).bind(3, joinAnswers(q.answers));
                s.bind(4, q.correctAnswer).bind(5, q.difficulty);
                s.run();
            }
        }
        for (const ArtistRecord &a : bank.artists) {
            auto s = c->prepare(
                "INSERT INTO artists(mbid, name, genre_tag_id, artist_rank) VALUES(?1, ?2, ?3, ?4) "
                "ON CONFLICT(mbid) DO UPDATE SET name = excluded.name, genre_tag_id = excluded.genre_tag_id, "
                "artist_rank = excluded.artist_rank");
            s.bind(1, a.mbid).bind(2, a.name).bind(3, a.genreTagId).bind(4, a.artistRank);
            s.run();
        }
        for (const auto &[type, list] : bank.tournaments) {
            {
                // A type listed with no tournaments is emptied, while a type missing from the bank
                // keeps its rows.
                auto s = c->prepare("DELETE FROM tournaments WHERE type = ?1");
                s.bind(1, type);
                s.run();
            }
            for (const TournamentRecord &tr : list) {
                auto s = c->prepare("INSERT INTO tournaments(type, genre_tag_id, body) VALUES(?1, ?2, ?3)");
                s.bind(1, type).bind(2, tr.genreTagId).bind(3, tr.json);
                s.run();
            }
        }
        // One bump covers the whole import, and it comes even when the import changed no values.
        c->prepare(kBumpVersion).run();
        t.commit();
    }

    StoreStats stats() override {
        Lease c(*this);
        StoreStats st;
        {
            auto s = c->prepare(
                "SELECT c.genre, COUNT(*) FROM questions q JOIN clips c ON c.youtube_id = q.youtube_id GROUP BY c.genre");
            while (s.step()) st.questionsPerGenre[s.text(0)] = s.integer(1);
        }
        auto count = [&](const char *sql) {
            auto s = c->prepare(sql);
            return s.step() ? s.integer(0) : 0;
        };
        st.clips = count("SELECT COUNT(*) FROM clips");
        st.artists = count("SELECT COUNT(*) FROM artists");
        st.tournaments = count("SELECT COUNT(*) FROM tournaments");
        st.errorReports = count("SELECT COUNT(*) FROM video_errors");
        st.feedback = count("SELECT COUNT(*) FROM feedback");
        st.errorReportBytes = metaValue(*c, "video_errors_bytes");
        st.feedbackBytes = metaValue(*c, "feedback_bytes");
        st.errorReportsDropped = metaValue(*c, "video_errors_dropped");
        st.feedbackDropped = metaValue(*c, "feedback_dropped");
        return st;
    }

    bool addDuel(const DuelRecord &d) override {
        Lease c(*this);
        auto s = c->prepare(
            "INSERT INTO duels(id, code, challenger, opponent, created_at, expires_at, finished, winner, body) "
            "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) ON CONFLICT DO NOTHING");
        s.bind(1, d.id).bind(2, d.code).bind(3, d.challenger.uid).bind(4, d.opponent.uid).bind(5, d.createdAt);
        s.bind(6, d.expiresAt).bind(7, std::int64_t{d.finished}).bind(8, d.winner).bind(9, storage::duelBody(d));
        s.run();
        return sqlite3_changes(c->handle()) == 1;
    }

    std::optional<DuelRecord> duel(const std::string &id) override {
        Lease c(*this);
        return duelWhere(*c, "WHERE id = ?1", id);
    }

    std::optional<DuelRecord> duelByCode(const std::string &code) override {
        Lease c(*this);
        return duelWhere(*c, "WHERE code = ?1", code);
    }

    std::vector<DuelRecord> duelsOf(const std::string &uid, int limit) override {
        Lease c(*this);
        auto s = c->prepare(std::string(kDuelColumns) +
                            "WHERE challenger = ?1 OR opponent = ?1 ORDER BY created_at DESC, id LIMIT ?2");
        s.bind(1, uid).bind(2, std::int64_t{limit});
        std::vector<DuelRecord> out;
        while (s.step()) out.push_back(duelOf(s));
        return out;
    }

    int openDuelsOf(const std::string &uid, std::int64_t nowMs) override {
        Lease c(*this);
        auto s = c->prepare("SELECT COUNT(*) FROM duels WHERE (challenger = ?1 OR opponent = ?1) AND finished = 0 "
                            "AND expires_at > ?2");
        s.bind(1, uid).bind(2, nowMs);
        return s.step() ? s.integer(0) : 0;
    }

    DuelTally duelTally(const std::string &uid) override {
        Lease c(*this);
        auto s = c->prepare(
            "SELECT COALESCE(SUM(winner = ?1), 0), COALESCE(SUM(winner <> ?1 AND winner <> 'draw'), 0), "
            "COALESCE(SUM(winner = 'draw'), 0) FROM duels WHERE (challenger = ?1 OR opponent = ?1) AND finished = 1");
        s.bind(1, uid);
        DuelTally t;
        if (s.step()) t = {s.integer(0), s.integer(1), s.integer(2)};
        return t;
    }

    std::optional<DuelRecord> changeDuel(const std::string &id,
                                         const std::function<bool(DuelRecord &)> &change) override {
        std::optional<DuelRecord> duel;
        bool changed = false;
        {
            Lease c(*this);
            storage::Transaction t(*c, "BEGIN IMMEDIATE");
            duel = duelWhere(*c, "WHERE id = ?1", id);
            if (!duel) return std::nullopt;
            changed = change(*duel);
            if (changed) {
                auto s = c->prepare("UPDATE duels SET opponent = ?2, finished = ?3, winner = ?4, body = ?5 WHERE id = ?1");
                s.bind(1, id).bind(2, duel->opponent.uid).bind(3, std::int64_t{duel->finished}).bind(4, duel->winner);
                s.bind(5, storage::duelBody(*duel));
                s.run();
            }
            t.commit();
        }
        if (changed && duelListener_) duelListener_(id);
        return duel;
    }

    void onDuelChanged(std::function<void(const std::string &id)> listener) override {
        duelListener_ = std::move(listener);
    }

private:
    static std::optional<DuelRecord> duelWhere(Connection &c, const char *where, const std::string &value) {
        auto s = c.prepare(std::string(kDuelColumns) + where);
        s.bind(1, value);
        if (!s.step()) return std::nullopt;
        return duelOf(s);
    }

    std::function<void(const std::string &)> duelListener_;

    // Borrows one idle connection (opening a new one when none is idle) for one operation.
    class Lease {
    public:
        explicit Lease(SqliteStore &store) : store_(store) {
            {
                // The lock covers only the pool and is released before a new connection is opened,
                // so a slow open does not hold up other threads.
                std::lock_guard lock(store_.mutex_);
                if (!store_.idle_.empty()) {
                    // Taking the connection returned last favours one whose statements are already
                    // prepared.
                    connection_ = std::move(store_.idle_.back());
                    store_.idle_.pop_back();
                }
            }
            if (!connection_) connection_ = std::make_unique<Connection>(store_.path_);
        }
        // Runs on exceptions too, so a failed operation still gives its connection back.
        // Connections are not closed here: the pool grows to the largest number in use at once and
        // keeps that size until the store is destroyed.
        ~Lease() {
            std::lock_guard lock(store_.mutex_);
            store_.idle_.push_back(std::move(connection_));
        }
        Connection *operator->() { return connection_.get(); }
        Connection &operator*() { return *connection_; }

    private:
        SqliteStore &store_;
        std::unique_ptr<Connection> connection_;
    };

    std::filesystem::path path_;
    // Guards idle_ alone. A borrowed connection belongs to its Lease and is used without this
    // lock.
    std::mutex mutex_;
    std::vector<std::unique_ptr<Connection>> idle_;
};

}  // namespace

std::unique_ptr<Store> openSqliteStore(const std::filesystem::path &path) {
    return std::make_unique<SqliteStore>(path);
}

}  // namespace orbitune::web
