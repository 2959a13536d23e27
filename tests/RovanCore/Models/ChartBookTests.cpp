// chart.json: the byte cap, title and subtitle through the label test, picture or painting, tone
// and card, labels, squares and landmarks with every path and message; what a good book reads as;
// the subtitle with a route's name; and the check against the package's pictures, network,
// landmarks and villages.
#include "RovanCore/Models/ChartBook.hpp"

#include "RovanCore/Maps/MapText.hpp"
#include "tests/RovanCore/Maps/JPEGTestSupport.hpp"
#include "tests/RovanCore/Models/BookCases.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace rovancore;
using rovantest::BookCase;
using voveravu::Bytes;

namespace {

using rovantest::png;

const std::string pictureOrPainted =
    "a chart has a picture (chart.png or chart.jpg), or is painted (\"painted\": true), or both";
// Begins at the closing quote, so a case puts the opening quote and the refused name in front.
// wind.2 passes, while .fill, which starts with a dot, is refused though its characters are
// allowed.
const std::string symbolRule =
    "\u201d isn't a symbol's name (a\u2013z, 0\u20139 and dots, as SF Symbols names them)";
const std::string kindRule = "\u201d isn't a landmark's kind (a\u2013z, 0\u20139, - and _)";
// The list leaves out version, which the reader takes without complaint: with version 1 and legend
// 2 in one book, the refusal names legend.
const std::string topFields = "isn't a field of chart.json (title, subtitle, picture, painted, brightness, "
                              "saturation, shade, card, labels, squares, landmarks)";

// A bad label is refused with MapText's own message, so the expected text is asked of MapText
// instead of being copied here. A text it accepts gives (no problem), which makes a case that
// expected a refusal fail rather than pass unnoticed.
std::string label(std::string_view text) {
    return MapText::problem(text, MapText::Kind::label).value_or("(no problem)");
}

// A painted book titled Coast with the given further members.
std::string book(const std::string& members = "") {
    // The comma is added just for non-empty members, so book() stays valid JSON, 32 bytes long.
    return R"({"title":"Coast","painted":true)" + (members.empty() ? "" : "," + members) + "}";
}

std::string landmark(const std::string& members) {
    return book(R"("landmarks":{"mill":{)" + members + "}}");
}

// A JSON list of `count` texts made by `name(i)`.
template <class Name> std::string listOf(std::size_t count, Name name) {
    // Names go in unescaped, so they mustn't hold quotes or backslashes. listOf(3, kind) gives
    // ["k0","k1","k2"], and a count of 0 gives [].
    std::string out = "[";
    for (std::size_t i = 0; i < count; ++i)
        out += (i ? ",\"" : "\"") + name(i) + "\"";
    return out + "]";
}

// Distinct wad names: k0, k1, ...
std::string kind(std::size_t i) {
    return "k" + std::to_string(i);
}

// "A", "B", ... "Z", "AA", ...: distinct label texts.
std::string letters(std::size_t i) {
    std::string out;
    do {
        out.insert(out.begin(), static_cast<char>('A' + i % 26));
        // Places left of the last one count from A = 1, hence the decrement in the loop's test.
        // For 26, A goes in and 1 is left; the test passes and lowers it to 0, so a second A goes
        // in front: AA. For 256 the remainder 22 gives W, and 9 lowered to 8 gives I: IW. After
        // the last letter the unsigned i wraps round, but it isn't read again.
        i /= 26;
    } while (i-- > 0);
    return out;
}

std::string landmarks(std::size_t count) {
    std::string out = "{";
    for (std::size_t i = 0; i < count; ++i)
        out += (i ? ",\"" : "\"") + kind(i) + "\":{}";
    return out + "}";
}

// A view of the caller's characters, not a copy, so the text has to outlive the span. A temporary
// string lasts until the end of the statement that makes it.
std::span<const std::uint8_t> bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

} // namespace

