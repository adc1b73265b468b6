#pragma once
// Invitation rewards, redeemed on the server: the invited player's game asks for one social app request to
// be redeemed; the server checks with the social network that the request exists and was sent to the
// caller's own linked social account, maps the sender to a player through its own account links (never the
// request's data), and writes the inviting player's reward once.
#include "social_standin.h"
#include "tree_store.h"

#include <nlohmann/json.hpp>

#include <string>

namespace cloud {

class InviteRewards {
public:
    InviteRewards(TreeStore& store, SocialStandin& social);
    static void createTables(TreeStore& store);
    // {"requestId"} for the signed-in caller → {"rewarded": true, "inviter": uid}; a request redeemed before
    // answers "rewarded": false with "already": true. Refusals throw ApiError.
    nlohmann::json redeem(const std::string& callerUid, const nlohmann::json& body);

private:
    TreeStore& m_store;
    SocialStandin& m_social;
};

} // namespace cloud
