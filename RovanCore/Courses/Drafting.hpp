// The drag saving of riding behind others: the drag multiplier for a wheel at a given gap, and a
// rider's multiplier among all riders on the road (the best single wheel counts; savings never
// add). Pure functions; any thread may call them.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace rovancore {

// Where one rider is on the road.
struct RiderPosition {
    std::string id;
    double distance = 0; // metres along the road
    double speed = 0;    // m/s

    bool operator==(const RiderPosition&) const = default;
};

struct Drafting final {
    Drafting() = delete;

    // The largest share of the air drag that riding behind another rider saves.
    static constexpr double maxSaving = 0.32;

    // The drag multiplier of a wheel gap metres behind another rider, for a draft that reaches
    // reach metres: the full saving within 1.5 m, none from reach on, and none at 0.3 m or less
    // (side by side).
    static double factor(double gap, double reach);
    // The multiplier of rider id at distance among riders: the best wheel ahead within reach, its
    // saving scaled by boost (1 is the plain draft), never below 0.45. Entries carrying the
    // asking rider's id are skipped, whatever their distance.
    static double drag(std::string_view id, double distance, std::span<const RiderPosition> riders,
                       double reach, double boost);
};

} // namespace rovancore
