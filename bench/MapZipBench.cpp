// Reading a map archive at the size limit: 64 MiB of zip holding 512 deflated files (about 111 MiB
// unpacked), with MapZip::read, beside Info-ZIP's `unzip -t` and python3's `zipfile -t` testing the
// same file (both inflate every entry and check its CRC-32, as the reader does). The tools' times
// are whole runs of the program, start-up included.
#include "BenchMain.hpp"

#include "RovanCore/Maps/MapZip.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

using rovancore::MapZip;

namespace {

constexpr int fileCount = 512;
constexpr std::size_t rawBytesPerFile = 228'000;

// Sixteen letters drawn at random: about half the size once deflated, so the archive lands just
// under 64 MiB while every entry goes through inflate.
const voveravu::Bytes& archive() {
    static const voveravu::Bytes zip = [] {
        voveravu::SplitMix64 rng{64};
        MapZip::Files files;
        for (int i = 0; i < fileCount; ++i) {
            voveravu::Bytes bytes(rawBytesPerFile);
            for (std::size_t j = 0; j < bytes.size(); j += 16) {
                std::uint64_t draw = rng.next();
                for (std::size_t k = j; k < j + 16 && k < bytes.size(); ++k, draw >>= 4)
                    bytes[k] = static_cast<std::uint8_t>('a' + (draw & 15));
            }
            files.emplace("textures/t" + std::to_string(1000 + i) + ".bin", std::move(bytes));
        }
        return MapZip::write(files);
    }();
    return zip;
}

void MapZipRead(benchmark::State& state) {
    const voveravu::Bytes& zip = archive();
    for (auto _ : state) {
        auto files = MapZip::read(zip, MapZip::Limits::standard);
        benchmark::DoNotOptimize(files);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * zip.size()));
}
BENCHMARK(MapZipRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);

using Clock = std::chrono::steady_clock;

double milliseconds(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Best of `rounds` runs of the command, in milliseconds; none when it fails.
std::optional<double> bestRun(const std::string& command, int rounds) {
    double best = 1e12;
    for (int round = 0; round < rounds; ++round) {
        const auto start = Clock::now();
        if (std::system((command + " > /dev/null 2>&1").c_str()) != 0) return std::nullopt;
        best = std::min(best, milliseconds(start));
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    const int status = bench_support::runWithRatios(argc, argv, {});
    const voveravu::Bytes& zip = archive();
    constexpr int rounds = 5;
    double ours = 1e12;
    for (int round = 0; round < rounds; ++round) {
        const auto start = Clock::now();
        auto files = MapZip::read(zip, MapZip::Limits::standard);
        benchmark::DoNotOptimize(files);
        ours = std::min(ours, milliseconds(start));
    }
    std::printf("archive of %zu bytes, %d files, best of %d\n", zip.size(), fileCount, rounds);
    std::printf("MapZip::read: %.1f ms\n", ours);

    char path[] = "/tmp/rovan-zip-bench-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0) return status;
    ::close(fd);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(zip.data()), static_cast<std::streamsize>(zip.size()));
    const struct {
        const char* name;
        std::string command;
    } tools[] = {
        {"unzip -t", std::string("unzip -tqq ") + path},
        {"python3 -m zipfile -t", std::string("python3 -m zipfile -t ") + path},
    };
    for (const auto& tool : tools) {
        if (const auto time = bestRun(tool.command, rounds))
            std::printf("%s: %.1f ms, ratio ours / it = %.2f\n", tool.name, *time, ours / *time);
        else
            std::printf("%s: not installed (or failed): no reference time\n", tool.name);
    }
    ::unlink(path);
    return status;
}
