/*
 * Exercises the in-memory store that keeps one record per slot, with its quotas, digest tree,
 * listings and delivery notes. Insert and remove change the records, the totals per writer and
 * topic, and the digests together, so many tests compare the whole tree after a change. Two stores
 * find their differences by walking digests from the root to a leaf, then comparing that leaf page
 * by page. Delivery notes exist only when tracking is switched on, which the tests do before the
 * first insert. Helpers build records and slots from small numbers, so expected results can be
 * worked out by hand.
 */
#include "VoverAvu/Archive/ArchiveStore.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using namespace voveravu;
using Record = ArchiveStore::Record;
using Entry = ArchiveStore::Entry;
using Digest = ArchiveStore::Digest;
using Outcome = ArchiveStore::Outcome;

namespace {

// Every byte is n, so a rule can recognise a writer by its first byte, as the exemption in Quotas
// does.
Key32 writer(std::uint8_t n) {
    Key32 k;
    k.fill(n);
    return k;
}

// A record whose raw bytes are unique to (tag, time) and `size` long.
Record rec(std::uint64_t tag, std::uint64_t time, std::uint8_t w = 1, std::uint8_t topic = 5,
           std::size_t size = 40) {
    // The buffer starts with at least 16 bytes so that both 8-byte stamps fit while they are
    // written. The later resize sets the requested length, and a size under 16 would cut into the
    // stamp and weaken uniqueness.
    Bytes raw(std::max<std::size_t>(size, 16), 0x20);
    for (int i = 0; i < 8; ++i) {
        raw[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(tag >> (8 * i));
        raw[static_cast<std::size_t>(8 + i)] = static_cast<std::uint8_t>(time >> (8 * i));
    }
    raw.resize(size);
    return Record(share(std::move(raw)), writer(w), topic, time);
}

// The leaf number fills the top 12 bits and n the 52 below, so slots of one leaf sort by n. Keep n
// under 2^52, or it spills into the leaf number. With n = 0 both lower parts are zero, which is
// the first slot of the leaf.
ArchiveSlot inLeaf(int leaf, std::uint64_t n) {
    return {(static_cast<std::uint64_t>(leaf) << 52) | n, n * 0x9E3779B97F4A7C15ULL};
}

ArchiveSlot randomSlot(SplitMix64& rng) {
    return {rng.next(), rng.next()};
}

// Every digest of the tree: the 16 top, 256 mid and 4096 leaf digests, level by level.
std::vector<Digest> tree(const ArchiveStore& s) {
    // digests(level, node) lists a node's 16 children, so this order fixes the positions: 0 to 15
    // are top, 16 to 271 mid, and leaf digests start at 272. changedPerLevel and the recomputed
    // tree below rely on it.
    std::vector<Digest> out;
    for (const auto& [level, nodes] : {std::pair{0, 1}, {1, 16}, {2, 256}})
        for (int node = 0; node < nodes; ++node) {
            const auto list = s.digests(level, node);
            out.insert(out.end(), list->begin(), list->end());
        }
    return out;
}

// Which of the three levels' digests differ between two trees.
std::array<int, 3> changedPerLevel(const std::vector<Digest>& a, const std::vector<Digest>& b) {
    // Counts by position, so both lists must come from tree() and be equally long. Index 15 counts
    // as top, 16 as mid and 272 as leaf.
    std::array<int, 3> out{};
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) ++out[i < 16 ? 0 : i < 16 + 256 ? 1 : 2];
    return out;
}

struct Filled {
    std::vector<std::pair<ArchiveSlot, Record>> items;
};

// The same seed gives the same items within a build. Times fall in 1000 to 1049 over four writers
// and three topics, so the writer and topic totals are shared by many records.
Filled randomItems(std::uint64_t seed, int n) {
    SplitMix64 rng(seed);
    Filled f;
    for (int i = 0; i < n; ++i)
        f.items.emplace_back(randomSlot(rng), rec(static_cast<std::uint64_t>(i), 1000 + rng.nextBelow(50),
                                                  static_cast<std::uint8_t>(rng.nextBelow(4)),
                                                  static_cast<std::uint8_t>(rng.nextBelow(3))));
    return f;
}

// A handful of writers hold thousands of records in the larger tests, so the quota per writer
// would otherwise refuse them. The other limits stay at their defaults.
ArchiveStore roomy() {
    ArchiveStore s;
    s.maxPerWriter = 1'000'000;
    return s;
}

} // namespace

