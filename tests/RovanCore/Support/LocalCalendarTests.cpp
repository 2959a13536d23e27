// The local calendar against instants that python3's zoneinfo gives for the same zones: days of 23
// and 25 hours, a skipped midnight, a skipped day, and the calendar that can form no date.
#include "RovanCore/Support/LocalCalendar.hpp"
#include "tests/RovanCore/Support/FailingCalendar.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

using namespace rovancore;

namespace {

// Records a failure naming the zone when inZone gives nothing, and returns the pointer either way.
// ASSERT_TRUE could not stand here, as it needs a function returning void. Callers use the result
// without checking it, so pass only zones that exist.
std::shared_ptr<const LocalCalendar> zoneCalendar(std::string_view id) {
    auto calendar = LocalCalendar::inZone(id);
    EXPECT_TRUE(calendar) << id;
    return calendar;
}

} // namespace

TEST(LocalCalendar, YearMonthDayInTheGivenZone) {
    // 2025-12-31 23:30 UTC is still 2025 in London and already 1 January 2026 in Kiritimati (+14).
    const double instant = 1'767'223'800;
    const auto london = zoneCalendar("Europe/London")->components(instant);
    const auto kiritimati = zoneCalendar("Pacific/Kiritimati")->components(instant);
    // ASSERT rather than EXPECT, because the lines below dereference both results.
    ASSERT_TRUE(london && kiritimati);
    EXPECT_EQ(*london, (LocalCalendar::Components{2025, 12, 31, 23, 30, 0, 4})); // a Wednesday
    // The last field is the weekday counted from Sunday as 1, so Thursday is 5.
    EXPECT_EQ(*kiritimati, (LocalCalendar::Components{2026, 1, 1, 13, 30, 0, 5}));
    EXPECT_EQ(zoneCalendar("Pacific/Kiritimati")->zoneID(), "Pacific/Kiritimati");
    EXPECT_EQ(zoneCalendar("Pacific/Kiritimati")->offsetFromUTC(instant), 14 * 3600);
}

