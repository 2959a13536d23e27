// Threshold (FTP) estimates from hard efforts: the rise detector over recent rides' best 20-minute
// and hour efforts, and the 20-minute test's estimate from its free effort. Both propose a rise only
// when it beats the threshold by 2 %, rounded up to a whole watt. Pure functions over plain values;
// any thread.
#pragma once

#include "RovanCore/Support/ValueHash.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace rovancore {

struct IntervalScore;

// One ride's best efforts.
struct RideBests {
    double date = 0;                      // when the ride was ridden, seconds since 1970
    std::map<std::int64_t, double> bests; // best average watts by effort length in seconds
    std::optional<std::string> id;

    bool operator==(const RideBests&) const = default;
    std::size_t hash() const;
    using SelfHashed = void;
};

// A proposed rise.
struct FTPRise {
    double watts = 0;          // a whole number of watts
    std::int64_t duration = 0; // the effort's length, 1200 or 3600 s
    double effort = 0;         // its best average power
    double date = 0;           // of the ride that held it

    bool operator==(const FTPRise&) const = default;
    std::size_t hash() const;
    using SelfHashed = void;
};

struct FTPDetector {
    // Effort length in seconds and the share of its power taken as threshold, in the order they are
    // tried: of two equal estimates from one ride, the 20-minute one stays.
    static constexpr std::array<std::pair<std::int64_t, double>, 2> factors{{{1200, 0.95}, {3600, 1.0}}};
    static constexpr double margin = 0.02;
    static constexpr double window = 7'776'000; // 90 days

    // Whether `watts` rises over the threshold: watts >= ceil(threshold * 1.02).
    static bool isRise(double watts, double threshold);
    // The best estimate from rides after the later of now - window and `since`, up to `now`
    // included, when it rises over ftp and over a declined rise.
    static std::optional<FTPRise> rise(double ftp, std::span<const RideBests> rides,
                                       std::optional<double> since, std::optional<double> declined,
                                       double now);
};

struct FTPTest {
    static constexpr std::string_view twentyMinuteID = "test-20";
    static constexpr double twentyMinuteFactor = 0.95;

    // The 20-minute test's free effort (the first free interval of at least 19 minutes): its
    // average power, and that times 0.95 rounded. Nothing for another workout.
    static std::optional<double> estimate(std::optional<std::string_view> workoutID,
                                          std::optional<std::span<const IntervalScore>> intervals);
    static std::optional<double> effort(std::optional<std::string_view> workoutID,
                                        std::optional<std::span<const IntervalScore>> intervals);
};

} // namespace rovancore
