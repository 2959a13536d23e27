// The category and age spreads over the fixture library's calendar: the bars' shares, the
// breakdown per map and course, the live lines, the warning with each of its five hints, and the
// age columns with the line of bots out now.
#include "Monitor/BotSpreads.hpp"

#include "RovanCore/Courses/MapLibrary.hpp"
#include "tests/RovanCore/Maps/FixturePacks.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using monitor::categorySpread;
using rovancore::AgeBand;
using rovancore::BotActivity;
using rovancore::BotStatus;
using rovancore::FleetSettings;
using Cat = rovancore::RiderCategory;
using Preview = std::map<Cat, std::int64_t>;

namespace {

// The setup runs before every test, not once per suite, so none of them starts from the map
// library as an earlier one left it. The breakdown texts depend on exactly which courses the
// library holds.
class BotSpreadsTest : public testing::Test {
protected:
    void SetUp() override {
        rovantest::loadFixturePacks();
        rovancore::MapLibrary::removeDownloaded();
    }
};

// The default range, 2.0 to 4.2 W/kg, reaches from Cat D into Cat A. The maps are left at their
// default, which gives a single course.
FleetSettings fleetOf(std::int64_t count, double low = 2.0, double high = 4.2) {
    FleetSettings fleet;
    fleet.count = count;
    fleet.wkgLow = low;
    fleet.wkgHigh = high;
    return fleet;
}

// The category is given as the letter a live bot reports, and the spread has to match it to its
// own rows. A band left out means the bot's age isn't known.
BotStatus live(const char* category, BotActivity activity, std::optional<AgeBand> band = {}) {
    BotStatus bot;
    bot.category = category;
    bot.activity = activity;
    bot.ageBand = band;
    return bot;
}

// Takes the preview from the fleet itself, so the warning follows from the W/kg range and count as
// it would for real settings.
std::string warningOf(const FleetSettings& fleet) {
    return categorySpread(fleet, fleet.categoryPreview(), {}).warning;
}

// The fixed middle of every warning, between the list of categories and the hint.
const std::string people = ": those races will have only people in them. ";

TEST_F(BotSpreadsTest, HintPicksOneOfFiveSentences) {
    struct Case {
        std::vector<Cat> uncovered;
        std::int64_t count;
        const char* hint;
    };
    // The range is looked at first. With both A and D uncovered it must widen; with A alone of the
    // two the top must rise, and with D alone the bottom must drop, whatever the count. When both
    // ends are covered, the fleet's size decides: four bots could cover four categories if shared
    // evenly, but three can't, so more are needed.
    const Case cases[] = {
        {{Cat::a, Cat::b, Cat::c, Cat::d}, 0, "Widen the range (2.0 to 4.6 W/kg reaches all four)."},
        {{Cat::a, Cat::d}, 24, "Widen the range (2.0 to 4.6 W/kg reaches all four)."},
        {{Cat::a}, 24, "Raise Strongest above 4.0 W/kg."},
        {{Cat::a, Cat::b}, 24, "Raise Strongest above 4.0 W/kg."},
        {{Cat::c, Cat::d}, 24, "Lower Weakest below 2.5 W/kg."},
        {{Cat::b}, 4, "Share them evenly between categories."},
        {{Cat::b, Cat::c}, 200, "Share them evenly between categories."},
        {{Cat::b}, 3, "Add bots."},
        {{Cat::c}, 0, "Add bots."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(monitor::categoryHint(c.uncovered, c.count), c.hint)
            << c.uncovered.size() << " " << c.count;
}

TEST_F(BotSpreadsTest, WarningNamesTheUncoveredCategoriesOfRealSettings) {
    // No bots at all: four faint stubs, every category named, the widening hint.
    const auto empty = categorySpread(fleetOf(0), {}, {});
    // With nothing planned the largest category is 0 as well, so the share has to come out as 0
    // and not as 0 divided by 0.
    for (const auto& row : empty.rows) {
        EXPECT_EQ(row.planned, 0);
        EXPECT_EQ(row.share, 0);
    }
    // Rows run from A to D in a fixed order, so an index stands for the same category in every
    // test here.
    EXPECT_EQ(empty.rows[0].badge, "CAT A");
    EXPECT_EQ(empty.rows[3].badge, "CAT D");
    EXPECT_EQ(empty.warning, "No bots in Cat A, Cat B, Cat C, Cat D" + people +
                                 "Widen the range (2.0 to 4.6 W/kg reaches all four).");

    // The range 2.6 to 3.9 misses both ends: it starts above D's limit of 2.5 and stops short of
    // the 4.0 that A needs. The next two fleets each miss one end.
    EXPECT_EQ(warningOf(fleetOf(24, 2.6, 3.9)),
              "No bots in Cat A, Cat D" + people + "Widen the range (2.0 to 4.6 W/kg reaches all four).");
    EXPECT_EQ(warningOf(fleetOf(24, 2.0, 3.8)),
              "No bots in Cat A" + people + "Raise Strongest above 4.0 W/kg.");
    EXPECT_EQ(warningOf(fleetOf(24, 2.6, 4.4)),
              "No bots in Cat D" + people + "Lower Weakest below 2.5 W/kg.");
    EXPECT_EQ(warningOf(fleetOf(24, 2.0, 4.6)), "") << "every category covered";

    // Only B uncovered: by the fleet's size.
    const Preview noB{{Cat::a, 1}, {Cat::c, 1}, {Cat::d, 1}};
    // The preview is written by hand to leave out B while A and D are covered, so the hint can't
    // blame the range. The fleet supplies just the count, with 4 and 3 on either side of the
    // change.
    EXPECT_EQ(categorySpread(fleetOf(4), noB, {}).warning,
              "No bots in Cat B" + people + "Share them evenly between categories.");
    EXPECT_EQ(categorySpread(fleetOf(3), noB, {}).warning, "No bots in Cat B" + people + "Add bots.");
}

TEST_F(BotSpreadsTest, BarsShareTheLargestCategorysWidth) {
    // Bars are measured against the largest category, not the fleet's total. B's 8 is the full
    // width, so A's 2 gives 2/8 = 0.25 and D's 4 gives 0.5. C is left out of the map and must
    // count as 0.
    const auto spread = categorySpread(fleetOf(24), {{Cat::a, 2}, {Cat::b, 8}, {Cat::d, 4}}, {});
    EXPECT_EQ(spread.rows[0].planned, 2);
    EXPECT_DOUBLE_EQ(spread.rows[0].share, 0.25);
    EXPECT_DOUBLE_EQ(spread.rows[1].share, 1);
    EXPECT_EQ(spread.rows[2].planned, 0) << "missing from the preview";
    EXPECT_DOUBLE_EQ(spread.rows[2].share, 0);
    EXPECT_DOUBLE_EQ(spread.rows[3].share, 0.5);
}

TEST_F(BotSpreadsTest, BreakdownPerMapAndCourse) {
    // One course: no lines under the rows, but each row's help names its map and course.
    const FleetSettings one = fleetOf(3);
    // The rest of this part holds for one course only, so the test stops here if the fleet's
    // default ever covers more.
    ASSERT_EQ(one.mapIDs().size(), 1u);
    const auto single = categorySpread(one, one.categoryPreview(), {});
    EXPECT_TRUE(single.mapLines.empty());
    // Three bots can't fill four categories, and a course with none is still listed, with its 0.
    EXPECT_EQ(single.rows[0].help, "Harbour: Harbour Crit 0");
    EXPECT_EQ(single.rows[3].help, "Harbour: Harbour Crit 1");

    // Three courses on two maps: 13, 12 and 12 bots; a line per map, every category of every course.
    FleetSettings three = fleetOf(37);
    // The courses are chosen in a different order from the one expected below, where both Harbour
    // courses stand together ahead of Uplands.
    three.maps = {"uplands-short", "harbour-coast", "harbour-crit"};
    ASSERT_EQ(three.mapIDs().size(), 3u);
    const auto spread = categorySpread(three, three.categoryPreview(), {});
    // A row's help splits that category over the courses. For B the next line gives 5 + 4 + 4 = 13
    // of the 37 bots.
    EXPECT_EQ(spread.rows[0].help, "Harbour: Harbour Crit 1, Coast Road 1 \u00B7 Uplands: Moor Loop 1");
    EXPECT_EQ(spread.rows[1].help, "Harbour: Harbour Crit 5, Coast Road 4 \u00B7 Uplands: Moor Loop 4");
    // Read the other way, each course's letters add up to its share of the fleet: 1 + 5 + 4 + 3 =
    // 13 for Harbour Crit, and 1 + 4 + 4 + 3 = 12 for the other two.
    EXPECT_EQ(spread.mapLines, (std::vector<std::string>{
                                   "Harbour: Harbour Crit A 1 B 5 C 4 D 3 \u00B7 Coast Road A 1 B 4 C 4 D 3",
                                   "Uplands: Moor Loop A 1 B 4 C 4 D 3"}));
}

TEST_F(BotSpreadsTest, LiveLinesCountTheCategorysBotsAndThoseRacing) {
    const std::vector<BotStatus> bots{
        live("B", BotActivity::pen),      live("B", BotActivity::racing), live("B", BotActivity::freeRide),
        live("C", BotActivity::finished), live("C", BotActivity::group),
    };
    // The plan is empty on purpose: the live lines come from the bots alone.
    const auto spread = categorySpread(fleetOf(24), {}, bots);
    EXPECT_EQ(spread.rows[0].live, "");
    // A bot in the pen counts as being in a race, as does one racing, so B has two. Free rides,
    // group rides and finished bots are out on the road but not in a race.
    EXPECT_EQ(spread.rows[1].live, "3 out now \u00B7 2 in a Cat B race");
    EXPECT_EQ(spread.rows[2].live, "2 out now") << "none of them in a race";
    EXPECT_EQ(spread.rows[3].live, "");
}

TEST_F(BotSpreadsTest, AgeColumnsAndTheBotsOutNow) {
    const auto planned = monitor::ageSpread({{AgeBand::thirties, 4}, {AgeBand::over70, 1}}, {});
    // All six bands get a column, in order of age, even where nothing is planned; a band missing
    // from the plan shows 0.
    ASSERT_EQ(planned.columns.size(), 6u);
    EXPECT_EQ(planned.columns[0].title, "U30");
    EXPECT_EQ(planned.columns[0].planned, 0);
    EXPECT_EQ(planned.columns[1].title, "30\u201339");
    EXPECT_EQ(planned.columns[1].planned, 4);
    EXPECT_EQ(planned.columns[5].title, "70+");
    EXPECT_EQ(planned.columns[5].planned, 1);
    EXPECT_EQ(planned.outNow, "") << "no live bots";

    // Once bots are out, the line names every band, including those at 0. Two under 30 and one in
    // the sixties add up to three of the four bots here.
    const std::vector<BotStatus> bots{live("B", BotActivity::pen, AgeBand::under30),
                                      live("B", BotActivity::pen, AgeBand::under30),
                                      live("C", BotActivity::racing, AgeBand::sixties),
                                      live("C", BotActivity::racing)}; // no band: counted nowhere
    EXPECT_EQ(monitor::ageSpread({}, bots).outNow,
              "Out now: U30 2 30\u201339 0 40\u201349 0 50\u201359 0 60\u201369 1 70+ 0");
}

} // namespace
