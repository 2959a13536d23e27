/*
 * Exercises a sync that fills one archive store by asking peers for digests, then listings, then
 * records. The first cases set queues, buckets and clock by hand. next() puts an ask in flight,
 * and answered, arrived, busy or expire settles it. Answers are matched against asks in flight, so
 * next() must come before the reply under test. The later cases run whole rounds, from begin() to
 * finishIfDone(), most of them between two stores over a scripted link. Time is a plain number
 * passed in, so nothing here waits on a real clock.
 */
#include "VoverAvu/Archive/ArchiveSync.hpp"
#include "VoverAvu/Wire/Envelope.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace voveravu;
using Ask = ArchiveSync::Ask;
using Entry = ArchiveStore::Entry;
using Digest = ArchiveStore::Digest;

namespace {

const Bytes keyA(32, 0xA1), keyB(32, 0xB2), keyC(32, 0xC3), keyD(32, 0xD4);
constexpr auto kindDigests = static_cast<std::uint8_t>(Wire::LinkKind::ledgerDigests);
constexpr auto kindEntries = static_cast<std::uint8_t>(Wire::LinkKind::ledgerEntries);
constexpr auto kindWant = static_cast<std::uint8_t>(Wire::LinkKind::ledgerWant);

// Tag and time go little-endian into the first 16 bytes, so records that differ in either differ
// in their bytes. The writer comes from tag % 7: tags 1 and 8 share one. The slot is not derived
// from the record; callers choose it.
ArchiveStore::Record rec(std::uint64_t tag, std::uint64_t time) {
    Bytes raw(40, 0x20);
    for (int i = 0; i < 8; ++i) {
        raw[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(tag >> (8 * i));
        raw[static_cast<std::size_t>(8 + i)] = static_cast<std::uint8_t>(time >> (8 * i));
    }
    Key32 writer;
    writer.fill(static_cast<std::uint8_t>(tag % 7));
    return ArchiveStore::Record(share(std::move(raw)), writer, 5, time);
}

// The leaf is the top 12 bits of hi, so n must stay below 2^52 or it would spill into the leaf
// number. Leaf 7 with n 1 gives hi 0x0070000000000001 and lo 1. Within a leaf, slots sort by n.
ArchiveSlot inLeaf(int leaf, std::uint64_t n) {
    return {(static_cast<std::uint64_t>(leaf) << 52) | n, n};
}

// Seeding with n makes the slot repeatable, so two stores filled from the same n hold the same
// slot. Braces fix the evaluation order: the first draw is hi, the second lo.
ArchiveSlot spread(std::uint64_t n) {
    SplitMix64 rng{n};
    return {rng.next(), rng.next()};
}

// A running sync whose buckets never hold it back.
ArchiveSync running(const Bytes& primary) {
    // The last two arguments are the refill per second and the burst. begin() also queues the root
    // ask, digests(0, 0), for the primary; cases that build their own queues clear it first.
    ArchiveSync s(0, 0, 1000, 1000);
    s.begin(primary);
    return s;
}

TokenBucket plenty() {
    return TokenBucket(1000, 1000, 0);
}

} // namespace

TEST(ArchiveSyncNext, GivesNothingWhenHeldBack) {
    TokenBucket intake = plenty();
    ArchiveSync idle(0, 5, 20, 4);
    EXPECT_EQ(idle.nextRound, 5);
    EXPECT_EQ(idle.rate.burst, 4);
    EXPECT_FALSE(idle.next(10, 4, intake)) << "not running";

    ArchiveSync s(0, 5, 20, 4);
    s.begin(keyA);
    // Half a token at time 10 cannot pay for an ask, which costs one. The refused calls must leave
    // both tokens and timestamp as they were.
    s.rate.tokens = 0.5;
    s.rate.at = 10;
    EXPECT_FALSE(s.next(10, 4, intake)) << "rate below 1";
    EXPECT_EQ(s.rate.tokens, 0.5);
    EXPECT_EQ(s.rate.at, 10);
    EXPECT_FALSE(s.next(10.01, 0, intake)) << "full window";
    EXPECT_EQ(s.rate.at, 10);
    auto first = s.next(10.1, 4, intake);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->peer, keyA);
    EXPECT_EQ(first->ask, Ask::digests(0, 0));
    EXPECT_EQ(s.sent, 1);
    EXPECT_EQ(s.mostInFlight, 1);
    // 0.1 s at 20 per second adds 2 to the 0.5 left, and the ask takes 1, which leaves 1.5.
    EXPECT_NEAR(s.rate.tokens, 0.5 + 0.1 * 20 - 1, 1e-9);

