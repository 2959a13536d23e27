// props.json: every refusal's path and message, step by step through the reader, what a good file
// reads as, the count limits at their edges, and the package check's findings.
#include "RovanCore/Models/MapProps.hpp"

#include "RovanJSON/JSON.hpp"
#include "tests/RovanCore/Models/BookCases.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace rovancore;
using rovantest::BookCase;

namespace {

using Names = MapProps::Names;

// The wordings here are written out by hand, not taken from the reader, so a changed message in
// the reader has to be changed here too. Those that recur are shared by the rows of ReadRefusals.
const std::string oneThing = "a placement has a \"model\", a \"scene\" or a \"billboard\" (one of them)";
const std::string onePlace = "a placement has one of \"at\", \"along\" or \"scatter\"";
const std::string modelRule = "a model is its name in models/ (\"gate\") or \"base:<name>\"";
const std::string sceneRule = "a scene is its name in scenes/ (\"roadhouse\")";
// The limit holds for each coordinate on its own, edge included: [1000000,-1000000] reads, though
// it lies about 1,414 km from the origin, while [1000000.5,0] is refused.
const std::string pointRule = "a point is within 1,000 km of the map's origin";
const std::string placementFields = "isn't a field of a placement (model, scene, billboard, at, along, "
                                    "scatter, yaw, scale, clear, lift, vary)";
const std::string fractionRule = "from and to are fractions of the lap, 0\u20131";
// Expected when a row has neither a spacing nor "bend":true. With the bend set, a missing or null
// `every` reads, but one that is given must still lie in its range.
const std::string everyMissing =
    "is missing: how many metres between copies (a bent segment may leave it out)";
// The same message answers a wrong shape and a wrong value: a bare 2, a list of three, [2,1] in
// falling order and [0.005,1] below the edge. Equal ends such as [1,1] are accepted.
const std::string scatterScale = "scale is [smallest, largest], each 0.01\u2013100";
// The rule covers the name's stem and its ending, both in lower case: ad.gif, Ad.png, ad.PNG and a
// bare .png are all refused.
const std::string pictureRule = "a picture in billboards/: name.jpg or name.png";
const std::string sizeRule = "size is [across, high] in metres: 0.5\u201340 by 0.5\u201320";
const std::string missingRequired = "is missing (it's required)";

// A file of the given placements, each a JSON object's text.
std::string file(const std::vector<std::string>& placements) {
    // The placements go in as they are, without a check, so a case can put in text that is no
    // placement at all: file({"3"}) gives {"props":[3]}.
    std::string out = R"({"props":[)";
    // The comma goes before every placement but the first, as JSON allows none after the last one.
    for (std::size_t i = 0; i < placements.size(); ++i)
        out += (i ? "," : "") + placements[i];
    // An empty vector leaves the list empty, which is still a file that reads.
    return out + "]}";
}

// `count` copies of one placement.
std::string repeatedPlacements(const std::string& placement, std::size_t count) {
    // Used to reach the count limits. The text grows with the count, so a failing case should
    // print only its beginning.
    return file(std::vector<std::string>(count, placement));
}

// A model "gate" placed with `rest` (the place and any other members).
std::string gate(const std::string& rest) {
    // `rest` follows a comma, so it must hold at least one member and have no comma at either end;
    // an empty one would leave a trailing comma and turn the case into a syntax error.
    return R"({"model":"gate",)" + rest + "}";
}

// A member, not a whole object: it goes inside a placement's braces. Its route is the one that
// `checked` supplies by default, so a row raises no route finding of its own.
const std::string row = R"("along":{"route":"main","every":10})";
// The least a billboard may say, as only the size is required. It names no picture, which is what
// the blank billboard cases in Check depend on.
const std::string board = R"("billboard":{"size":[4,2]})";

// Turns a read into one string that a table can hold: "ok" when the text reads, otherwise the
// path, " | " and the message. A refusal of the file as a whole has an empty path, so its string
// begins with the space before the bar.
std::string readOutcome(std::string_view json) {
    // The lambda fixes the call with one argument, which leaves the limits at their defaults, and
    // drops the props that were read, since only the outcome counts here.
    const auto read = [](std::string_view text) { MapProps::read(text); };
    return rovantest::bookOutcome(read, json);
}

// With the defaults the map has the route "main" and no models, scenes or pictures, so a call
// passes only the names its case is about. The four sets share one type: a swap of two arguments
// would still compile.
MapProps::Checked checked(std::string_view json, const Names& models = {}, const Names& scenes = {},
                          const Names& routes = {"main"}, const Names& billboards = {}) {
    // The check takes bytes, not text, so the characters are viewed as bytes without a copy. The
    // text behind `json` must therefore live until the call returns.
    return MapProps::check(std::span(reinterpret_cast<const std::uint8_t*>(json.data()), json.size()), models,
                           scenes, routes, billboards);
}

} // namespace

