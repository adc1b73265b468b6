#pragma once
// Id tokens: compact JWTs signed RS256 with the server's RSA key from the data folder, shaped as the hosted
// service's (issuer and audience name the project), expiring after the configured lifetime. The public key
// is published as a JSON Web Key set, so other services check tokens without any secret of this server.
// `gen` is the account's token generation: revoking an account's sessions raises it, which voids every id
// token issued before. Also the random and digest helpers the accounts use.
#include "rsa_key.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cloud {

struct TokenClaims {
    std::string uid;
    std::string email;
    std::string provider;   // "password", "facebook.com", "apple.com"
    int64_t gen = 0;
    int64_t issuedAt = 0;   // seconds since the epoch
    int64_t expiresAt = 0;
};

class TokenSigner {
public:
    TokenSigner(RsaKey key, std::string project, std::chrono::seconds lifetime);
    std::chrono::seconds lifetime() const { return m_lifetime; }
    const std::string& project() const { return m_project; }
    // The JSON Web Key set of the public key, as served (made once).
    const std::string& keySet() const { return m_keySet; }

    std::string issue(TokenClaims claims) const;   // sets issuedAt and expiresAt
    enum class Check { Ok, Malformed, Expired };
    Check verify(const std::string& token, TokenClaims& out) const;

    // A provider-independent signed blob: base64url(payload) "." base64url(HMAC(payload)).
    static std::string sign(const std::vector<unsigned char>& key, const std::string& payload);
    static std::optional<std::string> open(const std::vector<unsigned char>& key, const std::string& blob);

private:
    RsaKey m_key;
    std::string m_keyId;
    std::string m_project;
    std::string m_issuer;
    std::string m_keySet;
    std::chrono::seconds m_lifetime;
};

std::string base64url(const std::string& bytes);
std::optional<std::string> fromBase64url(const std::string& text);
std::string randomToken(size_t bytes);          // base64url of fresh random bytes
std::string digestHex(const std::string& text);  // BLAKE2b-256, for storing tokens and codes
int64_t nowSeconds();
int64_t nowMillis();

} // namespace cloud
