// The race strip's layout: where positions land on the line, lap marks and segment dots, group
// bars, colours and labels, the two pieces of a group over the start line, and the three label rows.
#include "Monitor/RaceStrip.hpp"

#include "tests/Monitor/RiderFixtures.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using monitor::NamedColour;
using monitor::RaceStrip;
using monitor::RaceStripLayout;
using monitor::RiderRow;
using monitor::RoadGroup;
using SegmentKind = rovancore::RaceSegment::Kind;

namespace {

// 236 points wide: the line runs from 10 to 210, so a metre of a 200 m strip is a point.
constexpr double width = 236, height = 74;

RiderRow stripRider(std::string key, double metres, double lapPos = 0) {
    RiderRow r = rovantest::row(std::move(key), 1, metres / 1000);
    r.lapPos = lapPos;
    return r;
}

// A group from its front to its last rider's position, in a race.
RoadGroup stripGroup(std::string name, double front, double tail, int riders = 2) {
    RoadGroup g;
    g.name = std::move(name);
    g.front = front;
    for (int i = 0; i < riders; ++i)
        g.riders.push_back(stripRider("r" + std::to_string(i), i + 1 == riders ? tail : front,
                                      i + 1 == riders ? tail : front));
    return g;
}

rovancore::RaceSegment segment(SegmentKind kind, double end) {
    rovancore::RaceSegment s;
    s.kind = kind;
    s.end = end;
    return s;
}

} // namespace

TEST(RaceStrip, PositionsLandOnTheLineAndNeverOutsideIt) {
    struct Case {
        double length;
        double position;
        double x;
        const char* why;
    };
    for (const auto& c : {Case{200, 100, 110, "middle"}, Case{200, 0, 10, "start"},
                          Case{200, -50, 10, "before the start"}, Case{200, 500, 210, "past the end"},
                          Case{0, 0.5, 110, "length 0 is 1 m"}, Case{-5, 3, 210, "past a metre"}}) {
        RaceStrip strip;
        strip.length = c.length;
        RoadGroup g;
        g.front = c.position; // a group without riders: an 8-point bar centred on its head
        strip.groups = {g};
        const auto layout = strip.layout(width, height);
        ASSERT_EQ(layout.groups.size(), 1u);
        ASSERT_EQ(layout.groups[0].bars.size(), 1u);
        EXPECT_DOUBLE_EQ(layout.groups[0].bars[0].x, c.x - 4) << c.why;
        EXPECT_DOUBLE_EQ(layout.groups[0].bars[0].width, 8) << c.why;
    }
    const auto layout = RaceStrip{}.layout(width, height);
    EXPECT_DOUBLE_EQ(layout.end, 210);
    // On the board's 74 points the line sits low enough for the top row of labels to stay inside.
    EXPECT_DOUBLE_EQ(layout.baseline, 51);
    EXPECT_DOUBLE_EQ(layout.labelY(2) - RaceStripLayout::labelHalfHeight, 0);
    EXPECT_DOUBLE_EQ(RaceStrip{}.layout(width, 200).baseline, 0.62 * 200);
    EXPECT_DOUBLE_EQ(layout.flagX, 224);
}

