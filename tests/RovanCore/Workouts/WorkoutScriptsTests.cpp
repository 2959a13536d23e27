/*
 * Checks the coach's script: where each step stands among the efforts, which call is made and at
 * what second of the workout. WorkoutScripts::context supplies the position of a step, and
 * WorkoutScripts::lines yields the timed cues, ending with a closing cue for the whole workout. A
 * step without calls of its own gets the built-in lines, while a step with a list, even an empty
 * one, gets just that list. The wording of the built-in lines is held in golden files; times,
 * order and prefixes are spelled out here.
 */
#include "RovanCore/Workouts/WorkoutScripts.hpp"

#include "tests/Common/SourceDir.hpp"
#include "tests/RovanCore/Workouts/WorkoutSteps.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

namespace rovancore {
// Forwards to WorkoutScripts::cycle and passes its reference on without a copy, so keep the calls
// alive for as long as the result is used.
class WorkoutScriptsAccess {
public:
    static const CoachCall& cycle(std::span<const CoachCall> calls, std::int64_t n) {
        return WorkoutScripts::cycle(calls, n);
    }
};
} // namespace rovancore

using namespace rovancore;
using rovantest::workoutStep;
using Role = WorkoutStep::Role;
using Cue = WorkoutCoach::Cue;

namespace {

// The steps go in as they are, without Workout::numbered, so a test that needs sets or repetitions
// must fill them in itself. The name "Test Ride" turns up again as the detail of the default
// closing call; without a finish that default is used.
Workout workoutOf(std::vector<WorkoutStep> steps, std::optional<CoachCall> finish = {}) {
    return Workout("w", "Test Ride", Workout::Focus::mixed, "", std::move(steps), Workout::Origin::built, {},
                   std::move(finish));
}

// Works on its own copy, so a shared step can be passed in. Leaving cadence out clears one the
// step already had.
WorkoutStep withCue(WorkoutStep step, WorkoutStep::Cue cue, std::optional<std::int64_t> cadence = {}) {
    step.cue = cue;
    step.cadence = cadence;
    return step;
}

// Seventeen significant digits tell any two doubles apart, so a tiny drift in a cue's time shows
// up in the text, while a whole second still prints as plain 45.
std::string number(double t) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.17g", t);
    return buffer;
}

// One cue a line: time, style, then text / detail / spoken, "-" for an absent part.
std::string cueText(const std::vector<Cue>& cues) {
    std::string out;
    for (const Cue& cue : cues)
        out += number(cue.at) + "\t" + std::string(toRaw(cue.call.style)) + "\t" + cue.call.text + " / " +
               cue.call.detail.value_or("-") + " / " + cue.call.spoken.value_or("-") + "\n";
    return out;
}

} // namespace

