// The generator's forks on hand-made courses: where a fork may start and rejoin, the character of
// the alternative, its ids, the balancing segment and the climb count.
#include "RovanCore/Model/CourseForks.hpp"
#include "RovanCore/Model/MapLibrary.hpp"
#include "tests/RovanCore/Maps/FixturePacks.hpp"
#include "tests/RovanCore/Model/TestDesigns.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

using namespace rovancore;
using K = Segment::Kind;
using Leg = RouteDesign::Leg;

namespace {

// Both values go unchanged into every makeForks and balance call here, so the expected numbers
// differ between cases only through the segments, the map and the arguments named in the test.
constexpr double ftp = 250;
constexpr double mass = 84;

// The duration is set by hand and does not follow from length or grade, so a 2000 m flat also
// lasts 30 unless a case says otherwise. targetPct is 0.7 for all, which lets a test notice when
// it has been computed anew.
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
    // The two ends add 200 m, so course(flats(40)) is 4200 m long and main segment k starts at 100
    // + 100k as long as the segments before it are 100 m. The split fractions in the tables are
    // taken of this whole length.
    std::vector<Segment> out{seg(K::warmup, 100)};
    out.insert(out.end(), main.begin(), main.end());
    out.push_back(seg(K::cooldown, 100));
    return out;
}

std::vector<Segment> flats(int count, double length = 100) {
    return std::vector<Segment>(static_cast<std::size_t>(count), seg(K::flat, length));
}

// MapLibrary's downloaded maps are shared by the whole process, so they are cleared before and
// after each test. Without that, designs left by one test would still be there in the next.
class Forks : public ::testing::Test {
protected:
    void SetUp() override {
        rovantest::loadFixturePacks();
        MapLibrary::removeDownloaded();
        std::vector<RouteDesign> designs;
        const auto add = [&](std::string id, std::vector<RouteDesign::SplitDesign> splits) {
            // The designs share one shape and one leg and differ in id and splits, so two cases
            // with the same segments can differ only because of the splits.
            RouteDesign d = rovantest::square(std::move(id), {Leg::flat(10'000, 0)});
            d.splits = std::move(splits);
            designs.push_back(std::move(d));
        };
        add("forks-none", {});
        add("forks-0", {rovantest::split(0, 0.5)});
        add("forks-0-60", {rovantest::split(0, 0.6)});
        add("forks-late", {rovantest::split(0.3, 0.5)});
        add("forks-two", {rovantest::split(0, 0.3), rovantest::split(0.4, 0.6)});
        MapLibrary::addDownloaded(designs, std::nullopt, std::nullopt);
    }
    void TearDown() override { MapLibrary::removeDownloaded(); }

    // A new generator with a fixed seed is made for each call, so the alternatives are repeatable
    // and no case depends on how many random numbers an earlier one drew.
    static std::vector<CourseFork> forks(const std::string& map, const std::vector<Segment>& segments) {
        CourseRequest r;
        r.type = CourseType::flat;
        r.mapID = map;
        SeededRNG rng(7);
        return CourseForks::makeForks(segments, r, ftp, mass, rng);
    }
};

TEST_F(Forks, WhereForksStartAndRejoin) {
    struct Case {
        const char* what;
        const char* map;
        std::vector<Segment> segments;
        std::vector<double> starts; // of the forks made
        // One entry per start; 0 means that the length is not compared.
        std::vector<double> mainLengths;
    };
    // The first main segment now runs from 100 to 2100, so the point 900 m into the main part
    // falls inside it, and the fork has to wait for its end at 2100.
    std::vector<Segment> longFirst = flats(40);
    longFirst.front().length = 2000;
    // With the split 0 to 0.6 of 4200 m, the plain course forks at 1000 and rejoins at 2500. Here
    // 1000 to 1300 lie between two climbs, so the start moves to 1400, and 2500 comes straight
    // after a climb, so the rejoin moves back to 2400, leaving 1000 m.
    std::vector<Segment> climbs = flats(40);
    for (std::size_t k = 8; k < 13; ++k)
        climbs[k].kind = K::climb; // 900 ... 1400
    climbs[23].kind = K::climb;    // 2400 ... 2500
    // Expected places are segment boundaries: a start lies at or after the split's fraction (1260
    // gives 1300), a rejoin at or before it (0.3 of 6200 is 1860, which gives 1800).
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
        // The loop below indexes starts and mainLengths by fork, so a wrong count must end the
        // test here.
        ASSERT_EQ(made.size(), c.starts.size());
        for (std::size_t k = 0; k < made.size(); ++k) {
            EXPECT_EQ(made[k].id, static_cast<std::int64_t>(k));
            // Exact comparison works because positions are sums of whole metres, which a double
            // holds without rounding.
            EXPECT_EQ(made[k].start, c.starts[k]);
            EXPECT_EQ(made[k].baseStart, c.starts[k]);
            if (c.mainLengths[k] > 0) {
                EXPECT_EQ(made[k].mainLength, c.mainLengths[k]);
            }
            EXPECT_FALSE(made[k].tookAlt);
            double altLength = 0;
            for (const Segment& s : made[k].altSegments)
                altLength += s.length;
            // Also exact: the stored length must equal what adding the segments from front to back
            // gives.
            EXPECT_EQ(made[k].altLength, altLength);
        }
    }
}

TEST_F(Forks, AscentChoosesTheAlternative) {
    for (const auto& [length, title] : {std::pair{1200.0, "HILLS"}, std::pair{1240.0, "FLATS"}}) {
        std::vector<Segment> main = flats(40);
        // The segment starts at 1100, just after the fork's start at 1000, and ends at 2300 or
        // 2340, before the split's end at half the course (2650 or 2670), so its whole climb
        // counts for the main way.
        main[10] = seg(K::flat, length, 2.5); // 30 m and 31 m up, not a climbing grade
        const std::vector<CourseFork> made = forks("forks-0", course(main));
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0].altTitle, std::string(title));
        EXPECT_EQ(made[0].mainTitle, std::string(title) == "HILLS" ? "FLATS" : "HILLS");
        // Both ways climb by the same net height.
        double rise = 0;
        for (const Segment& s : made[0].altSegments)
            rise += s.grade / 100 * s.length;
        // The tolerance equals the 5 cm within which balance leaves a difference alone, as the
        // first case of the next test shows.
        EXPECT_NEAR(rise, 2.5 / 100 * length, 0.05);
    }
}

