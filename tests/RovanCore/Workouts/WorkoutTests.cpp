/*
 * Checks the figures a workout derives from its steps: start times, the step and target at a given
 * second, training stress, bands and the numbering of sets and repetitions. Most tests use small
 * workouts with results worked out by hand, with values on both sides of each limit. The last one
 * builds random workouts, hands their stored JSON to a Python script and compares its answers with
 * the model's.
 */
#include "RovanCore/Support/SeededRNG.hpp"
#include "RovanCore/Workouts/Workout.hpp"
#include "RovanJSON/JSONEmit.hpp"
#include "tests/Common/PythonJSON.hpp"

#include "tests/RovanCore/Workouts/WorkoutSteps.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace rovancore;
using rovantest::workoutStep;
using Role = WorkoutStep::Role;

namespace {

Workout workout(std::vector<WorkoutStep> steps, Workout::Focus focus = Workout::Focus::mixed) {
    return Workout("w", "W", focus, "", std::move(steps));
}

} // namespace

TEST(Workout, EmptyWorkout) {
    const Workout w = workout({});
    EXPECT_EQ(w.duration(), 0);
    EXPECT_TRUE(w.starts().empty());
    EXPECT_EQ(w.minutes(), 0);
    EXPECT_EQ(w.tss(), 0);
    EXPECT_EQ(w.intensity(), 0);
    EXPECT_EQ(w.stress(), Workout::Stress::light);
    EXPECT_EQ(w.lengthBand(), Workout::LengthBand::shortBand);
    // With no steps, the target falls back to 0.6 at any time and the index to 0, although there
    // is no step 0. A caller must check for an empty workout before using the index.
    for (const double t : {-10.0, 0.0, 100.0}) {
        EXPECT_EQ(w.pct(t), 0.6);
        EXPECT_EQ(w.stepIndex(t), 0u);
        EXPECT_EQ(w.nextWork(t), std::nullopt);
    }
}

TEST(Workout, StartsAndStepUnderWay) {
    const Workout w = workout({workoutStep(Role::warmup, 600, 0.5), workoutStep(Role::work, 1200, 1.0),
                               workoutStep(Role::rest, 300, 0.4)});
    EXPECT_EQ(w.starts(), (std::vector<double>{0, 600, 1800}));
    EXPECT_EQ(w.duration(), 2100);
    // A step owns its first second but not its end, so 600 already belongs to step 1. Times before
    // the start go to the first step and times past the end to the last. NaN, for which every
    // ordering comparison is false, also gives the last.
    const struct {
        double t;
        std::size_t index;
    } cases[] = {{599.9, 0}, {600, 1}, {-5, 0}, {5000, 2}, {1800, 2}, {std::nan(""), 2}};
    for (const auto& c : cases)
        EXPECT_EQ(w.stepIndex(c.t), c.index) << c.t;
    EXPECT_EQ(w.nextWork(0), 1u);
    // The effort starting at 600 is under way by then and no longer counts as next.
    EXPECT_EQ(w.nextWork(600), std::nullopt);
    EXPECT_EQ(w.workCount(), 1u);

    // A step of no length is never under way.
    const Workout zero = workout({workoutStep(Role::work, 60, 1.0), workoutStep(Role::work, 0, 2.0),
                                  workoutStep(Role::rest, 60, 0.5)});
    EXPECT_EQ(zero.starts(), (std::vector<double>{0, 60, 60}));
    // The last two steps both start at 60, and the one with a length wins. The empty effort is
    // still counted by nextWork, which gives its index at 0 s.
    EXPECT_EQ(zero.stepIndex(60), 2u);
    EXPECT_EQ(zero.pct(60), 0.5);
    EXPECT_EQ(zero.nextWork(0), 1u);
}

TEST(Workout, TargetsMoveAlongRamps) {
    const Workout w = workout({workoutStep(Role::ramp, 100, 0.5, 1.0), workoutStep(Role::work, 0, 2.0)});
    EXPECT_DOUBLE_EQ(w.pct(50), 0.75);
    // A step's own pct takes seconds from the start of that step and holds the end targets outside
    // its length, while the workout's pct takes seconds from the start of the workout.
    EXPECT_EQ(w.steps()[0].pct(-5), 0.5);
    EXPECT_EQ(w.steps()[0].pct(500), 1.0);
    EXPECT_EQ(w.steps()[1].pct(5), 2.0); // no length: its start target
    EXPECT_EQ(w.pct(1000), 2.0);
}

