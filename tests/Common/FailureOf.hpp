// Failures as values for tests: the failure a call throws, and the texts a failure shows (for the
// searches that no secret shows in them). A test file names its own failure type once:
// `const auto failureOf = &rovantest::failureOf<Failure>;`.
#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace rovantest {

// None when the call returns; another exception goes on.
template <class Failure> std::optional<Failure> failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const Failure& failure) {
        return failure;
    }
    return std::nullopt;
}

// The failure's message, description and what().
template <class Failure> void addFailure(std::vector<std::string>& texts, const Failure& failure) {
    texts.push_back(failure.message());
    texts.push_back(failure.errorDescription());
    texts.push_back(failure.what());
}

// Runs a call, keeping the texts of the failure it throws, or of any other exception.
template <class Failure> void collect(std::vector<std::string>& texts, const std::function<void()>& call) {
    try {
        call();
    } catch (const Failure& failure) {
        addFailure(texts, failure);
    } catch (const std::exception& error) {
        texts.push_back(error.what());
    }
}

} // namespace rovantest
