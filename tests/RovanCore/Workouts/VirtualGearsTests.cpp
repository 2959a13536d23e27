/*
 * Checks the gear number and the power it asks for: a python3 script recomputes the table, speeds
 * and targets, and fixed rows pin the edges. The power path goes from gear to development, with
 * the cadence to speed, then with grade, mass and drag to watts held by a floor and a ceiling. The
 * other tests follow the gear number through shifts, its JSON form and the saved setting. Numbers
 * outside 1 to 22 fare differently in each: speeds use the nearest end, the JSON form keeps them,
 * and the saved setting is limited when read.
 */
#include "RovanCore/Workouts/VirtualGears.hpp"

#include "RovanCore/Platform/Defaults.hpp"
#include "RovanJSON/JSONEmit.hpp"
#include "VoverAvu/Support/WorkQueue.hpp"
#include "tests/Common/FileText.hpp"
#include "tests/Common/PythonJSON.hpp"
#include "tests/Common/TempDir.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace rovancore;
namespace fs = std::filesystem;

namespace {

// The ends of the 64-bit range, where a plain gear + step or to - from would overflow.
constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();

VirtualGears in(std::int64_t gear) {
    return VirtualGears{gear};
}

} // namespace

// The script gets seven numbers per ride and gives back the 22 developments and, for each ride, a
// pair of speed and target.
TEST(VirtualGears, AgreesWithAPythonRecomputation) {
    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "no python3";
    struct Ride {
        std::int64_t gear;
        double cadence, grade, mass, drag, floor, ceiling;
    };
    // Gears 0 and 40 lie outside the table, a cadence of -20 turns backwards, and the last ride
    // has its floor of 900 above its ceiling of 800.
    const Ride rides[] = {
        {11, 90, 0, 84, 1, 0, 2000},    {11, 90, 5, 84, 1, 0, 2000},     {1, 10, 0, 84, 1, 0, 2000},
        {1, 8, 0, 84, 1, 50, 2000},     {22, 110, -8, 70, 0.8, 0, 2000}, {22, 120, 12, 95, 1.2, 100, 500},
        {0, 90, 2, 84, 1, 0, 2000},     {40, 90, 2, 84, 1, 0, 2000},     {7, -20, 3, 84, 1, 25, 2000},
        {15, 85, -3, 60, 1, 150, 2000}, {15, 85, 4, 60, 1, 900, 800},
    };
    std::vector<JSONValue> input;
    for (const Ride& r : rides)
        input.push_back(JSONValue::makeArray(
            {JSONValue(r.gear), r.cadence, r.grade, r.mass, r.drag, r.floor, r.ceiling}));
    const auto oracle = rovantest::pythonJSON("tests/RovanCore/Workouts/virtual_gears_oracle.py",
                                              JSONValue::makeArray(std::move(input)));
    ASSERT_TRUE(oracle);
    const auto development = oracle->find("development")->elements();
    // Asserted, not expected, because the loop below indexes by this count.
    ASSERT_EQ(development.size(), 22u);
    for (std::size_t j = 0; j < 22; ++j)
        EXPECT_NEAR(VirtualGears::development()[j], development[j].asDouble(), 1e-12) << j;
    const auto results = oracle->find("rides")->elements();
    ASSERT_EQ(results.size(), std::size(rides));
    for (std::size_t i = 0; i < std::size(rides); ++i) {
        const Ride& r = rides[i];
        const VirtualGears gears{r.gear};
        // Speeds stay under 20 m/s here while targets run to hundreds of watts, so the targets get
        // the wider tolerance.
        EXPECT_NEAR(gears.speed(r.cadence), results[i].elements()[0].asDouble(), 1e-12) << i;
        EXPECT_NEAR(gears.target(r.cadence, r.grade, r.mass, r.drag, r.floor, r.ceiling),
                    results[i].elements()[1].asDouble(), 1e-9)
            << i;
    }

    // The figures quoted for gear 11.
    EXPECT_NEAR(VirtualGears::development()[10], 4.39434, 5e-6);
    // Gear n stands at index n - 1. Index 10 fits a constant ratio between gears: 2.1 × (9.9 /
    // 2.1)^(10 / 21) = 4.39434.
    EXPECT_NEAR(VirtualGears::development()[0], 2.1, 1e-15);
    EXPECT_NEAR(VirtualGears::development()[21], 9.9, 1e-12);
    // Speed is development × cadence / 60: 4.39434 × 90 / 60 = 6.5915.
    EXPECT_NEAR(in(11).speed(90), 6.5915, 5e-5);
    EXPECT_NEAR(in(11).target(90, 0, 84, 1, 0, 2000), 80.267, 5e-4);
    EXPECT_NEAR(in(11).target(90, 5, 84, 1, 0, 2000), 359.872, 5e-4);
}

