// Map ratings as they travel: the proof that a ride happened (RideProof), a rider's rating of one
// route of a map (RatingMsg, the JSON body of a rating gossip item), and the figures a tally of
// ratings gives (RatingTally::Figures). The writer, signing time and signature of a rating come
// from the gossip item that carries it, not from these records. Plain values; any thread may use
// them.
#pragma once

#include "RovanCore/Maps/GalleryRatings.hpp"
#include "RovanJSON/JSON.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace rovancore {

class RatingBook;
struct RatingBookEntry;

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

// Kept ratings turned into figures per map and route: a weighted mean of the stars, a score pulled
// towards three stars while few votes stand behind it, votes per star and a capped count of rides.
// Each vote weighs what the caller's weight function gives its writer's key, at most 1 (normally
// the rater weight of the witness). Nothing here fails: invalid votes count nowhere.
struct RatingTally {
    RatingTally() = delete;

    static constexpr double phantomVotes = 3.0;
    static constexpr double phantomStars = 3.0;
    static constexpr std::int64_t maxRides = 20;

    // The weight of a writer, by its 32-byte key.
    using Weight = std::function<double(voveravu::ByteView key)>;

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

        // Counts one vote: nothing for stars outside 1...5 or a weight that is not a finite number
        // above 0; rides clamped to 0...maxRides.
        void add(std::int64_t stars, double weight, std::int64_t rides);
        // Figures rebuilt from published values: weight finite and at least 0 (else 0), the mean
        // clamped to 0...5 (0 when not finite) times it, counts at least 0, the first five star
        // counters (missing ones 0).
        static Figures rebuilt(double weight, double mean, std::int64_t count,
                               std::span<const std::int64_t> stars, std::int64_t rides);

        Figures operator+(const Figures& other) const;
    };

    struct MapFigures {
        Figures all;
        std::map<std::string, Figures> routes{}; // by route identifier

        bool operator==(const MapFigures&) const = default;
        // `all` summed; routes on one side taken as they are, on both summed.
        MapFigures operator+(const MapFigures& other) const;

        // Rebuilt from a published map: routes with their mean, count and weight only.
        static MapFigures of(const GalleryRatings::Map& published);
        // The published form: mean, score and weight rounded to two decimals.
        GalleryRatings::Map published() const;
    };

    // x to two decimals, halves away from zero; 0 when x is not finite.
    static double rounded(double x);

    // The entries in the given order, each vote into `all` and its route; routes without a vote
    // left out.
    static MapFigures tally(const std::vector<RatingBookEntry>& entries, const Weight& weight);
    // The book's entries signed within [from, to] (both included) of the given maps (every map
    // when none given), tallied map by map; maps without a counted vote left out.
    static std::map<std::string, MapFigures> tally(const RatingBook& book,
                                                   const std::optional<std::set<std::string>>& maps,
                                                   double from, double to, const Weight& weight);
    // The unsigned summary the gallery publishes: per listed map, the ratings signed at or before
    // `issued` (down to a whole second), without those by the map's author in `authors` (map to
    // author key, any letter case).
    static GalleryRatings summary(const RatingBook& book, const std::set<std::string>& maps, double issued,
                                  const std::map<std::string, std::string>& authors, const Weight& weight);
    // A published summary's figures of one map plus the book's ratings signed after it; none
    // when no vote counts.
    static std::optional<MapFigures> merged(const std::optional<GalleryRatings>& summary,
                                            const RatingBook& book, const std::string& map,
                                            const Weight& weight);
};

} // namespace rovancore

template <> struct std::hash<rovancore::RideProof> {
    std::size_t operator()(const rovancore::RideProof& p) const noexcept;
};
template <> struct std::hash<rovancore::RatingMsg> {
    std::size_t operator()(const rovancore::RatingMsg& m) const noexcept;
};
