// The rider phases of the folder package check: skins, the cast, the models attached to skins and
// the jerseys.
#include "RovanCore/Maps/MapValidationWad.hpp"

namespace rovancore::wadcheck {

void skins(WadCheck&) {}

void cast(WadCheck&) {}

void skinModels(WadCheck&) {}

void jerseys(WadCheck&) {}

} // namespace rovancore::wadcheck
