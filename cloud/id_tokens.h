#pragma once
// Id tokens: compact JWTs signed with HMAC-SHA256 under a key from the data folder, expiring after the
// configured lifetime. `gen` is the account's token generation: revoking an account's sessions raises it,
// which voids every id token issued before. Also the random and digest helpers the accounts use.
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
    TokenSigner(std::vector<unsigned char> key, std::chrono::seconds lifetime);
    std::chrono::seconds lifetime() const { return m_lifetime; }

    std::string issue(TokenClaims claims) const;   // sets issuedAt and expiresAt
    enum class Check { Ok, Malformed, Expired };
    Check verify(const std::string& token, TokenClaims& out) const;

    // A provider-independent signed blob: base64url(payload) "." base64url(HMAC(payload)).
    static std::string sign(const std::vector<unsigned char>& key, const std::string& payload);
    static std::optional<std::string> open(const std::vector<unsigned char>& key, const std::string& blob);

private:
    std::vector<unsigned char> m_key;
    std::chrono::seconds m_lifetime;
};

std::string base64url(const std::string& bytes);
std::optional<std::string> fromBase64url(const std::string& text);
std::string randomToken(size_t bytes);          // base64url of fresh random bytes
std::string digestHex(const std::string& text);  // BLAKE2b-256, for storing tokens and codes
int64_t nowSeconds();
int64_t nowMillis();

} // namespace cloud
