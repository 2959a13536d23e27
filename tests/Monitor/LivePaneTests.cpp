// The live board's choices and texts without drawing: which races the picker offers and how it
// names them, the race the board shows (followed, else busiest), the busiest course, the header's
// lap and clock texts, the race distance and strip laps, and the three bodies the board can take.
#include "Monitor/LivePane.hpp"

#include "Monitor/MapGroups.hpp"
#include "RovanCore/Multiplayer/EventCalendar.hpp"
#include "RovanCore/Multiplayer/RideMode.hpp"
#include "tests/Monitor/RiderFixtures.hpp"

#include <gtest/gtest.h>

using monitor::BoardFacts;
using monitor::BoardValues;
using monitor::LiveRaces;
using monitor::RaceView;
using monitor::RiderRow;
using rovancore::EventSpec;
using rovancore::RideMode;
using rovancore::RiderCategory;
using Flags = rovanwire::RiderState::Flags;

namespace {

// 2026-12-16 12:00 UTC.
using rovantest::noon;

// The fixture packs: "harbour" (1 Harbour Crit, 2 Coast Road), "uplands" (3 Moor Loop, 4 Grand
// Moor, 5 Tops Climb), "old-town" (6 Town Walls).
class LivePaneTest : public testing::Test {
protected:
    static void SetUpTestSuite() { rovantest::loadFixturePacks(); }
};

std::string designID(std::int64_t index) {
    return rovancore::MapLibrary::findIndex(index)->id;
}

RiderRow liveRider(const std::string& key, std::int64_t course = 1, bool bot = false) {
    RiderRow row = rovantest::row(key, course, 1.0);
    row.name = key;
    row.isBot = bot;
    return row;
}

// A race of `people` people and `bots` bots on course 1.
RaceView race(std::uint64_t id, int people, int bots) {
    RaceView view;
    view.id = id;
    view.title = "Private scratch";
    view.subtitle = "Harbour Crit · 0000000" + std::to_string(id);
    for (int i = 0; i < people + bots; ++i)
        view.riders.push_back(liveRider(std::to_string(id) + "-" + std::to_string(i), 1, i >= people));
    return view;
}

RaceView eventRace(std::uint64_t id, std::int64_t laps, std::int64_t minutes = 0,
                   std::optional<RiderCategory> category = std::nullopt) {
    RaceView view = race(id, 1, 0);
    view.event = EventSpec(RideMode::scratch, designID(1), laps, noon, minutes);
    view.event->category = category;
    view.category = category;
    view.title = view.event->title();
    view.subtitle = view.event->subtitle();
    view.raceTime = 300;
    return view;
}

std::string noClock(double) {
    return "12:34";
}

std::vector<std::uint64_t> ids(const std::vector<RaceView>& races) {
    std::vector<std::uint64_t> out;
    for (const RaceView& r : races)
        out.push_back(r.id);
    return out;
}

} // namespace

TEST_F(LivePaneTest, PickerOffersRacesWithRidersInModelOrderLabelledByEventAndPlace) {
    RaceView emptyHeard = race(1, 0, 0); // listed by the model for a result heard, but nobody rides
    RaceView a = eventRace(2, 3, 0, RiderCategory::a);
    RaceView b = eventRace(3, 3, 0, RiderCategory::b);
    RaceView lost = eventRace(4, 3);
    lost.event->mapID = "a-map-we-lack";
    RaceView own = race(5, 1, 0);
    const auto live = LiveRaces::followable({emptyHeard, a, b, lost, own});
    EXPECT_EQ(ids(live), (std::vector<std::uint64_t>{2, 3, 4, 5}));

    const std::string place = monitor::MapGroups::place(*rovancore::MapLibrary::findIndex(1));
    EXPECT_EQ(place, "Harbour \u203A Harbour Crit");
    EXPECT_EQ(LiveRaces::label(a), a.event->title() + " \u00B7 " + place);
    EXPECT_EQ(LiveRaces::label(b), b.event->title() + " \u00B7 " + place);
    EXPECT_NE(LiveRaces::label(a), LiveRaces::label(b)); // the category letters tell them apart
    EXPECT_EQ(LiveRaces::label(lost), lost.event->title() + " \u00B7 a-map-we-lack");
    EXPECT_EQ(LiveRaces::label(own), "Private scratch");
}

