// roadside.json: a scene's numbers, setback, line (its one combined rule), variants and arms; the
// book's cap, kinds, decks with their cards, spacing, village edges and named kinds, each with its
// path and message; what a good book reads as; the choice of a deck and a variant; and the check of
// the scene files against the package's scenes/ folder.
#include "RovanCore/Models/RoadsideBook.hpp"

#include "RovanCore/Models/ModelMaterials.hpp"
#include "tests/RovanCore/Models/BookCases.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace rovancore;
using rovantest::BookCase;
using rovantest::listOf;
using rovantest::Members;
using rovantest::object;

namespace {

// Both ends must lie in the range and the first mustn't exceed the second: [5, 5] passes, [6, 5]
// doesn't.
const std::string setbackRule = "[least, most] metres, 0\u20131,000";
// One message for several limits, always at "every" whichever member broke it. A climb outside
// -1,000 to 1,000 gets it too.
const std::string lineRule =
    "every at least 1 m, from up to to, bend 0\u2013100,000, block 0\u2013500, climbAt 0\u20132,000";
// Covers the count and the form of each name. An absent list, an empty one, 65 names, "_x" and
// "Cafe" all get it, at the list and not at the name.
const std::string scenesRule = "1\u201364 scenes, each its name in scenes/";
// The part after "base:" can't be empty, and a name can't start with a dash or hold a capital.
const std::string modelRule = "a model is its name in models/ or \"base:<name>\"";
const std::string countryRule =
    "a country is one of coast, village, forest, desert, alpine, snow, city, grid, mars";
// Matched exactly, like the country words: "Alpine" is refused. The path points at the element,
// such as v.flavour[0].
const std::string flavourRule = "a flavour is one of alpine, mediterranean, other, temperate";
// A kind has at most 64 characters and can't start with - or _, although both are allowed further
// on, as in "a_b-9".
const std::string kindRule = "a kind is a name (a\u2013z 0\u20139 - _)";
// For a required member that is absent or null. An optional member that is null reads as if it
// weren't there.
const std::string missing = "is missing (it's required)";

// The members arms can't do without. `most` and `tints` are left out, so tests that don't set them
// get the defaults.
std::string arms(const Members& changes = {}) {
    return object({{"model", R"("bench")"}, {"first", "1.5"}, {"step", "0.5"}}, changes);
}

// A variant needs its scenes and nothing else; with no flavour, biome or snowy it fits anywhere.
std::string variant(const Members& changes = {}) {
    return object({{"scenes", R"(["cafe"])"}}, changes);
}

// The five required members, with values well inside their limits so that a single change breaks a
// single rule. The bend, block, climb, climbAt and end are optional.
std::string line(const Members& changes = {}) {
    return object({{"from", "0"}, {"to", "100"}, {"every", "10"}, {"clear", "2"}, {"margin", "1"}}, changes);
}

// The smallest scene that reads. Each refusal changes it by a member or two, so the reported path
// can be traced to that change.
std::string scene(const Members& changes = {}) {
    return object({{"radius", "5"},
                   {"setback", "[2, 8]"},
                   {"rise", "1"},
                   {"step", "0.5"},
                   {"variants", listOf(1, variant())}},
                  changes);
}

// A book whose one kind, cafe, is a good scene, with the given top-level members changed.
std::string book(const Members& changes = {}) {
    // Replacing "scenes" through `changes` replaces the whole table, cafe included. Decks, village
    // edges and named kinds in a book built without that can refer to cafe alone.
    return object({{"scenes", object({{"cafe", scene()}})}}, changes);
}

// `names` as a JSON list of texts.
std::string names(const std::vector<std::string>& texts) {
    std::string out = "[";
    // A length over 1 means a name already follows the bracket, so a comma is due: "a" and "b"
    // give ["a","b"]. The texts aren't escaped, so they mustn't hold quotes or backslashes.
    for (const std::string& text : texts)
        out += (out.size() > 1 ? ",\"" : "\"") + text + "\"";
    return out + "]";
}

// Scenes k000, k001, … each `value`.
std::string kinds(int count, const std::string& value) {
    Members members;
    for (int i = 0; i < count; ++i) {
        // Adding 1000 pads with zeros once the first digit is dropped: 7 becomes "1007", then
        // "k007". The padding keeps the keys' alphabetical order equal to their numeric order. It
        // holds for up to 1,000 kinds; number 1000 would give "k000" again and overwrite the
        // first.
        std::string key = std::to_string(1000 + i);
        members["k" + key.substr(1)] = value;
    }
    return object(members);
}

// Passes the characters as bytes without copying them, so the text behind `json` must live through
// the call.
RoadsideBook::Checked check(std::string_view json, const RoadsideBook::Words& scenes) {
    return RoadsideBook::check(std::span(reinterpret_cast<const std::uint8_t*>(json.data()), json.size()),
                               scenes);
}

// Gives each issue as "path | message" for a comparison of whole lists. The severity isn't in the
// text, so it is expected here to be an error.
std::vector<std::string> issueTexts(const RoadsideBook::Checked& checked) {
    std::vector<std::string> out;
    for (const MapIssue& issue : checked.issues) {
        EXPECT_EQ(issue.severity, MapIssue::Severity::error);
        out.push_back(issue.path + " | " + issue.message);
    }
    return out;
}

} // namespace

