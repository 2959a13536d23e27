// How closely the efforts of a ridden workout held their power targets, weighed by their length,
// and the three-step verdict of the ride's results. Plain values; any thread.
#pragma once

#include "RovanCore/Support/ValueHash.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

struct IntervalScore;

struct IntervalAccuracy {
    struct Effort {
        std::int64_t rep = 0;
        std::optional<double> deviation; // average over target, minus 1; none without a usable target
        double onTarget = 0;
        double seconds = 0;

        bool operator==(const Effort&) const = default;
        std::size_t hash() const;
        using SelfHashed = void;
    };
    enum class Verdict : std::uint8_t { spotOn, close, off };

    std::vector<Effort> efforts;
    double meanDeviation = 0; // weighted mean of |deviation|, a fraction
    double onTarget = 0;      // weighted mean of the on-target shares

    bool operator==(const IntervalAccuracy&) const = default;
    std::size_t hash() const;
    using SelfHashed = void;

    // One effort per score, in order; none when no effort has a deviation. A free interval never
    // has one. Each effort weighs its seconds, at least 1.
    static std::optional<IntervalAccuracy> of(std::span<const IntervalScore> scores);
    // Within 3 % spot on, within 7 % close, else (and for no number) off.
    Verdict verdict() const;
    // The first of the efforts with the largest |deviation|.
    std::optional<Effort> worst() const;
};

std::string_view toRaw(IntervalAccuracy::Verdict verdict);
std::optional<IntervalAccuracy::Verdict> verdictFromRaw(std::string_view raw);
// Localised on every read.
std::string title(IntervalAccuracy::Verdict verdict);

} // namespace rovancore
