// The pieces of landmarks.json: number lists, signs, boards and their slides, a kind's every step
// in its order (each fault alone, then pairs of faults), turning parts, kind names, placed models
// and sites; then what sound pieces read as.
#include "RovanCore/Models/LandmarkBook.hpp"

#include "RovanCore/Models/LandmarkReading.hpp"
#include "tests/RovanCore/Models/BookCases.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace rovancore;
using rovantest::BookCase;
using rovantest::listOf;
using rovantest::Members;
using rovantest::object;
using rovantest::valueReader;

namespace {

const std::string signRule = "a sign's style is a name, its text 1\u201380 characters, up to 32 routes";
const std::string signKeys = "isn't a field of a sign (style, text, at, yaw, size, routes)";
const std::string texturesRule = "up to 16 pictures in textures/ (name.png)";
const std::string framesRule = "1\u20138 pictures to a texture";
const std::string slidesRule = "1\u201364 slides";
const std::string slideRule = "a picture's number, or go, standing, here or billboard";
const std::string dwellRule = "dwell is 0.5\u2013600 seconds, here up to 40 characters";
const std::string modelRule = "a model is its name, or \"library:name\"";
const std::string placeRule =
    "place is one of spot, faceRoad, faceAway, riverFront, facesRiver, ship, onRoad, building";
const std::string kindKeys =
    "isn't a field of a landmark (model, turn, fitted, table, herd, footprint, place, from, "
    "gap, side, building, margin, shift, river, footings, sight, clearTrees, skyscraper, "
    "cluster, signs, board)";
const std::string periodRule = "period is seconds a turn, 0.5\u201386,400 (or a list of them)";
const std::string fittedRule = "a route's id and 1\u201364 models";
const std::string rangesRule =
    "y within 20 km, lift within 1,000 m, yaw -3600\u20133600 degrees, height 0\u20132,000 m";
const std::string pathRule = "a path is a name and 2\u20134,096 points within 100 km";
const std::string pathsRule = "paths is { \"name\": [[x, y, z], \u2026] }, up to 16";
const std::string notObject = "expected an object { \u2026 }, found ";

const std::string K = "landmarks.tower";
const std::string S = K + ".signs[0]";
const std::string B = K + ".board";
const std::string T = K + ".turn.sails";

std::string inQuotes(const std::string& text) {
    return "\"" + text + "\"";
}

// `count` copies of a text, quoted.
std::string repeated(std::size_t count, const std::string& piece) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += piece;
    return inQuotes(out);
}

std::string sign(const Members& changes = {}) {
    return object({{"style", R"("plate")"}, {"text", R"("Mill")"}, {"at", "[1,2,3]"}, {"size", "[2,1]"}},
                  changes);
}

std::string board(const Members& changes = {}) {
    return object({{"program", R"(["go","here"])"}, {"centre", "[0,0,0]"}}, changes);
}

// A board of two textures of three frames: pictures 0–5.
std::string sixPictures(const std::string& program) {
    return board({{"textures", R"(["a.png","b.png"])"}, {"frames", "3"}, {"program", program}});
}

std::string placed(const Members& changes = {}) {
    return object({{"model", R"("crane")"}, {"at", "[1,2]"}, {"y", "3"}}, changes);
}

std::string site(const Members& changes = {}) {
    return object({{"kind", R"("tower")"}, {"at", "[0,0]"}}, changes);
}

// A kind that uses every member soundly.
const Members fullKind = {
    {"model", R"("tower")"},
    {"herd", R"("deer")"},
    {"turn", R"({"sails":{"period":12}})"},
    {"fitted", R"({"r1":["tower-r1"]})"},
    {"table", R"("base:table")"},
    {"footprint", "[[0,0,1,2]]"},
    {"place", R"("faceAway")"},
    {"from", R"("mill")"},
    {"gap", "1"},
    {"side", "[1,0]"},
    {"building", R"("hall")"},
    {"margin", "[2.5,6]"},
    {"shift", "4"},
    {"river", "false"},
    {"footings", "true"},
    {"sight", "true"},
    {"clearTrees", "10"},
    {"skyscraper", "false"},
    {"cluster", "false"},
    {"signs", "[" + sign() + "]"},
    {"board", board()},
};

