/*
 * Runs the workout edits (skipping, extending, repeating, ending a ramp) on small sample workouts
 * and compares each result, rendered as one line of text by shape(), with a literal. The builders
 * at the top make the samples, and one table holds a lambda per case that is run in row order.
 * That order matters: one row restarts the program in a child that replays the rows before it, so
 * the rows that look things up in the catalogue must come after it. A second test checks that an
 * edit leaves everything but the steps alone and that start times stay the running sum of the step
 * lengths.
 */
#include "RovanCore/Workouts/Workout.hpp"
#include "RovanCore/Workouts/WorkoutCatalog.hpp"

#include "tests/Common/SourceDir.hpp"
#include "tests/RovanCore/Language/LocalizerTestSupport.hpp"
#include "tests/RovanCore/Workouts/WorkoutSteps.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>

using namespace rovancore;
using rovantest::workoutStep;
using Role = WorkoutStep::Role;

namespace {

// Shortest text that reads back as the same double, so 600.0 prints as "600", 0.1 as "0.1", and a
// value that is no number as "nan". That form needs at most 24 characters, so 32 are enough and
// the error code can be ignored.
std::string number(double value) {
    char buffer[32];
    // to_chars writes no terminating zero, so the string has to be built from the two pointers.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

// A dash for an unset number keeps it apart from a real 0.
std::string optionalNumber(const std::optional<std::int64_t>& value) {
    return value ? std::to_string(*value) : "-";
}

// The steps in short: role, seconds, target (from-to for a ramp), label when not "Effort", the
// numbers when set (set/count rep/count work), the calls' count; then "= duration".
std::string shape(const Workout& workout) {
    // An effort of 300 s from 0.6 to 0.9 labelled "Build", numbered and with one call, gives "work
    // 300 0.6-0.9 Build s1/1 r1/1 w1 c1".
    std::string out;
    for (const WorkoutStep& s : workout.steps()) {
        if (!out.empty()) out += ", ";
        out += std::string(toRaw(s.role)) + " " + number(s.seconds) + " " + number(s.from);
        // A value that is no number is unequal even to itself, so such a step prints as "nan-nan"
        // although both ends hold the same thing.
        if (!(s.from == s.to)) out += "-" + number(s.to);
        if (s.label != "Effort") out += " " + s.label;
        // One set number is enough to print the whole group, with dashes for the rest, so a
        // half-numbered step shows up in the comparison.
        if (s.set || s.rep || s.work)
            out += " s" + optionalNumber(s.set) + "/" + optionalNumber(s.setCount) + " r" +
                   optionalNumber(s.rep) + "/" + optionalNumber(s.repCount) + " w" + optionalNumber(s.work);
        // A list that is present but empty prints "c0", while a missing list prints nothing.
        if (s.calls) out += " c" + std::to_string(s.calls->size());
    }
    // The duration is the workout's own figure, not a sum made here, so a total that no longer
    // fits the steps would show.
    return out + " = " + number(workout.duration());
}

// Serves the calls that may give no workout: a refused repeat and a failed lookup.
std::string shape(const std::optional<Workout>& workout) {
    return workout ? shape(*workout) : "none";
}

// The steps pass through Workout::numbered, which fills in the set, repetition and work numbers.
// That is why an effort built here without any of them still prints "s1/1 r1/1 w1".
Workout workout(std::vector<WorkoutStep> steps, Workout::Origin origin = Workout::Origin::built) {
    return Workout("w", "W", Workout::Focus::threshold, "", Workout::numbered(std::move(steps)), origin);
}

// The step is taken by value, so the caller's own step keeps its label.
WorkoutStep labelled(WorkoutStep step, std::string label) {
    step.label = std::move(label);
    return step;
}

// What the call says is irrelevant to the table, since shape() prints just how many calls a step
// has.
const ScriptLine hold = ScriptLine::toGo(10, CoachCall::push("Hold"));

// Four 240 s efforts at 1.05 in set 1 with 180 s rests between; the third effort and the rest
// after it carry calls of their own.
Workout fourEfforts() {
    // Seven steps, 1500 s in all: efforts start at 0, 420, 840 and 1260, rests at 240, 660 and
    // 1080. The third effort has one call and its rest two, so the text shows whether a step is
    // the original or a copy without calls.
    std::vector<WorkoutStep> steps;
    for (int k = 0; k < 4; ++k) {
        // The rest goes in front of each effort but the first, so the workout ends on an effort
        // with no rest after it.
        if (k > 0) steps.push_back(labelled(workoutStep(Role::rest, 180, 0.5), "Easy"));
        WorkoutStep effort = labelled(workoutStep(Role::work, 240, 1.05), "Threshold");
        effort.set = 1;
        if (k == 2) effort.calls = std::vector{hold};
        steps.push_back(effort);
    }
    // Efforts sit at even indexes and rests at odd ones: the third effort is step 4, so the rest
    // after it is step 5.
    steps[5].calls = std::vector{hold, hold};
    return workout(steps);
}

// A ramp test: a warm-up of 300 s, ten 60 s ramp steps from 0.5 rising 0.06 a minute, a cool-down.
Workout rampTestOf(bool warmup) {
    // With the warm-up the ramp runs from 300 to 900 and the workout ends at 1200. Without it, the
    // time passed to an edit is also the time into the ramp: 330 is 30 s into the sixth step.
    std::vector<WorkoutStep> steps;
    if (warmup) steps.push_back(workoutStep(Role::warmup, 300, 0.5));
    // The levels are written out because adding 0.06 again and again could gather rounding errors,
    // which number() would print in full.
    for (const double level : {0.5, 0.56, 0.62, 0.68, 0.74, 0.8, 0.86, 0.92, 0.98, 1.04})
        steps.push_back(workoutStep(Role::ramp, 60, level));
    steps.push_back(workoutStep(Role::cooldown, 300, 0.5));
    return workout(steps, Workout::Origin::test);
}

} // namespace

// Every edit's cases in one table: what the edit gives, in short.
TEST(WorkoutEditing, Edits) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Steps start at 0, 600 and 900, and the end is 1500. Skipping at 700 cuts the second step to
    // the 100 s already ridden: 600 + 100 + 600 = 1300. Skipping at 600 would leave that step no
    // length at all, so 0.1 s remains and the total is 1200.1.
    const Workout three = workout({workoutStep(Role::steady, 600, 0.7), workoutStep(Role::steady, 300, 0.8),
                                   workoutStep(Role::steady, 600, 0.7)});
    // The two cuts at 300 s differ on purpose in the table: skipping moves the end target to the
    // level reached, 0.5 + (1.0 - 0.5) * 300 / 600 = 0.75, while ending the ramp keeps the target
    // of 1.
    const Workout ramp =
        workout({workoutStep(Role::ramp, 600, 0.5, 1.0), workoutStep(Role::cooldown, 300, 0.5)});
    // A step grows for a positive amount at a time inside the workout. Second 600 is already past
    // the last step, so extending there changes nothing.
    const Workout flat = workout({workoutStep(Role::steady, 600, 0.7)});
    // The call on this effort shows that the steady step added by extending takes over the label
    // but not the calls.
    WorkoutStep workRamp = labelled(workoutStep(Role::work, 300, 0.6, 0.9), "Build");
    workRamp.calls = std::vector{hold};
    const Workout rampEffort = workout({workRamp, workoutStep(Role::rest, 120, 0.5)});
    // With an end target that is no number the step counts as a ramp, since its two targets are
    // not equal. It is therefore not lengthened but followed by a step of its own.
    WorkoutStep unknown = workoutStep(Role::steady, 300, 0.7);
    unknown.to = nan;
    const Workout noNumber = workout({unknown});
    const Workout test = rampTestOf(true);
    const Workout testWork = workout({workoutStep(Role::work, 300, 1.0)}, Workout::Origin::test);
    // The effort runs from 300 to 600. Second 100 lies in a rest with no effort before it, so
    // there is nothing to repeat; second 650 lies in the rest that follows the effort, which can
    // be repeated.
    const Workout warmRest = workout({workoutStep(Role::rest, 300, 0.5), workoutStep(Role::work, 300, 1.0),
                                      workoutStep(Role::rest, 120, 0.5)});
    // A repeat adds 240 + 180 s, so 1500 becomes 1920, and the copies carry no calls. At 1000,
    // during the third effort, the new rest and effort go right after it and push its own rest
    // (c2) behind them. At 1100, during that rest, the new pair goes after the rest, so c2 stays
    // next to c1. At 1400 the last effort has no rest after it and borrows the length of the one
    // before.
    const Workout four = fourEfforts();
    // The effort, from 600 to 900, has no rest on either side, so a repeat brings a new one of 180
    // s: 1200 + 180 + 300 = 1680.
    const Workout lone =
        workout({workoutStep(Role::steady, 600, 0.6), labelled(workoutStep(Role::work, 300, 1.1), "VO2"),
                 workoutStep(Role::cooldown, 300, 0.5)});
    // A sprint this short gets a shorter new rest: 20 + 30 + 20 = 70.
    const Workout sprint = workout({labelled(workoutStep(Role::work, 20, 1.5), "Sprint")});
    // Second 400 is inside the effort, which runs from 390 to 450. The 90 s rest before it is
    // copied with its label and target: 450 + 90 + 60 = 600.
    const Workout restBefore =
        workout({workoutStep(Role::warmup, 300, 0.6), labelled(workoutStep(Role::rest, 90, 0.4), "Spin"),
                 workoutStep(Role::work, 60, 1.2)});

