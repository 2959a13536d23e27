// Route designs written out as maps: the boxes, the route of a design with its forks, the export's
// boxes, city lumps and round-trip notes, the test packs exported and accepted by the map check,
// the roads JSON reader and the search for the resources folder.
#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Maps/MapConversion.hpp"
#include "RovanCore/Maps/MapExport.hpp"
#include "RovanCore/Maps/MapValidation.hpp"
#include "tests/Common/FileText.hpp"
#include "tests/Common/TempDir.hpp"
#include "tests/RovanCore/Maps/FixturePacks.hpp"
#include "tests/RovanCore/Maps/RouteTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace rovancore;

namespace fs = std::filesystem;

namespace {

using Box = MapFile::Box;
using voveravu::Bytes;

// The sound 5 km loop as a design of its own: unit coordinates of its world's box, true to scale.
RouteDesign loopDesign(const std::string& id = "loop") {
    const MapFile sound = maptest::sound();
    RouteDesign design = RouteDesign::fromMap(sound, sound.routes[0]);
    // The id stands at the front of the refusals and notes compared below, so designs that share
    // an export each get their own.
    design.id = id;
    return design;
}

// The message of the MapExportError `run` throws; empty when it throws none.
std::string refusal(const std::function<void()>& run) {
    // Just MapExportError is caught. An exception of another type passes through and fails the
    // calling test, so a wrong kind of error can't pass for a refusal.
    try {
        run();
    } catch (const MapExportError& error) {
        return error.message();
    }
    // Getting here means `run` finished without throwing. A test that expects a message then
    // compares it with the empty string and fails.
    return {};
}

// Looks the pack up in the loaded library, so loadFixturePacks must have run first; the tests that
// call this use the MapExportTest fixture for that. A missing pack throws because gtest's ASSERT
// macros can't be used in a function that returns a value.
const BuiltInPacks::Pack& fixturePack(std::string_view name) {
    const BuiltInPacks::Pack* pack = BuiltInPacks::pack(name);
    if (!pack) throw std::runtime_error("no fixture pack " + std::string(name));
    return *pack;
}

// Loads the fixture packs once, before the first test of this suite. The box, roads and resources
// tests touch no library and are plain TESTs.
class MapExportTest : public testing::Test {
protected:
    // Routes ask the library whether they are its multiplayer designs.
    static void SetUpTestSuite() { rovantest::loadFixturePacks(); }
};

} // namespace

// A design's box takes its side from metresPerUnit and its corner from dataLo when there is a data
// file; without one the corner is the origin.
TEST(MapExportBox, OfADesign) {
    RouteDesign plain;
    plain.id = "d";
    plain.metresPerUnit = 1000;
    EXPECT_EQ(MapExport::box(plain), (Box{{0, 0}, 1000}));

    // With a data file the corner moves to (5, -7), while the side stays 1000 because the data box
    // and the scale agree.
    RouteDesign data = plain;
    data.dataFile = "town";
    data.dataLo = {5, -7};
    data.dataSize = 1000;
    EXPECT_EQ(MapExport::box(data), (Box{{5, -7}, 1000}));

    // Half a metre of difference is enough for a refusal: the same unit coordinates would stand
    // for different metres in a box of 999.5 m and one of 1000 m.
    data.dataSize = 999.5;
    EXPECT_EQ(refusal([&] { MapExport::box(data); }),
              "d: its data box (999.5 m) and its scale (1000.0 m) differ");
    // Without a scale there is no side for the box, so the design is refused rather than given a
    // default.
    RouteDesign unscaled;
    unscaled.id = "d";
    EXPECT_EQ(refusal([&] { MapExport::box(unscaled); }),
              "d: format 1 routes are drawn true to scale, and this design has no metresPerUnit");
}

// The box over several boxes is the first one that contains them all, or else a new square. Its
// corner is the lowest x and lowest y, and its side is the larger of the two extents. For 0..10 ×
// 0..10 with -5..5 × 20..30 the extents are 15 and 30, which gives corner (-5, 0) and side 30. No
// boxes at all give a box of side 0.
TEST(MapExportBox, Holding) {
    const Box small{{2, 3}, 4};
    const Box big{{0, 0}, 10};
    const struct {
        std::vector<Box> boxes;
        Box held;
    } cases[] = {
        {{}, {{0, 0}, 0}},
        {{small}, small},
        {{small, big}, big}, // the first that holds them all, unchanged
        {{big, Box{{0, 0}, 10}}, big},
        {{big, Box{{20, 0}, 5}}, {{0, 0}, 25}},
        {{Box{{0, 0}, 10}, Box{{20, 0}, 10}}, {{0, 0}, 30}}, // 0..10 × 0..10 and 20..30 × 0..10
        {{Box{{0, 0}, 10}, Box{{20, 0}, 5}}, {{0, 0}, 25}},
        {{Box{{0, 0}, 10}, Box{{-5, 20}, 10}}, {{-5, 0}, 30}}, // taller than wide
    };
    for (const auto& c : cases)
        EXPECT_EQ(MapExport::box(c.boxes), c.held) << c.boxes.size() << " boxes";
}

