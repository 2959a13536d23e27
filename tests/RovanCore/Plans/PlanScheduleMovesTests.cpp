// The rider's changes, the move-target search, whether a day's rides count as a session, and the
// walk over past days; over random enrolments every session ends the walk with a status.
#include "tests/RovanCore/Plans/BuilderFrame.hpp"

#include <gtest/gtest.h>

#include <random>

using namespace rovantest::plans;

TEST(PlanScheduleChanges, SwapsMovesAndSkips) {
    {
        // Tuesday's threshold and Thursday's endurance swap; a later skip of Tuesday takes the endurance.
        Frame f(0);
        f.set(1, session(K::threshold));
        f.set(3, session(K::endurance));
        f.change(1, 3);
        // This still takes effect because a swap leaves both days without a status. In the next
        // block the first change is a skip, which settles the day, and the second is ignored.
        f.change(1, std::nullopt);
        f.b->riderChanges();
        EXPECT_EQ(f.at(3).session->kind, K::threshold);
        EXPECT_EQ(f.at(3).session->adaptations,
                  (std::vector{PlanAdaptation::moved(dateOf(1), Reason::rider)}));
        EXPECT_FALSE(f.at(3).status);
        EXPECT_EQ(f.at(1).session->kind, K::endurance);
        EXPECT_EQ(f.at(1).session->adaptations,
                  (std::vector{PlanAdaptation::moved(dateOf(3), Reason::rider)}));
        EXPECT_EQ(f.at(1).status, Status::of(Kind::skipped));
    }
    {
        // Two changes of one day: the first wins.
        Frame f(0);
        f.set(1, session(K::threshold));
        f.change(1, std::nullopt);
        f.change(1, 3);
        f.b->riderChanges();
        EXPECT_EQ(f.at(1).status, Status::of(Kind::skipped));
        EXPECT_FALSE(f.b->slots.count(3) && f.at(3).session);
    }
    {
        // To an empty Saturday that is no training day; onto a skipped Thursday.
        Frame f(0, {2, 4});
        f.set(1, session(K::threshold));
        f.set(3, session(K::endurance));
        f.set(8, session(K::vo2));
        f.change(1, 5);
        f.change(3, std::nullopt);
        f.change(8, 3);
        f.b->riderChanges();
        EXPECT_EQ(f.at(1).status, Status::moved(dateOf(5))); // the day's start, not the change's instant
        EXPECT_EQ(f.at(1).session->kind, K::threshold);      // kept as the record
        EXPECT_EQ(f.at(5).session->kind, K::threshold);
        // Receiving a session doesn't make Saturday a training day.
        EXPECT_FALSE(f.at(5).riding);
        EXPECT_FALSE(f.at(5).status);
        EXPECT_EQ(f.at(3).status, Status::of(Kind::skipped));
        EXPECT_EQ(f.at(3).session->kind, K::vo2); // the skipped endurance is gone
        EXPECT_EQ(f.at(8).status, Status::moved(dateOf(3)));
    }
    {
        // Targets before the start, after the last week, on the same day; a day without a session.
        Frame f(0, {2, 4, 5, 6, 7}, 2, std::nullopt, 2);
        f.set(3, session(K::threshold));
        f.change(3, 1);
        f.change(3, 14);
        f.change(3, 3);
        f.change(4, 6);
        f.b->riderChanges();
        EXPECT_FALSE(f.at(3).status);
        EXPECT_TRUE(f.at(3).session->adaptations.empty());
        EXPECT_FALSE(f.b->slots.count(6) && f.at(6).session);
    }
}

