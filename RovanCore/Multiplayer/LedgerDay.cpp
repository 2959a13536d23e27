/*
 * Converts between times in seconds, day numbers and date text, leaving the calendar arithmetic to
 * UTCDate. Parsing checks itself by turning the day number back into a date.
 */
#include "RovanCore/Multiplayer/LedgerDay.hpp"

#include "RovanCore/Support/UTCDate.hpp"

#include "VoverAvu/Support/NumberText.hpp"
#include "VoverAvu/Support/Numeric.hpp"

#include <algorithm>
#include <cmath>

namespace rovancore {

namespace {

// Beyond this the conversions below would overflow; no time or four-digit year comes near.
constexpr std::int64_t mostDay = std::int64_t{1} << 62;

// The width is a minimum: a longer number is written whole.
void appendPadded(std::string& out, std::int64_t value, std::size_t width) {
    const std::string digits = voveravu::integerText(value);
    if (digits.size() < width) out.append(width - digits.size(), '0');
    out += digits;
}

// A sign or a space gives nothing, and an empty part gives 0. The sum is not checked for overflow,
// so parts must stay short; parse passes at most four characters.
std::optional<std::int64_t> digitsOf(std::string_view part) {
    std::int64_t value = 0;
    for (const char c : part) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

std::int64_t LedgerDay::of(double time) noexcept {
    // Tested before the cast, since converting a double outside the integer's range is undefined.
    if (!std::isfinite(time) || std::fabs(time) >= farthest) return 0;
    // The floor matters before 1970: -1 s gives day -1, where plain truncation would give day 0.
    return static_cast<std::int64_t>(std::floor(time / static_cast<double>(seconds)));
}

double LedgerDay::start(std::int64_t day) noexcept {
    return static_cast<double>(day) * static_cast<double>(seconds);
}

std::string LedgerDay::name(std::int64_t day) {
    const UTCDate date = UTCDate::ofDay(std::clamp(day, -mostDay, mostDay));
    std::string out;
    if (date.year < 0) { // as "%04d" writes it: the sign counts towards the four characters
        out += '-';
        appendPadded(out, -date.year, 3);
    } else {
        appendPadded(out, date.year, 4);
    }
    out += '-';
    appendPadded(out, date.month, 2);
    out += '-';
    appendPadded(out, date.day, 2);
    return out;
}

std::optional<std::int64_t> LedgerDay::parse(std::string_view text) noexcept {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    const auto year = digitsOf(text.substr(0, 4));
    const auto month = digitsOf(text.substr(5, 2));
    const auto day = digitsOf(text.substr(8, 2));
    if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
    const std::int64_t number = UTCDate::dayNumber(*year, static_cast<int>(*month), static_cast<int>(*day));
    // The checks above allow day 31 in any month, so a date such as 2023-02-29 is only caught by
    // comparing it with what its number gives back.
    const UTCDate back = UTCDate::ofDay(number);
    if (back.year != *year || back.month != *month || back.day != *day) return std::nullopt;
    return number;
}

} // namespace rovancore
