/*
 * Checks the JSON form of the race records and the limits that decide whether a record is
 * plausible and whether the ledger keeps it. The wire tests compare encoded bodies with ones built
 * by python, read them back, and then offer the reader hand-written text that it must take or
 * refuse. The limit tests copy a fixture, change one thing and ask for both verdicts. The fixtures
 * therefore serve two ends: their values must match the python side exactly, and resultFull and
 * lap must stay acceptable to the ledger, or the limit cases would fail for the wrong reason.
 */
#include "RovanWire/JSONWire.hpp"
#include "RovanWire/Plausible.hpp"
#include "RovanWire/RaceMessages.hpp"
#include "tests/Common/TestBytes.hpp"
#include "tests/RovanWire/WireVectors.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <unordered_set>

using namespace rovanwire;
using voveravu::Bytes;

// Checked while compiling, so a record that stops meeting the concept breaks the build here, even
// when no test below calls the member it lost.
static_assert(Plausible<CrossingMsg> && Plausible<ThumbsMsg> && Plausible<StartMsg> && Plausible<ReportMsg> &&
              Plausible<ResultMsg> && Plausible<LapMsg>);

namespace {

// Puts a two-byte and a four-byte UTF-8 character beside a quote and a backslash, so that one
// string tests both character encoding and the escapes that JSON requires.
const std::string riderName = "Zo\u00eb \U0001F6B4 \"quote\" \\ slash";

// The values of the same names in wire_vectors.py.
ResultMsg resultMin() {
    // time, place, bot, series, ageBand and gender stay unset. The encoder must leave their keys
    // out, which gives the eleven-key body that a later test counts.
    ResultMsg m;
    // All 64 bits set, 18446744073709551615. A double would round it up to 2^64, so the value
    // survives only if the number is handled as an integer all the way.
    m.race = ~0ULL;
    m.map = "alps-loop";
    m.mode = "Scratch race";
    m.name = riderName;
    m.flag = "\U0001F1F3\U0001F1F4";
    m.category = "A";
    m.laps = 3;
    m.points = 25;
    m.avgPower = 250;
    m.best20 = 260;
    m.best5 = 300;
    return m;
}

ResultMsg resultFull() {
    ResultMsg m;
    // Above the int64 maximum of 9223372036854775807, so a path through a signed integer would
    // lose it.
    m.race = 9876543210987654321ULL;
    m.map = "m";
    m.mode = "Points race";
    m.name = "Ann";
    m.flag = "NO";
    m.category = "B";
    m.time = 3601.25;
    m.laps = 2;
    m.place = 1;
    m.points = 0;
    // Exactly the highest power allowed: the limit tests start from this record and expect 5001 to
    // fail. Raising the value would make every case there implausible.
    m.avgPower = 5000;
    m.best20 = 0;
    m.best5 = 1;
    // Newline, tab, 0x01 and 0x1f lie below 0x20 and must be escaped in JSON. 0x7f and U+2028 need
    // no escape, so the two writers agree on them only if they follow the same convention.
    m.series = std::string("Tuesday\n\t\x01\x1f\x7f\u2028 series");
    // Set to false rather than left out: the key must appear in the body, and equality treats the
    // two as different.
    m.bot = false;
    m.ageBand = "40-49";
    m.gender = "F";
    return m;
}

LapMsg lap() {
    // The lap time is above 30 and best is true, so this record passes the ledger rule as it
    // stands. The lap tests rely on that when they change a single field.
    return {.map = "hills",
            .lapTime = 95.125,
            .at = 1700000123.25,
            .name = "Bo",
            .flag = "SE",
            .category = "C",
            .avgPower = 280,
            .best = true};
}

using rovantest::text;

// Takes plain text, so tests can offer bodies that the encoder would never write. An empty
// optional means the reader refused the text.
template <class Record> std::optional<Record> read(std::string_view json) {
    return JSONWire::decode<Record>(voveravu::view(json));
}

} // namespace

