// Short display texts for numbers, clock times, gaps, distances, heights, speeds, dates and byte
// counts, and a few English phrases for speech. Stateless; any thread may call it. Numbers follow
// the interface language only once one was chosen, and never the C locale.
#pragma once

#include "RovanCore/Support/Units.hpp"

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace rovancore {

struct Locale;

struct Format final {
    Format() = delete;

    using Instant = std::chrono::system_clock::time_point;
    // The platform's date and time styles; none leaves that half out.
    enum class DateStyle : std::uint8_t { none, shortStyle, mediumStyle, longStyle, fullStyle };

    static constexpr double metresPerMile = 1609.344;
    static constexpr double metresPerKilometre = 1000;
    static constexpr double yardsPerMetre = 1.09361;
    static constexpr double feetPerMetre = 3.28084;
    static constexpr double kphPerMetrePerSecond = 3.6;
    static constexpr double mphPerMetrePerSecond = 2.23694;
    static constexpr std::int64_t secondsPerHour = 3600;
    static constexpr double clockLimit = 1'000'000'000; // clock() shows 0:00 from here up

    static std::string integer(std::int64_t n);
    // Non-finite values show as 0; a negative count of decimals as none.
    static std::string number(double value, int decimals);
    static std::string clock(double seconds);
    static std::string gap(double seconds);
    static std::string distance(double metres, Units units, int decimals);
    static std::string distanceUnit(Units units);
    static std::string shortDistance(double metres, Units units);
    static std::string speed(double metresPerSecond, Units units);
    static std::string speedUnit(Units units);
    static std::string elevation(double metres, Units units);
    static std::string date(Instant instant, DateStyle date, DateStyle time);
    // A date in the shape of an ICU skeleton ("yMMMd", "jm", "EEEE"), in the locale's own order.
    static std::string date(Instant instant, std::string_view skeleton);
    // The instant relative to now ("yesterday", "in 3 hours"), in the system's time zone.
    static std::string relative(Instant instant);
    static std::string relative(Instant instant, Instant now);
    static std::string bytes(std::int64_t count);
    static std::string ordinal(std::int64_t n);
    // The items as the locale's own "and" list of standard width ("A, B and C" in English, "A, B
    // und C" in German); the items joined with ", " when the locale has no list patterns.
    static std::string andList(std::span<const std::string> items, const Locale& locale);
    static std::string englishOrdinal(std::int64_t n);
    static std::string spokenSeconds(double seconds);
    // A duration as a short untranslated text: "59 s", "12 min", "2 h", "2 h 5 min" (whole
    // seconds rounded half away from zero; negative durations stay in seconds).
    static std::string span(double seconds);
    static std::string spokenDistance(double metres, Units units);

    // Whole numbers made from reals round half away from zero; NaN gives 0 and values beyond the
    // 64-bit range stop at its ends (infinities included), so no input is undefined behaviour.
    static std::int64_t rounded(double value);

private:
    static std::string twoDigits(std::int64_t n);
};

} // namespace rovancore
