#pragma once
// A refusal that travels back to the HTTP caller: its status and the message of the protocol's error body.
#include <stdexcept>
#include <string>

namespace cloud {

class ApiError : public std::runtime_error {
public:
    ApiError(int status, const std::string& message) : std::runtime_error(message), m_status(status) {}
    int status() const { return m_status; }

private:
    int m_status;
};

} // namespace cloud
