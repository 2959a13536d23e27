// The node's memory of signed gossip items: which ids it has met, which items it keeps (bounded by
// count, bytes and items per writer), grouped in time buckets and summarised per bucket by a count
// and an XOR of ids, so two linked nodes find what one of them lacks by exchanging summaries, id
// ranges and want lists. Each bucket keeps its count and XOR up to date as items come and go, so a
// summary costs one step per bucket whatever the buckets hold. A full store makes room rather than
// refuse the newcomer: channels nobody rides give up their oldest items first, then the channel
// holding most; an item it had no room for, or over its writer's limit, stays in its bucket as an
// id alone, so the store's summaries never ask peers for what it would refuse again. A plain value owned by
// the mesh node and used only on its queue.
#pragma once

#include "VoverAvu/Support/Bytes.hpp"

#include <bitset>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace voveravu {

class GossipStore {
public:
    // An item id: the first 8 bytes of SHA-256 of the signed packet, held as their big-endian value,
    // so numeric order is the byte order of the ids.
    using ID = std::uint64_t;
    static constexpr std::size_t idSize = 8;
    static constexpr ID firstID = 0;
    static constexpr ID lastID = ~ID{0};

    static constexpr std::size_t maxSummaryDigests = 80;
    static constexpr std::size_t maxRangeIDs = 255;

    struct Entry {
        SharedBytes raw;
        std::uint8_t channel = 0;
        bool everywhere = false;
        std::uint64_t time = 0; // the signer's stamp, milliseconds
        Bytes writer;
    };

    struct Digest {
        std::uint32_t bucket = 0;
        std::uint16_t count = 0;
        std::uint64_t checksum = 0;
        bool operator==(const Digest&) const = default;
    };

    // The ids of one bucket with from <= id < upTo, or id <= upTo when upTo is lastID.
    struct IDRange {
        std::uint32_t bucket = 0;
        ID from = firstID;
        ID upTo = lastID;
        std::vector<ID> ids;

        bool covers(ID id) const { return from <= id && (id < upTo || upTo == lastID); }
        bool operator==(const IDRange&) const = default;
    };

    struct Reconciled {
        std::vector<ID> send; // mine, which the other side lacks
        std::vector<ID> want; // theirs, which I have never met
        std::vector<ID> held; // mine they lack that I hold only as ids, with nothing to send
    };

    double keep;
    double bucketSeconds;
    double maxAhead = 120;
    std::int64_t maxEntries = 5000;
    std::int64_t maxPerWriter = 100;
    std::int64_t maxBytes = 4'000'000;
    // What the store may hold in memory: the kept items with their books (entryOverhead and
    // writerOverhead each), the marks (markOverhead each) and the ids of items it had no room for
    // (droppedOverhead each, besides their marks). A quarter of it is the marks' and those ids':
    // past it the oldest marks of items not kept go first.
    std::int64_t maxHeld = INT64_MAX;

    // Its hash and bucket nodes, shared buffer, writer, and its place in its channel's age order.
    static constexpr std::int64_t entryOverhead = 336;
    static constexpr std::int64_t writerOverhead = 128;
    static constexpr std::int64_t markOverhead = 56;     // its hash node and its place in the marks' order
    static constexpr std::int64_t droppedOverhead = 112; // its hash and bucket nodes, its place in order
    // Ids of items it had no room for, at most this many times maxEntries.
    static constexpr std::int64_t droppedPerEntry = 4;

    GossipStore(double keep, double bucketSeconds) : keep(keep), bucketSeconds(bucketSeconds) {}

    static ID id(ByteView raw);
    static ID idFromBytes(ByteView eightBytes) { return readBE<std::uint64_t>(eightBytes, 0); }
    static Bytes idBytes(ID id);

    std::int64_t count() const { return static_cast<std::int64_t>(entries_.size()); }
    std::int64_t bytes() const { return bytes_; }
    bool contains(ID id) const { return seen_.count(id) != 0; }
    const Entry* entry(ID id) const;
    SharedBytes raw(ID id) const;
    std::int64_t keptBy(const Bytes& writer) const;
    std::size_t seenCount() const { return seen_.size(); }
    // Ids of fresh durable items the store met and did not keep, for want of room or over their
    // writer's limit: counted in its digests and ranges as if kept, never sent, and never asked for
    // again while they would still be fresh.
    std::int64_t droppedCount() const { return static_cast<std::int64_t>(dropped_.size()); }
    bool dropped(ID id) const { return dropped_.count(id) != 0; }
    // Whether the id is in `bucket` as `channel` sees it: as a kept item or as one of those
    // (heldIn), or as one of those (droppedIn).
    bool heldIn(ID id, std::uint32_t bucket, std::uint8_t channel) const;
    bool droppedIn(ID id, std::uint32_t bucket, std::uint8_t channel) const;
    // Whether the id is in its bucket, as a kept item or as one of those.
    bool holds(ID id) const { return entries_.count(id) != 0 || dropped_.count(id) != 0; }
    // The channels the node's links ride. Until it is told, every channel counts as ridden.
    void setRidden(const std::bitset<256>& channels);
    // The memory the kept items, their books and the marks hold, as maxHeld counts it.
    std::int64_t held() const;

