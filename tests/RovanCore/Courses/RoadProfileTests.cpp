/*
 * Checks how runs of length and grade become smoothed heights sampled every 5 m, and how those
 * heights are read back as elevation and grade. The numpy comparison covers the smoothing as a
 * whole, and the tests after it use constant grades and short runs whose answers can be worked out
 * by hand. Cutting and padding runs comes next, because a branch takes its neighbours from the
 * main road that way before it is fitted to the main road's heights. Last, a lap road picks a
 * profile for a line and goes through JSON and back.
 */
#include "RovanCore/Courses/RoadProfile.hpp"
#include "RovanJSON/JSONEmit.hpp"

#include "tests/Common/PythonJSON.hpp"
#include "tests/RovanCore/Language/LocalizerTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace rovancore;
using RoadRun = RoadProfile::Run;

namespace {

// Gives a braced list its type, which the test macros cannot deduce, and its parentheses keep the
// commas from splitting the macro's arguments.
std::vector<RoadRun> R(std::initializer_list<RoadRun> runs) {
    return runs;
}

// No neighbour is sent as null and an empty list of runs as an empty array, so the reference can
// tell the two apart.
JSONValue runsJSON(const std::optional<std::vector<RoadRun>>& runs) {
    if (!runs) return JSONValue();
    std::vector<JSONValue> out;
    for (const RoadRun& run : *runs)
        out.push_back(JSONValue::makeArray({JSONValue(run.length), JSONValue(run.grade)}));
    return JSONValue::makeArray(std::move(out));
}

} // namespace