    // Dropping the peer also removes its ask in flight, so the round has nothing left to wait for
    // and can end. The next one is due at 11 + 60 = 71.
    s.drop(keyA);
    EXPECT_TRUE(s.flights.empty());
    EXPECT_FALSE(s.next(11, 4, intake)) << "no sources";
    EXPECT_TRUE(s.finishIfDone(11, 60)) << "a round with no sources runs dry";
    EXPECT_EQ(s.nextRound, 71);
}

TEST(ArchiveSyncNext, GetsPayTheIntakeBucket) {
    ArchiveSync s = running(keyA);
    s.sources[keyA].digests.clear();
    std::vector<ArchiveSlot> thirty;
    for (int i = 0; i < 30; ++i)
        thirty.push_back(inLeaf(1, static_cast<std::uint64_t>(i)));

    // Gathered slots alone go out as one get; a get of 30 costs at most the intake's burst of 20.
    s.sources[keyA].gather = thirty;
    // Refills 10 per second up to 20. Without the cap on cost, a get of 30 could never be paid
    // for. With 19 tokens it is refused at time 0; by 0.1 one more has come in and the get takes
    // all 20.
    TokenBucket intake(10, 20, 0);
    intake.tokens = 19;
    EXPECT_FALSE(s.next(0, 4, intake)) << "bucket below the cost";
    EXPECT_EQ(s.sources[keyA].gather.size(), 30u) << "the move to a get is not kept";
    EXPECT_TRUE(s.sources[keyA].gets.empty());
    auto get = s.next(0.1, 4, intake);
    ASSERT_TRUE(get);
    EXPECT_EQ(get->ask, Ask::get(thirty));
    EXPECT_NEAR(intake.tokens, 0, 1e-9);
    EXPECT_EQ(s.flights.back().waiting.size(), 30u);
    EXPECT_EQ(s.queued(), 0);

    // When the get cannot be paid for, the same source's entries ask goes first.
    s.sources[keyA].gets.push_back({Ask::get({thirty[0]}), 0});
    // The bucket is empty and no time has passed, so even a get of one slot is refused. It must
    // stay queued while the entries ask, which pays no intake, goes out.
    s.sources[keyA].entries.push_back({Ask::entries(1, ArchiveSlot::zero), 0});
    auto other = s.next(0.1, 4, intake);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->ask, Ask::entries(1, ArchiveSlot::zero));
    EXPECT_EQ(s.sources[keyA].gets.size(), 1u);
}

