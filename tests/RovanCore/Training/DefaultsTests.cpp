// Stored-property defaults of Training's types, as the types are made with no
// arguments. Each type keeps its defaults in its own default member initialisers.
#include "RovanCore/Training/FTPDetector.hpp"
#include "RovanCore/Training/FTPHistory.hpp"
#include "RovanCore/Training/IntervalAccuracy.hpp"
#include "RovanCore/Training/PowerCurve.hpp"

#include <gtest/gtest.h>

using namespace rovancore;

TEST(Defaults, PowerCurvePointEffortAndRideBests) {
    EXPECT_EQ(PowerCurve::Point{}.rideID, std::nullopt);
    EXPECT_EQ(IntervalAccuracy::Effort{}.deviation, std::nullopt);
    const RideBests bests;
    EXPECT_EQ(bests.id, std::nullopt);
    EXPECT_TRUE(bests.bests.empty());
}

TEST(Defaults, FTPRideFact) {
    EXPECT_EQ(FTPRideFact{}.rampEstimate, std::nullopt);
}
