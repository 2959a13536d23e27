// The memory a folder package check takes, through the download's path (the zip's bytes decoded,
// then checked): a package of 117 MB, a small map and seven textures of 16 MiB each, each a random
// block of 4 KiB over and over, so the archive stays within the 64 MiB an archive file may take. The resident
// peak it adds over the bytes already held is printed beside the check's time, and as a ratio to the
// package's own size (the reference: 1 when the check holds the decoded package once and nothing else).
#include "bench/BenchMain.hpp"
#include "bench/BenchMemory.hpp"

#include "RovanCore/Maps/MapValidation.hpp"
#include "RovanCore/Support/SeededRNG.hpp"

#include <cstdio>
#include <cstdlib>

using namespace rovancore;

namespace {

constexpr int textures = 7;
constexpr std::size_t textureBytes = 16 * 1'048'576;

MapFile smallMap() {
    MapFile file;
    file.format = 2;
    file.id = "large";
    file.name = "Large";
    file.author.name = "Ann Maker";
    file.world.box = {{0, 0}, 4000};
    MapFile::Route route;
    route.id = "loop";
    route.name = "Loop";
    route.blurb = "Round the square.";
    route.points = {{1000, 1000}, {3000, 1000}, {3000, 3000}, {1000, 3000}};
    file.routes.push_back(std::move(route));
    return file;
}

voveravu::Bytes noise(std::uint64_t seed) {
    SeededRNG rng(seed);
    voveravu::Bytes block(4096);
    for (std::uint8_t& byte : block)
        byte = static_cast<std::uint8_t>(rng.next());
    voveravu::Bytes out;
    out.reserve(textureBytes);
    while (out.size() < textureBytes)
        out.insert(out.end(), block.begin(), block.end());
    return out;
}

voveravu::Bytes largePackage() {
    MapWad wad;
    wad.files["map.json"] = smallMap().canonicalData();
    for (int i = 0; i < textures; ++i)
        wad.files["textures/t" + std::to_string(i) + ".png"] = noise(static_cast<std::uint64_t>(i) + 1);
    return wad.zipped();
}

void BM_WadCheckLargePackage(benchmark::State& state) {
    const voveravu::Bytes bytes = largePackage();
    const auto check = [&] {
        const MapReport report =
            MapValidation::checkWadData(bytes, MapLimits::standard, MapWadLimits::standard, {});
        if (!report.wad || report.wad->files.size() != textures + 1) {
            for (const MapIssue& issue : report.issues)
                std::fprintf(stderr, "%s\n", issue.description().c_str());
            std::abort();
        }
    };
    bench_support::memoryCounters(state, check);
    const double packageMiB = static_cast<double>(textures * textureBytes) / 1'048'576;
    state.counters["package_MiB"] = packageMiB;
    state.counters["archive_MiB"] = static_cast<double>(bytes.size()) / 1'048'576;
    state.counters["added_per_package"] = state.counters["added_resident_MiB"] / packageMiB;
    for (auto _ : state)
        check();
}

} // namespace

BENCHMARK(BM_WadCheckLargePackage)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    return bench_support::runWithRatios(argc, argv, {});
}