// Reads one scene at a time, without the book around it.
TEST(RoadsideBook, SceneRefusals) {
    const std::string at = "scenes.cafe.";
    // The list has one variant too many, and the last also has a bad curve. Which fault is
    // reported shows whether the variants or their count is judged first.
    std::string tooManyVariants = listOf(65, variant());
    // The last "{" opens the last variant, because a default variant holds no inner object. The
    // cut runs to the end of the text and takes the list's "]" with it, so that is put back.
    tooManyVariants.replace(tooManyVariants.rfind('{'), std::string::npos, variant({{"curve", "0"}}) + "]");
    // A value at a limit reads and one just past it doesn't: a rise of 1000 passes, 1000.5 fails.
    // slopeAbove takes even -1e300, so it has no such range. A setback needs exactly two numbers,
    // and a wrong element is named by its place, as setback[1]. Of two extra members, "colour" is
    // reported before "zone".
    const std::vector<BookCase> cases = {
        {scene(), "", ""},
        {"[]", "scenes.cafe", "expected an object { \u2026 }, found a list [ \u2026 ]"},
        // The radius passes the plain range first, then must exceed 0.1.
        {scene({{"radius", "0.1"}}), at + "radius", "radius is 0.1\u2013200 m"},
        {scene({{"radius", "0"}}), at + "radius", "radius is 0.1\u2013200 m"},
        {scene({{"radius", "-0.0"}}), at + "radius", "radius is 0.1\u2013200 m"},
        {scene({{"radius", "200"}}), "", ""},
        {scene({{"radius", "200.5"}}), at + "radius", "0\u2013200"},
        {scene({{"radius", "-1"}}), at + "radius", "0\u2013200"},
        {scene({{"radius", R"("5")"}}), at + "radius", "expected a number, found a string"},
        {scene({{"radius", ""}}), at + "radius", missing},
        // A required member that holds null is missing, not of the wrong kind.
        {scene({{"radius", "null"}}), at + "radius", missing},
        {scene({{"setback", "[5, 5]"}}), "", ""},
        {scene({{"setback", "[0, 1000]"}}), "", ""},
        {scene({{"setback", "[6, 5]"}}), at + "setback", setbackRule},
        {scene({{"setback", "[-1, 5]"}}), at + "setback", setbackRule},
        {scene({{"setback", "[0, 1001]"}}), at + "setback", setbackRule},
        {scene({{"setback", "[1, 2, 3]"}}), at + "setback", "expected a point [x, y], found a list of 3"},
        {scene({{"setback", R"([1, "2"])"}}), at + "setback[1]", "expected a number, found a string"},
        {scene({{"setback", ""}}), at + "setback", missing},
        {scene({{"rise", "1000"}, {"step", "0"}}), "", ""},
        {scene({{"rise", "1000.5"}}), at + "rise", "0\u20131000"},
        {scene({{"step", "-2"}}), at + "step", "0\u20131000"},
        {scene({{"side", R"("downhill")"}, {"water", R"("lake")"}}), "", ""},
        {scene({{"side", R"("left")"}}), at + "side", "side is either, sea, inland, uphill or downhill"},
        {scene({{"side", "1"}}), at + "side", "expected a string, found a number"},
        {scene({{"anySide", "1"}}), at + "anySide", "expected true or false, found a number"},
        {scene({{"straight", "200"}, {"landmarks", "5000"}}), "", ""},
        {scene({{"straight", "200.1"}}), at + "straight", "straight is 0\u2013200 m"},
        {scene({{"water", R"("river")"}}), at + "water", "water is sea or lake"},
        {scene({{"slopeAbove", "-1e300"}, {"aboveRoad", "null"}}), "", ""},
        {scene({{"aboveRoad", "true"}}), at + "aboveRoad", "expected a number, found true or false"},
        {scene({{"landmarks", "-1"}}), at + "landmarks", "landmarks is 0\u20135,000 m"},
        {scene({{"line", "null"}}), "", ""},
        {scene({{"line", "[]"}}), at + "line", "expected an object { \u2026 }, found a list [ \u2026 ]"},
        {scene({{"variants", "[]"}}), at + "variants", "1\u201364 variants"},
        {scene({{"variants", "{}"}}), at + "variants",
         "expected a list [ \u2026 ], found an object { \u2026 }"},
        {scene({{"variants", ""}}), at + "variants", missing},
        {scene({{"variants", listOf(64, variant())}}), "", ""},
        {scene({{"variants", listOf(65, variant())}}), at + "variants", "1\u201364 variants"},
        // The count is tested only after every variant read.
        {scene({{"variants", tooManyVariants}}), at + "variants[64].curve", "curve is 1 or -1"},
        {scene({{"colour", "1"}, {"zone", "2"}}), at + "colour",
         "isn't a field of a scene (radius, setback, rise, step, side, anySide, beach, straight, big, water, "
         "slopeAbove, aboveRoad, landmarks, line, variants)"},
        // Extra members come last: a bad member is named first.
        {scene({{"colour", "1"}, {"landmarks", "5001"}}), at + "landmarks", "landmarks is 0\u20135,000 m"},
    };
    // The second argument is the path the reader starts from, so the rows' paths begin with
    // scenes.cafe although no book is read.
    rovantest::expectBookCases(cases, rovantest::valueReader(&RoadsideBook::scene, "scenes.cafe"));
}

