/*
 * Makes and checks provider tokens, which are signed blobs around a JSON profile. issue and verify
 * are the two ends of one format built on TokenSigner, so they must agree on the key and the field
 * names.
 */
#include "identity_providers.h"

#include "id_tokens.h"

#include <nlohmann/json.hpp>

namespace cloud {

std::optional<ProviderProfile> LocalProviderVerifier::verify(const std::string& providerId, const std::string& token,
                                                             const std::string&)
{
    auto payload = TokenSigner::open(m_key, token);
    if (!payload)
        return std::nullopt;
    auto p = nlohmann::json::parse(*payload, nullptr, false);
    // The signed provider must match the one asked for, so a token for one provider fails for
    // another. A missing "exp" reads as 0 and counts as expired.
    if (!p.is_object() || p.value("provider", "") != providerId || !p.contains("sub") || !p["sub"].is_string() ||
        p["sub"].get<std::string>().empty() || p.value("exp", int64_t(0)) <= nowSeconds())
        return std::nullopt;
    return ProviderProfile{providerId, p["sub"].get<std::string>(), p.value("email", ""), p.value("name", ""),
                           p.value("picture", "")};
}

std::string LocalProviderVerifier::issue(const std::vector<unsigned char>& key, const ProviderProfile& profile,
                                         long long expiresAt)
{
    // expiresAt is a point in time, not a duration.
    nlohmann::json p = {{"provider", profile.providerId}, {"sub", profile.federatedId}, {"email", profile.email},
                        {"name", profile.displayName},    {"picture", profile.photoUrl}, {"exp", expiresAt}};
    return TokenSigner::sign(key, p.dump());
}

} // namespace cloud
