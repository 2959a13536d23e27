// Numbers written in a locale's digits and separators through ICU. The formatters are made once
// per locale and kept for the life of the process; every function may be called from any thread.
#pragma once

#include <cstdint>
#include <string>

namespace rovancore {

struct Locale;

namespace localeNumbers {

// A whole number, with the locale's grouping or none, padded with zeros to minimumDigits.
std::string integer(const Locale& locale, std::int64_t n, bool grouping, int minimumDigits = 1);
std::string unsignedInteger(const Locale& locale, std::uint64_t n, bool grouping);
// A real with exactly fractionDigits digits after the decimal mark (0 to 999).
std::string fixed(const Locale& locale, double x, int fractionDigits, bool grouping);
// A real in the locale's default form: rounded to six digits after the decimal mark, with no
// trailing zeros (30, 12.5, 12,5 in German).
std::string plain(const Locale& locale, double x, bool grouping);

} // namespace localeNumbers
} // namespace rovancore
