// viewpoints.json: the byte cap, the tables, the country words (judged before their boards), a
// board's model, names and keys, in that order; what a sound file reads as; and the check's
// findings by table, then country word.
#include "RovanCore/Models/RoadsideBoards.hpp"

#include "tests/RovanCore/Models/BookCases.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace rovancore;
using rovantest::BookCase;
using rovantest::Members;
using rovantest::object;

namespace {

// The words are matched exactly, so "Coast" is refused along with "beach". Both tables share this
// rule.
const std::string countryRule =
    "a country is one of coast, village, forest, desert, alpine, snow, city, grid, mars";
// For a table that is neither an object nor null; a null table reads like an absent one.
const std::string tableRule = "expected { \"coast\": { \u2026 } }, by country";
// Covers the number of names: one, three or an absent list all get it. A fault in a single name is
// reported at that name instead, as names[0] or names[1].
const std::string namesRule = "two names: the board's right-hand arm, then its left";
// At most one colon, and no capitals: "base:viewpoint" passes, "a:b:c" and "Viewpoint" don't.
const std::string modelRule = "a model is its name in models/ or \"library:name\"";

// A change's value is JSON text, so a string brings its own quotes. An empty value takes the
// member out, which is how the rows below test an absent model or absent names.
std::string board(const Members& changes = {}) {
    return object({{"model", R"("viewpoint")"}, {"names", R"(["Summit", "Lake Road"])"}}, changes);
}

// A file with `entry` as the one board of viewpoints.coast.
std::string coast(const std::string& entry) {
    // `entry` is pasted in as JSON text, not as a quoted string, so coast("5") gives the number 5
    // where a board belongs.
    return R"({"viewpoints":{"coast":)" + entry + "}}";
}

// Views the string's own storage without a copy, so `text` must outlive the span. A temporary
// argument is good only until the end of the full expression that makes it.
std::span<const std::uint8_t> bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Drops the boards that were read, as the table of refusals needs just the path and message.
void readBoards(std::string_view json) {
    RoadsideBoards::read(json);
}

} // namespace

TEST(RoadsideBoards, Refusals) {
    const std::string C = "viewpoints.coast";
    std::string full = coast(board());
    // Pads the text to exactly 65,536 bytes, the largest that reads; the row that adds one more
    // space goes over. The subtraction is unsigned, so the unpadded text must stay shorter than
    // the cap.
    full += std::string(65'536 - full.size(), ' ');
    // Rows with more than one fault fix the order of the tests. "Coast":5 has a bad word and a bad
    // value, and the word is named. The row with model "A", no names and an extra key is refused
    // at the model; with the model sound, at the names. An absent model is "missing", but absent
    // names fail the two-names rule.
    const std::vector<BookCase> cases = {
        {full, "", ""},
        {full + " ", "", "viewpoints.json is over 64 KB"},
        {"{}", "", ""},
        {R"({"viewpoints":null,"picnics":null})", "", ""},
        {"[]", "", "expected an object { \u2026 }, found a list [ \u2026 ]"},
        {R"({"viewpoints":[]})", "viewpoints", tableRule},
        {R"({"picnics":"coast"})", "picnics", tableRule},
        {R"({"Viewpoints":{}})", "Viewpoints", "isn't a field of viewpoints.json (viewpoints, picnics)"},
        // The word is judged before its value.
        {R"({"viewpoints":{"Coast":5}})", "viewpoints.Coast", countryRule},
        {R"({"picnics":{"beach":)" + board() + "}}", "picnics.beach", countryRule},
        {coast("5"), C, "expected an object { \u2026 }, found a number"},
        {coast(board({{"model", ""}})), C + ".model", "is missing (it's required)"},
        {coast(board({{"model", "5"}})), C + ".model", "expected a string, found a number"},
        {coast(board({{"model", R"("a:b:c")"}})), C + ".model", modelRule},
        {coast(board({{"model", R"("Viewpoint")"}})), C + ".model", modelRule},
        {coast(board({{"model", R"("base:viewpoint")"}})), "", ""},
        {coast(board({{"names", R"(["Summit"])"}})), C + ".names", namesRule},
        {coast(board({{"names", R"(["A","B","C"])"}})), C + ".names", namesRule},
        {coast(board({{"names", ""}})), C + ".names", namesRule},
        {coast(board({{"names", R"("A")"}})), C + ".names", "expected a list [ \u2026 ], found a string"},
        {coast(board({{"names", R"(["A",1])"}})), C + ".names[1]", "expected a string, found a number"},
        {coast(board({{"names", R"(["","B"])"}})), C + ".names[0]", "can't be empty"},
        {coast(board({{"names", R"(["A","Lake  Road"])"}})), C + ".names[1]",
         "has extra spaces (at the ends, or two in a row)"},
        {coast(board({{"height", "2"}})), C + ".height", "isn't a field of a board (model, names)"},
        // Model, then names, then the board's keys.
        {coast(board({{"model", R"("A")"}, {"names", "[]"}, {"x", "1"}})), C + ".model", modelRule},
        {coast(board({{"names", "[]"}, {"x", "1"}})), C + ".names", namesRule},
        // Viewpoints before picnics, and a table's boards in ascending order of word.
        {R"({"picnics":{"snow":1},"viewpoints":{"snow":2}})", "viewpoints.snow",
         "expected an object { \u2026 }, found a number"},
        {R"({"viewpoints":{"village":1,"alpine":2}})", "viewpoints.alpine",
         "expected an object { \u2026 }, found a number"},
    };
    rovantest::expectBookCases(cases, readBoards);
}

// A sound file with both tables filled, one board without a prefix and one from "base:" among the
// viewpoints.
TEST(RoadsideBoards, SoundFileReads) {
    const RoadsideBoards read = RoadsideBoards::read(R"({
        "viewpoints": {"alpine": {"model": "view", "names": ["Col du Lac", "Le Bourg"]},
                       "mars": {"model": "base:mast", "names": ["Olympus", "Base 2"]}},
        "picnics": {"coast": {"model": "bench", "names": ["Beach", "Harbour"]}}
    })");
    using Board = RoadsideBoards::Board;
    // The constructor takes the viewpoints first, then the picnics. Within a board the names keep
    // the file's order, the right-hand arm before the left.
    const RoadsideBoards expected({{Biome::alpine, Board{"view", {"Col du Lac", "Le Bourg"}}},
                                   {Biome::mars, Board{"base:mast", {"Olympus", "Base 2"}}}},
                                  {{Biome::coast, Board{"bench", {"Beach", "Harbour"}}}});
    EXPECT_EQ(read, expected);
    // Both tables are optional, so an empty object is a sound file and equals a default-made
    // value.
    EXPECT_EQ(RoadsideBoards::read("{}"), RoadsideBoards{});
}

