// The node's memory of signed gossip items: which ids it has met, which items it keeps (bounded by
// count, bytes and items per writer), grouped in time buckets and summarised per bucket by a count
// and an XOR of ids, so two linked nodes find what one of them lacks by exchanging summaries, id
// ranges and want lists. Each bucket keeps its count and XOR up to date as items come and go, so a
// summary costs one step per bucket whatever the buckets hold. A plain value owned by the mesh node
// and used only on its queue.
#pragma once

#include "VoverAvu/Support/Bytes.hpp"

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
    };

    double keep;
    double bucketSeconds;
    double maxAhead = 120;
    std::int64_t maxEntries = 5000;
    std::int64_t maxPerWriter = 100;
    std::int64_t maxBytes = 4'000'000;
    // What the store may hold in memory: the kept items with their books (entryOverhead and
    // writerOverhead each) and the marks (markOverhead each). A quarter of it is the marks': past
    // it the oldest marks of items not kept go first.
    std::int64_t maxHeld = INT64_MAX;

    static constexpr std::int64_t entryOverhead = 288; // its hash and bucket nodes, shared buffer, writer
    static constexpr std::int64_t writerOverhead = 128;
    static constexpr std::int64_t markOverhead = 56; // its hash node and its place in the marks' order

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
    // The memory the kept items, their books and the marks hold, as maxHeld counts it.
    std::int64_t held() const;

    // Notes the id as seen and keeps the item when it is durable, fresh and within the limits.
    // False only when the id had been seen before: the result says "new", not "kept".
    bool insert(ID id, SharedBytes raw, std::uint8_t channel, bool everywhere, bool durable,
                std::uint64_t time, double now, const Bytes& writer);
    void prune(double now);

    std::uint32_t bucketOf(std::uint64_t timeMs) const;
    std::vector<Digest> summary(std::uint8_t channel, std::size_t limit) const;
    std::vector<std::uint32_t> differing(const std::vector<Digest>& theirs, std::uint8_t channel) const;
    std::vector<ID> ids(std::uint32_t bucket, std::uint8_t channel) const;
    // The bucket's ids on the channel in ranges of `size`, at most `limit` of them (one empty range
    // when it holds none). Each bucket keeps the ids of each channel apart, and the walk reads only
    // those the channel sees, up to what is sent: answering costs the same however many ids the
    // bucket holds, on this channel or on others.
    std::vector<IDRange> ranges(std::uint32_t bucket, std::uint8_t channel, std::size_t size,
                                std::size_t limit = SIZE_MAX) const;
    // The same ranges handed to `send` one at a time as the walk makes them; the walk ends at the
    // first that `send` refuses (false) or after `limit`. How many `send` took.
    std::size_t sendRanges(std::uint32_t bucket, std::uint8_t channel, std::size_t size, std::size_t limit,
                           const std::function<bool(const IDRange&)>& send) const;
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

    static std::optional<Digest> digest(std::uint32_t number, const Bucket& bucket, std::uint8_t channel);
    void remove(ID id);
    std::int64_t itemsHeld() const;
    std::int64_t marksAllowed() const;
    void mark(ID id, double now);

    std::unordered_map<Bytes, std::int64_t, BytesHash> perWriter_;
    std::int64_t bytes_ = 0;
    std::unordered_map<ID, double> seen_;
    std::deque<ID> marked_; // the marks in the order they were made (some may be gone)
    std::unordered_map<ID, Entry> entries_;
    std::map<std::uint32_t, Bucket> buckets_;
};

} // namespace voveravu
