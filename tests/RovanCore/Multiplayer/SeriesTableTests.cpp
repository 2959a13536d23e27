/*
 * Checks how race places become weekly points and who wins a finished week. Result keys are
 * reduced to a rider, that rider's points are added up, and a week counts as won only once it is
 * over and nobody else has as many points. Week names come from EventCalendar and follow ISO week
 * years, which the last test compares with Python's own calendar.
 */
#include "RovanCore/Multiplayer/SeriesTable.hpp"

#include "RovanCore/Multiplayer/EventCalendar.hpp"
#include "tests/Common/Subprocess.hpp"

#include <gtest/gtest.h>

using namespace rovancore;

namespace {

constexpr double monday2026W10 = 1'772'409'600; // 2026-03-02 00:00 UTC

// Both fields stay optional, so a test can tell a missing bot flag from an explicit false.
rovanwire::ResultMsg placed(std::optional<std::int64_t> place, std::optional<bool> bot = {}) {
    rovanwire::ResultMsg r;
    r.place = place;
    r.bot = bot;
    return r;
}

TEST(SeriesTable, Points) {
    // A place earns 26 minus itself, never less than 0: place 5 gives 21 and place 30 gives 0. A 0
    // still makes an entry, but a bot or a result without a place makes none.
    EXPECT_EQ(SeriesTable::points({{"ann", placed(1)},
                                   {"bo", placed(2)},
                                   {"cy", placed(30)},
                                   {"bot", placed(1, true)},
                                   {"dee", placed(std::nullopt)},
                                   {"eve", placed(5, false)}}),
              (std::map<std::string, std::int64_t>{{"ann", 25}, {"bo", 24}, {"cy", 0}, {"eve", 21}}));
    // One rider under keys with and without a tail.
    EXPECT_EQ(SeriesTable::points({{"ann|monday", placed(1)}, {"ann", placed(3)}, {"|ann||x", placed(25)}}),
              (std::map<std::string, std::int64_t>{{"ann", 49}}));
    EXPECT_EQ(SeriesTable::points({{"ann|a", placed(1)}, {"ann|b", placed(3)}}),
              (std::map<std::string, std::int64_t>{{"ann", 48}}));
    // No place below 1 earns anything, nor makes an entry.
    EXPECT_TRUE(SeriesTable::points({{"ann", placed(0)}, {"bo", placed(-3)}}).empty());
    // The rider is the first non-empty piece between bars, which is why "|ann||x" above counts for
    // ann; with no such piece it is empty.
    EXPECT_EQ(SeriesTable::rider("||"), "");
    EXPECT_EQ(SeriesTable::rider("ab|cd"), "ab");
}

TEST(SeriesTable, WeeksAndWins) {
    EXPECT_EQ(EventCalendar::series(monday2026W10), "2026-W10");
    EXPECT_FALSE(SeriesTable::isOver("2026-W10", monday2026W10));
    EXPECT_TRUE(SeriesTable::isOver("2026-W09", monday2026W10));
    EXPECT_TRUE(SeriesTable::isOver("2025-W52", monday2026W10));
    EXPECT_FALSE(SeriesTable::isOver("2026-W11", monday2026W10));

    // One result gives at most 25 points, so larger totals are split over two keys of the same
    // rider: 49 becomes places 1 and 2, worth 25 + 24.
    const auto week = [](std::int64_t mine, std::int64_t theirs) {
        // Points as places: 26 - points.
        SeriesTable::Results r;
        r["me|1"] = placed(26 - std::min<std::int64_t>(mine, 25));
        if (mine > 25) r["me|2"] = placed(26 - (mine - 25));
        if (theirs > 0) r["you|1"] = placed(26 - std::min<std::int64_t>(theirs, 25));
        if (theirs > 25) r["you|2"] = placed(26 - (theirs - 25));
        return r;
    };
    // A tie (W06), a week on 0 points (W07) and the running week (W10) are not wins. The weeks are
    // listed out of order, yet the wins come back in week order.
    const std::map<std::string, SeriesTable::Results> bySeries{
        {"2026-W05", week(50, 49)},
        {"2026-W03", week(30, 10)},
        {"2026-W06", week(50, 50)},
        {"2026-W07", {{"me", placed(26)}, {"me|b", placed(40)}}}, // alone on 0 points
        {"2026-W08", week(2, 1)},
        {"2026-W10", week(50, 1)}, // still running
        {"2026-W09", {{"you", placed(1)}}},
    };
    EXPECT_EQ(SeriesTable::won("me", bySeries, monday2026W10),
              (std::vector<std::string>{"2026-W03", "2026-W05", "2026-W08"}));
    EXPECT_EQ(SeriesTable::won("you", bySeries, monday2026W10), (std::vector<std::string>{"2026-W09"}));
    // The rider is matched as given: a key with a tail is not cut down to "me".
    EXPECT_EQ(SeriesTable::won("me|1", bySeries, monday2026W10), std::vector<std::string>{});
    EXPECT_TRUE(SeriesTable::won("nobody", {}, monday2026W10).empty());
}

TEST(SeriesTable, NewYearFollowsTheISOWeekYear) {
    constexpr double newYear2027 = 1'798'761'600; // 2027-01-01 00:00 UTC, a Friday
    // An ISO week belongs to the year of its Thursday, here 2026-12-31, so the first days of
    // January can still be in week 53.
    EXPECT_EQ(EventCalendar::series(newYear2027), "2026-W53");
    // Without Python only this cross-check is left out; the checks after it still run.
    if (rovantest::hasProgram(rovantest::python)) {
        const auto theirs = rovantest::runWithInput(
            rovantest::python + " -c 'import datetime; y, w, _ = datetime.datetime.fromtimestamp(1798761600, "
                                "datetime.timezone.utc).isocalendar(); print(\"%04d-W%02d\" % (y, w))'",
            "");
        ASSERT_TRUE(theirs);
        EXPECT_EQ(*theirs, "2026-W53\n");
    }
    EXPECT_TRUE(SeriesTable::isOver("2026-W52", newYear2027));
    EXPECT_FALSE(SeriesTable::isOver("2026-W53", newYear2027));
}

} // namespace
