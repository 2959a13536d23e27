/*
 * Checks how a parsed map becomes the route designs the game rides, and how its world becomes an
 * island with a network in JSON. Small JSON texts are spliced into a whole map, read into a
 * MapFile, converted, and compared with values worked out by hand. The shared world and routes mix
 * good entries with unknown words, so one conversion shows both what is kept and what is dropped
 * or replaced. Two steps are kept apart: the plain conversion leaves terrain and region scenery
 * out, and the ride conversion adds them depending on where the map came from. The last test
 * compares against a Node script and is skipped where Node or its package is absent.
 */
#include "RovanCore/Maps/MapConversion.hpp"

#include "tests/Common/FileText.hpp"
#include "tests/Common/SourceDir.hpp"
#include "tests/Common/Subprocess.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

using namespace rovancore;
using Kind = RouteDesign::Leg::Kind;

namespace {

// Read warnings are dropped here, so these tests say nothing about which ones the reader gives.
MapFile readMap(const std::string& json) {
    std::vector<MapIssue> warnings;
    return MapFile::read(json, warnings);
}

// A world with every kind of thing a design carries; units are exact binary fractions of the box.
const std::string worldJSON = R"({"box":{"origin":[-1000,500],"size":4000},"geo":{"origin":[45,6]},
  "terrain":{"base":{"origin":[-1000,500],"cell":10,"low":-20,"high":400},
    "roughness":{"seed":7,"origin":[0,0],"scale":2},"snowline":900,
    "hills":[{"centre":[1000,2500],"sigma":[400,800],"rotation":0.5,"height":120}],
    "coasts":[[[-1000,500],[3000,500]]],
    "lakes":[{"name":"Pond","points":[[0,1500],[1000,1500],[1000,2500]],"level":4,"bank":2,"depth":5,
              "shore":"#A0b0c0"},{"points":[[0,500]],"level":1,"shore":"teal"}]},
  "regions":[{"name":"Wood","biome":"forest","centre":[1000,2500],"radius":3000,"flavour":"pine"},
             {"name":"Odd","biome":"Forest","centre":[0,0],"radius":10}],
  "rivers":[{"name":"Main","points":[[-1000,500],[1000,2500]],"width":12},{"points":[[0,0]],"width":3}],
  "landmarks":[{"kind":"tower","at":[1000,2500],"yaw":90},{"kind":"out","at":[3120,2500]},
               {"kind":"edge","at":[3119.6,2500]}],
  "lumps":[{"name":"harbour.json","kind":"city","sha256":"00","bytes":1},
           {"name":"notes","kind":"text","sha256":"00","bytes":1}],
  "followRegions":true,"tightestBend":25})";

// "loop" fills nearly every field and hides unknown words among good ones. "boxed" leaves out
// index, scenery and city, and has its own box, to show the fallbacks.
const std::string routesJSON = R"([
  {"id":"loop","index":3,"name":"Loop","blurb":"Round","scenery":["forest","Forest","moon","coast"],
   "suits":["flat","crit","sideways"],"multiplayer":true,"racing":false,"labels":true,
   "time":["day","night"],"weather":["rain"],
   "points":[[-1000,500],[1000,500],[1000,2500],[-1000,2500]],"startAt":0.25,"startHeight":3,
   "legs":[{"length":200,"grade":2,"name":"Up"},{"length":100,"grade":0,"kind":"sprint","name":"Dash"},
           {"length":50,"grade":1,"kind":"Road"}],
   "forks":[{"start":0.1,"end":0.3,"points":[[0,500],[0,1500]],
             "legs":[{"length":50,"grade":1},{"length":5,"grade":0,"kind":"gravel"}],"name":"Alt","nodes":["a"]}],
   "wind":[{"start":0,"end":0.5,"speed":3,"from":270}],
   "streets":[{"start":0,"name":"High St"}],"nodes":["a","b"]},
  {"id":"boxed","name":"Boxed","legs":[],"points":[[0,500],[1000,500]],"box":{"origin":[0,0],"size":2000}}])";

