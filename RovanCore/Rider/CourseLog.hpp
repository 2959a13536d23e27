// The rider's own log of what they have ridden, one entry per version of a course: each finished
// ride updates its entry and gives the ridden message to publish; two copies merge without
// counting anything twice; at most 2000 entries, the least recently proved going first. Plain
// value; callers that share one serialise their changes.
#pragma once

#include "RovanCore/Multiplayer/MapRatings.hpp"
#include "RovanCore/Multiplayer/RiddenMsg.hpp"
#include "RovanJSON/JSON.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace rovancore {

struct RouteDesign;

// One finished ride of one course version.
struct CourseRide {
    std::string map;
    std::string course;
    std::string version; // the lap's physics fingerprint
    std::int64_t laps = 0;
    double metres = 0;
    RideProof proof;
    double date = 0; // seconds since 1970 UTC

    bool operator==(const CourseRide&) const = default;

    // A ride of a route design: map and course as RiddenMsg::names gives them, the version its
    // lap's physics fingerprint.
    static CourseRide of(const RouteDesign& design, std::int64_t laps, double metres, RideProof proof,
                         double date);
};

class CourseLog {
public:
    static constexpr std::size_t maxEntries = 2000;
    static constexpr std::int64_t maxRideLaps = 100'000;
    static constexpr double maxRideMetres = 10'000'000;

    struct Entry {
        std::string map, course, version;
        std::int64_t rides = 0;
        std::int64_t laps = 0;
        std::int64_t metres = 0;
        std::vector<std::int64_t> days; // newest first, at most 14
        RideProof proof;                // of the latest proved ride

        bool operator==(const Entry&) const = default;

        // map:course:version, the key of its ridden message.
        std::string key() const;
        // The entry as a ridden message, without proof of work.
        RiddenMsg message() const;

        JSONValue toJSON() const;
        static Entry fromJSON(const JSONValue& value);
    };

    CourseLog() = default;
    // Each entry under its own key, a later one replacing an earlier; then trimmed.
    explicit CourseLog(const std::vector<Entry>& entries);

    bool operator==(const CourseLog&) const = default;

    const std::map<std::string, Entry>& entries() const { return entries_; }

    // Counts the ride into its entry and gives the updated entry and its message; nothing, and the
    // log unchanged, for a ride refused or totals that would not be plausible.
    std::optional<std::pair<Entry, RiddenMsg>> apply(const CourseRide& ride);
    // Takes the larger counts of entries both logs hold, never adding them.
    void merge(const CourseLog& other);
    CourseLog merged(const CourseLog& other) const;
    // The `limit` most recently proved entries (none for a limit of 0 or less).
    CourseLog keeping(std::int64_t limit) const;

    std::optional<Entry> entry(const std::string& map, const std::string& course,
                               const std::string& version) const;
    struct Totals {
        std::int64_t rides = 0;
        std::int64_t laps = 0;
        std::int64_t metres = 0;
        bool operator==(const Totals&) const = default;
    };
    // Summed over every version of the course.
    Totals totals(const std::string& map, const std::string& course) const;
    // Every entry's message, by key.
    std::vector<RiddenMsg> messages() const;

    // Distinct, newest first, at most 14.
    static std::vector<std::int64_t> days(std::vector<std::int64_t> days);

    // {"entries": {key: entry}}; keys are taken as stored.
    JSONValue toJSON() const;
    static CourseLog fromJSON(const JSONValue& value);

private:
    void trim();
    std::map<std::string, Entry> entries_;
};

} // namespace rovancore

template <> struct std::hash<rovancore::CourseLog::Entry> {
    std::size_t operator()(const rovancore::CourseLog::Entry& e) const noexcept;
};
template <> struct std::hash<rovancore::CourseLog> {
    std::size_t operator()(const rovancore::CourseLog& log) const noexcept;
};