TEST(ArchiveStore, InsertReplaceAndHold) {
    ArchiveStore s;
    const auto slot = inLeaf(3, 1);
    // The three sizes differ so that bytes() tells which version is counted: 40 after the refused
    // inserts, then 60 after the replacement, not 100.
    const Record v1 = rec(1, 100, 1, 5, 40), v0 = rec(2, 99, 1, 5, 70), v2 = rec(3, 101, 1, 5, 60);

    EXPECT_EQ(s.insert(v1, slot), Outcome::stored(false));
    EXPECT_EQ(s.insert(v1, slot), Outcome::held()) << "the same record again";
    EXPECT_EQ(s.insert(v0, slot), Outcome::held()) << "an older version";
    EXPECT_EQ(s.bytes(), 40);
    EXPECT_EQ(s.insert(v2, slot), Outcome::stored(true));
    EXPECT_EQ(s.count(), 1);
    EXPECT_EQ(s.writerCount(), 1);
    EXPECT_EQ(s.perTopic(), (std::map<std::uint8_t, std::int64_t>{{5, 1}}));
    EXPECT_EQ(s.bytes(), 60);
    ASSERT_TRUE(s.record(slot));
    EXPECT_EQ(*s.record(slot), v2);
    EXPECT_EQ(s.record(slot)->raw, v2.raw) << "the store holds the caller's buffer, not a copy";
    EXPECT_EQ(s.root().count, 1u);
    // The sum is the mark of version 101 alone, so the replacement must have taken out the mark of
    // version 100.
    EXPECT_EQ(s.root().sum, ArchiveStore::mark(slot, 101));

    // Equal times: the greater id stays, whichever came first.
    const Record a = rec(10, 500), b = rec(11, 500);
    const Record& high = a.id > b.id ? a : b;
    // Both arrival orders must end with the same record, otherwise two stores fed the same records
    // could differ for good.
    for (const auto& [first, second] : {std::pair{a, b}, std::pair{b, a}}) {
        ArchiveStore t;
        t.insert(first, slot);
        t.insert(second, slot);
        EXPECT_EQ(t.record(slot)->id, high.id);
    }
}

TEST(ArchiveStore, Quotas) {
    const auto slot = [](std::uint64_t n) { return inLeaf(7, n); };
    {
        ArchiveStore s;
        s.maxRecords = 2;
        EXPECT_TRUE(s.insert(rec(1, 10), slot(1)).isStored());
        EXPECT_TRUE(s.insert(rec(2, 10), slot(2)).isStored());
        EXPECT_EQ(s.insert(rec(3, 10), slot(3)), Outcome::full()) << "a new slot in a full store";
        EXPECT_EQ(s.insert(rec(4, 11), slot(2)), Outcome::stored(true)) << "a newer version still fits";
    }
    {
        ArchiveStore s;
        s.maxBytes = 100;
        EXPECT_TRUE(s.insert(rec(1, 10, 1, 5, 60), slot(1)).isStored());
        // 60 + 41 is 101, one over the limit. The next insert brings the total to exactly 100,
        // which is allowed.
        EXPECT_EQ(s.insert(rec(2, 10, 1, 5, 41), slot(2)), Outcome::full()) << "101 bytes";
        EXPECT_TRUE(s.insert(rec(3, 10, 1, 5, 40), slot(2)).isStored()) << "exactly 100 bytes";
        // A replacement is charged for the difference: 100 - 60 + 61 = 101 is refused, and the old
        // version stays. With 60 bytes the total remains 100.
        EXPECT_EQ(s.insert(rec(4, 11, 1, 5, 61), slot(1)), Outcome::full())
            << "replacement grows by one too many";
        EXPECT_EQ(s.insert(rec(5, 11, 1, 5, 60), slot(1)), Outcome::stored(true)) << "same size";
        EXPECT_EQ(s.bytes(), 100);
    }

    // An exempt writer gets the larger of the two quotas, so an exemption can only raise the
    // limit: 2 and 3 give 3, and 3 and 1 give 3 as well.
    const struct {
        const char* why;
        std::int64_t perWriter, perExempt;
        bool exempt;
        int storedOfFive;
    } quotas[] = {
        {"no exemption", 2, 3, false, 2},
        {"exempt writer", 2, 3, true, 3},
        {"exemption smaller than the common quota", 3, 1, true, 3},
        {"no room at all", 0, 0, true, 0},
    };
    for (const auto& q : quotas) {
        ArchiveStore s;
        s.maxPerWriter = q.perWriter;
        s.maxPerExempt = q.perExempt;
        int asked = 0;
        if (q.exempt)
            s.exempt = [&](ByteView w) {
                ++asked;
                return w.size() == 32 && w[0] == 1;
            };
        int stored = 0;
        for (std::uint64_t n = 0; n < 5; ++n) {
            const auto outcome = s.insert(rec(n, 10, 1), slot(n));
            if (outcome.isStored())
                ++stored;
            else
                EXPECT_EQ(outcome, Outcome::writerFull()) << q.why;
        }
        EXPECT_EQ(stored, q.storedOfFive) << q.why;
        // Other writers keep their own quota.
        EXPECT_EQ(s.insert(rec(9, 10, 2), slot(9)).isStored(), q.perWriter > 0) << q.why;
        // The rule is asked only for a writer past the common quota and below the exempt one.
        if (q.exempt) {
            // With quotas 2 and 3, records 0 and 1 fit without asking, record 2 asks once and is
            // stored, and records 3 and 4 are past both quotas and are refused without asking.
            EXPECT_EQ(asked, q.perExempt > q.perWriter ? 1 : 0) << q.why;
        }
    }
}

