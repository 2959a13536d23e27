/*
 * Checks how a workout folds its steps into outline lines. Each golden case builds steps with the
 * helpers below, passes them through Workout::numbered, asks the workout for its outline and
 * renders the lines as tab-separated text. That text must equal the file in outlines/ that bears
 * the case's name; a difference leaves the run's own text beside it. Two shorter tests cover the
 * equality and hash of a line and the exact wording for the built-in ramp test.
 */
#include "RovanCore/Workouts/Workout.hpp"

#include "tests/Common/FileText.hpp"
#include "tests/Common/SourceDir.hpp"
#include "tests/RovanCore/Workouts/WorkoutSteps.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <limits>
#include <unordered_set>

using namespace rovancore;
using rovantest::workoutStep;
using Role = WorkoutStep::Role;

namespace {

// The shortest form of a double that reads back exactly takes at most 24 characters, so 32 are
// enough. std::to_chars writes no terminator, which is why the string is built from the range up
// to ptr.
std::string number(double value) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

// One line a line: id, pct, seconds and the text, tab-separated.
std::string outlineText(const std::vector<Workout::OutlineLine>& lines) {
    std::string out;
    for (const auto& line : lines)
        out += std::to_string(line.id) + "\t" + number(line.pct) + "\t" + number(line.seconds) + "\t" +
               line.text + "\n";
    return out;
}

// The label has to be set after workoutStep, which gives every step the label "Effort".
WorkoutStep step(Role role, double seconds, double from, double to, std::string label) {
    WorkoutStep s = workoutStep(role, seconds, from, to);
    s.label = std::move(label);
    return s;
}

WorkoutStep step(Role role, double seconds, double level, std::string label) {
    return step(role, seconds, level, level, std::move(label));
}

// Warm-up, four 240 s threshold efforts with three 180 s rests between, cool-down.
std::vector<WorkoutStep> thresholdSteps(bool restAfterLast) {
    std::vector<WorkoutStep> steps{step(Role::warmup, 480, 0.45, 0.72, "Warm up")};
    for (int k = 0; k < 4; ++k) {
        // Skipping the rest before the first effort leaves three rests between four efforts.
        if (k > 0) steps.push_back(step(Role::rest, 180, 0.5, "Easy"));
        steps.push_back(step(Role::work, 240, 1.0, "Threshold"));
    }
    // With this rest there are four rests for four efforts, so the last effort is followed by the
    // same rest as the others.
    if (restAfterLast) steps.push_back(step(Role::rest, 180, 0.5, "Easy"));
    steps.push_back(step(Role::cooldown, 300, 0.6, 0.4, "Cool down"));
    return steps;
}

} // namespace

