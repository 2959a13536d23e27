/*
 * Builds a ride's analysis from raw samples and converts it to and from JSON. Power is cleaned
 * once, and that same view feeds the stress score, the power zones and the best efforts; heart
 * readings go to the stress score and the heart zones. Writing and reading share the member names,
 * so a change to one side must be made on the other.
 */
#include "RovanCore/Training/RideAnalysis.hpp"

#include "RovanCore/Training/PowerCurve.hpp"
#include "RovanCore/Training/RideSamples.hpp"
#include "RovanCore/Training/Zones.hpp"
#include "RovanJSON/JSONEmit.hpp"
#include "RovanJSON/JSONFields.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace rovancore {
namespace {

// False for an empty list, and NaN does not count as above 0.
bool anyAboveZero(std::span<const double> values) {
    return std::any_of(values.begin(), values.end(), [](double v) { return v > 0; });
}

// The number of entries is not checked here, so callers should not assume one per zone after
// reading.
std::vector<double> numbers(JSONFields& fields, std::string_view key) {
    return fields.list(
        key, [](const JSONValue& v, const std::string& path) { return JSONValue::number(v, path); });
}

} // namespace

bool RideAnalysis::hasPower() const {
    // Both tests matter: 100 samples above 0 in a 3,600-second ride can fill power zones, yet that
    // is under a tenth, so the stress does not come from power.
    return anyAboveZero(powerZones) && stress.source == StressSource::power;
}

bool RideAnalysis::hasHeart() const {
    return anyAboveZero(heartZones);
}

std::size_t RideAnalysis::hash() const {
    return ValueHash::of(stress, powerZones, heartZones, bests, ftp, maxHR);
}

RideAnalysis RideAnalysis::of(std::span<const double> power,
                              std::span<const std::optional<std::int64_t>> heart, double ftp, double maxHR) {
    // Must stay alive while its view is in use below. RideStress::of wraps the view again, but
    // finds each sample finite and makes no second copy.
    const RideSamples samples(power);
    RideAnalysis analysis;
    analysis.stress = RideStress::of(samples.watts(), heart, ftp, maxHR);
    // Without a sample above 0 the zones are plain zeros, one per power zone, so the list keeps
    // its length and hasPower() is false.
    analysis.powerZones = anyAboveZero(samples.watts()) ? PowerZone::seconds(samples.watts(), ftp)
                                                        : std::vector<double>(PowerZone::allCases.size(), 0);
    analysis.heartZones = HeartZone::seconds(heart, maxHR);
    // Durations longer than the ride get no entry: 1,200 samples yield the entries from 1 to 1,200
    // seconds.
    analysis.bests = PowerCurve::bests(samples.watts(), PowerCurve::durations);
    // The two settings are kept as given, so the analysis records what its figures were based on.
    analysis.ftp = ftp;
    analysis.maxHR = maxHR;
    return analysis;
}

JSONValue RideAnalysis::toJSON() const {
    // A threshold or maximum heart rate that is no finite number is stored as 0, one never set; a
    // figure that overflowed as 0 too.
    const auto stored = [](std::span<const double> figures) {
        std::vector<JSONValue> out;
        out.reserve(figures.size());
        for (const double figure : figures)
            out.emplace_back(storedNumber(figure));
        return out;
    };
    std::vector<JSONValue> power = stored(powerZones);
    std::vector<JSONValue> heart = stored(heartZones);
    std::vector<std::pair<std::string, JSONValue>> best;
    // The map is walked in numeric order, so 5 comes before 10, which sorting the names as text
    // would reverse.
    for (const auto& [seconds, watts] : bests)
        best.emplace_back(std::to_string(seconds), JSONValue(storedNumber(watts)));
    return JSONValue::makeObject({{"stress", stress.toJSON()},
                                  {"powerZones", JSONValue::makeArray(std::move(power))},
                                  {"heartZones", JSONValue::makeArray(std::move(heart))},
                                  {"bests", JSONValue::makeObject(std::move(best))},
                                  {"ftp", JSONValue(storedNumber(ftp))},
                                  {"maxHR", JSONValue(storedNumber(maxHR))}});
}

RideAnalysis RideAnalysis::fromJSON(const JSONValue& value, std::string_view path) {
    JSONFields fields(value, std::string(path));
    RideAnalysis analysis;
    analysis.stress = RideStress::fromJSON(fields.need("stress"), fields.at("stress"));
    analysis.powerZones = numbers(fields, "powerZones");
    analysis.heartZones = numbers(fields, "heartZones");
    const JSONValue& bests = fields.need("bests");
    const std::string bestsPath = fields.at("bests");
    // Checked before the members are walked, so that a wrong type is reported with its own path.
    if (!bests.isObject())
        throw MapDecodeError::expected(MapDecodeError::Reason::expectedObject, bestsPath, bests);
    for (const JSONValue::Member& member : bests.members()) {
        const std::string_view name = member.key();
        const std::string memberPath = bestsPath + "." + std::string(name);
        std::int64_t seconds = 0;
        // from_chars takes no leading space or plus sign and stops at the first character that is
        // no digit. "60s" therefore fails the end test, and a number too large for 64 bits sets
        // the error. A minus sign is accepted.
        const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), seconds);
        if (error != std::errc() || end != name.data() + name.size() || name.empty())
            throw MapDecodeError(memberPath, "expected a duration in whole seconds as the member's name");
        // Names such as "60" and "060" give the same duration; the later one wins.
        analysis.bests.insert_or_assign(seconds, JSONValue::number(member.value(), memberPath));
    }
    analysis.ftp = fields.number("ftp");
    analysis.maxHR = fields.number("maxHR");
    return analysis;
}

RideAnalysis RideAnalysis::read(std::string_view text) {
    // The limits apply during parsing, before any field is looked up.
    return fromJSON(JSONValue::parse(text, parseLimits));
}

} // namespace rovancore
