#include "client_address.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace orbitune::web {
namespace {

// The address as 16 bytes (IPv4 as IPv4-mapped IPv6), or false when it is not one.
bool parseAddress(std::string_view text, std::array<unsigned char, 16> &bytes, bool &v4) {
    if (text.empty() || text.size() > 64) return false;
    const std::string s(text);
    in_addr a4{};
    if (inet_pton(AF_INET, s.c_str(), &a4) == 1) {
        bytes.fill(0);
        bytes[10] = bytes[11] = 0xff;
        std::memcpy(bytes.data() + 12, &a4, 4);
        v4 = true;
        return true;
    }
    in6_addr a6{};
    if (inet_pton(AF_INET6, s.c_str(), &a6) != 1) return false;
    std::memcpy(bytes.data(), &a6, 16);
    static constexpr unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    v4 = std::memcmp(bytes.data(), kMapped, 12) == 0;
    return true;
}

std::string format(const std::array<unsigned char, 16> &bytes, bool v4) {
    char out[INET6_ADDRSTRLEN] = {};
    if (v4) inet_ntop(AF_INET, bytes.data() + 12, out, sizeof out);
    else inet_ntop(AF_INET6, bytes.data(), out, sizeof out);
    return out;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

std::string networkOf(std::string_view address) {
    std::array<unsigned char, 16> bytes{};
    bool v4 = false;
    if (!parseAddress(address, bytes, v4)) return {};
    if (v4) {
        bytes[15] = 0;
        return format(bytes, true) + "/24";
    }
    std::fill(bytes.begin() + 8, bytes.end(), 0);
    return format(bytes, false) + "/64";
}

std::string limitKeyOf(std::string_view address) {
    std::array<unsigned char, 16> bytes{};
    bool v4 = false;
    if (!parseAddress(address, bytes, v4)) return {};
    return v4 ? format(bytes, true) : networkOf(address);
}

std::string clientAddress(const std::string &peer, std::string_view forwardedFor,
                          const std::vector<std::string> &trustedProxies) {
    if (forwardedFor.empty() || std::find(trustedProxies.begin(), trustedProxies.end(), peer) == trustedProxies.end())
        return peer;
    const size_t comma = forwardedFor.rfind(',');
    const std::string_view last = trimmed(comma == std::string_view::npos ? forwardedFor : forwardedFor.substr(comma + 1));
    std::array<unsigned char, 16> bytes{};
    bool v4 = false;
    return parseAddress(last, bytes, v4) ? format(bytes, v4) : peer;
}

}  // namespace orbitune::web
