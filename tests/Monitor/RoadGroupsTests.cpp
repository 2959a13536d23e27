#include "Monitor/RoadGroups.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include "tests/Monitor/RiderFixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using monitor::RiderRow;
using monitor::RoadGroup;
using monitor::RoadGroups;
using Flags = rovanwire::RiderState::Flags;

namespace {

// A rider at a lap position (metres), for free riding on a lap.
RiderRow onLap(std::string key, double lapPos, double speedKph = 36) {
    RiderRow r = rovantest::row(std::move(key), 1, 0, speedKph);
    r.lapPos = lapPos;
    return r;
}

// A race: one rider per key at progress (metres).
RiderRow inRace(std::string key, double metres, double speedKph = 36, double wkg = 3) {
    RiderRow r = rovantest::row(std::move(key), 1, metres / 1000, speedKph);
    r.wkg = wkg;
    return r;
}

std::string names(const std::vector<RoadGroup>& groups) {
    std::string out;
    for (const RoadGroup& g : groups) {
        if (!out.empty()) out += " | ";
        out += g.name + " " + std::to_string(g.riders.size()) + (g.isBreak ? " break" : "");
    }
    return out;
}

std::string order(const std::vector<RoadGroup>& groups) {
    std::string out;
    for (const RoadGroup& g : groups) {
        if (!out.empty()) out += "|";
        for (const RiderRow& r : g.riders)
            out += r.key;
    }
    return out;
}

TEST(RoadGroups, RidersOffTheRoadAreLeftOut) {
    EXPECT_TRUE(RoadGroups::make({}, std::nullopt).empty());
    std::vector<RiderRow> riders{inRace("a", 100), inRace("b", 90), inRace("c", 80), inRace("d", 70)};
    riders[0].flags = Flags::finished;
    riders[1].flags = Flags::eliminated;
    riders[2].flags = Flags::inPen | Flags::drafting;
    riders[3].flags = Flags::finished | Flags::paused;
    EXPECT_TRUE(RoadGroups::make(riders, std::nullopt).empty());
    riders[3].flags = Flags::drafting | Flags::paused | Flags::sprinting;
    EXPECT_EQ(order(RoadGroups::make(riders, std::nullopt)), "d");
}

TEST(RoadGroups, OneRider) {
    const auto race = RoadGroups::make({inRace("a", 500)}, std::nullopt);
    ASSERT_EQ(race.size(), 1u);
    EXPECT_EQ(race[0].name, "Alone");
    EXPECT_EQ(race[0].behind, std::nullopt);
    EXPECT_EQ(race[0].behindLeaders, 0);
    EXPECT_EQ(race[0].front, 500);
    EXPECT_EQ(race[0].id(), "a");
    EXPECT_EQ(names(RoadGroups::make({onLap("a", 500)}, 1000.0)), "Solo 1");
}

// Gaps on a lap, where positions are exact: when the follower opens a group of its own.
TEST(RoadGroups, WhenARiderSplitsOff) {
    struct Case {
        const char* why;
        double gap, speedKph;
        bool splits;
    };
    const Case cases[] = {
        {"8 m, standing", 8, 0, false},
        {"exactly 8 m, fast", 8, 72, false},
        {"8.1 m at 10 m/s is 0.81 s", 8.1, 36, false},
        {"30 m at 10 m/s is 3 s", 30, 36, true},
        {"exactly 2 s at 10 m/s", 20, 36, false},
        {"20.5 m at 10 m/s", 20.5, 36, true},
        {"9 m standing is 3 s at the slowest timing speed", 9, 0, true},
        {"6.1 m at 10.8 km/h is still timed at 3 m/s", 6.1, 10.8, false},
        {"9 m at 10.8 km/h is 3 s", 9, 10.8, true},
    };
    for (const Case& c : cases) {
        const auto groups =
            RoadGroups::make({onLap("a", 500, c.speedKph), onLap("b", 500 - c.gap, c.speedKph)}, 1000.0);
        EXPECT_EQ(groups.size(), c.splits ? 2u : 1u) << c.why;
    }
    // Each rider is measured against the one directly ahead, not the group's front.
    std::vector<RiderRow> string;
    for (int i = 0; i < 40; ++i)
        string.push_back(inRace(std::string(1, char('A' + i)), 2000 - 7 * i, 5));
    EXPECT_EQ(RoadGroups::make(string, std::nullopt).size(), 1u);
}

TEST(RoadGroups, GapsSpeedsAndEqualPositions) {
    const auto groups = RoadGroups::make({inRace("c", 900, 36, 2), inRace("a", 1000, 36, 4),
                                          inRace("b", 1000, 54, 3), inRace("d", 600, 7.2, 1)},
                                         std::nullopt);
    ASSERT_EQ(order(groups), "ab|c|d"); // a before b: equal positions keep the given order
    EXPECT_DOUBLE_EQ(groups[0].speedKph, 45);
    EXPECT_DOUBLE_EQ(groups[0].wkg, 3.5);
    EXPECT_EQ(groups[0].front, 1000);
    EXPECT_DOUBLE_EQ(*groups[1].behind, 10); // 100 m at 10 m/s
    EXPECT_DOUBLE_EQ(groups[1].behindLeaders, 10);
    EXPECT_DOUBLE_EQ(*groups[2].behind, 100); // 300 m timed at 3 m/s (7.2 km/h is 2 m/s)
    EXPECT_DOUBLE_EQ(groups[2].behindLeaders, 400 / 3.0);
}

// Riders listed group by group with the given sizes, 100 m between groups, 2 m inside one.
std::vector<RiderRow> field(const std::vector<int>& sizes, const std::vector<double>& speeds = {}) {
    std::vector<RiderRow> out;
    double at = 10000;
    for (std::size_t g = 0; g < sizes.size(); ++g) {
        for (int i = 0; i < sizes[g]; ++i) {
            out.push_back(inRace("g" + std::to_string(g) + "r" + std::to_string(i), at,
                                 speeds.empty() ? 36 : speeds[g]));
            at -= 2;
        }
        at -= 100;
    }
    return out;
}

TEST(RoadGroups, RaceNames) {
    struct Case {
        std::vector<int> sizes;
        std::vector<double> speeds;
        const char* names;
    };
    const Case cases[] = {
        {{3}, {}, "All together 3"},
        {{2, 5}, {}, "Breakaway 2 break | Peloton 5"},
        {{1, 5, 1}, {}, "Solo leader 1 break | Peloton 5 | Dropped 1"},
        {{1, 1, 2, 5}, {}, "Solo leader 1 break | Chaser 1 | Chase 2 | Peloton 5"},
        {{5, 2}, {36, 38}, "Front group 5 | Chase 2"},
        {{5, 1}, {36, 37.6}, "Front group 5 | Chaser 1"},
        {{5, 2}, {36, 37.5}, "Front group 5 | Dropped 2"}, // 1.5 km/h faster is not more than 1.5
        {{5, 4}, {36, 36}, "Front group 5 | Grupetto 4"},
        {{3, 3}, {36, 36}, "Front group 3 | Dropped 3"}, // the front one of equal groups is the main one
        {{3, 3, 3}, {36, 30, 40}, "Front group 3 | Dropped 3 | Chase 3"}, // compared with the group ahead
        {{2, 6, 4, 1}, {40, 36, 36, 36}, "Breakaway 2 break | Peloton 6 | Grupetto 4 | Dropped 1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(RoadGroups::make(field(c.sizes, c.speeds), std::nullopt)), c.names);
}

TEST(RoadGroups, FreeRideNames) {
    // Lap positions from a progress field: one lap long enough that nothing wraps.
    auto free = [](const std::vector<int>& sizes, std::optional<double> lap) {
        std::vector<RiderRow> riders = field(sizes);
        for (RiderRow& r : riders)
            r.lapPos = r.progressKm * 1000;
        return names(RoadGroups::make(riders, lap));
    };
    EXPECT_EQ(free({1, 3, 2, 5}, 100000.0), "Solo 1 | Group of 3 3 | Pair 2 | The bunch 5");
    EXPECT_EQ(free({2, 2}, 100000.0), "Pair 2 | Pair 2");
    EXPECT_EQ(free({3}, 100000.0), "Group of 3 3");
    EXPECT_EQ(free({3, 3}, 100000.0), "The bunch 3 | Group of 3 3");
    // A lap of no length uses progress but still names as free riding; nothing is a break.
    EXPECT_EQ(free({1, 4}, 0.0), "Solo 1 | The bunch 4");
    EXPECT_EQ(free({1, 4}, -5.0), "Solo 1 | The bunch 4");
}

TEST(RoadGroups, CircularLapIsCutAtItsEmptiestStretch) {
    const auto groups =
        RoadGroups::make({onLap("a", 990), onLap("b", 20), onLap("c", 10), onLap("d", 1980)}, 1000.0);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(order(groups), "bcad");
    EXPECT_EQ(groups[0].front, 1020);
    EXPECT_EQ(groups[0].name, "Group of 4");

    // The wrap-around gap tying the largest inner gap leaves the order alone.
    EXPECT_EQ(order(RoadGroups::make({onLap("w", 0), onLap("x", 75), onLap("y", 50), onLap("z", 25)}, 100.0)),
              "x|y|z|w");
}

// The cut of the circle against every rotation tried in turn: the chosen order starts just after
// the largest gap between neighbours on the circle (the wrap-around gap winning ties, then the
// frontmost gap), and every rider keeps its place modulo the lap.
TEST(RoadGroups, CircularCutMatchesBruteForce) {
    voveravu::SplitMix64 random(54);
    for (int round = 0; round < 300; ++round) {
        const double lap = 200 + static_cast<double>(random.next() % 5000);
        const std::size_t n = 1 + random.next() % 12;
        std::vector<RiderRow> riders;
        for (std::size_t i = 0; i < n; ++i) {
            // Whole metres, some beyond one lap, so ties and exact gaps occur.
            const double at = static_cast<double>(random.next() % static_cast<std::uint64_t>(lap * 2));
            riders.push_back(onLap("r" + std::to_string(i) + ".", at, 1000));
        }
        // Sorted highest first, ties in input order.
        std::vector<std::pair<double, std::string>> sorted;
        for (const RiderRow& r : riders)
            sorted.emplace_back(std::fmod(r.lapPos, lap), r.key);
        std::stable_sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.first > b.first; });
        // Rotation r starts at sorted[r]; the gap it cuts is the one just ahead of that rider.
        std::size_t best = 0;
        double bestGap = sorted[n - 1].first + lap - sorted[0].first;
        for (std::size_t r = 1; r < n; ++r) {
            const double gap = sorted[r - 1].first - sorted[r].first;
            if (gap > bestGap) bestGap = gap, best = r;
        }
        std::vector<std::pair<double, std::string>> expected;
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t i = (best + k) % n;
            expected.emplace_back(sorted[i].first + (i >= best && best > 0 ? lap : 0), sorted[i].second);
        }

        const auto groups = RoadGroups::make(riders, lap);
        std::vector<std::string> keys;
        for (const RoadGroup& g : groups)
            for (const RiderRow& r : g.riders)
                keys.push_back(r.key);
        ASSERT_EQ(keys.size(), n);
        std::size_t k = 0;
        for (const RoadGroup& g : groups) {
            EXPECT_EQ(g.front, expected[k].first) << round;
            k += g.riders.size();
        }
        for (k = 0; k < n; ++k)
            ASSERT_EQ(keys[k], expected[k].second) << round << " at " << k;
    }
}

} // namespace
