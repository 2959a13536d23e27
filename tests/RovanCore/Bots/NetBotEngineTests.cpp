// The bot engine's life on loopback: every node is made through the factory with the public
// routers, seed hosts and local-network discovery switched off, so nothing leaves 127.0.0.1.
#include "RovanCore/Bots/NetBotEngine.hpp"

#include "RovanCore/Bots/BotRoster.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Multiplayer/EventCalendar.hpp"
#include "RovanWire/VoverAvuwork.hpp"
#include "VoverAvu/Support/WallClock.hpp"
#include "tests/Common/OwnSockets.hpp"
#include "tests/Common/TempDir.hpp"
#include "tests/RovanCore/Maps/FixturePacks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

using namespace rovancore;
using State = BotEngine::State;
using rovantest::ownUDPPorts;
using rovantest::waitFor;

namespace {

// Only these fields are set. The maps, turnout and strength range stay at the defaults of
// FleetSettings, and the category counts expected for 20 bots rest on those defaults.
FleetSettings fleetOf(std::int64_t count) {
    FleetSettings settings;
    settings.count = count;
    settings.network = std::string(rovanwire::VoverAvuwork::test);
    settings.useDHT = false;
    settings.useLAN = true; // the engine's choice is checked; the factory switches it off
    return settings;
}

// One engine with its folder, its log and the nodes its factory made.
struct Rig {
    // Declared first and so destroyed last: the folder outlives the engine that reads and writes
    // its roster there.
    rovantest::TempDir dir{"rovan-bot-engine-"};
    // Guards the fields the factory and the log callback fill, since both run on the engine's
    // threads while the test's thread reads.
    std::mutex lock;
    std::vector<std::string> lines;
    // The configs as the engine gave them, recorded before the factory switches discovery off, so
    // that tests can check the engine's own choices.
    std::vector<PeerNode::Config> configs;
    std::vector<rovanwire::PeerCard> cards;
    // Holds a share of each node, so a node outlives the engine's use of it and its port and
    // snapshot can still be checked after a stop or a failure.
    std::vector<std::shared_ptr<PeerNode>> made;
    // The last progress text before the first node was built. It shows which way the preparation
    // got its identities: made, taken from the spares, renewed or loaded.
    std::optional<State> stateAtFirstNode;
    std::function<void(std::int64_t index)> beforeNode; // may throw or block
    std::shared_ptr<NetBotEngine> engine;