TEST(VirtualGears, SpeedAndTarget) {
    EXPECT_EQ(in(11).speed(0), 0);
    EXPECT_EQ(in(11).speed(-30), 0);
    EXPECT_DOUBLE_EQ(in(1).speed(10), 0.35);
    EXPECT_DOUBLE_EQ(in(1).speed(8), 0.28);
    // Gears outside 1 to 22 ride the nearest end of the table.
    EXPECT_EQ(VirtualGears::speed(0, 90), VirtualGears::speed(1, 90));
    // The gear must be limited before the table is indexed, or these two ends would read far
    // outside it.
    EXPECT_EQ(VirtualGears::speed(least, 90), VirtualGears::speed(1, 90));
    EXPECT_EQ(VirtualGears::speed(23, 90), VirtualGears::speed(22, 90));
    EXPECT_EQ(VirtualGears::speed(most, 90), VirtualGears::speed(22, 90));

    // At 0.3 m/s or less the target is the floor, even over the ceiling: gear 1 at 8 rpm gives 2.1
    // × 8 / 60 = 0.28 m/s, so floor 50 and ceiling 10 give 50. Above that speed the ceiling has
    // the last word: floor 500 and ceiling 300 give 300.
    const struct {
        const char* why;
        std::int64_t gear;
        double cadence, floor, ceiling;
        double expected; // NaN: computed, neither floor nor ceiling
    } cases[] = {
        {"0.35 m/s is computed", 1, 10, 0, 2000, std::numeric_limits<double>::quiet_NaN()},
        {"0.28 m/s gives the floor", 1, 8, 50, 2000, 50},
        {"0.3 m/s or less: the floor over any ceiling", 1, 8, 50, 10, 50},
        {"stopped: the floor", 11, 0, 30, 2000, 30},
        {"over the ceiling", 22, 120, 0, 300, 300},
        {"a floor above the ceiling", 11, 90, 500, 300, 300},
        {"under the floor", 11, 90, 150, 2000, 150},
    };
    for (const auto& c : cases) {
        const double power = in(c.gear).target(c.cadence, 0, 84, 1, c.floor, c.ceiling);
        // NaN equals nothing, itself included, so the marker needs isnan and not a comparison.
        if (std::isnan(c.expected)) {
            EXPECT_GT(power, c.floor) << c.why;
            EXPECT_LT(power, c.ceiling) << c.why;
        } else {
            EXPECT_EQ(power, c.expected) << c.why;
        }
    }
}

