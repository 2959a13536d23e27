#include "RovanCore/Workouts/ErgStartGuard.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace rovancore;

namespace {

// One call of the guard and what it gives.
struct Call {
    double now;
    double cadence;
    std::optional<double> power;
    std::int64_t watts;
    bool stopped;
};

} // namespace

TEST(ErgStartGuard, Timelines) {
    const struct Case {
        const char* why;
        std::int64_t target;
        std::vector<Call> calls;
    } cases[] = {
        {"a stop and the ramp back",
         200,
         {{0.0, 20, 10, 200, false},
          {0.5, 20, 10, 200, false},
          {1.0, 20, 10, 40, true}, // a full second of low pedalling
          {1.5, 20, 10, 40, true},
          {2.0, 90, 100, 40, false}, // pedalling again: the ramp starts at 40
          {5.0, 90, 100, 120, false},
          {7.9, 90, 100, 197, false},
          {8.0, 90, 100, 200, false},
          {9.0, 90, 100, 200, false}}},
        // The threshold is 90 W at 300 W: 95 W counts as pedalling whatever the cadence.
        {"pushing at no cadence",
         300,
         {{0, 0, 95, 300, false}, {1.5, 0, 95, 300, false}, {3, 0, 95, 300, false}}},
        {"under the threshold",
         300,
         {{0, 0, 89.9, 300, false}, {0.99, 0, 89.9, 300, false}, {1, 0, 89.9, 40, true}}},
        // The threshold never drops below 40 W.
        {"a floor of 40 W", 100, {{0, 10, 39, 100, false}, {1, 10, 39, 40, true}}},
        {"40 W is pedalling", 100, {{0, 10, 40, 100, false}, {1, 10, 40, 100, false}}},
        {"no power reading", 200, {{0, 10, std::nullopt, 200, false}, {1, 10, std::nullopt, 40, true}}},
        {"25 rpm is not low", 200, {{0, 25, std::nullopt, 200, false}, {2, 25, std::nullopt, 200, false}}},
        {"24.9 rpm is", 200, {{0, 24.9, std::nullopt, 200, false}, {2, 24.9, std::nullopt, 40, true}}},
        {"30 W stays 30",
         30,
         {{0, 0, 0, 30, false},
          {1, 0, 0, 30, true},
          {2, 90, 50, 30, false},
          {5, 90, 50, 30, false},
          {9, 90, 50, 30, false}}},
        // 0.9 s of low pedalling, then a normal call: the next spell needs a full second again.
        {"a spell broken off",
         200,
         {{0, 10, 0, 200, false},
          {0.9, 10, 0, 200, false},
          {1.0, 90, 150, 200, false},
          {1.5, 10, 0, 200, false},
          {2.4, 10, 0, 200, false},
          {2.5, 10, 0, 40, true}}},
        // A short spell during the ramp does not stop it; a full second does.
        {"low during the ramp",
         200,
         {{0, 10, 0, 200, false},
          {1, 10, 0, 40, true},
          {2, 90, 150, 40, false},
          {3, 10, 0, 67, false}, // 40 + 160 / 6, rounded
          {3.5, 10, 0, 80, false},
          {4, 10, 0, 40, true},
          {5, 90, 150, 40, false}}},
        // Halves round away from zero: 40 + 0.5 × 3 = 41.5 gives 42.
        {"rounded halves",
         43,
         {{0, 0, 0, 43, false}, {1, 0, 0, 40, true}, {2, 90, 100, 40, false}, {5, 90, 100, 42, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ErgStartGuard guard;
        for (const Call& call : c.calls) {
            EXPECT_EQ(guard.watts(c.target, call.cadence, call.power, call.now), call.watts)
                << "at " << call.now;
            EXPECT_EQ(guard.stopped(), call.stopped) << "at " << call.now;
        }
    }
}

TEST(ErgStartGuard, PendingTimes) {
    ErgStartGuard guard;
    guard.watts(200, 10, 0, 3);
    EXPECT_EQ(guard.under(), 3);
    guard.watts(200, 10, 0, 4);
    EXPECT_EQ(guard.resumedAt(), std::nullopt);
    guard.watts(200, 90, 150, 5);
    EXPECT_EQ(guard.under(), std::nullopt);
    EXPECT_EQ(guard.resumedAt(), 5);
    guard.watts(200, 90, 150, 11); // 6 s on: the ramp is over
    EXPECT_EQ(guard.resumedAt(), std::nullopt);
}
