// The bot engine's picture of other riders and races, and the status rows built from it.
#include "RovanCore/Bots/BotRaces.hpp"

#include "RovanCore/Bots/NetBot.hpp"
#include "RovanCore/Bots/NetBotEngine.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Language/CaseMapping.hpp"
#include "RovanCore/Multiplayer/EventCalendar.hpp"
#include "RovanCore/Multiplayer/Network/PeerNode.hpp"
#include "RovanWire/VoverAvuwork.hpp"
#include "VoverAvu/Support/Base64.hpp"
#include "VoverAvu/Support/WorkQueue.hpp"
#include "VoverAvu/Transport/MemoryNetwork.hpp"
#include "tests/RovanCore/Maps/FixturePacks.hpp"

#include <gtest/gtest.h>

using namespace rovancore;
using rovanwire::CrossingMsg;
using rovanwire::PeerCard;
using rovanwire::RiderState;

namespace {

// The fixed now of these tests: nodes read it as their wall clock, and race() sets its event 60
// before it.
constexpr double day0 = 1'790'000'000;

// The same number gives the same key, so two views can report one rider.
voveravu::Bytes keyOf(std::uint8_t n) {
    return voveravu::Bytes(32, n);
}

PeerCard riderCard(std::string name) {
    PeerCard card;
    card.name = std::move(name);
    card.flag = "NO";
    card.category = "B";
    card.role = PeerCard::Role::rider;
    return card;
}

// A rider as one node hears it. Map 0 means off the map and race 0 means no race; age is how old
// the state is, which refreshRemote subtracts from its own now.
PeerSnapshot peer(std::uint8_t n, double age, std::uint8_t map = 3, std::uint64_t race = 0) {
    PeerSnapshot p;
    p.key = keyOf(n);
    p.card = riderCard("Rider " + std::to_string(n));
    RiderState state;
    state.map = map;
    state.race = race;
    p.state = state;
    p.stateAge = age;
    return p;
}

// What one node sees. It counts as connected by default, since an unconnected node has no say in
// the clock offset.
BotRaces::View view(std::optional<voveravu::Bytes> bot, std::vector<PeerSnapshot> peers,
                    std::int64_t connected = 1, double offset = 0) {
    NetSnapshot snapshot;
    snapshot.peers = std::move(peers);
    snapshot.connected = connected;
    snapshot.clockOffset = offset;
    return {std::move(bot), std::move(snapshot)};
}

// Bots on nodes of an in-memory network that are never started.
struct Bots {
    std::shared_ptr<voveravu::MemorySwitch> net = voveravu::MemorySwitch::make(0.01, 0, 0, 97);
    BotRaces::Bots list;

    // Makes a bot that stays still: work of 0 bits needs no search, the node does not tick by
    // itself, looks for no peers over DHT or LAN, and reads fixed clocks. Tests then set the bot's
    // fields by hand.
    NetBot& add(std::optional<std::string> cast = {}) {
        const auto identity = *voveravu::Identity::generate(0);
        BotRecord record;
        record.key = voveravu::base64Encode(identity.exported());
        record.name = "Bot " + std::to_string(list.size() + 1);
        record.flag = "SE";
        record.style = BotStyle::rouleur;
        record.seed = 0.5;
        record.gender = RiderGender::woman;
        record.cast = std::move(cast);
        const auto card =
            NetBot::makeCard(record, identity, 3.2, "AB12", rovanwire::VoverAvuwork::test, 40, {});
        PeerNode::Config config;
        config.network = std::string(rovanwire::VoverAvuwork::test);
        config.useDHT = false;
        config.useLAN = false;
        config.autoTick = false;
        config.powBits = 0;
        auto node = PeerNode::make(
            identity, card, config, net->makeTransport(voveravu::MemorySwitch::NAT::open, false, false),
            std::make_shared<voveravu::ManualQueue>(), [] { return 0.0; }, [] { return day0; });
        list.push_back(std::make_unique<NetBot>(
            record, identity, node, 3.2, MapLibrary::multiplayerIDs().front(), card, day0, std::nullopt));
        // The list holds pointers, so this reference stays good when later bots are added.
        return *list.back();
    }
};

EventSpec race() {
    return EventCalendar::race(RideMode::scratch, MapLibrary::multiplayerIDs().front(), 20, day0 - 60);
}

Standing standing(const std::string& id, std::int64_t position) {
    Standing s;
    s.id = id;
    s.position = position;
    return s;
}

// Events and bots take the first map of MapLibrary, so the map packs have to be loaded before
// either is made.
class BotRacesTest : public testing::Test {
protected:
    void SetUp() override { rovantest::loadFixturePacks(); }
};

} // namespace

