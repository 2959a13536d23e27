#include "RovanCore/Workouts/CoachHints.hpp"

#include "tests/RovanCore/Workouts/WorkoutSteps.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace rovancore;
using rovantest::workoutStep;
using Role = WorkoutStep::Role;
using HintKind = CoachHints::Kind;
using Style = CoachCall::Style;

namespace {

std::vector<ScriptLine> linesAt(std::initializer_list<double> times) {
    std::vector<ScriptLine> out;
    for (const double at : times)
        out.push_back(ScriptLine::at(at, CoachCall::info("LINE")));
    return out;
}

Workout rideOf(std::vector<WorkoutStep> steps, Workout::Origin origin = Workout::Origin::built) {
    return Workout("w", "Test ride", Workout::Focus::mixed, "", Workout::numbered(std::move(steps)), origin);
}

// Warm-up, a 5-minute work step at FTP (300 to 600 s), a 5-minute rest at 0.5 and a cool-down.
// Every step brings its own lines, so the cues are known: 150, 300, 450, 600, 750, 900 and the
// closing call at 1020; none is more than 150 s from the next, so no check-ins come between.
Workout fiveMinutes(Workout::Origin origin = Workout::Origin::built,
                    std::optional<std::int64_t> cadence = {}) {
    WorkoutStep warm = workoutStep(Role::warmup, 300, 0.6);
    warm.calls = linesAt({0, 150});
    WorkoutStep work = workoutStep(Role::work, 300, 1.0);
    work.calls = linesAt({0, 150});
    work.cadence = cadence;
    WorkoutStep rest = workoutStep(Role::rest, 300, 0.5);
    rest.calls = linesAt({0, 150});
    WorkoutStep cool = workoutStep(Role::cooldown, 120, 0.5);
    cool.calls = linesAt({0});
    return rideOf({warm, work, rest, cool}, origin);
}

// A minute's warm-up, a 15-minute steady step at 0.7 (60 to 960 s) with lines every 150 s (cues
// at 60, 210, ..., 810) and a minute's cool-down.
Workout longSteady() {
    WorkoutStep warm = workoutStep(Role::warmup, 60, 0.6);
    warm.calls = std::vector<ScriptLine>{};
    WorkoutStep steady = workoutStep(Role::steady, 900, 0.7);
    steady.calls = linesAt({0, 150, 300, 450, 600, 750});
    WorkoutStep cool = workoutStep(Role::cooldown, 60, 0.5);
    cool.calls = linesAt({0});
    return rideOf({warm, steady, cool});
}

// Readings once a second from `from` to `to`, both included.
struct Feed {
    double from = 0;
    double to = 0;
    double power = 0;
    double cadence = 90;
    double target = 250;
    bool held = false;
};

struct Heard {
    double at;
    HintKind kind;
    bool operator==(const Heard&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Heard& heard) {
    return out << toRaw(heard.kind) << " at " << heard.at;
}

std::vector<CoachHints::Hint> hintsOf(CoachHints& hints, const std::vector<Feed>& feeds) {
    std::vector<CoachHints::Hint> out;
    for (const Feed& feed : feeds)
        for (double t = feed.from; t <= feed.to; t += 1)
            if (auto hint = hints.update({t, feed.power, feed.cadence, feed.target, feed.held}))
                out.push_back(std::move(*hint));
    return out;
}

std::vector<Heard> heard(CoachHints& hints, const std::vector<Feed>& feeds) {
    std::vector<Heard> out;
    for (const auto& hint : hintsOf(hints, feeds))
        out.push_back({hint.at, hint.kind});
    return out;
}

} // namespace

TEST(CoachHints, TimelinesOfReadings) {
    const struct Case {
        const char* why;
        Workout workout;
        std::vector<Feed> feeds;
        std::vector<Heard> expected;
    } cases[] = {
        {"the first reading only starts the timers", fiveMinutes(), {{340, 340, 287.5}}, {}},
        // 15 % over, 40 s into the 5-minute effort: easeIn once it has held 8 s; past 90 s in,
        // holdIt after its own 12 s; a second holdIt only 120 s after the first; no third.
        {"ease in, then hold it",
         fiveMinutes(),
         {{340, 599, 287.5}},
         {{348, HintKind::easeIn}, {402, HintKind::holdIt}, {522, HintKind::holdIt}}},
        // Two of a kind in a step: at 80 (20 s of holding), then 120 s later but clear of the cue
        // at 210 by 12 s; the steady step has 700 s more and no third comes.
        {"two holdIts a step",
         longSteady(),
         {{60, 947, 210, 90, 175}},
         {{80, HintKind::holdIt}, {222, HintKind::holdIt}}},
        // The trainer holds the target: however far over, no pace hint; a grinding cadence at FTP
        // gets spinUp after 15 s, past the cue at 300; the second 120 s later.
        {"held: spin up only",
         fiveMinutes(),
         {{300, 599, 400, 60, 250, true}},
         {{315, HintKind::spinUp}, {435, HintKind::spinUp}}},
        {"held at 85 rpm needs nothing", fiveMinutes(), {{300, 599, 400, 85, 250, true}}, {}},
        // Cadence comes before pace; each kind keeps its own 120 s, all hints 45 s apart.
        {"cadence before pace",
         fiveMinutes(Workout::Origin::built, 90),
         {{300, 599, 200, 70}},
         {{312, HintKind::cadenceUp},
          {357, HintKind::bringUp},
          {432, HintKind::cadenceUp},
          {477, HintKind::bringUp}}},
        // The last 12 s of a step: settled means at least 12 s left.
        {"12 s left is still settled", fiveMinutes(), {{576, 599, 287.5}}, {{588, HintKind::holdIt}}},
        {"11 s left is quiet", fiveMinutes(), {{577, 599, 287.5}}, {}},
        {"a test workout is never coached", fiveMinutes(Workout::Origin::test), {{300, 1019, 400, 50}}, {}},
        {"easy now in the rest", fiveMinutes(), {{600, 700, 200, 90, 125}}, {{612, HintKind::easyNow}}},
        {"a rest 30 W over is not enough", fiveMinutes(), {{600, 700, 155, 90, 125}}, {}},
        // Sprints, a target of 0 and a smoothed power of 20 W or less get no pace hints.
        {"no target", fiveMinutes(), {{300, 599, 287.5, 90, 0}}, {}},
        {"barely pedalling", fiveMinutes(), {{300, 599, 20, 90, 250}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        CoachHints hints{WorkoutCoach(c.workout)};
        EXPECT_EQ(heard(hints, c.feeds), c.expected);
    }
}

TEST(CoachHints, NoPaceHintsOnSprints) {
    for (const auto cue : {WorkoutStep::Cue::sprint, WorkoutStep::Cue::effort}) {
        WorkoutStep warm = workoutStep(Role::warmup, 300, 0.6);
        warm.calls = linesAt({0, 150});
        WorkoutStep effort = workoutStep(Role::work, 120, 1.5);
        effort.calls = linesAt({0});
        effort.cue = cue;
        WorkoutStep cool = workoutStep(Role::cooldown, 120, 0.5);
        cool.calls = linesAt({0});
        CoachHints hints{WorkoutCoach(rideOf({warm, effort, cool}))};
        const auto given = heard(hints, {{300, 419, 100, 90, 375}});
        if (cue == WorkoutStep::Cue::sprint)
            EXPECT_EQ(given, std::vector<Heard>{});
        else
            EXPECT_EQ(given, (std::vector<Heard>{{315, HintKind::bringUp}}));
    }
}

TEST(CoachHints, Words) {
    const Workout five = fiveMinutes();
    const Workout withCadence = fiveMinutes(Workout::Origin::built, 90);
    const Workout steady = longSteady();
    const struct Case {
        const Workout& workout;
        Feed feed;
        Heard first;
        Style style;
        std::string text;
        std::string detail;
        std::string spoken;
    } cases[] = {
        {withCadence,
         {300, 330, 250, 80.5},
         {312, HintKind::cadenceUp},
         Style::push,
         "CADENCE UP",
         "90 rpm asked \u00b7 you're on 81",
         "Cadence up. Find 90."},
        {withCadence,
         {300, 330, 250, 101},
         {312, HintKind::cadenceDown},
         Style::info,
         "EASE THE CADENCE",
         "90 rpm asked \u00b7 you're on 101",
         "Ease the cadence back to 90."},
        {five,
         {300, 330, 400, 60, 250, true},
         {315, HintKind::spinUp},
         Style::info,
         "SPIN IT UP",
         "Over 80 rpm makes the load kinder",
         "Spin it up a little. The load's kinder over eighty."},
        {five,
         {300, 330, 287.5},
         {312, HintKind::easeIn},
         Style::info,
         "EASE INTO IT",
         "250 W is the target \u00b7 settle there",
         "Ease into it. Settle at the target."},
        // f = 1.1 exactly is not over 1.1: holdIt, not easeIn.
        {five,
         {300, 330, 275},
         {312, HintKind::holdIt},
         Style::push,
         "HOLD IT",
         "A touch over \u00b7 250 W is plenty",
         "Hold it there. Don't chase more."},
        {steady,
         {60, 100, 210, 90, 175},
         {80, HintKind::holdIt},
         Style::info,
         "STEADY",
         "175 W is the pace today",
         "Steady. Hold the pace you were given."},
        // Halves round away from zero: 187.5 W reads 188.
        {five,
         {300, 330, 150, 90, 187.5},
         {315, HintKind::bringUp},
         Style::push,
         "BRING IT UP",
         "188 W asked \u00b7 you're on 150 W",
         "Bring it up a little, to the target."},
        {steady,
         {60, 100, 140, 90, 175},
         {80, HintKind::bringUp},
         Style::push,
         "BRING IT UP",
         "175 W asked \u00b7 you're on 140 W",
         "Bring it up a little, to the target."},
        {five,
         {600, 630, 200, 90, 125},
         {612, HintKind::easyNow},
         Style::relax,
         "EASY NOW",
         "Recovery \u00b7 under 135 W",
         "Easy now. Let the legs recover."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CoachHints hints{WorkoutCoach(c.workout)};
        const auto given = hintsOf(hints, {c.feed});
        ASSERT_FALSE(given.empty());
        EXPECT_EQ((Heard{given[0].at, given[0].kind}), c.first);
        EXPECT_EQ(given[0].call.style, c.style);
        EXPECT_EQ(given[0].call.text, c.text);
        EXPECT_EQ(given[0].call.detail, c.detail);
        EXPECT_EQ(given[0].call.spoken, c.spoken);
    }
}

TEST(CoachHints, PreviewOfTheNextStep) {
    const auto steady = [](double seconds, double pct) { return workoutStep(Role::steady, seconds, pct); };
    const auto with = [](WorkoutStep step, auto change) {
        change(step);
        return step;
    };
    const WorkoutStep work = workoutStep(Role::work, 300, 1.0);
    const struct Case {
        const char* why;
        WorkoutStep current;          // from 300 s; its own lines at 0 and 150 s are added
        WorkoutStep next;             // without lines of its own, unless the case gives some
        std::optional<double> before; // the preview, this long before the change
    } cases[] = {
        {"a change of target", work, steady(300, 0.75), 22},
        {"its own lines say it", work, with(steady(300, 0.75), [](auto& s) { s.calls = linesAt({0}); }), {}},
        {"too short a step to preview from",
         with(workoutStep(Role::work, 44, 1.0), [](auto& s) { s.calls = linesAt({0}); }),
         steady(300, 0.75),
         {}},
        {"45 s is long enough",
         with(workoutStep(Role::work, 45, 1.0), [](auto& s) { s.calls = linesAt({0}); }), steady(300, 0.75),
         22},
        {"too short a step to preview", work, steady(29, 0.75), {}},
        {"30 s is worth it", work, steady(30, 0.75), 22},
        {"a rest needs no preview", work, workoutStep(Role::rest, 300, 0.5), {}},
        {"nor the cool-down", work, workoutStep(Role::cooldown, 300, 0.5), {}},
        {"0.04 is the same target", work, steady(300, 0.96), {}},
        {"0.05 is another", work, steady(300, 0.95), 22},
        {"the larger end of a ramp is its target", work, workoutStep(Role::ramp, 300, 0.6, 1.0), {}},
        {"a cadence", work, with(steady(300, 1.0), [](auto& s) { s.cadence = 90; }), 22},
        {"free riding", work, with(steady(300, 1.0), [](auto& s) { s.free = true; }), 22},
        {"a heart zone", work, with(steady(300, 1.0), [](auto& s) { s.heartZone = 2; }), 22},
        {"free false is not free", work, with(steady(300, 1.0), [](auto& s) { s.free = false; }), {}},
        // A cue 29 s before the change says it already; one 30 s before does not, but keeps the
        // preview 12 s away.
        {"a cue just before",
         with(work,
              [](auto& s) {
                  s.calls = linesAt({0, 150, 271});
              }),
         steady(300, 0.75),
         {}},
        {"a cue 30 s before",
         with(work,
              [](auto& s) {
                  s.calls = linesAt({0, 150, 270});
              }),
         steady(300, 0.75), 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        WorkoutStep warm = workoutStep(Role::warmup, 300, 0.6);
        warm.calls = linesAt({0, 150});
        WorkoutStep current = c.current;
        if (!current.calls) current.calls = linesAt({0, 150});
        WorkoutStep cool = workoutStep(Role::cooldown, 120, 0.5);
        cool.calls = linesAt({0});
        const WorkoutStep next = c.next;
        CoachHints hints{WorkoutCoach(rideOf({warm, current, next, cool}))};
        const double change = 300 + current.seconds;
        // At the target power: nothing else to say.
        const auto given = hintsOf(hints, {{change - 30, change - 1, 200, 90, 200}});
        if (!c.before) {
            EXPECT_TRUE(given.empty()) << given.front().at;
            continue;
        }
        ASSERT_EQ(given.size(), 1u);
        EXPECT_EQ((Heard{given[0].at, given[0].kind}), (Heard{change - *c.before, HintKind::next}));
        EXPECT_EQ(hints.announced(), std::set<std::int64_t>{1});
        EXPECT_EQ(given[0].call, CoachCall::info("COMING UP", WorkoutCoach::describe(next),
                                                 "Coming up: " + CoachHints::spoken(next) + "."));
    }

    // The preview needs no waiting: it comes on the very first reading that may give it.
    CoachHints hints{WorkoutCoach(rideOf({with(work,
                                               [](auto& s) {
                                                   s.calls = linesAt({0, 150});
                                               }),
                                          steady(300, 0.75)}))};
    const auto first = hints.update({278, 200, 90, 200, false});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->call.detail, "5 min \u00b7 Effort \u00b7 75%");
    EXPECT_EQ(first->call.spoken, "Coming up: 5 minutes effort, at 75 percent.");
}

TEST(CoachHints, HeardKeepsHintsAway) {
    CoachHints hints{WorkoutCoach(fiveMinutes())};
    EXPECT_EQ(hints.lastSaid(), -1000);
    EXPECT_EQ(heard(hints, {{340, 344, 287.5}}), std::vector<Heard>{});
    hints.heard(345);
    hints.heard(300); // never earlier
    EXPECT_EQ(hints.lastSaid(), 345);
    EXPECT_EQ(heard(hints, {{345, 360, 287.5}}), (std::vector<Heard>{{357, HintKind::easeIn}}));
    EXPECT_EQ(hints.lastSaid(), 357);
    EXPECT_EQ(hints.lastHint(), 357);
    EXPECT_EQ(hints.lastByKind(HintKind::easeIn), 357);
    EXPECT_EQ(hints.countInStep(HintKind::easeIn), 1);

    // Made with a later lastSaid, the first hint waits 12 s from it.
    CoachHints late{WorkoutCoach(fiveMinutes()), 350};
    EXPECT_EQ(heard(late, {{340, 370, 287.5}}), (std::vector<Heard>{{362, HintKind::easeIn}}));
}

TEST(CoachHints, SmoothingTimersAndSteps) {
    CoachHints hints{WorkoutCoach(fiveMinutes())};
    EXPECT_FALSE(hints.update({310, 100, 90, 250, false}));
    EXPECT_EQ(hints.smooth(), 100);
    EXPECT_EQ(hints.lastClock(), 310);
    EXPECT_EQ(hints.step(), 1);
    EXPECT_EQ(hints.since(HintKind::bringUp), 310);
    // 10 s later counts as 2 s: a third of the way to the new power.
    hints.update({320, 190, 90, 250, false});
    EXPECT_DOUBLE_EQ(*hints.smooth(), 130);
    // The same time again, or an earlier one, moves nothing but the clock.
    hints.update({320, 1000, 90, 250, false});
    hints.update({315, 1000, 90, 250, false});
    EXPECT_DOUBLE_EQ(*hints.smooth(), 130);
    EXPECT_EQ(hints.lastClock(), 315);
    // At the target the condition breaks and its timer goes.
    hints.update({316, 250, 90, 150, false});
    EXPECT_EQ(hints.since(HintKind::bringUp), std::nullopt);

    // A hint counts in its step; the next step starts its count afresh.
    CoachHints counted{WorkoutCoach(fiveMinutes())};
    ASSERT_EQ(heard(counted, {{340, 348, 287.5}}), (std::vector<Heard>{{348, HintKind::easeIn}}));
    EXPECT_EQ(counted.countInStep(HintKind::easeIn), 1);
    EXPECT_EQ(counted.since(HintKind::easeIn), std::nullopt);
    counted.update({349, 287.5, 90, 250, false});
    EXPECT_EQ(counted.since(HintKind::easeIn), 349);
    counted.update({601, 287.5, 90, 125, false});
    EXPECT_EQ(counted.step(), 2);
    EXPECT_EQ(counted.countInStep(HintKind::easeIn), 0);
    EXPECT_EQ(counted.since(HintKind::easeIn), std::nullopt);
    EXPECT_EQ(counted.lastByKind(HintKind::easeIn), 348); // the ride's memory stays
}

TEST(CoachHints, ReadingsThatChangeNothing) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    const CoachHints::Reading ignored[] = {
        {-1, 287.5, 90, 250, false}, {1020, 287.5, 90, 250, false}, {nan, 287.5, 90, 250, false},
        {344, nan, 90, 250, false},  {344, 287.5, nan, 250, false}, {344, 287.5, 90, nan, false},
        {344, inf, 90, 250, false},  {344, 287.5, 90, -inf, false},
    };
    for (const auto& reading : ignored) {
        CoachHints hints{WorkoutCoach(fiveMinutes())};
        hints.update({340, 287.5, 90, 250, false});
        EXPECT_FALSE(hints.update(reading));
        EXPECT_EQ(hints.smooth(), 287.5);
        EXPECT_EQ(hints.lastClock(), 340);
        EXPECT_EQ(hints.since(HintKind::easeIn), 340);
        // The ride goes on as if the reading never came.
        EXPECT_EQ(heard(hints, {{341, 350, 287.5}}), (std::vector<Heard>{{348, HintKind::easeIn}}));
    }
    CoachHints none{WorkoutCoach(rideOf({}))};
    EXPECT_FALSE(none.update({0, 100, 90, 100, false}));
    EXPECT_EQ(none.lastClock(), std::nullopt);
}

TEST(CoachHints, Spoken) {
    const auto step = [](double seconds, std::string label, double from, double to = -1) {
        WorkoutStep s = workoutStep(Role::work, seconds, from, to);
        s.label = std::move(label);
        return s;
    };
    WorkoutStep threshold = step(300, "Threshold", 1.0);
    threshold.cadence = 90;
    WorkoutStep free = step(60, "Free ride", 1.0);
    free.free = true;
    WorkoutStep zone = step(600, "Endurance", 0.7);
    zone.heartZone = 2;
    const struct {
        WorkoutStep step;
        std::string spoken;
    } cases[] = {
        {threshold, "5 minutes threshold, at 100 percent, 90 r p m"},
        {step(90, "Effort", 1.2), "90 seconds effort, at 120 percent"},
        {step(60, "Effort", 1.2), "1 minute effort, at 120 percent"},
        {step(120, "Effort", 1.2), "2 minutes effort, at 120 percent"},
        {step(30, "Effort", 1.2), "30 seconds effort, at 120 percent"},
        {step(59.9, "Effort", 1.2), "59 seconds effort, at 120 percent"},
        {step(180, "VO\u2082 Max", 1.2), "3 minutes v o 2 max, at 120 percent"},
        {step(180, "Ramp", 0.6, 1.2), "3 minutes ramp, at 120 percent"}, // the larger end
        {step(180, "Tempo", 0.875), "3 minutes tempo, at 88 percent"},   // halves away from zero
        {free, "1 minute free ride, ridden free"},
        {zone, "10 minutes endurance, in heart zone 2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CoachHints::spoken(c.step), c.spoken);
}

TEST(CoachHints, ZoneFactor) {
    const CoachHints::HeartZone zone{130, 145};
    const struct {
        double current, heartRate, dt, expected;
    } cases[] = {
        {1.0, 150, 1, 0.991},   // 5 above: 5 × 0.0012 + 0.003
        {1.0, 120, 1, 1.004},   // 10 below: 10 × 0.0003 + 0.001
        {1.0, 145.5, 1, 1.0},   // not more than 0.5 above
        {1.0, 128, 1, 1.0},     // not more than 3 below
        {1.0, 155, 1, 0.985},   // the fall's cap
        {1.0, 100, 1, 1.004},   // the rise's cap
        {1.0, 150, 2, 0.982},   // per second
        {0.51, 180, 10, 0.5},   // held to 0.5 ...
        {1.249, 100, 10, 1.25}, // ... and 1.25
        {2.0, 140, 1, 1.25},    // inside the zone the factor is still held to the range
    };
    for (const auto& c : cases)
        EXPECT_NEAR(CoachHints::zoneFactor(c.current, c.heartRate, zone, c.dt), c.expected, 1e-12)
            << c.heartRate << " " << c.dt;
}

TEST(CoachHints, KindsByName) {
    const char* names[] = {"next",   "cadenceUp", "cadenceDown", "spinUp",
                           "easeIn", "holdIt",    "bringUp",     "easyNow"};
    ASSERT_EQ(CoachHints::allCases.size(), std::size(names));
    for (std::size_t i = 0; i < std::size(names); ++i) {
        EXPECT_EQ(toRaw(CoachHints::allCases[i]), names[i]);
        EXPECT_EQ(hintKindFromRaw(names[i]), CoachHints::allCases[i]);
    }
    EXPECT_EQ(hintKindFromRaw("HoldIt"), std::nullopt);
    EXPECT_EQ(hintKindFromRaw(""), std::nullopt);
}
