// What both server programs, rovan-serverd and rovan-server, run beside the model: the status feed's
// follower, the watchdog of the shutdown after a signal, the loopback confinement and the check of
// the data folder's lock.
#pragma once

#include "Monitor/DataFolderLock.hpp"
#include "Monitor/MonitorModel.hpp"
#include "Monitor/Programs/ServerLines.hpp"
#include "Monitor/Programs/ServerOptions.hpp"
#include "RovanCore/Platform/AppFolders.hpp"
#include "VoverAvu/Support/AtomicFile.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>

namespace rovanserver {

// The command line of a server program: its options, or the exit status after printing the help or
// the version (0) or an error with its hint (2, as "program: ...").
std::variant<ServerOptions, int> readCommandLine(int argc, char** argv, const std::string& program);

// Where a program shows why it cannot start, besides standard error: rovan-server, started from a
// desktop menu with no terminal, shows a dialog. Set before anything can refuse the start.
using StartProblemShown = std::function<void(const std::string& message)>;
void showStartProblemsAlso(StartProblemShown shown);

// Ends the program with `status` after telling "program: message" (and showing it as set above).
// Nothing is pending yet; no thread needs a clean end.
[[noreturn]] void refuseStart(const std::string& program, const std::string& message, int status);

// A kept file or folder that exists but cannot be read: starting afresh would replace it, so the
// program ends with status 1 and one line naming it, before anything is written. Nothing is pending
// yet; no thread needs a clean end.
[[noreturn]] void refuseToStart(const std::string& program, const voveravu::UnreadableFile& error);

// The settings, read before the data folder is touched, and the data folder, made when absent:
// either unreadable ends the program as refuseToStart does; a stored network that is none of the
// game's ends it with status 2. Runs before the folder's lock is taken,
// so that a refused start leaves at most the lock file, which any earlier run left there too.
std::shared_ptr<rovancore::Defaults> openSettingsAndDataFolder(const std::string& program,
                                                               const rovancore::AppFolders& folders,
                                                               voveravu::FileLog log);

// Fetches the special events at once and then every 15 minutes, printing each outcome, until
// stopped. Touches nothing of the model.
class SpecialsFollower {
public:
    SpecialsFollower(Printer& printer, bool filesOnly) : printer_(printer), filesOnly_(filesOnly) {}
    ~SpecialsFollower() { stop(); }

    void start(std::string source);
    // Ends the loop; gives false when a fetch still runs after `patience` (the thread is then left
    // to the process's end).
    bool stop(std::chrono::milliseconds patience = std::chrono::milliseconds(1500));

private:
    void follow(const std::string& source);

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
    explicit Watchdog(std::string program) : program_(std::move(program)) {}
    void arm(const std::atomic<bool>& saved);
    void finished();

private:
    const std::string program_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool finished_ = false;
    std::thread thread_;
};

// Nodes that keep to this host: the settings after the model's own, and sockets on 127.0.0.1; the
// test network unless the settings name one, and the watcher on the port after the relay's (see
// loopbackWatcherPort), so that a rig seeded with both reaches both. With `netns` the sockets bind
// every address of the test's network namespace the program runs in instead.
void confineToLoopback(monitor::MonitorModel::Options& options, bool netns = false);
// The port the watcher asks for on loopback: the one after the relay's setting (46882 by default);
// 0 (the system chooses) after 65535. Taken, the system chooses another.
std::uint16_t loopbackWatcherPort(const rovancore::Defaults& settings);

// Adds the signals that end a server program with its books saved (SIGTERM, SIGINT and SIGHUP, the
// end of the terminal) to `signals`, for the caller to block and wait for. SIGPIPE is ignored: a
// closed standard output (a reader such as `head` that went away) never ends the program.
void takeEndSignals(sigset_t& signals);

// The status lines of the end: what ends the run (an end signal by name, or "Quit" from the window)
// as the books are being saved, and the line once they are.
std::string endingLine(int signal, bool quit);
inline constexpr std::string_view endedLine = "[server] stopped: the books are saved";

// rovan-server's line of where its window is as it starts: in the tray (started hidden), or open,
// with or without a tray icon to close it to.
std::string windowLine(bool tray, bool hidden);

// The bot engine of a deployment: the real fleet, filling races as a server when the launch asks.
// On loopback its nodes keep to this host like the model's own (sockets on 127.0.0.1, no hash
// table, no local-network service, no seed hosts or routers) and greet the launch's seeds besides
// the engine's hubs: peer exchange passes on no loopback address, so nothing else would find them.
std::shared_ptr<rovancore::BotEngine> makeBotEngine(const monitor::BotLaunch& launch, bool loopback,
                                                    bool netns = false);

// The model's options for a server program: its main queue, settings, data folder, launch
// arguments, log, printed lines, status feed, file queue and bot engine, kept to loopback when asked.
monitor::MonitorModel::Options
modelOptions(voveravu::WorkQueue& main, std::shared_ptr<rovancore::Defaults> settings,
             const std::filesystem::path& dataFolder, const ServerOptions& options, voveravu::FileLog log,
             Printer& printer, SpecialsFollower& specials, std::shared_ptr<voveravu::WorkQueue> files);

// The exit status after the termination handler: 0 when every file was saved; else 1, after one
// line on standard error naming the files whose last save failed (each has its reason above it).
int stopStatus(const std::string& program, const monitor::MonitorModel& model);

// The end of a run, once the model is gone: the ratings written before the end and the settings
// reach their files, the status feed stops. Gives the exit status, `status`; ends the process at
// once with it when a fetch still runs (its thread must not meet the static destructors).
int finishRun(voveravu::WorkQueue& files, rovancore::Defaults& settings, SpecialsFollower& specials,
              Watchdog& watchdog, int status);

// The data folder's lock as DataFolderLock::take gave it, when taken; none after writing why not
// (who holds the folder, or why it cannot be locked) to standard error as "program: ...".
std::optional<monitor::DataFolderLock> keepDataFolder(monitor::DataFolderLock::Taken taken,
                                                      const std::filesystem::path& folder,
                                                      const std::string& program);

} // namespace rovanserver
