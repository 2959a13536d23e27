// rovan-peer as a program: its command line, and two copies exchanging every topic over loopback
// UDP inside a network namespace of their own, where a packet socket sees every frame on the
// namespace's only interface.
#include "RovanCore/Maps/BuiltInPacks.hpp"
#include "RovanCore/Multiplayer/EventCalendar.hpp"
#include "RovanCore/Multiplayer/RideMode.hpp"
#include "RovanJSON/JSON.hpp"
#include "RovanWire/HideList.hpp"
#include "RovanWire/JSONWire.hpp"
#include "VoverAvu/Crypto/Identity.hpp"
#include "VoverAvu/Support/AtomicFile.hpp"
#include "tests/Common/SourceDir.hpp"
#include "tests/Common/Spawned.hpp"
#include "tests/Common/TempDir.hpp"
#include "tests/Programs/ProgramPaths.hpp"
#include "tests/VoverAvu/Addressing/NetworkNamespace.hpp"
#include "tools/rovan-peer/ScriptRig.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using rovantest::Spawned;
using rovantest::waitForOutput;

namespace {

using rovantest::peerProgram;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// The value after "name=" in a line of fields, or empty.
std::string field(const std::string& line, const std::string& name) {
    const auto at = line.find(" " + name + "=");
    if (at == std::string::npos) return {};
    const auto start = at + name.size() + 2;
    return line.substr(start, line.find(' ', start) - start);
}

std::string firstLineStarting(const std::string& text, const std::string& start) {
    for (const auto& line : lines(text))
        if (line.rfind(start, 0) == 0) return line;
    return {};
}

} // namespace

