/*
 * Checks how courses are gathered into maps, how a map is found for a course index or for a list
 * of riders, and which texts name a course's place. The fixture loads three small packs for the
 * whole suite, so the expected ids, names and indexes are those of six known courses. Two helpers
 * fold lists of groups and of riders into short strings, so that one comparison checks content and
 * order together. Indexes outside the packs reach the two other kinds of group: 64 and 127 each
 * have a map file of their own, while 0, 63 and 128 fall to the shared group of other maps.
 */
#include "Monitor/MapGroups.hpp"
#include "RovanCore/Maps/BuiltInPacks.hpp"
#include "RovanCore/Multiplayer/Events.hpp"

#include "tests/Monitor/RiderFixtures.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using monitor::MapGroup;
using monitor::MapGroups;
using monitor::RiderRow;
using rovantest::row;

namespace {

// The fixture packs: "harbour" (map Harbour: 1 Harbour Crit, 2 Coast Road), "uplands" (Uplands:
// 3 Moor Loop, 4 Grand Moor, 5 Tops Climb), "old-town" (Old Town: 6 Town Walls).
class MapGroupsTest : public testing::Test {
protected:
    // Runs once before the suite's first test, not before each of them; the tests only read the
    // library, so they can share what is loaded here.
    static void SetUpTestSuite() { rovantest::loadFixturePacks(); }
};

// The blank is put before an id only when something stands before it, so an empty list gives an
// empty string and three groups give two blanks. A group missing, added or moved changes the
// string.
std::string ids(const std::vector<MapGroup>& groups) {
    std::string out;
    for (const MapGroup& g : groups)
        out += (out.empty() ? "" : " ") + g.id;
    return out;
}

// Nothing parts the keys, so the result reads clearly only because the rows here have keys of one
// letter: rows a and c give "ac".
std::string rowKeys(const std::vector<RiderRow>& rows) {
    std::string out;
    for (const RiderRow& r : rows)
        out += r.key;
    return out;
}

// Sets three fields and leaves the rest at their defaults, so the design belongs to no pack. The
// cases without a pack below rest on that.
rovancore::RouteDesign design(std::string id, std::int64_t index, std::string name) {
    rovancore::RouteDesign d;
    d.id = std::move(id);
    d.index = index;
    d.name = std::move(name);
    return d;
}

TEST_F(MapGroupsTest, BuiltInGroupsFollowTheCatalogue) {
    const auto& groups = MapGroups::builtIn();
    ASSERT_EQ(ids(groups), "harbour uplands old-town");
    EXPECT_EQ(groups[0].name, "Harbour");
    EXPECT_EQ(groups[1].name, "Uplands");
    EXPECT_EQ(groups[2].name, "Old Town");
    EXPECT_EQ(groups[1].indexes, (std::vector<std::int64_t>{3, 4, 5}));
    ASSERT_EQ(groups[0].courses.size(), 2u);
    EXPECT_EQ(groups[0].courses[0]->id, "harbour-crit");
    EXPECT_EQ(groups[0].courses[1]->id, "harbour-coast");
    for (const MapGroup& g : groups)
        EXPECT_EQ(g.kind, MapGroup::Kind::builtIn);

    // A design without a pack makes a group of its own, in the order of its first course.
    const auto packed = rovancore::MapLibrary::findIndex(1);
    const auto loose = std::make_shared<const rovancore::RouteDesign>(design("loose", 9, "Loose Loop"));
    // The input indexes are 9, 1, 2. The loose design comes first, so its group does too, under
    // its own id with "course-" before it; 1 opens the harbour group and 2 joins it instead of
    // opening another.
    const auto made = MapGroups::groupsOf({loose, packed, rovancore::MapLibrary::findIndex(2)});
    ASSERT_EQ(ids(made), "course-loose harbour");
    EXPECT_EQ(made[0].name, "Loose Loop");
    EXPECT_EQ(made[0].indexes, std::vector<std::int64_t>{9});
    EXPECT_EQ(made[1].indexes, (std::vector<std::int64_t>{1, 2}));
}

TEST_F(MapGroupsTest, GroupOfCourse) {
    struct Case {
        std::int64_t index;
        const char* id;
        const char* name;
        MapGroup::Kind kind;
    };
    const Case cases[] = {
        {4, "uplands", "Uplands", MapGroup::Kind::builtIn},
        {64, "file-64", "Map file 64", MapGroup::Kind::file},
        {127, "file-127", "Map file 127", MapGroup::Kind::file},
        {63, "other", "Other maps", MapGroup::Kind::other},
        {128, "other", "Other maps", MapGroup::Kind::other},
        {0, "other", "Other maps", MapGroup::Kind::other},
    };
    for (const Case& c : cases) {
        const MapGroup g = MapGroups::group(c.index);
        EXPECT_EQ(g.id, c.id) << c.index;
        EXPECT_EQ(g.name, c.name) << c.index;
        EXPECT_EQ(g.kind, c.kind) << c.index;
        // Outside the packs no course is known, so the group has no designs and holds just the
        // index that was asked for.
        if (c.kind != MapGroup::Kind::builtIn) {
            EXPECT_TRUE(g.courses.empty());
            EXPECT_EQ(g.indexes, std::vector<std::int64_t>{c.index});
        }
    }
    EXPECT_EQ(MapGroups::builtInGroup(6)->id, "old-town");
    EXPECT_EQ(MapGroups::builtInGroup(70), nullptr);
}

TEST_F(MapGroupsTest, AllGroupsForRiders) {
    // Rider d is on course 3, whose map is listed already, so it adds no group. Riders a and c
    // share the other group, with its indexes in rising order (200, 201) though 201 came first.
    auto all = MapGroups::all({row("a", 201, 1), row("b", 70, 1), row("c", 200, 1), row("d", 3, 1)});
    ASSERT_EQ(ids(all), "harbour uplands old-town file-70 other");
    EXPECT_EQ(all[3].name, "Map file 70");
    EXPECT_EQ(all[4].name, "Other maps");
    EXPECT_EQ(all[4].indexes, (std::vector<std::int64_t>{200, 201}));

    // The other group stands where its first index falls.
    all = MapGroups::all({row("a", 200, 1), row("b", 70, 1), row("c", 30, 1)});
    ASSERT_EQ(ids(all), "harbour uplands old-town other file-70");
    EXPECT_EQ(all[3].indexes, (std::vector<std::int64_t>{30, 200}));
    // The group picks out the rows whose index it holds, 200 and 30, and keeps them in the order
    // given rather than in the order of the indexes.
    EXPECT_EQ(rowKeys(all[3].riders({row("a", 200, 1), row("b", 70, 1), row("c", 30, 1)})), "ac");

    EXPECT_EQ(ids(MapGroups::all({})), "harbour uplands old-town");
}

TEST_F(MapGroupsTest, SortedByGroupThenProgress) {
    // The last number is the progress that breaks ties inside a group. Row g has by far the most
    // (50) and still comes fourth, because the group order is settled first.
    const std::vector<RiderRow> rows{row("a", 200, 9), row("b", 6, 1), row("c", 1, 1),  row("d", 6, 3),
                                     row("e", 64, 5),  row("f", 1, 1), row("g", 3, 50), row("h", 1, 2)};
    // Course 1 (c, f tied: input order kept; h more km first), 3, 6, then 64 and 200.
    EXPECT_EQ(rowKeys(MapGroups::sorted(rows)), "hcfgdbea");
    EXPECT_TRUE(MapGroups::sorted({}).empty());
}

TEST_F(MapGroupsTest, PlaceTexts) {
    const auto coast = rovancore::MapLibrary::findIndex(2);
    ASSERT_TRUE(coast);
    // The map's name is put in front when the text begins with the course's name. "3 laps of Coast
    // Road" names the course later on, so it comes back as it was.
    EXPECT_EQ(MapGroups::onMap("Coast Road \u00B7 3 laps", coast.get()),
              "Harbour \u203A Coast Road \u00B7 3 laps");
    EXPECT_EQ(MapGroups::onMap("3 laps of Coast Road", coast.get()), "3 laps of Coast Road");
    EXPECT_EQ(MapGroups::onMap("Coast Road", nullptr), "Coast Road");
    // Without a pack: the built-in group holding its index names the map, else the design itself.
    const auto stray = design("stray", 4, "Stray");
    EXPECT_EQ(MapGroups::onMap("Stray ride", &stray), "Uplands \u203A Stray ride");
    const auto lost = design("lost", 99, "Lost");
    EXPECT_EQ(MapGroups::place(lost), "Lost \u203A Lost");

    EXPECT_EQ(MapGroups::courseName(1), "Harbour Crit");
    EXPECT_EQ(MapGroups::courseName(70), "Not known here");
    EXPECT_EQ(MapGroups::courseName(200), "Course 200");
    EXPECT_EQ(MapGroups::place(*coast), "Harbour \u203A Coast Road");
    EXPECT_EQ(MapGroups::place(std::int64_t{1}), "Harbour \u203A Harbour Crit");
    // For a map file nothing is known of its courses, so the file's name stands alone; index 200
    // gets both the group's name and a made-up course name.
    EXPECT_EQ(MapGroups::place(std::int64_t{70}), "Map file 70");
    EXPECT_EQ(MapGroups::place(std::int64_t{200}), "Other maps \u203A Course 200");
}

TEST_F(MapGroupsTest, GroupedAndSummary) {
    // The ids are out of catalogue order and one is unknown: "nowhere" is dropped without a trace,
    // and the rest come back in the catalogue's order.
    const std::vector<std::string> picked{"old-town-loop", "harbour-coast", "nowhere", "harbour-crit"};
    const auto grouped = MapGroups::grouped(picked);
    ASSERT_EQ(grouped.size(), 2u);
    EXPECT_EQ(grouped[0].first.id, "harbour");
    ASSERT_EQ(grouped[0].second.size(), 2u);
    EXPECT_EQ(grouped[0].second[0]->id, "harbour-crit");
    EXPECT_EQ(MapGroups::summary(picked), "Harbour: Harbour Crit, Coast Road \u00B7 Old Town: Town Walls");
    const std::vector<std::string> strangers{"nowhere", "elsewhere"};
    EXPECT_EQ(MapGroups::summary(strangers), "");
    EXPECT_TRUE(MapGroups::grouped(strangers).empty());
}

TEST_F(MapGroupsTest, MapsInUseAndRaceCourse) {
    // Two map files, two other indexes (one map), two courses of one built-in map.
    const std::vector<RiderRow> rows{row("a", 64, 1),  row("b", 70, 1), row("c", 63, 1),
                                     row("d", 200, 1), row("e", 1, 1),  row("f", 2, 1)};
    // Indexes 64 and 70 count as two maps, 63 and 200 together as one, and 1 and 2 together as
    // one: 2 + 1 + 1 = 4.
    EXPECT_EQ(MapGroups::mapsInUse(rows), 4);
    EXPECT_EQ(MapGroups::mapsInUse({}), 0);

    rovancore::EventSpec event;
    // The event's map is tried first, then the riders' course, and without either the answer is
    // null. The second mapID is unknown to the library, so the rider on course 1 decides; with no
    // rider left, nothing does.
    event.mapID = "uplands-long";
    EXPECT_EQ(MapGroups::courseOf(&event, {row("a", 1, 1)})->id, "uplands-long");
    event.mapID = "unknown";
    EXPECT_EQ(MapGroups::courseOf(&event, {row("a", 1, 1)})->id, "harbour-crit");
    EXPECT_EQ(MapGroups::courseOf(nullptr, {row("a", 5, 1)})->id, "uplands-climb");
    EXPECT_EQ(MapGroups::courseOf(&event, {}), nullptr);
    EXPECT_EQ(MapGroups::courseOf(nullptr, {row("a", 70, 1)}), nullptr);
}

} // namespace
