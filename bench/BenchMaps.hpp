// The tree's own built-in map packs (Content/Maps, or the tests' small fixture packs), loaded once
// by a benchmark's main before the runs of code that reads the map library.
#pragma once

#include "RovanCore/Maps/BuiltInPacks.hpp"

#include <cstdio>
#include <filesystem>

namespace bench_support {

// False, with the problem on standard error, when the packs of that folder (from the source root)
// don't load.
inline bool loadMaps(const char* folder) {
    rovancore::BuiltInPacks::Search search;
    search.chosen = std::filesystem::path(ROVAN_SOURCE_DIR) / folder;
    search.workingDirectory = "/";
    if (const auto problem = rovancore::BuiltInPacks::load(search)) {
        std::fprintf(stderr, "%s\n", problem->c_str());
        return false;
    }
    return true;
}

inline bool loadContentMaps() {
    return loadMaps("Content/Maps");
}

} // namespace bench_support
