// The run of rovan-server: the monitor model with its window and tray icon, on Qt's event loop. It takes
// rovan-serverd's command line (with a help of its own), and Qt's own options beside it. Without a display it
// runs only to render snapshots ("-snapshot", on Qt's offscreen platform); otherwise it names rovan-serverd
// and exits with status 2. A thread of its own waits for SIGTERM, SIGINT and SIGHUP (the end, as
// rovan-serverd ends) and SIGUSR1 (a second start asking for the window).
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
#include <QMessageBox>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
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

// A dialog with the message, waited for. Before the program's own application exists, one is made
// for it.
void startProblemDialog(const std::string& message) {
    static int argc = 1;
    static char name[] = "rovan-server";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Rovan Server cannot start"),
                    QString::fromStdString(message), QMessageBox::Close);
    box.exec();
}

// The lines of files moved aside as the settings were read, in a dialog that does not wait.
void movedAsideDialog(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines)
        text += (text.empty() ? "" : "\n\n") + line;
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Rovan Server moved a file aside"),
                                QString::fromStdString(text), QMessageBox::Close);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

std::filesystem::path ownPath(const char* argv0) {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::absolute(argv0) : path;
}

} // namespace

std::vector<std::string> withoutToolkitOptions(const std::vector<std::string>& arguments) {
    // Qt's own, which QApplication takes from the command line; those before the blank take a value.
    static constexpr std::string_view valued[] = {"-platform",      "-platformpluginpath",
                                                  "-platformtheme", "-plugin",
                                                  "-qmljsdebugger", "-qwindowgeometry",
                                                  "-qwindowicon",   "-qwindowtitle",
                                                  "-session",       "-display",
                                                  "-geometry",      "-title",
                                                  "-name",          "-style",
                                                  "-stylesheet",    "-visual"};
    static constexpr std::string_view plain[] = {"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync"};
    std::vector<std::string> out;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        const std::string_view name = argument.substr(0, argument.find('='));
        const bool takesValue = std::find(std::begin(valued), std::end(valued), name) != std::end(valued);
        if (takesValue) {
            if (name.size() == argument.size()) ++i;
            continue;
        }
        if (std::find(std::begin(plain), std::end(plain), argument) != std::end(plain)) continue;
        out.push_back(arguments[i]);
    }
    return out;
}

bool showsDialogs(const char* platform, const char* display, const char* wayland) {
    const std::string_view chosen = platform ? platform : "";
    // Off screen (the snapshots) and the minimal platform have no one to show a dialog to.
    if (chosen == "offscreen" || chosen == "minimal") return false;
    if (!chosen.empty()) return true;
    return (display && *display) || (wayland && *wayland);
}

int runWindow(int argc, char** argv, const WindowStarted& started) {
    const auto commandLine = readCommandLine(argc, argv, program);
    if (const auto* status = std::get_if<int>(&commandLine)) return *status;
    auto options = std::get<ServerOptions>(commandLine);
    // The model reads the rest, and tells of any it does not know.
    options.arguments = withoutToolkitOptions(options.arguments);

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
    // Started from a desktop menu there is no terminal to read standard error on.
    const bool dialogs =
        showsDialogs(std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
    if (dialogs) showStartProblemsAlso(startProblemDialog);

    const auto folders = rovancore::AppFolders::fromEnvironment();
    // What reading the settings logs is a file moved aside, which the window shows as well. The
    // settings keep the log for their saves, which may fail later on their own queue: those lines
    // go to the log only, so the list holds what the start read and nothing after.
    struct MovedAside {
        std::mutex lock;
        std::vector<std::string> lines;
        bool reading = true;
    };
    const auto aside = std::make_shared<MovedAside>();
    const auto settings =
        openSettingsAndDataFolder(program, folders, [&printer, aside](std::string_view line) {
            printer.log(line);
            const std::lock_guard guard(aside->lock);
            if (aside->reading) aside->lines.emplace_back(line);
        });
    std::vector<std::string> movedAside;
    {
        const std::lock_guard guard(aside->lock);
        aside->reading = false;
        movedAside = std::move(aside->lines);
    }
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

    // A dialog of a refused start would have made an application of its own; none was made.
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
    std::atomic<bool> quit = false; // the end came from the window's Quit
    int stopped = 0;                // the exit status the termination handler's saves give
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
        app = std::make_unique<monitor::RovanMonitorApp>(*changes, hidden, [&quit] {
            quit = true;
            ::kill(::getpid(), SIGTERM);
        });
        // Snapshots drawn off screen show no window, so there is no control to tell of.
        if (QGuiApplication::platformName() != QStringLiteral("offscreen"))
            printer.line(windowLine(app->hasTray(), hidden));
        if (dialogs && !movedAside.empty()) movedAsideDialog(movedAside);
        if (started) started(*app, *changes);
    });

    std::thread waiter(
        [&main, &model, &app, &saved, &quit, &stopped, &watchdog, &statusTimer, &printer, signals] {
            int signal = 0;
            for (;;) {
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
            main.post([&, signal] {
                printer.line(endingLine(signal, quit));
                statusTimer.reset();
                if (model) {
                    model->terminate();
                    stopped = stopStatus(program, *model);
                }
                saved = stopped == 0;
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
    if (stopped == 0) printer.line(endedLine);
    return finishRun(*files, *settings, specials, watchdog, stopped);
}

} // namespace rovanserver
