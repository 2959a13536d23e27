/*
 * Exercises the map catalogue: fixed built-in designs, downloaded ones and custom maps' routes,
 * looked up by id, by index and by the name and number used on the wire. It also covers the paths
 * of data files, the automatic choice of a map and use from several threads. The library's state
 * is shared by the whole process, so the fixture loads the built-in packs and clears what was
 * registered around each test. Within a test the order of registrations matters, as later calls
 * replace, move or remove what earlier ones stored.
 */
#include "RovanCore/Courses/MapLibrary.hpp"

#include "tests/RovanCore/Maps/FixturePacks.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>

using namespace rovancore;

namespace {

class MapLibraryTest : public testing::Test {
protected:
    // The clearing also has to reach custom routes: the last test removes only its own and then
    // expects custom() to be empty, so nothing may be left over from a test run before it in the
    // same process.
    void SetUp() override {
        rovantest::loadFixturePacks();
        MapLibrary::removeDownloaded();
    }
    void TearDown() override { MapLibrary::removeDownloaded(); }
};

// A design with nothing but an id and an index; the rest keeps RouteDesign's defaults. Index 0
// stands for "no index", which is why findIndex(0) finds nothing.
RouteDesign design(std::string id, std::int64_t index = 0) {
    RouteDesign d;
    d.id = std::move(id);
    d.index = index;
    return d;
}

std::vector<std::string> ids(const std::vector<MapLibrary::Design>& designs) {
    std::vector<std::string> out;
    for (const auto& d : designs)
        out.push_back(d->id);
    return out;
}

// Map ids of 64 characters. Their first two hex digits matter below, as the wire index is checked
// against them.
const std::string mapFF = "ff" + std::string(62, '0');
const std::string map40 = "40" + std::string(62, '1');
const std::string mapC3 = "c3" + std::string(62, '2');

} // namespace

TEST_F(MapLibraryTest, BuiltInCatalogue) {
    const std::vector<std::string> builtIn{"harbour-crit", "harbour-coast", "uplands-short",
                                           "uplands-long", "uplands-climb", "old-town-loop"};
    EXPECT_EQ(ids(MapLibrary::all()), builtIn);
    EXPECT_EQ(MapLibrary::multiplayerIDs(), builtIn);
    EXPECT_EQ(MapLibrary::multiplayer(), MapLibrary::all());
    // Shared, immutable values: the same design each time.
    EXPECT_EQ(MapLibrary::find("uplands-long"), MapLibrary::all()[3]);
    // Built-in indexes count from 1 in catalogue order, so index 4 is element 3.
    EXPECT_EQ(MapLibrary::findIndex(4), MapLibrary::all()[3]);
    EXPECT_FALSE(MapLibrary::find("nowhere"));
    EXPECT_FALSE(MapLibrary::findIndex(0));
    for (const auto& d : MapLibrary::all()) {
        EXPECT_TRUE(MapLibrary::isMultiplayer(d->id));
        EXPECT_EQ(MapLibrary::wireIndex(*d), d->index);
        EXPECT_EQ(MapLibrary::wireName(*d), d->id);
        // This look-up takes the wire form, a route name followed by "@" and the full map id. A
        // built-in's plain id is not in that form.
        EXPECT_FALSE(MapLibrary::design(d->id));
    }
}

