// The rider's own body and identity data as the rider application keeps it: display name, threshold
// power, weight, maximum heart rate, and optionally the year of birth and gender, with the figures
// derived from them (system mass, watts per kilogram, racing age and age band). A plain value; its
// stored JSON form reads leniently, so a damaged or older profile still loads.
#pragma once

#include "RovanCore/Multiplayer/RiderCategory.hpp"
#include "RovanJSON/JSON.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rovancore {

class LocalCalendar;

struct RiderProfile {
    // The closed range first … last of years; empty when last < first.
    struct YearRange {
        std::int64_t first = 0;
        std::int64_t last = -1;

        bool empty() const noexcept { return last < first; }
        bool contains(std::int64_t year) const noexcept { return first <= year && year <= last; }
        bool operator==(const YearRange&) const = default;
    };

    std::string name;
    double ftp = 250;     // functional threshold power, watts
    double weightKg = 78; // body weight
    double maxHR = 185;   // beats a minute
    std::optional<std::int64_t> birthYear;
    std::optional<RiderGender> gender;

    // Field by field; a NaN equals nothing, itself included.
    bool operator==(const RiderProfile&) const = default;

    // The rider plus a fixed 9 kg of bike and kit.
    double systemMass() const { return weightKg + 9; }
    // A weight below 1 kg counts as 1 kg, so the figure is finite for finite fields.
    double wattsPerKg() const;

    // The Gregorian year of now in the system's time zone, read afresh on every call.
    static std::int64_t currentYear();
    // The Gregorian year of an instant (seconds since 1970) in the calendar's zone; the UTC year
    // when the calendar cannot form a date.
    static std::int64_t currentYear(const LocalCalendar& calendar, double time);
    // The acceptable birth years in a year Y: 1920 … Y − 10. Empty for a year below 1930, which
    // only a wrong clock gives, so the racing age and band are then absent.
    static YearRange birthYears(std::int64_t year);
    // Y − birthYear, the age reached during the year, when the birth year lies in birthYears(Y).
    std::optional<std::int64_t> racingAge(std::int64_t year) const;
    std::optional<AgeBand> ageBand(std::int64_t year) const;

    // {"name", "ftp", "weightKg", "maxHR"}, then "birthYear" and "gender" when present. A number
    // that is not finite has no JSON form (JSONWriteError when written).
    JSONValue toJSON() const;
    // Only a value that is not an object fails (MapDecodeError at path). A member that is missing,
    // null or of the wrong kind gives the field's default; "birthYear" must be a whole number and
    // stays only within birthYears(year), judged against currentYear() unless a year is given;
    // "gender" must be a raw text. Other keys are ignored.
    static RiderProfile fromJSON(const JSONValue& value, std::string_view path = {});
    static RiderProfile fromJSON(const JSONValue& value, std::string_view path, std::int64_t year);
};

} // namespace rovancore
