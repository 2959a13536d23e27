// materials.json: every refusal's path and message, what a file reads as, the writer's exact text
// and its round trip, and the shared vocabulary (looks, tints, colour codes, material lookup).
#include "RovanCore/Models/ModelMaterials.hpp"
#include "RovanJSON/JSON.hpp"
#include "tests/Common/TestBytes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace rovancore;

namespace {

using Material = ModelMaterials::Material;
using Projection = ModelMaterials::Projection;

// "ok", or the error's "path: message".
std::string materialsOutcome(std::string_view json) {
    // What was read is thrown away, as only the outcome matters here. Faults in the JSON itself
    // arrive as the same error type, with a line and column in place of a path; any other
    // exception escapes and fails the test.
    try {
        ModelMaterials::read(json);
        return "ok";
    } catch (const MapDecodeError& error) {
        return error.what();
    }
}

// One material's members in a file of its own, under the key "a".
std::string one(const std::string& members) {
    // The members begin at column 20 of the file, which the columns expected in the refusals
    // depend on.
    return R"({"materials":{"a":{)" + members + "}}}";
}

// `count` empty materials, padded with spaces to `bytes` when that is given.
std::string file(std::size_t count, std::size_t bytes = 0) {
    // The names are m0, m1 and so on, so they are all different and a count of them is exact.
    std::string out = R"({"materials":{)";
    for (std::size_t i = 0; i < count; ++i)
        out += (i ? ",\"m" : "\"m") + std::to_string(i) + "\":{}";
    out += "}}";
    // The spaces go after the last brace, where JSON allows them, so the size changes and the
    // content doesn't. A text already longer than `bytes` is left as it is.
    if (out.size() < bytes) out.append(bytes - out.size(), ' ');
    return out;
}

// Picks the overload that reads text; the round trip below uses the one that reads bytes.
ModelMaterials readText(std::string_view text) {
    return ModelMaterials::read(text);
}

using rovantest::text;

// These endings are shared by many expected messages, so a change of wording in the reader needs
// one change here. They are compared whole, punctuation included.
const std::string inMaterial = "isn't a field of a material";
const std::string projected = "goes with \"project\": \"box\" (a texture laid on by projection)";
// Starts with a space because the name of the key comes straight before it, as in "rotate" +
// worldOnly.
const std::string worldOnly =
    " goes with \"project\": \"box\" (a world projection lays the picture's height up each face)";
// The order is part of the message: it has to match the order in which the reader lists its
// building materials.
const std::string buildNames =
    "brick, flint, ashlar, rubble, render, limewash, weatherboard, logs, battens, adobe, "
    "pantile, slate, shingle, stone-slab, plain-tile, screed";
// The least a projected material can have: a projection is refused without a texture. Cases add
// their own members after a comma.
const std::string box = R"("texture":"t.png","project":"box")";

} // namespace

