// PostgreSQL implementation of Store, for several replicas of the service sharing one database.
// Every statement sends its values as bound parameters; the schema is created and migrated by the
// service itself, one numbered step at a time, under a lock so replicas starting together agree.
#include "store.h"

#include "internal/store_common.h"

#include <libpq-fe.h>
#include <poll.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <thread>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string_view>

namespace orbitune::web {
namespace {

using storage::joinAnswers;
using storage::splitAnswers;

// Each step runs once, in order, inside one transaction with the version bump. Never edit a step
// that has shipped: add a new one.
constexpr const char *kMigrations[] = {
    R"sql(
CREATE TABLE clips(
  youtube_id TEXT PRIMARY KEY,
  title TEXT NOT NULL,
  genre TEXT NOT NULL,
  year INTEGER NOT NULL,
  artist_mbid TEXT NOT NULL DEFAULT '',
  license_id INTEGER NOT NULL DEFAULT 0,
  ranked INTEGER NOT NULL DEFAULT 0,
  error_count INTEGER NOT NULL DEFAULT 0,
  retired BOOLEAN NOT NULL DEFAULT FALSE,
  retired_at BIGINT NOT NULL DEFAULT 0,
  restored_after BIGINT NOT NULL DEFAULT 0);
CREATE INDEX clips_by_genre ON clips(genre, year);
CREATE INDEX clips_by_artist ON clips(artist_mbid);
CREATE TABLE questions(
  id BIGSERIAL PRIMARY KEY,
  youtube_id TEXT NOT NULL REFERENCES clips(youtube_id),
  title TEXT NOT NULL,
  answers TEXT NOT NULL,
  correct_answer INTEGER NOT NULL,
  difficulty INTEGER NOT NULL);
CREATE INDEX questions_by_clip ON questions(youtube_id);
CREATE TABLE artists(
  mbid TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  genre_tag_id INTEGER NOT NULL,
  artist_rank INTEGER NOT NULL);
CREATE TABLE tournaments(
  id BIGSERIAL PRIMARY KEY,
  type TEXT NOT NULL,
  genre_tag_id INTEGER NOT NULL,
  body TEXT NOT NULL);
CREATE TABLE feedback(
  id BIGSERIAL PRIMARY KEY,
  email TEXT NOT NULL,
  subject TEXT NOT NULL,
  message TEXT NOT NULL,
  received_at BIGINT NOT NULL);
CREATE TABLE video_errors(
  id BIGSERIAL PRIMARY KEY,
  youtube_id TEXT NOT NULL,
  error TEXT NOT NULL,
  question TEXT NOT NULL,
  received_at BIGINT NOT NULL,
  installation TEXT NOT NULL DEFAULT '');
CREATE INDEX video_errors_by_clip ON video_errors(youtube_id, received_at);
CREATE TABLE meta(
  key TEXT PRIMARY KEY,
  value BIGINT NOT NULL);
)sql",
    // Reports name their sender's network; mails and reports count their bytes against caps.
    R"sql(
ALTER TABLE video_errors ADD COLUMN network TEXT NOT NULL DEFAULT '';
ALTER TABLE video_errors ADD COLUMN bytes BIGINT NOT NULL DEFAULT 0;
UPDATE video_errors SET bytes = octet_length(youtube_id) + octet_length(error) + octet_length(question) +
  octet_length(installation);
ALTER TABLE feedback ADD COLUMN bytes BIGINT NOT NULL DEFAULT 0;
UPDATE feedback SET bytes = octet_length(email) + octet_length(subject) + octet_length(message);
INSERT INTO meta(key, value) SELECT 'video_errors_bytes', COALESCE(SUM(bytes), 0) FROM video_errors;
INSERT INTO meta(key, value) SELECT 'feedback_bytes', COALESCE(SUM(bytes), 0) FROM feedback;
)sql",
    // Duels between two players: the columns the queries need, and the rest in one JSON text.
    R"sql(
CREATE TABLE duels(
  id TEXT PRIMARY KEY,
  code TEXT NOT NULL UNIQUE,
  challenger TEXT NOT NULL,
  opponent TEXT NOT NULL DEFAULT '',
  created_at BIGINT NOT NULL,
  expires_at BIGINT NOT NULL,
  finished BOOLEAN NOT NULL DEFAULT FALSE,
  winner TEXT NOT NULL DEFAULT '',
  body TEXT NOT NULL);
CREATE INDEX duels_by_challenger ON duels(challenger, created_at);
CREATE INDEX duels_by_opponent ON duels(opponent, created_at);
)sql",
};

