// The grounding check: which geometry counts toward a model's extent, the footing rule at its
// boundaries, the places gathered from every book, and the warnings with their place lists.
#include "RovanCore/Models/ModelGround.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>
#include <vector>

using namespace rovancore;

namespace {

using Shape = ModelGround::Shape;
using Footing = ModelGround::Footing;
using Places = ModelGround::Places;

// One part of an OBJ text: a box from lo to hi in the part's own frame, of one material.
std::string box(const std::string& head, const std::string& material, ModelGround::Vec3 lo,
                ModelGround::Vec3 hi) {
    // The head comes first, so an "o name" or "# pivot" line in it applies to the vertices after
    // it. The faces returned at the end use each of the eight corners at least once, so the whole
    // box counts toward an extent, though three triangles don't close it.
    std::string out = head + "usemtl " + material + "\n";
    for (int corner = 0; corner < 8; ++corner) {
        // Bits 0, 1 and 2 of the corner number choose hi over lo for x, y and z: corner 5 is hi.x,
        // lo.y, hi.z.
        const float x = corner & 1 ? hi.x : lo.x, y = corner & 2 ? hi.y : lo.y, z = corner & 4 ? hi.z : lo.z;
        // std::to_string writes six decimals, enough for values such as -0.1f to read back as the
        // same float, which the exact comparisons of shapes rely on.
        out += "v " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + "\n";
    }
    // Relative indices, so boxes join in any order.
    return out + "f -8 -7 -6\nf -5 -4 -3\nf -2 -1 -8\n";
}

} // namespace

// The two name rules treat a trailing "-" in opposite ways: the material "lamplight-" has nothing
// after its dash and stands like a plain one, while a part called "footing-" still makes its own
// ground.
TEST(ModelGround, StandsAndOwnGround) {
    const struct {
        std::string material;
        bool stands;
    } materials[] = {
        // the look is the name's part before its first "-"; a bare "halo-" is plain
        {"", true},       {"plain", true},      {"leaves-oak", true}, {"board", true},
        {"screen", true}, {"haloes", true},     {"halo", false},      {"halo-amber", false},
        {"light", false}, {"drape-red", false}, {"lamplight", false}, {"lamplight-", true},
    };
    for (const auto& c : materials)
        EXPECT_EQ(ModelGround::stands(c.material), c.stands) << c.material;

    // A part makes its own ground when its name is "stand" or "footing", alone or followed by "-".
    // A longer word ("stands"), a later place in the name ("base-stand") or another case ("Stand")
    // doesn't count, nor does geometry outside any named part.
    const struct {
        std::optional<std::string> part;
        bool own;
    } parts[] = {
        {std::nullopt, false}, {"stand", true},   {"footing", true}, {"stand-left", true},
        {"footing-", true},    {"stands", false}, {"Stand", false},  {"footings", false},
        {"base-stand", false}, {"", false},
    };
    for (const auto& c : parts)
        EXPECT_EQ(ModelGround::ownGround(c.part), c.own) << c.part.value_or("(none)");
}

