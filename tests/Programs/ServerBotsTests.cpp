// The bot fleet of the server programs on loopback: rovan-serverd deploying bots that an observer
// and a rider of the test's own find, fill bots for a rider waiting in a pen, and, with the
// programs' own model options in this process, the bots pane's rows and the sockets a stopped
// fleet gives back.
#include "Monitor/MonitorModel.hpp"
#include "Monitor/Programs/ServerLines.hpp"
#include "Monitor/Programs/ServerOptions.hpp"
#include "Monitor/Programs/ServerRun.hpp"
#include "RovanCore/Bots/FieldFill.hpp"
#include "RovanCore/Bots/NetBotEngine.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Maps/BuiltInPacks.hpp"
#include "RovanCore/Multiplayer/EventCalendar.hpp"
#include "RovanCore/Platform/Defaults.hpp"
#include "RovanWire/VoverAvuwork.hpp"
#include "VoverAvu/Support/WallClock.hpp"
#include "VoverAvu/Support/WorkQueue.hpp"
#include "VoverAvu/Transport/UDPSocket.hpp"
#include "tests/Common/HeldPort.hpp"
#include "tests/Common/OwnSockets.hpp"
#include "tests/Common/Spawned.hpp"
#include "tests/Common/TempDir.hpp"
#include "tests/Programs/ProgramPaths.hpp"
#include "tests/RovanCore/Multiplayer/Network/PeerWorld.hpp"
#include "tools/rovan-peer/ScriptRig.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using rovantest::Spawned;
using rovantest::waitForOutput;

namespace {

using rovantest::peerProgram;
using rovantest::serverProgram;

// rovan-serverd on loopback in the folders of `home`, on ports of its own and with no status feed.
std::vector<std::string> serverIn(const std::filesystem::path& home, std::vector<std::string> arguments) {
    EXPECT_NE(rovantest::writeOwnPorts(home), 0);
    std::vector<std::string> argv{"/usr/bin/env",
                                  "HOME=" + home.string(),
                                  "XDG_CONFIG_HOME=" + (home / "config").string(),
                                  "XDG_DATA_HOME=" + (home / "data").string(),
                                  serverProgram,
                                  "--loopback",
                                  "-status",
                                  "off"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

// The watcher's short id from the server's start line: the operator its bots name.
std::string operatorOf(const std::string& output) {
    std::smatch found;
    if (!std::regex_search(output, found, std::regex(R"(; watcher ([0-9A-F]{4}), relay )"))) return {};
    return found[1];
}

// The keys of the peers the observer printed with " bot=<operator>".
std::set<std::string> botKeysSeen(const std::string& output, const std::string& operatorID) {
    std::set<std::string> keys;
    std::istringstream lines(output);
    const std::string mark = " bot=" + operatorID;
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("peer key=")) continue;
        const auto at = line.find(mark);
        if (at == std::string::npos || (at + mark.size() < line.size() && line[at + mark.size()] != ' '))
            continue;
        keys.insert(line.substr(9, 64));
    }
    return keys;
}

} // namespace

