/*
 * Builds smoothed height samples from runs of constant grade and reads heights and grades back
 * from them. The constructor surrounds the runs with borrowed road, samples raw heights, smooths
 * them twice and keeps the part around the runs, with the start at height 0. elevation
 * interpolates in those samples, and grade is a difference of two elevations. branch builds a
 * fork's road with the same constructor, then bends its heights to fit the main profile at both
 * joins. LapRoad chooses between the main profile and the branches, and the JSON form carries the
 * finished samples, so reading one back smooths nothing again.
 */
#include "RovanCore/Courses/RoadProfile.hpp"

#include "RovanCore/Support/Interpolation.hpp"
#include "RovanCore/Support/ValueHash.hpp"
#include "RovanJSON/JSONFields.hpp"
#include "VoverAvu/Support/NumberText.hpp"
#include "VoverAvu/Support/Numeric.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

namespace rovancore {
namespace {

// Samples kept before the start of the runs: 20 m.
constexpr std::size_t leadSamples = 4;
// Raw samples laid before the start: the 80 m of borrowed road.
constexpr std::int64_t rawLead = 16;
// Half the smoothing window: 13 samples in the middle.
constexpr std::int64_t halfWindow = 6;

// One pass of the centred moving average, from prefix sums of the pass's input.
std::vector<double> smoothed(const std::vector<double>& input) {
    const std::int64_t n = static_cast<std::int64_t>(input.size());
    // prefix[i] is the sum of the first i inputs, so a window's total is the difference of two
    // entries, whatever its width.
    std::vector<double> prefix(input.size() + 1, 0.0);
    for (std::size_t i = 0; i < input.size(); ++i)
        prefix[i + 1] = prefix[i] + input[i];
    std::vector<double> out(input.size());
    for (std::int64_t i = 0; i < n; ++i) {
        // At the ends the window is cut to the samples that exist, and the divisor shrinks with
        // it: the first output averages 7 values instead of 13.
        const std::int64_t lo = std::max<std::int64_t>(0, i - halfWindow);
        const std::int64_t hi = std::min<std::int64_t>(n - 1, i + halfWindow);
        out[static_cast<std::size_t>(i)] =
            (prefix[static_cast<std::size_t>(hi + 1)] - prefix[static_cast<std::size_t>(lo)]) /
            static_cast<double>(hi - lo + 1);
    }
    return out;
}

double sumOfLengths(std::span<const RoadProfile::Run> runs) {
    double total = 0;
    for (const auto& run : runs)
        total += run.length;
    return total;
}

} // namespace

// Cuts the last piece to fit: 80 m of a list of 50 m at 2% and 100 m at 4% gives 50 m at 2% and 30
// m at 4%. An empty list gives one level run of d metres.
std::vector<RoadProfile::Run> RoadProfile::head(std::span<const Run> runs, double d) {
    std::vector<Run> out;
    double taken = 0;
    for (std::size_t i = 0; i < runs.size() && taken < d; ++i) {
        const double take = std::min(runs[i].length, d - taken);
        out.push_back({take, runs[i].grade});
        taken += take;
    }
    if (taken < d) out.push_back({d - taken, out.empty() ? 0.0 : out.back().grade});
    return out;
}

std::vector<RoadProfile::Run> RoadProfile::tail(std::span<const Run> runs, double d) {
    std::vector<Run> reversed; // last piece first
    double taken = 0;
    for (std::size_t i = runs.size(); i > 0 && taken < d; --i) {
        const double take = std::min(runs[i - 1].length, d - taken);
        reversed.push_back({take, runs[i - 1].grade});
        taken += take;
    }
    // The padding goes in last, so after the reversal it comes first, farthest from the place
    // where the road joins on.
    if (taken < d) reversed.push_back({d - taken, reversed.empty() ? 0.0 : reversed.back().grade});
    return {reversed.rbegin(), reversed.rend()};
}

RoadProfile::RoadProfile(std::span<const Run> runs, bool loop, std::optional<std::span<const Run>> before,
                         std::optional<std::span<const Run>> after)
    : isLoop(loop) {
    for (const auto& run : runs) {
        length += run.length;
        rise += (run.grade / 100) * run.length;
    }
    // The number of samples is computed from length further down, so this has to be settled first.
    if (!std::isfinite(length)) throw std::invalid_argument("road profile: the runs' length is not finite");

    std::vector<Run> all;
    if (loop) {
        all = tail(runs, reach);
    } else if (before) {
        all = tail(*before, reach);
    } else {
        all.push_back({reach, runs.empty() ? 0.0 : runs.front().grade});
    }
    // Added up from the pieces in the order the sampling walk adds them, so the walk's l equals
    // lead exactly when it reaches the first run.
    const double lead = sumOfLengths(all);
    all.insert(all.end(), runs.begin(), runs.end());
    if (loop) {
        const auto post = head(runs, reach);
        all.insert(all.end(), post.begin(), post.end());
    } else if (after) {
        const auto post = head(*after, reach);
        all.insert(all.end(), post.begin(), post.end());
    } else {
        all.push_back({reach, runs.empty() ? 0.0 : runs.back().grade});
    }

    // f steps cover the runs, rounded up, and the raw samples reach 80 m further on both sides. A
    // road of 1,002 m has f = 201, 234 raw samples and 210 kept heights.
    const std::int64_t f = std::max<std::int64_t>(0, voveravu::ceiled<std::int64_t>(length / step));
    const std::int64_t n = f + 2 * rawLead + 1;
    std::vector<double> raw(static_cast<std::size_t>(n));
    std::size_t j = 0;
    double l = 0;
    double h = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        // Raw sample 16 lies at the start of the runs, which is lead metres into the joined list.
        const double x = static_cast<double>(i - rawLead) * step + lead;
        // l and h are the distance and height at the start of piece j. Since x only grows, the
        // walk never turns back. The last piece is never left, so a sample beyond the end of the
        // list continues its grade.
        while (j + 1 < all.size() && x >= l + all[j].length) {
            h += all[j].length * (all[j].grade / 100);
            l += all[j].length;
            ++j;
        }
        raw[static_cast<std::size_t>(i)] = (x - l) * (all[j].grade / 100) + h;
    }

