// Feedback mail and video error reports: what is stored, and retiring reported videos.
#include <chrono>

#include "bank_server.h"

namespace orbitune::web::testing {
namespace {

using nlohmann::json;

// Reads the server's database directly. A failed query comes back as no rows, so a caller has to
// assert the size before it indexes into the result.
std::vector<std::vector<std::string>> rows(const BankServer &bank, const std::string &sql) {
    return storeQuery(bank.data, sql).value_or(Rows{});
}

// A set merges repeats, so this tells whether a clip was served, not how often.
std::set<std::string> servedClips(const BankServer &bank, const std::string &path) {
    std::set<std::string> ids;
    for (const json &q : parsed(bank.server->get(path))) ids.insert(q["YouTubeVideoID"].get<std::string>());
    return ids;
}

// A report as the game sends it; an empty installation leaves the member out (older games).
std::string report(const std::string &id, const std::string &installation = "") {
    // The quotation marks and non-ASCII letters in the question make each report a test of
    // escaping as well.
    json r{{"youtube_id", id}, {"error", "Video unavailable"}, {"question", "Which \"tune\" is this? – Ünïcode"}};
    if (!installation.empty()) r["installation"] = installation;
    return r.dump();
}

TEST(ServerWrites, FeedbackIsStoredWithItsArrivalTime) {
    BankServer bank;
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    const json mail{{"email", "player@example.org"},
                    {"subject", "Orbitune [ANDROID][1.0][player@example.org]"},
                    {"message", "Love the \"Can-can\" round – merci!"}};
    const Reply r = bank.server->post("/api/email", mail.dump());
    EXPECT_EQ(r.status, 200) << r.body;
    const auto stored = rows(bank, "SELECT email, subject, message, received_at FROM feedback");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0][0], "player@example.org");
    EXPECT_EQ(stored[0][1], mail["subject"]);
    EXPECT_EQ(stored[0][2], mail["message"]);
    // The time was taken before the request, and the tolerance of 60 seconds covers a slow run.
    EXPECT_NEAR(std::stoll(stored[0][3]), now, 60);
    EXPECT_EQ(bank.stats().feedback, 1);
}

// A game installation with the id the server issued it, reporting from its own network.
struct Reporter {
    std::string from, installation;
};

Reporter reporterOn(const BankServer &bank, int network) {
    const std::string from = "127.0." + std::to_string(network) + ".1";
    return {from, issuedInstallation(*bank.server, from)};
}

Reply send(const BankServer &bank, const Reporter &reporter, const std::string &clip) {
    return bank.server->post("/api/error", report(clip, reporter.installation), true, reporter.from);
}

TEST(ServerWrites, ReportedVideosAreCountedAndRetiredAfterTheThreshold) {
    BankServer bank(BankServer::Content::TestBank, {"--retire-after", "2"});
    const std::string rockQuery = "/api/question/genre/100/rock/1960/2025/normal";
    ASSERT_TRUE(servedClips(bank, rockQuery).count("rockA"));
    const Reporter one = reporterOn(bank, 1), two = reporterOn(bank, 2);

    Reply first = send(bank, one, "rockA");
    EXPECT_EQ(first.status, 200) << first.body;
    EXPECT_EQ(parsed(first)["reports"], 1);
    EXPECT_EQ(parsed(first)["retired"], false);
    EXPECT_TRUE(servedClips(bank, rockQuery).count("rockA"));

    const Reply second = send(bank, two, "rockA");
    EXPECT_EQ(parsed(second)["reports"], 2);
    EXPECT_EQ(parsed(second)["retired"], true);
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(servedClips(bank, rockQuery).count("rockA"));
    EXPECT_TRUE(servedClips(bank, "/api/question/youtube/10/rockA,rockB/1960/2025/normal") ==
                std::set<std::string>{"rockB"});

    const auto stored = rows(bank, "SELECT youtube_id, error, question, installation, network FROM video_errors");
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0][2], "Which \"tune\" is this? – Ünïcode");
    EXPECT_EQ(stored[1][3], two.installation);
    EXPECT_EQ(stored[1][4], "127.0.2.0/24");
    EXPECT_EQ(bank.stats().errorReports, 2);
}

