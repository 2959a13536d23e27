// Reads untrusted bytes as a workout file. Only the reader's Problem may escape; a workout that
// reads is written out and reads back to the same steps, at the written precision (seconds to
// 0.01, targets to 0.0001 of FTP), unless that rounding alone breaks a rule of the reader.
#include "RovanCore/Workouts/WorkoutFile.hpp"

#include <cmath>
#include <cstdlib>

using rovancore::Workout;
using rovancore::WorkoutFile;

namespace {

double written(double x) {
    return std::round(x * 100) / 100;
}

bool near(double a, double b, double tolerance) {
    return std::fabs(a - b) <= tolerance * (1 + 1e-9) + 1e-9;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::optional<WorkoutFile::Entry> entry;
    try {
        entry = WorkoutFile::decode(voveravu::ByteView(data, size), Workout::Origin::imported);
    } catch (const WorkoutFile::Problem& problem) {
        if (problem.message.empty()) std::abort();
        return 0;
    }
    const Workout& first = entry->workout;
    if (first.steps().empty() || first.duration() > WorkoutFile::longest) std::abort();
    // Rounding to the written precision can make a step of no length or pass six hours.
    double total = 0;
    for (const auto& step : first.steps()) {
        if (!(written(step.seconds) > 0)) return 0;
        total += written(step.seconds);
    }
    if (total > WorkoutFile::longest) return 0;

    const voveravu::Bytes bytes = WorkoutFile::encode(first, entry->order);
    std::optional<WorkoutFile::Entry> again;
    try {
        again = WorkoutFile::decode(bytes, Workout::Origin::imported);
    } catch (const WorkoutFile::Problem&) {
        std::abort();
    }
    const Workout& second = again->workout;
    if (second.id() != first.id() || second.name() != first.name() || second.focus() != first.focus() ||
        second.note() != first.note() || again->order != entry->order ||
        second.steps().size() != first.steps().size())
        std::abort();
    for (std::size_t i = 0; i < first.steps().size(); ++i) {
        auto a = first.steps()[i], b = second.steps()[i];
        if (!near(a.seconds, b.seconds, 0.005) || !near(a.from, b.from, 0.00005) ||
            !near(a.to, b.to, 0.00005))
            std::abort();
        if (a.calls.has_value() != b.calls.has_value()) std::abort();
        if (a.calls) {
            if (a.calls->size() != b.calls->size()) std::abort();
            for (std::size_t c = 0; c < a.calls->size(); ++c) {
                auto& x = (*a.calls)[c];
                auto& y = (*b.calls)[c];
                if (!near(x.anchor.seconds, y.anchor.seconds, 0.005)) std::abort();
                y.anchor.seconds = x.anchor.seconds;
            }
        }
        b.seconds = a.seconds;
        b.from = a.from;
        b.to = a.to;
        if (!(a == b)) std::abort();
    }
    return 0;
}