TEST_F(MapExportTest, RouteOfADesign) {
    // The fields set below get recognisable values, so one that is dropped or swapped on the way
    // to the route shows up in the comparisons.
    RouteDesign design = loopDesign();
    design.index = 3;
    design.lockedTo = {Biome::coast, Biome::alpine};
    design.suits = {CourseType::hilly};
    design.routeTimes = {TimeOfDay::sunset};
    design.routeWeather = {Weather::rain};
    design.racing = false;
    design.labels = true;
    design.wind = {{0.1, 0.3, 4.5, 270}};
    design.streets = {{0, "Quay Street"}, {0.5, "Hill Road"}};
    design.nodes = {"n1", "n2"};
    design.startAt = 0.25;
    design.startHeight = 12;
    const Box box = MapExport::box(design);

    // Both are running totals owned by the caller: route() adds to them and doesn't reset them, so
    // one pair can collect the results of several routes.
    std::int64_t inexact = 0;
    std::vector<std::string> notes;
    const MapFile::Route route = MapExport::route(design, box, inexact, notes);
    const MapFile sound = maptest::sound();
    // The design was read from this map route, so its unit points turned back into metres must
    // equal the original points exactly.
    const MapFile::Route& original = sound.routes[0];
    EXPECT_EQ(route.id, "loop");
    EXPECT_EQ(route.index, 3);
    EXPECT_EQ(route.name, original.name);
    EXPECT_EQ(route.points, original.points);
    EXPECT_EQ(route.legs, original.legs);
    // The biomes the design is locked to come out as the scenery, written as names and in the same
    // order.
    EXPECT_EQ(route.scenery, (std::vector<std::string>{"coast", "alpine"}));
    EXPECT_EQ(route.suits, (std::vector<std::string>{"hilly"}));
    EXPECT_EQ(route.time, design.routeTimes);
    EXPECT_EQ(route.weather, design.routeWeather);
    EXPECT_FALSE(route.racing);
    EXPECT_TRUE(route.labels);
    EXPECT_FALSE(route.multiplayer) << "the library doesn't list it";
    EXPECT_EQ(route.wind, (std::vector<MapFile::Wind>{{0.1, 0.3, 4.5, 270}}));
    EXPECT_EQ(route.streets, (std::vector<MapFile::Street>{{0, "Quay Street"}, {0.5, "Hill Road"}}));
    EXPECT_EQ(route.nodes, design.nodes);
    EXPECT_EQ(route.startAt, 0.25);
    EXPECT_EQ(route.startHeight, 12);
    // route() leaves both unset. Whether a route has to name its box or its city depends on the
    // world and on the other designs, which exportMap knows.
    EXPECT_FALSE(route.box || route.city);
    EXPECT_EQ(inexact, 0);
    EXPECT_TRUE(notes.empty());

    // A design index of 0 means that it has none, so the route leaves the index out instead of
    // writing 0.
    design.index = 0;
    EXPECT_EQ(MapExport::route(design, box, inexact, notes).index, std::nullopt);

    // A point with no decimal way back is written as near as it goes, and counted.
    const Box odd{{100, 100}, 7};
    // 0.7 of 7 m from 100 is 104.9, but in floating point (104.9 - 100) / 7 comes out slightly
    // above 0.7. The box is passed in and needn't be the design's own.
    design.points[1] = {0.7, 0};
    const MapFile::Route near = MapExport::route(design, odd, inexact, notes);
    EXPECT_EQ(near.points[1], (MapFile::Point{104.9, 100}));
    EXPECT_EQ(inexact, 1);

    // The second point is still the inexact one, so if the loop check came after the points were
    // converted, the count would rise to 2.
    design.isLoop = false;
    EXPECT_EQ(refusal([&] { MapExport::route(design, odd, inexact, notes); }),
              "loop: format 1 routes are loops, and this one isn't");
    EXPECT_EQ(inexact, 1) << "a refused route counts nothing";
}

