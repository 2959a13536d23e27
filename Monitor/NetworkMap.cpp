/*
 * Turns a graph's nodes and edges into colours, line shapes, label positions and a clicked course,
 * keeping no state between calls. The two colour() switches are the one source of colours, so a
 * change there reaches the drawing and the legend together. An edge goes through stroke(), which
 * takes its thickness from width(), and dashesInWidths() can then rescale the dashes of that
 * result. Edges name their nodes by index, so an edge must be passed with the graph it came from.
 */
#include "Monitor/NetworkMap.hpp"

#include "RovanCore/Language/Language.hpp"

#include <algorithm>
#include <cmath>

namespace monitor {

using Kind = NetworkGraph::Kind;
using Style = NetworkGraph::Style;

NamedColour NetworkMap::colour(Kind kind) {
    switch (kind) {
    case Kind::me:
        return NamedColour::white;
    case Kind::server:
        return NamedColour::yellow;
    case Kind::relay:
        return NamedColour::cyan;
    case Kind::tool:
    case Kind::node:
        return NamedColour::gray;
    case Kind::course:
        return NamedColour::purple;
    case Kind::rider:
        return NamedColour::green;
    case Kind::bot:
        return NamedColour::orange;
    }
    // Reached only by a value outside the enum; with no default case, a compiler that checks enum
    // switches can point out a kind added without a colour.
    return NamedColour::gray;
}

NamedColour NetworkMap::colour(Style style) {
    switch (style) {
    case Style::direct:
        return NamedColour::green;
    case Style::relayed:
        return NamedColour::orange;
    case Style::linked:
        return NamedColour::cyan;
    case Style::mesh:
        return NamedColour::secondary;
    }
    return NamedColour::secondary;
}

double NetworkMap::width(std::int64_t weight) {
    // Stops 0 and negative weights before log2, which has no finite value for them. Above that
    // each doubling adds 1.2: weight 2 gives 2.4, 8 gives 4.8, and from 51 on the cap of 8 holds.
    if (weight < 2) return 1.2;
    return std::min(8.0, 1.2 + 1.2 * std::log2(static_cast<double>(weight)));
}

NetworkMap::Stroke NetworkMap::stroke(const NetworkGraph::Edge& edge) {
    // Mesh edges leave before width() is asked, so their weight has no effect on the line.
    if (edge.style == Style::mesh) return {colour(edge.style), 0.4, 0.7, {}};
    Stroke out{colour(edge.style), 0.75, width(edge.weight), {}};
    if (edge.style == Style::relayed) out.dashes = {5, 4};
    return out;
}

std::vector<double> NetworkMap::dashesInWidths(const Stroke& stroke) {
    std::vector<double> out;
    out.reserve(stroke.dashes.size());
    // A relayed edge of weight 2 is 2.4 wide, so {5, 4} becomes about {2.08, 1.67}. A stroke with
    // dashes needs a width above zero.
    for (const double length : stroke.dashes)
        out.push_back(length / stroke.width);
    return out;
}

std::optional<NetworkMap::WeightLabel> NetworkMap::weightLabel(const NetworkGraph& graph,
                                                               const NetworkGraph::Edge& edge) {
    if (edge.style == Style::mesh || edge.weight < 2) return std::nullopt;
    // at() throws when an index lies past the graph's nodes.
    const NetworkGraph::Point a = graph.nodes.at(edge.a).at;
    const NetworkGraph::Point b = graph.nodes.at(edge.b).at;
    using Words = rovancore::PortableLocalizationValue::StringInterpolation;
    return WeightLabel{rovancore::tr(Words() << edge.weight),
                       colour(edge.style),
                       {(a.x + b.x) / 2, (a.y + b.y) / 2 - weightRise}};
}

NetworkMap::NodeLook NetworkMap::look(const NetworkGraph::Node& node) {
    const bool course = node.kind == Kind::course;
    return {colour(node.kind), course ? 0.3 : 0.9, course ? 2.0 : 1.0};
}

NetworkGraph::Point NetworkMap::labelTop(const NetworkGraph::Node& node) {
    return {node.at.x, node.at.y + node.radius + labelGap};
}

NetworkGraph::Point NetworkMap::detailTop(const NetworkGraph::Node& node) {
    return {node.at.x, node.at.y + node.radius + detailGap};
}

std::vector<NetworkMap::LegendEntry> NetworkMap::legend() {
    using Mark = LegendEntry::Mark;
    return {
        {Mark::dot, colour(Kind::server), "Rovan Server"},
        {Mark::dot, colour(Kind::relay), "rovan-relay"},
        {Mark::dot, colour(Kind::course), "Course"},
        {Mark::dot, colour(Kind::rider), "Rider"},
        {Mark::dot, colour(Kind::bot), "Bot"},
        {Mark::bar, colour(Style::direct), "Direct"},
        {Mark::bar, colour(Style::relayed), "Through a relay"},
        {Mark::bar, colour(Style::linked), "A server's links"},
    };
}

std::optional<std::int64_t> NetworkMap::tapped(const NetworkGraph& graph, NetworkGraph::Point point,
                                               std::optional<std::int64_t> focus) {
    if (focus) return std::nullopt;
    const NetworkGraph::Node* nearest = nullptr;
    double nearestDistance = 0;
    for (const NetworkGraph::Node& node : graph.nodes) {
        if (!node.course) continue;
        const double distance = std::hypot(point.x - node.at.x, point.y - node.at.y);
        // Strictly nearer only, so the earlier node keeps a tie.
        if (!nearest || distance < nearestDistance) {
            nearest = &node;
            nearestDistance = distance;
        }
    }
    // Only the node with the nearest centre is tested, and the limit itself is a miss: with a
    // radius of 20, a click 27.9 away opens the course and one 28 away doesn't. Without course
    // nodes, nearest is still null here.
    if (!nearest || !(nearestDistance < nearest->radius + tapSlack)) return std::nullopt;
    return nearest->course;
}

} // namespace monitor
