// rovan-server as a program. Without a display it names rovan-serverd and exits with status 2,
// unless it renders snapshots (then off screen, for each pane name and for none). Under an X server
// of the test's own (Xvfb, with trayer as the tray host where a test needs a tray): the window maps
// at its size, a hidden start maps it anyway when there is no tray and only puts the icon in the
// tray when there is one, a second start shows the first one's window (starting the watcher) and
// exits, a start of rovan-serverd on the same data folder names the holder and exits with status
// 2, and SIGTERM ends the program with status 0 and its books saved. Under openbox, TV mode makes
// the window full screen and leaving it ends full screen.
#include "VoverAvu/Support/AtomicFile.hpp"
#include "tests/Common/HeldPort.hpp"
#include "tests/Common/SmallDisk.hpp"
#include "tests/Common/Spawned.hpp"
#include "tests/Common/TempDir.hpp"
#include "tests/MonitorUI/UiTesting.hpp"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include <unistd.h>

using rovantest::Spawned;
using rovantest::waitForOutput;

namespace {

using rovantest::HeldPort;

const std::string windowProgram = ROVAN_WINDOW_PROGRAM;
const std::string serverProgram = ROVAN_SERVER_PROGRAM;
const std::string tvWindowProgram = ROVAN_TV_WINDOW_PROGRAM;

std::vector<std::string> with(std::vector<std::string> argv, const std::vector<std::string>& more) {
    argv.insert(argv.end(), more.begin(), more.end());
    return argv;
}

// The X window id of the window titled "Rovan Server" inside trayer's panel in the window tree;
// empty when there is none.
std::string trayIconWindow(const std::string& display) {
    const auto tree = uitest::run("xwininfo -display " + display + " -root -tree").output;
    std::istringstream lines(tree);
    std::string line;
    std::size_t panelDepth = std::string::npos;
    while (std::getline(lines, line)) {
        const std::size_t depth = line.find_first_not_of(' ');
        if (depth == std::string::npos) continue;
        if (line.find("(\"panel\" \"trayer\")") != std::string::npos) {
            panelDepth = depth;
            continue;
        }
        if (panelDepth == std::string::npos) continue;
        if (depth <= panelDepth)
            panelDepth = std::string::npos;
        else if (line.find("\"Rovan Server\"") != std::string::npos)
            return line.substr(depth, line.find(' ', depth) - depth);
    }
    return {};
}

bool iconInTray(const std::string& display) {
    return !trayIconWindow(display).empty();
}

// trayer on the top edge, its panel `tint` (0xRRGGBB), owning the tray selection once it runs;
// null, with a failure saying whether trayer ended and what it said, when no panel shows in 30 s.
std::unique_ptr<Spawned> startTray(const std::string& display, const std::string& tint = {}) {
    std::vector<std::string> argv{"/usr/bin/env",
                                  "DISPLAY=" + display,
                                  "/usr/bin/trayer",
                                  "--edge",
                                  "top",
                                  "--align",
                                  "right",
                                  "--SetDockType",
                                  "true",
                                  "--widthtype",
                                  "pixel",
                                  "--width",
                                  "200",
                                  "--height",
                                  "24"};
    if (!tint.empty()) argv.insert(argv.end(), {"--transparent", "true", "--alpha", "0", "--tint", tint});
    auto tray = std::make_unique<Spawned>(argv);
    std::optional<int> ended;
    if (!waitForOutput(
            *tray, 30,
            [&](const std::string&) {
                ended = tray->wait(0);
                return ended ||
                       uitest::run("xwininfo -display " + display + " -root -tree").output.find("panel") !=
                           std::string::npos;
            }) ||
        ended) {
        ADD_FAILURE() << "trayer's panel didn't show on " << display
                      << (ended ? ": trayer ended with status " + std::to_string(*ended) : " within 30 s")
                      << "; trayer said:\n"
                      << tray->output();
        return nullptr;
    }
    return tray;
}

// Settings that start in the tray, and relay on `relayPort` when given, on ports of their own if not.
void startInTray(const std::filesystem::path& home, std::optional<std::uint16_t> relayPort = {}) {
    const std::string inTray = "\"server.startInMenuBar\": true";
    if (relayPort)
        ASSERT_TRUE(rovantest::writeRelayPort(home, *relayPort, inTray));
    else
        ASSERT_NE(rovantest::writeOwnPorts(home, inTray), 0);
}

} // namespace

