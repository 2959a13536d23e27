// The riders table's cells: every column's text and tint for people, bots and the edge values, the
// same under a decimal-comma locale, and the six gradient bands at their edges.
#include "Monitor/ProfileBands.hpp"
#include "Monitor/RiderCells.hpp"

#include "tests/Monitor/RiderFixtures.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

using monitor::CellTint;
using monitor::RiderCell;
using monitor::RiderCells;
using monitor::RiderColumn;
using monitor::RiderRow;

namespace {

class RiderCellsTest : public testing::Test {
protected:
    // The map and course columns need the packs for names such as "Uplands" and "Moor Loop".
    static void SetUpTestSuite() { rovantest::loadFixturePacks(); }
};

// The base row for the tests below. Several values sit on a formatting or colour edge, so changing
// one here also changes what the edge cases start from.
RiderRow person() {
    RiderRow r = rovantest::row("k1", 3, 12.345, 36.04);
    r.shortID = "K1K1";
    r.name = "Ana";
    r.flag = "🇫🇷";
    r.category = "B";
    r.mode = rovancore::RideMode::freeRide;
    // The state counts laps done, while the table shows the lap being ridden, so 0 appears as 1.
    r.lap = 0;
    r.power = 1234;
    r.wkg = 3.25;
    r.cadence = 88;
    r.grade = 3.26;
    // Exactly on the colour edge: 0.25 is still yellow, and the 0.24 of a later case is pink.
    r.matches = 0.25;
    // This flag and the next two are all true on purpose, so the link column has to choose. Relay
    // wins here, yet clearing linked alone gives "via peers", so linked is decided first.
    r.linked = true;
    r.viaRelay = true;
    r.onLAN = true;
    r.rttMs = 42;
    r.seenAgo = 2.5;
    r.app = "rovan/1.1";
    r.ageBand = rovancore::AgeBand::forties;
    return r;
}

// The column enum is the index into the cells, so the cells must be stored in the order of that
// enum.
RiderCell cell(const RiderCells& cells, RiderColumn::Index column) {
    return cells.cells[column];
}

TEST_F(RiderCellsTest, APersonOnAKnownCourseShowsEveryColumn) {
    const RiderCells c = monitor::riderCells({person()})[0];
    EXPECT_EQ(c.key, "k1");
    EXPECT_EQ(c.flag, "🇫🇷");
    EXPECT_EQ(c.name, "Ana");
    EXPECT_EQ(c.shortID, "K1K1");
    EXPECT_FALSE(c.nameItalic);
    EXPECT_EQ(c.botMark, std::nullopt) << "a person has no cpu mark";
    using C = RiderColumn;
    // A pair with text alone leaves the tint at its default, so the comparison also proves that
    // those cells carry no special colour.
    const std::vector<std::pair<C::Index, RiderCell>> expected{
        {C::cat, {"B"}},
        {C::map, {"Uplands"}},
        {C::course, {"Moor Loop"}},
        {C::riding, {"Free ride"}},
        {C::lap, {"1"}}, // the first lap is lap 1
        {C::km, {"12.3"}},
        {C::kmh, {"36.0"}},
        {C::watts, {"1234"}}, // no group separator
        {C::wkg, {"3.2"}},    // printf's rounding of the binary value 3.25
        {C::rpm, {"88"}},
        {C::grade, {"+3.3%", CellTint::grade}},
        {C::bot, {"person", CellTint::green}},
        {C::age, {"40\u201349"}},
        {C::matches, {"", CellTint::yellow}}, // exactly 0.25
        {C::status, {"", CellTint::secondary}},
        {C::link, {"relay", CellTint::green}}, // relay wins over Wi-Fi
        {C::rtt, {"42 ms"}},
        {C::seen, {"2 s"}}, // %.0f rounds 2.5 to even
        {C::app, {"rovan/1.1", CellTint::secondary}},
    };
    // The titles are indexed by the same enum, so a failure names its column.
    for (const auto& [column, want] : expected)
        EXPECT_EQ(cell(c, column), want) << monitor::riderColumns[column].title;
    // The cell has no text, only a tint; the number itself travels beside the cells.
    EXPECT_EQ(c.matches, 0.25);
    // The grade 3.26 lies from 2 up to 4, which is band 2. The cell says only that it is tinted by
    // grade, and the band is kept here.
    EXPECT_EQ(c.gradeBand, 2u);
}

TEST_F(RiderCellsTest, EdgeValuesBotsAndUnknownCourses) {
    using C = RiderColumn;
    struct Case {
        const char* why;
        // A plain function pointer is enough because the lambdas capture nothing. Each one edits
        // the row it is handed.
        void (*change)(RiderRow&);
        C::Index column;
        RiderCell want;
    };
    const Case cases[] = {
        {"downhill grade", [](RiderRow& r) { r.grade = -4; }, C::grade, {"-4.0%", CellTint::grade}},
        {"flat grade", [](RiderRow& r) { r.grade = 0; }, C::grade, {"+0.0%", CellTint::grade}},
        {"tiny descent", [](RiderRow& r) { r.grade = -0.04; }, C::grade, {"-0.0%", CellTint::grade}},
        {"no RTT", [](RiderRow& r) { r.rttMs.reset(); }, C::rtt, {"—"}},
        {"matches 0.24", [](RiderRow& r) { r.matches = 0.24; }, C::matches, {"", CellTint::pink}},
        {"Wi-Fi", [](RiderRow& r) { r.viaRelay = false; }, C::link, {"Wi-Fi", CellTint::green}},
        {"loopback, though a private address",
         [](RiderRow& r) {
             // Relay has to be off, or it could take the column. onLAN stays true from the base
             // row, so the case shows loopback going before Wi-Fi.
             r.viaRelay = false;
             r.onLoopback = true;
         },
         C::link,
         {"loopback", CellTint::green}},
        {"direct",
         [](RiderRow& r) {
             // With relay and LAN both off and linked still true, what remains is a direct link.
             r.viaRelay = false;
             r.onLAN = false;
         },
         C::link,
         {"direct", CellTint::green}},
        {"not linked", [](RiderRow& r) { r.linked = false; }, C::link, {"via peers", CellTint::secondary}},
        {"no age", [](RiderRow& r) { r.ageBand.reset(); }, C::age, {"—", CellTint::secondary}},
        {"in a race", [](RiderRow& r) { r.race = 9; }, C::riding, {"Free ride", CellTint::yellow}},
        {"lap 4", [](RiderRow& r) { r.lap = 4; }, C::lap, {"5"}},
        // The state's lap counts the laps done: a rider who finished a 3-lap race rode lap 3.
        {"finished after 3 laps",
         [](RiderRow& r) {
             // Without the finished flag a lap of 3 would show as 4. The flag drops the added one,
             // and the next case shows that a finish with 0 laps done still reads 1 rather than 0.
             r.lap = 3;
             r.flags = rovanwire::RiderState::Flags::finished;
         },
         C::lap,
         {"3"}},
        {"finished at the start",
         [](RiderRow& r) { r.flags = rovanwire::RiderState::Flags::finished; },
         C::lap,
         {"1"}},
        {"unknown map file",
         [](RiderRow& r) { r.mapIndex = 70; },
         C::course,
         {"Not known here", CellTint::secondary}},
        {"unknown course",
         [](RiderRow& r) { r.mapIndex = 200; },
         C::course,
         {"Course 200", CellTint::secondary}},
        {"unknown course's map", [](RiderRow& r) { r.mapIndex = 200; }, C::map, {"Other maps"}},
        {"seen 59.6 s ago", [](RiderRow& r) { r.seenAgo = 59.6; }, C::seen, {"60 s"}},
        {"a stranger's bot",
         [](RiderRow& r) { r.isBot = true; },
         C::bot,
         {"Bot · run by ?", CellTint::secondary}},
        {"a bot run by a named operator",
         [](RiderRow& r) {
             r.isBot = true;
             // The operator replaces the "?" of the case before, and the style replaces the plain
             // word "Bot".
             r.botOperator = "AB12";
             r.botStyle = rovancore::BotStyle::climber;
         },
         C::bot,
         {"Climber · run by AB12", CellTint::secondary}},
        {"this server's sprinter",
         [](RiderRow& r) {
             r.isBot = true;
             // For a bot of this server "yours" takes the place of the operator text.
             r.mine = true;
             r.botStyle = rovancore::BotStyle::sprinter;
         },
         C::bot,
         {"Sprinter · yours", CellTint::secondary}},
        {"flags",
         [](RiderRow& r) { r.flags = rovanwire::RiderState::Flags::paused; },
         C::status,
         {"paused", CellTint::secondary}},
    };
    for (const auto& c : cases) {
        // A fresh row for each case keeps one change from leaking into the next. Only the named
        // column is compared.
        RiderRow r = person();
        c.change(r);
        EXPECT_EQ(cell(monitor::riderCells({r})[0], c.column), c.want) << c.why;
    }

    RiderRow mine = person();
    // Ownership picks the colour of the mark: purple for a bot of this server, secondary for one
    // run elsewhere.
    mine.isBot = mine.mine = true;
    EXPECT_EQ(monitor::riderCells({mine})[0].botMark, CellTint::purple);
    RiderRow theirs = person();
    theirs.isBot = true;
    // A hidden name is what turns the name italic; the base row, also checked above, stays
    // upright.
    theirs.nameHidden = true;
    const auto hidden = monitor::riderCells({theirs})[0];
    EXPECT_EQ(hidden.botMark, CellTint::secondary);
    EXPECT_TRUE(hidden.nameItalic);
}

TEST_F(RiderCellsTest, NumbersKeepTheirPointUnderADecimalCommaLocale) {
    // The reference is made under the locale the test starts with, from the same row as the second
    // run.
    const auto before = monitor::riderCells({person()});
    // Copied, since the next setlocale call may overwrite the text behind the returned pointer.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    const auto after = monitor::riderCells({person()});
    // Put back before the comparisons, so the rest of the program does not run with a decimal
    // comma.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(after, before);
    // Equality alone would also hold if both runs wrote a comma, so one text is pinned down.
    EXPECT_EQ(after[0].cells[RiderColumn::km].text, "12.3");
    EXPECT_EQ(monitor::gradeText(-4), "-4.0%");
}

TEST(ProfileBands, SixBandsSplitAtTheirLowerEdges) {
    struct Case {
        double grade;
        std::size_t band;
    };
    // A grade on an edge belongs to the band above it: 3.99 is band 2 and 4 is band 3. The edges
    // are -2, 2, 4, 7 and 10, and the outer bands are open, so -30 and 40 still land in 0 and 5.
    // NaN compares false with every edge and is expected in the last band, which keeps the result
    // a valid index.
    for (const auto& c : {Case{-30, 0}, Case{-2.01, 0}, Case{-2, 1}, Case{1.99, 1}, Case{2, 2}, Case{3.99, 2},
                          Case{4, 3}, Case{6.99, 3}, Case{7, 4}, Case{9.99, 4}, Case{10, 5}, Case{40, 5},
                          Case{std::numeric_limits<double>::quiet_NaN(), 5}})
        EXPECT_EQ(monitor::profileBand(c.grade), c.band) << c.grade;
}

} // namespace
