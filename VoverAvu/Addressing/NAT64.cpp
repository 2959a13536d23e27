/*
 * Turns the system's address lists into Endpoint values and works with /96 NAT64 prefixes on the
 * same 64-bit halves. Look-up results and interface entries both pass through one socket-address
 * converter; advertised addresses are then filtered by interface and range, sorted and stripped of
 * duplicates. Prefix discovery asks a resolver for IPv6 answers and takes the first that ends in a
 * known IPv4 address; synthesis and extraction then put an IPv4 address into the low 32 bits or
 * take it out. No state is kept between calls.
 */
#include "VoverAvu/Addressing/NAT64.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace voveravu {
namespace {

// The port comes from the caller, not from the socket address. An IPv4-mapped AF_INET6 address
// comes out as an IPv4 endpoint. For other families `ok` is false and the returned endpoint must
// be ignored.
Endpoint fromSockaddr(const sockaddr* address, std::uint16_t port, bool& ok) {
    ok = true;
    if (address->sa_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
        // Dereferencing is sound because fromBytes gets exactly the 16 bytes it requires.
        return *Endpoint::fromBytes(ByteView(in6->sin6_addr.s6_addr, 16), port);
    }
    if (address->sa_family == AF_INET) {
        const auto* in4 = reinterpret_cast<const sockaddr_in*>(address);
        return Endpoint::fromV4(ntohl(in4->sin_addr.s_addr), port);
    }
    ok = false;
    return {};
}

void sortUnique(std::vector<Endpoint>& list) {
    // std::unique drops only adjacent equals, so the sort has to come first.
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

bool startsWithAny(std::string_view name, std::span<const std::string_view> prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](std::string_view prefix) { return name.starts_with(prefix); });
}

// Layer-3 tunnels and VPNs: an address there belongs to the tunnel, not to a network a peer can
// reach us through.
constexpr std::array<std::string_view, 11> tunnelNames{"tun",    "tap",    "wg",   "ppp", "sit",  "gre",
                                                       "ip6gre", "ip6tnl", "tunl", "vti", "ipsec"};
// Bridges that container runtimes and virtual-machine managers make on the host: their subnets
// exist only inside this machine.
constexpr std::array<std::string_view, 8> hostOnlyBridges{"docker", "veth",  "virbr", "br-",
                                                          "podman", "lxcbr", "lxdbr", "cni"};

} // namespace

namespace HostLookup {

std::vector<Endpoint> resolve(const std::string& host, std::uint16_t port, Families families) {
    addrinfo hints{};
    hints.ai_family = families.v4 && families.v6 ? AF_UNSPEC : families.v4 ? AF_INET : AF_INET6;
    // Naming one socket type keeps getaddrinfo from repeating each address for stream, datagram
    // and raw sockets.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* results = nullptr;
    if (host.empty() || ::getaddrinfo(host.c_str(), nullptr, &hints, &results) != 0) return {};
    std::vector<Endpoint> out;
    for (const addrinfo* entry = results; entry; entry = entry->ai_next) {
        if (!entry->ai_addr) continue;
        bool ok = false;
        const auto endpoint = fromSockaddr(entry->ai_addr, port, ok);
        if (ok) out.push_back(endpoint);
    }
    ::freeaddrinfo(results);
    sortUnique(out);
    return out;
}

std::vector<InterfaceAddress> interfaceAddresses() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return {};
    std::vector<InterfaceAddress> out;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // getifaddrs gives a null address for an interface that has none.
        if (!entry->ifa_addr) continue;
        bool ok = false;
        const auto address = fromSockaddr(entry->ifa_addr, 0, ok);
        if (!ok) continue;
        const auto flags = entry->ifa_flags;
        out.push_back({entry->ifa_name ? entry->ifa_name : "", (flags & IFF_UP) != 0,
                       (flags & IFF_RUNNING) != 0, (flags & IFF_LOOPBACK) != 0,
                       (flags & IFF_POINTOPOINT) != 0, address});
    }
    ::freeifaddrs(list);
    return out;
}

bool carriesOwnIPv4(const InterfaceAddress& entry) {
    return !entry.pointToPoint && !startsWithAny(entry.name, tunnelNames) &&
           !startsWithAny(entry.name, hostOnlyBridges);
}

std::vector<Endpoint> localEndpoints(std::span<const InterfaceAddress> interfaces, std::uint16_t port) {
    std::vector<Endpoint> out;
    for (const auto& entry : interfaces) {
        if (!entry.up || entry.loopback) continue;
        Endpoint address = entry.address;
        address.port = port;
        if (address.isV4()) {
            // Private and link-local IPv4 addresses stay: peers on the same network use them.
            if (carriesOwnIPv4(entry)) out.push_back(address);
            continue;
        }
        // IPv6 addresses are listed only with a real port, and the interface name is not checked
        // for them; with port 0 the result holds IPv4 alone.
        if (port == 0) continue;
        if (address.high != 0) {
            const bool multicast = (address.high >> 56) == 0xFF;
            // fc00::/7 is judged by its top 7 bits, so fc and fd both match: 0xFD >> 1 is 0x7E, as
            // is 0xFC >> 1.
            const bool uniqueLocal = (address.high >> 57) == (0xFC >> 1);
            const bool linkLocal = (address.high >> 54) == (0xFE80 >> 6);
            if (!multicast && !uniqueLocal && !linkLocal) out.push_back(address);
        } else if (address.low != 0 && address.low != 1) {
            out.push_back(address);
        }
    }
    sortUnique(out);
    return out;
}

std::vector<Endpoint> localEndpoints(std::uint16_t port) {
    const auto interfaces = interfaceAddresses();
    return localEndpoints(interfaces, port);
}

} // namespace HostLookup

std::optional<NAT64Prefix> NAT64Prefix::discover(const Resolver& resolve) {
    if (!resolve) return std::nullopt;
    auto answers = resolve(wellKnownName, 1, HostLookup::Families{false, true});
    // A supplied resolver may answer in any order; sorting makes the lowest matching address
    // decide the prefix each time. The port 1 passed above has no effect on it, as fromAnswer
    // reads only the address.
    std::sort(answers.begin(), answers.end());
    for (const auto& answer : answers)
        if (const auto prefix = fromAnswer(answer)) return prefix;
    return std::nullopt;
}

// For 64:ff9b::c000:aa the low 32 bits are 0xC00000AA, a match, which leaves high
// 0x0064FF9B00000000 and mid 0.
std::optional<NAT64Prefix> NAT64Prefix::fromAnswer(const Endpoint& answer) {
    if (answer.isV4()) return std::nullopt;
    const auto last = static_cast<std::uint32_t>(answer.low);
    if (last != wellKnownV4a && last != wellKnownV4b) return std::nullopt;
    return NAT64Prefix{answer.high, static_cast<std::uint32_t>(answer.low >> 32)};
}

std::optional<Endpoint> NAT64Prefix::synthesize(const Endpoint& endpoint) const {
    const auto address = endpoint.v4();
    if (!address) return std::nullopt;
    return Endpoint{high, (static_cast<std::uint64_t>(mid) << 32) | *address, endpoint.port};
}

std::optional<Endpoint> NAT64Prefix::extract(const Endpoint& endpoint) const {
    // The isV4 test matters for a prefix with high 0 and mid 0xFFFF, which a plain IPv4 endpoint
    // in mapped form would otherwise match.
    if (endpoint.isV4() || endpoint.high != high || (endpoint.low >> 32) != mid) return std::nullopt;
    return Endpoint::fromV4(static_cast<std::uint32_t>(endpoint.low), endpoint.port);
}

} // namespace voveravu
