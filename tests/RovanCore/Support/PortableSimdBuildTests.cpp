// The vector maths, the seeded draws and the ride physics rely on every product and sum rounding on
// its own: a build that lets the compiler fuse a * b + c into one instruction would give other bits
// on processors with fused multiply-add. This test fails when any library source's compile flags
// allow that (the build itself runs the same check).
#include "tests/RovanCore/Language/LocalizerTestSupport.hpp"

#include <gtest/gtest.h>

#include <filesystem>

TEST(PortableSimdBuild, LibraryIsCompiledWithContractionOff) {
    if (!rovantest::haveProgram("/usr/bin/python3")) GTEST_SKIP() << "needs /usr/bin/python3";
    // The test program lives in <build>/tests/; CMake writes the compile commands beside <build>.
    auto build = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
    auto database = build / "compile_commands.json";
    if (!std::filesystem::exists(database))
        GTEST_SKIP() << "no " << database << " (CMAKE_EXPORT_COMPILE_COMMANDS)";
    auto script =
        std::filesystem::path(rovantest::sourceDir()) / "tests/RovanCore/Support/FloatContractionCheck.py";
    auto result =
        rovantest::run("/usr/bin/python3 " + script.string() + " " + database.string() + " " +
                       (std::filesystem::path(rovantest::sourceDir()) / "RovanCore/").string() + " " +
                       (std::filesystem::path(rovantest::sourceDir()) / "VoverAvu/").string() + " 2>&1");
    EXPECT_EQ(result.status, 0) << result.output;
}
