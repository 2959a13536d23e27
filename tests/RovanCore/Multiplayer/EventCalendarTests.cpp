/*
 * Checks how the calendar turns seconds into half-hour slots and week codes, turns kilometres into
 * laps, and lists the maps it offers. Most tests run on a fixture that loads the fixture packs and
 * clears downloaded maps before and after, because the map library is shared by the whole process.
 * Times are seconds since 1970 in UTC, mostly counted from one fixed midnight. The last test needs
 * packs with other calendar lists, so it does its work in a child process and reports through the
 * exit code.
 */
#include "RovanCore/Multiplayer/EventCalendar.hpp"

#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Maps/BuiltInPacks.hpp"
#include "tests/Common/SourceDir.hpp"
#include "tests/RovanCore/Maps/FixturePacks.hpp"
#include "tests/RovanCore/Multiplayer/ResizedRoute.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

using namespace rovancore;

namespace {

// Midnight UTC, 20,454 whole days of 86,400 s after the epoch. It is therefore also the start of a
// half-hour slot, which the slot test relies on.
constexpr double newYear2026 = 1767225600; // a Thursday, in 2026-W01

class EventCalendarTest : public testing::Test {
protected:
    // Downloaded maps outlive a test in the shared library, so they are removed here as well as in
    // `TearDown`. A map left behind would change the lists that `MapLists` compares.
    void SetUp() override {
        rovantest::loadFixturePacks();
        MapLibrary::removeDownloaded();
    }
    void TearDown() override { MapLibrary::removeDownloaded(); }
};

using rovantest::resized;

TEST_F(EventCalendarTest, Slots) {
    // A slot lasts 1800 s and includes its first instant but not its last. Times before the epoch
    // round down, so -0.1 belongs to slot -1; cutting towards zero would put it in slot 0 along
    // with the half hour after.
    EXPECT_EQ(EventCalendar::slotOf(0), 0);
    EXPECT_EQ(EventCalendar::slotOf(1799.9), 0);
    EXPECT_EQ(EventCalendar::slotOf(1800), 1);
    EXPECT_EQ(EventCalendar::slotOf(-0.1), -1);
    EXPECT_EQ(EventCalendar::slotStart(EventCalendar::slotOf(newYear2026 + 1000)), newYear2026);

    // 19:00 UTC. The series slot covers the 60 s from then on, with its end excluded, and the
    // check 400 days earlier shows that the time of day decides, not the date.
    const double seven = newYear2026 + 19 * 3600;
    EXPECT_TRUE(EventCalendar::isSeriesSlot(seven));
    EXPECT_TRUE(EventCalendar::isSeriesSlot(seven + 59.9));
    EXPECT_FALSE(EventCalendar::isSeriesSlot(seven + 60));
    EXPECT_FALSE(EventCalendar::isSeriesSlot(seven - 1));
    EXPECT_TRUE(EventCalendar::isSeriesSlot(seven - 86'400 * 400));
}

TEST_F(EventCalendarTest, SeriesCodes) {
    // Weeks run from Monday and take the year that holds their Thursday. 2026-01-01 is a Thursday,
    // so its week is the first of 2026, while four days earlier is Sunday 2025-12-28, still in
    // week 52 of 2025.
    EXPECT_EQ(EventCalendar::series(newYear2026), "2026-W01");
    EXPECT_EQ(EventCalendar::series(newYear2026 - 4 * 86'400), "2025-W52");
    EXPECT_EQ(EventCalendar::series(-86'400.0 * 3), "1970-W01") << "Monday 1969-12-29";
    // One second before that Monday, so the week and its year both change exactly at midnight,
    // before the epoch too.
    EXPECT_EQ(EventCalendar::series(-86'400.0 * 3 - 1), "1969-W52");

    const double wednesday = newYear2026 + 6 * 86'400; // 2026-W02
    struct Case {
        const char* code;
        std::int64_t weeks;
        bool recent;
    };
    // `weeks` says how many weeks back still count, and the coming week counts as well. Seen from
    // W02, 0 accepts W02 and W03, 1 adds W01, 2 adds 2025-W52, and -1 leaves W03 alone. W04 is too
    // far ahead whatever the value, and a code without its two-digit week is refused.
    const Case cases[] = {
        {"2026-W03", -1, true}, {"2026-W02", -1, false}, {"2026-W03", 0, true},  {"2026-W02", 0, true},
        {"2026-W01", 0, false}, {"2026-W01", 1, true},   {"2025-W52", 1, false}, {"2025-W52", 2, true},
        {"2026-W04", 5, false}, {"2026-W2", 3, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EventCalendar::isRecentSeries(c.code, wednesday, c.weeks), c.recent)
            << c.code << " " << c.weeks;
    // With -2 the oldest accepted week would lie after the newest, so the call throws instead of
    // answering false.
    EXPECT_THROW(EventCalendar::isRecentSeries("2026-W02", wednesday, -2), std::invalid_argument);
}

TEST_F(EventCalendarTest, RacesByDistance) {
    MapLibrary::addDownloaded({resized("six@0a0a0a0a0a0a", 140, 6000)}, std::nullopt, std::nullopt);
    // The built lap may differ from the 6000 m asked for, so the cases below use the measured
    // length. The assertion stops the test if the lap is too far off for the expected counts to
    // hold.
    ASSERT_NEAR(MapLap::of(MapLibrary::find("six@0a0a0a0a0a0a"))->length(), 6000, 200);
    const double six = MapLap::of(MapLibrary::find("six@0a0a0a0a0a0a"))->length();
    const double crit = MapLap::of(MapLibrary::find("harbour-crit"))->length();
    // The crit cases expect a short lap to be raised to five laps, so the fixture's lap has to be
    // a short one.
    ASSERT_LT(crit, 5000);

    struct Case {
        RideMode mode;
        const char* map;
        double km;
        std::int64_t laps;
    };
    // Laps are the distance divided by the lap, rounded, then raised to the mode's minimum. A crit
    // of four short laps becomes five, but seven stay seven. An elimination over 5 km on the 10 km
    // default lap gives 0.5, which rounds to 1 and is raised to 2.
    const Case cases[] = {
        {RideMode::scratch, "nowhere", 20, 2},          // the 10 km default lap
        {RideMode::scratch, "six@0a0a0a0a0a0a", 20, 3}, // 3.33
        {RideMode::scratch, "six@0a0a0a0a0a0a", six * 3.6 / 1000, 4},
        {RideMode::scratch, "nowhere", 25, 3}, // 2.5 rounds away from zero
        {RideMode::scratch, "nowhere", 1, 1},  // at least one
        {RideMode::crit, "harbour-crit", crit * 4 / 1000, 5},
        {RideMode::crit, "harbour-crit", crit * 7 / 1000, 7},
        {RideMode::crit, "six@0a0a0a0a0a0a", 6, 1}, // a long lap is not raised
        {RideMode::elimination, "nowhere", 5, 2},
        {RideMode::elimination, "nowhere", 40, 4},
    };
    for (const Case& c : cases) {
        const EventSpec event = EventCalendar::race(c.mode, c.map, c.km, newYear2026);
        // The whole event is compared, so a race that came back with a nonce, a series or any
        // other mark set would fail too.
        EXPECT_EQ(event, EventSpec(c.mode, c.map, c.laps, newYear2026))
            << event.identityText() << " for " << c.km << " km";
    }
    // A social ride is measured in time: its laps are 0 and the 60 goes into the minutes.
    EXPECT_EQ(EventCalendar::social(RideMode::groupRide, "harbour-crit", 60, newYear2026),
              EventSpec(RideMode::groupRide, "harbour-crit", 0, newYear2026, 60));
}

TEST_F(EventCalendarTest, MapLists) {
    const auto& index = BuiltInPacks::index();
    EXPECT_EQ(EventCalendar::tourMaps(), index.calendarTour);
    EXPECT_EQ(EventCalendar::homeMaps(), index.calendarHome);
    EXPECT_EQ(EventCalendar::touringMaps(), index.calendarTour);
    // The expected order is the home list, then the tour list, then the multiplayer maps neither
    // one names. Only that last group is checked for repeats.
    std::vector<std::string> all = index.calendarHome;
    all.insert(all.end(), index.calendarTour.begin(), index.calendarTour.end());
    for (const auto& id : MapLibrary::multiplayerIDs())
        if (std::find(all.begin(), all.end(), id) == all.end()) all.push_back(id);
    EXPECT_EQ(EventCalendar::maps(), all);
}

// Lists naming maps this program lacks: a process of its own loads packs whose calendar lists hold
// no built-in route, then registers downloaded maps inside and outside the network range.
TEST(EventCalendarLists, KeepOnlyMapsRiddenWithOthers) {
    // In this style the child runs the test binary afresh instead of continuing a fork, so packs
    // loaded by earlier tests are not carried into it. The test also uses no fixture, whose
    // `SetUp` would load the fixture packs first.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A failed gtest check inside the child would not reach the parent, so a mismatch prints the
    // list and leaves with code 1. Code 2 stands for packs that did not load.
    const auto expect = [](const std::vector<std::string>& got, const std::vector<std::string>& wanted,
                           const char* what) {
        if (got == wanted) return;
        std::string text;
        for (const auto& id : got)
            text += id + " ";
        std::fprintf(stderr, "%s: %s\n", what, text.c_str());
        std::_Exit(1);
    };
    // `tourMaps` returns the list as written, even "gone", while the other lists hold only known
    // maps. With none of the listed ones known, home falls back to the first two maps and touring
    // to all three. Once far-140 is registered, home is that map alone and it leads the full list;
    // near-60, registered in the same call, appears in neither.
    EXPECT_EXIT(
        {
            BuiltInPacks::Search search;
            search.chosen =
                std::filesystem::path(rovantest::sourceDir()) / "tests/RovanCore/Multiplayer/CalendarMaps";
            search.workingDirectory = "/";
            if (BuiltInPacks::load(search)) std::_Exit(2);
            expect(EventCalendar::tourMaps(), {"gone"}, "tour as listed");
            expect(EventCalendar::homeMaps(), {"square-a", "square-b"}, "home: the first two");
            expect(EventCalendar::touringMaps(), {"square-a", "square-b", "square-c"}, "touring: all");
            expect(EventCalendar::maps(), {"square-a", "square-b", "square-c"}, "maps");

            MapLibrary::addDownloaded({resized("far-140", 140, 6000), resized("near-60", 60, 6000)},
                                      std::nullopt, std::nullopt);
            expect(EventCalendar::homeMaps(), {"far-140"}, "home with a downloaded map");
            expect(EventCalendar::maps(), {"far-140", "square-a", "square-b", "square-c"}, "maps with it");
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