TEST_F(MapExportTest, ForksWithAndWithoutDesignedLegs) {
    RouteDesign design = loopDesign();
    // The first fork has no legs, so its other road has to be taken from the lap; the second
    // brings legs of its own. Both cases sit in one route to show that they are handled fork by
    // fork.
    design.splits = {
        {0.2, 0.4, {{0.5, 0.1}}, {}, "Back Lane", {"n3"}},
        {0.55,
         0.7,
         {{0.9, 0.6}},
         {RouteDesign::Leg::up(400, 4, "Steep"), RouteDesign::Leg::sprint(100, "Dash")},
         std::nullopt,
         {}},
    };
    const Box box = MapExport::box(design);
    std::int64_t inexact = 0;
    // The entry already there shows that route() appends its notes and keeps the ones it is given.
    std::vector<std::string> notes = {"earlier"};
    const MapFile::Route route = MapExport::route(design, box, inexact, notes);

    // The first fork's road comes from the lap, segment by segment, as road legs.
    const MapLap::Shared lap = MapLap::uncached(design);
    ASSERT_EQ(route.forks.size(), 2u);
    // The lap's fork is found by its start and not by its position, because a lap can leave forks
    // out and its list then no longer lines up with the design's splits. The exact comparison
    // relies on the lap carrying the start over unchanged.
    const auto lapFork = std::find_if(lap->forks().begin(), lap->forks().end(),
                                      [](const CourseFork& f) { return f.u0 == 0.2; });
    ASSERT_NE(lapFork, lap->forks().end());
    // Without this check an empty road would make the comparison of the generated legs below pass
    // without testing anything.
    ASSERT_FALSE(lapFork->altSegments.empty());
    std::vector<MapFile::Leg> generated;
    for (const Segment& segment : lapFork->altSegments)
        generated.push_back({segment.length, segment.grade, segment.label, "road"});
    EXPECT_EQ(route.forks[0],
              (MapFile::Fork{0.2, 0.4, {box.metres({0.5, 0.1}).point}, generated, "Back Lane", {"n3"}}));
    // Designed legs are written as they stand: the climb becomes a road leg with its grade of 4,
    // the sprint a leg of grade 0 with its own kind. They cause no note, so the notes below speak
    // of fork 0 alone.
    EXPECT_EQ(route.forks[1].legs,
              (std::vector<MapFile::Leg>{{400, 4, "Steep", "road"}, {100, 0, "Dash", "sprint"}}));
    EXPECT_EQ(notes, (std::vector<std::string>{
                         "earlier",
                         "loop: fork 0's other road was generated in code; written out as " +
                             std::to_string(generated.size()) +
                             " designed legs (its sign will say the road's name, not HILLS/FLATS)",
                     }));

    // A fork the lap leaves out (it would end before it starts) has nothing to write.
    design.splits.push_back({0.9, 0.8, {}, {}, std::nullopt, {}});
    EXPECT_EQ(refusal([&] { MapExport::route(design, box, inexact, notes); }),
              "loop: fork 2 has no designed legs and its lap leaves it out");
    // Fork 0 would earn its note again before fork 2 is refused. The count stays at 2 because the
    // caller's notes are changed only once the whole route has succeeded.
    EXPECT_EQ(notes.size(), 2u) << "a refused route adds no notes";
}

TEST_F(MapExportTest, BoxesOfDesignsOnOneWorld) {
    const RouteDesign same = loopDesign("same");
    RouteDesign larger = loopDesign("larger");
    // Doubling the scale leaves the unit coordinates alone, so the two designs have the same shape
    // but different boxes.
    larger.metresPerUnit = *larger.metresPerUnit * 2;
    MapFile::World world;
    world.box = MapExport::box(same);

    const MapExport exported =
        MapExport::exportMap("pair", "Pair", "Two loops.", std::vector{same, larger}, world, {});
    ASSERT_EQ(exported.file.routes.size(), 2u);
    // A route names a box only where its own differs from the world's. The first matches the world
    // and leaves it out; the second carries its own, and its points are metres in that box.
    EXPECT_EQ(exported.file.routes[0].box, std::nullopt);
    EXPECT_EQ(exported.file.routes[1].box, MapExport::box(larger));
    EXPECT_EQ(exported.file.routes[1].points[1].x, exported.file.routes[0].points[1].x * 2);

    // The map's header is the exporter's.
    MapFile expected;
    // Whole files are compared, so the fields not set here must still be at their defaults in the
    // export. The routes are copied from the result because they were checked above.
    expected.id = "pair";
    expected.name = "Pair";
    expected.blurb = "Two loops.";
    expected.author = {"Rovan", std::nullopt};
    expected.world = world;
    expected.routes = exported.file.routes;
    EXPECT_EQ(exported.file, expected);
    EXPECT_TRUE(exported.lumps.empty());
    EXPECT_TRUE(exported.notes.empty());
}

