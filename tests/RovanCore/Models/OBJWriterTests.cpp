// The model file writer: its number texts as a table, the whole text of a small model under both
// precisions, seeded random models read back through our reader, and the written files counted
// by tinyobjloader, header texts with line breaks included.
#include "RovanCore/Courses/Atmosphere.hpp"
#include "RovanCore/Models/OBJWriter.hpp"
#include "tests/Common/SourceDir.hpp"
#include "tests/Common/Subprocess.hpp"
#include "tests/Common/TempDir.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace rovancore;

namespace {

using Vec3 = OBJModel::Vec3;
using Vec2 = OBJModel::Vec2;
using Mesh = OBJModel::Mesh;
using Part = OBJModel::Part;
using Precision = OBJWriter::Precision;

// NaN and the infinities have no decimal digits to write; the tables below expect them as 0, so no
// "nan" or "inf" reaches the text.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

TEST(OBJWriter, FixedTexts) {
    struct Case {
        float x;
        int n;
        const char* text;
        const char* why;
    };
    // The halves here (1.25, 1234.5, 2.5, 0.125, 0.5) are exact in binary, so they are true ties
    // and show the rounding rule itself: 0.125 at 2 places scales to 12.5 and goes to 13, where
    // printf's ties to even give 0.12. 1.99999 at 4 places scales to 19999.9, rounds to 20000 and
    // loses its zeros to become "2". -100000 at 16 places scales to 10^21, past the 1.8 * 10^19 of
    // an unsigned 64-bit integer, and must still come out whole.
    const Case cases[] = {
        {2.5f, 4, "2.5", "trailing zeros dropped"},
        {2, 4, "2", "no point for a whole number"},
        {0.05f, 4, "0.05", "leading zeros of the fraction kept"},
        {1.99999f, 4, "2", "rounds up into the integer"},
        {-1.25f, 1, "-1.3", "a negative half rounds away from zero"},
        {1234.5f, 0, "1235", "half away from zero, no decimals"},
        {2.5f, 0, "3", "not to even"},
        {0.125f, 2, "0.13", "not printf's 0.12"},
        {-0.5f, 0, "-1", "negative half"},
        {0.00004f, 4, "0", "rounds to zero"},
        {-0.00004f, 4, "0", "no negative zero"},
        {-0.0f, 3, "0", "negative zero"},
        {0.0004f, 4, "0.0004", "one digit after three zeros"},
        {-7.00049f, 3, "-7", "negative, fraction gone"},
        {1, 18, "1", "k of 10^18 keeps its integer part"},
        {1.5f, 18, "1.5", "beyond 64-bit k"},
        {-100000, 16, "-100000", "the reader's largest coordinate"},
        {0.1f, 17, "0.10000000149011612", "a float's binary value shows under many decimals"},
        {3.4028235e38f, 0, "340282346638528859811704183484516925440", "the largest float"},
        {nan, 2, "0", "NaN"},
        {inf, 2, "0", "infinity"},
        {-inf, 0, "0", "minus infinity"},
    };
    // The message repeats the row's inputs and reason, since a failure would otherwise give only
    // the loop's line; EXPECT lets the remaining rows run.
    for (const Case& c : cases)
        EXPECT_EQ(OBJWriter::fixed(c.x, c.n), c.text) << c.x << " " << c.n << ": " << c.why;

    // Place counts run from 0 to 18, both ends included; one step outside on either side throws,
    // whether the count goes to fixed directly or into a Precision.
    EXPECT_THROW(OBJWriter::fixed(1, 19), std::invalid_argument);
    EXPECT_THROW(OBJWriter::fixed(1, -1), std::invalid_argument);
    EXPECT_THROW(Precision::decimals(19), std::invalid_argument);
    EXPECT_THROW(Precision::decimals(-1), std::invalid_argument);
    EXPECT_EQ(Precision::decimals(18).places(), 18);
}

TEST(OBJWriter, ColoursToSRGB) {
    EXPECT_EQ(OBJWriter::hex({0, 0, 0}), "#000000");
    EXPECT_EQ(OBJWriter::hex({1, 1, 1}), "#ffffff");
    // Each channel goes to the nearest byte: 188 is bc, 7 is 07, 127 is 7f. The last value lies
    // only 0.00002 below a half, so a slightly less exact curve would tip it to 80.
    EXPECT_EQ(OBJWriter::hex({0.5f, 0.002f, 0.2140411f}), "#bc077f"); // 187.516, 6.589, 127.49998
    EXPECT_EQ(OBJWriter::hex({-3, 7, nan}), "#00ff00");               // clamped; NaN as 0
    // srgb gives the encoded values before they become bytes, so the join of the linear and the
    // power segment can be checked closer than 1/255.
    const Vec3 low = OBJWriter::srgb({0.0031308f, 0.002f, 0});
    EXPECT_FLOAT_EQ(low.x, 12.92f * 0.0031308f); // the linear segment includes its end
    EXPECT_FLOAT_EQ(low.y, 0.02584f);
    // Every byte through the reader's curve and back comes home.
    for (std::uint32_t c = 0; c < 256; ++c) {
        // Red and blue carry c and green its complement, so one loop takes each channel through
        // the 256 values. The two are never equal, as 255 is odd, so green put in another's place
        // would show. For c = 16 the packed colour is 0x10ef10.
        const Atmosphere::Colour linear = Atmosphere::lin(c << 16 | (255 - c) << 8 | c);
        // The expected text is built from the bytes alone, without the writer's own formatting.
        const std::string want = [&] {
            constexpr std::string_view digits = "0123456789abcdef";
            std::string out = "#";
            for (const std::uint32_t b : {c, 255 - c, c}) {
                // High digit first: 239 gives 14 and 15, "ef".
                out.push_back(digits[b >> 4]);
                out.push_back(digits[b & 15]);
            }
            return out;
        }();
        EXPECT_EQ(OBJWriter::hex({linear.x, linear.y, linear.z}), want);
    }
}

// Three parts: an unnamed one with a pivot and vertex colours, a pivoted "lid" whose meshes have
// sway and file normals, one with an opening and too few uvs, and a "door" with uvs only.
OBJModel sampleModel() {
    // Each part and mesh is filled completely before the next emplace_back on its container, so no
    // reference is used after the container has grown. Keep that order when adding to the sample.
    OBJModel model;
    Part& first = model.parts.emplace_back();
    // A pivot on an unnamed part has no place in the text: the expected output has no pivot line
    // for it, and it reads back as the origin.
    first.pivot = {5, 0, 0};
    Mesh& plain = first.meshes.emplace_back();
    // 1.2345 tells the precisions apart: 1.235 at 3 places, 1.23 at 2, in full under exact.
    // -0.00004 becomes a plain 0 under decimals but -4e-05 under exact, which covers both the
    // dropped sign and the exponent form.
    plain.positions = {{0, 0, 0}, {1.2345f, 0, -0.00004f}, {0, 1, 0}};
    // Linear colours, written through the sRGB curve: 0.5 appears in the text as 0.7354.
    plain.colors = {{0, 0, 0}, {1, 1, 1}, {0.5f, 0.5f, 0.5f}};
    plain.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    // The normals are present but flagged as not coming from a file, so no "vn" lines and no
    // normal numbers in the faces are expected for this mesh.
    plain.normalsFromFile = false;
    plain.indices = {0, 1, 2};

    Part& lid = model.parts.emplace_back();
    lid.name = "lid";
    lid.pivot = {0, 1.25f, 0};
    // The opening has no counterpart in the expected text and is gone after reading back.
    lid.opens = OBJModel::Opening{OBJModel::Opening::Way::turn, 90, 30};
    Mesh& wood = lid.meshes.emplace_back();
    wood.material = "wood";
    wood.positions = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    wood.uvs = {{0.333333f, 0}, {1, 0.5f}, {0, 1}};
    // Sway travels as the third number of "vt", one per uv: the second vertex gives "vt 1 0.5
    // 0.25".
    wood.sway = {0, 0.25f, 1};
    wood.normals = {{0, 0.70710677f, 0.70710677f}, {0, 1, 0}, {0, 0, -1}};
    wood.indices = {0, 1, 2};
    Mesh& stone = lid.meshes.emplace_back();
    stone.material = "stone";
    stone.positions = {{2, 0, 0}, {3, 0, 0}, {2, 0, 1}};
    // Two uvs for three positions: the writer then leaves out this mesh's uvs altogether, and its
    // faces take the form 7//4, with an empty uv slot.
    stone.uvs = {{0, 0}, {1, 1}};
    stone.normals = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    stone.indices = {0, 1, 2};

    Part& door = model.parts.emplace_back();
    door.name = "door";
    Mesh& panel = door.meshes.emplace_back();
    // The material repeats one from the lid, so "usemtl wood" has to appear again after "o door",
    // while materials() still lists it once.
    panel.material = "wood";
    panel.positions = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 2, 0}};
    // One uv per vertex but no sway, so these "vt" lines have two numbers.
    panel.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    panel.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    panel.normalsFromFile = false;
    // Two triangles sharing corners 0 and 2. The four vertices are written once, as 10 to 13, and
    // the faces refer to them again.
    panel.indices = {0, 1, 2, 0, 2, 3};
    return model;
}

