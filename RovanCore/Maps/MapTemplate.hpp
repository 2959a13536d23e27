// The starter map a maker begins a new map from: a small countryside loop with a climb and a
// sprint, as a complete package of map.json and theme.json. No state; any thread may call it.
#pragma once

#include "RovanCore/Maps/MapWad.hpp"

#include <string_view>

namespace rovancore {

struct MapTemplate {
    // The package for a new map of that id, named after the id ("col-du-42" is "Col Du 42").
    // Throws MapWadError when the id is not a map identifier.
    static MapWad make(std::string_view id);
};

} // namespace rovancore
