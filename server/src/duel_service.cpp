#include "duel_service.h"

#include <algorithm>
#include <condition_variable>
#include <iostream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>
#include <variant>
#include <vector>

#include "duels.h"
#include "push_sender.h"
#include "rate_limit.h"
#include "replies.h"
#include "selection.h"
#include "vocabulary.h"

namespace orbitune::web {
namespace {

using httpcore::Request;
using httpcore::Response;
using nlohmann::json;

constexpr std::size_t kMaxDuelBody = 4 * 1024;
constexpr int kListed = 50;
constexpr std::chrono::seconds kHour{3600};

// Thrown while handling a request; becomes its status and message.
using Refused = duels::Refusal;

json bodyOf(const Request &req) {
    json body = json::parse(req.body(), nullptr, false);
    if (body.is_discarded() || !body.is_object()) throw Refused{400, "the body must be a JSON object"};
    return body;
}

std::string stringField(const json &body, const char *key) {
    auto it = body.find(key);
    if (it == body.end() || !it->is_string()) throw Refused{400, std::string("\"") + key + "\" must be a string"};
    return it->get<std::string>();
}

int intField(const json &body, const char *key, int min, int max) {
    auto it = body.find(key);
    if (it == body.end() || !it->is_number_integer() || it->get<std::int64_t>() < min || it->get<std::int64_t>() > max)
        throw Refused{400, std::string("\"") + key + "\" must be a whole number from " + std::to_string(min) + " to " +
                               std::to_string(max)};
    return it->get<int>();
}

std::string nameField(const json &body) {
    auto name = duels::validName(stringField(body, "name"));
    if (!name) throw Refused{400, "\"name\" must be 1 to 40 characters without control characters"};
    return *name;
}

int questionNumber(const std::string &text) {
    auto n = parseInteger(text, 1, duels::kQuestions);
    if (!n) throw Refused{404, "no such question"};
    return static_cast<int>(*n);
}

std::string event(std::string_view name, const json &data) {
    return "event: " + std::string(name) + "\ndata: " + data.dump(-1, ' ', false, json::error_handler_t::replace) + "\n\n";
}

// What the streams compare to tell what changed.
struct Snapshot {
    int challengerAnswered = 0, opponentAnswered = 0;
    std::string opponent;
    duels::State state = duels::State::Waiting;
};

Snapshot snapshotOf(const DuelRecord &d, std::int64_t nowMs) {
    return {duels::answered(d.challenger), duels::answered(d.opponent), d.opponent.uid, duels::stateOf(d, nowMs)};
}

bool over(duels::State s) { return s == duels::State::Finished || s == duels::State::Expired; }

// The open streams, by duel. Shared with the store's change listener, which may outlive the
// service by a moment (hence the shared pointer).
class StreamHub {
public:
    StreamHub(Store &store, std::function<std::int64_t()> nowMs, DuelLimits limits)
        : store_(store), now_(std::move(nowMs)), limits_(limits), ticker_([this] { tick(); }) {}
    ~StreamHub() {
        stop();
        ticker_.join();
    }

    void stop() {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        for (auto &[id, duel] : duels_)
            for (auto &w : duel.watchers) w->stream->end();
        wake_.notify_all();
    }

