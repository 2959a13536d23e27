// A folder's materials.json: how each material that a model's faces name is drawn (a picture or a
// flat colour, roughness, glow, both sides, a building material, or a projected picture), with its
// strict reader and its writer. It also holds the material vocabulary that other readers share:
// looks chosen by name, tint materials, the sixteen building materials, "#rrggbb" colour codes
// and the picture-name rule. Plain values and pure functions; any thread.
#pragma once

#include "RovanCore/Courses/Atmosphere.hpp"
#include "RovanCore/Support/PortableSimd.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

class JSONFields;

struct ModelMaterials {
    // The look a material name chooses (look()); the raw value is the case's name.
    enum class Look : std::uint8_t {
        plain,
        sway,
        leaves,
        windows,
        water,
        falls,
        halo,
        flutter,
        board,
        light,
        drape,
        screen,
        lamplight
    };
    static constexpr std::array<Look, 13> allLooks{
        Look::plain,   Look::sway,  Look::leaves, Look::windows, Look::water,  Look::falls,    Look::halo,
        Look::flutter, Look::board, Look::light,  Look::drape,   Look::screen, Look::lamplight};

    // Both ends included.
    struct Range {
        float lowest;
        float highest;
        constexpr bool contains(float x) const noexcept { return x >= lowest && x <= highest; }
    };

    struct Limits {
        std::size_t bytes;
        std::size_t materials;
    };
    static constexpr Limits limits{16'777'216, 4'096};
    static constexpr std::string_view basePrefix = "base:";
    // In the order the messages list them; also the names of a theme's build photos.
    static constexpr std::array<std::string_view, 16> buildMaterials{
        "brick",   "flint", "ashlar",  "rubble", "render",  "limewash",   "weatherboard", "logs",
        "battens", "adobe", "pantile", "slate",  "shingle", "stone-slab", "plain-tile",   "screed"};
    // The members that only a projected material may have, in the order the reader tests them.
    static constexpr std::array<std::string_view, 7> projectionFields{"normal",   "tile", "grain", "rotate",
                                                                      "contrast", "own",  "bump"};
    static constexpr int worldLooksLimit = 16;

    static bool isBuildMaterial(std::string_view name) noexcept;
    // The sixteen joined by ", ", as messages list them.
    static std::string buildMaterialList();
    // The tint materials, whose colour the game sets per copy of a model.
    static const std::set<std::string, std::less<>>& tints();

    // A material drawn as a building material.
    struct Build {
        std::string wall; // one of buildMaterials
        std::string roof; // one of buildMaterials
        float seed = 0;   // 0–1
        bool operator==(const Build&) const = default;
    };

    // A picture laid on by projection rather than by the model's own texture coordinates.
    struct Projection {
        enum class Axis : std::uint8_t { x, y, z };
        // box: in the model's own metres, each face taking the side of a box it faces most;
        // world: in the world's metres where the model stands.
        enum class Space : std::uint8_t { box, world };
        static constexpr std::array<Axis, 3> allAxes{Axis::x, Axis::y, Axis::z};
        static constexpr std::array<Space, 2> allSpaces{Space::box, Space::world};

        static constexpr Range tiles{0.05f, 100};
        static constexpr Range contrasts{0, 3};
        static constexpr Range bumps{0, 3};

        Simd2<float> tile{1, 1}; // metres one copy of the picture covers, across and along
        Axis grain = Axis::y;    // the model's axis the picture's height runs along
        float rotate = 0;        // degrees, −360 to 360
        float contrast = 1;
        bool own = false; // the picture keeps its own colours
        std::optional<std::string> normal;
        float bump = 1; // strength of the normal map
        Space space = Space::box;

        bool operator==(const Projection&) const = default;
    };

    struct Material {
        std::optional<std::string> texture;      // "name.png" in textures/, or "base:name.png"
        std::optional<Atmosphere::Colour> color; // linear, made from hex
        std::optional<std::string> hex;          // "#rrggbb"; the reader keeps it in lower case
        std::optional<float> roughness;          // 0–1
        float glow = 0;                          // 0–4; 0 is none
        bool doubleSided = false;
        std::optional<Build> build;
        std::optional<Projection> project;

        Material() = default;
        // color is colour(hex): none when hex is none or no colour code.
        Material(std::optional<std::string> texture, std::optional<std::string> hex,
                 std::optional<float> roughness = std::nullopt, float glow = 0, bool doubleSided = false,
                 std::optional<Build> build = std::nullopt, std::optional<Projection> project = std::nullopt);

        bool operator==(const Material&) const = default;
    };

    // A picture laid in the world's metres where the model stands; the renderer draws the first
    // worldLooksLimit of them.
    struct WorldLook {
        std::string texture;
        std::optional<std::string> normal;
        Simd2<float> tile{};
        float contrast = 0;
        float bump = 0; // 0 without a normal map

        WorldLook() = default;
        // The bump is kept only with a normal map, so looks differing in nothing else are one.
        WorldLook(std::string texture, std::optional<std::string> normal, Simd2<float> tile, float contrast,
                  float bump);

        bool operator==(const WorldLook&) const = default;
    };

    // Keyed by a material name, or a model name, "/" and a material name (that model's own).
    std::map<std::string, Material, std::less<>> materials;

    bool operator==(const ModelMaterials&) const = default;

    // The file's bytes to its content; the first fault throws MapDecodeError with the member's path.
    static ModelMaterials read(std::span<const std::uint8_t> data);
    static ModelMaterials read(std::string_view data);
    // The file's text in its fixed layout, numbers rounded to 3 decimals (a seed to 4). Every
    // number must be finite, as every number read is (JSONWriteError otherwise).
    std::vector<std::uint8_t> encoded() const;

    // The material a model's faces of that name use: the model's own entry before the plain one.
    std::optional<Material> material(std::string_view name,
                                     std::optional<std::string_view> model = std::nullopt) const;

    // Chosen by the name's part before its first "-" ("sway-grass" is sway, "sway-" plain).
    static Look look(std::string_view name) noexcept;
    // The distinct looks of the world-projected materials that have a picture, by ascending key.
    std::vector<WorldLook> worldLooks() const;
    // The slot of the material's world look among the first worldLooksLimit; none without one.
    std::optional<int> worldLook(const Material& material) const;
    // One of tints, or a tint name, "-" and at least one more character ("paint-red").
    static bool isTint(std::string_view name);
    // Exactly "#" and six hex digits to a linear colour; anything else gives none.
    static std::optional<Atmosphere::Colour> colour(std::string_view code);
    // "name.png" or "base:name.png", the name 1–64 of A–Z a–z 0–9 _ - . and not beginning with ".".
    static bool validTexture(std::string_view name) noexcept;

private:
    static bool validKey(std::string_view key) noexcept;
    static std::optional<Projection> readProjection(JSONFields& fields, const Material& material);
};

// The case's name ("lamplight").
std::string_view toRaw(ModelMaterials::Look look);
std::string_view toRaw(ModelMaterials::Projection::Axis axis);
std::string_view toRaw(ModelMaterials::Projection::Space space);
// Exact, case-sensitive: any other text gives none.
std::optional<ModelMaterials::Look> materialLookFromRaw(std::string_view raw);
std::optional<ModelMaterials::Projection::Axis> projectionAxisFromRaw(std::string_view raw);
std::optional<ModelMaterials::Projection::Space> projectionSpaceFromRaw(std::string_view raw);

} // namespace rovancore

template <> struct std::hash<rovancore::ModelMaterials::WorldLook> {
    std::size_t operator()(const rovancore::ModelMaterials::WorldLook& look) const noexcept;
};
