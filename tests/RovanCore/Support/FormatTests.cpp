/*
 * Checks the text Format produces for numbers, times, distances, dates and byte counts, first with
 * no language chosen and then under chosen ones. The result can depend on state shared by the
 * whole process: the Localizer's language, the C locale, the system locale and TZ. Tests that need
 * a known starting state therefore run their body through inFreshProcess, or use the LocalizerTest
 * fixture. Expected text comes from literal tables, except in the last test, which asks Node for
 * plural categories and relative dates and compares them with Format's answers.
 */
#include "RovanCore/Support/Format.hpp"

#include "RovanCore/Language/Language.hpp"
#include "tests/RovanCore/Language/LocalizerTestSupport.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <sstream>

using namespace rovancore;
using rovantest::LocalizerTest;

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
const double qnan = std::numeric_limits<double>::quiet_NaN();

// One checked call: its source text, used to label a failure, the text it gave and the text
// wanted. The call runs while the row is built, so a row records the locale in force at that
// moment.
struct FormatRow {
    std::string call;
    std::string got;
    std::string expected;
};

// Every function with a fixed form, with the text it gives before a language is chosen.
std::vector<FormatRow> plainTable() {
    const Units mi = Units::imperial, km = Units::metric;
    // Some rows pin limits. A clock of 999999999.4 s rounds to 999999999 s, which is 277777 h, 46
    // min and 39 s, while 1e9 already gives 0:00. A gap of -inf is held at the largest 64-bit
    // count of seconds, 9223372036854775807, written as minutes and 07 seconds. Halves differ by
    // function: number(0.125, 2) goes to even, but elevation(12.5) goes up to 13 and
    // elevation(-0.5) to -1. Short yards go to tens: 305 m is about 333.6 yd, shown as 330.
    return {
        {"integer(12345)", Format::integer(12345), "12345"},
        {"integer(-7)", Format::integer(-7), "-7"},
        {"number(2.5, 1)", Format::number(2.5, 1), "2.5"},
        {"number(NaN, 2)", Format::number(qnan, 2), "0.00"},
        {"number(inf, 1)", Format::number(inf, 1), "0.0"},
        {"number(1.25, -3)", Format::number(1.25, -3), "1"},
        {"number(0.125, 2)", Format::number(0.125, 2), "0.12"}, // exact tie, to even as C does
        {"number(2.675, 2)", Format::number(2.675, 2), "2.67"}, // 2.67499999...
        {"number(-0.04, 1)", Format::number(-0.04, 1), "-0.0"},
        {"number(1e21, 0)", Format::number(1e21, 0), "1000000000000000000000"},
        {"clock(59.5)", Format::clock(59.5), "1:00"},
        {"clock(3599.4)", Format::clock(3599.4), "59:59"},
        {"clock(3600)", Format::clock(3600), "1:00:00"},
        {"clock(36000)", Format::clock(36000), "10:00:00"},
        {"clock(-5)", Format::clock(-5), "0:00"},
        {"clock(1e9)", Format::clock(1e9), "0:00"},
        {"clock(999999999.4)", Format::clock(999999999.4), "277777:46:39"},
        {"clock(inf)", Format::clock(inf), "0:00"},
        {"clock(NaN)", Format::clock(qnan), "0:00"},
        {"gap(75)", Format::gap(75), "+1:15"},
        {"gap(-3.2)", Format::gap(-3.2), "\u22123s"},
        {"gap(59.5)", Format::gap(59.5), "+1:00"},
        {"gap(12)", Format::gap(12), "+12s"},
        {"gap(0)", Format::gap(0), "+0s"},
        {"gap(-0.3)", Format::gap(-0.3), "\u22120s"},
        {"gap(NaN)", Format::gap(qnan), "+0s"},
        {"gap(-inf)", Format::gap(-inf), "\u2212153722867280912930:07"},
        {"distance(1609.344, mi, 2)", Format::distance(1609.344, mi, 2), "1.00"},
        {"distance(12345, km, 1)", Format::distance(12345, km, 1), "12.3"},
        {"distanceUnit", Format::distanceUnit(mi) + "|" + Format::distanceUnit(km), "mi|km"},
        {"speedUnit", Format::speedUnit(mi) + "|" + Format::speedUnit(km), "mph|km/h"},
        {"speed(10, km)", Format::speed(10, km), "36.0"},
        {"speed(10, mi)", Format::speed(10, mi), "22.4"},
        {"shortDistance(305, mi)", Format::shortDistance(305, mi), "330 yd"},
        {"shortDistance(322, mi)", Format::shortDistance(322, mi), "0.2 mi"},
        {"shortDistance(NaN, mi)", Format::shortDistance(qnan, mi), "0.0 mi"},
        {"shortDistance(999.4, km)", Format::shortDistance(999.4, km), "1000 m"},
        {"shortDistance(1000, km)", Format::shortDistance(1000, km), "1.0 km"},
        {"shortDistance(NaN, km)", Format::shortDistance(qnan, km), "0.0 km"},
        {"shortDistance(-1e300, km)", Format::shortDistance(-1e300, km), "-9223372036854775808 m"},
        {"elevation(100, mi)", Format::elevation(100, mi), "328 ft"},
        {"elevation(12.5, km)", Format::elevation(12.5, km), "13 m"},
        {"elevation(-0.5, km)", Format::elevation(-0.5, km), "-1 m"},
        {"elevation(1e300, km)", Format::elevation(1e300, km), "9223372036854775807 m"},
        {"ordinal(22)", Format::ordinal(22), "22nd"},
        {"ordinal(-1)", Format::ordinal(-1), "-1th"},
        {"spokenSeconds(1)", Format::spokenSeconds(1), "1 second"},
        {"spokenSeconds(0)", Format::spokenSeconds(0), "0 seconds"},
        {"spokenSeconds(60)", Format::spokenSeconds(60), "a minute"},
        {"spokenSeconds(90)", Format::spokenSeconds(90), "a minute 30"},
        {"spokenSeconds(125)", Format::spokenSeconds(125), "2 minutes 5"},
        {"spokenSeconds(120)", Format::spokenSeconds(120), "2 minutes"},
        {"spokenSeconds(-3)", Format::spokenSeconds(-3), "-3 seconds"},
        {"spokenSeconds(NaN)", Format::spokenSeconds(qnan), "0 seconds"},
        {"spokenDistance(10, km)", Format::spokenDistance(10, km), "50 metres"},
        {"spokenDistance(130, km)", Format::spokenDistance(130, km), "150 metres"},
        {"spokenDistance(1000, km)", Format::spokenDistance(1000, km), "1.0 kilometres"},
        {"spokenDistance(9999, km)", Format::spokenDistance(9999, km), "10.0 kilometres"},
        {"spokenDistance(10000, km)", Format::spokenDistance(10000, km), "10 kilometres"},
        {"spokenDistance(100, mi)", Format::spokenDistance(100, mi), "100 yards"},
        {"spokenDistance(482.9, mi)", Format::spokenDistance(482.9, mi), "0.3 miles"},
    };
}

