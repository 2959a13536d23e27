// A theme's build photographs (shading.build): what they read as, each refusal's path and message,
// and the warnings for keys nobody reads.
#include "RovanCore/Maps/MapTheme.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace rovancore;

namespace {

// An empty photos has two meanings: the read was refused, or there was no build to read. Only
// outcome tells them apart.
struct Read {
    std::string outcome; // "ok" or the error's "path: message"
    std::optional<BuildPhotos> photos;
    std::vector<MapIssue> issues;
    std::vector<std::string> unread; // keys of the shading object the reader left
};

// The issues list is passed in and filled as the read goes, so warnings added before a throw would
// still be seen. The unread keys are taken after the try, on success and refusal alike. Starting
// the path at "shading" gives messages their "shading.build" prefix.
Read readShading(const std::string& json) {
    const JSONValue value = JSONValue::parse(json);
    JSONFields fields(value, "shading");
    Read read;
    try {
        read.photos = MapTheme::readBuildPhotos(fields, read.issues);
        read.outcome = "ok";
    } catch (const MapDecodeError& error) {
        read.outcome = error.what();
    }
    read.unread = fields.unknownKeys();
    return read;
}

// Takes the inside of the build object without its braces, so build("") gives {"build":{}}, an
// object that is present but empty.
std::string build(const std::string& members) {
    return R"({"build":{)" + members + "}}";
}

// Starts with the closing quotation mark: each row supplies the path, the opening mark and the
// refused name, then appends this.
const std::string notATexture = "\u201D isn't a texture: a .png in textures/, or one of Rovan's own (base:)";

} // namespace

// "photos" is the one required member, and null counts as missing for it, while a null "materials"
// is accepted. The first refusal ends the read. In the row with slate's tile at 99 and brick's at
// 0, brick is checked first by key order, so its message is the one reported though slate is
// written first.
TEST(MapThemeShading, Messages) {
    const struct {
        std::string json;
        std::string outcome;
        // Filled for refused rows too: an empty list there checks that the read left no warnings
        // behind before it threw.
        std::vector<MapIssue> issues;
    } cases[] = {
        {R"({})", "ok", {}},
        {R"({"build":null})", "ok", {}},
        {R"({"build":3})", "shading.build: expected an object { \u2026 }, found a number", {}},
        {build(""), "shading.build.photos: is needed: the atlas of the materials' photographs", {}},
        {build(R"("photos":null)"),
         "shading.build.photos: is needed: the atlas of the materials' photographs",
         {}},
        // The atlas names: a package picture's name, or any base: name taken as written.
        {build(R"("photos":"walls.png","normals":"walls-n.png")"), "ok", {}},
        {build(R"("photos":"base:walls")"), "ok", {}},
        {build(R"("photos":"base:../x.png")"), "ok", {}},
        {build(R"("photos":"walls.jpg")"), "shading.build.photos: \u201Cwalls.jpg" + notATexture, {}},
        {build(R"("photos":"walls")"), "shading.build.photos: \u201Cwalls" + notATexture, {}},
        {build(R"("photos":"Walls.png")"), "shading.build.photos: \u201CWalls.png" + notATexture, {}},
        {build(R"("photos":"../walls.png")"), "shading.build.photos: \u201C../walls.png" + notATexture, {}},
        {build(R"("photos":".png")"), "shading.build.photos: \u201C.png" + notATexture, {}},
        {build(R"("photos":"walls.png","normals":"n")"), "shading.build.normals: \u201Cn" + notATexture, {}},
        {build(R"("photos":7)"), "shading.build.photos: expected a string, found a number", {}},
        // Materials: an object of building materials, in ascending order of key.
        {build(R"("photos":"w.png","materials":[])"),
         "shading.build.materials: expected an object { \u2026 }, found a list [ \u2026 ]",
         {}},
        {build(R"("photos":"w.png","materials":null)"), "ok", {}},
        {build(R"("photos":"w.png","materials":{"marble":{}})"),
         "shading.build.materials.marble: isn't a building material (brick, flint, ashlar, rubble, render, "
         "limewash, weatherboard, logs, battens, adobe, pantile, slate, shingle, stone-slab, plain-tile, "
         "screed)",
         {}},
        {build(R"("photos":"w.png","materials":{"slate":{"tile":99},"brick":{"tile":0}})"),
         "shading.build.materials.brick.tile: 0 is outside 0.1\u201350",
         {}},
        {build(R"("photos":"w.png","materials":{"brick":{"chroma":1.5}})"),
         "shading.build.materials.brick.chroma: 1.5 is outside 0\u20131",
         {}},
        {build(R"("photos":"w.png","materials":{"brick":{"contrast":3.5}})"),
         "shading.build.materials.brick.contrast: 3.5 is outside 0\u20133",
         {}},
        {build(R"("photos":"w.png","materials":{"brick":3})"),
         "shading.build.materials.brick: expected an object { \u2026 }, found a number",
         {}},
        // Keys nobody reads are warnings, in ascending order of key, after the materials' own.
        {build(
             R"("photos":"w.png","zeta":1,"alpha":2,"materials":{"slate":{"hue":1,"bump":3},"brick":{"glow":1}})"),
         "ok",
         {MapIssue::warning("theme.json shading.build.materials.brick.glow",
                            "isn't a field of a building material's photograph; it's ignored"),
          MapIssue::warning("theme.json shading.build.materials.slate.hue",
                            "isn't a field of a building material's photograph; it's ignored"),
          MapIssue::warning("theme.json shading.build.alpha", "isn't a field of shading.build; it's ignored"),
          MapIssue::warning("theme.json shading.build.zeta",
                            "isn't a field of shading.build; it's ignored")}},
    };
    // Each row is read once and both results are checked, so a wrong message doesn't hide a wrong
    // list of warnings.
    for (const auto& c : cases) {
        const Read read = readShading(c.json);
        EXPECT_EQ(read.outcome, c.outcome) << c.json;
        EXPECT_EQ(read.issues, c.issues) << c.json;
    }
}