    // A new stream for the player, or the refusal when a limit is reached.
    std::variant<std::shared_ptr<httpcore::ResponseStream>, Refused> open(const DuelRecord &d, const std::string &uid,
                                                                          const std::string &address,
                                                                          std::weak_ptr<StreamHub> self) {
        auto watcher = std::make_shared<Watcher>();
        watcher->stream = std::make_shared<httpcore::ResponseStream>(limits_.streamQueueBytes);
        watcher->uid = uid;
        watcher->address = address;
        watcher->until = std::chrono::steady_clock::now() + limits_.streamLifetime;
        const std::int64_t now = now_();
        std::lock_guard lock(mutex_);
        if (stopping_) return Refused{503, "the service is stopping"};
        if (perAccount_[uid] >= limits_.streamsPerAccount || perAddress_[address] >= limits_.streamsPerAddress ||
            total_ >= limits_.streams) {
            if (perAccount_[uid] == 0) perAccount_.erase(uid);
            if (perAddress_[address] == 0) perAddress_.erase(address);
            return Refused{429, "too many open duel streams; close one first"};
        }
        ++perAccount_[uid];
        ++perAddress_[address];
        ++total_;
        Watched &w = duels_[d.id];
        if (w.watchers.empty()) {
            w.last = snapshotOf(d, now);
            w.expiresAt = d.expiresAt;
        }
        w.watchers.push_back(watcher);
        watcher->stream->write(event("duel", duels::view(d, uid, now)));
        watcher->stream->onFinished([self, id = d.id, watcher] {
            if (auto hub = self.lock()) hub->forget(id, watcher);
        });
        if (over(w.last.state)) watcher->stream->end();
        return watcher->stream;
    }

    // A duel changed somewhere: tell its streams what is new.
    void changed(const std::string &id) {
        {
            std::lock_guard lock(mutex_);
            if (!duels_.contains(id)) return;
        }
        std::optional<DuelRecord> d;
        try {
            d = store_.duel(id);
        } catch (const std::exception &e) {
            std::cerr << "orbitune-web: cannot read a changed duel: " << e.what() << std::endl;
            return;
        }
        if (!d) return;
        const std::int64_t now = now_();
        duels::settle(*d, now);
        std::lock_guard lock(mutex_);
        auto it = duels_.find(id);
        if (it != duels_.end()) publish(it->second, *d, now);
    }

private:
    struct Watcher {
        std::shared_ptr<httpcore::ResponseStream> stream;
        std::string uid, address;
        std::chrono::steady_clock::time_point until;
    };
    struct Watched {
        std::vector<std::shared_ptr<Watcher>> watchers;
        Snapshot last;
        std::int64_t expiresAt = 0;
    };

    // Changes only ever go forwards; a notice read out of order tells nothing new.
    void publish(Watched &w, const DuelRecord &d, std::int64_t now) {
        const Snapshot next = snapshotOf(d, now);
        std::vector<std::string> pieces;
        if (next.challengerAnswered > w.last.challengerAnswered) {
            pieces.push_back(event("progress", json{{"uid", d.challenger.uid},
                                                    {"answered", next.challengerAnswered},
                                                    {"of", duels::kQuestions}}));
            w.last.challengerAnswered = next.challengerAnswered;
        }
        if (next.opponentAnswered > w.last.opponentAnswered) {
            pieces.push_back(event("progress", json{{"uid", d.opponent.uid},
                                                    {"answered", next.opponentAnswered},
                                                    {"of", duels::kQuestions}}));
            w.last.opponentAnswered = next.opponentAnswered;
        }
        const bool joined = w.last.opponent.empty() && !next.opponent.empty();
        const bool stateMoved = static_cast<int>(next.state) > static_cast<int>(w.last.state);
        if (joined) w.last.opponent = next.opponent;
        if (stateMoved) w.last.state = next.state;
        for (auto &watcher : w.watchers) {
            bool ok = true;
            for (const std::string &p : pieces) ok = ok && watcher->stream->write(p);
            if (joined || stateMoved) ok = ok && watcher->stream->write(event("duel", duels::view(d, watcher->uid, now)));
            // A reader too slow to take its events is cut off rather than held in memory.
            if (!ok || over(w.last.state)) watcher->stream->end();
        }
    }

    void forget(const std::string &id, const std::shared_ptr<Watcher> &watcher) {
        std::lock_guard lock(mutex_);
        auto it = duels_.find(id);
        if (it == duels_.end()) return;
        auto &list = it->second.watchers;
        const auto at = std::find(list.begin(), list.end(), watcher);
        if (at == list.end()) return;
        list.erase(at);
        if (--perAccount_[watcher->uid] == 0) perAccount_.erase(watcher->uid);
        if (--perAddress_[watcher->address] == 0) perAddress_.erase(watcher->address);
        --total_;
        if (list.empty()) duels_.erase(it);
    }

