// The ledger's day numbers: whole UTC days since 1970-01-01 (day 0), named by their civil date as
// YYYY-MM-DD in the proleptic Gregorian calendar. The one day rule of the game: the rating witness
// and ridden messages count days with LedgerDay::of too. Pure functions; any thread may call them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rovancore {

struct LedgerDay {
    LedgerDay() = delete;

    static constexpr std::int64_t seconds = 86'400;
    // The magnitude in seconds from which a time names no day (about 31,700 years).
    static constexpr double farthest = 1e12;

    // floor(seconds / 86400); day 0 for a time that is not finite or whose magnitude is `farthest`
    // or more. Times before 1970 give negative days.
    static std::int64_t of(double time) noexcept;
    // The day's first second.
    static double start(std::int64_t day) noexcept;
    // "2024-01-01": the year padded to four characters as "%04d" pads it (-005 for 6 BC), month and
    // day two digits each. Days within about 2^62 of the 64-bit limits, which no time reaches,
    // are held there first, so any number read from a message gives some name.
    static std::string name(std::int64_t day);
    // The day a canonical name names: exactly three parts of 4, 2 and 2 ASCII digits that `name`
    // writes back unchanged (so 2023-02-29 and 2024-2-29 give nothing).
    static std::optional<std::int64_t> parse(std::string_view text) noexcept;
};

} // namespace rovancore
