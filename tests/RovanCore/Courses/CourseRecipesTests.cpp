// The course blocks and recipes: the tables, the block-to-segment conversion, the recipes' edge
// cases, and golden block lists for every recipe over several seeds and durations, checked against
// an independent reading of the recipes in python.
#include "RovanCore/Courses/CourseForks.hpp"
#include "RovanCore/Courses/CourseRecipes.hpp"
#include "RovanCore/Courses/Physics.hpp"

#include "tests/Common/SourceDir.hpp"
#include "tests/Common/Subprocess.hpp"
#include "tests/RovanCore/Courses/CourseRecipesPython.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>

using namespace rovancore;
using Block = CourseGenerator::Block;
using Kind = Segment::Kind;

namespace {

using rovantest::hexFloat;

// Leaves rep and repCount empty, as the recipes do, so that whole blocks can be compared with ==.
Block block(Kind kind, double duration, double grade, double pct,
            std::optional<std::string> label = std::nullopt) {
    return {kind, duration, grade, pct, std::move(label), std::nullopt, std::nullopt};
}

// Gives the recipes one signature so a test can run them by name. Hill repeats also return a name,
// which the lambda drops; the golden test calls that recipe itself to get it. The map is built
// once and lives on, so the returned reference stays valid.
const std::map<std::string, std::function<std::vector<Block>(double, SeededRNG&)>>& recipes() {
    static const std::map<std::string, std::function<std::vector<Block>(double, SeededRNG&)>> all{
        {"flat", CourseRecipes::flat},
        {"rolling", CourseRecipes::rolling},
        {"hilly", CourseRecipes::hilly},
        {"mountain", CourseRecipes::mountain},
        {"timeTrial", CourseRecipes::timeTrial},
        {"crit", CourseRecipes::crit},
        {"granFondo", CourseRecipes::granFondo},
        {"recovery", CourseRecipes::recovery},
        {"hillRepeats", [](double t, SeededRNG& rng) { return CourseRecipes::hillRepeats(t, rng).blocks; }},
        {"altFlats", CourseForks::altFlats},
        {"altHills", CourseForks::altHills},
    };
    return all;
}

std::string underscored(std::string text) {
    for (char& c : text)
        if (c == ' ') c = '_';
    return text;
}

} // namespace

TEST(CourseBlocks, TablesAndSegments) {
    EXPECT_EQ(CourseGenerator::pctForGrade(-10), 0.48);
    EXPECT_EQ(CourseGenerator::pctForGrade(12), 1.06);
    EXPECT_DOUBLE_EQ(CourseGenerator::pctForGrade(2.5), 0.825);
    // Past the ends of the table the grade holds its end value: a target of 2 gives 11, no more.
    // In between it is interpolated: 0.95 lies halfway from 0.9 (grade 4) to 1.0 (grade 5.5), so
    // about 4.75. The sum is written out so that the rounding matches exactly.
    EXPECT_EQ(CourseGenerator::gradeForPct(0.4), -2);
    EXPECT_EQ(CourseGenerator::gradeForPct(2), 11);
    EXPECT_EQ(CourseGenerator::gradeForPct(0.95), (5.5 - 4) * ((0.95 - 0.9) / (1.0 - 0.9)) + 4);

    // A block of no time is still 15 m; power never drops below 40 W; the duration stays the block's.
    Block b = block(Kind::climb, 0, 6, 0.9, "Up");
    b.rep = 2;
    b.repCount = 5;
    const Segment zero = CourseGenerator::segment(b, 250, 80);
    EXPECT_EQ(zero.length, 15);
    EXPECT_EQ(zero.estDuration, 0);
    EXPECT_EQ(zero.kind, Kind::climb);
    EXPECT_EQ(zero.targetPct, 0.9);
    EXPECT_EQ(zero.label, "Up");
    EXPECT_EQ(zero.rep, 2);
    EXPECT_EQ(zero.repCount, 5);
    // 0.01 of 250 W is 2.5 W, so the speed is taken at the 40 W floor, while 0.8 below gives 200 W
    // and is used as it is.
    const Segment weak = CourseGenerator::segment(block(Kind::flat, 600, 1, 0.01), 250, 80);
    EXPECT_EQ(weak.length, std::max(15.0, Physics::steadySpeed(40, 1, 80) * 600));
    const Segment steady = CourseGenerator::segment(block(Kind::flat, 600, 0, 0.8), 250, 80);
    EXPECT_EQ(steady.length, Physics::steadySpeed(200, 0, 80) * 600);
}

