// Riders' stories built whole, in Berlin over the change to summer time, and compared day by day
// with their text dumps under tests/RovanCore/Plans/stories/ (ROVAN_WRITE_GOLDENS=1 writes them).
#include "tests/Common/FileText.hpp"
#include "tests/Common/SourceDir.hpp"
#include "tests/RovanCore/Plans/BuilderFrame.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using namespace rovantest::plans;

namespace {

// Stories count days from this Monday: day 0 is 15 March and day 13 is Sunday the 28th, which has
// only 23 hours. Up to day 13, march15 + n * 86,400 is a local midnight; from day 14 on the same
// sum is 01:00, so a later midnight has to come from the calendar.
constexpr double march15 = 1'805'065'200; // Monday 15 March 2027, 00:00 in Berlin; summer time from the 28th

// Prints Berlin time with the hour, so a day that drifts off midnight over the clock change shows
// up in a golden as 01:00 or 23:00. A time the calendar cannot split prints "?" instead of ending
// the dump.
std::string dateText(double t) {
    const auto c = berlin()->components(t);
    if (!c) return "?";
    char out[32];
    std::snprintf(out, sizeof out, "%04lld-%02d-%02d %02d:%02d", static_cast<long long>(c->year), c->month,
                  c->day, c->hour, c->minute);
    return out;
}

// The goldens hold raw values, so changing one alters the dump of each story that uses the kind.
std::string kindText(PlanKind k) {
    return std::string(k.rawValue());
}

// One decimal keeps floating-point noise out of the goldens, but also hides a change too small to
// move that decimal.
std::string number(double v) {
    char out[32];
    std::snprintf(out, sizeof out, "%.1f", v);
    return out;
}

// The fields change meaning with the kind: date is the day left for moved, but the day the
// threshold was set for testNotNeeded. was has to be set for restForForm and backFromBreak, which
// dereference it; retestAdded may lack it and prints "none".
std::string adaptationText(const PlanAdaptation& a) {
    using A = PlanAdaptation::Kind;
    // Indexed by the value of why, so the words must stand in the order of its enumerators.
    static const char* reasons[] = {"missed", "tired", "rider"};
    switch (a.kind) {
    case A::moved:
        return "moved from " + dateText(a.date) + " (" + reasons[static_cast<int>(a.why)] + ")";
    case A::easedForForm:
        return "eased for form " + number(a.form);
    case A::restForForm:
        return "rest for form " + number(a.form) + " was " + kindText(*a.was) + " moved to " +
               (a.movedTo ? dateText(*a.movedTo) : std::string("none"));
    case A::backFromBreak:
        return "back from a break of " + std::to_string(a.days) + " days, was " + kindText(*a.was);
    case A::testNotNeeded:
        return "test not needed, threshold set " + dateText(a.date);
    case A::retestAdded:
        return "retest " + std::to_string(a.days) + " days on, was " + (a.was ? kindText(*a.was) : "none");
    }
    return "?";
}

// Writes one line for each day, with or without a session, so a session that changes days shows as
// a change on both lines. Parts that are absent are left out, except the workout, which prints as
// "none".
std::string dump(const PlanSchedule& s) {
    // Indexed by the status kind's value: a kind added or reordered there needs the same change
    // here, or days print under the wrong word.
    static const char* statuses[] = {"moved", "rest", "before", "planned",
                                     "today", "done", "missed", "skipped"};
    std::string out;
    for (const PlanDay& d : s.days()) {
        out += dateText(d.date) + " " + statuses[static_cast<int>(d.status.kind)];
        if (d.status.is(Kind::moved)) out += " to " + dateText(d.status.to);
        if (d.session) {
            const PlanSession& x = *d.session;
            out += " | " + kindText(x.kind) + " " + std::to_string(x.minutes) + " min" +
                   (x.isLong ? " long" : "") + " workout " + (x.workout ? x.workout->id : "none") + " tss " +
                   number(x.tss);
            // bias is a fraction, so -0.05 prints as "bias -5.0%"; zero prints nothing.
            if (x.bias != 0) out += " bias " + number(x.bias * 100) + "%";
            if (x.raceable) out += " raceable";
            for (const PlanAdaptation& a : x.adaptations)
                out += " | " + adaptationText(a);
            if (x.race)
                out += " | offer " + std::string(wireName(x.race->event.mode)) + " at " +
                       dateText(x.race->start()) + ", " + std::to_string(x.race->minutes) + " min";
        }
        out += "\n";
    }
    return out;
}

void expectGolden(const std::string& text, const std::string& name) {
    const std::string golden = rovantest::sourceDir() + "/tests/RovanCore/Plans/stories/" + name + ".txt";
    // Only the exact value "1" writes. That run compares nothing and passes, so the written file
    // has to be read through, and a run without the variable does the real check.
    if (const char* write = std::getenv("ROVAN_WRITE_GOLDENS"); write && std::string(write) == "1") {
        rovantest::writeText(golden, text);
        return;
    }
    EXPECT_EQ(text, rovantest::fileText(golden)) << golden;
}

PlanSessionSpec spec(PlanKind kind, double share, bool isLong = false, bool race = false) {
    PlanSessionSpec s;
    s.kind = kind;
    s.share = share;
    s.isLong = isLong;
    s.race = race;
    return s;
}

TrainingPlan threeWeeks() {
    TrainingPlan p;
    p.id = "story";
    p.name = "Story";
    for (const char* phase : {"Base", "Build", "Build"}) {
        PlanWeek w;
        w.phase = phase;
        // The shares add up to 4.5, so 6 hours a week give 80 minutes a share (360 / 4.5) before
        // rounding, limits and the choice of a workout. Only the threshold session is marked for a
        // race.
        w.sessions = {spec(K::threshold, 1, false, true), spec(K::vo2, 1), spec(K::endurance, 2, true),
                      spec(K::recovery, 0.5)};
        p.weeks.push_back(w);
    }
    return p;
}

const PlanWorkoutList& library() {
    // Arguments are id, name, kind, minutes and stress. The list has no endurance, recovery or
    // test workout; the ramp test comes from PlanWorkout::rampTest().
    static const PlanWorkoutList list{{PlanWorkout("thr-60", "Threshold 60", "threshold", 60, 70),
                                       PlanWorkout("thr-35", "Threshold 35", "threshold", 35, 42),
                                       PlanWorkout("vo2-45", "VO2 45", "vo2", 45, 55),
                                       PlanWorkout("ss-50", "Sweet spot 50", "sweet-spot", 50, 52)}};
    return list;
}

TrainingRide rideAt(double when, double tss, std::int64_t minutes, std::optional<std::string> workout = {}) {
    TrainingRide r;
    r.date = when;
    r.tss = tss;
    r.minutes = minutes;
    r.workoutID = std::move(workout);
    return r;
}

} // namespace

