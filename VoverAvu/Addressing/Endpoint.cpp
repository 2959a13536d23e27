/*
 * Converts an address and port between text, JSON, compact bytes, a tagged stream form and a
 * socket address, and sorts addresses into loopback, private and usable. The address is held as
 * two 64-bit halves, high and low, and v4() decides whether an endpoint is written and judged in
 * its IPv4 or IPv6 form. The readers check only shape and number ranges; whether an endpoint makes
 * sense as a destination is a separate question put to isUsable(). Each writer has a reader that
 * expects the same field order, so the two must change together.
 */
#include "VoverAvu/Addressing/Endpoint.hpp"

#include "RovanJSON/JSON.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace voveravu {
namespace {

// Digits only (no sign, no spaces), the whole text, at most `max`.
std::optional<std::uint32_t> parseDecimal(std::string_view text, std::uint32_t max) {
    // all_of is true for an empty text, so emptiness is refused on its own.
    if (text.empty()) return std::nullopt;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The error code catches numbers beyond 32 bits, such as 4294967296, and the last test those
    // beyond the caller's limit, such as 65536 for a port. Leading zeros pass: "007" is 7.
    if (ec != std::errc{} || end != text.data() + text.size() || value > max) return std::nullopt;
    return value;
}

// Exactly four decimal pieces of 0-255. Pieces that are not numbers are refused rather than
// skipped, so "10.0.x.0.7" is no address at all instead of a quietly different one.
std::optional<std::uint32_t> parseDottedQuad(std::string_view text) {
    std::uint32_t address = 0;
    int count = 0;
    std::size_t start = 0;
    for (;;) {
        const auto dot = text.find('.', start);
        const auto piece = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
        const auto octet = parseDecimal(piece, 255);
        // The count rises only after a valid piece, and a fifth is refused before it could shift
        // the first octet out of the 32 bits. A trailing dot leaves an empty piece, which
        // parseDecimal refuses.
        if (!octet || ++count > 4) return std::nullopt;
        address = (address << 8) | *octet;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (count != 4) return std::nullopt;
    return address;
}

void appendDecimal(std::string& out, std::uint32_t value) {
    // Ten digits hold the largest 32-bit value, 4294967295, so to_chars always has room.
    char buf[10];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, end);
}

} // namespace

std::optional<Endpoint::Family> familyFromRaw(std::uint8_t raw) {
    switch (raw) {
    case 4:
        return Endpoint::Family::v4;
    case 6:
        return Endpoint::Family::v6;
    default:
        return std::nullopt;
    }
}

std::optional<Endpoint> Endpoint::fromBytes(ByteView bytes, std::uint16_t port) {
    if (bytes.size() != 16) return std::nullopt;
    return Endpoint{readBE<std::uint64_t>(bytes, 0), readBE<std::uint64_t>(bytes, 8), port};
}

std::optional<std::uint16_t> Endpoint::portFromText(std::string_view text) {
    // Port 0 is accepted here; isUsable() is where it is turned down.
    const auto value = parseDecimal(text, 65535);
    if (!value) return std::nullopt;
    return static_cast<std::uint16_t>(*value);
}

std::optional<Endpoint> Endpoint::fromText(std::string_view text) {
    // An opening bracket commits the text to the IPv6 form; a failure inside never falls back to
    // the IPv4 reading.
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        // The length test must come first, as it guards the index after it. It also keeps close +
        // 2 within the text, so the substr below cannot throw; "[::1]:" just yields an empty port,
        // which is refused.
        if (close + 1 >= text.size() || text[close + 1] != ':') return std::nullopt;
        const auto port = portFromText(text.substr(close + 2));
        if (!port) return std::nullopt;
        // inet_pton stops at a NUL; one inside the brackets must not hide trailing junk.
        const std::string host(text.substr(1, close - 1));
        if (host.find('\0') != std::string::npos) return std::nullopt;
        std::uint8_t address[16];
        if (::inet_pton(AF_INET6, host.c_str(), address) != 1) return std::nullopt;
        return fromBytes(address, *port);
    }

    // Empty pieces between colons are dropped, so "10.0.0.7::80" still reads as host and port.
    std::string_view pieces[2];
    int count = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto colon = text.find(':', start);
        if (colon == std::string_view::npos) colon = text.size();
        if (colon > start) {
            // Refusing a third piece keeps the writes inside the array, and also turns away
            // unbracketed IPv6 texts with three or more groups.
            if (count == 2) return std::nullopt;
            pieces[count++] = text.substr(start, colon - start);
        }
        start = colon + 1;
    }
    if (count != 2) return std::nullopt;
    const auto port = portFromText(pieces[1]);
    const auto address = parseDottedQuad(pieces[0]);
    if (!port || !address) return std::nullopt;
    return fromV4(*address, *port);
}

std::optional<Endpoint> Endpoint::fromCompact(ByteView data) {
    // The length alone tells the family: 4 + 2 bytes for IPv4, 16 + 2 for IPv6, with the port
    // last.
    if (data.size() == 6) return fromV4(readBE<std::uint32_t>(data, 0), readBE<std::uint16_t>(data, 4));
    if (data.size() == 18) return fromBytes(data.first(16), readBE<std::uint16_t>(data, 16));
    return std::nullopt;
}

