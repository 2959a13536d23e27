// The map records' hashes and the box's conversions between metres and unit coordinates.
#include "RovanCore/Maps/MapFile.hpp"

#include "RovanCore/Model/ValueHash.hpp"

#include <array>
#include <cmath>
#include <limits>

namespace rovancore {

namespace {

// Each field feeds the running hash in declaration order; lists feed their count first and
// optionals a presence mark, so that [a], [b] and [a, b] differ from one another.
void feed(ValueHash& h, double x);
void feed(ValueHash& h, std::int64_t x);
void feed(ValueHash& h, bool x);
void feed(ValueHash& h, const std::string& x);
void feed(ValueHash& h, const JSONPoint& p);
void feed(ValueHash& h, const JSONPoint3& p);
void feed(ValueHash& h, TimeOfDay x);
void feed(ValueHash& h, Weather x);
template <mapfile_detail::Record T> void feed(ValueHash& h, const T& record);
template <class T> void feed(ValueHash& h, const std::vector<T>& list);
template <class T> void feed(ValueHash& h, const std::optional<T>& maybe);

void feed(ValueHash& h, double x) {
    h.number(x);
}
void feed(ValueHash& h, std::int64_t x) {
    h.add(std::hash<std::int64_t>{}(x));
}
void feed(ValueHash& h, bool x) {
    h.add(x ? 1 : 0);
}
void feed(ValueHash& h, const std::string& x) {
    h.text(x);
}
void feed(ValueHash& h, const JSONPoint& p) {
    h.number(p.x).number(p.y);
}
void feed(ValueHash& h, const JSONPoint3& p) {
    h.number(p.x).number(p.y).number(p.height);
}
void feed(ValueHash& h, TimeOfDay x) {
    h.add(static_cast<std::size_t>(x));
}
void feed(ValueHash& h, Weather x) {
    h.add(static_cast<std::size_t>(x));
}
template <mapfile_detail::Record T> void feed(ValueHash& h, const T& record) {
    h.add(record.hash());
}
template <class T> void feed(ValueHash& h, const std::vector<T>& list) {
    h.add(list.size());
    for (const T& element : list)
        feed(h, element);
}
template <class T> void feed(ValueHash& h, const std::optional<T>& maybe) {
    h.add(maybe ? 1 : 0);
    if (maybe) feed(h, *maybe);
}

template <class... Fields> std::size_t hashOf(const Fields&... fields) {
    ValueHash h;
    (feed(h, fields), ...);
    return h.value;
}

// Nearest whole number, halves away from zero.
double roundedHalfAway(double x) {
    return std::trunc(x + std::copysign(0.49999999999999994, x));
}

// One coordinate of Box::metres: m = u * size + origin, or a nearby value with fewer decimals
// (or failing that, a few representable steps away) that converts back to exactly u.
std::pair<double, bool> metresCoordinate(double u, double origin, double size) {
    static constexpr std::array<double, 10> powers{1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    const auto convertsBack = [&](double c) { return (c - origin) / size == u; };
    const double m = u * size + origin;
    for (std::size_t k = 0; k < powers.size(); ++k) {
        const double c = k == 0 ? roundedHalfAway(m) : roundedHalfAway(m * powers[k]) / powers[k];
        if (convertsBack(c)) return {c, true};
    }
    if (convertsBack(m)) return {m, true};
    constexpr double infinity = std::numeric_limits<double>::infinity();
    double up = m;
    double down = m;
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
    const auto [x, exactX] = metresCoordinate(unit.x, origin.x, size);
    const auto [y, exactY] = metresCoordinate(unit.y, origin.y, size);
    return {{x, y}, exactX && exactY};
}

std::size_t MapFile::hash() const {
    return hashOf(format, requires_, id, name, blurb, version, created, author, license, credits, world,
                  routes);
}
std::size_t MapFile::Author::hash() const {
    return hashOf(name, key);
}
std::size_t MapFile::Box::hash() const {
    return hashOf(origin, size);
}
std::size_t MapFile::Geo::hash() const {
    return hashOf(origin);
}
std::size_t MapFile::World::hash() const {
    return hashOf(box, geo, terrain, regions, rivers, landmarks, network, lumps, villages, followRegions,
                  regionsFollowGround, tightestBend, oneRoadBothWays);
}
std::size_t MapFile::Terrain::hash() const {
    return hashOf(base, hills, coasts, lakes, grid, islets, rocks, snowline, roughness);
}
std::size_t MapFile::TerrainBase::hash() const {
    return hashOf(origin, cell, low, high);
}
std::size_t MapFile::TerrainRoughness::hash() const {
    return hashOf(seed, origin, scale);
}
std::size_t MapFile::Hill::hash() const {
    return hashOf(centre, sigma, rotation, height);
}
std::size_t MapFile::Lake::hash() const {
    return hashOf(name, points, level, bank, depth, shore);
}
std::size_t MapFile::Islet::hash() const {
    return hashOf(at, radius, height, wooded);
}
std::size_t MapFile::SeaRock::hash() const {
    return hashOf(at, radius, height, seed);
}
std::size_t MapFile::Region::hash() const {
    return hashOf(name, biome, centre, radius, flavour);
}
std::size_t MapFile::River::hash() const {
    return hashOf(name, points, width);
}
std::size_t MapFile::Landmark::hash() const {
    return hashOf(kind, at, yaw);
}
std::size_t MapFile::Network::hash() const {
    return hashOf(nodes, roads);
}
std::size_t MapFile::Node::hash() const {
    return hashOf(id, at, height);
}
std::size_t MapFile::Road::hash() const {
    return hashOf(name, kind, from, to, points, surface);
}
std::size_t MapFile::Lump::hash() const {
    return hashOf(name, kind, sha256, bytes);
}
std::size_t MapFile::Village::hash() const {
    return hashOf(name, kind, centre, radius, square);
}
std::size_t MapFile::Route::hash() const {
    return hashOf(id, index, name, blurb, scenery, suits, multiplayer, racing, labels, time, weather, points,
                  startAt, startHeight, legs, forks, wind, streets, nodes, box, city);
}
std::size_t MapFile::Leg::hash() const {
    return hashOf(length, grade, name, kind);
}
std::size_t MapFile::Fork::hash() const {
    return hashOf(start, end, points, legs, name, nodes);
}
std::size_t MapFile::Wind::hash() const {
    return hashOf(start, end, speed, from);
}
std::size_t MapFile::Street::hash() const {
    return hashOf(start, name);
}
std::size_t BuildPhoto::hash() const {
    return hashOf(tile, contrast, chroma, bump);
}

} // namespace rovancore
