// The grazing pose: the timing of the walks, the pose at a walk's start and after its end, and
// properties over seeds and times (spots inside the circle, a pose without jumps, the least pause
// kept, one lift of the head in a long stand). Times that have no walk give the home pose.
#include "RovanCore/Models/LifeBook.hpp"

#include "tests/Common/SourceDir.hpp"
#include "tests/Common/Subprocess.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

using namespace rovancore;
using Graze = LifeBook::Graze;

namespace {

constexpr double pi = std::numbers::pi;

const std::vector<std::uint64_t> seeds = {0, 1, 7, 42, 0x5EED, 123'456'789, 0xFFFF'FFFF'FFFF'FFFFULL};

// Settings across the reader's ranges: no pause, a fixed one, a spread wider and narrower than a walk.
const std::vector<Graze> settings = {
    {.radius = 10, .pace = 1, .pause = {0, 0}},
    {.radius = 3, .pace = 0.5, .pause = {4, 20}},
    {.radius = 50, .pace = 5, .pause = {1, 2}, .dip = 90},
    {.radius = 0.1, .pace = 10, .pause = {0, 30}, .dip = 10},
};

double wrapped(double angle) {
    return std::atan2(std::sin(angle), std::cos(angle));
}

std::string hex(double x) {
    char text[17];
    const auto end = std::to_chars(text, text + sizeof text, std::bit_cast<std::uint64_t>(x), 16).ptr;
    return std::string(text, end);
}

// The first time walk k is over (the animal stands), by bisection on the walking flag.
double arrival(const Graze& graze, std::uint64_t seed, std::int64_t k) {
    double low = graze.start(seed, k), high = graze.start(seed, k + 1);
    for (int i = 0; i < 60; ++i) {
        const double mid = (low + high) / 2;
        (graze.pose(mid, seed).walking ? low : high) = mid;
    }
    return high;
}

} // namespace

TEST(LifeBookGraze, AgreesWithAnIndependentModel) {
    // Poses over seeds, settings and times (negative walks, boundaries, times without a walk),
    // bit for bit against python3's rendering of the same rules on big integers.
    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "no " << rovantest::python;
    constexpr double inf = std::numeric_limits<double>::infinity();
    std::string input, ours;
    for (const Graze& graze : settings)
        for (const std::uint64_t seed : seeds) {
            std::vector<double> times = {
                0, -1e-9, 1e15, -1e15, 1e300, -inf, std::numeric_limits<double>::quiet_NaN()};
            for (std::int64_t k = -40; k < 40; ++k) {
                const double begun = graze.start(seed, k);
                for (const double after : {0.0, 0.05, 0.4, 1.0, 2.5, 6.0, 11.0, 17.0})
                    times.push_back(begun + after);
                times.push_back(std::nextafter(begun, -inf));
            }
            for (const double t : times) {
                input += std::to_string(seed) + " " + hex(graze.radius) + " " + hex(graze.pace) + " " +
                         hex(graze.pause.least) + " " + hex(graze.pause.most) + " " + hex(graze.dip) + " " +
                         hex(t) + "\n";
                const Graze::Pose pose = graze.pose(t, seed);
                // No real pose is all zeros: that takes a spot exactly at home.
                ours += pose == Graze::Pose{} ? "home\n"
                                              : hex(pose.x) + " " + hex(pose.z) + " " + hex(pose.yaw) + " " +
                                                    hex(pose.dip) + " " + (pose.walking ? "1" : "0") + "\n";
            }
        }
    const auto model = rovantest::runWithInput(rovantest::python + " " + rovantest::sourceDir() +
                                                   "/tests/RovanCore/Models/graze_pose_model.py",
                                               input);
    ASSERT_TRUE(model);
    std::istringstream theirs(*model), mine(ours), asked(input);
    std::string expected, got, question;
    int mismatches = 0, lines = 0;
    while (std::getline(asked, question)) {
        std::getline(theirs, expected);
        std::getline(mine, got);
        ++lines;
        if (expected != got && ++mismatches <= 3)
            ADD_FAILURE() << question << "\n model: " << expected << "\n  ours: " << got;
    }
    EXPECT_EQ(mismatches, 0) << "of " << lines;
}

TEST(LifeBookGraze, WalksStartOnTheirCycles) {
    const Graze open{.radius = 10, .pace = 1, .pause = {0, 0}};
    const double longest = 20 + pi / 2;
    EXPECT_DOUBLE_EQ(open.longestWalk(), longest);
    const Graze fixed{.radius = 2, .pace = 0.25, .pause = {30, 30}};
    for (const std::uint64_t seed : seeds)
        for (const std::int64_t k : {-1'000, -3, -1, 0, 1, 2, 1'000}) {
            // No spread: every walk starts exactly on its cycle.
            EXPECT_EQ(open.start(seed, k), static_cast<double>(k) * longest);
            EXPECT_EQ(fixed.start(seed, k), static_cast<double>(k) * (30 + fixed.longestWalk()));
        }
    // With a spread the start falls within the first slack seconds of its cycle.
    const Graze spread{.radius = 1, .pace = 1, .pause = {2, 10}};
    const double slack = (10 - 2 - spread.longestWalk()) / 2;
    const double cycle = 2 + spread.longestWalk() + slack;
    for (std::int64_t k = -20; k < 20; ++k) {
        const double offset = spread.start(9, k) - static_cast<double>(k) * cycle;
        EXPECT_GE(offset, 0);
        EXPECT_LT(offset, slack);
    }
}

TEST(LifeBookGraze, TurnsAndWalksFromTheLastSpotToTheNext) {
    const Graze graze{.radius = 10, .pace = 1, .pause = {30, 30}, .dip = 40};
    for (const std::uint64_t seed : seeds)
        for (const std::int64_t k : {-5, 0, 3}) {
            const LifeBook::Vec2 from = graze.spot(seed, k - 1), to = graze.spot(seed, k),
                                 before = graze.spot(seed, k - 2);
            const double h0 = std::atan2(before[0] - from[0], before[1] - from[1]);
            const double h1 = std::atan2(from[0] - to[0], from[1] - to[1]);
            const double begun = graze.start(seed, k);

            const Graze::Pose first = graze.pose(begun, seed);
            EXPECT_EQ(first, (Graze::Pose{from[0], from[1], h0, 0, true})) << seed << " " << k;

            // Just after the turn and the walk it stands at the next spot, head still up.
            const double turn = std::fabs(wrapped(h1 - h0)) / Graze::turnRate;
            const double walk = std::hypot(to[0] - from[0], to[1] - from[1]) / graze.pace;
            const Graze::Pose arrived = graze.pose(begun + turn + walk + 0.01, seed);
            EXPECT_FALSE(arrived.walking);
            EXPECT_EQ(arrived.x, to[0]);
            EXPECT_EQ(arrived.z, to[1]);
            EXPECT_NEAR(wrapped(arrived.yaw - h1), 0, 1e-12);
            EXPECT_EQ(arrived.dip, 0);
            // Later in the stand the head is down, all the way.
            const double down = graze.pose(begun + turn + walk + 1.5, seed).dip;
            EXPECT_NEAR(down, 40 * pi / 180, 1e-12);
        }
}

TEST(LifeBookGraze, SpotsAndPosesLieWithinTheCircle) {
    for (const Graze& graze : settings)
        for (const std::uint64_t seed : seeds) {
            for (std::int64_t k = -200; k <= 200; ++k) {
                const LifeBook::Vec2 spot = graze.spot(seed, k);
                EXPECT_LE(std::hypot(spot[0], spot[1]), graze.radius * (1 + 1e-12));
            }
            for (double t = -500; t < 500; t += 0.37) {
                const Graze::Pose pose = graze.pose(t, seed);
                EXPECT_LE(std::hypot(pose.x, pose.z), graze.radius * (1 + 1e-12));
                EXPECT_GE(pose.dip, 0);
                EXPECT_LE(pose.dip, graze.dip * pi / 180 * (1 + 1e-12));
            }
        }
}

TEST(LifeBookGraze, PoseHasNoJumps) {
    // Between samples h apart nothing moves faster than the eases allow: a smoothstep's slope is at
    // most 1.5, the head's share at most 12.5 a second.
    constexpr double h = 0.01;
    for (const Graze& graze : settings)
        for (const std::uint64_t seed : seeds)
            for (const std::int64_t k0 : {-7, 0, 11}) {
                const double from = graze.start(seed, k0), to = graze.start(seed, k0 + 3);
                Graze::Pose last = graze.pose(from, seed);
                for (double t = from + h; t < to; t += h) {
                    const Graze::Pose pose = graze.pose(t, seed);
                    ASSERT_LE(std::hypot(pose.x - last.x, pose.z - last.z), 1.5 * graze.pace * h + 1e-9)
                        << "seed " << seed << " t " << t;
                    ASSERT_LE(std::fabs(wrapped(pose.yaw - last.yaw)), 1.5 * Graze::turnRate * h + 1e-9)
                        << "seed " << seed << " t " << t;
                    ASSERT_LE(std::fabs(pose.dip - last.dip), 12.5 * graze.dip * pi / 180 * h + 1e-9)
                        << "seed " << seed << " t " << t;
                    last = pose;
                }
            }
}

TEST(LifeBookGraze, EveryWalkEndsTheLeastPauseBeforeTheNext) {
    for (const Graze& graze : settings)
        for (const std::uint64_t seed : seeds)
            for (std::int64_t k = -10; k < 10; ++k) {
                const double next = graze.start(seed, k + 1);
                const LifeBook::Vec2 spot = graze.spot(seed, k);
                EXPECT_LE(arrival(graze, seed, k), next - graze.pause.least + 1e-9);
                for (int i = 1; i <= 16 && graze.pause.least > 0; ++i) {
                    const Graze::Pose pose = graze.pose(next - graze.pause.least * i / 16, seed);
                    EXPECT_FALSE(pose.walking);
                    EXPECT_EQ(pose.x, spot[0]);
                    EXPECT_EQ(pose.z, spot[1]);
                }
            }
}

TEST(LifeBookGraze, LongStandsLiftTheHeadOnce) {
    // Counts the times the head comes fully up after being fully down, before the last second of
    // the stand (when it comes up for the next walk).
    const Graze graze{.radius = 4, .pace = 0.5, .pause = {1, 1}, .dip = 40};
    const double full = 40 * pi / 180;
    int longStands = 0, shortStands = 0;
    for (const std::uint64_t seed : seeds)
        for (std::int64_t k = -15; k < 15; ++k) {
            const double arrived = arrival(graze, seed, k), next = graze.start(seed, k + 1);
            const double stand = next - arrived;
            int lifts = 0;
            bool down = false;
            for (double t = arrived; t < next - 1; t += 0.02) {
                const double dip = graze.pose(t, seed).dip;
                if (dip >= 0.95 * full) down = true;
                if (down && dip <= 0.05 * full) {
                    ++lifts;
                    down = false;
                }
            }
            EXPECT_EQ(lifts, stand > 8 ? 1 : 0) << "seed " << seed << " walk " << k << " stand " << stand;
            ++(stand > 8 ? longStands : shortStands);
        }
    EXPECT_GT(longStands, 10);
    EXPECT_GT(shortStands, 10);
}

TEST(LifeBookGraze, TimesWithoutAWalkGiveTheHomePose) {
    const Graze graze{.radius = 10, .pace = 1, .pause = {0, 0}};
    const double cycle = graze.longestWalk();
    const Graze::Pose home{0, 0, 0, 0, false};
    constexpr double inf = std::numeric_limits<double>::infinity();
    for (const double t : {std::numeric_limits<double>::quiet_NaN(), inf, -inf, 1e300, -1e300,
                           std::numeric_limits<double>::max(), 0x1p63 * cycle, -0x1p63 * cycle})
        for (const std::uint64_t seed : seeds)
            EXPECT_EQ(graze.pose(t, seed), home) << t;
    // Far out, yet within 64 bits of walks: a pose at a spot of the circle.
    for (const double t : {0x1p62 * cycle, -0x1p62 * cycle, 1e15}) {
        const Graze::Pose pose = graze.pose(t, 3);
        EXPECT_TRUE(std::isfinite(pose.yaw) && std::isfinite(pose.dip)) << t;
        EXPECT_LE(std::hypot(pose.x, pose.z), graze.radius * (1 + 1e-12)) << t;
    }
}
