// The wood mask: when a mask exists, the keep predicate's calls, the trunk table, the three
// queries at their boundaries on hand-made masks, non-finite and far inputs, and the smoothing and
// sampling against scipy's uniform_filter and map_coordinates over random forests.
#include "RovanCore/Models/WoodMask.hpp"
#include "tests/Common/SourceDir.hpp"
#include "tests/Common/Subprocess.hpp"
#include "tests/Common/TempDir.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace rovancore;

namespace {

using Point = WoodMask::Point;
using Tree = WoodMask::Tree;
using Key = WoodMask::Key;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float infF = std::numeric_limits<float>::infinity();

// One tree of the given radius at the centre of each cell of a w × h block whose low corner is
// cell (x0, z0) in world cells.
std::vector<Tree> block(int x0, int z0, int w, int h, float radius) {
    std::vector<Tree> trees;
    for (int z = 0; z < h; ++z)
        for (int x = 0; x < w; ++x)
            trees.push_back(
                {{(static_cast<float>(x0 + x) + 0.5f) * 8, (static_cast<float>(z0 + z) + 0.5f) * 8}, radius});
    return trees;
}

std::uint8_t woodAt(const WoodMask& mask, std::int64_t ix, std::int64_t iz) {
    return mask.wood[static_cast<std::size_t>(iz * mask.nx + ix)];
}

TEST(WoodMask, WhenAMaskExists) {
    EXPECT_FALSE(WoodMask::fromTrees({}));
    // Origin (−40, −40), 11 × 11 cells, π/4/64 in each of four cells: nowhere near 0.3 after smoothing.
    const std::vector<Tree> one{{{0, 0}, 1}};
    EXPECT_FALSE(WoodMask::fromTrees(one));
    // Two trees 60,000 apart on both axes need 7,511² cells; 400,000,000 apart on one axis is
    // refused before the counts are multiplied.
    std::vector<Tree> apart = block(0, 0, 12, 12, 4);
    apart.push_back({{60'000, 60'000}, 1});
    EXPECT_FALSE(WoodMask::fromTrees(apart));
    apart.back() = {{4e8f, 0}, 1};
    EXPECT_FALSE(WoodMask::fromTrees(apart));
    apart.back() = {{-3.4e38f, 0}, 1};
    apart.push_back({{3.4e38f, 0}, 1});
    EXPECT_FALSE(WoodMask::fromTrees(apart));
    apart.pop_back();
    apart.pop_back();
    EXPECT_TRUE(WoodMask::fromTrees(apart));

    // Radii below 0.5 count as 0.5.
    const std::vector<Tree> small(500, Tree{{0, 0}, 0.2f});
    const std::vector<Tree> half(500, Tree{{0, 0}, 0.5f});
    const std::vector<Tree> larger(500, Tree{{0, 0}, 0.6f});
    const auto fromSmall = WoodMask::fromTrees(small);
    ASSERT_TRUE(fromSmall);
    EXPECT_EQ(fromSmall, WoodMask::fromTrees(half));
    EXPECT_NE(fromSmall, WoodMask::fromTrees(larger));
    EXPECT_EQ(fromSmall->origin, (Point{-40, -40}));
    EXPECT_EQ(fromSmall->nx, 11);
    EXPECT_EQ(fromSmall->bx, 2);

    // A position or radius that is not finite gives none; far finite ones stay defined.
    for (const Tree& bad : {Tree{{nan, 0}, 1}, Tree{{0, infF}, 1}, Tree{{-infF, 0}, 1}, Tree{{0, 0}, nan},
                            Tree{{0, 0}, infF}}) {
        std::vector<Tree> trees = half;
        trees.push_back(bad);
        EXPECT_FALSE(WoodMask::fromTrees(trees));
    }
    // 1e30 is too large for the 40 units of margin to count: one cell, whose density the huge
    // crown makes infinite. The tree's bucket does not fit 32 bits, so it lists no trunk.
    const std::vector<Tree> far{{{1e30f, 1e30f}, 1e29f}};
    const auto farMask = WoodMask::fromTrees(far);
    ASSERT_TRUE(farMask);
    EXPECT_EQ(farMask->nx, 1);
    EXPECT_EQ(farMask->wood, std::vector<std::uint8_t>{255});
    EXPECT_TRUE(farMask->trunks.empty());
    EXPECT_EQ(farMask->at({1e30f, 1e30f}), 0.25f); // a quarter of the way from the corner's centre
    EXPECT_TRUE(farMask->any({1e30f, 1e30f}, {1e30f, 1e30f}));
    EXPECT_FALSE(farMask->nearTrunk({1e30f, 1e30f}, 1e30f));
}

// A density just above 0.3 (about 0.302 in every cell of a uniform wood) makes the mask exist
// with every value 0: no block and no trunk.
TEST(WoodMask, MarkedCellsMayRoundToZero) {
    const auto mask = WoodMask::fromTrees(block(0, 0, 20, 20, 2.4804f));
    ASSERT_TRUE(mask);
    for (const std::uint8_t w : mask->wood)
        EXPECT_EQ(w, 0);
    for (const bool b : mask->blocks)
        EXPECT_FALSE(b);
    EXPECT_TRUE(mask->trunks.empty());

    std::size_t asked = 0;
    EXPECT_TRUE(WoodMask::fromTrees(block(0, 0, 20, 20, 2.4804f), [&](Point) { return ++asked, true; }));
    EXPECT_GT(asked, 0u);
    // The same wood a little thinner marks no cell.
    EXPECT_FALSE(WoodMask::fromTrees(block(0, 0, 20, 20, 2.47f)));
}

TEST(WoodMask, KeepIsAskedOnceForEachCellAboveOpenRowByRow) {
    std::vector<Tree> trees = block(3, -2, 9, 5, 3.5f);
    const std::vector<Tree> grove = block(20, 6, 3, 3, 4.5f);
    trees.insert(trees.end(), grove.begin(), grove.end());

    std::vector<Point> asked;
    const auto all = WoodMask::fromTrees(trees, [&](Point p) { return asked.push_back(p), true; });
    ASSERT_TRUE(all);
    EXPECT_EQ(all, WoodMask::fromTrees(trees));
    ASSERT_GT(asked.size(), 10u);
    std::vector<std::pair<std::int64_t, std::int64_t>> cells;
    for (const Point& p : asked) {
        const float u = (p.x - all->origin.x) / 8 - 0.5f;
        const float v = (p.z - all->origin.z) / 8 - 0.5f;
        ASSERT_EQ(u, std::floor(u)) << "not a cell centre";
        ASSERT_EQ(v, std::floor(v)) << "not a cell centre";
        cells.emplace_back(static_cast<std::int64_t>(v), static_cast<std::int64_t>(u));
    }
    for (std::size_t i = 1; i < cells.size(); ++i)
        EXPECT_LT(cells[i - 1], cells[i]) << "row by row, each cell once";
    // Unasked cells hold no wood.
    std::size_t wooded = 0;
    for (std::int64_t iz = 0; iz < all->nz; ++iz)
        for (std::int64_t ix = 0; ix < all->nx; ++ix)
            if (woodAt(*all, ix, iz) != 0) {
                ++wooded;
                EXPECT_TRUE(std::binary_search(cells.begin(), cells.end(), std::pair{iz, ix}));
            }
    EXPECT_GT(wooded, 0u);

    // Refusing every other cell: the same cells are asked and the refused ones stay 0.
    std::vector<Point> again;
    const auto half = WoodMask::fromTrees(trees, [&](Point p) {
        again.push_back(p);
        return again.size() % 2 == 0;
    });
    ASSERT_TRUE(half);
    EXPECT_EQ(again, asked);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const auto [iz, ix] = cells[i];
        EXPECT_EQ(woodAt(*half, ix, iz), i % 2 == 1 ? woodAt(*all, ix, iz) : 0);
    }
    EXPECT_FALSE(WoodMask::fromTrees(trees, [](Point) { return false; }));
}