TEST(OBJWriter, WholeTextUnderBothPrecisions) {
    const std::vector<std::string> header{"made by a test", "second line"};
    // Mesh indices start at 0 in each mesh, but the file counts from 1 across its whole length,
    // separately for "v", "vt" and "vn". Stone's vertices are therefore 7 to 9 and its normals 4
    // to 6, and the door's uvs begin at 4 because stone wrote none. Since the first mesh has
    // colours, vertices without one get white. The 3 places apply to positions; uvs and normals
    // keep 5 and colours 4. The first mesh's empty material gives no "usemtl".
    EXPECT_EQ(OBJWriter::write(sampleModel(), header, Precision::decimals(3)),
              "# made by a test\n"
              "# second line\n"
              "v 0 0 0 0 0 0\n"
              "v 1.235 0 0 1 1 1\n"
              "v 0 1 0 0.7354 0.7354 0.7354\n"
              "f 1 2 3\n"
              "o lid\n"
              "# pivot 0 1.25 0\n"
              "v 0 0 0 1 1 1\n"
              "v 1 0 0 1 1 1\n"
              "v 0 0 1 1 1 1\n"
              "vt 0.33333 0 0\n"
              "vt 1 0.5 0.25\n"
              "vt 0 1 1\n"
              "vn 0 0.70711 0.70711\n"
              "vn 0 1 0\n"
              "vn 0 0 -1\n"
              "usemtl wood\n"
              "f 4/1/1 5/2/2 6/3/3\n"
              "v 2 0 0 1 1 1\n"
              "v 3 0 0 1 1 1\n"
              "v 2 0 1 1 1 1\n"
              "vn 0 1 0\n"
              "vn 0 1 0\n"
              "vn 0 1 0\n"
              "usemtl stone\n"
              "f 7//4 8//5 9//6\n"
              "o door\n"
              "v 0 0 0 1 1 1\n"
              "v 1 0 0 1 1 1\n"
              "v 1 2 0 1 1 1\n"
              "v 0 2 0 1 1 1\n"
              "vt 0 0\n"
              "vt 1 0\n"
              "vt 1 1\n"
              "vt 0 1\n"
              "usemtl wood\n"
              "f 10/4 11/5 12/6\n"
              "f 10/4 12/6 13/7\n");

    // Under exact, positions, uvs and sway are written so that they read back to the same float,
    // and nonzero whole numbers gain ".0" while zero stays "0". Normals and colours look the same
    // as under decimals. An empty header adds no lines.
    EXPECT_EQ(OBJWriter::write(sampleModel(), {}, Precision::exact()), "v 0 0 0 0 0 0\n"
                                                                       "v 1.2345 0 -4e-05 1 1 1\n"
                                                                       "v 0 1.0 0 0.7354 0.7354 0.7354\n"
                                                                       "f 1 2 3\n"
                                                                       "o lid\n"
                                                                       "# pivot 0 1.25 0\n"
                                                                       "v 0 0 0 1 1 1\n"
                                                                       "v 1.0 0 0 1 1 1\n"
                                                                       "v 0 0 1.0 1 1 1\n"
                                                                       "vt 0.333333 0 0\n"
                                                                       "vt 1.0 0.5 0.25\n"
                                                                       "vt 0 1.0 1.0\n"
                                                                       "vn 0 0.70711 0.70711\n"
                                                                       "vn 0 1 0\n"
                                                                       "vn 0 0 -1\n"
                                                                       "usemtl wood\n"
                                                                       "f 4/1/1 5/2/2 6/3/3\n"
                                                                       "v 2.0 0 0 1 1 1\n"
                                                                       "v 3.0 0 0 1 1 1\n"
                                                                       "v 2.0 0 1.0 1 1 1\n"
                                                                       "vn 0 1 0\n"
                                                                       "vn 0 1 0\n"
                                                                       "vn 0 1 0\n"
                                                                       "usemtl stone\n"
                                                                       "f 7//4 8//5 9//6\n"
                                                                       "o door\n"
                                                                       "v 0 0 0 1 1 1\n"
                                                                       "v 1.0 0 0 1 1 1\n"
                                                                       "v 1.0 2.0 0 1 1 1\n"
                                                                       "v 0 2.0 0 1 1 1\n"
                                                                       "vt 0 0\n"
                                                                       "vt 1.0 0\n"
                                                                       "vt 1.0 1.0\n"
                                                                       "vt 0 1.0\n"
                                                                       "usemtl wood\n"
                                                                       "f 10/4 11/5 12/6\n"
                                                                       "f 10/4 12/6 13/7\n");

    // Without vertex colours no "v" line carries one.
    OBJModel bare = sampleModel();
    // This is the sample's only mesh with colours, so clearing it also removes the white filled in
    // elsewhere. The 27 characters compared are the first three lines, 8 + 11 + 8.
    bare.parts[0].meshes[0].colors.clear();
    EXPECT_EQ(OBJWriter::write(bare, {}, Precision::decimals(2)).substr(0, 27),
              "v 0 0 0\nv 1.23 0 0\nv 0 1 0\n");
}

