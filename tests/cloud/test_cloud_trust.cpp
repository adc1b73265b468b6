// What a hostile player tries at the seams, each against the real server: rewards planted without an
// invitation, experience and board entries the game cannot earn, invented boards, a board emptied by
// throw-away accounts, sign-up floods from one address, stand-in pages that approve nobody in particular,
// forged and dropped app requests, a reused Apple id token, odd redirect ports, and profile texts that are
// too long or not pictures.
#include "cloud_fixture.h"

#include "authorization_codes.h"
#include "internal/sql.h"
#include "tree_store.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <regex>
#include <sstream>

using namespace cloudtest;

namespace {

const std::string kAdmin = "trust-operator-key-7";

// One HTTP/1.1 request sent from a chosen loopback address (127.0.0.2, ...), so that a test can be two
// clients at once; the status and body of the answer.
std::pair<int, std::string> sendFrom(const std::string& source, int port, const std::string& method,
                                     const std::string& target, const std::string& body)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close(fd);
        return {0, {}};
    }
    const std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                                "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                                "\r\n\r\n" + body;
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buf[4096];
    for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;)
        answer.append(buf, static_cast<size_t>(n));
    close(fd);
    const size_t space = answer.find(' ');
    const size_t head = answer.find("\r\n\r\n");
    if (space == std::string::npos || head == std::string::npos)
        return {0, {}};
    return {std::stoi(answer.substr(space + 1, 3)), answer.substr(head + 4)};
}

std::string formEncode(const std::vector<std::pair<std::string, std::string>>& fields)
{
    std::string out;
    for (const auto& [k, v] : fields)
        out += (out.empty() ? "" : "&") + k + "=" + httplib::detail::encode_query_param(v);
    return out;
}

std::string queryValue(const std::string& url, const std::string& name)
{
    std::smatch m;
    const std::regex field("[?&]" + name + "=([^&]*)");
    return std::regex_search(url, m, field) ? httplib::detail::decode_url(m[1].str(), true) : std::string();
}

Json boardEntry(int64_t score, int64_t round = 1)
{
    return {{"score", score}, {"name", "n"}, {"round", round}, {"country", "c"}, {"level", 1}, {"photourl", ""}};
}

class CloudTrust : public ::testing::Test {
protected:
    TempDir tmp;
    std::string data = tmp.path() + "/data";
    std::unique_ptr<CloudProcess> server;
    std::unique_ptr<CloudClient> client;

    void start(std::vector<std::string> args = {})
    {
        client.reset();
        server.reset();
        server = std::make_unique<CloudProcess>(data, args, 0, std::vector<std::string>{"ORBITUNE_CLOUD_ADMIN_KEY=" + kAdmin});
        client = std::make_unique<CloudClient>(server->port());
    }
    void SetUp() override { start({"--max-leaders", "3"}); }

    void seed(const char* command, const std::string& json)
    {
        int rc = -1;
        runCommand({command, json, "--data", data}, &rc);
        ASSERT_EQ(rc, 0);
    }
    // The social stand-in's app-request dialog, answered by a POST of `fields` (plus the dialog's own).
    Reply dialog(std::vector<std::pair<std::string, std::string>> fields)
    {
        fields.insert(fields.begin(), {{"client_id", "orbitune-desktop"}, {"redirect_uri", "http://127.0.0.1:4000/callback"},
                                       {"state", "state-of-the-dialog-1"}, {"message", "Ann invites you to play"},
                                       {"data", "uid-of-ann"}});
        return client->raw("POST", "/social/dialog/apprequests", formEncode(fields), "application/x-www-form-urlencoded");
    }
    std::vector<std::pair<std::string, std::string>> authorization(const std::string& redirect = "http://127.0.0.1:4000/callback")
    {
        return {{"response_type", "code"}, {"client_id", "orbitune-desktop"}, {"redirect_uri", redirect},
                {"state", "state-of-the-signin-1"}, {"code_challenge", cloud::sha256Url(std::string(48, 'v'))},
                {"code_challenge_method", "S256"}};
    }
};

// ---- The player's own record ----

struct StatCase {
    const char* name;
    Json before;   // null: no record yet
    Json write;
    int status;
    friend void PrintTo(const StatCase& c, std::ostream* os) { *os << c.name; }
};
class CloudTrustStat : public CloudTrust, public ::testing::WithParamInterface<StatCase> {};

