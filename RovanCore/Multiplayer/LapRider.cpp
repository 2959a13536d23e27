#include "RovanCore/Multiplayer/LapRider.hpp"

#include "RovanCore/Courses/Physics.hpp"

namespace rovancore {

bool LapRider::step(const MapLap& road, double power, double mass, double dt, double drag,
                    double speedScale) {
    speed = Physics::step(speed, power, road.grade(line, s), mass, dt, drag);
    const double advance = (speedScale * speed) * dt;
    distance += advance;
    // A branch's end rejoins the main road where the branch's stretch of it ends, overshoot kept;
    // a fork in alt is entered only when the move passes its start.
    const MapLap::Position to = road.advance(line, s, advance, alt);
    line = to.line;
    s = to.s;
    if (!to.lapped) return false;
    ++lap;
    return true;
}

double LapRider::lapPosition(const MapLap& road) const {
    return road.mainEquivalent(line, s);
}

double LapRider::progress(const MapLap& road) const {
    return static_cast<double>(lap) * road.length() + lapPosition(road);
}

double LapRider::grade(const MapLap& road) const {
    return road.grade(line, s);
}

} // namespace rovancore