TEST(OBJWriter, SampleReadsBackWithoutUnnamedPivotAndOpening) {
    const OBJModel written = sampleModel();
    // Exact precision lets the positions and sway below be compared with == and not within a
    // tolerance.
    const OBJModel read = OBJModel::read(OBJWriter::write(written, {"x"}, Precision::exact()));
    // ASSERT, because the lines below index parts 0 to 2.
    ASSERT_EQ(read.parts.size(), 3u);
    EXPECT_EQ(read.parts[0].name, std::nullopt);
    EXPECT_EQ(read.parts[0].pivot, (Vec3{0, 0, 0}));
    EXPECT_EQ(read.parts[1].name, "lid");
    EXPECT_EQ(read.parts[1].pivot, (Vec3{0, 1.25f, 0}));
    EXPECT_EQ(read.parts[1].opens, std::nullopt);
    EXPECT_EQ(read.parts[2].name, "door");
    // Materials come in order of first use without repeats; the empty name stands for the first
    // mesh, which had no "usemtl".
    EXPECT_EQ(read.materials(), (std::vector<std::string>{"", "wood", "stone"}));
    EXPECT_EQ(read.parts[1].meshes[0].sway, written.parts[1].meshes[0].sway);
    EXPECT_TRUE(read.parts[1].meshes[1].uvs.empty());
    EXPECT_TRUE(read.parts[1].meshes[1].normalsFromFile);
    // Without "vn" lines the reader marks the normals as not from the file, so the flag survives
    // although the normals themselves were never written.
    EXPECT_FALSE(read.parts[2].meshes[0].normalsFromFile);
    for (std::size_t p = 0; p < 3; ++p) {
        for (std::size_t m = 0; m < read.parts[p].meshes.size(); ++m) {
            EXPECT_EQ(read.parts[p].meshes[m].positions, written.parts[p].meshes[m].positions);
            // Indices come back unchanged because the sample numbers its vertices in the order the
            // faces first use them; the door's 0, 1, 2, 0, 2, 3 meets them as 0, 1, 2, 3.
            EXPECT_EQ(read.parts[p].meshes[m].indices, written.parts[p].meshes[m].indices);
        }
    }
}

