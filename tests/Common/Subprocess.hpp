// Runs a helper program (python3, node) for the tests that check our formats against independent
// tools: stdin is fed from a string, stdout comes back as a string.
#pragma once

#include "tests/Common/SourceDir.hpp"

#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>

namespace rovantest {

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

inline const std::string python = "/usr/bin/python3";

// Runs a python script of the tree (`script` from the source root, then `arguments`) and reads its
// output as whitespace-separated name and value pairs. Empty when python3 is missing or the script
// fails; callers skip then.
inline std::map<std::string, std::string> pythonVectors(const std::string& script,
                                                        const std::string& arguments = "") {
    std::map<std::string, std::string> out;
    if (!hasProgram(python)) return out;
    std::string command = python + " " + rovantest::sourceDir() + "/" + script;
    if (!arguments.empty()) command += " " + arguments;
    const auto text = runWithInput(command + " 2>/dev/null", "");
    if (!text) return out;
    std::istringstream in(*text);
    std::string name, value;
    while (in >> name >> value)
        out[name] = value;
    return out;
}

} // namespace rovantest
