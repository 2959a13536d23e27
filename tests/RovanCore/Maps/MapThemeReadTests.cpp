// Reading theme.json whole: a rich file that uses every member with its golden issue list and
// value, the order issues come in, the whole-map rules, each look message, and the bounds on the
// file's bytes and JSON.
#include "RovanCore/Maps/MapTheme.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace rovancore;

namespace {

// The texture files that the reads in these tests may refer to. A sky naming anything else, such
// as "moon.png" or "sky" without its ending, is an error.
const TextureNames names{"asphalt.png", "block-side.png", "dusk.png",       "grass-n.png",
                         "grass.png",   "meadow.png",     "rock.png",       "sand.png",
                         "sky.png",     "snow.png",       "stone-side.png", "stone.png"};

// An absent theme means the read failed. The issues are kept as their full descriptions, so the
// tests compare severity, path and wording together.
struct Read {
    std::optional<MapTheme> theme;
    std::vector<std::string> issues; // descriptions
};

// With no route ids given, zones may name made-up routes such as "a". The path is the one the
// caller wants in messages; it doesn't open a file.
Read readTheme(const std::string& json, std::string_view path = "theme.json",
               const std::optional<MapTheme::RouteIDs>& routes = std::nullopt) {
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(json.data()), json.size());
    MapTheme::Reading reading = MapTheme::read(bytes, names, routes, path);
    // Only the theme is moved out, so the issues can still be read from the same object
    // afterwards.
    Read out{std::move(reading.theme), {}};
    for (const MapIssue& issue : reading.issues)
        out.issues.push_back(issue.description());
    return out;
}

std::string unknown(const std::string& path) {
    return "warning at " + path + ": isn't a field this version of Rovan knows; it's ignored";
}

// Stands in the messages in exactly this order, so a kind added to the ground's scenery has to be
// added here in the same place.
const std::string plantKinds =
    "pine, pine-snow, fir, broadleaf-tree, autumn-tree, birch, poplar, willow, olive, cypress, palm, cactus, "
    "dead-tree, bush, fern, reeds, hay-bale, rock, boulder, snow-rock, mars-rock, mars-boulder, deer";

// Mixes valid members with ones that are ignored, at several depths, so that the value and the
// warnings of one read can both be checked. It also holds a repeated time, "none" in two meanings,
// a zone that runs across the lap's start, and empty or null members that pass without a warning.
const std::string rich = R"({
  "time": ["sunset", "night", "sunset"],
  "weather": "rain",
  "pixelArt": true,
  "youWear": "red-kit",
  "music": "spacey",
  "sky": {"zenith": "#102030", "horizon": "#A0B0C0", "stars": false, "texture": "sky.png", "height": 45,
          "clouds": 3},
  "sun": {"color": "#ffeecc", "strength": 1.5, "height": 30, "from": 270},
  "ambient": {"color": "#203040", "strength": 0.5},
  "fog": {"color": "#808080", "near": 100, "far": 3000},
  "ground": {
    "color": "#334455", "edge": "#000000", "tile": 8, "kinds": "none",
    "blocks": {"size": 8, "step": 0.5, "side": "block-side.png", "sideTile": 2, "own": true, "height": 1,
               "stone": {"top": "stone.png", "side": "stone-side.png", "tile": 3, "deep": 20},
               "sand": {"top": "sand.png"},
               "snow": {"top": "snow.png", "steep": 0.2}}
  },
  "road": {"color": "#222222", "edge": "#ffffff", "lines": "#ffcc00", "texture": "asphalt.png", "tile": 4,
           "blocks": {"size": "big"}},
  "water": {"color": "#1060a0", "glow": 0.5, "flow": 2},
  "plants": {"pine": "tall-pine", "deer": "none", "tulip": "x"},
  "zones": [
    {"route": "loop", "from": 0.9, "to": 0.1, "blend": 0, "sky": {"texture": "dusk.png"},
     "ground": {"texture": "meadow.png"},
     "gate": {"at": "both", "look": "grid", "color": "#00ff00", "radius": 4, "glow": 1}, "plants": {}},
    {"route": "hills", "indoors": {"light": "#ffffff", "strength": 0.8, "lamps": "#ffe0c0", "ceiling": 5,
     "width": 10, "clear": 20}, "road": {"color": "#111111"}, "fog": {"far": 100}}
  ],
  "textures": {"grass": 1},
  "times": {},
  "rain": null,
  "shading": {"build": {"photos": "walls.png", "normals": "base:walls-n", "materials": {"brick": {"tile": 3}},
              "tint": 1}, "mood": 2},
  "colour": "red"
})";

