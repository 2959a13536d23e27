// Virtual gears for a rider on a trainer: 22 gears, each with a development (metres per crank
// revolution), so a cadence gives a virtual speed and the speed on a road gives the power to ask
// of the trainer. The rider's gear is saved in the settings under "rovan.gear". A plain value; the
// development table is made once, safely under concurrent first use.
#pragma once

#include "RovanJSON/JSON.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rovancore {

class Defaults;

struct VirtualGears {
    static constexpr std::int64_t count = 22;
    static constexpr std::int64_t start = 11;
    static constexpr std::string_view savedKey = "rovan.gear";

    // 1 (easiest) to 22 (hardest); a stored form may hold any whole number.
    std::int64_t gear = start;

    // Entry j is 2.1 × (33/7)^(j/21) metres: 2.1 m in gear 1 to 9.9 m in gear 22.
    static const std::array<double, count>& development();

    // The saved gear brought into 1 to 22; 11 when nothing is saved or it is not a whole number.
    static std::int64_t saved(const Defaults& defaults);
    // Stores the gear as given.
    static void setSaved(Defaults& defaults, std::int64_t gear);

    bool isEasiest() const noexcept { return gear < 2; }
    bool isHardest() const noexcept { return gear > 21; }
    // One gear harder, at most 22; one easier, at least 1; by n, brought into 1 to 22.
    void up() noexcept;
    void down() noexcept;
    void shift(std::int64_t n) noexcept;

    // m/s at a cadence (rpm; a negative one counts as 0); a gear outside 1 to 22 rides the nearest.
    double speed(double cadence) const;
    static double speed(std::int64_t gear, double cadence);
    // The power (W) to ride this gear's speed at a grade (percent) with a mass (kg) and a factor on
    // air resistance: the floor at 0.3 m/s or less, else at least the floor and at most the ceiling
    // (the ceiling wins over a floor above it).
    double target(double cadence, double grade, double mass, double drag, double floor, double ceiling) const;
    std::string title() const;
    // +1 when `to` is more than four gears above `from`, -1 when more than four below, else none.
    static std::optional<std::int64_t> direction(std::int64_t from, std::int64_t to);

    // {"gear": 11}; the gear is read as it stands, not brought into 1 to 22.
    JSONValue toJSON() const;
    static VirtualGears fromJSON(const JSONValue& value, std::string_view path = {});

    bool operator==(const VirtualGears&) const = default;
};

} // namespace rovancore