    // The factory keeps a pointer to this rig, so the options belong to the rig that made them.
    // Tests change them before handing them to build().
    NetBotEngine::Options options(std::int64_t count, int bits = 0) {
        NetBotEngine::Options o;
        o.settings = fleetOf(count);
        o.operatorID = "AB12";
        o.directory = dir.path;
        o.powBits = bits;
        o.makeNode = [this](const voveravu::Identity& identity, const rovanwire::PeerCard& card,
                            const PeerNode::Config& given, std::int64_t index) {
            {
                // This guard ends with its block. The mutex is not recursive, so the second guard
                // below would deadlock if this one were still held, and a blocking hook would shut
                // the test out of nodes() and logged().
                std::lock_guard guard(lock);
                configs.push_back(given);
                cards.push_back(card);
                // The engine pointer is already set here: build() assigns it, and the factory
                // first runs after start().
                if (!stateAtFirstNode) stateAtFirstNode = engine->state();
            }
            // An exception thrown here leaves the factory before a node exists, so the failing
            // index adds a config and a card but nothing to the made nodes.
            if (beforeNode) beforeNode(index);
            PeerNode::Config config = given;
            config.useDHT = false;
            config.useLAN = false;
            config.seedHosts = {};
            config.routerHosts = {};
            auto node = PeerNode::make(identity, card, config);
            std::lock_guard guard(lock);
            made.push_back(node);
            return node;
        };
        return o;
    }
    // Leaves the engine unstarted, so a test can still put a bots.json in the folder. The log
    // callback is set before start() so that no line is missed.
    void build(NetBotEngine::Options o) {
        engine = NetBotEngine::make(std::move(o));
        engine->setOnLog([this](std::string_view line) {
            std::lock_guard guard(lock);
            lines.emplace_back(line);
        });
    }
    // Matches a whole line, not a part of one.
    bool logged(std::string_view line) {
        std::lock_guard guard(lock);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // Works by polling, so a state that passes quickly can be missed. Use it for states that last,
    // such as stopped or a long proof of work.
    bool reaches(const State& state) {
        return waitFor([&] { return engine->state() == state; });
    }
    // Settles on a state other than preparing.
    State settled() {
        waitFor([&] { return engine->state().kind != State::Kind::preparing; });
        return engine->state();
    }
    std::vector<std::shared_ptr<PeerNode>> nodes() {
        std::lock_guard guard(lock);
        return made;
    }
    // Waits for the engine's threads before the members go, because the factory and the log
    // callback still use them. The engine is null if build() was never called.
    ~Rig() {
        if (engine) engine->stop(true);
    }
};

// Looks from one side only: whether this node's snapshot lists the key as a connected peer. The
// two key types differ, so their bytes are compared, and keys of unequal length never match.
bool linked(const PeerNode& node, const voveravu::Key32& to) {
    const NetSnapshot snapshot = node.snapshot();
    return std::any_of(snapshot.peers.begin(), snapshot.peers.end(), [&](const PeerSnapshot& peer) {
        return peer.connected && std::equal(peer.key.begin(), peer.key.end(), to.begin(), to.end());
    });
}

class NetBotEngineTest : public testing::Test {
protected:
    void SetUp() override { rovantest::loadFixturePacks(); }
};

} // namespace

TEST_F(NetBotEngineTest, FirstStartMakesTheIdentitiesAndTheNextReusesThem) {
    Rig first;
    first.build(first.options(7));
    EXPECT_EQ(first.engine->state(), State::stopped());
    first.engine->start();
    ASSERT_EQ(first.settled(), State::running());
    // With no roster and no spares all seven identities are made one by one, so the count has
    // reached its end when the first node is built.
    EXPECT_EQ(first.stateAtFirstNode, State::preparing("Making bot IDs: 7 of 7"));
    EXPECT_TRUE(first.logged("7 bots riding on rovan-test-2"));
    EXPECT_EQ(first.engine->spareIdentities(), 0) << "no filling, no spare pool";
    const auto roster = BotRoster::load(first.dir.path).bots;
    ASSERT_EQ(roster.size(), 7u);

    Rig second;
    second.build(second.options(7));
    // The roster has to be in place before start(), since the preparation looks for it there.
    // Without it the second engine would make seven new identities.
    std::filesystem::copy_file(first.dir.path / "bots.json", second.dir.path / "bots.json");
    second.engine->start();
    ASSERT_EQ(second.settled(), State::running());
    EXPECT_EQ(second.stateAtFirstNode, State::preparing("Getting ready")) << "no identity made";
    EXPECT_EQ(BotRoster::load(second.dir.path).bots, roster);
}

TEST_F(NetBotEngineTest, TheFleetsCategoriesAreThoseItsPreviewPlans) {
    // 20 bots on one map and 37 on three, over 2.0 to 4.2 W/kg: first with the seeds the roster
    // drew, then with every seed at an end of its range, which a draw over the whole range would
    // put all in D or all in A.
    for (const std::int64_t count : {20, 37}) {
        const FleetSettings fleet = fleetOf(count);
        std::map<std::string, std::int64_t> planned;
        for (const auto& [category, bots] : fleet.categoryPreview())
            planned[std::string(toRaw(category))] = bots;
        // Only the split of 20 is pinned to numbers, 2 + 7 + 7 + 4. For 37 the live fleet is
        // compared with the preview alone.
        if (count == 20)
            EXPECT_EQ(planned, (std::map<std::string, std::int64_t>{{"A", 2}, {"B", 7}, {"C", 7}, {"D", 4}}));

        // Keeps the drawn roster beyond the first pass, whose rig and folder are gone when the
        // next pass begins.
        rovantest::TempDir kept{"rovan-bot-roster-"};
        // The value -1 is no seed but marks the first pass, in which the engine draws its own
        // roster. The passes with 0 and 1 reuse those bots with each seed overwritten.
        for (const double seed : {-1.0, 0.0, 1.0}) {
            Rig rig;
            rig.build(rig.options(count));
            if (seed >= 0) {
                BotRoster stored{BotRoster::load(kept.path).bots};
                ASSERT_EQ(static_cast<std::int64_t>(stored.bots.size()), count);
                for (BotRecord& bot : stored.bots)
                    bot.seed = seed;
                // A save that succeeds returns an empty result, so false is the good outcome.
                ASSERT_FALSE(stored.save(rig.dir.path));
            }
            rig.engine->start();
            ASSERT_EQ(rig.settled(), State::running());
            std::map<std::string, std::int64_t> live;
            for (const auto& card : rig.cards)
                ++live[card.category];
            EXPECT_EQ(live, planned) << count << " bots, seeds "
                                     << (seed < 0 ? "drawn" : std::to_string(seed));
            // The stop waits for the engine to end before its roster is copied for the later
            // passes.
            rig.engine->stop(true);
            if (seed < 0) std::filesystem::copy_file(rig.dir.path / "bots.json", kept.path / "bots.json");
        }
    }
}

TEST_F(NetBotEngineTest, SpareIdentitiesComeFirstAndAWeakRosterIsRenewedOnce) {
    std::vector<voveravu::Identity> spare;
    for (int i = 0; i < 3; ++i)
        spare.push_back(*voveravu::Identity::generate(0));
    Rig first;
    auto options = first.options(3);
    options.spare = spare;
    first.build(options);
    first.engine->start();
    ASSERT_EQ(first.settled(), State::running());
    // All three identities come from the spares, so the text is still the opening one and not a
    // count such as "3 of 3".
    EXPECT_EQ(first.stateAtFirstNode, State::preparing("Making 3 bot IDs (proof of work)"));
    // Compared as sets, because which bot gets which spare does not matter here.
    std::set<voveravu::Key32> spareKeys, botKeys;
    for (const auto& identity : spare)
        spareKeys.insert(identity.publicKey());
    for (const auto& node : first.nodes())
        botKeys.insert(node->identity().publicKey());
    EXPECT_EQ(botKeys, spareKeys);

    // Made with no work, they almost surely fall short of 8 bits; the check below makes sure.
    const auto weak = BotRoster::load(first.dir.path).bots;
    // One key has about a 1 in 256 chance of meeting 8 bits by luck. If all three did, the second
    // engine would have nothing to renew and its expected text would not appear.
    ASSERT_TRUE(std::any_of(weak.begin(), weak.end(),
                            [](const BotRecord& r) { return !r.identity()->meetsWork(8); }));
    Rig second;
    second.build(second.options(3, 8));
    std::filesystem::copy_file(first.dir.path / "bots.json", second.dir.path / "bots.json");
    second.engine->start();
    ASSERT_EQ(second.settled(), State::running());
    EXPECT_EQ(second.stateAtFirstNode, State::preparing("Updating bot IDs (proof of work)"));
    const auto renewed = BotRoster::load(second.dir.path).bots;
    ASSERT_EQ(renewed.size(), 3u);
    for (std::size_t i = 0; i < renewed.size(); ++i) {
        EXPECT_TRUE(renewed[i].identity()->meetsWork(8)) << i;
        // Compared index by index: renewing must change neither a bot's key nor its place in the
        // roster, only the work that goes with the key.
        EXPECT_EQ(renewed[i].identity()->publicKey(), weak[i].identity()->publicKey()) << "the same keys";
    }
}

TEST_F(NetBotEngineTest, HubsAndSeedsFollowTheOrderOfTheBots) {
    for (const std::int64_t count : {1, 2, 5}) {
        Rig rig;
        rig.build(rig.options(count));
        rig.engine->start();
        ASSERT_EQ(rig.settled(), State::running()) << count;
        const auto nodes = rig.nodes();
        ASSERT_EQ(nodes.size(), static_cast<std::size_t>(count));
        std::vector<voveravu::Endpoint> hubs;
        // The first two nodes are the hubs, or the only one when the fleet has a single bot.
        for (std::size_t i = 0; i < nodes.size() && i < 2; ++i)
            hubs.push_back(voveravu::Endpoint::local(nodes[i]->port()));
        EXPECT_EQ(rig.engine->hubs(), hubs) << count;
        for (std::size_t i = 0; i < rig.configs.size(); ++i) {
            const PeerNode::Config& config = rig.configs[i];
            // Bot 0 gets no seeds, bot 1 gets the first hub, and bots 2, 3 and 4 get both. A bot
            // can only be seeded with nodes built before it, so the factory has to be called in
            // the bots' order.
            const std::vector<voveravu::Endpoint> seeds(hubs.begin(),
                                                        hubs.begin() + std::min<std::size_t>(i, 2));
            EXPECT_EQ(config.seeds, seeds) << count << " bots, bot " << i;
            // Local discovery is asked for by the first three bots only, although the fleet's
            // setting turns it on.
            EXPECT_EQ(config.useLAN, i < 3) << count << " bots, bot " << i;
            EXPECT_EQ(config.maxConnections, 30);
            EXPECT_EQ(config.network, "rovan-test-2");
            EXPECT_TRUE(config.autoTick);
            EXPECT_FALSE(config.archive.has_value());
        }
    }
}

TEST_F(NetBotEngineTest, AFactoryFailureFailsThePreparationAndClosesTheNodesMadeBefore) {
    Rig rig;
    rig.beforeNode = [](std::int64_t index) {
        // Indexes start at 0, so bots 0 and 1 already have nodes when this throws. The exception's
        // text becomes the reason in the failed state.
        if (index == 2) throw std::runtime_error("no socket for the third bot");
    };
    rig.build(rig.options(4));
    rig.engine->start();
    EXPECT_EQ(rig.settled(), State::failed("no socket for the third bot"));
    const auto made = rig.nodes(); // still held here, as a factory may
    ASSERT_EQ(made.size(), 2u);
    // The shares held above keep the nodes from being destroyed, so a closed port shows that the
    // engine closed it and not a destructor.
    const auto open = ownUDPPorts();
    for (const auto& node : made)
        EXPECT_FALSE(open.contains(node->port())) << "port " << node->port() << " still open";
    EXPECT_TRUE(rig.engine->hubs().empty());
    EXPECT_TRUE(rig.engine->statuses().empty());
}

TEST_F(NetBotEngineTest, FiveBotsOnLoopbackLinkToTheHubsAndStopWithWaiting) {
    Rig rig;
    rig.build(rig.options(5));
    rig.engine->start();
    ASSERT_EQ(rig.settled(), State::running());
    const auto nodes = rig.nodes();
    ASSERT_EQ(nodes.size(), 5u);
    const auto hub0 = nodes[0]->identity().publicKey(), hub1 = nodes[1]->identity().publicKey();
    EXPECT_TRUE(waitFor([&] {
        // A hub cannot link to itself: bot 0 needs only the second hub, bot 1 only the first, and
        // the others need both.
        for (std::size_t i = 0; i < nodes.size(); ++i)
            if ((i != 0 && !linked(*nodes[i], hub0)) || (i != 1 && !linked(*nodes[i], hub1))) return false;
        return true;
    })) << "every bot linked to both hubs";
    // The rows count the links once the tick has looked.
    EXPECT_TRUE(waitFor([&] {
        const auto rows = rig.engine->statuses();
        return rows.size() == 5 &&
               std::all_of(rows.begin(), rows.end(), [](const BotStatus& row) { return row.links >= 1; });
    }));
    const auto rows = rig.engine->statuses();
    ASSERT_EQ(rows.size(), 5u);
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].id, voveravu::hex(nodes[i]->identity().publicKey())) << "rows in the bots' order";

    // Once this returns the nodes have stopped, so the checks that follow need no polling.
    rig.engine->stop(true);
    for (const auto& node : nodes)
        EXPECT_FALSE(node->snapshot().running);
    EXPECT_EQ(rig.engine->state(), State::stopped());
    EXPECT_TRUE(rig.engine->statuses().empty());
    EXPECT_TRUE(rig.engine->hubs().empty());
    EXPECT_TRUE(rig.logged("Bots stopped"));
    rig.engine->start();
    EXPECT_EQ(rig.engine->state(), State::stopped()) << "an engine runs once";
}

