// How the network map pane shows a NetworkGraph, apart from the toolkit: the colour of each node
// kind and edge style, the strokes and fills, the weight labels and the name labels' places, the
// legend, the pane's own texts and the course a click opens. Pure functions of their arguments;
// the window's canvas (Monitor/UI/NetworkMapCanvas) only paints what these give.
#pragma once

#include "Monitor/NamedColour.hpp"
#include "Monitor/NetworkGraph.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace monitor {

struct NetworkMap {
    NetworkMap() = delete;

    // The pane's own state before its first graph.
    static constexpr NetworkGraph::Size initialSize{900, 640};
    static constexpr std::string_view listening = "Listening\u2026";
    // Localisation keys.
    static constexpr std::string_view allCourses = "All courses";
    static constexpr std::string_view hint =
        "Click a course to see its riders round the lap and who's linked to whom.";

    // A click this far outside a course node's circle still opens it (points).
    static constexpr double tapSlack = 8;
    // Name labels: font sizes in points, and how far below the circle the label's and the
    // detail's tops sit.
    static constexpr double labelSize = 11;
    static constexpr double detailSize = 10;
    static constexpr double labelGap = 3;
    static constexpr double detailGap = 17;
    // Weight labels: font size, and how far above the edge's midpoint their centre sits.
    static constexpr double weightSize = 10;
    static constexpr double weightRise = 7;

    static NamedColour colour(NetworkGraph::Kind kind);
    static NamedColour colour(NetworkGraph::Style style);

    struct Stroke {
        NamedColour colour = NamedColour::secondary;
        double opacity = 1;
        double width = 1;
        // On and off lengths in points, from phase 0; empty for a solid line.
        std::vector<double> dashes{};
        bool operator==(const Stroke&) const = default;
    };
    // Butt caps, miter joins with a limit of 10, for every edge.
    static constexpr double miterLimit = 10;
    static Stroke stroke(const NetworkGraph::Edge& edge);
    // The line width for an edge of that weight (not mesh).
    static double width(std::int64_t weight);
    // The dash pattern in units of the line width, the form a pen that scales its dashes by its
    // width takes: {5/w, 4/w} for a relayed edge of width w.
    static std::vector<double> dashesInWidths(const Stroke& stroke);

    struct WeightLabel {
        std::string text;
        NamedColour colour = NamedColour::primary; // at full opacity
        NetworkGraph::Point centre{};
        bool operator==(const WeightLabel&) const = default;
    };
    // The number an edge carries: only edges of weight 2 or more that are not mesh.
    static std::optional<WeightLabel> weightLabel(const NetworkGraph& graph, const NetworkGraph::Edge& edge);

    struct NodeLook {
        NamedColour colour = NamedColour::gray;
        double fillOpacity = 0.9;
        double strokeWidth = 1; // the stroke at full opacity
        bool operator==(const NodeLook&) const = default;
    };
    static NodeLook look(const NetworkGraph::Node& node);
    // The top centre of the label and of the detail line.
    static NetworkGraph::Point labelTop(const NetworkGraph::Node& node);
    static NetworkGraph::Point detailTop(const NetworkGraph::Node& node);

    struct LegendEntry {
        enum class Mark : std::uint8_t { dot, bar }; // an 8 × 8 dot for a kind, a 14 × 2 bar for a style
        Mark mark = Mark::dot;
        NamedColour colour = NamedColour::gray;
        std::string text;
        bool operator==(const LegendEntry&) const = default;
    };
    // The kinds server, relay, course, rider and bot, then the styles direct, relayed and linked.
    static std::vector<LegendEntry> legend();

    // The course a click opens in the overview (`focus` none): the course node nearest the point
    // (the earlier one on equal distances) when the point lies within its radius plus tapSlack.
    // None for a miss, and for every click in a course view.
    static std::optional<std::int64_t> tapped(const NetworkGraph& graph, NetworkGraph::Point point,
                                              std::optional<std::int64_t> focus);
};

} // namespace monitor