// A directory holding a compiled de_DE.UTF-8, made with localedef when the system lacks one.
std::optional<std::string> germanLocalePath() {
    // An empty string means the system has the locale and no search path is needed, whereas
    // nullopt means it can't be had at all. The caller must tell the two apart.
    if (rovantest::run("locale -a 2>/dev/null | grep -qix 'de_DE.utf8'").status == 0) return std::string();
    auto root = std::filesystem::temp_directory_path() / "rovan-test-locales";
    // A copy left by an earlier run is reused. LC_NUMERIC is the file looked for because it holds
    // the decimal comma the test depends on.
    if (std::filesystem::exists(root / "de_DE.UTF-8" / "LC_NUMERIC")) return root.string();
    if (!rovantest::haveProgram("localedef")) return std::nullopt;
    // The process id gives each run a build directory of its own. The finished tree is then
    // renamed into place, so another run doesn't find a half-written locale under the shared name.
    auto building = root.string() + ".building." + std::to_string(::getpid());
    std::filesystem::create_directories(building);
    rovantest::run("localedef -i de_DE -f UTF-8 " + building + "/de_DE.UTF-8 >/dev/null 2>&1");
    std::error_code error;
    // Success is judged by the file being there, not by localedef's exit status.
    if (!std::filesystem::exists(building + "/de_DE.UTF-8/LC_NUMERIC")) return std::nullopt;
    std::filesystem::rename(building, root, error); // another run may have won the race: use its copy
    // After a successful rename there is nothing left here to remove; after a lost race this
    // clears the spare copy. The error code keeps either call from throwing.
    std::filesystem::remove_all(building, error);
    return root.string();
}

