// Question requests: reply shape, how questions are drawn, and the credentials check.
#include <set>

#include "bank_server.h"

namespace orbitune::web::testing {
namespace {

using nlohmann::json;

class ServerQuestions : public SharedBankSuite<ServerQuestions> {
protected:

    // Fetches and parses one reply, with EXPECT because gtest's ASSERT macros need a void
    // function. A body that is not an array is reported and replaced by an empty one, so callers
    // can loop or call size() without a type check.
    static json questions(const std::string &path) {
        const Reply r = bank->server->get("/api/question/" + path);
        EXPECT_EQ(r.status, 200) << path << ": " << r.body;
        json j = parsed(r);
        EXPECT_TRUE(j.is_array()) << r.body;
        return j.is_array() ? j : json::array();
    }

    // A multiset drops the order but keeps repeats, so a clip served twice fails the comparison,
    // where a plain set would hide it. A question without the member shows up as an empty id.
    static std::multiset<std::string> clipsOf(const json &reply) {
        std::multiset<std::string> ids;
        for (const json &q : reply) ids.insert(q.value("YouTubeVideoID", ""));
        return ids;
    }

};

TEST_F(ServerQuestions, ReplyCarriesEveryQuestionMember) {
    const json reply = questions("genre/12/rock/1960/2025/normal");
    ASSERT_FALSE(reply.empty());
    for (const json &q : reply) {
        ASSERT_TRUE(q["Title"].is_string());
        ASSERT_TRUE(q["YouTubeVideoID"].is_string());
        ASSERT_TRUE(q["Answers"].is_array());
        ASSERT_EQ(q["Answers"].size(), 4u);
        ASSERT_TRUE(q["CorrectAnswer"].is_number_integer());
        const int correct = q["CorrectAnswer"];
        // Answers are counted from 1, so the range is settled before the number is used as an
        // index: 4 reads Answers[3], while 0 would read position -1.
        ASSERT_GE(correct, 1);
        ASSERT_LE(correct, 4);
        EXPECT_EQ(q["CorrectAnswerTitle"], q["Answers"][correct - 1]);
        EXPECT_TRUE(q["LicenseID"].is_number_integer());
        EXPECT_TRUE(q["Ranked"].is_number_integer());
    }
}

TEST_F(ServerQuestions, WantedDifficultyComesFirstThenTheNearestOnes) {
    // rockA and rockB are the only "normal" (3) clips; rockC (2) and rockF (4) are one step away.
    EXPECT_EQ(clipsOf(questions("genre/2/rock/1960/2025/normal")), (std::multiset<std::string>{"rockA", "rockB"}));
    // The two normal clips leave two places, filled from difficulty 2 and 4, both at distance 1
    // from 3. Exactly two clips sit there, so the result is fixed although the draw is random.
    EXPECT_EQ(clipsOf(questions("genre/4/rock/1960/2025/normal")),
              (std::multiset<std::string>{"rockA", "rockB", "rockC", "rockF"}));
    const json master = questions("genre/1/rock/1960/2025/master");
    ASSERT_EQ(master.size(), 1u);
    EXPECT_EQ(master[0]["YouTubeVideoID"], "rockD");
    EXPECT_EQ(master[0]["Difficulty"], 5);
}

TEST_F(ServerQuestions, NeverServesAClipTwiceAndNeverMoreThanAsked) {
    // rockA has three questions, so a reply that ran short could be tempted to repeat it.
    const json all = questions("genre/100/rock/1960/2025/normal");
    // A hundred are asked for and six come back: the reply runs short instead of repeating, and
    // difficulty sets the order of choice without shutting a clip out.
    const auto ids = clipsOf(all);
    EXPECT_EQ(ids, (std::multiset<std::string>{"rockA", "rockB", "rockC", "rockD", "rockE", "rockF"}));
    EXPECT_EQ(questions("genre/3/rock/1960/2025/beginner").size(), 3u);
}

TEST_F(ServerQuestions, YearSpanAndGenreLimitTheDraw) {
    EXPECT_EQ(clipsOf(questions("genre/10/rock/1990/2000/easy")), (std::multiset<std::string>{"rockB"}));
    // A span of one year still finds rockA, so both ends are inclusive.
    EXPECT_EQ(clipsOf(questions("genre/10/rock/1970/1970/easy")), (std::multiset<std::string>{"rockA"}));
    EXPECT_TRUE(questions("genre/10/rock/2023/2025/easy").empty());
    EXPECT_EQ(clipsOf(questions("genre/10/hip-hop/1960/2025/easy")), (std::multiset<std::string>{"hiphopA"}));
    for (const json &q : questions("genre/10/rock/2000/2020/hard")) {
        EXPECT_GE(q["Year"], 2000);
        EXPECT_LE(q["Year"], 2020);
    }
}

TEST_F(ServerQuestions, DrawsAtRandom) {
    std::set<std::string> seen;
    // Each request draws one of the two normal clips, and the loop stops once both were seen. If
    // they are equally likely, forty draws miss one of them with a chance of 2 in 2^40.
    for (int i = 0; i < 40 && seen.size() < 2; ++i)
        for (const auto &id : clipsOf(questions("genre/1/rock/1960/2025/normal"))) seen.insert(id);
    EXPECT_EQ(seen, (std::set<std::string>{"rockA", "rockB"}));
}

TEST_F(ServerQuestions, ArtistLevelsPickTheirDifficulty) {
    const json level5 = questions("artist/1/" + kArtistOne + "/1960/2025/oneartist_level5");
    ASSERT_EQ(level5.size(), 1u);
    EXPECT_EQ(level5[0]["YouTubeVideoID"], "popC");
    const json level2 = questions("artist/1/" + kArtistOne + "/1960/2025/oneartist_level2");
    ASSERT_EQ(level2.size(), 1u);
    EXPECT_EQ(level2[0]["YouTubeVideoID"], "popB");
    EXPECT_EQ(level2[0]["Difficulty"], 2);
    // Ten are asked for and the artist has three clips, so the level decides which come first, not
    // which are allowed.
    EXPECT_EQ(clipsOf(questions("artist/10/" + kArtistOne + "/1960/2025/oneartist_level3")),
              (std::multiset<std::string>{"popA", "popB", "popC"}));
    EXPECT_TRUE(questions("artist/10/99999999-0000-0000-0000-000000000000/1960/2025/oneartist_level1").empty());
}

TEST_F(ServerQuestions, YouTubeListKeepsItsOrderAndSkipsUnknownAndRepeatedIds) {
    const json reply = questions("youtube/10/rockD,popA,nosuch,rockD/1960/2025/normal");
    // Four ids give two questions: nosuch is unknown and the second rockD is a repeat. The
    // positions are compared one by one because clipsOf() would sort them, and popA sorts before
    // rockD.
    ASSERT_EQ(reply.size(), 2u);
    EXPECT_EQ(reply[0]["YouTubeVideoID"], "rockD");
    EXPECT_EQ(reply[1]["YouTubeVideoID"], "popA");
    EXPECT_EQ(questions("youtube/2/rockA,rockB,rockC,rockD/1960/2025/normal").size(), 2u);
}

struct AuthCase {
    const char *name;
    // No value sends no header at all, an empty string sends the header without content; both must
    // be refused.
    std::optional<std::string> header;
    friend void PrintTo(const AuthCase &c, std::ostream *os) { *os << c.name; }
};

class ServerAuth : public SharedBankSuite<ServerAuth, ::testing::TestWithParam<AuthCase>> {};

TEST_P(ServerAuth, EveryServiceRequestIsRefusedWithoutTheRightCredentials) {
    httplib::Headers headers;
    if (GetParam().header) headers.emplace("AUTHORIZATION", *GetParam().header);
    for (const char *path : {"/api/question/genre/10/rock/1960/2025/normal",
                             "/api/challenge/GetTopArtistsByTagsByRank?user_rank=3&offset=17",
                             "/api/tournament/GetTournaments/trivia/5/?tag_id=1"}) {
        const Reply r = bank->server->get(path, false, headers);
        EXPECT_EQ(r.status, 401) << path;
        EXPECT_TRUE(r.header("WWW-Authenticate").starts_with("Basic ")) << path;
        EXPECT_TRUE(parsed(r)["error"].is_string()) << r.body;
    }
    httplib::Client cli("127.0.0.1", bank->server->port());
    auto posted = cli.Post("/api/email", headers, R"({"email":"a@b.c","subject":"s","message":"m"})", "application/json");
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->status, 401);
    // A 401 is not enough: the mail must not have been stored before the credentials were checked.
    EXPECT_EQ(bank->stats().feedback, 0);
}

// The shortened and the lengthened password would pass a comparison that stops at the shorter
// text. OtherScheme cuts off the six characters of "Basic " and sends the right credentials under
// another scheme word.
INSTANTIATE_TEST_SUITE_P(
    Headers, ServerAuth,
    ::testing::Values(AuthCase{"Missing", std::nullopt}, AuthCase{"WrongPassword", basicHeader("tester:wrong")},
                      AuthCase{"PasswordPrefix", basicHeader("tester:s3cret")},
                      AuthCase{"PasswordWithExtra", basicHeader(kCredentials + "x")},
                      AuthCase{"WrongUser", basicHeader("other:s3cret-pass")},
                      AuthCase{"OtherScheme", "Bearer " + basicHeader(kCredentials).substr(6)},
                      AuthCase{"NotBase64", "Basic ###"}, AuthCase{"Empty", ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ServerAuthHeader, SchemeWordIsCaseInsensitive) {
    BankServer bank;
    const std::string encoded = basicHeader(kCredentials).substr(6);
    const Reply r = bank.server->get("/api/question/genre/1/rock/1960/2025/normal", false,
                                     {{"authorization", "basic " + encoded}});
    EXPECT_EQ(r.status, 200);
}

}  // namespace
}  // namespace orbitune::web::testing
