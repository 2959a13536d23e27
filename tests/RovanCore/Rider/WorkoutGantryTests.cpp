#include "RovanCore/Rider/WorkoutGantry.hpp"

#include "RovanCore/Multiplayer/Events.hpp"
#include "tests/RovanCore/Workouts/WorkoutSteps.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

using namespace rovancore;
using rovantest::workoutStep;
using Role = WorkoutStep::Role;
using GantryKind = WorkoutGantry::Kind;
using Mark = WorkoutGantry::Mark;
using Shown = WorkoutGantry::Shown;

// How a failing comparison shows a mark (found by argument-dependent lookup, so beside the type).
namespace rovancore {
std::ostream& operator<<(std::ostream& out, const WorkoutGantry::Mark& mark) {
    return out << "(" << mark.at << " " << toRaw(mark.kind) << ")";
}
} // namespace rovancore

namespace {

// The update as it reads, with plain scans over the marks in list order: the reference the
// searching update must agree with on sorted marks.
struct ScanGantry {
    std::optional<Shown> shown;
    std::optional<double> speed;
    double latest = 0;
    std::optional<std::pair<double, double>> last;
    double doneUpTo = -std::numeric_limits<double>::infinity();

    std::optional<Shown> update(const std::vector<Mark>& marks, double t, double d) {
        double dt = 0;
        if (!last) {
            last = {t, d};
        } else {
            dt = t - last->first;
            if (dt > 0) {
                const double v = std::max(0.0, d - last->second) / dt;
                speed = speed ? *speed + (v - *speed) * (1 - std::exp(-0.25 * dt)) : v;
                latest = v;
                last = {t, d};
            }
        }
        const double m = std::max(1.5, speed.value_or(1.5));
        if (shown) {
            if ((t >= shown->at + 3 && d < shown->distance) || d >= shown->distance + 15) {
                doneUpTo = std::max(doneUpTo, shown->at);
                shown.reset();
            } else if (std::none_of(marks.begin(), marks.end(), [&](const Mark& mark) {
                           return mark.kind == shown->kind && std::abs(mark.at - shown->at) < 0.5;
                       })) {
                shown.reset();
            } else {
                if (dt > 0 && shown->at - t > 4 && shown->distance - d > 35) {
                    const double ideal = d + (shown->at - t) * m;
                    const double rate = std::max({1.0, 0.2 * m, 0.025 * (shown->distance - d)});
                    shown->distance += std::clamp(ideal - shown->distance, -dt * rate, dt * rate);
                }
                return shown;
            }
        }
        if (!speed) return std::nullopt;
        for (const Mark& mark : marks) {
            if (!(mark.at > t && mark.at > doneUpTo + 0.5)) continue;
            const double ahead = mark.at - t;
            if (ahead < 8) {
                doneUpTo = std::max(doneUpTo, mark.at);
                return std::nullopt;
            }
            if (ahead <= 30 && *speed >= 2.5 && std::abs(latest - *speed) <= std::max(0.6, 0.15 * *speed)) {
                shown = Shown{mark.at, mark.kind, d + m * ahead};
                return shown;
            }
            return std::nullopt;
        }
        return std::nullopt;
    }
};

// One position of a ride and what the gantry shows then.
struct Step {
    double t;
    double d;
    std::optional<Shown> shown;
};

void rideGantry(WorkoutGantry& gantry, const std::vector<Mark>& marks, const std::vector<Step>& steps) {
    for (const Step& step : steps)
        EXPECT_EQ(gantry.update(marks, step.t, step.d), step.shown) << "at " << step.t;
}

// Steady riding at `speed` from t0 to t1 (whole seconds, both included), starting at distance d0.
std::vector<Step> steady(double t0, double t1, double d0, double speed, std::optional<Shown> shown = {}) {
    std::vector<Step> out;
    for (double t = t0; t <= t1; t += 1)
        out.push_back({t, d0 + (t - t0) * speed, shown});
    return out;
}

} // namespace

