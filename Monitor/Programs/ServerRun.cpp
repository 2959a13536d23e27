/*
 * Carries a server program from its command line to its exit status. Start-up parses the options,
 * reads the settings and makes the data folder, and an obstacle there is told on standard error
 * and ends the run with a status. modelOptions then wires the model to the printer, the status
 * feed and the bot engine, and with loopback asked it overrides the network parts last. At the end
 * stopStatus turns unsaved files into the exit status, and finishRun drains the queues and stops
 * the helper threads. Those threads, the follower's and the watchdog's, each share a mutex, a
 * condition variable and flags with the thread that stops them.
 */
#include "Monitor/Programs/ServerRun.hpp"

#include "Monitor/SettingRules.hpp"
#include "RovanCore/Bots/NetBotEngine.hpp"
#include "RovanCore/Maps/MapGallery.hpp"
#include "RovanCore/Multiplayer/Specials.hpp"
#include "RovanCore/Platform/Defaults.hpp"
#include "RovanWire/VoverAvuwork.hpp"
#include "VoverAvu/Support/SerialQueue.hpp"
#include "VoverAvu/Support/WorkQueue.hpp"
#include "VoverAvu/Transport/UDPSocket.hpp"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace rovanserver {

namespace {

// The router is never asked: there is none on loopback.
class NoRouter final : public monitor::PortMapBackend {
public:
    // Answers at once with noRouter and zeros, whatever port is asked, so there is no mapping for
    // unmap to take back.
    monitor::PortMapReply map(std::uint16_t, std::uint32_t, const Cancelled&) override {
        return {monitor::PortMapCode::noRouter, 0, 0, 0};
    }
    void unmap(std::uint16_t) override {}
};

// A UDP socket on 127.0.0.1 only, for a node on the queue's strand.
std::shared_ptr<voveravu::PacketTransport> loopbackSocket(std::uint16_t port, voveravu::SerialQueue& queue) {
    voveravu::UDPSocket::Environment environment;
    environment.loopbackOnly = true;
    return voveravu::UDPSocket::open(port, queue, environment);
}

// A UDP socket on every address of a test's network namespace.
std::shared_ptr<voveravu::PacketTransport> namespaceSocket(std::uint16_t port, voveravu::SerialQueue& queue) {
    // This binds more than loopback, which is why readCommandLine refuses --netns outside a
    // network namespace of the program's own.
    return voveravu::UDPSocket::open(port, queue, voveravu::UDPSocket::testNamespace());
}

// Nothing looked up or announced beyond this host: no hash table, no local-network service, no
// public seed hosts or routers.
void keepToLoopback(rovancore::PeerNode::Config& config) {
    config.useDHT = false;
    config.useLAN = false;
    config.seedHosts.clear();
    config.routerHosts.clear();
}

// The bots' nodes on loopback: the engine's own settings kept to this host, seeded besides with the
// nodes the watcher greets, and on queues shared as the engine shares its own (a roster bot on one
// of eight by its index, a fill bot on one of its own).
rovancore::NetBotEngine::MakeNode loopbackBotNodes(std::vector<voveravu::Endpoint> seeds, bool netns) {
    using rovancore::NetBotEngine;
    // Held by shared pointer so that copies of the returned function go on using the same list of
    // queues.
    auto queues = std::make_shared<std::vector<std::shared_ptr<voveravu::WorkQueue>>>();
    return [seeds = std::move(seeds), queues,
            netns](const voveravu::Identity& identity, const rovanwire::PeerCard& card,
                   const rovancore::PeerNode::Config& given, std::int64_t index) {
        // Worked on as a copy: the engine's own settings stay as given, and the seeds below are
        // added to this node's alone.
        rovancore::PeerNode::Config config = given;
        keepToLoopback(config);
        // A seed the engine already listed is not added twice.
        for (const auto& seed : seeds)
            if (std::find(config.seeds.begin(), config.seeds.end(), seed) == config.seeds.end())
                config.seeds.push_back(seed);
        std::shared_ptr<voveravu::WorkQueue> queue;
        if (card.botFill) {
            queue = voveravu::makeStrandQueue("rovan.bots.fill");
        } else {
            // Made on the engine's queue only, one index after another.
            const auto slot = static_cast<std::size_t>(index % NetBotEngine::maxNodeQueues);
            // Fills the list up to the slot needed. With eight queues, index 10 falls on slot 2:
            // an empty list grows to three queues, and bot 10 shares its queue with bot 2.
            while (queues->size() <= slot)
                queues->push_back(
                    voveravu::makeStrandQueue("rovan.bots.net." + std::to_string(queues->size())));
            queue = (*queues)[slot];
        }
        // The socket is opened on the node's own queue, and before that queue is moved into the
        // node below.
        auto socket = netns ? namespaceSocket(config.port, *queue->serial())
                            : loopbackSocket(config.port, *queue->serial());
        return rovancore::PeerNode::make(identity, card, std::move(config), std::move(socket),
                                         std::move(queue));
    };
}

} // namespace

