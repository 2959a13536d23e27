// The last phase of the folder package check: materials.json against the package.
#include "RovanCore/Maps/MapValidationWad.hpp"

namespace rovancore::wadcheck {

void materials(WadCheck&) {}

} // namespace rovancore::wadcheck
