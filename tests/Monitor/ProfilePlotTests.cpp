// The elevation profile's plot: samples and height range, margins, the runs of one gradient band,
// segment bands, riders (order, size, colour, shape, the selected one's label), the height and
// distance labels and the profile card's figures.
#include "Monitor/ProfilePlot.hpp"

#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Courses/RoadProfile.hpp"
#include "tests/Monitor/RiderFixtures.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

using monitor::ProfilePlot;
using monitor::RiderRow;
using Run = rovancore::RoadProfile::Run;
using SegmentKind = rovancore::RaceSegment::Kind;

namespace {

// Each run is a length in metres followed by a grade in per cent, so {10000, 0.1} climbs 10 m over
// 10 km.
rovancore::RoadProfile road(std::vector<Run> runs) {
    return rovancore::RoadProfile(runs, false);
}

// lapPos goes in as given and may lie beyond the lap's end. The plot wraps it: 9000 on a 4000 m
// lap is drawn at 1000.
RiderRow at(std::string key, double lapPos, double elevation, double grade = 0) {
    RiderRow r = rovantest::row(std::move(key), 1, 0);
    r.lapPos = lapPos;
    r.elevation = elevation;
    r.grade = grade;
    return r;
}

std::vector<std::string> texts(const std::vector<ProfilePlot::Text>& labels) {
    std::vector<std::string> out;
    for (const auto& label : labels)
        out.push_back(label.text);
    return out;
}

} // namespace

TEST(ProfilePlot, DistanceTicksStepWithTheLapLength) {
    struct Case {
        double metres;
        std::vector<std::string> ticks;
    };
    // The step is 0.5 km for laps of 4 and 5 km, 1 km from 5.3 to 12 km and 2 km at 20 km. Only
    // the half-kilometre step prints decimals, and only the zero tick carries the unit. A lap that
    // is no multiple of the step ends on the last whole one: 5300 m stops at "5".
    const std::vector<Case> cases{
        {4000, {"0 km", "0.5", "1.0", "1.5", "2.0", "2.5", "3.0", "3.5", "4.0"}},
        {5000, {"0 km", "0.5", "1.0", "1.5", "2.0", "2.5", "3.0", "3.5", "4.0", "4.5", "5.0"}},
        {5300, {"0 km", "1", "2", "3", "4", "5"}},
        {8000, {"0 km", "1", "2", "3", "4", "5", "6", "7", "8"}},
        {12000, {"0 km", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}},
        {20000, {"0 km", "2", "4", "6", "8", "10", "12", "14", "16", "18", "20"}},
        {7999.9999995, {"0 km", "1", "2", "3", "4", "5", "6", "7", "8"}}, // within a millionth of a km
        {0, {"0 km"}},
    };
    // One road longer than the longest lap tested serves every case, because the ticks follow the
    // lap length passed in and not the profile's own length.
    const auto flat = road({{30000, 0}});
    for (const auto& c : cases) {
        // The fields are lap length, profile, segments, riders, selected rider's key and compact
        // mode; the plot's width and height follow.
        const auto plot = ProfilePlot::make({c.metres, &flat, {}, {}, {}, false}, 638, 190);
        EXPECT_EQ(texts(plot.distanceTicks), c.ticks) << c.metres;
        // An empty list must end the test here, since the next lines index into it.
        ASSERT_FALSE(plot.distanceTicks.empty());
        EXPECT_TRUE(plot.distanceTicks[0].leading);
        EXPECT_DOUBLE_EQ(plot.distanceTicks[0].at.x, 38);
        // The bottom margin is 16 points, which puts the baseline at 174; the labels sit 8 points
        // under it, at 182.
        EXPECT_DOUBLE_EQ(plot.distanceTicks.back().at.y, 190 - 16 + 8);
    }
    const auto plot = ProfilePlot::make({4000, &flat, {}, {}, {}, false}, 638, 190);
    EXPECT_DOUBLE_EQ(plot.distanceTicks[2].at.x, 38 + 150); // 1 km of 4 across 600 points
    EXPECT_FALSE(plot.distanceTicks[2].leading);
}

