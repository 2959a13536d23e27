// A model file (a strict subset of Wavefront OBJ text, with "# pivot" and "# opens" comments that
// make a part movable) and its reader, which turns the bytes into parts and meshes a renderer can
// draw directly: one mesh per part and material, corners merged into shared vertices, colours made
// linear, normals from the file or computed. Plain values and pure functions; any thread.
#pragma once

#include "RovanCore/Support/PortableSimd.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

// What one read accepts; every field is tested by the reader. Defaults are those of `model`.
struct OBJLimits {
    std::int64_t bytes = 16'777'216;
    std::int64_t triangles = 50'000; // in the whole file
    std::int64_t vertices = 250'000; // "v", and separately "vt" and "vn", statements
    std::int64_t lineBytes = 4'096;  // without the line break
    std::int64_t parts = 1'024;      // the first, unnamed part included
    std::int64_t materials = 256;    // distinct "usemtl" names
    float coordinate = 100'000;      // metres from the origin, any axis

    // A model's plain and ".hi" files; ".far", ".mid" and ".distant" take `far`.
    static const OBJLimits model;
    static const OBJLimits far;

    bool operator==(const OBJLimits&) const = default;
};

struct OBJError {
    int line = 0; // 0 when the error belongs to the whole file
    std::string message;

    // "line 7: v takes x y z, or x y z r g b", or the message alone without a line.
    std::string description() const;
    bool operator==(const OBJError&) const = default;
};

// Model, part and material names: 1 to 64 bytes of A–Z, a–z, 0–9, "_", "-" and ".".
struct ModelNames {
    static bool isValid(std::string_view name) noexcept;
    static bool isValid(std::span<const std::uint8_t> name) noexcept;
};

struct OBJModel {
    using Vec3 = Simd3<float>;
    using Vec2 = Simd2<float>;

    struct Opening {
        enum class Way : std::uint8_t { up, down, left, right, turn };
        static constexpr std::array<Way, 5> allWays{Way::up, Way::down, Way::left, Way::right, Way::turn};

        Way way = Way::up;
        float amount = 0; // metres for a slide, degrees for a turn
        float reach = 30; // how near, in metres, a rider comes before it opens

        bool operator==(const Opening&) const = default;
    };

    // All the triangles of one part that use one material.
    struct Mesh {
        std::string material; // empty for faces before any "usemtl"
        std::vector<Vec3> positions;
        std::vector<Vec3> colors; // linear; empty when no "v" of the file has a colour
        std::vector<Vec2> uvs;    // empty when no corner of this mesh names a texture coordinate
        std::vector<float> sway;  // 0–1; empty unless uvs is filled and some "vt" has a weight
        std::vector<Vec3> normals;
        std::vector<std::uint32_t> indices; // three per triangle
        bool normalsFromFile = true;

        std::size_t triangles() const noexcept { return indices.size() / 3; }
        bool operator==(const Mesh&) const = default;
    };

    // Positions of the meshes are in the part's frame: p stands at p + pivot in the model.
    struct Part {
        std::optional<std::string> name; // none for the first, unnamed part
        Vec3 pivot{};
        std::vector<Mesh> meshes;
        std::optional<Opening> opens;

        std::size_t triangles() const noexcept;
        bool operator==(const Part&) const = default;
    };

    struct Bounds {
        Vec3 lo{};
        Vec3 hi{};
        bool operator==(const Bounds&) const = default;
    };

    std::vector<Part> parts;
    std::vector<std::string> warnings;

    // Throws OBJError; the first fault ends the read.
    static OBJModel read(std::span<const std::uint8_t> bytes, const OBJLimits& limits = OBJLimits::model);
    static OBJModel read(std::string_view bytes, const OBJLimits& limits = OBJLimits::model);
    // A model file on disk, opened without following a link (a link is refused) and read no
    // further than one byte past the limit, so a huge file costs nothing; a file that is missing,
    // unreadable or too large throws OBJError without a line.
    static OBJModel readFile(const std::filesystem::path& file, const OBJLimits& limits = OBJLimits::model);

    std::size_t triangles() const noexcept;
    // Distinct mesh materials in order of first appearance.
    std::vector<std::string> materials() const;
    // The lowest and highest corner over every vertex, each moved by its part's pivot; both zero
    // for a model without vertices. A NaN coordinate leaves its axis alone.
    Bounds bounds() const noexcept;
    // The same over the meshes `counts` takes; none when no vertex was taken in on x.
    std::optional<Bounds> bounds(const std::function<bool(const Part&, const Mesh&)>& counts) const;
    bool hasVertexColours() const noexcept;

    // The part names that the game moves (crank, wheels, legs, door…).
    static const std::set<std::string, std::less<>>& movingParts();

    bool operator==(const OBJModel&) const = default;
};

std::string_view toRaw(OBJModel::Opening::Way way);
std::optional<OBJModel::Opening::Way> openingWayFromRaw(std::string_view raw);

} // namespace rovancore

template <> struct std::hash<rovancore::OBJModel::Opening> {
    std::size_t operator()(const rovancore::OBJModel::Opening& o) const noexcept;
};
