// Reads untrusted bytes as a materials.json. Nothing may crash and the only failure is a
// MapDecodeError with a message; materials that read must keep the reader's promises (colour with
// its code, a build or a projection but not both, a projection on a texture, own pictures without
// a colour) and must read back from what the writer makes, whose text is then stable.
#include "RovanCore/Models/ModelMaterials.hpp"

#include "RovanJSON/JSON.hpp"

#include <cstdlib>
#include <string_view>

using rovancore::MapDecodeError;
using rovancore::ModelMaterials;

namespace {

void check(const ModelMaterials& read) {
    if (read.materials.size() > ModelMaterials::limits.materials) std::abort();
    for (const auto& [key, m] : read.materials) {
        if (m.color.has_value() != m.hex.has_value()) std::abort();
        if (m.build && m.project) std::abort();
        if (m.project && (!m.texture || (m.project->own && m.hex))) std::abort();
        if (m.texture && !ModelMaterials::validTexture(*m.texture)) std::abort();
        if (m.hex && ModelMaterials::colour(*m.hex) != m.color) std::abort();
        if (read.material(key) != m) std::abort();
    }
    const auto written = read.encoded();
    try {
        const ModelMaterials again = ModelMaterials::read(written);
        if (again.materials.size() != read.materials.size() || again.encoded() != written) std::abort();
    } catch (const MapDecodeError&) {
        std::abort(); // the writer made what the reader refuses
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ModelMaterials read;
    try {
        read = ModelMaterials::read(std::span(data, size));
    } catch (const MapDecodeError& error) {
        if (error.message.empty()) std::abort();
        return 0;
    }
    check(read);
    return 0;
}
