#pragma once
// The provider stand-ins inside the server: the social network and Sign in with Apple, the provider check
// of signInWithIdp that uses them, and invitation redemption. registerStandinRoutes puts their paths
// ("/social/...", "/apple/...", "/v1/functions/redeemInvite") on the HTTP server.
#include "apple_standin.h"
#include "data_folder.h"
#include "identity_providers.h"
#include "invite_rewards.h"
#include "social_standin.h"

#include <functional>
#include <string>

namespace httpcore {
class Server;
class Request;
}

namespace cloud {

// Facebook tokens are inspected with the social stand-in, Apple id tokens checked by the Apple stand-in;
// anything else goes to `fallback` (the locally signed provider tokens).
class StandinVerifier : public IdentityVerifier {
public:
    StandinVerifier(SocialStandin& social, AppleStandin& apple, IdentityVerifier& fallback)
        : m_social(social), m_apple(apple), m_fallback(fallback) {}
    std::optional<ProviderProfile> verify(const std::string& providerId, const std::string& token,
                                          const std::string& nonce) override;

private:
    SocialStandin& m_social;
    AppleStandin& m_apple;
    IdentityVerifier& m_fallback;
};

struct Standins {
    Standins(TreeStore& store, const DataFolder& folder, IdentityVerifier& fallback);
    SocialStandin social;
    AppleStandin apple;
    InviteRewards invites;
    StandinVerifier verifier;
};

// `playerOf` gives the signed-in caller's uid ("" for none) and throws ApiError for a bad token; bodies over
// `bodyLimit` are refused.
void registerStandinRoutes(httpcore::Server& http, Standins& standins, size_t bodyLimit,
                           std::function<std::string(const httpcore::Request&)> playerOf);

} // namespace cloud
