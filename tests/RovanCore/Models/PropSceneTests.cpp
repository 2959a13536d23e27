// A scene file: every refusal's path and message, what a good one reads as, its size and piece
// limits at their edges, and the package check's findings.
#include "RovanCore/Models/PropScene.hpp"

#include "RovanCore/Models/ModelMaterials.hpp"
#include "RovanJSON/JSON.hpp"
#include "VoverAvu/Support/Bytes.hpp"
#include "tests/RovanCore/Models/BookCases.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace rovancore;
using rovantest::BookCase;

namespace {

// The message for a tint whose key isn't a tint material. "wood" and "bark" get it below; "paint",
// a listed word, and "kit-door", a listed word with a -word after it, don't.
const std::string tintRule =
    "only tint materials (kit, accent, skin, hair, clothes, paint, and those with a -word)";
// Shared by the bad values of a good tint key. The text "red", the number 3 and null all get this
// one message, where other members name the kind of value that was found.
const std::string colourRule = "a colour is \"#rrggbb\"";

// A scene of the given pieces, each a JSON object's text.
std::string scene(const std::vector<std::string>& pieces) {
    // The pieces are pasted in unparsed, so a test can pass one that isn't an object: scene({"3"})
    // gives {"pieces":[3]}. The comma goes before each piece but the first.
    std::string out = R"({"pieces":[)";
    for (std::size_t i = 0; i < pieces.size(); ++i)
        out += (i ? "," : "") + pieces[i];
    return out + "]}";
}

// A piece of the model "bench" at the middle, with `rest` (more members, each after a comma).
std::string bench(const std::string& rest = "") {
    // `rest` lands inside the object, straight after "at": ,"lift":900 gives
    // {"model":"bench","at":[0,0],"lift":900}. Without its leading comma the text would no longer
    // parse.
    return R"({"model":"bench","at":[0,0])" + rest + "}";
}

// Gives a read's result as one string: "ok" for a scene that reads, otherwise "path | message". A
// refusal of the whole text has an empty path, so its string starts with " | ".
std::string outcome(std::string_view json) {
    const auto read = [](std::string_view text) { PropScene::read(text); };
    return rovantest::bookOutcome(read, json);
}

} // namespace

