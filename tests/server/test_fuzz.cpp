// Throws a large number of random and mutated requests at an in-process service (built with
// AddressSanitizer in this test's target) and checks that every one gets a sound answer, that the
// service still answers correctly afterwards, and that it stops cleanly.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <thread>

#include "bank_import.h"
#include "jwt_maker.h"
#include "server_process.h"
#include "test_bank.h"
#include "web_service.h"

namespace orbitune::web::testing {
namespace {

using nlohmann::json;

// Shared out among the clients rather than sent by each: client c takes the numbers c, c + 4, c +
// 8 and so on, so four clients send 25000 requests apiece.
constexpr int kRequests = 100000;
constexpr int kClients = 4;
constexpr int kRawShare = 50;  // one in this many goes out as raw, possibly broken, bytes

const std::vector<std::string> kWords{
    "api",     "question", "genre",   "artist", "youtube", "challenge", "tournament", "GetTournaments", "trivia",
    "stream",  "watch",    "vi",      "geo",    "json",    "email",     "error",      "getyoutubeurl",  "rock",
    "hip-hop", "latin",    "normal",  "master", "oneartist_level3",     "rockA",      "popB",           "10",
    "0",       "-1",       "100",     "101",    "1960",    "2025",      "mqdefault.jpg", "..",          "%00",
    "%2F",     "%ff",      "GetTopArtistsByTagsByRank", "GetRandomArtistsByRank", "GetTopArtistsByTags", kArtistOne,
    "duels",   "join",     "record",  "answers", "questions", "rematch", "ABCDEF", "AAAAAAAAAAAAAAAAAAAAAA"};

// Players of the duels the fuzzer starts: tokens the service accepts, signed by the key it fetched.
constexpr int kPlayers = 3;
struct Tokens {
    std::vector<std::string> players;  // "Bearer …"
};

class Fuzzer {
public:
    Fuzzer(std::uint64_t seed, const Tokens &tokens) : rng_(seed), tokens_(tokens) {}

    // A duel id one of the players was given, now and then, so that play goes deeper than refusals.
    void remember(const std::string &reply) {
        const json j = json::parse(reply, nullptr, false);
        if (j.is_object() && j.contains("id") && j["id"].is_string()) duels_.push_back(j["id"].get<std::string>());
        if (j.is_object() && j.contains("code") && j["code"].is_string()) codes_.push_back(j["code"].get<std::string>());
    }

    // Uniform over 0 to n - 1, both ends included. n must be at least 1, since the distribution
    // requires its lower bound not to exceed its upper one; callers with a variable size have to
    // rule out zero first.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    // pick(100) gives 0 to 99, so chance(30) is true for the thirty values 0 to 29.
    bool chance(int percent) { return pick(100) < percent; }
    const std::string &word() { return kWords[static_cast<size_t>(pick(static_cast<int>(kWords.size())))]; }

    std::string randomBytes(int maxLength) {
        // The + 1 makes maxLength itself reachable: randomBytes(8) returns 0 to 8 bytes, and an
        // empty string is a normal result.
        std::string s(static_cast<size_t>(pick(maxLength + 1)), '\0');
        for (char &c : s) c = static_cast<char>(pick(256));
        return s;
    }

    // Percent-encodes what may not travel raw, so the request line stays well formed.
    static std::string encode(const std::string &text) {
        static const char *hex = "0123456789ABCDEF";
        std::string out;
        for (unsigned char c : text) {
            // Separators stay raw so that a built path keeps its segments and query, and '%' stays
            // raw so that escapes from kWords are not encoded a second time. The loop variable is
            // unsigned because isalnum must not be given a negative value.
            if (std::isalnum(c) || std::strchr("-_.~/%,=&?", c)) {
                out += static_cast<char>(c);
            } else {
                out += '%';
                // High half first, then low half: a space, 0x20, gives the digits 2 and 0 and
                // becomes "%20".
                out += hex[c >> 4];
                out += hex[c & 15];
            }
        }
        return out;
    }

