/*
 * Turns stretches of riding given by time into road segments given by length, and sets effort
 * targets from a road's grade. Two fixed tables carry the link between grade and effort, one for
 * each direction, and both are read through the same interpolation. Segment conversion leaves the
 * tables alone and takes the block's own grade and target as they stand, while the solo target
 * starts from the grade table and then adjusts it by segment kind and mode.
 */
#include "RovanCore/Model/CourseGenerator.hpp"

#include "RovanCore/Model/Interpolation.hpp"
#include "RovanCore/Model/Physics.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace rovancore {
namespace {

// Grade first, fraction second, with grades ascending so that neighbouring rows bracket a value:
// 0.5 % lies halfway between 0.70 and 0.74 and gives 0.72.
constexpr std::array<std::pair<double, double>, 13> gradeToPct{{{-6, 0.48},
                                                                {-3, 0.52},
                                                                {-1, 0.60},
                                                                {0, 0.70},
                                                                {1, 0.74},
                                                                {2, 0.80},
                                                                {3, 0.85},
                                                                {4, 0.89},
                                                                {5, 0.93},
                                                                {6, 0.97},
                                                                {7, 1.00},
                                                                {8, 1.03},
                                                                {10, 1.06}}};

// Not the inverse of the table above, so a round trip drifts: a 4 % grade gives 0.89, which comes
// back here as 3.8 %.
constexpr std::array<std::pair<double, double>, 10> pctToGrade{{{0.45, -2},
                                                                {0.55, -1.5},
                                                                {0.65, -0.5},
                                                                {0.75, 0.5},
                                                                {0.85, 3},
                                                                {0.9, 4},
                                                                {1.0, 5.5},
                                                                {1.1, 7},
                                                                {1.2, 8.5},
                                                                {1.5, 11}}};

} // namespace

double CourseGenerator::gradeForPct(double pct) {
    return interpolate(pct, pctToGrade);
}

Segment CourseGenerator::segment(const Block& block, double ftp, double mass) {
    // The floor affects the speed only. With an FTP of 200 W, a target of 0.1 is 20 W, so the
    // length is worked out at 40 W while targetPct stays 0.1.
    const double power = std::max(40.0, block.pct * ftp);
    const double speed = Physics::steadySpeed(power, block.grade, mass);
    Segment out;
    out.kind = block.kind;
    // A block of zero duration still becomes 15 m of road, with an estimated duration of 0.
    out.length = std::max(15.0, speed * block.duration);
    out.grade = block.grade;
    out.targetPct = block.pct;
    out.estDuration = block.duration;
    out.label = block.label;
    out.rep = block.rep;
    out.repCount = block.repCount;
    return out;
}

double CourseGenerator::pctForGrade(double grade) {
    return interpolate(grade, gradeToPct);
}

// Kind is tested before mode, so a race doesn't raise the cool-down or warm-up target. On the flat
// (0.70) a warm-up gives 0.62, a race 0.742 and either other mode 0.679.
double CourseGenerator::roadPct(double grade, Segment::Kind kind, SoloMode mode) {
    if (kind == Segment::Kind::cooldown) return 0.5;
    const double table = pctForGrade(grade);
    if (kind == Segment::Kind::warmup) return std::min(0.62, table);
    return std::min(1.15, table * (mode == SoloMode::race ? 1.06 : 0.97));
}

} // namespace rovancore