// The netns flag counts only together with loopback; without loopback makeNode is left as the
// engine's options have it. The seeds are copied into the node maker, so it does not depend on the
// launch living on.
std::shared_ptr<rovancore::BotEngine> makeBotEngine(const monitor::BotLaunch& launch, bool loopback,
                                                    bool netns) {
    using rovancore::NetBotEngine;
    NetBotEngine::Options options;
    options.settings = launch.settings;
    options.operatorID = launch.operatorID;
    options.directory = launch.directory;
    options.powBits = launch.powBits;
    options.fill =
        launch.fillMax ? NetBotEngine::FillMode::server(*launch.fillMax) : NetBotEngine::FillMode::off();
    options.raceMetres = launch.raceMetres;
    if (loopback) options.makeNode = loopbackBotNodes(launch.seeds, netns);
    return NetBotEngine::make(std::move(options));
}

std::variant<ServerOptions, int> readCommandLine(int argc, char** argv, const std::string& program) {
    auto parsed = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (std::holds_alternative<HelpAsked>(parsed)) {
        std::fputs(helpText(program).c_str(), stdout);
        return 0;
    }
    if (std::holds_alternative<VersionAsked>(parsed)) {
        std::printf("%s %s\n", program.c_str(), ROVAN_VERSION);
        return 0;
    }
    if (const auto* error = std::get_if<OptionError>(&parsed)) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", program.c_str(), error->message.c_str(),
                     program.c_str());
        return 2;
    }
    // Checked here, before the options are handed on, so that no socket is opened on every address
    // of the host's ordinary network.
    if (std::get<ServerOptions>(parsed).netns && !voveravu::UDPSocket::inOwnNetworkNamespace()) {
        std::fprintf(stderr, "%s: --netns runs only inside a network namespace of its own (ip netns exec)\n",
                     program.c_str());
        return 2;
    }
    return std::move(std::get<ServerOptions>(parsed));
}

namespace {

// A static inside the function is made at its first use, so it is ready whenever a caller sets or
// reads it.
StartProblemShown& startProblemShown() {
    static StartProblemShown shown;
    return shown;
}

// Standard error, then wherever else the program shows why it cannot start.
void tellStartProblem(const std::string& program, const std::string& message) {
    // Standard error comes first and is flushed, because what is shown next may be a dialog that
    // waits until it is closed. With nothing set, the function is empty and calling it would
    // throw, hence the test.
    std::fprintf(stderr, "%s: %s\n", program.c_str(), message.c_str());
    std::fflush(stderr);
    if (startProblemShown()) startProblemShown()(message);
}

} // namespace

void showStartProblemsAlso(StartProblemShown shown) {
    startProblemShown() = std::move(shown);
}

void refuseStart(const std::string& program, const std::string& message, int status) {
    tellStartProblem(program, message);
    // _Exit runs no destructors or exit handlers and need not flush the streams, so standard
    // output is flushed by hand; tellStartProblem has already flushed standard error.
    std::fflush(stdout);
    std::_Exit(status);
}

void refuseToStart(const std::string& program, const voveravu::UnreadableFile& error) {
    refuseStart(program, std::string(error.what()) + "; nothing was written, the server does not start", 1);
}

std::shared_ptr<rovancore::Defaults> openSettingsAndDataFolder(const std::string& program,
                                                               const rovancore::AppFolders& folders,
                                                               voveravu::FileLog log) {
    try {
        auto settings = std::make_shared<rovancore::Defaults>(
            rovancore::Defaults::standardFile(folders), voveravu::makeStrandQueue(program + ".settings"),
            std::move(log));
        // A network that is none of the game's would otherwise be taken for one of them.
        if (const auto refusal = monitor::networkRefusal(*settings))
            refuseStart(program, *refusal + "; the server does not start", 2);
        // Comes after the network check, so a refused network ends the program before the folder
        // is made.
        voveravu::AtomicFile::keepFolder(folders.data);
        return settings;
    } catch (const voveravu::UnreadableFile& error) {
        refuseToStart(program, error);
    }
}