constexpr const char *kBumpVersion =
    "INSERT INTO meta(key, value) VALUES('bank_version', 1) "
    "ON CONFLICT(key) DO UPDATE SET value = meta.value + 1";
// Every replica listens on this channel; a bank change notifies it when its transaction commits.
constexpr const char *kBankChannel = "orbitune_bank";
// A changed duel's id goes out on this one, heard by the replicas that hold its streams.
constexpr const char *kDuelChannel = "orbitune_duels";
constexpr const char *kDuelColumns = "SELECT id, code, created_at, expires_at, finished, winner, body FROM duels ";
constexpr const char *kMetaAdd =
    "INSERT INTO meta(key, value) VALUES($1, $2) ON CONFLICT(key) DO UPDATE SET value = meta.value + excluded.value "
    "RETURNING value";

// Any number that identifies this service's migration lock among other users of the database.
constexpr const char *kMigrationLock = "SELECT pg_advisory_xact_lock(7316204519)";
// Has a number of its own, so that an import and a migration do not wait for each other. Both
// locks last until their transaction ends.
constexpr const char *kImportLock = "SELECT pg_advisory_xact_lock(7316204520)";

struct PgError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string errorOf(PGconn *c) {
    std::string message = c ? PQerrorMessage(c) : "out of memory";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    return "database: " + message;
}

// One result; rows are read by index, text columns as strings.
class Result {
public:
    explicit Result(PGresult *r) : r_(r) {}
    Result(Result &&o) noexcept : r_(o.r_) { o.r_ = nullptr; }
    Result(const Result &) = delete;
    ~Result() { PQclear(r_); }
    int rows() const { return PQntuples(r_); }
    std::string text(int row, int column) const {
        return std::string(PQgetvalue(r_, row, column), static_cast<size_t>(PQgetlength(r_, row, column)));
    }
    // An SQL NULL arrives as an empty string, on which stoll throws. The columns read through here
    // are NOT NULL or counts, and a new query must keep to that.
    std::int64_t integer(int row, int column) const { return std::stoll(PQgetvalue(r_, row, column)); }

private:
    PGresult *r_;
};

// A parameter list: every value travels as text beside the statement, never inside it.
class Params {
public:
    Params &add(std::string value) {
        values_.push_back(std::move(value));
        return *this;
    }
    Params &add(std::int64_t value) { return add(std::to_string(value)); }
    Params &add(int value) { return add(std::to_string(value)); }
    // The pointers refer into values_, so they hold only while this object lives and nothing more
    // is added: growing the vector may move the strings.
    std::vector<const char *> pointers() const {
        std::vector<const char *> p;
        for (const std::string &v : values_) p.push_back(v.c_str());
        return p;
    }
    int size() const { return static_cast<int>(values_.size()); }

private:
    std::vector<std::string> values_;
};

class Connection {
public:
    explicit Connection(const std::string &conninfo) : c_(PQconnectdb(conninfo.c_str())) {
        // PQconnectdb can hand back an object even on failure, and that must be finished too. The
        // message is copied first because PQfinish frees it.
        if (PQstatus(c_) != CONNECTION_OK) {
            const std::string message = errorOf(c_);
            PQfinish(c_);
            throw PgError(message);
        }
        // Holds back notices, such as the one CREATE TABLE IF NOT EXISTS gives for a table that is
        // already there; libpq would print them to stderr.
        exec("SET client_min_messages = warning");
    }
    Connection(const Connection &) = delete;
    ~Connection() { PQfinish(c_); }

    // Reads libpq's own record of the connection without asking the server, so a break shows only
    // after a statement has run into it.
    bool healthy() const { return PQstatus(c_) == CONNECTION_OK; }

    // Reads what the server has sent without waiting; true when it held a notification. Throws
    // when the connection is lost.
    bool notified() {
        if (!PQconsumeInput(c_)) throw PgError(errorOf(c_));
        bool any = false;
        while (PGnotify *n = PQnotifies(c_)) {
            any = true;
            PQfreemem(n);
        }
        return any;
    }

