// The bots table's cells: the numbers in their fixed forms (under a decimal-comma locale too), the
// lap from 1, the bar's tint and share, the links' tint, the map of a course and the "Doing" cell's
// two lines and hover help.
#include "Monitor/BotCells.hpp"

#include "tests/RovanCore/Maps/FixturePacks.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using monitor::BotColumn;
using monitor::CellTint;
using rovancore::BotActivity;
using rovancore::BotStatus;

namespace {

// The map cell looks a course up in the catalogue, so the fixture packs must be loaded before any
// cells are built. Once for the whole suite is enough, as the tests here just read them.
class BotCellsTest : public testing::Test {
protected:
    static void SetUpTestSuite() { rovantest::loadFixturePacks(); }
};

// Age band, archetype, tactic, place and event are left alone, so a test that needs one sets it
// and the others see the cells' form without it.
BotStatus bot() {
    BotStatus s;
    s.id = "ab12";
    s.shortID = "AB12";
    s.name = "Ada Bot";
    s.flag = "FR";
    s.style = rovancore::BotStyle::climber;
    s.wkg = 3.46;
    s.category = "B";
    s.mapID = "harbour-coast";
    s.mapName = "Coast Road";
    return s;
}

// BotColumn indexes both this table and each row's cells. The enum and the table must therefore
// keep the same order, or texts would land under the wrong titles.
TEST_F(BotCellsTest, ThirteenColumnsWithTheirWidths) {
    ASSERT_EQ(monitor::botColumns.size(), 13u);
    EXPECT_EQ(monitor::botColumns[BotColumn::bot].title, "Bot");
    EXPECT_EQ(monitor::botColumns[BotColumn::links].title, "Links");
    EXPECT_EQ(monitor::botColumns[BotColumn::matches].minWidth, 60);
    EXPECT_EQ(monitor::botColumns[BotColumn::doing].idealWidth, 150);
}

TEST_F(BotCellsTest, NumbersKeepTheirFormInEveryLocale) {
    // The name is copied because a later setlocale call may overwrite the string returned here.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    struct Case {
        double wkg, speed;
        std::int64_t power, lap;
        const char *wkgText, *speedText, *powerText, *lapText;
    };
    // The lap cell shows the lap plus one: 4 reads "5", while -3 is held at "1". The largest int64
    // stays as it is, since adding one would overflow. 38.25 is exact in binary, so it is a true
    // tie and goes to the even digit, 38.2; 3.46 is no tie and rounds up to 3.5.
    const Case cases[] = {
        {4, 0, 0, 0, "4.0", "0.0", "0", "1"},              // always one decimal; lap 0 is the first
        {3.46, 38.25, 251, 4, "3.5", "38.2", "251", "5"},  // C's rounding of the exact value
        {2.0, 41.0, 1200, -3, "2.0", "41.0", "1200", "1"}, // never below lap 1
        {2.0, 41.0, 1200, std::numeric_limits<std::int64_t>::max(), "2.0", "41.0", "1200",
         "9223372036854775807"},
    };
    // Rows are added in the order of the cases, so shown[i] can be checked against cases[i].
    std::vector<BotStatus> rows;
    for (const Case& c : cases) {
        BotStatus s = bot();
        s.wkg = c.wkg;
        s.speedKph = c.speed;
        s.power = c.power;
        s.lap = c.lap;
        rows.push_back(s);
    }
    const auto shown = monitor::botCells(rows);
    // The cells were formatted under the German locale; it is put back before the first check that
    // could fail.
    std::setlocale(LC_ALL, saved.c_str());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const auto& cells = shown[i].cells;
        EXPECT_EQ(cells[BotColumn::wkg].text, c.wkgText);
        EXPECT_EQ(cells[BotColumn::kmh].text, c.speedText);
        EXPECT_EQ(cells[BotColumn::watts].text, c.powerText);
        EXPECT_EQ(cells[BotColumn::lap].text, c.lapText) << c.lap;
    }
}

