// A theme's zones: what a zone reads as, each refusal's path and message, the per-route limits on
// zones that give the ground, water or road, and the derived span of a zone.
#include "RovanCore/Maps/MapTheme.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace rovancore;

namespace {

struct Read {
    std::string outcome; // "ok" or the error's "path: message"
    MapTheme theme;
    std::vector<MapIssue> issues;
};

// Puts the zones text into a theme object and turns either result into a value that can be
// compared. Without routes the route names are not checked; the one texture name known to the
// reader is dusk.png, so a sky using another name is refused.
Read readZones(const std::string& zones, const std::optional<MapTheme::RouteIDs>& routes = std::nullopt) {
    const JSONValue value = JSONValue::parse(R"({"zones":)" + zones + "}");
    // The empty root path makes the reported paths start at "zones" instead of at some outer name.
    JSONFields fields(value, "");
    Read read;
    // A refusal arrives as an exception, so there is at most one per read. Only MapDecodeError
    // becomes an outcome; another exception type would leave this function and fail the test.
    try {
        MapTheme::readZones(fields, read.theme, TextureNames{"dusk.png"}, routes, read.issues);
        read.outcome = "ok";
    } catch (const MapDecodeError& error) {
        read.outcome = error.what();
    }
    return read;
}

// Joins count copies of one zone into a JSON list, with a comma before each copy but the first. A
// count of 2 gives [zone,zone] and 0 gives [].
std::string repeated(const std::string& zone, int count) {
    std::string out = "[";
    for (int i = 0; i < count; ++i)
        out += (i ? "," : "") + zone;
    return out + "]";
}

} // namespace

