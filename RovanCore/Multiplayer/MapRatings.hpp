// Map ratings as they travel: the proof that a ride happened (RideProof), a rider's rating of one
// route of a map (RatingMsg, the JSON body of a rating gossip item), and the figures a tally of
// ratings gives (RatingTally::Figures). The writer, signing time and signature of a rating come
// from the gossip item that carries it, not from these records. Plain values; any thread may use
// them.
#pragma once

#include "RovanCore/Maps/MapJSON.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace rovancore {

// Evidence of a ride on a map: what a rating and a ridden message carry.
struct RideProof {
    static constexpr double minDistance = 5000.0; // metres of a qualifying ride
    static constexpr std::int64_t minLaps = 1;
    static constexpr double maxSpeed = 30.0; // metres a second, average
    static constexpr double minDuration = 60.0;
    static constexpr double maxDistance = 10'000'000.0; // also the most seconds
    static constexpr std::int64_t maxLaps = 100'000;
    static constexpr double maxAt = 100'000'000'000.0;

    double distance = 0; // metres
    double duration = 0; // seconds
    std::int64_t laps = 0;
    std::string samples; // SHA-256 of the ride's sample bytes, 64 lower-case hex digits
    double at = 0;       // whole seconds since 1970 UTC

    bool operator==(const RideProof&) const = default;

    // The proof of a finished ride: every input clamped into range (distance to 0.1 m, duration to
    // 0.1 s, `at` to a whole second, laps from the lap length, at most maxLaps). Never fails.
    static RideProof of(double distance, double duration, double lapLength, voveravu::ByteView samples,
                        double at);
    // SHA-256 of the bytes as 64 lower-case hex digits.
    static std::string hash(voveravu::ByteView samples);

    // Every value possible at all.
    bool isPlausible() const;
    // Plausible, and long enough to earn a vote: at least 60 s, a lap and 5000 m, at 30 m/s or less.
    bool qualifies() const;

    JSONValue toJSON() const;
    static RideProof fromJSON(const JSONValue& value);
};

// A rider's 1 to 5 stars for one route of one map (topic rating).
struct RatingMsg {
    static constexpr std::int64_t maxRides = 100'000;

    std::string map;   // 64 lower-case hex digits
    std::string route; // a map identifier
    std::int64_t stars = 0;
    std::int64_t rides = 0; // the rider's rides on the map
    std::uint64_t pow = 0;  // proof-of-work nonce of the writer's key
    RideProof proof;

    bool operator==(const RatingMsg&) const = default;

    // Values in range and a plausible proof; whether the proof qualifies is asked separately.
    bool isPlausible() const;

    JSONValue toJSON() const;
    static RatingMsg fromJSON(const JSONValue& value);
};

struct RatingTally {
    RatingTally() = delete;

    static constexpr double phantomVotes = 3.0;
    static constexpr double phantomStars = 3.0;
    static constexpr std::int64_t maxRides = 20;

    // The figures of one map or one route.
    struct Figures {
        double weight = 0;     // sum of the counted votes' weights
        double starWeight = 0; // sum of stars x weight
        std::int64_t count = 0;
        std::array<std::int64_t, 5> stars{}; // votes with 1, 2, 3, 4 and 5 stars, unweighted
        std::int64_t rides = 0;

        bool operator==(const Figures&) const = default;

        // starWeight / weight, 0 without weight.
        double mean() const;
        // The mean pulled towards three stars by three imaginary votes of weight 1.
        double score() const;
    };

    // x to two decimals, halves away from zero; 0 when x is not finite.
    static double rounded(double x);
};

} // namespace rovancore

template <> struct std::hash<rovancore::RideProof> {
    std::size_t operator()(const rovancore::RideProof& p) const noexcept;
};
template <> struct std::hash<rovancore::RatingMsg> {
    std::size_t operator()(const rovancore::RatingMsg& m) const noexcept;
};
