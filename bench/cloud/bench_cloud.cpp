// bench_cloud [PLAYERS]: seeds a data folder with PLAYERS (default 100,000) player nodes, starts
// orbitune-cloud on it and measures, over loopback:
//   - the experience top list ("users" ordered by "stat/TotalKP", last 100): p50/p99 of 1,000 reads;
//   - acknowledged writes per second, from 1, 32 and 64 concurrent clients;
//   - one genre leaderboard submission on a full board, end to end: count, lowest entry, own entry,
//     eviction of the lowest, update of the own entry.
#include "id_tokens.h"
#include "tree_store.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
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

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * v.size()))];
}

struct Server {
    int pid = -1;
    int port = 0;
    Server(const std::string& data, const std::string& adminKey)
    {
        int out[2];
        if (pipe(out) != 0)
            std::exit(1);
        pid = fork();
        if (pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            setenv("ORBITUNE_CLOUD_ADMIN_KEY", adminKey.c_str(), 1);
            execl(ORBITUNE_CLOUD_BIN, ORBITUNE_CLOUD_BIN, "--listen", "127.0.0.1:0", "--data", data.c_str(),
                  static_cast<char*>(nullptr));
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

Json post(httplib::Client& c, const std::string& target, const Json& body)
{
    auto r = c.Post(target, body.dump(), "application/json");
    return r ? Json::parse(r->body, nullptr, false) : Json();
}

} // namespace

int main(int argc, char** argv)
{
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

    Server server(data, admin);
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

    // Acknowledged writes.
    Json me = post(c, "/v1/accounts:signUp?key=bench", {{"email", "bench@example.com"}, {"password", "bench-password"}});
    const std::string uid = me["localId"], token = me["idToken"];
    for (int clients : {1, 32, 64}) {
        std::atomic<int> done{0};
        const int perClient = clients == 1 ? 1000 : 16000 / clients;
        auto s = Clock::now();
        std::vector<std::thread> threads;
        for (int t = 0; t < clients; ++t)
            threads.emplace_back([&, t] {
                httplib::Client w("127.0.0.1", server.port);
                for (int i = 0; i < perClient; ++i) {
                    auto r = w.Put("/users/" + uid + "/bench/c" + std::to_string(t) + "/e" + std::to_string(i) +
                                       ".json?print=silent&auth=" + token,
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
    std::filesystem::remove_all(tmpl);
    return 0;
}
