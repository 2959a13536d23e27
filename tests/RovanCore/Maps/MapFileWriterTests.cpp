// The map.json writer: what it leaves out, how its canonical bytes compare with npm's canonicalize
// and its identifier with sha256sum, every map of the tree read back equal, and numbers with no
// JSON form refused at their path.
#include "RovanCore/Maps/MapFile.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include "tests/Common/SourceDir.hpp"
#include "tests/Common/Subprocess.hpp"
#include "tests/Common/TempDir.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>

using namespace rovancore;
namespace fs = std::filesystem;

namespace {

// NaN compares unequal to everything, zero included, so a test for zero doesn't drop it; the cases
// below expect a refusal instead.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// The shared starting point: cases change a fresh copy, so an expected text differs from this
// map's only by what the case set. Format and version aren't set here, yet both come out as 1.
MapFile smallest() {
    MapFile map;
    map.id = "m";
    map.name = "M";
    map.author.name = "A";
    map.world.box = {{0, 0}, 1000};
    return map;
}

// Two points and one unnamed leg of kind "road". That kind is left out when written, so the leg
// comes out as grade and length alone.
MapFile::Route route() {
    MapFile::Route r;
    r.id = "r";
    r.name = "R";
    r.points = {{0, 0}, {10, 0}};
    r.legs = {{100, 1, std::nullopt, "road"}};
    return r;
}

std::string text(const JSONValue& value) {
    return value.canonicalString();
}

// The bytes sit in a named local because the span only refers to them and they must outlive the
// read. Warnings are collected and dropped, so a map that reads with warnings still passes if it
// is equal.
MapFile readBack(const MapFile& map) {
    std::vector<MapIssue> warnings;
    const auto bytes = map.canonicalData();
    return MapFile::read(std::span(bytes), warnings);
}

std::vector<fs::path> treeMaps() {
    std::vector<fs::path> found;
    // A missing root makes the iterator's constructor throw, which fails the test rather than
    // quietly checking fewer maps.
    for (const char* root : {"Content/Maps", "tests"})
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(rovantest::sourceDir()) / root))
            if (entry.path().filename() == "map.json") found.push_back(entry.path());
    // Directory iteration has no specified order; sorting fixes the order in which the maps are
    // visited.
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

