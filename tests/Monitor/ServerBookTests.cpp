/*
 * Checks the race book and the running server statistics in memory, then the two files that hold
 * them. The in-memory tests pass a clock time along with the wins and polls instead of reading the
 * machine's clock, and where the local date matters ZoneScope fixes the time zone first. The file
 * tests save through ServerFiles, let a Python script read the result as an outside program would,
 * and load it back; after that they feed in damaged and absent files. The small builders at the
 * top fill in complete wins and laps, so that a test states just the values it is about.
 */
#include "Monitor/ServerBook.hpp"

#include "RovanCore/Support/Format.hpp"
#include "RovanJSON/JSON.hpp"
#include "tests/Common/Subprocess.hpp"
#include "tests/Common/TempDir.hpp"
#include "tests/Monitor/RiderFixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using monitor::RaceBook;
using monitor::ServerFiles;
using monitor::ServerStats;
using Win = RaceBook::Win;
using Lap = RaceBook::Lap;

namespace {

// The machine's time zone set for one test and put back after it.
class ZoneScope {
public:
    // The old value is copied into a string before setenv, because the pointer from getenv may no
    // longer be valid once the environment changes. tzset makes the C library take up the new
    // zone; localtime_r, unlike localtime, need not do that by itself.
    explicit ZoneScope(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // Puts the environment back in the two ways it can have been: a former value is written again,
    // while a variable that was not set is removed, since an empty TZ is not the same as none. The
    // second tzset is needed for the same reason as the first.
    ~ZoneScope() {
        if (old_)
            ::setenv("TZ", old_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    // Empty when TZ was not set at all, which differs from TZ holding an empty string.
    std::optional<std::string> old_;
};

// 2026-12-16 12:00 UTC.
using rovantest::noon;

// A win with all its fields filled. The id decides whether two wins count as the same one, and a
// time of nullopt stands for a win without a time. The win's own moment is noon UTC in every case,
// whatever clock time a test later hands to add.
Win win(std::string id, std::optional<double> time) {
    Win w;
    w.id = std::move(id);
    w.kind = Win::Kind::kom;
    w.at = noon;
    w.event = "Tuesday hills";
    w.place = "Col";
    w.lap = 2;
    w.name = "Ana";
    w.flag = "🇵🇹";
    w.category = "B";
    w.time = time;
    return w;
}

// A lap with everything but rider and time held constant, so the order on a course comes from the
// time and from who was there first.
Lap lap(std::string name, double time) {
    Lap l;
    l.name = std::move(name);
    l.flag = "🇩🇪";
    l.category = "A";
    l.time = time;
    l.avgPower = 280;
    l.at = noon;
    return l;
}

// Gives count different keys, numbered from the given start: keys(199'999, 3) is k199999, k200000
// and k200001. Ranges that don't overlap therefore never share a key.
std::vector<std::string> keys(int from, int count) {
    std::vector<std::string> out;
    for (int i = from; i < from + count; ++i)
        out.push_back("k" + std::to_string(i));
    return out;
}

// The stream is a temporary, so the file is flushed and closed at the end of the statement and a
// load right after it sees the full text. Binary mode keeps the bytes as given.
void writeFile(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// Reads through stream buffer iterators, which don't skip white space as operator>> does, so the
// comparison is byte for byte.
std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

// Pairs of moments one second apart, on either side of a local midnight. In Kiritimati midnight
// falls at 10:00 UTC, so 1'797'415'200 is already the 17th there while UTC still has the 16th. The
// two Berlin midnights lie 1'774'821'600 - 1'774'738'800 = 82'800 seconds apart, which is 23
// hours; adding 86'400 to a day's start would miss the second one.
TEST(RaceBookDay, DayKeysFollowTheLocalCalendar) {
    struct Case {
        const char* zone;
        double at;
        const char* day;
    };
    const Case cases[] = {
        {"Pacific/Kiritimati", 1'797'415'199, "2026-12-16"}, // UTC+14
        {"Pacific/Kiritimati", 1'797'415'200, "2026-12-17"},
        {"America/St_Johns", 1'797'391'799, "2026-12-15"}, // UTC-3:30
        {"America/St_Johns", 1'797'391'800, "2026-12-16"},
        {"Europe/Berlin", 1'774'738'799, "2026-03-28"}, // the day clocks go forward: 23 hours
        {"Europe/Berlin", 1'774'738'800, "2026-03-29"},
        {"Europe/Berlin", 1'774'821'599, "2026-03-29"},
        {"Europe/Berlin", 1'774'821'600, "2026-03-30"},
    };
    for (const auto& c : cases) {
        // Made anew in each round, so the former zone is back before the next one is set.
        ZoneScope zone(c.zone);
        EXPECT_EQ(RaceBook::today(c.at), c.day) << c.zone << " " << c.at;
    }
}

TEST(RaceBookDay, TheFirstWinAfterLocalMidnightStartsANewDay) {
    ZoneScope zone("Pacific/Kiritimati");
    // 200 seconds before local midnight.
    RaceBook book = RaceBook::fresh(1'797'415'000);
    EXPECT_EQ(book.day, "2026-12-16");
    ASSERT_TRUE(book.add(win("1|race", 100), 1'797'415'000));
    book.add(lap("Ana", 90), "course");
    // Exactly local midnight. The day comes from the clock time given to add and not from the
    // win's own moment: both wins carry noon UTC, which is 02:00 on the 17th in this zone, so
    // going by that moment would have kept both in one day and left two wins.
    ASSERT_TRUE(book.add(win("2|race", 100), 1'797'415'200));
    EXPECT_EQ(book.day, "2026-12-17");
    ASSERT_EQ(book.wins.size(), 1u);
    EXPECT_EQ(book.wins[0].id, "2|race");
    EXPECT_EQ(book.laps["course"].size(), 1u); // laps never expire
}

// A win with a known id is taken only when both times are known and the new one is faster by more
// than a hair: 11.995 against 12.0 gains 0.005 s and is refused, 11.98 gains 0.02 s and is taken.
// A stored win without a time is not replaced by one with a time.
TEST(RaceBookWins, ARepeatedWinReplacesOnlyForAClearlyFasterTime) {
    struct Case {
        std::optional<double> stored;
        std::optional<double> offered;
        bool replaces;
    };
    const Case cases[] = {
        {12.0, 11.995, false},       {12.0, 11.98, true}, {12.0, std::nullopt, false},
        {std::nullopt, 11.0, false}, {12.0, 12.5, false},
    };
    for (const auto& c : cases) {
        RaceBook book = RaceBook::fresh(noon);
        // The result is not checked here, as this add just sets the scene.
        book.add(win("7|kom", c.stored), noon);
        book.add(win("8|race", 50), noon); // in front of the win looked at
        Win offered = win("7|kom", c.offered);
        offered.name = "Bea";
        EXPECT_EQ(book.add(offered, noon), c.replaces);
        ASSERT_EQ(book.wins.size(), 2u);
        // New wins go to the front, so the later 8|race is at index 0 and the win looked at is at
        // index 1. A replacement must not move it forward.
        EXPECT_EQ(book.wins[1].name, c.replaces ? "Bea" : "Ana"); // replaced in its place
        EXPECT_EQ(book.wins[1].time, c.replaces ? c.offered : c.stored);
    }
}

// Ids run from 0 to 500. The last add still returns true, as a full book drops its oldest win and
// does not refuse the new one: 0|race goes, 1|race becomes the last.
TEST(RaceBookWins, TheFiveHundredAndFirstWinPushesOutTheOldest) {
    RaceBook book = RaceBook::fresh(noon);
    for (int i = 0; i < 501; ++i)
        ASSERT_TRUE(book.add(win(std::to_string(i) + "|race", 1), noon));
    ASSERT_EQ(book.wins.size(), RaceBook::maxWins);
    EXPECT_EQ(book.wins.front().id, "500|race");
    EXPECT_EQ(book.wins.back().id, "1|race");
}

// The return value is the place counted from 1, or nullopt when the list is left as it was. After
// Ana and Bea on 20.001, R0 to R7 with 30 to 37 seconds take places 3 to 10 and fill the list.
TEST(RaceBookLaps, PlacesAreKeptAmongTheTenFastest) {
    RaceBook book;
    EXPECT_EQ(book.add(lap("Ana", 20.0), "c"), std::nullopt); // 20 s exactly is refused
    EXPECT_EQ(book.add(lap("Ana", 20.001), "c"), 1);
    EXPECT_EQ(book.add(lap("Ana", 20.009), "c"), std::nullopt); // the same lap reported again
    EXPECT_EQ(book.add(lap("Bea", 20.001), "c"), 2);            // equal time: after the older
    EXPECT_EQ(book.laps["c"][1].name, "Bea");
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(book.add(lap("R" + std::to_string(i), 30 + i), "c"), 3 + i);
    const auto before = book.laps["c"];
    EXPECT_EQ(book.add(lap("Slow", 99), "c"), std::nullopt); // eleventh
    EXPECT_EQ(book.laps["c"], before);
    // 25 s goes in behind the two at 20.001 and pushes the others down one, so R7 falls off the
    // end and R6 is last.
    EXPECT_EQ(book.add(lap("Fast", 25), "c"), 3);
    EXPECT_EQ(book.laps["c"].size(), RaceBook::lapsPerCourse);
    EXPECT_EQ(book.laps["c"].back().name, "R6");
    // NaN compares false with everything, so it would slip past a plain check for too short a time
    // and upset the sorted order.
    EXPECT_EQ(book.add(lap("Ana", std::nan("")), "c"), std::nullopt);
}

// A tally's values are, in order, bytes, rider seconds, relay seconds and peak. A poll of 3
// seconds with 4 riders relayed adds 3 relay seconds and 3 × 4 = 12 rider seconds. The zone is
// fixed because the later polls have to fall on the next local day.
TEST(ServerStatsPolls, PollsAddUpAndANewDayStartsToday) {
    ZoneScope zone("UTC");
    ServerStats stats = ServerStats::fresh(noon);
    stats.add(3, 1000, 4, {"a", "b"}, noon);
    stats.add(std::numeric_limits<double>::infinity(), 500, 6, {"c"}, noon); // bytes and peak only
    stats.add(-2, -7, -1, {}, noon);                                         // adds nothing
    const ServerStats::Tally expected{1500, 12, 3, 6};
    EXPECT_EQ(stats.all, expected);
    EXPECT_EQ(stats.today, expected);

    // One day later: today's tally starts again with this poll alone, 2 seconds with 1 rider,
    // while the all-time one goes on from 1500 to 1510 bytes and keeps its peak of 6.
    stats.add(2, 10, 1, {"d"}, noon + 86'400);
    EXPECT_EQ(stats.day, "2026-12-17");
    EXPECT_EQ(stats.today, (ServerStats::Tally{10, 2, 2, 1}));
    EXPECT_EQ(stats.all, (ServerStats::Tally{1510, 14, 5, 6}));
    EXPECT_EQ(stats.seenToday, (std::set<std::string>{"d"}));
    EXPECT_EQ(stats.seenEver.size(), 4u);

    // Negative values read from a file count as zero; a sum past the range stops at its top.
    stats.all = {-5, -1, -1, -3};
    // One below the largest value, so adding 10 bytes would overflow a signed integer, which is
    // undefined behaviour in C++.
    stats.today.bytes = std::numeric_limits<std::int64_t>::max() - 1;
    stats.add(1, 10, 2, {}, noon + 86'400);
    EXPECT_EQ(stats.all, (ServerStats::Tally{10, 2, 1, 2}));
    EXPECT_EQ(stats.today.bytes, std::numeric_limits<std::int64_t>::max());
}

// The limit is looked at before a poll's keys go in, not between them. With 199'999 keys the set
// still takes a batch of three and ends at 200'002, a little over; the next batch then finds it
// full and adds nothing.
TEST(ServerStatsPolls, TheAllTimeSetStopsGrowingAtItsLimit) {
    ServerStats stats = ServerStats::fresh(noon);
    stats.add(1, 0, 0, keys(0, 199'999), noon);
    stats.add(1, 0, 0, keys(199'999, 3), noon);
    EXPECT_EQ(stats.seenEver.size(), 200'002u);
    stats.add(1, 0, 0, keys(300'000, 2), noon);
    EXPECT_EQ(stats.seenEver.size(), 200'002u);
    EXPECT_EQ(stats.seenToday.size(), 200'002u); // the day's set stops at its own limit
}

// Rounding to whole seconds comes first, so 59.5 becomes 60 and reads as a minute. From there on,
// leftovers are cut off: 3599 is 59 min, and 3659 is 1 h, with the zero minutes left out.
TEST(FormatSpan, DurationsInShortText) {
    const std::pair<double, const char*> cases[] = {
        {0, "0 s"},    {59.4, "59 s"},      {59.5, "1 min"},     {3599, "59 min"},
        {3659, "1 h"}, {3660, "1 h 1 min"}, {7325, "2 h 2 min"}, {-4.6, "-5 s"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(rovancore::Format::span(seconds), text) << seconds;
}

// Pins the names and forms in the files from outside, with Python's own JSON reader, since a round
// trip through the program's code alone would not notice a renamed field.
TEST(ServerFilesFormat, BooksWriteTheFieldsAndDatesOtherReadersExpect) {
    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "python3 missing";
    rovantest::TempDir dir;
    RaceBook book = RaceBook::fresh(noon);
    book.add(win("9|kom", 61.5), noon);
    Win race = win("9|race", std::nullopt);
    race.kind = Win::Kind::race;
    // Without a lap and a time the two fields are missing from the written object, not null.
    race.lap.reset();
    race.bot = true;
    book.add(race, noon);
    Lap l = lap("Ana", 95.25);
    // Set to false on purpose: it is written as false, while the first win, whose bot is left
    // alone, has no such field.
    l.bot = false;
    book.add(l, "route-1");
    ServerFiles::save(dir.path / ServerFiles::bookName, book.json(), {});

    // The file counts seconds from the start of 2001, so this start is written as 1000.5.
    ServerStats stats = ServerStats::fresh(978'307'200 + 1000.5); // 1000.5 s after 2001 began
    stats.add(3, 4096, 2, {"00112233aabbccdd"}, noon);
    ServerFiles::save(dir.path / ServerFiles::statsName, stats.json(), {});

    const std::string script = R"(
import json, sys
b = json.load(open(sys.argv[1])); s = json.load(open(sys.argv[2]))
w0, w1 = b["wins"]
print(sorted(b), sorted(w0), sorted(w1), w0["kind"], w0["bot"], w1["lap"], w1["time"])
l = b["laps"]["route-1"][0]
print(sorted(l), l["time"], l["avgPower"], l["bot"])
print(sorted(s), s["since"], sorted(s["all"].items()), s["seenEver"], s["today"]["bytes"])
)";
    // The lone dash makes Python read the script from standard input, which leaves the two paths
    // as argv[1] and argv[2]. The names are spelled out here so that a change to bookName or
    // statsName shows up.
    const auto out =
        rovantest::runWithInput(rovantest::python + " - " + (dir.path / "records.json").string() + " " +
                                    (dir.path / "server-stats.json").string(),
                                script);
    ASSERT_TRUE(out);
    EXPECT_EQ(
        *out,
        "['day', 'laps', 'wins'] ['at', 'bot', 'category', 'event', 'flag', 'id', 'kind', 'name', 'place'] "
        "['at', 'category', 'event', 'flag', 'id', 'kind', 'lap', 'name', 'place', 'time'] race True 2 61.5\n"
        "['at', 'avgPower', 'bot', 'category', 'flag', 'name', 'time'] 95.25 280 False\n"
        "['all', 'day', 'seenEver', 'seenToday', 'since', 'today'] 1000.5 "
        "[('bytes', 4096), ('peak', 2), ('relaySeconds', 3), ('riderSeconds', 6)] ['00112233aabbccdd'] "
        "4096\n");

    std::vector<std::string> lines;
    auto loadedBook =
        ServerFiles::loadBook(dir.path, [&](std::string_view line) { lines.emplace_back(line); });
    auto loadedStats =
        ServerFiles::loadStats(dir.path, [&](std::string_view line) { lines.emplace_back(line); });
    ASSERT_TRUE(loadedBook.value && loadedStats.value);
    EXPECT_EQ(*loadedBook.value, book);
    EXPECT_EQ(*loadedStats.value, stats);
    EXPECT_TRUE(lines.empty());
}

// A field that is needed must be there with the right type, or the whole file is refused; a field
// the reader doesn't know is passed over. The win text has no lap, time or bot and still reads, so
// those may be absent.
TEST(ServerFilesFormat, ReadingIsStrictAboutPresenceAndLenientAboutExtras) {
    const std::string lapText =
        R"({"name":"A","flag":"","category":"","time":30,"avgPower":200,"at":1,"extra":[1]})";
    const std::string winText =
        R"({"id":"1|race","kind":"race","at":1,"event":"E","place":"P","name":"N","flag":"","category":""})";
    struct Case {
        std::string text;
        bool reads;
    };
    const Case cases[] = {
        {R"({"laps":{"c":[)" + lapText + R"(]},"day":"2026-12-16","wins":[)" + winText + R"(],"more":1})",
         true},
        {R"({"laps":{},"day":"2026-12-16","wins":[{"id":"1","kind":"tt","at":1,"event":"E","place":"P","name":"N","flag":"","category":""}]})",
         false},                                      // a kind of win no one knows
        {R"({"laps":{},"day":"2026-12-16"})", false}, // no wins
        {R"({"laps":{"c":[{"name":"A","flag":"","category":"","time":30,"at":1}]},"day":"d","wins":[]})",
         false},
        {R"({"laps":[],"day":"d","wins":[]})", false},
        {R"({"laps":{},"day":7,"wins":[]})", false},
        {"not json", false},
    };
    for (const auto& c : cases) {
        // A new directory for each text, so the single file found at the end can come from this
        // round alone.
        rovantest::TempDir dir;
        writeFile(dir.path / "records.json", c.text);
        std::vector<std::string> lines;
        auto loaded =
            ServerFiles::loadBook(dir.path, [&](std::string_view line) { lines.emplace_back(line); });
        EXPECT_EQ(loaded.value.has_value(), c.reads) << c.text;
        // Holds for refused files too: once the bad file is out of the way, a new one may be
        // written under its name.
        EXPECT_TRUE(loaded.writable);
        if (c.reads) continue;
        // The bad file is kept aside, with its bytes, and said so.
        EXPECT_FALSE(std::filesystem::exists(dir.path / "records.json"));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("records.json"), std::string::npos);
        int aside = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
            EXPECT_NE(entry.path().filename().string().find("records.json.bad-"), std::string::npos);
            EXPECT_EQ(readFile(entry.path()), c.text);
            ++aside;
        }
        EXPECT_EQ(aside, 1);
    }
}

// An absent file is the normal state of a first start, so it gives no value and no message, and
// saving stays allowed.
TEST(ServerFilesFormat, AMissingFileStartsFreshWithoutALine) {
    rovantest::TempDir dir;
    std::vector<std::string> lines;
    auto loaded = ServerFiles::loadStats(dir.path, [&](std::string_view line) { lines.emplace_back(line); });
    EXPECT_FALSE(loaded.value);
    EXPECT_TRUE(loaded.writable);
    EXPECT_TRUE(lines.empty());
}
