// Whole files as text, for tests that set up a file by hand and check what a writer left.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace rovantest {

// The file's bytes; empty when it cannot be opened.
inline std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeText(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

} // namespace rovantest