TEST(ForkBalance, AppendsOrSpreads) {
    struct Case {
        const char* what;
        std::vector<Segment> segments;
        // The height difference that balance has to make up, negative for a descent.
        double rise;
        bool flats;
        double length; // of the appended segment, 0 for none
        double grade;
        K kind;
    };
    // Worked lengths: 100 m at 4 % needs 2500 m, while 101 m would need 2525 m and so goes to 7 %,
    // about 1443 m. A rise of 1 m at 4 % would be 25 m long, so the 40 m minimum applies and the
    // grade drops to 1 / 40 = 2.5 %. For flats, 30 m over 1000 m is 3 %, too much to spread, so
    // 750 m at 4 % is appended.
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
        // Nothing was appended, and for the empty list back() would have no element to return.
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
        // 10 m over 1000 m adds 1 % to both grades. The target is then worked out again from the
        // new grade and multiplied by the last argument, so the 0.7 from seg must be gone.
        EXPECT_NEAR(s.grade, 1, 1e-12);
        EXPECT_EQ(s.kind, K::flat);
        EXPECT_DOUBLE_EQ(s.targetPct, CourseGenerator::pctForGrade(1) * 1.08);
    }
}

TEST(ForkClimbs, CountsRuns) {
    struct Case {
        const char* what;
        std::vector<Segment> segments;
        std::int64_t count;
    };
    // Neighbouring climbs are judged as one run: 200 m and 200 m at 3 % rise 12 m together and
    // count once. A flat of only 10 m between them breaks the run, and neither half is enough
    // alone.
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
            // Seeded inside the loop, so both recipes start from the same random state whatever
            // ran before.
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
            // The blocks may fall short of the time by up to one second but may not exceed it;
            // 1e-9 allows for rounding in the sum. For 0.5 s there is no lower bound, so an empty
            // list passes.
            EXPECT_LE(time, seconds + 1e-9);
            if (seconds > 1) {
                EXPECT_GE(time, seconds - 1 - 1e-9);
            }
        }
    }
}

} // namespace
