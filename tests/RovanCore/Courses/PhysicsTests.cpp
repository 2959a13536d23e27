/*
 * Checks the rider's motion in two layers: the forces and single time steps against worked
 * numbers, then the steady speed, which solves the same force balance for a given power. The
 * worked cases also pin the ends, 0 and 28 for a step and 0.5 and 28 for a steady speed. The last
 * test sends a grid of questions to a Python process and compares its answers in the order asked.
 */
#include "RovanCore/Courses/Physics.hpp"

#include "tests/Common/Subprocess.hpp"
#include "tests/RovanCore/Language/LocalizerTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

using rovancore::Physics;

TEST(Physics, ForcesAndStepsOnKnownRoads) {
    EXPECT_NEAR(Physics::resistance(10, 0, 84, 1), 22.89616, 1e-5);
    // At 10 m/s the air takes 19.6 of the 22.89616 N. A drag factor of 0.68 removes 0.32 of that
    // share and leaves the rolling part, 3.29616 N, whole.
    EXPECT_NEAR(Physics::resistance(10, 0, 84, 0.68), 22.89616 - 0.32 * 19.6, 1e-9) << "drag scales air only";

    struct Case {
        const char* why;
        double v, power, grade, dt, expected;
    };
    const Case cases[] = {
        {"250 W on the flat", 10, 250, 0, 1, 10.0158},
        {"coasting on the flat is eased", 10, 0, 0, 1, 8.9288},
        {"coasting down 5 %: gravity alone", 10, 0, -5, 1, 10.2136},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Physics::step(c.v, c.power, c.grade, 84, c.dt, 1), c.expected, 5e-5) << c.why;

    // Coasting on the flat slows four times as fast as the bare forces; at -3 % and steeper the
    // forces act alone; between -3 % and -1 % the share ramps.
    const double bare = 10 - Physics::resistance(10, 0, 84, 1) / (84 + 1.5);
    EXPECT_NEAR(10 - Physics::step(10, 0, 0, 84, 1, 1), 4 * (10 - bare), 1e-12);
    EXPECT_EQ(Physics::easingShare(-3), 0);
    EXPECT_EQ(Physics::easingShare(-2), 0.5);
    EXPECT_EQ(Physics::easingShare(4), 1);

    EXPECT_EQ(Physics::step(0, 0, 0, 84, 1, 1), 0) << "a standing rider stays put";
    EXPECT_EQ(Physics::step(2, 0, 20, 84, 10, 1), 0) << "never below 0";
    EXPECT_EQ(Physics::step(27.9, 3000, -20, 84, 5, 0.45), 28) << "never above 28";
    EXPECT_GT(Physics::step(0, 300, 0, 84, 1, 1), 0) << "a standing start has a finite force";
}

TEST(Physics, SteadySpeedEnds) {
    EXPECT_NEAR(Physics::steadySpeed(250, 0, 84), 10.2137, 5e-5);
    EXPECT_NEAR(Physics::steadySpeed(250, 6, 84), 4.3086, 5e-5);
    for (const double grade : {0.0, 3.0, 12.0})
        EXPECT_EQ(Physics::steadySpeed(0, grade, 84), 0.5) << grade;
    EXPECT_EQ(Physics::steadySpeed(5000, 0, 84), 28);
    // At the steady speed the power meets the resistance.
    const double v = Physics::steadySpeed(320, 4, 72);
    // Only 0.97 of the rider's power reaches the road, so 320 W must balance 310.4 W of resistance
    // times speed.
    EXPECT_NEAR(Physics::resistance(v, 4, 72, 1) * v, 320 * 0.97, 1e-9);
}

// Against an independent root-finder: the bisection's sixty halvings of 0.05 ... 28 leave an
// interval far below a double's resolution, so the two agree to about an ulp of the root.
TEST(Physics, SteadySpeedAgreesWithARootFinder) {
    if (!rovantest::hasProgram("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
    std::string input;
    std::vector<double> ours;
    for (const double power : {0.0, 1.0, 50.0, 150.0, 250.0, 400.0, 700.0, 1200.0, 2500.0, 5000.0})
        for (const double grade : {-15.0, -8.0, -3.0, 0.0, 1.5, 4.0, 6.0, 10.0, 18.0})
            for (const double mass : {48.0, 66.5, 84.0, 110.0}) {
                // std::to_string writes six decimals, enough to pass these inputs on exactly; a
                // grid value with more digits would ask Python a different question.
                input +=
                    std::to_string(power) + " " + std::to_string(grade) + " " + std::to_string(mass) + "\n";
                ours.push_back(Physics::steadySpeed(power, grade, mass));
            }
    const auto script =
        std::filesystem::path(rovantest::sourceDir()) / "tests/RovanCore/Courses/SteadySpeedRoot.py";
    const auto output = rovantest::runWithInput("/usr/bin/python3 " + script.string(), input);
    ASSERT_TRUE(output);
    std::istringstream lines(*output), asked(input);
    std::string line, question;
    int clampedLow = 0, clampedHigh = 0;
    for (const double speed : ours) {
        ASSERT_TRUE(std::getline(lines, line));
        std::getline(asked, question);
        const double reference = std::stod(line);
        // The tolerance is relative above 1 m/s and absolute below it, so at 28 it is 2.8e-11.
        EXPECT_NEAR(speed, reference, 1e-12 * std::max(1.0, reference)) << question;
        // Exact comparison works because a clamped answer is the end value itself. The counts
        // prove that the grid reaches both ends.
        clampedLow += speed == 0.5;
        clampedHigh += speed == 28;
    }
    EXPECT_GT(clampedLow, 0);
    EXPECT_GT(clampedHigh, 0);
}
