#include "web_service.h"

#include <httpcore/http_server.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iostream>
#include <nlohmann/json.hpp>
#include <thread>

#include "client_address.h"
#include "installations.h"
#include "media_paths.h"
#include "rate_limit.h"
#include "replies.h"
#include "selection.h"
#include "vocabulary.h"

namespace orbitune::web {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char *kJson = "application/json";

// Each thread gets its own generator, seeded on that thread's first call, so drawing needs no
// lock. The reference must not be passed to another thread.
Rng &threadRng() {
    thread_local Rng rng{std::random_device{}()};
    return rng;
}

std::int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

using httpcore::Request;
using httpcore::Response;

// Thrown by request parsing; becomes a 400 with the message.
struct BadRequest {
    std::string message;
};

// Covers both quote characters as well as the markup ones, so the result fits element text and
// quoted attribute values alike. It must be applied once only: a second pass would turn "&lt;"
// into "&amp;lt;".
std::string htmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// Keeps empty parts: "a,,b" gives "a", "" and "b", and an empty text gives one empty part, so the
// result has at least one element.
std::vector<std::string> splitList(const std::string &text) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        // For the last part comma is npos, which makes the count huge; substr cuts it at the end
        // of the text.
        parts.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos) return parts;
        start = comma + 1;
    }
}

// The text `what` goes into the reply, so it should be the name the client knows the value by.
long requireNumber(const std::string &text, const char *what, long min, long max) {
    if (auto v = parseInteger(text, min, max)) return *v;
    throw BadRequest{std::string(what) + " must be a whole number from " + std::to_string(min) + " to " +
                     std::to_string(max)};
}

long requireAmount(const std::string &text) { return requireNumber(text, "amount", 1, 100); }

// Collects repeated tag_id parameters in request order. One unknown tag refuses the whole request.
// Without the parameter the result is empty, which the Store takes as all genres.
std::vector<int> genreTags(const Request &req) {
    std::vector<int> tags;
    const size_t n = req.paramCount("tag_id");
    for (size_t i = 0; i < n; ++i) {
        const std::string value = req.param("tag_id", i);
        // The range check bounds the value before the cast to int; genreByTag then decides whether
        // the tag exists.
        auto tag = parseInteger(value, 0, 1000);
        if (!tag || !genreByTag(static_cast<int>(*tag))) throw BadRequest{"unknown genre tag_id \"" + value + "\""};
        tags.push_back(static_cast<int>(*tag));
    }
    return tags;
}

// Only an absent parameter gives nullopt. One that is present but malformed or out of range is a
// 400, so a client's mistake is not mistaken for an omission.
std::optional<long> optionalNumber(const Request &req, const char *key, long min, long max) {
    if (!req.hasParam(key)) return std::nullopt;
    return requireNumber(req.param(key), key, min, max);
}

// A tag outside the genre table still gives a complete object, with an empty genre_name. The level
// and the two challenge fields are constants, not stored data.
json artistJson(const ArtistRecord &a) {
    const auto genre = genreByTag(a.genreTagId);
    return json{{"mbid", a.mbid},
                {"name", a.name},
                {"level", 1},
                {"genre_tag_id", a.genreTagId},
                {"artist_rank", a.artistRank},
                {"enumChallengeBonus", 0},
                {"enumChallengeType", 0},
                {"genre_name", genre ? std::string(genre->word) : std::string()}};
}

json parseBody(const Request &req) {
    // With exceptions turned off, a syntax error comes back as a discarded value, which the next
    // line turns into a BadRequest.
    json body = json::parse(req.body(), nullptr, false);
    if (body.is_discarded()) throw BadRequest{"malformed JSON body"};
    if (!body.is_object()) throw BadRequest{"the body must be a JSON object"};
    return body;
}

// A missing key and a value of another type get the same refusal; an empty string passes, so
// callers that need content must check for it.
std::string bodyString(const json &body, const char *key) {
    auto it = body.find(key);
    if (it == body.end() || !it->is_string()) throw BadRequest{std::string("\"") + key + "\" must be a string"};
    return it->get<std::string>();
}

// Installation ids travel in the clip id alphabet: at most 64 of [A-Za-z0-9_-].
bool isValidInstallation(std::string_view id) { return id.empty() || isValidClipId(id); }

constexpr std::chrono::seconds kHour{3600};

// hardware_concurrency() may return 0 when the count is unknown; the clamp makes that 1 thread.
unsigned defaultWorkers() {
    return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

}  // namespace