TEST(Workout, TrainingStress) {
    // At a steady level the stress is 100 times the hours times the intensity squared: half an
    // hour at 0.5 gives 100 * 0.5 * 0.25 = 12.5. An intensity of -1 marks a row where it is not
    // compared.
    const struct {
        std::vector<WorkoutStep> steps;
        double tss;
        double intensity;
    } cases[] = {
        {{workoutStep(Role::work, 3600, 1.0)}, 100, 1.0},
        {{workoutStep(Role::work, 1800, 0.5)}, 12.5, 0.5},
        {{workoutStep(Role::ramp, 600, 0.5, 1.0)}, 10.3478, 0.78795},
        {{workoutStep(Role::work, 600, 0.5), workoutStep(Role::work, 1200, 1.0),
          workoutStep(Role::ramp, 300, 0.4, 1.0)},
         46.5223,
         -1},
    };
    for (const auto& c : cases) {
        const Workout w = workout(c.steps);
        // The expected values are rounded to four decimals here and to five for the intensity, so
        // each tolerance is half a unit of the last place.
        EXPECT_NEAR(w.tss(), c.tss, 5e-5);
        if (c.intensity >= 0) {
            EXPECT_NEAR(w.intensity(), c.intensity, 5e-6);
        }
    }
}

TEST(Workout, MinutesAndBands) {
    // 2129.9 s are 35.498 minutes and round to 35, while 2130 s are exactly 35.5 and round to 36.
    // The band follows the rounded minutes, so a tenth of a second moves the workout from one band
    // to the next.
    EXPECT_EQ(workout({workoutStep(Role::work, 2129.9, 0.5)}).minutes(), 35);
    EXPECT_EQ(workout({workoutStep(Role::work, 2129.9, 0.5)}).lengthBand(), Workout::LengthBand::shortBand);
    EXPECT_EQ(workout({workoutStep(Role::work, 2130, 0.5)}).minutes(), 36);
    EXPECT_EQ(workout({workoutStep(Role::work, 2130, 0.5)}).lengthBand(), Workout::LengthBand::medium);
    // Each pair is the last minute of one band and the first of the next.
    const struct {
        std::int64_t minutes;
        Workout::LengthBand band;
    } bands[] = {{35, Workout::LengthBand::shortBand}, {36, Workout::LengthBand::medium},
                 {52, Workout::LengthBand::medium},    {53, Workout::LengthBand::hour},
                 {67, Workout::LengthBand::hour},      {68, Workout::LengthBand::longBand},
                 {99, Workout::LengthBand::longBand},  {100, Workout::LengthBand::epic}};
    for (const auto& c : bands)
        EXPECT_EQ(Workout::LengthBand::of(c.minutes), c.band) << c.minutes;
    // The lower limit belongs to the higher level: 35, 60 and 90 already count as moderate, hard
    // and very hard.
    const struct {
        double tss;
        Workout::Stress stress;
    } stresses[] = {{34.99, Workout::Stress::light},    {35, Workout::Stress::moderate},
                    {59.99, Workout::Stress::moderate}, {60, Workout::Stress::hard},
                    {89.99, Workout::Stress::hard},     {90, Workout::Stress::veryHard}};
    for (const auto& c : stresses)
        EXPECT_EQ(Workout::Stress::of(c.tss), c.stress) << c.tss;
    EXPECT_EQ(Workout::LengthBand::fromRaw(4), Workout::LengthBand::epic);
    EXPECT_EQ(Workout::LengthBand::fromRaw(5), std::nullopt);
    EXPECT_EQ(Workout::Stress::fromRaw(3), Workout::Stress::veryHard);
    EXPECT_EQ(Workout::Stress::fromRaw(-1), std::nullopt);
}