// The expected value is built by hand, not by reading, so it also shows the defaults that the
// reader fills in where the JSON is silent.
MapTheme richTheme() {
    MapTheme t;
    // The second "sunset" is dropped and the order of first appearance is kept.
    t.timesOfDay = {TimeOfDay::sunset, TimeOfDay::night};
    // A single string is read as a list of one.
    t.weathers = {Weather::rain};
    t.pixelArt = true;
    t.youWear = "red-kit";
    t.music = MapTheme::Music::spacey;
    t.sky = {0x102030, 0xA0B0C0, false, "sky.png", 45};
    t.sun = {0xFFEECC, 1.5, 30, 270};
    t.ambient = {0x203040, 0.5};
    t.fog = {0x808080, 100, 3000};
    t.ground.color = 0x334455;
    t.ground.tile = 8;
    // "none" isn't the same as leaving kinds out: it gives a value with no kinds in it and its
    // flag set.
    t.ground.kinds = GroundKinds{{}, true};
    MapTheme::Blocks blocks;
    blocks.size = 8;
    blocks.step = 0.5;
    blocks.side = "block-side.png";
    blocks.sideTile = 2;
    blocks.own = true;
    // The 0.5 isn't in the JSON: it is the default steepness of stone. Sand below gets its default
    // of 2 in the same way, while snow has no number to fill in.
    blocks.stone = MapTheme::Blocks::Kind{"stone.png", "stone-side.png", 3, 0.5, 20, std::nullopt};
    blocks.sand =
        MapTheme::Blocks::Kind{"sand.png", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 2};
    blocks.snow = MapTheme::Blocks::Kind{"snow.png",   std::nullopt, std::nullopt,
                                         std::nullopt, std::nullopt, std::nullopt};
    // The edge colour given for the ground isn't stored; the same key under road is, as the road's
    // edge.
    t.ground.blocks = blocks;
    t.road.color = 0x222222;
    t.road.edge = 0xFFFFFF;
    t.road.lines = 0xFFCC00;
    t.road.texture = "asphalt.png";
    t.road.tile = 4;
    t.water = {0x1060A0, 0.5, 2};
    // "none" is kept as an entry without a model, which differs from a kind that isn't mentioned.
    // The tulip, not being a known kind, leaves no entry.
    t.plants = {{"deer", std::nullopt}, {"pine", "tall-pine"}};
    MapTheme::Zone dusk;
    dusk.route = "loop";
    // The start is larger than the end: the zone crosses the point where the lap begins again.
    dusk.from = 0.9;
    dusk.to = 0.1;
    dusk.blend = 0;
    dusk.look.sky.texture = "dusk.png";
    dusk.look.ground.texture = "meadow.png";
    // The second colour and the 0.7 are defaults. The gate's "glow" in the JSON is an unknown key
    // and has no part in the 0.7.
    dusk.gate =
        MapTheme::Gate{MapTheme::Gate::At::both, 0x00FF00, 0xFFC040, MapTheme::Gate::Look::grid, 4, 0.7};
    MapTheme::Zone hall;
    hall.route = "hills";
    hall.indoors = MapTheme::Indoors{0xFFFFFF, 0.8, 0xFFE0C0, 5, 10, 20};
    hall.look.road.color = 0x111111;
    hall.look.fog.far = 100;
    t.zones = {dusk, hall};
    BuildPhotos photos;
    // This name isn't among the textures passed to the read, yet it causes no issue: the
    // photographs of shading aren't looked up there, and they don't count in textures() either.
    photos.photos = "walls.png";
    photos.normals = "base:walls-n";
    // Only the 3 comes from the JSON; the other three numbers are defaults.
    photos.materials.emplace("brick", BuildPhoto{3, 1, 0.5, 1});
    t.shading.build = photos;
    return t;
}

} // namespace

