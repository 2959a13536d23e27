// Every expression keeps the order of operations that all peers use; the build keeps floating-point
// contraction off (a test fails otherwise), so no product and sum fuse into one rounding.
#include "RovanCore/Courses/Physics.hpp"

#include "RovanCore/Support/Interpolation.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace rovancore {
namespace {

// ½ × airDensity × dragArea, written as the literal every peer uses.
constexpr double aero = 0.196;
// Flywheel allowance for the wheels' rotating mass, added when force becomes acceleration.
constexpr double rotatingMass = 1.5;
constexpr std::array<std::pair<double, double>, 2> easingTable{{{-3, 0}, {-1, 1}}};

} // namespace

double Physics::resistance(double v, double grade, double mass, double drag) {
    const double theta = std::atan(grade / 100);
    return (std::sin(theta) + std::cos(theta) * rollingResistance) * (mass * g) + ((drag * aero) * v) * v;
}

double Physics::easingShare(double grade) {
    return interpolate(grade, easingTable);
}

double Physics::step(double v, double power, double grade, double mass, double dt, double drag) {
    const double theta = std::atan(grade / 100);
    const double sine = std::sin(theta), cosine = std::cos(theta);
    // Below 1 m/s the drive force is that of 1 m/s, so a standing start has a finite force.
    const double drive = power * drivetrain / std::max(1.0, v);
    const double weight = g * mass;
    const double gravity = weight * sine;
    const double resisting = ((drag * aero) * v) * v + (cosine * rollingResistance + sine) * weight;
    const double nonGravity = resisting - gravity;
    double net = drive - nonGravity - gravity;
    if (net < 0) {
        // A rider who eases off slows faster than the bare forces give (up to four times on the
        // flat); on climbs the extra is at most three times the air and rolling resistance the
        // drive leaves uncovered, and steep descents get none.
        const double excess = nonGravity - drive;
        const double extra = excess <= 0 ? 0 : std::min(-net, excess) * 3;
        net = net - easingShare(grade) * extra;
    }
    double next = v + dt * (net / (mass + rotatingMass));
    if (next <= 0) next = 0;
    return std::min(maxSpeed, next);
}

double Physics::steadySpeed(double power, double grade, double mass) {
    const double theta = std::atan(grade / 100);
    const double pedal = power * drivetrain;
    const double force = (std::cos(theta) * rollingResistance + std::sin(theta)) * (mass * g);
    const auto need = [force](double v) { return ((v * aero) * v + force) * v; };
    // 0.00049 is aero × 0.05² and 153.664 is aero × 28², precomputed as every peer has them.
    if ((0.00049 + force) * -0.05 + pedal <= 0) return 0.5;
    if (pedal > (153.664 + force) * maxSpeed) return maxSpeed;
    double lo = 0.05, hi = maxSpeed;
    for (int i = 0; i < 60; ++i) {
        const double mid = (hi + lo) * 0.5;
        if (pedal > need(mid))
            lo = mid;
        else
            hi = mid;
    }
    return (lo + hi) * 0.5;
}

} // namespace rovancore
