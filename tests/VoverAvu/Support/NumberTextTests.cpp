/*
 * Checks number formatting and parsing against independent results: Python for fixed and shortest
 * text, strtod for parseNumber, and literal tables for the rest. Doubles travel to Python as the
 * hex digits of their 64 bits, so no decimal conversion on the way can hide or cause a difference.
 * Both Python comparisons draw on samples(), whose fixed seed makes a failure repeatable, and pair
 * the output with their values line by line. They are skipped where /usr/bin/python3 is not there.
 */
#include "VoverAvu/Support/NumberText.hpp"
#include "tests/Common/Subprocess.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>

using namespace voveravu;

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
const char* const pythonProgram = "/usr/bin/python3";

// Padded to 16 digits, highest byte first, as Python's fromhex and ">d" need: 1.0 gives
// 3ff0000000000000. The buffer has one place more for the terminating zero.
std::string bitsHex(double x) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx",
                  static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(x)));
    return buf;
}

// Doubles of every shape: random bit patterns, values with few digits, and exact ties at the
// decimal place asked for (odd multiples of 2^-(n+1), whose n-th decimal is followed by a lone 5).
struct Sample {
    double x;
    int decimals;
};

// Returns count random samples followed by the 14 fixed ones at the end. Of the random ones, two
// fifths are exact ties, since both i % 5 == 3 and 4 reach the default case.
std::vector<Sample> samples(std::size_t count) {
    std::mt19937_64 rng(20240531);
    std::vector<Sample> out;
    for (std::size_t i = 0; i < count; ++i) {
        const int decimals = static_cast<int>(rng() % 18);
        double x = 0;
        switch (i % 5) {
        case 0: // any finite double
            // A pattern with all exponent bits set is an infinity or a NaN and is drawn again.
            do
                x = std::bit_cast<double>(rng());
            while (!std::isfinite(x));
            break;
        case 1: // everyday magnitudes
            // The shift leaves 53 bits, which a double holds exactly, and ldexp then changes only
            // the exponent, so no rounding takes place.
            x = std::ldexp(static_cast<double>(rng() >> 11), -static_cast<int>(rng() % 70));
            break;
        case 2: // money-like values with two or three decimals
            // The cast to a signed type comes before the subtraction, so that results can be
            // negative: from -1000000 to 1000000, taken as hundredths or thousandths.
            x = static_cast<double>(static_cast<std::int64_t>(rng() % 2000001) - 1000000) /
                (i % 2 ? 100.0 : 1000.0);
            break;
        default: { // exact ties
            // Below 2^40 and made odd by the last bit, so the double is exact and the tie is real:
            // 5 with one decimal gives 5 / 4 = 1.25, halfway between 1.2 and 1.3.
            const std::uint64_t odd = (rng() % (std::uint64_t{1} << 40)) | 1;
            x = std::ldexp(static_cast<double>(odd), -(decimals + 1));
            if (rng() % 2) x = -x;
            break;
        }
        }
        out.push_back({x, decimals});
    }
    // Printf's own corner cases: negative zero results, and values on both sides of a carry.
    for (const Sample s :
         {Sample{-0.0, 3}, Sample{-0.0001, 3}, Sample{-0.4, 0}, Sample{0.5, 0}, Sample{1.5, 0},
          Sample{2.5, 0}, Sample{0.125, 2}, Sample{0.375, 2}, Sample{2.675, 2}, Sample{9.995, 2},
          Sample{99.5, 0}, Sample{1e22, 2}, Sample{5e-324, 17}, Sample{-1.7976931348623157e308, 1}})
        out.push_back(s);
    return out;
}

} // namespace

TEST(NumberText, FixedMatchesPythonsPercentFOnALargeTableWithTies) {
    if (!rovantest::hasProgram(pythonProgram)) GTEST_SKIP() << "no " << pythonProgram << " to compare with";
    const auto table = samples(60000);
    std::string input;
    for (const Sample& s : table)
        input += bitsHex(s.x) + " " + std::to_string(s.decimals) + "\n";
    const auto output = rovantest::runWithInput(std::string(pythonProgram) +
                                                    " -c 'import sys,struct\n"
                                                    "for line in sys.stdin:\n"
                                                    "    h, n = line.split()\n"
                                                    "    x = struct.unpack(\">d\", bytes.fromhex(h))[0]\n"
                                                    "    print(\"%.*f\" % (int(n), x))'",
                                                input);
    ASSERT_TRUE(output);
    std::istringstream lines(*output);
    std::string expected;
    std::size_t mismatches = 0;
    for (const Sample& s : table) {
        // Stops the test if Python printed fewer lines than expected; otherwise the old line would
        // be compared again.
        ASSERT_TRUE(std::getline(lines, expected));
        // The count rises on each mismatch, but only the first ten are printed, which keeps the
        // log readable if a whole class of values is wrong.
        if (fixedText(s.x, s.decimals) != expected && ++mismatches <= 10)
            ADD_FAILURE() << bitsHex(s.x) << " with " << s.decimals << ": " << fixedText(s.x, s.decimals)
                          << " != " << expected;
    }
    EXPECT_EQ(mismatches, 0u);
}