// Against numpy: the heights come from a walk along the runs and prefix-sum means here, and from
// sums taken afresh and direct window means there, so they agree to rounding.
TEST(RoadProfile, HeightsMatchANumpyReference) {
    if (!rovantest::hasProgram("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
    struct Case {
        std::vector<RoadRun> runs;
        bool loop;
        std::optional<std::vector<RoadRun>> before, after;
    };
    const std::vector<Case> cases = {
        {R({{1000, 5}}), false, {}, {}},
        {R({{120, 0}, {37.5, 8}, {210, -4.5}, {3, 12}, {96, 1}}), false, {}, {}},
        {R({{120, 0}, {37.5, 8}, {210, -4.5}, {3, 12}, {96, 1}}), true, {}, {}},
        {R({{60, 3}, {41, -2}}), false, R({{30, 6}, {20, -1}}), R({{200, 4}})}, // short neighbours padded
        {R({{25, 9}}), true, {}, {}},                                           // loop shorter than the reach
        {R({}), false, {}, {}},
        {R({{4000, 0.4}, {1250, 7.25}, {800, -6}, {3333.3, 2}}), true, {}, {}},
    };
    std::vector<JSONValue> input;
    for (const auto& c : cases)
        input.push_back(JSONValue::makeObject({{"runs", runsJSON(c.runs)},
                                               {"loop", JSONValue(c.loop)},
                                               {"before", runsJSON(c.before)},
                                               {"after", runsJSON(c.after)}}));
    const auto output =
        rovantest::pythonJSON("tests/RovanCore/Courses/RoadProfileSmoothing.py", JSONValue::makeArray(input));
    ASSERT_TRUE(output) << "the reference needs numpy (python3-numpy)";
    const JSONValue& expected = *output;
    ASSERT_EQ(expected.size(), cases.size());
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const auto& c = cases[k];
        // Both arms of each conditional need the same type, hence the spelled-out optional. The
        // spans only view the runs held in cases, which outlives the profile.
        const RoadProfile profile(
            c.runs, c.loop, c.before ? std::optional<std::span<const RoadRun>>(*c.before) : std::nullopt,
            c.after ? std::optional<std::span<const RoadRun>>(*c.after) : std::nullopt);
        const auto reference = expected.elements()[k].elements();
        ASSERT_EQ(profile.heights.size(), reference.size()) << "case " << k;
        for (std::size_t i = 0; i < reference.size(); ++i)
            EXPECT_NEAR(profile.heights[i], reference[i].asDouble(),
                        1e-9 * (1 + std::abs(reference[i].asDouble())))
                << "case " << k << " sample " << i;
        // Four samples lie before the start, at -20 to -5 m, so index 4 is 0 m. It must be exactly
        // 0, not merely close.
        EXPECT_EQ(profile.heights[4], 0) << "the start is the origin";
    }
}

TEST(RoadProfile, SteadyGradeAndLoops) {
    const auto runs = R({{1000, 5}});
    const RoadProfile open(runs, false);
    EXPECT_EQ(open.length, 1000);
    EXPECT_EQ(open.rise, 50);
    // 1000 m at 5 m spacing gives 201 samples, and four more at each end make 209.
    EXPECT_EQ(open.heights.size(), 209u);
    // Steps of 2.5 m also land midway between samples, which tests the interpolation.
    for (double s = -20; s <= 1020; s += 2.5)
        EXPECT_NEAR(open.elevation(s), 0.05 * s, 1e-9) << s;
    EXPECT_NEAR(open.elevation(1500), 75, 1e-9) << "linear beyond the end";
    EXPECT_NEAR(open.elevation(-300), -15, 1e-9) << "and before the start";
    for (double s : {-500.0, 0.0, 333.0, 999.0, 4000.0})
        EXPECT_NEAR(open.grade(s), 5, 1e-9) << s;

    const RoadProfile loop(runs, true);
    for (double s : {0.0, 2.5, 480.0, 999.0})
        EXPECT_NEAR(loop.elevation(1000 + s), loop.elevation(s) + 50, 1e-9) << s;
    // One lap back subtracts one lap's rise: 45 m at 900 less 50 gives -5 m at -100.
    EXPECT_NEAR(loop.elevation(-100), loop.elevation(900) - 50, 1e-9);

    const RoadProfile odd(R({{1001, 1}}), false);
    EXPECT_EQ(odd.heights.size(), 201u + 9u) << "f = ceil(1001 / 5)";

    // A loop of no length does not wrap: its single sample run extrapolates.
    RoadProfile empty(R({}), true);
    EXPECT_EQ(empty.length, 0);
    EXPECT_EQ(empty.heights.size(), 9u);
    // The rise is set by hand so that a wrongly added lap would show up as a multiple of 7.
    empty.rise = 7;
    EXPECT_EQ(empty.elevation(100), 0) << "no lap added";

    RoadProfile decoded;
    EXPECT_EQ(decoded.elevation(3), 0) << "no samples";
    decoded.heights = {2};
    EXPECT_EQ(decoded.elevation(3), 2) << "one sample";
    EXPECT_TRUE(std::isnan(open.elevation(std::nan(""))));

    const double inf = std::numeric_limits<double>::infinity();
    // An infinite length has no finite number of samples, so it is refused on construction.
    EXPECT_THROW(RoadProfile(R({{inf, 1}}), false), std::invalid_argument);
}

TEST(RoadProfile, RunsHeadAndTail) {
    const auto two = R({{100, 1}, {100, 2}});
    // 150 to 200 lies on the second run, and the remaining 50 m start again on the first.
    EXPECT_EQ(RoadProfile::runs(two, 150, 250), R({{50, 2}, {50, 1}})) << "wraps past the end";
    EXPECT_EQ(RoadProfile::runs(two, -50, 20), R({{50, 2}, {20, 1}})) << "negative distances wrap too";
    EXPECT_TRUE(RoadProfile::runs(two, 250, 250).empty());
    EXPECT_TRUE(RoadProfile::runs(two, 300, 100).empty());
    EXPECT_TRUE(RoadProfile::runs({}, 0, 100).empty());
    // Near 1e17 neighbouring doubles are 16 apart, so adding a short step can leave the position
    // unchanged, and a loop that waits for progress would never finish.
    EXPECT_TRUE(RoadProfile::runs(two, 1e17, 1e17 + 64).size() <= 2) << "far out: ends instead of stalling";

    // Too short a list is padded to the full length at the grade of its last run, as a run of its
    // own rather than merged. With no runs at all the padding is level.
    EXPECT_EQ(RoadProfile::head(R({{30, 2}}), 80), R({{30, 2}, {50, 2}}));
    EXPECT_EQ(RoadProfile::head(two, 80), R({{80, 1}}));
    EXPECT_EQ(RoadProfile::head({}, 80), R({{80, 0}}));
    EXPECT_EQ(RoadProfile::tail(R({{30, 2}, {100, -1}}), 80), R({{80, -1}}));
    // The tail pads at the front, with the grade of the first run, so the real road stays next to
    // the join.
    EXPECT_EQ(RoadProfile::tail(R({{30, 2}}), 80), R({{50, 2}, {30, 2}}));
    EXPECT_EQ(RoadProfile::tail(two, 150), R({{50, 1}, {100, 2}}));
}

TEST(RoadProfile, BranchMeetingTheMainRoadIsTheRawProfileShifted) {
    // The alternative climbs as the main road does and rejoins it as far on as it is long: no
    // height gap and no grade mismatch to correct.
    const auto mainRuns = R({{2000, 3}});
    const RoadProfile main(mainRuns, true);
    const auto alt = R({{400, 3}});
    const RoadProfile branch = RoadProfile::branch(alt, mainRuns, main, 500, 900);
    // The 80 m of main road before the fork and after the rejoin serve as neighbours, so the
    // smoothing at both ends sees the road the rider comes from and goes to.
    const RoadProfile raw(alt, false, RoadProfile::runs(mainRuns, 420, 500),
                          RoadProfile::runs(mainRuns, 900, 980));
    EXPECT_EQ(branch.length, 400);
    EXPECT_FALSE(branch.isLoop);
    // The branch climbs 12 m, yet its rise stays 0. Its heights are on the main road's scale,
    // starting from the 15 m reached at 500.
    EXPECT_EQ(branch.rise, 0);
    ASSERT_EQ(branch.heights.size(), raw.heights.size());
    const double shift = main.elevation(500);
    for (std::size_t i = 0; i < raw.heights.size(); ++i) {
        const double x = (static_cast<double>(i) - 4) * 5;
        EXPECT_NEAR(branch.heights[i], raw.heights[i] + shift, 1e-9) << i;
        EXPECT_NEAR(branch.elevation(x), main.elevation(500 + x), 1e-9) << x;
    }

    // A level detour between two points 20 m apart in height makes up the gap before it rejoins.
    const RoadProfile detour = RoadProfile::branch(R({{600, 0}}), mainRuns, main, 500, 1166.67);
    EXPECT_NEAR(detour.elevation(0), main.elevation(500), 1e-9);
    EXPECT_NEAR(detour.elevation(600), main.elevation(1166.67), 1e-9);
    EXPECT_NEAR(detour.elevation(300), detour.elevation(400), 1e-9) << "level until the last 150 m";
    EXPECT_GT(detour.elevation(550), detour.elevation(500) + 5) << "then climbs to the main road";
}

TEST(LapRoad, ProfileOfALine) {
    LapRoad road;
    road.main.length = 1;
    RoadProfile zero, one;
    zero.length = 10;
    one.length = 11;
    // Addresses are compared to show that the main profile itself is returned, not an equal copy.
    EXPECT_EQ(&road.profile(-1), &road.main);
    EXPECT_EQ(&road.profile(3), &road.main) << "no forks";
    road.branches = {{0, zero}, {1, one}};
    // With a fork count of 0 there is no remainder to take, so the branches are passed over even
    // though they exist.
    EXPECT_EQ(&road.profile(1), &road.main) << "fork count 0";
    road.forkCount = 2;
    EXPECT_EQ(road.profile(5).length, 11) << "5 mod 2";
    EXPECT_EQ(road.profile(4).length, 10);
    EXPECT_EQ(&road.profile(-1), &road.main);
    EXPECT_EQ(&road.profile(std::numeric_limits<std::int64_t>::min()), &road.main);
    road.branches.erase(1);
    // 3 mod 2 asks for branch 1, which has just been erased.
    EXPECT_EQ(&road.profile(3), &road.main) << "missing branch";
}

TEST(LapRoad, JSONRoundTripAndRequiredKeys) {
    LapRoad road;
    road.length = 812.5;
    road.main = RoadProfile(R({{812.5, 2}}), true);
    // The branch is fitted to the heights of road.main, so the main profile has to be built first.
    road.branches[0] = RoadProfile::branch(R({{200, 5}}), R({{812.5, 2}}), road.main, 100, 300);
    road.branches[-3] = RoadProfile(R({{10, 0}}), false);
    road.forkCount = 1;
    const std::string text = JSONEmit::orderedCompact(road.toJSON());
    // JSON keys are text, so line numbers are written as strings, and the negative one comes
    // first.
    EXPECT_NE(text.find("\"branches\":{\"-3\":{"), std::string::npos);
    EXPECT_EQ(LapRoad::fromJSON(JSONValue::parse(text)), road);
    EXPECT_EQ(std::hash<LapRoad>{}(LapRoad::fromJSON(JSONValue::parse(text))), std::hash<LapRoad>{}(road));

    struct Case {
        const char* text;
        // The path names the innermost faulty value, with an index for an array element. For
        // "branches.x" it stops at the key, which is not an integer, before the empty profile
        // under it is read.
        const char* path;
    } refused[] = {
        {R"({"main":{"length":1,"isLoop":false,"heights":[],"rise":0},"branches":{},"forkCount":0})",
         "length"},
        {R"({"length":1,"main":{"length":1,"heights":[],"rise":0},"branches":{},"forkCount":0})",
         "main.isLoop"},
        {R"({"length":1,"main":{"length":1,"isLoop":false,"heights":[1,"2"],"rise":0},"branches":{},"forkCount":0})",
         "main.heights[1]"},
        {R"({"length":1,"main":{"length":1,"isLoop":false,"heights":[],"rise":0},"branches":{"x":{}},"forkCount":0})",
         "branches.x"},
        {R"({"length":1,"main":{"length":1,"isLoop":false,"heights":[],"rise":0},"branches":{},"forkCount":0.5})",
         "forkCount"},
    };
    for (const auto& c : refused) {
        try {
            LapRoad::fromJSON(JSONValue::parse(c.text));
            // Reached only if decoding accepts the text, which would otherwise pass unnoticed.
            ADD_FAILURE() << c.text;
        } catch (const MapDecodeError& error) {
            EXPECT_EQ(error.path, c.path) << error.what();
        }
    }
}
