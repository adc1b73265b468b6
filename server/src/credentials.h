#pragma once
// The service's one Basic credentials pair: where it comes from and how a request's header is checked.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace orbitune::web {

struct Credentials {
    std::string user;
    std::string password;
};

// "user:password" (a trailing line break is dropped); nullopt when either part is empty.
std::optional<Credentials> parseCredentials(std::string_view line);

// From the file when one is named, otherwise from ORBITUNE_WEB_CREDENTIALS.
// Throws std::runtime_error with an operator-readable message when neither gives a pair.
Credentials loadCredentials(const std::optional<std::string> &file);

// Checks an "AUTHORIZATION" header value against the pair in time that does not depend on
// where the two differ; the pair itself is kept only as a hash.
class BasicAuth {
public:
    explicit BasicAuth(const Credentials &credentials);
    bool accepts(std::string_view headerValue) const;

private:
    std::array<unsigned char, 32> expected_{};
};

}  // namespace orbitune::web
