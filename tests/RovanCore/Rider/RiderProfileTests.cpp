/*
 * Checks the rider's profile: reading it leniently, the figures derived from it, the current year
 * and the stored form. The birth year is the value most closely guarded: reading drops one outside
 * the accepted range, and the age methods test the range again because the field can be set
 * directly. That range depends on the present year, so most tests pass a fixed year, and only the
 * currentYear test touches the real clock. Stored text is read back and, where python3 is present,
 * also read by it.
 */
#include "RovanCore/Rider/RiderProfile.hpp"

#include "RovanCore/Support/LocalCalendar.hpp"
#include "RovanJSON/JSONEmit.hpp"
#include "tests/Common/Subprocess.hpp"
#include "tests/RovanCore/Support/FailingCalendar.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace rovancore;

namespace {

// Fixed so that the expected ages and the 1920 to 2016 range don't move with the clock.
constexpr std::int64_t year = 2026;

RiderProfile read(const char* json) {
    return RiderProfile::fromJSON(JSONValue::parse(json), {}, year);
}

// Sets the field directly and so bypasses the check made when reading, which lets the tests below
// hand racingAge and ageBand years that reading would have dropped.
RiderProfile bornIn(std::int64_t birthYear) {
    RiderProfile profile;
    profile.birthYear = birthYear;
    return profile;
}

} // namespace

TEST(RiderProfile, LenientReading) {
    EXPECT_EQ(read("{}"), RiderProfile{});
    EXPECT_EQ(read("{}"), (RiderProfile{"", 250, 78, 185, std::nullopt, std::nullopt}));
    // Every field of the wrong kind, or null, keeps its default; other keys are ignored.
    EXPECT_EQ(read(R"({"ftp": "300"})"), RiderProfile{});
    // There is no conversion between kinds: true is not taken as 1, nor "1990" as a number.
    EXPECT_EQ(read(R"({"name": 5, "ftp": null, "weightKg": true, "maxHR": [190], "birthYear": "1990",
                      "gender": 1, "extra": {}})"),
              RiderProfile{});
    EXPECT_EQ(read(R"({"name": "Ana", "ftp": 281.5, "weightKg": 61, "maxHR": 192, "birthYear": 1990,
                      "gender": "F"})"),
              (RiderProfile{"Ana", 281.5, 61, 192, 1990, RiderGender::woman}));
    // Only the exact capitals F and M are understood. An unknown letter leaves the gender empty
    // and does not fail the read.
    EXPECT_EQ(read(R"({"gender": "X"})").gender, std::nullopt);
    EXPECT_EQ(read(R"({"gender": "m"})").gender, std::nullopt);
    EXPECT_EQ(read(R"({"gender": "M"})").gender, RiderGender::man);

    // Birth years stay within 1920 … 2016 in 2026; only whole numbers are years.
    const std::pair<const char*, std::optional<std::int64_t>> years[] = {
        {R"({"birthYear": 2016})", 2016},
        {R"({"birthYear": 2017})", std::nullopt},
        {R"({"birthYear": 1920})", 1920},
        {R"({"birthYear": 1919})", std::nullopt},
        {R"({"birthYear": 1990.0})", 1990},
        {R"({"birthYear": 1990.5})", std::nullopt},
        {R"({"birthYear": -1990})", std::nullopt},
        {R"({"birthYear": 1e300})", std::nullopt},
        {R"({"birthYear": 99999999999999999999})", std::nullopt},
    };
    // The upper end is 2026 − 10 = 2016. 1990.0 counts as whole although it has a decimal point.
    // 1e300 and the twenty-digit number are too large for a 64-bit integer, so they must be turned
    // away before any conversion to one.
    for (const auto& [json, expected] : years)
        EXPECT_EQ(read(json).birthYear, expected) << json;
    // The range is judged when read: 2016 is too young in 2025.
    EXPECT_EQ(RiderProfile::fromJSON(JSONValue::parse(R"({"birthYear": 2016})"), {}, 2025).birthYear,
              std::nullopt);

    // The one thing reading insists on is an object at the top; the quoted "{}" is a string and is
    // refused too.
    for (const char* notAnObject : {"[]", "null", "\"{}\"", "250"})
        EXPECT_THROW(RiderProfile::fromJSON(JSONValue::parse(notAnObject)), MapDecodeError) << notAnObject;
}

