// The records board apart from the toolkit: which wins show today and how, and the lap records by
// map and course.
#include "Monitor/RecordsBoard.hpp"
#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"

#include "tests/Monitor/RiderFixtures.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <regex>
#include <string>
#include <vector>

using monitor::NamedColour;
using monitor::RaceBook;
using monitor::RecordsBoard;
using WinKind = RaceBook::Win::Kind;

namespace {

// 2026-12-16 12:00 UTC.
using rovantest::noon;

// The fixture packs: "harbour" (Harbour: harbour-crit, harbour-coast), "uplands" (Uplands:
// uplands-short, uplands-long, uplands-climb), "old-town" (Old Town: old-town-loop).
class RecordsBoardTest : public testing::Test {
protected:
    // Runs once, ahead of the first test of the suite, so the course ids used below, such as
    // uplands-climb, can be resolved to maps and names.
    static void SetUpTestSuite() { rovantest::loadFixturePacks(); }

    // Pins the present to noon and swaps the clock text for whole seconds behind "at ", so the
    // expected strings depend on neither the real time nor a time zone.
    static RecordsBoard make(const RaceBook& book) {
        return RecordsBoard::make(book, noon,
                                  [](double at) { return "at " + std::to_string(std::int64_t(at)); });
    }
};

// A win one minute before noon. Both event and place are filled for every kind, which lets the row
// test show which of the two each kind puts first.
RaceBook::Win win(std::string id, WinKind kind) {
    RaceBook::Win w;
    w.id = std::move(id);
    w.kind = kind;
    w.at = noon - 60;
    w.event = "Harbour Crit Race";
    w.place = "Lighthouse KOM";
    w.name = "Ana";
    w.flag = "🇫🇷";
    return w;
}

// The values are given by position, so their order must follow the fields of Lap. The 245 comes
// out as "245 W" in a row.
RaceBook::Lap lap(std::string name, double time) {
    return {std::move(name), "🇳🇴", "B", time, 245, noon - 3600, std::nullopt};
}

TEST_F(RecordsBoardTest, TodaysWinnersOnlyOfTodayAndAtMostSixty) {
    RaceBook book;
    // 86'400 seconds is one day, so the book is dated yesterday while each win is still stamped
    // noon - 60. The wins stay hidden all the same: the day of the book decides, not the time of
    // the win.
    book.day = RaceBook::today(noon - 86'400);
    // 75 is 15 over the limit of 60, and the index in each id tells which end is cut: 0 to 59
    // stay, 60 to 74 go.
    for (int i = 0; i < 75; ++i)
        book.wins.push_back(win(std::to_string(i) + "|race", WinKind::race));
    EXPECT_TRUE(make(book).wins.empty()) << "yesterday's wins are not today's";

    book.day = RaceBook::today(noon);
    const auto board = make(book);
    // Stops the test on a wrong size, because front() and back() on an empty vector are undefined.
    ASSERT_EQ(board.wins.size(), 60u);
    EXPECT_EQ(board.wins.front().id, "0|race");
    EXPECT_EQ(board.wins.back().id, "59|race");
}

TEST_F(RecordsBoardTest, WinRowsByKind) {
    RaceBook book;
    book.day = RaceBook::today(noon);
    auto race = win("1|race", WinKind::race);
    // 3725.4 s is 3600 + 120 + 5.4, shown as 1:02:05 without the fraction.
    race.time = 3725.4;
    race.category = "A";
    auto slow = win("2|race", WinKind::race); // no time
    auto summit = win("3|kom", WinKind::kom);
    summit.lap = 3;
    summit.time = 300; // only a race shows its time
    auto sprint = win("4|sprint", WinKind::sprint);
    sprint.place = "Quay Sprint";
    sprint.bot = true;
    // With no flag the who column must be the bare name, without a leading space.
    sprint.flag.clear();
    book.wins = {race, slow, summit, sprint};

    const auto wins = make(book).wins;
    ASSERT_EQ(wins.size(), 4u);
    // Compares the whole row at once. For a race the event name takes the main column, so the
    // event column stays empty and the place, "Lighthouse KOM", appears nowhere. A summit or
    // sprint has its place there and keeps the event beside it.
    EXPECT_EQ(wins[0], (RecordsBoard::WinRow{"1|race", "at " + std::to_string(std::int64_t(noon - 60)),
                                             "trophy.fill", NamedColour::yellow, "Harbour Crit Race", "",
                                             "🇫🇷 Ana", false, "A", "1:02:05"}));
    EXPECT_EQ(wins[1].result, "") << "no time, an empty column";
    EXPECT_EQ(wins[2].symbol, "mountain.2.fill");
    EXPECT_EQ(wins[2].colour, NamedColour::pink);
    EXPECT_EQ(wins[2].what, "Lighthouse KOM \u00B7 lap 3");
    EXPECT_EQ(wins[2].event, "Harbour Crit Race");
    EXPECT_EQ(wins[2].result, "");
    EXPECT_EQ(wins[2].category, "") << "an empty category shows nothing";
    EXPECT_EQ(wins[3].symbol, "bolt.fill");
    EXPECT_EQ(wins[3].colour, NamedColour::green);
    EXPECT_EQ(wins[3].what, "Quay Sprint") << "no lap number: the place alone";
    EXPECT_EQ(wins[3].who, "Ana");
    EXPECT_TRUE(wins[3].bot);
}

TEST_F(RecordsBoardTest, LapRecordsByMapWithTheFiveFastestOfEachCourse) {
    RaceBook book;
    EXPECT_TRUE(make(book).groups.empty()) << "no laps seen yet";
    book.laps["not-a-course"] = {lap("Ghost", 600)};
    EXPECT_TRUE(make(book).groups.empty()) << "laps of unlisted ids never show";
    // The key now exists with no laps behind it, which must count the same as a missing key.
    book.laps["uplands-climb"] = {};
    EXPECT_TRUE(make(book).groups.empty()) << "an empty list is no course with laps";

    // Seven laps of 600 to 606 s, added fastest first. Five rows are expected, so the laps of 605
    // and 606 s drop out.
    for (int i = 0; i < 7; ++i)
        book.laps["uplands-climb"].push_back(lap("Rider " + std::to_string(i), 600 + i));
    // 1234.5 s is 20 min 34.5 s, and the half second rounds up to 20:35.
    book.laps["uplands-short"] = {lap("Ana", 1234.5)};
    book.laps["uplands-short"][0].bot = true;
    book.laps["uplands-short"][0].category.clear();
    book.laps["old-town-loop"] = {lap("Dai", 700)};

    const auto groups = make(book).groups;
    // Harbour has no laps and gets no group, and the unlisted id still in the book adds none
    // either.
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].id, "uplands");
    EXPECT_EQ(groups[0].name, "Uplands");
    // Uplands has three courses and uplands-long has no laps, hence 2 of 3. Old Town, with laps on
    // its one course, gets the short form "1 course".
    EXPECT_EQ(groups[0].count, "laps on 2 of its 3 courses");
    ASSERT_EQ(groups[0].cards.size(), 2u);
    // Sorting by id would put uplands-climb ahead of uplands-short, so this tells the order of the
    // map from an alphabetical one.
    EXPECT_EQ(groups[0].cards[0].name, "Moor Loop") << "the map's own course order";
    EXPECT_EQ(groups[1].name, "Old Town");
    EXPECT_EQ(groups[1].count, "1 course");

