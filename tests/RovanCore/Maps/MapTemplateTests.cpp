/*
 * Builds the starter map package from an id with MapTemplate::make and puts its two files through
 * the readers and the validator. The text of map.json goes to MapFile::read, the resulting map to
 * MapValidation::validate, and theme.json to MapTheme::read with the route id that the map
 * declares. The template is thus held both to exact values and to the rules of the classes that
 * consume it. A second test covers how an id turns into a display name and which ids make throws
 * on.
 */
#include "RovanCore/Maps/MapTemplate.hpp"

#include "MapIssueTestSupport.hpp"
#include "RovanCore/Maps/MapFile.hpp"
#include "RovanCore/Maps/MapTheme.hpp"
#include "RovanCore/Maps/MapValidation.hpp"
#include "tests/Common/TestBytes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

using namespace rovancore;

namespace {

using rovantest::text;

// False for a lone line feed: some content has to come before it. The size test must stay first,
// since back() and size() - 2 are valid only on a long enough string.
bool endsInOneLineFeed(const std::string& s) {
    return s.size() >= 2 && s.back() == '\n' && s[s.size() - 2] != '\n';
}

} // namespace

TEST(MapTemplate, StarterPackage) {
    const MapWad wad = MapTemplate::make("col-du-42");
    ASSERT_EQ(wad.files.size(), 2U);
    const std::string mapText = text(wad.files.at("map.json"));
    const std::string themeText = text(wad.files.at("theme.json"));
    EXPECT_TRUE(endsInOneLineFeed(mapText));
    EXPECT_TRUE(endsInOneLineFeed(themeText));
    // The pretty form: written as the writer lays it out, not as canonical bytes.
    EXPECT_EQ(mapText, JSONValue::parse(mapText).prettyString());

    std::vector<MapIssue> warnings;
    const MapFile map = MapFile::read(mapText, warnings);
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(map.format, 2);
    EXPECT_EQ(map.id, "col-du-42");
    EXPECT_EQ(map.name, "Col Du 42");
    EXPECT_EQ(map.author.name, "Your Name");
    EXPECT_EQ(map.license, "CC-BY-4.0");
    ASSERT_EQ(map.routes.size(), 1U);
    const MapFile::Route& loop = map.routes[0];
    EXPECT_EQ(loop.id, "loop");
    EXPECT_EQ(loop.name, "Col Du 42");
    EXPECT_TRUE(loop.racing);

    // Twelve points at 30-degree steps round an ellipse with half-axes 520 and 340, rounded to
    // whole numbers: at 60 degrees, 520 × 0.5 = 260 and 340 × 0.866 = 294. The start isn't
    // repeated at the end.
    const std::vector<MapFile::Point> points{{520, 0},     {450, 170},  {260, 294},  {0, 340},
                                             {-260, 294},  {-450, 170}, {-520, 0},   {-450, -170},
                                             {-260, -294}, {0, -340},   {260, -294}, {450, -170}};
    EXPECT_EQ(loop.points, points);

    // The table below covers five of the six legs, 2,050 in all; the sixth is held only by the
    // lap's total.
    ASSERT_EQ(loop.legs.size(), 6U);
    const std::vector<std::pair<double, std::optional<std::string>>> named{{600, std::nullopt},
                                                                           {500, "The Climb"},
                                                                           {200, std::nullopt},
                                                                           {500, std::nullopt},
                                                                           {250, "The Sprint"}};
    for (std::size_t i = 0; i < named.size(); ++i) {
        EXPECT_EQ(loop.legs[i].length, named[i].first) << i;
        EXPECT_EQ(loop.legs[i].name, named[i].second) << i;
    }
    EXPECT_EQ(loop.legs[1].grade, 5);
    EXPECT_EQ(loop.legs[3].grade, -5);
    EXPECT_EQ(loop.legs[4].kind, "sprint");
    double lap = 0;
    for (const MapFile::Leg& leg : loop.legs)
        lap += leg.length;
    EXPECT_EQ(std::fmod(lap, 10), 0);
    // Ramanujan's perimeter of the ellipse the points lie on.
    const double a = 520;
    const double b = 340;
    const double h = std::pow((a - b) / (a + b), 2);
    const double perimeter = std::numbers::pi * (a + b) * (1 + 3 * h / (10 + std::sqrt(4 - 3 * h)));
    // The formula gives about 2,731, so a lap that is a multiple of 10 has to lie between 2,710
    // and 2,750, which leaves 660 to 700 for the sixth leg.
    EXPECT_NEAR(lap, perimeter, perimeter * 0.01);

    const auto checked = MapValidation::validate(map, std::nullopt, MapLimits::standard, false, false,
                                                 std::nullopt, std::nullopt);
    // Warnings may appear here without failing the test; errors may not.
    for (const MapIssue& issue : checked.issues)
        EXPECT_FALSE(issue.isError()) << issue.description();
    EXPECT_EQ(checked.routes.size(), 1U);

    const MapTheme::Reading theme =
        MapTheme::read(wad.files.at("theme.json"), TextureNames{}, MapTheme::RouteIDs{"loop"}, "theme.json");
    ASSERT_TRUE(theme.theme);
    EXPECT_EQ(theme.issues, maptest::Issues{});
    EXPECT_TRUE(theme.theme->timesOfDay.empty());
    EXPECT_TRUE(theme.theme->weathers.empty());
    EXPECT_EQ(theme.theme->music, MapTheme::Music::driving);
}

TEST(MapTemplate, NamesAndRefusedIds) {
    const auto nameOf = [](std::string_view id) {
        std::vector<MapIssue> warnings;
        return MapFile::read(text(MapTemplate::make(id).files.at("map.json")), warnings).name;
    };
    EXPECT_EQ(nameOf("hill-loop"), "Hill Loop");
    EXPECT_EQ(nameOf("hill--loop"), "Hill Loop");
    EXPECT_EQ(nameOf("rolling-hills-"), "Rolling Hills");

    // A hyphen may end an id, as in the last name above, but not begin one. The lengths 1, 41 and
    // 0 lie just outside the range and at nothing.
    for (const std::string& id : std::vector<std::string>{"Hill", "hill loop", "hill_loop", "-hill", "h",
                                                          std::string(41, 'a'), std::string()}) {
        try {
            MapTemplate::make(id);
            // Reached only when make accepts the id, so a missing exception can't pass for a
            // refusal.
            ADD_FAILURE() << id;
        } catch (const MapWadError& e) {
            EXPECT_EQ(e.message(),
                      "\u201C" + id + "\u201D isn't a map id: 2\u201340 of a\u2013z, 0\u20139 and hyphens");
        }
    }
    EXPECT_NO_THROW(MapTemplate::make(std::string(40, 'a')));
}
