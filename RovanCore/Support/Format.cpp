/*
 * Turns numbers, times, distances, dates, byte counts and lists into display text. Plain numbers
 * and the texts built on them read the Localizer's format locale and pass it to the helpers, which
 * fall back to locale-free digits when there is none. Dates, relative times and byte counts need a
 * locale in every case, so they take one from styleLocale and go through the single Styles
 * instance, which caches ICU objects per locale under one lock. The fixed English phrases, such as
 * spokenSeconds and spokenDistance, read no locale at all.
 */
#include "RovanCore/Support/Format.hpp"

#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Language/LocaleNumbers.hpp"
#include "VoverAvu/Support/NumberText.hpp"
#include "VoverAvu/Support/Numeric.hpp"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/listformatter.h>
#include <unicode/measunit.h>
#include <unicode/numberformatter.h>
#include <unicode/rbnf.h>
#include <unicode/reldatefmt.h>
#include <unicode/uchar.h>

#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace rovancore {
namespace {

using MaybeLocale = std::optional<Locale>;

std::string digitsOf(std::int64_t n) {
    return voveravu::integerText(n);
}

std::string integerIn(const MaybeLocale& locale, std::int64_t n) {
    return locale ? localeNumbers::integer(*locale, n, false) : digitsOf(n);
}

std::string twoDigitsIn(const MaybeLocale& locale, std::int64_t n) {
    if (locale) return localeNumbers::integer(*locale, n, false, 2);
    std::string digits = digitsOf(n);
    return digits.size() < 2 ? "0" + digits : digits;
}

std::string numberIn(const MaybeLocale& locale, double value, int decimals) {
    // NaN and infinity are shown as 0, so no display ever reads nan or inf.
    if (!std::isfinite(value)) value = 0;
    if (decimals < 0) decimals = 0;
    // ICU stops at 999 fraction digits; no display asks for more than a handful.
    if (decimals > 999) decimals = 999;
    return locale ? localeNumbers::fixed(*locale, value, decimals, false)
                  : voveravu::fixedText(value, decimals);
}

const char* englishSuffix(std::int64_t n) {
    // The teens come first because 11, 12 and 13 end in 1, 2 and 3 yet take th: 111 gives th,
    // while 121 falls through to its last digit and gives st.
    std::int64_t hundreds = n % 100;
    if (hundreds == 11 || hundreds == 12 || hundreds == 13) return "th";
    switch (n % 10) {
    case 1:
        return "st";
    case 2:
        return "nd";
    case 3:
        return "rd";
    default:
        return "th";
    }
}

// The locale of the platform styles: the chosen one, else the system's.
Locale styleLocale(const MaybeLocale& chosen) {
    if (chosen) return *chosen;
    if (auto system = Locale::system()) return *system;
    return Locale{"en_US_POSIX"};
}

std::string toUTF8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

icu::DateFormat::EStyle icuStyle(Format::DateStyle style) {
    switch (style) {
    case Format::DateStyle::none:
        return icu::DateFormat::kNone;
    case Format::DateStyle::shortStyle:
        return icu::DateFormat::kShort;
    case Format::DateStyle::mediumStyle:
        return icu::DateFormat::kMedium;
    case Format::DateStyle::longStyle:
        return icu::DateFormat::kLong;
    case Format::DateStyle::fullStyle:
        return icu::DateFormat::kFull;
    }
    return icu::DateFormat::kNone;
}

// Dates count in the system's calendar, and Linux has no other than the Gregorian one: a language
// whose locale defaults to another calendar (Persian for fa, Buddhist for th) still names
// Gregorian dates and counts Gregorian months.
icu::Locale gregorian(const Locale& locale) {
    icu::Locale icuLocale(locale.identifier.c_str());
    UErrorCode status = U_ZERO_ERROR;
    icuLocale.setKeywordValue("calendar", "gregorian", status);
    return icuLocale;
}

UDate toUDate(Format::Instant instant) {
    // ICU counts dates in milliseconds since 1970, held in a double; the cast to whole
    // milliseconds drops anything finer.
    return static_cast<UDate>(
        std::chrono::duration_cast<std::chrono::milliseconds>(instant.time_since_epoch()).count());
}

// The platform styles' ICU objects, made once per locale and shape. ICU's date formatters and
// calendars change inside while they work, so they are used only under this lock.
class Styles {
public:
    // Looks up the formatter by locale and key and calls make only when there is no entry yet. The
    // key must therefore tell apart every shape that make can build, or two shapes would share the
    // formatter made first. The object that make returns is owned by the map.
    std::string date(const Locale& locale, const std::string& key, UDate when,
                     const std::function<icu::DateFormat*(const icu::Locale&)>& make) {
        std::lock_guard guard(lock_);
        auto it = dates_.find(locale.identifier + '|' + key);
        if (it == dates_.end())
            it = dates_
                     .emplace(locale.identifier + '|' + key,
                              std::unique_ptr<icu::DateFormat>(make(gregorian(locale))))
                     .first;
        // A failed make is stored as null too, so later calls give an empty text without trying
        // again.
        if (!it->second) return {};
        icu::UnicodeString text;
        it->second->format(when, text);
        return toUTF8(text);
    }