// A line is tested through the scene that holds it, so its paths run through scenes.cafe.line.
TEST(RoadsideBook, LineRefusals) {
    const std::string at = "scenes.cafe.line.";
    const auto withLine = [](const Members& changes) { return scene({{"line", line(changes)}}); };
    // "every" meets two limits in turn. 501 fails its own range, 0–500; 0.5 passes that and then
    // fails the combined rule, which asks for at least 1. Likewise 100 and 50 are each good for
    // from and to, and just the pair is wrong. Equal ends, 100 and 100, are allowed.
    const std::vector<BookCase> cases = {
        {withLine({}), "", ""},
        {withLine(
             {{"from", "100"}, {"to", "100"}, {"climb", "-1000"}, {"climbAt", "2000"}, {"end", "[3, -4]"}}),
         "", ""},
        {withLine({{"every", "1"}, {"bend", "100000"}, {"block", "500"}, {"climb", "1000"}}), "", ""},
        // Each member's own range first, in order.
        {withLine({{"from", "2001"}, {"to", "-1"}}), at + "from", "0\u20132000"},
        {withLine({{"to", "2000.5"}}), at + "to", "0\u20132000"},
        {withLine({{"every", "501"}}), at + "every", "0\u2013500"},
        {withLine({{"clear", ""}}), at + "clear", missing},
        {withLine({{"margin", "500.5"}}), at + "margin", "0\u2013500"},
        {withLine({{"bend", R"("1")"}}), at + "bend", "expected a number, found a string"},
        {withLine({{"end", "[1]"}}), at + "end", "expected a point [x, y], found a list of 1"},
        // Then the one combined rule, always named at "every".
        {withLine({{"from", "100"}, {"to", "50"}}), at + "every", lineRule},
        {withLine({{"climb", "-1000.5"}}), at + "every", lineRule},
        {withLine({{"climb", "1000.5"}}), at + "every", lineRule},
        {withLine({{"every", "0.5"}}), at + "every", lineRule},
        {withLine({{"bend", "-1"}}), at + "every", lineRule},
        {withLine({{"block", "501"}}), at + "every", lineRule},
        {withLine({{"climbAt", "2001"}}), at + "every", lineRule},
        // Extra keys only once the rule holds.
        {withLine({{"from", "100"}, {"to", "50"}, {"speed", "1"}}), at + "every", lineRule},
        {withLine({{"speed", "1"}, {"bends", "1"}}), at + "bends",
         "isn't a field of a line (from, to, every, clear, margin, bend, block, climb, climbAt, end)"},
    };
    rovantest::expectBookCases(cases, rovantest::valueReader(&RoadsideBook::scene, "scenes.cafe"));
}

