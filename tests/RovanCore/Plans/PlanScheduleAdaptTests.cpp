// The threshold tests against the threshold's setting, today adapted to a break and to the form,
// and the race offers of the coming week.
#include "RovanCore/Multiplayer/EventCalendar.hpp"
#include "tests/RovanCore/Maps/FixturePacks.hpp"
#include "tests/RovanCore/Plans/BuilderFrame.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace rovantest::plans;

namespace {

// The expected session comes from the Builder's own pick on the frame's library, so the tests
// check the kind, length and week a pass asks for. Workouts a test adds must be in the library
// before this is called.
PlanSession picked(PlanKind kind, std::int64_t minutes, std::int64_t week, const Frame& f) {
    return Builder::pick(kind, minutes, std::nullopt, week, f.b->library).session();
}

PlanSession withAdaptations(PlanSession s, std::vector<PlanAdaptation> adaptations) {
    s.adaptations = std::move(adaptations);
    return s;
}

} // namespace

TEST(PlanScheduleTests, TestsNotNeeded) {
    // The expectations follow calendar days: day 30 is 20 days after day 10 and loses its test,
    // while day 31 is 21 days after and keeps it, although its start is only about 20.6 days of
    // elapsed time from this instant.
    const double setOn = dateOf(10) + 9.5 * 3600; // an instant, not the day's start
    {
        Frame f(12, {2, 4, 5, 6, 7}, 5, setOn);
        f.set(30, session(K::test));
        f.set(31, session(K::test));
        f.set(10, session(K::test));
        f.set(11, session(K::test), Status::of(Kind::done));
        f.b->slots[30].displaced = session(K::vo2);
        f.b->testsNotNeeded();
        EXPECT_EQ(f.at(30).session,
                  withAdaptations(picked(K::endurance, 45, 4, f), {PlanAdaptation::testNotNeeded(setOn)}));
        EXPECT_EQ(f.at(30).session->kind, K::endurance);
        EXPECT_EQ(f.at(30).displaced, session(K::vo2));
        EXPECT_FALSE(f.at(30).status);
        EXPECT_EQ(f.at(31).session, session(K::test));
        EXPECT_EQ(f.at(10).session, session(K::test)); // the setting day
        EXPECT_EQ(f.at(11).session, session(K::test)); // a past day
    }
    {
        // Never set: neither pass changes anything.
        Frame f(12, {2, 4, 5, 6, 7}, 5);
        f.set(30, session(K::test));
        // Comparing sizes afterwards catches a pass that adds a day, and the loop catches one that
        // fills a day already there.
        const auto before = f.b->slots;
        f.b->testsNotNeeded();
        f.b->retest();
        EXPECT_EQ(f.b->slots.size(), before.size());
        EXPECT_EQ(f.at(30).session, session(K::test));
        for (const auto& [n, s] : f.b->slots)
            if (n != 30) EXPECT_FALSE(s.session) << n;
    }
}