    std::string relative(const Locale& locale, UDate when, UDate now) {
        std::lock_guard guard(lock_);
        Relative& r = relatives_[locale.identifier];
        if (!r.made) {
            // Set before the attempt, so a locale that ICU can't serve is tried once and gives an
            // empty text from then on.
            r.made = true;
            icu::Locale icuLocale = gregorian(locale);
            UErrorCode status = U_ZERO_ERROR;
            r.formatter = std::make_unique<icu::RelativeDateTimeFormatter>(
                icuLocale, nullptr, UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE, status);
            if (U_FAILURE(status)) r.formatter.reset();
            status = U_ZERO_ERROR;
            r.calendar.reset(icu::Calendar::createInstance(icuLocale, status));
            if (U_FAILURE(status)) r.calendar.reset();
        }
        if (!r.formatter || !r.calendar) return {};
        // The largest calendar unit in which the two instants differ, counted in that unit.
        static constexpr std::pair<UCalendarDateFields, URelativeDateTimeUnit> units[] = {
            {UCAL_YEAR, UDAT_REL_UNIT_YEAR},         {UCAL_MONTH, UDAT_REL_UNIT_MONTH},
            {UCAL_WEEK_OF_YEAR, UDAT_REL_UNIT_WEEK}, {UCAL_DATE, UDAT_REL_UNIT_DAY},
            {UCAL_HOUR_OF_DAY, UDAT_REL_UNIT_HOUR},  {UCAL_MINUTE, UDAT_REL_UNIT_MINUTE},
            {UCAL_SECOND, UDAT_REL_UNIT_SECOND},
        };
        UErrorCode status = U_ZERO_ERROR;
        r.calendar->setTime(now, status);
        std::int32_t amount = 0;
        URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
        for (auto [field, relativeUnit] : units) {
            // fieldDifference moves the calendar towards when by the whole units it counts, and
            // the count is negative for the past. With the largest unit first, ten days ahead
            // counts as 0 years, 0 months and then 1 week, and smaller units are not asked. If no
            // unit differs, the amount stays 0 seconds.
            std::int32_t difference = r.calendar->fieldDifference(when, field, status);
            if (U_FAILURE(status)) return {};
            if (difference != 0) {
                amount = difference;
                unit = relativeUnit;
                break;
            }
        }
        auto formatted = r.formatter->formatToValue(static_cast<double>(amount), unit, status);
        if (U_FAILURE(status)) return {};
        icu::UnicodeString text = formatted.toString(status);
        return U_SUCCESS(status) ? toUTF8(text) : std::string();
    }

