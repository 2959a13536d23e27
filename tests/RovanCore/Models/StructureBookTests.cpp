// structures.json: the byte cap with its count, bends and their climbs (name, bends, routes, keys,
// in that order), galleries; what a sound file reads as; and the check's one issue.
#include "RovanCore/Models/StructureBook.hpp"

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

const std::string bendsRule = "a climb has 1\u201399 numbered bends";
// Each coordinate is held to the limit by itself, in metres: [1000000,-1000000] reads although it
// lies about 1,414 km from the origin, while 1000000.5 in one coordinate is refused.
const std::string pointRule = "a point is within 1,000 km of the map's origin";
const std::string nameRule = "a climb's name is up to 60 characters";
const std::string countries = "(coast, village, forest, desert, alpine, snow, city, grid, mars)";

// Values are raw JSON text, so a string brings its own quotes. A change replaces the member of
// that name or adds a new one, and an empty text leaves the member out, which is how the "is
// missing" case is made.
std::string climb(const Members& changes = {}) {
    return object({{"name", R"("Alpe")"}, {"bends", "[[0,0],[10,5]]"}, {"routes", R"(["r1"])"}}, changes);
}

// A file whose one climb is `entry`.
std::string oneClimb(const std::string& entry) {
    return R"({"bends":{"climbs":[)" + entry + "]}}";
}

// A list's text without its closing bracket, to add more elements.
std::string allBut(const std::string& list) {
    // Needs a list with at least one element. From "[]" it would leave "[", and the comma its
    // callers add next would make the text fail in the parser instead of at the rule under test.
    return list.substr(0, list.size() - 1);
}

std::string inQuotes(const std::string& text) {
    return "\"" + text + "\"";
}

void readBook(std::string_view json) {
    StructureBook::read(json);
}

} // namespace

// A row is a text, the path of the refusal and its message. Two empty strings mean the text reads;
// an empty path with a message means the refusal concerns the file as a whole. Rows with two
// faults expect the one that is reached first.
TEST(StructureBook, Refusals) {
    const std::string C = "bends.climbs[0]";
    // "e" and a combining acute: two code points, three bytes, one character (the parse takes strings
    // of up to 256 bytes).
    std::string sixtyAccents;
    // Sixty rounds give 180 bytes and 120 code points but 60 characters, so the name passes only
    // if characters are counted. With one "a" more it is 61 characters in 181 bytes, still short
    // enough for the parse, and the name rule refuses it.
    for (int i = 0; i < 60; ++i)
        sixtyAccents += "e\u0301";
    // JSON allows spaces after the value, so the padding brings a sound file to exactly 1,048,576
    // bytes without changing what it says.
    std::string exact = oneClimb(climb());
    exact += std::string(1'048'576 - exact.size(), ' ');
    // Bends: 100 points that are all out of range are refused at the list for their count, not at
    // bends[0] for the distance, so the count is judged before the distances. Routes: a string
    // that isn't an id is named at the list, while an element that isn't a string is named by its
    // index.
    const std::vector<BookCase> cases = {
        {exact, "", ""},
        // The size is named in plain digits, before the bytes are looked at.
        {std::string(1'048'577, '['), "", "structures.json is 1048577 bytes; it may be 1048576"},
        {"{}", "", ""},
        {"[]", "", "expected an object { \u2026 }, found a list [ \u2026 ]"},
        {R"({"bends":null,"galleries":null})", "", ""},
        {R"({"Bends":{}})", "Bends", "isn't a field of structures.json (bends, galleries)"},
        {R"({"bends":[]})", "bends", "expected an object { \u2026 }, found a list [ \u2026 ]"},
        {R"({"bends":{"find":1}})", "bends.find", "expected true or false, found a number"},
        {R"({"bends":{"climbs":{}}})", "bends.climbs",
         "expected a list [ \u2026 ], found an object { \u2026 }"},
        {R"({"bends":{"count":1}})", "bends.count", "isn't a field of bends (climbs, find)"},
        {oneClimb(climb()), "", ""},
        {oneClimb("1"), C, "expected an object { \u2026 }, found a number"},
        {oneClimb(climb({{"bends", ""}})), C + ".bends", "is missing (it's required)"},
        {oneClimb(climb({{"bends", "[]"}})), C + ".bends", bendsRule},
        {oneClimb(climb({{"bends", listOf(99, "[1,2]")}})), "", ""},
        {oneClimb(climb({{"bends", listOf(100, "[1,2]")}})), C + ".bends", bendsRule},
        {oneClimb(climb({{"bends", "[[1000000,-1000000]]"}})), "", ""},
        {oneClimb(climb({{"bends", "[[0,0],[1000000.5,0]]"}})), C + ".bends[1]", pointRule},
        {oneClimb(climb({{"bends", "[[0,0],[0,-1000000.5]]"}})), C + ".bends[1]", pointRule},
        // Every bend is a point before the count and the distances are judged.
        {oneClimb(climb({{"bends", "[[5000000,0],[1,2,3]]"}})), C + ".bends[1]",
         "expected a point [x, y], found a list of 3"},
        {oneClimb(climb({{"bends", allBut(listOf(100, "[1,2]")) + ",[1,2,3]]"}})), C + ".bends[100]",
         "expected a point [x, y], found a list of 3"},
        {oneClimb(climb({{"bends", "[[1,\"2\"]]"}})), C + ".bends[0][1]",
         "expected a number, found a string"},
        {oneClimb(climb({{"bends", listOf(100, "[5000000,0]")}})), C + ".bends", bendsRule},
        {oneClimb(climb({{"name", inQuotes(std::string(60, 'a'))}})), "", ""},
        {oneClimb(climb({{"name", inQuotes(std::string(61, 'a'))}})), C + ".name", nameRule},
        {oneClimb(climb({{"name", inQuotes(sixtyAccents)}})), "", ""},
        {oneClimb(climb({{"name", inQuotes(sixtyAccents + "a")}})), C + ".name", nameRule},
        {oneClimb(climb({{"name", R"("")"}})), "", ""},
        {oneClimb(climb({{"name", "7"}})), C + ".name", "expected a string, found a number"},
        {oneClimb(climb({{"routes", R"(["r1","-r2"])"}})), C + ".routes",
         "\u201c-r2\u201d isn't a route's id"},
        {oneClimb(climb({{"routes", R"(["R1"])"}})), C + ".routes", "\u201cR1\u201d isn't a route's id"},
        {oneClimb(climb({{"routes", R"([""])"}})), C + ".routes", "\u201c\u201d isn't a route's id"},
        {oneClimb(climb({{"routes", R"(["r1",2])"}})), C + ".routes[1]", "expected a string, found a number"},
        {oneClimb(climb({{"turns", "1"}})), C + ".turns", "isn't a field of a climb (name, bends, routes)"},
        // Name, bends, routes, then the climb's keys.
        {oneClimb(climb({{"name", inQuotes(std::string(61, 'a'))}, {"bends", "[]"}})), C + ".name", nameRule},
        {oneClimb(climb({{"bends", "[]"}, {"routes", R"(["R"])"}})), C + ".bends", bendsRule},
        {oneClimb(climb({{"routes", R"(["R"])"}, {"x", "1"}})), C + ".routes",
         "\u201cR\u201d isn't a route's id"},
        // 65 climbs fail at the list only once each reads; a bad one is named first.
        {R"({"bends":{"climbs":)" + listOf(64, climb()) + "}}", "", ""},
        {R"({"bends":{"climbs":)" + listOf(65, climb()) + "}}", "bends.climbs", "at most 64 climbs"},
        {R"({"bends":{"climbs":)" + allBut(listOf(64, climb())) + "," + climb({{"bends", "[]"}}) + "]}}",
         "bends.climbs[64].bends", bendsRule},
        {R"({"bends":{"find":1,"climbs":[1]}})", "bends.find", "expected true or false, found a number"},
        {R"({"galleries":{"countries":[]}})", "", ""},
        {R"({"galleries":{"countries":["coast","Alpine"]}})", "galleries.countries",
         "\u201cAlpine\u201d isn't a country " + countries},
        {R"({"galleries":{"countries":["coast",3]}})", "galleries.countries[1]",
         "expected a string, found a number"},
        {R"({"galleries":{"roofs":true}})", "galleries.roofs", "isn't a field of galleries (countries)"},
        {R"({"galleries":[]})", "galleries", "expected an object { \u2026 }, found a list [ \u2026 ]"},
        // Bends before galleries before the top level's keys.
        {R"({"bends":{"x":1},"galleries":{"y":1},"z":1})", "bends.x",
         "isn't a field of bends (climbs, find)"},
        {R"({"galleries":{"y":1},"z":1})", "galleries.y", "isn't a field of galleries (countries)"},
    };
    rovantest::expectBookCases(cases, readBook);
}

