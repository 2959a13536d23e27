/*
 * Names, checks, serialises and hashes a rider's totals for one course version. names gives the
 * map and course that a design's rides count under, and key joins these with the version into one
 * text. fromJSON checks only that members are present and of their type; ranges and the agreement
 * between fields are left to isPlausible, which has to be asked separately before received totals
 * are relied on.
 */
#include "RovanCore/Multiplayer/RiddenMsg.hpp"

#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Courses/RouteDesign.hpp"
#include "RovanCore/Maps/BuiltInPacks.hpp"
#include "RovanCore/Maps/MapText.hpp"
#include "RovanCore/Multiplayer/LedgerDay.hpp"
#include "RovanCore/Support/ValueHash.hpp"
#include "RovanJSON/JSONEmit.hpp"
#include "RovanJSON/JSONFields.hpp"
#include "RovanWire/LedgerWire.hpp"
#include "VoverAvu/Support/LowerHex.hpp"

#include <algorithm>

namespace rovancore {

std::optional<std::string> RiddenMsg::key() const {
    return key(map, course, version);
}

std::optional<std::string> RiddenMsg::key(std::string_view map, std::string_view course,
                                          std::string_view version) {
    for (const std::string_view part : {map, course, version})
        if (part.find(':') != std::string_view::npos) return std::nullopt;
    return rovanwire::LedgerWire::riddenKey(map, course, version);
}

std::pair<std::string, std::string> RiddenMsg::names(const RouteDesign& design) {
    const std::string& id = design.id;
    // An id without an "@" is kept whole, since find then gives npos and substr runs to the end.
    if (auto customMap = MapLibrary::customMapID(id))
        return {std::move(*customMap), id.substr(0, id.find('@'))};
    // Nothing is built in before the packs are loaded.
    if (BuiltInPacks::isLoaded()) {
        if (const BuiltInPacks::Pack* pack = BuiltInPacks::packOf(design)) {
            const auto& builtIn = MapLibrary::all();
            // Naming a built-in pack is not enough: the id must also be among the library's own
            // designs. Otherwise the rides count under the design's own id, not under the pack.
            // Null designs in the list are passed over.
            if (std::any_of(builtIn.begin(), builtIn.end(),
                            [&](const MapLibrary::Design& d) { return d && d->id == id; }))
                return {pack->name, id};
        }
    }
    return {id, id};
}

bool RiddenMsg::isMap(std::string_view text) noexcept {
    return MapText::isIdentifier(text) || voveravu::isLowerHex(text, 64);
}

bool RiddenMsg::isVersion(std::string_view text) noexcept {
    return voveravu::isLowerHex(text, 16);
}

bool RiddenMsg::isPlausible() const {
    if (!isMap(map) || !MapText::isIdentifier(course) || !isVersion(version)) return false;
    // Every ride has at least one lap, so fewer laps than rides cannot be true: 5 rides with 4
    // laps are refused.
    if (rides < 1 || rides > maxRides || laps < rides || laps > maxLaps) return false;
    if (metres < 0 || metres > maxMetres) return false;
    // A day is listed only if it was ridden, so there cannot be more days than rides. The test for
    // an empty list has to come before days.front() below.
    if (days.empty() || days.size() > maxDays || static_cast<std::int64_t>(days.size()) > rides) return false;
    if (!proof.isPlausible() || proof.laps < 1 || proof.laps > laps) return false;
    for (std::size_t i = 0; i < days.size(); ++i) {
        if (days[i] < 0 || days[i] > maxDay) return false;
        // Strictly falling days rule out duplicates and make the front the newest: 20000, 19998
        // passes, while 20000, 20000 does not.
        if (i > 0 && days[i] >= days[i - 1]) return false;
    }
    const std::int64_t proved = LedgerDay::of(proof.at);
    // A proof made on day 20000 allows a newest day from 19999 to 20001, which leaves room for a
    // ride around midnight.
    return days.front() >= proved - 1 && days.front() <= proved + 1;
}

JSONValue RiddenMsg::toJSON() const {
    std::vector<JSONValue> dayValues(days.begin(), days.end());
    std::vector<std::pair<std::string, JSONValue>> members{
        {"map", JSONValue(map)},
        {"course", JSONValue(course)},
        {"version", JSONValue(version)},
        {"rides", JSONValue(rides)},
        {"laps", JSONValue(laps)},
        {"metres", JSONValue(metres)},
        {"days", JSONValue::makeArray(std::move(dayValues))},
        {"proof", proof.toJSON()}};
    // Left out when there is none, matching the optional read in fromJSON.
    addIfPresent(members, "pow", pow);
    return JSONValue::makeObject(std::move(members));
}

RiddenMsg RiddenMsg::fromJSON(const JSONValue& value) {
    JSONFields fields(value, "");
    RiddenMsg m;
    m.map = fields.string("map");
    m.course = fields.string("course");
    m.version = fields.string("version");
    m.rides = fields.int64("rides");
    m.laps = fields.int64("laps");
    m.metres = fields.int64("metres");
    m.days = fields.list(
        "days", [](const JSONValue& day, const std::string& path) { return JSONValue::int64(day, path); });
    m.proof = RideProof::fromJSON(fields.need("proof"));
    m.pow = fields.optUInt64("pow");
    return m;
}

} // namespace rovancore

// Takes in the same fields that operator== compares, so equal messages hash alike. A field added
// to the struct should be added here too, or messages differing only in it will collide.
std::size_t std::hash<rovancore::RiddenMsg>::operator()(const rovancore::RiddenMsg& m) const noexcept {
    rovancore::ValueHash h;
    h.text(m.map).text(m.course).text(m.version);
    h.add(std::hash<std::int64_t>{}(m.rides)).add(std::hash<std::int64_t>{}(m.laps));
    // The number of days goes in ahead of the days themselves, so lists of different lengths feed
    // different sequences and a day cannot pass for part of the proof.
    h.add(std::hash<std::int64_t>{}(m.metres)).add(m.days.size());
    for (const auto day : m.days)
        h.add(std::hash<std::int64_t>{}(day));
    h.add(std::hash<rovancore::RideProof>{}(m.proof));
    h.optional(m.pow,
               [](rovancore::ValueHash& v, std::uint64_t pow) { v.add(std::hash<std::uint64_t>{}(pow)); });
    return h.value;
}