TEST(Workout, Numbering) {
    // b and c are copied before a gets its set, so c carries none and has to end up in a set of
    // its own.
    WorkoutStep a = workoutStep(Role::work, 60, 1.0), b = a, rest = workoutStep(Role::rest, 60, 0.5), c = a;
    a.set = 3;
    b.set = 3;
    // These odd values show two things: a rest comes out untouched, and its set 9 is not counted,
    // as setCount stays at 2.
    rest.set = 9;
    rest.rep = 4;
    const auto out = Workout::numbered({a, rest, b, c});
    // The carried set 3 only groups a and b. Sets are counted anew from 1 in order of appearance,
    // repetitions restart in each set, and work runs on through the whole workout: 1, 2, 3.
    const struct {
        std::size_t index;
        std::int64_t set, rep, repCount, work;
    } expected[] = {{0, 1, 1, 2, 1}, {2, 1, 2, 2, 2}, {3, 2, 1, 1, 3}};
    for (const auto& e : expected) {
        EXPECT_EQ(out[e.index].set, e.set) << e.index;
        EXPECT_EQ(out[e.index].setCount, 2) << e.index;
        EXPECT_EQ(out[e.index].rep, e.rep) << e.index;
        EXPECT_EQ(out[e.index].repCount, e.repCount) << e.index;
        EXPECT_EQ(out[e.index].work, e.work) << e.index;
    }
    EXPECT_EQ(out[1], rest); // other roles keep what they carry

    const std::vector<WorkoutStep> noWork{workoutStep(Role::warmup, 60, 0.5), rest};
    EXPECT_EQ(Workout::numbered(noWork), noWork);

    // The largest carried set may be the largest integer: the lone step still forms a set of its own.
    WorkoutStep top = a;
    // A fresh set number taken as the largest one plus one would overflow here.
    top.set = std::numeric_limits<std::int64_t>::max();
    const auto edge = Workout::numbered({top, c});
    EXPECT_EQ(edge[0].set, 1);
    EXPECT_EQ(edge[1].set, 2);
    EXPECT_EQ(edge[1].setCount, 2);
}

// time takes the start and the length of the step. The tests keep at(7.5) in 10 s but drop at(9),
// too close to the end; at(0) is kept even in a step of 1 s. toGo(2) fits into 5 s and gives 5 - 2
// = 3, while toGo(3) does not fit. ahead gives 100 - 5 = 95, but nothing for a step of no length.
TEST(Workout, ScriptLineTimes) {
    const auto call = CoachCall::go("Go");
    EXPECT_EQ(ScriptLine::at(0, call).time(10, 1), 10);
    EXPECT_EQ(ScriptLine::at(9, call).time(0, 10), std::nullopt);
    EXPECT_EQ(ScriptLine::at(7.5, call).time(0, 10), 7.5);
    EXPECT_EQ(ScriptLine::toGo(3, call).time(0, 5), std::nullopt);
    EXPECT_EQ(ScriptLine::toGo(2, call).time(0, 5), 3);
    EXPECT_EQ(ScriptLine::ahead(5, call).time(100, 20), 95);
    EXPECT_EQ(ScriptLine::ahead(5, call).time(100, 0), std::nullopt);
}

TEST(Workout, StepFlags) {
    WorkoutStep s = workoutStep(Role::work, 30, 1.0);
    s.free = true;
    // The limit of 30 s is inclusive.
    EXPECT_TRUE(s.isShortFree());
    s.seconds = 31;
    EXPECT_FALSE(s.isShortFree());
    s.rep = 2;
    // Repetition 2 without a count is not taken as the last; the count has to match.
    EXPECT_FALSE(s.isLastRepOfSet());
    s.repCount = 2;
    EXPECT_TRUE(s.isLastRepOfSet());
    EXPECT_EQ(Workout::Focus::training().size(), 11u);
    EXPECT_EQ(Workout::Focus::training().back(), Workout::Focus::mixed);
    EXPECT_EQ(Workout::Focus(Workout::Focus::sweetSpot).id(), "sweetSpot");
}

TEST(Workout, EqualityAndHash) {
    // 0.0 and -0.0 compare equal although their bits differ, so a hash over the raw bits would
    // break the rule that equal workouts have equal hashes.
    const Workout w = workout({workoutStep(Role::work, 60, 0.0)});
    const Workout negative = workout({workoutStep(Role::work, 60, -0.0)});
    EXPECT_EQ(w, negative);
    EXPECT_EQ(w.hash(), negative.hash());
    Workout other = w;
    other.setNote("why");
    EXPECT_NE(other, w);
}

