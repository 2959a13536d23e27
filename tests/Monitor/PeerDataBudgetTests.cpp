/*
 * Charges slots of peer data to their writers and links, settles the budget and checks which slots
 * are dropped and which stay. A charge books bytes under a slot; settle() then enforces the shares
 * of writers and links and the total limit, and hands each dropped slot to a callback. The tests
 * collect those slots and compare them with what the budget still holds.
 */
#include "Monitor/PeerDataBudget.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using monitor::PeerDataBudget;
using Store = PeerDataBudget::Store;
using Slot = PeerDataBudget::Slot;

namespace {

constexpr std::int64_t kib = 1024;
constexpr std::int64_t limit = 1024 * kib; // writer share 8 KiB, link share 64 KiB

// Store, race and key together name a slot. Charging the same three again resizes that slot
// instead of adding one.
Slot slot(std::uint64_t race, std::string key, Store store = Store::results) {
    return {store, race, std::move(key)};
}

// Slot keys dropped, in order.
struct Drops {
    std::vector<Slot> slots;
    // The function captures `this`, so the Drops must outlive the call to settle() it is passed
    // to.
    std::function<void(const Slot&)> fn() {
        return [this](const Slot& s) { slots.push_back(s); };
    }
};

} // namespace

TEST(PeerDataBudget, AWriterOverItsShareLosesItsOwnOldestOnly) {
    PeerDataBudget budget(limit);
    Drops drops;
    budget.charge(slot(1, "honest"), {"bb", {}}, 2 * kib);
    // 20 KiB from one writer against a share of 8 KiB. The total is far below the limit, so the
    // writer's share alone forces the drops, and "bb" loses nothing.
    for (std::uint64_t race = 0; race < 20; ++race)
        budget.charge(slot(race, "flood"), {"aa", {}}, 1 * kib);
    budget.settle(drops.fn());
    EXPECT_LE(budget.heldBy("aa"), limit / PeerDataBudget::writerPart);
    ASSERT_FALSE(drops.slots.empty());
    EXPECT_EQ(drops.slots.front(), slot(0, "flood")); // oldest first
    EXPECT_TRUE(budget.holds(slot(19, "flood")));     // newest kept
    EXPECT_TRUE(budget.holds(slot(1, "honest")));
}

TEST(PeerDataBudget, StrangersOfOneLinkShareItsPart) {
    PeerDataBudget budget(limit);
    Drops drops;
    budget.charge(slot(1, "rider"), {"11", {}}, 4 * kib);
    // Fresh writers, each tiny, all through one linked node.
    for (int i = 0; i < 1000; ++i)
        budget.charge(slot(2, "w" + std::to_string(i)), {"w" + std::to_string(i), "link"}, 512);
    budget.settle(drops.fn());
    EXPECT_LE(budget.heldBy("link"), limit / PeerDataBudget::linkPart);
    // The oldest slot of all, yet kept: age decides only within the holder that is over its share.
    EXPECT_TRUE(budget.holds(slot(1, "rider")));
    EXPECT_TRUE(budget.holds(slot(2, "w999")));
    EXPECT_FALSE(budget.holds(slot(2, "w0")));
}

TEST(PeerDataBudget, AtTheLimitTheLargestHoldersLoseTheirOldestFirst) {
    PeerDataBudget budget(limit);
    Drops drops;
    // Many links, each within its share, together far over the budget.
    for (int link = 0; link < 40; ++link)
        for (int i = 0; i < 100; ++i) {
            const std::string writer = std::to_string(link) + "-" + std::to_string(i);
            budget.charge(slot(link, writer), {writer, "link" + std::to_string(link)}, 600);
        }
    // Honest riders hold little each.
    for (int rider = 0; rider < 20; ++rider)
        budget.charge(slot(999, "rider" + std::to_string(rider)), {"rider" + std::to_string(rider), {}},
                      2 * kib);
    const auto dropped = budget.settle(drops.fn());
    EXPECT_LE(budget.held(), limit);
    EXPECT_GT(dropped.slots, 0);
    for (int rider = 0; rider < 20; ++rider)
        EXPECT_TRUE(budget.holds(slot(999, "rider" + std::to_string(rider)))) << rider;
    // rfind with position 0 tests for a prefix. The losses are reported under links, and no
    // rider's name appears.
    for (const auto& [holder, bytes] : dropped.byHolder)
        EXPECT_EQ(holder.rfind("node ", 0), 0u) << holder;
    // Every slot dropped went through the callback and is off the books.
    for (const Slot& s : drops.slots)
        EXPECT_FALSE(budget.holds(s));
}

TEST(PeerDataBudget, ReservedBytesAndResizingCountAndReleasingFrees) {
    PeerDataBudget budget(limit);
    Drops drops;
    budget.charge(slot(1, "a", Store::crossings), {"aa", {}}, 1000);
    const std::int64_t one = budget.held();
    EXPECT_EQ(budget.heldIn(Store::crossings), 1000 + PeerDataBudget::slotOverhead);
    budget.charge(slot(1, "a", Store::crossings), {"aa", {}}, 3000); // grows in place
    // Only the difference, 3000 - 1000, is added; the overhead of the slot was counted once at its
    // first charge.
    EXPECT_EQ(budget.held(), one + 2000);
    EXPECT_EQ(budget.slots(), 1u);
    // Reserved bytes count towards held(), so with the whole limit reserved no slot has room,
    // however small.
    budget.setReserved(limit); // stores with own bounds fill the budget: the slots go
    budget.settle(drops.fn());
    EXPECT_EQ(budget.slots(), 0u);
    EXPECT_EQ(budget.held(), limit);
    budget.setReserved(0);
    budget.charge(slot(1, "b", Store::ratings), {"aa", {}}, 10);
    budget.charge(slot(2, "c", Store::ratings), {"aa", {}}, 10);
    // Keeps the slots of this store for which the predicate is true; the other one goes without a
    // settle().
    budget.retain(Store::ratings, [](const Slot& s) { return s.key == "c"; });
    EXPECT_FALSE(budget.holds(slot(1, "b", Store::ratings)));
    budget.release(slot(2, "c", Store::ratings));
    EXPECT_EQ(budget.held(), 0);
    EXPECT_EQ(budget.heldBy("aa"), 0);
}

TEST(PeerDataBudget, ASmallerLimitDropsAtTheNextSettle) {
    PeerDataBudget budget(limit);
    Drops drops;
    for (int i = 0; i < 400; ++i)
        budget.charge(slot(i, "k" + std::to_string(i)), {"w" + std::to_string(i), {}}, 1 * kib);
    budget.settle(drops.fn());
    EXPECT_TRUE(drops.slots.empty());
    budget.setLimit(limit / 2);
    budget.settle(drops.fn());
    EXPECT_LE(budget.held(), limit / 2);
    EXPECT_FALSE(drops.slots.empty());
    EXPECT_TRUE(budget.holds(slot(399, "k399")));
}
