// The pieces of landmarks.json: number lists, signs, boards and their slides, a kind's every step
// in its order (each fault alone, then pairs of faults), turning parts, kind names, placed models
// and sites; then what sound pieces read as.
#include "RovanCore/Models/LandmarkBook.hpp"

#include "RovanCore/Models/LandmarkReading.hpp"
#include "VoverAvu/Support/Bytes.hpp"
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

// One message covers the style's form, the text's length and the number of routes, so the tests
// expect it at the sign's own path and not at a member's. A member of the wrong JSON type gets its
// own message and path instead.
const std::string signRule = "a sign's style is a name, its text 1\u201380 characters, up to 32 routes";
const std::string signKeys = "isn't a field of a sign (style, text, at, yaw, size, routes)";
// Both a list that is too long and a single bad name give this message, at the list's path. An
// element that isn't a string is named by its index instead.
const std::string texturesRule = "up to 16 pictures in textures/ (name.png)";
const std::string framesRule = "1\u20138 pictures to a texture";
const std::string slidesRule = "1\u201364 slides";
// This is for a slide that is neither a number nor one of the four words, including true, null and
// a nested list. A number outside the board's pictures gets a message with the range in it.
const std::string slideRule = "a picture's number, or go, standing, here or billboard";
// dwell and here share one rule, which is reported at dwell: a here of 41 characters is expected
// at the board's dwell path, even when dwell itself is absent.
const std::string dwellRule = "dwell is 0.5\u2013600 seconds, here up to 40 characters";
// The cases hold this to at most one colon and a lower-case form: "lib:tower" reads, while
// "a:b:c", "Tower" and the empty string don't.
const std::string modelRule = "a model is its name, or \"library:name\"";
// The names are matched with their case, so "Spot" and "faceaway" are refused with this message.
const std::string placeRule =
    "place is one of spot, faceRoad, faceAway, riverFront, facesRiver, ship, onRoad, building";
const std::string kindKeys =
    "isn't a field of a landmark (model, turn, fitted, table, herd, footprint, place, from, "
    "gap, side, building, margin, shift, river, footings, sight, clearTrees, skyscraper, "
    "cluster, signs, board)";
// A turn without a period gets this message too, not the general "is missing" one. For a list, one
// entry out of range refuses the whole list at the period's path.
const std::string periodRule = "period is seconds a turn, 0.5\u201386,400 (or a list of them)";
// The route's id, the length of the list and the form of each model name share this message, at
// the route's path. Whether the route and the models exist is left to the check.
const std::string fittedRule = "a route's id and 1\u201364 models";
// The four numbers share one message, which stands at the site's path, so it doesn't say which of
// them was out of range.
const std::string rangesRule =
    "y within 20 km, lift within 1,000 m, yaw -3600\u20133600 degrees, height 0\u20132,000 m";
// A bad name, too few or too many points and a coordinate out of range all give this at the path's
// own key. A point with the wrong number of coordinates is named by its index instead.
const std::string pathRule = "a path is a name and 2\u20134,096 points within 100 km";
// Expected both when paths isn't an object and when it holds more than 16.
const std::string pathsRule = "paths is { \"name\": [[x, y, z], \u2026] }, up to 16";
// Only the start of the message: each case appends the kind of value that was found, such as "a
// number".
const std::string notObject = "expected an object { \u2026 }, found ";

// The reader is handed this path and builds its own paths on it. The three constants below are
// made from it when the program starts, in the order they are written, so it has to stay above
// them.
const std::string kindKey = "landmarks.tower";
const std::string S = kindKey + ".signs[0]";
const std::string B = kindKey + ".board";
const std::string T = kindKey + ".turn.sails";

// Nothing is escaped, so the text must hold no quote, backslash or control character, or the JSON
// made from it breaks.
std::string inQuotes(const std::string& text) {
    return "\"" + text + "\"";
}

// `count` copies of a text, quoted.
std::string repeated(std::size_t count, const std::string& piece) {
    // The quotes go on once, around the whole run: three copies of a give "aaa", one JSON string
    // of three characters. The count is of pieces, so a piece of several code points makes a
    // longer text than the count says.
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += piece;
    return inQuotes(out);
}

// A sound sign with the given members replaced or added. Values are raw JSON, so a string carries
// its own quotes: the value "" leaves the member out, while R"("")" puts an empty JSON string
// there.
std::string sign(const Members& changes = {}) {
    return object({{"style", R"("plate")"}, {"text", R"("Mill")"}, {"at", "[1,2,3]"}, {"size", "[2,1]"}},
                  changes);
}

// There are no textures here, so there are no pictures either, and the default program uses words
// only. A case that wants picture numbers has to add textures, as sixPictures does.
std::string board(const Members& changes = {}) {
    return object({{"program", R"(["go","here"])"}, {"centre", "[0,0,0]"}}, changes);
}

// A board of two textures of three frames: pictures 0–5.
std::string sixPictures(const std::string& program) {
    // Pictures are textures times frames, 2 × 3 = 6, so 5 is the last number a program may use and
    // 6 the first that is refused.
    return board({{"textures", R"(["a.png","b.png"])"}, {"frames", "3"}, {"program", program}});
}

// The three members that a placed model can't do without; each case changes one or two of them, or
// adds an optional one.
std::string placed(const Members& changes = {}) {
    return object({{"model", R"("crane")"}, {"at", "[1,2]"}, {"y", "3"}}, changes);
}

// y is left out because a site may lack it: it then reads as no value, not as 0. A placed model,
// in contrast, must have its y.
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

// Starting from the full kind matters for the tests of order: with every member present, a step
// that ran too early or too late would show up against a fault in another member.
std::string kind(const Members& changes = {}) {
    return object(fullKind, changes);
}

// A path of `count` points.
std::string pathOf(std::size_t count) {
    // All the points are the same one, which the reader accepts, so that only the number of points
    // decides whether the path reads.
    return listOf(count, "[0,0,0]");
}

// One step of a reader: the changes that make it fail, and where and why it fails.
struct Step {
    // Merged into an otherwise sound object. The step works only if these changes alone make the
    // reader refuse it, since each one is first tried without any other.
    Members changes;
    // The full path from the document's root, not only the member's name: a fault can be reported
    // at another member or at the object as a whole.
    std::string path;
    std::string message;
};