// Both arguments are pasted in as raw text, so each must be a complete JSON value. The id "bay"
// matters: it becomes the data file name when a world has a network but no city lump.
std::string mapJSON(const std::string& world = worldJSON, const std::string& routes = routesJSON) {
    return R"({"format":1,"id":"bay","name":"Bay","version":1,"author":{"name":"A"},"world":)" + world +
           R"(,"routes":)" + routes + "}";
}

} // namespace

// The conversion of one route, field by field.
TEST(MapConversion, RouteBecomesDesign) {
    const MapFile map = readMap(mapJSON());
    // Without a third argument the design keeps the route's own id.
    const RouteDesign d = RouteDesign::fromMap(map, map.routes[0]);

    RouteDesign expected;
    expected.id = "loop";
    expected.index = 3;
    expected.name = "Loop";
    expected.blurb = "Round";
    expected.isLoop = true;
    // Scenery words are matched exactly: "Forest" and "moon" are dropped without a replacement,
    // and the rest keep their order.
    expected.lockedTo = {Biome::forest, Biome::coast};
    expected.suits = {CourseType::flat, CourseType::crit};
    // Points are moved by the box origin and divided by its size: [1000,2500] gives
    // ((1000+1000)/4000, (2500-500)/4000) = (0.5, 0.5).
    expected.points = {{0, 0}, {0.5, 0}, {0.5, 0.5}, {0, 0.5}};
    // A fork's points are scaled like the route's, so [0,1500] becomes (0.25, 0.25), while start
    // and end stay as written. Its "gravel" leg is dropped, leaving one.
    expected.splits = {{0.1,
                        0.3,
                        {{0.25, 0}, {0.25, 0.25}},
                        {RouteDesign::Leg{50, 1, std::nullopt, Kind::road}},
                        "Alt",
                        {"a"}}};
    expected.startAt = 0.25;
    // A leg without a kind is a road. The third leg says "Road", which is no known kind, so the
    // whole leg goes and its 50 metres with it.
    expected.legs = {{200, 2, "Up", Kind::road}, {100, 0, "Dash", Kind::sprint}};
    expected.wind = {{0, 0.5, 3, 270}};
    expected.metresPerUnit = 4000;
    // The world has two rivers, but a design holds a single one: here the first, with its width
    // left in metres.
    expected.river = {{0, 0}, {0.5, 0.5}};
    expected.riverWidth = 12;
    // Landmarks out of sight of the box are left out. x 3120 scales to exactly 1.03 and is
    // dropped; 3119.6 scales to 1.0299 and stays. A missing yaw is 0.
    expected.landmarks = {{"tower", {0.5, 0.5}, 90}, {"edge", {(3119.6 + 1000) / 4000, 0.5}, 0}};
    // The "text" lump is passed over, and the city lump's name loses its ".json".
    expected.dataFile = "harbour";
    expected.dataLo = {-1000, 500};
    expected.dataSize = 4000;
    expected.geoOrigin = MapFile::Point{45, 6};
    expected.streets = {{0, "High St"}};
    expected.nodes = {"a", "b"};
    expected.startHeight = 3;
    expected.racing = false;
    // Unlike the points, regions stay in metres. An unknown biome word becomes village here, where
    // an unknown scenery word is dropped.
    expected.regions = {{"Wood", Biome::forest, {1000, 2500}, 3000}, {"Odd", Biome::village, {0, 0}, 10}};
    expected.followRegions = true;
    expected.tightestBend = 25;
    expected.oneRoadBothWays = true; // a city lump was chosen and the world says nothing
    expected.labels = true;
    expected.routeTimes = {TimeOfDay::day, TimeOfDay::night};
    expected.routeWeather = {Weather::rain};
    EXPECT_EQ(d, expected);
    EXPECT_TRUE(d.lakes.empty() && d.hills.empty() && d.coasts.empty() && !d.snowline && !d.terrainBase);

    // An explicit id wins; a route's own box replaces the world's.
    EXPECT_EQ(RouteDesign::fromMap(map, map.routes[0], "other").id, "other");
    const RouteDesign boxed = RouteDesign::fromMap(map, map.routes[1]);
    // With the box at [0,0] and size 2000, the point [1000,500] becomes (0.5, 0.25). In the
    // world's box it would have been (0.5, 0).
    EXPECT_EQ(boxed.metresPerUnit, 2000);
    EXPECT_EQ(boxed.points, (std::vector<RouteDesign::Point>{{0, 0.25}, {0.5, 0.25}}));
    EXPECT_EQ(boxed.index, 0);
    EXPECT_EQ(boxed.dataLo, (RouteDesign::Point{0, 0}));
    EXPECT_EQ(boxed.dataSize, 2000);
}

