// Access rules and secrets: what another player's token can and cannot do, the leaderboard limits and
// eviction, expired and forged tokens, the throttle on wrong passwords, no password kept in the clear.
#include "cloud_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace cloudtest;

namespace {

// Goes to the server through its environment and is sent in place of a player's token for operator
// writes. The storage test also searches the .stderr files for this text, so keep it distinctive.
const std::string kAdmin = "security-operator-key-42";

// GoogleTest builds this fixture anew for each test, so accounts, records, boards and lockouts
// never carry over. The members initialise in declaration order and each uses the ones above it:
// the directory, the server running in it, the client on its port, then the two accounts. Moving
// one above something it uses would read an unconstructed member.
class CloudSecurity : public ::testing::Test {
protected:
    TempDir tmp;
    std::string data = tmp.path() + "/data";
    // A limit of three leaders lets a test fill a board with three accounts.
    CloudProcess server{data, {"--max-leaders", "3"}, 0, {"ORBITUNE_CLOUD_ADMIN_KEY=" + kAdmin}};
    CloudClient client{server.port()};
    // Signing up without a password uses the fixture's default, which the lockout test relies on
    // being "correct horse 1".
    Session alice = client.signUp("alice@example.com");
    Session bob = client.signUp("bob@example.com");

    // A full leaderboard record in which only the score varies, so a refusal can be put down to
    // the score, the token or the state of the board.
    Json entry(int score) { return {{"score", score}, {"name", "n"}, {"round", 1}, {"country", "c"}, {"level", 1},
                                    {"photourl", ""}}; }
};

// The owner's writes must succeed first; otherwise the later refusals could not be told from
// missing data.
TEST_F(CloudSecurity, AnotherPlayerCannotTouchYourRecords)
{
    const std::string mine = "users/" + alice.uid;
    ASSERT_EQ(client.put(mine + "/stat", {{"Level", 4}, {"LevelKP", 0}, {"TotalKP", 900}}, alice.idToken).status, 200);
    ASSERT_EQ(client.put(mine + "/info", {{"Name", "Alice"}, {"Email", alice.email}}, alice.idToken).status, 200);

    // Put, patch and delete are each tried with bob's token. Reading Level back as 4 afterwards
    // shows that the refused requests changed nothing.
    EXPECT_EQ(client.put(mine + "/stat", {{"Level", 99}}, bob.idToken).status, 403);
    EXPECT_EQ(client.patch(mine + "/stat", {{"TotalKP", 1}}, bob.idToken).status, 403);
    EXPECT_EQ(client.del(mine, bob.idToken).status, 403);
    EXPECT_EQ(client.get(mine + "/stat/Level").body, 4);

    // Asking for the address itself is refused, with bob's token or with none, while a read of a
    // node above it returns a body with the field left out.
    EXPECT_EQ(client.get(mine + "/info/Email", bob.idToken).status, 403);
    EXPECT_EQ(client.get(mine + "/info/Email").status, 403);
    EXPECT_FALSE(client.get(mine + "/info", bob.idToken).body.contains("Email"));
    EXPECT_FALSE(client.get("users", bob.idToken).body[alice.uid]["info"].contains("Email"));
    EXPECT_EQ(client.get(mine + "/info/Email", alice.idToken).body, alice.email);

    ASSERT_EQ(client.put("multiplayer/" + alice.uid, {{"q", 1}}, alice.idToken).status, 200);
    EXPECT_EQ(client.get("multiplayer/" + alice.uid, bob.idToken).status, 403);
    EXPECT_EQ(client.put("multiplayer/" + alice.uid, {{"q", 2}}, bob.idToken).status, 403);
    // Bob's record is a bare string, not an object, so the listings below also have to filter out
    // an entry of another kind.
    ASSERT_EQ(client.put("multiplayer/" + bob.uid, "plain text", bob.idToken).status, 200);
    // The extra parentheses keep the preprocessor from splitting the macro argument at the commas
    // inside the braces.
    EXPECT_EQ(client.get("multiplayer", alice.idToken).body, (Json{{alice.uid, {{"q", 1}}}}));
    EXPECT_EQ(client.get("multiplayer", alice.idToken, "orderBy=%22$key%22").body, (Json{{alice.uid, {{"q", 1}}}}));
    // Without a token no record is visible, so the ordered listing comes back as null, not as a
    // refusal.
    EXPECT_TRUE(client.get("multiplayer", {}, "orderBy=%22$value%22").body.is_null());
}

TEST_F(CloudSecurity, RewardsAreWrittenOnlyByTheServerAndRemovedByTheirOwner)
{
    const std::string rewards = "users/" + alice.uid + "/rewards/";
    Json reward = {{"ToName", "Bob"}, {"RewardType", "Invite"}, {"CreateDate", "1/2/2026"}};
    // An uninvited write is refused, under another player and under oneself, however it is sent.
    EXPECT_EQ(client.put(rewards + bob.uid, reward, bob.idToken).status, 403);
    EXPECT_EQ(client.put(rewards + "someoneElse", reward, bob.idToken).status, 403);
    EXPECT_EQ(client.put(rewards + alice.uid, reward, alice.idToken).status, 403);
    EXPECT_EQ(client.patch("users/" + alice.uid, {{"rewards/" + bob.uid, reward}}, alice.idToken).status, 403);
    EXPECT_EQ(client.put("users/" + alice.uid, {{"rewards", {{bob.uid, reward}}}}, alice.idToken).status, 403);
    EXPECT_TRUE(client.get("users/" + alice.uid + "/rewards").body.is_null());
    // What the redemption wrote, its owner removes.
    ASSERT_EQ(client.put(rewards + bob.uid, reward, kAdmin).status, 200);
    EXPECT_EQ(client.del(rewards + bob.uid, bob.idToken).status, 403);
    EXPECT_EQ(client.del(rewards + bob.uid, alice.idToken).status, 200);
    EXPECT_TRUE(client.get(rewards + bob.uid).body.is_null());
}

TEST_F(CloudSecurity, OperatorNodesAreReadOnlyForPlayers)
{
    // Both requests carry the same body, so only the token explains 403 against 200. The
    // operator's writes also create the nodes that the reads after the loop depend on.
    for (const char* node : {"Tournaments/Daily/x", "UpdateNotification", "UpdateNotification/Message", "Somewhere"}) {
        EXPECT_EQ(client.put(node, {{"score", 1}}, alice.idToken).status, 403) << node;
        EXPECT_EQ(client.put(node, {{"score", 1}}, kAdmin).status, 200) << node;
    }
    EXPECT_EQ(client.get("Tournaments/Daily").status, 200);
    EXPECT_EQ(client.get("UpdateNotification").status, 200);
    // The operator's write has already created this node, so the 403 is not about a missing one. A
    // read of the root succeeds in leaving it out.
    EXPECT_EQ(client.get("Somewhere").status, 403);
    EXPECT_FALSE(client.get("").body.contains("Somewhere"));
}

// One row of the score table. A null score means that the field is removed from the entry, not
// sent as null.
struct ScoreCase {
    const char* name;
    Json score;
    int status;
    // GoogleTest finds this by argument-dependent lookup and prints the case name in place of the
    // raw bytes of the struct.
    friend void PrintTo(const ScoreCase& c, std::ostream* os) { *os << c.name; }
};
class CloudSecurityScores : public CloudSecurity, public ::testing::WithParamInterface<ScoreCase> {};

TEST_P(CloudSecurityScores, EntriesNeedAnIntegerScoreOfZeroOrMore)
{
    Json e = entry(0);
    if (GetParam().score.is_null())
        e.erase("score");
    else
        e["score"] = GetParam().score;
    EXPECT_EQ(client.patch("Leaders/rock/" + alice.uid, e, alice.idToken).status, GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(Scores, CloudSecurityScores,
                         ::testing::Values(ScoreCase{"Zero", 0, 200}, ScoreCase{"Positive", 1200, 200},
                                           ScoreCase{"Negative", -1, 403}, ScoreCase{"Fraction", 2.5, 403},
                                           ScoreCase{"Text", "100", 403}, ScoreCase{"Missing", nullptr, 403}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CloudSecurity, FullBoardTakesNewEntriesOnlyAfterTheLowestIsEvicted)
{
    Session carl = client.signUp("carl@example.com");
    Session dora = client.signUp("dora@example.com");
    // The board is still empty here, so this refusal comes from writing under another player's
    // uid, not from the limit.
    EXPECT_EQ(client.patch("Leaders/hiphop/" + bob.uid, entry(50), alice.idToken).status, 403);
    ASSERT_EQ(client.patch("Leaders/hiphop/" + alice.uid, entry(30), alice.idToken).status, 200);
    ASSERT_EQ(client.patch("Leaders/hiphop/" + bob.uid, entry(10), bob.idToken).status, 200);
    ASSERT_EQ(client.patch("Leaders/hiphop/" + carl.uid, entry(20), carl.idToken).status, 200);

    // Full: a fourth entry is refused, and only the lowest entry may be removed by someone else.
    EXPECT_EQ(client.patch("Leaders/hiphop/" + dora.uid, entry(40), dora.idToken).status, 403);
    // The board holds 30, 10 and 20. Dora may remove neither alice's 30 nor carl's 20, only bob's
    // 10, and that deletion frees the place her 40 then takes.
    EXPECT_EQ(client.del("Leaders/hiphop/" + alice.uid, dora.idToken).status, 403);
    EXPECT_EQ(client.del("Leaders/hiphop/" + carl.uid, dora.idToken).status, 403);
    EXPECT_EQ(client.del("Leaders/hiphop/" + bob.uid, dora.idToken).status, 200);
    EXPECT_EQ(client.patch("Leaders/hiphop/" + dora.uid, entry(40), dora.idToken).status, 200);

    // A player on a full board rewrites his own entry; a board that is not full keeps everyone's entry.
    EXPECT_EQ(client.patch("Leaders/hiphop/" + alice.uid, entry(35), alice.idToken).status, 200);
    // Alice's 35 replaced her 30 without counting as a new entry, leaving 35, 20 and 40.
    EXPECT_EQ(client.get("Leaders/hiphop").body.size(), 3u);
    // Carl's 20 is now the lowest on a full board, yet removing it still takes a token.
    EXPECT_EQ(client.del("Leaders/hiphop/" + carl.uid, {}).status, 403);
    // Dora's own removal leaves two entries, so the same lowest entry can no longer be evicted by
    // alice.
    ASSERT_EQ(client.del("Leaders/hiphop/" + dora.uid, dora.idToken).status, 200);
    EXPECT_EQ(client.del("Leaders/hiphop/" + carl.uid, alice.idToken).status, 403);
}

TEST_F(CloudSecurity, ExpiredForgedAndRevokedTokensAreRefused)
{
    // A token signed with another key: take alice's token and swap its payload for bob's.
    auto parts = [](const std::string& t) {
        // Splits a token at its dots into header, payload and signature.
        std::vector<std::string> p;
        std::stringstream ss(t);
        std::string s;
        while (std::getline(ss, s, '.'))
            p.push_back(s);
        return p;
    };
    auto a = parts(alice.idToken), b = parts(bob.idToken);
    // Stops the test before a[2] could be read out of range.
    ASSERT_EQ(a.size(), 3u);
    // The signature was made over alice's payload and cannot match bob's. The target is bob's own
    // record, so the payload would pass the ownership rule if it were believed; 401 instead of 403
    // shows the token itself was turned down.
    const std::string forged = a[0] + "." + b[1] + "." + a[2];
    EXPECT_EQ(client.put("users/" + bob.uid + "/stat/Level", 1, forged).status, 401);
    // Boards can be read with no token, so a bad token is refused even where none is needed.
    EXPECT_EQ(client.get("Leaders", "not-a-token").status, 401);

    // Deleting the account voids its tokens.
    ASSERT_EQ(client.auth("delete", {{"idToken", bob.idToken}}).status, 200);
    // This token is unaltered and was bob's own; only the deletion makes it fail. The refresh
    // token must fail as well, or it could bring the session back.
    EXPECT_EQ(client.put("users/" + bob.uid + "/stat/Level", 1, bob.idToken).status, 401);
    EXPECT_EQ(client.raw("POST", "/v1/token", "grant_type=refresh_token&refresh_token=" + bob.refreshToken,
                         "application/x-www-form-urlencoded").status, 400);
}

TEST(CloudSecurityExpiry, AnExpiredIdTokenIsRefusedAndRefreshGivesANewOne)
{
    TempDir tmp;
    CloudProcess server(tmp.path() + "/data", {"--token-lifetime", "1"});
    CloudClient client(server.port());
    Session s = client.signUp("short@example.com");
    // Waits past two full seconds for a lifetime of one, leaving a margin if times are kept in
    // whole seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    Reply r = client.put("users/" + s.uid + "/stat/Level", 2, s.idToken);
    EXPECT_EQ(r.status, 401);
    // The data path reports expiry as a sentence, the account path below as a code.
    EXPECT_EQ(r.body["error"], "Auth token is expired");
    EXPECT_EQ(CloudClient::errorCode(client.auth("lookup", {{"idToken", s.idToken}})), "TOKEN_EXPIRED");

    Reply fresh = client.raw("POST", "/v1/token?key=k", "grant_type=refresh_token&refresh_token=" + s.refreshToken,
                             "application/x-www-form-urlencoded");
    ASSERT_EQ(fresh.status, 200) << fresh.raw;
    EXPECT_EQ(fresh.body["user_id"], s.uid);
    // Used at once, since this server gives tokens a lifetime of one second.
    EXPECT_EQ(client.put("users/" + s.uid + "/stat/Level", 2, fresh.body["id_token"]).status, 200);
}

TEST_F(CloudSecurity, RepeatedWrongPasswordsLockTheAddress)
{
    std::string last;
    // Only the last answer is kept, so the lock may begin at any attempt up to the sixth.
    for (int i = 0; i < 6; ++i)
        last = CloudClient::errorCode(
            client.auth("signInWithPassword", {{"email", alice.email}, {"password", "wrong-" + std::to_string(i)}}));
    // rfind from position 0 matches only at the start, so this is a prefix test and any text after
    // the code is ignored.
    EXPECT_EQ(last.rfind("TOO_MANY_ATTEMPTS_TRY_LATER", 0), 0u) << last;
    // Locked even for the right password; other addresses are not affected.
    Reply right = client.auth("signInWithPassword", {{"email", alice.email}, {"password", "correct horse 1"}});
    EXPECT_EQ(CloudClient::errorCode(right).rfind("TOO_MANY_ATTEMPTS_TRY_LATER", 0), 0u);
    // The same client signs in as bob, so the lock follows the email address and not the caller.
    EXPECT_EQ(client.auth("signInWithPassword", {{"email", bob.email}, {"password", "correct horse 1"}}).status, 200);
}

TEST_F(CloudSecurity, NoPasswordOrTokenIsStoredOrLoggedInTheClear)
{
    const std::string password = "Unmistakable-Passw0rd-7781";
    Session s = client.signUp("clear@example.com", password);
    ASSERT_EQ(client.auth("signInWithPassword", {{"email", s.email}, {"password", password}}).status, 200);
    ASSERT_EQ(client.auth("signInWithPassword", {{"email", s.email}, {"password", password + "x"}}).status, 400);
    ASSERT_EQ(client.put("users/" + s.uid + "/stat/Level", 1, s.idToken).status, 200);
    // A device token the client made up is not taken: the server issues its own and keeps only its digest.
    const Reply device = client.raw("POST", "/v1/messaging/tokens?auth=" + s.idToken,
                                    Json{{"token", "push-token-secret-abcdef"}}.dump());
    ASSERT_EQ(device.status, 200);
    const std::string issued = device.body.value("token", "");
    ASSERT_GE(issued.size(), 32u);
    EXPECT_NE(issued, "push-token-secret-abcdef");
    server.terminate();

    auto contains = [](const std::filesystem::path& file, const std::string& needle) {
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return bytes.find(needle) != std::string::npos;
    };
    for (const auto& f : std::filesystem::recursive_directory_iterator(tmp.path())) {
        if (!f.is_regular_file())
            continue;
        EXPECT_FALSE(contains(f.path(), password)) << f.path();
        EXPECT_FALSE(contains(f.path(), s.refreshToken)) << f.path();
        EXPECT_FALSE(contains(f.path(), issued)) << f.path();
        EXPECT_FALSE(contains(f.path(), "push-token-secret-abcdef")) << f.path();
        if (f.path().extension() == ".stderr") {
            EXPECT_FALSE(contains(f.path(), s.idToken)) << f.path();
            EXPECT_FALSE(contains(f.path(), kAdmin)) << f.path();
        }
    }
    for (const char* key : {"id-token-signing.pem", "provider-signing.key"}) {
        auto perms = std::filesystem::status(data + "/" + key).permissions();
        EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
                  std::filesystem::perms::none) << key;
    }
}

} // namespace
