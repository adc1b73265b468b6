// bench_cloud [PLAYERS [SERVER-OPTION...]]: seeds a data folder with PLAYERS (default 100,000) player nodes, starts
// orbitune-cloud on it and measures, over loopback:
//   - the experience top list ("users" ordered by "stat/TotalKP", last 100): p50/p99 of 1,000 reads;
//   - acknowledged writes per second, from 1, 32 and 64 concurrent clients;
//   - one genre leaderboard submission on a full board, end to end: count, lowest entry, own entry,
//     eviction of the lowest, update of the own entry;
//   - 5,000 event-stream listeners on one board: how long after a write each of them sees it (goal: all
//     within 500 ms), with the server's memory and threads (goal: under 300 MB);
//   - reads that would hold memory, on a fresh server whose "users" node holds 64 MB: 100 guest streams
//     of it that never read plus 64 queries ordered by an unindexed child, all from one address and then
//     from 100 addresses, while a probe from another address reads a small node (goals: the server under
//     1 GB, every probe within 100 ms).
#include "id_tokens.h"
#include "tree_store.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// Keeps the fraction: 1,500 microseconds become 1.5.
double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Takes a copy, so the caller's samples keep their order. p is a fraction from 0 to 1 and v must
// hold at least one sample.
double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    // For p = 1.0 the product equals the size, and the cap turns it into the last index, the
    // maximum. With 1,000 samples p = 0.99 reads index 990.
    return v[std::min(v.size() - 1, static_cast<size_t>(p * v.size()))];
}

struct Server {
    int pid = -1;
    int port = 0;
    Server(const std::string& data, const std::string& adminKey, std::vector<std::string> extra)
    {
        int out[2];
        if (pipe(out) != 0)
            std::exit(1);
        pid = fork();
        if (pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            setenv("ORBITUNE_CLOUD_ADMIN_KEY", adminKey.c_str(), 1);
            // Every listener, player and eviction of the bench comes from the loopback address.
            std::vector<std::string> args = {ORBITUNE_CLOUD_BIN, "--listen", "127.0.0.1:0", "--data", data,
                                             "--streams-per-address", "6000", "--sign-ups-per-address", "1000",
                                             "--password-work-per-address", "1000", "--evictions-per-address", "1000"};
            args.insert(args.end(), extra.begin(), extra.end());
            std::vector<char*> argv;
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        std::string line;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        close(out[0]);
        port = std::stoi(line.substr(line.rfind(':') + 1));
    }
    ~Server()
    {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
};

// Without an answer the result is a null value. A body that isn't JSON gives a discarded value
// instead of an exception, because of the false argument.
Json post(httplib::Client& c, const std::string& target, const Json& body)
{
    auto r = c.Post(target, body.dump(), "application/json");
    return r ? Json::parse(r->body, nullptr, false) : Json();
}

// A line of /proc/PID/status ("VmRSS", "VmHWM", "Threads") as a number (kB for sizes).
long procStatus(int pid, const std::string& field)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    // rfind from position 0 tests for a prefix, and the colon keeps a field from matching a longer
    // name. atol skips the blanks and stops at the unit, so "VmRSS: 2048 kB" gives 2048; a missing
    // field or process gives -1.
    while (std::getline(in, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::atol(line.c_str() + field.size() + 1);
    return -1;
}

// `count` event-stream listeners on one node over plain non-blocking sockets, read with epoll.
class Listeners {
public:
    // Connects one listener after another and sends its request. The sockets stay in blocking mode
    // here; it is the reads in waitAll that ask not to wait.
    Listeners(int port, const std::string& path, int count) : m_epoll(epoll_create1(0))
    {
        const std::string request = "GET " + path + " HTTP/1.1\r\nHost: bench\r\nAccept: text/event-stream\r\n\r\n";
        for (int i = 0; i < count; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_port = htons(static_cast<uint16_t>(port));
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            // MSG_NOSIGNAL turns a broken connection into an error return instead of a signal that
            // ends the bench. A partly sent request counts as a failure too.
            if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
                ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
                std::cerr << "listener " << i << " could not connect" << std::endl;
                std::exit(1);
            }
            epoll_event ev{};
            ev.events = EPOLLIN;
            // Stores the listener's index, not its descriptor, so an event leads straight to its
            // socket and buffer. It is read before the push below, while the size still equals
            // that index.
            ev.data.u32 = static_cast<uint32_t>(m_fds.size());
            epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &ev);
            m_fds.push_back(fd);
            m_buffers.emplace_back();
        }
    }
    ~Listeners()
    {
        for (int fd : m_fds)
            ::close(fd);
        ::close(m_epoll);
    }
    // Reads until every listener has received `marker` (once more than before), or the timeout; gives
    // each listener's arrival time (or none).
    std::vector<std::optional<Clock::time_point>> waitAll(const std::string& marker, std::chrono::milliseconds timeout)
    {
        // Slots are in the order of connection; one still empty on return belongs to a listener
        // that didn't get the marker in time.
        std::vector<std::optional<Clock::time_point>> seen(m_fds.size());
        size_t left = m_fds.size();
        const auto until = Clock::now() + timeout;
        std::vector<epoll_event> events(1024);
        char buf[16384];
        while (left > 0 && Clock::now() < until) {
            // Wakes at least every 50 ms, so the deadline is noticed even when nothing arrives.
            const int n = epoll_wait(m_epoll, events.data(), static_cast<int>(events.size()), 50);
            for (int k = 0; k < n; ++k) {
                const uint32_t i = events[k].data.u32;
                // One read per event is enough: epoll is level-triggered here and reports the
                // socket again while data remains.
                const ssize_t got = ::recv(m_fds[i], buf, sizeof buf, MSG_DONTWAIT);
                if (got <= 0)
                    continue;
                std::string& b = m_buffers[i];
                b.append(buf, static_cast<size_t>(got));
                // The search runs over the collected text because a marker may be split between
                // two reads.
                if (!seen[i] && b.find(marker) != std::string::npos) {
                    seen[i] = Clock::now();
                    // Dropping the text makes the next call wait for a new marker instead of
                    // finding this one again.
                    b.clear();
                    --left;
                } else if (b.size() > 65536) {
                    // Bounds the memory per listener but keeps the last 1,024 bytes, where a
                    // marker may have begun: 70,000 bytes lose their first 68,976.
                    b.erase(0, b.size() - 1024);
                }
            }
        }
        return seen;
    }

private:
    int m_epoll;
    std::vector<int> m_fds;
    std::vector<std::string> m_buffers;
};

// A request from `source` (a loopback address) that is sent and then never read, with a small receive
// window; the socket stays open until closed.
int sendAndStopReading(const std::string& source, int port, const std::string& request)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const int small = 4096;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in from{}, to{};
    from.sin_family = to.sin_family = AF_INET;
    inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    to.sin_port = htons(static_cast<uint16_t>(port));
    if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close(fd);
        return -1;
    }
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    return fd;
}

} // namespace

