/*
 * Pins down the texts, colours and limits that describe a workout to the rider, and the rules that
 * derive them from its steps. Power targets are fractions, with 1.0 shown as 100%, and they lead
 * to a zone, a zone label or a focus. Workout::focusOf picks a focus from a list of steps, and
 * described uses the steps to fill in an empty summary and to replace a focus of mixed or test.
 * Most tests are tables, so a new rule usually means a new row. Texts are matched in full, which
 * makes a change of wording a change here too.
 */
#include "RovanCore/Workouts/Workout.hpp"
#include "RovanCore/Workouts/WorkoutCoach.hpp"
#include "RovanCore/Workouts/Zone.hpp"

#include "tests/RovanCore/Workouts/WorkoutSteps.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace rovancore;
using rovantest::workoutStep;
using Role = WorkoutStep::Role;
using Focus = Workout::Focus;

namespace {

// Gives n copies of one step. n must not be negative, since the cast would turn it into a huge
// size.
std::vector<WorkoutStep> times(int n, const WorkoutStep& s) {
    return std::vector<WorkoutStep>(static_cast<std::size_t>(n), s);
}

} // namespace

// A boundary value belongs to the upper zone: 0.559 is still z1 and 0.56 is z2. Negative power
// lands in z1. NaN compares false with every bound and is expected in z7, so reordering the
// comparisons in Zone::of can change that row.
TEST(WorkoutLabels, Zones) {
    const struct {
        double pct;
        Zone::Case zone;
    } cases[] = {{0.559, Zone::z1}, {0.56, Zone::z2},        {0.76, Zone::z3}, {0.91, Zone::z4},
                 {1.06, Zone::z5},  {1.21, Zone::z6},        {1.49, Zone::z6}, {1.5, Zone::z7},
                 {-0.3, Zone::z1},  {std::nan(""), Zone::z7}};
    for (const auto& c : cases)
        EXPECT_EQ(Zone::of(c.pct), c.zone) << c.pct;
    // Raw values run from 1 to 7; the numbers just outside give an empty optional instead of the
    // nearest zone.
    EXPECT_EQ(Zone::fromRaw(0), std::nullopt);
    EXPECT_EQ(Zone::fromRaw(8), std::nullopt);
    // Must be an ASSERT: it ends the test on a mismatch, before the next check dereferences the
    // optional.
    ASSERT_EQ(Zone::fromRaw(4), Zone::z4);
    EXPECT_EQ(Zone::fromRaw(4)->hex(), 0xFFE45Eu);
    const std::vector<std::string> names{"Recovery", "Endurance", "Tempo", "Threshold",
                                         "VO₂",      "Anaerobic", "Sprint"};
    const std::vector<std::uint32_t> colours{0x7A8CFF, 0x22E4FF, 0x3DFF9A, 0xFFE45E,
                                             0xFF8A3D, 0xFF2E88, 0xC04BFF};
    // Both lists are indexed by position in allCases, so they need an entry for every zone in the
    // same order. Raw values start at 1, which makes index 3 raw value 4, "Threshold".
    for (std::size_t i = 0; i < Zone::allCases.size(); ++i) {
        EXPECT_EQ(Zone(Zone::allCases[i]).rawValue(), static_cast<std::int64_t>(i) + 1);
        EXPECT_EQ(Zone(Zone::allCases[i]).name(), names[i]);
        EXPECT_EQ(Zone(Zone::allCases[i]).hex(), colours[i]);
    }
}