TEST(StructureBook, SoundFileReads) {
    EXPECT_EQ(StructureBook::read("{}"), StructureBook{});
    EXPECT_EQ(StructureBook::read(R"({"bends":{"find":true}})"), StructureBook({}, true, {}));
    // The second climb gives its members in another order and its name as null; neither may upset
    // the reading.
    const StructureBook read = StructureBook::read(R"({
        "bends": {"climbs": [{"name": "Alpe", "bends": [[1.5, -2], [3, 4]], "routes": ["r1", "r_2"]},
                             {"bends": [[0, 0]], "name": null}]},
        "galleries": {"countries": ["snow", "coast", "snow"]}
    })");
    // A null name is no name, not an empty one; absent routes are an empty list and an absent
    // `find` is false. The countries keep the file's order and the second "snow".
    const StructureBook expected({StructureBook::Climb{"Alpe", {{1.5, -2}, {3, 4}}, {"r1", "r_2"}},
                                  StructureBook::Climb{std::nullopt, {{0, 0}}, {}}},
                                 false, {Biome::snow, Biome::coast, Biome::snow});
    EXPECT_EQ(read, expected);
}

TEST(StructureBook, Check) {
    // The span points into the string and holds no copy, so the string must outlive the call; each
    // text below is therefore held in a named variable.
    const auto bytesOf = [](const std::string& text) {
        return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    };
    const std::string sound = oneClimb(climb());
    const StructureBook::Checked good = StructureBook::check(bytesOf(sound));
    EXPECT_EQ(good.book, StructureBook::read(sound));
    EXPECT_TRUE(good.issues.empty());

    const std::string bad = oneClimb(climb({{"bends", "[]"}}));
    // A refused file comes back as no book and one issue, whose path is the file's name, a space
    // and the path of the refusal.
    const StructureBook::Checked refused = StructureBook::check(bytesOf(bad));
    EXPECT_FALSE(refused.book);
    EXPECT_EQ(refused.issues,
              std::vector<MapIssue>{MapIssue::error("structures.json bends.climbs[0].bends", bendsRule)});
    // This refusal has no path of its own, so the issue's path is the file's name alone, with no
    // space after it.
    const std::string over(1'048'577, ' ');
    EXPECT_EQ(StructureBook::check(bytesOf(over)).issues,
              std::vector<MapIssue>{
                  MapIssue::error("structures.json", "structures.json is 1048577 bytes; it may be 1048576")});
}
