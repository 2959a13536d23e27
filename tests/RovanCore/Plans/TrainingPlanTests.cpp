// The plan model: the kind table row by row, raw words, week look-up of repeating, plain and empty
// plans, and the test weeks.
#include "RovanCore/Plans/TrainingPlan.hpp"
#include "RovanCore/Workouts/WorkoutFile.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace rovancore;

namespace {

using PK = PlanKind;
using M = RideMode;

// One expected row of the table. The test pairs rows with PlanKind::allCases by index, so a new
// kind needs its row at the same position. `fallbacks` is a vector because its order is compared,
// while `modes` is a set because only membership counts there.
struct KindRow {
    std::string_view word;
    bool hard;
    // Both ends belong to the range: the test builds a ClosedRange from them.
    std::int64_t lo, hi;
    std::vector<PlanKind> fallbacks;
    // Empty where the kind has no easier one to step down to, as for recovery and test.
    std::optional<PlanKind> easier;
    std::set<RideMode> modes;
};

// The table as plans state it, row for row.
const std::vector<KindRow> table{
    {"recovery", false, 20, 60, {PK::endurance}, std::nullopt, {M::scratch, M::points, M::chase}},
    {"endurance", false, 45, 300, {PK::tempo, PK::recovery}, std::nullopt, {M::scratch, M::points, M::chase}},
    {"tempo",
     false,
     30,
     120,
     {PK::sweetSpot, PK::endurance},
     PK::endurance,
     {M::scratch, M::points, M::chase}},
    {"sweet-spot",
     true,
     30,
     120,
     {PK::threshold, PK::tempo},
     PK::tempo,
     {M::timeTrial, M::chase, M::scratch}},
    {"threshold",
     true,
     30,
     100,
     {PK::sweetSpot, PK::vo2},
     PK::sweetSpot,
     {M::timeTrial, M::chase, M::scratch}},
    {"vo2",
     true,
     30,
     90,
     {PK::anaerobic, PK::threshold},
     PK::threshold,
     {M::scratch, M::points, M::crit, M::elimination, M::chase}},
    {"anaerobic",
     true,
     30,
     90,
     {PK::vo2, PK::sprint},
     PK::threshold,
     {M::scratch, M::points, M::crit, M::elimination, M::chase}},
    {"sprint", true, 20, 75, {PK::anaerobic, PK::cadence}, PK::cadence, {M::crit, M::points, M::scratch}},
    {"cadence",
     false,
     30,
     75,
     {PK::endurance, PK::recovery},
     std::nullopt,
     {M::scratch, M::points, M::chase}},
    {"climbing",
     true,
     30,
     150,
     {PK::sweetSpot, PK::threshold},
     PK::sweetSpot,
     {M::hillClimb, M::scratch, M::points}},
    {"mixed",
     true,
     30,
     120,
     {PK::vo2, PK::anaerobic, PK::threshold},
     PK::threshold,
     {M::scratch, M::points, M::crit, M::elimination, M::chase}},
    {"test", true, 20, 75, {}, std::nullopt, {M::scratch, M::points, M::chase}},
};

// Makes one session per entry of `kinds`, in the order given and with the other fields at their
// defaults. Repeated kinds stay repeated, which the test-week check needs for its week with two
// tests.
PlanWeek week(std::string phase, std::vector<PlanKind> kinds) {
    PlanWeek w;
    w.phase = std::move(phase);
    for (const PlanKind kind : kinds) {
        PlanSessionSpec spec;
        spec.kind = kind;
        w.sessions.push_back(spec);
    }
    return w;
}

} // namespace

TEST(PlanKind, TheTableRowByRow) {
    // This has to be an ASSERT: the loop uses one index for both lists, so with unequal sizes it
    // would read past the end of the shorter one.
    ASSERT_EQ(PlanKind::allCases.size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        const PlanKind kind = PlanKind::allCases[i];
        const KindRow& row = table[i];
        SCOPED_TRACE(row.word);
        EXPECT_EQ(kind.rawValue(), row.word);
        EXPECT_EQ(kind.id(), row.word);
        EXPECT_EQ(PlanKind::fromRaw(row.word), kind);
        EXPECT_EQ(kind.isHard(), row.hard);
        EXPECT_EQ(kind.range(), (ClosedRange<std::int64_t>{row.lo, row.hi}));
        const auto fallbacks = kind.fallbacks();
        // Copied into a vector so that the comparison covers the order too: the same fallbacks in
        // another order fail.
        EXPECT_EQ(std::vector<PlanKind>(fallbacks.begin(), fallbacks.end()), row.fallbacks);
        EXPECT_EQ(kind.easier(), row.easier);
        const auto modes = kind.raceModes();
        // The set drops repeats, so a mode returned twice would pass here. Recovery with scratch
        // listed twice still gives a set of three, and only the size check that follows sees 4
        // against 3.
        EXPECT_EQ(std::set<RideMode>(modes.begin(), modes.end()), row.modes);
        EXPECT_EQ(modes.size(), row.modes.size()); // each mode once
        // The list also holds modes that appear in no row (freeRide, groupRide, groupWorkout and
        // ghost), so suits() has to say no to these for every kind.
        for (const RideMode mode : {M::freeRide, M::groupRide, M::groupWorkout, M::scratch, M::points,
                                    M::elimination, M::timeTrial, M::hillClimb, M::crit, M::chase, M::ghost})
            EXPECT_EQ(kind.suits(mode), row.modes.count(mode) == 1);
        // The focus of the same word, in the same order as the focuses.
        EXPECT_EQ(kind.focus(), Workout::Focus::allCases[i]);
        // The file format's name for the focus has to be the plan's own word, so one spelling
        // serves both.
        EXPECT_EQ(WorkoutFile::focusName(kind.focus()), row.word);
    }
}