TEST(RovanPeerProgram, HelpAndArgumentErrors) {
    Spawned help({peerProgram, "--help"});
    ASSERT_EQ(help.wait(60), 0);
    EXPECT_NE(help.output().find("Usage: rovan-peer"), std::string::npos) << help.output();

    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const std::vector<Case> cases{
        {{"--bogus"}, "unknown argument '--bogus'"},
        {{"--publish"}, "--publish needs --key FILE"},
        {{"--publish", "--observe"}, "--publish, --observe, --watch and --script exclude each other"},
        {{"--watch", "--script"}, "--publish, --observe, --watch and --script exclude each other"},
        {{"--script"}, "--script needs --seed ADDR:PORT"},
        {{"--script", "--seed", "127.0.0.1:9", "--riders", "201"}, "--riders '201' isn't 1 to 200"},
        {{"--script", "--seed", "127.0.0.1:9", "--lap-seconds", "1"}, "--lap-seconds '1' isn't 2 to 600"},
        {{"--port"}, "--port needs a value"},
        {{"--port", "70000"}, "--port '70000' isn't a port number"},
        {{"--port", "-1"}, "--port '-1' isn't a port number"},
        {{"--seed", "127.0.0.1"}, "--seed '127.0.0.1' isn't an address with a port"},
        {{"--seed", "192.0.2.1:7000"}, "--seed '192.0.2.1:7000' isn't an IPv4 loopback address"},
        {{"--seed", "[::1]:7000"}, "--seed '[::1]:7000' isn't an IPv4 loopback address"},
        {{"--seed", "localhost:7000"}, "--seed 'localhost:7000' isn't an address with a port"},
        {{"--netns", "--seed", "[::1]:7000"}, "--seed '[::1]:7000' isn't an IPv4 address"},
        {{"--archive"}, "--archive needs a value"},
        {{"--archive", "folder", "--observe"},
         "--publish, --observe, --watch and --script exclude each other"},
        {{"--script", "--archive", "folder"},
         "--archive excludes --publish, --observe, --watch and --script"},
        {{"--name", ""}, "--name needs 1 to 64 bytes"},
        {{"--pen", "171"}, "--pen '171' isn't 0 to 170 seconds"},
        {{"--pen", "soon"}, "--pen 'soon' isn't 0 to 170 seconds"},
        {{"--script", "--seed", "127.0.0.1:9", "--pen", "30"}, "--pen goes with --observe only"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv{peerProgram};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        Spawned run(argv);
        EXPECT_EQ(run.wait(60), 2) << c.message;
        EXPECT_NE(run.output().find("rovan-peer: " + c.message), std::string::npos) << run.output();
    }
}

// The help needs no maps: a copy of the program outside the checkout, started where no maps are
// found, prints it. An archive folder that is not there, or is a file, is no empty archive.
TEST(RovanPeerProgram, HelpOutsideTheCheckoutAndAnArchiveThatIsNotThere) {
    rovantest::TempDir dir;
    const auto copy = dir.path / "rovan-peer";
    std::filesystem::copy_file(peerProgram, copy);
    Spawned help({"/bin/sh", "-c", "cd \"$1\" && exec env -u ROVAN_MAPS \"$2\" --help", "sh",
                  dir.path.string(), copy.string()});
    EXPECT_EQ(help.wait(60), 0) << help.output();
    EXPECT_NE(help.output().find("Usage: rovan-peer"), std::string::npos) << help.output();

    std::ofstream(dir.path / "file") << "not a folder\n";
    struct Case {
        std::filesystem::path folder;
        std::string message;
    };
    const Case cases[] = {{dir.path / "nonexistent", "no such folder"}, {dir.path / "file", "not a folder"}};
    for (const auto& c : cases) {
        Spawned run({peerProgram, "--archive", c.folder.string()});
        EXPECT_EQ(run.wait(60), 1) << run.output();
        EXPECT_NE(run.output().find("rovan-peer: " + c.folder.string() + ": " + c.message), std::string::npos)
            << run.output();
        EXPECT_EQ(run.output().find("frames="), std::string::npos) << run.output();
    }
    // A folder with no log yet is an archive that holds nothing, and says so.
    std::filesystem::create_directories(dir.path / "empty");
    Spawned empty({peerProgram, "--archive", (dir.path / "empty").string()});
    EXPECT_EQ(empty.wait(60), 0) << empty.output();
    EXPECT_NE(empty.output().find("holds no records.log"), std::string::npos) << empty.output();
    EXPECT_NE(empty.output().find("archive frames=0 bytes=0 good=0"), std::string::npos) << empty.output();
}

// A watcher is an observer on no channel: the rig's crossings on a race's own channel reach it,
// each line as the rig printed it sent; each rider prints its link with the watcher.
TEST(RovanPeerProgram, WatcherHearsTheRigsChannelsAsSent) {
    Spawned watcher({peerProgram, "--watch"});
    ASSERT_TRUE(waitForOutput(watcher, 60, [](const std::string& out) {
        return out.find("\nkey ") != std::string::npos;
    })) << watcher.output();
    const std::string port = firstLineStarting(watcher.output(), "listening 127.0.0.1:")
                                 .substr(std::string("listening 127.0.0.1:").size());
    Spawned rig(
        {peerProgram, "--script", "--riders", "2", "--lap-seconds", "3", "--seed", "127.0.0.1:" + port});
    // The watcher's line for the first crossing the rig sent on a race's channel, which the
    // watcher does not ride (it keeps channel 0): "script sent crossing from=KEY ch=N at=T
    // record=- body=B" is heard as "event crossing from=KEY body=B". The rig rides one map for as
    // long as the calendar's race lasts, whichever map, the publisher's among them.
    const auto heard = [&] {
        const std::string out = watcher.output();
        for (const auto& line : lines(rig.output())) {
            if (line.rfind("script sent crossing ", 0) != 0 || field(line, "ch") == "0") continue;
            if (out.find("event crossing from=" + field(line, "from") + " body=" + field(line, "body") +
                         "\n") != std::string::npos)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(waitForOutput(rig, 120, [&](const std::string&) { return heard(); }))
        << "rig:\n"
        << rig.output() << "\nwatcher:\n"
        << watcher.output();
    rig.stop();
    watcher.stop();
    EXPECT_NE(rig.output().find("\nstopped\n"), std::string::npos) << rig.output();
    // Each rider names its link with the watcher, with the wall-clock time it was made.
    const std::string watcherKey = firstLineStarting(watcher.output(), "key ").substr(4);
    std::set<std::string> linked;
    for (const auto& line : lines(rig.output())) {
        if (line.rfind("script linked ", 0) != 0 || field(line, "peer") != watcherKey) continue;
        linked.insert(field(line, "from"));
        const std::string at = field(line, "at");
        ASSERT_FALSE(at.empty()) << line;
        EXPECT_GT(std::stod(at), 1.7e9) << line;
    }
    EXPECT_EQ(linked.size(), 2u) << rig.output();
}

// Outside a namespace that a test made, --netns would let the nodes reach any address: refused.
TEST(RovanPeerProgram, NetnsIsRefusedInTheMachinesOwnNamespace) {
    for (const auto* role : {"--observe", "--script"}) {
        Spawned run({peerProgram, role, "--netns", "--seed", "192.0.2.1:7000"});
        EXPECT_EQ(run.wait(60), 1) << role;
        EXPECT_NE(run.output().find("--netns runs only inside a network namespace of its own"),
                  std::string::npos)
            << run.output();
    }
}

TEST(RovanPeerProgram, KeyFileThatIsNoKeyIsRefusedAndLeftAlone) {
    rovantest::TempDir dir;
    const auto file = dir.path / "maintainer.key";
    const voveravu::Bytes notAKey{'n', 'o', 't', ' ', 'a', ' ', 'k', 'e', 'y'};
    ASSERT_FALSE(voveravu::AtomicFile::write(file, notAKey));
    Spawned run({peerProgram, "--publish", "--key", file.string()});
    EXPECT_EQ(run.wait(60), 1);
    EXPECT_NE(run.output().find("--key " + file.string() + ": not a key file"), std::string::npos)
        << run.output();
    const auto after = voveravu::AtomicFile::read(file, 100);
    EXPECT_EQ(after.bytes, notAKey);
}

TEST(NetnsRovanPeer, EveryTopicCrossesLoopbackAndNothingElseIsSent) {
    using netns_support::NetworkNamespace;
    std::string why;
    auto ns = NetworkNamespace::make(why);
    if (!ns) GTEST_SKIP() << why;
    ASSERT_TRUE(ns->ip("link set lo up"));
    rovantest::TempDir dir;
    const auto keyFile = dir.path / "hidelist.key";
    const auto inside = [&](const std::string& command) {
        return std::vector<std::string>{"/bin/sh", "-c", "exec ip netns exec " + ns->name() + " " + command};
    };

    Spawned sniffer(
        inside("/usr/bin/python3 " + rovantest::sourceDir() + "/tests/Programs/loopback_sniff.py"));
    ASSERT_TRUE(waitForOutput(sniffer, 30, [](const std::string& out) {
        return out.find("ready\n") != std::string::npos;
    })) << sniffer.output();

    Spawned observer(inside(peerProgram + " --observe"));
    ASSERT_TRUE(waitForOutput(observer, 60, [](const std::string& out) {
        return out.find("\nkey ") != std::string::npos;
    })) << observer.output();
    const std::string listening = firstLineStarting(observer.output(), "listening 127.0.0.1:");
    const std::string observerPort = listening.substr(std::string("listening 127.0.0.1:").size());
    Spawned publisher(inside(peerProgram + " --publish --key " + keyFile.string() +
                             " --seed 127.0.0.1:" + observerPort + " --name Pub"));

    // Every topic reaches the observer: the eight messages as events, ridden and tally as records
    // handed to the archive it serves.
    const std::vector<std::string> wanted{"event joined ",
                                          "event crossing ",
                                          "event thumbs ",
                                          "event report ",
                                          "event hideList ",
                                          "event result ",
                                          "event lap ",
                                          "event start ",
                                          "event rating ",
                                          "event archived topic=9 name=ridden ",
                                          "event archived topic=10 name=tally "};
    const auto missing = [&](const std::string& out) {
        std::vector<std::string> absent;
        for (const auto& start : wanted)
            if (firstLineStarting(out, start).empty()) absent.push_back(start);
        return absent;
    };
    const bool heard =
        waitForOutput(observer, 120, [&](const std::string& out) { return missing(out).empty(); });
    EXPECT_TRUE(heard) << "missing: " << ::testing::PrintToString(missing(observer.output()))
                       << "\nobserver:\n"
                       << observer.output() << "\npublisher:\n"
                       << publisher.output();

    // Only the two nodes' sockets exist in the namespace, both on 127.0.0.1.
    const auto sockets =
        netns_support::runCommand("ip netns exec " + ns->name() + " cat /proc/net/udp /proc/net/udp6");
    const std::string publisherOut = publisher.output();
    const std::string publisherPort = firstLineStarting(publisherOut, "listening 127.0.0.1:")
                                          .substr(std::string("listening 127.0.0.1:").size());
    ASSERT_FALSE(publisherPort.empty()) << publisherOut;
    std::set<std::string> bound;
    for (const auto& line : lines(sockets.output)) {
        std::istringstream fields(line);
        std::string slot, local;
        fields >> slot >> local;
        if (slot == "sl") continue;
        bound.insert(local);
    }
    const auto hexPort = [](const std::string& port) {
        char text[16];
        std::snprintf(text, sizeof text, "0100007F:%04X", std::stoi(port));
        return std::string(text);
    };
    EXPECT_EQ(bound, (std::set<std::string>{hexPort(observerPort), hexPort(publisherPort)}))
        << sockets.output;

    // The hide list came signed by the key in the key file, which the publisher made.
    const auto keyBytes = voveravu::AtomicFile::read(keyFile, 100);
    ASSERT_EQ(keyBytes.status, voveravu::FileRead::Status::ok);
    const auto maintainer = voveravu::Identity::fromExported(keyBytes.bytes);
    ASSERT_TRUE(maintainer);
    const std::string maintainerHex = voveravu::hex(maintainer->publicKey());
    EXPECT_NE(publisherOut.find("maintainer " + maintainerHex + "\n"), std::string::npos) << publisherOut;
    const std::string hideLine = firstLineStarting(observer.output(), "event hideList ");
    if (!hideLine.empty()) {
        const std::string body = field(hideLine, "body");
        const auto list = rovanwire::JSONWire::decode<rovanwire::HideList>(
            voveravu::ByteView(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()));
        ASSERT_TRUE(list) << body;
        const std::vector<std::string> trusted{maintainerHex};
        EXPECT_TRUE(list->isValid(trusted));
        EXPECT_TRUE(list->mapsAreSigned());
    }

    // SIGTERM ends both cleanly.
    publisher.stop();
    observer.stop();
    EXPECT_NE(publisher.output().find("\nstopped\n"), std::string::npos) << publisher.output();
    EXPECT_NE(observer.output().find("\nstopped\n"), std::string::npos) << observer.output();

    // Every frame on the namespace's loopback was a mesh datagram between the two nodes.
    sniffer.stop();
    std::size_t frames = 0;
    const std::set<std::string> ports{observerPort, publisherPort};
    for (const auto& line : lines(sniffer.output())) {
        if (line == "ready" || line == "done") continue;
        ++frames;
        std::istringstream in(line);
        std::string kind, src, sport, dst, dport, first;
        in >> kind >> src >> sport >> dst >> dport >> first;
        EXPECT_EQ(kind, "udp4") << line;
        EXPECT_EQ(src, "127.0.0.1") << line;
        EXPECT_EQ(dst, "127.0.0.1") << line;
        EXPECT_TRUE(ports.count(sport) && ports.count(dport) && sport != dport) << line;
        EXPECT_EQ(first, "d7") << "not a mesh datagram: " << line;
    }
    EXPECT_GT(frames, 10u) << sniffer.output();
}

// The rig's clock is the race's: a field that sets off 300 s into a race, quicker than its speeds
// say, sends at every moment the race clock of that moment, so no rider's time outlasts the race.
TEST(ScriptPace, TimesAreOnTheRaceClock) {
    const rovanpeer::ScriptPace pace{1000, 1300, 40};
    EXPECT_EQ(pace.metres(12.5, 1200), 0); // nothing ridden before the field sets off
    EXPECT_EQ(pace.clockAt(12.5, 0), 300);
    for (const double speed : {12.5, 11.0})
        for (const double now : {1300.5, 1310.0, 1375.25}) {
            SCOPED_TRACE(now);
            EXPECT_DOUBLE_EQ(pace.clockAt(speed, pace.metres(speed, now)), pace.clock(now));
        }
    // A lap of 10 km at 12.5 m/s, 40 times over: 20 s of wall clock and of race clock.
    EXPECT_DOUBLE_EQ(pace.clockAt(12.5, 10'000) - pace.clockAt(12.5, 0), 20);
    EXPECT_DOUBLE_EQ(pace.clock(1375), 375);
}

namespace {

// The body of a line the rig printed, where each byte up to a space, and the backslash, is \xHH.
template <class Record> std::optional<Record> printedBody(const std::string& line) {
    const std::string text = field(line, "body");
    voveravu::Bytes bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            bytes.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i + 2, 2), nullptr, 16)));
            i += 3;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(text[i]));
        }
    }
    return rovanwire::JSONWire::decode<Record>(bytes);
}

} // namespace

