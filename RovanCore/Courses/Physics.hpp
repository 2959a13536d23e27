// The game's one model of a rider's speed on the road: the forces on rider and bike, the speed
// after a short step at a given power, and the speed a power holds on a steady grade. Every peer
// computes with these constants in the same order of operations, so that estimated segment times
// and simulated riders agree everywhere. Pure functions; any thread may call them.
// Units: m/s, m, kg (rider and bike), W, grade in per cent, N, s.
#pragma once

namespace rovancore {

struct Physics final {
    Physics() = delete;

    static constexpr double g = 9.81;
    static constexpr double airDensity = 1.225;
    static constexpr double rollingResistance = 0.004;
    static constexpr double dragArea = 0.32;
    static constexpr double drivetrain = 0.97;
    static constexpr double maxSpeed = 28;
    static constexpr double easing = 0.25;

    // The force opposing the rider. drag multiplies the air drag: 1 alone in the wind, below 1 in
    // a draft.
    static double resistance(double v, double grade, double mass, double drag);
    // The speed after dt seconds at power, starting at v; always within 0 and maxSpeed.
    static double step(double v, double power, double grade, double mass, double dt, double drag);
    // The share (0 to 1) of the extra deceleration applied at a grade: none on descents of 3 % or
    // steeper, all from -1 % up.
    static double easingShare(double grade);
    // The speed at which power balances the resistance on a steady grade, within 0.5 ... 28.
    static double steadySpeed(double power, double grade, double mass);
};

} // namespace rovancore