    const auto& climb = groups[0].cards[1];
    EXPECT_EQ(climb.id, "uplands-climb");
    ASSERT_EQ(climb.laps.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(climb.laps[i].place, std::to_string(i + 1));
        EXPECT_EQ(climb.laps[i].first, i == 0);
    }
    // The row takes its id from the lap itself, not from its place in the list.
    EXPECT_EQ(climb.laps[0], (RecordsBoard::LapRow{book.laps["uplands-climb"][0].id(), "1", true,
                                                   "🇳🇴 Rider 0", false, "B", "245 W", "10:00"}));
    const auto& loop = groups[0].cards[0].laps.at(0);
    EXPECT_TRUE(loop.bot);
    EXPECT_EQ(loop.category, "");
    EXPECT_EQ(loop.time, "20:35");
}

TEST_F(RecordsBoardTest, LapLengthWithAPointInEveryLocale) {
    RaceBook book;
    book.laps["harbour-coast"] = {lap("Ana", 900)};
    // The reference length is worked out before the locale changes.
    const double metres = rovancore::MapLap::of(*rovancore::MapLibrary::find("harbour-coast"))->length();
    // A null locale only asks for the current one. The answer is copied into a string because a
    // later setlocale call may overwrite the buffer it points to.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // A failed setlocale leaves the locale as it was, so skipping here needs no restore.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
    const std::string length = make(book).groups.at(0).cards.at(0).length;
    // Restored before the checks: a failed ASSERT returns at once and would leave the decimal
    // comma on for the tests that follow.
    std::setlocale(LC_ALL, previous.c_str());
    std::smatch match;
    ASSERT_TRUE(std::regex_match(length, match, std::regex(R"((\d+)\.(\d) km)"))) << length;
    // Whole kilometres and the tenth are parsed apart, so stod never meets a decimal point. One
    // decimal may be off by half a tenth: 12.34 km shown as 12.3 differs by 0.04.
    EXPECT_NEAR(std::stod(match[1].str()) + std::stod(match[2].str()) / 10, metres / 1000, 0.05);
}

} // namespace
