// The key two linked nodes agree on in their greeting, the 12-byte codes that authenticate each
// link frame with it, and the per-link window that refuses replayed frame counters. Plain values:
// secrets may be used on any thread; a ReplayWindow belongs to one peer record on the node's queue.
#pragma once

#include "VoverAvu/Crypto/Primitives.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace voveravu {

// This side's exchange key for one greeting; its public key travels in the handshake.
struct LinkExchange {
    ExchangeKey privateKey;

    static LinkExchange generate() { return LinkExchange{ExchangeKey::generate()}; }
    const Key32& publicKey() const { return privateKey.publicKey(); }
};

struct LinkSecret {
    static constexpr std::size_t codeSize = 12;
    using Code = std::array<std::uint8_t, codeSize>;

    Key32 key{};
    // True on the side with the higher node ID (and on both when the IDs are equal); it picks the
    // direction byte of this side's codes, so a frame reflected back to its sender fails there.
    bool outbound = false;

    // This side's secret of the link. Absent when the other side's exchange key is unusable (not
    // 32 bytes, or of small order) or a key-derivation step fails; the link is then not formed.
    static std::optional<LinkSecret> fromExchange(const LinkExchange& mine, ByteView theirExchange,
                                                  ByteView myID, ByteView theirID);
    // A secret with its code context keyed once for `key`; copies share the context, and it goes
    // with the last of them. A secret whose key is changed in place keys afresh for every code.
    static LinkSecret keyed(const Key32& key, bool outbound);

    // The code this side attaches to `data`. Absent only when the HMAC fails; the frame is then
    // not sent.
    std::optional<Code> code(ByteView data) const;
    // Whether `code` is the code the other side attaches to `data`. The comparison takes the same
    // time wherever the bytes differ.
    bool verify(ByteView code, ByteView data) const;

    // The keyed context its codes use (empty when it keys afresh), for tests to see it go.
    std::weak_ptr<const KeyedHmac> keyedContext() const { return keyed_; }

    bool operator==(const LinkSecret& other) const { return key == other.key && outbound == other.outbound; }

private:
    std::optional<Code> codeWithDirection(bool outboundDirection, ByteView data) const;

    std::shared_ptr<const KeyedHmac> keyed_;
};

// The 64 most recent frame counters of one link. Counters never wrap: after 2^32 - 1 every counter
// is too old, and the link must be keyed anew.
struct ReplayWindow {
    std::uint32_t highest = 0;
    std::uint64_t seen = 0; // bit i: counter highest - i was accepted
    bool started = false;

    // True, recording the counter, when it is new; false and the window unchanged when it repeats
    // or lies 64 or more below the highest.
    bool accept(std::uint32_t counter);

    bool operator==(const ReplayWindow&) const = default;
};

} // namespace voveravu