TEST(MapThemeRead, RichThemeUsesEveryMember) {
    const Read r = readTheme(rich, "theme.json", MapTheme::RouteIDs{"hills", "loop"});
    // The order is the reader's own, part by part, and unknown top-level keys come last. Comparing
    // the full list also proves that nothing else in the file is reported, such as the null "rain"
    // or the empty "times".
    const std::vector<std::string> issues{
        unknown("theme.json sky.clouds"),
        // A surface: its own unread keys, then its kinds' and layers', then its blocks'.
        unknown("theme.json ground.edge"),
        unknown("theme.json ground.blocks.snow.steep"),
        unknown("theme.json ground.blocks.height"),
        unknown("theme.json road.blocks"),
        "warning at theme.json plants.tulip: isn't a kind of the ground's scenery (" + plantKinds +
            "); it's ignored",
        unknown("theme.json zones[0].gate.glow"),
        unknown("theme.json zones[0].plants"),
        unknown("theme.json textures.grass"),
        // Shading: the object's own unread keys, then its reader's.
        unknown("theme.json shading.mood"),
        "warning at theme.json shading.build.tint: isn't a field of shading.build; it's ignored",
        unknown("theme.json colour"),
    };
    EXPECT_EQ(r.issues, issues);
    ASSERT_TRUE(r.theme);
    EXPECT_EQ(*r.theme, richTheme());
    // Equal themes have to hash equally, however they were built.
    EXPECT_EQ(r.theme->hash(), richTheme().hash());

    // The derived sets.
    using Names = std::set<std::string>;
    // Takes in the textures of zones, here dusk.png and meadow.png, along with those of the whole
    // map.
    EXPECT_EQ(r.theme->textures(), (Names{"asphalt.png", "block-side.png", "dusk.png", "meadow.png",
                                          "sand.png", "sky.png", "snow.png", "stone-side.png", "stone.png"}));
    // The blocks and the zones' grounds count; the road's asphalt.png and the sky pictures don't.
    EXPECT_EQ(r.theme->groundTextures(),
              (Names{"block-side.png", "meadow.png", "sand.png", "snow.png", "stone-side.png", "stone.png"}));
    EXPECT_EQ(r.theme->skyTextures(), (Names{"dusk.png", "sky.png"}));
    // The deer set to "none" adds no model.
    EXPECT_EQ(r.theme->plantModels(), Names{"tall-pine"});
    // Two times are listed, so no single one is fixed. With one weather in the list, weather()
    // returns it.
    EXPECT_EQ(r.theme->time(), std::nullopt);
    EXPECT_FALSE(r.theme->fixesTime());
    EXPECT_EQ(r.theme->weather(), Weather::rain);
    // From 0.9 to the end of the lap is 0.1, and from the start to 0.1 is another 0.1. The
    // tolerance is there because these fractions aren't exact in binary.
    EXPECT_NEAR(r.theme->zones[0].span(), 0.2, 1e-12);

    // Smooth grounds: the textures of layers and of kinds count as ground textures too.
    const Read layered = readTheme(R"({"ground":{"texture":"grass.png","layers":[{"texture":"grass.png",
        "normal":"grass-n.png"},{"texture":"rock.png","from":30}],"kinds":"none"}})");
    // The streamed front() is evaluated only when the assertion fails, and a failed read has left
    // an error in the list.
    ASSERT_TRUE(layered.theme) << layered.issues.front();
    EXPECT_EQ(layered.theme->groundTextures(), (Names{"grass-n.png", "grass.png", "rock.png"}));
    const Read kinds =
        readTheme(R"({"ground":{"kinds":{"rock":{"texture":"rock.png"},"sand":{"texture":"sand.png",
        "normal":"grass-n.png"}}},"zones":[{"route":"a","sky":{"texture":"dusk.png"}}]})");
    ASSERT_TRUE(kinds.theme) << kinds.issues.front();
    // The zone's sky texture stays out of this set but appears in the full one below.
    EXPECT_EQ(kinds.theme->groundTextures(), (Names{"grass-n.png", "rock.png", "sand.png"}));
    EXPECT_EQ(kinds.theme->textures(), (Names{"dusk.png", "grass-n.png", "rock.png", "sand.png"}));
    EXPECT_EQ(kinds.theme->skyTextures(), Names{"dusk.png"});
}

