// The recent load of a list of rides: the figures of a few worked examples, the window's edges, the
// day a ride belongs to in the calendar's zone, and python3's day loop over random rides.
#include "RovanCore/Rider/TrainingRide.hpp"
#include "RovanCore/Support/LocalCalendar.hpp"
#include "tests/Common/PythonJSON.hpp"
#include "tests/RovanCore/Support/FailingCalendar.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <unordered_set>
#include <vector>

using namespace rovancore;

namespace {

// Friday 18 December 2026, 12:00 in Berlin.
constexpr double now = 1'797'591'600;
// Multiples of this step from noon stay on the intended Berlin day even across a clock change: 119
// days back is 13:00 summer time on 21 August, still far from midnight.
constexpr double day = 86'400;

// Sets just the date and the stress, the two fields these load tests vary; the others keep their
// defaults.
TrainingRide ride(double date, double tss) {
    TrainingRide r;
    r.date = date;
    r.tss = tss;
    return r;
}

// The calendar is looked up once, on the first call, and lives until the program ends, so the
// returned reference stays valid in every test.
const LocalCalendar& berlin() {
    static const auto calendar = LocalCalendar::inZone("Europe/Berlin");
    return *calendar;
}

} // namespace

// The expected figures follow one pattern: a ride d days back adds tss / 42 × (41/42)^d to fitness
// and tss / 7 × (6/7)^d to fatigue, while week is the plain sum of the last seven days. So 100
// points today give 2.38095 and 14.2857, and a day later 2.32426 and 12.2449.
TEST(TrainingLoad, WorkedExamples) {
    struct Case {
        std::vector<TrainingRide> rides;
        // The order matters, as the rows below are filled by position: form comes last, after
        // week.
        double fitness, fatigue, week, form;
        const char* why;
    };
    std::vector<TrainingRide> everyDay;
    // Days 0 to 119 fill the window exactly. Fatigue has then settled at 50, but fitness is still
    // climbing: 50 × (1 - (41/42)^120) = 47.2259. The week holds 7 × 50 = 350.
    for (int d = 0; d < 120; ++d)
        everyDay.push_back(ride(now - d * day, 50));
    const Case cases[] = {
        {{}, 0, 0, 0, 0, "no rides"},
        {{ride(now - 3600, 100)}, 2.38095, 14.2857, 100, -11.9048, "earlier today"},
        {{ride(now - day, 100)}, 2.32426, 12.2449, 100, -9.92063, "yesterday"},
        {everyDay, 47.2259, 50.0000, 350, 47.2259 - 50.0000, "50 on each of 120 days"},
        {{ride(now - 119 * day, 100)},
         100.0 / 42 * std::pow(41.0 / 42, 119),
         100.0 / 7 * std::pow(6.0 / 7, 119),
         0,
         100.0 / 42 * std::pow(41.0 / 42, 119) - 100.0 / 7 * std::pow(6.0 / 7, 119),
         "119 days back counts"},
        {{ride(now - 120 * day, 100)}, 0, 0, 0, 0, "120 days back does not"},
        {{ride(now + day, 100)}, 0, 0, 0, 0, "tomorrow does not"},
        {{ride(now - day, 60), ride(now - day + 600, 40)},
         2.32426,
         12.2449,
         100,
         -9.92063,
         "two rides on one day"},
    };
    for (const Case& c : cases) {
        const TrainingLoad load = TrainingLoad::from(c.rides, now, berlin());
        // The tolerance matches the typed figures, which are rounded to about six digits. The week
        // is a sum without decay, so it is held to 1e-9 instead.
        EXPECT_NEAR(load.fitness, c.fitness, 5e-5) << c.why;
        EXPECT_NEAR(load.fatigue, c.fatigue, 5e-5) << c.why;
        EXPECT_NEAR(load.week, c.week, 1e-9) << c.why;
        // Form is fitness minus fatigue, so it is negative after a recent ride: 2.38095 - 14.2857
        // = -11.9048.
        EXPECT_NEAR(load.form(), c.form, 5e-5) << c.why;
    }
    // Two rides on one day give exactly what one ride of their sum gives.
    EXPECT_EQ(
        TrainingLoad::from(std::vector{ride(now - 2 * day, 60), ride(now - 2 * day + 60, 40)}, now, berlin()),
        TrainingLoad::from(std::vector{ride(now - 2 * day, 100)}, now, berlin()));
}

TEST(TrainingLoad, RideCountsOnItsDayInTheCalendarsZone) {
    // 23:30 in Berlin on Thursday 17 December is 22:30 UTC; asked at 00:30 Berlin on the Friday
    // (23:30 UTC on the Thursday), the ride was yesterday in Berlin and today in UTC.
    const double lateRide = 1'797'546'600;
    // One hour after the ride, so elapsed time alone cannot explain the different results below;
    // only the midnight in between does.
    const double justAfterMidnight = 1'797'550'200;
    const auto utc = LocalCalendar::inZone("UTC");
    ASSERT_TRUE(utc);
    const std::vector rides{ride(lateRide, 100)};
    // One day back in Berlin costs one decay step of 6/7, giving 12.2449; the same ride counted as
    // today in UTC keeps the full 14.2857.
    EXPECT_NEAR(TrainingLoad::from(rides, justAfterMidnight, berlin()).fatigue, 100.0 / 7 * 6 / 7, 1e-12);
    EXPECT_NEAR(TrainingLoad::from(rides, justAfterMidnight, *utc).fatigue, 100.0 / 7, 1e-12);
}