TEST(ArchiveSyncAnswers, TopLevelRecruitsHelpers) {
    ArchiveStore ours;
    // Both sides start as the digests of an empty store, so a child differs only where a count is
    // changed below.
    const std::vector<Digest> same = *ours.digests(0, 0);
    std::vector<Digest> oneDiffers = same, fourDiffer = same;
    oneDiffers[3].count = 1;
    for (int c : {1, 5, 9, 12})
        fourDiffer[static_cast<std::size_t>(c)].count = 1;
    TokenBucket intake = plenty();

    const struct {
        std::vector<Digest> theirs;
        std::int64_t maxSources;
        std::vector<Bytes> sources;              // in order
        std::vector<std::vector<Ask>> digestsOf; // per source above
        const char* why;
    } cases[] = {
        {oneDiffers, 3, {keyA}, {{Ask::digests(1, 3)}}, "one child recruits no one"},
        {fourDiffer,
         3,
         {keyA, keyB, keyC},
         {{Ask::digests(1, 1), Ask::digests(1, 12)}, {Ask::digests(1, 5)}, {Ask::digests(1, 9)}},
         "dealt round the askers"},
        {fourDiffer,
         2,
         {keyA, keyB},
         {{Ask::digests(1, 1), Ask::digests(1, 9)}, {Ask::digests(1, 5), Ask::digests(1, 12)}},
         "at most maxSources"},
        {same, 3, {keyA}, {{}}, "nothing differs"},
    };
    // Differing children are dealt in turn to the primary and then the helpers. With 1, 5, 9, 12
    // and three sources, A takes 1, B 5, C 9 and A again 12. The limit counts the primary, so D
    // never joins.
    for (const auto& c : cases) {
        ArchiveSync s = running(keyA);
        ASSERT_TRUE(s.next(0, 4, intake));
        // An answer from a peer that was not asked must leave the ask in flight, or the real
        // answer on the next check would be turned away.
        EXPECT_FALSE(s.answered(0, 0, c.theirs, keyB, ours, {keyA, keyB, keyC, keyD}, c.maxSources))
            << "not asked of B";
        EXPECT_TRUE(s.answered(0, 0, c.theirs, keyA, ours, {keyA, keyB, keyC, keyD}, c.maxSources)) << c.why;
        EXPECT_EQ(s.order, c.sources) << c.why;
        for (std::size_t i = 0; i < c.sources.size(); ++i) {
            std::vector<Ask> asks;
            for (const auto& p : s.sources[c.sources[i]].digests)
                asks.push_back(p.ask);
            EXPECT_EQ(asks, c.digestsOf[i]) << c.why << " source " << i;
        }
        EXPECT_EQ(s.differed, c.theirs != same) << c.why;
        // The first accepted answer took the ask out of flight, so a repeat finds nothing to
        // match.
        EXPECT_FALSE(s.answered(0, 0, c.theirs, keyA, ours, {}, 3)) << "answered twice";
        if (c.theirs == same) {
            EXPECT_TRUE(s.finishIfDone(1, 60)) << c.why;
        }
    }
}

TEST(ArchiveSyncAnswers, EntriesPageWantAndRefused) {
    ArchiveStore ours;
    ASSERT_TRUE(ours.insert(rec(1, 100), inLeaf(7, 1)).isStored());
    const int leaf = 7;
    const std::vector<Entry> listing{
        {inLeaf(leaf, 1), 200},  // newer there
        {inLeaf(leaf, 2), 50},   // missing here, refused in this version
        {inLeaf(leaf, 3), 60},   // missing here, refused in an older version
        {inLeaf(leaf, 4), 70},   // missing here
        {inLeaf(leaf + 1, 1), 1} // outside the leaf: ignored
    };
    // Maps a slot to the version time that was refused. Slot 2 is listed at that same time, 50,
    // and is skipped; slot 3 is listed at 60 against 59, so the newer version is asked for again.
    const std::map<ArchiveSlot, std::uint64_t> refused{{inLeaf(leaf, 2), 50}, {inLeaf(leaf, 3), 59}};
    TokenBucket intake = plenty();

    for (bool more : {true, false}) {
        ArchiveSync s = running(keyA);
        s.sources[keyA].digests = {{Ask::entries(leaf, ArchiveSlot::zero), 0}};
        s.sources[keyA].digests.clear();
        s.sources[keyA].entries = {{Ask::entries(leaf, ArchiveSlot::zero), 0}};
        ASSERT_TRUE(s.next(0, 4, intake));
        // A null result means the answer matched no ask; an empty one is still an accepted answer.
        // Slots 1, 3 and 4 are wanted: the first two fill a get of size 2, and 4 waits in gather
        // for more.
        auto offer = s.answered(leaf, ArchiveSlot::zero, more, listing, keyA, ours, 2, refused);
        ASSERT_TRUE(offer);
        EXPECT_TRUE(offer->empty());
        const auto& source = s.sources[keyA];
        ASSERT_EQ(source.gets.size(), 1u) << "two slots make a get at getSize 2";
        EXPECT_EQ(source.gets[0].ask, Ask::get({inLeaf(leaf, 1), inLeaf(leaf, 3)}));
        EXPECT_EQ(source.gather, std::vector<ArchiveSlot>{inLeaf(leaf, 4)});
        // A further page starts just past the greatest slot listed within the leaf: lo 4 becomes 5
        // with hi unchanged. The entry from leaf 8 sorts higher but must not move the cursor.
        if (more) {
            ASSERT_EQ(source.entries.size(), 1u);
            EXPECT_EQ(source.entries[0].ask, Ask::entries(leaf, ArchiveSlot{inLeaf(leaf, 4).hi, 5}))
                << "greatest listed + 1";
        } else {
            EXPECT_TRUE(source.entries.empty());
        }
        EXPECT_FALSE(s.answered(leaf, ArchiveSlot::zero, more, listing, keyA, ours, 2, refused));
    }

    // getSize is held to 1..70.
    for (auto [getSize, expected] : {std::pair<std::int64_t, std::size_t>{0, 1}, {500, 70}}) {
        ArchiveSync s = running(keyA);
        s.sources[keyA].digests = {{Ask::entries(leaf, ArchiveSlot::zero), 0}};
        s.sources[keyA].digests.clear();
        s.sources[keyA].entries = {{Ask::entries(leaf, ArchiveSlot::zero), 0}};
        ASSERT_TRUE(s.next(0, 4, intake));
        std::vector<Entry> many;
        // 140 slots, enough to fill a get at the upper limit of 70.
        for (std::uint64_t i = 10; i < 150; ++i)
            many.push_back({inLeaf(leaf, i), 1});
        ASSERT_TRUE(s.answered(leaf, ArchiveSlot::zero, false, many, keyA, ours, getSize, {}));
        EXPECT_EQ(s.sources[keyA].gets.front().ask.slots.size(), expected) << getSize;
    }
}

