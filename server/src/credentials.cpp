/*
 * Obtains the service's one user and password pair and checks Basic authorization headers against
 * it. loadCredentials takes the pair from a file or the environment, with parseCredentials judging
 * the format in both cases. BasicAuth then hashes "user:password" once, and accepts hashes what a
 * header decodes to and compares the two hashes.
 */
#include "credentials.h"

#include <sodium.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace orbitune::web {
namespace {

// An unkeyed hash of fixed size, so pairs of any length can be compared with crypto_verify_32.
std::array<unsigned char, 32> hashOf(std::string_view bytes) {
    std::array<unsigned char, 32> out{};
    crypto_generichash(out.data(), out.size(), reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(),
                       nullptr, 0);
    return out;
}

bool startsWithBasic(std::string_view v) {
    constexpr std::string_view scheme = "basic ";
    if (v.size() < scheme.size()) return false;
    // The scheme may come in any letter case. The cast to unsigned char is needed because tolower
    // is undefined for negative values.
    for (size_t i = 0; i < scheme.size(); ++i)
        if (static_cast<char>(std::tolower(static_cast<unsigned char>(v[i]))) != scheme[i]) return false;
    return true;
}

}  // namespace

std::optional<Credentials> parseCredentials(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    // The first colon separates, so a password may contain colons but a user name cannot: "a:b:c"
    // is user "a" with password "b:c".
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == line.size()) return std::nullopt;
    if (line.find('\n') != std::string_view::npos) return std::nullopt;
    return Credentials{std::string(line.substr(0, colon)), std::string(line.substr(colon + 1))};
}

Credentials loadCredentials(const std::optional<std::string> &file) {
    // A named file is final: if it is unreadable or malformed this throws and does not fall back
    // to the environment. Only its first line is read.
    if (file) {
        std::ifstream in(*file, std::ios::binary);
        if (!in) throw std::runtime_error("cannot read the credentials file " + *file);
        std::string line;
        std::getline(in, line);
        if (auto c = parseCredentials(line)) return *c;
        throw std::runtime_error("the credentials file " + *file + " must hold one line user:password");
    }
    if (const char *env = std::getenv("ORBITUNE_WEB_CREDENTIALS")) {
        if (auto c = parseCredentials(env)) return *c;
        throw std::runtime_error("ORBITUNE_WEB_CREDENTIALS must be user:password");
    }
    throw std::runtime_error(
        "no Basic credentials: pass --credentials-file FILE (one line user:password) or set "
        "ORBITUNE_WEB_CREDENTIALS=user:password");
}

BasicAuth::BasicAuth(const Credentials &credentials) {
    // libsodium must be initialised before its other functions are used. A repeated call returns
    // 1, so only negative values are failures.
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
    expected_ = hashOf(credentials.user + ":" + credentials.password);
}

bool BasicAuth::accepts(std::string_view headerValue) const {
    if (!startsWithBasic(headerValue)) return false;
    std::string_view encoded = headerValue.substr(6);
    while (!encoded.empty() && encoded.front() == ' ') encoded.remove_prefix(1);
    while (!encoded.empty() && encoded.back() == ' ') encoded.remove_suffix(1);
    // The cap bounds the work a single header can cause.
    if (encoded.empty() || encoded.size() > 1024) return false;
    std::vector<unsigned char> decoded(encoded.size());
    size_t length = 0;
    // Base64 decodes to fewer bytes than it has characters, so the buffer is large enough. With no
    // end pointer passed, trailing characters that do not decode make the call fail.
    if (sodium_base642bin(decoded.data(), decoded.size(), encoded.data(), encoded.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        return false;
    const auto got = hashOf(std::string_view(reinterpret_cast<const char *>(decoded.data()), length));
    return crypto_verify_32(got.data(), expected_.data()) == 0;
}

}  // namespace orbitune::web
