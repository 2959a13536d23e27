/*
 * Checks how the coach turns timed cues into what is said during a ride. Cues first pass through
 * spaced, which drops those too close to a stronger one, and the survivors go through checkIns,
 * which fills long silences with numbered check-ins. A coach built from a workout holds the
 * finished list, and calls reads it by time window. Small tests pin down the rules with
 * hand-worked numbers, and the last one runs both stages over 500 random rides and compares them
 * with a python program.
 */
#include "RovanCore/Workouts/WorkoutCoach.hpp"
#include "RovanCore/Workouts/WorkoutScripts.hpp"

#include "tests/Common/PythonJSON.hpp"
#include "tests/RovanCore/Workouts/WorkoutSteps.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace rovancore;
using rovantest::workoutStep;
using Role = WorkoutStep::Role;
using Cue = WorkoutCoach::Cue;
using Style = CoachCall::Style;

namespace {

Workout workoutOf(std::vector<WorkoutStep> steps) {
    return Workout("w", "Test Ride", Workout::Focus::mixed, "", std::move(steps), Workout::Origin::built);
}

// Step 0 and the script source are fixed because the hand-written cases differ only in time, style
// and text. The random test overwrites the step afterwards.
Cue cue(double at, Style style, std::string text = "X") {
    CoachCall call;
    call.text = std::move(text);
    call.style = style;
    return Cue{at, call, 0, Cue::Source::script};
}

// Rounds times to one decimal to keep the expected lists short, so a smaller difference may not
// show here. Tests that need the exact time compare the cue's own field.
std::vector<std::string> timesAndTexts(const std::vector<Cue>& cues) {
    std::vector<std::string> out;
    for (const Cue& c : cues) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.1f %s", c.at, c.call.text.c_str());
        out.push_back(buffer);
    }
    return out;
}

} // namespace