// Each case gives two neighbouring day starts, and every operation must agree on them. Berlin's
// are 82,800 and 90,000 seconds apart, so code that steps by 86,400 fails. The other two are
// exactly 86,400 apart, but one has no midnight and the other jumps a date.
TEST(LocalCalendar, DaysOfDaylightSaving) {
    struct Case {
        const char* zone;
        double dayStart;  // zoneinfo's start of the day
        double nextStart; // and of the next day
        const char* why;
    };
    const Case cases[] = {
        {"Europe/Berlin", 1'774'738'800, 1'774'821'600, "23 hours, 29 March 2026"},
        {"Europe/Berlin", 1'792'879'200, 1'792'969'200, "25 hours, 25 October 2026"},
        {"America/Sao_Paulo", 1'541'214'000, 1'541'300'400, "the next day starts at 01:00"},
        {"Pacific/Apia", 1'325'152'800, 1'325'239'200, "30 December 2011 never was"},
    };
    for (const Case& c : cases) {
        const auto calendar = zoneCalendar(c.zone);
        // Twelve hours in is still inside the shortest day here, and ten hours past the next start
        // is inside the day after.
        EXPECT_EQ(calendar->startOfDay(c.dayStart + 43'200), c.dayStart) << c.why;
        EXPECT_EQ(calendar->startOfDay(c.nextStart + 36'000), c.nextStart) << c.why;
        // The last second of the day: on the 25-hour day it lies 89,999 seconds after the start,
        // which a fixed 24-hour day would put on the next date.
        EXPECT_EQ(calendar->startOfDay(c.nextStart - 1), c.dayStart) << c.why;
        EXPECT_EQ(calendar->addingDays(1, c.dayStart), c.nextStart) << c.why;
        EXPECT_EQ(calendar->days(c.dayStart, c.nextStart), 1) << c.why;
        // The count is signed, so swapping the arguments only changes the sign.
        EXPECT_EQ(calendar->days(c.nextStart, c.dayStart), -1) << c.why;
        // In São Paulo the clock goes from 23:59:59 to 01:00, so the first hour of that day is 1,
        // not 0.
        EXPECT_EQ(calendar->hour(c.nextStart), std::string_view(c.zone) == "America/Sao_Paulo" ? 1 : 0)
            << c.why;
        EXPECT_TRUE(calendar->isSameDay(c.dayStart, c.nextStart - 1)) << c.why;
        EXPECT_FALSE(calendar->isSameDay(c.nextStart - 1, c.nextStart)) << c.why;
    }
    // Civil subtraction says two days from 29 to 31 December in Apia; the calendar steps one.
    const auto apia = zoneCalendar("Pacific/Apia");
    // These two instants are one second apart, yet the day of the month moves by two.
    EXPECT_EQ(apia->components(1'325'239'200)->day, 31);
    EXPECT_EQ(apia->components(1'325'239'200 - 1)->day, 29);
    // Berlin's offsets on either side of the spring change.
    const auto berlin = zoneCalendar("Europe/Berlin");
    EXPECT_EQ(berlin->offsetFromUTC(1'774'738'800), 3600);
    EXPECT_EQ(berlin->offsetFromUTC(1'774'821'600), 7200);
    // A day count between day starts two days apart that are 47 hours apart.
    EXPECT_EQ(berlin->days(1'774'652'400, 1'774'821'600), 2);
}

TEST(LocalCalendar, OffsetChanges) {
    // zoneinfo: Berlin goes from +1 to +2 at 2026-03-29 01:00 UTC and back at 2026-10-25 01:00 UTC.
    const auto berlin = zoneCalendar("Europe/Berlin");
    // The search starts at 1 January 2026 00:00 UTC, and the answer is the first instant at which
    // the new offset holds.
    EXPECT_EQ(berlin->nextOffsetChange(1'767'225'600), 1'774'746'000);
    EXPECT_EQ(berlin->nextOffsetChange(1'774'746'000 - 1), 1'774'746'000);
    EXPECT_EQ(berlin->nextOffsetChange(1'774'746'000), 1'792'890'000); // strictly after
    const double inf = std::numeric_limits<double>::infinity();
    // Infinity means that the zone has no later change. It is a real answer, distinct from the
    // empty result below, which means that none could be worked out.
    EXPECT_EQ(zoneCalendar("Asia/Kolkata")->nextOffsetChange(1'767'225'600), inf);
    EXPECT_EQ(zoneCalendar("UTC")->nextOffsetChange(0), inf);
    for (const double odd : {std::numeric_limits<double>::quiet_NaN(), inf, 1e300})
        EXPECT_FALSE(berlin->nextOffsetChange(odd)) << odd;
    EXPECT_FALSE(rovantest::FailingCalendar().nextOffsetChange(0));
}

TEST(LocalCalendar, WeekdaysYearsAndOddInstants) {
    const auto berlin = zoneCalendar("Europe/Berlin");
    EXPECT_EQ(berlin->weekday(1'797'591'600), 6); // Friday 18 December 2026, 12:00
    // Two days after Friday is Sunday, where the numbering wraps from 7 to 1.
    EXPECT_EQ(berlin->weekday(1'797'591'600 + 2 * 86'400), 1);
    // 29 February 2024 12:00 Berlin, one year on: 28 February 2025 12:00.
    EXPECT_EQ(berlin->addingYears(1, 1'709'204'400), 1'740'740'400);
    // 2014 has no 29 February either, so going back ten years also lands on the 28th, still at
    // 12:00.
    EXPECT_EQ(berlin->addingYears(-10, 1'709'204'400), 1'393'585'200);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // An instant that is not finite, or far beyond any date, must give an empty result from each
    // operation, on either side of a day count. isSameDay is false even for an instant compared
    // with itself.
    for (const double odd : {nan, inf, -inf, 1e300, -1e200}) {
        EXPECT_FALSE(berlin->components(odd)) << odd;
        EXPECT_FALSE(berlin->startOfDay(odd)) << odd;
        EXPECT_FALSE(berlin->addingDays(1, odd)) << odd;
        EXPECT_FALSE(berlin->days(0, odd)) << odd;
        EXPECT_FALSE(berlin->days(odd, 0)) << odd;
        EXPECT_FALSE(berlin->offsetFromUTC(odd)) << odd;
        EXPECT_FALSE(berlin->isSameDay(odd, odd)) << odd;
    }
    // 2^40 days is about three billion years. Its low 32 bits are zero, as are those of the
    // smallest int64 below, so narrowing either to 32 bits would add nothing and return a date
    // instead of failing.
    EXPECT_FALSE(berlin->addingDays(std::int64_t{1} << 40, 0));
    EXPECT_FALSE(berlin->addingYears(std::numeric_limits<std::int64_t>::min(), 0));
    EXPECT_FALSE(berlin->addingYears(4'000'000, 0)); // beyond the range of dates
    EXPECT_FALSE(LocalCalendar::inZone("Europe/Nowhere"));
    // The explicit length of 15 keeps the NUL and the x after the 13 characters of the name. Read
    // as a C string the id would end at the NUL and find Berlin, so the whole view has to be
    // judged.
    EXPECT_FALSE(LocalCalendar::inZone(std::string("Europe/Berlin\0x", 15)));
    // The name depends on the machine, so only its presence can be checked.
    EXPECT_FALSE(LocalCalendar::system()->zoneID().empty());
}

TEST(LocalCalendar, SharedBetweenThreads) {
    const auto berlin = zoneCalendar("Europe/Berlin");
    std::vector<std::thread> threads;
    // One counter per thread: each thread writes its own element and the main thread reads them
    // after the joins, so no lock is needed.
    std::vector<int> wrong(4, 0);
    std::vector<double> starts;
    // Filled before any thread starts and only read afterwards. The entries are the starts of 28
    // to 31 March, so the second thread works on the 23-hour day.
    for (std::int64_t t = 0; t < 4; ++t)
        starts.push_back(*berlin->addingDays(t, 1'774'652'400)); // from 28 March 2026
    for (std::size_t t = 0; t < wrong.size(); ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                const double start = starts[t];
                // The offset reaches at most 19 hours, which stays inside even the 23-hour day.
                if (berlin->startOfDay(start + 3600 * (i % 20)) != start) ++wrong[t];
                // The end is the start of 26 October: 212 days from 28 March, and one fewer for
                // each day a later thread starts, so 209 for the last.
                if (berlin->days(start, 1'792'969'200) != 212 - static_cast<std::int64_t>(t)) ++wrong[t];
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

// The instants are ordinary ones, so the empty results come from the calendar and not from the
// input. A caller must see no value here rather than a plausible 0.
TEST(LocalCalendar, FailingDoubleFormsNoDate) {
    const rovantest::FailingCalendar failing;
    EXPECT_FALSE(failing.components(0));
    EXPECT_FALSE(failing.startOfDay(0));
    EXPECT_FALSE(failing.days(0, 86'400));
    EXPECT_FALSE(failing.addingDays(1, 0));
    EXPECT_FALSE(failing.isSameDay(0, 0));
}