// Turns pairs of hex digits back into bytes, so "c3a9" becomes the two UTF-8 bytes of one accented
// letter. Node sends its phrases this way. A digit that isn't hex at the start of a pair makes
// stoi throw.
std::string unhex(std::string_view hex) {
    std::string out;
    // Testing k + 1 against the size, rather than k against size() - 1, keeps an empty string from
    // wrapping round to a huge bound. A last digit without a partner is ignored.
    for (std::size_t k = 0; k + 1 < hex.size(); k += 2)
        out += static_cast<char>(std::stoi(std::string(hex.substr(k, 2)), nullptr, 16));
    return out;
}

// Splits at newlines and drops them. A newline at the very end adds no empty entry, so output of
// sixty printed lines gives sixty entries; empty lines in between are kept.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Builds an instant straight from calendar fields counted in UTC, so the machine's time zone has
// no part in it.
Format::Instant utc(int year, int month, int day, int hour, int minute) {
    using namespace std::chrono;
    // The parameter named year hides the chrono type, hence the full qualification. With a chrono
    // year on the left, the plain integers after each slash are taken as month and day.
    return sys_days(std::chrono::year(year) / month / day) + hours(hour) + minutes(minute);
}

} // namespace

// Runs the table twice, under the starting locale and under a German C locale, where printf writes
// 2,5. Equal text both times shows that the fixed forms don't take their decimal mark from the C
// locale.
TEST(Format, FixedFormsBeforeALanguageIsChosenIgnoreTheCLocale) {
    rovantest::inFreshProcess([] {
        for (const FormatRow& row : plainTable())
            EXPECT_EQ(row.got, row.expected) << row.call;

        auto path = germanLocalePath();
        if (!path) {
            std::fprintf(stderr, "de_DE.UTF-8 could not be made (no localedef): C-locale part skipped\n");
            return;
        }
        // Must come before setlocale, which looks in LOCPATH for the compiled locale. An empty
        // path means the system's own copy is used.
        if (!path->empty()) ::setenv("LOCPATH", path->c_str(), 1);
        ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
        // Proves that the switch took effect. Without the comma here, the second pass would merely
        // repeat the first and show nothing.
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 2.5);
        ASSERT_STREQ(probe, "2,5") << "the C locale did not change";
        // The table has to be built again, since its rows hold finished text; reusing the earlier
        // rows would test the old locale.
        for (const FormatRow& row : plainTable())
            EXPECT_EQ(row.got, row.expected) << row.call << " under de_DE.UTF-8";
        std::setlocale(LC_ALL, "C");
    });
}