TEST(RaceStrip, LapMarksFromTheSecondLapAndSegmentDotsOnEveryLap) {
    RaceStrip strip;
    strip.length = 200;
    strip.lapLength = 50;
    strip.segments = {segment(SegmentKind::sprint, 20), segment(SegmentKind::kom, 40)};

    strip.laps = 0;
    auto layout = strip.layout(width, height);
    EXPECT_TRUE(layout.lapMarks.empty());
    EXPECT_TRUE(layout.segmentDots.empty());

    strip.laps = 1;
    layout = strip.layout(width, height);
    EXPECT_TRUE(layout.lapMarks.empty());
    ASSERT_EQ(layout.segmentDots.size(), 2u);
    EXPECT_DOUBLE_EQ(layout.segmentDots[0].x, 30);
    EXPECT_EQ(layout.segmentDots[0].tint, NamedColour::green);
    EXPECT_EQ(layout.segmentDots[1].tint, NamedColour::pink);

    strip.laps = 4;
    layout = strip.layout(width, height);
    ASSERT_EQ(layout.lapMarks.size(), 3u);
    EXPECT_DOUBLE_EQ(layout.lapMarks[0].x, 60);
    EXPECT_EQ(layout.lapMarks[0].label, "L2");
    EXPECT_EQ(layout.lapMarks[2].label, "L4");
    ASSERT_EQ(layout.segmentDots.size(), 8u);
    EXPECT_DOUBLE_EQ(layout.segmentDots[7].x, 200);

    // Mends: a negative count draws nothing, and a huge one stops at about a mark per point.
    strip.laps = -3;
    layout = strip.layout(width, height);
    EXPECT_TRUE(layout.lapMarks.empty());
    EXPECT_TRUE(layout.segmentDots.empty());
    strip.laps = std::numeric_limits<std::int64_t>::max();
    strip.lapLength = 0.001;
    layout = strip.layout(width, height);
    EXPECT_LE(layout.lapMarks.size(), 201u);
    EXPECT_GE(layout.lapMarks.size(), 199u);
}

TEST(RaceStrip, CircularStripWrapsPositionsAroundTheLap) {
    RaceStrip strip;
    strip.length = strip.lapLength = 200;
    strip.laps = 1;
    strip.circular = true;
    strip.segments = {segment(SegmentKind::kom, 150)};
    RoadGroup g = stripGroup("Chasers", 650, 0, 3); // three laps and 50 m
    g.riders.back().lapPos = 430;                   // 30 m into the lap
    strip.groups = {g};
    const auto layout = strip.layout(width, height);
    ASSERT_EQ(layout.groups[0].bars.size(), 1u);
    EXPECT_DOUBLE_EQ(layout.groups[0].bars[0].x, 40 - 4);     // from 30 m ...
    EXPECT_DOUBLE_EQ(layout.groups[0].bars[0].width, 20 + 8); // ... to 50 m
    EXPECT_DOUBLE_EQ(layout.segmentDots[0].x, 160);
}

TEST(RaceStrip, ColoursByBreakThenByExactName) {
    struct Case {
        const char* name;
        bool isBreak;
        NamedColour tint;
    };
    for (const auto& c :
         {Case{"Peloton", false, NamedColour::white}, Case{"Front group", false, NamedColour::white},
          Case{"All together", false, NamedColour::white}, Case{"The bunch", false, NamedColour::white},
          Case{"peloton", false, NamedColour::cyan}, Case{"Chasers", false, NamedColour::cyan},
          Case{"Peloton", true, NamedColour::yellow}, Case{"Breakaway", true, NamedColour::yellow}}) {
        RaceStrip strip;
        strip.length = 200;
        RoadGroup g = stripGroup(c.name, 100, 90);
        g.isBreak = c.isBreak;
        strip.groups = {g};
        EXPECT_EQ(strip.layout(width, height).groups[0].tint, c.tint) << c.name << " " << c.isBreak;
    }
}

TEST(RaceStrip, RaceLabelsGiveTheCountThenTheGapToTheLeaders) {
    RaceStrip strip;
    strip.length = 200;
    RoadGroup leaders = stripGroup("Breakaway", 180, 170, 3);
    leaders.isBreak = true;
    RoadGroup chase = stripGroup("Peloton", 100, 60, 12);
    chase.behind = 30;
    chase.behindLeaders = 65;
    RoadGroup noGap = stripGroup("Chasers", 20, 10, 2); // no `behind`: the count alone
    strip.groups = {leaders, chase, noGap};
    const auto layout = strip.layout(width, height);
    ASSERT_TRUE(layout.groups[0].label);
    EXPECT_EQ(layout.groups[0].label->text, "3");
    ASSERT_TRUE(layout.groups[1].label);
    EXPECT_EQ(layout.groups[1].label->text, "12 \u00B7 +1:05");
    EXPECT_DOUBLE_EQ(layout.groups[1].label->centreX, 90); // the middle of 70 ... 110
    EXPECT_EQ(layout.groups[2].label->text, "2");
    EXPECT_DOUBLE_EQ(RaceStripLayout::labelWidth("12 \u00B7 +1:05"), 10 * 7 + 10);

    // In free ride nobody is behind anybody.
    strip.circular = true;
    strip.groups[1].riders.back().lapPos = 60;
    EXPECT_EQ(strip.layout(width, height).groups[1].label->text, "12");
}

