#pragma once
// Memory for reads, bounded by bytes: every read, query and first stream event reserves, leaf by leaf as it
// gathers them and before it keeps them, an estimate of the memory it holds, against a budget of its client
// address and a budget of the whole server. An answer keeps its reservation until it has been sent.
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace cloud {

class ReadBudget {
public:
    ReadBudget(size_t perAddress, size_t total) : m_perAddress(perAddress), m_total(total) {}
    size_t perAddress() const { return m_perAddress; }

    // One read's reservation; it gives everything back when destroyed.
    class Hold {
    public:
        Hold(ReadBudget& budget, std::string address) : m_budget(budget), m_address(std::move(address)) {}
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        // Reserves `bytes` more. Throws ApiError 400 (the hosted database's "too big") when this read alone
        // would pass its address's whole budget, 429 when other reads hold what it needs.
        void charge(size_t bytes);
        // Keeps only `bytes` (what the finished answer still holds), giving back the rest.
        void shrinkTo(size_t bytes);
        size_t bytes() const { return m_bytes; }
        // How much more charge() could take just now.
        size_t available() const;

    private:
        ReadBudget& m_budget;
        std::string m_address;
        size_t m_bytes = 0;
    };
    std::unique_ptr<Hold> open(const std::string& address) { return std::make_unique<Hold>(*this, address); }

private:
    void give(const std::string& address, size_t bytes);
    size_t m_perAddress, m_total;
    std::mutex m_mutex;
    size_t m_used = 0;
    std::unordered_map<std::string, size_t> m_usedBy;
};

} // namespace cloud
