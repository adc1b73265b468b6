// A service (the web service) sends push messages to players as it would to the hosted messaging: a
// service account made by the sub-command trades a signed assertion for an access token, and the token
// sends to a player's topic, which reaches that player's open message streams only. Assertions that are
// forged, expired, too long, for another audience or scope, or used twice get no token; sends without a
// valid token, to another project, to anything but a player's topic or over the size bound are refused; a
// token with the database scope writes players' duel records alone, which players never write.
#include "cloud_fixture.h"

#include "id_tokens.h"
#include "rsa_key.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

using namespace cloudtest;
using namespace std::chrono_literals;

namespace {

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class CloudPushService : public ::testing::Test {
protected:
    TempDir tmp;
    std::string data = tmp.path() + "/data";
    CloudProcess server{data};
    CloudClient client{server.port()};
    httplib::Client http{"127.0.0.1", server.port()};

    // The service-account file the sub-command writes (it reads the server's address from the folder).
    Json makeServiceAccount(const std::string& name = "service.json")
    {
        int code = -1;
        const std::string file = tmp.path() + "/" + name;
        const std::string out = runCommand({"service-account", "--data", data, "--out", file}, &code);
        EXPECT_EQ(code, 0) << out;
        return Json::parse(fileText(file));
    }
    static constexpr const char* kMessaging = "https://www.googleapis.com/auth/firebase.messaging";
    static constexpr const char* kDatabase = "https://www.googleapis.com/auth/firebase.database";
    Json claimsFor(const Json& account, int64_t issued, int64_t lifetime = 3600, const std::string& scope = kMessaging)
    {
        return {{"iss", account["client_email"]},
                {"scope", scope},
                {"aud", account["token_uri"]},
                {"iat", issued},
                {"exp", issued + lifetime}};
    }
    Reply trade(const std::string& assertion)
    {
        return client.raw("POST", "/token",
                          "grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Ajwt-bearer&assertion=" + assertion,
                          "application/x-www-form-urlencoded");
    }
    std::string accessToken(const Json& account, const std::string& scope = kMessaging)
    {
        const auto key = cloud::RsaKey::fromPem(account["private_key"].get<std::string>());
        const Reply r = trade(cloud::Jwt::signRs256(key, claimsFor(account, std::time(nullptr), 3600, scope)));
        EXPECT_EQ(r.status, 200) << r.raw;
        EXPECT_EQ(r.body["token_type"], "Bearer");
        EXPECT_EQ(r.body["expires_in"], 3600);
        return r.body.value("access_token", "");
    }
    httplib::Result send(const std::string& token, const Json& message, const std::string& project = "orbitune-local")
    {
        httplib::Headers headers;
        if (!token.empty())
            headers.emplace("Authorization", "Bearer " + token);
        return http.Post("/v1/projects/" + project + "/messages:send", headers, Json{{"message", message}}.dump(),
                         "application/json");
    }
    // A message stream opened as the game opens it: a registered device and the player's id token.
    std::unique_ptr<EventStream> listen(const Session& s)
    {
        const Reply device = client.raw("POST", "/v1/messaging/tokens?auth=" + s.idToken, R"({"platform":"linux"})");
        EXPECT_EQ(device.status, 200) << device.raw;
        auto stream = std::make_unique<EventStream>(
            server.port(), "/v1/messaging/stream?token=" + device.body.value("token", ""), s.idToken);
        EXPECT_TRUE(stream->waitFor([](const auto& e) { return e.name == "ready"; }, 5s));
        return stream;
    }
};

TEST_F(CloudPushService, AServiceAccountSendsToThePlayersOpenStreams)
{
    const Session ann = client.signUp("ann@example.com"), bo = client.signUp("bo@example.com");
    auto annGame = listen(ann), boGame = listen(bo);

    const Json account = makeServiceAccount();
    EXPECT_EQ(account["type"], "service_account");
    EXPECT_EQ(account["project_id"], "orbitune-local");
    EXPECT_EQ(account["token_uri"], "http://127.0.0.1:" + std::to_string(server.port()) + "/token");
    EXPECT_EQ(std::filesystem::status(tmp.path() + "/service.json").permissions() &
                  (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
    // The private key is handed out, never kept.
    const std::string pem = account["private_key"];
    const std::string keyBody = pem.substr(pem.find('\n') + 1, 64);
    for (const auto& f : std::filesystem::recursive_directory_iterator(data))
        if (f.is_regular_file())
            EXPECT_EQ(fileText(f.path()).find(keyBody), std::string::npos) << f.path();

    const std::string token = accessToken(account);
    auto r = send(token, {{"topic", "user-" + ann.uid},
                          {"notification", {{"title", "Bo challenged you"}, {"body", "Rock, 1960-2020"}}},
                          {"data", {{"duel", "abc123"}}}});
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    EXPECT_EQ(Json::parse(r->body)["name"].get<std::string>().rfind("projects/orbitune-local/messages/", 0), 0u);

    EventStream::Event got;
    ASSERT_TRUE(annGame->waitFor([](const auto& e) { return e.name == "message"; }, 5s, &got));
    EXPECT_EQ(got.data["title"], "Bo challenged you");
    EXPECT_EQ(got.data["body"], "Rock, 1960-2020");
    EXPECT_EQ(got.data["data"], (Json{{"duel", "abc123"}}));
    // Only the addressed player's games get it; the same token serves the next message.
    ASSERT_EQ(send(token, {{"topic", "user-" + bo.uid}, {"notification", {{"title", "Your turn"}}}})->status, 200);
    ASSERT_TRUE(boGame->waitFor([](const auto& e) { return e.name == "message"; }, 5s, &got));
    EXPECT_EQ(got.data["title"], "Your turn");
    EXPECT_FALSE(annGame->waitFor([](const auto& e) { return e.name == "message"; }, 300ms));

    // A second account works on its own; the first one's token stays valid.
    EXPECT_FALSE(accessToken(makeServiceAccount("second.json")).empty());
    EXPECT_EQ(send(token, {{"topic", "user-" + bo.uid}, {"data", {{"k", "v"}}}})->status, 200);
}

TEST_F(CloudPushService, ForgedExpiredAndMisaddressedAssertionsGetNoToken)
{
    const Json account = makeServiceAccount();
    const auto key = cloud::RsaKey::fromPem(account["private_key"].get<std::string>());
    const auto stranger = cloud::RsaKey::generate();
    const int64_t now = std::time(nullptr);
    auto with = [&](const char* name, const Json& value) {
        Json c = claimsFor(account, now);
        c[name] = value;
        return c;
    };
    auto unsignedJwt = [](const Json& header, const Json& claims) {
        return cloud::base64url(header.dump()) + "." + cloud::base64url(claims.dump());
    };
    auto hs256 = [&](const std::string& secret, const Json& claims) {
        const std::string input = unsignedJwt({{"alg", "HS256"}, {"typ", "JWT"}}, claims);
        unsigned char mac[EVP_MAX_MD_SIZE];
        unsigned len = 0;
        HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
             reinterpret_cast<const unsigned char*>(input.data()), input.size(), mac, &len);
        return input + "." + cloud::base64url(std::string(reinterpret_cast<char*>(mac), len));
    };
    // Signed by a key the server does not hold, under the account's key id.
    const std::string foreignInput =
        unsignedJwt({{"alg", "RS256"}, {"kid", account["private_key_id"]}, {"typ", "JWT"}}, claimsFor(account, now));
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"another key", foreignInput + "." + cloud::base64url(stranger.sign(foreignInput))},
        {"HS256 keyed with the public key", hs256(key.publicPem(), claimsFor(account, now))},
        {"alg none", unsignedJwt({{"alg", "none"}}, claimsFor(account, now)) + "."},
        {"expired", cloud::Jwt::signRs256(key, claimsFor(account, now - 7200))},
        {"longer than an hour", cloud::Jwt::signRs256(key, claimsFor(account, now, 7200))},
        {"issued in the future", cloud::Jwt::signRs256(key, claimsFor(account, now + 600))},
        {"another audience", cloud::Jwt::signRs256(key, with("aud", "https://oauth2.example/token"))},
        {"neither messaging nor database scope",
         cloud::Jwt::signRs256(key, with("scope", "https://www.googleapis.com/auth/userinfo"))},
        {"a look-alike of the database scope",
         cloud::Jwt::signRs256(key, with("scope", "https://evil.example/auth/firebase.database"))},
        {"unknown account", cloud::Jwt::signRs256(key, with("iss", "someone@orbitune-local.iam.gserviceaccount.com"))},
        {"not a JWT", "not-a-jwt"},
    };
    for (const auto& [what, assertion] : refused) {
        const Reply r = trade(assertion);
        EXPECT_EQ(r.status, 400) << what << ": " << r.raw;
        EXPECT_TRUE(r.body.contains("error")) << what;
        EXPECT_FALSE(r.body.contains("access_token")) << what;
    }
    // A good assertion is traded once; the same one again is refused.
    const std::string good = cloud::Jwt::signRs256(key, claimsFor(account, now));
    EXPECT_EQ(trade(good).status, 200);
    const Reply again = trade(good);
    EXPECT_EQ(again.status, 400) << again.raw;
    EXPECT_EQ(again.body["error"], "invalid_grant");
    const Reply otherGrant = client.raw("POST", "/token", "grant_type=client_credentials&assertion=" + good,
                                        "application/x-www-form-urlencoded");
    EXPECT_EQ(otherGrant.body["error"], "unsupported_grant_type") << otherGrant.raw;
}

