/*
 * Checks which event EventCalendar puts in each half-hour slot. The base is a rotation of 8 slots
 * over three home and three touring maps; dated series stages, the championship and listed
 * specials can take a slot from it. The tests mostly build the expected event with the calendar's
 * own race and social factories and compare whole events. The list of specials is shared by the
 * whole process, so a test calls setSpecials before it asks for events. The last test replaces
 * that list from a second thread while the first one reads.
 */
#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Multiplayer/EventCalendar.hpp"
#include "RovanCore/Multiplayer/Events.hpp"
#include "RovanCore/Multiplayer/Specials.hpp"
#include "RovanCore/Multiplayer/Worlds.hpp"
#include "tests/RovanCore/Maps/FixturePacks.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

using namespace rovancore;

namespace {

constexpr double day = 86'400;
constexpr double nov21at14 = 1795269600; // 2026-11-21T14:00:00Z, a Saturday
constexpr double nov28at18 = 1795888800; // the championship of November 2026

std::int64_t slotAt(double time) {
    return EventCalendar::slotOf(time);
}

SpecialEvent special(std::string id, double start, RideMode mode = RideMode::scratch,
                     std::string map = "harbour-crit") {
    SpecialEvent s;
    s.id = std::move(id);
    s.title = "Special " + s.id;
    s.start = start;
    s.mode = mode;
    s.mapID = std::move(map);
    // The length decides how long a special counts as running: UpcomingSpecials relies on the 60
    // minutes given here to a ride, whereas a race is counted for a set time whatever its laps.
    if (isRace(mode))
        s.laps = 3;
    else
        s.minutes = 60;
    return s;
}

// The list of specials outlives a test, so it is emptied both before and after each one; otherwise
// a special left behind would take a slot in a later test.
class CalendarEventsTest : public testing::Test {
protected:
    void SetUp() override {
        rovantest::loadFixturePacks();
        EventCalendar::setSpecials({});
        home = EventCalendar::homeMaps();
        touring = EventCalendar::touringMaps();
        // The tests index up to entry 2 and take cycles modulo 3. A fatal failure here keeps the
        // test body from running with shorter lists.
        ASSERT_EQ(home.size(), 3u);
        ASSERT_EQ(touring.size(), 3u);
    }
    void TearDown() override { EventCalendar::setSpecials({}); }

    std::vector<std::string> home, touring;
};

// Only what the rotation sets: mode, map, laps or minutes, workout, and nothing else.
void expectPlain(const EventSpec& e, double start) {
    EXPECT_EQ(e.start, start);
    EXPECT_FALSE(e.isPrivate || e.nonce || e.series || e.stage || e.category || e.waitFor || e.special ||
                 e.mapWad || e.worlds || e.heatOf || e.startedEarly);
}

} // namespace