// Each row is a document, the path of its fault and the message; with both texts empty the book
// must be accepted. Limits come in pairs, the largest accepted beside the first refused: 256 and
// 257 hidden names, 64 and 65 squares. Rows with two faults fix which one is reported, so
// reordering the reader's tests can fail here though the rules still hold.
TEST(ChartBook, ReadRefusals) {
    const std::string title25 = "Abcde Fghij Klmno Pqrstuv";
    // 49 characters, well past the title's 24. The expected text is the label test's and not the
    // 24-character message, so the label test has to run before the title's own limit.
    const std::string title49 = "Abcde Fghij Klmno Pqrst Uvwxy Abcde Fghij Klmno P";
    // Spaces after the object count towards the cap. book() is 32 bytes, so 262,112 spaces bring
    // it to exactly 262,144, which is accepted; one space more is refused.
    const std::string pad = std::string(262'144 - book().size(), ' ');
    // Landmarks are reported in the order of their kinds, not as written: with Z before A in the
    // text, the fault is at A. In the over-long title the string opens at column 10 and its 258
    // characters fill columns 11 to 268, so column 269 is the closing quote. A turning part's bad
    // value is reported at the part's own path, but a bad part name at turning itself.
    const std::vector<BookCase> cases = {
        {book(), "", ""},
        {book() + pad, "", ""},
        {book() + pad + " ", "", "chart.json is 262145 bytes; it may be 262144"},
        {"[]", "", "expected an object { \u2026 }, found a list [ \u2026 ]"},
        {R"({"title":"x)" + std::string(257, 'a') + "\"}", "",
         "line 1, column 269: a string longer than 256 bytes"},

        {R"({"title":"Coast"})", "picture", pictureOrPainted},
        {R"({"title":"Coast","painted":false})", "picture", pictureOrPainted},
        {R"({"title":"Coast","picture":"chart.jpg"})", "", ""},
        {R"({"painted":true})", "title", "is missing (it's required)"},
        {R"({"title":3,"painted":true})", "title", "expected a string, found a number"},
        {R"({"title":"","painted":true})", "title", label("")},
        {R"({"title":")" + title25.substr(0, 24) + R"(","painted":true})", "", ""},
        {R"({"title":")" + title25 + R"(","painted":true})", "title", "24 characters at most (this is 25)"},
        {R"({"title":")" + title49 + R"(","painted":true})", "title", label(title49)},
        // Characters, not bytes.
        {R"({"title":"C\u00f4te Abcde Fghij Klmnopq","painted":true})", "", ""},

        {book(R"("subtitle":"Stage {route} · coast")"), "", ""},
        {book(R"("subtitle":"{route}")"), "", ""},
        {book(R"("subtitle":"Stage  {route}")"), "subtitle", label("Stage  Route")},
        {book(R"("subtitle":"")"), "subtitle", label("")},
        {book(R"("picture":"chart.PNG")"), "picture", "is chart.png or chart.jpg, beside chart.json"},
        {R"({"title":"Coast","picture":"chart.png","painted":false})", "", ""},

        {book(R"("brightness":0.2)"), "brightness", "0.2 is outside 0.25\u20132"},
        {book(R"("brightness":2,"saturation":0)"), "", ""},
        {book(R"("saturation":3.5)"), "saturation", "3.5 is outside 0\u20133"},
        {book(R"("shade":1)"), "shade", "expected true or false, found a number"},
        {book(R"("card":[])"), "card", "expected an object { \u2026 }, found a list [ \u2026 ]"},
        {book(R"("card":{"size":1})"), "card.size", "isn't a field of card (brightness, saturation, shade)"},
        {book(R"("card":{"brightness":5})"), "card.brightness", "5 is outside 0.25\u20132"},

        {book(R"("labels":"x")"), "labels", "expected an object { \u2026 }, found a string"},
        {book(R"("labels":{"regions":"#abc"})"), "labels.regions",
         "\u201c#abc\u201d isn't a colour: write it as \"#rrggbb\""},
        {book(R"("labels":{"hide":)" + listOf(256, letters) + "}"), "", ""},
        {book(R"("labels":{"hide":)" + listOf(257, letters) + "}"), "labels.hide", "at most 256 names"},
        {book(R"("labels":{"hide":["Old  Town"]})"), "labels.hide",
         "\u201cOld  Town\u201d: " + label("Old  Town")},
        {book(R"("labels":{"hide":["A",2]})"), "labels.hide[1]", "expected a string, found a number"},
        {book(R"("labels":{"show":[]})"), "labels.show", "isn't a field of labels (regions, villages, hide)"},

        {book(R"("squares":null)"), "", ""},
        {book(R"("squares":["old","-old"])"), "squares", "\u201c-old\u201d isn't a kind of village's name"},
        {book(R"("squares":)" + listOf(64, kind)), "", ""},
        {book(R"("squares":)" + listOf(65, kind)), "squares", "at most 64 kinds"},
        // A bad kind is reported before an over-long list.
        {book(R"("squares":)" + listOf(65, [](std::size_t i) { return i == 64 ? "Old" : kind(i); })),
         "squares", "\u201cOld\u201d isn't a kind of village's name"},

        {book(R"("landmarks":[])"), "landmarks", "expected an object of landmarks by kind"},
        {book(R"("landmarks":)" + landmarks(256)), "", ""},
        {book(R"("landmarks":)" + landmarks(257)), "landmarks", "at most 256 kinds"},
        {book(R"("landmarks":{"Mill":{}})"), "landmarks.Mill", "\u201cMill" + kindRule},
        {book(R"("landmarks":{"Z":{},"A":{}})"), "landmarks.A", "\u201cA" + kindRule},
        {book(R"("landmarks":{"b":{"mark":"star"},"a":{"mark":"x"}})"), "landmarks.a.mark",
         "\u201cx\u201d isn't a mark: arch, castle, chapel, dishes, domes, dot, lighthouse, none, "
         "observatory, "
         "quay, tower, turbine, waterfall, windmill"},
        {book(R"("landmarks":{"mill":3})"), "landmarks.mill",
         "expected an object { \u2026 }, found a number"},
        {landmark(R"("name":"Old  Mill")"), "landmarks.mill.name", label("Old  Mill")},
        {landmark(R"("color":"white")"), "landmarks.mill.color",
         "\u201cwhite\u201d isn't a colour: write it as \"#rrggbb\""},
        {landmark(R"("badge":[])"), "", ""},
        {landmark(R"("badge":["a","b","c","d"])"), "", ""},
        {landmark(R"("badge":["a","b","c","d","e"])"), "landmarks.mill.badge",
         "1\u20134 symbols' names, the first the system has"},
        {landmark(R"("badge":["star",".fill"])"), "landmarks.mill.badge", "\u201c.fill" + symbolRule},
        {landmark(R"("badge":["Star"])"), "landmarks.mill.badge", "\u201cStar" + symbolRule},
        {landmark(R"("rope":"Main road")"), "landmarks.mill.rope",
         "\u201cMain road\u201d isn't a path's name (a\u2013z, 0\u20139, - and _)"},
        {landmark(R"("turning":{"sails":"windmill"})"), "", ""},
        {landmark(R"("turning":["sails"])"), "landmarks.mill.turning",
         "expected an object: a mark for each turning part, by name"},
        {landmark(R"("turning":{"sails":3})"), "landmarks.mill.turning.sails",
         "expected a string, found a number"},
        // The value's kind before the part's name.
        {landmark(R"("turning":{"sails one":true})"), "landmarks.mill.turning.sails one",
         "expected a string, found true or false"},
        {landmark(R"("turning":{"sails one":"dot"})"), "landmarks.mill.turning",
         "\u201csails one\u201d isn't a part's name"},
        {landmark(R"("turning":{"Sails_2.a":"star"})"), "landmarks.mill.turning.Sails_2.a",
         "\u201cstar\u201d isn't a mark"},
        {landmark(R"("size":1)"), "landmarks.mill.size",
         "isn't a field of a landmark (name, color, badge, mark, rope, turning)"},

        {book(R"("version":1,"legend":2)"), "legend", topFields},
        {book(R"("version":null)"), "", ""},
    };
    // The book is dropped, as these cases look at refusals alone. The lambda returns nothing, so a
    // refusal has to leave read as an exception.
    rovantest::expectBookCases(cases, [](std::string_view json) { ChartBook::read(json); });
}

TEST(ChartBook, ReadValues) {
    ChartBook plain("Coast");
    plain.painted = true;
    // Nothing beyond title and painted is given, so this equality shows that the reader leaves the
    // other fields as the constructor set them.
    EXPECT_EQ(ChartBook::read(book()), plain);
    EXPECT_EQ(plain.landmarks, (decltype(plain.landmarks){}));

    const ChartBook read = ChartBook::read(R"({"title":"Coast","subtitle":"Stage {route} · coast",
        "picture":"chart.jpg","brightness":1.5,"saturation":0.5,"shade":true,"card":{"shade":false},
        "labels":{"regions":"#FF8000","hide":["Old Town"]},"squares":["market"],
        "landmarks":{"mill":{"name":"Old Mill","color":"#102030","badge":["wind.2"],"mark":"windmill",
        "rope":"mill-lane","turning":{"sails":"windmill"}},"tower":{}}})");
    ChartBook expected("Coast");
    expected.subtitle = "Stage {route} · coast";
    expected.picture = "chart.jpg";
    expected.tone = {1.5, 0.5, true};
    // The JSON's card gives the shade alone; 1.5 and 0.5 come down from the top-level brightness
    // and saturation.
    expected.card = {1.5, 0.5, false};
    expected.regions = 0xFF8000;
    expected.hide = {"Old Town"};
    expected.squares = std::vector<std::string>{"market"};
    expected.landmarks["mill"] = {"Old Mill", 0x102030,    {"wind.2"},
                                  "windmill", "mill-lane", {{"sails", "windmill"}}};
    expected.landmarks["tower"] = {};
    EXPECT_EQ(read, expected);
    // The equality above sets tower against a default landmark and would hold whatever the
    // defaults were, so white and dot are stated here as values.
    EXPECT_EQ(read.landmarks.at("tower").color, 0xFFFFFFu);
    EXPECT_EQ(read.landmarks.at("tower").mark, "dot");

    // The card takes the top-level tone where it says nothing, the shade included.
    const ChartBook card = ChartBook::read(book(R"("brightness":0.5,"shade":true,"card":{"saturation":2})"));
    EXPECT_EQ(card.card, (ChartBook::Tone{0.5, 2, true}));
    // Saturation is given in neither place, so it is the default 1; brightness comes from the top
    // level and shade from the card.
    EXPECT_EQ(ChartBook::read(book(R"("brightness":0.5,"card":{"shade":true})")).card,
              (ChartBook::Tone{0.5, 1, true}));

    // Kept as written; the route's name in upper case wherever it is asked for.
    EXPECT_EQ(read.subtitleFor("ridge"), "Stage RIDGE · coast");
    // Both {route} marks are replaced, not just the first. The upper case of ß is SS, so the name
    // grows from six letters to seven and can't be converted one character for one.
    EXPECT_EQ(ChartBook::read(book(R"("subtitle":"{route} to {route}")")).subtitleFor("straße"),
              "STRASSE to STRASSE");
    // The root locale: an i stays dotted whatever the user's language.
    EXPECT_EQ(ChartBook::read(book(R"("subtitle":"{route}")")).subtitleFor("izmir"), "IZMIR");
    EXPECT_EQ(plain.subtitleFor("ridge"), std::nullopt);
}

