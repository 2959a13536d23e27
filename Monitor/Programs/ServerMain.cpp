// rovan-serverd: the monitor model without a window. The main thread runs the program's main queue
// (an Asio loop) where the model lives; a thread of its own waits for SIGTERM and SIGINT and asks
// the main queue to run the termination handler; another follows the status feed. See --help.
#include "Monitor/LedgerRunner.hpp"
#include "Monitor/MonitorModel.hpp"
#include "Monitor/Programs/LedgerLines.hpp"
#include "Monitor/Programs/ServerLines.hpp"
#include "Monitor/Programs/ServerOptions.hpp"
#include "RovanCore/Maps/BuiltInPacks.hpp"
#include "RovanCore/Maps/MapGallery.hpp"
#include "RovanCore/Multiplayer/Specials.hpp"
#include "RovanCore/Platform/AppFolders.hpp"
#include "RovanCore/Platform/Defaults.hpp"
#include "VoverAvu/Support/AtomicFile.hpp"
#include "VoverAvu/Support/MainQueue.hpp"
#include "VoverAvu/Support/SerialQueue.hpp"
#include "VoverAvu/Transport/UDPSocket.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>

using monitor::MonitorModel;
using rovanserver::Printer;

namespace {

constexpr int racesEvery = 30; // seconds between the lines of the races under way

// The router is never asked: there is none on loopback.
class NoRouter final : public monitor::PortMapBackend {
public:
    monitor::PortMapReply map(std::uint16_t, std::uint32_t, const Cancelled&) override {
        return {monitor::PortMapCode::noRouter, 0, 0, 0};
    }
    void unmap(std::uint16_t) override {}
};

// Fetches the special events at once and then every 15 minutes, printing each outcome, until
// stopped. Touches nothing of the model.
class SpecialsFollower {
public:
    SpecialsFollower(Printer& printer, bool filesOnly) : printer_(printer), filesOnly_(filesOnly) {}
    ~SpecialsFollower() { stop(); }

    void start(std::string source) {
        if (thread_.joinable()) return;
        thread_ = std::thread([this, source = std::move(source)] { follow(source); });
    }

    // Ends the loop; gives false when a fetch still runs after `patience` (the thread is then left
    // to the process's end).
    bool stop(std::chrono::milliseconds patience = std::chrono::milliseconds(1500)) {
        std::unique_lock guard(lock_);
        stopping_ = true;
        wake_.notify_all();
        if (!wake_.wait_for(guard, patience, [&] { return done_ || !thread_.joinable(); })) {
            thread_.detach();
            return false;
        }
        guard.unlock();
        if (thread_.joinable()) thread_.join();
        return true;
    }

private:
    void follow(const std::string& source) {
        for (;;) {
            std::string text;
            if (filesOnly_ && (source == "live" || source.find("://") != std::string::npos) &&
                !source.starts_with("file:"))
                text = "not fetched: --loopback reads the status feed only from a file";
            else
                text = rovancore::SpecialsFeed::refresh(source);
            printer_.line("[status] specials: " + text);
            std::unique_lock guard(lock_);
            if (wake_.wait_for(guard, std::chrono::seconds(rovancore::SpecialsFeed::refreshSeconds),
                               [&] { return stopping_; }))
                break;
        }
        std::lock_guard guard(lock_);
        done_ = true;
        wake_.notify_all();
    }

