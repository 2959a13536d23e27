// The archive tests' shared helpers: the vectors computed by archive_vectors.py with python's
// hashlib and struct, and the numbered slots that script and tests both build.
#pragma once

#include "VoverAvu/Archive/ArchiveStore.hpp"
#include "tests/Common/Subprocess.hpp"

#include <map>
#include <sstream>
#include <string>

namespace archive_test {

inline const std::string python = "/usr/bin/python3";

// Empty when python3 is missing or the script fails; callers skip then.
inline const std::map<std::string, std::string>& vectors() {
    static const std::map<std::string, std::string> cached = [] {
        std::map<std::string, std::string> out;
        if (!testing_support::hasProgram(python)) return out;
        const std::string script =
            std::string(ROVAN_SOURCE_DIR) + "/tests/VoverAvu/Archive/archive_vectors.py";
        auto text = testing_support::runWithInput(python + " " + script + " 2>/dev/null", "");
        if (!text) return out;
        std::istringstream in(*text);
        std::string name, value;
        while (in >> name >> value)
            out[name] = value;
        return out;
    }();
    return cached;
}

inline voveravu::ArchiveSlot numberedSlot(std::uint64_t i) {
    return {0x1000000000000001ULL * (i + 1), 0xA5A5A5A5A5A5A5A5ULL ^ i};
}

} // namespace archive_test