TEST(PlanScheduleChanges, MoveTarget) {
    struct Case {
        const char* why;
        std::int64_t todayN;
        std::vector<std::int64_t> days;
        // Sessions already in place. A free training day wins even over an earlier one with an
        // easy ride. A plain easy ride gives way only when no day is free, and a long or a done
        // one doesn't give way.
        std::vector<std::pair<std::int64_t, PlanSession>> sessions;
        // A hard session beside a candidate day rules that day out while it is planned or has no
        // status yet. Once skipped, missed or moved it no longer counts.
        std::vector<std::pair<std::int64_t, Kind>> statuses;
        std::vector<std::pair<std::int64_t, TrainingRide>> rides;
        PlanSession moving;
        std::int64_t from;
        // When set, a past day with a matching ride or today itself can be the target. When not,
        // today is passed over, as in the case that goes from day 1 to day 5 with today on day 3.
        bool past;
        std::optional<std::int64_t> expected;
    };
    const PlanSession thr = session(K::threshold);
    // Day numbers start at 0 for Monday, training days at 1, so day 3 is training day 4. With a
    // threshold on Friday, day 4, Thursday is its neighbour and the session goes to Sunday, day 6.
    // The search ends with the week of the day moved from. Only a test looks a week further, from
    // day 4 to day 11, and not past the end of the schedule.
    const std::vector<Case> cases{
        {"from Sunday", 0, {1, 2, 3, 4, 5, 6, 7}, {}, {}, {}, thr, 6, false, std::nullopt},
        {"a test looks a week on", 0, {5}, {}, {}, {}, session(K::test), 4, false, 11},
        {"the last week",
         0,
         {1, 2, 3, 4, 5, 6, 7},
         {{12, thr}, {13, thr}},
         {},
         {},
         session(K::test),
         11,
         false,
         std::nullopt},
        {"ridden Wednesday first", 3, {2, 3, 4, 5}, {}, {}, {{2, ride(2, 80, 60)}}, thr, 1, true, 2},
        {"today with past", 3, {2, 4, 5}, {}, {}, {}, thr, 1, true, 3},
        {"not today without", 3, {2, 4, 6}, {}, {}, {}, thr, 1, false, 5},
        {"beside Friday's threshold", 0, {2, 4, 5, 7}, {{4, thr}}, {}, {}, thr, 1, false, 6},
        {"the day moved from is no neighbour", 0, {2, 3, 5}, {}, {}, {}, thr, 1, false, 2},
        {"free beats an earlier easy day", 0, {3, 5}, {{2, session(K::endurance)}}, {}, {}, thr, 1, false, 4},
        {"the earlier free day", 0, {3, 5}, {{4, session(K::endurance)}}, {}, {}, thr, 1, false, 2},
        {"skipped neighbour", 0, {2, 4}, {{4, thr}}, {{4, Kind::skipped}}, {}, thr, 1, false, 3},
        {"missed neighbour", 0, {2, 4}, {{4, thr}}, {{4, Kind::missed}}, {}, thr, 1, false, 3},
        {"moved neighbour", 0, {2, 4}, {{4, thr}}, {{4, Kind::moved}}, {}, thr, 1, false, 3},
        {"planned neighbour", 0, {2, 4}, {{4, thr}}, {{4, Kind::planned}}, {}, thr, 1, false, std::nullopt},
        {"a long ride's day",
         0,
         {2, 4},
         {{3, session(K::endurance, 120, 100, true)}},
         {},
         {},
         thr,
         1,
         false,
         std::nullopt},
        {"a plain endurance day", 0, {2, 4}, {{3, session(K::endurance)}}, {}, {}, thr, 1, false, 3},
        {"no training day", 0, {2}, {}, {}, {}, thr, 1, false, std::nullopt},
        {"a done easy day",
         0,
         {2, 4},
         {{3, session(K::endurance)}},
         {{3, Kind::done}},
         {},
         thr,
         1,
         false,
         std::nullopt},
    };
    for (const Case& c : cases) {
        Frame f(c.todayN, c.days);
        for (const auto& [n, s] : c.sessions)
            f.set(n, s);
        for (const auto& [n, k] : c.statuses)
            f.b->slots[n].status = k == Kind::moved ? Status::moved(dateOf(9)) : Status::of(k);
        for (const auto& [n, r] : c.rides)
            f.rideOn(n, r);
        EXPECT_EQ(f.b->moveTarget(c.moving, c.from, c.past), c.expected) << c.why;
    }
}