void SpecialsFollower::start(std::string source) {
    // While a thread is held, a further start is ignored, its source included.
    if (thread_.joinable()) return;
    // The source moves into the thread's closure, so the reference follow receives stays valid as
    // long as the thread runs.
    thread_ = std::thread([this, source = std::move(source)] { follow(source); });
}

bool SpecialsFollower::stop(std::chrono::milliseconds patience) {
    std::unique_lock guard(lock_);
    stopping_ = true;
    wake_.notify_all();
    // Also true when no thread was ever started, so stopping an idle follower, as the destructor
    // may, does not wait.
    if (!wake_.wait_for(guard, patience, [&] { return done_ || !thread_.joinable(); })) {
        // The detached thread still uses this object's members when its fetch returns, so after
        // false the caller has to end the process rather than destroy the follower. finishRun does
        // so.
        thread_.detach();
        return false;
    }
    guard.unlock();
    if (thread_.joinable()) thread_.join();
    return true;
}

void SpecialsFollower::follow(const std::string& source) {
    for (;;) {
        std::string text;
        // Under loopback "live" and anything with "://" is turned down unless it starts with
        // "file:". A plain path such as specials.json has neither mark and is read.
        if (filesOnly_ && (source == "live" || source.find("://") != std::string::npos) &&
            !source.starts_with("file:"))
            text = "not fetched: --loopback reads the status feed only from a file";
        else
            text = rovancore::SpecialsFeed::refresh(source);
        printer_.line("[status] specials: " + text);
        // Taken only after the fetch and the print, so stop can set its flag and run out of
        // patience while a fetch is still under way. The flag is tested before waiting, so a stop
        // during the fetch is not missed.
        std::unique_lock guard(lock_);
        if (wake_.wait_for(guard, std::chrono::seconds(rovancore::SpecialsFeed::refreshSeconds),
                           [&] { return stopping_; }))
            break;
    }
    // The loop's own guard was released on leaving its block, so the mutex can be locked again
    // here. Setting done_ is what lets stop join instead of detach.
    std::lock_guard guard(lock_);
    done_ = true;
    wake_.notify_all();
}

// The flag is kept by reference and read only when time runs out, so it must outlive the thread.
// Once armed, finished has to be called before this object goes, since destroying a joinable
// thread terminates the program.
void Watchdog::arm(const std::atomic<bool>& saved) {
    thread_ = std::thread([this, &saved] {
        std::unique_lock guard(lock_);
        // 4500 ms leaves half a second of the promised 5 s for leaving. The wait covers the whole
        // way to finished, including the flushes and the follower's stop in finishRun.
        if (wake_.wait_for(guard, std::chrono::milliseconds(4500), [&] { return finished_; })) return;
        std::fprintf(stderr, "%s: shutdown took too long; leaving now\n", program_.c_str());
        std::fflush(stdout);
        std::_Exit(saved ? 0 : 1);
    });
}

void Watchdog::finished() {
    {
        std::lock_guard guard(lock_);
        finished_ = true;
    }
    wake_.notify_all();
    // Without an armed watchdog, as when no signal came, there is no thread to join.
    if (thread_.joinable()) thread_.join();
}

// Needs options.settings already set, since the watcher's port is worked out from it at once.
void confineToLoopback(monitor::MonitorModel::Options& options, bool netns) {
    // Nothing on loopback reaches the main network: a rig rides the test network, and so does the
    // server unless its settings name a network.
    options.defaultNetwork = std::string(rovanwire::VoverAvuwork::test);
    const std::uint16_t watcherPort = loopbackWatcherPort(*options.settings);
    options.tuneNode = [watcherPort](rovancore::PeerNode::Config& config) {
        keepToLoopback(config);
        // A node that relays keeps its configured port; the others ask for the watcher's.
        if (config.relays != true) config.port = watcherPort;
    };
    options.openSocket = netns ? namespaceSocket : loopbackSocket;
    options.portMap.backend = std::make_unique<NoRouter>();
    options.routerAsked = false;
    // The ledger reads no gallery index from the web.
    options.ledgerGallery = [] { return std::optional<rovancore::MapGallery>(); };
    options.portMap.ownAddress = [](std::uint32_t) { return std::optional<std::string>(); };
}

