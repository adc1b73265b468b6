#pragma once
// What the provider stand-ins share for their authorization pages: the checks of an authorization request
// (a registered client, a loopback redirect, a PKCE S256 challenge, a state value), one-use codes that live
// one minute (kept as digests), their exchange with the PKCE verifier, and the page that asks a person which
// test account signs in and its password. Only a stand-in started with --auto-approve (tests, ./dev run)
// approves a hinted or chosen test account without its password.
#include "rate_limiter.h"
#include "standin_http.h"
#include "tree_store.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace cloud {

struct AuthorizationRequest {
    std::string clientId, redirectUri, state, challenge, nonce, scope;
};

struct IssuedCode {
    std::string user;      // the approved test account
    std::string clientId;
    std::string nonce;
    std::string scope;
};

class AuthorizationCodes {
public:
    // `provider` keeps the two stand-ins' codes apart ("social", "apple").
    AuthorizationCodes(TreeStore& store, std::string provider);
    static void createTables(TreeStore& store);

    // The request's parameters, or the reason it is refused (shown to the person, never redirected).
    std::optional<AuthorizationRequest> parse(const StandinRequest& req, const std::string& clientId, std::string& refusal) const;
    // The redirect that carries a new code for `user` (or the person's refusal) back to the game.
    StandinResponse approve(const AuthorizationRequest& request, const std::string& user);
    static StandinResponse decline(const AuthorizationRequest& request);
    // The code's account when code, client, redirect and verifier all match; the code is used up either way.
    std::optional<IssuedCode> exchange(const StandinRequest& tokenRequest);

    void setAutoApprove(bool on) { m_autoApprove = on; }
    bool autoApprove() const { return m_autoApprove; }
    // The test account a request proves, if any: with auto-approval the one `user` or `login_hint` names
    // (it must exist: `passwordQuery` finds it); otherwise the `user` of a POST whose `password` matches the
    // hash `passwordQuery` (a constant SELECT of password_hash by id) gives. `why` says what failed. Password
    // checks are limited per client address and run one at a time.
    std::optional<std::string> identify(const StandinRequest& req, const char* passwordQuery, std::string& why);
    // A seed's password as an Argon2id string ("" for none: such an account is approved only automatically).
    static std::string hashPassword(const std::string& password);
    // Adds the password column to a test-account table made by an older build.
    static void addPasswordColumn(TreeStore& store, const char* alterStatement);

    // The authorization page both stand-ins serve: checks the request (refused with its reason), then
    // approves the test account the request proves (identify), or asks which of those listed by
    // `accountsQuery` (a constant SELECT of id, name) signs in, and its password.
    StandinResponse authorize(const StandinRequest& req, const std::string& clientId, const char* accountsQuery,
                              const char* passwordQuery, const std::string& title, const std::string& action);
    // A page that tells the person why a request is refused (400).
    static StandinResponse refusal(const std::string& why);

    // A form that asks which test account signs in (`accounts` are (id, name) pairs) and, unless approval
    // is automatic, its password; `notice` tells why the last try failed.
    std::string accountForm(const std::string& action, const std::string& fields,
                            const std::vector<std::pair<std::string, std::string>>& accounts, const std::string& notice,
                            const std::string& button) const;

private:
    StandinResponse chooser(const std::string& title, const std::string& action, const AuthorizationRequest& request,
                            const std::vector<std::pair<std::string, std::string>>& accounts, const std::string& notice) const;
    TreeStore& m_store;
    std::string m_provider;
    bool m_autoApprove = false;
    RateLimiter m_passwordTries;
    std::mutex m_hashing;
};

// A loopback http address with a port from 1 to 65535 and a plain path.
bool isLoopbackRedirect(const std::string& uri);
// base64url without padding of SHA-256 (the PKCE S256 challenge of a verifier).
std::string sha256Url(const std::string& text);

} // namespace cloud
