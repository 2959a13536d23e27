// Small route designs for tests that build laps: a unit square of given legs, and a flat 10 km
// lap with one fork.
#pragma once

#include "RovanCore/Courses/RouteDesign.hpp"

#include <string>
#include <utility>
#include <vector>

namespace rovantest {

// A unit square, ridden clockwise in map terms from its top-left corner: first east (+x).
inline rovancore::RouteDesign square(std::string id, std::vector<rovancore::RouteDesign::Leg> legs) {
    rovancore::RouteDesign d;
    d.id = std::move(id);
    d.name = "Square";
    d.isLoop = true;
    d.points = {{0, 0}, {0.5, 0}, {1, 0}, {1, 0.5}, {1, 1}, {0.5, 1}, {0, 1}, {0, 0.5}};
    d.legs = std::move(legs);
    return d;
}

// A fork from u0 to u1 of the lap through its own points, its alternative a flat 500 m.
inline rovancore::RouteDesign::SplitDesign split(double u0, double u1,
                                                 std::vector<rovancore::RouteDesign::Point> alt = {}) {
    rovancore::RouteDesign::SplitDesign s;
    s.u0 = u0;
    s.u1 = u1;
    s.alt = std::move(alt);
    s.altLegs = {rovancore::RouteDesign::Leg::flat(500, 0)};
    return s;
}

// A flat 10 km lap with one fork leaving at 1000 m and rejoining at 1400 m, its alternative 500 m.
inline rovancore::RouteDesign forked(std::string id, double altMetres = 500) {
    rovancore::RouteDesign d = square(std::move(id), {rovancore::RouteDesign::Leg::flat(10'000, 0)});
    rovancore::RouteDesign::SplitDesign split;
    split.u0 = 0.1;
    split.u1 = 0.14;
    split.altLegs = {rovancore::RouteDesign::Leg::flat(altMetres, 0)};
    d.splits = {split};
    return d;
}

} // namespace rovantest