TEST(JSONWire, BodiesMatchPythonJsonDumpsBothWays) {
    const auto& v = wire_test::vectors();
    // Has to come before the lookups by name below, which need the vectors to be filled.
    if (v.empty()) GTEST_SKIP() << "/usr/bin/python3 is needed for the independent bodies";
    const CrossingMsg crossing{.race = 1, .kind = CrossingMsg::Kind::kom, .index = 2, .lap = 1, .time = 95.5};
    // Grows to 32 times "ab", that is 64 characters: the hex text of a 32-byte key.
    std::string hexKey;
    for (int i = 0; i < 32; ++i)
        hexKey += "ab";
    const ThumbsMsg thumbsAB{.to = hexKey, .race = 12345678901234567890ULL};
    const StartMsg start{.race = 42, .at = 1700000000.5};
    const ReportMsg report{
        .target = "rider 9", .nameHash = "5f2c", .reason = ReportMsg::Reason::impersonation};

    // Equality of the whole text fixes key order, number format, escaping and the absence of unset
    // keys all at once, which a comparison of parsed values would not.
    EXPECT_EQ(text(JSONWire::encode(resultMin())), text(v.at("result_min")));
    EXPECT_EQ(text(JSONWire::encode(resultFull())), text(v.at("result_full")));
    EXPECT_EQ(text(JSONWire::encode(crossing)), text(v.at("crossing")));
    EXPECT_EQ(text(JSONWire::encode(thumbsAB)), text(v.at("thumbs")));
    EXPECT_EQ(text(JSONWire::encode(start)), text(v.at("start")));
    EXPECT_EQ(text(JSONWire::encode(report)), text(v.at("report")));
    EXPECT_EQ(text(JSONWire::encode(lap())), text(v.at("lap")));

    // decode gives an optional, and an empty optional never equals a record. A refused body
    // therefore fails here just like one read wrongly.
    EXPECT_EQ(JSONWire::decode<ResultMsg>(v.at("result_min")), resultMin());
    EXPECT_EQ(JSONWire::decode<ResultMsg>(v.at("result_full")), resultFull());
    EXPECT_EQ(JSONWire::decode<CrossingMsg>(v.at("crossing")), crossing);
    EXPECT_EQ(JSONWire::decode<ThumbsMsg>(v.at("thumbs")), thumbsAB);
    EXPECT_EQ(JSONWire::decode<StartMsg>(v.at("start")), start);
    EXPECT_EQ(JSONWire::decode<ReportMsg>(v.at("report")), report);
    EXPECT_EQ(JSONWire::decode<LapMsg>(v.at("lap")), lap());
}

TEST(JSONWire, NumbersOfEveryTextFormReadBackInPython) {
    if (wire_test::vectors().empty()) GTEST_SKIP() << "/usr/bin/python3 is needed";
    // Numbers whose text form varies: 120.0 is a whole double, 1e-05 is small enough for an
    // exponent, and 0.1 in the next record has no exact binary value. Python's verdict is asked
    // for instead of comparing bytes.
    const LapMsg numbers{.map = "x",
                         .lapTime = 120.0,
                         .at = 1e-05,
                         .name = "",
                         .flag = "",
                         .category = "",
                         .avgPower = 0,
                         .best = std::nullopt};
    const StartMsg tiny{.race = 0, .at = 0.1};
    const auto verdicts = wire_test::pythonVerdicts(
        {{"lap_numbers", JSONWire::encode(numbers)}, {"start_tiny", JSONWire::encode(tiny)}});
    // Stops the test when no verdicts came back, since the next line dereferences the optional.
    ASSERT_TRUE(verdicts);
    // The full output is compared, so a missing, extra or reordered verdict fails as well as a bad
    // one.
    EXPECT_EQ(*verdicts, "lap_numbers ok\nstart_tiny ok\n");
}

TEST(JSONWire, ResultWithoutOptionalsHasElevenSortedKeys) {
    const std::string body = text(JSONWire::encode(resultMin()));
    std::vector<std::string> keys;
    const auto value = rovancore::JSONValue::parse(body);
    // Holds where the previous key was found in the body. Each key must be found no earlier, which
    // tests the order in the text itself and not just the order in which the parser lists the
    // members.
    std::size_t from = 0;
    for (const auto& member : value.members()) {
        // With its quotes and colon the pattern can match only a key: a quote inside a string
        // value is written with a backslash before it, so it cannot close such a pattern.
        const std::string quoted = "\"" + std::string(member.key()) + "\":";
        // npos is the largest size_t and would pass the order check below, so a key that is not
        // found has to be caught first.
        ASSERT_NE(body.find(quoted), std::string::npos);
        keys.emplace_back(member.key());
        EXPECT_GE(body.find(quoted), from) << member.key();
        from = body.find(quoted);
    }
    // The order is by character, not by number: best20 comes before best5 because '2' sorts before
    // '5'.
    EXPECT_EQ(keys, (std::vector<std::string>{"avgPower", "best20", "best5", "category", "flag", "laps",
                                              "map", "mode", "name", "points", "race"}));
    // Searched from the last key onwards, because values before it, such as "Scratch race" and the
    // rider's name, contain blanks of their own.
    EXPECT_EQ(body.find(' ', body.find("\"race\"")), std::string::npos) << "no whitespace";
}