TEST(ServerWrites, ThreeInstallationsRetireByDefault) {
    BankServer bank;
    const std::string query = "/api/question/youtube/10/rockB/1960/2025/normal";
    for (int network : {1, 2}) ASSERT_EQ(send(bank, reporterOn(bank, network), "rockB").status, 200);
    EXPECT_EQ(servedClips(bank, query), std::set<std::string>{"rockB"});
    ASSERT_EQ(send(bank, reporterOn(bank, 3), "rockB").status, 200);
    EXPECT_TRUE(servedClips(bank, query).empty());
}

// One installation is one voice, however often and from wherever it reports; reports without an
// issued installation are kept for the operator but speak for nobody.
TEST(ServerWrites, RepeatedReportsFromOneInstallationCountOnce) {
    BankServer bank;
    const std::string query = "/api/question/youtube/10/rockC/1960/2025/normal";
    const Reporter same = reporterOn(bank, 1);
    for (int network = 1; network <= 5; ++network) {
        const Reply r = bank.server->post("/api/error", report("rockC", same.installation), true,
                                          "127.0." + std::to_string(network) + ".1");
        EXPECT_EQ(parsed(r)["reports"], 1);
    }
    for (int network = 6; network <= 10; ++network) {
        const Reply anonymous =
            bank.server->post("/api/error", report("rockC"), true, "127.0." + std::to_string(network) + ".1");
        EXPECT_EQ(parsed(anonymous)["reports"], 1);
        EXPECT_EQ(parsed(anonymous)["retired"], false);
    }
    EXPECT_EQ(servedClips(bank, query), std::set<std::string>{"rockC"});
    EXPECT_EQ(bank.stats().errorReports, 10);
    EXPECT_EQ(parsed(send(bank, reporterOn(bank, 11), "rockC"))["reports"], 2);
    EXPECT_EQ(parsed(send(bank, reporterOn(bank, 12), "rockC"))["retired"], true);
    EXPECT_TRUE(servedClips(bank, query).empty());
}

TEST(ServerWrites, OnlyReportsWithinTheWindowCount) {
    BankServer bank;
    // Two installations reported the clip 25 hours ago.
    {
        const auto old = std::chrono::duration_cast<std::chrono::seconds>(
                             (std::chrono::system_clock::now() - std::chrono::hours(25)).time_since_epoch())
                             .count();
        const std::string sql =
            "INSERT INTO video_errors(youtube_id, error, question, received_at, installation, network) "
            "VALUES('rockD', 'e', 'q', " + std::to_string(old) + ", 'old-1', '10.0.1.0/24'), ('rockD', 'e', 'q', " +
            std::to_string(old) + ", 'old-2', '10.0.2.0/24')";
        ASSERT_TRUE(storeQuery(bank.data, sql));
    }
    const Reply r = send(bank, reporterOn(bank, 1), "rockD");
    EXPECT_EQ(parsed(r)["reports"], 1);
    EXPECT_EQ(parsed(r)["retired"], false);
    EXPECT_EQ(servedClips(bank, "/api/question/youtube/10/rockD/1960/2025/normal"), std::set<std::string>{"rockD"});
}

TEST(ServerWrites, MalformedInstallationIsRefused) {
    BankServer bank;
    // A number, a space and 65 characters: wrong type, wrong character and too long. The
    // 32-character ids that the game makes are accepted.
    for (const json &installation : {json(7), json("has space"), json(std::string(65, 'x'))}) {
        json r = json::parse(report("rockA"));
        // Set on the parsed object because report() takes only strings and could not carry the
        // number.
        r["installation"] = installation;
        EXPECT_EQ(bank.server->post("/api/error", r.dump()).status, 400) << installation;
    }
    EXPECT_EQ(bank.stats().errorReports, 0);
}

}  // namespace
}  // namespace orbitune::web::testing
