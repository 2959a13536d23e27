// rovan-serverd as a program, confined to loopback: its command line, a first start in empty
// folders, the end on SIGTERM and SIGINT, and a restart that keeps what the first run saved. The
// activity lines it prints, as a unit.
#include "Monitor/Programs/ServerLines.hpp"
#include "Monitor/Programs/ServerRun.hpp"
#include "RovanJSON/JSON.hpp"
#include "VoverAvu/Archive/ArchiveLog.hpp"
#include "VoverAvu/Crypto/Identity.hpp"
#include "VoverAvu/Support/AtomicFile.hpp"
#include "tests/Common/FaultInjection.hpp"
#include "tests/Common/HeldPort.hpp"
#include "tests/Common/SmallDisk.hpp"
#include "tests/Common/Spawned.hpp"
#include "tests/Common/TempDir.hpp"
#include "tests/Programs/ProgramPaths.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using rovantest::Spawned;
using rovantest::waitForOutput;

namespace {

using rovantest::serverProgram;

mode_t modeOf(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// The server in the folders of `home`, with the program's own environment otherwise.
std::vector<std::string> inHome(const std::filesystem::path& home, std::vector<std::string> arguments) {
    std::vector<std::string> argv{"/usr/bin/env",
                                  "HOME=" + home.string(),
                                  "XDG_CONFIG_HOME=" + (home / "config").string(),
                                  "XDG_DATA_HOME=" + (home / "data").string(),
                                  serverProgram,
                                  "--loopback"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

// Every path below the folder, so that a test can tell nothing was added or taken away.
// Every path under `folder` but the data folder's lock file: a refused start may take the lock
// before it reads the kept files, as every run leaves that file behind.
std::vector<std::filesystem::path> pathsUnder(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.path().filename() != "lock") out.push_back(entry.path());
    return out;
}

std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// Gives how long the child took to end after the signal, and its status.
std::pair<double, std::optional<int>> endWith(Spawned& child, int signal) {
    const auto began = std::chrono::steady_clock::now();
    child.signal(signal);
    const auto status = child.wait(30);
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count(), status};
}

} // namespace

TEST(ServerProgram, HelpAndArgumentErrors) {
    Spawned help({serverProgram, "--help"});
    ASSERT_EQ(help.wait(60), 0);
    EXPECT_NE(help.output().find("Usage: rovan-serverd"), std::string::npos) << help.output();
    // Every launch argument the model and the ledger read.
    for (const char* name :
         {"-bots N", "-deploy-bots", "-status SOURCE", "-pane NAME", "-seed ADDR:PORT", "-snapshot FILE.png",
          "-snapshot-delay S", "-snapshot-every S", "-bot-race-metres M", "-ledger-trust KEYS",
          "-ledger-settle SECONDS", "-ledger-clock-ahead HOURS"})
        EXPECT_NE(help.output().find(std::string("\n  ") + name + " "), std::string::npos) << name;

    // Every settings key, with its quotes as it stands in defaults.json.
    for (const auto& [key, text] : monitor::MonitorModel::settingKeys)
        EXPECT_NE(help.output().find("\n  \"" + std::string(key) + "\" "), std::string::npos) << key;
    EXPECT_NE(help.output().find("\n  --verbose "), std::string::npos);
    // The ranges the settings are checked against, and every tag of the lines it prints.
    for (const char* text :
         {"the relay's budget in megabits a second, 0.1 to 1000", "the watcher's most links, 1 to 100000",
          "the relay's UDP port, 1 to 65535", "\"[limits] \"", "\"[race] \"", "\"[commentary] \"",
          "\"[ledger] \"", "\"[nodes] \"", "\"[server] \""})
        EXPECT_NE(help.output().find(text), std::string::npos) << text;

    Spawned version({serverProgram, "--version"});
    ASSERT_EQ(version.wait(60), 0);
    EXPECT_EQ(version.output(), std::string("rovan-serverd ") + ROVAN_VERSION + "\n");

    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const std::vector<Case> cases{
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--loopback", "-seed", "192.0.2.1:7000"}, "-seed '192.0.2.1:7000' isn't a loopback address"},
        {{"--loopback", "-seed", "nowhere"}, "-seed 'nowhere' isn't a loopback address"},
        // Outside a namespace that a test made, --netns would let the nodes reach any address.
        {{"--netns", "-seed", "192.0.2.1:7000"}, "--netns runs only inside a network namespace of its own"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv{serverProgram};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        Spawned run(argv);
        EXPECT_EQ(run.wait(60), 2) << c.message;
        EXPECT_NE(run.output().find("rovan-serverd: " + c.message), std::string::npos) << run.output();
    }
}

TEST(ServerProgram, FirstStartEndsOnSignalsAndRestartKeepsWhatItSaved) {
    rovantest::TempDir home;
    const auto folder = home.path / "data" / "rovan-server";
    // On loopback the server joins the test network, which the rig rides, and the watcher takes the
    // port after the relay's.
    const std::uint16_t relay = rovantest::writeOwnPorts(home.path);
    ASSERT_NE(relay, 0);
    const std::regex relayLine(R"(\[relay\] UDP )" + std::to_string(relay) + " on rovan-test-2");

    Spawned first(inHome(home.path, {"-status", (home.path / "no-status.json").string()}));
    ASSERT_TRUE(waitForOutput(first, 180, [&](const std::string& out) {
        return std::regex_search(out, relayLine) && out.find("[status] specials: ") != std::string::npos &&
               out.find("[activity] Watching rovan-test-2 on UDP ") != std::string::npos;
    })) << first.output();
    // Every line begins with the UTC time.
    const std::regex stamped(R"(^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z )");
    std::istringstream lines(first.output());
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(std::regex_search(line, stamped)) << line;
    EXPECT_EQ(modeOf(folder), 0700u);
    std::map<std::string, voveravu::Bytes> keys;
    std::map<std::string, std::string> ids;
    for (const char* name : {"identity", "relay-identity"}) {
        const auto read = voveravu::AtomicFile::read(folder / name, 100);
        ASSERT_EQ(read.status, voveravu::FileRead::Status::ok) << name;
        EXPECT_EQ(read.bytes.size(), 40u) << name;
        EXPECT_EQ(modeOf(folder / name), 0600u) << name;
        keys[name] = read.bytes;
        const auto identity = voveravu::Identity::fromExported(read.bytes);
        ASSERT_TRUE(identity) << name;
        ids[name] = identity->shortID();
    }
    EXPECT_NE(keys["identity"], keys["relay-identity"]);
    // Where it keeps its files and who it is; then that on loopback no router is asked (nor is
    // any asked to open the port), and that it is linked with no other server.
    const std::string start = "[server] settings in " +
                              (home.path / "config" / "rovan-server" / "defaults.json").string() +
                              "; data in " + folder.string() + "; watcher " + ids["identity"] + ", relay " +
                              ids["relay-identity"] + "\n";
    const std::regex relayStatus(R"(Z \[relay\] Relay on loopback, UDP )" + std::to_string(relay) +
                                 ": riders on this computer only; no router is asked "
                                 "\u00B7 Carrying 0 of [0-9]+ riders?\n");
    ASSERT_TRUE(waitForOutput(first, 60, [&](const std::string& out) {
        return std::regex_search(out, relayStatus) &&
               out.find("Z [nodes] No other servers or relays linked\n") != std::string::npos;
    })) << first.output();
    EXPECT_NE(first.output().find(start), std::string::npos) << first.output();
    EXPECT_NE(first.output().find("Z [port] On loopback no router is asked\n"), std::string::npos)
        << first.output();
    EXPECT_EQ(first.output().find("router to open"), std::string::npos) << first.output();
    EXPECT_EQ(first.output().find("on your router"), std::string::npos) << first.output();
    // The feed's file is read, and found missing.
    EXPECT_NE(first.output().find("[status] specials: couldn't read"), std::string::npos) << first.output();

    const auto [took, status] = endWith(first, SIGTERM);
    EXPECT_EQ(status, 0) << first.output();
    EXPECT_LE(took, 5.0);
    // The end is told: its cause as the books are saved, then that they are.
    const auto ending = first.output().find("Z [server] SIGTERM: saving the books and stopping\n");
    EXPECT_NE(ending, std::string::npos) << first.output();
    EXPECT_NE(first.output().find("Z [server] stopped: the books are saved\n", ending), std::string::npos)
        << first.output();
    const auto stats = voveravu::AtomicFile::read(folder / "server-stats.json", 1 << 20);
    ASSERT_EQ(stats.status, voveravu::FileRead::Status::ok);
    const auto sinceOf = [](const voveravu::Bytes& bytes) {
        const auto stats = rovancore::JSONValue::parse(bytes);
        const auto* since = stats.find("since");
        return since ? since->asDouble() : -1.0;
    };
    const double since = sinceOf(stats.bytes);
    // An identity left readable by others (a copy, an unpacked backup) is made private again.
    ASSERT_EQ(::chmod((folder / "identity").c_str(), 0644), 0);

    Spawned second(inHome(home.path, {"-status", "off", "-bots", "abc"}));
    ASSERT_TRUE(waitForOutput(second, 180, [&](const std::string& out) {
        return std::regex_search(out, relayLine);
    })) << second.output();
    EXPECT_EQ(second.output().find("[status] specials: "), std::string::npos) << "-status off starts no feed";
    EXPECT_NE(
        second.output().find("rovan-serverd: launch argument -bots 'abc': not a whole number within the "
                             "64-bit range; the fleet keeps its count of 24\n"),
        std::string::npos)
        << second.output();
    const std::string madePrivate = "rovan-serverd: set " + (folder / "identity").string() +
                                    " to mode 0600: it holds a secret and was 0644\n";
    EXPECT_NE(second.output().find(madePrivate), std::string::npos) << second.output();
    EXPECT_EQ(second.output().find("mode 0600", second.output().find(madePrivate) + madePrivate.size()),
              std::string::npos)
        << "one line, for the one file";
    EXPECT_EQ(modeOf(folder / "identity"), 0600u);
    const auto [took2, status2] = endWith(second, SIGINT);
    EXPECT_EQ(status2, 0) << second.output();
    EXPECT_LE(took2, 5.0);
    for (const auto& [name, bytes] : keys)
        EXPECT_EQ(voveravu::AtomicFile::read(folder / name, 100).bytes, bytes) << name;
    const auto stats2 = voveravu::AtomicFile::read(folder / "server-stats.json", 1 << 20);
    EXPECT_EQ(sinceOf(stats2.bytes), since) << "the restart read the statistics of the first run";
}

// SIGHUP (the terminal went) ends the program as SIGTERM does, with the books saved; a reader of its
// output that went away ("rovan-serverd | head -3") never ends it. Here standard output is a pipe
// whose reader is gone before the server starts, so that every line it prints meets a closed pipe:
// the relay's lines come before the watcher's identity is made.
TEST(ServerProgram, HangUpAndAClosedOutputEndWithTheBooksSaved) {
    struct Case {
        std::string what;
        int signal;
        bool readerGone;
    };
    const std::vector<Case> cases{{"hang-up", SIGHUP, false}, {"reader gone", SIGTERM, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rovantest::TempDir home;
        const auto folder = home.path / "data" / "rovan-server";
        ASSERT_NE(rovantest::writeOwnPorts(home.path), 0);
        auto argv = inHome(home.path, {"-status", "off"});
        int pipe[2] = {-1, -1};
        if (c.readerGone) {
            ASSERT_EQ(::pipe(pipe), 0);
            ::close(pipe[0]);
            std::vector<std::string> shell{"/bin/sh", "-c", "exec \"$@\" >&" + std::to_string(pipe[1]), "sh"};
            shell.insert(shell.end(), argv.begin(), argv.end());
            argv = std::move(shell);
        }
        Spawned run(argv);
        if (c.readerGone) ::close(pipe[1]);
        ASSERT_TRUE(waitForOutput(run, 180, [&](const std::string& out) {
            return std::filesystem::exists(folder / "identity") &&
                   (c.readerGone || out.find("[server] ") != std::string::npos);
        })) << run.output();
        const auto [took, status] = endWith(run, c.signal);
        EXPECT_EQ(status, 0) << run.output();
        EXPECT_LE(took, 5.0);
        if (!c.readerGone)
            EXPECT_NE(run.output().find("[server] SIGHUP: saving the books and stopping"), std::string::npos)
                << run.output();
        EXPECT_EQ(voveravu::AtomicFile::read(folder / "server-stats.json", 1 << 20).status,
                  voveravu::FileRead::Status::ok)
            << run.output();
    }
}

// A settings file, data folder, identity or book that exists but cannot be read ends the program
// with status 1 and one line naming it, before anything is written. As root (the CI) permission
// bits stop no read: a folder stands where the file is expected (EISDIR), a file where the data
// folder is (ENOTDIR).
TEST(ServerProgram, UnreadableFilesEndTheStartWithOneLineAndNothingWritten) {
    namespace fs = std::filesystem;
    struct Case {
        std::string what;
        std::string path; // under the home folder
        bool folder;      // a folder in a file's place, else a file in the data folder's place
        std::string reason;
    };
    const std::vector<Case> cases{
        {"identity", "data/rovan-server/identity", true, "read"},
        {"data folder", "data/rovan-server", false, "make the folder"},
        {"race book", "data/rovan-server/records.json", true, "read"},
        {"settings", "config/rovan-server/defaults.json", true, "read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rovantest::TempDir home;
        const fs::path path = home.path / c.path;
        fs::create_directories(path.parent_path());
        if (c.folder)
            fs::create_directories(path);
        else
            ASSERT_FALSE(voveravu::AtomicFile::write(path, voveravu::Bytes{'x'}));
        const auto before = pathsUnder(home.path);

        Spawned run(inHome(home.path, {"-status", "off"}));
        EXPECT_EQ(run.wait(60), 1) << run.output();
        const std::string reason = c.folder ? "Is a directory" : "Not a directory";
        EXPECT_EQ(run.output(), "rovan-serverd: cannot " + c.reason + " " + path.string() + " (" + reason +
                                    "); nothing was written, the server does not start\n");
        EXPECT_EQ(pathsUnder(home.path), before);
        EXPECT_EQ(fs::is_directory(path), c.folder);
    }
}

// The same through the kernel's own errors, which root meets too: strace makes every opening of one
// path fail with EACCES or EIO while the file (or folder) is there and whole.
TEST(ServerProgram, FilesTheKernelWillNotOpenEndTheStartWithOneLine) {
    namespace fs = std::filesystem;
    if (!rovantest::hasProgram(rovantest::stracePath)) GTEST_SKIP() << "strace is not installed";
    struct Case {
        std::string what;
        std::string path; // under the home folder
        std::string error;
        std::string reason;
    };
    const std::vector<Case> cases{
        {"identity", "data/rovan-server/identity", "EACCES", "Permission denied"},
        {"data folder", "data/rovan-server", "EACCES", "Permission denied"},
        {"race book", "data/rovan-server/records.json", "EIO", "Input/output error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rovantest::TempDir home;
        const fs::path folder = home.path / "data" / "rovan-server";
        const fs::path path = home.path / c.path;
        ASSERT_FALSE(voveravu::AtomicFile::write(folder / "identity", voveravu::Bytes(40, 7),
                                                 voveravu::AtomicFile::Access::secret));
        ASSERT_FALSE(voveravu::AtomicFile::write(folder / "records.json", voveravu::Bytes{'{', '}'}));
        const auto before = pathsUnder(home.path);

        std::vector<std::string> argv{rovantest::stracePath,
                                      "-f",
                                      "-qq",
                                      "-o",
                                      "/dev/null",
                                      "-P",
                                      path.string(),
                                      "-e",
                                      "trace=open,openat",
                                      "-e",
                                      "inject=open,openat:error=" + c.error,
                                      "-E",
                                      "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"};
        const auto server = inHome(home.path, {"-status", "off"});
        argv.insert(argv.end(), server.begin(), server.end());
        Spawned run(argv);
        EXPECT_EQ(run.wait(60), 1) << run.output();
        EXPECT_EQ(run.output(), "rovan-serverd: cannot read " + path.string() + " (" + c.reason +
                                    "); nothing was written, the server does not start\n");
        EXPECT_EQ(pathsUnder(home.path), before);
        EXPECT_EQ(voveravu::AtomicFile::read(folder / "identity", 100).bytes, voveravu::Bytes(40, 7));
    }
}

// What a person gets wrong is named at start on standard error, with what is used instead, and the
// server runs on: a settings value of the wrong kind or out of range, a key it does not read, an
// argument it does not know, a pane that is none. A network that is none of the game's stops the
// start before anything is made. A watcher port that is taken is told of, as the relay's is.
TEST(ServerProgram, WrongSettingsAndArgumentsAreNamedAndAStrayNetworkStopsTheStart) {
    {
        rovantest::TempDir home;
        const auto settings = home.path / "config" / "rovan-server" / "defaults.json";
        std::filesystem::create_directories(settings.parent_path());
        std::ofstream(settings) << R"({"monitor.network": "rovan-tset-2"})";
        Spawned run(inHome(home.path, {"-status", "off"}));
        EXPECT_EQ(run.wait(60), 2) << run.output();
        EXPECT_EQ(run.output(),
                  "rovan-serverd: setting \"monitor.network\" in " + settings.string() +
                      " is \"rovan-tset-2\", not one of the networks: \"rovan-main-2\" (the "
                      "game's) or \"rovan-test-2\" (for tests); did you mean \"rovan-test-2\"?; "
                      "the server does not start\n");
        EXPECT_FALSE(std::filesystem::exists(home.path / "data")) << "nothing was made";
    }

    rovantest::TempDir home;
    const auto settings = home.path / "config" / "rovan-server" / "defaults.json";
    std::filesystem::create_directories(settings.parent_path());
    // The relay on a free port; the watcher asks for the one after it, which the test holds.
    const std::uint16_t relay = rovantest::freePortPair();
    ASSERT_NE(relay, 0);
    const rovantest::HeldPort held(static_cast<std::uint16_t>(relay + 1));
    ASSERT_TRUE(held.held());
    std::ofstream(settings)
        << R"({"server.relayPort": )" << relay
        << R"(, "server.relayMbps": 5000, "server.watchLimit": -3, "server.relayPrt": 47001})";
    Spawned run(inHome(home.path, {"-status", "off", "-deploy-bot", "-bots", "40", "-pane", "bogus"}));
    const std::string watching = "[activity] Watching rovan-test-2 on UDP ";
    ASSERT_TRUE(waitForOutput(run, 180, [&](const std::string& out) {
        return out.find(watching) != std::string::npos;
    })) << run.output();
    const std::string in = "rovan-serverd: setting ";
    for (const std::string& line :
         {in + "\"server.relayMbps\" in " + settings.string() +
              " is 5000, not a number from 0.1 to 1000; 1 is used instead\n",
          in + "\"server.relayPrt\" in " + settings.string() +
              " is not one the server reads (\"server.relayPort\" is); it stays in the file and changes "
              "nothing\n",
          in + "\"server.watchLimit\" in " + settings.string() +
              " is -3, not a whole number from 1 to 100000; 2000 is used instead\n",
          std::string(
              "rovan-serverd: launch argument -deploy-bot: not one the server knows (-deploy-bots is); it "
              "is ignored\n"),
          std::string(
              "rovan-serverd: launch argument -pane 'bogus': not a pane (live, riders, races, records, "
              "network, map, ledger, activity, bots); the window shows the overview\n"),
          "[activity] UDP " + std::to_string(relay + 1) +
              " is taken; the watcher takes a port the system chooses\n",
          "[relay] UDP " + std::to_string(relay) + " on rovan-test-2\n"})
        EXPECT_NE(run.output().find(line), std::string::npos) << line << "\n" << run.output();
    // Told once, on standard error only: not again as activity lines.
    EXPECT_EQ(run.output().find("[activity] setting"), std::string::npos) << run.output();
    EXPECT_EQ(run.output().find("[activity] launch argument"), std::string::npos) << run.output();
    EXPECT_EQ(run.output().find(watching + std::to_string(relay + 1)), std::string::npos) << run.output();
    const auto [took, status] = endWith(run, SIGTERM);
    EXPECT_EQ(status, 0) << run.output();
    const auto kept = rovancore::JSONValue::parse(voveravu::AtomicFile::read(settings, 1 << 20).bytes);
    EXPECT_TRUE(kept.find("server.relayPrt")) << "the unknown key stays";
}

// The window's start line says where the window is, and the end names what ended the run: Quit
// from the window sends SIGTERM to the program itself, and is told as Quit.
TEST(ServerEndLines, WhereTheWindowIsAndWhatEndedTheRun) {
    EXPECT_EQ(rovanserver::windowLine(true, true), "[window] in the tray");
    EXPECT_EQ(rovanserver::windowLine(true, false), "[window] open; closing it keeps the server in the tray");
    EXPECT_EQ(rovanserver::windowLine(false, true), "[window] no tray: the window stays the control");
    EXPECT_EQ(rovanserver::endingLine(SIGTERM, true), "[server] Quit: saving the books and stopping");
    EXPECT_EQ(rovanserver::endingLine(SIGINT, false), "[server] SIGINT: saving the books and stopping");
}

// The data folder on a 64 KB tmpfs that fills while the server runs. The ledger's log says so once
// and keeps what a peer sends in memory. A stop on the full disk names the files it could not save
// and ends with status 1, so that a service manager or a script sees the failure. Started again,
// with room once more after a while, the log writes every record that waited, says so once, and
// reads back whole; that stop saves everything and ends with 0.
TEST(ServerProgram, AFullDiskIsToldOnceAndWrittenWhenThereIsRoomAndAFailedStopSaysSo) {
    namespace fs = std::filesystem;
    rovantest::TempDir home;
    rovantest::SmallDisk disk(home.path / "data", "64k");
    if (!disk.ready()) GTEST_SKIP() << disk.why();
    const fs::path folder = home.path / "data" / "rovan-server";
    const fs::path ledger = folder / "Ledger" / "rovan-test-2";
    const std::string logFile = (ledger / "records.log").string();
    const std::uint16_t relay = rovantest::writeOwnPorts(home.path);
    ASSERT_NE(relay, 0);
    const std::string relayPort = std::to_string(relay);
    const std::string refused = "rovan-serverd: could not save " + logFile + ": No space left on device\n";
    // The server up on a disk with room, then a peer's records once it is full: one line, however
    // many records wait. No record is on disk yet, so the log has no page left to take one.
    const auto runAndPublish = [&](Spawned& server, const std::string& key) {
        ASSERT_TRUE(waitForOutput(server, 180, [&](const std::string& out) {
            return out.find("[relay] UDP " + relayPort + " on rovan-test-2") != std::string::npos;
        })) << server.output();
        ASSERT_FALSE(fs::exists(ledger / "records.log") && fs::file_size(ledger / "records.log") > 0);
        disk.fill();
        Spawned publisher({rovantest::peerProgram, "--publish", "--key", (home.path / key).string(), "--seed",
                           "127.0.0.1:" + relayPort, "--name", "Pub"});
        ASSERT_TRUE(
            waitForOutput(server, 180, [&](const std::string& out) { return countOf(out, refused) == 1; }))
            << server.output() << "\npublisher:\n"
            << publisher.output();
        // Long enough for every record to come and for the log to try them again.
        std::this_thread::sleep_for(std::chrono::seconds(12));
        EXPECT_EQ(countOf(server.output(), refused), 1u) << server.output();
    };

    {
        Spawned server(inHome(home.path, {"-status", "off"}));
        runAndPublish(server, "first.key");
        const auto [took, status] = endWith(server, SIGTERM);
        EXPECT_EQ(status, 1) << server.output();
        EXPECT_LE(took, 5.0);
        const std::string out = server.output();
        const auto stopLine =
            out.find("rovan-serverd: not saved at the stop, so what changed since their last "
                     "good save is lost: ");
        ASSERT_NE(stopLine, std::string::npos) << out;
        const std::string named = out.substr(stopLine, out.find('\n', stopLine) - stopLine);
        EXPECT_NE(named.find((folder / "server-stats.json").string()), std::string::npos) << named;
        EXPECT_NE(named.find(logFile), std::string::npos) << named;
        EXPECT_NE(out.find("rovan-serverd: could not save " + (folder / "server-stats.json").string() +
                           ": No space left on device\n"),
                  std::string::npos)
            << out;
    }

    disk.makeRoom();
    Spawned server(inHome(home.path, {"-status", "off"}));
    runAndPublish(server, "second.key");
    disk.makeRoom();
    const std::string caughtUp = "rovan-serverd: saved " + logFile + " again: ";
    ASSERT_TRUE(waitForOutput(server, 30, [&](const std::string& out) {
        return out.find(caughtUp) != std::string::npos;
    })) << server.output();
    std::string line = server.output().substr(server.output().find(caughtUp) + caughtUp.size());
    line = line.substr(0, line.find('\n'));
    const std::regex waitedLine(R"(([0-9]+) records? that waited (is|are) written)");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, waitedLine)) << line;
    const std::size_t waited = std::stoul(match[1]);
    EXPECT_GE(waited, 1u);
    const auto contents = voveravu::ArchiveLog::read(ledger);
    EXPECT_EQ(contents.records.size(), waited);
    std::int64_t good = 0;
    for (const auto& record : contents.records)
        good += static_cast<std::int64_t>(voveravu::ArchiveLog::frameHeader + record.size());
    EXPECT_EQ(contents.bytes, good) << "a torn frame was left in the log";

    const auto [took, status] = endWith(server, SIGTERM);
    EXPECT_EQ(status, 0) << server.output();
    EXPECT_EQ(countOf(server.output(), caughtUp), 1u) << server.output();
    EXPECT_EQ(server.output().find("not saved at the stop"), std::string::npos) << server.output();
    EXPECT_EQ(voveravu::ArchiveLog::read(ledger).records, contents.records);
}

TEST(ServerActivityLines, NewLinesOnceOldestFirstAndAllWhenTheLastFellOff) {
    auto line = [](std::string text) {
        return monitor::LogLine{voveravu::Uuid::random(), 0, "symbol", std::move(text)};
    };
    rovanserver::ActivityLines activity;
    EXPECT_TRUE(activity.follow({}).empty());
    std::vector<monitor::LogLine> log{line("b"), line("a")}; // newest first, as the model keeps it
    EXPECT_EQ(activity.follow(log), (std::vector<std::string>{"[activity] a", "[activity] b"}));
    EXPECT_TRUE(activity.follow(log).empty());
    log.insert(log.begin(), {line("d"), line("c")});
    EXPECT_EQ(activity.follow(log), (std::vector<std::string>{"[activity] c", "[activity] d"}));
    // The capped log lost the last printed line: everything it holds is new.
    const std::vector<monitor::LogLine> capped{line("f"), line("e")};
    EXPECT_EQ(activity.follow(capped), (std::vector<std::string>{"[activity] e", "[activity] f"}));
}

TEST(ServerActivityLines, RidersWhoComeAndGoAreSummedOnceAMinuteUnlessVerbose) {
    const auto line = [](std::string_view symbol, std::string text) {
        return monitor::LogLine{voveravu::Uuid::random(), 0, std::string(symbol), std::move(text)};
    };
    const std::string_view came = monitor::MonitorModel::cameSymbol;
    const std::string_view left = monitor::MonitorModel::leftSymbol;
    // Newest first, as the model keeps it.
    const std::vector<monitor::LogLine> log{line(left, "Ana left"), line("flag.checkered", "Ana finished"),
                                            line(came, "Bo is riding Fell"),
                                            line(came, "Ana is riding Fell")};
    rovanserver::ActivityLines summed("[activity] ", true);
    EXPECT_EQ(summed.follow(log), std::vector<std::string>{"[activity] Ana finished"});
    EXPECT_EQ(summed.ridersLine(), "[activity] In the last minute: 2 riders came, 1 left");
    EXPECT_EQ(summed.ridersLine(), std::nullopt) << "counted once";
    std::vector<monitor::LogLine> more = log;
    more.insert(more.begin(), line(came, "Cy is riding Fell"));
    EXPECT_TRUE(summed.follow(more).empty());
    EXPECT_EQ(summed.ridersLine(), "[activity] In the last minute: 1 rider came, 0 left");

    rovanserver::ActivityLines verbose("[activity] ", false);
    EXPECT_EQ(verbose.follow(log).size(), 4u);
    EXPECT_EQ(verbose.ridersLine(), std::nullopt);

    // rovan-server prints only the ports its nodes took.
    std::vector<monitor::LogLine> ports = log;
    ports.insert(ports.begin(),
                 {line(monitor::MonitorModel::watchingSymbol, "Watching rovan-test-2 on UDP 46882"),
                  line(monitor::MonitorModel::relayingSymbol, "UDP 46881 is taken; relaying on 40001")});
    EXPECT_EQ(rovanserver::ActivityLines::ports().follow(ports),
              (std::vector<std::string>{"[activity] UDP 46881 is taken; relaying on 40001",
                                        "[activity] Watching rovan-test-2 on UDP 46882"}));
}

TEST(ServerRaceLines, LeadersOfEachRaceAndNewCommentaryPerRace) {
    monitor::RaceView race;
    race.title = "Points race · Fell Wall Loop";
    race.riders.resize(4);
    for (const char* name : {"Anna Berg", "Bruno Sala", "Chiara Neri", "Dag Holm"}) {
        rovancore::Standing standing;
        standing.name = name;
        standing.position = static_cast<std::int64_t>(race.standings.size()) + 1;
        race.standings.push_back(standing);
    }
    monitor::RaceView alone;
    alone.title = "Private race";
    alone.riders.resize(1);
    // Everyone finished and left: the standings still hold them.
    monitor::RaceView done = race;
    done.title = "Scratch race · Cat A";
    done.riders.clear();
    EXPECT_EQ(
        rovanserver::raceLines({race, alone, done}),
        (std::vector<std::string>{
            "[race] Points race · Fell Wall Loop: 4 riders; 1. Anna Berg, 2. Bruno Sala, 3. Chiara Neri",
            "[race] Private race: 1 rider",
            "[race] Scratch race · Cat A: 4 riders; 1. Anna Berg, 2. Bruno Sala, 3. Chiara Neri"}));

    auto line = [](std::string text) {
        return monitor::LogLine{voveravu::Uuid::random(), 0, "symbol", std::move(text)};
    };
    rovanserver::CommentaryLines commentary;
    std::map<std::uint64_t, std::vector<monitor::LogLine>> lines{{1, {line("go")}}, {2, {line("off")}}};
    EXPECT_EQ(commentary.follow(lines), (std::vector<std::string>{"[commentary] go", "[commentary] off"}));
    lines[1].insert(lines[1].begin(), line("break"));
    EXPECT_EQ(commentary.follow(lines), (std::vector<std::string>{"[commentary] break"}));
    // A race whose commentary was dropped and comes back is new again.
    const auto kept = lines[2];
    lines.erase(2);
    EXPECT_TRUE(commentary.follow(lines).empty());
    lines[2] = kept;
    EXPECT_EQ(commentary.follow(lines), (std::vector<std::string>{"[commentary] off"}));
}