std::string kind(const Members& changes = {}) {
    return object(fullKind, changes);
}

// A path of `count` points.
std::string pathOf(std::size_t count) {
    return listOf(count, "[0,0,0]");
}

auto numbersOf(std::size_t count) {
    return valueReader([count](const JSONValue& value,
                               const std::string& path) { LandmarkBook::numbers(value, path, count); },
                       "P");
}

} // namespace

TEST(LandmarkBook, Numbers) {
    const std::vector<BookCase> three = {
        {"[1,2,3]", "", ""},
        {"[1,2]", "P", "expected 3 numbers"},
        {"[1,2,3,4]", "P", "expected 3 numbers"},
        // The element's kind is named before the length.
        {R"([1,"x"])", "P[1]", "expected a number, found a string"},
        {"5", "P", "expected a list [ \u2026 ], found a number"},
        {"null", "P", "expected a list [ \u2026 ], found null"},
        {"[100000,-100000,0]", "", ""},
        {"[0,0,-100000.5]", "P", "expected 3 numbers"},
    };
    rovantest::expectBookCases(three, numbersOf(3));
    const std::vector<BookCase> two = {
        {"[100000,-100000]", "", ""},
        {"[100000.5,0]", "P", "expected 2 numbers"},
        {"[1e300,0]", "P", "expected 2 numbers"},
    };
    rovantest::expectBookCases(two, numbersOf(2));

    const JSONValue list = JSONValue::parse("[1.5,-2,3]");
    EXPECT_EQ(LandmarkBook::numbers(list, "P", 3), (std::vector<double>{1.5, -2, 3}));
}