    // Waits up to `timeoutMs` for the server to send something, then reads it; the payloads of
    // the notifications it held. Throws when the connection is lost.
    std::vector<std::string> notifications(int timeoutMs) {
        pollfd p{PQsocket(c_), POLLIN, 0};
        if (p.fd < 0) throw PgError(errorOf(c_));
        if (poll(&p, 1, timeoutMs) < 0 && errno != EINTR) throw PgError("database: poll failed");
        if (!PQconsumeInput(c_)) throw PgError(errorOf(c_));
        std::vector<std::string> payloads;
        while (PGnotify *n = PQnotifies(c_)) {
            payloads.emplace_back(n->extra ? n->extra : "");
            PQfreemem(n);
        }
        return payloads;
    }

    Result exec(const std::string &sql, const Params &params = Params()) {
        const auto values = params.pointers();
        // PQexec takes several statements in one string, which the migration steps rely on;
        // PQexecParams takes only one. The null types let the server infer each parameter's type
        // from the statement, though the array queries state theirs with ::int[]. The final 0 asks
        // for results as text, so booleans come back as t or f.
        PGresult *r = params.size() == 0
                          ? PQexec(c_, sql.c_str())
                          : PQexecParams(c_, sql.c_str(), params.size(), nullptr, values.data(), nullptr, nullptr, 0);
        const ExecStatusType status = PQresultStatus(r);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            // r is null when libpq could not produce a result, which PQresultStatus reports as a
            // fatal error. errorOf has then already added the prefix, hence the check before the
            // throw.
            std::string message = r ? PQresultErrorMessage(r) : errorOf(c_);
            PQclear(r);
            while (!message.empty() && message.back() == '\n') message.pop_back();
            throw PgError(message.starts_with("database: ") ? message : "database: " + message);
        }
        return Result(r);
    }

private:
    PGconn *c_;
};



// "{1,2,3}": a genre list travels as one array parameter, whatever its length.
std::string intArray(const std::vector<int> &values) {
    // No values give {}, an array that matches no row, so artists() and tournaments() use a query
    // without the genre filter for an empty list.
    std::string text = "{";
    for (size_t i = 0; i < values.size(); ++i) text += (i ? "," : "") + std::to_string(values[i]);
    return text + "}";
}

void bumpVersion(Connection &c) {
    c.exec(kBumpVersion);
    c.exec(std::string("NOTIFY ") + kBankChannel);
}

// Counts a new row's bytes against the table's cap and drops the oldest rows while over it. The
// counter's row lock makes concurrent writers take turns. `table` is one of ours.
void keepWithinCap(Connection &c, const std::string &table, std::int64_t added, std::int64_t capBytes) {
    const std::string bytesKey = table + "_bytes";
    const std::int64_t kept = c.exec(kMetaAdd, Params().add(bytesKey).add(added)).integer(0, 0);
    std::int64_t dropped = 0, droppedBytes = 0;
    while (kept - droppedBytes > capBytes) {
        const Result oldest = c.exec("SELECT id, bytes FROM " + table + " ORDER BY id LIMIT 256");
        if (!oldest.rows()) break;
        std::int64_t last = 0;
        for (int i = 0; i < oldest.rows() && kept - droppedBytes > capBytes; ++i) {
            last = oldest.integer(i, 0);
            droppedBytes += oldest.integer(i, 1);
            ++dropped;
        }
        c.exec("DELETE FROM " + table + " WHERE id <= $1", Params().add(last));
    }
    if (dropped) {
        c.exec(kMetaAdd, Params().add(bytesKey).add(-droppedBytes));
        c.exec(kMetaAdd, Params().add(table + "_dropped").add(dropped));
    }
}

DuelRecord duelOf(const Result &r, int row) {
    DuelRecord d;
    d.id = r.text(row, 0);
    d.code = r.text(row, 1);
    d.createdAt = r.integer(row, 2);
    d.expiresAt = r.integer(row, 3);
    d.finished = r.text(row, 4) == "t";
    d.winner = r.text(row, 5);
    storage::readDuelBody(r.text(row, 6), d);
    return d;
}

class PostgresStore final : public Store {
public:
    PostgresStore(std::string conninfo, int poolSize) : conninfo_(std::move(conninfo)), poolSize_(poolSize) {
        auto first = std::make_unique<Connection>(conninfo_);
        migrate(*first);
        idle_.push_back(std::move(first));
        open_ = 1;
        listen();
    }