    std::string bytes(const Locale& locale, std::int64_t count) {
        static const icu::MeasureUnit units[] = {
            icu::MeasureUnit::getByte(),     icu::MeasureUnit::getKilobyte(), icu::MeasureUnit::getMegabyte(),
            icu::MeasureUnit::getGigabyte(), icu::MeasureUnit::getTerabyte(), icu::MeasureUnit::getPetabyte(),
        };
        constexpr int largest = 5;
        icu::Locale icuLocale(locale.identifier.c_str());
        std::lock_guard guard(lock_);
        // zeroBytes fills spellouts_ and relies on the lock taken above; the mutex is not
        // recursive, so it must not lock again.
        if (count == 0) return zeroBytes(locale, icuLocale, units[1]);
        // Decimal units, as file sizes are shown; whole bytes and kB, 1 decimal in MB, 2 above.
        double magnitude = std::fabs(static_cast<double>(count));
        int k = 0;
        // Each pass divides by 1,000 and moves up one unit, stopping at petabytes: 12,345,678
        // becomes 12.345678 with k = 2, shown with one decimal as 12.3 MB in English.
        while (magnitude >= 1000 && k < largest) {
            magnitude /= 1000;
            ++k;
        }
        auto decimalsOf = [](int unit) { return unit <= 1 ? 0 : unit == 2 ? 1 : 2; };
        double scale = std::pow(10.0, decimalsOf(k));
        // Rounding for display can reach 1,000 again: 999,600 bytes is 999.6 kB, which would show
        // as 1,000 kB, so it moves up to 0.9996 MB and shows as 1 MB.
        if (std::round(magnitude * scale) / scale >= 1000 && k < largest) {
            magnitude /= 1000;
            ++k;
        }
        // Unit, width and precision all follow from k, so the locale and k identify the formatter.
        // One character is enough, as k is at most 5.
        auto& formatter = byteFormatters_[locale.identifier + '|' + char('0' + k)];
        if (!formatter)
            formatter = std::make_unique<icu::number::LocalizedNumberFormatter>(
                icu::number::NumberFormatter::withLocale(icuLocale)
                    .unit(units[k])
                    .unitWidth(k == 0 ? UNUM_UNIT_WIDTH_FULL_NAME : UNUM_UNIT_WIDTH_SHORT)
                    .precision(icu::number::Precision::maxFraction(decimalsOf(k))));
        UErrorCode status = U_ZERO_ERROR;
        auto formatted = formatter->formatDouble(count < 0 ? -magnitude : magnitude, status);
        icu::UnicodeString text = formatted.toString(status);
        return U_SUCCESS(status) ? kilobytesAsKB(toUTF8(text)) : digitsOf(count);
    }

private:
    // The file-size style writes kilobytes "KB", as the fixed texts beside these counts do ("12 KB
    // relayed"), where the language's unit symbol is ICU's "kB".
    static std::string kilobytesAsKB(std::string text) {
        // Swaps one byte for one byte, so the length stays the same, which zeroBytes relies on for
        // its field positions. A unit written in another way is left alone.
        if (const auto at = text.find("kB"); at != std::string::npos) text[at] = 'K';
        return text;
    }

    // "Zero KB": the count spelled out in the language, the unit as for other counts.
    std::string zeroBytes(const Locale& locale, const icu::Locale& icuLocale,
                          const icu::MeasureUnit& kilobyte) {
        UErrorCode status = U_ZERO_ERROR;
        auto formatted = icu::number::NumberFormatter::withLocale(icuLocale)
                             .unit(kilobyte)
                             .unitWidth(UNUM_UNIT_WIDTH_SHORT)
                             .formatInt(0, status);
        icu::UnicodeString text = formatted.toString(status);
        if (U_FAILURE(status)) return "0";
        text = icu::UnicodeString::fromUTF8(kilobytesAsKB(toUTF8(text)));
        auto& spell = spellouts_[locale.identifier];
        if (!spell) {
            UErrorCode spellStatus = U_ZERO_ERROR;
            spell = std::make_unique<icu::RuleBasedNumberFormat>(icu::URBNF_SPELLOUT, icuLocale, spellStatus);
            if (U_FAILURE(spellStatus)) spell.reset();
        }
        if (!spell) return toUTF8(text);
        icu::UnicodeString zero;
        spell->format(static_cast<int32_t>(0), zero);
        // Finds where the digit stands in the formatted text, as languages place it differently,
        // so that only that span is replaced. The positions come from the text before kB became KB
        // and still fit it.
        icu::ConstrainedFieldPosition position;
        position.constrainField(UFIELD_CATEGORY_NUMBER, UNUM_INTEGER_FIELD);
        if (zero.isEmpty() || !formatted.nextPosition(position, status) || U_FAILURE(status))
            return toUTF8(text);
        // The word gets a capital only when it opens the text. char32At and U16_LENGTH take a
        // whole code point, which may be two UTF-16 units.
        if (position.getStart() == 0) {
            UChar32 first = zero.char32At(0);
            zero.replace(0, U16_LENGTH(first), u_totitle(first));
        }
        text.replace(position.getStart(), position.getLimit() - position.getStart(), zero);
        return toUTF8(text);
    }