TEST(RoadsideBoards, CountryWords) {
    // A round trip over the whole of allBiomes: the word that fileName gives must lead back to the
    // same country, so a new country that biome() doesn't know fails here.
    for (const Biome biome : allBiomes)
        EXPECT_EQ(RoadsideBoards::biome(fileName(biome)), biome);
    EXPECT_EQ(RoadsideBoards::biome("alpine"), Biome::alpine);
    // No trimming, no change of case and no near matches: "coast " with its trailing space is as
    // unknown as "Coast" or the empty word.
    for (const std::string_view word : {"Coast", "coast ", "", "countryside", "mountains"})
        EXPECT_EQ(RoadsideBoards::biome(word), std::nullopt) << word;
}

TEST(RoadsideBoards, Check) {
    // Flattens the issues to "path | message" strings, so that one comparison covers their number,
    // order and text. It also expects each to be an error.
    const auto check = [](const std::string& json, const RoadsideBoards::Models& models) {
        std::vector<std::string> out;
        // The loop binds to a member of the returned temporary, which keeps the whole result alive
        // until the loop ends.
        for (const MapIssue& issue : RoadsideBoards::check(bytes(json), models).issues) {
            EXPECT_TRUE(issue.isError());
            out.push_back(issue.path + " | " + issue.message);
        }
        return out;
    };
    using Issues = std::vector<std::string>;
    const auto missing = [](const std::string& model) {
        return "\u201c" + model + "\u201d isn't in models/ (or a library's, \"library:name\")";
    };

    // A refusal becomes a single issue, its path the file's name, a space, then the place in the
    // file. With no place, as for the oversized text below, the file's name stands alone.
    EXPECT_EQ(check(R"({"viewpoints":[]})", {}), Issues{"viewpoints.json viewpoints | " + tableRule});
    // A refused file gives no boards, unlike a readable one with missing models, whose boards are
    // still returned.
    EXPECT_FALSE(RoadsideBoards::check(bytes(R"({"viewpoints":[]})"), {}).boards);
    EXPECT_EQ(check(std::string(65'537, ' '), {}), Issues{"viewpoints.json | viewpoints.json is over 64 KB"});

    // By word, not by the countries' order (coast comes first there); viewpoints before picnics.
    const std::string json = object({
        {"picnics", "{\"snow\":" + board({{"model", R"("bench")"}}) + "}"},
        {"viewpoints", "{\"coast\":" + board({{"model", R"("c")"}}) + ",\"city\":" +
                           board({{"model", R"("y")"}}) + ",\"alpine\":" + board({{"model", R"("a")"}}) +
                           ",\"forest\":" + board({{"model", R"("lib:f")"}}) +
                           ",\"grid\":" + board({{"model", R"("viewpoint")"}}) + "}"},
    });
    // "viewpoint" is known, so grid has no issue. Forest's "lib:f" has none either, though it
    // isn't in the set given.
    EXPECT_EQ(check(json, {"viewpoint"}),
              (Issues{"viewpoints.json viewpoints.alpine.model | " + missing("a"),
                      "viewpoints.json viewpoints.city.model | " + missing("y"),
                      "viewpoints.json viewpoints.coast.model | " + missing("c"),
                      "viewpoints.json picnics.snow.model | " + missing("bench")}));
    // The boards come back with their issues.
    EXPECT_EQ(RoadsideBoards::check(bytes(json), {}).boards, RoadsideBoards::read(json));
    // With the plain names all present nothing is left to report, "lib:f" still being absent from
    // the set. A prop scene differs: there a "lib:" model is looked up.
    EXPECT_EQ(check(json, {"viewpoint", "a", "y", "c", "bench"}), Issues{});
}
