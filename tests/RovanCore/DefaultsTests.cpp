// The core model's stored-property defaults, one block per type, as the types are made with no
// arguments. Each type keeps its defaults in its own default member initialisers; this file is the
// one table that checks them all, extended as types are added.
#include "RovanCore/Bots/BotBrain.hpp"
#include "RovanCore/Bots/BotFleet.hpp"
#include "RovanCore/Bots/BotRecord.hpp"
#include "RovanCore/Bots/BotRoster.hpp"
#include "RovanCore/Bots/BotStatus.hpp"
#include "RovanCore/Bots/FieldFill.hpp"
#include "RovanCore/Bots/FieldRider.hpp"
#include "RovanCore/Bots/NetBotEngine.hpp"
#include "RovanCore/Bots/RaceBrain.hpp"
#include "RovanCore/Bots/RacePlan.hpp"
#include "RovanCore/Bots/RaceRead.hpp"
#include "RovanCore/Bots/RaceSim.hpp"
#include "RovanCore/Courses/Atmosphere.hpp"
#include "RovanCore/Courses/CourseGenerator.hpp"
#include "RovanCore/Courses/CourseRequest.hpp"
#include "RovanCore/Courses/CourseSegments.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Courses/RaceSegment.hpp"
#include "RovanCore/Courses/RouteDesign.hpp"
#include "RovanCore/Courses/Scenery.hpp"
#include "RovanCore/Courses/SoloModes.hpp"
#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Language/PortableLocalization.hpp"
#include "RovanCore/Ledger/LedgerRules.hpp"
#include "RovanCore/Ledger/LedgerServer.hpp"
#include "RovanCore/Ledger/LedgerSurvey.hpp"
#include "RovanCore/Ledger/RiddenSummary.hpp"
#include "RovanCore/Ledger/TallyDuty.hpp"
#include "RovanCore/Ledger/TallyTrust.hpp"
#include "RovanCore/Links/TrainingPeaksClient.hpp"
#include "RovanCore/Links/TrainingPeaksSignIn.hpp"
#include "RovanCore/Maps/BuiltInPacks.hpp"
#include "RovanCore/Maps/GalleryRatings.hpp"
#include "RovanCore/Maps/GroundKinds.hpp"
#include "RovanCore/Maps/GroundLayer.hpp"
#include "RovanCore/Maps/JerseyCatalogue.hpp"
#include "RovanCore/Maps/MapCastRider.hpp"
#include "RovanCore/Maps/MapCredits.hpp"
#include "RovanCore/Maps/MapDownload.hpp"
#include "RovanCore/Maps/MapExport.hpp"
#include "RovanCore/Maps/MapFile.hpp"
#include "RovanCore/Maps/MapGallery.hpp"
#include "RovanCore/Maps/MapLimits.hpp"
#include "RovanCore/Maps/MapSkin.hpp"
#include "RovanCore/Maps/MapTextureBudget.hpp"
#include "RovanCore/Maps/MapTheme.hpp"
#include "RovanCore/Maps/MapValidation.hpp"
#include "RovanCore/Maps/MapWad.hpp"
#include "RovanCore/Maps/MapZip.hpp"
#include "RovanCore/Maps/RaceMapDownload.hpp"
#include "RovanCore/Models/ChartBook.hpp"
#include "RovanCore/Models/CityKit.hpp"
#include "RovanCore/Models/CrowdBook.hpp"
#include "RovanCore/Models/FlockBook.hpp"
#include "RovanCore/Models/ForestBook.hpp"
#include "RovanCore/Models/HerdBook.hpp"
#include "RovanCore/Models/JPEGHeader.hpp"
#include "RovanCore/Models/LandmarkBook.hpp"
#include "RovanCore/Models/LifeBook.hpp"
#include "RovanCore/Models/MapProps.hpp"
#include "RovanCore/Models/ModelFolder.hpp"
#include "RovanCore/Models/ModelGround.hpp"
#include "RovanCore/Models/ModelListing.hpp"
#include "RovanCore/Models/ModelMaterials.hpp"
#include "RovanCore/Models/ModelVary.hpp"
#include "RovanCore/Models/OBJModel.hpp"
#include "RovanCore/Models/PropCopy.hpp"
#include "RovanCore/Models/PropScene.hpp"
#include "RovanCore/Models/RoadsideBoards.hpp"
#include "RovanCore/Models/RoadsideBook.hpp"
#include "RovanCore/Models/SignKit.hpp"
#include "RovanCore/Models/StructureBook.hpp"
#include "RovanCore/Models/VillageBook.hpp"
#include "RovanCore/Multiplayer/BunchLayout.hpp"
#include "RovanCore/Multiplayer/CategoryLadder.hpp"
#include "RovanCore/Multiplayer/Events.hpp"
#include "RovanCore/Multiplayer/LapRider.hpp"
#include "RovanCore/Multiplayer/MapRatings.hpp"
#include "RovanCore/Multiplayer/ModerationBook.hpp"
#include "RovanCore/Multiplayer/Network/NetSnapshot.hpp"
#include "RovanCore/Multiplayer/Network/NetworkStart.hpp"
#include "RovanCore/Multiplayer/Network/PeerNode.hpp"
#include "RovanCore/Multiplayer/RaceEntrants.hpp"
#include "RovanCore/Multiplayer/RaceInvite.hpp"
#include "RovanCore/Multiplayer/RaceRivals.hpp"
#include "RovanCore/Multiplayer/RaceRules.hpp"
#include "RovanCore/Multiplayer/RaceStory.hpp"
#include "RovanCore/Multiplayer/RatingBook.hpp"
#include "RovanCore/Multiplayer/RatingWitness.hpp"
#include "RovanCore/Multiplayer/RiddenMsg.hpp"
#include "RovanCore/Multiplayer/ScriptedTrace.hpp"
#include "RovanCore/Multiplayer/Specials.hpp"
#include "RovanCore/Multiplayer/TallyMsg.hpp"
#include "RovanCore/Multiplayer/Worlds.hpp"
#include "RovanCore/Plans/PlanCatalog.hpp"
#include "RovanCore/Plans/PlanEnrolment.hpp"
#include "RovanCore/Plans/PlanFile.hpp"
#include "RovanCore/Plans/PlanInputs.hpp"
#include "RovanCore/Plans/PlanSchedule.hpp"
#include "RovanCore/Plans/TrainingPlan.hpp"
#include "RovanCore/Rider/AppSettings.hpp"
#include "RovanCore/Rider/BotProfile.hpp"
#include "RovanCore/Rider/CourseLog.hpp"
#include "RovanCore/Rider/IntervalScore.hpp"
#include "RovanCore/Rider/Levels.hpp"
#include "RovanCore/Rider/RideSetup.hpp"
#include "RovanCore/Rider/RiderProfile.hpp"
#include "RovanCore/Rider/TrainingRide.hpp"
#include "RovanCore/Rider/WorkoutGantry.hpp"
#include "RovanCore/Support/LockedBox.hpp"
#include "RovanCore/Training/FTPDetector.hpp"
#include "RovanCore/Training/FTPHistory.hpp"
#include "RovanCore/Training/IntervalAccuracy.hpp"
#include "RovanCore/Training/PowerCurve.hpp"
#include "RovanCore/Workouts/CoachHints.hpp"
#include "RovanCore/Workouts/ErgStartGuard.hpp"
#include "RovanCore/Workouts/VirtualGears.hpp"
#include "RovanCore/Workouts/Workout.hpp"
#include "RovanCore/Workouts/WorkoutCatalog.hpp"
#include "RovanCore/Workouts/WorkoutCoach.hpp"
#include "RovanCore/Workouts/WorkoutDraft.hpp"
#include "RovanCore/Workouts/WorkoutFile.hpp"
#include "RovanJSON/JSONFields.hpp"
#include "RovanWire/VoverAvuwork.hpp"
#include "tests/Common/TempDir.hpp"
#include "tests/RovanCore/Language/LocalizerTestSupport.hpp"
#include "tests/RovanCore/Maps/FixturePacks.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace rovancore;

// Core foundations.

TEST(Defaults, Localizer) {
    // The localizer is shared by the whole process, so a language or folder set by an earlier test
    // would still be there. A fresh process is what makes these values the starting ones.
    rovantest::inFreshProcess([] {
        auto& localizer = Localizer::shared();
        EXPECT_EQ(localizer.language(), AppLanguage::english()); // current: english
        EXPECT_FALSE(localizer.chosen());                        // chosen: false
        // No locale of its own is reported until one is set, which is kept apart from the
        // language: the language already has a value, English, while this is absent.
        EXPECT_EQ(localizer.formatLocale(), std::nullopt);
        EXPECT_EQ(localizer.stringsFolder(), std::nullopt); // folder: absent
        EXPECT_EQ(localizer.bundleFolder(), std::nullopt);
        EXPECT_EQ(localizer.ordinalFormattersMade(), 0u); // ordinals: absent
        EXPECT_EQ(localizer.portable("Race"), "Race");    // tables: empty, and no folder to fill them
    });
}

TEST(Defaults, PortableLocalizationValue) {
    PortableLocalizationValue::StringInterpolation interpolation;
    EXPECT_EQ(interpolation.key(), "");
    EXPECT_TRUE(interpolation.arguments().empty());
    // The finished value starts as the same pair as the interpolation that builds one: an empty
    // key and no arguments.
    PortableLocalizationValue value;
    EXPECT_EQ(value.key, "");
    EXPECT_TRUE(value.arguments.empty());
    EXPECT_TRUE(StringsTable{}.entries.empty());
}

