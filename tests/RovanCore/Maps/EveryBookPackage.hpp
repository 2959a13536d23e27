// The every-book package (Fixtures/every-book): a small folder package holding every kind of file a
// map package may carry, each sound. Tests read it afresh and change it in memory.
#pragma once

#include "RovanCore/Maps/MapWad.hpp"
#include "tests/Common/SourceDir.hpp"

#include <filesystem>

namespace rovantest {

inline std::filesystem::path everyBookFolder() {
    return std::filesystem::path(rovantest::sourceDir()) / "tests/RovanCore/Maps/Fixtures/every-book";
}

inline rovancore::MapWad everyBookPackage() {
    return rovancore::MapWad::readFolder(everyBookFolder());
}

} // namespace rovantest