TEST(PlanScheduleTests, Retest) {
    struct Case {
        const char* name;
        std::int64_t todayN;
        std::vector<std::int64_t> days;
        std::int64_t setN;
        std::optional<PlanSession> there; // on the retest day
        std::optional<std::int64_t> pastTest;
        std::optional<std::int64_t> retestOn;
    };
    // In the third case today is Monday, day 7, and the setting was on day -33. Tuesday, day 8, is
    // 41 days on and too soon. Friday, day 11, would be 44 days on, but only the first training
    // day of a week is considered, so the retest lands on day 15 after 48 days. In the second case
    // the test already done this week keeps any retest out.
    const std::vector<Case> cases{
        // Today Wednesday of week 1; the first training day from today on is Thursday.
        {"60 days on, empty day", 9, {2, 4, 5, 6, 7}, 9 - 60, std::nullopt, std::nullopt, 10},
        {"a test on this week's Monday", 9, {2, 4, 5, 6, 7}, 9 - 60, std::nullopt, 7, std::nullopt},
        {"41 days on Tuesday, Friday not tried", 7, {2, 5}, 7 - 40, std::nullopt, std::nullopt, 15},
        {"over a recovery ride", 9, {2, 4, 5, 6, 7}, 9 - 60, session(K::recovery), std::nullopt, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The setting is at 08:00, yet the number of days expected below is the plain difference
        // of day numbers, 10 - (-51) = 61 in the first case.
        Frame f(c.todayN, c.days, 3, dateOf(c.setN) + 8 * 3600);
        // A case with a session here must also give retestOn, which is dereferenced to place it.
        if (c.there) f.set(*c.retestOn, *c.there);
        if (c.pastTest) f.set(*c.pastTest, session(K::test), Status::of(Kind::done));
        f.b->retest();
        // Counting over all slots catches a second retest in a later week, which a look at the
        // expected day alone would miss. A past test from the set-up counts too.
        std::int64_t tests = 0;
        for (const auto& [n, s] : f.b->slots)
            if (s.session && s.session->kind == K::test) ++tests;
        EXPECT_EQ(tests, (c.retestOn ? 1 : 0) + (c.pastTest ? 1 : 0));
        if (!c.retestOn) continue;
        const auto was = c.there ? std::optional<PlanKind>(c.there->kind) : std::nullopt;
        EXPECT_EQ(f.at(*c.retestOn).session,
                  withAdaptations(picked(K::test, 25, *c.retestOn / 7, f),
                                  {PlanAdaptation::retestAdded(*c.retestOn - c.setN, was)}));
        EXPECT_EQ(f.at(*c.retestOn).session->workout->id, PlanWorkout::rampTest().id);
        EXPECT_FALSE(f.at(*c.retestOn).displaced); // a replaced easy ride is gone
    }
    {
        // A long ride under the retest moves to the next free training day; with no other training
        // day it is gone.
        Frame f(9, {2, 4, 5, 6, 7}, 3, dateOf(-51));
        const PlanSession longRide = session(K::endurance, 150, 120, true);
        f.set(10, longRide);
        f.b->retest();
        EXPECT_EQ(f.at(10).session->kind, K::test);
        EXPECT_EQ(f.at(10).session->adaptations,
                  (std::vector{PlanAdaptation::retestAdded(61, K::endurance)}));
        EXPECT_EQ(f.at(11).session,
                  withAdaptations(longRide, {PlanAdaptation::moved(dateOf(10), Reason::missed)}));
        EXPECT_EQ(f.at(11).status, Status::of(Kind::planned));

        // Only Thursdays are training days here. Day 17 is a Thursday within the three weeks too,
        // but the search for a session other than a test ends with its week, so the long ride is
        // dropped.
        Frame g(9, {4}, 3, dateOf(-51));
        g.set(10, longRide);
        g.b->retest();
        EXPECT_EQ(g.at(10).session->kind, K::test);
        for (const auto& [n, s] : g.b->slots)
            if (n != 10) EXPECT_FALSE(s.session) << n;
    }
}

TEST(PlanScheduleTests, ChangeOfAReplacedTestAppliesToItsReplacement) {
    Frame f(12, {2, 4, 5, 6, 7}, 5, dateOf(10));
    f.set(30, session(K::test));
    f.change(30, 31);
    // The order matters. Day 30 is 20 days after the setting, so its test becomes endurance first,
    // and the rider's change then carries that endurance to day 31. With the change applied first,
    // the test would sit on day 31, 21 days after the setting, where a test is kept.
    f.b->testsNotNeeded();
    f.b->retest();
    f.b->riderChanges();
    EXPECT_EQ(f.at(30).status, Status::moved(dateOf(31)));
    EXPECT_EQ(f.at(31).session->kind, K::endurance);
    EXPECT_EQ(f.at(31).session->adaptations, (std::vector{PlanAdaptation::testNotNeeded(dateOf(10)),
                                                          PlanAdaptation::moved(dateOf(30), Reason::rider)}));
}

// With 8 days since the last ride, the hard sessions still open this week step down to an easier
// kind; with 7 days nothing changes.
TEST(PlanScheduleTests, BackFromABreak) {
    // Today Tuesday of week 1 (day 8).
    const auto build = [](std::int64_t lastRide) {
        auto f = std::make_unique<Frame>(8);
        f->b->library.push_back(PlanWorkout("ss-50", "Sweet spot 50", "sweet-spot", 50, 55));
        f->b->library.push_back(PlanWorkout("thr-35", "Threshold 35", "threshold", 35, 45));
        f->b->lastRideN = lastRide;
        f->set(8, session(K::threshold, 60), Status::of(Kind::today));
        f->set(10, session(K::vo2, 45), Status::of(Kind::planned));
        f->b->slots[10].session->raceable = true;
        // The test and the long ride stay as they are although both are still planned this week,
        // so here it is the session itself that spares the day.
        f->set(11, session(K::test, 20), Status::of(Kind::planned));
        f->set(12, session(K::endurance, 120, 100, true), Status::of(Kind::planned));
        f->set(13, session(K::sprint, 30), Status::of(Kind::planned));
        // From here on the sessions are of hard kinds, so only their status or their week can
        // spare them: done, skipped, next week and moved.
        f->set(9, session(K::anaerobic), Status::of(Kind::done));
        f->set(14, session(K::vo2), Status::of(Kind::skipped));
        f->set(15, session(K::vo2), Status::of(Kind::planned)); // next week
        f->set(7, session(K::vo2), Status::moved(dateOf(9)));
        f->b->adaptToday();
        return f;
    };
    const auto f = build(0); // gap 8
    // Expects a fresh pick for week 1 whose only adaptation holds the gap of 8 days and the kind
    // replaced. It reads f, so it doesn't serve the frame with the shorter gap.
    const auto eased = [&](PlanKind kind, std::int64_t minutes, std::int64_t n, PlanKind was) {
        PlanSession s = picked(kind, minutes, 1, *f);
        s.adaptations = {PlanAdaptation::backFromBreak(8, was)};
        EXPECT_EQ(f->at(n).session, s) << n;
    };
    eased(K::sweetSpot, 50, 8, K::threshold);
    eased(K::threshold, 35, 10, K::vo2);
    eased(K::cadence, 30, 13, K::sprint);
    EXPECT_EQ(f->at(8).session->workout->id, "ss-50");
    EXPECT_EQ(f->at(10).session->workout->id, "thr-35");
    EXPECT_EQ(f->at(13).session->kind, K::cadence);
    EXPECT_EQ(f->at(8).status, Status::of(Kind::today));
    // The flag was set in build, so this shows that easing clears it. offerRaces gives a session
    // without the flag nothing.
    EXPECT_FALSE(f->at(10).session->raceable);
    for (const std::int64_t n : {7, 9, 11, 12, 14, 15})
        EXPECT_TRUE(f->at(n).session->adaptations.empty()) << n;

    const auto g = build(1); // gap 7
    EXPECT_EQ(g->at(8).session, session(K::threshold, 60));
    EXPECT_EQ(g->at(13).session, session(K::sprint, 30));
}

TEST(PlanScheduleTests, Form) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    enum Outcome { same, eased, rest };
    struct Case {
        PlanKind kind;
        std::optional<double> form;
        Outcome outcome;
        Kind status = Kind::today;
    };
    // For a hard kind nothing happens down to -20, below that it is eased through -30, and below
    // -30 it gives way to rest. A test is not eased but rested already at -25. Tempo stays even at
    // -40, and so does a session already done. NaN compares false with every bound and has to act
    // like a missing form.
    const std::vector<Case> cases{
        {K::threshold, -20, same},       {K::threshold, -20.5, eased}, {K::threshold, -30, eased},
        {K::threshold, -30.5, rest},     {K::test, -25, rest},         {K::test, -15, same},
        {K::threshold, nan, same},       {K::threshold, {}, same},     {K::tempo, -40, same},
        {K::vo2, -40, same, Kind::done},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind.rawValue() << " " << c.form.value_or(99));
        Frame f(8);
        f.fitness.formOfDay = c.form;
        const PlanSession hard = session(c.kind, 70);
        f.set(8, hard, Status::of(c.status));
        f.b->adaptToday();
        if (c.outcome == same) {
            EXPECT_EQ(f.at(8).session, hard);
            continue;
        }
        if (c.outcome == eased) {
            // Easing keeps the kind, the length and the workout; only the bias and the stress go
            // down.
            PlanSession s = hard;
            s.bias = -0.05;
            s.tss = hard.tss * 0.9;
            s.adaptations = {PlanAdaptation::easedForForm(*c.form)};
            EXPECT_EQ(f.at(8).session, s);
            continue;
        }
        // Thursday (day 10) is the first free training day after today, not beside a hard one.
        EXPECT_EQ(f.at(8).session,
                  withAdaptations(picked(K::recovery, 35, 1, f),
                                  {PlanAdaptation::restForForm(*c.form, c.kind, dateOf(10))}));
        EXPECT_EQ(f.at(8).status, Status::of(Kind::today));
        // The hard session moves at full strength, and its adaptation names the day it came from.
        EXPECT_EQ(f.at(10).session, withAdaptations(hard, {PlanAdaptation::moved(dateOf(8), Reason::tired)}));
        EXPECT_EQ(f.at(10).status, Status::of(Kind::planned));
    }
}