    // Keeps idle streams alive through proxies, ends old ones, and tells of duels that expired.
    void tick() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            wake_.wait_for(lock, limits_.keepAlive);
            if (stopping_) break;
            const auto steadyNow = std::chrono::steady_clock::now();
            const std::int64_t now = now_();
            std::vector<std::string> expired;
            for (auto &[id, w] : duels_) {
                if (!over(w.last.state) && now >= w.expiresAt) expired.push_back(id);
                for (auto &watcher : w.watchers)
                    if (steadyNow >= watcher->until || !watcher->stream->write(": keep-alive\n\n")) watcher->stream->end();
            }
            if (expired.empty()) continue;
            lock.unlock();
            for (const std::string &id : expired) changed(id);
            lock.lock();
        }
    }

    Store &store_;
    const std::function<std::int64_t()> now_;
    const DuelLimits limits_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::map<std::string, Watched> duels_;
    std::map<std::string, std::size_t> perAccount_, perAddress_;
    std::size_t total_ = 0;
    std::thread ticker_;
};

}  // namespace

struct DuelService::Impl {
    Impl(Store &s, QuestionCache &q, std::unique_ptr<IdTokenVerifier> v, std::unique_ptr<PushSender> p,
         std::function<std::int64_t()> clock, std::function<std::string(const Request &)> client, DuelLimits l)
        : store(s),
          questions(q),
          verifier(std::move(v)),
          push(std::move(p)),
          nowMs(std::move(clock)),
          clientKey(std::move(client)),
          limits(l),
          newDuels(limits.newPerPlayerPerHour, kHour),
          codeAttempts(limits.codeAttemptsPerAddressPerHour, kHour),
          hub(std::make_shared<StreamHub>(store, nowMs, limits)) {
        std::weak_ptr<StreamHub> weak = hub;
        store.onDuelChanged([weak](const std::string &id) {
            if (auto h = weak.lock()) h->changed(id);
        });
    }

    Store &store;
    QuestionCache &questions;
    std::unique_ptr<IdTokenVerifier> verifier;
    std::unique_ptr<PushSender> push;
    std::function<std::int64_t()> nowMs;
    std::function<std::string(const Request &)> clientKey;
    DuelLimits limits;
    RateLimiter newDuels, codeAttempts;
    std::shared_ptr<StreamHub> hub;

    // The caller's uid, or the answer that refuses him.
    std::variant<std::string, Response> caller(const Request &req) const {
        if (!verifier) return errorReply(503, "duels are not configured");
        TokenCheck check = verifier->verify(req.header("Authorization"));
        if (check.ok()) return std::move(check.uid);
        Response r = errorReply(401, check.error);
        r.header("WWW-Authenticate", "Bearer realm=\"orbitune-web\"");
        return r;
    }

    Response tooMany(RateLimiter &limit, std::string_view message) const {
        Response r = errorReply(429, message);
        r.header("Retry-After", std::to_string(limit.retryAfterSeconds()));
        return r;
    }

    template <typename F>
    void add(httpcore::Server &server, const char *method, std::string pattern, F handler,
             RateLimiter *perAddress = nullptr) {
        httpcore::Route route;
        route.method = method;
        route.pattern = std::move(pattern);
        route.bodyLimit = kMaxDuelBody;
        // Who is asking, and the per-address count, are settled on the head, before the body.
        route.admit = [this, perAddress](const Request &req) -> std::optional<Response> {
            auto who = caller(req);
            if (auto *refused = std::get_if<Response>(&who)) return std::move(*refused);
            if (perAddress && !perAddress->allow(clientKey(req)))
                return tooMany(*perAddress, "too many duel codes tried from this address; try again later");
            return std::nullopt;
        };
        route.handle = [this, handler](Request &req) -> Response {
            auto who = caller(req);
            if (auto *refused = std::get_if<Response>(&who)) return std::move(*refused);
            try {
                return handler(req, std::get<std::string>(who));
            } catch (const Refused &r) {
                return errorReply(r.status, r.message);
            }
        };
        server.route(std::move(route));
    }

