/*
 * Turns peer lists, gossip items, handshakes and the small link payloads into bytes and back.
 * Fields carry no tags, so writer and reader must take them in exactly the same order, and a
 * change to one side needs the same change to the other. Writers put a filler in place of a
 * wrongly sized field so that later fields keep their offsets; readers hand back an absent value
 * at the first field they can't accept. Gossip items arrive inside signed packets, which are
 * parsed through the envelope functions before the item itself is read. Nothing here keeps state
 * between calls.
 */
#include "VoverAvu/Wire/Messages.hpp"

#include "VoverAvu/Wire/Envelope.hpp"

#include <algorithm>
#include <bit>

namespace voveravu {

// Relies on the roles being numbered without gaps from 0 and on `relay` being the highest: 2 is
// accepted, 3 is absent. A role added above it needs this bound moved.
std::optional<NodeRole> nodeRoleFromRaw(std::uint8_t raw) {
    if (raw > toRaw(NodeRole::relay)) return std::nullopt;
    return static_cast<NodeRole>(raw);
}

namespace {

// A 32-bit float that is not NaN or infinite (all exponent bits set).
std::optional<float> finiteFloat(ByteReader& r) {
    return r.float32();
}

// Reads `count` tagged endpoints; absent when one cannot be read. Unusable ones are dropped.
bool readEndpoints(ByteReader& r, std::size_t count, std::vector<Endpoint>& out) {
    // An unusable endpoint is still read in full, so the reader stands at the next field
    // afterwards; `out` may therefore end up with fewer than `count` entries.
    for (std::size_t i = 0; i < count; ++i) {
        if (r.isAtEnd()) return false;
        auto e = Endpoint::fromReader(r);
        if (!e) return false;
        if (e->isUsable()) out.push_back(*e);
    }
    return true;
}

} // namespace

bool PeerEntry::write(ByteWriter& w) const {
    if (key.size() != keySize) return false;
    w.bytes(key);
    // Role and relay mark share a byte: the top bit is `relays`, the low seven the role. A relay
    // (2) that relays gives 0x82, which the reader splits back into 2 and true.
    w.u8(static_cast<std::uint8_t>((relays ? 0x80 : 0) | toRaw(role)));
    w.u8(channel);
    w.float32(position);
    // The count written is the capped one, since the reader refuses an entry that claims more than
    // `maxEndpoints`. Endpoints past the cap are left out.
    const std::size_t n = std::min(endpoints.size(), maxEndpoints);
    w.u8(static_cast<std::uint8_t>(n));
    for (std::size_t i = 0; i < n; ++i)
        endpoints[i].write(w);
    return true;
}

std::optional<PeerEntry> PeerEntry::fromReader(ByteReader& r) {
    PeerEntry e;
    auto key = r.bytes(keySize);
    if (!key) return std::nullopt;
    e.key = std::move(*key);
    auto flags = r.u8();
    if (!flags) return std::nullopt;
    auto role = nodeRoleFromRaw(*flags & 0x7F);
    if (!role) return std::nullopt;
    e.role = *role;
    e.relays = (*flags & 0x80) != 0;
    auto channel = r.u8();
    if (!channel) return std::nullopt;
    e.channel = *channel;
    auto position = finiteFloat(r);
    if (!position) return std::nullopt;
    e.position = *position;
    auto count = r.u8();
    if (!count || *count > maxEndpoints) return std::nullopt;
    if (!readEndpoints(r, *count, e.endpoints)) return std::nullopt;
    return e;
}

// Each entry is written to a scratch buffer first, so its size is known before it joins the list
// and no half entry is ever left at the end. An entry without endpoints takes 39 bytes: with a
// limit of 100 the list grows from 1 to 40 to 79 bytes, a third entry would make 118, and the
// result holds two.
PeerEntry::Encoded PeerEntry::encode(const std::vector<PeerEntry>& entries, std::int64_t limit) {
    ByteWriter out(512);
    // Holds the place of the count, which is known only after the loop.
    out.u8(0);
    int count = 0;
    for (const auto& entry : entries) {
        if (count >= static_cast<int>(maxEntries)) break;
        ByteWriter scratch(64);
        // An entry with a bad key is passed over without being counted, while one that doesn't fit
        // ends the list, even if a later one would be small enough.
        if (!entry.write(scratch)) continue;
        // Compared as signed numbers, so a negative limit admits no entry instead of turning into
        // a huge one.
        if (static_cast<std::int64_t>(out.size() + scratch.size()) > limit) break;
        out.bytes(scratch.data());
        ++count;
    }
    Bytes data = std::move(out).data();
    data[0] = static_cast<std::uint8_t>(count);
    return {std::move(data), count};
}

std::vector<PeerEntry> PeerEntry::decode(ByteView data) {
    std::vector<PeerEntry> out;
    ByteReader r(data);
    auto n = r.u8();
    if (!n) return out;
    for (int i = 0; i < *n; ++i) {
        auto e = fromReader(r);
        // Entries vary in length, so after a damaged one the start of the next can't be found.
        // Those already read are kept.
        if (!e) break;
        out.push_back(std::move(*e));
    }
    return out;
}

Bytes GossipItem::encoded() const {
    ByteWriter w(body.size() + (to ? 40 : 8));
    w.u8(topic);
    // `scope` must not hold the recipient bit itself: without `to`, the reader would take the
    // first 32 bytes of the body for a recipient. A durable item (4) with a recipient is written
    // as 6.
    w.u8(static_cast<std::uint8_t>(to ? (scope | Scope::recipientFlag) : scope));
    w.u8(channel);
    if (to) {
        if (to->size() == recipientSize)
            w.bytes(*to);
        else
            w.bytes(Bytes(recipientSize, 0));
    }
    w.bytes(body);
    return std::move(w).data();
}

std::optional<GossipItem::View> GossipItem::view(ByteView data) {
    if (data.size() < 3) return std::nullopt;
    View item;
    item.topic = data[0];
    item.channel = data[2];
    item.scope = static_cast<std::uint8_t>(data[1] & ~Scope::recipientFlag);
    std::size_t at = 3;
    if (data[1] & Scope::recipientFlag) {
        // The subtraction can't wrap, as at least 3 bytes are known to be there. With the flag
        // set, 35 bytes is the shortest item, and its body is empty.
        if (data.size() - at < recipientSize) return std::nullopt;
        item.to = data.subspan(at, recipientSize);
        at += recipientSize;
    }
    item.body = data.subspan(at);
    return item;
}

std::optional<GossipItem> GossipItem::fromBytes(ByteView data) {
    const auto v = view(data);
    if (!v) return std::nullopt;
    GossipItem item;
    item.topic = v->topic;
    item.channel = v->channel;
    item.scope = v->scope;
    if (v->to) item.to = Bytes(v->to->begin(), v->to->end());
    item.body.assign(v->body.begin(), v->body.end());
    return item;
}

namespace {
std::optional<OpenedItem> openItem(ByteView raw, bool check) {
    auto s = Wire::peek(raw);
    // The kind is tested before the signature, so a packet of another kind costs no signature
    // check.
    if (!s || s->kind != Wire::SignedKind::item) return std::nullopt;
    if (check && !Wire::verify(*s)) return std::nullopt;
    auto item = GossipItem::fromBytes(s->payload);
    if (!item) return std::nullopt;
    return OpenedItem{std::move(s->sender), s->time, std::move(*item)};
}
} // namespace

std::optional<OpenedItem> GossipItem::open(ByteView raw) {
    return openItem(raw, true);
}

// The writer returned here is only what the packet claims, as its signature is not checked.
std::optional<OpenedItem> GossipItem::peek(ByteView raw) {
    return openItem(raw, false);
}

namespace HandshakeFlag {
constexpr std::uint8_t position = 1 << 0;
constexpr std::uint8_t relays = 1 << 1;
constexpr std::uint8_t seen = 1 << 2;
constexpr std::uint8_t cookie = 1 << 3;
constexpr std::uint8_t withheld = 1 << 4;
constexpr std::uint8_t archives = 1 << 5;
constexpr std::uint8_t ledgerClient = 1 << 6;
} // namespace HandshakeFlag

Bytes Handshake::encoded() const {
    // A withheld profile still goes out as an empty blob, so the cookie after it is found in the
    // same way.
    const Bytes& profile = withheld ? Bytes{} : card.profile;
    ByteWriter w(profile.size() + 160);
    w.u8(toRaw(card.role));
    w.u64(card.pow);
    w.string(card.network);
    w.string(card.app);
    if (exchange.size() == exchangeSize)
        w.bytes(exchange);
    else
        w.bytes(Bytes(exchangeSize, 0));
    w.u32(linkSalt);
    w.u8(channel);
    std::uint8_t flags = 0;
    if (position) flags |= HandshakeFlag::position;
    if (relays) flags |= HandshakeFlag::relays;
    if (seen) flags |= HandshakeFlag::seen;
    if (cookie) flags |= HandshakeFlag::cookie;
    if (withheld) flags |= HandshakeFlag::withheld;
    if (archives) flags |= HandshakeFlag::archives;
    if (ledgerClient) flags |= HandshakeFlag::ledgerClient;
    w.u8(flags);
    // Written even when there is no position; the flag is what tells a missing position from a
    // real 0.
    w.float32(position.value_or(0));
    const std::size_t n = std::min(addresses.size(), maxAddresses);
    w.u8(static_cast<std::uint8_t>(n));
    for (std::size_t i = 0; i < n; ++i)
        addresses[i].write(w);
    w.u64(echo);
    if (seen) seen->write(w);
    w.blob(profile);
    // The cookie has no length of its own: a longer one is cut to 16 bytes, and the reader needs
    // all 16.
    if (cookie) w.bytes(ByteView(*cookie).first(std::min(cookie->size(), cookieSize)));
    return std::move(w).data();
}

std::optional<Handshake> Handshake::fromBytes(ByteView data) {
    ByteReader r(data);
    Handshake h;
    auto role = r.u8();
    if (!role) return std::nullopt;
    auto parsedRole = nodeRoleFromRaw(*role);
    if (!parsedRole) return std::nullopt;
    h.card.role = *parsedRole;
    auto pow = r.u64();
    if (!pow) return std::nullopt;
    h.card.pow = *pow;
    auto network = r.string();
    if (!network) return std::nullopt;
    auto app = r.string();
    if (!app) return std::nullopt;
    h.card.network = std::move(*network);
    h.card.app = std::move(*app);
    auto exchange = r.bytes(exchangeSize);
    if (!exchange) return std::nullopt;
    h.exchange = std::move(*exchange);
    auto salt = r.u32();
    if (!salt) return std::nullopt;
    h.linkSalt = *salt;
    auto channel = r.u8();
    auto flags = channel ? r.u8() : std::nullopt;
    // Tests whether the bytes were there, not their values: channel 0 and a flags byte of 0 are
    // both valid.
    if (!channel || !flags) return std::nullopt;
    h.channel = *channel;
    auto position = finiteFloat(r);
    if (!position) return std::nullopt;
    if (*flags & HandshakeFlag::position) h.position = *position;
    auto count = r.u8();
    if (!count || *count > maxAddresses) return std::nullopt;
    if (!readEndpoints(r, *count, h.addresses)) return std::nullopt;
    auto echo = r.u64();
    if (!echo) return std::nullopt;
    h.echo = *echo;
    // Optional fields are read only when their flag is set, in the order they were written: `seen`
    // before the profile, the cookie after it.
    if (*flags & HandshakeFlag::seen) {
        auto seen = Endpoint::fromReader(r);
        if (!seen) return std::nullopt;
        h.seen = *seen;
    }
    auto profile = r.blob();
    if (!profile) return std::nullopt;
    h.card.profile = std::move(*profile);
    if (*flags & HandshakeFlag::cookie) {
        auto cookie = r.bytes(cookieSize);
        if (!cookie) return std::nullopt;
        h.cookie = std::move(*cookie);
    }
    h.relays = *flags & HandshakeFlag::relays;
    h.withheld = *flags & HandshakeFlag::withheld;
    h.archives = *flags & HandshakeFlag::archives;
    h.ledgerClient = *flags & HandshakeFlag::ledgerClient;
    return h;
}

// The order of the keys matters: swapping receiver and sender gives another id, so both ends must
// name the same receiver for a given direction. A digest starting 01 02 03 04 gives 0x01020304.
std::uint32_t Handshake::linkID(std::uint32_t salt, ByteView receiver, ByteView sender) {
    Bytes input;
    input.reserve(4 + receiver.size() + sender.size());
    appendBE(input, salt);
    input.insert(input.end(), receiver.begin(), receiver.end());
    input.insert(input.end(), sender.begin(), sender.end());
    return readBE<std::uint32_t>(sha256(input), 0);
}

Bytes Presence::encode(std::uint8_t channel, float position, ByteView data) {
    ByteWriter w(headerSize + data.size());
    w.u8(channel);
    w.float32(position);
    w.bytes(data);
    return std::move(w).data();
}

std::optional<Presence> Presence::fromBytes(ByteView payload) {
    ByteReader r(payload);
    const auto channel = r.u8();
    const auto position = r.float32();
    if (!channel || !position) return std::nullopt;
    // A payload of exactly 5 bytes is valid and leaves the data empty.
    return Presence{*channel, *position, r.rest()};
}

Bytes RelayGrant::encoded() const {
    ByteWriter w(size);
    w.u32(allowance);
    w.u16(seconds);
    return std::move(w).data();
}

std::optional<RelayGrant> RelayGrant::fromBytes(ByteView payload) {
    ByteReader r(payload);
    const auto allowance = r.u32();
    const auto seconds = r.u16();
    // Only missing bytes are refused; an allowance or a duration of 0 is returned as it stands.
    if (!allowance || !seconds) return std::nullopt;
    return RelayGrant{*allowance, *seconds};
}

Bytes Pong::answering(ByteView ping, std::uint64_t time) {
    ByteWriter w(size);
    // The ping's bytes are copied without being read as a number. A 5-byte ping gives a 13-byte
    // answer, which `fromBytes` refuses because 5 bytes remain where the time needs 8.
    w.bytes(ping.first(std::min<std::size_t>(8, ping.size())));
    w.u64(time);
    return std::move(w).data();
}

Bytes Pong::encoded() const {
    ByteWriter w(size);
    w.u64(echo);
    w.u64(time);
    return std::move(w).data();
}

std::optional<Pong> Pong::fromBytes(ByteView payload) {
    ByteReader r(payload);
    const auto echo = r.u64();
    const auto time = r.u64();
    if (!echo || !time) return std::nullopt;
    return Pong{*echo, *time};
}

} // namespace voveravu