std::optional<std::string> normalisePublicUrl(std::string_view text) {
    std::string url(text);
    while (!url.empty() && url.back() == '/') url.pop_back();
    // Holds the length of the scheme prefix, 7 or 8, or 0 when the text starts with neither. The
    // comparison is case-sensitive.
    const size_t scheme = url.starts_with("http://") ? 7 : url.starts_with("https://") ? 8 : 0;
    if (scheme == 0 || url.size() == scheme || url.size() > 512) return std::nullopt;
    // '?' and '#' are left out because a path appended after them would land in the query or
    // fragment; spaces and quotes are refused too. The cast is needed because isalnum is undefined
    // for negative char values.
    for (char c : url)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || std::strchr(":/.-_~[]%", c))) return std::nullopt;
    return url;
}

struct WebService::Impl {
    Impl(ServiceConfig c, Store &s)
        : config(std::move(c)),
          store(s),
          auth(config.credentials),
          installations(config.dataDir),
          installationLimit(config.installationsPerHour, kHour),
          feedbackLimit(config.feedbackPerHour, kHour),
          reportLimit(config.reportsPerHour, kHour),
          questionCache(s),
          server(serverOptions(config)),
          duels(s, questionCache, verifierFor(config), pushFor(config), config.nowMs,
                [this](const Request &req) {
                    const std::string client = clientOf(req);
                    const std::string key = limitKeyOf(client);
                    return key.empty() ? client : key;
                },
                config.duelLimits) {}

    static std::unique_ptr<PushSender> pushFor(const ServiceConfig &c) {
        if (c.pushServiceAccount.empty()) return nullptr;
        return std::make_unique<PushSender>(c.pushServiceAccount, [clock = c.nowMs] { return clock() / 1000; });
    }

    static std::unique_ptr<IdTokenVerifier> verifierFor(const ServiceConfig &c) {
        if (c.idTokenKeys.empty() || c.idTokenProject.empty()) return nullptr;
        return std::make_unique<IdTokenVerifier>(IdTokenSettings{c.idTokenKeys, c.idTokenProject},
                                                 [clock = c.nowMs] { return clock() / 1000; });
    }

    // Static because it runs while the members are still being initialised; it may use only the
    // configuration passed in.
    static httpcore::ServerOptions serverOptions(const ServiceConfig &c) {
        httpcore::ServerOptions o;
        o.threads = c.workers ? static_cast<unsigned>(c.workers) : defaultWorkers();
        o.headTimeout = c.headTimeout;
        o.bodyTimeout = c.bodyTimeout;
        o.idleTimeout = c.idleTimeout;
        o.maxConnectionsPerAddress = c.maxConnectionsPerAddress;
        // Gives the server the same error builder as the handlers, so errors it reports itself
        // have the same {"error": ...} shape.
        o.errorResponse = errorReply;
        o.log = [](std::string_view line) { std::cerr << "orbitune-web: " << line << std::endl; };
        return o;
    }

    ServiceConfig config;
    Store &store;
    BasicAuth auth;
    InstallationIds installations;
    RateLimiter installationLimit, feedbackLimit, reportLimit;
    QuestionCache questionCache;
    httpcore::Server server;
    DuelService duels;
    // Empty until bind() fills it, and only read by the handlers afterwards. It differs from
    // config.publicUrl, which may stay empty.
    std::string publicUrl;  // base of the addresses handed to players

    // Media and the country lookup are opened by browsers and players that carry no credentials;
    // only media files are served in byte ranges.
    enum class Access { Service, Open };

    // Credentials are checked on the head, before any body byte is read.
    std::optional<Response> refuseWithoutCredentials(const Request &req) const {
        // nullopt lets the request through; a Response ends it there.
        if (auth.accepts(req.header("AUTHORIZATION"))) return std::nullopt;
        Response r = errorReply(401, "missing or wrong credentials");
        r.header("WWW-Authenticate", "Basic realm=\"orbitune-web\", charset=\"UTF-8\"");
        return r;
    }

    std::string clientOf(const Request &req) const {
        return clientAddress(req.remoteAddress(), req.header("X-Forwarded-For"), config.trustedProxies);
    }

    // Writes are counted per client on the head, before the body is read or anything is stored.
    std::optional<Response> refuseOverLimit(const Request &req, RateLimiter &limit) {
        const std::string client = clientOf(req);
        const std::string key = limitKeyOf(client);
        if (limit.allow(key.empty() ? client : key)) return std::nullopt;
        Response r = errorReply(429, "too many requests from this address; try again later");
        r.header("Retry-After", std::to_string(limit.retryAfterSeconds()));
        return r;
    }

