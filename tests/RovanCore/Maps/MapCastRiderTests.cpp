/*
 * Exercises the reading of a map's cast.json into riders, together with a list of errors and
 * warnings that each carry a path. Helpers assemble JSON text for a rider and for a cast, so a
 * test supplies only the member it is about. In the refused casts tested here, one error leaves
 * the rider list empty, whereas warnings leave the riders usable. The later tests call the rules
 * for lines, emoji and names directly, and the last one runs the emoji rule over the system's
 * Unicode list where it is installed.
 */
#include "RovanCore/Maps/MapCastRider.hpp"

#include "MapIssueTestSupport.hpp"
#include "RovanCore/Maps/MapWad.hpp"

#include <gtest/gtest.h>
#include <unicode/utf8.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace rovancore;
using maptest::E;
using maptest::Issues;
using maptest::W;

namespace {

// The skin names a rider may refer to. The reader is given this set, so "navy" is accepted and
// "blue" is reported as not being there.
const std::set<std::string, std::less<>> skins{"navy", "red"};

MapCastRider::Read readCast(std::string_view json, const MapWadLimits& limits = MapWadLimits::standard) {
    // The reader takes raw bytes, so the characters are viewed as unsigned bytes with an explicit
    // length; the text needn't end in a null.
    const voveravu::ByteView bytes(reinterpret_cast<const std::uint8_t*>(json.data()), json.size());
    return MapCastRider::read(bytes, skins, limits);
}

// A rider object with the required members and `more` (", ..." or "") inside it.
std::string rider(std::string_view id, std::string_view more = "") {
    // Inside the raw string the backslashes reach the JSON parser as written: the surrogate pair
    // d83d, deb2 stands for the single character U+1F6B2.
    return std::string(R"({"id": ")") + std::string(id) +
           R"(", "name": "Ana Ruiz", "emoji": "\ud83d\udeb2", "specialty": "climber", )" +
           R"("personality": "coach")" + std::string(more) + "}";
}

std::string castOf(const std::vector<std::string>& riders) {
    std::string out = R"({"riders": [)";
    for (std::size_t i = 0; i < riders.size(); ++i)
        out += (i ? ", " : "") + riders[i];
    return out + "]}";
}

// The single error a one-rider cast with `more` in its rider reports.
Issues oneRiderIssues(std::string_view more) {
    return readCast(castOf({rider("ana", more)})).issues;
}

// Repeats a piece of text, not a character: 140 copies of a two-byte letter are 280 bytes but 140
// characters.
std::string repeated(std::string_view piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

} // namespace

TEST(MapCastRead, EmptyMissingAndSmallest) {
    // An empty list is a valid cast; leaving the list out is an error.
    const MapCastRider::Read empty = readCast(R"({"riders": []})");
    EXPECT_TRUE(empty.riders.empty());
    EXPECT_TRUE(empty.issues.empty());

    EXPECT_EQ(readCast("{}").issues, (Issues{E("cast.json riders", "is missing (it's required)")}));
    EXPECT_EQ(readCast("[1]").issues.size(), 1U);
    // JSON that can't be parsed has no member to point at, so the path is the file name alone.
    EXPECT_EQ(readCast(R"({"riders": [)").issues.at(0).path, "cast.json");

    const MapCastRider::Read one = readCast(castOf({rider("ana")}));
    // Stops the test before riders[0] is touched if the read gave no rider.
    ASSERT_EQ(one.riders.size(), 1U);
    EXPECT_TRUE(one.issues.empty());
    const MapCastRider& ana = one.riders[0];
    EXPECT_EQ(ana.id, "ana");
    EXPECT_EQ(ana.name, "Ana Ruiz");
    EXPECT_EQ(ana.emoji, "\U0001F6B2");
    EXPECT_EQ(ana.specialty, Specialty::climber);
    EXPECT_EQ(ana.personality, Personality::coach);
    // From here on come the values a rider gets when the optional members are left out.
    EXPECT_EQ(ana.strength, 1.0);
    EXPECT_EQ(ana.aggression, 0.5);
    EXPECT_EQ(ana.chattiness, 0.5);
    EXPECT_EQ(ana.bio, "");
    EXPECT_EQ(ana.skin, std::nullopt);
    EXPECT_TRUE(ana.lines.empty());
}