TEST_F(CalendarEventsTest, TheRotation) {
    // A slot number times 1800 is the start in seconds. Slots 0 and 7 are the first and last steps
    // of cycle 0 and share home[0]; slot 8 begins cycle 1 and moves on to home[1].
    EXPECT_EQ(EventCalendar::event(0), EventCalendar::race(RideMode::scratch, home[0], 20, 0));
    expectPlain(EventCalendar::event(0), 0);
    EXPECT_EQ(EventCalendar::event(7), EventCalendar::race(RideMode::chase, home[0], 16, 7 * 1800));
    EXPECT_EQ(EventCalendar::event(8), EventCalendar::race(RideMode::scratch, home[1], 20, 8 * 1800));

    // Cycle 1 (slots 8 ... 15): tour stops 2 and 3, the second workout and race of their lists.
    EXPECT_EQ(EventCalendar::event(9), EventCalendar::social(RideMode::groupRide, touring[2], 45, 9 * 1800));
    // The workout style is set afterwards because it is not among the arguments of social. The
    // same is done for the series fields further down.
    EventSpec workout = EventCalendar::social(RideMode::groupWorkout, home[2], 45, 11 * 1800);
    workout.workout = IntervalStyle::threshold;
    EXPECT_EQ(EventCalendar::event(11), workout);
    EXPECT_EQ(EventCalendar::event(12), EventCalendar::race(RideMode::elimination, home[2], 18, 12 * 1800));
    EXPECT_EQ(EventCalendar::event(13),
              EventCalendar::social(RideMode::groupRide, touring[0], 60, 13 * 1800));

    // The tour races follow the lap: a hill climb from a 200 m summit, else the list of its length,
    // one entry further each time round the tour maps.
    for (const std::int64_t slot : {2, 6, 10, 14, 18, 22}) {
        SCOPED_TRACE(slot);
        // Each cycle holds two tour stops, with races at steps 2 and 6, so c counts stops from 0
        // to 5 over these slots. Slot 14 is step 6 of cycle 1: c = 2 * 1 + 1 = 3, which is
        // touring[0] again.
        const std::int64_t c = 2 * (slot / 8) + (slot % 8 == 6 ? 1 : 0);
        const std::string& map = touring[c % 3];
        const auto lap = MapLap::of(MapLibrary::find(map));
        const EventSpec e = EventCalendar::event(slot);
        EXPECT_EQ(e.mapID, map);
        if (EventCalendar::summitRise(*lap) >= 200) {
            // A hill climb is one lap whatever its length, so it is built directly and not from a
            // distance in km.
            EXPECT_EQ(e, EventSpec(RideMode::hillClimb, map, 1, slot * 1800.0));
            continue;
        }
        using Entry = std::pair<RideMode, double>;
        // The limits differ in kind: a lap of exactly 6500 m falls in the middle list, and one of
        // exactly 10,000 m still does.
        const std::vector<Entry> list = lap->length() < 6500 ? std::vector<Entry>{{RideMode::crit, 25},
                                                                                  {RideMode::points, 24},
                                                                                  {RideMode::elimination, 18}}
                                        : lap->length() <= 10'000
                                            ? std::vector<Entry>{{RideMode::points, 24},
                                                                 {RideMode::timeTrial, 16},
                                                                 {RideMode::elimination, 18},
                                                                 {RideMode::scratch, 20}}
                                            : std::vector<Entry>{{RideMode::points, 24},
                                                                 {RideMode::timeTrial, 16},
                                                                 {RideMode::scratch, 20}};
        // c / 3 counts the completed rounds of the three maps. Slots 2, 6 and 10 take entry 0 and
        // slots 14, 18 and 22 entry 1, so a map's second visit brings another kind of race.
        const auto& [mode, km] = list[static_cast<std::size_t>(c / 3) % list.size()];
        EXPECT_EQ(e, EventCalendar::race(mode, map, km, slot * 1800.0));
    }
}