    ~PostgresStore() override {
        stopping_ = true;
        if (duelListener_.joinable()) duelListener_.join();
    }

    bool bankChangedElsewhere() override {
        std::lock_guard lock(listenMutex_);
        if (listener_) {
            try {
                return listener_->notified();
            } catch (const PgError &) {
                listener_.reset();
            }
        }
        // Without a listener nothing is known: count it as a change, and try again at most once a second.
        const auto now = std::chrono::steady_clock::now();
        if (now - lastListenAttempt_ >= std::chrono::seconds(1)) {
            lastListenAttempt_ = now;
            listenLocked();
        }
        return true;
    }

    std::vector<BankQuestion> bankQuestions() override {
        Lease c(*this);
        const Result r = c->exec(
            "SELECT c.youtube_id, q.title, q.answers, q.correct_answer, q.difficulty, c.year, c.license_id, c.ranked, "
            "c.genre, c.artist_mbid, c.retired FROM questions q JOIN clips c ON c.youtube_id = q.youtube_id "
            "ORDER BY q.id");
        std::vector<BankQuestion> out;
        out.reserve(static_cast<size_t>(r.rows()));
        for (int i = 0; i < r.rows(); ++i) {
            BankQuestion b;
            QuestionRecord &q = b.question;
            q.youtubeId = r.text(i, 0);
            q.title = r.text(i, 1);
            q.answers = splitAnswers(r.text(i, 2));
            q.correctAnswer = static_cast<int>(r.integer(i, 3));
            q.difficulty = static_cast<int>(r.integer(i, 4));
            q.year = static_cast<int>(r.integer(i, 5));
            q.licenseId = static_cast<int>(r.integer(i, 6));
            q.ranked = static_cast<int>(r.integer(i, 7));
            b.genre = r.text(i, 8);
            b.artistMbid = r.text(i, 9);
            b.retired = r.text(i, 10) == "t";
            out.push_back(std::move(b));
        }
        return out;
    }

    std::int64_t bankVersion() override {
        Lease c(*this);
        const Result r = c->exec("SELECT value FROM meta WHERE key = 'bank_version'");
        return r.rows() ? r.integer(0, 0) : 0;
    }

    std::vector<ArtistRecord> artists(const std::vector<int> &genreTagIds) override {
        Lease c(*this);
        // An empty genre list means no filter, not an empty result. A filter of 1 and 3 is sent as
        // {1,3}.
        const Result r =
            genreTagIds.empty()
                ? c->exec("SELECT mbid, name, genre_tag_id, artist_rank FROM artists")
                : c->exec("SELECT mbid, name, genre_tag_id, artist_rank FROM artists WHERE genre_tag_id = ANY($1::int[])",
                          Params().add(intArray(genreTagIds)));
        std::vector<ArtistRecord> out;
        for (int i = 0; i < r.rows(); ++i)
            out.push_back({r.text(i, 0), r.text(i, 1), static_cast<int>(r.integer(i, 2)), static_cast<int>(r.integer(i, 3))});
        return out;
    }

    std::vector<std::string> tournaments(const std::string &type, const std::vector<int> &genreTagIds) override {
        Lease c(*this);
        const Result r =
            genreTagIds.empty()
                ? c->exec("SELECT body FROM tournaments WHERE type = $1 ORDER BY id", Params().add(type))
                : c->exec("SELECT body FROM tournaments WHERE type = $1 AND (genre_tag_id = 0 OR "
                          "genre_tag_id = ANY($2::int[])) ORDER BY id",
                          Params().add(type).add(intArray(genreTagIds)));
        std::vector<std::string> out;
        for (int i = 0; i < r.rows(); ++i) out.push_back(r.text(i, 0));
        return out;
    }

    std::optional<ClipRecord> clip(const std::string &youtubeId) override {
        Lease c(*this);
        const Result r = c->exec(
            "SELECT youtube_id, title, genre, year, artist_mbid, license_id, ranked, retired FROM clips "
            "WHERE youtube_id = $1",
            Params().add(youtubeId));
        if (!r.rows()) return std::nullopt;
        ClipRecord clip;
        clip.youtubeId = r.text(0, 0);
        clip.title = r.text(0, 1);
        clip.genre = r.text(0, 2);
        clip.year = static_cast<int>(r.integer(0, 3));
        clip.artistMbid = r.text(0, 4);
        clip.licenseId = static_cast<int>(r.integer(0, 5));
        clip.ranked = static_cast<int>(r.integer(0, 6));
        clip.retired = r.text(0, 7) == "t";
        return clip;
    }

