// The fleet form's rules without the toolkit: course ticks, slider rounding, the three steps of
// "Fill every category" and the texts beside the controls.
#include "Monitor/FleetFormRules.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"
#include "tests/Monitor/RiderFixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <string>
#include <vector>

using monitor::GroupTick;
using rovancore::FleetSettings;

namespace {

// The fixture packs: Harbour (harbour-crit, harbour-coast), Uplands (three courses), Old Town.
class FleetFormRulesTest : public testing::Test {
protected:
    static void SetUpTestSuite() { rovantest::loadFixturePacks(); }

    static FleetSettings with(std::vector<std::string> maps) {
        FleetSettings fleet;
        fleet.maps = std::move(maps);
        return fleet;
    }
    // The ids in catalogue order that are among `ids`.
    static std::vector<std::string> catalogued(const std::vector<std::string>& ids) {
        // Walks the catalogue rather than ids, so the result has the catalogue's order, lists a
        // repeated id once and leaves out ids the catalogue lacks.
        std::vector<std::string> out;
        for (const auto& id : rovancore::MapLibrary::multiplayerIDs())
            if (std::find(ids.begin(), ids.end(), id) != ids.end()) out.push_back(id);
        return out;
    }
};

TEST_F(FleetFormRulesTest, TickingKeepsCatalogueOrderAndNeverEmptiesTheMaps) {
    const auto& all = rovancore::MapLibrary::multiplayerIDs();
    // With only two ids, second and last would be the same course.
    ASSERT_GE(all.size(), 3u);
    const std::string first = all[0], second = all[1], last = all.back();

    // Ticking puts the list in catalogue order and drops what is no multiplayer map.
    auto ticked = monitor::tick(with({last, "downloaded-map", second}), first, true);
    ASSERT_TRUE(ticked);
    EXPECT_EQ(ticked->maps, catalogued({first, second, last}));

    // Unticking the one course left writes nothing: it stays ticked.
    EXPECT_FALSE(monitor::tick(with({second}), second, false));
    // Unticking an id listed twice drops every copy; ticking it again lists it once.
    auto twice = monitor::tick(with({second, first, second}), second, false);
    // If only one copy were removed, second would still be in the list and its box would stay
    // ticked.
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->maps, std::vector<std::string>{first});
    EXPECT_EQ(monitor::tick(*twice, second, true)->maps, catalogued({first, second}));
    // A downloaded map alone, unticked, still leaves the fleet with it; only a tick drops it.
    EXPECT_FALSE(monitor::tick(with({"downloaded-map"}), "downloaded-map", false));
}

TEST_F(FleetFormRulesTest, AMapsCheckboxSumsItsCourses) {
    // Groups are taken by position: 0 is Harbour with two courses, and 2, used below, is Old Town
    // with one.
    const monitor::MapGroup& harbour = monitor::MapGroups::builtIn().at(0);
    ASSERT_EQ(harbour.courses.size(), 2u);
    const std::string crit = harbour.courses[0]->id, coast = harbour.courses[1]->id;
    EXPECT_EQ(monitor::groupTick(with({crit, coast}), harbour), GroupTick::all);
    EXPECT_EQ(monitor::groupTick(with({coast}), harbour), GroupTick::some);
    // Courses of other maps don't count towards this one, so a fleet that has only those reads as
    // none, not some.
    EXPECT_EQ(monitor::groupTick(with({"uplands-short"}), harbour), GroupTick::none);
    EXPECT_EQ(monitor::groupCountText(with({coast}), harbour), "1 of 2 courses");
    const monitor::MapGroup& oldTown = monitor::MapGroups::builtIn().at(2);
    // The noun follows the total, not the ticked number: "0 of 1 course", but "1 of 2 courses".
    EXPECT_EQ(monitor::groupCountText(with({coast}), oldTown), "0 of 1 course");
}