TEST(BotRaces, RemoteRidersAreOtherNodesRidersOutOnAMapAtTheirFreshestState) {
    // One peer for each reason to be left out: an observer, a node's card and no card at all, each
    // otherwise fresh and on a map.
    PeerSnapshot observer = peer(4, 1);
    observer.card->role = PeerCard::Role::observer;
    PeerSnapshot nodeCard = peer(5, 1);
    nodeCard.card->role = PeerCard::Role::node;
    PeerSnapshot noCard = peer(6, 1);
    noCard.card.reset();
    PeerSnapshot firstOfEqual = peer(8, 1);
    // The speed only marks which of the two equally old states was kept.
    firstOfEqual.state->speed = 1;
    PeerSnapshot secondOfEqual = peer(8, 1);
    secondOfEqual.state->speed = 2;

    // Rider 2 is too old at 6, rider 3 is on map 0, and rider 101 carries one of the own keys
    // passed to refreshRemote.
    const std::vector<BotRaces::View> views = {
        view(keyOf(100), {peer(1, 2), peer(2, 6), peer(3, 1, 0), observer, nodeCard, firstOfEqual}, 2),
        view(keyOf(101), {peer(1, 0.5), noCard, peer(101, 0.1), secondOfEqual}, 0),
    };
    BotRaces races;
    races.refreshRemote(views, {keyOf(100), keyOf(101)}, {}, 1000);

    ASSERT_EQ(races.remote.size(), 2u)
        << "stale, off the map, not riders, cardless and own bots are left out";
    // Ages become times against the now of 1000: 1000 - 0.5 = 999.5 beats the 998 from the first
    // view.
    EXPECT_DOUBLE_EQ(races.remote.at(keyOf(1)).at, 999.5) << "the younger state";
    EXPECT_EQ(races.remote.at(keyOf(8)).state.speed, 1) << "equal times: the first taken stays";
    EXPECT_EQ(races.cards.size(), 2u);
    EXPECT_EQ(races.cards.at(keyOf(1)).name, "Rider 1");
    // A node without connections still gets its entry of 0, which differs from having no entry.
    EXPECT_EQ(races.links, (std::map<voveravu::Bytes, std::int64_t>{{keyOf(100), 2}, {keyOf(101), 0}}));
}

// Nodes without connections are dropped and the value at index size / 2 of the ordered rest is
// taken: 1, 2, 3, 5 gives index 2, so 3, without averaging the middle pair.
TEST(BotRaces, TheClockOffsetIsTheMedianOfConnectedNodes) {
    struct Case {
        std::vector<std::pair<std::int64_t, double>> nodes; // connected, offset
        double expected;
    };
    const std::vector<Case> cases = {
        {{{1, 1}, {1, 3}, {1, 2}, {1, 5}}, 3}, // the upper middle of an even count
        {{{2, 4}}, 4},
        {{{0, 9}, {1, -2}, {0, 8}}, -2}, // unconnected nodes know no clock
        {{{0, 9}}, 7},                   // none: unchanged
        {{}, 7},
    };
    for (const Case& c : cases) {
        std::vector<BotRaces::View> views;
        for (const auto& [connected, offset] : c.nodes)
            views.push_back(view(std::nullopt, {}, connected, offset));
        BotRaces races;
        // Starts away from zero so that an offset left alone can be told from one reset.
        races.clockOffset = 7;
        races.refreshRemote(views, {}, {}, 0);
        EXPECT_EQ(races.clockOffset, c.expected) << c.nodes.size() << " nodes";
        EXPECT_TRUE(races.remote.empty() && races.cards.empty());
    }
}