    int errorCount(const std::string &youtubeId) override {
        Lease c(*this);
        const Result r = c->exec("SELECT error_count FROM clips WHERE youtube_id = $1", Params().add(youtubeId));
        // An unknown clip gives 0. Neither restoreClip() nor an import resets error_count, so this
        // is not the number that decides on retirement.
        return r.rows() ? static_cast<int>(r.integer(0, 0)) : 0;
    }

    void addFeedback(const FeedbackRecord &f, std::int64_t capBytes) override {
        Lease c(*this);
        storage::Transaction t(*c, "BEGIN");
        c->exec("INSERT INTO feedback(email, subject, message, received_at, bytes) VALUES($1, $2, $3, $4, $5)",
                Params().add(f.email).add(f.subject).add(f.message).add(f.receivedAt).add(storedBytes(f)));
        keepWithinCap(*c, "feedback", storedBytes(f), capBytes);
        t.commit();
    }

    ReportOutcome addVideoError(const VideoErrorRecord &report, const RetirePolicy &policy,
                                std::int64_t capBytes) override {
        Lease c(*this);
        storage::Transaction t(*c, "BEGIN");
        // The clip's row lock orders replicas counting the same clip: the second waits for the
        // first to commit and then counts its report too, so exactly one of them retires it.
        const Result clip = c->exec(
            "UPDATE clips SET error_count = error_count + 1 WHERE youtube_id = $1 RETURNING retired, restored_after",
            Params().add(report.youtubeId));
        c->exec("INSERT INTO video_errors(youtube_id, error, question, received_at, installation, network, bytes) "
                "VALUES($1, $2, $3, $4, $5, $6, $7)",
                Params()
                    .add(report.youtubeId)
                    .add(report.error)
                    .add(report.question)
                    .add(report.receivedAt)
                    .add(report.installation)
                    .add(report.network)
                    .add(storedBytes(report)));
        keepWithinCap(*c, "video_errors", storedBytes(report), capBytes);
        ReportOutcome outcome;
        if (clip.rows()) {
            outcome.retired = clip.text(0, 0) == "t";
            const Result counted = c->exec(
                "SELECT LEAST(COUNT(DISTINCT installation), COUNT(DISTINCT network)) FROM video_errors "
                "WHERE youtube_id = $1 AND id > $2 AND received_at > $3 AND installation <> '' AND network <> ''",
                Params().add(report.youtubeId).add(clip.integer(0, 1)).add(report.receivedAt - policy.windowSeconds));
            outcome.installations = static_cast<int>(counted.integer(0, 0));
        }
        if (clip.rows() && !outcome.retired && outcome.installations >= policy.installations) {
            c->exec("UPDATE clips SET retired = TRUE, retired_at = $2 WHERE youtube_id = $1",
                    Params().add(report.youtubeId).add(report.receivedAt));
            bumpVersion(*c);
            outcome.retired = true;
        }
        t.commit();
        return outcome;
    }

    std::vector<RetiredClip> retiredClips() override {
        Lease c(*this);
        const Result r =
            c->exec("SELECT youtube_id, title, retired_at FROM clips WHERE retired ORDER BY retired_at, youtube_id");
        std::vector<RetiredClip> out;
        for (int i = 0; i < r.rows(); ++i) out.push_back({r.text(i, 0), r.text(i, 1), r.integer(i, 2)});
        return out;
    }

    Restore restoreClip(const std::string &youtubeId) override {
        Lease c(*this);
        storage::Transaction t(*c, "BEGIN");
        const Result r =
            c->exec("SELECT retired FROM clips WHERE youtube_id = $1 FOR UPDATE", Params().add(youtubeId));
        if (!r.rows()) return Restore::NoSuchClip;
        if (r.text(0, 0) != "t") return Restore::NotRetired;
        // Reports so far led to the retirement; only later ones count towards the next.
        c->exec("UPDATE clips SET retired = FALSE, retired_at = 0, "
                "restored_after = (SELECT COALESCE(MAX(id), 0) FROM video_errors) WHERE youtube_id = $1",
                Params().add(youtubeId));
        bumpVersion(*c);
        t.commit();
        return Restore::Restored;
    }