    // The lambdas capture the workouts above by reference and run in the loop below, not while the
    // table is built.
    const struct {
        const char* name;
        std::function<std::string()> edit;
        const char* expected;
    } rows[] = {
        {"skip 100 s into the second step", [&] { return shape(three.skipping(700)); },
         "steady 600 0.7, steady 100 0.8, steady 600 0.7 = 1300"},
        {"skip at a step's start keeps 0.1 s", [&] { return shape(three.skipping(600)); },
         "steady 600 0.7, steady 0.1 0.8, steady 600 0.7 = 1200.1"},
        {"skip past the end", [&] { return shape(three.skipping(1500)); },
         "steady 600 0.7, steady 300 0.8, steady 600 0.7 = 1500"},
        {"skip well past the end",
         [&] { return shape(three.skipping(2000)) == shape(three) ? "same" : "changed"; }, "same"},
        {"skip at no time", [&] { return shape(three.skipping(nan)) == shape(three) ? "same" : "changed"; },
         "same"},
        {"skip before the start cuts the first step to 0.1 s", [&] { return shape(three.skipping(-20)); },
         "steady 0.1 0.7, steady 300 0.8, steady 600 0.7 = 900.1"},
        {"a ramp cut halfway ends where the rider is", [&] { return shape(ramp.skipping(300)); },
         "ramp 300 0.5-0.75, cooldown 300 0.5 = 600"},
        {"a flat step grows", [&] { return shape(flat.extending(100, 60)); }, "steady 660 0.7 = 660"},
        {"extending by 0", [&] { return shape(flat.extending(100, 0)); }, "steady 600 0.7 = 600"},
        {"extending by a negative amount", [&] { return shape(flat.extending(100, -30)); },
         "steady 600 0.7 = 600"},
        {"extending past the end", [&] { return shape(flat.extending(600, 60)); }, "steady 600 0.7 = 600"},
        {"a work ramp gets steady riding at its end target",
         [&] {
             // The ramp keeps its length and slope, and 120 s at its end target of 0.9 follow: 300
             // + 120 + 120 = 540. The added step is steady riding, so the count of efforts stays
             // at 1.
             const Workout longer = rampEffort.extending(10, 120);
             return shape(longer) + "; works " + std::to_string(longer.workCount());
         },
         "work 300 0.6-0.9 Build s1/1 r1/1 w1 c1, steady 120 0.9 Build, rest 120 0.5 = 540; works 1"},
        {"a target that is no number gets a copy", [&] { return shape(noNumber.extending(0, 60)); },
         "steady 300 0.7-nan, steady 60 nan-nan = 360"},
        {"a test repeats nothing",
         [&] {
             // Both the question and the edit are asked, so the two cannot come to disagree
             // unnoticed.
             return std::string(testWork.canRepeat(100) ? "can" : "cannot") + "; " +
                    shape(testWork.repeating(100));
         },
         "cannot; none"},
        {"a rest before the first effort",
         [&] {
             return std::string(warmRest.canRepeat(100) ? "can" : "cannot") + "; " +
                    shape(warmRest.repeating(100));
         },
         "cannot; none"},
        {"a rest after an effort", [&] { return std::string(warmRest.canRepeat(650) ? "can" : "cannot"); },
         "can"},
        {"a steady step", [&] { return std::string(lone.canRepeat(10) ? "can" : "cannot"); }, "cannot"},
        {"past the end", [&] { return std::string(lone.canRepeat(1200) ? "can" : "cannot"); }, "cannot"},
        {"the third of four efforts, during it", [&] { return shape(four.repeating(1000)); },
         "work 240 1.05 Threshold s1/1 r1/5 w1, rest 180 0.5 Easy, work 240 1.05 Threshold s1/1 r2/5 w2, "
         "rest 180 0.5 Easy, work 240 1.05 Threshold s1/1 r3/5 w3 c1, rest 180 0.5 Easy, "
         "work 240 1.05 Threshold s1/1 r4/5 w4, rest 180 0.5 Easy c2, work 240 1.05 Threshold s1/1 r5/5 w5 = "
         "1920"},
        {"the third of four efforts, during the rest after it", [&] { return shape(four.repeating(1100)); },
         "work 240 1.05 Threshold s1/1 r1/5 w1, rest 180 0.5 Easy, work 240 1.05 Threshold s1/1 r2/5 w2, "
         "rest 180 0.5 Easy, work 240 1.05 Threshold s1/1 r3/5 w3 c1, rest 180 0.5 Easy c2, "
         "work 240 1.05 Threshold s1/1 r4/5 w4, rest 180 0.5 Easy, work 240 1.05 Threshold s1/1 r5/5 w5 = "
         "1920"},
        {"the last effort takes the rest before it", [&] { return shape(four.repeating(1400)); },
         "work 240 1.05 Threshold s1/1 r1/5 w1, rest 180 0.5 Easy, work 240 1.05 Threshold s1/1 r2/5 w2, "
         "rest 180 0.5 Easy, work 240 1.05 Threshold s1/1 r3/5 w3 c1, rest 180 0.5 Easy c2, "
         "work 240 1.05 Threshold s1/1 r4/5 w4, rest 180 0.5 Easy, work 240 1.05 Threshold s1/1 r5/5 w5 = "
         "1920"},
        {"a lone effort gets a new 180 s rest", [&] { return shape(lone.repeating(700)); },
         "steady 600 0.6, work 300 1.1 VO2 s1/1 r1/2 w1, rest 180 0.5 Easy, work 300 1.1 VO2 s1/1 r2/2 w2, "
         "cooldown 300 0.5 = 1680"},
        {"a 20 s sprint gets a 30 s rest", [&] { return shape(sprint.repeating(5)); },
         "work 20 1.5 Sprint s1/1 r1/2 w1, rest 30 0.5 Easy, work 20 1.5 Sprint s1/1 r2/2 w2 = 70"},
        {"a rest before the effort is its recovery", [&] { return shape(restBefore.repeating(400)); },
         "warmup 300 0.6, rest 90 0.4 Spin, work 60 1.2 s1/1 r1/2 w1, rest 90 0.4 Spin, "
         "work 60 1.2 s1/1 r2/2 w2 = 600"},
        {"the ramp ends 30 s into its sixth minute", [&] { return shape(rampTestOf(false).endingRamp(330)); },
         "ramp 60 0.5, ramp 60 0.56, ramp 60 0.62, ramp 60 0.68, ramp 60 0.74, ramp 30 0.8, cooldown 300 0.5 "
         "= 630"},
        {"at a ramp step's start it keeps 0.1 s", [&] { return shape(rampTestOf(false).endingRamp(60)); },
         "ramp 60 0.5, ramp 0.1 0.56, cooldown 300 0.5 = 360.1"},
        {"a ramp step cut keeps its end target", [&] { return shape(ramp.endingRamp(300)); },
         "ramp 300 0.5-1, cooldown 300 0.5 = 600"},
        {"during the cool-down",
         [&] { return shape(test.endingRamp(1000)) == shape(test) ? "same" : "changed"; }, "same"},
        {"during the warm-up",
         [&] { return shape(test.endingRamp(100)) == shape(test) ? "same" : "changed"; }, "same"},
        {"threshold from 333 W", [] { return std::to_string(Workout::rampThreshold(333)); }, "250"},
        {"threshold from 330 W", [] { return std::to_string(Workout::rampThreshold(330)); }, "248"},
        {"threshold from no number", [&] { return std::to_string(Workout::rampThreshold(nan)); }, "0"},
        {"threshold from a huge number", [] { return std::to_string(Workout::rampThreshold(1e300)); },
         "9223372036854775807"},
        {"the placeholder without a catalogue ramp test",
         [] {
             // A fresh process whose workouts folder holds no workout file (the outline goldens'). The
             // child runs the rows before this one again: none of them may touch the catalogue.
             rovantest::inFreshProcess([] {
                 // The folder has to be set before the first lookup in this process, because the
                 // ramp test is made once and then kept.
                 const std::string folder = rovantest::sourceDir() + "/tests/RovanCore/Workouts/outlines";
                 ::setenv(WorkoutCatalog::environmentVariable.data(), folder.c_str(), 1);
                 // Held by reference, since a later line compares addresses to see that no second
                 // object is made.
                 const Workout& test = Workout::rampTest();
                 EXPECT_EQ(test, Workout("ramp-test", "Ramp Test", Workout::Focus::test, "", {},
                                         Workout::Origin::test));
                 EXPECT_EQ(test.duration(), 0);
                 EXPECT_EQ(&Workout::rampTest(), &test) << "made once";
                 // The placeholder can be found by its id although no file supplied it, while a
                 // workout that comes from a file cannot.
                 EXPECT_EQ(Workout::find("ramp-test"), test);
                 EXPECT_EQ(Workout::find("ss-30"), std::nullopt);
             });
             // The checks are the expectations run inside the child. This fixed text just gives
             // the row something to compare.
             return "checked";
         },
         "checked"},
        {"the built-in ramp test",
         [] {
             const Workout& test = Workout::rampTest();
             // A failed lookup compares unequal to any workout, so "found 1" says both that the id
             // was found and that it led to an equal workout.
             return test.id() + " " + std::string(toRaw(test.origin())) + " " +
                    std::to_string(test.minutes()) + " min, found " +
                    std::to_string(Workout::find("ramp-test") == test);
         },
         "ramp-test test 30 min, found 1"},
        {"find a built-in workout",
         [] {
             const auto found = Workout::find("ss-30");
             return found ? found->id() + " " + std::to_string(found->minutes()) + " min" : "none";
         },
         "ss-30 30 min"},
        {"find an unknown id", [] { return shape(Workout::find("no-such-workout")); }, "none"},
        {"find is exact", [] { return shape(Workout::find("SS-30")); }, "none"},
    };
    // A failed expectation does not stop the loop, so the remaining rows still run and the name
    // tells which one went wrong.
    for (const auto& row : rows)
        EXPECT_EQ(row.edit(), row.expected) << row.name;
}