// The observer greets nobody: the server is given its address, as a rig's would be, and every bot
// greets the nodes its watcher greets. Peer exchange passes on no loopback address, so this is the
// only way a node on loopback finds the bots. A first run ended by SIGTERM while the bots still make
// their identities ends cleanly too.
TEST(ServerBots, FortyBotsReachAnObserverWithThisServersOperator) {
    rovantest::TempDir home;
    {
        Spawned early(serverIn(home.path, {"-deploy-bots", "-bots", "40"}));
        ASSERT_TRUE(waitForOutput(early, 120, [](const std::string& out) {
            return out.find("Deploying 40 bots on rovan-test-2") != std::string::npos;
        })) << early.output();
        early.signal(SIGTERM);
        EXPECT_EQ(early.wait(30), 0) << early.output();
        EXPECT_EQ(early.output().find("runtime error"), std::string::npos) << early.output();
        EXPECT_EQ(early.output().find("Sanitizer"), std::string::npos) << early.output();
    }

    Spawned observer({peerProgram, "--observe"});
    ASSERT_TRUE(waitForOutput(observer, 60, [](const std::string& out) {
        return out.find("listening 127.0.0.1:") != std::string::npos &&
               out.find("\nkey ") != std::string::npos;
    })) << observer.output();
    std::smatch port;
    const std::string greeting = observer.output();
    ASSERT_TRUE(std::regex_search(greeting, port, std::regex(R"(listening 127\.0\.0\.1:([0-9]+))")));

    Spawned server(
        serverIn(home.path, {"-seed", "127.0.0.1:" + port[1].str(), "-deploy-bots", "-bots", "40"}));
    ASSERT_TRUE(waitForOutput(server, 60, [](const std::string& out) { return !operatorOf(out).empty(); }))
        << server.output();
    const std::string operatorID = operatorOf(server.output());
    ASSERT_TRUE(waitForOutput(server, 240, [](const std::string& out) {
        return out.find("40 bots riding on rovan-test-2") != std::string::npos;
    })) << server.output();
    const bool seen = waitForOutput(
        observer, 120, [&](const std::string& out) { return botKeysSeen(out, operatorID).size() >= 40; });
    EXPECT_TRUE(seen) << botKeysSeen(observer.output(), operatorID).size() << " bots seen\n"
                      << server.output();
    EXPECT_EQ(botKeysSeen(observer.output(), operatorID).size(), 40u);

    server.signal(SIGTERM);
    EXPECT_EQ(server.wait(30), 0) << server.output();
    EXPECT_EQ(server.output().find("runtime error"), std::string::npos) << server.output();
}

namespace {

// A person's node of the test's own on loopback: the game's app on its card, with the work the
// server's nodes ask of a key.
struct PenRider {
    PenRider() {
        auto made = voveravu::Identity::generate(voveravu::Identity::powBits);
        if (!made) throw std::runtime_error("no identity");
        const auto card = rovantest::PeerWorld::riderCard("Pen rider", made->nonce);
        rovancore::PeerNode::Config config;
        config.network = std::string(rovanwire::VoverAvuwork::test);
        config.useDHT = false;
        config.useLAN = false;
        config.seedHosts.clear();
        config.routerHosts.clear();
        auto queue = voveravu::makeStrandQueue("test.rider");
        voveravu::UDPSocket::Environment environment;
        environment.loopbackOnly = true;
        auto socket = voveravu::UDPSocket::open(0, *queue->serial(), environment);
        node = rovancore::PeerNode::make(std::move(*made), card, config, socket, queue);
    }
    ~PenRider() { node->stop(); }

    std::shared_ptr<rovancore::PeerNode> node;
};

} // namespace

// Fill bots come for a person waiting in the pen of a race that starts within 180 s: the rider
// here is a node of the test's own (a scripted rig's riders ride from their first tick and never
// wait in a pen), given to the server as its seed. The server fills from identities it makes
// beforehand; should that outlast the wait (a sanitizer build on a busy machine), the rider moves
// on to the next race on offer, as a person would.
TEST(ServerBots, FillBotsJoinARiderWaitingInThePenOfARaceStartingSoon) {
    rovancore::BuiltInPacks::loadOrExit();
    PenRider rider;
    rovanwire::RiderState waiting;
    waiting.flags.insert(rovanwire::RiderState::Flags::inPen);
    std::optional<rovancore::EventSpec> race;
    rovancore::MapLibrary::Design design;
    const auto waitForARace = [&] {
        // Just after a race's start nothing is on offer for up to 20 s.
        if (!rovantest::waitFor(
                [&] { return (race = rovanpeer::ScriptRace::pen(voveravu::wallSeconds(), 40)).has_value(); },
                30))
            return false;
        design = rovancore::MapLibrary::find(race->mapID);
        if (!design) return false;
        waiting.map = static_cast<std::uint8_t>(design->index);
        waiting.race = race->race64();
        rider.node->setLocal(waiting);
        return true;
    };
    ASSERT_TRUE(waitForARace());
    rider.node->start();

    rovantest::TempDir home;
    Spawned server(serverIn(home.path, {"-seed", "127.0.0.1:" + std::to_string(rider.node->port()),
                                        "-deploy-bots", "-bots", "2"}));
    ASSERT_TRUE(waitForOutput(server, 60, [](const std::string& out) { return !operatorOf(out).empty(); }))
        << server.output();
    const std::string operatorID = operatorOf(server.output());

    // Fill bots of this server, in the pen of this race, linked with the rider.
    const auto fillers = [&] {
        std::set<voveravu::Bytes> keys;
        for (const auto& peer : rider.node->snapshot().peers)
            if (peer.card && peer.card->bot == true && peer.card->botFill &&
                peer.card->botOperator == operatorID && peer.state && peer.state->race == waiting.race &&
                peer.state->flags.contains(rovanwire::RiderState::Flags::inPen))
                keys.insert(peer.key);
        return keys.size();
    };
    bool moved = true;
    const bool filled = rovantest::waitFor(
        [&] {
            if (fillers() > 0) return true;
            if (race->raceStart() - voveravu::wallSeconds() < 15) moved = waitForARace();
            return !moved;
        },
        300);
    ASSERT_TRUE(moved) << "no race on offer";
    EXPECT_TRUE(filled && fillers() > 0) << server.output();
    EXPECT_NE(server.output().find(") is filling " + race->title() + " on " + design->name),
              std::string::npos)
        << server.output();

    server.signal(SIGTERM);
    EXPECT_EQ(server.wait(30), 0) << server.output();
}

