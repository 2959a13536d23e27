// Building and querying the wood mask. Every float-to-integer step is guarded: a position may be
// any finite float, and a conversion out of range is undefined in C++, so indexes are clamped or
// refused while still floats and converted only once they are known to fit.
#include "RovanCore/Models/WoodMask.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace rovancore {

namespace {

using Point = WoodMask::Point;

constexpr float pi = 3.1415925f; // the largest float not above π
constexpr float perCell = 0.125f;
constexpr float perBlock = 0.015625f;
constexpr float margin = 40; // free ground kept around the outermost trees
constexpr std::int64_t cellsPerBlock = 8;
// Indexes of queries are refused beyond ±2^62, so adding or subtracting one cannot overflow.
constexpr double indexBound = 4611686018427387904.0;

// floor(v) clamped to lo…hi, for any float v; NaN gives lo.
std::int64_t clampedFloor(float v, std::int64_t lo, std::int64_t hi) noexcept {
    const double f = std::floor(static_cast<double>(v));
    if (!(f > static_cast<double>(lo))) return lo;
    if (!(f < static_cast<double>(hi))) return hi;
    return static_cast<std::int64_t>(f);
}

// floor(v) when it lies within ±2^62; none for NaN, the infinities and beyond.
std::optional<std::int64_t> floorIndex(float v) noexcept {
    const double f = std::floor(static_cast<double>(v));
    if (!(f >= -indexBound && f <= indexBound)) return std::nullopt;
    return static_cast<std::int64_t>(f);
}

// The cell count along one axis, in double so that a huge spread is refused before it becomes an
// integer; none past the cap or at 0 and below.
std::optional<std::int64_t> cellCount(float lo, float hi) noexcept {
    const double count = static_cast<double>(std::ceil((margin + hi - lo) * perCell)) + 1;
    if (!(count > 0) || count > static_cast<double>(WoodMask::maxCells)) return std::nullopt;
    return static_cast<std::int64_t>(count);
}

void smoothInto(const float* in, float* out, std::int64_t nx, std::int64_t nz) {
    const auto width = static_cast<std::size_t>(nx);
    for (std::int64_t iz = 0; iz < nz; ++iz) {
        const float* rows[3] = {in + static_cast<std::size_t>(std::max<std::int64_t>(iz - 1, 0)) * width,
                                in + static_cast<std::size_t>(iz) * width,
                                in + static_cast<std::size_t>(std::min(iz + 1, nz - 1)) * width};
        float* target = out + static_cast<std::size_t>(iz) * width;
        for (std::size_t ix = 0; ix < width; ++ix) {
            const std::size_t left = ix == 0 ? 0 : ix - 1;
            const std::size_t right = ix + 1 == width ? ix : ix + 1;
            // Nine terms in this order and no other: a separable filter rounds differently,
            // and the bytes near the `open` threshold would change.
            float sum = 0;
            for (const float* row : rows) {
                sum += row[left];
                sum += row[ix];
                sum += row[right];
            }
            target[ix] = sum / 9;
        }
    }
}

std::uint8_t woodValue(float density) noexcept {
    const float t = std::clamp((density - WoodMask::open) / (WoodMask::closed - WoodMask::open), 0.0f, 1.0f);
    return static_cast<std::uint8_t>(std::round((3 - 2 * t) * (t * t) * 255));
}

} // namespace

