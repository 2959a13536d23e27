// The harness of the workout file's fixture tables: a snippet of JSON in, the reader's problem
// message (or the steps it read) out.
#pragma once

#include "RovanCore/Workouts/WorkoutFile.hpp"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rovantest {

// The steps of a "steps" list, or the problem the step reader found.
inline std::variant<std::vector<rovancore::WorkoutStep>, std::string> readSteps(std::string_view list,
                                                                                bool rampTest = false) {
    const rovancore::JSONValue value = rovancore::JSONValue::parse(list);
    rovancore::WorkoutFile::StepReader reader;
    reader.allowRamp = rampTest;
    try {
        return reader.read(value.elements());
    } catch (const rovancore::WorkoutFile::Problem& problem) {
        return problem.message;
    }
}

// The problem of a steps list, or "" when it reads.
inline std::string stepsProblem(std::string_view list, bool rampTest = false) {
    const auto read = readSteps(list, rampTest);
    if (const auto* message = std::get_if<std::string>(&read)) return *message;
    return {};
}

// The steps of a list that must read.
inline std::vector<rovancore::WorkoutStep> steps(std::string_view list, bool rampTest = false) {
    auto read = readSteps(list, rampTest);
    if (auto* message = std::get_if<std::string>(&read)) throw std::runtime_error(*message);
    return std::get<std::vector<rovancore::WorkoutStep>>(std::move(read));
}

} // namespace rovantest
