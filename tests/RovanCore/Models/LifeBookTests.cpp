// life.json: the document's caps and keys, the shared field readers (model references, points,
// heights, tints, three-number lists, routes), movers with their three motions, flock placements
// and moving things, and what a good book reads as.
#include "RovanCore/Models/LifeBook.hpp"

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

// These texts are spelled out here, not fetched from the reader, so new wording in LifeBook has to
// be matched by hand. They cover rules that several cases share; a message used in one place
// stands in its case.
const std::string modelRule = "a model is its name in models/ (\"ferry\") or \"base:<name>\"";
const std::string oneMotion = "a mover has one of \"drift\", \"circuit\" or \"path\"";
// Serves both a thing with two ways and a thing with none, reported at the element itself
// (moving[0]) since no single member is to blame. oneMotion works the same way for movers.
const std::string oneWay = "moving copies \"pop\", \"roll\" or \"graze\" (one of them)";
const std::string mapPointRule = "a point is within 1,000 km of the map's origin";
// The word after the dash may not be empty: "paint-door" passes and "paint-" gets this text, as
// does a material outside the set such as "roof".
const std::string tintRule =
    "only tint materials (paint, accent, clothes\u2026 and those with a -word) take a colour";
const std::string colourRule = "a colour is \"#rrggbb\"";
const std::string pathCount = "a path is 2\u20134000 points (or follows a set piece's paths)";
// One text answers for every bad pause in the cases: absent, null, a string, out of range, three
// numbers, or a pair in falling order such as [10,2].
const std::string pauseRule = "pause is seconds, or [least, most], each 0\u20133600";
// Given when an object names none of surface, water and clear. An object with a lone least ends
// here too, because least merely adds to clear and doesn't choose a kind of height.
const std::string heightRule =
    "a height is metres, { \"surface\": m } (above the ground or water under it), "
    "{ \"water\": m } (above the water) or { \"clear\": m, \"least\": m } (over the "
    "ground)";
// Also used for keys that are known but belong to another kind: {"surface":2,"water":1} is taken
// as a surface height, and its water is then the extra key.
const std::string heightKeys = "isn't a field of a height (surface, water, clear, least)";
// Moving things don't count towards the 512: 300 movers, 212 flocks and 1,000 things read well,
// while 300 and 213 make 513 and are refused. The refusal names movers even when the flocks tip
// the sum.
const std::string allCap = "at most 512 movers, flocks and timelines in all";
const std::string topKeys = "isn't a field of life.json (movers, flocks, moving, timelines)";

// The three motions are valid as they stand, so a case that swaps one in or adds a second fails on
// the rule it is aimed at and not on a fault inside the motion.
const std::string drift = R"({"reach":[5,5],"centre":[0,0],"periods":[10,20,30]})";
const std::string circuit = R"({"radii":[5,10],"centre":[0,0],"period":60})";
const std::string path = R"({"points":[[0,0],[10,0]],"speed":2})";

// A book of one mover: a boat drifting, with the changes made.
std::string mover(const Members& changes) {
    // Changes are raw JSON text laid over a valid mover: a string value brings its own quotes, and
    // {"count", "2"} keeps the boat and its drift and adds a count of 2. A good base matters,
    // since a second fault could be the one that gets reported.
    return R"({"movers":[)" + object({{"model", "\"boat\""}, {"drift", drift}}, changes) + "]}";
}

// A book of one mover following a path with the given members.
std::string pathMover(const Members& changes) {
    // The changes land inside the path, not on the mover, and the default drift has to go because
    // a mover takes a single motion. Speed 2 stays unless a case changes it, so a case that adds a
    // period tests a path with both.
    return mover({{"drift", ""}, {"path", object({{"points", "[[0,0],[10,0]]"}, {"speed", "2"}}, changes)}});
}

// The base gives the flock's name, place, height and radius. Height and radius have no fallback in
// the reader, so a case that drops either expects a refusal.
std::string flock(const Members& changes) {
    return R"({"flocks":[)" +
           object({{"flock", "\"gulls\""}, {"at", "[0,0]"}, {"height", "10"}, {"radius", "50"}}, changes) +
           "]}";
}

// The base already has a pop, so a case for another way must take it out or make it null; left in,
// it turns the case into one of two ways and oneWay is the answer.
std::string moving(const Members& changes) {
    return R"({"moving":[)" +
           object({{"model", "\"rabbit\""}, {"pop", R"({"depth":1,"period":2,"hidden":0.5})"}}, changes) +
           "]}";
}

