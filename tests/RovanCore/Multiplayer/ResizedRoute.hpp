// Downloaded copies of a fixture route at a chosen size, for rules that depend on a lap's length.
#pragma once

#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Courses/RouteDesign.hpp"

#include <cstdint>
#include <string>
#include <utility>

namespace rovantest {

// The first fixture route, its line and legs scaled to a lap of about `metres`.
inline rovancore::RouteDesign resized(std::string id, std::int64_t index, double metres) {
    rovancore::RouteDesign design = *rovancore::MapLibrary::all().front();
    design.id = std::move(id);
    design.index = index;
    double total = 0;
    for (const auto& leg : design.legs)
        total += leg.metres;
    for (auto& leg : design.legs)
        leg.metres *= metres / total;
    for (auto& point : design.points)
        point = {point.x * metres / total, point.y * metres / total};
    return design;
}

} // namespace rovantest