TEST(MapFileWriter, LeavesOutWhatReadsBackTheSame) {
    // Canonical text has its keys sorted and no spaces, so the expected strings list members
    // alphabetically, not in the order of the struct. The empty routes list and version 1 are
    // still written, while unset texts vanish.
    EXPECT_EQ(text(smallest().json()), R"({"author":{"name":"A"},"format":1,"id":"m","name":"M","routes":[],)"
                                       R"("version":1,"world":{"box":{"origin":[0,0],"size":1000}}})");
    MapFile full = smallest();
    full.requires_ = {"x"};
    full.blurb = "b";
    full.created = "2026-01-01";
    full.author.key = "k";
    full.license = "l";
    full.credits = "c";
    full.version = 3;
    EXPECT_EQ(
        text(full.json()),
        R"({"author":{"key":"k","name":"A"},"blurb":"b","created":"2026-01-01","credits":"c","format":1,)"
        R"("id":"m","license":"l","name":"M","requires":["x"],"routes":[],"version":3,)"
        R"("world":{"box":{"origin":[0,0],"size":1000}}})");

    struct Case {
        std::string why;
        std::function<void(MapFile::Route&)> change;
        std::string json;
    };
    // Kept without its braces so that a case can append members. That works only for keys that
    // sort after "points", such as racing, time and weather; a case with earlier keys spells out
    // the whole object.
    const std::string plain =
        R"("id":"r","legs":[{"grade":1,"length":100}],"name":"R","points":[[0,0],[10,0]])";
    const std::vector<Case> routes = {
        {"defaults", [](auto&) {}, "{" + plain + "}"},
        {"no legs", [](auto& r) { r.legs.clear(); },
         R"({"id":"r","legs":[],"name":"R","points":[[0,0],[10,0]]})"},
        {"not racing", [](auto& r) { r.racing = false; }, "{" + plain + R"(,"racing":false})"},
        {"one time, two weathers",
         [](auto& r) {
             // A list of one is written as a bare string, a list of two as an array.
             r.time = {TimeOfDay::day};
             r.weather = {Weather::clear, Weather::rain};
         },
         "{" + plain + R"(,"time":"day","weather":["clear","rain"]})"},
        {"a time twice",
         [](auto& r) {
             // Equal entries aren't merged: there are two of them, so the array form is used, not
             // the bare string.
             r.time = {TimeOfDay::night, TimeOfDay::night};
         },
         "{" + plain + R"(,"time":["night","night"]})"},
        {"zeros left out, negative zero too",
         [](auto& r) {
             // -0.0 == 0 holds, so negative zero is left out like zero and its sign is not kept.
             r.startAt = -0.0;
             r.startHeight = 0;
         },
         "{" + plain + "}"},
        {"a sprint leg and a named one",
         [](auto& r) {
             // The values are length, grade, name and kind. "sprint" is written and "road" is not,
             // and 1e21 takes the exponent form that JavaScript prints.
             r.legs = {{5, -2, "Top", "sprint"}, {1e21, 0.1, std::nullopt, "road"}};
         },
         R"({"id":"r","legs":[{"grade":-2,"kind":"sprint","length":5,"name":"Top"},{"grade":0.1,"length":1e+21}],)"
         R"("name":"R","points":[[0,0],[10,0]]})"},
        {"flags, index, box, city and lists",
         [](auto& r) {
             r.index = 4;
             r.multiplayer = true;
             r.labels = true;
             r.blurb = "x";
             r.scenery = {"forest"};
             r.nodes = {"a"};
             r.box = MapFile::Box{{1, 2}, 3};
             r.city = "c";
             r.startAt = 0.5;
             // Start and end come first. Of the empty members only legs is written, as an empty
             // list; the others leave no trace in the text.
             r.forks = {{0.1, 0.2, {}, {}, std::nullopt, {}}};
             // The order here is start, end, speed, from; the sorted output shows them as end 1,
             // from 3, speed 2, start 0.
             r.wind = {{0, 1, 2, 3}};
             r.streets = {{0, "Main"}};
         },
         R"({"blurb":"x","box":{"origin":[1,2],"size":3},"city":"c","forks":[{"end":0.2,"legs":[],"start":0.1}],)"
         R"("id":"r","index":4,"labels":true,"legs":[{"grade":1,"length":100}],"multiplayer":true,"name":"R",)"
         R"("nodes":["a"],"points":[[0,0],[10,0]],"scenery":["forest"],"startAt":0.5,"streets":[{"name":"Main","start":0}],)"
         R"("wind":[{"end":1,"from":3,"speed":2,"start":0}]})"},
    };
    for (const auto& c : routes) {
        // A new route for each case, so that one case's change can't leak into the next.
        MapFile::Route r = route();
        c.change(r);
        EXPECT_EQ(text(r.json()), c.json) << c.why;
    }

    struct WorldCase {
        std::string why;
        std::function<void(MapFile::World&)> change;
        std::string json;
    };
    // "box" sorts before the other world keys used below, so cases can append to it.
    const std::string box = R"("box":{"origin":[0,0],"size":1000})";
    const std::vector<WorldCase> worlds = {
        {"bothways false is written", [](auto& w) { w.oneRoadBothWays = false; },
         "{" + box + R"(,"oneRoadBothWays":false})"},
        {"a grid replaces the base height",
         [](auto& w) {
             w.terrain = MapFile::Terrain{};
             // The 7 must not show up: with a grid set, the "base" key holds the grid object and
             // has no room for the height.
             w.terrain->base = 7;
             w.terrain->grid = MapFile::TerrainBase{{1, 2}, 4, -10, 90};
         },
         "{" + box + R"(,"terrain":{"base":{"cell":4,"high":90,"low":-10,"origin":[1,2]}}})"},
        {"a base height of 0, rotation 0, scale 1 left out",
         [](auto& w) {
             w.terrain = MapFile::Terrain{};
             // The values are centre, sigma, rotation and height; the rotation of 0 is missing
             // from the expected text.
             w.terrain->hills = {{{1, 2}, {3, 4}, 0, 5}};
             // The seed is 2^53 + 1, which a double can't hold. Written as a JSON number it
             // becomes the even neighbour 9007199254740992, so seeds beyond 2^53 may not survive a
             // round trip.
             w.terrain->roughness = MapFile::TerrainRoughness{9007199254740993, {0, 0}, 1};
             w.terrain->islets = {{{0, 0}, 1, 2, false}, {{0, 0}, 1, 2, true}};
         },
         "{" + box +
             R"(,"terrain":{"hills":[{"centre":[1,2],"height":5,"sigma":[3,4]}],)"
             R"("islets":[{"at":[0,0],"height":2,"radius":1},{"at":[0,0],"height":2,"radius":1,"wooded":true}],)"
             R"("roughness":{"origin":[0,0],"seed":9007199254740992}}})"},
        {"an empty network keeps both lists", [](auto& w) { w.network = MapFile::Network{}; },
         "{" + box + R"(,"network":{"nodes":[],"roads":[]}})"},
        {"true flags only", [](auto& w) { w.followRegions = true; }, "{" + box + R"(,"followRegions":true})"},
    };
    for (const auto& c : worlds) {
        MapFile::World w = smallest().world;
        c.change(w);
        EXPECT_EQ(text(w.json()), c.json) << c.why;
    }

    // What is left out reads back as the same value; a grid's base height is the one thing lost.
    MapFile map = smallest();
    map.routes = {route()};
    map.routes[0].time = {TimeOfDay::sunrise, TimeOfDay::day};
    map.routes[0].racing = false;
    map.world.oneRoadBothWays = false;
    map.world.terrain = MapFile::Terrain{};
    // The rotation is left out and reads back as plain zero; the maps still compare equal because
    // -0.0 == 0.
    map.world.terrain->hills = {{{1, 2}, {3, 4}, -0.0, 5}};
    map.world.terrain->roughness = MapFile::TerrainRoughness{-12, {0, 0}, 1};
    EXPECT_EQ(readBack(map), map);
    // With the grid present this 7 isn't written, so the copy read back has 0.
    map.world.terrain->base = 7;
    map.world.terrain->grid = MapFile::TerrainBase{{1, 2}, 4, -10, 90};
    const MapFile back = readBack(map);
    EXPECT_EQ(back.world.terrain->base, 0);
    // Clearing the one lost value lets the whole-map comparison prove that nothing else, the grid
    // included, was lost.
    map.world.terrain->base = 0;
    EXPECT_EQ(back, map);
}

