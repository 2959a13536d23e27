// The schedule's frame and week layout: day numbers and statuses, the queries, pick, the stress
// estimate, put, lengths, the placement (also against a python brute force over 10,000 random
// weeks), and stored enrolments that the builder holds to sane values.
#include "RovanCore/Plans/PlanScheduleBuilder.hpp"
#include "RovanCore/Support/LocalCalendar.hpp"
#include "tests/Common/PythonJSON.hpp"
#include "tests/RovanCore/Plans/BerlinCalendar.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <random>

using namespace rovancore;

namespace {

using PK = PlanKind;
using Kind = PlanDay::Status::Kind;
using Builder = PlanSchedule::Builder;

// Counted from firstMonday, multiples of this are Berlin midnights up to day 111, Sunday 28 March
// 2027. Later sums land at 01:00, so tests reaching past that day compare with the schedule's own
// dates.
constexpr double secondsADay = 86'400;
constexpr double firstMonday = 1'796'598'000; // Monday 7 December 2026, 00:00 in Berlin

using rovantest::berlin;

// An empty id leaves the ride's id unset, so a test that reads ids back has to give one.
TrainingRide planRide(double date, double tss, std::string id = {}) {
    TrainingRide r;
    r.date = date;
    r.tss = tss;
    if (!id.empty()) r.id = std::move(id);
    return r;
}

PlanSessionSpec spec(PlanKind kind, double share = 1, bool isLong = false) {
    PlanSessionSpec s;
    s.kind = kind;
    s.share = share;
    s.isLong = isLong;
    return s;
}

PlanWeek week(std::string phase, std::vector<PlanSessionSpec> specs, double load = 1) {
    PlanWeek w;
    w.phase = std::move(phase);
    w.load = load;
    w.sessions = std::move(specs);
    return w;
}

// Each week has two sessions, and the default enrolment has three riding days, so one riding day
// stays free. The phases W0, W1 and so on tell which plan week a laid-out week came from, also
// when the plan repeats.
TrainingPlan plan(std::int64_t weeks, bool repeats = false) {
    TrainingPlan p;
    p.id = "test-plan";
    p.name = "Test plan";
    p.repeats = repeats;
    for (std::int64_t i = 0; i < weeks; ++i)
        p.weeks.push_back(week("W" + std::to_string(i), {spec(PK::threshold), spec(PK::endurance, 2, true)}));
    return p;
}

// The id matches the one plan() gives. 250 is the threshold power at enrolment, against which
// ftpChanged() compares the current one.
PlanEnrolment enrolment(double start, std::vector<std::int64_t> days = {2, 4, 6}, double hours = 6) {
    return PlanEnrolment("test-plan", start, std::move(days), hours, std::nullopt, 18, 250);
}

PlanWorkout workout(std::string id, std::string kind, std::int64_t minutes, double tss = 50) {
    return PlanWorkout(std::move(id), id, std::move(kind), minutes, tss);
}

struct Inputs {
    PlanWorkoutList library;
    RideFitness fitness{{}, 250, berlin()};
    NoRaces races;
};

// For tests that need no workouts, races or ride-based fitness. library and fitness end with this
// call while the tests go on to query the schedule, so the schedule must not refer to them.
PlanSchedule build(const TrainingPlan& p, const PlanEnrolment& e, double now,
                   const std::vector<TrainingRide>& rides = {}, double ftp = 250) {
    const PlanWorkoutList library;
    const RideFitness fitness({}, ftp, berlin());
    return PlanSchedule(p, e, library, fitness, rides, NoRaces(), now, berlin());
}

// Gives the kinds of one week in day order, Monday first, so a whole week compares in one
// expectation.
std::vector<Kind> statuses(const PlanScheduleWeek& w) {
    std::vector<Kind> out;
    for (const PlanDay& d : w.days)
        out.push_back(d.status.kind);
    return out;
}

} // namespace

// With no weeks each query has to answer with nothing instead of indexing into an empty list. A
// plan that does not repeat counts as finished at once, while a repeating one never finishes, even
// when empty.
TEST(PlanSchedule, AnEmptyPlan) {
    for (const bool repeats : {false, true}) {
        TrainingPlan p = plan(0, repeats);
        const PlanSchedule s = build(p, enrolment(firstMonday), firstMonday + 3 * secondsADay);
        EXPECT_TRUE(s.weeks().empty());
        EXPECT_TRUE(s.days().empty());
        EXPECT_FALSE(s.next());
        EXPECT_FALSE(s.todayDay());
        EXPECT_FALSE(s.currentWeek());
        EXPECT_FALSE(s.progress(firstMonday));
        EXPECT_FALSE(s.notStarted());
        EXPECT_EQ(s.isFinished(), !repeats);
    }
}