    const auto smooth = smoothed(smoothed(raw));
    // Two passes draw on 12 raw samples to each side. The first kept sample is raw sample 12 and
    // the last is f + 20 of f + 32, so no kept height depends on a shortened window. Changing the
    // window, the lead or the count of 9 means checking this again.
    const auto first = smooth.begin() + (rawLead - static_cast<std::int64_t>(leadSamples));
    heights.assign(first, first + (f + 9));
    // Copied out before the loop, which sets this very sample to 0.
    const double origin = heights[leadSamples];
    for (double& height : heights)
        height -= origin;
}

double RoadProfile::elevation(double s) const {
    double laps = 0;
    if (isLoop && length > 0) {
        // The floor also handles places before the start: on a 1,000 m loop, s = -5 becomes 995
        // with laps = -1, so one rise is taken off the height.
        laps = std::floor(s / length);
        s = s - length * laps;
    }
    const std::size_t n = heights.size();
    if (n < 2) return (n == 1 ? heights[0] : 0.0) + laps * rise;
    // The place counted in samples, with the start at 4: s = 12 gives 6.4, four tenths of the way
    // from sample 6 to sample 7.
    const double x = s / step + static_cast<double>(leadSamples);
    const double last = static_cast<double>(n - 1);
    double height;
    if (x <= 0) {
        height = x * (heights[1] - heights[0]) + heights[0];
    } else if (x >= last) {
        height = (x - last) * (heights[n - 1] - heights[n - 2]) + heights[n - 1];
    } else {
        // x may be NaN here; truncated gives 0 for it, and the sum stays NaN.
        const std::size_t i = std::min(voveravu::truncated<std::size_t>(x), n - 2);
        height = (heights[i + 1] - heights[i]) * (x - static_cast<double>(i)) + heights[i];
    }
    return height + laps * rise;
}

// Each elevation wraps by itself, so the span may straddle the start of a loop. Heights 0.6 m
// apart over the 20 m make 3%.
double RoadProfile::grade(double s) const {
    return (elevation(s + halfSpan) - elevation(s - halfSpan)) / (2 * halfSpan) * 100;
}