// Variants are read alone, from the path "v"; their arms are tested inside them.
TEST(RoadsideBook, VariantRefusals) {
    std::vector<std::string> many(64, "cafe");
    // Made before the next name is added, so `most` keeps 64 names while `many` goes on to 65. The
    // names are all the same, so repeats are allowed.
    const std::string most = names(many);
    many.push_back("cafe");
    // Puts changed arms into an otherwise good variant, which gives paths such as v.arms.first.
    const auto withArms = [](const Members& changes) { return variant({{"arms", arms(changes)}}); };
    // The curve must be exactly 1 or -1: -1.0000001 isn't rounded. In a list of scenes an element
    // that isn't a text is reported at its own place, while a text of the wrong form is reported
    // at the list. A tint may have an empty list of colours, and a colour's digits may mix
    // capitals and small letters.
    const std::vector<BookCase> cases = {
        {variant(
             {{"flavour", R"(["alpine", "other"])"}, {"biome", R"(["coast", "mars"])"}, {"snowy", "false"}}),
         "", ""},
        {variant({{"flavour", R"(["alpine", "nordic"])"}}), "v.flavour[1]", flavourRule},
        {variant({{"flavour", R"(["Alpine"])"}}), "v.flavour[0]", flavourRule},
        {variant({{"flavour", "[1]"}}), "v.flavour[0]", "expected a string, found a number"},
        {variant({{"biome", R"(["coast", "Coast"])"}}), "v.biome[1]", countryRule},
        {variant({{"biome", R"("coast")"}}), "v.biome", "expected a list [ \u2026 ], found a string"},
        {variant({{"snowy", R"("yes")"}}), "v.snowy", "expected true or false, found a string"},
        {variant({{"snowy", "null"}}), "", ""},
        {variant({{"scenes", most}}), "", ""},
        {variant({{"scenes", names(many)}}), "v.scenes", scenesRule},
        {variant({{"scenes", "[]"}}), "v.scenes", scenesRule},
        {variant({{"scenes", ""}}), "v.scenes", scenesRule},
        {variant({{"scenes", R"(["cafe", "_x"])"}}), "v.scenes", scenesRule},
        {variant({{"scenes", R"(["Cafe"])"}}), "v.scenes", scenesRule},
        {variant({{"scenes", R"(["cafe", 3])"}}), "v.scenes[1]", "expected a string, found a number"},
        {variant({{"curve", "-1"}}), "", ""},
        {variant({{"curve", "0.5"}}), "v.curve", "curve is 1 or -1"},
        {variant({{"curve", "-1.0000001"}}), "v.curve", "curve is 1 or -1"},
        {variant({{"arms", "null"}}), "", ""},
        {variant({{"arms", "3"}}), "v.arms", "expected an object { \u2026 }, found a number"},
        {withArms({{"model", R"("base:bench")"}, {"most", "8"}, {"first", "50"}, {"step", "10"}}), "", ""},
        {withArms({{"model", R"("a:b:c")"}}), "v.arms.model", modelRule},
        {withArms({{"model", R"("Bench")"}}), "v.arms.model", modelRule},
        {withArms({{"model", R"("-bench")"}}), "v.arms.model", modelRule},
        {withArms({{"model", R"("base:")"}}), "v.arms.model", modelRule},
        {withArms({{"model", "7"}}), "v.arms.model", "expected a string, found a number"},
        {withArms({{"model", ""}}), "v.arms.model", missing},
        {withArms({{"first", "50.5"}}), "v.arms.first", "0\u201350"},
        {withArms({{"step", "11"}}), "v.arms.step", "0\u201310"},
        {withArms({{"most", "0"}}), "v.arms.most", "most is 1\u20138 arms"},
        {withArms({{"most", "9"}}), "v.arms.most", "most is 1\u20138 arms"},
        {withArms({{"most", "2.5"}}), "v.arms.most", "expected a whole number, found 2.5"},
        {withArms({{"tints", R"({"paint": ["#FFaa00", "#000000"], "kit-red": []})"}}), "", ""},
        {withArms({{"tints", R"(["#ff0000"])"}}), "v.arms.tints",
         "tints is { \"paint\": [\"#rrggbb\", \u2026] }"},
        {withArms({{"tints", R"({"wood": ["#ff0000"]})"}}), "v.arms.tints.wood", "only tint materials"},
        {withArms({{"tints", R"({"paint": "#ff0000"})"}}), "v.arms.tints.paint",
         "expected a list [ \u2026 ], found a string"},
        {withArms({{"tints", R"({"paint": ["#ff0000", "red"]})"}}), "v.arms.tints.paint[1]",
         "a colour is \"#rrggbb\""},
        {withArms({{"tints", R"({"paint": [255]})"}}), "v.arms.tints.paint[0]",
         "expected a string, found a number"},
        {withArms({{"count", "1"}}), "v.arms.count",
         "isn't a field of arms (model, first, step, most, tints)"},
        {variant({{"arm", "1"}}), "v.arm",
         "isn't a field of a variant (flavour, biome, snowy, scenes, curve, arms)"},
    };
    rovantest::expectBookCases(cases, rovantest::valueReader(&RoadsideBook::variant, "v"));
}

// Reads the smallest scene, then one with its optional members set, so that both the defaults and
// the values given are covered.
TEST(RoadsideBook, SceneValues) {
    const RoadsideBook::Scene bare = RoadsideBook::scene(JSONValue::parse(scene()), "s");
    // The expected scene names just the required members. The rest take the type's own defaults,
    // which the reader must leave as they are.
    EXPECT_EQ(bare, (RoadsideBook::Scene{.radius = 5,
                                         .setback = {2, 8},
                                         .rise = 1,
                                         .step = 0.5,
                                         .variants = {RoadsideBook::Variant{.scenes = {"cafe"}}}}));
    // The comparison above has the type's defaults on both sides, so it would still pass if a
    // default changed in the type and the reader alike. These three checks pin actual values.
    EXPECT_EQ(bare.landmarks, 55);
    EXPECT_EQ(bare.side, RoadsideBook::Side::either);
    EXPECT_EQ(bare.variants[0].curve, 1);

    // Takes the smallest scene and adds to it. The variants are written out by hand because this
    // single one needs changes of its own. The line leaves out block and climbAt, so those two
    // must still come back as defaults.
    const JSONValue full = JSONValue::parse(scene({
        {"side", R"("uphill")"},
        {"anySide", "true"},
        {"beach", "true"},
        {"straight", "12.5"},
        {"big", "true"},
        {"water", R"("sea")"},
        {"slopeAbove", "-0.25"},
        {"aboveRoad", "3"},
        {"landmarks", "0"},
        {"line", line({{"bend", "30"}, {"climb", "-2"}, {"end", "[4, 5]"}})},
        {"variants", "[" +
                         variant({{"flavour", R"(["other"])"},
                                  {"biome", R"(["snow", "alpine"])"},
                                  {"snowy", "true"},
                                  {"scenes", R"(["hut", "hut-2"])"},
                                  {"curve", "-1"},
                                  {"arms", arms({{"tints", R"({"paint": ["#ff0000", "#00ff00"]})"}})}}) +
                         "]"},
    }));
    const RoadsideBook::Scene read = RoadsideBook::scene(full, "s");
    // `most` isn't in the text above; 4 is what it reads as when absent. The two colours keep the
    // order they were written in.
    const RoadsideBook::Arms expectedArms{
        .model = "bench",
        .first = 1.5,
        .step = 0.5,
        .most = 4,
        .tints = {{"paint", {*ModelMaterials::colour("#ff0000"), *ModelMaterials::colour("#00ff00")}}}};
    // The flavour and biome members of the text become lists here, and the words for side, water
    // and countries become enum values.
    const RoadsideBook::Scene expected{
        .radius = 5,
        .setback = {2, 8},
        .rise = 1,
        .step = 0.5,
        .side = RoadsideBook::Side::uphill,
        .anySide = true,
        .beach = true,
        .straight = 12.5,
        .big = true,
        .water = RoadsideBook::Water::sea,
        .slopeAbove = -0.25,
        .aboveRoad = 3,
        .landmarks = 0,
        .line = RoadsideBook::Line{.from = 0,
                                   .to = 100,
                                   .every = 10,
                                   .clear = 2,
                                   .margin = 1,
                                   .bend = 30,
                                   .climb = -2,
                                   .end = JSONPoint{4, 5}},
        .variants = {RoadsideBook::Variant{.flavours = {"other"},
                                           .biomes = {Biome::snow, Biome::alpine},
                                           .snowy = true,
                                           .scenes = {"hut", "hut-2"},
                                           .curve = -1,
                                           .arms = expectedArms}}};
    EXPECT_EQ(read, expected);
}

// Reads whole books, so the paths start at the top-level member and texts that don't parse can be
// tested too.
TEST(RoadsideBook, BookRefusals) {
    const std::string empty = R"({"scenes":{}})";
    // Fills the smallest book up to the cap exactly; the next row adds one space and goes over.
    // Spaces after the value don't change what it reads as.
    const std::string pad(RoadsideBook::maxBytes - empty.size(), ' ');
    // A book with one deck, for coast, so its paths start with decks[0]. The book's single kind is
    // cafe, which makes "pub" a handy unknown one.
    const auto deck = [](const Members& changes) {
        return book({{"decks", "[" + object({{"biome", R"(["coast"])"}}, changes) + "]"}});
    };
    // `text` goes inside the brackets of "big", so it can be one card, several with commas
    // between, or something that isn't a card.
    const auto card = [&](const std::string& text) { return deck({{"big", "[" + text + "]"}}); };
    const std::string spacingRule = "[big, small] metres, 10\u2013100,000";
    // With 257 kinds the values are {}, each of which would be refused for its missing radius, as
    // the row with three shows; the count is named instead. In "spacing" the pair needs no order,
    // so [50, 20] passes where a setback would fail. A bad pair under "moon" gives the pair's
    // message, the reverse of viewpoints.json, where the word is judged first. A village edge's
    // key may be any of several plain words, and its list may be empty or name a kind twice.
    const std::vector<BookCase> cases = {
        {empty + pad, "", ""},
        {empty + pad + " ", "", "roadside.json is over 1 MB"},
        {"[]", "", "expected an object { \u2026 }, found a list [ \u2026 ]"},
        {"{", "", "line 1, column 2: expected a key in double quotes"},
        {"{}", "scenes", missing},
        {R"({"scenes":null})", "scenes", missing},
        {R"({"scenes":[]})", "scenes", "expected { \"kind\": { \u2026 } }"},
        {book(), "", ""},
        {object({{"scenes", kinds(256, scene())}}), "", ""},
        // The count before any scene: these scenes are empty objects.
        {object({{"scenes", kinds(257, "{}")}}), "scenes", "at most 256 kinds of scene"},
        {object({{"scenes", kinds(3, "{}")}}), "scenes.k000.radius", missing},
        {object({{"scenes", object({{"-cafe", scene()}})}}), "scenes.-cafe", kindRule},
        {object({{"scenes", object({{"_cafe", scene()}})}}), "scenes._cafe", kindRule},
        {object({{"scenes", object({{"Cafe", scene()}})}}), "scenes.Cafe", kindRule},
        {object({{"scenes", object({{std::string(65, 'c'), scene()}})}}), "scenes." + std::string(65, 'c'),
         kindRule},
        {object({{"scenes", object({{std::string(64, 'c'), scene()}, {"a_b-9", scene()}})}}), "", ""},
        // Kinds in ascending order: a bad "abc" is reported before a bad "cafe".
        {object({{"scenes", object({{"cafe", "1"}, {"abc", scene({{"rise", "-1"}})}})}}), "scenes.abc.rise",
         "0\u20131000"},
        {book({{"decks", "null"}}), "", ""},
        {book({{"decks", "{}"}}), "decks", "expected a list [ \u2026 ], found an object { \u2026 }"},
        {deck({}), "", ""},
        {deck({{"biome", ""}}), "decks[0].biome", "a deck is for one or more countries"},
        {deck({{"biome", "[]"}}), "decks[0].biome", "a deck is for one or more countries"},
        {deck({{"biome", R"(["moon", "coast"])"}}), "decks[0].biome[0]", countryRule},
        {deck({{"flavour", R"(["spicy"])"}}), "decks[0].flavour[0]", flavourRule},
        {deck({{"snowy", "0"}}), "decks[0].snowy", "expected true or false, found a number"},
        {card(R"(["cafe", 0], ["cafe", 100])"), "", ""},
        {card(R"(["cafe", 5, 1])"), "decks[0].big[0]", "a card is [\"kind\", how often]"},
        {card(R"(["cafe"])"), "decks[0].big[0]", "a card is [\"kind\", how often]"},
        {card(R"("cafe")"), "decks[0].big[0]", "expected a list [ \u2026 ], found a string"},
        {card(R"(["cafe", 101])"), "decks[0].big[0][1]", "how often is 0\u2013100"},
        {card(R"(["cafe", -1])"), "decks[0].big[0][1]", "how often is 0\u2013100"},
        {card(R"(["cafe", 2.5])"), "decks[0].big[0][1]", "expected a whole number, found 2.5"},
        {card(R"([3, 5])"), "decks[0].big[0][0]", "expected a string, found a number"},
        // The kind before how often.
        {card(R"(["pub", 101])"), "decks[0].big[0][0]", "\u201cpub\u201d isn't one of the scenes"},
        {deck({{"small", R"([["cafe", 1], ["pub", 1]])"}}), "decks[0].small[1][0]",
         "\u201cpub\u201d isn't one of the scenes"},
        {deck({{"big", R"({"cafe": 1})"}}), "decks[0].big",
         "expected a list [ \u2026 ], found an object { \u2026 }"},
        {deck({{"deal", "1"}}), "decks[0].deal",
         "isn't a field of a deck (biome, flavour, snowy, big, small)"},
        {book({{"spacing", R"({"coast": [10, 100000], "mars": [50, 20]})"}}), "", ""},
        {book({{"spacing", R"([[10, 20]])"}}), "spacing", "expected { \"country\": [big, small] }"},
        // The pair is judged before its key.
        {book({{"spacing", R"({"moon": [9.5, 20]})"}}), "spacing.moon", spacingRule},
        {book({{"spacing", R"({"moon": [10, 20]})"}}), "spacing.moon", countryRule},
        {book({{"spacing", R"({"coast": [20, 100001]})"}}), "spacing.coast", spacingRule},
        {book({{"spacing", R"({"coast": [20]})"}}), "spacing.coast",
         "expected a point [x, y], found a list of 1"},
        {book({{"villageEdges", R"({"hamlet": [], "town": ["cafe", "cafe"]})"}}), "", ""},
        {book({{"villageEdges", R"(["cafe"])"}}), "villageEdges",
         "expected { \"kind of village\": [\"scene\", \u2026] }"},
        {book({{"villageEdges", R"({"town": "cafe"})"}}), "villageEdges.town",
         "expected a list [ \u2026 ], found a string"},
        {book({{"villageEdges", R"({"town": ["cafe", "pub"]})"}}), "villageEdges.town[1]",
         "\u201cpub\u201d isn't one of the scenes"},
        // Every element is a text before any is looked up.
        {book({{"villageEdges", R"({"town": ["pub", 3]})"}}), "villageEdges.town[1]",
         "expected a string, found a number"},
        {book({{"junctions", "null"}, {"summits", R"("cafe")"}, {"bridgeheads", R"("cafe")"}}), "", ""},
        {book({{"junctions", R"("pub")"}}), "junctions", "\u201cpub\u201d isn't one of the scenes"},
        {book({{"summits", "1"}}), "summits", "expected a string, found a number"},
        {book({{"bridgeheads", R"("Cafe")"}}), "bridgeheads", "\u201cCafe\u201d isn't one of the scenes"},
        {book({{"farDetail", "0"}}), "", ""},
        {book({{"farDetail", "10000"}}), "", ""},
        {book({{"farDetail", "10000.5"}}), "farDetail", "farDetail is 0\u201310,000 m"},
        {book({{"farDetail", "-1"}}), "farDetail", "farDetail is 0\u201310,000 m"},
        {book({{"zeta", "1"}, {"alpha", "1"}}), "alpha",
         "isn't a field of roadside.json (scenes, decks, spacing, villageEdges, junctions, summits, "
         "bridgeheads, "
         "farDetail)"},
        {book({{"zeta", "1"}, {"farDetail", "-1"}}), "farDetail", "farDetail is 0\u201310,000 m"},
    };
    rovantest::expectBookCases(cases, [](std::string_view json) { RoadsideBook::read(json); });
}

// Covers the members outside the scenes, whose own values are compared in SceneValues.
TEST(RoadsideBook, BookValues) {
    // "scenes" must be there but may be empty, and such a book equals a default-made one.
    EXPECT_EQ(RoadsideBook::read(R"({"scenes":{}})"), RoadsideBook{});
    // Junctions and bridgeheads are left out on purpose of the text, to be read back below as
    // absent beside a summit that is set.
    const RoadsideBook read = RoadsideBook::read(object({
        {"scenes", object({{"cafe", scene()}, {"hut", scene()}})},
        {"decks", R"([{"biome": ["coast", "city"], "flavour": ["other"], "snowy": false,
                       "big": [["cafe", 3]], "small": [["hut", 0], ["cafe", 100]]},
                      {"biome": ["snow"]}])"},
        {"spacing", R"({"coast": [400, 120.5]})"},
        {"villageEdges", R"({"Old Town": ["hut", "cafe"]})"},
        {"summits", R"("hut")"},
        {"farDetail", "0.5"},
    }));
    // Two kinds with the same content stay two entries, since each is kept under its own name.
    EXPECT_EQ(read.scenes.size(), 2u);
    // Cards keep the order of the file, and one that comes up 0 times in how often is kept, not
    // dropped. The second deck gives just its country, so its other members must equal the
    // defaults.
    EXPECT_EQ(read.decks, (std::vector<RoadsideBook::Deck>{
                              {.biomes = {Biome::coast, Biome::city},
                               .flavours = {"other"},
                               .snowy = false,
                               .big = {{"cafe", 3}},
                               .small = {{"hut", 0}, {"cafe", 100}}},
                              {.biomes = {Biome::snow}},
                          }));
    EXPECT_EQ(read.spacing, (std::map<Biome, RoadsideBook::Spacing>{{Biome::coast, {400, 120.5}}}));
    // The kind of village isn't held to the form of a scene's name: "Old Town" has capitals and a
    // space. Its scenes stay in the order written, hut before cafe.
    EXPECT_EQ(read.villageEdges.at("Old Town"), (std::vector<std::string>{"hut", "cafe"}));
    EXPECT_EQ(read.junctions, std::nullopt);
    EXPECT_EQ(read.summits, "hut");
    EXPECT_EQ(read.bridgeheads, std::nullopt);
    // An exact comparison is sound here, because 0.5 has an exact binary form.
    EXPECT_EQ(read.farDetail, 0.5);
}

// Covers how a variant is matched to a place, then how a scene and a book choose among those that
// match.
TEST(RoadsideBook, Choices) {
    using Variant = RoadsideBook::Variant;
    // Without conditions a variant matches every place in the table below.
    const Variant open{.scenes = {"a"}};
    // A list is met by any one of its entries, but the flavour, the country and the snow must all
    // be met together.
    const Variant closed{
        .flavours = {"alpine", "other"}, .biomes = {Biome::snow}, .snowy = true, .scenes = {"b"}};
    struct Place {
        std::string flavour;
        Biome biome;
        bool snowy;
        bool openMatches;
        bool closedMatches;
    };
    // The first two rows satisfy `closed` through either of its flavours. Each of the others
    // breaks one condition alone: the flavour, then the country, then the snow.
    const std::vector<Place> places = {
        {"alpine", Biome::snow, true, true, true},     {"other", Biome::snow, true, true, true},
        {"temperate", Biome::snow, true, true, false}, {"alpine", Biome::alpine, true, true, false},
        {"alpine", Biome::snow, false, true, false},
    };
    for (const Place& p : places) {
        EXPECT_EQ(open.matches(p.flavour, p.biome, p.snowy), p.openMatches) << p.flavour;
        EXPECT_EQ(closed.matches(p.flavour, p.biome, p.snowy), p.closedMatches) << p.flavour;
    }
    // The first match in file order, though a later one fits the place more closely.
    const RoadsideBook::Scene scene{
        .variants = {closed, open, Variant{.biomes = {Biome::coast}, .scenes = {"c"}}}};
    // The addresses are compared, so this shows which entry was chosen and that no copy was made.
    // The pointer is good for as long as the scene and its list of variants stay unchanged.
    EXPECT_EQ(scene.variant("alpine", Biome::snow, true), &scene.variants[0]);
    // Here `closed` fails on the country, since it asks for snow, and the search moves on to
    // `open`. The variant for coast would fit too but comes later.
    EXPECT_EQ(scene.variant("alpine", Biome::coast, true), &scene.variants[1]);
    // With no match the result is null, so a caller has to test it before use.
    EXPECT_EQ(RoadsideBook::Scene{.variants = {closed}}.variant("other", Biome::coast, true), nullptr);

    using Deck = RoadsideBook::Deck;
    RoadsideBook book;
    // The order matters: the second, third and fourth decks all serve coast, and the second has
    // the narrowest conditions. An empty list of flavours, like an absent snowy, sets no
    // condition. An empty list of countries does the opposite of a variant's: it matches nowhere.
    book.decks = {
        Deck{.biomes = {Biome::city}},
        Deck{.biomes = {Biome::coast}, .flavours = {"mediterranean"}, .snowy = false, .big = {{"a", 1}}},
        Deck{.biomes = {Biome::coast, Biome::village}, .big = {{"b", 1}}},
        Deck{.biomes = {Biome::coast}, .big = {{"c", 1}}}};
    // The second deck wants coast, mediterranean and no snow, and gets all three.
    EXPECT_EQ(book.deck(Biome::coast, "mediterranean", false), &book.decks[1]);
    // Snow rules out the second deck, so the third is taken.
    EXPECT_EQ(book.deck(Biome::coast, "mediterranean", true), &book.decks[2]);
    // The flavour rules out the second deck this time. The fourth fits as well as the third but
    // stands after it.
    EXPECT_EQ(book.deck(Biome::coast, "alpine", false), &book.decks[2]);
    // No deck lists mars, so there is none to point at.
    EXPECT_EQ(book.deck(Biome::mars, "other", false), nullptr);
    // A deck with no countries matches none.
    EXPECT_FALSE(Deck{}.matches(Biome::coast, "other", false));
}

TEST(RoadsideBook, Check) {
    // Three variants over two kinds use the files b and a, then b again, then cafe. The repeat and
    // the reversed order are there to show that each file is reported once and in ascending order.
    const std::string twoFiles = book(
        {{"scenes", object({{"cafe", scene({{"variants", "[" + variant({{"scenes", R"(["b", "a"])"}}) + "," +
                                                             variant({{"scenes", R"(["b"])"}}) + "]"}})},
                            {"hut", scene()}})}});
    // `scenes` holds the names the package has in scenes/, and `read` says whether a book is
    // expected back.
    struct Case {
        std::string json;
        RoadsideBook::Words scenes;
        std::vector<std::string> issues;
        bool read;
    };
    // A missing scene file is an issue of the book as a whole, so its path is the bare file name,
    // with no variant pointed out. The book still comes back. A refused text gives its one refusal
    // and no book, and its files aren't looked up.
    const std::vector<Case> cases = {
        {twoFiles, {"a", "b", "cafe"}, {}, true},
        {twoFiles,
         {"cafe"},
         {"roadside.json | \u201ca\u201d isn't in scenes/", "roadside.json | \u201cb\u201d isn't in scenes/"},
         true},
        {twoFiles, {"b", "cafe"}, {"roadside.json | \u201ca\u201d isn't in scenes/"}, true},
        {book({{"farDetail", "-1"}}),
         {"cafe"},
         {"roadside.json farDetail | farDetail is 0\u201310,000 m"},
         false},
        {"[", {}, {"roadside.json | line 1, column 2: the JSON ends too soon"}, false},
    };
    for (const Case& c : cases) {
        const RoadsideBook::Checked checked = check(c.json, c.scenes);
        EXPECT_EQ(issueTexts(checked), c.issues) << c.json;
        EXPECT_EQ(checked.book.has_value(), c.read) << c.json;
        // Missing files don't change what was read. The guard is needed because a refused text
        // gives no book to compare with.
        if (c.read) EXPECT_EQ(checked.book, RoadsideBook::read(c.json));
    }
    // The files of all variants of all kinds, each once; this is the set that the check compares
    // with the package's.
    EXPECT_EQ(RoadsideBook::read(twoFiles).sceneFiles(), (RoadsideBook::Words{"a", "b", "cafe"}));
}
