/*
 * Folds the course and map tallies of a ledger survey into a list of maps with their courses, most
 * riders first, and converts that list to and from JSON. The constructor stamps the summary from
 * the latest day tally, groups course tallies by map and course, adds the maps that only a map
 * tally mentions, and then names, totals and sorts everything. Reading JSON back restores the
 * stored figures and order without computing them again.
 */
#include "RovanCore/Ledger/RiddenSummary.hpp"

#include "RovanCore/Maps/BuiltInPacks.hpp"
#include "RovanCore/Multiplayer/LedgerDay.hpp"
#include "RovanJSON/JSONEmit.hpp"
#include "RovanJSON/JSONFields.hpp"
#include "VoverAvu/Crypto/Identity.hpp"

#include <algorithm>
#include <map>

namespace rovancore {

namespace {

// Ties are settled by display name, so rows must have their names before they are sorted.
template <typename Row> void byRiders(std::vector<Row>& rows) {
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        if (a.riders != b.riders) return a.riders > b.riders;
        return a.name < b.name;
    });
}

// Asks whether the packs are loaded before looking one up. Until they are, names fall back to the
// bare identifiers.
const BuiltInPacks::Pack* builtIn(const std::string& map) {
    return BuiltInPacks::isLoaded() ? BuiltInPacks::pack(map) : nullptr;
}

} // namespace

std::string RiddenSummary::mapName(const std::string& map) {
    if (const auto* pack = builtIn(map)) return pack->file.name;
    return map;
}

std::string RiddenSummary::courseName(const std::string& map, const std::string& course) {
    if (const auto* pack = builtIn(map))
        for (const RouteDesign& design : pack->designs)
            if (design.id == course) return design.name;
    return course;
}

RiddenSummary::RiddenSummary(const LedgerSurvey& survey, const MapNames& mapNames,
                             const CourseNames& courseNames) {
    if (const auto latest = survey.latestDay()) {
        // Without a latest day, or when its record is not a day tally, the day, issue time and
        // signer stay empty and `attested` stays false. The maps below are filled in all the same.
        if (const auto* tally = std::get_if<DayTally>(&latest->msg.record)) {
            day = LedgerDay::name(tally->day);
            issued = tally->issued;
            signer = voveravu::Identity::shortID(latest->writer);
            attested = survey.isChecked(*latest);
        }
    }

    // Per map, per course, the tallies of each version.
    std::map<std::string, std::map<std::string, std::vector<CourseTally>>> courses;
    for (CourseTally& tally : survey.courses())
        courses[tally.map][tally.course].push_back(std::move(tally));
    std::map<std::string, MapTally> mapTallies;
    // `try_emplace` keeps the first tally of a map and ignores any later one for the same map.
    for (MapTally& tally : survey.maps())
        mapTallies.try_emplace(tally.map, std::move(tally));
    // A map with a map tally but no course tally still gets a row, with an empty course list. Maps
    // already present keep their courses.
    for (const auto& [id, tally] : mapTallies)
        courses.try_emplace(id);

    for (const auto& [id, ofMap] : courses) {
        // Filled by position, here and for `Course` below: id, name, then riders, rides, laps,
        // metres and riders30. Reordering the fields in the header would shift these values
        // without necessarily failing to compile.
        Map map{id, {}, 0, 0, 0, 0, 0, {}};
        for (const auto& [courseID, versions] : ofMap) {
            Course course{courseID, {}, 0, 0, 0, 0, 0, static_cast<std::int64_t>(versions.size())};
            // An empty `std::function` throws when called, so it is tested first. A name given by
            // the caller beats the built-in one.
            const auto given = courseNames ? courseNames(id, courseID) : std::nullopt;
            course.name = given ? *given : courseName(id, courseID);
            for (const CourseTally& t : versions) {
                // Rides, laps and metres add up over the versions, but the same rider may appear
                // in several, so rider figures take the largest instead. Versions with 4 and 6
                // riders and 10 and 15 rides give 6 riders and 25 rides; the 6 is the least the
                // course can have had.
                course.riders = std::max(course.riders, t.riders);
                course.riders30 = std::max(course.riders30, t.riders30);
                course.rides += t.rides;
                course.laps += t.laps;
                course.metres += t.metres;
            }
            map.courses.push_back(std::move(course));
        }
        byRiders(map.courses);
        const auto given = mapNames ? mapNames(id) : std::nullopt;
        map.name = given ? *given : mapName(id);
        // A map tally's totals are used as they stand, so they need not equal the sums over the
        // courses listed.
        if (const auto tally = mapTallies.find(id); tally != mapTallies.end()) {
            map.riders = tally->second.riders;
            map.rides = tally->second.rides;
            map.laps = tally->second.laps;
            map.metres = tally->second.metres;
            map.riders30 = tally->second.riders30;
        } else {
            // With no map tally, the courses are combined by the same rule as versions: the
            // largest rider figure, and the sum of the rest.
            for (const Course& c : map.courses) {
                map.riders = std::max(map.riders, c.riders);
                map.riders30 = std::max(map.riders30, c.riders30);
                map.rides += c.rides;
                map.laps += c.laps;
                map.metres += c.metres;
            }
        }
        maps.push_back(std::move(map));
    }
    // Maps are visited in identifier order, so this final sort is what puts the most ridden first.
    // It has to follow the naming above.
    byRiders(maps);
}