TEST(JSONWire, RaceIdsAreExactUnsignedSixtyFourBitIntegers) {
    const std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
    // at comes before race because keys are sorted, although race is the first field of the
    // record.
    EXPECT_EQ(text(JSONWire::encode(StartMsg{.race = top, .at = 5.5})),
              R"({"at":5.5,"race":18446744073709551615})");
    // 2^53 + 1 = 9007199254740993 is the first whole number a double cannot hold. A detour through
    // double would return 9007199254740992, while 0 would pass unnoticed.
    for (const std::uint64_t race : {top, top - 1, std::uint64_t{(1ULL << 53) + 1}, std::uint64_t{0}}) {
        SCOPED_TRACE(race);
        const CrossingMsg crossing{.race = race, .kind = CrossingMsg::Kind::finish};
        EXPECT_EQ(JSONWire::decode<CrossingMsg>(JSONWire::encode(crossing)), crossing);
        const ThumbsMsg thumbs{.to = "ab", .race = race};
        EXPECT_EQ(JSONWire::decode<ThumbsMsg>(JSONWire::encode(thumbs)), thumbs);
        ResultMsg result = resultFull();
        result.race = race;
        EXPECT_EQ(JSONWire::decode<ResultMsg>(JSONWire::encode(result)), result);
    }
    // The reader goes by value and range, not by spelling alone: 1e3 is whole and reads as 1000,
    // while 1.8446744073709552e19 is whole too but exceeds the largest uint64. Signs, fractions
    // and quoted digits are refused, never converted.
    const struct {
        const char* race;
        std::optional<std::uint64_t> read;
    } cases[] = {
        {"18446744073709551615", top},
        {"18446744073709551616", std::nullopt},   // beyond the type
        {"18446744073709551615.0", std::nullopt}, // only a double could hold it
        {"1.8446744073709552e19", std::nullopt},
        {"-1", std::nullopt},
        {"1.5", std::nullopt},
        {"\"7\"", std::nullopt},
        {"1e3", 1000},
        {"0", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.race);
        // The rest of the body is constant and valid, so only the race text can cause a refusal.
        const auto start = read<StartMsg>(std::string(R"({"at":1,"race":)") + c.race + "}");
        // Turns a refused record into an empty optional, so that one comparison covers both the
        // refusals and the exact values.
        EXPECT_EQ(start ? std::optional(start->race) : std::nullopt, c.read);
    }
}

