#include "read_budget.h"

#include "api_error.h"

#include <algorithm>

namespace cloud {

ReadBudget::Hold::~Hold()
{
    m_budget.give(m_address, m_bytes);
}

void ReadBudget::Hold::charge(size_t bytes)
{
    ReadBudget& b = m_budget;
    if (m_bytes + bytes > b.m_perAddress)
        throw ApiError(400, "Data requested exceeds the maximum size that can be accessed with a single request.");
    std::lock_guard lk(b.m_mutex);
    size_t& mine = b.m_usedBy[m_address];
    if (mine + bytes > b.m_perAddress || b.m_used + bytes > b.m_total) {
        if (mine == 0)
            b.m_usedBy.erase(m_address);
        throw ApiError(429, "Too much data is being read at once; try again later");
    }
    mine += bytes;
    b.m_used += bytes;
    m_bytes += bytes;
}

size_t ReadBudget::Hold::available() const
{
    ReadBudget& b = m_budget;
    std::lock_guard lk(b.m_mutex);
    auto it = b.m_usedBy.find(m_address);
    const size_t mine = it == b.m_usedBy.end() ? 0 : it->second;
    return std::min(b.m_perAddress - std::min(b.m_perAddress, mine), b.m_total - std::min(b.m_total, b.m_used));
}

void ReadBudget::Hold::shrinkTo(size_t bytes)
{
    if (bytes >= m_bytes)
        return;
    m_budget.give(m_address, m_bytes - bytes);
    m_bytes = bytes;
}

void ReadBudget::give(const std::string& address, size_t bytes)
{
    if (bytes == 0)
        return;
    std::lock_guard lk(m_mutex);
    m_used -= bytes;
    auto it = m_usedBy.find(address);
    if (it != m_usedBy.end() && (it->second -= bytes) == 0)
        m_usedBy.erase(it);
}

} // namespace cloud
