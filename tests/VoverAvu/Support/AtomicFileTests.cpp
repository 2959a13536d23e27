/*
 * Runs AtomicFile's write and read, and moveAside, on real files in temporary folders, then checks
 * what is left on disk: contents, permission bits and folder listings. Write returns an error
 * value that tests false on success, so EXPECT_FALSE around it means the write worked. The last
 * two tests are a pair: the second starts the first as a child whose rename calls fail, passes it
 * the target path in an environment variable, and then inspects the file from outside.
 */
#include "VoverAvu/Support/AtomicFile.hpp"

#include "tests/Common/FaultInjection.hpp"
#include "tests/Common/FileText.hpp"
#include "tests/Common/TempDir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace voveravu;
namespace fs = std::filesystem;

namespace {

// Uses lstat, so a symbolic link is judged by its own mode and not by its target's. The mask 07777
// drops the file type but keeps the setuid, setgid and sticky bits, so a stray one also breaks a
// comparison with 0600. If lstat fails, the expectation is recorded and the zeroed struct yields
// 0.
mode_t modeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Bare names, sorted because directory iteration has no fixed order. Dot files are listed too, so
// a leftover side file shows up whatever its name.
std::vector<fs::path> entries(const fs::path& folder) {
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(folder))
        out.push_back(entry.path().filename());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST(AtomicFile, ReplacesTheWholeFileAndLeavesNoSideFile) {
    rovantest::TempDir dir;
    const auto file = dir.path / "books.json";
    EXPECT_FALSE(AtomicFile::write(file, view("first, and longer")));
    // Shorter than the first text on purpose: 6 bytes written over 17 without truncating would
    // leave "second and longer".
    EXPECT_FALSE(AtomicFile::write(file, view("second")));
    EXPECT_EQ(rovantest::fileText(file), "second");
    EXPECT_EQ(entries(dir.path), std::vector<fs::path>{"books.json"});
}

TEST(AtomicFile, SecretsAre0600In0700FoldersWhateverTheSideFileWas) {
    rovantest::TempDir dir;
    const auto folder = dir.path / "made" / "here";
    const auto file = folder / "identity";
    // A side file left by a crash, readable by all, and another that is a link to a file elsewhere:
    // neither may lend its mode or its target to the new secret.
    fs::create_directories(folder);
    rovantest::writeText(AtomicFile::sidePath(file), "stale");
    ::chmod(AtomicFile::sidePath(file).c_str(), 0644);
    EXPECT_FALSE(AtomicFile::write(file, view("key one"), AtomicFile::Access::secret));
    EXPECT_EQ(modeOf(file), 0600u);

    const auto outside = dir.path / "outside";
    rovantest::writeText(outside, "not yours");
    // create_symlink throws if the name is taken, so this line also needs the write above to have
    // cleared its side file.
    fs::create_symlink(outside, AtomicFile::sidePath(file));
    EXPECT_FALSE(AtomicFile::write(file, view("key two"), AtomicFile::Access::secret));
    EXPECT_EQ(rovantest::fileText(file), "key two");
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(rovantest::fileText(outside), "not yours");

    // Neither folder exists yet, so write has to create both, and each level is checked for 0700.
    // The "made/here" folders above came from the test itself, so their modes are not checked.
    const auto fresh = dir.path / "new" / "deeper" / "relay-identity";
    EXPECT_FALSE(AtomicFile::write(fresh, view("key"), AtomicFile::Access::secret));
    EXPECT_EQ(modeOf(fresh), 0600u);
    EXPECT_EQ(modeOf(dir.path / "new"), 0700u);
    EXPECT_EQ(modeOf(dir.path / "new" / "deeper"), 0700u);
}

TEST(AtomicFile, ReadTellsAbsentFromUnreadable) {
    rovantest::TempDir dir;
    rovantest::writeText(dir.path / "small", "12345");
    fs::create_directory(dir.path / "folder");
    // Opening a fifo for reading normally waits for a writer, and none ever comes here: a plain
    // open would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo((dir.path / "fifo").c_str(), 0600), 0); // must not stall the reader
    fs::create_symlink(dir.path / "small", dir.path / "link");
    constexpr auto refuse = AtomicFile::Links::refuse;
    struct Case {
        const char* name;
        std::uint64_t limit;
        FileRead::Status status;
        // A zero errc means no error is expected. The "missing" rows use it too: absence is told
        // by the status alone.
        std::errc error;
        AtomicFile::Links links = AtomicFile::Links::follow;
    } cases[] = {
        {"small", 5, FileRead::Status::ok, std::errc{}},                       // at the limit
        {"small", 4, FileRead::Status::unreadable, std::errc::file_too_large}, // one over
        {"missing", 5, FileRead::Status::absent, std::errc{}},
        {"folder", 5, FileRead::Status::unreadable, std::errc::is_a_directory},
        {"fifo", 5, FileRead::Status::unreadable, std::errc::invalid_argument},
        {"link", 5, FileRead::Status::ok, std::errc{}},
        {"link", 5, FileRead::Status::unreadable, std::errc::too_many_symbolic_link_levels, refuse},
        {"small", 5, FileRead::Status::ok, std::errc{}, refuse},
        {"missing", 5, FileRead::Status::absent, std::errc{}, refuse},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = AtomicFile::read(dir.path / c.name, c.limit, c.links);
        EXPECT_EQ(read.status, c.status);
        if (c.error == std::errc::file_too_large) {
            EXPECT_EQ(read.size, 5u); // names the real size
        }
        if (c.error != std::errc{}) {
            EXPECT_EQ(read.error, c.error);
        } else {
            EXPECT_FALSE(read.error);
        }
        if (c.status == FileRead::Status::ok) {
            EXPECT_EQ(asText(read.bytes), "12345");
        }
    }
}

TEST(AtomicFile, WriteFailsCleanlyWhereNoFolderCanBe) {
    rovantest::TempDir dir;
    rovantest::writeText(dir.path / "plain", "a file, not a folder");
    // The parent of the target is a regular file, so no folder can be made there, and the file in
    // the way must survive.
    EXPECT_EQ(AtomicFile::write(dir.path / "plain" / "x.json", view("{}")), std::errc::not_a_directory);
    EXPECT_EQ(rovantest::fileText(dir.path / "plain"), "a file, not a folder");
}

TEST(AtomicFile, MoveAsideKeepsTheBytesUnderAFreshNameAndLogs) {
    rovantest::TempDir dir;
    const auto file = dir.path / "records.json";
    std::vector<std::string> lines;
    // Copies each line into a string, since the view need not outlive the call.
    const FileLog log = [&](std::string_view line) { lines.emplace_back(line); };

    rovantest::writeText(file, "{broken");
    const auto first = moveAside(file, "not JSON", log);
    rovantest::writeText(file, "{broken again");
    const auto second = moveAside(file, "not JSON", log);
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second); // two in one second must not replace each other
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(rovantest::fileText(*first), "{broken");
    EXPECT_EQ(rovantest::fileText(*second), "{broken again");
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(first->filename().string().rfind("records.json.bad-", 0), 0u) << *first;
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(file.string()), std::string::npos);
    EXPECT_NE(lines[0].find(first->string()), std::string::npos);
    EXPECT_NE(lines[0].find("not JSON"), std::string::npos);

    // A failed move gives an empty result but still logs one line, the third after the two
    // successes.
    EXPECT_FALSE(moveAside(dir.path / "gone", "unreadable", log));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[2].find("could not move"), std::string::npos);
}