TEST(ProfilePlot, SamplesMarginsAndHeightRange) {
    const auto flat = road({{10000, 0.1}}); // 10 m of rise: a 30 m range about its middle
    auto full = ProfilePlot::make({10000, &flat, {}, {}, {}, false}, 638, 190);
    // 301 samples make 300 equal steps, about 33.3 m each on this lap.
    ASSERT_EQ(full.samples.size(), 301u);
    EXPECT_DOUBLE_EQ(full.samples.back().s, 10000) << "the last sample keeps the lap's length";
    EXPECT_DOUBLE_EQ(full.hi - full.lo, 30);
    EXPECT_NEAR((full.hi + full.lo) / 2, (full.samples.front().e + full.samples.back().e) / 2, 0.5);
    EXPECT_DOUBLE_EQ(full.left, 38);
    EXPECT_DOUBLE_EQ(full.top, 18);
    EXPECT_DOUBLE_EQ(full.baseline(), 174);
    EXPECT_DOUBLE_EQ(full.y(full.hi), 18);
    // The lowest height is drawn at 92 % of the 156 points between top and baseline, at 161.52, so
    // a strip of about 12.5 points stays filled under the road's lowest point.
    EXPECT_DOUBLE_EQ(full.y(full.lo), 18 + 0.92 * 156);
    EXPECT_EQ(texts(full.heightLabels).size(), 2u);

    // A rider below the road widens the range.
    auto widened = ProfilePlot::make({10000, &flat, {}, {at("a", 10, -200)}, {}, false}, 638, 190);
    // The bound lands exactly on the rider's elevation, with no padding added below.
    EXPECT_DOUBLE_EQ(widened.lo, -200);
    EXPECT_EQ(texts(widened.heightLabels)[1], "-200 m");

    auto compact = ProfilePlot::make({10000, &flat, {}, {}, {}, true}, 200, 34);
    // Compact mode takes 120 steps instead of 300 and gives up the margins, except 2 points at the
    // top.
    EXPECT_EQ(compact.samples.size(), 121u);
    EXPECT_DOUBLE_EQ(compact.left, 0);
    EXPECT_DOUBLE_EQ(compact.top, 2);
    EXPECT_DOUBLE_EQ(compact.baseline(), 34);
    EXPECT_TRUE(compact.heightLabels.empty());
    EXPECT_TRUE(compact.distanceTicks.empty());
}

TEST(ProfilePlot, AreasAreRunsOfOneBandThatMeetOnASample) {
    // Flat, a 6 % climb, a 12 % wall, a descent.
    const auto hilly = road({{1000, 0}, {1000, 6}, {500, 12}, {1500, -5}});
    const auto plot = ProfilePlot::make({4000, &hilly, {}, {}, {}, false}, 638, 190);
    // At least four, not exactly four: samples are 13.3 m apart, so the change of grade at 2500 m
    // falls between two of them, and the test leaves room for extra short areas there.
    ASSERT_GE(plot.areas.size(), 4u);
    EXPECT_EQ(plot.areas.front().band, 1u);
    EXPECT_EQ(plot.areas.back().band, 0u);
    bool steepest = false;
    for (std::size_t i = 0; i < plot.areas.size(); ++i) {
        const auto& polygon = plot.areas[i].polygon;
        // The smallest area has two corners on the baseline and two samples of road above them.
        ASSERT_GE(polygon.size(), 4u);
        EXPECT_DOUBLE_EQ(polygon.front().y, plot.baseline());
        EXPECT_DOUBLE_EQ(polygon.back().y, plot.baseline());
        EXPECT_DOUBLE_EQ(polygon.front().x, polygon[1].x);
        if (i > 0) {
            // Neighbours with equal bands would have been one run, so two in a row mean the
            // grouping failed.
            EXPECT_NE(plot.areas[i].band, plot.areas[i - 1].band);
            EXPECT_DOUBLE_EQ(polygon.front().x, plot.areas[i - 1].polygon.back().x) << "runs share a sample";
        }
        steepest = steepest || plot.areas[i].band == 5;
    }
    EXPECT_TRUE(steepest);
    // Together with the shared samples checked above, these two ends show that the areas cover the
    // whole width without a gap.
    EXPECT_DOUBLE_EQ(plot.areas.front().polygon.front().x, 38);
    EXPECT_DOUBLE_EQ(plot.areas.back().polygon.back().x, 638);
    EXPECT_EQ(plot.outline.size(), 301u);
}

