#pragma once
// Who is asking, for the routes that act for one player: the hosted auth's ID token (an RS256 JWT)
// checked against the key set the auth service publishes, and its issuer, audience and times.
//
// The key set is fetched by a thread of its own (bounded in size and time), kept for the reply's
// max-age, and fetched again for a key id it does not hold, at most once a minute. A request waits
// for a fetch at most `fetchWait`, so no worker is held longer than that by a slow key server.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace orbitune::web {

// One RSA public key of the set, ready to verify with.
class RsaKey;

struct IdTokenSettings {
    std::string keysUrl;  // http(s) address of the JSON Web Key Set
    std::string project;  // issuer https://securetoken.google.com/<project>, audience <project>
    std::chrono::milliseconds fetchWait{2000};
    std::chrono::seconds refetchInterval{60};  // at most one fetch for unknown key ids in this time
    std::size_t maxKeySetBytes = 64 * 1024;
};

// The parsed key set: key id to key. Throws std::runtime_error on a malformed set.
using KeySet = std::map<std::string, std::shared_ptr<const RsaKey>>;
KeySet parseKeySet(std::string_view json);
// The seconds of a Cache-Control "max-age=N" (0 when absent or malformed).
std::int64_t maxAgeSeconds(std::string_view cacheControl);

struct TokenCheck {
    std::string uid;    // empty when refused
    std::string error;  // why it was refused
    bool ok() const { return !uid.empty(); }
};

// Checks a token against a key set, the project and the time (seconds since the epoch).
TokenCheck checkIdToken(std::string_view token, const KeySet &keys, const std::string &project, std::int64_t now);

class IdTokenVerifier {
public:
    // `nowSeconds` is the service's clock.
    IdTokenVerifier(IdTokenSettings settings, std::function<std::int64_t()> nowSeconds);
    ~IdTokenVerifier();
    IdTokenVerifier(const IdTokenVerifier &) = delete;
    IdTokenVerifier &operator=(const IdTokenVerifier &) = delete;

    // The uid of a valid "Bearer <token>" header value, or why it is refused.
    TokenCheck verify(std::string_view authorization);

private:
    void fetchLoop();
    bool fetchOnce();
    // The key for `kid`, fetching the set when allowed; waits at most fetchWait.
    std::shared_ptr<const RsaKey> keyFor(const std::string &kid);

    const IdTokenSettings settings_;
    const std::function<std::int64_t()> now_;
    std::mutex mutex_;
    std::condition_variable wake_, fetched_;
    KeySet keys_;
    std::chrono::steady_clock::time_point keysExpire_{}, lastUnknownFetch_{};
    bool haveFetchedUnknown_ = false;
    bool fetchWanted_ = true;  // the first fetch starts at once
    bool fetching_ = false;
    std::uint64_t fetches_ = 0;  // finished fetch attempts
    bool stopping_ = false;
    std::thread fetcher_;
};

// Uids as the auth service makes them: 1..128 of A-Z a-z 0-9 _ - . :
bool isValidUid(std::string_view uid);

// JSON Web Token pieces shared with the tests that make their own tokens.
std::string base64urlEncode(std::string_view bytes);
std::optional<std::string> base64urlDecode(std::string_view text);

}  // namespace orbitune::web