TEST_F(NetBotEngineTest, RosterBotsLineUpForTheCalendarsRaceOnTheirHomeMap) {
    Rig rig;
    auto options = rig.options(6);
    options.settings.turnout = 1;
    const auto maps = options.settings.mapIDs();
    ASSERT_FALSE(maps.empty());
    // The first race of the calendar on the fleet's first map, made to start 40 s from now.
    const double now = voveravu::wallSeconds();
    std::optional<EventSpec> race;
    // Begins at the slot of the present moment and ends at the first match, so the race found may
    // already have started by the real clock.
    for (std::int64_t slot = EventCalendar::slotOf(now); !race && slot < EventCalendar::slotOf(now) + 96;
         ++slot)
        if (auto event = EventCalendar::event(slot); isRace(event.mode) && event.mapID == maps.front())
            race = std::move(event);
    ASSERT_TRUE(race) << "a race on " << maps.front() << " within two days";
    // Moves the engine's clock to 40 s before the start. A race 1000 s ahead gives an offset of
    // 960, and one that began 10 s ago gives -50. The clock then runs at its normal pace, so the
    // bots have those 40 s to reach the pen.
    const double offset = race->start - 40 - now;
    options.wall = [offset] { return voveravu::wallSeconds() + offset; };
    rig.build(std::move(options));
    rig.engine->start();
    ASSERT_EQ(rig.settled(), State::running());
    EXPECT_TRUE(waitFor([&] {
        const auto rows = rig.engine->statuses();
        // Rows whose map is another one pass whatever they do; only bots on the race's map must be
        // in the pen.
        return rows.size() == 6 && std::all_of(rows.begin(), rows.end(), [&](const BotStatus& row) {
                   return row.mapID != maps.front() || row.activity == BotActivity::pen;
               });
    })) << "every bot on the race's map waits in its pen";
}