TEST(PlanSchedule, NumberingAndStatuses) {
    // Sunday 13 December start: the first week has one day from the start.
    const PlanSchedule sunday = build(plan(2), enrolment(firstMonday + 6 * secondsADay + 5 * 3600, {1, 3, 7}),
                                      firstMonday + 6 * secondsADay);
    ASSERT_EQ(sunday.weeks().size(), 2u);
    EXPECT_EQ(sunday.weeks()[0].start, firstMonday);
    EXPECT_EQ(statuses(sunday.weeks()[0]),
              (std::vector<Kind>{Kind::before, Kind::before, Kind::before, Kind::before, Kind::before,
                                 Kind::before, Kind::today}));
    EXPECT_FALSE(sunday.weeks()[0].days[0].session); // a session never shows before the start
    EXPECT_TRUE(sunday.weeks()[0].days[0].isRidingDay);
    EXPECT_FALSE(sunday.notStarted());

    // Monday start, today Wednesday: Tuesday missed, Thursday and Saturday ahead.
    const PlanSchedule mon =
        build(plan(1), enrolment(firstMonday + 3600), firstMonday + 2 * secondsADay + 3600);
    // Tuesday's threshold missed, Thursday free, the long ride on Saturday.
    EXPECT_EQ(statuses(mon.weeks()[0]), (std::vector<Kind>{Kind::rest, Kind::missed, Kind::rest, Kind::rest,
                                                           Kind::rest, Kind::planned, Kind::rest}));
    EXPECT_TRUE(mon.weeks()[0].days[3].isRidingDay);
    // Weekdays run from 1 for Monday to 7 for Sunday, while indexes into days start at 0: Saturday
    // is weekday 6 and days[5].
    EXPECT_EQ(mon.next()->weekday, 6);
    EXPECT_EQ(mon.currentWeek(), 0);
    // Wednesday has no session, so its status is rest and not today; todayDay() still finds it, so
    // it cannot go by the status.
    EXPECT_EQ(mon.todayDay()->weekday, 3);

    // A future start: nothing missed, not started until the start day.
    const PlanSchedule future =
        build(plan(2), enrolment(firstMonday + 7 * secondsADay), firstMonday - 3 * secondsADay);
    EXPECT_TRUE(future.notStarted());
    // The start is Wednesday 16 December. On that day the plan has started; on the Tuesday before
    // it has not, although that Tuesday already lies in the first week's frame.
    EXPECT_FALSE(
        build(plan(2), enrolment(firstMonday + 9 * secondsADay), firstMonday + 9 * secondsADay).notStarted());
    EXPECT_TRUE(
        build(plan(2), enrolment(firstMonday + 9 * secondsADay), firstMonday + 8 * secondsADay).notStarted());
    for (const PlanDay& d : future.days())
        EXPECT_NE(d.status.kind, Kind::missed);
    EXPECT_EQ(future.days().front().date, firstMonday + 7 * secondsADay);
}

TEST(PlanSchedule, RidesOnDays) {
    // Ride "a" is listed before "b" although it was ridden an hour later, which shows that rides
    // on a day keep the caller's order and are not sorted by time. The two outer rides fall on
    // either side of the 14 days laid out.
    const std::vector<TrainingRide> rides{planRide(firstMonday - 2 * secondsADay, 40, "before"),
                                          planRide(firstMonday + 1 * secondsADay + 9 * 3600, 60, "a"),
                                          planRide(firstMonday + 1 * secondsADay + 8 * 3600, 30, "b"),
                                          planRide(firstMonday + 30 * secondsADay, 99, "after")};
    const PlanSchedule s = build(plan(2), enrolment(firstMonday), firstMonday + 3 * secondsADay, rides);
    std::vector<std::string> ids;
    for (const PlanDay& d : s.days())
        for (const TrainingRide& r : d.rides)
            ids.push_back(*r.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "b"})); // given order; before and after left out
    EXPECT_EQ(s.weeks()[0].days[1].stress(), 90);

    const PlanWorkoutList library;
    const RideFitness fitness({}, 250, berlin());
    const TrainingPlan p = plan(2);
    // Starts on Wednesday with Tuesday already ridden, to look at the builder's own numbers before
    // they become dates.
    const Builder b(p, enrolment(firstMonday + 2 * secondsADay), library, fitness, rides, NoRaces(),
                    firstMonday + 3 * secondsADay, berlin());
    // Day numbers count from 0 at the Monday of the start's week, so Wednesday is 2 and Thursday
    // is 3.
    EXPECT_EQ(b.startN, 2);
    EXPECT_EQ(b.todayN, 3);
    EXPECT_EQ(b.lastRideN, 1);      // the ride before the start counts too; the later one does not
    EXPECT_FALSE(b.rides.count(1)); // before the start: on no day
}

