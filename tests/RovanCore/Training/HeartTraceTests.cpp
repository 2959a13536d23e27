// The heart trace of a ride: drift over its halves, steadiness, and recovery after an effort.
#include "RovanCore/Training/HeartTrace.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace rovancore;

namespace {

using Heart = std::vector<std::optional<std::int64_t>>;

} // namespace

TEST(HeartTrace, Drift) {
    // 1,332 seconds leave 1,199 usable pairs after the first tenth (133); 1,333 leave 1,200.
    EXPECT_FALSE(HeartTrace::drift(std::vector<std::int64_t>(1'332, 200), Heart(1'332, 140)));
    EXPECT_EQ(HeartTrace::drift(std::vector<std::int64_t>(1'333, 200), Heart(1'333, 140)), 0);
    // A longer list counts only up to the shorter one.
    EXPECT_FALSE(HeartTrace::drift(std::vector<std::int64_t>(5'000, 200), Heart(1'332, 140)));
    EXPECT_EQ(HeartTrace::drift(std::vector<std::int64_t>(2'000, 200), Heart(2'000, 140)), 0);

    // After 200 skipped seconds, 1,800 pairs: the second 900 at 5 % less power per beat.
    std::vector<std::int64_t> power(2'000, 200);
    for (std::size_t i = 1'100; i < power.size(); ++i)
        power[i] = 190;
    EXPECT_NEAR(*HeartTrace::drift(power, Heart(2'000, 140)), 5, 1e-9);

    // Seconds with no reading, a reading of 40 or no power count nowhere.
    std::vector<std::int64_t> gappy(2'000, 200);
    Heart heart(2'000, 140);
    for (std::size_t i = 0; i < 2'000; i += 4) {
        heart[i] = std::nullopt;
        heart[i + 1] = 40;
        gappy[i + 2] = 0;
    }
    EXPECT_FALSE(HeartTrace::drift(gappy, heart)); // 450 usable pairs
    EXPECT_FALSE(HeartTrace::drift(std::vector<std::int64_t>{}, Heart{}));
}

TEST(HeartTrace, Steadiness) {
    EXPECT_TRUE(HeartTrace::isSteady(200, 216)); // exactly 1.08
    EXPECT_FALSE(HeartTrace::isSteady(200, 217));
    EXPECT_FALSE(HeartTrace::isSteady(0, 0));
    EXPECT_FALSE(HeartTrace::isSteady(200, std::numeric_limits<double>::quiet_NaN()));
}

TEST(HeartTrace, Recovery) {
    std::vector<double> times;
    Heart heart;
    for (int t = 0; t <= 200; ++t) {
        times.push_back(t);
        heart.push_back(t < 50 ? 150 : t <= 60 ? 170 : 130);
    }
    EXPECT_EQ(HeartTrace::recovery(times, heart, 60, 60), 40);
    EXPECT_FALSE(HeartTrace::recovery(times, heart, 60, 200)); // nothing from 260 s
    EXPECT_FALSE(HeartTrace::recovery(times, Heart(heart.begin(), heart.end() - 1), 60, 60));
    EXPECT_FALSE(HeartTrace::recovery({}, {}, 60, 60));

    // The first reading of the window is the later one, absent seconds skipped.
    Heart gaps = heart;
    gaps[120] = std::nullopt;
    gaps[121] = 125;
    EXPECT_EQ(HeartTrace::recovery(times, gaps, 60, 60), 45);
    // The walk stops after the first sample beyond end + after + 5: times that go back later are
    // not read.
    std::vector<double> back{55, 60, 126, 120};
    EXPECT_FALSE(HeartTrace::recovery(back, Heart{170, 170, 150, 130}, 60, 60));
    EXPECT_EQ(HeartTrace::recovery(std::vector<double>{55, 60, 120, 126}, Heart{170, 170, 130, 150}, 60, 60),
              40);
    // A rising heart rate gives a negative drop.
    EXPECT_EQ(HeartTrace::recovery(std::vector<double>{60, 120}, Heart{150, 160}, 60, 60), -10);
}
