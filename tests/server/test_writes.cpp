// Feedback mail and video error reports: what is stored, and retiring reported videos.
#include <chrono>

#include "bank_server.h"

namespace orbitune::web::testing {
namespace {

using nlohmann::json;

std::vector<std::vector<std::string>> rows(const BankServer &bank, const std::string &sql) {
    return storeRows(bank.data, sql);
}

std::set<std::string> servedClips(const BankServer &bank, const std::string &path) {
    std::set<std::string> ids;
    for (const json &q : parsed(bank.server->get(path))) ids.insert(q["YouTubeVideoID"].get<std::string>());
    return ids;
}

std::string report(const std::string &id) {
    return json{{"youtube_id", id}, {"error", "Video unavailable"}, {"question", "Which \"tune\" is this? – Ünïcode"}}
        .dump();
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
    EXPECT_NEAR(std::stoll(stored[0][3]), now, 60);
    EXPECT_EQ(bank.stats().feedback, 1);
}

TEST(ServerWrites, ReportedVideosAreCountedAndRetiredAfterTheThreshold) {
    BankServer bank(BankServer::Content::TestBank, {"--retire-after", "2"});
    const std::string rockQuery = "/api/question/genre/100/rock/1960/2025/normal";
    ASSERT_TRUE(servedClips(bank, rockQuery).count("rockA"));

    Reply first = bank.server->post("/api/error", report("rockA"));
    EXPECT_EQ(first.status, 200) << first.body;
    EXPECT_EQ(parsed(first)["reports"], 1);
    EXPECT_TRUE(servedClips(bank, rockQuery).count("rockA"));

    EXPECT_EQ(parsed(bank.server->post("/api/error", report("rockA")))["reports"], 2);
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(servedClips(bank, rockQuery).count("rockA"));
    EXPECT_TRUE(servedClips(bank, "/api/question/youtube/10/rockA,rockB/1960/2025/normal") ==
                std::set<std::string>{"rockB"});

    const auto stored = rows(bank, "SELECT youtube_id, error, question FROM video_errors");
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0][2], "Which \"tune\" is this? – Ünïcode");
    EXPECT_EQ(bank.stats().errorReports, 2);
}

TEST(ServerWrites, ThreeReportsRetireByDefault) {
    BankServer bank;
    const std::string query = "/api/question/youtube/10/rockB/1960/2025/normal";
    for (int i = 0; i < 2; ++i) ASSERT_EQ(bank.server->post("/api/error", report("rockB")).status, 200);
    EXPECT_EQ(servedClips(bank, query), std::set<std::string>{"rockB"});
    ASSERT_EQ(bank.server->post("/api/error", report("rockB")).status, 200);
    EXPECT_TRUE(servedClips(bank, query).empty());
}

}  // namespace
}  // namespace orbitune::web::testing