TEST(WorkoutScripts, Context) {
    WorkoutStep opener = workoutStep(Role::warmup, 60, 0.6);
    // This cue is what sets the opener apart from the plain warm-up before it. Both are therefore
    // expected to be number 1 of 1 rather than 1 and 2 of 2.
    opener.cue = WorkoutStep::Cue::spin;
    const WorkoutStep work1 = workoutStep(Role::work, 60, 1.1);
    WorkoutStep work2 = workoutStep(Role::work, 90, 1.2);
    work2.label = "Second";
    const WorkoutStep rest = workoutStep(Role::rest, 60, 0.5);
    const WorkoutStep warm = workoutStep(Role::warmup, 60, 0.5);

    // The opener is a kind of its own: the other warm-up counts alone.
    const auto c = WorkoutScripts::context(workoutOf({warm, opener, work1, rest, work2, rest}));
    ASSERT_EQ(c.size(), 6u);
    EXPECT_EQ(std::make_pair(c[0].nth, c[0].of), std::make_pair(std::int64_t{1}, std::int64_t{1}));
    EXPECT_EQ(std::make_pair(c[1].nth, c[1].of), std::make_pair(std::int64_t{1}, std::int64_t{1}));
    // The number of efforts begun so far: a rest keeps the number of the effort before it, and the
    // warm-ups ahead of the first effort have 0.
    const std::vector<std::int64_t> effort{0, 0, 1, 1, 2, 2};
    for (std::size_t i = 0; i < c.size(); ++i) {
        EXPECT_EQ(c[i].effort, effort[i]) << i;
        EXPECT_EQ(c[i].efforts, 2) << i;
        EXPECT_EQ(c[i].step, (workoutOf({warm, opener, work1, rest, work2, rest}).steps()[i]));
    }
    // A step has a before only when it is a recovery directly behind an effort. The efforts at 2
    // and 4 have none, and the rests at 3 and 5 carry the whole step they follow.
    EXPECT_EQ(c[0].before, std::nullopt);
    EXPECT_EQ(c[2].before, std::nullopt);
    EXPECT_EQ(c[3].before, work1);
    EXPECT_EQ(c[4].before, std::nullopt);
    EXPECT_EQ(c[5].before, work2);
    EXPECT_EQ(std::make_pair(c[3].nth, c[5].nth), std::make_pair(std::int64_t{1}, std::int64_t{2}));
    EXPECT_EQ(c[3].of, 2);
    // At index 3 one of two efforts is done, so the next is the last but work is still to come. At
    // index 5 both are done: the step is after work, and there is no next effort.
    EXPECT_TRUE(c[3].nextIsLast());
    EXPECT_FALSE(c[3].isAfterWork());
    EXPECT_TRUE(c[5].isAfterWork());
    EXPECT_FALSE(c[5].nextIsLast());
    EXPECT_FALSE(c[2].isLast());
    EXPECT_TRUE(c[4].isLast());
    // Before the first effort: effort 0, no before, and the next effort is the last only when it
    // is the only one.
    EXPECT_TRUE(c[0].nextIsLast() == false && c[0].effort == 0);
    // With a single effort, the rest ahead of it already sees the last one coming: effort is 0 and
    // efforts is 1.
    const auto one = WorkoutScripts::context(workoutOf({rest, work1}));
    EXPECT_TRUE(one[0].nextIsLast());
    EXPECT_EQ(one[0].before, std::nullopt);
    // Without work nothing is after work.
    for (const ScriptStep& s : WorkoutScripts::context(workoutOf({warm, rest, warm}))) {
        // Here effort equals efforts, as it does after the last effort, but both are 0. Comparing
        // the two counts is therefore not enough to tell that work is over.
        EXPECT_EQ(s.effort, 0);
        EXPECT_EQ(s.efforts, 0);
        EXPECT_FALSE(s.isAfterWork());
    }
    EXPECT_TRUE(WorkoutScripts::context(workoutOf({})).empty());

    // Derived values: defaults of one, the higher target rounded half away from zero.
    ScriptStep s{workoutStep(Role::work, 60, 0.9, 0.6), 1, 1, 1, 1, {}};
    // A falling target counts by its start, 0.9 against 0.6, and the rising one below by its end,
    // 1.2.
    EXPECT_EQ(s.pct(), 90);
    EXPECT_EQ((std::vector<std::int64_t>{s.rep(), s.reps(), s.set(), s.sets()}),
              (std::vector<std::int64_t>{1, 1, 1, 1}));
    EXPECT_TRUE(s.isLastRep() && s.isLastSet());
    s.step = workoutStep(Role::ramp, 60, 0.5, 1.2);
    EXPECT_EQ(s.pct(), 120);
    s.step = workoutStep(Role::work, 60, 0.875);
    s.step.rep = 2;
    s.step.repCount = 3;
    s.step.set = 2;
    s.step.setCount = 2;
    // 0.875 has an exact binary form, so the percentage is a true half, 87.5, and goes up to 88.
    EXPECT_EQ(s.pct(), 88);
    EXPECT_FALSE(s.isLastRep());
    EXPECT_TRUE(s.isLastSet());
}