TEST(NumberText, SignedFixedShowsPlusOnEveryValueWithoutMinus) {
    struct Case {
        double x;
        int decimals;
        const char* expected; // as printf("%+.*f") prints it
    };
    // -0.4 rounds to zero but keeps its minus, so it gets no plus. -12.5 and 3.25 are exact ties
    // and go to the even digit, giving -12 and +3.2; a NaN counts as having no minus.
    for (const Case& c : {Case{12.3, 0, "+12"}, Case{0.0, 1, "+0.0"}, Case{-0.4, 0, "-0"},
                          Case{-12.5, 0, "-12"}, Case{3.25, 1, "+3.2"}, Case{inf, 0, "+inf"},
                          Case{-inf, 0, "-inf"}, Case{std::numeric_limits<double>::quiet_NaN(), 0, "+nan"}})
        EXPECT_EQ(voveravu::signedFixedText(c.x, c.decimals), c.expected) << c.x;
}

TEST(NumberText, FixedSpecialValues) {
    EXPECT_EQ(fixedText(-0.0001, 3), "-0.000");
    EXPECT_EQ(fixedText(2.5, -1), "2"); // no decimals; the tie goes to even
    // The double nearest 0.1 has exactly 55 decimals; the five places asked for beyond them are
    // filled with zeros.
    EXPECT_EQ(fixedText(0.1, 60), "0.100000000000000005551115123125782702118158340454101562500000");
    // Minus, 309 digits, the point and 45 decimals make 356 characters, so the length depends on
    // the value as well as on the decimals.
    EXPECT_EQ(fixedText(-1e308, 45).size(), 1 + 309 + 1 + 45u);
    EXPECT_EQ(fixedText(inf, 2), "inf");
    EXPECT_EQ(fixedText(-inf, 2), "-inf");
    EXPECT_EQ(fixedText(std::numeric_limits<double>::quiet_NaN(), 2), "nan");
    std::string out = "x=";
    // The text goes after what the string already holds, and 1.25 is a tie that goes to the even
    // 1.2.
    appendFixed(out, 1.25, 1);
    EXPECT_EQ(out, "x=1.2");
}

