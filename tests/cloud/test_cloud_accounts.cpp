// The identity endpoints: sign-up and sign-in with their error codes, provider sign-in and linking,
// account lookup, profile update, deletion, password reset through the outbox, and token refresh.
#include "cloud_fixture.h"

#include "identity_providers.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace cloudtest;

namespace {

// Every test gets its own server on a new data folder. The order of the members matters: the path
// comes from tmp, the server needs the path and the client needs the port. They are destroyed in
// reverse, so the server has stopped before its folder is removed.
class CloudAccounts : public ::testing::Test {
protected:
    TempDir tmp;
    std::string data = tmp.path() + "/data";
    CloudProcess server{data};
    CloudClient client{server.port()};

    // Signs a provider token with the key from the running server's data folder, so the server can
    // verify it without a real provider. The server must have started first. A negative expiresIn
    // gives a token that has already run out.
    std::string providerToken(const std::string& provider, const std::string& id, const std::string& email,
                              long long expiresIn = 600)
    {
        std::ifstream in(data + "/provider-signing.key", std::ios::binary);
        std::vector<unsigned char> key((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        cloud::ProviderProfile p{provider, id, email, "Fb " + id, "https://pictures.example/" + id};
        return cloud::LocalProviderVerifier::issue(key, p, static_cast<long long>(std::time(nullptr)) + expiresIn);
    }
    // postBody is a form-encoded string inside the JSON, and the token goes into it as it is. With
    // an idToken the request links the provider to that account; without one it signs in or
    // creates an account.
    Reply idp(const std::string& provider, const std::string& token, const std::string& idToken = {})
    {
        Json body = {{"postBody", "access_token=" + token + "&providerId=" + provider},
                     {"requestUri", "http://localhost"}, {"returnSecureToken", true}};
        if (!idToken.empty())
            body["idToken"] = idToken;
        return client.auth("signInWithIdp", body);
    }
};

TEST_F(CloudAccounts, SignUpSignInLookupUpdateDelete)
{
    Reply up = client.auth("signUp", {{"email", "Player@Example.com"}, {"password", "s3cret!"}});
    ASSERT_EQ(up.status, 200) << up.raw;
    for (const char* k : {"idToken", "refreshToken", "expiresIn", "localId", "email"})
        EXPECT_TRUE(up.body.contains(k)) << k;
    EXPECT_EQ(up.body["expiresIn"], "3600");

    Reply in = client.auth("signInWithPassword", {{"email", "player@example.com"}, {"password", "s3cret!"}});
    ASSERT_EQ(in.status, 200);
    EXPECT_EQ(in.body["localId"], up.body["localId"]);
    EXPECT_EQ(in.body["registered"], true);

    Reply upd = client.auth("update", {{"idToken", in.body["idToken"]}, {"displayName", "Zed"},
                                       {"photoUrl", "Graphics/Avatar/male/3"}});
    ASSERT_EQ(upd.status, 200) << upd.raw;
    Reply look = client.auth("lookup", {{"idToken", in.body["idToken"]}});
    ASSERT_EQ(look.status, 200);
    const Json& user = look.body["users"][0];
    EXPECT_EQ(user["displayName"], "Zed");
    EXPECT_EQ(user["photoUrl"], "Graphics/Avatar/male/3");
    EXPECT_EQ(user["providerUserInfo"][0]["providerId"], "password");
    EXPECT_FALSE(user.contains("passwordHash"));

    // The account itself learns its sign-in methods; anybody else learns nothing about the address.
    Reply methods = client.auth("createAuthUri", {{"identifier", "player@example.com"}, {"continueUri", "x"},
                                                  {"idToken", in.body["idToken"]}});
    EXPECT_EQ(methods.body["registered"], true);
    EXPECT_EQ(methods.body["signinMethods"], Json::array({"password"}));
    Reply stranger = client.auth("createAuthUri", {{"identifier", "player@example.com"}, {"continueUri", "x"}});
    EXPECT_EQ(stranger.status, 200);
    EXPECT_FALSE(stranger.body.contains("registered"));
    EXPECT_EQ(stranger.body["signinMethods"], Json::array());

    ASSERT_EQ(client.auth("delete", {{"idToken", in.body["idToken"]}}).status, 200);
    EXPECT_EQ(CloudClient::errorCode(
                  client.auth("signInWithPassword", {{"email", "player@example.com"}, {"password", "s3cret!"}})),
              "EMAIL_NOT_FOUND");
    // A deleted account's token tells nothing either.
    Reply gone = client.auth("createAuthUri", {{"identifier", "player@example.com"}, {"idToken", in.body["idToken"]}});
    EXPECT_FALSE(gone.body.contains("registered"));
    EXPECT_EQ(gone.body["signinMethods"], Json::array());
}

struct AuthErrorCase {
    const char* name;
    const char* op;
    Json body;
    std::string code;
    friend void PrintTo(const AuthErrorCase& c, std::ostream* os) { *os << c.name; }
};
class CloudAccountsErrors : public CloudAccounts, public ::testing::WithParamInterface<AuthErrorCase> {};

TEST_P(CloudAccountsErrors, AnswersWithTheProtocolCode)
{
    // Exists, Wrong and SignInNoPassword need this account; the other cases use addresses or
    // tokens that do not match it.
    client.signUp("taken@example.com", "right-password");
    Reply r = client.auth(GetParam().op, GetParam().body);
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.body["error"]["code"], 400);
    // Cutting the answer to the expected length allows a longer message: the text expected for
    // Weak has 16 characters with its last space, and the explanation after them is not compared.
    EXPECT_EQ(CloudClient::errorCode(r).substr(0, GetParam().code.size()), GetParam().code) << r.raw;
}

// Unknown and Wrong send the same password and differ only in the address, so their codes tell a
// missing account from a wrong password.
INSTANTIATE_TEST_SUITE_P(
    Codes, CloudAccountsErrors,
    ::testing::Values(
        AuthErrorCase{"Exists", "signUp", {{"email", "taken@example.com"}, {"password", "abcdef"}}, "EMAIL_EXISTS"},
        AuthErrorCase{"Weak", "signUp", {{"email", "new@example.com"}, {"password", "abc"}}, "WEAK_PASSWORD : "},
        AuthErrorCase{"NoPassword", "signUp", {{"email", "new@example.com"}}, "MISSING_PASSWORD"},
        AuthErrorCase{"BadEmail", "signUp", {{"email", "not-an-address"}, {"password", "abcdef"}}, "INVALID_EMAIL"},
        AuthErrorCase{"Unknown", "signInWithPassword", {{"email", "nobody@example.com"}, {"password", "abcdef"}},
                      "EMAIL_NOT_FOUND"},
        AuthErrorCase{"Wrong", "signInWithPassword", {{"email", "taken@example.com"}, {"password", "abcdef"}},
                      "INVALID_PASSWORD"},
        AuthErrorCase{"SignInNoPassword", "signInWithPassword", {{"email", "taken@example.com"}}, "MISSING_PASSWORD"},
        AuthErrorCase{"BadToken", "lookup", {{"idToken", "x.y.z"}}, "INVALID_ID_TOKEN"},
        AuthErrorCase{"ResetUnknown", "sendOobCode", {{"requestType", "PASSWORD_RESET"}, {"email", "no@example.com"}},
                      "EMAIL_NOT_FOUND"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CloudAccounts, ProviderSignInCreatesLinksAndAsksToLinkSharedAddresses)
{
    Reply first = idp("facebook.com", providerToken("facebook.com", "fb1", "fan@example.com"));
    ASSERT_EQ(first.status, 200) << first.raw;
    EXPECT_EQ(first.body["isNewUser"], true);
    EXPECT_EQ(Json::parse(first.body["rawUserInfo"].get<std::string>())["id"], "fb1");
    Reply again = idp("facebook.com", providerToken("facebook.com", "fb1", "fan@example.com"));
    EXPECT_EQ(again.body["localId"], first.body["localId"]);
    EXPECT_EQ(again.body["isNewUser"], false);

    EXPECT_EQ(CloudClient::errorCode(idp("facebook.com", "forged.token")).rfind("INVALID_IDP_RESPONSE", 0), 0u);
    EXPECT_EQ(CloudClient::errorCode(idp("apple.com", providerToken("facebook.com", "fb9", ""))).rfind(
                  "INVALID_IDP_RESPONSE", 0), 0u);
    EXPECT_EQ(CloudClient::errorCode(idp("facebook.com", providerToken("facebook.com", "fb9", "", -5))).rfind(
                  "INVALID_IDP_RESPONSE", 0), 0u);

    // A provider account whose address belongs to an e-mail account must be linked, not duplicated.
    Session mail = client.signUp("both@example.com");
    Reply clash = idp("facebook.com", providerToken("facebook.com", "fb2", "both@example.com"));
    ASSERT_EQ(clash.status, 200);
    EXPECT_EQ(clash.body["needConfirmation"], true);
    EXPECT_FALSE(clash.body.contains("idToken"));
    Reply linked = idp("facebook.com", providerToken("facebook.com", "fb2", "both@example.com"), mail.idToken);
    ASSERT_EQ(linked.status, 200) << linked.raw;
    EXPECT_EQ(linked.body["localId"], mail.uid);
    Reply viaFacebook = idp("facebook.com", providerToken("facebook.com", "fb2", "both@example.com"));
    EXPECT_EQ(viaFacebook.body["localId"], mail.uid);
    EXPECT_EQ(client.auth("createAuthUri", {{"identifier", "both@example.com"}, {"idToken", mail.idToken}}).body["signinMethods"],
              Json::array({"password", "facebook.com"}));
    EXPECT_EQ(CloudClient::errorCode(
                  idp("facebook.com", providerToken("facebook.com", "fb1", ""), mail.idToken)),
              "FEDERATED_USER_ID_ALREADY_LINKED");

    Reply apple = idp("apple.com", providerToken("apple.com", "ap1", ""));
    ASSERT_EQ(apple.status, 200);
    EXPECT_NE(apple.body["localId"], mail.uid);
}

TEST_F(CloudAccounts, PasswordResetGoesThroughTheOutboxAndEndsOldSessions)
{
    Session s = client.signUp("forgot@example.com", "old-password");
    ASSERT_EQ(client.auth("sendOobCode", {{"requestType", "PASSWORD_RESET"}, {"email", s.email}}).status, 200);
    // The file is read straight after the 200, so the mail must be written before the server
    // answers.
    std::ifstream in(data + "/outbox.txt");
    std::string mail((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_NE(mail.find("To: forgot@example.com"), std::string::npos);
    const size_t at = mail.find("oobCode=");
    ASSERT_NE(at, std::string::npos);
    // The marker has 8 characters and the code runs to the end of its line. With the marker at 100
    // and the newline at 140, the code starts at 108 and is 140 - 100 - 8 = 32 characters long.
    const std::string code = mail.substr(at + 8, mail.find('\n', at) - at - 8);

    // A wrong code must leave the real one usable, since the next call still has to succeed with
    // it.
    EXPECT_EQ(CloudClient::errorCode(client.auth("resetPassword", {{"oobCode", "wrong"}, {"newPassword", "abcdefg"}})),
              "INVALID_OOB_CODE");
    ASSERT_EQ(client.auth("resetPassword", {{"oobCode", code}, {"newPassword", "new-password"}}).status, 200);
    EXPECT_EQ(client.auth("signInWithPassword", {{"email", s.email}, {"password", "new-password"}}).status, 200);
    EXPECT_EQ(CloudClient::errorCode(client.auth("signInWithPassword", {{"email", s.email}, {"password", "old-password"}})),
              "INVALID_PASSWORD");
    // The token endpoint takes a form body, so this goes through raw with its own content type.
    // The reset must end the old refresh token and, below, the old idToken as well.
    EXPECT_EQ(CloudClient::errorCode(client.raw("POST", "/v1/token",
                                                "grant_type=refresh_token&refresh_token=" + s.refreshToken,
                                                "application/x-www-form-urlencoded")),
              "INVALID_REFRESH_TOKEN");
    EXPECT_EQ(CloudClient::errorCode(client.auth("lookup", {{"idToken", s.idToken}})), "INVALID_ID_TOKEN");
    EXPECT_EQ(CloudClient::errorCode(client.auth("resetPassword", {{"oobCode", code}, {"newPassword", "again-pw"}})),
              "INVALID_OOB_CODE");
}

TEST_F(CloudAccounts, ServiceEndpointsStoreWhatArrives)
{
    Session s = client.signUp("events@example.com");
    Json analytics = {{"appInstanceId", "inst-1"},
                      {"events", {{{"name", "game_play_start"}, {"params", {{"genre", "hip_hop"}, {"user_level", 3}}}}}},
                      {"userProperties", {{"login_provider", "email"}}}};
    EXPECT_EQ(client.raw("POST", "/v1/analytics/events?auth=" + s.idToken, analytics.dump()).status, 200);
    EXPECT_EQ(client.raw("POST", "/v1/analytics/events", Json{{"appInstanceId", "guest-1"},
                                                              {"events", {{{"name", "game_play_end"}}}}}.dump()).status,
              200);
    EXPECT_EQ(client.raw("POST", "/v1/analytics/events", Json{{"events", {{{"name", "x"}}}}}.dump()).status, 401);
    EXPECT_EQ(client.raw("POST", "/v1/analytics/events?auth=" + s.idToken,
                         Json{{"events", {{{"name", "bad name!"}}}}}.dump()).status, 400);
    Json crash = {{"message", "This exception should be caught"}, {"stack", "at Main()"}, {"fatal", false}};
    EXPECT_EQ(client.raw("POST", "/v1/crash/reports", crash.dump()).status, 401);
    EXPECT_EQ(client.raw("POST", "/v1/crash/reports?auth=" + s.idToken, crash.dump()).status, 200);
    // A guest's game reports by its installation.
    crash["appInstanceId"] = "guest-1";
    EXPECT_EQ(client.raw("POST", "/v1/crash/reports", crash.dump()).status, 200);
    server.terminate();

    auto linesOf = [&](const char* command) {
        std::vector<Json> items;
        std::istringstream lines(runCommand({command, "--data", data}));
        for (std::string line; std::getline(lines, line);)
            items.push_back(Json::parse(line));
        return items;
    };
    const std::vector<Json> items = linesOf("events");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]["uid"], s.uid);
    EXPECT_EQ(items[0]["body"]["events"][0]["params"]["genre"], "hip_hop");
    EXPECT_EQ(items[1]["appInstanceId"], "guest-1");
    const std::vector<Json> crashes = linesOf("crashes");
    ASSERT_EQ(crashes.size(), 2u);
    EXPECT_EQ(crashes[0]["client"], "player:" + s.uid);
    EXPECT_EQ(crashes[0]["report"]["stack"], "at Main()");
    EXPECT_EQ(crashes[1]["client"], "instance:guest-1");

    std::string users = runCommand({"users", "--data", data});
    EXPECT_NE(users.find("events@example.com"), std::string::npos);
    EXPECT_EQ(users.find("argon2"), std::string::npos);
}

} // namespace
