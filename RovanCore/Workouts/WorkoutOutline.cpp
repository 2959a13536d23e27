// The outline of a workout: one plain-English line per step, repeated intervals folded into one
// line and a ramp test's ramp into another. Pure; any thread.
#include "RovanCore/Language/CaseMapping.hpp"
#include "RovanCore/Support/Format.hpp"
#include "RovanCore/Support/ValueHash.hpp"
#include "RovanCore/Workouts/Workout.hpp"
#include "VoverAvu/Support/NumberText.hpp"

#include <algorithm>
#include <cmath>

namespace rovancore {
namespace {

using Role = WorkoutStep::Role;

// Small differences are ignored: 60 and 60.4 seconds are alike, 60 and 60.5 are not. Cue, cadence,
// heart zone and the free flag are not compared, so a folded line shows those of its first effort.
bool alike(const WorkoutStep& a, const WorkoutStep& b) {
    return a.role == b.role && a.label == b.label && std::fabs(a.seconds - b.seconds) < 0.5 &&
           std::fabs(a.from - b.from) < 0.005 && std::fabs(a.to - b.to) < 0.005;
}

std::string target(const WorkoutStep& step) {
    // An absent flag and a stored false both fail this test.
    if (step.free == true) {
        // A free work step is flat out with a sprint cue at any length, or with another cue up to
        // 30 seconds.
        const bool sprint =
            step.role == Role::work && (step.cue == WorkoutStep::Cue::sprint || step.seconds <= 30);
        return sprint ? "flat out" : "ridden free";
    }
    // A heart zone hides the power targets, so it is tested before them.
    if (step.heartZone) return "in heart zone " + voveravu::integerText(*step.heartZone);
    if (step.from != step.to)
        return "from " + Workout::percentText(step.from) + " to " + Workout::percentText(step.to);
    return "at " + Workout::percentText(step.from);
}

// "4:00 threshold at 100%", "20:00 endurance in heart zone 2 · 90 rpm".
std::string description(const WorkoutStep& step) {
    std::string out = Format::clock(step.seconds) + " " + lowercased(step.label) + " " + target(step);
    if (step.cadence) out += " · " + voveravu::integerText(*step.cadence) + " rpm";
    return out;
}

} // namespace

std::size_t Workout::OutlineLine::hash() const {
    return ValueHash::of(id, text, pct, seconds);
}

std::vector<Workout::OutlineLine> Workout::outline() const {
    std::vector<OutlineLine> lines;
    const std::size_t count = steps_.size();
    std::size_t i = 0;
    while (i < count) {
        const WorkoutStep& step = steps_[i];
        OutlineLine line;
        // The index of the first step the line covers: unique and rising, but with gaps after a
        // folded group.
        line.id = static_cast<std::int64_t>(i);
        if (step.role == Role::work) {
            const WorkoutStep* rest =
                i + 1 < count && steps_[i + 1].role == Role::rest ? &steps_[i + 1] : nullptr;
            const std::size_t stride = rest ? 2 : 1;
            // Repetitions: each later effort alike to the first, with a recovery alike to the first.
            std::size_t h = 1;
            // The index g is the next candidate effort. With i = 2 and a recovery it runs 4, 6, 8,
            // and g - 1 is the recovery before it.
            for (std::size_t g = i + stride; g < count; g = i + h * stride) {
                if (steps_[g].role != Role::work || !alike(steps_[g], step)) break;
                if (rest && !alike(steps_[g - 1], *rest)) break;
                ++h;
            }
            // The step just after the last effort: i = 2, h = 3 and stride 2 give 7.
            std::size_t next = i + (h - 1) * stride + 1;
            const double reps = static_cast<double>(h);
            line.seconds = reps * step.seconds;
            // Only the recoveries between efforts: 3 × 60 with 30 between gives 240, and the
            // trailing one added below makes 270.
            if (rest) line.seconds += (reps - 1) * rest->seconds;
            // A single effort leaves its recovery to the next pass, which gives it a line of its
            // own.
            if (h == 1) {
                line.text = description(step);
            } else {
                line.text = voveravu::integerText(static_cast<std::int64_t>(h)) + " × " + description(step);
                if (rest) line.text += ", " + Format::clock(rest->seconds) + " easy";
                // The recovery after the last effort belongs to the group too.
                if (rest && next < count && alike(steps_[next], *rest)) {
                    line.seconds += rest->seconds;
                    ++next;
                }
            }
            line.pct = std::max(step.from, step.to);
            i = next;
        } else if (step.role == Role::ramp) {
            std::size_t end = i;
            double seconds = 0;
            // Takes in the whole run of ramp steps; the first is one of them, so i always moves
            // on.
            while (end < count && steps_[end].role == Role::ramp)
                seconds += steps_[end++].seconds;
            line.text = "Up to " + Format::clock(seconds) + " of ramp: " + Workout::percentText(step.from) +
                        ", then " + Workout::percentText(rampStep) + " harder every minute until you stop";
            line.pct = 1.0;
            line.seconds = seconds;
            i = end;
        } else {
            line.text = description(step);
            // The middle of the slope: 0.45 to 0.7 gives 0.575, whereas efforts use their higher
            // end.
            line.pct = (step.from + step.to) / 2;
            line.seconds = step.seconds;
            ++i;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace rovancore
