// rovan-peer: one game peer node on loopback UDP, publishing one message of every topic or
// observing, and printing each network event with the node's snapshot as plain lines. See
// --help. The main thread runs the program's main queue; the node works on its own strand and
// posts its events there; a thread of its own waits for SIGINT and SIGTERM.
#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Maps/BuiltInPacks.hpp"
#include "RovanCore/Multiplayer/Network/PeerNode.hpp"
#include "RovanWire/LedgerWire.hpp"
#include "RovanWire/VoverAvuwork.hpp"
#include "VoverAvu/Archive/ArchiveLog.hpp"
#include "VoverAvu/Support/AtomicFile.hpp"
#include "VoverAvu/Support/MainQueue.hpp"
#include "VoverAvu/Support/NumberText.hpp"
#include "VoverAvu/Support/SerialQueue.hpp"
#include "VoverAvu/Support/WallClock.hpp"
#include "VoverAvu/Transport/UDPSocket.hpp"
#include "tools/rovan-peer/EveryTopic.hpp"
#include "tools/rovan-peer/PeerLines.hpp"
#include "tools/rovan-peer/PeerOptions.hpp"
#include "tools/rovan-peer/ScriptRig.hpp"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <pthread.h>
#include <string>
#include <thread>

using namespace rovancore;
using rovanpeer::PeerOptions;