// Which city lump a route gets, and what follows from it.
TEST(MapConversion, CityLumpAndDataFile) {
    // One row is one world and route. An empty string leaves its key out of the JSON, which
    // differs from writing an empty value.
    struct Case {
        const char* lumps;
        const char* network; // "" for none
        const char* city;    // "" for none
        const char* oneRoad; // "" for absent
        std::optional<std::string> dataFile;
        bool oneRoadBothWays;
    };
    const std::string two = R"([{"name":"a.json","kind":"city","sha256":"0","bytes":1},
                                {"name":"b","kind":"city","sha256":"0","bytes":1}])";
    const std::string one = R"([{"name":"harbour","kind":"city","sha256":"0","bytes":1}])";
    const std::string net = R"({"nodes":[],"roads":[]})";
    const std::string json = R"([{"name":"x.json.json","kind":"city","sha256":"0","bytes":1}])";
    // With several city lumps the route must name one by its full name, as in "a.json"; a name
    // that matches none, or no name, picks none. A chosen lump makes roads two-way by default, but
    // an explicit oneRoadBothWays wins: row two says false despite its lump, row five says true
    // without one.
    const std::vector<Case> cases{
        {two.c_str(), "", "b", "", "b", true},
        {two.c_str(), "", "a.json", "false", "a", false},
        {two.c_str(), net.c_str(), "neither", "", "bay", false}, // no lump: the map id with a network
        {two.c_str(), "", "neither", "", std::nullopt, false},
        {two.c_str(), "", "", "true", std::nullopt, true},
        {one.c_str(), "", "", "", "harbour", true},
        {one.c_str(), "", "missing", "", "harbour", true}, // a missing name falls back to the only one
        {json.c_str(), "", "", "", "x.json", true},        // one ".json" comes off
    };
    for (const Case& c : cases) {
        std::string world = R"({"box":{"origin":[10,20],"size":100},"lumps":)" + std::string(c.lumps);
        // Looks at the first character, which is the terminator for an empty string.
        if (*c.network) world += R"(,"network":)" + std::string(c.network);
        if (*c.oneRoad) world += R"(,"oneRoadBothWays":)" + std::string(c.oneRoad);
        world += "}";
        // The route object is left open so that the city can be added before the closing brackets.
        std::string route = R"([{"id":"r","name":"R","legs":[],"points":[[10,20]])";
        if (*c.city) route += R"(,"city":")" + std::string(c.city) + "\"";
        route += "}]";
        const MapFile map = readMap(mapJSON(world, route));
        const RouteDesign d = RouteDesign::fromMap(map, map.routes[0]);
        SCOPED_TRACE(std::string(c.lumps) + " city " + c.city);
        EXPECT_EQ(d.dataFile, c.dataFile);
        EXPECT_EQ(d.oneRoadBothWays, c.oneRoadBothWays);
        // The box is copied to dataLo and dataSize when there is a data file; otherwise they stay
        // at (0, 0) and 1.
        EXPECT_EQ(d.dataLo, (c.dataFile ? RouteDesign::Point{10, 20} : RouteDesign::Point{0, 0}));
        EXPECT_EQ(d.dataSize, c.dataFile ? 100 : 1);
    }
}