TEST(ServerWindow, WithoutDisplayNamesTheHeadlessServerUnlessSnapshotting) {
    rovantest::TempDir home;
    Spawned refused(with(uitest::environment(home.path.string(), ""), {windowProgram, "--loopback"}));
    EXPECT_EQ(refused.wait(60), 2) << refused.output();
    EXPECT_NE(refused.output().find("rovan-serverd"), std::string::npos) << refused.output();
    EXPECT_FALSE(std::filesystem::exists(home.path / "data")) << "nothing started";

    // Each name "-pane" takes, and none, draws its pass off screen: the framed pictures at 1.5 pixels
    // a point (the TV board 1500 points wide, records and ledger 1300, the map 1348), the live and
    // map panes with their second pictures. One program per name, all at once, each in a folder of
    // its own.
    struct Case {
        const char* pane; // none: no "-pane"
        const char* width = nullptr;
        const char* second = nullptr;
    };
    // The riders, races, network and activity panes are drawn as the window shows them, 1300 points
    // wide inside the padding.
    const Case cases[] = {{nullptr},
                          {"live", "2250", "x-records.png"},
                          {"riders", "2022"},
                          {"races", "2022"},
                          {"records", "1950"},
                          {"network", "2022"},
                          {"map", "2022", "x-course.png"},
                          {"ledger", "1950"},
                          {"activity", "2022"},
                          {"bots"}};
    std::vector<std::unique_ptr<rovantest::TempDir>> homes;
    std::vector<std::unique_ptr<Spawned>> programs;
    for (const auto& c : cases) {
        homes.push_back(std::make_unique<rovantest::TempDir>());
        ASSERT_NE(rovantest::writeOwnPorts(homes.back()->path), 0);
        std::vector<std::string> argv{windowProgram,     "--loopback",
                                      "-status",         "off",
                                      "-snapshot",       (homes.back()->path / "x.png").string(),
                                      "-snapshot-delay", "0"};
        if (c.pane) argv.insert(argv.end(), {"-pane", c.pane});
        programs.push_back(
            std::make_unique<Spawned>(with(uitest::environment(homes.back()->path.string(), ""), argv)));
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.pane ? c.pane : "no pane");
        const auto shot = homes[i]->path / "x.png";
        const auto second = homes[i]->path / (c.second ? c.second : "x.png");
        // The pass runs once the model has started; a picture is whole once renamed into place.
        EXPECT_TRUE(waitForOutput(*programs[i], 180, [&](const std::string&) {
            return std::filesystem::exists(shot) && std::filesystem::exists(second);
        })) << programs[i]->output();
        // No window shows, so none is told of; the server's own lines are there.
        EXPECT_EQ(programs[i]->output().find("[window]"), std::string::npos) << programs[i]->output();
        EXPECT_NE(programs[i]->output().find("Z [server] settings in "), std::string::npos)
            << programs[i]->output();
        programs[i]->signal(SIGTERM);
        EXPECT_EQ(programs[i]->wait(30), 0) << programs[i]->output();
        for (const auto& picture : {shot, second}) {
            const auto checked = uitest::run("pngcheck " + uitest::quoted(picture.string()));
            EXPECT_EQ(checked.status, 0) << checked.output;
        }
        if (c.width)
            EXPECT_EQ(uitest::run("identify -format %w " + uitest::quoted(shot.string())).output, c.width);
        if (!c.second)
            for (const char* other : {"x-records.png", "x-course.png"})
                EXPECT_FALSE(std::filesystem::exists(homes[i]->path / other)) << other;
    }

    // A picture that cannot be written is named, with the reason. Qt's own options are Qt's: no
    // line names them as arguments the server does not know.
    rovantest::TempDir shot;
    const auto missing = shot.path / "nonexistent-dir" / "x.png";
    ASSERT_NE(rovantest::writeOwnPorts(shot.path), 0);
    Spawned failing(with(uitest::environment(shot.path.string(), ""),
                         {windowProgram, "--loopback", "-status", "off", "-snapshot", missing.string(),
                          "-snapshot-delay", "0", "-style", "Fusion", "-reverse"}));
    EXPECT_TRUE(waitForOutput(failing, 180, [&](const std::string& out) {
        return out.find("rovan-server: could not write the snapshot " + missing.string() +
                        ": No such file or directory\n") != std::string::npos;
    })) << failing.output();
    EXPECT_EQ(failing.output().find("launch argument"), std::string::npos) << failing.output();
    failing.signal(SIGTERM);
    EXPECT_EQ(failing.wait(30), 0) << failing.output();
}