TEST(WoodMask, TrunksStandInOrBesideWood) {
    const std::vector<Tree> wood = block(0, 0, 10, 10, 3.5f);
    const auto plain = WoodMask::fromTrees(wood);
    ASSERT_TRUE(plain);
    // The first cell east of the wood along its middle row that holds no wood, and one cell further.
    const std::int64_t row = 5 - static_cast<std::int64_t>(plain->origin.z / 8);
    std::int64_t edge = 10 - static_cast<std::int64_t>(plain->origin.x / 8);
    while (woodAt(*plain, edge, row) != 0)
        ++edge;
    const auto centre = [&](std::int64_t ix) {
        return Point{plain->origin.x + (static_cast<float>(ix) + 0.5f) * 8,
                     plain->origin.z + (static_cast<float>(row) + 0.5f) * 8};
    };
    std::vector<Tree> trees = wood;
    trees.push_back({centre(edge), 0.5f});
    trees.push_back({centre(edge + 2), 0.5f});
    const auto mask = WoodMask::fromTrees(trees);
    ASSERT_TRUE(mask);
    ASSERT_EQ(mask->origin, plain->origin);
    ASSERT_EQ(woodAt(*mask, edge, row), 0);
    ASSERT_NE(woodAt(*mask, edge - 1, row), 0);
    ASSERT_EQ(woodAt(*mask, edge + 1, row), 0);
    ASSERT_EQ(woodAt(*mask, edge + 1, row - 1) | woodAt(*mask, edge + 1, row + 1) |
                  woodAt(*mask, edge + 3, row),
              0);

    const auto listed = [&](Point p) {
        const auto found = mask->trunks.find(*WoodMask::key(p));
        return found != mask->trunks.end() &&
               std::find(found->second.begin(), found->second.end(), p) != found->second.end();
    };
    EXPECT_TRUE(listed(centre(edge))) << "beside wood";
    EXPECT_FALSE(listed(centre(edge + 2))) << "no wood in its 3 × 3";
    std::size_t total = 0;
    for (const auto& [key, points] : mask->trunks)
        total += points.size();
    EXPECT_EQ(total, wood.size() + 1);
    // One cell, one bucket; and the list keeps the order of the trees.
    const std::vector<Tree> pair{{{1, 1}, 0.5f}, {{7, 7}, 0.5f}};
    trees.insert(trees.begin(), pair.begin(), pair.end());
    const auto ordered = WoodMask::fromTrees(trees);
    ASSERT_TRUE(ordered);
    EXPECT_EQ(ordered->trunks.at(Key{0, 0}), (std::vector<Point>{{1, 1}, {7, 7}, {4, 4}}));
}