// Each row is a text, then the path and message of its refusal; both are empty where the text must
// read. A row with several faults fixes which of them is reported.
TEST(PropScene, ReadRefusals) {
    // The unclosed text has 11 characters, so the parser stops at column 12, just past the end. An
    // unknown top-level member is named before the empty list beside it, and "b" before "name",
    // though "name" is written first. Each coordinate has its own limit: [2000,-2000] reads,
    // although it is about 2,828 m from the middle. An unknown member that holds null is let
    // through.
    const std::vector<BookCase> cases = {
        {scene({bench()}), "", ""},
        {"{}", "pieces", "is missing (it's required)"},
        {"[]", "", "expected an object { \u2026 }, found a list [ \u2026 ]"},
        {R"({"pieces":{}})", "pieces", "expected a list [ \u2026 ], found an object { \u2026 }"},
        {R"({"pieces":[)", "", "line 1, column 12: the JSON ends too soon"},
        {R"({"pieces":[],"name":"x","b":1})", "b", "isn't a field of a scene (pieces)"},
        {R"({"pieces":[]})", "pieces", "a scene has 1\u20132000 pieces"},
        {scene({"3"}), "pieces[0]", "expected an object { \u2026 }, found a number"},

        {scene({R"({"at":[0,0]})"}), "pieces[0].model", "is missing (it's required)"},
        {scene({R"({"model":"Bench","at":[0,0]})"}), "pieces[0].model",
         "a model is its name in models/ or \"base:<name>\""},
        {scene({R"({"model":"base:bench","at":[0,0]})"}), "", ""},
        {scene({R"({"model":"lib:bench","at":[0,0]})"}), "", ""},
        {scene({R"({"model":"bench"})"}), "pieces[0].at", "is missing (it's required)"},
        {scene({R"({"model":"bench","at":[2000,-2000]})"}), "", ""},
        {scene({R"({"model":"bench","at":[2000.5,0]})"}), "pieces[0].at",
         "a piece is within 2,000 m of the scene's middle"},
        {scene({R"({"model":"bench","at":[0,-2001]})"}), "pieces[0].at",
         "a piece is within 2,000 m of the scene's middle"},

        {scene({bench(R"(,"yaw":-3600,"scale":100,"lift":500,"flat":true)")}), "", ""},
        {scene({bench(R"(,"yaw":3601)")}), "pieces[0].yaw", "yaw is degrees, -3600\u20133600"},
        {scene({bench(R"(,"scale":0.009)")}), "pieces[0].scale", "scale is 0.01\u2013100"},
        {scene({bench(R"(,"lift":-501)")}), "pieces[0].lift", "lift is within 500 m"},
        {scene({bench(R"(,"flat":"yes")")}), "pieces[0].flat", "expected true or false, found a string"},

        {scene({bench(R"(,"tint":{"paint":"#336699","kit-door":"#FFFFFF"})")}), "", ""},
        {scene({bench(R"(,"tint":{"wood":"#336699"})")}), "pieces[0].tint.wood", tintRule},
        {scene({bench(R"(,"tint":{"paint":"red"})")}), "pieces[0].tint.paint", colourRule},
        {scene({bench(R"(,"tint":{"paint":3})")}), "pieces[0].tint.paint", colourRule},
        {scene({bench(R"(,"tint":{"paint":null})")}), "pieces[0].tint.paint", colourRule},
        {scene({bench(R"(,"tint":["#336699"])")}), "pieces[0].tint", "tint is { \"paint\": \"#rrggbb\" }"},
        // Several bad tints: the first in ascending order of key is the one reported.
        {scene({bench(R"(,"tint":{"wood":"#336699","paint":"red","bark":"#000000"})")}),
         "pieces[0].tint.bark", tintRule},
        {scene({bench(R"(,"tint":{"wood":"#336699","paint":"red"})")}), "pieces[0].tint.paint", colourRule},

        // Other members, after every known one of the piece.
        {scene({bench(R"(,"rotation":1)")}), "pieces[0].rotation",
         "isn't a field of a piece (model, at, yaw, scale, lift, flat, tint)"},
        {scene({bench(R"(,"rotation":1,"tint":{"wood":"#000000"})")}), "pieces[0].tint.wood", tintRule},
        {scene({bench(R"(,"rotation":null)")}), "", ""},
        {scene({bench(), bench(R"(,"lift":900)")}), "pieces[1].lift", "lift is within 500 m"},
    };
    rovantest::expectBookCases(cases, [](std::string_view json) { PropScene::read(json); });
}

// The first piece has just its required members, so the comparison covers what absent ones read
// as. The second sets every member, with values that differ from one another.
TEST(PropScene, ReadValues) {
    // The second piece is split over two adjacent literals, which the compiler joins into one. The
    // list therefore has two elements, not three.
    const PropScene read = PropScene::read(
        scene({bench(), R"({"model":"base:sign","at":[-3.5,12],"yaw":45,"scale":2,"lift":-1,"flat":true,)"
                        R"("tint":{"paint":"#336699","kit-door":"#ffffff"}})"}));
    // Each colour is dereferenced without a test, so these texts must be ones that
    // ModelMaterials::colour accepts. The tints are listed by key here, while the text gives paint
    // first.
    const PropScene expected{.pieces = {
                                 {.model = "bench", .at = {0, 0}},
                                 {.model = "base:sign",
                                  .at = {-3.5, 12},
                                  .yaw = 45,
                                  .scale = 2,
                                  .lift = -1,
                                  .flat = true,
                                  .tint = {{"kit-door", *ModelMaterials::colour("#ffffff")},
                                           {"paint", *ModelMaterials::colour("#336699")}}},
                             }};
    EXPECT_EQ(read, expected);
}

TEST(PropScene, Limits) {
    // The pieces are identical, which also shows that the limit counts pieces and that repeats of
    // one model are allowed.
    std::vector<std::string> pieces(2'000, bench());
    EXPECT_EQ(outcome(scene(pieces)), "ok");
    pieces.push_back(bench());
    EXPECT_EQ(outcome(scene(pieces)), "pieces | a scene has 1\u20132000 pieces");

    // The byte cap, tested before the parse.
    std::string exact = scene({bench()});
    // JSON allows spaces after the value, so the padding brings the text to exactly 1,048,576
    // bytes (1,024 × 1,024) and leaves its meaning alone.
    exact.resize(1'048'576, ' ');
    EXPECT_EQ(outcome(exact), "ok");
    std::string over = "nonsense";
    // This text is one byte over and isn't JSON either. Getting the size message instead of a
    // parse error is what shows the order of the two tests.
    over.resize(1'048'577, ' ');
    EXPECT_EQ(outcome(over), " | a scene is at most 1048576 bytes");
    // check reports a refusal as an issue where read refuses outright. The name "inn" becomes the
    // issue's path, scenes/inn.json, with nothing after it because this refusal has no path of its
    // own.
    const PropScene::Checked refused = PropScene::check(voveravu::view(over), "inn", {});
    EXPECT_FALSE(refused.scene);
    EXPECT_EQ(refused.issues,
              std::vector{MapIssue::error("scenes/inn.json", "a scene is at most 1048576 bytes")});
}

// Two outcomes are kept apart: a scene that reads comes back even when its models are missing,
// with an issue for each missing one, while a refused text gives one issue and no scene.
TEST(PropScene, Check) {
    // `piece` is the zero-based place of the first piece that uses the model.
    const auto missing = [](const std::string& model, int piece) {
        return MapIssue::error("scenes/inn.json pieces[" + std::to_string(piece) + "].model",
                               "\u201c" + model +
                                   "\u201d isn't in models/ (or a base model, \"base:<name>\")");
    };
    const auto piece = [](const std::string& model) { return R"({"model":")" + model + R"(","at":[0,0]})"; };
    // In the second row "lamp" stands at pieces 1, 2, 4, 5 and 6 but gives a single issue, at 1;
    // "sign" gives its own at 3. A "base:" name passes whatever follows it, while "lib:lamp" is
    // looked up whole, prefix included.
    const struct {
        std::string name;
        std::string json;
        std::vector<MapIssue> issues;
    } cases[] = {
        {"present", scene({piece("bench")}), {}},
        {"five uses of one missing model, at the first",
         scene({piece("bench"), piece("lamp"), piece("lamp"), piece("sign"), piece("lamp"), piece("lamp"),
                piece("lamp")}),
         {missing("lamp", 1), missing("sign", 3)}},
        {"base models never looked up", scene({piece("base:lamp"), piece("base:anything")}), {}},
        {"another library is looked up like a plain name",
         scene({piece("lib:lamp")}),
         {missing("lib:lamp", 0)}},
    };
    for (const auto& c : cases) {
        // "bench" is the one model the package holds here, so any other name without "base:" must
        // be reported.
        const PropScene::Checked result = PropScene::check(voveravu::view(c.json), "inn", {"bench"});
        // An ASSERT, because the next check dereferences the scene; an EXPECT would carry on with
        // an empty one.
        ASSERT_TRUE(result.scene) << c.name;
        // Missing models leave the scene as it was read: no piece is dropped or altered.
        EXPECT_EQ(*result.scene, PropScene::read(c.json)) << c.name;
        EXPECT_EQ(result.issues, c.issues) << c.name;
    }

    // The temporary text lives until the end of this statement, long enough for the call. A view
    // of it kept in a variable would dangle.
    const PropScene::Checked broken =
        PropScene::check(voveravu::view(scene({bench(R"(,"lift":501)")})), "inn", {"bench"});
    EXPECT_FALSE(broken.scene);
    // The refusal's own path follows the file's name after a space.
    EXPECT_EQ(broken.issues,
              std::vector{MapIssue::error("scenes/inn.json pieces[0].lift", "lift is within 500 m")});
}