TEST(RaceStrip, LoneRiderOnALoopIsACyanDotWithoutALabel) {
    RaceStrip strip;
    strip.length = strip.lapLength = 200;
    strip.circular = true;
    RoadGroup g = stripGroup("Breakaway", 80, 80, 1);
    g.isBreak = true;
    strip.groups = {g};
    const auto layout = strip.layout(width, height);
    ASSERT_TRUE(layout.groups[0].loneRider);
    EXPECT_DOUBLE_EQ(*layout.groups[0].loneRider, 90);
    EXPECT_EQ(layout.groups[0].tint, NamedColour::cyan);
    EXPECT_TRUE(layout.groups[0].bars.empty());
    EXPECT_FALSE(layout.groups[0].label);

    // In a race a single rider is a bar like any group.
    strip.circular = false;
    EXPECT_FALSE(strip.layout(width, height).groups[0].loneRider);
}

TEST(RaceStrip, GroupOverTheStartLineIsTwoPiecesLabelledOnTheWider) {
    RaceStrip strip;
    strip.length = strip.lapLength = 200;
    strip.circular = true;
    struct Case {
        double head;
        double tail;
        std::size_t labelled; // 0 the piece at the end, 1 the piece at the start
    };
    // Head 20 m into the new lap, tail 170 m into the old: end piece 166 + 48, start piece 10 + 24.
    for (const auto& c : {Case{20, 170, 0}, Case{60, 190, 1}, Case{29, 181, 1}}) {
        strip.groups = {stripGroup("Peloton", c.head, c.tail, 5)};
        const auto layout = strip.layout(width, height);
        const auto& shape = layout.groups[0];
        ASSERT_EQ(shape.bars.size(), 2u);
        const double headX = 10 + c.head, tailX = 10 + c.tail;
        EXPECT_DOUBLE_EQ(shape.bars[0].x, tailX - 4);
        EXPECT_DOUBLE_EQ(shape.bars[0].width, std::max(8.0, 210 - tailX + 4));
        EXPECT_DOUBLE_EQ(shape.bars[1].x, 10);
        EXPECT_DOUBLE_EQ(shape.bars[1].width, std::max(8.0, headX - 6));
        ASSERT_TRUE(shape.label);
        EXPECT_EQ(shape.label->text, "5");
        const auto& piece = shape.bars[c.labelled];
        EXPECT_DOUBLE_EQ(shape.label->centreX, piece.x + piece.width / 2) << c.head;
    }
}

TEST(RaceStrip, LabelsStackInThreeRowsAndAFourthCrowdedOneIsLeftOut) {
    RaceStrip strip;
    strip.length = 200;
    // Four groups 4 m apart: labels of 17 points ("2": 1 × 7 + 10) overlap their neighbours.
    strip.groups = {stripGroup("A", 120, 120), stripGroup("B", 116, 116), stripGroup("C", 112, 112),
                    stripGroup("D", 108, 108), stripGroup("E", 40, 40)};
    const auto layout = strip.layout(width, height);
    ASSERT_TRUE(layout.groups[0].label);
    EXPECT_EQ(layout.groups[0].label->row, 0);
    // Row 0 holds 121.5 ... 138.5; the next label spans 117.5 ... 134.5, so it goes up.
    EXPECT_EQ(layout.groups[1].label->row, 1);
    EXPECT_EQ(layout.groups[2].label->row, 2);
    EXPECT_FALSE(layout.groups[3].label) << "no row free";
    EXPECT_EQ(layout.groups[3].bars.size(), 1u) << "the bar is still drawn";
    // A group far from the others takes the lowest row, though labels were placed right of it.
    ASSERT_TRUE(layout.groups[4].label);
    EXPECT_EQ(layout.groups[4].label->row, 0);
    EXPECT_DOUBLE_EQ(layout.labelY(0), layout.baseline - 18);
    EXPECT_DOUBLE_EQ(layout.labelY(2), layout.baseline - 44);
}
