// Map check findings in tests: short makers for the expected issues, and a printer so that a
// failing comparison shows each issue as one readable line.
#pragma once

#include "RovanCore/Maps/MapIssue.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace rovancore {
inline void PrintTo(const MapIssue& issue, std::ostream* out) {
    *out << issue.description();
}
} // namespace rovancore

namespace maptest {

using Issues = std::vector<rovancore::MapIssue>;

inline rovancore::MapIssue E(std::string path, std::string message) {
    return rovancore::MapIssue::error(std::move(path), std::move(message));
}
inline rovancore::MapIssue W(std::string path, std::string message) {
    return rovancore::MapIssue::warning(std::move(path), std::move(message));
}

} // namespace maptest
