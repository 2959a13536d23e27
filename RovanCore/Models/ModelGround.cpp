#include "RovanCore/Models/ModelGround.hpp"

#include "RovanCore/Models/ModelMaterials.hpp"

namespace rovancore {

bool ModelGround::stands(std::string_view material) noexcept {
    using Look = ModelMaterials::Look;
    switch (ModelMaterials::look(material)) {
    case Look::halo:
    case Look::light:
    case Look::drape:
    case Look::lamplight:
        return false;
    case Look::plain:
    case Look::sway:
    case Look::leaves:
    case Look::windows:
    case Look::water:
    case Look::falls:
    case Look::flutter:
    case Look::board:
    case Look::screen:
        return true;
    }
    return true;
}

bool ModelGround::ownGround(const std::optional<std::string>& part) noexcept {
    if (!part) return false;
    const std::string_view name = *part;
    return name == "stand" || name == "footing" || name.starts_with("stand-") || name.starts_with("footing-");
}

std::optional<ModelGround::Shape> ModelGround::shape(const OBJModel& model) {
    bool own = false;
    for (const OBJModel::Part& part : model.parts)
        own = own || ownGround(part.name);
    const std::optional<OBJModel::Bounds> bounds =
        model.bounds([](const OBJModel::Part&, const OBJModel::Mesh& mesh) { return stands(mesh.material); });
    if (!bounds) return std::nullopt;
    return Shape{bounds->lo, bounds->hi, own};
}

} // namespace rovancore
