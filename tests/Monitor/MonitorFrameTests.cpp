// The window frame's plain values: the sidebar's sections, rows, counts, badges and tooltips over
// the fixture packs, the header pill, and the TV mode table of columns and full-screen requests.
#include "Monitor/MonitorFrame.hpp"

#include "tests/Monitor/RiderFixtures.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using monitor::Pane;
using monitor::SidebarRow;
using monitor::SidebarSection;
using monitor::TvChange;
using Trailing = monitor::SidebarRow::Trailing;
using rovantest::row;

namespace {

// The fixture packs: Harbour (1 Harbour Crit, 2 Coast Road), Uplands (3 Moor Loop, 4 Grand Moor,
// 5 Tops Climb), Old Town (6 Town Walls).
class MonitorFrameTest : public testing::Test {
protected:
    static void SetUpTestSuite() { rovantest::loadFixturePacks(); }
};

// One line per row: indentation for a course, the title, the symbol, the trailing part.
std::vector<std::string> lines(const SidebarSection& section) {
    std::vector<std::string> out;
    const auto line = [](const SidebarRow& r, const std::string& indent) {
        std::string text = indent + r.title + " [" + r.symbol + "]";
        switch (r.trailing) {
        case Trailing::none:
            break;
        case Trailing::count:
            text += " " + std::to_string(r.count);
            break;
        case Trailing::live:
            text += " LIVE";
            break;
        case Trailing::bots:
            text += " bots " + std::to_string(r.count);
            break;
        }
        if (!r.pane) text += " (no tag)";
        return text;
    };
    for (const auto& r : section.rows) {
        out.push_back(line(r, ""));
        for (const auto& child : r.children)
            out.push_back(line(child, "  "));
    }
    return out;
}

TEST_F(MonitorFrameTest, EmptyNetworkShowsZeroCountsNoBadgeAndEveryMapGroupExpandable) {
    const auto sections = monitor::sidebar({}, {}, false, 0);
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[0].title, "Rovan network");
    EXPECT_EQ(lines(sections[0]),
              (std::vector<std::string>{"Overview [gauge.with.dots.needle.67percent]", "Live race [tv]",
                                        "Riders (0) [person.3.fill]", "Races (0) [flag.checkered]",
                                        "Records [trophy]", "Network [point.3.connected.trianglepath.dotted]",
                                        "Network map [circle.hexagongrid]", "Ledger [books.vertical]",
                                        "Activity [list.bullet.rectangle]"}));
    EXPECT_EQ(sections[1].title, "Run");
    EXPECT_EQ(lines(sections[1]), std::vector<std::string>{"Your bots [cpu]"});
    EXPECT_EQ(sections[2].title, "Maps");
    const std::string course = " [point.bottomleft.forward.to.point.topright.scurvepath] ";
    EXPECT_EQ(lines(sections[2]),
              (std::vector<std::string>{"Harbour [map] 0 (no tag)", "  Harbour Crit" + course + "0",
                                        "  Coast Road" + course + "0", "Uplands [map] 0 (no tag)",
                                        "  Moor Loop" + course + "0", "  Grand Moor" + course + "0",
                                        "  Tops Climb" + course + "0", "Old Town [map] 0 (no tag)",
                                        "  Town Walls" + course + "0"}));
    // The tags: each named pane, and a course pane per course.
    EXPECT_EQ(sections[0].rows[2].pane, Pane::riders);
    EXPECT_EQ(sections[2].rows[0].children[1].pane, Pane::course(2));
    // The group tooltips count their courses.
    EXPECT_EQ(sections[2].rows[0].tooltip, "Harbour: 2 courses");
    EXPECT_EQ(sections[2].rows[2].tooltip, "Old Town: 1 course");
    EXPECT_TRUE(sections[2].rows[0].disclosure);
}

