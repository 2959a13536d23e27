/*
 * Checks the XP curve, level titles and per-ride rewards against hand-worked rows, and against
 * python3 where it is installed. Thresholds come first, because the level and fraction cases are
 * built on their values: fraction measures how far an XP total lies between two neighbouring
 * thresholds. The reward tests then cover the clamped XP sum and the JSON form, which is written
 * in a fixed key order and read back strictly. The python parts skip themselves when the
 * interpreter is missing, so the tests need no other setup and share no state.
 */
#include "RovanCore/Rider/Levels.hpp"
#include "RovanJSON/JSONEmit.hpp"
#include "tests/Common/Subprocess.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

using namespace rovancore;

namespace {

constexpr auto int64Max = std::numeric_limits<std::int64_t>::max();

// python3's json reading each line and writing it back compactly, key order kept.
std::optional<std::string> pythonRewrites(const std::string& lines) {
    // Input and output must both be UTF-8 and ensure_ascii off, or a character such as é would
    // come back as an escape and the texts would differ. The separators drop the spaces that
    // json.dumps puts in by default.
    return rovantest::runWithInput(
        "PYTHONIOENCODING=utf-8 " + rovantest::python +
            " -c 'import json,sys\nfor l in sys.stdin: "
            "print(json.dumps(json.loads(l), separators=(\",\", \":\"), ensure_ascii=False))'",
        lines);
}

} // namespace

// Python's integers have no size limit, so its root is exact. Level 3 gives 62500 × 8 = 500000,
// whose integer root is 707; level 5 gives 4000000, whose root is exactly 2000.
TEST(Levels, CurveMatchesExactIntegerRoots) {
    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "no /usr/bin/python3";
    // 250 × (L − 1)^1.5 cut toward zero is isqrt(62500 × (L − 1)^3), with no floating point.
    const auto oracle =
        rovantest::runWithInput(rovantest::python + " -c 'import math\nfor L in range(1, 101): "
                                                    "print(math.isqrt(62500 * (L - 1) ** 3))'",
                                "");
    ASSERT_TRUE(oracle);
    std::istringstream lines(*oracle);
    for (std::int64_t level = 1; level <= 100; ++level) {
        // If the output holds fewer than 100 rows, the read leaves -1 in place, which no threshold
        // matches, so a short answer fails instead of passing.
        std::int64_t expected = -1;
        lines >> expected;
        EXPECT_EQ(Levels::xpNeeded(level), expected) << "level " << level;
    }
    // The telling rows, among them perfect squares that an ulp off in pow would cut one lower.
    const std::pair<std::int64_t, std::int64_t> rows[] = {
        {1, 0},     {2, 250},    {3, 707},    {4, 1299},    {5, 2000},
        {10, 6750}, {25, 29393}, {50, 85750}, {99, 242537}, {100, 246259}};
    for (const auto& [level, xp] : rows)
        EXPECT_EQ(Levels::xpNeeded(level), xp) << level;
    // Below level 1 the base L − 1 is negative and has no real power of 1.5, and for the lowest
    // integer the subtraction itself would overflow. The answer there is 0, the same as for level
    // 1.
    EXPECT_EQ(Levels::xpNeeded(0), 0);
    EXPECT_EQ(Levels::xpNeeded(-5), 0);
    EXPECT_EQ(Levels::xpNeeded(std::numeric_limits<std::int64_t>::min()), 0);
}