TEST(WorkoutGantry, KindOfAStep) {
    const struct {
        WorkoutStep step;
        GantryKind kind;
    } cases[] = {
        {workoutStep(Role::work, 60, 0.5, 0.76), GantryKind::tough},
        {workoutStep(Role::work, 60, 0.759999999), GantryKind::tough},
        {workoutStep(Role::work, 60, 0.7599), GantryKind::easy},
        {workoutStep(Role::ramp, 60, 0.6, 0.76), GantryKind::tough},
        {workoutStep(Role::steady, 60, 0.8), GantryKind::easy},
        {workoutStep(Role::steady, 60, 0.88), GantryKind::tough},
        {workoutStep(Role::steady, 60, 0.9), GantryKind::tough},
        {workoutStep(Role::rest, 60, 0.87), GantryKind::easy},
        {workoutStep(Role::warmup, 60, 0.5, 0.9), GantryKind::tough},
        {workoutStep(Role::cooldown, 60, 1.2), GantryKind::coolDown},
        {workoutStep(Role::cooldown, 60, 0.4), GantryKind::coolDown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WorkoutGantry::kind(c.step), c.kind) << toRaw(c.step.role) << " " << c.step.to;
}

TEST(WorkoutGantry, KindsByNumber) {
    for (std::int64_t raw = 0; raw < 3; ++raw) {
        ASSERT_TRUE(gantryKindFromRaw(raw));
        EXPECT_EQ(toRaw(*gantryKindFromRaw(raw)), raw);
        EXPECT_EQ(WorkoutGantry::allCases[static_cast<std::size_t>(raw)], *gantryKindFromRaw(raw));
    }
    EXPECT_EQ(gantryKindFromRaw(3), std::nullopt);
    EXPECT_EQ(gantryKindFromRaw(-1), std::nullopt);
}

TEST(WorkoutGantry, MarksOfAWorkout) {
    const Workout w("w", "W", Workout::Focus::mixed, "",
                    {workoutStep(Role::warmup, 300, 0.6), workoutStep(Role::work, 0.4, 1.2),
                     workoutStep(Role::work, 300, 1.0), workoutStep(Role::rest, 120, 0.5),
                     workoutStep(Role::steady, 10, 0.9), workoutStep(Role::steady, 600, 0.8),
                     workoutStep(Role::cooldown, 300, 0.5)},
                    Workout::Origin::built);
    const auto& at = w.starts();
    // The first step and the 0.4 s one get none; the 10 s steady step is tough but within 20 s of
    // the easy mark after it, which yields to it.
    EXPECT_EQ(WorkoutGantry::marks(w), (std::vector<Mark>{{at[2], GantryKind::tough},
                                                          {at[3], GantryKind::easy},
                                                          {at[4], GantryKind::tough},
                                                          {at[6], GantryKind::coolDown}}));
    EXPECT_TRUE(WorkoutGantry::marks(Workout("w", "W", Workout::Focus::mixed, "", {})).empty());
    EXPECT_TRUE(
        WorkoutGantry::marks(Workout("w", "W", Workout::Focus::mixed, "", {workoutStep(Role::work, 60, 1)}))
            .empty());
}

TEST(WorkoutGantry, Spaced) {
    using V = std::vector<Mark>;
    const struct {
        const char* why;
        V in;
        V out;
    } cases[] = {
        {"tough marks 15 s apart",
         {{100, GantryKind::tough}, {115, GantryKind::tough}},
         {{100, GantryKind::tough}}},
        {"easy after a cool-down",
         {{100, GantryKind::coolDown}, {110, GantryKind::easy}},
         {{100, GantryKind::coolDown}}},
        {"tough after a cool-down",
         {{100, GantryKind::coolDown}, {110, GantryKind::tough}},
         {{100, GantryKind::coolDown}, {110, GantryKind::tough}}},
        {"easy before a tough",
         {{100, GantryKind::easy}, {110, GantryKind::tough}},
         {{110, GantryKind::tough}}},
        {"20 s apart is enough",
         {{100, GantryKind::easy}, {120, GantryKind::tough}},
         {{100, GantryKind::easy}, {120, GantryKind::tough}}},
        // The middle tough mark goes; the third is 30 s from the kept first.
        {"a chain of tough marks",
         {{100, GantryKind::tough}, {115, GantryKind::tough}, {130, GantryKind::tough}},
         {{100, GantryKind::tough}, {130, GantryKind::tough}}},
        {"easy marks in a row",
         {{100, GantryKind::easy}, {110, GantryKind::easy}, {125, GantryKind::easy}},
         {{100, GantryKind::easy}, {125, GantryKind::easy}}},
        {"sorted, equal times in order",
         {{300, GantryKind::coolDown},
          {100, GantryKind::tough},
          {300, GantryKind::coolDown},
          {50, GantryKind::easy}},
         {{50, GantryKind::easy},
          {100, GantryKind::tough},
          {300, GantryKind::coolDown},
          {300, GantryKind::coolDown}}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WorkoutGantry::spaced(c.in), c.out) << c.why;
}

TEST(WorkoutGantry, SpacedAgreesWithAPairwiseCheck) {
    std::mt19937 random(164);
    for (int round = 0; round < 300; ++round) {
        std::vector<Mark> marks(random() % 40);
        for (Mark& mark : marks)
            mark = {static_cast<double>(random() % 600) / 2, WorkoutGantry::allCases[random() % 3]};
        std::vector<Mark> sorted = marks;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const Mark& a, const Mark& b) { return a.at < b.at; });
        std::vector<bool> kept(sorted.size());
        const auto near = [&](std::size_t i, auto which) {
            for (std::size_t j = 0; j < sorted.size(); ++j)
                if (kept[j] && which(sorted[j].kind) && std::abs(sorted[j].at - sorted[i].at) < 20)
                    return true;
            return false;
        };
        for (std::size_t i = 0; i < sorted.size(); ++i)
            kept[i] = sorted[i].kind == GantryKind::coolDown;
        for (std::size_t i = 0; i < sorted.size(); ++i)
            if (sorted[i].kind == GantryKind::tough)
                kept[i] = !near(i, [](GantryKind k) { return k == GantryKind::tough; });
        for (std::size_t i = 0; i < sorted.size(); ++i)
            if (sorted[i].kind == GantryKind::easy) kept[i] = !near(i, [](GantryKind) { return true; });
        std::vector<Mark> expected;
        for (std::size_t i = 0; i < sorted.size(); ++i)
            if (kept[i]) expected.push_back(sorted[i]);
        ASSERT_EQ(WorkoutGantry::spaced(marks), expected) << "round " << round;
    }
}

