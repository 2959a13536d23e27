#include "RovanCore/Rider/WorkoutRoute.hpp"

#include "RovanCore/Courses/Course.hpp"
#include "RovanCore/Support/SeededRNG.hpp"
#include "RovanCore/Workouts/Workout.hpp"

#include "tests/Common/PythonJSON.hpp"
#include "tests/RovanCore/Workouts/WorkoutSteps.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace rovancore;
using rovantest::workoutStep;
using Role = WorkoutStep::Role;
using Cue = WorkoutStep::Cue;
using RoadRun = RoadProfile::Run;

namespace {

constexpr double ftp = 250;
constexpr double mass = 75;

// A lap made of runs of road, one lap long, looping onto itself.
struct Lap {
    LapRoad road;
    Course course;

    explicit Lap(const std::vector<RoadRun>& runs) : road(roadOf(runs)), course(courseOf(runs, road)) {}

    double length() const { return road.length; }
    double bestStart(const Workout& workout) const {
        return WorkoutRoute::bestStart(workout, course, road.length, ftp, mass);
    }

private:
    static LapRoad roadOf(const std::vector<RoadRun>& runs) {
        LapRoad road;
        road.main = RoadProfile(runs, true);
        road.length = road.main.length;
        return road;
    }
    static Course courseOf(const std::vector<RoadRun>& runs, const LapRoad& road) {
        std::vector<Segment> segments;
        for (const RoadRun& run : runs)
            segments.push_back(Segment{run.grade > 2 ? Segment::Kind::climb : Segment::Kind::flat,
                                       run.length,
                                       run.grade,
                                       0.8,
                                       run.length / 8,
                                       {},
                                       {},
                                       {}});
        return Course("Lap", "", CourseRequest{}, segments, {}, road, voveravu::Uuid{});
    }
};

WorkoutStep cued(WorkoutStep step, Cue cue) {
    step.cue = cue;
    return step;
}

Workout workout(std::vector<WorkoutStep> steps) {
    return Workout("w", "W", Workout::Focus::mixed, "", Workout::numbered(std::move(steps)));
}

// One sample: a 15 s sprint scores the grade at the start alone.
const Workout shortSprint = workout({cued(workoutStep(Role::work, 15, 1.5), Cue::sprint)});

// A lap whose start lies in the middle of a steep hill: the hill's two halves at its ends.
std::vector<RoadRun> hillAtStart(double half, double flat, double grade = 15) {
    return {{half, grade}, {flat, 0}, {half, grade}};
}

} // namespace

// The candidates: none below 200 m, one every 100 m, at most 120. Each lap's start lies on a
// steep hill and the rest is flat, so the first candidate past the hill wins.
TEST(WorkoutRoute, Candidates) {
    EXPECT_EQ(Lap(hillAtStart(100, 0, 20)).bestStart(shortSprint), 0) << "200 m";
    const Lap short250({{80, 20}, {90, 0}, {80, 20}});
    EXPECT_EQ(short250.bestStart(shortSprint), 125) << "250 m: 0 and 125";
    EXPECT_EQ(Lap(hillAtStart(200, 4600)).bestStart(shortSprint), 300) << "5000 m: every 100 m";
    EXPECT_EQ(Lap(hillAtStart(250, 19500)).bestStart(shortSprint), 2 * 20000.0 / 120) << "20000 m: 120";

    // The length given is the one used, not the course's.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const double length : {200.0, 199.9, -250.0, 0.0, nan, inf})
        EXPECT_EQ(WorkoutRoute::bestStart(shortSprint, short250.course, length, ftp, mass), 0) << length;
}

TEST(WorkoutRoute, WhatTheRoadIsWorth) {
    const Lap hills(hillAtStart(200, 4600));
    // Without sprints or climbs the road does not matter.
    EXPECT_EQ(hills.bestStart(workout({cued(workoutStep(Role::work, 15, 1.5), Cue::effort),
                                       cued(workoutStep(Role::work, 15, 1.5), Cue::spin),
                                       cued(workoutStep(Role::rest, 15, 0.5), Cue::sprint),
                                       cued(workoutStep(Role::steady, 15, 1.5), Cue::climb)})),
              0);
    EXPECT_EQ(hills.bestStart(workout({})), 0);
    EXPECT_EQ(hills.bestStart(workout({cued(workoutStep(Role::work, 0, 1.5), Cue::sprint)})), 0)
        << "no duration";
    // On a flat lap every start scores alike.
    EXPECT_EQ(Lap({{5000, 0}}).bestStart(shortSprint), 0);

    // A minute's sprint on a lap whose only hill (50 to 350 m) lies just past the start: the
    // sprint moves to the first start past the hill's smoothed foot, where the road is flat.
    const Lap hillPastStart({{50, 0}, {300, 8}, {2650, 0}});
    const Workout sprint = workout({cued(workoutStep(Role::work, 60, 1.5), Cue::sprint)});
    EXPECT_EQ(hillPastStart.bestStart(sprint), 500);
    EXPECT_GT(hillPastStart.course.grade(400), 0.1);
    EXPECT_NEAR(hillPastStart.course.grade(500), 0, 1e-9);
    // A climbing effort of the same length wants the hill; the lap's own start has it already.
    const Workout climb = workout({cued(workoutStep(Role::work, 60, 1.2), Cue::climb)});
    EXPECT_EQ(hillPastStart.bestStart(climb), 0);
    // Ten minutes of warm-up put the climb on the hill from a start well before it.
    const Workout later =
        workout({workoutStep(Role::warmup, 600, 0.6), cued(workoutStep(Role::work, 180, 1.2), Cue::climb)});
    const double start = hillPastStart.bestStart(later);
    EXPECT_GT(start, 0);
    EXPECT_EQ(std::fmod(start, 100), 0);
}

