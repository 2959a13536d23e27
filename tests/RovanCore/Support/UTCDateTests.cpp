/*
 * Checks how UTCDate turns seconds since 1970 into a calendar date, an ISO week and a time text.
 * One test takes date(1) as an independent reference over 131 years of days; the other fixes week
 * boundaries, times before 1970 and figures that are no usable number. Both flatten a date through
 * the same helper, so a failure shows the compared fields together.
 */
#include "RovanCore/Support/UTCDate.hpp"

#include "tests/Common/Subprocess.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

using namespace rovancore;

namespace {

// The field order mirrors the date(1) format below up to its last item, so the two texts can be
// compared whole.
std::string describe(const UTCDate& d) {
    char text[96];
    std::snprintf(text, sizeof text, "%s %04lld-%02d-%02d %d %02d:%02d:%02d", d.weekCode().c_str(),
                  static_cast<long long>(d.year), d.month, d.day, d.weekday, d.hour, d.minute, d.second);
    return text;
}

// Every day of 1970 to 2100, each at another second of its day, against date(1) reading them all.
TEST(UTCDate, MatchesDateFrom1970To2100) {
    const std::int64_t first = UTCDate::dayNumber(1970, 1, 1);
    const std::int64_t last = UTCDate::dayNumber(2100, 12, 31);
    ASSERT_EQ(first, 0);
    std::string input;
    std::vector<std::int64_t> times;
    for (std::int64_t day = first; day <= last; ++day) {
        // 7,919 shares no factor with 86,400, so no second of the day repeats within these days.
        // Day 1 gives 94,319, which is 1970-01-02 02:11:59.
        const std::int64_t t = day * 86'400 + (day * 7'919) % 86'400;
        times.push_back(t);
        input += "@" + std::to_string(t) + "\n";
    }
    const auto output = rovantest::runWithInput(
        "LC_ALL=C TZ=UTC date -u -f - '+%G-W%V %Y-%m-%d %u %H:%M:%S %Y-%m-%dT%H:%M:%SZ'", input);
    if (!output || output->empty()) GTEST_SKIP() << "date(1) is not available";
    std::istringstream lines(*output);
    std::string expected;
    std::size_t checked = 0;
    for (const std::int64_t t : times) {
        ASSERT_TRUE(std::getline(lines, expected));
        // The added 0.75 s must vanish: rounding instead of flooring would run a second ahead of
        // date(1).
        const UTCDate date = UTCDate::of(static_cast<double>(t) + 0.75);
        ASSERT_EQ(describe(date) + " " + date.timeText(), expected) << t;
        ++checked;
    }
    EXPECT_EQ(checked, times.size());
}

TEST(UTCDate, EdgesOfWeeksAndTimes) {
    struct Case {
        double time;
        const char* expected;
    };
    const Case cases[] = {
        {0, "1970-W01 1970-01-01 4 00:00:00"},
        {-0.5, "1970-W01 1969-12-31 3 23:59:59"},          // floor, not truncation
        {-86'400.0 * 3, "1970-W01 1969-12-29 1 00:00:00"}, // its Thursday is 1970-01-01
        {-86'400.0 * 4, "1969-W52 1969-12-28 7 00:00:00"},
        {1'104'537'600, "2004-W53 2005-01-01 6 00:00:00"}, // a year's first days in the last year's week 53
        {1'230'595'200, "2009-W01 2008-12-30 2 00:00:00"}, // a year's last days in the next year's week 1
        {std::nan(""), "1970-W01 1970-01-01 4 00:00:00"},
        {std::numeric_limits<double>::infinity(), "1970-W01 1970-01-01 4 00:00:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(UTCDate::of(c.time)), c.expected) << c.time;

    // 1e300 seconds fits no 64-bit integer, so the result has to be bounded, on both sides of
    // zero.
    const UTCDate far = UTCDate::of(1e300);
    EXPECT_GT(far.year, 200'000) << "held, not wrapped";
    EXPECT_EQ(UTCDate::of(-1e300).year < -200'000, true);
}

} // namespace
