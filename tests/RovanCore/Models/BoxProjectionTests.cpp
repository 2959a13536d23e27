// Box projection: the side a face takes, the picture's frame and turn, pieces joined by corner
// positions, the model's winding and each triangle's outside (volumes against NumPy on the model
// fixtures), the projected mesh of a cube, corners beyond the millimetre keys, and world looks.
#include "RovanCore/Models/BoxProjection.hpp"
#include "RovanCore/Models/OBJModel.hpp"
#include "tests/Common/FileText.hpp"
#include "tests/Common/SourceDir.hpp"
#include "tests/Common/Subprocess.hpp"
#include "tests/Common/TempDir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace rovancore;

namespace {

using Vec3 = BoxProjection::Vec3;
using Side = BoxProjection::Side;
using Projection = ModelMaterials::Projection;
using Axis = Projection::Axis;

// Used in the message of a failing frame comparison.
std::string text(Vec3 v) {
    std::ostringstream out;
    out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    return out.str();
}

// A unit cube of 8 shared corners (index x + 2y + 4z) and 12 triangles turning outwards.
struct Cube {
    std::vector<Vec3> positions;
    std::vector<std::uint32_t> indices;

    // The reversed cube has the same corners and faces, but its triangles turn inwards, which
    // flips the sign of its volume.
    explicit Cube(bool reversed = false) {
        // The bits of i are the coordinates: corner 5 is binary 101, so x = 1, y = 0, z = 1.
        for (int i = 0; i < 8; ++i)
            positions.push_back({float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)});
        // The faces come in the order −x, +x, −y, +y, −z, +z, each going round counter-clockwise
        // seen from outside. Tests below rely on this order when they pick a face by its place in
        // the index list.
        const int quads[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                 {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
        // Each quad is cut along its q0 to q2 diagonal into two triangles that keep its turn, so
        // face f owns the indices 6f to 6f + 5.
        for (const auto& q : quads) {
            for (const int k : {q[0], q[1], q[2], q[0], q[2], q[3]})
                indices.push_back(static_cast<std::uint32_t>(k));
        }
        // Swapping two corners of a triangle turns its cross product round and leaves its first
        // corner in place.
        if (reversed)
            for (std::size_t t = 0; t < indices.size(); t += 3)
                std::swap(indices[t + 1], indices[t + 2]);
    }
};

} // namespace

// A side is an axis (0 for x, 1 for y, 2 for z) and a sign. The longest component decides, and
// ties go to y first, then x, then z. The order has to be fixed, because a face at exactly 45
// degrees would otherwise have no definite picture.
TEST(BoxProjection, SideAFaceFaces) {
    // Comparisons with NaN are false, so a NaN normal has no longest component and needs a defined
    // answer, the same as for the zero normal.
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        Vec3 normal;
        Side side;
        const char* why;
    } cases[] = {
        {{1, 1, 0}, {1, 1}, "y wins a tie with x"},
        {{0, 1, -1}, {1, 1}, "y wins a tie with z"},
        {{1, 0, 1}, {0, 1}, "x wins a tie with z"},
        {{-1, 0, -1}, {0, -1}, "x wins a tie with z, negative"},
        {{0, 0, 0}, {1, 1}, "a zero normal faces up"},
        {{0, -2, 2}, {1, -1}, "y tie, below"},
        {{0.1f, 0.2f, -3}, {2, -1}, "z most"},
        {{-5, 1, 2}, {0, -1}, "x most"},
        {{nan, nan, nan}, {1, 1}, "no number faces up"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BoxProjection::side(c.normal), c.side) << c.why;
    // normal() leads back from a side to the unit vector that points out of it.
    EXPECT_EQ((Side{0, -1}).normal(), (Vec3{-1, 0, 0}));
    EXPECT_EQ((Side{2, 1}).normal(), (Vec3{0, 0, 1}));
}

// In each row right × up is the side's outward normal, for example (0, 0, −1) × (0, 1, 0) = (1, 0,
// 0) on +x. This keeps the picture from being mirrored on any side, so a changed row must keep it.
// When the grain runs along the normal it can't lie in the face; up is then +y on the walls and −z
// on the top and bottom.
TEST(BoxProjection, FramesOnEachSide) {
    const struct {
        Side side;
        Axis grain;
        Vec3 right, up;
    } cases[] = {
        {{2, 1}, Axis::y, {1, 0, 0}, {0, 1, 0}},   {{0, 1}, Axis::y, {0, 0, -1}, {0, 1, 0}},
        {{1, 1}, Axis::y, {1, 0, 0}, {0, 0, -1}},  {{1, -1}, Axis::y, {-1, 0, 0}, {0, 0, -1}},
        {{2, -1}, Axis::y, {-1, 0, 0}, {0, 1, 0}}, {{0, -1}, Axis::y, {0, 0, 1}, {0, 1, 0}},
        {{2, 1}, Axis::x, {0, -1, 0}, {1, 0, 0}},  {{1, 1}, Axis::z, {1, 0, 0}, {0, 0, -1}},
        {{2, 1}, Axis::z, {1, 0, 0}, {0, 1, 0}},   {{0, 1}, Axis::x, {0, 0, -1}, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        const BoxProjection::Frame frame = BoxProjection::frame(c.side, c.grain);
        EXPECT_EQ(frame.right, c.right)
            << c.side.axis << " " << c.side.sign << " grain " << toRaw(c.grain) << ": " << text(frame.right);
        EXPECT_EQ(frame.up, c.up) << c.side.axis << " " << c.side.sign << " grain " << toRaw(c.grain);
    }
}

TEST(BoxProjection, TextureCoordinatesTileAndTurn) {
    // On this wall the point q lies 3 to the right and 2 up; its z of 7 plays no part.
    const BoxProjection::Frame wall = BoxProjection::frame({2, 1}, Axis::y); // right +x, up +y
    const Vec3 q{3, 2, 7};
    Projection plain;
    plain.tile = {2, 4};
    // Distances are divided by the tile's size: u = 3 / 2 and v = −2 / 4. The minus is there
    // because v grows downwards while up grows upwards.
    EXPECT_EQ(BoxProjection::uv(q, wall, plain, BoxProjection::turn(plain)), (Simd2<float>{1.5f, -0.5f}));

    Projection turned = plain;
    turned.rotate = 90;
    const BoxProjection::Turn quarter = BoxProjection::turn(turned);
    // A quarter turn swaps the roles: the height 2 now runs across the tile and the distance 3
    // along it, giving 2 / 2 and 3 / 4.
    const Simd2<float> uv = BoxProjection::uv(q, wall, turned, quarter);
    EXPECT_NEAR(uv.x, 2.0f / 2, 1e-6); // h / across
    EXPECT_NEAR(uv.y, 3.0f / 4, 1e-6); // r / along
    EXPECT_FLOAT_EQ(quarter.sin, 1);
    // The nearest float to a right angle has a tiny cosine that is not zero. It leaks into the
    // turned coordinates, which is why those are compared with a tolerance.
    EXPECT_EQ(quarter.cos, std::cos(90.0f * 3.14159265f / 180.0f)); // rounded in float, not 0
}

TEST(BoxProjection, CubeWindingOutsidesAndProjection) {
    for (const bool reversed : {false, true}) {
        const Cube cube(reversed);
        // The sign says whether a triangle's own cross product points out of the solid (1) or into
        // it (−1).
        const float expected = reversed ? -1 : 1;
        const BoxProjection::MeshView view{cube.positions, cube.indices};
        // winding takes a span of meshes; {&view, 1} is a span over this single one.
        EXPECT_EQ(BoxProjection::winding({&view, 1}), expected) << reversed;
        // The volume decides over a wrong winding sign.
        for (const float wound : {1.0f, -1.0f})
            EXPECT_EQ(BoxProjection::outsides(cube.positions, cube.indices, {}, wound),
                      std::vector<float>(12, expected))
                << reversed << " " << wound;

        // All twelve triangles are linked through shared corners, so they form one piece. Its
        // signed volume is 1 for the outward cube and −1 for the reversed one, and that sign is
        // what fixes the outside.
        const auto pieces = BoxProjection::pieces(cube.positions, cube.indices);
        ASSERT_EQ(pieces.size(), 1u);
        EXPECT_EQ(pieces[0].middle, (Vec3{0.5f, 0.5f, 0.5f}));
        EXPECT_FLOAT_EQ(BoxProjection::volume(cube.positions, cube.indices, pieces[0]), expected);

        // The winding sign is passed in as found, so the reversed cube gets its pictures on the
        // same outer sides as the plain one.
        const auto out = BoxProjection::apply(cube.positions, cube.indices, {}, expected, {}, Projection{});
        // A corner needs one copy per side, since its picture coordinates differ from side to
        // side: 8 corners × 3 sides = 24. The two triangles of a face share their copies,
        // otherwise there would be 36.
        ASSERT_EQ(out.source.size(), 24u) << "each corner once for each of its three sides";
        ASSERT_EQ(out.uvs.size(), 24u);
        ASSERT_EQ(out.indices.size(), 36u);
        // Each face's corners span exactly one unit in u and in v, the corners of its plane.
        for (std::size_t face = 0; face < 6; ++face) {
            // The start values lie far outside the cube's coordinates, so the first corner
            // replaces them.
            float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
            for (std::size_t i = face * 6; i < face * 6 + 6; ++i) {
                const Simd2<float> uv = out.uvs[out.indices[i]];
                // source leads from an output corner back to the input corner it was copied from.
                // Checking it at the same place i also shows that triangles and corners keep their
                // order.
                EXPECT_EQ(out.source[out.indices[i]], cube.indices[i]);
                lo[0] = std::min(lo[0], uv.x), hi[0] = std::max(hi[0], uv.x);
                lo[1] = std::min(lo[1], uv.y), hi[1] = std::max(hi[1], uv.y);
            }
            // Exact, since on a unit cube with the default projection the coordinates are whole
            // numbers.
            EXPECT_EQ(hi[0] - lo[0], 1) << "face " << face;
            EXPECT_EQ(hi[1] - lo[1], 1) << "face " << face;
        }
    }
}

TEST(BoxProjection, OffsetMovesThePicture) {
    const Cube cube;
    const auto at = BoxProjection::apply(cube.positions, cube.indices, {}, 1, {}, Projection{});
    const auto moved = BoxProjection::apply(cube.positions, cube.indices, {}, 1, {0.25f, 0, 0}, Projection{});
    // The index k taken from one result is used in both, so they must have the same corners.
    ASSERT_EQ(at.uvs.size(), moved.uvs.size());
    // The +z face: right is +x, so u moves by a quarter.
    const std::size_t k = at.indices[30];
    EXPECT_EQ(moved.uvs[k].x - at.uvs[k].x, 0.25f);
    EXPECT_EQ(moved.uvs[k].y, at.uvs[k].y);
}

// A flat quad encloses no volume, so its outside has to come from elsewhere: from the given
// normals if they point to one side of the face, otherwise from the winding sign passed in.
TEST(BoxProjection, SingleQuadFollowsWoundOrItsNormals) {
    const std::vector<Vec3> positions{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const std::vector<std::uint32_t> indices{0, 1, 2, 0, 2, 3}; // cross points +z
    const BoxProjection::MeshView view{positions, indices};
    // With no volume to judge by, the winding is taken as 1.
    EXPECT_EQ(BoxProjection::winding({&view, 1}), 1) << "no votes";
    // Without normals the passed sign is used as it is, here −1 although the cross product points
    // to +z.
    EXPECT_EQ(BoxProjection::outsides(positions, indices, {}, -1), (std::vector<float>{-1, -1}));
    const std::vector<Vec3> back(4, Vec3{0, 0, -1});
    // The normals win over the passed sign: they point against the cross product, so the answer is
    // −1 despite the 1. The front normals below show the opposite case.
    EXPECT_EQ(BoxProjection::outsides(positions, indices, back, 1), (std::vector<float>{-1, -1}));
    const std::vector<Vec3> front(4, Vec3{0, 0, 1});
    EXPECT_EQ(BoxProjection::outsides(positions, indices, front, -1), (std::vector<float>{1, 1}));
    const std::vector<Vec3> flat(4, Vec3{1, 0, 0});
    EXPECT_EQ(BoxProjection::outsides(positions, indices, flat, -1), (std::vector<float>{-1, -1}))
        << "normals across the face decide nothing";

    const auto facingBack = BoxProjection::apply(positions, indices, back, 1, {}, Projection{});
    // Both triangles face the same side, so the corners 0 and 2 that they share are not copied
    // twice.
    EXPECT_EQ(facingBack.source, (std::vector<std::int64_t>{0, 1, 2, 3}));
    EXPECT_EQ(facingBack.indices, indices) << "triangles keep their order and winding";
    // The −z side: right is −x, so u runs against x.
    EXPECT_EQ(facingBack.uvs[1], (Simd2<float>{-1, 0}));
    EXPECT_EQ(facingBack.uvs[3], (Simd2<float>{0, -1}));
}

// Corners join when their coordinates, rounded to whole millimetres, are equal, not when they are
// close. 1.0002 and 1.0006 are only 0.4 mm apart but round to 1000 and 1001, so they stay
// separate, while 1.0 and 1.0002 join.
TEST(BoxProjection, PiecesJoinByMillimetres) {
    const struct {
        float second;
        std::size_t pieces;
        const char* why;
    } cases[] = {
        {1.0004f, 1, "1.0002 and 1.0004 both round to 1000 mm"},
        {1.0022f, 2, "2 mm apart"},
        {1.0f, 1, "equal"},
        {1.0006f, 2, "1001 mm"},
    };
    for (const auto& c : cases) {
        // Corners 0 and 3 are the only pair that could meet; the others lie metres apart, so the
        // count depends on c.second alone.
        const std::vector<Vec3> positions{{1.0002f, 0, 0},  {2, 0, 0}, {2, 1, 0},
                                          {c.second, 0, 0}, {0, 0, 5}, {0, 1, 5}};
        const std::vector<std::uint32_t> indices{0, 1, 2, 3, 4, 5};
        const auto pieces = BoxProjection::pieces(positions, indices);
        EXPECT_EQ(pieces.size(), c.pieces) << c.why;
    }

    // Three triangles: 0 and 2 share a corner, 1 stands apart; a trailing index is ignored.
    const std::vector<Vec3> positions{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}, {6, 5, 5},
                                      {5, 6, 5}, {1, 0, 0}, {1, 2, 0}, {3, 0, -1}};
    // Index 6 repeats the position of index 1, (1, 0, 0). The first and third triangles share no
    // index and join by position only.
    const std::vector<std::uint32_t> indices{0, 1, 2, 3, 4, 5, 6, 7, 8, 0};
    const auto pieces = BoxProjection::pieces(positions, indices);
    ASSERT_EQ(pieces.size(), 2u);
    // A piece lists where each of its triangles starts in the index list, so the third triangle
    // appears as 6, not 2. Pieces come in the order of their first triangle.
    EXPECT_EQ(pieces[0].triangles, (std::vector<std::int64_t>{0, 6}));
    EXPECT_EQ(pieces[0].lo, (Vec3{0, 0, -1}));
    EXPECT_EQ(pieces[0].hi, (Vec3{3, 2, 0}));
    // The middle is the centre of the bounding box, not the mean of the corners: (0 + 3) / 2, (0 +
    // 2) / 2, (−1 + 0) / 2.
    EXPECT_EQ(pieces[0].middle, (Vec3{1.5f, 1, -0.5f}));
    EXPECT_EQ(pieces[1].triangles, (std::vector<std::int64_t>{3}));

    // Two indices make no triangle, so there is neither a piece nor an outside.
    EXPECT_TRUE(BoxProjection::pieces(positions, std::vector<std::uint32_t>{0, 1}).empty());
    EXPECT_TRUE(BoxProjection::outsides(positions, std::vector<std::uint32_t>{0, 1}, {}, 1).empty());
}

// There are four positions, so an index of 4 or more is out of range. outsides still gives such a
// triangle an entry, which keeps its result aligned with the index list, while apply and pieces
// leave the triangle out. That is why the expected counts in one row can differ.
TEST(BoxProjection, TrailingAndOutOfRangeIndices) {
    const std::vector<Vec3> positions{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    const struct {
        std::vector<std::uint32_t> indices;
        std::size_t outsides;
        std::vector<std::uint32_t> output;
        std::size_t pieces;
        const char* why;
    } cases[] = {
        {{0, 1, 2, 1, 3, 2, 0}, 2, {0, 1, 2, 1, 3, 2}, 1, "7 indices use two triangles"},
        {{0, 1, 2, 1, 3, 2, 0, 1}, 2, {0, 1, 2, 1, 3, 2}, 1, "8 indices too"},
        {{0, 1, 9, 1, 3, 2}, 2, {0, 1, 2}, 1, "a corner beyond the positions drops its triangle"},
        {{4, 5, 6}, 1, {}, 0, "no corner in range"},
        {{0, 1}, 0, {}, 0, "fewer than three"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BoxProjection::outsides(positions, c.indices, {}, 1).size(), c.outsides) << c.why;
        const auto out = BoxProjection::apply(positions, c.indices, {}, 1, {}, Projection{});
        EXPECT_EQ(out.indices, c.output) << c.why;
        // source and uvs run in parallel, one entry per output corner, even when triangles are
        // dropped or none are left.
        EXPECT_EQ(out.source.size(), out.uvs.size()) << c.why;
        const auto pieces = BoxProjection::pieces(positions, c.indices);
        EXPECT_EQ(pieces.size(), c.pieces) << c.why;
        // The bad index 9 stands third in its triangle, so looking at first + 2 is enough to show
        // that no piece took that triangle in.
        for (const auto& piece : pieces)
            for (const std::int64_t first : piece.triangles)
                EXPECT_NE(c.indices[static_cast<std::size_t>(first) + 2], 9u) << c.why;
    }
}

// Coordinates whose millimetres don't fit 32 bits get no key; nothing else changes for them.
TEST(BoxProjection, CornersBeyondTheKeysJoinNothing) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    // A signed 32-bit key reaches 2,147,483,647 mm. 2,147,484 m is 2,147,484,000 mm, just past
    // that. Converting a float that doesn't fit, or NaN, to an integer is undefined in C++, so the
    // range has to be checked before the conversion.
    for (const float far : {nan, inf, -inf, 1e10f, -1e10f, 2'147'484.0f}) {
        // Triangle 0's far corner and triangle 1's far corner would share a key if far had one.
        const std::vector<Vec3> positions{{far, 0, 0}, {1, 0, 0}, {0, 1, 0},
                                          {far, 0, 0}, {7, 0, 0}, {7, 1, 0}};
        const std::vector<std::uint32_t> indices{0, 1, 2, 3, 4, 5};
        const auto pieces = BoxProjection::pieces(positions, indices);
        // The far corners are equal or both NaN, yet they must not link the two triangles.
        EXPECT_EQ(pieces.size(), 2u) << far;
        const BoxProjection::MeshView view{positions, indices};
        // The triangles lie in the plane z = 0 and enclose nothing, so infinite or NaN coordinates
        // must not become a vote. In the next check the passed −1 coming back shows the same,
        // since it can't be mistaken for the default of 1.
        EXPECT_EQ(BoxProjection::winding({&view, 1}), 1) << far;
        EXPECT_EQ(BoxProjection::outsides(positions, indices, {}, -1), (std::vector<float>{-1, -1})) << far;
        const auto out = BoxProjection::apply(positions, indices, {}, 1, {}, Projection{});
        // Both triangles stay: their indices are in range, and only an index out of range drops a
        // triangle.
        EXPECT_EQ(out.indices.size(), 6u) << far;
    }
    // Just inside the bound the keys still join.
    const std::vector<Vec3> inside{{2'147'000.0f, 0, 0}, {1, 0, 0}, {0, 1, 0},
                                   {2'147'000.0f, 0, 0}, {7, 0, 0}, {7, 1, 0}};
    // 2,147,000 m is 2,147,000,000 mm, which fits, so the shared far corner links the triangles
    // into one piece.
    EXPECT_EQ(BoxProjection::pieces(inside, std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}).size(), 1u);
}

// Our signed volumes of the reader's fixtures (the cube and tetrahedron, and the closed
// 50,000-triangle torus, read by our OBJ reader) against NumPy's over the same files.
TEST(BoxProjection, VolumesAgreeWithNumPy) {
    // A machine without Python skips the comparison; once it is there, a script that fails is a
    // failed test, not a skip.
    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "no python3";
    rovantest::TempDir dir;
    const std::string source = rovantest::sourceDir();
    ASSERT_TRUE(rovantest::runWithInput(rovantest::python + " " + source +
                                            "/tests/RovanCore/Models/obj_fixtures.py write " +
                                            dir.path.string(),
                                        ""));
    // The script gets the files in this order and its volumes are read back in the same order, so
    // both loops must go over the same list.
    const std::vector<std::string> names{"cube", "tetrahedron", "torus"};
    std::string files;
    for (const std::string& name : names)
        files += " " + (dir.path / (name + ".obj")).string();
    const auto numpy = rovantest::runWithInput(
        rovantest::python + " " + source + "/tests/RovanCore/Models/box_volumes.py" + files, "");
    ASSERT_TRUE(numpy) << "numpy failed";
    std::istringstream theirs(*numpy);
    for (const std::string& name : names) {
        double expected = 0;
        ASSERT_TRUE(theirs >> expected) << name;
        const OBJModel model = OBJModel::read(rovantest::fileText(dir.path / (name + ".obj")));
        ASSERT_EQ(model.parts.size(), 1u);
        std::vector<Vec3> positions;
        std::vector<std::uint32_t> indices;
        for (const auto& mesh : model.parts[0].meshes) { // one piece over every mesh of the part
            // Each mesh counts its indices from its own first position. The base must be taken
            // before the positions are appended, or the mesh's indices would point past its
            // corners.
            const auto base = static_cast<std::uint32_t>(positions.size());
            positions.insert(positions.end(), mesh.positions.begin(), mesh.positions.end());
            for (const std::uint32_t i : mesh.indices)
                indices.push_back(base + i);
        }
        const auto pieces = BoxProjection::pieces(positions, indices);
        ASSERT_EQ(pieces.size(), 1u) << name;
        const float ours = BoxProjection::volume(positions, indices, pieces[0]);
        // The tolerance is relative, one part in ten thousand, because our sum is returned as a
        // float and the fixtures differ in size.
        EXPECT_NEAR(ours, expected, std::abs(expected) * 1e-4) << name;

        // Turning each triangle round must change the sign of the volume and nothing else; the
        // pieces stay joined, as the positions are the same.
        std::vector<std::uint32_t> reversed = indices;
        for (std::size_t t = 0; t + 2 < reversed.size(); t += 3)
            std::swap(reversed[t + 1], reversed[t + 2]);
        const auto again = BoxProjection::pieces(positions, reversed);
        ASSERT_EQ(again.size(), 1u) << name;
        EXPECT_NEAR(BoxProjection::volume(positions, reversed, again[0]), -expected,
                    std::abs(expected) * 1e-4)
            << name;
        // The expected winding follows from NumPy's sign, so the test does not assume which way
        // the fixture files are wound.
        const float sign = expected > 0 ? 1 : -1;
        const BoxProjection::MeshView view{positions, indices}, back{positions, reversed};
        EXPECT_EQ(BoxProjection::winding({&view, 1}), sign) << name;
        EXPECT_EQ(BoxProjection::winding({&back, 1}), -sign) << name;
    }
}

namespace {

// A material whose looks differ only in the four arguments; the rest of the projection keeps its
// defaults, which the hash comparison below spells out as a tile of 1 by 1.
ModelMaterials::Material world(std::string texture, float contrast = 1,
                               std::optional<std::string> normal = {}, float bump = 1) {
    Projection p;
    p.space = Projection::Space::world;
    p.contrast = contrast;
    p.normal = std::move(normal);
    p.bump = bump;
    return {std::move(texture), std::nullopt, std::nullopt, 0, false, std::nullopt, p};
}

} // namespace

// Looks are collected in ascending order of material key, not in the order of insertion: a and b
// share slot 0, c takes 1 and d takes 2. A material's slot is the place of its look in that list.
TEST(WorldLooks, DistinctLooksInKeyOrderAndTheirSlots) {
    ModelMaterials file;
    file.materials["b"] = world("stone.png", 1, std::nullopt, 0.5f);
    file.materials["a"] = world("stone.png", 1, std::nullopt, 2); // the same look: no normal map
    file.materials["c"] = world("stone.png", 1, "stone-n.png", 0.5f);
    file.materials["d"] = world("stone.png", 1, "stone-n.png", 2);
    ModelMaterials::Material boxed = world("stone.png");
    // A box projection has no world look, and neither has a material without a texture, so e and f
    // take no slot.
    boxed.project->space = Projection::Space::box;
    file.materials["e"] = boxed;
    ModelMaterials::Material bare = world("x.png");
    bare.texture.reset();
    file.materials["f"] = bare;

    const auto looks = file.worldLooks();
    ASSERT_EQ(looks.size(), 3u);
    EXPECT_EQ(looks[0].texture, "stone.png");
    // Bump only matters with a normal map. Setting it to 0 without one makes a (2) and b (0.5) the
    // same look, so they don't use up two slots.
    EXPECT_EQ(looks[0].bump, 0) << "dropped without a normal map";
    EXPECT_EQ(looks[1].bump, 0.5f);
    EXPECT_EQ(looks[2].bump, 2);
    EXPECT_EQ(file.worldLook(file.materials["a"]), 0);
    EXPECT_EQ(file.worldLook(file.materials["b"]), 0);
    EXPECT_EQ(file.worldLook(file.materials["d"]), 2);
    EXPECT_EQ(file.worldLook(boxed), std::nullopt);
    EXPECT_EQ(file.worldLook(bare), std::nullopt);
    // The bump of 7 is given without a normal map, so this look must hash like the one with 0.
    // Equal looks with different hashes would break a hash table's lookup.
    EXPECT_EQ(std::hash<ModelMaterials::WorldLook>{}(looks[0]),
              std::hash<ModelMaterials::WorldLook>{}({"stone.png", std::nullopt, {1, 1}, 1, 7}));

    // Seventeen distinct looks: keys m00..m16 ascend, so the last one has no slot.
    ModelMaterials many;
    // The contrast runs from 0 to 1.6, which makes every look different. The zero in the key keeps
    // text order equal to number order; without it m10 would sort before m2.
    for (int i = 0; i < 17; ++i) {
        const std::string key = (i < 10 ? "m0" : "m") + std::to_string(i);
        many.materials[key] = world("t.png", static_cast<float>(i) / 10);
    }
    // The list still holds all seventeen looks; the limit of sixteen slots, 0 to 15, shows only in
    // worldLook.
    EXPECT_EQ(many.worldLooks().size(), 17u);
    EXPECT_EQ(many.worldLook(many.materials["m15"]), 15);
    EXPECT_EQ(many.worldLook(many.materials["m16"]), std::nullopt);
    EXPECT_EQ(many.worldLook(world("t.png", 2.5f)), std::nullopt) << "a look the file doesn't have";
}

// World looks of a file as read: keys ascend, and equal looks share a slot.
TEST(WorldLooks, FromAFileAsRead) {
    // The keys sort as floor, hall, roof, wall. floor and hall are the same look, because a tile
    // of 2 means [2,2] and a contrast left out is 1, so they share slot 0. roof is a box
    // projection and takes none, which leaves slot 1 for wall.
    const ModelMaterials file = ModelMaterials::read(
        R"({"materials":{"wall":{"texture":"brick.png","project":"world","tile":2,"normal":"brick-n.png","bump":3},
        "floor":{"texture":"brick.png","project":"world","tile":2},
        "hall":{"texture":"brick.png","project":"world","tile":[2,2],"contrast":1},
        "roof":{"texture":"slate.png","project":"box"}}})");
    const auto looks = file.worldLooks();
    ASSERT_EQ(looks.size(), 2u);
    EXPECT_EQ(looks[0], (ModelMaterials::WorldLook{"brick.png", std::nullopt, {2, 2}, 1, 0}));
    EXPECT_EQ(looks[1], (ModelMaterials::WorldLook{"brick.png", "brick-n.png", {2, 2}, 1, 3}));
    EXPECT_EQ(file.worldLook(file.materials.at("hall")), 0);
    EXPECT_EQ(file.worldLook(file.materials.at("wall")), 1);
    EXPECT_EQ(file.worldLook(file.materials.at("roof")), std::nullopt);
}
