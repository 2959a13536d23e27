/*
 * Checks how MonitorModel turns rider rows and network events into race views, race groups,
 * standings and win records. The helpers build that input: rows from racer(), messages from
 * result() and finish(), and a calendar event from openRace(). A test feeds them through
 * setRiders() and handle(), then reads races() and raceGroups(). The model reads the fixture's
 * clock `wall` at each question, so moving it changes the next answer without any new input.
 */
#include "Monitor/MonitorModel.hpp"

#include "RovanCore/Language/CaseMapping.hpp"
#include "RovanCore/Multiplayer/EventCalendar.hpp"
#include "RovanCore/Multiplayer/RideMode.hpp"
#include "VoverAvu/Crypto/Identity.hpp"
#include "tests/Monitor/RiderFixtures.hpp"
#include "tests/Monitor/WatchedModel.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using monitor::MonitorModel;
using monitor::RaceView;
using rovancore::EventCalendar;
using rovancore::EventSpec;
using rovancore::RideMode;
using rovancore::RiderCategory;
using rovantest::riderKey;

namespace {

// Rows, views and standings name a rider by this hex text, while network events carry the key
// itself. Both start from riderKey(n), so the same n is the same rider on either path.
std::string keyText(std::uint32_t n) {
    return voveravu::hex(riderKey(n));
}

// The name, flag and default category differ from those result() sends, so a standing shows
// whether it was filled from the row or from the message.
monitor::RiderRow racer(std::uint32_t n, std::uint64_t race, RideMode mode = RideMode::scratch,
                        std::string category = "D") {
    auto row = rovantest::row(keyText(n), 1, 2.5);
    row.race = race;
    row.mode = mode;
    row.category = std::move(category);
    row.name = "Rider" + std::to_string(n);
    row.flag = "🇫🇷";
    row.mapName = "Coast Loop";
    return row;
}

// The blanks around the default name are there to be trimmed: the standings test expects plain
// "Ann". The flag is a country code here, but the standings show it as an emoji.
rovancore::NetEvent result(std::uint32_t rider, std::uint64_t race, std::string name = "  Ann  ") {
    rovanwire::ResultMsg msg;
    msg.race = race;
    msg.map = "no-such-map";
    msg.name = std::move(name);
    msg.flag = "NO";
    msg.category = "B";
    msg.bot = true;
    msg.ageBand = "40-49";
    return {rovancore::NetEvent::Result{riderKey(rider), msg}};
}

rovancore::NetEvent finish(std::uint32_t rider, std::uint64_t race, double time) {
    rovanwire::CrossingMsg msg;
    msg.race = race;
    msg.kind = rovanwire::CrossingMsg::Kind::finish;
    msg.time = time;
    return {rovancore::NetEvent::Crossing{riderKey(rider), msg}};
}

// The first slot from noon on whose event is an open race of the calendar (one that splits into
// four category races).
EventSpec openRace() {
    // The loop has no upper bound; it ends when the calendar yields a matching event.
    for (std::int64_t slot = EventCalendar::slotOf(1'797'422'400);; ++slot) {
        const EventSpec event = EventCalendar::event(slot);
        if (event.splitsByCategory() && !event.category) return event;
    }
}

// Keeps the order of the views, so comparing two id lists checks their order as well as their
// members.
std::vector<std::uint64_t> ids(const std::vector<RaceView>& views) {
    std::vector<std::uint64_t> out;
    for (const auto& view : views)
        out.push_back(view.id);
    return out;
}

using MonitorRacesTest = rovantest::WatchedModelTest;

} // namespace

TEST_F(MonitorRacesTest, CategoryRacesShowWithRidersOrNearTheirStartWithResults) {
    const EventSpec event = openRace();
    const auto races = event.categoryRaces();
    ASSERT_EQ(races.size(), 4u);
    // Index 0 is the A race and index 3 the D race, the order in which categoryRaces() lists them.
    const auto number = [&](int i) { return races[static_cast<std::size_t>(i)].race64(); };
    wall = event.start + 100;
    MonitorModel& m = make(true);
    EXPECT_TRUE(m.races().empty());
    EXPECT_TRUE(m.raceGroups().empty());

    // Riders in B and D, listed D first; results for A only.
    m.setRiders({racer(1, number(3)), racer(2, number(1)), racer(3, number(3))});
    // The message says category B although it belongs to the A race. The view must still report A,
    // because its category comes from the calendar event.
    m.handle(result(9, number(0)));
    const auto views = m.races();
    ASSERT_EQ(ids(views), (std::vector<std::uint64_t>{number(0), number(1), number(3)}));
    for (const auto& view : views) {
        EXPECT_EQ(view.group, event.id());
        EXPECT_EQ(view.raceTime, 100);
        ASSERT_TRUE(view.event);
        EXPECT_EQ(view.title, view.event->title());
        EXPECT_EQ(view.category, view.event->category);
    }
    EXPECT_EQ(views[0].category, RiderCategory::a);
    EXPECT_TRUE(views[0].riders.empty());
    ASSERT_EQ(views[2].riders.size(), 2u);
    EXPECT_EQ(views[2].riders[0].key, keyText(1)); // in row order
    // Nobody has sent a result for this race: for a calendar race, rows alone are enough to give
    // standings.
    EXPECT_EQ(views[2].standings.size(), 2u);

    // An hour after the start the empty race with results goes; the ridden ones stay.
    wall = event.start + 3600;
    // Nothing was removed from the model here, only the clock moved. With the clock back at 100
    // seconds, the groups below contain the A race again.
    EXPECT_EQ(ids(m.races()), (std::vector<std::uint64_t>{number(1), number(3)}));

    // One group for the event, headed by the open event, its races in category order.
    wall = event.start + 100;
    const auto groups = m.raceGroups();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].id, event.id());
    EXPECT_EQ(groups[0].title, event.title());
    EXPECT_EQ(groups[0].subtitle, event.subtitle());
    EXPECT_NE(groups[0].title, views[0].title); // the category race's title carries its letter
    EXPECT_EQ(groups[0].raceTime, 100);
    EXPECT_EQ(ids(groups[0].races), ids(views));
}