// The extent merges standing materials only, after pivots are applied, while the mark for own
// ground goes by part names. The cases mix the two, so a change to one rule can't hide behind the
// other.
TEST(ModelGround, ShapeTakesStandingGeometryWithPivots) {
    // A lamp: its glow above and a drape below don't count; the arm's pivot moves it up and out.
    const OBJModel lamp = OBJModel::read(
        box("", "metal", {-0.1f, 0, -0.1f}, {0.1f, 3, 0.1f}) +
        box("o glow\n", "halo", {-1, 3, -1}, {1, 5, 1}) + box("o cloth\n", "drape", {-2, -1, -2}, {2, 0, 2}) +
        box("o arm\n# pivot 0 2.5 0\n", "metal", {0, 0, 0}, {1, 0.5f, 0.1f}));
    // The arm's box runs 0 to 0.5 in y and its pivot lifts it by 2.5, so it ends at 3, level with
    // the post, and reaches x 1. Had the glow counted, the top would be 5; had the cloth, the
    // bottom would be -1.
    EXPECT_EQ(ModelGround::shape(lamp), (Shape{{-0.1f, 0, -0.1f}, {1, 3, 0.1f}, false}));
    EXPECT_EQ(ModelGround::shape(lamp)->size(), (ModelGround::Vec3{1.1f, 3, 0.2f}));

    // A stand part counts toward the extent like any other and marks the model.
    const OBJModel sign = OBJModel::read(box("", "board", {0, 1, 0}, {2, 2, 0.1f}) +
                                         box("o stand\n", "metal", {0.9f, -0.5f, 0}, {1.1f, 1, 0.1f}));
    // The board alone starts at y 1; the stand brings the lowest point to -0.5.
    EXPECT_EQ(ModelGround::shape(sign), (Shape{{0, -0.5f, 0}, {2, 2, 0.1f}, true}));
    // A footing part of only glowing geometry still marks it.
    const OBJModel glowFoot = OBJModel::read(box("", "wood", {0, 2, 0}, {1, 3, 1}) +
                                             box("o footing-glow\n", "lamplight", {0, 0, 0}, {1, 0.1f, 1}));
    // The glowing foot reaches y 0, yet the lowest point stays at the wood's 2, because lamplight
    // adds nothing to the extent.
    EXPECT_EQ(ModelGround::shape(glowFoot), (Shape{{0, 2, 0}, {1, 3, 1}, true}));

    // Nothing that stands: no shape at all.
    EXPECT_EQ(ModelGround::shape(OBJModel{}), std::nullopt);
    // The "stand" part alone can't produce a shape: its only material is a halo, so there is no
    // extent to carry the mark.
    const OBJModel halos = OBJModel::read(box("o stand\n", "halo", {0, -3, 0}, {1, 1, 1}) +
                                          box("o bulb\n", "lamplight-warm", {0, 5, 0}, {1, 6, 1}));
    EXPECT_EQ(ModelGround::shape(halos), std::nullopt);
}

