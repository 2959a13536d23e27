// The window end to end: rovan-server --loopback under an X server of the test's own, its relay
// keeping the ledger, watches the scripted rig of 20 riders ride; what its panes draw (read by
// ui_live_window, which is rovan-server reporting its panes' values) shows the rig: the riders
// table lists the rig's riders, the races pane a race with standings, the live board commentary on
// them, the network map the course the rig rides and the ledger pane a ledger that runs and keeps
// the rig's records. The program runs under a German locale, whose decimal comma must not reach the
// riders table's distances.
#include "tests/Common/HeldPort.hpp"
#include "tests/Common/Spawned.hpp"
#include "tests/Common/TempDir.hpp"
#include "tests/MonitorUI/UiTesting.hpp"

#include <QImage>
#include <QRect>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <clocale>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using rovantest::Spawned;
using rovantest::waitForOutput;

namespace {

// The rig's riders (tools/rovan-peer/ScriptRig.cpp).
constexpr std::array<const char*, 20> rigRiders{
    "Anna Berg",  "Bruno Sala", "Chiara Neri", "Dag Holm",    "Elif Kaya",   "Finn Ryan",  "Greta Lund",
    "Hugo Brun",  "Ines Mota",  "Jonas Vik",   "Kaia Strand", "Luca Ferri",  "Mira Novak", "Nils Eke",
    "Olga Sokol", "Pavel Dvor", "Rosa Lima",   "Sven Dahl",   "Tereza Bily", "Ugo Conti"};

// The UDP ports of the window's relay and watcher, which it prints as they start.
struct NodePorts {
    std::string relay, watcher;
};

bool waitForNodePorts(const Spawned& window, NodePorts& ports) {
    return waitForOutput(window, 180, [&](const std::string& out) {
        static const std::regex relay(R"((^|\n)[^\n]*\[relay\] UDP ([0-9]+) on )");
        static const std::regex watcher(R"((^|\n)watcher UDP ([0-9]+))");
        std::smatch r, w;
        if (!std::regex_search(out, r, relay) || !std::regex_search(out, w, watcher)) return false;
        ports = {r[2].str(), w[2].str()};
        return true;
    });
}

// The rig of 20 scripted riders, seeded at the window's relay and watcher.
std::vector<std::string> rigArguments(const NodePorts& ports, int lapSeconds) {
    return {ROVAN_PEER_PROGRAM, "--script",
            "--riders",         "20",
            "--lap-seconds",    std::to_string(lapSeconds),
            "--seed",           "127.0.0.1:" + ports.relay,
            "--seed",           "127.0.0.1:" + ports.watcher};
}

bool namesARigRider(const std::string& text) {
    return std::any_of(rigRiders.begin(), rigRiders.end(),
                       [&](const char* name) { return text.find(name) != std::string::npos; });
}

std::vector<std::string> split(const std::string& text, const std::string& between) {
    std::vector<std::string> parts;
    if (text.empty()) return parts;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(between, from)) != std::string::npos; from = at + between.size())
        parts.push_back(text.substr(from, at - from));
    parts.push_back(text.substr(from));
    return parts;
}

// What the panes have shown so far that the rig explains.
struct Seen {
    bool riders = false, standings = false, commentary = false, course = false, ledger = false;
    std::map<std::string, std::string> last; // each pane's latest line

    bool all() const { return riders && standings && commentary && course && ledger; }

    // The rig rides the courses its "script race" lines name.
    void read(const std::string& window, const std::string& rig) {
        std::vector<std::string> courses;
        static const std::regex race(R"((^|\n)script race [0-9]+ .* on ([^,\n]+), [0-9]+ laps)");
        for (std::sregex_iterator it(rig.begin(), rig.end(), race), end; it != end; ++it)
            courses.push_back((*it)[2].str());

        std::istringstream lines(window);
        std::string line;
        static const std::regex report(R"(^pane ([a-z]+): (.*)$)");
        while (std::getline(lines, line)) {
            std::smatch found;
            if (!std::regex_match(line, found, report)) continue;
            const std::string pane = found[1].str(), values = found[2].str();
            last[pane] = values;
            if (pane == "riders") {
                // Every rig rider in the table, once each, the distance written with a point.
                static const std::regex km(R"([0-9]+\.[0-9])");
                std::vector<std::string> names;
                bool points = true;
                for (const auto& row : split(values, "; ")) {
                    const auto at = row.rfind('=');
                    names.push_back(row.substr(0, at));
                    points = points && at != std::string::npos && std::regex_match(row.substr(at + 1), km);
                }
                riders = riders ||
                         (points && std::all_of(rigRiders.begin(), rigRiders.end(), [&](const char* name) {
                              return std::count(names.begin(), names.end(), name) == 1;
                          }));
            } else if (pane == "races") {
                for (const auto& card : split(values, " | "))
                    standings = standings || (card.find(": ") != std::string::npos &&
                                              namesARigRider(card.substr(card.find(": "))));
            } else if (pane == "live") {
                for (const auto& said : split(values, " / "))
                    commentary = commentary || namesARigRider(said);
            } else if (pane == "map") {
                for (const auto& node : split(values, "; "))
                    for (const auto& ridden : courses)
                        course = course ||
                                 (node.starts_with(ridden + " (") && node.find("rider") != std::string::npos);
            } else if (pane == "ledger") {
                static const std::regex running(R"(running=1 stored=([0-9]+))");
                std::smatch kept;
                ledger = ledger || (std::regex_match(values, kept, running) && std::stoll(kept[1].str()) > 0);
            }
        }
    }
};

} // namespace

