#include "VoverAvu/Gossip/GossipStore.hpp"

#include <algorithm>
#include <cmath>
#include <set>

namespace voveravu {

namespace {

// Seconds as a double to whole milliseconds, truncated and held inside the u64 range.
std::uint64_t toMillis(double seconds) {
    const double ms = seconds * 1000.0;
    if (!(ms > 0)) return 0;
    if (ms >= 18446744073709551615.0) return ~std::uint64_t{0};
    return static_cast<std::uint64_t>(ms);
}

} // namespace

GossipStore::ID GossipStore::id(ByteView raw) {
    return readBE<std::uint64_t>(sha256(raw), 0);
}

Bytes GossipStore::idBytes(ID id) {
    Bytes out;
    out.reserve(idSize);
    appendBE(out, id);
    return out;
}

const GossipStore::Entry* GossipStore::entry(ID id) const {
    auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : &it->second;
}

SharedBytes GossipStore::raw(ID id) const {
    auto e = entry(id);
    return e ? e->raw : nullptr;
}

std::int64_t GossipStore::keptBy(const Bytes& writer) const {
    auto it = perWriter_.find(writer);
    return it == perWriter_.end() ? 0 : it->second;
}

std::uint32_t GossipStore::bucketOf(std::uint64_t timeMs) const {
    const std::uint64_t width = std::max<std::uint64_t>(1, toMillis(bucketSeconds));
    return static_cast<std::uint32_t>(timeMs / width);
}

std::int64_t GossipStore::itemsHeld() const {
    return bytes_ + count() * entryOverhead + static_cast<std::int64_t>(perWriter_.size()) * writerOverhead;
}

std::int64_t GossipStore::marksHeld() const {
    return (static_cast<std::int64_t>(seen_.size()) - count()) * markOverhead +
           droppedCount() * droppedOverhead;
}

std::int64_t GossipStore::held() const {
    return itemsHeld() + count() * markOverhead + marksHeld();
}

// Makes `room` in the marks' quarter: the oldest marks of items not kept go first, with the ids
// of items dropped for room that they mark, then the ids dropped first.
void GossipStore::trimMarks(std::int64_t room) {
    if (maxHeld == INT64_MAX) return;
    while (marksHeld() + room > maxHeld / 4) {
        ID oldest = 0;
        if (!marked_.empty()) {
            oldest = marked_.front();
            marked_.pop_front();
        } else if (!droppedOrder_.empty()) {
            oldest = droppedOrder_.front();
            droppedOrder_.pop_front();
        } else {
            return;
        }
        if (entries_.count(oldest)) continue;
        forgetDropped(oldest);
        seen_.erase(oldest);
    }
}

void GossipStore::mark(ID id, double now) {
    // Marks of kept items stay with them; of the others the oldest make room.
    trimMarks(markOverhead);
    seen_.emplace(id, now);
    if (maxHeld != INT64_MAX) marked_.push_back(id);
}

void GossipStore::setRidden(const std::bitset<256>& channels) {
    ridden_ = channels;
    riddenKnown_ = true;
}

bool GossipStore::quiet(std::uint16_t share) const {
    return riddenKnown_ && share != everywhereShare && !ridden_.test(share);
}

bool GossipStore::fits(std::int64_t size, const Bytes& writer) const {
    if (count() >= maxEntries || bytes_ + size > maxBytes) return false;
    if (maxHeld == INT64_MAX) return true;
    // A kept item's mark is counted with it.
    const std::int64_t cost =
        size + entryOverhead + markOverhead + (keptBy(writer) == 0 ? writerOverhead : 0);
    return itemsHeld() + count() * markOverhead + cost <= maxHeld - maxHeld / 4;
}

// The item that makes room for a newcomer of `share`, holding `weight`, stamped `time`; none when
// the newcomer is the one to go. Items of channels nobody rides go first and a newcomer of such a
// channel takes room from those alone; within the channels a newcomer may take room from, the one
// holding most gives up its oldest item, and the newcomer's own channel only an item older than it.
std::optional<GossipStore::ID> GossipStore::roomFor(std::uint16_t share, std::int64_t weight,
                                                    std::uint64_t time) const {
    const Share* largest = nullptr;
    std::uint16_t largestKey = 0;
    bool quietOnly = false;
    for (const auto& [key, s] : shares_)
        if (quiet(key)) {
            if (!quietOnly || s.held > largest->held) largest = &s, largestKey = key;
            quietOnly = true;
        } else if (!quietOnly && (!largest || s.held > largest->held)) {
            largest = &s, largestKey = key;
        }
    if (!largest || (quiet(share) && !quietOnly)) return std::nullopt;
    if (quietOnly && !quiet(share)) return largest->byAge.begin()->second;
    auto own = shares_.find(share);
    if (largestKey != share && (own == shares_.end() || own->second.held + weight <= largest->held))
        return largest->byAge.begin()->second;
    if (own == shares_.end()) return largest->byAge.begin()->second;
    const auto& oldest = *own->second.byAge.begin();
    if (oldest.first < time) return oldest.second;
    return std::nullopt;
}

void GossipStore::addToLane(ID id, std::uint64_t time, std::uint8_t channel, bool everywhere) {
    Bucket& bucket = buckets_[bucketOf(time)];
    Lane& lane = everywhere ? bucket.everywhere : bucket.channels[channel];
    if (lane.ids.insert(id).second) lane.checksum ^= id;
}

void GossipStore::removeFromLane(ID id, std::uint64_t time, std::uint8_t channel, bool everywhere) {
    auto b = buckets_.find(bucketOf(time));
    if (b == buckets_.end()) return;
    Bucket& bucket = b->second;
    auto c = bucket.channels.end();
    Lane* lane = &bucket.everywhere;
    if (!everywhere) {
        c = bucket.channels.find(channel);
        lane = c == bucket.channels.end() ? nullptr : &c->second;
    }
    if (lane && lane->ids.erase(id)) {
        lane->checksum ^= id;
        // A channel's lane goes with its last item, so a bucket holds no more lanes than it has
        // channels with items.
        if (c != bucket.channels.end() && lane->ids.empty()) bucket.channels.erase(c);
        if (bucket.empty()) buckets_.erase(b);
    }
}

// Keeps the id of an item there was no room for in its bucket, in place of the item.
void GossipStore::drop(ID id, std::uint64_t time, std::uint8_t channel, bool everywhere) {
    const std::int64_t most = std::max<std::int64_t>(0, maxEntries) * droppedPerEntry;
    while (droppedCount() >= most && !droppedOrder_.empty()) {
        forgetDropped(droppedOrder_.front());
        droppedOrder_.pop_front();
    }
    if (droppedCount() >= most) return;
    trimMarks(droppedOverhead);
    // Its mark may have gone to make room; an id that is not marked is not kept as dropped either.
    if (!seen_.count(id)) return;
    addToLane(id, time, channel, everywhere);
    dropped_.emplace(id, Dropped{time, channel, everywhere});
    droppedOrder_.push_back(id);
}

void GossipStore::forgetDropped(ID id) {
    auto it = dropped_.find(id);
    if (it == dropped_.end()) return;
    removeFromLane(id, it->second.time, it->second.channel, it->second.everywhere);
    dropped_.erase(it);
}

bool GossipStore::insert(ID id, SharedBytes raw, std::uint8_t channel, bool everywhere, bool durable,
                         std::uint64_t time, double now, const Bytes& writer) {
    if (seen_.count(id)) return false;
    // A kept item is never counted twice, whatever became of its mark.
    if (entries_.count(id) || dropped_.count(id)) return false;
    mark(id, now);
    if (!durable || !raw) return true;
    const double age = now - static_cast<double>(time) / 1000.0;
    if (!(keep > age && age > -maxAhead)) return true;
    // Over its writer's limit it is dropped like an item there is no room for: which of a writer's
    // items a store keeps depends on what else it keeps, so its digests count them all alike.
    if (!writer.empty() && keptBy(writer) >= maxPerWriter) {
        drop(id, time, channel, everywhere);
        return true;
    }
    const auto size = static_cast<std::int64_t>(raw->size());
    // An item no emptying of the store could make room for.
    if (size > maxBytes || maxEntries < 1 ||
        (maxHeld != INT64_MAX &&
         size + entryOverhead + markOverhead + writerOverhead > maxHeld - maxHeld / 4))
        return true;
    const std::uint16_t share = everywhere ? everywhereShare : channel;
    const std::int64_t weight = size + entryOverhead;
    while (!fits(size, writer)) {
        const auto room = roomFor(share, weight, time);
        if (!room) {
            drop(id, time, channel, everywhere);
            return true;
        }
        const Entry& e = entries_.at(*room);
        const std::uint64_t t = e.time;
        const std::uint8_t c = e.channel;
        const bool all = e.everywhere;
        remove(*room);
        drop(*room, t, c, all);
    }
    bytes_ += size;
    ++perWriter_[writer];
    addToLane(id, time, channel, everywhere);
    Share& own = shares_[share];
    own.held += weight;
    own.byAge.emplace(time, id);
    entries_.emplace(id, Entry{std::move(raw), channel, everywhere, time, writer});
    return true;
}

void GossipStore::remove(ID id) {
    auto it = entries_.find(id);
    if (it == entries_.end()) return;
    const Entry& e = it->second;
    const auto size = static_cast<std::int64_t>(e.raw->size());
    bytes_ -= size;
    auto w = perWriter_.find(e.writer);
    if (w != perWriter_.end() && --w->second <= 0) perWriter_.erase(w);
    removeFromLane(id, e.time, e.channel, e.everywhere);
    if (auto s = shares_.find(e.everywhere ? everywhereShare : e.channel); s != shares_.end()) {
        s->second.held -= size + entryOverhead;
        s->second.byAge.erase({e.time, id});
        if (s->second.byAge.empty()) shares_.erase(s);
    }
    entries_.erase(it);
}

void GossipStore::prune(double now) {
    const std::uint64_t cutoff = toMillis(std::max(0.0, now - keep));
    std::vector<ID> expired;
    for (const auto& [id, e] : entries_)
        if (e.time < cutoff) expired.push_back(id);
    for (ID id : expired)
        remove(id);
    expired.clear();
    for (const auto& [id, d] : dropped_)
        if (d.time < cutoff) expired.push_back(id);
    for (ID id : expired)
        forgetDropped(id);
    // A mark lives at least as long as its entry: an item stamped ahead of our clock is kept for up
    // to keep + maxAhead after we met it, and met again without its mark it would be counted twice.
    // The mark of an item dropped for room lives as long as its id is kept in its place.
    std::erase_if(seen_, [&](const auto& kv) {
        if (entries_.count(kv.first) || dropped_.count(kv.first)) return false;
        return !(180 > now - kv.second);
    });
    std::erase_if(marked_, [&](ID id) { return !seen_.count(id); });
    std::erase_if(droppedOrder_, [&](ID id) { return !dropped_.count(id); });
}

const GossipStore::Lane* GossipStore::Bucket::laneOf(std::uint8_t channel) const {
    auto it = channels.find(channel);
    return it == channels.end() ? nullptr : &it->second;
}

// What a channel sees of a bucket, in id order: its lane and the lane of every channel, merged as
// the walk goes, from a first id on.
class GossipStore::Visible {
public:
    Visible(const Bucket& bucket, std::uint8_t channel, ID from = firstID)
        : a_(bucket.everywhere.ids.lower_bound(from)), aEnd_(bucket.everywhere.ids.end()) {
        if (const Lane* own = bucket.laneOf(channel)) {
            b_ = own->ids.lower_bound(from);
            bEnd_ = own->ids.end();
        } else {
            b_ = bEnd_ = bucket.everywhere.ids.end();
        }
    }
    // The next id, or false at the end.
    bool next(ID& id) {
        const bool haveA = a_ != aEnd_, haveB = b_ != bEnd_;
        if (!haveA && !haveB) return false;
        // The lanes hold different ids, so the smaller head is the next.
        if (haveA && (!haveB || *a_ < *b_))
            id = *a_++;
        else
            id = *b_++;
        return true;
    }

private:
    std::set<ID>::const_iterator a_, aEnd_, b_, bEnd_;
};

std::optional<GossipStore::Digest> GossipStore::digest(std::uint32_t number, const Bucket& bucket,
                                                       std::uint8_t channel) {
    std::uint64_t count = bucket.everywhere.ids.size();
    std::uint64_t checksum = bucket.everywhere.checksum;
    if (const Lane* own = bucket.laneOf(channel)) {
        count += own->ids.size();
        checksum ^= own->checksum;
    }
    if (count == 0) return std::nullopt;
    // A bucket holds at most maxEntries ids; the count field is what the wire carries.
    return Digest{number, static_cast<std::uint16_t>(std::min<std::uint64_t>(count, 0xFFFF)), checksum};
}

GossipStore::Digest GossipStore::digestOf(std::uint32_t bucket, std::uint8_t channel) const {
    auto it = buckets_.find(bucket);
    if (it == buckets_.end()) return Digest{bucket, 0, 0};
    return digest(bucket, it->second, channel).value_or(Digest{bucket, 0, 0});
}

bool GossipStore::heldIn(ID id, std::uint32_t bucket, std::uint8_t channel) const {
    if (auto e = entries_.find(id); e != entries_.end())
        return bucketOf(e->second.time) == bucket && (e->second.everywhere || e->second.channel == channel);
    return droppedIn(id, bucket, channel);
}

bool GossipStore::droppedIn(ID id, std::uint32_t bucket, std::uint8_t channel) const {
    auto it = dropped_.find(id);
    return it != dropped_.end() && bucketOf(it->second.time) == bucket &&
           (it->second.everywhere || it->second.channel == channel);
}

std::vector<GossipStore::Digest> GossipStore::summary(std::uint8_t channel, std::size_t limit) const {
    std::vector<Digest> out;
    for (auto it = buckets_.rbegin(); it != buckets_.rend() && out.size() < limit; ++it)
        if (auto d = digest(it->first, it->second, channel)) out.push_back(*d);
    return out;
}

std::vector<std::uint32_t> GossipStore::differing(const std::vector<Digest>& theirs,
                                                  std::uint8_t channel) const {
    std::map<std::uint32_t, Digest> mine, other;
    for (const auto& d : summary(channel, 48))
        mine.emplace(d.bucket, d);
    for (const auto& d : theirs)
        other.emplace(d.bucket, d); // the first digest of a bucket counts
    std::set<std::uint32_t, std::greater<>> out;
    for (const auto& [bucket, d] : other) {
        auto m = mine.find(bucket);
        if (m == mine.end() || !(m->second == d)) out.insert(bucket);
    }
    for (const auto& [bucket, d] : mine)
        if (!other.count(bucket)) out.insert(bucket);
    return {out.begin(), out.end()};
}

std::vector<GossipStore::ID> GossipStore::ids(std::uint32_t bucket, std::uint8_t channel) const {
    std::vector<ID> out;
    auto it = buckets_.find(bucket);
    if (it == buckets_.end()) return out;
    Visible walk(it->second, channel);
    for (ID id; walk.next(id);)
        out.push_back(id);
    return out;
}

std::vector<GossipStore::IDRange> GossipStore::ranges(std::uint32_t bucket, std::uint8_t channel,
                                                      std::size_t size, std::size_t limit) const {
    std::vector<IDRange> out;
    sendRanges(bucket, channel, size, limit, [&](const IDRange& range) {
        out.push_back(range);
        return true;
    });
    return out;
}

std::size_t GossipStore::sendRanges(std::uint32_t bucket, std::uint8_t channel, std::size_t size,
                                    std::size_t limit, const std::function<bool(const IDRange&)>& send,
                                    ID from) const {
    if (limit == 0) return 0;
    auto b = buckets_.find(bucket);
    if (b == buckets_.end()) return send(IDRange{bucket, from, lastID, {}}) ? 1 : 0;
    size = std::max<std::size_t>(size, 1);
    std::size_t sent = 0;
    // A range is closed by the first id past it, which opens the next; the walk reads no further
    // than the id that closes the last range sent.
    IDRange range{bucket, from, lastID, {}};
    range.ids.reserve(std::min(size, maxRangeIDs));
    Visible walk(b->second, channel, from);
    for (ID id; walk.next(id);) {
        if (range.ids.size() == size) {
            range.upTo = id;
            if (!send(range)) return sent;
            if (++sent == limit) return sent;
            range.from = id;
            range.upTo = lastID;
            range.ids.clear();
        }
        range.ids.push_back(id);
    }
    return send(range) ? sent + 1 : sent;
}

GossipStore::Reconciled GossipStore::reconcile(const IDRange& range, std::uint8_t channel) const {
    Reconciled out;
    std::vector<ID> theirs = range.ids;
    std::sort(theirs.begin(), theirs.end());
    if (auto b = buckets_.find(range.bucket); b != buckets_.end()) {
        Visible walk(b->second, channel, range.from);
        // An id held in place of an item there was no room for has nothing to send.
        for (ID id; walk.next(id) && range.covers(id);)
            if (!std::binary_search(theirs.begin(), theirs.end(), id))
                (entries_.count(id) ? out.send : out.held).push_back(id);
    }
    theirs.erase(std::unique(theirs.begin(), theirs.end()), theirs.end());
    for (ID id : theirs)
        if (!contains(id)) out.want.push_back(id);
    return out;
}

Bytes GossipStore::encodeSummary(const std::vector<Digest>& digests, std::uint8_t channel) {
    const std::size_t n = std::min(digests.size(), maxSummaryDigests);
    ByteWriter w(2 + 14 * n);
    w.u8(channel);
    w.u8(static_cast<std::uint8_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        w.u32(digests[i].bucket);
        w.u16(digests[i].count);
        w.u64(digests[i].checksum);
    }
    return std::move(w).data();
}

std::optional<std::pair<std::uint8_t, std::vector<GossipStore::Digest>>>
GossipStore::decodeSummary(ByteView payload) {
    ByteReader r(payload);
    auto channel = r.u8();
    auto n = channel ? r.u8() : std::nullopt;
    if (!n) return std::nullopt;
    if (r.remaining() < 14u * *n) return std::nullopt;
    std::vector<Digest> digests(*n);
    for (auto& d : digests)
        d = Digest{*r.u32(), *r.u16(), *r.u64()};
    return std::make_pair(*channel, std::move(digests));
}

Bytes GossipStore::encodeRange(const IDRange& range, std::uint8_t channel) {
    const std::size_t n = std::min(range.ids.size(), maxRangeIDs);
    ByteWriter w(22 + 8 * n);
    w.u8(channel);
    w.u32(range.bucket);
    w.u64(range.from);
    w.u64(range.upTo);
    w.u8(static_cast<std::uint8_t>(n));
    for (std::size_t i = 0; i < n; ++i)
        w.u64(range.ids[i]);
    return std::move(w).data();
}

std::optional<std::pair<std::uint8_t, GossipStore::IDRange>> GossipStore::decodeRange(ByteView payload) {
    ByteReader r(payload);
    auto channel = r.u8();
    auto bucket = r.u32();
    auto from = r.u64();
    auto upTo = r.u64();
    auto n = r.u8();
    if (!channel || !bucket || !from || !upTo || !n) return std::nullopt;
    if (r.remaining() < 8u * *n) return std::nullopt;
    IDRange range{*bucket, *from, *upTo, {}};
    range.ids.reserve(*n);
    for (int i = 0; i < *n; ++i)
        range.ids.push_back(*r.u64());
    return std::make_pair(*channel, std::move(range));
}

Bytes GossipStore::encodeWanted(const std::vector<ID>& ids, std::size_t limit) {
    const std::size_t n = std::min({ids.size(), limit, std::size_t{255}});
    ByteWriter w(1 + 8 * n);
    w.u8(static_cast<std::uint8_t>(n));
    for (std::size_t i = 0; i < n; ++i)
        w.u64(ids[i]);
    return std::move(w).data();
}

std::vector<GossipStore::ID> GossipStore::decodeWanted(ByteView payload) {
    ByteReader r(payload);
    std::vector<ID> out;
    auto n = r.u8();
    if (!n) return out;
    for (int i = 0; i < *n; ++i) {
        auto id = r.u64();
        if (!id) break;
        out.push_back(*id);
    }
    return out;
}

} // namespace voveravu
