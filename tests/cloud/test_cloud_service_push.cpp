// A service (the web service) sends push messages to players as it would to the hosted messaging: a
// service account made by the sub-command trades a signed assertion for an access token, and the token
// sends to a player's topic, which reaches that player's open message streams only. Assertions that are
// forged, expired, too long, for another audience or scope, or used twice get no token; sends without a
// valid token, to another project, to anything but a player's topic or over the size bound are refused.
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
    Json claimsFor(const Json& account, int64_t issued, int64_t lifetime = 3600)
    {
        return {{"iss", account["client_email"]},
                {"scope", "https://www.googleapis.com/auth/firebase.messaging"},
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
    std::string accessToken(const Json& account)
    {
        const auto key = cloud::RsaKey::fromPem(account["private_key"].get<std::string>());
        const Reply r = trade(cloud::Jwt::signRs256(key, claimsFor(account, std::time(nullptr))));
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
        {"no messaging scope", cloud::Jwt::signRs256(key, with("scope", "https://www.googleapis.com/auth/userinfo"))},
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
