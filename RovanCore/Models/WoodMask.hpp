// Where the ground is wooded, as a coarse raster built from tree positions and radii: a wood value
// 0–255 per 8 × 8 cell, a flag per block of 8 × 8 cells that holds any wood, and the trunks that
// stand in or beside wood, bucketed by cell. Built once, then only read: a plain value; any thread.
// Everything is computed in 32-bit floats in a fixed order, so every machine gets the same bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace rovancore {

struct WoodMask {
    // A point on the ground plane, in world units.
    struct Point {
        float x = 0;
        float z = 0;
        bool operator==(const Point&) const = default;
    };

    struct Tree {
        Point at;
        float radius = 0;
        bool operator==(const Tree&) const = default;
    };

    // A trunk bucket: the world cell (floor(x / 8), floor(z / 8)), not relative to the origin.
    struct Key {
        std::int32_t x = 0;
        std::int32_t z = 0;
        bool operator==(const Key&) const = default;
    };

    struct KeyHash {
        std::size_t operator()(const Key& k) const noexcept {
            const std::uint64_t packed =
                (std::uint64_t{static_cast<std::uint32_t>(k.x)} << 32) | static_cast<std::uint32_t>(k.z);
            return static_cast<std::size_t>((packed * 0x9E3779B97F4A7C15ull) >> 16);
        }
    };

    static constexpr float cell = 8;       // side of a cell
    static constexpr float open = 0.3f;    // smoothed tree density above which a cell holds wood
    static constexpr float closed = 0.55f; // smoothed density at which a cell's wood reaches 255
    // The most cells a grid may have; tested before anything is allocated.
    static constexpr std::int64_t maxCells = 40'000'000;

    Point origin;                   // low corner of cell (0, 0); both coordinates multiples of 8
    std::int64_t nx = 0;            // cells along x
    std::int64_t nz = 0;            // cells along z
    std::vector<std::uint8_t> wood; // cell (ix, iz) at iz × nx + ix
    std::vector<bool> blocks;       // block (jx, jz) at jz × bx + jx: any of its cells is wooded
    std::int64_t bx = 0;
    std::int64_t bz = 0;
    std::unordered_map<Key, std::vector<Point>, KeyHash> trunks; // each list in tree order

    // None for no trees, for a grid of more than maxCells cells, for a tree whose position or
    // radius is not finite, and when no cell's smoothed density passes `open` (or keep refuses
    // every such cell). keep, when given, is asked once for the centre of each cell above `open`,
    // row by row (z, then x within a row).
    static std::optional<WoodMask> fromTrees(std::span<const Tree> trees,
                                             const std::function<bool(Point)>& keep = {});

    // The wood at a point, 0–1: bilinear between cell centres, falling to 0 one cell beyond the
    // grid. A point whose cell index would not fit gives 0.
    float at(Point p) const noexcept;
    // Whether any block in the rectangle from–to, widened by one block on each side, is wooded.
    bool any(Point from, Point to) const noexcept;
    // Whether a listed trunk stands closer than `within` to p; only the nine buckets around p's
    // own are searched, so a trunk more than one cell away is never found.
    bool nearTrunk(Point p, float within) const;

    // Each cell the mean of its 3 × 3 neighbourhood, coordinates clamped at the edges, the nine
    // values summed in row order (z, then x) from 0 and divided by 9.
    static std::vector<float> smooth(std::span<const float> grid, std::int64_t nx, std::int64_t nz);
    // None when the bucket does not fit 32-bit integers.
    static std::optional<Key> key(Point p) noexcept;

    bool operator==(const WoodMask&) const = default;
};

} // namespace rovancore
