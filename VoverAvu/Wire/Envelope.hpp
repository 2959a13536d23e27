// The three envelopes of the mesh wire: the signed packet (greetings and gossip items, checked with
// the sender's public key), the link frame (between linked nodes, coded with the link's secret) and
// the 27-byte cookie packet. Layouts, kinds and classification live here and nowhere else. Pure
// functions on values; safe on any thread.
#pragma once

#include "VoverAvu/Support/Bytes.hpp"

#include <cstdint>
#include <optional>

namespace voveravu {

struct Identity;
struct LinkSecret;

namespace Wire {

// Signed packet: magic(2) version(1) kind(1) signer key(32) time u64(8) payload signature(64).
inline constexpr std::uint8_t magic0 = 0xD7;
inline constexpr std::uint8_t signedMagic1 = 0x4B; // 'K'
inline constexpr std::uint8_t linkMagic1 = 0x4C;   // 'L'
inline constexpr std::uint8_t cookieMagic1 = 0x43; // 'C'
inline constexpr std::uint8_t version = 2;
inline constexpr std::size_t maxPacket = 1200;    // what the wire plans for; readers take more
inline constexpr std::size_t maxDatagram = 65536; // the most any reader accepts

inline constexpr std::size_t signedHeader = 44;     // up to the payload
inline constexpr std::size_t signedTimeOffset = 36; // after magic, version, kind and signer key
inline constexpr std::size_t signatureSize = 64;
inline constexpr std::size_t signedOverhead = signedHeader + signatureSize; // 108
// Link frame: magic(2) kind(1) link u32(4) counter u32(4) payload code(12).
inline constexpr std::size_t linkHeader = 11;
inline constexpr std::size_t codeSize = 12;
inline constexpr std::size_t linkOverhead = linkHeader + codeSize; // 23
// Cookie packet: magic(2) version(1) cookie(16) echo u64(8).
inline constexpr std::size_t cookieLength = 16;
inline constexpr std::size_t cookiePacketSize = 27;

enum class SignedKind : std::uint8_t { hello = 1, welcome = 2, item = 3 };
std::optional<SignedKind> signedKindFromRaw(std::uint8_t raw);
inline std::uint8_t toRaw(SignedKind k) {
    return static_cast<std::uint8_t>(k);
}

enum class LinkKind : std::uint8_t {
    ping = 1,
    pong = 2,
    presence = 3,
    peers = 4,
    getPeers = 5,
    introduce = 6,
    introduced = 7,
    relay = 8,
    relayed = 9,
    relayFailed = 10,
    gossip = 11,
    summary = 12,
    ids = 13,
    want = 14,
    bye = 15,
    relayRequest = 16,
    relayGrant = 17,
    relayDenied = 18,
    ledgerOffer = 19,
    ledgerWant = 20,
    ledgerRecords = 21,
    ledgerAck = 22,
    ledgerDigests = 23,
    ledgerEntries = 24,
    ledgerBusy = 25,
};
std::optional<LinkKind> linkKindFromRaw(std::uint8_t raw);
inline std::uint8_t toRaw(LinkKind k) {
    return static_cast<std::uint8_t>(k);
}
// The archive-sync kinds.
inline bool isLedger(LinkKind k) {
    return k >= LinkKind::ledgerOffer && k <= LinkKind::ledgerBusy;
}

struct Signed {
    SignedKind kind = SignedKind::hello;
    Bytes sender; // 32 bytes
    std::uint64_t time = 0;
    Bytes payload;
    // The packet exactly as received: ids, archive records and signature checks use these bytes,
    // so they are never rebuilt from the fields.
    Bytes raw;

    bool operator==(const Signed&) const = default;
};

// A signed packet read in place: every view points into the packet it was read from, which must
// outlive it. For readers of many stored packets, which need no copies.
struct SignedView {
    SignedKind kind = SignedKind::hello;
    ByteView sender;
    std::uint64_t time = 0;
    ByteView payload;
    ByteView raw;
};

struct LinkFrame {
    LinkKind kind = LinkKind::ping;
    std::uint32_t link = 0;
    std::uint32_t counter = 0;
    Bytes payload;
    Bytes covered; // everything but the code
    Bytes code;

    bool isGenuine(const LinkSecret& secret) const;
    bool operator==(const LinkFrame&) const = default;
};

// A link frame read in place: the views point into the datagram it was read from and must not
// outlive it. For the receive path, which needs no copies.
struct LinkView {
    LinkKind kind = LinkKind::ping;
    std::uint32_t link = 0;
    std::uint32_t counter = 0;
    ByteView payload;
    ByteView covered; // everything but the code
    ByteView code;

    bool isGenuine(const LinkSecret& secret) const;
};

struct Cookie {
    Bytes cookie;
    std::uint64_t echo = 0;
};

// A signed packet; absent only when the identity could not sign, so nothing unsigned goes out.
std::optional<Bytes> seal(SignedKind kind, ByteView payload, const Identity& identity, std::uint64_t time);
// Parses without checking the signature.
std::optional<Signed> peek(ByteView packet);
// The signer's time stamp of a packet this node sealed or already peeked (so at least
// `signedHeader` bytes long).
inline std::uint64_t signedTime(ByteView packet) {
    return readBE<std::uint64_t>(packet, signedTimeOffset);
}
bool verify(const Signed& packet);
// The same as `peek` and `verify`, in place.
std::optional<SignedView> peekView(ByteView packet);
bool verify(const SignedView& packet);
// peek, then verify.
std::optional<Signed> open(ByteView packet);

// A link frame; absent only when the code could not be made, so nothing uncoded is sent.
std::optional<Bytes> seal(LinkKind kind, ByteView payload, std::uint32_t link, std::uint32_t counter,
                          const LinkSecret& secret);
// The same, for the payload `head` then `tail`, without joining them first.
std::optional<Bytes> seal(LinkKind kind, ByteView head, ByteView tail, std::uint32_t link,
                          std::uint32_t counter, const LinkSecret& secret);
// The same, written over `out` (whose buffer is kept for the next frame); false, with `out`
// holding no frame, when the code could not be made. Neither piece may lie within `out`.
bool sealInto(Bytes& out, LinkKind kind, ByteView head, ByteView tail, std::uint32_t link,
              std::uint32_t counter, const LinkSecret& secret);
// Parses without checking the code.
std::optional<LinkFrame> frame(ByteView packet);
// The same as `frame`, in place.
std::optional<LinkView> frameView(ByteView packet);

Bytes cookie(ByteView cookie, std::uint64_t echo);
std::optional<Cookie> readCookie(ByteView packet);

// Classification by the first two bytes, for sorting datagrams before any parse.
inline bool isSigned(ByteView d) {
    return d.size() >= 3 && d[0] == magic0 && d[1] == signedMagic1;
}
inline bool isLink(ByteView d) {
    return d.size() >= 3 && d[0] == magic0 && d[1] == linkMagic1;
}
inline bool isCookie(ByteView d) {
    return d.size() >= 3 && d[0] == magic0 && d[1] == cookieMagic1;
}

} // namespace Wire
} // namespace voveravu
