#include "RovanCore/Courses/CourseLaps.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace rovancore {
namespace {

constexpr double leastChunk = 0.05;   // metres: also the snap to a lap's end
constexpr double startSlack = 0.0001; // metres: a start this close ahead counts as reached
constexpr double forkMargin = 1;      // metres a kept fork keeps from the racing part's ends

} // namespace

CourseLaps::Piece CourseLaps::pieceAt(double& at, double left, double lap,
                                      const std::vector<double>& starts) {
    double u = std::fmod(at, lap);
    if (u < 0) u += lap;
    if (lap - u < leastChunk) {
        at = std::round(at / lap) * lap;
        u = 0;
    }
    Piece piece;
    double end = lap;
    if (!starts.empty()) {
        // The first start beyond u (by more than the slack) ends the lap segment under u.
        const auto next = std::upper_bound(starts.begin() + 1, starts.end(), u + startSlack);
        if (next != starts.end()) end = *next;
        piece.segment = static_cast<std::size_t>(next - starts.begin()) - 1;
    }
    piece.length = std::max(std::min(end - u, left), std::min(leastChunk, left));
    return piece;
}

std::vector<CourseFork> CourseLaps::copyForks(const std::vector<CourseFork>& forks, double lap,
                                              std::int64_t lastLap, double raceStart, double raceFinish,
                                              const std::function<void(CourseFork&)>& fill) {
    std::vector<CourseFork> out;
    if (forks.empty()) return out;
    const auto count = static_cast<std::int64_t>(forks.size());
    for (std::int64_t k = 0; k <= lastLap; ++k)
        for (const CourseFork& fork : forks) {
            const double start = fork.start + static_cast<double>(k) * lap;
            if (!(start > raceStart + forkMargin && raceFinish - forkMargin > start + fork.mainLength))
                continue;
            CourseFork copy = fork;
            copy.id = fork.id + k * count;
            copy.start = start;
            copy.baseStart = start;
            copy.tookAlt.reset();
            fill(copy);
            out.push_back(std::move(copy));
        }
    return out;
}

} // namespace rovancore
