// The smoothed height of a stretch of road, built from runs of constant grade and sampled every
// 5 m, so that a distance turns into a height or a grade in constant time; and the road of a lap:
// its main profile and one profile per fork's alternative road. Every peer must build identical
// profiles from identical runs (riders' speeds follow the grades), so the construction keeps a fixed
// order of operations. Plain values; any thread may read one.
#pragma once

#include "RovanJSON/JSON.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace rovancore {

struct RoadProfile {
    // One run of road: metres at a constant grade (percent).
    struct Run {
        double length = 0;
        double grade = 0;
        bool operator==(const Run&) const = default;
    };

    static constexpr double step = 5;      // metres between samples
    static constexpr double reach = 80;    // metres of road borrowed on each side for smoothing
    static constexpr double halfSpan = 10; // half the span over which grades are measured

    double length = 0; // metres covered by the runs (one lap of a loop)
    bool isLoop = false;
    // One height every 5 m; sample 0 lies 20 m before the start, so sample 4 is the start (0 for a
    // built profile).
    std::vector<double> heights;
    double rise = 0; // net rise over one length; added once per lap of a loop

    RoadProfile() = default;
    // The runs laid end to end. A loop borrows its own head and tail for the smoothing at its ends;
    // otherwise the runs before and after are borrowed, or the first and last grades carried on.
    // Throws std::invalid_argument when the runs' total length is not finite.
    RoadProfile(std::span<const Run> runs, bool loop,
                std::optional<std::span<const Run>> before = std::nullopt,
                std::optional<std::span<const Run>> after = std::nullopt);

    bool operator==(const RoadProfile&) const = default;

    // Linear between samples and beyond the ends; a loop of positive length wraps, adding rise per
    // lap. With fewer than two samples (only a decoded profile can have them): the one height, or 0.
    double elevation(double s) const;
    // Percent over the 20 m centred on s.
    double grade(double s) const;

    // The runs covering [from, to) of `runs` repeated end to end.
    static std::vector<Run> runs(std::span<const Run> runs, double from, double to);
    // The first, and the last, d metres of a run list, padded at the far end with the grade of the
    // last piece taken when the list is too short.
    static std::vector<Run> head(std::span<const Run> runs, double d);
    static std::vector<Run> tail(std::span<const Run> runs, double d);
    // The profile of a fork's alternative road, in the main road's frame: it leaves the main road
    // (`profile`, made of `mainRuns`) at `start` and meets it again at `rejoin`, with the height gap
    // blended in over the last 150 m and its grades matched at both joins.
    static RoadProfile branch(std::span<const Run> alt, std::span<const Run> mainRuns,
                              const RoadProfile& profile, double start, double rejoin);

    // {"length", "isLoop", "heights", "rise"}, all required; MapDecodeError at the member's path.
    static RoadProfile fromJSON(const JSONValue& value, std::string_view path = {});
    JSONValue toJSON() const;
};

// The road of a lap: the main profile and each fork's alternative, keyed by fork id.
struct LapRoad {
    // The longest lap a stored road may have: no ride is longer (a ride's proof holds at most
    // 10,000 km), and record keys count metres within a lap in 64-bit integers.
    static constexpr double maxLength = 10'000'000;

    double length = 0; // metres of one lap
    RoadProfile main;
    std::map<std::int64_t, RoadProfile> branches;
    std::int64_t forkCount = 0; // forks on one lap

    bool operator==(const LapRoad&) const = default;

    // Line -1 (any negative line) is the main road; a fork id finds its lap's branch modulo
    // forkCount, and the main profile stands in for a missing branch.
    const RoadProfile& profile(std::int64_t line) const;
    double elevation(std::int64_t line, double s) const { return profile(line).elevation(s); }

    // {"length", "main", "branches", "forkCount"}, "branches" keyed by the decimal fork id; all
    // required. A length beyond maxLength is refused.
    static LapRoad fromJSON(const JSONValue& value, std::string_view path = {});
    JSONValue toJSON() const;
};

} // namespace rovancore

template <> struct std::hash<rovancore::RoadProfile::Run> {
    std::size_t operator()(const rovancore::RoadProfile::Run& run) const;
};
template <> struct std::hash<rovancore::RoadProfile> {
    std::size_t operator()(const rovancore::RoadProfile& profile) const;
};
template <> struct std::hash<rovancore::LapRoad> {
    std::size_t operator()(const rovancore::LapRoad& road) const;
};
