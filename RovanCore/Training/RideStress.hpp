// The stress score of one ride from its one-second samples: from power when the ride has enough of
// it, else from heart rate, else none. Stored as JSON with the ride. Plain values; any thread.
#pragma once

#include "RovanCore/Support/ValueHash.hpp"
#include "RovanJSON/JSON.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace rovancore {

enum class StressSource : std::uint8_t { power, heart, none };
std::string_view toRaw(StressSource source);
// Only "power", "heart" and "none".
std::optional<StressSource> stressSourceFromRaw(std::string_view raw);

struct RideStress {
    double seconds = 0;         // samples the score was computed over
    double normalizedPower = 0; // watts; 0 for a heart-based or empty score
    double intensity = 0;       // normalised power over FTP, or the heart-based equivalent
    double tss = 0;
    double kilojoules = 0; // 0 for a heart-based or empty score
    StressSource source = StressSource::none;

    // The heart-rate threshold as a fraction of the maximum heart rate, and the resting heart rate.
    static constexpr double thresholdHeart = 0.9;
    static constexpr double restingHeart = 60;
    static RideStress none() { return {}; }

    bool operator==(const RideStress&) const = default;
    std::size_t hash() const;
    using SelfHashed = void;

    // The fourth-power mean of 30-second rolling averages; the plain mean below 30 samples. A
    // power sample that is no finite number counts as 0 W here and in power() and of(). (The field
    // normalizedPower holds the name, so the calculation is normalizedPowerOf.)
    static double normalizedPowerOf(std::span<const double> watts);
    // An FTP that is not above 0 gives intensity and tss 0.
    static RideStress power(std::span<const double> watts, double ftp);
    // none below a threshold of 70 bpm or without a reading above 0.
    static RideStress heart(std::span<const std::optional<std::int64_t>> bpm, double maxHR);
    // Power when at least a tenth of its samples are above 0, else heart rate when more than 59
    // readings are above 0, else none.
    static RideStress of(std::span<const double> power, std::span<const std::optional<std::int64_t>> heart,
                         double ftp, double maxHR);

    // Every key required; "source" reads any text but "power" and "heart" as none. Other keys are
    // ignored. Throws MapDecodeError.
    JSONValue toJSON() const;
    static RideStress fromJSON(const JSONValue& value, std::string_view path = {});
};

} // namespace rovancore