// A stop that cannot save (its data folder on a 64 KB tmpfs, full by then) names the files on
// standard error and ends with status 1, as rovan-serverd's does. Off screen: no window is needed.
TEST(ServerWindow, AStopThatCannotSaveNamesTheFilesAndEndsWithStatusOne) {
    rovantest::TempDir home;
    rovantest::SmallDisk disk(home.path / "data", "64k");
    if (!disk.ready()) GTEST_SKIP() << disk.why();
    const auto folder = home.path / "data" / "rovan-server";
    const std::string settings = "{\"server.relayPort\": " + std::to_string(HeldPort().port()) + "}";
    ASSERT_FALSE(voveravu::AtomicFile::write(home.path / "config" / "rovan-server" / "defaults.json",
                                             voveravu::Bytes(settings.begin(), settings.end())));
    Spawned window(with(uitest::environment(home.path.string(), ""),
                        {windowProgram, "--loopback", "-status", "off", "-snapshot",
                         (home.path / "x.png").string(), "-snapshot-delay", "3600"}));
    ASSERT_TRUE(waitForOutput(window, 180, [](const std::string& out) {
        return out.find("Z [server] settings in ") != std::string::npos;
    })) << window.output();
    disk.fill();
    window.signal(SIGTERM);
    EXPECT_EQ(window.wait(30), 1) << window.output();
    const std::string stats = (folder / "server-stats.json").string();
    EXPECT_NE(window.output().find("rovan-server: could not save " + stats + ": No space left on device\n"),
              std::string::npos)
        << window.output();
    EXPECT_NE(
        window.output().find("\nrovan-server: not saved at the stop, so what changed since their last good "
                             "save is lost: " +
                             stats),
        std::string::npos)
        << window.output();
}