TEST_P(CloudTrustStat, ExperienceKeepsItsShapeAndGrowsOnlyAsGamesAllow)
{
    Session me = client->signUp("stat@example.com");
    const std::string stat = "users/" + me.uid + "/stat";
    if (!GetParam().before.is_null())
        ASSERT_EQ(client->put(stat, GetParam().before, kAdmin).status, 200);
    const Reply r = client->put(stat, GetParam().write, me.idToken);
    EXPECT_EQ(r.status, GetParam().status) << r.raw;
    EXPECT_EQ(client->get(stat, kAdmin).body, GetParam().status == 200 ? GetParam().write : GetParam().before);
}

const Json kStarted = {{"Level", 5}, {"LevelKP", 100}, {"TotalKP", 20000}};
INSTANTIATE_TEST_SUITE_P(
    Records, CloudTrustStat,
    ::testing::Values(
        StatCase{"FirstRecordOfAGuest", nullptr, {{"Level", 3}, {"LevelKP", 40}, {"TotalKP", 2500}}, 200},
        StatCase{"OneRoundMore", kStarted, {{"Level", 6}, {"LevelKP", 10}, {"TotalKP", 21200}}, 200},
        StatCase{"LevelUpAfterALevelKPRemainder", kStarted, {{"Level", 6}, {"LevelKP", 0}, {"TotalKP", 20000}}, 200},
        StatCase{"TotalOfABillion", kStarted, {{"Level", 5}, {"LevelKP", 100}, {"TotalKP", 1000000000}}, 403},
        StatCase{"LevelOfABillion", kStarted, {{"Level", 1000000000}, {"LevelKP", 100}, {"TotalKP", 20000}}, 403},
        StatCase{"HugeNumber", kStarted, {{"Level", 5}, {"LevelKP", 100}, {"TotalKP", 1e300}}, 403},
        StatCase{"Negative", kStarted, {{"Level", 5}, {"LevelKP", -5}, {"TotalKP", 20000}}, 403},
        StatCase{"Fraction", kStarted, {{"Level", 5.5}, {"LevelKP", 100}, {"TotalKP", 20000}}, 403},
        StatCase{"Text", kStarted, {{"Level", "6"}, {"LevelKP", 100}, {"TotalKP", 20000}}, 403},
        StatCase{"InventedKey", kStarted, {{"Level", 5}, {"LevelKP", 100}, {"TotalKP", 20000}, {"xp", 1e300}}, 403},
        StatCase{"TotalGoesDown", kStarted, {{"Level", 5}, {"LevelKP", 100}, {"TotalKP", 100}}, 403},
        StatCase{"LevelGoesDown", kStarted, {{"Level", 1}, {"LevelKP", 100}, {"TotalKP", 20000}}, 403},
        StatCase{"MoreThanOneSaveBrings", kStarted, {{"Level", 5}, {"LevelKP", 100}, {"TotalKP", 70001}}, 403},
        StatCase{"ManyLevelsAtOnce", kStarted, {{"Level", 40}, {"LevelKP", 100}, {"TotalKP", 20000}}, 403},
        StatCase{"FirstRecordOfAMillion", nullptr, {{"Level", 3}, {"LevelKP", 40}, {"TotalKP", 1000000}}, 403}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CloudTrust, ExperienceIsNeverTakenAwayButThePlayerMayDeleteHisData)
{
    Session me = client->signUp("keep@example.com");
    const std::string node = "users/" + me.uid;
    ASSERT_EQ(client->put(node + "/stat", {{"Level", 2}, {"LevelKP", 0}, {"TotalKP", 900}}, me.idToken).status, 200);
    EXPECT_EQ(client->del(node + "/stat", me.idToken).status, 403);
    EXPECT_EQ(client->patch(node + "/stat", {{"TotalKP", nullptr}}, me.idToken).status, 403);
    EXPECT_EQ(client->patch(node, {{"stat", nullptr}}, me.idToken).status, 403);
    EXPECT_EQ(client->get(node + "/stat/TotalKP").body, 900);
    // Deleting the whole player node (the game's account deletion) is his right, and the operator may lower.
    EXPECT_EQ(client->del(node, me.idToken).status, 200);
    ASSERT_EQ(client->put(node + "/stat", {{"Level", 2}, {"LevelKP", 0}, {"TotalKP", 900}}, me.idToken).status, 200);
    EXPECT_EQ(client->put(node + "/stat/TotalKP", 10, kAdmin).status, 200);
}

TEST_F(CloudTrust, ExperienceGrowsAtMostSoMuchAMinute)
{
    Session me = client->signUp("fast@example.com");
    const std::string stat = "users/" + me.uid + "/stat";
    int64_t total = 0;
    std::vector<int> statuses;
    for (int i = 0; i < 3; ++i) {
        total += 45000;
        statuses.push_back(client->put(stat, {{"Level", 1}, {"LevelKP", 0}, {"TotalKP", total}}, me.idToken).status);
    }
    EXPECT_EQ(statuses, (std::vector<int>{200, 200, 429}));
    EXPECT_EQ(client->get(stat + "/TotalKP").body, 90000);
}

// ---- Rewards ----

TEST_F(CloudTrust, NobodyPlantsRewardsOrFillsAnotherPlayersNode)
{
    Session victim = client->signUp("victim@example.com");
    Session ghost = client->signUp("ghost@example.com");
    const Json reward = {{"ToName", std::string(60000, 'x')}, {"RewardType", "Invite"}, {"CreateDate", "1/1/2027"}};
    struct Attempt {
        std::string path;
        Json value;
        std::string token;
    };
    const std::vector<Attempt> attempts = {
        {"users/" + victim.uid + "/rewards/" + ghost.uid, reward, ghost.idToken},
        {"users/" + victim.uid + "/rewards/" + ghost.uid + "/ToName", "x", ghost.idToken},
        {"users/ghost1/rewards/" + ghost.uid, reward, ghost.idToken},
        {"users/" + ghost.uid + "/rewards/" + ghost.uid, {{"ToName", "me"}, {"nested", {{"a", 1}}}}, ghost.idToken},
        {"users/" + victim.uid + "/stat", {{"Level", 2}}, ghost.idToken},
    };
    for (const auto& a : attempts)
        EXPECT_EQ(client->put(a.path, a.value, a.token).status, 403) << a.path;
    EXPECT_TRUE(client->get("users/" + victim.uid, kAdmin).body.is_null());
    EXPECT_TRUE(client->get("users/ghost1", kAdmin).body.is_null());
    // The victim's own saves still fit.
    EXPECT_EQ(client->put("users/" + victim.uid + "/stat", {{"Level", 1}, {"LevelKP", 0}, {"TotalKP", 0}}, victim.idToken).status, 200);
}

// ---- Leaderboards ----

struct EntryCase {
    const char* name;
    std::string board;
    Json entry;
    int status;
    friend void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }
};
class CloudTrustEntries : public CloudTrust, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(CloudTrustEntries, EntriesAreWhatAGameOfThatManyRoundsCanScoreOnBoardsThatExist)
{
    Session me = client->signUp("entry@example.com");
    EXPECT_EQ(client->patch("Leaders/" + GetParam().board + "/" + me.uid, GetParam().entry, me.idToken).status,
              GetParam().status);
}

