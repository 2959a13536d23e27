// The materials phase of the folder package check: the count, the world looks, the textures a
// material names and their shape, and the looks and tints a projection can't draw.
#include "RovanCore/Models/ModelMaterials.hpp"
#include "tests/RovanCore/Maps/WadPhaseSupport.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace rovancore;
using namespace maptest;

namespace {

// materials.json holding `members` ("\"a\":{…},…") and the textures the picture phases accepted:
// square.png 64 px, sky.png 2,048 × 1,024 px, and refused.png, which they turned down.
Issues materialIssues(const std::string& members, MapWadLimits limits = MapWadLimits::standard) {
    // The limits reach the phase through the run, so a case can lower one without touching the
    // rest. The members are pasted in as raw JSON, and a stray comma in a case makes the whole
    // file unreadable instead of giving the finding it was after.
    PhaseRun run({{"materials.json", bytesOf(R"({"materials":{)" + members + "}}")},
                  {"textures/square.png", pngOf(64, 64)},
                  {"textures/sky.png", pngOf(2048, 1024)},
                  {"textures/refused.png", pngOf(3000, 1000)}},
                 limits);
    // The phase runs alone here, so the report is filled by hand. A picture that is in the folder
    // but not in this map, as refused.png, gets no finding of its own in the cases below, while
    // gone.png, which is in neither, does. The map holds one number a picture, so the 1024 in the
    // "2048×1024 px" messages can't come from it.
    run.report().textures = {{"square.png", 64}, {"sky.png", 2048}};
    wadcheck::materials(run.check);
    return run.issues();
}

// `count` materials projected in world space, each with a picture of its own.
std::string worldLooks(int count) {
    std::string out;
    // Counting from 100 keeps every name at three digits, so the order by name is also the order
    // by number: w100, w101 and on to w116 for 17 looks. The tile runs from 1 to the count, so no
    // two entries are laid alike.
    for (int i = 0; i < count; ++i)
        out += (i ? "," : "") + std::string("\"w") + std::to_string(100 + i) +
               R"(":{"texture":"square.png","project":"world","tile":)" + std::to_string(i + 1) + "}";
    return out;
}

// The tail of the warning; a case puts the look's name in front, as in "windows" + lookWarning.
const std::string lookWarning =
    " faces aren't drawn in a projected texture (only plain, drape and sway faces are): "
    "they keep their colours";

} // namespace

// Each case compares the whole list in order, so an extra finding fails it as surely as a missing
// one. Findings come by material name, not by place in the file: a/windows is expected before
// leaves-oak, which is written first.
TEST(WadMaterialsPhase, Findings) {
    struct Case {
        const char* why;
        std::string members;
        Issues expected;
    };
    // The silent entries matter as much as the reported ones. Plain and drape-flag may be laid by
    // box, sway-grass by world, and leaves-bare has no projection at all, so none of them warns. A
    // base: picture passes without a file in textures/, and f shows that its normal is still
    // judged separately.
    const std::vector<Case> cases{
        {"16 world looks", worldLooks(16), {}},
        {"17 world looks",
         worldLooks(17),
         {W("materials.json",
            "17 looks laid by \"project\": \"world\": only the first 16 (by material name) are "
            "drawn, the rest in their colours")}},
        // The look and the tint come from the name after its last "/".
        {"a model's own sway in box space",
         R"("trees/sway-birch":{"texture":"square.png","project":"box"},"sway-grass":{"texture":"square.png","project":"world"})",
         {W("materials.json trees/sway-birch.project", "sway faces carry the wind's weights in their vt: lay "
                                                       "their picture with \"project\": \"world\" (box "
                                                       "isn't drawn on them)")}},
        {"looks a projection can't draw",
         R"("leaves-oak":{"texture":"square.png","project":"box"},"plain":{"texture":"square.png","project":"box"},)"
         R"("drape-flag":{"texture":"square.png","project":"box"},"a/windows":{"texture":"square.png","project":"box"},)"
         R"("leaves-bare":{"texture":"square.png"})",
         {W("materials.json a/windows.project", "windows" + lookWarning),
          W("materials.json leaves-oak.project", "leaves" + lookWarning)}},
        {"a tint keeping its picture's colours",
         R"("bike/paint-red":{"texture":"square.png","project":"box","own":true},)"
         R"("paint":{"texture":"square.png","project":"box"})",
         {W("materials.json bike/paint-red.own",
            "a tint takes each copy's colour: the picture's own colours it only where the game sets none")}},
        {"textures",
         R"("a":{"texture":"base:bark.png"},"b":{"texture":"gone.png"},"c":{"texture":"sky.png"},)"
         R"("d":{"texture":"refused.png"},"e":{"texture":"square.png","project":"box","normal":"sky.png"},)"
         R"("f":{"texture":"base:x.png","project":"box","normal":"gone.png"})",
         {E("materials.json b.texture",
            "\u201cgone.png\u201d isn't in textures/ (or Rovan's own, base:<name>.png)"),
          E("materials.json c.texture",
            "\u201csky.png\u201d is 2048\u00d71024 px: only a sky picture may be wider than it's tall"),
          E("materials.json e.normal",
            "\u201csky.png\u201d is 2048\u00d71024 px: only a sky picture may be wider than it's tall"),
          E("materials.json f.normal",
            "\u201cgone.png\u201d isn't in textures/ (or Rovan's own, base:<name>.png)")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(materialIssues(c.members), c.expected) << c.why;

    MapWadLimits two = MapWadLimits::standard;
    two.materials = 2;
    // Exactly at the limit is allowed, and a material with no members has nothing to report.
    EXPECT_EQ(materialIssues(R"("a":{},"b":{})", two), Issues{});
    // Going over the limit doesn't end the phase: the count comes first, then c, the third
    // material of two allowed, is still checked for its texture.
    EXPECT_EQ(materialIssues(R"("a":{},"b":{},"c":{"texture":"gone.png"})", two),
              (Issues{E("materials.json", "at most 2 materials"),
                      E("materials.json c.texture",
                        "\u201cgone.png\u201d isn't in textures/ (or Rovan's own, base:<name>.png)")}));
}

// The text differs from a readable material only by "x". The missing gone.png would be an error if
// the file read, so a single finding shows that nothing is judged after a failed read.
TEST(WadMaterialsPhase, AFileThatDoesntReadIsOneError) {
    PhaseRun run({{"materials.json", bytesOf(R"({"materials":{"a":{"texture":"gone.png","x":1}}})")}});
    wadcheck::materials(run.check);
    std::string reason;
    try {
        // The expected words are taken from the reader itself, so the test pins that the phase
        // passes its message on unchanged, not how it is worded.
        ModelMaterials::read(std::string_view(R"({"materials":{"a":{"texture":"gone.png","x":1}}})"));
    } catch (const MapDecodeError& error) {
        reason = error.what();
    }
    // An empty reason means the reader didn't throw, and the comparison below would then prove
    // nothing.
    ASSERT_FALSE(reason.empty());
    EXPECT_EQ(run.issues(), Issues{E("materials.json", reason)});

    // The file is optional: a folder without it gives no finding.
    PhaseRun none({});
    wadcheck::materials(none.check);
    EXPECT_EQ(none.issues(), Issues{});
}
