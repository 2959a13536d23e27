// Calendar dates of instants in UTC, proleptic Gregorian: the civil date and time of day, the ISO
// 8601 day of the week, and the ISO 8601 week-based year and week (weeks start on Monday; week 1
// holds the year's first Thursday). Pure functions; any thread may call them.
#pragma once

#include <cstdint>
#include <string>

namespace rovancore {

struct UTCDate {
    static constexpr std::int64_t daySeconds = 86'400;
    static constexpr std::int64_t weekSeconds = 7 * daySeconds;
    // 2001-01-01 UTC in seconds since 1970: stored records keep their dates as seconds since then.
    static constexpr double referenceEpoch = 978'307'200;

    std::int64_t year = 1970;
    int month = 1; // 1 to 12
    int day = 1;   // 1 to 31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 4; // ISO: Monday 1 to Sunday 7
    std::int64_t isoYear = 1970;
    int isoWeek = 1; // 1 to 53

    bool operator==(const UTCDate&) const = default;

    // The date of floor(time). A time that is not finite counts as 0; times are held within about
    // 270,000 years of 1970.
    static UTCDate of(double time);
    // The date at the first second of a day number (days since 1970-01-01). Any day within 2^62 of
    // day 0 converts without overflow.
    static UTCDate ofDay(std::int64_t dayNumber);
    // Days since 1970-01-01 of a civil date (month 1 to 12; day may run past the month's end).
    static std::int64_t dayNumber(std::int64_t year, int month, int day);
    // floor(time), held as `of` holds times.
    static std::int64_t secondsOf(double time);

    // "%04d-W%02d" of the ISO week-based year and week: "2026-W45".
    std::string weekCode() const;
    // ISO 8601 to the second, "2026-12-17T08:31:03Z".
    std::string timeText() const;
    // The civil date alone, "2026-12-17".
    std::string dayText() const;
};

} // namespace rovancore
