#include "VoverAvu/Support/RecentIDs.hpp"

#include <gtest/gtest.h>

using namespace voveravu;

// An id is held from its note until keepFor has passed, once: a second note while it is held
// changes nothing; taken or expired, it may be noted afresh.
TEST(RecentIDs, AnIdIsHeldForItsTimeAndNotedOnce) {
    RecentIDs ids(100, 10);
    EXPECT_TRUE(ids.note(7, 0));
    EXPECT_FALSE(ids.note(7, 5));
    EXPECT_TRUE(ids.contains(7, 9.9));
    EXPECT_FALSE(ids.contains(7, 10)); // the first note's time counts, not the second's
    EXPECT_TRUE(ids.note(7, 10));
    EXPECT_TRUE(ids.take(7, 11));
    EXPECT_FALSE(ids.take(7, 11));
    EXPECT_TRUE(ids.note(7, 12));
    ids.tidy(21.9);
    EXPECT_EQ(ids.size(), 1u);
    ids.tidy(22);
    EXPECT_EQ(ids.size(), 0u);

    // An id noted again after it was taken is held by its new note: the old one, pushed out first
    // at the capacity, does not take it along.
    RecentIDs small(3, 100);
    small.note(1, 0);
    small.take(1, 0);
    small.note(1, 0);
    small.note(2, 0);
    small.note(3, 0);
    EXPECT_TRUE(small.contains(1, 0));
    EXPECT_EQ(small.size(), 3u);
    small.note(4, 0);
    EXPECT_FALSE(small.contains(1, 0));
}

// A flood of fresh ids, and the same ids taken and noted again in a loop, never hold more than the
// capacity; the newest stay.
TEST(RecentIDs, AFloodKeepsTheNewestWithinTheCapacity) {
    RecentIDs ids(1000, 60);
    for (std::uint64_t id = 0; id < 100'000; ++id) {
        ids.note(id, 1);
        if (id % 2) {
            ids.take(id, 1);
            ids.note(id, 1);
        }
        ASSERT_LE(ids.size(), 1000u);
    }
    EXPECT_TRUE(ids.contains(99'999, 2));
    EXPECT_FALSE(ids.contains(98'000, 2));
}