// Each row holds the JSON, the expected path and the expected message; both are empty when the
// file must read. Rows with more than one fault pin the order of the steps, since one fault is
// reported per file. For example {"model":3,"billboard":{}} has a model of the wrong type beside a
// second thing and no place, and the type is what gets reported. Moving a step in the reader can
// break such rows although every single rule still holds.
TEST(MapProps, ReadRefusals) {
    // A null member counts as absent throughout these rows: "props":null is missing, "scene":null
    // beside a model is no second thing, and "extra":null isn't reported. Unknown members aren't
    // reported in the order of the text: with "zone" written before "extra", the expected path is
    // extra. For numbers and counts the rows come in pairs where they can, one on the edge that
    // reads and one just past it, such as a yaw of 3600 and 3600.5.
    const std::vector<BookCase> cases = {
        // The file.
        {R"({"props":[]})", "", ""},
        {"{}", "props", missingRequired},
        {R"({"props":null})", "props", missingRequired},
        {R"({"props":{}})", "props", "expected a list [ \u2026 ], found an object { \u2026 }"},
        {"[]", "", "expected an object { \u2026 }, found a list [ \u2026 ]"},
        {R"({"props":[)", "", "line 1, column 11: the JSON ends too soon"},
        {R"({"props":[],"zone":1,"extra":2})", "extra", "isn't a field of props.json (props)"},
        {R"({"props":[],"extra":null})", "", ""},
        // Other members are refused before any placement is read.
        {R"({"props":[3],"extra":1})", "extra", "isn't a field of props.json (props)"},
        {R"({"extra":1})", "props", missingRequired},
        {file({"3"}), "props[0]", "expected an object { \u2026 }, found a number"},

        // The thing: model, scene and billboard, read before the place.
        {file({gate(R"("at":[0,0])")}), "", ""},
        {file({R"({"model":"gate",)" + board + R"(,"at":[0,0]})"}), "props[0]", oneThing},
        {file({R"({"model":"gate","scene":"inn"})"}), "props[0]", oneThing},
        {file({R"({"scene":"inn",)" + board + "}"}), "props[0]", oneThing},
        {file({R"({"at":[0,0]})"}), "props[0]", oneThing},
        {file({R"({"model":"gate","scene":null,"billboard":null,"at":[0,0]})"}), "", ""},
        {file({R"({"model":3,"billboard":{}})"}), "props[0].model", "expected a string, found a number"},
        {file({R"({"scene":["inn"],"at":[0,0]})"}), "props[0].scene",
         "expected a string, found a list [ \u2026 ]"},
        {file({R"({"model":"Gate","at":[0,0]})"}), "props[0].model", modelRule},
        {file({R"({"model":"base:gate","at":[0,0]})"}), "", ""},
        {file({R"({"model":"lib:gate","at":[0,0]})"}), "", ""},
        {file({R"({"model":"a:b:c","at":[0,0]})"}), "props[0].model", modelRule},
        {file({R"({"scene":"inn","at":[0,0]})"}), "", ""},
        {file({R"({"scene":"Inn","at":[0,0]})"}), "props[0].scene", sceneRule},
        {file({R"({"scene":"","at":[0,0]})"}), "props[0].scene", sceneRule},
        {file({R"({"billboard":3,"at":[0,0]})"}), "props[0].billboard",
         "expected an object { \u2026 }, found a number"},

        // The place.
        {file({R"({"model":"gate"})"}), "props[0]", onePlace},
        {file({gate(R"("at":[0,0],)" + row)}), "props[0]", onePlace},
        {file({gate(R"("at":[0,0],"scatter":{},"along":null)")}), "props[0]", onePlace},
        {file({gate(R"("at":[1000000,-1000000])")}), "", ""},
        {file({gate(R"("at":[1000000.5,0])")}), "props[0].at", pointRule},
        {file({gate(R"("at":[0,-1e300])")}), "props[0].at", pointRule},
        {file({gate(R"("at":[0,0,0])")}), "props[0].at", "expected a point [x, y], found a list of 3"},
        {file({gate(R"("at":[0,"1"])")}), "props[0].at[1]", "expected a number, found a string"},

        // The numbers, each at its edges.
        {file({gate(R"("at":[0,0],"yaw":3600,"scale":0.01,"clear":500,"lift":-1000)")}), "", ""},
        {file({gate(R"("at":[0,0],"yaw":-3600,"scale":100,"clear":0,"lift":1000)")}), "", ""},
        {file({gate(R"("at":[0,0],"yaw":3600.5)")}), "props[0].yaw", "yaw is degrees, -3600\u20133600"},
        {file({gate(R"("at":[0,0],"scale":0.009)")}), "props[0].scale", "scale is 0.01\u2013100"},
        {file({gate(R"("at":[0,0],"scale":"big")")}), "props[0].scale", "expected a number, found a string"},
        {file({gate(R"("at":[0,0],"clear":-1)")}), "props[0].clear", "clear is 0\u2013500 m"},
        {file({gate(R"("at":[0,0],"lift":-1000.5)")}), "props[0].lift", "lift is within 1,000 m"},

        // The variation: only for a model in many copies, and the thing is judged before the place.
        {file({gate(row + R"(,"vary":{"scale":[0.5,2]})")}), "", ""},
        {file({gate(row + R"(,"vary":{"scale":[0.05,2]})")}), "props[0].vary.scale",
         "scale is [smallest, largest], each 0.1\u201310"},
        {file({gate(row + R"(,"vary":{"size":1})")}), "props[0].vary.size",
         "isn't a field of vary (scale, tint)"},
        {file({gate(R"("at":[0,0],"vary":{})")}), "props[0].vary",
         "vary is for many copies (along or scatter)"},
        {file({R"({"scene":"inn","at":[0,0],"vary":{}})"}), "props[0].vary",
         "a scene doesn't vary (its pieces are as the scene lays them out)"},
        {file({"{" + board + "," + row + R"(,"vary":{}})"}), "props[0].vary",
         "a billboard doesn't vary (its size and picture are its own)"},
        {file({gate(row + R"(,"vary":null)")}), "", ""},

        // A billboard is never a bent segment; the variation is judged first.
        {file({"{" + board + R"(,"along":{"route":"main","bend":true}})"}), "props[0].along",
         "a billboard isn't a bent segment"},
        {file({"{" + board + R"(,"along":{"route":"main","bend":true},"vary":{}})"}), "props[0].vary",
         "a billboard doesn't vary (its size and picture are its own)"},
        {file({"{" + board + R"(,"along":{"route":"main","every":5,"bend":false}})"}), "", ""},

        // Other members, after every known one has been read.
        {file({gate(R"("at":[0,0],"rotation":1)")}), "props[0].rotation", placementFields},
        {file({gate(R"("at":[0,0],"rotation":1,"yaw":4000)")}), "props[0].yaw",
         "yaw is degrees, -3600\u20133600"},
        {file({gate(R"("at":[0,0],"rotation":null)")}), "", ""},

        // Along a route.
        {file({gate(R"("along":{"route":"main"})")}), "props[0].along.every", everyMissing},
        {file({gate(R"("along":{"route":"main","bend":true})")}), "", ""},
        {file({gate(R"("along":{"route":"main","every":null,"bend":true})")}), "", ""},
        {file({gate(R"("along":{"every":10})")}), "props[0].along.route", missingRequired},
        {file({gate(R"("along":{"route":7,"every":10})")}), "props[0].along.route",
         "expected a string, found a number"},
        {file({gate(R"("along":{"route":"Main","every":10})")}), "props[0].along.route",
         "a route's id, as map.json names it"},
        {file({gate(R"("along":{"route":"main","every":10,"from":0.9,"to":0.1})")}), "", ""},
        {file({gate(R"("along":{"route":"main","every":10,"from":1.2})")}), "props[0].along.from",
         fractionRule},
        {file({gate(R"("along":{"route":"main","every":10,"to":1.2})")}), "props[0].along.from",
         fractionRule},
        {file({gate(R"("along":{"route":"main","every":10,"from":-0.1})")}), "props[0].along.from",
         fractionRule},
        {file({gate(R"("along":{"route":"main","every":1})")}), "", ""},
        {file({gate(R"("along":{"route":"main","every":100000})")}), "", ""},
        {file({gate(R"("along":{"route":"main","every":0.5})")}), "props[0].along.every",
         "every is 1\u2013100,000 m"},
        {file({gate(R"("along":{"route":"main","every":100001,"bend":true})")}), "props[0].along.every",
         "every is 1\u2013100,000 m"},
        {file({gate(R"("along":{"route":"main","every":10,"bend":"yes"})")}), "props[0].along.bend",
         "expected true or false, found a string"},
        {file({gate(R"("along":{"route":"main","every":10,"side":"both","offset":-2000})")}), "", ""},
        {file({gate(R"("along":{"route":"main","every":10,"side":"up"})")}), "props[0].along.side",
         "side is left, right or both"},
        {file({gate(R"("along":{"route":"main","every":10,"side":"Left"})")}), "props[0].along.side",
         "side is left, right or both"},
        {file({gate(R"("along":{"route":"main","every":10,"offset":2000.5})")}), "props[0].along.offset",
         "offset is within 2,000 m"},
        {file({gate(R"("along":{"route":"main","every":10,"speed":3})")}), "props[0].along.speed",
         "isn't a field of along (route, from, to, every, side, offset, bend)"},
        {file({gate(R"("along":[])")}), "props[0].along",
         "expected an object { \u2026 }, found a list [ \u2026 ]"},

        // Scattered.
        {file({gate(R"("scatter":{"centre":[0,0],"radius":50000,"count":5000})")}), "", ""},
        {file({gate(R"("scatter":{"centre":[0,0],"radius":10,"count":5001})")}), "props[0].scatter.count",
         "count is 1\u20135000"},
        {file({gate(R"("scatter":{"centre":[0,0],"radius":10,"count":0})")}), "props[0].scatter.count",
         "count is 1\u20135000"},
        {file({gate(R"("scatter":{"centre":[0,0],"radius":10,"count":2.5})")}), "props[0].scatter.count",
         "expected a whole number, found 2.5"},
        {file({gate(R"("scatter":{"radius":10,"count":1})")}), "props[0].scatter.centre", missingRequired},
        {file({gate(R"("scatter":{"centre":[2000000,0],"radius":10,"count":1})")}), "props[0].scatter.centre",
         pointRule},
        {file({gate(R"("scatter":{"centre":[0,0],"count":1})")}), "props[0].scatter.radius", missingRequired},
        {file({gate(R"("scatter":{"centre":[0,0],"radius":0,"count":1})")}), "props[0].scatter.radius",
         "radius is up to 50,000 m"},
        {file({gate(R"("scatter":{"centre":[0,0],"radius":50000.5,"count":1})")}), "props[0].scatter.radius",
         "radius is up to 50,000 m"},
        {file({gate(R"("scatter":{"centre":[0,0],"radius":10,"count":1,"seed":0})")}), "", ""},
        {file({gate(R"("scatter":{"centre":[0,0],"radius":10,"count":1,"seed":-1})")}),
         "props[0].scatter.seed", "seed is a whole number, 0 or more"},
        {file({gate(R"("scatter":{"centre":[0,0],"radius":10,"count":1,"seed":1.5})")}),
         "props[0].scatter.seed", "expected a whole number, found 1.5"},
        {file({gate(R"("scatter":{"centre":[0,0],"radius":10,"count":1,"seed":"7"})")}),
         "props[0].scatter.seed", "expected a number, found a string"},
        {file({gate(R"("scatter":{"centre":[0,0],"radius":10,"count":1,"scale":[1,1]})")}), "", ""},
        {file({gate(R"("scatter":{"centre":[0,0],"radius":10,"count":1,"scale":[0.01,100]})")}), "", ""},
        {file({gate(R"("scatter":{"centre":[0,0],"radius":10,"count":1,"scale":[2,1]})")}),
         "props[0].scatter.scale", scatterScale},
        {file({gate(R"("scatter":{"centre":[0,0],"radius":10,"count":1,"scale":[0.005,1]})")}),
         "props[0].scatter.scale", scatterScale},
        {file({gate(R"("scatter":{"centre":[0,0],"radius":10,"count":1,"scale":2})")}),
         "props[0].scatter.scale", scatterScale},
        {file({gate(R"("scatter":{"centre":[0,0],"radius":10,"count":1,"scale":[1,2,3]})")}),
         "props[0].scatter.scale", scatterScale},
        {file({gate(R"("scatter":{"centre":[0,0],"radius":10,"count":1,"area":3})")}),
         "props[0].scatter.area", "isn't a field of scatter (centre, radius, count, seed, scale)"},

        // Billboards.
        {file(
             {R"({"billboard":{"size":[0.5,0.5],"mount":"bridge","image":"ad-1.png","sides":2,"lit":true},"at":[0,0]})"}),
         "", ""},
        {file({R"({"billboard":{"size":[40,20],"image":"ad.jpg"},"at":[0,0]})"}), "", ""},
        {file({R"({"billboard":{"size":[40.5,1]},"at":[0,0]})"}), "props[0].billboard.size", sizeRule},
        {file({R"({"billboard":{"size":[1,20.5]},"at":[0,0]})"}), "props[0].billboard.size", sizeRule},
        {file({R"({"billboard":{"size":[0.4,1]},"at":[0,0]})"}), "props[0].billboard.size", sizeRule},
        {file({R"({"billboard":{},"at":[0,0]})"}), "props[0].billboard.size", missingRequired},
        {file({R"({"billboard":{"size":[1,1],"mount":"roof"},"at":[0,0]})"}), "props[0].billboard.mount",
         "mount is stand, wall or bridge"},
        {file({R"({"billboard":{"size":[1,1],"image":"ad.gif"},"at":[0,0]})"}), "props[0].billboard.image",
         pictureRule},
        {file({R"({"billboard":{"size":[1,1],"image":"Ad.png"},"at":[0,0]})"}), "props[0].billboard.image",
         pictureRule},
        {file({R"({"billboard":{"size":[1,1],"image":".png"},"at":[0,0]})"}), "props[0].billboard.image",
         pictureRule},
        {file({R"({"billboard":{"size":[1,1],"image":"ad.PNG"},"at":[0,0]})"}), "props[0].billboard.image",
         pictureRule},
        {file({R"({"billboard":{"size":[1,1],"sides":3},"at":[0,0]})"}), "props[0].billboard.sides",
         "sides is 1 or 2"},
        {file({R"({"billboard":{"size":[1,1],"sides":1.5},"at":[0,0]})"}), "props[0].billboard.sides",
         "expected a whole number, found 1.5"},
        {file({R"({"billboard":{"size":[1,1],"lit":1},"at":[0,0]})"}), "props[0].billboard.lit",
         "expected true or false, found a number"},
        {file({R"({"billboard":{"size":[1,1],"glow":1},"at":[0,0]})"}), "props[0].billboard.glow",
         "isn't a field of a billboard (size, mount, image, sides, lit)"},

        // The first fault of the file is the one reported.
        {file({gate(R"("at":[0,0])"), gate(R"("at":[0,0],"yaw":9000)"), "3"}), "props[1].yaw",
         "yaw is degrees, -3600\u20133600"},
    };
    rovantest::expectBookCases(cases, [](std::string_view json) { MapProps::read(json); });
}

