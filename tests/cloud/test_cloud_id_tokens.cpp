// Id tokens as another service sees them: the published key set checks a token the server issued (with
// libcrypto alone, as a verifier of the hosted service's tokens would), and the server's own checks refuse
// every token not signed RS256 by its own key.
#include "cloud_fixture.h"

#include "id_tokens.h"
#include "rsa_key.h"

#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/param_build.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace cloudtest;

namespace {

// The public key a JSON Web Key describes, built from its modulus and exponent.
EVP_PKEY* keyFromJwk(const Json& jwk)
{
    auto n = cloud::fromBase64url(jwk.at("n").get<std::string>());
    auto e = cloud::fromBase64url(jwk.at("e").get<std::string>());
    if (!n || !e)
        return nullptr;
    BIGNUM* bn = BN_bin2bn(reinterpret_cast<const unsigned char*>(n->data()), static_cast<int>(n->size()), nullptr);
    BIGNUM* be = BN_bin2bn(reinterpret_cast<const unsigned char*>(e->data()), static_cast<int>(e->size()), nullptr);
    OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
    OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_N, bn);
    OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_E, be);
    OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(bld);
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
    EVP_PKEY* key = nullptr;
    if (EVP_PKEY_fromdata_init(ctx) != 1 || EVP_PKEY_fromdata(ctx, &key, EVP_PKEY_PUBLIC_KEY, params) != 1)
        key = nullptr;
    EVP_PKEY_CTX_free(ctx);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(bld);
    BN_free(bn);
    BN_free(be);
    return key;
}

bool rs256Verifies(EVP_PKEY* key, const std::string& token)
{
    const size_t dot = token.rfind('.');
    auto signature = cloud::fromBase64url(token.substr(dot + 1));
    if (!signature)
        return false;
    const std::string input = token.substr(0, dot);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    const bool ok = EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, key) == 1 &&
                    EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature->data()), signature->size(),
                                     reinterpret_cast<const unsigned char*>(input.data()), input.size()) == 1;
    EVP_MD_CTX_free(ctx);
    return ok;
}

Json partOf(const std::string& token, int index)
{
    const size_t first = token.find('.'), second = token.rfind('.');
    const std::string part = index == 0 ? token.substr(0, first) : token.substr(first + 1, second - first - 1);
    return Json::parse(cloud::fromBase64url(part).value());
}

std::string encoded(const Json& part)
{
    return cloud::base64url(part.dump());
}

std::string hs256(const std::string& secret, const Json& header, const Json& claims)
{
    const std::string input = encoded(header) + "." + encoded(claims);
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
         reinterpret_cast<const unsigned char*>(input.data()), input.size(), mac, &len);
    return input + "." + cloud::base64url(std::string(reinterpret_cast<char*>(mac), len));
}

std::string rs256(const cloud::RsaKey& key, const Json& header, const Json& claims)
{
    const std::string input = encoded(header) + "." + encoded(claims);
    return input + "." + cloud::base64url(key.sign(input));
}

class CloudIdTokenKeys : public ::testing::Test {
protected:
    TempDir tmp;
    std::string data = tmp.path() + "/data";
    CloudProcess server{data, {"--project", "duel-test"}};
    CloudClient client{server.port()};

    Json keySet()
    {
        httplib::Client http("127.0.0.1", server.port());
        auto r = http.Get("/service_accounts/v1/jwk/securetoken@system.gserviceaccount.com");
        EXPECT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(r->get_header_value("Cache-Control"), "public, max-age=3600");
        return Json::parse(r->body);
    }
    // Whether the server takes the token as its player's: the database and the accounts endpoints agree.
    bool accepted(const Session& s, const std::string& token)
    {
        const int db = client.get("users/" + s.uid, token).status;
        const Reply look = client.auth("lookup", {{"idToken", token}});
        EXPECT_EQ(db == 200, look.status == 200) << look.raw;
        return db == 200;
    }
};

