// The command line: credentials, the first line, clean stops, and the import and stats sub-commands.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "bank_server.h"

namespace orbitune::web::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// spawn takes the credentials variable out of the child's environment and no file is passed, so
// none can be found. runWeb reads until the child closes its output, which works because a refused
// start ends by itself; an empty stdout shows that no listening line was printed.
TEST(ServerCli, RefusesToStartWithoutCredentials) {
    TempDir dir;
    const RunResult r = runWeb({"--listen", "127.0.0.1:0", "--data", (dir.path() / "data").string(), "--demo-source",
                                ORBITUNE_DEMOCLIPS_DIR});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_NE(r.err.find("no Basic credentials"), std::string::npos) << r.err;
}

TEST(ServerCli, RefusesAMalformedCredentialsFile) {
    TempDir dir;
    // In turn an empty file, a line without a colon, an empty user and an empty password. Each
    // write replaces the file and is closed before the child starts.
    for (const char *content : {"", "nocolon\n", ":password\n", "user:\n"}) {
        std::ofstream(dir.path() / "cred") << content;
        const RunResult r = runWeb({"--listen", "127.0.0.1:0", "--data", (dir.path() / "data").string(),
                                    "--credentials-file", (dir.path() / "cred").string()});
        EXPECT_EQ(r.exitCode, 1) << content;
        EXPECT_NE(r.err.find("user:password"), std::string::npos) << r.err;
    }
}

TEST(ServerCli, TakesCredentialsFromTheEnvironment) {
    TempDir dir;
    const fs::path data = dir.path() / "data";
    ASSERT_EQ(runWeb({"import", writeTestBank(dir.path()).string(), "--data", data.string()}).exitCode, 0);
    // No --credentials-file here, so the variable is the one source. The same request then gives
    // 200 with the credentials and 401 without, which shows that they are in force.
    ServerProcess server({"--data", data.string()}, {{"ORBITUNE_WEB_CREDENTIALS", kCredentials}});
    ASSERT_TRUE(server.started()) << server.firstLine();
    EXPECT_EQ(server.get("/api/question/genre/1/rock/1960/2025/normal").status, 200);
    EXPECT_EQ(server.get("/api/question/genre/1/rock/1960/2025/normal", false).status, 401);
}

TEST(ServerCli, FirstLineNamesTheBoundAddress) {
    BankServer bank;
    EXPECT_EQ(bank.server->firstLine(), "listening on http://127.0.0.1:" + std::to_string(bank.server->port()));
    EXPECT_GT(bank.server->port(), 0);
}

// The parameter is the signal's number. Each test starts a server of its own, since it ends it.
class ServerStop : public ::testing::TestWithParam<int> {};

TEST_P(ServerStop, EndsCleanlyOnTheSignal) {
    BankServer bank;
    ASSERT_EQ(bank.server->get("/geo/json", false).status, 200);
    // 0 means that the server handled the signal and left by itself; killed by it, waitExit would
    // give 130 for SIGINT (128 + 2) or 143 for SIGTERM (128 + 15).
    EXPECT_EQ(bank.server->stop(GetParam()), 0);
}

