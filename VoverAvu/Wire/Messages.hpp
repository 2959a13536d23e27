// The payloads that travel inside the envelopes and that several parts of the node read: node
// cards and roles, the handshake of hello and welcome, peer entries and peer lists, and gossip
// items. Decoders give an absent value on any shortage or bad field; writers never fail.
#pragma once

#include "VoverAvu/Addressing/Endpoint.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace voveravu {

enum class NodeRole : std::uint8_t { peer = 0, observer = 1, relay = 2 };
std::optional<NodeRole> nodeRoleFromRaw(std::uint8_t raw);
inline std::uint8_t toRaw(NodeRole r) {
    return static_cast<std::uint8_t>(r);
}

struct NodeCard {
    NodeRole role = NodeRole::peer;
    std::string network;
    std::string app;
    std::uint64_t pow = 0;
    Bytes profile; // the owner's own card bytes, opaque here

    bool operator==(const NodeCard&) const = default;
};

struct PeerEntry {
    static constexpr std::size_t keySize = 32;
    static constexpr std::size_t maxEndpoints = 3;
    static constexpr std::size_t maxEntries = 255;

    Bytes key;
    NodeRole role = NodeRole::peer;
    bool relays = false;
    std::uint8_t channel = 0;
    float position = 0;
    std::vector<Endpoint> endpoints;

    // Appends one entry; an entry whose key is not 32 bytes is not written at all (its bytes would
    // shift every later field), and the result says whether it was.
    bool write(ByteWriter& writer) const;
    // Reads one entry; unusable endpoints are skipped, a bad field makes the whole entry absent.
    static std::optional<PeerEntry> fromReader(ByteReader& reader);

    struct Encoded {
        Bytes data;
        int count = 0;
    };
    // A peer list of at most `limit` bytes (the count byte always fits) with at most 255 entries,
    // stopping at the first entry that would overflow the limit.
    static Encoded encode(const std::vector<PeerEntry>& entries, std::int64_t limit);
    // The entries of a peer list, up to the first damaged one.
    static std::vector<PeerEntry> decode(ByteView data);

    bool operator==(const PeerEntry&) const = default;
};

struct OpenedItem;

struct GossipItem {
    // Scope bits; bit 1 (value 2) marks a recipient in the encoding and is never a scope member.
    struct Scope {
        static constexpr std::uint8_t everywhere = 1;
        static constexpr std::uint8_t recipientFlag = 2;
        static constexpr std::uint8_t durable = 4;
    };
    static constexpr std::size_t recipientSize = 32;

    std::uint8_t topic = 0;
    std::uint8_t scope = 0;
    std::uint8_t channel = 0;
    std::optional<Bytes> to;
    Bytes body;

    bool isEverywhere() const { return scope & Scope::everywhere; }
    bool isDurable() const { return scope & Scope::durable; }

    // A recipient that is not 32 bytes is written as 32 zero bytes; callers that publish refuse
    // such an item first (see `hasValidRecipient`).
    Bytes encoded() const;
    bool hasValidRecipient() const { return !to || to->size() == recipientSize; }
    static std::optional<GossipItem> fromBytes(ByteView data);
    // The same read in place: the views point into `data`, which must outlive them.
    struct View {
        std::uint8_t topic = 0;
        std::uint8_t scope = 0;
        std::uint8_t channel = 0;
        std::optional<ByteView> to;
        ByteView body;
    };
    static std::optional<View> view(ByteView data);

    // A signed item packet: verified (`open`) or only parsed (`peek`). Neither looks at the time.
    static std::optional<OpenedItem> open(ByteView raw);
    static std::optional<OpenedItem> peek(ByteView raw);

    bool operator==(const GossipItem&) const = default;
};

// A signed item packet read back: its signer, its time stamp and the item.
struct OpenedItem {
    Bytes writer;
    std::uint64_t time = 0;
    GossipItem item;
};

struct Handshake {
    static constexpr std::size_t maxAddresses = 4;
    static constexpr std::size_t exchangeSize = 32;
    static constexpr std::size_t cookieSize = 16;

    NodeCard card;
    Bytes exchange;
    std::uint32_t linkSalt = 0;
    std::uint8_t channel = 0;
    std::optional<float> position;
    bool relays = false;
    std::vector<Endpoint> addresses;
    std::uint64_t echo = 0;
    std::optional<Endpoint> seen;
    std::optional<Bytes> cookie;
    bool withheld = false;
    bool archives = false;
    bool ledgerClient = false;

    Bytes encoded() const;
    static std::optional<Handshake> fromBytes(ByteView data);

    // The id of frames on a link: the first 4 bytes of SHA-256(salt, receiver key, sender key).
    static std::uint32_t linkID(std::uint32_t salt, ByteView receiver, ByteView sender);

    bool operator==(const Handshake&) const = default;
};

// The owner's presence as sent to each linked peer. Layout: channel u8 | position f32 | the owner's
// presence bytes to the end.
struct Presence {
    static constexpr std::size_t headerSize = 5;

    std::uint8_t channel = 0;
    float position = 0;
    Bytes data;

    static Bytes encode(std::uint8_t channel, float position, ByteView data);
    Bytes encoded() const { return encode(channel, position, data); }
    // Absent when shorter than the header or when the position is NaN or infinite.
    static std::optional<Presence> fromBytes(ByteView payload);

    bool operator==(const Presence&) const = default;
};

// A relay's grant of a seat: the frames per second it allows, and how many seconds the seat lasts
// unless renewed. Layout: allowance u32 | seconds u16; bytes beyond are ignored.
struct RelayGrant {
    static constexpr std::size_t size = 6;

    std::uint32_t allowance = 0;
    std::uint16_t seconds = 0;

    Bytes encoded() const;
    static std::optional<RelayGrant> fromBytes(ByteView payload);

    bool operator==(const RelayGrant&) const = default;
};

// The answer to a ping: the ping's first 8 bytes echoed, then the answerer's wall clock in
// milliseconds. Layout: echo u64 | time u64; bytes beyond are ignored.
struct Pong {
    static constexpr std::size_t size = 16;

    std::uint64_t echo = 0;
    std::uint64_t time = 0;

    // The answer to `ping`; a ping shorter than 8 bytes is echoed whole, and the pong is then too
    // short to be read as one.
    static Bytes answering(ByteView ping, std::uint64_t time);
    Bytes encoded() const;
    static std::optional<Pong> fromBytes(ByteView payload);

    bool operator==(const Pong&) const = default;
};

} // namespace voveravu