TEST(RiderProfile, RacingAgeAndBands) {
    const std::tuple<std::int64_t, std::int64_t, AgeBand> cases[] = {
        {1996, 30, AgeBand::thirties}, {1997, 29, AgeBand::under30}, {1956, 70, AgeBand::over70},
        {1957, 69, AgeBand::sixties},  {1986, 40, AgeBand::forties}, {1976, 50, AgeBand::fifties},
        {2016, 10, AgeBand::under30},  {1920, 106, AgeBand::over70},
    };
    // The racing age is the plain difference of years, with no regard to birthdays: 2026 − 1996 =
    // 30. A band begins at its round age, so 30 is already in the thirties while 29 is under 30,
    // and 70 falls in the last band.
    for (const auto& [born, age, band] : cases) {
        EXPECT_EQ(bornIn(born).racingAge(year), age) << born;
        EXPECT_EQ(bornIn(born).ageBand(year), band) << born;
    }
    // Outside the acceptable range, or without a year, there is no age.
    for (const std::int64_t born : {2017, 1919}) {
        EXPECT_EQ(bornIn(born).racingAge(year), std::nullopt) << born;
        EXPECT_EQ(bornIn(born).ageBand(year), std::nullopt) << born;
    }
    EXPECT_EQ(RiderProfile{}.racingAge(year), std::nullopt);
    EXPECT_EQ(RiderProfile{}.ageBand(year), std::nullopt);

    EXPECT_EQ(RiderProfile::birthYears(2026), (RiderProfile::YearRange{1920, 2016}));
    // Both ends are included: 1930 − 10 = 1920 leaves exactly one acceptable year.
    EXPECT_EQ(RiderProfile::birthYears(1930), (RiderProfile::YearRange{1920, 1920}));
    // A year a wrong clock may give leaves no acceptable birth year, rather than stopping.
    for (const std::int64_t wrong :
         {std::int64_t{1929}, std::int64_t{0}, std::numeric_limits<std::int64_t>::min()}) {
        // For 1929 the upper end would be 1919, below the lower end, so the range is empty. For
        // the lowest integer, taking away 10 would overflow, so that case has to be caught before
        // the subtraction.
        EXPECT_TRUE(RiderProfile::birthYears(wrong).empty()) << wrong;
        EXPECT_EQ(bornIn(1920).racingAge(wrong), std::nullopt) << wrong;
        EXPECT_EQ(bornIn(1920).ageBand(wrong), std::nullopt) << wrong;
    }
    // The largest year works without overflow, because the birth year is only ever subtracted from
    // it.
    EXPECT_EQ(bornIn(1920).racingAge(std::numeric_limits<std::int64_t>::max()),
              std::numeric_limits<std::int64_t>::max() - 1920);
}

TEST(RiderProfile, DerivedFigures) {
    RiderProfile profile;
    // The default weight of 78 comes to 87, which is 9 more than the rider alone.
    EXPECT_EQ(profile.systemMass(), 87);
    EXPECT_DOUBLE_EQ(profile.wattsPerKg(), 250.0 / 78);
    // The divisor is never below 1, so zero doesn't divide by zero, 0.5 gives 250 and not 500, and
    // a negative weight gives no negative figure.
    for (const double light : {0.0, 0.5, -3.0}) {
        profile.weightKg = light;
        EXPECT_EQ(profile.wattsPerKg(), 250) << light;
    }
    profile.weightKg = 1.5;
    // Just above the floor the real weight is used again.
    EXPECT_EQ(profile.wattsPerKg(), 250 / 1.5);

    // NaN equals nothing, itself included.
    RiderProfile odd;
    odd.ftp = std::nan("");
    EXPECT_NE(odd, odd);
}

