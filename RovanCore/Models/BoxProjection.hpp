// Box projection: texture coordinates for a material whose picture is laid on in the model's own
// metres. Each face takes the side of an imaginary box that it faces most and the picture is laid
// flat on that side; vertices where faces on different sides meet are split. Pure functions over
// a mesh's arrays in single precision; any thread.
#pragma once

#include "RovanCore/Models/ModelMaterials.hpp"
#include "RovanCore/Support/PortableSimd.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace rovancore {

struct BoxProjection final {
    BoxProjection() = delete;

    using Vec3 = Simd3<float>;
    using Vec2 = Simd2<float>;

    // One of the box's six sides.
    struct Side {
        int axis = 1;   // 0 x, 1 y, 2 z
        float sign = 1; // +1 or −1
        Vec3 normal() const noexcept;
        bool operator==(const Side&) const = default;
    };

    // The picture's directions on a side.
    struct Frame {
        Vec3 right;
        Vec3 up;
        bool operator==(const Frame&) const = default;
    };

    // The picture's turn as its cosine and sine.
    struct Turn {
        float cos = 1;
        float sin = 0;
    };

    // Triangles joined by shared corner positions, to the millimetre.
    struct Piece {
        std::vector<std::int64_t> triangles; // the first index of each, ascending
        Vec3 lo;
        Vec3 hi;
        Vec3 middle;
    };

    // One mesh of a model, as winding() takes them.
    struct MeshView {
        std::span<const Vec3> positions;
        std::span<const std::uint32_t> indices;
    };

    // Output vertex k is input vertex source[k] with texture coordinate uvs[k].
    struct Projected {
        std::vector<std::int64_t> source;
        std::vector<Vec2> uvs;
        std::vector<std::uint32_t> indices;
    };

    // y wins every tie, x wins one with z; a zero normal faces +y.
    static Side side(Vec3 normal) noexcept;
    static Frame frame(Side side, ModelMaterials::Projection::Axis grain) noexcept;
    // rotate degrees turned to radians in single precision.
    static Turn turn(const ModelMaterials::Projection& projection) noexcept;
    static Vec2 uv(Vec3 point, const Frame& frame, const ModelMaterials::Projection& projection,
                   Turn turn) noexcept;

    // A trailing one or two indices are ignored; a triangle with a corner index beyond the
    // positions belongs to no piece. A corner that is not finite or lies beyond ±2,147,483 m has
    // no millimetre key and joins nothing.
    static std::vector<Piece> pieces(std::span<const Vec3> positions, std::span<const std::uint32_t> indices);
    // The signed volume a piece encloses, summed about its middle: positive when its triangles turn
    // cross(b − a, c − a) outwards.
    static float volume(std::span<const Vec3> positions, std::span<const std::uint32_t> indices,
                        const Piece& piece) noexcept;
    // +1 when the model's triangles mostly turn cross(b − a, c − a) outwards, −1 when inwards.
    static float winding(std::span<const MeshView> meshes);
    // One sign per triangle: closed pieces decide by their volume, vertex normals over that.
    static std::vector<float> outsides(std::span<const Vec3> positions,
                                       std::span<const std::uint32_t> indices, std::span<const Vec3> normals,
                                       float wound);
    // The caller keeps the output below 2^32 vertices (at most six per input vertex).
    static Projected apply(std::span<const Vec3> positions, std::span<const std::uint32_t> indices,
                           std::span<const Vec3> normals, float wound, Vec3 offset,
                           const ModelMaterials::Projection& projection);
};

} // namespace rovancore

template <> struct std::hash<rovancore::BoxProjection::Side> {
    std::size_t operator()(const rovancore::BoxProjection::Side& side) const noexcept;
};