TEST(MapCastRead, FullRiderAndWarnings) {
    // Strength sits at its upper bound of 1.2, aggression at 0 and chattiness at 1, so this also
    // shows that those bounds are included.
    const MapCastRider::Read read =
        readCast(R"({"riders": [)" +
                 rider("ana", R"(, "skin": "navy", "strength": 1.2, "aggression": 0, "chattiness": 1,
             "bio": "Climbs like a goat.", "zz": 1, "lines": {"attack": ["Catch me, {user}!"],
             "fireworks": ["Boom"], "start": []})") +
                 R"(], "version": 3})");
    ASSERT_EQ(read.riders.size(), 1U) << testing::PrintToString(read.issues);
    const MapCastRider& ana = read.riders[0];
    EXPECT_EQ(ana.skin, "navy");
    EXPECT_EQ(ana.strength, 1.2);
    EXPECT_EQ(ana.aggression, 0.0);
    EXPECT_EQ(ana.chattiness, 1.0);
    EXPECT_EQ(ana.bio, "Climbs like a goat.");
    // An event the reader knows is kept even with no lines, while "fireworks" is dropped with a
    // warning.
    const decltype(ana.lines) lines{{"attack", {"Catch me, {user}!"}}, {"start", {}}};
    EXPECT_EQ(ana.lines, lines);
    // Warnings follow the reading order, not the order in the text: "zz" stands before "lines" in
    // the rider but is reported after it, and the cast's own unknown member comes last.
    EXPECT_EQ(read.issues,
              (Issues{W("cast.json riders[0].lines.fireworks",
                        "isn't an event this version knows; its lines are ignored"),
                      W("cast.json riders[0].zz", "isn't a field this version of Rovan knows; it's ignored"),
                      W("cast.json version", "isn't a field this version of Rovan knows; it's ignored")}));
}

TEST(MapCastRead, RiderLimitCountsAfterEveryRider) {
    std::vector<std::string> riders;
    // Each id is different, so the rule against repeated ids can't be what refuses this cast.
    for (int i = 0; i < 33; ++i)
        riders.push_back(rider("rider-" + std::to_string(i)));
    const MapCastRider::Read tooMany = readCast(castOf(riders));
    EXPECT_TRUE(tooMany.riders.empty());
    EXPECT_EQ(tooMany.issues, (Issues{E("cast.json riders", "at most 32 riders; this has 33")}));

    // Back to 32 riders, the most that are allowed.
    riders.pop_back();
    EXPECT_EQ(readCast(castOf(riders)).riders.size(), 32U);

    // A bad 33rd rider: its own fault is the one reported.
    riders.push_back(rider("rider-32", R"(, "strength": 2)"));
    EXPECT_EQ(readCast(castOf(riders)).issues,
              (Issues{E("cast.json riders[32].strength", "2 is outside 0.8\u20131.2")}));

    MapWadLimits tight;
    // The limits come from the caller, and the message quotes the limit in force instead of a
    // fixed 32.
    tight.castRiders = 1;
    EXPECT_EQ(readCast(castOf({rider("ab"), rider("cd")}), tight).issues,
              (Issues{E("cast.json riders", "at most 1 riders; this has 2")}));
    // One rider fits the count limit set above, so only the size can fail here. The rfind from
    // position 0 is a starts-with test, which leaves the rest of the wording open.
    tight.castBytes = 10;
    EXPECT_EQ(readCast(castOf({rider("ab")}), tight).issues.at(0).message.rfind("is ", 0), 0U);
}

