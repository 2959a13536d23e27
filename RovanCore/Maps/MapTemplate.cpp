// The starter map. Its last leg takes whatever the drawn loop leaves after the named legs, so the
// legs always add up to the lap the route's points make.
#include "RovanCore/Maps/MapTemplate.hpp"

#include "RovanCore/Courses/RouteDesign.hpp"
#include "RovanCore/Maps/MapFile.hpp"
#include "RovanCore/Maps/MapText.hpp"

#include <cmath>
#include <numbers>

namespace rovancore {

namespace {

constexpr double worldSize = 2000; // metres across the square world

// "col-du-42" gives "Col Du 42": the pieces between hyphens, each with its first letter raised.
std::string nameFor(std::string_view id) {
    std::string name;
    std::size_t at = 0;
    while (at <= id.size()) {
        const std::size_t hyphen = std::min(id.find('-', at), id.size());
        std::string piece(id.substr(at, hyphen - at));
        at = hyphen + 1;
        if (piece.empty()) continue;
        if (piece[0] >= 'a' && piece[0] <= 'z') piece[0] = static_cast<char>(piece[0] - 'a' + 'A');
        if (!name.empty()) name += ' ';
        name += piece;
    }
    if (MapText::problem(name, MapText::Kind::title)) return "My Map";
    return name;
}

// Twelve points on an ellipse 1040 m by 680 m, in order of increasing angle, in whole metres.
std::vector<MapFile::Point> loopPoints() {
    std::vector<MapFile::Point> points;
    for (int i = 0; i < 12; ++i) {
        const double angle = i / 12.0 * 2 * std::numbers::pi;
        points.push_back({std::round(520 * std::cos(angle)), std::round(340 * std::sin(angle))});
    }
    return points;
}

MapFile starterMap(std::string_view id) {
    MapFile map;
    map.format = 2;
    map.id = id;
    map.name = nameFor(id);
    map.blurb = "A loop through the countryside with a climb and a sprint. Make it yours: change anything.";
    map.version = 1;
    map.author.name = "Your Name";
    map.license = "CC-BY-4.0";
    map.world.box = {{-1000, -1000}, worldSize};
    map.world.regions = {{"Countryside", "village", {0, 0}, 1500, std::nullopt}};
    MapFile::Route route;
    route.id = "loop";
    route.name = map.name;
    route.multiplayer = false;
    route.racing = true;
    route.labels = false;
    route.points = loopPoints();
    map.routes = {std::move(route)};
    return map;
}

// The length of the route's drawn loop in metres, to the nearest 10 m.
double lapLength(MapFile map) {
    map.routes[0].legs = {MapFile::Leg{1000, 0, std::nullopt, "road"}};
    const RouteDesign::Line line = RouteDesign::fromMap(map, map.routes[0]).polyline(1600);
    if (line.cum.empty()) return 0;
    return std::round(line.cum.back() * worldSize / 10) * 10;
}

voveravu::Bytes pretty(const JSONValue& json) {
    const std::string text = json.prettyString(); // ends in one line feed
    return voveravu::Bytes(text.begin(), text.end());
}

} // namespace

MapWad MapTemplate::make(std::string_view id) {
    if (!MapText::isIdentifier(id))
        throw MapWadError("\u201C" + std::string(id) +
                          "\u201D isn't a map id: 2\u201340 of a\u2013z, 0\u20139 and hyphens");
    MapFile map = starterMap(id);
    const double lap = lapLength(map);
    map.routes[0].legs = {
        {600, 0, std::nullopt, "road"},   {500, 5, "The Climb", "road"},
        {200, 0, std::nullopt, "road"},   {500, -5, std::nullopt, "road"},
        {250, 0, "The Sprint", "sprint"}, {lap - 2050, 0, std::nullopt, "road"},
    };
    const JSONValue theme = JSONValue::makeObject(
        {{"time", JSONValue("any")}, {"weather", JSONValue("any")}, {"music", JSONValue("driving")}});
    MapWad wad;
    wad.files.emplace("map.json", pretty(map.json()));
    wad.files.emplace("theme.json", pretty(theme));
    return wad;
}

} // namespace rovancore