TEST(ArchiveSyncFlights, ArrivalsBusyAndTimeouts) {
    TokenBucket intake = plenty();
    ArchiveSync s = running(keyA);
    auto& source = s.sources[keyA];
    source.digests.clear();
    // One ask of each kind, all sent at time 0, so the steps below can show that each event
    // touches only the flight it belongs to.
    source.gets = {{Ask::get({inLeaf(1, 1), inLeaf(1, 2)}), 0}};
    source.entries = {{Ask::entries(3, ArchiveSlot::zero), 0}};
    source.digests = {{Ask::digests(2, 9), 0}};
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(s.next(0, 4, intake));
    ASSERT_EQ(s.flights.size(), 3u);

    // An arrival keeps its get alive; the last one ends it.
    EXPECT_TRUE(s.arrived(inLeaf(1, 1), keyA, 4, true));
    EXPECT_EQ(s.pulled, 1);
    EXPECT_FALSE(s.arrived(inLeaf(1, 1), keyB, 4, true)) << "not a source";
    EXPECT_EQ(s.pulled, 1);

    // Busy for entries takes back only the entries ask.
    s.busy(kindEntries, keyA, 30);
    EXPECT_EQ(s.flights.size(), 2u);
    EXPECT_EQ(s.sources[keyA].entries.size(), 1u);
    EXPECT_EQ(s.sources[keyA].entries[0].tries, 0) << "busy is not a try";
    EXPECT_EQ(s.sources[keyA].busyUntil, 30);
    EXPECT_FALSE(s.next(10, 4, intake)) << "busy source";

    // At 6 the digests ask (sent at 0) has timed out; the get was refreshed at 4.
    s.expire(6, 5);
    ASSERT_EQ(s.flights.size(), 1u);
    EXPECT_EQ(s.flights[0].ask.kind, Ask::Kind::get);
    EXPECT_EQ(s.sources[keyA].digests.back().tries, 1);
    // A record that was not stored still settles its slot, otherwise the get would wait for it
    // until it timed out.
    EXPECT_TRUE(s.arrived(inLeaf(1, 2), keyA, 7, false));
    EXPECT_TRUE(s.flights.empty());

    // A third timed-out sending is the last.
    for (int sending = 2; sending <= 3; ++sending) {
        // The entries ask given back by busy is removed so that next() can only pick the digests
        // ask. Sends at 50 and 60 both fall after busyUntil.
        s.sources[keyA].entries.clear();
        const double now = 30 + sending * 10;
        auto ask = s.next(now, 4, intake);
        ASSERT_TRUE(ask);
        EXPECT_EQ(ask->ask, Ask::digests(2, 9));
        s.expire(now + 6, 5);
        EXPECT_EQ(s.sources[keyA].digests.size(), sending == 2 ? 1u : 0u) << sending;
    }

    // A busy want requeues the get with what is still awaited, in slot order.
    s.sources[keyA].gets = {{Ask::get({inLeaf(1, 9), inLeaf(1, 4), inLeaf(1, 6)}), 1}};
    ASSERT_TRUE(s.next(100, 4, intake));
    s.arrived(inLeaf(1, 4), keyA, 100, true);
    // A busy for digests matches no flight here, so the get stays out; only the want kind takes it
    // back.
    s.busy(kindDigests, keyA, 101);
    EXPECT_EQ(s.flights.size(), 1u);
    s.busy(kindWant, keyA, 101);
    ASSERT_EQ(s.sources[keyA].gets.size(), 1u);
    EXPECT_EQ(s.sources[keyA].gets[0], (ArchiveSync::Pending{Ask::get({inLeaf(1, 6), inLeaf(1, 9)}), 1}));
}

