// Numbers as text and back, independent of the C locale (a decimal comma in LC_NUMERIC changes
// nothing here): everything goes through std::to_chars and std::from_chars. Stateless; any thread
// may call it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace voveravu {

// What C's printf("%.<decimals>f") prints: the exact value rounded to `decimals` places, ties to
// even on the exact binary value (so 0.125 gives "0.12" and 2.675 "2.67"), "-0.000" for small
// negatives, "inf", "-inf", "nan" and "-nan" for the non-finite. A negative count gives none.
std::string fixedText(double value, int decimals);
void appendFixed(std::string& out, double value, int decimals);
// What printf("%+.<decimals>f") prints: fixedText with a "+" before every value that has no "-"
// ("+12", "+0", "-0", "+inf", "+nan").
std::string signedFixedText(double value, int decimals);

// What C's printf("%.<precision>g") prints in the C locale: `precision` significant digits (6 by
// default, 1 for 0 or less), fixed or exponent form by the value's exponent, trailing zeros and a
// bare point dropped (2.1, 0.1, 1e-05, 1.2e+02 for 120 at precision 2), "inf", "-inf", "nan" and
// "-nan" for the non-finite.
std::string generalText(double value, int precision = 6);
void appendGeneral(std::string& out, double value, int precision = 6);

// The shortest decimal that reads back as the same double, with ".0" after a whole number (20.0,
// 12.5, -0.0, 0.0001); an exponent below 10^-4 and above 2^54 in magnitude (1e-05,
// 1.8014398509481988e+16); "inf", "-inf", "nan" for the non-finite.
std::string shortestText(double value);
// The same for a 32-bit float, whose digits read back as the same float; the exponent form
// starts above 2^25 (1e+08, 33554432.0).
std::string shortestText(float value);
void appendShortest(std::string& out, double value);
void appendShortest(std::string& out, float value);

// Plain decimal digits with a "-" for negatives.
std::string integerText(std::int64_t value);
std::string integerText(std::uint64_t value);
void appendInteger(std::string& out, std::int64_t value);
void appendInteger(std::string& out, std::uint64_t value);

// A number as C's strtod reads it in the C locale, where the whole text must be the number: an
// optional sign, decimal digits with an optional point and exponent ("12", "-3.5", ".5", "1e3"),
// a hexadecimal float ("0x1p-2"), "inf", "infinity" or "nan" in any case. A value too large gives
// an infinity and one too small a zero, as strtod does. Empty text, white space anywhere and
// characters after the number give none.
std::optional<double> parseNumber(std::string_view text);
// As parseNumber, but only finite decimal forms: no hexadecimal, infinity or NaN, and none for a
// value too large for a double.
std::optional<double> parseDecimal(std::string_view text);
// A whole text of decimal digits with an optional leading "+" or "-", within the type's range.
std::optional<std::int64_t> parseInt64(std::string_view text);
std::optional<std::uint64_t> parseUInt64(std::string_view text);

} // namespace voveravu
