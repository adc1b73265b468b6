#include "web_service.h"

#include <httplib.h>

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <thread>

#include "internal/stoppable_server.h"
#include "media_paths.h"
#include "selection.h"
#include "vocabulary.h"

namespace orbitune::web {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char *kJson = "application/json";

Rng &threadRng() {
    thread_local Rng rng{std::random_device{}()};
    return rng;
}

std::int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void sendJson(httplib::Response &res, int status, const json &body) {
    res.status = status;
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), kJson);
}

void sendError(httplib::Response &res, int status, const std::string &message) {
    sendJson(res, status, json{{"error", message}});
}

// Thrown by request parsing; becomes a 400 with the message.
struct BadRequest {
    std::string message;
};

const char *statusText(int status) {
    switch (status) {
    case 400: return "bad request";
    case 401: return "missing or wrong credentials";
    case 404: return "not found";
    case 405: return "method not allowed";
    case 413: return "request body larger than 64 KiB";
    case 414: return "request line too long";
    case 416: return "requested range not satisfiable";
    default: return status >= 500 ? "internal error" : "request failed";
    }
}

bool isValidHost(std::string_view host) {
    if (host.empty() || host.size() > 255) return false;
    for (char c : host)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']'))
            return false;
    return true;
}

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

std::vector<std::string> splitList(const std::string &text) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos) return parts;
        start = comma + 1;
    }
}

long requireNumber(const std::string &text, const char *what, long min, long max) {
    if (auto v = parseInteger(text, min, max)) return *v;
    throw BadRequest{std::string(what) + " must be a whole number from " + std::to_string(min) + " to " +
                     std::to_string(max)};
}

long requireAmount(const std::string &text) { return requireNumber(text, "amount", 1, 100); }

std::vector<int> genreTags(const httplib::Request &req) {
    std::vector<int> tags;
    const size_t n = req.get_param_value_count("tag_id");
    for (size_t i = 0; i < n; ++i) {
        const std::string value = req.get_param_value("tag_id", i);
        auto tag = parseInteger(value, 0, 1000);
        if (!tag || !genreByTag(static_cast<int>(*tag))) throw BadRequest{"unknown genre tag_id \"" + value + "\""};
        tags.push_back(static_cast<int>(*tag));
    }
    return tags;
}

std::optional<long> optionalNumber(const httplib::Request &req, const char *key, long min, long max) {
    if (!req.has_param(key)) return std::nullopt;
    return requireNumber(req.get_param_value(key), key, min, max);
}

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

json parseBody(const httplib::Request &req) {
    json body = json::parse(req.body, nullptr, false);
    if (body.is_discarded()) throw BadRequest{"malformed JSON body"};
    if (!body.is_object()) throw BadRequest{"the body must be a JSON object"};
    return body;
}

std::string bodyString(const json &body, const char *key) {
    auto it = body.find(key);
    if (it == body.end() || !it->is_string()) throw BadRequest{std::string("\"") + key + "\" must be a string"};
    return it->get<std::string>();
}

}  // namespace

struct WebService::Impl {
    Impl(ServiceConfig c, Store &s)
        : config(std::move(c)), store(s), auth(config.credentials), questionCache(s, config.retireAfter) {}

    ServiceConfig config;
    Store &store;
    BasicAuth auth;
    QuestionCache questionCache;
    internal::StoppableServer server;
    std::string boundAuthority;  // host:port the service was bound to
    std::atomic<bool> stopping{false};
    std::atomic<bool> runEntered{false};
    std::atomic<bool> runFinished{false};
    int listenSocket = -1;  // the socket httplib bound last

    // Absolute base for addresses handed to players: the host the client used when it is a
    // plain host name, otherwise the bound address.
    std::string baseUrl(const httplib::Request &req) const {
        const std::string host = req.get_header_value("Host");
        return "http://" + (isValidHost(host) ? host : boundAuthority);
    }

    struct MediaFile {
        ClipRecord clip;
        fs::path file;
    };

    // The clip and file a media request names, or nullopt with the answer already sent (400/404).
    std::optional<MediaFile> mediaFile(const std::string &id, bool thumbnail, httplib::Response &res) {
        if (!isValidClipId(id)) {
            sendError(res, 400, "malformed clip id");
            return std::nullopt;
        }
        fs::path file = thumbnail ? clipThumbnailPath(config.dataDir, id) : clipVideoPath(config.dataDir, id);
        auto clip = store.clip(id);
        std::error_code ec;
        if (!clip || !fs::is_regular_file(file, ec)) {
            sendError(res, 404, "no such clip");
            return std::nullopt;
        }
        return MediaFile{std::move(*clip), std::move(file)};
    }