TEST_F(MapExportTest, CityData) {
    // The data size is set to the scale because the box of a design is refused when the two
    // differ. The data file is named without its extension; the lump made from it is called
    // “town.json”.
    const auto withData = [](const std::string& id, const std::string& dataFile) {
        RouteDesign design = loopDesign(id);
        design.dataFile = dataFile;
        design.dataSize = *design.metresPerUnit;
        return design;
    };
    MapFile::World world;
    world.box = MapExport::box(withData("a", "town"));
    const Bytes town = voveravu::toBytes(R"({"buildings":[]})");
    const Bytes village = voveravu::toBytes(R"({"trees":[]})");

    // Two designs of one city share its lump; as the world's only city, no route needs to name it.
    const std::vector<RouteDesign> shared = {withData("a", "town"), withData("b", "town")};
    // The second city is passed in but no design reads it, so it must appear neither in the lumps
    // nor in the world's list.
    MapExport exported =
        MapExport::exportMap("m", "M", "", shared, world, {{"town", town}, {"unused", village}});
    EXPECT_EQ(exported.lumps, (std::map<std::string, Bytes>{{"town.json", town}}));
    // The export lists the lump with an empty hash and a size of 0. package() fills both in from
    // the bytes, as checked below.
    EXPECT_EQ(exported.file.world.lumps, (std::vector<MapFile::Lump>{{"town.json", "city", "", 0}}));
    EXPECT_EQ(exported.file.routes[0].city, std::nullopt);
    EXPECT_EQ(exported.file.routes[1].city, std::nullopt);
    EXPECT_TRUE(exported.notes.empty());
    const MapPackage package = exported.package();
    EXPECT_EQ(package.lumps, exported.lumps);
    const MapFile packaged = package.file().file;
    EXPECT_EQ(packaged.world.lumps[0].bytes, static_cast<std::int64_t>(town.size()));
    EXPECT_EQ(packaged.world.lumps[0].sha256, voveravu::hex(voveravu::sha256(town)));

    // With two cities each route names its own.
    const std::vector<RouteDesign> two = {withData("a", "town"), withData("b", "village"),
                                          withData("c", "town")};
    // The first and third designs share a city, so three routes give two lumps, and each route
    // then has to say which one it reads.
    exported = MapExport::exportMap("m", "M", "", two, world, {{"town", town}, {"village", village}});
    EXPECT_EQ(exported.lumps.size(), 2u);
    EXPECT_EQ(exported.file.world.lumps.size(), 2u);
    EXPECT_EQ(exported.file.routes[0].city, "town.json");
    EXPECT_EQ(exported.file.routes[1].city, "village.json");
    EXPECT_EQ(exported.file.routes[2].city, "town.json");
    // gtest evaluates the streamed part only when the check fails, so front() isn't called on an
    // empty list.
    EXPECT_TRUE(exported.notes.empty()) << exported.notes.front();

    // A world that already lists the city keeps one entry for it.
    MapFile::World listed = world;
    // The entry claims 2 bytes where the data has 16. The export must not add a second entry of
    // the same name, and packaging replaces the size with the real one.
    listed.lumps = {{"town.json", "city", std::string(64, '0'), 2}};
    exported = MapExport::exportMap("m", "M", "", shared, listed, {{"town", town}});
    EXPECT_EQ(exported.file.world.lumps.size(), 1u);
    EXPECT_EQ(exported.package().file().file.world.lumps[0].bytes, static_cast<std::int64_t>(town.size()));

    // Roads of the map's own network need no city data; elsewhere a missing city is refused.
    MapFile::World withRoads = world;
    // An empty network is enough: what counts is that the world has one. The design's data file
    // “m” equals the map's id, which is how a design says that it reads the map's own roads.
    withRoads.network = MapFile::Network{};
    exported = MapExport::exportMap("m", "M", "", std::vector{withData("a", "m")}, withRoads, {});
    EXPECT_TRUE(exported.lumps.empty() && exported.file.world.lumps.empty());
    EXPECT_EQ(exported.file.routes[0].city, std::nullopt);
    EXPECT_TRUE(exported.notes.empty()) << exported.notes.front();
    // The same design on a world without a network: the matching id no longer helps, and the data
    // has to be passed in.
    EXPECT_EQ(
        refusal([&] { MapExport::exportMap("m", "M", "", std::vector{withData("a", "m")}, world, {}); }),
        "a reads Resources/m.json: pass it as city data");
    // The world has roads, but “town” isn't the map's id, so the network can't stand in for the
    // city.
    EXPECT_EQ(refusal([&] {
                  MapExport::exportMap("m", "M", "", std::vector{withData("a", "town")}, withRoads, {});
              }),
              "a reads Resources/town.json: pass it as city data");

    // A downloaded design's data file can't be a lump's name.
    EXPECT_EQ(refusal([&] {
                  MapExport::exportMap("m", "M", "", std::vector{withData("a", "maps/0a1b2c3d4e5f/x")}, world,
                                       {{"maps/0a1b2c3d4e5f/x", town}});
              }),
              "a: its city data \u201cmaps/0a1b2c3d4e5f/x.json\u201d isn't a name a map package can hold");
}

