/*
 * Checks how a lap's legs are turned into climbs and sprints, and how those ranges are read back
 * by position. Every terrain is made by BotTerrain::of from a lap that MapLap::uncached builds out
 * of a square test design. The legs of a design run end to end, so a range's metres are the sum of
 * the leg lengths before it.
 */
#include "RovanCore/Bots/BotTerrain.hpp"

#include "tests/RovanCore/Courses/TestDesigns.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace rovancore;
using Leg = RouteDesign::Leg;
using rovantest::square;

namespace {

// Legs that rise and fall alike, so the lap closes without any grade being corrected.
std::shared_ptr<const BotTerrain> terrainOf(std::string id, std::vector<Leg> legs) {
    return BotTerrain::of(*MapLap::uncached(square(std::move(id), std::move(legs))));
}

} // namespace

TEST(BotTerrain, ClimbsAreSteepStretchesOfAtLeast150Metres) {
    using Range = BotTerrain::Range;
    struct Case {
        const char* why;
        std::vector<Leg> legs;
        std::vector<Range> climbs;
    };
    // The cases fix both limits. A grade of 1.5 gives no climb while 2 does, and 149 m is too
    // short while 150 m counts. Adjoining steep legs merge: 500 + 400 + 600 gives one range, 500
    // to 1500. In each case metres times grade cancel, as in 150 x 6 = 300 x 3.
    for (const Case& c : std::vector<Case>{
             {"flat and gentle", {Leg::flat(3000, 0), Leg::up(2000, 1.5), Leg::down(2000, 1.5)}, {}},
             {"149 m is no climb",
              {Leg::flat(1000, 0), Leg::up(149, 6), Leg::down(298, 3), Leg::flat(1000, 0)},
              {}},
             {"150 m is",
              {Leg::flat(1000, 0), Leg::up(150, 6), Leg::down(300, 3), Leg::flat(1000, 0)},
              {{1000, 1150}}},
             {"steep legs join into one climb",
              {Leg::flat(500, 0), Leg::up(400, 3), Leg::up(600, 8), Leg::down(1000, 6), Leg::flat(500, 0)},
              {{500, 1500}}},
             {"a climb to the end counts",
              {Leg::down(1000, 2), Leg::flat(500, 0), Leg::up(1000, 2)},
              {{1500, 2500}}},
         }) {
        const auto terrain = terrainOf(std::string("terrain-") + c.why, c.legs);
        EXPECT_EQ(terrain->climbs, c.climbs) << c.why;
        EXPECT_TRUE(terrain->sprints.empty()) << c.why;
    }
}

TEST(BotTerrain, ReadingClimbsAndSprints) {
    const auto terrain = terrainOf("terrain-read", {Leg::flat(1000, 0), Leg::up(500, 5),
                                                    Leg::sprint(300, "Line"), Leg::down(1000, 2.5)});
    ASSERT_EQ(terrain->climbs, (std::vector<BotTerrain::Range>{{1000, 1500}}));
    ASSERT_EQ(terrain->sprints, (std::vector<BotTerrain::Range>{{1500, 1800}}));

    // Climb holds the whole length and the metres already done, so 1200 on the climb from 1000
    // gives 200 of 500. Both ends belong to the range.
    EXPECT_EQ(terrain->climb(1000), (BotTerrain::Climb{500, 0}));
    EXPECT_EQ(terrain->climb(1200), (BotTerrain::Climb{500, 200}));
    EXPECT_EQ(terrain->climb(1500), (BotTerrain::Climb{500, 500}));
    EXPECT_FALSE(terrain->climb(999.9));
    EXPECT_FALSE(terrain->climb(1500.1));
    EXPECT_TRUE(terrain->onSprint(1500));
    EXPECT_TRUE(terrain->onSprint(1800));
    EXPECT_FALSE(terrain->onSprint(1800.1));
    EXPECT_FALSE(terrain->onSprint(100));
}

TEST(BotTerrain, OnePerDesignForTheProcess) {
    const RouteDesign design = square("terrain-shared", {Leg::up(1000, 4), Leg::down(1000, 4)});
    const auto lap = MapLap::uncached(design);
    const auto again = MapLap::uncached(design);
    std::vector<std::shared_ptr<const BotTerrain>> seen(4);
    std::vector<std::thread> threads;
    // The vector has its full size beforehand, so the slot references stay valid and no two
    // threads write the same element.
    for (auto& slot : seen)
        threads.emplace_back([&slot, &lap] { slot = BotTerrain::of(*lap); });
    for (auto& thread : threads)
        thread.join();
    for (const auto& terrain : seen)
        EXPECT_EQ(*terrain, *seen.front());
    // This compares shared pointers, not contents: two laps built separately from one design must
    // yield the very same object.
    EXPECT_EQ(BotTerrain::of(*lap), BotTerrain::of(*again));
}
