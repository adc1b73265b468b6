#include "rate_limiter.h"

namespace cloud {

bool RateLimiter::take(const std::string& key, int amount)
{
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lk(m_mutex);
    auto it = m_windows.find(key);
    if (it == m_windows.end()) {
        if (m_windows.size() >= m_maxKeys)
            std::erase_if(m_windows, [&](const auto& w) { return now - w.second.start >= m_window; });
        if (m_windows.size() >= m_maxKeys)
            return false;
        it = m_windows.emplace(key, Window{now, 0}).first;
    } else if (now - it->second.start >= m_window) {
        it->second = {now, 0};
    }
    if (amount > m_limit - it->second.used)
        return false;
    it->second.used += amount;
    return true;
}

} // namespace cloud
