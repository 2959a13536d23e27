// What the course canvas draws, Qt-free: the fit of a course into a canvas, the fork roads (kept
// per lap, so a redraw builds none), where each rider is and how it is marked, the landmarks'
// titles and the course pane's facts line. Main thread only (the branch cache is not locked).
#pragma once

#include "Monitor/NamedColour.hpp"
#include "Monitor/RiderRow.hpp"
#include "RovanCore/Model/MapLap.hpp"

#include <optional>
#include <string>
#include <string_view>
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
// that rider's label, which then counts them ("4 riders"); a rider alone is named by flag and name.
// `placed` holds the riders and their marks' canvas points in drawing order; each label is
// centred `labelDrop` points under its first rider's mark.
struct RiderLabel {
    MapPoint at; // canvas points: the text's centre
    std::string text;
    bool operator==(const RiderLabel&) const = default;
};
inline constexpr double labelSpread = 40;
inline constexpr double labelRise = 14;
inline constexpr double labelDrop = 12;
std::vector<RiderLabel> riderLabels(const std::vector<std::pair<const RiderRow*, MapPoint>>& placed);

// "waterTower" → "Water Tower".
std::string landmarkTitle(std::string_view kind);

// "12.34 km lap · 210 m climbing · 1 fork · hash 0123456789abcdef".
std::string courseFacts(const rovancore::MapLap& lap);

} // namespace monitor
