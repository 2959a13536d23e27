// The rider phases of the folder package check: skins read in id order under their limit, the cast
// with every skin id, the triangle budgets and what the armour leaves showing, youWear, and the
// jerseys' widths in ascending skin id.
#include "RovanCore/Maps/MapCastRider.hpp"
#include "RovanCore/Maps/MapSkin.hpp"
#include "tests/RovanCore/Maps/WadPhaseSupport.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace rovancore;
using namespace maptest;

namespace {

// A skin with the required members and `more` (", ..." or "").
std::string skin(std::string_view more = "") {
    // The addition lands just before the closing brace, so it has to bring its own leading comma.
    return R"({"name": "Red Riders", "color": "#cc1122")" + std::string(more) + "}";
}

// What shows when nothing is covered. The warnings are compared as text, so the order of the
// pieces counts.
const std::string allPieces = "body, thigh-left, thigh-right, shin-left, shin-right";

std::string shows(std::string_view tier, std::string_view pieces) {
    return "Rovan's rider still shows " + std::string(tier) +
           " where the armour doesn't cover it: " + std::string(pieces);
}

// A rider-hiding skin attaching `model` at every part, but another model (none: nothing) at the
// parts of `changes`.
std::string armour(std::string_view model, const std::map<std::string, std::string>& changes = {}) {
    std::string attach;
    // Walking the type's own list means a part added to MapSkin is attached here too. A name in
    // changes that matches no part is never looked up and has no effect, so a misspelt one leaves
    // the armour whole.
    for (const MapSkin::Part part : MapSkin::allParts) {
        const std::string name(toRaw(part));
        const auto changed = changes.find(name);
        const std::string at = changed == changes.end() ? std::string(model) : changed->second;
        // An empty model drops the part from the JSON altogether; it isn't written as an empty
        // name.
        if (at.empty()) continue;
        attach += (attach.empty() ? "\"" : ", \"") + name + "\": \"" + at + "\"";
    }
    return skin(R"(, "hides": "rider", "attach": {)" + attach + "}");
}

} // namespace

// The files are given as c, a, b with one skin more than the limit, so the expected order and the
// reading of all three can't come about by chance.
TEST(WadSkinsPhase, EverySkinReadInIdOrderAndTheCastSeesEveryId) {
    MapWadLimits limits = MapWadLimits::standard;
    limits.skins = 2;
    const std::string broken = R"({"name": "Broken"})";
    const std::string cast = R"({"riders": [{"id": "ana", "name": "Ana Ruiz", "emoji": "\ud83d\udeb2",
        "specialty": "climber", "personality": "coach", "skin": "a"}]})";
    PhaseRun run({{"skins/c.json", bytesOf(skin())},
                  {"skins/a.json", bytesOf(broken)},
                  {"skins/b.json", bytesOf(skin())},
                  {"cast.json", bytesOf(cast)}},
                 limits);
    wadcheck::skins(run.check);
    wadcheck::cast(run.check);

    Issues expected{E("skins", "at most 2 skins; this map has 3")};
    // Each skin is read once more on its own, and its issues are added in id order after the count
    // error. The test thus holds whatever the reader says about the missing colour.
    for (const auto& [id, json] : {std::pair{"a", broken}, {"b", skin()}, {"c", skin()}}) {
        const auto own = MapSkin::read(bytesOf(json), id, {}, limits).issues;
        expected.insert(expected.end(), own.begin(), own.end());
    }
    // If this skin did read, the cast wearing it below would show nothing about skins that failed.
    ASSERT_FALSE(MapSkin::read(bytesOf(broken), "a", {}, limits).skin);
    // The cast may dress a rider in a skin whose file didn't read.
    EXPECT_TRUE(MapCastRider::read(bytesOf(cast), run.check.skinNames, limits).issues.empty());
    // The cast phase has run too, so equality also means that it added no issue for a rider
    // dressed in a.
    EXPECT_EQ(run.issues(), expected);
    // The two skins here aren't the limit of 2 cutting the list: that would have stopped after a
    // and b and lost c. Only a is left out, because it didn't read.
    EXPECT_EQ(run.report().skins.size(), 2u);
    EXPECT_TRUE(run.report().skins.contains("b") && run.report().skins.contains("c"));
    ASSERT_EQ(run.report().cast.size(), 1u);
    EXPECT_EQ(run.report().cast[0].skin, "a");
}

