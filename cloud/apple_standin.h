#pragma once
// The stand-in of Sign in with Apple: the authorization page (code flow with PKCE, loopback redirect, test
// accounts seeded with `orbitune-cloud apple-seed`), the token endpoint that answers a signed id token
// (EdDSA over Ed25519, carrying the request's nonce) and the key endpoint with the public key. The auth
// service checks the tokens with `verify`: signature, issuer, audience, expiry and the nonce.
#include "authorization_codes.h"
#include "identity_providers.h"
#include "standin_http.h"
#include "tree_store.h"

#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace cloud {

class AppleStandin {
public:
    struct Options {
        std::string issuer = "https://appleid.apple.com";
        std::string serviceId = "com.Zantor.Orbitune.signin";   // the audience of the game's tokens
        int64_t tokenLifetimeSeconds = 600;
    };
    // `seed` (32 bytes from the data folder) makes the signing key.
    AppleStandin(TreeStore& store, const std::vector<unsigned char>& seed, Options options);
    static void createTables(TreeStore& store);
    // {"users": [{"sub", "name", "email", "password"}]}; without a password an account is approved only
    // by a stand-in that approves automatically.
    static void seed(TreeStore& store, const nlohmann::json& seed);

    // Approve named test accounts without their password (tests, ./dev run).
    void setAutoApprove(bool on) { m_codes.setAutoApprove(on); }

    // Everything under /apple/.
    StandinResponse handle(const StandinRequest& req);

    // The profile an id token proves, when it is ours, for our audience, unexpired, bound to the raw nonce,
    // and that nonce not used before: a token signs in once.
    std::optional<ProviderProfile> verify(const std::string& idToken, const std::string& rawNonce);
    // A signed token for the given claims (tests and the token endpoint).
    std::string sign(const nlohmann::json& claims) const;

private:
    std::string keyId() const;
    TreeStore& m_store;
    Options m_options;
    AuthorizationCodes m_codes;
    std::array<unsigned char, 32> m_public{};
    std::array<unsigned char, 64> m_secret{};
};

} // namespace cloud