// The file's name picks the format test: the same JPEG bytes are refused as chart.png and pass as
// chart.jpg, and a PNG named chart.jpg is refused. A width of 0 counts as a broken PNG, not as a
// fault of size.
TEST(ChartBook, PictureProblem) {
    // Follows the size in the message. 256 and 4096 are themselves accepted, 128 and 4097 refused.
    // 512×300 has both sides within range and is refused for not being square.
    const std::string sides = " px: a chart's picture is square, 256\u20134096 px a side";
    struct Case {
        Bytes picture;
        std::string name;
        std::optional<std::string> problem;
    };
    const std::vector<Case> cases = {
        {png(512, 512), "chart.png", std::nullopt},
        {png(256, 256), "chart.png", std::nullopt},
        {png(4096, 4096), "chart.png", std::nullopt},
        {png(128, 128), "chart.png", "is 128\u00d7128" + sides},
        {png(4097, 4097), "chart.png", "is 4097\u00d74097" + sides},
        {png(512, 300), "chart.png", "is 512\u00d7300" + sides},
        {png(0, 512), "chart.png", "isn't a PNG"},
        {png(512, 512), "chart.jpg", "isn't a JPEG (or is a progressive one)"},
        {{0xFF, 0xD8, 0xFF, 0xC0, 0, 17, 8, 0x02, 0, 0x02, 0}, "chart.png", "isn't a PNG"},
        {{0xFF, 0xD8, 0xFF, 0xC0, 0, 17, 8, 0x02, 0, 0x02, 0}, "chart.jpg", std::nullopt},
        {{0xFF, 0xD8, 0xFF, 0xC1, 0, 17, 8, 0x01, 0x2C, 0x02, 0}, "chart.jpg", "is 512\u00d7300" + sides},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChartBook::pictureProblem(c.picture, c.name), c.problem)
            << c.name << " " << c.picture.size();
}

