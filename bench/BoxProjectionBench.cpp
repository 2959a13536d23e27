// Box projection of a mesh at the model reader's limits (250,000 positions with normals, 50,000
// triangles in closed boxes of 12 triangles, the rest of the positions unused), beside a plain
// copy of the same arrays in the same run. The printed ratio is projection / copy in runs per
// second: 0.1 is ten times the copy's time. The aim is under 20 ms a projection.
#include "RovanCore/Models/BoxProjection.hpp"
#include "bench/BenchMain.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using rovancore::BoxProjection;
using Vec3 = BoxProjection::Vec3;

struct Mesh {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<std::uint32_t> indices;
};

// Boxes on a grid, each 8 corners and 12 outward triangles; after 50,000 triangles the positions
// are filled up to 250,000 with points no triangle uses.
const Mesh& mesh() {
    static const Mesh made = [] {
        Mesh m;
        const int quads[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                 {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
        for (int box = 0; m.indices.size() + 36 <= 150'000; ++box) {
            const auto base = static_cast<std::uint32_t>(m.positions.size());
            const float x = static_cast<float>(box % 64) * 3, z = static_cast<float>(box / 64) * 3;
            for (int i = 0; i < 8; ++i) {
                const Vec3 corner{float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)};
                m.positions.push_back({x + corner.x * 1.5f, corner.y * 2.5f, z + corner.z * 1.5f});
                m.normals.push_back({corner.x - 0.5f, corner.y - 0.5f, corner.z - 0.5f});
            }
            for (const auto& q : quads)
                for (const int k : {q[0], q[1], q[2], q[0], q[2], q[3]})
                    m.indices.push_back(base + static_cast<std::uint32_t>(k));
        }
        const std::uint32_t rest[] = {0, 1, 2};
        while (m.indices.size() < 150'000)
            m.indices.insert(m.indices.end(), rest, rest + 3);
        while (m.positions.size() < 250'000) {
            m.positions.push_back({-1, -1, -1});
            m.normals.push_back({0, 1, 0});
        }
        return m;
    }();
    return made;
}

void Project(benchmark::State& state) {
    const Mesh& m = mesh();
    rovancore::ModelMaterials::Projection projection;
    projection.rotate = 30;
    for (auto _ : state) {
        BoxProjection::Projected out =
            BoxProjection::apply(m.positions, m.indices, m.normals, 1, {}, projection);
        benchmark::DoNotOptimize(out);
    }
}

void Copy(benchmark::State& state) {
    const Mesh& m = mesh();
    for (auto _ : state) {
        Mesh copy = m;
        benchmark::DoNotOptimize(copy);
    }
}

} // namespace

BENCHMARK(Project)->Unit(benchmark::kMillisecond);
BENCHMARK(Copy)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    mesh();
    return bench_support::runWithRatios(argc, argv, {{"Project", "Copy"}});
}