TEST(VirtualGears, Shifting) {
    // From the highest number, up() and shift(30) can't add first and limit afterwards, since the
    // sum would overflow; down() and shift(-30) have the same trouble at the lowest.
    const struct {
        std::int64_t from;
        std::int64_t up, down, shift30, shiftBack30, shift0;
    } cases[] = {
        {11, 12, 10, 22, 1, 11},
        {22, 22, 21, 22, 1, 22},
        {1, 2, 1, 22, 1, 1},
        // Stored forms may hold any gear: a shift brings it in; up and down bound it on one side.
        {30, 22, 29, 22, 1, 22},
        {-5, -4, 1, 22, 1, 1},
        // The ends of the 64-bit range saturate.
        {most, 22, most - 1, 22, 22, 22},
        {least, least + 1, 1, 1, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        VirtualGears g{c.from};
        g.up();
        EXPECT_EQ(g.gear, c.up);
        g = VirtualGears{c.from};
        g.down();
        EXPECT_EQ(g.gear, c.down);
        g = VirtualGears{c.from};
        g.shift(30);
        EXPECT_EQ(g.gear, c.shift30);
        g = VirtualGears{c.from};
        g.shift(-30);
        EXPECT_EQ(g.gear, c.shiftBack30);
        g = VirtualGears{c.from};
        g.shift(0);
        EXPECT_EQ(g.gear, c.shift0);
    }
    // A new value starts at gear 11, so adding the highest number overflows unless the sum
    // saturates.
    VirtualGears g;
    g.shift(most);
    EXPECT_EQ(g.gear, 22);
    g.shift(least);
    EXPECT_EQ(g.gear, 1);

    for (std::int64_t gear = 1; gear <= 22; ++gear) {
        EXPECT_EQ(in(gear).isEasiest(), gear == 1) << gear;
        EXPECT_EQ(in(gear).isHardest(), gear == 22) << gear;
        EXPECT_EQ(in(gear).title(), std::to_string(gear));
    }
}

// Five gears or more make a direction: 3 to 8 gives 1, 3 to 7 gives none. Between the ends of the
// range the difference doesn't fit in 64 bits, yet the sign must come out right.
TEST(VirtualGears, Direction) {
    const struct {
        std::int64_t from, to;
        std::optional<std::int64_t> direction;
    } cases[] = {
        {3, 8, 1},
        {3, 7, std::nullopt},
        {10, 5, -1},
        {10, 6, std::nullopt},
        {5, 5, std::nullopt},
        {least, most, 1},
        {most, least, -1},
        {most - 4, most, std::nullopt},
        {least + 4, least, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VirtualGears::direction(c.from, c.to), c.direction) << c.from << " to " << c.to;
}

// This form is strict where the saved setting is lenient: a missing member, a string or a fraction
// throws here but reads as gear 11 there.
TEST(VirtualGears, StoredForm) {
    const auto read = [](std::string_view text) {
        return VirtualGears::fromJSON(JSONValue::parse(std::string(text)));
    };
    EXPECT_EQ(read(R"({"gear": 30})").gear, 30); // not brought into 1 to 22
    VirtualGears g = read(R"({"gear": 30})");
    g.down();
    EXPECT_EQ(g.gear, 29);
    g.shift(0);
    EXPECT_EQ(g.gear, 22);
    EXPECT_EQ(JSONEmit::orderedCompact(VirtualGears{}.toJSON()), R"({"gear":11})");
    EXPECT_EQ(read(JSONEmit::orderedCompact(VirtualGears{-7}.toJSON())), VirtualGears{-7});
    EXPECT_EQ(read(R"({"gear": 9223372036854775807})").gear, most);
    EXPECT_THROW(read(R"({})"), MapDecodeError);
    EXPECT_THROW(read(R"({"gear": "11"})"), MapDecodeError);
    EXPECT_THROW(read(R"({"gear": 2.5})"), MapDecodeError);
}

// A whole number is brought into 1 to 22 even when written as 7.0 or 1e300; a fraction, another
// type or no member gives 11. Huge values must be limited before they become an integer, because
// C++ leaves an out-of-range conversion from double undefined.
TEST(VirtualGears, SavedGear) {
    rovantest::TempDir dir;
    const fs::path file = dir.path / "defaults.json";
    const auto queue = std::make_shared<voveravu::ManualQueue>();
    const struct {
        const char* stored; // the member's JSON text; none: no member
        std::int64_t gear;
    } cases[] = {
        {nullptr, 11},
        {"7", 7},
        {"7.0", 7},
        {"0", 1},
        {"-3", 1},
        {"40", 22},
        {"1e300", 22},
        {"-1e300", 1},
        {"2.5", 11},
        {"\"7\"", 11},
        {"true", 11},
        {"null", 11},
        {"[7]", 11},
        {"9223372036854775807", 22},
        {"18446744073709551615", 22},
        {"-9223372036854775808", 1},
        {"1152921504606846976.0", 22}, // 2^60 as a double
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "missing");
        rovantest::writeText(file, c.stored ? std::string(R"({"rovan.gear": )") + c.stored + "}" : "{}");
        const Defaults defaults(file, queue);
        EXPECT_EQ(VirtualGears::saved(defaults), c.gear);
    }

    // Writing stores the number as given.
    {
        // saved() limits the 40 to 22 while the file keeps 40. The queue is drained before the
        // file is read below, so that work waiting on it has run.
        Defaults defaults(file, queue);
        VirtualGears::setSaved(defaults, 40);
        EXPECT_EQ(VirtualGears::saved(defaults), 22);
        queue->drain();
    }
    if (rovantest::hasProgram(rovantest::python)) {
        // Python tells int from float and text, so a stored 40.0 or "40" would fail here.
        const auto seen = rovantest::runWithInput(
            rovantest::python +
                " -c 'import json,sys; v=json.load(sys.stdin)[\"rovan.gear\"]; print(type(v).__name__, v)'",
            rovantest::fileText(file));
        ASSERT_TRUE(seen);
        EXPECT_EQ(*seen, "int 40\n");
    }
    // Renaming the key would leave a gear already saved unread, and the rider back at 11.
    EXPECT_EQ(VirtualGears::savedKey, "rovan.gear");
}