// A model as our reader would give it: the first part maybe unnamed, the empty material only
// before any other, distinct materials within a part, vertices numbered by first use and all
// used, colours on every mesh or none, sway on every mesh with uvs or none.
OBJModel randomModel(std::uint32_t seed, float reach) {
    // One generator feeds every draw, so a seed fixes the whole model, and an added or moved draw
    // changes what follows it. The standard fixes mt19937's sequence but not how the distributions
    // use it, so a seed may give another model under another standard library.
    std::mt19937 rng(seed);
    const auto chance = [&](double p) { return std::bernoulli_distribution(p)(rng); };
    const auto between = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::uniform_real_distribution<float> coordinate(-reach, reach);
    std::uniform_real_distribution<float> unit(0, 1);
    // About one number in ten is a zero, half of those negative. The two zeros compare equal, so
    // losing the sign does not fail a read back.
    const auto number = [&] {
        if (chance(0.1)) return chance(0.5) ? 0.0f : -0.0f;
        return coordinate(rng);
    };
    // Colours and sway are decided once for the model. If only some meshes had colours, the writer
    // would fill in white for the others and they would read back with colours they never had.
    const bool colours = chance(0.5);
    const bool sway = chance(0.5);
    const std::vector<std::string> names{"wood", "stone", "glass", "metal.2", "kit-red"};

    OBJModel model;
    const int parts = between(1, 4);
    for (int p = 0; p < parts; ++p) {
        Part& part = model.parts.emplace_back();
        // Only the first part may go unnamed, as a later one needs its "o" line to begin. Pivots
        // are drawn for named parts only, since an unnamed part's is not written.
        if (p > 0 || chance(0.5)) {
            part.name = "part-" + std::to_string(p);
            if (chance(0.7)) part.pivot = {number(), number(), number()};
        }
        std::vector<std::string> materials;
        // The empty material writes no "usemtl", and in OBJ a material stays in force until the
        // next one. Anywhere but at the very start, such a mesh would take on the material before
        // it.
        if (p == 0 && chance(0.5)) materials.push_back("");
        for (const std::string& name : names)
            if (chance(0.4)) materials.push_back(name);
        // A part needs at least one mesh to show up in the faces; the range 0 to 4 matches the
        // five names.
        if (materials.empty()) materials.push_back(names[static_cast<std::size_t>(between(0, 4))]);
        for (const std::string& material : materials) {
            Mesh& mesh = part.meshes.emplace_back();
            mesh.material = material;
            const int vertices = between(3, 40);
            // The lower bound is vertices / 3 rounded up, so there are at least as many corners as
            // vertices: 7 vertices need 3 triangles, 9 corners.
            const int triangles = between((vertices + 2) / 3, vertices * 2);
            std::uint32_t next = 0;
            const auto slots = static_cast<std::uint32_t>(3 * triangles);
            for (std::uint32_t slot = 0; slot < slots; ++slot) {
                // A corner takes a new vertex when there is none yet, when the corners left only
                // just cover the unused vertices, or on a coin toss. With 4 vertices and 6
                // corners, losing the toss at corners 1 and 2 leaves 3 corners for 3 vertices, and
                // the rest are forced. So next ends equal to vertices, and new numbers appear in
                // rising order. The first test keeps the unsigned vertices - next from wrapping,
                // and next == 0 keeps next - 1 from doing so.
                const bool fresh = next < static_cast<std::uint32_t>(vertices) &&
                                   (next == 0 || slots - slot <= vertices - next || chance(0.5));
                mesh.indices.push_back(
                    fresh ? next++ : std::uniform_int_distribution<std::uint32_t>(0, next - 1)(rng));
            }
            for (std::uint32_t v = 0; v < next; ++v) {
                mesh.positions.push_back({number(), number(), number()});
                if (colours) mesh.colors.push_back({unit(rng), unit(rng), unit(rng)});
            }
            if (chance(0.6)) {
                for (std::uint32_t v = 0; v < next; ++v) {
                    // Dividing by reach brings uvs into -1 to 1, where a fixed tolerance fits
                    // whatever the reach.
                    mesh.uvs.push_back({number() / reach, number() / reach});
                    // Sway is drawn only beside a uv, because it has no line of its own.
                    if (sway) mesh.sway.push_back(unit(rng));
                }
            }
            mesh.normalsFromFile = chance(0.6);
            for (std::uint32_t v = 0; v < next; ++v) {
                // Adding twice the reach puts z at reach or above, so the length is never near
                // zero and the division is sound.
                Vec3 n{coordinate(rng), coordinate(rng), coordinate(rng) + reach * 2};
                const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
                mesh.normals.push_back({n.x / length, n.y / length, n.z / length});
            }
        }
    }
    return model;
}

