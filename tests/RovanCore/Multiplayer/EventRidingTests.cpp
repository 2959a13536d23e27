// Riding an event: race lengths, chase delays, pens and pen spots, group-workout targets, banner
// crossings, heats and practice races.
#include "RovanCore/Courses/CourseGenerator.hpp"
#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Multiplayer/EventCalendar.hpp"
#include "RovanCore/Multiplayer/Events.hpp"
#include "RovanCore/Multiplayer/LapBanners.hpp"
#include "tests/RovanCore/Maps/FixturePacks.hpp"
#include "tests/RovanCore/Multiplayer/ResizedRoute.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>

using namespace rovancore;

namespace {

// A whole minute, which the heat tests depend on, since heats start on whole minutes and the
// expected times are written as noon plus multiples of 60.
constexpr double noon = 1767268800; // 2026-01-01T12:00:00Z
constexpr auto A = RiderCategory::a;
constexpr auto B = RiderCategory::b;
constexpr auto C = RiderCategory::c;
constexpr auto D = RiderCategory::d;

class EventRidingTest : public testing::Test {
protected:
    // The map library is shared by the whole process, so each test starts and ends without
    // downloaded maps; only the fixture packs' maps are then there for the tests that walk
    // `MapLibrary::all()`.
    void SetUp() override {
        rovantest::loadFixturePacks();
        MapLibrary::removeDownloaded();
    }
    void TearDown() override { MapLibrary::removeDownloaded(); }

