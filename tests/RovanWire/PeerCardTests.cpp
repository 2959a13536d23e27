/*
 * Checks a peer's card: which values are plausible, what kind of node it describes, and how it
 * survives JSON. Reading and plausibility are separate gates, since decoding refuses wrong types
 * and missing members while isPlausible() judges lengths and ranges afterwards. The tests start
 * from one ordinary card, change a field in the struct or a member in its JSON text, and compare
 * the outcome with the table.
 */
#include "RovanWire/JSONWire.hpp"
#include "RovanWire/PeerCard.hpp"
#include "RovanWire/Plausible.hpp"
#include "tests/Common/TestBytes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <unordered_set>

using namespace rovanwire;

static_assert(Plausible<PeerCard>);

namespace {

// Leaves the optional fields absent, so a test that sets one sees the effect of that field alone.
PeerCard rider() {
    return PeerCard{.name = "Ann",
                    .flag = "NO",
                    .role = PeerCard::Role::rider,
                    .jersey = 0xFF0000,
                    .accent = 0x00FF00,
                    .helmet = 0x0000FF,
                    .pattern = "stripes",
                    .category = "B",
                    .massKg = 68,
                    .app = "rovan/1.1",
                    .network = "rovan-main-2",
                    .pow = 123456789,
                    .nameSince = 1700000000.5};
}

// Every optional field set, with edge values.
PeerCard fullCard() {
    PeerCard card = rider();
    // The largest 64-bit value would lose digits if the JSON code passed it through a double.
    card.pow = std::numeric_limits<std::uint64_t>::max();
    card.jersey = 0xFFFFFFFF;
    card.shorts = 1;
    card.socks = 2;
    card.shoes = 3;
    card.bike = 4;
    card.skin = 0xFFFFFFFF;
    card.bot = true;
    card.botOperator = "AB12";
    card.botStyle = "sprinter";
    card.botWkg = 4.25;
    card.categoryPoints = 1'000'000;
    card.ageBand = "40-49";
    card.gender = "F";
    card.botCast = "Zo\u00eb";
    card.botFill = "race";
    // Zero here and false below are values that are present; a writer that skipped them as empty
    // would fail the round trip.
    card.botSlot = 0;
    card.hosts = false;
    card.worlds = std::vector<std::string>{"alps", ""};
    card.node = "server";
    return card;
}

using rovantest::text;

std::optional<PeerCard> read(std::string_view json) {
    return JSONWire::decode<PeerCard>(voveravu::view(json));
}

// A valid card's JSON with one member replaced (or removed when `value` is empty).
std::string withMember(const std::string& key, const std::string& value) {
    std::string json = text(JSONWire::encode(rider()));
    // The closing quote and colon are part of the search, so "name" does not stop at "nameSince".
    const std::string needle = "\"" + key + "\":";
    const auto at = json.find(needle);
    if (at == std::string::npos && value.empty()) return json;
    // A member that is not there is added at the end, in place of the closing brace, which is then
    // put back.
    if (at == std::string::npos) return json.substr(0, json.size() - 1) + "," + needle + value + "}";
    auto end = at + needle.size();
    int depth = 0;
    bool quoted = false;
    // Finds the end of the value. Commas and brackets inside a string are passed over, as are
    // commas inside nested arrays or objects, and a backslash skips the character after it so that
    // an escaped quote does not end the string.
    for (; end < json.size(); ++end) {
        const char c = json[end];
        if (quoted) {
            if (c == '\\')
                ++end;
            else if (c == '"')
                quoted = false;
        } else if (c == '"')
            quoted = true;
        else if (c == '[' || c == '{')
            ++depth;
        else if (c == ']' || c == '}') {
            // A closing bracket at depth 0 belongs to the card itself, so the value was the last
            // member.
            if (depth == 0) break;
            --depth;
        } else if (c == ',' && depth == 0)
            break;
    }
    if (value.empty()) {
        // One comma must go with the member or the JSON breaks. Normally it is the one before, so
        // removing pow erases ,"pow":123456789; the first member has none before it and takes the
        // one after.
        const auto from = json[at - 1] == ',' ? at - 1 : at;
        const auto to = json[at - 1] == ',' ? end : end + 1;
        return json.erase(from, to - from);
    }
    return json.replace(at + needle.size(), end - at - needle.size(), value);
}

} // namespace