// Edits change the steps only: what the workout is and where it came from stay.
TEST(WorkoutEditing, KeepWhatTheWorkoutIs) {
    // Each descriptive field has a value, so one lost in an edit would show. The steps start at 0,
    // 300, 480 and 600 and end at 720, which places second 400 in the effort and second 500 in the
    // ramp.
    Workout base(
        "vo2-5x3", "Five by three", Workout::Focus::vo2, "Five hard efforts",
        Workout::numbered({workoutStep(Role::warmup, 300, 0.6), workoutStep(Role::work, 180, 1.2),
                           workoutStep(Role::ramp, 120, 0.6, 1.0), workoutStep(Role::rest, 120, 0.5)}),
        Workout::Origin::imported, "Because", CoachCall::done("Done", "Well ridden"));
    // Dereferencing the repeat relies on it being possible: second 400 is in an effort and the
    // workout is not a test.
    const std::vector<Workout> edited{base.skipping(400), base.extending(500, 30), *base.repeating(400),
                                      base.endingRamp(500), base.withSteps({})};
    for (const Workout& w : edited) {
        EXPECT_EQ(w.id(), base.id());
        EXPECT_EQ(w.name(), base.name());
        EXPECT_EQ(w.focus(), base.focus());
        EXPECT_EQ(w.summary(), base.summary());
        EXPECT_EQ(w.origin(), base.origin());
        EXPECT_EQ(w.note(), base.note());
        EXPECT_EQ(w.finish(), base.finish());
        // The lengths here are whole seconds, so adding them up is exact and plain equality is
        // fair.
        double at = 0;
        for (std::size_t i = 0; i < w.steps().size(); ++i) {
            EXPECT_EQ(w.starts()[i], at);
            at += w.steps()[i].seconds;
        }
        EXPECT_EQ(w.duration(), at);
    }
    // An edit that did nothing would pass the loop above, so at least one result must differ from
    // the base.
    EXPECT_NE(edited[0], base);
    EXPECT_EQ(edited[4].duration(), 0);
    // An empty workout has nothing to edit.
    const Workout empty = base.withSteps({});
    // No step contains second 0 here. The other edits answer with an equal workout, but repeating
    // answers with none.
    EXPECT_EQ(empty.skipping(0), empty);
    EXPECT_EQ(empty.extending(0, 60), empty);
    EXPECT_FALSE(empty.canRepeat(0));
    EXPECT_EQ(empty.repeating(0), std::nullopt);
    EXPECT_EQ(empty.endingRamp(0), empty);
}
