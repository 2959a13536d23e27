// The groups that ride together on the road, from the riders of one race (positions are race
// progress) or of one course (positions are lap positions on a circular lap): who is in each, where
// its front is, its time gaps, mean speed and W/kg, and a fixed English name ("Breakaway",
// "Peloton", "The bunch"). Pure computation on rows; keeps no state.
#pragma once

#include "Monitor/RiderRow.hpp"

#include <optional>
#include <string>
#include <vector>

namespace monitor {

struct RoadGroup {
    std::string name;
    std::vector<RiderRow> riders;   // frontmost first
    double front = 0;               // metres: position of the first rider
    std::optional<double> behind{}; // seconds behind the group ahead; none for the first group
    double behindLeaders = 0;       // seconds behind the first group
    double speedKph = 0;            // mean of the members
    double wkg = 0;                 // mean of the members
    bool isBreak = false;           // the first group of a race when it is not the biggest

    // The first rider's key, or the name for no riders.
    const std::string& id() const { return riders.empty() ? name : riders.front().key; }
};

struct RoadGroups {
    // A rider opens a new group only when the gap to the rider directly ahead is more than both.
    static constexpr double splitMetres = 8;
    static constexpr double splitSeconds = 2;
    // Slower riders are timed at this speed (m/s).
    static constexpr double minTimingSpeed = 3;

    // The groups of the riders still riding (finished, eliminated and penned riders left out),
    // frontmost first and named. `circular` is the lap length for riders on a circular lap; none
    // (or a length of 0 or less) uses race progress, and only none names the groups as a race.
    static std::vector<RoadGroup> make(const std::vector<RiderRow>& riders, std::optional<double> circular);

private:
    static void name(std::vector<RoadGroup>& groups, bool race);
};

} // namespace monitor
