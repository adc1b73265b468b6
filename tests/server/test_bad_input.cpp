// Bad input: each case gets its status and a JSON error, and the database stays as it was.
#include "bank_server.h"

namespace orbitune::web::testing {
namespace {

// One request and the status that must refuse it; a GET leaves the body empty.
struct BadCase {
    // Becomes the last part of the test's name, so it has to be unique in the list and hold just
    // letters, digits or underscores.
    const char *name;
    const char *method;  // "GET" or "POST"
    // The escapes in some cases stand for characters that spoil an id: %20 is a space and %27 an
    // apostrophe.
    std::string path;
    std::string body;
    // 400 stands for a value or body that can't be used, 404 for an unknown clip or path, and 413
    // for a body that is too large.
    int status;
    friend void PrintTo(const BadCase &c, std::ostream *os) { *os << c.name; }
};

// The second template argument gives the fixture GetParam(). All cases talk to one server and one
// store, so a case that did write something would change the ground for those after it.
class ServerBadInput : public SharedBankSuite<ServerBadInput, ::testing::TestWithParam<BadCase>> {};

TEST_P(ServerBadInput, IsRefusedAndWritesNothing) {
    const BadCase &c = GetParam();
    // Taken from the store itself, not through the server, and before the request, so the
    // comparison at the end shows what the request left behind.
    const StoreStats before = bank->stats();
    // The method becomes a std::string because == on two char pointers would compare addresses,
    // not text.
    const Reply r = std::string(c.method) == "GET" ? bank->server->get(c.path) : bank->server->post(c.path, c.body);
    EXPECT_EQ(r.status, c.status) << r.body;
    const auto body = parsed(r);
    // parsed gives a discarded value, not an exception, for a reply that isn't JSON. The assertion
    // stops the test there, as the next lines look up a key in the object.
    ASSERT_TRUE(body.is_object()) << r.body;
    EXPECT_TRUE(body["error"].is_string());
    EXPECT_FALSE(body["error"].get<std::string>().empty());
    EXPECT_TRUE(r.header("Content-Type").starts_with("application/json"));
    EXPECT_TRUE(bank->stats() == before);
}

// The genre cases go on with amount, genre, first year, last year and difficulty:
// genre/10/rock/1960/2025/normal is well formed, and each of them spoils one part of such an
// address.
const std::string kQ = "/api/question/";
const std::string kC = "/api/challenge/";
// Followed by game type and amount, then genre tags in the query. The case with an unknown kind
// writes its address in full, because its wrong word lies inside this prefix.
const std::string kT = "/api/tournament/GetTournaments/";

// The amounts include 0, 101 and a number of twenty digits that is beyond a 64-bit integer. The
// two oversized bodies are well-formed JSON, so size alone is wrong with them: 70 * 1024 is 71,680
// and 65 * 1024 is 66,560 filler bytes, both above 65,536.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServerBadInput,
    ::testing::Values(
        BadCase{"AmountNotANumber", "GET", kQ + "genre/ten/rock/1960/2025/normal", "", 400},
        BadCase{"AmountZero", "GET", kQ + "genre/0/rock/1960/2025/normal", "", 400},
        BadCase{"AmountOverHundred", "GET", kQ + "genre/101/rock/1960/2025/normal", "", 400},
        BadCase{"AmountNegative", "GET", kQ + "genre/-5/rock/1960/2025/normal", "", 400},
        BadCase{"AmountWithSign", "GET", kQ + "genre/+5/rock/1960/2025/normal", "", 400},
        BadCase{"AmountFraction", "GET", kQ + "genre/2.5/rock/1960/2025/normal", "", 400},
        BadCase{"AmountHuge", "GET", kQ + "genre/99999999999999999999/rock/1960/2025/normal", "", 400},
        BadCase{"FirstYearNotANumber", "GET", kQ + "genre/10/rock/19x0/2025/normal", "", 400},
        BadCase{"LastYearNotANumber", "GET", kQ + "genre/10/rock/1960/today/normal", "", 400},
        BadCase{"YearsReversed", "GET", kQ + "genre/10/rock/2025/1960/normal", "", 400},
        BadCase{"UnknownGenre", "GET", kQ + "genre/10/metal/1960/2025/normal", "", 400},
        BadCase{"GenreWithUnderscore", "GET", kQ + "genre/10/hip_hop/1960/2025/normal", "", 400},
        BadCase{"UnknownDifficulty", "GET", kQ + "genre/10/rock/1960/2025/impossible", "", 400},
        BadCase{"ArtistLevelSix", "GET", kQ + "artist/10/" + kArtistOne + "/1960/2025/oneartist_level6", "", 400},
        BadCase{"UnknownSource", "GET", kQ + "country/10/rock/1960/2025/normal", "", 400},
        BadCase{"TournamentAsSource", "GET", kQ + "GetTournaments/10/rock/1960/2025/normal", "", 400},
        BadCase{"MalformedArtistId", "GET", kQ + "artist/10/abc%20def/1960/2025/normal", "", 400},
        BadCase{"MalformedYouTubeId", "GET", kQ + "youtube/10/rockA,ro%27ck/1960/2025/normal", "", 400},
        BadCase{"EmptyYouTubeId", "GET", kQ + "youtube/10/rockA,,rockB/1960/2025/normal", "", 400},
        BadCase{"UnknownQueryKind", "GET", kC + "GetEverything?amount=5", "", 400},
        BadCase{"ChallengeAmountNotANumber", "GET", kC + "GetTopArtistsByTags?amount=lots", "", 400},
        BadCase{"ChallengeAmountZero", "GET", kC + "GetTopArtistsByTags?amount=0", "", 400},
        BadCase{"ChallengeAmountMissing", "GET", kC + "GetTopArtistsByTags?tag_id=1", "", 400},
        BadCase{"UserRankNotANumber", "GET", kC + "GetTopArtistsByTagsByRank?user_rank=high&offset=17", "", 400},
        BadCase{"UserRankMissing", "GET", kC + "GetRandomArtistsByRank?amount=3", "", 400},
        BadCase{"OffsetNotANumber", "GET", kC + "GetTopArtistsByTagsByRank?user_rank=3&offset=x", "", 400},
        BadCase{"UnknownGenreTag", "GET", kC + "GetTopArtistsByTagsByRank?user_rank=3&offset=1&tag_id=3", "", 400},
        BadCase{"GenreTagNotANumber", "GET", kC + "GetTopArtistsByTagsByRank?user_rank=3&offset=1&tag_id=rock", "",
                400},
        BadCase{"UnknownTournamentType", "GET", kT + "chess/5/?tag_id=1", "", 400},
        BadCase{"TournamentAmountNotANumber", "GET", kT + "trivia/five/?tag_id=1", "", 400},
        BadCase{"TournamentAmountOverHundred", "GET", kT + "trivia/500/", "", 400},
        BadCase{"TournamentUnknownKind", "GET", "/api/tournament/GetTourneys/trivia/5/", "", 400},
        BadCase{"TournamentUnknownTag", "GET", kT + "trivia/5/?tag_id=7", "", 400},
        BadCase{"EmailNotJson", "POST", "/api/email", "email=a&message=b", 400},
        BadCase{"EmailTruncatedJson", "POST", "/api/email", R"({"email":"a@b.c","subject":"s","message":"m")", 400},
        BadCase{"EmailArray", "POST", "/api/email", R"(["a@b.c","s","m"])", 400},
        BadCase{"EmailMissingMessage", "POST", "/api/email", R"({"email":"a@b.c","subject":"s"})", 400},
        BadCase{"EmailMessageNotText", "POST", "/api/email", R"({"email":"a@b.c","subject":"s","message":7})", 400},
        BadCase{"EmailBlankMessage", "POST", "/api/email", R"({"email":"a@b.c","subject":"s","message":" \n"})",
                400},
        BadCase{"EmailTooLarge", "POST", "/api/email",
                R"({"email":"a@b.c","subject":"s","message":")" + std::string(70 * 1024, 'x') + "\"}", 413},
        BadCase{"ErrorNotJson", "POST", "/api/error", "{youtube_id: rockA}", 400},
        BadCase{"ErrorMissingQuestion", "POST", "/api/error", R"({"youtube_id":"rockA","error":"gone"})", 400},
        BadCase{"ErrorMalformedId", "POST", "/api/error",
                R"({"youtube_id":"../rockA","error":"gone","question":"q"})", 400},
        BadCase{"ErrorUnknownClip", "POST", "/api/error", R"({"youtube_id":"nosuch","error":"gone","question":"q"})",
                404},
        BadCase{"ErrorTooLarge", "POST", "/api/error",
                R"({"youtube_id":"rockA","error":")" + std::string(65 * 1024, 'e') + R"(","question":"q"})", 413},
        BadCase{"UnknownPath", "GET", "/api/question/genre/10/rock", "", 404}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orbitune::web::testing
