/*
 * Checks the geometry and texts behind a drawn course: fitting map points to a canvas, finding
 * riders' spots and marks, and naming and placing their labels. The fork tests turn a small design
 * into a lap, then compare riderSpot with points read from the lap's main line or from
 * courseBranches. Labels take two steps: riderLabels merges riders who are close together into one
 * label with a box round their marks, and placeLabels then looks for free room on the canvas. The
 * label tests feed each step with hand-made input, so they need no lap.
 */
#include "Monitor/CoursePlan.hpp"

#include "tests/RovanCore/Courses/TestDesigns.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using monitor::CourseFit;
using monitor::MapPoint;
using monitor::NamedColour;
using monitor::RiderRow;
using rovancore::MapLap;

TEST(CoursePlan, FitCentresTheBoxInTheTighterSide) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // A map point p lands at k * p plus the offset ox or oy.
    struct Case {
        std::vector<MapPoint> points;
        double w, h;
        double k, ox, oy;
    };
    // The scale is 0.92 of what the tighter side allows, which leaves a margin. For the unit
    // square, 0.92 * 200 = 184, and the rest is split evenly: (400 - 184) / 2 = 108 across and
    // (200 - 184) / 2 = 8 down. A side of at least 0.05 keeps the scale finite when the points
    // span nothing: 0.92 * 100 / 0.05 = 1840.
    const std::vector<Case> cases{
        // A unit square in a wide canvas: height decides.
        {{{0, 0}, {1, 1}}, 400, 200, 184, 108, 8},
        // A wide box in a tall canvas: width decides; the box is centred on both axes.
        {{{2, 1}, {4, 2}}, 100, 300, 46, 50 - 3 * 46, 150 - 1.5 * 46},
        // Non-numbers are skipped.
        {{{0, 0}, {nan, 1}, {1, nan}, {1, 1}}, 400, 200, 184, 108, 8},
        // One point: a 0.05 box, the point at the centre.
        {{{3, 4}}, 100, 100, 0.92 * 100 / 0.05, 50 - (0.025 + 3) * 1840, 50 - (0.025 + 4) * 1840},
        // No points: a 0.05 box at the origin.
        {{}, 100, 100, 1840, 50 - 0.025 * 1840, 50 - 0.025 * 1840},
    };
    for (const auto& c : cases) {
        const auto fit = CourseFit::of(c.points, c.w, c.h);
        EXPECT_NEAR(fit.k, c.k, 1e-9);
        EXPECT_NEAR(fit.ox, c.ox, 1e-9);
        EXPECT_NEAR(fit.oy, c.oy, 1e-9);
    }
    // The map's y axis grows down the canvas, unflipped.
    const auto fit = CourseFit::of({{0, 0}, {1, 1}}, 400, 200);
    EXPECT_LT(fit.apply({0, 0}).y, fit.apply({0, 1}).y);
}

TEST(CoursePlan, RiverStroke) {
    rovancore::RouteDesign design;
    design.riverWidth = 0.01;
    // A stroke has a floor of 4, so a thin river stays visible: 0.01 * 100 would be just 1. At 0.1
    // the river is past the floor and keeps its true width, 10.
    EXPECT_DOUBLE_EQ(monitor::riverStroke(design, 100), 4);
    design.riverWidth = 0.1;
    EXPECT_DOUBLE_EQ(monitor::riverStroke(design, 100), 10);
    // Halving the metres per unit makes the same river twice as wide on the map, 20 instead of 10.
    design.metresPerUnit = 0.5;
    EXPECT_DOUBLE_EQ(monitor::riverStroke(design, 100), 20);
}

// Line -1 is the main road and any other value is a fork's id; s is the distance along that line.
// The fixed key "k" is what the marks test selects by.
RiderRow on(std::int64_t line, double s) {
    RiderRow row;
    row.key = "k";
    row.line = line;
    row.s = s;
    return row;
}

