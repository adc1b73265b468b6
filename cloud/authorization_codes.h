#pragma once
// What the provider stand-ins share for their authorization pages: the checks of an authorization request
// (a registered client, a loopback redirect, a PKCE S256 challenge, a state value), one-use codes that live
// one minute (kept as digests), their exchange with the PKCE verifier, and the page that lets a person pick a
// test account. A login hint naming a test account approves it without a person.
#include "standin_http.h"
#include "tree_store.h"

#include <functional>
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

    // The authorization page both stand-ins serve: checks the request (refused with its reason), then
    // approves the test account that `user` or `login_hint` names, or asks which of those listed by
    // `accountsQuery` (a constant SELECT of id, name) signs in.
    StandinResponse authorize(const StandinRequest& req, const std::string& clientId, const char* accountsQuery,
                              const std::string& title, const std::string& action);
    // A page that tells the person why a request is refused (400).
    static StandinResponse refusal(const std::string& why);

    // A page that asks which test account signs in; `accounts` are (id, name) pairs.
    static StandinResponse chooser(const std::string& title, const std::string& action, const AuthorizationRequest& request,
                                   const std::vector<std::pair<std::string, std::string>>& accounts,
                                   const std::string& extraFields = {});

private:
    TreeStore& m_store;
    std::string m_provider;
};

bool isLoopbackRedirect(const std::string& uri);
// base64url without padding of SHA-256 (the PKCE S256 challenge of a verifier).
std::string sha256Url(const std::string& text);

} // namespace cloud