// The memory part of the bench; 0 when its goals hold.
int readsThatHoldMemory(const std::string& folder)
{
    const std::string data = folder + "/memory";
    std::filesystem::create_directory(data);
    {
        // 1,000 players of 64 KB each.
        cloud::TreeStore store(data + "/cloud.db");
        Json users = Json::object();
        for (int i = 0; i < 1000; ++i)
            users["player" + std::to_string(i)] = {{"stat", {{"Level", 1 + i % 50}, {"LevelKP", 0}, {"TotalKP", i}}},
                                                   {"bench", std::string(64 * 1024, char('a' + i % 26))}};
        store.write([&](cloud::TreeWriter& w) { w.set(*cloud::TreePath::parse("users"), users); });
    }
    Server server(data, cloud::randomToken(24), {});
    httplib::Client probe("127.0.0.1", server.port);
    int failures = 0;
    for (int spread : {1, 100}) {
        std::vector<int> fds;
        auto source = [&](int i) { return "127.0.1." + std::to_string(1 + i % spread); };
        for (int i = 0; i < 100; ++i)
            fds.push_back(sendAndStopReading(source(i), server.port,
                                             "GET /users.json HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n\r\n"));
        for (int i = 0; i < 64; ++i)
            fds.push_back(sendAndStopReading(source(i), server.port,
                                             "GET /users.json?orderBy=%22stat%2FLevel%22 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        // The probe, from an address of its own, while the server works through them.
        std::vector<double> waits;
        const auto until = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < until) {
            auto s = Clock::now();
            auto r = probe.Get("/Leaders/rock.json");
            waits.push_back(r && r->status == 200 ? ms(Clock::now() - s) : 1e9);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        const double peakMb = procStatus(server.pid, "VmHWM") / 1024.0;
        std::printf("100 non-reading streams of a 64 MB node and 64 unindexed queries from %d address%s: probe p50 "
                    "%.1f ms, max %.1f ms; server at most %.0f MB so far\n", spread, spread == 1 ? "" : "es",
                    percentile(waits, 0.5), percentile(waits, 1.0), peakMb);
        failures += percentile(waits, 1.0) > 100 || peakMb > 1024;
        for (int fd : fds)
            if (fd >= 0)
                close(fd);
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    return failures;
}

// The key of the lowest entry of the rock board.
std::string lowestKeyOf(httplib::Client& c)
{
    // The encoded quotes make the orderBy value a JSON string; ascending by score, the first entry
    // is the lowest.
    auto r = c.Get("/Leaders/rock.json?orderBy=%22score%22&limitToFirst=1");
    Json v = r ? Json::parse(r->body, nullptr, false) : Json();
    // A failed request or an empty board gives the placeholder key.
    return v.is_object() && !v.empty() ? v.begin().key() : "nobody";
}

int main(int argc, char** argv)
{
    // Thousands of listeners need as many sockets.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    const int players = argc > 1 ? std::atoi(argv[1]) : 100000;
    std::string tmpl = (std::filesystem::temp_directory_path() / "orbitune-cloud-bench-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        return 1;
    const std::string data = tmpl + "/data";
    std::filesystem::create_directory(data);
    const std::string admin = cloud::randomToken(24);

    auto t0 = Clock::now();
    {
        cloud::TreeStore store(data + "/cloud.db");
        Json users = Json::object();
        for (int i = 0; i < players; ++i) {
            const std::string uid = "player" + std::to_string(i);
            users[uid] = {{"info", {{"Country", "Spain"}, {"Gender", i % 2 ? "m" : "f"}, {"Name", "Player " + std::to_string(i)},
                                    {"Email", uid + "@example.com"}, {"PhotoUrl", "Graphics/Avatar/male/1"}}},
                          {"stat", {{"Level", 1 + i % 50}, {"LevelKP", i % 600}, {"TotalKP", (i * 7919) % 1000003}}}};
        }
        store.write([&](cloud::TreeWriter& w) { w.set(*cloud::TreePath::parse("users"), users); });
    }
    std::cout << "seeded " << players << " players in " << ms(Clock::now() - t0) / 1000 << " s" << std::endl;

    Server server(data, admin, std::vector<std::string>(argv + std::min(argc, 2), argv + argc));
    httplib::Client c("127.0.0.1", server.port);
    c.set_read_timeout(std::chrono::seconds(60));

    // Experience top list.
    const std::string top = "/users.json?orderBy=%22stat%2FTotalKP%22&limitToLast=100";
    for (int i = 0; i < 20; ++i)
        c.Get(top);
    std::vector<double> times;
    for (int i = 0; i < 1000; ++i) {
        auto s = Clock::now();
        auto r = c.Get(top);
        times.push_back(ms(Clock::now() - s));
        if (!r || r->status != 200 || Json::parse(r->body).size() != 100) {
            std::cerr << "top-list query failed" << std::endl;
            return 1;
        }
    }
    std::printf("top-100 of %d players by stat/TotalKP: p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", players,
                percentile(times, 0.5), percentile(times, 0.99), percentile(times, 1.0));

    // Acknowledged writes: each client writes into its own player's node (a node holds at most 64 KiB).
    std::vector<std::pair<std::string, std::string>> writers;   // uid, token
    for (int t = 0; t < 64; ++t) {
        Json me = post(c, "/v1/accounts:signUp?key=bench",
                       {{"email", "bench" + std::to_string(t) + "@example.com"}, {"password", "bench-password"}});
        writers.emplace_back(me["localId"], me["idToken"]);
    }
    for (int clients : {1, 32, 64}) {
        std::atomic<int> done{0};
        const int perClient = clients == 1 ? 1000 : 16000 / clients;
        auto s = Clock::now();
        std::vector<std::thread> threads;
        for (int t = 0; t < clients; ++t)
            threads.emplace_back([&, t] {
                httplib::Client w("127.0.0.1", server.port);
                const auto& [uid, token] = writers[t];
                for (int i = 0; i < perClient; ++i) {
                    auto r = w.Put("/users/" + uid + "/bench/e" + std::to_string(i % 200) + ".json?print=silent&auth=" + token,
                                   std::to_string(i), "application/json");
                    if (r && r->status == 204)
                        ++done;
                }
            });
        for (auto& th : threads)
            th.join();
        const double secs = ms(Clock::now() - s) / 1000;
        std::printf("acknowledged writes, %d client%s: %.0f writes/s (%d in %.2f s)\n", clients,
                    clients == 1 ? "" : "s", done / secs, done.load(), secs);
    }

    // Leaderboard submission on a full board (100 entries), as the game does it.
    Json board = Json::object();
    for (int i = 0; i < 100; ++i)
        board["seed" + std::to_string(i)] = {{"score", 1000 + i}, {"name", "S"}, {"round", 1}, {"country", "Spain"},
                                             {"level", 1}, {"photourl", ""}};
    c.Put("/Leaders/rock.json?auth=" + admin, board.dump(), "application/json");
    std::vector<double> submissions;
    for (int n = 0; n < 20; ++n) {
        Json p = post(c, "/v1/accounts:signUp?key=bench",
                      {{"email", "sub" + std::to_string(n) + "@example.com"}, {"password", "bench-password"}});
        const std::string id = p["localId"], tok = p["idToken"];
        const std::string q = "auth=" + tok;
        auto s = Clock::now();
        auto count = c.Get("/Leaders/rock.json?" + q);
        auto lowest = c.Get("/Leaders/rock.json?orderBy=%22score%22&limitToFirst=1&" + q);
        auto own = c.Get("/Leaders/rock/" + id + ".json?" + q);
        const std::string lowestKey = Json::parse(lowest->body).begin().key();
        auto evict = c.Delete("/Leaders/rock/" + lowestKey + ".json?" + q);
        Json entry = {{"score", 5000 + n}, {"country", "Spain"}, {"name", "Sub"}, {"round", 3}, {"level", 2},
                      {"photourl", ""}};
        auto write = c.Patch("/Leaders/rock/" + id + ".json?" + q, entry.dump(), "application/json");
        submissions.push_back(ms(Clock::now() - s));
        if (!count || !own || !evict || evict->status != 200 || !write || write->status != 200) {
            std::cerr << "submission failed" << std::endl;
            return 1;
        }
    }
    std::printf("score submission on a full board, end to end: median %.2f ms, max %.2f ms\n",
                percentile(submissions, 0.5), percentile(submissions, 1.0));

    // 5,000 listeners on one board, opened in batches so that the backlog of the listening socket holds.
    constexpr int kListeners = 5000;
    std::vector<std::unique_ptr<Listeners>> groups;
    for (int opened = 0; opened < kListeners; opened += 500) {
        groups.push_back(std::make_unique<Listeners>(server.port, "/Leaders/rock.json", 500));
        auto first = groups.back()->waitAll("event: put", std::chrono::seconds(60));
        if (std::count(first.begin(), first.end(), std::nullopt) > 0) {
            std::cerr << "listeners did not get their first event" << std::endl;
            return 1;
        }
    }
    std::vector<double> delays;
    int late = 0, missing = 0;
    for (int n = 0; n < 5; ++n) {
        std::vector<std::thread> readers;
        std::vector<std::vector<std::optional<Clock::time_point>>> seen(groups.size());
        const auto written = Clock::now();
        Json e = {{"score", 9000 + n}};
        auto r = c.Patch("/Leaders/rock/" + lowestKeyOf(c) + ".json?auth=" + admin, e.dump(), "application/json");
        for (size_t g = 0; g < groups.size(); ++g)
            readers.emplace_back([&, g] { seen[g] = groups[g]->waitAll("event: patch", std::chrono::seconds(10)); });
        for (auto& t : readers)
            t.join();
        if (!r || r->status != 200) {
            std::cerr << "listened write failed" << std::endl;
            return 1;
        }
        for (const auto& group : seen)
            for (const auto& at : group) {
                if (!at) {
                    ++missing;
                    continue;
                }
                delays.push_back(ms(*at - written));
                late += delays.back() > 500;
            }
    }
    std::printf("%d listeners on one board, 5 writes: delay p50 %.1f ms, p99 %.1f ms, max %.1f ms; %d late (> 500 ms), "
                "%d missing\n", kListeners, percentile(delays, 0.5), percentile(delays, 0.99), percentile(delays, 1.0),
                late, missing);
    std::printf("server with %d listeners: %.0f MB resident (%.0f MB at most so far), %ld threads\n", kListeners,
                procStatus(server.pid, "VmRSS") / 1024.0, procStatus(server.pid, "VmHWM") / 1024.0,
                procStatus(server.pid, "Threads"));

    const int memoryFailures = readsThatHoldMemory(tmpl);
    std::filesystem::remove_all(tmpl);
    return memoryFailures == 0 ? 0 : 1;
}