TEST(MapThemeRead, AnErrorEndsTheReadAfterTheWarningsSoFar) {
    // Every part of the ground warns, then the whole-map rule refuses layers beside blocks. The
    // caller's path leads the error and the top level's keys; nested warnings say theme.json.
    const Read r = readTheme(R"({"ground":{"zz":1,"layers":[{"texture":"grass.png","grain":1}],
        "kinds":{"gras":{}},"blocks":{"qq":1}},"sky":{"a":1}})",
                             "maps/bay/theme.json");
    // The error discards the theme, although the parts before it were read with warnings only.
    EXPECT_FALSE(r.theme);
    // The sky's warning comes first although the JSON gives the ground first: the reader follows
    // its own order of parts, not the file's.
    EXPECT_EQ(r.issues, (std::vector<std::string>{
                            unknown("theme.json sky.a"),
                            unknown("theme.json ground.zz"),
                            "warning at theme.json ground.layers[0].grain: isn't a field of a ground layer; "
                            "it's ignored",
                            "warning at theme.json ground.kinds.gras: isn't a kind of ground (grass, forest, "
                            "soil, shoulder, sand, snow, paving, rock); it's ignored",
                            unknown("theme.json ground.blocks.qq"),
                            "error at maps/bay/theme.json ground.layers: is the smooth ground's: a ground of "
                            "blocks has its own kinds (blocks.stone, sand, snow)",
                        }));

    // A top-level key the reader doesn't know is reported at the caller's path.
    EXPECT_EQ(readTheme(R"({"colour":1})", "bay/theme.json").issues,
              std::vector<std::string>{unknown("bay/theme.json colour")});
    // An error at the top level itself reports the path alone.
    EXPECT_EQ(readTheme("[]").issues,
              std::vector<std::string>{
                  "error at theme.json: expected an object { \u2026 }, found a list [ \u2026 ]"});
    // An empty object is the empty theme.
    const Read empty = readTheme("{}");
    EXPECT_TRUE(empty.issues.empty());
    // Having no members isn't an error: the result is present and equal to a default theme, unlike
    // the absent theme of a failed read.
    EXPECT_EQ(empty.theme, MapTheme{});
}