    // made tells an entry not yet tried from one whose creation failed, which null pointers alone
    // can't do.
    struct Relative {
        bool made = false;
        std::unique_ptr<icu::RelativeDateTimeFormatter> formatter;
        std::unique_ptr<icu::Calendar> calendar;
    };

    // Guards the four maps and the ICU objects in them; each public method holds it until its text
    // is finished.
    std::mutex lock_;
    std::map<std::string, std::unique_ptr<icu::DateFormat>, std::less<>> dates_;
    std::map<std::string, Relative, std::less<>> relatives_;
    std::map<std::string, std::unique_ptr<icu::number::LocalizedNumberFormatter>, std::less<>>
        byteFormatters_;
    std::map<std::string, std::unique_ptr<icu::RuleBasedNumberFormat>, std::less<>> spellouts_;
};

Styles& styles() {
    static Styles* instance = new Styles(); // used by any thread until the process ends
    return *instance;
}

MaybeLocale formatLocale() {
    return Localizer::shared().formatLocale();
}

} // namespace

std::int64_t Format::rounded(double value) {
    return voveravu::rounded<std::int64_t>(value);
}

std::string Format::integer(std::int64_t n) {
    return integerIn(formatLocale(), n);
}

std::string Format::number(double value, int decimals) {
    return numberIn(formatLocale(), value, decimals);
}

std::string Format::twoDigits(std::int64_t n) {
    return twoDigitsIn(formatLocale(), n);
}

std::string Format::clock(double seconds) {
    // Read once, so a change of language midway can't mix the digits of two locales in one text.
    MaybeLocale locale = formatLocale();
    // Checked before rounding, so NaN, infinity and huge values show as 0:00 and never reach the
    // integer conversion. Negative times count as 0 below.
    if (!std::isfinite(seconds) || seconds >= clockLimit)
        return integerIn(locale, 0) + ":" + twoDigitsIn(locale, 0);
    std::int64_t s = seconds <= 0 ? 0 : rounded(seconds);
    // The split works on the rounded total, so the seconds can't show as 60: 59.7 gives 1:00, and
    // 3,725 gives 1:02:05.
    if (s < secondsPerHour) return integerIn(locale, s / 60) + ":" + twoDigitsIn(locale, s % 60);
    return integerIn(locale, s / 3600) + ":" + twoDigitsIn(locale, (s % 3600) / 60) + ":" +
           twoDigitsIn(locale, s % 60);
}

std::string Format::gap(double seconds) {
    MaybeLocale locale = formatLocale();
    // The sign is kept apart from the size and written as a true minus sign rather than a hyphen;
    // zero counts as plus. A gap of 75 seconds gives +1:15, one of 12 seconds +12s in English.
    std::string sign = seconds < 0 ? "\u2212" : "+";
    std::int64_t s = rounded(std::fabs(seconds));
    if (s >= 60) return sign + integerIn(locale, s / 60) + ":" + twoDigitsIn(locale, s % 60);
    return tr({"%@%@s", {sign, integerIn(locale, s)}},
              "A time gap in seconds, on the ride screen: %@ is the signed number (+12, −3). Very short.");
}

std::string Format::distance(double metres, Units units, int decimals) {
    return number(units == Units::imperial ? metres / metresPerMile : metres / metresPerKilometre, decimals);
}