TEST_F(NetBotEngineTest, AStopWithoutWaitingDuringPreparationStartsNothing) {
    Rig rig;
    // A mutex of the test's own, apart from the rig's, so the factory can block on it while the
    // rig's lists stay readable.
    std::mutex gate;
    std::condition_variable changed;
    bool building = false, stopCalled = false;
    rig.beforeNode = [&](std::int64_t) {
        std::unique_lock guard(gate);
        building = true;
        changed.notify_all();
        // Holds the preparation at the first node and gives up the mutex meanwhile. The flag stays
        // true after the stop, so the calls for the other two bots pass straight through.
        changed.wait(guard, [&] { return stopCalled; });
    };
    rig.build(rig.options(3));
    rig.engine->start();
    {
        std::unique_lock guard(gate);
        // Makes sure the preparation is inside the factory before the stop comes.
        changed.wait(guard, [&] { return building; });
    }
    // Must not wait: the preparation is held until stopCalled is set below, so a waiting stop
    // would never return.
    rig.engine->stop(false);
    {
        std::lock_guard guard(gate);
        stopCalled = true;
    }
    changed.notify_all();
    ASSERT_TRUE(rig.reaches(State::stopped()));
    // Awaited apart from the state, as the line may be logged a little after the state changes.
    ASSERT_TRUE(waitFor([&] { return rig.logged("Bots stopped"); }));
    EXPECT_FALSE(rig.logged("3 bots riding on rovan-test-2"));
    const auto open = ownUDPPorts();
    // The stop does not cut the building short: all three nodes are made, then closed without
    // having run.
    ASSERT_EQ(rig.nodes().size(), 3u) << "built, never started";
    for (const auto& node : rig.nodes()) {
        EXPECT_FALSE(node->snapshot().running);
        EXPECT_FALSE(open.contains(node->port()));
    }
}