// The child half of the test below: a write whose rename the kernel fails.
TEST(AtomicFileUnderFault, ChildWritesWhileRenameFails) {
    // The variable is both the switch and the argument: in an ordinary run it is unset and the
    // test skips.
    const char* path = std::getenv("ROVAN_FAULT_FILE");
    if (!path) GTEST_SKIP() << "runs only as the child of FailedRenameLeavesTheOldFileIntact";
    EXPECT_EQ(AtomicFile::write(path, view("new bytes"), AtomicFile::Access::secret), std::errc::io_error);
}

TEST(AtomicFileUnderFault, FailedRenameLeavesTheOldFileIntact) {
    rovantest::TempDir dir;
    const auto file = dir.path / "identity";
    ASSERT_FALSE(AtomicFile::write(file, view("old bytes"), AtomicFile::Access::secret));
    // The first argument must match the suite and name of the child test above. Three system calls
    // are listed because a rename can reach the kernel through any of them.
    const auto child = rovantest::runTestUnderFault("AtomicFileUnderFault.ChildWritesWhileRenameFails",
                                                    "rename,renameat,renameat2", "EIO",
                                                    {"ROVAN_FAULT_FILE=" + file.string()});
    if (!child) GTEST_SKIP() << "strace is not installed (or the child did not end)";
    EXPECT_EQ(child->status, 0) << child->output;
    // Exit status 0 is not enough: a child that skipped, or a filter that matched nothing, also
    // exits with 0 but reports 0 tests passed.
    EXPECT_NE(child->output.find("[  PASSED  ] 1 test"), std::string::npos) << child->output;
    EXPECT_EQ(rovantest::fileText(file), "old bytes");
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(entries(dir.path), std::vector<fs::path>{"identity"}); // the side file is gone
}