// Ids the library doesn't know are left out before the names are joined, so a list holding only
// such ids reads like an empty one. Commas part the names, with "and" before the last.
TEST_F(FleetFormRulesTest, CoursePhrase) {
    const auto& all = rovancore::MapLibrary::multiplayerIDs();
    // Dereferences the result of find, so it is meant for catalogue ids and not for "nowhere".
    const auto name = [](const std::string& id) { return rovancore::MapLibrary::find(id)->name; };
    EXPECT_EQ(monitor::coursePhrase({}), "the calendar's busiest");
    EXPECT_EQ(monitor::coursePhrase(std::vector<std::string>{"nowhere"}), "the calendar's busiest");
    EXPECT_EQ(monitor::coursePhrase(std::vector<std::string>{all[0], "nowhere"}), "the " + name(all[0]));
    EXPECT_EQ(monitor::coursePhrase(std::vector<std::string>{all[0], all[1]}),
              "the " + name(all[0]) + " and " + name(all[1]));
    EXPECT_EQ(monitor::coursePhrase(std::vector<std::string>{all[0], all[1], all[2]}),
              "the " + name(all[0]) + ", " + name(all[1]) + " and " + name(all[2]));
}

TEST_F(FleetFormRulesTest, SliderWritesRound) {
    // Shares move in steps of 0.05 with halves going up: 0.325 is 6.5 steps and becomes 7, or
    // 0.35, while 0.324 is 6.48 steps and becomes 6, or 0.3. The comparison allows a few units in
    // the last place, since a multiple of 0.05 need not equal the literal bit for bit.
    EXPECT_DOUBLE_EQ(monitor::womenShareOf(0.325), 0.35);
    EXPECT_DOUBLE_EQ(monitor::womenShareOf(0.324), 0.3);
    EXPECT_DOUBLE_EQ(monitor::womenShareOf(0.875), 0.9);
    EXPECT_EQ(monitor::ageOf(20.5), 21);
    EXPECT_EQ(monitor::ageOf(20.49), 20);
    EXPECT_EQ(monitor::ageOf(85.0), 85);
    // Halves go up here as well: 2.5 becomes 3, where rounding to even would give 2.
    EXPECT_EQ(monitor::styleWeightOf(2.5), 3.0);
    EXPECT_EQ(monitor::styleWeightOf(0.49), 0.0);
    // A typed count is held to 1 ... maxBots.
    EXPECT_EQ(monitor::typedCount(0), 1);
    EXPECT_EQ(monitor::typedCount(-7), 1);
    EXPECT_EQ(monitor::typedCount(37), 37);
    EXPECT_EQ(monitor::typedCount(1'000'000), FleetSettings::maxBots());
}

TEST_F(FleetFormRulesTest, FillEveryCategoryMakesThreeStepsThenHasNothingLeft) {
    FleetSettings narrow;
    narrow.wkgLow = 2.5;
    narrow.wkgHigh = 3.0;
    EXPECT_FALSE(monitor::fillsEveryCategory(narrow));
    // The steps build on one another: the first lowers the low end from 2.5 to 2.0, the second
    // raises the high end from 3.0 to 4.6, and the third turns even categories on. The last one
    // passes fillsEveryCategory.
    const auto steps = monitor::fillEveryCategory(narrow);
    EXPECT_EQ(steps[0].wkgLow, 2.0);
    EXPECT_EQ(steps[0].wkgHigh, 3.0);
    EXPECT_FALSE(steps[0].evenCategories);
    EXPECT_EQ(steps[1].wkgHigh, 4.6);
    EXPECT_FALSE(steps[1].evenCategories);
    EXPECT_EQ(steps[2].evenCategories, true);
    EXPECT_TRUE(monitor::fillsEveryCategory(steps[2]));

    // A range of 1.8 to 5.0 goes past 2.0 and 4.6 at both ends and still counts as full, so here
    // the even switch alone decides.
    FleetSettings wide;
    wide.evenCategories = true;
    wide.wkgLow = 1.8;
    wide.wkgHigh = 5.0;
    EXPECT_TRUE(monitor::fillsEveryCategory(wide));
    wide.evenCategories = false;
    EXPECT_FALSE(monitor::fillsEveryCategory(wide));
}

