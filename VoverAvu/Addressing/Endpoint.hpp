// The one address type of the mesh: an IPv4 or IPv6 address with a UDP port, IPv4 held in its
// IPv4-mapped IPv6 form so both families share one value, one ordering and one hash. A plain value;
// its text, compact, tagged and JSON forms never throw except the JSON decoder.
#pragma once

#include "VoverAvu/Support/Bytes.hpp"

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct sockaddr_in6;

namespace rovancore {
class JSONValue;
}

namespace voveravu {

struct Endpoint {
    enum class Family : std::uint8_t { v4 = 4, v6 = 6 };

    std::uint64_t high = 0; // first 8 address bytes, big-endian
    std::uint64_t low = 0;  // last 8 address bytes, big-endian
    std::uint16_t port = 0;

    static constexpr std::uint32_t loopback4 = 0x7F000001;
    static constexpr std::uint64_t mappedMark = 0x0000FFFF00000000ULL;

    constexpr Endpoint() = default;
    constexpr Endpoint(std::uint64_t high, std::uint64_t low, std::uint16_t port)
        : high(high), low(low), port(port) {}

    // `address` is a<<24 | b<<16 | c<<8 | d for a.b.c.d.
    static constexpr Endpoint fromV4(std::uint32_t address, std::uint16_t port) {
        return {0, mappedMark | address, port};
    }
    static constexpr Endpoint local(std::uint16_t port) { return fromV4(loopback4, port); }
    // Exactly 16 address bytes in network order; a mapped address gives an IPv4 endpoint.
    static std::optional<Endpoint> fromBytes(ByteView bytes, std::uint16_t port);
    // "a.b.c.d:port" or "[v6]:port"; a port is required and host names are never looked up.
    static std::optional<Endpoint> fromText(std::string_view text);
    // A port number alone: decimal digits only (no sign, no spaces), the whole text, 0-65535.
    static std::optional<std::uint16_t> portFromText(std::string_view text);
    // The 6- or 18-byte compact form of the Mainline DHT (BEP 5, BEP 32).
    static std::optional<Endpoint> fromCompact(ByteView data);
    // The tagged form: family byte, 4 or 16 address bytes, port.
    static std::optional<Endpoint> fromReader(ByteReader& reader);
    // The JSON form is the description as a string. Throws rovancore::MapDecodeError at `path`:
    // "not an address: " and the text, or the reader's own error for a value that is no string.
    static Endpoint fromJSON(const rovancore::JSONValue& value, std::string_view path = {});

    constexpr bool isV4() const { return high == 0 && (low >> 32) == 0x0000FFFFULL; }
    constexpr Family family() const { return isV4() ? Family::v4 : Family::v6; }
    constexpr std::optional<std::uint32_t> v4() const {
        if (!isV4()) return std::nullopt;
        return static_cast<std::uint32_t>(low);
    }
    std::array<std::uint8_t, 16> bytes() const;
    // The address without the port: dotted decimal, or the system's IPv6 text ("?" if that fails).
    std::string host() const;
    // "1.2.3.4:6881" or "[2001:db8::1]:6881".
    std::string description() const;
    // Port 0 and, for IPv6, only the /64 prefix: every endpoint of one host or /64 shares it.
    constexpr Endpoint site() const { return isV4() ? Endpoint{high, low, 0} : Endpoint{high, 0, 0}; }
    // The dual-stack socket address; IPv4 endpoints come out in their mapped form.
    void sockaddr6(sockaddr_in6& out) const;

    bool isLoopback() const;
    bool isPrivate() const;
    bool isUsable() const;
    bool isGlobal() const { return isUsable() && !isPrivate(); }

    Bytes compact() const;
    void write(ByteWriter& writer) const;
    rovancore::JSONValue toJSON() const;

    bool operator==(const Endpoint&) const = default;
    // high, then low, then port, each unsigned: address bytes first, then the port.
    std::strong_ordering operator<=>(const Endpoint&) const = default;
};

constexpr std::uint8_t toRaw(Endpoint::Family family) {
    return static_cast<std::uint8_t>(family);
}
std::optional<Endpoint::Family> familyFromRaw(std::uint8_t raw);

} // namespace voveravu

template <> struct std::hash<voveravu::Endpoint> {
    std::size_t operator()(const voveravu::Endpoint& e) const noexcept {
        std::uint64_t h = e.high * 0x9E3779B97F4A7C15ULL;
        h ^= e.low + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
        h ^= e.port + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
        return static_cast<std::size_t>(h ^ (h >> 32));
    }
};