TEST_F(LivePaneTest, ShownRaceIsTheFollowedOneWhileListedElseTheBusiest) {
    struct Case {
        std::vector<RaceView> races;
        std::optional<std::uint64_t> followed;
        std::optional<std::uint64_t> shown;
        const char* why;
    };
    const Case cases[] = {
        {{}, std::nullopt, std::nullopt, "no race"},
        {{race(1, 2, 3), race(2, 2, 3)}, std::nullopt, 1, "a full tie goes to the first"},
        {{race(1, 2, 9), race(2, 3, 0)}, std::nullopt, 2, "more people beat more riders"},
        {{race(1, 2, 1), race(2, 2, 4)}, std::nullopt, 2, "equal people: more riders"},
        {{race(1, 5, 0), race(2, 1, 0)}, 2, 2, "the followed race"},
        {{race(1, 5, 0), race(2, 1, 0)}, 9, 1, "followed but gone: the busiest"},
    };
    for (const Case& c : cases) {
        const RaceView* shown = LiveRaces::shown(c.races, c.followed);
        EXPECT_EQ(shown ? std::optional(shown->id) : std::nullopt, c.shown) << c.why;
    }
}

TEST_F(LivePaneTest, BusiestCourseCountsKnownCoursesAndBreaksTiesByLowestIndex) {
    const auto busiest = [](std::vector<std::int64_t> courses) -> std::int64_t {
        std::vector<RiderRow> rows;
        for (std::size_t i = 0; i < courses.size(); ++i)
            rows.push_back(liveRider("r" + std::to_string(i), courses[i]));
        const auto design = LiveRaces::busiestCourse(rows);
        return design ? design->index : -1;
    };
    EXPECT_EQ(busiest({}), -1);
    EXPECT_EQ(busiest({70, 70, 200}), -1);        // courses this server lacks count for nothing
    EXPECT_EQ(busiest({70, 70, 70, 4}), 4);       // even when they hold more riders
    EXPECT_EQ(busiest({5, 3, 5, 3, 2}), 3);       // a tie: the lowest index
    EXPECT_EQ(busiest({5, 3, 5, 3, 5, 6, 6}), 5); // strictly more
}

TEST_F(LivePaneTest, NextRaceIsTheFirstRaceOfTheNextFiveSlotsStartingAfterNow) {
    const auto next = LiveRaces::nextRace(noon);
    ASSERT_TRUE(next);
    EXPECT_TRUE(rovancore::isRace(next->mode));
    EXPECT_GT(next->start, noon);
    EXPECT_LT(next->start, noon + 5 * 1800);
    for (const auto& event : rovancore::EventCalendar::events(noon, 0, 4)) {
        if (&event == &*next || event.start >= next->start) break;
        EXPECT_FALSE(rovancore::isRace(event.mode) && event.start > noon) << event.title();
    }
}

TEST_F(LivePaneTest, HeaderLapAndClockTexts) {
    struct Case {
        std::int64_t laps;
        std::int64_t minutes;
        std::optional<double> raceTime;
        std::int64_t leaderLap; // the leading rider's lap counter
        std::optional<std::string> lap;
        std::optional<std::string> clock;
        const char* why;
        bool finished = false; // the rider has finished: nobody is on the road
    };
    const Case cases[] = {
        {3, 0, 600, 4, "LAP 3 OF 3", "10:00", "the lap is held to the event's laps"},
        {3, 0, 600, 1, "LAP 2 OF 3", "10:00", "counter from 0"},
        {1, 0, 600, 0, std::nullopt, "10:00", "one lap: no lap text"},
        {0, 20, 600, 1, "LAP 2", "10:00 LEFT", "timed: the time left"},
        {0, 20, 1200, 3, "LAP 4", "LAST LAP", "timed, at its end"},
        {0, 20, 1500, 3, "LAP 4", "LAST LAP", "timed, past its end"},
        {3, 0, -90, 0, std::nullopt, "STARTS IN 1:30", "before the start: no lap beside the countdown"},
        {2, 0, -62, 2, std::nullopt, "STARTS IN 1:02", "laps sent before the start are not shown"},
        {3, 0, 0, 0, "LAP 1 OF 3", "0:00", "at the start"},
        {0, 20, -90, 0, std::nullopt, "STARTS IN 1:30", "timed, before the start: no lap yet"},
        {3, 0, 3725, 1, "LAP 2 OF 3", "1:02:05", "hours"},
        {3, 0, 700, 3, "LAP 3 OF 3", "11:40", "everyone finished: the last lap", true},
        {3, 0, 700, 2, "LAP 3 OF 3", "11:40", "finished on a counter from 0", true},
    };
    for (const Case& c : cases) {
        RaceView view = eventRace(1, c.laps, c.minutes);
        view.raceTime = c.raceTime;
        view.riders.front().lap = c.leaderLap;
        if (c.finished) view.riders.front().flags.insert(rovanwire::RiderState::Flags::finished);
        const auto groups = monitor::RoadGroups::make(view.riders, std::nullopt);
        const auto lap = rovancore::MapLap::ofIndex(1);
        const auto header = BoardFacts::header(view, groups, *lap);
        EXPECT_EQ(header.lap, c.lap) << c.why;
        EXPECT_EQ(header.clock, c.clock) << c.why;
    }
}