TEST(UiLiveRig, EveryPaneShowsWhatTheRigDoes) {
    uitest::Xvfb x;
    ASSERT_FALSE(x.display().empty());
    rovantest::TempDir home;
    ASSERT_NE(rovantest::writeOwnPorts(home.path), 0);
    auto argv = uitest::environment(home.path.string(), x.display());
    // Numbers keep their form under a locale that writes a decimal comma, where it is installed.
    if (const std::string saved = std::setlocale(LC_ALL, nullptr); std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        std::setlocale(LC_ALL, saved.c_str());
        argv.emplace_back("LC_ALL=de_DE.UTF-8");
    }
    for (const char* argument : {ROVAN_LIVE_WINDOW_PROGRAM, "--loopback", "-status", "off"})
        argv.emplace_back(argument);
    Spawned window(argv);

    // The relay (keeping the ledger, as it does by default) and the watcher, which the window's
    // showing starts.
    NodePorts ports;
    ASSERT_TRUE(waitForNodePorts(window, ports)) << window.output();
    EXPECT_TRUE(uitest::waitForWindow(x.display(), 30)) << window.output();

    Spawned rig(rigArguments(ports, 5));
    Seen seen;
    const bool shown = waitForOutput(window, 300, [&](const std::string& out) {
        seen = {};
        seen.read(out, rig.output());
        return seen.all();
    });
    std::string last;
    for (const auto& [pane, values] : seen.last)
        last += "pane " + pane + ": " + values + "\n";
    EXPECT_TRUE(shown) << "riders " << seen.riders << ", standings " << seen.standings << ", commentary "
                       << seen.commentary << ", course " << seen.course << ", ledger " << seen.ledger
                       << "\nlatest:\n"
                       << last << "rig:\n"
                       << rig.output();
    EXPECT_TRUE(uitest::windowViewable(x.display()));

    rig.signal(SIGTERM);
    EXPECT_EQ(rig.wait(30), 0) << rig.output();
    window.signal(SIGTERM);
    EXPECT_EQ(window.wait(30), 0) << window.output();
    EXPECT_TRUE(std::filesystem::exists(home.path / "data" / "rovan-server" / "records.json"));
}

namespace {

// A "shot PANE: ..." line of ui_live_window.
struct Shot {
    std::string pane, size;
    std::vector<QRect> labels, buttons;
    int overlaps = -1, outside = -1, cut = -1;
    std::string cuts; // what is cut, named
};

std::vector<QRect> shotBoxes(const std::string& list) {
    std::vector<QRect> out;
    for (const auto& box : split(list, ";")) {
        const auto n = split(box, ",");
        if (n.size() == 4)
            out.emplace_back(std::stoi(n[0]), std::stoi(n[1]), std::stoi(n[2]), std::stoi(n[3]));
    }
    return out;
}

// The latest shot of each pane in the output from `from` on.
std::map<std::string, Shot> latestShots(const std::string& out, std::size_t from) {
    static const std::regex line(
        R"((^|\n)shot ([a-z]+): size=(\S+) labels=(\S*) buttons=(\S*) overlaps=([0-9]+) outside=([0-9]+) cut=([0-9]+) cuts=([^\n]*))");
    std::map<std::string, Shot> latest;
    const std::string text = out.substr(std::min(from, out.size()));
    for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it) {
        Shot shot{(*it)[2].str(),
                  (*it)[3].str(),
                  shotBoxes((*it)[4].str()),
                  shotBoxes((*it)[5].str()),
                  std::stoi((*it)[6].str()),
                  std::stoi((*it)[7].str()),
                  std::stoi((*it)[8].str()),
                  (*it)[9].str()};
        latest[shot.pane] = std::move(shot);
    }
    return latest;
}

