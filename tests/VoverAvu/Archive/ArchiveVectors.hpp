// The archive tests' shared helpers: the vectors computed by archive_vectors.py with python's
// hashlib and struct, and the numbered slots that script and tests both build.
#pragma once

#include "VoverAvu/Archive/ArchiveStore.hpp"
#include "tests/Common/Subprocess.hpp"

#include <map>
#include <string>

namespace archive_test {

// Empty when python3 is missing or the script fails; callers skip then.
inline const std::map<std::string, std::string>& vectors() {
    static const auto cached = rovantest::pythonVectors("tests/VoverAvu/Archive/archive_vectors.py");
    return cached;
}

inline voveravu::ArchiveSlot numberedSlot(std::uint64_t i) {
    return {0x1000000000000001ULL * (i + 1), 0xA5A5A5A5A5A5A5A5ULL ^ i};
}

} // namespace archive_test