TEST_F(MapLibraryTest, DownloadedMaps) {
    // One index inside the download range, one outside it and one left at 0. All three designs are
    // stored, but only the first can be found by index and ridden with others.
    MapLibrary::addDownloaded(
        {design("a@0a0a0a0a0a0a", 200), design("b@0a0a0a0a0a0a", 64), design("c@0a0a0a0a0a0a")},
        "0a0a0a0a0a0a", "/maps/a");
    EXPECT_EQ(MapLibrary::findIndex(200)->id, "a@0a0a0a0a0a0a");
    EXPECT_FALSE(MapLibrary::findIndex(64)); // only 128 ... 255 come from downloads
    EXPECT_FALSE(MapLibrary::findIndex(0));
    EXPECT_EQ(MapLibrary::find("b@0a0a0a0a0a0a")->index, 64);
    EXPECT_TRUE(MapLibrary::isMultiplayer("a@0a0a0a0a0a0a"));
    EXPECT_FALSE(MapLibrary::isMultiplayer("b@0a0a0a0a0a0a"));
    EXPECT_EQ(ids(MapLibrary::rideWithOthers()).back(), "a@0a0a0a0a0a0a");
    // Six built-ins and the one download with a usable index make 7; everything() counts all three
    // downloads, so 9.
    EXPECT_EQ(MapLibrary::rideWithOthers().size(), 7u);
    EXPECT_EQ(MapLibrary::everything().size(), 9u);

    // Registered again: one copy each, moved to the end.
    MapLibrary::addDownloaded({design("z@1b1b1b1b1b1b", 130)}, std::nullopt, std::nullopt);
    // The same id with a new index: the old entry goes, and with it index 200.
    MapLibrary::addDownloaded({design("a@0a0a0a0a0a0a", 201)}, std::nullopt, std::nullopt);
    EXPECT_EQ(ids(MapLibrary::downloaded()), (std::vector<std::string>{"b@0a0a0a0a0a0a", "c@0a0a0a0a0a0a",
                                                                       "z@1b1b1b1b1b1b", "a@0a0a0a0a0a0a"}));
    EXPECT_FALSE(MapLibrary::findIndex(200));

    // A built-in's id or index is never registered, but the stale design of that id still goes.
    MapLibrary::addDownloaded({design("harbour-crit", 140), design("z@1b1b1b1b1b1b", 3)}, std::nullopt,
                              std::nullopt);
    EXPECT_FALSE(MapLibrary::isDownloaded("z@1b1b1b1b1b1b"));
    EXPECT_FALSE(MapLibrary::isDownloaded("harbour-crit"));
    EXPECT_EQ(MapLibrary::find("harbour-crit"), MapLibrary::all()[0]);
    EXPECT_EQ(MapLibrary::findIndex(3), MapLibrary::all()[2]);

    MapLibrary::removeDownloaded();
    EXPECT_TRUE(MapLibrary::downloaded().empty());
    // The first call tied this key to the folder /maps/a. Clearing has to forget the folder as
    // well as the designs, or the name would still resolve.
    EXPECT_FALSE(MapLibrary::dataURL("maps/0a0a0a0a0a0a/city", ""));
}

TEST_F(MapLibraryTest, CustomMapsTravelByChannelAndName) {
    MapLibrary::addCustom({design("loop@ff0000000000", 150), design("hill@ff0000000000")}, mapFF);
    MapLibrary::addCustom({design("r@404040404040")}, map40);
    MapLibrary::addCustom({design("s@c3c3c3c3c3c3")}, mapC3);
    MapLibrary::addCustom({design("t@zz")}, "zz" + std::string(62, '0'));
    const auto loop = MapLibrary::find("loop@ff0000000000");
    ASSERT_TRUE(loop);
    EXPECT_EQ(loop->index, 0); // stored without an index
    // The values here fit 64 plus the low six bits of the map id's first byte: 0xff gives 64 + 63
    // = 127, 0x40 gives 64 and 0xc3 gives 64 + 3 = 67. "zz" is not hex and counts as 0, so 64.
    EXPECT_EQ(MapLibrary::wireIndex(*loop), 127);
    EXPECT_EQ(MapLibrary::wireIndex(*MapLibrary::find("r@404040404040")), 64);
    EXPECT_EQ(MapLibrary::wireIndex(*MapLibrary::find("s@c3c3c3c3c3c3")), 67);
    EXPECT_EQ(MapLibrary::wireIndex(*MapLibrary::find("t@zz")), 64);
    EXPECT_FALSE(MapLibrary::isMultiplayer("loop@ff0000000000"));
    // 127 stands for the map's channel, which "loop" and "hill" share, so it cannot name one
    // design.
    EXPECT_FALSE(MapLibrary::findIndex(127));
    EXPECT_TRUE(MapLibrary::isCustom("loop@ff0000000000"));
    // isDownloaded() is true for custom routes too, while the downloaded() list leaves them out.
    EXPECT_TRUE(MapLibrary::isDownloaded("loop@ff0000000000"));
    EXPECT_TRUE(MapLibrary::downloaded().empty());
    EXPECT_EQ(MapLibrary::custom().size(), 5u);

    // On the wire the short part after "@" gives way to the full map id. design() reverses this
    // and refuses the short form.
    EXPECT_EQ(MapLibrary::wireName(*loop), "loop@" + mapFF);
    EXPECT_EQ(MapLibrary::design("loop@" + mapFF), loop);
    EXPECT_FALSE(MapLibrary::design("nope@" + mapFF));
    EXPECT_FALSE(MapLibrary::design("loop@ff0000000000"));
    EXPECT_EQ(ids(MapLibrary::customRoutes(mapFF)),
              (std::vector<std::string>{"loop@ff0000000000", "hill@ff0000000000"}));
    EXPECT_EQ(MapLibrary::customMapID("hill@ff0000000000"), mapFF);

    // Forgetting one route drops its map's entry: the other route stays, but travels plainly.
    const std::vector<std::string> gone{"loop@ff0000000000"};
    MapLibrary::removeCustom(gone);
    const auto hill = MapLibrary::find("hill@ff0000000000");
    ASSERT_TRUE(hill);
    EXPECT_TRUE(MapLibrary::isCustom("hill@ff0000000000"));
    EXPECT_FALSE(MapLibrary::customMapID("hill@ff0000000000"));
    EXPECT_EQ(MapLibrary::wireIndex(*hill), 0);
    EXPECT_EQ(MapLibrary::wireName(*hill), "hill@ff0000000000");
    EXPECT_FALSE(MapLibrary::find("loop@ff0000000000"));
    // The list follows the map's entry, so it is empty although "hill" is still held.
    EXPECT_TRUE(MapLibrary::customRoutes(mapFF).empty());
}

