// Stored-property defaults of Maps's types, as the types are made with no
// arguments. Each type keeps its defaults in its own default member initialisers.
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

#include <gtest/gtest.h>

using namespace rovancore;

// Makes the map types with no arguments and compares their fields, one by one or as whole values,
// with literals written out here, so a default can't change without this file changing too. The
// size and count constants that belong to the same types are pinned beside them. The checks are
// EXPECTs, so one wrong default doesn't hide the ones after it, and the tests share no changeable
// state, so they can run in any order or alone.
TEST(Defaults, MapFile) {
    // A const object made without an initialiser does more than save typing: if the type has no
    // constructor of its own, a plain number or bool added to it without a default member
    // initialiser stops this line compiling.
    const MapFile file;
    EXPECT_EQ(file.format, 1);
    EXPECT_EQ(file.version, 1);
    EXPECT_EQ(file.blurb, "");
    EXPECT_TRUE(file.requires_.empty());
    EXPECT_EQ(file.created, std::nullopt);
    EXPECT_EQ(file.credits, std::nullopt);
    EXPECT_EQ(file.license, std::nullopt);
    EXPECT_EQ(MapFile::Author{}.key, std::nullopt);

    const MapFile::Leg leg;
    EXPECT_EQ(leg.kind, "road");
    EXPECT_EQ(leg.name, std::nullopt);
    const MapFile::Fork fork;
    EXPECT_TRUE(fork.nodes.empty());
    EXPECT_EQ(fork.name, std::nullopt);

    const MapFile::Route route;
    EXPECT_TRUE(route.racing);
    EXPECT_EQ(route.blurb, "");
    // The eight lists are joined into one check, so a failure says that some list isn't empty, not
    // which one.
    EXPECT_TRUE(route.forks.empty() && route.nodes.empty() && route.scenery.empty() &&
                route.streets.empty() && route.suits.empty() && route.time.empty() && route.weather.empty() &&
                route.wind.empty());
    // These are compared with nullopt, not with zero or an empty value: "not given" is a state of
    // its own here. startAt and startHeight below have no such state and simply begin at 0.
    EXPECT_EQ(route.box, std::nullopt);
    EXPECT_EQ(route.city, std::nullopt);
    EXPECT_EQ(route.index, std::nullopt);
    EXPECT_FALSE(route.labels);
    EXPECT_FALSE(route.multiplayer);
    EXPECT_EQ(route.startAt, 0);
    EXPECT_EQ(route.startHeight, 0);

    // The braces make a temporary just to read one field. Unlike a const variable, this form also
    // compiles when another member of the type has no initialiser.
    EXPECT_EQ(MapFile::TerrainRoughness{}.scale, 1);
    EXPECT_EQ(MapFile::Hill{}.rotation, 0);
    EXPECT_FALSE(MapFile::Islet{}.wooded);
    const MapFile::Lake lake;
    EXPECT_EQ(lake.bank, std::nullopt);
    EXPECT_EQ(lake.depth, std::nullopt);
    EXPECT_EQ(lake.name, std::nullopt);
    EXPECT_EQ(lake.shore, std::nullopt);
    EXPECT_EQ(MapFile::Landmark{}.yaw, 0);
    EXPECT_EQ(MapFile::Region{}.flavour, std::nullopt);
    EXPECT_EQ(MapFile::River{}.name, std::nullopt);
    EXPECT_EQ(MapFile::Road{}.surface, std::nullopt);
    EXPECT_EQ(MapFile::SeaRock{}.seed, 0);
    EXPECT_EQ(MapFile::Village{}.square, std::nullopt);

    // World keeps its terrain as an optional, which is unset further down, so a world with no
    // terrain is distinct from one with this empty terrain. Within Terrain, grid and roughness are
    // optional in the same way.
    const MapFile::Terrain terrain;
    EXPECT_TRUE(terrain.coasts.empty() && terrain.hills.empty() && terrain.islets.empty() &&
                terrain.lakes.empty() && terrain.rocks.empty());
    EXPECT_EQ(terrain.grid, std::nullopt);
    EXPECT_EQ(terrain.roughness, std::nullopt);
    EXPECT_EQ(terrain.snowline, std::nullopt);
    EXPECT_EQ(terrain.base, 0);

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

    const MapOffer::Raw offer;
    EXPECT_EQ(offer.id, std::nullopt);
    EXPECT_EQ(offer.indexes, std::nullopt);
    EXPECT_EQ(offer.url, std::nullopt);
    // 24 × 1,048,576. MapLimits has the same figure as packageBytes, but each is pinned by its own
    // literal, so changing one doesn't carry over to the other.
    EXPECT_EQ(MapDownload::maxBytes, 25'165'824); // 24 MiB
}

