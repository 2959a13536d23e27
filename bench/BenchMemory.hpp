// The process's resident memory for benchmarks: the peak that one piece of work adds, read from
// /proc/self/status after the kernel's peak figure was reset. Single-threaded use.
#pragma once

#include <benchmark/benchmark.h>

#include <fstream>
#include <malloc.h>
#include <string>

namespace bench_support {

// Resident set: the current figure ("VmRSS:") or the peak since the last reset ("VmHWM:"), in MiB.
inline double statusMiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::string(field).size())) / 1024;
    return 0;
}

inline void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Run before the timed loop: freed heap is first handed back to the system, so that what the
// work adds shows in the resident figures.
template <class Work> void memoryCounters(benchmark::State& state, Work work) {
    malloc_trim(0);
    const double before = statusMiB("VmRSS:");
    resetPeak();
    work();
    const double peak = statusMiB("VmHWM:");
    state.counters["peak_resident_MiB"] = peak;
    state.counters["added_resident_MiB"] = peak - before;
}

} // namespace bench_support
