/*
 * Pins two tables of LaneDraft results: the lane where a rider's shelter falls in a crosswind, and
 * the drag factor left to a rider behind. The crosswind rows of the second rely on the shift
 * checked in the first.
 */
#include "RovanCore/Multiplayer/LaneDraft.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using rovancore::LaneDraft;

TEST(LaneDraft, PocketShiftsWithTheCrosswind) {
    struct Case {
        int lane;
        double crosswind;
        int pocket;
    };
    // A wind of 4 either way shifts nothing; 6 moves lane 0 to -1 and -4.5 moves it to 1. Lanes -2
    // and 2 hold at the edge.
    const Case cases[] = {
        {-2, 5, -2}, {0, -4.5, 1}, {1, 4, 1}, {1, -4, 1}, {0, 6, -1}, {2, -6, 2}, {2, 6, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LaneDraft::pocket(c.lane, c.crosswind), c.pocket) << c.lane << " in " << c.crosswind;
}

TEST(LaneDraft, ShelterAhead) {
    using Riders = std::vector<LaneDraft::Rider>;
    struct Case {
        const char* why;
        double s;
        int lane;
        Riders others;
        double crosswind;
        // Both nullopt and 0 mean positions don't wrap.
        std::optional<double> lap;
        double drag;
    };
    // Shelter fades linearly from 1.5 m to 9 m: 5.25 m gives 1 - 0.32 * (1 - 3.75 / 7.5) = 0.84.
    // From 999 to 1 on a 1000 m lap the gap is 2 m.
    const Case cases[] = {
        {"1 m ahead", 100, 0, {{101, 0}}, 0, std::nullopt, 0.68},
        {"5.25 m ahead", 100, 0, {{105.25, 0}}, 0, std::nullopt, 0.84},
        {"9 m ahead", 100, 0, {{109, 0}}, 0, std::nullopt, 1},
        {"0.3 m ahead", 100, 0, {{100.3, 0}}, 0, std::nullopt, 1},
        {"behind", 100, 0, {{99, 0}}, 0, std::nullopt, 1},
        {"another lane", 100, 0, {{101, 1}}, 0, std::nullopt, 1},
        {"best shelter wins", 100, 0, {{105.25, 0}, {101, 0}}, 0, std::nullopt, 0.68},
        {"across the start line", 999, 0, {{1, 0}}, 0, 1000.0, 1 - 0.32 * (1 - 0.5 / 7.5)},
        {"back across the start line", 1, 0, {{999, 0}}, 0, 1000.0, 1},
        {"no lap: no wrap", 999, 0, {{1, 0}}, 0, std::nullopt, 1},
        {"a lap of 0 does not wrap", 999, 0, {{1, 0}}, 0, 0.0, 1},
        {"crosswind 6: lane 1 shelters lane 0", 100, 0, {{101, 1}}, 6, std::nullopt, 0.68},
        {"crosswind 6: lane 1 does not shelter lane 1", 100, 1, {{101, 1}}, 6, std::nullopt, 1},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(LaneDraft::drag(c.s, c.lane, c.others, c.crosswind, c.lap), c.drag, 1e-12) << c.why;
    // The wrapped row again, against a plain figure instead of the formula: about 0.7013.
    EXPECT_NEAR(LaneDraft::drag(999, 0, Riders{{1, 0}}, 0, 1000.0), 0.70, 0.005);
}
