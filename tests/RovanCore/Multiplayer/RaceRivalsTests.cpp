/*
 * Checks the record a rider keeps against each rival: who beat whom in one race, which rivals are
 * worth showing, the sentence for a score and its JSON form. Outcomes are keyed by rival id, and
 * the same "race:" ids are the keys from which the picker chooses. A callback decides whether a
 * rider id stands for a cast character, which changes the key.
 */
#include "RovanCore/Multiplayer/RaceRivals.hpp"

#include "RovanJSON/JSONEmit.hpp"
#include "tests/Common/Subprocess.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace rovancore;

namespace {

// A rider without a time has not finished, though it still holds a position.
Standing rider(std::string id, std::int64_t position, std::optional<double> time) {
    Standing s;
    s.id = std::move(id);
    s.position = position;
    s.time = time;
    return s;
}

// Treats every rider as an ordinary one, so keys are built from the rider id itself.
const auto noCast = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };

TEST(RaceRivals, Outcomes) {
    const std::vector<Standing> field{rider("first", 1, 100.0), rider("second", 2, std::nullopt),
                                      rider("me", 3, 110.0), rider("fourth", 4, 120.0),
                                      rider("fifth", 5, std::nullopt)};
    int calls = 0;
    const auto counted = [&](const std::string&) -> std::optional<std::string> {
        ++calls;
        return std::nullopt;
    };
    // True means "me" beat that rival. The rider "second" stands ahead without a finish time, so
    // it counts neither way, while "fifth" is also unfinished but behind, and counts as a win.
    EXPECT_EQ(
        RaceRivals::outcomes(field, "me", counted),
        (std::map<std::string, bool>{{"race:first", false}, {"race:fourth", true}, {"race:fifth", true}}));
    EXPECT_EQ(calls, 3); // not for the unfinished rider ahead
    // Unfinished, the rider keeps no score, even against riders behind.
    EXPECT_TRUE(RaceRivals::outcomes(field, "second", noCast).empty());
    EXPECT_TRUE(RaceRivals::outcomes(field, "nobody", noCast).empty());
}

TEST(RaceRivals, CastCharactersKeepTheirIdAcrossRaces) {
    const auto cast = [](const std::string& id) -> std::optional<std::string> {
        if (id.starts_with("bot-")) return std::string("lena");
        return std::nullopt;
    };
    // The same character under other rider ids in two races.
    EXPECT_EQ(RaceRivals::outcomes({rider("bot-17", 1, 90.0), rider("me", 2, 95.0)}, "me", cast),
              (std::map<std::string, bool>{{"race:cast:lena", false}}));
    EXPECT_EQ(RaceRivals::outcomes({rider("me", 1, 90.0), rider("bot-99", 2, 95.0)}, "me", cast),
              (std::map<std::string, bool>{{"race:cast:lena", true}}));
    // Two riders playing the same character: the later standing wins.
    EXPECT_EQ(RaceRivals::outcomes({rider("bot-1", 1, 90.0), rider("me", 2, 95.0), rider("bot-2", 3, 99.0)},
                                   "me", cast),
              (std::map<std::string, bool>{{"race:cast:lena", true}}));
    EXPECT_EQ(RaceRivals::id(std::nullopt, "abc"), "race:abc");
    EXPECT_EQ(RaceRivals::id("lena", "abc"), "race:cast:lena");
}

TEST(RaceRivals, Pick) {
    const std::map<std::string, HeadToHead> book{
        {"race:once", {1, 0}},  {"ride:other", {3, 3}},  {"race:five-four", {5, 4}}, {"race:one-two", {1, 2}},
        {"race:three", {3, 3}}, {"race:b-even", {2, 2}}, {"race:a-even", {2, 2}},
    };
    // The smallest gap between wins and losses comes first, then the most meetings, then the id.
    // "race:three" (gap 0, 6 meetings) leads the two evens (gap 0, 4 meetings), and five-four (gap
    // 1, 9 meetings) precedes one-two (gap 1, 3 meetings). A single meeting is too few, and keys
    // without the "race:" prefix are ignored.
    EXPECT_EQ(RaceRivals::pick(book, 10),
              (std::vector<std::string>{"race:three", "race:a-even", "race:b-even", "race:five-four",
                                        "race:one-two"}));
    EXPECT_EQ(RaceRivals::pick(book, 2), (std::vector<std::string>{"race:three", "race:a-even"}));
    EXPECT_TRUE(RaceRivals::pick(book, 0).empty());
    // A negative limit must act like zero; converted to an unsigned size it would become a huge
    // one.
    EXPECT_TRUE(RaceRivals::pick(book, -3).empty());
}

// Counts from a damaged book at the ends of the 64-bit range: sums and differences that would
// overflow still sort.
TEST(RaceRivals, PickWithCountsAtTheLimits) {
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    const std::map<std::string, HeadToHead> book{
        {"race:max-max", {max, max}}, {"race:max-min", {max, min}}, {"race:min-max", {min, max}},
        {"race:min-min", {min, min}}, {"race:max-0", {max, 0}},     {"race:0-min", {0, min}},
        {"race:2-2", {2, 2}},         {"race:max-1", {max, 1}},     {"race:max-neg5", {max, -5}},
        {"race:neg5-max", {-5, max}},
    };
    // max against min meets -1 times, min against min fewer: left out.
    EXPECT_EQ(RaceRivals::pick(book, 10),
              (std::vector<std::string>{"race:max-max", "race:2-2", "race:max-1", "race:max-0",
                                        "race:max-neg5", "race:neg5-max"}));
}

TEST(RaceRivals, Lines) {
    EXPECT_EQ(RaceRivals::line({3, 1}, "Ann"), "You lead Ann 3\u20131");
    EXPECT_EQ(RaceRivals::line({1, 4}, "Ann"), "Ann leads you 4\u20131");
    EXPECT_EQ(RaceRivals::line({2, 2}, "Ann"), "All square with Ann, 2\u20132");
    EXPECT_EQ(RaceRivals::line({0, 0}, "Bo"), "All square with Bo, 0\u20130");
}

TEST(HeadToHeadJSON, StrictFormReadByPython) {
    // The largest 64-bit count cannot pass through a double unchanged, so this value shows that
    // integers stay exact both ways.
    const HeadToHead h{7, std::numeric_limits<std::int64_t>::max()};
    EXPECT_EQ(JSONEmit::orderedCompact(h.toJSON()), R"({"wins":7,"losses":9223372036854775807})");
    EXPECT_EQ(HeadToHead::fromJSON(JSONValue::parse(JSONEmit::orderedCompact(h.toJSON()))), h);
    // The check with an outside JSON reader runs only where Python is installed; elsewhere the
    // round trip above still covers the format.
    if (rovantest::hasProgram(rovantest::python)) {
        const auto back = rovantest::runWithInput(
            rovantest::python +
                " -c 'import json,sys; d=json.load(sys.stdin); print(d[\"wins\"], d[\"losses\"])'",
            JSONEmit::orderedCompact(h.toJSON()));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, "7 9223372036854775807\n");
    }
    // Each text is valid JSON, so the failure must come from decoding: a missing count, a
    // fractional count, or an array in place of an object.
    for (const char* bad : {R"({"wins":1})", R"({"losses":1})", R"({"wins":1.5,"losses":0})", R"([1,2])"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(HeadToHead::fromJSON(JSONValue::parse(bad)), MapDecodeError);
    }
}

} // namespace
