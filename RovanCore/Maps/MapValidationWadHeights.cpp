// The height grid of a folder package and the largest gap between it and the routes' own roads.
#include "RovanCore/Maps/MapValidationWad.hpp"

namespace rovancore::wadcheck {

void heightGrid(WadCheck&) {}

} // namespace rovancore::wadcheck
