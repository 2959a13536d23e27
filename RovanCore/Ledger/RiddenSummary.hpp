// How much each map and each of its courses has been ridden, as the trusted daily tallies of a
// ledger survey say, stamped with the latest trusted day tally; maps and courses carry display
// names from the caller or the built-in packs. Written as pretty JSON for people. Plain value;
// any thread.
#pragma once

#include "RovanCore/Ledger/LedgerSurvey.hpp"
#include "RovanJSON/JSON.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

struct RiddenSummary {
    struct Course {
        std::string id;
        std::string name;
        double riders = 0;
        std::int64_t rides = 0;
        std::int64_t laps = 0;
        std::int64_t metres = 0;
        double riders30 = 0;
        std::int64_t versions = 0;
        bool operator==(const Course&) const = default;
        JSONValue toJSON() const;
        static Course fromJSON(const JSONValue& value);
    };
    struct Map {
        std::string id;
        std::string name;
        double riders = 0;
        std::int64_t rides = 0;
        std::int64_t laps = 0;
        std::int64_t metres = 0;
        double riders30 = 0;
        std::vector<Course> courses;
        bool operator==(const Map&) const = default;
        JSONValue toJSON() const;
        static Map fromJSON(const JSONValue& value);
    };

    // A display name, or nothing to fall back on the built-in one.
    using MapNames = std::function<std::optional<std::string>(const std::string& map)>;
    using CourseNames =
        std::function<std::optional<std::string>(const std::string& map, const std::string& course)>;

    std::string format = "rovan-ridden";
    std::int64_t version = 1;
    std::optional<std::string> day; // "YYYY-MM-DD"
    std::optional<std::int64_t> issued;
    std::optional<std::string> signer; // the writer's short identifier
    bool attested = false;
    std::vector<Map> maps;

    bool operator==(const RiddenSummary&) const = default;

    RiddenSummary() = default;
    RiddenSummary(const LedgerSurvey& survey, const MapNames& mapName = {},
                  const CourseNames& courseName = {});

    // The name of the built-in pack's map of that name, else the identifier.
    static std::string mapName(const std::string& map);
    // The name of that pack's route design of that id, else the course identifier.
    static std::string courseName(const std::string& map, const std::string& course);

    // Pretty JSON with sorted keys; empty when it cannot be written.
    voveravu::Bytes encoded() const;
    JSONValue toJSON() const;
    // Every key but "day", "issued" and "signer" required; format and version as they stand.
    static RiddenSummary fromJSON(const JSONValue& value);
};

} // namespace rovancore