TEST_F(CalendarEventsTest, NegativeSlotsKeepTheCycle) {
    // Slot -1 is step 7 of cycle -1, whose home map is the last.
    EXPECT_EQ(EventCalendar::event(-1), EventCalendar::race(RideMode::chase, home[2], 16, -1800));
    EXPECT_EQ(EventCalendar::event(-8), EventCalendar::race(RideMode::scratch, home[2], 20, -8 * 1800));
    EventSpec workout = EventCalendar::social(RideMode::groupWorkout, home[0], 45, -5 * 1800);
    workout.workout = IntervalStyle::pyramid; // cycle -1: entry 5 of the six
    EXPECT_EQ(EventCalendar::event(-5), workout);
    EXPECT_EQ(EventCalendar::event(-4), EventCalendar::race(RideMode::timeTrial, home[0], 16, -4 * 1800));
    // Slot -7 is step 1 of cycle -1, hence stop 2 * -1 = -2, and -2 modulo 3 is 1.
    EXPECT_EQ(EventCalendar::event(-7).mapID, touring[1]); // tour stop -2

    // The range runs from 2 slots before the current one to 1 after it: -3, -2, -1 and 0.
    const auto around = EventCalendar::events(-1, 2, 1); // the slot of -1 s is -1
    ASSERT_EQ(around.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(around[i], EventCalendar::event(static_cast<std::int64_t>(i) - 3));
    // The count is the two numbers plus one. With 1 and -1 that leaves a single slot; with 1 and
    // -2 nothing is left, which is refused with an exception instead of giving an empty list.
    EXPECT_EQ(EventCalendar::events(0, 1, -1).size(), 1u);
    EXPECT_THROW(EventCalendar::events(0, 1, -2), std::invalid_argument);
}

TEST_F(CalendarEventsTest, SeriesStagesEveryDayAt19) {
    const double monday = 1795460400; // 2026-11-23T19:00:00Z
    struct Stage {
        RideMode mode;
        bool onA;
        double km;
    } stages[] = {{RideMode::scratch, false, 25}, {RideMode::crit, true, 22},
                  {RideMode::points, false, 38},  {RideMode::elimination, true, 33},
                  {RideMode::chase, false, 25},   {RideMode::timeTrial, true, 22},
                  {RideMode::scratch, true, 44}};
    // Each stage is a day after the last at the same time, Monday being stage 1 and Sunday stage
    // 7. Comparing the whole event also checks that the series week stays the same through Sunday.
    for (int d = 0; d < 7; ++d) {
        SCOPED_TRACE(d);
        const double start = monday + d * day;
        const EventSpec e = EventCalendar::event(slotAt(start));
        EventSpec expected =
            EventCalendar::race(stages[d].mode, stages[d].onA ? home[0] : home[1], stages[d].km, start);
        expected.series = "2026-W48";
        expected.stage = d + 1;
        EXPECT_EQ(e, expected);
    }
    // The Tuesday crit: at least 5 laps on a lap under 5 km.
    const EventSpec tuesday = EventCalendar::event(slotAt(monday + day));
    // 22 km on a 4.9 km lap is 4.49 laps, so rounding to the nearest would give 4 and fail. The
    // check applies only if the loaded map is that short.
    if (MapLap::of(MapLibrary::find(home[0]))->length() < 5000) {
        EXPECT_GE(tuesday.laps, 5);
    }
}

TEST_F(CalendarEventsTest, SpecialsTakeTheirSlotButNotTheChampionships) {
    const std::int64_t slot = slotAt(nov21at14);
    const std::int64_t worldsSlot = slotAt(nov28at18);
    ASSERT_TRUE(EventCalendar::event(worldsSlot).worlds);
    EXPECT_EQ(EventCalendar::event(worldsSlot), Worlds::event(nov28at18));

    EventCalendar::setSpecials({special("on-worlds", nov28at18), special("gp", nov21at14),
                                special("second", nov21at14, RideMode::groupRide)});
    // The special is listed for exactly this start and still loses, and special() agrees by
    // returning nothing for it.
    EXPECT_EQ(EventCalendar::event(worldsSlot), Worlds::event(nov28at18));
    EXPECT_EQ(EventCalendar::special(nov28at18), std::nullopt);
    EXPECT_EQ(EventCalendar::event(slot).special->id, "gp"); // the first of equal starts
    EXPECT_EQ(EventCalendar::event(slot), special("gp", nov21at14).event());
    EXPECT_EQ(EventCalendar::special(nov21at14 + 1), std::nullopt); // exact starts only
    EXPECT_NE(EventCalendar::regular(slot), EventCalendar::event(slot));

    // A special whose map is missing leaves the slot to its regular event.
    EventCalendar::setSpecials(
        {special("lost", nov21at14, RideMode::scratch, "nowhere"), special("gp", nov21at14)});
    // The list also holds a usable special with the same start. It does not step in: the first
    // entry claims the slot, and if its map is missing the regular event returns.
    EXPECT_EQ(EventCalendar::event(slot), EventCalendar::regular(slot));
}

TEST_F(CalendarEventsTest, NextRaceStart) {
    // Slot 0 is a race: just after its start the next race is the tour race of slot 2.
    EXPECT_EQ(EventCalendar::nextRaceStart(0.5), 2 * 1800);
    EXPECT_EQ(EventCalendar::nextRaceStart(-0.5), 0);
    // 48 slots of rides only: the next slot's start.
    const std::int64_t a = slotAt(nov21at14);
    std::vector<SpecialEvent> rides;
    for (std::int64_t k = 1; k <= 48; ++k)
        rides.push_back(special("ride-" + std::to_string(k), (a + k) * 1800.0, RideMode::groupRide));
    EventCalendar::setSpecials(rides);
    // The search gives up after 48 slots, one day, and falls back to the next slot whether or not
    // it is a race.
    EXPECT_EQ(EventCalendar::nextRaceStart(nov21at14 + 10), (a + 1) * 1800.0);
    rides.pop_back();
    EventCalendar::setSpecials(rides);
    // Dropping the last ride frees slot a + 48, the last one searched, so this pins the limit from
    // the other side. It is six whole cycles after a and so has the same step in the rotation.
    EXPECT_EQ(EventCalendar::nextRaceStart(nov21at14 + 10), EventCalendar::regular(a + 48).start);
}

TEST_F(CalendarEventsTest, UpcomingSpecials) {
    // The list is out of order on purpose of the checks below: results come by start, and equal
    // starts keep list order, so later precedes ride. Within the week, lost is dropped for its
    // map. The entries on-worlds and far start 7 days 4 hours and 10 days after the race, both
    // past the window's end.
    EventCalendar::setSpecials({special("later", nov21at14 + 3600), special("race", nov21at14),
                                special("ride", nov21at14 + 3600, RideMode::groupRide),
                                special("on-worlds", nov28at18),
                                special("lost", nov21at14 + 1800, RideMode::scratch, "nowhere"),
                                special("far", nov21at14 + 10 * day)});
    const auto ids = [](const std::vector<EventSpec>& events) {
        std::vector<std::string> out;
        for (const auto& e : events)
            out.push_back(e.special->id);
        return out;
    };
    const double week = 7 * day;
    EXPECT_EQ(ids(EventCalendar::upcomingSpecials(nov21at14 - 60, week)),
              (std::vector<std::string>{"race", "later", "ride"}));
    // A race counts 40 minutes after its start, a ride its own minutes.
    EXPECT_EQ(ids(EventCalendar::upcomingSpecials(nov21at14 + 30 * 60, 0)),
              (std::vector<std::string>{"race"}));
    // The end is exclusive: at exactly 40 minutes the race is gone.
    EXPECT_EQ(ids(EventCalendar::upcomingSpecials(nov21at14 + 40 * 60, 0)), std::vector<std::string>{});
    // The race called later began together with this ride, but its 40 minutes have passed while
    // the ride's 60 have not.
    EXPECT_EQ(ids(EventCalendar::upcomingSpecials(nov21at14 + 3600 + 50 * 60, 0)),
              (std::vector<std::string>{"ride"}));
    // Only those starting within the window.
    EXPECT_EQ(ids(EventCalendar::upcomingSpecials(nov21at14 - 60, 61)), (std::vector<std::string>{"race"}));
    // The window's end is exclusive too: 60 seconds reach exactly to the start and miss it, 61
    // include it.
    EXPECT_EQ(ids(EventCalendar::upcomingSpecials(nov21at14 - 60, 60)), std::vector<std::string>{});
}

TEST(CalendarSummit, RiseToTheFirstKOM) {
    const auto climb = [](double length, double grade) {
        Segment s;
        s.kind = Segment::Kind::climb;
        s.length = length;
        s.grade = grade;
        return s;
    };
    const std::vector<Segment> course{climb(1000, 8), climb(1000, 15), climb(5000, 10)};
    const std::vector<RaceSegment> timed{{1, RaceSegment::Kind::sprint, "Sprint", 0, 500},
                                         {2, RaceSegment::Kind::kom, "Top", 200, 1500},
                                         {3, RaceSegment::Kind::kom, "Higher", 2000, 6000}};
    // The rise is measured from the start of the course, not from the segment's own start at 200
    // m: 1000 m at 8% is 80 and 500 m at 15% is 75. The later KOM would give 80 + 150 + 400 = 630,
    // enough for a hill climb, but the first one decides.
    EXPECT_DOUBLE_EQ(EventCalendar::summitRise(timed, course), 155); // 80 + 75: not a hill climb
    // With the sprint alone there is no KOM, and the rise is 0.
    EXPECT_EQ(EventCalendar::summitRise(std::span(timed).first(1), course), 0);
}

// Both lists hold a special at nov21at14, so every read must find a or b there. An event without a
// special, or a mixture of the lists, would show that a reader saw a half-made change.
TEST_F(CalendarEventsTest, ReadersSeeAWholeListWhileItIsReplaced) {
    const std::vector<SpecialEvent> one{special("a", nov21at14)};
    const std::vector<SpecialEvent> two{special("b", nov21at14), special("c", nov21at14 + 1800)};
    EventCalendar::setSpecials(one);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i)
            EventCalendar::setSpecials(i % 2 ? one : two);
        done = true;
    });
    int reads = 0;
    // The second condition forces at least one read even if the writer finishes before the loop
    // begins.
    while (!done || reads == 0) {
        const auto seen = EventCalendar::specials();
        ++reads;
        EXPECT_TRUE(seen == one || seen == two);
        const auto event = EventCalendar::event(slotAt(nov21at14));
        EXPECT_TRUE(event.special && (event.special->id == "a" || event.special->id == "b"));
    }
    // The loop uses only EXPECT checks, which do not return. Leaving before the join would destroy
    // a running std::thread object and end the program.
    writer.join();
}