TEST(PlanScheduleTests, RestMinutesAndNoTarget) {
    // The recovery ride is asked for at half the minutes, but at least 30: 90 gives 45, 70 gives
    // 35, and 50 would give 25 and is raised to 30.
    for (const auto& [minutes, asked] :
         std::vector<std::pair<std::int64_t, std::int64_t>>{{90, 45}, {70, 35}, {50, 30}}) {
        Frame f(13, {2, 4, 5, 6, 7}); // Sunday: no day left in the week
        f.fitness.formOfDay = -35;
        f.set(13, session(K::vo2, minutes), Status::of(Kind::today));
        f.b->adaptToday();
        // The last argument is the day the hard session moved to. There is none here, so the
        // session is dropped, as the loop below confirms.
        EXPECT_EQ(f.at(13).session, withAdaptations(picked(K::recovery, asked, 1, f),
                                                    {PlanAdaptation::restForForm(-35, K::vo2, std::nullopt)}))
            << minutes;
        for (const auto& [n, s] : f.b->slots)
            if (n != 13) EXPECT_FALSE(s.session) << n;
    }
    {
        // A break turns today's VO2 into threshold, and a form of -25 eases that too.
        Frame f(8);
        f.b->library.push_back(PlanWorkout("thr-35", "Threshold 35", "threshold", 35, 45));
        f.b->lastRideN = -1;
        f.fitness.formOfDay = -25;
        f.set(8, session(K::vo2, 45), Status::of(Kind::today));
        f.b->adaptToday();
        PlanSession s = picked(K::threshold, 35, 1, f);
        // The break is handled first, so easing works on the new threshold session and its
        // adaptation comes second in the list.
        s.bias = -0.05;
        s.tss *= 0.9;
        s.adaptations = {PlanAdaptation::backFromBreak(9, K::vo2), PlanAdaptation::easedForForm(-25)};
        EXPECT_EQ(f.at(8).session, s);
    }
    {
        // Today outside the schedule.
        Frame f(20, {2, 4, 5, 6, 7}, 2);
        // Two weeks end on day 13, so day 20 lies past them. Inside the schedule, a gap of 20 days
        // or a form of -50 would each change a VO2 session.
        f.b->lastRideN = 0;
        f.fitness.formOfDay = -50;
        f.set(20, session(K::vo2), Status::of(Kind::today));
        f.b->adaptToday();
        EXPECT_EQ(f.at(20).session, session(K::vo2));
    }
}

