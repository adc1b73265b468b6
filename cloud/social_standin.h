#pragma once
// The stand-in of the social network, so that its sign-in and invitations run for real on one machine: the
// authorization page (code flow with PKCE, loopback redirect), the token endpoint, token inspection, the
// Graph requests the game makes ("me", "me/friends", "me/apprequests", reading and deleting a request),
// the app-request dialog, and "{id}/picture", which redirects to a picture. Its accounts are test users
// and friendships seeded by the operator (`orbitune-cloud social-seed`). Access tokens are kept as digests.
#include "authorization_codes.h"
#include "identity_providers.h"
#include "standin_http.h"
#include "tree_store.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace cloud {

struct SocialRequest {
    std::string id, from, to, message, data;
};

class SocialStandin {
public:
    struct Options {
        std::string appId = "orbitune-desktop";
        std::string appSecret;            // for token inspection by the app's own servers
        int64_t tokenLifetimeSeconds = 7200;
    };
    SocialStandin(TreeStore& store, Options options);
    static void createTables(TreeStore& store);
    // {"users": [{"id", "name", "email", "password"}], "friends": [["id1", "id2"], ...]}; ids are
    // [A-Za-z0-9_-]{1,64}; an account without a password is approved only by a stand-in that approves
    // automatically.
    static void seed(TreeStore& store, const nlohmann::json& seed);

    // Where the stand-in is reached from outside ("http://host:port"), for the picture addresses it hands out.
    void setPublicBase(std::string base) { m_publicBase = std::move(base); }

    // Approve named test accounts without their password (tests, ./dev run).
    void setAutoApprove(bool on) { m_codes.setAutoApprove(on); }

    // Everything under /social/.
    StandinResponse handle(const StandinRequest& req);

    // Token inspection for the auth service: the profile of a valid user token of this app.
    std::optional<ProviderProfile> inspect(const std::string& accessToken);
    std::optional<SocialRequest> request(const std::string& id);
    std::string name(const std::string& userId);

private:
    StandinResponse authorize(const StandinRequest& req);
    StandinResponse token(const StandinRequest& req);
    StandinResponse debugToken(const StandinRequest& req);
    StandinResponse graph(const StandinRequest& req, const std::string& path);
    StandinResponse appRequestDialog(const StandinRequest& req);
    StandinResponse picture(const std::string& id);
    std::optional<std::string> userOfToken(const std::string& token);
    std::string issueToken(const std::string& user, const std::string& scope, int64_t lifetimeMs);
    std::string pictureUrl(const std::string& id) const;

    TreeStore& m_store;
    Options m_options;
    AuthorizationCodes m_codes;
    std::string m_publicBase;
};

} // namespace cloud
