// The map records' hashes and the box's conversions between metres and unit coordinates.
#include "RovanCore/Maps/MapFile.hpp"

#include "RovanCore/Support/ValueHash.hpp"

#include <array>
#include <cmath>
#include <limits>

namespace rovancore {

namespace {

// Nearest whole number, halves away from zero.
double roundedHalfAway(double x) {
    // The added constant is the largest double below 0.5. Plain 0.5 would fail just under a half:
    // 0.49999999999999994 + 0.5 rounds to 1.0 in the addition and would give 1, while here the sum
    // stays below 1 and truncates to 0. An exact 0.5 still reaches 1.0, and copysign mirrors this
    // for negative x.
    return std::trunc(x + std::copysign(0.49999999999999994, x));
}

// One coordinate of Box::metres: m = u * size + origin, or a nearby value with fewer decimals
// (or failing that, a few representable steps away) that converts back to exactly u.
std::pair<double, bool> metresCoordinate(double u, double origin, double size) {
    static constexpr std::array<double, 10> powers{1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    // The same arithmetic as Box::unit, compared with plain equality; the two have to stay the
    // same expression, or `exact` would no longer promise that unit returns u. A NaN u equals
    // nothing, so it falls through every attempt to the final false.
    const auto convertsBack = [&](double c) { return (c - origin) / size == u; };
    const double m = u * size + origin;
    for (std::size_t k = 0; k < powers.size(); ++k) {
        // Powers rise from 1, so the first hit has the fewest decimals. With u = 0.125, origin 0
        // and size 100, m is 12.5: k = 0 tries 13, which converts back to 0.13 and fails; k = 1
        // tries 125 / 10 = 12.5, which gives 0.125 and is returned.
        const double c = k == 0 ? roundedHalfAway(m) : roundedHalfAway(m * powers[k]) / powers[k];
        if (convertsBack(c)) return {c, true};
    }
    if (convertsBack(m)) return {m, true};
    constexpr double infinity = std::numeric_limits<double>::infinity();
    double up = m;
    double down = m;
    // Steps outwards one representable double at a time, up before down, so a nearer neighbour is
    // found before a farther one; it gives up after 64 on each side.
    for (int step = 0; step < 64; ++step) {
        up = std::nextafter(up, infinity);
        if (convertsBack(up)) return {up, true};
        down = std::nextafter(down, -infinity);
        if (convertsBack(down)) return {down, true};
    }
    return {m, false};
}

} // namespace

std::span<const std::string_view> MapFile::knownRequirements() {
    return {};
}

MapFile::Point MapFile::Box::unit(Point metres) const {
    return {(metres.x - origin.x) / size, (metres.y - origin.y) / size};
}

MapFile::Box::Metres MapFile::Box::metres(Point unit) const {
    // The axes are solved separately. When one finds no exact value the point is still filled in,
    // with the plain u * size + origin on that axis.
    const auto [x, exactX] = metresCoordinate(unit.x, origin.x, size);
    const auto [y, exactY] = metresCoordinate(unit.y, origin.y, size);
    return {{x, y}, exactX && exactY};
}

std::size_t MapFile::hash() const {
    // Takes in the same fields that the defaulted equality compares. A new field left out here
    // keeps equal maps at equal hashes, but maps differing only in it would collide.
    return ValueHash::of(format, requires_, id, name, blurb, version, created, author, license, credits,
                         world, routes);
}
// Author is still incomplete inside its own class body, so the constant can only be declared there
// and is defined here.
const MapFile::Author MapFile::Author::rovan{"Rovan", std::nullopt};

std::size_t MapFile::Author::hash() const {
    return ValueHash::of(name, key);
}
std::size_t MapFile::Box::hash() const {
    return ValueHash::of(origin, size);
}
std::size_t MapFile::Geo::hash() const {
    return ValueHash::of(origin);
}
std::size_t MapFile::World::hash() const {
    return ValueHash::of(box, geo, terrain, regions, rivers, landmarks, network, lumps, villages,
                         followRegions, regionsFollowGround, tightestBend, oneRoadBothWays);
}
std::size_t MapFile::Terrain::hash() const {
    // `base` and `grid` both count, though one "base" key in the file fills just one of them.
    return ValueHash::of(base, hills, coasts, lakes, grid, islets, rocks, snowline, roughness);
}
std::size_t MapFile::TerrainBase::hash() const {
    return ValueHash::of(origin, cell, low, high);
}
std::size_t MapFile::TerrainRoughness::hash() const {
    return ValueHash::of(seed, origin, scale);
}
std::size_t MapFile::Hill::hash() const {
    return ValueHash::of(centre, sigma, rotation, height);
}
std::size_t MapFile::Lake::hash() const {
    return ValueHash::of(name, points, level, bank, depth, shore);
}
std::size_t MapFile::Islet::hash() const {
    return ValueHash::of(at, radius, height, wooded);
}
std::size_t MapFile::SeaRock::hash() const {
    return ValueHash::of(at, radius, height, seed);
}
std::size_t MapFile::Region::hash() const {
    return ValueHash::of(name, biome, centre, radius, flavour);
}
std::size_t MapFile::River::hash() const {
    return ValueHash::of(name, points, width);
}
std::size_t MapFile::Landmark::hash() const {
    return ValueHash::of(kind, at, yaw);
}
std::size_t MapFile::Network::hash() const {
    return ValueHash::of(nodes, roads);
}
std::size_t MapFile::Node::hash() const {
    return ValueHash::of(id, at, height);
}
std::size_t MapFile::Road::hash() const {
    return ValueHash::of(name, kind, from, to, points, surface);
}
std::size_t MapFile::Lump::hash() const {
    return ValueHash::of(name, kind, sha256, bytes);
}
std::size_t MapFile::Village::hash() const {
    return ValueHash::of(name, kind, centre, radius, square);
}
std::size_t MapFile::Route::hash() const {
    // A route without a box hashes that absence, not the world's box that unitBox falls back to.
    return ValueHash::of(id, index, name, blurb, scenery, suits, multiplayer, racing, labels, time, weather,
                         points, startAt, startHeight, legs, forks, wind, streets, nodes, box, city);
}
std::size_t MapFile::Leg::hash() const {
    return ValueHash::of(length, grade, name, kind);
}
std::size_t MapFile::Fork::hash() const {
    return ValueHash::of(start, end, points, legs, name, nodes);
}
std::size_t MapFile::Wind::hash() const {
    return ValueHash::of(start, end, speed, from);
}
std::size_t MapFile::Street::hash() const {
    return ValueHash::of(start, name);
}

} // namespace rovancore