TEST(WorkoutGantry, MarksOfAGroupWorkout) {
    EventSpec event;
    event.minutes = 20;
    EXPECT_TRUE(WorkoutGantry::marksForGroupWorkout(event).empty()); // no interval style
    // A 20-minute event rides 30: the threshold main set runs from 300 s to the cool-down at 1500.
    event.workout = IntervalStyle::threshold;
    EXPECT_EQ(WorkoutGantry::marksForGroupWorkout(event), (std::vector<Mark>{{300, GantryKind::tough},
                                                                             {780, GantryKind::easy},
                                                                             {1020, GantryKind::tough},
                                                                             {1500, GantryKind::coolDown}}));
    event.workout = IntervalStyle::sweetSpot;
    EXPECT_EQ(WorkoutGantry::marksForGroupWorkout(event), (std::vector<Mark>{{300, GantryKind::easy},
                                                                             {600, GantryKind::tough},
                                                                             {1200, GantryKind::easy},
                                                                             {1500, GantryKind::coolDown}}));
    // Every style: the first mark at 300 s, the cool-down at 5 minutes before the end, sorted.
    for (const std::int64_t minutes : {0, 30, 45, 60}) {
        event.minutes = minutes;
        const double end = static_cast<double>(std::max<std::int64_t>(minutes, 30)) * 60 - 300;
        for (const IntervalStyle style : allIntervalStyles) {
            event.workout = style;
            const auto marks = WorkoutGantry::marksForGroupWorkout(event);
            ASSERT_GE(marks.size(), 2u);
            EXPECT_EQ(marks.front().at, 300);
            EXPECT_EQ(marks.back(), (Mark{end, GantryKind::coolDown}));
            EXPECT_EQ(WorkoutGantry::spaced(marks), marks);
        }
    }
}