    // Notes the id as seen and keeps the item when it is durable, fresh and within its writer's
    // limit, making room for it when the store is full (see above). False only when the id had
    // been seen before: the result says "new", not "kept".
    bool insert(ID id, SharedBytes raw, std::uint8_t channel, bool everywhere, bool durable,
                std::uint64_t time, double now, const Bytes& writer);
    void prune(double now);

    std::uint32_t bucketOf(std::uint64_t timeMs) const;
    std::vector<Digest> summary(std::uint8_t channel, std::size_t limit) const;
    // The digest of one bucket as `channel` sees it: count and checksum 0 when it holds nothing.
    Digest digestOf(std::uint32_t bucket, std::uint8_t channel) const;
    std::vector<std::uint32_t> differing(const std::vector<Digest>& theirs, std::uint8_t channel) const;
    std::vector<ID> ids(std::uint32_t bucket, std::uint8_t channel) const;
    // The bucket's ids on the channel in ranges of `size`, at most `limit` of them (one empty range
    // when it holds none). Each bucket keeps the ids of each channel apart, and the walk reads only
    // those the channel sees, up to what is sent: answering costs the same however many ids the
    // bucket holds, on this channel or on others.
    std::vector<IDRange> ranges(std::uint32_t bucket, std::uint8_t channel, std::size_t size,
                                std::size_t limit = SIZE_MAX) const;
    // The same ranges handed to `send` one at a time as the walk makes them, the first opening at
    // `from` (an answer that goes on where an earlier one stopped); the walk ends at the first that
    // `send` refuses (false) or after `limit`. How many `send` took.
    std::size_t sendRanges(std::uint32_t bucket, std::uint8_t channel, std::size_t size, std::size_t limit,
                           const std::function<bool(const IDRange&)>& send, ID from = firstID) const;
    Reconciled reconcile(const IDRange& range, std::uint8_t channel) const;

    // Link payloads of summary, ids and want frames.
    static Bytes encodeSummary(const std::vector<Digest>& digests, std::uint8_t channel);
    static std::optional<std::pair<std::uint8_t, std::vector<Digest>>> decodeSummary(ByteView payload);
    static Bytes encodeRange(const IDRange& range, std::uint8_t channel);
    static std::optional<std::pair<std::uint8_t, IDRange>> decodeRange(ByteView payload);
    static Bytes encodeWanted(const std::vector<ID>& ids, std::size_t limit);
    static std::vector<ID> decodeWanted(ByteView payload);

private:
    // Ids in order, with their XOR.
    struct Lane {
        std::set<ID> ids;
        std::uint64_t checksum = 0;
    };
    // A bucket's ids, split so that each id is in one lane: the items of every channel in
    // `everywhere`, the others under their channel. What a channel sees (its digest, its ranges) is
    // `everywhere` and its own lane, so no walk reads another channel's ids.
    struct Bucket {
        Lane everywhere;
        std::map<std::uint8_t, Lane> channels;
        const Lane* laneOf(std::uint8_t channel) const;
        bool empty() const { return everywhere.ids.empty() && channels.empty(); }
    };
    class Visible;
    // The kept items of one channel, or of every channel (key everywhereShare), oldest first, with
    // what they hold (raw bytes and entryOverhead each).
    struct Share {
        std::int64_t held = 0;
        std::set<std::pair<std::uint64_t, ID>> byAge;
    };
    static constexpr std::uint16_t everywhereShare = 256;
    struct Dropped {
        std::uint64_t time = 0;
        std::uint8_t channel = 0;
        bool everywhere = false;
    };

    static std::optional<Digest> digest(std::uint32_t number, const Bucket& bucket, std::uint8_t channel);
    void remove(ID id);
    void addToLane(ID id, std::uint64_t time, std::uint8_t channel, bool everywhere);
    void removeFromLane(ID id, std::uint64_t time, std::uint8_t channel, bool everywhere);
    bool quiet(std::uint16_t share) const;
    bool fits(std::int64_t size, const Bytes& writer) const;
    std::optional<ID> roomFor(std::uint16_t share, std::int64_t weight, std::uint64_t time) const;
    void drop(ID id, std::uint64_t time, std::uint8_t channel, bool everywhere);
    void forgetDropped(ID id);
    std::int64_t itemsHeld() const;
    std::int64_t marksHeld() const;
    void trimMarks(std::int64_t room);
    void mark(ID id, double now);

    std::unordered_map<Bytes, std::int64_t, BytesHash> perWriter_;
    std::int64_t bytes_ = 0;
    std::unordered_map<ID, double> seen_;
    std::deque<ID> marked_; // the marks in the order they were made (some may be gone)
    std::unordered_map<ID, Entry> entries_;
    std::map<std::uint32_t, Bucket> buckets_;
    std::map<std::uint16_t, Share> shares_;
    std::unordered_map<ID, Dropped> dropped_;
    std::deque<ID> droppedOrder_; // in the order they were dropped (some may be gone)
    std::bitset<256> ridden_;
    bool riddenKnown_ = false;
};

} // namespace voveravu