    template <typename F>
    void add(const char *method, const char *pattern, Access access, F handler, RateLimiter *limit = nullptr) {
        httpcore::Route route;
        route.method = method;
        route.pattern = pattern;
        route.bodyLimit = kMaxBodyBytes;
        if (access == Access::Service)
            route.admit = [this, limit](const Request &req) {
                auto refused = refuseWithoutCredentials(req);
                if (!refused && limit) refused = refuseOverLimit(req, *limit);
                return refused;
            };
        route.handle = [handler](Request &req) -> Response {
            try {
                return handler(req);
            } catch (const BadRequest &bad) {
                return errorReply(400, bad.message);
            }
        };
        server.route(std::move(route));
    }

    void routes() {
        // The busiest route first: routes are tried in order.
        add("GET", R"(/api/question/([^/]*)/([^/]*)/([^/]*)/([^/]*)/([^/]*)/([^/]*))", Access::Service,
            [this](const Request &req) { return questions(req); });
        add("GET", R"(/api/question/getyoutubeurl/([^/]+))", Access::Open, [this](const Request &req) {
            const std::string &id = req.match(1);
            if (auto refused = checkMedia(id, false)) return *refused;
            return jsonReply(200, json(publicUrl + streamPath(id)));
        });
        add("GET", R"(/api/challenge/([^/]*))", Access::Service, [this](const Request &req) { return challenges(req); });
        add("GET", R"(/api/tournament/([^/]*)/([^/]*)/([^/]*)/?)", Access::Service,
            [this](const Request &req) { return tournaments(req); });
        add("POST", "/api/email", Access::Service, [this](const Request &req) { return email(req); }, &feedbackLimit);
        add("POST", "/api/error", Access::Service, [this](const Request &req) { return videoError(req); },
            &reportLimit);
        add("POST", "/api/installation", Access::Service,
            [this](const Request &) { return jsonReply(200, json{{"installation", installations.issue()}}); },
            &installationLimit);
        add("GET", R"(/api/stream/([^/]+))", Access::Open,
            [this](const Request &req) { return media(req, req.match(1), false); });
        add("GET", "/watch", Access::Open, [this](const Request &req) { return watch(req); });
        add("GET", R"(/vi/([^/]+)/mqdefault\.jpg)", Access::Open,
            [this](const Request &req) { return media(req, req.match(1), true); });
        add("GET", "/geo/json", Access::Open,
            [this](const Request &) { return jsonReply(200, json{{"country", config.country}}); });
        duels.addRoutes(server);
    }

    // The refusal for a media request (400 malformed id, 404 not in the bank or no file, 410
    // retired), if any. Read from the store each time, so a retirement anywhere holds at once.
    std::optional<Response> checkMedia(const std::string &id, bool thumbnail) {
        if (!isValidClipId(id)) return errorReply(400, "malformed clip id");
        const fs::path file = thumbnail ? clipThumbnailPath(config.dataDir, id) : clipVideoPath(config.dataDir, id);
        std::error_code ec;
        const auto clip = store.clip(id);
        if (!clip) return errorReply(404, "no such clip");
        if (clip->retired) return errorReply(410, "this clip was retired");
        if (!fs::is_regular_file(file, ec)) return errorReply(404, "no such clip");
        return std::nullopt;
    }

    // The file may disappear between the check and the opening, so an empty result from
    // Response::file is answered with a 404 as well. The request is passed along for its byte
    // range, and the callback builds the reply when that range cannot be met.
    Response media(const Request &req, const std::string &id, bool thumbnail) {
        if (auto refused = checkMedia(id, thumbnail)) return *refused;
        const fs::path file = thumbnail ? clipThumbnailPath(config.dataDir, id) : clipVideoPath(config.dataDir, id);
        auto reply = Response::file(file, thumbnail ? "image/jpeg" : "video/mp4", &req, [](int status) {
            return errorReply(status, "requested range not satisfiable");
        });
        return reply ? std::move(*reply) : errorReply(404, "no such clip");
    }