TEST(CoursePlan, ForkPositions) {
    const auto lap = MapLap::of(rovantest::forked("course-plan-fork"));
    ASSERT_EQ(lap->forks().size(), 1U);
    const auto& fork = lap->forks().front();
    const auto& branch = monitor::courseBranches(lap).at(0);
    // With three points or more, the start, middle and end of the branch are different points, so
    // the cases below can't pass by accident.
    ASSERT_GT(branch.size(), 2U);
    const double altLength = fork.altLength;
    // Above 1, a rider's distance is divided by the alternative's length. Shorter ones follow
    // another rule, which the next test covers.
    ASSERT_GT(altLength, 1);
    struct Case {
        RiderRow row;
        MapPoint at;
    };
    // The expected spot for a rider on the main road: the line and distance become a main-road
    // distance, and dividing by the lap's length gives the fraction that point() takes.
    const auto mainAt = [&](std::int64_t line, double s) {
        return rovancore::RouteDesign::point(lap->drawn(), lap->mainEquivalent(line, s) / lap->length());
    };
    // Picks a stored point and doesn't interpolate; the cast rounds down, so halfway along 12
    // points is 11 * 0.5 = 5.5, index 5.
    const auto index = [&](double f) { return branch[static_cast<std::size_t>((branch.size() - 1) * f)]; };
    const std::vector<Case> cases{
        {on(-1, 2500), mainAt(-1, 2500)},
        {on(fork.id, 0), branch.front()},
        {on(fork.id, altLength / 2), index(0.5)},
        // Beyond the alternative's end: its last point.
        {on(fork.id, altLength * 3), branch.back()},
        // A fork the lap hasn't got: the main-road equivalent.
        {on(fork.id + 7, 300), mainAt(fork.id + 7, 300)},
    };
    for (const auto& c : cases) {
        const auto at = monitor::riderSpot(lap, c.row);
        ASSERT_TRUE(at);
        EXPECT_NEAR(at->x, c.at.x, 1e-12) << c.row.line << " " << c.row.s;
        EXPECT_NEAR(at->y, c.at.y, 1e-12) << c.row.line << " " << c.row.s;
    }
    // The branches are built once per lap.
    EXPECT_EQ(&monitor::courseBranches(lap), &monitor::courseBranches(lap));
}

TEST(CoursePlan, ShortAlternativeTakesDistanceAsFraction) {
    // The second argument makes an alternative so short that its length is at most 1, which the
    // check below confirms. Its distance is then used directly as the fraction, 0.5 being the
    // middle, and anything beyond 1 stops at the last point.
    const auto lap = MapLap::of(rovantest::forked("course-plan-short-alt", 1));
    ASSERT_EQ(lap->forks().size(), 1U);
    ASSERT_LE(lap->forks().front().altLength, 1);
    const auto& branch = monitor::courseBranches(lap).at(0);
    const auto id = lap->forks().front().id;
    EXPECT_EQ(monitor::riderSpot(lap, on(id, 0.5)),
              branch[static_cast<std::size_t>((branch.size() - 1) * 0.5)]);
    EXPECT_EQ(monitor::riderSpot(lap, on(id, 9)), branch.back());
}

// A design without a drawn line, and no lap at all, both give an empty result and not a point at
// the origin, so no mark is drawn for such a rider.
TEST(CoursePlan, NoLineNoRiders) {
    rovancore::RouteDesign empty;
    empty.id = "course-plan-empty";
    const auto lap = MapLap::of(empty);
    ASSERT_TRUE(lap->drawn().pts.empty());
    EXPECT_EQ(monitor::riderSpot(lap, on(-1, 0)), std::nullopt);
    EXPECT_EQ(monitor::riderMark(lap, on(-1, 0), std::nullopt), std::nullopt);
    EXPECT_EQ(monitor::riderSpot(nullptr, on(-1, 0)), std::nullopt);
}

