// Helpers for the workout tests: steps of a role, a length and a target (a ramp when `to` is
// given), numbers as short text, and texts checked against golden files.
#pragma once

#include "RovanCore/Workouts/Workout.hpp"
#include "tests/Common/FileText.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <string>

namespace rovantest {

inline rovancore::WorkoutStep workoutStep(rovancore::WorkoutStep::Role role, double seconds, double from,
                                          double to = -1) {
    rovancore::WorkoutStep s;
    s.role = role;
    s.seconds = seconds;
    s.from = from;
    s.to = to < 0 ? from : to;
    s.label = "Effort";
    return s;
}

// The shortest decimal that reads back as the value: 660, 0.1, 0.6499999999999999, nan.
inline std::string numberText(double value) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

// The text against the golden file; when they differ, this run's text is left in file.actual.
inline void expectGolden(const std::string& file, const std::string& actual, const std::string& name) {
    const std::string expected = fileText(file);
    if (expected != actual) writeText(file + ".actual", actual);
    EXPECT_EQ(expected, actual) << name << " (this run's text is in " << file << ".actual)";
}

} // namespace rovantest