TEST(WorkoutScripts, CycleAndCheckIns) {
    const std::vector<CoachCall> two{CoachCall::info("A"), CoachCall::info("B")};
    // The index wraps in both directions. In C++ -1 % 2 is -1, so a negative remainder has to be
    // brought back into range: -1 picks the last call. The smallest integer is even and picks the
    // first, and it has no positive counterpart, so the index cannot simply be negated.
    EXPECT_EQ(WorkoutScriptsAccess::cycle(two, -1).text, "B");
    EXPECT_EQ(WorkoutScriptsAccess::cycle(two, 0).text, "A");
    EXPECT_EQ(WorkoutScriptsAccess::cycle(two, 3).text, "B");
    EXPECT_EQ(WorkoutScriptsAccess::cycle(two, std::numeric_limits<std::int64_t>::min()).text, "A");

    // One pair of calls for each role, chosen by whether the number of the check-in is even or
    // odd. A ramp says the same both times, so its two entries are equal.
    const struct {
        Role role;
        CoachCall even, odd;
    } table[] = {
        {Role::warmup, CoachCall::info("KEEP SPINNING", "Easy and relaxed. No rush"),
         CoachCall::info("STAY LOOSE", "Soft hands, relaxed shoulders")},
        {Role::work, CoachCall::push("STAY ON IT", "Steady pressure. Breathe deep"),
         CoachCall::push("HOLD IT", "Smooth and strong")},
        {Role::rest, CoachCall::relax("STAY EASY", "Spin light. Let the legs refill"),
         CoachCall::relax("BREATHE", "Slow it right down")},
        {Role::steady, CoachCall::info("STEADY", "Same smooth pace"),
         CoachCall::info("DRINK", "A sip while you ride")},
        {Role::cooldown, CoachCall::relax("EASY SPIN", "Let everything settle"),
         CoachCall::relax("STRETCH", "Sit up tall, roll your shoulders")},
        {Role::ramp, CoachCall::push("HOLD IT", "Keep the legs turning"),
         CoachCall::push("HOLD IT", "Keep the legs turning")},
    };
    for (const auto& row : table) {
        EXPECT_EQ(WorkoutScripts::checkIn(row.role, 0), row.even) << toRaw(row.role);
        EXPECT_EQ(WorkoutScripts::checkIn(row.role, 4), row.even) << toRaw(row.role);
        EXPECT_EQ(WorkoutScripts::checkIn(row.role, 1), row.odd) << toRaw(row.role);
        // -3 % 2 is -1 rather than 1, so a plain comparison of the remainder with 1 would pick the
        // even call here.
        EXPECT_EQ(WorkoutScripts::checkIn(row.role, -3), row.odd) << toRaw(row.role);
        // Looks at the table's own entry: a call made from a text and a detail has no spoken part.
        EXPECT_EQ(row.even.spoken, std::nullopt);
    }
}

