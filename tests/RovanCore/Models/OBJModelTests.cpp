// The model file reader: every refusal with its line and message, how statements become parts,
// meshes, vertices, colours, normals and sway, and the fixtures of obj_fixtures.py against what
// tinyobjloader and `assimp info` read from the same files.
#include "RovanCore/Models/OBJModel.hpp"
#include "tests/Common/FileText.hpp"
#include "tests/Common/SourceDir.hpp"
#include "tests/Common/Subprocess.hpp"
#include "tests/Common/TempDir.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace rovancore;

namespace {

using Vec3 = OBJModel::Vec3;
using Way = OBJModel::Opening::Way;

// "ok", or the error's description.
std::string outcome(std::string_view text, const OBJLimits& limits = OBJLimits::model) {
    try {
        OBJModel::read(text, limits);
        return "ok";
    } catch (const OBJError& error) {
        return error.description();
    }
}

const std::string quad = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";

std::string repeat(const std::string& line, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += line;
    return out;
}

// `count` statements "<keyword> <prefix><i>", numbered from 0.
std::string numbered(const std::string& keyword, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += keyword + " n" + std::to_string(i) + "\n";
    return out;
}

// A face of `n` corners all naming vertex 1.
std::string faceOf(std::size_t n) {
    return "f" + repeat(" 1", n) + "\n";
}

// A readable model padded with comment lines to exactly `bytes`.
std::string paddedTo(std::size_t bytes) {
    // The model itself takes 40 bytes, and `bytes` must be at least that or the last subtraction
    // wraps round. Each filler line is 4,002 bytes and the closing run of # at most 4,001, both
    // under the 4,096 allowed in a line, so only the file's size is being tried.
    std::string out = quad + "f 1 2 3\n";
    const std::string filler = "#" + std::string(4000, 'x') + "\n";
    while (out.size() + filler.size() <= bytes)
        out += filler;
    out += std::string(bytes - out.size(), '#');
    return out;
}

void expectNear(Vec3 got, Vec3 want, float tolerance = 1e-6f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

} // namespace

// Where a row holds two faults, it pins which test runs first. Numbers are taken left to right,
// each held to its range before the next is read: "v 0 200000 1e39" reports the distance and "v 0
// 0 0 2 x 0" the colour 2. A count limit comes before the numbers, so "v x 0 0" as a third vertex
// is one too many. Neither "V" nor a v behind a byte order mark makes a vertex, so the face after
// it finds none.
TEST(OBJModel, Refusals) {
    // The rows for vt and vn use this too: texture coordinates and normals are held to the same
    // limit as vertices.
    OBJLimits two;
    two.vertices = 2;
    OBJLimits twoTriangles;
    twoTriangles.triangles = 2;
    // 41 characters for a plain zero: refused for its length, and quoted in the message only up to
    // its 40th character.
    const std::string n41 = "0." + std::string(39, '0');
    // A vertex number has at most ten characters, sign included: 9999999999 is read and found
    // missing, -9999999999 is no number. 4294967297 is 2^32 + 1 and would become a valid 1 if cut
    // to 32 bits. Counting corners stops at 64, which is what a face of 70 reports. The unnamed
    // first part counts towards the 1,024, so the 1,024th "o" is one too many.
    const struct {
        // A std::string, so that a row can carry a zero byte by giving its length.
        std::string text;
        std::string want;
        OBJLimits limits = OBJLimits::model;
    } cases[] = {
        // Whole-file faults name no line.
        {"", "the model has no faces"},
        {"# only a comment\n\n", "the model has no faces"},
        {quad + "usemtl a\no b\n", "the model has no faces"},
        {std::string(16'777'217, '#'), "the file is 16777217 bytes; a model may be 16777216"},
        {quad + "#" + std::string(4'096, 'x') + "\r\nf 1 2 3\n",
         "line 5: the line is longer than 4096 bytes"},
        // Statements, each in the order its tests run.
        {"V 1 2 3\nf 1 2 3\n", "line 2: vertex 1 doesn't exist (there are 0 so far)"},
        {"\xEF\xBB\xBFv 1 2 3\nf 1 2 3\n", "line 2: vertex 1 doesn't exist (there are 0 so far)"},
        {"v 0 0 0 1 1\n", "line 1: v takes x y z, or x y z r g b"},
        {"v 0 0\n", "line 1: v takes x y z, or x y z r g b"},
        {"v 0 0 0\nv 0 0 0\nv x 0 0\n", "line 3: more than 2 vertices", two},
        {"v 0 0 0 1.002 0 0\n", "line 1: vertex colours are 0–1 (sRGB), not 1.002"},
        {"v 0 0 0 0 -0.002 2\n", "line 1: vertex colours are 0–1 (sRGB), not -0.002"},
        {"v 0 0 0 2 x 0\n", "line 1: vertex colours are 0–1 (sRGB), not 2.0"},
        {"vt 0\n", "line 1: vt takes u v, or u v w"},
        {"vt 0 0 0 0\n", "line 1: vt takes u v, or u v w"},
        {"vt 0 0\nvt 0 0\nvt 0 0\n", "line 3: more than 2 texture coordinates", two},
        {"vt 0 0 1.5\n", "line 1: a texture coordinate's third number (how much it sways) is 0–1, not 1.5"},
        {"vn 0 1\n", "line 1: vn takes x y z"},
        {"vn 0 1 0\nvn 0 1 0\nvn 0 1 0\n", "line 3: more than 2 normals", two},
        // Numbers and coordinates.
        {"v 1e39 0 0\n", "line 1: \"1e39\" isn't a number"},
        {"v 0 200000 1e39\n", "line 1: 200000.0 is further than 100000 m from the origin"},
        {"v 100000.01 0 0\n", "line 1: 100000.01 is further than 100000 m from the origin"},
        {"v 0 -100001 0\n", "line 1: -100001.0 is further than 100000 m from the origin"},
        {"v nan 0 0\n", "line 1: \"nan\" isn't a number"},
        {"v 1e 0 0\n", "line 1: \"1e\" isn't a number"},
        {"v 1.2.3 0 0\n", "line 1: \"1.2.3\" isn't a number"},
        {"v 0x10 0 0\n", "line 1: \"0x10\" isn't a number"},
        {"v . 0 0\n", "line 1: \".\" isn't a number"},
        {"v +-1 0 0\n", "line 1: \"+-1\" isn't a number"},
        {"v 1e+ 0 0\n", "line 1: \"1e+\" isn't a number"},
        {"v " + n41 + " 0 0\n", "line 1: \"" + n41.substr(0, 40) + "\" isn't a number"},
        {"v 0 0 0\r\r\n", "line 1: \"0\\r\" isn't a number"}, // only the CR before the LF goes
        // A quoted word's control characters come out escaped, so none reaches whoever shows them.
        {std::string("v 1\0\x1b[2J 0 0\n", 13), "line 1: \"1\\u{0000}\\u{001B}[2J\" isn't a number"},
        {quad + "f 1 2\x7f 3\n", "line 5: \"2\\u{007F}\" isn't a vertex number"},
        // Faces, corners and indexes.
        {quad + "f 1 2\n", "line 5: a face has 3 to 8 corners, not 2"},
        {quad + faceOf(9), "line 5: a face has 3 to 8 corners, not 9"},
        {quad + faceOf(70), "line 5: a face has 3 to 8 corners, not 64"},
        {quad + "f 1// 2// 3//\n", "line 5: a corner is v, v/vt, v//vn or v/vt/vn"},
        {quad + "f 1 2 1/1/1/1\n", "line 5: a corner is v, v/vt, v//vn or v/vt/vn"},
        {quad + "f /1 2 3\n", "line 5: a corner is v, v/vt, v//vn or v/vt/vn"},
        {quad + "f 1/1/ 2 3\n", "line 5: a corner is v, v/vt, v//vn or v/vt/vn"},
        {quad + "f 1 2 5\nv 0 0 1\n", "line 5: vertex 5 doesn't exist (there are 4 so far)"},
        {quad + "f 0 1 2\n", "line 5: vertex 0 doesn't exist (there are 4 so far)"},
        {quad + "f -5 1 2\n", "line 5: vertex -5 doesn't exist (there are 4 so far)"},
        {quad + "f 1.0 2 3\n", "line 5: \"1.0\" isn't a vertex number"},
        {quad + "f 9999999999 2 3\n", "line 5: vertex 9999999999 doesn't exist (there are 4 so far)"},
        {quad + "f -9999999999 2 3\n", "line 5: \"-9999999999\" isn't a vertex number"},
        {quad + "f 12345678901 2 3\n", "line 5: \"12345678901\" isn't a vertex number"},
        {quad + "f +4294967297 2 3\n", "line 5: \"+4294967297\" isn't a vertex number"},
        {quad + "f 4294967297 2 3\n", "line 5: vertex 4294967297 doesn't exist (there are 4 so far)"},
        {quad + "f - 2 3\n", "line 5: \"-\" isn't a vertex number"},
        {quad + "f 1/x12345678901234567890 2 3\n",
         "line 5: \"x123456789012345\" isn't a texture coordinate number"},
        {quad + "f 1/1 2 3\n", "line 5: texture coordinate 1 doesn't exist (there are 0 so far)"},
        {quad + "vn 0 0 1\nf 1//1 2//-2 3\n", "line 6: normal -2 doesn't exist (there are 1 so far)"},
        {quad + "f 1/2/1 2 3\n",
         "line 5: texture coordinate 2 doesn't exist (there are 0 so far)"}, // vt before vn
        {quad + "f 1 2 3 4\nf 1 2 3\n", "line 6: more than 2 triangles", twoTriangles},
        // Names, materials and parts.
        {"usemtl a b\n", "line 1: usemtl takes one name: 1–64 of A–Z a–z 0–9 _ - ."},
        {"usemtl\n", "line 1: usemtl takes one name: 1–64 of A–Z a–z 0–9 _ - ."},
        {"usemtl a/b\n", "line 1: usemtl takes one name: 1–64 of A–Z a–z 0–9 _ - ."},
        {"usemtl " + std::string(65, 'a') + "\n", "line 1: usemtl takes one name: 1–64 of A–Z a–z 0–9 _ - ."},
        {numbered("usemtl", 257), "line 257: more than 256 materials"},
        {"o door hinge\n", "line 1: o takes one name: 1–64 of A–Z a–z 0–9 _ - ."},
        {"o dör\n", "line 1: o takes one name: 1–64 of A–Z a–z 0–9 _ - ."},
        {numbered("o", 1'024), "line 1024: more than 1024 parts"},
        // Part comments.
        {"o door\n# pivot 0 1\n", "line 2: # pivot takes x y z"},
        {"o door\n# pivot 0 1 2 3\n", "line 2: # pivot takes x y z"},
        {"o door\n# pivot 0 1 100001\n", "line 2: 100001.0 is further than 100000 m from the origin"},
        {"o door\n# opens spin 10\n",
         "line 2: # opens takes up, down, left, right or turn, how far (metres, or "
         "degrees for turn), and optionally how near a rider comes (metres)"},
        {"o door\n# opens up\n", "line 2: # opens takes up, down, left, right or turn, how far (metres, or "
                                 "degrees for turn), and optionally how near a rider comes (metres)"},
        {"o door\n# opens up 1 2 3\n",
         "line 2: # opens takes up, down, left, right or turn, how far (metres, "
         "or degrees for turn), and optionally how near a rider comes (metres)"},
        {"o door\n# opens up x\n", "line 2: \"x\" isn't a number"},
        {"o door\n# opens up 0\n", "line 2: a door slides 0–50 m"},
        {"o door\n# opens down 50.5\n", "line 2: a door slides 0–50 m"},
        {"o door\n# opens turn 361\n", "line 2: a door turns at most 360 degrees"},
        {"o door\n# opens turn -360.5\n", "line 2: a door turns at most 360 degrees"},
        {"o door\n\n# opens left 1 1.9\n", "line 3: a door opens for riders within 2–200 m"},
        {"o door\n# opens left 1 201\n", "line 2: a door opens for riders within 2–200 m"},
    };
    // One text is over 16 million bytes long, so a failure shows only the first 80.
    for (const auto& c : cases)
        EXPECT_EQ(outcome(c.text, c.limits), c.want) << c.text.substr(0, 80);
}

TEST(OBJModel, SizesAtTheirLimits) {
    EXPECT_EQ(outcome(paddedTo(16'777'216)), "ok");
    // The # and 4,095 x's make 4,096 bytes. The line's ending isn't counted, be it CR LF, a lone
    // CR at the end of the file or nothing at all.
    const std::string line4096 = "#" + std::string(4'095, 'x');
    EXPECT_EQ(outcome(quad + line4096 + "\r\nf 1 2 3\n"), "ok");
    EXPECT_EQ(outcome(quad + "f 1 2 3\n" + line4096), "ok");
    EXPECT_EQ(outcome(quad + "f 1 2 3\n" + line4096 + "\r"), "ok"); // a CR at the very end is dropped
    // All 256 names are taken before n0 comes back; a name already seen is no new material, so the
    // 257th usemtl passes.
    EXPECT_EQ(outcome(numbered("usemtl", 256) + quad + "usemtl n0\nf 1 2 3\n"), "ok");
    // 1,023 named parts and the unnamed first one make 1,024, even though the named ones have no
    // faces and are dropped from the model.
    EXPECT_EQ(outcome(quad + "f 1 2 3\n" + numbered("o", 1'023)), "ok");
    OBJLimits few;
    few.triangles = 2;
    EXPECT_EQ(outcome(quad + "f 1 2 3 4\n", few), "ok");
    EXPECT_EQ(outcome(quad + "f 1 2 3 4\n", OBJLimits::far), "ok");
}

TEST(OBJModel, Numbers) {
    // 1e-50 is too small for a float and becomes 0, whereas 1e39 is refused as too large. Near
    // 100000 floats are 1/128 apart, so 100000.003 rounds to 100000 and passes, while the refused
    // 100000.01 rounds to 100000.0078125.
    const struct {
        const char* word;
        float value;
    } cases[] = {
        {"1e3", 1000},
        {".5", 0.5f},
        {"2.", 2},
        {"+4", 4},
        {"-0.25", -0.25f},
        {"1e-50", 0},
        {"-1e-50", 0},
        {"1E+2", 100},
        {"1e-45", 1.4e-45f},
        {"0.1", 0.1f},
        {"00001", 1},
        {"100000.003", 100000}, // rounded first, then held to the limit
        {"0.000000000000000000000000000000000001", 1e-36f},
    };
    for (const auto& c : cases) {
        // One vertex used three times is enough of a face to bring the position into a mesh.
        // Values are compared exactly, but -0 equals 0, so the sign of a zero needs its own check
        // after the loop.
        const OBJModel model = OBJModel::read("v " + std::string(c.word) + " 0 0\nf 1 1 1\n");
        EXPECT_EQ(model.parts[0].meshes[0].positions[0].x, c.value) << c.word;
    }
    // The sign of a zero that underflowed is kept.
    EXPECT_TRUE(std::signbit(OBJModel::read("v -1e-50 0 0\nf 1 1 1\n").parts[0].meshes[0].positions[0].x));
}

TEST(OBJModel, LinesAndWarnings) {
    const OBJModel lf = OBJModel::read(quad + "f 1 2 3\n");
    std::string crlf = quad + "f 1 2 3";
    // Inserting the CR pushes the LF to at + 1, so the search resumes at at + 2; from at + 1 it
    // would find the same LF for ever.
    for (std::size_t at = crlf.find('\n'); at != std::string::npos; at = crlf.find('\n', at + 2))
        crlf.insert(at, "\r");
    EXPECT_EQ(OBJModel::read(crlf), lf);
    EXPECT_EQ(OBJModel::read("  \tv 0 0 0 # a corner\nv\t1 0 0\nv 1   1 0\nv 0 1 0\nf 1 2 3"), lf);

    // g, s and mtllib are passed over without a warning, and V is warned of once though it comes
    // twice.
    std::string keywords = "g x\ns 1\nmtllib a.mtl\nV 1 2 3\nV 1\n";
    for (int i = 0; i < 20; ++i)
        keywords += "k" + std::to_string(i) + " 1\n";
    keywords += "abcdefghijklmnopqrst 1\n\xEF\xBB\xBFv 1 2 3\n";
    const OBJModel warned = OBJModel::read(keywords + quad + "f 1 2 3\n");
    // The list stops at 16, in order of first appearance: V and then k0 to k14. The other ignored
    // keywords leave no trace.
    ASSERT_EQ(warned.warnings.size(), 16u);
    EXPECT_EQ(warned.warnings[0], "\"V\" lines were ignored");
    EXPECT_EQ(warned.warnings[1], "\"k0\" lines were ignored");
    EXPECT_EQ(warned.warnings[15], "\"k14\" lines were ignored");

    // Read on their own, the two keywords that fell past the cap do show: 20 letters are cut to
    // 16, and a byte order mark stays part of the word, so the v behind it isn't recognised.
    const OBJModel cut = OBJModel::read("abcdefghijklmnopqrst 1\n\xEF\xBB\xBFv 1 2 3\n" + quad + "f 1 2 3\n");
    EXPECT_EQ(cut.warnings, (std::vector<std::string>{"\"abcdefghijklmnop\" lines were ignored",
                                                      "\"\xEF\xBB\xBFv\" lines were ignored"}));
    EXPECT_EQ(cut.parts[0].meshes[0].positions[0], (Vec3{0, 0, 0})); // the marked line is no position
    // Control characters in a keyword are escaped as they are in the words an error quotes.
    EXPECT_EQ(OBJModel::read("\x1b]0;x\x07 1\n" + quad + "f 1 2 3\n").warnings,
              (std::vector<std::string>{"\"\\u{001B}]0;x\\u{0007}\" lines were ignored"}));
}

TEST(OBJModel, FacesBecomeFansOfMergedCorners) {
    const OBJModel fan = OBJModel::read(quad + "f 1 2 3 4\n");
    ASSERT_EQ(fan.parts.size(), 1u);
    const OBJModel::Mesh& mesh = fan.parts[0].meshes[0];
    EXPECT_EQ(mesh.material, "");
    // Each triangle starts at the first corner: 1 2 3 4 gives (1, 2, 3) and (1, 3, 4), counted
    // from 0 in the indices. A face of n corners makes n - 2 triangles, so the eight corners below
    // make 6.
    EXPECT_EQ(mesh.indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(mesh.positions.size(), 4u);
    EXPECT_EQ(fan.triangles(), 2u);
    EXPECT_EQ(OBJModel::read(quad + "f 1/ 2/ 3/\n"), OBJModel::read(quad + "f 1 2 3\n"));
    // Negative numbers count back from the latest vertex: with four read, -1 is 4, -2 is 3 and -3
    // is 2.
    EXPECT_EQ(OBJModel::read(quad + "f -1 -2 -3\n"), OBJModel::read(quad + "f 4 3 2\n"));
    EXPECT_EQ(OBJModel::read(quad + "f +1 2 3 4 1 2 3 4\n").triangles(), 6u);

    // One corner used twice is one vertex; one position with two normals is two.
    const OBJModel twoNormals =
        OBJModel::read(quad + "vn 0 0 1\nvn 0 0 -1\nf 1//1 2//1 3//1\nf 1//2 3//2 2//2\nf 1//1 3//1 4//1\n");
    const OBJModel::Mesh& m = twoNormals.parts[0].meshes[0];
    // Three corners with normal 1 and three with normal 2, then 1//1 and 3//1 again, which reuse 0
    // and 2, and 4//1 as the seventh.
    EXPECT_EQ(m.positions.size(), 7u);
    EXPECT_EQ(m.indices, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 0, 2, 6}));
    EXPECT_TRUE(m.normalsFromFile);
    EXPECT_EQ(m.normals[3], (Vec3{0, 0, -1}));
}

TEST(OBJModel, MaterialsAndParts) {
    const OBJModel model =
        OBJModel::read(quad + "f 1 2 3\nusemtl a\nf 1 2 3\nusemtl b\nf 1 3 4\nusemtl a\n"
                              "f 2 3 4\no door\nf 1 2 3\nusemtl c\no lid\nusemtl a\nf 1 2 3\n");
    ASSERT_EQ(model.parts.size(), 3u);
    EXPECT_EQ(model.parts[0].name, std::nullopt);
    // Faces are gathered by material within a part, in order of first use. The second "usemtl a"
    // adds to the mesh the first one began, so a has two triangles and b still comes after it.
    ASSERT_EQ(model.parts[0].meshes.size(), 3u);
    EXPECT_EQ(model.parts[0].meshes[0].material, "");
    EXPECT_EQ(model.parts[0].meshes[1].material, "a");
    EXPECT_EQ(model.parts[0].meshes[1].triangles(), 2u);
    EXPECT_EQ(model.parts[0].meshes[2].material, "b");
    EXPECT_EQ(model.parts[1].name, "door");
    EXPECT_EQ(model.parts[1].meshes[0].material, "a"); // the material carries over an "o"
    EXPECT_EQ(model.parts[2].name, "lid");
    // c was named but replaced by a before any face used it, so it isn't listed. Faces ahead of
    // the first usemtl stand under the empty name.
    EXPECT_EQ(model.materials(), (std::vector<std::string>{"", "a", "b"}));
    EXPECT_EQ(model.triangles(), 6u);
    EXPECT_EQ(model.parts[0].triangles(), 4u);

    // A part without faces is dropped, the unnamed first one included.
    const OBJModel named = OBJModel::read(quad + "o wheel-front\no empty\no wheel-front\nf 1 2 3\n");
    // Repeating a part name is no error: the first wheel-front and empty have no faces and go, and
    // the last one stays.
    ASSERT_EQ(named.parts.size(), 1u);
    EXPECT_EQ(named.parts[0].name, "wheel-front");
}

TEST(OBJModel, PivotsAndOpenings) {
    using Opening = OBJModel::Opening;
    // Where a part comment is repeated the last one wins, even if it opens another way, and a
    // missing rider distance becomes 30. Blank lines and other comments don't end the run. The
    // space after # is optional, but the words are case-sensitive and unknown ones are ignored, so
    // "# Pivot" changes nothing.
    const struct {
        std::string lines;
        Vec3 pivot;
        std::optional<Opening> opens;
    } cases[] = {
        {"o door\n\n# hinge\n# pivot 0 1.2 0\n", {0, 1.2f, 0}, std::nullopt},
        {"o door\ns off\n# pivot 0 1.2 0\n", {0, 0, 0}, std::nullopt}, // any statement ends the run
        {"o door\n# pivot 1 1 1\n# pivot 2 2 2\n", {2, 2, 2}, std::nullopt},
        {"o door\n# opens turn -90\n", {}, Opening{Way::turn, -90, 30}},
        {"o door\n# opens left 50 200\n#pivot 0 0 1\n", {0, 0, 1}, Opening{Way::left, 50, 200}},
        {"o door\n#\topens up 0.5 2 # fast\n", {}, Opening{Way::up, 0.5f, 2}},
        {"o door\n# opens down 1\n# opens turn 360\n", {}, Opening{Way::turn, 360, 30}},
        {"o door\n# swing 1 2 3\n# Pivot 1 2 3\n", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        const OBJModel model = OBJModel::read(quad + c.lines + "f 1 2 3\n");
        ASSERT_EQ(model.parts.size(), 1u) << c.lines;
        EXPECT_EQ(model.parts[0].pivot, c.pivot) << c.lines;
        EXPECT_EQ(model.parts[0].opens, c.opens) << c.lines;
    }
    // Before any "o", and after the run has ended, part comments are plain comments.
    const OBJModel early = OBJModel::read("# pivot 0 x\n" + quad + "o door\nf 1 2 3\n# pivot 0 x\n");
    // "# pivot 0 x" would be refused if it were read as a part comment; here it stands before any
    // part and again after the face, and is skipped both times.
    EXPECT_EQ(early.parts[0].pivot, (Vec3{0, 0, 0}));
    // The pivot moves the part's positions in the bounds.
    const OBJModel moved = OBJModel::read(quad + "f 1 2 3\no door\n# pivot 10 0 -1\nf 1 3 4\n");
    // The door's corners (0, 0, 0), (1, 1, 0) and (0, 1, 0) move to (10, 0, -1), (11, 1, -1) and
    // (10, 1, -1). Together with the unmoved first triangle they span x from 0 to 11 and z from -1
    // to 0.
    EXPECT_EQ(moved.bounds(), (OBJModel::Bounds{{0, 0, -1}, {11, 1, 0}}));
    EXPECT_EQ(OBJModel{}.bounds(), (OBJModel::Bounds{}));
}

TEST(OBJModel, Normals) {
    // Computed from the triangles, weighted by area, where the file names none.
    const OBJModel flat = OBJModel::read(quad + "f 1 2 3 4\n");
    EXPECT_FALSE(flat.parts[0].meshes[0].normalsFromFile);
    for (const Vec3& n : flat.parts[0].meshes[0].normals)
        EXPECT_EQ(n, (Vec3{0, 0, 1}));
    // A bent pair: the shared corner leans to the larger triangle.
    const OBJModel bent = OBJModel::read("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 -3\nf 1 2 3\nf 1 2 4\n");
    // The cross products of the two triangles are (0, 0, 1) and (0, 3, 0). Their lengths are twice
    // the areas, so the plain sum (0, 3, 1) is already weighted; dividing by √10 makes it unit
    // length.
    expectNear(bent.parts[0].meshes[0].normals[0], {0, 3 / std::sqrt(10.0f), 1 / std::sqrt(10.0f)});

    const OBJModel some = OBJModel::read(quad + "vn 3 0 4\nf 1//1 2 3\n");
    const OBJModel::Mesh& mesh = some.parts[0].meshes[0];
    // Corners without a vn make this false even though one corner named its own. That corner still
    // keeps the file's normal, (3, 0, 4) divided by its length 5, and only the other two are
    // computed.
    EXPECT_FALSE(mesh.normalsFromFile);
    EXPECT_EQ(mesh.normals[0], (Vec3{0.6f, 0, 0.8f})); // the file's, made unit length
    EXPECT_EQ(mesh.normals[1], (Vec3{0, 0, 1}));

    // Two corners coincide, so the triangle has no area and gives no direction; the normal falls
    // back on (0, 1, 0).
    EXPECT_EQ(OBJModel::read(quad + "f 1 2 2\n").parts[0].meshes[0].normals[0], (Vec3{0, 1, 0}));
    // A vn with no length, or almost none like the 1e-13 below, also gives (0, 1, 0), and not the
    // (0, 0, 1) that the triangle itself would have.
    EXPECT_EQ(OBJModel::read(quad + "vn 0 0 0\nf 1//1 2//1 3//1\n").parts[0].meshes[0].normals[0],
              (Vec3{0, 1, 0}));
    EXPECT_EQ(OBJModel::read(quad + "vn 0 0 1e-13\nf 1//1 2//1 3//1\n").parts[0].meshes[0].normals[0],
              (Vec3{0, 1, 0}));
}

TEST(OBJModel, ColoursAndTextureCoordinates) {
    const OBJModel model =
        OBJModel::read("v 0 0 0 0.5 0.50196078 1.0005\nv 1 0 0\nv 0 1 0 0 0.04045 -0.0005\n"
                       "vt 0.5 0.5\nvt 1 1 0.25\n"
                       "f 1 2 3\nusemtl grass\nf 1/1 2 3/2\n");
    EXPECT_TRUE(model.hasVertexColours());
    const OBJModel::Mesh& plain = model.parts[0].meshes[0];
    ASSERT_EQ(plain.colors.size(), 3u);
    // Colours are turned from sRGB into linear values: ((0.5 + 0.055) / 1.055)^2.4 is about
    // 0.21404.
    EXPECT_NEAR(plain.colors[0].x, 0.21404f, 1e-5f);
    EXPECT_NEAR(plain.colors[0].y, 0.21586f, 1e-5f); // 128/255
    EXPECT_NEAR(plain.colors[0].z, 1, 1e-6f);        // clamped before the curve
    EXPECT_EQ(plain.colors[1], (Vec3{1, 1, 1}));     // a position without colour is white
    // 0.04045 is the end of the curve's straight piece, where a value is only divided by 12.92.
    // The -0.0005 is within the tolerance and becomes 0, whereas -0.002 is refused.
    EXPECT_EQ(plain.colors[2], (Vec3{0, 0.04045f / 12.92f, 0}));
    EXPECT_TRUE(plain.uvs.empty());
    EXPECT_TRUE(plain.sway.empty());

    const OBJModel::Mesh& grass = model.parts[0].meshes[1];
    // The list runs parallel to the positions, so the corner without a vt still gets an entry, (0,
    // 0). The second number is stored as written: flipped, (1, 1) would be (1, 0).
    EXPECT_EQ(grass.uvs, (std::vector<OBJModel::Vec2>{{0.5f, 0.5f}, {0, 0}, {1, 1}}));
    // Only the second vt carries a weight; a vt without one and a corner without a vt both count
    // as 0.
    EXPECT_EQ(grass.sway, (std::vector<float>{0, 0, 0.25f}));

    // Without a weight in any "vt", no mesh has sway; without a colour, no mesh has colours.
    const OBJModel bare = OBJModel::read(quad + "vt 0 1\nf 1/1 2/1 3/1\n");
    EXPECT_EQ(bare.parts[0].meshes[0].uvs.size(), 3u);
    EXPECT_TRUE(bare.parts[0].meshes[0].sway.empty());
    EXPECT_TRUE(bare.parts[0].meshes[0].colors.empty());
    EXPECT_FALSE(bare.hasVertexColours());
}

TEST(OBJModel, NamesPartsAndErrors) {
    const struct {
        std::string name;
        bool valid;
    } names[] = {
        {"a", true},
        {std::string(64, 'Z'), true},
        {"wheel-front_2.hi", true},
        {"", false},
        {std::string(65, 'a'), false},
        {"a b", false},
        {"dör", false},
        {"a:b", false},
    };
    for (const auto& c : names) {
        EXPECT_EQ(ModelNames::isValid(c.name), c.valid) << c.name;
        // The same bytes go through the overload for raw data, which has to agree, UTF-8 included:
        // the ö of "dör" is two bytes, neither of them allowed.
        const std::span bytes(reinterpret_cast<const std::uint8_t*>(c.name.data()), c.name.size());
        EXPECT_EQ(ModelNames::isValid(bytes), c.valid) << c.name;
    }
    // The count is pinned, so a new moving part means raising it; the eight names below are only a
    // sample.
    EXPECT_EQ(OBJModel::movingParts().size(), 14u);
    for (const char* name :
         {"crank", "wheel-rear", "arm-left", "sails", "propeller", "door", "stage-2", "flag"})
        EXPECT_TRUE(OBJModel::movingParts().contains(name)) << name;
    EXPECT_FALSE(OBJModel::movingParts().contains("wheel"));

    // Each way goes to its raw name and back, so two ways sharing a name would fail.
    for (const Way way : OBJModel::Opening::allWays)
        EXPECT_EQ(openingWayFromRaw(toRaw(way)), way);
    EXPECT_EQ(openingWayFromRaw("Up"), std::nullopt);
    EXPECT_EQ(std::hash<OBJModel::Opening>{}({Way::turn, 90, 30}),
              std::hash<OBJModel::Opening>{}({Way::turn, 90, 30}));

    EXPECT_EQ((OBJError{7, "v takes x y z, or x y z r g b"}).description(),
              "line 7: v takes x y z, or x y z r g b");
    EXPECT_EQ((OBJError{0, "the model has no faces"}).description(), "the model has no faces");
    EXPECT_EQ(OBJLimits::far.triangles, 5'000);
    EXPECT_EQ((OBJLimits{.triangles = 5'000}), OBJLimits::far);
}

// The fixtures against tinyobjloader's reading (triangles, v/vt/vn counts, materials, bounds) and
// assimp's (triangles, material names, bounds).
TEST(OBJModel, FixturesAgreeWithTinyObjLoaderAndAssimp) {
    rovantest::TempDir dir;
    const std::string script = rovantest::sourceDir() + "/tests/RovanCore/Models/obj_fixtures.py";
    // The script's write command gets the directory to fill, and what it prints is taken as the
    // fixtures' names, split at white space.
    const auto listed =
        rovantest::runWithInput(rovantest::python + " " + script + " write " + dir.path.string(), "");
    ASSERT_TRUE(listed) << "obj_fixtures.py failed";
    std::istringstream names(*listed);
    std::string name;
    int seen = 0;
    while (names >> name) {
        ++seen;
        const auto file = dir.path / (name + ".obj");
        const OBJModel model = OBJModel::read(rovantest::fileText(file));
        // The reader stores a position again for each mesh and each different normal or texture
        // coordinate it appears with, so sets are used to count distinct values instead of
        // entries.
        std::set<std::array<float, 3>> positions, normals;
        std::set<std::array<float, 2>> uvs;
        for (const auto& part : model.parts) {
            for (const auto& mesh : part.meshes) {
                for (const Vec3& p : mesh.positions)
                    positions.insert({p.x, p.y, p.z});
                for (const auto& uv : mesh.uvs)
                    uvs.insert({uv.x, uv.y});
                if (mesh.normalsFromFile)
                    for (const Vec3& n : mesh.normals)
                        normals.insert({n.x, n.y, n.z});
            }
        }
        std::string materials;
        for (const std::string& m : model.materials())
            materials += "/" + m;
        const auto bounds = model.bounds();
        const bool pivoted = name == "parts"; // tinyobjloader knows no pivots

        const auto tiny =
            rovantest::runWithInput(rovantest::python + " " + script + " measure " + file.string(), "");
        ASSERT_TRUE(tiny) << name;
        std::istringstream lines(*tiny);
        std::string key, value;
        while (lines >> key) {
            if (key == "materials") {
                // What is left of the line begins with the space after the key, and substr(1)
                // drops it; the check for empty keeps substr from throwing when nothing follows
                // the key.
                std::getline(lines, value);
                EXPECT_EQ(value.empty() ? "" : value.substr(1), materials) << name;
                continue;
            }
            lines >> value;
            if (key == "triangles") EXPECT_EQ(std::stoul(value), model.triangles()) << name;
            if (key == "v") EXPECT_EQ(std::stoul(value), positions.size()) << name;
            if (key == "vt") EXPECT_EQ(std::stoul(value), uvs.size()) << name;
            if (key == "vn") EXPECT_EQ(std::stoul(value), normals.size()) << name;
            const float* lo = &bounds.lo.x;
            const float* hi = &bounds.hi.x;
            // Keys such as lo.x and hi.y hold the bounds: the first letter picks the corner and
            // the last, less 'x', the axis, so hi.y is axis 1 of hi.
            if (!pivoted && key.size() == 4 && key[2] == '.') {
                const std::size_t axis = static_cast<std::size_t>(key[3] - 'x');
                EXPECT_FLOAT_EQ(std::stof(value), key[0] == 'l' ? lo[axis] : hi[axis]) << name << " " << key;
            }
        }

        // The comparison with tinyobjloader is finished by now; where assimp isn't installed, the
        // fixture simply ends here.
        if (!rovantest::hasProgram("/usr/bin/assimp")) continue;
        const auto info =
            rovantest::runWithInput("/usr/bin/assimp info " + file.string() + " 2>/dev/null", "");
        ASSERT_TRUE(info) << name;
        std::set<std::string> assimpMaterials;
        std::istringstream report(*info);
        std::string row;
        while (std::getline(report, row)) {
            std::istringstream fields(row);
            std::string label;
            fields >> label;
            if (label == "Faces:") {
                std::size_t faces = 0;
                fields >> faces;
                EXPECT_EQ(faces, model.triangles()) << name;
            } else if (label.size() > 2 && label.front() == '\'' && label.back() == '\'') {
                assimpMaterials.insert(label.substr(1, label.size() - 2)); // under "Named Materials:"
            } else if ((label == "Minimum" || label == "Maximum") && !pivoted) {
                std::string word;
                fields >> word;
                if (word != "point") continue;
                char paren;
                float x, y, z;
                fields >> paren >> x >> y >> z;
                const Vec3 want = label == "Minimum" ? bounds.lo : bounds.hi;
                expectNear({x, y, z}, want, 1e-5f);
            }
        }
        assimpMaterials.erase("DefaultMaterial"); // what assimp gives faces without one
        const auto ours = model.materials();
        std::set<std::string> named(ours.begin(), ours.end());
        named.erase("");
        // assimp 5.2 drops some materials of a file from its list, so only what it names is held.
        for (const std::string& m : assimpMaterials)
            EXPECT_TRUE(named.contains(m)) << name << " " << m;
        // Keeps the loop above from passing on nothing: if the file names materials, assimp's list
        // has to hold at least one.
        EXPECT_FALSE(assimpMaterials.empty() && !named.empty()) << name;
    }
    // Without this count an empty list of names would pass, as the loop would never be entered.
    EXPECT_EQ(seen, 6);
}
