// The heart-rate toolbox of one ride (samples one per second; a heart reading may be absent): the
// zones of a reading, how much the power per heartbeat fell from the first half of a ride to the
// second (drift), whether a ride was ridden steadily, and how far the heart rate dropped after an
// effort (recovery). Pure functions; any thread.
#pragma once

#include "RovanCore/Training/Zones.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace rovancore {

namespace HeartTrace {

inline constexpr std::array<double, 5> zoneFloors = HeartZone::floors;

// The heart zone's number, 1 to 5.
std::int64_t zone(double bpm, double maxHR);
// Seconds per heart zone (five entries); the same as HeartZone::seconds.
std::vector<double> zoneSeconds(std::span<const std::optional<std::int64_t>> bpm, double maxHR);
// Percent by which the watts per beat of the second half fell below the first half's, after the
// first tenth of the ride and over seconds with a heart reading above 40 and power above 0; none
// below 1,200 such seconds.
std::optional<double> drift(std::span<const std::int64_t> power,
                            std::span<const std::optional<std::int64_t>> heart);
// Normalised power at most 1.08 times an average above 0.
bool isSteady(double avgPower, double normalizedPower);
// The peak heart rate around `end` (end - 10 < t <= end + 1) less the first reading from
// `after` seconds later (end + after <= t < end + after + 5), in beats; none without both.
std::optional<double> recovery(std::span<const double> times,
                               std::span<const std::optional<std::int64_t>> heart, double end, double after);

} // namespace HeartTrace

} // namespace rovancore