    void importBank(const Bank &bank) override {
        Lease c(*this);
        storage::Transaction t(*c, "BEGIN");
        // Replicas that start on an empty database at once import one after the other.
        c->exec(kImportLock);
        for (const ClipRecord &clip : bank.clips) {
            c->exec("INSERT INTO clips(youtube_id, title, genre, year, artist_mbid, license_id, ranked) "
                    "VALUES($1, $2, $3, $4, $5, $6, $7) ON CONFLICT(youtube_id) DO UPDATE SET "
                    "title = excluded.title, genre = excluded.genre, year = excluded.year, "
                    "artist_mbid = excluded.artist_mbid, license_id = excluded.license_id, ranked = excluded.ranked",
                    Params()
                        .add(clip.youtubeId)
                        .add(clip.title)
                        .add(clip.genre)
                        .add(clip.year)
                        .add(clip.artistMbid)
                        .add(clip.licenseId)
                        .add(clip.ranked));
            c->exec("DELETE FROM questions WHERE youtube_id = $1", Params().add(clip.youtubeId));
            for (const QuestionRecord &q : clip.questions)
                c->exec("INSERT INTO questions(youtube_id, title, answers, correct_answer, difficulty) "
                        "VALUES($1, $2, $3, $4, $5)",
                        Params()
                            .add(clip.youtubeId)
                            .add(q.title)
                            .add(joinAnswers(q.answers))
                            .add(q.correctAnswer)
                            .add(q.difficulty));
        }
        for (const ArtistRecord &a : bank.artists)
            c->exec("INSERT INTO artists(mbid, name, genre_tag_id, artist_rank) VALUES($1, $2, $3, $4) "
                    "ON CONFLICT(mbid) DO UPDATE SET name = excluded.name, genre_tag_id = excluded.genre_tag_id, "
                    "artist_rank = excluded.artist_rank",
                    Params().add(a.mbid).add(a.name).add(a.genreTagId).add(a.artistRank));
        for (const auto &[type, list] : bank.tournaments) {
            c->exec("DELETE FROM tournaments WHERE type = $1", Params().add(type));
            for (const TournamentRecord &tr : list)
                c->exec("INSERT INTO tournaments(type, genre_tag_id, body) VALUES($1, $2, $3)",
                        Params().add(type).add(tr.genreTagId).add(tr.json));
        }
        bumpVersion(*c);
        t.commit();
    }

    StoreStats stats() override {
        Lease c(*this);
        StoreStats st;
        const Result perGenre = c->exec(
            "SELECT c.genre, COUNT(*) FROM questions q JOIN clips c ON c.youtube_id = q.youtube_id GROUP BY c.genre");
        for (int i = 0; i < perGenre.rows(); ++i)
            st.questionsPerGenre[perGenre.text(i, 0)] = static_cast<int>(perGenre.integer(i, 1));
        auto count = [&](const char *table) {
            return static_cast<int>(c->exec(std::string("SELECT COUNT(*) FROM ") + table).integer(0, 0));
        };
        st.clips = count("clips");
        st.artists = count("artists");
        st.tournaments = count("tournaments");
        st.errorReports = count("video_errors");
        st.feedback = count("feedback");
        auto meta = [&](const char *key) {
            const Result r = c->exec("SELECT value FROM meta WHERE key = $1", Params().add(std::string(key)));
            return r.rows() ? r.integer(0, 0) : 0;
        };
        st.errorReportBytes = meta("video_errors_bytes");
        st.feedbackBytes = meta("feedback_bytes");
        st.errorReportsDropped = meta("video_errors_dropped");
        st.feedbackDropped = meta("feedback_dropped");
        return st;
    }

    bool addDuel(const DuelRecord &d) override {
        Lease c(*this);
        const Result r = c->exec(
            "INSERT INTO duels(id, code, challenger, opponent, created_at, expires_at, finished, winner, body) "
            "VALUES($1, $2, $3, $4, $5, $6, $7, $8, $9) ON CONFLICT DO NOTHING RETURNING id",
            Params()
                .add(d.id)
                .add(d.code)
                .add(d.challenger.uid)
                .add(d.opponent.uid)
                .add(d.createdAt)
                .add(d.expiresAt)
                .add(std::string(d.finished ? "true" : "false"))
                .add(d.winner)
                .add(storage::duelBody(d)));
        return r.rows() == 1;
    }