    void routes(httpcore::Server &server) {
        auto path = [](const char *tail) { return std::string("/api/duels/([A-Za-z0-9_-]{1,64})") + tail; };
        add(server, "POST", "/api/duels", [this](Request &req, const std::string &uid) { return create(req, uid); });
        add(server, "POST", "/api/duels/join", [this](Request &req, const std::string &uid) { return join(req, uid); },
            &codeAttempts);
        add(server, "GET", "/api/duels", [this](Request &, const std::string &uid) { return list(uid); });
        add(server, "GET", "/api/duels/record", [this](Request &, const std::string &uid) { return record(uid); });
        add(server, "GET", "/api/duels/record/([^/]{1,200})", [this](Request &req, const std::string &) {
            if (!isValidUid(req.match(1))) throw Refused{404, "no such player"};
            return record(req.match(1));
        });
        add(server, "GET", path(""), [this](Request &req, const std::string &uid) {
            return jsonReply(200, duels::view(settled(req.match(1), uid), uid, nowMs()));
        });
        add(server, "POST", path("/questions/([0-9]{1,3})"),
            [this](Request &req, const std::string &uid) { return handOut(req, uid); });
        add(server, "POST", path("/answers/([0-9]{1,3})"),
            [this](Request &req, const std::string &uid) { return judge(req, uid); });
        add(server, "GET", path("/stream"), [this](Request &req, const std::string &uid) { return watch(req, uid); });
        add(server, "POST", path("/rematch"), [this](Request &req, const std::string &uid) { return again(req, uid); });
    }

    // The ten questions for a genre and years, drawn as a survival game draws them.
    std::vector<DuelQuestion> draw(const std::string &genre, int firstYear, int lastYear) {
        thread_local Rng rng{std::random_device{}()};
        const auto index = questions.current();
        const auto picked =
            drawQuestions(index->byGenre(genre, firstYear, lastYear), duels::kDifficulty, duels::kQuestions, rng);
        if (static_cast<int>(picked.size()) < duels::kQuestions)
            throw Refused{422, "the bank holds fewer than ten questions for this genre and these years"};
        std::vector<DuelQuestion> out;
        for (const ServedQuestion *q : picked) {
            const json j = json::parse(q->json);
            out.push_back({q->youtubeId, j.at("Answers").get<std::vector<std::string>>(), j.at("CorrectAnswer").get<int>(),
                           q->year, j.value("Title", std::string())});
        }
        return out;
    }

    void mayStartAnother(const std::string &uid) {
        if (store.openDuelsOf(uid, nowMs()) >= limits.openPerPlayer)
            throw Refused{409, "you are in " + std::to_string(limits.openPerPlayer) +
                                   " open duels already; finish one first"};
    }

    // Stores a new duel under a fresh id and code (drawn again in the unlikely case of a clash).
    Response start(DuelRecord d) {
        mayStartAnother(d.challenger.uid);
        if (!newDuels.allow(d.challenger.uid)) return tooMany(newDuels, "too many new duels; try again later");
        d.createdAt = nowMs();
        d.expiresAt = d.createdAt + duels::kLifetimeMs;
        d.challenger.turns.assign(duels::kQuestions, DuelTurn{});
        d.opponent.turns.assign(duels::kQuestions, DuelTurn{});
        for (int attempt = 0; attempt < 8; ++attempt) {
            d.id = duels::newDuelId();
            d.code = duels::newCode();
            if (store.addDuel(d)) {
                // A named opponent hears of it on his games.
                if (push && !d.opponent.uid.empty())
                    push->send({d.opponent.uid,
                                d.challenger.name + " challenged you",
                                d.genre + ", " + std::to_string(d.firstYear) + "-" + std::to_string(d.lastYear),
                                {{"duel", d.id}, {"code", d.code}}});
                return jsonReply(201, duels::view(d, d.challenger.uid, d.createdAt));
            }
        }
        throw std::runtime_error("no free duel code found");
    }