JSONValue RiddenSummary::Course::toJSON() const {
    return JSONValue::makeObject({{"id", JSONValue(id)},
                                  {"name", JSONValue(name)},
                                  {"riders", JSONValue(riders)},
                                  {"rides", JSONValue(rides)},
                                  {"laps", JSONValue(laps)},
                                  {"metres", JSONValue(metres)},
                                  {"riders30", JSONValue(riders30)},
                                  {"versions", JSONValue(versions)}});
}

RiddenSummary::Course RiddenSummary::Course::fromJSON(const JSONValue& value) {
    JSONFields fields(value, "");
    Course c;
    c.id = fields.string("id");
    c.name = fields.string("name");
    // Rider figures are doubles and may be fractional, so they are read as plain numbers, while
    // rides, laps and metres must be whole.
    c.riders = fields.number("riders");
    c.rides = fields.int64("rides");
    c.laps = fields.int64("laps");
    c.metres = fields.int64("metres");
    c.riders30 = fields.number("riders30");
    c.versions = fields.int64("versions");
    return c;
}

JSONValue RiddenSummary::Map::toJSON() const {
    std::vector<JSONValue> list;
    list.reserve(courses.size());
    for (const Course& c : courses)
        list.push_back(c.toJSON());
    return JSONValue::makeObject({{"id", JSONValue(id)},
                                  {"name", JSONValue(name)},
                                  {"riders", JSONValue(riders)},
                                  {"rides", JSONValue(rides)},
                                  {"laps", JSONValue(laps)},
                                  {"metres", JSONValue(metres)},
                                  {"riders30", JSONValue(riders30)},
                                  {"courses", JSONValue::makeArray(std::move(list))}});
}

RiddenSummary::Map RiddenSummary::Map::fromJSON(const JSONValue& value) {
    JSONFields fields(value, "");
    Map m;
    m.id = fields.string("id");
    m.name = fields.string("name");
    m.riders = fields.number("riders");
    m.rides = fields.int64("rides");
    m.laps = fields.int64("laps");
    m.metres = fields.int64("metres");
    m.riders30 = fields.number("riders30");
    // Courses keep the order they have in the JSON; nothing is sorted or totalled again.
    m.courses =
        fields.list("courses", [](const JSONValue& c, const std::string&) { return Course::fromJSON(c); });
    return m;
}

JSONValue RiddenSummary::toJSON() const {
    std::vector<JSONValue> list;
    list.reserve(maps.size());
    for (const Map& m : maps)
        list.push_back(m.toJSON());
    std::vector<std::pair<std::string, JSONValue>> members{{"format", JSONValue(format)},
                                                           {"version", JSONValue(version)},
                                                           {"attested", JSONValue(attested)},
                                                           {"maps", JSONValue::makeArray(std::move(list))}};
    // These three are left out when empty, matching the optional reads in `fromJSON`, so a summary
    // without a day tally can still be read back.
    addIfPresent(members, "day", day);
    addIfPresent(members, "issued", issued);
    addIfPresent(members, "signer", signer);
    return JSONValue::makeObject(std::move(members));
}

RiddenSummary RiddenSummary::fromJSON(const JSONValue& value) {
    JSONFields fields(value, "");
    RiddenSummary s;
    s.format = fields.string("format");
    s.version = fields.int64("version");
    s.day = fields.optString("day");
    s.issued = fields.optInt64("issued");
    s.signer = fields.optString("signer");
    s.attested = JSONValue::boolean(fields.need("attested"), "attested");
    s.maps = fields.list("maps", [](const JSONValue& m, const std::string&) { return Map::fromJSON(m); });
    return s;
}

voveravu::Bytes RiddenSummary::encoded() const {
    // Covers both building the value and printing it. Only a `JSONError` becomes empty bytes,
    // which callers must check for; other exceptions, such as a failed allocation, pass through.
    try {
        return toJSON().prettyData();
    } catch (const JSONError&) {
        return {};
    }
}

} // namespace rovancore
