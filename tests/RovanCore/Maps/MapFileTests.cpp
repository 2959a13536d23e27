// The map model and its strict reader: defaults, the message and path of every kind of refusal,
// the order of warnings, equality and hashing, and the box's way from unit coordinates to metres
// (checked against an independent reading in python).
#include "RovanCore/Maps/MapFile.hpp"
#include "RovanCore/Maps/MapThemeShading.hpp"

#include "VoverAvu/Support/Bytes.hpp"
#include "tests/Common/SourceDir.hpp"
#include "tests/Common/Subprocess.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace rovancore;

namespace {

// Builds small map texts, feeds them to `MapFile::read`, and compares the result, error text or
// warning list with written-out expectations. Most inputs start from the two constants here:
// `merged` lays a JSON patch over one of them, `mapWith` and `mapWithRoute` turn the result back
// into text, and then either `outcome` reduces the read to one string or `readMap` hands back the
// map itself. Raw strings are used where the text must not pass through the parser first. The
// later tests work on structs directly, covering equality, hashing and the box conversions, the
// last against a python script run as a child process.
const char* const smallestMap = R"({"format":1,"id":"m","name":"M","version":1,"author":{"name":"A"},)"
                                R"("world":{"box":{"origin":[0,0],"size":1000}},"routes":[]})";
// Two points and one leg. The leg leaves out its name and kind, so a read of this route also shows
// their defaults: no name, and the kind "road".
const char* const smallestRoute =
    R"({"id":"r","name":"R","points":[[0,0],[10,0]],"legs":[{"length":100,"grade":1}]})";

// `base` with the members of `patch` laid over it: objects merge member by member, the string
// "<drop>" removes a member, anything else replaces it.
JSONValue merged(const JSONValue& base, const JSONValue& patch) {
    // Only two objects merge; in every other pairing the patch wins whole. A list is therefore
    // replaced and not extended, and a null in the patch is written as null, which is how the
    // tests tell a null member from a dropped one.
    if (!base.isObject() || !patch.isObject()) return patch;
    std::vector<std::pair<std::string, JSONValue>> members;
    // Walks the base and consults the patch for each key. With {"world":{"box":{"size":"<drop>"}}}
    // the recursion goes through world and box, keeps origin, and leaves size out.
    for (const auto& m : base.members()) {
        const JSONValue* over = patch.find(m.key());
        if (!over)
            members.emplace_back(std::string(m.key()), m.value());
        else if (!(over->isString() && over->asString() == "<drop>"))
            members.emplace_back(std::string(m.key()), merged(m.value(), *over));
    }
    // Members that only the patch has are copied as they stand, without recursion. A "<drop>" in
    // them would stay an ordinary string, so it removes only what the base really holds.
    for (const auto& m : patch.members())
        if (!base.find(m.key())) members.emplace_back(std::string(m.key()), m.value());
    return JSONValue::makeObject(std::move(members));
}

// The patch must itself be valid JSON, because it is parsed here, before `outcome` gets to its try
// block. Malformed input has to be passed to the reader as a raw string instead.
std::string mapWith(const std::string& patch) {
    return merged(JSONValue::parse(smallestMap), JSONValue::parse(patch)).compactString();
}

// Returns text and not a JSONValue so that several routes can be joined with commas inside a list.
// Called without a patch, it gives the smallest route unchanged.
std::string route(const std::string& patch = "{}") {
    return merged(JSONValue::parse(smallestRoute), JSONValue::parse(patch)).compactString();
}

// A map whose only route is the smallest one with `patch` laid over it.
std::string mapWithRoute(const std::string& patch) {
    // The route is patched first and then put into a fresh list, since lists don't merge member by
    // member and the smallest map's own list is empty.
    return mapWith(R"({"routes":[)" + route(patch) + "]}");
}

// "ok", or the error's text ("path: message").
std::string outcome(const std::string& json) {
    // Collected only because the reader asks for somewhere to put them; an input that merely
    // causes warnings still counts as "ok".
    std::vector<MapIssue> warnings;
    // Only MapDecodeError is turned into text. Any other exception leaves this function and fails
    // the test, so the reader has to wrap a parser error in its own type for the malformed inputs
    // to pass.
    try {
        (void)MapFile::read(json, warnings);
        return "ok";
    } catch (const MapDecodeError& error) {
        // A fault in the outermost value has an empty path, and then the text is the message
        // alone, with no leading colon, as the "[1,2]" and "null" rows expect.
        return error.what();
    }
}

// For inputs that are expected to read: a MapDecodeError isn't caught here, so it fails the
// calling test.
MapFile readMap(const std::string& json, std::vector<MapIssue>* warnings = nullptr) {
    std::vector<MapIssue> ignored;
    // Both arms are lvalues, so the conditional binds to the caller's own vector and the warnings
    // land there. Without a vector they go to the local one and are dropped.
    return MapFile::read(json, warnings ? *warnings : ignored);
}

// Hexadecimal floating point is exact: two finite doubles give the same text only if they are the
// same value with the same sign of zero. 0.0 prints as 0x0p+0 and -0.0 as -0x0p+0, which == would
// not tell apart.
std::string hexFloat(double x) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%a", x);
    return buffer;
}

} // namespace

