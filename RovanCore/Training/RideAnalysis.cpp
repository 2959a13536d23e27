#include "RovanCore/Training/RideAnalysis.hpp"

#include "RovanCore/Training/PowerCurve.hpp"
#include "RovanCore/Training/RideSamples.hpp"
#include "RovanCore/Training/Zones.hpp"
#include "RovanJSON/JSONFields.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace rovancore {
namespace {

bool anyAboveZero(std::span<const double> values) {
    return std::any_of(values.begin(), values.end(), [](double v) { return v > 0; });
}

// The stored form of a threshold or maximum heart rate: one that is no finite number (which JSON
// cannot hold) is stored as 0, the value of one never set, and reads back as that.
double stored(double value) {
    return std::isfinite(value) ? value : 0;
}

std::vector<double> numbers(JSONFields& fields, std::string_view key) {
    return fields.list(
        key, [](const JSONValue& v, const std::string& path) { return JSONValue::number(v, path); });
}

} // namespace

bool RideAnalysis::hasPower() const {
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
    const RideSamples samples(power);
    RideAnalysis analysis;
    analysis.stress = RideStress::of(samples.watts(), heart, ftp, maxHR);
    analysis.powerZones = anyAboveZero(samples.watts()) ? PowerZone::seconds(samples.watts(), ftp)
                                                        : std::vector<double>(PowerZone::allCases.size(), 0);
    analysis.heartZones = HeartZone::seconds(heart, maxHR);
    analysis.bests = PowerCurve::bests(samples.watts(), PowerCurve::durations);
    analysis.ftp = ftp;
    analysis.maxHR = maxHR;
    return analysis;
}

JSONValue RideAnalysis::toJSON() const {
    std::vector<JSONValue> power(powerZones.begin(), powerZones.end());
    std::vector<JSONValue> heart(heartZones.begin(), heartZones.end());
    std::vector<std::pair<std::string, JSONValue>> best;
    for (const auto& [seconds, watts] : bests)
        best.emplace_back(std::to_string(seconds), JSONValue(watts));
    return JSONValue::makeObject({{"stress", stress.toJSON()},
                                  {"powerZones", JSONValue::makeArray(std::move(power))},
                                  {"heartZones", JSONValue::makeArray(std::move(heart))},
                                  {"bests", JSONValue::makeObject(std::move(best))},
                                  {"ftp", JSONValue(stored(ftp))},
                                  {"maxHR", JSONValue(stored(maxHR))}});
}

RideAnalysis RideAnalysis::fromJSON(const JSONValue& value, std::string_view path) {
    JSONFields fields(value, std::string(path));
    RideAnalysis analysis;
    analysis.stress = RideStress::fromJSON(fields.need("stress"), fields.at("stress"));
    analysis.powerZones = numbers(fields, "powerZones");
    analysis.heartZones = numbers(fields, "heartZones");
    const JSONValue& bests = fields.need("bests");
    const std::string bestsPath = fields.at("bests");
    if (!bests.isObject())
        throw MapDecodeError::expected(MapDecodeError::Reason::expectedObject, bestsPath, bests);
    for (const JSONValue::Member& member : bests.members()) {
        const std::string_view name = member.key();
        const std::string memberPath = bestsPath + "." + std::string(name);
        std::int64_t seconds = 0;
        const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), seconds);
        if (error != std::errc() || end != name.data() + name.size() || name.empty())
            throw MapDecodeError(memberPath, "expected a duration in whole seconds as the member's name");
        analysis.bests.insert_or_assign(seconds, JSONValue::number(member.value(), memberPath));
    }
    analysis.ftp = fields.number("ftp");
    analysis.maxHR = fields.number("maxHR");
    return analysis;
}

RideAnalysis RideAnalysis::read(std::string_view text) {
    return fromJSON(JSONValue::parse(text, parseLimits));
}

} // namespace rovancore