// Each case has one expected text, and where a file has several faults that text also fixes which
// is reported. Size is checked first, then the JSON, then the top level, then the materials by
// key. Among unknown members the first by name is reported, so "glossy" comes before "shiny". A
// null member counts as absent, which is why it passes even under an unknown name. Changing the
// order of checks in the reader breaks cases here although the same files are still refused.
TEST(ModelMaterials, Refusals) {
    // The limit is inclusive: a file of exactly 16777216 bytes reads, one more byte is refused.
    const std::size_t cap = ModelMaterials::limits.bytes;
    // Positions can be worked out from the text. In the nesting case the three objects and five
    // lists make the 8 levels allowed; the sixth bracket opens the ninth level at column 29. In
    // the long string the first letter is at column 31, so column 4128 is just past the 4097th.
    // Ranges include both ends, as 0.05 and 100 for tile show. In a pair such as [0.01, "2"] the
    // type of both numbers is checked before the range, so the message is about the string and not
    // about 0.01.
    const struct {
        std::string json;
        std::string outcome;
    } cases[] = {
        // Size and parsing come before anything is looked at.
        {file(1, cap), "ok"},
        {file(1, cap + 1), "materials.json is 16777217 bytes; it may be 16777216"},
        {"{\"materials\":{}", "line 1, column 16: the JSON ends inside an object"},
        {one(R"("x":[[[[[1]]]]])"), "materials.a.x: isn't a field of a material"},
        {one(R"("x":[[[[[[1]]]]]])"), "line 1, column 29: nested more than 8 deep"},
        {one("\"texture\":\"" + std::string(4'096, 'a') + "\""),
         "materials.a.texture: a texture is a file in textures/ (name.png) or one of Rovan's "
         "(base:name.png)"},
        {one("\"texture\":\"" + std::string(4'097, 'a') + "\""),
         "line 1, column 4128: a string longer than 4096 bytes"},
        {"[]", "expected an object { \u2026 }, found a list [ \u2026 ]"},
        // The top level.
        {"{}", "materials: is missing (it's required)"},
        {R"({"materials":null})", "materials: is missing (it's required)"},
        {R"({"materials":[]})", "materials: expected an object { \u2026 } of materials by name"},
        {R"({"materials":{},"zeta":1,"extra":2})", "extra: isn't a field of materials.json"},
        {R"({"materials":{},"extra":null})", "ok"},
        {R"({"materials":{}})", "ok"},
        {file(4'096), "ok"},
        {file(4'097), "materials: 4097 materials; a folder may have 4096"},
        // Keys: one name or model/material, each 1 to 64 of A-Z a-z 0-9 _ - .
        {R"({"materials":{"tree.oak-2":{},"barn/roof":{},"Bark.png":{},"A_b":{}}})", "ok"},
        {R"({"materials":{"":{}}})", "materials.: a material's name is 1\u201364 of A\u2013Z a\u2013z "
                                     "0\u20139 _ - . (or model/material)"},
        {R"({"materials":{"/roof":{}}})", "materials./roof: a material's name is 1\u201364 of A\u2013Z "
                                          "a\u2013z 0\u20139 _ - . (or model/material)"},
        {R"({"materials":{"barn/":{}}})", "materials.barn/: a material's name is 1\u201364 of A\u2013Z "
                                          "a\u2013z 0\u20139 _ - . (or model/material)"},
        {R"({"materials":{"a/b/c":{}}})", "materials.a/b/c: a material's name is 1\u201364 of A\u2013Z "
                                          "a\u2013z 0\u20139 _ - . (or model/material)"},
        {R"({"materials":{"a//b":{}}})", "materials.a//b: a material's name is 1\u201364 of A\u2013Z "
                                         "a\u2013z 0\u20139 _ - . (or model/material)"},
        {R"({"materials":{"oak tree":{}}})", "materials.oak tree: a material's name is 1\u201364 of A\u2013Z "
                                             "a\u2013z 0\u20139 _ - . (or model/material)"},
        {"{\"materials\":{\"" + std::string(64, 'a') + "\":{}}}", "ok"},
        {"{\"materials\":{\"" + std::string(65, 'a') + "\":{}}}",
         "materials." + std::string(65, 'a') +
             ": a material's name is 1\u201364 of A\u2013Z a\u2013z 0\u20139 _ - . (or model/material)"},
        // Materials are read in ascending order of key, so the same fault is always reported.
        {R"({"materials":{"b":{"glow":9},"a":{"glow":8}}})", "materials.a.glow: glow is 0\u20134"},
        {R"({"materials":{"a":3}})", "materials.a: expected an object { \u2026 }, found a number"},
        // Unread keys: the first in sorted order; a null member is never one.
        {one(R"("shiny":true,"glossy":1)"), "materials.a.glossy: " + inMaterial},
        {one(R"("shiny":null,"roughness":null,"tile":null,"build":null)"), "ok"},
        // Texture.
        {one(R"("texture":"bark.png")"), "ok"},
        {one(R"("texture":"base:Bark_2.png")"), "ok"},
        {one(R"("texture":3)"), "materials.a.texture: expected a string, found a number"},
        // Colour.
        {one(R"("color":"#A0b1C2")"), "ok"},
        {one(R"("color":"#12345")"), "materials.a.color: a colour is \"#rrggbb\""},
        {one(R"("color":"123456")"), "materials.a.color: a colour is \"#rrggbb\""},
        {one(R"("color":"#12345g")"), "materials.a.color: a colour is \"#rrggbb\""},
        {one(R"("color":"#+12345")"), "materials.a.color: a colour is \"#rrggbb\""},
        // Numbers and truth values.
        {one(R"("roughness":0,"glow":4)"), "ok"},
        {one(R"("roughness":1.01)"), "materials.a.roughness: roughness is 0\u20131"},
        {one(R"("roughness":-0.1)"), "materials.a.roughness: roughness is 0\u20131"},
        {one(R"("roughness":"1")"), "materials.a.roughness: expected a number, found a string"},
        {one(R"("glow":4.5)"), "materials.a.glow: glow is 0\u20134"},
        {one(R"("doubleSided":"yes")"), "materials.a.doubleSided: expected true or false, found a string"},
        // Build: the wall carries the names fault even when only the roof is wrong.
        {one(R"("build":{"wall":"brick","roof":"slate","seed":1})"), "ok"},
        {one(R"("build":{"wall":"brick","roof":"marble"})"),
         "materials.a.build.wall: wall and roof are each one of " + buildNames},
        {one(R"("build":{"wall":"brick"})"), "materials.a.build.roof: is missing (it's required)"},
        {one(R"("build":{"wall":"brick","roof":"slate","seed":1.5})"),
         "materials.a.build.seed: seed is 0\u20131"},
        {one(R"("build":{"wall":"brick","roof":"slate","tint":1,"hue":null})"),
         "materials.a.build.tint: isn't a field of build (wall, roof, seed)"},
        {one(R"("build":[])"), "materials.a.build: expected an object { \u2026 }, found a list [ \u2026 ]"},
        // Projection keys without "project", tested in their own order.
        {one(R"("tile":2)"), "materials.a.tile: " + projected},
        {one(R"("bump":1,"normal":"n.png")"), "materials.a.normal: " + projected},
        {one(R"("texture":"t.png","project":"Box")"),
         "materials.a.project: project is \"box\" (laid in the model's metres, each face the side of a box "
         "it "
         "faces most) or \"world\" (in the world's metres as it's drawn)"},
        {one(R"("project":"box")"), "materials.a.project: a projected material needs a texture to lay on"},
        {one(box + R"(,"build":{"wall":"brick","roof":"slate"})"),
         "materials.a.project: a material is built of a building material (build) or takes a projected "
         "texture, "
         "not both"},
        // A world projection has no grain and no rotate: presence alone is enough.
        {one(R"("texture":"t.png","project":"world","rotate":0)"), "materials.a.rotate: rotate" + worldOnly},
        {one(R"("texture":"t.png","project":"world","grain":"y","rotate":0)"),
         "materials.a.grain: grain" + worldOnly},
        {one(R"("texture":"t.png","project":"world","grain":null,"rotate":null,"tile":[2,3])"), "ok"},
        {one(box + R"(,"normal":"n.jpg")"), "materials.a.normal: a normal map is a file in textures/ "
                                            "(name.png) or one of Rovan's (base:name.png)"},
        // Tile.
        {one(box + R"(,"tile":0.04)"), "materials.a.tile: tile is 0.05\u2013100.0 m a copy"},
        {one(box + R"(,"tile":0.05)"), "ok"},
        {one(box + R"(,"tile":100)"), "ok"},
        {one(box + R"(,"tile":100.01)"), "materials.a.tile: tile is 0.05\u2013100.0 m a copy"},
        {one(box + R"(,"tile":[2,0.01])"), "materials.a.tile: tile is 0.05\u2013100.0 m a copy"},
        {one(box + R"(,"tile":1e300)"), "materials.a.tile: tile is 0.05\u2013100.0 m a copy"},
        {one(box + R"(,"tile":[1])"),
         "materials.a.tile: tile is metres a copy covers: a number, or [across, along]"},
        {one(box + R"(,"tile":"2")"),
         "materials.a.tile: tile is metres a copy covers: a number, or [across, along]"},
        {one(box + R"(,"tile":true)"),
         "materials.a.tile: tile is metres a copy covers: a number, or [across, along]"},
        {one(box + R"(,"tile":[0.01,"2"])"), "materials.a.tile: expected a number, found a string"},
        // Grain, rotate, contrast, own, bump.
        {one(box + R"(,"grain":"X")"), "materials.a.grain: grain is \"x\", \"y\" or \"z\": the model's axis "
                                       "the picture's height runs along"},
        {one(box + R"(,"grain":"z","rotate":-360,"contrast":3)"), "ok"},
        {one(box + R"(,"rotate":360)"), "ok"},
        {one(box + R"(,"rotate":360.5)"), "materials.a.rotate: rotate is degrees, \u2212360 to 360"},
        {one(box + R"(,"rotate":-360.5)"), "materials.a.rotate: rotate is degrees, \u2212360 to 360"},
        {one(box + R"(,"contrast":3.01)"), "materials.a.contrast: contrast is 0\u20133"},
        {one(box + R"(,"contrast":-1e300)"), "materials.a.contrast: contrast is 0\u20133"},
        {one(box + R"(,"own":true,"color":"#102030")"),
         "materials.a.own: own takes the picture's own colours: leave out color"},
        {one(box + R"(,"own":true)"), "ok"},
        {one(box + R"(,"bump":1)"), "materials.a.bump: bump goes with a normal map (normal)"},
        {one(box + R"(,"bump":null)"), "ok"},
        {one(box + R"(,"normal":"base:n.png","bump":3)"), "ok"},
        {one(box + R"(,"normal":"n.png","bump":3.5)"), "materials.a.bump: bump is 0\u20133"},
        {one(box + R"(,"normal":"n.png","bump":"1")"), "materials.a.bump: expected a number, found a string"},
        {one(box + R"(,"space":"box")"), "materials.a.space: " + inMaterial},
    };
    // Only the first 200 characters of a failing file are printed, since some cases are 16 MiB
    // long.
    for (const auto& c : cases)
        EXPECT_EQ(materialsOutcome(c.json), c.outcome) << c.json.substr(0, 200);
}

// A picture is named by file name only, with at most one "base:" before it. The name proper can't
// be empty or start with a dot, and the extension must be in lower case.
TEST(ModelMaterials, PictureNames) {
    // "textures/bark.png" is refused because of its slash: the folder is implied and never
    // written, so a name can't lead to another folder.
    const struct {
        std::string_view name;
        bool valid;
    } cases[] = {
        {"bark.png", true},
        {"base:bark.png", true},
        {"Bark-2_x.y.png", true},
        {".png", false},
        {".bark.png", false},
        {"bark.PNG", false},
        {"bark.jpg", false},
        {"textures/bark.png", false},
        {"base:base:bark.png", false},
        {"base:.png", false},
        {"", false},
    };
    // Each name goes through the check by itself and through a whole file, so the reader and
    // validTexture can't come to disagree on what a texture may be called.
    for (const auto& c : cases) {
        EXPECT_EQ(ModelMaterials::validTexture(c.name), c.valid) << c.name;
        EXPECT_EQ(materialsOutcome(one(R"("texture":")" + std::string(c.name) + "\"")) == "ok", c.valid)
            << c.name;
    }
    // The limit of 64 is for the name without its extension: 64 letters and ".png" make 68
    // characters and still pass.
    EXPECT_TRUE(ModelMaterials::validTexture(std::string(64, 'a') + ".png"));
    EXPECT_FALSE(ModelMaterials::validTexture(std::string(65, 'a') + ".png"));
}

// Covers what the fields hold after reading, as the refusals only look at errors. Between them the
// three entries have a plain, a built and a projected material.
TEST(ModelMaterials, ReadValues) {
    // "roof" appears both alone and under "barn", which the lookups at the end need. The null
    // roughness must read as if it weren't given.
    const ModelMaterials read = readText(R"({"materials":{
        "barn/roof":{"texture":"base:slate.png","color":"#A0B1C2","roughness":null,"glow":0.5,"doubleSided":true},
        "roof":{"build":{"wall":"brick","roof":"slate"}},
        "wall":{"texture":"w.png","project":"world","tile":[2,3],"contrast":0,"own":true,"normal":"n.png","bump":0}
    }})");
    // The code is in capitals in the file and in lower case here; the two compare equal because
    // reading lowers it. The missing roughness stays empty instead of turning into a number.
    Material barnRoof("base:slate.png", "#a0b1c2", std::nullopt, 0.5f, true);
    // The colour is worked out from the code when the material is made and is held in linear
    // light, not as the sRGB values of the code.
    EXPECT_EQ(barnRoof.color, Atmosphere::lin(0xA0B1C2));
    // Only members that the file gives are set; grain and rotate keep their defaults, which a
    // world projection couldn't have set anyway.
    Projection world;
    world.space = Projection::Space::world;
    world.tile = {2, 3};
    // Zero is a value of its own for contrast and for bump: it has to survive as 0 and not be
    // mistaken for a member left out.
    world.contrast = 0;
    world.own = true;
    world.normal = "n.png";
    world.bump = 0;
    // "roof" gives no seed, so its Build is made from the two names alone and the default seed has
    // to match.
    const ModelMaterials expected{{
        {"barn/roof", barnRoof},
        {"roof", Material(std::nullopt, std::nullopt, std::nullopt, 0, false,
                          ModelMaterials::Build{"brick", "slate"})},
        {"wall", Material("w.png", std::nullopt, std::nullopt, 0, false, std::nullopt, world)},
    }};
    EXPECT_EQ(read, expected);

    // A model's own entry goes before the plain one; another model gets the plain one.
    EXPECT_EQ(read.material("roof", "barn"), barnRoof);
    // "shed" has no entry of its own, so the lookup falls back to the plain name, the same as when
    // no model is given.
    EXPECT_EQ(read.material("roof", "shed"), expected.materials.at("roof"));
    EXPECT_EQ(read.material("roof"), expected.materials.at("roof"));
    EXPECT_EQ(read.material("wall", "barn"), expected.materials.at("wall"));
    // An unknown material gives nothing rather than an empty Material, so a caller can tell "not
    // described" from "described with defaults".
    EXPECT_EQ(read.material("door", "barn"), std::nullopt);
}

// A code is exactly "#" and six hex digits of either case; each channel is turned from sRGB into
// linear light between 0 and 1.
TEST(ModelMaterials, ColourCodes) {
    EXPECT_EQ(ModelMaterials::colour("#000000"), (Atmosphere::Colour{0, 0, 0}));
    EXPECT_EQ(ModelMaterials::colour("#FFFFFF"), (Atmosphere::Colour{1, 1, 1}));
    // sRGB 0x80 is 0.2158605 linear.
    const auto grey = ModelMaterials::colour("#8000ff");
    // Ends the test when there is no colour, since the lines below dereference it.
    ASSERT_TRUE(grey);
    // 0x80 is 128 / 255 = 0.50196, and ((0.50196 + 0.055) / 1.055) to the power 2.4 is about
    // 0.21586. The ends of the range, 0 and 255, must come out as exactly 0 and 1, so those are
    // compared without a tolerance.
    EXPECT_NEAR(grey->x, 0.2158605, 1e-6);
    EXPECT_EQ(grey->y, 0);
    EXPECT_EQ(grey->z, 1);
    // Spaces aren't trimmed, the short form isn't expanded, and a sign is refused even where the
    // length is right, as in "#-12345", which a general number parser might take.
    for (const std::string_view bad :
         {"", "#fff", "#1234567", " #123456", "#12345G", "+123456", "#-12345", "123456"})
        EXPECT_EQ(ModelMaterials::colour(bad), std::nullopt) << bad;
    // A bad code leaves the material without a colour instead of throwing, the same result as
    // giving none. The refusal with a message belongs to the reader.
    EXPECT_EQ(Material(std::nullopt, "red").color, std::nullopt);
    EXPECT_EQ(Material(std::nullopt, std::nullopt).color, std::nullopt);
}

// The writer's text is compared character by character, then read back. Spacing, the order of
// members and the number of decimals are all part of what is kept here.
TEST(ModelMaterials, EncodedGolden) {
    // With no materials the braces still stand on lines of their own, with an empty line between
    // them.
    EXPECT_EQ(text(ModelMaterials{}.encoded()), "{\n  \"materials\": {\n\n  }\n}\n");

    // The entries are given out of order, and some hold values equal to the defaults, so the
    // golden text shows both the sorting and what the writer leaves out.
    const ModelMaterials materials = readText(R"({"materials":{
        "brick-wall":{"texture":"brick.png","project":"box","tile":2},
        "bare":{},
        "Sign":{"texture":"base:sign.png","color":"#A0B1C2","roughness":0,"glow":0.1,"doubleSided":true},
        "house/roof":{"color":"#102030","roughness":0.12345,"build":{"wall":"flint","roof":"slate","seed":0.12345}},
        "tiles":{"texture":"t.png","project":"box","normal":"n.png","tile":[2,3],"grain":"x","rotate":-12.3456,
                 "contrast":0.0625,"own":true,"bump":0.5},
        "quiet":{"texture":"t.png","project":"world","tile":1,"contrast":1,"own":false,"bump":null,"glow":0},
        "seeded":{"build":{"wall":"brick","roof":"brick","seed":0.25}},
        "flat":{"texture":"t.png","project":"box","normal":"n.png","bump":1}
    }})");
    // Keys are sorted by character code, which puts "Sign" before "bare". Members at their
    // defaults are left out, such as contrast 1, own false, bump 1 and glow 0, but a projected
    // material always gets its tile: "flat" never gave one and is written with 1. A tile with two
    // equal sides is one number, otherwise a pair. Roughness, rotate and contrast are rounded to
    // three decimals and seed to four, so 0.12345 becomes 0.123 in one place and 0.1235 in the
    // other. The 0.0625 lies exactly halfway between 0.062 and 0.063 and goes up.
    const std::string golden =
        "{\n"
        "  \"materials\": {\n"
        "    \"Sign\": { \"texture\": \"base:sign.png\", \"color\": \"#a0b1c2\", \"roughness\": 0, \"glow\": "
        "0.1, "
        "\"doubleSided\": true },\n"
        "    \"bare\": {},\n"
        "    \"brick-wall\": { \"texture\": \"brick.png\", \"project\": \"box\", \"tile\": 2 },\n"
        "    \"flat\": { \"texture\": \"t.png\", \"project\": \"box\", \"normal\": \"n.png\", \"tile\": 1 "
        "},\n"
        "    \"house/roof\": { \"color\": \"#102030\", \"roughness\": 0.123, \"build\": { \"wall\": "
        "\"flint\", "
        "\"roof\": \"slate\", \"seed\": 0.1235 } },\n"
        "    \"quiet\": { \"texture\": \"t.png\", \"project\": \"world\", \"tile\": 1 },\n"
        "    \"seeded\": { \"build\": { \"wall\": \"brick\", \"roof\": \"brick\", \"seed\": 0.25 } },\n"
        "    \"tiles\": { \"texture\": \"t.png\", \"project\": \"box\", \"normal\": \"n.png\", \"tile\": [2, "
        "3], "
        "\"grain\": \"x\", \"rotate\": -12.346, \"contrast\": 0.063, \"own\": true, \"bump\": 0.5 }\n"
        "  }\n"
        "}\n";
    const std::vector<std::uint8_t> bytes = materials.encoded();
    EXPECT_EQ(text(bytes), golden);

    // Reading what it writes gives the same materials with their numbers rounded as written.
    ModelMaterials rounded = materials;
    // These four are the only values that have more decimals than the writer keeps; everything
    // else must come back unchanged.
    rounded.materials.at("house/roof").roughness = 0.123f;
    rounded.materials.at("house/roof").build->seed = 0.1235f;
    rounded.materials.at("tiles").project->rotate = -12.346f;
    rounded.materials.at("tiles").project->contrast = 0.063f;
    // Makes sure that rounding really changes something here; otherwise the next check would pass
    // without testing it.
    EXPECT_NE(materials, rounded);
    EXPECT_EQ(ModelMaterials::read(bytes), rounded);
    // Writing rounded values loses nothing more, so a file that is read and written repeatedly
    // doesn't drift.
    EXPECT_EQ(ModelMaterials::read(rounded.encoded()), rounded);
}

// Materials built directly never pass the reader's checks, so the writer can't count on lower-case
// codes or on names free of special characters.
TEST(ModelMaterials, WriterTakesMaterialsMadeInCode) {
    // A colour code given in capitals is written in lower case, as the reader stores it.
    const ModelMaterials coloured{{{"a", Material(std::nullopt, "#A0B1C2")}}};
    EXPECT_EQ(text(coloured.encoded()),
              "{\n  \"materials\": {\n    \"a\": { \"color\": \"#a0b1c2\" }\n  }\n}\n");
    // Nothing the reader accepts needs an escape; a name made in code still leaves valid JSON.
    const ModelMaterials made{{{"a\"b", Material("x\ny.png", std::nullopt)}}};
    // Parsed with the general JSON reader, since ModelMaterials::read would refuse both the key
    // with a quote in it and the texture with a line break.
    const JSONValue parsed = JSONValue::parse(text(made.encoded()));
    const JSONValue* entry = parsed.find("materials")->find("a\"b");
    // A null here means the key wasn't escaped properly; stopping keeps the next line from
    // dereferencing it.
    ASSERT_NE(entry, nullptr);
    // The line break has to come back as the same single character, which shows that it was
    // escaped and not dropped.
    EXPECT_EQ(entry->find("texture")->asString(), "x\ny.png");
}

// Looks and tints are both read from a material's name, split at the first "-". A name that ends
// at that dash has neither, and case matters in both.
TEST(ModelMaterials, LooksAndTints) {
    using Look = ModelMaterials::Look;
    // "sway--" has the look because something, if only another dash, follows the first one;
    // "sway-" has nothing after it and is plain. The word must come first, so "-sway" and "-water"
    // are plain too. A word that only appears after a dash elsewhere, such as "grass" or "lake",
    // has no look of its own.
    const struct {
        std::string_view name;
        Look look;
    } looks[] = {
        {"sway", Look::sway},
        {"sway-grass", Look::sway},
        {"sway-", Look::plain},
        {"sway--", Look::sway},
        {"Sway-grass", Look::plain},
        {"grass", Look::plain},
        {"water-pond-2", Look::water},
        {"lamplight", Look::lamplight},
        {"plain-x", Look::plain},
        {"", Look::plain},
        {"-sway", Look::plain},
        {"screen", Look::screen},
        {"water", Look::water},
        {"water-lake", Look::water},
        {"water-", Look::plain},
        {"-water", Look::plain},
        {"lake", Look::plain},
        {"Water", Look::plain},
        {"lamplight-porch", Look::lamplight},
    };
    for (const auto& c : looks)
        EXPECT_EQ(ModelMaterials::look(c.name), c.look) << c.name;
    // Runs over the whole list of looks, so one added there but not recognised by its own name
    // fails here without a new row in the table.
    for (const Look look : ModelMaterials::allLooks)
        EXPECT_EQ(ModelMaterials::look(toRaw(look)), look) << toRaw(look);

    // A tint is one of a fixed set of words, alone or with something after a dash: "kit" and
    // "kit-2" both count. "kits" is another word, and "red-paint" has its tint word in the wrong
    // place.
    const struct {
        std::string_view name;
        bool tint;
    } tints[] = {
        {"kit", true},   {"paint-red", true},  {"kit-2", true}, {"socks", true}, {"paint-", false},
        {"kits", false}, {"red-paint", false}, {"Kit", false},  {"", false},
    };
    for (const auto& c : tints)
        EXPECT_EQ(ModelMaterials::isTint(c.name), c.tint) << c.name;
    // Fixes the size of the set, as the table names only a few of the words; adding or removing a
    // tint has to be matched here.
    EXPECT_EQ(ModelMaterials::tints().size(), 8u);
}