// Each row is read on its own and expects one refusal, since a read ends at the first fault it
// throws. Paths join keys with dots and count list items from 0, so coasts[1][2][1] is the second
// coordinate of the third point of the second coast.
TEST(MapFileReader, MessagesAndPaths) {
    // An absent key and a null one give this same sentence when the field is required. For an
    // optional field, null reads as if the key weren't there.
    const std::string missing = ": is missing (it's required)";
    const struct {
        std::string json;
        std::string outcome;
    } cases[] = {
        // The top level, key by key.
        {smallestMap, "ok"},
        {mapWith(R"({"format":2})"), "ok"},
        {mapWith(R"({"format":0})"), "format: must be 1 or more"},
        {mapWith(R"({"format":-4})"), "format: must be 1 or more"},
        {mapWith(R"({"format":3})"), "format: this map was made for a newer Rovan (format 3); this version "
                                     "reads formats 1 to 2. Update Rovan "
                                     "to ride it."},
        {mapWith(R"({"format":2.5})"), "format: expected a whole number, found 2.5"},
        {mapWith(R"({"format":9007199254740994})"),
         "format: expected a whole number, found 9007199254740994"},
        {mapWith(R"({"format":1e300})"), "format: expected a whole number, found 1e+300"},
        {mapWith(R"({"format":"1"})"), "format: expected a number, found a string"},
        {mapWith(R"({"format":"<drop>"})"), "format" + missing},
        {mapWith(R"({"format":null})"), "format" + missing},
        {mapWith(R"({"requires":[]})"), "ok"},
        {mapWith(R"({"requires":null})"), "ok"},
        {mapWith(R"({"requires":["tunnels","ferries","tunnels"]})"),
         "requires: this map needs features this version of Rovan doesn't have (tunnels, ferries, tunnels). "
         "Update Rovan to ride it."},
        {mapWith(R"({"requires":"tunnels"})"), "requires: expected a list [ \u2026 ], found a string"},
        {mapWith(R"({"requires":["a",1]})"), "requires[1]: expected a string, found a number"},
        // The format and the requirements fail before anything else is looked at.
        {mapWith(R"({"format":7,"id":"<drop>"})"), "format: this map was made for a newer Rovan (format 7); "
                                                   "this version reads formats 1 to 2. Update Rovan "
                                                   "to ride it."},
        {mapWith(R"({"requires":["x"],"id":"<drop>","world":"<drop>"})"),
         "requires: this map needs features this version of Rovan doesn't have (x). Update Rovan to ride "
         "it."},
        {mapWith(R"({"id":"<drop>"})"), "id" + missing},
        {mapWith(R"({"id":5})"), "id: expected a string, found a number"},
        {mapWith(R"({"name":null})"), "name" + missing},
        {mapWith(R"({"blurb":null})"), "ok"},
        {mapWith(R"({"blurb":[]})"), "blurb: expected a string, found a list [ \u2026 ]"},
        {mapWith(R"({"version":"<drop>"})"), "version" + missing},
        {mapWith(R"({"version":1.5})"), "version: expected a whole number, found 1.5"},
        {mapWith(R"({"version":-3})"), "ok"},
        {mapWith(R"({"created":1})"), "created: expected a string, found a number"},
        {mapWith(R"({"author":"<drop>"})"), "author" + missing},
        {mapWith(R"({"author":"Ann"})"), "author: expected an object { \u2026 }, found a string"},
        {mapWith(R"({"author":{"name":null}})"), "author.name" + missing},
        {mapWith(R"({"author":{"key":7}})"), "author.key: expected a string, found a number"},
        {mapWith(R"({"license":true})"), "license: expected a string, found true or false"},
        {mapWith(R"({"credits":{}})"), "credits: expected a string, found an object { \u2026 }"},
        {mapWith(R"({"world":"<drop>"})"), "world" + missing},
        {mapWith(R"({"world":[]})"), "world: expected an object { \u2026 }, found a list [ \u2026 ]"},
        {mapWith(R"({"routes":"<drop>"})"), "routes" + missing},
        {mapWith(R"({"routes":{}})"), "routes: expected a list [ \u2026 ], found an object { \u2026 }"},
        {mapWith(R"({"routes":[5]})"), "routes[0]: expected an object { \u2026 }, found a number"},
        {"[1,2]", "expected an object { \u2026 }, found a list [ \u2026 ]"},
        {"null", "expected an object { \u2026 }, found null"},
        // The world and what it holds.
        {mapWith(R"({"world":{"box":"<drop>"}})"), "world.box" + missing},
        {mapWith(R"({"world":{"box":{"size":"<drop>"}}})"), "world.box.size" + missing},
        {mapWith(R"({"world":{"box":{"origin":[1]}}})"),
         "world.box.origin: expected a point [x, y], found a list of 1"},
        {mapWith(R"({"world":{"box":{"origin":[1,"a"]}}})"),
         "world.box.origin[1]: expected a number, found a string"},
        {mapWith(R"({"world":{"box":{"origin":7}}})"),
         "world.box.origin: expected a list [ \u2026 ], found a number"},
        {mapWith(R"({"world":{"geo":{"origin":null}}})"), "world.geo.origin" + missing},
        {mapWith(R"({"world":{"geo":3}})"), "world.geo: expected an object { \u2026 }, found a number"},
        {mapWith(R"({"world":{"terrain":{"base":"high"}}})"),
         "world.terrain.base: expected a number, found a string"},
        {mapWith(R"({"world":{"terrain":{"base":[1]}}})"),
         "world.terrain.base: expected a number, found a list [ \u2026 ]"},
        {mapWith(R"({"world":{"terrain":{"base":{"origin":[0,0],"cell":1,"low":0}}}})"),
         "world.terrain.base.high" + missing},
        {mapWith(R"({"world":{"terrain":{"roughness":{"seed":1.5,"origin":[0,0]}}}})"),
         "world.terrain.roughness.seed: expected a whole number, found 1.5"},
        {mapWith(R"({"world":{"terrain":{"roughness":{"seed":1,"origin":[0,0],"scale":"x"}}}})"),
         "world.terrain.roughness.scale: expected a number, found a string"},
        {mapWith(R"({"world":{"terrain":{"hills":[{"centre":[0,0],"sigma":[1,1]}]}}})"),
         "world.terrain.hills[0].height" + missing},
        {mapWith(R"({"world":{"terrain":{"coasts":[[[0,0],[1,1]],[[0,0],[1,1],[2,"x"]]]}}})"),
         "world.terrain.coasts[1][2][1]: expected a number, found a string"},
        {mapWith(R"({"world":{"terrain":{"coasts":[5]}}})"),
         "world.terrain.coasts[0]: expected a list [ \u2026 ], found a number"},
        {mapWith(R"({"world":{"terrain":{"lakes":[{"points":[],"level":"x"}]}}})"),
         "world.terrain.lakes[0].level: expected a number, found a string"},
        {mapWith(R"({"world":{"terrain":{"lakes":[{"points":[],"level":1,"shore":1}]}}})"),
         "world.terrain.lakes[0].shore: expected a string, found a number"},
        {mapWith(R"({"world":{"terrain":{"islets":[{"at":[0,0],"radius":1,"height":1,"wooded":"yes"}]}}})"),
         "world.terrain.islets[0].wooded: expected true or false, found a string"},
        {mapWith(R"({"world":{"terrain":{"rocks":[{"at":[0,0],"radius":1,"height":1,"seed":0.5}]}}})"),
         "world.terrain.rocks[0].seed: expected a whole number, found 0.5"},
        {mapWith(R"({"world":{"terrain":{"snowline":"x"}}})"),
         "world.terrain.snowline: expected a number, found a string"},
        {mapWith(R"({"world":{"regions":[{"name":"a","biome":"b","centre":[0,0]}]}})"),
         "world.regions[0].radius" + missing},
        {mapWith(R"({"world":{"rivers":[{"points":[[0,0]]}]}})"), "world.rivers[0].width" + missing},
        {mapWith(R"({"world":{"landmarks":[{"kind":"k","at":[0,0],"yaw":null}]}})"), "ok"},
        {mapWith(R"({"world":{"landmarks":[{"kind":"k","at":[0,0,0]}]}})"),
         "world.landmarks[0].at: expected a point [x, y], found a list of 3"},
        {mapWith(R"({"world":{"network":{"nodes":[]}}})"), "world.network.roads" + missing},
        {mapWith(R"({"world":{"network":{"nodes":[{"id":"a","at":[0,0]}],"roads":[]}}})"),
         "world.network.nodes[0].height" + missing},
        {mapWith(
             R"({"world":{"network":{"nodes":[],"roads":[{"name":"a","kind":"b","from":"c","to":"d","points":[[0,0]]}]}}})"),
         "world.network.roads[0].points[0]: expected a point [x, y, height], found a list of 2"},
        {mapWith(R"({"world":{"lumps":[{"name":"a","kind":"city","sha256":"x","bytes":1.5}]}})"),
         "world.lumps[0].bytes: expected a whole number, found 1.5"},
        {mapWith(
             R"({"world":{"villages":[{"name":"a","kind":"b","centre":[0,0],"radius":1,"square":"x"}]}})"),
         "world.villages[0].square: expected a number, found a string"},
        {mapWith(R"({"world":{"followRegions":1}})"),
         "world.followRegions: expected true or false, found a number"},
        {mapWith(R"({"world":{"tightestBend":"x"}})"),
         "world.tightestBend: expected a number, found a string"},
        {mapWith(R"({"world":{"oneRoadBothWays":"no"}})"),
         "world.oneRoadBothWays: expected true or false, found a string"},
        // Routes.
        {mapWithRoute("{}"), "ok"},
        {mapWithRoute(R"({"id":"<drop>"})"), "routes[0].id" + missing},
        {mapWithRoute(R"({"index":1.5})"), "routes[0].index: expected a whole number, found 1.5"},
        {mapWithRoute(R"({"scenery":[1]})"), "routes[0].scenery[0]: expected a string, found a number"},
        {mapWithRoute(R"({"racing":"no"})"), "routes[0].racing: expected true or false, found a string"},
        {mapWithRoute(R"({"points":"<drop>"})"), "routes[0].points" + missing},
        {mapWithRoute(R"({"points":[[0,0,0]]})"),
         "routes[0].points[0]: expected a point [x, y], found a list of 3"},
        {mapWithRoute(R"({"time":"dusk"})"),
         "routes[0].time: \u201Cdusk\u201D isn't sunrise, day, sunset, night or any"},
        {mapWithRoute(R"({"time":[]})"), "routes[0].time: lists none (leave it out, or say \"any\")"},
        {mapWithRoute(R"({"time":["day","any"]})"),
         "routes[0].time[1]: \u201Cany\u201D isn't sunrise, day, sunset, night or any"},
        {mapWithRoute(R"({"time":["day",3]})"), "routes[0].time[1]: expected a string, found a number"},
        {mapWithRoute(R"({"weather":["snow"]})"),
         "routes[0].weather[0]: \u201Csnow\u201D isn't clear, rain or any"},
        {mapWithRoute(R"({"startAt":"x"})"), "routes[0].startAt: expected a number, found a string"},
        {mapWithRoute(R"({"legs":null})"), "routes[0].legs" + missing},
        {mapWithRoute(R"({"legs":[{"length":1,"grade":0},{"length":1}]})"),
         "routes[0].legs[1].grade" + missing},
        {mapWithRoute(R"({"legs":[{"length":1,"grade":0,"kind":2}]})"),
         "routes[0].legs[0].kind: expected a string, found a number"},
        {mapWithRoute(R"({"forks":[{"start":0,"end":0.5}]})"), "routes[0].forks[0].legs" + missing},
        {mapWithRoute(R"({"forks":[{"start":0,"end":0.5,"legs":[{"grade":1}]}]})"),
         "routes[0].forks[0].legs[0].length" + missing},
        {mapWithRoute(R"({"wind":[{"start":0,"end":1,"speed":2}]})"), "routes[0].wind[0].from" + missing},
        {mapWithRoute(R"({"streets":[{"start":0}]})"), "routes[0].streets[0].name" + missing},
        {mapWithRoute(R"({"nodes":[1]})"), "routes[0].nodes[0]: expected a string, found a number"},
        {mapWithRoute(R"({"box":{"origin":[0,0]}})"), "routes[0].box.size" + missing},
        {mapWithRoute(R"({"city":3})"), "routes[0].city: expected a string, found a number"},
        {mapWith(R"({"routes":[)" + route() + "," +
                 route(R"({"legs":[{"length":1,"grade":1},{"length":1,"grade":1},{"length":1}]})") + "]}"),
         "routes[1].legs[2].grade" + missing},
    };
    // EXPECT and not ASSERT, so one failing row doesn't hide the rest; the row's JSON is printed
    // because the table has no names for its cases.
    for (const auto& c : cases)
        EXPECT_EQ(outcome(c.json), c.outcome) << c.json;
}