// The built-in lines of worked steps, as cues on the clock, against text files in coach-lines/.
TEST(WorkoutScripts, BuiltInLinesGolden) {
    using C = WorkoutStep::Cue;
    const WorkoutStep rest120 = workoutStep(Role::rest, 120, 0.5);
    const WorkoutStep steady60 = workoutStep(Role::steady, 60, 0.6);
    const WorkoutStep work60 = workoutStep(Role::work, 60, 1.1);
    const WorkoutStep cool300 = workoutStep(Role::cooldown, 300, 0.5);
    WorkoutStep freeSprint = withCue(workoutStep(Role::work, 20, 1.5), C::sprint);
    freeSprint.free = true;
    WorkoutStep longLabel = workoutStep(Role::steady, 300, 0.7);
    longLabel.label = "Endurance with a long name"; // 26 characters, over 18
    // Drops the final letter, leaving 25 characters, still well over 18.
    longLabel.label.resize(25);
    WorkoutStep emptyLabel = workoutStep(Role::steady, 300, 0.7);
    // Removes the "Effort" that workoutStep sets, so the step has no name to announce.
    emptyLabel.label.clear();
    std::vector<WorkoutStep> sixEfforts;
    // Six pairs fill the indices 0 to 11, which puts the cool-down at 12, the index its case names
    // as worked.
    for (int i = 0; i < 6; ++i) {
        sixEfforts.push_back(work60);
        sixEfforts.push_back(workoutStep(Role::rest, 60, 0.5));
    }
    sixEfforts.push_back(cool300);

    // The steps around the worked ones are there because the lines depend on them: what comes
    // before, what comes next and how many efforts remain. The indices in worked say whose cues go
    // into the golden file.
    const struct {
        const char* name;
        std::vector<WorkoutStep> steps;
        std::vector<std::int64_t> worked;
    } cases[] = {
        {"effort-600-after-rest",
         {rest120, withCue(workoutStep(Role::work, 600, 1.0), C::effort), workoutStep(Role::rest, 120, 0.5),
          work60},
         {1}},
        {"last-effort-1200",
         {rest120, withCue(workoutStep(Role::work, 1200, 0.95), C::effort), cool300},
         {1}},
        {"effort-40-cadence-100",
         {steady60, withCue(workoutStep(Role::work, 40, 1.2), C::effort, 100),
          workoutStep(Role::rest, 60, 0.5), work60},
         {1}},
        {"free-sprint-20", {steady60, freeSprint, workoutStep(Role::rest, 60, 0.5), work60}, {1}},
        {"efforts-back-to-back",
         {steady60, withCue(workoutStep(Role::work, 120, 1.05), C::climb),
          withCue(workoutStep(Role::work, 120, 1.1), C::spin, 110), cool300},
         {1, 2}},
        {"rest-25-after-last", {steady60, work60, workoutStep(Role::rest, 25, 0.5), cool300}, {2}},
        {"rest-60-after-last", {steady60, work60, workoutStep(Role::rest, 60, 0.5), cool300}, {2}},
        {"rest-first", {workoutStep(Role::rest, 300, 0.5), work60}, {0}},
        {"steady-long-label", {steady60, longLabel}, {1}},
        {"steady-empty-label", {steady60, emptyLabel}, {1}},
        {"warmup-600-first", {workoutStep(Role::warmup, 600, 0.55), work60}, {0}},
        {"warmup-600-second", {steady60, workoutStep(Role::warmup, 600, 0.55), work60}, {1}},
        {"cooldown-after-6", sixEfforts, {12}},
        {"cooldown-after-1", {work60, workoutStep(Role::rest, 60, 0.5), cool300}, {2}},
        {"ramp-120", {steady60, workoutStep(Role::ramp, 600, 0.5, 1.2)}, {1}},
        {"ramp-135", {steady60, workoutStep(Role::ramp, 600, 0.6, 1.35)}, {1}},
    };
    const std::string folder = rovantest::sourceDir() + "/tests/RovanCore/Workouts/coach-lines/";
    for (const auto& c : cases) {
        std::vector<Cue> cues = WorkoutScripts::lines(workoutOf(c.steps));
        // back() and pop_back() need at least one cue. As these are assertions, a failure ends the
        // test and the cases after it do not run.
        ASSERT_FALSE(cues.empty()) << c.name;
        ASSERT_EQ(cues.back().call.text, "WORKOUT COMPLETE") << c.name;
        // The closing cue carries the index of the last step, so in a case such as
        // steady-long-label, where the last step is the worked one, the filter below would keep
        // it.
        cues.pop_back();
        // Filtering keeps the order and the times. A time counts from the start of the workout,
        // not of the step: an effort behind rest120 begins at 120.
        std::erase_if(cues, [&](const Cue& cue) {
            return std::find(c.worked.begin(), c.worked.end(), cue.step) == c.worked.end();
        });
        rovantest::expectGolden(folder + c.name + ".txt", cueText(cues), c.name);
    }
}

