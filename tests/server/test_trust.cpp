// What a hostile client tries against the service's writes, each against a real server on
// loopback: invented installation ids, one sender posing as many, retired clips still streamed,
// floods of mails and reports, and forged forwarding headers.
#include <chrono>

#include "bank_server.h"

namespace orbitune::web::testing {
namespace {

using nlohmann::json;

std::string report(const std::string &clip, const std::string &installation) {
    json r{{"youtube_id", clip}, {"error", "Video unavailable"}, {"question", "Which tune is this?"}};
    if (!installation.empty()) r["installation"] = installation;
    return r.dump();
}

bool served(const BankServer &bank, const std::string &clip) {
    const json questions = parsed(bank.server->get("/api/question/youtube/10/" + clip + "/1960/2025/normal"));
    return questions.is_array() && questions.size() == 1;
}

// --- installation ids the service did not issue ---

struct ForgedIdCase {
    const char *name;
    std::function<std::string(const BankServer &bank, const BankServer &other)> make;
    friend void PrintTo(const ForgedIdCase &c, std::ostream *os) { *os << c.name; }
};

class ServerForgedInstallations : public ::testing::TestWithParam<ForgedIdCase> {};

// Invented ids used to retire a clip in three posts; now every one is refused and nothing is kept.
TEST_P(ServerForgedInstallations, AreRefusedAndCountForNothing) {
    BankServer bank, other;
    const std::string forged = GetParam().make(bank, other);
    for (int network = 1; network <= 3; ++network) {
        const Reply r = bank.server->post("/api/error", report("rockA", forged), true,
                                          "127.0." + std::to_string(network) + ".1");
        EXPECT_EQ(r.status, 400) << r.body;
    }
    EXPECT_EQ(bank.stats().errorReports, 0);
    EXPECT_TRUE(served(bank, "rockA"));
}

std::string flipLast(std::string id) {
    id.back() = id.back() == 'A' ? 'B' : 'A';
    return id;
}

INSTANTIATE_TEST_SUITE_P(
    Ids, ServerForgedInstallations,
    ::testing::Values(
        ForgedIdCase{"Invented", [](const BankServer &, const BankServer &) { return std::string("install-1"); }},
        ForgedIdCase{"RightShapeWrongSignature",
                     [](const BankServer &, const BankServer &) { return std::string(54, 'A'); }},
        ForgedIdCase{"IssuedThenAltered",
                     [](const BankServer &bank, const BankServer &) { return flipLast(issuedInstallation(*bank.server)); }},
        ForgedIdCase{"IssuedByAnotherDataFolder",
                     [](const BankServer &, const BankServer &other) { return issuedInstallation(*other.server); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ServerInstallations, AreIssuedOncePerRequestAndAreDistinct) {
    BankServer bank;
    std::set<std::string> ids;
    for (int i = 0; i < 5; ++i) {
        const std::string id = issuedInstallation(*bank.server);
        EXPECT_EQ(id.size(), 54u);
        EXPECT_EQ(id.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-"),
                  std::string::npos);
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 5u);
    EXPECT_EQ(bank.server->post("/api/installation", "", false).status, 401);
    // The key lives in the data folder, readable by the service's account only.
    const auto key = bank.data / "installation.key";
    ASSERT_TRUE(std::filesystem::exists(key));
    EXPECT_EQ(std::filesystem::status(key).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // A restarted service still knows the ids it issued.
    const std::string before = *ids.begin();
    bank.server = std::make_unique<ServerProcess>(std::vector<std::string>{
        "--data", bank.data.string(), "--credentials-file", bank.credentials.string(), "--retire-after", "1"});
    ASSERT_TRUE(bank.server->started());
    EXPECT_EQ(parsed(bank.server->post("/api/error", report("rockA", before)))["retired"], true);
}

// --- one sender posing as many ---

struct Sender {
    int installation;  // index of an issued id; -1: none (an anonymous report)
    const char *from;  // the client address
};

struct RetireCase {
    const char *name;
    std::vector<Sender> senders;
    bool retired;
    friend void PrintTo(const RetireCase &c, std::ostream *os) { *os << c.name; }
};

class ServerRetirement : public ::testing::TestWithParam<RetireCase> {};

TEST_P(ServerRetirement, NeedsThatManyInstallationsFromThatManyNetworks) {
    BankServer bank;  // three voices retire a clip
    std::map<int, std::string> ids;
    for (const Sender &s : GetParam().senders) {
        if (s.installation >= 0 && !ids.count(s.installation)) ids[s.installation] = issuedInstallation(*bank.server, s.from);
        const Reply r = bank.server->post("/api/error", report("rockB", s.installation < 0 ? "" : ids[s.installation]),
                                          true, s.from);
        ASSERT_EQ(r.status, 200) << r.body;
    }
    EXPECT_EQ(served(bank, "rockB"), !GetParam().retired);
}

INSTANTIATE_TEST_SUITE_P(
    Senders, ServerRetirement,
    ::testing::Values(
        RetireCase{"ThreeInstallationsFromOneNetwork",
                   {{0, "127.0.1.1"}, {1, "127.0.1.2"}, {2, "127.0.1.250"}}, false},
        RetireCase{"OneInstallationFromThreeNetworks", {{0, "127.0.1.1"}, {0, "127.0.2.1"}, {0, "127.0.3.1"}}, false},
        RetireCase{"AnonymousFromThreeNetworks", {{-1, "127.0.1.1"}, {-1, "127.0.2.1"}, {-1, "127.0.3.1"}}, false},
        RetireCase{"TwoInstallationsAndAnAnonymous", {{0, "127.0.1.1"}, {1, "127.0.2.1"}, {-1, "127.0.3.1"}}, false},
        RetireCase{"ThreeInstallationsFromThreeNetworks", {{0, "127.0.1.1"}, {1, "127.0.2.1"}, {2, "127.0.3.1"}}, true},
        RetireCase{"SlashTwentyFourIsTheNetwork", {{0, "127.0.1.1"}, {1, "127.0.1.255"}, {2, "127.0.2.1"}}, false}),
    [](const auto &info) { return std::string(info.param.name); });

// Behind a trusted front the network is the forwarded client's; an IPv6 subscriber holds a whole /64.
TEST(ServerRetirementBehindAFront, CountsTheForwardedClientsNetworks) {
    for (const auto &[addresses, retired] : std::vector<std::pair<std::vector<std::string>, bool>>{
             {{"2001:db8:1:1::1", "2001:db8:1:1::2", "2001:db8:1:1:ffff::3"}, false},
             {{"2001:db8:1:1::1", "2001:db8:1:2::1", "2001:db8:1:3::1"}, true},
             {{"198.51.100.1", "198.51.100.2", "203.0.113.1"}, false},
             {{"198.51.100.1", "198.51.101.1", "203.0.113.1"}, true}}) {
        BankServer bank(BankServer::Content::TestBank, {"--trusted-proxy", "127.0.0.1"});
        for (const std::string &client : addresses) {
            const httplib::Headers forwarded{{"X-Forwarded-For", client}};
            const json issued = parsed(bank.server->post("/api/installation", "", true, "127.0.0.1", forwarded));
            ASSERT_TRUE(issued.contains("installation")) << issued.dump();
            ASSERT_EQ(bank.server->post("/api/error", report("rockB", issued["installation"]), true, "127.0.0.1",
                                        forwarded).status,
                      200);
        }
        EXPECT_EQ(served(bank, "rockB"), !retired) << addresses[0] << " " << addresses[1] << " " << addresses[2];
    }
}

// --- a retired clip's media ---

// Retirement used to stop only the questions: the stream of a retired clip was still served.
TEST(ServerRetiredMedia, AnswerGone) {
    BankServer demo(BankServer::Content::DemoCatalogue, {"--retire-after", "1"});
    const json questions = parsed(demo.server->get("/api/question/genre/1/rock/1960/2025/normal"));
    ASSERT_EQ(questions.size(), 1u);
    const std::string clip = questions[0]["YouTubeVideoID"];
    const std::vector<std::string> paths = {"/api/stream/" + clip, "/vi/" + clip + "/mqdefault.jpg",
                                            "/api/question/getyoutubeurl/" + clip, "/watch?v=" + clip};
    for (const std::string &path : paths) EXPECT_EQ(demo.server->get(path, false).status, 200) << path;
    ASSERT_EQ(parsed(demo.server->post("/api/error", report(clip, issuedInstallation(*demo.server))))["retired"], true);
    for (const std::string &path : paths) {
        const Reply r = demo.server->get(path, false, {{"Range", "bytes=0-10"}});
        EXPECT_EQ(r.status, 410) << path;
        EXPECT_EQ(parsed(r)["error"], "this clip was retired") << path;
    }
}

// --- floods ---

struct FloodCase {
    const char *name;
    const char *flag;  // the limit's option, set to 3 an hour
    const char *path;
    std::function<std::string(const BankServer &)> body;
    friend void PrintTo(const FloodCase &c, std::ostream *os) { *os << c.name; }
};

class ServerFloods : public ::testing::TestWithParam<FloodCase> {};

TEST_P(ServerFloods, AreLimitedPerAddressPerHour) {
    BankServer bank(BankServer::Content::TestBank, {GetParam().flag, "3"});
    const std::string body = GetParam().body(bank);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(bank.server->post(GetParam().path, body, true, "127.0.5.1").status, 200);
    const Reply refused = bank.server->post(GetParam().path, body, true, "127.0.5.1");
    EXPECT_EQ(refused.status, 429) << refused.body;
    EXPECT_EQ(refused.header("Retry-After"), "1200");
    // Naming another client in a forwarding header does not help a peer nobody trusts.
    EXPECT_EQ(bank.server->post(GetParam().path, body, true, "127.0.5.1", {{"X-Forwarded-For", "198.51.100.7"}}).status,
              429);
    // Everyone else is still served.
    EXPECT_EQ(bank.server->post(GetParam().path, body, true, "127.0.6.1").status, 200);
}

INSTANTIATE_TEST_SUITE_P(
    Writes, ServerFloods,
    ::testing::Values(
        FloodCase{"Installations", "--installations-per-hour", "/api/installation",
                  [](const BankServer &) { return std::string(); }},
        FloodCase{"Feedback", "--feedback-per-hour", "/api/email",
                  [](const BankServer &) { return json{{"email", ""}, {"subject", "s"}, {"message", "m"}}.dump(); }},
        FloodCase{"Reports", "--reports-per-hour", "/api/error",
                  [](const BankServer &) { return report("rockC", ""); }}),
    [](const auto &info) { return std::string(info.param.name); });

// Behind a balancer every client arrives from the balancer's address: the client is the one it
// names, and only a trusted balancer is believed.
TEST(ServerFloods, ATrustedProxyNamesTheClient) {
    BankServer bank(BankServer::Content::TestBank, {"--installations-per-hour", "1", "--trusted-proxy", "127.0.0.1"});
    auto from = [&](const char *forwarded) {
        return bank.server->post("/api/installation", "", true, "127.0.0.1", {{"X-Forwarded-For", forwarded}}).status;
    };
    EXPECT_EQ(from("198.51.100.7"), 200);
    EXPECT_EQ(from("198.51.100.7"), 429);
    EXPECT_EQ(from("203.0.113.9, 198.51.100.7"), 429);  // the proxy's own entry is the last one
    EXPECT_EQ(from("198.51.100.8"), 200);
    EXPECT_EQ(from("2001:db8:1:2::1"), 200);
    EXPECT_EQ(from("2001:db8:1:2:ffff::9"), 429);  // one /64 is one subscriber
}

struct CapCase {
    const char *name;
    const char *flag;
    const char *path;
    const char *table;
    std::function<std::string(int i)> body;  // ~5 KB each
    std::function<std::pair<std::int64_t, std::int64_t>(const StoreStats &)> keptAndDropped;
    const char *statsLine;
    friend void PrintTo(const CapCase &c, std::ostream *os) { *os << c.name; }
};

class ServerStoredBytes : public ::testing::TestWithParam<CapCase> {};

// A thousand 60 KB mails used to add 127 MB; now all kept records stay under the cap, the
// newest are kept, and `stats` shows what went.
TEST_P(ServerStoredBytes, StayUnderTheCapOldestDroppedFirst) {
    const CapCase &c = GetParam();
    BankServer bank(BankServer::Content::TestBank,
                    {c.flag, "20000", "--feedback-per-hour", "100", "--reports-per-hour", "100"});
    for (int i = 0; i < 12; ++i) ASSERT_EQ(bank.server->post(c.path, c.body(i)).status, 200);
    const auto [kept, dropped] = c.keptAndDropped(bank.stats());
    EXPECT_LE(kept, 20000);
    EXPECT_GT(kept, 15000);
    EXPECT_EQ(dropped, 9);
    const auto ids = storeQuery(bank.data, std::string("SELECT COUNT(*), MIN(id) FROM ") + c.table).value_or(Rows{});
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids[0], (std::vector<std::string>{"3", "10"}));  // the last three of twelve
    const RunResult stats = runWeb({"stats", "--data", bank.data.string()});
    EXPECT_NE(stats.out.find(std::string(c.statsLine) + std::to_string(kept) + " bytes, 9 dropped"), std::string::npos)
        << stats.out;
}

INSTANTIATE_TEST_SUITE_P(
    Caps, ServerStoredBytes,
    ::testing::Values(
        CapCase{"Feedback", "--feedback-cap-bytes", "/api/email", "feedback",
                [](int i) {
                    return json{{"email", "e@example.org"}, {"subject", "s" + std::to_string(i)},
                                {"message", std::string(5000, 'm')}}
                        .dump();
                },
                [](const StoreStats &s) { return std::make_pair(s.feedbackBytes, s.feedbackDropped); },
                "feedback kept: "},
        CapCase{"Reports", "--report-cap-bytes", "/api/error", "video_errors",
                [](int i) {
                    return json{{"youtube_id", "rockD"}, {"error", std::string(5000, 'e')}, {"question", "q"}}.dump();
                },
                [](const StoreStats &s) { return std::make_pair(s.errorReportBytes, s.errorReportsDropped); },
                "error reports kept: "}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orbitune::web::testing
