// The plan inputs: workouts as the schedule sees them, the library's ramp test, fitness from a list
// of rides at the two-week edge, race lengths, and the calendar's races of a day over the fixture
// maps, on Berlin's two clock-change days with zoneinfo's day bounds.
#include "RovanCore/Multiplayer/EventCalendar.hpp"
#include "RovanCore/Plans/PlanInputs.hpp"
#include "RovanCore/Support/LocalCalendar.hpp"
#include "RovanCore/Workouts/Workout.hpp"
#include "VoverAvu/Support/Numeric.hpp"
#include "tests/Common/PythonJSON.hpp"
#include "tests/RovanCore/Maps/FixturePacks.hpp"
#include "tests/RovanCore/Plans/BerlinCalendar.hpp"
#include "tests/RovanCore/Support/FailingCalendar.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace rovancore;

namespace {

// A plain 24-hour day. Multiples of it land on Berlin midnights only where no clock change lies
// between: 20 days back from nov21 is 1 November, still after the change of 25 October.
constexpr double daySeconds = 86'400;
// Saturday 21 November 2026, 00:00 in Berlin (23:00 UTC the day before).
constexpr double nov21 = 1'795'215'600;

using rovantest::berlin;

TrainingRide ride(double date, double tss) {
    TrainingRide r;
    r.date = date;
    r.tss = tss;
    return r;
}

// One step whose two ends share the same intensity, so the workout's length is exactly the seconds
// given and the rounding to minutes can be tested to the second.
Workout steady(double seconds, double pct = 0.65) {
    WorkoutStep step;
    step.role = WorkoutStep::Role::steady;
    step.seconds = seconds;
    step.from = pct;
    step.to = pct;
    step.label = "Steady";
    return Workout("steady", "Steady", Workout::Focus::sweetSpot, "", {step});
}

// A race gets laps and any other mode gets minutes, since the two kinds state their length
// differently. The map is one of the fixture packs, so tests using this need CalendarRacesTest's
// setup.
SpecialEvent special(std::string id, double start, RideMode mode) {
    SpecialEvent s;
    s.id = std::move(id);
    s.title = "Special";
    s.start = start;
    s.mode = mode;
    s.mapID = "harbour-crit";
    if (isRace(mode))
        s.laps = 3;
    else
        s.minutes = 60;
    return s;
}

// The race modes written out by hand, so the expected list does not lean on CalendarRaces::offers.
// If another mode is offered as a race, it has to be added here too, or the two lists differ.
bool raceMode(RideMode mode) {
    for (const RideMode m : {RideMode::scratch, RideMode::points, RideMode::elimination, RideMode::timeTrial,
                             RideMode::hillClimb, RideMode::crit, RideMode::chase})
        if (m == mode) return true;
    return false;
}

// The specials are static state shared by the whole process. They are emptied before each test so
// that only its own count, and again afterwards so that none leak into tests outside this fixture.
class CalendarRacesTest : public testing::Test {
protected:
    void SetUp() override {
        rovantest::loadFixturePacks();
        EventCalendar::setSpecials({});
    }
    void TearDown() override { EventCalendar::setSpecials({}); }
};

} // namespace

TEST(PlanWorkout, FromAWorkout) {
    struct Case {
        double seconds;
        std::int64_t minutes;
    };
    // Minutes round to the nearest, with a half going up: 5370 s is 89.5 and gives 90, while 5369
    // s is just under the half and gives 89.
    for (const Case& c : std::vector<Case>{{5'370, 90}, {5'369, 89}, {90, 2}, {89, 1}}) {
        const Workout w = steady(c.seconds);
        const PlanWorkout p(w);
        EXPECT_EQ(p.minutes, c.minutes) << c.seconds;
        EXPECT_EQ(p.kind, "sweet-spot"); // the file word, as plan kinds read it
        EXPECT_EQ(p.id, "steady");
        EXPECT_EQ(p.name, "Steady");
        EXPECT_EQ(p.tss, w.tss());
    }
}

TEST(PlanWorkout, TheLibraryEndsWithTheRampTest) {
    const PlanWorkout& test = PlanWorkout::rampTest();
    EXPECT_EQ(test.id, Workout::rampTest().id());
    EXPECT_EQ(test.name, Workout::rampTest().name());
    EXPECT_EQ(test.kind, "test");
    EXPECT_EQ(test.minutes, 25);
    EXPECT_EQ(test.tss, 25.0);

    // An empty list still yields the ramp test, so back() is valid on any result of library().
    const auto empty = PlanWorkout::library({});
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty.back(), test);

    const auto library = PlanWorkout::library();
    ASSERT_EQ(library.size(), Workout::library().size() + 1);
    EXPECT_EQ(library.back(), test);
    for (std::size_t i = 0; i < Workout::library().size(); ++i)
        EXPECT_EQ(library[i], PlanWorkout(Workout::library()[i]));
    EXPECT_EQ(std::count(library.begin(), library.end(), test), 1);

    // The list hands back just what it was given: the ramp test comes first here and no second one
    // is appended.
    const PlanWorkoutList list({test, PlanWorkout("a", "A", "tempo", 60, 70)});
    EXPECT_EQ(list.planWorkouts(), list.workouts());
    EXPECT_EQ(list.planWorkouts().size(), 2u);
}

