#pragma once
// What the web service keeps, and the small storage interface it keeps it behind.
// The embedded implementation is SQLite (openSqliteStore); replicas of the service share a
// PostgreSQL database (openPostgresStore). The request handling is the same on both.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orbitune::web {

struct QuestionRecord {
    std::string youtubeId;
    std::string title;
    std::vector<std::string> answers;
    int correctAnswer = 1;  // 1-based
    int difficulty = 1;     // 1..5
    int year = 0;           // the clip's year
    int licenseId = 0;
    int ranked = 0;
};

struct BankQuestion {
    QuestionRecord question;
    std::string genre;
    std::string artistMbid;
    bool retired = false;  // the clip's questions are not served
};

struct ClipRecord {
    std::string youtubeId;
    std::string title;
    std::string genre;  // genre word
    int year = 0;
    std::string artistMbid;  // empty when the clip belongs to no artist challenge
    int licenseId = 0;
    int ranked = 0;
    bool retired = false;  // filled on read
    std::vector<QuestionRecord> questions;  // filled for import; the clip fields are copied in on read
};

struct ArtistRecord {
    std::string mbid;
    std::string name;
    int genreTagId = 0;
    int artistRank = 0;
};

struct TournamentRecord {
    std::string type;      // "trivia" or "artist"
    int genreTagId = 0;    // 0: belongs to every genre
    std::string json;      // the object as the operator gave it
};

struct Bank {
    std::vector<ClipRecord> clips;
    std::vector<ArtistRecord> artists;
    // Types named here replace that type's tournaments.
    std::map<std::string, std::vector<TournamentRecord>> tournaments;
};

struct FeedbackRecord {
    std::string email, subject, message;
    std::int64_t receivedAt = 0;  // seconds since the Unix epoch
};

struct VideoErrorRecord {
    std::string youtubeId, error, question;
    std::string installation;  // an installation id this service issued; empty: an anonymous one
    std::string network;       // the sender's network (client_address.h); empty when unknown
    std::int64_t receivedAt = 0;
};

// Bytes a record holds in the store, counted against the stored-bytes caps.
std::int64_t storedBytes(const FeedbackRecord &feedback);
std::int64_t storedBytes(const VideoErrorRecord &report);

// When reports retire a clip: `installations` distinct issued installations, from as many
// distinct networks, within `windowSeconds`. Anonymous reports never count.
struct RetirePolicy {
    int installations = 3;
    std::int64_t windowSeconds = 24 * 3600;
};

struct ReportOutcome {
    int installations = 0;  // the smaller of the distinct installations and networks counted
    bool retired = false;   // the clip is retired (now or before)
};

struct RetiredClip {
    std::string youtubeId, title;
    std::int64_t retiredAt = 0;
};

struct StoreStats {
    std::map<std::string, int> questionsPerGenre;
    int clips = 0;
    int artists = 0;
    int tournaments = 0;
    int errorReports = 0;
    int feedback = 0;
    // What the kept records hold, and how many were dropped (oldest first) to stay under a cap.
    std::int64_t errorReportBytes = 0, feedbackBytes = 0;
    std::int64_t errorReportsDropped = 0, feedbackDropped = 0;
};

// One question of a duel, copied from the bank when the duel was made, so that a clip changed or
// retired later does not change a duel already under way.
struct DuelQuestion {
    std::string youtubeId;
    std::vector<std::string> answers;
    int correctAnswer = 1;  // 1-based
    int year = 0;
    std::string prompt;  // the question as asked ("Which tune is this?"); it tells nothing of the answer
};

// One player's play of one question of a duel.
struct DuelTurn {
    std::int64_t handedOutAt = 0;  // ms since the epoch, server time; 0: not handed out
    int answer = -1;               // -1: not judged yet; 0: no answer in time; 1..4
    bool correct = false;
    int ms = 0;                    // measured from hand-out to answer
    int points = 0;
    bool timedOut = false;         // counted as missed by the service: no answer came in time
    bool judged() const { return answer >= 0; }
};

struct DuelSeat {
    std::string uid;   // empty: an open seat anyone with the code may take
    std::string name;  // empty until the player named himself (a named opponent before joining)
    std::vector<DuelTurn> turns;  // one per question
};