TEST_F(MapLibraryTest, CustomMapByPrefix) {
    const std::string ab01 = "ab01" + std::string(60, '0'), ab00 = "ab00" + std::string(60, '0');
    // The higher id is registered first, so that the prefix ab giving ab00 shows the choice goes
    // by id and not by order of registration.
    MapLibrary::addCustom({design("a@ab0100000000")}, ab01);
    MapLibrary::addCustom({design("b@ab0000000000")}, ab00);
    const std::vector<std::uint8_t> ab{0xab}, ab01bytes{0xab, 0x01}, cd{0xcd};
    // An empty prefix would fit every id, so it is answered with no map.
    EXPECT_FALSE(MapLibrary::customMap({}));
    EXPECT_EQ(MapLibrary::customMap(ab), ab00);
    EXPECT_EQ(MapLibrary::customMap(ab01bytes), ab01);
    EXPECT_FALSE(MapLibrary::customMap(cd));
}

TEST_F(MapLibraryTest, DataFilesStayInTheirFolder) {
    // With no designs, the call only ties a key to a folder. A key given without a folder resolves
    // to nothing.
    MapLibrary::addDownloaded({}, "0a1b2c3d4e5f", "/data/maps/0a1b");
    MapLibrary::addDownloaded({}, "keyonly", std::nullopt);
    struct Case {
        std::string name, suffix;
        std::optional<std::filesystem::path> file;
    };
    // A name is read as "maps", a key and a file name; the suffix and ".json" are added to the
    // last. Extra slashes before the key are skipped, but none may appear in the file name. The
    // last case passes its length, 27, because the text would otherwise end at the zero byte and
    // become the valid first case.
    const std::vector<Case> cases{
        {"maps/0a1b2c3d4e5f/city", "", "/data/maps/0a1b/city.json"},
        {"maps/0a1b2c3d4e5f/city", "-night", "/data/maps/0a1b/city-night.json"},
        {"/maps//0a1b2c3d4e5f/city", "", "/data/maps/0a1b/city.json"},
        {"maps/0a1b2c3d4e5f", "", std::nullopt},
        {"maps/keyonly/city", "", std::nullopt},
        {"maps/unknown/city", "", std::nullopt},
        {"data/0a1b2c3d4e5f/city", "", std::nullopt},
        {"maps/0a1b2c3d4e5f/../../etc/passwd", "", std::nullopt},
        {"maps/0a1b2c3d4e5f/..", "", std::nullopt},
        {"maps/0a1b2c3d4e5f/.hidden", "", std::nullopt},
        {"maps/0a1b2c3d4e5f/city", "/../x", std::nullopt},
        {"maps/0a1b2c3d4e5f//city", "", std::nullopt}, // the third part keeps its "/"
        {std::string("maps/0a1b2c3d4e5f/city\0.png", 27), "", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapLibrary::dataURL(c.name, c.suffix), c.file) << c.name << " " << c.suffix;
}

TEST_F(MapLibraryTest, AutomaticChoice) {
    const auto pick = [](CourseType type, WorldChoice world, std::uint64_t seed) {
        return MapLibrary::automatic(type, world, seed)->id;
    };
    // Crit: harbour-crit (locked to coast) and old-town-loop (locked to city); neither follows regions.
    EXPECT_EQ(pick(CourseType::crit, WorldChoice::city, 0), "old-town-loop");
    EXPECT_EQ(pick(CourseType::crit, WorldChoice::coast, 0), "harbour-crit");
    // Mountain, no biome: the uplands routes follow their world's regions.
    EXPECT_EQ(pick(CourseType::mountain, WorldChoice::automatic, 0), "uplands-long");
    EXPECT_EQ(pick(CourseType::mountain, WorldChoice::automatic, 1), "uplands-climb");
    // Two designs suit, so seed 2 wraps round to the first: 2 mod 2 = 0.
    EXPECT_EQ(pick(CourseType::mountain, WorldChoice::tour, 2), "uplands-long"); // seed = count
    // Nothing suits crits in the desert: the region-following or unlocked designs, whatever they suit.
    EXPECT_EQ(pick(CourseType::crit, WorldChoice::desert, 0), "uplands-short");
    // Seeds 0 and 3 agree, as they would with the three uplands routes as candidates: 3 mod 3 = 0.
    EXPECT_EQ(pick(CourseType::crit, WorldChoice::desert, 3), "uplands-short");
    // The same inputs always give the same design.
    EXPECT_EQ(MapLibrary::automatic(CourseType::hilly, WorldChoice::mars, 99),
              MapLibrary::automatic(CourseType::hilly, WorldChoice::mars, 99));
}

TEST_F(MapLibraryTest, ARequestsDesign) {
    MapLibrary::addCustom({design("loop@ff0000000000")}, mapFF);
    const auto request = [](std::string mapID, CourseType type, std::uint64_t seed) {
        CourseRequest r;
        r.mapID = std::move(mapID);
        r.type = type;
        r.seed = seed;
        return r;
    };
    const auto chosen = [](CourseType type, std::uint64_t seed) {
        return MapLibrary::automatic(type, WorldChoice::automatic, seed);
    };
    // The expected designs are looked up while this table is built, so the custom route has to be
    // registered before it.
    const struct {
        const char* what;
        CourseRequest request;
        MapLibrary::Design expected;
    } cases[] = {
        {"a built-in id", request("harbour-crit", CourseType::mountain, 0), MapLibrary::find("harbour-crit")},
        {"a custom map's route", request("loop@ff0000000000", CourseType::crit, 0),
         MapLibrary::find("loop@ff0000000000")},
        {"auto", request("auto", CourseType::mountain, 1), chosen(CourseType::mountain, 1)},
        {"auto, another seed", request("auto", CourseType::mountain, 0), chosen(CourseType::mountain, 0)},
        {"an unknown id", request("no-such-route", CourseType::crit, 3), chosen(CourseType::crit, 3)},
        {"an empty id", request("", CourseType::hilly, 7), chosen(CourseType::hilly, 7)},
    };
    for (const auto& c : cases) {
        // Without this check, two empty results would compare equal and the case would pass.
        ASSERT_TRUE(c.expected) << c.what;
        EXPECT_EQ(c.request.design(), c.expected) << c.what << ": the library's own value, unchanged";
    }
    // The table takes its expected values from automatic() itself; this line ties one of them to a
    // fixed id.
    EXPECT_EQ(request("auto", CourseType::mountain, 1).design()->id, "uplands-climb");
}

// Registrations and look-ups from several threads at once: every lock is taken alone, and the
// built-in catalogue is shared read-only.
TEST_F(MapLibraryTest, ThreadsRegisterAndLookUpTogether) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i) {
                const std::string id = "r" + std::to_string(t) + "@" + std::to_string(i);
                // Each thread uses its own ids and key, but its 50 designs share the index 128 +
                // t. They all stay, because a design is replaced by id and not by index.
                MapLibrary::addDownloaded({design(id, 128 + t)}, "k" + std::to_string(t), "/f");
                EXPECT_TRUE(MapLibrary::find(id));
                EXPECT_EQ(MapLibrary::findIndex(1), MapLibrary::all()[0]);
                // The result is not used: the call is there to read the folders while other
                // threads register theirs.
                MapLibrary::dataURL("maps/k" + std::to_string(t) + "/x", "");
                MapLibrary::addCustom({design("c" + std::to_string(t) + "@" + std::to_string(i))},
                                      std::to_string(t));
                MapLibrary::wireName(*MapLibrary::find(id));
                const std::vector<std::string> gone{"c" + std::to_string(t) + "@" + std::to_string(i)};
                MapLibrary::removeCustom(gone);
            }
        });
    // The counts below are settled only once every thread has ended, and destroying a thread that
    // was not joined would end the program.
    for (auto& thread : threads)
        thread.join();
    // 4 threads x 50 designs; each custom route was removed by the thread that added it.
    EXPECT_EQ(MapLibrary::downloaded().size(), 200u);
    EXPECT_TRUE(MapLibrary::custom().empty());
}