Json withPicture(const std::string& address)
{
    Json e = boardEntry(100);
    e["photourl"] = address;
    return e;
}
INSTANTIATE_TEST_SUITE_P(
    Entries, CloudTrustEntries,
    ::testing::Values(EntryCase{"BestFirstRound", "rock", boardEntry(1200, 1), 200},
                      EntryCase{"BeyondTheFirstRound", "rock", boardEntry(1201, 1), 403},
                      EntryCase{"BestTwoRounds", "pop", boardEntry(3600, 2), 200},
                      EntryCase{"ABillionInOneRound", "pop", boardEntry(1000000000, 1), 403},
                      EntryCase{"ImpossiblyManyRounds", "pop", boardEntry(100, 1001), 403},
                      EntryCase{"HipHopBoard", "hiphop", boardEntry(500, 1), 200},
                      EntryCase{"InventedBoard", "g1", boardEntry(500, 1), 403},
                      EntryCase{"TournamentIsTheOperators", "Daily", boardEntry(500, 1), 403},
                      EntryCase{"PictureOfTheNetwork", "rap", withPicture("https://pictures.example/ann"), 200},
                      EntryCase{"BuiltInAvatar", "rap", withPicture("Graphics/Avatar/female/2"), 200},
                      EntryCase{"ScriptAsPicture", "rap", withPicture("javascript:alert(1)"), 403},
                      EntryCase{"PlainHttpPicture", "rap", withPicture("http://tracker.example/p.png"), 403}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CloudTrust, ABoardTakesAFewEntriesPerAccountAMinute)
{
    Session me = client->signUp("busy@example.com");
    std::vector<int> statuses;
    for (int i = 1; i <= 6; ++i)
        statuses.push_back(client->patch("Leaders/rock/" + me.uid, boardEntry(100 + i), me.idToken).status);
    EXPECT_EQ(statuses, (std::vector<int>{200, 200, 200, 200, 200, 429}));
    // Another board is another count.
    EXPECT_EQ(client->patch("Leaders/pop/" + me.uid, boardEntry(100), me.idToken).status, 200);
}

TEST_F(CloudTrust, ThrowAwayAccountsFromOneAddressCannotEmptyABoard)
{
    // Three real players fill the board; then throw-away accounts each evict the lowest and take its place.
    for (int i = 0; i < 3; ++i) {
        Session real = client->signUp("real" + std::to_string(i) + "@example.com");
        ASSERT_EQ(client->patch("Leaders/latin/" + real.uid, boardEntry(100 + i), real.idToken).status, 200);
    }
    int evicted = 0, refused = 0;
    for (int i = 0; i < 12; ++i) {
        Session throwaway = client->signUp("ta" + std::to_string(i) + "@example.com");
        const Json board = client->get("Leaders/latin", {}, "orderBy=%22score%22&limitToFirst=1").body;
        ASSERT_TRUE(board.is_object() && !board.empty());
        const Reply r = client->del("Leaders/latin/" + board.begin().key(), throwaway.idToken);
        if (r.status == 429) {
            ++refused;
            continue;
        }
        ASSERT_EQ(r.status, 200) << r.raw;
        ++evicted;
        ASSERT_EQ(client->patch("Leaders/latin/" + throwaway.uid, boardEntry(1000 + i), throwaway.idToken).status, 200);
    }
    EXPECT_EQ(evicted, 10);
    EXPECT_EQ(refused, 2);
    // Another address is not held to this one's count.
    Session elsewhere = client->signUp("elsewhere@example.com");
    const Json board = client->get("Leaders/latin", {}, "orderBy=%22score%22&limitToFirst=1").body;
    EXPECT_EQ(sendFrom("127.0.0.2", server->port(), "DELETE",
                       "/Leaders/latin/" + board.begin().key() + ".json?auth=" + elsewhere.idToken, "").first, 200);
}

// ---- Sign-up and password work per address ----

TEST_F(CloudTrust, SignUpsAreLimitedPerAddress)
{
    start({"--sign-ups-per-address", "3"});
    for (int i = 0; i < 3; ++i)
        client->signUp("flood" + std::to_string(i) + "@example.com");
    const Reply fourth = client->auth("signUp", {{"email", "flood3@example.com"}, {"password", "correct horse 1"}});
    EXPECT_EQ(CloudClient::errorCode(fourth).rfind("TOO_MANY_ATTEMPTS_TRY_LATER", 0), 0u) << fourth.raw;
    const Json body = {{"email", "other@example.com"}, {"password", "correct horse 1"}};
    EXPECT_EQ(sendFrom("127.0.0.2", server->port(), "POST", "/v1/accounts:signUp", body.dump()).first, 200);
}

TEST_F(CloudTrust, AFloodOfPasswordWorkFromOneAddressLeavesOthersTheirSignIn)
{
    start({"--sign-ups-per-address", "100"});
    client->signUp("bystander@example.com");
    // A sign-up flood from 127.0.0.1 while somebody at 127.0.0.2 signs in.
    std::atomic<int> busy{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 16; ++i)
        threads.emplace_back([&, i] {
            CloudClient c(server->port());
            const Json flood = {{"email", "flood" + std::to_string(i) + "@example.com"}, {"password", "correct horse 1"}};
            if (CloudClient::errorCode(c.auth("signUp", flood)).rfind("TOO_MANY_ATTEMPTS_TRY_LATER", 0) == 0)
                ++busy;
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const Json mine = {{"email", "bystander@example.com"}, {"password", "correct horse 1"}};
    const auto [status, body] = sendFrom("127.0.0.2", server->port(), "POST", "/v1/accounts:signInWithPassword", mine.dump());
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(status, 200) << body;
    EXPECT_GT(busy.load(), 0);
}

// ---- The stand-ins ask who you are ----

TEST_F(CloudTrust, AuthorizationPagesApproveATestAccountOnlyWithItsPassword)
{
    seed("social-seed", R"({"users":[{"id":"ann","name":"Ann","email":"ann@example.com","password":"ann-secret-1"}]})");
    seed("apple-seed", R"({"users":[{"sub":"001.apple","name":"Pip","email":"pip@example.com","password":"pip-secret-1"}]})");
    struct Page {
        const char* path;
        std::string clientId, user, password;
    };
    for (const Page& page : {Page{"/social/dialog/oauth", "orbitune-desktop", "ann", "ann-secret-1"},
                             Page{"/apple/auth/authorize", "com.Zantor.Orbitune.signin", "001.apple", "pip-secret-1"}}) {
        auto fields = authorization();
        fields[1].second = page.clientId;
        auto with = [&](std::vector<std::pair<std::string, std::string>> extra) {
            auto f = fields;
            f.insert(f.end(), extra.begin(), extra.end());
            return client->raw("POST", page.path, formEncode(f), "application/x-www-form-urlencoded");
        };
        // Nobody present: a hint or a bare choice gets the page again, never a code.
        for (const auto& extra : std::vector<std::vector<std::pair<std::string, std::string>>>{
                 {{"login_hint", page.user}}, {{"user", page.user}}, {{"user", page.user}, {"password", "guess"}}}) {
            const Reply r = with(extra);
            EXPECT_NE(r.status, 302) << page.path;
            EXPECT_EQ(queryValue(r.location, "code"), "") << page.path;
            EXPECT_NE(r.raw.find("type=\"password\""), std::string::npos) << page.path;
        }
        const Reply approved = with({{"user", page.user}, {"password", page.password}});
        EXPECT_EQ(approved.status, 302) << page.path;
        EXPECT_NE(queryValue(approved.location, "code"), "") << page.path;
    }
}

TEST_F(CloudTrust, AutoApprovalIsForTestsAndSaysSo)
{
    start({"--auto-approve"});
    seed("social-seed", R"({"users":[{"id":"ann","name":"Ann","email":"ann@example.com"}]})");
    auto fields = authorization();
    fields.push_back({"login_hint", "ann"});
    const Reply r = client->raw("GET", "/social/dialog/oauth?" + formEncode(fields), "");
    EXPECT_EQ(r.status, 302);
    EXPECT_NE(queryValue(r.location, "code"), "");
    std::ifstream err(server->stderrFile());
    std::stringstream text;
    text << err.rdbuf();
    EXPECT_NE(text.str().find("--auto-approve"), std::string::npos);
}

TEST_F(CloudTrust, RedirectAddressesAreCheckedAsAddresses)
{
    seed("social-seed", R"({"users":[{"id":"ann","name":"Ann","email":"ann@example.com","password":"ann-secret-1"}]})");
    for (const char* redirect : {"http://127.0.0.1:99999/callback", "http://127.0.0.1:0/callback", "http://127.0.0.1:65536/cb",
                                 "http://127.0.0.1.evil.example:80/cb", "https://127.0.0.1:4000/cb"}) {
        auto fields = authorization(redirect);
        fields.push_back({"user", "ann"});
        fields.push_back({"password", "ann-secret-1"});
        const Reply r = client->raw("POST", "/social/dialog/oauth", formEncode(fields), "application/x-www-form-urlencoded");
        EXPECT_EQ(r.status, 400) << redirect;
        EXPECT_TRUE(r.location.empty()) << redirect;
    }
}

TEST_F(CloudTrust, AppRequestsNeedTheSendersSessionAndAreNeverDroppedSilently)
{
    seed("social-seed", R"({"users":[{"id":"ann","name":"Ann","email":"ann@example.com","password":"ann-secret-1"},
                                     {"id":"bo","name":"Bo","email":"bo@example.com"},
                                     {"id":"cy","name":"Cy","email":"cy@example.com"}],
                            "friends":[["ann","bo"],["ann","cy"]]})");
    // Claiming to be Ann is not enough.
    for (const auto& claim : std::vector<std::vector<std::pair<std::string, std::string>>>{
             {{"user", "ann"}, {"to", "bo"}}, {{"login_hint", "ann"}, {"to", "bo"}},
             {{"user", "ann"}, {"password", "wrong"}, {"to", "bo"}}, {{"session", "forged"}, {"to", "bo"}}}) {
        const Reply r = dialog(claim);
        EXPECT_EQ(queryValue(r.location, "request"), "");
    }
    // With her password the dialog hands out a session for its next step.
    const Reply friends = dialog({{"user", "ann"}, {"password", "ann-secret-1"}});
    ASSERT_EQ(friends.status, 200);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(friends.raw, m, std::regex("name=\"session\" value=\"([^\"]+)\"")));
    const std::string session = m[1].str();
    const Reply sent = dialog({{"session", session}, {"to", "bo"}});
    ASSERT_EQ(sent.status, 302);
    EXPECT_NE(queryValue(sent.location, "request"), "");
    EXPECT_EQ(queryValue(sent.location, "to"), "bo");

    // A full inbox and a sender with too many pending requests are errors, not silence.
    for (int i = 0; i < 99; ++i)
        ASSERT_EQ(queryValue(dialog({{"session", session}, {"to", "bo"}}).location, "to"), "bo") << i;
    const Reply full = dialog({{"session", session}, {"to", "bo"}});
    EXPECT_EQ(queryValue(full.location, "error"), "recipient_has_too_many_requests");
    const Reply tooMany = dialog({{"session", session}, {"to", "cy"}});
    EXPECT_EQ(queryValue(tooMany.location, "error"), "too_many_pending_requests");
    EXPECT_EQ(queryValue(tooMany.location, "request"), "");
}