    void routes() {
        server.set_error_handler([](const httplib::Request &req, httplib::Response &res) {
            // httplib refuses some requests (unreadable, too long, too large, bad range) before
            // reading all of them, as it does the body of a request no route takes; what is left
            // unread would be taken for the next request, so such a connection ends here.
            const bool refusedByLibrary = res.body.empty() && res.status != 404;
            const bool bodyUnread = req.body.empty() && (req.has_header("Transfer-Encoding") ||
                                                         req.get_header_value<uint64_t>("Content-Length") > 0);
            if (refusedByLibrary || bodyUnread) res.set_header("Connection", "close");
            if (res.body.empty()) sendError(res, res.status, statusText(res.status));
            // An error answer is never cut to the byte ranges the request asked for.
            const_cast<httplib::Ranges &>(req.ranges).clear();
        });
        server.set_exception_handler([](const httplib::Request &req, httplib::Response &res, std::exception_ptr ep) {
            std::string what = "unknown";
            try {
                std::rethrow_exception(ep);
            } catch (const std::exception &e) {
                what = e.what();
            } catch (...) {
            }
            std::cerr << "orbitune-web: " << req.method << ' ' << req.path << " failed: " << what << std::endl;
            sendError(res, 500, statusText(500));
        });

        // The busiest route first: httplib tries the patterns in order.
        get(R"(/api/question/([^/]*)/([^/]*)/([^/]*)/([^/]*)/([^/]*)/([^/]*))",
            [this](const httplib::Request &req, httplib::Response &res) { questions(req, res); });
        get(R"(/api/question/getyoutubeurl/([^/]+))", [this](const httplib::Request &req, httplib::Response &res) {
            const std::string id = req.matches[1];
            if (!mediaFile(id, false, res)) return;
            sendJson(res, 200, json(baseUrl(req) + streamPath(id)));
        }, Access::Open);
        get(R"(/api/challenge/([^/]*))",
            [this](const httplib::Request &req, httplib::Response &res) { challenges(req, res); });
        get(R"(/api/tournament/([^/]*)/([^/]*)/([^/]*)/?)",
            [this](const httplib::Request &req, httplib::Response &res) { tournaments(req, res); });
        post("/api/email", [this](const httplib::Request &req, httplib::Response &res) { email(req, res); });
        post("/api/error", [this](const httplib::Request &req, httplib::Response &res) { videoError(req, res); });
        get(R"(/api/stream/([^/]+))", [this](const httplib::Request &req, httplib::Response &res) { stream(req, res); },
            Access::OpenRanges);
        get("/watch", [this](const httplib::Request &req, httplib::Response &res) { watch(req, res); }, Access::Open);
        get(R"(/vi/([^/]+)/mqdefault\.jpg)",
            [this](const httplib::Request &req, httplib::Response &res) { thumbnail(req, res); }, Access::OpenRanges);
        get("/geo/json", [this](const httplib::Request &, httplib::Response &res) {
            sendJson(res, 200, json{{"country", config.country}});
        }, Access::Open);
    }

    // Media and the country lookup are opened by browsers and players that carry no credentials;
    // only media files are served in byte ranges.
    enum class Access { Service, Open, OpenRanges };

    // Credentials are checked here rather than before routing: by now httplib has read the
    // request body, so a refused request never leaves bytes behind on a kept-alive connection.
    template <typename F>
    httplib::Server::Handler guarded(Access access, F handler) {
        return [this, access, handler](const httplib::Request &req, httplib::Response &res) {
            if (access != Access::OpenRanges) const_cast<httplib::Ranges &>(req.ranges).clear();
            if (access == Access::Service && !auth.accepts(req.get_header_value("AUTHORIZATION"))) {
                res.set_header("WWW-Authenticate", "Basic realm=\"orbitune-web\", charset=\"UTF-8\"");
                sendError(res, 401, statusText(401));
                return;
            }
            try {
                handler(req, res);
            } catch (const BadRequest &bad) {
                sendError(res, 400, bad.message);
            }
        };
    }
    template <typename F>
    void get(const char *pattern, F handler, Access access = Access::Service) {
        server.Get(pattern, guarded(access, handler));
    }
    template <typename F>
    void post(const char *pattern, F handler) {
        server.Post(pattern, guarded(Access::Service, handler));
    }

