// Prints "id physicsHash" for every built-in design of a maps folder (by default the test fixture
// packs), one a line, so that builds by different compilers and optimisation levels can be
// compared byte for byte: every peer must print the same.
#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Maps/BuiltInPacks.hpp"
#include "tests/Common/SourceDir.hpp"

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv) {
    rovancore::BuiltInPacks::Search search;
    search.chosen = argc > 1
                        ? std::filesystem::path(argv[1])
                        : std::filesystem::path(rovantest::sourceDir()) / "tests/RovanCore/Maps/BuiltInMaps";
    search.workingDirectory = "/";
    if (const auto problem = rovancore::BuiltInPacks::load(search)) {
        std::fprintf(stderr, "%s\n", problem->c_str());
        return 1;
    }
    for (const auto& design : rovancore::MapLibrary::all()) {
        const auto lap = rovancore::MapLap::of(design);
        std::printf("%s %s %zu\n", design->id.c_str(), lap->physicsHash().c_str(), lap->forks().size());
    }
    return 0;
}
