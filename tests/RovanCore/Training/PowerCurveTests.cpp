// The power curve of one ride and of many, its labels, and interval accuracy with its verdicts.
#include "RovanCore/Rider/IntervalScore.hpp"
#include "RovanCore/Training/FTPDetector.hpp"
#include "RovanCore/Training/IntervalAccuracy.hpp"
#include "RovanCore/Training/PowerCurve.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace rovancore;

TEST(PowerCurve, BestsOfOneRide) {
    using Bests = std::map<std::int64_t, double>;
    // The rides below have at most four samples, so 5 never fits, and 0 and -5 are no window
    // length. Such durations get no entry at all, not an entry of 0.
    const std::vector<std::int64_t> durations{1, 2, 3, 5, 0, -5};
    // The best 2 s window holds 300 and 200, mean 250; the 3 s window is the whole ride, 600 / 3 =
    // 200.
    EXPECT_EQ(PowerCurve::bests(std::vector<double>{100, 300, 200}, durations),
              (Bests{{1, 300}, {2, 250}, {3, 200}}));
    EXPECT_EQ(PowerCurve::bests({}, durations), Bests{});
    // Four seconds at 0 W are still a ride: the durations that fit get a best of 0, unlike the
    // empty ride above.
    EXPECT_EQ(PowerCurve::bests(std::vector<double>(4, 0), durations), (Bests{{1, 0}, {2, 0}, {3, 0}}));
    // All below zero: no window beats the best of 0 it starts from.
    EXPECT_EQ(PowerCurve::bests(std::vector<double>{-5, -1}, durations), (Bests{{1, 0}, {2, 0}}));
    // A sample that is no number counts as 0 W.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The replaced samples keep their second, so the ride stays four long: the last three give
    // (300 + 0 + 100) / 3, the best pair is 300 next to a 0.
    EXPECT_EQ(PowerCurve::bests(std::vector<double>{nan, 300, inf, 100}, durations),
              (Bests{{1, 300}, {2, 150}, {3, 400.0 / 3}}));
    EXPECT_EQ(PowerCurve::durations.size(), 18u);
}