std::optional<Endpoint> Endpoint::fromReader(ByteReader& reader) {
    // The tag byte decides how many bytes follow, since a stream has no length to go by. On a
    // short read or unknown tag this returns none without putting the reader back.
    const auto family = reader.u8();
    if (!family) return std::nullopt;
    switch (*family) {
    case toRaw(Family::v4): {
        const auto address = reader.u32();
        if (!address) return std::nullopt;
        const auto port = reader.u16();
        if (!port) return std::nullopt;
        return fromV4(*address, *port);
    }
    case toRaw(Family::v6): {
        const auto high = reader.u64();
        if (!high) return std::nullopt;
        const auto low = reader.u64();
        if (!low) return std::nullopt;
        const auto port = reader.u16();
        if (!port) return std::nullopt;
        return Endpoint{*high, *low, *port};
    }
    default:
        return std::nullopt;
    }
}

Endpoint Endpoint::fromJSON(const rovancore::JSONValue& value, std::string_view path) {
    const std::string text = rovancore::JSONValue::string(value, path);
    if (const auto endpoint = fromText(text)) return *endpoint;
    throw rovancore::MapDecodeError(std::string(path), "not an address: " + text);
}

rovancore::JSONValue Endpoint::toJSON() const {
    return rovancore::JSONValue(description());
}

std::array<std::uint8_t, 16> Endpoint::bytes() const {
    std::array<std::uint8_t, 16> out{};
    for (int i = 0; i < 8; ++i) {
        // Shifts run from 56 down to 0, so byte 0 is the most significant of high; fromBytes reads
        // the halves back in the same order.
        out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(high >> (56 - 8 * i));
        out[static_cast<std::size_t>(8 + i)] = static_cast<std::uint8_t>(low >> (56 - 8 * i));
    }
    return out;
}

std::string Endpoint::host() const {
    std::string out;
    if (const auto address = v4()) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            appendDecimal(out, (*address >> shift) & 0xFF);
            if (shift) out.push_back('.');
        }
        return out;
    }
    const auto raw = bytes();
    char text[INET6_ADDRSTRLEN];
    // INET6_ADDRSTRLEN includes the terminating NUL, so any IPv6 text fits the buffer.
    if (!::inet_ntop(AF_INET6, raw.data(), text, sizeof text)) return "?";
    return text;
}

std::string Endpoint::description() const {
    const std::string address = host();
    std::string out;
    out.reserve(address.size() + 8);
    if (isV4()) {
        out.append(address);
        out.push_back(':');
    } else {
        // Brackets separate the address's own colons from the one before the port; fromText needs
        // them to read the text back.
        out.push_back('[');
        out.append(address);
        out.push_back(']');
        out.push_back(':');
    }
    appendDecimal(out, port);
    return out;
}

void Endpoint::sockaddr6(sockaddr_in6& out) const {
    // Clearing the whole structure leaves the flow information and scope id at zero.
    std::memset(&out, 0, sizeof out);
    out.sin6_family = AF_INET6;
    out.sin6_port = htons(port);
    const auto raw = bytes();
    // bytes() is already in network order, so only the port needs htons. IPv4 endpoints also go
    // out under AF_INET6, as the same 16 bytes.
    std::memcpy(&out.sin6_addr, raw.data(), raw.size());
}

bool Endpoint::isLoopback() const {
    if (const auto a = v4()) return (*a >> 24) == 127;
    return high == 0 && low == 1;
}

bool Endpoint::isPrivate() const {
    if (const auto a = v4()) {
        return (*a >> 24) == 10 || (*a >> 24) == 127 || (*a & 0xFFC00000) == 0x64400000 ||
               (*a & 0xFFFF0000) == 0xA9FE0000 || (*a & 0xFFF00000) == 0xAC100000 ||
               (*a & 0xFFFF0000) == 0xC0A80000;
    }
    if (high == 0) return low == 1;
    // Link-local fe80::/10 and unique local fc00::/7; the 7-bit prefix takes in addresses starting
    // with fd as well.
    return (high & 0xFFC0000000000000ULL) == 0xFE80000000000000ULL ||
           (high & 0xFE00000000000000ULL) == 0xFC00000000000000ULL;
}

bool Endpoint::isUsable() const {
    if (port == 0) return false;
    // Refuses 0/8, multicast 224/4 and the broadcast address. Private and loopback addresses pass,
    // so callers wanting public ones must also ask isPrivate().
    if (const auto a = v4()) return (*a >> 24) != 0 && (*a & 0xF0000000) != 0xE0000000 && *a != 0xFFFFFFFF;
    if (high == 0 && low == 0) return false;
    // A top byte of 0xFF marks IPv6 multicast.
    return (high >> 56) != 0xFF;
}

Bytes Endpoint::compact() const {
    Bytes out;
    // No tag is written, so the result must be stored with its length, 6 or 18, for fromCompact to
    // tell the family.
    if (const auto a = v4()) {
        out.reserve(6);
        appendBE(out, *a);
    } else {
        out.reserve(18);
        appendBE(out, high);
        appendBE(out, low);
    }
    appendBE(out, port);
    return out;
}

void Endpoint::write(ByteWriter& writer) const {
    // Takes 7 bytes for IPv4 and 19 for IPv6, tag included.
    if (const auto a = v4()) {
        writer.u8(toRaw(Family::v4));
        writer.u32(*a);
    } else {
        writer.u8(toRaw(Family::v6));
        writer.u64(high);
        writer.u64(low);
    }
    writer.u16(port);
}

} // namespace voveravu