    void questions(const httplib::Request &req, httplib::Response &res) {
        const std::string sourceWord = req.matches[1];
        const auto source = questionSourceByWord(sourceWord);
        if (!source) throw BadRequest{"unknown question source \"" + sourceWord + "\" (genre, artist or youtube)"};
        const int amount = static_cast<int>(requireAmount(req.matches[2]));
        const std::string key = req.matches[3];
        const int firstYear = static_cast<int>(requireNumber(req.matches[4], "first year", 0, 9999));
        const int lastYear = static_cast<int>(requireNumber(req.matches[5], "last year", 0, 9999));
        if (firstYear > lastYear) throw BadRequest{"first year lies after last year"};
        const std::string difficultyWord = req.matches[6];
        const auto difficulty = difficultyByWord(difficultyWord);
        if (!difficulty) throw BadRequest{"unknown difficulty \"" + difficultyWord + "\""};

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
            std::vector<std::string> ids = splitList(key);
            for (const std::string &id : ids)
                if (!isValidClipId(id)) throw BadRequest{"malformed YouTube id list"};
            picked = questionsForClips(index->byClips(ids), ids, *difficulty, amount, threadRng());
            break;
        }
        }
        // The question objects are kept as reply text; the reply only joins them.
        std::string body = "[";
        for (size_t i = 0; i < picked.size(); ++i) {
            if (i) body += ',';
            body += picked[i]->json;
        }
        body += ']';
        res.status = 200;
        res.set_content(body, kJson);
    }

    void challenges(const httplib::Request &req, httplib::Response &res) {
        const std::string kindWord = req.matches[1];
        const auto kind = challengeKindByWord(kindWord);
        if (!kind) throw BadRequest{"unknown query kind \"" + kindWord + "\""};
        const auto amount = optionalNumber(req, "amount", 1, 100);
        const auto userRank = optionalNumber(req, "user_rank", 0, 1000000);
        const auto offset = optionalNumber(req, "offset", -1000000, 1000000);
        const std::vector<int> tags = genreTags(req);

        ArtistQuery query;
        for (size_t i = 0, n = req.get_param_value_count("mbid"); i < n; ++i)
            query.ignored.insert(req.get_param_value("mbid", i));
        if (*kind != ChallengeKind::TopArtistsByTagsByRank && !amount) throw BadRequest{"amount is required"};
        if (*kind != ChallengeKind::TopArtistsByTags && !userRank) throw BadRequest{"user_rank is required"};
        query.amount = static_cast<int>(amount.value_or(100));
        if (*kind != ChallengeKind::TopArtistsByTags) {
            query.rankLimited = true;
            query.rankLimit = *userRank + offset.value_or(0);
        }
        query.random = *kind == ChallengeKind::RandomArtistsByRank;

        json out = json::array();
        for (const ArtistRecord &a : chooseArtists(store.artists(tags), query, threadRng())) out.push_back(artistJson(a));
        sendJson(res, 200, out);
    }

    void tournaments(const httplib::Request &req, httplib::Response &res) {
        const std::string kindWord = req.matches[1];
        if (kindWord != "GetTournaments") throw BadRequest{"unknown query kind \"" + kindWord + "\""};
        const std::string typeWord = req.matches[2];
        const auto type = tournamentTypeByWord(typeWord);
        if (!type) throw BadRequest{"unknown tournament game type \"" + typeWord + "\" (trivia or artist)"};
        const auto amount = static_cast<size_t>(requireAmount(req.matches[3]));
        const std::vector<int> tags = genreTags(req);
        std::vector<std::string> bodies = store.tournaments(std::string(*type), tags);
        if (bodies.size() > amount) bodies.resize(amount);
        json out = json::array();
        for (const std::string &b : bodies) out.push_back(json::parse(b));
        sendJson(res, 200, out);
    }

    void email(const httplib::Request &req, httplib::Response &res) {
        const json body = parseBody(req);
        FeedbackRecord f{bodyString(body, "email"), bodyString(body, "subject"), bodyString(body, "message"),
                         nowSeconds()};
        if (f.message.find_first_not_of(" \t\r\n") == std::string::npos) throw BadRequest{"\"message\" is empty"};
        store.addFeedback(f);
        sendJson(res, 200, json{{"stored", true}});
    }

    void videoError(const httplib::Request &req, httplib::Response &res) {
        const json body = parseBody(req);
        VideoErrorRecord r{bodyString(body, "youtube_id"), bodyString(body, "error"), bodyString(body, "question"),
                           nowSeconds()};
        if (!isValidClipId(r.youtubeId)) throw BadRequest{"malformed \"youtube_id\""};
        if (!store.clip(r.youtubeId)) {
            sendError(res, 404, "no such clip");
            return;
        }
        const int reports = store.addVideoError(r);
        questionCache.invalidate();
        sendJson(res, 200, json{{"stored", true}, {"reports", reports}, {"retired", reports >= config.retireAfter}});
    }

    void stream(const httplib::Request &req, httplib::Response &res) {
        if (auto media = mediaFile(req.matches[1], false, res)) sendFile(req, res, media->file, "video/mp4");
    }

    void thumbnail(const httplib::Request &req, httplib::Response &res) {
        if (auto media = mediaFile(req.matches[1], true, res)) sendFile(req, res, media->file, "image/jpeg");
    }

    // httplib cuts the asked-for byte ranges out of the provided content and answers 206, but
    // (0.11) it neither refuses ranges that start past the end nor clamps those that run over
    // it; both are settled here first, on the request object httplib owns.
    static void sendFile(const httplib::Request &req, httplib::Response &res, const fs::path &file,
                         const char *contentType) {
        auto in = std::make_shared<std::ifstream>(file, std::ios::binary);
        std::error_code ec;
        const auto size = static_cast<ssize_t>(fs::file_size(file, ec));
        if (!*in || ec) {
            sendError(res, 404, "no such clip");
            return;
        }
        res.set_header("Accept-Ranges", "bytes");
        auto &ranges = const_cast<httplib::Ranges &>(req.ranges);
        for (auto &[first, last] : ranges) {
            const bool satisfiable = first < 0 ? last > 0 : first < size;
            if (!satisfiable) {
                ranges.clear();
                res.set_header("Content-Range", "bytes */" + std::to_string(size));
                sendError(res, 416, statusText(416));
                return;
            }
            if (first >= 0 && (last < 0 || last >= size)) last = size - 1;
        }
        res.set_content_provider(static_cast<size_t>(size), contentType,
                                 [in](size_t offset, size_t length, httplib::DataSink &sink) {
                                     char buffer[64 * 1024];
                                     in->clear();
                                     in->seekg(static_cast<std::streamoff>(offset));
                                     const size_t want = std::min(length, sizeof buffer);
                                     in->read(buffer, static_cast<std::streamsize>(want));
                                     const auto got = static_cast<size_t>(in->gcount());
                                     return got > 0 && sink.write(buffer, got);
                                 });
    }

    void watch(const httplib::Request &req, httplib::Response &res) {
        const std::string id = req.get_param_value("v");
        auto media = mediaFile(id, false, res);
        if (!media) return;
        const std::string base = baseUrl(req);
        const std::string title = htmlEscape(media->clip.title);
        const std::string streamUrl = htmlEscape(base + streamPath(id));
        const std::string thumbUrl = htmlEscape(base + thumbnailPath(id));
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
        res.status = 200;
        res.set_content(html, "text/html; charset=utf-8");
    }
};

