// What the readers and checks of props.json and the scene files share: the turn and size of a
// placed thing, and the checks' rule for a model reference. Pure functions; any thread.
#pragma once

#include "RovanCore/Models/MapProps.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace rovancore {

class JSONFields;

namespace propreading {

// "yaw": degrees within 3,600 either way, 0 when absent.
double yaw(JSONFields& fields);
// "scale": 0.01–100, 1 when absent.
double scale(JSONFields& fields);

// Why a check refuses the model reference `ref`, or none. A "base:" reference names the base
// library, which the package check can't see, so it is never looked up; any other (another
// library's too) must be among the package's `models`.
std::optional<std::string> missingModel(std::string_view ref, const MapProps::Names& models);

} // namespace propreading

} // namespace rovancore