// Each step's fault alone in the object `make` builds, then every pair of faults in different
// members, which must report the earlier step's.
template <class Make> std::vector<BookCase> stepsInOrder(const std::vector<Step>& steps, Make make) {
    // The order of the list is itself what is tested. For steps A, B and C it makes A, B, C alone
    // and then A+B, A+C and B+C, where the first of each pair is the one expected. Swapping two
    // entries that touch different members would turn round what their pair expects.
    std::vector<BookCase> cases;
    for (const Step& step : steps)
        cases.push_back({make(step.changes), step.path, step.message});
    // Starting later at first + 1 takes each pair once and never pairs a step with itself.
    for (std::size_t first = 0; first < steps.size(); ++first)
        for (std::size_t later = first + 1; later < steps.size(); ++later) {
            // The earlier step's changes go in first, so they are whole whatever the later step
            // brings.
            Members both = steps[first].changes;
            bool apart = true;
            // emplace leaves a key alone that is already there and says so in second. A pair that
            // changes the same member can't hold both faults, so it must not become a case.
            // emplace stands before the && so that it runs for each key, even after a clash.
            for (const auto& [key, value] : steps[later].changes)
                apart = both.emplace(key, value).second && apart;
            if (apart) cases.push_back({make(both), steps[first].path, steps[first].message});
        }
    return cases;
}

// count is captured by value because the reader is used after this function has returned. The list
// that numbers gives back is dropped: these cases look only at whether it refuses, and the values
// are compared apart from them.
auto numbersOf(std::size_t count) {
    return valueReader([count](const JSONValue& value,
                               const std::string& path) { LandmarkBook::numbers(value, path, count); },
                       "P");
}

} // namespace

TEST(LandmarkBook, Numbers) {
    // The length and the range of the values share one message, so 100,000 reads but -100,000.5 is
    // refused as "expected 3 numbers", though there are three. The limit itself is still allowed,
    // on both sides of zero.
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
    // The same rules with another count, which shows that the number in the message comes from the
    // argument. 1e300 is a valid double, so it is the range that refuses it.
    const std::vector<BookCase> two = {
        {"[100000,-100000]", "", ""},
        {"[100000.5,0]", "P", "expected 2 numbers"},
        {"[1e300,0]", "P", "expected 2 numbers"},
    };
    rovantest::expectBookCases(two, numbersOf(2));

    // The values come back in the file's order, with sign and fraction kept; 1.5, -2 and 3 have
    // exact doubles, so comparing with == is sound.
    const JSONValue list = JSONValue::parse("[1.5,-2,3]");
    EXPECT_EQ(LandmarkBook::numbers(list, "P", 3), (std::vector<double>{1.5, -2, 3}));
}

TEST(LandmarkBook, SignRefusals) {
    // A family emoji: five code points, one character.
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    // The text's length is counted in characters as a reader sees them: 80 families are 400 code
    // points and still pass, and one more is refused. Counting bytes or code points would refuse
    // the first. A null at counts as missing, while null routes are simply none.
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
    // S is given as the path under which the sign is read, so the expected paths above are built
    // on the same constant.
    rovantest::expectBookCases(cases, valueReader(&landmarkreading::sign, S));
}

TEST(LandmarkBook, BoardRefusals) {
    // A picture's number is held against textures times frames, so those two have to be read
    // before the program. Numbers and words fail differently: 6 of six pictures names the range,
    // 2.5 isn't whole, and "Go" or true gets the rule for slides. range has no limits, as the -5
    // shows, and here is counted in characters: 40 é are 80 bytes and pass.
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
    // The number at the end of a line is the step's place in the order of reading. model and from
    // stand here twice, once for the wrong type and once for a rule that is tested later. Step 16
    // works only because the full kind's place is faceAway: with another place, a kind without
    // from would read.
    const std::vector<Step> steps = {
        {{{"model", "1"}}, kindKey + ".model", "expected a string, found a number"},                // 2
        {{{"herd", "1"}}, kindKey + ".herd", "expected a string, found a number"},                  // 3
        {{{"model", R"("Tower")"}}, kindKey + ".model", modelRule},                                 // 4
        {{{"turn", "[]"}}, kindKey + ".turn", "turn is { \"part\": { \"period\": seconds } }"},     // 5
        {{{"fitted", "[]"}}, kindKey + ".fitted", "fitted is { \"route\": [\"model\", \u2026] }"},  // 6
        {{{"table", R"("a:b:c")"}}, kindKey + ".table", modelRule},                                 // 7
        {{{"footprint", "[[0,0,-1,1]]"}}, kindKey + ".footprint[0]", "half extents are 0 or more"}, // 8
        {{{"place", R"("faceaway")"}}, kindKey + ".place", placeRule},                              // 9
        {{{"from", "1"}}, kindKey + ".from", "expected a string, found a number"},                  // 10
        {{{"gap", R"("x")"}}, kindKey + ".gap", "expected a number, found a string"},               // 11
        {{{"side", "[1]"}}, kindKey + ".side", "expected 2 numbers"},                               // 12
        {{{"building", "1"}}, kindKey + ".building", "expected a string, found a number"},          // 13
        {{{"margin", "[1,2,3]"}}, kindKey + ".margin", "expected 2 numbers"},                       // 14
        {{{"shift", "true"}}, kindKey + ".shift", "expected a number, found true or false"},        // 15
        {{{"from", ""}}, kindKey + ".from", "faceAway needs the kind it turns from"},               // 16
        {{{"river", "1"}}, kindKey + ".river", "expected true or false, found a number"},           // 17
        {{{"footings", "1"}}, kindKey + ".footings", "expected true or false, found a number"},     // 18
        {{{"sight", "1"}}, kindKey + ".sight", "expected true or false, found a number"},           // 19
        {{{"clearTrees", "2000.5"}}, kindKey + ".clearTrees", "0\u20132,000 metres"},               // 20
        {{{"skyscraper", "1"}}, kindKey + ".skyscraper", "expected true or false, found a number"}, // 21
        {{{"cluster", "1"}}, kindKey + ".cluster", "expected true or false, found a number"},       // 22
        {{{"signs", "[1]"}}, kindKey + ".signs[0]", notObject + "a number"},                        // 23
        {{{"board", "1"}}, kindKey + ".board", notObject + "a number"},                             // 24
        {{{"Model", R"("tower")"}}, kindKey + ".Model", kindKeys},                                  // 25
    };
    // Step 1, a kind that isn't an object, can't be joined with a fault in a member, so it stands
    // outside the list. The sound kind comes first: if it were refused, the cases built on it
    // would mean little.
    std::vector<BookCase> cases = {{kind(), "", ""}, {"[]", kindKey, notObject + "a list [ \u2026 ]"}}; // 1
    // 24 steps alone, and 24 × 23 / 2 = 276 pairs, less the two that share a member (model with
    // model, from with from), make 298 cases.
    const std::vector<BookCase> inOrder = stepsInOrder(steps, kind);
    cases.insert(cases.end(), inOrder.begin(), inOrder.end());
    rovantest::expectBookCases(cases, valueReader(&landmarkreading::landmark, kindKey));
}