TEST(MapConversion, RideDesignsForBothOrigins) {
    // The second route names no scenery: it gets the region scenery of the world.
    const MapFile map = readMap(mapJSON());
    // For a built-in map the pack's name replaces the city lump's as data file, the route index is
    // kept and terrain stays out.
    const auto builtIn =
        MapConversion::rideDesigns(map, MapFile::Origin::builtIn("bay-pack"), std::nullopt, {}, {});
    ASSERT_EQ(builtIn.size(), 2u);
    EXPECT_EQ(builtIn[0].id, "loop");
    EXPECT_EQ(builtIn[0].index, 3);
    EXPECT_EQ(builtIn[0].dataFile, "bay-pack");
    EXPECT_EQ(builtIn[0].lockedTo, (std::vector<Biome>{Biome::forest, Biome::coast}));
    EXPECT_EQ(builtIn[1].id, "boxed");
    // Just "Wood" counts. "Odd" has the unknown word "Forest", which adds no scenery, although the
    // converted region itself falls back to village.
    EXPECT_EQ(builtIn[1].lockedTo, std::vector<Biome>{Biome::forest});
    EXPECT_EQ(builtIn[1].dataFile, "bay-pack");
    EXPECT_EQ(builtIn[1].dataLo, (RouteDesign::Point{0, 0}));
    EXPECT_EQ(builtIn[1].dataSize, 2000);
    EXPECT_TRUE(builtIn[0].lakes.empty() && builtIn[0].hills.empty() && !builtIn[0].terrainBase);

    // Eight bytes, of which the id uses the first six as twelve hex digits; 0x60 and 0x71 must not
    // show up.
    const std::vector<std::uint8_t> hash{0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f, 0x60, 0x71};
    MapTheme theme;
    const std::vector<MapSkin> skins{MapSkin{}};
    const auto added = MapConversion::rideDesigns(map, MapFile::Origin::added(hash), theme, skins, {});
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0].id, "loop@0a1b2c3d4e5f");
    EXPECT_EQ(added[1].id, "boxed@0a1b2c3d4e5f");
    // An added map loses the index 3 its file asks for and gets no data file from the city lump,
    // but takes the theme, skins and terrain.
    for (const RouteDesign& d : added) {
        EXPECT_EQ(d.index, 0);
        EXPECT_FALSE(d.dataFile);
        EXPECT_EQ(d.theme, theme);
        EXPECT_EQ(d.skins, skins);
        EXPECT_EQ(d.snowline, 900);
        // This must stop the test on failure, since the next lines dereference both values.
        ASSERT_TRUE(d.terrainBase && d.terrainRoughness);
        EXPECT_EQ(d.terrainBase->cell, 10);
        EXPECT_EQ(d.terrainRoughness->seed, 7);
    }
    const RouteDesign& d = added[0];
    EXPECT_EQ(d.dataLo, (RouteDesign::Point{-1000, 500}));
    ASSERT_EQ(d.lakes.size(), 2u);
    EXPECT_EQ(d.lakes[0].points, (std::vector<RouteDesign::Point>{{0.25, 0.25}, {0.5, 0.25}, {0.5, 0.5}}));
    // Hex digits of either case are read, as in "#A0b0c0".
    EXPECT_EQ(d.lakes[0].shore, 0xA0B0C0u);
    EXPECT_EQ(d.lakes[0].bank, 2);
    EXPECT_FALSE(d.lakes[1].shore); // "teal" is no colour
    ASSERT_EQ(d.hills.size(), 1u);
    EXPECT_EQ(d.hills[0].centre, (MapFile::Point{0.5, 0.5}));
    // Spreads are lengths, so they are divided by the size without moving by the origin: 400/4000
    // = 0.1 and 800/4000 = 0.2. The height stays in metres.
    EXPECT_EQ(d.hills[0].sigma, (MapFile::Point{0.1, 0.2}));
    EXPECT_EQ(d.hills[0].height, 120);
    EXPECT_EQ(d.coasts, (std::vector<std::vector<RouteDesign::Point>>{{{0, 0}, {1, 0}}}));
    // 2500/2000 = 1.25 lies outside the unit square, and the hill is still kept.
    EXPECT_EQ(added[1].hills[0].centre, (MapFile::Point{0.5, 1.25})); // in the route's own box

    // designs(contentHash:) adds nothing beyond the plain conversion.
    const auto plain = MapConversion::designs(map, std::span<const std::uint8_t>(hash));
    EXPECT_EQ(plain[0].id, "loop@0a1b2c3d4e5f");
    // The plain conversion keeps the file's index even with a hash, and leaves scenery empty where
    // the route names none.
    EXPECT_EQ(plain[0].index, 3);
    EXPECT_TRUE(plain[0].lakes.empty());
    EXPECT_TRUE(plain[1].lockedTo.empty());
    EXPECT_EQ(MapConversion::designs(map, std::nullopt)[1].id, "boxed");

    EXPECT_TRUE(MapConversion::rideDesigns(readMap(mapJSON(worldJSON, "[]")), MapFile::Origin::builtIn("p"),
                                           std::nullopt, {}, {})
                    .empty());
}