TEST(PlanSchedule, ARepeatingPlanReachesNextWeek) {
    TrainingPlan p = plan(4, true);
    // Day 100 is Wednesday 17 March, in week 14 (100 / 7). The layout runs one week past the
    // current one, so weeks 0 to 15 make 16.
    const PlanSchedule s = build(p, enrolment(firstMonday), firstMonday + 100 * secondsADay + 3600);
    ASSERT_EQ(s.weeks().size(), 16u);
    // Week 15 takes plan week 15 % 4 = 3.
    EXPECT_EQ(s.weeks()[15].phase, "W3");
    EXPECT_EQ(*s.currentWeek(), 14);
    EXPECT_FALSE(s.isFinished());
    // Across the March clock change the weeks still start on Mondays at midnight.
    EXPECT_EQ(s.weeks()[15].start, s.weeks()[15].days[0].date);
    // progress() still answers in the last minute of Monday. week counts on through the repeats,
    // so it can exceed weeks, which is the length of one pass: 16 and 4 here.
    const auto progress = s.progress(s.weeks()[15].start + 23 * 3600 + 59 * 60);
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->week, 16);
    EXPECT_EQ(progress->weeks, 4);
    EXPECT_FALSE(s.progress(s.weeks()[15].start + 2 * secondsADay)); // a Wednesday
    // With the start still ahead there is no current week to reach past, and one full pass is laid
    // out.
    EXPECT_EQ(build(p, enrolment(firstMonday + 20 * secondsADay), firstMonday).weeks().size(),
              4u); // a future start
}