TEST(PeerCard, plausibilityLimits) {
    // Shows that the name limit counts bytes: 16 of these make 64 and pass, 17 make 68 and fail,
    // though 17 characters would be few.
    const std::string four = "\U0001F6B4"; // four UTF-8 bytes
    std::string sixteenFour, seventeenFour;
    for (int i = 0; i < 16; ++i)
        sixteenFour += four;
    seventeenFour = sixteenFour + four;
    const double nan = std::numeric_limits<double>::quiet_NaN();

    struct Case {
        const char* what;
        std::function<void(PeerCard&)> change;
        bool plausible;
    };
    // Most limits are tried at the last accepted value, just past it, or both. nameSince may go
    // down to -1 but not to -1.5. NaN needs its own rows because comparisons such as less-than are
    // false for it, so a check written as "below minimum or above maximum" would let it through.
    const Case cases[] = {
        {"plain rider", [](PeerCard&) {}, true},
        {"name of 16 four-byte characters", [&](PeerCard& c) { c.name = sixteenFour; }, true},
        {"name of 17 four-byte characters", [&](PeerCard& c) { c.name = seventeenFour; }, false},
        {"name 65 bytes", [](PeerCard& c) { c.name = std::string(65, 'a'); }, false},
        {"flag 16", [](PeerCard& c) { c.flag = std::string(16, 'a'); }, true},
        {"flag 17", [](PeerCard& c) { c.flag = std::string(17, 'a'); }, false},
        {"pattern 65", [](PeerCard& c) { c.pattern = std::string(65, 'a'); }, false},
        {"category 9", [](PeerCard& c) { c.category = std::string(9, 'a'); }, false},
        {"app 65", [](PeerCard& c) { c.app = std::string(65, 'a'); }, false},
        {"network 65", [](PeerCard& c) { c.network = std::string(65, 'a'); }, false},
        {"mass -1", [](PeerCard& c) { c.massKg = -1; }, false},
        {"mass 0", [](PeerCard& c) { c.massKg = 0; }, true},
        {"mass 500", [](PeerCard& c) { c.massKg = 500; }, true},
        {"mass 501", [](PeerCard& c) { c.massKg = 501; }, false},
        {"nameSince -1", [](PeerCard& c) { c.nameSince = -1; }, true},
        {"nameSince 1e11", [](PeerCard& c) { c.nameSince = 1e11; }, true},
        {"nameSince -1.5", [](PeerCard& c) { c.nameSince = -1.5; }, false},
        {"nameSince 1.5e11", [](PeerCard& c) { c.nameSince = 1.5e11; }, false},
        {"nameSince NaN", [&](PeerCard& c) { c.nameSince = nan; }, false},
        {"botWkg 30", [](PeerCard& c) { c.botWkg = 30.0; }, true},
        {"botWkg 30.01", [](PeerCard& c) { c.botWkg = 30.01; }, false},
        {"botWkg -0.1", [](PeerCard& c) { c.botWkg = -0.1; }, false},
        {"botWkg NaN", [&](PeerCard& c) { c.botWkg = nan; }, false},
        {"categoryPoints -1", [](PeerCard& c) { c.categoryPoints = -1; }, false},
        {"categoryPoints 1000001", [](PeerCard& c) { c.categoryPoints = 1'000'001; }, false},
        {"botOperator 65", [](PeerCard& c) { c.botOperator = std::string(65, 'a'); }, false},
        {"botStyle 33", [](PeerCard& c) { c.botStyle = std::string(33, 'a'); }, false},
        {"ageBand 17", [](PeerCard& c) { c.ageBand = std::string(17, 'a'); }, false},
        {"gender 17", [](PeerCard& c) { c.gender = std::string(17, 'a'); }, false},
        {"botCast 33", [](PeerCard& c) { c.botCast = std::string(33, 'a'); }, false},
        {"botFill 33", [](PeerCard& c) { c.botFill = std::string(33, 'a'); }, false},
        {"botFill 32", [](PeerCard& c) { c.botFill = std::string(32, 'a'); }, true},
        {"botSlot -1", [](PeerCard& c) { c.botSlot = -1; }, false},
        {"botSlot 1000", [](PeerCard& c) { c.botSlot = 1000; }, true},
        {"botSlot 1001", [](PeerCard& c) { c.botSlot = 1001; }, false},
        {"node 16", [](PeerCard& c) { c.node = std::string(16, 'a'); }, true},
        {"node 17", [](PeerCard& c) { c.node = std::string(17, 'a'); }, false},
        {"8 worlds of 16", [](PeerCard& c) { c.worlds = std::vector<std::string>(8, std::string(16, 'w')); },
         true},
        {"9 worlds", [](PeerCard& c) { c.worlds = std::vector<std::string>(9, "w"); }, false},
        {"a world of 17",
         [](PeerCard& c) {
             // One overlong world spoils the card even though the first is fine.
             c.worlds = std::vector<std::string>{"w", std::string(17, 'w')};
         },
         false},
        {"every optional at its edge", [](PeerCard& c) { c = fullCard(); }, true},
    };
    for (const auto& test : cases) {
        PeerCard card = rider();
        test.change(card);
        EXPECT_EQ(card.isPlausible(), test.plausible) << test.what;
    }
}

