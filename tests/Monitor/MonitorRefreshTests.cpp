/*
 * Checks what MonitorModel::refresh() does with each pass: it reads the watched snapshot into
 * rows, writes a log line for each arrival and departure, adds a history point, updates the bots
 * and prunes old data. A test changes `watched`, a fake engine or the clock `wall`, calls
 * refresh() and reads the model. make() gives a model with a watcher; make(true) gives one
 * without, which gets its races and reports through handle(). The log is newest first, so index 0
 * is the line written last.
 */
#include "Monitor/MonitorModel.hpp"

#include "RovanCore/Language/CaseMapping.hpp"
#include "RovanCore/Multiplayer/EventCalendar.hpp"
#include "VoverAvu/Crypto/Identity.hpp"
#include "tests/Monitor/RiderFixtures.hpp"
#include "tests/Monitor/WatchedModel.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using monitor::MonitorModel;
using rovancore::RideMode;
using rovantest::riderKey;
using rovantest::riderPeer;

namespace {

// Adds snapshot and key helpers to the shared fixture, which owns the model, the clock and the
// fake engines.
class MonitorRefreshTest : public rovantest::WatchedModelTest {
protected:
    // Peers of these riders, each on map 1 in a scratch race.
    static rovancore::NetSnapshot snapshotOf(std::initializer_list<std::uint32_t> riders) {
        rovancore::NetSnapshot snap;
        for (std::uint32_t n : riders) {
            auto peer = riderPeer(n);
            peer.state->mode = static_cast<std::uint8_t>(RideMode::scratch);
            snap.peers.push_back(std::move(peer));
        }
        return snap;
    }

    // Reads the fixture's model, so make() must have run. The row order is kept, which lets tests
    // check sorting too.
    std::vector<std::string> keysOfRows() const {
        std::vector<std::string> keys;
        for (const auto& row : model->riders())
            keys.push_back(row.key);
        return keys;
    }

    static std::string keyText(std::uint32_t n) { return voveravu::hex(riderKey(n)); }
};

// The id is what ties a bot to a rider: a row whose key equals it is marked as one's own.
rovancore::BotStatus botRow(std::string id) {
    rovancore::BotStatus row;
    row.id = std::move(id);
    return row;
}

// The race number decides whether pruning keeps this event; 77 in the tests stands for a race
// outside the calendar.
rovancore::NetEvent resultEvent(std::uint32_t rider, std::uint64_t race) {
    rovanwire::ResultMsg msg;
    msg.race = race;
    msg.map = "no-such-map";
    msg.name = "Ann";
    msg.category = "B";
    return {rovancore::NetEvent::Result{riderKey(rider), msg}};
}

rovancore::NetEvent crossingEvent(std::uint32_t rider, std::uint64_t race) {
    rovanwire::CrossingMsg msg;
    msg.race = race;
    return {rovancore::NetEvent::Crossing{riderKey(rider), msg}};
}

// Target and reason are the same in every report, so the reporter's key is what tells two of them
// apart.
rovancore::NetEvent reportEvent(std::uint32_t reporter) {
    rovanwire::ReportMsg msg;
    msg.target = std::string(64, 'a');
    msg.reason = rovanwire::ReportMsg::Reason::offensive;
    return {rovancore::NetEvent::Report{riderKey(reporter), msg}};
}

} // namespace