namespace {

class ServerBotEngine : public ::testing::Test {
protected:
    ServerBotEngine() {
        rovancore::BuiltInPacks::loadOrExit();
        settings = std::make_shared<rovancore::Defaults>(dir.path / "defaults.json", writes);
        settings->setBool(monitor::MonitorModel::relayKey, false);
    }
    ~ServerBotEngine() override {
        model.reset();
        files->drain();
    }

    // The model as the programs build it with --loopback and these launch arguments.
    monitor::MonitorModel& make(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--loopback", "-status", "off"});
        const auto parsed = rovanserver::parseOptions(arguments);
        const auto& options = std::get<rovanserver::ServerOptions>(parsed);
        auto o = rovanserver::modelOptions(
            main, settings, dir.path / "data", options, [](std::string_view) {}, printer, specials, files);
        model = monitor::MonitorModel::make(std::move(o));
        return *model;
    }

    rovantest::TempDir dir;
    voveravu::ManualQueue main;
    std::shared_ptr<voveravu::ManualQueue> writes = std::make_shared<voveravu::ManualQueue>();
    std::shared_ptr<voveravu::ManualQueue> files = std::make_shared<voveravu::ManualQueue>();
    std::shared_ptr<rovancore::Defaults> settings;
    rovanserver::Printer printer{"server-bots-test"};
    rovanserver::SpecialsFollower specials{printer, true};
    std::shared_ptr<monitor::MonitorModel> model; // last: it goes before the queues it uses
};

} // namespace

// The real engine behind the bots pane: its rows reach myBots(), and stopping the fleet gives back
// every socket its nodes held.
TEST_F(ServerBotEngine, MyBotsFillsFromTheFleetAndStoppingGivesBackEverySocket) {
    monitor::MonitorModel& m = make({"-bots", "3"});
    const auto before = rovantest::ownUDPPorts();
    m.deployBots();
    ASSERT_TRUE(m.engine());

    ASSERT_TRUE(rovantest::waitFor(
        [&] {
            m.refresh();
            return m.myBots().size() == 3;
        },
        120))
        << (m.engine() ? m.engine()->statuses().size() : 0);
    EXPECT_EQ(m.botState(), rovancore::BotEngine::State::running());
    std::set<std::string> ids;
    for (const auto& row : m.myBots()) {
        ids.insert(row.id);
        EXPECT_FALSE(row.name.empty()) << row.id;
    }
    EXPECT_EQ(ids.size(), 3u) << "one row per bot";
    main.drain();
    std::vector<std::string> told;
    for (const auto& line : m.botLog())
        told.push_back(line.text);
    EXPECT_NE(std::find(told.begin(), told.end(), "3 bots riding on rovan-test-2"), told.end())
        << ::testing::PrintToString(told);

    const auto running = rovantest::ownUDPPorts();
    EXPECT_EQ(running.size(), before.size() + 3) << "a socket per bot";
    m.stopBots();
    EXPECT_TRUE(m.myBots().empty());
    EXPECT_TRUE(rovantest::waitFor([&] { return rovantest::ownUDPPorts() == before; }, 30))
        << rovantest::ownUDPPorts().size();
}