void expectNear(Vec3 a, Vec3 b, float within, const std::string& where) {
    EXPECT_NEAR(a.x, b.x, within) << where;
    EXPECT_NEAR(a.y, b.y, within) << where;
    EXPECT_NEAR(a.z, b.z, within) << where;
}

// What read(write(model)) must give; `within` is 0 under exact.
void expectReadsBack(const OBJModel& model, Precision precision, float within) {
    const std::string text = OBJWriter::write(model, {"seeded"}, precision);
    const OBJModel read = OBJModel::read(text);
    // The size checks are ASSERTs because the loops index both sides. A failed one leaves only
    // this function; the caller goes on with the next precision.
    ASSERT_EQ(read.parts.size(), model.parts.size());
    EXPECT_EQ(read.materials(), model.materials());
    for (std::size_t p = 0; p < model.parts.size(); ++p) {
        const Part& want = model.parts[p];
        const Part& got = read.parts[p];
        EXPECT_EQ(got.name, want.name);
        // For an unnamed part the expected pivot is the origin, whatever the model held.
        expectNear(got.pivot, want.name ? want.pivot : Vec3{}, within, "pivot");
        ASSERT_EQ(got.meshes.size(), want.meshes.size());
        for (std::size_t m = 0; m < want.meshes.size(); ++m) {
            const Mesh& w = want.meshes[m];
            const Mesh& g = got.meshes[m];
            const std::string where = "part " + std::to_string(p) + " mesh " + std::to_string(m);
            EXPECT_EQ(g.material, w.material) << where;
            EXPECT_EQ(g.indices, w.indices) << where;
            ASSERT_EQ(g.positions.size(), w.positions.size()) << where;
            if (within == 0) {
                EXPECT_EQ(g.positions, w.positions) << where;
            }
            for (std::size_t i = 0; i < w.positions.size(); ++i)
                expectNear(g.positions[i], w.positions[i], within, where);
            ASSERT_EQ(g.colors.size(), w.colors.size()) << where;
            // Colours have 4 decimals under either precision, so even exact needs a tolerance.
            // Half a step is 0.00005 in sRGB, and the curve back to linear is steepest at 1, about
            // 2.27, giving some 0.000114, within 0.0002.
            for (std::size_t i = 0; i < w.colors.size(); ++i)
                expectNear(g.colors[i], w.colors[i], 2e-4f, where + " colour");
            ASSERT_EQ(g.uvs.size(), w.uvs.size()) << where;
            ASSERT_EQ(g.sway.size(), w.sway.size()) << where;
            // Five decimals are off by at most 0.000005, and the rest is room for float rounding.
            // EXPECT_NEAR accepts a difference equal to its bound, so 0 asks for equal values.
            const float uvWithin = within == 0 ? 0 : 6e-6f;
            for (std::size_t i = 0; i < w.uvs.size(); ++i) {
                EXPECT_NEAR(g.uvs[i].x, w.uvs[i].x, uvWithin) << where;
                EXPECT_NEAR(g.uvs[i].y, w.uvs[i].y, uvWithin) << where;
            }
            for (std::size_t i = 0; i < w.sway.size(); ++i)
                EXPECT_NEAR(g.sway[i], w.sway[i], uvWithin) << where;
            EXPECT_EQ(g.normalsFromFile, w.normalsFromFile) << where;
            // Normals are compared only if they were written; otherwise the reader has no "vn" to
            // take them from. They keep 5 decimals even under exact, hence the tolerance.
            if (w.normalsFromFile)
                for (std::size_t i = 0; i < w.normals.size(); ++i)
                    expectNear(g.normals[i], w.normals[i], 2e-5f, where + " normal");
        }
    }
}