std::string Format::distanceUnit(Units units) {
    if (units == Units::imperial)
        return tr("mi", "Unit: miles, after a distance. Keep it as short as your language writes it.");
    return tr("km", "Unit: kilometres, after a distance. Keep it as short as your language writes it.");
}

std::string Format::shortDistance(double metres, Units units) {
    MaybeLocale locale = formatLocale();
    if (units == Units::imperial) {
        double miles = metres / metresPerMile;
        // 0.2 miles is 352 yards. Below that, yards are rounded to the nearest ten: 100 m is about
        // 109.4 yards and shows as 110 yd.
        if (miles < 0.2) {
            std::string yards = integerIn(locale, rounded(std::round(metres * yardsPerMetre / 10) * 10));
            return tr({"%@ yd", {yards}}, "A distance in yards: %@ is the number.");
        }
        return tr({"%@ mi", {numberIn(locale, miles, 1)}}, "A distance in miles: %@ is the number (7.8).");
    }
    if (metres < 1000) {
        std::string whole = integerIn(locale, rounded(std::round(metres / 10) * 10));
        return tr({"%@ m", {whole}}, "A distance or height in metres: %@ is the number.");
    }
    return tr({"%@ km", {numberIn(locale, metres / metresPerKilometre, 1)}},
              "A distance in kilometres: %@ is the number (12.5).");
}

std::string Format::speed(double metresPerSecond, Units units) {
    return number(metresPerSecond * (units == Units::imperial ? mphPerMetrePerSecond : kphPerMetrePerSecond),
                  1);
}

std::string Format::speedUnit(Units units) {
    if (units == Units::imperial) return tr("mph", "Unit: miles an hour, after a speed. Short.");
    return tr("km/h", "Unit: kilometres an hour, after a speed. Short.");
}

std::string Format::elevation(double metres, Units units) {
    MaybeLocale locale = formatLocale();
    if (units == Units::imperial)
        return tr({"%@ ft", {integerIn(locale, rounded(metres * feetPerMetre))}},
                  "A height in feet: %@ is the number.");
    return tr({"%@ m", {integerIn(locale, rounded(metres))}},
              "A distance or height in metres: %@ is the number.");
}

std::string Format::date(Instant instant, DateStyle dateStyle, DateStyle timeStyle) {
    // With neither part asked for there is nothing to format, so no formatter is made or cached.
    if (dateStyle == DateStyle::none && timeStyle == DateStyle::none) return {};
    // The prefix keeps these keys apart from the skeleton keys, which begin with k. Each style
    // adds one character in a fixed place, so a short date without a time and a short time without
    // a date get different keys.
    std::string key = "s";
    key += char('0' + static_cast<int>(dateStyle));
    key += char('0' + static_cast<int>(timeStyle));
    return styles().date(styleLocale(formatLocale()), key, toUDate(instant), [&](const icu::Locale& locale) {
        return icu::DateFormat::createDateTimeInstance(icuStyle(dateStyle), icuStyle(timeStyle), locale);
    });
}

std::string Format::date(Instant instant, std::string_view skeleton) {
    std::string key = "k";
    key += skeleton;
    return styles().date(styleLocale(formatLocale()), key, toUDate(instant), [&](const icu::Locale& locale) {
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeString pattern = icu::UnicodeString::fromUTF8(
            icu::StringPiece(skeleton.data(), static_cast<std::int32_t>(skeleton.size())));
        // ICU picks the order and separators that suit the locale for the fields the skeleton
        // names. The pointer passes to the cache in Styles::date, which owns it.
        icu::DateFormat* made = icu::DateFormat::createInstanceForSkeleton(pattern, locale, status);
        if (U_FAILURE(status)) {
            delete made;
            // The cast gives both returns of the lambda the same type, which its return type
            // deduction needs; null then leads to an empty text.
            return static_cast<icu::DateFormat*>(nullptr);
        }
        return made;
    });
}

std::string Format::relative(Instant instant) {
    return relative(instant, std::chrono::system_clock::now());
}

