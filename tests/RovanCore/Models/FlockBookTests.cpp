// flocks.json: the document's frame, a flock's model in the wad-name form, its rings, the three
// ranges with their ".0" bounds, bank and bob tested as the floats kept, and what a good book
// reads as.
#include "RovanCore/Models/FlockBook.hpp"

#include "tests/RovanCore/Models/BookCases.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace rovancore;
using rovantest::BookCase;

namespace {

// Several cases share each of these texts, so a reworded refusal is changed here once. The bank
// text speaks for bob as well, and both members are reported at the path ending in .bank.
const std::string flockModelRule = "a model is its name (\"gull\") or \"base:<name>\"";
const std::string bankRule = "bank is within 2, bob within 100 m";
const std::string periodRule = "period is 1\u20133,600 seconds a turn (below 0 the other way)";

// Count and period are the members a ring can't do without. Radius and lift are left out, so this
// is about the smallest ring that reads.
const std::string oneRing = R"({"count":12,"period":30})";

// A book with one flock, gulls: a good flock with the given members added.
std::string flock(const std::string& members) {
    // The model and ring are valid, so a refusal can come only from what's added. An empty string
    // must add no comma either, as a trailing comma would break the JSON before the flock's own
    // rules are reached.
    return R"({"flocks":{"gulls":{"model":"base:gull","rings":[)" + oneRing + "]" +
           (members.empty() ? "" : "," + members) + "}}}";
}

// A flock gulls whose one ring has the given members.
std::string ring(const std::string& members) {
    // The members are wrapped in the braces of a single ring, which is why the cases built on this
    // expect paths under rings[0].
    return R"({"flocks":{"gulls":{"model":"gull","rings":[{)" + members + "}]}}}";
}

// Builds a list of count rings whose last one is the caller's: rings(8) writes seven copies of
// oneRing, each with its comma, then the eighth without one.
std::string rings(std::size_t count, const std::string& last = oneRing) {
    std::string out = R"({"flocks":{"gulls":{"model":"gull","rings":[)";
    // Written as i + 1 < count because count is unsigned: count - 1 would wrap round at zero. With
    // count 0 and an empty last, the loop adds nothing and the list comes out as [].
    for (std::size_t i = 0; i + 1 < count; ++i)
        out += oneRing + ",";
    return out + last + "]}}}";
}

} // namespace