// Covers an empty text, an unclosed object, a trailing comma and a leading byte order mark. The
// parser's own message is fetched first and then looked for inside the reader's, so rewording the
// parser doesn't break these four cases.
TEST(MapFileReader, BytesThatAreNotJSON) {
    const std::string cases[] = {"", "{", "{\"format\":1,}", "\xEF\xBB\xBF{}"};
    for (const std::string& bytes : cases) {
        // Stays empty if the parser accepts the bytes, which the assertion below turns into a
        // failure before the two messages are compared.
        std::string parserText;
        try {
            (void)JSONValue::parse(bytes);
        } catch (const JSONParseError& error) {
            parserText = error.what();
        }
        ASSERT_FALSE(parserText.empty()) << bytes;
        // A text that can't be parsed has no path inside the document, so "map.json" stands where
        // the path would be.
        EXPECT_EQ(outcome(bytes), "map.json: isn't valid JSON (" + parserText + ")") << bytes;
    }
    // One literal sentence is pinned as well, because the loop compares the reader only with the
    // parser. The input is a single brace, so the missing key is reported just after it, at column
    // 2.
    EXPECT_EQ(outcome("{"), "map.json: isn't valid JSON (line 1, column 2: expected a key in double quotes)")
        << "the parser's own sentence, as it stands in the message";

    // The map limits: depth 48 (the outermost counts), strings of 65,536 bytes.
    const auto withMember = [](const std::string& member) {
        // Adds the member by editing the text, so the reader gets exactly these bytes without a
        // parse and print beforehand. Cutting the last character works because the smallest map
        // ends in its closing brace, and the comma is right because that object isn't empty.
        std::string json = smallestMap;
        json.pop_back();
        return json + "," + member + "}";
    };
    // The map object is the first level, so `depth` needs depth - 1 brackets: 47 lists inside the
    // object make 48. The key is an unknown one, which only warns, so depth alone decides the
    // outcome.
    const auto nested = [&](int depth) {
        return withMember(R"("extra":)" + std::string(depth - 1, '[') + std::string(depth - 1, ']'));
    };
    // Every character is one byte in UTF-8, so the count is the string's length in bytes. The
    // quotes aren't part of it.
    const auto blurb = [&](std::size_t bytes) {
        return withMember(R"("blurb":")" + std::string(bytes, 'a') + "\"");
    };
    // Only the start of the message is compared below; how the parser words a broken limit is left
    // open. Each limit is tried at its last allowed value and one past it.
    const std::string invalid = "map.json: isn't valid JSON (";
    EXPECT_EQ(outcome(nested(48)), "ok");
    EXPECT_EQ(outcome(nested(49)).substr(0, invalid.size()), invalid);
    EXPECT_EQ(outcome(blurb(65'536)), "ok");
    EXPECT_EQ(outcome(blurb(65'537)).substr(0, invalid.size()), invalid);
}

// Goes from the least a map can hold to inputs that use optional fields, checking what an absent,
// null or shorthand value becomes in the structs.
TEST(MapFileReader, DefaultsAndWhatIsReadAsItStands) {
    const MapFile smallest = readMap(smallestMap);
    EXPECT_EQ(smallest.format, 1);
    // The member carries a trailing underscore because `requires` is a keyword in C++20; the JSON
    // key has none.
    EXPECT_TRUE(smallest.requires_.empty());
    EXPECT_EQ(smallest.blurb, "");
    EXPECT_EQ(smallest.author, (MapFile::Author{"A", std::nullopt}));
    EXPECT_EQ(smallest.world.box, (MapFile::Box{{0, 0}, 1000}));
    // Comparing with a world that has only its box set covers every field that equality looks at
    // in one go, so an optional part filled in by the reader would show here.
    MapFile::World bare;
    bare.box = {{0, 0}, 1000};
    EXPECT_EQ(smallest.world, bare);
    EXPECT_TRUE(smallest.routes.empty());

    // Built in code, a map has format 1 and version 1 (the reader wants the version written).
    MapFile built;
    // Sets just the fields the smallest map spells out as required, apart from the version, and
    // leaves everything else to the member initialisers.
    built.id = "m";
    built.name = "M";
    built.author.name = "A";
    built.world.box = {{0, 0}, 1000};
    EXPECT_EQ(built.version, 1);
    // currentFormat is what a newly built map carries, not the highest format that can be read:
    // the reader also accepts 2, while this map equals one read with format 1.
    EXPECT_EQ(built.format, MapFile::currentFormat);
    EXPECT_EQ(built, smallest);

    // Three shorthands in one read: a null blurb becomes an empty string, "any" becomes an empty
    // list, and a single word becomes a list of one.
    const MapFile withRoute = readMap(mapWithRoute(R"({"blurb":null,"time":"any","weather":"rain"})"));
    const MapFile::Route& r = withRoute.routes.at(0);
    EXPECT_EQ(r.blurb, "");
    EXPECT_TRUE(r.racing);
    EXPECT_FALSE(r.multiplayer);
    EXPECT_TRUE(r.time.empty());
    EXPECT_EQ(r.weather, std::vector<Weather>{Weather::rain});
    EXPECT_EQ(r.legs, (std::vector<MapFile::Leg>{{100, 1, std::nullopt, "road"}}));
    EXPECT_FALSE(r.box);
    EXPECT_EQ(r.points, (std::vector<MapFile::Point>{{0, 0}, {10, 0}}));
    // Repeated times collapse to one while the order is kept: day, day, night gives day, night. An
    // empty list in the struct stands for "any", which is why the reader refuses an empty list in
    // the JSON.
    EXPECT_EQ(readMap(mapWithRoute(R"({"time":["day","day","night"]})")).routes[0].time,
              (std::vector<TimeOfDay>{TimeOfDay::day, TimeOfDay::night}));

    // A fork may leave out its points and nodes, which then read as empty lists, but not its legs.
    const MapFile forked = readMap(mapWithRoute(
        R"({"index":7,"forks":[{"start":0.25,"end":0.5,"legs":[{"length":5,"grade":-2,"kind":"sprint","name":"S"}]}]})"));
    EXPECT_EQ(forked.routes[0].index, 7);
    const MapFile::Fork& fork = forked.routes[0].forks.at(0);
    EXPECT_TRUE(fork.points.empty());
    EXPECT_TRUE(fork.nodes.empty());
    // The struct's order is length, grade, name, kind, so the name comes before the kind here
    // although the JSON writes them the other way round.
    EXPECT_EQ(fork.legs, (std::vector<MapFile::Leg>{{5, -2, "S", "sprint"}}));

    // Returns a copy, as the map it reads is a temporary that ends with the return statement. The
    // dereference relies on the terrain being present, which the patch ensures even for an empty
    // object.
    const auto terrainOf = [](const std::string& terrain) {
        return *readMap(mapWith(R"({"world":{"terrain":)" + terrain + "}}")).world.terrain;
    };
    // The key "base" has two shapes. A number is stored as the height and leaves the grid absent;
    // an object fills the grid and leaves the height at 0. Null gives neither, the same as a
    // default terrain.
    const MapFile::Terrain heightOnly = terrainOf(R"({"base":120})");
    EXPECT_EQ(heightOnly.base, 120);
    EXPECT_FALSE(heightOnly.grid);
    EXPECT_EQ(terrainOf(R"({"base":null})"), MapFile::Terrain{});
    const MapFile::Terrain gridded =
        terrainOf(R"({"base":{"origin":[-5,6],"cell":10,"low":-20,"high":300}})");
    EXPECT_EQ(gridded.base, 0);
    EXPECT_EQ(gridded.grid, (MapFile::TerrainBase{{-5, 6}, 10, -20, 300}));
    // The seed is -2^53, the far end of the range in which a double holds every whole number; the
    // refused format 9007199254740994 is 2^53 + 2. The scale, the rock's seed and the islet's
    // wooded flag are left out to show their defaults: 1, 0 and false.
    const MapFile::Terrain rough = terrainOf(
        R"({"roughness":{"seed":-9007199254740992,"origin":[1,2]},"rocks":[{"at":[0,0],"radius":1,"height":2}],)"
        R"("islets":[{"at":[3,4],"radius":5,"height":6}],"snowline":null})");
    EXPECT_EQ(rough.roughness, (MapFile::TerrainRoughness{-9007199254740992, {1, 2}, 1}));
    EXPECT_EQ(rough.rocks.at(0).seed, 0);
    EXPECT_FALSE(rough.islets.at(0).wooded);
    EXPECT_FALSE(rough.snowline);

    // Absent or null stays distinct from false; values are not judged (a negative radius reads).
    EXPECT_FALSE(readMap(mapWith(R"({"world":{"oneRoadBothWays":null}})")).world.oneRoadBothWays);
    // An empty optional doesn't equal false, so this passes only if the value was really stored.
    // The line before tests for absence instead.
    EXPECT_EQ(readMap(mapWith(R"({"world":{"oneRoadBothWays":false}})")).world.oneRoadBothWays, false);
    // A road from a node that isn't in the list, an unknown biome, empty names and a two-letter
    // key all read. The reader checks the shape and type of these fields, not whether they make
    // sense together.
    const MapFile loose = readMap(mapWith(
        R"({"author":{"name":"","key":"ab"},"world":{"regions":[{"name":"","biome":"moon","centre":[0,0],"radius":-5}],)"
        R"("network":{"nodes":[],"roads":[{"name":"a","kind":"b","from":"nowhere","to":"c","points":[[0,0,1]]}]}}})"));
    EXPECT_EQ(loose.world.regions.at(0).radius, -5);
    EXPECT_EQ(loose.world.network->roads.at(0).points, (std::vector<MapFile::Point3>{{0, 0, 1}}));
    EXPECT_EQ(loose.author.key, "ab");
}

// An object's known children are read before its own unknown keys are reported, so q in a hill
// comes before z in the terrain, and that before w in the world. Within one object the keys come
// out sorted: alpha before zeta and b before y, although the JSON writes them the other way. An
// unknown value isn't searched, so the keys inside zeta cause no warnings.
TEST(MapFileReader, UnknownKeysAreWarningsInnerFirst) {
    const std::string json = mapWith(
        R"({"zeta":{"deep":[1,{"x":null}]},"alpha":"whatever","author":{"name":"A","pen":1},)"
        R"("world":{"box":{"k":[],"origin":[0,0],"size":1},"terrain":{"hills":[{"centre":[0,0],"sigma":[1,1],"height":1,"q":0}],"z":0},"w":null},)"
        R"("routes":[)" +
        route(R"({"extra":true})") + "," +
        route(
            R"({"legs":[{"length":1,"grade":1},{"length":1,"grade":1},{"length":1,"grade":1,"y":2,"b":3}]})") +
        "]}");
    // Starts with an entry to show that the reader appends to the caller's list and doesn't clear
    // it. Its empty path also shows that a description then leaves out the "at" part.
    std::vector<MapIssue> warnings{MapIssue::error("", "already here")};
    (void)readMap(json, &warnings);
    std::vector<std::string> lines;
    for (const MapIssue& issue : warnings)
        lines.push_back(issue.description());
    const std::string ignored = ": isn't a field this version of Rovan knows; it's ignored";
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "error: already here",
                         "warning at author.pen" + ignored,
                         "warning at world.box.k" + ignored,
                         "warning at world.terrain.hills[0].q" + ignored,
                         "warning at world.terrain.z" + ignored,
                         "warning at world.w" + ignored,
                         "warning at routes[0].extra" + ignored,
                         "warning at routes[1].legs[2].b" + ignored,
                         "warning at routes[1].legs[2].y" + ignored,
                         "warning at alpha" + ignored,
                         "warning at zeta" + ignored,
                     }));

    // An empty key is a key like any other; at the top level its path is empty.
    std::vector<MapIssue> empty;
    (void)readMap(mapWith(R"({"":1,"world":{"":2}})"), &empty);
    // The path is the parent's path, a dot and the key, so an empty key inside the world leaves
    // "world." with its dot, and at the top level nothing remains.
    EXPECT_EQ(empty,
              (std::vector<MapIssue>{
                  MapIssue::warning("world.", "isn't a field this version of Rovan knows; it's ignored"),
                  MapIssue::warning("", "isn't a field this version of Rovan knows; it's ignored")}));

    // A read that fails adds nothing.
    std::vector<MapIssue> none;
    // Both zeta and world.q would be warnings in a map that reads, but the null box makes the read
    // throw. The caller's list must stay untouched even though an unknown key stands beside the
    // fault.
    EXPECT_THROW((void)MapFile::read(mapWith(R"({"zeta":1,"world":{"q":1,"box":null}})"), none),
                 MapDecodeError);
    EXPECT_TRUE(none.empty());

    // The element readers stand on their own, at the path they are given.
    std::vector<MapIssue> legWarnings;
    // The path is only a label for messages: "x[1]" belongs to no document and still comes out in
    // front of the unknown key.
    const MapFile::Leg leg =
        MapFile::Leg::read(JSONValue::parse(R"({"length":3,"grade":4,"u":1})"), "x[1]", legWarnings);
    EXPECT_EQ(leg, (MapFile::Leg{3, 4, std::nullopt, "road"}));
    EXPECT_EQ(legWarnings, std::vector<MapIssue>{MapIssue::warning(
                               "x[1].u", "isn't a field this version of Rovan knows; it's ignored")});
}

// Pairs each equality with the hash, since unordered containers need equal values to hash alike.
// The checks for different hashes go beyond that contract: they show that a certain field takes
// part in the hash.
TEST(MapFile, EqualityAndHash) {
    const std::hash<MapFile> hash;
    MapFile a = readMap(mapWithRoute("{}"));
    MapFile b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(hash(a), hash(b));

    // The two zeros are equal and hash alike, at the top of a record and deep inside one.
    a.world.box.origin.x = 0.0;
    // 0.0 == -0.0 holds, but their bits differ, so a hash over the raw bytes would split two equal
    // maps.
    b.world.box.origin.x = -0.0;
    a.routes[0].legs[0].grade = 0.0;
    b.routes[0].legs[0].grade = -0.0;
    a.world.tightestBend = 0.0;
    b.world.tightestBend = -0.0;
    EXPECT_EQ(a, b);
    EXPECT_EQ(hash(a), hash(b));
    // The nested records have hashes of their own and must treat the zeros alike without the help
    // of the map's hash.
    EXPECT_EQ(std::hash<MapFile::Leg>{}(a.routes[0].legs[0]), std::hash<MapFile::Leg>{}(b.routes[0].legs[0]));
    EXPECT_EQ(std::hash<BuildPhoto>{}(BuildPhoto{.tile = 0.0}),
              std::hash<BuildPhoto>{}(BuildPhoto{.tile = -0.0}));

    // Absent differs from present with the default value; a NaN equals nothing.
    b.world.oneRoadBothWays = false;
    EXPECT_NE(a, b);
    EXPECT_NE(hash(a), hash(b));
    // Takes back the flag, so that the NaN is the only thing that can make the next comparison
    // fail.
    b = a;
    b.routes[0].legs[0].grade = std::nan("");
    // Compares the object with itself: equality has to look at the values and can't return early
    // when both addresses are the same.
    EXPECT_NE(b, b);

    // Lists hash their count first: a point moved from one list to the next changes the hash.
    MapFile::Terrain t1, t2;
    // Read flat, both lists give 1, 2, 3, 4. Only the inner counts tell them apart: 2 and 0 here,
    // 1 and 1 in the other.
    t1.coasts = {{{1, 2}, {3, 4}}, {}};
    t2.coasts = {{{1, 2}}, {{3, 4}}};
    EXPECT_NE(t1, t2);
    EXPECT_NE(std::hash<MapFile::Terrain>{}(t1), std::hash<MapFile::Terrain>{}(t2));
    EXPECT_NE(std::hash<MapFile::Route>{}(a.routes[0]), std::hash<MapFile::Route>{}([&] {
                  // Works on a copy so the original route stays as it was. Racing is true by
                  // default, so false is a real change, and the hash must pick up this single
                  // flag.
                  MapFile::Route r = a.routes[0];
                  r.racing = false;
                  return r;
              }()));
}

// Worked examples for the conversion in both directions. A unit coordinate is (metres - origin) /
// size, and `exact` tells whether the metres found convert back to the very same unit coordinate.
TEST(MapFileBox, UnitsAndMetres) {
    const MapFile::Box box{{0, 0}, 1000};
    EXPECT_EQ(box.unit({250, 500}), (MapFile::Point{0.25, 0.5}));
    const auto quarter = box.metres({0.25, 0.25});
    EXPECT_EQ(quarter.point, (MapFile::Point{250, 250}));
    EXPECT_TRUE(quarter.exact);

    // A third has no exact double, yet the answer is a clean 1000: dividing 1000 by 3000 rounds to
    // the same double as 1.0 / 3.
    const auto third = MapFile::Box{{0, 0}, 3000}.metres({1.0 / 3, 0});
    EXPECT_EQ(third.point.x, 1000);
    EXPECT_TRUE(third.exact);

    // Near 104.9 doubles lie about 1.4e-14 apart, which is 2e-15 after dividing by 7, while
    // doubles near 0.7 are about 1.1e-16 apart. The metres are too coarse to hit this 0.7, so the
    // short value 104.9 is returned and marked inexact.
    const auto none = MapFile::Box{{100, 100}, 7}.metres({0.7, 0});
    EXPECT_EQ(none.point.x, 104.9);
    EXPECT_EQ(none.point.y, 100);
    EXPECT_FALSE(none.exact) << "one coordinate without a way back makes the pair inexact";

    // Short decimals where they convert back; the metres always convert back when exact.
    const MapFile::Box odd{{-123.45, 67.8}, 4321.5};
    // Goes to unit coordinates and back. Near 1012.37 the doubles are so dense that neighbouring
    // values share one unit coordinate in this box, so getting the short decimal back depends on
    // which of them is chosen.
    const auto short1 = odd.metres(odd.unit({1012.37, 2000.5}));
    EXPECT_TRUE(short1.exact);
    EXPECT_EQ(short1.point, (MapFile::Point{1012.37, 2000.5}));

    MapFile::World world;
    world.box = box;
    MapFile::Route route;
    // Compares addresses: without a box of its own, the route hands out a reference to the world's
    // box and not a copy, so the result is valid only as long as that world is.
    EXPECT_EQ(&route.unitBox(world), &world.box);
    route.box = MapFile::Box{{5, 5}, 10};
    EXPECT_EQ(route.unitBox(world), (MapFile::Box{{5, 5}, 10}));
}

// The same rule read independently in python, stepping with math.nextafter, over boxes of many
// sizes and unit coordinates both raw and made from short metres values.
TEST(MapFileBox, MetresAgreeWithPython) {
    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "python3 is missing";
    // The fixed seed gives the same random stream on every run, so a failing case can be met
    // again.
    voveravu::SplitMix64 rng{0x5EED'B0C5};
    // Keeps the top 53 bits, as many as a double's significand holds, and scales them by 2^-53.
    // The result is in [0, 1) and is reached without rounding.
    const auto uniform = [&] { return static_cast<double>(rng.next() >> 11) * 0x1.0p-53; };
    struct Case {
        double u, origin, size;
    };
    // Chosen by hand for the edges: the inexact 0.7 and the third from above, the far end of a box
    // with a negative origin, negative zeros, and a product of 1e-300 and 1e-300 that underflows
    // to 0.
    std::vector<Case> cases{{0.7, 100, 7},  {0.25, 0, 1000}, {1.0 / 3, 0, 3000}, {0, 0, 1},
                            {1, -1e6, 3e6}, {0.1, 0.1, 0.1}, {-0.0, -0.0, 5},    {1e-300, 0, 1e-300}};
    for (int i = 0; i < 4000; ++i) {
        // Sizes run from 0.01 to just under 2e7, spread evenly over the powers of ten so that
        // small boxes are as common as large ones. Origins fall on both sides of zero, up to 5e6
        // away.
        const double size = std::pow(10.0, uniform() * 9 - 2) * (1 + uniform());
        const double origin = (uniform() - 0.5) * std::pow(10.0, uniform() * 8 - 1);
        double u;
        switch (i % 4) {
        case 0:
            u = uniform();
            break;
        case 1:
            // Ranges from -1 up to 2, so points outside the box on either side are converted as
            // well.
            u = uniform() * 3 - 1;
            break;
        case 2: { // from metres with up to four decimals
            const double scale = std::pow(10.0, static_cast<double>(rng.nextBelow(5)));
            // Rounds to a short decimal first: with a scale of 100, 12.3456 becomes 1235 / 100, or
            // 12.35. The unit coordinate made from it below is one for which a short way back is
            // known to exist.
            const double metres = std::round((origin + uniform() * size) * scale) / scale;
            u = (metres - origin) / size;
            break;
        }
        default:
            // Unit coordinates with at most four decimals, from 0 to 0.9999, which need not match
            // any short value in metres.
            u = static_cast<double>(rng.nextBelow(10'000)) / 10'000;
            break;
        }
        cases.push_back({u, origin, size});
    }
    std::string input;
    // One line per case, with the numbers in hex so that the script gets the same doubles and no
    // decimal rounding comes between the two sides.
    for (const Case& c : cases)
        input += hexFloat(c.u) + " " + hexFloat(c.origin) + " " + hexFloat(c.size) + "\n";
    // All cases go through a single run of the script, as starting python for each of the 4008
    // would be slow.
    const auto output = rovantest::runWithInput(
        rovantest::python + " " + rovantest::sourceDir() + "/tests/RovanCore/Maps/box_metres.py", input);
    ASSERT_TRUE(output);
    std::istringstream lines(*output);
    int exactCount = 0;
    // Output and cases are matched by position alone, so the script has to answer every line in
    // order with a value and a flag.
    for (const Case& c : cases) {
        std::string valueText;
        int exact = -1;
        // Ends the test when the output runs short or isn't a number, since the remaining cases
        // would be compared with leftover values.
        ASSERT_TRUE(lines >> valueText >> exact);
        // Read as a word and then converted, because strtod takes hexadecimal floats, which stream
        // extraction into a double doesn't handle reliably.
        const double expected = std::strtod(valueText.c_str(), nullptr);
        // Only x is under test. With origin and unit coordinate 0, y gives 0 metres and converts
        // back, so it can't turn the pair's `exact` to false.
        const MapFile::Box box{{c.origin, 0}, c.size};
        const auto got = box.metres({c.u, 0});
        // Compares the texts and not the doubles, so the sign of a zero counts too and a failure
        // shows the exact bits.
        EXPECT_EQ(hexFloat(got.point.x), hexFloat(expected))
            << hexFloat(c.u) << " " << hexFloat(c.origin) << " " << hexFloat(c.size);
        EXPECT_EQ(got.exact, exact == 1) << hexFloat(c.u);
        if (got.exact) {
            // Checks the promise behind the flag directly, without the script: converting back
            // must give the same coordinate with no tolerance.
            EXPECT_EQ(box.unit(got.point).x, c.u);
            ++exactCount;
        }
    }
    // Keeps the check above from passing merely because few cases reach it: more than 2004 of the
    // 4008 have to be exact.
    EXPECT_GT(exactCount, static_cast<int>(cases.size()) / 2);
}
