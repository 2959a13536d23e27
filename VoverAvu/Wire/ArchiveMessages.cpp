/*
 * Encodes archive messages into link payloads and decodes them again. List writers cut their input
 * to the message's maximum before writing the count byte, so count and contents agree and whatever
 * was cut is left to the caller. For fixed-size items the readers check the count and the bytes
 * behind it once, through readCount, and then read without testing again; records vary in length
 * and are checked one by one. The payload does not name its own message type, so the caller must
 * pick the matching reader.
 */
#include "VoverAvu/Wire/ArchiveMessages.hpp"

#include <algorithm>

namespace voveravu::ArchiveWire {

namespace {

void writeEntry(ByteWriter& w, const ArchiveEntry& e) {
    e.slot.write(w);
    w.u64(e.version);
}

std::optional<ArchiveSlot> readSlot(ByteReader& r) {
    auto hi = r.u64();
    if (!hi) return std::nullopt;
    auto lo = r.u64();
    if (!lo) return std::nullopt;
    return ArchiveSlot{*hi, *lo};
}

// The count byte, when it is at most `max` and that many items of `itemSize` bytes follow.
std::optional<std::size_t> readCount(ByteReader& r, std::size_t max, std::size_t itemSize) {
    // The count byte is already consumed here, so remaining() covers the items alone: a count of
    // 40 entries needs 40 x 24 = 960 more bytes.
    auto n = r.u8();
    if (!n || *n > max || r.remaining() < *n * itemSize) return std::nullopt;
    return *n;
}

// Call only with a count that readCount accepted for entrySize; the slots and versions are
// dereferenced untested.
std::vector<ArchiveEntry> readEntryList(ByteReader& r, std::size_t n) {
    std::vector<ArchiveEntry> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The caller has checked that n entries are there.
        const auto slot = readSlot(r);
        const auto version = r.u64();
        out.push_back({*slot, *version});
    }
    return out;
}

// A position names the parent of the 16 digests asked for. Level 2 is therefore the deepest: its
// 256 nodes cover 256 x 16 = 4096 leaves, and a leaf has no digests below it.
bool validPosition(std::uint8_t level, std::uint16_t node) {
    switch (level) {
    case 0:
        return node == 0;
    case 1:
        return node < ArchiveTree::topCount;
    case 2:
        return node < ArchiveTree::midCount;
    default:
        return false;
    }
}

} // namespace

// A full offer takes 1 + 40 x 24 = 961 bytes, within the 1177 of `room`. Raising maxOffer must
// keep that fit and stay within 255, the most the count byte holds.
Bytes offer(std::span<const ArchiveEntry> entries) {
    const std::size_t n = std::min(entries.size(), maxOffer);
    ByteWriter w(1 + n * entrySize);
    w.u8(static_cast<std::uint8_t>(n));
    for (std::size_t i = 0; i < n; ++i)
        writeEntry(w, entries[i]);
    return std::move(w).data();
}

Bytes want(std::span<const ArchiveSlot> slots) {
    const std::size_t n = std::min(slots.size(), maxWant);
    ByteWriter w(1 + n * slotSize);
    w.u8(static_cast<std::uint8_t>(n));
    for (std::size_t i = 0; i < n; ++i)
        slots[i].write(w);
    return std::move(w).data();
}

Packed records(std::span<const SharedBytes> raws) {
    ByteWriter w(room);
    // Holds the place of the count, which is known only after packing and is patched in at the
    // end.
    w.u8(0);
    // `written` goes to the receiver as the count, while `used` tells the caller how many records
    // to drop from its queue. They differ by the records skipped.
    std::size_t written = 0, used = 0;
    for (const SharedBytes& raw : raws) {
        if (written >= maxRecords) break;
        // A null pointer counts as length 0 and is skipped like an empty record.
        const std::size_t length = raw ? raw->size() : 0;
        // A record that cannot fit alone would block the queue forever; an empty one would make
        // the receiver refuse the whole payload. Neither is ever sent.
        if (length == 0 || 1 + 2 + length > room) {
            ++used;
            continue;
        }
        // Stops instead of trying smaller records further on, because `used` can only describe a
        // run from the front. Three records of 390 bytes fill the payload exactly, 1 + 3 x 392 =
        // 1177, and a fourth waits. The first sendable record fits by the test above, so a
        // non-empty input always uses up at least one record.
        if (w.size() + 2 + length > room) break;
        w.u16(static_cast<std::uint16_t>(length));
        w.bytes(*raw);
        ++written;
        ++used;
    }
    Bytes data = std::move(w).data();
    data[0] = static_cast<std::uint8_t>(written);
    return {std::move(data), used};
}

Bytes ack(std::span<const std::uint64_t> ids) {
    const std::size_t n = std::min(ids.size(), maxAck);
    ByteWriter w(1 + n * idSize);
    w.u8(static_cast<std::uint8_t>(n));
    for (std::size_t i = 0; i < n; ++i)
        w.u64(ids[i]);
    return std::move(w).data();
}