TEST(NumberText, ShortestKeepsAPointAndSwitchesToAnExponentAtTheEnds) {
    // Plain digits run from 0.0001 to 2^54; outside that range an exponent of at least two digits
    // is written. Whole numbers in plain form end in ".0", while the exponent form gets no point
    // of its own, as in 1e-05.
    const std::pair<double, const char*> cases[] = {
        {20, "20.0"},
        {12.5, "12.5"},
        {-55, "-55.0"},
        {0.1, "0.1"},
        {0, "0.0"},
        {-0.0, "-0.0"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {1.5e-7, "1.5e-07"},
        {1e16, "10000000000000000.0"},
        {18014398509481984.0, "18014398509481984.0"},    // 2^54: the last in plain digits
        {18014398509481988.0, "1.8014398509481988e+16"}, // the next double
        {1e100, "1e+100"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {inf, "inf"},
        {-inf, "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const auto& [x, text] : cases)
        EXPECT_EQ(shortestText(x), text);
    // The digits are the shortest that identify the float, so 0.1f gives "0.1"; widened to double
    // first, it would need many more. The change to an exponent also comes earlier: 2^25 =
    // 33554432 is still plain, 1e8 is not.
    const std::pair<float, const char*> floats[] = {
        {1.5f, "1.5"},   {100001.0f, "100001.0"},     {-0.002f, "-0.002"}, {0.1f, "0.1"},
        {1e8f, "1e+08"}, {33554432.0f, "33554432.0"}, {1e-5f, "1e-05"},    {3.4028235e38f, "3.4028235e+38"},
    };
    for (const auto& [x, text] : floats)
        EXPECT_EQ(shortestText(x), text);
}

// The expected texts are python3's '%g' % v and '%.2g' % v (printf's rules in the C locale).
TEST(NumberText, GeneralMatchesPrintfsPercentG) {
    struct Case {
        double x;
        const char* g;
        const char* g2;
    };
    // The exponent is judged after rounding: the exponent form is used when it is below -4 or
    // reaches the precision. At two digits 99.95 rounds to 1.0e+02, whose exponent 2 reaches the
    // precision, and dropping the zero leaves 1e+02.
    const Case cases[] = {
        {0.0, "0", "0"},
        {-0.0, "-0", "-0"},
        {2.1, "2.1", "2.1"},
        {2.0, "2", "2"},
        {0.10000000000000009, "0.1", "0.1"}, // 2.1 - 2
        {2.04, "2.04", "2"},
        {0.05, "0.05", "0.05"},
        {1e-05, "1e-05", "1e-05"},
        {0.0001, "0.0001", "0.0001"},
        {0.00012345, "0.00012345", "0.00012"},
        {123456.0, "123456", "1.2e+05"},
        {1234567.0, "1.23457e+06", "1.2e+06"},
        {999999.5, "1e+06", "1e+06"}, // rounding carries into the exponent form
        {9.95, "9.95", "9.9"},        // below the tie in binary
        {99.95, "99.95", "1e+02"},
        {0.125, "0.125", "0.12"}, // an exact tie goes to even
        {-3.75, "-3.75", "-3.8"},
        {1e+100, "1e+100", "1e+100"},
        {1.7976931348623157e+308, "1.79769e+308", "1.8e+308"},
        {5e-324, "4.94066e-324", "4.9e-324"},
        {100.0, "100", "1e+02"},
        {120.0, "120", "1.2e+02"},
        {0.3333333333333333, "0.333333", "0.33"},
        {12.5, "12.5", "12"},
        {0.949999, "0.949999", "0.95"},
        {1e15, "1e+15", "1e+15"},
        {-1234.5678, "-1234.57", "-1.2e+03"},
        {inf, "inf", "inf"},
        {-inf, "-inf", "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan", "nan"},
    };
    for (const Case& c : cases) {
        // With no precision given, six significant digits are kept, so 1234567 becomes
        // 1.23457e+06.
        EXPECT_EQ(generalText(c.x), c.g) << c.x;
        EXPECT_EQ(generalText(c.x, 2), c.g2) << c.x;
    }
    struct Other {
        double x;
        int precision;
        const char* expected;
    };
    // A precision of 0 counts as 1, and the ties 2.5 and 3.5 go to the even digits 2 and 4. 1e22
    // has 23 digits, fewer than the 25 allowed, so it stays plain.
    for (const Other& c : {Other{0.1, 17, "0.10000000000000001"}, Other{2.5, 0, "2"}, Other{3.5, 0, "4"},
                           Other{0.000123456, 3, "0.000123"}, Other{1e22, 25, "10000000000000000000000"}})
        EXPECT_EQ(generalText(c.x, c.precision), c.expected) << c.x << " at " << c.precision;
    // Far beyond the digits a double has, the exact value's expansion with its zeros dropped.
    const std::string tiny = generalText(5e-324, 5000);
    // The full text runs to hundreds of digits, so only its two ends are compared.
    EXPECT_EQ(tiny.substr(0, 20), "4.940656458412465441");
    EXPECT_EQ(tiny.substr(tiny.size() - 5), "e-324");
    std::string out = "every ";
    appendGeneral(out, 2.1, 2);
    EXPECT_EQ(out, "every 2.1");
}

// Python's repr has the same layout below 10^16 and above 2^54 (between them it writes an
// exponent); its digits are the shortest that read back, nearest first, as ours must be.
TEST(NumberText, ShortestMatchesPythonsReprAndReadsBack) {
    if (!rovantest::hasProgram(pythonProgram)) GTEST_SKIP() << "no " << pythonProgram << " to compare with";
    const auto table = samples(30000);
    std::string input;
    // Holds just the values sent to Python, so that its n-th line of output belongs to the n-th
    // entry although some samples are left out.
    std::vector<double> compared;
    for (const Sample& s : table) {
        const double magnitude = std::fabs(s.x);
        // Both limits are left out too: 1e16 is 10000000000000000.0 here but 1e+16 in Python, and
        // 2^54 is still in plain digits. The magnitude is tested so that negative values follow
        // the same rule.
        if (magnitude >= 1e16 && magnitude <= 18014398509481984.0) continue;
        compared.push_back(s.x);
        input += bitsHex(s.x) + "\n";
    }
    const auto output =
        rovantest::runWithInput(std::string(pythonProgram) +
                                    " -c 'import sys,struct\n"
                                    "for line in sys.stdin:\n"
                                    "    print(repr(struct.unpack(\">d\", bytes.fromhex(line.strip()))[0]))'",
                                input);
    ASSERT_TRUE(output);
    std::istringstream lines(*output);
    std::string expected;
    std::size_t mismatches = 0;
    for (const double x : compared) {
        ASSERT_TRUE(std::getline(lines, expected));
        const std::string text = shortestText(x);
        if (text != expected && ++mismatches <= 10)
            ADD_FAILURE() << bitsHex(x) << ": " << text << " != " << expected;
        const auto back = parseNumber(text);
        // Compares bits, not values, because -0.0 == 0.0 would hide a lost sign. The samples are
        // all finite, so NaN patterns do not come into it.
        if ((!back || std::bit_cast<std::uint64_t>(*back) != std::bit_cast<std::uint64_t>(x)) &&
            ++mismatches <= 10)
            ADD_FAILURE() << text << " does not read back";
    }
    EXPECT_EQ(mismatches, 0u);
}

// strtod in the C locale is the reference for parseNumber: the same value, and refused exactly
// where strtod would not consume the whole text.
TEST(NumberText, ParseNumberReadsWhatStrtodReadsInTheCLocale) {
    // strtod takes its decimal point from LC_NUMERIC; under a locale with a comma, "-3.5" would
    // stop at the point and the expected results would be wrong.
    ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    const char* const texts[] = {
        "12", "-3.5", ".5", "5.", "+5", "1e3", "1E+3", "1e-3", "007", "0", "-0", "0x1p-2", "0X.8", "0xA",
        "-0x1P3", "inf", "-Infinity", "INF", "nan", "-NaN", "nan(123)", "1e999", "-1e999", "1e-400",
        "-1e-400", "4e-320", "0x1p99999", "0x1p-99999", "123456789012345678901234567890",
        "0.000000000000000000000000000001e-300",
        // refused
        "", "+", "-", ".", "e5", "1e", "1e+", "+-5", "--5", "++5", " 5", "5 ", "\t5", "1,5", "0x", "0x.",
        "0xg", "in", "infinit", "nan(", "1.2.3", "1e5.5", "5f", "\xD9\xA1",
        // a second sign after the exponent's first: strtod stops before the "p" or "e"
        "0x1p+-3", "0X1.8P+-1", "0x1p--3", "1e+-3"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        char* end = nullptr;
        errno = 0;
        const double expected = std::strtod(text, &end);
        // strtod skips leading white space and would take " 5" whole, so a first character of that
        // kind is ruled out here. The empty text needs its own test because end then points at its
        // terminating zero.
        const bool whole = *text != '\0' && *end == '\0' && !std::isspace(static_cast<unsigned char>(*text));
        const auto ours = parseNumber(text);
        ASSERT_EQ(ours.has_value(), whole);
        if (!whole) continue;
        // A NaN equals nothing, itself included, so only its kind and sign are compared, not its
        // payload.
        if (std::isnan(expected)) {
            EXPECT_TRUE(std::isnan(*ours));
            EXPECT_EQ(std::signbit(*ours), std::signbit(expected));
        } else {
            // Bits tell -0.0 from 0.0, which matters for "-0" and for "-1e-400", where the value
            // underflows but the sign must survive.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(*ours), std::bit_cast<std::uint64_t>(expected)) << *ours;
        }
    }
}

TEST(NumberText, ParseDecimalTakesOnlyFiniteDecimalForms) {
    EXPECT_EQ(parseDecimal("2.5"), 2.5);
    EXPECT_EQ(parseDecimal("+1e3"), 1000);
    EXPECT_EQ(parseDecimal(".5"), 0.5);
    // Too small a value becomes zero, while one too large, such as 1e999 below, is refused because
    // the result would not be finite.
    EXPECT_EQ(parseDecimal("1e-400"), 0.0);
    for (const char* text : {"inf", "-infinity", "nan", "0x10", "1e999", "", "1,5", " 1"})
        EXPECT_EQ(parseDecimal(text), std::nullopt) << text;
}

TEST(NumberText, IntegersReadTheWholeTextWithinRange) {
    // Both ends of the range are read and the next number beyond each is refused, not wrapped or
    // clamped. One leading sign is allowed: "+5" reads, "+-1" does not.
    const std::pair<const char*, std::optional<std::int64_t>> signedCases[] = {
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"+5", 5},
        {"-0", 0},
        {"007", 7},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"+-1", std::nullopt},
        {"1 ", std::nullopt},
        {" 1", std::nullopt},
        {"0x10", std::nullopt},
        {"1.0", std::nullopt},
        {"1e3", std::nullopt},
    };
    for (const auto& [text, value] : signedCases)
        EXPECT_EQ(parseInt64(text), value) << text;
    // A minus is accepted only where the result is still zero: "-0" gives 0, but "-1" is refused
    // and must not wrap to 2^64 - 1.
    const std::pair<const char*, std::optional<std::uint64_t>> unsignedCases[] = {
        {"18446744073709551615", std::numeric_limits<std::uint64_t>::max()},
        {"18446744073709551616", std::nullopt},
        {"+1", 1},
        {"-0", 0},
        {"-1", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, value] : unsignedCases)
        EXPECT_EQ(parseUInt64(text), value) << text;
    // The magnitude 2^63 does not fit in an int64, so the digits cannot be had by negating the
    // value in its own type.
    EXPECT_EQ(integerText(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(integerText(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
}