TEST(WorkoutLabels, EnglishTexts) {
    const struct {
        Focus::Case focus;
        const char* title;
        const char* symbol;
    } focuses[] = {{Focus::recovery, "Recovery", "leaf.fill"},
                   {Focus::endurance, "Endurance", "road.lanes"},
                   {Focus::tempo, "Tempo", "metronome.fill"},
                   {Focus::sweetSpot, "Sweet spot", "drop.fill"},
                   {Focus::threshold, "Threshold", "gauge.with.dots.needle.67percent"},
                   {Focus::vo2, "VO₂ max", "lungs.fill"},
                   {Focus::anaerobic, "Anaerobic", "flame.fill"},
                   {Focus::sprint, "Sprints", "bolt.fill"},
                   {Focus::cadence, "Cadence", "arrow.triangle.2.circlepath"},
                   {Focus::climbing, "Climbing", "mountain.2.fill"},
                   {Focus::mixed, "Race sim", "flag.checkered"},
                   {Focus::test, "FTP test", "chart.line.uptrend.xyaxis"}};
    for (const auto& c : focuses) {
        EXPECT_EQ(Focus(c.focus).title(), c.title);
        EXPECT_EQ(Focus(c.focus).symbol(), c.symbol);
    }
    // why gives the reason for the session and feel how it should be ridden; both depend on the
    // focus alone.
    const struct {
        Focus::Case focus;
        const char* why;
        const char* feel;
    } texts[] = {
        {Focus::recovery,
         "Easy spinning moves blood through tired legs without adding fatigue, so tomorrow's session goes "
         "better.",
         "It should feel almost too easy. If you're breathing hard, back off."},
        {Focus::endurance,
         "Steady riding builds the aerobic base everything else sits on, and teaches your body to burn fat.",
         "You should be able to talk in full sentences the whole way."},
        {Focus::tempo,
         "Tempo is comfortably hard: it builds the strength to hold a firm pace for a long time.",
         "Steady and firm: you can speak, but only a few words at a time."},
        {Focus::sweetSpot,
         "Just under threshold is the best return on your time: nearly the benefit of threshold work for "
         "much less fatigue.",
         "Hard but under control. You should finish each block knowing you could have done a little more."},
        {Focus::threshold,
         "Riding at threshold raises the power you can hold for an hour, which lifts everything below it.",
         "On the limit of what you can sustain. Breathing deep and steady, legs burning but holding."},
        {Focus::vo2,
         "Short, very hard efforts raise your aerobic ceiling: the most oxygen your body can use.",
         "Very hard. By the last minute of each effort you should be counting the seconds."},
        {Focus::anaerobic,
         "Repeated efforts well above threshold train you to go deep, recover and go again.",
         "Each effort hurts and the recoveries feel too short. That's the point."},
        {Focus::sprint,
         "Flat-out sprints build peak power and the nerve to use it. The long recoveries are part of the "
         "session.",
         "Everything you have, every time. Spin easy in between until you're ready to go again."},
        {Focus::cadence,
         "Drills at quick and slow cadences make your pedal stroke smooth at any speed, so you can spin when "
         "a race asks for it.",
         "Light on the lungs, busy on the legs. No bouncing in the saddle when it's quick, no rocking when "
         "it's slow."},
        {Focus::climbing, "Sustained efforts at a low cadence build the strength for long climbs.",
         "Heavy on the legs rather than the lungs. Stay seated and keep the pedal stroke round."},
        {Focus::mixed,
         "Attacks, chases and a sprint in one session: practice for the changes of pace in a race.",
         "Uneven and unpredictable. Sit in when it's easy and commit when it's hard."},
        {Focus::test, "A test finds your threshold, so every target in Rovan is set right for you.",
         "Pace it evenly and finish empty. Ride it fresh, not the day after a hard session."},
    };
    for (const auto& c : texts) {
        EXPECT_EQ(Focus(c.focus).why(), c.why);
        EXPECT_EQ(Focus(c.focus).feel(), c.feel);
    }
    const std::vector<std::string> bands{"≤ 30 MIN", "45 MIN", "1 H", "75–90 MIN", "2 H +"};
    // The expected list sets the number of passes, so allCases must hold at least that many bands,
    // ordered from shortest to longest.
    for (std::size_t i = 0; i < bands.size(); ++i)
        EXPECT_EQ(Workout::LengthBand(Workout::LengthBand::allCases[i]).title(), bands[i]);
    const std::vector<std::string> stresses{"LIGHT", "MODERATE", "HARD", "VERY HARD"};
    for (std::size_t i = 0; i < stresses.size(); ++i)
        EXPECT_EQ(Workout::Stress(Workout::Stress::allCases[i]).title(), stresses[i]);
}