TEST_F(BotCellsTest, IdentityStyleAgeAndPlace) {
    BotStatus s = bot();
    // Markup in a name reaches the cell unchanged, neither escaped nor stripped.
    s.name = "<b>x</b><img src=x.png>";
    auto cells = monitor::botCells({s}).front();
    EXPECT_EQ(cells.key, "ab12");
    EXPECT_EQ(cells.name, "<b>x</b><img src=x.png>") << "as sent";
    // Each country letter becomes its regional indicator, counted from U+1F1E6 for A: F is 5
    // further on, U+1F1EB, and R is 17 further on, U+1F1F7. The pair displays as one flag.
    EXPECT_EQ(cells.flag, "\U0001F1EB\U0001F1F7");
    EXPECT_EQ(cells.shortID, "AB12");
    EXPECT_EQ(cells.cells[BotColumn::style].text, "Climber");
    EXPECT_EQ(cells.styleSymbol, "mountain.2.fill");
    EXPECT_EQ(cells.cells[BotColumn::cat].text, "B");
    EXPECT_EQ(cells.cells[BotColumn::age].text, "\u2014") << "no age band";
    // The map's name is looked up from mapID, while the course text is the mapName the bot itself
    // reports.
    EXPECT_EQ(cells.cells[BotColumn::map].text, "Harbour");
    EXPECT_EQ(cells.cells[BotColumn::course].text, "Coast Road");

    s.ageBand = rovancore::AgeBand::forties;
    // With an id the catalogue doesn't know, the lookup finds nothing and the map cell stays
    // blank. The course cell still has a text, because it needs no lookup.
    s.mapID = "nowhere";
    s.mapName = "Somewhere Loop";
    cells = monitor::botCells({s}).front();
    EXPECT_EQ(cells.cells[BotColumn::age].text, "40\u201349");
    EXPECT_EQ(cells.cells[BotColumn::map].text, "") << "a course the catalogue lacks";
    EXPECT_EQ(cells.cells[BotColumn::course].text, "Somewhere Loop");
}

TEST_F(BotCellsTest, MatchesAndLinksTints) {
    struct Case {
        double matches;
        double share;
        CellTint tint;
    };
    // The bar's share is held between 0 and 1, so 1.5 fills it and -1 empties it. A NaN compares
    // false with everything and needs its own way to 0. The tint turns at the low end: 0.2 is
    // still pink and 0.25 already yellow.
    const Case cases[] = {
        {0.2, 0.2, CellTint::pink}, {0.25, 0.25, CellTint::yellow}, {1, 1, CellTint::yellow},
        {1.5, 1, CellTint::yellow}, {-1, 0, CellTint::pink},        {std::nan(""), 0, CellTint::pink},
    };
    for (const Case& c : cases) {
        BotStatus s = bot();
        s.matches = c.matches;
        const auto cells = monitor::botCells({s}).front();
        EXPECT_DOUBLE_EQ(cells.matches, c.share) << c.matches;
        EXPECT_EQ(cells.cells[BotColumn::matches].tint, c.tint) << c.matches;
    }
    BotStatus s = bot();
    // No links at all is greyed as secondary; with links the cell turns green.
    s.links = 0;
    EXPECT_EQ(monitor::botCells({s}).front().cells[BotColumn::links],
              (monitor::RiderCell{"0", CellTint::secondary}));
    s.links = 3;
    EXPECT_EQ(monitor::botCells({s}).front().cells[BotColumn::links],
              (monitor::RiderCell{"3", CellTint::green}));
}

TEST_F(BotCellsTest, DoingLinesAndHelp) {
    struct Case {
        BotActivity activity;
        bool fill;
        std::optional<rovancore::RaceTactic> tactic;
        std::optional<std::int64_t> place;
        std::optional<std::string> event;
        const char *first, *second;
    };
    // The first line joins up to three parts with middle dots: "Fill", what the bot is doing, and
    // its place. A tactic replaces the activity's name, so a racing bot that sits in reads
    // "Sitting in" and not "Racing". The second line is the event, dropped when it would merely
    // repeat the bot's own activity.
    const Case cases[] = {
        {BotActivity::freeRide, false, {}, {}, {}, "Free ride", ""},
        {BotActivity::freeRide, false, {}, {}, "Going to crit race", "Free ride", "Going to crit race"},
        {BotActivity::racing, true, rovancore::RaceTactic::sitIn, 2, "Harbour Crit Race",
         "Fill \u00B7 Sitting in \u00B7 P2", "Harbour Crit Race"},
        {BotActivity::finished, false, {}, 7, "Finished", "Finished \u00B7 P7", ""}, // same as the activity
        {BotActivity::group, false, {}, {}, "Racing", "Group ride", "Racing"}, // another activity's text
        {BotActivity::pen, true, {}, {}, {}, "Fill \u00B7 In the pen", ""},
    };
    for (const Case& c : cases) {
        BotStatus s = bot();
        s.activity = c.activity;
        s.fill = c.fill;
        s.tactic = c.tactic;
        s.place = c.place;
        s.event = c.event;
        const auto cells = monitor::botCells({s}).front();
        EXPECT_EQ(cells.cells[BotColumn::doing].text, c.first);
        EXPECT_EQ(cells.doingDetail, c.second) << c.first;
        // The base bot has no archetype, and the hover help has nothing else to describe.
        EXPECT_EQ(cells.doingHelp, "") << "no archetype, no help";
    }
    BotStatus s = bot();
    s.archetype = rovancore::BotArchetype::diesel;
    // The expected text takes the blurb from the same function as the product code, so rewording a
    // blurb doesn't break this test; the "Diesel: " in front is what it pins down.
    EXPECT_EQ(monitor::botDoingHelp(s), "Diesel: " + rovancore::blurb(rovancore::BotArchetype::diesel));
}

} // namespace