TEST_F(CloudPushService, SendsNeedAServiceTokenAndAPlayersTopicWithinTheBound)
{
    const Session ann = client.signUp("ann@example.com");
    auto game = listen(ann);
    const std::string token = accessToken(makeServiceAccount());
    const Json fine = {{"topic", "user-" + ann.uid}, {"notification", {{"title", "t"}, {"body", "b"}}}};

    for (const std::string& bearer : {std::string(), std::string("forged-token"), ann.idToken}) {
        auto r = send(bearer, fine);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 401) << r->body;
        EXPECT_EQ(r->get_header_value("WWW-Authenticate"), "Bearer");
        EXPECT_EQ(Json::parse(r->body)["error"]["status"], "UNAUTHENTICATED");
    }
    EXPECT_EQ(send(token, fine, "another-project")->status, 404);
    const std::vector<std::pair<std::string, Json>> bad = {
        {"a device token", {{"token", "abc"}, {"notification", {{"title", "t"}}}}},
        {"a topic of nobody's shape", {{"topic", "news"}}},
        {"a topic with a path", {{"topic", "user-../x"}}},
        {"data that is not texts", {{"topic", "user-" + ann.uid}, {"data", {{"n", 1}}}}},
        {"over 4 KiB", {{"topic", "user-" + ann.uid}, {"notification", {{"title", "t"}, {"body", std::string(4096, 'x')}}}}},
        {"data over 4 KiB", {{"topic", "user-" + ann.uid}, {"data", {{"a", std::string(2048, 'x')}, {"b", std::string(2048, 'y')}}}}},
    };
    for (const auto& [what, message] : bad) {
        auto r = send(token, message);
        ASSERT_TRUE(r) << what;
        EXPECT_EQ(r->status, 400) << what << ": " << r->body;
    }
    // None of the refused ones reached the game; the good one does.
    ASSERT_EQ(send(token, fine)->status, 200);
    EventStream::Event got;
    ASSERT_TRUE(game->waitFor([](const auto& e) { return e.name == "message"; }, 5s, &got));
    EXPECT_EQ(got.data["title"], "t");
}

