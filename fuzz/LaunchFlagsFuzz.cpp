// Feeds the input to the launch-flag parser as a command line, split at NUL as /proc/self/cmdline
// is: nothing may crash, every number read is finite (timeScale included), a window is 2 or 4
// numbers, and scripted says whether any argument begins with "-rovan-". Every argument is also read
// as a number and must give what C's own strtod gives on the whole text in the C locale (the
// fuzzer never sets another), to the bit.
#include "RovanCore/Rider/LaunchFlags.hpp"
#include "RovanCore/Support/ProcessArguments.hpp"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

using namespace rovancore;

namespace {

void mustBeFinite(double x) {
    if (!std::isfinite(x)) std::abort();
}

void mustBeFinite(const std::optional<double>& x) {
    if (x) mustBeFinite(*x);
}

// The judge: strtod itself, the whole text, no leading white space, finite.
std::optional<double> strtodWhole(const std::string& text) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return std::nullopt;
    char* end = nullptr;
    const double x = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(x)) return std::nullopt;
    return x;
}

void mustReadAsStrtod(const std::string& text) {
    const auto ours = LaunchFlags::readNumber(text);
    const auto judge = strtodWhole(text);
    if (ours.has_value() != judge.has_value()) std::abort();
    if (ours && std::bit_cast<std::uint64_t>(*ours) != std::bit_cast<std::uint64_t>(*judge)) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto arguments = splitCommandLine(std::string_view(reinterpret_cast<const char*>(data), size));
    const LaunchFlags::Values v = LaunchFlags::parse(arguments);
    for (const std::string& argument : arguments)
        mustReadAsStrtod(argument);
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