Bytes digests(const Digests& m) {
    ByteWriter w(m.isAnswer() ? digestsAnswerSize : digestsAskSize);
    w.u8(static_cast<std::uint8_t>(m.tag));
    w.u8(m.level);
    w.u16(m.node);
    if (m.isAnswer())
        for (std::size_t i = 0; i < 16; ++i) {
            // Missing digests go out as empty ones and those past the sixteenth are dropped, so an
            // answer keeps the fixed length readDigests needs.
            const ArchiveDigest d = i < m.digests.size() ? m.digests[i] : ArchiveDigest{};
            w.u32(d.count);
            w.u64(d.sum);
        }
    return std::move(w).data();
}

// An ask ends after the cursor, whatever `more` and `entries` hold. In an answer `more` is written
// as given, so the caller should page to maxEntries itself.
Bytes entries(const Entries& m) {
    const std::size_t n = m.isAnswer() ? std::min(m.entries.size(), maxEntries) : 0;
    ByteWriter w(entriesAskSize + (m.isAnswer() ? 2 + n * entrySize : 0));
    w.u8(static_cast<std::uint8_t>(m.tag));
    w.u16(m.leaf);
    m.cursor.write(w);
    if (m.isAnswer()) {
        w.u8(m.more ? 1 : 0);
        w.u8(static_cast<std::uint8_t>(n));
        for (std::size_t i = 0; i < n; ++i)
            writeEntry(w, m.entries[i]);
    }
    return std::move(w).data();
}

Bytes busy(Wire::LinkKind answering, std::uint16_t seconds) {
    ByteWriter w(busySize);
    w.u8(Wire::toRaw(answering));
    // A wait of 0 is sent as 1 second.
    w.u16(std::max<std::uint16_t>(seconds, 1));
    return std::move(w).data();
}

std::optional<std::vector<ArchiveEntry>> readOffer(ByteView payload) {
    ByteReader r(payload);
    const auto n = readCount(r, maxOffer, entrySize);
    if (!n) return std::nullopt;
    return readEntryList(r, *n);
}

std::optional<std::vector<ArchiveSlot>> readWant(ByteView payload) {
    ByteReader r(payload);
    const auto n = readCount(r, maxWant, slotSize);
    if (!n) return std::nullopt;
    std::vector<ArchiveSlot> out;
    out.reserve(*n);
    for (std::size_t i = 0; i < *n; ++i)
        out.push_back(*readSlot(r));
    return out;
}

// The first pass collects views into the payload, the second copies them out, so a bad last record
// costs no record buffers. A count of 0 gives an empty list, not a refusal.
std::optional<std::vector<SharedBytes>> readRecords(ByteView payload) {
    ByteReader r(payload);
    const auto n = r.u8();
    if (!n) return std::nullopt;
    // Check the whole payload before a single buffer is made for it.
    std::vector<ByteView> found;
    found.reserve(*n);
    for (int i = 0; i < *n; ++i) {
        const auto length = r.u16();
        if (!length || *length == 0) return std::nullopt;
        const auto raw = r.view(*length);
        if (!raw) return std::nullopt;
        found.push_back(*raw);
    }
    std::vector<SharedBytes> out;
    out.reserve(found.size());
    for (ByteView raw : found)
        out.push_back(share(toBytes(raw)));
    return out;
}

std::optional<std::vector<std::uint64_t>> readAck(ByteView payload) {
    ByteReader r(payload);
    const auto n = readCount(r, maxAck, idSize);
    if (!n) return std::nullopt;
    std::vector<std::uint64_t> out;
    out.reserve(*n);
    for (std::size_t i = 0; i < *n; ++i)
        out.push_back(*r.u64());
    return out;
}

std::optional<Digests> readDigests(ByteView payload) {
    ByteReader r(payload);
    const auto tag = r.u8(), level = r.u8();
    const auto node = r.u16();
    // The presence tests must come before the dereferences; the short-circuit relies on that
    // order.
    if (!tag || !level || !node || *tag > 1 || !validPosition(*level, *node)) return std::nullopt;
    if (*tag == 0) return Digests::ask(*level, *node);
    // One test for all 192 bytes lets the loop dereference each read.
    if (r.remaining() < 16 * digestSize) return std::nullopt;
    std::vector<ArchiveDigest> list;
    list.reserve(16);
    for (int i = 0; i < 16; ++i) {
        const auto count = r.u32();
        const auto sum = r.u64();
        list.push_back({*count, *sum});
    }
    return Digests::answer(*level, *node, std::move(list));
}

std::optional<Entries> readEntries(ByteView payload) {
    ByteReader r(payload);
    const auto tag = r.u8();
    if (!tag || *tag > 1) return std::nullopt;
    const auto leaf = r.u16();
    if (!leaf || *leaf >= ArchiveTree::leafCount) return std::nullopt;
    const auto cursor = readSlot(r);
    if (!cursor) return std::nullopt;
    if (*tag == 0) return Entries::ask(*leaf, *cursor);
    const auto more = r.u8();
    if (!more || *more > 1) return std::nullopt;
    const auto n = readCount(r, maxEntries, entrySize);
    if (!n) return std::nullopt;
    return Entries::answer(*leaf, *cursor, *more == 1, readEntryList(r, *n));
}

// The kind stays a raw byte, not checked against LinkKind, and seconds may be 0 here although
// busy() never writes that.
std::optional<Busy> readBusy(ByteView payload) {
    ByteReader r(payload);
    const auto kind = r.u8();
    const auto seconds = r.u16();
    if (!kind || !seconds) return std::nullopt;
    return Busy{*kind, *seconds};
}

} // namespace voveravu::ArchiveWire
