/*
 * Checks a rider's store of work above critical power: update() drains or refills the balance over
 * a time step, and fraction() stays between 0 and 1, even at zero capacity.
 */
#include "RovanCore/Multiplayer/WPrimeBalance.hpp"

#include <gtest/gtest.h>

#include <cmath>

using rovancore::WPrimeBalance;

TEST(WPrimeBalance, SpendsAndRefills) {
    const WPrimeBalance weak(30, 20000);
    // A critical power given as 30 is raised to 50.
    EXPECT_EQ(weak.cp, 50);
    EXPECT_EQ(weak.fraction(), 1);

    struct Case {
        const char* why;
        double from, power, dt, left;
    };
    // Spending is plain, (350 - 250) x 10 = 1,000 J, but refilling slows as the store fills: (250
    // - 150) x 10 x (1 - 10,000 / 20,000) = 500 J, giving 10,500.
    const Case cases[] = {
        {"above critical power spends", 20000, 350, 10, 19000},
        {"below refills, faster the emptier", 10000, 150, 10, 10500},
        {"never below empty", 20000, 1000, 60, 0},
        {"never above full (a long step would overshoot by 2.5 J)", 19990, 0, 100, 20000},
        {"at critical power nothing changes", 5000, 250, 30, 5000},
    };
    for (const auto& c : cases) {
        WPrimeBalance w(250, 20000);
        w.balance = c.from;
        w.update(c.power, c.dt);
        EXPECT_DOUBLE_EQ(w.balance, c.left) << c.why;
        EXPECT_GE(w.fraction(), 0);
        EXPECT_LE(w.fraction(), 1);
    }
}

// A rider with no W' at all stays at an empty, finite balance instead of 0 / 0.
TEST(WPrimeBalance, NoCapacityStaysEmpty) {
    WPrimeBalance none(250, 0);
    none.update(100, 10);
    EXPECT_EQ(none.balance, 0);
    EXPECT_EQ(none.fraction(), 0);
    none.update(400, 10);
    EXPECT_EQ(none.balance, 0);
}