// 32 × 16 cells from the origin (0, 0): 4 × 2 blocks.
WoodMask handMade() {
    WoodMask mask;
    mask.nx = 32;
    mask.nz = 16;
    mask.wood.assign(32 * 16, 0);
    mask.bx = 4;
    mask.bz = 2;
    mask.blocks.assign(8, false);
    return mask;
}

TEST(WoodMask, SamplingBetweenCellCentres) {
    WoodMask mask = handMade();
    mask.wood[2 * 32 + 3] = 255;
    mask.wood[2 * 32 + 4] = 51;
    mask.wood[0] = 255;
    mask.wood[15 * 32 + 31] = 102;
    struct Case {
        Point p;
        float want;
        const char* why;
    };
    const Case cases[] = {
        {{28, 20}, 1.0f, "a centre"},
        {{36, 20}, 51.0f / 255, "a centre"},
        {{32, 20}, 0.6f, "halfway: the mean"},
        {{30, 20}, 0.8f, "a quarter of the way"},
        {{28, 24}, 0.5f, "halfway to an empty row"},
        {{4, 4}, 1.0f, "the corner cell's centre"},
        {{0, 4}, 0.5f, "the grid's edge: half way down to 0"},
        {{-4, 4}, 0.0f, "a centre one cell outside"},
        {{-3.5f, 4}, 0.0625f, "fading towards it"},
        {{252, 124}, 102.0f / 255, "the far corner"},
        {{256, 124}, 51.0f / 255, "its edge"},
        {{260, 124}, 0.0f, "beyond it"},
        {{-1e6f, 4}, 0.0f, "far outside"},
        {{1e30f, 1e30f}, 0.0f, "1e30"},
        {{-1e30f, 4}, 0.0f, "-1e30"},
        {{nan, 4}, 0.0f, "NaN"},
        {{4, infF}, 0.0f, "infinity"},
        {{-infF, -infF}, 0.0f, "minus infinity"},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(mask.at(c.p), c.want) << c.p.x << ", " << c.p.z << ": " << c.why;
    EXPECT_EQ(mask.at({28, 20}), 1.0f);
    EXPECT_EQ(mask.at({36, 20}), 51.0f / 255);
}

TEST(WoodMask, AnyWidensByOneBlock) {
    WoodMask mask = handMade();
    mask.blocks[1 * 4 + 2] = true; // block (2, 1): x 128–192, z 64–128
    struct Case {
        Point from, to;
        bool want;
        const char* why;
    };
    const Case cases[] = {
        {{130, 70}, {131, 71}, true, "inside"},
        {{70, 0}, {100, 10}, true, "one block beyond, diagonally"},
        {{0, 0}, {60, 60}, false, "two blocks away"},
        {{200, 70}, {220, 80}, true, "one block beyond on the right"},
        {{256, 70}, {300, 80}, false, "two blocks beyond, outside the grid"},
        {{-1000, -1000}, {1000, 1000}, true, "around the whole grid"},
        {{1000, 0}, {0, 128}, false, "from far to the right of to"},
        {{130, 70}, {120, 71}, true, "reversed by less than the widening"},
        {{nan, 70}, {131, 71}, false, "NaN"},
        {{-infF, -infF}, {infF, infF}, false, "infinite: its block index does not fit"},
        {{-1e30f, -1e30f}, {1e30f, 1e30f}, false, "1e30: its block index does not fit"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mask.any(c.from, c.to), c.want) << c.why;
}

TEST(WoodMask, NearTrunkSearchesNineBuckets) {
    WoodMask mask = handMade();
    mask.trunks[Key{2, 0}] = {{20, 0}};
    EXPECT_FALSE(mask.nearTrunk({0, 0}, 100)) << "two buckets away";
    EXPECT_TRUE(mask.nearTrunk({8, 0}, 100));
    mask.trunks[Key{1, 0}] = {{15, 0}};
    EXPECT_TRUE(mask.nearTrunk({0, 0}, 16));
    EXPECT_FALSE(mask.nearTrunk({0, 0}, 15)) << "exactly at the distance";
    EXPECT_TRUE(mask.nearTrunk({0, 0}, -16)) << "the distance is squared";
    EXPECT_FALSE(mask.nearTrunk({-0.001f, 0}, 100)) << "bucket -1 is two away from 1";

    EXPECT_EQ(WoodMask::key({-0.5f, 7.9f}), (Key{-1, 0}));
    EXPECT_EQ(WoodMask::key({8, -8}), (Key{1, -1}));
    EXPECT_EQ(WoodMask::key({-17179869184.0f, 0}), (Key{INT32_MIN, 0}));
    EXPECT_EQ(WoodMask::key({17179869184.0f, 0}), std::nullopt);
    EXPECT_EQ(WoodMask::key({1e30f, 0}), std::nullopt);
    EXPECT_EQ(WoodMask::key({0, nan}), std::nullopt);
    // At the edge of the 32-bit keys the neighbours are searched without overflow.
    mask.trunks[Key{INT32_MIN, 0}] = {{-17179869184.0f, 0}};
    EXPECT_TRUE(mask.nearTrunk({-17179869184.0f, 0}, 1));
    EXPECT_FALSE(mask.nearTrunk({1e30f, 0}, infF));
    EXPECT_FALSE(mask.nearTrunk({nan, 0}, 100));
    EXPECT_FALSE(mask.nearTrunk({0, 0}, nan));
}

// Clusters of trees of radius 0.5 to 6 around a few centres within `span` of the origin.
std::vector<Tree> randomForest(std::mt19937& rng, float span) {
    std::uniform_real_distribution<float> place(-span, span);
    std::normal_distribution<float> spread(0, 1);
    std::uniform_real_distribution<float> radius(0.5f, 6);
    std::vector<Tree> trees;
    const int clusters = std::uniform_int_distribution<int>(1, 5)(rng);
    for (int c = 0; c < clusters; ++c) {
        const Point centre{place(rng), place(rng)};
        const float width = std::uniform_real_distribution<float>(10, 60)(rng);
        const int count = std::uniform_int_distribution<int>(20, 400)(rng);
        for (int t = 0; t < count; ++t)
            trees.push_back({{centre.x + width * spread(rng), centre.z + width * spread(rng)}, radius(rng)});
    }
    return trees;
}

template <class T> void writeRaw(const std::filesystem::path& file, const std::vector<T>& values) {
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(values.data()),
               static_cast<std::streamsize>(values.size() * sizeof(T)));
}

template <class T> std::vector<T> readRaw(const std::filesystem::path& file, std::size_t count) {
    std::vector<T> values(count);
    std::ifstream(file, std::ios::binary)
        .read(reinterpret_cast<char*>(values.data()), static_cast<std::streamsize>(count * sizeof(T)));
    return values;
}

std::int64_t ulps(float a, float b) {
    return std::abs(std::int64_t{std::bit_cast<std::int32_t>(a)} - std::bit_cast<std::int32_t>(b));
}

// Runs wood_mask_check.py once over a list of jobs; false when python3 or scipy fails.
bool scipyJobs(const std::filesystem::path& dir, const std::string& command, const std::string& jobs) {
    const std::string script = rovantest::sourceDir() + "/tests/RovanCore/Models/wood_mask_check.py";
    std::ofstream(dir / "jobs") << jobs;
    return rovantest::runWithInput(
               rovantest::python + " " + script + " " + command + " " + (dir / "jobs").string(), "")
        .has_value();
}

// Both passes of the smoothing, over densities that clumps of trees leave, against scipy's
// uniform_filter (sums in double axis by axis, so it may differ by a few ulps), and bit for bit
// against numpy adding the nine terms one by one in float32.
TEST(WoodMask, SmoothingAgreesWithScipy) {
    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "no python3";
    rovantest::TempDir dir;
    std::mt19937 rng(2024);
    struct Job {
        std::int64_t nx, nz;
        std::vector<float> ours;
    };
    std::vector<Job> done;
    std::string jobs;
    for (int round = 0; round < 12; ++round) {
        const std::int64_t nx = std::uniform_int_distribution<std::int64_t>(1, 90)(rng);
        const std::int64_t nz = std::uniform_int_distribution<std::int64_t>(1, 90)(rng);
        std::vector<float> density(static_cast<std::size_t>(nx * nz), 0.0f);
        std::uniform_int_distribution<std::int64_t> x(0, nx - 1), z(0, nz - 1), side(0, 3);
        std::uniform_real_distribution<float> share(0.001f, 0.4f);
        for (int tree = 0; tree < 300; ++tree) {
            const std::int64_t x0 = x(rng), z0 = z(rng), w = side(rng), h = side(rng);
            const float s = share(rng);
            for (std::int64_t iz = z0; iz <= std::min(z0 + h, nz - 1); ++iz)
                for (std::int64_t ix = x0; ix <= std::min(x0 + w, nx - 1); ++ix)
                    density[static_cast<std::size_t>(iz * nx + ix)] += s;
        }
        for (int pass = 0; pass < 2; ++pass) {
            const std::string name = std::to_string(done.size());
            writeRaw(dir.path / ("in" + name), density);
            jobs += std::to_string(nx) + " " + std::to_string(nz) + " " +
                    (dir.path / ("in" + name)).string() + " " + (dir.path / ("out" + name)).string() + "\n";
            density = WoodMask::smooth(density, nx, nz);
            done.push_back({nx, nz, density});
        }
    }
    ASSERT_TRUE(scipyJobs(dir.path, "smooth", jobs)) << "scipy failed";
    std::int64_t worst = 0;
    for (std::size_t job = 0; job < done.size(); ++job) {
        const std::vector<float>& ours = done[job].ours;
        const std::vector<float> theirs =
            readRaw<float>(dir.path / ("out" + std::to_string(job)), 2 * ours.size());
        for (std::size_t i = 0; i < ours.size(); ++i) {
            worst = std::max(worst, ulps(ours[i], theirs[i]));
            ASSERT_LE(ulps(ours[i], theirs[i]), 8)
                << "job " << job << " cell " << i << ": " << ours[i] << " against " << theirs[i];
            ASSERT_EQ(std::bit_cast<std::uint32_t>(ours[i]),
                      std::bit_cast<std::uint32_t>(theirs[ours.size() + i]))
                << "job " << job << " cell " << i << ": the nine terms in order";
        }
    }
    EXPECT_GT(worst, 0) << "the two ways of summing should differ somewhere";
}

// Sampling over random forests against scipy's map_coordinates on the grid shifted by half a
// cell, with the grid padded by zeros ('grid-constant'), at points in and around the grid.
TEST(WoodMask, SamplingAgreesWithScipy) {
    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "no python3";
    rovantest::TempDir dir;
    std::mt19937 rng(77);
    std::vector<std::vector<float>> ours;
    std::string jobs;
    for (int round = 0; round < 10; ++round) {
        const auto mask = WoodMask::fromTrees(randomForest(rng, 200));
        if (!mask) continue;
        std::uniform_real_distribution<float> px(mask->origin.x - 24,
                                                 mask->origin.x + static_cast<float>(mask->nx) * 8 + 24);
        std::uniform_real_distribution<float> pz(mask->origin.z - 24,
                                                 mask->origin.z + static_cast<float>(mask->nz) * 8 + 24);
        std::vector<float>& values = ours.emplace_back();
        std::vector<double> uv;
        for (int i = 0; i < 4000; ++i) {
            const Point p{px(rng), pz(rng)};
            values.push_back(mask->at(p));
            uv.push_back(static_cast<double>((p.x - mask->origin.x) * 0.125f - 0.5f));
            uv.push_back(static_cast<double>((p.z - mask->origin.z) * 0.125f - 0.5f));
        }
        const std::string name = std::to_string(ours.size() - 1);
        writeRaw(dir.path / ("wood" + name), mask->wood);
        writeRaw(dir.path / ("points" + name), uv);
        jobs += std::to_string(mask->nx) + " " + std::to_string(mask->nz) + " " +
                (dir.path / ("wood" + name)).string() + " " + (dir.path / ("points" + name)).string() + " " +
                (dir.path / ("out" + name)).string() + "\n";
    }
    ASSERT_GE(ours.size(), 5u);
    ASSERT_TRUE(scipyJobs(dir.path, "sample", jobs)) << "scipy failed";
    for (std::size_t job = 0; job < ours.size(); ++job) {
        const std::vector<double> theirs =
            readRaw<double>(dir.path / ("out" + std::to_string(job)), ours[job].size());
        for (std::size_t i = 0; i < ours[job].size(); ++i)
            ASSERT_NEAR(ours[job][i], theirs[i], 2e-6) << "job " << job << " point " << i;
    }
}

} // namespace