// The go line's prefix: the last effort first, then the first repetition of the last set, then
// the last repetition of a set.
TEST(WorkoutScripts, GoPrefixes) {
    std::vector<WorkoutStep> steps;
    for (int set = 0; set < 2; ++set)
        for (int rep = 0; rep < 2; ++rep) {
            WorkoutStep work = workoutStep(Role::work, 30, 1.2);
            work.label = "Rep";
            steps.push_back(work);
            steps.push_back(workoutStep(Role::rest, 30, 0.5));
        }
    // Two sets of two repetitions.
    int n = 0;
    // The counter n runs over the work steps alone, so n / 2 gives the set and n % 2 the
    // repetition: 0 to 3 become set 1 rep 1, set 1 rep 2, set 2 rep 1 and set 2 rep 2.
    for (WorkoutStep& s : steps)
        if (s.role == Role::work) {
            s.set = n / 2 + 1;
            s.setCount = 2;
            s.rep = n % 2 + 1;
            s.repCount = 2;
            ++n;
        }
    // The efforts start at 0, 60, 120 and 180 s. The one at 60 closes set 1, and the one at 120
    // opens the last set. The one at 180 is the last repetition of its set too, but being the last
    // effort wins.
    std::vector<std::string> goTexts;
    for (const Cue& cue : WorkoutScripts::lines(workoutOf(steps)))
        if (cue.call.style == CoachCall::Style::go)
            goTexts.push_back(cue.call.text + " | " + *cue.call.spoken);
    EXPECT_EQ(goTexts, (std::vector<std::string>{
                           // The first step starts at 0, so its go line is dropped.
                           "LAST REP · GO! | Last rep of the set! Go!",
                           "LAST SET · GO! | Last set! Go!",
                           "LAST ONE · GO! | Last one! Make it count. Go!",
                       }));
}