std::string Format::relative(Instant instant, Instant now) {
    return styles().relative(styleLocale(formatLocale()), toUDate(instant), toUDate(now));
}

std::string Format::bytes(std::int64_t count) {
    return styles().bytes(styleLocale(formatLocale()), count);
}

std::string Format::ordinal(std::int64_t n) {
    Localizer& localizer = Localizer::shared();
    // Other languages use the localizer's own ordinals; English, or no chosen language, takes the
    // number with an English suffix, so 22 gives 22nd.
    if (localizer.chosen() && localizer.language().code != "en")
        return localizer.ordinal(n, localizer.locale());
    return integer(n) + englishSuffix(n);
}

std::string Format::andList(std::span<const std::string> items, const Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    // Made for each call and owned by it, so unlike the formatters in Styles it needs no lock.
    const std::unique_ptr<icu::ListFormatter> formatter(icu::ListFormatter::createInstance(
        icu::Locale(locale.identifier.c_str()), ULISTFMT_TYPE_AND, ULISTFMT_WIDTH_WIDE, status));
    std::vector<icu::UnicodeString> texts;
    texts.reserve(items.size());
    for (const std::string& item : items)
        texts.push_back(icu::UnicodeString::fromUTF8(item));
    icu::UnicodeString joined;
    if (formatter && U_SUCCESS(status))
        formatter->format(texts.data(), static_cast<std::int32_t>(texts.size()), joined, status);
    if (!formatter || U_FAILURE(status)) {
        std::string plain;
        for (std::size_t i = 0; i < items.size(); ++i)
            plain += (i ? ", " : "") + items[i];
        return plain;
    }
    std::string out;
    joined.toUTF8String(out);
    return out;
}

std::string Format::englishOrdinal(std::int64_t n) {
    // Reads no locale, so the English form stays the same whatever language is chosen: 3 gives
    // 3rd.
    return digitsOf(n) + englishSuffix(n);
}

std::string Format::spokenSeconds(double seconds) {
    std::int64_t s = rounded(seconds);
    if (s >= 60) {
        // 60 gives "a minute", 90 gives "a minute 30" and 150 gives "2 minutes 30"; a remainder of
        // 0 is left out.
        std::string minutes = s < 120 ? "a minute" : digitsOf(s / 60) + " minutes";
        return s % 60 == 0 ? minutes : minutes + " " + digitsOf(s % 60);
    }
    return s == 1 ? "1 second" : digitsOf(s) + " seconds";
}

std::string Format::span(double seconds) {
    const std::int64_t n = rounded(seconds);
    if (n < 60) return digitsOf(n) + " s";
    if (n < 3600) return digitsOf(n / 60) + " min";
    std::string text = digitsOf(n / 3600) + " h";
    // Leftover seconds are cut, not rounded, and minutes appear only from one full minute: 3,630 s
    // gives 1 h, and 5,400 s gives 1 h 30 min.
    if (n % 3600 >= 60) text += " " + digitsOf(n % 3600 / 60) + " min";
    return text;
}

std::string Format::spokenDistance(double metres, Units units) {
    // Rounds to the nearest 50 but never below 50, so a short distance is not called 0: 130 gives
    // 150, and 20 gives 50.
    auto roundedTo50 = [](double value) {
        std::int64_t n = rounded(std::round(value / 50) * 50);
        return n < 50 ? std::int64_t{50} : n;
    };
    if (units == Units::imperial) {
        double miles = metres / metresPerMile;
        if (miles < 0.3) return digitsOf(roundedTo50(metres * yardsPerMetre)) + " yards";
        return voveravu::fixedText(miles, 1) + " miles";
    }
    if (metres < 1000) return digitsOf(roundedTo50(metres)) + " metres";
    double kilometres = metres / metresPerKilometre;
    // One decimal below 10 km, whole kilometres from there on: 2,340 m gives 2.3, and 12,400 m
    // gives 12.
    if (metres < 10000) return voveravu::fixedText(kilometres, 1) + " kilometres";
    return digitsOf(rounded(kilometres)) + " kilometres";
}

} // namespace rovancore