TEST(MapConversion, DesignIDsLegsAndBiomeWords) {
    const std::vector<std::uint8_t> hash{0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f, 0xff};
    EXPECT_EQ(MapConversion::designID("loop", hash), "loop@0a1b2c3d4e5f");
    // A hash shorter than six bytes gives a shorter suffix, and an empty one still leaves the "@".
    EXPECT_EQ(MapConversion::designID("loop", std::span(hash).first(2)), "loop@0a1b");
    EXPECT_EQ(MapConversion::designID("loop", {}), "loop@");

    EXPECT_EQ(MapConversion::designLeg({10, 2, "n", "road"}), (RouteDesign::Leg{10, 2, "n", Kind::road}));
    EXPECT_EQ(MapConversion::designLeg({10, 2, std::nullopt, "sprint"}),
              (RouteDesign::Leg{10, 2, std::nullopt, Kind::sprint}));
    // Kinds are case-sensitive, and an empty kind isn't the same as a missing one: neither gives a
    // leg.
    EXPECT_FALSE(MapConversion::designLeg({10, 2, std::nullopt, "Road"}));
    EXPECT_FALSE(MapConversion::designLeg({10, 2, std::nullopt, ""}));
    // The way back writes the kind out, even for a plain road.
    EXPECT_EQ(MapConversion::mapLeg({5, -1, "x", Kind::sprint}), (MapFile::Leg{5, -1, "x", "sprint"}));
    EXPECT_EQ(MapConversion::mapLeg({5, -1, std::nullopt, Kind::road}),
              (MapFile::Leg{5, -1, std::nullopt, "road"}));

    for (const Biome biome : allBiomes)
        EXPECT_EQ(biomeFromFileName(fileName(biome)), biome);
    EXPECT_EQ(fileName(Biome::village), "village");
    // An unknown word gives nothing here; the fallback to village belongs to the region
    // conversion.
    EXPECT_FALSE(biomeFromFileName("Forest"));
    EXPECT_FALSE(biomeFromFileName(""));
}

TEST(MapConversion, SightAndGeoMetres) {
    // The margin is 0.03 on either side of the unit square, with the limit itself out of sight.
    EXPECT_TRUE(MapFile::inSight({1.0299, 0.5}));
    EXPECT_FALSE(MapFile::inSight({1.03, 0.5}));
    EXPECT_FALSE(MapFile::inSight({0.5, -0.03}));
    EXPECT_TRUE(MapFile::inSight({-0.0299, -0.0299}));

    const MapFile::Geo geo{{45, 6}};
    const MapFile::Point p = geo.metres(46, 7);
    // x comes from the longitude and shrinks with the cosine of the origin's latitude, 45, not the
    // point's 46: about 78,715 metres for one degree.
    EXPECT_DOUBLE_EQ(p.x, std::cos(M_PI * 45 / 180) * 111320);
    EXPECT_EQ(p.y, -110574); // north lies toward -y
    EXPECT_EQ(geo.metres(45, 6), (MapFile::Point{0, 0}));

    RouteDesign d;
    // Without a geographic origin there is no answer, rather than one measured from zero.
    EXPECT_FALSE(d.metres(1, 2));
    d.geoOrigin = MapFile::Point{45, 6};
    EXPECT_EQ(d.metres(46, 7), p);
}