TEST(MapThemeShading, Values) {
    // No build, or a null one, gives no photos at all, not a BuildPhotos with empty names.
    EXPECT_EQ(readShading("{}").photos, std::nullopt);
    EXPECT_EQ(readShading(R"({"build":null})").photos, std::nullopt);

    // Names are kept exactly as written; nothing here turns them into paths.
    EXPECT_EQ(readShading(build(R"("photos":"base:walls")")).photos,
              (BuildPhotos{"base:walls", std::nullopt, {}}));
    EXPECT_EQ(readShading(build(R"("photos":"base:../x.png","normals":"base:../n.png")")).photos,
              (BuildPhotos{"base:../x.png", "base:../n.png", {}}));

    // The numbers sit on the limits to show that they are inclusive: tile at 0.1 and at 50,
    // contrast at 0, chroma at 1. Brick is left empty and slate gives only its tile, so both must
    // be completed from defaults.
    const Read read = readShading(
        R"({"build":{"photos":"w.png","normals":"n.png","materials":{"brick":{},)"
        R"("screed":{"tile":0.1,"contrast":0,"chroma":1,"bump":3},"slate":{"tile":50}}},"other":1})");
    // Stops the test on a refusal, because photos would then be empty and is dereferenced further
    // down.
    ASSERT_EQ(read.outcome, "ok");
    EXPECT_TRUE(read.issues.empty());
    EXPECT_EQ(read.unread, std::vector<std::string>{"other"}) << "the reader takes only build";
    // The four numbers are tile, contrast, chroma and bump, in that order. Slate's 50 comes from
    // the JSON and its 1, 0.5 and 1 are the defaults.
    const BuildPhotos expected{
        "w.png", "n.png", {{"brick", BuildPhoto{}}, {"screed", {0.1, 0, 1, 3}}, {"slate", {50, 1, 0.5, 1}}}};
    EXPECT_EQ(read.photos, expected);
    // Spells the defaults out as numbers. The comparison above sets brick against BuildPhoto{}, so
    // it would still pass if the default tile changed; this line wouldn't.
    EXPECT_EQ(read.photos->materials.at("brick"), (BuildPhoto{2, 1, 0.5, 1}));

    // Equal values hash alike, and the theme's shading carries its photos into its own hash.
    const MapTheme::Shading shading{expected};
    // One side is built from literals and the other from parsed JSON, so the hash has to depend on
    // the values alone. Unequal hashes for equal values would break lookups in hashed containers.
    EXPECT_EQ(std::hash<MapTheme::Shading>{}(shading),
              std::hash<MapTheme::Shading>{}(MapTheme::Shading{*read.photos}));
    // Equality has to take the photos into account, or a shading with an atlas would match a
    // default one.
    EXPECT_NE(shading, MapTheme::Shading{});
    // The two differ only in their materials, so leaving those out of the hash would make the
    // results equal. Unequal values may share a hash in general; this checks one pair that
    // doesn't.
    EXPECT_NE(std::hash<BuildPhotos>{}(expected),
              std::hash<BuildPhotos>{}(BuildPhotos{"w.png", "n.png", {}}));
}
