// The interval workouts: set counts, shortening, fills and titles of every style, the blocks of
// one workout in full, the power scale, and the block found at a time against a walk of the list
// (micro-bursts find it without laying the list out).
#include "RovanCore/Courses/CourseGenerator.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

using namespace rovancore;
using Block = CourseGenerator::Block;
using SegmentKind = Segment::Kind;

namespace {

struct Shape {
    double fill = 0; // each of the two fills; 0 for none
    double work = 0; // efforts and recoveries
    std::int64_t efforts = 0;
    std::int64_t recoveries = 0;
};

Shape shapeOf(const std::vector<Block>& blocks) {
    Shape out;
    for (const Block& block : blocks) {
        if (block.kind == SegmentKind::flat) {
            out.fill = block.duration;
            continue;
        }
        out.work += block.duration;
        (block.kind == SegmentKind::effort ? out.efforts : out.recoveries) += 1;
    }
    return out;
}

// The block at t as the group-workout rule reads it: add durations from `from` in turn.
std::optional<Block> walk(const std::vector<Block>& blocks, double from, double t) {
    double end = from;
    for (const Block& block : blocks) {
        end += block.duration;
        if (end > t) return block;
    }
    return std::nullopt;
}

TEST(CourseIntervals, CountsShorteningFillsAndTitles) {
    struct Case {
        IntervalStyle style;
        double T;
        const char* title;
        Shape shape;
        const char* why;
    };
    const Case cases[] = {
        {IntervalStyle::sweetSpot, 2640, "3 \u00D7 10 min @ 90%", {180, 2280, 3, 2}, "fill 2 x 180"},
        {IntervalStyle::threshold,
         2999,
         "4 \u00D7 8 min @ 100%",
         {179.5, 2640, 4, 3},
         "short sets below 3000"},
        {IntervalStyle::threshold, 3000, "3 \u00D7 12 min @ 100%", {180, 2640, 3, 2}, "long sets from 3000"},
        {IntervalStyle::vo2, 100, "1 \u00D7 3 min @ 115%", {0, 100, 1, 0}, "shortened, title keeps 3 min"},
        {IntervalStyle::vo2, 1e6, "8 \u00D7 3 min @ 115%", {498'650, 2700, 8, 7}, "capped at 8"},
        {IntervalStyle::sprints, 5, "1 \u00D7 30 s @ 140%", {0, 9, 1, 0}, "shortened to 0.3, no fill"},
        {IntervalStyle::sprints, 40, "1 \u00D7 30 s @ 140%", {0, 30, 1, 0}, "a 5 s fill is not added"},
        {IntervalStyle::sprints, 41, "1 \u00D7 30 s @ 140%", {5.5, 30, 1, 0}, "5.5 s is"},
        {IntervalStyle::tempo, 5000, "4 \u00D7 15 min @ 85%", {430, 4140, 4, 3}, ""},
        {IntervalStyle::overUnders,
         3000,
         "4 \u00D7 9 min over-unders",
         {60, 2880, 24, 3},
         "six pieces a set"},
        {IntervalStyle::pyramid,
         1000,
         "1-2-3-2-1 min @ 108%",
         {42.5, 915, 5, 4},
         "the full ladder is 1650 s"},
        {IntervalStyle::pyramid,
         1650,
         "1-2-3-4-3-2-1 min @ 108%",
         {0, 1650, 7, 6},
         "exactly the full ladder"},
        {IntervalStyle::pyramid, 100, "1 min @ 108%", {20, 60, 1, 0}, "falls back to one step"},
        {IntervalStyle::pyramid, 10, "1 min @ 108%", {0, 60, 1, 0}, "never shortened"},
        {IntervalStyle::microBursts,
         1500,
         "2 \u00D7 10 \u00D7 40/20 s @ 120%",
         {20, 1460, 20, 19},
         "last rest dropped"},
        {IntervalStyle::microBursts, 0, "1 \u00D7 10 \u00D7 40/20 s @ 120%", {0, 580, 10, 9}, "at least one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(toRaw(c.style)) + " " + std::to_string(c.T) + ": " + c.why);
        const auto out = CourseGenerator::intervals(c.style, c.T, 1);
        EXPECT_EQ(out.title, c.title);
        const Shape shape = shapeOf(out.blocks);
        EXPECT_EQ(shape.fill, c.shape.fill);
        EXPECT_DOUBLE_EQ(shape.work, c.shape.work);
        EXPECT_EQ(shape.efforts, c.shape.efforts);
        EXPECT_EQ(shape.recoveries, c.shape.recoveries);
        // With a fill the workout fills the main duration exactly.
        if (shape.fill > 0) {
            EXPECT_DOUBLE_EQ(shape.work + 2 * shape.fill, c.T);
        }
    }
}

TEST(CourseIntervals, BlocksOfOneWorkout) {
    const double recoverGrade = CourseGenerator::gradeForPct(0.55);
    EXPECT_EQ(recoverGrade, -1.5);
    const double effortGrade = CourseGenerator::gradeForPct(0.9);
    const std::vector<Block> expected{
        {SegmentKind::flat, 180, 0.5, 0.68, "Settle in", std::nullopt, std::nullopt},
        {SegmentKind::effort, 600, effortGrade, 0.9, "Rep 1", 1, 3},
        {SegmentKind::recovery, 240, -1.5, 0.55, "Recover", std::nullopt, std::nullopt},
        {SegmentKind::effort, 600, effortGrade, 0.9, "Rep 2", 2, 3},
        {SegmentKind::recovery, 240, -1.5, 0.55, "Recover", std::nullopt, std::nullopt},
        {SegmentKind::effort, 600, effortGrade, 0.9, "Rep 3", 3, 3},
        {SegmentKind::flat, 180, 0.3, 0.66, "Endurance", std::nullopt, std::nullopt},
    };
    EXPECT_EQ(CourseGenerator::intervals(IntervalStyle::sweetSpot, 2640, 1).blocks, expected);

    // An over-under set is six pieces under one label; micro-bursts number every burst.
    const auto overUnders = CourseGenerator::intervals(IntervalStyle::overUnders, 1600, 1).blocks;
    ASSERT_EQ(overUnders.size(), 2 + 6 + 1 + 6);
    EXPECT_EQ(overUnders[6].label, "Rep 1");
    EXPECT_EQ(overUnders[8].label, "Rep 2");
    EXPECT_EQ(overUnders[8].repCount, 2);
    const auto bursts = CourseGenerator::intervals(IntervalStyle::microBursts, 1500, 1).blocks;
    EXPECT_EQ(bursts[bursts.size() - 2].label, "Rep 20");
    EXPECT_EQ(bursts[bursts.size() - 2].repCount, 20);
    EXPECT_EQ(bursts[20].duration, 300); // after the tenth burst, before the second cycle
}

TEST(CourseIntervals, ScaleTouchesEffortsOnly) {
    const auto blocks = CourseGenerator::intervals(IntervalStyle::sprints, 1000, 1.04).blocks;
    const Block& sprint = blocks[1];
    EXPECT_EQ(sprint.pct, 1.4 * 1.04);
    EXPECT_NEAR(sprint.grade, 8.5 + (1.456 - 1.2) / 0.3 * 2.5, 1e-9); // between the table's 1.2 and 1.5
    EXPECT_EQ(blocks.front().pct, 0.68);
    EXPECT_EQ(blocks[2].pct, 0.55);
    EXPECT_EQ(blocks.back().pct, 0.66);
    // No upper cap on a scaled target.
    EXPECT_EQ(CourseGenerator::intervals(IntervalStyle::sprints, 1000, 2).blocks[1].pct, 2.8);
}

TEST(CourseIntervals, RefusesDurationsThatAreNotFinite) {
    for (const IntervalStyle style : allIntervalStyles)
        for (const double T : {std::nan(""), std::numeric_limits<double>::infinity()}) {
            EXPECT_THROW(CourseGenerator::intervals(style, T, 1), std::invalid_argument) << toRaw(style);
            EXPECT_THROW(CourseGenerator::intervalAt(style, T, 1, 0, 10), std::invalid_argument);
        }
}

// Every style, durations around their set lengths, and times on and beside every block's edge.
TEST(CourseIntervals, BlockAtTimeIsTheListWalks) {
    for (const IntervalStyle style : allIntervalStyles)
        for (const double T : {0.0, 100.0, 599.5, 1500.0, 2100.0, 2700.0, 3001.0, 5400.0, 8999.0, 12'345.0}) {
            const auto blocks = CourseGenerator::intervals(style, T, 1.1).blocks;
            std::vector<double> times{-1, 300, std::numeric_limits<double>::infinity()};
            double end = 300;
            for (const Block& block : blocks) {
                end += block.duration;
                times.insert(times.end(), {end - 0.25, end, end + 0.25});
            }
            for (const double t : times)
                EXPECT_EQ(CourseGenerator::intervalAt(style, T, 1.1, 300, t), walk(blocks, 300, t))
                    << toRaw(style) << " T " << T << " t " << t;
        }
}

// A main duration of years: a million cycles and more, never laid out.
TEST(CourseIntervals, MicroBurstsOfAnyLengthWithoutTheList) {
    const double T = 9e8;                      // n = 1'000'000
    const double fill = (T + 300 - 880e6) / 2; // what the cycles leave, halved
    const double cycles = fill + 880 * 999'999;
    struct Case {
        double t;
        std::optional<std::string> label;
        double pct;
    };
    const Case cases[] = {
        {fill - 1, "Settle in", 0.68},
        {fill, "Rep 1", 1.2},
        {fill + 880 * 5 + 45, "Recover", 0.55},       // after the 51st burst
        {fill + 880 * 5 + 9 * 60 + 1, "Rep 60", 1.2}, // the cycle's tenth burst
        {fill + 880 * 5 + 600, "Recover", 0.55},      // the rest between cycles
        {cycles + 579.5, "Rep 10000000", 1.2},
        {cycles + 580, "Endurance", 0.66},
    };
    for (const Case& c : cases) {
        const auto block = CourseGenerator::intervalAt(IntervalStyle::microBursts, T, 1, 0, c.t);
        ASSERT_TRUE(block) << c.t;
        EXPECT_EQ(block->label, c.label) << c.t;
        EXPECT_EQ(block->pct, c.pct) << c.t;
        if (block->rep) {
            EXPECT_EQ(block->repCount, 10'000'000);
        }
    }
    EXPECT_FALSE(CourseGenerator::intervalAt(IntervalStyle::microBursts, T, 1, 0, cycles + 580 + fill));
    // The largest count a 64-bit number of reps allows, and beyond it.
    EXPECT_TRUE(CourseGenerator::intervalAt(IntervalStyle::microBursts, 5e20, 1, 0, 100));
    EXPECT_THROW(CourseGenerator::intervalAt(IntervalStyle::microBursts, 1e21, 1, 0, 100),
                 std::invalid_argument);
}

} // namespace
