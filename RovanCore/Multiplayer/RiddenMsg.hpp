// A rider's running totals for one version of one course (topic ridden): rides, laps and metres,
// the recent days ridden and the proof of the latest ride. The rider's course log publishes one per
// course version; the ledger keeps and counts those that are plausible. Plain value; any thread may
// use it.
#pragma once

#include "RovanCore/Multiplayer/MapRatings.hpp"
#include "RovanJSON/JSON.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rovancore {

struct RouteDesign;

struct RiddenMsg {
    static constexpr std::size_t maxDays = 14;
    static constexpr std::int64_t maxRides = 100'000;
    static constexpr std::int64_t maxLaps = 10'000'000;
    static constexpr std::int64_t maxMetres = 1'000'000'000;
    static constexpr std::int64_t maxDay = 1'000'000;

    std::string map;     // a library identifier, or a custom map's 64 lower-case hex digits
    std::string course;  // the route's identifier within the map
    std::string version; // the lap's physics fingerprint, 16 lower-case hex digits
    std::int64_t rides = 0;
    std::int64_t laps = 0;
    std::int64_t metres = 0;
    std::vector<std::int64_t> days; // distinct day numbers ridden, newest first
    RideProof proof;                // of the latest ride
    std::optional<std::uint64_t> pow;

    bool operator==(const RiddenMsg&) const = default;

    // map + ":" + course + ":" + version, the ledger key of the totals (and the archive subject of
    // the record). None when any of the three holds a ":": nothing is escaped, so ("a:b", "c") and
    // ("a", "b:c") would name one slot and one record would replace the other.
    std::optional<std::string> key() const;
    static std::optional<std::string> key(std::string_view map, std::string_view course,
                                          std::string_view version);

    // The (map, course) under which rides of a route design count: for a custom map's design, the
    // map's network identifier and the id up to its first "@"; else, when the design names a
    // built-in pack that exists and the library's built-in designs hold its id, that pack's name
    // and the id; else the id twice.
    static std::pair<std::string, std::string> names(const RouteDesign& design);

    // A map identifier, or 64 lower-case hex digits.
    static bool isMap(std::string_view text) noexcept;
    // 16 lower-case hex digits.
    static bool isVersion(std::string_view text) noexcept;

    // Names, counts and days within bounds, and a plausible proof of a ride on these totals dated
    // within a day of the newest day. `pow` plays no part.
    bool isPlausible() const;

    JSONValue toJSON() const;
    static RiddenMsg fromJSON(const JSONValue& value);
};

} // namespace rovancore

template <> struct std::hash<rovancore::RiddenMsg> {
    std::size_t operator()(const rovancore::RiddenMsg& m) const noexcept;
};