TEST(PeerCard, nodeKindAndFill) {
    struct Case {
        PeerCard::Role role;
        const char* name;
        std::optional<std::string> node;
        std::optional<std::string> kind;
    };
    // A kind exists for the node role alone. There the node field wins, so a card named as a relay
    // but marked "server" is a server. Without it the start of the name decides, with case
    // respected: "Rovan Server Oslo" is a server, "rovan relay 1" is nothing.
    const Case cases[] = {
        {PeerCard::Role::rider, "Rovan relay 1", std::nullopt, std::nullopt},
        {PeerCard::Role::rider, "Rovan relay 1", "server", std::nullopt},
        {PeerCard::Role::observer, "Rovan Server", std::nullopt, std::nullopt},
        {PeerCard::Role::node, "Rovan relay 1", std::nullopt, "relay"},
        {PeerCard::Role::node, "Rovan Server Oslo", std::nullopt, "server"},
        {PeerCard::Role::node, "rovan relay 1", std::nullopt, std::nullopt},
        {PeerCard::Role::node, "rovan relay 1", "tool", "tool"},
        {PeerCard::Role::node, "Rovan relay 1", "server", "server"},
        {PeerCard::Role::node, "Rovan rel", std::nullopt, std::nullopt},
    };
    for (const auto& test : cases) {
        PeerCard card = rider();
        card.role = test.role;
        card.name = test.name;
        card.node = test.node;
        EXPECT_EQ(card.nodeKind(), test.kind) << test.name << " " << toRaw(test.role);
    }

    PeerCard card = rider();
    // A fill needs both a botFill value and bot set to true. With bot absent or false the value
    // has no effect.
    card.botFill = "race";
    EXPECT_FALSE(card.isFill());
    card.bot = false;
    EXPECT_FALSE(card.isFill());
    card.bot = true;
    EXPECT_TRUE(card.isFill());
    card.botFill.reset();
    EXPECT_FALSE(card.isFill());
}