TEST(OBJWriter, SeededModelsReadBack) {
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        // The failing line lies in the shared helper, so the trace is what names the seed.
        SCOPED_TRACE("seed " + std::to_string(seed));
        const OBJModel model = randomModel(seed, 1000);
        expectReadsBack(model, Precision::exact(), 0);
        // The tolerance is one whole step, twice the rounding error, because reading into a float
        // adds its own: near 1000 floats lie about 0.00006 apart, which matters at 4 places. With
        // 0 places, 1.2 and 1.4 both become 1, and the indices must still match, so equal
        // positions may not be merged.
        for (const int n : {0, 1, 2, 4})
            expectReadsBack(model, Precision::decimals(n), static_cast<float>(std::pow(10.0, -n)));
    }
}

TEST(OBJWriter, TextDoesNotFollowTheLocale) {
    const OBJModel model = randomModel(7, 1000);
    // The reference texts are made before the locale changes. German writes a decimal comma, which
    // locale-dependent C formatting such as printf would put into the file.
    const std::string exact = OBJWriter::write(model, {}, Precision::exact());
    const std::string fixed = OBJWriter::write(model, {}, Precision::decimals(3));
    // Copied into a string, because a later setlocale call may overwrite or invalidate the
    // returned pointer.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // A failed setlocale returns null and leaves the locale as it was, so skipping here needs no
    // restoring.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
    const std::string exactThere = OBJWriter::write(model, {}, Precision::exact());
    const std::string fixedThere = OBJWriter::write(model, {}, Precision::decimals(3));
    // The locale belongs to the whole process, so it is put back before anything is checked and
    // later tests do not inherit it.
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(exactThere, exact);
    EXPECT_EQ(fixedThere, fixed);
    // Without a decimal point in the text, the comparisons above would prove nothing.
    EXPECT_NE(exact.find('.'), std::string::npos);
}

