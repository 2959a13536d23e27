/*
 * Derives the rider's figures and reads and writes the stored profile. The year is the shared
 * thread: birthYears() sets which birth years count in a given year, and both fromJSON and
 * racingAge() apply it, so a birth year set directly on the struct is checked as well. Reading
 * fills a default profile member by member and skips what does not fit.
 */
#include "RovanCore/Rider/RiderProfile.hpp"

#include "RovanCore/Support/LocalCalendar.hpp"
#include "RovanCore/Support/UTCDate.hpp"
#include "RovanJSON/JSONEmit.hpp"

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace rovancore {
namespace {

constexpr std::int64_t earliestBirthYear = 1920;
constexpr std::int64_t youngestAge = 10;

std::optional<double> storedNumber(const JSONValue* value) {
    if (!value || !value->isNumber()) return std::nullopt;
    return value->asDouble();
}

// A whole number; a fraction (1990.5) or anything else gives none.
std::optional<std::int64_t> storedYear(const JSONValue* value) {
    // The kind is checked first, so the catch is left with numbers that are not a usable whole
    // number.
    if (!value || !value->isNumber()) return std::nullopt;
    try {
        return JSONValue::integer(*value, {});
    } catch (const MapDecodeError&) {
        return std::nullopt;
    }
}

} // namespace

double RiderProfile::wattsPerKg() const {
    // The floor also rules out division by zero: 250 W at a stored weight of 0 gives 250.
    return ftp / std::max(weightKg, 1.0);
}

std::int64_t RiderProfile::currentYear() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return currentYear(*LocalCalendar::system(), std::chrono::duration<double>(now).count());
}

std::int64_t RiderProfile::currentYear(const LocalCalendar& calendar, double time) {
    // Around New Year the fallback can differ by one from the local year.
    if (const auto date = calendar.components(time)) return date->year;
    return UTCDate::of(time).year;
}

RiderProfile::YearRange RiderProfile::birthYears(std::int64_t year) {
    // Below 1930 the range would run backwards; the default range (0 to -1) contains no year. 1930
    // itself gives 1920 to 1920, and 2024 gives 1920 to 2014.
    if (year < earliestBirthYear + youngestAge) return {};
    return {earliestBirthYear, year - youngestAge};
}

std::optional<std::int64_t> RiderProfile::racingAge(std::int64_t year) const {
    if (!birthYear || !birthYears(year).contains(*birthYear)) return std::nullopt;
    // Qualified because the member of the same name hides the free function.
    return rovancore::racingAge(*birthYear, year);
}

std::optional<AgeBand> RiderProfile::ageBand(std::int64_t year) const {
    if (const auto age = racingAge(year)) return ageBandOf(*age);
    return std::nullopt;
}

JSONValue RiderProfile::toJSON() const {
    // A figure that is no finite number is stored as the default, as one never set.
    const RiderProfile unset;
    std::vector<std::pair<std::string, JSONValue>> members{
        {"name", JSONValue(name)},
        {"ftp", JSONValue(storedNumber(ftp, unset.ftp))},
        {"weightKg", JSONValue(storedNumber(weightKg, unset.weightKg))},
        {"maxHR", JSONValue(storedNumber(maxHR, unset.maxHR))},
    };
    addIfPresent(members, "birthYear", birthYear);
    if (gender) members.emplace_back("gender", rovancore::toJSON(*gender));
    return JSONValue::makeObject(std::move(members));
}

RiderProfile RiderProfile::fromJSON(const JSONValue& value, std::string_view path) {
    return fromJSON(value, path, currentYear());
}

RiderProfile RiderProfile::fromJSON(const JSONValue& value, std::string_view path, std::int64_t year) {
    if (!value.isObject())
        throw MapDecodeError::expected(MapDecodeError::Reason::expectedObject, std::string(path), value);
    RiderProfile profile;
    if (const JSONValue* member = value.find("name"); member && member->isString())
        profile.name = std::string(member->asString());
    // Pairs each key with its member pointer, so the three figures share one rule: a number
    // replaces the default, anything else leaves it.
    for (const auto& [key, field] :
         {std::pair{"ftp", &RiderProfile::ftp}, std::pair{"weightKg", &RiderProfile::weightKg},
          std::pair{"maxHR", &RiderProfile::maxHR}})
        if (const auto number = storedNumber(value.find(key))) profile.*field = *number;
    // A birth year outside the range is dropped, not moved to the nearest bound: in 2024, 2015
    // gives none.
    if (const auto born = storedYear(value.find("birthYear")); born && birthYears(year).contains(*born))
        profile.birthYear = born;
    if (const JSONValue* member = value.find("gender"); member && member->isString())
        profile.gender = riderGenderFromRaw(member->asString());
    return profile;
}

} // namespace rovancore