// Idle kept-alive connections, one that never sent anything and one stuck halfway through its
// request must not hold the stop up (the library alone would wait out their timeouts).
TEST_P(ServerStop, EndsPromptlyWithClientConnectionsOpen) {
    BankServer bank;
    std::vector<std::unique_ptr<httplib::Client>> keptAlive;
    for (int i = 0; i < 3; ++i) {
        auto &cli = keptAlive.emplace_back(std::make_unique<httplib::Client>("127.0.0.1", bank.server->port()));
        cli->set_keep_alive(true);
        auto res = cli->Get("/api/question/genre/1/rock/1960/2025/normal",
                            {{"AUTHORIZATION", basicHeader(kCredentials)}});
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200);
    }
    // Plain sockets, as an HTTP client would send a whole request and couldn't stay silent or stop
    // halfway.
    auto connect = [&] {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(bank.server->port()));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        return fd;
    };
    const int silent = connect(), halfway = connect();
    // The empty line that ends the headers is missing, so the server has to go on waiting for the
    // rest.
    const std::string partial = "GET /geo/json HTTP/1.1\r\nHost: x\r\n";
    ASSERT_EQ(::send(halfway, partial.data(), partial.size(), 0), static_cast<ssize_t>(partial.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let the service take them up

    // Three seconds are the limit: a stop that takes longer gives -1. Both sockets are closed
    // after it, since closing them sooner would free the server from the very wait under test.
    EXPECT_EQ(bank.server->stop(GetParam(), 3000), 0);
    for (int fd : {silent, halfway}) ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(Signals, ServerStop, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto &info) { return info.param == SIGINT ? "SIGINT" : "SIGTERM"; });

TEST(ServerCli, ImportAndStatsReportTheBank) {
    TempDir dir;
    const fs::path data = dir.path() / "data";
    const RunResult imported = runWeb({"import", writeTestBank(dir.path()).string(), "--data", data.string()});
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    // 8 rock, 4 pop and 1 hip-hop question make 13; three trivia tournaments and one artist
    // tournament make 4.
    EXPECT_EQ(imported.out, "imported 10 clips, 13 questions, 5 artists, 4 tournaments\n");
    const RunResult stats = runWeb({"stats", "--data", data.string()});
    ASSERT_EQ(stats.exitCode, 0) << stats.err;
    EXPECT_NE(stats.out.find("  rock: 8\n"), std::string::npos) << stats.out;
    EXPECT_NE(stats.out.find("  pop: 4\n"), std::string::npos) << stats.out;
    EXPECT_NE(stats.out.find("  latin: 0\n"), std::string::npos) << stats.out;
    EXPECT_NE(stats.out.find("artists: 5\n"), std::string::npos) << stats.out;
    EXPECT_NE(stats.out.find("error reports: 0\n"), std::string::npos) << stats.out;
    EXPECT_NE(stats.out.find("feedback: 0\n"), std::string::npos) << stats.out;
}

TEST(ServerCli, ImportOfABadBankWritesNothing) {
    TempDir dir;
    const fs::path data = dir.path() / "data";
    // Fills the store first, so that a failed import which cleared or replaced data would show up
    // as well as one that added some.
    ASSERT_EQ(runWeb({"import", writeTestBank(dir.path()).string(), "--data", data.string()}).exitCode, 0);
    const StoreStats before = openTestStore(data)->stats();
    // The others have an id with a space, a genre tag that doesn't exist, an unknown tournament
    // type, a media file that isn't there, and text that isn't JSON. In the first, the valid clip
    // must not stay behind when the next is refused, so an import is kept as a whole or not at
    // all.
    const char *bad[] = {
        // the first clip is fine, the second has its right answer out of range
        R"({"clips":[{"youtube_id":"newOne","title":"t","genre":"pop","year":2001,"questions":[{"title":"q","answers":["a","b"],"correct_answer":1,"difficulty":1}]},
           {"youtube_id":"newTwo","title":"t","genre":"pop","year":2001,"questions":[{"title":"q","answers":["a","b"],"correct_answer":3,"difficulty":1}]}]})",
        R"({"clips":[{"youtube_id":"bad id","title":"t","genre":"pop","year":2001,"questions":[]}]})",
        R"({"artists":[{"mbid":"x1","name":"n","genre_tag_id":3,"artist_rank":1}]})",
        R"({"tournaments":{"chess":[{}]}})",
        R"({"clips":[{"youtube_id":"newThree","title":"t","genre":"pop","year":2001,"media":"missing.mp4","questions":[{"title":"q","answers":["a","b"],"correct_answer":1,"difficulty":1}]}]})",
        "not json"};
    for (const char *content : bad) {
        std::ofstream(dir.path() / "bad.json") << content;
        const RunResult r = runWeb({"import", (dir.path() / "bad.json").string(), "--data", data.string()});
        EXPECT_EQ(r.exitCode, 1) << content;
        EXPECT_FALSE(r.err.empty());
        EXPECT_TRUE(openTestStore(data)->stats() == before) << content;
    }
}