TEST(MapThemeZones, Refusals) {
    // A missing from reads as 0 and a missing to as 1, so "from":1 alone gives the empty zone 1.0
    // to 1.0. Equal ends are refused, but a to below from is accepted, as in 0.5 to 0.1, because
    // such a zone runs over the start line. A value outside 0 to 1 is reported at from even when
    // to is the wrong one. A null gate counts as no gate, so it passes.
    const struct {
        std::string zones;
        std::string outcome;
    } cases[] = {
        {"null", "ok"},
        {"[]", "ok"},
        {"{}", "zones: expected a list [ \u2026 ], found an object { \u2026 }"},
        {repeated(R"({"route":"a"})", 32), "ok"},
        {repeated(R"({"route":"a"})", 33), "zones: at most 32 zones; this has 33"},
        {"[3]", "zones[0]: expected an object { \u2026 }, found a number"},
        {"[{}]", "zones[0].route: is missing (it's required)"},
        {R"([{"route":4}])", "zones[0].route: expected a string, found a number"},
        {R"([{"route":"a","from":0.5,"to":0.5}])",
         "zones[0].to: a zone from 0.5 to 0.5 is empty (0 to 1 is the whole lap)"},
        {R"([{"route":"a","from":1}])",
         "zones[0].to: a zone from 1.0 to 1.0 is empty (0 to 1 is the whole lap)"},
        {R"([{"route":"a","to":1.5}])", "zones[0].from: from and to are fractions of the lap, 0\u20131"},
        {R"([{"route":"a","from":-0.1}])", "zones[0].from: from and to are fractions of the lap, 0\u20131"},
        {R"([{"route":"a","from":"x"}])", "zones[0].from: expected a number, found a string"},
        {R"([{"route":"a","blend":2001}])", "zones[0].blend: 2001 is outside 0\u20132000"},
        {R"([{"route":"a","sky":{"texture":"dawn.png"}}])",
         "zones[0].sky.texture: \u201Cdawn.png\u201D isn't in textures/"},
        // Gates: never on a whole lap, however it is written.
        {R"([{"route":"a","gate":{}}])",
         "zones[0].gate: a zone round the whole lap has no edge to stand a gate at"},
        {R"([{"route":"a","from":0,"to":1,"gate":{}}])",
         "zones[0].gate: a zone round the whole lap has no edge to stand a gate at"},
        {R"([{"route":"a","from":0,"to":0.999,"gate":{}}])", "ok"},
        {R"([{"route":"a","from":0.5,"to":0.1,"gate":null}])", "ok"},
        {R"([{"route":"a","from":0.5,"gate":{"at":"middle"}}])",
         "zones[0].gate.at: \u201Cmiddle\u201D isn't start, end or both"},
        {R"([{"route":"a","from":0.5,"gate":{"look":"neon"}}])",
         "zones[0].gate.look: \u201Cneon\u201D isn't haze or grid"},
        {R"([{"route":"a","from":0.5,"gate":{"radius":2}}])", "zones[0].gate.radius: 2 is outside 3\u201312"},
        {R"([{"route":"a","from":0.5,"gate":3}])",
         "zones[0].gate: expected an object { \u2026 }, found a number"},
        {R"([{"route":"a","indoors":{"ceiling":2}}])", "zones[0].indoors.ceiling: 2 is outside 2.5\u201340"},
        {R"([{"route":"a","indoors":{"lamps":"warm"}}])",
         "zones[0].indoors.lamps: \u201Cwarm\u201D isn't a colour: write it as \"#rrggbb\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readZones(c.zones).outcome, c.outcome) << c.zones;
}

TEST(MapThemeZones, Routes) {
    // The ids are given here with loop-a first, yet the message lists hills first: the known
    // routes are written in ascending order, whatever order they were given in.
    const MapTheme::RouteIDs routes{"loop-a", "hills"};
    EXPECT_EQ(readZones(R"([{"route":"loop-b"}])", routes).outcome,
              "zones[0].route: \u201Cloop-b\u201D isn't one of the map's routes (hills, loop-a)");
    EXPECT_EQ(readZones(R"([{"route":"hills"}])", routes).outcome, "ok");
    EXPECT_EQ(readZones(R"([{"route":"loop-b"}])").outcome, "ok"); // no routes known: any goes
}

TEST(MapThemeZones, PerRouteLimits) {
    // Three identical copies of this zone still count as three towards the limit, unlike roads,
    // where equal ones are counted once.
    const std::string water = R"({"route":"loop-a","from":0.1,"to":0.2,"water":{"color":"#0000ff"}})";
    const std::string waterB = R"({"route":"loop-b","water":{"glow":1}})";
    // Builds a zone that gives only a road, so the colour alone decides whether two of them count
    // as the same road.
    auto road = [](const std::string& route, const std::string& colour) {
        return R"({"route":")" + route + R"(","road":{"color":")" + colour + R"("}})";
    };
    // Ground and water draw on one shared allowance per route, so two water zones and this one
    // already make three, one over the limit of 2.
    const std::string ground = R"({"route":"loop-a","ground":{"tile":2}})";
    const std::string groundLimit =
        "zones: 3 zones on loop-a give the ground or the water; at most 2 a route";
    const std::string roadLimit =
        "zones: the zones on loop-a give 4 different roads; at most 3 a route (zones "
        "giving the same road share it)";
    // Counts are kept per route: a third water zone on loop-b passes, and so does a fourth road
    // colour there. In the last case the zones on z come first in the list and break the limit as
    // well, yet loop-a is the route named, because routes are gone through in ascending order and
    // not in list order.
    const struct {
        std::vector<std::string> zones;
        std::string outcome;
    } cases[] = {
        {{water, water, water}, groundLimit},
        {{water, ground, water}, groundLimit},
        {{water, water, waterB}, "ok"},
        // A zone that only gives fog or sky places nothing.
        {{water, water, R"({"route":"loop-a","fog":{"far":100},"sky":{"texture":"dusk.png"}})"}, "ok"},
        {{road("loop-a", "#111111"), road("loop-a", "#111111"), road("loop-a", "#111111"),
          road("loop-a", "#111111")},
         "ok"},
        {{road("loop-a", "#111111"), road("loop-a", "#222222"), road("loop-a", "#333333"),
          road("loop-a", "#444444")},
         roadLimit},
        {{road("loop-a", "#111111"), road("loop-a", "#222222"), road("loop-a", "#333333"),
          road("loop-b", "#444444")},
         "ok"},
        // The first route in ascending order is reported, and on one route the ground before the road.
        {{water, water, water, road("loop-a", "#111111"), road("loop-a", "#222222"),
          road("loop-a", "#333333"), road("loop-a", "#444444")},
         groundLimit},
        {{R"({"route":"z","water":{"flow":1}})", R"({"route":"z","water":{"flow":1}})",
          R"({"route":"z","water":{"flow":1}})", water, water, water},
         groundLimit},
    };
    for (const auto& c : cases) {
        std::string list = "[";
        // The list starts as "[", so a size above 1 means a zone is already in it and a comma is
        // due.
        for (const std::string& zone : c.zones)
            list += (list.size() > 1 ? "," : "") + zone;
        EXPECT_EQ(readZones(list + "]").outcome, c.outcome) << list;
    }
}

TEST(MapThemeZones, Values) {
    // The first zone gives nothing but its route and so shows the defaults. The second wraps round
    // the lap, has empty objects for indoors and gate, and carries two fields that zones don't
    // know.
    const Read r = readZones(R"([{"route":"a"},{"route":"b","from":0.9,"to":0.1,"indoors":{},"gate":{},
        "ground":{"color":"#010203"},"music":"dark","plants":{},"lights":1}])");
    // Both checks must stop the test on failure, as the references below index into zones.
    ASSERT_EQ(r.outcome, "ok");
    ASSERT_EQ(r.theme.zones.size(), 2u);
    const MapTheme::Zone& whole = r.theme.zones[0];
    EXPECT_EQ(whole.from, 0);
    EXPECT_EQ(whole.to, 1);
    EXPECT_EQ(whole.span(), 1);
    EXPECT_TRUE(whole.isWholeLap());
    EXPECT_FALSE(whole.placesGround() || whole.placesRoad());
    // A zone that sets nothing holds a look equal to a default theme.
    EXPECT_EQ(whole.look, MapTheme{});
    const MapTheme::Zone& over = r.theme.zones[1];
    // With to below from, a whole lap is added: 0.1 - 0.9 + 1 = 0.2. These fractions have no exact
    // binary form, hence the tolerance.
    EXPECT_NEAR(over.span(), 0.2, 1e-12); // over the start line
    EXPECT_FALSE(over.isWholeLap());
    // An empty object means present with defaults, not absent, for indoors and for the gate alike.
    EXPECT_EQ(over.indoors, MapTheme::Indoors{});
    EXPECT_EQ(over.gate, MapTheme::Gate{});
    // Giving just a ground colour is enough to count as placing ground, and so to use up the
    // route's allowance.
    EXPECT_TRUE(over.placesGround());
    EXPECT_EQ(over.look.music, MapTheme::Music::dark);
    // Unknown fields don't refuse the zone; each gives a warning. They come sorted by name, lights
    // before plants, although the text has them the other way round. The warning's path also
    // starts with the file name, which the refusals' paths don't.
    EXPECT_EQ(r.issues, (std::vector<MapIssue>{
                            MapIssue::warning("theme.json zones[1].lights",
                                              "isn't a field this version of Rovan knows; it's ignored"),
                            MapIssue::warning("theme.json zones[1].plants",
                                              "isn't a field this version of Rovan knows; it's ignored"),
                        }));

    MapTheme::Zone zone;
    zone.from = 0.25;
    zone.to = 0.75;
    // Quarters are exact in binary, so 0.75 - 0.25 can be compared without a tolerance.
    EXPECT_EQ(zone.span(), 0.5);
}
