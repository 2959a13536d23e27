// A manual engine stepped by hand on a clock of the test's own: race fields filled for the persons
// its watching view shows in a pen, fill bots that race, finish and go, or leave a pen that persons
// have filled; and the events the bots' nodes hand to the engine. Every node sits on an in-memory
// network whose queues nobody drains, so nothing is sent anywhere.
#include "RovanCore/Bots/NetBotEngine.hpp"

#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanWire/VoverAvuwork.hpp"
#include "VoverAvu/Mesh/MeshNodeTestAccess.hpp"
#include "VoverAvu/Support/NumberText.hpp"
#include "VoverAvu/Support/WorkQueue.hpp"
#include "VoverAvu/Transport/MemoryNetwork.hpp"
#include "tests/Common/TempDir.hpp"
#include "tests/RovanCore/Bots/NetBotFixture.hpp"
#include "tests/RovanCore/Maps/FixturePacks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

using namespace rovancore;
using Flags = rovanwire::RiderState::Flags;
using State = BotEngine::State;

namespace {

// Waits for what the engine's own threads do: its preparation and the spare pool's batch.
bool eventually(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The multiplayer map with the shortest lap, so that a race is soon over.
MapLibrary::Design shortestMap() {
    MapLibrary::Design best;
    for (const auto& design : MapLibrary::multiplayer())
        if (design && MapLibrary::wireIndex(*design) != 0 &&
            (!best || MapLap::of(design)->length() < MapLap::of(best)->length()))
            best = design;
    return best;
}

std::uint8_t wireIndexOf(const EventSpec& race) {
    return static_cast<std::uint8_t>(MapLibrary::wireIndex(*MapLibrary::find(race.mapID)));
}

// A person of the test's app waiting in the race's pen, or riding it when not in the pen.
PeerSnapshot person(std::uint8_t n, const EventSpec& race, bool inPen = true, bool hosts = false) {
    PeerSnapshot peer;
    peer.key = voveravu::Bytes(32, n);
    rovanwire::PeerCard card;
    card.name = "Person " + std::to_string(n);
    card.app = std::string(rovanwire::VoverAvuwork::appVersion);
    card.category = "B";
    if (hosts) card.hosts = true;
    peer.card = card;
    rovanwire::RiderState state;
    state.map = wireIndexOf(race);
    state.race = race.race64();
    if (inPen) state.flags = Flags::inPen;
    peer.state = state;
    peer.stateAge = 0;
    return peer;
}

// One manual engine on the test's clock, with the events and the watched riders the test sets.
struct Rig {
    rovantest::TempDir dir{"rovan-engine-fill-"};
    std::shared_ptr<voveravu::MemorySwitch> net = voveravu::MemorySwitch::make(0.01, 0, 0, 5);
    double clock = rovantest::day0;
    std::vector<EventSpec> events;
    std::vector<PeerSnapshot> watched;
    std::mutex lock;
    std::vector<std::string> lines;
    struct Made {
        rovanwire::PeerCard card;
        PeerNode::Config config;
        std::shared_ptr<PeerNode> node;
        std::shared_ptr<voveravu::ManualQueue> queue;

        // Whether the node runs, once the work queued for it has run.
        bool running() const {
            queue->drain();
            return voveravu::MeshNodeTestAccess(node->mesh()).running();
        }
    };
    std::vector<Made> made;
    std::shared_ptr<NetBotEngine> engine;

    explicit Rig(NetBotEngine::FillMode fill, std::int64_t count = 0) {
        NetBotEngine::Options o;
        o.settings.count = count;
        o.settings.network = std::string(rovanwire::VoverAvuwork::test);
        o.settings.useDHT = false;
        o.settings.useLAN = false;
        o.operatorID = "AB12";
        o.directory = dir.path;
        o.powBits = 0;
        o.manual = true;
        o.fill = std::move(fill);
        o.fillSeeds = {voveravu::Endpoint::local(40'001)};
        o.wall = [this] { return clock; };
        o.events = [this](double) { return events; };
        o.watch = [this] {
            NetSnapshot snapshot;
            snapshot.peers = watched;
            return std::optional<NetSnapshot>(snapshot);
        };
        o.makeNode = [this](const voveravu::Identity& identity, const rovanwire::PeerCard& card,
                            const PeerNode::Config& given, std::int64_t) {
            PeerNode::Config config = given;
            config.useDHT = false;
            config.useLAN = false;
            config.routerHosts = {};
            auto queue = std::make_shared<voveravu::ManualQueue>();
            auto node = PeerNode::make(
                identity, card, config, net->makeTransport(voveravu::MemorySwitch::NAT::open, false, false),
                queue, [] { return 0.0; }, [this] { return clock; });
            std::lock_guard guard(lock);
            made.push_back({card, given, node, queue});
            return node;
        };
        engine = NetBotEngine::make(std::move(o));
        engine->setOnLog([this](std::string_view line) {
            std::lock_guard guard(lock);
            lines.emplace_back(line);
        });
        engine->start();
        const std::int64_t pool = engine->options().fill.spareTarget();
        EXPECT_TRUE(eventually(
            [&] { return engine->state() == State::running() && engine->spareIdentities() >= pool; }));
    }
    ~Rig() { engine->stop(true); }

    // Ticks of dt seconds, the clock moving on by dt before each.
    void run(double seconds, double dt = 1) {
        for (double t = 0; t < seconds - 1e-9; t += dt) {
            clock += dt;
            engine->step(dt);
        }
    }
    std::vector<std::string> linesWith(std::string_view part) {
        std::lock_guard guard(lock);
        std::vector<std::string> found;
        for (const auto& line : lines)
            if (line.find(part) != std::string::npos) found.push_back(line);
        return found;
    }
    // The fill bots made so far, by the race they fill.
    std::map<std::string, std::vector<Made>> fillBots() {
        std::lock_guard guard(lock);
        std::map<std::string, std::vector<Made>> byRace;
        for (const Made& m : made)
            if (m.card.botFill) byRace[*m.card.botFill].push_back(m);
        return byRace;
    }
};

class NetBotEngineFillTest : public testing::Test {
protected:
    void SetUp() override { rovantest::loadFixturePacks(); }
};

// A category race 150 s ahead whose pen holds one person: filled by a server with room for three.
EventSpec filledRace(Rig& rig) {
    const EventSpec race(RideMode::scratch, shortestMap()->id, 1, rig.clock + 150, 0, std::nullopt, false, 0,
                         std::nullopt, std::nullopt, RiderCategory::c);
    rig.events = {race};
    rig.watched = {person(1, race)};
    rig.run(16);
    return race;
}

// 23 more persons: the field of 24 is full without the fill bots.
void crowdPen(Rig& rig, const EventSpec& race) {
    for (std::uint8_t n = 2; n <= 24; ++n)
        rig.watched.push_back(person(n, race));
}

NetEvent thumbsFrom(std::uint8_t n) {
    return {NetEvent::Thumbs{voveravu::Bytes(32, n), {}}};
}

} // namespace

TEST_F(NetBotEngineFillTest, FillBotsJoinThePenRaceFinishOnceAndGo) {
    Rig rig(NetBotEngine::FillMode::server(3));
    const auto map = shortestMap();
    ASSERT_TRUE(map);
    const EventSpec race(RideMode::scratch, map->id, 1, rig.clock + 90, 0, std::nullopt, false, 0,
                         std::nullopt, std::nullopt, RiderCategory::b);
    rig.events = {race};
    rig.watched = {person(1, race)};

    // Each server waits its own 0 to 14 s after the person came; then the three places are taken.
    rig.run(16);
    const auto fills = rig.fillBots();
    ASSERT_EQ(fills.size(), 1u);
    const auto& bots = fills.begin()->second;
    ASSERT_EQ(bots.size(), 3u) << "as many as the server's room";
    EXPECT_EQ(fills.begin()->first, FieldFill::tag(race.race64()));
    EXPECT_EQ(rig.engine->nodes().size(), 3u);
    for (const auto& bot : bots) {
        const PeerNode::Config& config = bot.config;
        EXPECT_FALSE(config.autoTick) << "a manual engine's nodes wait for their owner";
        EXPECT_FALSE(config.useLAN);
        EXPECT_EQ(config.maxConnections, 30);
        EXPECT_EQ(config.seeds, std::vector<voveravu::Endpoint>{voveravu::Endpoint::local(40'001)});
        EXPECT_EQ(config.lapLength(wireIndexOf(race)), static_cast<float>(MapLap::of(map)->length()));
        EXPECT_EQ(bot.card.botOperator, "AB12");
        EXPECT_TRUE(bot.running()) << "started when added";
    }
    const auto joined = rig.linesWith(" is filling ");
    ASSERT_EQ(joined.size(), 3u);
    const FieldFill::Slot first = FieldFill::slots(race).front();
    EXPECT_EQ(joined[0], "\u2795 " + first.member.name() + " (" + voveravu::fixedText(first.wkg, 2) +
                             " W/kg, place " + std::to_string(first.index) + ") is filling " + race.title() +
                             " on " + map->name);

    // A thumbs-up heard by a live bot's node is logged; the race is ridden to the end.
    rig.engine->nodes().front()->onEvent(thumbsFrom(1));
    double waited = 0;
    while (rig.linesWith(" finished ").size() < 3 && waited < 4 * 3600) {
        rig.run(1);
        waited += 1;
    }
    EXPECT_EQ(rig.linesWith(" got a thumbs up from ").size(), 1u);
    const auto finishes = rig.linesWith(" finished ");
    ASSERT_EQ(finishes.size(), 3u);
    std::set<std::string> places;
    for (const auto& line : finishes) {
        EXPECT_TRUE(line.starts_with("\U0001F3C1 ")) << line;
        const auto at = line.find(" on " + map->name + ": ");
        ASSERT_NE(at, std::string::npos) << line;
        places.insert(line.substr(at + map->name.size() + 6, 3));
    }
    EXPECT_EQ(places, (std::set<std::string>{"1st", "2nd", "3rd"}));

    // A finished bot stays a minute, its finish logged once, then leaves the engine for good.
    rig.run(30);
    EXPECT_FALSE(rig.engine->nodes().empty()) << "the last to finish stays";
    rig.run(40);
    EXPECT_EQ(rig.linesWith(" finished ").size(), 3u);
    EXPECT_TRUE(rig.engine->nodes().empty());
    EXPECT_TRUE(rig.engine->statuses().empty());
    for (const auto& bot : bots)
        EXPECT_FALSE(bot.running()) << "stopped when removed";

    // A thumbs-up that a removed bot's node still hands on finds no bot.
    bots.front().node->onEvent(thumbsFrom(1));
    rig.run(1);
    EXPECT_EQ(rig.linesWith(" got a thumbs up from ").size(), 1u);
}

TEST_F(NetBotEngineFillTest, AnOpenRaceIsFilledAsFourCategoryRaces) {
    Rig rig(NetBotEngine::FillMode::server(30));
    const auto map = shortestMap();
    const EventSpec open(RideMode::scratch, map->id, 2, rig.clock + 120);
    const auto races = open.categoryRaces();
    ASSERT_EQ(races.size(), 4u);
    rig.events = {open};
    // 21 persons in each category's pen leave three places of 24 in each.
    std::uint8_t n = 1;
    for (const EventSpec& race : races)
        for (int i = 0; i < 21; ++i)
            rig.watched.push_back(person(n++, race));
    rig.run(16);
    const auto fills = rig.fillBots();
    ASSERT_EQ(fills.size(), 4u);
    for (const EventSpec& race : races) {
        const auto found = fills.find(FieldFill::tag(race.race64()));
        ASSERT_NE(found, fills.end()) << race.title();
        EXPECT_EQ(found->second.size(), 3u) << race.title();
        for (const auto& bot : found->second)
            EXPECT_EQ(bot.card.category, toRaw(*race.category)) << race.title();
    }
}

TEST_F(NetBotEngineFillTest, FillBotsLeaveAPenThatPersonsFilledAfterMoreThanFourSeconds) {
    Rig rig(NetBotEngine::FillMode::server(3));
    const EventSpec race = filledRace(rig);
    ASSERT_EQ(rig.engine->nodes().size(), 3u);
    const auto bots = rig.fillBots().begin()->second;

    crowdPen(rig, race);
    rig.run(1); // first found unwanted
    rig.run(4);
    EXPECT_EQ(rig.engine->nodes().size(), 3u) << "4 s unwanted is not more than 4 s";
    EXPECT_TRUE(rig.linesWith(" left the pen of ").empty());
    rig.run(1);
    EXPECT_TRUE(rig.engine->nodes().empty());
    const auto left = rig.linesWith(" left the pen of ");
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(left[0], "\u21A9\uFE0E " + bots[0].card.name + " left the pen of " + race.title() +
                           ": the field is full");
    for (const auto& bot : bots)
        EXPECT_FALSE(bot.running());
    rig.run(10);
    EXPECT_EQ(rig.fillBots().begin()->second.size(), 3u) << "no new fill bots for a full field";
}

TEST_F(NetBotEngineFillTest, AFillBotWantedAgainWithinTheSettleTimeStays) {
    Rig rig(NetBotEngine::FillMode::server(3));
    const EventSpec race = filledRace(rig);
    ASSERT_EQ(rig.engine->nodes().size(), 3u);
    const auto alone = rig.watched;
    crowdPen(rig, race);
    rig.run(3);
    rig.watched = alone; // a pass that keeps them clears the count
    rig.run(1);
    crowdPen(rig, race);
    rig.run(5);
    EXPECT_EQ(rig.engine->nodes().size(), 3u);
    rig.run(1);
    EXPECT_TRUE(rig.engine->nodes().empty());
}

TEST_F(NetBotEngineFillTest, ADeviceFillsInItsTurnAmongTheHosts) {
    // The device's rider and one host before it in key order: the device's turn is 19 s before
    // the start. A device whose rider is not in the pen never fills.
    struct Case {
        bool inPen;
        std::optional<double> firstFillAhead; // seconds before the start of the first fill
    };
    for (const Case& c : {Case{true, 18}, Case{false, std::nullopt}}) {
        const voveravu::Bytes me(32, 9);
        Rig rig(NetBotEngine::FillMode::device(me));
        const auto map = shortestMap();
        const EventSpec race(RideMode::scratch, map->id, 1, rig.clock + 40, 0, std::nullopt, false, 0,
                             std::nullopt, std::nullopt, RiderCategory::a);
        rig.events = {race};
        rig.watched = {person(3, race, true, true)};
        if (c.inPen) rig.watched.push_back(person(9, race));
        std::optional<double> firstAhead;
        while (rig.clock < race.start && !firstAhead) {
            rig.run(1);
            if (!rig.fillBots().empty()) firstAhead = race.start - rig.clock;
        }
        EXPECT_EQ(firstAhead, c.firstFillAhead) << c.inPen;
        if (!firstAhead) continue;
        const auto bots = rig.fillBots().begin()->second;
        EXPECT_EQ(bots.size(), 8u) << "a device's room";
        for (const auto& bot : bots) {
            EXPECT_FALSE(bot.config.useDHT);
            EXPECT_EQ(bot.config.relays, false);
        }
    }
}

TEST_F(NetBotEngineFillTest, TheInboxCapHoldsAtTheNodesHandler) {
    Rig rig(NetBotEngine::FillMode::off(), 1);
    const auto nodes = rig.engine->nodes();
    ASSERT_EQ(nodes.size(), 1u);
    const auto& handler = nodes[0]->onEvent;
    // Kinds the engine has no use for take no room.
    for (int i = 0; i < 100; ++i)
        handler({NetEvent::Joined{voveravu::Bytes(32, 1)}});
    for (std::size_t i = 0; i < NetBotEngine::inboxCap + 3; ++i)
        handler(thumbsFrom(2));
    EXPECT_EQ(rig.engine->droppedEvents(), 3u);
    rig.run(1);
    EXPECT_EQ(rig.linesWith(" got a thumbs up from ").size(), NetBotEngine::inboxCap);
    handler(thumbsFrom(2));
    rig.run(1);
    EXPECT_EQ(rig.linesWith(" got a thumbs up from ").size(), NetBotEngine::inboxCap + 1) << "room again";
}

TEST_F(NetBotEngineFillTest, ACrossingHeardByTwelveBotsIsKeptOnce) {
    Rig rig(NetBotEngine::FillMode::off(), 12);
    const auto nodes = rig.engine->nodes();
    ASSERT_EQ(nodes.size(), 12u);
    const EventSpec race(RideMode::scratch, shortestMap()->id, 3, rig.clock - 100);
    rig.watched = {person(5, race, false)}; // a rider out in the race keeps its crossings live
    const voveravu::Bytes sender(32, 5);
    rovanwire::CrossingMsg lap{race.race64(), rovanwire::CrossingMsg::Kind::lap, 0, 1, 300};
    rovanwire::CrossingMsg sprint{race.race64(), rovanwire::CrossingMsg::Kind::sprint, 1, 1, 150};
    for (const auto& node : nodes)
        node->onEvent({NetEvent::Crossing{sender, lap}});
    for (std::size_t i = 0; i < 6; ++i)
        nodes[i]->onEvent({NetEvent::Crossing{sender, sprint}});
    rig.run(1);
    EXPECT_EQ(rig.engine->races().crossingsOf(race.race64(), voveravu::hex(sender)),
              (std::vector<rovanwire::CrossingMsg>{lap, sprint}));
}
