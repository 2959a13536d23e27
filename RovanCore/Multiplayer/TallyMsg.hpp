// The signed tallies that trusted ledger nodes publish (topic tally): one message per course
// version, map, rider and day, and attestations of other writers' day tallies. The body is compact
// JSON with sorted keys, one byte form for equal messages (numbers as ECMAScript writes them),
// because writers compare digests over each other's encoded tallies. The reader refuses any body
// outside the limits below and never throws. Plain values; any thread may use them.
#pragma once

#include "RovanCore/Multiplayer/MapRatings.hpp"
#include "RovanCore/Multiplayer/TallySubject.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace rovancore {

// Weighted riders of one day.
struct DayRiders {
    std::int64_t day = 0;
    double riders = 0;
    bool operator==(const DayRiders&) const = default;
};

// The published rating figures of a map.
struct RatingFigures {
    double mean = 0;
    double score = 0;
    std::int64_t count = 0;
    double weight = 0;
    std::array<std::int64_t, 5> stars{}; // counts of 1 to 5 stars
    std::int64_t rides = 0;

    bool operator==(const RatingFigures&) const = default;

    // Mean, score and weight rounded to two decimals; counts copied.
    static RatingFigures of(const RatingTally::Figures& figures);
};

struct CourseTally {
    std::string map;
    std::string course;
    std::string version; // 16 lower-case hex digits
    double riders = 0;   // weighted
    std::int64_t keys = 0;
    std::int64_t rides = 0;
    std::int64_t laps = 0;
    std::int64_t metres = 0;
    double riders30 = 0;
    std::vector<DayRiders> days; // at most 30
    std::int64_t issued = 0;
    bool operator==(const CourseTally&) const = default;
};

struct MapTally {
    std::string map;
    std::int64_t courses = 0;
    double riders = 0;
    std::int64_t keys = 0;
    std::int64_t rides = 0;
    std::int64_t laps = 0;
    std::int64_t metres = 0;
    double riders30 = 0;
    std::optional<RatingFigures> ratings;
    std::int64_t issued = 0;
    bool operator==(const MapTally&) const = default;
};

struct RiderTally {
    std::string rider; // the key's first 16 lower-case hex digits
    std::int64_t races = 0;
    std::int64_t wins = 0;
    std::int64_t podiums = 0;
    std::int64_t issued = 0;
    bool operator==(const RiderTally&) const = default;
};

struct DayTally {
    std::int64_t day = 0;
    std::optional<std::string> prev; // record id of the writer's previous day tally, 16 hex digits
    std::string root;                // Merkle root over the counted records, 64 hex digits
    std::int64_t records = 0;
    std::string totals; // Merkle root over the encoded tallies issued with it, 64 hex digits
    std::int64_t tallies = 0;
    std::int64_t issued = 0;
    bool operator==(const DayTally&) const = default;
};

struct AttestTally {
    std::int64_t day = 0;
    std::string signer; // the attested writer's first 16 hex digits
    std::string of;     // record id of the attested day tally, 16 hex digits
    bool agrees = false;
    std::string root; // the attester's own figures
    std::int64_t records = 0;
    std::string totals;
    std::int64_t issued = 0;
    bool operator==(const AttestTally&) const = default;
};

struct TallyMsg {
    static constexpr std::size_t maxBody = 1024;
    static constexpr std::int64_t maxIssued = 100'000'000'000;
    static constexpr std::int64_t maxCount = 10'000'000'000;
    static constexpr double figureLimit = 1e10; // figures lie in [0, 1e10)
    static constexpr std::size_t maxDays = 30;
    static constexpr std::int64_t maxDay = 1'000'000;

    std::variant<CourseTally, MapTally, RiderTally, DayTally, AttestTally> record;

    bool operator==(const TallyMsg&) const = default;

    TallySubject subject() const;
    std::int64_t issued() const;

    // The JSON body; empty when a number is not finite. A negative zero is written as 0.
    voveravu::Bytes encoded() const;
    // The body to sign: the encoding, only when it is not empty and reads back as this message, so
    // a node never signs a tally that other nodes refuse.
    std::optional<voveravu::Bytes> body() const;
    // The message of a body, or nothing when the body breaks any rule.
    static std::optional<TallyMsg> read(voveravu::ByteView body);
};

} // namespace rovancore
