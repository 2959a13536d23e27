// The gantry over the road that announces a workout's next step: which step changes get a mark,
// when a mark is shown, and at which road distance it stands so the rider rides under it about when
// the step changes, from the rider's measured speed. A plain value with one owner, fed positions in
// time order; the drawing is someone else's.
#pragma once

#include "RovanCore/Workouts/Workout.hpp"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace rovancore {

struct EventSpec;

class WorkoutGantry {
public:
    // Stored as its integer, 0 to 2.
    enum class Kind : std::uint8_t { tough = 0, easy = 1, coolDown = 2 };
    static constexpr std::array<Kind, 3> allCases{Kind::tough, Kind::easy, Kind::coolDown};

    // A step change: at seconds on the workout clock.
    struct Mark {
        double at = 0;
        Kind kind = Kind::tough;
        bool operator==(const Mark&) const = default;
    };

    // A mark on the road: the gantry stands at the rider's road distance `distance`, in metres.
    struct Shown {
        double at = 0;
        Kind kind = Kind::tough;
        double distance = 0;
        bool operator==(const Shown&) const = default;
    };

    struct Position {
        double t = 0; // s
        double d = 0; // m
        bool operator==(const Position&) const = default;
    };

    static constexpr double lead = 30;       // s: a mark is shown at most this long before its time
    static constexpr double minLead = 8;     // s: a mark closer than this is skipped for good
    static constexpr double minGap = 20;     // s: marks closer than this are thinned out
    static constexpr double passMargin = 15; // m past a shown mark that finishes it
    static constexpr double lateBy = 3;      // s after its time that a mark still ahead is given up

    static Kind kind(const WorkoutStep& step);
    // A mark at the start of every step after the first that lasts at least 0.5 s, spaced; sorted.
    static std::vector<Mark> marks(const Workout& workout);
    // The marks of a scheduled group workout: 5 minutes of warm-up, the event's interval main set
    // and a 5-minute cool-down over at least 30 minutes; none for an event without an interval
    // style. Spaced and sorted.
    static std::vector<Mark> marksForGroupWorkout(const EventSpec& event);
    // Thins out marks closer than minGap: every cool-down stays, a tough mark yields to a kept
    // tough one, an easy mark to any kept one. Sorted by time, equal times in their given order.
    static std::vector<Mark> spaced(std::vector<Mark> marks);

    WorkoutGantry() = default;

    const std::optional<Shown>& shown() const noexcept { return shown_; }
    std::optional<double> speed() const noexcept { return speed_; }
    double latest() const noexcept { return latest_; }
    const std::optional<Position>& last() const noexcept { return last_; }
    double doneUpTo() const noexcept { return doneUpTo_; }

    // Takes the rider's position (workout clock, road distance growing as the rider rides) and
    // gives the mark on the road now, if any. `marks` must be sorted by time, as marks() and
    // marksForGroupWorkout() give them.
    std::optional<Shown> update(const std::vector<Mark>& marks, double clock, double distance);

private:
    std::optional<Shown> shown_;
    std::optional<double> speed_;
    double latest_ = 0;
    std::optional<Position> last_;
    double doneUpTo_ = -std::numeric_limits<double>::infinity();
};

std::int64_t toRaw(WorkoutGantry::Kind kind);
std::optional<WorkoutGantry::Kind> gantryKindFromRaw(std::int64_t raw);

} // namespace rovancore
