// forests.json: the document's frame and its reading order (plants, then forests, then meadows),
// plants, the two forms of pick lists, palettes, contact, both recipes' members with their orders,
// the weighted draw, and the base library's three books read whole.
#include "RovanCore/Models/FlockBook.hpp"
#include "RovanCore/Models/ForestBook.hpp"
#include "RovanCore/Models/HerdBook.hpp"
#include "RovanCore/Models/ModelMaterials.hpp"
#include "RovanJSON/JSON.hpp"

#include "tests/Common/SourceDir.hpp"
#include "tests/RovanCore/Models/BookCases.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace rovancore;
using rovantest::BookCase;
using rovantest::listOf;
using rovantest::Members;
using rovantest::object;

namespace {

// In a forest this is the refusal for a pick of the wrong shape. In a meadow's grass it also
// covers a weight out of range, so the two forms can't share one table of expected results.
const std::string pickShape = "expected [\"plant\", weight]";
const std::string weightRule = "a weight is over 0, at most 1,000";
// No plant called elm is in the tables the recipes are read against, so naming it gives a pick or
// flower that's well formed but unknown. The escapes are the curly quotes the message puts round
// the name.
const std::string elm = "\u201Celm\u201D isn't one of plants";
const std::string missing = "is missing (it's required)";
const std::string colourRule = "a colour is \"#rrggbb\"";

// Opened in binary so the bytes reach the reader as they are on disk. A file that can't be opened
// gives an empty string rather than an error here, so a wrong path shows up later, when the text
// is read as a book.
std::string base(const std::string& name) {
    std::ifstream in(rovantest::sourceDir() + "/tests/RovanCore/Models/Base/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The plants a recipe may name when it's read on its own, without a book round it. The two empty
// braces leave the other model and the height unset. Every plant named by the valid recipes below
// must be in this table.
const ForestBook::Plants plants = {{"oak", {"oak", {}, {}}}, {"fern", {"base:fern", {}, {}}}};

// A valid forest with every member given, each number distinct, so a field read into the wrong
// place shows.
const Members ground = {{"reach", "31"},
                        {"spacing", "1.5"},
                        {"fill", "0.61"},
                        {"fade", "0.12"},
                        {"grass", R"([["fern",2]])"},
                        {"shade", R"([["oak",3]])"},
                        {"size", "[0.7,1.1]"},
                        {"tone", "[0.9,1.3]"},
                        {"clumps", "14"},
                        {"tufts", "3"},
                        {"flowers", R"({"plant":"fern","drifts":25,"cover":0.21,"share":0.33,"stems":4,)"
                                    R"("palettes":[["#ffffff","#000000"]]})"},
                        {"litter", R"({"reach":70,"spacing":6,"fill":0.27,"kinds":[["oak",1]]})"},
                        {"contact", R"({"strength":0.5,"size":0.8,"most":2,"below":3})"}};
// Open has to stay below closed, here -0.1 against 0.4, or the canopy is refused. Far and steep
// are optional, and their values here differ from the defaults 0.7 and 0.45, so a reader that
// ignored them would be caught.
const Members canopy = {{"spacing", "7"}, {"clumps", "250"}, {"open", "-0.1"}, {"closed", "0.4"},
                        {"fill", "0.65"}, {"far", "0.5"},    {"steep", "0.6"}};
// Trees is a plain number in this part, while in stands, edges and water it's a list of picks. One
// of the refusals passes a list here to hold the two apart.
const Members roadside = {{"verge", "[1,2.5]"},
                          {"shrubs", "[1.5,5]"},
                          {"fill", "0.41"},
                          {"trees", "9"},
                          {"lean", R"({"reach":8,"share":0.3,"angle":[3,12]})"}};
// The order of the trees matters to another test: when a book has oak but no fern, the first
// unknown name met is fern at trees[1], and that's the path expected there.
const std::string stand = R"({"share":3,"trees":[["oak",3],["fern",1]],"under":[["fern",1]],"spacing":11})";
const std::string age = R"({"share":2,"size":[0.4,0.7]})";
// Edges and water have the same members but for above, which edges refuses, so it's given for
// water alone. Their reach and share differ, 15 and 0.6 against 25 and 0.44, so a swap of the two
// would show in the comparison.
const Members forestMembers = {
    {"stands", R"({"size":240,"blend":60,"kinds":[)" + stand + "]}"},
    {"canopy", object(canopy)},
    {"ages", "[" + age + "]"},
    {"snags", R"({"plant":"oak","share":0.02,"size":[0.8,0.9]})"},
    {"edges", R"({"reach":15,"share":0.6,"trees":[["fern",2]]})"},
    {"water", R"({"reach":25,"share":0.44,"trees":[["oak",1]],"above":3})"},
    {"understorey", R"({"spacing":2.5,"fill":0.51,"glades":0.35,"size":[0.6,1.2]})"},
    {"roadside", object(roadside)},
    {"ground", object(ground)}};

// A change replaces a whole member of the forest, adds one under a new name, or drops it when its
// text is empty. With no changes this is the valid forest that each refusal starts from, so a case
// differs from it just where it means to.
std::string forest(const Members& changes = {}) {
    return object(forestMembers, changes);
}

// One colour is in upper case on purpose: the value test expects it to equal the same colour
// written in lower case. The two palettes differ in length, one colour and two, so palettes run
// together would be noticed.
const std::string bloom = R"({"plant":"fern","weight":2,"palettes":[["#ffffff"],["#000000","#ABCDEF"]]})";
// A meadow's flowers hold a list of kinds, each with its own plant and palettes, whereas a forest
// ground's flowers name one plant directly. That's why the two fixtures aren't interchangeable.
const Members flowers = {{"kinds", "[" + bloom + "]"},
                         {"drifts", "30"},
                         {"cover", "0.35"},
                         {"share", "0.4"},
                         {"stems", "5"},
                         {"dotted", "0.15"}};
// The contact gives just strength and size, so reading this meadow also shows the defaults of most
// and below. The grass weight of 0.5 shows that weights needn't be whole numbers.
const Members meadowMembers = {{"reach", "60"},
                               {"from", "2"},
                               {"spacing", "0.8"},
                               {"fill", "0.7"},
                               {"fade", "0.3"},
                               {"grass", R"([["oak",5],["fern",0.5]])"},
                               {"size", "[0.75,1.3]"},
                               {"tone", "[0.9,1.25]"},
                               {"clumps", "20"},
                               {"tufts", "2"},
                               {"flowers", object(flowers)},
                               {"contact", R"({"strength":0.4,"size":0.6})"}};

// Takes changes as forest() does: replaced, added, or dropped by an empty string.
std::string meadow(const Members& changes = {}) {
    return object(meadowMembers, changes);
}

// A member of one of the forest's parts changed.
std::string inPart(const std::string& part, const Members& members, const Members& changes) {
    // The part is rebuilt from its own members with the changes, then put into an otherwise valid
    // forest. The members passed must be those of the named part: inPart("canopy", canopy,
    // {{"open", "-1.5"}}) alters open and leaves the canopy's other six members valid, so the
    // refusal can be pinned to one path.
    return forest({{part, object(members, changes)}});
}

// Reads one forest without a document round it. The path given here is the prefix the expected
// refusals start with, so the cases can be told from those of a whole book, which name the flavour
// from the JSON.
auto readForest = rovantest::valueReader(
    [](const JSONValue& value, const std::string& path) { ForestBook::forest(value, path, plants); },
    "forests.temperate");
// The meadow counterpart, checked against the same two plants.
auto readMeadow = rovantest::valueReader(
    [](const JSONValue& value, const std::string& path) { ForestBook::meadow(value, path, plants); },
    "meadows.alpine");
// This one goes through the whole document, so its paths start at plants, forests or meadows, and
// the plants come from the JSON itself rather than from the table above.
auto readBook = [](std::string_view json) { ForestBook::read(json); };

// A whole book around the given plants, forests and meadows members.
std::string book(const std::string& plantsJSON, const std::string& forestsJSON = "",
                 const std::string& meadowsJSON = "") {
    // An empty argument and an empty object mean different things. Forests are required, so ""
    // puts in a valid forest under other, while "{}" is passed through to be refused as having no
    // recipes.
    Members members = {{"plants", plantsJSON},
                       {"forests", forestsJSON.empty() ? R"({"other":)" + forest() + "}" : forestsJSON}};
    // Meadows are optional, so "" leaves the member out altogether. Text such as "null" or "{}" is
    // put in as it stands, and both of those are accepted.
    if (!meadowsJSON.empty()) members["meadows"] = meadowsJSON;
    return object(members);
}

// These names match the ones the default forest uses. A book built with fewer plants fails in its
// recipe, not in its plants.
const std::string twoPlants = R"({"oak":{"model":"oak"},"fern":{"model":"base:fern"}})";

// Oak and fern stay beside the extra plant so that the default forest still finds its picks, and a
// refusal can come only from the new name. The name passed should be neither of those two, or the
// object would hold the same key twice.
std::string plantNamed(const std::string& name) {
    return R"({")" + name + R"(":{"model":"oak"},"oak":{"model":"oak"},"fern":{"model":"fern"}})";
}
// Fern's members are replaced while oak stays valid, so refusals fall under plants.fern. An empty
// string gives fern an empty object, which is refused for its missing model.
std::string onePlant(const std::string& members) {
    return R"({"oak":{"model":"oak"},"fern":{)" + members + "}}";
}

} // namespace

TEST(ForestBook, DocumentAndPlants) {
    // oak and fern, and more plants up to `count`.
    const auto plantsOf = [](int count) {
        // The count starts from the two plants already written, so the loop begins at 2. For 128
        // it adds p2 to p127, which is 126 more and 128 in all, the most a book may hold; 129 adds
        // p128 and is refused.
        std::string out = R"({"oak":{"model":"oak"},"fern":{"model":"fern"})";
        for (int i = 2; i < count; ++i)
            out += R"(,"p)" + std::to_string(i) + R"(":{"model":"oak"})";
        return out + "}";
    };
    // Also used to find the exact size limit. Padding it with maxBytes less its own length gives a
    // text of exactly maxBytes, which reads, and one more space is refused. It must itself be
    // shorter than maxBytes, as the subtraction is unsigned and would wrap.
    const std::string good = book(twoPlants);
    // One message answers an empty object, a list in its place and too many plants alike, so a
    // case can't tell from the text which of them was met.
    const std::string plantsRule = "expected 1\u2013128 plants { \"name\": { \"model\": \u2026 } }";
    // Used for forests and meadows both, but with different limits: an empty object is refused for
    // forests and accepted for meadows. A list is refused for either.
    const std::string recipesRule = "expected { \"temperate\": { \u2026 }, \u2026 }";
    // The message doesn't tell the whole rule. A dash or underscore is accepted inside a name, as
    // in oak-2 and o_k, but refused as its first character, as in -oak and _oak.
    const std::string nameRule = "a plant's name is 1\u201364 of a\u2013z 0\u20139 - _";
    // A name without a library, or with exactly one non-empty library before the colon, is the
    // form wanted. So "base::oak", ":oak" and "a:b:c" fail on their colons and "Oak" on its
    // capital. The member or keeps the same form but quotes another example, so its case spells
    // the message out.
    const std::string modelRule = "a model is its name (\"forest-beech\") or \"base:<name>\"";
    // Both ends are included: 0.05 and 120 read, 0.049 and 121 don't. A null height counts as left
    // out.
    const std::string heightRule = "height is 0.05\u2013120 m";
    const std::vector<BookCase> cases = {
        {good, "", ""},
        {good + std::string(ForestBook::maxBytes - good.size(), ' '), "", ""},
        {good + std::string(ForestBook::maxBytes + 1 - good.size(), ' '), "", "forests.json is over 1 MB"},
        {"[]", "", "expected an object { \u2026 }, found a list [ \u2026 ]"},
        {R"({"forests":{}})", "plants", missing},
        {book("{}"), "plants", plantsRule},
        {book("[]"), "plants", plantsRule},
        {book(plantsOf(128)), "", ""},
        {book(plantsOf(129)), "plants", plantsRule},
        {R"({"plants":)" + twoPlants + "}", "forests", missing},
        {book(twoPlants, "{}"), "forests", recipesRule},
        {book(twoPlants, "[]"), "forests", recipesRule},
        {book(twoPlants, "", "{}"), "", ""},
        {book(twoPlants, "", "null"), "", ""},
        {book(twoPlants, "", "[]"), "meadows", recipesRule},
        // The document's members are tested before any entry.
        {object({{"plants", plantNamed("Oak")}, {"forests", "{}"}}), "forests", recipesRule},
        {object({{"plants", plantNamed("Oak")}, {"forests", R"({"other":{}})"}, {"herds", "{}"}}), "herds",
         "isn't a field of forests.json (plants, forests, meadows)"},
        // Plants before forests, forests before meadows.
        {book(plantNamed("Oak"), R"({"tropical":{}})"), "plants.Oak", nameRule},
        {book(twoPlants, R"({"tropical":{}})", R"({"tropical":{}})"), "forests.tropical",
         "a forest is for a flavour: mediterranean, alpine, temperate, other"},
        {book(twoPlants, "", R"({"tropical":{}})"), "meadows.tropical",
         "a meadow is for a flavour: mediterranean, alpine, temperate, other"},
        {book(twoPlants, "", R"({"alpine":)" + meadow() + "}"), "", ""},
        {book(twoPlants, R"({"alpine":[]})"), "forests.alpine",
         "expected an object { \u2026 }, found a list [ \u2026 ]"},
        // Plant names.
        {book(plantNamed("oak-2")), "", ""},
        {book(plantNamed("o_k")), "", ""},
        {book(plantNamed("-oak")), "plants.-oak", nameRule},
        {book(plantNamed("_oak")), "plants._oak", nameRule},
        {book(plantNamed(std::string(65, 'o'))), "plants." + std::string(65, 'o'), nameRule},
        // A plant's members.
        {book(onePlant(R"("model":"forest-beech","or":"base:forest-beech")")), "", ""},
        {book(onePlant("")), "plants.fern.model", missing},
        {book(onePlant(R"("model":3)")), "plants.fern.model", "expected a string, found a number"},
        {book(onePlant(R"("model":"base::oak")")), "plants.fern.model", modelRule},
        {book(onePlant(R"("model":":oak")")), "plants.fern.model", modelRule},
        {book(onePlant(R"("model":"a:b:c")")), "plants.fern.model", modelRule},
        {book(onePlant(R"("model":"Oak")")), "plants.fern.model", modelRule},
        {book(onePlant(R"("model":"oak","or":"Oak")")), "plants.fern.or",
         "a model is its name (\"broadleaf-tree\") or \"base:<name>\""},
        {book(onePlant(R"("model":"oak","or":null,"height":null)")), "", ""},
        {book(onePlant(R"("model":"oak","height":0.05)")), "", ""},
        {book(onePlant(R"("model":"oak","height":120)")), "", ""},
        {book(onePlant(R"("model":"oak","height":0.049)")), "plants.fern.height", heightRule},
        {book(onePlant(R"("model":"oak","height":121)")), "plants.fern.height", heightRule},
        {book(onePlant(R"("model":"oak","height":"2")")), "plants.fern.height",
         "expected a number, found a string"},
        {book(onePlant(R"("model":"oak","tint":"#ffffff")")), "plants.fern.tint",
         "isn't a field of a plant (model, or, height)"},
        // A recipe names only the book's plants.
        {book(R"({"oak":{"model":"oak"}})"), "forests.other.stands.kinds[0].trees[1]",
         "\u201Cfern\u201D isn't one of plants"},
    };
    // Whole books are needed here, as the checks on size, on stray top-level members and on the
    // order of the three sections belong to the document and not to a single recipe.
    rovantest::expectBookCases(cases, readBook);
}

TEST(ForestBook, PickLists) {
    const std::string list = R"([["oak",1],["fern",2]])";
    // The picks go into edges, whose reach and share are valid, so the list is the one thing that
    // can be refused. Grass does the same for a meadow, letting both forms be given the same
    // lists.
    const auto trees = [](const std::string& picks) {
        return forest({{"edges", R"({"reach":15,"share":0.6,"trees":)" + picks + "}"}});
    };
    const auto grass = [](const std::string& picks) { return meadow({{"grass", picks}}); };
    const std::string at = "forests.temperate.edges.trees";
    const std::string grassAt = "meadows.alpine.grass";
    // Forty picks with a single bad one at index 34. The first list's closing bracket is taken off
    // so that more can be joined on.
    std::string fortyBad = listOf(34, R"(["oak",1])");
    fortyBad.pop_back();
    // After indexes 0 to 33 comes the zero weight at 34, then five valid picks. The substr drops
    // the second list's opening bracket and keeps its closing one, which ends the whole list.
    // Forty is over the limit of 32, yet the expected path is [34]: entries are read before the
    // list's length is tested, and the bad one lies past the limit to prove it.
    fortyBad += R"(,["oak",0],)" + listOf(5, R"(["oak",1])").substr(1);
    // The pick ["elm",0] is wrong twice, and here the unknown name wins over the weight. The top
    // weight is included, so 1000 reads and 1000.5 doesn't. An entry that isn't a list at all gets
    // the general type message instead of the pick's shape.
    const std::vector<BookCase> forestCases = {
        {trees(list), "", ""},
        {trees(R"([["oak",1000]])"), "", ""},
        // The forest form: the shape, then the name, then the weight.
        {trees(R"([["oak",0]])"), at + "[0]", weightRule},
        {trees(R"([["oak",1000.5]])"), at + "[0]", weightRule},
        {trees(R"([["elm",1]])"), at + "[0]", elm},
        {trees(R"([["elm",0]])"), at + "[0]", elm},
        {trees(R"([["oak"]])"), at + "[0]", pickShape},
        {trees(R"([["oak","3"]])"), at + "[0]", pickShape},
        {trees(R"([[3,"oak"]])"), at + "[0]", pickShape},
        {trees(R"([["oak",1,2]])"), at + "[0]", pickShape},
        {trees(R"(["oak"])"), at + "[0]", "expected a list [ \u2026 ], found a string"},
        {trees(R"({"oak":1})"), at, "expected a list [ \u2026 ], found an object { \u2026 }"},
        {trees("[]"), at, "1\u201332 plants"},
        {trees(listOf(32, R"(["oak",1])")), "", ""},
        {trees(listOf(33, R"(["oak",1])")), at, "1\u201332 plants"},
        {trees(fortyBad), at + "[34]", weightRule},
        {forest({{"edges", R"({"reach":15,"share":0.6})"}}), "forests.temperate.edges.trees", missing},
    };
    rovantest::expectBookCases(forestCases, readForest);
    // The same ["elm",0] now gives the shape message, because the weight is tested before the name
    // is looked up. Merging the two readers into one would break one of these tables.
    const std::vector<BookCase> grassCases = {
        {grass(list), "", ""},
        // The meadow form: the weight goes with the shape, before the name.
        {grass(R"([["oak",0]])"), grassAt + "[0]", pickShape},
        {grass(R"([["oak",1001]])"), grassAt + "[0]", pickShape},
        {grass(R"([["elm",0]])"), grassAt + "[0]", pickShape},
        {grass(R"([["elm",1]])"), grassAt + "[0]", elm},
        {grass(R"([["oak"]])"), grassAt + "[0]", pickShape},
        {grass(R"([["oak","3"]])"), grassAt + "[0]", pickShape},
        {grass(R"(["oak"])"), grassAt + "[0]", "expected a list [ \u2026 ], found a string"},
        {grass("[]"), grassAt, "1\u201332 plants"},
        {grass(listOf(33, R"(["oak",1])")), grassAt, "1\u201332 plants"},
        {grass(fortyBad), grassAt + "[34]", pickShape},
        {meadow({{"grass", ""}}), grassAt, missing},
    };
    rovantest::expectBookCases(grassCases, readMeadow);
}

TEST(ForestBook, MeadowRefusals) {
    const std::string at = "meadows.alpine";
    // Changes flowers and leaves the rest of the meadow valid. The helpers below build on this
    // one, each going a level deeper.
    const auto withFlowers = [](const Members& changes) {
        return meadow({{"flowers", object(flowers, changes)}});
    };
    // The list is replaced by the single kind given, so its refusals are found under kinds[0].
    const auto withBloom = [&](const std::string& b) { return withFlowers({{"kinds", "[" + b + "]"}}); };
    // The kind has no weight, which is optional, so a case using this depends on its palettes
    // alone.
    const auto palettes = [&](const std::string& p) {
        return withBloom(R"({"plant":"fern","palettes":)" + p + "}");
    };
    const std::string P = at + ".flowers.kinds[0].palettes";
    // A range has one message for whatever is wrong with it: ends in the wrong order, one number
    // rather than two, a string in place of the list, an end that's a string, or an end out of
    // bounds. The bounds themselves are included, as [0.05,5] reads.
    const std::string sizeRule = "size is [least, most], within 0.05\u20135";
    // Some cases hold two faults to fix which is reported. With grass null and a stray fog, grass
    // is blamed: null counts as left out, and unknown members are looked for after the known ones
    // are read. For tufts, 2.5 fails as not a whole number before its range of 1 to 6 matters.
    // Counts are tested on both sides of their limit, such as 16 kinds and 17.
    const std::vector<BookCase> cases = {
        {meadow(), "", ""},
        {"[]", at, "expected an object { \u2026 }, found a list [ \u2026 ]"},
        {meadow({{"reach", ""}}), at + ".reach", missing},
        {meadow({{"reach", "0.5"}}), at + ".reach", "reach is 1\u2013200"},
        {meadow({{"spacing", "0.3"}}), at + ".spacing", "spacing is 0.4\u201320"},
        {meadow({{"from", "51"}}), at + ".from", "from is 0\u201350"},
        // Members are read in order: reach before grass.
        {meadow({{"reach", "0"}, {"grass", "[]"}}), at + ".reach", "reach is 1\u2013200"},
        {meadow({{"size", "[0.05,5]"}}), "", ""},
        {meadow({{"size", "[1.2,0.8]"}}), at + ".size", sizeRule},
        {meadow({{"size", "[0.8]"}}), at + ".size", sizeRule},
        {meadow({{"size", R"("0.8")"}}), at + ".size", sizeRule},
        {meadow({{"size", "[0.8,9]"}}), at + ".size", sizeRule},
        {meadow({{"size", "[0.8,\"1\"]"}}), at + ".size", sizeRule},
        {meadow({{"tone", "[0.1,1]"}}), at + ".tone", "tone is [least, most], within 0.2\u20132"},
        {meadow({{"tufts", "2.5"}}), at + ".tufts", "expected a whole number, found 2.5"},
        {meadow({{"tufts", "0"}}), at + ".tufts", "tufts is 1\u20136"},
        {meadow({{"tufts", "7"}}), at + ".tufts", "tufts is 1\u20136"},
        {meadow({{"tufts", "6"}}), "", ""},
        {meadow({{"flowers", ""}}), at + ".flowers", missing},
        {withFlowers({{"kinds", "[]"}}), at + ".flowers.kinds", "1\u201316 kinds"},
        {withFlowers({{"kinds", listOf(16, bloom)}}), "", ""},
        {withFlowers({{"kinds", listOf(17, bloom)}}), at + ".flowers.kinds", "1\u201316 kinds"},
        {withFlowers({{"stems", "9"}}), at + ".flowers.stems", "stems is 1\u20138"},
        {withFlowers({{"drifts", "1"}}), at + ".flowers.drifts", "drifts is 2\u2013500"},
        {withFlowers({{"dotted", "1.5"}}), at + ".flowers.dotted", "dotted is 0\u20131"},
        {withFlowers({{"colour", "1"}}), at + ".flowers.colour",
         "isn't one of its fields (drifts, cover, share, stems, dotted, kinds)"},
        {withBloom(R"({"plant":"elm","palettes":[["#ffffff"]]})"), at + ".flowers.kinds[0].plant", elm},
        {withBloom(R"({"palettes":[["#ffffff"]]})"), at + ".flowers.kinds[0].plant", missing},
        {withBloom(R"({"plant":"fern","weight":0,"palettes":[["#ffffff"]]})"),
         at + ".flowers.kinds[0].weight", "weight is 0.001\u20131000"},
        {withBloom(R"({"plant":"fern","palettes":[["#ffffff"]],"tint":1})"), at + ".flowers.kinds[0].tint",
         "isn't one of its fields (plant, weight, palettes)"},
        {withBloom(R"({"plant":"fern"})"), P, missing},
        {palettes("[]"), P, "1\u201332 palettes"},
        {palettes(listOf(32, R"(["#ffffff"])")), "", ""},
        {palettes(listOf(33, R"(["#ffffff"])")), P, "1\u201332 palettes"},
        {palettes(R"([[]])"), P + "[0]", "1\u201316 colours a palette"},
        {palettes(R"(["#ffffff"])"), P + "[0]", "expected a list [ \u2026 ], found a string"},
        {palettes("[" + listOf(16, R"("#ABCDEF")") + "]"), "", ""},
        // A palette's count is tested as soon as it is read, before the list's.
        {palettes(listOf(40, listOf(17, R"("#ffffff")"))), P + "[0]", "1\u201316 colours a palette"},
        {palettes(R"([["#ffffff","#12345"]])"), P + "[0][1]", colourRule},
        {palettes(R"([["red"]])"), P + "[0][0]", colourRule},
        {palettes(R"([[16777215]])"), P + "[0][0]", colourRule},
        {meadow({{"contact", R"({"strength":0.4,"size":0.6,"hue":1})"}}), at + ".contact.hue",
         "isn't one of its fields (strength, size, most, below)"},
        {meadow({{"contact", R"({"size":0.6})"}}), at + ".contact.strength", missing},
        {meadow({{"contact", R"({"strength":0.4,"size":4.5})"}}), at + ".contact.size", "size is 0.2\u20134"},
        {meadow({{"contact", R"({"strength":0.4,"size":1,"below":0})"}}), at + ".contact.below",
         "below is 0.1\u201310"},
        {meadow({{"contact", "null"}}), "", ""},
        {meadow({{"contact", "[]"}}), at + ".contact",
         "expected an object { \u2026 }, found a list [ \u2026 ]"},
        {meadow({{"grass", "null"}, {"fog", "1"}}), at + ".grass", missing},
        {meadow({{"fog", "1"}}), at + ".fog",
         "isn't one of its fields (reach, from, spacing, fill, fade, grass, size, tone, clumps, tufts, "
         "flowers, "
         "contact)"},
    };
    // Read as a single meadow, so the paths begin with the prefix that readMeadow supplies.
    rovantest::expectBookCases(cases, readMeadow);
}

TEST(ForestBook, ForestRefusals) {
    const std::string F = "forests.temperate";
    // Blend is left out, as it's optional. Size has a valid default, so most cases pass just the
    // kinds, and the case for size passes a valid list with "10", which is under the least of 20.
    const auto stands = [](const std::string& kinds, const std::string& size = "240") {
        return forest({{"stands", R"({"size":)" + size + R"(,"kinds":)" + kinds + "}"}});
    };
    const auto withStand = [&](const std::string& s) { return stands("[" + s + "]"); };
    // A fragment without braces, holding the share as well as the trees. Cases wrap it and add
    // under or spacing themselves, which lets them leave under out and see it missed.
    const std::string trees = R"("share":1,"trees":[["oak",1]])";
    const std::string ground14 =
        "isn't one of its fields (reach, spacing, fill, fade, grass, shade, size, tone, "
        "clumps, tufts, flowers, litter, contact)";
    // Open must be strictly below closed: 0.5 against 0.5 is refused and 0.4 against 0.5 reads.
    // That test comes before the one for stray members, so adding hue still blames open. In
    // roadside, lean is read before verge although the fixture lists verge first, so with both
    // wrong the path is lean's. In ground, shade may be missing, null or empty, while grass needs
    // at least one plant.
    const std::vector<BookCase> cases = {
        {forest(), "", ""},
        {forest({{"stands", ""}}), F + ".stands", missing},
        {stands("[" + stand + "]", "10"), F + ".stands.size", "size is 20\u20135000"},
        {stands("[]"), F + ".stands.kinds", "1\u201316 kinds of stand"},
        {stands(listOf(16, stand)), "", ""},
        {stands(listOf(17, stand)), F + ".stands.kinds", "1\u201316 kinds of stand"},
        {forest({{"stands", R"({"size":240,"kinds":[)" + stand + R"(],"count":2})"}}), F + ".stands.count",
         "isn't one of its fields (size, blend, kinds)"},
        {withStand("{" + trees + "}"), F + ".stands.kinds[0].under", missing},
        {withStand("{" + trees + R"(,"under":[]})"), F + ".stands.kinds[0].under", "1\u201332 plants"},
        {withStand("{" + trees + R"(,"under":[["fern",1]],"spacing":null})"), "", ""},
        {withStand("{" + trees + R"(,"under":[["fern",1]],"spacing":1})"), F + ".stands.kinds[0].spacing",
         "spacing is 2\u2013100"},
        // Spacing is read before the pick lists.
        {withStand(R"({"share":1,"spacing":1})"), F + ".stands.kinds[0].spacing", "spacing is 2\u2013100"},
        {withStand(R"({"share":0,"trees":[["oak",1]],"under":[["fern",1]]})"), F + ".stands.kinds[0].share",
         "share is 0.001\u20131000"},
        {inPart("canopy", canopy, {{"open", "0.5"}, {"closed", "0.5"}}), F + ".canopy.open",
         "open is below closed"},
        {inPart("canopy", canopy, {{"open", "0.4"}, {"closed", "0.5"}}), "", ""},
        {inPart("canopy", canopy, {{"open", "-1.5"}}), F + ".canopy.open", "open is -1\u20131"},
        {inPart("canopy", canopy, {{"open", "0.5"}, {"closed", "0.5"}, {"hue", "1"}}), F + ".canopy.open",
         "open is below closed"},
        {inPart("canopy", canopy, {{"hue", "1"}}), F + ".canopy.hue",
         "isn't one of its fields (spacing, clumps, open, closed, fill, far, steep)"},
        {inPart("canopy", canopy, {{"clumps", "9"}}), F + ".canopy.clumps", "clumps is 10\u20135000"},
        {forest({{"ages", "[]"}}), F + ".ages", "1\u20138 age groups"},
        {forest({{"ages", listOf(8, age)}}), "", ""},
        {forest({{"ages", listOf(9, age)}}), F + ".ages", "1\u20138 age groups"},
        {forest({{"ages", R"([{"share":1,"size":[0.01,1]}])"}}), F + ".ages[0].size",
         "size is [least, most], within 0.05\u20133"},
        {forest({{"ages", R"([{"share":1}])"}}), F + ".ages[0].size", missing},
        {forest({{"snags", "null"}}), "", ""},
        {forest({{"snags", R"({"plant":"elm","share":0.1})"}}), F + ".snags.plant", elm},
        {forest({{"snags", R"({"plant":"oak","share":0.1,"size":[0,1]})"}}), F + ".snags.size",
         "size is [least, most], within 0.05\u20133"},
        {forest({{"edges", R"({"reach":15,"share":0.6,"trees":[["oak",1]],"above":2})"}}), F + ".edges.above",
         "isn't one of its fields (reach, share, trees)"},
        {forest({{"water", R"({"reach":15,"share":0.6,"trees":[["oak",1]],"above":101})"}}),
         F + ".water.above", "above is 0\u2013100"},
        {forest({{"water", R"({"reach":15,"share":0.6,"trees":[["oak",1]],"hue":1})"}}), F + ".water.hue",
         "isn't one of its fields (reach, share, trees, above)"},
        {forest({{"water", R"({"reach":501,"share":0.6,"trees":[["oak",1]]})"}}), F + ".water.reach",
         "reach is 0\u2013500"},
        {forest({{"understorey", R"({"spacing":2,"fill":0.5})"}}), F + ".understorey.glades", missing},
        {inPart("roadside", roadside, {{"trees", R"(["oak",1])"}}), F + ".roadside.trees",
         "expected a number, found a list [ \u2026 ]"},
        {inPart("roadside", roadside, {{"lean", ""}, {"verge", ""}}), F + ".roadside.lean", missing},
        {inPart("roadside", roadside, {{"verge", "[3,2]"}, {"lean", R"({"reach":101})"}}),
         F + ".roadside.lean.reach", "reach is 0\u2013100"},
        {inPart("roadside", roadside, {{"lean", R"({"reach":5,"share":0.1,"angle":[0,31]})"}}),
         F + ".roadside.lean.angle", "angle is [least, most], within 0\u201330"},
        {inPart("roadside", roadside, {{"verge", "[3,2]"}}), F + ".roadside.verge",
         "verge is [least, most], within 0\u201350"},
        {inPart("ground", ground, {{"shade", ""}}), "", ""},
        {inPart("ground", ground, {{"shade", "null"}}), "", ""},
        {inPart("ground", ground, {{"shade", "[]"}}), "", ""},
        {inPart("ground", ground, {{"shade", listOf(33, R"(["oak",1])")}}), F + ".ground.shade",
         "1\u201332 plants"},
        {inPart("ground", ground, {{"grass", "[]"}}), F + ".ground.grass", "1\u201332 plants"},
        {inPart("ground", ground, {{"tufts", "7"}}), F + ".ground.tufts", "tufts is 1\u20136"},
        {inPart("ground", ground, {{"spacing", "0.4"}}), F + ".ground.spacing", "spacing is 0.5\u201320"},
        {inPart("ground", ground,
                {{"flowers", R"({"plant":"fern","drifts":25,"cover":0.2,"share":0.3,"stems":9,)"
                             R"("palettes":[["#ffffff"]]})"}}),
         F + ".ground.flowers.stems", "stems is 1\u20138"},
        // The ground's flowers read their palettes, then stems, then the plant.
        {inPart("ground", ground, {{"flowers", R"({"drifts":25,"cover":0.2,"share":0.3})"}}),
         F + ".ground.flowers.palettes", missing},
        {inPart("ground", ground, {{"flowers", R"({"stems":0,"palettes":[["#ffffff"]]})"}}),
         F + ".ground.flowers.stems", "stems is 1\u20138"},
        {inPart("ground", ground, {{"flowers", R"({"plant":"elm","palettes":[["#ffffff"]]})"}}),
         F + ".ground.flowers.plant", elm},
        {inPart("ground", ground,
                {{"flowers", R"({"plant":"fern","drifts":25,"cover":0.2,"share":0.3,)"
                             R"("palettes":[["#12345"]]})"}}),
         F + ".ground.flowers.palettes[0][0]", colourRule},
        {inPart("ground", ground, {{"litter", R"({"reach":70,"spacing":6,"fill":0.27})"}}),
         F + ".ground.litter.kinds", missing},
        {inPart("ground", ground, {{"contact", R"({"strength":2,"size":1})"}}),
         F + ".ground.contact.strength", "strength is 0\u20131"},
        {inPart("ground", ground, {{"hue", "1"}}), F + ".ground.hue", ground14},
        // A forest's own stray member is reported only once every part is valid.
        {forest({{"fog", "1"}, {"ground", object(ground, {{"grass", ""}})}}), F + ".ground.grass", missing},
        {forest({{"fog", "1"}}), F + ".fog",
         "isn't one of its fields (stands, canopy, ages, snags, edges, water, understorey, roadside, "
         "ground)"},
    };
    rovantest::expectBookCases(cases, readForest);
}

TEST(ForestBook, RecipesReadIntoTheirFields) {
    using Range = ForestBook::Range;
    // Colours are kept as three channels from 0 to 1, so "#ffffff" is 1 in each and "#000000" is
    // 0.
    const ForestBook::Colour white{1, 1, 1}, black{0, 0, 0};
    // Written out field by field so that one comparison covers the whole forest. The five fills,
    // 0.65, 0.51, 0.41, 0.61 and 0.27, are all different, so a fill read into another part's field
    // makes the comparison fail. The above of 0 on edges isn't in the JSON: edges and water share
    // a type, and the field keeps its default where the member isn't allowed.
    const ForestBook::Forest expected{
        .standSize = 240,
        .standBlend = 60,
        .stands = {{.share = 3, .trees = {{"oak", 3}, {"fern", 1}}, .under = {{"fern", 1}}, .spacing = 11}},
        .canopy = {.spacing = 7,
                   .clumps = 250,
                   .open = -0.1f,
                   .closed = 0.4f,
                   .fill = 0.65f,
                   .far = 0.5f,
                   .steep = 0.6f},
        .ages = {{.share = 2, .size = Range{0.4f, 0.7f}}},
        .snags = ForestBook::Snags{.plant = "oak", .share = 0.02f, .size = Range{0.8f, 0.9f}},
        .edges = ForestBook::Fringe{.reach = 15, .share = 0.6f, .trees = {{"fern", 2}}, .above = 0},
        .water = ForestBook::Fringe{.reach = 25, .share = 0.44f, .trees = {{"oak", 1}}, .above = 3},
        .understorey = {.spacing = 2.5f, .fill = 0.51f, .glades = 0.35f, .size = Range{0.6f, 1.2f}},
        .roadside = {.verge = Range{1, 2.5f},
                     .shrubs = Range{1.5f, 5},
                     .fill = 0.41f,
                     .trees = 9,
                     .lean = {.reach = 8, .share = 0.3f, .angle = Range{3, 12}}},
        .ground = {.reach = 31,
                   .spacing = 1.5f,
                   .fill = 0.61f,
                   .fade = 0.12f,
                   .grass = {{"fern", 2}},
                   .shade = {{"oak", 3}},
                   .size = Range{0.7f, 1.1f},
                   .tone = Range{0.9f, 1.3f},
                   .clumps = 14,
                   .tufts = 3,
                   .flowers = ForestBook::Flowers{.plant = "fern",
                                                  .drifts = 25,
                                                  .cover = 0.21f,
                                                  .share = 0.33f,
                                                  .stems = 4,
                                                  .palettes = {{white, black}}},
                   .litter =
                       ForestBook::Litter{.reach = 70, .spacing = 6, .fill = 0.27f, .kinds = {{"oak", 1}}},
                   .contact = ForestBook::Contact{.strength = 0.5f, .size = 0.8f, .most = 2, .below = 3}}};
    const JSONValue forestValue = JSONValue::parse(forest());
    EXPECT_EQ(ForestBook::forest(forestValue, "forests.temperate", plants), expected);

    // Left out, the optional members take their defaults.
    const JSONValue bare =
        JSONValue::parse(forest({{"canopy", object(canopy, {{"far", ""}, {"steep", ""}})},
                                 {"snags", R"({"plant":"oak","share":0.02})"},
                                 {"edges", ""},
                                 {"water", R"({"reach":25,"share":0.44,"trees":[["oak",1]]})"},
                                 {"understorey", R"({"spacing":2.5,"fill":0.51,"glades":0.35})"},
                                 {"ground", R"({"reach":31,"spacing":1.5,"fill":0.61,)"
                                            R"("grass":[["fern",2]],"flowers":null})"},
                                 {"stands", R"({"size":240,"kinds":[{"share":3,)"
                                            R"("trees":[["oak",3]],"under":[["fern",1]]}]})"}}));
    // Parts that are required stay in, cut down to their required members, while edges is dropped
    // whole. The checks below therefore see defaults at both levels.
    const ForestBook::Forest plain = ForestBook::forest(bare, "forests.temperate", plants);
    EXPECT_EQ(plain.standBlend, 0);
    // A stand without a spacing keeps none, rather than a number standing for none, so later code
    // can tell the two apart.
    EXPECT_EQ(plain.stands[0].spacing, std::nullopt);
    // The f is needed for an exact match, as the field is a float and 0.7 as a double is a
    // slightly different number.
    EXPECT_EQ(plain.canopy.far, 0.7f);
    EXPECT_EQ(plain.canopy.steep, 0.45f);
    // The default size isn't the same everywhere: 1 to 1 for snags, 0.75 to 1.25 for the
    // understorey and 0.8 to 1.2 for the ground. The arrow relies on snags being present, which
    // the JSON above sees to.
    EXPECT_EQ(plain.snags->size, (Range{1, 1}));
    EXPECT_EQ(plain.edges, std::nullopt);
    EXPECT_EQ(plain.water->above, 0);
    EXPECT_EQ(plain.understorey.size, (Range{0.75f, 1.25f}));
    // Flowers was given as null and litter and contact not at all, and the three come out the
    // same, with no value. Shade is a plain list, so leaving it out gives an empty one. Tufts
    // falls back to 1, the least it may be.
    const ForestBook::Ground expectedGround{.reach = 31,
                                            .spacing = 1.5f,
                                            .fill = 0.61f,
                                            .fade = 0,
                                            .grass = {{"fern", 2}},
                                            .shade = {},
                                            .size = Range{0.8f, 1.2f},
                                            .tone = Range{0.85f, 1.15f},
                                            .clumps = 0,
                                            .tufts = 1,
                                            .flowers = std::nullopt,
                                            .litter = std::nullopt,
                                            .contact = std::nullopt};
    EXPECT_EQ(plain.ground, expectedGround);

    // The JSON nests drifts, cover, share, stems and dotted under flowers, but the meadow keeps
    // them as its own fields, with the kinds as blooms. The contact's most of 1 and below of 1.5
    // are defaults. The last colour is worked out from lower case text while the fixture has it in
    // upper case, so the two must read alike.
    const ForestBook::Meadow expectedMeadow{
        .reach = 60,
        .from = 2,
        .spacing = 0.8f,
        .fill = 0.7f,
        .fade = 0.3f,
        .grass = {{"oak", 5}, {"fern", 0.5f}},
        .size = Range{0.75f, 1.3f},
        .tone = Range{0.9f, 1.25f},
        .clumps = 20,
        .tufts = 2,
        .blooms = {{.plant = "fern",
                    .weight = 2,
                    .palettes = {{white}, {black, *ModelMaterials::colour("#abcdef")}}}},
        .drifts = 30,
        .cover = 0.35f,
        .share = 0.4f,
        .stems = 5,
        .dotted = 0.15f,
        .contact = ForestBook::Contact{.strength = 0.4f, .size = 0.6f, .most = 1, .below = 1.5f}};
    const JSONValue meadowValue = JSONValue::parse(meadow());
    EXPECT_EQ(ForestBook::meadow(meadowValue, "meadows.alpine", plants), expectedMeadow);

    // Just the required members, with reach 1, spacing 0.4 and drifts 2 each at the least allowed,
    // so this checks that those bounds are included as well as what the defaults are.
    const JSONValue plainMeadow = JSONValue::parse(
        R"({"reach":1,"spacing":0.4,"fill":0,"grass":[["oak",1]],"flowers":{"kinds":[{"plant":"oak",)"
        R"("palettes":[["#000000"]]}],"drifts":2,"cover":0,"share":1}})");
    const ForestBook::Meadow least = ForestBook::meadow(plainMeadow, "meadows.alpine", plants);
    // Left out, from is 1.2 and not 0, although 0 is in its range.
    EXPECT_EQ(least.from, 1.2f);
    EXPECT_EQ(least.fade, 0);
    EXPECT_EQ(least.size, (Range{0.8f, 1.2f}));
    EXPECT_EQ(least.tone, (Range{0.85f, 1.15f}));
    EXPECT_EQ(least.tufts, 1);
    EXPECT_EQ(least.stems, 1);
    EXPECT_EQ(least.dotted, 0);
    // A kind without a weight counts as 1, so kinds that all leave it out are equally likely to
    // weigh in.
    EXPECT_EQ(least.blooms[0].weight, 1);
    EXPECT_EQ(least.contact, std::nullopt);
}

TEST(ForestBook, Choose) {
    using Pick = ForestBook::Pick;
    // The picks are built directly, without the reader, so weights of 0 that a book would refuse
    // can be tried too. No value in chosen means that nothing could be drawn.
    struct Case {
        std::vector<Pick> picks;
        float r;
        std::optional<std::string_view> chosen;
    };
    // The results fit r as a share of the total weight. With 3 and 1 the total is 4: 0.74 falls at
    // 2.96, inside a's three, and 0.76 at 3.04, past them. With 1 and 1, 0.5 lands on the border
    // and goes to b. At r 0 the weightless a is passed over for b. An r of 1 or more gives the
    // last pick, even c with its weight of 0, and a total of 0 gives none.
    const std::vector<Case> cases = {
        {{}, 0.5f, std::nullopt},
        {{{"a", 0}, {"b", 0}}, 0.5f, std::nullopt},
        {{{"a", 0}, {"b", 2}, {"c", 1}}, 0, "b"},
        {{{"a", 1}, {"b", 1}}, 0.999f, "b"},
        {{{"a", 1}, {"b", 1}}, 0.499f, "a"},
        {{{"a", 1}, {"b", 1}}, 0.5f, "b"},
        {{{"a", 1}, {"b", 1}, {"c", 0}}, 1, "c"},
        {{{"a", 1}, {"b", 1}}, 7, "b"},
        {{{"a", 3}, {"b", 1}}, 0.74f, "a"},
        {{{"a", 3}, {"b", 1}}, 0.76f, "b"},
    };
    // The r and the number of picks are printed on failure, as the loop would otherwise not show
    // which case it was.
    for (const Case& c : cases)
        EXPECT_EQ(Pick::choose(c.picks, c.r), c.chosen)
            << "r " << c.r << " over " << c.picks.size() << " picks";
}

TEST(ForestBook, ReadsTheBaseLibrary) {
    // The counts from here on belong to the copies of the files kept with the tests, so a change
    // to one of those needs the numbers here changed with it.
    const ForestBook forests = ForestBook::read(base("forests.json"));
    EXPECT_EQ(forests.plants.size(), 12u);
    EXPECT_EQ(forests.forests.size(), 4u);
    EXPECT_EQ(forests.meadows.size(), 2u);
    // A size alone wouldn't show which forests are there, so each flavour is looked up by name.
    // Meadows aren't held to this: the library has two, and a flavour may go without one.
    for (const std::string_view flavour : ForestBook::flavours)
        EXPECT_TRUE(forests.forests.contains(flavour)) << flavour;
    // The field has an underscore because or is a reserved word in C++; in the JSON the member is
    // plain or.
    EXPECT_EQ(forests.plants.at("oak").or_, "broadleaf-tree");
    EXPECT_EQ(forests.plants.at("deadwood").height, std::nullopt);
    const ForestBook::Forest& temperate = forests.forests.at("temperate");
    EXPECT_EQ(temperate.stands.size(), 3u);
    // The arrow assumes that this ground has flowers. If they were taken out of the file, this
    // line would read an empty optional instead of failing cleanly.
    EXPECT_EQ(temperate.ground.flowers->palettes[0].size(), 3u);
    EXPECT_EQ(temperate.ground.flowers->stems, 1);
    EXPECT_EQ(forests.meadows.at("alpine").blooms.size(), 2u);

    const HerdBook herds = HerdBook::read(base("herds.json"));
    EXPECT_EQ(herds.herds.size(), 2u);
    // Each at() throws when its name isn't there, so a renamed herd or material fails the test at
    // this line and not with a wrong count.
    EXPECT_EQ(herds.herds.at("valley-cows").vary.tint.at("paint-coat").size(), 3u);
    const FlockBook flocks = FlockBook::read(base("flocks.json"));
    EXPECT_EQ(flocks.flocks.size(), 2u);
    // A list of two, read from a file rather than a literal, so the shipped layout of rings is
    // tried as well.
    EXPECT_EQ(flocks.flocks.at("rooks").rings.size(), 2u);
}
