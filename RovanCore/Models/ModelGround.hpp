// The grounding check of a map package's models: every model is set down with its origin on the
// ground, so one whose geometry reaches well below its origin stands sunk at each placement and one
// whose lowest point lies above it floats. The check finds such models among those the package's
// books really put on the ground and names where they stand, so the author mends the model once.
// A namespace of pure functions over plain values; any thread.
#pragma once

#include "RovanCore/Maps/MapIssue.hpp"
#include "RovanCore/Models/CrowdBook.hpp"
#include "RovanCore/Models/MapProps.hpp"
#include "RovanCore/Models/OBJModel.hpp"
#include "RovanCore/Models/PropScene.hpp"
#include "RovanCore/Models/RoadsideBoards.hpp"
#include "RovanCore/Models/RoadsideBook.hpp"
#include "RovanCore/Models/VillageBook.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

    // How a model meets the ground, with `amount` in metres (positive): sunk that deep below its
    // origin, or floating that high above it.
    struct Footing {
        enum class Kind : std::uint8_t { sunk, floats };

        Kind kind = Kind::sunk;
        float amount = 0;

        static Footing sunk(float depth) noexcept { return {Kind::sunk, depth}; }
        static Footing floats(float height) noexcept { return {Kind::floats, height}; }
        // The y of the lowest point against the origin: minus the depth, or the height.
        float lowest() const noexcept { return kind == Kind::sunk ? -amount : amount; }
        bool operator==(const Footing&) const = default;
    };

    // The books whose placements are gathered; any may be absent.
    struct Books {
        std::optional<MapProps> props;
        std::map<std::string, PropScene, std::less<>> scenes; // by scene name
        std::optional<RoadsideBook> roadside;
        std::optional<VillageBook> villages;
        std::optional<CrowdBook> crowds;
        std::optional<RoadsideBoards> viewpoints;
    };

    // Model name to the places it stands on the ground: a book file, a space and the JSON path of
    // the placing entry ("props.json props[3]").
    using Places = std::map<std::string, std::vector<std::string>, std::less<>>;

    struct Report {
        std::vector<MapIssue> issues;                        // warnings, by ascending model name
        std::map<std::string, float, std::less<>> offGround; // model name to its lowest y
    };

    // Metres a model may reach below its origin, and the share of its largest extent it must
    // exceed as well, before it counts as sunk.
    static constexpr float sunkTolerance = 0.25f;
    static constexpr float sunkShare = 0.25f;
    // Metres its lowest point may lie above the origin without floating.
    static constexpr float floatTolerance = 0.05f;
    // A model thinner than this share of both its height and its width is an upright panel (a sign
    // board), which hangs above its origin on purpose.
    static constexpr float panelShare = 0.25f;

    // Whether geometry of this material counts toward a model's extent: glows, lights and drapes
    // hang in the air by design.
    static bool stands(std::string_view material) noexcept;
    // "stand", "footing", or a name beginning "stand-" or "footing-" (case-sensitive): a part that
    // meets the ground however the rest of the model lies.
    static bool ownGround(const std::optional<std::string>& part) noexcept;
    // The extent over every part's standing meshes; none when no vertex counts.
    static std::optional<Shape> shape(const OBJModel& model);
    // The grounding rule; none when the model meets the ground well enough, brings its own
    // footing, or lies wholly at or below its origin. Every bound is strict.
    static std::optional<Footing> footing(const Shape& shape);
    // Every model the books put on the ground, with its places in the order props, scenes,
    // crowds, viewpoints, picnics. References to a library ("base:oak") are left out: they aren't
    // the package's to mend.
    static Places places(const Books& books);
    // The first `most` places grouped by file ("props.json props[0], props[3]; scenes/x.json
    // pieces[1]"), then " and N more" for the rest.
    static std::string placesText(std::span<const std::string> places, std::size_t most);
    // One warning per placed model whose shape has a footing, at "models/<name>.obj", by
    // ascending name; English only.
    static Report issues(const std::map<std::string, Shape, std::less<>>& shapes, const Places& places);
    // The model a grounding warning is about; none for an error or any other issue.
    static std::optional<std::string> modelOf(const MapIssue& issue);
};

} // namespace rovancore