std::optional<WoodMask> WoodMask::fromTrees(std::span<const Tree> trees,
                                            const std::function<bool(Point)>& keep) {
    if (trees.empty()) return std::nullopt;
    Point lo = trees.front().at;
    Point hi = lo;
    for (const Tree& tree : trees) {
        if (!std::isfinite(tree.at.x) || !std::isfinite(tree.at.z) || !std::isfinite(tree.radius))
            return std::nullopt;
        lo = {std::min(lo.x, tree.at.x), std::min(lo.z, tree.at.z)};
        hi = {std::max(hi.x, tree.at.x), std::max(hi.z, tree.at.z)};
    }

    WoodMask mask;
    // Exact in float: floor of a float is a whole float, and times 8 only moves its exponent.
    mask.origin = {std::floor((lo.x - margin) * perCell) * cell,
                   std::floor((lo.z - margin) * perCell) * cell};
    const std::optional<std::int64_t> countX = cellCount(mask.origin.x, hi.x);
    const std::optional<std::int64_t> countZ = cellCount(mask.origin.z, hi.z);
    if (!countX || !countZ || *countX * *countZ > maxCells) return std::nullopt;
    const std::int64_t nx = mask.nx = *countX;
    const std::int64_t nz = mask.nz = *countZ;
    const auto cells = static_cast<std::size_t>(nx * nz);
    const auto width = static_cast<std::size_t>(nx);

    std::vector<float> density(cells, 0.0f);
    for (const Tree& tree : trees) {
        const float x = tree.at.x;
        const float z = tree.at.z;
        const float r = std::max(0.5f, tree.radius);
        const std::int64_t ix0 = clampedFloor((x - r - mask.origin.x) * perCell, 0, nx);
        const std::int64_t ix1 = clampedFloor((x + r - mask.origin.x) * perCell, -1, nx - 1);
        const std::int64_t iz0 = clampedFloor((z - r - mask.origin.z) * perCell, 0, nz);
        const std::int64_t iz1 = clampedFloor((z + r - mask.origin.z) * perCell, -1, nz - 1);
        if (ix1 < ix0 || iz1 < iz0) continue;
        const std::int64_t n = (ix1 - ix0 + 1) * (iz1 - iz0 + 1);
        // The crown's area in cells of 64 square units, spread evenly over its bounding square.
        const float share = r * pi * r / static_cast<float>(n) * 0.015625f;
        for (std::int64_t iz = iz0; iz <= iz1; ++iz) {
            float* row = density.data() + static_cast<std::size_t>(iz) * width;
            for (std::int64_t ix = ix0; ix <= ix1; ++ix)
                row[ix] += share;
        }
    }

    {
        std::vector<float> once(cells);
        smoothInto(density.data(), once.data(), nx, nz);
        smoothInto(once.data(), density.data(), nx, nz);
    }

    mask.wood.assign(cells, 0);
    bool marked = false;
    for (std::int64_t iz = 0; iz < nz; ++iz) {
        for (std::int64_t ix = 0; ix < nx; ++ix) {
            const std::size_t i = static_cast<std::size_t>(iz) * width + static_cast<std::size_t>(ix);
            const float d = density[i];
            if (!(d > open)) continue;
            if (keep && !keep(Point{mask.origin.x + (static_cast<float>(ix) + 0.5f) * cell,
                                    mask.origin.z + (static_cast<float>(iz) + 0.5f) * cell}))
                continue;
            // Marked even when the value rounds to 0: the mask exists, though no block shows it.
            marked = true;
            mask.wood[i] = woodValue(d);
        }
    }
    if (!marked) return std::nullopt;
    density = {};

    mask.bx = (nx + cellsPerBlock - 1) / cellsPerBlock;
    mask.bz = (nz + cellsPerBlock - 1) / cellsPerBlock;
    mask.blocks.assign(static_cast<std::size_t>(mask.bx * mask.bz), false);
    for (std::int64_t iz = 0; iz < nz; ++iz)
        for (std::int64_t ix = 0; ix < nx; ++ix)
            if (mask.wood[static_cast<std::size_t>(iz) * width + static_cast<std::size_t>(ix)] != 0)
                mask.blocks[static_cast<std::size_t>((iz / cellsPerBlock) * mask.bx + ix / cellsPerBlock)] =
                    true;

    // The trees to list with their buckets, sorted by bucket with ties in tree order, so that each
    // bucket's list is made once at its final size.
    std::vector<std::pair<Key, std::size_t>> listed;
    for (std::size_t t = 0; t < trees.size(); ++t) {
        const Point at = trees[t].at;
        const std::int64_t ix = clampedFloor((at.x - mask.origin.x) * perCell, -1, nx);
        const std::int64_t iz = clampedFloor((at.z - mask.origin.z) * perCell, -1, nz);
        if (ix < 0 || ix >= nx || iz < 0 || iz >= nz) continue;
        bool wooded = false;
        for (std::int64_t z = std::max<std::int64_t>(iz - 1, 0); z <= std::min(iz + 1, nz - 1) && !wooded;
             ++z)
            for (std::int64_t x = std::max<std::int64_t>(ix - 1, 0); x <= std::min(ix + 1, nx - 1); ++x)
                wooded = wooded ||
                         mask.wood[static_cast<std::size_t>(z) * width + static_cast<std::size_t>(x)] != 0;
        if (!wooded) continue;
        // A tree far out in the float range has no 32-bit bucket; no query could reach it either.
        if (const std::optional<Key> k = key(at)) listed.emplace_back(*k, t);
    }
    std::sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) {
        return std::tie(a.first.x, a.first.z, a.second) < std::tie(b.first.x, b.first.z, b.second);
    });
    std::size_t buckets = 0;
    for (std::size_t i = 0; i < listed.size(); ++i)
        buckets += i == 0 || !(listed[i].first == listed[i - 1].first);
    mask.trunks.reserve(buckets);
    for (std::size_t i = 0; i < listed.size();) {
        std::size_t end = i + 1;
        while (end < listed.size() && listed[end].first == listed[i].first)
            ++end;
        std::vector<Point>& list = mask.trunks[listed[i].first];
        list.reserve(end - i);
        for (; i < end; ++i)
            list.push_back(trees[listed[i].second].at);
    }
    return mask;
}

