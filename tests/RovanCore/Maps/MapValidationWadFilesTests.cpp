// The folder package check's model and picture phases: model families and versions, the model
// reader's limits per version, the theme's plants and whether anything places the models; the
// textures against the theme's slots, billboard pictures, decoded memory and the preview.
#include "RovanCore/Maps/MapValidation.hpp"
#include "RovanCore/Maps/MapValidationWad.hpp"
#include "tests/RovanCore/Maps/JPEGTestSupport.hpp"
#include "tests/RovanCore/Maps/MapIssueTestSupport.hpp"
#include "tests/RovanCore/Maps/RouteTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

using namespace rovancore;
using maptest::E;
using maptest::Issues;
using maptest::W;

namespace {

using rovantest::jpeg;
using rovantest::png;

using voveravu::Bytes;

// An OBJ of `triangles` faces over three vertices.
Bytes obj(int triangles) {
    // Each face repeats the same triangle, so the triangle count can reach a limit while the
    // vertices stay at three.
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    for (int i = 0; i < triangles; ++i)
        text += "f 1 2 3\n";
    return voveravu::toBytes(text);
}

// A sound format-2 map and the given files.
MapWad wadWith(const std::map<std::string, Bytes>& files) {
    // The format has to be set before canonicalData writes the map out. As map.json is stored
    // last, it replaces any map.json among the given files.
    MapFile file = maptest::sound();
    file.format = 2;
    MapWad wad;
    wad.files = files;
    wad.files["map.json"] = file.canonicalData();
    return wad;
}

// Runs the whole package check, so the report can hold findings from phases a test isn't about.
// The tests therefore narrow it down with under.
MapReport checked(const MapWad& wad, const MapWadLimits& wadLimits = MapWadLimits::standard) {
    return MapValidation::checkWad(wad, MapLimits::standard, wadLimits, {});
}

// The issues whose path starts with `prefix`.
Issues under(const MapReport& report, std::string_view prefix) {
    // Compares plain text and keeps the report's order. The prefix models takes both the finding
    // on the folder as a whole and those on its files, while models/ takes only the files'.
    Issues out;
    std::copy_if(report.issues.begin(), report.issues.end(), std::back_inserter(out),
                 [&](const MapIssue& issue) { return issue.path.starts_with(prefix); });
    return out;
}

const std::string nothingPlaces = "nothing places these models: props.json puts them on the map";

} // namespace

TEST(MapValidationWadModels, FamiliesAndVersionsWithoutAMainModel) {
    const Bytes cube = obj(1);
    // A route's bake and a lighter version both belong to pine's family, so three files count as
    // one. The list of models still has the bake as an entry of its own, but not the .far version.
    const MapReport pines = checked(wadWith(
        {{"models/pine.obj", cube}, {"models/pine--alpine.obj", cube}, {"models/pine.far.obj", cube}}));
    EXPECT_EQ(pines.modelFamilies, 1);
    EXPECT_EQ(pines.models, (std::vector<std::string>{"pine", "pine--alpine"}));

    MapWadLimits one;
    one.models = 1;
    // The name pines starts with pine but is a separate family, which makes two against a limit of
    // one. The limit's error comes before the warning that nothing places the models.
    const MapReport two = checked(wadWith({{"models/pine.obj", cube}, {"models/pines.obj", cube}}), one);
    EXPECT_EQ(two.modelFamilies, 2);
    EXPECT_EQ(under(two, "models"),
              (Issues{E("models", "at most 1 models (a model's lighter versions and its bakes for routes, "
                                  "<name>--<route>, count with it); this map has 2"),
                      W("models", nothingPlaces)}));

    // With only the .far file there is no model rock, so the list of models stays empty, but the
    // file is still read and its one triangle is counted under rock.
    const MapReport far = checked(wadWith({{"models/rock.far.obj", cube}}));
    EXPECT_EQ(
        under(far, "models/"),
        (Issues{E("models/rock.far.obj", "is a lighter version of models/rock.obj, which isn't there")}));
    EXPECT_TRUE(far.models.empty());
    EXPECT_EQ(far.farTriangles.at("rock"), 1); // still read

    // Every level of a model without its main version, in order of the suffix's text.
    const MapReport all = checked(wadWith({{"models/rock.hi.obj", cube},
                                           {"models/rock.mid.obj", cube},
                                           {"models/rock.far.obj", cube},
                                           {"models/rock.distant.obj", Bytes{}}}));
    const std::string lighter = "is a lighter version of models/rock.obj, which isn't there";
    const Issues orphans = under(all, "models/");
    // Stops here if there are fewer than four findings, for the range below would otherwise run
    // past the end. More than four are allowed, as other findings on these files may follow; only
    // the first four are compared.
    ASSERT_GE(orphans.size(), 4U);
    EXPECT_EQ(
        Issues(orphans.begin(), orphans.begin() + 4),
        (Issues{E("models/rock.distant.obj", lighter), E("models/rock.far.obj", lighter),
                E("models/rock.hi.obj", "is the most detailed version of models/rock.obj, which isn't there"),
                E("models/rock.mid.obj", lighter)}));
    EXPECT_TRUE(all.models.empty());
}

