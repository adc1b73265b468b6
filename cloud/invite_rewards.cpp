/*
 * Turns one social app request into one reward record under the inviting player. redeem() fetches
 * the request first, then runs its account checks, the redemption row and the reward inside a
 * single write call on the tree store. The two helpers translate between a player's uid and the
 * social id linked to it. The invite_redeemed table, created by the constructor, remembers each
 * redeemed request so that a repeat gets an answer but no second reward.
 */
#include "invite_rewards.h"

#include "api_error.h"
#include "id_tokens.h"
#include "internal/sql.h"
#include "tree_path.h"

#include <ctime>

namespace cloud {

namespace {
std::optional<std::string> linkedUid(Sql& sql, const std::string& socialId)
{
    auto st = sql.prepare("SELECT uid FROM provider_link WHERE provider_id = 'facebook.com' AND federated_id = ?1");
    st.bind(1, socialId);
    return st.step() ? std::optional(st.text(0)) : std::nullopt;
}

std::optional<std::string> socialIdOf(Sql& sql, const std::string& uid)
{
    auto st = sql.prepare("SELECT federated_id FROM provider_link WHERE provider_id = 'facebook.com' AND uid = ?1");
    st.bind(1, uid);
    return st.step() ? std::optional(st.text(0)) : std::nullopt;
}
} // namespace

InviteRewards::InviteRewards(TreeStore& store, SocialStandin& social) : m_store(store), m_social(social)
{
    createTables(store);
}

void InviteRewards::createTables(TreeStore& store)
{
    store.write([](TreeWriter& w) {
        w.sql().exec("CREATE TABLE IF NOT EXISTS invite_redeemed(request_id TEXT PRIMARY KEY, inviter TEXT NOT NULL,"
                     " invitee TEXT NOT NULL, redeemed_ms INTEGER NOT NULL);");
    });
}

nlohmann::json InviteRewards::redeem(const std::string& callerUid, const nlohmann::json& body)
{
    // value() throws on JSON that is not an object, so such a body counts as an empty id and is
    // refused with the 400 below.
    const std::string requestId = body.is_object() ? body.value("requestId", "") : "";
    if (requestId.empty() || requestId.size() > 64)
        throw ApiError(400, "A redemption needs a \"requestId\"");
    const auto request = m_social.request(requestId);
    nlohmann::json answer;
    m_store.write([&](TreeWriter& w) {
        Sql& sql = w.sql();
        const auto mine = socialIdOf(sql, callerUid);
        if (!mine)
            throw ApiError(403, "Only a player signed in with the social network redeems invitations");
        // Unknown, or sent to someone else: the same answer, so nobody learns about other people's requests.
        if (!request || request->to != *mine)
            throw ApiError(404, "No such invitation for this player");
        {
            // Looked up after the ownership check, so only the recipient learns that a request was
            // redeemed. The inner block ends the handle, and so resets the select, before later
            // statements run.
            auto st = sql.prepare("SELECT inviter FROM invite_redeemed WHERE request_id = ?1");
            st.bind(1, requestId);
            if (st.step()) {
                answer = {{"rewarded", false}, {"already", true}, {"inviter", st.text(0)}};
                return;
            }
        }
        // A sender without a linked player is refused before anything is recorded, so the same
        // request can still be redeemed once the link exists.
        const auto inviter = linkedUid(sql, request->from);
        if (!inviter)
            throw ApiError(409, "The inviting person does not play yet");
        if (*inviter == callerUid)
            throw ApiError(409, "An invitation to oneself earns nothing");
        sql.prepare("INSERT INTO invite_redeemed(request_id, inviter, invitee, redeemed_ms) VALUES(?1, ?2, ?3, ?4)")
            .bind(1, requestId).bind(2, *inviter).bind(3, callerUid).bind(4, nowMillis()).run();
        std::time_t now = std::time(nullptr);
        char date[16];
        // The date is in UTC; its ten characters and terminator fit the 16-byte buffer.
        std::strftime(date, sizeof date, "%m/%d/%Y", std::gmtime(&now));
        // With inviter u1 and caller u2 the path is users/u1/rewards/u2, so a second request
        // between the same two players sets the same node again.
        const auto path = TreePath::parse("users/" + *inviter + "/rewards/" + callerUid);
        if (!path)
            throw ApiError(400, "Invalid player id");
        const nlohmann::json reward = {{"ToName", m_social.name(*mine)}, {"RewardType", "Invite"}, {"CreateDate", date}};
        w.set(*path, reward);
        w.announce({*path, reward, false});
        answer = {{"rewarded", true}, {"inviter", *inviter}};
    });
    return answer;
}

} // namespace cloud
