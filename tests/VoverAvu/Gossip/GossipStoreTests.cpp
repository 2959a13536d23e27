#include "VoverAvu/Gossip/GossipStore.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <map>
#include <set>

using namespace voveravu;
using ID = GossipStore::ID;

namespace {

const Bytes writerA(32, 0xAA);

SharedBytes rawOf(std::uint64_t n, std::size_t size = 150) {
    Bytes b(size, 0);
    appendBE(b, n);
    return share(std::move(b));
}

// Inserts a durable item stamped `timeMs` on `channel`; returns its id.
ID put(GossipStore& s, std::uint64_t n, std::uint64_t timeMs, double now, std::uint8_t channel = 1,
       bool everywhere = false, const Bytes& writer = writerA) {
    auto raw = rawOf(n);
    const ID id = GossipStore::id(*raw);
    s.insert(id, raw, channel, everywhere, true, timeMs, now, writer);
    return id;
}

} // namespace

TEST(GossipStore, IdIsTheHeadOfSha256) {
    const Bytes packet = toBytes("abc");
    EXPECT_EQ(GossipStore::idBytes(GossipStore::id(packet)), *fromHex("ba7816bf8f01cfea"));
}

TEST(GossipStore, InsertRules) {
    GossipStore s(1200, 30);
    const double now = 10000;
    const auto t = static_cast<std::uint64_t>(now * 1000);
    auto raw = rawOf(1);
    const ID id = GossipStore::id(*raw);
    EXPECT_TRUE(s.insert(id, raw, 1, false, true, t, now, writerA));
    EXPECT_FALSE(s.insert(id, raw, 1, false, true, t, now + 5, writerA));
    EXPECT_EQ(s.count(), 1);

    // Not durable: seen, never kept, and a durable copy later is already seen.
    auto raw2 = rawOf(2);
    const ID id2 = GossipStore::id(*raw2);
    EXPECT_TRUE(s.insert(id2, raw2, 1, false, false, t, now, writerA));
    EXPECT_TRUE(s.contains(id2));
    EXPECT_FALSE(s.entry(id2));
    EXPECT_FALSE(s.insert(id2, raw2, 1, false, true, t, now, writerA));

    struct Case {
        double ageSeconds;
        bool kept;
    };
    const Case ages[] = {{-121, false}, {-119, true}, {1200, false}, {1199.9, true}};
    std::uint64_t n = 100;
    for (const auto& c : ages) {
        auto r = rawOf(++n);
        const ID i = GossipStore::id(*r);
        const auto stamp = static_cast<std::uint64_t>((now - c.ageSeconds) * 1000);
        EXPECT_TRUE(s.insert(i, r, 1, false, true, stamp, now, Bytes{}));
        EXPECT_EQ(s.entry(i) != nullptr, c.kept) << c.ageSeconds;
    }
}

TEST(GossipStore, PerWriterAndSizeLimits) {
    GossipStore s(1200, 30);
    const double now = 5000;
    const auto t = static_cast<std::uint64_t>(now * 1000);
    for (int i = 0; i < 100; ++i)
        put(s, static_cast<std::uint64_t>(i), t, now);
    EXPECT_EQ(s.keptBy(writerA), 100);
    auto raw = rawOf(1000);
    EXPECT_TRUE(s.insert(GossipStore::id(*raw), raw, 1, false, true, t, now, writerA));
    EXPECT_FALSE(s.entry(GossipStore::id(*raw)));
    const ID anon = put(s, 1001, t, now, 1, false, Bytes{});
    EXPECT_TRUE(s.entry(anon));

    GossipStore small(1200, 30);
    small.maxBytes = 300;
    EXPECT_TRUE(small.entry(put(small, 1, t, now)));
    EXPECT_FALSE(small.entry(put(small, 2, t, now))); // 158 + 158 > 300
    EXPECT_EQ(small.bytes(), 158);
    small.maxEntries = 1;
    small.maxBytes = 1'000'000;
    EXPECT_FALSE(small.entry(put(small, 3, t, now)));
}