TEST(MapThemeRead, WholeMapRules) {
    // A rule broken in a zone is reported at "zones" as a whole, without the zone's index.
    const std::string blocksInZone =
        "error at theme.json zones: ground.blocks is the whole map's: give it at "
        "the top level, not in a zone";
    const std::string layersInZone =
        "error at theme.json zones: ground.layers is the whole map's: give it at "
        "the top level, not in a zone";
    const std::string layersAndBlocks = "error at theme.json ground.layers: is the smooth ground's: a ground "
                                        "of blocks has its own kinds (blocks.stone, sand, snow)";
    const std::string kindsInZone = "error at theme.json zones: ground.kinds is the whole map's: give it at "
                                    "the top level, not in a zone";
    const std::string kindsBeside =
        "error at theme.json ground.kinds: is the smooth ground's own photographs: "
        "a ground with a texture, layers or blocks of its own doesn't draw them";
    // This and the next string are pieces of JSON without outer braces, spliced into a ground
    // object, so the commas round them belong to the cases.
    const std::string layer = R"("layers":[{"texture":"grass.png"}])";
    const std::string kind = R"("kinds":{"grass":{"texture":"grass.png"}})";
    const struct {
        std::string json;
        // The full list is compared with this one message, so a case that breaks two rules still
        // reports only the first.
        std::string outcome; // the last issue, or "ok"
    } cases[] = {
        {R"({"zones":[{"route":"a","ground":{"blocks":{}}}]})", blocksInZone},
        {R"({"zones":[{"route":"a","ground":{)" + layer + "}}]}", layersInZone},
        // Even when the top-level ground has no layers.
        {R"({"ground":{"color":"#000000"},"zones":[{"route":"a","ground":{)" + layer + "}}]}", layersInZone},
        {R"({"ground":{"blocks":{},)" + layer + "}}", layersAndBlocks},
        // A zone's kinds are refused even as "none".
        {R"({"zones":[{"route":"a","ground":{"kinds":"none"}}]})", kindsInZone},
        {R"({"ground":{"texture":"grass.png",)" + kind + "}}", kindsBeside},
        {R"({"ground":{)" + layer + "," + kind + "}}", kindsBeside},
        {R"({"ground":{"blocks":{},)" + kind + "}}", kindsBeside},
        {R"({"ground":{"texture":"grass.png","kinds":"none"}})", "ok"},
        {R"({"ground":{)" + kind + "}}", "ok"},
        // The rules are tried in order: a zone's blocks before the top level's layers and blocks.
        {R"({"ground":{"blocks":{},)" + layer + R"(},"zones":[{"route":"a","ground":{"blocks":{}}}]})",
         blocksInZone},
    };
    for (const auto& c : cases) {
        const Read r = readTheme(c.json);
        if (c.outcome == "ok") {
            // "ok" means no warnings either, not just a theme that could be read.
            EXPECT_TRUE(r.theme && r.issues.empty()) << c.json;
        } else {
            EXPECT_FALSE(r.theme) << c.json;
            EXPECT_EQ(r.issues, std::vector<std::string>{c.outcome}) << c.json;
        }
    }
}

TEST(MapThemeRead, LookMessages) {
    // The tail of the warning for an unknown plant; the path goes in front of it in the case that
    // uses it.
    const std::string scenery = "isn't a kind of the ground's scenery (" + plantKinds + "); it's ignored";
    // Range messages quote the value and both bounds. Fog's near has to be strictly less than far,
    // so 500 and 500 fail, but near alone passes when far is left out. A null member counts as
    // absent, while a list in the place of an object is an error. A skin's name is judged by its
    // form only, so a skin that doesn't exist is accepted.
    const struct {
        std::string json;
        // Listed in the order they are reported. An empty list means the read is silent.
        std::vector<std::string> issues;
    } cases[] = {
        {R"({"music":"Dark"})",
         {"error at theme.json music: \u201CDark\u201D isn't bright, driving, dark or spacey"}},
        {R"({"music":3})", {"error at theme.json music: expected a string, found a number"}},
        {R"({"fog":{"near":500,"far":500}})", {"error at theme.json fog.near: must be nearer than far"}},
        {R"({"fog":{"near":0,"far":20}})", {}},
        {R"({"fog":{"near":20000}})", {}},
        {R"({"fog":{"far":19}})", {"error at theme.json fog.far: 19 is outside 20\u201350000"}},
        {R"({"sky":{"height":95}})", {"error at theme.json sky.height: 95 is outside 2\u201390"}},
        {R"({"sky":{"stars":1}})", {"error at theme.json sky.stars: expected true or false, found a number"}},
        {R"({"sky":{"texture":"moon.png"}})",
         {"error at theme.json sky.texture: \u201Cmoon.png\u201D isn't in textures/"}},
        {R"({"sky":{"texture":"sky"}})",
         {"error at theme.json sky.texture: \u201Csky\u201D isn't in textures/"}},
        {R"({"sun":{"color":"#fff"}})",
         {"error at theme.json sun.color: \u201C#fff\u201D isn't a colour: write it as \"#rrggbb\""}},
        {R"({"sun":{"from":360.5}})", {"error at theme.json sun.from: 360.5 is outside 0\u2013360"}},
        {R"({"ambient":{"strength":-0.1}})",
         {"error at theme.json ambient.strength: -0.1 is outside 0\u20132"}},
        {R"({"water":{"flow":4.5}})", {"error at theme.json water.flow: 4.5 is outside 0\u20134"}},
        {R"({"ground":{"tile":0.1}})", {"error at theme.json ground.tile: 0.1 is outside 0.25\u20131000"}},
        {R"({"ground":3})", {"error at theme.json ground: expected an object { \u2026 }, found a number"}},
        {R"({"road":{"blocks":{"size":"big"},"kinds":3}})",
         {unknown("theme.json road.blocks"), unknown("theme.json road.kinds")}},
        {R"({"ground":{"blocks":{"stone":{"side":"stone.png"}}}})",
         {"error at theme.json ground.blocks.stone.top: is needed: the texture on its blocks' tops"}},
        {R"({"ground":{"blocks":{"size":1}}})",
         {"error at theme.json ground.blocks.size: 1 is outside 2\u201332"}},
        {R"({"ground":{"blocks":{"stone":{"top":"stone.png","deep":0.4}}}})",
         {"error at theme.json ground.blocks.stone.deep: 0.4 is outside 0.5\u2013200"}},
        {R"({"ground":{"blocks":{"sand":{"top":"sand.png","above":21}}}})",
         {"error at theme.json ground.blocks.sand.above: 21 is outside 0\u201320"}},
        {R"({"ground":{"blocks":{"sand":{"top":"sand.png","deep":1}}}})",
         {unknown("theme.json ground.blocks.sand.deep")}},
        {R"({"plants":[]})", {"error at theme.json plants: must be an object: a kind and its model"}},
        {R"({"plants":null})", {}},
        {R"({"plants":{"pine":"Big-Pine"}})",
         {"error at theme.json plants.pine: \u201CBig-Pine\u201D isn't a model's name in models/ (or "
          "\"none\")"}},
        {R"({"plants":{"pine":3}})", {"error at theme.json plants.pine: expected a string, found a number"}},
        // In key order: the unknown kind warns before the bad pine fails, and fir is never reached.
        {R"({"plants":{"pine":"Big","fir":"ok","ash":"x"}})",
         {"warning at theme.json plants.ash: " + scenery,
          "error at theme.json plants.pine: \u201CBig\u201D isn't a model's name in models/ (or \"none\")"}},
        {R"({"youWear":"My Skin"})",
         {"error at theme.json youWear: \u201CMy Skin\u201D isn't a skin's name"}},
        {R"({"youWear":"no-such-skin"})", {}},
        {R"({"time":"Day"})",
         {"error at theme.json time: \u201CDay\u201D isn't sunrise, day, sunset, night or any"}},
        {R"({"weather":["clear","snow"]})",
         {"error at theme.json weather[1]: \u201Csnow\u201D isn't clear, rain or any"}},
        {R"({"pixelArt":"yes"})", {"error at theme.json pixelArt: expected true or false, found a string"}},
        {R"({"textures":3})",
         {"error at theme.json textures: expected an object { \u2026 }, found a number"}},
        {R"({"biomes":{"a":1,"b":{}},"post":{},"worlds":null})",
         {unknown("theme.json biomes.a"), unknown("theme.json biomes.b")}},
        {R"({"shading":{"build":{}}})",
         {"error at theme.json shading.build.photos: is needed: the atlas of the materials' photographs"}},
        {R"({"shading":[]})",
         {"error at theme.json shading: expected an object { \u2026 }, found a list [ \u2026 ]"}},
    };
    for (const auto& c : cases) {
        const Read r = readTheme(c.json);
        EXPECT_EQ(r.issues, c.issues) << c.json;
        // An error ends the read, so it can only be the last issue. Looking at the last one is
        // enough to know whether a theme should be there.
        const bool failed = !c.issues.empty() && c.issues.back().starts_with("error");
        EXPECT_EQ(r.theme.has_value(), !failed) << c.json;
    }
}

TEST(MapThemeRead, LookValues) {
    const Read r = readTheme(R"({"time":"night","sky":{"stars":null},
        "ground":{"blocks":{"stone":{"top":"stone.png"}}},"road":{"texture":"asphalt.png"}})");
    ASSERT_TRUE(r.theme);
    EXPECT_TRUE(r.theme->fixesTime());
    EXPECT_EQ(r.theme->time(), TimeOfDay::night);
    // A null "stars" leaves the sky equal to a default one, as if the key were absent.
    EXPECT_EQ(r.theme->sky, MapTheme::Sky{});
    const MapTheme::Blocks& blocks = *r.theme->ground.blocks;
    EXPECT_EQ(blocks.size, 4);
    // No step is given, so the step's height comes out as the block size, 4. The rich theme sets
    // the two apart, with a size of 8 and a step of 0.5.
    EXPECT_EQ(blocks.stepHeight(), 4);
    EXPECT_EQ(blocks.stone->steep, 0.5);
    // Unlike the steepness just above, the depth has no default and stays absent.
    EXPECT_EQ(blocks.stone->deep, std::nullopt);
    // Giving stone alone doesn't create the other kinds.
    EXPECT_FALSE(blocks.sand || blocks.snow);
    // A zone-less read still knows the road texture as a texture but not a ground one.
    EXPECT_EQ(r.theme->textures(), (std::set<std::string>{"asphalt.png", "stone.png"}));
    EXPECT_EQ(r.theme->groundTextures(), std::set<std::string>{"stone.png"});
}

