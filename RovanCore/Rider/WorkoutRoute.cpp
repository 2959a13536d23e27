/*
 * Rides the workout from evenly spaced candidate starts and keeps the start with the best total
 * score. samplesOf first turns the workout into a list of scorings and powers, which depends on no
 * start and so is built once. bestStart walks that list for each candidate: the grade under the
 * rider gives both the score and the steady speed, and the speed decides where the next sample
 * falls.
 */
#include "RovanCore/Rider/WorkoutRoute.hpp"

#include "RovanCore/Courses/Course.hpp"
#include "RovanCore/Courses/Physics.hpp"
#include "RovanCore/Workouts/Workout.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace rovancore {
namespace {

using Role = WorkoutStep::Role;
using Cue = WorkoutStep::Cue;

// What the road is worth under one sample of the workout.
enum class Scoring : std::uint8_t { sprint, climb, effort, rest, none };

// One sample of the workout clock: how its road is scored and the power ridden there. Both follow
// from the workout alone, so every candidate start shares them.
struct Sample {
    Scoring scoring = Scoring::none;
    double power = 0;
};

Scoring scoringOf(const WorkoutStep& step) {
    if (step.role == Role::rest) return Scoring::rest;
    if (step.role != Role::work) return Scoring::none;
    if (step.cue == Cue::sprint) return Scoring::sprint;
    if (step.cue == Cue::climb) return Scoring::climb;
    return Scoring::effort;
}

// Grades are in percent. A climb on 6 % earns 12 and on 8 % or more 16, while a sprint on 2 %
// loses 3 whether the road rises or falls.
double scoreOf(Scoring scoring, double g) {
    switch (scoring) {
    case Scoring::sprint:
        return -1.5 * std::fabs(g); // any slope costs
    case Scoring::climb:
        return 2 * std::min(g, 8.0); // uphill pays, up to 8 %
    case Scoring::effort:
        return std::clamp(0.4 * g, -3.0, 3.0); // gentle rises pay
    case Scoring::rest:
        return -std::clamp(0.5 * g, -4.0, 4.0); // descents pay
    case Scoring::none:
        break;
    }
    return 0;
}

std::vector<Sample> samplesOf(const Workout& workout, double ftp) {
    std::vector<Sample> samples;
    const double horizon = std::min(workout.duration(), WorkoutRoute::longestSampled);
    if (!(workout.duration() > 0)) return samples;
    for (double t = 0;; t += WorkoutRoute::sampleSeconds) {
        const std::size_t i = workout.stepIndex(t);
        const WorkoutStep& step = workout.steps()[i];
        samples.push_back({scoringOf(step), std::max(40.0, step.pct(t - workout.starts()[i]) * ftp)});
        // Checked after the push, so a workout of positive length gets at least one sample. At 40
        // s the samples fall at 0, 15 and 30, as 45 is past the end.
        if (!(t + WorkoutRoute::sampleSeconds < horizon)) break;
    }
    return samples;
}

} // namespace

double WorkoutRoute::bestStart(const Workout& workout, const Course& lap, double lapLength, double ftp,
                               double mass) {
    if (!(lapLength > 200) || !std::isfinite(lapLength) || !std::isfinite(workout.duration())) return 0;
    const bool roadMatters =
        std::any_of(workout.steps().begin(), workout.steps().end(), [](const WorkoutStep& s) {
            return s.role == Role::work && (s.cue == Cue::sprint || s.cue == Cue::climb);
        });
    if (!roadMatters) return 0;

    const std::vector<Sample> samples = samplesOf(workout, ftp);
    // One candidate per 100 m of lap, up to the cap: 1,000 m gives 10 starts, 24,000 m gives 120
    // starts 200 m apart.
    const int n = static_cast<int>(std::clamp(std::floor(lapLength / 100), 1.0, double{mostCandidates}));
    double bestAt = 0;
    double bestScore = 0;
    for (int j = 0; j < n; ++j) {
        const double start = j * lapLength / n;
        double score = 0;
        double p = start;
        for (const Sample& sample : samples) {
            double within = std::fmod(p, lapLength);
            if (within < 0) within += lapLength;
            const double g = lap.grade(within);
            score += scoreOf(sample.scoring, g);
            // The floor keeps the rider moving, so later samples still reach new road.
            const double speed = std::max(0.5, Physics::steadySpeed(sample.power, g, mass));
            p = p + speed * sampleSeconds;
        }
        if (j == 0) {
            bestScore = score + 20; // the lap's own start is the natural one
        } else if (score - bestScore > 0.000001) {
            // A later start must win by more than rounding noise; equal scores keep the earlier
            // one.
            bestAt = start;
            bestScore = score;
        }
    }
    return bestAt;
}

} // namespace rovancore
