/*
 * Converts between seconds, day numbers and calendar fields with integer arithmetic alone, once
 * the time has been floored. An instant is split into a day number and a second of the day; the
 * day number yields the civil date and ISO week, and the rest the time of day. The two day
 * conversions are inverses that share a year starting on 1 March, which puts the leap day last.
 */
#include "RovanCore/Support/UTCDate.hpp"

#include "VoverAvu/Support/Numeric.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace rovancore {

namespace {

// About 270,000 years either side of 1970: every date field stays small.
constexpr double mostSeconds = 8.64e15;

} // namespace

// Clamping comes before the cast because converting a double outside the integer's range is
// undefined. Flooring puts -0.5 in second -1, not 0.
std::int64_t UTCDate::secondsOf(double time) {
    if (!std::isfinite(time)) return 0;
    return static_cast<std::int64_t>(std::floor(std::clamp(time, -mostSeconds, mostSeconds)));
}

// Day 0 gives z = 719468, era 4, doe 135080, yoe 369, doy 306 and mp 10, hence day 1, month 1 and
// year 369 + 1600 + 1 = 1970.
UTCDate UTCDate::ofDay(std::int64_t dayNumber) {
    // Civil date with eras of 400 years starting on 1 March.
    const std::int64_t z = dayNumber + 719'468;
    const std::int64_t era = voveravu::floorDiv(z, 146'097);
    const std::int64_t doe = z - era * 146'097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    UTCDate date;
    date.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    date.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February close the March-based year, so they belong to the next civil year.
    date.year = yoe + 400 * era + (date.month <= 2 ? 1 : 0);
    // 1970-01-01 was a Thursday. The ISO week belongs to the year of its Thursday.
    date.weekday = static_cast<int>(voveravu::floorMod(dayNumber + 3, 7)) + 1;
    const std::int64_t thursday = dayNumber - (date.weekday - 1) + 3;
    // The nested call is given a Thursday, for which both day numbers are equal, so it goes one
    // level deep at most.
    date.isoYear = thursday == dayNumber ? date.year : ofDay(thursday).year;
    // Friday 2021-01-01 has its Thursday on 2020-12-31, 365 days after 1 January 2020: 365 / 7 + 1
    // = 53, so the week is 2020-W53.
    date.isoWeek = static_cast<int>((thursday - UTCDate::dayNumber(date.isoYear, 1, 1)) / 7 + 1);
    return date;
}

std::int64_t UTCDate::dayNumber(std::int64_t year, int month, int day) {
    if (month <= 2) year -= 1;
    const std::int64_t era = voveravu::floorDiv(year, 400);
    const std::int64_t yoe = year - era * 400;
    // Counts days from 1 March: January is month 10 there, so 1 January gives (1530 + 2) / 5 =
    // 306. The day is simply added, which is why it may run past the month's end.
    const std::int64_t doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146'097 + doe - 719'468;
}

UTCDate UTCDate::of(double time) {
    const std::int64_t seconds = secondsOf(time);
    // Rounding down matters before 1970: second -1 is day -1 with 86399 seconds left, 23:59:59 on
    // 1969-12-31.
    UTCDate date = ofDay(voveravu::floorDiv(seconds, daySeconds));
    const std::int64_t ofDay = voveravu::floorMod(seconds, daySeconds);
    date.hour = static_cast<int>(ofDay / 3600);
    date.minute = static_cast<int>(ofDay / 60 % 60);
    date.second = static_cast<int>(ofDay % 60);
    return date;
}

std::string UTCDate::weekCode() const {
    char text[40];
    const int n = std::snprintf(text, sizeof text, "%04lld-W%02d", static_cast<long long>(isoYear), isoWeek);
    // A negative result from snprintf signals an error and gives an empty text. Otherwise it is
    // the length the full text needs, so the buffer must stay larger than the longest text.
    return std::string(text, static_cast<std::size_t>(std::max(n, 0)));
}

std::string UTCDate::timeText() const {
    char text[64];
    const int n = std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02dZ",
                                static_cast<long long>(year), month, day, hour, minute, second);
    return std::string(text, static_cast<std::size_t>(std::max(n, 0)));
}

std::string UTCDate::dayText() const {
    char text[40];
    const int n =
        std::snprintf(text, sizeof text, "%04lld-%02d-%02d", static_cast<long long>(year), month, day);
    return std::string(text, static_cast<std::size_t>(std::max(n, 0)));
}

} // namespace rovancore