TEST(ArchiveStore, RemovalUndoesEverything) {
    ArchiveStore s = roomy();
    // Tracking is on so that the id lookup and the delivery entry are covered by the removal too.
    s.tracksDeliveries = true;
    const auto a = inLeaf(1, 1), b = inLeaf(1, 2), c = inLeaf(2, 1);
    s.insert(rec(1, 10, 1, 5), a);
    s.insert(rec(2, 10, 2, 5), b);
    s.insert(rec(3, 10, 2, 6), c);
    const auto before = tree(s);
    const auto rootBefore = s.root();
    // The extra record brings a new writer and topic but shares leaf 1 with a and b. Its removal
    // has to subtract from digests still in use, not clear them.
    const Record extra = rec(4, 10, 3, 7, 99);
    s.insert(extra, inLeaf(1, 3));
    ASSERT_EQ(s.remove(inLeaf(1, 3)), extra);
    EXPECT_EQ(tree(s), before);
    EXPECT_EQ(s.root(), rootBefore);
    EXPECT_FALSE(s.slot(extra.id));
    EXPECT_FALSE(s.deliveries().count(inLeaf(1, 3)));

    EXPECT_FALSE(s.remove(inLeaf(1, 3))) << "nothing left to remove";
    EXPECT_EQ(s.writerCount(), 2);
    s.remove(a);
    EXPECT_EQ(s.writerCount(), 1) << "writer 1 had only that record";
    // Maps compare by keys as well, so a topic whose count falls to zero must lose its entry: a
    // leftover {6, 0} would fail the check after c is removed.
    EXPECT_EQ(s.perTopic(), (std::map<std::uint8_t, std::int64_t>{{5, 1}, {6, 1}}));
    s.remove(c);
    EXPECT_EQ(s.perTopic(), (std::map<std::uint8_t, std::int64_t>{{5, 1}}));
    s.remove(b);
    EXPECT_TRUE(s.isEmpty());
    EXPECT_EQ(s.bytes(), 0);
    EXPECT_EQ(s.root(), Digest{});
    EXPECT_EQ(tree(s), tree(ArchiveStore()));
}

// A store that never held a record (as on every node without an archive) answers every question
// as one that held records and lost them all.
TEST(ArchiveStore, NeverFilledAnswersAsEmptied) {
    ArchiveStore fresh;
    ArchiveStore emptied;
    emptied.insert(rec(1, 10), inLeaf(9, 10));
    emptied.remove(inLeaf(9, 10));
    const std::vector<Entry> theirs{{inLeaf(9, 20), 5}, {inLeaf(9, 30), 6}};
    for (ArchiveStore* s : {&fresh, &emptied}) {
        EXPECT_EQ(tree(*s), tree(emptied));
        EXPECT_EQ(s->root(), Digest{});
        // Sixteen default digests equal those of an empty node, so nothing differs. The empty list
        // on the next line has the wrong length, and then all 16 children are reported.
        EXPECT_TRUE(s->differing(2, 3, std::vector<Digest>(16)).empty());
        EXPECT_EQ(s->differing(1, 0, {}).size(), 16u);
        EXPECT_FALSE(s->digests(2, 256));
        EXPECT_TRUE(s->entries(9, ArchiveSlot::zero, 40).entries.empty());
        EXPECT_FALSE(s->entries(9, ArchiveSlot::zero, 40).more);
        // With nothing held, every entry of the peer's page is wanted and there is nothing to
        // offer.
        const auto c = s->compare(theirs, 9, ArchiveSlot::zero, false);
        EXPECT_EQ(c.want, (std::vector<ArchiveSlot>{inLeaf(9, 20), inLeaf(9, 30)}));
        EXPECT_TRUE(c.offer.empty());
        EXPECT_EQ(s->wanted(theirs).size(), 2u);
        EXPECT_FALSE(s->remove(inLeaf(9, 20)));
    }
    // The questions above must not leave the fresh store in a state that spoils its first insert.
    fresh.insert(rec(2, 10), inLeaf(9, 20));
    EXPECT_EQ(fresh.entries(9, ArchiveSlot::zero, 40).entries, (std::vector<Entry>{{inLeaf(9, 20), 10}}));
    EXPECT_EQ(fresh.root().count, 1u);
}

