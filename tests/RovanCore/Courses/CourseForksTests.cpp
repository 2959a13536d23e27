// The generator's forks on hand-made courses: where a fork may start and rejoin, the character of
// the alternative, its ids, the balancing segment and the climb count.
#include "RovanCore/Courses/CourseForks.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"
#include "tests/Common/SourceDir.hpp"
#include "tests/Common/Subprocess.hpp"
#include "tests/RovanCore/Courses/CourseRecipesPython.hpp"
#include "tests/RovanCore/Courses/TestDesigns.hpp"
#include "tests/RovanCore/Maps/FixturePacks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace rovancore;
using K = Segment::Kind;
using Leg = RouteDesign::Leg;
using Block = CourseGenerator::Block;

namespace {

using rovantest::hexFloat;

constexpr double ftp = 250;
constexpr double mass = 84;

Segment seg(K kind, double length, double grade = 0, double duration = 30) {
    Segment s;
    s.kind = kind;
    s.length = length;
    s.grade = grade;
    s.targetPct = 0.7;
    s.estDuration = duration;
    return s;
}

// A 100 m warm-up, the main part, a 100 m cool-down.
std::vector<Segment> course(std::vector<Segment> main) {
    std::vector<Segment> out{seg(K::warmup, 100)};
    out.insert(out.end(), main.begin(), main.end());
    out.push_back(seg(K::cooldown, 100));
    return out;
}

std::vector<Segment> flats(int count, double length = 100) {
    return std::vector<Segment>(static_cast<std::size_t>(count), seg(K::flat, length));
}

class Forks : public ::testing::Test {
protected:
    void SetUp() override {
        rovantest::loadFixturePacks();
        MapLibrary::removeDownloaded();
        std::vector<RouteDesign> designs;
        const auto add = [&](std::string id, std::vector<RouteDesign::SplitDesign> splits) {
            RouteDesign d = rovantest::square(std::move(id), {Leg::flat(10'000, 0)});
            d.splits = std::move(splits);
            designs.push_back(std::move(d));
        };
        add("forks-none", {});
        add("forks-0", {rovantest::split(0, 0.5)});
        add("forks-0-60", {rovantest::split(0, 0.6)});
        add("forks-late", {rovantest::split(0.3, 0.5)});
        add("forks-two", {rovantest::split(0, 0.3), rovantest::split(0.4, 0.6)});
        // The branch about three times as long as the main road between its fractions, and about a
        // third as long.
        add("forks-long-branch", {rovantest::split(0, 0.25, {{0.5, -1.45}})});
        add("forks-short-branch", {rovantest::split(0.16, 0.84)});
        MapLibrary::addDownloaded(designs, std::nullopt, std::nullopt);
    }
    void TearDown() override { MapLibrary::removeDownloaded(); }

    static std::vector<CourseFork> forks(const std::string& map, const std::vector<Segment>& segments) {
        SeededRNG rng(7);
        return forks(map, segments, rng);
    }
    static std::vector<CourseFork> forks(const std::string& map, const std::vector<Segment>& segments,
                                         SeededRNG& rng) {
        CourseRequest r;
        r.type = CourseType::flat;
        r.mapID = map;
        return CourseForks::makeForks(segments, r, ftp, mass, rng);
    }
    // The branch's length over the main road's between the split's fractions, as the design draws them.
    static double branchRatio(const std::string& map) {
        const auto design = MapLibrary::find(map);
        const RouteDesign::Line line = design->polyline(1600);
        const auto branch = RouteDesign::branch(design->splits.front(), line);
        double length = 0;
        for (std::size_t k = 1; k < branch.size(); ++k)
            length += std::hypot(branch[k].x - branch[k - 1].x, branch[k].y - branch[k - 1].y);
        const auto& split = design->splits.front();
        return length / ((split.u1 - split.u0) * line.cum.back());
    }
};

TEST_F(Forks, WhereForksStartAndRejoin) {
    struct Case {
        const char* what;
        const char* map;
        std::vector<Segment> segments;
        std::vector<double> starts; // of the forks made
        std::vector<double> mainLengths;
    };
    std::vector<Segment> longFirst = flats(40);
    longFirst.front().length = 2000;
    std::vector<Segment> climbs = flats(40);
    for (std::size_t k = 8; k < 13; ++k)
        climbs[k].kind = K::climb; // 900 ... 1400
    climbs[23].kind = K::climb;    // 2400 ... 2500
    const std::vector<Case> cases{
        {"no splits", "forks-none", course(flats(40)), {}, {}},
        // u0 0 and u1 0.5 of 4200 m: the first start 900 m into the main part, rejoin at 2100.
        {"900 m into the main part", "forks-0", course(flats(40)), {1000}, {1100}},
        {"never on the first main segment", "forks-0", course(longFirst), {2100}, {0}},
        // u0 0.3 of 4200 = 1260: start 1300; rejoin at 2100.
        {"at the split's fraction", "forks-late", course(flats(40)), {1300}, {800}},
        // u1 0.6 of 3200 m: rejoin at 1900, 1200 m before the cool-down; of 4200 m at 2500.
        {"1400 m before the cool-down", "forks-0-60", course(flats(30)), {}, {}},
        {"1600 m before the cool-down", "forks-0-60", course(flats(40)), {1000}, {1500}},
        // 3000 m: u1 × 3200 = 1600, 600 m after the start at 1000.
        {"800 m main way", "forks-0", course(flats(30)), {}, {}},
        // Not between two climbs; not rejoining after one.
        {"around climbs", "forks-0-60", course(climbs), {1400}, {1000}},
        // 6200 m: 1000 to 1800, and 2500 to 3700.
        {"two splits", "forks-two", course(flats(60)), {1000, 2500}, {800, 1200}},
        {"no warm-up", "forks-0", flats(40), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<CourseFork> made = forks(c.map, c.segments);
        ASSERT_EQ(made.size(), c.starts.size());
        for (std::size_t k = 0; k < made.size(); ++k) {
            EXPECT_EQ(made[k].id, static_cast<std::int64_t>(k));
            EXPECT_EQ(made[k].start, c.starts[k]);
            EXPECT_EQ(made[k].baseStart, c.starts[k]);
            if (c.mainLengths[k] > 0) {
                EXPECT_EQ(made[k].mainLength, c.mainLengths[k]);
            }
            EXPECT_FALSE(made[k].tookAlt);
            double altLength = 0;
            for (const Segment& s : made[k].altSegments)
                altLength += s.length;
            EXPECT_EQ(made[k].altLength, altLength);
        }
    }
}

TEST_F(Forks, AscentChoosesTheAlternative) {
    for (const auto& [length, title] : {std::pair{1200.0, "HILLS"}, std::pair{1240.0, "FLATS"}}) {
        std::vector<Segment> main = flats(40);
        main[10] = seg(K::flat, length, 2.5); // 30 m and 31 m up, not a climbing grade
        const std::vector<CourseFork> made = forks("forks-0", course(main));
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0].altTitle, std::string(title));
        EXPECT_EQ(made[0].mainTitle, std::string(title) == "HILLS" ? "FLATS" : "HILLS");
        // Both ways climb by the same net height.
        double rise = 0;
        for (const Segment& s : made[0].altSegments)
            rise += s.grade / 100 * s.length;
        EXPECT_NEAR(rise, 2.5 / 100 * length, 0.05);
    }
}

// The alternative is sized to the branch road, the ratio held to 0.6 ... 1.8 of the main way.
TEST_F(Forks, BranchRatioIsClamped) {
    struct Case {
        const char* map;
        std::size_t flatCount;
        double lo, hi; // the branch's own ratio
        double clamped;
    };
    for (const Case& c :
         {Case{"forks-long-branch", 80, 2.9, 3.1, 1.8}, Case{"forks-short-branch", 130, 0.3, 0.36, 0.6}}) {
        SCOPED_TRACE(c.map);
        const double raw = branchRatio(c.map);
        ASSERT_GT(raw, c.lo);
        ASSERT_LT(raw, c.hi);
        const std::vector<CourseFork> made = forks(c.map, course(flats(static_cast<int>(c.flatCount))));
        ASSERT_EQ(made.size(), 1u);
        EXPECT_NEAR(made[0].altLength / (made[0].mainLength * c.clamped), 1, 0.03);
    }
}

// A build within 3 % of the target is taken at once; otherwise builds go on, six at most, each
// drawing further from the course's generator.
TEST_F(Forks, BuildsAtMostSix) {
    struct Case {
        const char* what;
        const char* map;
        std::vector<Segment> segments;
        std::vector<double> builds; // the durations the builds lay out
    };
    // 13 s a main-way segment: ten of them at a ratio of 1.8 lay out hills within 3 % of 1800 m.
    std::vector<Segment> steady = flats(80);
    for (Segment& s : steady)
        s.estDuration = 13;
    // 1 ms a segment: every build lays out under a second of hills, which draws only its lead-in
    // (whatever the duration below a second) and balances to nothing, so no build comes near the
    // target.
    std::vector<Segment> instant = flats(40);
    for (Segment& s : instant)
        s.estDuration = 0.001;
    const std::vector<Case> cases{
        {"accepted at once", "forks-long-branch", course(steady), {130 * 1.8}},
        {"six builds", "forks-0", course(instant), std::vector<double>(6, 0.5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SeededRNG drawn(7);
        const std::vector<CourseFork> made = forks(c.map, c.segments, drawn);
        ASSERT_EQ(made.size(), 1u);
        SeededRNG replayed(7);
        for (const double seconds : c.builds)
            CourseForks::altHills(seconds, replayed);
        EXPECT_EQ(drawn.next(), replayed.next());
        if (c.builds.size() == 1) {
            EXPECT_NEAR(made[0].altLength / (made[0].mainLength * 1.8), 1, 0.03);
        } else {
            EXPECT_TRUE(made[0].altSegments.empty());
        }
    }
}

TEST(ForkBalance, AppendsOrSpreads) {
    struct Case {
        const char* what;
        std::vector<Segment> segments;
        double rise;
        bool flats;
        double length; // of the appended segment, 0 for none
        double grade;
        K kind;
    };
    const std::vector<Case> cases{
        {"within 5 cm", {seg(K::flat, 1000)}, 0.04, false, 0, 0, K::flat},
        {"2500 m at 4 %", {seg(K::flat, 1000)}, 100, false, 2500, 4, K::climb},
        {"beyond 2500 m", {seg(K::flat, 1000)}, 101, false, 101.0 / 7 * 100, 7, K::climb},
        {"down at 4.5 %", {seg(K::flat, 1000)}, -9, false, 200, -4.5, K::descent},
        {"empty list, 40 m at least", {}, 1, true, 40, 2.5, K::climb},
        {"empty list, nothing to match", {}, 0, true, 0, 0, K::flat},
        {"flats beyond 2 %", {seg(K::flat, 1000)}, 30, true, 750, 4, K::climb},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Segment> out = CourseForks::balance(c.segments, c.rise, c.flats, ftp, mass, 1);
        ASSERT_EQ(out.size(), c.segments.size() + (c.length > 0 ? 1 : 0));
        if (c.length == 0) continue;
        const Segment& added = out.back();
        EXPECT_NEAR(added.length, c.length, 1e-9);
        EXPECT_NEAR(added.grade, c.grade, 1e-9);
        EXPECT_EQ(added.kind, c.kind);
        EXPECT_FALSE(added.label);
        EXPECT_GT(added.estDuration, 0);
    }
    // The flat alternative within 2 % has the difference spread over its grades.
    const std::vector<Segment> spread =
        CourseForks::balance({seg(K::flat, 500), seg(K::flat, 500)}, 10, true, ftp, mass, 1.08);
    ASSERT_EQ(spread.size(), 2u);
    for (const Segment& s : spread) {
        EXPECT_NEAR(s.grade, 1, 1e-12);
        EXPECT_EQ(s.kind, K::flat);
        EXPECT_DOUBLE_EQ(s.targetPct, CourseGenerator::pctForGrade(1) * 1.08);
    }
}

// One build of a fork's alternative (the recipe, its targets scaled and capped, the conversion to
// segments and the balance) as an independent reading in python works it out, number for number.
TEST(ForkBalance, AlternativesAgreeWithPython) {
    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "python3 is missing";
    struct Case {
        const char* what;
        bool hills;
        std::uint64_t seed;
        double seconds, rise;
        bool flats;
        double ftp, scale;
        char outcome; // the difference 's'pread, a segment 'a'ppended, or the list 'u'nchanged
    };
    const std::vector<Case> cases{
        {"spread over the flats", false, 3, 300, 20, true, 250, 1.0, 's'},
        {"flats beyond 2 %", false, 3, 300, 100, true, 250, 1.08, 'a'},
        {"descent after flats", false, 5, 200, -100, true, 250, 0.9, 'a'},
        {"hills", true, 7, 600, 30, false, 250, 1.0, 'a'},
        {"hills, down", true, 7, 600, -80, false, 250, 1.08, 'a'},
        {"beyond 2500 m", true, 11, 1800, 400, false, 250, 1.0, 'a'},
        {"nothing laid: 40 m", true, 2, 0.5, 1, false, 250, 1.0, 'a'},
        {"nothing laid, nothing to match", false, 2, 0.5, 0.04, true, 250, 1.0, 'u'},
        {"under 40 W", false, 9, 400, 3, true, 40, 0.9, 's'},
    };
    std::string input;
    for (const Case& c : cases)
        input += std::string("alternative ") + (c.hills ? "altHills " : "altFlats ") +
                 std::to_string(c.seed) + " " + hexFloat(c.seconds) + " " + hexFloat(c.rise) + " " +
                 (c.flats ? "1 " : "0 ") + hexFloat(c.ftp) + " " + hexFloat(mass) + " " + hexFloat(c.scale) +
                 "\n";
    const auto output = rovantest::courseRecipes(input);
    ASSERT_TRUE(output);
    std::istringstream lines(*output);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SeededRNG rng(c.seed);
        std::vector<Block> blocks =
            c.hills ? CourseForks::altHills(c.seconds, rng) : CourseForks::altFlats(c.seconds, rng);
        std::vector<Segment> converted;
        for (Block& b : blocks) {
            b.pct = std::min(1.25, b.pct * c.scale);
            converted.push_back(CourseGenerator::segment(b, c.ftp, mass));
        }
        const std::vector<Segment> balanced =
            CourseForks::balance(converted, c.rise, c.flats, c.ftp, mass, c.scale);
        EXPECT_EQ(balanced.size(), converted.size() + (c.outcome == 'a' ? 1 : 0));
        if (c.outcome == 's') EXPECT_NE(balanced, converted);
        if (c.outcome == 'u') EXPECT_EQ(balanced, converted);
        std::string line;
        for (const Segment& s : balanced) {
            ASSERT_TRUE(std::getline(lines, line));
            std::istringstream fields(line);
            std::string kind, length, grade, pct, duration, label;
            fields >> kind >> length >> grade >> pct >> duration >> label;
            EXPECT_EQ(kind, toRaw(s.kind)) << line;
            for (const auto& [mine, theirs] :
                 {std::pair{s.length, length}, std::pair{s.grade, grade}, std::pair{s.targetPct, pct},
                  std::pair{s.estDuration, duration}})
                EXPECT_EQ(hexFloat(mine), hexFloat(std::strtod(theirs.c_str(), nullptr))) << line;
            std::string mine = s.label ? *s.label : "-";
            std::replace(mine.begin(), mine.end(), ' ', '_');
            EXPECT_EQ(label, mine) << line;
        }
        ASSERT_TRUE(std::getline(lines, line));
        ASSERT_EQ(line, "end") << "python made more segments";
    }
}

TEST(ForkClimbs, CountsRuns) {
    struct Case {
        const char* what;
        std::vector<Segment> segments;
        std::int64_t count;
    };
    const std::vector<Case> cases{
        {"250 m at 2.5 %", {seg(K::climb, 250, 2.5)}, 1},
        {"250 m at 2.4 %", {seg(K::climb, 250, 2.4)}, 0},
        {"two 200 m in a row", {seg(K::climb, 200, 3), seg(K::climb, 200, 3)}, 1},
        {"split by a flat", {seg(K::climb, 200, 3), seg(K::flat, 10), seg(K::climb, 200, 3)}, 0},
        {"two runs", {seg(K::climb, 300, 5), seg(K::descent, 100, -5), seg(K::climb, 300, 5)}, 2},
        {"none", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CourseForks::climbCount(c.segments), c.count);
    }
}

TEST(ForkRecipes, FillTheirTime) {
    for (const double seconds : {0.5, 60.0, 91.0, 600.0, 3600.0}) {
        SCOPED_TRACE(seconds);
        for (const bool hills : {false, true}) {
            SeededRNG rng(11);
            const auto blocks =
                hills ? CourseForks::altHills(seconds, rng) : CourseForks::altFlats(seconds, rng);
            double time = 0;
            for (const auto& b : blocks) {
                time += b.duration;
                EXPECT_GT(b.duration, 0);
                if (b.kind == K::climb) {
                    EXPECT_GE(b.grade, 3);
                    EXPECT_LE(b.grade, 10);
                    EXPECT_TRUE(b.label);
                }
            }
            EXPECT_LE(time, seconds + 1e-9);
            if (seconds > 1) {
                EXPECT_GE(time, seconds - 1 - 1e-9);
            }
        }
    }
}

} // namespace