TEST(LandmarkBook, KindRefusals) {
    // Small kinds written out, so that each rule is seen without other members around it. A null
    // member counts as absent, so a null model beside a null herd is refused like an empty kind.
    // In fitted, r1's wrong element is reported before r2's empty list, though r2 is written
    // first. A place of building needs the member building, and faceAway needs from, but from
    // without faceAway is fine.
    const std::vector<BookCase> cases = {
        {R"({"model":"tower"})", "", ""},
        {R"({"herd":"deer"})", "", ""},
        {"{}", kindKey + ".model", "a landmark is a model (or a herd)"},
        {R"({"model":null,"herd":null})", kindKey + ".model", "a landmark is a model (or a herd)"},
        {R"({"model":"a:b:c"})", kindKey + ".model", modelRule},
        {R"({"model":""})", kindKey + ".model", modelRule},
        {R"({"model":"lib:tower"})", "", ""},
        {R"({"model":"tower","herd":"Deer"})", kindKey + ".herd", "a herd is the base's herd's name"},
        {R"({"herd":"Deer"})", kindKey + ".herd", "a herd is the base's herd's name"},
        {R"({"model":"tower","turn":null,"fitted":null,"board":null})", "", ""},
        // Turning parts and fitted routes in ascending order of key.
        {R"({"model":"tower","turn":{"b":{"period":0.1},"a":{"period":0.2}}})", kindKey + ".turn.a.period",
         periodRule},
        {R"({"model":"tower","turn":{"any name at all":{"period":1}}})", "", ""},
        {R"({"model":"tower","fitted":{"r2":[],"r1":["x",1]}})", kindKey + ".fitted.r1[1]",
         "expected a string, found a number"},
        {R"({"model":"tower","fitted":{"r1":[]}})", kindKey + ".fitted.r1", fittedRule},
        {R"({"model":"tower","fitted":{"R1":["x"]}})", kindKey + ".fitted.R1", fittedRule},
        {R"({"model":"tower","fitted":{"r1":["x","base:y"]}})", "", ""},
        {R"({"model":"tower","fitted":{"r1":["x:y:z"]}})", kindKey + ".fitted.r1", fittedRule},
        {R"({"model":"tower","fitted":{"r1":)" + listOf(64, R"("x")") + "}}", "", ""},
        {R"({"model":"tower","fitted":{"r1":)" + listOf(65, R"("x")") + "}}", kindKey + ".fitted.r1",
         fittedRule},
        {R"({"model":"tower","fitted":{"r1":"x"}})", kindKey + ".fitted.r1",
         "expected a list [ \u2026 ], found a string"},
        {R"({"model":"tower","footprint":[[0,0,1,2],[5,5,0,0]]})", "", ""},
        {R"({"model":"tower","footprint":[[0,0,1,2],[0,0,1,-2]]})", kindKey + ".footprint[1]",
         "half extents are 0 or more"},
        {R"({"model":"tower","footprint":[[0,0,1]]})", kindKey + ".footprint[0]", "expected 4 numbers"},
        {R"({"model":"tower","place":"building"})", kindKey + ".building",
         "building needs the map's building's name"},
        {R"({"model":"tower","place":"building","building":"town hall"})", "", ""},
        {R"({"model":"tower","place":"faceAway"})", kindKey + ".from",
         "faceAway needs the kind it turns from"},
        {R"({"model":"tower","from":"mill"})", "", ""},
        {R"({"model":"tower","place":"Spot"})", kindKey + ".place", placeRule},
        {R"({"model":"tower","clearTrees":2000})", "", ""},
        {R"({"model":"tower","clearTrees":-1})", kindKey + ".clearTrees", "0\u20132,000 metres"},
        {R"({"model":"tower","signs":[)" + sign() + "," + sign({{"text", R"("")"}}) + "]}",
         kindKey + ".signs[1]", signRule},
        {R"({"model":"tower","board":{"program":[]}})", B + ".program", slidesRule},
    };
    rovantest::expectBookCases(cases, valueReader(&landmarkreading::landmark, kindKey));
}

TEST(LandmarkBook, TurnRefusals) {
    // period and phase each take one number or a list of 1 to 64. Anything that is neither a
    // number nor a list, such as "12", is told that a list was expected. The ends of each range
    // are allowed: 0.5 and 86,400 for the period, 0 and 1 for the phase, 360 either way for
    // facing. direction must be 1 or -1, so 0.5 fails though it lies between them.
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
    // The length may be 1 to 64, a hyphen may stand first, and capitals are allowed, unlike in a
    // model's name. The ö is a letter but not an ASCII one, so it is refused.
    const std::vector<std::pair<std::string, bool>> names = {
        {"tower", true},    {"Tower-2", true},
        {"-x", true},       {std::string(64, 'a'), true},
        {"", false},        {std::string(65, 'a'), false},
        {"tower_1", false}, {"tower 1", false},
        {"tower.1", false}, {"t\u00f6wer", false},
    };
    // The name is added to the message because the loop runs them all from one line, which alone
    // wouldn't tell which name failed.
    for (const auto& [name, valid] : names)
        EXPECT_EQ(LandmarkBook::isKind(name), valid) << name;
}

TEST(LandmarkBook, Placings) {
    // Each placing must come back from its own written name. This catches a name that two placings
    // share and one that the lookup doesn't know, and a new placing is covered once it is in
    // allPlacings.
    for (const LandmarkBook::Placing placing : LandmarkBook::allPlacings)
        EXPECT_EQ(LandmarkBook::placing(LandmarkBook::rawValue(placing)), placing);
    // The round trip would pass with any set of distinct names, so one spelling is pinned here as
    // the file has to write it.
    EXPECT_EQ(LandmarkBook::rawValue(LandmarkBook::Placing::facesRiver), "facesRiver");
    // An unknown name gives no value instead of some default, which lets the kind's reader refuse
    // it with the rule for place. Case counts here too.
    EXPECT_EQ(LandmarkBook::placing("faceaway"), std::nullopt);
    EXPECT_EQ(LandmarkBook::placing(""), std::nullopt);
}

