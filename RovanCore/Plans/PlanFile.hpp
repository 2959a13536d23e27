// The training plan file ("format": "rovan-plan"), written by hand: a strict reader that checks every
// key, kind and limit of the plan model and stops at the first fault with one plain English message
// naming its place ("week 3, session 2: ..."), then the two whole-plan rules (an easier week in every
// four; threshold tests at the start and every four to six weeks). Stateless; any thread may read.
#pragma once

#include "RovanCore/Plans/TrainingPlan.hpp"
#include "RovanCore/Workouts/WorkoutFile.hpp"
#include "RovanJSON/JSON.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace rovancore {

struct PlanFile {
    PlanFile() = delete;

    static constexpr std::string_view format = "rovan-plan";
    static constexpr std::int64_t version = 1;
    static constexpr std::int64_t mostWeeks = 24;
    static constexpr ClosedRange<double> loadRange{0.3, 1.5};
    static constexpr ClosedRange<double> shareRange{0.1, 5};
    static constexpr ClosedRange<double> hoursRange{1, 30};
    static constexpr ClosedRange<std::int64_t> minutesRange{15, 360};
    // Weeks from one threshold test to the next.
    static constexpr std::int64_t testGapLeast = 4;
    static constexpr std::int64_t testGapMost = 6;

    // The parse's own bounds: a plan of 24 weeks of 7 sessions is a few thousand values six levels
    // deep. Strings may be as long as the largest file the catalogue reads.
    static constexpr JSONParseLimits parseLimits{16, 100'000, 1'048'576};

    // The reader's one error: the message alone, compared by it. The workout file's reader throws
    // the same type.
    using Problem = WorkoutFile::Problem;

    // The keys each object ("plan", "week", "session") may hold, for editors and help; built once.
    // The reader keeps its own list of the keys it takes, which a test holds to this table.
    static const std::map<std::string, std::set<std::string>>& fields();

    // Reads a file's bytes (UTF-8) as a plan of the given origin, then checks it. Throws Problem at
    // the first fault; nothing of a refused file is kept.
    static TrainingPlan decode(voveravu::ByteView bytes, TrainingPlan::Origin origin);

    // The whole-plan rules alone, in order: the easier weeks, then the threshold tests. Throws
    // Problem for the first rule broken.
    static void check(const TrainingPlan& plan);
};

} // namespace rovancore
