// The looks of world-projected materials and the slots the renderer gives them.
#include "RovanCore/Models/ModelMaterials.hpp"

#include <algorithm>
#include <iterator>
#include <unordered_set>

namespace rovancore {

namespace {

// Reduces the world-projected materials to a list of distinct looks and gives a material its
// position in that list. Both worldLooks and worldLook decide through worldLookOf what has a look:
// a world projection and a texture are needed. Two materials that differ only in members outside
// the look, such as glow, share a slot.
std::optional<ModelMaterials::WorldLook> worldLookOf(const ModelMaterials::Material& m) {
    if (!m.project || m.project->space != ModelMaterials::Projection::Space::world || !m.texture)
        return std::nullopt;
    const ModelMaterials::Projection& p = *m.project;
    return ModelMaterials::WorldLook(*m.texture, p.normal, p.tile, p.contrast, p.bump);
}

} // namespace

// The bump tests the member, not the parameter of the same name, which has been moved from by
// then. The member is ready because it is declared before bump.
ModelMaterials::WorldLook::WorldLook(std::string texture, std::optional<std::string> normal,
                                     Simd2<float> tile, float contrast, float bump)
    : texture(std::move(texture)), normal(std::move(normal)), tile(tile), contrast(contrast),
      bump(this->normal ? bump : 0) {}

std::vector<ModelMaterials::WorldLook> ModelMaterials::worldLooks() const {
    std::vector<WorldLook> looks;
    std::unordered_set<WorldLook> seen;
    for (const auto& [key, material] : materials) { // std::map: ascending keys
        std::optional<WorldLook> look = worldLookOf(material);
        // insert copies the look and reports false for one already seen, so the first of equal
        // looks sets the position; only then is it moved into the list.
        if (look && seen.insert(*look).second) looks.push_back(std::move(*look));
    }
    return looks;
}

// The list is made afresh on each call, so a slot holds only until materials changes.
std::optional<int> ModelMaterials::worldLook(const Material& material) const {
    const std::optional<WorldLook> look = worldLookOf(material);
    if (!look) return std::nullopt;
    const std::vector<WorldLook> looks = worldLooks();
    // With 20 distinct looks only slots 0 to 15 are searched, and a material whose look stands at
    // 17 gets none.
    const auto drawn = looks.begin() + std::min<std::ptrdiff_t>(worldLooksLimit, std::ssize(looks));
    const auto found = std::find(looks.begin(), drawn, *look);
    if (found == drawn) return std::nullopt;
    return static_cast<int>(found - looks.begin());
}

} // namespace rovancore

std::size_t std::hash<rovancore::ModelMaterials::WorldLook>::operator()(
    const rovancore::ModelMaterials::WorldLook& look) const noexcept {
    // Covers the five fields that equality compares, so a field added to WorldLook belongs here
    // too. The 1 added for a normal map sets its term apart from the 0 that stands for none.
    std::size_t h = std::hash<std::string>{}(look.texture);
    h = h * 31 + (look.normal ? std::hash<std::string>{}(*look.normal) + 1 : 0);
    h = h * 31 + std::hash<float>{}(look.tile.x);
    h = h * 31 + std::hash<float>{}(look.tile.y);
    h = h * 31 + std::hash<float>{}(look.contrast);
    return h * 31 + std::hash<float>{}(look.bump);
}