std::vector<float> WoodMask::smooth(std::span<const float> grid, std::int64_t nx, std::int64_t nz) {
    std::vector<float> out(grid.size());
    if (nx > 0 && nz > 0 && grid.size() == static_cast<std::size_t>(nx * nz))
        smoothInto(grid.data(), out.data(), nx, nz);
    return out;
}

std::optional<WoodMask::Key> WoodMask::key(Point p) noexcept {
    const float x = std::floor(p.x / cell);
    const float z = std::floor(p.z / cell);
    constexpr double low = -2147483648.0;
    constexpr double high = 2147483647.0;
    if (!(x >= low && x <= high && z >= low && z <= high)) return std::nullopt;
    return Key{static_cast<std::int32_t>(x), static_cast<std::int32_t>(z)};
}

float WoodMask::at(Point p) const noexcept {
    const float u = (p.x - origin.x) * perCell - 0.5f;
    const float v = (p.z - origin.z) * perCell - 0.5f;
    // Beyond these bounds all four samples lie outside the grid and the answer is 0 anyway; the
    // test keeps NaN, the infinities and far points away from the integer conversion.
    if (!(u >= -1 && u < static_cast<float>(nx) && v >= -1 && v < static_cast<float>(nz))) return 0;
    const float fi = std::floor(u);
    const float fj = std::floor(v);
    const auto i = static_cast<std::int64_t>(fi);
    const auto j = static_cast<std::int64_t>(fj);
    const float fu = u - fi;
    const float fv = v - fj;
    const auto value = [&](std::int64_t a, std::int64_t b) -> float {
        if (a < 0 || a >= nx || b < 0 || b >= nz) return 0;
        return static_cast<float>(wood[static_cast<std::size_t>(b * nx + a)]) / 255;
    };
    const float row0 = value(i, j) + fu * (value(i + 1, j) - value(i, j));
    const float row1 = value(i, j + 1) + fu * (value(i + 1, j + 1) - value(i, j + 1));
    return row0 + fv * (row1 - row0);
}

bool WoodMask::any(Point from, Point to) const noexcept {
    const std::optional<std::int64_t> x0 = floorIndex((from.x - origin.x) * perBlock);
    const std::optional<std::int64_t> x1 = floorIndex((to.x - origin.x) * perBlock);
    const std::optional<std::int64_t> z0 = floorIndex((from.z - origin.z) * perBlock);
    const std::optional<std::int64_t> z1 = floorIndex((to.z - origin.z) * perBlock);
    if (!x0 || !x1 || !z0 || !z1) return false;
    const std::int64_t jx0 = std::max<std::int64_t>(*x0 - 1, 0);
    const std::int64_t jx1 = std::min(*x1 + 1, bx - 1);
    const std::int64_t jz0 = std::max<std::int64_t>(*z0 - 1, 0);
    const std::int64_t jz1 = std::min(*z1 + 1, bz - 1);
    for (std::int64_t jz = jz0; jz <= jz1; ++jz)
        for (std::int64_t jx = jx0; jx <= jx1; ++jx)
            if (blocks[static_cast<std::size_t>(jz * bx + jx)]) return true;
    return false;
}

bool WoodMask::nearTrunk(Point p, float within) const {
    const std::optional<Key> k = key(p);
    if (!k) return false;
    const float reach = within * within;
    for (std::int64_t dz = -1; dz <= 1; ++dz) {
        for (std::int64_t dx = -1; dx <= 1; ++dx) {
            const std::int64_t x = std::int64_t{k->x} + dx;
            const std::int64_t z = std::int64_t{k->z} + dz;
            if (x < INT32_MIN || x > INT32_MAX || z < INT32_MIN || z > INT32_MAX) continue;
            const auto found = trunks.find(Key{static_cast<std::int32_t>(x), static_cast<std::int32_t>(z)});
            if (found == trunks.end()) continue;
            for (const Point& t : found->second) {
                const float ox = t.x - p.x;
                const float oz = t.z - p.z;
                if (ox * ox + oz * oz < reach) return true;
            }
        }
    }
    return false;
}

} // namespace rovancore