// The focus text is the fallback for why(). An empty note counts as no note, so clearing the text
// brings the fallback back, and a note with content replaces it entirely.
TEST(WorkoutLabels, Why) {
    Workout w("w", "W", Focus::tempo, "", {});
    const std::string tempo = Focus(Focus::tempo).why();
    EXPECT_EQ(w.why(), tempo);
    w.setNote("");
    EXPECT_EQ(w.why(), tempo);
    w.setNote("Because.");
    EXPECT_EQ(w.why(), "Because.");
}

// These labels split the range differently from Zone: 0.88 is already "Sweet spot" although it
// lies below the 0.91 that Zone::of puts in z4. Limits are again inclusive at the lower end, so
// 1.2099 is "VO₂" and 1.21 "Anaerobic".
TEST(WorkoutSummaries, ZoneLabels) {
    const struct {
        double pct;
        const char* label;
    } cases[] = {{0.5599, "Easy"},    {0.56, "Endurance"}, {0.76, "Tempo"},     {0.88, "Sweet spot"},
                 {0.95, "Threshold"}, {1.2099, "VO₂"},     {1.21, "Anaerobic"}, {-1, "Easy"}};
    for (const auto& c : cases)
        EXPECT_EQ(Workout::zoneLabel(c.pct), c.label) << c.pct;
}

TEST(WorkoutSummaries, DerivedFocus) {
    WorkoutStep sprint = workoutStep(Role::work, 20, 1.5);
    sprint.cue = WorkoutStep::Cue::sprint;
    // Ten sprints of 20 seconds make 200 seconds, more than the 120 seconds at 0.9 added next, so
    // sprint wins.
    std::vector<WorkoutStep> sprints = times(10, sprint);
    sprints.push_back(workoutStep(Role::work, 120, 0.9));
    // A free step counts as a sprint whatever its target; 0.5 alone would be an easy effort.
    WorkoutStep free = workoutStep(Role::work, 60, 0.5);
    free.free = true;
    // The climb cue outranks power: the same 60 seconds at 1.3 without it come out as anaerobic in
    // the table.
    WorkoutStep climb = workoutStep(Role::work, 60, 1.3);
    climb.cue = WorkoutStep::Cue::climb;
    // With no work steps the focus comes from the other steps, and an empty list gives endurance.
    // A ramp is judged by its upper end: 0.5 to 1.0 is threshold, where the midpoint of 0.75 would
    // be below tempo. In the last row 60 seconds at 0.9 and 60 at 0.8 tie, and tempo wins although
    // its step comes second.
    const struct {
        std::vector<WorkoutStep> steps;
        Focus::Case focus;
    } cases[] = {
        {{}, Focus::endurance},
        {{workoutStep(Role::steady, 60, 0.6)}, Focus::endurance},
        {{workoutStep(Role::steady, 60, 0.78)}, Focus::tempo},
        {{workoutStep(Role::rest, 60, 0.55), workoutStep(Role::warmup, 60, 0.3, 0.5)}, Focus::recovery},
        {sprints, Focus::sprint},
        {{free}, Focus::sprint},
        {{climb}, Focus::climbing},
        {{workoutStep(Role::work, 60, 1.3)}, Focus::anaerobic},
        {{workoutStep(Role::work, 600, 0.5, 1.0)}, Focus::threshold},
        {{workoutStep(Role::work, 600, 0.8), workoutStep(Role::work, 30, 1.1)}, Focus::tempo},
        // Equal totals: the earlier focus in declaration order wins, whatever the order of steps.
        {{workoutStep(Role::work, 30, 1.1), workoutStep(Role::work, 60, 0.8)}, Focus::tempo},
        {{workoutStep(Role::work, 60, 0.9), workoutStep(Role::work, 60, 0.8)}, Focus::tempo},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Workout::focusOf(cases[i].steps), cases[i].focus) << i;
}