TEST(PlanScheduleStories, BackFromATenDayBreak) {
    // Rides Monday, Wednesday, Friday and Sunday of the first week, then nothing until Wednesday
    // 31 March, after the clocks went forward.
    const double hour = 3600, day = 86'400;
    const PlanEnrolment e("story", march15 + 8 * hour, {1, 3, 5, 7}, 6, std::nullopt, 18, 250);
    // The last ride is on day 6, Sunday 21 March, ten days before the 31st. These days all precede
    // the clock change, so plain multiples of day give the intended hours.
    const std::vector<TrainingRide> rides{rideAt(march15 + 18 * hour, 70, 60, "thr-60"),
                                          rideAt(march15 + 2 * day + 18 * hour, 55, 45, "vo2-45"),
                                          rideAt(march15 + 4 * day + 18 * hour, 30, 40),
                                          rideAt(march15 + 6 * day + 10 * hour, 110, 150)};
    FixedFitness fitness;
    fitness.formOfDay = -5;
    // Written as an absolute time because march15 + 16 * day + 9 * hour would be 10:00, after the
    // hour lost on the 28th.
    const double now = 1'806'476'400; // Wednesday 31 March 2027, 09:00 in Berlin
    const PlanSchedule s(threeWeeks(), e, library(), fitness, rides, NoRaces(), now, berlin());
    expectGolden(dump(s), "back-from-a-break");
}