    std::string duelPath() {
        const std::string id = !duels_.empty() && chance(80) ? duels_[static_cast<size_t>(pick(static_cast<int>(duels_.size())))] : word();
        switch (pick(8)) {
        case 0: return "/api/duels";
        case 1: return "/api/duels/join";
        case 2: return "/api/duels/record" + (chance(50) ? "/" + word() : std::string());
        case 3: return "/api/duels/" + id;
        case 4: return "/api/duels/" + id + "/questions/" + std::to_string(pick(13) - 1);
        case 5: return "/api/duels/" + id + "/answers/" + std::to_string(pick(13) - 1);
        case 6: return "/api/duels/" + id + "/rematch";
        default: return "/api/duels/" + id + "/" + word();
        }
    }

    std::string validPath() {
        if (chance(30)) return duelPath();
        switch (pick(7)) {
        case 0: return "/api/question/genre/" + std::to_string(pick(120)) + "/" + word() + "/" + word() + "/2025/" + word();
        case 1: return "/api/question/youtube/5/rockA,popB,rockC/1960/2025/hard";
        case 2: return "/api/question/artist/3/" + kArtistOne + "/1960/2025/oneartist_level" + std::to_string(pick(7));
        case 3: return "/api/challenge/" + word() + "?user_rank=" + word() + "&offset=" + word() + "&tag_id=" + word() + "&mbid=" + word();
        case 4: return "/api/tournament/GetTournaments/" + word() + "/" + word() + "/?tag_id=" + word();
        case 5: return "/" + word() + "?v=" + word();
        default: return "/api/question/getyoutubeurl/" + word();
        }
    }

    std::string path() {
        std::string p;
        if (chance(50)) {
            p = validPath();
        } else {
            // Zero to eight segments. With zero the path is still empty after the loop and is
            // replaced by "/".
            const int segments = pick(9);
            for (int i = 0; i < segments; ++i) p += "/" + (chance(70) ? word() : randomBytes(12));
            if (p.empty()) p = "/";
            if (chance(30)) p += "?" + word() + "=" + randomBytes(8) + "&" + word() + "=" + word();
        }
        // Mutation comes before encoding, so a byte it puts in goes through encode() like the
        // rest.
        if (chance(20)) mutate(p);
        // An edit may have removed or changed the leading slash, or emptied the path, so the slash
        // is put back here.
        if (p.empty() || p[0] != '/') p.insert(0, "/");
        return encode(p);
    }

    void mutate(std::string &s) {
        // One to four edits, each a changed, removed or added byte. Removals can empty a short
        // string, and the loop then stops early because pick() cannot take a size of 0.
        const int edits = 1 + pick(4);
        for (int i = 0; i < edits && !s.empty(); ++i) {
            // Drawn again for each edit, because an erase or insert changes the length and an
            // older position could lie past the end.
            const auto at = static_cast<size_t>(pick(static_cast<int>(s.size())));
            switch (pick(3)) {
            case 0: s[at] = static_cast<char>(pick(256)); break;
            case 1: s.erase(at, 1); break;
            default: s.insert(at, 1, static_cast<char>(pick(256)));
            }
        }
    }

    std::string body() {
        if (chance(30)) {
            switch (pick(4)) {
            case 0: return json{{"genre", chance(70) ? "latin" : word()}, {"firstYear", 1960 + pick(3) - 1},
                                {"lastYear", 2025}, {"name", chance(80) ? "Fuzz" : randomBytes(50)}}
                .dump(-1, ' ', false, json::error_handler_t::replace);
            case 1: return json{{"code", !codes_.empty() && chance(50) ? codes_.back() : word()}, {"name", "Fuzz"}}.dump();
            case 2: return json{{"answer", pick(7) - 1}}.dump();
            default: {
                std::string b = R"({"genre":"latin","firstYear":1960,"lastYear":2025,"name":"Fuzz"})";
                mutate(b);
                return b;
            }
            }
        }
        switch (pick(5)) {
        case 0: return json{{"email", word()}, {"subject", word()}, {"message", randomBytes(40)}}.dump(-1, ' ', false, json::error_handler_t::replace);
        case 1: return json{{"youtube_id", word()}, {"error", word()}, {"question", word()}}.dump();
        case 2: {
            std::string b = R"({"email":"a@b.c","subject":"s","message":"hello"})";
            mutate(b);
            return b;
        }
        case 3: return std::string(static_cast<size_t>(60 * 1024 + pick(10 * 1024)), '{');
        default: return randomBytes(300);
        }
    }

