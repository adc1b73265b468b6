#include "rate_limit.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace orbitune::web {

RateLimiter::RateLimiter(int perWindow, std::chrono::seconds window, std::size_t maxKeys)
    : capacity_(std::max(1, perWindow)),
      perSecond_(capacity_ / static_cast<double>(std::max<std::int64_t>(1, window.count()))),
      maxKeys_(maxKeys) {}

void RateLimiter::refill(Bucket &b, std::chrono::steady_clock::time_point now) const {
    const double seconds = std::chrono::duration<double>(now - b.updated).count();
    b.tokens = std::min(capacity_, b.tokens + seconds * perSecond_);
    b.updated = now;
}

std::int64_t RateLimiter::retryAfterSeconds() const {
    return static_cast<std::int64_t>(std::ceil(1.0 / perSecond_));
}

bool RateLimiter::allow(const std::string &key, std::chrono::steady_clock::time_point now) {
    std::lock_guard lock(mutex_);
    auto it = buckets_.find(key);
    if (it == buckets_.end()) {
        if (buckets_.size() >= maxKeys_) {
            // A full bucket is the same as a forgotten one.
            for (auto at = buckets_.begin(); at != buckets_.end();) {
                refill(at->second, now);
                at = at->second.tokens >= capacity_ ? buckets_.erase(at) : std::next(at);
            }
            if (buckets_.size() >= maxKeys_) return false;
        }
        it = buckets_.emplace(key, Bucket{capacity_, now}).first;
    }
    refill(it->second, now);
    if (it->second.tokens < 1) return false;
    it->second.tokens -= 1;
    return true;
}

}  // namespace orbitune::web