TEST(MapFileWriter, RefusesNumbersWithoutAJSONForm) {
    struct Case {
        std::function<void(MapFile&)> change;
        std::string path;
    };
    // Paths name list entries by index and coordinates by position: x is [0], y is [1] and a third
    // value [2].
    const std::vector<Case> cases = {
        {[](MapFile& m) { m.world.box.size = notANumber; }, "world.box.size"},
        {[](MapFile& m) { m.world.box.origin.y = -infinity; }, "world.box.origin[1]"},
        {[](MapFile& m) { m.routes[0].legs[0].grade = infinity; }, "routes[0].legs[0].grade"},
        {[](MapFile& m) { m.routes[0].points[1].x = notANumber; }, "routes[0].points[1][0]"},
        {[](MapFile& m) { m.routes[0].startAt = notANumber; }, "routes[0].startAt"}, // not left out as zero
        {[](MapFile& m) {
             // The fork itself is sound, so the path has to lead through it down to the leg's
             // grade.
             m.routes[0].forks = {{0, 0, {}, {{1, notANumber, std::nullopt, "road"}}, std::nullopt, {}}};
         },
         "routes[0].forks[0].legs[0].grade"},
        {[](MapFile& m) { m.world.tightestBend = infinity; }, "world.tightestBend"},
        {[](MapFile& m) {
             m.world.terrain = MapFile::Terrain{};
             m.world.terrain->hills = {{{0, 0}, {1, 1}, notANumber, 1}};
         },
         "world.terrain.hills[0].rotation"},
        {[](MapFile& m) {
             m.world.terrain = MapFile::Terrain{};
             // A list of coasts, each a list of points: [1][1][1] is the second coast, its second
             // point, the y.
             m.world.terrain->coasts = {{{0, 0}}, {{0, 0}, {1, infinity}}};
         },
         "world.terrain.coasts[1][1][1]"},
        {[](MapFile& m) {
             m.world.network = MapFile::Network{};
             m.world.network->roads = {{"n", "k", "a", "b", {{0, 0, 0}, {1, 1, notANumber}}, std::nullopt}};
         },
         "world.network.roads[0].points[1][2]"},
    };
    for (const auto& c : cases) {
        MapFile map = smallest();
        // Added before the change, because several cases index routes[0].
        map.routes = {route()};
        c.change(map);
        // Writing reports a bad number with the same exception type as reading does. An exception
        // of another type isn't caught here and fails the test.
        try {
            (void)map.canonicalData();
            ADD_FAILURE() << c.path << " was written";
        } catch (const MapDecodeError& e) {
            EXPECT_EQ(e.path, c.path);
        }
    }
}