    Printer& printer_;
    const bool filesOnly_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool done_ = false;
    std::thread thread_;
};

// Ends the process if the shutdown after a signal takes longer than the 5 s a service manager is
// promised: with status 0 once the books are saved, else 1.
class Watchdog {
public:
    void arm(const std::atomic<bool>& saved) {
        thread_ = std::thread([this, &saved] {
            std::unique_lock guard(lock_);
            if (wake_.wait_for(guard, std::chrono::milliseconds(4500), [&] { return finished_; })) return;
            std::fputs("rovan-serverd: shutdown took too long; leaving now\n", stderr);
            std::fflush(stdout);
            std::_Exit(saved ? 0 : 1);
        });
    }
    void finished() {
        {
            std::lock_guard guard(lock_);
            finished_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

private:
    std::mutex lock_;
    std::condition_variable wake_;
    bool finished_ = false;
    std::thread thread_;
};

// The races and their commentary, from a model that keeps them (the branch that adds them to the
// model turns these on by being there); nothing otherwise.
template <class Model> void showRaces(const Model& model, Printer& printer) {
    if constexpr (requires { model.races(); })
        for (const auto& line : rovanserver::raceLines(model.races()))
            printer.line(line);
}
template <class Model>
void showCommentary(const Model& model, rovanserver::CommentaryLines& lines, Printer& printer) {
    if constexpr (requires { model.commentary(); })
        for (const auto& line : lines.follow(model.commentary()))
            printer.line(line);
}

void logLine(std::string_view line) {
    std::fprintf(stderr, "rovan-serverd: %.*s\n", static_cast<int>(line.size()), line.data());
}

// Nodes that keep to this host: the settings after the model's own, and sockets on 127.0.0.1.
void confineToLoopback(MonitorModel::Options& options) {
    options.tuneNode = [](rovancore::PeerNode::Config& config) {
        config.useDHT = false;
        config.useLAN = false;
        config.seedHosts.clear();
        config.routerHosts.clear();
    };
    options.openSocket = [](std::uint16_t port, voveravu::SerialQueue& queue) {
        voveravu::UDPSocket::Environment environment;
        environment.loopbackOnly = true;
        return std::static_pointer_cast<voveravu::PacketTransport>(
            voveravu::UDPSocket::open(port, queue, environment));
    };
    options.portMap.backend = std::make_unique<NoRouter>();
    // The ledger reads no gallery index from the web.
    options.ledgerGallery = [] { return std::optional<rovancore::MapGallery>(); };
    options.portMap.ownAddress = [](std::uint32_t) { return std::optional<std::string>(); };
}

// A kept file or folder that exists but cannot be read: starting afresh would replace it, so the
// program ends before anything is written. Nothing is pending yet; no thread needs a clean end.
[[noreturn]] void refuseToStart(const voveravu::UnreadableFile& error) {
    logLine(std::string(error.what()) + "; nothing was written, the server does not start");
    std::fflush(stdout);
    std::_Exit(1);
}

void showLedger(MonitorModel& model, rovanserver::LedgerLines& lines, Printer& printer) {
    if (const auto* runner = dynamic_cast<const monitor::LedgerRunner*>(&model.ledger());
        runner && runner->running())
        if (auto line = lines.follow(runner->tally())) printer.line(*line);
}

} // namespace

int main(int argc, char** argv) {
    const auto parsed = rovanserver::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (std::holds_alternative<rovanserver::HelpAsked>(parsed)) {
        std::fputs(rovanserver::helpText, stdout);
        return 0;
    }
    if (std::holds_alternative<rovanserver::VersionAsked>(parsed)) {
        std::fputs(rovanserver::versionText, stdout);
        return 0;
    }
    if (const auto* error = std::get_if<rovanserver::OptionError>(&parsed)) {
        std::fprintf(stderr, "rovan-serverd: %s\nTry 'rovan-serverd --help'.\n", error->message.c_str());
        return 2;
    }
    const auto& options = std::get<rovanserver::ServerOptions>(parsed);

    // Before any thread starts, so that every thread inherits the mask and only the waiter takes them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    rovancore::BuiltInPacks::loadOrExit();

    const auto folders = rovancore::AppFolders::fromEnvironment();
    std::shared_ptr<rovancore::Defaults> settings;
    try {
        settings = std::make_shared<rovancore::Defaults>(rovancore::Defaults::standardFile(folders),
                                                         voveravu::makeStrandQueue("rovan-serverd.settings"),
                                                         logLine);
    } catch (const voveravu::UnreadableFile& error) {
        refuseToStart(error);
    }
    auto files = voveravu::makeStrandQueue("rovan-serverd.files");
    Printer printer;
    SpecialsFollower specials(printer, options.loopback);
    voveravu::HeadlessMainQueue main;

    MonitorModel::Options modelOptions;
    modelOptions.main = &main;
    modelOptions.settings = settings;
    modelOptions.supportFolder = folders.data;
    modelOptions.arguments = options.arguments;
    modelOptions.log = logLine;
    modelOptions.print = [&printer](std::string_view line) { printer.line(line); };
    modelOptions.followSpecials = [&specials](std::string source) { specials.start(std::move(source)); };
    modelOptions.files = files;
    if (options.loopback) confineToLoopback(modelOptions);

    std::shared_ptr<MonitorModel> model;
    rovanserver::ActivityLines activity;
    rovanserver::CommentaryLines commentary;
    rovanserver::LedgerLines ledger;
    std::unique_ptr<voveravu::WorkQueue::Timer> racesTimer;
    std::atomic<bool> saved = false;
    Watchdog watchdog;
    main.post([&] {
        try {
            model = MonitorModel::make(std::move(modelOptions));
        } catch (const voveravu::UnreadableFile& error) {
            refuseToStart(error);
        }
        const auto show = [&] {
            for (const auto& line : activity.follow(model->log()))
                printer.line(line);
            showCommentary(*model, commentary, printer);
            showLedger(*model, ledger, printer);
        };
        model->onChange = show;
        show();
        racesTimer = main.every(std::chrono::seconds(racesEvery), [&] { showRaces(*model, printer); });
    });

    std::thread waiter([&main, &model, &racesTimer, &saved, &watchdog, signals] {
        int signal = 0;
        sigwait(&signals, &signal);
        watchdog.arm(saved);
        main.post([&] {
            racesTimer.reset();
            if (model) {
                model->onChange = nullptr;
                model->terminate();
            }
            saved = true;
            main.stop();
        });
    });
    main.run();
    waiter.join();

    // The watcher node and the port mapping go with the model; the ratings written before the end
    // and the settings reach their files.
    model.reset();
    files->sync([] {});
    settings->flush();
    const bool specialsEnded = specials.stop();
    watchdog.finished();
    if (!specialsEnded) {
        std::fflush(stdout);
        std::_Exit(0); // a fetch still runs: its thread must not meet the static destructors
    }
    return 0;
}