// A workout that never ends, or ends at no number, gives the lap's start; one far longer than a
// workout file holds is ridden for its first six hours only, so the call stays quick.
TEST(WorkoutRoute, EndlessAndVeryLongWorkouts) {
    const Lap hillPastStart({{50, 0}, {300, 8}, {2650, 0}});
    const WorkoutStep sprint = cued(workoutStep(Role::work, 60, 1.5), Cue::sprint);
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(hillPastStart.bestStart(workout({sprint, workoutStep(Role::steady, inf, 0.6)})), 0);
    EXPECT_EQ(hillPastStart.bestStart(workout({sprint, workoutStep(Role::steady, std::nan(""), 0.6)})), 0);

    std::vector<WorkoutStep> sixHours{sprint};
    for (int k = 0; k < 71; ++k)
        sixHours.push_back(workoutStep(Role::steady, 300, 0.6));
    sixHours.push_back(workoutStep(Role::steady, 240, 0.6));
    ASSERT_EQ(workout(sixHours).duration(), 21'600);
    const double sixHourStart = hillPastStart.bestStart(workout(sixHours));
    EXPECT_NE(sixHourStart, 0);
    std::vector<WorkoutStep> longer = sixHours;
    for (int k = 0; k < 100; ++k)
        longer.push_back(sprint);
    longer.push_back(workoutStep(Role::steady, 1e9, 0.6));
    EXPECT_EQ(hillPastStart.bestStart(workout(longer)), sixHourStart)
        << "what follows six hours is not ridden";
}

// 50 random laps and workouts against a python3 model with its own grades and bisection.
TEST(WorkoutRoute, AgreesWithPythonModel) {
    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "no python3";
    SeededRNG rng(104);
    std::vector<double> ours;
    std::vector<JSONValue> cases;
    for (int n = 0; n < 50; ++n) {
        std::vector<RoadRun> runs;
        for (std::int64_t k = rng.inClosedRange(1, 8); k > 0; --k)
            runs.push_back({rng.uniform(20, n < 10 ? 150 : 3000), rng.uniform(-10, 12)});
        const Lap lap(runs);
        std::vector<WorkoutStep> steps;
        std::vector<JSONValue> stepsJSON;
        for (std::int64_t k = rng.inClosedRange(1, 12); k > 0; --k) {
            WorkoutStep s = workoutStep(WorkoutStep::allRoles[rng.index(6)], rng.uniform(10, 1500),
                                        rng.uniform(0.3, 1.6));
            if (rng.index(2) == 0) s.role = Role::work;
            if (rng.index(3) == 0) s.to = rng.uniform(0.3, 1.6);
            s.cue = WorkoutStep::allCues[rng.index(5)];
            steps.push_back(s);
            stepsJSON.push_back(JSONValue::makeObject({{"role", JSONValue(std::string(toRaw(s.role)))},
                                                       {"cue", JSONValue(std::string(toRaw(s.cue)))},
                                                       {"seconds", JSONValue(s.seconds)},
                                                       {"from", JSONValue(s.from)},
                                                       {"to", JSONValue(s.to)}}));
        }
        const double rider = rng.uniform(150, 350), weight = rng.uniform(55, 100);
        ours.push_back(WorkoutRoute::bestStart(workout(steps), lap.course, lap.length(), rider, weight));
        std::vector<JSONValue> heights;
        for (const double h : lap.road.main.heights)
            heights.emplace_back(h);
        const JSONValue road = JSONValue::makeObject({{"heights", JSONValue::makeArray(std::move(heights))},
                                                      {"length", JSONValue(lap.road.main.length)},
                                                      {"rise", JSONValue(lap.road.main.rise)}});
        cases.push_back(JSONValue::makeObject({{"road", road},
                                               {"lapLength", JSONValue(lap.length())},
                                               {"ftp", JSONValue(rider)},
                                               {"mass", JSONValue(weight)},
                                               {"steps", JSONValue::makeArray(std::move(stepsJSON))}}));
    }
    const auto out = rovantest::pythonJSON("tests/RovanCore/Workouts/route_oracle.py",
                                           JSONValue::makeArray(std::move(cases)));
    ASSERT_TRUE(out);
    ASSERT_EQ(out->size(), ours.size());
    int moved = 0;
    for (std::size_t n = 0; n < ours.size(); ++n) {
        EXPECT_EQ(ours[n], out->elements()[n].asDouble()) << "lap " << n;
        moved += ours[n] != 0;
    }
    EXPECT_GE(moved, 15) << "most laps move the start";
}