TEST(PlanKind, RawWordsAreExact) {
    struct Case {
        std::string_view word;
        std::optional<PlanKind> kind;
    };
    // The look-up neither folds case nor accepts an enumerator's spelling: "sweet-spot" is found,
    // "sweetSpot" and "Sweet-spot" are not. An unknown or empty word gives no value instead of a
    // default kind.
    for (const Case& c : std::vector<Case>{{"sweet-spot", PK::sweetSpot},
                                           {"sweetSpot", std::nullopt}, // the case name is no word
                                           {"Sweet-spot", std::nullopt},
                                           {"TEST", std::nullopt},
                                           {"vo2", PK::vo2},
                                           {"", std::nullopt}})
        EXPECT_EQ(PlanKind::fromRaw(c.word), c.kind) << c.word;

    // These views are compared after the temporary Goal objects that gave them are gone, so
    // rawValue() must point at text that outlives its object.
    std::vector<std::string_view> goals;
    for (const auto goal : TrainingPlan::Goal::allCases)
        goals.push_back(TrainingPlan::Goal(goal).rawValue());
    // Comparing whole vectors fixes the order of allCases as well as the words.
    EXPECT_EQ(goals, (std::vector<std::string_view>{"ftp", "base", "climbing", "sportive", "comeback", "race",
                                                    "maintain"}));
    EXPECT_EQ(TrainingPlan::Goal::fromRaw("sportive"), TrainingPlan::Goal::sportive);
    EXPECT_EQ(TrainingPlan::Goal::fromRaw("FTP"), std::nullopt);
    EXPECT_EQ(TrainingPlan::Origin::fromRaw("imported"), TrainingPlan::Origin::imported);
    EXPECT_EQ(TrainingPlan::Origin::fromRaw("Library"), std::nullopt);
    EXPECT_EQ(PlanSessionSpec::Day::fromRaw("last"), PlanSessionSpec::Day::last);
    EXPECT_EQ(PlanSessionSpec::Day(PlanSessionSpec::Day::first).rawValue(), "first");
    EXPECT_EQ(PlanSessionSpec::Day::fromRaw("First"), std::nullopt);
}

TEST(TrainingPlan, WeekLookUp) {
    TrainingPlan eight;
    // The phases W0 to W7 carry the index, so the phase of a returned week tells which one the
    // look-up picked.
    for (int i = 0; i < 8; ++i)
        eight.weeks.push_back(week("W" + std::to_string(i), {PK::endurance}));
    // Copied once the weeks are in place, so the two plans differ in `repeats` alone.
    TrainingPlan repeating = eight;
    repeating.repeats = true;
    const TrainingPlan empty;
    TrainingPlan emptyRepeating;
    emptyRepeating.repeats = true;

    struct Case {
        const TrainingPlan* plan;
        std::int64_t index;
        // Empty where week() has to return null.
        std::optional<std::string> phase;
    };
    // A repeating plan wraps by its length: with 8 weeks, index 17 is 2 × 8 + 1 and gives W1. A
    // negative index isn't wrapped, even when the plan repeats. A repeating plan without weeks has
    // to give null too, where a remainder by its length would divide by zero.
    for (const Case& c : std::vector<Case>{{&eight, -1, std::nullopt},
                                           {&eight, 0, "W0"},
                                           {&eight, 7, "W7"},
                                           {&eight, 8, std::nullopt}, // past the end
                                           {&eight, 17, std::nullopt},
                                           {&repeating, -1, std::nullopt},
                                           {&repeating, 8, "W0"}, // again from the start
                                           {&repeating, 17, "W1"},
                                           {&empty, 0, std::nullopt},
                                           {&emptyRepeating, 0, std::nullopt},
                                           {&emptyRepeating, 17, std::nullopt}}) {
        // week() gives a pointer, null when there is no such week. Turning it into an optional
        // phase lets one comparison cover both outcomes without reading through null.
        const PlanWeek* w = c.plan->week(c.index);
        EXPECT_EQ(w ? std::optional<std::string>(w->phase) : std::nullopt, c.phase) << c.index;
    }
}

TEST(TrainingPlan, TestWeeksAndValues) {
    TrainingPlan plan;
    // Week A holds two tests with another session between them, and week B holds none. The indexes
    // count from zero, so the answer is 0 and 2.
    plan.weeks = {week("A", {PK::test, PK::endurance, PK::test}), week("B", {PK::endurance}),
                  week("C", {PK::threshold, PK::test})};
    EXPECT_EQ(plan.testWeeks(), (std::vector<std::int64_t>{0, 2})); // two tests: listed once
    EXPECT_TRUE(TrainingPlan().testWeeks().empty());

    TrainingPlan imported = plan;
    imported.origin = TrainingPlan::Origin::imported;
    EXPECT_NE(imported, plan);
    // Unequal plans may share a hash in general. This checks that these two don't, which shows
    // that `origin` goes into the hash.
    EXPECT_NE(std::hash<TrainingPlan>{}(imported), std::hash<TrainingPlan>{}(plan));
    // The change sits two levels down, in a session of the second week. It shows that equality
    // reaches that far, and that a copied plan has its own weeks: were they shared, `plan` would
    // change along and still be equal.
    TrainingPlan longer = plan;
    longer.weeks[1].sessions[0].isLong = true;
    EXPECT_NE(longer, plan);
    EXPECT_EQ(TrainingPlan(plan), plan);
    // Equal plans must hash alike, or an unordered container would miss a key it holds.
    EXPECT_EQ(std::hash<TrainingPlan>{}(TrainingPlan(plan)), std::hash<TrainingPlan>{}(plan));
}
