// The payloads of the seven archive link kinds: offers, wants, records, acknowledgements, digest and
// entry listings for catch-up, and busy answers. Writers fit one link frame and never fail; readers
// take a payload whole or refuse it whole. Pure functions; safe on any thread.
#pragma once

#include "VoverAvu/Support/Bytes.hpp"
#include "VoverAvu/Wire/ArchiveSlot.hpp"
#include "VoverAvu/Wire/Envelope.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace voveravu::ArchiveWire {

// Layouts, all integers big-endian:
//   slot 16 (hi, lo) | entry 24 (slot, version u64) | digest 12 (count u32, sum u64) | id 8
//   offer   n u8, n entries            want n u8, n slots          ack n u8, n ids
//   records n u8, n x (length u16, raw)
//   digests tag u8 (0 ask, 1 answer), level u8, node u16, answer: 16 digests
//   entries tag u8, leaf u16, cursor slot, answer: more u8, n u8, n entries
//   busy    refused link kind u8, seconds u16
inline constexpr std::size_t room = Wire::maxPacket - Wire::linkOverhead; // 1177
inline constexpr std::size_t maxOffer = 40;
inline constexpr std::size_t maxWant = 70;
inline constexpr std::size_t maxAck = 140;
inline constexpr std::size_t maxEntries = 40;
inline constexpr std::size_t maxRecords = 255;
inline constexpr std::size_t slotSize = ArchiveSlot::size;
inline constexpr std::size_t entrySize = slotSize + 8;
inline constexpr std::size_t digestSize = 12;
inline constexpr std::size_t idSize = 8;
inline constexpr std::size_t digestsAskSize = 4;
inline constexpr std::size_t digestsAnswerSize = digestsAskSize + 16 * digestSize; // 196
inline constexpr std::size_t entriesAskSize = 3 + slotSize;                        // 19
inline constexpr std::size_t busySize = 3;

enum class Tag : std::uint8_t { ask = 0, answer = 1 };

// Ask for the 16 digests under one node of the tree, or answer with them.
struct Digests {
    Tag tag = Tag::ask;
    std::uint8_t level = 0;
    std::uint16_t node = 0;
    std::vector<ArchiveDigest> digests; // answer only

    static Digests ask(std::uint8_t level, std::uint16_t node) { return {Tag::ask, level, node, {}}; }
    static Digests answer(std::uint8_t level, std::uint16_t node, std::vector<ArchiveDigest> digests) {
        return {Tag::answer, level, node, std::move(digests)};
    }
    bool isAnswer() const { return tag == Tag::answer; }
    bool operator==(const Digests&) const = default;
};

// Ask for one leaf's entries from a cursor slot on, or answer with a page of them.
struct Entries {
    Tag tag = Tag::ask;
    std::uint16_t leaf = 0;
    ArchiveSlot cursor;
    bool more = false;                 // answer only
    std::vector<ArchiveEntry> entries; // answer only

    static Entries ask(std::uint16_t leaf, const ArchiveSlot& cursor) {
        return {Tag::ask, leaf, cursor, false, {}};
    }
    static Entries answer(std::uint16_t leaf, const ArchiveSlot& cursor, bool more,
                          std::vector<ArchiveEntry> entries) {
        return {Tag::answer, leaf, cursor, more, std::move(entries)};
    }
    bool isAnswer() const { return tag == Tag::answer; }
    bool operator==(const Entries&) const = default;
};

struct Busy {
    std::uint8_t kind = 0;
    std::uint16_t seconds = 0;
    bool operator==(const Busy&) const = default;
};

struct Packed {
    Bytes data;
    std::size_t count = 0; // records used up from the front: written, or skipped as unsendable
};

Bytes offer(std::span<const ArchiveEntry> entries);
Bytes want(std::span<const ArchiveSlot> slots);
// Packs from the front until the next record would overflow `room`. Records that can never be sent
// (too large even alone, or empty) are skipped and counted as used up.
Packed records(std::span<const SharedBytes> raws);
Bytes ack(std::span<const std::uint64_t> ids);
Bytes digests(const Digests& message);
Bytes entries(const Entries& message);
Bytes busy(Wire::LinkKind answering, std::uint16_t seconds);

std::optional<std::vector<ArchiveEntry>> readOffer(ByteView payload);
std::optional<std::vector<ArchiveSlot>> readWant(ByteView payload);
// Each record gets a buffer of its own, which the archive then shares.
std::optional<std::vector<SharedBytes>> readRecords(ByteView payload);
std::optional<std::vector<std::uint64_t>> readAck(ByteView payload);
std::optional<Digests> readDigests(ByteView payload);
std::optional<Entries> readEntries(ByteView payload);
std::optional<Busy> readBusy(ByteView payload);

} // namespace voveravu::ArchiveWire