TEST_F(MapExportTest, OneDesignAndTheRoundTripNotes) {
    // Unit coordinates of a 1 km box that all have short decimals in metres.
    RouteDesign design = loopDesign();
    design.metresPerUnit = 1000;
    design.points = maptest::unitLoop;
    design.river = {{0.1, 0.1}, {0.5, 0.2}, {0.9, 0.3}};
    design.riverWidth = 14;
    design.landmarks = {{"lighthouse", {0.2, 0.8}, 90}, {"mill", {0.6, 0.5}, 0}};
    const Bytes city = voveravu::toBytes("{}");

    // This overload builds the world from the design itself: its box, its river and its landmarks,
    // converted from unit coordinates to metres. The map takes the design's id and name.
    const MapExport alone = MapExport::exportMap(design, std::nullopt);
    const MapFile::World& world = alone.file.world;
    EXPECT_EQ(world.box, MapExport::box(design));
    ASSERT_EQ(world.rivers.size(), 1u);
    EXPECT_EQ(world.rivers[0].name, std::nullopt);
    EXPECT_EQ(world.rivers[0].width, 14);
    EXPECT_EQ(world.rivers[0].points[1], world.box.metres({0.5, 0.2}).point);
    EXPECT_EQ(world.landmarks[0], (MapFile::Landmark{"lighthouse", world.box.metres({0.2, 0.8}).point, 90}));
    EXPECT_EQ(alone.file.id, "loop");
    EXPECT_EQ(alone.file.name, design.name);
    EXPECT_EQ(alone.inexact, 0);
    EXPECT_TRUE(alone.notes.empty()) << alone.notes.front();
    // The way back through fromMap gives the very same unit points, which is what an inexact count
    // of 0 promises.
    EXPECT_EQ(RouteDesign::fromMap(alone.file, alone.file.routes[0]).points, design.points);

    // Inexact river points count with the route's: 0.7 has no way back in a box of 7 m at 100.
    RouteDesign odd = design;
    odd.metresPerUnit = 7;
    odd.dataFile = "town";
    odd.dataLo = {100, 100};
    odd.dataSize = 7;
    // The corner of the box converts exactly, so `before` counts the points that are inexact in
    // this box anyway. Moving this one river point to 0.7 must then add exactly 1.
    odd.river[1] = {0, 0};
    const std::int64_t before = MapExport::exportMap(odd, city).inexact;
    odd.river[1] = {0.7, 0};
    EXPECT_EQ(MapExport::exportMap(odd, city).inexact, before + 1);

    // City data goes with a design that has a data file, and only then.
    RouteDesign town = design;
    town.dataFile = "town";
    town.dataSize = *town.metresPerUnit;
    EXPECT_EQ(MapExport::exportMap(town, city).lumps.size(), 1u);
    // The design has no data file, so the bytes passed in are ignored without a refusal.
    EXPECT_TRUE(MapExport::exportMap(design, city).lumps.empty());
    EXPECT_EQ(refusal([&] { MapExport::exportMap(town, std::nullopt); }),
              "loop reads Resources/town.json: pass it as city data");

    // One world holds one river and one set of landmarks: a design with others gets notes, and a
    // design without a data file on a world with roads reads them back as its data.
    RouteDesign other = design;
    other.id = "other";
    // Two river points instead of three and one landmark instead of two: the world keeps those of
    // the first design, so what this route reads back differs in both.
    other.river = {{0.1, 0.1}, {0.5, 0.2}};
    other.riverWidth = 14;
    other.landmarks = {design.landmarks[0]};
    MapFile::World shared = world;
    shared.network = MapFile::Network{};
    // The notes follow the order of the designs, and within a design river, landmarks, then data.
    // The first design matches the world's river and landmarks and gets just the data note,
    // because the network gives it roads that it didn't have.
    const MapExport both = MapExport::exportMap("pair", "Pair", "", std::vector{design, other}, shared, {});
    EXPECT_EQ(both.notes, (std::vector<std::string>{
                              "loop: reads pair instead of nothing",
                              "other: the world's river doesn't give back the design's",
                              "other: the world's landmarks don't give back the design's",
                              "other: reads pair instead of nothing",
                          }));
}

