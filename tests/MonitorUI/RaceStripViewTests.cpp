// The race strip drawn off screen: bar colours, the two pieces of a group over the start line, the
// lone rider's dot, the three label rows, the lap marks and the track, sampled with Pillow
// (canvas_samples.py); and the board's strip against its golden.
#include "Monitor/UI/RaceStripView.hpp"
#include "tests/Common/TempDir.hpp"
#include "tests/Monitor/RiderFixtures.hpp"
#include "tests/MonitorUI/CanvasSamples.hpp"

#include <QApplication>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using monitor::RaceStrip;
using monitor::RaceStripLayout;
using monitor::RaceStripView;
using monitor::RoadGroup;
using Kind = rovancore::RaceSegment::Kind;

namespace {

// The window's background.
const QColor stripBackground(0x1e, 0x1e, 0x1e);
// 636 points wide: the line runs from 10 to 610, 10 m a point for a 6 km race.
constexpr int width = 636, height = RaceStripView::boardHeight;

RoadGroup group(std::string name, double front, double tail, int riders, std::optional<double> behind = {},
                double behindLeaders = 0) {
    RoadGroup g;
    g.name = std::move(name);
    g.front = front;
    g.behind = behind;
    g.behindLeaders = behindLeaders;
    for (int i = 0; i < riders; ++i) {
        const double at = i + 1 == riders ? tail : front;
        monitor::RiderRow r = rovantest::row(g.name + std::to_string(i), 1, at / 1000);
        r.lapPos = at;
        g.riders.push_back(r);
    }
    return g;
}

// A race of 6 km over three laps, with five groups whose labels crowd into all three rows.
RaceStrip race() {
    RaceStrip strip;
    strip.length = 6000;
    strip.lapLength = 2000;
    strip.laps = 3;
    rovancore::RaceSegment sprint, kom;
    sprint.kind = Kind::sprint;
    sprint.end = 1000;
    kom.kind = Kind::kom;
    kom.end = 1500;
    strip.segments = {sprint, kom};
    RoadGroup breakaway = group("Breakaway", 5000, 4950, 3);
    breakaway.isBreak = true;
    strip.groups = {breakaway, group("Chasers", 4800, 4780, 2, 15, 15),
                    group("Peloton", 4700, 4500, 20, 10, 35), group("Grupetto", 4620, 4600, 4, 5, 40),
                    group("Stragglers", 1200, 1100, 2, 560, 600)};
    return strip;
}

// A busy loop: the bunch over the start line and a lone rider out in front of it.
RaceStrip loop() {
    RaceStrip strip;
    strip.length = strip.lapLength = 6000;
    strip.laps = 1;
    strip.circular = true;
    RoadGroup breakaway = group("Breakaway", 3000, 3000, 1);
    breakaway.isBreak = true;
    strip.groups = {group("Peloton", 300, 5700, 6), breakaway};
    return strip;
}

QImage renderStrip(const RaceStrip& strip) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(stripBackground);
    QPainter painter(&image);
    RaceStripView::paint(painter, strip, QSizeF(width, height), QApplication::font());
    return image;
}

QRect around(double x, double y, int dx, int dy) {
    return QRect(static_cast<int>(std::lround(x)) - dx, static_cast<int>(std::lround(y)) - dy, 2 * dx + 1,
                 2 * dy + 1);
}

} // namespace