TEST(RiderProfile, CurrentYearInTheCalendarsZone) {
    // Half an hour before midnight UTC on New Year's Eve. London is on UTC in winter and still in
    // 2025, while Kiritimati, 14 hours ahead, has reached 13:30 on 1 January 2026.
    const double instant = 1'767'223'800; // 2025-12-31 23:30 UTC
    EXPECT_EQ(RiderProfile::currentYear(*LocalCalendar::inZone("Europe/London"), instant), 2025);
    EXPECT_EQ(RiderProfile::currentYear(*LocalCalendar::inZone("Pacific/Kiritimati"), instant), 2026);
    // A calendar that forms no date gives the UTC year.
    EXPECT_EQ(RiderProfile::currentYear(rovantest::FailingCalendar{}, instant), 2025);
    // This call reads the real clock, so only a lower bound can be checked.
    EXPECT_GE(RiderProfile::currentYear(), 2025);

    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "no /usr/bin/python3";
    // Works out the same two years from python's own time zone data, as a check on the calendar's
    // zone rules.
    const auto python = rovantest::runWithInput(
        rovantest::python +
            " -c 'import "
            "datetime,zoneinfo\nt=datetime.datetime.fromtimestamp(1767223800,datetime.timezone.utc)\n"
            "print(t.astimezone(zoneinfo.ZoneInfo(\"Europe/London\")).year,"
            "t.astimezone(zoneinfo.ZoneInfo(\"Pacific/Kiritimati\")).year)'",
        "");
    ASSERT_TRUE(python);
    EXPECT_EQ(*python, "2025 2026\n");
}

TEST(RiderProfile, StoredForm) {
    const RiderProfile plain;
    const JSONValue written = plain.toJSON();
    // Four keys and not six: an unset birth year or gender is left out rather than written as
    // null.
    ASSERT_EQ(written.size(), 4u);
    EXPECT_EQ(JSONEmit::orderedCompact(written), R"({"name":"","ftp":250,"weightKg":78,"maxHR":185})");
    // The temporary string lives until the end of the full expression, so the pointer from c_str
    // stays valid while read uses it.
    EXPECT_EQ(read(JSONEmit::orderedCompact(written).c_str()), plain);

    const RiderProfile full{"Zoë \"Z\"", 312.25, 58.5, 199, 1984, RiderGender::woman};
    const std::string text = JSONEmit::orderedCompact(full.toJSON());
    EXPECT_EQ(read(text.c_str()), full);

    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "no /usr/bin/python3";
    const auto python = rovantest::runWithInput(
        rovantest::python +
            " -c 'import json,sys\nfor l in sys.stdin: d=json.loads(l); print(list(d.items()))'",
        text + "\n");
    ASSERT_TRUE(python);
    // The items print in stored order. Whole figures such as 199 are written without a decimal
    // point, so python sees an integer, while 312.25 and 58.5 keep their fractions.
    EXPECT_EQ(*python, "[('name', 'Zoë \"Z\"'), ('ftp', 312.25), ('weightKg', 58.5), ('maxHR', 199), "
                       "('birthYear', 1984), ('gender', 'F')]\n");
}

// A figure that is no finite number is written as never set, and reads back as the default.
TEST(RiderProfile, FiguresThatAreNoNumberAreStoredAsDefaults) {
    for (const double odd : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        const RiderProfile profile{"Ana", odd, odd, odd, 1990, RiderGender::woman};
        std::string text;
        // JSON has no way to write NaN or infinity, so these figures must be replaced or left out
        // before the text is made.
        ASSERT_NO_THROW(text = profile.toJSON().compactString()) << odd;
        // Only the three odd figures fall back to 250, 78 and 185; the name, birth year and gender
        // beside them are kept.
        EXPECT_EQ(read(text.c_str()), (RiderProfile{"Ana", 250, 78, 185, 1990, RiderGender::woman})) << text;
    }
}