TEST(Format, DatesAndByteCountsFollowTheSystemLocaleUntilALanguageIsChosen) {
    rovantest::inFreshProcess([] {
        // The expected dates show 14:07, the hour given to utc(), so local time has to be UTC.
        rovantest::ScopedEnv tz("TZ", std::string("UTC"));
        const auto instant = utc(2024, 6, 12, 14, 7);
        {
            // Each block holds its system locale for its own scope, so the German and American
            // checks don't mix.
            rovantest::SystemLocale system(std::string("de_DE.UTF-8"));
            EXPECT_EQ(Format::bytes(1'500'000), "1,5 MB");
            EXPECT_EQ(Format::bytes(0), "Null KB");
            EXPECT_EQ(Format::date(instant, Format::DateStyle::mediumStyle, Format::DateStyle::shortStyle),
                      "12.06.2024, 14:07");
            // The pattern names the wanted fields, not their order: the locale puts the day first
            // here, and the month first in the American case below.
            EXPECT_EQ(Format::date(instant, "yMMMMd"), "12. Juni 2024");
            EXPECT_EQ(Format::number(2.5, 1), "2.5"); // numbers stay plain
        }
        {
            rovantest::SystemLocale system(std::string("en_US.UTF-8"));
            EXPECT_EQ(Format::bytes(1'500'000), "1.5 MB");
            EXPECT_EQ(Format::date(instant, "yMMMd"), "Jun 12, 2024");
            // With neither a date nor a time style there is nothing to write, and the result is
            // empty text.
            EXPECT_EQ(Format::date(instant, Format::DateStyle::none, Format::DateStyle::none), "");
        }
    });
}

