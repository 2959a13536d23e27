/*
 * Checks interpolation over a table of points sorted by x, then the scalar helpers lerp and
 * clamped. Each table case pairs a table with an x and the exact y it must give, and the loop
 * prints the case's reason when it fails.
 */
#include "RovanCore/Support/Interpolation.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

using namespace rovancore;

TEST(Interpolation, TableLookUp) {
    using Table = std::vector<std::pair<double, double>>;
    const Table easing{{-3, 0}, {-1, 1}};
    const Table single{{2, 7}};
    // At x = 2 the segment runs from {1, 20} to {3, 0}, so the answer is 20 - 20 * 0.5 = 10; the
    // {1, 10} entry plays no part there.
    const Table steps{{0, 0}, {1, 10}, {1, 20}, {3, 0}};
    struct Case {
        const char* why;
        const Table* table;
        double x, y;
    };
    const Table empty;
    const Case cases[] = {
        {"midway", &easing, -2, 0.5},
        {"below the first point: its y", &easing, -10, 0},
        {"above the last point: its y", &easing, 5, 1},
        {"on the first point", &easing, -3, 0},
        {"a one-point table everywhere", &single, -100, 7},
        {"a one-point table above", &single, 100, 7},
        {"an empty table", &empty, 3, 0},
        {"the first point at or above x decides a repeated x", &steps, 1, 10},
        {"past a repeated x", &steps, 2, 10},
    };
    for (const auto& c : cases)
        EXPECT_EQ(interpolate(c.x, *c.table), c.y) << c.why;
}

TEST(Interpolation, LerpAndClamped) {
    EXPECT_EQ(lerp(10, 20, 0.5), 15);
    EXPECT_EQ(lerp(10, 20, 1.5), 25) << "t is not clamped";
    EXPECT_EQ(lerp(10, 20, -1), 0);
    EXPECT_EQ(clamped(5, 0, 10), 5);
    EXPECT_EQ(clamped(-5, 0, 10), 0);
    EXPECT_EQ(clamped(15, 0, 10), 10);
    EXPECT_EQ(clamped(5, 10, 0), 0) << "lo > hi gives hi";
    EXPECT_EQ(clamped(2.5, 3.0, 1.0), 1.0);
}