TEST(LandmarkBook, SignRefusals) {
    // A family emoji: five code points, one character.
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    const std::vector<BookCase> cases = {
        {sign(), "", ""},
        {"[]", S, notObject + "a list [ \u2026 ]"},
        {sign({{"text", repeated(80, "a")}}), "", ""},
        {sign({{"text", repeated(81, "a")}}), S, signRule},
        {sign({{"text", repeated(80, family)}}), "", ""},
        {sign({{"text", repeated(81, family)}}), S, signRule},
        {sign({{"text", R"("")"}}), S, signRule},
        {sign({{"style", R"("Plate")"}}), S, signRule},
        {sign({{"routes", listOf(32, R"("r1")")}}), "", ""},
        {sign({{"routes", listOf(33, R"("r1")")}}), S, signRule},
        // Route ids are taken as written; the check looks them up.
        {sign({{"routes", R"(["Any Route"])"}}), "", ""},
        {sign({{"routes", R"(["r1",2])"}}), S + ".routes[1]", "expected a string, found a number"},
        {sign({{"size", ""}}), S + ".size", "is missing (it's required)"},
        {sign({{"size", "[2,1,0]"}}), S + ".size", "expected 2 numbers"},
        {sign({{"at", "[1,2]"}}), S + ".at", "expected 3 numbers"},
        {sign({{"at", "null"}}), S + ".at", "is missing (it's required)"},
        {sign({{"style", ""}}), S + ".style", "is missing (it's required)"},
        {sign({{"text", "7"}}), S + ".text", "expected a string, found a number"},
        {sign({{"yaw", R"("north")"}}), S + ".yaw", "expected a number, found a string"},
        {sign({{"yaw", "-720"}, {"routes", "null"}}), "", ""},
        {sign({{"colour", R"("#ffffff")"}}), S + ".colour", signKeys},
        // In the order of reading: at, size, style, text, yaw, routes, the shared rule, keys.
        {sign({{"at", ""}, {"size", ""}}), S + ".at", "is missing (it's required)"},
        {sign({{"size", ""}, {"style", "1"}}), S + ".size", "is missing (it's required)"},
        {sign({{"style", R"("Plate")"}, {"yaw", "true"}}), S + ".yaw",
         "expected a number, found true or false"},
        {sign({{"style", R"("Plate")"}, {"colour", "1"}}), S, signRule},
    };
    rovantest::expectBookCases(cases, valueReader(&landmarkreading::sign, S));
}

TEST(LandmarkBook, BoardRefusals) {
    const std::vector<BookCase> cases = {
        {board(), "", ""},
        {"5", B, notObject + "a number"},
        // With no textures there are no pictures to number.
        {board({{"program", "[0]"}}), B + ".program[0]", "a picture's number, 0\u2013-1"},
        {board({{"program", R"(["go","standing","here","billboard"])"}, {"textures", "null"}}), "", ""},
        {sixPictures("[0,5,\"go\"]"), "", ""},
        {sixPictures("[6]"), B + ".program[0]", "a picture's number, 0\u20135"},
        {sixPictures("[-1]"), B + ".program[0]", "a picture's number, 0\u20135"},
        {sixPictures("[1,2.5]"), B + ".program[1]", "expected a whole number, found 2.5"},
        {board({{"program", "[]"}}), B + ".program", slidesRule},
        {board({{"program", listOf(64, R"("go")")}}), "", ""},
        {board({{"program", listOf(65, R"("go")")}}), B + ".program", slidesRule},
        {board({{"program", R"(["Go"])"}}), B + ".program[0]", slideRule},
        {board({{"program", "[true]"}}), B + ".program[0]", slideRule},
        {board({{"program", "[null]"}}), B + ".program[0]", slideRule},
        {board({{"program", "[[0]]"}}), B + ".program[0]", slideRule},
        {board({{"program", R"("go")"}}), B + ".program", "expected a list [ \u2026 ], found a string"},
        {board({{"program", ""}}), B + ".program", "is missing (it's required)"},
        {board({{"frames", "0"}}), B + ".frames", framesRule},
        {board({{"frames", "9"}}), B + ".frames", framesRule},
        {board({{"frames", "8"}}), "", ""},
        {board({{"frames", "1.5"}}), B + ".frames", "expected a whole number, found 1.5"},
        {board({{"dwell", "0.5"}}), "", ""},
        {board({{"dwell", "600"}}), "", ""},
        {board({{"dwell", "0.49"}}), B + ".dwell", dwellRule},
        {board({{"dwell", "600.01"}}), B + ".dwell", dwellRule},
        {board({{"here", repeated(40, "\u00e9")}}), "", ""},
        {board({{"here", repeated(41, "a")}}), B + ".dwell", dwellRule},
        {board({{"here", "1"}}), B + ".here", "expected a string, found a number"},
        {board({{"range", "-5"}}), "", ""},
        {board({{"textures", listOf(16, R"("poster.png")")}}), "", ""},
        {board({{"textures", listOf(17, R"("poster.png")")}}), B + ".textures", texturesRule},
        {board({{"textures", R"(["poster.jpg"])"}}), B + ".textures", texturesRule},
        {board({{"textures", R"(["Poster.png"])"}}), B + ".textures", texturesRule},
        {board({{"textures", R"(["poster.PNG"])"}}), B + ".textures", texturesRule},
        {board({{"textures", R"(["poster"])"}}), B + ".textures", texturesRule},
        {board({{"textures", R"(["a.b.png"])"}}), B + ".textures", texturesRule},
        {board({{"textures", R"(["art/poster.png"])"}}), B + ".textures", texturesRule},
        {board({{"textures", R"(["a.png",1])"}}), B + ".textures[1]", "expected a string, found a number"},
        {board({{"centre", "[0,0]"}}), B + ".centre", "expected 3 numbers"},
        {board({{"loop", "true"}}), B + ".loop",
         "isn't a field of a board (textures, frames, program, dwell, here, centre, range)"},
        // In the order of reading: textures, frames, program, centre, then dwell and here.
        {board({{"centre", ""}, {"program", "[]"}}), B + ".program", slidesRule},
        {board({{"textures", R"(["x.jpg"])"}, {"frames", "0"}}), B + ".textures", texturesRule},
        {board({{"frames", "0"}, {"program", "[]"}}), B + ".frames", framesRule},
        {board({{"centre", ""}, {"dwell", "0"}}), B + ".centre", "is missing (it's required)"},
        {board({{"dwell", "0"}, {"loop", "1"}}), B + ".dwell", dwellRule},
    };
    rovantest::expectBookCases(cases, valueReader(&landmarkreading::board, B));
}

// Each of a kind's 25 steps fails alone, from a kind that uses every member; then every pair of
// faults in different members reports the one of the earlier step.
TEST(LandmarkBook, KindStepsInOrder) {
    struct Step {
        Members changes;
        std::string path;
        std::string message;
    };
    const std::vector<Step> steps = {
        {{{"model", "1"}}, K + ".model", "expected a string, found a number"},                // 2
        {{{"herd", "1"}}, K + ".herd", "expected a string, found a number"},                  // 3
        {{{"model", R"("Tower")"}}, K + ".model", modelRule},                                 // 4
        {{{"turn", "[]"}}, K + ".turn", "turn is { \"part\": { \"period\": seconds } }"},     // 5
        {{{"fitted", "[]"}}, K + ".fitted", "fitted is { \"route\": [\"model\", \u2026] }"},  // 6
        {{{"table", R"("a:b:c")"}}, K + ".table", modelRule},                                 // 7
        {{{"footprint", "[[0,0,-1,1]]"}}, K + ".footprint[0]", "half extents are 0 or more"}, // 8
        {{{"place", R"("faceaway")"}}, K + ".place", placeRule},                              // 9
        {{{"from", "1"}}, K + ".from", "expected a string, found a number"},                  // 10
        {{{"gap", R"("x")"}}, K + ".gap", "expected a number, found a string"},               // 11
        {{{"side", "[1]"}}, K + ".side", "expected 2 numbers"},                               // 12
        {{{"building", "1"}}, K + ".building", "expected a string, found a number"},          // 13
        {{{"margin", "[1,2,3]"}}, K + ".margin", "expected 2 numbers"},                       // 14
        {{{"shift", "true"}}, K + ".shift", "expected a number, found true or false"},        // 15
        {{{"from", ""}}, K + ".from", "faceAway needs the kind it turns from"},               // 16
        {{{"river", "1"}}, K + ".river", "expected true or false, found a number"},           // 17
        {{{"footings", "1"}}, K + ".footings", "expected true or false, found a number"},     // 18
        {{{"sight", "1"}}, K + ".sight", "expected true or false, found a number"},           // 19
        {{{"clearTrees", "2000.5"}}, K + ".clearTrees", "0\u20132,000 metres"},               // 20
        {{{"skyscraper", "1"}}, K + ".skyscraper", "expected true or false, found a number"}, // 21
        {{{"cluster", "1"}}, K + ".cluster", "expected true or false, found a number"},       // 22
        {{{"signs", "[1]"}}, K + ".signs[0]", notObject + "a number"},                        // 23
        {{{"board", "1"}}, K + ".board", notObject + "a number"},                             // 24
        {{{"Model", R"("tower")"}}, K + ".Model", kindKeys},                                  // 25
    };
    std::vector<BookCase> cases = {{kind(), "", ""}, {"[]", K, notObject + "a list [ \u2026 ]"}}; // 1
    for (const Step& step : steps)
        cases.push_back({kind(step.changes), step.path, step.message});
    for (std::size_t first = 0; first < steps.size(); ++first)
        for (std::size_t later = first + 1; later < steps.size(); ++later) {
            Members both = steps[first].changes;
            bool apart = true;
            for (const auto& [key, value] : steps[later].changes)
                apart = both.emplace(key, value).second && apart;
            if (apart) cases.push_back({kind(both), steps[first].path, steps[first].message});
        }
    rovantest::expectBookCases(cases, valueReader(&landmarkreading::landmark, K));
}

TEST(LandmarkBook, KindRefusals) {
    const std::vector<BookCase> cases = {
        {R"({"model":"tower"})", "", ""},
        {R"({"herd":"deer"})", "", ""},
        {"{}", K + ".model", "a landmark is a model (or a herd)"},
        {R"({"model":null,"herd":null})", K + ".model", "a landmark is a model (or a herd)"},
        {R"({"model":"a:b:c"})", K + ".model", modelRule},
        {R"({"model":""})", K + ".model", modelRule},
        {R"({"model":"lib:tower"})", "", ""},
        {R"({"model":"tower","herd":"Deer"})", K + ".herd", "a herd is the base's herd's name"},
        {R"({"herd":"Deer"})", K + ".herd", "a herd is the base's herd's name"},
        {R"({"model":"tower","turn":null,"fitted":null,"board":null})", "", ""},
        // Turning parts and fitted routes in ascending order of key.
        {R"({"model":"tower","turn":{"b":{"period":0.1},"a":{"period":0.2}}})", K + ".turn.a.period",
         periodRule},
        {R"({"model":"tower","turn":{"any name at all":{"period":1}}})", "", ""},
        {R"({"model":"tower","fitted":{"r2":[],"r1":["x",1]}})", K + ".fitted.r1[1]",
         "expected a string, found a number"},
        {R"({"model":"tower","fitted":{"r1":[]}})", K + ".fitted.r1", fittedRule},
        {R"({"model":"tower","fitted":{"R1":["x"]}})", K + ".fitted.R1", fittedRule},
        {R"({"model":"tower","fitted":{"r1":["x","base:y"]}})", "", ""},
        {R"({"model":"tower","fitted":{"r1":["x:y:z"]}})", K + ".fitted.r1", fittedRule},
        {R"({"model":"tower","fitted":{"r1":)" + listOf(64, R"("x")") + "}}", "", ""},
        {R"({"model":"tower","fitted":{"r1":)" + listOf(65, R"("x")") + "}}", K + ".fitted.r1", fittedRule},
        {R"({"model":"tower","fitted":{"r1":"x"}})", K + ".fitted.r1",
         "expected a list [ \u2026 ], found a string"},
        {R"({"model":"tower","footprint":[[0,0,1,2],[5,5,0,0]]})", "", ""},
        {R"({"model":"tower","footprint":[[0,0,1,2],[0,0,1,-2]]})", K + ".footprint[1]",
         "half extents are 0 or more"},
        {R"({"model":"tower","footprint":[[0,0,1]]})", K + ".footprint[0]", "expected 4 numbers"},
        {R"({"model":"tower","place":"building"})", K + ".building",
         "building needs the map's building's name"},
        {R"({"model":"tower","place":"building","building":"town hall"})", "", ""},
        {R"({"model":"tower","place":"faceAway"})", K + ".from", "faceAway needs the kind it turns from"},
        {R"({"model":"tower","from":"mill"})", "", ""},
        {R"({"model":"tower","place":"Spot"})", K + ".place", placeRule},
        {R"({"model":"tower","clearTrees":2000})", "", ""},
        {R"({"model":"tower","clearTrees":-1})", K + ".clearTrees", "0\u20132,000 metres"},
        {R"({"model":"tower","signs":[)" + sign() + "," + sign({{"text", R"("")"}}) + "]}", K + ".signs[1]",
         signRule},
        {R"({"model":"tower","board":{"program":[]}})", B + ".program", slidesRule},
    };
    rovantest::expectBookCases(cases, valueReader(&landmarkreading::landmark, K));
}

TEST(LandmarkBook, TurnRefusals) {
    const std::vector<BookCase> cases = {
        {R"({"period":12})", "", ""},
        {R"({"period":[0.5,86400],"phase":[0,1],"axis":"y","direction":-1,"facing":-360})", "", ""},
        {"[]", T, notObject + "a list [ \u2026 ]"},
        {"{}", T + ".period", periodRule},
        {R"({"period":null})", T + ".period", periodRule},
        {R"({"period":0.4})", T + ".period", periodRule},
        {R"({"period":86400.5})", T + ".period", periodRule},
        {R"({"period":[10,0.4]})", T + ".period", periodRule},
        // The list's own rule comes before the period's.
        {R"({"period":[]})", T + ".period", "1\u201364 numbers"},
        {R"({"period":)" + listOf(64, "1") + "}", "", ""},
        {R"({"period":)" + listOf(65, "1") + "}", T + ".period", "1\u201364 numbers"},
        {R"({"period":"12"})", T + ".period", "expected a list [ \u2026 ], found a string"},
        {R"({"period":[1,"x",-5]})", T + ".period[1]", "expected a number, found a string"},
        {R"({"period":1,"phase":1.5})", T + ".phase", "phase is 0\u20131"},
        {R"({"period":1,"phase":[0.5,-0.1]})", T + ".phase", "phase is 0\u20131"},
        {R"({"period":1,"phase":[]})", T + ".phase", "1\u201364 numbers"},
        {R"({"period":1,"axis":"x"})", T + ".axis", "axis is z (the way it faces) or y (upright)"},
        {R"({"period":1,"axis":"Y"})", T + ".axis", "axis is z (the way it faces) or y (upright)"},
        {R"({"period":1,"direction":0.5})", T + ".direction", "direction is 1 or -1"},
        {R"({"period":1,"facing":360})", "", ""},
        {R"({"period":1,"facing":361})", T + ".facing", "facing is degrees, -360\u2013360"},
        {R"({"period":1,"speed":2})", T + ".speed",
         "isn't a field of a turn (period, phase, axis, direction, facing)"},
        // In the order of reading.
        {R"({"period":0.1,"phase":2})", T + ".period", periodRule},
        {R"({"period":1,"axis":"x","facing":400})", T + ".axis",
         "axis is z (the way it faces) or y (upright)"},
    };
    rovantest::expectBookCases(cases, valueReader(&landmarkreading::turn, T));
}

TEST(LandmarkBook, KindNames) {
    const std::vector<std::pair<std::string, bool>> names = {
        {"tower", true},    {"Tower-2", true},
        {"-x", true},       {std::string(64, 'a'), true},
        {"", false},        {std::string(65, 'a'), false},
        {"tower_1", false}, {"tower 1", false},
        {"tower.1", false}, {"t\u00f6wer", false},
    };
    for (const auto& [name, valid] : names)
        EXPECT_EQ(LandmarkBook::isKind(name), valid) << name;
}

TEST(LandmarkBook, Placings) {
    for (const LandmarkBook::Placing placing : LandmarkBook::allPlacings)
        EXPECT_EQ(LandmarkBook::placing(LandmarkBook::rawValue(placing)), placing);
    EXPECT_EQ(LandmarkBook::rawValue(LandmarkBook::Placing::facesRiver), "facesRiver");
    EXPECT_EQ(LandmarkBook::placing("faceaway"), std::nullopt);
    EXPECT_EQ(LandmarkBook::placing(""), std::nullopt);
}

TEST(LandmarkBook, PlacedRefusals) {
    const std::string Q = "placed[0]";
    const std::vector<BookCase> cases = {
        {placed(), "", ""},
        {"1", Q, notObject + "a number"},
        {placed({{"far", R"("base:crane")"}, {"routes", R"(["r1","R 2"])"}, {"table", "false"}}), "", ""},
        // A bad far stands at the model.
        {placed({{"far", R"("Crane")"}}), Q + ".model", modelRule},
        {placed({{"model", R"("a:b:c")"}}), Q + ".model", modelRule},
        {placed({{"model", ""}}), Q + ".model", "is missing (it's required)"},
        {placed({{"far", "1"}}), Q + ".far", "expected a string, found a number"},
        {placed({{"at", "[1,2,3]"}}), Q + ".at", "expected a point [x, y], found a list of 3"},
        {placed({{"at", "[5000000,0]"}, {"y", "-1000000"}, {"yaw", "99999"}}), "", ""},
        {placed({{"y", ""}}), Q + ".y", "is missing (it's required)"},
        {placed({{"y", R"("x")"}}), Q + ".y", "expected a number, found a string"},
        {placed({{"routes", "[1]"}}), Q + ".routes[0]", "expected a string, found a number"},
        {placed({{"table", "1"}}), Q + ".table", "expected true or false, found a number"},
        {placed({{"Far", R"("crane")"}}), Q + ".Far",
         "isn't a field of a placed model (model, far, routes, at, y, yaw, table)"},
        // In the order of reading.
        {placed({{"far", R"("Crane")"}, {"routes", "[1]"}}), Q + ".model", modelRule},
        {placed({{"at", ""}, {"y", ""}}), Q + ".at", "is missing (it's required)"},
    };
    rovantest::expectBookCases(cases, valueReader(&landmarkreading::placedModel, Q));
}

TEST(LandmarkBook, SiteRefusals) {
    const std::string S0 = "sites[0]";
    std::string seventeen = "{";
    for (int i = 0; i < 17; ++i)
        seventeen += (i ? "," : "") + inQuotes("p" + std::to_string(i)) + ":" + pathOf(2);
    seventeen += "}";
    const std::vector<BookCase> cases = {
        {site(), "", ""},
        {"[]", S0, notObject + "a list [ \u2026 ]"},
        {site({{"at", "[1000000,-1000000]"}}), "", ""},
        {site({{"at", "[1000000.5,0]"}}), S0 + ".at", "a point is within 1,000 km of the map's origin"},
        {site({{"at", "[0,-1000000.5]"}}), S0 + ".at", "a point is within 1,000 km of the map's origin"},
        {site({{"at", "[0,0,0]"}}), S0 + ".at", "expected a point [x, y], found a list of 3"},
        {site({{"kind", ""}}), S0 + ".kind", "is missing (it's required)"},
        // Kinds are looked up once the book's kinds are read.
        {site({{"kind", R"("No Such")"}}), "", ""},
        {site({{"y", "20000"}, {"lift", "-1000"}, {"yaw", "3600"}, {"height", "0"}}), "", ""},
        {site({{"y", "-20001"}}), S0, rangesRule},
        {site({{"lift", "1001"}}), S0, rangesRule},
        {site({{"yaw", "-3601"}}), S0, rangesRule},
        {site({{"height", "-0.5"}}), S0, rangesRule},
        {site({{"height", "2000.5"}}), S0, rangesRule},
        {site({{"y", "null"}, {"lift", "999"}, {"yaw", "-3600"}, {"height", "2000"}}), "", ""},
        {site({{"y", R"("high")"}}), S0 + ".y", "expected a number, found a string"},
        {site({{"routes", R"(["r1","R2"])"}}), S0 + ".routes", "routes are the map's routes' ids"},
        {site({{"routes", R"(["r1",2])"}}), S0 + ".routes[1]", "expected a string, found a number"},
        {site({{"paths", seventeen}}), S0 + ".paths", pathsRule},
        {site({{"paths", "[]"}}), S0 + ".paths", pathsRule},
        {site({{"paths", R"({"p":)" + pathOf(1) + "}"}}), S0 + ".paths.p", pathRule},
        {site({{"paths", R"({"p":)" + pathOf(4'096) + "}"}}), "", ""},
        {site({{"paths", R"({"p":)" + pathOf(4'097) + "}"}}), S0 + ".paths.p", pathRule},
        {site({{"paths", R"({"P":)" + pathOf(2) + "}"}}), S0 + ".paths.P", pathRule},
        {site({{"paths", R"({"p":[[0,0,0],[0,0,100001]]})"}}), S0 + ".paths.p", pathRule},
        {site({{"paths", R"({"p":[[100000,-100000,0],[0,0,0]]})"}}), "", ""},
        {site({{"paths", R"({"p":3})"}}), S0 + ".paths.p", "expected a list [ \u2026 ], found a number"},
        // A point's form is tested before the name and the length.
        {site({{"paths", R"({"P":[[1,2]]})"}}), S0 + ".paths.P[0]",
         "expected a point [x, y, height], found a list of 2"},
        // Paths in ascending order of name.
        {site({{"paths", R"({"b":[[0,0,0]],"a":[[0,0,0]]})"}}), S0 + ".paths.a", pathRule},
        {site({{"Kind", R"("tower")"}}), S0 + ".Kind",
         "isn't a field of a site (kind, at, y, lift, yaw, height, routes, paths)"},
        // In the order of reading: the ranges before the routes, the routes before the paths.
        {site({{"lift", "1001"}, {"routes", R"(["R"])"}}), S0, rangesRule},
        {site({{"routes", R"(["R"])"}, {"paths", "[]"}}), S0 + ".routes", "routes are the map's routes' ids"},
        {site({{"at", "[2000000,0]"}, {"y", "true"}}), S0 + ".at",
         "a point is within 1,000 km of the map's origin"},
    };
    rovantest::expectBookCases(cases, valueReader(&landmarkreading::site, S0));
}

TEST(LandmarkBook, SoundPiecesRead) {
    // A kind of "model" alone takes every default.
    const JSONValue bare = JSONValue::parse(R"({"model":"tower"})");
    LandmarkBook::Landmark expected;
    expected.model = "tower";
    EXPECT_EQ(landmarkreading::landmark(bare, K), expected);
    const JSONValue herd = JSONValue::parse(R"({"herd":"deer"})");
    const LandmarkBook::Landmark herdOnly = landmarkreading::landmark(herd, K);
    EXPECT_EQ(herdOnly.model, std::nullopt);
    EXPECT_EQ(herdOnly.herd, "deer");

    const JSONValue full = JSONValue::parse(kind({{"place", R"("building")"},
                                                  {"turn", R"({"sails":{"period":[10,20,30],"phase":0.25}})"},
                                                  {"footprint", "[[1,2,3,4]]"},
                                                  {"clearTrees", "2000"}}));
    const LandmarkBook::Landmark read = landmarkreading::landmark(full, K);
    EXPECT_EQ(read.place, LandmarkBook::Placing::building);
    EXPECT_EQ(read.from, "mill"); // kept, though the rule doesn't use it
    EXPECT_EQ(read.building, "hall");
    EXPECT_EQ(read.table, "base:table");
    EXPECT_EQ(read.fitted.at("r1"), std::vector<std::string>{"tower-r1"});
    EXPECT_EQ(read.footprint, (std::vector<LandmarkBook::Vec4>{{1, 2, 3, 4}}));
    EXPECT_EQ(read.clearTrees, 2000);
    ASSERT_EQ(read.signs.size(), 1u);
    ASSERT_TRUE(read.board);
    const LandmarkBook::Turn& sails = read.turn.at("sails");
    EXPECT_EQ(sails, (LandmarkBook::Turn{{10, 20, 30}, {0.25}, false, 1, 0}));
    EXPECT_EQ(sails.period(4), 20);
    EXPECT_EQ(sails.phase(7), 0.25);

    const JSONValue one = JSONValue::parse(R"({"period":12})");
    const LandmarkBook::Turn turn = landmarkreading::turn(one, T);
    EXPECT_EQ(turn, (LandmarkBook::Turn{{12}, {}, false, 1, 0}));
    EXPECT_EQ(turn.period(5), 12);
    EXPECT_EQ(turn.phase(5), 0);
    const JSONValue upright = JSONValue::parse(R"({"period":1,"axis":"y","direction":-1,"facing":-90})");
    EXPECT_EQ(landmarkreading::turn(upright, T), (LandmarkBook::Turn{{1}, {}, true, -1, -90}));

    const JSONValue signJSON = JSONValue::parse(sign({{"yaw", "45"}, {"routes", R"(["r1"])"}}));
    EXPECT_EQ(landmarkreading::sign(signJSON, S),
              (LandmarkBook::Sign{"plate", "Mill", {1, 2, 3}, 45, {2, 1}, {"r1"}}));

    using Slide = LandmarkBook::Board::Slide;
    const JSONValue boardJSON = JSONValue::parse(sixPictures(R"([5,"go","standing","here","billboard",0])"));
    const LandmarkBook::Board board = landmarkreading::board(boardJSON, B);
    EXPECT_EQ(board.pictures(), 6);
    EXPECT_EQ(board.program,
              (std::vector<Slide>{Slide::picture(5), Slide::of(Slide::Case::go),
                                  Slide::of(Slide::Case::standing), Slide::of(Slide::Case::here),
                                  Slide::of(Slide::Case::billboard), Slide::picture(0)}));
    EXPECT_NE(Slide::picture(0), Slide::picture(1));
    EXPECT_EQ(board.dwell, 4);
    EXPECT_EQ(board.range, 900);
    EXPECT_EQ(board.here, "");

    const JSONValue placedJSON = JSONValue::parse(placed());
    EXPECT_EQ(landmarkreading::placedModel(placedJSON, "placed[0]"),
              (LandmarkBook::Placed{"crane", std::nullopt, {}, {1, 2}, 3, 0, true}));

    const JSONValue siteJSON = JSONValue::parse(
        site({{"y", "5"}, {"routes", R"(["r1"])"}, {"paths", R"({"walk":[[1,2,3],[4,5,6],[0,0,0]]})"}}));
    EXPECT_EQ(landmarkreading::site(siteJSON, "sites[0]"),
              (LandmarkBook::Site{
                  "tower", {0, 0}, 5, 0, 0, 10, {"r1"}, {{"walk", {{1, 2, 3}, {4, 5, 6}, {0, 0, 0}}}}}));
}