TEST_F(MonitorRefreshTest, RidersWhoComeAndGoAreToldOnceEach) {
    MonitorModel& m = make();
    watched = snapshotOf({1, 2});
    main.drain(); // the watcher's first refresh runs at once
    ASSERT_EQ(m.riders().size(), 2u);
    EXPECT_EQ(m.snap().peers.size(), 2u);
    const std::string mapName = m.riders()[0].mapName;
    ASSERT_FALSE(mapName.empty());
    const std::string riding =
        " is riding " + mapName + " (" + rovancore::lowercased(rovancore::title(RideMode::scratch)) + ")";
    auto texts = logTexts();
    // Rider 1 was told first and rider 2 second, so rider 2 is on top.
    EXPECT_EQ(texts[0], "🇫🇷 Rider2" + riding);
    EXPECT_EQ(texts[1], "🇫🇷 Rider1" + riding);
    EXPECT_EQ(m.log()[0].symbol, "person.fill.badge.plus");
    EXPECT_EQ(m.names().at(keyText(1)), std::make_pair(std::string("Rider1"), std::string("🇫🇷")));

    // Staying says nothing; a new name is shown and remembered without a line.
    const auto lines = m.log().size();
    watched.peers[0].card->name = "Kari";
    watched.peers[0].card->flag = "NO";
    // The second pass shows that the new name was taken over by the first and does not count as a
    // change again.
    m.refresh();
    m.refresh();
    EXPECT_EQ(m.log().size(), lines);

    // One goes stale, the other leaves the snapshot: one line each, with the name last shown.
    watched.peers[0].stateAge = monitor::RiderRow::staleAfter;
    watched.peers.pop_back();
    watched.peers.push_back(riderPeer(3, 2));
    m.refresh();
    texts = logTexts();
    ASSERT_EQ(m.log().size(), lines + 3);
    const std::vector<std::string> newest(texts.begin(), texts.begin() + 3);
    // Counting instead of indexing leaves the order of the two departures open. The arrival must
    // be at index 2, the oldest of the three.
    EXPECT_TRUE(std::count(newest.begin(), newest.end(), "🇳🇴 Kari left") == 1) << newest[0];
    EXPECT_TRUE(std::count(newest.begin(), newest.end(), "🇫🇷 Rider2 left") == 1) << newest[0];
    EXPECT_EQ(newest[2].find("🇫🇷 Rider3 is riding "), 0u) << newest[2]; // arrivals come first
    EXPECT_EQ(m.log()[0].symbol, "person.fill.badge.minus");
    EXPECT_EQ(keysOfRows(), std::vector<std::string>{keyText(3)});

    // An empty snapshot empties the rows; a key never named gives no line.
    m.setNames({});
    watched = {};
    m.refresh();
    EXPECT_TRUE(m.riders().empty());
    EXPECT_EQ(m.log().size(), lines + 3);
}

TEST_F(MonitorRefreshTest, HiddenNamesComeAndGoAsTheShortID) {
    MonitorModel& m = make();
    watched = snapshotOf({4});
    // Both lines must use the replacement name, so the raw name may not surface when the rider
    // leaves either.
    watched.peers[0].card->name = "admin"; // a reserved word: the name rules hide it
    m.refresh();
    const std::string shown = "Rider " + voveravu::Identity::shortID(riderKey(4));
    // rfind with position 0 matches only at the start of the text, which makes this a prefix test.
    EXPECT_EQ(logTexts()[0].rfind("🇫🇷 " + shown + " is riding ", 0), 0u) << logTexts()[0];
    watched = {};
    m.refresh();
    EXPECT_EQ(logTexts()[0], "🇫🇷 " + shown + " left");
}

TEST_F(MonitorRefreshTest, RowsAreSortedOwnBotsMarkedAndOneHistoryPointTaken) {
    MonitorModel& m = make();
    m.deployBots();
    // The bot's id is rider 2's key, which is how that row gets marked. deployBots() has to come
    // first, since it creates engines[0].
    engines[0]->fake.setStatuses({botRow(keyText(2))});
    watched = snapshotOf({1, 2, 3});
    watched.peers[1].state->progress = 9000; // most kilometres on the course: first
    watched.peers[2].state->map = 0;         // not on a course: no row
    m.refresh();
    ASSERT_EQ(keysOfRows(), (std::vector<std::string>{keyText(2), keyText(1)}));
    EXPECT_TRUE(m.riders()[0].mine);
    EXPECT_FALSE(m.riders()[1].mine);
    ASSERT_EQ(m.history().size(), 1u);
    // The point holds the time and the count of rows: 2, not the 3 peers in the snapshot.
    EXPECT_EQ(m.history()[0], (MonitorModel::HistoryPoint{noon, 2}));
}

TEST_F(MonitorRefreshTest, APauseFreezesRowsSnapshotAndHistoryButNotTheBots) {
    MonitorModel& m = make();
    m.deployBots();
    auto& engine = engines[0]->fake;
    watched = snapshotOf({1});
    m.refresh();
    const auto lines = m.log().size();

    m.setPaused(true);
    watched = snapshotOf({2, 3});
    engine.run("rovan-main-2");
    engine.setStatuses({botRow("ab")});
    // Three passes with a moving clock: unpaused, each would have added a history point, and the
    // first would have logged the changed riders.
    for (int i = 0; i < 3; ++i) {
        wall += 1;
        m.refresh();
    }
    EXPECT_EQ(keysOfRows(), std::vector<std::string>{keyText(1)});
    EXPECT_EQ(m.snap().peers.size(), 1u);
    EXPECT_EQ(m.history().size(), 1u);
    EXPECT_EQ(m.log().size(), lines);
    EXPECT_EQ(m.botState(), rovancore::BotEngine::State::running());
    ASSERT_EQ(m.myBots().size(), 1u);

    // The pause ends: the rows of before it are what the lines compare with.
    m.setPaused(false);
    m.refresh();
    // Rows from before the pause held rider 1, the snapshot now holds 2 and 3: two arrivals, then
    // one departure on top.
    EXPECT_EQ(m.log().size(), lines + 3);
    EXPECT_EQ(logTexts()[0], "🇫🇷 Rider1 left");
    // One point from before the pause and one from after it; the paused seconds are not filled in.
    EXPECT_EQ(m.history().size(), 2u);
}