TEST(CourseRecipes, EdgeCases) {
    SeededRNG rng(7);
    // A copy of the untouched generator. The calls down to the state check share rng, so a single
    // draw in any of them would show there.
    const SeededRNG start = rng;

    // Short flat courses draw nothing.
    EXPECT_EQ(CourseRecipes::flat(200, rng),
              (std::vector<Block>{block(Kind::flat, 140, 0.3, 0.74),
                                  block(Kind::effort, 60, 1.0, 1.05, "Sprint to the line")}));
    // The closing sprint takes 60 s of a 200 s course but all of a 50 s one. One second gives no
    // block at all, while a time trial of 0 s still lays out its last effort.
    EXPECT_EQ(CourseRecipes::flat(50, rng),
              (std::vector<Block>{block(Kind::effort, 50, 1.0, 1.05, "Sprint to the line")}));
    EXPECT_TRUE(CourseRecipes::flat(1, rng).empty());
    EXPECT_EQ(CourseRecipes::timeTrial(0, rng),
              (std::vector<Block>{block(Kind::effort, 0, 1.0, 1.0, "Empty the tank")}));
    EXPECT_EQ(CourseRecipes::crit(150, rng),
              (std::vector<Block>{block(Kind::flat, 120, 0.2, 0.75),
                                  block(Kind::effort, 30, 1.0, 1.5, "Bell lap sprint")}));
    EXPECT_TRUE(CourseRecipes::recovery(1, rng).empty());
    EXPECT_EQ(rng.state(), start.state()) << "none of these draws";

    // One crit lap past 150 s, its draw made.
    const auto crit = CourseRecipes::crit(151, rng);
    EXPECT_NE(rng.state(), start.state());
    EXPECT_EQ(crit.at(1).label, "Lap 1 sprint");
    EXPECT_EQ(std::count_if(crit.begin(), crit.end(), [](const Block& b) { return b.kind == Kind::climb; }),
              1);

    // Rolling with half a second left after the kicker still makes the descent's and flat's draws.
    SeededRNG a(3), b(3);
    const auto rolled = CourseRecipes::rolling(1.5, a);
    // Six draws bring b to the same state as a, although a's course comes out as one block. The
    // number of draws is part of the recipe: skipping those for blocks that are left out would
    // shift all later draws from the same generator.
    for (int i = 0; i < 6; ++i)
        (void)b.uniformClosed(0, 1);
    EXPECT_EQ(a.state(), b.state());
    EXPECT_EQ(rolled.size(), 1u);
    EXPECT_EQ(rolled[0].duration, 1.5);

    // Mountains: one climb below 2100 s, two below 4200 s, else three.
    const auto summits = [](double t) {
        // A new generator for each duration keeps the draws alike, so the count changes with the
        // time alone. Descents are counted because each climb is followed by one.
        SeededRNG r(11);
        const auto blocks = CourseRecipes::mountain(t, r);
        return std::count_if(blocks.begin(), blocks.end(),
                             [](const Block& b) { return b.kind == Kind::descent; });
    };
    EXPECT_EQ(summits(2099), 1);
    EXPECT_EQ(summits(2100), 2);
    EXPECT_EQ(summits(4199), 2);
    EXPECT_EQ(summits(4200), 3);

    // Hill repeats: 270 s below 2700 s, 360 s from there; 2700 s gives five and 300 s of lead-in.
    SeededRNG h(5);
    // Five repeats of 360 s and four descents of 150 s make 2400 s, which leaves 300 s for the
    // lead-in. Each repeat is two blocks of 180 s, hence 1 + 5 * 2 + 4 blocks, and index 4 is the
    // first half of the second repeat.
    const auto five = CourseRecipes::hillRepeats(2700, h);
    EXPECT_EQ(five.blocks.at(0), block(Kind::flat, 300, 0.8, CourseGenerator::pctForGrade(0.8)));
    EXPECT_EQ(five.blocks.at(1).duration, 180);
    EXPECT_EQ(five.blocks.size(), 1u + 5 * 2 + 4);
    // The climb's name is drawn, so the test takes it from the front of the title and expects the
    // same words in the labels.
    const std::string stem = five.name.substr(0, five.name.find(" \u00D7"));
    EXPECT_EQ(five.name, stem + " \u00D75");
    EXPECT_EQ(five.blocks.at(4).label, stem + " \u00B7 2/5");
    const Block& down = five.blocks.at(3);
    EXPECT_EQ(down.kind, Kind::descent);
    EXPECT_EQ(down.duration, 150);
    EXPECT_EQ(down.pct, 0.5);
    // The way down is 0.6 steeper than the first half of the climb: a first half at 6 would give
    // -6.6.
    EXPECT_NEAR(down.grade, -(five.blocks.at(1).grade + 0.6), 1e-12);
    SeededRNG h2(5);
    // The same seed one second below the limit uses repeats of 270 s, so a half lasts 135 s.
    EXPECT_EQ(CourseRecipes::hillRepeats(2699, h2).blocks.at(1).duration, 135);

    // The climb name of stem 8 (Kettle) in form 4.
    for (std::uint64_t seed = 0;; ++seed) {
        // Looks for a seed whose first draw, out of ten, is 8 and whose second, out of five, is 4.
        // The probe has used up those draws, so the name is made with a new generator of the same
        // seed. This also fixes the order: stem first, then form.
        SeededRNG probe(seed);
        if (probe.index(10) != 8 || probe.index(5) != 4) continue;
        SeededRNG named(seed);
        EXPECT_EQ(CourseRecipes::climbNameFor(named), "The Kettle Wall");
        break;
    }

    // A gran fondo holds no efforts.
    SeededRNG g(9);
    for (const Block& b : CourseRecipes::granFondo(7200, g)) {
        EXPECT_NE(b.kind, Kind::effort);
        EXPECT_FALSE(b.label && b.label->find("Sprint") != std::string::npos);
    }

    // Durations outside the domain throw before drawing.
    SeededRNG bad(1);
    EXPECT_THROW((void)CourseRecipes::flat(INFINITY, bad), std::invalid_argument);
    // 1e300 is finite and still refused, so the domain has an upper limit too. The state check
    // after these calls shows that a refused call leaves the generator as it was.
    EXPECT_THROW((void)CourseRecipes::hillRepeats(1e300, bad), std::invalid_argument);
    EXPECT_THROW((void)CourseRecipes::crit(NAN, bad), std::invalid_argument);
    EXPECT_EQ(bad.state(), SeededRNG(1).state());
}