TEST_F(MonitorRacesTest, AnEmptyRaceWithResultsShowsFromTenMinutesBeforeItsStart) {
    const EventSpec event = openRace();
    const std::uint64_t a = event.categoryRaces().front().race64();
    // The two cases lie one second either side of ten minutes (600 s): 601 s ahead is too early,
    // 599 s is shown. Exactly 600 s is not pinned.
    const std::pair<double, bool> cases[] = {{601, false}, {599, true}};
    for (const auto& [ahead, shown] : cases) {
        wall = event.start - ahead;
        MonitorModel& m = make(true);
        EXPECT_TRUE(m.races().empty()) << ahead; // no result yet
        m.handle(result(9, a));
        EXPECT_EQ(ids(m.races()), shown ? std::vector<std::uint64_t>{a} : std::vector<std::uint64_t>{})
            << ahead;
        // Drops the model so that the next case starts without this result. The reference `m` is
        // dead from here on.
        model.reset();
    }
}

TEST_F(MonitorRacesTest, PrivateRacesAreRacesNoCalendarEventKnows) {
    MonitorModel& m = make(true);
    // A social event of the calendar from three slots before now to two after.
    std::optional<EventSpec> social;
    // Without a break, the last event in the window that is no race is the one used. The assertion
    // below must come before `social` is dereferenced in the rows.
    for (const auto& event : EventCalendar::events(wall, 3, 2))
        if (!rovancore::isRace(event.mode)) social = event;
    ASSERT_TRUE(social) << "no group ride or workout around noon";

    // The digit separator splits the number into two 32-bit halves. The subtitle must show the
    // upper half in hex with its leading zeros, 00af31c2.
    const std::uint64_t race = 0x00af31c2'12345678;
    // Riders 1 and 5 share a race but differ in mode, and the title must take rider 1's. Rider 4's
    // row claims a scratch race, yet its number belongs to a calendar event that is no race, so
    // the calendar overrules the row.
    m.setRiders({
        racer(1, race),
        racer(2, 0),                                   // in no race
        racer(3, 555, RideMode::groupRide),            // riding together, not racing
        racer(4, social->race64(), RideMode::scratch), // the calendar's group ride
        racer(5, race, RideMode::elimination),
        racer(6, 777, RideMode::points),
    });
    const auto views = m.races();
    // 777 is the smaller number but comes second: the private races stand in the order of their
    // rows, not sorted by number.
    ASSERT_EQ(ids(views), (std::vector<std::uint64_t>{race, 777}));
    const RaceView& view = views[0];
    EXPECT_EQ(view.title, "Private " + rovancore::lowercased(rovancore::title(RideMode::scratch)));
    EXPECT_EQ(view.subtitle, "Coast Loop · 00af31c2");
    EXPECT_EQ(view.group, "private-" + std::to_string(race));
    ASSERT_EQ(view.riders.size(), 2u);
    EXPECT_EQ(view.riders[1].key, keyText(5));
    EXPECT_FALSE(view.event || view.raceTime || view.category);
    // Unlike a calendar race, a private race has no standings even though two riders are in it.
    EXPECT_TRUE(view.standings.empty());
    EXPECT_EQ(views[1].title, "Private " + rovancore::lowercased(rovancore::title(RideMode::points)));

    const auto groups = m.raceGroups();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].title, view.title);
    EXPECT_EQ(groups[0].subtitle, view.subtitle);
    EXPECT_EQ(groups[0].raceTime, std::nullopt);
}

