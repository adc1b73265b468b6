#pragma once
// Per-address limits on what clients may ask for in an hour (installations, feedback, reports):
// a token bucket per key, with a bound on how many keys are remembered.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace orbitune::web {

class RateLimiter {
public:
    // `perWindow` requests per key within `window`, refilled evenly; at most `maxKeys` keys.
    RateLimiter(int perWindow, std::chrono::seconds window, std::size_t maxKeys = 200'000);

    // Takes one request for the key; false when the key has none left (or, with every key slot
    // held by clients still within their limits, when the key is a new one).
    bool allow(const std::string &key, std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());
    // How long a refused key waits for its next request (whole seconds, rounded up).
    std::int64_t retryAfterSeconds() const;

private:
    struct Bucket {
        double tokens;
        std::chrono::steady_clock::time_point updated;
    };
    void refill(Bucket &b, std::chrono::steady_clock::time_point now) const;

    const double capacity_;
    const double perSecond_;
    const std::size_t maxKeys_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace orbitune::web