TEST(ArchiveStore, DigestsHoldTheMarksOfTheirRecords) {
    // 3000 records cannot reach all 4096 leaves, so empty leaves are checked along with filled
    // ones.
    const auto f = randomItems(3, 3000);
    ArchiveStore s = roomy();
    for (const auto& [slot, r] : f.items)
        s.insert(r, slot);
    // Recompute every digest from the held records alone.
    std::vector<Digest> leaves(ArchiveStore::leafCount);
    for (const auto& slot : s.slots()) {
        auto& d = leaves[static_cast<std::size_t>(slot.leaf())];
        d.count += 1;
        // Adding marks gives the same sum in any order, so the order in which slots() lists them
        // does not matter.
        d.sum += ArchiveStore::mark(slot, s.record(slot)->time);
    }
    std::vector<Digest> expected(16 + 256);
    // A leaf adds to one top and one mid digest. Leaf 1234 goes to top node 1234 >> 8 = 4 and mid
    // node 1234 >> 4 = 77, which sits at index 16 + 77 = 93.
    for (int l = 0; l < ArchiveStore::leafCount; ++l)
        for (const std::size_t at :
             {static_cast<std::size_t>(l >> 8), static_cast<std::size_t>(16 + (l >> 4))}) {
            expected[at].count += leaves[static_cast<std::size_t>(l)].count;
            expected[at].sum += leaves[static_cast<std::size_t>(l)].sum;
        }
    expected.insert(expected.end(), leaves.begin(), leaves.end());
    EXPECT_EQ(tree(s), expected);
    // The root is the sum of the 16 top digests, so a change in any record reaches it through its
    // top node.
    Digest root;
    for (int i = 0; i < 16; ++i) {
        root.count += expected[static_cast<std::size_t>(i)].count;
        root.sum += expected[static_cast<std::size_t>(i)].sum;
    }
    EXPECT_EQ(s.root(), root);
    EXPECT_EQ(s.root().count, static_cast<std::uint32_t>(s.count()));
}

TEST(ArchiveStore, DigestsDependOnContentOnly) {
    auto f = randomItems(11, 2000);
    ArchiveStore forward = roomy(), shuffled = roomy();
    for (const auto& [slot, r] : f.items)
        forward.insert(r, slot);
    SplitMix64 rng(5);
    // The slots are random 128-bit values, so the shuffle changes only the order of arrival and
    // not which version wins a slot.
    std::shuffle(f.items.begin(), f.items.end(), rng);
    for (const auto& [slot, r] : f.items)
        shuffled.insert(r, slot);
    EXPECT_EQ(tree(forward), tree(shuffled));
    EXPECT_EQ(forward.root(), shuffled.root());

    // One record at another version: one leaf, one mid node, one top node, and the root.
    const auto before = tree(forward);
    const auto [slot, r] = f.items[77];
    // One time unit later is newer whatever the id, so this insert is certain to replace.
    ASSERT_TRUE(forward.insert(rec(999, r.time + 1), slot).isStored());
    EXPECT_EQ(changedPerLevel(before, tree(forward)), (std::array<int, 3>{1, 1, 1}));
    EXPECT_NE(forward.root(), shuffled.root());
    const int leaf = slot.leaf();
    // This is the walk two stores make to find a difference: each step names the child to descend
    // into. For leaf 1234 it would give 4, then 13, then 2, and 4 * 256 + 13 * 16 + 2 = 1234.
    EXPECT_EQ(shuffled.differing(0, 0, *forward.digests(0, 0)), std::vector<int>{leaf >> 8});
    EXPECT_EQ(shuffled.differing(1, leaf >> 8, *forward.digests(1, leaf >> 8)),
              std::vector<int>{(leaf >> 4) & 15});
    EXPECT_EQ(shuffled.differing(2, leaf >> 4, *forward.digests(2, leaf >> 4)), std::vector<int>{leaf & 15});
}