    Response create(const Request &req, const std::string &uid) {
        const json body = bodyOf(req);
        DuelRecord d;
        const std::string genreWord = stringField(body, "genre");
        const auto genre = genreByWord(genreWord);
        if (!genre) throw Refused{400, "unknown genre \"" + genreWord + "\""};
        d.genre = std::string(genre->word);
        d.firstYear = intField(body, "firstYear", 0, 9999);
        d.lastYear = intField(body, "lastYear", 0, 9999);
        if (d.firstYear > d.lastYear) throw Refused{400, "\"firstYear\" lies after \"lastYear\""};
        d.challenger.uid = uid;
        d.challenger.name = nameField(body);
        if (body.contains("opponent") && !body["opponent"].is_null()) {
            d.opponent.uid = stringField(body, "opponent");
            if (!isValidUid(d.opponent.uid)) throw Refused{400, "\"opponent\" is not a player id"};
            if (d.opponent.uid == uid) throw Refused{409, "you cannot challenge yourself"};
        }
        d.questions = draw(d.genre, d.firstYear, d.lastYear);
        return start(std::move(d));
    }

    Response join(const Request &req, const std::string &uid) {
        const json body = bodyOf(req);
        std::string code = stringField(body, "code");
        std::transform(code.begin(), code.end(), code.begin(), [](char c) { return std::toupper(static_cast<unsigned char>(c)); });
        const std::string name = nameField(body);
        const auto found = duels::isValidCode(code) ? store.duelByCode(code) : std::nullopt;
        if (!found) throw Refused{404, "no duel has this code"};
        if (found->challenger.uid == uid) throw Refused{409, "this is your own duel"};
        if (found->opponent.uid != uid) {
            if (!found->opponent.uid.empty()) throw Refused{409, "this duel is another player's"};
            mayStartAnother(uid);
        }
        const std::int64_t now = nowMs();
        std::optional<Refused> refusal;
        const auto d = store.changeDuel(found->id, [&](DuelRecord &d) {
            if (d.opponent.uid.empty()) {
                if (duels::stateOf(d, now) == duels::State::Expired) return refusal = Refused{409, "this duel has expired"}, false;
                d.opponent.uid = uid;
            } else if (d.opponent.uid != uid) {
                return refusal = Refused{409, "this duel is another player's"}, false;
            }
            d.opponent.name = name;
            return true;
        });
        if (!d) throw Refused{404, "no duel has this code"};
        if (refusal) throw *refusal;
        return jsonReply(200, duels::view(*d, uid, now));
    }

    // The duel with questions whose time ran out counted as missed (written back when that
    // changed anything); refused unless the caller plays in it.
    DuelRecord settled(const std::string &id, const std::string &uid) {
        auto d = duels::isValidDuelId(id) ? store.duel(id) : std::nullopt;
        if (!d || !duels::seatOf(*d, uid)) throw Refused{404, "no such duel"};
        return settledCopy(std::move(*d));
    }

    DuelRecord settledCopy(DuelRecord d) {
        const std::int64_t now = nowMs();
        if (!duels::settle(d, now)) return d;
        auto written = store.changeDuel(d.id, [&](DuelRecord &stored) { return duels::settle(stored, now); });
        return written ? std::move(*written) : d;
    }

    Response list(const std::string &uid) {
        json out = json::array();
        const std::int64_t now = nowMs();
        for (DuelRecord &d : store.duelsOf(uid, kListed)) out.push_back(duels::view(settledCopy(std::move(d)), uid, now));
        return jsonReply(200, json{{"duels", out}});
    }