TEST_F(FleetFormRulesTest, TextsBesideTheControls) {
    // Locale-free numbers, whatever the C locale.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // If this locale is not installed, setlocale returns null and changes nothing, and the
    // expectations still hold. The old name was copied into a string first, because this call may
    // overwrite the buffer it came from.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    FleetSettings fleet;
    EXPECT_EQ(monitor::wkgText(2.0), "2.0 W/kg");
    // 4.25 is exact in binary and so a true tie, which goes to the even digit: 4.2, not 4.3.
    EXPECT_EQ(monitor::wkgText(4.25), "4.2 W/kg");
    EXPECT_EQ(monitor::turnoutText(0.7), "70%");
    EXPECT_EQ(monitor::turnoutText(0.05), "5%");
    // Absent optional fields read as their defaults; stored ones are read clamped.
    EXPECT_EQ(monitor::womenText(fleet), "30% \u00B7 " + std::to_string(monitor::womenCount(fleet)));
    fleet.womenShare = 1.4;
    EXPECT_EQ(monitor::womenText(fleet).substr(0, 4), "100%");
    fleet.womenShare = -0.2;
    EXPECT_EQ(monitor::womenText(fleet), "0% \u00B7 0");
    // An unset limit reads as 48. Stored values are held to 1 ... 96, so 500 below reads as 96 and
    // 0 as 1.
    EXPECT_EQ(monitor::fillLimitText(fleet), "48 fill bots at once");
    fleet.fillMax = 500;
    EXPECT_EQ(monitor::fillLimitText(fleet), "96 fill bots at once");
    fleet.fillMax = 0;
    EXPECT_EQ(monitor::fillLimitText(fleet), "1 fill bots at once");
    // The locale belongs to the whole process, so without this the tests that run later would
    // inherit the German one.
    std::setlocale(LC_ALL, previous.c_str());

    // The "At most" stepper goes off only when filling is stored off.
    EXPECT_TRUE(monitor::fillLimitEnabled(fleet));
    fleet.fillRaces = true;
    EXPECT_TRUE(monitor::fillLimitEnabled(fleet));
    fleet.fillRaces = false;
    EXPECT_FALSE(monitor::fillLimitEnabled(fleet));

    // The stored count, clamped or not.
    for (const auto& [count, label] : std::vector<std::pair<std::int64_t, std::string>>{
             {1, "Deploy 1 bot"}, {2, "Deploy 2 bots"}, {0, "Deploy 0 bots"}, {5000, "Deploy 5000 bots"}}) {
        // The label shows the stored count as it is: 0 stays 0, although typedCount would turn it
        // into 1. Only 1 takes the singular.
        fleet.count = count;
        EXPECT_EQ(monitor::deployLabel(fleet), label);
    }

    const std::vector<rovancore::BotStyle> slots{rovancore::BotStyle::pace, rovancore::BotStyle::climber,
                                                 rovancore::BotStyle::pace};
    EXPECT_EQ(monitor::styleCount(slots, rovancore::BotStyle::pace), 2);
    EXPECT_EQ(monitor::styleCount(slots, rovancore::BotStyle::sprinter), 0);
}

TEST_F(FleetFormRulesTest, NetworkChoiceAndFooters) {
    // The result is an index into networkChoices: 0 for the test network, 1 for the main one, and
    // no value for a network that is neither.
    EXPECT_EQ(monitor::networkChoice("rovan-test-2"), 0u);
    EXPECT_EQ(monitor::networkChoice("rovan-main-2"), 1u);
    EXPECT_FALSE(monitor::networkChoice("club-night"));
    EXPECT_EQ(monitor::networkChoices()[0].title, "Test network");
    EXPECT_EQ(monitor::networkChoices()[1].title, "Main network");
    EXPECT_EQ(
        monitor::networkFooter("rovan-main-2"),
        "On the main network real riders see your bots (as bots). The monitor watches the same network.");
    // Any other network reads as the test network.
    EXPECT_EQ(monitor::networkFooter("club-night"), monitor::networkFooter("rovan-test-2"));
    EXPECT_EQ(
        monitor::networkFooter("rovan-test-2"),
        "The test network keeps bots away from real riders: start the server with --loopback to ride it "
        "on this computer. The monitor watches the same network.");

    const std::string fill = monitor::fillFooter();
    // Only the passages with numbers are compared, so the rest of the footer can be reworded
    // freely. With 24 riders and 23 bots, one place is left.
    EXPECT_NE(fill.find("this computer makes bots for that race to fill it to 24 riders (30 in the chase)"),
              std::string::npos)
        << fill;
    EXPECT_NE(fill.find("to 12. A full race takes 23 bots"), std::string::npos) << fill;
    // 54 is the exact length of the expected opening, so the number and the text have to change
    // together.
    EXPECT_EQ(monitor::fleetFooter("the Harbour Crit").substr(0, 54),
              "Bots fill the courses you tick, the Harbour Crit first");
}

} // namespace
