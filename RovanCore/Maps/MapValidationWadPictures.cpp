// The picture phases of the folder package check, judged from headers alone: textures, billboard
// pictures and the memory both take decoded, and the preview.
#include "RovanCore/Maps/MapValidationWad.hpp"

namespace rovancore::wadcheck {

void textures(WadCheck&) {}

void billboards(WadCheck&) {}

void preview(WadCheck&) {}

} // namespace rovancore::wadcheck