    // A downloaded route whose lap is within a few metres of `metres`: scaled once, measured, and
    // scaled again, since the built lap is not exactly the legs' sum. Laps are cached by id, so
    // each size has its own.
    static std::string routeOf(double metres) {
        // The size goes into both ids as whole metres, so 20'000 gives "sized20000@0b0b0b0b0b0b".
        // Two sizes that differ by less than a metre could share ids, and so a cached lap.
        const std::string size = std::to_string(static_cast<int>(metres));
        const std::string probe = "probe" + size + "@0c0c0c0c0c0c";
        const std::string id = "sized" + size + "@0b0b0b0b0b0b";
        MapLibrary::addDownloaded({rovantest::resized(probe, 141, metres)}, std::nullopt, std::nullopt);
        const double first = MapLap::of(MapLibrary::find(probe))->length();
        // Scales by the error just measured. If 3000 m asked for gave a lap of 3030 m, the second
        // route is asked for 3000 * 3000 / 3030, about 2970 m, whose lap comes out near 3000.
        MapLibrary::addDownloaded({rovantest::resized(id, 142, metres * metres / first)}, std::nullopt,
                                  std::nullopt);
        return id;
    }
};

TEST_F(EventRidingTest, RaceDistance) {
    const auto lap = MapLap::of(MapLibrary::find("harbour-crit"));
    EXPECT_EQ(EventSpec(RideMode::scratch, "harbour-crit", 3, noon).raceDistance(), 3 * lap->length());
    EXPECT_EQ(EventSpec(RideMode::scratch, "harbour-crit", 0, noon).raceDistance(), lap->length()); // one lap
    EXPECT_FALSE(EventSpec(RideMode::groupRide, "harbour-crit", 3, noon).raceDistance());           // no race
    EXPECT_FALSE(EventSpec(RideMode::scratch, "nowhere", 3, noon).raceDistance());
    // A hill climb ends at the top of the first KOM of whichever lap has one.
    for (const auto& design : MapLibrary::all()) {
        const auto& segments = MapLap::of(design)->segments();
        const auto kom = std::find_if(segments.begin(), segments.end(),
                                      [](const RaceSegment& s) { return s.kind == RaceSegment::Kind::kom; });
        // Laps without a KOM are passed over. The first one that has it settles the test, and the
        // four laps given to the event make no difference to its length.
        if (kom == segments.end()) continue;
        EXPECT_EQ(EventSpec(RideMode::hillClimb, design->id, 4, noon).raceDistance(), kom->end) << design->id;
        return;
    }
    // Reached only when the loop found nothing to check; without it the hill climb rule would pass
    // untested.
    ADD_FAILURE() << "no fixture lap has a KOM";
}

TEST_F(EventRidingTest, ChaseDelays) {
    const std::string route = routeOf(20'000);
    const auto km = EventSpec(RideMode::chase, route, 1, noon).distanceKm();
    // Stops here when there is no length, since the next line reads the value out of the optional.
    ASSERT_TRUE(km);
    // A's 560 s over 20 km is 28 s a kilometre, so 15 m of error is worth 0.42 s at that rate,
    // under half a second.
    ASSERT_NEAR(*km, 20, 0.015); // close enough that every rounding below is that of 20 km

    const EventSpec chase(RideMode::chase, route, 1, noon);
    const EventSpec scratch(RideMode::scratch, route, 1, noon);
    const EventSpec lost(RideMode::chase, "nowhere", 1, noon);
    struct Case {
        RiderCategory category;
        double chase;
    };
    // The delays run backwards through the categories: D leaves at once, C after 200 s, B after
    // 380 s and A last. The same categories get 0 in a scratch race, and also in a chase whose map
    // is unknown, so a missing map holds nobody at the line.
    for (const Case c : {Case{A, 560}, Case{B, 380}, Case{C, 200}, Case{D, 0}}) {
        EXPECT_EQ(chase.startDelay(c.category), c.chase) << toRaw(c.category);
        EXPECT_EQ(scratch.startDelay(c.category), 0);
        EXPECT_EQ(lost.startDelay(c.category), 0); // no map, no length
    }
}

TEST_F(EventRidingTest, Pens) {
    const EventSpec open(RideMode::scratch, "harbour-crit", 3, noon);
    const EventSpec bRace = open.race(B);
    const EventSpec chase(RideMode::chase, "harbour-crit", 3, noon);
    // `event` is a reference to one of the three events above, which must therefore outlive the
    // table.
    struct Case {
        const EventSpec& event;
        std::optional<RiderCategory> rider;
        std::optional<RiderCategory> pen;
        const char* why;
    };
    // A category set on the race wins over the rider's, so a D rider in the B race stands in pen
    // B. The rider's own category matters only in a chase, and without one the chase gives no pen
    // either.
    const Case cases[] = {
        {open, std::nullopt, std::nullopt, "one common pen"}, {open, A, std::nullopt, "one common pen"},
        {bRace, std::nullopt, B, "the race's own"},           {bRace, D, B, "the race's own"},
        {chase, std::nullopt, std::nullopt, "no category"},   {chase, C, C, "the rider's own"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.event.pen(c.rider), c.pen) << c.why;
}

TEST_F(EventRidingTest, PenSpots) {
    // Hashes worked out by hand from the FNV-1a rule (python), with the spot each gives in pen C.
    struct Case {
        const char* key;
        double s;
        std::int64_t lane;
    };
    // Every key gives a spot, the empty one included. The key decides both the place along the
    // road and the lane, so two riders can share one of them and differ in the other, as the first
    // and last keys do at 4931.
    for (const Case c :
         {Case{"", 4931, 0}, Case{"rider-1", 4937, 2}, Case{"ab12cd", 4928, -2}, Case{"\u00DCnal", 4931, -2}})
        EXPECT_EQ(EventSpec::penSpot(5000, C, c.key), (EventSpec::PenSpot{c.s, c.lane})) << c.key;

    std::set<double> spots;
    std::set<std::int64_t> lanes;
    // The keys are fixed, so the run is the same each time. Two hundred of them are enough to
    // reach every depth and every lane, which the two set comparisons at the end need.
    for (int i = 0; i < 200; ++i) {
        const std::string key = "rider " + std::to_string(i);
        const auto spot = EventSpec::penSpot(5000, C, key);
        // Asking twice must give the same answer: the spot depends on the arguments alone, with no
        // random part and nothing remembered between calls.
        EXPECT_EQ(spot, EventSpec::penSpot(5000, C, key));
        spots.insert(spot.s);
        lanes.insert(spot.lane);
        // Each pen a further 24 m back; no pen stands with A.
        EXPECT_EQ(EventSpec::penSpot(5000, A, key).s, spot.s + 48);
        EXPECT_EQ(EventSpec::penSpot(5000, std::nullopt, key), EventSpec::penSpot(5000, A, key));
        EXPECT_EQ(EventSpec::penSpot(5000, D, key).s, spot.s - 24);
    }
    // Six rows 3 m apart make a pen 15 m deep, less than the 24 m between pens. C's last row is at
    // 4925 and D's first at 4916, so neighbouring pens keep 9 m between them.
    EXPECT_EQ(spots, (std::set<double>{4925, 4928, 4931, 4934, 4937, 4940}));
    EXPECT_EQ(lanes, (std::set<std::int64_t>{-2, -1, 0, 1, 2}));
}

// Laps are 0 because a group workout is measured by its minutes; the style is the last argument
// given.
EventSpec workout(std::int64_t minutes, IntervalStyle style) {
    return EventSpec(RideMode::groupWorkout, "harbour-crit", 0, noon, minutes, style);
}

TEST_F(EventRidingTest, WorkoutTargets) {
    // 45 minutes of sweet spot: a main set of 2100 s holds 2 x 600 s with 240 s between and
    // 330 s of steady riding on each side; the cool-down starts at 2400 s.
    const EventSpec sweetSpot = workout(45, IntervalStyle::sweetSpot);
    // `pct` is compared exactly, so a value that the code reaches by a sum is written below as the
    // same sum, not as a rounded decimal.
    struct Case {
        double t;
        double pct;
        const char* why;
    };
    // The warm-up climbs in a straight line from 0.5 towards 0.7 over 300 s, so 150 s gives 0.5 +
    // 0.2 * 150 / 300 = 0.6. Then each block owns its first second but not its last: 629.5 still
    // settles in, 630 is rep 1, and 300 + 330 + 600 = 1230 starts the recovery. At exactly 2400 no
    // block is left and the cool-down has not begun, which gives a value of its own, 0.6.
    const Case cases[] = {
        {-10, 0.5, "before the start"},
        {0, 0.5, "warm-up"},
        {150, 0.6, "warm-up"},
        {299, 0.5 + 0.2 * 299 / 300, ""},
        {300, 0.68, "settle in"},
        {629.5, 0.68, ""},
        {630, 0.9, "rep 1"},
        {1230, 0.55, "recover"},
        {1470, 0.9, "rep 2"},
        {2069, 0.9, ""},
        {2070, 0.66, "endurance"},
        {2399, 0.66, ""},
        {2400, 0.6, "past the last block, not past the main set"},
        {2401, 0.5, "cool-down"},
        {1e9, 0.5, "long after"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sweetSpot.workoutPct(c.t), c.pct) << c.t << " " << c.why;

    // Only a group workout has targets. A ride of the same length returns an empty optional, not
    // 0.
    EXPECT_FALSE(EventSpec(RideMode::groupRide, "harbour-crit", 0, noon, 45).workoutPct(600));
    // Short events count 30 minutes.
    for (const IntervalStyle style : allIntervalStyles)
        for (double t = 0; t <= 1600; t += 10)
            EXPECT_EQ(workout(20, style).workoutPct(t), workout(30, style).workoutPct(t))
                << toRaw(style) << t;
}

// Every style and several lengths, at every block edge: the targets are those of the intervals'
// list walked from the end of the warm-up. Micro-bursts reach theirs without the list.
TEST_F(EventRidingTest, WorkoutTargetsFollowTheIntervals) {
    for (const IntervalStyle style : allIntervalStyles)
        for (const std::int64_t minutes : {30, 45, 60, 90, 125, 240}) {
            const EventSpec event = workout(minutes, style);
            // The minutes are made a double before they are multiplied. Of 30 minutes, 1800 s, the
            // last 300 are the cool-down, so the main set ends at 1500 s and lasts 1200 s.
            const double mainEnd = static_cast<double>(minutes) * 60 - 300;
            // A running clock that starts where the warm-up stops. Inside the loop it is the start
            // of the current block, and it becomes the start of the next once the duration is
            // added.
            double end = 300;
            for (const auto& block : CourseGenerator::intervals(style, mainEnd - 300, 1).blocks) {
                // Two probes for each block: its very first instant, which must already have the
                // block's own target, and its middle.
                for (const double t : {end, end + block.duration / 2})
                    EXPECT_EQ(event.workoutPct(t), block.pct)
                        << toRaw(style) << " " << minutes << " min at " << t;
                end += block.duration;
            }
        }
    // An event of any length answers at once; no list of its size could be built.
    const EventSpec endless = workout(std::numeric_limits<std::int64_t>::max(), IntervalStyle::microBursts);
    // The warm-up follows the same ramp whatever the length, so the largest possible number of
    // minutes must not overflow on the way to it.
    EXPECT_EQ(endless.workoutPct(100), 0.5 + 0.2 * 100 / 300);
    EXPECT_EQ(endless.workoutPct(5000), 0.68); // still settling in
    // A million minutes are 6e7 s, so 5e7 is deep inside the main set, where this instant falls in
    // a burst.
    EXPECT_EQ(workout(1'000'000, IntervalStyle::microBursts).workoutPct(5e7), 1.2);
}

TEST_F(EventRidingTest, BannerCrossings) {
    const MapLap* lap = nullptr;
    for (const auto& design : MapLibrary::all())
        if (!MapLap::of(design)->segments().empty()) {
            // The raw pointer stays usable after the loop because laps are cached; the shared
            // pointer it comes from is only a temporary.
            lap = MapLap::of(design).get();
            break;
        }
    ASSERT_TRUE(lap);
    const RaceSegment& first = lap->segments().front();
    const double b = first.end;
    // Keeps the crossings of one segment and returns their lap numbers. Other banners may lie
    // within the same few metres, depending on the fixture lap, and must not disturb the table.
    // The closing 3 is the lap the rider is on after the move.
    const auto lapsOfFirst = [&](double from, double to, bool lapped, bool onMain) {
        std::vector<std::int64_t> laps;
        for (const auto& crossing : LapBanners::crossed(*lap, from, to, lapped, onMain, 3))
            if (crossing.segment == first) laps.push_back(crossing.lap);
        return laps;
    };
    using Laps = std::vector<std::int64_t>;
    struct Case {
        double from, to;
        bool lapped;
        Laps laps;
        const char* why;
    };
    // A move counts a banner after its start up to and including its end, so one standing exactly
    // at `b` is counted on arrival and not again on leaving. With `lapped` set the rider came over
    // the line from lap 2, so a banner passed before the line is credited to lap 2. The move from
    // b - 10 round to b + 5 passes it twice but reports it once, for lap 3.
    const Case cases[] = {
        {b - 10, b + 5, false, {3}, "under the banner"},
        {b - 10, b, false, {3}, "reaching it counts"},
        {b, b + 10, false, {}, "already past"},
        {b - 10, b - 5, false, {}, "not yet"},
        {b - 10, 0, true, {2}, "over the line: the lap just ended"},
        {b - 10, b + 5, true, {3}, "a whole lap and more"},
        {b + 10, b + 5, true, {3}, "round again to it"},
        {b + 10, 0, true, {}, "past it, then over the line"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lapsOfFirst(c.from, c.to, c.lapped, true), c.laps) << c.why;
    EXPECT_TRUE(LapBanners::crossed(*lap, b - 10, b + 5, false, false, 3).empty()); // on a fork's road

    // Every banner passed in one move, in the lap's order.
    const auto all = LapBanners::crossed(*lap, 0, lap->length(), false, true, 1);
    std::vector<RaceSegment> expected;
    // The same rule as for any move: a banner at 0 is where the rider already stands and is not
    // crossed, while one at the full length is.
    for (const auto& segment : lap->segments())
        if (segment.end > 0 && segment.end <= lap->length()) expected.push_back(segment);
    // The sizes must agree before the loop below indexes both lists together.
    ASSERT_EQ(all.size(), expected.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i].segment, expected[i]);
}

TEST_F(EventRidingTest, WhoMayRideAHeat) {
    const EventSpec race = EventCalendar::race(RideMode::scratch, "harbour-crit", 20, noon);
    const double next = EventCalendar::nextRaceStart(noon);
    // Heats are allowed from 20 s after the start until the next race. The table needs that span
    // to exist, so the test stops if the next race comes too soon.
    ASSERT_GT(next, noon + 20);
    EventSpec early = race;
    early.startedEarly = noon - 60;
    EventSpec waiting = race;
    waiting.waitFor = 3;
    EventSpec privateRace = race;
    privateRace.isPrivate = true;
    struct Case {
        EventSpec event;
        double now;
        bool allowed;
        const char* why;
    };
    // Both ends are tried: 19 s is too early and 20 s is not, while the start of the next race
    // already closes the span. For the race begun 60 s early the 20 s run from that early start,
    // so noon - 40 is allowed. The remaining rows lie well inside the span and are refused for the
    // kind of event.
    const Case cases[] = {
        {race, noon + 19, false, "the race still takes riders"},
        {race, noon + 20, true, "too late to join"},
        {race, next - 1, true, "before the next race"},
        {race, next, false, "the next race has started"},
        {early, noon - 40, true, "from the early start"},
        {race.heat(noon + 60), noon + 100, false, "a heat"},
        {waiting, noon + 60, false, "a waiting race"},
        {privateRace, noon + 60, false, "private"},
        {EventSpec(RideMode::groupRide, "harbour-crit", 0, noon, 60), noon + 60, false, "no race"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.event.allowsHeat(c.now), c.allowed) << c.why;
}

TEST_F(EventRidingTest, Heats) {
    struct Start {
        double now;
        double heat;
    };
    // The start is a coming whole minute with some notice. At 20 s past, the next minute is 40 s
    // away and is taken; at 25 s past it is only 35 s away, so the heat waits for the one after.
    // Exactly on a minute, the heat takes the next one, not that one.
    for (const Start c : {Start{noon + 15, noon + 60}, Start{noon + 25, noon + 120},
                          Start{noon + 20, noon + 60}, Start{noon, noon + 60}})
        EXPECT_EQ(EventSpec::heatStart(c.now), c.heat) << c.now - noon;

    EventSpec race = EventCalendar::race(RideMode::scratch, "harbour-crit", 20, noon);
    // The race carries an early start so that the loop below can show what the heats do with it:
    // they point back to the scheduled noon and have no early start themselves.
    race.startedEarly = noon - 30;
    const auto heats = EventCalendar::heats(race, noon + 30, 3);
    ASSERT_EQ(heats.size(), 3u);
    for (std::size_t i = 0; i < heats.size(); ++i) {
        // Heats follow one another a minute apart from the first whole minute on. Asked at 30 s
        // past, the first is at 60 s, without the notice that `heatStart` gives.
        EXPECT_EQ(heats[i].start, noon + 60 * static_cast<double>(i + 1));
        EXPECT_EQ(heats[i].heatOf, noon);
        EXPECT_FALSE(heats[i].startedEarly);
        EXPECT_NE(heats[i].raceID(), race.raceID());
        EXPECT_NE(heats[i].title().find(" \u00B7 Your heat"), std::string::npos);
    }
    EXPECT_NE(heats[0].raceID(), heats[1].raceID());
    EXPECT_EQ(EventCalendar::heats(race, noon + 60, 1).front().start, noon + 60); // on the minute itself
    EXPECT_TRUE(EventCalendar::heats(race, noon + 30, 0).empty());
    // The race began at noon - 30 and takes riders for 20 s, until noon - 10, so at noon - 20
    // there are no heats yet.
    EXPECT_TRUE(EventCalendar::heats(race, noon - 20, 3).empty()); // still joinable
    EXPECT_THROW(EventCalendar::heats(race, noon + 30, -1), std::invalid_argument);
}

TEST_F(EventRidingTest, HeatsAroundNowHoldEveryHeatARiderOrTheFillMayRide) {
    // The calendar's first open race from noon on, and the instant of a late rider's arrival.
    EventSpec race;
    // The loop has no end of its own; it relies on the calendar coming round to an open race that
    // splits by category.
    for (std::int64_t slot = EventCalendar::slotOf(noon);; ++slot) {
        race = EventCalendar::event(slot);
        if (race.splitsByCategory() && !race.category && !race.isPrivate && !race.waitFor) break;
    }
    // Well after the 20 s in which the race still takes riders, so the next line can insist that
    // heats are allowed.
    const double late = race.start + 200;
    ASSERT_TRUE(race.allowsHeat(late));
    // The spans are seconds back and seconds ahead: an hour behind `late` and ten minutes in front
    // of it.
    const auto around = EventCalendar::heatsAround(late, 3600, 600);
    // Looks for an equal event, not just an equal start, so a listed heat with any mark different
    // does not count.
    const auto holds = [&](const EventSpec& heat) {
        return std::find(around.begin(), around.end(), heat) != around.end();
    };
    const EventSpec ridersHeat = race.heat(EventSpec::heatStart(late)).race(RiderCategory::c);
    EXPECT_TRUE(holds(ridersHeat)) << "a rider's heat, category C";
    // The first of the four starts within a minute of `late` and each next one a minute later, so
    // all lie within 240 s, inside the 600 asked for.
    for (const EventSpec& heat : EventCalendar::heats(race, late, 4))
        for (const EventSpec& copy : heat.categoryRaces())
            EXPECT_TRUE(holds(copy)) << "a heat the fill offers, " << copy.title();
    EXPECT_FALSE(holds(race.heat(race.start))) << "no heat while the race still takes riders";
    EXPECT_FALSE(holds(race.race(RiderCategory::c))) << "the race itself is no heat";
    EXPECT_TRUE(ridersHeat.title().ends_with(" \u00B7 Your heat \u00B7 Cat C")) << ridersHeat.title();

    // Outside the span asked for: a heat starting 20 minutes on, asked for 10.
    EXPECT_FALSE(holds(race.heat(EventSpec::heatStart(late) + 1200)));
    EXPECT_THROW(EventCalendar::heatsAround(late, -1, 0), std::invalid_argument);
}

TEST_F(EventRidingTest, PracticeRaces) {
    const std::string route = routeOf(3000);
    const double lap = MapLap::of(MapLibrary::find(route))->length();
    // With the lap this close to 3000 m, the quotients in the table stay far from a half and the
    // expected laps cannot tip over.
    ASSERT_NEAR(lap, 3000, 15);
    struct Case {
        const std::string map;
        double km;
        std::int64_t laps;
    };
    // 10 km over 3 km laps is 3.33, so 3. A distance of 1 km gives 0.33, which is raised to one
    // lap, as are 0 and a value that is not a number. On the unknown map 10 / 8 = 1.25 gives 1 and
    // 20 / 8 = 2.5 gives 3.
    const Case cases[] = {
        {route, 10, 3},     {route, 1, 1},      {route, 0, 1},      {route, std::nan(""), 1},
        {"nowhere", 10, 1}, {"nowhere", 12, 2}, {"nowhere", 20, 3}, // 8 km laps; 1.5 rounds up
    };
    for (const Case& c : cases) {
        const EventSpec event = EventSpec::practice(c.map, B, c.km, noon + 0.4);
        // The start is the moment of asking rounded to a whole second, plus 75 s, so noon + 0.4
        // gives noon + 75. The event is private and has the practice nonce, which together make
        // `isPractice` true.
        EXPECT_EQ(event, EventSpec(RideMode::scratch, c.map, c.laps, noon + 75, 0, std::nullopt, true,
                                   EventSpec::practiceNonce, std::nullopt, std::nullopt, B))
            << c.map << " " << c.km;
        EXPECT_TRUE(event.isPractice());
    }
    EXPECT_EQ(EventSpec::practice(route, A, 10, noon + 0.5).start, noon + 76); // halves away from zero
    EXPECT_EQ(EventSpec::practice(route, A, 10, noon).title(), "Practice race \u00B7 Cat A");
}

} // namespace