TEST_F(MapExportTest, HarbourPackIsAcceptedByTheMapCheck) {
    // The harbour pack has a road network: its designs need no city data.
    rovantest::TempDir resources;
    const BuiltInPacks::Pack& harbour = fixturePack("harbour");
    ASSERT_TRUE(harbour.file.world.network);
    // The span views the library's pack in place as a list of one.
    const std::vector<MapExport> exported = MapExport::builtIns(resources.path, std::span(&harbour, 1));
    ASSERT_EQ(exported.size(), 1u);
    const MapExport& map = exported[0];
    EXPECT_TRUE(map.notes.empty()) << map.notes.front();
    EXPECT_EQ(map.inexact, 0);
    EXPECT_TRUE(map.lumps.empty());
    EXPECT_EQ(map.file.id, harbour.file.id);
    EXPECT_EQ(map.file.world, harbour.file.world);
    ASSERT_EQ(map.file.routes.size(), harbour.designs.size());
    for (std::size_t i = 0; i < harbour.designs.size(); ++i) {
        // The flag comes from comparing the design with the library's own, not from its id alone;
        // the changed copy at the end of this test loses it.
        EXPECT_TRUE(map.file.routes[i].multiplayer) << "the library's own design, unchanged";
        EXPECT_EQ(map.file.routes[i].points, harbour.file.routes[i].points);
        EXPECT_EQ(map.file.routes[i].forks, harbour.file.routes[i].forks);
    }

    const MapPackage package = map.package();
    const MapReport report = MapValidation::check(package, MapLimits::standard, false);
    EXPECT_TRUE(report.ok()) << (report.errors().empty()
                                     ? ""
                                     : report.errors()[0].path + ": " + report.errors()[0].message);
    EXPECT_EQ(report.routes.size(), harbour.designs.size());
    // Read back from the package, the routes ride as the pack's own designs do.
    const std::vector<RouteDesign> back = MapConversion::designs(package.file().file, std::nullopt);
    // The designs are compared by how their laps ride, each lap built without the cache, so the
    // check covers the whole way from design to package and back.
    for (std::size_t i = 0; i < back.size(); ++i)
        EXPECT_TRUE(MapLap::uncached(back[i])->ridesLike(*MapLap::uncached(harbour.designs[i])))
            << back[i].id;

    // A changed design is no longer the library's multiplayer route.
    RouteDesign changed = harbour.designs[0];
    // A new name is enough. The id, the points and everything else still match the library's
    // design, and the route is no longer marked as multiplayer.
    changed.name = "Changed";
    std::int64_t inexact = 0;
    std::vector<std::string> notes;
    EXPECT_FALSE(MapExport::route(changed, MapExport::box(changed), inexact, notes).multiplayer);
}

TEST_F(MapExportTest, BuiltInsReadTheCityFiles) {
    rovantest::TempDir resources;
    // The vector holds copies. Harbour exports without files, so it is the second pack that stops
    // the export while the folder is still empty.
    const std::vector<BuiltInPacks::Pack> packs = {fixturePack("harbour"), fixturePack("old-town")};
    EXPECT_EQ(refusal([&] { MapExport::builtIns(resources.path, packs); }),
              "old-town-loop reads Resources/old-town.json: pass it as city data");

    // The city's file lies two folders down, and builtIns finds it there from the resources folder
    // it is given.
    const fs::path cityFile = resources.path / "Cities" / "Old-town" / "old-town.json";
    fs::create_directories(cityFile.parent_path());
    const std::string city = R"({"buildings":[],"roads":[]})";
    rovantest::writeText(cityFile, city);
    // The licence and credits are set on another copy, which leaves the library's pack as it was
    // for the other tests.
    std::vector<BuiltInPacks::Pack> licensed = packs;
    licensed[1].file.license = "CC-BY-SA-4.0";
    licensed[1].file.credits = "Old Town survey";
    const std::vector<MapExport> exported = MapExport::builtIns(resources.path, licensed);
    ASSERT_EQ(exported.size(), 2u);
    EXPECT_EQ(exported[0].file.id, "harbour");
    const MapExport& oldTown = exported[1];
    EXPECT_EQ(oldTown.file.id, "old-town");
    EXPECT_EQ(oldTown.file.license, "CC-BY-SA-4.0");
    EXPECT_EQ(oldTown.file.credits, "Old Town survey");
    EXPECT_EQ(oldTown.lumps, (std::map<std::string, Bytes>{{"old-town.json", voveravu::toBytes(city)}}));
    EXPECT_EQ(oldTown.file.world.lumps.size(), 1u);
    EXPECT_EQ(oldTown.file.routes[0].city, std::nullopt);
    EXPECT_TRUE(oldTown.notes.empty()) << oldTown.notes.front();
    const MapFile packaged = oldTown.package().file().file;
    EXPECT_EQ(packaged.world.lumps[0].sha256, voveravu::hex(voveravu::sha256(voveravu::toBytes(city))));
}