// The outlines of worked workouts against text files in outlines/.
TEST(WorkoutOutline, Golden) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    WorkoutStep sprint = step(Role::work, 15, 1.5, "Sprint");
    sprint.cue = WorkoutStep::Cue::sprint;
    sprint.free = true;
    // The free efforts of 45 s and 30 s lie on either side of the limit of
    // WorkoutStep::isShortFree, which still holds at 30 s and no longer at 31 s.
    WorkoutStep longFree = step(Role::work, 45, 1.3, "Attack");
    longFree.cue = WorkoutStep::Cue::effort;
    longFree.free = true;
    WorkoutStep shortFree = step(Role::work, 30, 1.3, "Kick");
    shortFree.cue = WorkoutStep::Cue::effort;
    shortFree.free = true;
    WorkoutStep freeRide = step(Role::steady, 600, 0.6, "Free ride");
    freeRide.free = true;
    WorkoutStep heart = step(Role::steady, 1200, 0.6, 0.7, "Endurance");
    heart.heartZone = 2;
    heart.cadence = 90;
    std::vector<WorkoutStep> ramp{step(Role::warmup, 300, 0.5, "Warm up")};
    // Ten one-minute steps, the first at 0.5 and each one Workout::rampStep above the last.
    // Multiplying by k keeps rounding errors from adding up over the steps.
    for (int k = 0; k < 10; ++k)
        ramp.push_back(step(Role::ramp, 60, 0.5 + Workout::rampStep * k, "Ramp"));
    ramp.push_back(step(Role::cooldown, 300, 0.5, "Cool down"));

    // The name is both the file name and the label of a failure. In nearly-alike the values differ
    // by at most 0.4 s and 0.004, which rounding to whole seconds and percents removes: 239.6 and
    // 240.4 both give 240. In half-second-apart and hundredth-apart the difference survives that
    // rounding.
    const struct {
        const char* name;
        std::vector<WorkoutStep> steps;
    } cases[] = {
        {"three-lines", thresholdSteps(false)},
        {"trailing-rest", thresholdSteps(true)},
        {"single-pair", {step(Role::work, 600, 1.05, "Threshold"), step(Role::rest, 300, 0.5, "Easy")}},
        {"rests-not-alike",
         {step(Role::work, 240, 1.0, "Threshold"), step(Role::rest, 180, 0.5, "Easy"),
          step(Role::work, 240, 1.0, "Threshold"), step(Role::rest, 240, 0.5, "Easy"),
          step(Role::work, 240, 1.0, "Threshold"), step(Role::rest, 240, 0.5, "Easy")}},
        {"nearly-alike",
         {step(Role::work, 240, 1.0, "Threshold"), step(Role::rest, 120, 0.5, "Easy"),
          step(Role::work, 240.4, 1.004, "Threshold"), step(Role::rest, 120.4, 0.504, "Easy"),
          step(Role::work, 239.6, 0.996, "Threshold")}},
        {"half-second-apart",
         {step(Role::work, 240, 1.0, "Threshold"), step(Role::rest, 120, 0.5, "Easy"),
          step(Role::work, 240.5, 1.0, "Threshold"), step(Role::rest, 120, 0.5, "Easy")}},
        {"hundredth-apart",
         {step(Role::work, 240, 1.0, "Threshold"), step(Role::work, 240, 1.01, "Threshold"),
          step(Role::work, 240, 1.0, "Threshold"), step(Role::work, 240, 1.0, "Threshold")}},
        {"other-label-or-role",
         {step(Role::work, 60, 1.2, "Over"), step(Role::work, 60, 1.2, "over"),
          step(Role::steady, 60, 1.2, "over"), step(Role::steady, 60, 1.2, "over")}},
        {"recovery-without-trailing",
         {step(Role::work, 120, 1.1, 1.2, "Build"), step(Role::rest, 60, 0.5, "Easy"),
          step(Role::work, 120, 1.1, 1.2, "Build"), step(Role::cooldown, 300, 0.5, "Cool down")}},
        {"ramp-test", ramp},
        {"free-steps", {sprint, longFree, shortFree, freeRide}},
        {"heart-zone", {heart}},
        {"labels-and-levels",
         {step(Role::work, 180, 1.2, "VO₂ Max"), step(Role::steady, 3900, 0.555, 0.565, "ÉTAPE"),
          step(Role::steady, 60, nan, "No number"), step(Role::steady, 60, 1e300, "Huge")}},
    };
    const std::string folder = rovantest::sourceDir() + "/tests/RovanCore/Workouts/outlines/";
    for (const auto& c : cases) {
        // Numbering comes first because it fills in the set and repetition of the work steps,
        // which the cases leave unset.
        const Workout w("w", "W", Workout::Focus::mixed, "", Workout::numbered(c.steps));
        const auto lines = w.outline();
        std::unordered_set<std::int64_t> ids;
        for (const auto& line : lines)
            EXPECT_TRUE(ids.insert(line.id).second) << c.name << ": ids are unique";
        const std::string actual = outlineText(lines);
        const std::string file = folder + c.name + ".txt";
        const std::string expected = rovantest::fileText(file);
        // Written only on a difference, so a passing run adds nothing to the source folder.
        if (expected != actual) rovantest::writeText(file + ".actual", actual);
        EXPECT_EQ(expected, actual) << c.name << " (this run's text is in " << file << ".actual)";
    }
}

TEST(WorkoutOutline, EmptyAndEquality) {
    EXPECT_TRUE(Workout("w", "W", Workout::Focus::mixed, "", {}).outline().empty());
    const Workout::OutlineLine a{1, "4:00 threshold at 100%", 1.0, 240};
    Workout::OutlineLine b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    // The unary plus turns each lambda into a plain function pointer. Without it the four closures
    // would have four types and could not share one braced list.
    for (auto change :
         {+[](Workout::OutlineLine& l) { l.id = 2; }, +[](Workout::OutlineLine& l) { l.text += "."; },
          +[](Workout::OutlineLine& l) { l.pct = 1.05; }, +[](Workout::OutlineLine& l) { l.seconds = 1; }}) {
        // Starting again from a means that one field differs at a time, so a field left out of
        // equality or the hash cannot hide behind another.
        b = a;
        change(b);
        EXPECT_NE(a, b);
        EXPECT_NE(a.hash(), b.hash());
    }
}

// The built-in ramp test's twenty minutes of ramp fold into one line.
TEST(WorkoutOutline, BuiltInRampTest) {
    const auto lines = Workout::rampTest().outline();
    // An assertion, since lines[1] is read next.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].text, "Up to 20:00 of ramp: 50%, then 6% harder every minute until you stop");
    // Twenty minutes that start at 50% and rise 6% a minute end at 164%, yet the line's level is
    // expected to be 1.0, neither the first nor the last.
    EXPECT_EQ(lines[1].pct, 1.0);
    EXPECT_EQ(lines[1].seconds, 1200);
}