    Response record(const std::string &uid) {
        const DuelTally t = store.duelTally(uid);
        return jsonReply(200, json{{"won", t.won}, {"lost", t.lost}, {"drawn", t.drawn}});
    }

    // One step of play inside the duel's transaction: settle the clock, then `step` (which
    // refuses or changes). Returns the duel as stored and the seat played.
    template <typename Step>
    std::pair<DuelRecord, duels::Seat> play(const std::string &id, const std::string &uid, std::int64_t now, Step step) {
        std::optional<Refused> refusal;
        std::optional<duels::Seat> seat;
        const auto d = duels::isValidDuelId(id) ? store.changeDuel(id, [&](DuelRecord &d) {
            seat = duels::seatOf(d, uid);
            if (!seat) return false;
            const bool settledNow = duels::settle(d, now);
            if (auto r = step(d, *seat)) return refusal = std::move(*r), settledNow;
            return true;
        })
                                                : std::nullopt;
        if (!d || !seat) throw Refused{404, "no such duel"};
        if (refusal) throw *refusal;
        return {*d, *seat};
    }

    Response handOut(const Request &req, const std::string &uid) {
        const int n = questionNumber(req.match(2));
        const std::int64_t now = nowMs();
        const auto [d, seat] = play(req.match(1), uid, now, [&](DuelRecord &d, duels::Seat s) {
            return duels::handOut(d, s, n, now);
        });
        return jsonReply(200, duels::questionJson(d, seat, n, now));
    }

    Response judge(const Request &req, const std::string &uid) {
        const int n = questionNumber(req.match(2));
        const int answer = intField(bodyOf(req), "answer", 0, 4);
        const std::int64_t now = nowMs();
        const auto [d, seat] = play(req.match(1), uid, now, [&](DuelRecord &d, duels::Seat s) {
            return duels::judge(d, s, n, answer, now);
        });
        return jsonReply(200, duels::judgedJson(d, seat, n));
    }

    Response watch(const Request &req, const std::string &uid) {
        const DuelRecord d = settled(req.match(1), uid);
        const std::string client = clientKey(req);
        auto opened = hub->open(d, uid, client, hub);
        if (auto *refused = std::get_if<Refused>(&opened)) throw *refused;
        Response r = Response::stream(200, "text/event-stream", std::get<std::shared_ptr<httpcore::ResponseStream>>(opened));
        r.header("Cache-Control", "no-store");
        // A proxy in front passes the events on as they come.
        r.header("X-Accel-Buffering", "no");
        return r;
    }

    Response again(const Request &req, const std::string &uid) {
        const DuelRecord old = settled(req.match(1), uid);
        if (!over(duels::stateOf(old, nowMs())) || old.opponent.uid.empty())
            throw Refused{409, "a rematch follows a duel both have played or that expired"};
        const bool wasChallenger = old.challenger.uid == uid;
        DuelRecord d;
        d.genre = old.genre;
        d.firstYear = old.firstYear;
        d.lastYear = old.lastYear;
        d.challenger = wasChallenger ? old.challenger : old.opponent;
        d.opponent = wasChallenger ? old.opponent : old.challenger;
        d.questions = draw(d.genre, d.firstYear, d.lastYear);
        return start(std::move(d));
    }
};

DuelService::DuelService(Store &store, QuestionCache &questions, std::unique_ptr<IdTokenVerifier> verifier,
                         std::unique_ptr<PushSender> push, std::function<std::int64_t()> nowMs,
                         std::function<std::string(const Request &)> clientKey, DuelLimits limits)
    : impl_(std::make_unique<Impl>(store, questions, std::move(verifier), std::move(push), std::move(nowMs),
                                   std::move(clientKey), limits)) {}

DuelService::~DuelService() = default;

void DuelService::addRoutes(httpcore::Server &server) { impl_->routes(server); }

void DuelService::stop() { impl_->hub->stop(); }

}  // namespace orbitune::web