TEST(WadSkinsPhase, AttachedTrianglesAgainstTheBudgets) {
    struct Case {
        const char* why;
        std::int64_t near, far, distant;
        Issues expected;
    };
    const std::string at = "skins/red.json attach";
    // The limits are inclusive. The last case has more far triangles than near ones, which shows
    // that each budget is judged without regard to the others.
    const std::vector<Case> cases{
        {"at the limits", 2'500, 500, 250, {}},
        {"one over each",
         2'501,
         501,
         251,
         {E(at, "its models are 2,501 triangles together; at most 2,500 a rider"),
          E(at, "their far versions are 501 triangles together; at most 500 a rider"),
          E(at, "their distant versions are 251 triangles together; at most 250 a rider")}},
        {"far alone",
         10,
         501,
         0,
         {E(at, "their far versions are 501 triangles together; at most 500 a rider")}},
    };
    for (const Case& c : cases) {
        // Two models share the totals; "broken" has a main version that didn't read: 0 triangles.
        PhaseRun run(
            {{"skins/red.json",
              bytesOf(skin(R"(, "attach": {"torso": "plate", "helmet": "crest", "shin-left": "broken"})"))}});
        MapReport& report = run.report();
        report.models = {"broken", "crest", "plate"};
        // The near total is split so that only the sum goes over: for 2,501, plate has 2,500,
        // which is within the budget alone, and crest adds the last one.
        report.triangles = {{"plate", c.near - 1}, {"crest", 1}};
        report.farTriangles = {{"plate", c.far}};
        // Lighter versions are keyed by model, a dot and the level. Only the distant ones count
        // towards the third budget; the 9,999 of plate.mid would break any of the three if it were
        // added.
        report.lighterTriangles = {{"crest.distant", c.distant}, {"plate.mid", 9'999}};
        wadcheck::skins(run.check);
        wadcheck::skinModels(run.check);
        EXPECT_EQ(run.issues(), c.expected) << c.why;
    }

    // Models that aren't there, each at its part, parts in the order of their names.
    PhaseRun run(
        {{"skins/red.json",
          bytesOf(skin(R"(, "attach": {"torso": "cape", "helmet": "horn", "forearm-left": "crest"})"))}});
    run.report().models = {"crest"};
    wadcheck::skins(run.check);
    wadcheck::skinModels(run.check);
    // Helmet comes before torso although the skin lists torso first. The crest on the forearm is
    // in models, so it stays silent.
    EXPECT_EQ(run.issues(), (Issues{E("skins/red.json attach.helmet", "\u201chorn\u201d isn't in models/"),
                                    E("skins/red.json attach.torso", "\u201ccape\u201d isn't in models/")}));
}

TEST(WadSkinsPhase, WhatTheArmourLeavesShowingAtEachDistance) {
    struct Case {
        const char* why;
        std::string json;
        Issues expected;
    };
    const std::string at = "skins/red.json hides";
    // Each distance is judged by the versions that exist for it. The bare model covers everything
    // close to but nothing further out, and a missing ghost gives its own error as well as the
    // gaps it leaves. The last skin leaves just as much uncovered, but it doesn't hide the rider,
    // so nothing is said.
    const std::vector<Case> cases{
        {"nothing attached",
         skin(R"(, "hides": "rider")"),
         {W(at, shows("close to", allPieces)), W(at, shows("from 15 m (the far versions)", allPieces)),
          W(at, shows("beyond 60 m (the distant versions)", allPieces))}},
        {"every level covers every part", armour("full"), {}},
        {"the body needs the helmet too",
         armour("full", {{"helmet", ""}}),
         {W(at, shows("close to", "body")), W(at, shows("from 15 m (the far versions)", "body")),
          W(at, shows("beyond 60 m (the distant versions)", "body"))}},
        {"main versions only",
         armour("bare"),
         {W(at, shows("from 15 m (the far versions)", allPieces)),
          W(at, shows("beyond 60 m (the distant versions)", allPieces))}},
        {"a model that isn't there covers nothing",
         armour("full", {{"shin-right", "ghost"}}),
         {E("skins/red.json attach.shin-right", "\u201cghost\u201d isn't in models/"),
          W(at, shows("close to", "shin-right")), W(at, shows("from 15 m (the far versions)", "shin-right")),
          W(at, shows("beyond 60 m (the distant versions)", "shin-right"))}},
        {"not hiding the rider", skin(R"(, "attach": {"helmet": "bare"})"), {}},
    };
    for (const Case& c : cases) {
        PhaseRun run({{"skins/red.json", bytesOf(c.json)}});
        MapReport& report = run.report();
        report.models = {"bare", "full"};
        // The counts are 0 on purpose of the case: having an entry is what makes a version cover
        // its part, not its number of triangles. bare.mid has a triangle and still doesn't stand
        // in for a far or distant version.
        report.farTriangles = {{"full", 0}};
        report.lighterTriangles = {{"full.distant", 0}, {"bare.mid", 1}};
        wadcheck::skins(run.check);
        // A skin that failed to read would give none of the expected warnings, so the case stops
        // here with its name.
        ASSERT_TRUE(report.skins.contains("red")) << c.why;
        wadcheck::skinModels(run.check);
        EXPECT_EQ(run.issues(), c.expected) << c.why;
    }
}

TEST(WadSkinsPhase, YouWearAndJerseyWidthsInSkinOrder) {
    // b is read after a; each jersey warning comes in ascending skin id, textures before tints.
    PhaseRun run(
        {{"skins/b.json", bytesOf(skin(R"(, "jerseyTexture": "small.png", "jerseyTint": "small.png")"))},
         {"skins/a.json", bytesOf(skin(R"(, "jerseyTexture": "small.png", "jerseyTint": "right.png")"))},
         {"skins/c.json", bytesOf(skin(R"(, "jerseyTexture": "refused.png")"))},
         {"skins/broken.json", bytesOf("{}")},
         {"textures/small.png", pngOf(256, 256)},
         {"textures/right.png", pngOf(512, 512)},
         {"textures/refused.png", pngOf(300, 300)}});
    MapReport& report = run.report();
    // The texture phase accepted two of the three.
    report.textures = {{"small.png", 256}, {"right.png", 512}};
    report.theme = MapTheme{};
    // This skin has a file, but it is an empty object and doesn't read. Unlike a cast rider,
    // youWear may not name such a skin.
    report.theme->youWear = "broken";
    wadcheck::skins(run.check);
    // The unreadable skin has already put issues in the list. Remembering the length here lets the
    // test compare only what the jerseys phase appends.
    const std::size_t fromSkins = run.issues().size();
    wadcheck::jerseys(run.check);
    const Issues added(run.issues().begin() + static_cast<std::ptrdiff_t>(fromSkins), run.issues().end());
    const std::string small = "small.png is 256 px; jersey textures are 512 px";
    // The youWear error leads. Skin a warns once, as its tint is 512 px wide, and b warns twice
    // for the same picture, once for each use. Skin c is silent because its picture isn't among
    // the accepted textures.
    EXPECT_EQ(added, (Issues{E("theme.json youWear",
                               "\u201cbroken\u201d isn't one of the map's skins (skins/<name>.json)"),
                             W("skins/a.json jerseyTexture", small), W("skins/b.json jerseyTexture", small),
                             W("skins/b.json jerseyTint", small)}));

    // A youWear naming a skin that read is fine; so is a theme without one.
    for (const std::optional<std::string>& youWear :
         {std::optional<std::string>("a"), std::optional<std::string>()}) {
        PhaseRun fine({{"skins/a.json", bytesOf(skin())}});
        fine.report().theme = MapTheme{};
        fine.report().theme->youWear = youWear;
        wadcheck::skins(fine.check);
        wadcheck::jerseys(fine.check);
        // The whole list is compared here, so the plain skin must also read without any issue.
        EXPECT_EQ(fine.issues(), Issues{});
    }
}
