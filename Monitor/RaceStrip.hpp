// The race strip: the road as one straight line (a whole race, or one lap of a loop in free ride)
// with the lap boundaries, the sprint and KOM lines, and every group on the road as a bar labelled
// with its size and its gap to the leaders. RaceStrip holds what the strip shows; layout() works out
// every shape and text in canvas points (y down) for the UI to draw. Plain values, no state.
#pragma once

#include "Monitor/NamedColour.hpp"
#include "Monitor/RoadGroups.hpp"
#include "RovanCore/Courses/RaceSegment.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace monitor {

struct RaceStripLayout;

struct RaceStrip {
    std::vector<RoadGroup> groups;                // leading group first
    double length = 0;                            // metres the line stands for: the race, or one lap
    double lapLength = 0;                         // metres of one lap
    std::int64_t laps = 0;                        // laps the line is divided into; below 0 counts as 0
    std::vector<rovancore::RaceSegment> segments; // of one lap
    bool circular = false;                        // positions wrap modulo the length (free ride)

    // The group names drawn white; any other group that is not a break is cyan.
    static constexpr std::string_view mainBunchNames[] = {"Peloton", "Front group", "All together",
                                                          "The bunch"};
    static constexpr int labelRows = 3;

    RaceStripLayout layout(double width, double height) const;
};

struct RaceStripLayout {
    struct LapMark {
        double x = 0;      // centre of the 1-point mark
        std::string label; // "L2" for the boundary into the second lap
    };
    struct Dot {
        double x = 0;
        NamedColour tint = NamedColour::green;
    };
    struct Bar {
        double x = 0; // left edge
        double width = 0;
    };
    struct Label {
        double centreX = 0;
        int row = 0; // 0 lowest, up to labelRows - 1
        std::string text;
    };
    struct Group {
        NamedColour tint = NamedColour::cyan;
        std::optional<double> loneRider{}; // x of the dot drawn instead of bars (circular strips)
        std::vector<Bar> bars;             // one, or two for a group over the start line
        std::optional<Label> label{};      // none when every row was taken
    };

    static constexpr double start = 10;          // x of the line's start
    static constexpr double lineWidth = 6;       // the track
    static constexpr double barHeight = 14;      // rounded to a radius of half of it
    static constexpr double dotDiameter = 6;     // segment and lone-rider dots
    static constexpr double labelHalfHeight = 7; // half a label's line at 11 pixels
    static constexpr double lapLabelBelow = 20;  // from the line to the bottom of a lap label

    double end = 0;      // R, x of the line's end
    double baseline = 0; // Y
    std::vector<LapMark> lapMarks;
    std::vector<Dot> segmentDots;
    double flagX = 0; // centre of the finish flag, on the baseline
    std::vector<Group> groups;

    // y of a label's centre in a row.
    double labelY(int row) const { return baseline - labelRowY(row); }
    // How far above the line a row's centre is.
    static constexpr double labelRowY(int row) { return 18 + 13.0 * row; }
    // The label's estimated width when it was placed: 7 points a character and 10 more.
    static double labelWidth(const std::string& text);
};

} // namespace monitor
