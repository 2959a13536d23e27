/*
 * Checks the share of air drag left to a rider behind others: first for one gap in metres, then
 * for a whole group. The factor is 0.68 up to 1.5 m and rises in a straight line to 1 at the
 * reach, here 9 m: a 5.25 m gap gives 1 - 0.32 x (1 - 3.75 / 7.5) = 0.84.
 */
#include "RovanCore/Courses/Drafting.hpp"

#include <gtest/gtest.h>

#include <vector>

using rovancore::Drafting;
using rovancore::RiderPosition;

TEST(Drafting, FactorByGap) {
    struct Case {
        double gap, factor;
        const char* why;
    };
    const Case cases[] = {
        {1.0, 0.68, "full saving within 1.5 m"},
        {1.5, 0.68, "full saving at 1.5 m"},
        {5.25, 0.84, "half way to the reach"},
        {0.3, 1, "side by side: none"},
        {0.2, 1, "overlapping: none"},
        {9, 1, "at the reach: none"},
        {-2, 1, "behind: none"},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Drafting::factor(c.gap, 9), c.factor, 1e-12) << c.why;
}

TEST(Drafting, DragAmongRiders) {
    const std::vector<RiderPosition> alone{{"me", 100, 10}};
    const std::vector<RiderPosition> behind{{"me", 100, 10}, {"b", 95, 10}, {"c", 99.9, 10}};
    // The farther wheel comes first, so taking the first rider found would give 0.84. Adding both
    // savings would give 1 - 0.16 - 0.32 = 0.52, not 0.68.
    const std::vector<RiderPosition> wheels{{"me", 100, 10}, {"far", 105.25, 10}, {"near", 101, 10}};
    const std::vector<RiderPosition> twin{{"me", 101, 10}, {"x", 104, 10}};
    struct Case {
        const char* why;
        const std::vector<RiderPosition>* riders;
        double boost, drag;
    };
    const Case cases[] = {
        {"alone", &alone, 1, 1},
        {"only riders behind", &behind, 1, 1},
        {"the best wheel counts, savings do not add", &wheels, 1, 0.68},
        {"boost 2 a metre behind: 1 - 0.64, floored at 0.45", &wheels, 2, 0.45},
        {"boost 1.5", &wheels, 1.5, 0.52},
        {"an entry with the asker's id is skipped wherever it is", &twin, 1,
         1 - 0.32 * (1 - (4 - 1.5) / 7.5)},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Drafting::drag("me", 100, *c.riders, 9, c.boost), c.drag, 1e-12) << c.why;
}
