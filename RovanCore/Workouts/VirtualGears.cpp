/*
 * Turns a gear and a cadence into a road speed, and that speed into the watts a trainer should ask
 * for. The gear number is the only state; it may arrive out of range from JSON, so the table
 * lookup clamps it on each use instead of relying on whoever set it. Shifts use saturating sums
 * for the same reason, since a plain + 1 on the largest integer would overflow.
 */
#include "RovanCore/Workouts/VirtualGears.hpp"

#include "RovanCore/Platform/Defaults.hpp"
#include "RovanJSON/JSONFields.hpp"
#include "VoverAvu/Support/NumberText.hpp"
#include "VoverAvu/Support/Numeric.hpp"

#include <algorithm>
#include <cmath>

namespace rovancore {

namespace {

// Below this speed the trainer holds the floor: too slow to model.
constexpr double slowestModelled = 0.3;

std::int64_t inRange(std::int64_t gear) {
    return std::clamp<std::int64_t>(gear, 1, VirtualGears::count);
}

} // namespace

// Each gear is the same ratio above the last, about 7.7%, so a shift feels alike anywhere in the
// range; gear 11 comes to about 4.39 m.
const std::array<double, VirtualGears::count>& VirtualGears::development() {
    static const std::array<double, count> table = [] {
        std::array<double, count> out{};
        for (std::size_t j = 0; j < out.size(); ++j)
            out[j] = 2.1 * std::pow(33.0 / 7.0, static_cast<double>(j) / 21.0);
        return out;
    }();
    return table;
}

std::int64_t VirtualGears::saved(const Defaults& defaults) {
    // Read as a number: an integer reader refuses whole numbers beyond 2^53 that are stored as
    // doubles, and those are gears above 22 all the same.
    const std::optional<double> stored = defaults.number(savedKey);
    // The finite test has to stand beside the trunc test, because infinity equals its own trunc.
    // 11.5 falls back to the start gear, while 40 is whole and becomes 22.
    if (!stored || !std::isfinite(*stored) || std::trunc(*stored) != *stored) return start;
    return inRange(voveravu::truncated<std::int64_t>(*stored));
}

void VirtualGears::setSaved(Defaults& defaults, std::int64_t gear) {
    defaults.setInteger(savedKey, gear);
}

void VirtualGears::up() noexcept {
    // Only the upper end is held here: 30 goes to 22, but −5 goes to −4. down() mirrors this, and
    // shift() holds both ends.
    gear = std::min(voveravu::saturatingAdd(gear, 1), count);
}

void VirtualGears::down() noexcept {
    gear = std::max(voveravu::saturatingAdd(gear, -1), std::int64_t{1});
}

void VirtualGears::shift(std::int64_t n) noexcept {
    gear = inRange(voveravu::saturatingAdd(gear, n));
}

double VirtualGears::speed(double cadence) const {
    return speed(gear, cadence);
}

double VirtualGears::speed(std::int64_t gear, double cadence) {
    // Gear 1 at 60 rpm gives 2.1 m/s. The − 1 turns a gear from 1 into an index from 0.
    return std::max(cadence, 0.0) / 60 * development()[static_cast<std::size_t>(inRange(gear) - 1)];
}

double VirtualGears::target(double cadence, double grade, double mass, double drag, double floor,
                            double ceiling) const {
    const double v = speed(cadence);
    // Written as a negated test so that a NaN speed also gives the floor.
    if (!(v > slowestModelled)) return floor;
    const double theta = std::atan(grade / 100);
    // Air, slope and rolling forces summed, times speed. On the flat at 10 m/s with 80 kg and drag
    // 1: (19.6 + 3.14) × 10 / 0.97, about 234 W. A steep descent makes it negative, and the floor
    // takes over.
    const double p =
        (drag * 0.196 * v * v + mass * 9.81 * (std::sin(theta) + 0.004 * std::cos(theta))) * v / 0.97;
    const double held = p <= floor ? floor : p;
    return held > ceiling ? ceiling : held;
}

std::string VirtualGears::title() const {
    return voveravu::integerText(gear);
}

std::optional<std::int64_t> VirtualGears::direction(std::int64_t from, std::int64_t to) {
    // From gear 11, 15 gives none and 16 gives 1.
    if (to > voveravu::saturatingAdd(from, 4)) return 1;
    if (to < voveravu::saturatingAdd(from, -4)) return -1;
    return std::nullopt;
}

JSONValue VirtualGears::toJSON() const {
    return JSONValue::makeObject({{"gear", JSONValue(gear)}});
}

VirtualGears VirtualGears::fromJSON(const JSONValue& value, std::string_view path) {
    JSONFields fields(value, std::string(path));
    return VirtualGears{fields.int64("gear")};
}

} // namespace rovancore