TEST(CoursePlan, RiderMarks) {
    const auto lap = MapLap::of(rovantest::forked("course-plan-marks"));
    struct Case {
        bool bot;
        std::uint64_t race;
        bool drafting;
        bool mine;
        bool selected;
        NamedColour fill;
        double size;
    };
    // Being in a race outranks drafting: the first rider does both and is yellow, while the second
    // just drafts and is cyan. Bots have their own pair of colours, orange in a race and purple
    // outside. Selecting a rider changes the size, from 4.5 to 7, and leaves the colour alone.
    const std::vector<Case> cases{
        {false, 9, true, false, false, NamedColour::yellow, 4.5},
        {false, 0, true, false, false, NamedColour::cyan, 4.5},
        {false, 0, false, false, true, NamedColour::green, 7},
        {true, 0, false, false, true, NamedColour::purple, 7},
        {true, 9, false, true, false, NamedColour::orange, 4.5},
    };
    for (const auto& c : cases) {
        RiderRow row = on(-1, 100);
        row.isBot = c.bot;
        row.race = c.race;
        row.mine = c.mine;
        if (c.drafting) row.flags = rovanwire::RiderState::Flags::drafting;
        // The unselected cases still pass a key, one that no row has, so a mark must compare keys
        // and not merely see that something is selected.
        const auto mark = monitor::riderMark(lap, row, c.selected ? std::optional<std::string>("k") : "gone");
        ASSERT_TRUE(mark);
        EXPECT_EQ(mark->diamond, c.bot);
        EXPECT_EQ(mark->fill, c.fill);
        EXPECT_EQ(mark->size, c.size);
        EXPECT_EQ(mark->rimmed, c.bot && c.mine);
    }
}

TEST(CoursePlan, LandmarkTitles) {
    // A capital after a small letter starts a new word, but a run of capitals stays one word, so
    // "OLD" becomes "Old" and isn't split into letters.
    EXPECT_EQ(monitor::landmarkTitle("waterTower"), "Water Tower");
    EXPECT_EQ(monitor::landmarkTitle("windmill"), "Windmill");
    EXPECT_EQ(monitor::landmarkTitle("OLD bridge"), "Old Bridge");
    EXPECT_EQ(monitor::landmarkTitle(""), "");
}

TEST(CoursePlan, CourseFacts) {
    const auto lap = MapLap::of(rovantest::forked("course-plan-facts"));
    // The hash is read from the lap, so a change to the fixture's shape can't break this line
    // through the hash.
    EXPECT_EQ(monitor::courseFacts(*lap),
              "10.00 km lap · 0 m climbing · 1 fork · hash " + lap->physicsHash());
    // Two copies of the first split are moved to separate stretches, 0.3 to 0.34 and 0.6 to 0.64,
    // so that none overlaps another and all three become forks. More than one fork takes the
    // plural.
    auto three = rovantest::forked("course-plan-facts-3");
    auto split = three.splits.front();
    split.u0 = 0.3, split.u1 = 0.34;
    three.splits.push_back(split);
    split.u0 = 0.6, split.u1 = 0.64;
    three.splits.push_back(split);
    const auto lap3 = MapLap::of(three);
    ASSERT_EQ(lap3->forks().size(), 3U);
    EXPECT_NE(monitor::courseFacts(*lap3).find(" · 3 forks · "), std::string::npos);
}

} // namespace

TEST(CoursePlan, RiderLabelsOnePerSpot) {
    // The placed list below holds pointers into this vector, so it gets its full size now and must
    // not grow afterwards.
    std::vector<RiderRow> rows(5);
    const char* names[] = {"Ana", "Bo", "Cy", "Di", "Ed"};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].flag = "F";
        rows[i].name = names[i];
    }
    using Placed = std::vector<std::pair<const RiderRow*, MapPoint>>;
    // Ana, Bo and Cy ride in a bunch (within 40 across and 14 down of Ana); Di is just clear of it
    // across, Ed just clear of it down.
    const Placed placed{{&rows[0], {100, 100}},
                        {&rows[1], {139, 113}},
                        {&rows[2], {70, 90}},
                        {&rows[3], {140, 100}},
                        {&rows[4], {100, 114}}};
    // Each keeps the box round its spot's marks.
    const std::vector<monitor::RiderLabel> expected{{{100, 112}, "3 riders", {70, 90}, {139, 113}},
                                                    {{140, 112}, "F Di", {140, 100}, {140, 100}},
                                                    {{100, 126}, "F Ed", {100, 114}, {100, 114}}};
    // Distance is measured from the first rider of a bunch, not from the nearest one. Bo, 39
    // across and 13 down, joins Ana; Di is 1 across from Bo but exactly 40 from Ana, so she gets a
    // label of her own. The bunch's label hangs 12 under Ana, and its box runs from Cy's x and y
    // to Bo's.
    EXPECT_EQ(monitor::riderLabels(placed), expected);
    // A rider alone is named by flag and name instead of a count, and the box shrinks to the
    // single mark.
    EXPECT_EQ(monitor::riderLabels({placed[3]}),
              (std::vector<monitor::RiderLabel>{{{140, 112}, "F Di", {140, 100}, {140, 100}}}));
    EXPECT_TRUE(monitor::riderLabels(Placed{}).empty());
}