namespace {

constexpr int snapshotEvery = 5; // seconds between snapshots printed without an event
constexpr double penGrace = 5;   // s past a race's start the pen waits for its fill bots to show

void print(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

int fail(const std::string& message) {
    std::fprintf(stderr, "rovan-peer: %s\n", message.c_str());
    return 1;
}

// The hide list's signing key from its file, or a new one written there when the file is absent.
std::optional<voveravu::Identity> maintainerKey(const std::filesystem::path& file, std::string& why) {
    const auto read = voveravu::AtomicFile::read(file, voveravu::Identity::exportedSize);
    if (read.status == voveravu::FileRead::Status::unreadable) {
        why = "--key " + file.string() + ": can't read it (" + read.error.message() + ")";
        return std::nullopt;
    }
    if (read.status == voveravu::FileRead::Status::ok) {
        auto identity = voveravu::Identity::fromExported(read.bytes);
        if (!identity)
            why = "--key " + file.string() + ": not a key file (40 bytes: a key seed and its nonce)";
        return identity;
    }
    auto identity = voveravu::Identity::generate(0);
    if (!identity) {
        why = "--key " + file.string() + ": can't make a key";
        return std::nullopt;
    }
    const auto exported = identity->exported();
    if (const auto error =
            voveravu::AtomicFile::write(file, exported, voveravu::AtomicFile::Access::secret)) {
        why = "--key " + file.string() + ": can't write it (" + error.message() + ")";
        return std::nullopt;
    }
    return identity;
}

rovanwire::PeerCard card(const PeerOptions& options, std::uint64_t pow) {
    rovanwire::PeerCard card;
    card.name = options.name;
    card.flag = "NO";
    card.pattern = "solid";
    card.category = "B";
    card.massKg = 75;
    card.app = std::string(rovanwire::VoverAvuwork::appVersion);
    card.network = std::string(rovanwire::VoverAvuwork::test);
    card.pow = pow;
    return card;
}

// Nothing leaves the host: no hash table, no local-network service, no public seeds or routers, and
// the socket (made by the caller) bound to 127.0.0.1. Both nodes keep ledger records so that the
// publisher's ridden and tally records have somewhere to go; the observer serves as the archive.
PeerNode::Config loopbackConfig(const PeerOptions& options) {
    PeerNode::Config config;
    config.network = std::string(rovanwire::VoverAvuwork::test);
    config.port = options.port;
    config.useDHT = false;
    config.useLAN = false;
    config.seeds = options.seeds;
    config.seedHosts.clear();
    config.routerHosts.clear();
    config.powBits = 0;
    config.archive = rovanwire::LedgerWire::networkPolicy({});
    config.archive->budgets.offerWait = {0.5, 0.5}; // offer records at once rather than in a minute
    config.archives = options.role == PeerOptions::Role::observe || options.role == PeerOptions::Role::watch;
    return config;
}

// Waits for SIGINT or SIGTERM (blocked in every thread) and stops the main queue.
std::thread signalWaiter(voveravu::MainQueue& main, sigset_t signals) {
    return std::thread([&main, signals] {
        int signal = 0;
        sigwait(&signals, &signal);
        main.stop();
    });
}

// The scripted field: ticks twice a second on the main queue until SIGINT or SIGTERM.
int runScript(const PeerOptions& options, const sigset_t& signals) {
    rovanpeer::ScriptRig::Settings settings;
    settings.riders = options.riders;
    settings.lapSeconds = options.lapSeconds;
    settings.seeds = options.seeds;
    settings.netns = options.netns;
    rovanpeer::ScriptRig rig(settings, [](const std::string& line) { print(line + "\n"); });
    if (auto why = rig.start()) return fail(*why);
    voveravu::HeadlessMainQueue main;
    auto timer = main.every(std::chrono::milliseconds(500), [&rig] { rig.tick(voveravu::wallSeconds()); });
    auto waiter = signalWaiter(main, signals);
    main.run();
    waiter.join();
    timer.reset();
    rig.stop();
    const auto& counts = rig.counts();
    print("script sent races=" + std::to_string(counts.races) + " starts=" + std::to_string(counts.starts) +
          " crossings=" + std::to_string(counts.crossings) + " results=" + std::to_string(counts.results) +
          " laps=" + std::to_string(counts.laps) + " ratings=" + std::to_string(counts.ratings) + "\n");
    print("stopped\n");
    return 0;
}

// The records of an archive folder, read as the archive reads its log, each weighed by the ledger's
// policy: the newest record of each slot is the one the archive serves, and so the one its digest
// tree counts. Reads only; sends nothing.
int runArchive(const PeerOptions& options) {
    // A folder that is not there holds no archive: "frames=0" would read as an empty one.
    std::error_code error;
    const auto kind = std::filesystem::status(options.archiveFolder, error).type();
    if (kind == std::filesystem::file_type::not_found)
        return fail(options.archiveFolder.string() + ": no such folder");
    if (error) return fail(options.archiveFolder.string() + ": " + error.message());
    if (kind != std::filesystem::file_type::directory)
        return fail(options.archiveFolder.string() + ": not a folder");
    if (!std::filesystem::exists(options.archiveFolder / voveravu::ArchiveLog::logName, error))
        std::fprintf(stderr, "rovan-peer: %s holds no %s: no record was ever archived there\n",
                     options.archiveFolder.string().c_str(), voveravu::ArchiveLog::logName);
    voveravu::ArchiveLog::Contents contents;
    try {
        contents = voveravu::ArchiveLog::read(options.archiveFolder);
    } catch (const std::exception& failure) {
        return fail(options.archiveFolder.string() + ": " + failure.what());
    }
    std::int64_t good = 0;
    for (const auto& record : contents.records)
        good += static_cast<std::int64_t>(voveravu::ArchiveLog::frameHeader + record.size());
    print("archive frames=" + std::to_string(contents.records.size()) +
          " bytes=" + std::to_string(contents.bytes) + " good=" + std::to_string(good) + "\n");
    const auto policy = rovanwire::LedgerWire::networkPolicy({});
    std::map<voveravu::ArchiveSlot, voveravu::ArchiveStore::Record> live;
    std::vector<std::pair<voveravu::ArchiveSlot, voveravu::ArchiveStore::Record>> superseded;
    const auto idText = [](std::uint64_t id) {
        std::string text(16, '0');
        static constexpr char digits[] = "0123456789abcdef";
        for (int i = 15; i >= 0; --i, id >>= 4)
            text[static_cast<std::size_t>(i)] = digits[id & 15];
        return text;
    };
    for (const auto& bytes : contents.records) {
        auto opened = policy.open(voveravu::share(bytes));
        if (!opened) {
            print("refused " + idText(voveravu::readBE<std::uint64_t>(voveravu::sha256(bytes), 0)) + "\n");
            continue;
        }
        const auto [at, fresh] = live.try_emplace(opened->slot, opened->record);
        if (fresh) continue;
        if (opened->record.isNewer(at->second)) {
            superseded.emplace_back(opened->slot, at->second);
            at->second = opened->record;
        } else if (!(opened->record == at->second)) {
            superseded.emplace_back(opened->slot, opened->record);
        }
    }
    for (const auto& [slot, record] : live)
        print("live " + slot.description() + " " + std::to_string(record.time) + " " + idText(record.id) +
              "\n");
    for (const auto& [slot, record] : superseded)
        print("superseded " + slot.description() + " " + std::to_string(record.time) + " " +
              idText(record.id) + "\n");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const auto parsed = rovanpeer::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (std::holds_alternative<rovanpeer::HelpAsked>(parsed)) {
        std::fputs(rovanpeer::helpText, stdout);
        return 0;
    }
    if (const auto* error = std::get_if<rovanpeer::OptionError>(&parsed)) {
        std::fprintf(stderr, "rovan-peer: %s\nTry 'rovan-peer --help'.\n", error->message.c_str());
        return 2;
    }
    // The help and the command line's errors need no maps; everything else does.
    BuiltInPacks::loadOrExit();
    const auto& options = std::get<PeerOptions>(parsed);
    if (options.role == PeerOptions::Role::archive) return runArchive(options);

    // Before any thread starts, so that every thread inherits the mask and only the waiter takes them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    if (options.netns && !voveravu::UDPSocket::inOwnNetworkNamespace())
        return fail("--netns runs only inside a network namespace of its own (ip netns exec)");
    if (options.role == PeerOptions::Role::script) return runScript(options, signals);

    std::optional<voveravu::Identity> maintainer;
    if (options.role == PeerOptions::Role::publish) {
        std::string why;
        maintainer = maintainerKey(*options.keyFile, why);
        if (!maintainer) return fail(why);
    }
    // With the work servers and bots ask of every peer's key, or they would refuse its greetings.
    auto identity = voveravu::Identity::generate(voveravu::Identity::powBits);
    if (!identity) return fail("can't make the node's key");
    const bool watches = options.role == PeerOptions::Role::watch;
    // A watcher's card says observer, as a server's watcher's does: riders and relays hand it every
    // item, whatever their channel.
    const auto ownCard =
        watches ? rovanwire::PeerCard::observer(options.name, std::string(rovanwire::VoverAvuwork::test),
                                                identity->nonce)
                : card(options, identity->nonce);

    auto queue = voveravu::makeStrandQueue("rovan-peer.node");
    std::shared_ptr<voveravu::UDPSocket> socket;
    try {
        voveravu::UDPSocket::Environment environment = voveravu::UDPSocket::testNamespace();
        environment.loopbackOnly = !options.netns;
        socket = voveravu::UDPSocket::open(options.port, *queue->serial(), environment);
    } catch (const voveravu::NetError& error) {
        return fail("--port " + std::to_string(options.port) +
                    ": can't bind 127.0.0.1:" + std::to_string(options.port) + " (" + error.what() + ")");
    }

    voveravu::HeadlessMainQueue main;
    auto node = PeerNode::make(std::move(*identity), ownCard, loopbackConfig(options), socket, queue);
    const bool publishes = options.role == PeerOptions::Role::publish;
    bool published = false;
    const auto onMain = [&](const NetEvent& event) {
        print(rovanpeer::eventLine(event) + "\n");
        if (publishes) {
            if (const auto* joined = std::get_if<NetEvent::Joined>(&event.value)) {
                rovanpeer::EveryTopic::thumbs(*node, joined->key);
                if (!published) {
                    published = true;
                    const auto failed =
                        rovanpeer::EveryTopic::publish(*node, *maintainer, voveravu::wallSeconds());
                    std::string line = "published";
                    for (const auto& topic : failed)
                        line += " failed=" + topic;
                    print(line + "\n");
                }
            }
        }
        print(rovanpeer::snapshotLines(node->snapshot()));
    };
    node->onEvent = [&main, &onMain](const NetEvent& event) {
        main.post([&onMain, event] { onMain(event); });
    };
    // A watcher rides no channel and has no live state; the others ride the publisher's channel.
    if (!watches)
        node->channel.withLock([](std::uint8_t& channel) { channel = rovanpeer::EveryTopic::channel; });
    rovanwire::RiderState state;
    state.map = rovanpeer::EveryTopic::channel;
    state.progress = publishes ? 10 : 20;
    // Waiting in a pen: the race, and the line that names it.
    std::optional<EventSpec> pen;
    const auto choosePen = [&](double now) {
        pen = rovanpeer::ScriptRace::pen(now, *options.penAhead);
        state.race = 0;
        state.flags.remove(rovanwire::RiderState::Flags::inPen);
        if (!pen) return std::string("pen none\n");
        state.map = static_cast<std::uint8_t>(MapLibrary::wireIndex(*pen->design()));
        state.race = pen->race64();
        state.flags.insert(rovanwire::RiderState::Flags::inPen);
        node->channel.withLock([&](std::uint8_t& channel) { channel = state.map; });
        return "pen " + std::to_string(pen->race64()) + " " + voveravu::fixedText(pen->raceStart(), 0) + " " +
               pen->title() + "\n";
    };
    const std::string penLine = options.penAhead ? choosePen(voveravu::wallSeconds()) : "";
    if (!watches) node->setLocal(state);
    node->start();
    print(std::string(options.netns ? "listening 0.0.0.0:" : "listening 127.0.0.1:") +
          std::to_string(node->port()) + "\n");
    print(penLine);
    // A race that started with no fill bot in it is given up for the next on offer, as a person
    // would; a fill bot made in the pen's last seconds may take a few more to show.
    bool filled = false; // a fill bot came for the race waited for
    auto penCheck = main.every(std::chrono::seconds(1), [&] {
        if (!options.penAhead || filled) return;
        const double now = voveravu::wallSeconds();
        if (pen) {
            for (const auto& peer : node->snapshot().peers)
                if (peer.card && peer.card->isFill() && peer.state && peer.state->race == pen->race64())
                    filled = true;
            if (filled) print("filled " + std::to_string(pen->race64()) + "\n");
            if (filled || now < pen->raceStart() + penGrace) return;
        }
        const bool waited = pen.has_value();
        const std::string line = choosePen(now);
        if (waited || pen) print(line);
        node->setLocal(state);
    });
    print("key " + voveravu::hex(node->identity().publicKey()) + "\n");
    if (maintainer) print("maintainer " + voveravu::hex(maintainer->publicKey()) + "\n");
    // The snapshot an event prints may be made before the peers that just linked show in it; with
    // no event after them (peers on other channels send few), they would never be printed.
    auto snapshots = main.every(std::chrono::seconds(snapshotEvery),
                                [&node] { print(rovanpeer::snapshotLines(node->snapshot())); });

    auto waiter = signalWaiter(main, signals);
    main.run();
    waiter.join();
    snapshots.reset();
    penCheck.reset();
    node->stop();
    print("stopped\n");
    return 0;
}