// Summary and focus are filled in independently. In the first row the warmup is not counted,
// leaving 4 efforts; the longest is 240 seconds, written 4:00, and the highest target 1.2, written
// 120%. Mixed and test give way to the derived focus, even when the summary "Mine" is kept. Other
// focuses stay: the empty workout remains threshold though focusOf gives endurance for no steps.
TEST(WorkoutSummaries, Described) {
    const struct {
        std::vector<WorkoutStep> steps;
        std::string summary;
        Focus::Case focus;
        std::string generated;
        Focus::Case described;
    } cases[] = {
        {{workoutStep(Role::warmup, 600, 0.5), workoutStep(Role::work, 240, 1.2),
          workoutStep(Role::work, 120, 1.0), workoutStep(Role::work, 60, 0.9),
          workoutStep(Role::work, 30, 0.5, 1.1)},
         "",
         Focus::mixed,
         "4 efforts of up to 4:00, to 120%",
         Focus::vo2},
        {{workoutStep(Role::work, 300, 1.0)},
         "",
         Focus::test,
         "1 effort of up to 5:00, to 100%",
         Focus::threshold},
        {{workoutStep(Role::steady, 2700, 0.7)},
         "",
         Focus::sweetSpot,
         "45 min of steady riding",
         Focus::sweetSpot},
        {{}, "", Focus::threshold, "0 min of steady riding", Focus::threshold},
        {{workoutStep(Role::work, 300, 1.0)}, "Mine", Focus::mixed, "Mine", Focus::threshold},
    };
    for (const auto& c : cases) {
        const Workout w("w", "W", c.focus, c.summary, c.steps, Workout::Origin::built, "n");
        // described returns a new workout and leaves w as it was, so the checks below can compare
        // the two; steps, starts, note and origin must carry over.
        const Workout d = w.described();
        EXPECT_EQ(d.summary(), c.generated);
        EXPECT_EQ(d.focus(), c.described) << c.generated;
        EXPECT_EQ(d.steps(), w.steps());
        EXPECT_EQ(d.starts(), w.starts());
        EXPECT_EQ(d.note(), "n");
        EXPECT_EQ(d.origin(), Workout::Origin::built);
    }
}

// Parts are joined in a fixed order: length, label, target, then cadence. Free ride or a heart
// zone takes the place of the percentage, so the 1.2 and 0.7 targets do not show.
TEST(WorkoutCoach, Describe) {
    WorkoutStep free = workoutStep(Role::work, 300, 1.2);
    free.free = true;
    WorkoutStep heart = workoutStep(Role::steady, 90, 0.7);
    heart.heartZone = 2;
    heart.label = "Steady";
    WorkoutStep cadence = workoutStep(Role::work, 59.9, 0.875);
    cadence.cadence = 95;
    // Seconds are cut, not rounded: 59.9 gives 59 s, while 0.875 is rounded to 88%. Whole minutes
    // stay in minutes even past an hour, so 3900 is 65 min, but 3601 has a second left over and
    // becomes 1:00:01. A NaN length shows as 0:00.
    const struct {
        WorkoutStep step;
        const char* text;
    } cases[] = {
        {free, "5 min · Effort · free ride"},
        {heart, "1:30 · Steady · heart zone 2"},
        {cadence, "59 s · Effort · 88% · 95 rpm"},
        {workoutStep(Role::work, 3900, 1.0), "65 min · Effort · 100%"},
        {workoutStep(Role::work, 3601, 1.0), "1:00:01 · Effort · 100%"},
        {workoutStep(Role::work, std::nan(""), 1.0), "0:00 · Effort · 100%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WorkoutCoach::describe(c.step), c.text);
}