// A race every rider of which is through the line or out is over: no lap, and the clock stands at
// the last finisher's time, however long the riders stay on its course.
TEST_F(LivePaneTest, AFinishedRaceStopsItsClock) {
    const auto lap = rovancore::MapLap::ofIndex(1);
    RaceView view = eventRace(1, 2, 0);
    view.raceTime = 900;
    for (std::int64_t position = 1; position <= 3; ++position) {
        rovancore::Standing s;
        s.id = "s" + std::to_string(position);
        s.position = position;
        if (position < 3) s.time = 330.0 + 60.0 * static_cast<double>(position);
        view.standings.push_back(s);
    }
    const auto groups = monitor::RoadGroups::make(view.riders, std::nullopt);
    auto header = BoardFacts::header(view, groups, *lap);
    EXPECT_FALSE(header.over) << "one rider is still riding";
    EXPECT_EQ(header.clock, "15:00");
    view.standings.back().eliminatedOnLap = 1;
    header = BoardFacts::header(view, groups, *lap);
    EXPECT_TRUE(header.over);
    EXPECT_EQ(header.clock, "7:30");
    EXPECT_EQ(header.lap, std::nullopt);
    view.raceTime = 1900;
    EXPECT_EQ(BoardFacts::header(view, groups, *lap).clock, "7:30") << "the clock stands";
}

TEST_F(LivePaneTest, HeaderTitleBadgeAndPlace) {
    const auto lap = rovancore::MapLap::ofIndex(1);
    RaceView cat = eventRace(1, 3, 0, RiderCategory::b);
    auto header = BoardFacts::header(cat, {}, *lap);
    EXPECT_EQ(header.title, cat.event->open().title()); // the badge carries the letter
    EXPECT_EQ(header.title.find("Cat"), std::string::npos);
    EXPECT_EQ(header.categoryBadge, "CAT B");
    // The subtitle begins with the design's name: the map goes in front.
    cat.subtitle = "Harbour Crit · 3 laps";
    EXPECT_EQ(BoardFacts::header(cat, {}, *lap).place, "Harbour \u203A Harbour Crit · 3 laps");
    cat.subtitle = "Somewhere else";
    EXPECT_EQ(BoardFacts::header(cat, {}, *lap).place, "Somewhere else");
    // A heat is headed by its race's title: it is no one's own heat on a server.
    RaceView heat = cat;
    heat.event = cat.event->heat(cat.event->start + 600);
    EXPECT_EQ(BoardFacts::header(heat, {}, *lap).title, cat.event->open().title());

    // A private race: its own title, no badge, no lap text, no clock.
    RaceView own = race(2, 2, 0);
    own.riders.front().lap = 5;
    header = BoardFacts::header(own, monitor::RoadGroups::make(own.riders, std::nullopt), *lap);
    EXPECT_EQ(header.title, "Private scratch");
    EXPECT_FALSE(header.category);
    EXPECT_EQ(header.lap, std::nullopt);
    EXPECT_EQ(header.clock, std::nullopt);
}

TEST_F(LivePaneTest, RaceDistanceAndStripLaps) {
    const double lapLength = rovancore::MapLap::ofIndex(1)->length();
    RaceView timed = eventRace(1, 0, 20);
    timed.riders.front().progressKm = 2.5 * lapLength / 1000;
    const auto groups = monitor::RoadGroups::make(timed.riders, std::nullopt);
    double distance = BoardFacts::raceDistance(timed, groups, lapLength);
    EXPECT_DOUBLE_EQ(distance, 3 * lapLength);
    EXPECT_EQ(BoardFacts::stripLaps(timed, distance, lapLength), 3);

    // Nobody on the road: one lap.
    distance = BoardFacts::raceDistance(timed, {}, lapLength);
    EXPECT_DOUBLE_EQ(distance, lapLength);
    EXPECT_EQ(BoardFacts::stripLaps(timed, distance, lapLength), 1);

    // The event's own distance and laps.
    const RaceView laps = eventRace(2, 3);
    distance = BoardFacts::raceDistance(laps, groups, lapLength);
    EXPECT_DOUBLE_EQ(distance, *laps.event->distanceKm() * 1000);
    EXPECT_EQ(BoardFacts::stripLaps(laps, distance, lapLength), 3);

    // A lap of no length counts as one lap, and nothing divides by it.
    const RaceView own = race(3, 1, 0);
    distance = BoardFacts::raceDistance(own, groups, 0);
    EXPECT_EQ(distance, 0);
    EXPECT_EQ(BoardFacts::stripLaps(own, distance, 0), 1);
}