TEST(ArchiveStore, DigestPositions) {
    ArchiveStore s;
    const std::vector<int> all{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const std::vector<Digest> sixteen(16);
    // The store is empty, so at a valid position sixteen default digests match and nothing
    // differs. A position outside the tree has no digests to compare, and all 16 children count as
    // different.
    const struct {
        int level, node;
        bool valid;
    } positions[] = {{0, 0, true},    {0, 1, false}, {1, 15, true},  {1, 16, false}, {2, 255, true},
                     {2, 256, false}, {3, 0, false}, {-1, 0, false}, {1, -1, false}};
    for (const auto& p : positions) {
        EXPECT_EQ(s.digests(p.level, p.node).has_value(), p.valid) << p.level << "/" << p.node;
        EXPECT_EQ(s.differing(p.level, p.node, sixteen), p.valid ? std::vector<int>{} : all)
            << p.level << "/" << p.node;
    }
    // A list that is not exactly 16 long cannot be matched child by child, so it also yields all
    // of them.
    EXPECT_EQ(s.differing(0, 0, std::vector<Digest>(15)), all);
    EXPECT_EQ(s.differing(0, 0, std::vector<Digest>(17)), all);
}

TEST(ArchiveStore, LeafListings) {
    ArchiveStore s;
    for (std::uint64_t n = 1; n <= 5; ++n)
        s.insert(rec(n, 100 + n), inLeaf(9, n * 10));
    // Neighbours on both sides, one of them at the very first slot of leaf 10, would show up in a
    // listing of leaf 9 whose bounds were off by one.
    s.insert(rec(6, 1), inLeaf(8, 1));
    s.insert(rec(7, 1), inLeaf(10, 0));

    // The cursor need not be a held slot: from 15 the page starts at 20. Two entries fill it, and
    // 40 and 50 are still ahead, so more is true.
    const auto page = s.entries(9, inLeaf(9, 15), 2);
    EXPECT_EQ(page.entries, (std::vector<Entry>{{inLeaf(9, 20), 102}, {inLeaf(9, 30), 103}}));
    EXPECT_TRUE(page.more);
    EXPECT_EQ(s.entries(9, inLeaf(9, 40), 10).entries.size(), 2u);
    EXPECT_FALSE(s.entries(9, inLeaf(9, 40), 10).more);

    // The more flag tells whether held slots of the leaf remain after the page, not whether the
    // page is full. A limit of 0 therefore lists nothing yet reports more, and a caller that pages
    // needs a positive limit to advance.
    const struct {
        const char* why;
        int leaf;
        ArchiveSlot from;
        std::int64_t limit;
        std::size_t count;
        bool more;
    } cases[] = {
        {"limit 0 with slots ahead", 9, inLeaf(9, 0), 0, 0, true},
        {"negative limit", 9, inLeaf(9, 0), -3, 0, true},
        {"cursor past the last slot", 9, inLeaf(9, 51), 40, 0, false},
        {"cursor on a slot includes it", 9, inLeaf(9, 50), 40, 1, false},
        {"exactly one slot left after the page", 9, inLeaf(9, 40), 1, 1, true},
        {"cursor below the leaf", 9, ArchiveSlot::zero, 40, 5, false},
        {"leaf 4096", 4096, ArchiveSlot::zero, 40, 0, false},
        {"negative leaf", -1, ArchiveSlot::zero, 40, 0, false},
    };
    for (const auto& c : cases) {
        const auto p = s.entries(c.leaf, c.from, c.limit);
        EXPECT_EQ(p.entries.size(), c.count) << c.why;
        EXPECT_EQ(p.more, c.more) << c.why;
    }

    const std::vector<Entry> theirs{
        {inLeaf(9, 10), 101}, {inLeaf(9, 20), 103}, {inLeaf(9, 30), 102}, {inLeaf(4, 4), 1}};
    // Slot 10 has equal times and 30 is older on their side, so neither is wanted. Slot 20 is
    // newer there (103 against 102), and the slot in leaf 4 is not held here; wanted is not tied
    // to one leaf.
    EXPECT_EQ(s.wanted(theirs), (std::vector<ArchiveSlot>{inLeaf(9, 20), inLeaf(4, 4)}));
}

TEST(ArchiveStore, CompareOnePage) {
    ArchiveStore s;
    for (std::uint64_t n = 1; n <= 6; ++n)
        s.insert(rec(n, 100), inLeaf(9, n * 10));
    s.insert(rec(9, 100), inLeaf(8, 5));

    // True when nothing is wanted and the offer is exactly our slots from fromN * 10 up to 60. A
    // cursor at 25 makes 30 the first, hence the 3 in the calls.
    const auto offersAll = [&](const ArchiveStore::Comparison& c, std::uint64_t fromN) {
        std::vector<Entry> e;
        for (std::uint64_t n = fromN; n <= 6; ++n)
            e.push_back({inLeaf(9, n * 10), 100});
        return c.want.empty() && c.offer == e;
    };
    EXPECT_TRUE(offersAll(s.compare({}, 9, inLeaf(9, 25), false), 3)) << "empty list, no more";
    // An empty page has no last entry to mark where it ends, so the more flag cannot hold anything
    // back and the rest of the leaf is offered.
    EXPECT_TRUE(offersAll(s.compare({}, 9, inLeaf(9, 25), true), 3)) << "empty list, more";
    // Entries of another leaf and below the cursor are not the page's.
    EXPECT_TRUE(offersAll(s.compare({{inLeaf(8, 5), 1}, {inLeaf(9, 10), 999}}, 9, inLeaf(9, 25), false), 3));

    // Peer (unsorted, one slot twice): 20 newer, 30 equal, 35 only theirs, 40 older; page ends at 40.
    const std::vector<Entry> theirs{{inLeaf(9, 40), 99},
                                    {inLeaf(9, 20), 101},
                                    {inLeaf(9, 35), 7},
                                    {inLeaf(9, 30), 100},
                                    {inLeaf(9, 20), 100}};
    // Slot 20 is listed with times 101 and 100, and the later one counts against our 100, so it is
    // wanted once. Slot 30 is equal and appears on neither side. Our slot 10 lies below the cursor
    // and is left out.
    const auto paged = s.compare(theirs, 9, inLeaf(9, 15), true);
    EXPECT_EQ(paged.want, (std::vector<ArchiveSlot>{inLeaf(9, 20), inLeaf(9, 35)}));
    EXPECT_EQ(paged.offer, (std::vector<Entry>{{inLeaf(9, 40), 100}})) << "50 and 60 wait for the next page";
    // The same list without more covers the rest of the leaf, so 50 and 60 are known to be absent
    // there and are offered now.
    const auto last = s.compare(theirs, 9, inLeaf(9, 15), false);
    EXPECT_EQ(last.offer,
              (std::vector<Entry>{{inLeaf(9, 40), 100}, {inLeaf(9, 50), 100}, {inLeaf(9, 60), 100}}));

    // Their side outlasting ours: the rest is wanted.
    const auto tail = s.compare({{inLeaf(9, 70), 1}, {inLeaf(9, 80), 1}}, 9, inLeaf(9, 65), false);
    EXPECT_EQ(tail.want, (std::vector<ArchiveSlot>{inLeaf(9, 70), inLeaf(9, 80)}));
    EXPECT_TRUE(tail.offer.empty());
    EXPECT_TRUE(s.compare(theirs, 4096, ArchiveSlot::zero, false).want.empty());
}

// Paging through a peer's leaf with its own listings and comparing each page finds exactly the
// difference of the two stores: what the peer has newer or alone, and what we have newer or alone.
TEST(ArchiveStore, PagedCompareFindsTheWholeDifference) {
    SplitMix64 rng(23);
    ArchiveStore ours = roomy(), theirs = roomy();
    const int leaf = 1234;
    std::set<ArchiveSlot> expectWant, expectOffer;
    for (std::uint64_t n = 0; n < 300; ++n) {
        // Dropping 12 bits of the random number leaves 52, which fit under the leaf number without
        // changing it.
        const ArchiveSlot slot{(static_cast<std::uint64_t>(leaf) << 52) | (rng.next() >> 12), rng.next()};
        // Five cases: 0 is held only by the peer, 1 only by us, 2 is newer here, 3 is newer there,
        // and 4 is the same record on both sides and must appear in neither result.
        const auto roll = rng.nextBelow(5);
        const std::uint64_t t = 100;
        if (roll != 0) ours.insert(rec(n, roll == 2 ? t + 1 : t), slot);
        if (roll != 1) theirs.insert(rec(n, roll == 3 ? t + 1 : t), slot);
        if (roll == 0 || roll == 3) expectWant.insert(slot);
        if (roll == 1 || roll == 2) expectOffer.insert(slot);
    }
    std::set<ArchiveSlot> want, offer;
    ArchiveSlot cursor = ArchiveSlot::zero;
    // At most 300 records in pages of 40 need 8 rounds. The bound of 100 only stops a cursor that
    // fails to advance from looping forever.
    for (int pages = 0; pages < 100; ++pages) {
        const auto page = theirs.entries(leaf, cursor, 40);
        const auto c = ours.compare(page.entries, leaf, cursor, page.more);
        want.insert(c.want.begin(), c.want.end());
        for (const auto& e : c.offer)
            EXPECT_TRUE(offer.insert(e.slot).second) << "offered twice over pages";
        if (!page.more) break;
        // Safe to dereference: more with a limit of 40 means the page has entries, and a later
        // slot exists in the leaf, so the last one listed has a successor. Starting just after it
        // keeps pages from overlapping.
        cursor = *page.entries.back().slot.next();
    }
    EXPECT_EQ(want, expectWant);
    EXPECT_EQ(offer, expectOffer);
}

TEST(ArchiveStore, OldestBeyondTheNewest) {
    ArchiveStore s;
    const std::uint64_t times[] = {50, 10, 40, 20, 30};
    // Odd n go to topic 6. The leaf is n itself, so slot order and insertion order both differ
    // from time order and cannot pass for it.
    for (std::uint64_t n = 0; n < 5; ++n)
        s.insert(rec(n, times[n], 1, n % 2 ? 6 : 5), inLeaf(static_cast<int>(n), 1));
    const auto slotOfTime = [&](std::uint64_t t) {
        for (std::uint64_t n = 0; n < 5; ++n)
            if (times[n] == t) return inLeaf(static_cast<int>(n), 1);
        return ArchiveSlot::zero;
    };
    // With one argument the number is how many of the newest to keep. Keeping as many as are held,
    // or more, leaves nothing over.
    EXPECT_TRUE(s.oldest(5).empty());
    EXPECT_TRUE(s.oldest(9).empty());
    EXPECT_EQ(s.oldest(0), (std::vector<ArchiveSlot>{slotOfTime(50), slotOfTime(40), slotOfTime(30),
                                                     slotOfTime(20), slotOfTime(10)}));
    // Keeps 50, 40 and 30 and returns the rest, still newest first.
    EXPECT_EQ(s.oldest(3), (std::vector<ArchiveSlot>{slotOfTime(20), slotOfTime(10)}));
    // Topic 5 holds times 50, 40, 30; topic 6 holds 10, 20.
    EXPECT_EQ(s.oldest(5, 1), (std::vector<ArchiveSlot>{slotOfTime(40), slotOfTime(30)}));
    EXPECT_TRUE(s.oldest(6, 2).empty());
    EXPECT_TRUE(s.oldest(7, 0).empty());
}

TEST(ArchiveStore, DeliveryTracking) {
    ArchiveStore s;
    s.tracksDeliveries = true;
    const auto slot = inLeaf(2, 2);
    const Record r = rec(1, 100);
    s.insert(r, slot);
    const Bytes serverA(32, 0xA), serverB(32, 0xB);

    EXPECT_EQ(s.slot(r.id), slot);
    EXPECT_EQ(s.deliveries().at(slot), ArchiveStore::Delivery{});
    EXPECT_FALSE(s.noteTaken(r.id + 1, serverA, 10)) << "unknown id";
    // The first report from an archive returns the slot. A repeat returns nothing and keeps the
    // first time, 10 and not 20.
    EXPECT_EQ(s.noteTaken(r.id, serverA, 10), slot);
    EXPECT_FALSE(s.noteTaken(r.id, serverA, 20)) << "the same archive again";
    EXPECT_EQ(s.deliveries().at(slot).takenBy.at(serverA), 10);

    // A report counts when its version is at least as new as ours: 99 is below 100 and is ignored,
    // while 101 further down is accepted.
    EXPECT_FALSE(s.noteHeld(slot, 99, serverB, 30)) << "an older version does not count";
    EXPECT_FALSE(s.noteHeld(inLeaf(2, 3), 100, serverB, 30)) << "not ours";
    EXPECT_FALSE(s.noteHeld(slot, 100, serverA, 30)) << "already counted";
    EXPECT_TRUE(s.noteHeld(slot, 101, serverB, 30));

    s.noteOffered(slot, 40);
    // An offer noted for a slot that is not held must not create an entry, as the count below
    // confirms.
    s.noteOffered(inLeaf(2, 3), 40);
    EXPECT_EQ(s.deliveries().at(slot).lastOffered, 40);
    EXPECT_FALSE(s.deliveries().count(inLeaf(2, 3)));

    // A newer record starts over, and the old id no longer answers.
    const Record newer = rec(2, 200);
    s.insert(newer, slot);
    EXPECT_EQ(s.deliveries().at(slot), ArchiveStore::Delivery{});
    EXPECT_FALSE(s.slot(r.id));
    EXPECT_EQ(s.slot(newer.id), slot);

    ArchiveStore::Delivery saved;
    saved.takenBy[serverA] = 5;
    saved.lastOffered = 6;
    // The id ties saved notes to the version they were made for. Without that check, takers of the
    // old record would count for the new one, which they have not received.
    s.restore(saved, slot, r.id);
    EXPECT_EQ(s.deliveries().at(slot), ArchiveStore::Delivery{}) << "saved for a record since replaced";
    s.restore(saved, slot, newer.id);
    EXPECT_EQ(s.deliveries().at(slot), saved);

    // Tracking is off by default, and then ids are not indexed either, so neither lookup by id
    // finds the record.
    ArchiveStore untracked;
    untracked.insert(r, slot);
    EXPECT_FALSE(untracked.slot(r.id));
    EXPECT_FALSE(untracked.noteTaken(r.id, serverA, 1));
}

TEST(ArchiveStore, Settling) {
    const double week = 604'800;
    const Bytes a(32, 0xA), b(32, 0xB);
    ArchiveStore s;
    s.tracksDeliveries = true;
    const auto lone = inLeaf(1, 1), pair = inLeaf(1, 2), none = inLeaf(1, 3);
    const Record r1 = rec(1, 10), r2 = rec(2, 10), r3 = rec(3, 10);
    s.insert(r1, lone);
    s.insert(r2, pair);
    s.insert(r3, none);
    // lone gets one taker at time 1000 and pair gets two. none is merely offered, which does not
    // count as taken.
    s.noteTaken(r1.id, a, 1000);
    s.noteTaken(r2.id, a, 1000);
    s.noteTaken(r2.id, b, 1001);
    s.noteOffered(none, 999);

    // Two takers settle a record at once, and a single one does so when a week has passed since it
    // took the record: at 1000 + 604800, but not a second earlier. Without a taker no amount of
    // time is enough.
    const struct {
        const char* why;
        ArchiveSlot slot;
        double now;
        bool settled;
    } cases[] = {
        {"never taken", none, 1e12, false},
        {"two takers", pair, 1002, true},
        {"one taker, a second short of a week", lone, 1000 + week - 1, false},
        {"one taker, a week on", lone, 1000 + week, true},
        {"not held", inLeaf(7, 7), 1e12, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s.isSettled(c.slot, c.now, 2, week), c.settled) << c.why;
}

// Inserts, replacements and removals in random order, checked against a plain map: every held
// record is found, nothing removed is, and the tree equals that of a store built afresh.
TEST(ArchiveStore, ChurnMatchesAModel) {
    SplitMix64 rng(99);
    ArchiveStore s = roomy();
    std::map<ArchiveSlot, Record> model;
    std::vector<ArchiveSlot> pool;
    // 20,000 steps over 600 slots visit a slot about 33 times on average, so most inserts meet an
    // earlier version or a removed one.
    for (int i = 0; i < 600; ++i)
        pool.push_back(randomSlot(rng));
    for (std::uint64_t step = 0; step < 20'000; ++step) {
        const ArchiveSlot slot = pool[rng.nextBelow(pool.size())];
        if (rng.nextBelow(3) == 0) {
            const auto removed = s.remove(slot);
            const auto it = model.find(slot);
            ASSERT_EQ(removed.has_value(), it != model.end());
            if (removed) {
                EXPECT_EQ(*removed, it->second);
                model.erase(it);
            }
        } else {
            // Only 20 different times make ties common, so the id often decides. The step number
            // as tag keeps the raw bytes of the records distinct.
            const Record r = rec(step, rng.nextBelow(20), static_cast<std::uint8_t>(rng.nextBelow(5)));
            const auto it = model.find(slot);
            // The model applies the replacement rule before the store sees the record. Quotas are
            // roomy, so an older or equal version is the only expected reason for a refusal.
            const bool newer = it == model.end() || r.isNewer(it->second);
            ASSERT_EQ(s.insert(r, slot).isStored(), newer);
            if (newer) model[slot] = r;
        }
        // Going through the whole pool is slow, so it is done every 1000 steps and once more after
        // the last one.
        if (step % 1000 == 0 || step == 19'999) {
            ASSERT_EQ(s.count(), static_cast<std::int64_t>(model.size()));
            for (const auto& candidate : pool) {
                const auto it = model.find(candidate);
                const Record* held = s.record(candidate);
                ASSERT_EQ(held != nullptr, it != model.end());
                if (held) {
                    EXPECT_EQ(*held, it->second);
                }
            }
        }
    }
    auto slots = s.slots();
    // The model is an ordered map, so the store's list is sorted before the two are compared.
    std::sort(slots.begin(), slots.end());
    std::vector<ArchiveSlot> expected;
    ArchiveStore fresh = roomy();
    std::int64_t bytes = 0;
    for (const auto& [slot, r] : model) {
        expected.push_back(slot);
        // The fresh store sees only the survivors. Equal trees then show that replaced and removed
        // records left no trace in the digests.
        fresh.insert(r, slot);
        bytes += r.size();
    }
    EXPECT_EQ(slots, expected);
    EXPECT_EQ(s.bytes(), bytes);
    EXPECT_EQ(tree(s), tree(fresh));
    EXPECT_EQ(s.writerCount(), fresh.writerCount());
    EXPECT_EQ(s.perTopic(), fresh.perTopic());
}
