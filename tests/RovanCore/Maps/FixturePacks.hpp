// The tree's own small built-in map packs (tests/RovanCore/Maps/BuiltInMaps), loaded once into the
// test process for the code that reads the built-in catalogue.
#pragma once

#include "RovanCore/Maps/BuiltInPacks.hpp"
#include "tests/Common/SourceDir.hpp"

#include <filesystem>
#include <stdexcept>

namespace rovantest {

inline std::filesystem::path fixtureMaps() {
    return std::filesystem::path(rovantest::sourceDir()) / "tests/RovanCore/Maps/BuiltInMaps";
}

inline void loadFixturePacks() {
    rovancore::BuiltInPacks::Search search;
    search.chosen = fixtureMaps();
    search.workingDirectory = "/";
    if (const auto problem = rovancore::BuiltInPacks::load(search)) throw std::runtime_error(*problem);
}

} // namespace rovantest