TEST(MapValidationWadModels, ReaderLimitsPerVersion) {
    struct Case {
        std::string path;
        int triangles;
        bool refused;
    };
    const std::vector<Case> cases{
        {"models/a.obj", 50'000, false},        {"models/b.obj", 50'001, true},
        {"models/a.far.obj", 5'000, false},     {"models/b.far.obj", 5'001, true},
        {"models/a.mid.obj", 5'000, false},     {"models/b.mid.obj", 5'001, true},
        {"models/a.distant.obj", 5'000, false}, {"models/b.distant.obj", 5'001, true},
        {"models/a.hi.obj", 50'000, false},     {"models/b.hi.obj", 50'001, true},
    };
    // All ten files go into one package, so a refused version of b must not affect the counts for
    // a.
    std::map<std::string, Bytes> files;
    for (const Case& c : cases)
        files[c.path] = obj(c.triangles);
    const MapReport report = checked(wadWith(files));
    for (const Case& c : cases) {
        const Issues issues = under(report, c.path);
        // The whole file path is the prefix, so models/a.obj doesn't pick up findings for
        // models/a.far.obj. The assertion also guards the access to issues[0] below.
        ASSERT_EQ(issues.size(), c.refused ? 1U : 0U) << c.path;
        if (c.refused) {
            EXPECT_TRUE(issues[0].isError()) << c.path;
        }
    }
    // Versions that were refused leave no count behind, which is why b is in none of the four
    // maps.
    EXPECT_EQ(report.triangles, (std::map<std::string, std::int64_t>{{"a", 50'000}}));
    EXPECT_EQ(report.farTriangles, (std::map<std::string, std::int64_t>{{"a", 5'000}}));
    // The .mid and .distant counts share one map, so their keys carry the level, as in a.mid. The
    // .far and .hi counts have maps of their own and go by the model's name alone.
    EXPECT_EQ(report.lighterTriangles,
              (std::map<std::string, std::int64_t>{{"a.distant", 5'000}, {"a.mid", 5'000}}));
    EXPECT_EQ(report.hiTriangles, (std::map<std::string, std::int64_t>{{"a", 50'000}}));
    // A main version that didn't read is still a model.
    EXPECT_EQ(report.models, (std::vector<std::string>{"a", "b"}));
}

// The shapes are looked up on the check itself, so the two phases are run directly instead of
// through checkWad. The files have to be classified before the models phase can go through them.
TEST(MapValidationWadModels, GroundShapesOfMainVersionsThatRead) {
    const MapWad wad =
        wadWith({{"models/post.obj", voveravu::toBytes("v 0 -1 0\nv 1 2 0\nv 0 2 1\nf 1 2 3\n")},
                 {"models/post.far.obj", obj(1)},
                 {"models/bad.obj", voveravu::toBytes("f 1 2 3\n")},
                 {"models/lone.hi.obj", obj(1)}});
    wadcheck::WadCheck check(wad, MapLimits::standard, MapWadLimits::standard, {});
    wadcheck::classify(check);
    wadcheck::models(check);
    // Only post is left: bad.obj has a face without any vertices and doesn't read, and lone has no
    // main version.
    ASSERT_EQ(check.shapes.size(), 1U);
    // The main version's heights run from -1 to 2. The .far version's run from 0 to 1, so these
    // two checks also show that it didn't replace the main shape.
    EXPECT_EQ(check.shapes.at("post").lo.y, -1);
    EXPECT_EQ(check.shapes.at("post").hi.y, 2);
}

TEST(MapValidationWadModels, PlantsAndWhetherAnythingPlacesTheModels) {
    const Bytes tree = obj(1);
    // Three kinds of plant entry: pine names a model that is there, fir one that isn't, and deer
    // has none, which asks for no model and so isn't reported.
    const MapReport plants =
        checked(wadWith({{"models/pine.obj", tree},
                         {"theme.json", voveravu::toBytes(R"({"plants": {"pine": "pine", "fir": "fir",
                                                  "deer": "none"}})")}}));
    EXPECT_EQ(under(plants, "theme.json plants"),
              (Issues{E("theme.json plants.fir", "\u201Cfir\u201D isn't in models/")}));
    EXPECT_TRUE(under(plants, "models").empty()); // a plant names a model

    struct Case {
        std::string path;
        Bytes bytes;
        bool warned;
    };
    // A props, crowds or scene file silences the warning merely by being there, even as an empty
    // object. A theme does so only if one of its plants names a model, and none doesn't count.
    const std::vector<Case> cases{
        {"", {}, true},
        {"props.json", voveravu::toBytes("{}"), false},
        {"crowds.json", voveravu::toBytes("{}"), false},
        {"scenes/yard.json", voveravu::toBytes("{}"), false},
        {"theme.json", voveravu::toBytes(R"({"plants": {"deer": "none"}})"), true},
    };
    for (const Case& c : cases) {
        // The empty path stands for a package with the pine and no further file.
        std::map<std::string, Bytes> files{{"models/pine.obj", tree}};
        if (!c.path.empty()) files[c.path] = c.bytes;
        const Issues expected = c.warned ? Issues{W("models", nothingPlaces)} : Issues{};
        EXPECT_EQ(under(checked(wadWith(files)), "models"), expected) << c.path;
    }
    // With no models at all there is nothing to place, so there is no warning either.
    EXPECT_TRUE(under(checked(wadWith({})), "models").empty());
}

TEST(MapValidationWadPictures, TexturesAgainstTheThemesSlots) {
    std::map<std::string, Bytes> files;
    // Makes one texture more than the limit of 128. Counting from 1000 gives all names four
    // digits, t1000 to t1128, so their text order is also their number order.
    for (int i = 0; i < 129; ++i)
        files["textures/t" + std::to_string(1000 + i) + ".png"] = png(16, 16);
    const MapReport many = checked(wadWith(files));
    EXPECT_EQ(under(many, "textures"), (Issues{E("textures", "at most 128 textures; this map has 129")}));
    // Going over the limit doesn't stop the reading: all 129 textures are still recorded.
    EXPECT_EQ(many.textures.size(), 129U);

    // A texture is judged by its content, so a JPEG named .png is refused and not recorded.
    // Billboards may be JPEGs, and the same picture passes there.
    const MapReport jpegs =
        checked(wadWith({{"textures/photo.png", jpeg(256, 256)}, {"billboards/photo.jpg", jpeg(256, 256)}}));
    EXPECT_EQ(under(jpegs, "textures"), (Issues{E("textures/photo.png", "isn't a PNG")}));
    EXPECT_TRUE(under(jpegs, "billboards").empty());
    EXPECT_TRUE(jpegs.textures.empty());

    // The 2:1 shape passes because the theme uses the picture as its sky. The size recorded is the
    // width, 2048.
    const MapReport sky =
        checked(wadWith({{"textures/sky.png", png(2048, 1024)},
                         {"theme.json", voveravu::toBytes(R"({"sky": {"texture": "sky.png"}})")}}));
    EXPECT_TRUE(under(sky, "textures").empty());
    EXPECT_EQ(sky.textures, (std::map<std::string, std::int64_t>{{"sky.png", 2048}}));

    // The same picture now fills two slots that want different shapes. It is refused and left out
    // of the recorded textures, though the sky alone would have accepted it.
    const MapReport road = checked(
        wadWith({{"textures/sky.png", png(2048, 1024)},
                 {"theme.json",
                  voveravu::toBytes(R"({"sky": {"texture": "sky.png"}, "road": {"texture": "sky.png"}})")}}));
    EXPECT_EQ(
        under(road, "textures"),
        (Issues{E("textures/sky.png", "is 2048\u00D71024 px: it's a sky picture, so it can't be the ground's "
                                      "or the road's too (those are square)")}));
    EXPECT_TRUE(road.textures.empty());

    // A size the texture rules refuse.
    const MapReport odd = checked(wadWith({{"textures/odd.png", png(96, 96)}}));
    // Exactly one finding is required before its path is read. The message itself isn't compared.
    ASSERT_EQ(under(odd, "textures").size(), 1U);
    EXPECT_EQ(under(odd, "textures")[0].path, "textures/odd.png");
}

TEST(MapValidationWadPictures, BillboardsAndDecodedMemory) {
    // The first file is refused for its content despite its .png name. The second is a real PNG of
    // 4096 by 16 pixels, and only its path is checked.
    const MapReport refused = checked(
        wadWith({{"billboards/a.png", voveravu::toBytes("GIF89a")}, {"billboards/b.png", png(4096, 16)}}));
    const Issues issues = under(refused, "billboards");
    ASSERT_EQ(issues.size(), 2U);
    EXPECT_EQ(issues[0], E("billboards/a.png", "isn't a JPEG or a PNG"));
    EXPECT_EQ(issues[1].path, "billboards/b.png");

    // The texture limit also bounds the number of billboard pictures, counted on their own: two
    // billboards exceed a limit of one although the package has no textures.
    MapWadLimits few;
    few.textures = 1;
    EXPECT_EQ(
        under(checked(wadWith({{"billboards/a.png", png(16, 16)}, {"billboards/b.png", png(16, 16)}}), few),
              "billboards"),
        (Issues{E("billboards", "at most 1 pictures; this map has 2")}));

    // 64 MiB exactly, then one pixel more, which the message rounds down to 64 MB.
    const std::map<std::string, Bytes> exact{{"textures/a.png", png(1024, 1024)},
                                             {"billboards/b.png", png(2048, 2048)},
                                             {"billboards/c.png", png(2048, 2048)},
                                             {"billboards/d.png", png(2048, 2048)},
                                             {"billboards/e.png", png(2048, 1536)}};
    // At four bytes a pixel the pictures take 4, 16, 16, 16 and 12 MiB, together 64. Reaching the
    // limit exactly is allowed.
    EXPECT_TRUE(under(checked(wadWith(exact)), "textures").empty());
    // Three pictures of 2048 by 2048 take 48 MiB. The other two have 4,190,209 and 4,096 pixels,
    // together 4,194,305, which is one more than a fourth such picture would have.
    const std::map<std::string, Bytes> over{{"billboards/a.png", png(2048, 2048)},
                                            {"billboards/b.png", png(2048, 2048)},
                                            {"billboards/c.png", png(2048, 2048)},
                                            {"billboards/d.png", png(2047, 2047)},
                                            {"billboards/e.png", png(64, 64)}};
    // The memory is shared, and its finding is filed under textures even when, as here, only
    // billboards use it.
    EXPECT_EQ(
        under(checked(wadWith(over)), "textures"),
        (Issues{E("textures", "they take 64 MB decoded (with the billboards' pictures); at most 64 MB")}));
}

TEST(MapValidationWadPictures, Preview) {
    struct Case {
        Bytes bytes;
        std::optional<std::int64_t> side;
        Issues issues;
    };
    // Square pictures from 64 to 1024 px are accepted and their side is recorded, with a warning
    // unless it is 512. The squares of 32 and 2048 px, the oblong one and the JPEG are errors and
    // leave no side.
    const std::vector<Case> cases{
        {png(512, 512), 512, {}},
        {png(256, 256), 256, {W("preview.png", "is 256 px; 512 px is best")}},
        {png(64, 64), 64, {W("preview.png", "is 64 px; 512 px is best")}},
        {png(1024, 1024), 1024, {W("preview.png", "is 1024 px; 512 px is best")}},
        {png(512, 256), std::nullopt, {E("preview.png", "is 512\u00D7256 px: make it square, 512 px")}},
        {png(2048, 2048), std::nullopt, {E("preview.png", "is 2048\u00D72048 px: make it square, 512 px")}},
        {png(32, 32), std::nullopt, {E("preview.png", "is 32\u00D732 px: make it square, 512 px")}},
        {jpeg(512, 512), std::nullopt, {E("preview.png", "isn't a PNG")}},
    };
    for (const Case& c : cases) {
        const MapReport report = checked(wadWith({{"preview.png", c.bytes}}));
        // The cases have no names, so a failure prints the expected findings to show which one it
        // was.
        EXPECT_EQ(under(report, "preview.png"), c.issues) << ::testing::PrintToString(c.issues);
        EXPECT_EQ(report.preview, c.side);
    }
    // A preview is optional here: without the file the report simply has no side.
    EXPECT_FALSE(checked(wadWith({})).preview);
}
