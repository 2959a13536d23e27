// The run of rovan-server: the monitor model with its window and tray icon, on Qt's event loop. It takes
// rovan-serverd's command line. Without a display it runs only to render snapshots ("-snapshot",
// on Qt's offscreen platform); otherwise it names rovan-serverd and exits with status 2. A thread of
// its own waits for SIGTERM, SIGINT and SIGHUP (the end, as rovan-serverd ends) and SIGUSR1 (a second start
// asking for the window).
#include "Monitor/Programs/WindowRun.hpp"
#include "Monitor/AutostartLoginItem.hpp"
#include "Monitor/MonitorModel.hpp"
#include "Monitor/Programs/ServerLines.hpp"
#include "Monitor/Programs/ServerOptions.hpp"
#include "Monitor/Programs/ServerRun.hpp"
#include "Monitor/UI/ModelChanges.hpp"
#include "Monitor/UI/MonitorSnapshot.hpp"
#include "Monitor/UI/QtMainQueue.hpp"
#include "Monitor/UI/RovanMonitorApp.hpp"
#include "RovanCore/Maps/BuiltInPacks.hpp"
#include "RovanCore/Platform/AppFolders.hpp"
#include "RovanCore/Platform/Defaults.hpp"

#include <QApplication>
#include <QGuiApplication>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace rovanserver {

using monitor::MonitorModel;

namespace {

constexpr const char* program = "rovan-server";

bool hasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value && *value) return true;
    return false;
}

std::filesystem::path ownPath(const char* argv0) {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::absolute(argv0) : path;
}

} // namespace

int runWindow(int argc, char** argv, const WindowStarted& started) {
    const auto commandLine = readCommandLine(argc, argv, program);
    if (const auto* status = std::get_if<int>(&commandLine)) return *status;
    const auto& options = std::get<ServerOptions>(commandLine);

    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if ((!platform || !*platform) && !hasDisplay()) {
        const bool snapshot = std::find(options.arguments.begin(), options.arguments.end(), "-snapshot") !=
                              options.arguments.end();
        if (!snapshot) {
            std::fprintf(
                stderr,
                "%s: there is no display to show the window on (DISPLAY and WAYLAND_DISPLAY are unset).\n"
                "On a computer without one, run the headless server, rovan-serverd, with the same "
                "arguments.\n",
                program);
            return 2;
        }
        // The snapshots render the window's views, which need no screen.
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }

    // Before any thread starts (Qt's among them), so that only the waiter takes these signals.
    sigset_t signals;
    sigemptyset(&signals);
    takeEndSignals(signals);
    sigaddset(&signals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Declared before everything that logs through it, so that it outlives them.
    Printer printer(program);
    const voveravu::FileLog logLine = [&printer](std::string_view line) { printer.log(line); };

    const auto folders = rovancore::AppFolders::fromEnvironment();
    const auto settings = openSettingsAndDataFolder(program, folders, logLine);
    auto held = monitor::DataFolderLock::take(folders.data, program);
    if (const auto* holder = std::get_if<monitor::DataFolderLock::Holder>(&held);
        holder && holder->program == program && holder->pid > 0) {
        // The running window comes to the front; this start has nothing more to do.
        if (::kill(holder->pid, SIGUSR1) == 0) {
            std::printf("%s: already running (process %d); its window is shown\n", program,
                        static_cast<int>(holder->pid));
            return 0;
        }
    }
    const auto folderLock = keepDataFolder(std::move(held), folders.data, program);
    if (!folderLock) return 2;
    rovancore::BuiltInPacks::loadOrExit();

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Rovan Server"));
    QApplication::setDesktopFileName(QStringLiteral("rovan-server"));
    QApplication::setQuitOnLastWindowClosed(false);
    monitor::QtMainQueue main;

    auto files = voveravu::makeStrandQueue("rovan-server.files");
    SpecialsFollower specials(printer, options.loopback);

    auto modelOptions =
        rovanserver::modelOptions(main, settings, folders.data, options, logLine, printer, specials, files);
    modelOptions.loginItem = std::make_unique<monitor::AutostartLoginItem>(
        monitor::AutostartLoginItem::standardFolder(), ownPath(argv[0]));
    const bool hidden = MonitorModel::startsHidden(*settings, options.arguments);

    std::shared_ptr<MonitorModel> model;
    std::unique_ptr<monitor::ModelChanges> changes;
    std::unique_ptr<monitor::RovanMonitorApp> app;
    std::atomic<bool> saved = false;
    Watchdog watchdog(program);
    // The ports the nodes took, as rovan-serverd prints them; the rest of the log is in the window.
    rovanserver::ActivityLines ports = rovanserver::ActivityLines::ports();
    rovanserver::StatusLines status;
    std::unique_ptr<voveravu::WorkQueue::Timer> statusTimer;
    bool watching = false;
    main.post([&] {
        try {
            model = MonitorModel::make(std::move(modelOptions));
        } catch (const voveravu::UnreadableFile& error) {
            refuseToStart(program, error);
        }
        changes = std::make_unique<monitor::ModelChanges>(model);
        printer.line(startLine(rovancore::Defaults::standardFile(folders), folders.data, *model));
        const auto showPorts = [&] {
            for (const auto& line : ports.follow(model->log()))
                printer.line(line);
            // rovan-serverd's watcher never stops; this one stops with the window.
            if (watching && !model->watcher() && !model->windowOpen())
                printer.line("[window] closed: the watcher stopped until the window opens again");
            watching = model->watcher() != nullptr;
        };
        QObject::connect(changes.get(), &monitor::ModelChanges::changed, showPorts);
        showPorts();
        status.show(*model, printer);
        statusTimer = main.every(std::chrono::seconds(rovanserver::StatusLines::every),
                                 [&] { status.show(*model, printer); });
        monitor::MonitorSnapshot::scheduleIfAsked(*changes, options.arguments, logLine);
        // Quitting from the window takes the road of a termination signal.
        app =
            std::make_unique<monitor::RovanMonitorApp>(*changes, hidden, [] { ::kill(::getpid(), SIGTERM); });
        // Snapshots drawn off screen show no window, so there is no control to tell of.
        if (QGuiApplication::platformName() != QStringLiteral("offscreen"))
            printer.line(app->hasTray() ? "[window] in the tray"
                                        : "[window] no tray: the window stays the control");
        if (started) started(*app, *changes);
    });

    std::thread waiter([&main, &model, &app, &saved, &watchdog, &statusTimer, signals] {
        for (;;) {
            int signal = 0;
            sigwait(&signals, &signal);
            if (signal == SIGUSR1) {
                main.post([&app] {
                    if (app) app->raise();
                });
                continue;
            }
            break;
        }
        watchdog.arm(saved);
        main.post([&] {
            statusTimer.reset();
            if (model) model->terminate();
            saved = true;
            main.stop();
        });
    });
    main.run();
    waiter.join();

    statusTimer.reset();
    // The window goes before the model it shows; the watcher node and the port mapping go with the
    // model; the ratings written before the end and the settings reach their files.
    app.reset();
    changes.reset();
    model.reset();
    return finishRun(*files, *settings, specials, watchdog);
}

} // namespace rovanserver
