// The folder package check of a hostile package: 32 routes of 200 to 280 km (up to 14,000 road-gap
// samples a lap, the most a lap may take) over a height grid, and a road network of 250,000 points
// (the most a map may carry), every one a bridge point laid 35 m beside a route, so each sample has
// bridge points in the cells round it but none within reach. Timed beside the same package whose
// roads are tarmac, which does all the same work but the bridge look-ups. Processor time of this
// single-threaded work; the ratio printed is the rate of the check with bridges over the rate with
// tarmac (1 when the bridges cost nothing).
#include "BenchMain.hpp"

#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Courses/RouteDesign.hpp"
#include "RovanCore/Maps/HeightGrid.hpp"
#include "RovanCore/Maps/MapValidation.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace rovancore;

namespace {

constexpr double worldSide = 150'000; // metres
constexpr int routes = 32;
constexpr int roads = 25;
constexpr int roadPoints = 10'000; // 250,000 in all

MapWad hostile(const std::string& roadKind) {
    MapFile file;
    file.format = 2;
    file.id = "hostile";
    file.name = "Hostile";
    file.author.name = "Ann Maker";
    file.world.box = {{0, 0}, worldSide};
    file.world.terrain = MapFile::Terrain{};
    file.world.terrain->grid = MapFile::TerrainBase{{0, 0}, worldSide / 63, 0, 40};
    std::vector<RouteDesign::Line> lines;
    for (int i = 0; i < routes; ++i) {
        // Rounded squares of slightly different sizes round the world's centre.
        const double half = 0.22 - 0.002 * i;
        MapFile::Route route;
        route.id = "r" + std::to_string(i);
        route.name = "Route " + std::to_string(i);
        route.blurb = "Round the world.";
        for (const auto& [x, y] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}})
            route.points.push_back({(0.5 + half * x) * worldSide, (0.5 + half * y) * worldSide});
        const RouteDesign::Line line = RouteDesign::fromMap(file, route).polyline(MapLap::drawnSamples);
        const double length = line.cum.back() * worldSide;
        const double quarter = std::round(length * 10 / 4) / 10; // a leg is at most 100 km
        route.legs.assign(4, {quarter, 0, std::nullopt, "road"});
        file.routes.push_back(std::move(route));
        lines.push_back(line);
    }
    MapFile::Network network;
    for (int r = 0; r < roads; ++r) {
        const RouteDesign::Line& line = lines[static_cast<std::size_t>(r % routes)];
        MapFile::Road road;
        road.name = "Road " + std::to_string(r);
        road.kind = roadKind;
        road.from = "n" + std::to_string(2 * r);
        road.to = "n" + std::to_string(2 * r + 1);
        for (int k = 0; k < roadPoints; ++k) {
            // Outward from the centre by 35 m: just beyond reach of the route's own samples.
            const RouteDesign::Point u = RouteDesign::point(line, (k + 0.5) / roadPoints);
            const double dx = u.x - 0.5;
            const double dy = u.y - 0.5;
            const double norm = std::hypot(dx, dy);
            road.points.push_back({u.x * worldSide + 35 * dx / norm, u.y * worldSide + 35 * dy / norm, 10});
        }
        network.nodes.push_back({road.from, {road.points.front().x, road.points.front().y}, 10});
        network.nodes.push_back({road.to, {road.points.back().x, road.points.back().y}, 10});
        network.roads.push_back(std::move(road));
    }
    file.world.network = std::move(network);

    MapWad wad;
    wad.files["map.json"] = file.canonicalData();
    std::vector<std::uint16_t> samples(64 * 64);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::uint16_t>((i * 7919) % 65'536);
    wad.files["heights.png"] = HeightGrid::encodePNG(64, 64, samples);
    return wad;
}

void check(benchmark::State& state, const MapWad& wad) {
    for (auto _ : state) {
        const MapReport report =
            MapValidation::checkWad(wad, MapLimits::standard, MapWadLimits::standard, {});
        if (!report.heights || report.routes.size() != routes) {
            for (const MapIssue& issue : report.issues)
                std::fprintf(stderr, "%s\n", issue.description().c_str());
            std::abort();
        }
        benchmark::DoNotOptimize(report.heights->roadGap);
    }
}

void BM_WadCheckBridges(benchmark::State& state) {
    static const MapWad wad = hostile("bridge");
    check(state, wad);
}

void BM_WadCheckTarmac(benchmark::State& state) {
    static const MapWad wad = hostile("tarmac");
    check(state, wad);
}

} // namespace

BENCHMARK(BM_WadCheckBridges)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);
BENCHMARK(BM_WadCheckTarmac)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);

int main(int argc, char** argv) {
    return bench_support::runWithRatios(
        argc, argv,
        {{"BM_WadCheckBridges/iterations:3/process_time", "BM_WadCheckTarmac/iterations:3/process_time"}});
}