TEST(LandmarkBook, PlacedRefusals) {
    // The list's name and index are part of the path, as a placed model has no name of its own.
    const std::string Q = "placed[0]";
    // The form of far is tested together with the model's, hence a bad far is reported at model,
    // but a far that isn't a string is reported at far. Route ids are taken as written here, so "R
    // 2" reads. The point, y and yaw have no range: 5,000,000 m reads here, while a site is held
    // to 1,000 km.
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
    // Seventeen paths, p0 to p16, one more than a site may have. Each has two points and a good
    // name, so that the number of paths is the only thing to refuse.
    std::string seventeen = "{";
    // The comma goes before each entry but the first, since JSON allows none at the end.
    for (int i = 0; i < 17; ++i)
        seventeen += (i ? "," : "") + inQuotes("p" + std::to_string(i)) + ":" + pathOf(2);
    seventeen += "}";
    // The limits themselves read (y 20,000, yaw 3,600, height 0 and 2,000), and the next value
    // past them is refused at the site's path. Unlike a placed model's, a site's routes must have
    // the form of an id, so "R2" is refused. The kind is only read as a string here, which is why
    // "No Such" passes.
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
    // Only the model is set, so the comparison holds each other member to its default. A new
    // member with a default is covered here without a change, as long as the type's == looks at
    // it.
    LandmarkBook::Landmark expected;
    expected.model = "tower";
    EXPECT_EQ(landmarkreading::landmark(bare, kindKey), expected);
    const JSONValue herd = JSONValue::parse(R"({"herd":"deer"})");
    const LandmarkBook::Landmark herdOnly = landmarkreading::landmark(herd, kindKey);
    // A kind with a herd alone has no model at all, which is not the same as an empty name. A site
    // needs a kind with a model, so the difference decides whether one may stand on this kind.
    EXPECT_EQ(herdOnly.model, std::nullopt);
    EXPECT_EQ(herdOnly.herd, "deer");

    // place is changed to building, which the full kind can satisfy because it has a building
    // already. The other members are those that the lines below compare.
    const JSONValue full = JSONValue::parse(kind({{"place", R"("building")"},
                                                  {"turn", R"({"sails":{"period":[10,20,30],"phase":0.25}})"},
                                                  {"footprint", "[[1,2,3,4]]"},
                                                  {"clearTrees", "2000"}}));
    const LandmarkBook::Landmark read = landmarkreading::landmark(full, kindKey);
    EXPECT_EQ(read.place, LandmarkBook::Placing::building);
    EXPECT_EQ(read.from, "mill"); // kept, though the rule doesn't use it
    EXPECT_EQ(read.building, "hall");
    EXPECT_EQ(read.table, "base:table");
    EXPECT_EQ(read.fitted.at("r1"), std::vector<std::string>{"tower-r1"});
    EXPECT_EQ(read.footprint, (std::vector<LandmarkBook::Vec4>{{1, 2, 3, 4}}));
    EXPECT_EQ(read.clearTrees, 2000);
    // ASSERT and not EXPECT: a test that lacks its sign or board ends here.
    ASSERT_EQ(read.signs.size(), 1u);
    ASSERT_TRUE(read.board);
    const LandmarkBook::Turn& sails = read.turn.at("sails");
    // The fields are the periods, the phases, whether the axis is upright, the direction and the
    // facing. A phase written as one number reads as a list of one.
    EXPECT_EQ(sails, (LandmarkBook::Turn{{10, 20, 30}, {0.25}, false, 1, 0}));
    // An index past the end goes round the list: of three periods, 4 takes entry 4 mod 3 = 1,
    // which is 20. A list of one gives its value for any index, as the phase below does for 7.
    EXPECT_EQ(sails.period(4), 20);
    EXPECT_EQ(sails.phase(7), 0.25);

    const JSONValue one = JSONValue::parse(R"({"period":12})");
    const LandmarkBook::Turn turn = landmarkreading::turn(one, T);
    // Without a phase the list stays empty and isn't filled with a 0.
    EXPECT_EQ(turn, (LandmarkBook::Turn{{12}, {}, false, 1, 0}));
    EXPECT_EQ(turn.period(5), 12);
    // The empty list has to be handled apart, since there is no entry to go round to; the phase is
    // then 0.
    EXPECT_EQ(turn.phase(5), 0);
    const JSONValue upright = JSONValue::parse(R"({"period":1,"axis":"y","direction":-1,"facing":-90})");
    // The axis is kept as a flag, true for "y" and false for "z" or none, so the two cases above
    // have false in that place.
    EXPECT_EQ(landmarkreading::turn(upright, T), (LandmarkBook::Turn{{1}, {}, true, -1, -90}));

    const JSONValue signJSON = JSONValue::parse(sign({{"yaw", "45"}, {"routes", R"(["r1"])"}}));
    // The fields stand in the order style, text, at, yaw, size, routes. at has three numbers and
    // size two, so mixing those two up wouldn't go unseen.
    EXPECT_EQ(landmarkreading::sign(signJSON, S),
              (LandmarkBook::Sign{"plate", "Mill", {1, 2, 3}, 45, {2, 1}, {"r1"}}));

    using Slide = LandmarkBook::Board::Slide;
    // The first and the last slide are pictures 5 and 0, the two ends of the range, with each of
    // the words between them. The program has to keep the file's order.
    const JSONValue boardJSON = JSONValue::parse(sixPictures(R"([5,"go","standing","here","billboard",0])"));
    const LandmarkBook::Board board = landmarkreading::board(boardJSON, B);
    // Two textures of three frames each. The count is worked out from both, so it changes when
    // either does.
    EXPECT_EQ(board.pictures(), 6);
    EXPECT_EQ(board.program,
              (std::vector<Slide>{Slide::picture(5), Slide::of(Slide::Case::go),
                                  Slide::of(Slide::Case::standing), Slide::of(Slide::Case::here),
                                  Slide::of(Slide::Case::billboard), Slide::picture(0)}));
    // Two pictures are equal only if their numbers are. A comparison of the case alone would pass
    // the list above even if the numbers had been read wrong.
    EXPECT_NE(Slide::picture(0), Slide::picture(1));
    // The defaults of a board that names none of the three: a dwell of 4 seconds, a range of 900
    // and no text for here.
    EXPECT_EQ(board.dwell, 4);
    EXPECT_EQ(board.range, 900);
    EXPECT_EQ(board.here, "");

    const JSONValue placedJSON = JSONValue::parse(placed());
    // Without its optional members a placed model has no far, no routes, a yaw of 0 and table
    // true. That last default matters: leaving table out is not the same as writing false.
    EXPECT_EQ(landmarkreading::placedModel(placedJSON, "placed[0]"),
              (LandmarkBook::Placed{"crane", std::nullopt, {}, {1, 2}, 3, 0, true}));

    const JSONValue siteJSON = JSONValue::parse(
        site({{"y", "5"}, {"routes", R"(["r1"])"}, {"paths", R"({"walk":[[1,2,3],[4,5,6],[0,0,0]]})"}}));
    // y is kept as written, lift and yaw default to 0 and height to 10. The path keeps its points
    // in the file's order, each as x, y and height.
    EXPECT_EQ(landmarkreading::site(siteJSON, "sites[0]"),
              (LandmarkBook::Site{
                  "tower", {0, 0}, 5, 0, 0, 10, {"r1"}, {{"walk", {{1, 2, 3}, {4, 5, 6}, {0, 0, 0}}}}}));
}