// Follows one store through its life: duplicates, the two caps, then the clearing done by
// refreshRemote. Each part builds on the counts left by the one before, so the order of the steps
// matters.
TEST(BotRaces, CrossingsAreKeptOnceWithinBoundsAndOnlyForLiveRaces) {
    BotRaces races;
    const CrossingMsg lap{7, CrossingMsg::Kind::lap, 0, 1, 60};
    races.note(lap, "aa");
    races.note(lap, "aa");
    races.note({0, CrossingMsg::Kind::lap, 0, 2, 90}, "aa");
    races.note({9, CrossingMsg::Kind::sprint, 1, 1, 30}, "bb");
    EXPECT_EQ(races.crossingsOf(7, "aa"), std::vector<CrossingMsg>{lap}) << "heard twice, kept once";
    EXPECT_TRUE(races.crossingsOf(0, "aa").empty()) << "race 0 is no race";
    EXPECT_EQ(races.crossingCount(), 2u);

    // A rider's list stops at its cap, and all lists together at theirs.
    for (std::size_t i = 0; i <= BotRaces::maxCrossingsPerRider; ++i)
        races.note({7, CrossingMsg::Kind::lap, 0, static_cast<std::int64_t>(i + 2), 60.0 + i}, "cc");
    // The loop ran one past the cap with distinct crossings, so just the last was refused.
    EXPECT_EQ(races.crossingsOf(7, "cc").size(), BotRaces::maxCrossingsPerRider);
    // Crossings refused for lack of room are counted, but not the repeated lap or the one of race
    // 0.
    EXPECT_EQ(races.droppedCrossings(), 1u);
    // Filler riders in race 8 use up the shared room. The total is looked at between riders, so
    // the last one may offer more than fits.
    for (std::size_t rider = 0; races.crossingCount() < BotRaces::maxCrossings; ++rider)
        for (std::size_t i = 0; i < BotRaces::maxCrossingsPerRider; ++i)
            races.note({8, CrossingMsg::Kind::lap, 0, static_cast<std::int64_t>(i), 1.0 * i},
                       "r" + std::to_string(rider));
    // Rider bb has room in its own list, yet the shared cap refuses this one.
    races.note({9, CrossingMsg::Kind::lap, 0, 5, 99}, "bb");
    EXPECT_EQ(races.crossingCount(), BotRaces::maxCrossings);
    EXPECT_EQ(races.crossingsOf(9, "bb").size(), 1u);
    // At least two, because the last filler rider may have lost some as well.
    EXPECT_GE(races.droppedCrossings(), 2u);

    // Race 9 is ridden by a bot and race 7 by a remote rider; race 8 by nobody.
    races.results[8]["dd"].race = 8;
    races.results[9]["dd"].race = 9;
    // The peer's state names race 7, which keeps that race alive with no own bot in it; race 9
    // stays through the list of own races. Results are cleared by the same rule as crossings.
    const std::vector<BotRaces::View> views = {view(std::nullopt, {peer(1, 1, 3, 7)})};
    races.refreshRemote(views, {}, std::vector<std::uint64_t>{9}, 10);
    EXPECT_TRUE(races.crossingsOf(8, "r0").empty());
    // Left are one crossing of aa, one of bb and the full list of cc.
    EXPECT_EQ(races.crossingCount(), 2u + BotRaces::maxCrossingsPerRider);
    EXPECT_EQ(races.results.size(), 1u);
    EXPECT_TRUE(races.results.contains(9));
    races.note({8, CrossingMsg::Kind::lap, 0, 1, 1}, "r0");
    EXPECT_EQ(races.crossingsOf(8, "r0").size(), 1u) << "room again once the race is gone";
}

