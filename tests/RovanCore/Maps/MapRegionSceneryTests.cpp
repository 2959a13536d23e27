// The scenery of a route judged from the world's regions: known words only, shares of 15 % and
// more, the three heaviest, ties by word.
#include "RovanCore/Maps/MapFile.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace rovancore;

namespace {

MapFile::Region region(std::string biome, MapFile::Point centre, double radius, std::string name = "r") {
    return {std::move(name), std::move(biome), centre, radius, std::nullopt};
}

MapFile::World worldOf(std::vector<MapFile::Region> regions) {
    MapFile::World world;
    world.box = {{0, 0}, 10'000};
    world.regions = std::move(regions);
    return world;
}

MapFile::Route routeThrough(std::vector<MapFile::Point> points) {
    MapFile::Route route;
    route.points = std::move(points);
    return route;
}

using Words = std::vector<std::string>;

} // namespace

TEST(MapRegionScenery, Choices) {
    const MapFile::Route atOrigin = routeThrough({{0, 0}});
    const MapFile::Route inForest = routeThrough({{0, 0}, {50, 0}, {0, 50}, {-50, -50}});
    const auto far = 1e6;
    const struct {
        const char* what;
        MapFile::World world;
        MapFile::Route route;
        Words expected;
    } cases[] = {
        {"no points", worldOf({region("forest", {0, 0}, 100)}), routeThrough({}), {}},
        {"no regions", worldOf({}), inForest, {}},
        {"unknown words only",
         worldOf({region("Forest", {0, 0}, 100), region("jungle", {0, 0}, 100), region("", {0, 0}, 100)}),
         inForest,
         {}},
        {"inside one forest",
         worldOf({region("forest", {0, 0}, 500), region("desert", {far, far}, 100)}),
         inForest,
         {"forest"}},
        {"all regions far away", worldOf({region("forest", {far, 0}, 10)}), atOrigin, {}},
        // Weights exp(-2.2 d^2) at d = 0 and d = 1: shares 1 / (2 + 2e^-2.2) and e^-2.2 / (...).
        {"equal weights by word",
         worldOf({region("forest", {0, 0}, 100), region("desert", {0, 0}, 100)}),
         atOrigin,
         {"desert", "forest"}},
        {"four kept, three heaviest",
         worldOf({region("coast", {0, 0}, 100), region("snow", {10, 0}, 100), region("city", {20, 0}, 100),
                  region("alpine", {30, 0}, 100)}),
         atOrigin,
         {"coast", "snow", "city"}},
        {"radius below 1 counts as 1",
         worldOf({region("forest", {1, 0}, 0), region("desert", {1, 0}, 0.5)}),
         atOrigin,
         {"desert", "forest"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MapFile::regionScenery(c.world, c.route), c.expected) << c.what;
}

TEST(MapRegionScenery, SharesAddUpAndTheThresholdHolds) {
    // A point at distance d (in radii) from a region weighs exp(-2.2 d^2). The forest at the point
    // weighs 1; a snow region at distance d weighs w, so its share is w / (1 + w).
    const auto snowShare = [](double d) { return std::exp(-2.2 * d * d) / (1 + std::exp(-2.2 * d * d)); };
    const auto distanceFor = [](double share) { return std::sqrt(-std::log(share / (1 - share)) / 2.2); };
    const MapFile::Route route = routeThrough({{0, 0}});

    // Two snow regions that each weigh 0.125 against the forest's 1 hold 10 % of the weight each
    // and make one snow entry of 20 %; one of them alone holds 11 %.
    const double tenth = std::sqrt(-std::log(0.125) / 2.2) * 100;
    const MapFile::World twoSnows = worldOf(
        {region("forest", {0, 0}, 100), region("snow", {tenth, 0}, 100), region("snow", {-tenth, 0}, 100)});
    EXPECT_EQ(MapFile::regionScenery(twoSnows, route), (Words{"forest", "snow"}));
    const MapFile::World oneSnow = worldOf({region("forest", {0, 0}, 100), region("snow", {tenth, 0}, 100)});
    EXPECT_LT(snowShare(tenth / 100), 0.15);
    EXPECT_EQ(MapFile::regionScenery(oneSnow, route), Words{"forest"}) << "a share below 15 % is dropped";

    // Just below and just above the threshold.
    const double edge = distanceFor(0.15) * 100;
    EXPECT_EQ(MapFile::regionScenery(
                  worldOf({region("forest", {0, 0}, 100), region("snow", {edge * 1.001, 0}, 100)}), route),
              Words{"forest"});
    EXPECT_EQ(MapFile::regionScenery(
                  worldOf({region("forest", {0, 0}, 100), region("snow", {edge * 0.999, 0}, 100)}), route),
              (Words{"forest", "snow"}));

    // Names and flavours play no part.
    MapFile::World renamed = twoSnows;
    renamed.regions[1].name = "Somewhere else";
    renamed.regions[2].flavour = "powder";
    EXPECT_EQ(MapFile::regionScenery(renamed, route), MapFile::regionScenery(twoSnows, route));
}