TEST(CourseRecipes, FlatKeepsItsShape) {
    for (std::uint64_t seed = 0; seed < 40; ++seed) {
        SeededRNG rng(seed);
        // Durations run from 600 s to 600 + 97 * 39 = 4383 s, each with its own seed. Whatever is
        // drawn, the blocks must add up to the time asked, and the sprint must come last.
        const double t = 600 + 97.0 * static_cast<double>(seed);
        const auto blocks = CourseRecipes::flat(t, rng);
        double total = 0;
        for (const Block& b : blocks)
            total += b.duration;
        EXPECT_NEAR(total, t, 1e-6) << seed;
        EXPECT_EQ(blocks.back().label, "Sprint to the line");
        EXPECT_LE(blocks.back().duration, 60);
    }
}

// Golden block lists: every recipe over several seeds and durations, as an independent reading of
// the recipes in python lays them out, number for number.
TEST(CourseRecipes, GoldenListsAgreeWithPython) {
    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "python3 is missing";
    // The last seed has its top bit set, so it would turn negative if either side read it as a
    // signed number.
    const std::uint64_t seeds[] = {0, 1, 42, 0xDEADBEEF, 0x8000000000000005ULL};
    // Many of these lie on or beside a limit: 151 is just past the crit's 150, 2099 and 2100 part
    // one mountain climb from two, 2699 and 2700 change the length of the hill repeats, and 4200
    // brings the third climb.
    const double durations[] = {0,    1,    50,   151,  200,  209,  211,  600,
                                1500, 2099, 2100, 2699, 2700, 4200, 5400, 10800};
    std::string input;
    std::vector<std::tuple<std::string, std::uint64_t, double>> runs;
    for (const auto& [name, recipe] : recipes())
        for (const std::uint64_t seed : seeds)
            for (const double t : durations) {
                runs.emplace_back(name, seed, t);
                // The duration is sent as a hex float, so both sides start from the same bits.
                // runs is filled in the same order as the input, which is how answers are matched
                // to their runs.
                input += name + " " + std::to_string(seed) + " " + hexFloat(t) + "\n";
            }
    const auto output = rovantest::courseRecipes(input);
    ASSERT_TRUE(output);
    std::istringstream lines(*output);
    std::size_t blocksCompared = 0;
    for (const auto& [name, seed, t] : runs) {
        // A new generator for each run, as each input line carries its own seed and no draws pass
        // from one run to the next.
        SeededRNG rng(seed);
        std::vector<Block> blocks;
        std::optional<std::string> repeatsName;
        if (name == "hillRepeats") {
            auto repeats = CourseRecipes::hillRepeats(t, rng);
            blocks = std::move(repeats.blocks);
            repeatsName = repeats.name;
        } else {
            blocks = recipes().at(name)(t, rng);
        }
        const std::string where = name + " seed " + std::to_string(seed) + " T " + hexFloat(t);
        std::string line;
        for (const Block& b : blocks) {
            ASSERT_TRUE(std::getline(lines, line)) << where;
            std::istringstream fields(line);
            std::string kind, d, g, p, label;
            fields >> kind >> d >> g >> p >> label;
            // Stops at the first wrong kind, because the two lists are then out of step and the
            // comparisons after it would mean nothing.
            ASSERT_EQ(kind, toRaw(b.kind)) << where << ": " << line;
            EXPECT_EQ(hexFloat(b.duration), hexFloat(std::strtod(d.c_str(), nullptr))) << where;
            EXPECT_EQ(hexFloat(b.grade), hexFloat(std::strtod(g.c_str(), nullptr))) << where;
            EXPECT_EQ(hexFloat(b.pct), hexFloat(std::strtod(p.c_str(), nullptr))) << where;
            EXPECT_EQ(b.label ? underscored(*b.label) : "-", label) << where;
            // Recipes leave the rep fields empty, hill repeats included: those carry their count
            // in the label, as in 2/5.
            EXPECT_FALSE(b.rep || b.repCount);
            ++blocksCompared;
        }
        if (repeatsName) {
            // Only hill repeats have a name line, and it comes after their blocks and before the
            // end line.
            ASSERT_TRUE(std::getline(lines, line));
            EXPECT_EQ(line, "name " + underscored(*repeatsName)) << where;
        }
        ASSERT_TRUE(std::getline(lines, line));
        ASSERT_EQ(line, "end") << where << ": python laid out more blocks";
    }
    // Eleven recipes, five seeds and sixteen durations make 880 runs. The floor on the blocks
    // compared keeps the test from passing on lists that are empty or nearly so on both sides.
    EXPECT_GT(blocksCompared, 5000u);
}
