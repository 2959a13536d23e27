// signs.json: the byte cap, the post, styles with their plate, size, text and board (the pair rule
// first), the street plate and the areas with every path and message; what a good kit reads as;
// and the check of each plate against the package's textures.
#include "RovanCore/Models/SignKit.hpp"

#include "RovanCore/Models/ModelMaterials.hpp"
#include "tests/RovanCore/Models/BookCases.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace rovancore;
using rovantest::BookCase;

namespace {

using rovantest::Members;
using rovantest::object;

const std::string nameRule = "a style's name is a name (a\u2013z 0\u20139 - _)";
const std::string plateRule = "a texture in textures/: name.png";
// Shared by a style's size, its board and the post's foot. Both ends count, so a board of [0,4096]
// reads and one of [1,4096.5] doesn't. A list with an element of the wrong type is refused at that
// element instead, as in size[1].
const std::string pairRule = "two numbers, 0\u20134,096";
// Holds for size on top of the pair rule, and before fractions are dropped: 15.9 is refused, while
// 100.7 reads and is kept as 100.
const std::string pixelsRule = "16\u20131,024 pixels each way";
// One message for several fields: a font of 0, a least of -1 or a step of -1 is reported at the
// path of align, even when align itself is absent.
const std::string alignRule = "align is left, center or right; the font's sizes above 0";
// Exactly six digits: the cases refuse five and seven. Either letter case will do, as #FfEe00
// reads in ReadValues.
const std::string colourRule = "a colour is \"#rrggbb\"";
// The street's name and its area share one message and one path, the street's, so a refusal
// doesn't tell which of the two broke the rule.
const std::string areaRule =
    "a street's name (1\u201364 characters) and its area (1\u20138 capitals, digits or spaces)";

// A sign's text as JSON, holding the colour and the six numbers the reader requires and none of
// the optional fields. Values are raw JSON, so a string brings its own quotes. The changes replace
// or add members by name, and the cases use an empty value to leave one out: {"least", ""} is how
// they reach "is missing".
std::string text(const Members& changes = {}) {
    return object({{"color", R"("#ffffff")"},
                   {"x", "10"},
                   {"y", "20"},
                   {"width", "200"},
                   {"fit", "180"},
                   {"font", "40"},
                   {"least", "20"}},
                  changes);
}

// A whole style that reads as it stands, so a case changes one member and any refusal comes from
// that change. A changed text is nested as style({{"text", text({{"font", "0"}})}}). The 256 pixel
// width is also the widest that fits the 256 pixel texture used in CheckPlates.
std::string style(const Members& changes = {}) {
    return object(
        {{"plate", R"("stop.png")"}, {"size", "[256,128]"}, {"text", text()}, {"board", "[1.2,0.6]"}},
        changes);
}

// A kit of one style, stop, and the given root members.
std::string kit(const std::string& stop = style(), const std::string& root = "") {
    // The comma goes in only when there are root members, since a trailing one wouldn't be JSON.
    // The root text is bare members without outer braces, such as "version":1.
    return R"({"signs":{"stop":)" + stop + "}" + (root.empty() ? "" : "," + root) + "}";
}

// Builds styles s0, s1 and so on, each an empty object. None of them could read, so the error
// tells how far the reader got: 32 styles fail at signs.s0.plate, 33 already fail at signs.
std::string styles(std::size_t count) {
    std::string out = R"({"signs":{)";
    for (std::size_t i = 0; i < count; ++i)
        out += (i ? ",\"s" : "\"s") + std::to_string(i) + "\":{}";
    return out + "}}";
}

// Bare members without braces, so a case can append another one, such as ,"corners":"Round",
// before it closes the object. Corners is left out here, and the end of ReadValues relies on that
// to see its default.
const std::string street = R"("plate":"#ffffff","edge":"#000000","ink":"#000000","area":"#cc0000")";

// A kit with no styles, which is valid, so only the areas can be at fault. The members are raw
// JSON pairs of street and area.
std::string areas(const std::string& members) {
    return R"({"signs":{},"areas":{)" + members + "}}";
}

// Pads with trailing spaces, which JSON allows, so the length changes but the content doesn't. The
// count must not be below the text's own length: the subtraction is unsigned and would wrap round.
std::string padded(std::string text, std::size_t bytes) {
    text.append(bytes - text.size(), ' ');
    return text;
}

// For expected values only. The result is dereferenced without a test, so the code must be a
// well-formed colour.
SignKit::Colour colour(std::string_view code) {
    return *ModelMaterials::colour(code);
}

// Flattens each issue to "path | message", so a failed comparison prints readable text and also
// covers the order of the issues. The severity is expected on the way, as the text doesn't carry
// it; a wrong one fails the test but the list is still filled.
std::vector<std::string> issueTexts(const SignKit::Checked& checked) {
    std::vector<std::string> out;
    for (const MapIssue& issue : checked.issues) {
        EXPECT_EQ(issue.severity, MapIssue::Severity::error);
        out.push_back(issue.path + " | " + issue.message);
    }
    return out;
}

// Views the text's bytes as the unsigned bytes check takes, without copying them, so the JSON has
// to stay alive for the call.
SignKit::Checked check(std::string_view json, const SignKit::Textures& textures) {
    return SignKit::check(std::span(reinterpret_cast<const std::uint8_t*>(json.data()), json.size()),
                          textures);
}

} // namespace

// Each case holds the JSON, the path of the expected error and its message. An empty path with a
// message is a fault of the file as a whole, and both empty means the kit must read.
TEST(SignKit, ReadRefusals) {
    std::string longStreet;
    // The loop gives 64 characters, 128 code points and, in UTF-8, 192 bytes. A limit counted in
    // either of the other units would refuse this name, and one more e makes the 65th character
    // that must be refused.
    for (int i = 0; i < 64; ++i)
        longStreet += "e\u0301"; // one character of two code points

    const std::vector<BookCase> cases = {
        {padded(R"({"signs":{}})", 262'144), "", ""},
        {padded(R"({"signs":{}})", 262'145), "", "signs.json is over 256 KB"},
        {R"({"signs":{})", "", "line 1, column 12: the JSON ends inside an object"},
        {"[]", "", "expected an object { \u2026 }, found a list [ \u2026 ]"},
        {"{}", "signs", "is missing (it's required)"},
        {R"({"signs":null})", "signs", "is missing (it's required)"},
        {R"({"signs":[]})", "signs", "expected { \"style\": { \u2026 } }"},
        // The count comes before any style is read.
        {styles(32), "signs.s0.plate", "is missing (it's required)"},
        {styles(33), "signs", "up to 32 styles"},
        {R"({"signs":{"stop":{},"stop_2":{}}})", "signs.stop.plate", "is missing (it's required)"},
        {R"({"signs":{"Stop":{}}})", "signs.Stop", nameRule},
        {R"({"signs":{"-stop":{}}})", "signs.-stop", nameRule},
        {R"({"signs":{"_stop":{}}})", "signs._stop", nameRule},
        {R"({"signs":{"stop.big":{}}})", "signs.stop.big", nameRule},
        {R"({"signs":{"stop":3}})", "signs.stop", "expected an object { \u2026 }, found a number"},
        {kit(), "", ""},
        {R"({"signs":{"stop_2":)" + style() + "}}", "", ""},

        {kit(style({{"plate", "3"}})), "signs.stop.plate", "expected a string, found a number"},
        {kit(style({{"plate", R"("stop.PNG")"}})), "signs.stop.plate", plateRule},
        {kit(style({{"plate", R"("textures/stop.png")"}})), "signs.stop.plate", plateRule},
        {kit(style({{"plate", R"(".png")"}})), "signs.stop.plate", plateRule},
        {kit(style({{"plate", R"("stop.png.png")"}})), "signs.stop.plate", plateRule},
        {kit(style({{"plate", R"("base:stop.png")"}})), "signs.stop.plate", plateRule},

        {kit(style({{"size", ""}})), "signs.stop.size", "is missing (it's required)"},
        {kit(style({{"size", "[16,1024]"}})), "", ""},
        {kit(style({{"size", "[15.9,100]"}})), "signs.stop.size", pixelsRule},
        {kit(style({{"size", "[100,1025]"}})), "signs.stop.size", pixelsRule},
        {kit(style({{"size", "[100.7,64]"}})), "", ""},
        // The pair rule comes first.
        {kit(style({{"size", "[5000,10]"}})), "signs.stop.size", pairRule},
        {kit(style({{"size", "[-1,10]"}})), "signs.stop.size", pairRule},
        {kit(style({{"size", "[100]"}})), "signs.stop.size", pairRule},
        {kit(style({{"size", "[100,100,100]"}})), "signs.stop.size", pairRule},
        {kit(style({{"size", R"([100,"64"])"}})), "signs.stop.size[1]", "expected a number, found a string"},
        {kit(style({{"size", R"([100,"64",3])"}})), "signs.stop.size[1]",
         "expected a number, found a string"},
        {kit(style({{"size", R"("100x64")"}})), "signs.stop.size",
         "expected a list [ \u2026 ], found a string"},

        {kit(style({{"text", ""}})), "signs.stop.text", "is missing (it's required)"},
        {kit(style({{"text", "[]"}})), "signs.stop.text",
         "expected an object { \u2026 }, found a list [ \u2026 ]"},
        {kit(style({{"text", text({{"align", R"("justify")"}})}})), "signs.stop.text.align", alignRule},
        {kit(style({{"text", text({{"align", R"("Left")"}})}})), "signs.stop.text.align", alignRule},
        {kit(style({{"text", text({{"font", "0"}})}})), "signs.stop.text.align", alignRule},
        {kit(style({{"text", text({{"least", "-1"}})}})), "signs.stop.text.align", alignRule},
        {kit(style({{"text", text({{"step", "-1"}})}})), "signs.stop.text.align", alignRule},
        {kit(style({{"text", text({{"align", R"("right")"}, {"step", "0.5"}, {"x", "-1e6"}})}})), "", ""},
        {kit(style({{"text", text({{"align", "3"}})}})), "signs.stop.text.align",
         "expected a string, found a number"},
        {kit(style({{"text", text({{"color", ""}})}})), "signs.stop.text.color",
         "is missing (it's required)"},
        {kit(style({{"text", text({{"color", "16777215"}})}})), "signs.stop.text.color",
         "expected a string, found a number"},
        {kit(style({{"text", text({{"color", R"("#12345")"}})}})), "signs.stop.text.color", colourRule},
        // The colour is tested only after the six numbers are found, and before the align rule.
        {kit(style({{"text", text({{"color", R"("#12345")"}, {"least", ""}})}})), "signs.stop.text.least",
         "is missing (it's required)"},
        {kit(style({{"text", text({{"color", R"("#12345")"}, {"align", R"("justify")"}})}})),
         "signs.stop.text.color", colourRule},
        {kit(style({{"text", text({{"fit", "true"}})}})), "signs.stop.text.fit",
         "expected a number, found true or false"},
        {kit(style({{"text", text({{"upper", "1"}})}})), "signs.stop.text.upper",
         "expected true or false, found a number"},
        {kit(style({{"text", text({{"size", "12"}})}})), "signs.stop.text.size",
         "isn't a field of a sign's text"},

        {kit(style({{"board", ""}})), "signs.stop.board", "is missing (it's required)"},
        {kit(style({{"board", "[0,4096]"}})), "", ""},
        {kit(style({{"board", "[1]"}})), "signs.stop.board", pairRule},
        {kit(style({{"board", "[1,4096.5]"}})), "signs.stop.board", pairRule},
        {kit(style({{"post", R"("tall")"}})), "signs.stop.post", "expected a number, found a string"},
        {kit(style({{"colour", R"("#ffffff")"}})), "signs.stop.colour",
         "isn't a field of a sign (plate, size, text, post, above, board)"},

        {kit(style(), R"("post":{"color":"#808080"})"), "", ""},
        {kit(style(), R"("post":{"colour":"#808080"})"), "post.color", "is missing (it's required)"},
        {kit(style(), R"("post":{"color":"#80808"})"), "post.color", colourRule},
        {kit(style(), R"("post":{"color":"#808080","foot":[1,2,3]})"), "post.foot", pairRule},
        {kit(style(), R"("post":{"color":"#808080","height":3})"), "post.height",
         "isn't a field of the post (color, width, foot)"},
        {kit(style(), R"("post":[])"), "post", "expected an object { \u2026 }, found a list [ \u2026 ]"},
        // The post comes before the styles.
        {kit(style({{"size", ""}}), R"("post":{})"), "post.color", "is missing (it's required)"},

        {kit(style(), R"("street":{)" + street + "}"), "", ""},
        {kit(style(), R"("street":{)" + street + R"(,"corners":"Round"})"), "street.corners",
         "notched, round or square"},
        {kit(style(), R"("street":{"plate":"#ffffff","ink":"#1234567"})"), "street.edge",
         "is missing (it's required)"},
        {kit(style(), R"("street":{"plate":"#ffffff","edge":"#000000","ink":"#1234567"})"), "street.ink",
         colourRule},
        {kit(style(), R"("street":{)" + street + R"(,"font":"serif"})"), "street.font",
         "isn't a field of the street plate (plate, edge, ink, area, corners)"},

        {areas(R"("High Street":"SW1A 1")"), "", ""},
        {areas(R"("High Street":"sw1")"), "areas.High Street", areaRule},
        {areas(R"("High Street":"SW-1")"), "areas.High Street", areaRule},
        {areas(R"("High Street":"")"), "areas.High Street", areaRule},
        {areas(R"("High Street":"ABCDEFGHI")"), "areas.High Street", areaRule},
        {areas(R"("High Street":"SW\t1")"), "areas.High Street", areaRule},
        {areas(R"("High Street":"\u00c91")"), "areas.High Street", areaRule},
        {areas(R"("High Street":1)"), "areas.High Street", "an area is a string"},
        {areas(R"("":"N1")"), "areas.", areaRule},
        // Characters, not bytes or code points: 64 letters with their accents fit.
        {areas("\"" + longStreet + R"(":"N1")"), "", ""},
        {areas("\"" + longStreet + R"(e":"N1")"), "areas." + longStreet + "e", areaRule},
        {R"({"signs":{},"areas":[]})", "areas", "expected { \"street\": \"area\" }"},

        // The root's other members fail last.
        {kit(style(), R"("version":1)"), "version",
         "isn't a field of signs.json (post, signs, street, areas)"},
        {kit(style(), R"("version":1,"areas":[])"), "areas", "expected { \"street\": \"area\" }"},
    };
    // Drops the kit that read returns, as these cases look only at whether it refuses and with
    // what.
    const auto read = [](std::string_view json) { SignKit::read(json); };
    rovantest::expectBookCases(cases, read);

    // Built by hand because of its length. The streets are named 0 to 4096, which makes 4,097
    // different names, and the text is some 48,000 bytes, far below the byte cap, so only the
    // count can refuse it.
    std::string many = R"({"signs":{},"areas":{)";
    for (int i = 0; i < 4'097; ++i)
        many += (i ? ",\"" : "\"") + std::to_string(i) + R"(":"N1")";
    EXPECT_EQ(rovantest::bookOutcome(read, many + "}}"), "areas | up to 4,096 streets");
    // The closing braces were added to a temporary, so the last comma still stands before the last
    // street. Cutting there leaves 4,096 streets, the most that read.
    many.erase(many.rfind(','));
    EXPECT_EQ(rovantest::bookOutcome(read, many + "}}"), "ok");
}

// Compares whole kits, so a field the reader fills wrongly shows up even if no line names it. The
// first kit gives the defaults; the second sets most fields and leaves some out to see the
// defaults beside given values.
TEST(SignKit, ReadValues) {
    const SignKit bare = SignKit::read(R"({"signs":{}})");
    // This alone would still pass if a default changed, because both sides would change together.
    // The literal values below pin the numbers.
    EXPECT_EQ(bare, SignKit{});
    EXPECT_EQ(bare.postColor, (SignKit::Colour{0.5f, 0.5f, 0.5f})); // as it stands, not made linear
    EXPECT_EQ(bare.postWidth, 0.12);
    EXPECT_EQ(bare.foot, (SignKit::Pair{0.5, 0.16}));

    // The sizes carry fractions to show they're cut, not rounded: 64.99 becomes 64. The two styles
    // omit different members: stop has no above, give-way has no post, and neither has a step.
    const SignKit full = SignKit::read(R"({
        "post":{"color":"#808080"},
        "signs":{"stop":{"plate":"stop.png","size":[100.7,64.99],"board":[1.2,0.6],"post":2.5,
                         "text":{"color":"#FfEe00","x":1,"y":2,"width":3,"fit":4,"font":5,"least":6,
                                 "align":"left","upper":true,"nudge":-0.5,"pad":0.25}},
                 "give-way":{"plate":"give-way.png","size":[16,1024],"board":[0,4096],"above":0,
                             "text":{"color":"#000000","x":0,"y":0,"width":0,"fit":0,"font":1,"least":1}}},
        "street":{"plate":"#ffffff","edge":"#000000","ink":"#101010","area":"#cc0000","corners":"notched"},
        "areas":{"High Street":"SW1A 1","Rue de l'\u00c9glise":"75"}})");

    SignKit expected;
    expected.postColor = colour("#808080");
    // The step of 4 and the above of 0.5 aren't in the JSON and are the defaults. The hex keeps
    // the letters as the file wrote them, while the colour comes out the same as for #ffee00.
    expected.styles["stop"] = {
        .plate = "stop.png",
        .size = {100, 64},
        .text = {.x = 1,
                 .y = 2,
                 .width = 3,
                 .fit = 4,
                 .font = 5,
                 .least = 6,
                 .step = 4,
                 .color = colour("#ffee00"),
                 .hex = "#FfEe00",
                 .align = "left",
                 .upper = true,
                 .nudge = -0.5,
                 .pad = 0.25},
        .post = 2.5,
        .above = 0.5,
        .board = {1.2, 0.6},
    };
    // The post of 3 is the default, as the JSON gives none. The above of 0 is given, so a zero
    // must not be taken for a missing value.
    expected.styles["give-way"] = {
        .plate = "give-way.png",
        .size = {16, 1024},
        .text = {.font = 1, .least = 1, .color = colour("#000000"), .hex = "#000000"},
        .post = 3,
        .above = 0,
        .board = {0, 4096},
    };
    expected.street = SignKit::Street{.plate = colour("#ffffff"),
                                      .edge = colour("#000000"),
                                      .ink = colour("#101010"),
                                      .area = colour("#cc0000"),
                                      .corners = "notched"};
    // The É is an escape in the JSON, which the reader has to decode, and a compiled character
    // here. Equality shows that street names are stored decoded.
    expected.areas = {{"High Street", "SW1A 1"}, {"Rue de l'\u00c9glise", "75"}};
    EXPECT_EQ(full, expected);
    // The file's post gives only a colour, so the width must keep its default. The comparison
    // above takes that default from SignKit itself; this line pins the number.
    EXPECT_EQ(full.postWidth, 0.12);
    EXPECT_EQ(SignKit::read(kit(style(), R"("street":{)" + street + "}")).street->corners, "round");
}

// Covers both kinds of outcome: a kit that reads but whose plates don't fit the textures, and a
// file that doesn't read at all.
TEST(SignKit, CheckPlates) {
    // Maps a texture's file name to its size in pixels, the one number that both sides of a plate
    // are held against.
    const SignKit::Textures stop{{"stop.png", 256}};
    const struct {
        std::string json;
        SignKit::Textures textures;
        std::vector<std::string> issues;
        // Whether a kit is expected back. It stays true for rows with plate issues, since those
        // are reported beside the kit and don't withhold it; only the last two rows, which don't
        // parse into a kit, set it to false.
        bool read = true;
    } cases[] = {
        {kit(style({{"size", "[300,100]"}})),
         stop,
         {"signs.json signs.stop.size | 300 \u00d7 100 px doesn't fit in stop.png, which is 256 px"}},
        {kit(style({{"size", "[256,256]"}})), stop, {}},
        // The height is held against the width too: every peer's check does so.
        {kit(style({{"size", "[100,300]"}})),
         stop,
         {"signs.json signs.stop.size | 100 \u00d7 300 px doesn't fit in stop.png, which is 256 px"}},
        {kit(style({{"size", "[300.9,16]"}})), {{"stop.png", 300}}, {}},
        {kit(),
         {{"give-way.png", 256}},
         {"signs.json signs.stop.plate | \u201cstop.png\u201d isn't in textures/"}},
        // Styles in ascending name, one issue each.
        {R"({"signs":{"b":)" + style({{"size", "[512,512]"}}) + R"(,"a":)" + style() + "}}",
         {},
         {"signs.json signs.a.plate | \u201cstop.png\u201d isn't in textures/",
          "signs.json signs.b.plate | \u201cstop.png\u201d isn't in textures/"}},
        {R"({"signs":{"b":)" + style({{"size", "[512,512]"}}) + R"(,"a":)" + style() + "}}",
         stop,
         {"signs.json signs.b.size | 512 \u00d7 512 px doesn't fit in stop.png, which is 256 px"}},
        // A file that doesn't read is one issue, at the file alone when the fault is the file's.
        {kit(style({{"size", "[15,15]"}})), stop, {"signs.json signs.stop.size | " + pixelsRule}, false},
        {padded("{}", 262'145), stop, {"signs.json | signs.json is over 256 KB"}, false},
    };
    for (const auto& c : cases) {
        const SignKit::Checked checked = check(c.json, c.textures);
        EXPECT_EQ(issueTexts(checked), c.issues) << c.json;
        EXPECT_EQ(checked.kit.has_value(), c.read) << c.json;
        // SignKit::read refuses the JSON of the other rows, so it's called only for those that
        // read. The comparison shows that check hands back the same kit read gives, whatever
        // issues it found.
        if (c.read) {
            EXPECT_EQ(checked.kit, SignKit::read(c.json));
        }
    }
}
