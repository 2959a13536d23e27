// What the course canvas draws, Qt-free: the fit of a course into a canvas, the fork roads (kept
// per lap, so a redraw builds none), where each rider is and how it is marked, the landmarks'
// titles and the course pane's facts line. Main thread only (the branch cache is not locked).
#pragma once

#include "Monitor/NamedColour.hpp"
#include "Monitor/RiderRow.hpp"
#include "RovanCore/Courses/MapLap.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace monitor {

using MapPoint = rovancore::RouteDesign::Point;

// Map units to canvas points: (x k + ox, y k + oy); the map's y grows down, as the canvas's does.
struct CourseFit {
    double k = 1;
    double ox = 0;
    double oy = 0;

    // The points' box (non-numbers skipped, at least 0.05 a side) centred, filling 92 % of the
    // tighter side of w × h.
    static CourseFit of(const std::vector<MapPoint>& points, double w, double h);
    MapPoint apply(MapPoint p) const { return {p.x * k + ox, p.y * k + oy}; }
};

// The river's stroke width: the river's metres in canvas points, at least 4.
double riverStroke(const rovancore::RouteDesign& design, double k);

// The fork roads of a lap's design, one per split in order, in map units; built once per lap and
// kept while the lap lives.
const std::vector<std::vector<MapPoint>>& courseBranches(const rovancore::MapLap::Shared& lap);

struct RiderMark {
    MapPoint at;          // map units
    bool diamond = false; // a bot
    double size = 4.5;    // a circle's radius, a diamond's half-size
    NamedColour fill = NamedColour::green;
    bool rimmed = false; // one of this server's bots: outlined in white
};
// Where the rider is, on its fork road when the lap has that fork and a split matching it, else at
// its main-road equivalent; none when the lap's line is empty.
std::optional<MapPoint> riderSpot(const rovancore::MapLap::Shared& lap, const RiderRow& row);
std::optional<RiderMark> riderMark(const rovancore::MapLap::Shared& lap, const RiderRow& row,
                                   const std::optional<std::string>& selected);

// The riders' names on the canvas, one label per spot: a rider whose mark lies within
// `labelSpread` points across and `labelRise` down or up of an earlier labelled rider's shares
// that rider's label, which then counts them ("4 riders"); a rider alone is named by its own text
// (flag and name on the course canvas). `placed` holds the riders and their marks' canvas points
// in drawing order; each label is centred `labelDrop` points under its first rider's mark, and
// keeps the box round the centres of its spot's marks.
struct RiderLabel {
    MapPoint at; // canvas points: the text's centre
    std::string text;
    MapPoint from{}; // the spot's marks' centres: top left and bottom right
    MapPoint to{};
    bool operator==(const RiderLabel&) const = default;
};
inline constexpr double labelSpread = 40;
inline constexpr double labelRise = 14;
inline constexpr double labelDrop = 12;
std::vector<RiderLabel> riderLabels(const std::vector<std::pair<std::string, MapPoint>>& placed);
std::vector<RiderLabel> riderLabels(const std::vector<std::pair<const RiderRow*, MapPoint>>& placed);

// A box on a canvas, in points, y down.
struct LabelBox {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const LabelBox&) const = default;
    // Overlapping by more than a touch along both axes.
    bool overlaps(const LabelBox& other) const;
    bool inside(double canvasWidth, double canvasHeight) const;
};
struct PlacedLabel {
    LabelBox box;
    std::string text;
    bool operator==(const PlacedLabel&) const = default;
};
// Where the labels go on a canvas of w × h points, in order (earlier labels have the first pick):
// each at the first of its places that lies clear of every box in `keepClear` (the marks, and
// texts drawn already) and of the labels placed before it: under its spot, above it, right of it,
// left of it, each pushed inside the canvas. A label with no such place is left out. `widths` holds
// each label's text width; every label is `height` high.
std::vector<PlacedLabel> placeLabels(const std::vector<RiderLabel>& labels, const std::vector<double>& widths,
                                     double height, const std::vector<LabelBox>& keepClear, double w,
                                     double h);
// The box of a mark of half-size `size` at the point.
LabelBox markBox(MapPoint at, double size);

// "waterTower" → "Water Tower".
std::string landmarkTitle(std::string_view kind);

// "12.34 km lap · 210 m climbing · 1 fork · hash 0123456789abcdef".
std::string courseFacts(const rovancore::MapLap& lap);

} // namespace monitor