TEST(Defaults, JSONParseLimitsFieldsAndBuilder) {
    // A const object declared without braces compiles only if its type can set up each member by
    // itself. For a plain struct, a new number field without an initialiser therefore stops the
    // build here before any check runs. The same holds for the other declarations of this form
    // below.
    const JSONParseLimits limits;
    EXPECT_EQ(limits.depth, 48);
    EXPECT_EQ(limits.stringBytes, 65'536); // 64 KiB
    EXPECT_EQ(limits.values, 8'000'000);
    const JSONValue object = JSONValue::parse(R"({"b": 1, "a": 2})");
    // The fields remember which keys were asked for, and unknownKeys reports the rest. Nothing has
    // been read yet, so both keys come back, in sorted order although the text has "b" first.
    const JSONFields fields(object, "");
    EXPECT_EQ(fields.unknownKeys(), (std::vector<std::string>{"a", "b"})); // used: none asked for yet
    const JSONObjectBuilder builder;
    EXPECT_TRUE(builder.empty());
    EXPECT_TRUE(builder.fields().empty());
}

// Game wire and game peer node.

TEST(Defaults, NetSnapshot) {
    const NetSnapshot snapshot;
    // Equality with a freshly made status would still hold if that type changed its own defaults,
    // so the next lines also pin the members one by one.
    EXPECT_EQ(snapshot.archive, voveravu::ArchiveStatus{});
    EXPECT_FALSE(snapshot.archive.enabled || snapshot.archive.server || snapshot.archive.syncing);
    EXPECT_EQ(snapshot.archive.stored, 0);
    EXPECT_EQ(snapshot.archive.bytes, 0);
    // Spelled out by position, six numbers and a flag, so the expected value doesn't lean on the
    // defaults of Stats itself.
    EXPECT_EQ(snapshot.dht, (voveravu::MainlineDHT::Stats{0, 0, 0, 0, 0, 0, false}));
    EXPECT_EQ(snapshot.health.state, voveravu::NetHealth::State::stopped);
    EXPECT_EQ(snapshot.health.nat, voveravu::NATKind::unknown);
    EXPECT_FALSE(snapshot.health.ipv4 || snapshot.health.ipv6 || snapshot.health.gateway ||
                 snapshot.health.dht || snapshot.health.relaying || snapshot.health.noRelayFree);
    // Three counts checked through their sum. As counts don't go below zero, a sum of 0 means that
    // each of them is 0.
    EXPECT_EQ(snapshot.health.directLinks + snapshot.health.relayedLinks + snapshot.health.anchors, 0);
    // The same network name as in PeerNode::Config below. FleetSettings differs on purpose of the
    // check: its default is "rovan-test-2", so bots and riders don't share a network unless one is
    // set.
    EXPECT_EQ(snapshot.network, "rovan-main-2");
    EXPECT_EQ(snapshot.relay, (voveravu::RelayStats{0, 0, 0, 0, {}}));
    EXPECT_TRUE(snapshot.peers.empty());
    EXPECT_EQ(snapshot.publicEndpoint, std::nullopt);
    EXPECT_FALSE(snapshot.dhtEnabled);
    EXPECT_FALSE(snapshot.running);
    EXPECT_EQ(snapshot.bytesInPerSec, 0);
    EXPECT_EQ(snapshot.bytesOutPerSec, 0);
    EXPECT_EQ(snapshot.clockOffset, 0);
    EXPECT_EQ(snapshot.connected, 0);
    EXPECT_EQ(snapshot.localPort, 0);
    EXPECT_EQ(snapshot.packetsInPerSec, 0);
    EXPECT_EQ(snapshot.packetsOutPerSec, 0);
    EXPECT_EQ(snapshot.probes, 0);
    EXPECT_EQ(snapshot.relayedBytes, 0);

    // What isn't known yet about a peer is absent, not zero: an rtt or clock offset of 0 would
    // read as a measurement. The node's own clockOffset above is a plain number and does start at
    // 0.
    const PeerSnapshot peer;
    EXPECT_TRUE(peer.reaches.empty());
    EXPECT_EQ(peer.card, std::nullopt);
    EXPECT_EQ(peer.clockOffset, std::nullopt);
    EXPECT_EQ(peer.endpoint, std::nullopt);
    EXPECT_EQ(peer.relay, std::nullopt);
    EXPECT_EQ(peer.rtt, std::nullopt);
    EXPECT_EQ(peer.state, std::nullopt);
    EXPECT_FALSE(peer.archives);
    EXPECT_EQ(peer.linkedFor, 0);
    EXPECT_EQ(NetworkStart::maxEntries, 32u);
}

TEST(Defaults, PeerNodeConfig) {
    const PeerNode::Config config;
    EXPECT_TRUE(config.autoTick);
    EXPECT_EQ(config.cache, (voveravu::NetCache{{}, {}}));
    // The default lapLength is a callable that knows no laps. The samples take both ends of the
    // byte range and one value between; the loop runs over int, hence the cast.
    for (const int index : {0, 1, 255})
        EXPECT_EQ(config.lapLength(static_cast<std::uint8_t>(index)), std::nullopt);
    EXPECT_EQ(config.maxConnections, 40);
    EXPECT_EQ(config.network, "rovan-main-2");
    EXPECT_EQ(config.port, 0); // the system chooses
    EXPECT_EQ(config.powBits, 20);
    // The two relay numbers belong together: the budget is four times the allowance, 4 x 8,000 =
    // 32,000. A change to one shifts how many full allowances fit.
    EXPECT_EQ(config.relayAllowance, 8'000);
    EXPECT_EQ(config.relayBudget, 32'000);
    // Compared with the list in the wire library, not with literals, so a host added there needs
    // no edit here. The constant's range is copied into a vector to match the member's type.
    EXPECT_EQ(config.seedHosts, (std::vector<std::string>(rovanwire::VoverAvuwork::seedHosts.begin(),
                                                          rovanwire::VoverAvuwork::seedHosts.end())));
    EXPECT_TRUE(config.useDHT);
    EXPECT_TRUE(config.useLAN);
    // These lists stay empty although seedHosts is filled, so the three must not be taken for one
    // another.
    EXPECT_TRUE(config.routerHosts.empty());
    EXPECT_TRUE(config.seeds.empty());
    // Three settings are absent while archives is a plain false. Absence leaves room for a value
    // to be worked out elsewhere; false is already an answer.
    EXPECT_EQ(config.archive, std::nullopt);
    EXPECT_EQ(config.archiveDirectory, std::nullopt);
    EXPECT_EQ(config.relays, std::nullopt);
    EXPECT_FALSE(config.archives);
}

// Map file format.

TEST(Defaults, MapFile) {
    const MapFile file;
    // Format and version both start at 1 but are separate fields, so each has its own check and
    // one can move without the other.
    EXPECT_EQ(file.format, 1);
    EXPECT_EQ(file.version, 1);
    EXPECT_EQ(file.blurb, "");
    // The trailing underscore is there because requires is a keyword from C++20 on.
    EXPECT_TRUE(file.requires_.empty());
    // The optional texts are absent, while blurb above is an empty string. Code that asks whether
    // a map has text must use the test that fits the member.
    EXPECT_EQ(file.created, std::nullopt);
    EXPECT_EQ(file.credits, std::nullopt);
    EXPECT_EQ(file.license, std::nullopt);
    EXPECT_EQ(MapFile::Author{}.key, std::nullopt);

    const MapFile::Leg leg;
    // In the file format the kind of a leg is text. RouteDesign::Leg, checked further down, has
    // the same default as an enum value, so the two need to agree on what "road" stands for.
    EXPECT_EQ(leg.kind, "road");
    EXPECT_EQ(leg.name, std::nullopt);
    const MapFile::Fork fork;
    EXPECT_TRUE(fork.nodes.empty());
    EXPECT_EQ(fork.name, std::nullopt);

    const MapFile::Route route;
    // A route starts open to racing and closed to multiplayer. The two flags are independent, and
    // a route has to state the second to get it.
    EXPECT_TRUE(route.racing);
    EXPECT_EQ(route.blurb, "");
    // Joined into one check to keep the table short. A failure prints the whole expression, so the
    // list that isn't empty has to be looked up.
    EXPECT_TRUE(route.forks.empty() && route.nodes.empty() && route.scenery.empty() &&
                route.streets.empty() && route.suits.empty() && route.time.empty() && route.weather.empty() &&
                route.wind.empty());
    // Absent is not the same as zero here: an index of 0 would be a real position.
    EXPECT_EQ(route.box, std::nullopt);
    EXPECT_EQ(route.city, std::nullopt);
    EXPECT_EQ(route.index, std::nullopt);
    EXPECT_FALSE(route.labels);
    EXPECT_FALSE(route.multiplayer);
    EXPECT_EQ(route.startAt, 0);
    EXPECT_EQ(route.startHeight, 0);

    // The neutral value of a factor is 1. A scale left at 0 would wipe out whatever it multiplies.
    EXPECT_EQ(MapFile::TerrainRoughness{}.scale, 1);
    EXPECT_EQ(MapFile::Hill{}.rotation, 0);
    EXPECT_FALSE(MapFile::Islet{}.wooded);
    // A lake that gives no depth, bank or shore has to be told apart from one that gives 0, so
    // these are absent.
    const MapFile::Lake lake;
    EXPECT_EQ(lake.bank, std::nullopt);
    EXPECT_EQ(lake.depth, std::nullopt);
    EXPECT_EQ(lake.name, std::nullopt);
    EXPECT_EQ(lake.shore, std::nullopt);
    EXPECT_EQ(MapFile::Landmark{}.yaw, 0);
    EXPECT_EQ(MapFile::Region{}.flavour, std::nullopt);
    EXPECT_EQ(MapFile::River{}.name, std::nullopt);
    EXPECT_EQ(MapFile::Road{}.surface, std::nullopt);
    // The seeds of the various types don't share one default: this one is 0, as are those of
    // ModelMaterials::Build and LifeBook::Flock, while MapProps::Scatter starts at 1.
    EXPECT_EQ(MapFile::SeaRock{}.seed, 0);
    EXPECT_EQ(MapFile::Village{}.square, std::nullopt);

    // The base height is a plain 0 here, but terrainBase in RouteDesign is absent by default. Code
    // that carries one into the other has to decide what 0 means.
    const MapFile::Terrain terrain;
    EXPECT_TRUE(terrain.coasts.empty() && terrain.hills.empty() && terrain.islets.empty() &&
                terrain.lakes.empty() && terrain.rocks.empty());
    EXPECT_EQ(terrain.grid, std::nullopt);
    EXPECT_EQ(terrain.roughness, std::nullopt);
    EXPECT_EQ(terrain.snowline, std::nullopt);
    EXPECT_EQ(terrain.base, 0);

    // oneRoadBothWays is optional in the file and a plain false in RouteDesign, so the file can
    // tell "not said" from "no" and the design can't.
    const MapFile::World world;
    EXPECT_TRUE(world.landmarks.empty() && world.lumps.empty() && world.regions.empty() &&
                world.rivers.empty() && world.villages.empty());
    EXPECT_EQ(world.geo, std::nullopt);
    EXPECT_EQ(world.network, std::nullopt);
    EXPECT_EQ(world.oneRoadBothWays, std::nullopt);
    EXPECT_EQ(world.terrain, std::nullopt);
    EXPECT_EQ(world.tightestBend, std::nullopt);
    EXPECT_FALSE(world.followRegions);
    EXPECT_FALSE(world.regionsFollowGround);

    // The raw form of an offer keeps each of these as absent until read, so a missing field shows
    // up as missing and not as an empty string.
    const MapOffer::Raw offer;
    EXPECT_EQ(offer.id, std::nullopt);
    EXPECT_EQ(offer.indexes, std::nullopt);
    EXPECT_EQ(offer.url, std::nullopt);
    // Equal to MapLimits::packageBytes below, 24 x 1,024 x 1,024. If one is raised alone, a
    // package could be small enough for one limit and too large for the other.
    EXPECT_EQ(MapDownload::maxBytes, 25'165'824); // 24 MiB
}

// Map packaging and validation.

TEST(Defaults, MapZipLimits) {
    // By these numbers the unpacked total may be twice the packed file, 128 MiB against 64 MiB,
    // and one entry may take up to an eighth of that total.
    const MapZip::Limits limits;
    EXPECT_EQ(limits.fileBytes, 67'108'864); // 64 MiB
    EXPECT_EQ(limits.records, 2'048);
    EXPECT_EQ(limits.files, 512);
    EXPECT_EQ(limits.totalRawBytes, 134'217'728); // 128 MiB
    EXPECT_EQ(limits.entryBytes, 16'777'216);     // 16 MiB
    EXPECT_EQ(limits.mapJSONBytes, 4'194'304);    // 4 MiB
    // The shared constant is held against the fresh limits member by member, so a failure names
    // the limit that drifted.
    const MapZip::Limits& standard = MapZip::Limits::standard;
    EXPECT_EQ(standard.fileBytes, limits.fileBytes);
    EXPECT_EQ(standard.records, limits.records);
    EXPECT_EQ(standard.files, limits.files);
    EXPECT_EQ(standard.totalRawBytes, limits.totalRawBytes);
    EXPECT_EQ(standard.entryBytes, limits.entryBytes);
    EXPECT_EQ(standard.mapJSONBytes, limits.mapJSONBytes);
}

TEST(Defaults, MapWadLimits) {
    // The loop runs the same literals over a fresh object and the shared constant. The braces copy
    // both, so the reference in the loop stays valid for its body.
    for (const MapWadLimits& limits : {MapWadLimits{}, MapWadLimits::standard}) {
        // The zip limits inside a wad repeat those of MapZip::Limits, written out again so that a
        // wad can't quietly get limits of its own.
        EXPECT_EQ(limits.zip.fileBytes, 67'108'864);
        EXPECT_EQ(limits.zip.records, 2'048);
        EXPECT_EQ(limits.zip.files, 512);
        EXPECT_EQ(limits.zip.totalRawBytes, 134'217'728);
        EXPECT_EQ(limits.zip.entryBytes, 16'777'216);
        EXPECT_EQ(limits.zip.mapJSONBytes, 4'194'304);
        EXPECT_EQ(limits.models, 128);
        EXPECT_EQ(limits.textures, 128);
        EXPECT_EQ(limits.skins, 32);
        EXPECT_EQ(limits.scenes, 128);
        EXPECT_EQ(limits.castRiders, 32);
        // Sizes are compared in bytes: 64 x 1,024 x 1,024 for textures, against 64 x 1,024 for
        // skins, a thousandfold difference that is easy to miss in the digits.
        EXPECT_EQ(limits.textureBytes, 67'108'864); // 64 MiB
        EXPECT_EQ(limits.skinBytes, 65'536);        // 64 KiB
        EXPECT_EQ(limits.castBytes, 4'194'304);     // 4 MiB
        // These two meet limits of other types: MapProps also takes 20,000 placements, and
        // ModelMaterials 4,096 materials. Keep them in step, or a file accepted by one is refused
        // by the other.
        EXPECT_EQ(limits.props, 20'000);
        EXPECT_EQ(limits.materials, 4'096);
    }
}

TEST(Defaults, MapLimits) {
    for (const MapLimits& limits : {MapLimits{}, MapLimits::standard}) {
        // These limits are separate from those of a wad and tighter where both have one: 24 MiB
        // for the package against 64 MiB, and 40 MiB unpacked against 128 MiB. The map JSON has
        // the same 4 MiB in both.
        EXPECT_EQ(limits.packageBytes, 25'165'824);  // 24 MiB
        EXPECT_EQ(limits.mapJSONBytes, 4'194'304);   // 4 MiB
        EXPECT_EQ(limits.lumpBytes, 16'777'216);     // 16 MiB
        // Two lumps of the largest size and a full map JSON make 2 x 16 + 4 = 36 MiB, which fits
        // in 40. A third such lump would bring it to 52.
        EXPECT_EQ(limits.totalRawBytes, 41'943'040); // 40 MiB
        // The u suffix follows the type of the member. EXPECT_EQ compares its operands as they
        // are, and a signed literal against an unsigned member draws a compiler warning. Members
        // checked without it are signed.
        EXPECT_EQ(limits.entries, 32u);
        EXPECT_EQ(limits.routes, 32);
        EXPECT_EQ(limits.routePoints, 20'000);
        EXPECT_EQ(limits.legs, 2'000);
        EXPECT_EQ(limits.forks, 16);
        // A fork gets a quarter of the points of a route, 5,000 of 20,000, and half of its legs,
        // 1,000 of 2,000.
        EXPECT_EQ(limits.forkPoints, 5'000);
        EXPECT_EQ(limits.forkLegs, 1'000);
        EXPECT_EQ(limits.windZones, 32);
        EXPECT_EQ(limits.streets, 1'000);
        EXPECT_EQ(limits.landmarks, 256);
        EXPECT_EQ(limits.regions, 64);
        EXPECT_EQ(limits.islets, 256);
        EXPECT_EQ(limits.hills, 256);
        EXPECT_EQ(limits.coasts, 16);
        EXPECT_EQ(limits.lakes, 32);
        EXPECT_EQ(limits.rivers, 8);
        EXPECT_EQ(limits.polygonPoints, 20'000);
        EXPECT_EQ(limits.nodes, 4'000);
        EXPECT_EQ(limits.roads, 4'000);
        EXPECT_EQ(limits.roadPoints, 250'000);
        EXPECT_EQ(limits.cityBuildings, 60'000);
        EXPECT_EQ(limits.cityFeatures, 20'000);
        EXPECT_EQ(limits.cityTrees, 200'000);
        // The lower and upper bounds of a lap, then of a box below. Each pair has to stay in
        // order, as a minimum above its maximum would refuse every map.
        EXPECT_EQ(limits.minLap, 2'000);
        EXPECT_EQ(limits.maxLap, 300'000);
        EXPECT_EQ(limits.minBox, 200);
        EXPECT_EQ(limits.maxBox, 200'000);
        EXPECT_EQ(limits.maxGrade, 20);
        // Two tolerances that happen to be equal. They are checked apart because closing a route
        // and matching the rise of a fork are separate rules.
        EXPECT_EQ(limits.closeTolerance, 10);
        EXPECT_EQ(limits.forkRiseTolerance, 10);
        EXPECT_EQ(limits.loopGap, 500);
    }
}

TEST(Defaults, MapReport) {
    const MapReport report;
    // These parts test as false while unset. An empty list of issues further down therefore
    // doesn't mean that a map passed: a report nobody has filled in has no issues either, and no
    // package or file.
    EXPECT_FALSE(report.package);
    EXPECT_FALSE(report.file);
    EXPECT_FALSE(report.contentHash);
    EXPECT_FALSE(report.canonical);
    EXPECT_FALSE(report.signedBy);
    EXPECT_TRUE(report.endorsedBy.empty());
    EXPECT_TRUE(report.issues.empty());
    EXPECT_TRUE(report.routes.empty());
    EXPECT_FALSE(report.wad);
    EXPECT_FALSE(report.theme);
    EXPECT_TRUE(report.skins.empty());
    EXPECT_TRUE(report.cast.empty());
    EXPECT_TRUE(report.models.empty());
    EXPECT_TRUE(report.textures.empty());
    EXPECT_TRUE(report.triangles.empty());
    EXPECT_TRUE(report.farTriangles.empty());
    EXPECT_TRUE(report.lighterTriangles.empty());
    EXPECT_TRUE(report.hiTriangles.empty());
    EXPECT_EQ(report.modelFamilies, 0);
    EXPECT_TRUE(report.offGround.empty());
    EXPECT_FALSE(report.preview);
    EXPECT_FALSE(report.heights);
    EXPECT_FALSE(report.checkedByRovan);

    // The report has no heights at all by default, while a Heights that does exist starts with a
    // gap of 0 at no named place. The two levels are checked apart for that reason.
    const MapReport::Heights heights;
    EXPECT_EQ(heights.roadGapAt, "");
    EXPECT_EQ(heights.roadGap, 0);
}

// Courses and world model.

TEST(Defaults, Atmosphere) {
    const Atmosphere a;
    // A direction can't default to zeros like the other members, because a zero vector points
    // nowhere and can't be normalised. This one has length 1.
    EXPECT_EQ(a.disc2Dir, (Atmosphere::Vector{0, 1, 0}));
    // Factors start at 1, so leaving them alone changes nothing, while the amounts further down
    // start at 0 and add nothing.
    EXPECT_EQ(a.shadowBake, 1);
    EXPECT_EQ(a.waterFlow, 1);
    // Absent, since black, {0, 0, 0}, is a colour a map might really want. disc2 does start black,
    // but with a radius of 0.
    EXPECT_EQ(a.fogColor, std::nullopt);
    EXPECT_EQ(a.disc2, (Atmosphere::Colour{0, 0, 0}));
    EXPECT_EQ(a.disc2Radius, 0);
    EXPECT_EQ(a.dust, 0);
    EXPECT_EQ(a.fogNear, 0);
    EXPECT_EQ(a.waterGlow, 0);
}

TEST(Defaults, BuiltInPacksWorldAndIndex) {
    // The thumbnail default is a word and not an empty string, so code that looks for "no
    // thumbnail" can't test for emptiness.
    const BuiltInPacks::World world;
    EXPECT_EQ(world.thumbnail, "first");
    EXPECT_FALSE(world.automatic); // "auto"
    const BuiltInPacks::Index index;
    EXPECT_TRUE(index.calendarHome.empty());
    EXPECT_TRUE(index.calendarTour.empty());
    EXPECT_TRUE(index.worlds.empty());
}

TEST(Defaults, CourseRequestAndScenery) {
    const CourseRequest request;
    // The same 45 minutes as SoloPlan::rideMinutes further down. The request and the plan it
    // carries would disagree about the ride if one changed alone.
    EXPECT_EQ(request.durationMin, 45); // minutes
    EXPECT_EQ(request.intensity, Intensity::moderate);
    EXPECT_EQ(request.intervalStyle, IntervalStyle::threshold);
    EXPECT_EQ(request.mapID, "auto");
    // A fixed number and not a random one, so two requests made with no arguments are equal. The
    // check of RideSetup below depends on that.
    EXPECT_EQ(request.seed, 7u);
    EXPECT_EQ(request.type, CourseType::hilly);
    // A bare request carries no solo plan. RideSetup does put one in, so the two defaults are not
    // interchangeable.
    EXPECT_EQ(request.solo, std::nullopt);
    EXPECT_FALSE(request.isLap);
    // Automatic in each field leaves the world, the time and the weather to the plan.
    // WorldPlanTests.cpp passes the same choice to get drawn times.
    const SceneryChoice scenery;
    EXPECT_EQ(scenery.time, TimeChoice::automatic);
    EXPECT_EQ(scenery.weather, WeatherChoice::automatic);
    EXPECT_EQ(scenery.world, WorldChoice::automatic);
}

TEST(Defaults, RouteDesign) {
    const RouteDesign design;
    // With dataLo at the origin, a size of 1 leaves unit coordinates as they are. A size of 0
    // would fold each place onto one point.
    EXPECT_EQ(design.dataSize, 1);
    EXPECT_TRUE(design.racing);
    // Several of these lists mean "no restriction" when empty. A design without routeTimes still
    // gets a drawn time of day, for example, and one without regions has nothing to follow.
    EXPECT_TRUE(design.cast.empty() && design.coasts.empty() && design.hills.empty() &&
                design.lakes.empty() && design.landmarks.empty() && design.legs.empty() &&
                design.nodes.empty() && design.regions.empty() && design.river.empty() &&
                design.routeTimes.empty() && design.routeWeather.empty() && design.skins.empty() &&
                design.streets.empty() && design.wind.empty());
    // None of these has a neutral number to start from: a snowline of 0 would put the snow at
    // height 0, so the absence is the default.
    EXPECT_EQ(design.dataFile, std::nullopt);
    EXPECT_EQ(design.geoOrigin, std::nullopt);
    EXPECT_EQ(design.metresPerUnit, std::nullopt);
    EXPECT_EQ(design.snowline, std::nullopt);
    EXPECT_EQ(design.terrainBase, std::nullopt);
    EXPECT_EQ(design.terrainRoughness, std::nullopt);
    EXPECT_EQ(design.theme, std::nullopt);
    EXPECT_EQ(design.tightestBend, std::nullopt);
    // Off, so zones come from an even split along the course until a design turns it on and
    // supplies regions.
    EXPECT_FALSE(design.followRegions);
    EXPECT_FALSE(design.labels);
    EXPECT_FALSE(design.oneRoadBothWays);
    EXPECT_EQ(design.dataLo, (RouteDesign::Point{0, 0}));
    EXPECT_EQ(design.riverWidth, 0);
    EXPECT_EQ(design.startAt, 0);
    EXPECT_EQ(design.startHeight, 0);

    const RouteDesign::Leg leg;
    // The enum twin of the text "road" in MapFile::Leg.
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
    // Works on any type with the two members, so the same pair of checks serves segments, blocks
    // and features. The argument must have both rep and repCount or the call doesn't compile.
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
    // Absent means that no branch has been taken yet, which neither answer could express. Both
    // shares start at 0, so a fork not yet placed spans nothing.
    const CourseFork fork;
    EXPECT_EQ(fork.tookAlt, std::nullopt);
    EXPECT_EQ(fork.u0, 0);
    EXPECT_EQ(fork.u1, 0);
}

TEST(Defaults, LockedBoxHasALockOfItsOwn) {
    // The box without an argument must hold a zeroed value and not whatever was in memory. The
    // second gets a 5 so that the nested call below can be told apart from the first.
    LockedBox<int> a;
    LockedBox<int> b(5);
    EXPECT_EQ(a.withLock([](int& value) { return value; }), 0);
    // Holding one box's lock, the other's is free: a shared lock would never return here.
    EXPECT_EQ(a.withLock([&](int&) { return b.withLock([](int& value) { return value; }); }), 5);
}

// Map themes and casts.

TEST(Defaults, GroundKinds) {
    const GroundKinds kinds;
    // An empty list and the none flag are two separate facts: no looks were given, and the flag
    // hasn't been set.
    EXPECT_TRUE(kinds.looks.empty());
    EXPECT_FALSE(kinds.none);
    const GroundKinds::Look look;
    EXPECT_TRUE(look.pictures.empty());
    // Similar names in GroundLayer below have other defaults: blend is 8 here and 5 there, tile is
    // 2 for a picture and 4 for a layer, and from is 44 here and 0 there. Don't copy values
    // between the two.
    EXPECT_EQ(look.blend, 8);
    EXPECT_EQ(look.bump, 1);
    EXPECT_EQ(look.contrast, 1);
    EXPECT_EQ(look.from, 44);
    EXPECT_EQ(look.patches, 30);
    EXPECT_EQ(look.tint, std::nullopt);
    // A number here, while own in GroundLayer and in MapTheme::Blocks is a flag.
    EXPECT_EQ(look.own, 0);
    EXPECT_EQ(look.tintAmount, 0);
    const GroundKinds::Picture picture;
    EXPECT_EQ(picture.share, 1);
    EXPECT_EQ(picture.tile, 2);
    EXPECT_EQ(picture.normal, std::nullopt);
    // Limits that belong to the type, read without an object. They sit in this table because a
    // changed limit needs the same notice as a changed default.
    EXPECT_EQ(GroundKinds::mostInAll, 24);
    EXPECT_EQ(GroundKinds::mostPictures, 3);
}

TEST(Defaults, GroundLayer) {
    const GroundLayer layer;
    EXPECT_EQ(layer.blend, 5);
    EXPECT_EQ(layer.bump, 1);
    EXPECT_EQ(layer.contrast, 1);
    EXPECT_EQ(layer.tile, 4);
    EXPECT_EQ(layer.color, std::nullopt);
    EXPECT_EQ(layer.normal, std::nullopt);
    EXPECT_FALSE(layer.own);
    EXPECT_EQ(layer.from, 0);
    EXPECT_EQ(GroundLayer::most, 3);
}

TEST(Defaults, MapTheme) {
    const MapTheme theme;
    // A bare theme changes nothing: its lists are empty and its looks absent, so what a map
    // doesn't mention is left as it was.
    EXPECT_TRUE(theme.timesOfDay.empty() && theme.weathers.empty() && theme.zones.empty() &&
                theme.plants.empty());
    EXPECT_FALSE(theme.pixelArt);
    EXPECT_EQ(theme.music, std::nullopt);
    EXPECT_EQ(theme.youWear, std::nullopt);
    // One nullopt for each member, in the order of declaration. The same form follows for the sun,
    // the light, the fog and the water, so these lines have to follow any reordering of those
    // types.
    EXPECT_EQ(theme.sky,
              (MapTheme::Sky{std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(theme.sun, (MapTheme::Sun{std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(theme.ambient, (MapTheme::Light{std::nullopt, std::nullopt}));
    EXPECT_EQ(theme.fog, (MapTheme::Fog{std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(theme.water, (MapTheme::Water{std::nullopt, std::nullopt, std::nullopt}));
    // One expected value serves the ground and the road, which share the type Surface and so must
    // both start with nothing set.
    const MapTheme::Surface unset{std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                  std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    EXPECT_EQ(theme.ground, unset);
    EXPECT_EQ(theme.road, unset);
    EXPECT_EQ(theme.shading.build, std::nullopt);
    EXPECT_EQ(MapTheme::maxZones, 32u);
    EXPECT_EQ(MapTheme::maxBytes, 65'536u);

    const MapTheme::Blocks blocks;
    // The block size has a value although no kind of block is set. The size alone therefore
    // doesn't say that a theme uses blocks.
    EXPECT_EQ(blocks.size, 4);
    EXPECT_FALSE(blocks.own);
    EXPECT_FALSE(blocks.step || blocks.side || blocks.sideTile || blocks.stone || blocks.sand || blocks.snow);
    const MapTheme::Blocks::Kind kind;
    EXPECT_FALSE(kind.side || kind.tile || kind.steep || kind.deep || kind.above);

    const MapTheme::Zone zone;
    EXPECT_EQ(zone.blend, 40);
    // A zone carries a complete theme as its look. That inner theme has an empty zones list, which
    // is what ends the nesting.
    EXPECT_EQ(zone.look, MapTheme{});
    EXPECT_FALSE(zone.gate || zone.indoors);
    const MapTheme::Indoors indoors;
    // These are ready values and not absences, so an Indoors made with no arguments is already
    // usable. Only the lamps are left open.
    EXPECT_EQ(indoors.light, 0xB4B8BCu);
    EXPECT_EQ(indoors.strength, 1);
    EXPECT_EQ(indoors.lamps, std::nullopt);
    EXPECT_EQ(indoors.ceiling, 6);
    EXPECT_EQ(indoors.width, 14);
    EXPECT_EQ(indoors.clear, 30);
    const MapTheme::Gate gate;
    // A gate likewise comes complete, with a place, two colours, a look and sizes, so a map can
    // ask for one without describing it.
    EXPECT_EQ(gate.at, MapTheme::Gate::At::start);
    EXPECT_EQ(gate.color, 0xFF6A20u);
    EXPECT_EQ(gate.accent, 0xFFC040u);
    EXPECT_EQ(gate.look, MapTheme::Gate::Look::haze);
    EXPECT_EQ(gate.radius, 6);
    // An exact comparison works because member and literal are the same double. A float member
    // would fail, since 0.7f widened to double isn't 0.7.
    EXPECT_EQ(gate.flash, 0.7);
}

TEST(Defaults, BuildingShading) {
    // Checked on Shading alone here and as part of a whole theme above, so a theme that set it
    // would show apart from the type's own default.
    EXPECT_EQ(MapTheme::Shading{}.build, std::nullopt);
    const BuildPhotos photos;
    EXPECT_EQ(photos.normals, std::nullopt);
    EXPECT_TRUE(photos.materials.empty());
    const BuildPhoto photo;
    EXPECT_EQ(photo.bump, 1);
    EXPECT_EQ(photo.chroma, 0.5);
    EXPECT_EQ(photo.contrast, 1);
    EXPECT_EQ(photo.tile, 2);
    // A constant of BuildPhotos, not to be confused with tile in BuildPhoto, which is a member and
    // starts at 2.
    EXPECT_EQ(BuildPhotos::tile, 256);
}

TEST(Defaults, MapSkin) {
    const MapSkin skin;
    EXPECT_EQ(skin.pattern, JerseyPattern::solid());
    EXPECT_TRUE(skin.attach.empty());
    // The braced list copies the colours, which works because they share one type. A failure shows
    // the value but not which colour it came from.
    for (const auto& colour :
         {skin.accent, skin.bike, skin.helmet, skin.shoes, skin.shorts, skin.skin, skin.socks})
        EXPECT_EQ(colour, std::nullopt);
    EXPECT_EQ(skin.hides, std::nullopt);
    EXPECT_EQ(skin.jerseyTexture, std::nullopt);
    EXPECT_EQ(skin.jerseyTint, std::nullopt);
    // The allowances shrink with distance: 2500 near, a fifth of that far off and a tenth at the
    // most distant, 500 and 250.
    EXPECT_EQ(MapSkin::maxAttachTriangles, 2500);
    EXPECT_EQ(MapSkin::maxAttachFarTriangles, 500);
    EXPECT_EQ(MapSkin::maxAttachDistantTriangles, 250);
}

TEST(Defaults, MapCastRider) {
    const MapCastRider rider;
    // Strength is a factor and starts at the neutral 1. The two traits sit at 0.5, so a cast rider
    // with nothing said leans neither way.
    EXPECT_EQ(rider.strength, 1.0);
    EXPECT_EQ(rider.aggression, 0.5);
    EXPECT_EQ(rider.chattiness, 0.5);
    EXPECT_TRUE(rider.bio.empty());
    EXPECT_TRUE(rider.lines.empty());
    EXPECT_EQ(rider.skin, std::nullopt);
    EXPECT_EQ(MapCastRider::bioLength, 200);
}

TEST(Defaults, MapTextureBudget) {
    // The limit has no default and must be passed in, so the check is that it arrives unchanged
    // and that nothing counts as used.
    const MapTextureBudget budget(1000);
    EXPECT_EQ(budget.limit, 1000);
    EXPECT_EQ(budget.used, 0);
    // The sides are powers of two. The ground, the pictures and the sky may be 2,048, twice the
    // ordinary maximum of 1,024, so the general limit must not be applied to them.
    EXPECT_EQ(MapTextureBudget::minSide, 16);
    EXPECT_EQ(MapTextureBudget::maxSide, 1024);
    EXPECT_EQ(MapTextureBudget::groundSide, 2'048);
    EXPECT_EQ(MapTextureBudget::pictureSide, 2'048);
    EXPECT_EQ(MapTextureBudget::skyWidth, 2'048);
}

// Map gallery.

TEST(Defaults, MapGallery) {
    EXPECT_EQ(GalleryRatings{}.raw, std::nullopt);
    EXPECT_EQ(GalleryRatings::maxMaps, 4'000u);
    const MapGallery gallery;
    EXPECT_TRUE(gallery.problems.empty());
    // No ratings at all, as opposed to a set of ratings with nothing in it.
    EXPECT_EQ(gallery.ratings, std::nullopt);
    EXPECT_EQ(MapGallery::maxBytes, 4'194'304u); // 4 MiB
    EXPECT_EQ(MapGallery::maxEntries, 2'000u);
    const MapGallery::Entry entry;
    EXPECT_EQ(entry.license, std::nullopt);
    EXPECT_EQ(entry.preview, std::nullopt);
    EXPECT_EQ(entry.previous, std::nullopt);
    EXPECT_EQ(entry.reviewer, std::nullopt);
    EXPECT_EQ(MapGallery::Entry::Author{}.key, std::nullopt);
    // Two levels can be missing: an entry may have no previous version, and a previous version may
    // have no count or mean. A mean of 0 would look like a very bad rating.
    const MapGallery::Entry::Previous previous;
    EXPECT_EQ(previous.count, std::nullopt);
    EXPECT_EQ(previous.mean, std::nullopt);
}

// 3D models and props.

TEST(Defaults, ModelMaterials) {
    EXPECT_TRUE(ModelMaterials{}.materials.empty());
    // A material states only what it wants changed. A member left absent can be filled from
    // elsewhere, which a default colour or roughness would prevent.
    const ModelMaterials::Material material;
    EXPECT_EQ(material.build, std::nullopt);
    EXPECT_EQ(material.color, std::nullopt);
    EXPECT_EQ(material.hex, std::nullopt);
    EXPECT_EQ(material.project, std::nullopt);
    EXPECT_EQ(material.roughness, std::nullopt);
    EXPECT_EQ(material.texture, std::nullopt);
    EXPECT_FALSE(material.doubleSided);
    EXPECT_EQ(material.glow, 0);
    const ModelMaterials::Projection projection;
    EXPECT_EQ(projection.normal, std::nullopt);
    // One repeat size for each axis, both 1. A 0 here would be a division by zero for anything
    // that scales by the tile.
    EXPECT_EQ(projection.tile, (Simd2<float>{1, 1}));
    EXPECT_EQ(projection.grain, ModelMaterials::Projection::Axis::y);
    EXPECT_EQ(projection.rotate, 0);
    EXPECT_EQ(projection.contrast, 1);
    EXPECT_FALSE(projection.own);
    EXPECT_EQ(projection.bump, 1);
    EXPECT_EQ(ModelMaterials::Build{}.seed, 0);
    // The same 16 MiB as OBJLimits::bytes, and the same 4,096 as the materials of a wad.
    EXPECT_EQ(ModelMaterials::limits.bytes, 16'777'216u); // 16 MiB
    EXPECT_EQ(ModelMaterials::limits.materials, 4'096u);
    EXPECT_EQ(ModelMaterials::WorldLook{}.normal, std::nullopt);
    EXPECT_EQ(ModelMaterials::worldLooksLimit, 16);
}

TEST(Defaults, OBJModel) {
    // These numbers fit together: 50,000 triangles have at most 150,000 corners, well under the
    // 250,000 vertices allowed, so the triangle limit is the one that a model without shared
    // vertices meets first.
    const OBJLimits limits;
    EXPECT_EQ(limits.bytes, 16'777'216); // 16 MiB
    EXPECT_EQ(limits.coordinate, 100'000);
    EXPECT_EQ(limits.lineBytes, 4'096); // 4 KiB
    EXPECT_EQ(limits.materials, 256);
    EXPECT_EQ(limits.parts, 1'024);
    EXPECT_EQ(limits.triangles, 50'000);
    EXPECT_EQ(limits.vertices, 250'000);
    // Ties the named constant to the same values, so the literals above stand for both.
    EXPECT_EQ(limits, OBJLimits::model);
    const OBJModel model;
    EXPECT_TRUE(model.parts.empty());
    EXPECT_TRUE(model.warnings.empty());
    const OBJModel::Mesh mesh;
    // True although there are no normals yet. The flag alone doesn't tell whether a mesh has any,
    // so look at the list for that.
    EXPECT_TRUE(mesh.normalsFromFile);
    EXPECT_TRUE(mesh.colors.empty());
    EXPECT_TRUE(mesh.indices.empty());
    EXPECT_TRUE(mesh.normals.empty());
    EXPECT_TRUE(mesh.positions.empty());
    EXPECT_TRUE(mesh.sway.empty());
    EXPECT_TRUE(mesh.uvs.empty());
    EXPECT_EQ(mesh.material, "");
    const OBJModel::Part part;
    EXPECT_TRUE(part.meshes.empty());
    // A part without a name is absent here, while the mesh's material above is an empty string.
    // Each needs its own test for "not given".
    EXPECT_EQ(part.name, std::nullopt);
    EXPECT_EQ(part.opens, std::nullopt);
    EXPECT_EQ(part.pivot, (Simd3<float>{0, 0, 0}));
    EXPECT_EQ(OBJModel::Opening{}.reach, 30);
    EXPECT_EQ(OBJError{}.line, 0);
}

TEST(Defaults, MapProps) {
    const MapProps::Limits limits;
    EXPECT_EQ(limits.bytes, 16'777'216u); // 16 MiB
    EXPECT_EQ(limits.placements, 20'000u);
    // Ten scatters of 5,000 add up to the 50,000 copies, so large scatters can run into the second
    // limit long before the placements reach 20,000.
    EXPECT_EQ(limits.scatter, 5'000);
    EXPECT_EQ(limits.copies, 50'000);
    EXPECT_EQ(limits, MapProps::Limits::standard);
    EXPECT_TRUE(MapProps{}.props.empty());
    // Names just what a placement can't do without, a thing and a place, and leaves the rest to
    // the member initialisers checked below. Designated initialisers must follow the order of
    // declaration.
    const MapProps::Placement placement{.thing = {MapProps::Thing::Model{"gate"}},
                                        .place = MapProps::Point{}};
    EXPECT_EQ(placement.scale, 1);
    EXPECT_EQ(placement.vary, std::nullopt);
    EXPECT_EQ(placement.clear, 0);
    EXPECT_EQ(placement.lift, 0);
    EXPECT_EQ(placement.yaw, 0);
    const MapProps::Along along;
    // Absent and not 0, because a spacing of 0 would be a step that makes no headway.
    EXPECT_EQ(along.every, std::nullopt);
    // The range from 0 to 1 is a real stretch from the start, unlike the two shares of CourseFork,
    // which begin equal.
    EXPECT_EQ(along.from, 0);
    EXPECT_EQ(along.to, 1);
    EXPECT_EQ(along.side, MapProps::Side::right);
    EXPECT_EQ(along.offset, 0);
    EXPECT_FALSE(along.bend);
    EXPECT_EQ(MapProps::Billboard{}.image, std::nullopt);
    EXPECT_EQ(MapProps::Billboard{}.mount, MapProps::Billboard::Mount::stand);
    EXPECT_EQ(MapProps::Billboard{}.sides, 1);
    EXPECT_FALSE(MapProps::Billboard{}.lit);
    EXPECT_EQ(MapProps::Scatter{}.scale, std::nullopt);
    // Starts at 1, so a scatter that names no seed still gives the same layout as another with the
    // same settings and a seed of 1.
    EXPECT_EQ(MapProps::Scatter{}.seed, 1u);
}

TEST(Defaults, PropCopy) {
    // A copy can't be made without a thing, so one is given. The test looks at the members left
    // out.
    const PropCopy copy{.thing = {MapProps::Thing::Model{"gate"}}};
    EXPECT_TRUE(copy.tints.empty());
    EXPECT_EQ(copy.bend, std::nullopt);
}

TEST(Defaults, PropScene) {
    EXPECT_TRUE(PropScene{}.pieces.empty());
    const PropScene::Piece piece;
    // A scale of 1 with no lift and no yaw places a piece just as it was modelled.
    EXPECT_EQ(piece.scale, 1);
    EXPECT_TRUE(piece.tint.empty());
    EXPECT_FALSE(piece.flat);
    EXPECT_EQ(piece.lift, 0);
    EXPECT_EQ(piece.yaw, 0);
    EXPECT_EQ(PropScene::limits.bytes, 1'048'576u); // 1 MiB
    EXPECT_EQ(PropScene::limits.pieces, 2'000u);
}

// Scenery books.

TEST(Defaults, ModelVary) {
    const ModelVary vary;
    // The rule and its outcome differ: a ModelVary with no scale rule has an absent scale, while
    // the Copy that comes out has the number 1, ready to multiply by.
    EXPECT_EQ(vary.scale, std::nullopt);
    EXPECT_TRUE(vary.tint.empty());
    const ModelVary::Copy copy;
    EXPECT_EQ(copy.scale, 1);
    EXPECT_TRUE(copy.tints.empty());
}

TEST(Defaults, CrowdHerdFlockBooks) {
    EXPECT_TRUE(CrowdBook{}.crowds.empty());
    // A crowd need not gather. When it does, turnout starts at 1, unlike the turnout of
    // FleetSettings, which is 0.7.
    EXPECT_EQ(CrowdBook::Crowd{}.gather, std::nullopt);
    const CrowdBook::Gather gather;
    EXPECT_EQ(gather.turnout, 1);
    EXPECT_TRUE(gather.tints.empty());
    EXPECT_TRUE(HerdBook{}.herds.empty());
    EXPECT_TRUE(FlockBook{}.flocks.empty());
}

TEST(Defaults, SignKit) {
    const SignKit kit;
    // The foot is compared in doubles and the colour below in floats, following the members. One
    // half is exact in both, but 0.16 is not, so its literal has to be a double.
    EXPECT_EQ(kit.foot, (SignKit::Pair{0.5, 0.16}));
    EXPECT_EQ(kit.postColor, (SignKit::Colour{0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(kit.postWidth, 0.12);
    EXPECT_TRUE(kit.areas.empty());
    EXPECT_TRUE(kit.styles.empty());
    EXPECT_EQ(kit.street, std::nullopt);
}

TEST(Defaults, LandmarkPieces) {
    const LandmarkBook::Sign sign;
    EXPECT_EQ(sign.yaw, 0);
    EXPECT_TRUE(sign.routes.empty());
    const LandmarkBook::Board board;
    EXPECT_TRUE(board.textures.empty());
    EXPECT_EQ(board.frames, 1);
    // Worked out and not stored: a board with no textures has no pictures, even though frames
    // starts at 1.
    EXPECT_EQ(board.pictures(), 0);
    EXPECT_EQ(board.dwell, 4);
    EXPECT_EQ(board.here, "");
    EXPECT_EQ(board.range, 900);
    const LandmarkBook::Landmark kind;
    // Most of a landmark's description is optional, so a kind states what it uses. What does have
    // a value is what placing it needs: a spot, a side, margins and a shift.
    EXPECT_EQ(kind.model, std::nullopt);
    EXPECT_TRUE(kind.turn.empty());
    EXPECT_TRUE(kind.fitted.empty());
    EXPECT_EQ(kind.table, std::nullopt);
    EXPECT_EQ(kind.herd, std::nullopt);
    EXPECT_TRUE(kind.footprint.empty());
    EXPECT_EQ(kind.place, LandmarkBook::Placing::spot);
    EXPECT_EQ(kind.from, std::nullopt);
    EXPECT_EQ(kind.gap, 0);
    // A direction of length 1. As with disc2Dir in Atmosphere, zeros would give no direction at
    // all.
    EXPECT_EQ(kind.side, (LandmarkBook::Vec2{1, 0}));
    EXPECT_EQ(kind.building, std::nullopt);
    EXPECT_EQ(kind.margin, (LandmarkBook::Vec2{2.5, 6}));
    EXPECT_EQ(kind.shift, 4);
    EXPECT_FALSE(kind.river);
    // Footings and sight start on while river, skyscraper and cluster start off, so a landmark has
    // to switch the first two off by name.
    EXPECT_TRUE(kind.footings);
    EXPECT_TRUE(kind.sight);
    EXPECT_EQ(kind.clearTrees, 0);
    EXPECT_FALSE(kind.skyscraper);
    EXPECT_FALSE(kind.cluster);
    EXPECT_TRUE(kind.signs.empty());
    EXPECT_EQ(kind.board, std::nullopt);
    const LandmarkBook::Turn turn;
    EXPECT_FALSE(turn.vertical);
    EXPECT_EQ(turn.direction, 1);
    EXPECT_EQ(turn.facing, 0);
    // With nothing to cycle through the period is 0, so the phase can't be found by a division or
    // remainder by it and has to come back as a plain 0.
    EXPECT_EQ(turn.period(3), 0); // none to cycle through
    EXPECT_EQ(turn.phase(3), 0);
    const LandmarkBook::Placed placed;
    EXPECT_EQ(placed.far, std::nullopt);
    EXPECT_EQ(placed.yaw, 0);
    // A flag here, while table in LandmarkBook::Landmark above is optional and absent.
    EXPECT_TRUE(placed.table);
    const LandmarkBook::Site site;
    // No height is given for the ground, which is apart from a ground at 0. lift starts at 0, so
    // nothing is added to whatever height is found.
    EXPECT_EQ(site.y, std::nullopt);
    EXPECT_EQ(site.lift, 0);
    EXPECT_EQ(site.yaw, 0);
    EXPECT_EQ(site.height, 10);
    EXPECT_TRUE(site.paths.empty());
}

TEST(Defaults, ChartBook) {
    // The title is the one thing a chart needs. It is passed in, and the other members are left to
    // their defaults.
    const ChartBook book("Coast");
    EXPECT_EQ(book.title, "Coast");
    EXPECT_EQ(book.subtitle, std::nullopt);
    EXPECT_EQ(book.picture, std::nullopt);
    EXPECT_FALSE(book.painted);
    EXPECT_EQ(book.tone, (ChartBook::Tone{1, 1, false}));
    // The card is held against the tone just checked, so it too must be {1, 1, false}. A chart
    // that sets a tone of its own doesn't follow from this.
    EXPECT_EQ(book.card, book.tone);
    // Regions, villages and squares can be absent, while hide and landmarks are lists that start
    // empty. For the first group "not mentioned" is a state of its own.
    EXPECT_EQ(book.regions, std::nullopt);
    EXPECT_EQ(book.villages, std::nullopt);
    EXPECT_TRUE(book.hide.empty());
    EXPECT_EQ(book.squares, std::nullopt);
    EXPECT_TRUE(book.landmarks.empty());
    const ChartBook::Landmark landmark;
    EXPECT_EQ(landmark.name, std::nullopt);
    EXPECT_EQ(landmark.color, 0xFFFFFFu);
    EXPECT_TRUE(landmark.badge.empty());
    EXPECT_EQ(landmark.mark, "dot");
    EXPECT_EQ(landmark.rope, std::nullopt);
    EXPECT_TRUE(landmark.turning.empty());
    // 256 x 1,024 bytes, a quarter of the 1 MiB in the next line. The next line belongs to reading
    // a JPEG header and isn't a limit on the book.
    EXPECT_EQ(ChartBook::maxBytes, 262'144u);
    EXPECT_EQ(JPEGHeader::looked, 1'048'576u);
}

TEST(Defaults, CityKit) {
    const CityKit kit;
    EXPECT_TRUE(kit.styles.empty() && kit.colours.empty() && kit.numbers.empty() && kit.parts.empty() &&
                kit.trees.empty() && kit.traffic.empty() && kit.bridges.empty() && kit.palettes.empty());
    const CityKit::Style style;
    // Windows are the one feature that starts on. A style for a building without them has to say
    // so.
    EXPECT_TRUE(style.windows);
    EXPECT_FALSE(style.parades || style.period);
    EXPECT_EQ(style.roof, std::nullopt);
    EXPECT_EQ(style.slate, std::nullopt);
    // White, 1 in each channel, leaves a colour unchanged when multiplied by it.
    EXPECT_EQ(CityKit::Tree{}.tint, (std::array<float, 3>{1, 1, 1}));
    EXPECT_EQ(CityKit::maxBytes, 1'048'576u);
}

TEST(Defaults, LifeBook) {
    const LifeBook book;
    EXPECT_TRUE(book.movers.empty() && book.flocks.empty() && book.moving.empty() && book.timelines.empty());
    const LifeBook::Mover mover;
    EXPECT_EQ(mover.count, 1);
    // A height is made through a named function that says what it is measured by, so the default
    // is compared with such a value and not with a bare 0.
    EXPECT_EQ(mover.height, LifeBook::Height::at(0));
    EXPECT_EQ(mover.scale, 1);
    EXPECT_TRUE(mover.routes.empty() && mover.tints.empty());
    // Each kind of movement is off by being absent, so a mover with no settings has no bob, no
    // lean and no spin.
    EXPECT_EQ(mover.bob, std::nullopt);
    EXPECT_EQ(mover.facing, std::nullopt);
    EXPECT_EQ(mover.lean, std::nullopt);
    EXPECT_EQ(mover.name, std::nullopt);
    EXPECT_EQ(mover.spin, std::nullopt);
    const LifeBook::Flock flock;
    EXPECT_TRUE(flock.routes.empty());
    EXPECT_EQ(flock.name, std::nullopt);
    // With phase and seed at 0 two flocks made with no arguments start alike. Different behaviour
    // has to come from the values a map gives them.
    EXPECT_EQ(flock.phase, 0);
    EXPECT_EQ(flock.seed, 0u);
    EXPECT_EQ(flock.slower, 0);
    EXPECT_EQ(LifeBook::Graze{}.dip, 40);
    const LifeBook::Timeline timeline;
    // The start holds several cases behind one tag, so the tag is what is checked. By default it
    // is the clock.
    EXPECT_EQ(timeline.start.which, LifeBook::Timeline::Start::Case::clock);
    EXPECT_TRUE(timeline.effects.empty() && timeline.moments.empty());
    EXPECT_EQ(timeline.name, std::nullopt);
    EXPECT_EQ(timeline.yaw, 0);
    const LifeBook::Timeline::Effect effect;
    EXPECT_EQ(effect.below, std::nullopt);
    EXPECT_EQ(effect.with, std::nullopt);
    const LifeBook::Timeline::Part part;
    EXPECT_TRUE(part.keys.empty() && part.shown.empty());
    EXPECT_EQ(part.flicker, std::nullopt);
    EXPECT_EQ(part.hideAbove, std::nullopt);
    EXPECT_EQ(part.stretch, std::nullopt);
    EXPECT_EQ(part.with, std::nullopt);
    EXPECT_FALSE(part.additive);
    EXPECT_EQ(LifeBook::maxBytes, 4'194'304u);
    EXPECT_EQ(LifeBook::maxMovers, 512u);
    EXPECT_EQ(LifeBook::maxPoints, 4'000u);
    EXPECT_EQ(LifeBook::Timeline::Key{}.ease, LifeBook::Timeline::Key::Ease::linear);
    // Opaque by default, so an effect with no opacity given can be seen.
    EXPECT_EQ(effect.opacity, 1);
    EXPECT_TRUE(LifeBook::Timeline::Place{}.routes.empty());
}

TEST(Defaults, VillageBook) {
    const VillageBook book;
    EXPECT_TRUE(book.styles.empty() && book.villageStyles.empty() && book.regionStyles.empty() &&
                book.kinds.empty() && book.squares.empty() && book.shopSigns.empty() && book.signs.empty());
    // An empty name stands for "no style given" here, while chalets and town use absence for the
    // same purpose.
    EXPECT_EQ(book.otherwise, "");
    EXPECT_EQ(book.chalets, std::nullopt);
    EXPECT_EQ(book.town, std::nullopt);
    const VillageBook::Style style;
    EXPECT_TRUE(style.odd.empty() && style.shutters.empty());
    EXPECT_EQ(style.socle, std::nullopt);
    EXPECT_EQ(style.chimney, std::nullopt);
    EXPECT_FALSE(style.surrounds);
    // The chance of 0 goes with the empty odd list above: nothing may be picked from a list that
    // has no entries. A style that raises the chance has to fill the list as well.
    EXPECT_EQ(style.oddChance, 0);
    EXPECT_EQ(style.socleChance, 0);
    const VillageBook::Choice choice;
    EXPECT_TRUE(choice.walls.empty());
    EXPECT_FALSE(choice.shop);
    EXPECT_EQ(choice.share, 0);
    const VillageBook::Kind kind;
    // These four start on and the ones below start off, so a kind of village gets street life
    // unless it declines, and water features or street furniture only when it asks.
    EXPECT_TRUE(kind.bunting && kind.flowers && kind.streetLife && kind.washing);
    EXPECT_TRUE(kind.cars.empty() && kind.core.empty() && kind.edge.empty() && kind.inner.empty() &&
                kind.shops.empty());
    EXPECT_FALSE(kind.kerb || kind.lamp || kind.lane || kind.light || kind.square);
    EXPECT_FALSE(kind.boats || kind.jetties || kind.pier || kind.quay);
    const VillageBook::Shop shop;
    // A shop is readable with nothing set, because both its background and its text have a colour.
    // fills, the list of alternatives, is empty.
    EXPECT_EQ(shop.fill, 0x2A2A2Au);
    EXPECT_EQ(shop.text, 0xF4EFE2u);
    EXPECT_TRUE(shop.fills.empty());
    EXPECT_EQ(shop.table, std::nullopt);
    EXPECT_EQ(VillageBook::Sign{}.sub, std::nullopt);
    EXPECT_EQ(VillageBook::maxBytes, 1'048'576u);
}

TEST(Defaults, RoadsideBook) {
    const RoadsideBook book;
    EXPECT_TRUE(book.decks.empty() && book.scenes.empty() && book.spacing.empty() &&
                book.villageEdges.empty());
    EXPECT_EQ(book.bridgeheads, std::nullopt);
    EXPECT_EQ(book.junctions, std::nullopt);
    EXPECT_EQ(book.summits, std::nullopt);
    EXPECT_EQ(book.farDetail, 25);
    EXPECT_EQ(RoadsideBook::Deck{}.snowy, std::nullopt);
    const RoadsideBook::Line line;
    EXPECT_EQ(line.end, std::nullopt);
    // Zeros mean that no such condition is set on the line. Written with == inside one check, so a
    // failure doesn't say which of them moved.
    EXPECT_TRUE(line.bend == 0 && line.block == 0 && line.climb == 0 && line.climbAt == 0);
    const RoadsideBook::Scene scene;
    EXPECT_TRUE(scene.variants.empty());
    EXPECT_TRUE(scene.aboveRoad == std::nullopt && scene.line == std::nullopt &&
                scene.slopeAbove == std::nullopt && scene.water == std::nullopt);
    EXPECT_FALSE(scene.anySide || scene.beach || scene.big);
    EXPECT_EQ(scene.straight, 0);
    // A number in a scene, although landmarks is a list in ChartBook, LandmarkBook and
    // MapFile::World.
    EXPECT_EQ(scene.landmarks, 55);
    EXPECT_EQ(scene.side, RoadsideBook::Side::either);
    const RoadsideBook::Variant variant;
    EXPECT_EQ(variant.arms, std::nullopt);
    EXPECT_EQ(variant.snowy, std::nullopt);
}

TEST(Defaults, ForestBook) {
    const ForestBook book;
    EXPECT_TRUE(book.plants.empty() && book.forests.empty() && book.meadows.empty());
    const ForestBook::Plant plant;
    // The underscore is needed because or is an operator in C++, another spelling of ||.
    EXPECT_EQ(plant.or_, std::nullopt);
    EXPECT_EQ(plant.height, std::nullopt);
    EXPECT_EQ(ForestBook::Stand{}.spacing, std::nullopt);
    EXPECT_EQ(ForestBook::Meadow{}.contact, std::nullopt);
    const ForestBook::Forest forest;
    EXPECT_EQ(forest.snags, std::nullopt);
    EXPECT_EQ(forest.edges, std::nullopt);
    EXPECT_EQ(forest.water, std::nullopt);
    // The ground itself is always there in a forest, but its flowers, litter and contact are each
    // optional.
    EXPECT_EQ(forest.ground.flowers, std::nullopt);
    EXPECT_EQ(forest.ground.litter, std::nullopt);
    EXPECT_EQ(forest.ground.contact, std::nullopt);
    EXPECT_EQ(ForestBook::maxBytes, 1'048'576u);
    // The names are compared by position, so their order is fixed along with their spelling.
    // Reordering them fails here even if the set is unchanged.
    EXPECT_EQ(ForestBook::flavours,
              (std::array<std::string_view, 4>{"mediterranean", "alpine", "temperate", "other"}));
}

TEST(Defaults, LandmarkBookViewpointsStructures) {
    const LandmarkBook book;
    EXPECT_TRUE(book.landmarks.empty() && book.boats.empty() && book.placed.empty() && book.sites.empty());
    EXPECT_EQ(book.avenue, std::nullopt);
    EXPECT_EQ(book.heights, std::nullopt);
    // Start and end both at 0 describe an avenue of no length, so a bare Avenue covers nothing.
    const LandmarkBook::Avenue avenue;
    EXPECT_EQ(avenue.start, 0);
    EXPECT_EQ(avenue.end, 0);
    EXPECT_EQ(LandmarkBook::maxBytes, 1'048'576u);
    const RoadsideBoards boards;
    EXPECT_TRUE(boards.viewpoints.empty() && boards.picnics.empty());
    // 64 KiB, a sixteenth of the 1 MiB that the landmark and structure books around it may have.
    EXPECT_EQ(RoadsideBoards::maxBytes, 65'536u);
    const StructureBook structures;
    EXPECT_TRUE(structures.climbs.empty() && structures.galleries.empty());
    EXPECT_FALSE(structures.findBends);
    const StructureBook::Climb climb;
    EXPECT_EQ(climb.name, std::nullopt);
    EXPECT_TRUE(climb.routes.empty());
    EXPECT_EQ(StructureBook::maxBytes, 1'048'576u);
}

TEST(Defaults, MapExport) {
    const MapExport exported;
    EXPECT_TRUE(exported.lumps.empty());
    EXPECT_TRUE(exported.notes.empty());
    // A count of 0 sits beside empty lumps and notes, so an export that hasn't run looks the same
    // as one that lost nothing.
    EXPECT_EQ(exported.inexact, 0);
    // The built-in author has a name and no key. Code that needs a key must be ready for its
    // absence even with this author.
    EXPECT_EQ(MapFile::Author::rovan, (MapFile::Author{"Rovan", std::nullopt}));
    EXPECT_EQ(MapCredits::openStreetMap, "\u00a9 OpenStreetMap contributors");
}

TEST(Defaults, ModelGround) {
    const ModelGround::Books books;
    EXPECT_TRUE(books.scenes.empty());
    // One check on five members that test as false while unset. Scenes is a list and so is checked
    // by itself.
    EXPECT_FALSE(books.props || books.roadside || books.villages || books.crowds || books.viewpoints);
    EXPECT_EQ(ModelGround::sunkTolerance, 0.25f);
    EXPECT_EQ(ModelGround::sunkShare, 0.25f);
    // The f matters here: 0.05 as a double isn't equal to 0.05f, so the comparison would fail
    // without it. The tolerance for floating is a fifth of that for sinking, 0.05 against 0.25.
    EXPECT_EQ(ModelGround::floatTolerance, 0.05f);
    EXPECT_EQ(ModelGround::panelShare, 0.25f);
}

TEST(Defaults, ModelListingAndFolders) {
    const ModelListing listing;
    EXPECT_TRUE(listing.parts.empty() && listing.tints.empty() && listing.triangles.empty());
    EXPECT_EQ(listing.category, std::nullopt);
    EXPECT_EQ(listing.problem, std::nullopt);
    EXPECT_EQ(listing.title, std::nullopt);
    EXPECT_EQ(listing.size, (OBJModel::Vec3{0, 0, 0}));
    EXPECT_EQ(ModelListing::Part{}.count, 0);
    EXPECT_EQ(ModelListing::catalogueFile, "catalog.json");
    EXPECT_EQ(BaseFolder::name, "Base");
    // Both paths begin with the folder name checked above. Renaming the folder means changing the
    // three constants together.
    EXPECT_EQ(BaseFolder::models, "Base/models");
    EXPECT_EQ(BaseFolder::textures, "Base/textures");
}

TEST(Defaults, RaceMapDownload) {
    const RaceMapDownload::Response response;
    EXPECT_EQ(response.declaredLength, std::nullopt);
    // 64 MiB, as for the file of a MapZip, and more than the 24 MiB of MapDownload. The two kinds
    // of download have separate limits.
    EXPECT_EQ(RaceMapDownload::maxBytes, 67'108'864);
    // Durations are compared after conversion to a common unit, so the check holds whether the
    // constant is kept in seconds or in something finer.
    EXPECT_EQ(RaceMapDownload::timeLimit, std::chrono::seconds(120));
}

// Workouts.

TEST(Defaults, Workouts) {
    // The constructor has no form without arguments, so it gets the least it accepts, down to an
    // empty list of steps. What is tested are the members it isn't told about.
    const Workout workout("w", "W", Workout::Focus::mixed, "", {});
    EXPECT_EQ(workout.origin(), Workout::Origin::library);
    EXPECT_EQ(workout.note(), std::nullopt);
    EXPECT_EQ(workout.finish(), std::nullopt);

    const Workout::Alternates alternates;
    EXPECT_FALSE(alternates.easier || alternates.harder || alternates.longer || alternates.shorter);

    const WorkoutStep step;
    EXPECT_EQ(step.cue, WorkoutStep::Cue::steady);
    // For an optional member this tests absence: one that held 0 or false would still count as set
    // and fail the check.
    EXPECT_FALSE(step.cadence || step.calls || step.free || step.heartZone || step.rep || step.repCount ||
                 step.set || step.setCount || step.work);

    const WorkoutCoach::Call call;
    EXPECT_EQ(call.detail, std::nullopt);
    EXPECT_EQ(call.spoken, std::nullopt);

    const WorkoutCoach::Cue cue;
    // Step 0 is a real step here. CoachHints below starts at -1 instead, because it has to tell
    // "no step yet" from the first one.
    EXPECT_EQ(cue.step, 0);
    EXPECT_EQ(cue.source, WorkoutCoach::Cue::Source::script);

    // Leaves out the last member, so order gets its own initialiser.
    const WorkoutFile::Entry entry{workout, {}};
    EXPECT_EQ(entry.order, std::nullopt);

    const WorkoutCatalog::Folder folder;
    EXPECT_TRUE(folder.entries.empty());
    EXPECT_TRUE(folder.problems.empty());
    const WorkoutCatalog::Bundled bundled;
    // A bundle without a ramp test is possible, so code that offers one has to check first. The
    // library and the problems are simply empty.
    EXPECT_EQ(bundled.rampTest, std::nullopt);
    EXPECT_TRUE(bundled.library.empty());
    EXPECT_TRUE(bundled.problems.empty());

    using Kind = WorkoutDraft::Block::Kind;
    const WorkoutDraft draft;
    EXPECT_EQ(draft.name, "My workout");
    // Unlike most types here a draft doesn't start empty: it holds a warm-up, intervals and a
    // cool-down. The size is asserted because the next lines index the blocks.
    ASSERT_EQ(draft.blocks.size(), 3u);
    EXPECT_EQ(draft.blocks[0].kind, Kind::warmup);
    EXPECT_EQ(draft.blocks[1].kind, Kind::intervals);
    EXPECT_EQ(draft.blocks[2].kind, Kind::cooldown);
    const WorkoutDraft::Block a(Kind::steady), b(Kind::steady);
    EXPECT_NE(a.id, b.id); // a new random identifier each
    // Identifiers are random, so two blocks with the same settings differ. Copying one and giving
    // it the other's id leaves the settings as the sole possible difference, which makes this a
    // check of every compared member at once.
    WorkoutDraft::Block sameId = b;
    sameId.id = a.id;
    EXPECT_EQ(sameId, a);
    // A block carries the values of each kind, whatever its own kind is, so a steady block has
    // interval lengths too: 240 s on and 180 s off at half effort. std::tie refers to the members
    // without copying them.
    EXPECT_EQ(std::tie(a.seconds, a.pct, a.fromPct, a.onSeconds, a.offSeconds, a.offPct, a.setRestSeconds),
              std::make_tuple(300.0, 0.7, 0.6, 240.0, 180.0, 0.5, 300.0));
    // The integers are spelled as std::int64_t so that the tuple has the members' own type and no
    // signed or width conversion enters the comparison.
    EXPECT_EQ(std::tie(a.reps, a.cadence, a.watts, a.fromWatts, a.heartZone, a.sets),
              std::make_tuple(std::int64_t{4}, std::int64_t{0}, std::int64_t{200}, std::int64_t{150},
                              std::int64_t{2}, std::int64_t{1}));
    EXPECT_EQ(a.target, WorkoutDraft::Block::Target::ftp);
}

TEST(Defaults, LiveCoaching) {
    // A coach with an empty workout is enough, because no time has passed and no step is looked
    // at.
    const CoachHints hints{WorkoutCoach(Workout("w", "W", Workout::Focus::mixed, "", {}))};
    // Far in the past on purpose of the arithmetic: at clock 0 the last hint is 1,000 back, so a
    // waiting time shorter than that can't hold up the first hint. A start at 0 would look as if a
    // hint had just been given.
    EXPECT_EQ(hints.lastHint(), -1000);
    EXPECT_EQ(hints.lastSaid(), -1000);
    EXPECT_EQ(hints.step(), -1);
    EXPECT_TRUE(hints.announced().empty());
    // Goes over every kind in allCases, so a kind added there is covered without an edit here.
    // None has been counted, and none has a last time.
    for (const CoachHints::Kind kind : CoachHints::allCases) {
        EXPECT_EQ(hints.countInStep(kind), 0);
        EXPECT_EQ(hints.lastByKind(kind), std::nullopt);
        EXPECT_EQ(hints.since(kind), std::nullopt);
    }
    EXPECT_EQ(hints.lastClock(), std::nullopt);
    EXPECT_EQ(hints.smooth(), std::nullopt);

    const ErgStartGuard guard;
    EXPECT_EQ(guard.resumedAt(), std::nullopt);
    EXPECT_EQ(guard.under(), std::nullopt);
    EXPECT_FALSE(guard.stopped());

    // The gear is checked as a literal and the constant beside it as the same literal, so a new
    // starting gear must be changed in both.
    EXPECT_EQ(VirtualGears{}.gear, 11);
    EXPECT_EQ(VirtualGears::start, 11);

    const WorkoutGantry gantry;
    // Below every finite position, so a gantry at 0, or even before it, isn't taken as already
    // done.
    EXPECT_EQ(gantry.doneUpTo(), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(gantry.last(), std::nullopt);
    EXPECT_EQ(gantry.shown(), std::nullopt);
    EXPECT_EQ(gantry.speed(), std::nullopt);
    EXPECT_EQ(gantry.latest(), 0);
}

TEST(Defaults, SoloPlan) {
    const SoloPlan plan;
    EXPECT_EQ(plan.mode, SoloMode::justRide);
    // Matches durationMin in CourseRequest.
    EXPECT_EQ(plan.rideMinutes, 45);
    EXPECT_EQ(plan.raceLaps, 2);
    EXPECT_EQ(plan.raceFormat, RaceFormat::road);
    EXPECT_TRUE(plan.powerUps);
    // Just the text of the identifier is checked, not that a catalogue holds a workout by that
    // name.
    EXPECT_EQ(plan.workoutID, "ss-30");
    EXPECT_FALSE(plan.custom);
    EXPECT_TRUE(plan.company);
    // The bias is a shift, so its neutral value is 0 and not 1.
    EXPECT_EQ(plan.workoutBias, 0);
    EXPECT_TRUE(plan.freeSprints);
    // Absent means no cap. A cap of 0 would be one that every heart rate exceeds.
    EXPECT_EQ(plan.hrCap, std::nullopt);
}

// Rider profile and rewards.

TEST(Defaults, RiderProfile) {
    const RiderProfile profile;
    EXPECT_EQ(profile.name, "");
    // FTP and weight together give a rider of 250 / 78, about 3.2 W/kg. Changing either one moves
    // that ratio.
    EXPECT_EQ(profile.ftp, 250);     // W
    EXPECT_EQ(profile.weightKg, 78); // kg
    EXPECT_EQ(profile.maxHR, 185);   // beats a minute
    // Age and gender have no default, so anything that sorts riders by them must cope with a rider
    // who gave neither.
    EXPECT_EQ(profile.birthYear, std::nullopt);
    EXPECT_EQ(profile.gender, std::nullopt);
}

TEST(Defaults, AppSettings) {
    const AppSettings settings;
    EXPECT_EQ(settings.units, Units::metric);
    // Voice is off but its volume is already 0.9, so switching it on is enough to hear it.
    EXPECT_FALSE(settings.voiceEnabled);
    EXPECT_EQ(settings.voiceVolume, 0.9);
    EXPECT_TRUE(settings.aiBanter);
    EXPECT_EQ(settings.chat, ChatFrequency::normal);
    // Two hundredths a step: five steps make 0.1, a tenth.
    EXPECT_EQ(settings.biasStep, 0.02);
    EXPECT_TRUE(settings.autoPause);
    EXPECT_FALSE(settings.demoBike);
    // 180 W is 72 percent of the default FTP of 250, so the demo rides below threshold for a rider
    // at the defaults.
    EXPECT_EQ(settings.demoPower, 180); // W
    EXPECT_TRUE(settings.demoFollowsTargets);
    EXPECT_TRUE(settings.soundtrack);
    EXPECT_EQ(settings.musicVolume, 0.55);
    EXPECT_TRUE(settings.tempoFollowsCadence);
    // The upload switches don't share a default: Strava starts off, while Intervals and
    // TrainingPeaks start on at the end of the list.
    EXPECT_FALSE(settings.stravaAutoUpload);
    EXPECT_TRUE(settings.saveRideShots);
    EXPECT_EQ(settings.music, MusicSource::soundtrack);
    // Compared with what the function recommends and not with a literal, so the check doesn't tie
    // the default to one level of quality.
    EXPECT_EQ(settings.graphics, graphicsQuality::recommended());
    EXPECT_TRUE(settings.graphicsAutomatic);
    EXPECT_TRUE(settings.dayCycle);
    EXPECT_TRUE(settings.mapKit);
    EXPECT_TRUE(settings.healthAutoSave);
    EXPECT_TRUE(settings.intervalsAutoUpload);
    EXPECT_TRUE(settings.trainingPeaksAutoUpload);
}

TEST(Defaults, RideSetup) {
    const RideSetup setup;
    CourseRequest request;
    // The plan has to be added by hand because CourseRequest starts without one. The comparison
    // then covers the whole request, its seed included.
    request.solo = SoloPlan{}; // a request at its defaults carrying a plan at its defaults
    EXPECT_EQ(setup.request, request);
    // Collects the ids in the order of the roster. The vectors are compared by position, so the
    // default opponents must be the whole roster in that same order.
    std::vector<std::string> roster;
    for (const auto& bot : BotProfile::roster())
        roster.push_back(bot.id);
    EXPECT_EQ(setup.opponentIDs, roster);
    EXPECT_EQ(setup.difficulty, Difficulty::matched);
    EXPECT_EQ(setup.scenery,
              (SceneryChoice{WorldChoice::automatic, TimeChoice::automatic, WeatherChoice::automatic}));
}

TEST(Defaults, RideRewards) {
    const RideRewards rewards;
    // Levels count from 1. With before and after equal, rewards nobody has filled in don't report
    // a new level.
    EXPECT_EQ(rewards.levelBefore, 1);
    EXPECT_EQ(rewards.levelAfter, 1);
    EXPECT_TRUE(rewards.lines.empty());
    EXPECT_TRUE(rewards.badges.empty());
    EXPECT_TRUE(rewards.unlocked.empty());
    EXPECT_FALSE(rewards.challengeDone);
    EXPECT_FALSE(rewards.courseRecord);
}

TEST(Defaults, IntervalScore) {
    const IntervalScore score;
    // A braced list must be of one type, so just the members that share it are looped over. The
    // others follow one by one.
    for (const auto& real : {score.avgCadence, score.avgHR, score.avgPower, score.cadenceOn, score.endedAt,
                             score.peakPower, score.seconds, score.target})
        EXPECT_EQ(real, std::nullopt);
    EXPECT_EQ(score.cadenceTarget, std::nullopt);
    EXPECT_EQ(score.free, std::nullopt);
    EXPECT_EQ(score.label, std::nullopt);
}

TEST(Defaults, JerseyCatalogue) {
    const JerseyCatalogue catalogue;
    // Without a folder there is nowhere to read designs from, so the list is empty and that isn't
    // an error.
    EXPECT_EQ(catalogue.folder(), std::nullopt);
    EXPECT_TRUE(catalogue.designs().empty());
    const JerseyDesign design;
    EXPECT_EQ(design.art, std::nullopt);
    EXPECT_EQ(design.tint, std::nullopt);
    EXPECT_EQ(JerseyCatalogue::maxDesigns, 128u);
    EXPECT_EQ(JerseyCatalogue::nameLimit, 24u);
    EXPECT_EQ(JerseyPattern::solid().rawValue(), "solid");
}

TEST(Defaults, SegmentResult) {
    const SegmentResult result;
    // Leader and previous best may each be missing, for instance on a first ride. A time of 0
    // would be unbeatable, so absence is the default.
    EXPECT_EQ(result.leaderName, std::nullopt);
    EXPECT_EQ(result.leaderTime, std::nullopt);
    EXPECT_EQ(result.previousBest, std::nullopt);
}

// Multiplayer events and race rules.

TEST(Defaults, RaceInviteAndLinkParts) {
    const RaceInvite invite;
    EXPECT_EQ(invite.download, std::nullopt);
    EXPECT_EQ(invite.mapID, std::nullopt);
    EXPECT_EQ(invite.waitFor, std::nullopt);
    EXPECT_EQ(invite.laps, 0);
    // A nonce of 0 with 0 laps is what an unfilled invite looks like. EventSpec starts its nonce
    // at 0 as well.
    EXPECT_EQ(invite.nonce, 0u);
    const RaceLink::Parts parts;
    EXPECT_EQ(parts.download, std::nullopt);
    EXPECT_EQ(parts.mapID, std::nullopt);
    // The code is an empty string while the other parts are absent, so a link without a code has
    // to be found by emptiness.
    EXPECT_EQ(parts.code, "");
}

TEST(Defaults, RaceLogTellingAndHeadToHead) {
    EXPECT_TRUE(RaceLog{}.seconds.empty());
    const RaceLog::Second second;
    // No rider ahead is absent, while a gap of 0 would mean level with one.
    EXPECT_EQ(second.gapAhead, std::nullopt);
    EXPECT_EQ(second.t, 0);
    EXPECT_FALSE(second.drafting || second.front);
    const RaceStory::Telling telling;
    EXPECT_EQ(telling.tip, std::nullopt);
    EXPECT_TRUE(telling.lines.empty());
    const HeadToHead record;
    EXPECT_EQ(record.wins, 0);
    EXPECT_EQ(record.losses, 0);
}

TEST(Defaults, RacingRecordCardAndEntrants) {
    const RacingRecord record;
    EXPECT_TRUE(record.points.empty());
    EXPECT_TRUE(record.promoted.empty());
    // The card leaves each power figure open on its own, as a rider may have a figure for 5 and
    // none for 20, or watts without a figure for each kilogram.
    const CategoryStatus card;
    EXPECT_EQ(card.next, std::nullopt);
    EXPECT_EQ(card.watts20, std::nullopt);
    EXPECT_EQ(card.watts5, std::nullopt);
    EXPECT_EQ(card.wkg20, std::nullopt);
    EXPECT_EQ(card.wkg5, std::nullopt);
    const RaceEntrants entrants;
    EXPECT_TRUE(entrants.seen.empty());
    EXPECT_TRUE(entrants.waiting.empty());
    EXPECT_EQ(entrants.race, 0u);
    // The count is a member apart from the waiting list, so both are checked. Code that fills one
    // has to keep the other in step.
    EXPECT_EQ(entrants.waitingCount, 0);
    EXPECT_EQ(CategoryLadder::promotionXP, 200);
    EXPECT_EQ(RaceEntrants::maxWaiting, 512);
}

TEST(Defaults, EntrantAndStanding) {
    const Entrant entrant;
    // An entrant counts as genuine until something says otherwise, so the check that clears the
    // flag has to run; leaving it out lets the entrant stand.
    EXPECT_TRUE(entrant.genuine);
    EXPECT_EQ(entrant.ageBand, std::nullopt);
    EXPECT_EQ(entrant.gender, std::nullopt);
    EXPECT_EQ(entrant.host, std::nullopt);
    const Standing standing;
    EXPECT_EQ(standing.ageBand, std::nullopt);
    EXPECT_EQ(standing.eliminatedOnLap, std::nullopt);
    EXPECT_EQ(standing.gender, std::nullopt);
    EXPECT_EQ(standing.host, std::nullopt);
    EXPECT_EQ(standing.note, std::nullopt);
    // No time instead of 0, which would sort ahead of every real finish.
    EXPECT_EQ(standing.time, std::nullopt);
}

TEST(Defaults, EventSpec) {
    const EventSpec event;
    EXPECT_EQ(event.category, std::nullopt);
    EXPECT_EQ(event.heatOf, std::nullopt);
    EXPECT_EQ(event.mapWad, std::nullopt);
    EXPECT_EQ(event.series, std::nullopt);
    EXPECT_EQ(event.special, std::nullopt);
    EXPECT_EQ(event.stage, std::nullopt);
    EXPECT_EQ(event.startedEarly, std::nullopt);
    EXPECT_EQ(event.waitFor, std::nullopt);
    EXPECT_EQ(event.workout, std::nullopt);
    EXPECT_EQ(event.worlds, std::nullopt);
    // An event is open unless marked private, and each link to a series, a stage or a map is
    // absent, so a bare event stands by itself.
    EXPECT_FALSE(event.isPrivate);
    EXPECT_EQ(event.minutes, 0);
    EXPECT_EQ(event.nonce, 0u);
}

TEST(Defaults, SpecialEvent) {
    const SpecialEvent special;
    EXPECT_EQ(special.km, std::nullopt);
    EXPECT_EQ(special.link, std::nullopt);
    EXPECT_EQ(special.workout, std::nullopt);
    EXPECT_EQ(SpecialEvent::Tag{}.link, std::nullopt);
    // One nullopt for each member by position. The expected value is written out so that it
    // doesn't come from the defaults under test.
    EXPECT_EQ(SpecialEvent::Raw{}, (SpecialEvent::Raw{std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                      std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                      std::nullopt, std::nullopt, std::nullopt}));
}

TEST(Defaults, RatingBookTallyAndWitness) {
    const RatingBook book;
    // A single rider may hold 200 of the 4,000 entries, so twenty riders at their maximum fill the
    // book.
    EXPECT_EQ(book.maxEntries, 4'000);
    EXPECT_EQ(book.maxPerRider, 200);
    // The same 20 bits as powBits in PeerNode::Config and in the options of the bot engine.
    EXPECT_EQ(book.workBits, 20);
    EXPECT_EQ(book.count(), 0); // slots, and so perRider, empty
    EXPECT_TRUE(book.entries().empty());

    const RatingTally::Figures figures;
    EXPECT_EQ(figures.stars, (std::array<std::int64_t, 5>{0, 0, 0, 0, 0}));
    EXPECT_EQ(figures.count, 0);
    EXPECT_EQ(figures.rides, 0);
    EXPECT_EQ(figures.starWeight, 0);
    EXPECT_EQ(figures.weight, 0);
    const RatingTally::MapFigures map;
    // The five stars come fourth, after three of the plain numbers and before the last, because
    // the braces follow the order of declaration.
    EXPECT_EQ(map.all, (RatingTally::Figures{0, 0, 0, {0, 0, 0, 0, 0}, 0}));
    EXPECT_TRUE(map.routes.empty());

    EXPECT_TRUE(RatingWitness{}.keys.empty());
    // Absent keeps "not known" apart from an answer to whether the rider is a bot.
    EXPECT_EQ(RatingWitness::Seen{}.bot, std::nullopt);
}

TEST(Defaults, ModerationAndWorlds) {
    const ModerationBook book;
    EXPECT_TRUE(book.hiddenByMe.empty());
    EXPECT_TRUE(book.reports().empty());
    // The shared hide list may be missing altogether, whereas the rider's own hidden entries are a
    // list that is simply empty.
    EXPECT_EQ(book.hideList, std::nullopt);
    EXPECT_TRUE(WorldsWitness{}.winners().empty());
    EXPECT_EQ(WornTitles{}.neon, std::nullopt);
}

// Ledger.

TEST(Defaults, LedgerSurveyAndServerStatus) {
    const LedgerSurvey survey;
    // The book inside the survey comes with the usual limit of 2,000, the same as a TallyBook made
    // by itself, and holds nothing.
    EXPECT_EQ(survey.trusted.maxRecords, 2'000);
    EXPECT_EQ(survey.trusted.count(), 0);
    EXPECT_TRUE(survey.attests.empty());
    EXPECT_TRUE(survey.byTopic.empty());
    EXPECT_TRUE(survey.days.empty());
    EXPECT_EQ(survey.bytes, 0);
    // Zero forged records says little by itself, because a survey that hasn't read anything
    // reports the same. Read it beside the number of records.
    EXPECT_EQ(survey.forged, 0);
    EXPECT_EQ(survey.records, 0);
    EXPECT_EQ(survey.writers, 0);
    const LedgerSurvey::Link link;
    EXPECT_EQ(link.prev, std::nullopt);
    EXPECT_EQ(link.problem, std::nullopt);

    const LedgerServer::Status status;
    EXPECT_TRUE(status.agreedBy.empty());
    EXPECT_TRUE(status.disagreedBy.empty());
    EXPECT_EQ(status.lastDay, std::nullopt);
    // The absence of a last run is what tells "hasn't run" from a run that found nothing, since
    // lastRecords and lastTallies are 0 in both cases.
    EXPECT_EQ(status.lastRun, std::nullopt);
    EXPECT_EQ(status.problem, std::nullopt);
    EXPECT_FALSE(status.settling);
    EXPECT_FALSE(status.trusted);
    EXPECT_FALSE(status.working);
    EXPECT_EQ(status.agreed, 0);
    EXPECT_EQ(status.attested, 0);
    EXPECT_EQ(status.lastRecords, 0);
    EXPECT_EQ(status.lastTallies, 0);
}

TEST(Defaults, LedgerRecordsAndBooks) {
    const RiddenSummary summary;
    // The format name and the version are filled in from the start, so a summary built field by
    // field already says what it is. The day, the issue time and the signer are still open.
    EXPECT_EQ(summary.format, "rovan-ridden");
    EXPECT_EQ(summary.version, 1);
    EXPECT_TRUE(summary.maps.empty());
    EXPECT_EQ(summary.day, std::nullopt);
    EXPECT_EQ(summary.issued, std::nullopt);
    EXPECT_EQ(summary.signer, std::nullopt);
    EXPECT_FALSE(summary.attested);

    const TallyBook book;
    EXPECT_EQ(book.maxRecords, 2'000);
    EXPECT_EQ(book.count(), 0); // held: empty
    EXPECT_TRUE(CourseLog{}.entries().empty());
    // Unsigned here while the limit of the TallyBook above is signed, though both are 2,000.
    // Comparing them directly would mix the two.
    EXPECT_EQ(CourseLog::maxEntries, 2'000u);
    EXPECT_EQ(DayTally{}.prev, std::nullopt);
    EXPECT_EQ(MapTally{}.ratings, std::nullopt);
    EXPECT_EQ(RiddenMsg{}.pow, std::nullopt);
    const TallyDuty::Work work;
    EXPECT_TRUE(work.attested.empty());
    EXPECT_TRUE(work.counts.empty());
    EXPECT_TRUE(work.records.empty());
    // No day has been tallied yet, which an empty list of records alone couldn't show.
    EXPECT_EQ(work.tallied, std::nullopt);
    EXPECT_EQ(LedgerRules::outboxResults, 2'000);
    EXPECT_EQ(TallyDuty::attestWithin, 7);
}

// Bots.

TEST(Defaults, BotProfile) {
    const BotProfile profile;
    // Each speech service has its own voice name, all set from the start, so a profile can speak
    // whichever one is used. The names aren't interchangeable.
    EXPECT_EQ(profile.elevenVoice, "George");
    EXPECT_EQ(profile.kokoroSpeed, 1);
    EXPECT_EQ(profile.kokoroVoice, "af_heart");
    EXPECT_EQ(profile.openAIVoice, "alloy");
    // The same plain pattern as MapSkin starts with, so a bot with no kit and a skin with no
    // pattern agree.
    EXPECT_EQ(profile.pattern, JerseyPattern::solid());
    EXPECT_TRUE(profile.attach.empty());
    EXPECT_TRUE(profile.lines.empty());
    EXPECT_EQ(profile.openAIStyle, "");
    EXPECT_EQ(profile.hides, std::nullopt);
    EXPECT_EQ(profile.jerseyTexture, std::nullopt);
    EXPECT_EQ(profile.jerseyTint, std::nullopt);
    EXPECT_EQ(profile.kit, std::nullopt);
    EXPECT_EQ(profile.leadsOut, std::nullopt);
    EXPECT_EQ(profile.team, std::nullopt);
}

TEST(Defaults, FleetSettings) {
    // Must come before the settings are made: their list of maps is taken from the library at that
    // moment, and without the packs it would have nothing to list.
    rovantest::loadFixturePacks(); // the multiplayer maps
    const FleetSettings fleet;
    EXPECT_EQ(fleet.count, 24);
    EXPECT_EQ(fleet.maps, MapLibrary::multiplayerIDs());
    // Read as shares the weights add up to 12, so with 24 bots a weight of 2 stands for 4 of them
    // and a weight of 1 for 2. Map equality also fails on an extra archetype.
    EXPECT_EQ(fleet.mix, (std::map<std::string, double>{{"climber", 2},
                                                        {"sprinter", 2},
                                                        {"rouleur", 2},
                                                        {"puncheur", 2},
                                                        {"time-trialist", 1},
                                                        {"all-rounder", 2},
                                                        {"pace", 1}}));
    EXPECT_EQ(FleetSettings::defaultMix(), fleet.mix);
    EXPECT_EQ(fleet.network, "rovan-test-2");
    EXPECT_TRUE(fleet.racing);
    EXPECT_EQ(fleet.turnout, 0.7);
    EXPECT_TRUE(fleet.useLAN);
    EXPECT_EQ(fleet.wkgHigh, 4.2);
    EXPECT_EQ(fleet.wkgLow, 2);
    // These settings are absent and not off, so a fleet can tell "not said" from a choice of none.
    // A womenShare of 0, for example, would be a real request.
    EXPECT_EQ(fleet.ageHigh, std::nullopt);
    EXPECT_EQ(fleet.ageLow, std::nullopt);
    EXPECT_EQ(fleet.evenCategories, std::nullopt);
    EXPECT_EQ(fleet.fillMax, std::nullopt);
    EXPECT_EQ(fleet.fillRaces, std::nullopt);
    EXPECT_EQ(fleet.womenShare, std::nullopt);
    // The local network is on and the DHT off, where PeerNode::Config has both on. A node built
    // from a fleet's settings must carry these over.
    EXPECT_FALSE(fleet.useDHT);
}

TEST(Defaults, BotEngine) {
    const NetBotEngine::Options options;
    EXPECT_FALSE(options.fill.isOn());
    EXPECT_EQ(options.powBits, 20);
    EXPECT_TRUE(options.fillSeeds.empty());
    EXPECT_TRUE(options.spare.empty());
    // Unset hooks test as false, so the engine falls back to what it does by itself.
    EXPECT_FALSE(options.makeNode);
    EXPECT_FALSE(options.watch);
    EXPECT_FALSE(options.manual);
    // No clock and no calendar of its own: the engine takes the system's wall clock and the
    // calendar's slots around a date.
    EXPECT_FALSE(options.wall);
    EXPECT_FALSE(options.events);

    // Loaded again because a test may run alone or before the one above, and can't count on what
    // that one left behind.
    rovantest::loadFixturePacks();
    // Declared ahead of the engine, and so destroyed after it. The folder still exists while the
    // engine shuts down.
    const rovantest::TempDir dir("rovan-defaults-bots-");
    NetBotEngine::Options made;
    made.directory = dir.path;
    made.manual = true;
    // Making an engine doesn't start it: it is stopped, with no bots and no hubs. Starting is a
    // separate step.
    const auto engine = NetBotEngine::make(made);
    EXPECT_EQ(engine->state(), BotEngine::State::stopped());
    EXPECT_TRUE(engine->statuses().empty());
    EXPECT_TRUE(engine->hubs().empty());
}

TEST(Defaults, BotRidersAndBrains) {
    const LapRider rider;
    // -1 marks "no line yet", as 0 would be the first one. The distances and the lap do start at
    // 0.
    EXPECT_EQ(rider.line, -1);
    EXPECT_TRUE(rider.alt.empty());
    EXPECT_EQ(rider.distance, 0);
    EXPECT_EQ(rider.lane, 0);
    EXPECT_EQ(rider.lap, 0);
    EXPECT_EQ(rider.s, 0);
    EXPECT_EQ(rider.speed, 0);

    const BunchLayout::Rider bunch;
    EXPECT_TRUE(bunch.follows);
    EXPECT_FALSE(bunch.fixed);

    const RacePlan plan;
    EXPECT_EQ(plan.tactic, RaceTactic::sitIn);
    EXPECT_EQ(plan.scale, 1);
    EXPECT_TRUE(plan.sitIn);
    // With neither a cap nor a floor the plan puts no bounds on the effort. A cap of 0 would stop
    // the rider.
    EXPECT_EQ(plan.cap, std::nullopt);
    EXPECT_EQ(plan.floor, std::nullopt);
    EXPECT_FALSE(plan.outOfWheel);

    // Middling traits and a fixed last argument, so the brain made here is the same on each run.
    // It starts out sitting in, like the bare RacePlan above.
    const RaceBrain brain(BotStyle::rouleur, BotTraits(0.5, 0.5, 0.5, 0.5, 0.5, 0.5), 1);
    EXPECT_EQ(brain.tactic(), RaceTactic::sitIn);
    EXPECT_TRUE(brain.marked.empty());
    const RaceBrain::Situation situation;
    // Not knowing the way to the line differs from being on it, which 0 would say. The same goes
    // for the gap to the wheel ahead.
    EXPECT_EQ(situation.toLapLine, std::nullopt);
    EXPECT_EQ(situation.wheelGap, std::nullopt);
    EXPECT_FALSE(situation.onSprint);
    EXPECT_EQ(situation.climbDone, 0);
    EXPECT_EQ(situation.climbLength, 0);
    EXPECT_EQ(situation.grade, 0);
    EXPECT_EQ(situation.lapsLeft, 0);
    const RaceRead::Rider read;
    EXPECT_FALSE(read.isPerson);
    EXPECT_FALSE(read.sprinting);

    const BotBrain pacing(BotStyle::rouleur, 250, 1, 1);
    // No attack is under way, nothing is spent and the first look is due at time 0, so a new brain
    // can decide at once.
    EXPECT_EQ(pacing.attack, std::nullopt);
    EXPECT_FALSE(pacing.cracked);
    EXPECT_EQ(pacing.nextLook, 0);
    EXPECT_EQ(pacing.spent, 0);
    const BotSituation bot;
    // Absent outside a race or a workout, so a ride without an end isn't taken for one that is 0 m
    // from its finish.
    EXPECT_EQ(bot.toFinish, std::nullopt);
    EXPECT_EQ(bot.workoutPct, std::nullopt);
    EXPECT_FALSE(bot.group || bot.onSprint || bot.racing);
    EXPECT_EQ(bot.climbDone, 0);
    EXPECT_EQ(bot.climbLength, 0);
    EXPECT_EQ(bot.grade, 0);
    EXPECT_EQ(bot.t, 0);
}

TEST(Defaults, BotRecordsStatusAndFields) {
    const BotRecord record;
    EXPECT_EQ(record.cast, std::nullopt);
    EXPECT_EQ(record.gender, std::nullopt);
    EXPECT_EQ(record.profile, std::nullopt);
    EXPECT_TRUE(BotRoster{}.bots.empty());
    const BotStatus status;
    // The status repeats what may be missing from the record, and adds the event, the place and
    // the tactic, which a bot out of a race doesn't have.
    EXPECT_EQ(status.ageBand, std::nullopt);
    EXPECT_EQ(status.archetype, std::nullopt);
    EXPECT_EQ(status.event, std::nullopt);
    EXPECT_EQ(status.gender, std::nullopt);
    EXPECT_EQ(status.place, std::nullopt);
    EXPECT_EQ(status.tactic, std::nullopt);
    EXPECT_FALSE(status.fill);

    const FieldFill::PenRider pen;
    // PenRider and FieldRider both carry a cast and a slot, and both start without them, so moving
    // a rider from the pen to the field loses no default.
    EXPECT_EQ(pen.cast, std::nullopt);
    EXPECT_EQ(pen.slot, std::nullopt);
    const FieldRider field;
    EXPECT_EQ(field.cast, std::nullopt);
    EXPECT_EQ(field.slot, std::nullopt);
    EXPECT_FALSE(field.finished);
    EXPECT_FALSE(field.sprinting);
    EXPECT_EQ(field.across, 0);
    EXPECT_EQ(field.progress, 0);
    // The same 24 as the default count of a fleet. They are separate values, and changing one
    // doesn't change the other.
    EXPECT_EQ(FieldFill::serverField, 24);

    const RaceSim::Person person;
    // Lighter than the 78 kg of a RiderProfile, so results simulated with this default don't match
    // those of a rider at the app's defaults.
    EXPECT_EQ(person.massKg, 72); // kg
    EXPECT_EQ(person.sprintFrom, 200);
    const RaceSim::Finisher finisher;
    EXPECT_EQ(finisher.archetype, std::nullopt);
    // No time until the rider finishes, as in Standing.
    EXPECT_EQ(finisher.time, std::nullopt);
    EXPECT_EQ(ScriptedTrace{}.step, 10);
}

// Training plans and fitness.
TEST(Defaults, TrainingRideAndLoad) {
    const TrainingRide ride;
    EXPECT_EQ(ride.courseKey, std::nullopt);
    EXPECT_EQ(ride.id, std::nullopt);
    EXPECT_EQ(ride.workoutID, std::nullopt);
    // A ride counts as neither heart-based nor a race until marked, and its length and minutes are
    // 0, so an unfilled ride adds no distance or time to a sum.
    EXPECT_FALSE(ride.heartBased);
    EXPECT_FALSE(ride.isRace);
    EXPECT_EQ(ride.distance, 0);
    EXPECT_EQ(ride.minutes, 0);
    const TrainingLoad load;
    // Fitness and fatigue start level at 0, so the difference between them is 0 as well.
    EXPECT_EQ(load.fatigue, 0);
    EXPECT_EQ(load.fitness, 0);
    EXPECT_EQ(load.week, 0);
}

TEST(Defaults, PlanModelAndEnrolment) {
    const TrainingPlan plan;
    EXPECT_EQ(plan.origin, TrainingPlan::Origin::library);
    EXPECT_EQ(plan.note, std::nullopt);
    EXPECT_EQ(plan.order, std::nullopt);
    const PlanWeek week;
    EXPECT_EQ(week.note, std::nullopt);
    const PlanSessionSpec spec;
    // A session in a plan may leave its day, length and workout open. Absent minutes let the
    // schedule decide, where 0 would ask for no riding.
    EXPECT_EQ(spec.day, std::nullopt);
    EXPECT_EQ(spec.minutes, std::nullopt);
    EXPECT_EQ(spec.note, std::nullopt);
    EXPECT_EQ(spec.workout, std::nullopt);
    const PlanEnrolment enrolment;
    EXPECT_EQ(enrolment.longDay, std::nullopt);
    // Given no rides, an FTP of 250 and a null pointer, the object must still build, and it has no
    // date on which the FTP was set.
    const RideFitness fitness({}, 250, nullptr);
    EXPECT_EQ(fitness.ftpSetOn(), std::nullopt);
}

TEST(Defaults, PlanFileAndCatalogue) {
    EXPECT_EQ(PlanFile::mostWeeks, 24);
    const PlanCatalog::Folder folder;
    EXPECT_TRUE(folder.plans.empty());
    EXPECT_TRUE(folder.problems.empty());
}

TEST(Defaults, PlanSchedule) {
    const PlanDay day;
    // Two things can be missing: the session of a rest day, and the one that was pushed aside. An
    // empty day has neither.
    EXPECT_EQ(day.displaced, std::nullopt);
    EXPECT_EQ(day.session, std::nullopt);
    const PlanScheduleWeek week;
    EXPECT_EQ(week.note, std::nullopt);
    const PlanSession session;
    EXPECT_TRUE(session.adaptations.empty());
    EXPECT_EQ(session.note, std::nullopt);
    EXPECT_EQ(session.race, std::nullopt);
    EXPECT_EQ(session.workout, std::nullopt);
    // As with SoloPlan::workoutBias, 0 leaves the targets as written.
    EXPECT_EQ(session.bias, 0);
}

TEST(Defaults, PowerCurvePointEffortAndRideBests) {
    // A point on the curve need not belong to a known ride, so a link back to the ride has to
    // check for the id first.
    EXPECT_EQ(PowerCurve::Point{}.rideID, std::nullopt);
    EXPECT_EQ(IntervalAccuracy::Effort{}.deviation, std::nullopt);
    const RideBests bests;
    EXPECT_EQ(bests.id, std::nullopt);
    EXPECT_TRUE(bests.bests.empty());
}

TEST(Defaults, FTPRideFact) {
    // Present just for rides that give an estimate from a ramp, so an ordinary ride isn't read as
    // a ramp test with a result of 0.
    EXPECT_EQ(FTPRideFact{}.rampEstimate, std::nullopt);
}

TEST(Defaults, TrainingPeaksUploaded) {
    const TrainingPeaks::Uploaded uploaded;
    // An upload may end without an identifier, and duplicate starts false, so the two have to be
    // read together to know what became of the ride.
    EXPECT_EQ(uploaded.workoutID, std::nullopt);
    EXPECT_FALSE(uploaded.duplicate);
}

TEST(Defaults, TrainingPeaksTokens) {
    const TrainingPeaks::Tokens tokens;
    // Who the athlete is, and the scope granted, may be missing from a set of tokens. Code that
    // shows the name needs something to show without it.
    EXPECT_EQ(tokens.athleteID, std::nullopt);
    EXPECT_EQ(tokens.athleteName, std::nullopt);
    EXPECT_EQ(tokens.scope, std::nullopt);
}
