#pragma once
// Who is asking, as far as limits and report counting go: the client's address (taken from a
// trusted proxy's X-Forwarded-For when the peer is one), and the network it lies in.
#include <string>
#include <string_view>
#include <vector>

namespace orbitune::web {

// The network a report counts for: "203.0.113.0/24" for IPv4, "2001:db8:1:2::/64" for IPv6
// (IPv4-mapped IPv6 addresses count as IPv4). Empty when the text is not an address.
std::string networkOf(std::string_view address);

// What per-address limits are kept by: an IPv4 address as it is, an IPv6 address by its /64 (one
// subscriber holds a whole /64). Empty when the text is not an address.
std::string limitKeyOf(std::string_view address);

// The client's address: `peer`, or, when `peer` is one of `trustedProxies`, the last address in
// `forwardedFor` (the one that proxy added). A malformed forwarded value leaves `peer`.
std::string clientAddress(const std::string &peer, std::string_view forwardedFor,
                          const std::vector<std::string> &trustedProxies);

}  // namespace orbitune::web
