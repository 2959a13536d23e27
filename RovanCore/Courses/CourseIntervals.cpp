// The interval workouts of the course generator. Group workouts of the calendar ride the same
// layout, so every peer must reach the same blocks: nothing here depends on anything but the
// arguments, and sums run in the order the blocks are laid out.
#include "RovanCore/Courses/CourseGenerator.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string_view>

namespace rovancore {

namespace {

using Block = CourseGenerator::Block;
using Kind = Segment::Kind;

// One effort of a set: seconds at a fraction of FTP.
struct Interval {
    double duration = 0;
    double pct = 0;
};

// Sets ridden in order, recovery k following set k (the last set may have none).
struct Session {
    std::vector<std::vector<Interval>> sets;
    std::vector<double> recoveries;
    std::string title;
};

constexpr double recoverPct = 0.55;

// Micro-bursts: cycles of ten 40 s bursts with 20 s between them and 300 s between cycles.
constexpr double burst = 40;
constexpr double burstPct = 1.2;
constexpr double burstGap = 20;
constexpr double cycleRest = 300;
constexpr std::int64_t burstsPerCycle = 10;
constexpr double cycleLength = burstsPerCycle * burst + (burstsPerCycle - 1) * burstGap + cycleRest;
// Keeps the reps (ten a cycle) within 64 bits; the largest event of the calendar needs a third of it.
constexpr double cycleLimit = 9e17;

double checked(double seconds) {
    if (!std::isfinite(seconds)) throw std::invalid_argument("an interval workout needs a finite duration");
    return seconds;
}

// The integer part of the quotient, at least 1 and at most upper.
std::int64_t countOf(double quotient, std::int64_t upper) {
    if (!(quotient >= 1)) return 1;
    if (quotient >= static_cast<double>(upper)) return upper;
    return static_cast<std::int64_t>(quotient);
}

std::int64_t microCycles(double main) {
    const double quotient = (300 + main) / 900;
    if (!(quotient < cycleLimit)) throw std::invalid_argument("too many micro-burst cycles");
    return countOf(quotient, static_cast<std::int64_t>(cycleLimit));
}

std::string decimal(std::int64_t n) {
    return std::to_string(n);
}

Session repeated(std::vector<Interval> set, double recovery, double quotient, std::int64_t upper, double main,
                 std::string_view titleTail) {
    const std::int64_t n = countOf(quotient, upper);
    const double count = static_cast<double>(n);
    double work = 0;
    for (const Interval& piece : set)
        work += piece.duration;
    if (main < work * count + recovery * (count - 1)) {
        const double f = std::max(0.3, (main - recovery * (count - 1)) / (work * count));
        for (Interval& piece : set)
            piece.duration *= f;
    }
    Session out;
    out.sets.assign(static_cast<std::size_t>(n), set);
    out.recoveries.assign(static_cast<std::size_t>(n - 1), recovery);
    out.title = decimal(n) + std::string(titleTail);
    return out;
}

Session pyramid(double main) {
    using Ladder = std::vector<std::int64_t>;
    static const std::array<Ladder, 4> ladders{Ladder{1, 2, 3, 4, 3, 2, 1}, Ladder{1, 2, 3, 2, 1},
                                               Ladder{1, 2, 1}, Ladder{1}};
    const auto restAfter = [](std::int64_t step) { return std::max(60.0, 45.0 * static_cast<double>(step)); };
    const Ladder* chosen = &ladders.back();
    for (const Ladder& ladder : ladders) {
        double time = 0;
        for (std::size_t k = 0; k < ladder.size(); ++k) {
            time += static_cast<double>(ladder[k]) * 60;
            if (k + 1 < ladder.size()) time += restAfter(ladder[k]);
        }
        if (time <= main) {
            chosen = &ladder;
            break;
        }
    }
    Session out;
    for (std::size_t k = 0; k < chosen->size(); ++k) {
        const std::int64_t step = (*chosen)[k];
        out.sets.push_back({{static_cast<double>(step) * 60, 1.08}});
        if (k + 1 < chosen->size()) out.recoveries.push_back(restAfter(step));
        if (k > 0) out.title += '-';
        out.title += decimal(step);
    }
    out.title += " min @ 108%";
    return out;
}

Session microBursts(double main) {
    const std::int64_t n = microCycles(main);
    Session out;
    const auto sets = static_cast<std::size_t>(n * burstsPerCycle);
    out.sets.assign(sets, {{burst, burstPct}});
    out.recoveries.reserve(sets - 1);
    for (std::size_t k = 0; k + 1 < sets; ++k)
        out.recoveries.push_back((k + 1) % burstsPerCycle == 0 ? cycleRest : burstGap);
    out.title = decimal(n) + " \u00D7 10 \u00D7 40/20 s @ 120%";
    return out;
}

Session workoutOf(IntervalStyle style, double T) {
    switch (style) {
    case IntervalStyle::sweetSpot:
        return repeated({{600, 0.9}}, 240, (240 + T) / 840, 20, T, " \u00D7 10 min @ 90%");
    case IntervalStyle::threshold: {
        const double w = T >= 3000 ? 720 : 480;
        const std::string tail = " \u00D7 " + decimal(static_cast<std::int64_t>(w / 60)) + " min @ 100%";
        return repeated({{w, 1.0}}, 240, (T + 240) / (240 + w), 20, T, tail);
    }
    case IntervalStyle::vo2:
        return repeated({{180, 1.15}}, 180, (180 + T) / 360, 8, T, " \u00D7 3 min @ 115%");
    case IntervalStyle::overUnders:
        return repeated({{120, 0.95}, {60, 1.08}, {120, 0.95}, {60, 1.08}, {120, 0.95}, {60, 1.08}}, 240,
                        (240 + T) / 780, 5, T, " \u00D7 9 min over-unders");
    case IntervalStyle::sprints:
        return repeated({{30, 1.4}}, 150, (150 + T) / 180, 12, T, " \u00D7 30 s @ 140%");
    case IntervalStyle::tempo:
        return repeated({{900, 0.85}}, 180, (180 + T) / 1080, 6, T, " \u00D7 15 min @ 85%");
    case IntervalStyle::pyramid:
        return pyramid(T);
    case IntervalStyle::microBursts:
        return microBursts(T);
    }
    throw std::invalid_argument("unknown interval style");
}

// The length of each of the two steady fills for what the sets leave over of the main duration;
// none when there is too little.
std::optional<double> fillOf(double leftOver) {
    if (leftOver > 0 && leftOver * 0.5 > 5) return leftOver * 0.5;
    return std::nullopt;
}

Block settleIn(double seconds) {
    return {Kind::flat, seconds, 0.5, 0.68, "Settle in", std::nullopt, std::nullopt};
}

Block endurance(double seconds) {
    return {Kind::flat, seconds, 0.3, 0.66, "Endurance", std::nullopt, std::nullopt};
}

Block effort(const Interval& piece, double scale, std::int64_t rep, std::int64_t repCount) {
    const double pct = piece.pct * scale;
    return {Kind::effort, piece.duration, CourseGenerator::gradeForPct(pct), pct, "Rep " + decimal(rep),
            rep,          repCount};
}

Block recover(double seconds) {
    return {Kind::recovery, seconds,     CourseGenerator::gradeForPct(recoverPct), recoverPct, "Recover",
            std::nullopt,   std::nullopt};
}

// The micro-burst block at time t, reached from the cycle that holds t instead of from the first
// block. Every end compared with t is computed as the sum the list's walk would reach.
std::optional<Block> microBurstAt(double main, double scale, double from, double t) {
    const std::int64_t n = microCycles(main);
    const double cycles = static_cast<double>(n);
    const double work = cycles * burstsPerCycle * burst;
    const double rest = cycles * (burstsPerCycle - 1) * burstGap + (cycles - 1) * cycleRest;
    const std::optional<double> fill = fillOf(main - (work + rest));
    double base = from;
    if (fill) {
        base = from + *fill;
        if (base > t) return settleIn(*fill);
    }
    const auto cycleStart = [&](std::int64_t k) { return base + cycleLength * static_cast<double>(k); };
    std::int64_t k = 0;
    const double estimate = std::floor((t - base) / cycleLength);
    if (estimate > 0) k = estimate >= cycles - 1 ? n - 1 : static_cast<std::int64_t>(estimate);
    // The estimate may miss by a cycle where t sits on a cycle's edge.
    while (k > 0 && t < cycleStart(k))
        --k;
    while (k < n - 1 && t >= cycleStart(k + 1))
        ++k;
    const std::int64_t repCount = n * burstsPerCycle;
    double end = cycleStart(k);
    for (std::int64_t j = 0; j < burstsPerCycle; ++j) {
        end += burst;
        if (end > t) return effort({burst, burstPct}, scale, k * burstsPerCycle + j + 1, repCount);
        const bool lastOfCycle = j + 1 == burstsPerCycle;
        if (lastOfCycle && k + 1 == n) break;
        const double recovery = lastOfCycle ? cycleRest : burstGap;
        end += recovery;
        if (end > t) return recover(recovery);
    }
    if (fill) {
        end += *fill;
        if (end > t) return endurance(*fill);
    }
    return std::nullopt;
}

} // namespace

CourseGenerator::Intervals CourseGenerator::intervals(IntervalStyle style, double main, double scale) {
    const Session workout = workoutOf(style, checked(main));
    double work = 0;
    for (const auto& set : workout.sets)
        for (const Interval& piece : set)
            work += piece.duration;
    double rest = 0;
    for (const double recovery : workout.recoveries)
        rest += recovery;
    const std::optional<double> fill = fillOf(main - (work + rest));

    Intervals out;
    std::size_t pieces = 0;
    for (const auto& set : workout.sets)
        pieces += set.size();
    out.blocks.reserve(pieces + workout.recoveries.size() + 2);
    if (fill) out.blocks.push_back(settleIn(*fill));
    const auto m = static_cast<std::int64_t>(workout.sets.size());
    for (std::size_t c = 0; c < workout.sets.size(); ++c) {
        for (const Interval& piece : workout.sets[c])
            out.blocks.push_back(effort(piece, scale, static_cast<std::int64_t>(c) + 1, m));
        if (c < workout.recoveries.size()) out.blocks.push_back(recover(workout.recoveries[c]));
    }
    if (fill) out.blocks.push_back(endurance(*fill));
    out.title = workout.title;
    return out;
}

std::optional<CourseGenerator::Block> CourseGenerator::intervalAt(IntervalStyle style, double main,
                                                                  double scale, double from, double t) {
    if (style == IntervalStyle::microBursts) return microBurstAt(checked(main), scale, from, t);
    // The other styles have at most a few dozen blocks.
    double end = from;
    for (Block& block : intervals(style, main, scale).blocks) {
        end += block.duration;
        if (end > t) return std::move(block);
    }
    return std::nullopt;
}

} // namespace rovancore