TEST(MapThemeRead, Bounds) {
    // 65,536 bytes are read; one more is refused before parsing, with grouped numbers.
    std::string json = R"({"pixelArt":true})";
    // The spaces go in right after the opening brace, where JSON allows any amount of them, so the
    // text stays valid and only its length changes. The object has 17 bytes, which makes 65,519
    // spaces.
    json.insert(1, MapTheme::maxBytes - json.size(), ' ');
    ASSERT_EQ(json.size(), 65'536u);
    EXPECT_TRUE(readTheme(json).theme);
    json.insert(1, " ");
    const Read big = readTheme(json);
    EXPECT_FALSE(big.theme);
    EXPECT_EQ(big.issues, std::vector<std::string>{"error at theme.json: is 65,537 bytes; at most 65,536"});

    // Only the start of the message is fixed, so the parser's own explanation in the brackets may
    // change without breaking these tests.
    const std::string invalid = "error at theme.json: isn't valid JSON (";
    // True only for a refusal by the parser itself. A text that parses but breaks a theme rule
    // gives false, and this lets the limits below be tested with values that aren't valid in a
    // theme.
    auto failsAsJSON = [&](const std::string& text) {
        const Read r = readTheme(text);
        return !r.theme && r.issues.size() == 1 && r.issues[0].starts_with(invalid);
    };
    EXPECT_TRUE(failsAsJSON("{"));
    // Strings: 256 bytes pass, 257 don't.
    EXPECT_TRUE(readTheme(R"({"youWear":")" + std::string(256, 'a') + R"("})").issues.size() ==
                1); // not a name
    // The 256 letters get through the parser and are then refused as a skin's name, which is the
    // one issue counted above. One byte more and the parser refuses first.
    EXPECT_FALSE(failsAsJSON(R"({"youWear":")" + std::string(256, 'a') + R"("})"));
    EXPECT_TRUE(failsAsJSON(R"({"youWear":")" + std::string(257, 'a') + R"("})"));
    // Depth: 8 levels pass, 9 don't.
    EXPECT_FALSE(failsAsJSON(R"({"textures":[[[[[[[1]]]]]]]})"));
    // The object is the first level, so seven lists inside it make 8 and eight make 9. A list
    // isn't valid for "textures" either way, but at 8 levels that is a theme error and not a JSON
    // one.
    EXPECT_TRUE(failsAsJSON(R"({"textures":[[[[[[[[1]]]]]]]]})"));
    // Values: 6,000 pass, 6,001 don't.
    auto withValues = [](int count) { // the object and the list count as two
        std::string text = R"({"extra":[)";
        // For 6,000 this writes 5,998 zeros, with a comma before each but the first. The key is
        // unknown to the reader, so under the limit it causes a warning and no error.
        for (int i = 0; i < count - 2; ++i)
            text += i ? ",0" : "0";
        return text + "]}";
    };
    EXPECT_FALSE(failsAsJSON(withValues(6'000)));
    EXPECT_TRUE(failsAsJSON(withValues(6'001)));
}