// Walks from `from` to `to`, finding at each step the run under a and taking what is left of it.
// With 100 m at 1% and 50 m at 3%, the span from -30 to 20 gives 30 m at 3%, then 20 m at 1%.
std::vector<RoadProfile::Run> RoadProfile::runs(std::span<const Run> runs, double from, double to) {
    std::vector<Run> out;
    if (from >= to || runs.empty()) return out;
    const double total = sumOfLengths(runs);
    constexpr double tiny = 1e-9;
    double a = from;
    while (a < to - tiny) {
        double p = 0;
        if (total > 0) {
            p = std::fmod(a, total);
            // fmod keeps the sign of a, so a place before the start is moved up into the list: -30
            // of 150 m becomes 120.
            if (p < 0) p += total;
        }
        std::size_t i = 0;
        double end = runs[0].length;
        // A place within tiny of a run's end counts as being in the next run, so rounding leaves
        // no sliver of the old one.
        while (i + 1 < runs.size() && p + tiny >= end) {
            ++i;
            end += runs[i].length;
        }
        double piece = std::min(to - a, end - p);
        if (piece > tiny) {
            out.push_back({piece, runs[i].grade});
        } else {
            // Too short to keep, as when rounding puts p at the very end of the list. A
            // micrometre's step, without output, still moves the walk on.
            piece = 1e-6;
        }
        const double next = a + piece;
        if (!(next > a)) break; // too far out for the piece to move a on: nothing more can come
        a = next;
    }
    return out;
}

RoadProfile RoadProfile::branch(std::span<const Run> alt, std::span<const Run> mainRuns,
                                const RoadProfile& profile, double start, double rejoin) {
    // Main road borrowed around both joins, so the branch is smoothed as a continuation of it. A
    // start less than 80 m into the lap borrows from the end of the previous one.
    const auto before = runs(mainRuns, start - reach, start);
    const auto after = runs(mainRuns, rejoin, rejoin + reach);
    const RoadProfile raw(alt, false, std::span<const Run>(before), std::span<const Run>(after));
    const double altLength = raw.length;

    const double startHeight = profile.elevation(start);
    const double rejoinHeight = profile.elevation(rejoin);
    const double endHeight = raw.elevation(altLength);
    // What the branch misses the main road by at the rejoin. If the main road is at 10 m at the
    // start and 16 m at the rejoin, and the branch climbs 4 m, the gap is 2 m.
    const double gap = rejoinHeight - (endHeight + startHeight);
    const double startMismatch = (profile.grade(start) - raw.grade(0)) / 100;
    const double endMismatch = (profile.grade(rejoin) - raw.grade(altLength)) / 100;
    // At most half the branch, so the grade corrections of the two ends never overlap.
    const double w = std::min(0.5 * altLength, 150.0);

    RoadProfile out;
    out.length = altLength;
    out.isLoop = false;
    out.rise = 0;
    out.heights.resize(raw.heights.size());
    for (std::size_t i = 0; i < raw.heights.size(); ++i) {
        const double x = (static_cast<double>(i) - static_cast<double>(leadSamples)) * step;
        // Outside the branch the samples are the main road's own heights, so grades measured
        // across a join see the same road on that side.
        if (x < 0) {
            out.heights[i] = profile.elevation(start + x);
        } else if (x > altLength) {
            out.heights[i] = profile.elevation(x - altLength + rejoin);
        } else {
            const double rem = altLength - x;
            // t falls from 1 to 0 over the last 150 m, and the gap's share rises smoothly from
            // none to all of it: half way, at 75 m, t is 0.5 and the share is 0.5.
            const double t = clamped(rem / 150, 0.0, 1.0);
            // This curve is 0 at both ends of w, with slope 1 at the join and slope 0 at w, so it
            // corrects the grade at the join without moving the height there. The guard also
            // avoids dividing by a w of 0.
            const double leave = (x > 0 && x < w) ? x * ((1 - x / w) * (1 - x / w)) : 0.0;
            const double join = (rem > 0 && rem < w) ? rem * ((1 - rem / w) * (1 - rem / w)) : 0.0;
            // join is measured backwards from the end, so its slope along the road is -1 at the
            // rejoin; hence it is subtracted where leave is added.
            out.heights[i] = ((1 - (3 - 2 * t) * (t * t)) * gap + (raw.heights[i] + startHeight)) +
                             leave * startMismatch - join * endMismatch;
        }
    }
    return out;
}