TEST_F(MonitorRefreshTest, WithoutAWatcherOnlyTheBotsAndThePruningRun) {
    MonitorModel& m = make(true);
    ASSERT_FALSE(m.watcher());
    m.deployBots();
    engines[0]->fake.setStatuses({botRow("ab")});
    m.handle(resultEvent(1, 77)); // a private race nobody rides
    const auto lines = m.log().size();
    // Set to show that it has no effect: without a watcher the snapshot is not read, so rows,
    // history and log stay as they were.
    watched = snapshotOf({1});
    m.refresh();
    EXPECT_EQ(m.myBots().size(), 1u);
    // An empty result list here proves that pruning ran, as the result was accepted by handle()
    // above.
    EXPECT_TRUE(m.results().empty());
    EXPECT_TRUE(m.riders().empty());
    EXPECT_TRUE(m.history().empty());
    EXPECT_TRUE(m.snap().peers.empty());
    EXPECT_EQ(m.log().size(), lines);
}

TEST_F(MonitorRefreshTest, TheHistoryKeepsTheLast1800Points) {
    MonitorModel& m = make();
    watched = snapshotOf({1});
    const double first = wall;
    // One pass more than the limit. The points run from first to first + 1800, the oldest is
    // dropped, and 1800 remain, beginning at first + 1.
    for (int i = 0; i < 1801; ++i) {
        m.refresh();
        wall += 1;
    }
    ASSERT_EQ(m.history().size(), MonitorModel::maxHistory);
    EXPECT_EQ(m.history().front().at, first + 1);
    EXPECT_EQ(m.history().back().at, first + 1800);
}

TEST_F(MonitorRefreshTest, TheWatcherIsToldTheHubsOncePerDeployment) {
    MonitorModel& m = make();
    m.deployBots();
    auto engine = engines[0];
    m.refresh();
    EXPECT_EQ(engine->hubsAsked, 0); // not running yet
    engine->fake.run("rovan-main-2");
    m.refresh();
    m.refresh();
    EXPECT_EQ(engine->hubsAsked, 2); // none yet: asked again
    engine->fake.setHubs({voveravu::Endpoint::local(9)});
    m.refresh();
    m.refresh();
    m.refresh();
    // Two fruitless questions plus the one that got an answer. The two passes after that must not
    // ask again.
    EXPECT_EQ(engine->hubsAsked, 3);

    // A new deployment brings a new engine, and its hubs must be passed on afresh even though the
    // endpoint is the same as before.
    m.deployBots();
    ASSERT_EQ(engines.size(), 2u);
    engines[1]->fake.run("rovan-main-2");
    engines[1]->fake.setHubs({voveravu::Endpoint::local(9)});
    m.refresh();
    m.refresh();
    EXPECT_EQ(engines[1]->hubsAsked, 1);
}

TEST_F(MonitorRefreshTest, ClosingTheWindowEmptiesTheRowsAndARestartTheHistory) {
    MonitorModel& m = make();
    watched = snapshotOf({1});
    m.refresh();
    m.windowClosed();
    EXPECT_TRUE(m.riders().empty());
    m.windowOpened();
    const auto lines = m.log().size();
    m.refresh();
    EXPECT_EQ(m.log().size(), lines + 1); // every rider arrives again
    // One point from before the closing and one from after it: closing the window clears the rows
    // but not the history, which restart() does clear.
    EXPECT_EQ(m.history().size(), 2u);
    m.restart();
    EXPECT_TRUE(m.history().empty());
    EXPECT_TRUE(m.riders().empty());
}