struct DuelRecord {
    std::string id, code, genre;
    int firstYear = 0, lastYear = 0;
    std::int64_t createdAt = 0, expiresAt = 0;  // ms since the epoch
    DuelSeat challenger, opponent;
    std::vector<DuelQuestion> questions;
    bool finished = false;  // both played all questions
    std::string winner;     // a uid or "draw" once finished
};

// A player's finished duels.
struct DuelTally {
    int won = 0, lost = 0, drawn = 0;
};

class Store {
public:
    virtual ~Store() = default;

    // Every question with its clip's genre, artist and report count; the service serves them
    // from memory and reads them again when bankVersion() changes.
    virtual std::vector<BankQuestion> bankQuestions() = 0;
    // Changes with every import, retirement and restore, from any process.
    virtual std::int64_t bankVersion() = 0;
    // True when another process has announced a bank change since the last call (a store shared
    // by several processes tells them at once); never blocks.
    virtual bool bankChangedElsewhere() { return false; }

    // Artists of the given genre tags (all when empty), in no particular order.
    virtual std::vector<ArtistRecord> artists(const std::vector<int> &genreTagIds) = 0;
    // Tournaments of a type in the order they were imported; genre filter as for artists.
    virtual std::vector<std::string> tournaments(const std::string &type, const std::vector<int> &genreTagIds) = 0;

    virtual std::optional<ClipRecord> clip(const std::string &youtubeId) = 0;
    // Reports stored for the clip, all installations and times.
    virtual int errorCount(const std::string &youtubeId) = 0;

    // Stores a mail; the oldest are dropped while all kept mails hold more than capBytes.
    virtual void addFeedback(const FeedbackRecord &feedback, std::int64_t capBytes) = 0;
    // Stores a report and retires the clip when the policy says so. Reports made before the
    // clip was last restored do not count again. The oldest reports are dropped while all kept
    // ones hold more than capBytes.
    virtual ReportOutcome addVideoError(const VideoErrorRecord &report, const RetirePolicy &policy,
                                        std::int64_t capBytes) = 0;
    virtual std::vector<RetiredClip> retiredClips() = 0;
    enum class Restore { Restored, NotRetired, NoSuchClip };
    // Serves a retired clip again.
    virtual Restore restoreClip(const std::string &youtubeId) = 0;

    // All or nothing.
    virtual void importBank(const Bank &bank) = 0;
    virtual StoreStats stats() = 0;

    // Duels. addDuel is false (nothing stored) when the id or the code is taken already.
    virtual bool addDuel(const DuelRecord &duel) = 0;
    virtual std::optional<DuelRecord> duel(const std::string &id) = 0;
    virtual std::optional<DuelRecord> duelByCode(const std::string &code) = 0;
    // A player's duels, newest first.
    virtual std::vector<DuelRecord> duelsOf(const std::string &uid, int limit) = 0;
    // Duels of the player that are neither finished nor expired at `nowMs`.
    virtual int openDuelsOf(const std::string &uid, std::int64_t nowMs) = 0;
    virtual DuelTally duelTally(const std::string &uid) = 0;
    // Reads the duel, lets `change` alter it and writes it back, in one transaction that other
    // writers of the same duel wait for, in this process or any other. `change` returns false to
    // write nothing. The duel as it is afterwards; nullopt when there is no such duel.
    virtual std::optional<DuelRecord> changeDuel(const std::string &id,
                                                 const std::function<bool(DuelRecord &)> &change) = 0;
    // Called with a duel's id after every change written by any process sharing the store (on a
    // thread of the store's or the writer's; keep it short). Set once, before serving.
    virtual void onDuelChanged(std::function<void(const std::string &id)> listener) = 0;
};

// Opens (creating when missing) the SQLite database at path, in WAL mode.
// Safe to use from many threads at once.
std::unique_ptr<Store> openSqliteStore(const std::filesystem::path &path);

// Connects to a PostgreSQL database (a libpq address such as postgresql://host/db), creating or
// migrating its schema; at most poolSize connections are open at once. Safe to use from many
// threads and from several processes sharing the database.
std::unique_ptr<Store> openPostgresStore(const std::string &conninfo, int poolSize = 16);

}  // namespace orbitune::web
