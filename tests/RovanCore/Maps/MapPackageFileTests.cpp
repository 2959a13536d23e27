// Reading and writing package files: the size the file system gives is judged before anything is
// read, and whatever stands at the path (a pipe fed without end, the zero device) costs at most one
// byte more than a package may have.
#include "RovanCore/Maps/MapPackage.hpp"

#include "tests/Common/Spawned.hpp"
#include "tests/Common/TempDir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace rovancore;
using voveravu::Bytes;
namespace fs = std::filesystem;

namespace {

const std::string tooLarge = "; packages can be at most 25,165,824";

std::string outcome(const fs::path& file) {
    try {
        const MapPackage package = MapPackage::read(file);
        return "read, " + std::to_string(package.lumps.size()) + " lumps";
    } catch (const MapPackageError& e) {
        return e.message();
    } catch (const fs::filesystem_error& e) {
        return "file system: " + e.code().message();
    }
}

MapPackage sample() {
    MapPackage package;
    package.mapJSON = voveravu::toBytes(R"({"format":1})");
    package.lumps = {{"a.bin", Bytes(100, 'a')}};
    return package;
}

} // namespace

TEST(MapPackageFile, WritesAtomicallyAndReadsBack) {
    rovantest::TempDir dir;
    const fs::path file = dir.path / "maps" / "m.rovanmap";
    const MapPackage package = sample();
    package.write(file);
    EXPECT_EQ(MapPackage::read(file), package);
    EXPECT_FALSE(fs::exists(file.string() + ".new"));
    // A refused package leaves the old file as it was.
    MapPackage refused = package;
    refused.lumps["Bad"] = {};
    EXPECT_THROW(refused.write(file), MapPackageError);
    EXPECT_EQ(MapPackage::read(file), package);
    // A folder in the file's place: the file system's error is passed on.
    fs::create_directory(dir.path / "folder.rovanmap");
    EXPECT_THROW(package.write(dir.path / "folder.rovanmap"), fs::filesystem_error);
}

TEST(MapPackageFile, SizeFromTheFileSystemIsJudgedBeforeReading) {
    rovantest::TempDir dir;
    // A sparse file of a terabyte: refused by its size, with that size, without reading a byte of it.
    const fs::path huge = dir.path / "huge.rovanmap";
    { std::ofstream(huge).put('R'); }
    fs::resize_file(huge, std::uintmax_t{1} << 40);
    EXPECT_EQ(outcome(huge), "the file is 1,099,511,627,776 bytes" + tooLarge);
    // One byte over is refused; exactly the limit gets as far as decoding.
    const fs::path over = dir.path / "over.rovanmap";
    sample().write(over);
    fs::resize_file(over, 25'165'825);
    EXPECT_EQ(outcome(over), "the file is 25,165,825 bytes" + tooLarge);
    fs::resize_file(over, 25'165'824);
    EXPECT_EQ(outcome(over), "there are " + std::to_string(25'165'824 - sample().encoded().size()) +
                                 " bytes after the last entry");
    // The limits given are the ones judged.
    MapLimits small;
    small.packageBytes = 10;
    try {
        MapPackage::read(over, small);
        ADD_FAILURE() << "read";
    } catch (const MapPackageError& e) {
        EXPECT_EQ(e.message(), "the file is 25,165,824 bytes; packages can be at most 10");
    }
    EXPECT_EQ(outcome(dir.path / "absent.rovanmap"), "file system: No such file or directory");
    EXPECT_EQ(outcome(dir.path), "file system: Is a directory");
}

TEST(MapPackageFile, APipeOrTheZeroDeviceCostsOneByteOverTheLimit) {
    EXPECT_EQ(outcome("/dev/zero"), "the file is 25,165,825 bytes" + tooLarge);

    rovantest::TempDir dir;
    const fs::path fifo = dir.path / "endless.rovanmap";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A write end held here keeps the pipe open whoever writes, so the reader meets data, never an
    // early end; `cat` feeds it zeros until it is stopped.
    const int held = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    rovantest::Spawned feeder({"/bin/sh", "-c", "exec cat /dev/zero > \"$0\"", fifo.string()});
    ASSERT_TRUE(feeder.started());
    EXPECT_EQ(outcome(fifo), "the file is 25,165,825 bytes" + tooLarge);
    feeder.stop();
    ::close(held);

    // With no writer at all, the pipe reads as empty rather than waiting.
    EXPECT_EQ(outcome(fifo), "this isn't a Rovan map (a .rovanmap file starts with ROVANMAP)");
}