TEST(UiServerWindow, MapsAt1360By860WithoutTrayEvenHiddenSecondStartsExitAndSigtermSaves) {
    uitest::Xvfb x;
    ASSERT_FALSE(x.display().empty());
    rovantest::TempDir home;
    // Its relay port is taken: it says so and names the port it took, and its watcher's, as
    // rovan-serverd does.
    const HeldPort taken;
    ASSERT_NE(taken.port(), 0);
    startInTray(home.path, taken.port());
    const auto env = uitest::environment(home.path.string(), x.display());
    Spawned first(with(env, {windowProgram, "--loopback"}));
    ASSERT_TRUE(uitest::waitForWindow(x.display(), 120)) << first.output();
    EXPECT_NE(first.output().find("[window] no tray: the window stays the control"), std::string::npos)
        << first.output();
    // Without a window manager the window keeps the size the program asks for.
    const std::string id = uitest::viewableWindow(x.display());
    const auto hints =
        uitest::run("xprop -display " + x.display() + " -id " + id + " WM_NORMAL_HINTS").output;
    EXPECT_NE(hints.find("program specified minimum size: 1024 by 700"), std::string::npos) << hints;
    const auto info = uitest::run("xwininfo -display " + x.display() + " -id " + id).output;
    EXPECT_NE(info.find("Width: 1360\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Height: 860\n"), std::string::npos) << info;

    // A second window program shows the first one's window and exits.
    Spawned second(with(env, {windowProgram, "--loopback"}));
    EXPECT_EQ(second.wait(60), 0) << second.output();
    EXPECT_NE(second.output().find("already running"), std::string::npos) << second.output();
    EXPECT_TRUE(uitest::windowViewable(x.display()));
    // The headless server on the same folder names the holder.
    Spawned headless(with(env, {serverProgram, "--loopback"}));
    EXPECT_EQ(headless.wait(60), 2) << headless.output();
    EXPECT_NE(headless.output().find("is in use by rovan-server (process "), std::string::npos)
        << headless.output();

    // The lines rovan-serverd prints of its start, its relay and the other nodes.
    static const std::regex seats(R"(Z \[relay\] Relay [^\n]* )"
                                  "\u00B7 Carrying 0 of [0-9]+ riders?\n");
    ASSERT_TRUE(waitForOutput(first, 120, [](const std::string& out) {
        return out.find("[relay] UDP") != std::string::npos &&
               out.find("[activity] Watching rovan-test-2 on UDP ") != std::string::npos &&
               std::regex_search(out, seats) &&
               out.find("Z [nodes] No other servers or relays linked\n") != std::string::npos;
    })) << first.output();
    EXPECT_NE(first.output().find("Z [server] settings in " +
                                  (home.path / "config" / "rovan-server" / "defaults.json").string() +
                                  "; data in " + (home.path / "data" / "rovan-server").string() +
                                  "; watcher "),
              std::string::npos)
        << first.output();
    EXPECT_NE(
        first.output().find("[activity] UDP " + std::to_string(taken.port()) + " is taken; relaying on "),
        std::string::npos)
        << first.output();
    first.signal(SIGTERM);
    EXPECT_EQ(first.wait(30), 0) << first.output();
    const auto folder = home.path / "data" / "rovan-server";
    // A hidden start runs the relay only (the watcher waits for the window).
    for (const char* file : {"relay-identity", "server-stats.json"})
        EXPECT_TRUE(std::filesystem::exists(folder / file)) << file;
}

// The window's own help, promising only lines it prints. A start that fails, started from a desktop
// menu with no terminal, is shown in a dialog as well as on standard error: here a data folder that
// the headless server holds. A settings file moved aside at start is shown in a dialog beside the
// window, which runs on.
TEST(UiServerWindow, ItsOwnHelpAndDialogsForAFailedStartAndAFileMovedAside) {
    Spawned help({windowProgram, "--help"});
    ASSERT_EQ(help.wait(60), 0) << help.output();
    EXPECT_EQ(help.output().rfind("Usage: rovan-server [", 0), 0u) << help.output();
    for (const char* absent :
         {"rovan-serverd [", "without a window", "\"[race] \"", "\"[commentary] \"", "--verbose"})
        EXPECT_EQ(help.output().find(absent), std::string::npos) << absent;
    for (const char* present : {"\"[window] \"", "\"[activity] \" (only the lines naming the ports",
                                "  -pane NAME         the pane the window opens on: live, riders, races"})
        EXPECT_NE(help.output().find(present), std::string::npos) << present;

    uitest::Xvfb x;
    ASSERT_FALSE(x.display().empty());
    const auto titled = [&](const std::string& title) {
        return uitest::run("xwininfo -display " + x.display() + " -root -tree")
                   .output.find("\"" + title + "\"") != std::string::npos;
    };
    const auto waitFor = [&](Spawned& program, const std::string& title) {
        return waitForOutput(program, 120, [&](const std::string&) { return titled(title); });
    };
    rovantest::TempDir home;
    startInTray(home.path);
    const auto env = uitest::environment(home.path.string(), x.display());
    Spawned headless(with(env, {serverProgram, "--loopback"}));
    ASSERT_TRUE(waitForOutput(headless, 120, [](const std::string& out) {
        return out.find("[relay] UDP") != std::string::npos;
    })) << headless.output();
    Spawned refused(with(env, {windowProgram, "--loopback"}));
    EXPECT_TRUE(waitFor(refused, "Rovan Server cannot start")) << refused.output();
    EXPECT_NE(refused.output().find("rovan-server: the data folder " +
                                    (home.path / "data" / "rovan-server").string() +
                                    " is in use by rovan-serverd (process "),
              std::string::npos)
        << refused.output();
    // The dialog waits for a person; the program ends when it is closed.
    refused.signal(SIGKILL);
    refused.wait(30);
    headless.signal(SIGTERM);
    EXPECT_EQ(headless.wait(30), 0) << headless.output();

    const auto settings = home.path / "config" / "rovan-server" / "defaults.json";
    std::ofstream(settings) << "{\"server.startInMenuBar\": tru";
    Spawned window(with(env, {windowProgram, "--loopback"}));
    EXPECT_TRUE(waitFor(window, "Rovan Server moved a file aside")) << window.output();
    EXPECT_TRUE(uitest::waitForWindow(x.display(), 120)) << window.output();
    EXPECT_NE(window.output().find("rovan-server: moved " + settings.string()), std::string::npos)
        << window.output();
    window.signal(SIGTERM);
    EXPECT_EQ(window.wait(30), 0) << window.output();
}

