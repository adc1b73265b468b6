#pragma once
// The accounts service behind the public identity endpoints (accounts:signUp, :signInWithPassword,
// :signInWithIdp, :sendOobCode, :resetPassword, :createAuthUri, :lookup, :update, :delete and the token
// endpoint). Passwords are kept only as Argon2id hashes; refresh tokens and reset codes only as digests.
// Failures throw ApiError(400, "<PROTOCOL_CODE>[ : detail]").
#include "id_tokens.h"
#include "rate_limiter.h"
#include "tree_query.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <semaphore>
#include <string>
#include <unordered_map>

namespace cloud {

class DataFolder;
class TreeWriter;
class EventHub;
class IdentityVerifier;
class TreeStore;

// One field of an "a=b&c=d" form body, percent-decoded; "" when absent.
std::string formField(const std::string& form, const std::string& name);

// The key of an e-mail address: without surrounding white space, in lower case.
std::string normalizedEmail(std::string email);

// Repeated failed sign-ins for one address: slowed down after `slowAfter` failures, refused for `lockFor`
// after `lockAfter`. Every attempt is counted as a failure when it is admitted, in the same step as the
// check, so attempts made at the same time all count; a success clears the address's count. Only
// addresses that have an account keep a count.
class SignInThrottle {
public:
    struct Policy {
        int slowAfter = 3;
        int lockAfter = 5;
        std::chrono::milliseconds step{200};
        std::chrono::seconds lockFor{900};
    };
    explicit SignInThrottle(Policy policy) : m_policy(policy) {}
    // Counts one attempt and gives the delay to wait before checking the password; throws
    // TOO_MANY_ATTEMPTS_TRY_LATER while the address is locked.
    std::chrono::milliseconds attempt(const std::string& email);
    void clear(const std::string& email);   // after a success, or for an address without an account

private:
    struct Entry {
        int failures = 0;
        std::chrono::steady_clock::time_point last;
        std::chrono::steady_clock::time_point lockedUntil;
    };
    Policy m_policy;
    std::mutex m_mutex;
    std::unordered_map<std::string, Entry> m_entries;
};

class Accounts {
public:
    struct Limits {
        SignInThrottle::Policy throttle;
        int resetMailsPerAddress = 5;   // password-reset mails per e-mail address and window
        int resetMailsPerClient = 20;   // password-reset requests per client address and window
        std::chrono::seconds resetMailWindow{3600};
        int signUpsPerClient = 20;      // new accounts per client address and hour
        int hashStepsPerClient = 30;    // password hashes and checks per client address and minute
    };
    Accounts(TreeStore& store, const DataFolder& folder, const TokenSigner& signer, IdentityVerifier& verifier,
             EventHub* hub, Limits limits);

    // `client` is the caller's network address: the limits on sign-ups and password work are per address.
    Json signUp(const Json& body, const std::string& client);
    Json signInWithPassword(const Json& body, const std::string& client);
    Json signInWithIdp(const Json& body);
    Json sendOobCode(const Json& body, const std::string& clientAddress);
    Json resetPassword(const Json& body, const std::string& client);
    Json createAuthUri(const Json& body);
    Json lookup(const Json& body);
    Json update(const Json& body, const std::string& client);
    Json remove(const Json& body);
    Json refresh(const std::string& grantType, const std::string& refreshToken);

    enum class TokenState { Valid, Expired, Invalid, Gone };
    TokenState check(const std::string& idToken, TokenClaims* claims = nullptr);
    void revokeSessions(const std::string& uid);

    // Operator views on a data folder's store.
    static void createTables(TreeStore& store);
    static Json listUsers(TreeStore& store);
    static bool revokeSessions(TreeStore& store, const std::string& uid);

private:
    struct Account;
    std::string uidFromToken(const Json& body);
    Json sessionFor(const std::string& uid, const std::string& provider, TreeWriter& w);
    std::string hashPassword(const std::string& password, const std::string& client);
    bool passwordMatches(const std::string& hash, const std::string& password, const std::string& client);
    // Runs `work` (an Argon2id hash or check) in one of the hash slots. Requests wait on the server's
    // event loops, so only a few may queue for a slot, and only two of them from one client address:
    // beyond them the request is refused with TOO_MANY_ATTEMPTS_TRY_LATER rather than stall every other
    // client. Each client address has a budget of hash steps per minute as well.
    template <class F>
    auto inHashSlot(const std::string& client, F&& work);
    // The same bounds for the sign-in slow-down.
    void throttleDelay(std::chrono::milliseconds delay, const std::string& client);
    // One more waiter from `client` (false, and nothing counted, when the address or everybody is at the cap).
    bool enterWaiting(const std::string& client, int& everybody, int most);
    void leaveWaiting(const std::string& client, int& everybody);
    void forget(const std::string& uid);   // drops the cached token generation

    TreeStore& m_store;
    const DataFolder& m_folder;
    const TokenSigner& m_signer;
    IdentityVerifier& m_verifier;
    EventHub* m_hub;
    SignInThrottle m_throttle;
    RateLimiter m_resetsPerAddress, m_resetsPerClient, m_signUpsPerClient, m_hashStepsPerClient;
    std::counting_semaphore<64> m_hashSlots{2};
    std::mutex m_waitingMutex;
    int m_waitingForHash = 0, m_slowedDown = 0;
    std::unordered_map<std::string, int> m_waitingPerClient;   // hash and slow-down waiters per address
    std::mutex m_generationsMutex;
    std::unordered_map<std::string, std::pair<int64_t, std::chrono::steady_clock::time_point>> m_generations;   // Argon2id holds 64 MiB per hash
};

} // namespace cloud