TEST(PowerCurve, BestsOverManyRides) {
    const std::vector<RideBests> rides{
        {1'000, {{60, 400}, {5, 0}}, "first"},
        {2'000, {{60, 400}, {300, 320}}, "second"},
        {3'000, {{60, 380}, {5, 900}}, std::nullopt},
    };
    const auto all = PowerCurve::best(rides, std::nullopt, std::nullopt);
    EXPECT_EQ(all.at(60), (PowerCurve::Point{60, 400, 1'000, "first"})); // equal watts: the first keeps it
    EXPECT_EQ(all.at(300), (PowerCurve::Point{300, 320, 2'000, "second"}));
    EXPECT_EQ(all.at(5), (PowerCurve::Point{5, 900, 3'000, std::nullopt}));
    // since is inclusive, until exclusive; a 0 W best is never a point.
    const auto middle = PowerCurve::best(rides, 2'000, 3'000);
    // Just the second ride lies in this range, so it now holds the 60 s best that the first ride
    // took above.
    EXPECT_EQ(middle.size(), 2u);
    EXPECT_EQ(middle.at(60).rideID, "second");
    // The first ride is alone here, and its 5 s best is 0 W, which leaves 60 s as the single
    // point.
    const auto early = PowerCurve::best(rides, std::nullopt, 2'000);
    EXPECT_EQ(early.size(), 1u);
    EXPECT_FALSE(early.contains(5));
}

TEST(PowerCurve, Labels) {
    // Minutes drop the remainder, so 90 s reads 1 min. Hours appear for whole hours alone: 5,400 s
    // stays 90 min, 7,200 s becomes 2 h.
    const std::pair<std::int64_t, const char*> cases[] = {
        {5, "5 s"},     {59, "59 s"},      {60, "1 min"},  {90, "1 min"},     {2'700, "45 min"},
        {3'600, "1 h"}, {5'400, "90 min"}, {7'200, "2 h"}, {3'660, "61 min"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(PowerCurve::label(seconds), text) << seconds;
}

namespace {

// Fields not set here keep their defaults. An effort whose free is nullopt counts like any effort
// with a target.
IntervalScore score(std::int64_t rep, double onTarget, std::optional<double> seconds,
                    std::optional<double> target, std::optional<double> avgPower,
                    std::optional<bool> free = std::nullopt) {
    IntervalScore s;
    s.rep = rep;
    s.onTarget = onTarget;
    s.seconds = seconds;
    s.target = target;
    s.avgPower = avgPower;
    s.free = free;
    return s;
}

} // namespace

TEST(IntervalAccuracy, WeighsEffortsWithATarget) {
    const std::vector<IntervalScore> scores{
        score(1, 0.9, 60, 300, 306),
        score(2, 0.5, 120, 300, 282),
        score(3, 1.0, 30, 300, 400, true),
    };
    // The free effort stays in the list but has no weight. Deviations enter by size: (0.02 × 60 +
    // 0.06 × 120) / 180 = 0.046667, where signed ones would cancel to -0.0333. On target is (0.9 ×
    // 60 + 0.5 × 120) / 180.
    const auto accuracy = IntervalAccuracy::of(scores);
    ASSERT_TRUE(accuracy);
    ASSERT_EQ(accuracy->efforts.size(), 3u);
    EXPECT_NEAR(*accuracy->efforts[0].deviation, 0.02, 1e-12);
    EXPECT_NEAR(*accuracy->efforts[1].deviation, -0.06, 1e-12);
    EXPECT_FALSE(accuracy->efforts[2].deviation);
    EXPECT_NEAR(accuracy->meanDeviation, 0.046667, 1e-6);
    EXPECT_NEAR(accuracy->onTarget, 0.633333, 1e-6);
    EXPECT_EQ(accuracy->verdict(), IntervalAccuracy::Verdict::close);
    // Size decides here as well: -0.06 outranks 0.02, and the free effort, 100 W over its target,
    // is no candidate.
    EXPECT_EQ(accuracy->worst()->rep, 2);

    // Half a second weighs 1, like a second; no seconds count 0 and weigh 1.
    const auto half = IntervalAccuracy::of(std::vector{score(1, 1, 0.5, 100, 110), score(2, 0, 1, 100, 100)});
    // (0.1 × 1 + 0 × 1) / 2 = 0.05; a weight of 0.5 for the first would give 0.0333.
    EXPECT_NEAR(half->meanDeviation, 0.05, 1e-12);
    EXPECT_EQ(IntervalAccuracy::of(std::vector{score(1, 1, std::nullopt, 100, 110)})->efforts[0].seconds, 0);

    // Nothing to weigh: no result.
    EXPECT_FALSE(IntervalAccuracy::of({}));
    // One reason for each effort to drop out: free, no target, a target of 0 (nothing to divide
    // by), no average power.
    EXPECT_FALSE(
        IntervalAccuracy::of(std::vector{score(1, 1, 60, 300, 300, true), score(2, 1, 60, std::nullopt, 300),
                                         score(3, 1, 60, 0, 300), score(4, 1, 60, 300, std::nullopt)}));
    // A tie keeps the first.
    const auto tie = IntervalAccuracy::of(std::vector{score(1, 1, 60, 100, 75), score(2, 1, 60, 100, 125)});
    // Both are exactly 0.25 from the target, also in binary, so order alone decides.
    EXPECT_EQ(tie->worst()->rep, 1);
}

TEST(IntervalAccuracy, Verdicts) {
    // Each limit belongs to the better verdict. NaN compares false with both, and must end at off,
    // not at spotOn.
    const std::pair<double, IntervalAccuracy::Verdict> cases[] = {
        {0, IntervalAccuracy::Verdict::spotOn},
        {0.03, IntervalAccuracy::Verdict::spotOn},
        {0.0300001, IntervalAccuracy::Verdict::close},
        {0.07, IntervalAccuracy::Verdict::close},
        {0.0700001, IntervalAccuracy::Verdict::off},
        {std::numeric_limits<double>::quiet_NaN(), IntervalAccuracy::Verdict::off},
    };
    for (const auto& [deviation, verdict] : cases) {
        IntervalAccuracy accuracy;
        accuracy.meanDeviation = deviation;
        EXPECT_EQ(accuracy.verdict(), verdict) << deviation;
    }
    EXPECT_EQ(title(IntervalAccuracy::Verdict::spotOn), "Spot on");
    EXPECT_EQ(title(IntervalAccuracy::Verdict::close), "Near target");
    EXPECT_EQ(title(IntervalAccuracy::Verdict::off), "Off target");
    // Raw names match to the letter, case included, and differ from the titles: close is shown as
    // Near target.
    EXPECT_EQ(verdictFromRaw("spotOn"), IntervalAccuracy::Verdict::spotOn);
    EXPECT_EQ(verdictFromRaw("Close"), std::nullopt);
    EXPECT_EQ(toRaw(IntervalAccuracy::Verdict::off), "off");
}
