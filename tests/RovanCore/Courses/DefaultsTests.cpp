// Stored-property defaults of Courses's types, as the types are made with no
// arguments. Each type keeps its defaults in its own default member initialisers.
#include "RovanCore/Courses/Atmosphere.hpp"
#include "RovanCore/Courses/CourseGenerator.hpp"
#include "RovanCore/Courses/CourseRequest.hpp"
#include "RovanCore/Courses/CourseSegments.hpp"
#include "RovanCore/Courses/RaceSegment.hpp"
#include "RovanCore/Courses/RouteDesign.hpp"
#include "RovanCore/Courses/Scenery.hpp"
#include "RovanCore/Courses/SoloModes.hpp"
#include "RovanCore/Training/PowerCurve.hpp"

#include <gtest/gtest.h>

using namespace rovancore;

// Makes each type with no arguments and compares its members with literal values, so a default
// that changes by accident fails here. The tests share no state and may run in any order. Most
// objects are const with no initialiser, which C++ accepts only if the type has its own default
// constructor or its members are all initialised; a plain number added without a default would
// then stop the build. Optional members are compared with std::nullopt, so a stored zero or empty
// text does not pass for "not set".
TEST(Defaults, Atmosphere) {
    const Atmosphere a;
    EXPECT_EQ(a.disc2Dir, (Atmosphere::Vector{0, 1, 0}));
    EXPECT_EQ(a.shadowBake, 1);
    EXPECT_EQ(a.waterFlow, 1);
    EXPECT_EQ(a.fogColor, std::nullopt);
    EXPECT_EQ(a.disc2, (Atmosphere::Colour{0, 0, 0}));
    EXPECT_EQ(a.disc2Radius, 0);
    EXPECT_EQ(a.dust, 0);
    EXPECT_EQ(a.fogNear, 0);
    EXPECT_EQ(a.waterGlow, 0);
}

TEST(Defaults, CourseRequestAndScenery) {
    const CourseRequest request;
    EXPECT_EQ(request.durationMin, 45); // minutes
    EXPECT_EQ(request.intensity, Intensity::moderate);
    EXPECT_EQ(request.intervalStyle, IntervalStyle::threshold);
    // "auto" is no design's id: a request that keeps it gets its map from MapLibrary::automatic,
    // by type and seed. With the fixed default seed, a default request therefore leads to the same
    // map each time.
    EXPECT_EQ(request.mapID, "auto");
    EXPECT_EQ(request.seed, 7u);
    EXPECT_EQ(request.type, CourseType::hilly);
    EXPECT_EQ(request.solo, std::nullopt);
    EXPECT_FALSE(request.isLap);
    const SceneryChoice scenery;
    EXPECT_EQ(scenery.time, TimeChoice::automatic);
    EXPECT_EQ(scenery.weather, WeatherChoice::automatic);
    EXPECT_EQ(scenery.world, WorldChoice::automatic);
}

TEST(Defaults, RouteDesign) {
    const RouteDesign design;
    EXPECT_EQ(design.dataSize, 1);
    EXPECT_TRUE(design.racing);
    // One assertion covers all the containers, so a failure does not say which of them was filled.
    // A new list in RouteDesign has to be added to this chain by hand.
    EXPECT_TRUE(design.cast.empty() && design.coasts.empty() && design.hills.empty() &&
                design.lakes.empty() && design.landmarks.empty() && design.legs.empty() &&
                design.nodes.empty() && design.regions.empty() && design.river.empty() &&
                design.routeTimes.empty() && design.routeWeather.empty() && design.skins.empty() &&
                design.streets.empty() && design.wind.empty());
    EXPECT_EQ(design.dataFile, std::nullopt);
    EXPECT_EQ(design.geoOrigin, std::nullopt);
    EXPECT_EQ(design.metresPerUnit, std::nullopt);
    EXPECT_EQ(design.snowline, std::nullopt);
    EXPECT_EQ(design.terrainBase, std::nullopt);
    EXPECT_EQ(design.terrainRoughness, std::nullopt);
    EXPECT_EQ(design.theme, std::nullopt);
    EXPECT_EQ(design.tightestBend, std::nullopt);
    EXPECT_FALSE(design.followRegions);
    EXPECT_FALSE(design.labels);
    EXPECT_FALSE(design.oneRoadBothWays);
    EXPECT_EQ(design.dataLo, (RouteDesign::Point{0, 0}));
    EXPECT_EQ(design.riverWidth, 0);
    EXPECT_EQ(design.startAt, 0);
    EXPECT_EQ(design.startHeight, 0);

    const RouteDesign::Leg leg;
    EXPECT_EQ(leg.kind, RouteDesign::Leg::Kind::road);
    EXPECT_EQ(leg.name, std::nullopt);
    const RouteDesign::DesignLake lake;
    EXPECT_EQ(lake.bank, std::nullopt);
    EXPECT_EQ(lake.depth, std::nullopt);
    EXPECT_EQ(lake.name, std::nullopt);
    EXPECT_EQ(lake.shore, std::nullopt);
    EXPECT_EQ(RouteDesign::LandmarkSpot{}.yaw, 0);
    const RouteDesign::SplitDesign split;
    EXPECT_TRUE(split.altLegs.empty());
    EXPECT_TRUE(split.altNodes.empty());
    EXPECT_EQ(split.altName, std::nullopt);
}

TEST(Defaults, CourseSegmentsAndBlocks) {
    // Segment, Block and CourseFeature need no common base for this check: the generic lambda
    // takes whatever has rep and repCount. A failure is reported at the lines inside it, so look
    // at the caller to learn which type broke.
    const auto unnumbered = [](const auto& value) {
        EXPECT_EQ(value.rep, std::nullopt);
        EXPECT_EQ(value.repCount, std::nullopt);
    };
    const Segment segment;
    EXPECT_EQ(segment.label, std::nullopt);
    unnumbered(segment);
    const CourseGenerator::Block block;
    EXPECT_EQ(block.label, std::nullopt);
    unnumbered(block);
    const CourseFeature feature;
    EXPECT_EQ(feature.name, std::nullopt);
    unnumbered(feature);
    const CourseFork fork;
    // Unset differs from false here: an optional holding any value, even false, fails.
    EXPECT_EQ(fork.tookAlt, std::nullopt);
    EXPECT_EQ(fork.u0, 0);
    EXPECT_EQ(fork.u1, 0);
}

TEST(Defaults, SoloPlan) {
    const SoloPlan plan;
    EXPECT_EQ(plan.mode, SoloMode::justRide);
    // The same 45 as CourseRequest's durationMin, but held as a separate literal, so changing one
    // default does not move the other.
    EXPECT_EQ(plan.rideMinutes, 45);
    EXPECT_EQ(plan.raceLaps, 2);
    EXPECT_EQ(plan.raceFormat, RaceFormat::road);
    EXPECT_TRUE(plan.powerUps);
    EXPECT_EQ(plan.workoutID, "ss-30");
    EXPECT_FALSE(plan.custom);
    EXPECT_TRUE(plan.company);
    EXPECT_EQ(plan.workoutBias, 0);
    EXPECT_TRUE(plan.freeSprints);
    // No cap is an empty optional, not a cap of 0.
    EXPECT_EQ(plan.hrCap, std::nullopt);
}

TEST(Defaults, SegmentResult) {
    const SegmentResult result;
    EXPECT_EQ(result.leaderName, std::nullopt);
    EXPECT_EQ(result.leaderTime, std::nullopt);
    EXPECT_EQ(result.previousBest, std::nullopt);
}