TEST_F(CloudTrust, AnAppleIdTokenSignsInOnce)
{
    start({"--auto-approve"});
    seed("apple-seed", R"({"users":[{"sub":"001.apple","name":"Pip","email":"pip@example.com"}]})");
    const std::string rawNonce = "raw-nonce-of-this-sign-in";
    auto fields = authorization();
    fields[1].second = "com.Zantor.Orbitune.signin";
    fields.push_back({"nonce", cloud::sha256Url(rawNonce)});
    fields.push_back({"login_hint", "001.apple"});
    const Reply approved = client->raw("GET", "/apple/auth/authorize?" + formEncode(fields), "");
    ASSERT_EQ(approved.status, 302);
    const Reply token = client->raw("POST", "/apple/auth/token",
                                    formEncode({{"grant_type", "authorization_code"}, {"code", queryValue(approved.location, "code")},
                                                {"client_id", "com.Zantor.Orbitune.signin"},
                                                {"redirect_uri", "http://127.0.0.1:4000/callback"},
                                                {"code_verifier", std::string(48, 'v')}}),
                                    "application/x-www-form-urlencoded");
    ASSERT_EQ(token.status, 200) << token.raw;
    const Json idp = {{"postBody", "id_token=" + token.body["id_token"].get<std::string>() + "&providerId=apple.com&nonce=" + rawNonce},
                      {"requestUri", "http://localhost"}, {"returnSecureToken", true}};
    EXPECT_EQ(client->auth("signInWithIdp", idp).status, 200);
    const Reply again = client->auth("signInWithIdp", idp);
    EXPECT_EQ(CloudClient::errorCode(again).rfind("INVALID_IDP_RESPONSE", 0), 0u) << again.raw;
}