namespace {

// The number of boats and the form of a name share this message, at the list's path. An element
// that isn't a string is named by its index.
const std::string boatsRule = "up to 64 models, each its name or \"library:name\"";
const std::string topKeys =
    "isn't a field of landmarks.json (landmarks, boats, avenue, heights, placed, sites)";
// Expected at the path of the bad name itself, so an empty name gives the path "landmarks." with
// nothing after the dot.
const std::string kindName = "a kind is 1\u201364 letters, digits and hyphens";

// A book of `members` beside "landmarks", which holds the kind tower (a model) and the herd deer.
std::string book(const Members& members = {}) {
    // The two kinds differ on purpose: a site may name tower but not deer, which has only a herd,
    // while an avenue may run to either. A case may also replace landmarks as a whole.
    return object({{"landmarks", R"({"tower":{"model":"tower"},"deer":{"herd":"deer"}})"}}, members);
}

// Drops the book that read returns, so that the function has the plain shape the helpers call;
// these tests look only at the refusal.
void readBook(std::string_view json) {
    LandmarkBook::read(json);
}

} // namespace

TEST(LandmarkBook, BookRefusals) {
    const std::string avenueKeys = "isn't a field of the avenue (from, to, start, end)";
    const std::string heightsKeys = "isn't a field of the heights (cap, share, cluster, skyscraper)";
    // Sound heights with all four members. The cases that leave one out or spoil one write the
    // object out again, since each of the four is required.
    const std::string heights = R"({"cap":300,"share":0.2,"cluster":[1,2],"skyscraper":[3,4]})";
    // Exactly the greatest number allowed. One case below cuts off the closing bracket and appends
    // a 1, which makes element 4096 both one too many and of the wrong type.
    const std::string manyPlaced = listOf(4'096, placed());
    // The limits of the lists are tried at the last number allowed and at the one after it. An
    // avenue may name kinds that don't exist, but a site may not: its kind must be in the book and
    // have a model, so deer, mill and a book without kinds are all refused. Kind names are
    // compared by bytes, so "Zeta" is read before "alpha", and "a_" before "b".
    const std::vector<BookCase> cases = {
        {"{}", "landmarks", "is missing (it's required)"},
        {R"({"landmarks":{}})", "", ""},
        {R"({"landmarks":null})", "landmarks", "is missing (it's required)"},
        {R"({"landmarks":[]})", "landmarks", "expected { \"kind\": { \u2026 } }"},
        {"[]", "", notObject + "a list [ \u2026 ]"},
        {book(), "", ""},
        {book({{"boats", listOf(64, R"("boat")")}}), "", ""},
        {book({{"boats", listOf(65, R"("boat")")}}), "boats", boatsRule},
        {book({{"boats", R"(["base:boat"])"}}), "", ""},
        {book({{"boats", R"(["a:b:c"])"}}), "boats", boatsRule},
        {book({{"boats", R"([""])"}}), "boats", boatsRule},
        {book({{"boats", R"(["boat",1])"}}), "boats[1]", "expected a string, found a number"},
        {book({{"avenue", R"({"from":"tower","to":"tower","start":-5,"end":1e9})"}}), "", ""},
        {book({{"avenue", R"({"from":"tower"})"}}), "avenue.to", "is missing (it's required)"},
        {book({{"avenue", R"({"from":"tower","to":"tower","width":3})"}}), "avenue.width", avenueKeys},
        // The check warns of kinds that don't exist.
        {book({{"avenue", R"({"from":"nowhere","to":"else"})"}}), "", ""},
        {book({{"avenue", "[]"}}), "avenue", notObject + "a list [ \u2026 ]"},
        {book({{"heights", heights}}), "", ""},
        {book({{"heights", R"({"cap":300,"cluster":[1,2],"skyscraper":[3,4]})"}}), "heights.share",
         "is missing (it's required)"},
        {book({{"heights", R"({"cap":300,"share":0.2,"cluster":[1,2,3],"skyscraper":[3,4]})"}}),
         "heights.cluster", "expected 2 numbers"},
        {book({{"heights", R"({"cap":300,"share":0.2,"cluster":[1,2],"skyscraper":[3,100001]})"}}),
         "heights.skyscraper", "expected 2 numbers"},
        {book({{"heights", R"({"cap":300,"share":0.2,"cluster":[1,2],"skyscraper":[3,4],"max":1})"}}),
         "heights.max", heightsKeys},
        {book({{"placed", manyPlaced}}), "", ""},
        {book({{"placed", listOf(4'097, placed())}}), "placed", "up to 4,096 placed models"},
        // An element's fault comes before the count.
        {book({{"placed", manyPlaced.substr(0, manyPlaced.size() - 1) + ",1]"}}), "placed[4096]",
         notObject + "a number"},
        {book({{"sites", listOf(1'024, site())}}), "", ""},
        {book({{"sites", listOf(1'025, site())}}), "sites", "up to 1,024 sites"},
        {book({{"Landmarks", "{}"}}), "Landmarks", topKeys},
        {R"({"landmarks":{"tower":{}},"Landmarks":{}})", "Landmarks", topKeys},
        {R"({"landmarks":{"tower_1":{"model":"tower"}}})", "landmarks.tower_1", kindName},
        {R"({"landmarks":{"Tower-1":{"model":"tower"}}})", "", ""},
        {R"({"landmarks":{"":{"model":"tower"}}})", "landmarks.", kindName},
        // Kinds in ascending byte order: capitals before lower case.
        {R"({"landmarks":{"alpha":{},"Zeta":{}}})", "landmarks.Zeta.model",
         "a landmark is a model (or a herd)"},
        {R"({"landmarks":{"b":{},"a_":{}}})", "landmarks.a_", kindName},
        {book({{"sites", "[" + site() + "," + site({{"kind", R"("deer")"}}) + "]"}}), "sites[1].kind",
         "\u201cdeer\u201d isn't a kind of the book's landmarks with a model"},
        {book({{"sites", "[" + site({{"kind", R"("mill")"}}) + "]"}}), "sites[0].kind",
         "\u201cmill\u201d isn't a kind of the book's landmarks with a model"},
        {R"({"landmarks":{},"sites":[)" + site() + "]}", "sites[0].kind",
         "\u201ctower\u201d isn't a kind of the book's landmarks with a model"},
        // Every fault of a kind comes before a site whose kind is missing.
        {R"({"landmarks":{"x":{}},"sites":[)" + site() + "]}", "landmarks.x.model",
         "a landmark is a model (or a herd)"},
    };
    rovantest::expectBookCases(cases, readBook);
}

// Each top-level step fails alone; then every pair of faults reports the one of the earlier step.
TEST(LandmarkBook, BookStepsInOrder) {
    // landmarks and sites are each gone through in more than one step. First landmarks is tested
    // for being an object, then the other members and unknown keys are read, then the kinds
    // themselves, and last the sites' kinds, which can be looked up only once the kinds are known.
    // Thus a bad boats is reported before a bad kind name.
    const std::vector<Step> steps = {
        {{{"landmarks", "[]"}}, "landmarks", "expected { \"kind\": { \u2026 } }"},
        {{{"boats", R"(["a:b:c"])"}}, "boats", boatsRule},
        {{{"avenue", R"({"from":"tower"})"}}, "avenue.to", "is missing (it's required)"},
        {{{"heights", "{}"}}, "heights.cluster", "is missing (it's required)"},
        {{{"placed", "[" + placed({{"model", R"("a:b:c")"}}) + "]"}}, "placed[0].model", modelRule},
        {{{"sites", "[" + site({{"lift", "5000"}}) + "]"}}, "sites[0]", rangesRule},
        {{{"Sites", "[]"}}, "Sites", topKeys},
        {{{"landmarks", R"({"tower_1":{}})"}}, "landmarks.tower_1", kindName},
        {{{"landmarks", R"({"tower":{"model":"Tower"}})"}}, "landmarks.tower.model", modelRule},
        {{{"sites", "[" + site({{"kind", R"("mill")"}}) + "]"}},
         "sites[0].kind",
         "\u201cmill\u201d isn't a kind of the book's landmarks with a model"},
    };
    // Ten steps give 45 pairs. Three pairs share landmarks and one shares sites, so 41 are left
    // beside the ten single faults.
    rovantest::expectBookCases(stepsInOrder(steps, book), readBook);
}

TEST(LandmarkBook, BookLimits) {
    // The cap is tested before the bytes are looked at.
    const std::string over(1'048'577, '[');
    // The part before the bar is the path, which is empty: the size belongs to the file and not to
    // a member.
    EXPECT_EQ(rovantest::bookOutcome(readBook, over), " | landmarks.json is over 1 MB");
    std::string exact = book();
    // Filled up with spaces, which JSON allows after the value, to exactly 1,048,576 bytes. The
    // limit itself is still allowed.
    exact += std::string(1'048'576 - exact.size(), ' ');
    EXPECT_EQ(rovantest::bookOutcome(readBook, exact), "ok");

    // Past a parse limit the parser's own message stands at the empty path.
    const std::string deep = R"({"landmarks":{},"x":[[[[[[[[1]]]]]]]]})";
    // The text is 257 characters long and stands in a member that the book doesn't know. The
    // parser has to stop at it before the keys are looked at.
    const std::string longString = R"({"landmarks":{},"x":")" + std::string(257, 'a') + "\"}";
    // The list alone has 50,000 values, and the objects around it add to the count. The file stays
    // far below 1 MB, so the cap on size isn't what refuses it.
    const std::string values = R"({"landmarks":{},"x":)" + listOf(50'000, "1") + "}";
    for (const std::string& json : {deep, longString, values}) {
        const std::string outcome = rovantest::bookOutcome(readBook, json);
        // Only the start is compared: the column depends on where the parser gives up, which isn't
        // what this test is about.
        EXPECT_TRUE(outcome.starts_with(" | line 1, column ")) << outcome;
    }
    // The counterpart: with fewer brackets the same member x gets through the parser, and it is
    // the unknown key that is refused. This shows that the three texts above fail by the parser's
    // limits.
    EXPECT_EQ(rovantest::bookOutcome(readBook, R"({"landmarks":{},"x":[[[[[[1]]]]]]})"), "x | " + topKeys);
}

TEST(LandmarkBook, SoundBookReads) {
    // Each top-level member is present once and sound, so that the comparison below covers all
    // six.
    const LandmarkBook read = LandmarkBook::read(object({
        {"landmarks", R"({"tower":{"model":"tower"},"deer":{"herd":"deer"}})"},
        {"boats", R"(["boat","base:yacht"])"},
        {"avenue", R"({"from":"tower","to":"deer"})"},
        {"heights", R"({"cap":300,"share":0.25,"cluster":[1,2],"skyscraper":[3,4]})"},
        {"placed", "[" + placed() + "]"},
        {"sites", "[" + site() + "]"},
    }));
    LandmarkBook::Landmark tower;
    tower.model = "tower";
    LandmarkBook::Landmark deer;
    deer.herd = "deer";
    // The constructor takes the kinds and the boats; the two lines after it make sure that the
    // rest starts out absent or empty before it is filled in.
    LandmarkBook expected({{"tower", tower}, {"deer", deer}}, {"boat", "base:yacht"});
    EXPECT_EQ(expected.avenue, std::nullopt);
    EXPECT_TRUE(expected.placed.empty() && expected.sites.empty());
    // The file gives no start or end for the avenue, so both are 0.
    expected.avenue = LandmarkBook::Avenue{"tower", "deer", 0, 0};
    // Cap, share, cluster and skyscraper, in that order. 0.25 has an exact double, so == is sound.
    expected.heights = LandmarkBook::Heights{300, 0.25, {1, 2}, {3, 4}};
    expected.placed = {LandmarkBook::Placed{"crane", std::nullopt, {}, {1, 2}, 3, 0, true}};
    // The site has no y, which reads as no value; lift and yaw are 0 and the height 10.
    expected.sites = {LandmarkBook::Site{"tower", {0, 0}, std::nullopt, 0, 0, 10, {}, {}}};
    EXPECT_EQ(read, expected);
    // Null members count as absent.
    EXPECT_EQ(LandmarkBook::read(
                  R"({"landmarks":{},"boats":null,"avenue":null,"heights":null,"placed":null,"sites":null})"),
              LandmarkBook{});
}

namespace {

// The names that the map has, which the check holds the book's references against. Each member may
// be left out, so a case names only the sets that matter to it.
struct CheckArgs {
    LandmarkBook::Names models;
    LandmarkBook::Names textures;
    LandmarkBook::Names routes;
    // An empty set means that there is a sign kit without styles; no value means that there is no
    // kit. The check tells them apart: the first is an error at each sign's style, the second at
    // the sign itself.
    std::optional<LandmarkBook::Names> signStyles = LandmarkBook::Names{};
};

// The findings as "error path | message" (or "warning ...").
std::vector<std::string> checkOf(const std::string& json, const CheckArgs& args) {
    // The check takes bytes and reads the book itself, so a file that doesn't read also comes out
    // as a finding here and not as a refusal.
    const LandmarkBook::Checked checked =
        LandmarkBook::check(voveravu::view(json), args.models, args.textures, args.routes, args.signStyles);
    std::vector<std::string> out;
    // The order of the issues is kept, because the tests compare whole lists. The issue's path
    // already starts with the file's name.
    for (const MapIssue& issue : checked.issues)
        out.push_back((issue.isError() ? "error " : "warning ") + issue.path + " | " + issue.message);
    return out;
}

// The same text is expected for a kind's model and table, fitted models, boats, and a placed model
// with its far. Only the path tells them apart.
std::string missingModel(const std::string& ref) {
    return "\u201c" + ref + "\u201d isn't in models/ (or a library's, \"library:name\")";
}

std::string missingRoute(const std::string& id) {
    return "\u201c" + id + "\u201d isn't one of the map's routes";
}

const std::string noKit = "a sign needs the map's sign kit, signs.json, which isn't there";

} // namespace

TEST(LandmarkBook, CheckOrder) {
    // One of every finding, each list out of order where the order could slip.
    const std::string kinds = R"({
        "alpha": {"model": "a", "table": "t", "place": "faceAway", "from": "nowhere",
                  "fitted": {"r9": ["f1", "lib:f2", "f3"], "r1": ["ok"], "r5": ["f4"]},
                  "signs": [)" +
                              sign({{"routes", R"(["r1","x2","x3"])"}, {"style", R"("gone")"}}) + "," +
                              sign() + R"(],
                  "board": )" +
                              board({{"textures", R"(["b.png","a.png","c.png"])"}}) +
                              R"(},
        "Zeta": {"model": "z"},
        "-x": {"model": "lib:x", "table": "t2"},
        "9": {"herd": "deer", "place": "faceAway", "from": "alpha"}
    })";
    // The avenue names two kinds that don't exist and the second placed model is a known one, so
    // both findings and silence are seen.
    const std::string json = object({
        {"landmarks", kinds},
        {"boats", R"(["boat","ok","base:b","boat2"])"},
        {"avenue", R"({"from":"nope","to":"nada"})"},
        {"placed", "[" + placed({{"far", R"("far")"}, {"routes", R"(["r1","p1"])"}}) + "," +
                       placed({{"model", R"("ok")"}}) + "]"},
        {"sites", "[" + site({{"kind", R"("alpha")"}, {"routes", R"(["s1","r1","s2"])"}}) + "]"},
    });
    // Only one name of each sort is known. The names with a library, such as "lib:f2" and
    // "base:b", are in none of these sets and still give no finding.
    const CheckArgs args{
        .models = {"ok"}, .textures = {"a.png"}, .routes = {"r1"}, .signStyles = {{"plate"}}};
    // The severity and the file's name are part of each line, so an error that turned into a
    // warning would fail the comparison.
    const std::string L = "error landmarks.json landmarks.";
    const std::string A = L + "alpha.";
    const std::string never = " isn't one of the book's landmarks, so the avenue is never ridden";
    // Kinds come in byte order: "-x", "9", "Zeta", "alpha". Kind 9 gives nothing, as its from
    // exists and its herd isn't looked up. Within alpha come the model, table, fitted routes,
    // from, signs and board. The fitted routes are sorted (r5 before r9, though the file has r9
    // first), while models, textures and route lists keep the file's order. A missing fitted route
    // is reported before its models.
    EXPECT_EQ(checkOf(json, args),
              (std::vector<std::string>{
                  L + "-x.table | " + missingModel("t2"),
                  L + "Zeta.model | " + missingModel("z"),
                  A + "model | " + missingModel("a"),
                  A + "table | " + missingModel("t"),
                  A + "fitted | " + missingRoute("r5"),
                  A + "fitted.r5 | " + missingModel("f4"),
                  A + "fitted | " + missingRoute("r9"),
                  A + "fitted.r9 | " + missingModel("f1"),
                  A + "fitted.r9 | " + missingModel("f3"),
                  A + "from | \u201cnowhere\u201d isn't one of the book's landmarks",
                  A + "signs[0].routes | " + missingRoute("x2"),
                  A + "signs[0].routes | " + missingRoute("x3"),
                  A + "signs[0].style | \u201cgone\u201d isn't one of signs.json's styles",
                  A + "board.textures | \u201cb.png\u201d isn't in textures/",
                  A + "board.textures | \u201cc.png\u201d isn't in textures/",
                  "error landmarks.json boats[0] | " + missingModel("boat"),
                  "error landmarks.json boats[3] | " + missingModel("boat2"),
                  "warning landmarks.json avenue.from | \u201cnope\u201d" + never,
                  "warning landmarks.json avenue.to | \u201cnada\u201d" + never,
                  "error landmarks.json placed[0].model | " + missingModel("crane"),
                  "error landmarks.json placed[0].far | " + missingModel("far"),
                  "error landmarks.json placed[0].routes | " + missingRoute("p1"),
                  "error landmarks.json sites[0].routes | " + missingRoute("s1"),
                  "error landmarks.json sites[0].routes | " + missingRoute("s2"),
              }));
    // The book comes back with its issues.
    const LandmarkBook::Checked checked =
        LandmarkBook::check(voveravu::view(json), args.models, args.textures, args.routes, args.signStyles);
    // Findings don't change the book: with all these errors, it equals what read alone gives.
    EXPECT_EQ(checked.book, LandmarkBook::read(json));
}

TEST(LandmarkBook, CheckCases) {
    using Issues = std::vector<std::string>;
    const std::string T = "error landmarks.json landmarks.tower.";
    // A book with the one kind tower and nothing else, so that a finding can only come from the
    // members given here.
    const auto tower = [](const Members& changes) {
        return object({{"landmarks", "{\"tower\":" + object({{"model", R"("tower")"}}, changes) + "}"}});
    };
    const CheckArgs sound{.models = {"tower"}};

    // A file that doesn't read is one error and no book.
    std::string over = book();
    // One byte over the cap. The book is sound apart from the spaces, so the size is the only
    // thing to find.
    over += std::string(1'048'577 - over.size(), ' ');
    // There is no member to point at, so the path is the file's name alone.
    EXPECT_EQ(checkOf(over, sound), Issues{"error landmarks.json | landmarks.json is over 1 MB"});
    const std::string badTable = tower({{"table", R"("Table")"}});
    // The reader's own path and message are passed on, with the file's name in front. tower's
    // model is known here, but nothing is looked up anyway, as there is no book.
    EXPECT_EQ(checkOf(badTable, sound), Issues{T + "table | " + modelRule});
    // A caller has to test for the book before it uses it; an issue alone doesn't mean it is
    // absent, since missing models leave it in place.
    EXPECT_FALSE(LandmarkBook::check(voveravu::view(badTable), {}, {}, {}, {}).book);

    EXPECT_EQ(checkOf(tower({}), sound), Issues{});
    // No models are known at all, and the name with a library still passes: the check doesn't look
    // such a name up.
    EXPECT_EQ(checkOf(tower({{"model", R"("lib:tower")"}}), {}), Issues{});
    EXPECT_EQ(checkOf(tower({}), {}), Issues{T + "model | " + missingModel("tower")});
    // The whole name has to match. The known "tower" doesn't cover "tower-red", though it starts
    // the same.
    EXPECT_EQ(checkOf(tower({{"model", R"("tower-red")"}}), sound),
              Issues{T + "model | " + missingModel("tower-red")});

    // A sign of three routes, two missing: the routes, then at most one for the style.
    const std::string routed = tower({{"signs", "[" + sign({{"routes", R"(["r1","r2","r3"])"}}) + "]"}});
    // Only r2 is known, so r1 and r3 are reported, in the sign's order and each by itself. The
    // style is in the kit and adds nothing.
    EXPECT_EQ(checkOf(routed, {.models = {"tower"}, .routes = {"r2"}, .signStyles = {{"plate"}}}),
              (Issues{T + "signs[0].routes | " + missingRoute("r1"),
                      T + "signs[0].routes | " + missingRoute("r3")}));
    EXPECT_EQ(
        checkOf(routed, {.models = {"tower"}, .routes = {"r2"}, .signStyles = {{"other"}}}),
        (Issues{T + "signs[0].routes | " + missingRoute("r1"), T + "signs[0].routes | " + missingRoute("r3"),
                T + "signs[0].style | \u201cplate\u201d isn't one of signs.json's styles"}));

    // Three kinds of two signs each: without a sign kit every sign is an error at its own path; with
    // a kit that lacks the style, every style is.
    const std::string twoSigns = "{\"model\":\"tower\",\"signs\":[" + sign() + "," + sign() + "]}";
    // The underscore is there because signed is a keyword.
    const std::string signed_ =
        object({{"landmarks", "{\"a\":" + twoSigns + ",\"b\":" + twoSigns + ",\"c\":" + twoSigns + "}"}});
    // Both lists are filled in one loop: the same six signs, a to c and 0 to 1 within each, differ
    // only in path and message.
    Issues withoutKit;
    Issues withoutStyle;
    for (const std::string kind : {"a", "b", "c"})
        for (const std::string i : {"0", "1"}) {
            // Without a kit the finding stands at the sign, because no style could be right; with
            // a kit it stands at the sign's style.
            const std::string at = "error landmarks.json landmarks." + kind + ".signs[" + i + "]";
            withoutKit.push_back(at + " | " + noKit);
            withoutStyle.push_back(at + ".style | \u201cplate\u201d isn't one of signs.json's styles");
        }
    EXPECT_EQ(checkOf(signed_, {.models = {"tower"}, .signStyles = std::nullopt}), withoutKit);
    EXPECT_EQ(checkOf(signed_, {.models = {"tower"}, .signStyles = {{"board"}}}), withoutStyle);
    // The same book with the right kit gives nothing, so the six findings above come from the kit
    // alone.
    EXPECT_EQ(checkOf(signed_, {.models = {"tower"}, .signStyles = {{"plate"}}}), Issues{});

    // a.png is known, so only the second texture is reported. The path is the list's and the
    // message names the file.
    EXPECT_EQ(checkOf(tower({{"board", board({{"textures", R"(["a.png","b.png"])"}})}}),
                      {.models = {"tower"}, .textures = {"a.png"}}),
              Issues{T + "board.textures | \u201cb.png\u201d isn't in textures/"});

    // The avenue's findings are warnings only; the book comes back.
    const std::string avenue = book({{"avenue", R"({"from":"a","to":"b"})"}});
    // The empty braces in the last place mean no sign kit, which is no error for a book without
    // signs.
    const LandmarkBook::Checked warned = LandmarkBook::check(voveravu::view(avenue), {"tower"}, {}, {}, {});
    ASSERT_TRUE(warned.book);
    // The number is asserted before the issues are taken by index, as reading past the end of the
    // vector would be undefined.
    ASSERT_EQ(warned.issues.size(), 2u);
    // Compared as a whole issue, so that the severity, path and message are all pinned. For the
    // second one, the path is enough.
    EXPECT_EQ(
        warned.issues[0],
        MapIssue::warning("landmarks.json avenue.from",
                          "\u201ca\u201d isn't one of the book's landmarks, so the avenue is never ridden"));
    EXPECT_EQ(warned.issues[1].path, "landmarks.json avenue.to");
    // deer has a herd and no model, and still counts as a kind for the avenue. A site on it would
    // be refused.
    EXPECT_EQ(checkOf(book({{"avenue", R"({"from":"tower","to":"deer"})"}}), sound), Issues{});

    // faceAway needs its from among the kinds; another rule doesn't look.
    EXPECT_EQ(checkOf(tower({{"place", R"("faceAway")"}, {"from", R"("mill")"}}), sound),
              Issues{T + "from | \u201cmill\u201d isn't one of the book's landmarks"});
    // With the place spot, from is kept in the book but not used, so a kind that doesn't exist is
    // no finding.
    EXPECT_EQ(checkOf(tower({{"place", R"("spot")"}, {"from", R"("mill")"}}), sound), Issues{});
    // A kind may name itself: the check asks only whether from is among the kinds.
    EXPECT_EQ(checkOf(tower({{"place", R"("faceAway")"}, {"from", R"("tower")"}}), sound), Issues{});

    // The model crane is known, so the one finding is for far, which is looked up by itself.
    EXPECT_EQ(checkOf(book({{"placed", "[" + placed({{"far", R"("crane-far")"}}) + "]"}}),
                      {.models = {"tower", "crane"}}),
              Issues{"error landmarks.json placed[0].far | " + missingModel("crane-far")});
    // A far from a library isn't looked up, just as a kind's model isn't.
    EXPECT_EQ(checkOf(book({{"placed", "[" + placed({{"far", R"("base:far")"}}) + "]"}}),
                      {.models = {"tower", "crane"}}),
              Issues{});
}
