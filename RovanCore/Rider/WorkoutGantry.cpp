#include "RovanCore/Rider/WorkoutGantry.hpp"

#include "RovanCore/Courses/CourseGenerator.hpp"
#include "RovanCore/Multiplayer/Events.hpp"

#include <algorithm>
#include <cmath>

namespace rovancore {

namespace {

using Kind = WorkoutGantry::Kind;
using Mark = WorkoutGantry::Mark;

// Steps and blocks shorter than this get no mark.
constexpr double shortest = 0.5;
// A shown mark still stands while the marks hold one of its kind this close to its time.
constexpr double sameMark = 0.5;
// Hard enough for a tough mark at any role; and for an effort a hair under 0.76, so a target
// that reads 0.76 but was computed a little below it still counts.
constexpr double toughAlways = 0.88;
constexpr double toughEffort = 0.759999999;
// Placing: the least pace assumed, the speed's time constant (1 / 0.25 s) and the least speed,
// steady, at which a mark is put up.
constexpr double leastPace = 1.5;
constexpr double speedRate = 0.25;
constexpr double showSpeed = 2.5;
// A shown mark's distance is corrected only while more than this remains to it.
constexpr double correctTime = 4;
constexpr double correctDistance = 35;

} // namespace

std::int64_t toRaw(WorkoutGantry::Kind kind) {
    return static_cast<std::int64_t>(kind);
}

std::optional<WorkoutGantry::Kind> gantryKindFromRaw(std::int64_t raw) {
    if (raw < 0 || raw >= static_cast<std::int64_t>(WorkoutGantry::allCases.size())) return std::nullopt;
    return WorkoutGantry::allCases[static_cast<std::size_t>(raw)];
}

WorkoutGantry::Kind WorkoutGantry::kind(const WorkoutStep& step) {
    using Role = WorkoutStep::Role;
    if (step.role == Role::cooldown) return Kind::coolDown;
    const double m = std::max(step.from, step.to);
    const bool effort = step.role == Role::work || step.role == Role::ramp;
    return m >= toughAlways || (m >= toughEffort && effort) ? Kind::tough : Kind::easy;
}

std::vector<Mark> WorkoutGantry::marks(const Workout& workout) {
    std::vector<Mark> out;
    const auto& steps = workout.steps();
    for (std::size_t i = 1; i < steps.size(); ++i)
        if (steps[i].seconds >= shortest) out.push_back({workout.starts()[i], kind(steps[i])});
    return spaced(std::move(out));
}

std::vector<Mark> WorkoutGantry::marksForGroupWorkout(const EventSpec& event) {
    if (!event.workout) return {};
    const double total = static_cast<double>(std::max(event.minutes, EventSpec::workoutLeastMinutes)) * 60;
    const double end = total - EventSpec::workoutCoolDown;
    std::vector<Mark> out;
    double at = EventSpec::workoutWarmUp;
    for (const CourseGenerator::Block& block :
         CourseGenerator::intervals(*event.workout, end - EventSpec::workoutWarmUp, 1).blocks) {
        if (!(block.duration >= shortest)) continue;
        const bool tough =
            block.pct >= toughAlways || (block.kind == Segment::Kind::effort && block.pct >= toughEffort);
        out.push_back({at, tough ? Kind::tough : Kind::easy});
        at += block.duration;
    }
    if (end - shortest > at) out.push_back({at, Kind::easy});
    out.push_back({end, Kind::coolDown});
    return spaced(std::move(out));
}

std::vector<Mark> WorkoutGantry::spaced(std::vector<Mark> marks) {
    std::stable_sort(marks.begin(), marks.end(), [](const Mark& a, const Mark& b) { return a.at < b.at; });
    const auto near = [](double a, double b) { return std::abs(a - b) < minGap; };
    std::vector<bool> kept(marks.size());
    // Times of the kept cool-down and tough marks, in order, for the easy marks to look around in.
    std::vector<double> firm;
    std::optional<double> lastTough;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const Mark& mark = marks[i];
        if (mark.kind == Kind::coolDown) {
            kept[i] = true;
        } else if (mark.kind == Kind::tough) {
            // In time order the nearest kept tough mark is the last one.
            kept[i] = !(lastTough && near(*lastTough, mark.at));
            if (kept[i]) lastTough = mark.at;
        }
        if (kept[i]) firm.push_back(mark.at);
    }
    std::optional<double> lastEasy;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const Mark& mark = marks[i];
        if (mark.kind != Kind::easy) continue;
        // The kept firm marks on either side of it are the nearest.
        const auto after = std::lower_bound(firm.begin(), firm.end(), mark.at);
        const bool crowded = (after != firm.end() && near(*after, mark.at)) ||
                             (after != firm.begin() && near(*std::prev(after), mark.at)) ||
                             (lastEasy && near(*lastEasy, mark.at));
        kept[i] = !crowded;
        if (kept[i]) lastEasy = mark.at;
    }
    std::vector<Mark> out;
    for (std::size_t i = 0; i < marks.size(); ++i)
        if (kept[i]) out.push_back(marks[i]);
    return out;
}

std::optional<WorkoutGantry::Shown> WorkoutGantry::update(const std::vector<Mark>& marks, double t,
                                                          double d) {
    double dt = 0;
    if (!last_) {
        last_ = Position{t, d};
    } else {
        dt = t - last_->t;
        if (dt > 0) {
            const double v = std::max(0.0, d - last_->d) / dt;
            speed_ = speed_ ? *speed_ + (v - *speed_) * (1 - std::exp(-speedRate * dt)) : v;
            latest_ = v;
            last_ = Position{t, d};
        }
    }
    const double pace = std::max(leastPace, speed_.value_or(leastPace));

    if (shown_) {
        Shown& s = *shown_;
        const bool late = t >= s.at + lateBy && d < s.distance;
        if (late || d >= s.distance + passMargin) {
            doneUpTo_ = std::max(doneUpTo_, s.at);
            shown_.reset();
        } else {
            const auto around = std::partition_point(
                marks.begin(), marks.end(), [&](const Mark& mark) { return mark.at - s.at <= -sameMark; });
            bool stands = false;
            for (auto it = around; it != marks.end() && it->at - s.at < sameMark; ++it)
                stands = stands || it->kind == s.kind;
            if (!stands) {
                shown_.reset();
            } else {
                if (dt > 0 && s.at - t > correctTime && s.distance - d > correctDistance) {
                    const double ideal = d + (s.at - t) * pace;
                    const double rate = std::max({1.0, 0.2 * pace, 0.025 * (s.distance - d)});
                    s.distance += std::clamp(ideal - s.distance, -dt * rate, dt * rate);
                }
                return s;
            }
        }
    }

    if (!speed_) return std::nullopt;
    // The first mark later than both t and doneUpTo + 0.5; the marks are sorted, so those that are
    // not come first.
    const double after = doneUpTo_ + sameMark;
    const auto next = std::partition_point(
        marks.begin(), marks.end(), [&](const Mark& mark) { return !(mark.at > t && mark.at > after); });
    if (next == marks.end()) return std::nullopt;
    const double ahead = next->at - t;
    if (ahead < minLead) {
        doneUpTo_ = std::max(doneUpTo_, next->at);
        return std::nullopt;
    }
    const double speed = *speed_;
    const bool steady = std::abs(latest_ - speed) <= std::max(0.6, 0.15 * speed);
    if (ahead <= lead && speed >= showSpeed && steady) {
        shown_ = Shown{next->at, next->kind, d + pace * ahead};
        return shown_;
    }
    return std::nullopt;
}

} // namespace rovancore