// The lists of issues are compared whole, so they fix the order as well as the text, and an extra
// issue fails the test.
TEST(ChartBook, Check) {
    using Kinds = ChartBook::Kinds;
    // The defaults are a map with a road network, no picture files and empty sets of kinds. An
    // empty set differs from std::nullopt, which stands for a map without that file: for landmarks
    // it changes the warning given.
    const auto check = [](const std::string& json, const ChartBook::Files& files = {}, bool network = true,
                          const std::optional<Kinds>& landmarkKinds = Kinds{},
                          const std::optional<Kinds>& villageKinds = Kinds{}) {
        std::vector<std::string> out;
        const ChartBook::Checked checked =
            ChartBook::check(bytes(json), files, network, landmarkKinds, villageKinds);
        for (const MapIssue& issue : checked.issues)
            out.push_back(std::string(issue.severity == MapIssue::Severity::error ? "error " : "warning ") +
                          issue.path + " | " + issue.message);
        return out;
    };
    using Issues = std::vector<std::string>;
    const std::string unused = "isn't used: chart.json's picture doesn't name it";

    // A fault of the file as a whole has the bare file name as its path; a member's fault has the
    // member's path after it.
    EXPECT_EQ(check(book() + std::string(300'000 - book().size(), ' ')),
              Issues{"error chart.json | chart.json is 300000 bytes; it may be 262144"});
    // A refused book isn't handed back, while one with just a warning is: the next call paints
    // without a road network.
    EXPECT_FALSE(ChartBook::check(bytes("{}"), {}, true, {}, {}).book);
    EXPECT_TRUE(ChartBook::check(bytes(book()), {}, false, {}, {}).book);
    EXPECT_EQ(check(R"({"title":"Abcde Fghij Klmno Pqrst Uvwxyz","painted":true})"),
              Issues{"error chart.json title | 24 characters at most (this is 30)"});
    EXPECT_EQ(check(landmark(R"("mark":"star")")).size(), 1u);

    const std::string named = book(R"("picture":"chart.png")");
    EXPECT_EQ(check(named, {{"chart.png", png(512, 512)}}), Issues{});
    EXPECT_EQ(
        check(named, {{"chart.png", png(512, 300)}}),
        Issues{"error chart.png | is 512\u00d7300 px: a chart's picture is square, 256\u20134096 px a side"});
    EXPECT_EQ(check(named), Issues{"error chart.json picture | chart.png isn't in the map"});
    // The named picture is reported before the one left over. chart.png is a good picture here and
    // still draws a warning.
    EXPECT_EQ(
        check(book(R"("picture":"chart.jpg")"), {{"chart.png", png(512, 512)}, {"chart.jpg", {0xFF, 0xD8}}}),
        (Issues{"error chart.jpg | isn't a JPEG (or is a progressive one)",
                "warning chart.png | " + unused}));
    // Neither file is named, so their contents aren't tested: empty bytes bring no format error.
    // The PNG is reported first although the JPEG is listed first.
    EXPECT_EQ(check(book(), {{"chart.jpg", {}}, {"chart.png", {}}}),
              (Issues{"warning chart.png | " + unused, "warning chart.jpg | " + unused}));

    // The ending depends on what is left to draw: the picture if there is one, otherwise nothing.
    // A book that isn't painted gets no such warning.
    const std::string painter =
        "warning chart.json painted | the painter needs a road network (world.network), "
        "which this map hasn't got: ";
    EXPECT_EQ(check(named, {{"chart.png", png(512, 512)}}, false),
              Issues{painter + "the picture is drawn instead"});
    EXPECT_EQ(check(book(), {}, false), Issues{painter + "the map has no drawn map"});
    EXPECT_EQ(check(R"({"title":"Coast","picture":"chart.png"})", {{"chart.png", png(512, 512)}}, false),
              Issues{});

    const std::string two = book(R"("landmarks":{"tower":{},"mill":{},"arch":{}})");
    EXPECT_EQ(check(two, {}, true, Kinds{"tower", "arch"}),
              Issues{"warning chart.json landmarks.mill | isn't a kind of landmark in landmarks.json: it's "
                     "never drawn"});
    // Without landmarks.json there is one warning for the whole member, not one for each of the
    // three kinds.
    EXPECT_EQ(
        check(two, {}, true, std::nullopt),
        Issues{"warning chart.json landmarks | the map has no landmarks.json, so these are never drawn"});
    EXPECT_EQ(check(book(), {}, true, std::nullopt), Issues{});

    const std::string squares = book(R"("squares":["market","green","market"])");
    const std::string noSquare = "\u201d isn't a kind of village in villages.json";
    // A lacking villages.json is treated like an empty set: a warning for each entry in the order
    // written, with no message about the file. The reader keeps duplicates, so market is reported
    // twice.
    EXPECT_EQ(check(squares, {}, true, Kinds{}, std::nullopt),
              (Issues{"warning chart.json squares | \u201cmarket" + noSquare,
                      "warning chart.json squares | \u201cgreen" + noSquare,
                      "warning chart.json squares | \u201cmarket" + noSquare}));
    EXPECT_EQ(check(squares, {}, true, Kinds{}, Kinds{"market"}),
              Issues{"warning chart.json squares | \u201cgreen" + noSquare});
}