TEST(WorkoutGantry, ShowingAMark) {
    const std::vector<Mark> marks{{100, GantryKind::tough}, {200, GantryKind::easy}};
    const struct Case {
        const char* why;
        std::vector<Step> steps;
        double doneUpTo;
    } cases[] = {
        // Nothing until two positions with growing time were seen.
        {"first positions", {{0, 0, {}}, {0, 5, {}}, {-1, 5, {}}}, -std::numeric_limits<double>::infinity()},
        // At a steady 10 m/s the mark shows 30 s ahead, 300 m on, and stays there; it goes 15 m
        // past it.
        {"steady 10 m/s",
         [] {
             auto s = steady(0, 69, 0, 10);
             const Shown at1000{100, GantryKind::tough, 1000};
             for (auto& step : steady(70, 101, 700, 10, at1000))
                 s.push_back(step);
             s.push_back({102, 1015, std::nullopt}); // 15 m past: finished
             return s;
         }(),
         100},
        // Short of it 3 s after its time: given up, and marks up to it are finished.
        {"late",
         [] {
             auto s = steady(0, 70, 0, 10);
             s.back().shown = Shown{100, GantryKind::tough, 1000};
             const Shown at1000{100, GantryKind::tough, 1000};
             s.push_back({96, 950, at1000}); // 26 s later, nothing moves: no correction within 4 s
             s.push_back({102.9, 990, at1000});
             s.push_back({103, 990, std::nullopt});
             s.push_back({104, 1000, std::nullopt});
             return s;
         }(),
         100},
        // 2 m/s is too slow to put one up, so each mark comes within 8 s unshown and is skipped.
        {"2 m/s", steady(0, 199, 0, 2), 200},
        // First measured 7 s before the mark: skipped for good; the next one shows 30 s ahead.
        {"7 s ahead",
         [] {
             auto s = steady(92, 169, 920, 10);
             for (auto& step : steady(170, 175, 1700, 10, Shown{200, GantryKind::easy, 2000}))
                 s.push_back(step);
             return s;
         }(),
         100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        WorkoutGantry gantry;
        rideGantry(gantry, marks, c.steps);
        EXPECT_EQ(gantry.doneUpTo(), c.doneUpTo);
    }
}

TEST(WorkoutGantry, FirstPositionsAndSpeed) {
    WorkoutGantry gantry;
    gantry.update({}, 0, 0);
    EXPECT_EQ(gantry.last(), (WorkoutGantry::Position{0, 0}));
    EXPECT_EQ(gantry.speed(), std::nullopt);
    EXPECT_EQ(gantry.latest(), 0);
    gantry.update({}, 2, 20); // the first measure is taken as it is
    EXPECT_EQ(gantry.speed(), 10);
    EXPECT_EQ(gantry.latest(), 10);
    // A step back in distance counts as standing still; the speed lags by 1 - e^(-0.25 dt).
    gantry.update({}, 4, 10);
    EXPECT_EQ(gantry.latest(), 0);
    EXPECT_DOUBLE_EQ(*gantry.speed(), 10 - 10 * (1 - std::exp(-0.5)));
    EXPECT_EQ(gantry.last(), (WorkoutGantry::Position{4, 10}));
    // No time passed: nothing is measured.
    gantry.update({}, 4, 99);
    EXPECT_EQ(gantry.last(), (WorkoutGantry::Position{4, 10}));
    EXPECT_EQ(gantry.latest(), 0);
}

TEST(WorkoutGantry, CorrectionsAndChangedMarks) {
    const std::vector<Mark> marks{{100, GantryKind::tough}, {200, GantryKind::easy}};
    WorkoutGantry gantry;
    for (const Step& step : steady(0, 69, 0, 10))
        gantry.update(marks, step.t, step.d);
    ASSERT_EQ(gantry.update(marks, 70, 700), (Shown{100, GantryKind::tough, 1000}));
    // Slowing to 8 m/s: the place moves toward where the rider will be, by at most dt × rate.
    const double speed = 10 + (8 - 10) * (1 - std::exp(-0.25));
    const double rate = std::max({1.0, 0.2 * speed, 0.025 * (1000 - 708)});
    const double ideal = 708 + 29 * speed;
    const double moved = 1000 + std::max(ideal - 1000, -rate);
    ASSERT_LT(ideal - 1000, -rate); // the limit holds it back
    EXPECT_EQ(gantry.update(marks, 71, 708), (Shown{100, GantryKind::tough, moved}));
    // The marks change: a time less than 0.5 s off keeps it; without a mark of its kind near its
    // time it goes, leaving doneUpTo alone.
    const std::vector<Mark> nudged{{100.4, GantryKind::tough}, {200, GantryKind::easy}};
    EXPECT_TRUE(gantry.update(nudged, 72, 716));
    const std::vector<Mark> changed{{200, GantryKind::easy}};
    EXPECT_EQ(gantry.update(changed, 73, 724), std::nullopt);
    EXPECT_EQ(gantry.shown(), std::nullopt);
    EXPECT_EQ(gantry.doneUpTo(), -std::numeric_limits<double>::infinity());
    // With the mark back it may show again.
    EXPECT_TRUE(gantry.update(marks, 74, 732));
    // 0.5 s off is another mark: the shown one goes and the new one is put up in its place.
    const auto again = gantry.update({{100.5, GantryKind::tough}}, 75, 740);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->at, 100.5);
    // Nor does one 0.5 s earlier keep it.
    const auto earlier = gantry.update({{99.5, GantryKind::tough}, {100, GantryKind::tough}}, 76, 748);
    ASSERT_TRUE(earlier);
    EXPECT_EQ(earlier->at, 99.5);
}