// A data folder it cannot write stops the start with the folder and the reason, in a dialog as
// well, for a start from a desktop menu with no terminal.
TEST(UiServerWindow, ADataFolderItCannotWriteIsToldInADialog) {
    rovantest::TempDir home;
    rovantest::SmallDisk disk(home.path / "data", "64k");
    if (!disk.ready()) GTEST_SKIP() << disk.why();
    ASSERT_TRUE(disk.readOnly(true));
    uitest::Xvfb x;
    ASSERT_FALSE(x.display().empty());
    Spawned refused(
        with(uitest::environment(home.path.string(), x.display()), {windowProgram, "--loopback"}));
    EXPECT_TRUE(waitForOutput(refused, 120, [&](const std::string&) {
        return uitest::run("xwininfo -display " + x.display() + " -root -tree")
                   .output.find("\"Rovan Server cannot start\"") != std::string::npos;
    })) << refused.output();
    const std::string folder = (home.path / "data" / "rovan-server").string();
    EXPECT_NE(refused.output().find(folder), std::string::npos) << refused.output();
    EXPECT_NE(refused.output().find("Read-only file system"), std::string::npos) << refused.output();
    // The dialog waits for a person; the program ends when it is closed.
    refused.signal(SIGKILL);
    refused.wait(30);
    EXPECT_TRUE(disk.readOnly(false));
}

// On a 1024 × 768 screen under a window manager the window opens inside the screen, its frame
// included, and asks for no more than the screen, so that maximised it fills it.
TEST(UiServerWindow, OnASmallScreenTheWindowOpensInsideIt) {
    if (!uitest::run("command -v openbox").output.size()) GTEST_SKIP() << "openbox is not installed";
    uitest::Xvfb x("1024x768");
    ASSERT_FALSE(x.display().empty());
    rovantest::TempDir home;
    ASSERT_NE(rovantest::writeOwnPorts(home.path), 0);
    const auto env = uitest::environment(home.path.string(), x.display());
    Spawned manager(with(env, {"/usr/bin/openbox", "--sm-disable"}));
    ASSERT_TRUE(waitForOutput(manager, 30, [&](const std::string&) {
        return uitest::run("xprop -display " + x.display() + " -root _NET_SUPPORTING_WM_CHECK")
                   .output.find("window id") != std::string::npos;
    })) << manager.output();
    Spawned window(with(env, {windowProgram, "--loopback"}));

    // The main window in the tree (openbox puts it in a frame of its own): its id, size and place.
    static const std::regex shown(
        R"re((0x[0-9a-f]+) "Rovan Server": .* ([0-9]+)x([0-9]+)\+-?[0-9]+\+-?[0-9]+ +\+(-?[0-9]+)\+(-?[0-9]+))re");
    static const std::regex extents(
        R"(_NET_FRAME_EXTENTS\(CARDINAL\) = ([0-9]+), ([0-9]+), ([0-9]+), ([0-9]+))");
    std::string id, last;
    const bool inside = waitForOutput(window, 120, [&](const std::string&) {
        const auto tree = uitest::run("xwininfo -display " + x.display() + " -root -tree").output;
        for (std::sregex_iterator it(tree.begin(), tree.end(), shown), end; it != end; ++it) {
            const int w = std::stoi((*it)[2].str()), h = std::stoi((*it)[3].str());
            if (w < 100 || h < 50) continue;
            id = (*it)[1].str();
            const auto frame =
                uitest::run("xprop -display " + x.display() + " -id " + id + " _NET_FRAME_EXTENTS").output;
            std::smatch e;
            if (!std::regex_search(frame, e, extents)) return false;
            const int left = std::stoi(e[1].str()), right = std::stoi(e[2].str()),
                      top = std::stoi(e[3].str()), bottom = std::stoi(e[4].str());
            const int ax = std::stoi((*it)[4].str()), ay = std::stoi((*it)[5].str());
            last = (*it)[0].str() + " frame " + e[0].str();
            return ax - left >= 0 && ay - top >= 0 && ax + w + right <= 1024 && ay + h + bottom <= 768;
        }
        return false;
    });
    EXPECT_TRUE(inside) << last << "\n" << window.output();
    ASSERT_FALSE(id.empty());
    const auto hints =
        uitest::run("xprop -display " + x.display() + " -id " + id + " WM_NORMAL_HINTS").output;
    EXPECT_NE(hints.find("program specified minimum size: 1024 by 700"), std::string::npos) << hints;
    window.signal(SIGTERM);
    EXPECT_EQ(window.wait(30), 0) << window.output();
}

