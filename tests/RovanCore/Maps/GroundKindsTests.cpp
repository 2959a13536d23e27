// The ground's kinds and layers: what theme.json's "kinds" and "layers" read as, each refusal's path
// and message, the warnings, and laying kinds over a base.
#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Maps/MapTheme.hpp"

#include "tests/RovanCore/Language/LocalizerTestSupport.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace rovancore;

namespace {

// The pictures a theme may name. A reference has to match one in full, extension included: "grass"
// is refused although "grass.png" is here.
const TextureNames textures{"grass.png", "grass-n.png", "rock.png", "sand.png"};

// What one run of the two readers leaves behind. After a refusal the outcome holds the message,
// the part that failed stays empty, and layers may still be set when it was the kinds that failed.
struct Read {
    std::string outcome; // "ok" or the error's "path: message"
    std::optional<std::vector<GroundLayer>> layers;
    std::optional<GroundKinds> kinds;
    std::vector<MapIssue> issues;
    std::vector<std::string> unread; // keys of the ground object neither reader took
};

// The ground object as the look reader hands it on: layers first, then kinds.
Read readGround(const std::string& json) {
    // Parsing happens outside the try, so a slip in a test's own JSON isn't turned into an
    // outcome.
    const JSONValue value = JSONValue::parse(json);
    JSONFields fields(value, "ground");
    Read read;
    try {
        // A fault in the layers throws before the kinds are looked at, so an outcome names the
        // first fault met. Warnings go straight into `issues` and survive a later refusal.
        read.layers = MapTheme::readGroundLayers(fields, textures, read.issues);
        read.kinds = MapTheme::readGroundKinds(fields, textures, read.issues);
        read.outcome = "ok";
    } catch (const MapDecodeError& error) {
        read.outcome = error.what();
    }
    // Asked after both readers have run, since a key counts as unknown until a reader has taken
    // it.
    read.unread = fields.unknownKeys();
    return read;
}

// Odd numbers give a share of 1 and even ones a share of 0.
std::string picture(int n) {
    return R"({"texture":"grass.png","share":)" + std::to_string(n % 2) + "}";
}

// A kind with n pictures.
std::string kindWith(int n) {
    // Numbering starts at 1, so the first picture has a share of 1. Four pictures get 1, 0, 1, 0,
    // and a list made here isn't refused for having nothing but zero shares.
    std::string out = R"({"pictures":[)";
    for (int i = 0; i < n; ++i)
        out += (i ? "," : "") + picture(i + 1);
    return out + "]}";
}

// Every kind with three pictures (24 in all), and `extra` more on rock.
std::string allKindsWith(int extra) {
    // Rock gets no comma after it, so the text is well-formed JSON only while rock is the last of
    // allKinds. A kind added after it would need this changed.
    std::string out = R"({"kinds":{)";
    for (const GroundKinds::Kind kind : GroundKinds::allKinds) {
        const bool rock = kind == GroundKinds::Kind::rock;
        out += "\"" + std::string(toRaw(kind)) + "\":" + kindWith(3) + (rock ? "" : ",");
    }
    // The last "]}" in the text so far closes rock's picture list, so the additional picture lands
    // at the end of that list and makes it the fourth there.
    if (extra) out.replace(out.rfind("]}"), 2, "," + picture(1) + "]}");
    return out + "}}";
}

// The kinds are spelled out in the warning, so a change to their names or number has to be made
// here too.
const std::string notAKind =
    "isn't a kind of ground (grass, forest, soil, shoulder, sand, snow, paving, rock); it's ignored";
const std::string notAKindField = "isn't a field of a kind of ground; it's ignored";
const std::string notAPictureField = "isn't a field of a ground picture; it's ignored";
const std::string notALayerField = "isn't a field of a ground layer; it's ignored";
// Unknown members of a tint get this general wording, while kinds, pictures and layers have their
// own texts above.
const std::string unknownField = "isn't a field this version of Rovan knows; it's ignored";

// Everything but the pictures keeps the defaults of Look, so a test sets just the numbers it is
// about.
GroundKinds::Look lookOf(std::vector<GroundKinds::Picture> pictures) {
    GroundKinds::Look look;
    look.pictures = std::move(pictures);
    return look;
}

// As with lookOf, the remaining members keep their defaults; this is also what a layer given with
// nothing but a texture must read as.
GroundLayer layerOf(std::string texture) {
    GroundLayer layer;
    layer.texture = std::move(texture);
    return layer;
}

// Warnings carry the file's name in front of the path, whereas the message of a refusal starts at
// "ground".
MapIssue warning(const std::string& path, const std::string& message) {
    return MapIssue::warning("theme.json " + path, message);
}

} // namespace