    std::optional<DuelRecord> duel(const std::string &id) override {
        Lease c(*this);
        const Result r = c->exec(std::string(kDuelColumns) + "WHERE id = $1", Params().add(id));
        if (!r.rows()) return std::nullopt;
        return duelOf(r, 0);
    }

    std::optional<DuelRecord> duelByCode(const std::string &code) override {
        Lease c(*this);
        const Result r = c->exec(std::string(kDuelColumns) + "WHERE code = $1", Params().add(code));
        if (!r.rows()) return std::nullopt;
        return duelOf(r, 0);
    }

    std::vector<DuelRecord> duelsOf(const std::string &uid, int limit) override {
        Lease c(*this);
        const Result r = c->exec(std::string(kDuelColumns) +
                                     "WHERE challenger = $1 OR opponent = $1 ORDER BY created_at DESC, id LIMIT $2",
                                 Params().add(uid).add(limit));
        std::vector<DuelRecord> out;
        for (int i = 0; i < r.rows(); ++i) out.push_back(duelOf(r, i));
        return out;
    }

    int openDuelsOf(const std::string &uid, std::int64_t nowMs) override {
        Lease c(*this);
        const Result r = c->exec("SELECT COUNT(*) FROM duels WHERE (challenger = $1 OR opponent = $1) AND NOT finished "
                                 "AND expires_at > $2",
                                 Params().add(uid).add(nowMs));
        return static_cast<int>(r.integer(0, 0));
    }

    DuelTally duelTally(const std::string &uid) override {
        Lease c(*this);
        const Result r = c->exec(
            "SELECT COUNT(*) FILTER (WHERE winner = $1), COUNT(*) FILTER (WHERE winner <> $1 AND winner <> 'draw'), "
            "COUNT(*) FILTER (WHERE winner = 'draw') FROM duels WHERE (challenger = $1 OR opponent = $1) AND finished",
            Params().add(uid));
        return {static_cast<int>(r.integer(0, 0)), static_cast<int>(r.integer(0, 1)), static_cast<int>(r.integer(0, 2))};
    }

    std::optional<DuelRecord> changeDuel(const std::string &id,
                                         const std::function<bool(DuelRecord &)> &change) override {
        Lease c(*this);
        storage::Transaction t(*c, "BEGIN");
        // The row lock makes replicas changing one duel take turns.
        const Result r = c->exec(std::string(kDuelColumns) + "WHERE id = $1 FOR UPDATE", Params().add(id));
        if (!r.rows()) return std::nullopt;
        DuelRecord duel = duelOf(r, 0);
        if (change(duel)) {
            c->exec("UPDATE duels SET opponent = $2, finished = $3, winner = $4, body = $5 WHERE id = $1",
                    Params()
                        .add(id)
                        .add(duel.opponent.uid)
                        .add(std::string(duel.finished ? "true" : "false"))
                        .add(duel.winner)
                        .add(storage::duelBody(duel)));
            c->exec("SELECT pg_notify($1, $2)", Params().add(std::string(kDuelChannel)).add(id));
        }
        t.commit();
        return duel;
    }

    // Every change, this replica's own included, comes back through the channel.
    void onDuelChanged(std::function<void(const std::string &id)> listener) override {
        if (duelListener_.joinable()) throw std::logic_error("the duel listener is set once");
        duelCallback_ = std::move(listener);
        duelListener_ = std::thread([this] { listenForDuels(); });
    }

private:
    void listenForDuels() {
        std::unique_ptr<Connection> c;
        while (!stopping_) {
            try {
                if (!c) {
                    c = std::make_unique<Connection>(conninfo_);
                    c->exec(std::string("LISTEN ") + kDuelChannel);
                }
                for (const std::string &id : c->notifications(250)) duelCallback_(id);
            } catch (const std::exception &) {
                // Lost: connect again shortly. Changes made meanwhile reach the streams with the next one.
                c.reset();
                for (int i = 0; i < 4 && !stopping_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(250));
            }
        }
    }

