/*
 * Checks how a raw entry from the status file becomes a special event, and what is said when it
 * can't. Most tests start from one valid entry, change a field or two and compare the exact
 * message or the stored result. Further tests cover whole lists, with duplicates, a limit on
 * entries and escaped problem lines, and compare the date parser with Python's. The last one needs
 * maps of known length, which its fixture installs, and follows a special from a distance to laps
 * and on to a calendar event.
 */
#include "RovanCore/Multiplayer/Specials.hpp"

#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Multiplayer/EventCalendar.hpp"
#include "RovanCore/Multiplayer/Events.hpp"
#include "tests/Common/SourceDir.hpp"
#include "tests/Common/Subprocess.hpp"
#include "tests/RovanCore/Maps/FixturePacks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

using namespace rovancore;
using Raw = SpecialEvent::Raw;

namespace {

constexpr double nov21at14 = 1795269600; // 2026-11-21T14:00:00Z

// The order and spelling are part of the message. "ghost" is missing because a special can't use
// it.
const std::string modeNames =
    "chase, crit, elimination, freeRide, groupRide, groupWorkout, hillClimb, points, scratch, timeTrial";

// Passes every check as it stands, so a refusal in a test comes from what that test changed.
Raw valid() {
    Raw raw;
    raw.id = "gp-2026-11";
    raw.title = "Grand Prix";
    raw.start = "2026-11-21T14:00:00Z";
    raw.ride = "scratch";
    raw.map = "harbour-crit";
    raw.laps = 5;
    return raw;
}

// Works on a fresh copy each time, so table rows can't affect one another.
template <class Change> Raw with(Change change) {
    Raw raw = valid();
    change(raw);
    return raw;
}

// An accepted entry gives a plain word, which lets a table compare good and bad rows in the same
// way.
std::string problemOf(const Raw& raw) {
    const auto made = SpecialEvent::make(raw);
    if (const auto* problem = std::get_if<SpecialEvent::Problem>(&made)) return problem->message;
    return "accepted";
}

// For entries that are meant to be good: a refusal throws its message, which fails the test with
// the reason.
SpecialEvent made(const Raw& raw) {
    auto result = SpecialEvent::make(raw);
    if (auto* problem = std::get_if<SpecialEvent::Problem>(&result))
        throw std::runtime_error(problem->message);
    return std::get<SpecialEvent>(result);
}

// The points trace the same unit square whatever the length; the single flat leg carries the
// metres that the lap counts are worked out from.
RouteDesign flatLap(std::string id, std::int64_t index, double metres) {
    RouteDesign d;
    d.id = std::move(id);
    d.name = "Square";
    d.index = index;
    d.isLoop = true;
    d.points = {{0, 0}, {0.5, 0}, {1, 0}, {1, 0.5}, {1, 1}, {0.5, 1}, {0, 1}, {0, 0.5}};
    d.legs = {RouteDesign::Leg::flat(metres, 0)};
    return d;
}

// The map library is shared by the whole process, so the test laps are taken out again afterwards.
// The ids name the length in metres.
class SpecialsTest : public testing::Test {
protected:
    void SetUp() override {
        rovantest::loadFixturePacks();
        // Clears downloads left by anything that ran earlier before adding these three.
        MapLibrary::removeDownloaded();
        MapLibrary::addDownloaded({flatLap("lap-2000", 130, 2000), flatLap("lap-4000", 131, 4000),
                                   flatLap("lap-10000", 132, 10'000)},
                                  std::nullopt, std::nullopt);
    }
    void TearDown() override { MapLibrary::removeDownloaded(); }
};

} // namespace

// Each row breaks one rule, or two where the order of checks matters, and sits next to a row just
// inside the limit where there is one: 48 and 49 characters, 240 and 241. The texts must match
// exactly, because they are what the writer of a status file gets to see.
TEST(SpecialEvent, EveryCheckWithItsMessage) {
    const std::string idMessage =
        "needs an id of lowercase letters, digits and single hyphens, like \"london-gp-2026-11\"";
    const std::string startMessage = "start isn't a date and time like \"2026-11-21T14:00:00Z\"";
    struct Case {
        const char* what;
        Raw raw;
        std::string problem;
    } cases[] = {
        {"valid", valid(), "accepted"},
        {"capitals", with([](Raw& r) { r.id = "London-GP"; }), idMessage},
        {"double hyphen", with([](Raw& r) { r.id = "gp--1"; }), idMessage},
        {"leading hyphen", with([](Raw& r) { r.id = "-gp"; }), idMessage},
        {"trailing hyphen", with([](Raw& r) { r.id = "gp-"; }), idMessage},
        {"49 characters", with([](Raw& r) { r.id = std::string(49, 'a'); }), idMessage},
        {"48 characters", with([](Raw& r) { r.id = std::string(48, 'a'); }), "accepted"},
        {"no id", with([](Raw& r) { r.id.reset(); }), idMessage},
        {"blank id", with([](Raw& r) { r.id = " \t "; }), idMessage},
        {"id with a line break", with([](Raw& r) { r.id = "gp\n"; }), idMessage},
        {"title of 41", with([](Raw& r) { r.title = std::string(41, 'x'); }),
         "needs a title of up to 40 characters"},
        {"title of 40 characters in 80 code points", with([](Raw& r) {
             // An "e" followed by a combining accent is one character to a reader but two code
             // points and 3 bytes. The title is 120 bytes long and still passes, so the limit must
             // count whole characters.
             r.title = "";
             for (int i = 0; i < 40; ++i)
                 *r.title += "e\u0301";
         }),
         "accepted"},
        {"no title", with([](Raw& r) { r.title.reset(); }), "needs a title of up to 40 characters"},
        {"blank title", with([](Raw& r) { r.title = "\n \r\n"; }), "needs a title of up to 40 characters"},
        {"about of 241", with([](Raw& r) { r.about = std::string(241, 'x'); }),
         "about is longer than 240 characters"},
        {"about of 240", with([](Raw& r) { r.about = std::string(240, 'x'); }), "accepted"},
        {"no zone", with([](Raw& r) { r.start = "2026-11-21T14:00"; }), startMessage},
        {"no start", with([](Raw& r) { r.start.reset(); }), startMessage},
        {"quarter past", with([](Raw& r) { r.start = "2026-11-21T14:15:00Z"; }),
         "starts at 2026-11-21T14:15:00Z, which isn't on the hour or half past (the calendar's slots)"},
        {"quarter past as written", with([](Raw& r) { r.start = " 2026-11-21T14:15Z"; }),
         "starts at  2026-11-21T14:15Z, which isn't on the hour or half past (the calendar's slots)"},
        {"series slot before the ride", with([](Raw& r) {
             // Both the slot and the ride are wrong here. The slot is reported, so the start is
             // checked before the ride.
             r.start = "2026-11-21T19:00:00Z";
             r.ride = "ghost";
         }),
         "19:00 UTC is the weekly series' slot"},
        {"series slot by offset", with([](Raw& r) { r.start = "2026-11-21T20:00:00+01:00"; }),
         "19:00 UTC is the weekly series' slot"},
        {"championship slot", with([](Raw& r) { r.start = "2026-11-28T18:00:00Z"; }),
         "the last Saturday of the month at 18:00 UTC is the World Championships' slot"},
        {"18:00 on another Saturday", with([](Raw& r) { r.start = "2026-11-21T18:00:00Z"; }), "accepted"},
        {"ride in capitals", with([](Raw& r) { r.ride = "Scratch"; }),
         "ride is \"Scratch\", not one of " + modeNames},
        {"ghost", with([](Raw& r) { r.ride = "ghost"; }), "ride is \"ghost\", not one of " + modeNames},
        {"ride with a blank", with([](Raw& r) { r.ride = "scratch "; }),
         "ride is \"scratch \", not one of " + modeNames},
        {"no ride", with([](Raw& r) { r.ride.reset(); }), "ride is missing, not one of " + modeNames},
        {"no map", with([](Raw& r) { r.map.reset(); }), "needs a map"},
        {"blank map", with([](Raw& r) { r.map = "\t "; }), "needs a map"},
        {"map of 81", with([](Raw& r) { r.map = std::string(81, 'm'); }), "needs a map"},
        {"map of 80", with([](Raw& r) { r.map = std::string(80, 'm'); }), "accepted"},
        {"300 laps", with([](Raw& r) { r.laps = 300; }), "laps must be 1 to 200"},
        {"0 laps", with([](Raw& r) { r.laps = 0; }), "laps must be 1 to 200"},
        {"0 laps beside km", with([](Raw& r) {
             // Laps that are given must be valid even when km could stand in for them; 0 doesn't
             // mean "not given".
             r.laps = 0;
             r.km = 20;
         }),
         "laps must be 1 to 200"},
        {"neither laps nor km", with([](Raw& r) { r.laps.reset(); }), "a race needs laps (or km)"},
        {"km 0.5", with([](Raw& r) {
             r.laps.reset();
             r.km = 0.5;
         }),
         "km must be 1 to 300"},
        {"km over 300", with([](Raw& r) {
             // Just past the upper limit, so the value can't be rounded before it is checked.
             r.laps.reset();
             r.km = 300.001;
         }),
         "km must be 1 to 300"},
        {"km not a number", with([](Raw& r) {
             // NaN is neither below 1 nor above 300, so a check made of just those two comparisons
             // would let it through.
             r.laps.reset();
             r.km = std::numeric_limits<double>::quiet_NaN();
         }),
         "km must be 1 to 300"},
        {"group ride without minutes", with([](Raw& r) { r.ride = "groupRide"; }),
         "a group ride needs minutes, 15 to 240"},
        {"group ride of 10 minutes", with([](Raw& r) {
             // The 5 laps of the base entry are still set, but they don't replace the minutes a
             // group ride needs.
             r.ride = "groupRide";
             r.minutes = 10;
         }),
         "a group ride needs minutes, 15 to 240"},
        {"free ride of 241 minutes", with([](Raw& r) {
             r.ride = "freeRide";
             r.minutes = 241;
         }),
         "a free ride needs minutes, 15 to 240"},
        {"workout named in capitals", with([](Raw& r) {
             // The minutes are valid, so the workout is the only thing left to refuse. Names must
             // match in case as well.
             r.ride = "groupWorkout";
             r.minutes = 45;
             r.workout = "SweetSpot";
         }),
         "a group workout needs a workout: sweetSpot, threshold, vo2, overUnders, sprints, pyramid, tempo, "
         "microBursts"},
        {"workout missing", with([](Raw& r) {
             r.ride = "groupWorkout";
             r.minutes = 45;
         }),
         "a group workout needs a workout: sweetSpot, threshold, vo2, overUnders, sprints, pyramid, tempo, "
         "microBursts"},
        {"http link", with([](Raw& r) { r.link = " http://example.org/gp "; }),
         "link \"http://example.org/gp\" isn't an https link"},
        {"https without a host", with([](Raw& r) { r.link = "https:///gp"; }),
         "link \"https:///gp\" isn't an https link"},
        {"not an address", with([](Raw& r) { r.link = "example.org"; }),
         "link \"example.org\" isn't an https link"},
        {"long bad link", with([](Raw& r) { r.link = "ftp://" + std::string(100, 'h'); }),
         "link \"ftp://" + std::string(74, 'h') + "\" isn't an https link"},
        {"blank link", with([](Raw& r) { r.link = "  "; }), "accepted"},
        {"https in capitals", with([](Raw& r) { r.link = "HTTPS://example.org/gp"; }), "accepted"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(problemOf(c.raw), c.problem) << c.what;
}

TEST(SpecialEvent, WhatAnAcceptedEntryHolds) {
    // Blanks and tabs round the id, map, start and link are dropped, and line breaks round the
    // title too. An id with a line break is refused in the table above.
    const auto trimmed = made(with([](Raw& r) {
        r.id = " \tgp-2026-11\t";
        r.title = "\n Grand Prix \r\n";
        r.map = "\tharbour-crit ";
        r.start = "\t2026-11-21T14:00Z";
        r.minutes = 9999; // ignored for a race
        r.km = 500;       // ignored beside laps
        r.workout = "vo2";
        r.link = " https://example.org/gp ";
    }));
    EXPECT_EQ(trimmed.id, "gp-2026-11");
    EXPECT_EQ(trimmed.title, "Grand Prix");
    EXPECT_EQ(trimmed.about, "");
    EXPECT_EQ(trimmed.mapID, "harbour-crit");
    EXPECT_EQ(trimmed.start, nov21at14);
    EXPECT_EQ(trimmed.mode, RideMode::scratch);
    EXPECT_EQ(trimmed.laps, 5);
    // Laps win over km. The unused 500 isn't even checked, though it is above the limit of 300.
    EXPECT_EQ(trimmed.km, std::nullopt);
    // Minutes mean nothing to a race, so 9999 is stored as 0 instead of being refused.
    EXPECT_EQ(trimmed.minutes, 0);
    EXPECT_EQ(trimmed.workout, std::nullopt);
    ASSERT_TRUE(trimmed.link);
    EXPECT_EQ(trimmed.link->string(), "https://example.org/gp");

    const auto byDistance = made(with([](Raw& r) {
        r.laps.reset();
        r.km = 25;
    }));
    // 0 laps means "not known yet": the count depends on the length of the map and is filled in by
    // resolved().
    EXPECT_EQ(byDistance.laps, 0);
    EXPECT_EQ(byDistance.km, 25);

    const auto ride = made(with([](Raw& r) {
        r.ride = "groupWorkout";
        r.laps = 7;
        r.minutes = 45;
        r.workout = "sweetSpot";
        r.link = "";
    }));
    // The reverse of the race above: a timed ride drops the 7 laps and keeps its minutes. An empty
    // link counts as no link.
    EXPECT_EQ(ride.laps, 0);
    EXPECT_EQ(ride.minutes, 45);
    EXPECT_EQ(ride.workout, IntervalStyle::sweetSpot);
    EXPECT_EQ(ride.link, std::nullopt);

    // The three JSON forms: the special's own reads back, the raw entry is typed strictly.
    EXPECT_EQ(SpecialEvent::fromJSON(JSONValue::parse(trimmed.toJSON().compactString())), trimmed);
    EXPECT_EQ(SpecialEvent::fromJSON(ride.toJSON()), ride);
    // An unset value is left out of the JSON instead of being written as null.
    EXPECT_EQ(trimmed.toJSON().find("km"), nullptr);
    // A null reads like a missing key and unknown keys are ignored, so newer files with extra
    // fields can still be read.
    EXPECT_EQ(SpecialEvent::Raw::fromJSON(JSONValue::parse(
                  R"({"id":"a","laps":3,"km":2.5,"minutes":null,"link":"https://x.org","other":[1]})")),
              (Raw{"a", {}, {}, {}, {}, {}, 3, 2.5, {}, {}, "https://x.org"}));
    // Nothing is converted: a number isn't accepted as an id, nor text as a number, and 2.5 laps
    // are not rounded.
    for (const char* wrong :
         {R"({"id":1})", R"({"laps":2.5})", R"({"km":"3"})", R"({"minutes":"40"})", R"([])"})
        EXPECT_THROW(SpecialEvent::Raw::fromJSON(JSONValue::parse(wrong)), MapDecodeError) << wrong;
}

// The list mixes entries that can't be read, entries that break a rule and entries that clash with
// an earlier one. The first to claim an id or a slot keeps it.
TEST(SpecialEvent, ReadingAListReportsEveryEntryLeftOut) {
    std::vector<std::optional<Raw>> entries{
        valid(),
        std::nullopt,
        with([](Raw& r) { r.id.reset(); }),
        with([](Raw& r) { r.ride = "Scratch"; }),
        with([](Raw& r) { r.start = "2026-11-21T15:00:00Z"; }), // same id, another start
        with([](Raw& r) { r.id = "other"; }),                   // another id, same start
        with([](Raw& r) {
            // Entry 4 asked for 15:00 as well, but an entry that is left out doesn't hold its
            // slot, so this one gets it.
            r.id = "second";
            r.start = "2026-11-21T15:00:00Z";
        }),
        with([](Raw& r) { r.id = std::string(60, 'x') + "-Y"; }),
    };
    const auto read = SpecialEvent::read(entries);
    // Must hold before the two entries are read by index.
    ASSERT_EQ(read.specials.size(), 2u);
    EXPECT_EQ(read.specials[0].id, "gp-2026-11");
    EXPECT_EQ(read.specials[1].id, "second");
    // Numbers are positions in the list as sent, counted from 0. The id follows in brackets when
    // there is one, while the clash messages name it in their own text.
    EXPECT_EQ(read.problems,
              (std::vector<std::string>{
                  "specials[1]: unreadable; left out",
                  "specials[2]: needs an id of lowercase letters, digits and single hyphens, like "
                  "\"london-gp-2026-11\"; left out",
                  "specials[3] (gp-2026-11): ride is \"Scratch\", not one of " + modeNames + "; left out",
                  "specials[4]: the id \"gp-2026-11\" is already used; left out",
                  "specials[5]: \"gp-2026-11\" already has that slot; left out",
                  "specials[7] (" + std::string(48, 'x') +
                      "): needs an id of lowercase letters, digits and single hyphens, like "
                      "\"london-gp-2026-11\"; left out",
              }));
    EXPECT_TRUE(SpecialEvent::read({}).specials.empty());
    EXPECT_TRUE(SpecialEvent::read({}).problems.empty());
}

TEST(SpecialEvent, AListReadsFiftyEntriesAtMost) {
    // 51 entries at 10:00 UTC on distinct days of November and December 2026.
    std::vector<std::optional<Raw>> entries;
    for (int i = 0; i < 51; ++i) {
        char start[32];
        // Days run from 1 to 28, which every month has: i = 27 gives 11-28, i = 28 gives 12-01 and
        // i = 50 gives 12-23. The time 10:00 avoids the slots reserved at 18:00 and 19:00.
        std::snprintf(start, sizeof start, "2026-%02d-%02dT10:00:00Z", 11 + i / 28, i % 28 + 1);
        entries.push_back(with([&](Raw& r) {
            r.id = "gp-" + std::to_string(i);
            r.start = start;
        }));
    }
    const auto read = SpecialEvent::read(entries);
    EXPECT_EQ(read.specials.size(), 50u);
    // back() on an empty vector is undefined, so the test must stop here if there is no problem
    // line.
    ASSERT_FALSE(read.problems.empty());
    EXPECT_EQ(read.problems.back(), "specials: only the first 50 are read");
    // The last entry is valid in itself, so only the limit can have dropped it, and that gives one
    // line in total.
    EXPECT_EQ(read.problems.size(), 1u);
}

// Problem lines quote text from the file. A raw line break in an id could make one problem look
// like a second, genuine status line, and an escape sequence could steer a terminal.
TEST(SpecialEvent, ProblemLinesEscapeControlCharacters) {
    std::vector<std::optional<Raw>> entries{
        with([](Raw& r) { r.id = "evil\n[status] specials: 9 specials"; }),
        with([](Raw& r) { r.ride = "scr\x1b[2Jatch\r"; }),
        with([](Raw& r) { r.start = "\t2026-11-21T14:15:00Z"; }),
        with([](Raw& r) { r.link = "http://x.org/\u0085a"; }),
        with([](Raw& r) { r.id = "gp\u2028[status] specials: 9 specials"; }),
    };
    const auto read = SpecialEvent::read(entries);
    ASSERT_EQ(read.problems.size(), 5u);
    EXPECT_EQ(read.problems[0],
              "specials[0] (evil\\n[status] specials: 9 specials): needs an id of lowercase "
              "letters, digits and single "
              "hyphens, like \"london-gp-2026-11\"; left out");
    // Line breaks and tabs get the short forms; other control characters are shown as four hex
    // digits in braces.
    EXPECT_EQ(read.problems[1], "specials[1] (gp-2026-11): ride is \"scr\\u{001B}[2Jatch\\r\", not one of " +
                                    modeNames + "; left out");
    // The start is quoted as written, so the leading tab shows up here although parsing ignores
    // it.
    EXPECT_EQ(read.problems[2],
              "specials[2] (gp-2026-11): starts at \\t2026-11-21T14:15:00Z, which isn't on the hour "
              "or half past (the calendar's slots); left out");
    EXPECT_EQ(read.problems[3],
              "specials[3] (gp-2026-11): link \"http://x.org/\\u{0085}a\" isn't an https link; left out");
    // U+2028 is E2 80 A8 in UTF-8 and the rest of this message is ASCII, so a missing E2 byte
    // means no separator got through.
    EXPECT_EQ(read.problems[4].find('\xE2'), std::string::npos) << "no line separator: " << read.problems[4];
    EXPECT_NE(read.problems[4].find("gp\\u{2028}[status]"), std::string::npos) << read.problems[4];
}

TEST(SpecialEvent, DatesMatchPythonsReading) {
    const std::vector<std::string> texts{
        "2026-11-21T14:00:00Z", "2026-11-21T14:00Z", "2026-11-21T14:00:00+05:30", "2026-11-21T14:00:00-08:00",
        "2026-11-21T14:00+01:00", "1970-01-01T00:00:00Z", "1969-12-31T23:59:59Z", "2024-02-29T23:59:59-23:59",
        "9999-12-31T23:59:59Z", "2000-03-01T00:00:00+00:00", "2100-02-28T12:30:00Z", "0001-01-01T00:00:00Z",
        // Refused by both.
        "2026-02-29T00:00:00Z", "2026-11-31T00:00:00Z", "2026-11-21T24:00:00Z", "2026-11-21T14:60:00Z",
        "2026-13-01T00:00:00Z", "2026-11-21T14:00:61Z", "not a date", "",
        // Refused here, read by python in other ways: fractions, a blank for the "T", no colon in the
        // offset, lower case, no zone, a date alone, the basic format.
        "2026-11-21T14:00:00.5Z", "2026-11-21 14:00:00Z", "2026-11-21T14:00:00+0100", "2026-11-21t14:00:00Z",
        "2026-11-21T14:00:00", "2026-11-21T14:00", "2026-11-21", "20261121T140000Z", "2026-11-21T14Z"};
    std::string input;
    // One text per line, the empty one included, so the answers can be matched by position.
    for (const auto& t : texts)
        input += t + "\n";
    // The script writes one line per text: the seconds since 1970, or a word such as "refused" or
    // "naive".
    const auto out = rovantest::runWithInput(rovantest::python + " " + rovantest::sourceDir() +
                                                 "/tests/RovanCore/Multiplayer/calendar_dates.py dates",
                                             input);
    if (!out) GTEST_SKIP() << "needs python3";
    std::istringstream lines(*out);
    int accepted = 0;
    for (const auto& t : texts) {
        std::string python;
        // Too few answers would leave the two lists out of step, so the test ends at once.
        ASSERT_TRUE(std::getline(lines, python)) << t;
        const auto ours = SpecialEvent::parseDate(t);
        if (ours) {
            ++accepted;
            EXPECT_EQ(python, std::to_string(static_cast<std::int64_t>(*ours))) << t;
        } else {
            // When only Python accepts a text, it must be one of the forms listed above: with a
            // dot, blank or small t, shorter than a full date with seconds and zone, or ending in
            // an offset without a colon.
            EXPECT_TRUE(python == "refused" || python == "naive" ||
                        t.find_first_of(" .t") != std::string::npos || t.size() < 20 || t.ends_with("+0100"))
                << t << " read by python as " << python;
        }
    }
    // The first three rows hold 12 dates. The count is needed because "2026-11-21T14:00Z" has 17
    // characters, so refusing it by mistake would pass the length test above.
    EXPECT_EQ(accepted, 12);
    // Spaces and tabs around the text are ignored; line breaks are not.
    EXPECT_EQ(SpecialEvent::parseDate(" \t2026-11-21T14:00Z\t "), nov21at14);
    EXPECT_EQ(SpecialEvent::parseDate("2026-11-21T14:00:00Z\n"), std::nullopt);
}

TEST_F(SpecialsTest, ResolvedAndItsEvent) {
    // Laps are removed because they would win over the distance.
    const auto byKm = [](const char* ride, const char* map, double km) {
        return made(with([&](Raw& r) {
            r.ride = ride;
            r.map = map;
            r.laps.reset();
            r.km = km;
        }));
    };
    // The distance is divided by the lap length and rounded, and only then raised to the minimum.
    // 2 km on a 2 km lap is 1 and becomes 5 for a crit; 1.4 km on a 10 km lap is 0.14, rounds to 0
    // and becomes 1.
    struct Case {
        const char* ride;
        const char* map;
        double km;
        std::int64_t laps;
    } cases[] = {
        {"scratch", "lap-4000", 25, 6},     // 6.25
        {"crit", "lap-2000", 25, 13},       // 12.5 rounds up
        {"crit", "lap-2000", 2, 5},         // a crit on a short lap: at least 5
        {"elimination", "lap-10000", 1, 2}, // an elimination: at least 2
        {"scratch", "lap-10000", 1.4, 1},   // at least 1
        {"points", "lap-4000", 300, 75},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ride) + " on " + c.map);
        const auto special = byKm(c.ride, c.map, c.km);
        const auto ready = special.resolved();
        ASSERT_TRUE(ready);
        EXPECT_EQ(ready->laps, c.laps);
        // The distance is kept next to the laps worked out from it.
        EXPECT_EQ(ready->km, c.km);
        const EventSpec event = ready->event();
        EXPECT_EQ(event.laps, c.laps);
        EXPECT_EQ(event.minutes, 0);
    }

    // A missing map resolves to nothing.
    EXPECT_EQ(byKm("scratch", "nowhere", 25).resolved(), std::nullopt);

    // A group ride resolves unchanged and its event carries its minutes and the tag.
    const auto ride = made(with([](Raw& r) {
        r.ride = "groupRide";
        r.map = "lap-4000";
        r.minutes = 90;
        r.about = "Easy does it";
        r.link = "https://example.org/ride";
    }));
    // An optional compared with a plain value is equal only if it holds one, so this also proves
    // that the map was found.
    ASSERT_EQ(ride.resolved(), ride);
    const EventSpec event = ride.event();
    EXPECT_EQ(event.mode, RideMode::groupRide);
    EXPECT_EQ(event.mapID, "lap-4000");
    // The base entry's 5 laps don't reach a timed ride.
    EXPECT_EQ(event.laps, 0);
    EXPECT_EQ(event.minutes, 90);
    EXPECT_EQ(event.start, nov21at14);
    ASSERT_TRUE(event.special);
    EXPECT_EQ(*event.special, (SpecialEvent::Tag{"gp-2026-11", "Grand Prix", "Easy does it",
                                                 URL::parse("https://example.org/ride")}));
    // A special isn't also a private, series, category or championship race, or a heat of one.
    EXPECT_FALSE(event.isPrivate || event.nonce || event.series || event.category || event.worlds ||
                 event.heatOf);
    EXPECT_EQ(event.title(), "Grand Prix");
    // The id is part of the identity text, so two specials alike in all but the id are still told
    // apart.
    EXPECT_NE(event.identityText().find("|special gp-2026-11"), std::string::npos);
}
