#pragma once
// Counts uses per key (an e-mail address, a client address) in fixed windows and refuses those over the
// limit. The table is bounded: when it is full and nothing has expired, new keys are refused.
#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace cloud {

class RateLimiter {
public:
    RateLimiter(int limit, std::chrono::seconds window, size_t maxKeys = 100000)
        : m_limit(limit), m_window(window), m_maxKeys(maxKeys) {}
    // Counts `amount` uses of `key`; false (and nothing counted) when they would go over the window's limit.
    bool take(const std::string& key, int amount = 1);

private:
    struct Window {
        std::chrono::steady_clock::time_point start;
        int used = 0;
    };
    int m_limit;
    std::chrono::seconds m_window;
    size_t m_maxKeys;
    std::mutex m_mutex;
    std::unordered_map<std::string, Window> m_windows;
};

} // namespace cloud
