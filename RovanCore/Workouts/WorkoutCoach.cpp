#include "RovanCore/Workouts/WorkoutCoach.hpp"

#include "RovanCore/Support/Format.hpp"
#include "RovanCore/Workouts/WorkoutScripts.hpp"
#include "VoverAvu/Support/NumberText.hpp"
#include "VoverAvu/Support/Numeric.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

namespace rovancore {

namespace {

using Cue = WorkoutCoach::Cue;

// Check-ins come at most this far apart.
constexpr double checkInSpacing = 90;
// At most this many parts to one silence: the stride limit of the built-in lines over the spacing,
// so a silence of up to six hours is split exactly as its length asks.
constexpr std::int64_t maxParts = 240;

int priority(CoachCall::Style style) {
    switch (style) {
    case CoachCall::Style::done:
        return 4;
    case CoachCall::Style::go:
        return 3;
    case CoachCall::Style::push:
        return 2;
    case CoachCall::Style::relax:
        return 1;
    case CoachCall::Style::info:
        return 0;
    }
    return 0;
}

} // namespace

static_assert(maxParts * checkInSpacing >= WorkoutScripts::strideLimit);

void WorkoutCoach::sortByTime(std::vector<Cue>& cues) {
    const auto earlier = [](const Cue& a, const Cue& b) { return a.at < b.at; };
    if (std::is_sorted(cues.begin(), cues.end(), earlier)) return;
    // Sort places, not the cues with their texts, then move each cue once.
    std::vector<std::pair<double, std::size_t>> order(cues.size());
    for (std::size_t i = 0; i < cues.size(); ++i)
        order[i] = {cues[i].at, i};
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Cue> sorted;
    sorted.reserve(cues.size());
    for (const auto& [at, i] : order)
        sorted.push_back(std::move(cues[i]));
    cues = std::move(sorted);
}

WorkoutCoach::WorkoutCoach(Workout workout) : workout_(std::move(workout)), cues_(plan(workout_)) {}

std::vector<Cue> WorkoutCoach::plan(const Workout& workout) {
    return checkIns(spaced(WorkoutScripts::lines(workout)), workout);
}

std::vector<Cue> WorkoutCoach::spaced(std::vector<Cue> cues) {
    // The order of taking: by priority, then by time, equals as they come. Cues already in time
    // order (as the script gives them) only need grouping by priority.
    std::vector<std::size_t> order;
    order.reserve(cues.size());
    const auto earlier = [](const Cue& a, const Cue& b) { return a.at < b.at; };
    if (std::is_sorted(cues.begin(), cues.end(), earlier)) {
        for (int p = 4; p >= 0; --p)
            for (std::size_t i = 0; i < cues.size(); ++i)
                if (priority(cues[i].call.style) == p) order.push_back(i);
    } else {
        std::vector<std::tuple<int, double, std::size_t>> keys(cues.size());
        for (std::size_t i = 0; i < cues.size(); ++i)
            keys[i] = {-priority(cues[i].call.style), cues[i].at, i};
        std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
            if (std::get<0>(a) != std::get<0>(b)) return std::get<0>(a) < std::get<0>(b);
            return std::get<1>(a) < std::get<1>(b);
        });
        for (const auto& key : keys)
            order.push_back(std::get<2>(key));
    }
    std::set<double> taken;
    std::vector<bool> kept(cues.size());
    for (const std::size_t i : order) {
        const double t = cues[i].at;
        // Taken times are at least minGap apart, so only the few around [t - minGap, t + minGap]
        // can be too close.
        auto it = taken.lower_bound(t - minGap);
        if (it != taken.begin()) --it;
        bool close = false;
        for (; it != taken.end() && *it <= t + minGap; ++it)
            if (std::abs(*it - t) < minGap) {
                close = true;
                break;
            }
        if (close) continue;
        taken.insert(t);
        kept[i] = true;
    }
    std::vector<Cue> out;
    out.reserve(taken.size());
    for (std::size_t i = 0; i < cues.size(); ++i)
        if (kept[i]) out.push_back(std::move(cues[i]));
    sortByTime(out);
    return out;
}

std::vector<Cue> WorkoutCoach::checkIns(std::vector<Cue> cues, const Workout& workout) {
    const double duration = workout.duration();
    // A stored record whose steps add up to infinity gets no check-ins: there would be no end.
    if (workout.steps().empty() || !std::isfinite(duration)) return cues;
    std::vector<double> marks;
    marks.reserve(cues.size() + 1);
    for (const Cue& cue : cues)
        marks.push_back(cue.at);
    marks.push_back(duration);
    double last = 0;
    std::int64_t n = 0;
    std::vector<Cue> added;
    for (const double t : marks) {
        const double gap = t - last;
        if (gap > maxQuiet) {
            const std::int64_t k =
                std::clamp<std::int64_t>(voveravu::ceiled<std::int64_t>(gap / checkInSpacing), 2, maxParts);
            for (std::int64_t j = 1; j < k; ++j) {
                const double h = last + static_cast<double>(j) * gap / static_cast<double>(k);
                const std::size_t i = workout.stepIndex(h);
                added.push_back(Cue{h, WorkoutScripts::checkIn(workout.steps()[i].role, n),
                                    static_cast<std::int64_t>(i), Cue::Source::checkIn});
                ++n;
            }
        }
        last = std::max(last, t);
    }
    // At equal times the scripted cue stays first.
    sortByTime(cues);
    sortByTime(added);
    std::vector<Cue> out;
    out.reserve(cues.size() + added.size());
    std::merge(std::make_move_iterator(cues.begin()), std::make_move_iterator(cues.end()),
               std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()),
               std::back_inserter(out), [](const Cue& a, const Cue& b) { return a.at < b.at; });
    return out;
}

std::vector<CoachCall> WorkoutCoach::calls(double from, double to) const {
    if (!(from < to)) return {};
    const auto byTime = [](double t, const Cue& cue) { return t < cue.at; };
    const auto first = std::upper_bound(cues_.begin(), cues_.end(), from, byTime);
    const auto end = std::upper_bound(first, cues_.end(), to, byTime);
    std::vector<CoachCall> out;
    for (auto it = first; it != end; ++it)
        out.push_back(it->call);
    return out;
}

std::string WorkoutCoach::describe(const WorkoutStep& step) {
    std::string length;
    if (step.seconds < 60)
        length = voveravu::integerText(voveravu::truncated<std::int64_t>(step.seconds)) + " s";
    else if (std::fmod(step.seconds, 60) == 0)
        length = voveravu::integerText(voveravu::truncated<std::int64_t>(step.seconds / 60)) + " min";
    else
        length = Format::clock(step.seconds);
    std::string target;
    if (step.free == true)
        target = "free ride";
    else if (step.heartZone)
        target = "heart zone " + voveravu::integerText(*step.heartZone);
    else
        target = Workout::percentText(step.from);
    std::string out = length + " · " + step.label + " · " + target;
    if (step.cadence) out += " · " + voveravu::integerText(*step.cadence) + " rpm";
    return out;
}

} // namespace rovancore
