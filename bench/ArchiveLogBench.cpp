// Loading a record log of a million records at start: records per second and bytes per second,
// beside a plain sequential read(2) of the same file in the same run (both from the page cache
// once the file has been written), so the ratio shows what splitting and copying the frames costs.
#include "BenchMain.hpp"
#include "VoverAvu/Archive/ArchiveLog.hpp"
#include "tests/Common/TempDir.hpp"

#include <filesystem>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

using namespace voveravu;
namespace fs = std::filesystem;

namespace {

constexpr int recordCount = 1'000'000;

struct LogFolder {
    rovantest::TempDir dir{"rovan-logbench-"};
    fs::path path = dir.path;
    std::int64_t bytes = 0;

    LogFolder() {
        ArchiveLog log(path);
        log.load();
        SplitMix64 rng{42};
        Bytes raw;
        for (int i = 0; i < recordCount; ++i) {
            raw.assign(211 + rng.nextBelow(301), static_cast<std::uint8_t>(i)); // packets of 211 to 511 bytes
            log.append(raw);
        }
        log.close();
        bytes = static_cast<std::int64_t>(fs::file_size(path / ArchiveLog::logName));
    }
};

LogFolder& folder() {
    static LogFolder f;
    return f;
}

void LogLoad(benchmark::State& state) {
    auto& f = folder();
    std::size_t count = 0;
    for (auto _ : state) {
        ArchiveLog log(f.path);
        auto records = log.load();
        count = records.size();
        benchmark::DoNotOptimize(records.data());
    }
    if (count != recordCount) state.SkipWithError("wrong record count");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * recordCount);
    state.counters["file_bytes_per_second"] =
        benchmark::Counter(static_cast<double>(f.bytes), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(LogLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void SequentialRead(benchmark::State& state) {
    auto& f = folder();
    const fs::path log = f.path / ArchiveLog::logName;
    Bytes buffer(1 << 16);
    for (auto _ : state) {
        int fd = ::open(log.c_str(), O_RDONLY | O_CLOEXEC);
        std::int64_t total = 0;
        for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;)
            total += n;
        ::close(fd);
        benchmark::DoNotOptimize(total);
    }
    // Records per second as if splitting them cost nothing, to set beside the load's.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * recordCount);
    state.counters["file_bytes_per_second"] =
        benchmark::Counter(static_cast<double>(f.bytes), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(SequentialRead)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

} // namespace

int main(int argc, char** argv) {
    return bench_support::runWithRatios(
        argc, argv, {{"LogLoad/min_time:2.000/real_time", "SequentialRead/min_time:2.000/real_time"}});
}