TEST(BotRaces, PenRidersAreThoseOfTheRaceWaitingToStart) {
    std::vector<FieldRider> field(4);
    // Rider 1 is not in the pen and rider 2 waits for another race. The other two keep their
    // order, and a missing slot or cast stays missing instead of becoming a default.
    field[0] = {.key = keyOf(0), .race = 5, .inPen = true, .isPerson = true};
    field[1] = {.key = keyOf(1), .race = 5, .inPen = false};
    field[2] = {.key = keyOf(2), .race = 6, .inPen = true};
    field[3] = {.key = keyOf(3), .race = 5, .inPen = true, .slot = 4, .cast = "marit"};
    const auto pen = BotRaces::penRiders(5, field);
    ASSERT_EQ(pen.size(), 2u);
    EXPECT_EQ(pen[0], (FieldFill::PenRider{keyOf(0), true, std::nullopt, std::nullopt}));
    EXPECT_EQ(pen[1], (FieldFill::PenRider{keyOf(3), false, 4, "marit"}));
}

TEST_F(BotRacesTest, StandingsTakeRacingBotsRemoteRidersAndResultsOnce) {
    Bots bots;
    const EventSpec event = race();
    NetBot& waiting = bots.add();
    waiting.event = event;
    waiting.activity = BotActivity::pen;
    const std::uint64_t key = event.race64();

    BotRaces races;
    RiderState riding;
    riding.map = 3;
    riding.race = key;
    riding.progress = 500;
    RiderState penned = riding;
    penned.flags.insert(RiderState::Flags::inPen);
    PeerCard botCard = riderCard("Far Bot");
    botCard.bot = true;
    botCard.botOperator = "CD34";
    races.remote[keyOf(1)] = {riding, riderCard("On Field"), 0};
    races.remote[keyOf(2)] = {penned, riderCard("In Pen"), 0};
    races.remote[keyOf(3)] = {riding, botCard, 0};
    rovanwire::ResultMsg result;
    result.race = key;
    result.name = "Gone Home";
    result.category = "C";
    // Results are filed by race and then by the rider's key in hex, the same text that standings
    // use as id.
    races.results[key][voveravu::hex(keyOf(4))] = result;
    // Rider 1 has a result and is still on the field, so two sources offer it; the differing names
    // show which one won.
    result.name = "Still Here";
    races.results[key][voveravu::hex(keyOf(1))] = result;

    races.updateStandings(bots.list, day0, "AB12");
    ASSERT_TRUE(races.standings.contains(key)) << "a race whose only bot waits in the pen";
    const auto& list = races.standings.at(key);
    std::map<std::string, Standing> byID;
    for (const Standing& s : list)
        byID[s.id] = s;
    EXPECT_EQ(byID.size(), 3u) << "the bot in the pen and the remote rider in the pen are out";
    ASSERT_TRUE(byID.contains(voveravu::hex(keyOf(1))));
    EXPECT_EQ(byID[voveravu::hex(keyOf(1))].name, "On Field") << "from the field, not its result";
    EXPECT_EQ(byID[voveravu::hex(keyOf(3))].host, "CD34");
    // A rider known only by a result is put at the full race distance, which sets it ahead of the
    // others at 500.
    EXPECT_EQ(byID[voveravu::hex(keyOf(4))].progress, event.raceDistance().value_or(0));
    EXPECT_EQ(list.front().id, voveravu::hex(keyOf(4))) << "a finished rider leads";

    waiting.activity = BotActivity::racing;
    races.updateStandings(bots.list, day0, "AB12");
    // Looked up again, since the update may have rebuilt the list behind the earlier reference.
    const auto& again = races.standings.at(key);
    const auto own =
        std::find_if(again.begin(), again.end(), [&](const Standing& s) { return s.id == waiting.keyHex; });
    ASSERT_NE(own, again.end());
    EXPECT_EQ(own->host, "AB12");
    EXPECT_TRUE(own->isBot);

    // The remote riders still report the old race, but standings are kept only for races an own
    // bot is in.
    waiting.event = EventCalendar::race(RideMode::scratch, waiting.event.mapID, 20, day0 + 3600);
    races.updateStandings(bots.list, day0, "AB12");
    EXPECT_FALSE(races.standings.contains(key)) << "no bot rides it any more";
}

