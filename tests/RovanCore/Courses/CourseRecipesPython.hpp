// The independent reading of the course recipes in python (course_recipes.py beside this header):
// lines of requests go in, lines of blocks or segments with every number as a hex float come back.
#pragma once

#include "tests/Common/SourceDir.hpp"
#include "tests/Common/Subprocess.hpp"

#include <cstdio>
#include <optional>
#include <string>

namespace rovantest {

// A number as C's "%a" writes it, as python's float.hex reads and writes it.
inline std::string hexFloat(double x) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%a", x);
    return buffer;
}

// course_recipes.py's output for the input lines, or nothing when it fails.
inline std::optional<std::string> courseRecipes(const std::string& input) {
    return runWithInput("PYTHONIOENCODING=utf-8 " + python + " " + sourceDir() +
                            "/tests/RovanCore/Courses/course_recipes.py",
                        input);
}

} // namespace rovantest
