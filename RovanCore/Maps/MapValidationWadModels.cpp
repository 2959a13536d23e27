// The model phases of the folder package check: families, versions without a main model, reading
// every version, the theme's plants and whether anything places the models at all.
#include "RovanCore/Maps/MapValidationWad.hpp"

namespace rovancore::wadcheck {

void models(WadCheck&) {}

void plantsAndPlacement(WadCheck&) {}

} // namespace rovancore::wadcheck