TEST(RaceStripView, PillowSamplesOfBarsPiecesLabelRowsAndLapMarks) {
    rovantest::TempDir temp("rovan-strip-");
    const auto racePath = (temp.path / "race.png").string();
    const auto loopPath = (temp.path / "loop.png").string();
    ASSERT_TRUE(renderStrip(race()).save(QString::fromStdString(racePath), "PNG"));
    ASSERT_TRUE(renderStrip(loop()).save(QString::fromStdString(loopPath), "PNG"));

    const auto layout = race().layout(width, height);
    const double y = layout.baseline;
    const int above = static_cast<int>(std::floor(y)) - 4; // inside a bar, clear of the track
    // The layout this test draws: labels in rows 0, 1, 2, none, 0.
    ASSERT_EQ(layout.groups[0].label->row, 0);
    ASSERT_EQ(layout.groups[1].label->row, 1);
    ASSERT_EQ(layout.groups[2].label->row, 2);
    ASSERT_FALSE(layout.groups[3].label);
    ASSERT_EQ(layout.groups[4].label->row, 0);

    uitest::CanvasSamples samples(stripBackground);
    samples.fill(racePath, "break bar", 507, above, {{"yellow", 0.9}});
    samples.fill(racePath, "chasers bar", 489, above, {{"cyan", 0.9}});
    samples.fill(racePath, "peloton bar", 462, above, {{"white", 0.9}});
    samples.fill(racePath, "stragglers bar", 125, above, {{"cyan", 0.9}});
    samples.fill(racePath, "track", 300, static_cast<int>(std::floor(y)), {{"white", 0.25}});
    samples.blank(racePath, "beside the track", QRect(250, above - 1, 40, 2));
    samples.ink(racePath, "row 0 label", around(507.5, layout.labelY(0), 5, 3), "yellow");
    samples.ink(racePath, "row 1 label", around(489, layout.labelY(1), 12, 3), "cyan");
    samples.ink(racePath, "row 2 label", around(470, layout.labelY(2), 12, 1), "white");
    // The top row stays inside the frame: its label's top is drawn, with clear rows above it.
    samples.ink(racePath, "top of the row 2 label", QRect(455, static_cast<int>(layout.labelY(2)) - 3, 30, 1),
                "white");
    samples.blank(racePath, "above the row 2 label", QRect(440, 0, 60, 2));
    samples.ink(racePath, "far label in row 0", around(125, layout.labelY(0), 12, 3), "cyan");
    samples.blank(racePath, "no label row 1 over the stragglers", around(125, layout.labelY(1), 30, 3));
    // Lap marks 1 point wide centred on a pixel edge: half of each of the two pixels beside it.
    for (const double x : {210.0, 410.0}) {
        samples.fill(racePath, "lap mark", static_cast<int>(x) - 1, above - 3, {{"white", 0.25}});
        samples.fill(racePath, "lap mark", static_cast<int>(x), above - 3, {{"white", 0.25}});
        samples.blank(racePath, "beside the lap mark", QRect(static_cast<int>(x) + 2, above - 3, 3, 1));
        samples.ink(racePath, "lap label", around(x + 9, y + 14, 7, 4), "secondary");
    }
    samples.blank(racePath, "no mark at the start", QRect(12, above - 3, 20, 1));
    samples.ink(racePath, "sprint dot", around(110, y, 1, 1), "green");
    samples.ink(racePath, "KOM dot", around(160, y, 1, 1), "pink");

    // The bunch over the start line: two white pieces of 34 points, the label on the one at the start.
    const auto looped = loop().layout(width, height);
    ASSERT_EQ(looped.groups[0].bars.size(), 2u);
    samples.fill(loopPath, "piece at the end", 593, above, {{"white", 0.9}});
    samples.fill(loopPath, "piece at the start", 27, above, {{"white", 0.9}});
    samples.blank(loopPath, "between the pieces", QRect(60, above - 2, 500, 3));
    samples.ink(loopPath, "label on the start piece", around(27, looped.labelY(0), 4, 3), "white");
    samples.blank(loopPath, "no label on the end piece", around(593, looped.labelY(0), 8, 4));
    // The lone rider is a cyan dot, though its group is a break.
    samples.fill(loopPath, "lone rider", 310, static_cast<int>(std::floor(y)),
                 {{"white", 0.25}, {"cyan", 0.8}});
    samples.blank(loopPath, "no label over the lone rider", around(310, looped.labelY(0), 10, 4));

    const auto checked = samples.check(temp.path);
    EXPECT_EQ(checked.status, 0) << checked.output;
}

TEST(RaceStripView, BoardStripMatchesItsGolden) {
    RaceStripView view;
    view.resize(width, height);
    view.setStrip(race());
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(stripBackground);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    uitest::expectMatchesGolden(image, "race-strip");
}
