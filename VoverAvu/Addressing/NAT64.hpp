// Address services around Endpoint: host-name look-up, this machine's own reachable addresses, and
// NAT64 support for IPv6-only networks (prefix discovery by RFC 7050, address synthesis by RFC 6052).
// Stateless; the look-ups block on system calls, so callers run them off their serial queue.
#pragma once

#include "VoverAvu/Addressing/Endpoint.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace voveravu {

namespace HostLookup {

struct Families {
    bool v4 = true;
    bool v6 = true;
};

// One address of one interface as the system lists it; `address` carries port 0.
struct InterfaceAddress {
    std::string name;
    bool up = false;
    bool running = false;
    bool loopback = false;
    bool pointToPoint = false;
    Endpoint address;
};

// The addresses `host` names (a literal or a name for the system's resolver), each with `port`,
// sorted and without duplicates; empty when the look-up fails. Blocks.
std::vector<Endpoint> resolve(const std::string& host, std::uint16_t port, Families families);

// Every address of every interface, from getifaddrs; empty when that fails.
std::vector<InterfaceAddress> interfaceAddresses();

// Interfaces whose IPv4 addresses other nodes may reach us on: not tunnels, not container or
// virtual-machine bridges, not point-to-point links.
bool carriesOwnIPv4(const InterfaceAddress& entry);

// The addresses of `interfaces` worth advertising, each with `port`, sorted and without duplicates.
std::vector<Endpoint> localEndpoints(std::span<const InterfaceAddress> interfaces, std::uint16_t port);
// The same over this machine's interfaces.
std::vector<Endpoint> localEndpoints(std::uint16_t port);

} // namespace HostLookup

// A /96 NAT64 prefix: the IPv4 address always sits in the last 32 bits.
struct NAT64Prefix {
    std::uint64_t high = 0; // bits 0-63, big-endian as Endpoint::high
    std::uint32_t mid = 0;  // bits 64-95

    using Resolver =
        std::function<std::vector<Endpoint>(const std::string&, std::uint16_t, HostLookup::Families)>;

    // The name whose AAAA answers reveal the prefix (RFC 7050).
    static constexpr const char* wellKnownName = "ipv4only.arpa";
    // 192.0.0.170 and 192.0.0.171, the IPv4 addresses behind that name.
    static constexpr std::uint32_t wellKnownV4a = 0xC00000AA;
    static constexpr std::uint32_t wellKnownV4b = 0xC00000AB;

    // 64:ff9b::/96 (RFC 6052).
    static const NAT64Prefix wellKnown;

    // The network's prefix, or absent. Blocks on the look-up `resolve` makes.
    static std::optional<NAT64Prefix> discover(const Resolver& resolve = HostLookup::resolve);
    // The prefix carried by one answer of that look-up, or absent.
    static std::optional<NAT64Prefix> fromAnswer(const Endpoint& answer);

    // Absent for an IPv6 endpoint.
    std::optional<Endpoint> synthesize(const Endpoint& endpoint) const;
    // Absent unless `endpoint` is IPv6 and begins with this prefix.
    std::optional<Endpoint> extract(const Endpoint& endpoint) const;

    bool operator==(const NAT64Prefix&) const = default;
};

inline const NAT64Prefix NAT64Prefix::wellKnown{0x0064FF9B00000000ULL, 0};

} // namespace voveravu

template <> struct std::hash<voveravu::NAT64Prefix> {
    std::size_t operator()(const voveravu::NAT64Prefix& p) const noexcept {
        return std::hash<voveravu::Endpoint>{}(voveravu::Endpoint{p.high, p.mid, 0});
    }
};