// The rig on a clock of its own, from five minutes into a race of the calendar: each ride is a race
// of its own that the field lines up for before its start, never one already under way or ridden
// before, and every time its riders send is on that race's clock: each lap record is the time from
// the line crossed last to the next, each finish is the sum of the laps and the result's time, and
// each crossing goes out within a tick of the moment the race clock reaches it, after the rider
// told the race's start as the field set off.
TEST(ScriptRig, EachRideIsAFreshRaceOnOneClock) {
    using rovanwire::CrossingMsg;
    rovancore::BuiltInPacks::loadOrExit();
    // A slot whose race is under way five minutes in, with heats of its own.
    double from = 0;
    for (auto slot = rovancore::EventCalendar::slotOf(1'767'000'000);; ++slot) {
        from = rovancore::EventCalendar::slotStart(slot) + 300;
        const auto event = rovancore::EventCalendar::event(slot);
        if (rovancore::isRace(event.mode) && event.laps > 0 && event.design() && event.allowsHeat(from))
            break;
    }
    rovanpeer::ScriptRig::Settings settings;
    settings.riders = 6;
    settings.lapSeconds = 4;
    settings.powBits = 8;
    double now = from;
    std::vector<std::pair<double, std::string>> printed;
    rovanpeer::ScriptRig rig(settings, [&](const std::string& line) { printed.emplace_back(now, line); });
    ASSERT_FALSE(rig.start());
    constexpr double tick = 0.5;
    for (; now < from + 300; now += tick)
        rig.tick(now);
    rig.stop();

    struct Ride {
        double start = 0;
        std::int64_t laps = 0;
    };
    std::map<std::uint64_t, Ride> rides; // each category's race of every ride
    std::set<std::uint64_t> printedRaces;
    struct RiderRide {
        std::uint64_t race = 0;
        double lastLine = 0; // the race clock at the line crossed last
        std::optional<rovanwire::LapMsg> lap;
        std::optional<double> finish;
        std::int64_t crossings = 0;
        std::set<std::uint64_t> started;
    };
    std::map<std::string, RiderRide> riders;
    std::int64_t finishes = 0, laps = 0, starts = 0;
    for (const auto& [at, line] : printed) {
        SCOPED_TRACE(line.substr(0, 160));
        if (line.rfind("script race ", 0) == 0) {
            const auto race = rovanpeer::ScriptRace::next(at);
            ASSERT_TRUE(race);
            EXPECT_EQ(line.rfind("script race " + std::to_string(race->event.race64()) + " ", 0), 0u);
            EXPECT_TRUE(printedRaces.insert(race->event.race64()).second) << "a race ridden twice";
            EXPECT_GE(race->event.raceStart(), at) << "a race joined under way";
            for (const auto* category : {"A", "B", "C", "D"})
                rides[race->raceFor(category).race64()] = {race->event.raceStart(),
                                                           std::min<std::int64_t>(race->event.laps, 3)};
            continue;
        }
        if (line.rfind("script sent ", 0) != 0) continue;
        auto& rider = riders[field(line, "from")];
        if (line.rfind("script sent lap ", 0) == 0) {
            EXPECT_FALSE(rider.lap) << "two laps without a line between";
            rider.lap = printedBody<rovanwire::LapMsg>(line);
            ASSERT_TRUE(rider.lap);
            ++laps;
        } else if (line.rfind("script sent start ", 0) == 0) {
            const auto start = printedBody<rovanwire::StartMsg>(line);
            ASSERT_TRUE(start);
            const auto ride = rides.find(start->race);
            ASSERT_NE(ride, rides.end()) << "a start of no race the rig lined up for";
            // Told once a ride, as the field sets off, before the rider's first crossing of it.
            EXPECT_EQ(start->at, ride->second.start);
            EXPECT_GE(at, ride->second.start);
            EXPECT_LT(at, ride->second.start + tick + 1e-6);
            EXPECT_TRUE(rider.started.insert(start->race).second) << "a race started twice";
            EXPECT_NE(rider.race, start->race) << "a start after the race's crossings";
            ++starts;
        } else if (line.rfind("script sent crossing ", 0) == 0) {
            const auto crossing = printedBody<CrossingMsg>(line);
            ASSERT_TRUE(crossing);
            const auto ride = rides.find(crossing->race);
            ASSERT_NE(ride, rides.end()) << "a crossing of no race the rig lined up for";
            if (crossing->race != rider.race) {
                EXPECT_TRUE(rider.started.count(crossing->race)) << "a crossing before the race's start";
                // A new race from its first lap, not the old one's next.
                EXPECT_EQ(crossing->lap, 0);
                rider.race = crossing->race;
                rider.lastLine = 0;
                rider.finish.reset();
            }
            // Sent as the race clock passed it.
            const double clock = at - ride->second.start;
            EXPECT_GT(crossing->time, 0);
            EXPECT_LE(crossing->time, clock + 1e-6);
            EXPECT_GT(crossing->time, clock - tick - 1e-6);
            EXPECT_GE(crossing->time, rider.lastLine);
            ++rider.crossings;
            if (crossing->kind == CrossingMsg::Kind::lap || crossing->kind == CrossingMsg::Kind::finish) {
                ASSERT_TRUE(rider.lap) << "a line crossed with no lap record";
                EXPECT_NEAR(rider.lap->lapTime, crossing->time - rider.lastLine, 1e-6);
                EXPECT_EQ(rider.lap->at, std::floor(ride->second.start + crossing->time));
                rider.lap.reset();
                rider.lastLine = crossing->time;
            }
            if (crossing->kind == CrossingMsg::Kind::finish) {
                EXPECT_EQ(crossing->lap + 1, ride->second.laps);
                rider.finish = crossing->time;
            }
        } else if (line.rfind("script sent result ", 0) == 0) {
            const auto result = printedBody<rovanwire::ResultMsg>(line);
            ASSERT_TRUE(result && result->time);
            EXPECT_EQ(result->race, rider.race);
            ASSERT_TRUE(rider.finish) << "a result before the finish";
            EXPECT_EQ(*result->time, *rider.finish);
            EXPECT_EQ(result->laps, rides[rider.race].laps);
            ++finishes;
        }
    }
    // A ride a minute: the field lines up at the first whole minute after its pause.
    EXPECT_GE(printedRaces.size(), 4u);
    EXPECT_GE(finishes, 6 * 3);
    EXPECT_GE(laps, finishes);
    EXPECT_GE(starts, finishes);
}