// Lines get their time in three ways: at counts from the start of the step, toGo back from its
// end, and ahead back from its start into the step before. They can meet: in the case of equal
// times below, at(57) in the step starting at 60 and ahead(3) of the step starting at 120 both
// land on 117, and the earlier step speaks first.
TEST(WorkoutScripts, Timeline) {
    const CoachCall a = CoachCall::info("A");
    const CoachCall b = CoachCall::info("B");
    const auto texts = [](const Workout& w) {
        std::vector<std::string> out;
        for (const Cue& cue : WorkoutScripts::lines(w))
            out.push_back(number(cue.at) + " " + cue.call.text + " " + std::to_string(cue.step));
        return out;
    };
    // Assigning even an empty list marks the step as having calls of its own, which keeps the
    // built-in lines out of the expected texts.
    const auto own = [](WorkoutStep step, std::vector<ScriptLine> calls) {
        step.calls = std::move(calls);
        return step;
    };
    // A lead-in that moves the next step away from 0. In the toGo case the 32 s step then ends at
    // 42 and the 33 s step at 75, which puts its call at 45.
    const WorkoutStep steady10 = workoutStep(Role::steady, 10, 0.6);
    using V = std::vector<std::string>;
    // No length: nothing at all, not even the closing cue.
    EXPECT_EQ(texts(workoutOf({workoutStep(Role::work, 0, 1.0)})), V{});
    EXPECT_EQ(texts(workoutOf({})), V{});
    // An empty list of own calls says nothing; the closing call names the workout.
    const auto silent = WorkoutScripts::lines(workoutOf({own(workoutStep(Role::work, 600, 1.0), {})}));
    ASSERT_EQ(silent.size(), 1u);
    EXPECT_EQ(
        silent[0],
        (Cue{600, CoachCall::done("WORKOUT COMPLETE", "Test Ride", "Workout complete. Brilliant riding."), 0,
             Cue::Source::script}));
    // The workout's finish replaces it.
    EXPECT_EQ(texts(workoutOf({own(workoutStep(Role::work, 60, 1.0), {})}, CoachCall::done("FIN"))),
              V{"60 FIN 0"});
    // end(30) needs 33 s; start(5) needs more than 7 s, start(0) only not at 0; ahead(15) from 10 s
    // reaches before the start.
    EXPECT_EQ(texts(workoutOf({steady10, own(workoutStep(Role::work, 32, 1.0), {ScriptLine::toGo(30, a)}),
                               own(workoutStep(Role::work, 33, 1.0), {ScriptLine::toGo(30, b)})})),
              (V{"45 B 2", "75 WORKOUT COMPLETE 2"}));
    // Both steps are a second quarter of the rule each: at(5) fails in a step of exactly 7 s, and
    // at(0) is dropped at second 0 but kept at second 7.
    EXPECT_EQ(texts(workoutOf(
                  {own(workoutStep(Role::work, 7, 1.0), {ScriptLine::at(5, a), ScriptLine::at(0, b)}),
                   own(workoutStep(Role::work, 7, 1.0), {ScriptLine::at(5, a), ScriptLine::at(0, b)})})),
              (V{"7 B 1", "14 WORKOUT COMPLETE 1"}));
    // The step starting at 10 would need its call at -5, so it is dropped. The one starting at 70
    // gets its call at 55, while the step before is still under way.
    EXPECT_EQ(texts(workoutOf({steady10, own(workoutStep(Role::work, 60, 1.0), {ScriptLine::ahead(15, a)}),
                               own(workoutStep(Role::work, 60, 1.0), {ScriptLine::ahead(15, b)})})),
              (V{"55 B 2", "130 WORKOUT COMPLETE 2"}));
    // Equal times keep the order they were made in: steps, then lines, the closing cue last.
    EXPECT_EQ(
        texts(workoutOf(
            {own(workoutStep(Role::work, 60, 1.0), {ScriptLine::toGo(0, b), ScriptLine::at(20, a)}),
             own(workoutStep(Role::work, 60, 1.0), {ScriptLine::ahead(40, b), ScriptLine::at(60 - 3, a)}),
             own(workoutStep(Role::work, 1, 1.0), {ScriptLine::ahead(3, a), ScriptLine::ahead(1, b)})})),
        (V{"20 A 0", "20 B 1", "60 B 0", "117 A 1", "117 A 2", "119 B 2", "121 WORKOUT COMPLETE 2"}));
}

// Stored records may hold steps of absurd length: the built-in lines stay bounded, and a workout
// whose steps add up to infinity gets none.
TEST(WorkoutScripts, AbsurdLengths) {
    // Lines repeated at a fixed interval would run into the billions over a step this long.
    const double huge = 1e12;
    const auto steps = std::vector<WorkoutStep>{
        workoutStep(Role::warmup, huge, 0.5), workoutStep(Role::work, huge, 1.0),
        workoutStep(Role::rest, huge, 0.5),   workoutStep(Role::steady, huge, 0.7),
        workoutStep(Role::work, huge, 1.0),   workoutStep(Role::cooldown, huge, 0.5)};
    const auto cues = WorkoutScripts::lines(workoutOf(steps));
    // The bounds are loose on purpose: fewer than 2400 cues in all shows that the repetition is
    // capped, and more than 60 that the steps are not just silenced.
    EXPECT_LT(cues.size(), 6u * 400);
    EXPECT_GT(cues.size(), 6u * 10);
    std::vector<WorkoutStep> infinite{workoutStep(Role::steady, std::numeric_limits<double>::max(), 0.6),
                                      workoutStep(Role::steady, std::numeric_limits<double>::max(), 0.6)};
    // Each length is finite and only their sum overflows. Asserting this first makes sure that the
    // empty result below is the answer to an infinite duration.
    ASSERT_TRUE(std::isinf(workoutOf(infinite).duration()));
    EXPECT_TRUE(WorkoutScripts::lines(workoutOf(infinite)).empty());
}
