#include "RovanCore/Courses/RegionField.hpp"
#include "RovanCore/Courses/RouteDesign.hpp"
#include "tests/RovanCore/Courses/TestDesigns.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace rovancore;

namespace {

using Zone = RegionField::Zone;
using Zones = std::vector<Zone>;

MapRegion region(Biome biome, double x, double y, double radius) {
    return {"r", biome, {x, y}, radius};
}

} // namespace

TEST(RegionField, BlendAndDominantBiome) {
    const RegionField empty;
    EXPECT_EQ(empty.biome({3, 4}), onlyBiome(Biome::village));
    EXPECT_EQ(empty.dominantBiome({3, 4}), Biome::village);
    EXPECT_EQ(empty.zones(rovantest::square("s", {RouteDesign::Leg::flat(3000, 0)}), 3000, 700),
              (Zones{{0, Biome::village}}));

    const RegionField field{
        {region(Biome::desert, 0, 0, 100), region(Biome::forest, 300, 0, 100)}, {0, 0}, 1};
    const BiomeWeights atDesert = field.biome({0, 0});
    EXPECT_GT(atDesert[toRaw(Biome::desert)], 0.99f);
    EXPECT_NEAR(atDesert[toRaw(Biome::desert)] + atDesert[toRaw(Biome::forest)], 1.0f, 1e-6f);
    for (std::size_t lane = 9; lane < 16; ++lane)
        EXPECT_EQ(atDesert[lane], 0.0f);
    // Far from every region the total falls under 1e-6: village.
    EXPECT_EQ(field.biome({5000, 5000}), onlyBiome(Biome::village));
    // Halfway, the weights tie: the lower raw value (forest, 2, before desert, 3) dominates.
    const BiomeWeights halfway = field.biome({150, 0});
    EXPECT_EQ(halfway[toRaw(Biome::forest)], halfway[toRaw(Biome::desert)]);
    EXPECT_EQ(field.dominantBiome({150, 0}), Biome::forest);
    EXPECT_EQ(field.dominantBiome({160, 0}), Biome::forest);
    EXPECT_EQ(field.dominantBiome({140, 0}), Biome::desert);

    // A region of radius 0 adds an undefined weight at its centre and none elsewhere: village, no fault.
    const RegionField point{{region(Biome::snow, 0, 0, 0)}, {0, 0}, 1};
    EXPECT_EQ(point.biome({0, 0}), onlyBiome(Biome::village));
    EXPECT_EQ(point.biome({1, 0}), onlyBiome(Biome::village));
}

TEST(RegionField, ProbesAndZonesOfALap) {
    const std::pair<double, std::int64_t> counts[] = {{1000, 8},
                                                      {3000, 20},
                                                      {1349, 8},
                                                      {1350, 9},
                                                      {0, 8},
                                                      {-40, 8},
                                                      {std::numeric_limits<double>::infinity(), 8},
                                                      {std::numeric_limits<double>::quiet_NaN(), 8}};
    for (const auto& [lap, count] : counts)
        EXPECT_EQ(RegionField::probeCount(lap), count) << lap;

    // The unit square lap, with the map's metres 1000 to a unit: coast in the west, desert in the
    // east. Its zones start at probes, eighths of a 1000 m lap.
    const RouteDesign design = rovantest::square("s", {RouteDesign::Leg::flat(1000, 0)});
    const RegionField field{
        {region(Biome::coast, 0, 500, 400), region(Biome::desert, 1000, 500, 400)}, {0, 0}, 1000};
    const Zones zones = field.zones(design, 1000, 0);
    ASSERT_GE(zones.size(), 2u);
    EXPECT_EQ(zones[0].u, 0);
    for (const Zone& zone : zones)
        EXPECT_EQ(zone.u * 8, std::floor(zone.u * 8)) << zone.u;
    // Lap lengths with no spacing to speak of probe 8 times and merge what they can, without fault.
    for (const double lap :
         {0.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        const Zones odd = field.zones(design, lap, 700);
        ASSERT_FALSE(odd.empty()) << lap;
        EXPECT_EQ(odd[0].u, 0) << lap;
    }
}

TEST(RegionField, ShortZonesMerge) {
    struct Case {
        const char* what;
        Zones probed;
        Zones merged;
    };
    using B = Biome;
    const Case cases[] = {
        {"a 500 m middle zone goes to the one before",
         {{0, B::coast}, {0.5, B::forest}, {0.55, B::desert}},
         {{0, B::coast}, {0.55, B::desert}}},
        {"a 500 m first zone takes the second's biome",
         {{0, B::coast}, {0.05, B::forest}, {0.6, B::desert}},
         {{0, B::forest}, {0.6, B::desert}}},
        {"neighbours of one biome become one",
         {{0, B::coast}, {0.3, B::forest}, {0.5, B::desert}, {0.55, B::forest}},
         {{0, B::coast}, {0.3, B::forest}}},
        {"a short last zone", {{0, B::coast}, {0.96, B::snow}}, {{0, B::coast}}},
        {"all short", {{0, B::coast}, {0.02, B::snow}, {0.04, B::city}}, {{0, B::city}}},
        {"nothing short", {{0, B::coast}, {0.5, B::snow}}, {{0, B::coast}, {0.5, B::snow}}},
        {"one zone", {{0, B::mars}}, {{0, B::mars}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RegionField::merged(c.probed, 10'000, 700), c.merged) << c.what;
}

TEST(RegionField, BranchBiomeProbesTheMiddlePoint) {
    const RegionField field{{region(Biome::coast, 0, 0, 50), region(Biome::snow, 20, 0, 5)}, {0, 0}, 10};
    EXPECT_EQ(field.branchBiome({}), std::nullopt);
    // Four points: the third (index 2), at 2 × 10 = 20 m, is in the snow.
    const std::vector<JSONPoint> alt{{0, 0}, {1, 0}, {2, 0}, {3, 0}};
    EXPECT_EQ(field.branchBiome(alt), Biome::snow);
    EXPECT_EQ(field.branchBiome(std::span(alt).first(3)), Biome::coast); // of three, the second
}