TEST(WorkoutCoach, Spaced) {
    using V = std::vector<std::string>;
    // In the first case go beats info 5 s earlier, so style counts before time. In the third, two
    // push cues stand 10 s apart in reverse order: the earlier time wins although it comes second
    // in the input.
    const struct {
        std::vector<Cue> in;
        V kept;
    } cases[] = {
        {{cue(100, Style::info, "I"), cue(105, Style::go, "G")}, {"105.0 G"}},
        {{cue(100, Style::go, "A"), cue(112, Style::info, "B")}, {"100.0 A", "112.0 B"}},
        {{cue(110, Style::push, "B"), cue(100, Style::push, "A")}, {"100.0 A"}},
        // A done cue wins whatever its place; exactly 12 s away is kept, under 12 s is not.
        {{cue(95, Style::go, "G"), cue(101, Style::push, "P"), cue(107, Style::done, "D"),
          cue(118.9, Style::go, "H"), cue(119, Style::info, "I")},
         {"95.0 G", "107.0 D", "119.0 I"}},
        // Equal in style and time: the first in the input wins.
        {{cue(50, Style::relax, "first"), cue(50, Style::relax, "second")}, {"50.0 first"}},
        {{}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(timesAndTexts(WorkoutCoach::spaced(c.in)), c.kept);
}

TEST(WorkoutCoach, CheckIns) {
    // 600 s without a script: six check-ins at 600 j / 7, numbered on, for the step under way.
    WorkoutStep silent = workoutStep(Role::steady, 300, 0.7);
    // An empty script list leaves the step with no calls of its own, so the whole ride is one gap.
    silent.calls = std::vector<ScriptLine>{};
    WorkoutStep silentWork = workoutStep(Role::work, 300, 1.0);
    silentWork.calls = std::vector<ScriptLine>{};
    const Workout w = workoutOf({silent, silentWork});
    const auto cues = WorkoutCoach::checkIns({}, w);
    ASSERT_EQ(cues.size(), 6u);
    for (std::size_t j = 0; j < 6; ++j) {
        EXPECT_DOUBLE_EQ(cues[j].at, 600.0 * static_cast<double>(j + 1) / 7) << j;
        // The steps change at 300 s. Check-in 2 falls at 257.1 s and check-in 3 at 342.9 s, so the
        // step index and the role both switch between them, while the counter runs on.
        const Role role = j < 3 ? Role::steady : Role::work;
        EXPECT_EQ(cues[j].step, j < 3 ? 0 : 1);
        EXPECT_EQ(cues[j].call, WorkoutScripts::checkIn(role, static_cast<std::int64_t>(j)));
        EXPECT_EQ(cues[j].source, Cue::Source::checkIn);
    }
    // The whole coach: only the closing call is scripted.
    const WorkoutCoach coach(w);
    // Six check-ins plus the closing call.
    ASSERT_EQ(coach.cues().size(), 7u);
    EXPECT_EQ(coach.cues().back().call.text, "WORKOUT COMPLETE");
    EXPECT_EQ(coach.workout(), w);

    // A cue at 400 s of 500: four check-ins before it, none after; at equal times the scripted cue
    // comes first.
    const Workout w500 = workoutOf({workoutStep(Role::steady, 500, 0.7)});
    // The 400 s before the cue are cut into five parts of 80 s. The 100 s after it are too short
    // for a check-in.
    const auto with400 = WorkoutCoach::checkIns({cue(400, Style::info, "S")}, w500);
    EXPECT_EQ(timesAndTexts(with400), (std::vector<std::string>{"80.0 STEADY", "160.0 DRINK", "240.0 STEADY",
                                                                "320.0 DRINK", "400.0 S"}));
    // The input is out of order on purpose. S is listed after T and does not split the 300 s
    // before T, so four parts of 75 s put a check-in at 150 s, level with S.
    const auto tied = WorkoutCoach::checkIns({cue(300, Style::info, "T"), cue(150, Style::info, "S")},
                                             workoutOf({workoutStep(Role::steady, 400, 0.7)}));
    EXPECT_EQ(timesAndTexts(tied),
              (std::vector<std::string>{"75.0 STEADY", "150.0 S", "150.0 DRINK", "225.0 STEADY", "300.0 T"}));
    // 150 s of silence is left alone, 151 s gets one in its middle.
    EXPECT_TRUE(WorkoutCoach::checkIns({}, workoutOf({workoutStep(Role::steady, 150, 0.7)})).empty());
    EXPECT_EQ(timesAndTexts(WorkoutCoach::checkIns({}, workoutOf({workoutStep(Role::steady, 151, 0.7)}))),
              std::vector<std::string>{"75.5 STEADY"});
    // A workout without steps has no silence to fill, and the cue passed in still comes back.
    EXPECT_TRUE(WorkoutCoach::checkIns({cue(5, Style::go)}, workoutOf({})).size() == 1);
}

// A gap is split into at most 240 parts, and a workout without a finite end gets no check-ins.
TEST(WorkoutCoach, AbsurdLengths) {
    // This step keeps the calls the helper gave it, unlike the silent one below.
    const Workout longest = workoutOf({workoutStep(Role::steady, 21600, 0.7)});
    WorkoutStep silent = workoutStep(Role::steady, 21600, 0.7);
    silent.calls = std::vector<ScriptLine>{};
    // 240 parts have 239 borders between them, and a check-in sits on each: here 21600 / 240 = 90
    // s apart.
    EXPECT_EQ(WorkoutCoach::checkIns({}, workoutOf({silent})).size(), 239u);
    silent.seconds = 1e12;
    const auto huge = WorkoutCoach::checkIns({}, workoutOf({silent}));
    ASSERT_EQ(huge.size(), 239u);
    EXPECT_DOUBLE_EQ(huge[0].at, 1e12 / 240);
    EXPECT_GT(WorkoutCoach(longest).cues().size(), 200u);
    // Each step is finite, but the sum of the two overflows to infinity. checkIns then returns
    // just the cue it was given, while a whole coach holds nothing, not even the closing call.
    silent.seconds = std::numeric_limits<double>::max();
    const Workout infinite = workoutOf({silent, silent});
    EXPECT_TRUE(WorkoutCoach::checkIns({cue(5, Style::go)}, infinite).size() == 1);
    EXPECT_TRUE(WorkoutCoach(infinite).cues().empty());
}

TEST(WorkoutCoach, Calls) {
    WorkoutStep step = workoutStep(Role::steady, 60, 0.7);
    step.calls = std::vector<ScriptLine>{ScriptLine::at(10, CoachCall::info("TEN")),
                                         ScriptLine::at(30, CoachCall::info("THIRTY"))};
    const WorkoutCoach coach(workoutOf({step}));
    const auto texts = [&](double from, double to) {
        std::vector<std::string> out;
        for (const CoachCall& call : coach.calls(from, to))
            out.push_back(call.text);
        return out;
    };
    using V = std::vector<std::string>;
    // A window leaves out its start and takes in its end, so back-to-back windows give a call
    // once: TEN at 10 s belongs to 5 to 10, not to 10 to 20. An empty or reversed window gives
    // nothing.
    EXPECT_EQ(texts(10, 10), V{});
    EXPECT_EQ(texts(5, 10), V{"TEN"});
    EXPECT_EQ(texts(10, 20), V{});
    EXPECT_EQ(texts(20, 10), V{});
    // The closing call comes at the end of the ride, 60 s, and the window's end includes it.
    EXPECT_EQ(texts(0, 60), (V{"TEN", "THIRTY", "WORKOUT COMPLETE"}));
    EXPECT_EQ(texts(-1e9, 1e9), (V{"TEN", "THIRTY", "WORKOUT COMPLETE"}));
}

// spaced and checkIns against a brute force in python over random cue lists.
TEST(WorkoutCoach, AgreesWithBruteForce) {
    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "no python3";
    // The fixed seed repeats the same cases on each run, so a failing case number can be looked up
    // again.
    std::mt19937_64 random(163);
    const std::vector<Role> roles(WorkoutStep::allRoles.begin(), WorkoutStep::allRoles.end());
    std::vector<JSONValue> cases;
    std::vector<std::pair<Workout, std::vector<Cue>>> inputs;
    for (int n = 0; n < 500; ++n) {
        std::vector<WorkoutStep> steps;
        const int stepCount = 1 + static_cast<int>(random() % 5);
        // Lengths run from 0 to 399.5 s, so steps of no length and borders on half seconds come up
        // too.
        for (int i = 0; i < stepCount; ++i)
            steps.push_back(workoutStep(roles[random() % roles.size()],
                                        static_cast<double>(random() % 400) + (random() % 3 == 0 ? 0.5 : 0),
                                        0.7));
        const Workout w = workoutOf(steps);
        std::vector<Cue> cues;
        const int cueCount = static_cast<int>(random() % 30);
        // For a ride of 100 s the draw is 0 to 201, halved to 0 to 100.5 s, so a cue may fall just
        // past the end. The added 2 keeps the divisor above zero when the ride has no length.
        for (int i = 0; i < cueCount; ++i) {
            // Whole and half seconds, so gaps of exactly 12 s and ties come up often.
            const double at =
                static_cast<double>(random() % (2 * static_cast<std::uint64_t>(w.duration()) + 2)) / 2;
            // Text and step both carry the input index, which marks cues that tie in time and
            // style. The step is therefore not a real step of the workout.
            cues.push_back(cue(at, CoachCall::allStyles[random() % 5], std::to_string(i)));
            cues.back().step = i;
        }
        std::vector<JSONValue> starts;
        for (double s : w.starts())
            starts.emplace_back(s);
        std::vector<JSONValue> cueValues;
        // Only time and style are sent. The python side names a kept cue by its place in this
        // list.
        for (const Cue& c : cues)
            cueValues.push_back(JSONValue::makeArray({JSONValue(c.at), JSONValue(toRaw(c.call.style))}));
        cases.push_back(JSONValue::makeObject({{"starts", JSONValue::makeArray(std::move(starts))},
                                               {"duration", JSONValue(w.duration())},
                                               {"cues", JSONValue::makeArray(std::move(cueValues))}}));
        // The cues may be moved only now that their values are copied out. Both lists grow
        // together, so index n means the same case in each.
        inputs.emplace_back(w, std::move(cues));
    }
    // All cases go over in one call, so python starts once and not 500 times.
    const auto result = rovantest::pythonJSON("tests/RovanCore/Workouts/coach_schedule_oracle.py",
                                              JSONValue::makeArray(std::move(cases)));
    ASSERT_TRUE(result && result->isArray()) << "the brute force failed";
    ASSERT_EQ(result->size(), inputs.size());
    for (std::size_t n = 0; n < inputs.size(); ++n) {
        const auto& [w, cues] = inputs[n];
        // Each entry: [time, input index] for a kept cue, [time, "checkIn", step, counter] for a check-in.
        std::vector<Cue> expected;
        for (const JSONValue& e : result->elements()[n].elements()) {
            const auto a = e.elements();
            // The length of the entry tells the two forms apart. A kept cue is taken from the
            // input whole, so its text and step must come through both stages unchanged.
            if (a.size() == 2) {
                expected.push_back(cues[static_cast<std::size_t>(a[1].asDouble())]);
            } else {
                const auto step = static_cast<std::size_t>(a[2].asDouble());
                expected.push_back(Cue{
                    a[0].asDouble(),
                    WorkoutScripts::checkIn(w.steps()[step].role, static_cast<std::int64_t>(a[3].asDouble())),
                    static_cast<std::int64_t>(step), Cue::Source::checkIn});
            }
        }
        // The order matters: check-ins fill the gaps that are left after spacing.
        ASSERT_EQ(WorkoutCoach::checkIns(WorkoutCoach::spaced(cues), w), expected) << "case " << n;
    }
}
