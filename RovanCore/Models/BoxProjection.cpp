// Sides, frames and texture coordinates; pieces joined by corner positions; the model's winding,
// each triangle's outward sign and the projected mesh.
#include "RovanCore/Models/BoxProjection.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <optional>

namespace rovancore {

namespace {

using Vec3 = BoxProjection::Vec3;
using Simd = PortableSimd;

// Lays a picture flat on each triangle from the box side it faces, splitting vertices where sides
// meet. In apply, outsides gives one sign per triangle, side turns the signed normal into one of
// six sides, frame gives that side's directions, and uv measures the shifted corner along them.
// outsides takes its signs from joined pieces and their volumes, and vertex normals have the last
// word. winding uses the same pieces to give one sign for a whole model, in the convention of the
// wound argument. No state is kept between calls.
constexpr float piFloat = 3.14159265358979323846f;

Vec3 operator+(Vec3 a, Vec3 b) noexcept {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 operator-(Vec3 a, Vec3 b) noexcept {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 operator*(Vec3 a, float s) noexcept {
    return {a.x * s, a.y * s, a.z * s};
}
Vec3 operator/(Vec3 a, float s) noexcept {
    return {a.x / s, a.y / s, a.z / s};
}

// Positive when the triangle's cross product points away from the middle, negative when it points
// towards it, and zero when the middle lies in the triangle's plane.
float normalSide(Vec3 a, Vec3 b, Vec3 c, Vec3 middle) noexcept {
    return Simd::dot((a + b + c) / 3.0f - middle, Simd::cross(b - a, c - a));
}

// A corner position in whole millimetres.
struct Key {
    std::int32_t x, y, z;
    bool operator==(const Key&) const = default;
};

// Rounded with halves away from zero. Beyond what 32 bits hold, or not a number, a coordinate has
// no key: the conversion would be undefined.
std::optional<Key> millimetres(Vec3 p) noexcept {
    std::array<std::int32_t, 3> out{};
    const std::array<float, 3> in{p.x, p.y, p.z};
    for (std::size_t i = 0; i < 3; ++i) {
        // Rounding makes a grid, not a tolerance: 0.6 mm and 1.4 mm both become 1, while 1.4 mm
        // and 1.6 mm become 1 and 2.
        const float r = std::round(in[i] * 1000.0f);
        // The range is tested negated so that NaN, which fails both comparisons, gives no key
        // either. The upper bound is exclusive because 2147483648 is one more than an int32 holds.
        if (!(r >= -2147483648.0f && r < 2147483648.0f)) return std::nullopt;
        out[i] = static_cast<std::int32_t>(r);
    }
    return Key{out[0], out[1], out[2]};
}

// The first triangle seen at each key: open addressing, sized once for every corner.
class KeyTable {
public:
    explicit KeyTable(std::size_t corners) {
        std::size_t capacity = 16;
        // Two slots or more per corner keep the table at most half full, so a probe reaches an
        // empty slot and stops. The mask needs a power of two: 12 corners call for 24 slots and
        // get 32, with mask 31.
        while (capacity < corners * 2)
            capacity *= 2;
        mask_ = capacity - 1;
        slots_.resize(capacity);
    }

    // The triangle stored under the key, after storing `triangle` there when there was none.
    std::size_t findOrStore(Key key, std::size_t triangle) {
        std::uint64_t h = static_cast<std::uint32_t>(key.x) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<std::uint32_t>(key.y) * 0xC2B2AE3D27D4EB4Full;
        h ^= static_cast<std::uint32_t>(key.z) * 0x165667B19E3779F9ull;
        // Folds high bits into the low ones, since the mask keeps only the low ones.
        h ^= h >> 29;
        for (std::size_t i = static_cast<std::size_t>(h) & mask_;; i = (i + 1) & mask_) {
            Slot& slot = slots_[i];
            if (!slot.used) {
                slot = {key, triangle, true};
                return triangle;
            }
            if (slot.key == key) return slot.triangle;
        }
    }

private:
    struct Slot {
        Key key{};
        std::size_t triangle = 0;
        bool used = false;
    };
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
};

// Finding halves the path: each visited triangle is pointed at its grandparent.
std::size_t representative(std::vector<std::size_t>& parent, std::size_t t) noexcept {
    while (parent[t] != t) {
        parent[t] = parent[parent[t]];
        t = parent[t];
    }
    return t;
}

// Numbers the sides +x, −x, +y, −y, +z, −z as 0 to 5. apply indexes two tables of six with it.
std::size_t sideSlot(BoxProjection::Side side) noexcept {
    return static_cast<std::size_t>(side.axis) * 2 + (side.sign < 0 ? 1 : 0);
}

} // namespace

Vec3 BoxProjection::Side::normal() const noexcept {
    Vec3 n{};
    (axis == 0 ? n.x : axis == 1 ? n.y : n.z) = sign;
    return n;
}

// Compares magnitudes, then takes the sign of the winning component: (0.2, −0.9, 0.4) gives axis
// 1, sign −1. Length doesn't matter, so apply can pass a raw cross product. The last return
// catches the zero vector that three corners in a line produce.
BoxProjection::Side BoxProjection::side(Vec3 n) noexcept {
    const float x = std::abs(n.x), y = std::abs(n.y), z = std::abs(n.z);
    if (y > 0 && y >= x && y >= z) return {1, n.y < 0 ? -1.0f : 1.0f};
    if (x >= z && x > 0) return {0, n.x < 0 ? -1.0f : 1.0f};
    if (z > 0) return {2, n.z < 0 ? -1.0f : 1.0f};
    return {1, 1};
}

// Up follows the grain where the grain lies in the side's plane; where it points straight out of
// the side, up falls back to −z on the y sides and +y on the others. Up is therefore at right
// angles to the normal: side +z with grain y has up (0, 1, 0) and right (1, 0, 0).
BoxProjection::Frame BoxProjection::frame(Side side, ModelMaterials::Projection::Axis grain) noexcept {
    // Compared directly with Side::axis, so the enum's values must number the axes the same way.
    const int along = static_cast<int>(grain);
    Vec3 up{};
    if (along != side.axis) {
        up = along == 0 ? Vec3{1, 0, 0} : along == 1 ? Vec3{0, 1, 0} : Vec3{0, 0, -1};
    } else {
        up = side.axis == 1 ? Vec3{0, 0, -1} : Vec3{0, 1, 0};
    }
    return {Simd::cross(up, side.normal()), up};
}

BoxProjection::Turn BoxProjection::turn(const ModelMaterials::Projection& projection) noexcept {
    const float angle = projection.rotate * piFloat / 180.0f;
    return {std::cos(angle), std::sin(angle)};
}

// With no turn, u is r / tile.x and v is −h / tile.y, so v falls as the point rises: r = 1, h =
// 0.5 and a tile of 2 by 1 give (0.5, −0.5). Both tile sides are divisors and must not be zero.
BoxProjection::Vec2 BoxProjection::uv(Vec3 q, const Frame& frame,
                                      const ModelMaterials::Projection& projection, Turn turn) noexcept {
    const float r = Simd::dot(q, frame.right);
    const float h = Simd::dot(q, frame.up);
    return {(turn.cos * r + turn.sin * h) / projection.tile.x,
            (turn.sin * r - turn.cos * h) / projection.tile.y};
}

std::vector<BoxProjection::Piece> BoxProjection::pieces(std::span<const Vec3> positions,
                                                        std::span<const std::uint32_t> indices) {
    std::vector<Piece> out;
    if (indices.size() < 3) return out;
    const std::size_t count = indices.size() / 3;
    const std::size_t n = positions.size();

    // Union-find over triangles: each starts as its own parent, and a key seen before links the
    // triangle to the first one stored there. Storing the first is enough, because later ones all
    // join it.
    std::vector<std::size_t> parent(count);
    std::iota(parent.begin(), parent.end(), std::size_t{0});
    KeyTable firsts(count * 3);
    for (std::size_t t = 0; t < count; ++t) {
        for (std::size_t k = 0; k < 3; ++k) {
            const std::uint32_t v = indices[3 * t + k];
            // Skips this corner alone. The triangle's other corners still join it to its
            // neighbours, though the second pass won't list it.
            if (v >= n) continue;
            const std::optional<Key> key = millimetres(positions[v]);
            if (!key) continue;
            const std::size_t other = firsts.findOrStore(*key, t);
            // True when the key was new, or when two corners of this triangle share it.
            if (other == t) continue;
            const std::size_t mine = representative(parent, t);
            const std::size_t theirs = representative(parent, other);
            if (mine != theirs) parent[mine] = theirs;
        }
    }

    constexpr float biggest = std::numeric_limits<float>::max();
    constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> pieceOf(count, none); // by representative
    // Needs the joins finished, since a root can change until the last one. Pieces come out in the
    // order of their first listed triangle.
    for (std::size_t t = 0; t < count; ++t) {
        const std::uint32_t a = indices[3 * t], b = indices[3 * t + 1], c = indices[3 * t + 2];
        if (a >= n || b >= n || c >= n) continue;
        const std::size_t root = representative(parent, t);
        if (pieceOf[root] == none) {
            pieceOf[root] = out.size();
            // The box starts inside out, so the first corner replaces both limits.
            out.push_back({{}, {biggest, biggest, biggest}, {-biggest, -biggest, -biggest}, {}});
        }
        Piece& piece = out[pieceOf[root]];
        piece.triangles.push_back(static_cast<std::int64_t>(3 * t));
        for (const std::uint32_t v : {a, b, c}) {
            piece.lo = Simd::min(piece.lo, positions[v]);
            piece.hi = Simd::max(piece.hi, positions[v]);
        }
    }
    for (Piece& piece : out)
        piece.middle = (piece.lo + piece.hi) * 0.5f;
    return out;
}

// Sums signed tetrahedra from the middle to each triangle: in a unit cube each of the 12 adds
// 1/12, giving 1, or −1 when wound inwards. Indices aren't checked again, so the piece must come
// from pieces() with the same arrays.
float BoxProjection::volume(std::span<const Vec3> positions, std::span<const std::uint32_t> indices,
                            const Piece& piece) noexcept {
    const Vec3 m = piece.middle;
    float sum = 0;
    for (const std::int64_t first : piece.triangles) {
        const auto i = static_cast<std::size_t>(first);
        const Vec3 a = positions[indices[i]], b = positions[indices[i + 1]], c = positions[indices[i + 2]];
        sum += Simd::dot(a - m, Simd::cross(b - m, c - m)) / 6.0f;
    }
    return sum;
}

// Each triangle has one vote whatever its size; a tie, or no votes at all, gives +1.
float BoxProjection::winding(std::span<const MeshView> meshes) {
    std::int64_t out = 0, in = 0;
    for (const MeshView& mesh : meshes) {
        for (const Piece& piece : pieces(mesh.positions, mesh.indices)) {
            // Fewer than four triangles can't close a solid, so they have no inside to judge by.
            if (piece.triangles.size() < 4) continue;
            for (const std::int64_t first : piece.triangles) {
                const auto i = static_cast<std::size_t>(first);
                const float d =
                    normalSide(mesh.positions[mesh.indices[i]], mesh.positions[mesh.indices[i + 1]],
                               mesh.positions[mesh.indices[i + 2]], piece.middle);
                // Triangles in line with the middle, such as those of a flat sheet, come out near
                // zero and don't vote.
                if (d > 1e-12f) ++out;
                if (d < -1e-12f) ++in;
            }
        }
    }
    return in > out ? -1.0f : 1.0f;
}

std::vector<float> BoxProjection::outsides(std::span<const Vec3> positions,
                                           std::span<const std::uint32_t> indices,
                                           std::span<const Vec3> normals, float wound) {
    if (indices.size() < 3) return {};
    std::vector<float> signs(indices.size() / 3, wound);
    for (const Piece& piece : pieces(positions, indices)) {
        if (piece.triangles.size() < 4) continue;
        const float enclosed = volume(positions, indices, piece);
        const Vec3 size = piece.hi - piece.lo;
        const float box = size.x * size.y * size.z;
        // A piece counts as closed when it fills at least a twentieth of its box: a 2 × 1 × 1 box
        // needs a volume of 0.1 either way. Flat or open pieces below that keep wound, and so does
        // a NaN volume.
        if (!(box > 0 && std::abs(enclosed) >= 0.05f * box)) continue;
        const float sign = enclosed > 0 ? 1.0f : -1.0f;
        for (const std::int64_t first : piece.triangles)
            signs[static_cast<std::size_t>(first) / 3] = sign;
    }
    // Normals are used only when there is one for each position; otherwise the signs stand as they
    // are.
    if (normals.size() != positions.size()) return signs;
    const std::size_t n = positions.size();
    for (std::size_t t = 0; t < signs.size(); ++t) {
        const std::uint32_t a = indices[3 * t], b = indices[3 * t + 1], c = indices[3 * t + 2];
        if (a >= n || b >= n || c >= n) continue;
        const float e = Simd::dot(normals[a] + normals[b] + normals[c],
                                  Simd::cross(positions[b] - positions[a], positions[c] - positions[a]));
        // Only the sign matters, so the summed normals need no scaling. Zero, as for a triangle
        // without area, leaves the earlier sign.
        if (e != 0) signs[t] = e > 0 ? 1.0f : -1.0f;
    }
    return signs;
}

BoxProjection::Projected BoxProjection::apply(std::span<const Vec3> positions,
                                              std::span<const std::uint32_t> indices,
                                              std::span<const Vec3> normals, float wound, Vec3 offset,
                                              const ModelMaterials::Projection& projection) {
    const Turn turned = turn(projection);
    const std::vector<float> signs = outsides(positions, indices, normals, wound);
    Projected out;
    if (indices.size() < 3) return out;
    out.source.reserve(positions.size());
    out.uvs.reserve(positions.size());
    out.indices.reserve(indices.size());

    std::array<std::optional<Frame>, 6> frames;
    constexpr std::uint32_t unmade = std::numeric_limits<std::uint32_t>::max();
    const std::size_t n = positions.size();
    // Six entries per input vertex, so a vertex is made once for each side it is used on. At a
    // cube's corner that makes three output vertices, while two triangles on the same side share
    // one.
    std::vector<std::uint32_t> made(n * 6, unmade); // by vertex and side
    for (std::size_t t = 0; t < signs.size(); ++t) {
        const std::array<std::uint32_t, 3> corners{indices[3 * t], indices[3 * t + 1], indices[3 * t + 2]};
        if (corners[0] >= n || corners[1] >= n || corners[2] >= n) continue;
        const Vec3 a = positions[corners[0]];
        // The sign turns the normal outwards for choosing the side; the output keeps the corner
        // order of the input.
        const Vec3 face = Simd::cross(positions[corners[1]] - a, positions[corners[2]] - a) * signs[t];
        const Side faces = side(face);
        const std::size_t slot = sideSlot(faces);
        std::optional<Frame>& onSide = frames[slot];
        if (!onSide) onSide = frame(faces, projection.grain);
        for (const std::uint32_t v : corners) {
            std::uint32_t& k = made[static_cast<std::size_t>(v) * 6 + slot];
            if (k == unmade) {
                k = static_cast<std::uint32_t>(out.source.size());
                out.source.push_back(v);
                // The offset moves the point for the picture only; source still refers to the
                // unmoved vertex.
                out.uvs.push_back(uv(positions[v] + offset, *onSide, projection, turned));
            }
            out.indices.push_back(k);
        }
    }
    return out;
}

} // namespace rovancore

// Gives the six sides six different values, and equal sides equal ones, as long as sign is +1 or
// −1.
std::size_t std::hash<rovancore::BoxProjection::Side>::operator()(
    const rovancore::BoxProjection::Side& side) const noexcept {
    return static_cast<std::size_t>(side.axis) * 2 + (side.sign < 0 ? 1 : 0);
}