TEST(MapConversion, IslandNeedsTerrainAndNetwork) {
    const std::string net = R"("network":{"nodes":[{"id":"a","at":[1,2],"height":3}],"roads":[]})";
    EXPECT_FALSE(
        MapIsland::of(readMap(mapJSON(R"({"box":{"origin":[0,0],"size":1},)" + net + "}", "[]")).world));
    EXPECT_FALSE(MapIsland::of(
        readMap(mapJSON(R"({"box":{"origin":[0,0],"size":1},"terrain":{"base":1}})", "[]")).world));

    const auto island = MapIsland::of(
        readMap(mapJSON(R"({"box":{"origin":[0,0],"size":1},"terrain":{"base":1},)" + net + "}", "[]"))
            .world);
    ASSERT_TRUE(island);
    EXPECT_TRUE(island->lake.empty());
    EXPECT_EQ(island->lakeLevel, 0);
    // Exact text: keys are sorted, there is no white space, and nodes turn from a list into an
    // object of id to [x, y, height]. "lo" and "size" are the world's box.
    EXPECT_EQ(std::string(island->networkJSON.begin(), island->networkJSON.end()),
              R"({"coasts":[],"lo":[0,0],"nodes":{"a":[1,2,3]},"regions":[],"roads":[],"size":1})");

    // Cuts the closing brace off worldJSON to add the network, so that text must end with the
    // brace and nothing after it.
    const MapFile full = readMap(mapJSON(worldJSON.substr(0, worldJSON.size() - 1) + "," + net + "}", "[]"));
    const auto withLake = MapIsland::of(full.world);
    ASSERT_TRUE(withLake);
    EXPECT_EQ(withLake->base, 0); // a terrain whose "base" places the grid keeps base height 0
    // Of the two lakes the first is taken, with its three points and level 4.
    EXPECT_EQ(withLake->lakeLevel, 4);
    EXPECT_EQ(withLake->lake.size(), 3u);
    EXPECT_EQ(withLake->regions[1].biome, Biome::village);
    // The same hill is scaled to (0.5, 0.5) in a ride design, so the two must not be mixed.
    EXPECT_EQ(withLake->hills, full.world.terrain->hills); // metres, unchanged
}

// The network JSON against npm's canonicalize of the same value, built by a script from the map.json
// itself: awkward numbers, a repeated node id, regions with unknown biome words, a lake.
TEST(MapConversion, IslandNetworkJSONMatchesCanonicalize) {
    const std::string modules = rovantest::sourceDir() + "/build-node/node_modules";
    if (!std::filesystem::exists(modules + "/canonicalize/package.json") ||
        !rovantest::runWithInput("command -v node >/dev/null", ""))
        GTEST_SKIP()
            << "node or npm's canonicalize is missing from build-node/: tools/setup installs it with npm "
               "when the npm registry can be reached, and says so when it cannot";
    // Picked to catch number and key handling: 9007199254740993 is 2^53 + 1, which a double can't
    // hold, and JavaScript writes 5e20 in full but 1e21 with an exponent. The id "z" appears twice
    // with different positions, so both sides must settle the repeat alike.
    const std::string awkward = R"({"box":{"origin":[-1e21,0.1],"size":1e-7},
      "terrain":{"base":-0.0,"coasts":[[[0.30000000000000004,5e-324],[1.7976931348623157e308,-123.456]]],
                 "lakes":[{"points":[[1,2],[3,4]],"level":-2.5}]},
      "regions":[{"name":"Ünïcode \u2028 \"q\"","biome":"Forest","centre":[1,1],"radius":9007199254740993}],
      "network":{"nodes":[{"id":"z","at":[1,2],"height":3},{"id":"é","at":[4,5],"height":6},
                          {"id":"z","at":[7,8],"height":9},{"id":"\ud83d\ude00","at":[0,0],"height":1e-7}],
                 "roads":[{"name":"R","kind":"k","from":"z","to":"é","points":[[1,2,3],[4.5,5e20,1e21]],"surface":"s"}]}})";
    const std::vector<std::string> maps{
        mapJSON(awkward, "[]"), rovantest::fileText(std::filesystem::path(rovantest::sourceDir()) /
                                                    "tests/RovanCore/Maps/BuiltInMaps/harbour/map.json")};
    for (const std::string& json : maps) {
        const auto island = MapIsland::of(readMap(json).world);
        ASSERT_TRUE(island);
        // The script gets the same map text on its input, not our result, so it builds the network
        // by itself. The comparison is byte for byte, and a stray line break in its output would
        // fail it.
        const auto reference = rovantest::runWithInput(
            "node " + rovantest::sourceDir() + "/tests/RovanCore/Maps/island_network.mjs " + modules, json);
        ASSERT_TRUE(reference);
        EXPECT_EQ(std::string(island->networkJSON.begin(), island->networkJSON.end()), *reference);
    }
}
