// The analysis shown with a ride's results: its stress, the seconds in each power and heart-rate
// zone, and the best mean power over the power curve's durations. Stored as JSON with the ride. A
// plain value; any thread.
#pragma once

#include "RovanCore/Training/RideStress.hpp"
#include "RovanJSON/JSON.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace rovancore {

struct RideAnalysis {
    RideStress stress;
    std::vector<double> powerZones;       // seconds in z1 to z7
    std::vector<double> heartZones;       // seconds in z1 to z5
    std::map<std::int64_t, double> bests; // best mean watts by duration in seconds
    double ftp = 0;
    double maxHR = 0;

    // The version of the stored form; not itself written.
    static constexpr std::int64_t version = 1;
    // Bounds of a stored analysis's JSON text.
    static constexpr JSONParseLimits parseLimits{.depth = 8, .values = 10'000, .stringBytes = 1'024};

    bool hasPower() const;
    bool hasHeart() const;

    bool operator==(const RideAnalysis&) const = default;
    std::size_t hash() const;
    using SelfHashed = void;

    // Power zones are all 0 unless some sample is above 0; a power sample that is no finite number
    // counts as 0 W.
    static RideAnalysis of(std::span<const double> power, std::span<const std::optional<std::int64_t>> heart,
                           double ftp, double maxHR);

    // "bests" is an object whose names are the durations as decimal integers; an ftp or maxHR that
    // is no finite number is written as 0, as one never set. Every key required, others ignored;
    // throws MapDecodeError, or JSONParseError for text that is no JSON.
    JSONValue toJSON() const;
    static RideAnalysis fromJSON(const JSONValue& value, std::string_view path = {});
    static RideAnalysis read(std::string_view text);
};

} // namespace rovancore