TEST_F(LivePaneTest, RaceBoardCountsFinishersAndFeedsItsParts) {
    RaceView view = eventRace(7, 3);
    view.riders.clear();
    for (int i = 0; i < 4; ++i) {
        RiderRow row = liveRider("k" + std::to_string(i), 1, i == 3);
        row.progressKm = 10 - i * 0.001; // one group, k0 in front
        view.riders.push_back(row);
    }
    view.riders[1].flags = Flags::finished;
    view.riders[2].flags = Flags::eliminated;
    BoardValues values;
    values.races = {race(1, 1, 0), view}; // the followed race, though not the busiest
    values.followed = 7;
    values.commentary[7] = {monitor::LogLine{voveravu::Uuid::random(), noon, "flag.checkered", "k1 wins"}};
    values.now = noon;

    const auto facts = BoardFacts::of(values, noClock);
    const auto* board = std::get_if<monitor::RaceBoardFacts>(&facts.body);
    ASSERT_TRUE(board);
    EXPECT_EQ(board->race, 7u);
    EXPECT_EQ(board->counts, "3 people \u00B7 1 bot \u00B7 1 finished");
    // Still racing: neither finished nor eliminated.
    ASSERT_EQ(board->profile.riders.size(), 2u);
    EXPECT_EQ(board->profile.riders[0].key, "k0");
    EXPECT_EQ(board->profile.riders[1].key, "k3");
    EXPECT_EQ(board->profile.selected, "k0");
    EXPECT_EQ(board->strip.laps, 3);
    EXPECT_FALSE(board->strip.circular);
    ASSERT_EQ(board->groups.groups.size(), 1u);
    EXPECT_EQ(board->groups.groups[0].gap, std::nullopt); // a winner is home: no "LEAD"
    EXPECT_EQ(board->commentary.rows.size(), 1u);
    EXPECT_EQ(board->commentary.rows[0].time, "12:34");

    // No finisher: one person and one bot only.
    values.races = {race(1, 1, 1)};
    const auto plain = std::get<monitor::RaceBoardFacts>(BoardFacts::of(values, noClock).body);
    EXPECT_EQ(plain.counts, "1 person \u00B7 1 bot");
    EXPECT_EQ(plain.commentary.empty, "Quiet so far."); // another race's commentary is not shown
}

TEST_F(LivePaneTest, FallsBackToTheBusiestCourseThenToTheEmptyState) {
    BoardValues values;
    values.now = noon;
    // A race on a course this server lacks, and free riders on course 2 riding alone.
    RaceView lost = race(1, 3, 0);
    for (auto& row : lost.riders)
        row.mapIndex = 70;
    values.races = {lost};
    values.riders = lost.riders;
    const double lapLength = rovancore::MapLap::ofIndex(2)->length();
    for (int i = 0; i < 3; ++i) {
        RiderRow row = liveRider("free" + std::to_string(i), 2);
        row.lapPos = lapLength * i / 4;
        row.wkg = i;
        values.riders.push_back(row);
    }
    auto facts = BoardFacts::of(values, noClock);
    const auto* ride = std::get_if<monitor::FreeRideFacts>(&facts.body);
    ASSERT_TRUE(ride);
    EXPECT_EQ(ride->course, "Coast Road");
    EXPECT_EQ(ride->mapLabel, "Harbour \u203A");
    EXPECT_EQ(ride->counts, "3 people \u00B7 0 bots");
    EXPECT_TRUE(ride->strip.circular);
    EXPECT_EQ(ride->strip.laps, 1);
    EXPECT_TRUE(ride->groups.groups.empty()); // everyone rides alone
    ASSERT_TRUE(ride->groups.alone);
    EXPECT_EQ(ride->groups.alone->rows.size(), 3u);
    EXPECT_EQ(ride->groups.alone->rows[0].rider.key, "free2"); // strongest first
    ASSERT_TRUE(ride->nextRace);
    EXPECT_EQ(ride->nextRace->rfind("Next race 12:34: ", 0), 0u);

    values = {};
    values.now = noon;
    facts = BoardFacts::of(values, noClock);
    const auto* empty = std::get_if<monitor::EmptyBoardFacts>(&facts.body);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->message, "Nobody's riding just now.");
    const auto next = LiveRaces::nextRace(noon);
    ASSERT_TRUE(empty->nextRace);
    EXPECT_EQ(*empty->nextRace,
              "Next race: " + next->title() + " on " + LiveRaces::eventPlace(*next) + " at 12:34");
}