// Whole placements are compared, so the fields that an expected value leaves out are tested as
// well: they must come out of the reader with the defaults of the struct.
TEST(MapProps, ReadValues) {
    // One file holds all seven placements, and their order is that of `expected`. The third
    // argument is two adjacent literals joined by the compiler, with no comma between them. The
    // long seed is the largest 64-bit unsigned value, 2^64 - 1; read by way of a double it would
    // round up to 2^64 and no longer fit, so this placement fails if the reader takes that route.
    const MapProps props = MapProps::read(file({
        gate(R"("at":[10,-20.5],"yaw":90,"scale":2,"clear":3,"lift":-1)"),
        R"({"scene":"inn","along":{"route":"main","bend":true}})",
        gate(R"("along":{"route":"loop-2","from":0.9,"to":0.1,"every":25,"side":"both","offset":-4},)"
             R"("vary":{"scale":[0.5,2]})"),
        gate(R"("scatter":{"centre":[1,2],"radius":30,"count":12,"scale":[0.5,1.5]})"),
        gate(R"("scatter":{"centre":[1,2],"radius":30,"count":1,"seed":18446744073709551615})"),
        R"({"billboard":{"size":[4,2],"mount":"wall","image":"ad.png","sides":2,"lit":true},"at":[0,0]})",
        R"({"billboard":{"size":[4,2]},"at":[0,0]})",
    }));
    using P = MapProps;
    // Shared by the four placements of the model "gate", which differ only in their place and
    // numbers.
    const P::Thing gateThing{P::Thing::Model{"gate"}};
    // The scale ranges are floats, and 0.5, 1.5 and 2 are exact in binary, so comparing with == is
    // sound here. A value such as 0.1 could differ by its rounding alone.
    const std::vector<P::Placement> expected = {
        {.thing = gateThing, .place = P::Point{10, -20.5}, .yaw = 90, .scale = 2, .clear = 3, .lift = -1},
        {.thing = {P::Thing::Scene{"inn"}}, .place = P::Along{.route = "main", .bend = true}},
        {.thing = gateThing,
         .place =
             P::Along{
                 .route = "loop-2", .from = 0.9, .to = 0.1, .every = 25, .side = P::Side::both, .offset = -4},
         .vary = ModelVary{.scale = ModelVary::Range{0.5f, 2.0f}}},
        {.thing = gateThing,
         .place =
             P::Scatter{.centre = {1, 2}, .radius = 30, .count = 12, .scale = ModelVary::Range{0.5f, 1.5f}}},
        {.thing = gateThing,
         .place =
             P::Scatter{.centre = {1, 2}, .radius = 30, .count = 1, .seed = 18'446'744'073'709'551'615u}},
        {.thing = {P::Billboard{
             .size = {4, 2}, .mount = P::Billboard::Mount::wall, .image = "ad.png", .sides = 2, .lit = true}},
         .place = P::Point{0, 0}},
        {.thing = {P::Billboard{.size = {4, 2}}}, .place = P::Point{0, 0}},
    };
    // Stops the test on a wrong count, because the loop below indexes both lists by the size of
    // `expected` and would run past the end of a shorter one.
    ASSERT_EQ(props.props.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(props.props[i], expected[i]) << "placement " << i;
    // A scatter without a seed takes 1; a bent row may leave its spacing out.
    EXPECT_EQ(std::get<P::Scatter>(props.props[3].place).seed, 1u);
    EXPECT_FALSE(std::get<P::Along>(props.props[1].place).every);
    // An empty list reads as the same value as a default MapProps, so a map without props needs no
    // special case in a comparison.
    EXPECT_EQ(MapProps::read(R"({"props":[]})"), MapProps{});
}

// Three counts are limited at different moments: the length of the list before its elements are
// read, the count of a single scatter while that placement is read, and the sum of copies once all
// placements have been read. A file with several faults is therefore refused by the earliest of
// these steps.
TEST(MapProps, CountLimits) {
    const std::string point = gate(R"("at":[0,0])");
    // 5000 is the most that one scatter may hold, so ten of these give exactly the 50,000 copies
    // allowed and the eleventh brings the sum to 55,000.
    const std::string scatter5000 = gate(R"("scatter":{"centre":[0,0],"radius":10,"count":5000})");
    // The outcome is written in the form that readOutcome returns, path and message in one string.
    const struct {
        std::string json;
        std::string outcome;
    } cases[] = {
        {repeatedPlacements(point, 20'000), "ok"},
        {repeatedPlacements(point, 20'001), "props | 20001 placements; a map may have 20000"},
        // The count comes before any placement is read.
        {repeatedPlacements("3", 20'001), "props | 20001 placements; a map may have 20000"},
        {repeatedPlacements(scatter5000, 10), "ok"},
        {repeatedPlacements(scatter5000, 11), "props | 55000 copies scattered; a map may have 50000"},
        // The copies are totalled after every placement has read.
        {file({scatter5000, scatter5000, scatter5000, scatter5000, scatter5000, scatter5000, scatter5000,
               scatter5000, scatter5000, scatter5000, scatter5000, "3"}),
         "props[11] | expected an object { \u2026 }, found a number"},
    };
    // Only the start of the text is printed on a failure: 20,000 points of 28 characters each,
    // commas included, come to some 560,000 characters.
    for (const auto& c : cases)
        EXPECT_EQ(readOutcome(c.json), c.outcome) << c.json.substr(0, 120);

    // A row counts one copy however long it is, so rows alone never reach the copies limit.
    MapProps::Limits many = MapProps::Limits::standard;
    // The placement limit has to rise first. At the standard 20,000 the file below would be
    // refused for its number of placements, and the copies would not be tested at all.
    many.placements = 60'000;
    // 50,000 rows counted as one copy each meet the limit of 50,000 without passing it. The reader
    // is given only the text and the limits, so it has no route length from which to work out how
    // many copies a row will make.
    EXPECT_NO_THROW(MapProps::read(repeatedPlacements(gate(row), 50'000), many));

    // Other limits are the caller's: the messages carry them in plain digits.
    const MapProps::Limits tight{.bytes = 128, .placements = 2, .scatter = 7, .copies = 10};
    // The same as readOutcome but with the tight limits passed along. Both lambdas capture by
    // reference, which holds because they are used only inside this test.
    const auto tightOutcome = [&](const std::string& json) {
        const auto read = [&](std::string_view text) { MapProps::read(text, tight); };
        return rovantest::bookOutcome(read, json);
    };
    // 129 spaces are no JSON at all, yet the expected fault is the size: the length is compared
    // before the text is parsed.
    EXPECT_EQ(tightOutcome(std::string(129, ' ')), " | props.json is 129 bytes; it may be 128");
    // Three elements against a limit of two. Each "3" would be refused as a placement too, so the
    // message also shows that the count comes first.
    EXPECT_EQ(tightOutcome(file({"3", "3", "3"})), "props | 3 placements; a map may have 2");
    // A count of 8 is one over the limit of 7, and the upper end in the message is taken from the
    // limits, not fixed at 5000.
    EXPECT_EQ(tightOutcome(file({gate(R"("scatter":{"centre":[0,0],"radius":1,"count":8})")})),
              "props[0].scatter.count | count is 1\u20137");
}

TEST(MapProps, ByteLimit) {
    // The cap of 16 MiB: a file of exactly that size is parsed, one byte more is refused unparsed.
    std::string exact = R"({"props":[]})";
    // The 12 characters of JSON are padded with spaces, which may follow the value, so the text
    // stays valid at exactly 16 x 1024 x 1024 bytes.
    exact.resize(16'777'216, ' ');
    EXPECT_EQ(readOutcome(exact), "ok");
    // The text is deliberately not JSON: parsed, it would give a syntax error with a line and
    // column, so the size message proves that no parsing took place.
    std::string over = "nonsense";
    over.resize(16'777'217, ' ');
    EXPECT_EQ(readOutcome(over), " | props.json is 16777217 bytes; it may be 16777216");
}

// A reference is a name, or a library and a name with one colon between them. The rule looks at
// the form alone: "lib:gate" is valid here, and whether such a model exists is left to the package
// check.
TEST(MapProps, ModelReferences) {
    // The limit of 64 applies to the name without its library: "base:" with 64 letters is valid at
    // 69 characters, and one more letter is too many. Both sides of a colon must be filled, so
    // "base:" and ":gate" fail, and a dash or underscore may stand inside a name but not at its
    // start.
    const struct {
        std::string ref;
        bool valid;
    } cases[] = {
        {"gate", true},
        {"old_gate-2", true},
        {"base:gate", true},
        {"lib:gate", true},
        {std::string(64, 'a'), true},
        {std::string(65, 'a'), false},
        {"base:" + std::string(64, 'a'), true},
        {"base:" + std::string(65, 'a'), false},
        {"", false},
        {"Gate", false},
        {"base:Gate", false},
        {"base:", false},
        {":gate", false},
        {":", false},
        {"a:b:c", false},
        {"base::gate", false},
        {"-gate", false},
        {"_gate", false},
        {"gate.obj", false},
        {"g ate", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MapProps::validRef(c.ref), c.valid) << c.ref;
}

TEST(MapProps, ThingsAndRawValues) {
    using Thing = MapProps::Thing;
    // The model and the scene share the name "inn" on purpose, so that only the kind of thing can
    // tell them apart in the comparisons below.
    const Thing model{Thing::Model{"inn"}};
    const Thing scene{Thing::Scene{"inn"}};
    const Thing board{MapProps::Billboard{.size = {4, 2}}};
    EXPECT_EQ(model.name(), "inn");
    EXPECT_EQ(scene.name(), "inn");
    // A billboard has no name of its own, so a fixed word stands in. Two different billboards
    // therefore give the same name, which can't serve as a key.
    EXPECT_EQ(board.name(), "billboard");
    // Same name, other case: not equal, and the case number goes into the hash first.
    EXPECT_NE(model, scene);
    // Unequal things may in general share a hash, so this asks for more than a hash container
    // needs. It holds for these values because the kind is mixed in; a hash of the name alone
    // would make the two collide.
    EXPECT_NE(std::hash<Thing>{}(model), std::hash<Thing>{}(scene));
    // The second board is built afresh, as equal values must hash alike wherever they were made; a
    // hash container could not find an entry otherwise.
    EXPECT_EQ(std::hash<Thing>{}(board), std::hash<Thing>{}(Thing{MapProps::Billboard{.size = {4, 2}}}));
    // The size is the same and only the picture differs, so the picture has to be part of the
    // hash.
    EXPECT_NE(std::hash<Thing>{}(board),
              std::hash<Thing>{}(Thing{MapProps::Billboard{.size = {4, 2}, .image = "ad.png"}}));

    // Every side goes to its word and back. The loop sees only what allSides lists, so a new side
    // has to be added there to be tested.
    for (const MapProps::Side side : MapProps::allSides)
        EXPECT_EQ(propSideFromRaw(toRaw(side)), side);
    for (const MapProps::Billboard::Mount mount : MapProps::Billboard::allMounts)
        EXPECT_EQ(billboardMountFromRaw(toRaw(mount)), mount);
    // Pins the words used in props.json and the order of the lists: left is the first side and
    // bridge the third mount. Renaming a word would stop existing files from reading.
    EXPECT_EQ(toRaw(MapProps::allSides[0]), "left");
    EXPECT_EQ(toRaw(MapProps::Billboard::allMounts[2]), "bridge");
    // Words match exactly, case included, and an unknown one gives no value instead of falling
    // back to a default.
    EXPECT_FALSE(propSideFromRaw("Right"));
    EXPECT_FALSE(billboardMountFromRaw("pole"));
}

// The check reads the file and then looks its names up in the sets it is given. A missing model,
// scene or picture is reported once, at its first use, while a missing route is reported for every
// placement on it. Findings come in the order of the placements.
TEST(MapProps, Check) {
    // Pointers to the two functions that make an issue, which keep the table short; each is called
    // with a path and a message.
    const auto e = MapIssue::error;
    const auto w = MapIssue::warning;
    const std::string missingGate = "\u201cgate\u201d isn't in models/ (or a base model, \"base:<name>\")";
    // A warning, not an error, and it depends on the whole set of pictures: a single file in
    // billboards/ is enough to silence it, even one that no placement uses.
    const std::string blank = "the map has no pictures in billboards/, so its billboards are blank";
    const std::string road = "\u201cnorth\u201d isn't one of the map's routes";
    // Like `row`, but on a route that the map in this test doesn't have.
    const std::string onNorth = R"("along":{"route":"north","every":10})";
    // A scene called "base:inn" gets through the reader and is caught only by the lookup, since
    // "base:" exempts models alone. A model and a scene that are both missing under the name
    // "gate" give two findings, so what has been reported is remembered separately for each kind.
    const struct {
        std::string name;
        std::string json;
        std::vector<MapIssue> issues;
        // Empty unless a case sets it, so the blank billboard warning is due by default, and only
        // the cases about pictures need a fourth value.
        Names billboards = {};
    } cases[] = {
        {"empty file", R"({"props":[]})", {}},
        {"five uses of one missing model, at the first",
         file({gate(R"("at":[0,0])"), R"({"model":"inn","at":[0,0]})", gate(row), gate(row), gate(row),
               gate(row)}),
         {e("props.json props[0].model", missingGate)}},
        {"a missing scene and a missing model of one name",
         file({R"({"scene":"gate","at":[0,0]})", gate(R"("at":[0,0])"), R"({"scene":"gate","at":[0,0]})"}),
         {e("props.json props[0].scene", "\u201cgate\u201d isn't in scenes/"),
          e("props.json props[1].model", missingGate)}},
        {"base models are never looked up; other libraries are",
         file({R"({"model":"base:anything","at":[0,0]})", R"({"model":"lib:gate","at":[0,0]})"}),
         {e("props.json props[1].model",
            "\u201clib:gate\u201d isn't in models/ (or a base model, \"base:<name>\")")}},
        {"scenes have no library form",
         file({R"({"scene":"base:inn","at":[0,0]})"}),
         {e("props.json props[0].scene", "\u201cbase:inn\u201d isn't in scenes/")}},
        {"present names", file({R"({"model":"inn","at":[0,0]})", R"({"scene":"inn",)" + row + "}"}), {}},
        {"three placements on one missing route give three",
         file({R"({"model":"inn",)" + onNorth + "}", R"({"model":"inn",)" + onNorth + "}",
               R"({"scene":"inn",)" + onNorth + "}"}),
         {e("props.json props[0].along.route", road), e("props.json props[1].along.route", road),
          e("props.json props[2].along.route", road)}},
        {"the thing before the route",
         file({gate(onNorth)}),
         {e("props.json props[0].model", missingGate), e("props.json props[0].along.route", road)}},
        {"blank billboards warned once, at the first",
         file({gate(R"("at":[0,0])"), "{" + board + R"(,"at":[0,0]})", "{" + board + R"(,"at":[1,1]})"}),
         {e("props.json props[0].model", missingGate), w("props.json props[1].billboard", blank)}},
        {"any picture keeps a blank board quiet", file({"{" + board + R"(,"at":[0,0]})"}), {}, {"ad.png"}},
        {"a missing picture once",
         file({R"({"billboard":{"size":[1,1],"image":"ad.png"},"at":[0,0]})",
               R"({"billboard":{"size":[2,1],"image":"ad.png"},"at":[0,0]})",
               R"({"billboard":{"size":[1,1],"image":"ad.jpg"},"at":[0,0]})"}),
         {e("props.json props[0].billboard.image", "\u201cad.png\u201d isn't in billboards/")},
         {"ad.jpg"}},
    };
    for (const auto& c : cases) {
        // Every case gets the same map: the model "inn", the scene "inn" and the route "main".
        // That is why "gate" and "north" are the missing names in the table.
        const MapProps::Checked result = checked(c.json, {"inn"}, {"inn"}, {"main"}, c.billboards);
        // Missing names don't withhold the props: the file has been read and is returned beside
        // its errors. The assertion also guards the dereference on the next line.
        ASSERT_TRUE(result.props) << c.name;
        EXPECT_EQ(*result.props, MapProps::read(c.json)) << c.name;
        // The lists are compared whole, so an extra finding, a repeated one or a different order
        // fails the case too.
        EXPECT_EQ(result.issues, c.issues) << c.name;
    }
}

// When the file doesn't read there are no props to look names up in, so the reader's fault is the
// only finding. Its path follows the file's name after a space, or is left out when the fault
// concerns the file as a whole, as with the lone brace.
TEST(MapProps, CheckOfAFileThatDoesNotRead) {
    const struct {
        std::string json;
        MapIssue issue;
    } cases[] = {
        {"{", MapIssue::error("props.json", "line 1, column 2: expected a key in double quotes")},
        {file({gate(R"("at":[0,0],"yaw":9000)")}),
         MapIssue::error("props.json props[0].yaw", "yaw is degrees, -3600\u20133600")},
        {repeatedPlacements("3", 20'001),
         MapIssue::error("props.json props", "20001 placements; a map may have 20000")},
    };
    for (const auto& c : cases) {
        // No models are passed, so "gate" in the second case would be missing as well. The single
        // issue expected below shows that the lookup didn't run.
        const MapProps::Checked result = checked(c.json);
        EXPECT_FALSE(result.props);
        // The size has to be asserted before the first issue is read, as an empty list would be
        // indexed out of range.
        ASSERT_EQ(result.issues.size(), 1u) << c.json.substr(0, 80);
        EXPECT_EQ(result.issues[0].description(), c.issue.description()); // severity, path and message
    }
}