TEST(PeerCard, observerCardWritesTheRequiredKeysOnly) {
    const PeerCard card = PeerCard::observer("Rovan Server", "rovan-test-2", 42);
    // Required members are written even when zero or empty, while absent optionals do not appear
    // at all.
    EXPECT_EQ(text(JSONWire::encode(card)),
              R"({"accent":0,"app":"rovan/1.1","category":"","flag":"","helmet":0,"jersey":0,"massKg":0,)"
              R"("name":"Rovan Server","nameSince":0,"network":"rovan-test-2","pattern":"solid","pow":42,)"
              R"("role":"observer"})");
    EXPECT_TRUE(card.isPlausible());
    // The name would make it a server under the node role; as an observer it has no kind.
    EXPECT_EQ(card.nodeKind(), std::nullopt);
}

TEST(PeerCard, roundTripsEveryField) {
    for (const PeerCard& card : {rider(), fullCard(), PeerCard::observer("w", "n", 0)}) {
        const auto body = JSONWire::encode(card);
        ASSERT_FALSE(body.empty());
        EXPECT_EQ(read(text(body)), card) << text(body);
    }
    // An empty list of claims is not an absent one.
    PeerCard card = rider();
    // Present but empty must stay different from absent through the JSON, in equality and in the
    // hash.
    card.worlds = std::vector<std::string>{};
    EXPECT_EQ(read(text(JSONWire::encode(card))), card);
    EXPECT_NE(std::hash<PeerCard>{}(card), std::hash<PeerCard>{}(rider()));
    EXPECT_NE(card, rider());
}

TEST(PeerCard, readingRefusesOrTakes) {
    struct Case {
        const char* what;
        std::string json;
        bool reads;
    };
    // The first row puts back the same name, which shows that withMember() itself leaves a
    // readable card. Numbers that do not fit are refused, not wrapped: 2^64 fails where 2^64-1
    // reads. A mass of -3 does read, because its range is a matter for isPlausible().
    const Case cases[] = {
        {"valid", withMember("name", "\"Ann\""), true},
        {"no pow", withMember("pow", ""), false},
        {"null pow", withMember("pow", "null"), false},
        {"negative pow", withMember("pow", "-1"), false},
        {"fractional pow", withMember("pow", "1.5"), false},
        {"pow 2^64", withMember("pow", "18446744073709551616"), false},
        {"pow 2^64-1", withMember("pow", "18446744073709551615"), true},
        {"no name", withMember("name", ""), false},
        {"no nameSince", withMember("nameSince", ""), false},
        {"name a number", withMember("name", "5"), false},
        {"jersey 2^32", withMember("jersey", "4294967296"), false},
        {"jersey 2^32-1", withMember("jersey", "4294967295"), true},
        {"jersey negative", withMember("jersey", "-1"), false},
        {"jersey a text", withMember("jersey", "\"red\""), false},
        {"skin 2^32", withMember("skin", "4294967296"), false},
        {"massKg fraction", withMember("massKg", "60.5"), false},
        {"massKg negative reads", withMember("massKg", "-3"), true},
        {"role Rider", withMember("role", "\"Rider\""), false},
        {"role node", withMember("role", "\"node\""), true},
        {"worlds absent", withMember("worlds", ""), true},
        {"worlds null", withMember("worlds", "null"), true},
        {"worlds with a number", withMember("worlds", "[\"a\",1]"), false},
        {"worlds a text", withMember("worlds", "\"a\""), false},
        {"bot a number", withMember("bot", "1"), false},
        {"botWkg a text", withMember("botWkg", "\"4\""), false},
        {"unknown key", withMember("colour", "{\"x\":[1,2]}"), true},
        {"not an object", "[1,2]", false},
        {"not JSON", "{\"name\":", false},
        {"empty", "", false},
    };
    for (const auto& test : cases)
        EXPECT_EQ(read(test.json).has_value(), test.reads) << test.what << ": " << test.json;

    const auto nullOptional = read(withMember("botWkg", "null"));
    // Needed before the pointer-style access below, which requires a decoded card.
    ASSERT_TRUE(nullOptional);
    EXPECT_EQ(nullOptional->botWkg, std::nullopt);
    EXPECT_EQ(nullOptional->worlds, std::nullopt);
}