TEST_F(NetBotEngineTest, AStopDuringTheProofOfWorkCutsTheSearchesShort) {
    Rig rig;
    rig.build(rig.options(2, NetBotEngine::maxPowBits)); // days of searching
    rig.engine->start();
    // Puts the stop after the making of identities has begun. The text lasts long enough for
    // polling to see it, because the search does not end by itself.
    ASSERT_TRUE(rig.reaches(State::preparing("Making 2 bot IDs (proof of work)")));
    // Waits for the preparation to end, so the test would hang here if the searches ignored the
    // stop.
    rig.engine->stop(true);
    EXPECT_EQ(rig.engine->state(), State::stopped());
    EXPECT_FALSE(std::filesystem::exists(rig.dir.path / "bots.json")) << "nothing saved";
    EXPECT_TRUE(rig.nodes().empty());
}

TEST_F(NetBotEngineTest, PreparationFailsOnBadWorkBitsAndOnMapsOffTheCalendar) {
    // The values just outside the range at either end. They are refused before a roster is
    // written.
    for (const int bits : {-1, 33}) {
        Rig rig;
        rig.build(rig.options(2, bits));
        rig.engine->start();
        EXPECT_EQ(rig.settled(),
                  State::failed("The bots' proof of work must be 0 to 32 bits, not " + std::to_string(bits)));
        EXPECT_FALSE(std::filesystem::exists(rig.dir.path / "bots.json"));
    }

    RouteDesign downloaded;
    downloaded.id = "far@0b0b0b0b0b0b";
    downloaded.index = 141;
    // The library now knows this map by its ID, but the calendar holds no events on it, so the
    // preparation fails on the choice of maps.
    MapLibrary::addDownloaded({downloaded}, std::nullopt, std::nullopt);
    Rig rig;
    auto options = rig.options(3);
    options.settings.maps = {"far@0b0b0b0b0b0b"};
    rig.build(options);
    rig.engine->start();
    EXPECT_EQ(rig.settled(), State::failed("None of the chosen maps is on the calendar"));
    EXPECT_TRUE(rig.nodes().empty());
    // The library is shared by the whole process, so the map would stay for later tests. The
    // checks above are EXPECTs, which do not return early, so this line is reached even when one
    // fails.
    MapLibrary::removeDownloaded();
}

