// The ride's food energy, its readings (worked examples, each rule of a run, and python3's groupby
// over random sample lists) and the weight offer at the edges of its range, step and age window.
#include "RovanCore/Links/HealthRide.hpp"
#include "tests/Common/PythonJSON.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace rovancore;

namespace {

using Sample = HealthRide::Sample;
using Reading = HealthRide::Reading;

// NaN compares unequal to everything, itself included, so it can only stand in these tables as an
// input; a row that expects nothing from it says so with 0, an empty list or nullopt.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double daySeconds = 86'400;

// JSON holds no NaN or infinity: the oracle reads them as texts.
JSONValue number(double x) {
    // Infinity keeps its sign as "inf" or "-inf". A missing value is not handled here: the caller
    // writes it as JSON null, so the oracle can tell "no value" from "NaN".
    if (std::isnan(x)) return JSONValue("nan");
    if (std::isinf(x)) return JSONValue(x > 0 ? "inf" : "-inf");
    return JSONValue(x);
}

} // namespace

// Work that is zero, negative, infinite or NaN gives 0. Otherwise kJ become kcal at 4.184 kJ each
// and are divided by the efficiency: 600 / 4.184 / 0.24 = 597.51.
TEST(HealthRide, KilocaloriesOfFinitePositiveWorkOnly) {
    struct Case {
        double kj, kcal;
    } cases[] = {{0, 0},          {-5, 0},      {inf, 0},      {-inf, 0},
                 {notANumber, 0}, {1, 0.99585}, {600, 597.51}, {1'000, 995.86}};
    for (const Case& c : cases)
        EXPECT_NEAR(HealthRide::kilocalories(c.kj), c.kcal, 0.005) << c.kj;
    // Compared without a tolerance, so the two divisions have to happen in this order. Dividing
    // once by the product 4.184 * 0.24 may round differently in the last bit.
    EXPECT_EQ(HealthRide::kilocalories(1'000), 1'000 / 4.184 / 0.24);
    EXPECT_EQ(HealthRide::grossEfficiency, 0.24);
}

// A run is a stretch of counted samples in one bucket, floor(t / every). Its reading starts at the
// first sample's time, ends one second after the last one's, and holds the mean. With every 5,
// samples at 0, 1 and 2 of 100, 110 and 120 give {0, 3, 110}, and the one at 5 opens the next
// bucket.
TEST(HealthRide, ReadingsWorkedCases) {
    struct Case {
        const char* why;
        std::vector<Sample> samples;
        // A sample counts when its time is from 0 up to but not including duration and its value
        // is finite and above floor. The end is capped at duration: 59.5 + 1 = 60.5 becomes 60.
        double every, floor, duration;
        // Empty where no run leaves a reading of some length. Times 3 then 1 end at 1 + 1 = 2,
        // which is held at the start, 3, so nothing is left; times 3 then 2.5 end at 3.5 and do
        // give one.
        std::vector<Reading> expected;
    } cases[] = {
        {"two buckets", {{0, 100}, {1, 110}, {2, 120}, {5, 130}}, 5, 0, 60, {{0, 3, 110}, {5, 6, 130}}},
        {"a sample at duration does not count", {{58, 100}, {59, 110}, {60, 500}}, 5, 0, 60, {{58, 60, 105}}},
        {"a value at floor does not count", {{0, 100}, {1, 50}, {2, 120}}, 5, 50, 60, {{0, 3, 110}}},
        {"a sample without a value neither counts nor ends the run",
         {{0, 100}, {1, std::nullopt}, {2, 120}},
         5,
         0,
         60,
         {{0, 3, 110}}},
        {"skipped samples of another bucket do not end the run",
         {{0, 100}, {7, notANumber}, {8, 0}, {-1, 90}, {notANumber, 90}, {2, 120}},
         5,
         0,
         60,
         {{0, 3, 110}}},
        {"a run ending at duration - 0.5 ends at duration",
         {{58.5, 100}, {59.5, 120}},
         5,
         0,
         60,
         {{58.5, 60, 110}}},
        {"buckets out of order are not merged",
         {{10, 100}, {2, 110}, {11, 120}},
         5,
         0,
         60,
         {{10, 11, 100}, {2, 3, 110}, {11, 12, 120}}},
        {"backwards inside a bucket: end held at start, no reading", {{3, 100}, {1, 120}}, 5, 0, 60, {}},
        {"backwards by less than a second still gives one",
         {{3, 100}, {2.5, 120}},
         5,
         0,
         60,
         {{3, 3.5, 110}}},
        {"every 0", {{0, 100}}, 0, 0, 60, {}},
        {"every NaN", {{0, 100}}, notANumber, 0, 60, {}},
        {"negative duration", {{0, 100}}, 5, 0, -60, {}},
        {"duration NaN", {{0, 100}}, 5, 0, notANumber, {}},
        {"no samples", {}, 5, 0, 60, {}},
        {"a bucket of 2^62 numbers and more: none",
         {{0, 100}},
         60.0 / 4'611'686'018'427'387'904.0,
         0,
         60,
         {}},
        {"2^61 buckets",
         {{0, 100}, {1e-300, 120}, {59.999, 130}},
         60.0 / 2'305'843'009'213'693'952.0,
         0,
         60,
         {{0, 1, 110}, {59.999, 60, 130}}},
        {"infinite duration: buckets beyond bound", {{0, 100}}, 5, 0, inf, {}},
        {"tiny every with huge t", {{1e300, 100}}, 1e-300, 0, inf, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HealthRide::readings(c.samples, c.every, c.floor, c.duration), c.expected) << c.why;
}

TEST(HealthRide, ReadingsAgreeWithGroupby) {
    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "no python3";
    // The fixed seed makes the engine produce the same numbers on every run, so a case number in a
    // failure message can be reproduced.
    std::mt19937_64 random(186);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<JSONValue> cases;
    std::vector<std::vector<Reading>> ours;
    for (int c = 0; c < 300; ++c) {
        // The periods 5, 7 and 3 share no factor, so every mix of bucket width, duration and floor
        // turns up within 105 cases. 0.7 has no exact binary form, which puts bucket borders at
        // the mercy of rounding; duration 30.5 cuts a run ending at second 30 to half a second.
        const double every = c % 5 == 0 ? 0.7 : c % 5 == 1 ? 2.5 : 5;
        const double duration = c % 7 == 0 ? 30.5 : 120;
        const double floor = c % 3 == 0 ? 0 : 80;
        std::vector<Sample> samples;
        std::vector<JSONValue> pairs;
        double t = std::floor(unit(random) * 4);
        // From 0 to 79 samples, so empty lists can occur too.
        const int count = static_cast<int>(unit(random) * 80);
        for (int i = 0; i < count; ++i) {
            // Mostly one second on, with gaps, steps back and times outside the ride.
            const double r = unit(random);
            // 70 % of steps are one second, 15 % a gap of 0 to 11, 10 % a step back of 0 to 7 and
            // the rest a quarter second. A step of 0 repeats a time.
            t += r < 0.7    ? 1
                 : r < 0.85 ? std::floor(unit(random) * 12)
                 : r < 0.95 ? -std::floor(unit(random) * 8)
                            : 0.25;
            // The odd times go into a copy. Put into t itself, a NaN would stay there and make
            // every later time of the list NaN.
            double at = t;
            if (unit(random) < 0.03) at = unit(random) < 0.5 ? notANumber : -3;
            // Multiples of an eighth from 0 to 250 are exact in binary, and so are their sums.
            // Both sides then get the same total however they add up, and only the mean is
            // rounded.
            std::optional<double> value = std::round(unit(random) * 2'000) / 8;
            const double v = unit(random);
            if (v < 0.05)
                value = std::nullopt;
            else if (v < 0.1)
                value = notANumber;
            else if (v < 0.12)
                value = inf;
            samples.push_back({at, value});
            pairs.push_back(JSONValue::makeArray({number(at), value ? number(*value) : JSONValue(nullptr)}));
        }
        // Results and cases are appended together, so index i means the same ride in both lists.
        // All 300 cases then go to Python in a single call.
        ours.push_back(HealthRide::readings(samples, every, floor, duration));
        cases.push_back(JSONValue::makeObject({{"every", JSONValue(every)},
                                               {"floor", JSONValue(floor)},
                                               {"duration", JSONValue(duration)},
                                               {"samples", JSONValue::makeArray(pairs)}}));
    }
    const auto oracle =
        rovantest::pythonJSON("tests/RovanCore/Links/health_oracle.py",
                              JSONValue::makeObject({{"cases", JSONValue::makeArray(cases)}}));
    // The next line dereferences the answer, so a failed call has to stop the test here; the size
    // check below guards the indexing in the same way.
    ASSERT_TRUE(oracle);
    const auto expected = oracle->find("readings")->elements();
    ASSERT_EQ(expected.size(), ours.size());
    std::size_t total = 0;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        std::vector<Reading> theirs;
        // The oracle gives each reading as an array of three numbers, in the order of Reading's
        // members.
        for (const JSONValue& r : expected[i].elements())
            theirs.push_back(
                {r.elements()[0].asDouble(), r.elements()[1].asDouble(), r.elements()[2].asDouble()});
        EXPECT_EQ(ours[i], theirs) << "case " << i;
        total += theirs.size();
    }
    // Two empty lists agree as well. Without this count the comparison could pass while testing
    // nothing.
    EXPECT_GT(total, 1'000u) << "the random lists should give many readings";
}

// The health weight is rounded to a tenth, and that rounded value is what has to lie in the range,
// ends included. 80.96 is inside {30, 80.97}, but its tenth 81.0 is not, so there is no offer;
// 80.04 is outside {30, 80}, but its tenth 80.0 is offered.
TEST(HealthRide, WeightOfferEdges) {
    // The clock is passed in, so ages are exact. A measurement may be up to an hour ahead of it
    // and up to `within` days old, both limits included; one second older gives no offer.
    const double now = 1'797'591'600;
    const HealthRide::Range range{30, 250};
    struct Case {
        const char* why;
        // measured is in seconds, like now, while within is in days. step is the smallest
        // difference worth an offer, and a difference of exactly step is enough: 70.5 against 70
        // with 0.5.
        double profile, health, measured, within, step;
        HealthRide::Range range;
        std::optional<double> offer;
    } cases[] = {
        {"72.04 against 70", 70, 72.04, now - daySeconds, 7, 0.5, range, 72.0},
        {"72.04 against 71.6: 0.4 apart", 71.6, 72.04, now - daySeconds, 7, 0.5, range, std::nullopt},
        {"exactly step apart", 70, 70.5, now - daySeconds, 7, 0.5, range, 70.5},
        {"a half tenth rounds up", 70, 72.05, now - daySeconds, 7, 0.5, range, 72.1},
        {"30 minutes ahead", 70, 72, now + 1'800, 7, 0.5, range, 72.0},
        {"exactly an hour ahead", 70, 72, now + 3'600, 7, 0.5, range, 72.0},
        {"two hours ahead", 70, 72, now + 7'200, 7, 0.5, range, std::nullopt},
        {"exactly within days old", 70, 72, now - 7 * daySeconds, 7, 0.5, range, 72.0},
        {"a second older", 70, 72, now - 7 * daySeconds - 1, 7, 0.5, range, std::nullopt},
        {"tenth just above the range", 70, 80.96, now, 7, 0.5, {30, 80.97}, std::nullopt},
        {"tenth just below the range", 70, 29.94, now, 7, 0.5, {29.92, 250}, std::nullopt},
        {"tenth on the range's end", 70, 80.04, now, 7, 0.5, {30, 80}, 80.0},
        {"profile not finite", notANumber, 72, now, 7, 0.5, range, std::nullopt},
        {"health not finite", 70, inf, now, 7, 0.5, range, std::nullopt},
        {"no measured date", 70, 72, notANumber, 7, 0.5, range, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HealthRide::weightOffer(c.profile, c.health, c.measured, now, c.within, c.step, c.range),
                  c.offer)
            << c.why;
}