TEST_F(BotRacesTest, RememberMarksTheRidersJustAhead) {
    Bots bots;
    NetBot& bot = bots.add();
    // Places 1 to 4 with the bot fifth: riders 2, 3 and 4 get marked, the leader is too far ahead,
    // and an id that is not hex is passed over.
    std::vector<Standing> list;
    for (std::uint8_t p = 1; p <= 4; ++p)
        list.push_back(standing(voveravu::hex(keyOf(p)), p));
    list.push_back(standing(bot.keyHex, 5));
    list.push_back(standing("not hex", 3));

    BotRaces races;
    races.remember(bot, list);
    const RaceBrain::Keys ahead = {keyOf(2), keyOf(3), keyOf(4)};
    EXPECT_EQ(races.beatenBy.at(bot.keyHex), ahead);
    EXPECT_EQ(bot.raceBrain.marked, ahead);
    races.remember(bot, {standing("ff", 1)});
    EXPECT_EQ(races.beatenBy.at(bot.keyHex), ahead) << "not in the standings: nothing changes";

    // Swaps the bot with the leader, so nobody is ahead and the earlier marks have to be cleared,
    // not kept.
    list[4].position = 1;
    list[0].position = 5;
    races.remember(bot, list);
    EXPECT_TRUE(races.beatenBy.at(bot.keyHex).empty()) << "the winner";
    EXPECT_TRUE(bot.raceBrain.marked.empty());
}

TEST_F(BotRacesTest, StatusRowsShowWhatEachBotIsDoing) {
    Bots bots;
    BotRaces races;
    EXPECT_TRUE(NetBotEngine::statusRows(bots.list, races).empty());

    NetBot& idle = bots.add();
    NetBot& planning = bots.add();
    NetBot& racing = bots.add();
    EventSpec planned = race();
    planning.planned = NetBot::Planned{planned, day0};
    racing.event = race();
    racing.activity = BotActivity::racing;
    // Power is shown in whole numbers: 212.5 rounds up to 213 and 212.49 down to 212.
    racing.power = 212.5;
    planning.power = 212.49;
    // Both balances lie outside the normal range. The row shows balance over capacity held between
    // 0 and 1, so twice the capacity becomes 1 and a negative balance 0.
    racing.brain.wbal.balance = racing.brain.wbal.capacity * 2;
    planning.brain.wbal.balance = -1;
    races.links[racing.key] = 4;
    races.standings[racing.inRace()] = {standing("00", 1), standing("11", 2), standing("22", 3),
                                        standing(racing.keyHex, 4)};

    auto rows = NetBotEngine::statusRows(bots.list, races);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].event, std::nullopt) << "free ride without a plan";
    EXPECT_EQ(rows[1].event, "Going to " + lowercased(planned.title()));
    EXPECT_EQ(rows[2].event, racing.event.title());
    EXPECT_EQ(rows[0].links, 0) << "not counted yet";
    EXPECT_EQ(rows[2].links, 4);
    EXPECT_EQ(rows[2].place, 4);
    EXPECT_EQ(rows[0].place, std::nullopt);
    EXPECT_EQ(rows[2].power, 213);
    EXPECT_EQ(rows[1].power, 212);
    EXPECT_EQ(rows[2].matches, 1);
    EXPECT_EQ(rows[1].matches, 0);
    EXPECT_EQ(rows[0].id, idle.keyHex);
    EXPECT_EQ(rows[0].shortID, voveravu::Identity::shortID(idle.key));
    EXPECT_EQ(rows[0].category, std::string(toRaw(idle.category)));
    EXPECT_EQ(rows[0].mapID, idle.mapID());
    EXPECT_EQ(rows[0].archetype, botArchetypeOf(idle.traits));
    EXPECT_FALSE(rows[0].fill);

    // The standings still put this bot fourth; they fill in only while the bot has no place of its
    // own.
    racing.place = 2;
    rows = NetBotEngine::statusRows(bots.list, races);
    EXPECT_EQ(rows[2].place, 2) << "its own place comes first";
    // Rows compare by content, so a change in the links alone is enough to tell an old status from
    // a new one.
    BotStatus other = rows[2];
    other.links += 1;
    EXPECT_NE(other, rows[2]);
}
