/*
 * Converts between times, day numbers and "YYYY-MM-DD" names, with day 0 being 1970-01-01. Naming
 * a day goes through the civil date, and parsing goes the opposite way, then converts back to
 * confirm that the date exists.
 */
#include "RovanCore/Ledger/LedgerDay.hpp"

#include "VoverAvu/Support/NumberText.hpp"
#include "VoverAvu/Support/Numeric.hpp"

#include <algorithm>
#include <cmath>

namespace rovancore {

namespace {

// Beyond this the conversions below would overflow; no time or four-digit year comes near.
constexpr std::int64_t mostDay = std::int64_t{1} << 62;

struct Civil {
    std::int64_t year;
    std::int64_t month;
    std::int64_t day;
};

// Day number to civil date, with eras of 400 years starting on 1 March.
Civil civil(std::int64_t dayNumber) {
    // 719,468 days lie between 1 March of year 0 and 1970-01-01. Day 0 thus gives era 4, year 369
    // of the era and day 306 of a year begun in March, which is 1 January 1970.
    const std::int64_t z = dayNumber + 719'468;
    const std::int64_t era = voveravu::floorDiv(z, 146'097);
    const std::int64_t doe = z - era * 146'097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the March-based year, so they belong to the next civil year.
    return {yoe + 400 * era + (m <= 2 ? 1 : 0), m, d};
}

std::int64_t days(std::int64_t year, std::int64_t month, std::int64_t day) {
    // Starting the year in March puts the leap day last, so month offsets are the same in every
    // year.
    if (month <= 2) year -= 1;
    const std::int64_t era = voveravu::floorDiv(year, 400);
    const std::int64_t yoe = year - era * 400;
    const std::int64_t doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146'097 + doe - 719'468;
}

void appendPadded(std::string& out, std::int64_t value, std::size_t width) {
    const std::string digits = voveravu::integerText(value);
    if (digits.size() < width) out.append(width - digits.size(), '0');
    out += digits;
}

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
    // Casting a NaN or an out-of-range double to an integer is undefined, so such times fall on
    // day 0.
    if (!std::isfinite(time) || std::fabs(time) >= 1e12) return 0;
    // Rounding down, not towards zero, puts times just before 0 on day -1.
    return static_cast<std::int64_t>(std::floor(time / static_cast<double>(seconds)));
}

double LedgerDay::start(std::int64_t day) noexcept {
    return static_cast<double>(day) * static_cast<double>(seconds);
}

std::string LedgerDay::name(std::int64_t day) {
    const Civil date = civil(std::clamp(day, -mostDay, mostDay));
    std::string out;
    if (date.year < 0) { // as "%04d" writes it: the sign counts towards the four characters
        out += '-';
        // Year -5 becomes "-005". The parser takes digits only, so it refuses such names.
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
    const std::int64_t number = days(*year, *month, *day);
    // The range check lets 2023-02-30 through; it converts back as 2023-03-02, and the mismatch
    // refuses it.
    const Civil back = civil(number);
    if (back.year != *year || back.month != *month || back.day != *day) return std::nullopt;
    return number;
}

} // namespace rovancore