std::uint16_t loopbackWatcherPort(const rovancore::Defaults& settings) {
    const auto relay = monitor::MonitorModel::relayPortSetting(settings);
    // A relay on 46881 puts the watcher on 46882. After 65535 the sum would not fit 16 bits, so 0
    // is given explicitly.
    return relay == 65535 ? 0 : static_cast<std::uint16_t>(relay + 1);
}

monitor::MonitorModel::Options
modelOptions(voveravu::WorkQueue& main, std::shared_ptr<rovancore::Defaults> settings,
             const std::filesystem::path& dataFolder, const ServerOptions& options, voveravu::FileLog log,
             Printer& printer, SpecialsFollower& specials, std::shared_ptr<voveravu::WorkQueue> files) {
    // The main queue, the printer and the follower are kept by address or reference, so the caller
    // must keep all three alive longer than the model.
    monitor::MonitorModel::Options out;
    out.main = &main;
    out.settings = std::move(settings);
    out.supportFolder = dataFolder;
    out.arguments = options.arguments;
    out.log = std::move(log);
    out.print = [&printer](std::string_view line) { printer.line(line); };
    out.followSpecials = [&specials](std::string source) { specials.start(std::move(source)); };
    out.files = std::move(files);
    out.makeEngine = [loopback = options.loopback, netns = options.netns](const monitor::BotLaunch& launch) {
        return makeBotEngine(launch, loopback, netns);
    };
    // Last, because it reads the settings stored above and replaces defaults in the finished
    // options.
    if (options.loopback) confineToLoopback(out, options.netns);
    return out;
}

// Only adds to the set, so the caller empties it first. Blocking it before other threads start
// matters, as a new thread inherits the mask of its maker.
void takeEndSignals(sigset_t& signals) {
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    std::signal(SIGPIPE, SIG_IGN);
}

std::string endingLine(int signal, bool quit) {
    // Quit is tested first because the window's Quit sends the process a SIGTERM, which would
    // otherwise be named as the cause.
    std::string cause = quit                ? "Quit"
                        : signal == SIGTERM ? "SIGTERM"
                        : signal == SIGINT  ? "SIGINT"
                        : signal == SIGHUP  ? "SIGHUP"
                                            : "signal " + std::to_string(signal);
    return "[server] " + cause + ": saving the books and stopping";
}

std::string windowLine(bool tray, bool hidden) {
    if (!tray) return "[window] no tray: the window stays the control";
    return hidden ? "[window] in the tray" : "[window] open; closing it keeps the server in the tray";
}

// Meant to be called after the model's terminate, whose failed saves it reports.
int stopStatus(const std::string& program, const monitor::MonitorModel& model) {
    const auto& unsaved = model.unsavedAtStop();
    if (unsaved.empty()) return 0;
    std::string names;
    for (const auto& file : unsaved)
        names += (names.empty() ? "" : ", ") + file.string();
    std::fprintf(stderr,
                 "%s: not saved at the stop, so what changed since their last good save is lost: %s\n",
                 program.c_str(), names.c_str());
    return 1;
}

int finishRun(voveravu::WorkQueue& files, rovancore::Defaults& settings, SpecialsFollower& specials,
              Watchdog& watchdog, int status) {
    // An empty job waited for on the serial queue returns once the writes queued before it are
    // done.
    files.sync([] {});
    settings.flush();
    const bool specialsEnded = specials.stop();
    // Called only after the flushes and the follower's stop, so that a hang in any of them still
    // meets the time limit.
    watchdog.finished();
    if (!specialsEnded) {
        std::fflush(stdout);
        std::_Exit(status);
    }
    return status;
}

std::optional<monitor::DataFolderLock> keepDataFolder(monitor::DataFolderLock::Taken taken,
                                                      const std::filesystem::path& folder,
                                                      const std::string& program) {
    // The lock is moved out to the caller, who keeps the result for as long as the folder is in
    // use.
    if (auto* lock = std::get_if<monitor::DataFolderLock>(&taken)) return std::move(*lock);
    if (const auto* holder = std::get_if<monitor::DataFolderLock::Holder>(&taken))
        tellStartProblem(program, monitor::DataFolderLock::heldText(folder, *holder));
    else
        tellStartProblem(program, std::get<monitor::DataFolderLock::Failure>(taken).message);
    return std::nullopt;
}

} // namespace rovanserver