TEST_F(NetBotEngineTest, FillingEnginesKeepSparePools) {
    Rig device;
    auto options = device.options(5);
    options.fill = NetBotEngine::FillMode::device(voveravu::Bytes(32, 7));
    device.build(options);
    device.engine->start();
    ASSERT_EQ(device.settled(), State::running());
    // The five bots asked for are not made: an engine that fills for a device has no fleet of its
    // own.
    EXPECT_TRUE(device.logged("0 bots riding on rovan-test-2"));
    EXPECT_TRUE(device.nodes().empty());
    EXPECT_FALSE(std::filesystem::exists(device.dir.path / "bots.json")) << "a device keeps no roster";
    // The pool is filled in the background and may still be growing when the engine is already
    // running, hence the wait.
    EXPECT_TRUE(waitFor([&] { return device.engine->spareIdentities() == 8; }));

    Rig server;
    // Taken anew from the second rig, so that the folder and the factory are that rig's and not
    // the device's.
    options = server.options(1);
    options.fill = NetBotEngine::FillMode::server(10);
    server.build(options);
    server.engine->start();
    ASSERT_EQ(server.settled(), State::running());
    ASSERT_TRUE(waitFor([&] { return server.engine->spareIdentities() == 30; }));
    std::set<voveravu::Key32> taken;
    // Ends when the pool gives no identity. The set drops duplicates, so a size of 30 shows that
    // none was handed out twice and that none was added while the pool was being emptied.
    while (const auto identity = server.engine->takeSpareID())
        taken.insert(identity->publicKey());
    EXPECT_EQ(taken.size(), 30u);
    EXPECT_EQ(server.engine->spareIdentities(), 0);
}
