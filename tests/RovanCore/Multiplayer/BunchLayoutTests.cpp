/*
 * Checks how BunchLayout picks sideways places on a road that reaches half to each side of its
 * middle. The first table covers the search for the free place nearest to a wish. The second
 * covers whole bunches, where a rider follows a wheel, moves round a slower rider or keeps its
 * wish, and the last test adds the shelter offset. Expected places stand in the order the riders
 * were given, whatever order they are laid out in.
 */
#include "RovanCore/Multiplayer/BunchLayout.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

using namespace rovancore;
using BunchRider = BunchLayout::Rider;
using testing::FloatEq;
using testing::Pointwise;

namespace {

constexpr float half = 3.6f;

BunchRider free(double along, float across, float wants, double speed) {
    return BunchRider{along, across, wants, speed, true, false};
}
// A fixed rider has no wish apart from its place, so across fills both fields.
BunchRider fixed(double along, float across, double speed) {
    return BunchRider{along, across, across, speed, true, true};
}

} // namespace

TEST(BunchLayout, NearestFreePlace) {
    struct Case {
        const char* why;
        float want, now;
        std::vector<float> blockers;
        float expected;
    };
    // A place is free from 0.8 off each blocker, which makes the points 0.8 to either side of a
    // blocker the candidates. With blockers at -0.5 and 0.5, the points -0.3 and 0.3 lie 0.2 from
    // the other blocker, leaving -1.3 and 1.3, equally far from the wish of 0, and now decides
    // between them.
    const std::vector<Case> cases = {
        {"nothing in the way", 1.2f, 0, {}, 1.2f},
        {"the wish is held to the road", 5, 0, {}, half},
        {"and to its other side", -9, 0, {}, -half},
        {"0.8 from a blocker is free", 1.8f, 0, {1.0f}, 1.8f},
        {"0.79 from a blocker is not", 1.79f, 0, {1.0f}, 1.8f},
        {"two blockers, now to the right", 0, 0.2f, {-0.5f, 0.5f}, 1.3f},
        {"two blockers, now to the left", 0, -0.2f, {-0.5f, 0.5f}, -1.3f},
        {"an exact tie goes to the first listed", 0, 0, {-0.5f, 0.5f}, -1.3f},
        {"a clearly nearer place beats one nearer to now", 0.4f, -3, {0.0f}, 0.8f},
        {"beside a rider at the edge, inwards", 3.0f, 0, {3.0f}, 2.2f},
        {"no free place leaves the wish", 0, 0, {-0.6f, 0.6f, -3.0f, 3.0f, -1.8f, 1.8f, -1.2f, 1.2f}, 0},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(BunchLayout::nearestFree(c.want, c.now, c.blockers, half), c.expected) << c.why;
}

TEST(BunchLayout, TargetsAroundWheelsAndRidersInTheWay) {
    struct Case {
        const char* why;
        std::vector<BunchRider> riders;
        std::vector<float> expected;
    };
    // A faster rider reacts by time as well as distance: closing at 2.5 m/s, 8 m is 3.2 s away and
    // counts, while 9 m is 3.6 s away and does not. At 11 m/s a gap of 16.5 m is 1.5 s, yet the 16
    // m limit rules it out.
    const std::vector<Case> cases = {
        {"no riders", {}, {}},
        {"alone, a rider gets its wish", {free(0, 0, 1.5f, 9)}, {1.5f}},
        {"alone, held to the road", {free(0, 0, 5, 9)}, {half}},
        {"3 m behind a wheel it slots in straight behind",
         {free(0, 0, -1, 9), fixed(3, 1.0f, 9)},
         {1.0f, 1.0f}},
        {"a wheel 6 m ahead is out of reach", {free(0, 0, -1, 9), fixed(6, 1.0f, 9)}, {-1, 1.0f}},
        {"a wheel 1.9 m ahead is alongside, not a wheel",
         {free(0, 0, -1, 9), fixed(1.9, 1.0f, 9)},
         {-1, 1.0f}},
        {"the nearest wheel is followed",
         {free(0, 0, 0, 9), fixed(5, -2.0f, 9), fixed(2.5, 2.0f, 9)},
         {2.0f, -2.0f, 2.0f}},
        {"closing at 0.3 m/s or more it keeps its wish",
         {free(0, 0, -1, 9.3), fixed(3, 1.0f, 9)},
         {-1, 1.0f}},
        {"alongside on the wished line: the side nearer now",
         {free(0, 1.5f, 1.0f, 9), fixed(1, 1.0f, 9)},
         {1.8f, 1.0f}},
        {"and the other side", {free(0, 0.5f, 1.0f, 9), fixed(1, 1.0f, 9)}, {0.2f, 1.0f}},
        {"2.5 m/s faster, 8 m behind: in the way", {free(0, 0, 0, 11.5), fixed(8, 0, 9)}, {-0.8f, 0}},
        {"2.5 m/s faster, 9 m behind: not yet", {free(0, 0, 0, 11.5), fixed(9, 0, 9)}, {0, 0}},
        {"never beyond 16 m", {free(0, 0, 0, 20), fixed(16.5, 0, 9)}, {0, 0}},
        {"riders further back lay out around those placed",
         {free(0, 0, 0, 9), free(1, 0.1f, 0, 9)},
         {-0.8f, 0}},
    };
    for (const Case& c : cases)
        EXPECT_THAT(BunchLayout::targets(c.riders, half, 0), Pointwise(FloatEq(), c.expected)) << c.why;
}

TEST(BunchLayout, ShelterAndFixedRiders) {
    // A follower rides the shelter's offset beside the wheel; fixed riders keep their places even
    // where they overlap, whatever the others do.
    const std::vector<BunchRider> riders{fixed(3, 1.0f, 9), free(0, 0, 0, 9), fixed(3.5, 1.2f, 9)};
    // The wheel at 3 m is nearer than the one at 3.5 m, so the follower gets 1.0 + 0.4 = 1.4.
    EXPECT_THAT(BunchLayout::targets(riders, half, 0.4f),
                Pointwise(FloatEq(), std::vector<float>{1.0f, 1.4f, 1.2f}));
}
