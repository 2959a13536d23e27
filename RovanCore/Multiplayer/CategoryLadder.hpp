// The category ladder: a rider climbs by racing well (podium points earned in the category's
// races) or by power above the category's limits, and never drops below the highest category
// reached. The racing record keeps what the ladder needs between races; the racing card shows the
// category, the way to the next one and its texts. Plain values and pure functions; any thread may
// call them.
#pragma once

#include "RovanCore/Multiplayer/RiderCategory.hpp"
#include "RovanCore/Support/UTCDate.hpp"
#include "RovanJSON/JSON.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace rovancore {

// What the ladder keeps of a rider between races. Promotion dates keep the encoding of the stored
// records, seconds since 2001-01-01 UTC, in memory as in JSON, so a record reads back exactly.
struct RacingRecord {
    static constexpr double referenceDate = UTCDate::referenceEpoch; // 2001-01-01 UTC

    // letter -> the first promotion into it, in seconds since referenceDate
    std::map<std::string, double> promoted;
    std::map<std::string, std::int64_t> points; // letter -> podium points earned in it

    bool operator==(const RacingRecord&) const = default;

    // The highest category among the promoted letters; other keys are ignored.
    std::optional<RiderCategory> highestPromotion() const;

    // {"promoted": {letter: date}, "points": {letter: count}}. Reading is lenient key by key: a map
    // that is missing or unreadable is empty; only a value that is not an object throws
    // MapDecodeError.
    JSONValue toJSON() const;
    static RacingRecord fromJSON(const JSONValue& value, std::string_view path = {});
};

struct CategoryLadder {
    CategoryLadder() = delete;

    static constexpr std::int64_t pointsToPromotion = 10;
    static constexpr std::array<std::int64_t, 3> podiumPoints{3, 2, 1};
    // Published with the ladder for the rider's profile and rewards; nothing here uses them.
    static constexpr double window = 5'184'000; // s, 60 days
    static constexpr std::int64_t pointXP = 10;
    static constexpr std::int64_t promotionXP = 200;

    struct Applied {
        RacingRecord record;
        RiderCategory before = RiderCategory::d;
        RiderCategory after = RiderCategory::d;
        bool operator==(const Applied&) const = default;
    };

    // Podium points for a place in a field: 3, 2, 1 less 2 for fields of 2 to 4 and 1 for 5 to 7,
    // never below 0; none for fields under 2, places outside 1 to 3, or last place.
    static std::int64_t points(std::int64_t place, std::int64_t field);
    // From the higher of the placement and the highest promotion, up while the current letter
    // holds 10 points.
    static RiderCategory category(const RacingRecord& record, RiderCategory placement);
    // Up while the rider is out of the category by power; only for a weight above 0.
    static RiderCategory byPower(RiderCategory from, double best20, double best5, double weightKg);
    // One race result: points under pointsIn, then the date `on` (seconds since 1970) for a newly
    // reached letter (never replaced). A stored count near the 64-bit limit stays at it.
    static Applied apply(RacingRecord record, RiderCategory placement, std::int64_t points,
                         std::optional<RiderCategory> pointsIn, double best20, double best5,
                         std::optional<double> weightKg, double on);
};

// The racing card.
struct CategoryStatus {
    RiderCategory category = RiderCategory::d;
    std::int64_t points = 0; // in the current category
    std::optional<RiderCategory> next;
    std::optional<double> wkg20;
    std::optional<double> wkg5;
    std::optional<std::int64_t> watts20; // limits for the weight, rounded up to a watt
    std::optional<std::int64_t> watts5;

    CategoryStatus() = default;
    CategoryStatus(const RacingRecord& record, RiderCategory placement, double weightKg);
    bool operator==(const CategoryStatus&) const = default;

    double fraction() const; // min(points, 10) / 10
    std::optional<std::string> pointsLine() const;
    std::optional<std::string> powerLine() const;
    std::string summary() const;
};

} // namespace rovancore