    void listen() {
        std::lock_guard lock(listenMutex_);
        listenLocked();
    }
    void listenLocked() {
        try {
            auto c = std::make_unique<Connection>(conninfo_);
            c->exec(std::string("LISTEN ") + kBankChannel);
            listener_ = std::move(c);
        } catch (const PgError &) {
            listener_.reset();
        }
    }

    // Brings the schema up to the last step. The stored version is the number of steps already run
    // and so the index of the next: on a fresh database it is 0, kMigrations[0] runs, and the new
    // version is stored. PostgreSQL runs these CREATE statements inside the transaction, so a
    // failing step undoes the earlier ones as well.
    static void migrate(Connection &c) {
        storage::Transaction t(c, "BEGIN");
        // Taken before the version is read, so that a replica waiting here then reads the version
        // the first one committed and repeats no step.
        c.exec(kMigrationLock);
        c.exec("CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL)");
        const Result r = c.exec("SELECT version FROM schema_version");
        std::int64_t version = r.rows() ? r.integer(0, 0) : 0;
        constexpr std::int64_t latest = std::size(kMigrations);
        if (version > latest)
            throw PgError("database: the schema (version " + std::to_string(version) +
                          ") is newer than this service knows (" + std::to_string(latest) + ")");
        for (; version < latest; ++version) c.exec(kMigrations[version]);
        if (r.rows())
            c.exec("UPDATE schema_version SET version = $1", Params().add(latest));
        else
            c.exec("INSERT INTO schema_version(version) VALUES($1)", Params().add(latest));
        t.commit();
    }

    // Borrows an idle connection for one operation; opens one while fewer than the pool size are
    // open, otherwise waits for one to come back. A broken connection is dropped, not returned.
    class Lease {
    public:
        explicit Lease(PostgresStore &store) : store_(store) {
            std::unique_lock lock(store_.mutex_);
            store_.returned_.wait(lock, [&] { return !store_.idle_.empty() || store_.open_ < store_.poolSize_; });
            if (!store_.idle_.empty()) {
                connection_ = std::move(store_.idle_.back());
                store_.idle_.pop_back();
                return;
            }
            // The slot is claimed before the lock is released, so other threads cannot take the
            // pool past poolSize_ meanwhile. Connecting may be slow and runs without the lock,
            // which leaves the others free to borrow and return.
            ++store_.open_;
            lock.unlock();
            try {
                connection_ = std::make_unique<Connection>(store_.conninfo_);
            } catch (...) {
                // A constructor that throws gets no destructor call, so the slot is handed back
                // here, and a waiting thread is woken to try in its turn.
                giveBack();
                throw;
            }
        }
        ~Lease() { giveBack(); }
        Connection *operator->() { return connection_.get(); }
        Connection &operator*() { return *connection_; }

    private:
        void giveBack() {
            std::lock_guard lock(store_.mutex_);
            // A missing or broken connection frees its slot, which lets a waiter open a new one.
            // The reset() below closes the broken one; after a move it has nothing to do.
            if (connection_ && connection_->healthy())
                store_.idle_.push_back(std::move(connection_));
            else
                --store_.open_;
            connection_.reset();
            store_.returned_.notify_one();
        }
        PostgresStore &store_;
        std::unique_ptr<Connection> connection_;
    };

    const std::string conninfo_;
    const int poolSize_;
    std::mutex mutex_;
    std::condition_variable returned_;
    std::vector<std::unique_ptr<Connection>> idle_;
    int open_ = 0;
    // The connection that hears other replicas' bank changes; not one of the pool's.
    std::mutex listenMutex_;
    std::unique_ptr<Connection> listener_;
    std::chrono::steady_clock::time_point lastListenAttempt_{};
    // The connection that hears changed duels runs on a thread of its own.
    std::function<void(const std::string &)> duelCallback_;
    std::atomic<bool> stopping_{false};
    std::thread duelListener_;
};

}  // namespace

std::unique_ptr<Store> openPostgresStore(const std::string &conninfo, int poolSize) {
    // At least one connection must be allowed: with 0, once the first had been dropped, open_ <
    // poolSize_ could never hold and every lease would wait forever.
    return std::make_unique<PostgresStore>(conninfo, poolSize < 1 ? 1 : poolSize);
}

}  // namespace orbitune::web