TEST(PlanScheduleStories, MissesMovesAndSkips) {
    // Training Tuesday, Thursday, Saturday and Sunday. In the second week the rider misses Tuesday's
    // threshold, moves Thursday's VO2 to Friday and skips Sunday's recovery; today is Monday 29 March.
    const double hour = 3600, day = 86'400;
    PlanEnrolment e("story", march15 + 8 * hour, {2, 4, 6, 7}, 6, std::nullopt, 18, 250);
    // Changes carry a time of day, not a midnight. The move takes day 10, Thursday 25 March, to
    // day 11, and the vo2-45 ride of day 11 is the moved session being ridden.
    e.changes = {
        PlanChange{march15 + 10 * day + 7 * hour, PlanChange::Action::move(march15 + 11 * day + 9 * hour)},
        PlanChange{march15 + 12 * day + 20 * hour, PlanChange::Action::skip()}};
    const std::vector<TrainingRide> rides{rideAt(march15 + day + 18 * hour, 70, 60, "thr-60"),
                                          rideAt(march15 + 3 * day + 18 * hour, 55, 45, "vo2-45"),
                                          rideAt(march15 + 5 * day + 10 * hour, 110, 150),
                                          rideAt(march15 + 11 * day + 18 * hour, 55, 45, "vo2-45"),
                                          rideAt(march15 + 12 * day + 10 * hour, 100, 140)};
    FixedFitness fitness;
    fitness.formOfDay = -5;
    // The 14 days end at 01:00 summer time, so 8 more hours make it 09:00.
    const double now = march15 + 14 * day + 8 * hour; // Monday 29 March, summer time
    const PlanSchedule s(threeWeeks(), e, library(), fitness, rides, NoRaces(), now, berlin());
    expectGolden(dump(s), "misses-moves-and-skips");
}

TEST(PlanScheduleStories, TiredWithAnOldThreshold) {
    // The threshold was set 60 days before Tuesday 30 March; the rider rode every training day.
    // Built on Tuesday with form -25: a retest today over the threshold session, which moves, and
    // the test turned to rest. The rider rides the ramp test on Wednesday anyway, which sets the
    // threshold; built on Thursday with form -25, the VO2 session is eased. A scratch race at 18:30
    // and a time trial at 17:00 every day.
    const double hour = 3600, day = 86'400;
    const PlanEnrolment e("story", march15 + 8 * hour, {2, 4, 6, 7}, 6, std::nullopt, 18, 250);
    std::vector<TrainingRide> rides;
    // These are the Tuesdays, Thursdays, Saturdays and Sundays of the first two weeks. addingDays
    // finds each midnight, and the 18 hours are elapsed time: on the 28th they end at 19:00, still
    // on the same day.
    for (const std::int64_t n : {1, 3, 5, 6, 8, 10, 12, 13})
        rides.push_back(rideAt(berlin()->addingDays(n, march15).value() + 18 * hour, 80, 70));
    FixedFitness fitness;
    // Day 15 less 60 days is 29 January, at noon.
    fitness.setOn = march15 + 15 * day - 60 * day + 12 * hour;
    FixedRaces races;
    for (std::int64_t n = 0; n < 21; ++n) {
        const double start = *berlin()->addingDays(n, march15);
        PlanRace scratch, tt;
        scratch.event.mode = RideMode::scratch;
        scratch.event.start = start + 18.5 * hour;
        scratch.minutes = 50;
        tt.event.mode = RideMode::timeTrial;
        tt.event.start = start + 17 * hour;
        tt.minutes = 40;
        // The key is the exact midnight that addingDays returns. A key of march15 + n * day would
        // be an hour off from day 14 on.
        races.byDay[start] = {tt, scratch};
    }
    std::string text;
    // Each pass builds a schedule from nothing. What carries over is the ride list and the
    // fitness, so the second build sees Wednesday's test as history, and both dumps go into one
    // golden under their own headings.
    for (const std::int64_t n : {15, 17}) {
        const double form = -25;
        fitness.formOfDay = form;
        if (n == 17) {
            const double wednesday = *berlin()->addingDays(16, march15) + 18 * hour;
            rides.push_back(rideAt(wednesday, 25, 25, PlanWorkout::rampTest().id));
            // The threshold counts as set when the 25-minute test ends, at 18:25 on Wednesday.
            fitness.setOn = wednesday + 25 * 60;
        }
        const double now = *berlin()->addingDays(n, march15) + 9 * hour;
        const PlanSchedule s(threeWeeks(), e, library(), fitness, rides, races, now, berlin());
        text += "built " + dateText(now) + ", form " + number(form) + "\n" + dump(s);
    }
    expectGolden(text, "tired-with-an-old-threshold");
}