// A repeating plan begun long ago (a start of 0 is what a default or damaged record holds): the
// bound on the weeks laid out counts back from the week after the current one.
TEST(PlanSchedule, ARepeatingPlanBegunLongAgoStillHasToday) {
    const double now = firstMonday + 3 * secondsADay + 3600; // a Thursday
    // A start of 0 lies about 2,970 weeks before now, and the second start about 2,087. Both are
    // well over the 1,044 weeks allowed, so the early weeks have to be dropped.
    for (const double start : {0.0, firstMonday - 40 * 365.25 * secondsADay}) {
        SCOPED_TRACE(start);
        const PlanSchedule s = build(plan(4, true), enrolment(start), now);
        ASSERT_FALSE(s.weeks().empty());
        EXPECT_LE(s.weeks().size(), 1'044u);
        const auto today = s.todayDay();
        ASSERT_TRUE(today);
        EXPECT_TRUE(berlin()->isSameDay(today->date, now));
        ASSERT_TRUE(s.currentWeek());
        // index is the week's number since the start, not its place in weeks(). The two differ
        // once early weeks are dropped, and currentWeek() speaks in the same numbers.
        EXPECT_EQ(s.weeks().back().index, *s.currentWeek() + 1) << "reaches the week after this one";
        ASSERT_TRUE(s.next());
        EXPECT_GE(s.next()->date, berlin()->startOfDay(now).value_or(now));
        EXPECT_FALSE(s.isFinished());
        // The weeks laid out follow each other, each on its plan week.
        for (std::size_t i = 1; i < s.weeks().size(); ++i)
            ASSERT_EQ(s.weeks()[i].index, s.weeks()[i - 1].index + 1);
        // Dropping weeks must not shift the plan: the phase still follows from the number counted
        // from the true start.
        for (const PlanScheduleWeek& w : s.weeks())
            ASSERT_EQ(w.phase, "W" + std::to_string(w.index % 4));
    }
    // A ride of today counts, one of a week no longer laid out is listed nowhere.
    const PlanSchedule ridden =
        build(plan(4, true), enrolment(0), now, {planRide(now - 3600, 80), planRide(86'400 * 10, 80)});
    EXPECT_EQ(ridden.todayDay()->rides.size(), 1u);
    std::size_t listed = 0;
    for (const PlanDay& d : ridden.days())
        listed += d.rides.size();
    EXPECT_EQ(listed, 1u);
}

TEST(PlanSchedule, WeekFiguresAndFinish) {
    // Built by hand, so that one week can hold seven different statuses and the sums can be
    // checked apart from the builder.
    PlanScheduleWeek w;
    PlanSession session;
    session.tss = 50;
    const auto dayWith = [&](Kind kind, bool withSession, std::vector<TrainingRide> rides) {
        PlanDay d;
        d.status = PlanDay::Status::of(kind);
        if (withSession) d.session = session;
        d.rides = std::move(rides);
        return d;
    };
    w.days = {dayWith(Kind::before, false, {planRide(0, 100)}),
              dayWith(Kind::done, true, {planRide(0, 45)}),
              dayWith(Kind::skipped, true, {planRide(0, 20)}),
              dayWith(Kind::missed, true, {}),
              dayWith(Kind::moved, true, {}),
              dayWith(Kind::today, true, {}),
              dayWith(Kind::rest, false, {planRide(0, 5)})};
    // Planned are the done, missed and today's sessions. A skipped session no longer counts, and a
    // moved one counts on the day it went to, so counting it here too would double it.
    EXPECT_EQ(w.sessionsPlanned(), 3);
    EXPECT_EQ(w.sessionsDone(), 1);
    // Three planned sessions of 50 each.
    EXPECT_EQ(w.stressPlanned(), 150);
    // 45 + 20 + 5: stress done goes by rides, whether or not the day's session counts as planned.
    EXPECT_EQ(w.stressDone(), 70); // the skipped and rest days' rides too, never before the start

    // One minute into the Monday after the last week the plan is finished; one minute into its
    // last Sunday it is not, even though that day has no session.
    const PlanSchedule last = build(plan(1), enrolment(firstMonday), firstMonday + 7 * secondsADay + 60);
    EXPECT_TRUE(last.isFinished());
    EXPECT_FALSE(last.next());
    EXPECT_FALSE(build(plan(1), enrolment(firstMonday), firstMonday + 6 * secondsADay + 60).isFinished());

    // The change counts from a full watt in either direction. Comparing rounded values would fail
    // here, since 250.99 rounds to 251, and so would comparing truncated ones, since 249.01
    // becomes 249.
    for (const auto& [ftp, changed] : std::vector<std::pair<double, bool>>{
             {250.99, false}, {249.01, false}, {251, true}, {249, true}, {250, false}})
        EXPECT_EQ(build(plan(1), enrolment(firstMonday), firstMonday, {}, ftp).ftpChanged(), changed) << ftp;
}

// pick() turns a wanted kind and length into a workout, a free ride or another kind. The minutes
// it returns are those of the workout found, and the wanted ones only when there is none.
TEST(PlanScheduleBuilder, Pick) {
    // For 60 minutes of endurance the 45-minute workout, 15 away, is accepted and the session
    // shrinks to 45. With 40 minutes, 20 away, no workout fits and the session stays a free ride
    // of 60.
    const std::vector<PlanWorkout> endurance4590{workout("e45", "endurance", 45),
                                                 workout("e90", "endurance", 90)};
    const std::vector<PlanWorkout> endurance4090{workout("e40", "endurance", 40),
                                                 workout("e90", "endurance", 90)};
    // Kept out of order of length on purpose of the cases: for 60 minutes the 60 and the 62 take
    // turns by week number, while the 75 comes up only when pinned.
    const std::vector<PlanWorkout> threshold{workout("t75", "threshold", 75), workout("t62", "threshold", 62),
                                             workout("t60", "threshold", 60)};
    struct Case {
        const char* why;
        PlanKind kind;
        std::int64_t minutes;
        std::optional<std::string> pinned;
        std::int64_t week;
        std::vector<PlanWorkout> library;
        Builder::Pick expected;
    };
    // A pinned id wins whatever its length, and an unknown one is ignored. With an empty library
    // cadence can be ridden free, vo2 turns into free endurance, and a test still gets the
    // built-in ramp test of 25 minutes. When other workouts exist, vo2 falls back to threshold
    // before endurance.
    const std::vector<Case> cases{
        {"45/90", PK::endurance, 60, std::nullopt, 0, endurance4590, {PK::endurance, endurance4590[0], 45}},
        {"40/90: free", PK::endurance, 60, std::nullopt, 0, endurance4090, {PK::endurance, std::nullopt, 60}},
        {"week 0", PK::threshold, 60, std::nullopt, 0, threshold, {PK::threshold, threshold[2], 60}},
        {"week 1", PK::threshold, 60, std::nullopt, 1, threshold, {PK::threshold, threshold[1], 62}},
        {"week 2", PK::threshold, 60, std::nullopt, 2, threshold, {PK::threshold, threshold[2], 60}},
        {"pinned", PK::threshold, 60, "t75", 0, threshold, {PK::threshold, threshold[0], 75}},
        {"pinned missing", PK::threshold, 60, "nope", 1, threshold, {PK::threshold, threshold[1], 62}},
        {"empty: rideable", PK::cadence, 50, std::nullopt, 0, {}, {PK::cadence, std::nullopt, 50}},
        {"empty: endurance", PK::vo2, 50, std::nullopt, 0, {}, {PK::endurance, std::nullopt, 50}},
        {"empty: test", PK::test, 50, std::nullopt, 0, {}, {PK::test, PlanWorkout::rampTest(), 25}},
        {"fallback", PK::vo2, 60, std::nullopt, 0, threshold, {PK::threshold, threshold[2], 60}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Builder::pick(c.kind, c.minutes, c.pinned, c.week, c.library), c.expected) << c.why;
}

TEST(PlanScheduleBuilder, StressAndPut) {
    // The estimate is hours * intensity² * 100, with 0.8 for tempo: 0.8 * 0.8 * 100. The exact
    // comparison, last digit included, also pins the order of the multiplications.
    EXPECT_EQ(Builder::estimatedStress(PK::tempo, 60), 64.00000000000001);
    // Half an hour at 0.55: 0.5 * 30.25. Line by line the intensity depends on the kind alone, so
    // the threshold case is 1.5 hours at 0.85, 1.5 * 72.25.
    EXPECT_NEAR(Builder::estimatedStress(PK::recovery, 30), 15.125, 1e-9);
    EXPECT_NEAR(Builder::estimatedStress(PK::threshold, 90), 108.375, 1e-9);

    const PlanWorkoutList library;
    const RideFitness fitness({}, 250, berlin());
    const TrainingPlan p = plan(1);
    // The constructor has already laid out the week, so put() meets a session on Tuesday. Now is
    // Thursday, day 3.
    Builder b(p, enrolment(firstMonday), library, fitness, {}, NoRaces(), firstMonday + 3 * secondsADay,
              berlin());
    PlanSession extra;
    extra.kind = PK::recovery;
    // A stored status would win over the one worked out from the date. If put() left it in place,
    // today's new session would come out as planned.
    b.slots[3].status = PlanDay::Status::of(Kind::planned);
    b.put(extra, 3); // today: the stored status goes
    b.put(extra, 1); // a past day
    b.put(extra, 5);
    // Statuses are worked out here from the day's place relative to today: a past session without
    // a ride is missed, one ahead is planned.
    const auto weeks = b.weeks();
    EXPECT_EQ(weeks[0].days[3].status.kind, Kind::today);
    EXPECT_EQ(weeks[0].days[1].status.kind, Kind::missed);
    EXPECT_EQ(weeks[0].days[5].status.kind, Kind::planned);
    // put() keeps the session it replaces as displaced, so the day can still tell what stood
    // there; a day it did not touch has none.
    ASSERT_TRUE(weeks[0].days[1].displaced); // Tuesday's laid-out session
    EXPECT_EQ(weeks[0].days[1].session->kind, PK::recovery);
    EXPECT_FALSE(weeks[0].days[2].displaced);
}

// Tests take their fixed length first. The rest of the time is split by share, rounded to 5
// minutes and held to limits, so the lengths need not add up to the time given.
TEST(PlanScheduleBuilder, Lengths) {
    PlanSessionSpec pinned = spec(PK::endurance);
    // The range overrides the share: alone in the week this session would get all 300 minutes, and
    // is held to 70.
    pinned.minutes = ClosedRange<std::int64_t>{20, 70};
    PlanSessionSpec test = spec(PK::test);
    PlanSessionSpec pinnedTest = spec(PK::test);
    pinnedTest.workout = "t40";
    const std::vector<PlanWorkout> library{workout("t40", "test", 40)};
    struct Case {
        const char* why;
        std::vector<PlanSessionSpec> specs;
        double minutes;
        std::vector<std::int64_t> expected;
    };
    // In the first case a share is 360 / 4 = 90 minutes, and recovery is cut from 90 to 60. A
    // share of 0 still gives a usable session, 30 minutes for tempo and 20 for recovery. In the
    // last case the test's 25 minutes exceed the 10 available, and tempo again gets its least, 30,
    // not a negative length.
    const std::vector<Case> cases{
        {"180/90/60", {spec(PK::endurance, 2), spec(PK::sweetSpot), spec(PK::recovery)}, 360, {180, 90, 60}},
        {"72.5 up", {spec(PK::tempo)}, 72.5, {75}},
        {"72.4 down", {spec(PK::tempo)}, 72.4, {70}},
        {"tests only", {test, pinnedTest}, 600, {25, 40}},
        {"share 0", {spec(PK::tempo, 0), spec(PK::recovery, 0), test}, 300, {30, 20, 25}},
        {"tests first", {test, spec(PK::tempo)}, 100, {25, 75}},
        {"pinned range", {pinned}, 300, {70}},
        {"nothing left", {test, spec(PK::tempo)}, 10, {25, 30}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Builder::lengths(c.specs, c.minutes, library), c.expected) << c.why;
}

TEST(PlanScheduleBuilder, LayOut) {
    // Five planned sessions, three days: the first two and the week's test.
    TrainingPlan p;
    p.weeks = {week(
        "A", {spec(PK::threshold), spec(PK::endurance), spec(PK::tempo), spec(PK::vo2), spec(PK::test)})};
    // Now is the day before the start, so each session laid out is still ahead and no status hides
    // one.
    const PlanSchedule five = build(p, enrolment(firstMonday, {2, 4, 6}), firstMonday - secondsADay);
    std::vector<std::string> kinds;
    for (const PlanDay& d : five.days())
        if (d.session) kinds.emplace_back(d.session->kind.rawValue());
    EXPECT_EQ(kinds.size(), 3u);
    // The test is last in the list, so keeping just the first three sessions would lose it; tempo
    // gives up its day instead.
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "test"), 1);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "tempo"), 0);

    // Enrolled on a Thursday, riding Tuesday, Thursday, Saturday and Sunday, 6 hours: 270 minutes
    // over three days in week 0, 360 over four in week 1.
    TrainingPlan even;
    even.weeks = {
        week("A", {spec(PK::endurance), spec(PK::endurance), spec(PK::endurance), spec(PK::endurance)})};
    // Repeating gives this one-week plan a second, complete week to compare with the short first
    // one.
    even.repeats = true;
    const PlanSchedule thursday =
        build(even, enrolment(firstMonday + 3 * secondsADay, {2, 4, 6, 7}), firstMonday - secondsADay);
    const auto total = [](const PlanScheduleWeek& w) {
        std::int64_t sum = 0;
        for (const PlanDay& d : w.days)
            if (d.session && !d.status.is(Kind::before)) sum += d.session->minutes;
        return sum;
    };
    // Thursday, Saturday and Sunday are three of the four riding days, so the week gets 360 * 3 /
    // 4 = 270 minutes. Without that scaling a late start would squeeze a full week into the days
    // left.
    EXPECT_EQ(total(thursday.weeks()[0]), 270);
    EXPECT_EQ(total(thursday.weeks()[1]), 360);

    // The long ride on the long-ride day; before the start it costs nothing, so the first day.
    TrainingPlan lone;
    lone.weeks = {week("A", {spec(PK::endurance, 1, true)}), week("B", {spec(PK::endurance, 1, true)})};
    const PlanSchedule longRide = build(lone, enrolment(firstMonday, {2, 4, 7}), firstMonday - secondsADay);
    EXPECT_TRUE(longRide.weeks()[0].days[6].session);
    PlanEnrolment tuesdayLong = enrolment(firstMonday + 2 * secondsADay, {2, 4, 6});
    // Set after construction. In week 0 this Tuesday lies before the start and cannot be used,
    // while from week 1 on it can.
    tuesdayLong.longDay = 2; // before the Wednesday start
    const PlanSchedule lateStart = build(lone, tuesdayLong, firstMonday - secondsADay);
    EXPECT_TRUE(lateStart.weeks()[0].days[3].session); // the first usable day, Thursday
    EXPECT_TRUE(lateStart.weeks()[1].days[1].session); // then Tuesday
}

// place() returns one weekday for each session, in the order of the sessions. sessions and specs
// are parallel lists: entry i of both describes the same session.
TEST(PlanScheduleBuilder, Place) {
    const auto sessionOf = [](PlanKind kind, bool isLong = false) {
        PlanSession s;
        s.kind = kind;
        s.isLong = isLong;
        return s;
    };
    const std::vector<PlanSession> hard{sessionOf(PK::threshold), sessionOf(PK::vo2)};
    const std::vector<PlanSessionSpec> hardSpecs{spec(PK::threshold), spec(PK::vo2)};
    const std::vector<std::int64_t> tueWedFri{2, 3, 5};
    // Tuesday and Wednesday would put two hard days next to each other, so vo2 goes to Friday.
    EXPECT_EQ(Builder::place(hard, hardSpecs, tueWedFri, 5), (std::vector<std::int64_t>{2, 5}));
    const std::vector<PlanSession> easy{sessionOf(PK::endurance), sessionOf(PK::endurance),
                                        sessionOf(PK::endurance)};
    const std::vector<PlanSessionSpec> easySpecs{spec(PK::endurance), spec(PK::endurance),
                                                 spec(PK::endurance)};
    const std::vector<std::int64_t> riding{1, 3, 5, 6};
    EXPECT_EQ(Builder::place(easy, easySpecs, riding, 7),
              (std::vector<std::int64_t>{1, 3, 5})); // ties: first
    const std::vector<PlanSession> one{sessionOf(PK::endurance, true)};
    const std::vector<PlanSessionSpec> oneSpec{spec(PK::endurance, 1, true)};
    const std::vector<std::int64_t> tueThuSun{2, 4, 7};
    EXPECT_EQ(Builder::place(one, oneSpec, tueThuSun, 7), (std::vector<std::int64_t>{7}));
    // The long-ride day, Sunday, is not a riding day here, so neither day is better and the first
    // is taken.
    const std::vector<std::int64_t> tueThu{2, 4};
    EXPECT_EQ(Builder::place(one, oneSpec, tueThu, 7), (std::vector<std::int64_t>{2}));
}

TEST(PlanScheduleBuilder, PlaceAgreesWithABruteForce) {
    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "no python3";
    // The fixed seed makes each run draw the same weeks, so a failing week number can be looked up
    // again.
    std::mt19937_64 rng(181);
    // Uses the remainder rather than a standard distribution, whose results may differ between
    // libraries; the generator's own sequence is fixed by the standard. Adding, removing or
    // reordering a draw changes all the weeks that follow.
    const auto below = [&](std::uint64_t n) { return static_cast<std::int64_t>(rng() % n); };
    struct Week {
        std::vector<PlanSession> sessions;
        std::vector<PlanSessionSpec> specs;
        std::vector<std::int64_t> days;
        std::int64_t longDay;
    };
    std::vector<Week> weeks;
    std::vector<JSONValue> request;
    for (int k = 0; k < 10'000; ++k) {
        Week w;
        for (std::int64_t d = 1; d <= 7; ++d)
            if (below(3) != 0) w.days.push_back(d);
        // place() needs at least one day, and the count below never exceeds the number of days, so
        // each session can have a day of its own.
        if (w.days.empty()) w.days.push_back(1 + below(7));
        const std::int64_t count = 1 + below(static_cast<std::uint64_t>(w.days.size()));
        std::vector<JSONValue> sessionJSON, specJSON;
        for (std::int64_t i = 0; i < count; ++i) {
            // Few kinds, so that equal scores are common.
            const PlanKind kind =
                std::array<PlanKind, 6>{PK::recovery,  PK::endurance, PK::tempo,
                                        PK::threshold, PK::test,      PK::vo2}[static_cast<std::size_t>(
                    below(6))];
            PlanSession s;
            s.kind = kind;
            s.isLong = kind == PK::endurance && below(2) == 0;
            // One spec in five is turned into a test whatever its session's kind, so session and
            // spec can disagree, and both sides must read the kind from the same one of the two.
            PlanSessionSpec sp = spec(below(5) == 0 ? PlanKind(PK::test) : kind);
            const auto pref = below(4);
            if (pref == 1) sp.day = PlanSessionSpec::Day::first;
            if (pref == 2) sp.day = PlanSessionSpec::Day::last;
            sessionJSON.push_back(
                JSONValue::makeObject({{"kind", std::string(s.kind.rawValue())}, {"long", s.isLong}}));
            // A missing day preference goes over as null.
            specJSON.push_back(JSONValue::makeObject(
                {{"day", sp.day ? JSONValue(std::string(sp.day->rawValue())) : JSONValue()},
                 {"kind", std::string(sp.kind.rawValue())}}));
            w.sessions.push_back(s);
            w.specs.push_back(sp);
        }
        // May be a day that is not ridden, which covers the case without a usable long-ride day.
        w.longDay = 1 + below(7);
        std::vector<JSONValue> dayJSON;
        for (const std::int64_t d : w.days)
            dayJSON.emplace_back(d);
        request.push_back(JSONValue::makeObject({{"sessions", JSONValue::makeArray(sessionJSON)},
                                                 {"specs", JSONValue::makeArray(specJSON)},
                                                 {"days", JSONValue::makeArray(dayJSON)},
                                                 {"longDay", w.longDay}}));
        weeks.push_back(std::move(w));
    }
    // All weeks go over in one request, so python starts once. Answers are matched to weeks by
    // position.
    const auto answers =
        rovantest::pythonJSON("tests/RovanCore/Plans/place_oracle.py", JSONValue::makeArray(request));
    ASSERT_TRUE(answers);
    ASSERT_EQ(answers->elements().size(), weeks.size());
    int mismatches = 0;
    for (std::size_t k = 0; k < weeks.size(); ++k) {
        const Week& w = weeks[k];
        std::vector<std::int64_t> expected;
        for (const JSONValue& d : answers->elements()[k].elements())
            expected.push_back(*d.exactInt64());
        // The days are compared, not their scores, so the two sides must also break ties alike.
        // The count rises only on a mismatch; the first four are named and the rest only counted,
        // which keeps a broken rule from flooding the output.
        if (Builder::place(w.sessions, w.specs, w.days, w.longDay) != expected && ++mismatches < 5)
            ADD_FAILURE() << "week " << k;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(PlanScheduleBuilder, StoredEnrolmentsAreHeldToSaneValues) {
    struct Case {
        const char* why;
        std::vector<std::int64_t> days;
        double hours;
        double start;
        bool repeats;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The bad values cover weekdays outside 1 to 7, a repeated day, hours that are no number, too
    // large or negative, and a start so far back that the count of weeks is enormous.
    for (const Case& c :
         std::vector<Case>{{"days", {0, 9, 3, 3}, 6, firstMonday, false},
                           {"NaN hours", {2, 4}, nan, firstMonday, false},
                           {"huge hours", {2, 4}, 1e300, firstMonday, false},
                           {"negative hours", {2, 4}, -5, firstMonday, false},
                           {"far past", {1, 2, 3, 4, 5, 6, 7}, 6, firstMonday - 1e15, true}}) {
        PlanEnrolment e = enrolment(c.start);
        // Assigned to the fields directly, past the constructor, so the builder has to cope with
        // them itself.
        e.days = c.days; // as a stored record reads back
        e.hours = c.hours;
        const PlanSchedule s = build(plan(24, c.repeats), e, firstMonday + 3 * secondsADay);
        EXPECT_LE(s.weeks().size(), 1'044u) << c.why;
        // The builder cleans only what it works with and hands back the enrolment unchanged. NaN
        // is left out because it is unequal to itself, so the comparison would fail even on an
        // exact copy.
        if (!std::isnan(c.hours)) EXPECT_EQ(s.enrolment(), e) << c.why; // kept as given
        for (const PlanDay& d : s.days())
            if (d.session) {
                EXPECT_GE(d.session->minutes, 0) << c.why;
                EXPECT_LE(d.session->minutes, 300) << c.why;
            }
    }
    // Well-formed enrolments give the same schedule as before cleaning.
    PlanEnrolment clean = enrolment(firstMonday, {2, 4, 6});
    PlanEnrolment messy = clean;
    // Out of order, with a repeat and a 0: cleaned, it is {2, 4, 6} again.
    messy.days = {6, 2, 4, 4, 0};
    const PlanSchedule a = build(plan(4), clean, firstMonday + 3 * secondsADay);
    const PlanSchedule b = build(plan(4), messy, firstMonday + 3 * secondsADay);
    // Only the weeks are compared, since each schedule keeps its enrolment as given and those
    // differ.
    EXPECT_EQ(a.weeks(), b.weeks());
}