TEST(GossipStore, PruneExpiresEntriesAndForgetsSeenIds) {
    GossipStore s(1200, 30);
    s.prune(1000); // cutoff 0: nothing to do
    const double now = 2000;
    const ID atCutoff = put(s, 1, 800'000, 1500); // the cutoff at 2000 s is 800,000 ms
    const ID older = put(s, 2, 799'999, 1500);
    const auto bucketOfOlder = s.bucketOf(799'999);
    EXPECT_EQ(s.count(), 2);
    s.prune(now);
    EXPECT_TRUE(s.entry(atCutoff));
    EXPECT_FALSE(s.entry(older));
    EXPECT_TRUE(s.ids(bucketOfOlder, 1).empty() || bucketOfOlder == s.bucketOf(800'000));
    EXPECT_FALSE(s.contains(older)); // met 500 s before with no entry left

    auto lone = rawOf(9);
    s.insert(GossipStore::id(*lone), lone, 1, false, false, 0, now, writerA);
    s.prune(now + 179.9);
    EXPECT_TRUE(s.contains(GossipStore::id(*lone)));
    s.prune(now + 180);
    EXPECT_FALSE(s.contains(GossipStore::id(*lone)));
    EXPECT_FALSE(s.contains(older));

    // Met at 3000 s, stamped 100 s ahead: kept until 4300 s, so its mark outlives keep + 60 s and
    // meeting it again 1,265 s later is no new item and counts nothing twice.
    GossipStore k(1200, 30);
    auto again = rawOf(5);
    const ID kept = GossipStore::id(*again);
    EXPECT_TRUE(k.insert(kept, again, 1, false, true, 3'100'000, 3000, writerA));
    k.prune(3000 + 1260);
    EXPECT_TRUE(k.contains(kept));
    EXPECT_FALSE(k.insert(kept, again, 1, false, true, 3'100'000, 3000 + 1265, writerA));
    EXPECT_EQ(k.bytes(), 158);
    EXPECT_EQ(k.keptBy(writerA), 1);
    k.prune(4400);
    EXPECT_EQ(k.count(), 0);
    EXPECT_EQ(k.bytes(), 0);
    EXPECT_EQ(k.keptBy(writerA), 0);
    EXPECT_FALSE(k.contains(kept)); // expired, and met more than 180 s ago
}

// Random inserts (new items stamped from long past to beyond maxAhead, and items met again), prunes
// and range comparisons: the store's counts always agree with the entries it holds.
TEST(GossipStore, CountsMatchEntriesAfterAnySequence) {
    SplitMix64 rng(27);
    const std::vector<Bytes> writers = {writerA, Bytes(32, 0xBB), Bytes{}};
    struct Item {
        SharedBytes raw;
        ID id;
        std::uint64_t time;
        std::uint8_t channel;
        std::size_t writer;
    };
    for (int run = 0; run < 4; ++run) {
        GossipStore s(1200, 30);
        s.maxPerWriter = 40;
        s.maxEntries = 100;
        s.maxBytes = 100 * 180;
        std::vector<Item> pool;
        double now = 10'000;
        for (int step = 0; step < 1500; ++step) {
            const auto pick = rng.nextBelow(10);
            if (pick < 3 || pool.empty()) {
                auto raw = rawOf(rng.next(), 100 + rng.nextBelow(80));
                const ID id = GossipStore::id(*raw);
                const auto time = static_cast<std::uint64_t>((now + rng.nextDouble(-1300, 130)) * 1000);
                Item item{std::move(raw), id, time, static_cast<std::uint8_t>(1 + rng.nextBelow(2)),
                          static_cast<std::size_t>(rng.nextBelow(3))};
                if (pool.size() < 150)
                    pool.push_back(item);
                else
                    pool[rng.nextBelow(pool.size())] = item;
                s.insert(item.id, item.raw, item.channel, false, true, item.time, now, writers[item.writer]);
            } else if (pick < 6) {
                const Item& item = pool[rng.nextBelow(pool.size())];
                s.insert(item.id, item.raw, item.channel, false, true, item.time, now, writers[item.writer]);
            } else if (pick < 9) {
                now += rng.nextDouble(0, 30);
                s.prune(now);
            } else {
                for (std::uint8_t channel : {1, 2})
                    for (auto bucket : s.differing({}, channel))
                        for (const auto& range : s.ranges(bucket, channel, 7))
                            s.reconcile(range, channel);
            }
            // Every kept item, reached through its bucket: entries, bytes, writers and digests agree.
            // The buckets also hold the ids of items dropped for room, and nothing else.
            std::int64_t count = 0, bytes = 0, summarised = 0, dropped = 0;
            std::vector<std::int64_t> perWriter(writers.size(), 0);
            for (std::uint8_t channel : {1, 2}) {
                for (const auto& d : s.summary(channel, 1000)) {
                    summarised += d.count;
                    for (ID id : s.ids(d.bucket, channel)) {
                        if (s.dropped(id)) {
                            ASSERT_FALSE(s.entry(id));
                            ASSERT_TRUE(s.contains(id)) << "a dropped id must be marked seen";
                            ++dropped;
                            continue;
                        }
                        const auto* e = s.entry(id);
                        ASSERT_TRUE(e);
                        ASSERT_TRUE(s.contains(id)) << "a kept id must be marked seen";
                        ++count;
                        bytes += static_cast<std::int64_t>(e->raw->size());
                        ++perWriter[static_cast<std::size_t>(
                            std::find(writers.begin(), writers.end(), e->writer) - writers.begin())];
                    }
                }
            }
            ASSERT_EQ(s.count(), count) << "step " << step;
            ASSERT_EQ(s.droppedCount(), dropped) << "step " << step;
            ASSERT_EQ(summarised, count + dropped) << "step " << step;
            ASSERT_EQ(s.bytes(), bytes) << "step " << step;
            for (std::size_t w = 0; w < writers.size(); ++w)
                ASSERT_EQ(s.keptBy(writers[w]), perWriter[w]) << "step " << step;
        }
    }
}

TEST(GossipStore, DigestsPerChannel) {
    GossipStore s(1200, 30);
    const double now = 100;
    const ID a = put(s, 1, 90'000, now, 3);
    const ID b = put(s, 2, 91'000, now, 3);
    const ID c = put(s, 3, 92'000, now, 9, true);
    put(s, 4, 30'000, now, 5); // a bucket with only another channel's item
    const auto s3 = s.summary(3, 48);
    ASSERT_EQ(s3.size(), 1u);
    EXPECT_EQ(s3[0].bucket, 3u);
    EXPECT_EQ(s3[0].count, 3);
    EXPECT_EQ(s3[0].checksum, a ^ b ^ c);
    const auto s4 = s.summary(4, 48);
    ASSERT_EQ(s4.size(), 1u);
    EXPECT_EQ(s4[0].count, 1);

    std::vector<GossipStore::Digest> theirs = {{1, 1, 42}};
    EXPECT_EQ(s.differing(theirs, 3), (std::vector<std::uint32_t>{3, 1}));
    EXPECT_TRUE(s.differing(s3, 3).empty());
    EXPECT_EQ(s.differing({}, 3), (std::vector<std::uint32_t>{3}));
}

TEST(GossipStore, RangesAndReconcile) {
    GossipStore s(1e9, 30);
    s.maxPerWriter = 1000;
    const double now = 100;
    for (int i = 0; i < 250; ++i)
        put(s, static_cast<std::uint64_t>(i), 60'000, now);
    const auto ids = s.ids(2, 1);
    ASSERT_EQ(ids.size(), 250u);
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    const auto r = s.ranges(2, 1, 120);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].from, GossipStore::firstID);
    EXPECT_EQ(r[0].upTo, ids[120]);
    EXPECT_EQ(r[0].ids.size(), 120u);
    EXPECT_EQ(r[1].from, ids[120]);
    EXPECT_EQ(r[1].upTo, ids[240]);
    EXPECT_EQ(r[2].from, ids[240]);
    EXPECT_EQ(r[2].upTo, GossipStore::lastID);
    EXPECT_EQ(r[2].ids.size(), 10u);
    const auto empty = s.ranges(7, 1, 120);
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_TRUE(empty[0].ids.empty());
    // A limit gives the first ranges unchanged, the last one closed at the next id.
    for (std::size_t limit : {1u, 2u, 3u, 9u})
        EXPECT_EQ(s.ranges(2, 1, 120, limit),
                  std::vector<GossipStore::IDRange>(r.begin(), r.begin() + std::min<std::size_t>(limit, 3)));
    EXPECT_TRUE(s.ranges(2, 1, 120, 0).empty());

    GossipStore::IDRange closed{0, 5, GossipStore::lastID, {}};
    EXPECT_TRUE(closed.covers(GossipStore::lastID));
    GossipStore::IDRange open{0, 5, 9, {}};
    EXPECT_FALSE(open.covers(9));
    EXPECT_TRUE(open.covers(5));

    // The middle range, as the other side sees it, missing one of mine and holding one unknown id.
    auto theirs = r[1];
    const ID missing = theirs.ids[3];
    theirs.ids.erase(theirs.ids.begin() + 3);
    theirs.ids.push_back(ids[120] + 1);
    const auto rec = s.reconcile(theirs, 1);
    EXPECT_EQ(rec.send, std::vector<ID>{missing});
    EXPECT_EQ(rec.want, std::vector<ID>{ids[120] + 1});
}

TEST(GossipStore, Codecs) {
    EXPECT_FALSE(GossipStore::decodeSummary(*fromHex("07")));
    auto empty = GossipStore::decodeSummary(*fromHex("0700"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->first, 7);
    EXPECT_TRUE(empty->second.empty());
    std::vector<GossipStore::Digest> many(100, GossipStore::Digest{1, 2, 3});
    const Bytes enc = GossipStore::encodeSummary(many, 4);
    EXPECT_EQ(enc.size(), 2u + 14 * 80);
    EXPECT_EQ(enc[1], 80);
    Bytes cut(enc.begin(), enc.begin() + 2 + 14 * 3);
    cut[1] = 3;
    EXPECT_TRUE(GossipStore::decodeSummary(cut));
    cut.pop_back();
    EXPECT_FALSE(GossipStore::decodeSummary(cut));
    // Byte layout of one digest.
    EXPECT_EQ(hex(GossipStore::encodeSummary({{0x01020304, 0x0506, 0x0708090A0B0C0D0EULL}}, 9)),
              "0901010203040506"
              "0708090a0b0c0d0e");

    GossipStore::IDRange range{77, 0x10, GossipStore::lastID, {1, 2, 3}};
    const Bytes renc = GossipStore::encodeRange(range, 5);
    EXPECT_EQ(renc.size(), 22u + 24);
    auto rdec = GossipStore::decodeRange(renc);
    ASSERT_TRUE(rdec);
    EXPECT_EQ(rdec->first, 5);
    EXPECT_EQ(rdec->second, range);
    for (std::size_t n = 0; n < renc.size(); ++n)
        EXPECT_FALSE(GossipStore::decodeRange(ByteView(renc).first(n))) << n;

    const Bytes wanted = GossipStore::encodeWanted({1, 2, 3, 4, 5}, 3);
    EXPECT_EQ(wanted.size(), 25u);
    EXPECT_EQ(GossipStore::decodeWanted(wanted), (std::vector<ID>{1, 2, 3}));
    Bytes partial = GossipStore::encodeWanted({1, 2, 3, 4, 5}, 5);
    partial.resize(1 + 8 * 3 + 4);
    EXPECT_EQ(GossipStore::decodeWanted(partial), (std::vector<ID>{1, 2, 3}));
    EXPECT_TRUE(GossipStore::decodeWanted({}).empty());
}

// Two stores with random overlapping contents converge through the wire codecs alone.
TEST(GossipStore, ReconciliationConverges) {
    SplitMix64 rng(7);
    for (int round = 0; round < 5; ++round) {
        GossipStore a(1e6, 30), b(1e6, 30);
        for (auto* s : {&a, &b}) {
            s->maxPerWriter = 1'000'000;
            s->maxEntries = 1'000'000;
            s->maxBytes = 1'000'000'000;
        }
        const double now = 100'000;
        std::vector<SharedBytes> packets;
        const int total = 800 + static_cast<int>(rng.nextBelow(800));
        for (int i = 0; i < total; ++i) {
            auto raw = rawOf(rng.next(), 40);
            const auto stamp = static_cast<std::uint64_t>((now - rng.nextDouble(0, 600)) * 1000);
            const auto pick = rng.nextBelow(10);
            const ID id = GossipStore::id(*raw);
            if (pick != 0) a.insert(id, raw, 1, false, true, stamp, now, writerA);
            if (pick != 1) b.insert(id, raw, 1, false, true, stamp, now, writerA);
            packets.push_back(raw);
        }
        // What a node does with a gossip item it is sent: insert with the original stamp.
        std::map<ID, std::uint64_t> stamps;
        for (auto* s : {&a, &b})
            for (auto bucket : s->differing({}, 1))
                for (ID id : s->ids(bucket, 1))
                    stamps[id] = s->entry(id)->time;
        auto deliver = [&](GossipStore& to, const GossipStore& from, ID id) {
            to.insert(id, from.raw(id), 1, false, true, stamps[id], now, writerA);
        };
        int messages = 0;
        for (int pass = 0; pass < 4; ++pass) {
            for (auto [x, y] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
                // x sends its summary; y answers with ranges of the differing buckets.
                const auto summary =
                    GossipStore::decodeSummary(GossipStore::encodeSummary(x->summary(1, 48), 1));
                ++messages;
                for (auto bucket : y->differing(summary->second, 1))
                    for (const auto& range : y->ranges(bucket, 1, 120)) {
                        auto decoded = GossipStore::decodeRange(GossipStore::encodeRange(range, 1));
                        ++messages;
                        const auto rec = x->reconcile(decoded->second, 1);
                        for (ID id : rec.send)
                            deliver(*y, *x, id);
                        auto wanted = GossipStore::decodeWanted(GossipStore::encodeWanted(rec.want, 130));
                        if (!rec.want.empty()) ++messages;
                        for (ID id : wanted)
                            deliver(*x, *y, id);
                    }
            }
        }
        EXPECT_EQ(a.count(), b.count());
        for (auto bucket : a.differing({}, 1))
            EXPECT_EQ(a.ids(bucket, 1), b.ids(bucket, 1));
        EXPECT_TRUE(a.differing(b.summary(1, 48), 1).empty());
        // 600 s of items span 21 buckets; each pass sends one summary each way and at most one range
        // plus one want per (bucket, 120-id chunk).
        EXPECT_LE(messages, 4 * 2 * (1 + 21 * 2 * ((total / 21) / 120 + 2)));
    }
}

namespace {

struct MetItem {
    ID id;
    std::uint8_t channel;
    bool everywhere;
    std::uint64_t time;
};

// What a peer was sent before buckets kept their tallies: every summary rebuilt from the kept
// items, one XOR per visible item. Kept here as the reference the store's answers must match.
class Rebuilt {
public:
    // The buckets of the met items that the store still keeps.
    Rebuilt(const GossipStore& s, const std::vector<MetItem>& met) {
        std::set<ID> taken;
        for (const auto& item : met)
            if (s.entry(item.id) && taken.insert(item.id).second)
                buckets[s.bucketOf(item.time)].push_back(item);
    }

    std::vector<GossipStore::Digest> summary(std::uint8_t channel, std::size_t limit) const {
        std::vector<GossipStore::Digest> out;
        for (auto it = buckets.rbegin(); it != buckets.rend() && out.size() < limit; ++it) {
            std::uint64_t count = 0, checksum = 0;
            for (const auto& item : it->second)
                if (item.everywhere || item.channel == channel) {
                    ++count;
                    checksum ^= item.id;
                }
            if (count != 0)
                out.push_back({it->first, static_cast<std::uint16_t>(std::min<std::uint64_t>(count, 0xFFFF)),
                               checksum});
        }
        return out;
    }

    std::vector<std::uint32_t> differing(const std::vector<GossipStore::Digest>& theirs,
                                         std::uint8_t channel) const {
        std::map<std::uint32_t, GossipStore::Digest> mine, other;
        for (const auto& d : summary(channel, 48))
            mine.emplace(d.bucket, d);
        for (const auto& d : theirs)
            other.emplace(d.bucket, d);
        std::set<std::uint32_t, std::greater<>> out;
        for (const auto& [bucket, d] : other)
            if (!mine.count(bucket) || !(mine.at(bucket) == d)) out.insert(bucket);
        for (const auto& [bucket, d] : mine)
            if (!other.count(bucket)) out.insert(bucket);
        return {out.begin(), out.end()};
    }

    std::vector<ID> ids(std::uint32_t bucket, std::uint8_t channel) const {
        std::vector<ID> out;
        if (auto it = buckets.find(bucket); it != buckets.end())
            for (const auto& item : it->second)
                if (item.everywhere || item.channel == channel) out.push_back(item.id);
        std::sort(out.begin(), out.end());
        return out;
    }

    std::map<std::uint32_t, std::vector<MetItem>> buckets;
};

} // namespace

// Random adds (on three channels and everywhere, stamped from expired to beyond maxAhead, refused
// by the limits or met again), prunes and long jumps that expire whole buckets: after every step
// the summary bytes for each channel, the differing buckets and the ids of every bucket equal those
// of a full rebuild from the kept items.
TEST(GossipStore, SummaryEqualsAFullRebuild) {
    SplitMix64 rng(144);
    const std::uint8_t channels[] = {1, 2, 3, 4};
    for (double bucketSeconds : {30.0, 7.0}) { // 7 s buckets: more than a summary's 48 of them
        GossipStore s(1200, bucketSeconds);
        s.maxEntries = 400;
        s.maxPerWriter = 150;
        s.maxBytes = 400 * 120;
        const std::vector<Bytes> writers = {writerA, Bytes(32, 0xBB), Bytes(32, 0xCC), Bytes{}};
        std::vector<MetItem> met;
        std::vector<SharedBytes> raws;
        double now = 50'000;
        for (int step = 0; step < 1500; ++step) {
            const auto pick = rng.nextBelow(20);
            if (pick < 12 || met.empty()) {
                auto raw = rawOf(rng.next(), 60 + rng.nextBelow(60));
                const auto time = static_cast<std::uint64_t>((now + rng.nextDouble(-1250, 125)) * 1000);
                MetItem item{GossipStore::id(*raw), static_cast<std::uint8_t>(1 + rng.nextBelow(3)),
                             rng.nextBelow(5) == 0, time};
                s.insert(item.id, raw, item.channel, item.everywhere, rng.nextBelow(10) != 0, time, now,
                         writers[rng.nextBelow(writers.size())]);
                met.push_back(item);
                raws.push_back(raw);
            } else if (pick < 15) {
                const auto k = rng.nextBelow(met.size());
                const auto& item = met[k];
                s.insert(item.id, raws[k], item.channel, item.everywhere, true, item.time, now, writerA);
            } else if (pick < 19) {
                now += rng.nextDouble(0, 40);
                s.prune(now);
            } else {
                now += rng.nextDouble(200, 900); // whole buckets expire at once
                s.prune(now);
            }
            const Rebuilt rebuilt(s, met);
            for (std::uint8_t channel : channels) {
                const auto mine = rebuilt.summary(channel, 48);
                ASSERT_EQ(hex(GossipStore::encodeSummary(s.summary(channel, 48), channel)),
                          hex(GossipStore::encodeSummary(mine, channel)))
                    << "step " << step << " channel " << int(channel);
                for (std::size_t limit : {5, 1000})
                    ASSERT_EQ(s.summary(channel, limit), rebuilt.summary(channel, limit)) << "step " << step;
                // A peer's summary that lacks my newest bucket, differs in one and lists one I lack.
                auto theirs = mine;
                if (!theirs.empty()) theirs.erase(theirs.begin());
                if (!theirs.empty()) theirs.back().checksum ^= 1;
                theirs.push_back({static_cast<std::uint32_t>(rng.nextBelow(1u << 20)), 1, rng.next()});
                ASSERT_EQ(s.differing(theirs, channel), rebuilt.differing(theirs, channel))
                    << "step " << step;
                for (const auto& [bucket, items] : rebuilt.buckets)
                    ASSERT_EQ(s.ids(bucket, channel), rebuilt.ids(bucket, channel)) << "step " << step;
            }
        }
    }
}

namespace {

// The ranges a node sent before each bucket kept its channels apart: the walk over every id of the
// bucket in order, skipping those the channel does not see.
std::vector<GossipStore::IDRange> rangesOfAllIDs(std::uint32_t bucket, const std::vector<ID>& visible,
                                                 std::size_t size, std::size_t limit) {
    if (limit == 0) return {};
    std::vector<GossipStore::IDRange> out;
    GossipStore::IDRange range{bucket, GossipStore::firstID, GossipStore::lastID, {}};
    for (ID id : visible) {
        if (range.ids.size() == size) {
            range.upTo = id;
            out.push_back(range);
            if (out.size() == limit) return out;
            range = {bucket, id, GossipStore::lastID, {}};
        }
        range.ids.push_back(id);
    }
    out.push_back(range);
    return out;
}

} // namespace

// A few ids of one channel in buckets crowded by others' (and some of every channel): the ranges,
// the ranges handed out one by one until a send is refused, and what a range reconciles to, equal
// those of a walk over every id of the bucket.
TEST(GossipStore, RangesEqualAWalkOverEveryID) {
    SplitMix64 rng(201);
    GossipStore s(1e9, 30);
    s.maxEntries = 100'000;
    s.maxPerWriter = 100'000;
    s.maxBytes = 100'000'000;
    const double now = 100'000;
    std::vector<MetItem> met;
    for (int i = 0; i < 3000; ++i) {
        auto raw = rawOf(rng.next(), 40);
        // Channel 1 is a crowd, 2 a handful, 3 a few dozen; one in twenty shows everywhere.
        const auto pick = rng.nextBelow(100);
        const std::uint8_t channel = pick < 2 ? 2 : pick < 10 ? 3 : 1;
        const auto time = static_cast<std::uint64_t>((now - rng.nextDouble(0, 120)) * 1000);
        MetItem item{GossipStore::id(*raw), channel, rng.nextBelow(20) == 0, time};
        s.insert(item.id, raw, item.channel, item.everywhere, true, time, now, writerA);
        met.push_back(item);
    }
    const Rebuilt rebuilt(s, met);
    ASSERT_EQ(rebuilt.buckets.size(), 5u);
    for (const auto& [bucket, items] : rebuilt.buckets) {
        for (std::uint8_t channel : {1, 2, 3, 4}) {
            const auto visible = rebuilt.ids(bucket, channel);
            ASSERT_EQ(s.ids(bucket, channel), visible);
            for (std::size_t size : {1, 7, 120})
                for (std::size_t limit : {std::size_t{0}, std::size_t{1}, std::size_t{3}, SIZE_MAX}) {
                    const auto expected = rangesOfAllIDs(bucket, visible, size, limit);
                    ASSERT_EQ(s.ranges(bucket, channel, size, limit), expected)
                        << "bucket " << bucket << " channel " << int(channel) << " size " << size;
                    // A refused send ends the walk: the ranges handed out are the first, and the
                    // refused one is the last asked for.
                    for (std::size_t refuseAt = 1; refuseAt <= std::min<std::size_t>(expected.size(), 4);
                         ++refuseAt) {
                        std::vector<GossipStore::IDRange> handed;
                        const auto took = s.sendRanges(bucket, channel, size, limit, [&](const auto& range) {
                            handed.push_back(range);
                            return handed.size() < refuseAt;
                        });
                        EXPECT_EQ(took, refuseAt - 1);
                        EXPECT_EQ(handed, std::vector(expected.begin(), expected.begin() + refuseAt));
                    }
                }
            // The other side lacks every third of my ids and holds one I never met.
            for (const auto& range : rangesOfAllIDs(bucket, visible, 7, SIZE_MAX)) {
                auto theirs = range;
                std::vector<ID> send;
                for (std::size_t i = 0; i < range.ids.size(); i += 3)
                    send.push_back(range.ids[i]);
                std::erase_if(theirs.ids,
                              [&](ID id) { return std::binary_search(send.begin(), send.end(), id); });
                const ID unknown = range.from + 1;
                const bool asked = !s.contains(unknown) && range.covers(unknown);
                if (asked) theirs.ids.push_back(unknown);
                const auto rec = s.reconcile(theirs, channel);
                EXPECT_EQ(rec.send, send);
                EXPECT_EQ(rec.want, asked ? std::vector<ID>{unknown} : std::vector<ID>{});
            }
        }
    }
    EXPECT_EQ(s.ranges(7, 1, 120), rangesOfAllIDs(7, {}, 120, SIZE_MAX));
}

// A bucket of more items than the count field holds says 0xFFFF, and its true count again once
// a prune brings it below.
TEST(GossipStore, CountOfAFullBucketStopsAtTheFieldsTop) {
    GossipStore s(1200, 30);
    s.maxEntries = 1'000'000;
    s.maxBytes = 1'000'000'000;
    const double now = 100'000;
    const auto raw = share(Bytes(1, 0));
    std::vector<MetItem> met;
    // All in bucket 3293 (98,790 s to 98,820 s); the first 10,000 fall before the cutoff of a prune
    // 10 s later (98,810 s).
    for (std::uint64_t n = 0; n < 70'000; ++n) {
        const std::uint64_t time = n < 10'000 ? 98'805'000 : 98'815'000;
        const ID id = n * 0x9E3779B97F4A7C15ull + 1;
        s.insert(id, raw, 1, n % 7 == 0, true, time, now, Bytes{});
        met.push_back({id, 1, n % 7 == 0, time});
    }
    ASSERT_EQ(s.count(), 70'000);
    for (std::uint8_t channel : {1, 2})
        EXPECT_EQ(s.summary(channel, 48), Rebuilt(s, met).summary(channel, 48)) << int(channel);
    EXPECT_EQ(s.summary(1, 48).at(0).count, 0xFFFF);
    s.prune(now + 10);
    ASSERT_EQ(s.count(), 60'000);
    EXPECT_EQ(s.summary(1, 48), Rebuilt(s, met).summary(1, 48));
    EXPECT_EQ(s.summary(1, 48).at(0).count, 60'000);
}

// A flood of fresh writers against a store bounded in memory: what it holds never passes maxHeld,
// the marks keep to their quarter by forgetting the oldest marks of items not kept, and a kept
// item's mark stays with it.
TEST(GossipStore, HeldStaysWithinMaxHeldUnderAFloodOfWriters) {
    GossipStore s(1200, 30);
    s.maxEntries = 1'000'000;
    s.maxBytes = 1'000'000'000;
    s.maxHeld = 400'000;
    const double now = 1000;
    const auto t = static_cast<std::uint64_t>(now * 1000);
    std::vector<ID> kept;
    for (std::uint64_t n = 0; n < 20'000; ++n) {
        auto raw = rawOf(n);
        const ID id = GossipStore::id(*raw);
        Bytes writer(32, 0);
        appendBE(writer, n);
        // One in ten is gossip that is never kept: its mark is all it leaves.
        ASSERT_TRUE(s.insert(id, raw, 1, false, n % 10 != 0, t, now, writer));
        if (s.entry(id)) kept.push_back(id);
        ASSERT_LE(s.held(), s.maxHeld) << n;
    }
    EXPECT_GT(s.count(), 0);
    EXPECT_LT(s.count(), 2'000) << "the store filled its bound and no more";
    for (ID id : kept)
        if (s.entry(id)) EXPECT_TRUE(s.contains(id));
    // Marks were forgotten: the first unkept items are news again.
    EXPECT_FALSE(s.contains(GossipStore::id(*rawOf(0))));
    EXPECT_LE(static_cast<std::int64_t>(s.seenCount()) * GossipStore::markOverhead,
              s.maxHeld / 4 + s.count() * GossipStore::markOverhead);
}

// A full store makes room instead of refusing the newcomer. Channels nobody rides give up their
// oldest items first, and their newcomers take room only from one another; among the rest the
// channel holding most gives up its oldest, and a newcomer older than all its own full channel
// keeps is the one to go.
TEST(GossipStore, AFullStoreMakesRoomByChannelOldestFirst) {
    const double now = 10'000;
    const auto at = [&](int second) { return static_cast<std::uint64_t>((now - 600 + second) * 1000); };
    std::bitset<256> ridden;
    ridden.set(1);
    ridden.set(2);
    GossipStore s(1200, 30);
    s.maxEntries = 10;
    s.setRidden(ridden);
    std::uint64_t n = 0;
    // A flood on channels 9 and 10 that nobody rides fills the store.
    std::vector<ID> flood;
    for (int i = 0; i < 10; ++i)
        flood.push_back(put(s, n++, at(i), now, static_cast<std::uint8_t>(9 + i % 2), false, Bytes{}));
    ASSERT_EQ(s.count(), 10);
    // A ridden channel's items are all kept; the flood gives up its oldest for them.
    std::vector<ID> own;
    for (int i = 0; i < 6; ++i)
        own.push_back(put(s, n++, at(100 + i), now, 1, false, Bytes{}));
    for (ID id : own)
        EXPECT_TRUE(s.entry(id));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(s.entry(flood[static_cast<std::size_t>(i)]) != nullptr, i >= 6) << i;
    // More flood takes room from the flood alone.
    const ID late = put(s, n++, at(200), now, 9, false, Bytes{});
    EXPECT_TRUE(s.entry(late));
    EXPECT_EQ(s.count(), 10);
    for (ID id : own)
        EXPECT_TRUE(s.entry(id));
    // Once no flood is left, a quiet channel's newcomer is refused.
    for (int i = 0; i < 4; ++i)
        own.push_back(put(s, n++, at(110 + i), now, 2, false, Bytes{}));
    EXPECT_EQ(s.count(), 10);
    EXPECT_FALSE(s.entry(put(s, n++, at(300), now, 10, false, Bytes{})));
    // Channel 1 holds 6 and channel 2 holds 4: a newcomer of channel 2 takes channel 1's oldest, and
    // channel 1's own newcomer its own oldest.
    const ID two = put(s, n++, at(120), now, 2, false, Bytes{});
    EXPECT_TRUE(s.entry(two));
    EXPECT_FALSE(s.entry(own[0]));
    const ID one = put(s, n++, at(121), now, 1, false, Bytes{});
    EXPECT_TRUE(s.entry(one));
    EXPECT_FALSE(s.entry(own[1]));
    EXPECT_TRUE(s.entry(own[6]));
    // Older than all that channel 1 keeps: it goes itself.
    EXPECT_FALSE(s.entry(put(s, n++, at(50), now, 1, false, Bytes{})));
    EXPECT_EQ(s.count(), 10);
}

// A quarter of a server's store in memory: a flood of items on channels nobody rides never makes it
// refuse its riders' new items.
TEST(GossipStore, AFloodOnQuietChannelsKeepsNoRiddenItemOut) {
    GossipStore s(1200, 30);
    s.maxEntries = 50'000;
    s.maxBytes = 40'000'000;
    s.maxHeld = 2'000'000;
    std::bitset<256> ridden;
    ridden.set(3);
    s.setRidden(ridden);
    double now = 10'000;
    std::uint64_t n = 0;
    int riders = 0, keptRiders = 0;
    for (int second = 0; second < 120; ++second, now += 1) {
        const auto t = static_cast<std::uint64_t>(now * 1000);
        for (int i = 0; i < 250; ++i) {
            auto raw = rawOf(n++, 400);
            s.insert(GossipStore::id(*raw), raw, static_cast<std::uint8_t>(10 + n % 247), false, true, t, now,
                     Bytes{});
        }
        for (int i = 0; i < 5; ++i) {
            ++riders;
            keptRiders += s.entry(put(s, n++, t, now, 3, false, Bytes{})) ? 1 : 0;
        }
        ASSERT_LE(s.held(), s.maxHeld);
        if (second % 30 == 0) s.prune(now);
    }
    EXPECT_EQ(keptRiders, riders);
}

// A rider's store keeps fewer items than the server's. Once full it keeps the newest and holds the
// ids of those it had no room for in their buckets: its summary then agrees with the server's, so
// the server answers it with nothing, and it never asks again for what it would drop again, also
// after it forgot its marks of items it did not keep.
TEST(GossipStore, AFullRiderStoreAsksForNothingItWouldDrop) {
    GossipStore server(1200, 30), rider(1200, 30);
    server.maxEntries = 50'000;
    rider.maxEntries = 300;
    std::bitset<256> ridden;
    ridden.set(1);
    rider.setRidden(ridden);
    const double start = 100'000;
    double now = start;
    std::uint64_t n = 0;
    // Over ten minutes 1,000 items: both meet the first 700, the rider misses the rest.
    for (int i = 0; i < 1000; ++i) {
        auto raw = rawOf(n++);
        const ID id = GossipStore::id(*raw);
        const auto t = static_cast<std::uint64_t>((now - 600 + i * 0.6) * 1000);
        server.insert(id, raw, 1, false, true, t, now, Bytes{});
        if (i < 700) rider.insert(id, raw, 1, false, true, t, now, Bytes{});
    }
    ASSERT_EQ(rider.count(), 300);
    // One round: the server answers the rider's summary; the rider sends what the server lacks and
    // takes the items it asks for. How many ranges went.
    const auto round = [&]() -> std::size_t {
        std::size_t ranges = 0;
        for (auto bucket : server.differing(rider.summary(1, 48), 1)) {
            for (const auto& range : server.ranges(bucket, 1, 120)) {
                ++ranges;
                const auto r = rider.reconcile(range, 1);
                EXPECT_TRUE(r.send.empty());
                for (ID id : r.want) {
                    const auto* e = server.entry(id);
                    if (!e) {
                        ADD_FAILURE() << "the rider asked for an id the server never had";
                        continue;
                    }
                    rider.insert(id, e->raw, 1, false, true, e->time, now, Bytes{});
                }
            }
        }
        return ranges;
    };
    int rounds = 0;
    while (round() > 0 && rounds < 20)
        ++rounds;
    EXPECT_LE(rounds, 3);
    EXPECT_EQ(rider.count(), 300);
    EXPECT_TRUE(server.differing(rider.summary(1, 48), 1).empty());
    // Its marks of what it dropped last as long as the items would be kept.
    for (int i = 0; i < 4; ++i) {
        now += 60;
        server.prune(now);
        rider.prune(now);
        EXPECT_EQ(round(), 0u) << i;
    }
    // What the rider keeps are the newest 300.
    std::int64_t newest = 0;
    for (const auto& d : rider.summary(1, 48))
        for (ID id : rider.ids(d.bucket, 1))
            if (const auto* e = rider.entry(id))
                newest += e->time >= static_cast<std::uint64_t>((start - 600 + 419) * 1000) ? 1 : 0;
    EXPECT_EQ(newest, 300);
}

// Which of a writer's items a store keeps depends on its other limits: a full rider's store that
// makes room keeps a writer's newest, a server's store the first up to the writer's limit. Both
// count every fresh item they met, so they agree.
TEST(GossipStore, StoresKeepingDifferentItemsOfAWriterAgree) {
    GossipStore server(1200, 30), rider(1200, 30);
    server.maxPerWriter = rider.maxPerWriter = 10;
    rider.maxEntries = 8;
    const double now = 100'000;
    for (std::uint64_t i = 0; i < 30; ++i) {
        const auto t = static_cast<std::uint64_t>((now - 300 + static_cast<double>(i)) * 1000);
        put(server, i, t, now);
        put(rider, i, t, now);
    }
    ASSERT_EQ(server.count(), 10);
    ASSERT_EQ(rider.count(), 8);
    EXPECT_TRUE(server.differing(rider.summary(1, 48), 1).empty());
    EXPECT_TRUE(rider.differing(server.summary(1, 48), 1).empty());
}
