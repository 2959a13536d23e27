// The fleet form's category and age spreads off screen, fed from the model's fleet and a fake
// engine's bots: what shows and hides, the rows' hover help, and the drawings against their goldens.
#include "Monitor/UI/AgeSpread.hpp"
#include "Monitor/UI/CategorySpread.hpp"
#include "Monitor/UI/Colours.hpp"
#include "tests/Monitor/WatchedModel.hpp"
#include "tests/MonitorUI/UiTesting.hpp"

#include <QApplication>
#include <QLabel>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using rovancore::AgeBand;
using rovancore::BotActivity;
using rovancore::BotStatus;

namespace {

// The id is made from the category, the activity's number and whether there is a band, not which
// band. Two bots that agree in all three would share an id, so the fleet below gives each bot its
// own pair of category and activity.
BotStatus live(const char* category, BotActivity activity, std::optional<AgeBand> band) {
    BotStatus bot;
    bot.id = std::string(category) + std::to_string(static_cast<int>(activity)) + (band ? "y" : "n");
    bot.category = category;
    bot.activity = activity;
    bot.ageBand = band;
    return bot;
}

class BotSpreadsUiTest : public rovantest::WatchedModelTest {
protected:
    BotSpreadsUiTest() { make(); }

    // Three courses on two maps, and five bots out: three in B (two of them in a race), two in C.
    void deployFleet() {
        // The order matters: deployBots() has the model make its engine, so engines.back() is
        // valid only after it. The statuses are then set on the fake before followEngine() lets
        // the model take them in.
        rovancore::FleetSettings fleet = model->fleet();
        fleet.count = 37;
        fleet.maps = {"uplands-short", "harbour-coast", "harbour-crit"};
        model->setFleet(fleet);
        model->deployBots();
        engines.back()->fake.run("rovan-test-2");
        engines.back()->fake.setStatuses(
            {live("B", BotActivity::pen, AgeBand::under30), live("B", BotActivity::racing, AgeBand::under30),
             live("B", BotActivity::freeRide, AgeBand::forties),
             live("C", BotActivity::group, AgeBand::over70), live("C", BotActivity::finished, std::nullopt)});
        model->followEngine(true, false);
    }

    // Palette, width and height are fixed because the result is compared with a stored picture.
    // The events are processed so that layout and polish are done before the caller grabs the
    // widget.
    template <class Spread> void draw(Spread& spread, int height) {
        spread.setPalette(monitor::Colours::darkPalette());
        spread.setAutoFillBackground(true);
        spread.resize(360, height);
        spread.show();
        QApplication::processEvents();
    }
};

TEST_F(BotSpreadsUiTest, CategorySpreadOfAFleetOnThreeCourses) {
    deployFleet();
    monitor::CategorySpread spread;
    spread.setValues(model->fleet(), model->fleet().categoryPreview(), model->myBots());
    draw(spread, 200);

    // Row 0 is Cat A, whose three bots fall one to each course, grouped by map. The tooltip is
    // held as rich text, so the expected text goes through the same conversion.
    EXPECT_EQ(spread.row(0).toolTip(),
              Qt::convertFromPlainText(
                  QStringLiteral("Harbour: Harbour Crit 1, Coast Road 1 \u00B7 Uplands: Moor Loop 1")));
    EXPECT_TRUE(spread.liveLine(0).isHidden());
    // A bot in the pen counts as in the race along with the one racing, while the free rider is
    // only out. In Cat C below, the finished bot is still out but no longer in a race, so no race
    // is named.
    EXPECT_EQ(spread.liveLine(1).text(), QStringLiteral("3 out now \u00B7 2 in a Cat B race"));
    EXPECT_FALSE(spread.liveLine(1).isHidden());
    EXPECT_EQ(spread.liveLine(2).text(), QStringLiteral("2 out now"));
    EXPECT_TRUE(spread.liveLine(3).isHidden());
    ASSERT_EQ(spread.mapLines().size(), 2u);
    // These add up to 12 of the 37 bots, which leaves 25 for the two Harbour courses.
    EXPECT_EQ(spread.mapLines()[1]->text(), QStringLiteral("Uplands: Moor Loop A 1 B 4 C 4 D 3"));
    EXPECT_TRUE(spread.warning().isHidden()) << "every category has bots";
    uitest::expectMatchesGolden(spread.grab().toImage(), "category-spread");

    // Stopped, on one course, in one category: the map lines and live lines go, the warning comes.
    model->stopBots();
    rovancore::FleetSettings narrow = model->fleet();
    narrow.count = 3;
    // With both ends at 3.5 W/kg all three bots land in Cat B. The copied fleet still names three
    // courses, but so few bots are put on one.
    narrow.wkgLow = narrow.wkgHigh = 3.5;
    model->setFleet(narrow);
    spread.setValues(model->fleet(), model->fleet().categoryPreview(), model->myBots());
    EXPECT_TRUE(spread.mapLines().empty());
    EXPECT_TRUE(spread.liveLine(1).isHidden());
    EXPECT_EQ(spread.row(1).toolTip(), Qt::convertFromPlainText(QStringLiteral("Harbour: Harbour Crit 3")));
    EXPECT_FALSE(spread.warning().isHidden());
    EXPECT_EQ(spread.warning().text(),
              QStringLiteral("No bots in Cat A, Cat C, Cat D: those races will have only people in them. "
                             "Widen the range (2.0 to 4.6 W/kg reaches all four)."));
}

// The count of 0 stays in a local copy and is handed straight to the widget, without passing
// through setFleet() or the model.
TEST_F(BotSpreadsUiTest, CategorySpreadOfNoBotsDrawsFourStubsAndTheWarning) {
    rovancore::FleetSettings none = model->fleet();
    none.count = 0;
    monitor::CategorySpread spread;
    spread.setValues(none, none.categoryPreview(), {});
    draw(spread, 150);
    // The first 38 characters end at the colon, so only the list of categories is compared here.
    EXPECT_EQ(spread.warning().text().left(38), QStringLiteral("No bots in Cat A, Cat B, Cat C, Cat D:"));
    uitest::expectMatchesGolden(spread.grab().toImage(), "category-spread-empty");
}

TEST_F(BotSpreadsUiTest, AgeSpreadWithAndWithoutBotsOut) {
    deployFleet();
    monitor::AgeSpread spread;
    spread.setValues(model->fleet().agePreview(), model->myBots());
    draw(spread, 64);
    // Five bots are out but the bands add up to 4: the finished bot has no age band and is counted
    // in none.
    EXPECT_EQ(spread.outNow().text(),
              QStringLiteral("Out now: U30 2 30\u201339 0 40\u201349 1 50\u201359 0 60\u201369 0 70+ 1"));
    EXPECT_FALSE(spread.outNow().isHidden());
    uitest::expectMatchesGolden(spread.grab().toImage(), "age-spread");

    // A band without planned bots is grey; with none out the line goes.
    spread.setValues({{AgeBand::thirties, 2}}, {});
    // Index 0 is the band under 30, which the preview does not mention and which must read 0
    // rather than stay blank. Index 1 is the thirties, with 2 planned, and so keeps the primary
    // colour.
    EXPECT_EQ(spread.count(0).text(), QStringLiteral("0"));
    EXPECT_EQ(spread.count(0).palette().color(QPalette::WindowText), monitor::Colours::secondary());
    EXPECT_EQ(spread.count(1).palette().color(QPalette::WindowText), monitor::Colours::primary());
    EXPECT_TRUE(spread.outNow().isHidden());
}

} // namespace
