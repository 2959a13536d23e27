// villages.json: colours, skins and house styles; house choices with their share sums and kinds of
// village; shop signs, free signs and the town; the book's byte cap, parse limits and member order;
// what a sound book reads as; the choice of a village's style; and the check of the scenes it names.
#include "RovanCore/Models/VillageBook.hpp"

#include "RovanCore/Models/ModelMaterials.hpp"
#include "RovanJSON/JSON.hpp"
#include "VoverAvu/Support/Bytes.hpp"
#include "tests/RovanCore/Models/BookCases.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace rovancore;
using rovantest::BookCase;
using rovantest::listOf;
using rovantest::Members;
using rovantest::object;
using rovantest::valueReader;

namespace {

const std::string villageColourRule = "a colour is \"#rrggbb\"";
// For lists that need at least one colour. Shutters may be empty, so a list of 65 there is refused
// with a text of its own, "at most 64 colours".
const std::string coloursRule = "1\u201364 colours";
// Asked of the code at start-up instead of being spelled out, so a material added to the list
// reaches the expected messages by itself.
const std::string oneOf = "one of " + ModelMaterials::buildMaterialList();
const std::string skinKeys = "isn't a field of a material (material, colours)";
const std::string skinsRule = "at most 16 materials";
// Reported at the style's own path, since either of the two lists may be the empty one.
const std::string wallsAndRoofs = "a style has walls and roofs";
const std::string formsRule = "1\u20138 roof forms, each hip, gable or flat";
// The second of two pitch refusals. [1], [0,1,2] and even [0,200000] are refused with `twoNumbers`
// before the range is judged; a pair that gets past that, such as [2,1] or [0,3.5], meets this
// text.
const std::string pitchRule = "[lowest, highest], 0\u20133";
const std::string twoNumbers = "expected 2 numbers";
const std::string eavesRule = "eaves are 0\u20133 m";
const std::string roofRule = "a name (low, steep\u2026)";
const std::string shareRule = "a share, 0\u20131";
const std::string styleKeys =
    "isn't a field of a style (walls, odd, oddChance, roofs, flat, socle, socleChance, "
    "shutters, trim, surrounds, forms, pitch, eaves, chimney, roof)";
const std::string housesRule = "1\u201316 house models, each its name or \"library:name\"";
const std::string wallsRule = "building materials (" + ModelMaterials::buildMaterialList() + ")";
// Reported at the list, as the sum belongs to no single choice.
const std::string sharesRule = "the shares for a house add up to more than 1";
const std::string shopsRule = "at most 64 names, each 1\u201332 characters";
const std::string villageModelRule = "a model's name or \"library:name\"";
const std::string carsRule = "up to 16 models, each its name or \"library:name\"";
const std::string kindKeys =
    "isn't a field of a kind of village (core, inner, edge, shops, lamp, kerb, bunting, "
    "lane, square, pier, jetties, quay, boats, cars, light, streetLife, flowers, washing)";
const std::string shopSize = "[width, height], up to 20 \u00d7 5 m";
const std::string signSize = "[width, height], up to 30 \u00d7 10 m";
const std::string heightsRule = "heights are 0\u2013500 m";
// One text for three faults: a value that isn't an object, an object with no styles and one with
// 65.
const std::string stylesShape = "expected { \"name\": { \u2026 } }, 1\u201364 styles";
const std::string notObject = "expected an object { \u2026 }, found ";
const std::string notList = "expected a list [ \u2026 ], found ";
const std::string missing = "is missing (it's required)";

// Adds the quotes and escapes nothing, so it suits only texts free of quotes and backslashes.
std::string q(const std::string& text) {
    return "\"" + text + "\"";
}

// `count` copies of a text, quoted.
std::string repeated(std::size_t count, const std::string& piece) {
    // `count` is copies, not bytes: 32 copies of a two-byte "é" make 64 bytes, and the two quotes
    // come on top.
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += piece;
    return q(out);
}

// `material` is quoted here but `colours` is raw JSON, so a call can pass "[]" or a list with a
// bad colour.
std::string skin(const std::string& material = "brick", const std::string& colours = R"(["#a0b1c2"])") {
    return object({{"material", q(material)}, {"colours", colours}});
}

// The style the tests build on; the members left out are ones a style may go without. The chalet
// in SoundBookReadsAsWritten spells out the same values field by field, so a change here has to be
// made there too.
const Members soundStyle = {
    {"walls", "[" + skin() + "]"}, {"roofs", "[" + skin("slate") + "]"},
    {"flat", skin("screed")},      {"forms", R"(["gable"])"},
    {"pitch", "[0.5,1]"},          {"eaves", "0.3"},
    {"roof", R"("steep")"},        {"trim", R"(["#ffffff"])"},
};

// Each change replaces or adds one member, and an empty text takes the member out, as the cases
// that expect `missing` need.
std::string style(const Members& changes = {}) {
    return object(soundStyle, changes);
}

// Gives no share, which reads as 0, so sixteen of these side by side stay clear of the rule on
// sums.
std::string choice(const Members& changes = {}) {
    return object({{"houses", R"(["cottage"])"}}, changes);
}

// A choice of the given share built of the given walls.
std::string walled(const std::string& share, const std::string& walls) {
    // Both arguments are raw JSON: the share is a bare number and the walls a whole list, "[]" for
    // none.
    return choice({{"share", share}, {"walls", walls}});
}

std::string shop(const Members& changes = {}) {
    return object({{"sign", "[0,1,3]"}, {"size", "[2,0.5]"}}, changes);
}

std::string sign(const Members& changes = {}) {
    return object({{"text", R"("Inn")"}, {"size", "[2,1]"}, {"at", "[10,20,1]"}}, changes);
}

std::string town(const Members& changes = {}) {
    return object({{"colours", listOf(6, R"("#102030")")}, {"below", "100"}}, changes);
}

// A book of one style, "cottage", and the given members.
std::string book(const Members& changes = {}) {
    // `styles` is the one member a book can't do without. A change to it replaces the whole set,
    // so "cottage" is gone unless the change brings it back, and names elsewhere that refer to it
    // are then refused.
    return object({{"styles", object({{"cottage", style()}})}}, changes);
}

// An object of `count` entries named by `name(i)`, each holding `value`.
template <class Name> std::string entries(std::size_t count, Name name, const std::string& value) {
    // Names are keys, so `name` has to give a different text for every index. Two alike would fall
    // into one entry, and a count meant to be 65 would come out at 64, inside the limit.
    Members members;
    for (std::size_t i = 0; i < count; ++i)
        members[name(i)] = value;
    return object(members);
}

// "n0", "n1" and so on keep to lower-case letters and digits, so such entries pass the rule for
// names and can fail only for their number.
std::string numberedName(std::size_t i) {
    return "n" + std::to_string(i);
}

} // namespace

TEST(VillageBook, ColoursAndSkins) {
    // Hex digits of either case read alike, with the first pair in the highest byte. The second
    // argument is the path a refusal would name.
    EXPECT_EQ(VillageBook::hex(JSONValue("#A0b1C2"), "c"), 0xA0B1C2u);
    // A colour is exactly a "#" and six hex digits: five digits, eight digits, a missing "#" and a
    // trailing space are all refused. "#+0b1c2" has the right length but a sign among its digits,
    // which a general number parser might take.
    const std::vector<BookCase> colours = {
        {R"(["#A0b1C2","#000000","#FFFFFF"])", "", ""},
        {R"(["#a0b1c"])", "c[0]", villageColourRule},
        {R"(["a0b1c2"])", "c[0]", villageColourRule},
        {R"(["#a0b1c2 "])", "c[0]", villageColourRule},
        {R"(["#+0b1c2"])", "c[0]", villageColourRule},
        {R"(["#a0b1c2ff"])", "c[0]", villageColourRule},
        {R"(["#000000",7])", "c[1]", "expected a string, found a number"},
        {"[]", "c", coloursRule},
        {listOf(64, R"("#000000")"), "", ""},
        {listOf(65, R"("#000000")"), "c", coloursRule},
        // A bad colour is named before the count.
        {"[" + std::string(70, ' ') + R"("#zz0000")" + "]", "c[0]", villageColourRule},
        {R"("#000000")", "c", notList + "a string"},
    };
    // The reader is tried on a bare value at the path "c", so the refusals are named c or c[0]
    // with no book around them.
    rovantest::expectBookCases(colours, valueReader(&VillageBook::colours, "c"));

    const std::string S = "styles.cottage.walls[0]";
    // An unknown member is refused only if it holds something: `colour` with a string is named,
    // and `colour` with null is passed over like one that isn't there. Material names match by
    // case, so "Brick" isn't "brick".
    const std::vector<BookCase> skins = {
        {skin(), "", ""},
        {skin("Brick"), S + ".material", oneOf},
        {skin("timber"), S + ".material", oneOf},
        {skin("plain-tile"), "", ""},
        {skin("brick", "[]"), S + ".colours", coloursRule},
        {object({{"colours", R"(["#000000"])"}}), S + ".material", missing},
        {object({{"material", q("brick")}}), S + ".colours", missing},
        {object({{"material", q("brick")}, {"colours", R"(["#000000"])"}, {"colour", R"("#000000")"}}),
         S + ".colour", skinKeys},
        {object({{"material", q("brick")}, {"colours", R"(["#000000"])"}, {"colour", "null"}}), "", ""},
        {"[]", S, notObject + "a list [ \u2026 ]"},
    };
    rovantest::expectBookCases(skins, valueReader(&VillageBook::skin, S));
}

TEST(VillageBook, StyleRefusals) {
    const std::string P = "styles.cottage";
    // The material is sound and the colour list empty, so wherever this skin is put the refusal
    // ends in ".colours" and shows which skin was read.
    const std::string bad = skin("brick", "[]");
    const std::string seventeen = listOf(17, skin());
    // Two sound skins, the bad one, then 14 more whose text has lost its opening bracket and keeps
    // the closing one: 2 + 1 + 14 = 17, with the fault at index 2.
    const std::string seventeenOneBad =
        "[" + skin() + "," + skin() + "," + bad + "," + listOf(14, skin()).substr(1);
    // The last group pairs two faults and expects the one reached first. Empty walls beside 17
    // roofs are refused for the roofs, so whether both lists hold something is judged only after
    // both are read; yet it comes before `flat`, as a style with empty walls and no flat is
    // refused for the walls. Numbers at a limit, such as a pitch of [0,3], eaves of 3 or a chance
    // of 1, are accepted.
    const std::vector<BookCase> cases = {
        {style(), "", ""},
        {"5", P, notObject + "a number"},
        // Walls and roofs, each read whole before it is counted.
        {style({{"walls", listOf(16, skin())}}), "", ""},
        {style({{"walls", seventeen}}), P + ".walls", skinsRule},
        {style({{"walls", seventeenOneBad}}), P + ".walls[2].colours", coloursRule},
        {style({{"roofs", seventeen}}), P + ".roofs", skinsRule},
        {style({{"walls", ""}}), P + ".walls", missing},
        {style({{"roofs", "null"}}), P + ".roofs", missing},
        {style({{"walls", "[]"}, {"flat", ""}}), P, wallsAndRoofs},
        {style({{"roofs", "[]"}, {"flat", "1"}}), P, wallsAndRoofs},
        {style({{"flat", ""}}), P + ".flat", missing},
        // Forms: absent reads as none, which the count refuses.
        {style({{"forms", ""}}), P + ".forms", formsRule},
        {style({{"forms", "[]"}}), P + ".forms", formsRule},
        {style({{"forms", listOf(9, q("hip"))}}), P + ".forms", formsRule},
        {style({{"forms", R"(["Hip"])"}}), P + ".forms", formsRule},
        {style({{"forms", R"(["gable","gable"])"}}), "", ""},
        {style({{"forms", listOf(8, q("flat"))}}), "", ""},
        {style({{"forms", R"(["hip",1])"}}), P + ".forms[1]", "expected a string, found a number"},
        {style({{"forms", q("hip")}}), P + ".forms", notList + "a string"},
        // Pitch: two numbers first, then the range.
        {style({{"pitch", "[2,1]"}}), P + ".pitch", pitchRule},
        {style({{"pitch", "[0,3.5]"}}), P + ".pitch", pitchRule},
        {style({{"pitch", "[-0.1,1]"}}), P + ".pitch", pitchRule},
        {style({{"pitch", "[1]"}}), P + ".pitch", twoNumbers},
        {style({{"pitch", "[0,1,2]"}}), P + ".pitch", twoNumbers},
        {style({{"pitch", "[0,200000]"}}), P + ".pitch", twoNumbers},
        {style({{"pitch", R"([0,"1"])"}}), P + ".pitch[1]", "expected a number, found a string"},
        {style({{"pitch", "[1,1]"}}), "", ""},
        {style({{"pitch", "[0,3]"}}), "", ""},
        {style({{"pitch", ""}}), P + ".pitch", missing},
        {style({{"eaves", "3"}}), "", ""},
        {style({{"eaves", "0"}}), "", ""},
        {style({{"eaves", "3.01"}}), P + ".eaves", eavesRule},
        {style({{"eaves", "-0.01"}}), P + ".eaves", eavesRule},
        {style({{"eaves", ""}}), P + ".eaves", missing},
        {style({{"roof", q("Steep")}}), P + ".roof", roofRule},
        {style({{"roof", q("-steep")}}), P + ".roof", roofRule},
        {style({{"roof", repeated(65, "s")}}), P + ".roof", roofRule},
        {style({{"roof", repeated(64, "s")}}), "", ""},
        {style({{"roof", q("low_2")}}), "", ""},
        {style({{"trim", "[]"}}), P + ".trim", coloursRule},
        {style({{"trim", ""}}), P + ".trim", missing},
        // The optional members.
        {style({{"odd", seventeen}}), P + ".odd", skinsRule},
        {style({{"odd", "[]"}, {"oddChance", "1"}, {"socleChance", "0"}}), "", ""},
        {style({{"oddChance", "1.5"}}), P + ".oddChance", shareRule},
        {style({{"oddChance", "-0.1"}}), P + ".oddChance", shareRule},
        {style({{"socleChance", "1.01"}}), P + ".socleChance", shareRule},
        {style({{"socle", "null"}, {"chimney", "null"}, {"odd", "null"}, {"shutters", "null"}}), "", ""},
        {style({{"socle", bad}}), P + ".socle.colours", coloursRule},
        {style({{"chimney", skin("Flint")}}), P + ".chimney.material", oneOf},
        {style({{"shutters", "[]"}}), "", ""},
        {style({{"shutters", listOf(64, q("#000000"))}}), "", ""},
        {style({{"shutters", listOf(65, q("#000000"))}}), P + ".shutters", "at most 64 colours"},
        {style({{"shutters", R"(["#00"])"}}), P + ".shutters[0]", villageColourRule},
        {style({{"surrounds", q("yes")}}), P + ".surrounds", "expected true or false, found a string"},
        {style({{"colour", q("#000000")}}), P + ".colour", styleKeys},
        // In the order of reading.
        {style({{"walls", "[" + bad + "]"}, {"roofs", "[" + bad + "]"}}), P + ".walls[0].colours",
         coloursRule},
        {style({{"walls", "[]"}, {"roofs", seventeen}}), P + ".roofs", skinsRule},
        {style({{"flat", bad}, {"forms", "[]"}}), P + ".flat.colours", coloursRule},
        {style({{"forms", "[]"}, {"pitch", "[2,1]"}}), P + ".forms", formsRule},
        {style({{"pitch", "[2,1]"}, {"eaves", "9"}}), P + ".pitch", pitchRule},
        {style({{"eaves", "9"}, {"roof", q("X")}}), P + ".eaves", eavesRule},
        {style({{"roof", q("X")}, {"trim", "[]"}}), P + ".roof", roofRule},
        {style({{"trim", "[]"}, {"odd", seventeen}}), P + ".trim", coloursRule},
        {style({{"odd", seventeen}, {"oddChance", "2"}}), P + ".odd", skinsRule},
        {style({{"socleChance", "2"}, {"shutters", "[1]"}}), P + ".socleChance", shareRule},
        {style({{"surrounds", "1"}, {"chimney", bad}}), P + ".surrounds",
         "expected true or false, found a number"},
        {style({{"chimney", bad}, {"colour", "1"}}), P + ".chimney.colours", coloursRule},
    };
    rovantest::expectBookCases(cases, valueReader(&VillageBook::readStyle, P));
}

TEST(VillageBook, ChoicesAndShares) {
    const std::string L = "kinds.hamlet.core";
    const std::string C = L + "[0]";
    // The comma goes before each choice but the first, which is told by `out` still being empty.
    // No choices give "[]".
    const auto list = [](const std::vector<std::string>& choices) {
        std::string out;
        for (const std::string& c : choices)
            out += (out.empty() ? "" : ",") + c;
        return "[" + out + "]";
    };
    // The list is one over the limit and has a choice without houses at index 7; the case that
    // uses it expects the choice to be named, not the count.
    std::vector<std::string> seventeen(17, choice());
    seventeen[7] = choice({{"houses", "[]"}});
    const std::string seventeenOneBad = list(seventeen);
    // Shares are summed for each wall material by itself. Brick and render at 0.6 and render at
    // 0.5 give brick 0.6 and render 1.1, which is refused. A material named three times in one
    // choice counts once, or a share of 1 would come to 3. Choices without walls aren't added to
    // the others' sums: 0.8 for brick, 0.8 for none and 0.8 for flint pass.
    const std::vector<BookCase> cases = {
        {list({choice()}), "", ""},
        {"[]", "", ""},
        {"{}", L, notList + "an object { \u2026 }"},
        {list({choice({{"houses", ""}})}), C + ".houses", housesRule},
        {list({choice({{"houses", "[]"}})}), C + ".houses", housesRule},
        {list({choice({{"houses", listOf(16, q("cottage"))}})}), "", ""},
        {list({choice({{"houses", listOf(17, q("cottage"))}})}), C + ".houses", housesRule},
        {list({choice({{"houses", R"(["base:cottage","row-house_2"])"}})}), "", ""},
        {list({choice({{"houses", R"([":cottage"])"}})}), C + ".houses", housesRule},
        {list({choice({{"houses", R"(["cottage:"])"}})}), C + ".houses", housesRule},
        {list({choice({{"houses", R"(["a:b:c"])"}})}), C + ".houses", housesRule},
        {list({choice({{"houses", R"(["Cottage"])"}})}), C + ".houses", housesRule},
        {list({choice({{"houses", R"(["cottage",2])"}})}), C + ".houses[1]",
         "expected a string, found a number"},
        {list({choice({{"share", "1.2"}})}), C + ".share", shareRule},
        {list({choice({{"share", "-0.5"}})}), C + ".share", shareRule},
        {list({choice({{"shop", "1"}})}), C + ".shop", "expected true or false, found a number"},
        {list({choice({{"walls", R"(["Brick"])"}})}), C + ".walls", wallsRule},
        {list({choice({{"walls", R"(["brick","brick","stone-slab"])"}})}), "", ""},
        {list({choice({{"size", "1"}})}), C + ".size",
         "isn't a field of a choice (share, houses, shop, walls)"},
        {list({choice({{"houses", "[]"}, {"share", "2"}})}), C + ".houses", housesRule},
        {list({choice({{"share", "2"}, {"walls", "[1]"}})}), C + ".share", shareRule},
        // Counted after every choice is read.
        {listOf(16, choice()), "", ""},
        {listOf(17, choice()), L, "at most 16 choices"},
        {seventeenOneBad, L + "[7].houses", housesRule},
        // Shares add up per wall material.
        {list({walled("0.6", R"(["brick"])"), walled("0.5", R"(["brick"])")}), L, sharesRule},
        {list({walled("0.6", R"(["brick"])"), walled("0.5", R"(["render"])")}), "", ""},
        {list({walled("0.5", R"(["brick"])"), walled("0.50005", R"(["brick"])")}), "", ""},
        {list({walled("0.5", R"(["brick"])"), walled("0.5002", R"(["brick"])")}), L, sharesRule},
        {list({walled("0.6", R"(["brick","render"])"), walled("0.5", R"(["render"])")}), L, sharesRule},
        {list({walled("1", R"(["brick","brick","brick"])")}), "", ""},
        {list({walled("0.8", R"(["brick"])"), walled("0.8", "[]"), walled("0.8", R"(["flint"])")}), "", ""},
        {list({walled("0.9", R"(["screed"])"), walled("0.9", R"(["flint","screed"])")}), L, sharesRule},
        // The same house models built of other materials are never summed together.
        {list({choice({{"houses", R"(["a","b"])"}, {"share", "0.9"}, {"walls", R"(["brick"])"}}),
               choice({{"houses", R"(["a","b"])"}, {"share", "0.9"}, {"walls", R"(["logs"])"}})}),
         "", ""},
    };
    // The sum has a little slack: 0.5 + 0.50005 = 1.00005 passes and 0.5 + 0.5002 = 1.0002
    // doesn't, so the slack lies between 0.00005 and 0.0002.
    rovantest::expectBookCases(cases, valueReader(&VillageBook::choices, L));

    const JSONValue sound =
        JSONValue::parse(list({choice({{"walls", R"(["brick"])"}}), walled("0.25", "[]")}));
    const std::vector<VillageBook::Choice> read = VillageBook::choices(sound, L);
    // Stops the test here if the count is wrong, since the lines below index both elements.
    ASSERT_EQ(read.size(), 2u);
    // The fields are share, houses, shop and walls. The text gives no share and no shop, so they
    // come out as 0 and false.
    EXPECT_EQ(read[0], (VillageBook::Choice{0, {"cottage"}, false, {"brick"}}));
    EXPECT_EQ(read[1].share, 0.25);
}

TEST(VillageBook, KindRefusals) {
    const std::string P = "kinds.hamlet";
    // A choice marked as a shop. In the core or inner part it obliges the kind to name its shops;
    // at the edge it doesn't, so the same text is accepted there.
    const std::string shopChoice = "[" + choice({{"shop", "true"}}) + "]";
    // Each "é" is one character of two bytes.
    const std::string accented = repeated(32, "\u00e9");
    // The demand for shop names is reported at `.shops`, though the shop choice that causes it
    // stands in `core` or `inner`. An empty `shops` list doesn't meet it. It is judged before
    // `lamp`: a kind with a shop choice, no names and a bad lamp is refused for the names.
    const std::vector<BookCase> cases = {
        {"{}", "", ""},
        {"[]", P, notObject + "a list [ \u2026 ]"},
        {object({{"core", "[]"}, {"inner", "null"}, {"edge", "[]"}}), "", ""},
        {object({{"core", q("x")}}), P + ".core", notList + "a string"},
        {object({{"inner", listOf(17, choice())}}), P + ".inner", "at most 16 choices"},
        {object({{"edge", "[" + choice({{"houses", "[]"}}) + "]"}}), P + ".edge[0].houses", housesRule},
        // Shop names.
        {object({{"shops", listOf(64, q("Baker"))}}), "", ""},
        {object({{"shops", listOf(65, q("Baker"))}}), P + ".shops", shopsRule},
        {object({{"shops", "[" + repeated(33, "a") + "]"}}), P + ".shops", shopsRule},
        {object({{"shops", "[" + repeated(32, "a") + "]"}}), "", ""},
        {object({{"shops", R"([""])"}}), P + ".shops", shopsRule},
        {object({{"shops", "[" + accented + "]"}}), "", ""},
        {object({{"shops", R"(["Baker",1])"}}), P + ".shops[1]", "expected a string, found a number"},
        {object({{"core", shopChoice}}), P + ".shops", "a kind with shops names them"},
        {object({{"inner", shopChoice}, {"shops", "[]"}}), P + ".shops", "a kind with shops names them"},
        {object({{"edge", shopChoice}}), "", ""},
        {object({{"core", shopChoice}, {"shops", R"(["Baker"])"}}), "", ""},
        // Street models and switches.
        {object({{"lamp", q("base:lamp")}, {"kerb", q("kerb")}, {"light", q("l:m")}}), "", ""},
        {object({{"lamp", q("Lamp")}}), P + ".lamp", villageModelRule},
        {object({{"kerb", q("a::b")}}), P + ".kerb", villageModelRule},
        {object({{"light", q("")}}), P + ".light", villageModelRule},
        {object({{"lane", q("hedge")}}), P + ".lane", "wall or fence"},
        {object({{"lane", q("Wall")}}), P + ".lane", "wall or fence"},
        {object({{"lane", q("fence")}}), "", ""},
        {object({{"square", q("Green")}}), P + ".square", "a scene's name in scenes/"},
        {object({{"square", q("green")}}), "", ""},
        {object({{"pier", q("yes")}}), P + ".pier", "expected true or false, found a string"},
        {object({{"washing", "0"}}), P + ".washing", "expected true or false, found a number"},
        {object({{"cars", listOf(16, q("base:van"))}}), "", ""},
        {object({{"cars", listOf(17, q("van"))}}), P + ".cars", carsRule},
        {object({{"cars", R"(["van",":van"])"}}), P + ".cars", carsRule},
        {object({{"bus", "true"}}), P + ".bus", kindKeys},
        // In the order of reading.
        {object({{"core", "1"}, {"inner", "1"}}), P + ".core", notList + "a number"},
        {object({{"edge", "1"}, {"shops", "1"}}), P + ".edge", notList + "a number"},
        {object({{"core", shopChoice}, {"lamp", q("X")}}), P + ".shops", "a kind with shops names them"},
        {object({{"kerb", q("X")}, {"lane", q("hedge")}}), P + ".kerb", villageModelRule},
        {object({{"lane", q("hedge")}, {"square", q("X")}}), P + ".lane", "wall or fence"},
        {object({{"square", q("X")}, {"cars", "[1]"}}), P + ".square", "a scene's name in scenes/"},
        {object({{"cars", listOf(17, q("van"))}, {"light", q("X")}}), P + ".cars", carsRule},
        {object({{"light", q("X")}, {"bus", "1"}}), P + ".light", villageModelRule},
    };
    rovantest::expectBookCases(cases, valueReader(&VillageBook::kind, P));

    // Comparing with a default-built kind shows that reading "{}" changes nothing, but would hold
    // whatever the defaults were; the lines after it fix them.
    const VillageBook::Kind empty = VillageBook::kind(JSONValue::parse("{}"), P);
    EXPECT_EQ(empty, VillageBook::Kind{});
    // Four switches start on and the four below start off, so a file has to say false to be rid of
    // the first ones and true to get the others.
    EXPECT_TRUE(empty.bunting && empty.streetLife && empty.flowers && empty.washing);
    EXPECT_FALSE(empty.pier || empty.jetties || empty.quay || empty.boats);
    EXPECT_TRUE(empty.core.empty() && empty.inner.empty() && empty.edge.empty() && empty.shops.empty());
}

TEST(VillageBook, ShopsSignsAndTown) {
    // The key holds a colon, as a house named with its library does; the path takes it as it
    // stands.
    const std::string S = "shops.base:bakery";
    // This text lists `fills` before `text`, while the reading takes `text` first. The two orders
    // are separate: this one is wording, the other decides which of two faults is named.
    const std::string shopKeys = "isn't a field of a shop (sign, size, table, fill, fills, text)";
    // Sizes must be above 0 and may reach the limit: [20,5] passes, [1,0] and [20.5,1] don't. A
    // list of the wrong length is refused as a point before the range is looked at. In `fills` an
    // unknown material is named by its key, as .fills.timber, and a bad colour by the material it
    // is given to.
    const std::vector<BookCase> shops = {
        {shop(), "", ""},
        {"1", S, notObject + "a number"},
        {shop({{"size", "[20,5]"}}), "", ""},
        {shop({{"size", "[20.5,1]"}}), S + ".size", shopSize},
        {shop({{"size", "[1,5.5]"}}), S + ".size", shopSize},
        {shop({{"size", "[1,0]"}}), S + ".size", shopSize},
        {shop({{"size", "[0,1]"}}), S + ".size", shopSize},
        {shop({{"size", "[1]"}}), S + ".size", "expected a point [x, y], found a list of 1"},
        {shop({{"size", ""}}), S + ".size", missing},
        {shop({{"sign", "[0,1]"}}), S + ".sign", "expected a point [x, y, height], found a list of 2"},
        {shop({{"sign", ""}}), S + ".sign", missing},
        {shop({{"table", "[1,2]"}}), "", ""},
        {shop({{"table", "[1,2,3]"}}), S + ".table", "expected a point [x, y], found a list of 3"},
        {shop({{"fill", q("red")}}), S + ".fill", villageColourRule},
        {shop({{"text", q("#fff")}}), S + ".text", villageColourRule},
        {shop({{"fills", "[]"}}), S + ".fills", "expected { \"material\": \"#rrggbb\" }"},
        {shop({{"fills", R"({"timber":"#000000"})"}}), S + ".fills.timber", "a building material"},
        {shop({{"fills", R"({"brick":"#00"})"}}), S + ".fills.brick", villageColourRule},
        {shop({{"fills", R"({"brick":"#000000","plain-tile":"#ffffff"})"}}), "", ""},
        {shop({{"colour", "1"}}), S + ".colour", shopKeys},
        // In the order of reading: sign, size, table, fill, text, fills.
        {shop({{"sign", "[]"}, {"size", "[]"}}), S + ".sign",
         "expected a point [x, y, height], found a list of 0"},
        {shop({{"size", "[0,0]"}, {"table", "[]"}}), S + ".size", shopSize},
        {shop({{"fill", "1"}, {"text", "1"}}), S + ".fill", "expected a string, found a number"},
        {shop({{"text", "1"}, {"fills", "1"}}), S + ".text", "expected a string, found a number"},
        {shop({{"fills", "1"}, {"colour", "1"}}), S + ".fills", "expected { \"material\": \"#rrggbb\" }"},
    };
    rovantest::expectBookCases(shops, valueReader(&VillageBook::shop, S));

    const std::string N = "signs.green[0]";
    // Text is counted in characters, so 32 "é" pass though they take 64 bytes. The size is read
    // before `at`, although the message for an unknown field lists `at` first: with both wrong,
    // the size is named.
    const std::vector<BookCase> signs = {
        {sign(), "", ""},
        {sign({{"text", repeated(32, "a")}}), "", ""},
        {sign({{"text", repeated(32, "\u00e9")}}), "", ""},
        {sign({{"text", repeated(33, "a")}}), N + ".text", "1\u201332 characters"},
        {sign({{"text", q("")}}), N + ".text", "1\u201332 characters"},
        {sign({{"text", ""}}), N + ".text", missing},
        {sign({{"size", "[30,10]"}}), "", ""},
        {sign({{"size", "[31,1]"}}), N + ".size", signSize},
        {sign({{"size", "[1,10.5]"}}), N + ".size", signSize},
        {sign({{"at", ""}}), N + ".at", missing},
        {sign({{"at", "[1,2]"}}), N + ".at", "expected a point [x, y, height], found a list of 2"},
        {sign({{"sub", "1"}}), N + ".sub", "expected a string, found a number"},
        {sign({{"yaw", q("north")}}), N + ".yaw", "expected a number, found a string"},
        {sign({{"ink", q("white")}}), N + ".ink", villageColourRule},
        {sign({{"neon", q("on")}}), N + ".neon", "expected true or false, found a string"},
        {sign({{"colour", "1"}}), N + ".colour",
         "isn't a field of a sign (text, sub, at, yaw, size, fill, ink, neon)"},
        // In the order of reading: text, sub, size, at, yaw, fill, ink, neon.
        {sign({{"sub", "1"}, {"size", "[]"}}), N + ".sub", "expected a string, found a number"},
        {sign({{"size", "[0,0]"}, {"at", "[]"}}), N + ".size", signSize},
        {sign({{"fill", "1"}, {"ink", "1"}}), N + ".fill", "expected a string, found a number"},
    };
    rovantest::expectBookCases(signs, valueReader(&VillageBook::sign, N));

    // Colours meet two rules in turn. None or 65 break the general rule for a colour list; 5 or 7
    // pass that and are refused for not being six. The two heights are judged together, at "town"
    // itself, once `pitched` and `pitchedBelow` have been read: a bad `pitched` beside a `below`
    // of 501 is the one named.
    const std::vector<BookCase> towns = {
        {town(), "", ""},
        {town({{"colours", listOf(5, q("#000000"))}}), "town.colours", "six colours"},
        {town({{"colours", listOf(7, q("#000000"))}}), "town.colours", "six colours"},
        {town({{"colours", "[]"}}), "town.colours", coloursRule},
        {town({{"colours", listOf(65, q("#000000"))}}), "town.colours", coloursRule},
        {town({{"colours", ""}}), "town.colours", missing},
        {town({{"below", ""}}), "town.below", missing},
        {town({{"below", "500"}, {"pitchedBelow", "500"}, {"pitched", "1"}}), "", ""},
        {town({{"below", "0"}, {"pitchedBelow", "0"}, {"pitched", "0"}}), "", ""},
        {town({{"below", "501"}}), "town", heightsRule},
        {town({{"below", "-1"}}), "town", heightsRule},
        {town({{"pitchedBelow", "-0.5"}}), "town", heightsRule},
        {town({{"pitched", "2"}, {"below", "501"}}), "town.pitched", shareRule},
        {town({{"pitchedBelow", q("x")}, {"below", "501"}}), "town.pitchedBelow",
         "expected a number, found a string"},
        {town({{"below", "501"}, {"lights", "1"}}), "town", heightsRule},
        {town({{"lights", "1"}}), "town.lights",
         "isn't a field of the town (colours, below, pitched, pitchedBelow)"},
    };
    rovantest::expectBookCases(towns, valueReader(&VillageBook::readTown, "town"));
}

TEST(VillageBook, ReadRefusals) {
    // Brings the smallest book to exactly `maxBytes`, and one space more goes over. The
    // subtraction is unsigned and needs `book()` to stay shorter than the cap.
    const std::string pad(VillageBook::maxBytes - book().size(), ' ');
    const std::string bookKeys =
        "isn't a field of villages.json (styles, styleOf, chalets, kinds, squares, shops, signs, town)";
    // Serves for a value that isn't an object and for one with 65 kinds; an empty object is fine
    // here, unlike for styles.
    const std::string kindsShape = "expected { \"kind\": { \u2026 } }, at most 64";
    const std::string shopsShape = "expected { \"house\": { \"sign\": \u2026 } }";
    const std::string signsShape = "expected { \"scene\": [ \u2026 ] }";
    const std::string namesShape = "expected { \"name\": \"style\" }";
    // Sound as an object and wrong in one member, so the refusal's path has to run through the
    // kind's name to "kinds.hamlet.lane".
    const std::string badKind = R"({"lane":"hedge"})";
    // Names of styles are looked up among the styles of the same book, so `styles` has to be read
    // first; "manor" is refused because the book has "cottage" alone. An empty `otherwise` means
    // no fallback, but an empty `chalets` is looked up and refused. Villages and regions are free
    // text, "The Wolds" among them, while styles, kinds and scenes must keep to the lower-case
    // form.
    const std::vector<BookCase> cases = {
        {book(), "", ""},
        {book() + pad, "", ""},
        {book() + pad + " ", "", "villages.json is over 1 MB"},
        {"[]", "", notObject + "a list [ \u2026 ]"},
        // Styles.
        {"{}", "styles", missing},
        {book({{"styles", "null"}}), "styles", missing},
        {book({{"styles", "{}"}}), "styles", stylesShape},
        {book({{"styles", "[]"}}), "styles", stylesShape},
        {book({{"styles", entries(64, numberedName, style())}}), "", ""},
        {book({{"styles", entries(65, numberedName, style())}}), "styles", stylesShape},
        {book({{"styles", object({{"Cottage", style()}})}}), "styles.Cottage",
         "a style's name is 1\u201364 of a\u2013z 0\u20139 - _"},
        {book({{"styles", object({{"cottage", style({{"eaves", "4"}})}})}}), "styles.cottage.eaves",
         eavesRule},
        // Which style a village takes.
        {book({{"styleOf", object({{"villages", R"({"Ashby":"cottage"})"},
                                   {"regions", R"({"The Wolds":"cottage"})"},
                                   {"otherwise", q("cottage")}})}}),
         "", ""},
        {book({{"styleOf", "{}"}}), "", ""},
        {book({{"styleOf", "null"}}), "", ""},
        {book({{"styleOf", q("cottage")}}), "styleOf", notObject + "a string"},
        {book({{"styleOf", R"({"otherwise":""})"}}), "", ""},
        {book({{"styleOf", R"({"otherwise":"manor"})"}}), "styleOf.otherwise",
         "\u201cmanor\u201d isn't one of the styles"},
        {book({{"styleOf", R"({"otherwise":1})"}}), "styleOf.otherwise", "expected a string, found a number"},
        {book({{"styleOf", R"({"villages":[]})"}}), "styleOf.villages", namesShape},
        {book({{"styleOf", R"({"villages":{"Ashby":"manor"}})"}}), "styleOf.villages.Ashby",
         "\u201cmanor\u201d isn't one of the styles"},
        {book({{"styleOf", R"({"regions":{"North":3}})"}}), "styleOf.regions.North",
         "expected a string, found a number"},
        {book({{"styleOf", R"({"region":{}})"}}), "styleOf.region",
         "isn't a field of styleOf (villages, regions, otherwise)"},
        // In order: villages, regions, otherwise, then the unknown key.
        {book({{"styleOf", R"({"villages":1,"regions":1})"}}), "styleOf.villages", namesShape},
        {book({{"styleOf", R"({"regions":1,"otherwise":"x"})"}}), "styleOf.regions", namesShape},
        {book({{"styleOf", R"({"otherwise":"x","region":{}})"}}), "styleOf.otherwise",
         "\u201cx\u201d isn't one of the styles"},
        {book({{"chalets", q("cottage")}}), "", ""},
        {book({{"chalets", q("")}}), "chalets", "\u201c\u201d isn't one of the styles"},
        {book({{"chalets", q("chalet")}}), "chalets", "\u201cchalet\u201d isn't one of the styles"},
        // Kinds and squares.
        {book({{"kinds", "{}"}}), "", ""},
        {book({{"kinds", "[]"}}), "kinds", kindsShape},
        {book({{"kinds", entries(64, numberedName, "{}")}}), "", ""},
        {book({{"kinds", entries(65, numberedName, "{}")}}), "kinds", kindsShape},
        {book({{"kinds", object({{"Hamlet", "{}"}})}}), "kinds.Hamlet",
         "a kind's name is 1\u201364 of a\u2013z 0\u20139 - _"},
        {book({{"kinds", object({{"hamlet", badKind}})}}), "kinds.hamlet.lane", "wall or fence"},
        {book({{"squares", R"({"Ashby Green":"green","ashby":"base-green"})"}}), "", ""},
        {book({{"squares", "[]"}}), "squares", "expected { \"village\": \"scene\" }"},
        {book({{"squares", R"({"Ashby":"Green"})"}}), "squares.Ashby", "a scene's name in scenes/"},
        {book({{"squares", R"({"Ashby":1})"}}), "squares.Ashby", "expected a string, found a number"},
        // Shops, town and signs.
        {book({{"shops", object({{"base:bakery", shop()}})}}), "", ""},
        {book({{"shops", "[]"}}), "shops", shopsShape},
        {book({{"shops", entries(256, numberedName, shop())}}), "", ""},
        {book({{"shops", entries(257, numberedName, shop())}}), "shops", shopsShape},
        {book({{"shops", object({{"a:b:c", shop()}})}}), "shops.a:b:c",
         "a house model's name or \"library:name\""},
        {book({{"shops", object({{"Bakery", shop()}})}}), "shops.Bakery",
         "a house model's name or \"library:name\""},
        {book({{"town", town()}}), "", ""},
        {book({{"town", "[]"}}), "town", notObject + "a list [ \u2026 ]"},
        {book({{"signs", object({{"green", "[" + sign() + "]"}, {"quay", "[]"}})}}), "", ""},
        {book({{"signs", "[]"}}), "signs", signsShape},
        {book({{"signs", entries(64, numberedName, "[]")}}), "", ""},
        {book({{"signs", entries(65, numberedName, "[]")}}), "signs", signsShape},
        {book({{"signs", object({{"Green", "[]"}})}}), "signs.Green", "a scene's name"},
        {book({{"signs", object({{"green", "{}"}})}}), "signs.green", notList + "an object { \u2026 }"},
        {book({{"signs", object({{"green", "[" + sign() + "," + sign({{"text", q("")}}) + "]"}})}}),
         "signs.green[1].text", "1\u201332 characters"},
        {book({{"village", "{}"}}), "village", bookKeys},
        {book({{"village", "null"}}), "", ""},
        // In the order of reading: styles, styleOf, chalets, kinds, squares, shops, town, signs, keys.
        {book({{"styles", "{}"}, {"styleOf", "1"}}), "styles", stylesShape},
        {book({{"styleOf", "1"}, {"chalets", "1"}}), "styleOf", notObject + "a number"},
        {book({{"chalets", "1"}, {"kinds", "1"}}), "chalets", "expected a string, found a number"},
        {book({{"kinds", "1"}, {"squares", "1"}}), "kinds", kindsShape},
        {book({{"squares", "1"}, {"shops", "1"}}), "squares", "expected { \"village\": \"scene\" }"},
        {book({{"shops", "1"}, {"town", "1"}, {"signs", "1"}}), "shops", shopsShape},
        {book({{"town", "1"}, {"signs", "1"}}), "town", notObject + "a number"},
        {book({{"signs", "1"}, {"village", "1"}}), "signs", signsShape},
    };
    rovantest::expectBookCases(cases, [](std::string_view json) { VillageBook::read(json); });
}

// Tells from the kind of refusal how far a text got. An unknown member "x" carries the test value:
// if the parser lets it through, the book's check of its keys refuses "x" at the end; if not, the
// parser's own refusal comes first.
TEST(VillageBook, ParseLimits) {
    // "parse" for a refusal of the parser (with its line and column, at the empty path), else what
    // the book's rules said.
    const auto outcome = [](const std::string& json) {
        try {
            VillageBook::read(json);
            return std::string("ok");
        } catch (const MapDecodeError& error) {
            return error.path.empty() && error.message.starts_with("line 1, column ") ? std::string("parse")
                                                                                      : error.message;
        }
    };
    const std::string bookKeys =
        "isn't a field of villages.json (styles, styleOf, chalets, kinds, squares, shops, signs, town)";
    // The book's object and nine lists make ten levels.
    EXPECT_EQ(outcome(book({{"x", std::string(9, '[') + std::string(9, ']')}})), bookKeys);
    // The tenth list is the eleventh level, and the parser stops there.
    EXPECT_EQ(outcome(book({{"x", std::string(10, '[') + std::string(10, ']')}})), "parse");
    EXPECT_EQ(outcome(book({{"x", listOf(99'000, "0")}})), bookKeys);
    EXPECT_EQ(outcome(book({{"x", listOf(100'000, "0")}})), "parse");
    // A sign text of 256 bytes meets the sign's rule; of 257 it never gets there.
    const auto signed_ = [](const std::string& text) {
        // `signed` is a keyword, hence the underscore. The text comes with its quotes, and these
        // aren't part of the 256 bytes.
        return book({{"signs", object({{"green", "[" + sign({{"text", text}}) + "]"}})}});
    };
    EXPECT_EQ(outcome(signed_(repeated(256, "a"))), "1\u201332 characters");
    EXPECT_EQ(outcome(signed_(repeated(257, "a"))), "parse");
    // The same length in a kind's shop name is stopped too, so the limit is the parser's and not
    // part of the rule for signs.
    const std::string shopName = object({{"h", object({{"shops", "[" + repeated(257, "a") + "]"}})}});
    EXPECT_EQ(outcome(book({{"kinds", shopName}})), "parse");
}

TEST(VillageBook, SoundBookReadsAsWritten) {
    // Switches such as `quay` and `flowers` are set against their defaults, so one that was never
    // read would show. The plain chalet beside the full cottage, and the plain sign beside the lit
    // one, would show a value carried over from one entry to the next.
    const std::string json = object({
        {"styles", object({{"cottage", style({{"odd", "[" + skin("flint", R"(["#010203","#010203"])") + "]"},
                                              {"oddChance", "0.1"},
                                              {"socle", skin("rubble")},
                                              {"socleChance", "0.5"},
                                              {"shutters", R"(["#00ff00"])"},
                                              {"surrounds", "true"},
                                              {"forms", R"(["hip","flat"])"},
                                              {"chimney", skin("brick")}})},
                           {"chalet", style()}})},
        {"styleOf", R"({"villages":{"Ashby":"chalet"},"regions":{"North":"cottage"},"otherwise":"cottage"})"},
        {"chalets", q("chalet")},
        {"kinds", object({{"hamlet", object({{"core", "[" + walled("0.5", R"(["brick"])") + "]"},
                                             {"edge", "[" + choice({{"shop", "true"}}) + "]"},
                                             {"lane", q("wall")},
                                             {"square", q("green")},
                                             {"quay", "true"},
                                             {"cars", R"(["base:van"])"},
                                             {"flowers", "false"}})}})},
        {"squares", R"({"Ashby":"green"})"},
        {"shops", object({{"bakery", shop({{"table", "[1,-2]"}, {"fills", R"({"brick":"#112233"})"}})},
                          {"base:inn", shop({{"fill", q("#000001")}, {"text", q("#000002")}})}})},
        {"town", town({{"pitched", "0.25"}, {"pitchedBelow", "40"}})},
        {"signs", object({{"green", "[" + sign() + "," +
                                        sign({{"sub", q("Est. 1801")},
                                              {"yaw", "90"},
                                              {"fill", q("#0a0b0c")},
                                              {"ink", q("#0d0e0f")},
                                              {"neon", "true"}}) +
                                        "]"}})},
    });
    const VillageBook read = VillageBook::read(json);

    // Mirrors `soundStyle`, with 0xA0B1C2 from the colour `skin` gives by default.
    VillageBook::Style chalet;
    chalet.walls = {{"brick", {0xA0B1C2}}};
    chalet.roofs = {{"slate", {0xA0B1C2}}};
    chalet.flat = {"screed", {0xA0B1C2}};
    chalet.trim = {0xFFFFFF};
    chalet.forms = {"gable"};
    chalet.pitch = {0.5, 1};
    chalet.eaves = 0.3;
    chalet.roof = "steep";
    // Copied once the chalet is complete, as the cottage in the text is the same base style with
    // changes; what follows sets just those.
    VillageBook::Style cottage = chalet;
    cottage.odd = {{"flint", {0x010203, 0x010203}}};
    cottage.oddChance = 0.1;
    cottage.socle = VillageBook::Skin{"rubble", {0xA0B1C2}};
    cottage.socleChance = 0.5;
    cottage.shutters = {0x00FF00};
    cottage.surrounds = true;
    cottage.forms = {"hip", "flat"};
    cottage.chimney = VillageBook::Skin{"brick", {0xA0B1C2}};

    VillageBook::Kind hamlet;
    hamlet.core = {{0.5, {"cottage"}, false, {"brick"}}};
    // The text gives neither share nor walls here, so they are 0 and an empty list.
    hamlet.edge = {{0, {"cottage"}, true, {}}};
    hamlet.lane = "wall";
    hamlet.square = "green";
    hamlet.quay = true;
    hamlet.cars = {"base:van"};
    hamlet.flowers = false;

    VillageBook::Shop bakery;
    bakery.sign = {0, 1, 3};
    bakery.size = {2, 0.5};
    // Copied before the bakery gets its table and fills, which the inn doesn't have; moved below
    // them, the copy would carry both over.
    VillageBook::Shop inn = bakery;
    inn.fill = 0x000001;
    inn.text = 0x000002;
    bakery.table = VillageBook::Vec2{1, -2};
    bakery.fills = {{"brick", 0x112233}};

    VillageBook::Sign plain;
    plain.text = "Inn";
    plain.at = {10, 20, 1};
    plain.size = {2, 1};
    VillageBook::Sign lit = plain;
    lit.sub = "Est. 1801";
    lit.yaw = 90;
    lit.fill = 0x0A0B0C;
    lit.ink = 0x0D0E0F;
    lit.neon = true;

    VillageBook expected;
    expected.styles = {{"cottage", cottage}, {"chalet", chalet}};
    // Some fields go by other names than the file's members: `styleOf.villages` lands in
    // `villageStyles`, `styleOf.regions` in `regionStyles` and `shops` in `shopSigns`.
    expected.villageStyles = {{"Ashby", "chalet"}};
    expected.regionStyles = {{"North", "cottage"}};
    expected.otherwise = "cottage";
    expected.chalets = "chalet";
    expected.kinds = {{"hamlet", hamlet}};
    expected.squares = {{"Ashby", "green"}};
    expected.shopSigns = {{"bakery", bakery}, {"base:inn", inn}};
    expected.signs = {{"green", {plain, lit}}};
    // Colours, below, pitched, pitchedBelow. The vector needs round brackets: (6, 0x102030) is six
    // equal colours, where braces would make a list of the two numbers.
    expected.town = VillageBook::Town{std::vector<std::uint32_t>(6, 0x102030), 100, 0.25, 40};
    EXPECT_EQ(read, expected);
    // The defaults of what the file leaves out.
    EXPECT_EQ(read.shopSigns.at("bakery").fill, 0x2A2A2Au);
    // The expected objects take their defaults from the same types, so the comparison above would
    // hold for any default; the numbers written here are what fixes them.
    EXPECT_EQ(read.shopSigns.at("bakery").text, 0xF4EFE2u);
    EXPECT_EQ(read.signs.at("green")[0].fill, 0x2A2A2Au);
    EXPECT_EQ(read.signs.at("green")[0].ink, 0xFFFFFFu);

    // The smallest book: one style and nothing else.
    VillageBook least;
    // The chalet has none of the optional members, so it equals what `style()` gives under the
    // name "cottage".
    least.styles = {{"cottage", chalet}};
    EXPECT_EQ(VillageBook::read(book()), least);
    // An empty list still keeps its scene: `at` throws if the key is absent, so a reader that
    // dropped such entries would fail here. It matters to the check, where a key in `signs` names
    // a scene.
    EXPECT_EQ(VillageBook::read(book({{"signs", R"({"quay":[]})"}})).signs.at("quay"),
              std::vector<VillageBook::Sign>{});
}

TEST(VillageBook, StyleForAVillage) {
    VillageBook book;
    VillageBook::Style a;
    a.roof = "a";
    VillageBook::Style b;
    b.roof = "b";
    VillageBook::Style c;
    c.roof = "c";
    book.styles = {{"a", a}, {"b", b}, {"c", c}};
    // The book is filled by hand, since `read` refuses entries that name no style and the lookup
    // has to cope with "gone" all the same.
    book.villageStyles = {{"Ashby", "a"}, {"Lost", "gone"}};
    book.regionStyles = {{"North", "b"}, {"Void", "gone"}};
    // Would show if the lookup used it: with no village, no region and no fallback the result is
    // still "none".
    book.chalets = "a";
    // Captures the book by reference, so it sees each later change to `otherwise`. A null pointer,
    // for no style at all, is turned into "none".
    const auto roofOf = [&](std::optional<std::string_view> village, std::optional<std::string_view> region) {
        const VillageBook::Style* style = book.styleFor(village, region);
        return style ? style->roof : std::string("none");
    };
    struct Case {
        // Views of string literals, which last for the whole run. An empty optional stands for no
        // name given, which is not the same as a name the book doesn't know.
        std::optional<std::string_view> village, region;
        std::string withFallback, without;
    };
    const std::vector<Case> cases = {
        {"Ashby", "North", "a", "a"},      // the village's own wins
        {"Ashby", std::nullopt, "a", "a"}, //
        {"Elsewhere", "North", "b", "b"},  // the region's
        {std::nullopt, "North", "b", "b"}, //
        {"Lost", "North", "b", "b"},       // an entry naming no style is passed over
        {"Lost", "Void", "c", "none"},     // ... down to the fallback
        {std::nullopt, std::nullopt, "c", "none"},
        {"ashby", "north", "c", "none"}, // names are taken as written
    };
    for (const Case& c : cases) {
        // Every pair is asked twice, first with a fallback and then without. A result that stays
        // the same came from the village's or the region's entry; one that turns from "c" to
        // "none" came from the fallback.
        book.otherwise = "c";
        EXPECT_EQ(roofOf(c.village, c.region), c.withFallback) << c.village.value_or("-");
        book.otherwise = "";
        EXPECT_EQ(roofOf(c.village, c.region), c.without) << c.village.value_or("-");
    }
    // The fallback is looked up like the others and gives nothing if it names no style.
    book.otherwise = "gone";
    EXPECT_EQ(roofOf(std::nullopt, std::nullopt), "none");
}

TEST(VillageBook, CheckReportsMissingScenes) {
    // Flattens each issue to one line, "error path | message", so a test compares severity, path,
    // text, order and number at once.
    const auto issues = [](const std::string& json, const VillageBook::Scenes& scenes) {
        std::vector<std::string> out;
        // The loop binds to a member of the value `check` returns, which keeps the whole value
        // alive until the loop ends.
        for (const MapIssue& issue : VillageBook::check(voveravu::view(json), scenes).issues)
            out.push_back(std::string(issue.severity == MapIssue::Severity::error ? "error " : "warning ") +
                          issue.path + " | " + issue.message);
        return out;
    };
    // A scene can be named in three places: a kind's `square`, a value of `squares` and a key of
    // `signs`. The book below uses all three.
    const std::string kinds =
        object({{"hamlet", R"({"square":"green"})"}, {"village", R"({"square":"quay"})"}});
    // The green named three times, the quay once, the lane once, among others the package holds.
    const std::string named = book({{"kinds", kinds},
                                    {"squares", R"({"Ashby":"green","Barby":"market"})"},
                                    {"signs", R"({"green":[],"lane":[]})"}});
    const std::string missingGreen = "error villages.json | \u201cgreen\u201d isn't in scenes/";
    const std::string missingLane = "error villages.json | \u201clane\u201d isn't in scenes/";
    const std::string missingMarket = "error villages.json | \u201cmarket\u201d isn't in scenes/";
    const std::string missingQuay = "error villages.json | \u201cquay\u201d isn't in scenes/";
    EXPECT_EQ(issues(named, {"green", "quay", "lane", "market"}), std::vector<std::string>{});
    // One issue stands for the three mentions.
    EXPECT_EQ(issues(named, {"quay", "lane", "market"}), std::vector<std::string>{missingGreen});
    EXPECT_EQ(issues(named, {"lane", "market"}), (std::vector<std::string>{missingGreen, missingQuay}));
    // The order is that of the scenes' names, not of the places naming them: "lane" comes from
    // `signs`, the last member read, yet stands ahead of "market" from `squares` and "quay" from
    // `kinds`.
    EXPECT_EQ(issues(named, {}),
              (std::vector<std::string>{missingGreen, missingLane, missingMarket, missingQuay}));
    // A book that names no scene checks clean whatever the package holds.
    EXPECT_EQ(issues(book({{"kinds", "{}"}}), {}), std::vector<std::string>{});

    // A book that doesn't read is one error at its path, and no book.
    const std::string cottageCase = book({{"styles", object({{"Cottage", style()}})}});
    EXPECT_EQ(issues(cottageCase, {}),
              std::vector<std::string>{"error villages.json styles.Cottage | a style's "
                                       "name is 1\u201364 of a\u2013z 0\u20139 - _"});
    const std::string tooLarge = book() + std::string(VillageBook::maxBytes, ' ');
    EXPECT_EQ(issues(tooLarge, {}),
              std::vector<std::string>{"error villages.json | villages.json is over 1 MB"});
    EXPECT_FALSE(VillageBook::check(voveravu::view(tooLarge), {}).book);
    // Missing scenes are errors but don't withhold the book: with an empty package all four are
    // reported and the book still equals what `read` gives.
    EXPECT_EQ(VillageBook::check(voveravu::view(named), {}).book, VillageBook::read(named));
}