namespace {

PlanRace race(std::int64_t n, double hour, std::int64_t minutes, RideMode mode = RideMode::scratch) {
    PlanRace r;
    r.event.mode = mode;
    r.event.start = dateOf(n) + hour * 3600;
    r.minutes = minutes;
    return r;
}

} // namespace

TEST(PlanScheduleTests, RaceOffers) {
    struct Case {
        const char* name;
        std::vector<PlanRace> races; // on day 9, Wednesday
        std::optional<std::size_t> offered;
        PlanKind kind = K::threshold;
        std::int64_t rideHour = 18;
    };
    // The whole clock hour of the start may differ from the ride hour by 2, so 20:30 counts as 20
    // and passes, while 15:59 counts as 15 and fails. A session of 60 minutes takes races of 0.6
    // to 1.6 times its length, 36 to 96 minutes. Among those left the nearest hour wins, then the
    // nearest length, then the earlier start, then the source's order. 18:00 and 18:30 are both
    // hour 18, so between them the length decides.
    const std::vector<Case> cases{
        {"16:00 qualifies", {race(9, 16, 60)}, 0},
        {"20:30 qualifies", {race(9, 20.5, 60)}, 0},
        {"21:00 is three hours off", {race(9, 21, 60)}, std::nullopt},
        {"15:59 has hour 15", {race(9, 15 + 59.0 / 60, 60)}, std::nullopt},
        {"00:30 is hour 0, not near 23", {race(9, 0.5, 60)}, std::nullopt, K::threshold, 23},
        {"36 minutes qualify", {race(9, 18, 36)}, 0},
        {"96 minutes qualify", {race(9, 18, 96)}, 0},
        {"35 minutes do not", {race(9, 18, 35)}, std::nullopt},
        {"97 minutes do not", {race(9, 18, 97)}, std::nullopt},
        {"18:30 is nearer in length", {race(9, 18, 50), race(9, 18.5, 60)}, 1},
        {"equal lengths: the earlier start", {race(9, 18.5, 60), race(9, 18, 60)}, 1},
        {"a full tie: the source's first", {race(9, 18, 60), race(9, 18, 60, RideMode::chase)}, 0},
        {"18:00 beats 17:00 whatever the lengths", {race(9, 17, 60), race(9, 18, 40)}, 1},
        {"sweet spot: time trial", {race(9, 18, 60, RideMode::timeTrial)}, 0, K::sweetSpot},
        {"sweet spot: not hill climb", {race(9, 18, 60, RideMode::hillClimb)}, std::nullopt, K::sweetSpot},
        {"climbing: hill climb", {race(9, 18, 60, RideMode::hillClimb)}, 0, K::climbing},
        {"climbing: not time trial", {race(9, 18, 60, RideMode::timeTrial)}, std::nullopt, K::climbing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // At midnight no race of the day has started, so the 00:30 race can be refused only for
        // its hour.
        Frame f(9, {2, 4, 5, 6, 7}, 2, std::nullopt, 0, 0); // now: the start of the day
        f.b->enrolment.rideHour = c.rideHour;
        f.races.byDay[dateOf(9)] = c.races;
        PlanSession s = session(c.kind, 60);
        s.raceable = true;
        f.set(9, s, Status::of(Kind::planned));
        f.b->offerRaces();
        EXPECT_EQ(f.at(9).session->race, c.offered ? std::optional(c.races[*c.offered]) : std::nullopt);
    }
}

TEST(PlanScheduleTests, RaceOfferWindow) {
    const auto raceable = [](PlanKind kind) {
        PlanSession s = session(kind, 60);
        s.raceable = true;
        return s;
    };
    {
        // Today day 8 at 18:15: a race started at 18:00 is not offered, a later one is; day 15 lies
        // outside the window; done and unraceable sessions get nothing.
        Frame f(8, {1, 2, 3, 4, 5, 6, 7}, 3, std::nullopt, 0, 18.25);
        // All these days get the same two races, so a missing offer is due to the day or its
        // session, not to an empty calendar.
        for (const std::int64_t n : {8, 9, 10, 14, 15})
            f.races.byDay[dateOf(n)] = {race(n, 18, 60), race(n, 19, 60)};
        f.set(8, raceable(K::threshold), Status::of(Kind::today));
        f.set(9, raceable(K::threshold), Status::of(Kind::done));
        f.set(10, session(K::threshold), Status::of(Kind::planned));
        f.set(14, raceable(K::threshold), Status::of(Kind::planned));
        f.set(15, raceable(K::threshold), Status::of(Kind::planned));
        f.b->offerRaces();
        EXPECT_EQ(f.at(8).session->race, race(8, 19, 60));
        EXPECT_FALSE(f.at(9).session->race);
        EXPECT_FALSE(f.at(10).session->race);
        EXPECT_EQ(f.at(14).session->race, race(14, 18, 60));
        EXPECT_FALSE(f.at(15).session->race);
    }
    {
        // A schedule that starts three days after today: only days from the start are looked at.
        Frame f(-3, {1, 2, 3, 4, 5, 6, 7}, 2);
        for (const std::int64_t n : {-1, 0, 3, 4})
            f.races.byDay[dateOf(n)] = {race(n, 18, 60)};
        f.set(-1, raceable(K::threshold), Status::of(Kind::planned));
        f.set(3, raceable(K::threshold), Status::of(Kind::planned));
        f.set(4, raceable(K::threshold), Status::of(Kind::planned));
        f.b->offerRaces();
        EXPECT_FALSE(f.at(-1).session->race);
        EXPECT_EQ(f.at(3).session->race, race(3, 18, 60));
        EXPECT_FALSE(f.at(4).session->race);
    }
}

TEST(PlanScheduleTests, OffersARaceOfTheGamesCalendar) {
    // CalendarRaces() takes no arguments, so the packs and the emptied specials have to be in
    // place before the schedule is built.
    rovantest::loadFixturePacks();
    EventCalendar::setSpecials({});
    // A threshold session and a VO2 session every day of the week, both raceable.
    TrainingPlan plan;
    plan.id = "p";
    for (int w = 0; w < 2; ++w) {
        PlanWeek week;
        week.phase = "Build";
        for (const PlanKind kind :
             {K::threshold, K::vo2, K::threshold, K::vo2, K::threshold, K::vo2, K::threshold}) {
            PlanSessionSpec spec;
            spec.kind = kind;
            spec.race = true;
            week.sessions.push_back(spec);
        }
        plan.weeks.push_back(week);
    }
    const PlanEnrolment e("p", dateOf(0) + 3600, {1, 2, 3, 4, 5, 6, 7}, 7, std::nullopt, 18, 250);
    const PlanWorkoutList library;
    const RideFitness fitness({}, 250, std::nullopt, berlin());
    // Wednesday of the first week at 08:00, so offers can fall on days 2 to 8; day 8 is the latest
    // date the loop accepts.
    const double now = dateOf(2) + 8 * 3600;
    const PlanSchedule s(plan, e, library, fitness, {}, CalendarRaces(), now, berlin());
    std::int64_t offers = 0;
    for (const PlanDay& d : s.days()) {
        if (!d.session || !d.session->race) continue;
        ++offers;
        const PlanRace& r = *d.session->race;
        // The calendar is asked again for the same day, and the offer has to equal one of its
        // races in full.
        const auto onTheDay = CalendarRaces().races(d.date, *berlin());
        EXPECT_NE(std::find(onTheDay.begin(), onTheDay.end(), r), onTheDay.end());
        EXPECT_TRUE(d.session->kind.suits(r.event.mode));
        EXPECT_GT(r.start(), now);
        EXPECT_LE(std::abs(*berlin()->hour(r.start()) - 18), 2);
        EXPECT_LE(d.date, dateOf(8));
        const auto minutes = static_cast<double>(d.session->minutes);
        EXPECT_LE(0.6 * minutes, static_cast<double>(r.minutes));
        EXPECT_LE(static_cast<double>(r.minutes), 1.6 * minutes);
    }
    // The checks in the loop pass trivially when there is no offer, so at least one is required.
    EXPECT_GT(offers, 0);
}
