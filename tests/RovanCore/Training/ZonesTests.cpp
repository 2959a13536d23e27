// Power and heart zones: the ranges of a few thresholds, the zone of a value at and around its
// bounds, seconds per zone, ranges and zones agreeing for every whole watt and beat, and thresholds
// that are no usable number.
#include "RovanCore/Training/HeartTrace.hpp"
#include "RovanCore/Training/Zones.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <span>
#include <vector>

using namespace rovancore;

namespace {

using Watts = PowerZone::Watts;
using Beats = HeartZone::Beats;
// NaN equals nothing, not even itself, so it serves below only as an input and is never part of an
// expected value.
constexpr double qnan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();

// Follows allCases, z1 first, so a zone's range sits at its raw number less 1; the last test
// indexes by that.
std::vector<Watts> powerRanges(double ftp) {
    std::vector<Watts> out;
    for (const PowerZone zone : PowerZone::allCases)
        out.push_back(zone.watts(ftp));
    return out;
}

std::vector<Beats> heartRanges(double maxHR) {
    std::vector<Beats> out;
    for (const HeartZone zone : HeartZone::allCases)
        out.push_back(zone.bpm(maxHR));
    return out;
}

} // namespace

TEST(Zones, Ranges) {
    // A range starts at the first whole watt on or above its floor and ends one below the next
    // start. At 250 W the z4 floor is 0.91 × 250 = 227.5, so z4 starts at 228 and z3 ends at 227.
    // The top zone has no end.
    EXPECT_EQ(
        powerRanges(250),
        (std::vector<Watts>{
            {0, 139}, {140, 189}, {190, 227}, {228, 264}, {265, 302}, {303, 377}, {378, std::nullopt}}));
    EXPECT_EQ(
        powerRanges(300),
        (std::vector<Watts>{
            {0, 167}, {168, 227}, {228, 272}, {273, 317}, {318, 362}, {363, 452}, {453, std::nullopt}}));
    // With each floor at 0 the same rule gives 0 - 1 = -1 as the end. Such a range is empty, and
    // only the open z7 can hold a watt.
    EXPECT_EQ(powerRanges(0),
              (std::vector<Watts>{{0, -1}, {0, -1}, {0, -1}, {0, -1}, {0, -1}, {0, -1}, {0, std::nullopt}}));
    EXPECT_EQ(heartRanges(190),
              (std::vector<Beats>{{0, 113}, {114, 132}, {133, 151}, {152, 170}, {171, 190}}));
    // 0.9 × 180.5 = 162.45 starts the last zone at 163; the maximum of 180.5 ends it at 181.
    EXPECT_EQ(heartRanges(180.5).back(), (Beats{163, 181}));
}

TEST(Zones, ThresholdsThatAreNoUsableNumber) {
    // Not finite counts as 0; a huge threshold stops at the ends of the whole numbers.
    for (const double odd : {qnan, inf, -inf}) {
        EXPECT_EQ(powerRanges(odd), powerRanges(0)) << odd;
        // The heart ranges end at 0 here, where the power ranges for 0 end at -1.
        EXPECT_EQ(heartRanges(odd), (std::vector<Beats>(5, Beats{0, 0}))) << odd;
    }
    const auto huge = powerRanges(1e300);
    // The floor of z2 is held to the largest integer, and z1 still ends one below it.
    EXPECT_EQ(huge.front(), (Watts{0, most - 1}));
    EXPECT_EQ(huge.back(), (Watts{most, std::nullopt}));
    EXPECT_EQ(heartRanges(1e300).back(), (Beats{most, most}));
    // Both ends stay at the smallest integer, because taking 1 off the next start would overflow.
    EXPECT_EQ(powerRanges(-1e300)[1],
              (Watts{std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::min()}));
    EXPECT_EQ(heartRanges(-1e300).back().low, std::numeric_limits<std::int64_t>::min());
}