// tinyobjloader counts in our files what we wrote: triangles, and "v", "vt" and "vn" statements.
TEST(OBJWriter, TinyObjLoaderCountsWhatWasWritten) {
    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "no python3";
    rovantest::TempDir dir;
    const std::string script = rovantest::sourceDir() + "/tests/RovanCore/Models/obj_fixtures.py";
    for (std::uint32_t seed = 100; seed < 106; ++seed) {
        const OBJModel model = randomModel(seed, 50);
        // Odd seeds use exact and even ones 4 places, three of each.
        const Precision precision = seed % 2 ? Precision::exact() : Precision::decimals(4);
        const auto file = dir.path / ("seed" + std::to_string(seed) + ".obj");
        // The unnamed stream closes at the end of this statement, so the file is complete before
        // the script opens it. Binary mode keeps the line ends as written.
        std::ofstream(file, std::ios::binary) << OBJWriter::write(model, {"seeded"}, precision);
        std::size_t v = 0, vt = 0, vn = 0;
        for (const Part& part : model.parts) {
            for (const Mesh& mesh : part.meshes) {
                v += mesh.positions.size();
                // The same conditions the writer follows: uvs count only with one per vertex,
                // normals only when they came from a file.
                if (mesh.uvs.size() == mesh.positions.size()) vt += mesh.uvs.size();
                if (mesh.normalsFromFile) vn += mesh.normals.size();
            }
        }
        const auto measured =
            rovantest::runWithInput(rovantest::python + " " + script + " measure " + file.string(), "");
        ASSERT_TRUE(measured) << "tinyobjloader failed on seed " << seed;
        std::istringstream lines(*measured);
        std::string key, value;
        std::size_t keys = 0;
        while (lines >> key) {
            // The rest of the line keeps its leading space, which stoul skips. The conversion
            // waits in a lambda, so a value under some other key is never parsed as a number.
            std::getline(lines, value);
            const auto count = [&] { return std::stoul(value); };
            if (key == "triangles") {
                EXPECT_EQ(count(), model.triangles()) << seed;
            }
            if (key == "v") {
                EXPECT_EQ(count(), v) << seed;
            }
            if (key == "vt") {
                EXPECT_EQ(count(), vt) << seed;
            }
            if (key == "vn") {
                EXPECT_EQ(count(), vn) << seed;
            }
            keys += key == "triangles" || key == "v" || key == "vt" || key == "vn";
        }
        // A missing key would skip its comparison unnoticed, so the four must have been seen, once
        // each.
        EXPECT_EQ(keys, 4u) << seed;
    }
}

