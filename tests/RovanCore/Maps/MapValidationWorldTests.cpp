// The world check, row by row on a world that holds one of everything, then its edges: box and
// rock-seed bounds, count limits that never cut a list short, the landmark and village books, the
// lump list, wild numbers; and the city lump check on lump bytes.
#include "RovanCore/Maps/MapValidation.hpp"
#include "RovanCore/Maps/MapValidationChecker.hpp"
#include "tests/RovanCore/Maps/MapIssueTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace rovancore;
using mapcheck::Checker;
using mapcheck::Words;
using maptest::E;
using maptest::Issues;
using maptest::W;

namespace {

// NaN compares false with everything, so a range test written as "too low or too high" would let
// it through. The tests feed it in to require that such a number is reported.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Sixty-four hex digits, the written length of a SHA-256. The world check accepts it with no lump
// bytes given, so only its form is judged there.
const std::string sha(64, 'a');

// A sound world in a 10 km box at the origin with one of every thing the world check judges.
MapFile fullWorld() {
    // The result must draw no finding at all, with or without the books. The table changes one
    // thing at a time and compares the whole list, so any slip here would show up in nearly every
    // row.
    MapFile file;
    MapFile::World& w = file.world;
    // The origin is the low corner, so the box runs from 0 to 10,000 on both axes. With a quarter
    // of the size allowed on either side, things may lie from -2,500 to 12,500, which is where the
    // 2,501 and 12,501 values in the rows come from.
    w.box = {{0, 0}, 10'000};
    w.geo = MapFile::Geo{{51.5, -0.1}};
    MapFile::Terrain t;
    t.base = 10;
    t.hills = {{{5'000, 5'000}, {800, 400}, 0.3, 120}};
    t.coasts = {std::vector<MapFile::Point>{{0, 0}, {10'000, 0}, {10'000, 2'000}}};
    t.lakes = {{"Still Water", {{1'000, 1'000}, {1'500, 1'000}, {1'200, 1'400}}, 5, 20.0, 3.0, "#3a6b8c"}};
    // The height grid is what lets roughness and regionsFollowGround stand without a warning. Its
    // low must stay below its high.
    t.grid = MapFile::TerrainBase{{0, 0}, 10, -20, 400};
    // One islet goes with the one rock below. The limit on rocks is derived from the limit on
    // islets, so rows that lower the islet limit touch both lists.
    t.islets = {{{300, 300}, 40, 12, true}};
    t.rocks = {{{320, 310}, 3, 4, 7}};
    t.snowline = 2'500;
    t.roughness = MapFile::TerrainRoughness{99, {0, 0}, 1};
    w.terrain = t;
    w.regions = {{"Old Wood", "forest", {4'000, 4'000}, 2'000, "temperate"}};
    w.rivers = {{"Long River", {{0, 5'000}, {10'000, 5'100}}, 30}};
    w.landmarks = {{"pine_1", {2'000, 2'000}, 0}};
    // The network has to be sound too, as checkWorld also judges it. The road names both nodes by
    // id, and its first and last points are exactly their positions and heights.
    MapFile::Network network;
    network.nodes = {{"a", {100, 100}, 10}, {"b", {1'100, 100}, 10}};
    network.roads = {{"Long Lane", "tarmac", "a", "b", {{100, 100, 10}, {1'100, 100, 10}}, "gravel"}};
    w.network = network;
    // This flag needs at least one region, and regionsFollowGround needs both a region and the
    // height grid. Taking either away brings a warning, so rows that do so for another reason
    // switch the flag off as well.
    w.followRegions = true;
    w.regionsFollowGround = true;
    w.tightestBend = 20;
    // The last value is the optional square. It is set here so that its range can be tested; other
    // tests leave it out without a finding.
    w.villages = {{"Little Ford", "hamlet", {6'000, 6'000}, 300, 40.0}};
    w.lumps = {{"city.json", "city", sha, 1'000}};
    return file;
}

// Only a box of 1,000 m at the origin.
MapFile bareWorld() {
    // Everything but the box keeps its default, so a test that adds a single thing gets findings
    // about that thing alone.
    MapFile file;
    file.world.box = {{0, 0}, 1'000};
    return file;
}

// The optional has three states: no value means kinds are not judged, an empty set means the map
// has no such book, and a filled set is what kinds are looked up in.
const std::optional<Words> landmarkBook = Words{"pine_1", "oak"};
// Hamlet is written first, yet the expected message reads "(farm, hamlet)": the words are listed
// in sorted order, not in the order given.
const std::optional<Words> villageBook = Words{"hamlet", "farm"};

// Runs checkWorld alone on a fresh Checker, so no finding carries over from one call to the next.
// Issues come back in the order they were found, and the tests compare that order as well as the
// text.
Issues world(const MapFile& file, const MapLimits& limits = MapLimits::standard,
             const std::optional<Words>& landmarks = landmarkBook,
             const std::optional<Words>& villages = villageBook) {
    Checker checker(file, limits, false);
    checker.checkWorld(landmarks, villages);
    return checker.issues;
}

// Works on a copy, so MapLimits::standard stays as it is for the other rows and tests. The change
// is applied once, before the limits are returned.
MapLimits with(std::function<void(MapLimits&)> change) {
    MapLimits limits = MapLimits::standard;
    change(limits);
    return limits;
}

} // namespace

// The baseline for the rest: if one of these fails, look at the two world builders before reading
// the failures of the table.
TEST(WorldCheck, CleanWorlds) {
    EXPECT_EQ(world(bareWorld(), MapLimits::standard, std::nullopt, std::nullopt), Issues{});
    EXPECT_EQ(world(bareWorld()), Issues{});
    EXPECT_EQ(world(fullWorld()), Issues{});
    EXPECT_EQ(world(fullWorld(), MapLimits::standard, std::nullopt, std::nullopt), Issues{});
}

// Each row starts from a new world, makes one change and compares the complete list. A row
// therefore proves that its finding appears and also that nothing else does.
TEST(WorldCheck, RowByRow) {
    using T = MapFile::Terrain;
    using F = MapFile;
    // Needed by row 2, which has to spell out its limits to reach the bare flag behind them.
    const MapLimits standard = MapLimits::standard;
    const std::string outside = "is far outside the world's box";
    const std::string hill = "world.terrain.hills[0]", lake = "world.terrain.lakes[0]";
    const std::string islet = "world.terrain.islets[0]", rock = "world.terrain.rocks[0]";
    const std::string region = "world.regions[0]", river = "world.rivers[0]", landmark = "world.landmarks[0]";
    const std::string village = "world.villages[0]", lump = "world.lumps[0]";
    // Taken from MapText itself, so the rows check that the label's own message is passed on
    // rather than a second copy of its wording. The dereference relies on an empty label being a
    // problem.
    const std::string emptyLabel = *MapText::problem("", MapText::Kind::label);
    // Turns a change to the terrain into a change to the file. It dereferences the optional
    // terrain, so it suits only rows that start from the full world. The inner lambda captures by
    // copy because the parameter is gone by the time the row runs.
    auto terrain = [](std::function<void(T&)> change) { return [=](F& f) { change(*f.world.terrain); }; };
    const struct {
        // Must equal the row's place in the table, counted from 1; the loop below checks it, so a
        // row put in the middle means renumbering those after it.
        int row;
        std::function<void(F&)> change;
        // Two limits are shared. A limit of 1 islet allows 4 rocks, and the region limit also caps
        // villages. That is why row 22 clears the rocks and row 36 the villages: otherwise the
        // lowered limit would bring a second finding.
        Issues expected;
        // Row 1 uses this to raise the smallest box to 20,000.9 m. The 10,000 m box is then too
        // small, and the message says 20000 because the fraction is cut off, not rounded.
        MapLimits limits = MapLimits::standard;
        // Picks the world the row starts from. It comes last, together with the limits, so that
        // rows happy with the defaults can leave both out.
        bool bare = false;
    } cases[] = {
        {1,
         [](F&) {},
         {E("world.box.size", "10000 m: a world's box is 20000 m to 200 km across")},
         with([](MapLimits& l) { l.minBox = 20'000.9; })},
        {2,
         [](F& f) {
             // Half a metre beyond 10,000 km. The row uses the bare world because moving the full
             // world's box would leave its hills, lakes and villages far outside it.
             f.world.box.origin = {10'000'000.5, 0};
         },
         {E("world.box.origin", "is more than 10,000 km away")},
         standard,
         true},
        {3,
         [](F& f) {
             // Latitude comes first in the pair. The accepted range stops short of the poles:
             // -85.5 is a real latitude and is still refused.
             f.world.geo->origin = {-85.5, 0};
         },
         {E("world.geo.origin", "expected [latitude, longitude] in degrees")}},
        {4,
         terrain([](T& t) { t.base = 9'000.5; }),
         {E("world.terrain.base", "a height from -500 to 9,000 m")}},
        {5, [](F&) {}, {E("world.terrain.hills", "at most 0 hills")}, with([](MapLimits& l) {
             // With a limit of 0 the single hill is one too many, so the world itself needs no
             // change. The other "at most 0" rows work in the same way.
             l.hills = 0;
         })},
        {6,
         terrain([](T& t) {
             // The limit is 10,000 + 2,500 = 12,500, so x is 100 m too far while y is fine. One
             // axis is enough to be outside.
             t.hills[0].centre = {12'600, 0};
         }),
         {E(hill + ".centre", outside)}},
        {7,
         terrain([](T& t) {
             // Both spreads are judged: 800 passes and 0.5 is under 1 m, and the pair gets a
             // single finding.
             t.hills[0].sigma = {800, 0.5};
         }),
         {E(hill + ".sigma", "each from 1 m to 100 km")}},
        {8,
         terrain([](T& t) { t.hills[0].height = -3'001; }),
         {E(hill + ".height", "from -3,000 to 9,000 m")}},
        {9, [](F&) {}, {E("world.terrain.coasts", "at most 0 coasts")}, with([](MapLimits& l) {
             l.coasts = 0;
         })},
        {10,
         terrain([](T& t) { t.coasts[0].pop_back(); }),
         {E("world.terrain.coasts[0]", "needs 3 to 20000 points; it has 2")}},
        {11, [](F&) {}, {E("world.terrain.lakes", "at most 0 lakes")}, with([](MapLimits& l) {
             l.lakes = 0;
         })},
        {12,
         terrain([](T& t) {
             // Only this corner lies beyond -2,500. Points in a list are reported by index and
             // with their coordinates, unlike the centres and positions in other rows.
             t.lakes[0].points[1] = {-3'000, 0};
         }),
         {E(lake + ".points[1]", "[-3000, 0] is far outside the world's box")}},
        {13,
         terrain([](T& t) { t.lakes[0].level = 9'001; }),
         {E(lake + ".level", "a height from -500 to 9,000 m")}},
        {14, terrain([](T& t) { t.lakes[0].name = ""; }), {E(lake + ".name", emptyLabel)}},
        {15, terrain([](T& t) { t.lakes[0].bank = 0.5; }), {E(lake + ".bank", "from 1 to 500 m")}},
        {16, terrain([](T& t) { t.lakes[0].depth = 0.1; }), {E(lake + ".depth", "from 0.2 to 200 m")}},
        {17,
         terrain([](T& t) { t.lakes[0].shore = "#abc"; }),
         {E(lake + ".shore", "expected a colour, \"#rrggbb\"")}},
        {18,
         terrain([](T& t) {
             // One metre past -2,500. The path says base.origin although the field is called grid,
             // since in the map file the grid is world.terrain.base written as an object.
             t.grid->origin = {0, -2'501};
         }),
         {E("world.terrain.base.origin", outside)}},
        {19,
         terrain([](T& t) { t.grid->cell = 0.5; }),
         {E("world.terrain.base.cell", "from 1 to 1,000 m between samples")}},
        {20,
         terrain([](T& t) { t.grid->low = -12'001; }),
         {E("world.terrain.base", "low and high are heights from -12,000 to 9,000 m")}},
        {21,
         terrain([](T& t) { t.grid->high = t.grid->low; }),
         {E("world.terrain.base.high", "must be above low")}},
        {22,
         terrain([](T& t) { t.rocks.clear(); }),
         {E("world.terrain.islets", "at most 0 islets")},
         with([](MapLimits& l) { l.islets = 0; })},
        {23,
         terrain([](T& t) {
             // One metre past 12,500, on the x axis; the rock's row tries the same distance on y.
             t.islets[0].at = {12'501, 0};
         }),
         {E(islet + ".at", outside)}},
        {24, terrain([](T& t) { t.islets[0].radius = 0; }), {E(islet + ".radius", "from 1 to 5,000 m")}},
        {25, terrain([](T& t) { t.islets[0].height = 2'001; }), {E(islet + ".height", "from 0 to 2,000 m")}},
        {26,
         terrain([](T& t) { t.rocks.resize(5, t.rocks[0]); }),
         {E("world.terrain.rocks", "at most 4 rocks")},
         with([](MapLimits& l) { l.islets = 1; })},
        {27,
         terrain([](T& t) {
             t.rocks[0].at = {0, 12'501};
         }),
         {E(rock + ".at", outside)}},
        {28, terrain([](T& t) { t.rocks[0].radius = 0.4; }), {E(rock + ".radius", "from 0.5 to 100 m")}},
        {29, terrain([](T& t) { t.rocks[0].height = 301; }), {E(rock + ".height", "from 0.5 to 300 m")}},
        {30,
         terrain([](T& t) { t.rocks[0].seed = -1; }),
         {E(rock + ".seed", "a whole number from 0 to 4,294,967,295")}},
        {31,
         terrain([](T& t) { t.snowline = -501; }),
         {E("world.terrain.snowline", "a height from -500 to 9,000 m")}},
        {32,
         terrain([](T& t) { t.roughness->seed = 4'294'967'296; }),
         {E("world.terrain.roughness.seed", "a whole number from 0 to 4,294,967,295")}},
        {33,
         terrain([](T& t) {
             // The roughness origin is held to the same 10,000 km as the box origin, not to the
             // neighbourhood of the box, so it may lie well outside the world.
             t.roughness->origin = {0, -10'000'001};
         }),
         {E("world.terrain.roughness.origin", "is more than 10,000 km away")}},
        {34,
         terrain([](T& t) { t.roughness->scale = 2.1; }),
         {E("world.terrain.roughness.scale", "from 0.5 to 2")}},
        {35,
         [](F& f) { f.world.terrain->grid.reset(), f.world.regionsFollowGround = false; },
         {W("world.terrain.roughness",
            "only goes on top of a height grid (world.terrain.base as an object); without one the regions' "
            "roughness is drawn anyway")}},
        {36,
         [](F& f) { f.world.villages.clear(); },
         {E("world.regions", "at most 0 regions")},
         with([](MapLimits& l) { l.regions = 0; })},
        {37, [](F& f) { f.world.regions[0].name = ""; }, {E(region + ".name", emptyLabel)}},
        {38,
         [](F& f) { f.world.regions[0].biome = "Forest"; },
         {W(region + ".biome", "\"Forest\" isn't a biome this version knows; it's countryside here")}},
        {39,
         [](F& f) {
             // The low side, one metre past -2,500. Only the centre is held to the box; the radius
             // has a range of its own, up to 1,000 km.
             f.world.regions[0].centre = {-2'501, 0};
         },
         {E(region + ".centre", outside)}},
        {40,
         [](F& f) { f.world.regions[0].radius = 1'000'001; },
         {E(region + ".radius", "from 1 m to 1,000 km")}},
        {41,
         [](F& f) { f.world.regions[0].flavour = "tropical"; },
         {W(region + ".flavour",
            "\"tropical\" isn't a feel this version knows (alpine, mediterranean, other, temperate)")}},
        {42, [](F&) {}, {E("world.rivers", "at most 0 rivers")}, with([](MapLimits& l) { l.rivers = 0; })},
        {43,
         [](F& f) { f.world.rivers[0].points.pop_back(); },
         {E(river + ".points", "needs 2 to 20000 points; it has 1")}},
        {44, [](F& f) { f.world.rivers[0].width = 0.9; }, {E(river + ".width", "from 1 to 5,000 m")}},
        {45, [](F& f) { f.world.rivers[0].name = ""; }, {E(river + ".name", emptyLabel)}},
        {46,
         [](F& f) { f.world.rivers.push_back(f.world.rivers[0]); },
         {W("world.rivers", "this version draws the first river only")}},
        {47, [](F&) {}, {E("world.landmarks", "at most 0 landmarks")}, with([](MapLimits& l) {
             l.landmarks = 0;
         })},
        {48,
         [](F& f) { f.world.landmarks[0].kind = "pine tree"; },
         {E(landmark + ".kind", "\"pine tree\" isn't allowed: 1\u201340 letters, digits, '_' and '-'")}},
        {49,
         [](F& f) { f.world.landmarks[0].kind = "Pine_1"; },
         {W(landmark + ".kind",
            "\"Pine_1\" isn't a kind of landmark in the map's landmarks.json, so it isn't drawn")}},
        {50,
         [](F& f) {
             f.world.landmarks[0].at = {0, 12'501};
         },
         {E(landmark + ".at", outside)}},
        {51,
         [](F& f) { f.world.regions.clear(), f.world.regionsFollowGround = false; },
         {W("world.followRegions", "has no regions to follow: add world.regions")}},
        {52,
         [](F& f) { f.world.regions.clear(), f.world.followRegions = false; },
         {W("world.regionsFollowGround",
            "needs world.regions and a height grid (world.terrain.base, heights.png) to follow")}},
        {53, [](F& f) { f.world.tightestBend = 4.9; }, {E("world.tightestBend", "a radius from 5 to 100 m")}},
        {54,
         [](F& f) { f.world.villages.push_back(f.world.villages[0]); },
         {E("world.villages", "at most 1 villages")},
         with([](MapLimits& l) { l.regions = 1; })},
        {55, [](F& f) { f.world.villages[0].name = ""; }, {E(village + ".name", emptyLabel)}},
        {56,
         [](F& f) { f.world.villages[0].kind = "town"; },
         {W(village + ".kind",
            "\"town\" isn't a kind of village in the map's villages.json (farm, hamlet)")}},
        {57,
         [](F& f) {
             // Both axes are too far here, and there is still one finding for the centre, not one
             // for each axis.
             f.world.villages[0].centre = {12'501, 12'501};
         },
         {E(village + ".centre", outside)}},
        {58, [](F& f) { f.world.villages[0].radius = 19.9; }, {E(village + ".radius", "from 20 to 5,000 m")}},
        {59,
         [](F& f) { f.world.villages[0].square = 1'000.1; },
         {E(village + ".square", "from 5 to 1,000 m")}},
        {60,
         [](F& f) { f.world.lumps[0].name = "City.json"; },
         {E(lump + ".name",
            "\"City.json\" isn't allowed: 1\u201364 characters of a\u2013z, 0\u20139, '.', '_' "
            "and '-', and not map.json or signatures.json")}},
        {61,
         [](F& f) { f.world.lumps.push_back(f.world.lumps[0]); },
         {E("world.lumps[1].name", "\"city.json\" is named twice")}},
        {62,
         [](F& f) { f.world.lumps[0].kind = "forest"; },
         {W(lump + ".kind", "\"forest\" isn't a kind of lump this version uses; it's carried but not read")}},
        {63,
         [](F& f) { f.world.lumps[0].sha256.pop_back(); },
         {E(lump + ".sha256", "expected 64 hex characters")}},
        {64, [](F& f) { f.world.lumps[0].bytes = -1; }, {E(lump + ".bytes", "from 0 to 16,777,216")}},
    };
    // Counts the rows as they run, for the order check in the loop and the total after it.
    int row = 0;
    for (const auto& c : cases) {
        // Catches a row that was dropped, doubled or misnumbered, which would otherwise make the
        // "row N" in a failure point at the wrong case.
        EXPECT_EQ(c.row, ++row) << "the table runs 1 to 64 in order";
        // Built anew for each row, so a change never leaks into the next one.
        MapFile file = c.bare ? bareWorld() : fullWorld();
        c.change(file);
        EXPECT_EQ(world(file, c.limits), c.expected) << "row " << c.row;
    }
    // The order check can't notice rows missing from the end of the table; this total does.
    EXPECT_EQ(row, 64);
}

// Sizes of exactly 200 m and 200 km are accepted. The messages show the size cut to whole metres,
// so 199.9 reads "199 m" and 200,000.5 reads "200000 m", which looks like the limit itself but is
// over it.
TEST(WorldCheck, BoxSizes) {
    const struct {
        // Includes values that can't be turned into an integer, NaN and 1e20. Both must still come
        // out readable: "nan m", and all 21 digits of 1e20.
        double size;
        Issues expected;
    } cases[] = {
        {150, {E("world.box.size", "150 m: a world's box is 200 m to 200 km across")}},
        {199.9, {E("world.box.size", "199 m: a world's box is 200 m to 200 km across")}},
        {200, {}},
        {200'000, {}},
        {200'000.5, {E("world.box.size", "200000 m: a world's box is 200 m to 200 km across")}},
        {0, {E("world.box.size", "0 m: a world's box is 200 m to 200 km across")}},
        {-5, {E("world.box.size", "-5 m: a world's box is 200 m to 200 km across")}},
        {kNaN, {E("world.box.size", "nan m: a world's box is 200 m to 200 km across")}},
        {1e20, {E("world.box.size", "100000000000000000000 m: a world's box is 200 m to 200 km across")}},
    };
    for (const auto& c : cases) {
        MapFile file = bareWorld();
        file.world.box.size = c.size;
        EXPECT_EQ(world(file), c.expected) << c.size;
    }
}

TEST(WorldCheck, NearTheBoxIncludesAQuarterEitherSide) {
    const struct {
        // For the 1,000 m box the margin is 250 m, so the range is -250 to 1,250 with both ends
        // included; a millimetre more is outside. A centre that is NaN counts as outside.
        MapFile::Point centre;
        bool near;
    } cases[] = {
        {{1'250, 1'250}, true}, {{-250, -250}, true}, {{1'250.001, 0}, false},
        {{0, -250.001}, false}, {{kNaN, 0}, false},
    };
    for (const auto& c : cases) {
        MapFile file = bareWorld();
        file.world.terrain = MapFile::Terrain{};
        // Spread and height are well inside their ranges, so the centre is the only thing that can
        // be reported.
        file.world.terrain->hills = {{c.centre, {10, 10}, 0, 10}};
        const Issues expected =
            c.near ? Issues{} : Issues{E("world.terrain.hills[0].centre", "is far outside the world's box")};
        EXPECT_EQ(world(file), expected) << c.centre.x << ", " << c.centre.y;
    }
}

// Going over a limit adds one finding, and each entry is still judged, also those past the limit.
// The faults are therefore placed at the end of the long lists.
TEST(WorldCheck, CountLimitsNeverCutAListShort) {
    MapFile file = bareWorld();
    file.world.terrain = MapFile::Terrain{};
    // The reference stays good for the second half of the test because the terrain is never
    // assigned again, only changed in place.
    MapFile::Terrain& t = *file.world.terrain;
    // Every hill is a metre too high, so 300 hills over a limit of 256 give 1 finding for the
    // count and 300 for the heights.
    t.hills.assign(300, {{500, 500}, {10, 10}, 0, 9'001});
    t.islets = {{{500, 500}, 10, 10, false}};
    // One more than 1,024. The map holds a single islet, so this limit doesn't grow with the
    // islets actually present.
    t.rocks.assign(1'025, {{500, 500}, 1, 1, 0});
    // Index 1024 is the first rock past the limit; it is reported only if the check goes on beyond
    // it.
    t.rocks.back().seed = -1;
    file.world.villages.assign(65, {"Little Ford", "hamlet", {500, 500}, 100, std::nullopt});
    file.world.villages.back().radius = 10;
    const Issues issues = world(file);
    // The sum follows the order of the findings: hill count, 300 heights, rock count, seed,
    // village count, radius, 305 in all. It is an ASSERT because the lines below index up to 304.
    ASSERT_EQ(issues.size(), 1u + 300 + 1 + 1 + 1 + 1);
    EXPECT_EQ(issues[0], E("world.terrain.hills", "at most 256 hills"));
    // The count comes first, so hill i is at issues[1 + i], and the rocks start at 301.
    for (std::size_t i = 0; i < 300; ++i)
        EXPECT_EQ(issues[1 + i],
                  E("world.terrain.hills[" + std::to_string(i) + "].height", "from -3,000 to 9,000 m"));
    EXPECT_EQ(issues[301], E("world.terrain.rocks", "at most 1024 rocks"));
    EXPECT_EQ(issues[302], E("world.terrain.rocks[1024].seed", "a whole number from 0 to 4,294,967,295"));
    EXPECT_EQ(issues[303], E("world.villages", "at most 64 villages"));
    EXPECT_EQ(issues[304], E("world.villages[64].radius", "from 20 to 5,000 m"));

    // Cuts the lists to exactly their limits, which must be accepted.
    t.hills.resize(256);
    t.rocks.resize(1'024);
    t.rocks.back().seed = 0;
    // Drops index 64, the village with the bad radius, along with the excess.
    file.world.villages.resize(64);
    EXPECT_EQ(world(file).size(), 256u) << "only the hills' heights at the limits themselves";
}

TEST(WorldCheck, RockSeeds) {
    const struct {
        // Signed and 64 bits wide, so that -1 and 4,294,967,296 can be held and refused. In a
        // 32-bit unsigned type they would wrap round to valid seeds.
        std::int64_t seed;
        bool ok;
    } cases[] = {{-1, false}, {0, true}, {4'294'967'295, true}, {4'294'967'296, false}};
    for (const auto& c : cases) {
        MapFile file = fullWorld();
        // Rock and roughness get the same seed to show that both follow one rule, 0 to 2^32 - 1;
        // the rock's finding comes first.
        file.world.terrain->rocks[0].seed = c.seed;
        file.world.terrain->roughness->seed = c.seed;
        const Issues expected =
            c.ok ? Issues{}
                 : Issues{E("world.terrain.rocks[0].seed", "a whole number from 0 to 4,294,967,295"),
                          E("world.terrain.roughness.seed", "a whole number from 0 to 4,294,967,295")};
        EXPECT_EQ(world(file), expected) << c.seed;
    }
}

TEST(WorldCheck, RoughnessWithoutAGridWarnsAfterItsOwnFindings) {
    MapFile file = bareWorld();
    file.world.terrain = MapFile::Terrain{};
    // All three values break their rules, -3 as a seed, NaN in the origin and 0.4 as a scale. The
    // missing grid doesn't stop them from being judged, and its warning comes last.
    file.world.terrain->roughness = MapFile::TerrainRoughness{-3, {kNaN, 0}, 0.4};
    EXPECT_EQ(
        world(file),
        (Issues{E("world.terrain.roughness.seed", "a whole number from 0 to 4,294,967,295"),
                E("world.terrain.roughness.origin", "is more than 10,000 km away"),
                E("world.terrain.roughness.scale", "from 0.5 to 2"),
                W("world.terrain.roughness",
                  "only goes on top of a height grid (world.terrain.base as an object); without one the "
                  "regions' roughness is drawn anyway")}));
}

TEST(WorldCheck, TwoValidRiversOnlyWarn) {
    MapFile file = bareWorld();
    // The first river has no name at all, which is allowed; an empty name is refused, as row 45
    // shows. Both rivers are sound, so the warning about the second is the only finding.
    file.world.rivers = {{std::nullopt, {{0, 0}, {1'000, 0}}, 10}, {"Brook", {{0, 500}, {1'000, 500}}, 5}};
    EXPECT_EQ(world(file), Issues{W("world.rivers", "this version draws the first river only")});
}

TEST(WorldCheck, LandmarkKindsAgainstTheBook) {
    const std::string path = "world.landmarks[0].kind";
    const std::string notAllowed = "\"pine tree\" isn't allowed: 1\u201340 letters, digits, '_' and '-'";
    const struct {
        const char* kind;
        // No value and an empty set give different results: the first says nothing about a
        // well-formed kind, the second warns that there is no landmarks.json.
        std::optional<Words> book;
        Issues expected;
        const char* why;
    } cases[] = {
        {"pine_1", std::nullopt, {}, "no set: kinds are not judged"},
        {"pine_1", Words{"pine_1"}, {}, "in the book"},
        {"pine_1",
         Words{},
         {W(path, "\"pine_1\" isn't drawn: the map has no landmarks.json to draw it from")},
         "no book"},
        {"pine_1",
         Words{"oak"},
         {W(path, "\"pine_1\" isn't a kind of landmark in the map's landmarks.json, so it isn't drawn")},
         "not in the book"},
        {"pine tree", std::nullopt, {E(path, notAllowed)}, "no set"},
        {"pine tree", Words{}, {E(path, notAllowed)}, "no book"},
        {"pine tree", Words{"pine tree"}, {E(path, notAllowed)}, "even when the book names it"},
        {"", Words{""}, {E(path, "\"\" isn't allowed: 1\u201340 letters, digits, '_' and '-'")}, "empty"},
    };
    // The rule on characters comes before the book. A kind that breaks it gets that one error
    // whatever the book holds, even if the book lists the very same text.
    for (const auto& c : cases) {
        MapFile file = bareWorld();
        file.world.landmarks = {{c.kind, {500, 500}, 0}};
        // The village book is left out, as this test has no villages to judge.
        EXPECT_EQ(world(file, MapLimits::standard, c.book, std::nullopt), c.expected)
            << c.kind << ": " << c.why;
    }
}

TEST(WorldCheck, VillageKindsAgainstTheBook) {
    const std::string path = "world.villages[0].kind";
    const struct {
        // As with landmarks, no value means the kind is not judged and an empty set means the map
        // has no book. The two warnings have different wording, and only the one for a filled book
        // lists its words.
        std::optional<Words> book;
        Issues expected;
    } cases[] = {
        {std::nullopt, {}},
        {Words{"town"}, {}},
        {Words{"hamlet", "farm"},
         {W(path, "\"town\" isn't a kind of village in the map's villages.json (farm, hamlet)")}},
        {Words{}, {W(path, "\"town\" isn't built: the map has no villages.json to build it from")}},
    };
    for (const auto& c : cases) {
        MapFile file = bareWorld();
        file.world.villages = {{"Market Town", "town", {500, 500}, 200, std::nullopt}};
        EXPECT_EQ(world(file, MapLimits::standard, std::nullopt, c.book), c.expected);
    }
}

TEST(WorldCheck, Lumps) {
    const std::string notAllowed =
        " isn't allowed: 1\u201364 characters of a\u2013z, 0\u20139, '.', '_' and '-', "
        "and not map.json or signatures.json";
    MapFile file = bareWorld();
    // The two entries match in every field, but only the name has to be unique, and the finding
    // goes to the later one.
    file.world.lumps = {{"city.json", "city", sha, 10}, {"city.json", "city", sha, 10}};
    EXPECT_EQ(world(file), Issues{E("world.lumps[1].name", "\"city.json\" is named twice")})
        << "only the second";

    // Both names use allowed characters and are refused only because they are reserved. A size of
    // 0 bytes is accepted.
    file.world.lumps = {{"map.json", "city", sha, 0}, {"signatures.json", "city", sha, 0}};
    EXPECT_EQ(world(file), (Issues{E("world.lumps[0].name", "\"map.json\"" + notAllowed),
                                   E("world.lumps[1].name", "\"signatures.json\"" + notAllowed)}));

    // A refused name still takes part in the duplicate test and goes on to the rest of the rows.
    file.world.lumps = {{"Bad Name", "forest", "xyz", -1}, {"Bad Name", "forest", std::string(64, 'F'), 5}};
    // The first lump fails on name, kind, hash and size. The second gets two errors for its name,
    // not allowed and then named twice, and the kind warning. Its hash of capital F passes, so
    // upper-case hex is accepted, and so does its size of 5.
    EXPECT_EQ(world(file),
              (Issues{E("world.lumps[0].name", "\"Bad Name\"" + notAllowed),
                      W("world.lumps[0].kind",
                        "\"forest\" isn't a kind of lump this version uses; it's carried but not read"),
                      E("world.lumps[0].sha256", "expected 64 hex characters"),
                      E("world.lumps[0].bytes", "from 0 to 16,777,216"),
                      E("world.lumps[1].name", "\"Bad Name\"" + notAllowed),
                      E("world.lumps[1].name", "\"Bad Name\" is named twice"),
                      W("world.lumps[1].kind",
                        "\"forest\" isn't a kind of lump this version uses; it's carried but not read")}));

    const struct {
        // The standard limit is 2^24 = 16,777,216 bytes, included in the range; one byte more is
        // refused, as is any negative size.
        std::int64_t bytes;
        bool ok;
    } sizes[] = {{0, true}, {16'777'216, true}, {16'777'217, false}, {-1, false}};
    for (const auto& s : sizes) {
        file.world.lumps = {{"city.json", "city", sha, s.bytes}};
        const Issues expected = s.ok ? Issues{} : Issues{E("world.lumps[0].bytes", "from 0 to 16,777,216")};
        EXPECT_EQ(world(file), expected) << s.bytes;
    }
    file.world.lumps = {{"city.json", "city", sha, 2'000}};
    // A lump of 2,000 bytes is one over the limit given here. The number in the message is built
    // from that limit, with the thousands separated.
    EXPECT_EQ(world(file, with([](MapLimits& l) { l.lumpBytes = 1'999; })),
              Issues{E("world.lumps[0].bytes", "from 0 to 1,999")})
        << "the limit given, not the standard one";
}

// One fault is planted in each of three parts, a landmark, the road network and a flag, so the
// order of the three findings shows the order in which checkWorld visits those parts.
TEST(WorldCheck, NetworkRunsBetweenLandmarksAndFlags) {
    MapFile file = fullWorld();
    file.world.landmarks[0].kind = "pine tree";
    file.world.network->roads[0].to = "zz";
    file.world.tightestBend = 200;
    const Issues issues = world(file);
    // Must hold before the indexing below; exactly three also shows that no fault set off a
    // finding elsewhere.
    ASSERT_EQ(issues.size(), 3u);
    EXPECT_EQ(issues[0].path, "world.landmarks[0].kind");
    EXPECT_EQ(issues[1].path, "world.network.roads[0].to");
    EXPECT_EQ(issues[2].path, "world.tightestBend");
}

TEST(WorldCheck, NumbersThatAreNotNumbersAreFindings) {
    MapFile file = fullWorld();
    MapFile::World& w = file.world;
    // With no usable origin, nothing can be shown to lie near the box, so further findings may
    // appear. The test therefore asks for a minimum count and not an exact list.
    w.box.origin = {0, kNaN};
    w.geo->origin = {kNaN, 0};
    w.terrain->base = kNaN;
    // This one value leads to two findings: low is out of its range, and high can't be shown to be
    // above it.
    w.terrain->grid->low = kNaN;
    w.terrain->lakes[0].depth = kNaN;
    w.tightestBend = kNaN;
    w.villages[0].square = kNaN;
    const Issues issues = world(file);
    ASSERT_GE(issues.size(), 7u);
    // The box, the geo origin and the base height are judged before anything that is measured
    // against the box, so these three have fixed places.
    EXPECT_EQ(issues[0], E("world.box.origin", "is more than 10,000 km away"));
    EXPECT_EQ(issues[1], E("world.geo.origin", "expected [latitude, longitude] in degrees"));
    EXPECT_EQ(issues[2], E("world.terrain.base", "a height from -500 to 9,000 m"));
    // Looks for a finding anywhere in the list, because those about the box may fall in between
    // and shift the later ones.
    auto has = [&](const MapIssue& issue) {
        return std::find(issues.begin(), issues.end(), issue) != issues.end();
    };
    EXPECT_TRUE(has(E("world.terrain.lakes[0].depth", "from 0.2 to 200 m")));
    EXPECT_TRUE(has(E("world.terrain.base", "low and high are heights from -12,000 to 9,000 m")));
    EXPECT_TRUE(has(E("world.terrain.base.high", "must be above low")));
    EXPECT_TRUE(has(E("world.tightestBend", "a radius from 5 to 100 m")));
    EXPECT_TRUE(has(E("world.villages[0].square", "from 5 to 1,000 m")));
}

namespace {

// Hands the text over as bytes under the name "city.json", which begins each path in the findings.
// The text is only viewed, so it must live until the call returns; a temporary string passed in
// the same expression does.
Issues city(std::string_view json, const MapLimits& limits = MapLimits::standard) {
    return MapValidation::cityIssues(voveravu::view(json), "city.json", limits);
}

// A sound city lump, with `extra` members added before the closing brace.
std::string cityJSON(std::string_view extra = "") {
    // Holds each member the check requires, so a finding in a test that uses it comes from what
    // was added. As extra goes straight before the closing brace, it has to bring its own leading
    // comma.
    return R"({"route":[[0,0],[1,1]],"thames":[],"thamesCentre":[],"lakes":[],"buildings":[{"h":12,"name":"Mill House"}],)"
           R"("greens":[],"trees":[[1,2]],"bridges":[],"rails":[],"footprints":[],"lap":5400)" +
           std::string(extra) + "}";
}

} // namespace

TEST(CityLumpCheck, CleanLump) {
    EXPECT_EQ(city(cityJSON()), Issues{});
    // Stations may be left out but are accepted as a list, and an unknown member is no finding,
    // even when it is null.
    EXPECT_EQ(city(cityJSON(R"(,"stations":[{"name":"Bank"}],"other":null)")), Issues{});
}

TEST(CityLumpCheck, WholeLumpFindings) {
    // A list and a bare string are valid JSON, so they get the message about the object and not
    // the one about broken JSON.
    EXPECT_EQ(city("[1, 2]"), Issues{E("city.json", "expected an object { \u2026 }")});
    EXPECT_EQ(city("\"route\""), Issues{E("city.json", "expected an object { \u2026 }")});
    // Cut off in the middle of a list. What stands in the brackets of the message is not compared,
    // only its start and its closing bracket, so the parser's wording may change.
    const Issues broken = city("{\"route\": [");
    ASSERT_EQ(broken.size(), 1u);
    EXPECT_EQ(broken[0].path, "city.json");
    EXPECT_TRUE(broken[0].isError());
    // Searching backwards from position 0 can match only at the very start, so this is a "starts
    // with" test.
    EXPECT_EQ(broken[0].message.rfind("isn't valid JSON (", 0), 0u) << broken[0].message;
    EXPECT_EQ(broken[0].message.back(), ')');

    // Eight levels are read; a ninth is not.
    const Issues deep = city(cityJSON(R"(,"x":[[[[[[[1]]]]]]])"));
    // The lump's own object is level one and the seven lists make eight. One more list makes nine,
    // and the whole lump is then refused as invalid JSON.
    EXPECT_EQ(deep, Issues{});
    const Issues tooDeep = city(cityJSON(R"(,"x":[[[[[[[[1]]]]]]]])"));
    ASSERT_EQ(tooDeep.size(), 1u);
    EXPECT_EQ(tooDeep[0].message.rfind("isn't valid JSON (", 0), 0u);
}

TEST(CityLumpCheck, ShapeAndSizes) {
    EXPECT_EQ(
        city(
            R"({"thames":[],"thamesCentre":[],"lakes":[],"buildings":[],"greens":[],"trees":[],"bridges":[],)"
            R"("rails":[],"footprints":[],"lap":1})"),
        Issues{E("city.json.route", "is missing or isn't a list")});
    // An object in place of a list is treated like a missing member, and so is a number written as
    // text. All ten lists and the lap are reported, in a fixed order; stations is not among them
    // because it is optional.
    EXPECT_EQ(city(R"({"route":{},"lap":"5"})"),
              (Issues{E("city.json.route", "is missing or isn't a list"),
                      E("city.json.thames", "is missing or isn't a list"),
                      E("city.json.thamesCentre", "is missing or isn't a list"),
                      E("city.json.lakes", "is missing or isn't a list"),
                      E("city.json.buildings", "is missing or isn't a list"),
                      E("city.json.greens", "is missing or isn't a list"),
                      E("city.json.trees", "is missing or isn't a list"),
                      E("city.json.bridges", "is missing or isn't a list"),
                      E("city.json.rails", "is missing or isn't a list"),
                      E("city.json.footprints", "is missing or isn't a list"),
                      E("city.json.lap", "is missing or isn't a number")}));
    // Being optional, stations gets a message that doesn't say "is missing", and only when it is
    // there with the wrong type.
    EXPECT_EQ(city(cityJSON(R"(,"stations":{})")), Issues{E("city.json.stations", "isn't a list")});

    MapLimits small = MapLimits::standard;
    small.cityBuildings = 0;
    small.cityFeatures = 0;
    small.cityTrees = 0;
    // Each list that has a limit holds one entry, and route, thames and thamesCentre are empty.
    // The entries are plain numbers, so the check on counts doesn't look at what they are.
    const std::string full =
        R"({"route":[],"thames":[],"thamesCentre":[],"lakes":[1],"buildings":[1],"greens":[1],)"
        R"("trees":[1],"bridges":[1],"rails":[1],"footprints":[1],"stations":[1],"lap":0})";
    // The findings follow the check's own order and not the order in the text: buildings, then the
    // lists that share the feature limit, then trees.
    EXPECT_EQ(city(full, small),
              (Issues{E("city.json.buildings", "more than 0 buildings"), E("city.json.lakes", "more than 0"),
                      E("city.json.greens", "more than 0"), E("city.json.bridges", "more than 0"),
                      E("city.json.rails", "more than 0"), E("city.json.footprints", "more than 0"),
                      E("city.json.stations", "more than 0"), E("city.json.trees", "more than 0 trees")}));
    // The same text with each limit raised to 1 passes, so a limit is the largest count allowed.
    small.cityBuildings = 1;
    small.cityFeatures = 1;
    small.cityTrees = 1;
    EXPECT_EQ(city(full, small), Issues{}) << "as many as the limit";
}

TEST(CityLumpCheck, StandardLimitsAreWrittenInPlainDigits) {
    std::string buildings = "[";
    // Runs up to and including 60,000, which makes 60,001 entries, one over the limit. The first
    // has no comma before it.
    for (int i = 0; i <= 60'000; ++i)
        buildings += i ? ",0" : "0";
    buildings += "]";
    const std::string json = R"({"route":[],"thames":[],"thamesCentre":[],"lakes":[],"greens":[],"trees":[],)"
                             R"("bridges":[],"rails":[],"footprints":[],"lap":0,"buildings":)" +
                             buildings + "}";
    // The limit is written without separators here, unlike the lump size in the world check, which
    // reads 16,777,216.
    EXPECT_EQ(city(json), Issues{E("city.json.buildings", "more than 60000 buildings")});
}

TEST(CityLumpCheck, TextsWithLinksFirstFiveInKeyOrder) {
    // Seven links under keys written out of order: the scan takes the keys in ascending order, so
    // a1..a5 are reported and b1, b2 are counted only.
    const std::string json = cityJSON(
        R"(,"b1":"see www.example.com","a3":"mail me@example.com","a1":"http://example.com",)"
        R"("b2":"@handle","a5":["https://example.org"],"a2":"example.net","a4":{"k":"www.example.com/page"})");
    // The texts cover web addresses with and without a scheme, a mail address, a handle and a bare
    // domain. Two of them sit inside a list and an object, so the scan goes below the top level.
    const Issues issues = city(json);
    ASSERT_EQ(issues.size(), 5u);
    EXPECT_EQ(issues[0], E("city.json.a1", "\u201Chttp://example.com\u201D has a link, address or handle"));
    EXPECT_EQ(issues[1].path, "city.json.a2");
    EXPECT_EQ(issues[2].path, "city.json.a3");
    // Paths are built on the way down: a member adds a dot and its key, a list entry its index in
    // brackets, as in a5[0] below.
    EXPECT_EQ(issues[3].path, "city.json.a4.k");
    EXPECT_EQ(issues[4],
              E("city.json.a5[0]", "\u201Chttps://example.org\u201D has a link, address or handle"));
}

TEST(CityLumpCheck, TextsOnTheWordFilter) {
    // The rest means something only if this phrase is on the filter, so the test stops here if the
    // word list changes.
    ASSERT_TRUE(MapText::isOffensive("Big Cock", true));
    const std::string json = cityJSON(
        R"(,"names":["Big Cock","Big Cock","http://a.com","Big Cock","Big Cock","Big Cock","Big Cock"],"n":1.5,"t":true)");
    const Issues issues = city(json);
    // Of seven texts six are on the filter and one is a link. Warnings stop after five and links
    // are counted apart, which gives 5 + 1 = 6. The link at index 2 doesn't use up a warning, so
    // the last one reported is names[5] and names[6] is left out.
    ASSERT_EQ(issues.size(), 6u);
    const std::string filtered =
        "\u201CBig Cock\u201D is on the word filter, so the app shows it without its name";
    EXPECT_EQ(issues[0], W("city.json.names[0]", filtered));
    EXPECT_EQ(issues[1], W("city.json.names[1]", filtered));
    EXPECT_EQ(issues[2], E("city.json.names[2]", "\u201Chttp://a.com\u201D has a link, address or handle"));
    EXPECT_EQ(issues[3], W("city.json.names[3]", filtered));
    EXPECT_EQ(issues[5], W("city.json.names[5]", filtered)) << "five warnings; the sixth is counted only";
    // An ordinary name passes, which shows that the scan doesn't object to names as such.
    EXPECT_EQ(city(cityJSON(R"(,"name":"Mill Lane")")), Issues{});
}