// Unlike the other bases, this one isn't a good book: pause is required and missing. Cases about
// dip, pace, radius or an unknown key therefore add a pause of 5, and graze({}) itself tests the
// missing pause.
std::string graze(const Members& changes) {
    return moving({{"pop", ""}, {"graze", object({{"radius", "5"}, {"pace", "1"}}, changes)}});
}

// The size test stands before the parse: a document padded with spaces to `size` bytes.
std::string padded(std::size_t size) {
    // Needs a size of at least 2, as the subtraction is unsigned and would wrap below that. Spaces
    // after the closing brace are valid JSON, so length is the one thing that can be refused:
    // 4,194,304 gives "{}" and 4,194,302 spaces.
    return "{}" + std::string(size - 2, ' ');
}

// A book of the given counts of good movers, flocks and moving things.
std::string many(std::size_t movers, std::size_t flocks, std::size_t things) {
    const std::string oneMover = R"({"model":"boat","drift":)" + drift + "}";
    // Keep the radius last and at 50: DocumentRefusals finds the final flock by searching
    // backwards for "50}" and writes 0.5 over the 50. The mover and the moving thing don't end in
    // that text, so the search can't stop at them.
    const std::string oneFlock = R"({"flock":"gulls","at":[0,0],"height":10,"radius":50})";
    const std::string oneThing = R"({"model":"rabbit","roll":{"distance":1,"period":2,"radius":0.5}})";
    // The text must open with a lone brace as its first character, because one case replaces
    // exactly that character to slip an extra key in front of the lists.
    return R"({"movers":)" + listOf(movers, oneMover) + R"(,"flocks":)" + listOf(flocks, oneFlock) +
           R"(,"moving":)" + listOf(things, oneThing) + "}";
}

// The book that was read is dropped, so the refusal tables show whether a document is accepted and
// with which words it is refused, not what its values became. ReadValues checks those.
const auto readBook = [](std::string_view json) { LifeBook::read(json); };

} // namespace