RoadProfile RoadProfile::fromJSON(const JSONValue& value, std::string_view path) {
    JSONFields fields(value, std::string(path));
    RoadProfile profile;
    profile.length = fields.number("length");
    const JSONValue& loop = fields.need("isLoop");
    profile.isLoop = JSONValue::boolean(loop, fields.at("isLoop"));
    profile.heights = fields.list("heights", [](const JSONValue& item, const std::string& itemPath) {
        return JSONValue::number(item, itemPath);
    });
    profile.rise = fields.number("rise");
    return profile;
}

JSONValue RoadProfile::toJSON() const {
    std::vector<JSONValue> samples;
    samples.reserve(heights.size());
    for (const double height : heights)
        samples.emplace_back(height);
    return JSONValue::makeObject({{"length", JSONValue(length)},
                                  {"isLoop", JSONValue(isLoop)},
                                  {"heights", JSONValue::makeArray(std::move(samples))},
                                  {"rise", JSONValue(rise)}});
}

const RoadProfile& LapRoad::profile(std::int64_t line) const {
    if (line < 0 || forkCount <= 0) return main;
    const auto found = branches.find(line % forkCount);
    return found == branches.end() ? main : found->second;
}

LapRoad LapRoad::fromJSON(const JSONValue& value, std::string_view path) {
    JSONFields fields(value, std::string(path));
    LapRoad road;
    road.length = fields.number("length");
    // Negated so that a NaN length is refused too.
    if (!(road.length <= maxLength))
        throw MapDecodeError(fields.at("length"), "a lap of " + voveravu::shortestText(road.length) +
                                                      " m is longer than any ride (at most " +
                                                      voveravu::shortestText(maxLength) + " m)");
    road.main = RoadProfile::fromJSON(fields.need("main"), fields.at("main"));
    const std::string branchesPath = fields.at("branches");
    JSONFields branches(fields.need("branches"), branchesPath);
    for (const auto& member : branches.dict().members()) {
        const std::string memberPath = branches.at(member.key());
        const auto id = voveravu::parseInt64(member.key());
        if (!id)
            throw MapDecodeError(memberPath,
                                 "a branch key is not a whole number: \"" + std::string(member.key()) + "\"");
        road.branches[*id] = RoadProfile::fromJSON(member.value(), memberPath);
    }
    road.forkCount = fields.int64("forkCount");
    return road;
}

JSONValue LapRoad::toJSON() const {
    std::vector<std::pair<std::string, JSONValue>> members;
    // The map runs in ascending fork id, so the members are listed in that order however the
    // branches were added.
    for (const auto& [id, profile] : branches)
        members.emplace_back(voveravu::integerText(id), profile.toJSON());
    return JSONValue::makeObject({{"length", JSONValue(length)},
                                  {"main", main.toJSON()},
                                  {"branches", JSONValue::makeObject(std::move(members))},
                                  {"forkCount", JSONValue(forkCount)}});
}

} // namespace rovancore

using rovancore::ValueHash;

std::size_t std::hash<rovancore::RoadProfile::Run>::operator()(const rovancore::RoadProfile::Run& run) const {
    return ValueHash{}.number(run.length).number(run.grade).value;
}

// Covers the fields that the defaulted operator== compares. A new field joins that comparison by
// itself but counts here only once it is added by hand.
std::size_t std::hash<rovancore::RoadProfile>::operator()(const rovancore::RoadProfile& profile) const {
    ValueHash hash;
    hash.number(profile.length).add(profile.isLoop ? 1 : 0).add(profile.heights.size());
    for (const double height : profile.heights)
        hash.number(height);
    return hash.number(profile.rise).value;
}

std::size_t std::hash<rovancore::LapRoad>::operator()(const rovancore::LapRoad& road) const {
    ValueHash hash;
    hash.number(road.length).add(std::hash<rovancore::RoadProfile>{}(road.main)).add(road.branches.size());
    // Equal maps iterate in the same order, so equal roads feed the hash the same sequence.
    for (const auto& [id, profile] : road.branches)
        hash.add(std::hash<std::int64_t>{}(id)).add(std::hash<rovancore::RoadProfile>{}(profile));
    return hash.add(std::hash<std::int64_t>{}(road.forkCount)).value;
}