WebService::WebService(ServiceConfig config, Store &store) : impl_(std::make_unique<Impl>(std::move(config), store)) {
    auto &server = impl_->server;
    const std::size_t workers = std::max<std::size_t>(impl_->config.workers, 4);
    server.new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
    server.set_payload_max_length(kMaxBodyBytes);
    server.set_keep_alive_max_count(1000000);
    server.set_tcp_nodelay(true);
    server.set_socket_options([impl = impl_.get()](int sock) {
        const int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        impl->listenSocket = sock;
    });
    impl_->routes();
}

WebService::~WebService() = default;

int WebService::bind(const std::string &host, int port) {
    int bound = port;
    if (port == 0) {
        bound = impl_->server.bind_to_any_port(host);
        if (bound < 0) throw std::runtime_error("cannot listen on " + host + ":0");
    } else if (!impl_->server.bind_to_port(host, port)) {
        throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port));
    }
    // httplib listens with a backlog of 5, which drops the connections of a busy start (each
    // dropped one waits a second for its retry); listening again only widens the queue.
    if (impl_->listenSocket >= 0) ::listen(impl_->listenSocket, SOMAXCONN);
    const bool v6 = host.find(':') != std::string::npos;
    std::string shown = host == "0.0.0.0" ? "127.0.0.1" : host == "::" ? "::1" : host;
    impl_->boundAuthority = (v6 ? "[" + shown + "]" : shown) + ":" + std::to_string(bound);
    return bound;
}

bool WebService::run() {
    impl_->runEntered = true;
    const bool ok = impl_->stopping ? true : impl_->server.listen_after_bind();
    impl_->runFinished = true;
    return ok || impl_->stopping;
}

void WebService::stop() {
    impl_->stopping = true;
    impl_->server.disconnectClients();
    // Until the accept loop runs, stopping the server is a no-op; run() sees the flag when it
    // has not started, otherwise wait the short window out so that a stop is never lost.
    for (int i = 0; i < 1000; ++i) {
        if (impl_->server.is_running()) {
            impl_->server.stop();
            return;
        }
        if (!impl_->runEntered || impl_->runFinished) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace orbitune::web