// At level 10^15 the curve is near 7.9 × 10^24, while a signed 64-bit integer ends near 9.2 ×
// 10^18. Converting a double that large to an integer is undefined in C++, so the limit has to be
// applied before the conversion.
TEST(Levels, ThresholdsBeyondSixtyFourBitsSaturate) {
    EXPECT_EQ(Levels::xpNeeded(1'000'000'000'000'000), int64Max);
    EXPECT_EQ(Levels::xpNeeded(int64Max), int64Max);
}

TEST(Levels, LevelAndProgress) {
    struct Case {
        std::int64_t xp;
        std::int64_t level;
        double fraction;
    };
    // The fraction is (xp − this level's threshold) / (next threshold − this one). For 706 XP that
    // is (706 − 250) / (707 − 250) = 456/457. Level 99 spans 246259 − 242537 = 3722, and level 1
    // spans 250, which makes -10 XP come out as -0.04.
    const Case cases[] = {
        {0, 1, 0.0},
        {249, 1, 249.0 / 250},
        {250, 2, 0.0},
        {706, 2, 456.0 / 457},
        {707, 3, 0.0},
        {242537, 99, 0.0},
        {246259, 99, 1.0},                                // level 100's threshold: still 99
        {10'000'000, 99, (10'000'000.0 - 242537) / 3722}, // far beyond 1, not clamped
        {-10, 1, -0.04},                                  // below 0 XP, negative
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Levels::level(c.xp), c.level) << c.xp;
        EXPECT_DOUBLE_EQ(Levels::fraction(c.xp), c.fraction) << c.xp;
    }
    // Level 99 is the cap and level 1 the floor, however extreme the total.
    EXPECT_EQ(Levels::level(int64Max), 99);
    EXPECT_EQ(Levels::level(std::numeric_limits<std::int64_t>::min()), 1);
    // The fraction isn't clamped, so the extremes give huge values, but the spans they are divided
    // by, 3722 and 250, are not zero.
    EXPECT_TRUE(std::isfinite(Levels::fraction(int64Max)));
    EXPECT_TRUE(std::isfinite(Levels::fraction(std::numeric_limits<std::int64_t>::min())));
    // Ties level and xpNeeded together as inverses: a threshold belongs to the level it opens, and
    // one XP less belongs to the level before. Level 1 has no level before it, since negative XP
    // still counts as level 1.
    for (std::int64_t level = 1; level <= 99; ++level) {
        EXPECT_EQ(Levels::level(Levels::xpNeeded(level)), level);
        if (level > 1) {
            EXPECT_EQ(Levels::level(Levels::xpNeeded(level) - 1), level - 1);
        }
    }
}

TEST(Levels, Titles) {
    // The rows hold the first and last level of each title's band, so a boundary moved by one
    // shows up. Levels below 1 share the title of level 1.
    const std::pair<std::int64_t, const char*> cases[] = {
        {-3, "Rookie"},   {0, "Rookie"},   {1, "Rookie"},   {2, "Pedaller"},  {3, "Domestique"},
        {4, "Rouleur"},   {5, "Puncheur"}, {6, "Puncheur"}, {7, "Baroudeur"}, {8, "Baroudeur"},
        {9, "Climber"},   {10, "Climber"}, {11, "Captain"}, {13, "Captain"},  {14, "Champion"},
        {17, "Champion"}, {18, "Legend"},  {24, "Legend"},  {25, "Immortal"}, {99, "Immortal"},
    };
    for (const auto& [level, title] : cases)
        EXPECT_EQ(Levels::title(level), title) << level;
}

TEST(RideRewards, DefaultsAndSaturatingSum) {
    const RideRewards none;
    EXPECT_EQ(none.xp(), 0);
    EXPECT_EQ(none.levelBefore, 1);
    EXPECT_EQ(none.levelAfter, 1);
    EXPECT_TRUE(none.lines.empty() && none.badges.empty() && none.unlocked.empty());
    EXPECT_FALSE(none.challengeDone || none.courseRecord);

    RideRewards ride;
    ride.lines = {{"Ride", 120}, {"Climb", 30}, {"Penalty", -10}};
    // Negative lines are subtracted: 120 + 30 − 10 = 140.
    EXPECT_EQ(ride.xp(), 140);
    // Beyond 2^63 the sum stops at the end of the range, both ways.
    ride.lines = {{"a", int64Max - 5}, {"b", 10}, {"c", 3}};
    // The second line already takes the sum 5 past the top, and the third must not wrap it round
    // to a negative number.
    EXPECT_EQ(ride.xp(), int64Max);
    ride.lines = {{"a", std::numeric_limits<std::int64_t>::min() + 5}, {"b", -10}};
    EXPECT_EQ(ride.xp(), std::numeric_limits<std::int64_t>::min());
}

TEST(RideRewards, StoredFormIsStrict) {
    RideRewards ride;
    ride.lines = {{"Ride", 120}, {"KOM \"Wall\"", 50}};
    ride.levelBefore = 4;
    ride.levelAfter = 5;
    ride.badges = {"first-ride"};
    ride.unlocked = {"flames", "é"};
    ride.courseRecord = true;
    // The ordered writer keeps keys in the order toJSON added them, so the text can be compared
    // byte for byte. The quotes inside a title are escaped, while é is written as it is.
    const std::string written = JSONEmit::orderedCompact(ride.toJSON());
    EXPECT_EQ(written,
              R"({"lines":[{"title":"Ride","xp":120},{"title":"KOM \"Wall\"","xp":50}],"levelBefore":4,)"
              R"("levelAfter":5,"badges":["first-ride"],"unlocked":["flames","é"],"challengeDone":false,)"
              R"("courseRecord":true})");
    EXPECT_EQ(RideRewards::fromJSON(ride.toJSON()), ride);
    // Equal values must hash alike, or a reward read back from storage would not be found in a
    // hashed container.
    EXPECT_EQ(std::hash<RideRewards>{}(RideRewards::fromJSON(ride.toJSON())), std::hash<RideRewards>{}(ride));
    EXPECT_EQ(
        RideRewards::fromJSON(JSONValue::parse(R"({"lines":[],"levelBefore":1,"levelAfter":1,"badges":[],)"
                                               R"("unlocked":[],"challengeDone":false,"courseRecord":false,)"
                                               R"("extra":{"x":1}})")),
        RideRewards());

    // Holds each required key except courseRecord and leaves out the braces, so that each use can
    // add its own ending.
    const std::string full = R"("lines":[{"title":"R","xp":1}],"levelBefore":1,"levelAfter":2,"badges":[],)"
                             R"("unlocked":[],"challengeDone":true)";
    // A missing key fails even where the initialiser has a default; so does a mistyped value.
    const std::string bad[] = {
        "{" + full + "}",
        "{" + full + R"(,"courseRecord":null})",
        "{" + full + R"(,"courseRecord":1})",
        R"({"lines":[{"title":"R"}],"levelBefore":1,"levelAfter":2,"badges":[],"unlocked":[],)"
        R"("challengeDone":true,"courseRecord":false})",
        R"({"lines":[],"levelBefore":1.5,"levelAfter":2,"badges":[],"unlocked":[],)"
        R"("challengeDone":true,"courseRecord":false})",
        R"({"lines":[],"levelBefore":1,"levelAfter":2,"badges":[3],"unlocked":[],)"
        R"("challengeDone":true,"courseRecord":false})",
        R"({"lines":[],"levelBefore":1,"levelAfter":2,"badges":[],"challengeDone":true,"courseRecord":false})",
        "[]",
    };
    // Each row breaks one rule: a missing key, a null or number for a flag, a line without xp, a
    // fractional level, a badge that is no string, or an array at the top. Unknown keys, as in the
    // case above, are no error.
    for (const std::string& json : bad)
        EXPECT_THROW(RideRewards::fromJSON(JSONValue::parse(json)), MapDecodeError) << json;
    try {
        RideRewards::fromJSON(JSONValue::parse("{" + full + "}"));
    } catch (const MapDecodeError& error) {
        // The path names the key that was absent. This text is also the first row of the loop
        // above, which fails if nothing is thrown.
        EXPECT_EQ(error.path, "courseRecord");
    }

    const RewardLine line{"Sprint", 25};
    EXPECT_EQ(line.id(), "Sprint");
    // Key order and extra keys don't matter when reading, but both fields must be there, and a
    // number in quotes is not turned into a number.
    EXPECT_EQ(RewardLine::fromJSON(JSONValue::parse(R"({"xp":25,"title":"Sprint","more":true})")), line);
    EXPECT_NE(line, (RewardLine{"Sprint", 26}));
    EXPECT_THROW(RewardLine::fromJSON(JSONValue::parse(R"({"title":"Sprint"})")), MapDecodeError);
    EXPECT_THROW(RewardLine::fromJSON(JSONValue::parse(R"({"title":"Sprint","xp":"25"})")), MapDecodeError);

    // The skip comes after the C++ checks, so those still run on a machine without python3.
    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "no /usr/bin/python3";
    const std::string lineText = JSONEmit::orderedCompact(line.toJSON());
    const auto python = pythonRewrites(written + "\n" + lineText + "\n");
    ASSERT_TRUE(python);
    // Getting the same bytes back shows that another JSON implementation reads the text and agrees
    // on its escapes, spacing and key order.
    EXPECT_EQ(*python, written + "\n" + lineText + "\n");
}
