// Runs a helper program (python3, node) for the tests that check our formats against independent
// tools: stdin is fed from a string, stdout comes back as a string.
#pragma once

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>

namespace testing_support {

inline bool hasProgram(const std::string& path) {
    return ::access(path.c_str(), X_OK) == 0;
}

// Runs `command` through /bin/sh with `input` on stdin; gives stdout, or nothing when it fails.
inline std::optional<std::string> runWithInput(const std::string& command, const std::string& input) {
    char inPath[] = "/tmp/rovan-test-in-XXXXXX";
    const int fd = ::mkstemp(inPath);
    if (fd < 0) return std::nullopt;
    {
        std::ofstream out(inPath, std::ios::binary);
        out << input;
    }
    ::close(fd);
    const std::string full = command + " < " + inPath;
    FILE* pipe = ::popen(full.c_str(), "r");
    if (!pipe) {
        ::unlink(inPath);
        return std::nullopt;
    }
    std::string output;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0)
        output.append(buf, n);
    const int status = ::pclose(pipe);
    ::unlink(inPath);
    if (status != 0) return std::nullopt;
    return output;
}

} // namespace testing_support
