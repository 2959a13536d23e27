/*
 * Checks how RaceRead turns a loose list of riders into groups ordered from the front, and the
 * figures read from a group: its ends, count, median speed and membership. Most cases sit right at
 * a limit, so a changed comparison or minimum shows up at once. Riders are built from a name, a
 * progress and a speed, and names turns groups back into text for comparison.
 */
#include "RovanCore/Bots/RaceRead.hpp"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

using namespace rovancore;
using Rider = RaceRead::Rider;

namespace {

Rider rider(std::string name, double progress, double speed) {
    return Rider{voveravu::toBytes(name), progress, speed};
}

// The riders' names, group by group.
std::vector<std::vector<std::string>> names(const std::vector<RaceRead::Group>& groups) {
    std::vector<std::vector<std::string>> out;
    for (const auto& g : groups) {
        out.emplace_back();
        for (const Rider& r : g.riders)
            out.back().emplace_back(voveravu::asText(r.key));
    }
    return out;
}

} // namespace

TEST(RaceRead, GroupsSplitOnlyBeyondTheAllowedGap) {
    using Names = std::vector<std::vector<std::string>>;
    struct Case {
        const char* why;
        std::vector<Rider> riders;
        Names expected;
    };
    // The allowed gap is 1.5 s at the speed of the rider behind, but not under 12 m. At 20 m/s
    // that is 30 m, so 25 m holds and 31 m splits. At 3 m/s, counted as 5, it would be 7.5 m, yet
    // the rider 12 m back still belongs.
    const std::vector<Case> cases = {
        {"no riders", {}, {}},
        {"one rider", {rider("a", 50, 9)}, {{"a"}}},
        {"12 m at 8 m/s is not more than 12", {rider("a", 112, 8), rider("b", 100, 8)}, {{"a", "b"}}},
        {"12.01 m at 8 m/s splits", {rider("a", 112.01, 8), rider("b", 100, 8)}, {{"a"}, {"b"}}},
        {"25 m at 20 m/s is within 30", {rider("a", 125, 20), rider("b", 100, 20)}, {{"a", "b"}}},
        {"31 m at 20 m/s splits", {rider("a", 131, 20), rider("b", 100, 20)}, {{"a"}, {"b"}}},
        {"the speed behind the gap counts", {rider("a", 125, 5), rider("b", 100, 20)}, {{"a", "b"}}},
        {"a slow rider is judged at 5 m/s", {rider("a", 112, 20), rider("b", 100, 3)}, {{"a", "b"}}},
        {"a slow rider 12.5 m back is alone", {rider("a", 112.5, 20), rider("b", 100, 3)}, {{"a"}, {"b"}}},
        {"a chain stays one group",
         {rider("a", 40, 8), rider("b", 30, 8), rider("c", 20, 8), rider("d", 10, 8), rider("e", 0, 8)},
         {{"a", "b", "c", "d", "e"}}},
        {"any order comes out front first; ties keep their order",
         {rider("c", 10, 8), rider("a", 100, 8), rider("b2", 95, 8), rider("b1", 95, 8), rider("d", 0, 8)},
         {{"a", "b2", "b1"}, {"c", "d"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(RaceRead::groups(c.riders, 1.5)), c.expected) << c.why;
}

TEST(RaceRead, GroupFiguresAndSeconds) {
    // The 67 m between d and e split the field, and the speeds are given out of order so that the
    // median has to sort them.
    const auto groups = RaceRead::groups(
        {rider("a", 100, 8), rider("b", 99, 11), rider("c", 98, 9), rider("d", 97, 10), rider("e", 30, 7)},
        1.5);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].front(), 100);
    EXPECT_EQ(groups[0].back(), 97);
    EXPECT_EQ(groups[0].count(), 4u);
    EXPECT_EQ(groups[0].speed(), 10) << "the upper median of 8, 9, 10 and 11";
    EXPECT_EQ(groups[1].speed(), 7) << "a group of one rides at its rider's speed";
    EXPECT_TRUE(groups[0].contains(voveravu::view("c")));
    EXPECT_FALSE(groups[0].contains(voveravu::view("e")));
    // A key must match whole: "cc" begins like c but is a different rider.
    EXPECT_FALSE(groups[0].contains(voveravu::view("cc")));

    const RaceRead::Group two{{rider("x", 1, 7), rider("y", 0, 9)}};
    EXPECT_EQ(two.speed(), 9);
    const RaceRead::Group empty;
    EXPECT_EQ(empty.front(), 0);
    EXPECT_EQ(empty.back(), 0);
    EXPECT_EQ(empty.speed(), 0);

    // 30 m at the minimum of 5 m/s takes 6 s, not the 15 s that 2 m/s would give.
    EXPECT_EQ(RaceRead::seconds(30, 2), 6) << "never under 5 m/s";
    EXPECT_EQ(RaceRead::seconds(30, 10), 3);
}

TEST(RaceRead, RidersCompareAndHashOverEveryField) {
    const Rider a = rider("a", 10, 8);
    Rider person = a;
    person.isPerson = true;
    Rider sprinting = a;
    sprinting.sprinting = true;
    // Four riders go in, but the last repeats a in every field and is dropped; the two that differ
    // only in a flag stay apart.
    const std::unordered_set<Rider> set{a, person, sprinting, rider("a", 10, 8)};
    EXPECT_EQ(set.size(), 3u);
    EXPECT_NE(a, person);
}
