// The scenery phases of the folder package check: scenes and the scenery books, props and the gaps
// between copies laid along a route, and the ground check of placed models.
#include "RovanCore/Maps/MapValidationWad.hpp"

namespace rovancore::wadcheck {

void scenesAndBooks(WadCheck&) {}

void props(WadCheck&) {}

void ground(WadCheck&) {}

} // namespace rovancore::wadcheck
