// The road network check: junctions, then roads, each judged on its own so a map maker sees every
// problem at once; only the first steep step of the whole network is reported, as one is enough to
// find the rest.
#include "RovanCore/Maps/MapValidation.hpp"
#include "RovanCore/Maps/MapValidationChecker.hpp"

#include "VoverAvu/Support/NumberText.hpp"

#include <cmath>
#include <map>

namespace rovancore::mapcheck {

namespace {

using voveravu::integerText;

constexpr double endTolerance = 25; // metres between a road's end and its junction
constexpr double shortestStep = 5;  // metres; shorter steps are too short to judge a slope
constexpr double steepSlope = 15;   // per cent; fixed, not the limit on a route's grade

} // namespace

void Checker::checkNetwork(const MapFile::Network& network) {
    if (static_cast<std::int64_t>(network.nodes.size()) > limits.nodes)
        error("world.network.nodes", "at most " + integerText(limits.nodes) + " junctions");
    if (static_cast<std::int64_t>(network.roads.size()) > limits.roads)
        error("world.network.roads", "at most " + integerText(limits.roads) + " roads");

    // Later junctions of an id replace earlier ones, so road ends meet the last one.
    std::map<std::string_view, const MapFile::Node*, std::less<>> junctions;
    for (std::size_t i = 0; i < network.nodes.size(); ++i) {
        const MapFile::Node& node = network.nodes[i];
        const std::string path = JSONValue::elementPath("world.network.nodes", i);
        if (!MapText::isNodeID(node.id))
            error(path + ".id", inQuotes(node.id) + " isn't allowed: 1\u201340 letters, digits, '_' and '-'");
        if (junctions.contains(node.id)) error(path + ".id", inQuotes(node.id) + " is used twice");
        junctions[node.id] = &node;
        if (!nearBox(node.at)) error(path + ".at", "is far outside the world's box");
        if (!within(node.height, -500, 9'000)) error(path + ".height", "from -500 to 9,000 m");
    }

    std::int64_t total = 0;
    for (const MapFile::Road& road : network.roads)
        total += static_cast<std::int64_t>(road.points.size());
    if (total > limits.roadPoints)
        error("world.network.roads",
              integerText(total) + " points in all; at most " + integerText(limits.roadPoints));

    bool steepFound = false;
    for (std::size_t i = 0; i < network.roads.size(); ++i) {
        const MapFile::Road& road = network.roads[i];
        const std::string path = JSONValue::elementPath("world.network.roads", i);
        text(road.name, path + ".name", MapText::Kind::label);
        if (!MapValidation::roadKinds().contains(road.kind))
            warning(path + ".kind",
                    inQuotes(road.kind) + " isn't a kind of road this version knows; it's drawn as tarmac");
        if (road.surface && !MapValidation::surfaces().contains(*road.surface))
            warning(path + ".surface", inQuotes(*road.surface) + " isn't a surface this version draws (" +
                                           joined(MapValidation::surfaces()) + "); it's drawn as tarmac");
        if (road.points.size() < 2) {
            error(path + ".points", "a road needs at least 2 points");
            continue;
        }

        const struct {
            const char* name;
            const std::string& id;
            const MapFile::Point3& point;
        } ends[] = {{"from", road.from, road.points.front()}, {"to", road.to, road.points.back()}};
        for (const auto& end : ends) {
            const auto junction = junctions.find(end.id);
            if (junction == junctions.end()) {
                error(path + "." + end.name, inQuotes(end.id) + " isn't a junction in world.network.nodes");
                continue;
            }
            const MapFile::Point at = junction->second->at;
            const double distance = std::hypot(end.point.x - at.x, end.point.y - at.y);
            if (!(distance <= endTolerance))
                warning(path + "." + end.name,
                        "the road's end is " + wholeMetres(distance) + " m from junction " + end.id);
        }

        for (std::size_t k = 0; k < road.points.size(); ++k) {
            const MapFile::Point3& p = road.points[k];
            if (nearBox({p.x, p.y})) continue;
            error(JSONValue::elementPath(path + ".points", k), "is far outside the world's box");
            break;
        }

        for (std::size_t k = 1; !steepFound && k < road.points.size(); ++k) {
            const MapFile::Point3& a = road.points[k - 1];
            const MapFile::Point3& b = road.points[k];
            const double run = std::hypot(b.x - a.x, b.y - a.y);
            // A step of unknown length is judged, and its slope of unknown steepness counts as steep.
            if (run < shortestStep) continue;
            const double slope = std::abs(b.height - a.height) / run * 100;
            if (slope <= steepSlope) continue;
            steepFound = true;
            warning(JSONValue::elementPath(path + ".points", k), "steeper than 15% (" +
                                                                     voveravu::fixedText(slope, 0) +
                                                                     "%): the ground will look odd there");
        }
    }
}

} // namespace rovancore::mapcheck