// Every map of the tree: read, written, read again gives the same map; the canonical bytes are what
// npm's canonicalize makes of the writer's value, and their SHA-256 is sha256sum's.
TEST(MapFileWriter, EveryMapOfTheTreeReadsBackAndMatchesReferences) {
    const std::string modules = rovantest::sourceDir() + "/build-node/node_modules";
    // Both the package and a node program on the path are needed; with either missing, only the
    // comparison with canonicalize is dropped.
    const bool haveNode = fs::exists(modules + "/canonicalize/package.json") &&
                          rovantest::runWithInput("command -v node >/dev/null", "").has_value();
    rovantest::TempDir dir;
    // Counts the maps that could be read, so that the test can't pass by reading none.
    int read = 0;
    for (const fs::path& file : treeMaps()) {
        // Binary mode keeps the bytes as they are, without newline translation.
        std::ifstream in(file, std::ios::binary);
        const std::string original{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::vector<MapIssue> warnings;
        MapFile map;
        try {
            map = MapFile::read(original, warnings);
        } catch (const MapDecodeError&) {
            continue; // the tree's broken examples
        }
        ++read;
        const auto bytes = map.canonicalData();
        const std::string canonical(bytes.begin(), bytes.end());
        EXPECT_EQ(readBack(map), map) << file;
        // Canonical text must be a fixed point: parsing it and writing it again changes nothing.
        EXPECT_EQ(JSONValue::parse(canonical).canonicalString(), canonical) << file;

        const fs::path written = dir.path / "map.json";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before sha256sum opens it. Each map overwrites the last one's file.
        std::ofstream(written, std::ios::binary) << canonical;
        const auto sum = rovantest::runWithInput("sha256sum " + written.string(), "");
        ASSERT_TRUE(sum);
        // sha256sum prints 64 hex digits followed by the file name, hence the cut.
        EXPECT_EQ(sum->substr(0, 64), voveravu::hex(voveravu::sha256(bytes))) << file;

        if (!haveNode) continue;
        // Node gets the indented form, so it has to produce the sorted, compact text itself
        // instead of echoing ours.
        const auto reference = rovantest::runWithInput(
            "node " + rovantest::sourceDir() + "/tests/RovanCore/Maps/canonical_json.mjs " + modules,
            map.json().prettyString());
        ASSERT_TRUE(reference) << file;
        EXPECT_EQ(*reference, canonical) << file;
    }
    EXPECT_GE(read, 7);
    // Skipping comes last so that the other checks have run for every map; a failure among them
    // still counts as a failure.
    if (!haveNode)
        GTEST_SKIP()
            << "node or npm's canonicalize is missing from build-node/: tools/setup installs it with npm "
               "when the npm registry can be reached, and says so when it cannot";
}