TEST(UiServerWindow, HiddenStartWithTrayShowsOnlyTheIconUntilASecondStartOpensTheWindow) {
    if (!uitest::run("command -v trayer").output.size()) GTEST_SKIP() << "trayer is not installed";
    uitest::Xvfb x;
    ASSERT_FALSE(x.display().empty());
    rovantest::TempDir home;
    const auto tray = startTray(x.display());
    ASSERT_TRUE(tray);
    startInTray(home.path);
    const auto env = uitest::environment(home.path.string(), x.display());
    Spawned first(with(env, {windowProgram, "--loopback"}));
    ASSERT_TRUE(waitForOutput(first, 120, [](const std::string& out) {
        return out.find("[window] in the tray") != std::string::npos &&
               out.find("[relay] UDP") != std::string::npos;
    })) << first.output();
    EXPECT_FALSE(uitest::windowViewable(x.display())) << "a hidden start with a tray shows no window";
    // trayer has taken the icon's window into its panel.
    ASSERT_TRUE(waitForOutput(first, 30, [&](const std::string&) { return iconInTray(x.display()); }))
        << uitest::run("xwininfo -display " + x.display() + " -root -tree").output;
    // The watcher waits for the window: its identity is made when it first starts.
    const auto folder = home.path / "data" / "rovan-server";
    EXPECT_TRUE(std::filesystem::exists(folder / "relay-identity"));
    EXPECT_FALSE(std::filesystem::exists(folder / "identity"));

    // A second start opens the window as "Open Rovan Server" does, and the watcher starts.
    Spawned second(with(env, {windowProgram, "--loopback"}));
    EXPECT_EQ(second.wait(60), 0) << second.output();
    EXPECT_TRUE(uitest::waitForWindow(x.display(), 60)) << first.output();
    EXPECT_TRUE(waitForOutput(first, 60, [&](const std::string&) {
        return std::filesystem::exists(folder / "identity");
    })) << first.output();
    EXPECT_EQ(first.output().find("[window] open"), std::string::npos) << first.output();
    first.signal(SIGTERM);
    EXPECT_EQ(first.wait(30), 0) << first.output();
    EXPECT_NE(first.output().find("[server] SIGTERM: saving the books and stopping"), std::string::npos)
        << first.output();
    EXPECT_NE(first.output().find("[server] stopped: the books are saved"), std::string::npos)
        << first.output();
}

