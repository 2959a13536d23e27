// city-kit.json: the byte cap, styles, the named maps (colours, numbers, parts, traffic, palettes),
// the parade and period measures, trees and bridges with every path and message; what a good kit
// reads as; the look-ups' fallbacks; and the check of parts and traffic against the models.
#include "RovanCore/Models/CityKit.hpp"

#include "RovanCore/Models/ModelMaterials.hpp"
#include "tests/RovanCore/Models/BookCases.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace rovancore;
using rovantest::BookCase;

namespace {

// Answers a wrong length, a digit that isn't hexadecimal and a word such as red alike. A value
// that isn't a string gets the type message instead.
const std::string colourRule = "a colour is \"#rrggbb\"";
// An underscore or a space is refused in a name, and capitals are allowed. The empty name fails
// too, and its path then ends in a bare dot: colours. with nothing after it.
const std::string nameRule = "a name is 1\u201364 letters, digits, dots and hyphens";
// At most one colon, with text on both sides: lib:, :door, lib::door and a:b:c are all refused.
// Unlike the names above, a model may hold underscores but no capitals.
const std::string modelRule = "a model is its name, or \"library:name\"";
// Covers both the count and the range: two or four numbers, 4.1 and -0.1 all get it at the path of
// tint. An element of the wrong type is reported at its own index instead.
const std::string treeRule = "three numbers, 0\u20134";
// One message for both members, so its path stops at bridges[0]; a missing half is reported at
// bridges[0].half. The width is compared as a float: near 100 floats lie about 0.0000076 apart, so
// 100.000001 becomes exactly 100 and passes.
const std::string bridgeRule = "a name, and a half width of 0\u2013100 m";
// Covers the number of entries, the strings in each and their length: 257 entries, an entry of 0
// or 9 strings, and a string of 0 or 65 characters all fail with it. The path stops at the
// palette's name, where a fault of type carries the indexes.
const std::string paletteRule = "up to 256 entries of 1\u20138 short strings";

const std::string oneStyle = R"({"name":"brick","colors":["#aa0000"]})";

// A kit of one plain style and the given further members.
std::string kit(const std::string& members = "") {
    return R"({"styles":[)" + oneStyle + "]" + (members.empty() ? "" : "," + members) + "}";
}

// A kit of one style with the given members.
std::string style(const std::string& members) {
    return R"({"styles":[{)" + members + "}]}";
}

// Gives no brackets, so the caller writes them: repeated(3, "x") is x,x,x, and a count of 0 gives
// an empty text.
std::string repeated(std::size_t count, const std::string& element) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += (i ? "," : "") + element;
    return out;
}

// A numbers member with every measure of `names` but `leaveOut`.
template <std::size_t count>
std::string measures(const std::array<std::string_view, count>& names,
                     const std::vector<std::string>& leaveOut) {
    // The comma depends on what has been written so far, not on the position in names, because the
    // first name may be one left out. Leaving out parade.height must not start the object with a
    // comma.
    std::string out;
    for (const std::string_view name : names)
        if (std::find(leaveOut.begin(), leaveOut.end(), name) == leaveOut.end())
            out += (out.empty() ? "\"" : ",\"") + std::string(name) + "\":1";
    return R"("numbers":{)" + out + "}";
}

// The result is dereferenced without a test, so the code passed has to be a well-formed #rrggbb.
CityKit::Colour colour(std::string_view code) {
    return *ModelMaterials::colour(code);
}

// Borrows the characters, so a string made for the call has to last until the reader returns, as a
// temporary in the same statement does.
std::span<const std::uint8_t> bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

} // namespace