TEST_F(CloudPushService, TokenRequestsAndSendsAreBounded)
{
    const Json account = makeServiceAccount();
    const std::string token = accessToken(account);   // the address's first token request of the hour
    for (int i = 2; i <= 60; ++i)
        ASSERT_EQ(trade("not-a-jwt").status, 400) << i;
    const auto key = cloud::RsaKey::fromPem(account["private_key"].get<std::string>());
    const Reply over = trade(cloud::Jwt::signRs256(key, claimsFor(account, std::time(nullptr))));
    EXPECT_EQ(over.status, 429) << over.raw;
    EXPECT_EQ(over.body["error"], "rate_limit_exceeded");

    const Json message = {{"topic", "user-nobody"}, {"notification", {{"title", "t"}}}};
    for (int i = 1; i <= 600; ++i)
        ASSERT_EQ(send(token, message)->status, 200) << i;
    auto r = send(token, message);
    EXPECT_EQ(r->status, 429);
    EXPECT_EQ(Json::parse(r->body)["error"]["status"], "RESOURCE_EXHAUSTED");
}

} // namespace

// A service account with the database scope writes players' duel records, as the web service does after
// a duel, and nothing else; players read them as the rest of their node but never write them.
TEST_F(CloudPushService, DuelRecordsAreWrittenByTheDatabaseScopeAlone)
{
    const Session ann = client.signUp("ann@example.com"), bo = client.signUp("bo@example.com");
    const Json account = makeServiceAccount();
    const std::string writer = accessToken(account, std::string(kMessaging) + " " + kDatabase);
    const std::string annDuels = "users/" + ann.uid + "/duels";
    const Json record{{"won", 3}, {"lost", 1}, {"drawn", 0}};
    ASSERT_EQ(client.put(annDuels, record, writer).status, 200);
    EXPECT_EQ(client.put("users/" + bo.uid + "/duels", {{"won", 0}, {"lost", 0}, {"drawn", 1000000}}, writer).status, 200);
    ASSERT_EQ(client.put("users/" + ann.uid + "/info", {{"Name", "Ann"}}, ann.idToken).status, 200);
    // The same token with both scopes still sends push messages.
    EXPECT_EQ(send(writer, {{"topic", "user-" + ann.uid}, {"notification", {{"title", "t"}}}})->status, 200);

    // Everyone reads it, guests included, as the rest of the player's node.
    EXPECT_EQ(client.get(annDuels).body, record);
    EXPECT_EQ(client.get(annDuels, bo.idToken).body, record);
    EXPECT_EQ(client.get("users/" + ann.uid, ann.idToken).body["duels"], record);

    const Json wins{{"won", 99}, {"lost", 0}, {"drawn", 0}};
    struct Attempt {
        const char* what;
        std::string method, path, token;
        Json body;
        int status;
    };
    const std::string messagingOnly = accessToken(account), databaseOnly = accessToken(account, kDatabase);
    const std::vector<Attempt> refused = {
        {"the player's own record", "PUT", annDuels, ann.idToken, wins, 403},
        {"one count of it", "PUT", annDuels + "/won", ann.idToken, 99, 403},
        {"its removal", "DELETE", annDuels, ann.idToken, nullptr, 403},
        {"inside a write of his node", "PUT", "users/" + ann.uid, ann.idToken, {{"info", {{"Name", "Ann"}}}, {"duels", wins}}, 403},
        {"a new node without it", "PUT", "users/" + ann.uid, ann.idToken, {{"info", {{"Name", "Ann"}}}}, 403},
        {"in an update of his node", "PATCH", "users/" + ann.uid, ann.idToken, {{"duels/won", 99}}, 403},
        {"in an update from above", "PATCH", "users", ann.idToken, {{ann.uid + "/duels", wins}}, 403},
        {"with a token for messages only", "PUT", annDuels, messagingOnly, wins, 403},
        {"another node of the player", "PUT", "users/" + ann.uid + "/stat", databaseOnly, {{"Level", 9}}, 403},
        {"his whole node", "PUT", "users/" + ann.uid, databaseOnly, {{"duels", wins}}, 403},
        {"a leaderboard", "PUT", "Leaders/rock/" + ann.uid, databaseOnly, {{"score", 10}}, 403},
        {"the root", "PATCH", "", databaseOnly, {{annDuels, wins}}, 403},
        {"a count alone", "PUT", annDuels + "/won", databaseOnly, 99, 403},
        {"a new child", "POST", annDuels, databaseOnly, wins, 403},
        {"its removal by the service", "DELETE", annDuels, databaseOnly, nullptr, 403},
        {"a record missing a count", "PUT", annDuels, databaseOnly, {{"won", 99}, {"lost", 0}}, 403},
        {"a record with more", "PUT", annDuels, databaseOnly, {{"won", 99}, {"lost", 0}, {"drawn", 0}, {"x", 1}}, 403},
        {"a count out of range", "PUT", annDuels, databaseOnly, {{"won", 1000001}, {"lost", 0}, {"drawn", 0}}, 403},
        {"a negative count", "PUT", annDuels, databaseOnly, {{"won", -1}, {"lost", 0}, {"drawn", 0}}, 403},
        {"a fraction", "PUT", annDuels, databaseOnly, {{"won", 1.5}, {"lost", 0}, {"drawn", 0}}, 403},
        {"a text", "PUT", annDuels, databaseOnly, {{"won", "99"}, {"lost", 0}, {"drawn", 0}}, 403},
        {"a forged token", "PUT", annDuels, "forged-token", wins, 401},
    };
    for (const auto& a : refused) {
        const std::string body = a.method == "DELETE" ? std::string() : a.body.dump();
        const Reply r = client.raw(a.method, "/" + a.path + ".json?auth=" + a.token, body, "application/json");
        EXPECT_EQ(r.status, a.status) << a.what << ": " << r.raw;
    }
    EXPECT_EQ(client.get(annDuels).body, record) << "nothing changed";
    EXPECT_EQ(client.get("users/" + ann.uid + "/info").body, Json({{"Name", "Ann"}}));
    EXPECT_TRUE(client.get("users/" + ann.uid + "/stat").body.is_null());
    EXPECT_TRUE(client.get("Leaders/rock/" + ann.uid).body.is_null());
    // A database token sends no push message.
    EXPECT_EQ(send(databaseOnly, {{"topic", "user-" + ann.uid}, {"notification", {{"title", "t"}}}})->status, 403);

    // The player still writes the rest of his node, and removing all of it (his data deleted) takes the
    // record along; the next duel's write brings it back.
    EXPECT_EQ(client.put("users/" + ann.uid + "/info/Country", "Chile", ann.idToken).status, 200);
    EXPECT_EQ(client.del("users/" + ann.uid, ann.idToken).status, 200);
    EXPECT_TRUE(client.get(annDuels).body.is_null());
    EXPECT_EQ(client.put(annDuels, wins, databaseOnly).status, 200);
    EXPECT_EQ(client.get(annDuels).body, wins);
}