TEST(ProfilePlot, SegmentBandsWithSignsAndAtLeastTwoPointsWide) {
    const auto flat = road({{4000, 0}});
    rovancore::RaceSegment kom{1, SegmentKind::kom, "Col", 1000, 2000};
    rovancore::RaceSegment sprint{2, SegmentKind::sprint, "Line", 3000, 2500}; // ends before it starts
    const auto plot = ProfilePlot::make({4000, &flat, {kom, sprint}, {}, {}, false}, 638, 190);
    ASSERT_EQ(plot.segmentBands.size(), 2u);
    // 1000 m of 4000 across 600 points is 150, plus the left margin of 38. The band's 1000 m are
    // another 150 wide.
    EXPECT_DOUBLE_EQ(plot.segmentBands[0].x, 188);
    EXPECT_DOUBLE_EQ(plot.segmentBands[0].width, 150);
    EXPECT_EQ(plot.segmentBands[0].label, "\u26F0 Col");
    EXPECT_EQ(plot.segmentBands[0].tint, monitor::NamedColour::pink);
    EXPECT_EQ(plot.segmentBands[1].tint, monitor::NamedColour::green);
    EXPECT_DOUBLE_EQ(plot.segmentBands[1].x, 488);
    // Measured from 3000 back to 2500 the width would be -75; it is raised to the minimum of 2 and
    // the band stays at its start.
    EXPECT_DOUBLE_EQ(plot.segmentBands[1].width, 2);
    // U+FE0E after the bolt asks for its text form instead of the colour emoji.
    EXPECT_EQ(plot.segmentBands[1].label, "\u26A1\uFE0E Line");
    const auto compact = ProfilePlot::make({4000, &flat, {kom, sprint}, {}, {}, true}, 200, 34);
    EXPECT_TRUE(compact.segmentBands[0].label.empty());
}