// The model's figures and numbering against python3 on random workouts, read from our stored form.
TEST(Workout, AgreesWithPythonOracle) {
    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "no python3";
    // A fixed seed makes a failing index refer to the same workout on each run. Adding, removing
    // or reordering draws in the loops changes the workouts that follow.
    SeededRNG rng(158);
    std::vector<Workout> workouts;
    std::vector<JSONValue> stored;
    for (int n = 0; n < 1000; ++n) {
        std::vector<WorkoutStep> steps;
        // Both ends are included, so empty workouts occur as well.
        const auto count = rng.inClosedRange(0, 12);
        for (std::int64_t i = 0; i < count; ++i) {
            WorkoutStep s =
                workoutStep(WorkoutStep::allRoles[rng.index(6)], rng.uniform(0, 900), rng.uniform(0.2, 3));
            if (rng.index(3) == 0) s.to = rng.uniform(0.2, 3);
            if (rng.index(4) == 0) s.seconds = std::round(s.seconds);
            // Few values over up to twelve steps make repeated sets likely, and the range takes in
            // zero and negative ones. The other steps carry no set.
            if (rng.index(3) == 0) s.set = rng.inClosedRange(-2, 4);
            if (rng.index(5) == 0) s.cadence = 90;
            if (rng.index(5) == 0) s.calls = std::vector{ScriptLine::toGo(10, CoachCall::push("Hold", "it"))};
            steps.push_back(s);
        }
        std::optional<CoachCall> finish;
        if (rng.index(2) == 0) finish = CoachCall::done("Done", std::nullopt, "Well done");
        workouts.emplace_back("w" + std::to_string(n), "W", Workout::Focus::mixed, "", steps,
                              Workout::Origin::built, std::nullopt, finish);
        // The script sees only this stored form, so a fault in toJSON would show up as a
        // disagreement too.
        stored.push_back(workouts.back().toJSON());
    }
    const auto out =
        rovantest::pythonJSON("tests/RovanCore/Workouts/workout_oracle.py", JSONValue::makeArray(stored));
    // out is dereferenced and indexed by workout from here on, so both assertions must come first.
    ASSERT_TRUE(out);
    ASSERT_EQ(out->size(), workouts.size());
    // Relative for large values and absolute below 1, as a purely relative limit would demand an
    // exact match when the expected value is 0.
    const auto close = [](double ours, double theirs) {
        return std::fabs(ours - theirs) <= 1e-9 * std::max(1.0, std::fabs(theirs));
    };
    for (std::size_t n = 0; n < workouts.size(); ++n) {
        const Workout& w = workouts[n];
        const JSONValue& r = out->elements()[n];
        EXPECT_TRUE(r.find("ordered")->asBool()) << n;
        EXPECT_TRUE(close(w.duration(), r.find("duration")->asDouble())) << n;
        EXPECT_TRUE(close(w.tss(), r.find("tss")->asDouble())) << n;
        EXPECT_TRUE(close(w.intensity(), r.find("intensity")->asDouble())) << n;
        const auto starts = r.find("starts")->elements();
        const auto numbers = r.find("numbered")->elements();
        const auto numbered = Workout::numbered(w.steps());
        for (std::size_t i = 0; i < w.steps().size(); ++i) {
            EXPECT_TRUE(close(w.starts()[i], starts[i].asDouble())) << n;
            // The script answers null for a step that numbering leaves alone, which must then
            // equal the original in every field compared.
            if (numbers[i].isNull()) {
                EXPECT_EQ(numbered[i], w.steps()[i]) << n;
                continue;
            }
            // The five entries are read by position: set, setCount, rep, repCount and work. They
            // are compared as exact integers, without the tolerance used for the figures.
            const auto e = numbers[i].elements();
            EXPECT_EQ(numbered[i].set, e[0].exactInt64()) << n << " " << i;
            EXPECT_EQ(numbered[i].setCount, e[1].exactInt64()) << n;
            EXPECT_EQ(numbered[i].rep, e[2].exactInt64()) << n;
            EXPECT_EQ(numbered[i].repCount, e[3].exactInt64()) << n;
            EXPECT_EQ(numbered[i].work, e[4].exactInt64()) << n;
        }
    }
}
