#pragma once
// RS256 tokens made in the test: a throw-away RSA key, its JWK, and tokens signed with it (or with
// nothing, or HMAC), to try the service's checks against every kind of forgery.
#include <openssl/evp.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace orbitune::web::testing {

class TestKey {
public:
    explicit TestKey(std::string kid);
    ~TestKey();
    TestKey(const TestKey &) = delete;

    const std::string &kid() const { return kid_; }
    // {"kty":"RSA","alg":"RS256","use":"sig","kid":…,"n":…,"e":…}
    nlohmann::json jwk() const;
    // header.payload.signature with the header {"alg":"RS256","kid":kid,"typ":"JWT"} unless given.
    std::string sign(const nlohmann::json &claims, nlohmann::json header = nullptr) const;

private:
    std::string kid_;
    EVP_PKEY *key_ = nullptr;
};

// A token whose header and signature are whatever the forger chose.
std::string unsignedToken(const nlohmann::json &header, const nlohmann::json &claims, const std::string &signature = "");
std::string hs256Token(const nlohmann::json &claims, const std::string &kid, const std::string &secret);

// Claims the service accepts for `project` at `now` (seconds), for the uid.
nlohmann::json goodClaims(const std::string &project, const std::string &uid, std::int64_t now);

}  // namespace orbitune::web::testing
