// The elevation profile of one lap, worked out for drawing: the road sampled along the lap, its
// areas cut into runs of one gradient band, the KOM and sprint bands, the riders as marks at their
// distance and height (the selected one last, labelled), and the height and distance labels. All in
// canvas points (y down) for the UI's ProfileView to draw; sampled afresh on every call, nothing
// kept. The climbing count of the profile card is here too.
#pragma once

#include "Monitor/NamedColour.hpp"
#include "Monitor/RiderRow.hpp"
#include "RovanCore/Courses/RaceSegment.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rovancore {
class MapLap;
struct RoadProfile;
} // namespace rovancore

namespace monitor {

struct ProfilePlot {
    struct Point {
        double x = 0;
        double y = 0;
    };
    struct Sample {
        double s = 0;     // metres into the lap
        double e = 0;     // metres of elevation
        double grade = 0; // per cent
    };
    // A run of samples in one gradient band, as a closed area down to the base line.
    struct Area {
        std::size_t band = 0; // profileBand
        std::vector<Point> polygon;
    };
    struct SegmentBand {
        NamedColour tint = NamedColour::pink;
        double x = 0;
        double width = 0;
        std::string label; // empty in compact mode
    };
    struct Mark {
        Point centre;
        double size = 0;      // the circle's radius, or the diamond's half diagonal
        bool diamond = false; // a bot
        NamedColour tint = NamedColour::green;
    };
    struct Text {
        Point at; // centre of the text, unless `leading`
        std::string text;
        bool leading = false; // anchored at its leading edge
    };

    struct Input {
        double length = 0;                            // metres of the lap
        const rovancore::RoadProfile* road = nullptr; // the lap's main profile; required
        std::vector<rovancore::RaceSegment> segments;
        std::vector<RiderRow> riders;
        std::optional<std::string> selected{}; // the key of the rider to highlight
        bool compact = false;                  // thumbnail: fewer samples, no texts
    };

    static constexpr std::size_t fullSamples = 300;
    static constexpr std::size_t compactSamples = 120;
    static constexpr double minimumRange = 30; // metres of height the plot spans at least
    static constexpr double usedHeight = 0.92; // of the plot: the lowest point sits there
    static constexpr double climbGrade = 4;    // riders from this grade up are on a climb

    bool compact = false;
    double left = 0, top = 0, plotWidth = 0, plotHeight = 0;
    double lo = 0, hi = 0; // the height range drawn
    std::vector<Sample> samples;
    std::vector<SegmentBand> segmentBands;
    std::vector<Area> areas;
    std::vector<Point> outline;
    std::vector<Mark> riders;          // in drawing order: the selected rider last
    std::optional<Text> selectedLabel; // full size only
    std::vector<Text> heightLabels;    // hi then lo; full size only
    std::vector<Text> distanceTicks;   // full size only

    double baseline() const { return top + plotHeight; }
    double x(double s) const;
    double y(double e) const;

    static ProfilePlot make(const Input& input, double width, double height);
    static ProfilePlot make(const rovancore::MapLap& lap, std::vector<RiderRow> riders,
                            std::optional<std::string> selected, bool compact, double width, double height);

    // The distance between ticks for a lap of `km` kilometres: 2 above 12 km, 1 above 5, else 0.5.
    static double tickStep(double km);
    // The card's title figures, "12.3 km lap · 140 m climbing", locale-free.
    static std::string lapFigures(const rovancore::MapLap& lap);
    // "2 on a climb": riders at a grade of climbGrade or more; none when there are none.
    static std::optional<std::string> climbing(const std::vector<RiderRow>& riders);

private:
    double length_ = 1;
};

} // namespace monitor