// A header text is one comment line whatever it holds: a line break, a carriage return or another
// control character would end the comment and make the rest a statement.
TEST(OBJWriter, HeaderTextsStayComments) {
    // The explicit length 11 carries the text past its embedded nul, where a plain C string would
    // end. The last text has the Unicode line separator and next-line characters, which take
    // several bytes in UTF-8 but are expected to become one space each.
    const std::vector<std::string> header{"made by x\nf 1 2 3", "carriage\rv 9 9 9",
                                          std::string("nul\0esc\x1b[2J", 11), "next\u2028line\u0085here"};
    const OBJModel model = sampleModel();
    const std::string text = OBJWriter::write(model, header, Precision::exact());
    // The closing "v " shows that the four texts gave exactly four lines and the model starts
    // right after them.
    EXPECT_TRUE(text.starts_with("# made by x f 1 2 3\n"
                                 "# carriage v 9 9 9\n"
                                 "# nul esc [2J\n"
                                 "# next line here\n"
                                 "v "))
        << text;
    // The sample has 1 + 1 + 1 + 2 = 5 triangles; a face escaping from the first header text would
    // not leave that count intact.
    EXPECT_EQ(OBJModel::read(text).triangles(), model.triangles());

    // The checks above need no Python and have already run when the test is skipped here.
    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "no python3";
    rovantest::TempDir dir;
    const auto file = dir.path / "header.obj";
    std::ofstream(file, std::ios::binary) << text;
    const auto counts =
        rovantest::pythonVectors("tests/RovanCore/Models/obj_fixtures.py", "measure " + file.string());
    // Checked first because at() throws on a missing key.
    ASSERT_TRUE(counts.contains("triangles")) << "tinyobjloader failed";
    std::size_t positions = 0;
    for (const Part& part : model.parts)
        for (const Mesh& mesh : part.meshes)
            positions += mesh.positions.size();
    EXPECT_EQ(std::stoul(counts.at("triangles")), model.triangles());
    // The sample has 3 + 3 + 3 + 4 = 13 positions; an escaped "v 9 9 9" would make it 14.
    EXPECT_EQ(std::stoul(counts.at("v")), positions);
}

} // namespace