namespace {

// Two archive servers pulling from each other over a scripted link that sometimes answers busy and
// sometimes loses an ask.
struct Server {
    Bytes key;
    ArchiveStore store;
    // First round at 5, then up to 20 asks a second with a burst of 4.
    ArchiveSync sync{0, 5, 20, 4};
    TokenBucket intake{200, 200, 0};
    std::map<ArchiveSlot, std::uint64_t> refused;
};

struct Link {
    // Every n-th ask is answered busy or lost; 0 turns that off. These two fields stay first
    // because the links below are initialised by position.
    int busyEvery = 0;
    int loseEvery = 0;
    int count = 0;
    bool endlessMore = false;
    std::int64_t pages = 0;
};

// Plays the peer's side at once, inside the caller's loop. Busy is tested before loss, so with 6
// and 4 the 12th ask is answered busy, not lost.
void serve(Server& me, Server& them, const ArchiveSync::Next& next, double now, Link& link) {
    ++link.count;
    const Ask& ask = next.ask;
    if (link.busyEvery && link.count % link.busyEvery == 0) {
        const auto kind = ask.kind == Ask::Kind::digests   ? kindDigests
                          : ask.kind == Ask::Kind::entries ? kindEntries
                                                           : kindWant;
        me.sync.busy(kind, them.key, now + 2);
        return;
    }
    // Nothing is reported back; the ask stays in flight until expire() in a later tick requeues
    // it.
    if (link.loseEvery && link.count % link.loseEvery == 0) return;
    switch (ask.kind) {
    case Ask::Kind::digests:
        // The empty list of askers means no helper can join, so each server pulls from its one
        // peer alone.
        me.sync.answered(ask.level, ask.node, *them.store.digests(ask.level, ask.node), them.key, me.store,
                         {}, 3);
        break;
    case Ask::Kind::entries: {
        ++link.pages;
        auto page = them.store.entries(ask.leaf, ask.cursor, 40);
        // Claims another page each time and lists one slot at or past the cursor, so the cursor
        // keeps advancing and only a page limit can end the leaf.
        if (link.endlessMore) {
            page.more = true;
            page.entries = {{std::max(ask.cursor, inLeaf(ask.leaf, 0)), 1}};
        }
        me.sync.answered(ask.leaf, ask.cursor, page.more, page.entries, them.key, me.store, 16, me.refused);
        break;
    }
    case Ask::Kind::get:
        for (const auto& slot : ask.slots)
            if (const auto* r = them.store.record(slot)) {
                const ArchiveStore::Record copy = *r;
                me.sync.arrived(slot, them.key, now, me.store.insert(copy, slot).isStored());
            }
        break;
    }
}

void tick(Server& me, Server& them, double now, Link& link) {
    if (!me.sync.running && now >= me.sync.nextRound) me.sync.begin(them.key);
    // Expiry comes before sending, so a timed-out ask frees its place in the window and can go out
    // again in the same tick. Finishing comes last, once this tick's answers are in.
    me.sync.expire(now, 5);
    while (auto next = me.sync.next(now, 4, me.intake))
        serve(me, them, *next, now, link);
    me.sync.finishIfDone(now, 30);
}

// Compares slots and version times only, not record bytes.
std::set<std::pair<ArchiveSlot, std::uint64_t>> held(const ArchiveStore& s) {
    std::set<std::pair<ArchiveSlot, std::uint64_t>> out;
    for (const auto& slot : s.slots())
        out.emplace(slot, s.record(slot)->time);
    return out;
}

} // namespace