// With a working calendar both rides would fall outside the window, one 200 days back and the
// other 3 days ahead. Here they both land on day 0 and add up to 40 + 60 = 100 undecayed points.
TEST(TrainingLoad, CalendarThatCannotCountPutsEveryRideToday) {
    const rovantest::FailingCalendar failing;
    const std::vector rides{ride(now - 200 * day, 40), ride(now + 3 * day, 60)};
    const TrainingLoad load = TrainingLoad::from(rides, now, failing);
    EXPECT_NEAR(load.fatigue, 100.0 / 7, 1e-12);
    EXPECT_NEAR(load.fitness, 100.0 / 42, 1e-12);
    EXPECT_EQ(load.week, 100);
}

TEST(TrainingLoad, AgreesWithZoneinfoDayLoop) {
    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "no python3";
    // The fixed seed repeats the same rides from run to run with the same standard library, so the
    // index in a failure message can be looked into again.
    std::mt19937_64 random(177);
    // The offset is subtracted from the asked time, so rides lie between 130 days before it and 5
    // days after it and cross both edges of the 120-day window.
    std::uniform_real_distribution<double> offset(-5 * day, 130 * day);
    std::uniform_real_distribution<double> stress(0, 250);
    std::vector<JSONValue> cases;
    std::vector<TrainingLoad> ours;
    for (int c = 0; c < 40; ++c) {
        // Instants around both daylight-saving changes of 2026 as well as today.
        const double asked = c % 3 == 0   ? 1'774'900'000 + c * 3'000.0
                             : c % 3 == 1 ? 1'793'000'000 - c * 2'000.0
                                          : now;
        std::vector<TrainingRide> rides;
        std::vector<JSONValue> pairs;
        // The counts run unevenly from 0 to 86; the first case, c = 0, has no rides at all.
        const int count = c * 7 % 90;
        for (int i = 0; i < count; ++i) {
            // Whole seconds and eighths of a point are exact in a double, so both sides start from
            // the same numbers: a stress of 100.3 becomes round(802.4) / 8 = 100.25.
            rides.push_back(ride(std::floor(asked - offset(random)), std::round(stress(random) * 8) / 8));
            pairs.push_back(
                JSONValue::makeArray({JSONValue(rides.back().date), JSONValue(rides.back().tss)}));
        }
        ours.push_back(TrainingLoad::from(rides, asked, berlin()));
        cases.push_back(JSONValue::makeObject({{"zone", JSONValue("Europe/Berlin")},
                                               {"now", JSONValue(asked)},
                                               {"rides", JSONValue::makeArray(pairs)}}));
    }
    // The 40 cases go to Python in one call, and the answers are matched to ours by position.
    const auto oracle = rovantest::pythonJSON("tests/RovanCore/Training/training_oracle.py",
                                              JSONValue::makeObject({{"load", JSONValue::makeArray(cases)}}));
    ASSERT_TRUE(oracle);
    const auto expected = oracle->find("load")->elements();
    // The loop below indexes both lists with one counter, so a short answer must stop the test
    // here.
    ASSERT_EQ(expected.size(), ours.size());
    // The error allowed grows with the expected value but never drops below 1e-9: for 500 it is
    // 5e-7, for 0.01 still 1e-9. Without that floor, figures near zero would be held to an
    // unreachable precision.
    const auto near = [](double a, double b) {
        return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b));
    };
    for (std::size_t i = 0; i < ours.size(); ++i) {
        EXPECT_PRED2(near, ours[i].fitness, expected[i].find("fitness")->asDouble()) << i;
        EXPECT_PRED2(near, ours[i].fatigue, expected[i].find("fatigue")->asDouble()) << i;
        EXPECT_PRED2(near, ours[i].week, expected[i].find("week")->asDouble()) << i;
    }
}

TEST(TrainingRide, EqualityAndHashCoverEveryField) {
    TrainingRide base{1'000, 80, "sweet-spot-3x12", 60, false, "alps:loop", false, 30.5, "r1"};
    std::unordered_set<TrainingRide> set{base};
    EXPECT_TRUE(set.contains(base));
    // Each entry differs from the base in exactly one field, so an equality or hash that skipped a
    // field would fail on that field's row.
    const std::vector<TrainingRide> changed{
        {1'001, 80, "sweet-spot-3x12", 60, false, "alps:loop", false, 30.5, "r1"},
        {1'000, 81, "sweet-spot-3x12", 60, false, "alps:loop", false, 30.5, "r1"},
        {1'000, 80, std::nullopt, 60, false, "alps:loop", false, 30.5, "r1"},
        {1'000, 80, "sweet-spot-3x12", 61, false, "alps:loop", false, 30.5, "r1"},
        {1'000, 80, "sweet-spot-3x12", 60, true, "alps:loop", false, 30.5, "r1"},
        {1'000, 80, "sweet-spot-3x12", 60, false, std::nullopt, false, 30.5, "r1"},
        {1'000, 80, "sweet-spot-3x12", 60, false, "alps:loop", true, 30.5, "r1"},
        {1'000, 80, "sweet-spot-3x12", 60, false, "alps:loop", false, 30.6, "r1"},
        {1'000, 80, "sweet-spot-3x12", 60, false, "alps:loop", false, 30.5, std::nullopt},
    };
    for (const TrainingRide& other : changed) {
        EXPECT_NE(other, base);
        // Unequal rides may share a hash in general; these fixed samples are expected not to,
        // which shows that the changed field feeds the hash.
        EXPECT_NE(other.hash(), base.hash());
    }
}