// Pixels of the box unlike its top left one: something was drawn in it.
int drawnIn(const QImage& image, const QRect& box) {
    const QColor corner(image.pixel(box.topLeft()));
    int count = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            count += QColor(image.pixel(x, y)) != corner;
    return count;
}

// The "linked people=N bots=N" lines the window printed after `from`: whether one has at least
// `people` and `bots`, and the last one's figures.
struct Linked {
    bool reached = false;
    int people = 0, bots = 0;
};
Linked linkedAfter(const std::string& out, std::size_t from, int people, int bots) {
    static const std::regex line(R"((^|\n)linked people=([0-9]+) bots=([0-9]+))");
    Linked seen;
    const std::string tail = out.substr(std::min(from, out.size()));
    for (std::sregex_iterator it(tail.begin(), tail.end(), line), end; it != end; ++it) {
        seen.people = std::stoi((*it)[2].str());
        seen.bots = std::stoi((*it)[3].str());
        seen.reached = seen.reached || (seen.people >= people && seen.bots >= bots);
    }
    return seen;
}

} // namespace

// The window at the smallest size (a maximised window on a 1024 × 768 screen is about that), at
// 1100 × 700 and at 1600 × 1000, watching the rig with a fleet of 20 bots: a picture of every pane,
// and in each no label box the canvases compute overlaps another or leaves its canvas, no text,
// control or table is cut by the window's edge, a parent's or its own width (the bots pane's form
// included), and the picture shows each label and button where its box says, inside the frame.
TEST(UiLiveRig, PicturesOfEveryPaneAtEverySizeShowNothingCutOrCovered) {
    constexpr std::array<const char*, 3> sizes{"1024x700", "1100x700", "1600x1000"};
    constexpr std::size_t panes = 11; // every pane ui_live_window shows
    struct Run {
        std::unique_ptr<uitest::Xvfb> x;
        rovantest::TempDir home;
        std::unique_ptr<Spawned> window, rig;
    };
    std::array<Run, sizes.size()> runs;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        Run& run = runs[i];
        run.x = std::make_unique<uitest::Xvfb>();
        ASSERT_FALSE(run.x->display().empty());
        std::filesystem::create_directories(run.home.path / "shots");
        ASSERT_NE(rovantest::writeOwnPorts(run.home.path), 0);
        auto argv = uitest::environment(run.home.path.string(), run.x->display());
        argv.emplace_back("UI_LIVE_WINDOW_EVERY_PANE=1");
        argv.emplace_back("UI_LIVE_WINDOW_SHOTS=" + (run.home.path / "shots").string());
        argv.emplace_back(std::string("UI_LIVE_WINDOW_SIZE=") + sizes[i]);
        for (const char* argument :
             {ROVAN_LIVE_WINDOW_PROGRAM, "--loopback", "-status", "off", "-deploy-bots", "-bots", "20"})
            argv.emplace_back(argument);
        run.window = std::make_unique<Spawned>(argv);
    }
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        Run& run = runs[i];
        NodePorts ports;
        ASSERT_TRUE(waitForNodePorts(*run.window, ports)) << run.window->output();
        run.rig = std::make_unique<Spawned>(rigArguments(ports, 20));
    }
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        SCOPED_TRACE(sizes[i]);
        Run& run = runs[i];
        // Once the riders table lists the rig, a round of every pane.
        std::size_t from = std::string::npos;
        std::map<std::string, Shot> latest;
        const bool round = waitForOutput(*run.window, 300, [&](const std::string& out) {
            if (from == std::string::npos) {
                Seen seen;
                seen.read(out, run.rig->output());
                if (!seen.riders) return false;
                from = out.size();
            }
            latest = latestShots(out, from);
            return latest.size() >= panes;
        });
        EXPECT_TRUE(round) << latest.size() << " panes shot\n" << run.window->output();
        bool courseLabelled = false;
        for (const auto& [pane, shot] : latest) {
            SCOPED_TRACE(pane);
            EXPECT_EQ(shot.size, sizes[i]);
            EXPECT_EQ(shot.overlaps, 0);
            EXPECT_EQ(shot.outside, 0);
            EXPECT_EQ(shot.cut, 0) << shot.cuts;
            courseLabelled = courseLabelled || (pane == "course" && !shot.labels.empty());
            const auto file = run.home.path / "shots" / (pane + ".png");
            const auto checked = uitest::run("pngcheck " + uitest::quoted(file.string()));
            EXPECT_EQ(checked.status, 0) << checked.output;
            const QImage image(QString::fromStdString(file.string()));
            ASSERT_FALSE(image.isNull()) << file;
            EXPECT_EQ(std::to_string(image.width()) + "x" + std::to_string(image.height()), sizes[i]);
            for (const auto* list : {&shot.labels, &shot.buttons})
                for (const QRect& box : *list) {
                    EXPECT_TRUE(image.rect().contains(box)) << box.x() << "," << box.y();
                    if (image.rect().contains(box))
                        EXPECT_GT(drawnIn(image, box), 0) << "nothing drawn at " << box.x() << "," << box.y();
                }
        }
        EXPECT_TRUE(courseLabelled) << "the course pane named no rider";
    }
    for (Run& run : runs) {
        run.rig->signal(SIGTERM);
        EXPECT_EQ(run.rig->wait(30), 0) << run.rig->output();
        run.window->signal(SIGTERM);
        EXPECT_EQ(run.window->wait(60), 0) << run.window->output();
    }
}