    // The path segments are source, amount, key, first year, last year and difficulty. What the
    // key means depends on the source: a genre word, an artist id or a comma-separated list of
    // clip ids. The years narrow only the genre source, yet they must be valid for the other two
    // as well.
    Response questions(const Request &req) {
        const std::string &sourceWord = req.match(1);
        const auto source = questionSourceByWord(sourceWord);
        if (!source) throw BadRequest{"unknown question source \"" + sourceWord + "\" (genre, artist or youtube)"};
        const int amount = static_cast<int>(requireAmount(req.match(2)));
        const std::string &key = req.match(3);
        const int firstYear = static_cast<int>(requireNumber(req.match(4), "first year", 0, 9999));
        const int lastYear = static_cast<int>(requireNumber(req.match(5), "last year", 0, 9999));
        if (firstYear > lastYear) throw BadRequest{"first year lies after last year"};
        const std::string &difficultyWord = req.match(6);
        const auto difficulty = difficultyByWord(difficultyWord);
        if (!difficulty) throw BadRequest{"unknown difficulty \"" + difficultyWord + "\""};

        // picked holds plain pointers to questions obtained through this index, so it stays in
        // scope until the reply text has been joined. Using one index throughout also keeps a
        // request on a single state of the bank.
        const auto index = questionCache.current();
        std::vector<const ServedQuestion *> picked;
        switch (*source) {
        case QuestionSource::Genre: {
            const auto genre = genreByWord(key);
            if (!genre) throw BadRequest{"unknown genre \"" + key + "\""};
            picked = drawQuestions(index->byGenre(std::string(genre->word), firstYear, lastYear), *difficulty, amount,
                                   threadRng());
            break;
        }
        case QuestionSource::Artist:
            if (!isValidArtistId(key)) throw BadRequest{"malformed artist id"};
            picked = drawQuestions(index->byArtist(key), *difficulty, amount, threadRng());
            break;
        case QuestionSource::YouTube: {
            // Each part is checked, including an empty one left by a doubled comma, and one
            // malformed id refuses the whole list.
            std::vector<std::string> ids = splitList(key);
            for (const std::string &id : ids)
                if (!isValidClipId(id)) throw BadRequest{"malformed YouTube id list"};
            picked = questionsForClips(index->byClips(ids), ids, *difficulty, amount, threadRng());
            break;
        }
        }
        // The question objects are kept as reply text; the reply only joins them.
        std::string body = "[";
        // Two picks give "[a,b]" and none gives "[]", so finding no questions is a 200 with an
        // empty array.
        for (size_t i = 0; i < picked.size(); ++i) {
            if (i) body += ',';
            body += picked[i]->json;
        }
        body += ']';
        return Response::json(200, std::move(body));
    }

    // The kind decides what is required. TopArtistsByTags needs amount, TopArtistsByTagsByRank
    // needs user_rank, and RandomArtistsByRank needs both. Optional values are still range-checked
    // when given, even where the kind does not use them.
    Response challenges(const Request &req) {
        const std::string &kindWord = req.match(1);
        const auto kind = challengeKindByWord(kindWord);
        if (!kind) throw BadRequest{"unknown query kind \"" + kindWord + "\""};
        const auto amount = optionalNumber(req, "amount", 1, 100);
        const auto userRank = optionalNumber(req, "user_rank", 0, 1000000);
        const auto offset = optionalNumber(req, "offset", -1000000, 1000000);
        const std::vector<int> tags = genreTags(req);

        ArtistQuery query;
        for (size_t i = 0, n = req.paramCount("mbid"); i < n; ++i) query.ignored.insert(req.param("mbid", i));
        if (*kind != ChallengeKind::TopArtistsByTagsByRank && !amount) throw BadRequest{"amount is required"};
        if (*kind != ChallengeKind::TopArtistsByTags && !userRank) throw BadRequest{"user_rank is required"};
        // The fallback of 100 is reached only by TopArtistsByTagsByRank, since the other kinds
        // were refused above without an amount.
        query.amount = static_cast<int>(amount.value_or(100));
        if (*kind != ChallengeKind::TopArtistsByTags) {
            query.rankLimited = true;
            // user_rank 50 with offset -10 gives a limit of 40. The limit can be negative, as with
            // user_rank 5 and offset -10, which gives -5.
            query.rankLimit = *userRank + offset.value_or(0);
        }
        query.random = *kind == ChallengeKind::RandomArtistsByRank;

        json out = json::array();
        for (const ArtistRecord &a : chooseArtists(store.artists(tags), query, threadRng())) out.push_back(artistJson(a));
        return jsonReply(200, out);
    }

    Response tournaments(const Request &req) {
        const std::string &kindWord = req.match(1);
        if (kindWord != "GetTournaments") throw BadRequest{"unknown query kind \"" + kindWord + "\""};
        const std::string &typeWord = req.match(2);
        const auto type = tournamentTypeByWord(typeWord);
        if (!type) throw BadRequest{"unknown tournament game type \"" + typeWord + "\" (trivia or artist)"};
        const auto amount = static_cast<size_t>(requireAmount(req.match(3)));
        const std::vector<int> tags = genreTags(req);
        std::vector<std::string> bodies = store.tournaments(std::string(*type), tags);
        // The store returns tournaments in import order, so the cut keeps those imported first.
        // Asking for more than exist returns what there is.
        if (bodies.size() > amount) bodies.resize(amount);
        json out = json::array();
        // Parsed again so that each tournament nests as an object and not as a quoted string.
        // parse() throws on invalid text, and add() does not turn that into a 400, so the store
        // must hold valid JSON here.
        for (const std::string &b : bodies) out.push_back(json::parse(b));
        return jsonReply(200, out);
    }