// A bank may only have files from its own folder copied in.
TEST(ServerCli, ImportRefusesMediaOutsideTheBanksFolder) {
    TempDir dir;
    const fs::path data = dir.path() / "data", bankDir = dir.path() / "bank";
    fs::create_directories(bankDir / "media");
    std::ofstream(dir.path() / "outside.mp4") << "not the bank's";
    std::ofstream(bankDir / "media" / "inside.mp4") << "the bank's own";
    // By its text this path stays inside the folder; following the link leads out.
    fs::create_symlink(dir.path() / "outside.mp4", bankDir / "media" / "link.mp4");
    const std::string clip = R"({"youtube_id":"clipX","title":"t","genre":"pop","year":2001,"questions":[{"title":"q","answers":["a","b"],"correct_answer":1,"difficulty":1}],"media":)";
    // Four ways out: an absolute path, a leading .., a .. behind a folder name, and the link. Each
    // has to be refused with nothing copied to the data folder.
    for (const std::string &media : {(dir.path() / "outside.mp4").string(), std::string("../outside.mp4"),
                                     std::string("media/../../outside.mp4"), std::string("media/link.mp4")}) {
        std::ofstream(bankDir / "bad.json") << R"({"clips":[)" << clip << json(media).dump() << "}]}";
        const RunResult r = runWeb({"import", (bankDir / "bad.json").string(), "--data", data.string()});
        EXPECT_EQ(r.exitCode, 1) << media;
        EXPECT_NE(r.err.find("inside the bank file's folder"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(data / "media" / "clipX.mp4")) << media;
    }
    // The .. here leads back into the folder, so the rule concerns where the path ends, not how it
    // is spelled.
    std::ofstream(bankDir / "good.json") << R"({"clips":[)" << clip << R"("media/../media/inside.mp4"}]})";
    const RunResult good = runWeb({"import", (bankDir / "good.json").string(), "--data", data.string()});
    ASSERT_EQ(good.exitCode, 0) << good.err;
    EXPECT_TRUE(fs::exists(data / "media" / "clipX.mp4"));
}

TEST(ServerCli, StatsListsRetiredClipsAndRestoreServesOneAgain) {
    BankServer bank(BankServer::Content::TestBank, {"--retire-after", "1"});
    const std::string query = "/api/question/youtube/10/rockB/1960/2025/normal";
    const std::string report = nlohmann::json{{"youtube_id", "rockB"}, {"error", "e"}, {"question", "q"},
                                              {"installation", issuedInstallation(*bank.server)}}
                                   .dump();
    ASSERT_EQ(parsed(bank.server->post("/api/error", report))["retired"], true);
    const RunResult stats = runWeb({"stats", "--data", bank.data.string()});
    ASSERT_EQ(stats.exitCode, 0) << stats.err;
    EXPECT_NE(stats.out.find("retired clips: 1\n  rockB  Clip rockB\n"), std::string::npos) << stats.out;

    const RunResult restored = runWeb({"restore", "rockB", "--data", bank.data.string()});
    EXPECT_EQ(restored.exitCode, 0) << restored.err;
    EXPECT_EQ(restored.out, "restored rockB\n");
    bool served = false;
    for (int i = 0; i < 40 && !served; ++i) {
        served = parsed(bank.server->get(query)).size() == 1;
        if (!served) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(served);
    EXPECT_NE(runWeb({"stats", "--data", bank.data.string()}).out.find("retired clips: 0\n"), std::string::npos);
    EXPECT_EQ(runWeb({"restore", "rockB", "--data", bank.data.string()}).out, "rockB is not retired\n");
    EXPECT_EQ(runWeb({"restore", "noSuchClip", "--data", bank.data.string()}).exitCode, 1);
    // The reports before the restore do not count again.
    EXPECT_EQ(parsed(bank.server->post("/api/error", report))["reports"], 1);
}

TEST(ServerCli, ReimportReplacesAClipsQuestionsAndKeepsItsReports) {
    BankServer bank;
    ASSERT_EQ(bank.server->post("/api/error", R"({"youtube_id":"rockB","error":"e","question":"q"})").status, 200);
    // Imports the same bank over the store of a running server. Rock stays at 8 questions, not 16,
    // and tournaments at 4, not 8, so both are replaced; the report made before is still counted.
    ASSERT_EQ(runWeb({"import", writeTestBank(bank.dir.path()).string(), "--data", bank.data.string()}).exitCode, 0);
    const StoreStats stats = bank.stats();
    EXPECT_EQ(stats.questionsPerGenre.at("rock"), 8);
    EXPECT_EQ(stats.tournaments, 4);
    EXPECT_EQ(openTestStore(bank.data)->errorCount("rockB"), 1);
}

TEST(ServerCli, RejectsBadArguments) {
    TempDir dir;
    const std::string data = (dir.path() / "data").string();
    // In turn: a retire limit of 0, a port above 65535, an address without a port, no --listen, no
    // --data, an unknown option, a public address that isn't http, one with a quote in it, and a
    // restore without a clip id. No credentials are given, yet the exit code is 2 and not the 1 of
    // a start refused for lack of them, so the arguments are judged first.
    for (const auto &args : std::vector<std::vector<std::string>>{
             {"--listen", "127.0.0.1:0", "--data", data, "--retire-after", "0"},
             {"--listen", "127.0.0.1:99999", "--data", data},
             {"--listen", "127.0.0.1", "--data", data},
             {"--data", data},
             {"--listen", "127.0.0.1:0"},
             {"--listen", "127.0.0.1:0", "--data", data, "--bogus"},
             {"--listen", "127.0.0.1:0", "--data", data, "--public-url", "ftp://example.org"},
             {"--listen", "127.0.0.1:0", "--data", data, "--public-url", "http://a\"b"},
             {"restore", "--data", data}}) {
        const RunResult r = runWeb(args);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find("usage:"), std::string::npos);
    }
}

}  // namespace
}  // namespace orbitune::web::testing

namespace orbitune::web::testing {
namespace {

TEST(ServerCliRunning, AnImportByAnotherProcessIsServedSoon) {
    BankServer bank;
    const std::string query = "/api/question/youtube/5/rockNew/1960/2025/normal";
    // Asked before the import, so the answer further down can't come from the bank the server
    // started with.
    ASSERT_TRUE(parsed(bank.server->get(query)).empty());
    std::ofstream(bank.dir.path() / "more.json")
        << R"({"clips":[{"youtube_id":"rockNew","title":"t","genre":"rock","year":2001,"questions":[{"title":"q","answers":["a","b"],"correct_answer":2,"difficulty":3}]}]})";
    ASSERT_EQ(runWeb({"import", (bank.dir.path() / "more.json").string(), "--data", bank.data.string()}).exitCode, 0);
    bool served = false;
    // Gives up after 40 tries, about four seconds of waiting, and ends at the first reply with the
    // one new question.
    for (int i = 0; i < 40 && !served; ++i) {
        served = parsed(bank.server->get(query)).size() == 1;
        if (!served) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(served);
}

}  // namespace
}  // namespace orbitune::web::testing
