// Feeds the input to the launch-flag parser as a command line, split at NUL as /proc/self/cmdline
// is: nothing may crash, every number read is finite (timeScale included), a window is 2 or 4
// numbers, and scripted says whether any argument begins with "-rovan-".
#include "RovanCore/Model/LaunchFlags.hpp"
#include "RovanCore/Model/ProcessArguments.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

using namespace rovancore;

namespace {

void mustBeFinite(double x) {
    if (!std::isfinite(x)) std::abort();
}

void mustBeFinite(const std::optional<double>& x) {
    if (x) mustBeFinite(*x);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto arguments = splitCommandLine(std::string_view(reinterpret_cast<const char*>(data), size));
    const LaunchFlags::Values v = LaunchFlags::parse(arguments);
    for (const auto& x :
         {v.mpSkip, v.practiceKm, v.mpBotSheet, v.shotsEvery, v.skipTo, v.skipTime, v.skipFraction,
          v.dayClock, v.skipToFork, v.skipToGate, v.skipToSegment, v.skipToBridge, v.windowWidth})
        mustBeFinite(x);
    mustBeFinite(v.timeScale);
    if (v.macWindow) {
        if (v.macWindow->size() != 2 && v.macWindow->size() != 4) std::abort();
        for (double x : *v.macWindow)
            mustBeFinite(x);
    }
    for (const auto& snapshot : v.snapshots)
        mustBeFinite(snapshot.delay);
    const bool scripted = std::any_of(arguments.begin(), arguments.end(), [](const std::string& a) {
        return a.starts_with(LaunchFlags::prefix);
    });
    if (v.scripted != scripted) std::abort();
    if (v.map != LaunchFlags::value(arguments, LaunchFlags::Flag::map)) std::abort();
    if (!(LaunchFlags::parse(arguments) == v)) std::abort();
    return 0;
}