TEST_F(CloudIdTokenKeys, PublishedKeyVerifiesAnIssuedToken)
{
    const Session s = client.signUp("ann@example.com");
    const Json set = keySet();
    ASSERT_EQ(set["keys"].size(), 1u) << set;
    const Json& jwk = set["keys"][0];
    EXPECT_EQ(jwk["kty"], "RSA");
    EXPECT_EQ(jwk["alg"], "RS256");
    EXPECT_EQ(jwk["use"], "sig");
    EXPECT_EQ(jwk["e"], "AQAB");

    const Json header = partOf(s.idToken, 0);
    EXPECT_EQ(header, (Json{{"alg", "RS256"}, {"kid", jwk["kid"]}, {"typ", "JWT"}}));
    EVP_PKEY* key = keyFromJwk(jwk);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(EVP_PKEY_get_bits(key), 2048);
    EXPECT_TRUE(rs256Verifies(key, s.idToken));
    // One flipped character of the payload and the signature no longer holds.
    std::string tampered = s.idToken;
    tampered[tampered.find('.') + 5] ^= 1;
    EXPECT_FALSE(rs256Verifies(key, tampered));
    EVP_PKEY_free(key);

    const Json claims = partOf(s.idToken, 1);
    EXPECT_EQ(claims["iss"], "https://securetoken.google.com/duel-test");
    EXPECT_EQ(claims["aud"], "duel-test");
    EXPECT_EQ(claims["sub"], s.uid);
    EXPECT_EQ(claims["user_id"], s.uid);
    EXPECT_EQ(claims["email"], "ann@example.com");
    EXPECT_EQ(claims["firebase"]["sign_in_provider"], "password");
    const int64_t now = std::time(nullptr);
    EXPECT_NEAR(claims["iat"].get<int64_t>(), now, 5);
    EXPECT_EQ(claims["exp"].get<int64_t>() - claims["iat"].get<int64_t>(), 3600);
    EXPECT_EQ(claims["auth_time"], claims["iat"]);
    EXPECT_TRUE(claims["gen"].is_number_integer());

    // The private key stays in the data folder, for its owner alone; it survives a restart unchanged.
    const auto perms = std::filesystem::status(data + "/id-token-signing.pem").permissions();
    EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
    server.terminate();
    CloudProcess again{data, {"--project", "duel-test"}};
    CloudClient second{again.port()};
    EXPECT_EQ(second.get("users/" + s.uid, s.idToken).status, 200);
}

TEST_F(CloudIdTokenKeys, OnlyItsOwnKeyAndAlgorithmAreAccepted)
{
    const Session s = client.signUp("bo@example.com");
    ASSERT_TRUE(accepted(s, s.idToken));
    const Json header = partOf(s.idToken, 0);
    Json claims = partOf(s.idToken, 1);
    claims["exp"] = claims["exp"].get<int64_t>() + 600;   // the forgeries differ from what was issued

    std::ifstream in(data + "/id-token-signing.pem");
    const cloud::RsaKey own = cloud::RsaKey::fromPem(std::string(std::istreambuf_iterator<char>(in), {}));
    const cloud::RsaKey stranger = cloud::RsaKey::generate();
    const std::string publicPem = own.publicPem();
    Json otherKid = header;
    otherKid["kid"] = stranger.keyId();
    Json noKid = header;
    noKid.erase("kid");
    Json otherProject = claims;
    otherProject["aud"] = "someone-else";
    otherProject["iss"] = "https://securetoken.google.com/someone-else";

    // The server's own key signs the control token; everything else is a forgery of one kind.
    EXPECT_TRUE(accepted(s, rs256(own, header, claims)));
    const std::vector<std::pair<std::string, std::string>> forgeries = {
        {"HS256 keyed with the public key",
         hs256(publicPem, {{"alg", "HS256"}, {"kid", header["kid"]}, {"typ", "JWT"}}, claims)},
        {"HS256 keyed with the public key, RS256 named",
         hs256(publicPem, header, claims)},
        {"alg none", encoded({{"alg", "none"}, {"kid", header["kid"]}, {"typ", "JWT"}}) + "." + encoded(claims) + "."},
        {"alg none, claimed RS256, no signature", encoded(header) + "." + encoded(claims) + "."},
        {"another kid, the right key", rs256(own, otherKid, claims)},
        {"no kid", rs256(own, noKid, claims)},
        {"another RSA key under the server's kid", rs256(stranger, header, claims)},
        {"another project", rs256(own, header, otherProject)},
        {"issued payload, changed", encoded(header) + "." + encoded(claims) + "." +
                                        s.idToken.substr(s.idToken.rfind('.') + 1)},
    };
    for (const auto& [what, token] : forgeries) {
        EXPECT_FALSE(accepted(s, token)) << what;
        EXPECT_EQ(CloudClient::errorCode(client.auth("lookup", {{"idToken", token}})), "INVALID_ID_TOKEN") << what;
    }
}

} // namespace
