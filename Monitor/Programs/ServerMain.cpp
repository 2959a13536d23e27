// rovan-serverd: the monitor model without a window. The main thread runs the program's main queue
// (an Asio loop) where the model lives; a thread of its own waits for SIGTERM, SIGINT and SIGHUP and
// asks the main queue to run the termination handler; another follows the status feed. See --help.
#include "Monitor/LedgerRunner.hpp"
#include "Monitor/MonitorModel.hpp"
#include "Monitor/Programs/LedgerLines.hpp"
#include "Monitor/Programs/ServerLines.hpp"
#include "Monitor/Programs/ServerOptions.hpp"
#include "Monitor/Programs/ServerRun.hpp"
#include "RovanCore/Maps/BuiltInPacks.hpp"
#include "RovanCore/Maps/MapGallery.hpp"
#include "RovanCore/Platform/AppFolders.hpp"
#include "RovanCore/Platform/Defaults.hpp"
#include "VoverAvu/Support/AtomicFile.hpp"
#include "VoverAvu/Support/MainQueue.hpp"
#include "VoverAvu/Support/SerialQueue.hpp"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <string>
#include <thread>

using monitor::MonitorModel;
using rovanserver::Printer;
using rovanserver::SpecialsFollower;

namespace {

constexpr int racesEvery = 30;  // seconds between the lines of the races under way
constexpr int ridersEvery = 60; // seconds between the sums of riders who came and went

void showRaces(const MonitorModel& model, Printer& printer) {
    for (const auto& line : rovanserver::raceLines(model.races()))
        printer.line(line);
}

void showCommentary(const MonitorModel& model, rovanserver::CommentaryLines& lines, Printer& printer) {
    for (const auto& line : lines.follow(model.commentary()))
        printer.line(line);
}

void showLedger(MonitorModel& model, rovanserver::LedgerLines& lines, Printer& printer) {
    if (const auto* runner = dynamic_cast<const monitor::LedgerRunner*>(&model.ledger());
        runner && runner->running())
        if (auto line = lines.follow(runner->tally())) printer.line(*line);
}

} // namespace

int main(int argc, char** argv) {
    const auto commandLine = rovanserver::readCommandLine(argc, argv, "rovan-serverd");
    if (const auto* status = std::get_if<int>(&commandLine)) return *status;
    const auto& options = std::get<rovanserver::ServerOptions>(commandLine);

    // Before any thread starts, so that every thread inherits the mask and only the waiter takes them.
    sigset_t signals;
    sigemptyset(&signals);
    rovanserver::takeEndSignals(signals);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Declared before everything that logs through it, so that it outlives them.
    Printer printer("rovan-serverd");
    const voveravu::FileLog logLine = [&printer](std::string_view line) { printer.log(line); };
    rovancore::BuiltInPacks::loadOrExit();

    const auto folders = rovancore::AppFolders::fromEnvironment();
    const auto settingsFile = rovancore::Defaults::standardFile(folders);
    const auto settings = rovanserver::openSettingsAndDataFolder("rovan-serverd", folders, logLine);
    // One program per data folder: a second one would relay under the same identity.
    const auto folderLock = rovanserver::keepDataFolder(
        monitor::DataFolderLock::take(folders.data, "rovan-serverd"), folders.data, "rovan-serverd");
    if (!folderLock) return 2;
    auto files = voveravu::makeStrandQueue("rovan-serverd.files");
    SpecialsFollower specials(printer, options.loopback);
    voveravu::HeadlessMainQueue main;

    auto modelOptions =
        rovanserver::modelOptions(main, settings, folders.data, options, logLine, printer, specials, files);

    std::shared_ptr<MonitorModel> model;
    rovanserver::ActivityLines activity("[activity] ", !options.verbose);
    rovanserver::CommentaryLines commentary;
    rovanserver::LedgerLines ledger;
    rovanserver::StatusLines status;
    std::unique_ptr<voveravu::WorkQueue::Timer> racesTimer;
    std::unique_ptr<voveravu::WorkQueue::Timer> statusTimer;
    std::unique_ptr<voveravu::WorkQueue::Timer> ridersTimer;
    std::atomic<bool> saved = false;
    int exitStatus = 0; // set by the termination handler's saves
    rovanserver::Watchdog watchdog("rovan-serverd");
    main.post([&] {
        try {
            model = MonitorModel::make(std::move(modelOptions));
        } catch (const voveravu::UnreadableFile& error) {
            rovanserver::refuseToStart("rovan-serverd", error);
        }
        printer.line(rovanserver::startLine(settingsFile, folders.data, *model));
        const auto show = [&] {
            for (const auto& line : activity.follow(model->log()))
                printer.line(line);
            showCommentary(*model, commentary, printer);
            showLedger(*model, ledger, printer);
        };
        model->onChange = show;
        show();
        racesTimer = main.every(std::chrono::seconds(racesEvery), [&] { showRaces(*model, printer); });
        status.show(*model, printer);
        statusTimer = main.every(std::chrono::seconds(rovanserver::StatusLines::every),
                                 [&] { status.show(*model, printer); });
        ridersTimer = main.every(std::chrono::seconds(ridersEvery), [&] {
            if (auto line = activity.ridersLine()) printer.line(*line);
        });
    });

    std::thread waiter([&, signals] {
        int signal = 0;
        sigwait(&signals, &signal);
        watchdog.arm(saved);
        main.post([&, signal] {
            printer.line(rovanserver::endingLine(signal, false));
            racesTimer.reset();
            statusTimer.reset();
            ridersTimer.reset();
            if (model) {
                model->onChange = nullptr;
                model->terminate();
                exitStatus = rovanserver::stopStatus("rovan-serverd", *model);
            }
            saved = exitStatus == 0;
            main.stop();
        });
    });
    main.run();
    waiter.join();

    // The watcher node and the port mapping go with the model; the ratings written before the end
    // and the settings reach their files.
    model.reset();
    if (exitStatus == 0) printer.line(rovanserver::endedLine);
    return rovanserver::finishRun(*files, *settings, specials, watchdog, exitStatus);
}