TEST(MapExportRoads, MessageTable) {
    const std::string list = "expected a list [ \u2026 ], found ";
    // A well-formed road. Placed first in a list, it lets a fault in the second road show that the
    // path carries the right index.
    const std::string road = R"("n":"Quay","k":"tarmac","a":"j1","b":"j2","p":[[0,0,1]])";
    // Each case has one document, the path of its fault and the message. Paths start with the name
    // passed to network(). A fault inside a node is reported at the node, one inside a road's
    // point down to the number, as in p[0][1]. A null member counts as missing.
    const struct {
        std::string json;
        std::string path;
        std::string message;
    } cases[] = {
        {R"([])", "island", "expected an object { \u2026 }, found a list [ \u2026 ]"},
        {R"({"roads":[]})", "island.nodes", "is missing (it's required)"},
        {R"({"nodes":null,"roads":[]})", "island.nodes", "is missing (it's required)"},
        {R"({"nodes":[],"roads":[]})", "island.nodes", "expected an object"},
        {R"({"nodes":{"j1":{}},"roads":[]})", "island.nodes.j1", list + "an object { \u2026 }"},
        {R"({"nodes":{"j1":[1,2]},"roads":[]})", "island.nodes.j1", "expected [x, y, height]"},
        {R"({"nodes":{"j1":[1,2,3,4]},"roads":[]})", "island.nodes.j1", "expected [x, y, height]"},
        {R"({"nodes":{"j1":[1,"2",3]},"roads":[]})", "island.nodes.j1", "expected a number, found a string"},
        {R"({"nodes":{"j1":[1,2,null]},"roads":[]})", "island.nodes.j1", "expected a number, found null"},
        {R"({"nodes":{"j1":[[],2,3]},"roads":[]})", "island.nodes.j1",
         "expected a number, found a list [ \u2026 ]"},
        {R"({"nodes":{"j1":[true,2,3]},"roads":[]})", "island.nodes.j1",
         "expected a number, found true or false"},
        // The nodes are read in id order: j1 is at fault before j2.
        {R"({"nodes":{"j2":5,"j1":[1]},"roads":[]})", "island.nodes.j1", "expected [x, y, height]"},
        {R"({"nodes":{}})", "island.roads", "is missing (it's required)"},
        {R"({"nodes":{},"roads":{}})", "island.roads", list + "an object { \u2026 }"},
        {R"({"nodes":{},"roads":[5]})", "island.roads[0]", "expected an object { \u2026 }, found a number"},
        {R"({"nodes":{},"roads":[{"n":"Quay","k":"tarmac","a":"j1","p":[]}]})", "island.roads[0].b",
         "is missing (it's required)"},
        {R"({"nodes":{},"roads":[{"n":7,"k":"tarmac","a":"j1","b":"j2","p":[]}]})", "island.roads[0].n",
         "expected a string, found a number"},
        {R"({"nodes":{},"roads":[{)" + road +
             R"(},{"n":"A","k":"t","a":"j1","b":"j2","p":[[0,0,1],[1,2]]}]})",
         "island.roads[1].p[1]", "expected a point [x, y, height], found a list of 2"},
        {R"({"nodes":{},"roads":[{"n":"A","k":"t","a":"j1","b":"j2","p":[[0,"x",1]]}]})",
         "island.roads[0].p[0][1]", "expected a number, found a string"},
    };
    // A case fails if the document is read after all, or if the error differs in path or message.
    // The JSON is repeated in the failure text because the cases share these lines.
    for (const auto& c : cases) {
        try {
            MapExport::network(voveravu::toBytes(c.json), "island");
            ADD_FAILURE() << "read: " << c.json;
        } catch (const MapDecodeError& error) {
            EXPECT_EQ(error.path, c.path) << c.json;
            EXPECT_EQ(error.message, c.message) << c.json;
        }
    }

    // Without a name the paths start at the member.
    try {
        // The document has no roads either. The node's fault is the one reported, since the nodes
        // are read before the roads are looked for.
        MapExport::network(voveravu::toBytes(R"({"nodes":{"j1":[1,2]}})"), "");
        ADD_FAILURE();
    } catch (const MapDecodeError& error) {
        EXPECT_EQ(error.path, "nodes.j1");
    }
    // Text that isn't whole JSON fails in the parser, with a different type of error that has no
    // path into the document. The deeply nested case below fails there too: 48 lists inside the
    // outer object make 49 levels, even though the reader has no use for “x”.
    EXPECT_THROW(MapExport::network(voveravu::toBytes(R"({"nodes":{},)"), "island"), JSONParseError);
    // The parse keeps within 48 levels.
    EXPECT_THROW(MapExport::network(voveravu::toBytes(R"({"nodes":{},"x":)" + std::string(48, '[') +
                                                      std::string(48, ']') + "}"),
                                    "island"),
                 JSONParseError);
}

