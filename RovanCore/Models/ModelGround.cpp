/*
 * Judges how a model's standing geometry lies against its origin and turns the misfits into
 * warnings. A model is first reduced to its extent by shape(), footing() then decides from that
 * extent alone, and issues() applies the decision to the placed models whose shape is known. In
 * the other direction, modelOf() recovers a model's name from a finished warning by its wording
 * and path, so the message and path built in issues() and the text tested in modelOf() have to
 * change together. No state is kept between calls.
 */
#include "RovanCore/Models/ModelGround.hpp"

#include "RovanCore/Maps/MapWad.hpp"
#include "RovanCore/Models/ModelMaterials.hpp"
#include "VoverAvu/Support/NumberText.hpp"

#include <algorithm>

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
    // Reached only by a value outside the enumerators above, which then counts as standing.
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
    // The filter works per mesh, not per part, so a part that mixes a post with a glow still
    // counts by its post.
    const std::optional<OBJModel::Bounds> bounds =
        model.bounds([](const OBJModel::Part&, const OBJModel::Mesh& mesh) { return stands(mesh.material); });
    if (!bounds) return std::nullopt;
    return Shape{bounds->lo, bounds->hi, own};
}

std::optional<ModelGround::Footing> ModelGround::footing(const Shape& shape) {
    const Vec3 size = shape.size();
    const float height = size.y;
    // Written as a negation so that a NaN height gives no footing either.
    if (shape.ownGround || !(shape.hi.y > 0)) return std::nullopt;
    if (shape.lo.y < 0) {
        const float largest = std::max({size.x, height, size.z});
        // Both bounds must be passed. Reaching 0.5 m down is fine for a model 3 m tall (a quarter
        // is 0.75 m) but sunk for one whose largest extent is 1.5 m (0.375 m).
        if (shape.lo.y < -sunkTolerance && -shape.lo.y > sunkShare * largest)
            return Footing::sunk(-shape.lo.y);
        return std::nullopt;
    }
    if (shape.lo.y <= floatTolerance) return std::nullopt;
    const float thin = std::min(size.x, size.z), wide = std::max(size.x, size.z);
    // Thinness is tested against the width too, so that posts stay in the check: 0.1 by 2 m and 1
    // m high is a panel, while 0.1 by 0.1 m and 3 m high is not, as 0.1 isn't under 0.025.
    if (thin < panelShare * height && thin < panelShare * wide) return std::nullopt;
    // A gap larger than the model's own height isn't reported: 0.5 m tall and starting at 2 m
    // gives none, starting at 0.4 m it floats.
    if (shape.lo.y > height) return std::nullopt;
    return Footing::floats(shape.lo.y);
}

ModelGround::Report ModelGround::issues(const std::map<std::string, Shape, std::less<>>& shapes,
                                        const Places& places) {
    Report report;
    for (const auto& [model, list] : places) {
        if (list.empty()) continue;
        const auto shape = shapes.find(model);
        if (shape == shapes.end()) continue;
        const std::optional<Footing> off = footing(shape->second);
        if (!off) continue;
        // Keeps the sign that the message drops: sunk by 0.5 m is stored as -0.5.
        report.offGround[model] = shape->second.lo.y;
        // The amount reads the same in every locale: it is part of a report, not of the interface.
        const std::string amount = voveravu::fixedText(off->amount, 2);
        const std::string where = placesText(list, 4);
        std::string message = "its lowest point is " + amount + " m ";
        if (off->kind == Footing::Kind::sunk)
            message += "under its origin, so it stands " + amount +
                       " m into the ground wherever it's placed (" + where + "): put its feet at y 0";
        else
            message += "above its origin, so it floats " + amount +
                       " m over the ground wherever it's placed (" + where +
                       "); put its feet at y 0 (and give those placements a lift if it stands on something)";
        report.issues.push_back(MapIssue::warning("models/" + model + ".obj", std::move(message)));
    }
    return report;
}

std::optional<std::string> ModelGround::modelOf(const MapIssue& issue) {
    constexpr std::string_view lead = "its lowest point is ", folder = "models/", suffix = ".obj";
    if (issue.isError() || !issue.message.starts_with(lead)) return std::nullopt;
    const std::string_view path = issue.path;
    // The length test keeps the subtraction below from wrapping. "models/oak.obj" has 14
    // characters, less 7 and 4 leaves the 3 of "oak"; "models/.obj" leaves an empty name for
    // isName() to judge.
    if (path.size() < folder.size() + suffix.size() || !path.starts_with(folder) || !path.ends_with(suffix))
        return std::nullopt;
    const std::string_view name = path.substr(folder.size(), path.size() - folder.size() - suffix.size());
    if (!MapWad::isName(name)) return std::nullopt;
    return std::string(name);
}

} // namespace rovancore
