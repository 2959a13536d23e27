// Reading model files: a maximal 16 MiB file (250,000 coloured positions, 50,000 triangles in
// 8-corner v/vt/vn faces) and the closed 50,000-triangle torus, with our reader (parts, merged
// vertices, linear colours, normals) beside tinyobjloader's LoadObj (triangulating) on the same
// bytes in memory. The files come from tests/RovanCore/Models/obj_fixtures.py. The printed ratio is
// ours / LoadObj in reads per second: 1 is as fast, 0.67 is 1.5 times LoadObj's time.
#include "RovanCore/Models/OBJModel.hpp"
#include "bench/BenchMain.hpp"

#include <benchmark/benchmark.h>
#include <tiny_obj_loader.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

struct Files {
    std::string biggest;
    std::string torus;
};

std::string slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

const Files& files() {
    static const Files made = [] {
        char pattern[] = "/tmp/rovan-obj-bench-XXXXXX";
        if (!::mkdtemp(pattern)) throw std::runtime_error("no temporary folder");
        const std::filesystem::path dir = pattern;
        const std::string script = std::string(ROVAN_SOURCE_DIR) + "/tests/RovanCore/Models/obj_fixtures.py";
        const std::string command = "/usr/bin/python3 " + script + " write " + dir.string() +
                                    " > /dev/null && " + "/usr/bin/python3 " + script + " biggest " +
                                    (dir / "biggest.obj").string();
        if (std::system(command.c_str()) != 0) throw std::runtime_error("obj_fixtures.py failed");
        Files out{slurp(dir / "biggest.obj"), slurp(dir / "torus.obj")};
        std::filesystem::remove_all(dir);
        return out;
    }();
    return made;
}

void ours(benchmark::State& state, const std::string& bytes) {
    for (auto _ : state) {
        rovancore::OBJModel model = rovancore::OBJModel::read(bytes);
        benchmark::DoNotOptimize(model);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// No material file: LoadObj gets no reader for one and only warns.
void loadObj(benchmark::State& state, const std::string& bytes) {
    for (auto _ : state) {
        tinyobj::attrib_t attrib;
        std::vector<tinyobj::shape_t> shapes;
        std::vector<tinyobj::material_t> materials;
        std::string warn, err;
        std::istringstream in(bytes);
        if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, &in, nullptr, true))
            state.SkipWithError(err.c_str());
        benchmark::DoNotOptimize(shapes);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void OursBiggest(benchmark::State& state) {
    ours(state, files().biggest);
}
void LoadObjBiggest(benchmark::State& state) {
    loadObj(state, files().biggest);
}
void OursTorus(benchmark::State& state) {
    ours(state, files().torus);
}
void LoadObjTorus(benchmark::State& state) {
    loadObj(state, files().torus);
}

} // namespace

BENCHMARK(OursBiggest)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadObjBiggest)->Unit(benchmark::kMillisecond);
BENCHMARK(OursTorus)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadObjTorus)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    files();
    return bench_support::runWithRatios(argc, argv,
                                        {{"OursBiggest", "LoadObjBiggest"}, {"OursTorus", "LoadObjTorus"}});
}