TEST(RideFitness, TwoWeeksOfHistoryFirst) {
    const double asked = nov21 + 12 * 3600; // midday
    struct Case {
        const char* why;
        std::vector<TrainingRide> rides;
        bool told;
    };
    // The two weeks run back from the start of the asked day, not from the asked instant. A ride
    // 14 days less a second before midnight is already almost 14.5 days before midday, yet it is
    // not enough. Rides on the asked day or later are no history at all.
    const std::vector<Case> cases{
        {"no rides", {}, false},
        {"only on the day and later", {ride(nov21 + 60, 80), ride(nov21 + 3 * daySeconds, 80)}, false},
        {"13 days", {ride(nov21 - 13 * daySeconds, 80)}, false},
        {"14 days less a second", {ride(nov21 - 1'209'599, 80)}, false},
        {"exactly 14 days", {ride(nov21 - 1'209'600, 80)}, true},
        {"20 days", {ride(nov21 - 2 * daySeconds, 60), ride(nov21 - 20 * daySeconds, 80)}, true},
    };
    for (const Case& c : cases) {
        const RideFitness fitness(c.rides, 250, berlin());
        EXPECT_EQ(fitness.form(asked).has_value(), c.told) << c.why;
        EXPECT_EQ(fitness.fitness(asked).has_value(), c.told) << c.why;
    }

    // One load: the end of the previous day, from the rides before the asked day.
    const std::vector<TrainingRide> rides{ride(nov21 - 20 * daySeconds, 80), ride(nov21 - 2 * daySeconds, 60),
                                          ride(nov21 - daySeconds + 3600, 120)};
    const RideFitness fitness(rides, 250, 1'000.0, berlin());
    // Asking for midday on the 21st must equal the load computed for the 20th, which includes the
    // ride at 01:00 that day. Form is fitness less fatigue from this same load, so both values
    // describe one moment.
    const TrainingLoad load = TrainingLoad::from(rides, nov21 - daySeconds, *berlin());
    EXPECT_EQ(fitness.fitness(asked), load.fitness);
    EXPECT_EQ(fitness.form(asked), load.fitness - load.fatigue);
    EXPECT_EQ(fitness.ftp(), 250);
    EXPECT_EQ(fitness.ftpSetOn(), 1'000.0);

    // A ride on the asked day counts from the next day on.
    std::vector<TrainingRide> more = rides;
    more.push_back(ride(nov21 + 7 * 3600, 200));
    const RideFitness withToday(more, 250, berlin());
    EXPECT_EQ(withToday.fitness(asked), fitness.fitness(asked));
    EXPECT_EQ(withToday.form(asked), fitness.form(asked));
    EXPECT_GT(*withToday.fitness(asked + daySeconds), *fitness.fitness(asked + daySeconds));

    // A calendar that cannot form a date falls back on the instant itself.
    const RideFitness failing(rides, 250, std::make_shared<rovantest::FailingCalendar>());
    EXPECT_FALSE(failing.ftpSetOn());
    EXPECT_TRUE(failing.fitness(asked).has_value());
}

TEST(CalendarRaces, Minutes) {
    struct Case {
        RideMode mode;
        std::optional<double> km;
        std::int64_t planned;
        std::int64_t minutes;
    };
    // Distance decides when there is one: 18 km in 30 minutes is 36 km/h, and the floor is 10
    // minutes. Without a distance the planned minutes count, with 20 raised to 30 and 45 kept.
    for (const Case& c : std::vector<Case>{
             {RideMode::scratch, 18, 0, 30},
             {RideMode::points, 3, 0, 10},     // 5 raised to the floor
             {RideMode::hillClimb, 9, 0, 30},  // at 18 km/h
             {RideMode::scratch, 9.15, 0, 15}, // 15.25
             {RideMode::scratch, std::nullopt, 20, 30},
             {RideMode::scratch, std::nullopt, 45, 45},
         })
        EXPECT_EQ(CalendarRaces::minutes(c.mode, c.km, c.planned), c.minutes) << c.km.value_or(-1);
}

TEST_F(CalendarRacesTest, OnlyPublicRacesInSlotOrder) {
    // Slot 8k + 1 holds a group ride: a special race takes it. A special group ride takes the race
    // of slot 8k.
    const std::int64_t first = voveravu::ceiled<std::int64_t>(nov21 / 1800);
    // Midnight falls exactly on slot 997342, which leaves 6 when divided by 8. The loops therefore
    // stop at 997345 (01:30) for the ride and 997344 (01:00) for the race.
    std::int64_t rideSlot = first, raceSlot = first;
    while ((rideSlot % 8 + 8) % 8 != 1)
        ++rideSlot;
    while ((raceSlot % 8 + 8) % 8 != 0)
        ++raceSlot;
    // The swap below proves something only if these slots hold a ride and a race to begin with, so
    // a changed rotation stops the test here.
    ASSERT_EQ(EventCalendar::regular(rideSlot).mode, RideMode::groupRide);
    ASSERT_EQ(EventCalendar::regular(raceSlot).mode, RideMode::scratch);
    EventCalendar::setSpecials({special("gp", rideSlot * 1800.0, RideMode::crit),
                                special("social", raceSlot * 1800.0, RideMode::groupRide)});

    // The time asked is 09:00, but the whole day is expected, including the special race at 01:30.
    const auto races = CalendarRaces().races(nov21 + 9 * 3600, *berlin());
    std::vector<PlanRace> expected;
    std::size_t skipped = 0;
    for (std::int64_t n = first; n * 1800.0 < nov21 + daySeconds; ++n) {
        const EventSpec e = EventCalendar::event(n);
        if (raceMode(e.mode) && !e.isPrivate)
            expected.push_back({e, CalendarRaces::minutes(e)});
        else
            ++skipped;
    }
    // Guards against an empty check: without enough non-race slots, a version that returned every
    // event would pass as well.
    EXPECT_GT(skipped, 10u);
    EXPECT_EQ(races, expected);
    const auto gp =
        std::find_if(races.begin(), races.end(), [](const PlanRace& r) { return r.event.special; });
    ASSERT_NE(gp, races.end());
    EXPECT_EQ(gp->start(), rideSlot * 1800.0);
    EXPECT_EQ(gp->event.mode, RideMode::crit);
    EXPECT_TRUE(std::none_of(races.begin(), races.end(),
                             [&](const PlanRace& r) { return r.start() == raceSlot * 1800.0; }));

    // What the calendar never holds on its own: a private race and a ghost race.
    EventSpec privateRace = EventCalendar::race(RideMode::scratch, "harbour-crit", 20, 0);
    // Offered before the flag is set, so the refusal that follows can only come from isPrivate.
    EXPECT_TRUE(CalendarRaces::offers(privateRace));
    privateRace.isPrivate = true;
    EXPECT_FALSE(CalendarRaces::offers(privateRace));
    for (const RideMode mode :
         {RideMode::freeRide, RideMode::groupRide, RideMode::groupWorkout, RideMode::ghost})
        EXPECT_FALSE(CalendarRaces::offers(EventCalendar::social(mode, "harbour-crit", 30, 0)));

    // Both give an empty list rather than an error, the second because the day's bounds cannot be
    // formed.
    EXPECT_TRUE(NoRaces().races(nov21, *berlin()).empty());
    EXPECT_TRUE(CalendarRaces().races(nov21, rovantest::FailingCalendar()).empty());
}

TEST_F(CalendarRacesTest, ClockChangeDaysAgainstZoneinfo) {
    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "no python3";
    const JSONValue request =
        JSONValue::makeObject({{"task", "days"},
                               {"zone", "Europe/Berlin"},
                               {"dates", JSONValue::makeArray({"2026-03-29", "2026-10-25", "2026-11-21"})}});
    const auto bounds = rovantest::pythonJSON("tests/RovanCore/Plans/plan_oracle.py", request);
    ASSERT_TRUE(bounds);
    // Half-hour slots in days of 23, 25 and 24 hours, in the order of the dates requested above.
    const std::vector<std::size_t> slotCounts{46, 50, 48};
    for (std::size_t i = 0; i < 3; ++i) {
        const double start = bounds->elements()[i].elements()[0].asDouble();
        const double end = bounds->elements()[i].elements()[1].asDouble();
        // A race in every slot from an hour before the day to an hour after it.
        std::vector<SpecialEvent> all;
        // Two extra slots on either side, so a day bound that is an hour off picks up a wrong race
        // instead of merely finding none.
        for (double t = start - 3600; t < end + 3600; t += 1800)
            all.push_back(special("s" + std::to_string(all.size()), t, RideMode::scratch));
        EventCalendar::setSpecials(all);
        // Thirteen elapsed hours are 14:00 on the spring day and 12:00 on the autumn one, both
        // well inside the day.
        const auto races = CalendarRaces().races(start + 13 * 3600, *berlin());
        ASSERT_EQ(races.size(), slotCounts[i]) << i;
        // The day includes its start and excludes its end, so the last race begins half an hour
        // before the next midnight.
        EXPECT_EQ(races.front().start(), start);
        EXPECT_EQ(races.back().start(), end - 1800);
        // Slots follow elapsed time, so the step stays 1800 s across the clock change, with no
        // slot dropped or doubled.
        for (std::size_t k = 1; k < races.size(); ++k)
            EXPECT_EQ(races[k].start() - races[k - 1].start(), 1800);
    }
}