    httplib::Headers headers() {
        httplib::Headers h;
        switch (pick(6)) {
        case 0: h.emplace("AUTHORIZATION", basicHeader(kCredentials)); break;
        case 1: h.emplace("AUTHORIZATION", basicHeader(randomBytes(20))); break;
        case 2: h.emplace("AUTHORIZATION", encode(randomBytes(30))); break;
        case 3: h.emplace("Authorization", tokens_.players[static_cast<size_t>(pick(kPlayers))]); break;
        case 4: {
            std::string forged = tokens_.players[static_cast<size_t>(pick(kPlayers))];
            mutate(forged);
            h.emplace("Authorization", encode(forged));
            break;
        }
        default: break;
        }
        if (chance(20)) h.emplace("Range", "bytes=" + std::to_string(pick(2000) - 1000) + "-" + std::to_string(pick(3000)));
        if (chance(10)) h.emplace("Host", encode(randomBytes(10)));
        if (chance(10)) h.emplace(word(), encode(randomBytes(40)));
        return h;
    }

    // Builds the whole message by hand, because an HTTP client library would not send framing this
    // inconsistent.
    std::string rawRequest() {
        std::string r = std::string(chance(50) ? "GET " : "POST ") + path() + " HTTP/1.1\r\nHost: x\r\n";
        if (chance(50)) r += "AUTHORIZATION: " + basicHeader(kCredentials) + "\r\n";
        // The length runs from -10 to 99989 and has no relation to the 0 to 200 bytes that follow,
        // so it can be negative, too small or far too large. It can also appear together with the
        // chunked header below.
        if (chance(30)) r += "Content-Length: " + std::to_string(pick(100000) - 10) + "\r\n";
        if (chance(20)) r += "Transfer-Encoding: chunked\r\n";
        r += "Connection: close\r\n\r\n" + randomBytes(200);
        // Applied to the finished message, so an edit can fall in the method, the line ends, a
        // header name or the body.
        mutate(r);
        return r;
    }

private:
    std::mt19937_64 rng_;
    const Tokens &tokens_;
    std::vector<std::string> duels_, codes_;
};

// Sends bytes, closes the sending side so the service sees the end, reads whatever comes back.
void sendRaw(int port, const std::string &bytes) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Limits each read to two seconds. Without it, a service still waiting for the rest of a
    // broken request could hold this client indefinitely; a timed-out read returns -1 and ends the
    // loop below.
    timeval timeout{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0) {
        (void)!write(fd, bytes.data(), bytes.size());
        // Closes the sending direction only. The service sees the end of the input while its
        // answer can still be read.
        shutdown(fd, SHUT_WR);
        char buf[4096];
        // The answer is drained and dropped, not judged, since a broken request has no one right
        // reply. Harm done by raw requests shows up in the ordinary requests and in the checks
        // after the run.
        while (read(fd, buf, sizeof buf) > 0) {
        }
    }
    close(fd);
}

bool isSoundAnswer(const httplib::Result &res, const std::string &method) {
    if (!res) return false;
    static const std::set<int> kStatuses{200, 201, 206, 400, 401, 404, 405, 409, 410, 413, 414, 416, 422, 429};
    if (!kStatuses.count(res->status)) return false;
    if (res->status >= 400 && method != "HEAD") {
        const json body = json::parse(res->body, nullptr, false);
        return body.is_object() && body["error"].is_string();
    }
    return true;
}

TEST(ServerFuzz, RandomAndMutatedRequestsGetSoundAnswers) {
    TempDir dir;
    auto store = openSqliteStore(dir.path() / "orbitune-web.sqlite");
    importBankFile(writeTestBank(dir.path()), dir.path(), *store);
    // Duels on latin clips, which the checks afterwards do not ask for.
    importBankFile(writeDuelBank(dir.path(), "latin"), dir.path(), *store);
    const TestKey key("fuzz");
    KeyServer keys;
    keys.serve({&key});
    Tokens tokens;
    const std::int64_t now = std::time(nullptr);
    for (int p = 0; p < kPlayers; ++p)
        tokens.players.push_back("Bearer " + key.sign(goodClaims("fuzz-project", "player" + std::to_string(p), now)));
    ServiceConfig config;
    config.idTokenKeys = keys.url();
    config.idTokenProject = "fuzz-project";
    config.dataDir = dir.path();
    config.credentials = {"tester", "s3cret-pass"};
    config.retireAfter = 1000000;  // keep every clip in play for the checks afterwards
    config.workers = 16;
    auto service = std::make_unique<WebService>(config, *store);
    const int port = service->bind("127.0.0.1", 0);
    std::thread serving([&] { service->run(); });

    std::atomic<int> unsound{0};
    std::mutex firstBadMutex;
    std::string firstBad;
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c)
        clients.emplace_back([&, c] {
            Fuzzer f(0x5eed0000ULL + static_cast<std::uint64_t>(c), tokens);
            httplib::Client cli("127.0.0.1", port);
            cli.set_keep_alive(true);
            cli.set_tcp_nodelay(true);
            cli.set_read_timeout(10, 0);
            std::string previous;
            for (int i = c; i < kRequests; i += kClients) {
                if (i % kRawShare == 0) {
                    sendRaw(port, f.rawRequest());
                    continue;
                }
                const std::string path = f.path();
                const httplib::Headers headers = f.headers();
                static const char *kMethods[] = {"GET", "GET", "GET", "POST", "POST", "HEAD", "PUT", "DELETE"};
                const std::string method = kMethods[f.pick(8)];
                httplib::Result res = method == "GET"    ? cli.Get(path, headers)
                                      : method == "POST" ? cli.Post(path, headers, f.body(), "application/json")
                                      : method == "HEAD" ? cli.Head(path, headers)
                                      : method == "PUT"  ? cli.Put(path, headers, f.body(), "application/json")
                                                         : cli.Delete(path, headers);
                if (!isSoundAnswer(res, method) && unsound++ == 0) {
                    std::lock_guard lock(firstBadMutex);
                    firstBad = method + " " + path + " -> " +
                               (res ? std::to_string(res->status) + " " + res->body.substr(0, 200)
                                    : "no answer (" + httplib::to_string(res.error()) + ")") + " after " + previous;
                }
                if (res && res->status == 201) f.remember(res->body);
                previous = method + " " + path + " -> " + (res ? std::to_string(res->status) : std::string("none"));
            }
        });
    for (std::thread &t : clients) t.join();
    EXPECT_EQ(unsound, 0) << "first unsound answer: " << firstBad;

    // Still answering, and answering right.
    httplib::Client cli("127.0.0.1", port);
    const httplib::Headers auth{{"AUTHORIZATION", basicHeader(kCredentials)}};
    auto questions = cli.Get("/api/question/genre/2/rock/1960/2025/normal", auth);
    ASSERT_TRUE(questions);
    ASSERT_EQ(questions->status, 200);
    std::set<std::string> ids;
    for (const json &q : json::parse(questions->body)) ids.insert(q["YouTubeVideoID"].get<std::string>());
    EXPECT_EQ(ids, (std::set<std::string>{"rockA", "rockB"}));
    auto refused = cli.Get("/api/question/genre/2/rock/1960/2025/normal");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 401);
    auto artists = cli.Get("/api/challenge/GetTopArtistsByTagsByRank?user_rank=3&offset=0&mbid=" + kArtistOne, auth);
    ASSERT_TRUE(artists);
    EXPECT_EQ(json::parse(artists->body).size(), 1u);

    service->stop();
    serving.join();
    service.reset();
}

}  // namespace
}  // namespace orbitune::web::testing