TEST(FlockBook, ReadRefusals) {
    // Each case is the JSON, the path blamed and the message; two empty strings mark a book that
    // must read. The empty book is 13 characters, so padding it with 1,048,577 - 13 spaces gives
    // one byte more than 1,048,576. Spaces after a document are legal JSON, which leaves the size
    // as the one thing to refuse. The herds case shows order: the stray member is blamed although
    // gulls has no model.
    const std::vector<BookCase> cases = {
        {R"({"flocks":{}})", "", ""},
        {std::string(R"({"flocks":{}})") + std::string(1'048'577 - 13, ' '), "", "flocks.json is over 1 MB"},
        {"{}", "flocks", "is missing (it's required)"},
        {R"({"flocks":3})", "flocks", "expected { \"kind\": { \u2026 } }"},
        {R"({"flocks":{"gulls":{}},"herds":{}})", "herds", "isn't a field of flocks.json"},
        {flock(""), "", ""},
        {R"({"flocks":{"gulls":{"rings":[]}}})", "flocks.gulls.model", "is missing (it's required)"},
        {R"({"flocks":{"gulls":{"model":3}}})", "flocks.gulls.model", "expected a string, found a number"},
        // The wad-name form: upper case, or more than one library, is no flock model.
        {R"({"flocks":{"gulls":{"model":"Deer"}}})", "flocks.gulls.model", flockModelRule},
        {R"({"flocks":{"gulls":{"model":"a:b:gull"}}})", "flocks.gulls.model", flockModelRule},
        {R"({"flocks":{"gulls":{"model":"gull"}}})", "flocks.gulls.rings", "is missing (it's required)"},
        {R"({"flocks":{"gulls":{"model":"gull","rings":{}}}})", "flocks.gulls.rings",
         "expected a list [ \u2026 ], found an object { \u2026 }"},
        {rings(0, ""), "flocks.gulls.rings", "1\u20138 rings"},
        {rings(8), "", ""},
        {rings(9), "flocks.gulls.rings", "1\u20138 rings"},
        // A bad ring is reported before the list's length.
        {rings(9, R"({"count":0,"period":30})"), "flocks.gulls.rings[8].count", "1\u2013200 birds a ring"},

        {ring(R"("period":30)"), "flocks.gulls.rings[0].count", "is missing (it's required)"},
        {ring(R"("count":2.5,"period":30)"), "flocks.gulls.rings[0].count",
         "expected a whole number, found 2.5"},
        {ring(R"("count":0,"period":30)"), "flocks.gulls.rings[0].count", "1\u2013200 birds a ring"},
        {ring(R"("count":201,"period":30)"), "flocks.gulls.rings[0].count", "1\u2013200 birds a ring"},
        {ring(R"("count":200)"), "flocks.gulls.rings[0].period", "is missing (it's required)"},
        // All four are read before any range is tested.
        {ring(R"("count":0,"period":30,"lift":"up")"), "flocks.gulls.rings[0].lift",
         "expected a number, found a string"},
        {ring(R"("count":1,"period":-30)"), "", ""},
        {ring(R"("count":1,"period":-3600,"radius":10,"lift":-500)"), "", ""},
        {ring(R"("count":1,"period":0.5)"), "flocks.gulls.rings[0].period", periodRule},
        {ring(R"("count":1,"period":-3601)"), "flocks.gulls.rings[0].period", periodRule},
        {ring(R"("count":1,"period":30,"radius":0)"), "flocks.gulls.rings[0].radius",
         "radius is a share of the flock's, 0\u201310"},
        {ring(R"("count":1,"period":30,"lift":500.5)"), "flocks.gulls.rings[0].lift", "lift is within 500 m"},
        {ring(R"("count":1,"period":30,"speed":1)"), "flocks.gulls.rings[0].speed",
         "isn't a field of a ring (count, radius, period, lift)"},

        {flock(R"("spread":[0,10],"height":[-500,500],"size":[0.05,20])"), "", ""},
        {flock(R"("spread":null)"), "", ""},
        {flock(R"("spread":[2,1])"), "flocks.gulls.spread", "spread is [least, most], within 0.0\u201310.0"},
        {flock(R"("spread":1)"), "flocks.gulls.spread", "spread is [least, most], within 0.0\u201310.0"},
        {flock(R"("height":[-501,0])"), "flocks.gulls.height",
         "height is [least, most], within -500.0\u2013500.0"},
        {flock(R"("size":[0.01,1])"), "flocks.gulls.size", "size is [least, most], within 0.05\u201320.0"},
        // Tested on the file's number, which a float would round onto the bound.
        {flock(R"("size":[0.0499999999,1])"), "flocks.gulls.size",
         "size is [least, most], within 0.05\u201320.0"},
        {flock(R"("size":[1,2,3])"), "flocks.gulls.size", "size is [least, most], within 0.05\u201320.0"},
        {flock(R"("bank":2.5)"), "flocks.gulls.bank", bankRule},
        {flock(R"("bob":-100.5)"), "flocks.gulls.bank", bankRule},
        {flock(R"("bank":-2,"bob":-100)"), "", ""},
        // Bank and bob are tested as the floats kept, and this one is 2 as a float.
        {flock(R"("bank":2.00000001)"), "", ""},
        {flock(R"("bank":1e300)"), "flocks.gulls.bank", bankRule},
        {flock(R"("bank":"x")"), "flocks.gulls.bank", "expected a number, found a string"},
        {flock(R"("wings":2)"), "flocks.gulls.wings",
         "isn't a field of a flock (model, rings, spread, height, size, bank, bob)"},
    };
    // The book that's read is thrown away here; what a good one holds is checked in the next test.
    rovantest::expectBookCases(cases, [](std::string_view json) { FlockBook::read(json); });
}

TEST(FlockBook, ReadValues) {
    // An empty list of flocks is a valid book, equal to one never filled in.
    EXPECT_EQ(FlockBook::read(R"({"flocks":{}})"), FlockBook{});
    // Gulls gives every member of a flock and crows just the required two, so one book shows both
    // the values read and the defaults.
    const FlockBook book = FlockBook::read(R"({"flocks":{
        "gulls":{"model":"base:gull","rings":[{"count":12,"period":-30.5},
                                              {"count":3,"radius":0.5,"period":90,"lift":-2.5}],
                 "spread":[0.5,2],"height":[-10,40],"size":[0.1,0.3],"bank":0.7,"bob":1.5},
        "crows":{"model":"crow","rings":[{"count":1,"period":1}]}}})");
    // The first ring in the JSON has no radius or lift, so the 1 and 0 here are defaults. The f
    // suffixes matter: 0.1 as a double isn't equal to 0.1 as a float, and these fields are
    // compared exactly.
    const FlockBook::Flock gulls{
        .model = "base:gull",
        .rings = {{.count = 12, .radius = 1, .period = -30.5, .lift = 0},
                  {.count = 3, .radius = 0.5f, .period = 90, .lift = -2.5f}},
        .spread = {0.5f, 2},
        .height = {-10, 40},
        .size = {0.1f, 0.3f},
        .bank = 0.7f,
        .bob = 1.5f,
    };
    EXPECT_EQ(book.flocks.at("gulls"), gulls);
    const FlockBook::Flock& crows = book.flocks.at("crows");
    // The brackets round Range{1, 1} are needed because the preprocessor splits macro arguments at
    // commas inside braces. Left out, spread and size are 1 to 1 while height is 0 to 0.
    EXPECT_EQ(crows.spread, (FlockBook::Range{1, 1}));
    EXPECT_EQ(crows.height, (FlockBook::Range{0, 0}));
    EXPECT_EQ(crows.size, (FlockBook::Range{1, 1}));
    EXPECT_EQ(crows.bank, 0);
    EXPECT_EQ(crows.bob, 0);
}