TEST(MapCastRead, RepeatedIdRefusesTheCastButKeepsEarlierWarnings) {
    // The first rider is fine apart from an unknown member. The second repeats its id, so neither
    // is returned, but the warning already collected stays in front of the error.
    const MapCastRider::Read read = readCast(castOf({rider("ana", R"(, "hat": 1)"), rider("ana")}));
    EXPECT_TRUE(read.riders.empty());
    EXPECT_EQ(read.issues,
              (Issues{W("cast.json riders[0].hat", "isn't a field this version of Rovan knows; it's ignored"),
                      E("cast.json riders[1].id", "\u201Cana\u201D is used by two riders")}));
}

TEST(MapCastRead, MemberErrors) {
    // The tail shared by both id messages; the refused id is put in front of it in curly quotes.
    const std::string idRule = " isn't allowed: 2\u201340 of a\u2013z, 0\u20139 and hyphens";
    const std::string specialties =
        " isn't one of all-rounder, breakaway, climber, diesel, puncheur, rouleur, sprinter, time-trialist";
    const std::string personalities =
        " isn't one of roaster, friendly, hype, coach, deadpan, rival, chaotic, philosopher";
    struct Case {
        std::string json; // the cast's only rider
        std::string path;
        std::string message;
    };
    // Several riders are left unfinished on purpose. With only an id, the sole error is the
    // missing name, though emoji, specialty and personality are missing too: reading stops at the
    // first fault, in the order id, name, emoji, specialty, personality. An event the reader
    // doesn't know still has its lines checked, so a number under "fireworks" is an error and not
    // just ignored.
    const std::vector<Case> cases{
        {rider("Ana"), "riders[0].id", "\u201CAna\u201D" + idRule},
        {rider("-ana"), "riders[0].id", "\u201C-ana\u201D" + idRule},
        {R"({"id": "ana"})", "riders[0].name", "is missing (it's required)"},
        {R"({"id": "ana", "name": "Ana", "emoji": "A"})", "riders[0].emoji", "\u201CA\u201D isn't one emoji"},
        {R"({"id": "ana", "name": "Ana", "emoji": "\ud83d\udd95\ud83c\udffd"})", "riders[0].emoji",
         "\u201C\U0001F595\U0001F3FD\u201D isn't an emoji a rider can have"},
        {R"({"id": "ana", "name": "Ana", "emoji": "\ud83d\udeb2", "specialty": "allRounder"})",
         "riders[0].specialty", "\u201CallRounder\u201D" + specialties},
        {R"({"id": "ana", "name": "Ana", "emoji": "\ud83d\udeb2", "specialty": "all-rounder",
            "personality": "Roaster"})",
         "riders[0].personality", "\u201CRoaster\u201D" + personalities},
        {rider("ana", R"(, "skin": "blue")"), "riders[0].skin",
         "\u201Cblue\u201D isn't in skins/ (skins/blue.json)"},
        {rider("ana", R"(, "strength": 1.25)"), "riders[0].strength", "1.25 is outside 0.8\u20131.2"},
        {rider("ana", R"(, "chattiness": -0.1)"), "riders[0].chattiness", "-0.1 is outside 0\u20131"},
        {rider("ana", R"(, "bio": ")" + repeated("a", 201) + "\""), "riders[0].bio",
         "200 characters at most (this is 201)"},
        {rider("ana", R"(, "lines": [])"), "riders[0].lines",
         "expected an object of events, each a list of lines"},
        {rider("ana", R"(, "lines": {"start": [""]})"), "riders[0].lines.start[0]", "can't be empty"},
        {rider("ana", R"(, "lines": {"start": ["Hi", 3]})"), "riders[0].lines.start[1]",
         "expected a string, found a number"},
        {rider("ana", R"(, "lines": {"fireworks": [3]})"), "riders[0].lines.fireworks[0]",
         "expected a string, found a number"},
        {rider("ana", R"(, "lines": {"start": ["Go"], "attack": ["{USER}, now!"]})"),
         "riders[0].lines.attack[0]",
         "{USER} isn't something a line can fill in ({user}, {gap}, {grade}, {len}, {cad}, {left})"},
    };
    for (const Case& c : cases) {
        const MapCastRider::Read read = readCast(castOf({c.json}));
        EXPECT_TRUE(read.riders.empty()) << c.json;
        // The whole list is compared, so a second error or a stray warning would fail the row as
        // well.
        EXPECT_EQ(read.issues, (Issues{E("cast.json " + c.path, c.message)})) << c.json;
    }
    // Both values sit exactly on their lower bounds, which are allowed.
    EXPECT_EQ(oneRiderIssues(R"(, "aggression": 0, "strength": 0.8)"), Issues{});
}

