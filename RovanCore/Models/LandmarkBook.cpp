// The landmark book's small rules: number lists, kind names, placing rules and a turn's cycles.
#include "RovanCore/Models/LandmarkBook.hpp"

#include "RovanJSON/JSON.hpp"

#include <algorithm>
#include <cmath>

namespace rovancore {

// The list reader converts the elements first, so the length and size tests below see only
// numbers.
std::vector<double> LandmarkBook::numbers(const JSONValue& value, const std::string& path,
                                          std::size_t count) {
    const std::vector<double> out = JSONValue::list(value, path, &JSONValue::number);
    // The length is compared before any size. For a count of 3, both [1, 2] and [1, 2, 200000] end
    // in the same message, while exactly 100000 or -100000 passes.
    const bool sound = out.size() == count && std::all_of(out.begin(), out.end(), [](double x) {
                           return std::fabs(x) <= mostComponent;
                       });
    if (!sound) throw MapDecodeError(path, "expected " + std::to_string(count) + " numbers");
    return out;
}

// The length is counted in bytes, and the bytes of a non-ASCII letter fall outside all the ranges,
// so an accented name is refused.
bool LandmarkBook::isKind(std::string_view name) noexcept {
    if (name.empty() || name.size() > 64) return false;
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'))
            return false;
    return true;
}

// These spellings are the file format: placing() matches against them, so changing one changes
// which files read.
std::string_view LandmarkBook::rawValue(Placing placing) noexcept {
    switch (placing) {
    case Placing::spot:
        return "spot";
    case Placing::faceRoad:
        return "faceRoad";
    case Placing::faceAway:
        return "faceAway";
    case Placing::riverFront:
        return "riverFront";
    case Placing::facesRiver:
        return "facesRiver";
    case Placing::ship:
        return "ship";
    case Placing::onRoad:
        return "onRoad";
    case Placing::building:
        return "building";
    }
    // Reached only by a value that is none of the named rules, such as one cast from an integer.
    return "";
}

// A new rule needs its place in allPlacings as well as a case in rawValue, or its name is never
// found here.
std::optional<LandmarkBook::Placing> LandmarkBook::placing(std::string_view raw) noexcept {
    for (const Placing placing : allPlacings)
        if (rawValue(placing) == raw) return placing;
    return std::nullopt;
}

// With periods 10, 20 and 30, index 4 wraps to 1 and gives 20. The test for an empty list also
// keeps the remainder from dividing by zero.
double LandmarkBook::Turn::period(std::size_t i) const noexcept {
    return periods.empty() ? 0 : periods[i % periods.size()];
}

// Phases wrap by their own length, not that of the periods: with three periods and two phases,
// index 2 takes the third period and the first phase.
double LandmarkBook::Turn::phase(std::size_t i) const noexcept {
    return phases.empty() ? 0 : phases[i % phases.size()];
}

} // namespace rovancore
