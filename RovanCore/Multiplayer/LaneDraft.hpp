// The air-drag factor of a rider sheltered by riders ahead in the same lane of the road, as the
// race simulator applies it; a crosswind moves the sheltered pocket one lane over. Pure functions.
#pragma once

#include <array>
#include <optional>
#include <span>

namespace rovancore {

struct LaneDraft final {
    LaneDraft() = delete;

    // The five lanes across the road, 0 in the middle.
    static constexpr std::array<int, 5> lanes{-2, -1, 0, 1, 2};
    static constexpr float laneWidth = 0.9f; // metres

    struct Rider {
        double s = 0; // metres along the course
        int lane = 0;
    };

    // The lane in which a rider riding in lane gives shelter: one lane lower with a crosswind
    // above 4, one higher below -4, never off the road.
    static int pocket(int lane, double crosswind);
    // The drag factor (1 = no shelter) of a rider at s in lane among others: the best shelter
    // from 0.3 m to 9 m ahead, full up to 1.5 m, never below 0.45. On a lap of lapLength metres
    // gaps wrap across the start line.
    static double drag(double s, int lane, std::span<const Rider> others, double crosswind,
                       std::optional<double> lapLength);
};

} // namespace rovancore