using GroundKindsAndLayers = rovantest::LocalizerTest;

TEST_F(GroundKindsAndLayers, Messages) {
    // The localizer is shared by the whole process, and the texts below are English with decimal
    // points, so the language is set here instead of being taken as it happens to be.
    Localizer::shared().setLanguage(AppLanguage::english());
    // Word and key matching is exact: "None" is refused where "none" is accepted. An unknown kind
    // is skipped with a warning and its contents aren't looked at, so the texture "x" under "gras"
    // raises no error. A misspelt field likewise warns and reading goes on, while a known field
    // with a bad value stops it.
    const struct {
        // A kind gives either one texture of its own or a list of pictures. With a list present, a
        // texture beside it is an unknown field and is warned about. In the same way "from" and
        // "blend" belong to rock, so grass is warned about them whatever their values.
        std::string json;
        // Layers must get strictly steeper. The first one starts at 0 degrees, so a second with
        // "from" 0 is refused, as is 30 after 30 or 12 after 12.5. The first may not state a
        // "from", though null counts as absent. The limits differ by place: rock's "from" runs
        // from 1 to 89, a layer's from 0 to 90.
        std::string outcome;
        // Warnings are expected in ascending order of key, not in the order written: "blend" comes
        // before "from" although the JSON has them the other way round.
        std::vector<MapIssue> issues;
    } cases[] = {
        // Kinds: the word, the object, and what's neither.
        {R"({"kinds":"None"})", "ground.kinds: \u201CNone\u201D isn't \"none\" or an object of kinds", {}},
        {R"({"kinds":3})", "ground.kinds: must be \"none\" or an object of kinds", {}},
        {R"({"kinds":["grass"]})", "ground.kinds: must be \"none\" or an object of kinds", {}},
        {R"({"kinds":{"grass":"grass.png"}})",
         "ground.kinds.grass: expected an object { \u2026 }, found a string",
         {}},
        {R"({"kinds":{"gras":{"texture":"x"},"grass":{"texture":"grass.png"}}})",
         "ok",
         {warning("ground.kinds.gras", notAKind)}},
        // Faults are met in ascending order of key: grass before sand.
        {R"({"kinds":{"sand":{"texture":"nope.png"},"grass":{}}})",
         "ground.kinds.grass.texture: is needed: the picture",
         {}},
        {R"({"kinds":{"grass":{"texture":"grass"}}})",
         "ground.kinds.grass.texture: \u201Cgrass\u201D isn't in textures/",
         {}},
        {R"({"kinds":{"grass":{"texture":"grass.png","normal":"rock"}}})",
         "ground.kinds.grass.normal: \u201Crock\u201D isn't in textures/",
         {}},
        {R"({"kinds":{"grass":{"texture":"grass.png","tile":200}}})",
         "ground.kinds.grass.tile: 200 is outside 0.25\u2013100",
         {}},
        // Pictures.
        {R"({"kinds":{"grass":{"pictures":[]}}})", "ground.kinds.grass.pictures: has 0 pictures; 1 to 3", {}},
        {R"({"kinds":{"grass":)" + kindWith(4) + "}}",
         "ground.kinds.grass.pictures: has 4 pictures; 1 to 3",
         {}},
        {R"({"kinds":{"grass":{"pictures":{}}}})",
         "ground.kinds.grass.pictures: expected a list [ \u2026 ], found an object { \u2026 }",
         {}},
        {R"({"kinds":{"grass":{"pictures":[{"share":1}]}}})",
         "ground.kinds.grass.pictures[0].texture: is needed: the picture",
         {}},
        {R"({"kinds":{"grass":{"pictures":[{"texture":"grass.png","share":0},{"texture":"sand.png","share":0}]}}})",
         "ground.kinds.grass.pictures: every picture's share is 0: give at least one a share",
         {}},
        {R"({"kinds":{"grass":{"pictures":[{"texture":"grass.png","share":0},{"texture":"sand.png","share":0.1}]}}})",
         "ok",
         {}},
        {R"({"kinds":{"grass":{"pictures":[{"texture":"grass.png","share":1.5}]}}})",
         "ground.kinds.grass.pictures[0].share: 1.5 is outside 0\u20131",
         {}},
        {R"({"kinds":{"grass":{"texture":"sand.png","pictures":[{"texture":"grass.png","mix":1}]}}})",
         "ok",
         {warning("ground.kinds.grass.pictures[0].mix", notAPictureField),
          warning("ground.kinds.grass.texture", notAKindField)}},
        // The look's numbers, the tint and rock's own two.
        {R"({"kinds":{"grass":{"texture":"grass.png","from":30,"blend":2}}})",
         "ok",
         {warning("ground.kinds.grass.blend", notAKindField),
          warning("ground.kinds.grass.from", notAKindField)}},
        {R"({"kinds":{"rock":{"texture":"rock.png","from":90}}})",
         "ground.kinds.rock.from: 90 is outside 1\u201389",
         {}},
        {R"({"kinds":{"rock":{"texture":"rock.png","blend":0.4}}})",
         "ground.kinds.rock.blend: 0.4 is outside 0.5\u201330",
         {}},
        {R"({"kinds":{"grass":{"texture":"grass.png","patches":1}}})",
         "ground.kinds.grass.patches: 1 is outside 2\u20132000",
         {}},
        {R"({"kinds":{"grass":{"texture":"grass.png","own":2}}})",
         "ground.kinds.grass.own: 2 is outside 0\u20131",
         {}},
        {R"({"kinds":{"grass":{"texture":"grass.png","tint":{"amount":0.5}}}})",
         "ground.kinds.grass.tint.color: is needed: the colour its patches are shaded toward",
         {}},
        {R"({"kinds":{"grass":{"texture":"grass.png","tint":{"color":"#102030","hue":1}}}})",
         "ok",
         {warning("ground.kinds.grass.tint.hue", unknownField)}},
        {R"({"kinds":{"grass":{"texture":"grass.png","tint":{"color":"#1020"}}}})",
         "ground.kinds.grass.tint.color: \u201C#1020\u201D isn't a colour: write it as \"#rrggbb\"",
         {}},
        // Pictures of all kinds together: eight kinds of three are the most a file can give (JSON
        // keys are unique), so a 25th picture is always a fourth of some kind.
        {allKindsWith(0), "ok", {}},
        {allKindsWith(1), "ground.kinds.rock.pictures: has 4 pictures; 1 to 3", {}},

        // Layers: the list, then each layer in order.
        {R"({"layers":null})", "ok", {}},
        {R"({"layers":[]})", "ground.layers: has 0 layers; 1 to 3", {}},
        {R"({"layers":[{"texture":"grass.png"},{"texture":"grass.png","from":10},{"texture":"grass.png","from":20},{"texture":"grass.png","from":30}]})",
         "ground.layers: has 4 layers; 1 to 3",
         {}},
        {R"({"layers":{"texture":"grass.png"}})",
         "ground.layers: expected a list [ \u2026 ], found an object { \u2026 }",
         {}},
        {R"({"layers":[3]})", "ground.layers[0]: expected an object { \u2026 }, found a number", {}},
        {R"({"layers":[{"tile":2}]})", "ground.layers[0].texture: is needed: the layer's picture", {}},
        {R"({"layers":[{"texture":"rock"}]})",
         "ground.layers[0].texture: \u201Crock\u201D isn't in textures/",
         {}},
        {R"({"layers":[{"texture":"grass.png","from":0}]})",
         "ground.layers[0].from: the first layer is the level ground's: it has no from",
         {}},
        {R"({"layers":[{"texture":"grass.png","from":null}]})", "ok", {}},
        {R"({"layers":[{"texture":"grass.png"},{"texture":"rock.png"}]})",
         "ground.layers[1].from: is needed: the steepness (degrees) from which this layer takes over",
         {}},
        {R"({"layers":[{"texture":"grass.png"},{"texture":"rock.png","from":0}]})",
         "ground.layers[1].from: must be steeper than the layer before's (0\u00B0)",
         {}},
        {R"({"layers":[{"texture":"grass.png"},{"texture":"rock.png","from":30},{"texture":"sand.png","from":30}]})",
         "ground.layers[2].from: must be steeper than the layer before's (30\u00B0)",
         {}},
        {R"({"layers":[{"texture":"grass.png"},{"texture":"rock.png","from":12.5},{"texture":"sand.png","from":12}]})",
         "ground.layers[2].from: must be steeper than the layer before's (12.5\u00B0)",
         {}},
        {R"({"layers":[{"texture":"grass.png"},{"texture":"rock.png","from":30},{"texture":"sand.png","from":45}]})",
         "ok",
         {}},
        {R"({"layers":[{"texture":"grass.png"},{"texture":"rock.png","from":91}]})",
         "ground.layers[1].from: 91 is outside 0\u201390",
         {}},
        {R"({"layers":[{"texture":"grass.png","tile":1001}]})",
         "ground.layers[0].tile: 1001 is outside 0.25\u20131000",
         {}},
        {R"({"layers":[{"texture":"grass.png","color":"#ff0000"}]})",
         "ground.layers[0].color: is an own layer's colour: give \"own\": true too",
         {}},
        {R"({"layers":[{"texture":"grass.png","own":false,"color":"#ff0000"}]})",
         "ground.layers[0].color: is an own layer's colour: give \"own\": true too",
         {}},
        {R"({"layers":[{"texture":"grass.png","own":"yes"}]})",
         "ground.layers[0].own: expected true or false, found a string",
         {}},
        {R"({"layers":[{"texture":"grass.png","steep":40,"bump":1}]})",
         "ok",
         {warning("ground.layers[0].steep", notALayerField)}},
        {R"({"layers":[{"texture":"grass.png","contrast":3.5}]})",
         "ground.layers[0].contrast: 3.5 is outside 0\u20133",
         {}},
    };
    for (const auto& c : cases) {
        const Read read = readGround(c.json);
        EXPECT_EQ(read.outcome, c.outcome) << c.json;
        // Compared for refusals too, so a stray warning left behind before the error also fails
        // the case.
        EXPECT_EQ(read.issues, c.issues) << c.json;
    }
}