TEST(JSONWire, ReaderRefusesWhatIsNotTheRecord) {
    const std::string good = R"({"race":3,"kind":"sprint","index":1,"lap":2,"time":60.5})";
    // The refused cases below are variations on this body. Unless it is accepted first, their
    // refusal would prove nothing.
    ASSERT_TRUE(read<CrossingMsg>(good));
    // Unknown keys are skipped, yet the whole text must still parse within the nesting limit:
    // {"a":[1]} under an unknown key is taken, 40 nested arrays are not. Integers may be written
    // as 1.0 but not 1.5, and 9223372036854775808 is 2^63, one more than int64 holds. Names of
    // kinds must match exactly, including case and blanks.
    const struct {
        const char* why;
        std::string json;
        bool taken;
    } cases[] = {
        {"extra key", R"({"race":3,"kind":"sprint","index":1,"lap":2,"time":60.5,"new":{"a":[1]}})", true},
        {"whole float integer", R"({"race":3,"kind":"sprint","index":1.0,"lap":2,"time":60})", true},
        {"kind in capitals", R"({"race":3,"kind":"SPRINT","index":1,"lap":2,"time":60.5})", false},
        {"kind capitalised", R"({"race":3,"kind":"Sprint","index":1,"lap":2,"time":60.5})", false},
        {"kind not listed", R"({"race":3,"kind":"pursuit","index":1,"lap":2,"time":60.5})", false},
        {"kind with blank", R"({"race":3,"kind":"sprint ","index":1,"lap":2,"time":60.5})", false},
        {"kind a number", R"({"race":3,"kind":1,"index":1,"lap":2,"time":60.5})", false},
        {"missing time", R"({"race":3,"kind":"sprint","index":1,"lap":2})", false},
        {"null index", R"({"race":3,"kind":"sprint","index":null,"lap":2,"time":60.5})", false},
        {"fraction index", R"({"race":3,"kind":"sprint","index":1.5,"lap":2,"time":60.5})", false},
        {"index beyond int64", R"({"race":3,"kind":"sprint","index":9223372036854775808,"lap":2,"time":1})",
         false},
        {"text time", R"({"race":3,"kind":"sprint","index":1,"lap":2,"time":"60.5"})", false},
        {"bool lap", R"({"race":3,"kind":"sprint","index":1,"lap":true,"time":60.5})", false},
        {"duplicate key", R"({"race":3,"race":4,"kind":"sprint","index":1,"lap":2,"time":60.5})", false},
        {"trailing text", good + "x", false},
        {"two documents", good + good, false},
        {"array", "[]", false},
        {"number", "5", false},
        {"string", "\"lap\"", false},
        {"null", "null", false},
        {"empty", "", false},
        {"broken", R"({"race":3,)", false},
        {"deep unknown key",
         R"({"race":3,"kind":"sprint","index":1,"lap":2,"time":1,"x":)" + std::string(40, '[') +
             std::string(40, ']') + "}",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(read<CrossingMsg>(c.json).has_value(), c.taken);
    }
}

TEST(JSONWire, OptionalKeysMayBeMissingOrNull) {
    // Four optional keys are null here while ageBand is left out altogether; both forms must read
    // as unset.
    const auto result = read<ResultMsg>(
        R"({"race":1,"map":"m","mode":"Scratch race","name":"n","flag":"","category":"A","laps":0,"points":0,)"
        R"("avgPower":0,"best20":0,"best5":0,"time":null,"place":null,"bot":null,"series":null})");
    ASSERT_TRUE(result);
    // Each operand tests whether the optional holds something, not what it holds, so a bot read as
    // false would also fail this line.
    EXPECT_FALSE(result->time || result->place || result->bot || result->series || result->ageBand);
    // An optional key with a value of the wrong type spoils the whole record; it is not quietly
    // read as absent. The same goes for the fractional place below.
    EXPECT_FALSE(read<ResultMsg>(R"({"race":1,"map":"m","mode":"x","name":"n","flag":"","category":"A",)"
                                 R"("laps":0,"points":0,"avgPower":0,"best20":0,"best5":0,"bot":"yes"})"));
    EXPECT_FALSE(read<ResultMsg>(R"({"race":1,"map":"m","mode":"x","name":"n","flag":"","category":"A",)"
                                 R"("laps":0,"points":0,"avgPower":0,"best20":0,"best5":0,"place":2.5})"));
    EXPECT_FALSE(read<ResultMsg>(R"({"race":1,"map":"m","mode":"x","name":"n","flag":"","category":"A",)"
                                 R"("laps":0,"points":0,"avgPower":0,"best20":0})"))
        << "best5 is required";
    EXPECT_EQ(
        read<LapMsg>(R"({"map":"m","lapTime":31,"at":5,"name":"n","flag":"f","category":"c","avgPower":1})")
            ->best,
        std::nullopt);
    for (const char* reason : {"offensive", "impersonation", "advertising"}) {
        const auto report =
            read<ReportMsg>(std::string(R"({"target":"t","nameHash":"h","reason":")") + reason + "\"}");
        ASSERT_TRUE(report);
        // Writing the parsed reason back must give the same word, so a swapped pair in the mapping
        // between enum and text shows up.
        EXPECT_EQ(toRaw(report->reason), reason);
    }
    EXPECT_FALSE(read<ReportMsg>(R"({"target":"t","nameHash":"h","reason":"spam"})"));
}

TEST(JSONWire, NonFiniteNumbersWriteNothing) {
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    // JSON has no notation for NaN or infinity. The encoder answers with empty bytes instead of an
    // invalid body, so a caller must check for empty before sending.
    EXPECT_TRUE(JSONWire::encode(CrossingMsg{.race = 1, .time = nan}).empty());
    EXPECT_TRUE(JSONWire::encode(StartMsg{.race = 1, .at = inf}).empty());
    ResultMsg result = resultMin();
    result.time = -inf;
    EXPECT_TRUE(JSONWire::encode(result).empty());
    // Empty bytes do not decode either, so the output of a failed encode can never be taken for a
    // record.
    EXPECT_FALSE(JSONWire::decode<CrossingMsg>(Bytes{}));
}

TEST(RaceMessages, CrossingStartThumbsAndReportLimits) {
    const auto crossing = [](std::int64_t index, std::int64_t lap, double time) {
        return CrossingMsg{
            .race = 1, .kind = CrossingMsg::Kind::lap, .index = index, .lap = lap, .time = time}
            .isPlausible();
    };
    // The limits include their end points: index and lap run from 0 to 100,000 and time from 0 to
    // 1e7.
    EXPECT_TRUE(crossing(100'000, 100'000, 0));
    EXPECT_FALSE(crossing(100'001, 0, 0));
    EXPECT_FALSE(crossing(-1, 0, 0));
    EXPECT_FALSE(crossing(0, -1, 0));
    EXPECT_FALSE(crossing(0, 100'001, 0));
    EXPECT_FALSE(crossing(0, 0, -0.001));
    EXPECT_TRUE(crossing(0, 0, 1e7));
    // nextafter gives the very next double above 1e7, so the limit is tested without any slack.
    EXPECT_FALSE(crossing(0, 0, std::nextafter(1e7, 2e7)));
    // Each ordered comparison with NaN is false. A check phrased as "below 0 or above 1e7" would
    // let it pass, so the range test has to reject it some other way.
    EXPECT_FALSE(crossing(0, 0, std::nan("")));

    EXPECT_TRUE((StartMsg{.race = 1, .at = 1e11}).isPlausible());
    // 10,000 above the limit of 1e11, which itself is allowed.
    EXPECT_FALSE((StartMsg{.race = 1, .at = 1.0000001e11}).isPlausible());
    EXPECT_FALSE((StartMsg{.race = 1, .at = -1}).isPlausible());
    EXPECT_FALSE((StartMsg{.race = 1, .at = std::numeric_limits<double>::infinity()}).isPlausible());

    EXPECT_TRUE((ThumbsMsg{.to = std::string(200, 'a')}).isPlausible());
    EXPECT_FALSE((ThumbsMsg{.to = std::string(201, 'a')}).isPlausible());
    // Bytes, not characters: 50 four-byte characters fill 200 bytes exactly.
    std::string emoji;
    for (int i = 0; i < 50; ++i)
        emoji += "\U0001F6B4";
    EXPECT_TRUE((ReportMsg{.target = emoji, .nameHash = emoji}).isPlausible());
    // 200 + 1 = 201 bytes. Each field goes over the limit alone, so both checks are shown to
    // exist.
    EXPECT_FALSE((ReportMsg{.target = emoji + "a", .nameHash = ""}).isPlausible());
    EXPECT_FALSE((ReportMsg{.target = "", .nameHash = emoji + "a"}).isPlausible());
}

TEST(RaceMessages, ResultLimitsAndLedgerRule) {
    const struct {
        const char* why;
        // A plain function pointer: the lambdas in the table capture nothing and can touch only
        // the record they are handed.
        void (*change)(ResultMsg&);
        bool plausible;
    } cases[] = {
        {"as is", [](ResultMsg&) {}, true},
        {"place 0", [](ResultMsg& m) { m.place = 0; }, false},
        {"place 1", [](ResultMsg& m) { m.place = 1; }, true},
        {"place 10,000,000", [](ResultMsg& m) { m.place = 10'000'000; }, true},
        {"place 10,000,001", [](ResultMsg& m) { m.place = 10'000'001; }, false},
        {"time absent", [](ResultMsg& m) { m.time.reset(); }, true},
        {"time 1e7", [](ResultMsg& m) { m.time = 1e7; }, true},
        {"time negative", [](ResultMsg& m) { m.time = -0.5; }, false},
        {"time NaN", [](ResultMsg& m) { m.time = std::nan(""); }, false},
        {"avgPower 5001", [](ResultMsg& m) { m.avgPower = 5001; }, false},
        {"best20 -1", [](ResultMsg& m) { m.best20 = -1; }, false},
        {"best5 5001", [](ResultMsg& m) { m.best5 = 5001; }, false},
        {"points 1,000,001", [](ResultMsg& m) { m.points = 1'000'001; }, false},
        {"laps 100,001", [](ResultMsg& m) { m.laps = 100'001; }, false},
        {"category 8 bytes", [](ResultMsg& m) { m.category = std::string(8, 'c'); }, true},
        {"category 9 bytes", [](ResultMsg& m) { m.category = std::string(9, 'c'); }, false},
        {"map 128 bytes", [](ResultMsg& m) { m.map = std::string(128, 'm'); }, true},
        {"map 129 bytes", [](ResultMsg& m) { m.map = std::string(129, 'm'); }, false},
        {"mode 33 bytes", [](ResultMsg& m) { m.mode = std::string(33, 'x'); }, false},
        {"name 65 bytes", [](ResultMsg& m) { m.name = std::string(65, 'n'); }, false},
        {"flag 17 bytes", [](ResultMsg& m) { m.flag = std::string(17, 'f'); }, false},
        {"series 201 bytes", [](ResultMsg& m) { m.series = std::string(201, 's'); }, false},
        {"ageBand 17 bytes", [](ResultMsg& m) { m.ageBand = std::string(17, 'a'); }, false},
        {"gender 17 bytes", [](ResultMsg& m) { m.gender = std::string(17, 'g'); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // A fresh copy for each case, so no change carries over into the next.
        ResultMsg m = resultFull();
        c.change(m);
        EXPECT_EQ(m.isPlausible(), c.plausible);
        // Both verdicts agree in this table because the fixture already meets the ledger's further
        // demands: it is no bot, its race is not 0 and its map has a name.
        EXPECT_EQ(m.isLedgerRecord(), c.plausible);
    }

    // These records all stay plausible, so what separates them is the ledger rule alone. A bot
    // field that is absent counts as not being a bot.
    const struct {
        const char* why;
        void (*change)(ResultMsg&);
        bool kept;
    } ledger[] = {
        {"bot false", [](ResultMsg& m) { m.bot = false; }, true},
        {"bot absent", [](ResultMsg& m) { m.bot.reset(); }, true},
        {"bot true", [](ResultMsg& m) { m.bot = true; }, false},
        {"race 0", [](ResultMsg& m) { m.race = 0; }, false},
        {"empty map", [](ResultMsg& m) { m.map.clear(); }, false},
    };
    for (const auto& c : ledger) {
        SCOPED_TRACE(c.why);
        ResultMsg m = resultFull();
        c.change(m);
        EXPECT_TRUE(m.isPlausible());
        EXPECT_EQ(m.isLedgerRecord(), c.kept);
    }
}

TEST(RaceMessages, LapLimitsAndLedgerRule) {
    // The ledger wants a plausible lap that is longer than 30 and marked best. Exactly 30.0 is
    // plausible but not kept, 30.001 is kept, and an unset best counts like false.
    const struct {
        double lapTime;
        std::optional<bool> best;
        bool plausible;
        bool kept;
    } cases[] = {
        {30.0, true, true, false},
        {30.001, true, true, true},
        {30.001, std::nullopt, true, false},
        {30.001, false, true, false},
        {1e7, true, true, true},
        {1e7 + 1, true, false, false},
        {-1, true, false, false},
        {std::nan(""), true, false, false},
        {0, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lapTime << " best " << c.best.value_or(false));
        LapMsg m = lap();
        m.lapTime = c.lapTime;
        m.best = c.best;
        EXPECT_EQ(m.isPlausible(), c.plausible);
        EXPECT_EQ(m.isLedgerRecord(), c.kept);
    }
    LapMsg m = lap();
    m.at = 1.0000001e11;
    EXPECT_FALSE(m.isPlausible());
    m = lap();
    // Lap time and best still satisfy the ledger, so the refusal shows that isLedgerRecord applies
    // the plausibility limits too.
    m.avgPower = 5001;
    EXPECT_FALSE(m.isLedgerRecord());
    m = lap();
    m.map = std::string(129, 'm');
    EXPECT_FALSE(m.isLedgerRecord());
}

TEST(RaceMessages, EqualityAndHashTakeEveryField) {
    ResultMsg a = resultFull();
    ResultMsg b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<ResultMsg>{}(a), std::hash<ResultMsg>{}(b));
    b.bot.reset(); // absent is not false
    EXPECT_NE(a, b);
    // Three insertions leave two elements: the second a is found again through hash and equality,
    // while b differs only in its unset bot.
    std::unordered_set<ResultMsg> seen{a, b, a};
    EXPECT_EQ(seen.size(), 2u);
    // 0.0 and -0.0 compare equal, so their hashes must be equal too. Hashing the raw bits would
    // break that, because the sign bit differs.
    EXPECT_EQ((std::hash<StartMsg>{}(StartMsg{.race = 1, .at = 0.0})),
              (std::hash<StartMsg>{}(StartMsg{.race = 1, .at = -0.0})));
}
