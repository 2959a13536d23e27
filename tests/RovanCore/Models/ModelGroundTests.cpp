// The grounding check: which geometry counts toward a model's extent, the footing rule at its
// boundaries, the places gathered from every book, and the warnings with their place lists.
#include "RovanCore/Models/ModelGround.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace rovancore;

namespace {

using Shape = ModelGround::Shape;

// One part of an OBJ text: a box from lo to hi in the part's own frame, of one material.
std::string box(const std::string& head, const std::string& material, ModelGround::Vec3 lo,
                ModelGround::Vec3 hi) {
    std::string out = head + "usemtl " + material + "\n";
    for (int corner = 0; corner < 8; ++corner) {
        const float x = corner & 1 ? hi.x : lo.x, y = corner & 2 ? hi.y : lo.y, z = corner & 4 ? hi.z : lo.z;
        out += "v " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + "\n";
    }
    // Relative indices, so boxes join in any order.
    return out + "f -8 -7 -6\nf -5 -4 -3\nf -2 -1 -8\n";
}

} // namespace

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

TEST(ModelGround, ShapeTakesStandingGeometryWithPivots) {
    // A lamp: its glow above and a drape below don't count; the arm's pivot moves it up and out.
    const OBJModel lamp = OBJModel::read(
        box("", "metal", {-0.1f, 0, -0.1f}, {0.1f, 3, 0.1f}) +
        box("o glow\n", "halo", {-1, 3, -1}, {1, 5, 1}) + box("o cloth\n", "drape", {-2, -1, -2}, {2, 0, 2}) +
        box("o arm\n# pivot 0 2.5 0\n", "metal", {0, 0, 0}, {1, 0.5f, 0.1f}));
    EXPECT_EQ(ModelGround::shape(lamp), (Shape{{-0.1f, 0, -0.1f}, {1, 3, 0.1f}, false}));
    EXPECT_EQ(ModelGround::shape(lamp)->size(), (ModelGround::Vec3{1.1f, 3, 0.2f}));

    // A stand part counts toward the extent like any other and marks the model.
    const OBJModel sign = OBJModel::read(box("", "board", {0, 1, 0}, {2, 2, 0.1f}) +
                                         box("o stand\n", "metal", {0.9f, -0.5f, 0}, {1.1f, 1, 0.1f}));
    EXPECT_EQ(ModelGround::shape(sign), (Shape{{0, -0.5f, 0}, {2, 2, 0.1f}, true}));
    // A footing part of only glowing geometry still marks it.
    const OBJModel glowFoot = OBJModel::read(box("", "wood", {0, 2, 0}, {1, 3, 1}) +
                                             box("o footing-glow\n", "lamplight", {0, 0, 0}, {1, 0.1f, 1}));
    EXPECT_EQ(ModelGround::shape(glowFoot), (Shape{{0, 2, 0}, {1, 3, 1}, true}));

    // Nothing that stands: no shape at all.
    EXPECT_EQ(ModelGround::shape(OBJModel{}), std::nullopt);
    const OBJModel halos = OBJModel::read(box("o stand\n", "halo", {0, -3, 0}, {1, 1, 1}) +
                                          box("o bulb\n", "lamplight-warm", {0, 5, 0}, {1, 6, 1}));
    EXPECT_EQ(ModelGround::shape(halos), std::nullopt);
}