TEST(ProfilePlot, RidersPlacedTintedAndTheSelectedOneLastAndLabelled) {
    const auto flat = road({{4000, 0}});
    using monitor::NamedColour;
    auto bot = at("bot", 1000, 0);
    bot.isBot = true;
    auto racingBot = bot;
    racingBot.key = "racing-bot";
    racingBot.race = 9;
    auto racer = at("racer", 9000, 0); // two laps on: at 1 km
    racer.race = 9;
    auto drafting = at("drafting", 2000, 0, 6.44);
    drafting.flags.insert(rovanwire::RiderState::Flags::drafting);
    drafting.flag = "\U0001F1EB\U0001F1F7";
    // The label has to show the name character for character, markup included, neither escaped nor
    // stripped.
    drafting.name = "<b>x</b><img src=x.png>";
    auto free = at("free", 3000, 0);
    // The selected rider comes first here, so finding it last in the plot proves that it was
    // moved.
    const std::vector<RiderRow> riders{drafting, bot, racingBot, racer, free};

    const auto plot = ProfilePlot::make({4000, &flat, {}, riders, std::string("drafting"), false}, 638, 190);
    ASSERT_EQ(plot.riders.size(), 5u);
    struct Expect {
        NamedColour tint;
        bool diamond;
        double size;
        double x;
    };
    // The others keep their input order: bot, racing bot, racer, free rider. Bots are diamonds and
    // a race changes their tint. The selected rider grows from 4.5 to 6, and its cyan comes from
    // drafting, as the plot without a selection confirms below.
    const std::vector<Expect> expected{{NamedColour::purple, true, 4.5, 188},
                                       {NamedColour::orange, true, 4.5, 188},
                                       {NamedColour::yellow, false, 4.5, 188},
                                       {NamedColour::green, false, 4.5, 488},
                                       {NamedColour::cyan, false, 6, 338}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(plot.riders[i].tint, expected[i].tint) << i;
        EXPECT_EQ(plot.riders[i].diamond, expected[i].diamond) << i;
        EXPECT_DOUBLE_EQ(plot.riders[i].size, expected[i].size) << i;
        EXPECT_DOUBLE_EQ(plot.riders[i].centre.x, expected[i].x) << i;
    }
    ASSERT_TRUE(plot.selectedLabel);
    EXPECT_EQ(plot.selectedLabel->text, "\U0001F1EB\U0001F1F7 <b>x</b><img src=x.png> \u00B7 +6.4%");
    EXPECT_DOUBLE_EQ(plot.selectedLabel->at.y, plot.riders.back().centre.y - 14);

    // No selection moves nobody; compact mode keeps the selected size but drops the label.
    const auto none = ProfilePlot::make({4000, &flat, {}, riders, {}, false}, 638, 190);
    EXPECT_EQ(none.riders[0].tint, NamedColour::cyan);
    EXPECT_FALSE(none.selectedLabel);
    const auto compact = ProfilePlot::make({4000, &flat, {}, riders, std::string("drafting"), true}, 200, 34);
    EXPECT_DOUBLE_EQ(compact.riders.back().size, 6);
    EXPECT_DOUBLE_EQ(compact.riders.front().size, 3);
    EXPECT_FALSE(compact.selectedLabel);
}

TEST(ProfilePlot, ClimbingCountFromFourPerCent) {
    // Steep descents don't count, and with nobody climbing there is no text at all instead of a
    // zero.
    EXPECT_EQ(ProfilePlot::climbing({at("a", 0, 0, 3.99), at("b", 0, 0, -8)}), std::nullopt);
    EXPECT_EQ(ProfilePlot::climbing({at("a", 0, 0, 4), at("b", 0, 0, 3)}), "1 on a climb");
    EXPECT_EQ(ProfilePlot::climbing({at("a", 0, 0, 4), at("b", 0, 0, 11)}), "2 on a climb");
}

TEST(ProfilePlot, NumbersStayTheSameUnderADecimalCommaLocale) {
    rovantest::loadFixturePacks();
    const auto lap = rovancore::MapLap::ofIndex(1);
    ASSERT_TRUE(lap);
    const auto flat = road({{4000, 0}});
    const auto before = texts(ProfilePlot::make({4000, &flat, {}, {}, {}, false}, 638, 190).distanceTicks);
    const std::string figures = ProfilePlot::lapFigures(*lap);
    // Copied into a string because a later setlocale call may overwrite the buffer this pointer
    // refers to.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // A failed setlocale leaves the locale as it was, so skipping here needs no restore.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    const auto after = texts(ProfilePlot::make({4000, &flat, {}, {}, {}, false}, 638, 190).distanceTicks);
    const std::string figuresAfter = ProfilePlot::lapFigures(*lap);
    // The locale belongs to the whole process; left in place, it would change how later tests
    // format numbers.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(after, before);
    // Equality alone would also pass if both lists had a comma, so the point itself is checked.
    EXPECT_EQ(after[1], "0.5");
    EXPECT_EQ(figuresAfter, figures);
    EXPECT_NE(figures.find('.'), std::string::npos) << figures;
    EXPECT_NE(figures.find(" km lap \u00B7 "), std::string::npos) << figures;
    EXPECT_TRUE(figures.ends_with(" m climbing")) << figures;
}