TEST_F(MonitorFrameTest, CountsBadgesAndGroupsWithoutCourses) {
    const std::vector<monitor::RiderRow> riders{row("a", 1, 1),  row("b", 1, 2),   row("c", 4, 1),
                                                row("d", 70, 1), row("e", 200, 1), row("f", 201, 1)};
    monitor::RaceView race;
    race.riders = {riders[0]};
    const auto sections = monitor::sidebar(riders, {race}, true, 3);
    EXPECT_EQ(sections[0].rows[1].trailing, Trailing::live) << "a race runs";
    // Its riders all finished and gone: still a race to list, no longer live.
    race.riders.clear();
    race.standings.resize(15);
    const auto finished = monitor::sidebar(riders, {race}, true, 3);
    EXPECT_NE(finished[0].rows[1].trailing, Trailing::live);
    EXPECT_EQ(finished[0].rows[3].title, "Races (1)");
    EXPECT_EQ(sections[0].rows[2].title, "Riders (6)");
    EXPECT_EQ(sections[0].rows[3].title, "Races (1)");
    EXPECT_EQ(lines(sections[1]), std::vector<std::string>{"Your bots [cpu] bots 3"});

    const auto& maps = sections[2].rows;
    ASSERT_EQ(maps.size(), 5u);
    EXPECT_EQ(maps[0].count, 2);
    EXPECT_EQ(maps[0].children[0].count, 2);
    EXPECT_EQ(maps[1].count, 1);
    EXPECT_EQ(maps[1].children[1].count, 1);
    // A map file this server lacks and the courses it doesn't know: rows that cannot be chosen.
    EXPECT_EQ(lines(SidebarSection{"", {maps[3], maps[4]}}),
              (std::vector<std::string>{"Map file 70 [doc] 1 (no tag)",
                                        "Other maps [questionmark.folder] 2 (no tag)"}));
    EXPECT_EQ(maps[3].tooltip,
              "A map file a rider added. This server hasn't got it, so it can't show its courses.");
    EXPECT_EQ(maps[4].tooltip, "Courses this server doesn't know.");
    EXPECT_FALSE(maps[3].disclosure);
}

TEST_F(MonitorFrameTest, BotsPillAndPaneTitles) {
    using rovancore::BotEngine;
    struct Case {
        BotEngine::State state;
        std::int64_t bots;
        monitor::StatusPill pill;
    };
    for (const auto& c : {Case{BotEngine::State::stopped(), 0, {"watching", false}},
                          Case{BotEngine::State::failed("no keys"), 4, {"watching", false}},
                          Case{BotEngine::State::preparing("Getting ready"), 0, {"running 0 bots", true}},
                          Case{BotEngine::State::running(), 12, {"running 12 bots", true}}}) {
        EXPECT_EQ(monitor::statusPill(monitor::botsActive(c.state), c.bots), c.pill) << c.pill.text;
        const auto run = monitor::sidebar({}, {}, monitor::botsActive(c.state), c.bots)[1].rows[0];
        EXPECT_EQ(run.trailing, c.pill.running ? Trailing::bots : Trailing::none) << "no count while stopped";
    }
    // Paused, the pill says the panes are held, with bots or without.
    for (const bool bots : {false, true}) {
        const auto held = monitor::statusPill(bots, 12, true);
        EXPECT_TRUE(held.paused);
        EXPECT_EQ(held.text, "paused: the panes are not updating");
    }
    EXPECT_EQ(monitor::paneTitle(Pane::course(250), 0, 0), "Course 250");
    EXPECT_EQ(monitor::paneSymbol(Pane::course(250)), monitor::courseSymbol);
    EXPECT_EQ(monitor::paneTitle(Pane::riders, 2000, 0),
              monitor::sidebar(std::vector<monitor::RiderRow>(2000), {}, false, 0)[0].rows[2].title);
}

TEST(MonitorFrame, TvModeSetsTheColumnsAndTogglesFullScreenOnlyWhenItDiffers) {
    using Columns = TvChange::Columns;
    struct Case {
        bool on;
        std::optional<bool> fullScreen; // none: no key or visible window
        TvChange change;
    };
    for (const auto& c : {
             Case{true, false, {Columns::detailOnly, true}},         // enters full screen
             Case{true, true, {Columns::detailOnly, false}},         // already full screen: stays
             Case{false, true, {Columns::both, true}},               // leaves, even if full before TV began
             Case{false, false, {Columns::both, false}},             // nothing to leave
             Case{true, std::nullopt, {Columns::detailOnly, false}}, // no window: columns only
             Case{false, std::nullopt, {Columns::both, false}},
         })
        EXPECT_EQ(monitor::tvChange(c.on, c.fullScreen), c.change)
            << c.on << " " << (c.fullScreen ? int(*c.fullScreen) : -1);
}

} // namespace
