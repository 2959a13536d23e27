// Decoding a 4096 × 4096 16-bit height grid, the largest a map may carry, with
// HeightGrid::decodePNG beside libpng's simplified reader (png_image_begin_read_from_memory to
// 16-bit grey in the machine's order) on the same file. Two files of the same terrain: the one our
// writer makes (Sub on every row) and the one libpng makes with its adaptive choice of all five
// filters. Printed as processor times of this single-threaded work (steadier than wall time on a
// shared machine), best of several rounds, and their ratio (ours over libpng's), twice: with fresh
// memory for every decode, as a program reading one map has, and with the allocator keeping freed
// buffers, which leaves only the decoding itself. Our reader fills two buffers of 32 MiB (the
// inflated rows, then the samples) where libpng fills one, and on some virtual machines the first
// write to fresh memory costs more than decoding it.
#include "BenchMain.hpp"

#include "RovanCore/Maps/HeightGrid.hpp"

#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <malloc.h>
#include <stdexcept>
#include <time.h>

using rovancore::HeightGrid;
using voveravu::Bytes;

namespace {

constexpr std::int64_t side = 4096;

// Rolling hills with a little noise: a terrain, not a test pattern.
const std::vector<std::uint16_t>& terrain() {
    static const std::vector<std::uint16_t> samples = [] {
        std::vector<std::uint16_t> out(static_cast<std::size_t>(side * side));
        voveravu::SplitMix64 rng{4096};
        for (std::int64_t y = 0; y < side; ++y)
            for (std::int64_t x = 0; x < side; ++x) {
                const double hills =
                    std::sin(static_cast<double>(x) / 211.0) * std::cos(static_cast<double>(y) / 157.0) +
                    0.3 * std::sin(static_cast<double>(x + 2 * y) / 37.0);
                const double v = 32768 + 24000 * hills + static_cast<double>(rng.next() % 64);
                out[static_cast<std::size_t>(y * side + x)] = static_cast<std::uint16_t>(v);
            }
        return out;
    }();
    return samples;
}

void append(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

Bytes writtenByLibpng() {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng couldn't write the terrain");
    }
    png_set_write_fn(png, &out, append, nullptr);
    png_set_IHDR(png, info, side, side, 16, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_write_info(png, info);
    Bytes row(static_cast<std::size_t>(side) * 2);
    for (std::int64_t y = 0; y < side; ++y) {
        for (std::int64_t x = 0; x < side; ++x) {
            const std::uint16_t s = terrain()[static_cast<std::size_t>(y * side + x)];
            row[static_cast<std::size_t>(2 * x)] = static_cast<std::uint8_t>(s >> 8);
            row[static_cast<std::size_t>(2 * x + 1)] = static_cast<std::uint8_t>(s);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

const Bytes& fileOf(bool ours) {
    static const Bytes byUs = HeightGrid::encodePNG(side, side, terrain());
    static const Bytes byLibpng = writtenByLibpng();
    return ours ? byUs : byLibpng;
}

std::vector<std::uint16_t> libpngRead(const Bytes& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
        throw std::runtime_error(image.message);
    image.format = PNG_FORMAT_LINEAR_Y;
    std::vector<std::uint16_t> samples(std::size_t{image.width} * image.height);
    if (!png_image_finish_read(&image, nullptr, samples.data(), 0, nullptr))
        throw std::runtime_error(image.message);
    return samples;
}

void DecodeOurs(benchmark::State& state) {
    const Bytes& file = fileOf(state.range(0) == 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(HeightGrid::decodePNG(file, HeightGrid::maxSide));
    state.SetLabel(state.range(0) == 0 ? "our file" : "libpng's file");
}
BENCHMARK(DecodeOurs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void DecodeLibpng(benchmark::State& state) {
    const Bytes& file = fileOf(state.range(0) == 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(libpngRead(file));
    state.SetLabel(state.range(0) == 0 ? "our file" : "libpng's file");
}
BENCHMARK(DecodeLibpng)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

double processorMilliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

template <class Run> double bestOf(int rounds, Run&& run) {
    double best = 1e12;
    for (int round = 0; round < rounds; ++round) {
        const double start = processorMilliseconds();
        run();
        best = std::min(best, processorMilliseconds() - start);
    }
    return best;
}

void compare(const char* memory) {
    constexpr int rounds = 7;
    for (const bool ours : {true, false}) {
        const Bytes& file = fileOf(ours);
        const double ourTime = bestOf(
            rounds, [&] { benchmark::DoNotOptimize(HeightGrid::decodePNG(file, HeightGrid::maxSide)); });
        const double libpngTime = bestOf(rounds, [&] { benchmark::DoNotOptimize(libpngRead(file)); });
        std::printf(
            "4096 × 4096 16-bit, %s file (%zu bytes), %s, best of %d: decodePNG %.1f ms, libpng %.1f ms, "
            "ratio ours / libpng = %.2f\n",
            ours ? "our" : "libpng's", file.size(), memory, rounds, ourTime, libpngTime,
            ourTime / libpngTime);
    }
}

} // namespace

int main(int argc, char** argv) {
    const int status = bench_support::runWithRatios(argc, argv, {});
    for (const bool ours : {true, false}) {
        const Bytes& file = fileOf(ours);
        if (HeightGrid::decodePNG(file, HeightGrid::maxSide).samples != libpngRead(file))
            std::printf("the readers disagree on %s file\n", ours ? "our" : "libpng's");
    }
    compare("fresh memory");
    // Blocks this large are otherwise mapped afresh for every allocation and unmapped when freed.
    ::mallopt(M_MMAP_THRESHOLD, 1 << 30);
    ::mallopt(M_TRIM_THRESHOLD, 1 << 30);
    compare("memory reused");
    return status;
}