// Units step by 1000, not 1024. Kilobytes show no decimals, megabytes up to one and larger units
// up to two, so 1500 gives 1.5, then "2 KB".
TEST(Format, ByteCounts) {
    rovantest::inFreshProcess([] {
        rovantest::SystemLocale system(std::string("en_US.UTF-8"));
        struct Case {
            std::int64_t count;
            // 999'999 bytes round to 1000 KB and must move up to "1 MB". PB is the largest unit
            // shown, so the 64-bit limits reach thousands of it, with grouping commas. The minimum
            // is there because it has no positive counterpart in 64 bits.
            const char* expected;
        } cases[] = {
            {0, "Zero KB"},
            {1, "1 byte"},
            {999, "999 bytes"},
            {1000, "1 KB"},
            {1500, "2 KB"},
            {999'999, "1 MB"},
            {1'250'000, "1.2 MB"}, // ties to even
            {1'260'000, "1.3 MB"},
            {1'234'567'890, "1.23 GB"},
            {-1'500, "-2 KB"},
            {std::numeric_limits<std::int64_t>::max(), "9,223.37 PB"},
            {std::numeric_limits<std::int64_t>::min(), "-9,223.37 PB"},
        };
        for (const auto& c : cases)
            EXPECT_EQ(Format::bytes(c.count), c.expected) << c.count;
    });
}

// The system locale is held at C.UTF-8, so German or Arabic text here can only come from the
// language set on the shared Localizer. Each setLanguage replaces the one before, and the checks
// after it depend on that order.
TEST_F(LocalizerTest, NumbersFollowTheChosenLanguageWithoutGrouping) {
    rovantest::SystemLocale system(std::string("C.UTF-8"));
    auto& localizer = Localizer::shared();
    localizer.setLanguage(*AppLanguage::named("de"));
    // German would normally group this as 12.345; the plain digits show that grouping is off while
    // the decimal comma below is on.
    EXPECT_EQ(Format::integer(12345), "12345");
    EXPECT_EQ(Format::number(2.5, 1), "2,5");
    EXPECT_EQ(Format::number(qnan, 2), "0,00");
    EXPECT_EQ(Format::clock(3725), "1:02:05");
    EXPECT_EQ(Format::shortDistance(1500, Units::metric), "1,5 km");
    // The minus is U+2212, the same sign as before a language was chosen, not the ASCII hyphen.
    EXPECT_EQ(Format::gap(-3.2), "\u22123s");
    EXPECT_EQ(Format::ordinal(3), "3.");
    EXPECT_EQ(Format::bytes(1'500'000), "1,5 MB");

    localizer.setLanguage(*AppLanguage::named("ar"));
    EXPECT_EQ(Format::integer(12), "\u0661\u0662");
    // The padding zero of the seconds is translated too: 65 s is 1:05, written wholly in
    // Arabic-Indic digits around an ASCII colon.
    EXPECT_EQ(Format::clock(65), "\u0661:\u0660\u0665");

    localizer.setLanguage(AppLanguage::english());
    EXPECT_EQ(Format::ordinal(22), "22nd");
    EXPECT_EQ(Format::integer(12345), "12345");
    EXPECT_EQ(Format::number(1234.5, 1), "1234.5");
}

// The last digit picks the suffix except for endings 11 to 13, so 101 gives "st" but 111 gives
// "th". Negative numbers take "th" whatever their digits, as -22 shows. The smallest 64-bit value
// guards against code that negates its input, which would overflow.
TEST(Format, EnglishOrdinals) {
    struct Case {
        std::int64_t n;
        const char* expected;
    } cases[] = {{1, "1st"},
                 {2, "2nd"},
                 {3, "3rd"},
                 {4, "4th"},
                 {11, "11th"},
                 {12, "12th"},
                 {13, "13th"},
                 {21, "21st"},
                 {22, "22nd"},
                 {23, "23rd"},
                 {111, "111th"},
                 {112, "112th"},
                 {0, "0th"},
                 {-1, "-1th"},
                 {-22, "-22th"},
                 {101, "101st"},
                 {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808th"}};
    for (const auto& c : cases)
        EXPECT_EQ(Format::englishOrdinal(c.n), c.expected) << c.n;
}

// Node's Intl (its own ICU) against ours: relative dates word for word, and ordinals by their
// plural categories: every number of one category must take the same affix (Intl has no ordinal
// formatter of its own), and English the suffix of its category.
TEST(Format, OrdinalsAndRelativeDatesAgreeWithNodeIntl) {
    if (!rovantest::haveProgram("node")) GTEST_SKIP() << "node is not installed";
    // The language is changed thirty times in here; a process of its own keeps that from reaching
    // other tests.
    rovantest::inFreshProcess([] {
        rovantest::ScopedEnv tz("TZ", std::string("UTC"));
        rovantest::SystemLocale system(std::string("C.UTF-8"));
        const std::vector<std::string> codes{"en", "de", "fr",      "es",      "it", "pt-BR", "nl", "pl",
                                             "ru", "uk", "tr",      "id",      "ms", "vi",    "sw", "fil",
                                             "ja", "ko", "zh-Hans", "zh-Hant", "hi", "bn",    "mr", "gu",
                                             "ta", "te", "th",      "ar",      "fa", "ur"};
        // Includes the teens and their neighbours past twenty and a hundred, where a rule based on
        // the last digit alone would go wrong: 11 against 21, and 111 against 101.
        const std::vector<std::int64_t> numbers{1,  2,  3,  4,  5,  6,  7,   8,   10,
                                                11, 12, 13, 21, 22, 23, 101, 102, 111};
        const auto now = utc(2024, 6, 12, 12, 0);
        // The same distance in time told twice: as an instant for Format, which has to find the
        // unit itself, and as the unit and value that Node must be given. The two must agree, or
        // the phrases can't match.
        struct Offset {
            Format::Instant when;
            const char* unit;
            int value;
        };
        const std::vector<Offset> offsets{
            {now, "second", 0},
            {now + std::chrono::seconds(10), "second", 10},
            {now - std::chrono::minutes(45), "minute", -45},
            {now + std::chrono::hours(3), "hour", 3},
            {now - std::chrono::hours(24), "day", -1},
            {now + std::chrono::hours(24), "day", 1},
            {now - std::chrono::hours(48), "day", -2},
            {now - std::chrono::hours(24 * 7), "week", -1},
            {utc(2024, 8, 12, 12, 0), "month", 2},
            {utc(2023, 6, 12, 12, 0), "year", -1},
            {utc(2027, 6, 12, 12, 0), "year", 3},
        };
        // The script's lists are written from the vectors above, so both sides work through the
        // same data in the same order. JavaScript accepts the comma left after the last element.
        std::string script = "const codes = " + [&] {
            std::string list = "[";
            for (const auto& c : codes)
                list += "'" + c + "',";
            return list + "]";
        }() + ";\nconst numbers = [";
        for (auto n : numbers)
            script += std::to_string(n) + ",";
        script += "];\nconst offsets = [";
        for (const auto& o : offsets)
            script += "['" + std::string(o.unit) + "'," + std::to_string(o.value) + "],";
        // Prints two lines for each language: the ordinal categories, then the relative phrases.
        // The phrases contain spaces and non-ASCII letters, so each is sent as hex, which leaves
        // the space free to separate them. The 'auto' setting allows words such as "yesterday" in
        // place of a count.
        script += R"(];
const hex = s => Buffer.from(s, 'utf8').toString('hex');
for (const code of codes) {
  const rules = new Intl.PluralRules(code, {type: 'ordinal'});
  console.log(numbers.map(n => rules.select(n)).join(' '));
  const rtf = new Intl.RelativeTimeFormat(code, {numeric: 'auto', style: 'long'});
  console.log(offsets.map(([unit, value]) => hex(rtf.format(value, unit))).join(' '));
}
)";
        rovantest::TempDir dir;
        rovantest::writeFile(dir.path / "intl.js", script);
        auto result = rovantest::run("node " + (dir.path / "intl.js").string());
        ASSERT_EQ(result.status, 0);
        auto out = lines(result.output);
        // The loop below indexes two lines for each language, so a short output has to stop the
        // test here.
        ASSERT_EQ(out.size(), codes.size() * 2);

        auto& localizer = Localizer::shared();
        for (std::size_t k = 0; k < codes.size(); ++k) {
            localizer.setLanguage(*AppLanguage::named(codes[k]));
            std::istringstream categories(out[2 * k]), relatives(out[2 * k + 1]);
            std::map<std::string, std::string> affixOf;
            for (auto n : numbers) {
                std::string category;
                categories >> category;
                std::string ordinal = Format::ordinal(n);
                std::string digits = Format::integer(n);
                // The number is searched for as Format writes it in this language, so the search
                // also works where the digits aren't ASCII.
                auto at = ordinal.find(digits);
                ASSERT_NE(at, std::string::npos) << codes[k] << " " << ordinal;
                // Replaces the number with # and keeps what stands on either side: "22nd" becomes
                // "#nd", and a prefix would stay in front.
                std::string affix = ordinal.substr(0, at) + "#" + ordinal.substr(at + digits.size());
                // emplace leaves an existing entry alone, so it refers to the first affix met for
                // this category, and later numbers are compared with that one. In English, 1
                // stores "#st" under "one", and 21 and 101 must then match it.
                auto [it, fresh] = affixOf.emplace(category, affix);
                EXPECT_EQ(it->second, affix)
                    << codes[k] << ": " << n << " is '" << category << "' like another number";
                if (codes[k] == "en") {
                    // Agreement within a category wouldn't notice two suffixes swapped, so English
                    // is also checked against the actual suffixes.
                    static const std::map<std::string, std::string> suffix{
                        {"one", "#st"}, {"two", "#nd"}, {"few", "#rd"}, {"other", "#th"}};
                    EXPECT_EQ(affix, suffix.at(category)) << n;
                }
            }
            // Node's own ICU carries newer locale data, which writes these differently.
            if (codes[k] == "ar" || codes[k] == "bn" || codes[k] == "ta") continue;
            for (const auto& offset : offsets) {
                // One token is taken for each offset, then decoded to UTF-8 for a comparison byte
                // by byte.
                std::string expected;
                relatives >> expected;
                EXPECT_EQ(Format::relative(offset.when, now), unhex(expected))
                    << codes[k] << " " << offset.value << " " << offset.unit;
            }
        }
    });
}