TEST_F(MonitorRacesTest, AHeatIsNamedAsTheHeatOfItsRaceInTheViewsAndTheRecords) {
    const EventSpec event = openRace();
    // The heat has a start of its own, derived from a moment 200 s into the race. The clock is set
    // from heat.start, so the expected race time of 120 counts from there and not from
    // event.start.
    const EventSpec heat = event.heat(EventSpec::heatStart(event.start + 200)).race(RiderCategory::a);
    ASSERT_TRUE(heat.isHeat());
    wall = heat.start + 120;
    MonitorModel& m = make(true);
    const std::uint64_t number = heat.race64();
    m.setRiders({racer(1, number, RideMode::scratch, "A"), racer(2, number, RideMode::scratch, "A")});

    const auto views = m.races();
    ASSERT_EQ(ids(views), std::vector<std::uint64_t>{number});
    const RaceView& view = views[0];
    EXPECT_EQ(view.title, heat.title());
    // Pins the wording itself; comparing with heat.title() alone would still pass if both changed
    // together.
    EXPECT_TRUE(view.title.ends_with(" \u00B7 Your heat \u00B7 Cat A")) << view.title;
    EXPECT_EQ(view.subtitle, heat.subtitle());
    ASSERT_TRUE(view.event);
    EXPECT_EQ(*view.event, heat);
    EXPECT_EQ(view.raceTime, 120);
    EXPECT_EQ(view.category, RiderCategory::a);
    EXPECT_EQ(view.standings.size(), 2u);
    const auto groups = m.raceGroups();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].title, heat.open().title()) << "the heat's own heading, no category";

    // Its winner's record names the heat and its course, not a private race.
    rovanwire::ResultMsg won;
    won.race = number;
    // A real course, unlike the unknown map in result(), so that the record can add the course's
    // name to the heat's title.
    won.map = heat.mapID;
    won.mode = std::string(rovancore::wireName(heat.mode));
    won.name = "Ann";
    won.flag = "NO";
    won.category = "A";
    won.place = 1;
    won.time = 1500;
    m.handle({rovancore::NetEvent::Result{riderKey(1), won}});
    ASSERT_EQ(m.book().wins.size(), 1u);
    const auto design = heat.design();
    ASSERT_TRUE(design);
    EXPECT_EQ(m.book().wins[0].event, heat.title() + " \u00B7 " + design->name);
}

TEST_F(MonitorRacesTest, ResultsKeepRidersWhoLeftInTheStandings) {
    const EventSpec event = openRace();
    const EventSpec b = event.categoryRaces()[1];
    // Late enough that the finish at 1850 s sent below already lies in the past.
    wall = event.start + 1900;
    MonitorModel& m = make(true);
    auto riding = racer(1, b.race64(), RideMode::scratch, "B");
    riding.progressKm = 12.5;
    riding.ageBand = rovancore::AgeBand::thirties;
    m.setRiders({riding});
    // The message calls rider 1 "Ann" and a bot, but the row wins: the standing must keep "Rider1"
    // and not be marked as a bot.
    m.handle(result(1, b.race64()));          // still riding: the row stands for the rider
    m.handle(result(2, b.race64()));          // left after finishing
    m.handle(finish(2, b.race64(), 1850));    // the finish kept for the rider who left
    m.handle(result(3, b.race64(), "admin")); // a hidden name
    const auto views = m.races();
    ASSERT_EQ(views.size(), 1u);
    const auto& standings = views[0].standings;
    ASSERT_EQ(standings.size(), 3u);
    auto find = [&](std::uint32_t n) {
        const auto found = std::find_if(standings.begin(), standings.end(),
                                        [&](const auto& s) { return s.id == keyText(n); });
        EXPECT_NE(found, standings.end()) << n;
        // A missing rider gives an empty standing after the failed expectation, so the checks that
        // follow report failures instead of dereferencing end().
        return found != standings.end() ? *found : rovancore::Standing{};
    };
    const auto stillRiding = find(1);
    EXPECT_EQ(stillRiding.name, "Rider1");
    // 12.5 km in the row becomes 12,500 in the standing, a factor of 1000.
    EXPECT_EQ(stillRiding.progress, 12'500);
    EXPECT_EQ(stillRiding.ageBand, rovancore::AgeBand::thirties);
    EXPECT_FALSE(stillRiding.isBot);

    const auto left = find(2);
    EXPECT_EQ(left.name, "Ann");
    EXPECT_EQ(left.flag, "🇳🇴");
    EXPECT_EQ(left.category, "B");
    EXPECT_TRUE(left.isBot);
    // There is no row to take a distance from, so progress stays 0. The finish still puts this
    // rider ahead of rider 1 with 12,500.
    EXPECT_EQ(left.progress, 0);
    EXPECT_EQ(left.time, 1850);
    EXPECT_EQ(left.ageBand, rovancore::AgeBand::forties);
    EXPECT_EQ(left.position, 1); // the finisher leads

    EXPECT_EQ(find(3).name, "Rider " + voveravu::Identity::shortID(riderKey(3)));
}