TEST(Defaults, MapZipLimits) {
    const MapZip::Limits limits;
    EXPECT_EQ(limits.fileBytes, 67'108'864); // 64 MiB
    EXPECT_EQ(limits.records, 2'048);
    EXPECT_EQ(limits.files, 512);
    EXPECT_EQ(limits.totalRawBytes, 134'217'728); // 128 MiB
    EXPECT_EQ(limits.entryBytes, 16'777'216);     // 16 MiB
    EXPECT_EQ(limits.mapJSONBytes, 4'194'304);    // 4 MiB
    // The shared constant is compared with the default-made limits, whose values were just checked
    // against literals, so both are tied to the same numbers. Going field by field lets a failure
    // name the limit that moved.
    const MapZip::Limits& standard = MapZip::Limits::standard;
    EXPECT_EQ(standard.fileBytes, limits.fileBytes);
    EXPECT_EQ(standard.records, limits.records);
    EXPECT_EQ(standard.files, limits.files);
    EXPECT_EQ(standard.totalRawBytes, limits.totalRawBytes);
    EXPECT_EQ(standard.entryBytes, limits.entryBytes);
    EXPECT_EQ(standard.mapJSONBytes, limits.mapJSONBytes);
}

TEST(Defaults, MapWadLimits) {
    // The list holds a copy of each value for the length of the loop, and both go through the same
    // literals. A failure therefore reports the same line for either; the first pass is the
    // default-made one.
    for (const MapWadLimits& limits : {MapWadLimits{}, MapWadLimits::standard}) {
        // The zip limits are nested in the package's limits and must match the defaults of
        // MapZip::Limits in the test above; a new zip default has to be entered in both places.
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
        EXPECT_EQ(limits.textureBytes, 67'108'864); // 64 MiB
        EXPECT_EQ(limits.skinBytes, 65'536);        // 64 KiB
        EXPECT_EQ(limits.castBytes, 4'194'304);     // 4 MiB
        EXPECT_EQ(limits.props, 20'000);
        EXPECT_EQ(limits.materials, 4'096);
    }
}

TEST(Defaults, MapLimits) {
    for (const MapLimits& limits : {MapLimits{}, MapLimits::standard}) {
        // Tighter than the zip limits above: 24 MiB against 64 for the package and 40 MiB against
        // 128 for the raw total. Only mapJSONBytes is the same 4 MiB in both.
        EXPECT_EQ(limits.packageBytes, 25'165'824);  // 24 MiB
        EXPECT_EQ(limits.mapJSONBytes, 4'194'304);   // 4 MiB
        EXPECT_EQ(limits.lumpBytes, 16'777'216);     // 16 MiB
        // 40 × 1,048,576. Two lumps at the full 16 MiB and a 4 MiB map JSON come to 36 MiB and
        // fit; three full lumps would be 48 MiB and wouldn't.
        EXPECT_EQ(limits.totalRawBytes, 41'943'040); // 40 MiB
        // The u suffix matches an unsigned field. EXPECT_EQ compares inside a template, where a
        // signed literal against an unsigned value can raise a sign-compare warning.
        EXPECT_EQ(limits.entries, 32u);
        EXPECT_EQ(limits.routes, 32);
        EXPECT_EQ(limits.routePoints, 20'000);
        EXPECT_EQ(limits.legs, 2'000);
        EXPECT_EQ(limits.forks, 16);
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
        // With the full 4,000 roads, 250,000 points come to 62.5 a road on average, so the two
        // limits can be reached independently.
        EXPECT_EQ(limits.roadPoints, 250'000);
        EXPECT_EQ(limits.cityBuildings, 60'000);
        EXPECT_EQ(limits.cityFeatures, 20'000);
        EXPECT_EQ(limits.cityTrees, 200'000);
        // Lap and box each have a lower and an upper bound, 2,000 to 300,000 and 200 to 200,000. A
        // change to one end must leave it on its own side of the other.
        EXPECT_EQ(limits.minLap, 2'000);
        EXPECT_EQ(limits.maxLap, 300'000);
        EXPECT_EQ(limits.minBox, 200);
        EXPECT_EQ(limits.maxBox, 200'000);
        EXPECT_EQ(limits.maxGrade, 20);
        EXPECT_EQ(limits.closeTolerance, 10);
        EXPECT_EQ(limits.forkRiseTolerance, 10);
        EXPECT_EQ(limits.loopGap, 500);
    }
}

TEST(Defaults, MapReport) {
    // A fresh report already has an empty issue list, so that list alone doesn't tell a package
    // that passed from one that was never checked.
    const MapReport report;
    // EXPECT_FALSE asks a bool for its value but an optional only whether it holds something, so
    // for an optional this means "not filled in yet".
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

    // The report above has no heights to read these from, so one is made directly. Its place
    // starts as an empty string and its gap as 0, not as optionals.
    const MapReport::Heights heights;
    EXPECT_EQ(heights.roadGapAt, "");
    EXPECT_EQ(heights.roadGap, 0);
}

TEST(Defaults, BuiltInPacksWorldAndIndex) {
    const BuiltInPacks::World world;
    EXPECT_EQ(world.thumbnail, "first");
    EXPECT_FALSE(world.automatic); // "auto"
    const BuiltInPacks::Index index;
    EXPECT_TRUE(index.calendarHome.empty());
    EXPECT_TRUE(index.calendarTour.empty());
    EXPECT_TRUE(index.worlds.empty());
}

TEST(Defaults, GroundKinds) {
    const GroundKinds kinds;
    EXPECT_TRUE(kinds.looks.empty());
    EXPECT_FALSE(kinds.none);
    const GroundKinds::Look look;
    EXPECT_TRUE(look.pictures.empty());
    EXPECT_EQ(look.blend, 8);
    EXPECT_EQ(look.bump, 1);
    EXPECT_EQ(look.contrast, 1);
    EXPECT_EQ(look.from, 44);
    EXPECT_EQ(look.patches, 30);
    // The colour is unset and tintAmount is 0 as well, so neither field brings in a tint by
    // default.
    EXPECT_EQ(look.tint, std::nullopt);
    EXPECT_EQ(look.own, 0);
    EXPECT_EQ(look.tintAmount, 0);
    const GroundKinds::Picture picture;
    EXPECT_EQ(picture.share, 1);
    EXPECT_EQ(picture.tile, 2);
    EXPECT_EQ(picture.normal, std::nullopt);
    EXPECT_EQ(GroundKinds::mostInAll, 24);
    EXPECT_EQ(GroundKinds::mostPictures, 3);
}

TEST(Defaults, GroundLayer) {
    // Fields shared by name with GroundKinds don't share defaults: blend is 5 here and 8 there,
    // from is 0 here and 44 there. Moving values between the two types must set them explicitly.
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
    EXPECT_TRUE(theme.timesOfDay.empty() && theme.weathers.empty() && theme.zones.empty() &&
                theme.plants.empty());
    EXPECT_FALSE(theme.pixelArt);
    EXPECT_EQ(theme.music, std::nullopt);
    EXPECT_EQ(theme.youWear, std::nullopt);
    // The extra parentheses are needed: braces don't protect commas from the preprocessor, which
    // would otherwise split the initialiser into several macro arguments. Comparing whole values
    // also covers every field that the type's equality looks at.
    EXPECT_EQ(theme.sky,
              (MapTheme::Sky{std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(theme.sun, (MapTheme::Sun{std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(theme.ambient, (MapTheme::Light{std::nullopt, std::nullopt}));
    EXPECT_EQ(theme.fog, (MapTheme::Fog{std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(theme.water, (MapTheme::Water{std::nullopt, std::nullopt, std::nullopt}));
    // Ground and road share one type, so a single value with all eight fields empty serves both.
    // Being a named variable, it needs no parentheses inside the macro.
    const MapTheme::Surface unset{std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                  std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    EXPECT_EQ(theme.ground, unset);
    EXPECT_EQ(theme.road, unset);
    EXPECT_EQ(theme.shading.build, std::nullopt);
    EXPECT_EQ(MapTheme::maxZones, 32u);
    EXPECT_EQ(MapTheme::maxBytes, 65'536u);

    const MapTheme::Blocks blocks;
    EXPECT_EQ(blocks.size, 4);
    EXPECT_FALSE(blocks.own);
    // For an optional, || asks whether it holds a value, not what the value is, so even a stored 0
    // would count as set and fail here.
    EXPECT_FALSE(blocks.step || blocks.side || blocks.sideTile || blocks.stone || blocks.sand || blocks.snow);
    const MapTheme::Blocks::Kind kind;
    EXPECT_FALSE(kind.side || kind.tile || kind.steep || kind.deep || kind.above);

    const MapTheme::Zone zone;
    EXPECT_EQ(zone.blend, 40);
    // A zone's look is compared with a whole MapTheme. That theme's own zone list starts empty, so
    // the nesting goes no deeper by default.
    EXPECT_EQ(zone.look, MapTheme{});
    EXPECT_FALSE(zone.gate || zone.indoors);
    const MapTheme::Indoors indoors;
    EXPECT_EQ(indoors.light, 0xB4B8BCu);
    EXPECT_EQ(indoors.strength, 1);
    EXPECT_EQ(indoors.lamps, std::nullopt);
    EXPECT_EQ(indoors.ceiling, 6);
    EXPECT_EQ(indoors.width, 14);
    EXPECT_EQ(indoors.clear, 30);
    const MapTheme::Gate gate;
    EXPECT_EQ(gate.at, MapTheme::Gate::At::start);
    EXPECT_EQ(gate.color, 0xFF6A20u);
    EXPECT_EQ(gate.accent, 0xFFC040u);
    EXPECT_EQ(gate.look, MapTheme::Gate::Look::haze);
    EXPECT_EQ(gate.radius, 6);
    // An exact comparison with a double. It holds because the default is the same double; were the
    // field a float, its nearest value to 0.7 would differ and this would fail.
    EXPECT_EQ(gate.flash, 0.7);
}

TEST(Defaults, BuildingShading) {
    EXPECT_EQ(MapTheme::Shading{}.build, std::nullopt);
    const BuildPhotos photos;
    EXPECT_EQ(photos.normals, std::nullopt);
    EXPECT_TRUE(photos.materials.empty());
    const BuildPhoto photo;
    EXPECT_EQ(photo.bump, 1);
    EXPECT_EQ(photo.chroma, 0.5);
    EXPECT_EQ(photo.contrast, 1);
    EXPECT_EQ(photo.tile, 2);
    // Not the tile checked just above: this one is a constant on the set of photos, that one a
    // field of each photo.
    EXPECT_EQ(BuildPhotos::tile, 256);
}

TEST(Defaults, MapSkin) {
    const MapSkin skin;
    // The pattern has a real default, while the colours below are unset, so a skin always has a
    // pattern even when nothing was chosen.
    EXPECT_EQ(skin.pattern, JerseyPattern::solid());
    EXPECT_TRUE(skin.attach.empty());
    // The braced list only compiles while all seven colours have the same type. A failure gives
    // the line but not which colour it was.
    for (const auto& colour :
         {skin.accent, skin.bike, skin.helmet, skin.shoes, skin.shorts, skin.skin, skin.socks})
        EXPECT_EQ(colour, std::nullopt);
    EXPECT_EQ(skin.hides, std::nullopt);
    EXPECT_EQ(skin.jerseyTexture, std::nullopt);
    EXPECT_EQ(skin.jerseyTint, std::nullopt);
    // The allowance shrinks with each coarser version: 2500, then a fifth of that, then half
    // again.
    EXPECT_EQ(MapSkin::maxAttachTriangles, 2500);
    EXPECT_EQ(MapSkin::maxAttachFarTriangles, 500);
    EXPECT_EQ(MapSkin::maxAttachDistantTriangles, 250);
}

TEST(Defaults, MapCastRider) {
    const MapCastRider rider;
    EXPECT_EQ(rider.strength, 1.0);
    EXPECT_EQ(rider.aggression, 0.5);
    EXPECT_EQ(rider.chattiness, 0.5);
    EXPECT_TRUE(rider.bio.empty());
    EXPECT_TRUE(rider.lines.empty());
    EXPECT_EQ(rider.skin, std::nullopt);
    EXPECT_EQ(MapCastRider::bioLength, 200);
}

TEST(Defaults, MapTextureBudget) {
    // The limit comes through the constructor, so 1000 is just a sample to show that it is stored.
    // What is a default here is that nothing has been used.
    const MapTextureBudget budget(1000);
    EXPECT_EQ(budget.limit, 1000);
    EXPECT_EQ(budget.used, 0);
    EXPECT_EQ(MapTextureBudget::minSide, 16);
    EXPECT_EQ(MapTextureBudget::maxSide, 1024);
    EXPECT_EQ(MapTextureBudget::groundSide, 2'048);
    EXPECT_EQ(MapTextureBudget::pictureSide, 2'048);
    EXPECT_EQ(MapTextureBudget::skyWidth, 2'048);
}

TEST(Defaults, MapGallery) {
    EXPECT_EQ(GalleryRatings{}.raw, std::nullopt);
    EXPECT_EQ(GalleryRatings::maxMaps, 4'000u);
    const MapGallery gallery;
    EXPECT_TRUE(gallery.problems.empty());
    // Two levels of absence: a gallery can have no ratings at all, or hold a GalleryRatings whose
    // raw is unset, as in the first check.
    EXPECT_EQ(gallery.ratings, std::nullopt);
    EXPECT_EQ(MapGallery::maxBytes, 4'194'304u); // 4 MiB
    EXPECT_EQ(MapGallery::maxEntries, 2'000u);
    const MapGallery::Entry entry;
    EXPECT_EQ(entry.license, std::nullopt);
    EXPECT_EQ(entry.preview, std::nullopt);
    EXPECT_EQ(entry.previous, std::nullopt);
    EXPECT_EQ(entry.reviewer, std::nullopt);
    EXPECT_EQ(MapGallery::Entry::Author{}.key, std::nullopt);
    const MapGallery::Entry::Previous previous;
    // Unset rather than 0, so a missing mean can't be mistaken for a mean of zero.
    EXPECT_EQ(previous.count, std::nullopt);
    EXPECT_EQ(previous.mean, std::nullopt);
}

TEST(Defaults, MapExport) {
    const MapExport exported;
    EXPECT_TRUE(exported.lumps.empty());
    EXPECT_TRUE(exported.notes.empty());
    EXPECT_EQ(exported.inexact, 0);
    EXPECT_EQ(MapFile::Author::rovan, (MapFile::Author{"Rovan", std::nullopt}));
    // The escape keeps the source plain ASCII; in UTF-8 the sign is the two bytes C2 A9, so the
    // constant must hold the same encoding.
    EXPECT_EQ(MapCredits::openStreetMap, "\u00a9 OpenStreetMap contributors");
}

TEST(Defaults, RaceMapDownload) {
    const RaceMapDownload::Response response;
    EXPECT_EQ(response.declaredLength, std::nullopt);
    // 64 MiB, the same as the zip's fileBytes and well above the 24 MiB of MapDownload.
    EXPECT_EQ(RaceMapDownload::maxBytes, 67'108'864);
    // Durations are converted to a common unit before comparing, so a constant given as two
    // minutes would pass too.
    EXPECT_EQ(RaceMapDownload::timeLimit, std::chrono::seconds(120));
}

TEST(Defaults, JerseyCatalogue) {
    const JerseyCatalogue catalogue;
    // With no folder the catalogue simply has no designs; asking for either is valid on a fresh
    // one.
    EXPECT_EQ(catalogue.folder(), std::nullopt);
    EXPECT_TRUE(catalogue.designs().empty());
    const JerseyDesign design;
    EXPECT_EQ(design.art, std::nullopt);
    EXPECT_EQ(design.tint, std::nullopt);
    EXPECT_EQ(JerseyCatalogue::maxDesigns, 128u);
    EXPECT_EQ(JerseyCatalogue::nameLimit, 24u);
    EXPECT_EQ(JerseyPattern::solid().rawValue(), "solid");
}