TEST(ArchiveSyncRounds, TwoStoresConvergeByCatchUpAlone) {
    const struct {
        int busyEvery, loseEvery;
        const char* why;
    } cases[] = {{0, 0, "clean link"}, {7, 0, "busy answers"}, {0, 5, "lost asks"}, {6, 4, "both"}};
    for (const auto& c : cases) {
        Server a, b;
        a.key = keyA;
        b.key = keyB;
        // Slots 0 to 199 are only in B's absence and 250 to 449 only in A's, so each store starts
        // with 400 of the 600. Of the shared ones, 201 is newer in A, 202 is newer in B, and 203
        // has time 1000 in both with different bytes, since the tags differ by 7.
        for (std::uint64_t i = 0; i < 600; ++i) {
            const ArchiveSlot slot = spread(i);
            if (i < 250 || i >= 450) {
                ASSERT_TRUE(a.store.insert(rec(i, 1000 + (i % 3 == 0 ? 5 : 0)), slot).isStored());
            }
            if (i >= 200) {
                ASSERT_TRUE(b.store.insert(rec(i + 7, 1000 + (i % 3 == 1 ? 5 : 0)), slot).isStored());
            }
        }
        Link ab{c.busyEvery, c.loseEvery}, ba{c.busyEvery, c.loseEvery};
        double now = 0;
        for (int step = 0; now < 3600; ++step, now += 0.05) {
            // Comparing whole stores is slow, so it happens once per simulated second, and only
            // when both syncs are idle.
            if (step % 20 == 0 && !a.sync.running && !b.sync.running && held(a.store) == held(b.store)) break;
            tick(a, b, now, ab);
            tick(b, a, now, ba);
        }
        EXPECT_EQ(held(a.store), held(b.store)) << c.why;
        EXPECT_EQ(a.store.count(), 600) << c.why;
        EXPECT_EQ(a.store.root(), b.store.root()) << c.why;
        EXPECT_GT(a.sync.totalPulled, 0) << c.why;
        EXPECT_LE(a.sync.mostInFlight, 4) << c.why;
        EXPECT_LT(now, 3600) << c.why;
    }
}

TEST(ArchiveSyncRounds, EndlessMoreIsCutOff) {
    Server a, b;
    a.key = keyA;
    b.key = keyB;
    b.store.insert(rec(1, 1), inLeaf(100, 1));
    Link link;
    link.endlessMore = true;
    double now = 5;
    // Only A ticks, starting when its first round is due, and the loop stops as soon as that round
    // ends.
    for (; now < 1000 && a.sync.rounds == 0; now += 0.05)
        tick(a, b, now, link);
    EXPECT_EQ(a.sync.rounds, 1) << "the round ends";
    // B's one record makes a single leaf differ, so the total of pages served is that leaf's
    // count.
    EXPECT_EQ(link.pages, ArchiveSync::maxLeafPages);
}

TEST(ArchiveSyncRounds, NextRoundAtOnceOnlyAfterPullingFromDifferingPrimary) {
    const struct {
        bool differed;
        std::int64_t pulled;
        double nextRound;
    } cases[] = {{true, 1, 50}, {true, 0, 110}, {false, 3, 110}};
    for (const auto& c : cases) {
        ArchiveSync s = running(keyA);
        // The root ask queued by begin() would keep the round open.
        s.sources[keyA].digests.clear();
        s.differed = c.differed;
        s.pulled = c.pulled;
        EXPECT_TRUE(s.finishIfDone(50, 60));
        // Ending at 50, a round that pulled something from a differing primary is followed at
        // once, at 50; otherwise the interval applies and gives 110.
        EXPECT_EQ(s.nextRound, c.nextRound) << c.differed << " " << c.pulled;
        EXPECT_EQ(s.rounds, 1);
        EXPECT_FALSE(s.running);
        EXPECT_TRUE(s.order.empty());
    }
}
