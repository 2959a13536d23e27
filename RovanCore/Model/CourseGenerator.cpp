#include "RovanCore/Model/CourseGenerator.hpp"

#include "RovanCore/Model/Interpolation.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace rovancore {
namespace {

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

} // namespace

double CourseGenerator::pctForGrade(double grade) {
    return interpolate(grade, gradeToPct);
}

double CourseGenerator::roadPct(double grade, Segment::Kind kind, SoloMode mode) {
    if (kind == Segment::Kind::cooldown) return 0.5;
    const double table = pctForGrade(grade);
    if (kind == Segment::Kind::warmup) return std::min(0.62, table);
    return std::min(1.15, table * (mode == SoloMode::race ? 1.06 : 0.97));
}

} // namespace rovancore
