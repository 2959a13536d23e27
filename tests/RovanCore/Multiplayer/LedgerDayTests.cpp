/*
 * Checks the conversions between a Unix time in seconds, a day number counted from 1970-01-01 and
 * the day's calendar name. Fixed tables pin the edges, and a sweep compares names with Python's
 * calendar in both directions. Naming takes a wider range than parsing: a day outside years 0000
 * to 9999 gets a name that does not parse back.
 */
#include "RovanCore/Multiplayer/LedgerDay.hpp"

#include "tests/Common/Subprocess.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

using namespace rovancore;

// Days are floored, not cut toward zero: -1 s lies in day -1, and -86,400.5 s in day -2. NaN,
// infinities and times from 1e12 on either side give day 0, so that result alone does not show
// that the time was usable.
TEST(LedgerDay, DayOfATime) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double time;
        std::int64_t day;
    };
    // Checked with python3 math.floor(t / 86400) and GNU date -u -d @t.
    const Case cases[] = {
        {nan, 0},
        {inf, 0},
        {-inf, 0},
        {1e12, 0},
        {-1e12, 0},
        {-1, -1},
        {86'399.9, 0},
        {86'400, 1},
        {-86'400.5, -2},
        {1'700'000'000.5, 19'675},
        {999'999'999'999, 11'574'074},
        {-999'999'999'999, -11'574'075},
        {0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LedgerDay::of(c.time), c.day) << c.time;
    // The start is the day times 86,400, negative days included, so it gives a time that falls in
    // the same day.
    EXPECT_EQ(LedgerDay::start(19'723), 19'723.0 * 86'400);
    EXPECT_EQ(LedgerDay::start(-1), -86'400.0);
}

TEST(LedgerDay, NamesMatchTheCivilCalendar) {
    struct Case {
        std::int64_t day;
        const char* name;
    };
    // Each name as python3's datetime.date and GNU date give it.
    const Case cases[] = {
        {0, "1970-01-01"},           {-1, "1969-12-31"},
        {1, "1970-01-02"},           {19'723, "2024-01-01"},
        {19'782, "2024-02-29"},      {19'753, "2024-01-31"},
        {-719'162, "0001-01-01"},    {-719'468, "0000-03-01"},
        {-719'469, "0000-02-29"},    {2'932'896, "9999-12-31"},
        {-25'567, "1900-01-01"},     {10'957, "2000-01-01"},
        {11'016, "2000-02-29"},      {-141'428, "1582-10-14"},
        {11'574'074, "33658-09-27"}, {-11'574'075, "-29719-04-05"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LedgerDay::name(c.day), c.name) << c.day;
        const auto back = LedgerDay::parse(c.name);
        // These bounds are 0000-01-01 and 9999-12-31; the two five-digit years in the table fall
        // outside and must be refused.
        if (c.day >= -719'528 && c.day <= 2'932'896)
            EXPECT_EQ(back, c.day) << c.name;
        else
            EXPECT_FALSE(back) << c.name << ": only four-digit years are names";
    }
    // Years below 1000 are padded to four digits, which parsing needs too.
    EXPECT_EQ(LedgerDay::name(-354'499), "0999-06-01");
    // Days far beyond any time still get a name without overflow.
    for (const std::int64_t day :
         {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()})
        EXPECT_FALSE(LedgerDay::name(day).empty());
}

TEST(LedgerDay, ParseTakesOnlyCanonicalNames) {
    // Several of these are ten characters long, like a good name, so length alone can't decide:
    // "20240-2-29" and "2024--02-9" have a hyphen in the wrong place, and "+024-02-29" has a sign
    // where a digit belongs.
    for (const char* text :
         {"2023-02-29", "2024-04-31", "2024-2-29", "2024-02-29 ", " 2024-02-29", "2024-02", "2024-02-29-1",
          "2024-13-01", "2024-00-10", "2024-01-00", "2024-01-32", "\xd9\xa2\xd9\xa0\xd9\xa2\xd9\xa4-02-29",
          "+024-02-29", "2024/02/29", "", "--", "20240-2-29", "2024--02-9"})
        EXPECT_FALSE(LedgerDay::parse(text)) << text;
    EXPECT_EQ(LedgerDay::parse("2024-02-29"), 19'782);
    EXPECT_EQ(LedgerDay::parse("0000-01-01"), -719'528);
}

// Every 97th day from 0001-01-01 to 9999-12-31, named by python3's calendar.
TEST(LedgerDay, NamesAgreeWithPython) {
    const std::string python = "/usr/bin/python3";
    if (!rovantest::hasProgram(python)) GTEST_SKIP() << "no /usr/bin/python3";
    const auto out = rovantest::runWithInput(
        python +
            " -c 'import datetime\n"
            "e = datetime.date(1970, 1, 1)\n"
            "for d in range(-719162, 2932897, 97): print(d, (e + datetime.timedelta(days=d)).isoformat())'",
        "");
    ASSERT_TRUE(out);
    std::istringstream lines(*out);
    std::int64_t day = 0;
    std::string name;
    std::size_t checked = 0;
    // The loop also ends at a line it can't read, so the count below has to show that the sweep
    // really ran.
    while (lines >> day >> name) {
        ASSERT_EQ(LedgerDay::name(day), name);
        ASSERT_EQ(LedgerDay::parse(name), day);
        ++checked;
    }
    // The range yields 37,651 days, since 3,652,059 / 97 is just over 37,650.
    EXPECT_GT(checked, 37'000u);
}
