/*
 * Checks how the JSON of a skin becomes a MapSkin or a list of findings, and what a finished skin
 * then yields: a kit, a colour for the name and the pieces its attached parts cover. The reading
 * tests build a text, mostly with skinWith, pass it through readSkin and compare the skin and the
 * issues, in most cases down to path, wording and order. An error leaves no skin, while a warning
 * lets it stand. The accepted patterns are an argument, so the same text can pass, warn or fail
 * depending on the list given. The later tests fill a MapSkin by hand and read no JSON.
 */
#include "RovanCore/Maps/MapSkin.hpp"

#include "RovanCore/Maps/JerseyCatalogue.hpp"
#include "RovanCore/Maps/Kit.hpp"
#include "RovanCore/Maps/MapText.hpp"
#include "RovanCore/Maps/MapWad.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace rovancore;

namespace {

using Part = MapSkin::Part;
using Piece = MapSkin::Piece;

// The file names that jerseyTexture and jerseyTint may use in these tests; another name is
// refused, as the Errors cases show.
const TextureNames textures{"stripes.png", "tint.png"};

// Reads with the given patterns, by default the earlier release's: the shared jersey catalogue
// depends on where the program runs, so the checks here never lean on it.
MapSkin::Read readSkin(std::string_view json,
                       std::span<const JerseyPattern> patterns = JerseyPattern::known090()) {
    // The length comes from the view, so no terminator is needed. A temporary string passed by a
    // caller lives until the full expression with the call ends.
    const voveravu::ByteView bytes(reinterpret_cast<const std::uint8_t*>(json.data()), json.size());
    // The id "red" isn't in the JSON: it is handed in here, ends up in the skin's id and gives the
    // findings their path, skins/red.json.
    return MapSkin::read(bytes, "red", textures, MapWadLimits::standard, patterns);
}

// The smallest skin with one more member text (", ..." or "").
std::string skinWith(std::string_view more) {
    // The closing brace goes on last, so the extra members land inside the object. padded()
    // further down counts on that brace being the final character.
    return std::string(R"({"name": "Red Riders", "color": "#cc1122")") + std::string(more) + "}";
}

} // namespace

TEST(MapSkinVocabulary, RawValuesAreExact) {
    const std::vector<std::string> parts{"helmet",       "torso",         "shoulder-left", "shoulder-right",
                                         "forearm-left", "forearm-right", "thigh-left",    "thigh-right",
                                         "shin-left",    "shin-right"};
    // The loop below indexes both lists, so their sizes must agree first. Pairing by position also
    // pins the order of allParts, which the refusal of an unknown part repeats in its message.
    ASSERT_EQ(MapSkin::allParts.size(), parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        EXPECT_EQ(toRaw(MapSkin::allParts[i]), parts[i]);
        EXPECT_EQ(mapSkinPartFromRaw(parts[i]), MapSkin::allParts[i]);
    }
    // No spelling is forgiven: camel case, a capital, an underscore, a trailing space and the
    // empty word are all refused.
    for (const char* refused : {"shoulderLeft", "Helmet", "shoulder_left", "shin-left ", ""})
        EXPECT_FALSE(mapSkinPartFromRaw(refused)) << refused;

    const std::vector<std::string> pieces{"body", "thigh-left", "thigh-right", "shin-left", "shin-right"};
    ASSERT_EQ(MapSkin::allPieces.size(), pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_EQ(toRaw(MapSkin::allPieces[i]), pieces[i]);
        EXPECT_EQ(mapSkinPieceFromRaw(pieces[i]), MapSkin::allPieces[i]);
    }
    // "torso" is a part but not a piece; what the torso covers counts towards the piece "body".
    EXPECT_FALSE(mapSkinPieceFromRaw("torso"));

    EXPECT_EQ(toRaw(MapSkin::Hides::rider), "rider");
    EXPECT_EQ(mapSkinHidesFromRaw("rider"), MapSkin::Hides::rider);
    EXPECT_FALSE(mapSkinHidesFromRaw("Rider"));
    EXPECT_FALSE(mapSkinHidesFromRaw("bike"));
}

TEST(MapSkinRead, SmallestAndFullSkins) {
    const MapSkin::Read smallest = readSkin(skinWith(""));
    ASSERT_TRUE(smallest.skin);
    EXPECT_TRUE(smallest.issues.empty());
    // Fields not set here keep their defaults, so the comparison also shows that reading leaves
    // whatever the JSON omits at its default.
    MapSkin expected;
    expected.id = "red";
    expected.name = "Red Riders";
    expected.color = 0xCC1122;
    EXPECT_EQ(*smallest.skin, expected);
    EXPECT_EQ(smallest.skin->pattern, JerseyPattern::solid());

    // The six plain colours run from 1 to 6, so two swapped fields would show. The hex digits come
    // in both cases. An unknown key such as "cape" warns even though its value is null.
    const MapSkin::Read full = readSkin(R"({
        "name": "Knights", "color": "#1A2A5A", "pattern": "chevrons", "accent": "#ffd400",
        "helmet": "#000001", "shorts": "#000002", "socks": "#000003", "shoes": "#000004",
        "bike": "#000005", "skin": "#000006", "jerseyTexture": "stripes.png", "jerseyTint": "tint.png",
        "attach": {"helmet": "crest", "shin-right": "greave_2", "torso": null},
        "hides": "rider", "zzz": 1, "cape": null})");
    ASSERT_TRUE(full.skin);
    const MapSkin& skin = *full.skin;
    EXPECT_EQ(skin.name, "Knights");
    EXPECT_EQ(skin.color, 0x1A2A5Au);
    EXPECT_EQ(skin.pattern, JerseyPattern::chevrons());
    EXPECT_EQ(skin.accent, 0xFFD400u);
    EXPECT_EQ((std::vector<std::optional<std::uint32_t>>{skin.helmet, skin.shorts, skin.socks, skin.shoes,
                                                         skin.bike, skin.skin}),
              (std::vector<std::optional<std::uint32_t>>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(skin.jerseyTexture, "stripes.png");
    EXPECT_EQ(skin.jerseyTint, "tint.png");
    // The torso's null counts as not given, so it leaves no entry in the map.
    EXPECT_EQ(skin.attach,
              (std::map<Part, std::string>{{Part::helmet, "crest"}, {Part::shinRight, "greave_2"}}));
    EXPECT_EQ(skin.hides, MapSkin::Hides::rider);
    // Unread top-level keys warn in key order; the skin stands.
    EXPECT_EQ(full.issues,
              (std::vector<MapIssue>{
                  MapIssue::warning("skins/red.json cape",
                                    "isn't a field this version of Rovan knows; it's ignored"),
                  MapIssue::warning("skins/red.json zzz",
                                    "isn't a field this version of Rovan knows; it's ignored")}));

    // Equality and hashing see every field.
    MapSkin other = skin;
    EXPECT_EQ(other.hash(), skin.hash());
    other.attach[Part::shinRight] = "greave_3";
    EXPECT_NE(other, skin);
    // Hashes of different values may collide in general, but this pair must differ, which shows
    // that attach feeds the hash; the reset of hides below shows the same for that field.
    EXPECT_NE(other.hash(), skin.hash());
    other = skin;
    other.hides.reset();
    EXPECT_NE(other.hash(), skin.hash());
}

TEST(MapSkinRead, Errors) {
    // The ids of known090, readSkin's default list, in the order in which the message for an
    // unknown pattern names them.
    const std::string ids9 = "solid, stripes, chevrons, checker, flames, lightning, rainbow, polka, green";
    const std::string parts = "helmet, torso, shoulder-left, shoulder-right, forearm-left, forearm-right, "
                              "thigh-left, thigh-right, shin-left, shin-right";
    struct Case {
        std::string json;
        std::string path;
        std::string message;
    };
    // A row holds one fault, because its result must be exactly one error. Null counts as missing
    // for the required name and colour. In the row with "tail" and "Helmet" the unknown "tail" is
    // null and passes unmentioned, so the error names "Helmet". The title's message comes from
    // MapText::problem, so a new wording there needs no change here.
    const std::vector<Case> cases{
        {"[]", "skins/red.json", "expected an object { … }, found a list [ … ]"},
        {R"({"color": "#cc1122"})", "skins/red.json name", "is missing (it's required)"},
        {R"({"name": null, "color": "#cc1122"})", "skins/red.json name", "is missing (it's required)"},
        {R"({"name": 5, "color": "#cc1122"})", "skins/red.json name", "expected a string, found a number"},
        {R"({"name": "R", "color": "#cc1122"})", "skins/red.json name",
         *MapText::problem("R", MapText::Kind::title)},
        {R"({"name": "Red Riders"})", "skins/red.json color", "is missing (it's required)"},
        {R"({"name": "Red Riders", "color": null})", "skins/red.json color", "is missing (it's required)"},
        {R"({"name": "Red Riders", "color": "red"})", "skins/red.json color",
         "\u201Cred\u201D isn't a colour: write it as \"#rrggbb\""},
        {skinWith(R"(, "pattern": "zebra")"), "skins/red.json pattern",
         "\u201Czebra\u201D isn't one of " + ids9},
        {skinWith(R"(, "pattern": "Stripes")"), "skins/red.json pattern",
         "\u201CStripes\u201D isn't one of " + ids9},
        {skinWith(R"(, "pattern": 3)"), "skins/red.json pattern", "expected a string, found a number"},
        {skinWith(R"(, "socks": "#fff")"), "skins/red.json socks",
         "\u201C#fff\u201D isn't a colour: write it as \"#rrggbb\""},
        {skinWith(R"(, "jerseyTexture": "stripes")"), "skins/red.json jerseyTexture",
         "\u201Cstripes\u201D isn't in textures/"},
        {skinWith(R"(, "jerseyTint": "../tint.png")"), "skins/red.json jerseyTint",
         "\u201C../tint.png\u201D isn't in textures/"},
        {skinWith(R"(, "attach": ["crest"])"), "skins/red.json attach",
         "expected an object { … }, found a list [ … ]"},
        {skinWith(R"(, "attach": {"helmet": "crest", "tail": "tuft"})"), "skins/red.json attach.tail",
         "isn't a part: " + parts},
        {skinWith(R"(, "attach": {"tail": null, "Helmet": "crest"})"), "skins/red.json attach.Helmet",
         "isn't a part: " + parts},
        {skinWith(R"(, "attach": {"torso": "Plate"})"), "skins/red.json attach.torso",
         "\u201CPlate\u201D isn't a model's name in models/"},
        {skinWith(R"(, "attach": {"torso": "../plate"})"), "skins/red.json attach.torso",
         "\u201C../plate\u201D isn't a model's name in models/"},
        {skinWith(R"(, "attach": {"torso": 1})"), "skins/red.json attach.torso",
         "expected a string, found a number"},
        {skinWith(R"(, "hides": "bike")"), "skins/red.json hides", "\u201Cbike\u201D isn't one of rider"},
        {skinWith(R"(, "hides": true)"), "skins/red.json hides", "expected a string, found true or false"},
    };
    for (const Case& c : cases) {
        const MapSkin::Read read = readSkin(c.json);
        // An error means no skin at all, not one with the bad field left out.
        EXPECT_FALSE(read.skin) << c.json;
        EXPECT_EQ(read.issues, (std::vector<MapIssue>{MapIssue::error(c.path, c.message)})) << c.json;
    }
    // An empty attach object and a null one attach nothing.
    for (const char* attach :
         {R"(, "attach": {})", R"(, "attach": null)", R"(, "attach": {"helmet": null})"}) {
        const MapSkin::Read read = readSkin(skinWith(attach));
        ASSERT_TRUE(read.skin) << attach;
        EXPECT_TRUE(read.skin->attach.empty()) << attach;
    }
}

// A pattern has three possible fates: in the given list it is worn; missing there but among
// known090 it is retired, which warns and falls back to solid; in neither it is an error.
TEST(MapSkinRead, RetiredAndUnknownPatterns) {
    // The catalogue of today, without the earlier release's last three designs.
    const std::span<const JerseyPattern> today = JerseyPattern::classic();
    const std::string retired =
        "\u201Crainbow\u201D is no longer one of Rovan's jerseys; the skin wears the plain one";
    const MapSkin::Read worn = readSkin(skinWith(R"(, "pattern": "rainbow")"), today);
    ASSERT_TRUE(worn.skin);
    EXPECT_EQ(worn.skin->pattern, JerseyPattern::solid());
    EXPECT_EQ(worn.issues, (std::vector<MapIssue>{MapIssue::warning("skins/red.json pattern", retired)}));

    // "neon" never was one of the earlier release's: not retired, refused.
    const MapSkin::Read neon = readSkin(skinWith(R"(, "pattern": "neon")"), today);
    EXPECT_FALSE(neon.skin);
    EXPECT_EQ(neon.issues,
              (std::vector<MapIssue>{MapIssue::error(
                  "skins/red.json pattern",
                  "\u201Cneon\u201D isn't one of solid, stripes, chevrons, checker, flames, lightning")}));

    // A later fault drops the skin but keeps the warning before its error.
    const MapSkin::Read later = readSkin(skinWith(R"(, "pattern": "rainbow", "accent": "#12")"), today);
    EXPECT_FALSE(later.skin);
    EXPECT_EQ(later.issues, (std::vector<MapIssue>{
                                MapIssue::warning("skins/red.json pattern", retired),
                                MapIssue::error("skins/red.json accent",
                                                "\u201C#12\u201D isn't a colour: write it as \"#rrggbb\"")}));

    // While the jersey catalogue holds no design, a skin may use any of the earlier release's.
    EXPECT_TRUE(std::ranges::equal(MapSkin::patterns(JerseyCatalogue()), JerseyPattern::known090()));
    // Without a second argument the list is known090, which holds green, so it is worn as it is,
    // with no warning and no fallback to solid.
    const MapSkin::Read green = readSkin(skinWith(R"(, "pattern": "green")"));
    ASSERT_TRUE(green.skin);
    EXPECT_EQ(green.skin->pattern, JerseyPattern::green());
    EXPECT_TRUE(green.issues.empty());
}

TEST(MapSkinRead, PatternsFollowTheJerseyCatalogue) {
    // The id must be one that fromRaw accepts, because its optional is dereferenced on the spot.
    // The designs differ in id and unlock alone.
    const auto design = [](std::string_view id, JerseyUnlock unlock) {
        return JerseyDesign{*JerseyPattern::fromRaw(id), "Name", std::nullopt, std::nullopt, unlock};
    };
    // The unlocks are of different kinds: two levels, a worn jersey and a feat. All four ids come
    // back in the catalogue's order, so a skin may use a design however riders unlock it.
    const JerseyCatalogue catalogue(
        {design("solid", {JerseyUnlock::Level{1}}), design("hoops", {JerseyUnlock::Level{3}}),
         design("kom-dots", {JerseyWorn::kom}), design("stripes", {JerseyFeat::everest})});
    const std::vector<JerseyPattern> ids = MapSkin::patterns(catalogue);
    EXPECT_EQ(ids,
              (std::vector<JerseyPattern>{JerseyPattern::solid(), *JerseyPattern::fromRaw("hoops"),
                                          *JerseyPattern::fromRaw("kom-dots"), JerseyPattern::stripes()}));
    // The shared catalogue's ids, whichever it is where the tests run.
    EXPECT_EQ(MapSkin::patterns(), MapSkin::patterns(JerseyCatalogue::shared()));

    // Checked against the catalogue's ids: one of them passes, a retired pattern warns, others fail.
    EXPECT_TRUE(readSkin(skinWith(R"(, "pattern": "hoops")"), ids).skin);
    // "rainbow" isn't among the catalogue's four ids but is in known090, so it counts as retired;
    // "zebra" is in neither and fails.
    const MapSkin::Read rainbow = readSkin(skinWith(R"(, "pattern": "rainbow")"), ids);
    ASSERT_TRUE(rainbow.skin);
    EXPECT_EQ(rainbow.skin->pattern, JerseyPattern::solid());
    EXPECT_EQ(rainbow.issues,
              (std::vector<MapIssue>{MapIssue::warning(
                  "skins/red.json pattern",
                  "\u201Crainbow\u201D is no longer one of Rovan's jerseys; the skin wears the plain one")}));
    const MapSkin::Read zebra = readSkin(skinWith(R"(, "pattern": "zebra")"), ids);
    EXPECT_FALSE(zebra.skin);
    EXPECT_EQ(zebra.issues, (std::vector<MapIssue>{MapIssue::error(
                                "skins/red.json pattern",
                                "\u201Czebra\u201D isn't one of solid, hoops, kom-dots, stripes")}));
}

TEST(MapSkinRead, SizeAndParseLimits) {
    // Spaces go in just before the closing brace, so the text stays valid JSON and has exactly the
    // wanted length. The bare skin is 42 bytes, so padded(65'536) adds 65,494 spaces. A length
    // below 42 would wrap the unsigned subtraction.
    const auto padded = [](std::size_t bytes) {
        std::string json = skinWith("");
        json.insert(json.size() - 1, bytes - json.size(), ' ');
        return json;
    };
    // 65,536 bytes is the largest size accepted; one more is refused.
    EXPECT_TRUE(readSkin(padded(65'536)).skin);
    const MapSkin::Read over = readSkin(padded(65'537));
    EXPECT_FALSE(over.skin);
    EXPECT_EQ(over.issues,
              (std::vector<MapIssue>{MapIssue::error("skins/red.json", "is 65,537 bytes; at most 65,536")}));
    // Refused before parsing: what is not JSON at all gets the same error.
    EXPECT_EQ(readSkin(std::string(65'537, '{')).issues, over.issues);

    // Checks just the start and the end of the message, so the line number and the parser's own
    // words between them stay free. The path names the file and no field.
    const auto parseFailure = [](const MapSkin::Read& read) {
        return !read.skin && read.issues.size() == 1 && read.issues[0].isError() &&
               read.issues[0].path == "skins/red.json" &&
               read.issues[0].message.starts_with("isn't valid JSON (line ") &&
               read.issues[0].message.ends_with(")");
    };
    EXPECT_TRUE(parseFailure(readSkin("{\"name\": ")));
    // A UTF-8 byte-order mark isn't skipped: it makes an otherwise good skin invalid.
    EXPECT_TRUE(parseFailure(readSkin("\xEF\xBB\xBF" + skinWith(""))));
    // Four levels of nesting, 200 values and 256 bytes in one string, and one past each.
    EXPECT_TRUE(readSkin(skinWith(R"(, "deep": [[[1]]])")).skin);
    // The outer object is the first level, so [[[1]]] reaches four and this one five. "deep" is no
    // known field, yet it counts, because the limits apply while parsing, before fields are looked
    // at.
    EXPECT_TRUE(parseFailure(readSkin(skinWith(R"(, "deep": [[[[1]]]])"))));
    const auto values = [](std::size_t count) { // the object, name and colour are 3 values
        std::string list = ", \"many\": [";
        // The list itself is the fourth value, so count - 4 zeros follow: values(200) writes 196,
        // and 3 + 1 + 196 = 200. Adding 4 to i instead of subtracting it from count keeps a small
        // count from wrapping.
        for (std::size_t i = 0; i + 4 < count; ++i)
            list += i ? ",0" : "0";
        return list + "]";
    };
    EXPECT_TRUE(readSkin(skinWith(values(200))).skin);
    EXPECT_TRUE(parseFailure(readSkin(skinWith(values(201)))));
    // The 256 bytes are those between the quotes.
    EXPECT_TRUE(readSkin(skinWith(", \"note\": \"" + std::string(256, 'n') + "\"")).skin);
    EXPECT_TRUE(parseFailure(readSkin(skinWith(", \"note\": \"" + std::string(257, 'n') + "\""))));
}

TEST(MapSkin, KitAndNameColour) {
    MapSkin plain;
    plain.color = 0x1A2A5A;
    // Only the colour is set, so the other values show what kit() fills in for a field the skin
    // leaves out.
    const Kit kit = plain.kit();
    EXPECT_EQ(kit.pattern, JerseyPattern::solid());
    EXPECT_EQ(kit.colorHex, 0x1A2A5Au);
    EXPECT_EQ(kit.accentHex, 0xFFFFFFu);
    EXPECT_EQ(kit.helmetHex, 0x1A2A5Au); // the jersey's colour, not the kit's usual helmet
    EXPECT_EQ(kit.shortsHex, 0x16161Cu);
    EXPECT_EQ(kit.socksHex, 0xF4F4F6u);
    EXPECT_EQ(kit.shoesHex, 0xF2F2F2u);
    EXPECT_EQ(kit.bikeHex, 0x2A2D38u);
    EXPECT_EQ(kit.skinHex, 0xE8B996u);
    EXPECT_EQ(plain.nameColour(), 0x1A2A5Au);

    MapSkin dressed = plain;
    dressed.pattern = JerseyPattern::flames();
    dressed.accent = 0xFFD400;
    dressed.helmet = 1;
    dressed.shorts = 2;
    dressed.socks = 3;
    dressed.shoes = 4;
    dressed.bike = 5;
    dressed.skin = 6;
    const Kit worn = dressed.kit();
    // The values follow the order of Kit's members: pattern, colour, accent, helmet, shorts,
    // socks, shoes, bike, skin. The small distinct numbers would reveal two that were swapped.
    EXPECT_EQ(worn, (Kit{JerseyPattern::flames(), 0x1A2A5A, 0xFFD400, 1, 2, 3, 4, 5, 6}));

    struct Case {
        std::uint32_t color;
        std::optional<std::uint32_t> accent;
        std::uint32_t expected;
        const char* why;
    };
    // The accent stands in for the colour when the colour is dark, with a luma below 110, and the
    // accent is lighter. The greys make the edge exact, since a grey's luma equals its channels:
    // 0x6E is 110 and keeps its own colour, 0x6D is 109 and gives way to white.
    for (const Case& c : std::vector<Case>{
             {0x1A2A5A, 0xFFD400, 0xFFD400, "navy shows a yellow accent"},
             {0xFFFFFF, 0xFFD400, 0xFFFFFF, "white keeps its own"},
             {0xFFFFFF, 0x000000, 0xFFFFFF, "white with a black accent"},
             {0x1A2A5A, 0x000000, 0x1A2A5A, "a darker accent"},
             {0x6E6E6E, 0xFFFFFF, 0x6E6E6E, "luma exactly 110 is not dark"},
             {0x6D6D6D, 0xFFFFFF, 0xFFFFFF, "luma 109 is dark"},
             {0x101010, 0x101010, 0x101010, "an equal accent"},
             {0x101010, std::nullopt, 0x101010, "no accent"},
         }) {
        MapSkin skin;
        skin.color = c.color;
        skin.accent = c.accent;
        EXPECT_EQ(skin.nameColour(), c.expected) << c.why;
    }
}

TEST(MapSkin, Covers) {
    // The piece "body" needs the whole of bodyParts. Taking the helmet out below leaves no piece
    // at all, so a body covered in part counts for nothing.
    const std::set<Part> body(MapSkin::bodyParts.begin(), MapSkin::bodyParts.end());
    EXPECT_EQ(MapSkin::covers(body), (std::set<Piece>{Piece::body}));
    std::set<Part> withThigh = body;
    withThigh.insert(Part::thighLeft);
    EXPECT_EQ(MapSkin::covers(withThigh), (std::set<Piece>{Piece::body, Piece::thighLeft}));
    std::set<Part> noHelmet = body;
    noHelmet.erase(Part::helmet);
    EXPECT_TRUE(MapSkin::covers(noHelmet).empty());
    const std::set<Part> all(MapSkin::allParts.begin(), MapSkin::allParts.end());
    const std::set<Piece> allPieces(MapSkin::allPieces.begin(), MapSkin::allPieces.end());
    EXPECT_EQ(MapSkin::covers(all), allPieces);
    // A shin is a piece of its own and needs no other part, while the torso alone doesn't make up
    // the body.
    EXPECT_EQ(MapSkin::covers({Part::shinRight, Part::torso}), (std::set<Piece>{Piece::shinRight}));
    EXPECT_TRUE(MapSkin::covers({}).empty());
}
