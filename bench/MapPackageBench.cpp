// Decoding a map package at the size limit (24 MiB of file: a 4 MiB map.json and a 16 MiB lump,
// both deflated, and a lump of random bytes stored as it is), beside the least any reader of the
// same bytes does: raw-inflating the deflated entries and taking the file's SHA-256. Printed as
// times, best of several rounds, and their ratio (decode time over reference time).
#include "BenchMain.hpp"

#include "RovanCore/Maps/MapPackage.hpp"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using rovancore::MapPackage;
using voveravu::Bytes;

namespace {

struct Sample {
    Bytes file;
    // The deflated entries as (stored bytes, unpacked size), found from the layout.
    std::vector<std::pair<voveravu::ByteView, std::size_t>> deflated;
};

Bytes letters(std::size_t n, std::uint64_t seed) {
    voveravu::SplitMix64 rng{seed};
    Bytes out(n);
    for (std::size_t j = 0; j < n; j += 16) {
        std::uint64_t draw = rng.next();
        for (std::size_t k = j; k < j + 16 && k < n; ++k, draw >>= 4)
            out[k] = static_cast<std::uint8_t>('a' + (draw & 15));
    }
    return out;
}

const Sample& sample() {
    static const Sample made = [] {
        MapPackage package;
        std::string json = R"({"format":1,"id":"bench","routes":[)";
        for (int i = 0; json.size() < 4'194'000; ++i)
            json += R"({"id":"r)" + std::to_string(i) + R"(","points":[[)" + std::to_string(i * 37 % 1000) +
                    "," + std::to_string(i * 91 % 1000) + "]]},";
        json.back() = ']';
        json += '}';
        package.mapJSON = voveravu::toBytes(json);
        package.lumps["grid.bin"] = letters(16'777'216, 16);
        Bytes noise(1);
        package.lumps["noise.bin"] = noise;
        // The random lump fills the file up to the package limit.
        const std::size_t room = 25'165'824 - package.encoded().size();
        noise.resize(room + 1);
        voveravu::SplitMix64 rng{24};
        for (auto& b : noise)
            b = static_cast<std::uint8_t>(rng.next());
        package.lumps["noise.bin"] = noise;

        Sample sample{package.encoded(), {}};
        voveravu::ByteReader reader(voveravu::ByteView(sample.file).subspan(12));
        const std::uint32_t count = *reader.u32();
        for (std::uint32_t i = 0; i < count; ++i) {
            reader.view(*reader.u16());
            const std::uint8_t encoding = *reader.u8();
            const std::uint32_t stored = *reader.u32();
            const std::uint32_t unpacked = *reader.u32();
            const voveravu::ByteView body = *reader.view(stored);
            if (encoding == 1) sample.deflated.emplace_back(body, unpacked);
        }
        return sample;
    }();
    return made;
}

void MapPackageDecode(benchmark::State& state) {
    const Sample& s = sample();
    for (auto _ : state) {
        MapPackage package = MapPackage::decode(s.file);
        benchmark::DoNotOptimize(package);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.file.size()));
}
BENCHMARK(MapPackageDecode)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void InflateAndSha256(benchmark::State& state) {
    const Sample& s = sample();
    for (auto _ : state) {
        for (const auto& [body, unpacked] : s.deflated) {
            auto raw = MapPackage::inflate(body, unpacked);
            benchmark::DoNotOptimize(raw);
        }
        auto digest = voveravu::sha256(s.file);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.file.size()));
}
BENCHMARK(InflateAndSha256)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    const Sample& s = sample();
    std::printf("package of %zu bytes, %zu deflated entries\n", s.file.size(), s.deflated.size());
    // Rates, so the reference's over ours is our time over the reference's.
    return bench_support::runWithRatios(
        argc, argv, {{"InflateAndSha256/min_time:2.000", "MapPackageDecode/min_time:2.000"}});
}