    Response email(const Request &req) {
        const json body = parseBody(req);
        FeedbackRecord f{bodyString(body, "email"), bodyString(body, "subject"), bodyString(body, "message"),
                         nowSeconds()};
        if (f.message.find_first_not_of(" \t\r\n") == std::string::npos) throw BadRequest{"\"message\" is empty"};
        store.addFeedback(f, config.feedbackCapBytes);
        return jsonReply(200, json{{"stored", true}});
    }

    Response videoError(const Request &req) {
        const json body = parseBody(req);
        VideoErrorRecord r{bodyString(body, "youtube_id"), bodyString(body, "error"), bodyString(body, "question"),
                           std::string(), networkOf(clientOf(req)), nowSeconds()};
        if (body.contains("installation")) r.installation = bodyString(body, "installation");
        if (!isValidClipId(r.youtubeId)) throw BadRequest{"malformed \"youtube_id\""};
        if (!isValidInstallation(r.installation)) throw BadRequest{"malformed \"installation\""};
        // Only ids handed out here count: invented ones would let one sender speak for many.
        if (!r.installation.empty() && !installations.recognises(r.installation))
            throw BadRequest{"\"installation\" was not issued by this service"};
        if (!store.clip(r.youtubeId)) return errorReply(404, "no such clip");
        const ReportOutcome outcome =
            store.addVideoError(r, RetirePolicy{config.retireAfter, config.reportWindow.count()}, config.reportCapBytes);
        if (outcome.retired) questionCache.invalidate();
        return jsonReply(200, json{{"stored", true}, {"reports", outcome.installations}, {"retired", outcome.retired}});
    }

    Response watch(const Request &req) {
        const std::string id = req.param("v");
        if (auto refused = checkMedia(id, false)) return *refused;
        // checkMedia only tests that the clip exists, so the record is read again for its title.
        // The clip can be gone by then, hence the second test before the dereference.
        const auto clip = store.clip(id);
        if (!clip) return errorReply(404, "no such clip");
        // The title goes into both element text and a quoted attribute, so the escaped copy must
        // be used in both places.
        const std::string title = htmlEscape(clip->title);
        const std::string streamUrl = htmlEscape(publicUrl + streamPath(id));
        const std::string thumbUrl = htmlEscape(publicUrl + thumbnailPath(id));
        std::string html;
        html += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
        html += "<title>" + title + "</title>\n";
        html += "<meta property=\"og:type\" content=\"video.other\">\n";
        html += "<meta property=\"og:title\" content=\"" + title + "\">\n";
        html += "<meta property=\"og:video\" content=\"" + streamUrl + "\">\n";
        html += "<meta property=\"og:video:type\" content=\"video/mp4\">\n";
        html += "<meta property=\"og:image\" content=\"" + thumbUrl + "\">\n";
        html += "</head>\n<body style=\"margin:0;background:#000\">\n";
        html += "<video controls autoplay playsinline style=\"width:100%;max-height:100vh\" poster=\"" + thumbUrl +
                "\">\n<source src=\"" + streamUrl + "\" type=\"video/mp4\">\n</video>\n</body>\n</html>\n";
        return Response::text(200, "text/html; charset=utf-8", std::move(html));
    }
};

static ServiceConfig withClock(ServiceConfig config) {
    if (!config.nowMs)
        config.nowMs = [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        };
    return config;
}

WebService::WebService(ServiceConfig config, Store &store)
    : impl_(std::make_unique<Impl>(withClock(std::move(config)), store)) {
    impl_->routes();
}

// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares that type.
WebService::~WebService() = default;

int WebService::bind(const std::string &host, int port) {
    const int bound = impl_->server.bind(host, port);
    // Must follow the server's bind: with port 0 the real port is known only then. A configured
    // address is taken as it stands, so it should have been through normalisePublicUrl; a trailing
    // slash would be doubled in the addresses handed out.
    impl_->publicUrl =
        impl_->config.publicUrl.empty() ? "http://" + impl_->server.boundAuthority() : impl_->config.publicUrl;
    return bound;
}

bool WebService::run() {
    impl_->server.run();
    return true;
}

void WebService::stop() {
    impl_->duels.stop();
    impl_->server.stop();
}

}  // namespace orbitune::web