TEST(MapExportRoads, ReadsNodesInIdOrder) {
    // Ids are ordered as text, so “j10” comes before “j2”. The members lo, size and a road's s are
    // passed over, which leaves the surface unset, and a node's third number becomes its height,
    // 2e3 being 2000.
    const std::string json = R"({"lo":[0,0],"size":100,"nodes":{"j2":[5,6,7],"j10":[1,2,3],"a":[-1,0.5,2e3]},
        "roads":[{"n":"Quay","k":"tarmac","a":"j2","b":"a","p":[[0,0,1],[3.5,-4,2]],"s":"cobbles"}]})";
    const MapFile::Network network = MapExport::network(voveravu::toBytes(json), "island");
    EXPECT_EQ(network.nodes,
              (std::vector<MapFile::Node>{{"a", {-1, 0.5}, 2000}, {"j10", {1, 2}, 3}, {"j2", {5, 6}, 7}}));
    EXPECT_EQ(network.roads, (std::vector<MapFile::Road>{
                                 {"Quay", "tarmac", "j2", "a", {{0, 0, 1}, {3.5, -4, 2}}, std::nullopt}}));
}

TEST_F(MapExportTest, ReadsTheIslandNetworkOfAWorld) {
    // The island view writes a world's network as a roads JSON: it reads back as the network with
    // its nodes in id order and no surfaces.
    const BuiltInPacks::Pack& harbour = fixturePack("harbour");
    const std::optional<MapIsland> island = MapIsland::of(harbour.file.world);
    ASSERT_TRUE(island);
    // A copy, since the sorting and the cleared surfaces below must not reach the library's pack.
    MapFile::Network expected = *harbour.file.world.network;
    std::stable_sort(expected.nodes.begin(), expected.nodes.end(),
                     [](const MapFile::Node& a, const MapFile::Node& b) { return a.id < b.id; });
    for (MapFile::Road& road : expected.roads)
        road.surface.reset();
    // With fewer than two nodes the order would prove nothing.
    ASSERT_GT(expected.nodes.size(), 1u);
    EXPECT_EQ(MapExport::network(island->networkJSON, "harbour"), expected);
}

TEST(MapExportResources, FoundAtElevenLevelsNotTwelve) {
    rovantest::TempDir temp;
    fs::create_directories(temp.path / "Content" / "Maps");
    rovantest::writeText(temp.path / "Content" / "Maps" / "maps.json", "{}");
    fs::path eleven = temp.path;
    // Builds temp/l1/…/l11, so the search has to climb eleven levels from the deepest folder to
    // reach the one that holds Content. From l12 it would take twelve, one more than it goes.
    for (int level = 1; level <= 11; ++level)
        eleven /= "l" + std::to_string(level);
    const fs::path twelve = eleven / "l12";
    fs::create_directories(twelve);

    EXPECT_EQ(MapExport::findResources(temp.path), temp.path / "Content");
    EXPECT_EQ(MapExport::findResources(eleven), temp.path / "Content");
    EXPECT_EQ(MapExport::findResources(twelve), std::nullopt);
    // The location is standardised first: ".." and a trailing separator count no level.
    EXPECT_EQ(MapExport::findResources(twelve / ".." / ""), temp.path / "Content");
    // Content/Maps without the index is no resources folder.
    fs::remove(temp.path / "Content" / "Maps" / "maps.json");
    EXPECT_EQ(MapExport::findResources(temp.path), std::nullopt);
}