// ---- Names and pictures ----

struct ProfileCase {
    const char* name;
    Json update;   // accounts:update fields
    bool accepted;
    friend void PrintTo(const ProfileCase& c, std::ostream* os) { *os << c.name; }
};
class CloudTrustProfile : public CloudTrust, public ::testing::WithParamInterface<ProfileCase> {};

TEST_P(CloudTrustProfile, NamesAndPicturesAreBoundedAndChecked)
{
    Session me = client->signUp("face@example.com");
    Json body = GetParam().update;
    body["idToken"] = me.idToken;
    const Reply account = client->auth("update", body);
    EXPECT_EQ(account.status == 200, GetParam().accepted) << account.raw;
    // The same texts in the database's profile record.
    Json info = {{"Name", body.value("displayName", "Me")}, {"PhotoUrl", body.value("photoUrl", "")}};
    EXPECT_EQ(client->put("users/" + me.uid + "/info", info, me.idToken).status == 200, GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, CloudTrustProfile,
    ::testing::Values(ProfileCase{"PlainName", {{"displayName", "Zed"}}, true},
                      ProfileCase{"LongName", {{"displayName", std::string(60000, 'z')}}, false},
                      ProfileCase{"NameWithControls", {{"displayName", "Zed\x01\n"}}, false},
                      ProfileCase{"NetworkPicture", {{"photoUrl", "https://graph.example/ann/picture"}}, true},
                      ProfileCase{"Avatar", {{"photoUrl", "Graphics/Avatar/male/3"}}, true},
                      ProfileCase{"Script", {{"photoUrl", "javascript:alert(1)"}}, false},
                      ProfileCase{"DataAddress", {{"photoUrl", "data:text/html,<b>x</b>"}}, false},
                      ProfileCase{"QuotedAddress", {{"photoUrl", "https://a.example/\"onerror=\"x"}}, false},
                      ProfileCase{"LongPicture", {{"photoUrl", "https://a.example/" + std::string(600, 'p')}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// ---- Queries ----

TEST_F(CloudTrust, OrderingALargeNodeByAChildWithoutAnIndexIsRefusedAsTheHostedDatabaseDoes)
{
    auto rows = [](int n) {
        Json board = Json::object();
        for (int i = 0; i < n; ++i)
            board["p" + std::to_string(i)] = boardEntry(i);
        return board;
    };
    ASSERT_EQ(client->put("Tournaments/Daily", rows(1000), kAdmin).status, 200);
    ASSERT_EQ(client->put("Tournaments/Weekly", rows(1001), kAdmin).status, 200);
    ASSERT_EQ(client->put("Leaders/rock", rows(1001), kAdmin).status, 200);
    struct Query {
        std::string path, query;
        int status;
    };
    for (const Query& q : {Query{"Tournaments/Daily", "orderBy=%22score%22&limitToLast=3", 200},
                           Query{"Tournaments/Weekly", "orderBy=%22score%22&limitToLast=3", 400},
                           Query{"Tournaments/Weekly", "orderBy=%22$value%22&limitToLast=3", 400},
                           Query{"Tournaments/Weekly", "orderBy=%22$key%22&limitToLast=3", 200},
                           Query{"Leaders/rock", "orderBy=%22score%22&limitToFirst=1", 200},
                           Query{"Leaders/rock", "orderBy=%22name%22&limitToFirst=1", 400},
                           Query{"users", "orderBy=%22stat%2FTotalKP%22&limitToLast=100", 200}}) {
        const Reply r = client->get(q.path, {}, q.query);
        EXPECT_EQ(r.status, q.status) << q.path << " " << q.query;
        if (q.status == 400)
            EXPECT_EQ(r.body["error"].get<std::string>().rfind("Index not defined, add \".indexOn\"", 0), 0u) << r.raw;
    }
    EXPECT_EQ(client->get("Leaders/rock", {}, "orderBy=%22name%22&limitToFirst=1").body["error"],
              "Index not defined, add \".indexOn\": \"name\", for path \"/Leaders/rock\", to the rules");
}

} // namespace

namespace {

// ---- Memory by bytes ----

// A GET from `source` that reads the answer's status line and then nothing more, with a small receive
// window, so that the server keeps the rest of the answer; the socket stays open until closed.
struct NonReader {
    int fd = -1;
    int status = 0;
    NonReader(const std::string& source, int port, const std::string& target)
    {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        const int small = 4096;
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        inet_pton(AF_INET, source.c_str(), &from.sin_addr);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
            connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
            return;
        const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        char head[12];
        if (recv(fd, head, sizeof head, MSG_WAITALL) == sizeof head)
            status = std::stoi(std::string(head + 9, 3));
    }
    ~NonReader() { close(fd); }
};

TEST_F(CloudTrust, ReadsAreChargedByTheBytesTheyHoldPerAddress)
{
    start({"--read-bytes-per-address", std::to_string(40 << 20), "--read-bytes", std::to_string(200 << 20)});
    // A node of about 8 MB (nine large texts), read whole by guests who then stop reading.
    for (int i = 0; i < 9; ++i)
        ASSERT_EQ(client->put("Tournaments/Daily/p" + std::to_string(i), std::string(900000, 'a' + i), kAdmin).status, 200);
    std::vector<std::unique_ptr<NonReader>> holders;
    for (int i = 0; i < 3; ++i) {
        holders.push_back(std::make_unique<NonReader>("127.0.0.1", server->port(), "/Tournaments/Daily.json"));
        ASSERT_EQ(holders.back()->status, 200) << i;
    }
    // A fourth read from the same address would pass its budget; another address reads as usual.
    NonReader fourth("127.0.0.1", server->port(), "/Tournaments/Daily.json");
    EXPECT_EQ(fourth.status, 429);
    EXPECT_EQ(sendFrom("127.0.0.2", server->port(), "GET", "/Tournaments/Daily/p0.json", "").first, 200);
    const auto whole = sendFrom("127.0.0.2", server->port(), "GET", "/Tournaments/Daily.json", "");
    EXPECT_EQ(whole.first, 200);
    EXPECT_GT(whole.second.size(), 9u * 900000);
    // Once the holders go, the address reads again.
    holders.clear();
    EXPECT_TRUE([&] {
        for (int i = 0; i < 50; ++i) {
            if (NonReader("127.0.0.1", server->port(), "/Tournaments/Daily.json").status == 200)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }());
}

TEST_F(CloudTrust, OneReadLargerThanAnAddressMayHoldIsTooBig)
{
    start({"--read-bytes-per-address", std::to_string(1 << 20)});
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(client->put("Tournaments/Weekly/p" + std::to_string(i), std::string(300000, 'w'), kAdmin).status, 200);
    EXPECT_EQ(client->get("Tournaments/Weekly/p0").status, 200);
    const Reply whole = client->get("Tournaments/Weekly");
    EXPECT_EQ(whole.status, 400);
    EXPECT_EQ(whole.body["error"], "Data requested exceeds the maximum size that can be accessed with a single request.");
}

// The root and the top nodes are sized from kept totals rather than a scan: after writes of every kind
// (players' own writes, the operator's at each depth, a value replaced by a node and back, patches,
// removals) the totals are exactly what a scan counts, and a top node too big for an address is refused
// while one that fits is read.
TEST_F(CloudTrust, TopNodeSizesAreWhatTheStoreHolds)
{
    start({"--read-bytes-per-address", std::to_string(1 << 20)});
    Session ann = client->signUp("ann-sizes@example.com");
    const std::string own = "users/" + ann.uid;
    const std::vector<std::tuple<std::string, std::string, Json>> writes = {
        {"PUT", own + "/stat", {{"Level", 2}, {"LevelKP", 5}, {"TotalKP", 40}}},
        {"PUT", own + "/info/Name", "Ann"},
        {"PATCH", own + "/info", {{"Country", "Spain"}, {"Name", "Annie"}}},
        {"PUT", "Tournaments", "a plain value first"},
        {"PUT", "Tournaments/Daily/p1", std::string(1000, 'x')},
        {"PUT", "Tournaments/Daily", {{"p2", "y"}, {"p3", {{"deep", 1}}}}},
        {"PUT", "Tournaments/Daily/p3/deep/er", 2},
        {"DELETE", "Tournaments/Daily/p2", nullptr},
        {"PUT", "UpdateNotification", {{"Version", "1.2"}}},
        {"PATCH", "", {{"UpdateNotification/Version", "1.3"}, {"Leaders/rock/" + ann.uid, nullptr}}},
        {"PUT", "users/someone", {{"stat", {{"Level", 1}}}}},
        {"DELETE", "users/someone", nullptr},
    };
    for (const auto& [method, path, value] : writes) {
        const std::string token = path.rfind(own, 0) == 0 ? ann.idToken : kAdmin;
        const Reply r = method == "PUT"     ? client->put(path, value, token)
                        : method == "PATCH" ? client->patch(path, value, token)
                                            : client->del(path, token);
        ASSERT_EQ(r.status, 200) << method << " " << path << ": " << r.raw;
    }
    ASSERT_EQ(client->get("", kAdmin).status, 200);
    // A top node bigger than an address may hold is refused at once; a small one is read.
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(client->put("Tournaments/Big/p" + std::to_string(i), std::string(100000, 'b'), kAdmin).status, 200);
    EXPECT_EQ(client->get("Tournaments").status, 400);
    EXPECT_EQ(client->get("").status, 400);
    EXPECT_EQ(client->get("UpdateNotification").status, 200);
    ASSERT_EQ(client->del("Tournaments/Big", kAdmin).status, 200);
    EXPECT_EQ(client->get("Tournaments").status, 200);
    ASSERT_EQ(client->put("Tournaments/Big", {{"p0", std::string(400000, 'b')}}, kAdmin).status, 200);

    server->terminate();
    {
        cloud::TreeStore store(data + "/cloud.db");
        store.read([](cloud::TreeView& v) {
            std::map<std::string, std::pair<int64_t, int64_t>> kept, counted;
            for (auto st = v.sql().prepare("SELECT node, leaves, bytes FROM top_size WHERE leaves <> 0"); st.step();)
                kept[st.text(0)] = {st.integer(1), st.integer(2)};
            for (auto st = v.sql().prepare(
                     "SELECT substr(path, 1, instr(substr(path, 2) || char(31), char(31))) AS top, count(*),"
                     " sum(length(CAST(path AS BLOB)) + length(CAST(value AS BLOB))) FROM node GROUP BY top");
                 st.step();)
                counted[st.text(0)] = {st.integer(1), st.integer(2)};
            EXPECT_EQ(kept, counted);
            EXPECT_TRUE(kept.count("\x1fTournaments"));
            EXPECT_TRUE(kept.count("\x1fusers"));
        });
        // As a folder of an older build, without the totals: they are counted at the next start.
        store.write([](cloud::TreeWriter& w) {
            w.sql().exec("DELETE FROM top_size; DELETE FROM meta WHERE name = 'top_sizes'");
        });
    }
    start({"--read-bytes-per-address", std::to_string(1 << 20)});
    EXPECT_EQ(client->get("Tournaments").status, 400);
    EXPECT_EQ(client->get("UpdateNotification").status, 200);
}

} // namespace
