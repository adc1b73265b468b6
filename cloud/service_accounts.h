#pragma once
// Service accounts: how another server (the web service) authenticates to send push messages, with the
// hosted services' standard OAuth2 flow. The operator's `service-account` sub-command makes a key pair and
// hands the private key out in the service-account JSON file; only the public key stays here. The service
// trades an RS256 assertion signed with its key (iss = its address, aud = the token address, a messaging
// scope, at most an hour long, never used twice) for a bearer access token of an hour, kept as a digest.
#include "rate_limiter.h"
#include "rsa_key.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <string>

namespace cloud {

class TreeStore;

class ServiceAccounts {
public:
    static constexpr int64_t kTokenSeconds = 3600;
    struct Limits {
        int grantsPerAddress = 60;   // assertions traded per client address and hour
        int grantsPerAccount = 30;   // access tokens issued per service account and hour
        int sendsPerAccount = 600;   // messages sent per service account and minute
        int sendsPerAddress = 1200;  // send requests (valid or not) per client address and minute
    };
    ServiceAccounts(TreeStore& store, std::string project, Limits limits);   // creates the tables when missing

    // The server's own address and project, recorded at start so that the sub-command can name them.
    void recordAddress(const std::string& base);
    struct Recorded {
        std::string base, project;
    };
    static std::optional<Recorded> recorded(TreeStore& store);

    // The sub-command's side: a new account whose token address is `base` + "/token". Answers the
    // service-account file's JSON (with the private key, which is not kept).
    static Json create(TreeStore& store, const std::string& project, const std::string& base);

    // POST /token: the JWT-bearer grant. Throws ApiError (400 with the reason, 429 over the limits).
    Json grant(const std::string& assertion, const std::string& address);
    // The service account a bearer access token belongs to, after counting one send against the limits of
    // the address and of the account. Throws ApiError 401 for an unknown or expired token, 429 over a limit.
    std::string authorizeSend(const std::string& accessToken, const std::string& address);

    const std::string& project() const { return m_project; }

private:
    TreeStore& m_store;
    std::string m_project;
    RateLimiter m_grantsPerAddress, m_grantsPerAccount, m_sendsPerAccount, m_sendsPerAddress;
};

} // namespace cloud
