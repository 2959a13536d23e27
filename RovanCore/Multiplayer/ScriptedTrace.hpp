// The time table of a scripted rider: the moments at which a rider riding a lap at a scripted power
// passed every 10 m, built once by the ride physics and read by binary search. The group-ride
// leader and the pace partners are such riders; anyone holding the table knows where they are at
// any moment without a message. A plain value; any thread may read a shared one.
#pragma once

#include "RovanCore/Courses/MapLap.hpp"

#include <functional>
#include <utility>
#include <vector>

namespace rovancore {

struct ScriptedTrace {
    // The watts the scripted rider pushes, given the metres ridden so far, its place on the lap and
    // the grade there in per cent.
    using Power = std::function<double(double ridden, double lapPosition, double grade)>;

    struct Reading {
        double distance = 0; // metres from the start
        double speed = 0;    // m/s
        bool operator==(const Reading&) const = default;
    };

    // Entry k: the second at which k x step metres had been ridden; entry 0 is 0.
    std::vector<double> times;
    double step = 10;

    ScriptedTrace() = default;
    explicit ScriptedTrace(std::vector<double> entries) : times(std::move(entries)) {}
    bool operator==(const ScriptedTrace&) const = default;

    // The last entry; 0 for no entries.
    double duration() const { return times.empty() ? 0 : times.back(); }
    // step x (entries - 1); 0 for no entries.
    double distance() const;

    // Rides the lap (round and round) from 0.5 m/s alone in the wind for distance metres, in steps
    // of a quarter second, for at most six hours; mass is everything moved (kg).
    static ScriptedTrace build(const MapLap& lap, double distance, double mass, const Power& power);

    // Where the rider is t seconds after its start, and how fast it goes: (0, 0) before the start
    // or for a table of fewer than two entries, the whole distance standing still once arrived.
    Reading at(double t) const;
};

} // namespace rovancore
