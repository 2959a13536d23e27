/*
 * Writes numbers by taking an ICU formatter from one process-wide cache, running it and checking
 * its status, with a plain-digit fallback when ICU fails. Formatters are keyed by locale, kind,
 * grouping and digit count, and are never removed, so references to them outlive the cache's lock.
 * Small non-negative integers skip the formatter where the locale uses ASCII digits. Unsigned
 * values that fit a signed 64-bit integer take the same path as signed ones.
 */
#include "RovanCore/Language/LocaleNumbers.hpp"

#include "RovanCore/Language/Language.hpp"
#include "VoverAvu/Support/NumberText.hpp"

#include <unicode/numberformatter.h>
#include <unicode/numsys.h>

#include <charconv>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>

namespace rovancore::localeNumbers {
namespace {

using icu::number::LocalizedNumberFormatter;
using icu::number::NumberFormatter;

// Formatters by locale and shape. LocalizedNumberFormatter is immutable and safe to use from many
// threads at once, so readers share the lock and only a miss takes it alone.
class Cache {
public:
    // The key spells out the whole shape: German, grouped, kind 'i' and one digit give "de|ig1". A
    // part left out of the key would let two shapes share one formatter.
    const LocalizedNumberFormatter& get(const Locale& locale, char kind, int digits, bool grouping) {
        std::string key = locale.identifier;
        key += '|';
        key += kind;
        key += grouping ? 'g' : 'n';
        key += std::to_string(digits);
        {
            std::shared_lock read(mutex_);
            if (auto it = formatters_.find(key); it != formatters_.end()) return *it->second;
        }
        // Built outside the lock so that readers are not held up. Two threads may both build the
        // same one; try_emplace keeps the first, and both get that one.
        auto made = std::make_unique<LocalizedNumberFormatter>(make(locale, kind, digits, grouping));
        std::unique_lock write(mutex_);
        auto [it, inserted] = formatters_.try_emplace(std::move(key), std::move(made));
        return *it->second;
    }

    // Whether the locale writes numbers with the ASCII digits 0 to 9.
    bool asciiDigits(const Locale& locale) {
        {
            std::shared_lock read(mutex_);
            if (auto it = ascii_.find(locale.identifier); it != ascii_.end()) return it->second;
        }
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::NumberingSystem> system(
            icu::NumberingSystem::createInstance(icu::Locale(locale.identifier.c_str()), status));
        // "latn" is ICU's name for the digits 0 to 9. A failure counts as false, which only sends
        // small numbers through the formatter as well.
        bool ascii = U_SUCCESS(status) && system && std::string_view(system->getName()) == "latn";
        std::unique_lock write(mutex_);
        ascii_.try_emplace(locale.identifier, ascii);
        return ascii;
    }

private:
    // Here digits means minimum whole digits for 'i', is unused for 'p', and is the exact number
    // of fraction digits otherwise: with 2, 12.5 becomes 12.50 in English.
    static LocalizedNumberFormatter make(const Locale& locale, char kind, int digits, bool grouping) {
        auto f = NumberFormatter::withLocale(icu::Locale(locale.identifier.c_str()))
                     .grouping(grouping ? UNUM_GROUPING_AUTO : UNUM_GROUPING_OFF);
        if (kind == 'i') return f.integerWidth(icu::number::IntegerWidth::zeroFillTo(digits));
        if (kind == 'p') return f; // ICU's default: at most six fraction digits, none trailing
        return f.precision(icu::number::Precision::fixedFraction(digits));
    }

    std::shared_mutex mutex_;
    std::map<std::string, std::unique_ptr<LocalizedNumberFormatter>, std::less<>> formatters_;
    std::map<std::string, bool, std::less<>> ascii_;
};

Cache& cache() {
    static Cache instance;
    return instance;
}

// On failure the result is empty and status tells the caller to use its fallback.
std::string toUTF8(const icu::number::FormattedNumber& formatted, UErrorCode& status) {
    std::string out;
    icu::UnicodeString text = formatted.toString(status);
    if (U_SUCCESS(status)) text.toUTF8String(out);
    return out;
}

template <class T> std::string digitsOf(T n) {
    // The longest 64-bit values take 20 characters, sign included, so 32 is enough and the result
    // needs no error check.
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, n);
    return std::string(buffer, result.ptr);
}

} // namespace

std::string integer(const Locale& locale, std::int64_t n, bool grouping, int minimumDigits) {
    // ICU accepts widths up to 999 and reports an error beyond that, so the request is brought
    // into range first.
    if (minimumDigits < 1) minimumDigits = 1;
    if (minimumDigits > 999) minimumDigits = 999;
    // Below 1000 nothing is grouped and no sign is written, so ASCII-digit locales need no ICU.
    if (n >= 0 && n < 1000 && cache().asciiDigits(locale)) {
        std::string digits = digitsOf(n);
        // 7 with three minimum digits gets two zeros in front and becomes "007".
        if (static_cast<int>(digits.size()) < minimumDigits)
            digits.insert(0, static_cast<std::size_t>(minimumDigits) - digits.size(), '0');
        return digits;
    }
    UErrorCode status = U_ZERO_ERROR;
    std::string out = toUTF8(cache().get(locale, 'i', minimumDigits, grouping).formatInt(n, status), status);
    return U_SUCCESS(status) ? out : digitsOf(n);
}

std::string unsignedInteger(const Locale& locale, std::uint64_t n, bool grouping) {
    if (n <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return integer(locale, static_cast<std::int64_t>(n), grouping);
    // From 9223372036854775808 upwards the value no longer fits formatInt's signed argument, so
    // ICU is given its decimal text instead.
    std::string digits = digitsOf(n);
    UErrorCode status = U_ZERO_ERROR;
    std::string out = toUTF8(cache()
                                 .get(locale, 'i', 1, grouping)
                                 .formatDecimal(icu::StringPiece(digits.data(), digits.size()), status),
                             status);
    return U_SUCCESS(status) ? out : digits;
}

std::string fixed(const Locale& locale, double x, int fractionDigits, bool grouping) {
    if (fractionDigits < 0) fractionDigits = 0;
    if (fractionDigits > 999) fractionDigits = 999;
    UErrorCode status = U_ZERO_ERROR;
    std::string out =
        toUTF8(cache().get(locale, 'f', fractionDigits, grouping).formatDouble(x, status), status);
    if (U_SUCCESS(status)) return out;
    // The largest double has 309 digits before the point; with sign and point that is 311, so 400
    // plus the fraction digits has room to spare.
    std::string plain(400 + static_cast<std::size_t>(fractionDigits), '\0');
    auto result =
        std::to_chars(plain.data(), plain.data() + plain.size(), x, std::chars_format::fixed, fractionDigits);
    // Cuts the buffer to what was written, or to nothing if the conversion failed.
    plain.resize(result.ec == std::errc() ? static_cast<std::size_t>(result.ptr - plain.data()) : 0);
    return plain;
}

std::string plain(const Locale& locale, double x, bool grouping) {
    UErrorCode status = U_ZERO_ERROR;
    // The 0 only fills the key, as kind 'p' ignores the digit count.
    std::string out = toUTF8(cache().get(locale, 'p', 0, grouping).formatDouble(x, status), status);
    return U_SUCCESS(status) ? out : voveravu::shortestText(x);
}

} // namespace rovancore::localeNumbers