TEST(PlanSchedulePast, Matches) {
    // The threshold is set on day 8, so only the case that judges day 8 can count the setting; the
    // others judge day 1.
    Frame f(3, {2, 4}, 2, dateOf(8) + 5 * 3600);
    // 60 minutes with a stress of 80. Either share is enough: 45 minutes is 0.75 of the time and
    // 48 is 0.6 of the stress. A ride of 44 minutes with 47 misses both. Rides of one day are
    // added up.
    PlanSession plain = session(K::tempo, 60, 80);
    PlanSession withWorkout = plain;
    withWorkout.workout = PlanWorkout("tempo-60", "Tempo", "tempo", 60, 80);
    // Each copy differs from plain in one field, so the rides of 10 minutes, too short by
    // themselves, can pass only through the workout or the race.
    PlanSession raceable = plain;
    raceable.raceable = true;
    // No riding at all would already reach a stress of 0, so a ride is required as well; one
    // minute will do.
    const PlanSession zero = session(K::endurance, 60, 0);
    // Time and stress don't count for a test, not even 120 minutes with 200. It takes a test
    // workout or a threshold set that day.
    const PlanSession test = session(K::test, 20, 20);
    struct Case {
        const char* why;
        PlanSession s;
        std::vector<TrainingRide> rides;
        std::int64_t day;
        bool expected;
    };
    const std::vector<Case> cases{
        {"45 min, 35", plain, {ride(1, 35, 45)}, 1, true},
        {"44 min, 47", plain, {ride(1, 47, 44)}, 1, false},
        {"48 in 20 minutes", plain, {ride(1, 48, 20)}, 1, true},
        {"two of 30 minutes and 25", plain, {ride(1, 25, 30), ride(1, 25, 30)}, 1, true},
        {"10 minutes of the workout", withWorkout, {ride(1, 5, 10, "tempo-60")}, 1, true},
        {"a race", raceable, {ride(1, 5, 10, std::nullopt, true)}, 1, true},
        {"a race, not raceable", plain, {ride(1, 5, 10, std::nullopt, true)}, 1, false},
        {"zero stress, a ride", zero, {ride(1, 0, 1)}, 1, true},
        {"zero stress, no ride", zero, {}, 1, false},
        {"test: set that day", test, {}, 8, true},
        {"test: the ramp test", test, {ride(1, 10, 10, PlanWorkout::rampTest().id)}, 1, true},
        {"test: a library test", test, {ride(1, 10, 10, "ramp-x")}, 1, true},
        {"test: hard riding only", test, {ride(1, 200, 120, "tempo-60")}, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.b->matches(c.rides, c.s, c.day), c.expected) << c.why;
}

TEST(PlanSchedulePast, Walk) {
    {
        // Tuesday's threshold missed, ridden on Thursday: moved there and done.
        Frame f(5, {2, 4, 6});
        f.set(1, session(K::threshold));
        // 60 minutes with 80 satisfy the threshold session, so the search accepts this past day
        // and the session is done there.
        f.rideOn(3, ride(3, 80, 60));
        f.b->walk();
        EXPECT_EQ(f.at(1).status, Status::moved(dateOf(3)));
        EXPECT_EQ(f.at(3).status, Status::of(Kind::done));
        EXPECT_EQ(f.at(3).session->adaptations,
                  (std::vector{PlanAdaptation::moved(dateOf(1), Reason::missed)}));
    }
    {
        // A plain endurance ride is missed, never moved; so is a key session without a target.
        Frame f(3, {2, 4, 6});
        f.set(1, session(K::endurance));
        f.set(8, session(K::threshold));
        f.b->todayN = 13;
        f.set(12, session(K::vo2));
        f.b->walk();
        EXPECT_EQ(f.at(1).status, Status::of(Kind::missed));
        EXPECT_EQ(f.at(12).status, Status::of(Kind::missed)); // Saturday: Sunday is no riding day
        EXPECT_EQ(f.at(8).status, Status::of(Kind::missed));  // Thursday is over and was not ridden
    }
    {
        // Tuesday's missed threshold goes to Thursday, still ahead.
        Frame f(9, {2, 4, 6});
        f.set(8, session(K::threshold));
        f.b->walk();
        EXPECT_EQ(f.at(8).status, Status::moved(dateOf(10)));
        EXPECT_EQ(f.at(10).status, Status::of(Kind::planned));
        EXPECT_EQ(f.at(10).session->adaptations,
                  (std::vector{PlanAdaptation::moved(dateOf(8), Reason::missed)}));
    }
    {
        // A skipped day stays skipped with a matching ride; today with and without a ride.
        Frame f(3, {2, 4, 6});
        // The ride below would satisfy this session, but a status set before the walk stands, so
        // riding doesn't undo a skip.
        f.set(1, session(K::tempo), Status::of(Kind::skipped));
        f.rideOn(1, ride(1, 80, 60));
        f.set(3, session(K::tempo));
        f.b->walk();
        EXPECT_EQ(f.at(1).status, Status::of(Kind::skipped));
        EXPECT_EQ(f.at(3).status, Status::of(Kind::today));
        // The first walk set the status to today. Clearing it lets the second walk judge the day
        // afresh with the ride in place.
        f.b->slots[3].status.reset();
        f.rideOn(3, ride(3, 80, 60));
        f.b->walk();
        EXPECT_EQ(f.at(3).status, Status::of(Kind::done));
    }
    {
        // A future start: every session planned.
        Frame f(-10, {2, 4, 6});
        f.set(1, session(K::threshold));
        f.set(3, session(K::endurance));
        f.b->walk();
        EXPECT_EQ(f.at(1).status, Status::of(Kind::planned));
        EXPECT_EQ(f.at(3).status, Status::of(Kind::planned));
    }
}

TEST(PlanSchedulePast, EverySessionHasAStatusAfterTheWalk) {
    // The fixed seed repeats the same cases in the same build, so a failing case number can be
    // reproduced. All cases share one stream, so adding or removing a draw changes the cases after
    // it.
    std::mt19937_64 rng(184);
    // Gives 0 to n - 1; n is a divisor and must not be 0.
    const auto below = [&](std::uint64_t n) { return static_cast<std::int64_t>(rng() % n); };
    const std::vector<PlanKind> kinds{K::recovery, K::endurance, K::tempo, K::threshold, K::vo2, K::test};
    for (int k = 0; k < 2'000; ++k) {
        TrainingPlan plan;
        plan.repeats = below(2) == 0;
        for (std::int64_t w = 0, weeks = 1 + below(4); w < weeks; ++w) {
            PlanWeek week{"W", 0.5 + static_cast<double>(below(10)) / 10, std::nullopt, {}};
            // One to seven sessions, drawn independently of the training days below, so a week can
            // have more sessions than days to hold them.
            for (std::int64_t i = 0, count = 1 + below(7); i < count; ++i) {
                PlanSessionSpec spec;
                spec.kind = kinds[static_cast<std::size_t>(below(kinds.size()))];
                spec.isLong = spec.kind == K::endurance && below(3) == 0;
                spec.race = below(2) == 0;
                week.sessions.push_back(spec);
            }
            plan.weeks.push_back(week);
        }
        // Each weekday has an even chance, so the list can also be empty.
        std::vector<std::int64_t> days;
        for (std::int64_t d = 1; d <= 7; ++d)
            if (below(2) == 0) days.push_back(d);
        const double start = monday + static_cast<double>(below(20)) * day;
        // The start falls on days 0 to 19 and now on days 0 to 39, so now can lie before, during
        // or after the plan.
        const double now =
            monday + static_cast<double>(below(40)) * day + 3600 * static_cast<double>(below(24));
        PlanEnrolment e("p", start, days, 1 + static_cast<double>(below(12)), std::nullopt, 18, 250);
        // Up to five changes, drawn without regard to the plan, so they can name a day without a
        // session, before the start or past the end, or move a day onto itself.
        for (std::int64_t c = 0, count = below(6); c < count; ++c) {
            const double from = monday + static_cast<double>(below(40)) * day;
            e.changes.push_back(PlanChange{
                from, below(2) == 0
                          ? PlanChange::Action::skip()
                          : PlanChange::Action::move(monday + static_cast<double>(below(40)) * day)});
        }
        std::vector<TrainingRide> rides;
        for (std::int64_t r = 0, count = below(15); r < count; ++r)
            rides.push_back(
                ride(below(40) - 3, static_cast<double>(below(120)), below(120),
                     below(4) == 0 ? std::optional<std::string>(PlanWorkout::rampTest().id) : std::nullopt,
                     below(6) == 0));
        const PlanWorkoutList library(PlanWorkout::library());
        // Half the cases have no threshold setting. In the others it is 5 days after the start,
        // which can still be ahead of now.
        const RideFitness fitness(
            {}, 250, below(2) == 0 ? std::optional<double>(start + 5 * day) : std::nullopt, berlin());
        // No pass is called from here, so the constructor alone has to leave the slots finished.
        const Builder b(plan, e, library, fitness, rides, NoRaces(), now, berlin());
        // Days before the start are exempt. The assertion ends the test at the first failure and
        // names the case and the day.
        for (const auto& [n, slot] : b.slots)
            if (slot.session && n >= b.startN) ASSERT_TRUE(slot.status) << "case " << k << " day " << n;
    }
}