// The window closed and opened again by a second start: the new watcher greets the riders the
// relay carries and the program's own bots, which greeted only the first watcher, and links with
// all of them again within a minute.
TEST(UiLiveRig, AReopenedWindowSeesTheRigAndTheBotsAgain) {
    constexpr int bots = 4;
    uitest::Xvfb x;
    ASSERT_FALSE(x.display().empty());
    rovantest::TempDir home;
    ASSERT_NE(rovantest::writeOwnPorts(home.path), 0);
    const auto closeFile = home.path / "close-the-window";
    const auto env = uitest::environment(home.path.string(), x.display());
    auto argv = env;
    argv.push_back("UI_LIVE_WINDOW_CLOSE_FILE=" + closeFile.string());
    for (const char* argument :
         {ROVAN_LIVE_WINDOW_PROGRAM, "--loopback", "-status", "off", "-deploy-bots", "-bots", "4"})
        argv.emplace_back(argument);
    Spawned window(argv);

    NodePorts ports;
    ASSERT_TRUE(waitForNodePorts(window, ports)) << window.output();
    Spawned rig(rigArguments(ports, 5));
    const int people = static_cast<int>(rigRiders.size());
    ASSERT_TRUE(waitForOutput(
        window, 400, [&](const std::string& out) { return linkedAfter(out, 0, people, bots).reached; }))
        << "linked " << linkedAfter(window.output(), 0, people, bots).people << " people, "
        << linkedAfter(window.output(), 0, people, bots).bots << " bots\n"
        << window.output();

    std::ofstream(closeFile).put('\n');
    ASSERT_TRUE(waitForOutput(window, 30, [](const std::string& out) {
        return out.find("window closed") != std::string::npos;
    })) << window.output();
    const auto closedAt = window.output().find("window closed");
    ASSERT_TRUE(waitForOutput(window, 30,
                              [&](const std::string& out) {
                                  return out.find("linked people=0 bots=0", closedAt) != std::string::npos;
                              }))
        << "the watcher stops with the window\n"
        << window.output();
    EXPECT_NE(window.output().find("Z [window] closed: the watcher stopped until the window opens again\n"),
              std::string::npos)
        << window.output();
    for (int i = 0; i < 100 && uitest::windowViewable(x.display()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(uitest::windowViewable(x.display()));
    // The riders' and bots' links with the first watcher run out meanwhile.
    std::this_thread::sleep_for(std::chrono::seconds(5));

    auto again = env;
    for (const char* argument : {ROVAN_WINDOW_PROGRAM, "--loopback", "-status", "off"})
        again.emplace_back(argument);
    const auto reopenedAt = window.output().size();
    Spawned second(again);
    EXPECT_EQ(second.wait(60), 0) << second.output();
    EXPECT_TRUE(uitest::waitForWindow(x.display(), 30)) << window.output();
    EXPECT_TRUE(waitForOutput(
        window, 60,
        [&](const std::string& out) { return linkedAfter(out, reopenedAt, people, bots).reached; }))
        << "after the reopen: " << linkedAfter(window.output(), reopenedAt, people, bots).people
        << " people, " << linkedAfter(window.output(), reopenedAt, people, bots).bots << " bots\n"
        << window.output().substr(reopenedAt);

    rig.signal(SIGTERM);
    EXPECT_EQ(rig.wait(30), 0) << rig.output();
    window.signal(SIGTERM);
    EXPECT_EQ(window.wait(30), 0) << window.output();
}