TEST(Zones, ZoneOfAValue) {
    struct Case {
        double watts, ftp;
        PowerZone expected;
        const char* why;
    };
    const Case cases[] = {
        {227.5, 250, PowerZone::z4, "exactly 0.91"},
        {227.4, 250, PowerZone::z3, "just below"},
        {100, 0, PowerZone::z7, "divisor of 1"},
        {0, 250, PowerZone::z1, "no power"},
        {377.5, 250, PowerZone::z7, "exactly 1.51"},
        {qnan, 250, PowerZone::z1, "no number"},
        {100, qnan, PowerZone::z7, "FTP no number: divisor of 1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PowerZone::of(c.watts, c.ftp), c.expected) << c.why;
    // With one argument the value is already a share of the threshold. 0.56 is the floor of z2,
    // the one that starts it at 140 W for an FTP of 250.
    EXPECT_EQ(PowerZone::of(0.56), PowerZone::z2);
    EXPECT_EQ(PowerZone::of(qnan), PowerZone::z1);
    EXPECT_EQ(HeartZone::of(171, 190), HeartZone::z5);
    EXPECT_EQ(HeartZone::of(114, 190), HeartZone::z2);
    EXPECT_EQ(HeartZone::of(qnan, 190), HeartZone::z1);
    // HeartTrace gives the zone as a plain number: 152 / 190 = 0.8 is the floor of 4. With a
    // maximum of 0 the divisor is 1, so 80 lands in 5.
    EXPECT_EQ(HeartTrace::zone(152, 190), 4);
    EXPECT_EQ(HeartTrace::zone(80, 0), 5);
    EXPECT_LT(PowerZone(PowerZone::z3), PowerZone(PowerZone::z4));
    EXPECT_EQ(PowerZone::fromRaw(7), PowerZone::z7);
    // Raw numbers start at 1 and end with the last zone; one outside gives an empty result and is
    // not moved to the nearest zone.
    EXPECT_FALSE(PowerZone::fromRaw(8));
    EXPECT_FALSE(HeartZone::fromRaw(0));
    EXPECT_EQ(HeartZone(HeartZone::z3).typicalPower(), 0.82);
    EXPECT_EQ(PowerZone(PowerZone::z5).title(), "VO2 max");
    EXPECT_EQ(HeartZone(HeartZone::z5).title(), "Maximum");
    // A ceiling is exclusive: 1.51 itself is already z7, as 377.5 W at 250 shows above.
    EXPECT_EQ(PowerZone(PowerZone::z6).ceiling(), 1.51);
    EXPECT_FALSE(PowerZone(PowerZone::z7).ceiling());
}

TEST(Zones, SecondsPerZone) {
    const std::vector<double> watts{0, 100, 139, 140, 250, 400, 1000};
    // Without a usable FTP no second is counted, not even in z1. PowerZone::of differs: it divides
    // by 1 and still names a zone.
    EXPECT_EQ(PowerZone::seconds(watts, 0), std::vector<double>(7, 0));
    EXPECT_EQ(PowerZone::seconds(watts, qnan), std::vector<double>(7, 0));
    // 0, 100 and 139 W fall in z1, 140 in z2, 250 (1.0) in z4, 400 and 1000 in z7. A second at 0 W
    // counts.
    EXPECT_EQ(PowerZone::seconds(watts, 250), (std::vector<double>{3, 1, 0, 1, 0, 0, 2}));
    const std::vector<std::optional<std::int64_t>> bpm{std::nullopt, 0, -5, 100, 120, 171, 200};
    // The missing reading, 0 and -5 are not counted, unlike 0 W for power. 100 is in z1, 120 in
    // z2, and 171 and 200 in z5, which also takes beats above the maximum.
    const std::vector<double> expected{1, 1, 0, 0, 2};
    EXPECT_EQ(HeartZone::seconds(bpm, 190), expected);
    EXPECT_EQ(HeartTrace::zoneSeconds(bpm, 190), expected);
}

TEST(Zones, SecondsAreTheZonesOfTheSamples) {
    // Seconds per zone are counted without asking each sample's zone: they must still be the
    // zones' counts, at the floors, off them and for odd samples, whatever the threshold.
    std::uint64_t state = 1178; // (a plain generator: <random> would bring in C's nan())
    const auto next = [&state](std::uint64_t below) {
        // Unsigned overflow wraps by definition. The shift below drops the low bits, which repeat
        // after short periods in a generator of this form.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return (state >> 33) % below;
    };
    std::vector<double> watts{qnan, inf, -inf, -1, 0, 1e300};
    std::vector<std::optional<std::int64_t>> bpm{std::nullopt, 0, -1, 1, 255, 256, 1'000, most};
    for (int i = 0; i < 3'001; ++i) {
        // Whole watts reach the floors exactly at some thresholds; quarters fall between.
        watts.push_back(static_cast<double>(next(601)) +
                        (i % 3 == 0 ? 0 : 0.25 * static_cast<double>(next(4))));
        bpm.push_back(i % 50 == 0 ? std::nullopt : std::optional<std::int64_t>(next(301)));
    }
    // Six fixed samples and 3,001 drawn ones make 3,007, or 3,006 without the last. An FTP of 0 or
    // NaN has no place in this list: there PowerZone::seconds gives zeros while PowerZone::of
    // still names zones.
    for (const double ftp : {0.5, 1.0, 199.0, 250.0, 287.3, 1e6, inf})
        for (const std::size_t length : {watts.size(), watts.size() - 1}) { // an odd count and an even
            const std::span<const double> ride(watts.data(), length);
            std::vector<double> expected(PowerZone::allCases.size(), 0);
            for (const double w : ride)
                expected[static_cast<std::size_t>(PowerZone::of(w, ftp)) - 1] += 1;
            EXPECT_EQ(PowerZone::seconds(ride, ftp), expected) << ftp << " " << length;
        }
    // Here 0 and NaN do belong: the heart count must follow HeartZone::of for them too.
    for (const double maxHR : {0.0, 1.0, 150.0, 190.0, 180.5, 1e9, qnan}) {
        std::vector<double> expected(HeartZone::allCases.size(), 0);
        for (const auto& b : bpm)
            if (b && *b > 0)
                expected[static_cast<std::size_t>(HeartZone::of(static_cast<double>(*b), maxHR)) - 1] += 1;
        EXPECT_EQ(HeartZone::seconds(bpm, maxHR), expected) << maxHR;
    }
}

TEST(Zones, RangesAgreeWithZoneOfEveryWholeValue) {
    int faults = 0;
    // The limit of five is checked only between thresholds, so one bad threshold can report more.
    // The heart loop shares the count and does not start once it is reached.
    for (int ftp = 1; ftp <= 800 && faults < 5; ++ftp) {
        const auto ranges = powerRanges(ftp);
        // Three times FTP lies well past the z7 floor of 1.51, so the open range is tried as well.
        for (int w = 0; w <= 3 * ftp; ++w) {
            const Watts& range = ranges[static_cast<std::size_t>(PowerZone::of(w, ftp)) - 1];
            if (w < range.low || (range.high && w > *range.high)) {
                ADD_FAILURE() << w << " W at FTP " << ftp;
                ++faults;
            }
        }
    }
    // Maxima from 100.0 to 229.9; dividing a whole number each time keeps rounding errors from
    // adding up.
    for (int tenths = 1000; tenths <= 2299 && faults < 5; ++tenths) {
        const double maxHR = tenths / 10.0;
        const auto ranges = heartRanges(maxHR);
        // Stops below the maximum because z5 ends there: at 190, a reading of 200 is in z5 but
        // outside its range of 171 to 190.
        for (int b = 0; b < maxHR; ++b) {
            const Beats& range = ranges[static_cast<std::size_t>(HeartZone::of(b, maxHR)) - 1];
            if (b < range.low || b > range.high) {
                ADD_FAILURE() << b << " bpm at maximum " << maxHR;
                ++faults;
            }
        }
    }
}
