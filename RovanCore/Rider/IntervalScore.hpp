// The score of one hard repetition (rep) of a structured workout: how much of it was ridden on
// target, with the power, cadence and heart rate that went with it, shown as zero to three stars.
// A plain value.
#pragma once

#include "RovanCore/Support/ValueHash.hpp"
#include "RovanJSON/JSON.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rovancore {

struct IntervalScore {
    std::int64_t rep = 0; // the rep's number within the workout; the score's identity
    double onTarget = 0;  // share of the rep ridden on target, 0 to 1
    std::optional<std::string> label;
    std::optional<double> seconds;             // the rep's length
    std::optional<double> target;              // target power, watts
    std::optional<double> avgPower;            // watts
    std::optional<double> peakPower;           // watts
    std::optional<double> avgCadence;          // revolutions per minute
    std::optional<double> avgHR;               // beats per minute
    std::optional<std::int64_t> cadenceTarget; // revolutions per minute
    std::optional<double> cadenceOn;           // share of the rep ridden at the cadence target
    std::optional<bool> free;                  // no fixed power target, as a free sprint
    std::optional<double> endedAt;             // seconds into the ride

    std::int64_t id() const noexcept { return rep; }
    // 3 from 0.9 on target, 2 from 0.72, 1 from 0.45, else 0 (also for NaN).
    int stars() const;

    bool operator==(const IntervalScore&) const = default;
    std::size_t hash() const;
    using SelfHashed = void;

    // Every field by its name, in field order, absent ones left out.
    JSONValue toJSON() const;
    // Requires "rep" (a whole number) and "onTarget" (a number); the other keys are read when
    // present; a mistyped value fails; unknown keys are ignored. Throws MapDecodeError.
    static IntervalScore fromJSON(const JSONValue& value, std::string_view path = {});
};

} // namespace rovancore