TEST_F(GroundKindsAndLayers, KindsValues) {
    // Absent and null both mean that the theme says nothing about kinds. The word "none" and an
    // empty object are both values, told apart by the flag, and Over below shows that they behave
    // differently when laid over a base.
    EXPECT_EQ(readGround(R"({})").kinds, std::nullopt);
    EXPECT_EQ(readGround(R"({"kinds":null})").kinds, std::nullopt);
    EXPECT_EQ(readGround(R"({"kinds":"none"})").kinds, (GroundKinds{{}, true}));
    EXPECT_EQ(readGround(R"({"kinds":{}})").kinds, (GroundKinds{{}, false}));

    // One document for many rules: a kind that isn't known, a field on the wrong kind, numbers at
    // their limits (tile 0.25 and 100, contrast 3, patches 2000), a tint with and without an
    // amount, and a key of the ground object that belongs to neither reader.
    const Read read = readGround(
        R"({"kinds":{"gras":{},"grass":{"texture":"grass.png","normal":"grass-n.png","tile":0.25,"from":30},)"
        R"("rock":{"pictures":[{"texture":"rock.png","share":0},{"texture":"sand.png","tile":100,"share":0.1}],)"
        R"("contrast":3,"own":1,"bump":0,"patches":2000,"tint":{"color":"#A0b0C0"}},)"
        R"("sand":{"texture":"sand.png","tint":{"color":"#000000","amount":1}}},"texture":"x"})");
    // The lines below look inside read.kinds, which is empty after a refusal, so the test has to
    // stop here in that case.
    ASSERT_EQ(read.outcome, "ok");
    EXPECT_EQ(read.unread, std::vector<std::string>{"texture"}) << "the readers take only their own keys";
    using Kind = GroundKinds::Kind;
    const auto& looks = read.kinds->looks;
    ASSERT_EQ(looks.size(), 3u) << "gras is left out";
    EXPECT_FALSE(read.kinds->none);

    const GroundKinds::Look& grass = looks.at(Kind::grass);
    // A texture, normal and tile written directly on a kind become a list of one picture, whose
    // share is 1.
    EXPECT_EQ(grass.pictures, (std::vector<GroundKinds::Picture>{{"grass.png", "grass-n.png", 0.25, 1}}));
    // The 30 in the JSON was warned about and dropped, which leaves the default.
    EXPECT_EQ(grass.from, 44) << "from is rock's alone";
    EXPECT_EQ(grass.tint, std::nullopt);
    EXPECT_EQ(grass.tintAmount, 0);

    // The first picture has no tile and gets the default of 2. Its share of 0 is accepted because
    // the second has 0.1, so the shares don't add up to nothing.
    GroundKinds::Look rock = lookOf({{"rock.png", std::nullopt, 2, 0}, {"sand.png", std::nullopt, 100, 0.1}});
    rock.contrast = 3;
    rock.own = 1;
    rock.bump = 0;
    rock.patches = 2000;
    // Hex digits are taken in either case: the JSON has "#A0b0C0".
    rock.tint = 0xA0B0C0;
    rock.tintAmount = 0.3; // a tint without an amount
    EXPECT_EQ(looks.at(Kind::rock), rock) << "rock without from or blend has 44 and 8";
    EXPECT_EQ(looks.at(Kind::sand).tintAmount, 1);
    // Black is the number 0, so a tint has to be told apart from no tint by whether it is present,
    // not by its value.
    EXPECT_EQ(looks.at(Kind::sand).tint, 0x000000u);

    // A picture's normal follows it directly. Sand comes before rock although the JSON has rock
    // first, and sand.png appears twice: once for sand itself and once as rock's second picture.
    EXPECT_EQ(read.kinds->textures(),
              (std::vector<std::string>{"grass.png", "grass-n.png", "sand.png", "rock.png", "sand.png"}))
        << "in the order of the kinds, duplicates kept";
}

TEST_F(GroundKindsAndLayers, LayersValues) {
    EXPECT_EQ(readGround(R"({})").layers, std::nullopt);
    // The second layer sets every field, several at a limit: tile 1000, blend 30, contrast 0 and
    // bump 3. The outer two leave nearly everything to the defaults.
    const Read read = readGround(
        R"({"layers":[{"texture":"grass.png","from":null},)"
        R"({"texture":"rock.png","normal":"grass-n.png","tile":1000,"from":30,"blend":30,"own":true,"color":"#102030","contrast":0,"bump":3},)"
        R"({"texture":"sand.png","from":45.5}]})");
    ASSERT_EQ(read.outcome, "ok");
    GroundLayer sand;
    sand.texture = "sand.png";
    sand.from = 45.5;
    // The braced layer is filled by position: texture, normal, tile, from, blend, own, colour,
    // contrast, bump. Reordering the members of GroundLayer would shift these values.
    const std::vector<GroundLayer> expected{
        layerOf("grass.png"),
        {"rock.png", "grass-n.png", 1000, 30, 30, true, 0x102030, 0, 3},
        sand,
    };
    EXPECT_EQ(read.layers, expected);
    // A layer's textures are its picture and then its normal; without a normal the list has one
    // name, not an empty second one.
    EXPECT_EQ(expected[1].textures(), (std::vector<std::string>{"rock.png", "grass-n.png"}));
    EXPECT_EQ(expected[0].textures(), std::vector<std::string>{"grass.png"});
}

// The steepness in the message is written as the interface writes numbers.
TEST_F(GroundKindsAndLayers, SteepnessInTheInterfaceLanguage) {
    const auto german = AppLanguage::named("de");
    // The language is looked up by name and may not be found, so this is checked before it is
    // dereferenced.
    ASSERT_TRUE(german);
    Localizer::shared().setLanguage(*german);
    // The number quoted is the start of the layer before, 12.5, and not the 3 that was refused. It
    // gets a decimal comma here while the words around it stay the same.
    EXPECT_EQ(
        readGround(
            R"({"layers":[{"texture":"grass.png"},{"texture":"rock.png","from":12.5},{"texture":"sand.png","from":3}]})")
            .outcome,
        "ground.layers[2].from: must be steeper than the layer before's (12,5\u00B0)");
}

TEST(GroundKinds, Over) {
    using Kind = GroundKinds::Kind;
    const GroundKinds::Look grassA = lookOf({{"grass.png", std::nullopt, 2, 1}});
    const GroundKinds::Look grassB = lookOf({{"sand.png", std::nullopt, 2, 1}});
    const GroundKinds::Look sand = lookOf({{"sand.png", "grass-n.png", 2, 1}});
    const GroundKinds top{{{Kind::grass, grassA}}, false};
    const GroundKinds base{{{Kind::grass, grassB}, {Kind::sand, sand}}, false};
    // Laying over works by whole kinds: grass is in both and the top's look replaces the base's
    // entirely, while sand is taken from the base because the top has none.
    EXPECT_EQ(top.over(base), (GroundKinds{{{Kind::grass, grassA}, {Kind::sand, sand}}, false}));
    EXPECT_EQ(top.over(std::nullopt), top);
    const GroundKinds none{{}, true};
    // A top of "none" drops the base's looks as well, which is how it differs from the empty top
    // below, through which the base's looks show.
    EXPECT_EQ(none.over(base), none);
    EXPECT_EQ(top.over(none), top) << "the base's none plays no part";
    const GroundKinds emptyBase{{}, false};
    EXPECT_EQ(GroundKinds{}.over(base), (GroundKinds{base.looks, false}));
    EXPECT_EQ(emptyBase.over(std::nullopt), emptyBase);

    EXPECT_EQ(std::hash<GroundKinds>{}(base), std::hash<GroundKinds>{}(GroundKinds{base.looks, false}));
    GroundKinds negativeZero = base;
    // Negative zero compares equal to zero but has other bits. Equal values must have equal
    // hashes, so the hash can't be taken from the raw bits as they stand.
    negativeZero.looks.at(Kind::sand).own = -0.0;
    EXPECT_EQ(negativeZero, base);
    EXPECT_EQ(std::hash<GroundKinds>{}(negativeZero), std::hash<GroundKinds>{}(base));
    // The looks are different and so is the flag; a hash that ignored both would fail here.
    EXPECT_NE(std::hash<GroundKinds>{}(base), std::hash<GroundKinds>{}(none));

    // The raw names must lead back to the same kind, as these are the keys used in theme.json.
    for (const Kind kind : GroundKinds::allKinds)
        EXPECT_EQ(groundKindFromRaw(toRaw(kind)), kind);
    EXPECT_EQ(groundKindFromRaw("Grass"), std::nullopt);
}
