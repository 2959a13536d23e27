// The tree's own built-in map packs (Content/Maps), loaded once by a benchmark's main before the
// runs of code that reads the map library.
#pragma once

#include "RovanCore/Maps/BuiltInPacks.hpp"

#include <cstdio>
#include <filesystem>

namespace bench_support {

// False, with the problem on standard error, when the packs don't load.
inline bool loadContentMaps() {
    rovancore::BuiltInPacks::Search search;
    search.chosen = std::filesystem::path(ROVAN_SOURCE_DIR) / "Content/Maps";
    search.workingDirectory = "/";
    if (const auto problem = rovancore::BuiltInPacks::load(search)) {
        std::fprintf(stderr, "%s\n", problem->c_str());
        return false;
    }
    return true;
}

} // namespace bench_support