// A row is a document, its fault's path and the message, with both texts empty for a kit that must
// be accepted. Many rows hold a limit's two sides, such as 64 and 65 styles or 16 and 17 colours.
// Others hold two faults at once and so fix the order in which the reader tests its members.
TEST(CityKit, ReadRefusals) {
    // kit() is 50 bytes, so the padded text is exactly 1,048,576, the largest accepted. The spaces
    // count, and one more is refused.
    const std::string pad(1'048'576 - kit().size(), ' ');
    // An unfinished document: it ends in the comma after the styles, so a case adds the numbers
    // member and the closing brace.
    const std::string paradeStyle = R"({"styles":[{"name":"a","colors":["#000000"],"parades":true}],)";
    const std::string periodStyle = R"({"styles":[{"name":"a","colors":["#000000"],"period":true}],)";
    // The missing measure named is the first in the order of paradeNumbers: with both parade.run
    // and parade.height left out, parade.height is reported. A kit without numbers gets the same
    // message, not one about a missing member. A style's required members are tested before
    // unknown ones, so colours in place of colors is reported as colors missing. In palettes a
    // string is tested as a colour when it starts with #, so brick passes and #f00 doesn't. roads
    // and lamps are accepted with whatever value the last row gives them, though the message
    // doesn't list them.
    const std::vector<BookCase> cases = {
        {kit(), "", ""},
        {kit() + pad, "", ""},
        {kit() + pad + " ", "", "city-kit.json is over 1 MB"},
        {"[]", "", "expected an object { \u2026 }, found a list [ \u2026 ]"},
        {"{}", "styles", "is missing (it's required)"},
        {R"({"styles":{}})", "styles", "expected a list [ \u2026 ], found an object { \u2026 }"},
        {R"({"styles":[]})", "styles", "1\u201364 styles"},
        {R"({"styles":[)" + repeated(64, oneStyle) + "]}", "", ""},
        {R"({"styles":[)" + repeated(65, oneStyle) + "]}", "styles", "1\u201364 styles"},
        // A faulty style anywhere is reported before the count.
        {R"({"styles":[)" + repeated(65, oneStyle) + ",{}]}", "styles[65].name",
         "is missing (it's required)"},

        {style(R"("colors":["#000000"])"), "styles[0].name", "is missing (it's required)"},
        {style(R"("name":"a","colours":["#000000"])"), "styles[0].colors", "is missing (it's required)"},
        {style(R"("name":"a","colors":[)" + repeated(16, "\"#ABCDEF\"") + "]"), "", ""},
        {style(R"("name":"a","colors":[)" + repeated(17, "\"#ABCDEF\"") + "]"), "styles[0].colors",
         "1\u201316 colours"},
        {style(R"("name":"a","colors":[])"), "styles[0].colors", "1\u201316 colours"},
        // The other members before the count.
        {style(R"("name":"a","colors":[],"roof":"red")"), "styles[0].roof", colourRule},
        {style(R"("name":"a","colors":["#abcdeg"])"), "styles[0].colors[0]", colourRule},
        {style(R"("name":"a","colors":["#000000","#abc"])"), "styles[0].colors[1]", colourRule},
        {style(R"("name":"a","colors":[1])"), "styles[0].colors[0]", "expected a string, found a number"},
        {style(R"("name":"a","colors":["#000000"],"slate":5)"), "styles[0].slate",
         "expected a string, found a number"},
        {style(R"("name":"a","colors":["#000000"],"windows":"no")"), "styles[0].windows",
         "expected true or false, found a string"},
        {style(R"("name":"a","colors":["#000000"],"floors":3)"), "styles[0].floors",
         "isn't a field of a style (name, colors, windows, roof, slate, parades, period)"},

        {kit(R"("colours":[])"), "colours", "expected { \"name\": \"#rrggbb\" }"},
        {kit(R"("colours":{"Kerb.Height-2":"#000000","kerb":"#FFFFFF"})"), "", ""},
        {kit(R"("colours":{"":"#000000"})"), "colours.", nameRule},
        {kit(R"("colours":{"kerb_height":"#000000"})"), "colours.kerb_height", nameRule},
        {kit(R"("colours":{"kerb height":"#000000"})"), "colours.kerb height", nameRule},
        {kit(R"("colours":{")" + std::string(65, 'k') + R"(":"#000000"})"), "colours." + std::string(65, 'k'),
         nameRule},
        {kit(R"("colours":{")" + std::string(64, 'k') + R"(":"#000000"})"), "", ""},
        {kit(R"("colours":{"kerb":"#00000"})"), "colours.kerb", colourRule},
        {kit(R"("colours":{"kerb":0})"), "colours.kerb", "expected a string, found a number"},

        {kit(R"("numbers":3)"), "numbers", "expected { \"name\": number }"},
        {kit(R"("numbers":{"a":10000,"b":-10000})"), "", ""},
        {kit(R"("numbers":{"a":10000.5})"), "numbers.a", "a number within \u00b110,000"},
        {kit(R"("numbers":{"a":-1e300})"), "numbers.a", "a number within \u00b110,000"},
        {kit(R"("numbers":{"a":"1"})"), "numbers.a", "expected a number, found a string"},
        {kit(R"("numbers":{"a_b":1})"), "numbers.a_b", nameRule},

        {paradeStyle + measures(CityKit::paradeNumbers, {}) + "}", "", ""},
        {paradeStyle + measures(CityKit::paradeNumbers, {"parade.run"}) + "}", "numbers",
         "a kit with parades gives their measures: parade.run is missing"},
        {paradeStyle + measures(CityKit::paradeNumbers, {"parade.run", "parade.height"}) + "}", "numbers",
         "a kit with parades gives their measures: parade.height is missing"},
        {R"({"styles":[{"name":"a","colors":["#000000"],"parades":true}]})", "numbers",
         "a kit with parades gives their measures: parade.height is missing"},
        {periodStyle + measures(CityKit::periodNumbers, {"period.length"}) + "}", "numbers",
         "a kit with period blocks gives their measures: period.length is missing"},
        {periodStyle + measures(CityKit::periodNumbers, {}) + "}", "", ""},
        // Parades first.
        {R"({"styles":[{"name":"a","colors":["#000000"],"period":true},{"name":"b","colors":["#000000"],)"
         R"("parades":true}]})",
         "numbers", "a kit with parades gives their measures: parade.height is missing"},

        {kit(R"("parts":{"door":"door","b":"lib:door","c":"door-2","d":"my_lib:door_2"})"), "", ""},
        {kit(R"("parts":{"door":"Door"})"), "parts.door", modelRule},
        {kit(R"("parts":{"door":"lib:"})"), "parts.door", modelRule},
        {kit(R"("parts":{"door":":door"})"), "parts.door", modelRule},
        {kit(R"("parts":{"door":"lib::door"})"), "parts.door", modelRule},
        {kit(R"("parts":{"door":"a:b:c"})"), "parts.door", modelRule},
        {kit(R"("parts":{"door":1})"), "parts.door", "expected a string, found a number"},
        {kit(R"("parts":"door")"), "parts", "expected { \"name\": \"model\" }"},
        {kit(R"("traffic":{"car":"Car"})"), "traffic.car", modelRule},
        {kit(R"("traffic":[])"), "traffic", "expected { \"name\": \"model\" }"},
        // Parts before traffic, traffic before trees.
        {kit(R"("traffic":{"car":"Car"},"parts":{"door":"Door"})"), "parts.door", modelRule},
        {kit(R"("traffic":{"car":"Car"},"trees":[{"model":"Oak"}])"), "traffic.car", modelRule},

        {kit(R"("trees":[{"model":"oak","tint":[4,0,2.5]}])"), "", ""},
        {kit(R"("trees":[{"model":"Oak"}])"), "trees[0].model", "one of the base's trees, by name"},
        {kit(R"("trees":[{"model":"oak","tint":[4.1,0,0]}])"), "trees[0].tint", treeRule},
        {kit(R"("trees":[{"model":"oak","tint":[1,1]}])"), "trees[0].tint", treeRule},
        {kit(R"("trees":[{"model":"oak","tint":[1,1,1,1]}])"), "trees[0].tint", treeRule},
        {kit(R"("trees":[{"model":"oak","tint":[-0.1,1,1]}])"), "trees[0].tint", treeRule},
        {kit(R"("trees":[{"model":"oak","tint":[1,"1",1]}])"), "trees[0].tint[1]",
         "expected a number, found a string"},
        {kit(R"("trees":[{"model":"oak","tint":"#ffffff"}])"), "trees[0].tint",
         "expected a list [ \u2026 ], found a string"},
        {kit(R"("trees":[{"model":"oak","height":3}])"), "trees[0].height",
         "isn't a field of a tree (model, tint)"},
        {kit(R"("trees":{})"), "trees", "expected a list [ \u2026 ], found an object { \u2026 }"},

        {kit(R"("bridges":[{"name":"Old Bridge","half":100},{"name":"x","half":0}])"), "", ""},
        {kit(R"("bridges":[{"name":"","half":5}])"), "bridges[0]", bridgeRule},
        {kit(R"("bridges":[{"name":")" + std::string(64, 'b') + R"(","half":5}])"), "", ""},
        {kit(R"("bridges":[{"name":")" + std::string(65, 'b') + R"(","half":5}])"), "bridges[0]", bridgeRule},
        {kit(R"("bridges":[{"name":"a","half":100.5}])"), "bridges[0]", bridgeRule},
        {kit(R"("bridges":[{"name":"a","half":-1}])"), "bridges[0]", bridgeRule},
        {kit(R"("bridges":[{"name":"a","half":1e300}])"), "bridges[0]", bridgeRule},
        // The half width is tested as the float it is kept as.
        {kit(R"("bridges":[{"name":"a","half":100.000001}])"), "", ""},
        {kit(R"("bridges":[{"name":"a"}])"), "bridges[0].half", "is missing (it's required)"},
        {kit(R"("bridges":[{"name":"a","half":1,"span":2}])"), "bridges[0].span",
         "isn't a field of a bridge (name, half)"},

        {kit(R"("palettes":{"shops":[]})"), "", ""},
        {kit(R"("palettes":{"shops":[["#ff0000","brick"]]})"), "", ""},
        {kit(R"("palettes":{"shops":[)" + repeated(256, R"(["a"])") + "]}"), "", ""},
        {kit(R"("palettes":{"shops":[)" + repeated(257, R"(["a"])") + "]}"), "palettes.shops", paletteRule},
        {kit(R"("palettes":{"shops":[[)" + repeated(8, R"("a")") + "]]}"), "", ""},
        {kit(R"("palettes":{"shops":[[)" + repeated(9, R"("a")") + "]]}"), "palettes.shops", paletteRule},
        {kit(R"("palettes":{"shops":[["a"],[]]})"), "palettes.shops", paletteRule},
        {kit(R"("palettes":{"shops":[["a",""]]})"), "palettes.shops", paletteRule},
        {kit(R"("palettes":{"shops":[[")" + std::string(65, 'a') + R"("]]})"), "palettes.shops", paletteRule},
        {kit(R"("palettes":{"shops":[["#f00"]]})"), "palettes.shops", "#f00 isn't a colour"},
        {kit(R"("palettes":{"shops":[["#ff0000"],["brick","#12","#34"]]})"), "palettes.shops",
         "#12 isn't a colour"},
        // Shape before colours.
        {kit(R"("palettes":{"shops":[["#12"],[]]})"), "palettes.shops", paletteRule},
        {kit(R"("palettes":{"shops":[["a"],"b"]})"), "palettes.shops[1]",
         "expected a list [ \u2026 ], found a string"},
        {kit(R"("palettes":{"shops":[["a",1]]})"), "palettes.shops[0][1]",
         "expected a string, found a number"},
        {kit(R"("palettes":{"shop s":[]})"), "palettes.shop s", nameRule},
        {kit(R"("palettes":[])"), "palettes", "expected { \"name\": [[\"#rrggbb\", \u2026], \u2026] }"},

        {kit(R"("roads":1,"lamps":null,"blocks":2)"), "blocks",
         "isn't a field of city-kit.json (styles, colours, numbers, parts, trees, traffic, bridges, "
         "palettes)"},
    };
    rovantest::expectBookCases(cases, [](std::string_view json) { CityKit::read(json); });
}

TEST(CityKit, ReadValues) {
    CityKit plain;
    CityKit::Style brick;
    brick.name = "brick";
    brick.colors = {colour("#aa0000")};
    plain.styles.push_back(brick);
    const CityKit read = CityKit::read(kit());
    EXPECT_EQ(read, plain);
    // The equality above compares two sets of defaults and would hold if both changed, so they are
    // stated here: windows are on unless turned off, the rest is off or absent.
    EXPECT_TRUE(read.styles[0].windows);
    EXPECT_FALSE(read.styles[0].parades || read.styles[0].period || read.styles[0].roof ||
                 read.styles[0].slate);

    const CityKit full =
        CityKit::read(R"({"styles":[{"name":"x","colors":["#ffffff","#000000"],"windows":false,
        "roof":"#808080","slate":"#ff0000"}],"colours":{"kerb":"#ffffff"},"numbers":{"lane":3.1},
        "parts":{"door":"door"},"trees":[{"model":"oak"},{"model":"lime","tint":[0.5,1,4]}],
        "traffic":{"car":"base:car"},"bridges":[{"name":"Pont Neuf","half":7.5}],
        "palettes":{"shops":[["#ff0000","brick"]]}})");
    CityKit expected;
    // Positional, in the order name, colors, windows, roof, slate, parades, period, so the values
    // must follow a change in the order of the fields.
    expected.styles.push_back({"x",
                               {colour("#ffffff"), colour("#000000")},
                               false,
                               colour("#808080"),
                               colour("#ff0000"),
                               false,
                               false});
    expected.colours["kerb"] = colour("#ffffff");
    // The comparison is exact, so the reader has to arrive at the same float as this literal.
    expected.numbers["lane"] = 3.1f;
    expected.parts["door"] = "door";
    // oak gives no tint and gets 1 in all three places; lime's 4 is the upper limit and is kept as
    // it is.
    expected.trees = {{"oak", {1, 1, 1}}, {"lime", {0.5f, 1, 4}}};
    // The reference is kept whole, library prefix included; read doesn't look the model up.
    expected.traffic["car"] = "base:car";
    expected.bridges = {{"Pont Neuf", 7.5f}};
    expected.palettes["shops"] = {{"#ff0000", "brick"}};
    EXPECT_EQ(full, expected);
}

TEST(CityKit, LookUps) {
    const CityKit empty;
    const CityKit::Colour grey = empty.c("kerb");
    // The fallback is middle grey in linear light: 0x80 is 128 / 255 = 0.502, and the sRGB curve
    // takes ((0.502 + 0.055) / 1.055) to the power 2.4, about 0.2159.
    for (const float channel : {grey.x, grey.y, grey.z})
        EXPECT_NEAR(channel, 0.2159f, 1e-4f);
    EXPECT_EQ(grey, Atmosphere::lin(0x808080));
    const CityKit::Colour twice = empty.c("kerb", 2);
    EXPECT_NEAR(twice.x, 0.4317f, 1e-4f);
    // The second argument multiplies each channel, the fallback's too. Doubling a float is exact
    // here, so plain equality will do.
    EXPECT_EQ(twice, (CityKit::Colour{grey.x * 2, grey.y * 2, grey.z * 2}));
    EXPECT_EQ(empty.n("x", 7), 7);
    // With no styles there is nothing to hold the index to, so even 0 gives null and a caller has
    // to be ready for it.
    EXPECT_EQ(empty.style(3), nullptr);
    EXPECT_EQ(empty.style(0), nullptr);

    const CityKit kit = CityKit::read(R"({"styles":[{"name":"a","colors":["#000000"]},
        {"name":"b","colors":["#000000"]}],"colours":{"kerb":"#ffffff"},"numbers":{"x":-2.5}})");
    // White is 1 in linear light, so the factor alone remains.
    EXPECT_EQ(kit.c("kerb", 0.5f), (CityKit::Colour{0.5f, 0.5f, 0.5f}));
    // Names are matched with their case: Kerb isn't kerb, and the look-up falls back to grey.
    EXPECT_EQ(kit.c("Kerb"), grey);
    EXPECT_EQ(kit.n("x", 7), -2.5f);
    // An index out of range is held to the nearest end, so -5 gives the first style and 9 the
    // second. The extremes guard against narrowing before the clamp: INT64_MAX cut to 32 bits is
    // -1 and would give a instead of b.
    for (const auto& [index, name] : std::vector<std::pair<std::int64_t, std::string>>{
             {0, "a"}, {-5, "a"}, {1, "b"}, {9, "b"}, {INT64_MIN, "a"}, {INT64_MAX, "b"}}) {
        // Stops the test on null, as the next line goes through the pointer.
        ASSERT_NE(kit.style(index), nullptr) << index;
        EXPECT_EQ(kit.style(index)->name, name) << index;
    }
}

TEST(CityKit, Check) {
    // Folds each issue into its path, a bar and its message. The severity is tested here instead,
    // since it has to be an error every time.
    const auto check = [](const std::string& json, const CityKit::Models& models) {
        std::vector<std::string> out;
        const CityKit::Checked checked = CityKit::check(bytes(json), models);
        for (const MapIssue& issue : checked.issues) {
            EXPECT_EQ(issue.severity, MapIssue::Severity::error);
            out.push_back(issue.path + " | " + issue.message);
        }
        return out;
    };
    using Issues = std::vector<std::string>;
    const auto missing = [](const std::string& ref) {
        return "\u201c" + ref + "\u201d isn't in models/ (or a library's, \"library:name\")";
    };

    // A refusal by the reader becomes a single issue, with the file's name in front of the
    // member's path. The kit is then absent, as the next line shows.
    EXPECT_EQ(check(R"({"styles":[]})", {}), Issues{"city-kit.json styles | 1\u201364 styles"});
    EXPECT_FALSE(CityKit::check(bytes(R"({"styles":[]})"), {}).kit);
    // The kit comes back with its issues.
    EXPECT_EQ(CityKit::check(bytes(kit(R"("parts":{"a":"x"})")), {}).kit,
              CityKit::read(kit(R"("parts":{"a":"x"})")));
    EXPECT_EQ(check(kit() + std::string(1'048'577 - kit().size(), ' '), {}),
              Issues{"city-kit.json | city-kit.json is over 1 MB"});

    // Three parts pass, each for its own reason: door is among the models, lib:tiles names a
    // library, and island.reeds is let off by its name although reeds isn't a model. In traffic,
    // car has no such excuse.
    EXPECT_EQ(check(kit(R"("parts":{"door":"door","roof-tiles":"lib:tiles","island.reeds":"reeds"},)"
                        R"("traffic":{"car":"car"})"),
                    {"door"}),
              Issues{"city-kit.json traffic.car | " + missing("car")});
    // A name that begins with island. is let off among the parts but not in traffic: the same pair
    // of name and model is reported there alone.
    EXPECT_EQ(check(kit(R"("parts":{"car":"car","island.tree":"oak"},"traffic":{"island.tree":"oak"})"), {}),
              (Issues{"city-kit.json parts.car | " + missing("car"),
                      "city-kit.json traffic.island.tree | " + missing("oak")}));
    // Issues come by name within each member, so a precedes b though b is written first, and parts
    // come before traffic.
    EXPECT_EQ(check(kit(R"("parts":{"b":"x","a":"y"},"traffic":{"a":"z"})"), {}),
              (Issues{"city-kit.json parts.a | " + missing("y"), "city-kit.json parts.b | " + missing("x"),
                      "city-kit.json traffic.a | " + missing("z")}));
    // A reference with a library isn't looked up in the set of models passed, so even an empty set
    // brings no issue.
    EXPECT_EQ(check(kit(R"("parts":{"a":"lib:a"},"traffic":{"b":"base:b"})"), {}), Issues{});
    // The whole name has to match: having door among the models doesn't cover door-red.
    EXPECT_EQ(check(kit(R"("parts":{"door":"door-red"})"), {"door"}),
              Issues{"city-kit.json parts.door | \u201cdoor-red\u201d isn't in models/ (or a library's, "
                     "\"library:name\")"});
}
