// The grounding check of a map package's models: every model is set down with its origin on the
// ground, so one whose geometry reaches well below its origin stands sunk at each placement and one
// whose lowest point lies above it floats. The check finds such models among those the package's
// books really put on the ground and names where they stand, so the author mends the model once.
// A namespace of pure functions over plain values; any thread.
#pragma once

#include "RovanCore/Maps/MapIssue.hpp"
#include "RovanCore/Models/OBJModel.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace rovancore {

struct ModelGround {
    ModelGround() = delete;

    using Vec3 = OBJModel::Vec3;

    // A model's extent in its own frame over the geometry that stands (stands()).
    struct Shape {
        Vec3 lo;
        Vec3 hi;
        bool ownGround = false; // some part brings its own footing (ownGround())

        // hi - lo per axis; y is the model's height.
        Vec3 size() const noexcept { return {hi.x - lo.x, hi.y - lo.y, hi.z - lo.z}; }
        bool operator==(const Shape&) const = default;
    };

    // Whether geometry of this material counts toward a model's extent: glows, lights and drapes
    // hang in the air by design.
    static bool stands(std::string_view material) noexcept;
    // "stand", "footing", or a name beginning "stand-" or "footing-" (case-sensitive): a part that
    // meets the ground however the rest of the model lies.
    static bool ownGround(const std::optional<std::string>& part) noexcept;
    // The extent over every part's standing meshes; none when no vertex counts.
    static std::optional<Shape> shape(const OBJModel& model);
};

} // namespace rovancore
