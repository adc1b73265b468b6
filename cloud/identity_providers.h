#pragma once
// The check of a social provider's token for signInWithIdp. The check is pluggable: the server asks an
// IdentityVerifier, and this stand-in ships LocalProviderVerifier, which accepts provider tokens that are
// signed with the key "provider-signing.key" of the data folder (the social stand-in issues them) and
// refuses every other token.
#include <optional>
#include <string>
#include <vector>

namespace cloud {

struct ProviderProfile {
    std::string providerId;    // "facebook.com" or "apple.com"
    std::string federatedId;   // the player's id at the provider
    std::string email;
    std::string displayName;
    std::string photoUrl;
};

class IdentityVerifier {
public:
    virtual ~IdentityVerifier() = default;
    // The profile the token proves, or nothing when the token is not valid for that provider. `nonce` is
    // the raw nonce the client sent along (Apple id tokens carry its hash).
    virtual std::optional<ProviderProfile> verify(const std::string& providerId, const std::string& token,
                                                  const std::string& nonce) = 0;
};

// Tokens are base64url(JSON) "." base64url(HMAC-SHA256), the JSON holding "provider", "sub", "email",
// "name", "picture" and "exp" (seconds since the epoch).
class LocalProviderVerifier : public IdentityVerifier {
public:
    explicit LocalProviderVerifier(std::vector<unsigned char> key) : m_key(std::move(key)) {}
    std::optional<ProviderProfile> verify(const std::string& providerId, const std::string& token,
                                          const std::string& nonce) override;

    static std::string issue(const std::vector<unsigned char>& key, const ProviderProfile& profile,
                             long long expiresAt);

private:
    std::vector<unsigned char> m_key;
};

} // namespace cloud