TEST(MapCastRead, EventCountAndLinesPerEvent) {
    // Builds a "lines" member with the events e0, e1 and so on, each holding the same value. None
    // of these names is a known event.
    const auto events = [](std::size_t count, std::string_view value) {
        std::string out = R"(, "lines": {)";
        for (std::size_t i = 0; i < count; ++i)
            out += (i ? ", \"e" : "\"e") + std::to_string(i) + "\": " + std::string(value);
        return out + "}";
    };
    // The count is checked before the events themselves: 65 unknown events give one error and no
    // warnings.
    EXPECT_EQ(oneRiderIssues(events(65, "[]")), (Issues{E("cast.json riders[0].lines", "too many events")}));
    // 64 keys are read key by key: the first in key order fails.
    EXPECT_EQ(oneRiderIssues(events(64, "1")),
              (Issues{E("cast.json riders[0].lines.e0", "expected a list [ \u2026 ], found a number")}));
    // At 64 the count passes, so unknown names count towards the limit and each one then gets its
    // own warning.
    EXPECT_EQ(oneRiderIssues(events(64, "[]")).size(), 64U);

    // 19 pieces ending in a comma plus a last one without it make 20 lines, the most an event may
    // have; the next string has one more.
    std::string twenty = R"(, "lines": {"idle": [)" + repeated(R"("Hm", )", 19) + R"("Hm"]})";
    EXPECT_EQ(oneRiderIssues(twenty), Issues{});
    std::string twentyOne = R"(, "lines": {"idle": [)" + repeated(R"("Hm", )", 20) + R"("Hm"]})";
    EXPECT_EQ(oneRiderIssues(twentyOne),
              (Issues{E("cast.json riders[0].lines.idle", "at most 20 lines an event")}));
}

