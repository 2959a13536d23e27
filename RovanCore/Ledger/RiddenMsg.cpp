/*
 * Builds the key of a rider's ridden totals on one course version, checks that the figures agree
 * with each other, and converts them to and from JSON. Decoding does not check ranges: a message
 * from `fromJSON` can still fail `isPlausible`, so callers that need sound figures must ask for
 * both. The hash covers the same fields as the JSON, the optional `pow` included.
 */
#include "RovanCore/Ledger/RiddenMsg.hpp"

#include "RovanCore/Ledger/LedgerDay.hpp"
#include "RovanCore/Maps/MapJSONFields.hpp"
#include "RovanCore/Maps/MapText.hpp"
#include "RovanCore/Model/ValueHash.hpp"
#include "RovanWire/LedgerWire.hpp"
#include "VoverAvu/Support/LowerHex.hpp"

namespace rovancore {

std::optional<std::string> RiddenMsg::key() const {
    return key(map, course, version);
}

std::optional<std::string> RiddenMsg::key(std::string_view map, std::string_view course,
                                          std::string_view version) {
    // A colon in any part means no key at all, rather than a key with the part altered.
    for (const std::string_view part : {map, course, version})
        if (part.find(':') != std::string_view::npos) return std::nullopt;
    return rovanwire::LedgerWire::riddenKey(map, course, version);
}

std::pair<std::string, std::string> RiddenMsg::names(std::string_view designID,
                                                     const std::optional<std::string>& customMap,
                                                     const std::optional<std::string>& builtInPack) {
    // A custom map takes precedence over a pack. Its design id is cut at the first '@', so
    // "loop@3" gives "loop"; without an '@' the whole id is kept.
    if (customMap) return {*customMap, std::string(designID.substr(0, designID.find('@')))};
    if (builtInPack) return {*builtInPack, std::string(designID)};
    return {std::string(designID), std::string(designID)};
}

bool RiddenMsg::isMap(std::string_view text) noexcept {
    return MapText::isIdentifier(text) || voveravu::isLowerHex(text, 64);
}

bool RiddenMsg::isVersion(std::string_view text) noexcept {
    return voveravu::isLowerHex(text, 16);
}

bool RiddenMsg::isPlausible() const {
    if (!isMap(map) || !MapText::isIdentifier(course) || !isVersion(version)) return false;
    // Each ride has at least one lap, so laps can never be fewer than rides.
    if (rides < 1 || rides > maxRides || laps < rides || laps > maxLaps) return false;
    if (metres < 0 || metres > maxMetres) return false;
    // There can be no more days than rides. Refusing an empty list here is also what makes
    // `days.front()` valid at the end.
    if (days.empty() || days.size() > maxDays || static_cast<std::int64_t>(days.size()) > rides) return false;
    if (!proof.isPlausible() || proof.laps < 1 || proof.laps > laps) return false;
    for (std::size_t i = 0; i < days.size(); ++i) {
        if (days[i] < 0 || days[i] > maxDay) return false;
        // Days run strictly from newest to oldest, which also rules out duplicates: 20010, 20008
        // passes, while 20010, 20010 fails.
        if (i > 0 && days[i] >= days[i - 1]) return false;
    }
    const std::int64_t proved = LedgerDay::of(proof.at);
    // The newest day must lie within one day of the proof's: a proof from day 20010 allows 20009
    // to 20011.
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
    // Left out rather than written as null when absent; `fromJSON` reads it back as optional.
    if (pow) members.emplace_back("pow", JSONValue(*pow));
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

std::size_t std::hash<rovancore::RiddenMsg>::operator()(const rovancore::RiddenMsg& m) const noexcept {
    rovancore::ValueHash h;
    h.text(m.map).text(m.course).text(m.version);
    h.add(std::hash<std::int64_t>{}(m.rides)).add(std::hash<std::int64_t>{}(m.laps));
    // The number of days goes in ahead of the days themselves, so the list's length counts as well
    // as its values.
    h.add(std::hash<std::int64_t>{}(m.metres)).add(m.days.size());
    for (const auto day : m.days)
        h.add(std::hash<std::int64_t>{}(day));
    h.add(std::hash<rovancore::RideProof>{}(m.proof));
    h.optional(m.pow,
               [](rovancore::ValueHash& v, std::uint64_t pow) { v.add(std::hash<std::uint64_t>{}(pow)); });
    return h.value;
}
