// Maps for the route and package checks: one route round a rounded square whose drawn length is
// set by the size of its world, and the sound route every check of a single route starts from.
#pragma once

#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Courses/RouteDesign.hpp"
#include "RovanCore/Maps/MapFile.hpp"

#include <cmath>
#include <optional>
#include <vector>

namespace maptest {

using rovancore::MapFile;

inline const std::vector<MapFile::Point> unitLoop = {{0.25, 0.25}, {0.75, 0.25}, {0.75, 0.75}, {0.25, 0.75}};

// A map whose world is a square of `side` metres at the origin, holding one route round the loop.
inline MapFile loopOfSide(double side) {
    MapFile file;
    file.id = "loops";
    file.name = "Loops";
    file.author.name = "Ann Maker";
    file.world.box = {{0, 0}, side};
    MapFile::Route route;
    route.id = "loop";
    route.name = "The Loop";
    route.blurb = "Round and round.";
    route.multiplayer = true;
    for (const MapFile::Point& p : unitLoop)
        route.points.push_back({p.x * side, p.y * side});
    file.routes.push_back(route);
    return file;
}

// The drawn loop in metres before it is rounded, measured as the check measures it.
inline double rawLap(const MapFile& file) {
    const MapFile::Route& route = file.routes.front();
    const rovancore::RouteDesign::Line line =
        rovancore::RouteDesign::fromMap(file, route).polyline(rovancore::MapLap::drawnSamples);
    return line.cum.back() * route.unitBox(file.world).size;
}

// A loop whose drawn length is about `metres`, with one flat leg of the lap's length.
inline MapFile loopOf(double metres) {
    static const double perMetre = rawLap(loopOfSide(1'000)) / 1'000;
    MapFile file = loopOfSide(metres / perMetre);
    file.routes[0].legs = {{std::round(metres / 10) * 10, 0, std::nullopt, "road"}};
    return file;
}

// The sound route: a 5 km lap with a named climb and a sprint, rising 0 m net.
inline MapFile sound() {
    MapFile file = loopOf(5'000.3);
    file.routes[0].legs = {{1'000, 0, std::nullopt, "road"},
                           {1'000, 5, "Top", "road"},
                           {1'000, -5, std::nullopt, "road"},
                           {1'800, 0, std::nullopt, "road"},
                           {200, 0, "Dash", "sprint"}};
    return file;
}

} // namespace maptest