TEST_F(MonitorRefreshTest, PruningRunsAtOnceThenOnlyAfterMoreThanAMinute) {
    MonitorModel& m = make(true);
    m.handle(resultEvent(1, 77));
    m.handle(crossingEvent(1, 77));
    m.refresh();
    EXPECT_TRUE(m.results().empty());
    EXPECT_TRUE(m.crossings().empty());

    // The first pass has just removed both, so they are sent again to give the next pruning
    // something to remove.
    m.handle(resultEvent(1, 77));
    m.handle(crossingEvent(1, 77));
    // Exactly the interval is not enough, as the comparison is strict; the half second added below
    // tips it over.
    wall += MonitorModel::pruneInterval;
    m.refresh();
    EXPECT_EQ(m.results().size(), 1u);
    EXPECT_EQ(m.crossings().size(), 1u);
    wall += 0.5;
    m.refresh();
    EXPECT_TRUE(m.results().empty());
    EXPECT_TRUE(m.crossings().empty());
}

TEST_F(MonitorRefreshTest, ScheduledRacesAreKeptWhileTheirSlotIsNearNow) {
    MonitorModel& m = make(true);
    using rovancore::EventCalendar;
    const std::int64_t slot = EventCalendar::slotOf(noon);
    // The events of slots -4 ... +3 around noon, and what the first pruning at noon does to them.
    for (std::int64_t offset = -4; offset <= 3; ++offset) {
        const auto event = EventCalendar::event(slot + offset);
        // The result goes under the event's own number and the crossing under that of its last
        // category race, so pruning has to recognise both kinds as scheduled.
        m.handle(resultEvent(1, event.race64()));
        m.handle(crossingEvent(1, event.categoryRaces().back().race64()));
    }
    m.refresh();
    for (std::int64_t offset = -4; offset <= 3; ++offset) {
        const auto event = EventCalendar::event(slot + offset);
        // Both ends count: of the eight slots, the six from -3 to +2 survive, while -4 and +3 go.
        const bool kept = offset >= -3 && offset <= 2;
        EXPECT_EQ(m.results().contains(event.race64()), kept) << offset;
        EXPECT_EQ(m.crossings().contains(event.categoryRaces().back().race64()), kept) << offset;
    }

    // Three slots on, the current event is three before now and still kept; four on, it goes.
    const auto current = EventCalendar::event(slot);
    // The added second puts the clock just inside the slot rather than on its edge.
    wall = EventCalendar::slotStart(slot + 3) + 1;
    m.refresh();
    EXPECT_TRUE(m.results().contains(current.race64()));
    wall = EventCalendar::slotStart(slot + 4) + 1;
    m.refresh();
    EXPECT_FALSE(m.results().contains(current.race64()));
}

TEST_F(MonitorRefreshTest, APrivateRaceAndANameGoAtThePruningAfterTheLastRiderLeft) {
    MonitorModel& m = make();
    watched = snapshotOf({1});
    // Riding in race 77 is what protects its result and crossing, since the calendar does not know
    // this number. The first refresh prunes at once, so the rider must already be in the snapshot
    // by then.
    watched.peers[0].state->race = 77;
    m.handle(resultEvent(1, 77));
    m.handle(crossingEvent(1, 77));
    m.refresh();
    EXPECT_TRUE(m.results().contains(77));
    EXPECT_TRUE(m.crossings().contains(77));
    EXPECT_TRUE(m.names().contains(keyText(1)));

    watched = {};
    wall += 30;
    m.refresh(); // gone, but the last pruning was only 30 s ago
    EXPECT_TRUE(m.names().contains(keyText(1)));
    EXPECT_TRUE(m.results().contains(77));
    // 30 + 31 = 61 s since the last pruning, more than the minute it waits. The wait counts from
    // that pruning, not from the rider's leaving.
    wall += 31;
    m.refresh();
    EXPECT_FALSE(m.names().contains(keyText(1)));
    EXPECT_FALSE(m.results().contains(77));
    EXPECT_FALSE(m.crossings().contains(77));
}

TEST_F(MonitorRefreshTest, ReportsAreKeptForADay) {
    // The report message carries no time, so its age comes from the clock when handle() gets it;
    // `wall` is therefore set before each one. At noon the first is 25 hours old and goes, the
    // second 23 and stays.
    wall = noon - 25 * 3600;
    MonitorModel& m = make(true);
    m.handle(reportEvent(1));
    wall = noon - 23 * 3600;
    m.handle(reportEvent(2));
    wall = noon;
    m.refresh();
    ASSERT_EQ(m.reports().size(), 1u);
    EXPECT_EQ(m.reports()[0].reporter, keyText(2));
}