// Tolerances are inclusive and depend on the model's size, so the cases come in pairs on either
// side of a boundary. A stand of its own, or a top at or below the origin, exempts a model however
// deep it goes.
TEST(ModelGround, FootingRule) {
    // Sinking is measured against a quarter of the largest side. The bench is 1 m long, so 0.3 m
    // is past its 0.25 m; the tree is 2 m, so 0.4 m is within its 0.5 m. Floating is reported from
    // above 0.05 m up to the model's own height: a 1 m cube 1 m up floats, while one 1.5 m up is
    // taken as hanging. A thin upright panel, 0.05 m deep here, is let off where a board 0.5 m
    // deep is not.
    const struct {
        const char* what;
        Shape shape;
        std::optional<Footing> footing;
    } cases[] = {
        {"exactly the sunk tolerance", {{-0.5f, -0.25f, -0.5f}, {0.5f, 0.5f, 0.5f}}, std::nullopt},
        {"just past it", {{-0.5f, -0.26f, -0.5f}, {0.5f, 0.5f, 0.5f}}, Footing::sunk(0.26f)},
        {"a 2 m tree 0.4 m deep", {{-1, -0.4f, -1}, {1, 1.6f, 1}}, std::nullopt},
        {"a bench 0.3 m deep", {{-0.5f, -0.3f, -0.25f}, {0.5f, 0.5f, 0.25f}}, Footing::sunk(0.3f)},
        {"exactly a quarter of its largest", {{-1, -0.5f, 0}, {1, 1, 0.5f}}, std::nullopt},
        {"wholly below its origin", {{0, -2, 0}, {1, 0, 1}}, std::nullopt},
        {"its own stand", {{0, -5, 0}, {1, 1, 1}, true}, std::nullopt},
        {"floating its own stand", {{0, 0.5f, 0}, {1, 1, 1}, true}, std::nullopt},
        {"exactly the float tolerance", {{0, 0.05f, 0}, {1, 1.05f, 1}}, std::nullopt},
        {"0.06 m up", {{0, 0.06f, 0}, {1, 1.06f, 1}}, Footing::floats(0.06f)},
        {"a sign board panel", {{-1, 1, 0}, {1, 2.5f, 0.05f}}, std::nullopt},
        {"a thick board", {{-1, 1, 0}, {1, 2.5f, 0.5f}}, Footing::floats(1)},
        {"a cube hanging above its height", {{0, 1.5f, 0}, {1, 2.5f, 1}}, std::nullopt},
        {"a cube exactly its height up", {{0, 1, 0}, {1, 2, 1}}, Footing::floats(1)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ModelGround::footing(c.shape), c.footing) << c.what;
    // An amount is given as a positive number either way; lowest() puts the sign back, negative
    // for sunk, and the last comparison shows that equal amounts in opposite directions still
    // differ.
    EXPECT_EQ(Footing::sunk(0.3f).lowest(), -0.3f);
    EXPECT_EQ(Footing::floats(0.3f).lowest(), 0.3f);
    EXPECT_NE(Footing::sunk(0.3f), Footing::floats(0.3f));
}

namespace {

// With the defaults this is a thing at a single point with no lift, the simplest placement that
// counts as on the ground. The fields not named here keep the defaults of the struct.
MapProps::Placement placed(MapProps::Thing thing, MapProps::Place place = MapProps::Point{},
                           double lift = 0) {
    return {.thing = std::move(thing), .place = std::move(place), .lift = lift};
}

MapProps::Thing model(std::string ref) {
    return {MapProps::Thing::Model{std::move(ref)}};
}

MapProps::Thing scene(std::string name) {
    return {MapProps::Thing::Scene{std::move(name)}};
}

PropScene pieces(std::vector<PropScene::Piece> list) {
    return {std::move(list)};
}

// Gives the scene a single variant holding all the names. A water of std::nullopt makes it a scene
// on land, which is what decides whether its pieces count as on the ground.
RoadsideBook::Scene roadsideScene(std::vector<std::string> scenes, std::optional<RoadsideBook::Water> water) {
    RoadsideBook::Scene out;
    out.water = water;
    out.variants.push_back({});
    out.variants.back().scenes = std::move(scenes);
    return out;
}

} // namespace

// Each book holds both entries that put a model on the ground and entries that must be passed
// over, so a rule that stops working shows up as an extra or a missing place in the one expected
// map.
TEST(ModelGround, PlacesFromEveryBook) {
    ModelGround::Books books;
    // Any lift takes a placement off the ground, even 0.001, and so does a bend along a route.
    // Names with "base:" are left out wherever they appear. The numbers in the expected texts are
    // positions in this list, with skipped entries still counted.
    books.props = MapProps{{
        placed(model("oak")),                                                      // 0
        placed(model("oak"), MapProps::Point{}, 2),                                // lifted
        placed(model("bench"), MapProps::Along{.route = "r", .bend = true}),       // bent
        placed(model("bench"), MapProps::Along{.route = "r", .every = 10}),        // 3
        placed(model("base:gull")),                                                // a library's
        placed(scene("yard"), MapProps::Point{}, 1),                               // off only
        placed(scene("shared"), MapProps::Point{}, -1),                            // off, and on below
        placed({MapProps::Billboard{}}),                                           // no model
        placed(scene("plaza"), MapProps::Scatter{.radius = 10, .count = 3}),       // on
        placed(model("post"), MapProps::Scatter{.radius = 10, .count = 3}, 0.001), // lifted a little
    }};
    books.roadside = RoadsideBook{};
    // A scene by the sea or a lake doesn't put its pieces on the ground, so "pier" and its "post"
    // appear nowhere. "shared" is also lifted in the props and used at this beach, but the farm,
    // which has no water, is enough to count it.
    books.roadside->scenes["beach"] = roadsideScene({"pier", "shared"}, RoadsideBook::Water::sea);
    books.roadside->scenes["farm"] = roadsideScene({"barn", "shared"}, std::nullopt);
    books.roadside->scenes["tarn"] = roadsideScene({"pier"}, RoadsideBook::Water::lake);
    books.villages = VillageBook{};
    // Both ways to name a square count: the kind's own, which brings in "well", and the one given
    // to a single village, which brings in "lamp".
    books.villages->kinds["hamlet"].square = "square";
    books.villages->kinds["town"]; // no square
    books.villages->squares["Avon"] = "green";
    // A scene that no book uses, such as "lonely", still counts. "yard" doesn't, since its only
    // use is lifted. Within a scene the flat and the lifted pieces are skipped, which leaves
    // pieces[0] and pieces[3] of "barn".
    books.scenes = {
        {"barn", pieces({{.model = "oak"},
                         {.model = "oak", .flat = true},
                         {.model = "oak", .lift = 0.5},
                         {.model = "bench"}})},
        {"green", pieces({{.model = "lamp"}})},
        {"lonely", pieces({{.model = "rock"}, {.model = "base:rock"}})},
        {"pier", pieces({{.model = "post"}})},
        {"plaza", pieces({{.model = "oak"}})},
        {"shared", pieces({{.model = "crate"}})},
        {"square", pieces({{.model = "well"}})},
        {"yard", pieces({{.model = "cart"}})},
    };
    books.crowds = CrowdBook{};
    books.crowds->crowds["coast"].models = {"fan", "base:gull", "oak"};
    // Parked models aren't gathered: "car" has no entry in the expected map.
    books.crowds->crowds["coast"].gather = CrowdBook::Gather{.parked = {"car"}};
    books.crowds->crowds["alpine"].models = {"fan"};
    // Biome order is coast before alpine and village before desert; the places go by the word.
    books.viewpoints = RoadsideBoards(
        {{Biome::coast, {"sign", {}}}, {Biome::alpine, {"sign", {}}}, {Biome::city, {"base:x", {}}}},
        {{Biome::village, {"table", {}}}, {Biome::desert, {"oak", {}}}});

    // Each list runs props, scenes, crowds, viewpoints, and by name within a book; "oak" shows the
    // whole order.
    const Places expected{
        {"bench", {"props.json props[3]", "scenes/barn.json pieces[3]"}},
        {"crate", {"scenes/shared.json pieces[0]"}},
        {"fan", {"crowds.json crowds.alpine", "crowds.json crowds.coast"}},
        {"lamp", {"scenes/green.json pieces[0]"}},
        {"oak",
         {"props.json props[0]", "scenes/barn.json pieces[0]", "scenes/plaza.json pieces[0]",
          "crowds.json crowds.coast", "viewpoints.json picnics.desert"}},
        {"rock", {"scenes/lonely.json pieces[0]"}},
        {"sign", {"viewpoints.json viewpoints.alpine", "viewpoints.json viewpoints.coast"}},
        {"table", {"viewpoints.json picnics.village"}},
        {"well", {"scenes/square.json pieces[0]"}},
    };
    EXPECT_EQ(ModelGround::places(books), expected);
    // Books with nothing set give an empty map rather than a failure.
    EXPECT_EQ(ModelGround::places({}), Places{});
}

// The limit counts places, not files, and is applied before grouping. The places kept are then
// gathered by file in order of first appearance, so the file's name is written once per group.
TEST(ModelGround, PlacesText) {
    const std::vector<std::string> five{"props.json props[0]", "props.json props[3]",
                                        "scenes/bench.json pieces[1]", "props.json props[7]",
                                        "crowds.json crowds.fans"};
    // Of the first four, props[7] comes last but joins the props group ahead of the scene; the
    // fifth becomes "1 more".
    EXPECT_EQ(ModelGround::placesText(five, 4),
              "props.json props[0], props[3], props[7]; scenes/bench.json pieces[1] and 1 more");
    // A limit equal to the count leaves nothing over, so no "and 0 more" is added.
    EXPECT_EQ(
        ModelGround::placesText(five, 5),
        "props.json props[0], props[3], props[7]; scenes/bench.json pieces[1]; crowds.json crowds.fans");
    EXPECT_EQ(ModelGround::placesText(five, 1), "props.json props[0] and 4 more");
}

// An issue needs a shape, at least one place and a footing at fault. "rock" has an empty list of
// places, "shed" has no shape and "lamp" rests at y 0, so only "bench" and "oak" are reported.
TEST(ModelGround, IssuesNameEachPlacedModelOffTheGround) {
    const std::map<std::string, Shape, std::less<>> shapes{
        {"oak", {{-1, 0.06f, -1}, {1, 3, 1}}},                    // floats
        {"bench", {{-0.5f, -0.3f, -0.25f}, {0.5f, 0.5f, 0.25f}}}, // sunk
        {"rock", {{-1, -2, -1}, {1, 1, 1}}},                      // sunk, but placed nowhere
        {"lamp", {{0, 0, 0}, {1, 3, 1}}},                         // stands well
    };
    const Places places{
        {"bench", {"props.json props[3]", "scenes/barn.json pieces[3]"}},
        {"lamp", {"props.json props[1]"}},
        {"oak",
         {"props.json props[0]", "scenes/barn.json pieces[0]", "scenes/plaza.json pieces[0]",
          "crowds.json crowds.coast", "viewpoints.json picnics.desert"}},
        {"rock", {}},
        {"shed", {"props.json props[2]"}}, // no shape
    };
    // The amounts keep their full stop in a locale with a decimal comma.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // setlocale may overwrite the text it returned earlier, which is why the previous name was
    // copied into a string before this call.
    const bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    const ModelGround::Report report = ModelGround::issues(shapes, places);
    // The locale belongs to the whole process, so it is put back before any check can print or end
    // the test.
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_TRUE(german) << "the de_DE.UTF-8 locale is not installed; the amounts were tested in C only";

    // The list is in order of model name and names up to four places, so the fifth for "oak"
    // becomes "and 1 more". Only a floating model gets the advice about a lift.
    const std::vector<MapIssue> expected{
        MapIssue::warning(
            "models/bench.obj",
            "its lowest point is 0.30 m under its origin, so it stands 0.30 m into the ground wherever "
            "it's placed (props.json props[3]; scenes/barn.json pieces[3]): put its feet at y 0"),
        MapIssue::warning(
            "models/oak.obj",
            "its lowest point is 0.06 m above its origin, so it floats 0.06 m over the ground wherever "
            "it's placed (props.json props[0]; scenes/barn.json pieces[0]; scenes/plaza.json pieces[0]; "
            "crowds.json crowds.coast and 1 more); put its feet at y 0 (and give those placements a "
            "lift if it stands on something)"),
    };
    // Stops here when the counts differ, since the loop indexes both lists.
    ASSERT_EQ(report.issues.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(report.issues[i].description(), expected[i].description());
    // The amounts are signed as Footing::lowest() gives them: negative for sunk, positive for
    // floating.
    EXPECT_EQ(report.offGround,
              (std::map<std::string, float, std::less<>>{{"bench", -0.3f}, {"oak", 0.06f}}));
}

// Goes back from an issue to its model's name. The severity, the folder, the extension and the
// message must all fit; an empty name, one in a subfolder and one made of dots are refused, so the
// result is a plain file name.
TEST(ModelGround, ModelOfAGroundingWarning) {
    const std::string message =
        "its lowest point is 0.30 m under its origin, so it stands 0.30 m into the ground";
    const struct {
        MapIssue issue;
        std::optional<std::string> model;
    } cases[] = {
        {MapIssue::warning("models/bench.obj", message), "bench"},
        {MapIssue::error("models/bench.obj", message), std::nullopt},
        {MapIssue::warning("models/bench.obj", "isn't a model"), std::nullopt},
        {MapIssue::warning("textures/bench.obj", message), std::nullopt},
        {MapIssue::warning("models/bench.png", message), std::nullopt},
        {MapIssue::warning("models/.obj", message), std::nullopt},
        {MapIssue::warning("models/obj", message), std::nullopt},
        {MapIssue::warning("models/a/b.obj", message), std::nullopt},
        {MapIssue::warning("models/...obj", message), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ModelGround::modelOf(c.issue), c.model) << c.issue.description();
}