// The icon as the X server shows it in trayer's panel, dark (0x202020) and light (0xe8e8e8): its
// corners are the panel, and its bar and disc stand far off the panel in brightness.
TEST(UiTrayIcon, ShowsOnADarkAndOnALightPanel) {
    if (!uitest::run("command -v trayer").output.size()) GTEST_SKIP() << "trayer is not installed";
    const auto luminance = [](QColor c) { return 0.2126 * c.red() + 0.7152 * c.green() + 0.0722 * c.blue(); };
    for (const auto& [tint, panel] :
         {std::pair{"0x202020", QColor(0x20, 0x20, 0x20)}, std::pair{"0xe8e8e8", QColor(0xe8, 0xe8, 0xe8)}}) {
        SCOPED_TRACE(tint);
        uitest::Xvfb x;
        ASSERT_FALSE(x.display().empty());
        rovantest::TempDir home;
        const auto tray = startTray(x.display(), tint);
        ASSERT_TRUE(tray);
        startInTray(home.path);
        Spawned server(
            with(uitest::environment(home.path.string(), x.display()), {windowProgram, "--loopback"}));
        std::string id;
        ASSERT_TRUE(waitForOutput(server, 120, [&](const std::string&) {
            id = trayIconWindow(x.display());
            return !id.empty();
        })) << server.output();
        const auto shot = (home.path / "icon.png").string();
        QImage icon;
        int far = 0;
        // The icon takes its ink once the tray has placed it: look until it shows.
        const bool shows = waitForOutput(server, 30, [&, &panel = panel](const std::string&) {
            if (uitest::run("import -display " + x.display() + " -window " + id + " " + uitest::quoted(shot))
                    .status != 0)
                return false;
            icon = QImage(QString::fromStdString(shot));
            if (icon.width() < 16 || icon.height() < 16) return false;
            far = 0;
            for (int py = 0; py < icon.height(); ++py)
                for (int px = 0; px < icon.width(); ++px)
                    far += std::abs(luminance(icon.pixelColor(px, py)) - luminance(panel)) > 150;
            return far >= 20;
        });
        EXPECT_TRUE(shows) << far << " pixels far from the panel\n" << server.output();
        ASSERT_FALSE(icon.isNull());
        for (const QPoint corner : {QPoint(0, 0), QPoint(icon.width() - 1, 0)}) {
            const QColor c = icon.pixelColor(corner);
            EXPECT_LT(std::abs(luminance(c) - luminance(panel)), 12)
                << "the panel at the corner: " << c.name().toStdString();
        }
        server.signal(SIGTERM);
        EXPECT_EQ(server.wait(30), 0) << server.output();
    }
}

TEST(UiTvMode, UnderAWindowManagerTheWindowGoesFullScreenAndLeavingEndsIt) {
    if (!uitest::run("command -v openbox").output.size()) GTEST_SKIP() << "openbox is not installed";
    uitest::Xvfb x;
    ASSERT_FALSE(x.display().empty());
    rovantest::TempDir home;
    const auto env = uitest::environment(home.path.string(), x.display());
    Spawned manager(with(env, {"/usr/bin/openbox", "--sm-disable"}));
    // openbox owns the display once the root window names it.
    ASSERT_TRUE(waitForOutput(manager, 30, [&](const std::string&) {
        return uitest::run("xprop -display " + x.display() + " -root _NET_SUPPORTING_WM_CHECK")
                   .output.find("window id") != std::string::npos;
    })) << manager.output();

    Spawned window(with(env, {tvWindowProgram, home.path.string()}));
    std::string id;
    ASSERT_TRUE(waitForOutput(window, 120, [&](const std::string& out) {
        static const std::regex on("tv on (0x[0-9a-f]+)");
        std::smatch found;
        if (!std::regex_search(out, found, on)) return false;
        id = found[1].str();
        return true;
    })) << window.output();
    const auto fullScreen = [&](const std::string&) {
        return uitest::run("xprop -display " + x.display() + " -id " + id + " _NET_WM_STATE")
                   .output.find("_NET_WM_STATE_FULLSCREEN") != std::string::npos;
    };
    EXPECT_TRUE(waitForOutput(window, 30, fullScreen))
        << uitest::run("xprop -display " + x.display() + " -id " + id).output;

    window.signal(SIGUSR1);
    ASSERT_TRUE(waitForOutput(window, 30, [](const std::string& out) {
        return out.find("tv off") != std::string::npos;
    })) << window.output();
    EXPECT_TRUE(waitForOutput(window, 30, [&](const std::string& out) { return !fullScreen(out); }))
        << uitest::run("xprop -display " + x.display() + " -id " + id).output;
    window.signal(SIGTERM);
    EXPECT_EQ(window.wait(30), 0) << window.output();
}