// A label goes under its spot, else above, right or left of it, pushed inside the canvas, and
// never over a mark or a label placed before it; with no free place it is left out.
TEST(CoursePlan, LabelsGoClearOfMarksAndInsideTheCanvas) {
    using monitor::LabelBox;
    using monitor::RiderLabel;
    // Builds what riderLabels gives for one rider: the text's centre lies labelDrop under the
    // mark, and both corners of the box are the mark itself.
    const auto label = [](MapPoint mark, std::string text) {
        return RiderLabel{{mark.x, mark.y + monitor::labelDrop}, std::move(text), mark, mark};
    };
    const double h = 14;
    struct Case {
        const char* what;
        RiderLabel label;
        std::vector<LabelBox> marks;
        std::optional<LabelBox> placed;
    };
    // Boxes are x, y, width and height. For a 40 by 14 label at (100, 100), under is y 100 + 12 -
    // 7 = 105 and above is 100 - 12 - 7 = 81. Beside the mark there is a gap of 9: right starts at
    // x 109, left at 100 - 9 - 40 = 51. At y 195 the place below is pushed up to 186, where it
    // would cover the mark, so above wins at 176. At x 290 the box would start at 270 and is
    // pushed to 260.
    const Case cases[] = {
        {"free: under its mark", label({100, 100}, "A"), {}, LabelBox{80, 105, 40, h}},
        {"a mark under it: above", label({100, 100}, "A"), {{98, 110, 4, 4}}, LabelBox{80, 81, 40, h}},
        {"marks under and above: right",
         label({100, 100}, "A"),
         {{98, 110, 4, 4}, {98, 86, 4, 4}},
         LabelBox{109, 93, 40, h}},
        {"marks under, above and right: left",
         label({100, 100}, "A"),
         {{98, 110, 4, 4}, {98, 86, 4, 4}, {120, 98, 4, 4}},
         LabelBox{51, 93, 40, h}},
        {"boxed in: left out",
         label({100, 100}, "A"),
         {{98, 110, 4, 4}, {98, 86, 4, 4}, {120, 98, 4, 4}, {70, 98, 4, 4}},
         std::nullopt},
        {"at the bottom edge, over its own mark when pushed in: above",
         label({100, 195}, "A"),
         {monitor::markBox({100, 195}, 4.5)},
         LabelBox{80, 176, 40, h}},
        {"at the right edge: pushed in", label({290, 100}, "A"), {}, LabelBox{260, 105, 40, h}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The widths are a list parallel to the labels; the canvas is 300 by 200.
        const auto placed = monitor::placeLabels({c.label}, {40}, h, c.marks, 300, 200);
        if (!c.placed) {
            EXPECT_TRUE(placed.empty());
            continue;
        }
        ASSERT_EQ(placed.size(), 1U);
        EXPECT_EQ(placed[0].box, *c.placed);
        EXPECT_TRUE(placed[0].box.inside(300, 200));
        for (const LabelBox& mark : c.marks)
            EXPECT_FALSE(placed[0].box.overlaps(mark));
    }
    // A second label that would cover the first takes its next place.
    const auto two =
        monitor::placeLabels({label({100, 100}, "A"), label({110, 100}, "B")}, {40, 40}, h, {}, 300, 200);
    ASSERT_EQ(two.size(), 2U);
    EXPECT_FALSE(two[0].box.overlaps(two[1].box));
    // A holds x 80 to 120 at y 105, and B's place under its mark would be x 90 to 130 at the same
    // height. B goes above instead, to y 81, which ends at 95 and clears A.
    EXPECT_EQ(two[1].box, (LabelBox{90, 81, 40, h}));
    // Boxes that only share an edge don't overlap.
    EXPECT_FALSE((LabelBox{0, 0, 10, 10}).overlaps(LabelBox{10, 0, 10, 10}));
    // An overlap of a single unit in both directions already counts.
    EXPECT_TRUE((LabelBox{0, 0, 10, 10}).overlaps(LabelBox{9, 9, 10, 10}));
}