TEST(WorkoutGantry, SearchAgreesWithAScan) {
    std::mt19937 random(2026);
    int shown = 0;
    for (int round = 0; round < 200; ++round) {
        std::vector<Mark> raw(1 + random() % 30);
        for (Mark& mark : raw)
            mark = {static_cast<double>(random() % 2000) / 4, WorkoutGantry::allCases[random() % 3]};
        std::vector<Mark> marks = WorkoutGantry::spaced(raw);
        WorkoutGantry gantry;
        ScanGantry scan;
        double t = 0, d = 0;
        for (int i = 0; i < 600 && !marks.empty(); ++i) {
            // Uneven steps at 6 to 10 m/s, a pause now and then, and every so often a workout
            // that lost its last mark.
            const double dt = (random() % 5 == 0) ? 0 : static_cast<double>(1 + random() % 8) / 4;
            t += dt;
            d += dt * (6 + static_cast<double>(random() % 9) / 2);
            if (random() % 97 == 0) {
                raw.pop_back();
                marks = WorkoutGantry::spaced(raw);
            }
            const auto ours = gantry.update(marks, t, d);
            ASSERT_EQ(ours, scan.update(marks, t, d)) << "round " << round << " step " << i;
            ASSERT_EQ(gantry.doneUpTo(), scan.doneUpTo);
            shown += ours.has_value();
        }
    }
    EXPECT_GT(shown, 1000); // the marks were shown, not only skipped
}

TEST(WorkoutGantry, AShownMarkOutlastsSlowing) {
    const std::vector<Mark> marks{{100, GantryKind::tough}};
    WorkoutGantry gantry;
    for (const Step& step : steady(0, 69, 0, 10))
        gantry.update(marks, step.t, step.d);
    ASSERT_EQ(gantry.update(marks, 70, 700), (Shown{100, GantryKind::tough, 1000}));
    // Down to 2 m/s: nothing new would be put up now, but the shown mark stays, drawn in toward
    // where the rider will be.
    double last = 1000;
    for (const Step& step : steady(71, 90, 702, 2)) {
        const auto shown = gantry.update(marks, step.t, step.d);
        ASSERT_TRUE(shown) << step.t;
        EXPECT_EQ(shown->at, 100);
        EXPECT_LT(shown->distance, last);
        last = shown->distance;
    }
    EXPECT_LT(*gantry.speed(), 2.5);
}
