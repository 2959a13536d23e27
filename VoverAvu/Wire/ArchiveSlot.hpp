// The plain values the archive and its wire share: a record's slot, a slot with the version held
// there, and a digest over a set of them. Values only; safe on any thread.
#pragma once

#include "VoverAvu/Support/Bytes.hpp"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace voveravu {

// The key of an archived record: the first 16 bytes of SHA-256 over the label, the writer's key,
// the topic and the record's subject, as two big-endian halves. Ordered by hi, then lo, which is
// the byte order of `data()`.
struct ArchiveSlot {
    static constexpr std::size_t size = 16;
    static const ArchiveSlot zero;

    std::uint64_t hi = 0;
    std::uint64_t lo = 0;

    // A newer record of the same writer, topic and subject lands in the same slot and replaces the
    // older one. The writer's key and the subject go in unframed, so callers keep keys one length.
    static ArchiveSlot derive(ByteView writer, std::uint8_t topic, ByteView subject);
    // Exactly 16 bytes; any other length is absent.
    static std::optional<ArchiveSlot> fromData(ByteView data);

    Bytes data() const;
    void write(ByteWriter& out) const {
        out.u64(hi);
        out.u64(lo);
    }
    // The digest-tree leaf that holds the slot: the top 12 bits.
    int leaf() const { return static_cast<int>(hi >> 52); }
    // The following slot as a 128-bit number; absent after the last one.
    std::optional<ArchiveSlot> next() const;
    // 32 lower-case hex digits.
    std::string description() const;

    bool operator==(const ArchiveSlot&) const = default;
    auto operator<=>(const ArchiveSlot&) const = default;

    // Slots named by peers can be chosen to collide, so the table hash is keyed per process.
    struct Hash {
        std::size_t operator()(const ArchiveSlot& s) const noexcept;
    };
};
inline constexpr ArchiveSlot ArchiveSlot::zero{};

// The digest tree's shape: 16 top nodes, 256 mid nodes and 4096 leaves, a slot's leaf being its
// top 12 bits.
struct ArchiveTree {
    static constexpr int leafCount = 4096;
    static constexpr int midCount = 256;
    static constexpr int topCount = 16;
    static constexpr int fanOut = 16;
};

// A slot and the version of the record held there (the record's time).
struct ArchiveEntry {
    ArchiveSlot slot;
    std::uint64_t version = 0;
    bool operator==(const ArchiveEntry&) const = default;
    struct Hash {
        std::size_t operator()(const ArchiveEntry& e) const noexcept {
            return ArchiveSlot::Hash{}(e.slot) ^ (e.version * 0x9E3779B97F4A7C15ULL);
        }
    };
};

// Counts and sums wrap, so digests stay comparable however many records come and go.
struct ArchiveDigest {
    std::uint32_t count = 0;
    std::uint64_t sum = 0;
    bool operator==(const ArchiveDigest&) const = default;
};

} // namespace voveravu
