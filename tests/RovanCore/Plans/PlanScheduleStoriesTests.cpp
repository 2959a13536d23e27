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

constexpr double march15 = 1'805'065'200; // Monday 15 March 2027, 00:00 in Berlin; summer time from the 28th

std::string dateText(double t) {
    const auto c = berlin()->components(t);
    if (!c) return "?";
    char out[32];
    std::snprintf(out, sizeof out, "%04lld-%02d-%02d %02d:%02d", static_cast<long long>(c->year), c->month,
                  c->day, c->hour, c->minute);
    return out;
}

std::string kindText(PlanKind k) {
    return std::string(k.rawValue());
}

std::string number(double v) {
    char out[32];
    std::snprintf(out, sizeof out, "%.1f", v);
    return out;
}

std::string adaptationText(const PlanAdaptation& a) {
    using A = PlanAdaptation::Kind;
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

std::string dump(const PlanSchedule& s) {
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
        w.sessions = {spec(K::threshold, 1, false, true), spec(K::vo2, 1), spec(K::endurance, 2, true),
                      spec(K::recovery, 0.5)};
        p.weeks.push_back(w);
    }
    return p;
}

const PlanWorkoutList& library() {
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
    const std::vector<TrainingRide> rides{rideAt(march15 + 18 * hour, 70, 60, "thr-60"),
                                          rideAt(march15 + 2 * day + 18 * hour, 55, 45, "vo2-45"),
                                          rideAt(march15 + 4 * day + 18 * hour, 30, 40),
                                          rideAt(march15 + 6 * day + 10 * hour, 110, 150)};
    FixedFitness fitness;
    fitness.formOfDay = -5;
    const double now = 1'806'476'400; // Wednesday 31 March 2027, 09:00 in Berlin
    const PlanSchedule s(threeWeeks(), e, library(), fitness, rides, NoRaces(), now, berlin());
    expectGolden(dump(s), "back-from-a-break");
}
