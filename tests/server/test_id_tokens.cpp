// ID token checks with keys made in the test: what is accepted, every forgery refused, and how the
// key set is fetched (cached, fetched again for a new key at most once a minute, bounded).
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "id_tokens.h"
#include "jwt_maker.h"

namespace orbitune::web::testing {
namespace {

using nlohmann::json;

constexpr const char *kProject = "orbitune-local";
constexpr std::int64_t kNow = 1'900'000'000;

KeySet setOf(const std::vector<const TestKey *> &keys) {
    json set{{"keys", json::array()}};
    for (const TestKey *k : keys) set["keys"].push_back(k->jwk());
    return parseKeySet(set.dump());
}

json with(json claims, const std::string &key, const json &value) {
    if (value.is_null())
        claims.erase(key);
    else
        claims[key] = value;
    return claims;
}

TEST(ServerIdTokens, EveryForgeryIsRefused) {
    const TestKey key("k1"), other("k2"), stranger("k1");  // the stranger claims the real key's id
    const KeySet keys = setOf({&key, &other});
    const json good = goodClaims(kProject, "uidAnn", kNow);
    struct Case {
        const char *what;
        std::string token;
        std::string error;  // empty: accepted
    };
    const Case cases[] = {
        {"a good token", key.sign(good), ""},
        {"the other published key", other.sign(good), ""},
        {"issued 59 s ahead (clock skew)", key.sign(with(good, "iat", kNow + 59)), ""},
        {"signed by a key that claims a published id", stranger.sign(good), "the token's signature is wrong"},
        {"an unknown key id", TestKey("k9").sign(good), "the token was signed by an unknown key"},
        {"expired", key.sign(with(good, "exp", kNow)), "the token has expired"},
        {"issued in the future", key.sign(with(good, "iat", kNow + 600)), "the token was issued in the future"},
        {"another audience", key.sign(with(good, "aud", "someone-else")), "the token was issued for another project"},
        {"another issuer", key.sign(with(good, "iss", "https://securetoken.google.com/someone-else")),
         "the token was issued for another project"},
        {"no subject", key.sign(with(good, "sub", nullptr)), "the token names no valid user"},
        {"a subject too long", key.sign(with(good, "sub", std::string(129, 'a'))), "the token names no valid user"},
        {"no expiry", key.sign(with(good, "exp", nullptr)), "malformed token"},
        {"alg none", unsignedToken({{"alg", "none"}, {"kid", "k1"}}, good), "the token is not signed with RS256"},
        {"HS256 keyed with the key id", hs256Token(good, "k1", "k1"), "the token is not signed with RS256"},
        {"RS256 header over an HMAC", unsignedToken({{"alg", "RS256"}, {"kid", "k1"}}, good, "not a signature"),
         "the token's signature is wrong"},
        {"no key id", key.sign(good, {{"alg", "RS256"}}), "the token names no signing key"},
        {"two parts", "abc.def", "malformed token"},
        {"four parts", key.sign(good) + ".x", "malformed token"},
        {"not base64url", "***.***.***", "malformed token"},
    };
    for (const Case &c : cases) {
        const TokenCheck check = checkIdToken(c.token, keys, kProject, kNow);
        EXPECT_EQ(check.error, c.error) << c.what;
        EXPECT_EQ(check.ok(), c.error.empty()) << c.what;
        if (check.ok()) EXPECT_EQ(check.uid, "uidAnn") << c.what;
    }
}

TEST(ServerIdTokens, KeySetKeepsOnlyUsableSigningKeys) {
    const TestKey good("good"), encryption("enc"), weak("weak");
    json set{{"keys", {good.jwk(), with(encryption.jwk(), "use", "enc"), with(good.jwk(), "alg", "RS512"),
                       with(with(weak.jwk(), "n", base64urlEncode(std::string(128, '\x7f'))), "kid", "short"),
                       {{"kty", "EC"}, {"kid", "ec"}}, "not an object"}}};
    const KeySet keys = parseKeySet(set.dump());
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_TRUE(keys.contains("good"));
    EXPECT_THROW(parseKeySet("[]"), std::runtime_error);
    EXPECT_THROW(parseKeySet("{\"keys\": 3}"), std::runtime_error);
}

TEST(ServerIdTokens, MaxAgeIsReadAndBounded) {
    EXPECT_EQ(maxAgeSeconds("public, max-age=3600"), 3600);
    EXPECT_EQ(maxAgeSeconds("max-age=99999999"), 24 * 3600);
    EXPECT_EQ(maxAgeSeconds("no-store"), 0);
    EXPECT_EQ(maxAgeSeconds("max-age=-5"), 0);
    EXPECT_EQ(maxAgeSeconds("max-age=abc"), 0);
}

std::int64_t wallSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string bearer(const TestKey &key) { return "Bearer " + key.sign(goodClaims(kProject, "uidAnn", wallSeconds())); }

IdTokenSettings settingsFor(const KeyServer &server, std::chrono::seconds refetch = std::chrono::seconds(60)) {
    IdTokenSettings s;
    s.keysUrl = server.url();
    s.project = kProject;
    s.fetchWait = std::chrono::milliseconds(1500);
    s.refetchInterval = refetch;
    return s;
}

TEST(ServerIdTokens, KeySetIsFetchedOnceAndKeptForItsMaxAge) {
    const TestKey key("k1");
    KeyServer keys;
    keys.serve({&key});
    IdTokenVerifier verifier(settingsFor(keys), wallSeconds);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(verifier.verify(bearer(key)).ok()) << i;
    EXPECT_EQ(keys.requests.load(), 1);
    EXPECT_EQ(verifier.verify("Basic dGVzdGVyOnNlY3JldA==").error, "an ID token is needed (Authorization: Bearer)");
    EXPECT_EQ(verifier.verify("").error, "an ID token is needed (Authorization: Bearer)");
}

TEST(ServerIdTokens, UnknownKeyIdsFetchTheSetAgainAtMostOncePerInterval) {
    const TestKey key("k1"), rotated("k2"), forged("k3");
    KeyServer keys;
    keys.serve({&key});
    IdTokenVerifier verifier(settingsFor(keys), wallSeconds);
    ASSERT_TRUE(verifier.verify(bearer(key)).ok());
    // The auth service rotated its keys: the new id is looked up once and then known.
    keys.serve({&key, &rotated});
    EXPECT_TRUE(verifier.verify(bearer(rotated)).ok());
    EXPECT_EQ(keys.requests.load(), 2);
    // A stream of forged ids within the minute costs no further fetches.
    for (int i = 0; i < 20; ++i) EXPECT_FALSE(verifier.verify(bearer(forged)).ok());
    EXPECT_EQ(keys.requests.load(), 2);
}

TEST(ServerIdTokens, OversizedOrUnreachableKeySetsAcceptNothing) {
    const TestKey key("k1");
    KeyServer big;
    big.serve({&key}, std::string(70 * 1024, 'x'));
    IdTokenVerifier fromBig(settingsFor(big), wallSeconds);
    EXPECT_EQ(fromBig.verify(bearer(key)).error, "the token was signed by an unknown key");

    IdTokenSettings nowhere = settingsFor(big);
    nowhere.keysUrl = "http://127.0.0.1:1/keys";
    IdTokenVerifier fromNowhere(nowhere, wallSeconds);
    EXPECT_FALSE(fromNowhere.verify(bearer(key)).ok());
}

TEST(ServerIdTokens, SlowKeyServerHoldsARequestNoLongerThanTheBound) {
    const TestKey key("k1");
    KeyServer keys;
    keys.serve({&key});
    keys.delayMs = 2500;
    IdTokenSettings s = settingsFor(keys);
    s.fetchWait = std::chrono::milliseconds(300);
    IdTokenVerifier verifier(s, wallSeconds);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(verifier.verify(bearer(key)).ok());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2000));
}

}  // namespace
}  // namespace orbitune::web::testing