// Several cases hold two faults on purpose, to fix which one is reported. With 513 movers and a
// stray "mover" key the key wins; with the 513 alone the cap is reported. Moving a check in the
// reader can thus fail a case although both faults are still caught.
TEST(LifeBook, DocumentRefusals) {
    // A case is the document, the path of the refused member and the message; a good book has
    // neither path nor message. A path left blank beside a message means the document as a whole,
    // as for "[]". The size limit is 4 × 1024 × 1024 bytes, and it is tried at the limit and one
    // byte past it.
    const std::vector<BookCase> cases = {
        {"{}", "", ""},
        {padded(4'194'304), "", ""},
        {padded(4'194'305), "", "life.json is 4194305 bytes; it may be 4194304"},
        {"[]", "", "expected an object { \u2026 }, found a list [ \u2026 ]"},
        {R"({"movers":null,"flocks":null,"moving":null,"timelines":null})", "", ""},
        {R"({"movers":{}})", "movers", "expected a list [ \u2026 ], found an object { \u2026 }"},
        {many(300, 213, 0), "movers", allCap},
        {many(512, 0, 0), "", ""},
        {many(300, 212, 1'000), "", ""},
        // The cap comes after every element: a bad flock deep in the list is reported first.
        {many(300, 213, 0).replace(many(300, 213, 0).rfind("50}"), 2, "0.5"), "flocks[212].radius",
         "radius is 1\u20132000"},
        // An extra key comes after the lists' elements and before the cap.
        {R"({"mover":1,"moving":[{}]})", "moving[0].model", "is missing (it's required)"},
        {R"({"mover":1,"movers":[]})", "mover", topKeys},
        {many(513, 0, 0).replace(0, 1, R"({"mover":1,)"), "mover", topKeys},
        {many(513, 0, 0), "movers", allCap},
        {R"({"timelines":[]})", "", ""},
        {R"({"timelines":[{}]})", "timelines[0].model", "is missing (it's required)"},
    };
    rovantest::expectBookCases(cases, readBook);
}

// The outer object counts as a level: it and nine nested lists make the ten that parse, and one
// more list makes eleven.
TEST(LifeBook, DocumentDepthIsTheParsersRefusal) {
    // Ten levels parse; an eleventh is refused with the parse error's own text at the empty path.
    const std::string deep = R"({"movers":[[[[[[[[[1]]]]]]]]]})";
    // Getting a reader's refusal here proves that the parse succeeded. The reader looks at the
    // first element, finds a list where a mover should be, and goes no deeper.
    EXPECT_EQ(rovantest::bookOutcome(readBook, deep),
              "movers[0] | expected an object { \u2026 }, found a list [ \u2026 ]");
    const std::string deeper = R"({"movers":[[[[[[[[[[1]]]]]]]]]]})";
    const std::string outcome = rovantest::bookOutcome(readBook, deeper);
    // rfind with position 0 can match only at the start, so this is a prefix test. The text begins
    // with the separator because no path stands before it; the column and the parser's wording
    // after it are left open.
    EXPECT_EQ(outcome.rfind(" | line 1, column ", 0), 0u) << outcome;
}

// Ranges are tried in pairs, a value on or inside the limit that passes and one just past it that
// doesn't, so changing a limit in the reader should change both cases.
TEST(LifeBook, MoverRefusals) {
    // Three spots are easy to misread. A count of 65 on a drifting mover breaks two rules and gets
    // the range message, so the range is tested before the rule that copies need a path. A count
    // of 1.9 passes there because it becomes 1, while 0.9 becomes 0 and is out of range. A route
    // that is a bad id is reported at the list (routes), but one of the wrong type at its element
    // (routes[1]).
    const std::vector<BookCase> cases = {
        {mover({}), "", ""},
        {mover({{"model", ""}}), "movers[0].model", "is missing (it's required)"},
        {mover({{"model", "3"}}), "movers[0].model", "expected a string, found a number"},
        {mover({{"model", "\"base:gull\""}}), "", ""},
        {mover({{"model", "\"Boat\""}}), "movers[0].model", modelRule},
        {mover({{"model", "\"a:b:c\""}}), "movers[0].model", modelRule},
        {mover({{"name", "\"ferry-2\""}}), "", ""},
        {mover({{"name", "\"Ferry\""}}), "movers[0].name", "a name is 1\u201364 of a\u2013z 0\u20139 - _"},

        // One motion, null counting as absent.
        {mover({{"drift", "null"}, {"path", path}}), "", ""},
        {mover({{"path", path}}), "movers[0]", oneMotion},
        {mover({{"drift", ""}}), "movers[0]", oneMotion},
        {mover({{"drift", "[]"}}), "movers[0].drift",
         "expected an object { \u2026 }, found a list [ \u2026 ]"},
        // The motion comes before the other members.
        {mover({{"drift", ""}, {"scale", "0"}}), "movers[0]", oneMotion},

        // A count keeps its whole part, and more than one is for a path.
        {mover({{"drift", ""}, {"circuit", circuit}, {"count", "3"}}), "movers[0].count",
         "copies are spaced along a path: count is for a path"},
        {mover({{"count", "1.9"}}), "", ""},
        {mover({{"count", "2"}}), "movers[0].count", "copies are spaced along a path: count is for a path"},
        {mover({{"drift", ""}, {"path", path}, {"count", "64"}}), "", ""},
        {mover({{"count", "65"}}), "movers[0].count", "count is 1\u201364"},
        {mover({{"count", "0.9"}}), "movers[0].count", "count is 1\u201364"},

        // Tints: one map or a list, tint materials only, "#rrggbb" colours.
        {mover({{"tint", R"({"paint":"#ff0000"})"}, {"tints", R"([{"paint":"#00ff00"}])"}}),
         "movers[0].tints", "give tint (every copy alike) or tints (each copy in turn), not both"},
        {mover({{"tint", "null"}, {"tints", R"([{"paint":"#00ff00"}])"}}), "", ""},
        {mover({{"tints", "[]"}}), "movers[0].tints", "1\u201364 tints"},
        {mover({{"tints", listOf(64, "{}")}}), "", ""},
        {mover({{"tints", listOf(65, "{}")}}), "movers[0].tints", "1\u201364 tints"},
        {mover({{"tints", R"([{},{"roof":"#000000"}])"}}), "movers[0].tints[1].roof", tintRule},
        {mover({{"tint", R"({"roof":"#000000"})"}}), "movers[0].tint.roof", tintRule},
        {mover({{"tint", R"({"paint-door":"#000000","kit":"#FFFFFF"})"}}), "", ""},
        {mover({{"tint", R"({"paint-":"#000000"})"}}), "movers[0].tint.paint-", tintRule},
        {mover({{"tint", R"({"paint":"red"})"}}), "movers[0].tint.paint", colourRule},
        {mover({{"tint", R"({"paint":"#ff00001"})"}}), "movers[0].tint.paint", colourRule},
        {mover({{"tint", R"({"paint":7})"}}), "movers[0].tint.paint", colourRule},
        {mover({{"tint", R"(["#ff0000"])"}}), "movers[0].tint", "a tint is { \"material\": \"#rrggbb\" }"},

        {mover({{"scale", "0.01"}}), "", ""},
        {mover({{"scale", "100.5"}}), "movers[0].scale", "scale is 0.01\u2013100"},
        {mover({{"routes", R"(["coast","north-2"])"}}), "", ""},
        {mover({{"routes", R"(["coast","North"])"}}), "movers[0].routes",
         "\u201cNorth\u201d isn't a route's id"},
        {mover({{"routes", R"(["coast",3])"}}), "movers[0].routes[1]", "expected a string, found a number"},
        {mover({{"spin", "100000"}, {"facing", "-3600"}}), "", ""},
        {mover({{"spin", "0.5"}}), "movers[0].spin", "spin is 1\u2013100000"},
        {mover({{"facing", "3601"}}), "movers[0].facing", "facing is -3600\u20133600"},
        {mover({{"bob", R"({"height":1})"}}), "movers[0].bob.period", "is missing (it's required)"},
        {mover({{"bob", R"({"height":1000,"period":0.1,"phase":-7})"}}), "", ""},
        {mover({{"bob", R"({"height":1,"period":0.05})"}}), "movers[0].bob.period",
         "period is 0.1\u2013100000"},
        {mover({{"bob", R"({"height":1,"period":1,"size":1})"}}), "movers[0].bob.size",
         "isn't a field of bob (height, period, phase)"},
        {mover({{"lean", R"({"angle":90,"sway":10})"}}), "", ""},
        {mover({{"lean", R"({"angle":-90,"sway":-1})"}}), "movers[0].lean.sway", "sway is 0\u201310"},
        {mover({{"lean", R"({"sway":1})"}}), "movers[0].lean.angle", "is missing (it's required)"},
        {mover({{"lean", R"({"angle":1,"roll":1})"}}), "movers[0].lean.roll",
         "isn't a field of lean (angle, sway)"},
        {mover({{"colour", "1"}}), "movers[0].colour",
         "isn't a field of a mover (name, model, tint, tints, scale, routes, count, drift, circuit, path, "
         "height, "
         "spin, facing, bob, lean)"},
    };
    rovantest::expectBookCases(cases, readBook);
}

TEST(LifeBook, MotionRefusals) {
    // The changes go inside the drift, and the rebuilt object replaces the mover's own drift
    // whole, so the mover still has one motion.
    const auto withDrift = [](const Members& changes) {
        return mover({{"drift", object({{"reach", "[5,5]"}, {"centre", "[0,0]"}, {"periods", "[10,20,30]"}},
                                       changes)}});
    };
    // The mover's default drift must leave before the circuit comes in, or each case would stop at
    // the rule of one motion.
    const auto withCircuit = [](const Members& changes) {
        return mover(
            {{"drift", ""},
             {"circuit", object({{"radii", "[5,10]"}, {"centre", "[0,0]"}, {"period", "60"}}, changes)}});
    };
    // The map limit holds for each coordinate, not for the distance: [1000000,-1000000] is about
    // 1,414 km from the origin and passes, while 1000000.5 on one axis fails. A point's third
    // number has no such limit, as 99999999 passes. Following a set piece excuses missing points
    // but not a list of one, and it needs a speed: a period alone is refused, a period beside a
    // speed is fine. A lap's period may reach 1,000,000, ten times a circuit's.
    const std::vector<BookCase> cases = {
        {withDrift({{"reach", "[0,0]"}, {"rise", "5000"}, {"phases", "[-1000,0,1000]"}}), "", ""},
        {withDrift({{"reach", "[50001,0]"}}), "movers[0].drift.reach", "reach is 0\u201350,000 m"},
        {withDrift({{"reach", "[-1,0]"}}), "movers[0].drift.reach", "reach is 0\u201350,000 m"},
        {withDrift({{"reach", ""}}), "movers[0].drift.reach", "is missing (it's required)"},
        {withDrift({{"centre", "[1000000,-1000000]"}}), "", ""},
        {withDrift({{"centre", "[1000000.5,0]"}}), "movers[0].drift.centre", mapPointRule},
        {withDrift({{"centre", "[1,2,3]"}}), "movers[0].drift.centre",
         "expected a point [x, y], found a list of 3"},
        {withDrift({{"rise", "-1"}}), "movers[0].drift.rise", "rise is 0\u20135000"},
        // Three numbers: "is missing" without a fallback, one message for every other fault.
        {withDrift({{"periods", ""}}), "movers[0].drift.periods", "is missing"},
        {withDrift({{"periods", "null"}}), "movers[0].drift.periods", "is missing"},
        {withDrift({{"periods", "[1,1]"}}), "movers[0].drift.periods",
         "periods is three numbers, each 1\u2013100000"},
        {withDrift({{"periods", "[1,1,0.5]"}}), "movers[0].drift.periods",
         "periods is three numbers, each 1\u2013100000"},
        {withDrift({{"periods", "[1,1,\"1\"]"}}), "movers[0].drift.periods",
         "periods is three numbers, each 1\u2013100000"},
        {withDrift({{"periods", "{}"}}), "movers[0].drift.periods",
         "periods is three numbers, each 1\u2013100000"},
        {withDrift({{"phases", "[0,0,1001]"}}), "movers[0].drift.phases",
         "phases is three numbers, each -1000\u20131000"},
        {withDrift({{"speed", "1"}}), "movers[0].drift.speed", "isn't a field of drift"},

        {withCircuit({{"phase", "-12345"}, {"clockwise", "false"}}), "", ""},
        {withCircuit({{"radii", "[0,10]"}}), "movers[0].circuit.radii", "radii are 0\u201350,000 m"},
        {withCircuit({{"radii", "[10,50000.5]"}}), "movers[0].circuit.radii", "radii are 0\u201350,000 m"},
        {withCircuit({{"centre", ""}}), "movers[0].circuit.centre", "is missing (it's required)"},
        {withCircuit({{"period", ""}}), "movers[0].circuit.period", "is missing (it's required)"},
        {withCircuit({{"period", "0.5"}}), "movers[0].circuit.period", "period is 1\u2013100000"},
        {withCircuit({{"clockwise", "1"}}), "movers[0].circuit.clockwise",
         "expected true or false, found a number"},
        {withCircuit({{"reach", "[1,1]"}}), "movers[0].circuit.reach", "isn't a field of circuit"},

        // Paths: points, a followed set piece, and a speed or a period.
        {pathMover({{"points", "[[0,0]]"}}), "movers[0].path.points", pathCount},
        {pathMover({{"points", ""}}), "movers[0].path.points", pathCount},
        {pathMover({{"points", "[]"}, {"follow", "[]"}}), "movers[0].path.points", pathCount},
        {pathMover({{"points", ""}, {"follow", R"(["quay"])"}, {"speed", "3"}}), "", ""},
        {pathMover({{"points", "[[0,0]]"}, {"follow", R"(["quay"])"}}), "movers[0].path.points", pathCount},
        {pathMover({{"points", listOf(4'000, "[1,2]")}}), "", ""},
        {pathMover({{"points", listOf(4'001, "[1,2]")}}), "movers[0].path.points", pathCount},
        {pathMover({{"points", ""}, {"follow", R"(["quay"])"}, {"speed", ""}, {"period", "60"}}),
         "movers[0].path", "a path that follows a set piece's lines goes at a speed"},
        {pathMover({{"follow", R"(["quay"])"}, {"speed", "3"}, {"period", "60"}}), "", ""},
        {pathMover({{"speed", ""}}), "movers[0].path",
         "a path has a speed (m/s) or a period (seconds a lap)"},
        {pathMover({{"speed", ""}, {"period", "1000000"}}), "", ""},
        {pathMover({{"speed", "0.005"}}), "movers[0].path.speed", "speed is 0.01\u2013500"},
        {pathMover({{"period", "0.5"}}), "movers[0].path.period", "period is 1\u20131000000"},
        {pathMover({{"follow", R"(["quay","Pier"])"}}), "movers[0].path.follow",
         "\u201cPier\u201d isn't a path's name"},
        {pathMover({{"points", "[[0,0],[1,2,99999999]]"}}), "", ""},
        {pathMover({{"points", "[[0,0],[1,2,3,4]]"}}), "movers[0].path.points[1]",
         "a point is [x, y] or [x, y, height]"},
        {pathMover({{"points", "[[0,0],7]"}}), "movers[0].path.points[1]",
         "a point is [x, y] or [x, y, height]"},
        {pathMover({{"points", "[[0,0],[1,\"2\",3]]"}}), "movers[0].path.points[1][1]",
         "expected a number, found a string"},
        {pathMover({{"points", "[[0,0],[2000000,0]]"}}), "movers[0].path.points[1]", mapPointRule},
        {pathMover({{"points", "{}"}}), "movers[0].path.points",
         "expected a list [ \u2026 ], found an object { \u2026 }"},
        {pathMover({{"closed", "false"}, {"smooth", "true"}}), "", ""},
        {pathMover({{"loop", "true"}}), "movers[0].path.loop", "isn't a field of path"},
    };
    rovantest::expectBookCases(cases, readBook);
}

// A height is a plain number or an object of one kind. The kind is settled by the first of
// surface, water and clear that isn't null, so {"surface":null,"water":1} is a good water height,
// and {"water":2,"clear":1} is refused at clear.
TEST(LifeBook, HeightRefusals) {
    // The 20,000 m limit belongs to plain numbers: surface and water heights of 99,999 m, down or
    // up, pass. A string isn't taken for a bad number but for a bad object, hence the message
    // about { … }.
    const std::vector<BookCase> cases = {
        {mover({{"height", "20000"}}), "", ""},
        {mover({{"height", "-20001"}}), "movers[0].height", "a height is within 20,000 m"},
        {mover({{"height", R"({"surface":-99999})"}}), "", ""},
        {mover({{"height", R"({"water":99999})"}}), "", ""},
        {mover({{"height", R"({"surface":2,"water":1})"}}), "movers[0].height.water", heightKeys},
        {mover({{"height", R"({"surface":2,"least":1})"}}), "movers[0].height.least", heightKeys},
        {mover({{"height", R"({"water":2,"clear":1})"}}), "movers[0].height.clear", heightKeys},
        {mover({{"height", R"({"surface":null,"water":1})"}}), "", ""},
        {mover({{"height", R"({"clear":3})"}}), "", ""},
        {mover({{"height", R"({"clear":5001})"}}), "movers[0].height.clear", "clear is 0\u20135000"},
        {mover({{"height", R"({"clear":1,"least":"low"})"}}), "movers[0].height.least",
         "expected a number, found a string"},
        {mover({{"height", R"({"least":5})"}}), "movers[0].height", heightRule},
        {mover({{"height", R"({})"}}), "movers[0].height", heightRule},
        {mover({{"height", R"({"surface":"up"})"}}), "movers[0].height.surface",
         "expected a number, found a string"},
        {mover({{"height", R"("up")"}}), "movers[0].height", "expected an object { \u2026 }, found a string"},
        // A flock has no default height.
        {flock({{"height", ""}}), "flocks[0].height", "is missing (it's required)"},
        {flock({{"height", R"({"clear":20,"least":-5})"}}), "", ""},
    };
    rovantest::expectBookCases(cases, readBook);
}

// Both kinds go through the shared field readers, so names, routes, map points and models give the
// same texts here as for movers.
TEST(LifeBook, FlockAndMovingRefusals) {
    // The seed's range is tested on the number as written, before its fraction is dropped:
    // 1000000.7 is refused although its whole part, 1000000, would fit. A flock has no model and a
    // moving thing no count, so these keys, good on a mover, are unknown here.
    const std::vector<BookCase> cases = {
        {flock({}), "", ""},
        {flock({{"flock", "\"Gulls\""}}), "flocks[0].flock",
         "a flock is its name in Rovan's flocks.json (\"gulls\")"},
        {flock({{"flock", ""}}), "flocks[0].flock", "is missing (it's required)"},
        {flock({{"at", "[0,1e7]"}}), "flocks[0].at", mapPointRule},
        {flock({{"radius", "0.5"}}), "flocks[0].radius", "radius is 1\u20132000"},
        {flock({{"radius", ""}}), "flocks[0].radius", "is missing (it's required)"},
        {flock({{"slower", "-1000"}, {"phase", "1e9"}, {"seed", "1000000"}}), "", ""},
        {flock({{"slower", "1000.5"}}), "flocks[0].slower", "slower is -1000\u20131000"},
        {flock({{"seed", "1000000.7"}}), "flocks[0].seed", "seed is 0\u20131000000"},
        {flock({{"seed", "-1"}}), "flocks[0].seed", "seed is 0\u20131000000"},
        {flock({{"routes", R"(["a b"])"}}), "flocks[0].routes", "\u201ca b\u201d isn't a route's id"},
        {flock({{"name", "\"_gulls\""}}), "flocks[0].name", "a name is 1\u201364 of a\u2013z 0\u20139 - _"},
        {flock({{"model", "\"gull\""}}), "flocks[0].model",
         "isn't a field of a flock (flock, at, height, radius, slower, phase, seed, routes, name)"},

        {moving({}), "", ""},
        {moving({{"model", "\"base:Rabbit\""}}), "moving[0].model", modelRule},
        {moving({{"roll", R"({"distance":1,"period":2,"radius":0.5})"}}), "moving[0]", oneWay},
        {moving({{"pop", ""}}), "moving[0]", oneWay},
        {moving({{"pop", "null"}, {"roll", R"({"distance":1,"period":2,"radius":0.5})"}}), "", ""},
        {moving({{"pop", R"({"depth":1,"period":0.4,"hidden":0.5})"}}), "moving[0].pop.period",
         "period is 0.5\u201310000"},
        {moving({{"pop", R"({"depth":1,"period":1,"hidden":1.5})"}}), "moving[0].pop.hidden",
         "hidden is 0\u20131"},
        {moving({{"pop", R"({"depth":101,"period":1,"hidden":1})"}}), "moving[0].pop.depth",
         "depth is 0\u2013100"},
        {moving({{"pop", R"({"period":1,"hidden":1})"}}), "moving[0].pop.depth",
         "is missing (it's required)"},
        {moving({{"pop", ""}, {"roll", R"({"distance":1,"period":2,"radius":0.5,"speed":1})"}}),
         "moving[0].roll.speed", "isn't a field of roll"},
        {moving({{"pop", ""}, {"roll", R"({"distance":1001,"period":2,"radius":0.5})"}}),
         "moving[0].roll.distance", "distance is 0\u20131000"},
        {moving({{"pop", ""}, {"roll", R"({"distance":1,"period":2,"radius":0.001})"}}),
         "moving[0].roll.radius", "radius is 0.01\u2013100"},
        {moving({{"count", "2"}}), "moving[0].count", "isn't a field of moving (model, pop, roll, graze)"},

        {graze({}), "moving[0].graze.pause", pauseRule},
        {graze({{"pause", "null"}}), "moving[0].graze.pause", pauseRule},
        {graze({{"pause", "5"}}), "", ""},
        {graze({{"pause", "[2,10]"}}), "", ""},
        {graze({{"pause", "[0,3600]"}}), "", ""},
        {graze({{"pause", "[10,2]"}}), "moving[0].graze.pause", pauseRule},
        {graze({{"pause", "[1,2,3]"}}), "moving[0].graze.pause", pauseRule},
        {graze({{"pause", "[1,\"2\"]"}}), "moving[0].graze.pause", pauseRule},
        {graze({{"pause", "-1"}}), "moving[0].graze.pause", pauseRule},
        {graze({{"pause", "3601"}}), "moving[0].graze.pause", pauseRule},
        {graze({{"pause", "\"5\""}}), "moving[0].graze.pause", pauseRule},
        {graze({{"pause", "5"}, {"dip", "90"}}), "", ""},
        {graze({{"pause", "5"}, {"dip", "91"}}), "moving[0].graze.dip", "dip is 0\u201390"},
        {graze({{"pause", "5"}, {"pace", "0.04"}}), "moving[0].graze.pace", "pace is 0.05\u201310"},
        {graze({{"pause", "5"}, {"radius", "0.05"}}), "moving[0].graze.radius", "radius is 0.1\u2013100"},
        {graze({{"pause", "5"}, {"turn", "1"}}), "moving[0].graze.turn", "isn't a field of graze"},
    };
    rovantest::expectBookCases(cases, readBook);
}

// The expected values set just what the JSON gives, and whole structs are compared. The test
// therefore also fixes the default of every field left unset, and changing a default in LifeBook
// can fail it without any change to the reading.
TEST(LifeBook, ReadValues) {
    EXPECT_EQ(LifeBook::read("{}"), LifeBook{});
    const LifeBook book = LifeBook::read(R"({
        "movers":[
            {"model":"boat","drift":{"reach":[5,6],"centre":[1,2],"periods":[10,20,30]},"count":1.9},
            {"name":"ferry","model":"base:ferry","circuit":{"radii":[5,10],"centre":[-3,4],"period":60,"phase":2,
             "clockwise":false},"tint":{"paint":"#ffffff","kit-red":"#000000"},"scale":2,"routes":["coast"],
             "height":{"water":1.5},"spin":10,"facing":-90,"bob":{"height":0.5,"period":4},"lean":{"angle":10}},
            {"model":"bus","path":{"points":[[0,0],[10,0,2]],"period":90,"follow":["quay"],"speed":3,"smooth":true},
             "count":2.7,"tints":[{"paint":"#000000"},{}],"height":{"clear":3}}],
        "flocks":[{"flock":"gulls","at":[5,5],"height":{"surface":20},"radius":100,"seed":41.9,"name":"harbour"},
                  {"flock":"crows","at":[0,0],"height":30,"radius":1,"seed":-0}],
        "moving":[{"model":"rabbit","pop":{"depth":0.5,"period":3,"hidden":0.25}},
                  {"model":"ball","roll":{"distance":10,"period":5,"radius":0.2}},
                  {"model":"sheep","graze":{"radius":10,"pace":1,"pause":[2,10]}},
                  {"model":"cow","graze":{"radius":5,"pace":0.5,"pause":5,"dip":0}}]})");
    // White and black are the ends of the scale, where the components are exactly 1 and 0 and can
    // be compared for equality without rounding. The two assertions below tie them to the real
    // colour conversion first, so a fault there isn't mistaken for one in the tints.
    const LifeBook::Colour white{1, 1, 1};
    const LifeBook::Colour black{0, 0, 0};
    ASSERT_EQ(ModelMaterials::colour("#ffffff"), white);
    ASSERT_EQ(ModelMaterials::colour("#000000"), black);

    // An assertion, not an expectation: with fewer movers the test must stop before the indexing
    // below runs past the end of the list.
    ASSERT_EQ(book.movers.size(), 3u);
    // No count is set here, so the 1.9 in the JSON has to come out equal to a mover's default
    // count.
    LifeBook::Mover boat;
    boat.model = "boat";
    LifeBook::Drift drifting;
    drifting.centre = {1, 2};
    drifting.reach = {5, 6};
    drifting.periods = {10, 20, 30};
    boat.motion = drifting;
    EXPECT_EQ(book.movers[0], boat); // the count's fraction dropped

    LifeBook::Mover ferry;
    ferry.name = "ferry";
    ferry.model = "base:ferry";
    // A single tint is stored as a list of one, so movers written with tint and with tints end up
    // in the same field.
    ferry.tints = {{{"kit-red", black}, {"paint", white}}};
    ferry.scale = 2;
    ferry.routes = {"coast"};
    LifeBook::Circuit circling;
    circling.centre = {-3, 4};
    circling.radii = {5, 10};
    circling.period = 60;
    circling.phase = 2;
    circling.clockwise = false;
    ferry.motion = circling;
    ferry.height = LifeBook::Height::water(1.5);
    ferry.spin = 10;
    ferry.facing = -90;
    // The closing zeros here and in the lean are the phase and the sway, which the JSON leaves
    // out.
    ferry.bob = LifeBook::Bob{0.5, 4, 0};
    ferry.lean = LifeBook::Lean{10, 0};
    EXPECT_EQ(book.movers[1], ferry);

    LifeBook::Mover bus;
    bus.model = "bus";
    // The empty second tint is kept, not skipped. Tints go to the copies in turn, so dropping it
    // would shift the turns and paint the second bus black as well.
    bus.tints = {{{"paint", black}}, {}};
    bus.count = 2;
    LifeBook::Path following;
    // One point with a third number is enough to set heights for the path; the point without one
    // gets 0, so [0,0] becomes {0, 0, 0}.
    following.points = {{0, 0, 0}, {10, 0, 2}};
    following.heights = true;
    following.smooth = true;
    // Speed and period are both kept as given: the reader doesn't choose between them or clear the
    // one that isn't used.
    following.speed = 3;
    following.period = 90;
    following.follow = {"quay"};
    bus.motion = following;
    // Without a least, a clear height falls back to -20,000, the same depth at which plain heights
    // end.
    bus.height = LifeBook::Height::clear(3, -20'000);
    EXPECT_EQ(book.movers[2], bus);

    ASSERT_EQ(book.flocks.size(), 2u);
    LifeBook::Flock gulls;
    gulls.flock = "gulls";
    gulls.at = {5, 5};
    gulls.height = LifeBook::Height::surface(20);
    gulls.radius = 100;
    // 41.9 loses its fraction and isn't rounded up to 42.
    gulls.seed = 41;
    gulls.name = "harbour";
    EXPECT_EQ(book.flocks[0], gulls);
    // The place and the seed are left at their defaults although the JSON gives [0,0] and -0.
    // Minus zero equals zero, so it passes the seed's lower limit.
    LifeBook::Flock crows;
    crows.flock = "crows";
    crows.height = LifeBook::Height::at(30);
    crows.radius = 1;
    EXPECT_EQ(book.flocks[1], crows);

    // A pause of one number becomes a pair with equal ends, 5 giving {5, 5}. The cow's dip of 0
    // must survive as given and not be taken for a missing one.
    const std::vector<LifeBook::Moving> moving = {
        {"rabbit", LifeBook::Pop{0.5, 3, 0.25}},
        {"ball", LifeBook::Roll{10, 5, 0.2}},
        {"sheep", LifeBook::Graze{10, 1, {2, 10}, 40}},
        {"cow", LifeBook::Graze{5, 0.5, {5, 5}, 0}},
    };
    EXPECT_EQ(book.moving, moving);
    // The sheep names no dip, so 40 is the fallback. It is checked on its own besides the list
    // above, and std::get throws if the third thing isn't a grazing one.
    EXPECT_EQ(std::get<LifeBook::Graze>(book.moving[2].way).dip, 40);
    EXPECT_TRUE(book.timelines.empty());
}
