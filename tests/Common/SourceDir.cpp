/*
 * Looks up the source root afresh on each call.
 */
#include "tests/Common/SourceDir.hpp"

#include <cstdlib>

namespace rovantest {

std::string sourceDir() {
    // An empty value counts as unset.
    if (const char* dir = std::getenv("ROVAN_SOURCE_DIR"); dir && *dir) return dir;
    return ROVAN_SOURCE_DIR;
}

} // namespace rovantest
