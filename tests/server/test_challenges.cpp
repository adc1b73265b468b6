// Artist challenges and tournaments: selection by rank, genre and ignore list; reply shapes.
#include <set>

#include "bank_server.h"

namespace orbitune::web::testing {
namespace {

using nlohmann::json;

// Starts with & to follow another parameter; right after a ? the callers drop that character with
// substr(1).
const std::string kAllTags = "&tag_id=1&tag_id=2&tag_id=4&tag_id=16&tag_id=20&tag_id=34&tag_id=61&tag_id=74&tag_id=100";

class ServerChallenges : public SharedBankSuite<ServerChallenges> {
protected:

    // Gives an empty array when the reply isn't one, so that callers can loop over it or ask its
    // size after the failure is recorded.
    static json get(const std::string &path) {
        const Reply r = bank->server->get(path);
        EXPECT_EQ(r.status, 200) << path << ": " << r.body;
        json j = parsed(r);
        EXPECT_TRUE(j.is_array()) << r.body;
        return j.is_array() ? j : json::array();
    }

    static std::vector<std::string> names(const json &reply) {
        std::vector<std::string> out;
        for (const json &a : reply) out.push_back(a.value("name", ""));
        return out;
    }

};

TEST_F(ServerChallenges, ByRankGivesUnlockableArtistsBestRankedFirst) {
    // Rank 3 plus offset 2 reaches rank 5: the artists of rank 1, 3 and 5 come back, those of rank
    // 8 and 12 don't.
    const json reply = get("/api/challenge/GetTopArtistsByTagsByRank?user_rank=3&offset=2" + kAllTags);
    EXPECT_EQ(names(reply), (std::vector<std::string>{"Rock One", "Pop Three", "Latin Five"}));
    ASSERT_FALSE(reply.empty());
    const json &pop = reply[1];
    EXPECT_EQ(pop["mbid"], kArtistOne);
    EXPECT_EQ(pop["genre_tag_id"], 2);
    EXPECT_EQ(pop["artist_rank"], 3);
    EXPECT_EQ(pop["level"], 1);
    EXPECT_EQ(pop["genre_name"], "pop");
    EXPECT_EQ(pop["enumChallengeBonus"], 0);
    EXPECT_EQ(pop["enumChallengeType"], 0);
}

TEST_F(ServerChallenges, IgnoreListAndGenreTagsLeaveArtistsOut) {
    // The address exactly as the game builds it: genre fragment, then the ignore fragment.
    const json reply = get("/api/challenge/GetTopArtistsByTagsByRank?user_rank=3&offset=17" + kAllTags + "&mbid=" +
                           kArtistOne + "&mbid=" + kArtistRank5);
    // 3 + 17 = 20 covers all five artists, so the two ignored ids alone account for the gaps.
    EXPECT_EQ(names(reply), (std::vector<std::string>{"Rock One", "French Eight", "Country Twelve"}));
    EXPECT_EQ(names(get("/api/challenge/GetTopArtistsByTagsByRank?user_rank=20&offset=0&tag_id=100&tag_id=74")),
              (std::vector<std::string>{"Latin Five", "French Eight"}));
    // 0 + 0 lies below the best rank, 1, and the reply is an empty list, not an error.
    EXPECT_TRUE(get("/api/challenge/GetTopArtistsByTagsByRank?user_rank=0&offset=0" + kAllTags).empty());
}

TEST_F(ServerChallenges, TopArtistsByTagsHonoursAmount) {
    EXPECT_EQ(names(get("/api/challenge/GetTopArtistsByTags?amount=2" + kAllTags)),
              (std::vector<std::string>{"Rock One", "Pop Three"}));
    // Ignored artists go before the cut to two: Latin Five moves up to the place of Pop Three.
    EXPECT_EQ(names(get("/api/challenge/GetTopArtistsByTags?amount=2" + kAllTags + "&mbid=" + kArtistOne)),
              (std::vector<std::string>{"Rock One", "Latin Five"}));
}

TEST_F(ServerChallenges, RandomByRankDrawsDistinctUnlockedArtists) {
    std::set<std::string> seen;
    // Three artists remain up to rank 8 once Pop Three is ignored, and each reply holds two of
    // them. If the pairs are equally likely, a given artist stays unseen in all 30 replies with a
    // chance of (1/3)^30, so the final set is complete in practice.
    for (int i = 0; i < 30; ++i) {
        const json reply =
            get("/api/challenge/GetRandomArtistsByRank?amount=2&user_rank=8" + kAllTags + "&mbid=" + kArtistOne);
        ASSERT_EQ(reply.size(), 2u);
        EXPECT_NE(reply[0]["mbid"], reply[1]["mbid"]);
        for (const json &a : reply) {
            EXPECT_LE(a["artist_rank"], 8);
            EXPECT_NE(a["mbid"], kArtistOne);
            seen.insert(a["name"]);
        }
    }
    EXPECT_EQ(seen, (std::set<std::string>{"Rock One", "Latin Five", "French Eight"}));
}

TEST_F(ServerChallenges, TournamentsComePerGameTypeAndGenre) {
    auto tournaments = [&](const std::string &path) { return names(get("/api/tournament/GetTournaments/" + path)); };
    EXPECT_EQ(tournaments("trivia/5/?" + kAllTags.substr(1)),
              (std::vector<std::string>{"All genres", "Rock only", "Pop only"}));
    // "All genres" has no tag in the bank and comes back beside the tag asked for, while "Pop
    // only", with tag 2, drops out. An amount of 1 then keeps just the first.
    EXPECT_EQ(tournaments("trivia/5/?tag_id=1"), (std::vector<std::string>{"All genres", "Rock only"}));
    EXPECT_EQ(tournaments("trivia/1/?tag_id=1"), (std::vector<std::string>{"All genres"}));
    EXPECT_EQ(tournaments("artist/5/?" + kAllTags.substr(1)), (std::vector<std::string>{"Artists weekly"}));
    // No tags at all means no filter.
    EXPECT_EQ(tournaments("trivia/5"), (std::vector<std::string>{"All genres", "Rock only", "Pop only"}));
}

}  // namespace
}  // namespace orbitune::web::testing
