// The height grid of a folder package and the largest gap between it and the routes' own roads.
// The road gap looks for bridge and tunnel points near each sample of a lap; the points come from
// the package, so they are indexed in cells rather than compared with every sample.
#include "RovanCore/Maps/MapValidationWad.hpp"

#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Courses/RouteDesign.hpp"
#include "RovanCore/Maps/HeightGrid.hpp"
#include "RovanCore/Maps/MapValidationChecker.hpp"

#include <algorithm>
#include <cmath>
#include <new>

namespace rovancore::wadcheck {

namespace {

// A cell coordinate held well inside 32 bits. Division, flooring and clamping are all monotone, so
// a point between two coordinates lies in a cell between theirs, however far out they lie.
std::int64_t cellOf(double coordinate) {
    constexpr double most = 2'000'000'000;
    return static_cast<std::int64_t>(std::clamp(std::floor(coordinate / NearPoints::reach), -most, most));
}

// Rows first, so the cells of one row that a sample looks at are one run of keys; both halves are
// offset to keep the order of negative cells.
std::uint64_t keyOf(std::int64_t cx, std::int64_t cy) {
    constexpr std::int64_t offset = std::int64_t{1} << 31;
    return static_cast<std::uint64_t>(cy + offset) << 32 | static_cast<std::uint64_t>(cx + offset);
}

bool finite(MapFile::Point p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

} // namespace

NearPoints::NearPoints(std::span<const MapFile::Point> points) {
    std::vector<std::pair<std::uint64_t, MapFile::Point>> keyed;
    keyed.reserve(points.size());
    // A point that is not finite is never within reach of anything.
    for (const MapFile::Point& p : points)
        if (finite(p)) keyed.emplace_back(keyOf(cellOf(p.x), cellOf(p.y)), p);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    keys_.reserve(keyed.size());
    points_.reserve(keyed.size());
    for (const auto& [key, p] : keyed) {
        keys_.push_back(key);
        points_.push_back(p);
    }
}

bool NearPoints::near(MapFile::Point p) const {
    if (!finite(p)) return false;
    // The cells of p ± reach: the 3 × 3 round p's own, and never one short where rounding the
    // division puts a point within reach two cells away. Consecutive samples of a road look at
    // neighbouring keys, so the searches stay in cache.
    const std::int64_t x0 = cellOf(p.x - reach), x1 = cellOf(p.x + reach);
    const std::int64_t y0 = cellOf(p.y - reach), y1 = cellOf(p.y + reach);
    for (std::int64_t cy = y0; cy <= y1; ++cy) {
        const std::uint64_t last = keyOf(x1, cy);
        for (auto i = static_cast<std::size_t>(std::lower_bound(keys_.begin(), keys_.end(), keyOf(x0, cy)) -
                                               keys_.begin());
             i < keys_.size() && keys_[i] <= last; ++i) {
            const double ex = points_[i].x - p.x;
            const double ey = points_[i].y - p.y;
            if (ex * ex + ey * ey < reach * reach) return true;
        }
    }
    return false;
}

RoadGap roadGap(const MapFile& map, std::span<const MapRouteSummary> routes, const HeightGrid& grid) {
    std::vector<MapFile::Point> crossings;
    if (map.world.network)
        for (const MapFile::Road& road : map.world.network->roads)
            if (road.kind == "bridge" || road.kind == "tunnel")
                for (const MapFile::Point3& p : road.points)
                    crossings.push_back({p.x, p.y});
    const NearPoints near(crossings);

    RoadGap out;
    for (const MapRouteSummary& summary : routes) {
        if (!summary.lap) continue;
        const MapLap& lap = *summary.lap;
        const auto route = std::find_if(map.routes.begin(), map.routes.end(),
                                        [&](const MapFile::Route& r) { return r.id == summary.id; });
        const MapFile::Box& box = route != map.routes.end() ? route->unitBox(map.world) : map.world.box;
        const Course& course = lap.course();
        const double base = course.elevation(0);
        const double length = lap.length();
        const double step = 20 / std::max(length, 20.0);
        const double startHeight = lap.design().startHeight;
        for (double t = 0; t < 1; t += step) {
            const RouteDesign::Point unit = RouteDesign::point(lap.drawn(), t);
            const MapFile::Point at{unit.x * box.size + box.origin.x, unit.y * box.size + box.origin.y};
            if (!near.near(at)) {
                const double road = course.elevation(t * length) + startHeight - base;
                const double gap = std::abs(grid.heightAtMetres(at) - road);
                if (gap > out.gap) {
                    out.gap = gap;
                    out.at = summary.id + " at " + mapcheck::wholeMetres(t * 100) + "%";
                }
            }
            if (!(step > 0)) break; // a lap without a length is sampled once
        }
    }
    return out;
}

void heightGrid(WadCheck& check) {
    const std::string entry(HeightGrid::fileName);
    const std::optional<MapFile::Terrain>& terrain = check.map().world.terrain;
    const std::optional<MapFile::TerrainBase> base = terrain ? terrain->grid : std::nullopt;
    const voveravu::Bytes* png = check.file(entry);
    if (!base) {
        if (png) check.warning(entry, "isn't used: world.terrain.base doesn't describe a grid");
        return;
    }
    if (!png) {
        check.error("world.terrain.base", "describes a height grid, but heights.png isn't in the map");
        return;
    }
    HeightGrid grid;
    try {
        grid = HeightGrid::fromPNG(*base, *png);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& failure) {
        check.error(entry, failure.what());
        return;
    }
    RoadGap gap = roadGap(check.map(), check.report.routes, grid);
    if (gap.gap > 3)
        check.warning(entry, "is up to " + mapcheck::wholeMetres(std::round(gap.gap)) +
                                 " m from the road's own height (" + gap.at +
                                 "): the ground beside the road rises or falls to meet it there");
    check.report.heights =
        MapReport::Heights{grid.width, grid.height, grid.bytes(), base->cell, gap.gap, std::move(gap.at)};
}

} // namespace rovancore::wadcheck