TEST(MapCastRules, Lines) {
    const std::string fillIn =
        " isn't something a line can fill in ({user}, {gap}, {grade}, {len}, {cad}, {left})";
    struct Case {
        std::string line;
        std::optional<std::string> problem;
    };
    // Placeholders are matched exactly, so "{USER}" is refused and quoted back. In "{user}} now"
    // the first closing brace ends the placeholder, which leaves the second without an opening
    // one.
    const std::vector<Case> cases{
        {repeated("a", 140), std::nullopt},
        {repeated("a", 141), "140 characters at most (this is 141)"},
        {repeated("\u00E9", 140), std::nullopt}, // characters, not bytes
        {"{user}", std::nullopt},
        {"{gap} to go, {left} left at {cad} rpm on {len} of {grade}", std::nullopt},
        {"{USER}", "{USER}" + fillIn},
        {"Hello {name}", "{name}" + fillIn},
        {"Hello {user", "a \u201C{\u201D with no \u201C}\u201D"},
        {"Hello user}", "a \u201C}\u201D with no \u201C{\u201D"},
        {"{user}} now", "a \u201C}\u201D with no \u201C{\u201D"},
        {"", "can't be empty"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapCastRider::lineProblem(c.line), c.problem) << c.line;
    // The blurb rule's characters: the skeleton is judged, so a refused character fails.
    EXPECT_TRUE(MapCastRider::lineProblem("Hi {user} \u2603"));
}

TEST(MapCastRules, Emoji) {
    struct Case {
        std::string text;
        bool emoji;
        const char* why;
    };
    // One emoji may be many code points: a flag is two, the family is four people held together by
    // three joiners. Two bicycles are refused because they are two separate emoji. The last row
    // has three of the bicycle's four UTF-8 bytes, so malformed text gives false instead of an
    // error.
    const std::vector<Case> cases{
        {"\U0001F6B2", true, "bicycle"},
        {"\U0001F1EB\U0001F1F7", true, "flag"},
        {"\U0001F6B4\U0001F3FD", true, "skin tone"},
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466", true, "family"},
        {"\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F", true, "tag flag"},
        {"\u2764\uFE0F", true, "heart with selector"},
        {"\U0001F6B2\U0001F6B2", false, "two emoji"},
        {"A", false, "letter"},
        {"1\uFE0F\u20E3", false, "keycap digit"},
        {"\U0001F6B2a", false, "text after"},
        {"\u00E9", false, "accented letter"},
        {"", false, "empty"},
        {"\xF0\x9F\x9A", false, "cut UTF-8"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapCastRider::isEmoji(c.text), c.emoji) << c.why;
    EXPECT_TRUE(MapCastRider::isRude("\U0001F595"));
    // Adding a skin tone doesn't get a refused emoji through.
    EXPECT_TRUE(MapCastRider::isRude("\U0001F595\U0001F3FB"));
    EXPECT_TRUE(MapCastRider::isRude("\U0001F51E"));
    EXPECT_FALSE(MapCastRider::isRude("\U0001F6B2"));
}

TEST(MapCastRules, RiderNames) {
    // No value means the name is fine. The two names below fail for being a single letter and for
    // looking like a web address; their messages aren't pinned.
    EXPECT_EQ(MapCastRider::riderNameProblem("Ana Ruiz"), std::nullopt);
    EXPECT_TRUE(MapCastRider::riderNameProblem("A"));
    EXPECT_TRUE(MapCastRider::riderNameProblem("www.example.com"));
}

// Every fully-qualified sequence of Unicode's own emoji list is one emoji, except the keycaps that
// begin with an ASCII sign or digit.
TEST(MapCastRules, EveryFullyQualifiedEmojiOfUnicodesList) {
    std::ifstream list("/usr/share/unicode/emoji/emoji-test.txt");
    // The list belongs to the system, not to the project, so a machine without it skips the test
    // instead of failing it.
    if (!list) GTEST_SKIP() << "Debian's unicode-data is not installed";
    std::size_t checked = 0;
    std::size_t keycaps = 0;
    for (std::string row; std::getline(list, row);) {
        const std::size_t semicolon = row.find(';');
        if (row.empty() || row[0] == '#' || semicolon == std::string::npos) continue;
        // The status has to begin right at the semicolon. Rows marked as unqualified or minimally
        // qualified are passed over, because only the full form is expected to count as one emoji.
        if (row.find("; fully-qualified", semicolon) != semicolon) continue;
        std::string text;
        // The part before the semicolon holds hexadecimal code points separated by spaces, and all
        // of them together make up one emoji.
        std::istringstream codes(row.substr(0, semicolon));
        for (std::string hex; codes >> hex;) {
            const auto c = static_cast<UChar32>(std::stoul(hex, nullptr, 16));
            // Four bytes are the most a code point needs in UTF-8. U8_APPEND writes at the current
            // length and moves it on, so the length starts at zero for each code point: 1F6B2
            // becomes F0 9F 9A B2.
            char bytes[4];
            std::int32_t length = 0;
            UBool failed = false;
            U8_APPEND(bytes, length, 4, c, failed);
            ASSERT_FALSE(failed) << row;
            text.append(bytes, static_cast<std::size_t>(length));
        }
        // The cast matters where char is signed: the first byte of a multi-byte character would
        // then be negative and pass for ASCII.
        if (static_cast<unsigned char>(text[0]) < 0x80) {
            ++keycaps;
            EXPECT_FALSE(MapCastRider::isEmoji(text)) << row;
            continue;
        }
        ++checked;
        EXPECT_TRUE(MapCastRider::isEmoji(text)) << row;
    }
    // Without these counts the test would also pass if no row were recognised, for instance after
    // a change in the list's format.
    EXPECT_GT(checked, 3000U);
    // The twelve keycaps are the ten digits, the number sign and the asterisk.
    EXPECT_EQ(keycaps, 12U);
}
