/*
 * Drives ArchiveLog against real files: the folder name and its lock, the framed records.log, the
 * acks.bin image, and what happens on damage, a full disk or a killed writer. Tests usually write
 * through one ArchiveLog and check through a second path, such as the static read(), raw file
 * bytes, flock(1) or a python script. The helpers below build numbered records and raw frames, so
 * damaged files can be made without ArchiveLog. load() comes before the first append in the record
 * tests, since it is the step that cuts a damaged tail, while read() leaves the file as it is.
 */
#include "VoverAvu/Archive/ArchiveLog.hpp"
#include "tests/Common/SmallDisk.hpp"
#include "tests/Common/Subprocess.hpp"
#include "tests/Common/TempDir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

using namespace voveravu;
namespace fs = std::filesystem;
using SavedDelivery = ArchiveLog::SavedDelivery;
using rovantest::TempDir;

namespace {

// A record whose bytes tell its number and length, so a reader can check each one whole.
Bytes record(std::uint32_t n, std::size_t size) {
    // Sizes under 4 are raised to 4 to hold the number, so record(0, 1) is 4 bytes long and takes
    // 8 in the log.
    Bytes raw(std::max<std::size_t>(size, 4));
    // The fill depends on both number and position, so shifted or mixed-up bytes show; the first
    // four are then overwritten with the number, high byte first.
    for (std::size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<std::uint8_t>(n * 31 + i);
    raw[0] = static_cast<std::uint8_t>(n >> 24);
    raw[1] = static_cast<std::uint8_t>(n >> 16);
    raw[2] = static_cast<std::uint8_t>(n >> 8);
    raw[3] = static_cast<std::uint8_t>(n);
    return raw;
}

// A file that cannot be opened comes back empty, so a comparison proves something only when the
// expected bytes are not empty.
Bytes fileBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& p, ByteView data) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// Builds a log frame by hand: a 4-byte big-endian length, then the body. The length is not checked
// against the body, which lets tests claim 70,000 bytes over a body of 10.
Bytes frame(std::uint32_t length, ByteView body) {
    Bytes out;
    appendBE(out, length);
    // Byte by byte: g++ 12 at -O3 takes an insert after the four bytes for a write past the end.
    for (const std::uint8_t byte : body)
        out.push_back(byte);
    return out;
}

// Gives the exit code, or -1 when the shell did not end normally, so a killed command never passes
// for a zero exit.
int run(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// Each replaced character becomes a single underscore however many bytes it has: the four-byte
// emoji in the "a_z" case yields one, while ".." yields two.
TEST(ArchiveLogFolder, NamesFromNetworkNames) {
    const struct {
        std::string network, folder, why;
    } cases[] = {
        {"", "network", "empty"},
        {"main net/2", "main_net_2", "space and slash"},
        {"rovan-main-2", "rovan-main-2", "unchanged"},
        {"Zürich_日本.٣", "Zürich_日本.٣", "letters and numbers outside ASCII"},
        {"e\xCC\x81t\xC3\xA9", "e\xCC\x81t\xC3\xA9", "a combining mark stays with its letter"},
        {"a\xF0\x9F\x98\x80z", "a_z", "an emoji is one character"},
        {".", "_", "dot alone"},
        {"..", "__", "parent folder"},
        {"...", "___", "dots alone"},
        {"a..b", "a..b", "dots among letters stay"},
        {"../x", ".._x", "slash goes, so no climbing"},
        {"\xE0\xB5\x8E/..", "\xE0\xB5\x8E_..", "a Prepend letter does not carry the slash after it"},
        {"\xE0\xB5\x8E/", "\xE0\xB5\x8E_", "nor at the end"},
        {"\xD8\x80/x", "_x", "a Prepend sign and its slash"},
        {"\xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\xA8\xE0\xA5\x8D\xE0\xA4\xA6\xE0\xA5\x80",
         "\xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\xA8\xE0\xA5\x8D\xE0\xA4\xA6\xE0\xA5\x80",
         "vowel signs and virama stay"},
        {"1\xEF\xB8\x8F\xE2\x83\xA3", "1\xEF\xB8\x8F\xE2\x83\xA3", "a keycap stays with its digit"},
        {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9x", "_x", "a joined emoji is one character"},
        {std::string("a\0b", 3), "a_b", "NUL"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ArchiveLog::folderName(c.network), c.folder) << c.why;
        EXPECT_EQ(ArchiveLog::folder("/base", c.network), fs::path("/base") / c.folder) << c.why;
    }
}

// Whatever the name, the folder is one path component right under the base.
TEST(ArchiveLogFolder, AnyNameIsOneSafeComponent) {
    // Separators, dots, NUL, joining and combining characters and one byte that is not valid
    // UTF-8, to be glued together in random order. The danger is a slash or dot that hides in a
    // cluster with its neighbour.
    const std::vector<std::string> pieces = {"/",
                                             ".",
                                             "..",
                                             std::string(1, '\0'),
                                             "a",
                                             "-",
                                             "\\",
                                             "\xE0\xB5\x8E",
                                             "\xD8\x80",
                                             "\xF0\x91\x83\x8D",
                                             "\xCC\x81",
                                             "\xE2\x80\x8D",
                                             "\xEF\xB8\x8F",
                                             "\xE0\xA4\xBF",
                                             "\xE1\x84\x80",
                                             "\xF0\x9F\x98\x80",
                                             "\xF0\x9F\x87\xA9",
                                             "\xFF",
                                             "\r\n",
                                             " "};
    // The fixed seed gives the same 5,000 names on each run, so a failure can be repeated; the hex
    // in the messages shows names that would not print.
    SplitMix64 rng(6);
    const fs::path base = "/base";
    for (int i = 0; i < 5'000; ++i) {
        std::string network;
        for (std::uint64_t n = 1 + rng.nextBelow(6); n > 0; --n)
            network += pieces[rng.nextBelow(pieces.size())];
        const std::string name = ArchiveLog::folderName(network);
        ASSERT_FALSE(name.empty());
        ASSERT_EQ(name.find('/'), std::string::npos) << hex(toBytes(network));
        ASSERT_EQ(name.find('\0'), std::string::npos) << hex(toBytes(network));
        ASSERT_NE(name, ".");
        ASSERT_NE(name, "..");
        // lexically_normal() works on the text alone, without the disk. A name such as ".." or
        // "a/b" would give a parent other than /base.
        ASSERT_EQ((base / name).lexically_normal().parent_path(), base) << hex(toBytes(network));
    }
}

TEST(ArchiveLogFolder, OpenCreatesFolderAndLock) {
    TempDir tmp;
    {
        // Two arguments mean a base and a network name, and the missing "deep" level is created
        // too. The one-argument form used further down takes the finished folder.
        ArchiveLog log(tmp.path / "deep", "main net");
        EXPECT_EQ(log.folder(), tmp.path / "deep" / "main_net");
        EXPECT_TRUE(fs::exists(log.folder() / "lock"));
        EXPECT_TRUE(log.lockHeld());
        EXPECT_FALSE(log.failed());
        EXPECT_TRUE(ArchiveLog::inUse(log.folder()));
        // A second holder in this process stays out and never writes.
        ArchiveLog second(log.folder());
        EXPECT_FALSE(second.lockHeld());
        EXPECT_TRUE(second.failed());
        second.load();
        second.append(record(1, 10));
        second.saveAcks({});
        EXPECT_FALSE(fs::exists(log.folder() / "records.log"));
        EXPECT_FALSE(fs::exists(log.folder() / "acks.bin"));
        // close() gives the lock back while the object still exists, so the next check does not
        // depend on the destructor.
        log.close();
        EXPECT_FALSE(ArchiveLog::inUse(log.folder()));
    }
    EXPECT_FALSE(ArchiveLog::inUse(tmp.path / "nowhere")) << "no lock file";
    // A file where the folder should be cannot become a folder.
    writeFile(tmp.path / "file", Bytes{1});
    EXPECT_THROW(ArchiveLog(tmp.path / "file" / "x"), fs::filesystem_error);
}

TEST(ArchiveLogFolder, LockAgainstAnotherProcess) {
    // The lock is tested against a foreign program because a second ArchiveLog in this process
    // could be kept out by bookkeeping inside the process alone.
    if (!rovantest::hasProgram("/usr/bin/flock")) GTEST_SKIP() << "no flock(1)";
    TempDir tmp;
    const fs::path folder = tmp.path / "net";
    fs::create_directories(folder);
    writeFile(folder / "lock", {});

    // flock(1) holds the lock while its child reads a pipe we keep open.
    int pipeFDs[2];
    ASSERT_EQ(::pipe(pipeFDs), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFDs[0], 0);
    // The child must not keep the write end: cat would then hold its own input open and never see
    // its end, and the waitpid below would hang.
    posix_spawn_file_actions_addclose(&actions, pipeFDs[1]);
    const std::string lockPath = (folder / "lock").string();
    const char* argv[] = {"/usr/bin/flock", "-x", lockPath.c_str(), "/bin/cat", nullptr};
    pid_t holder = -1;
    ASSERT_EQ(posix_spawn(&holder, argv[0], &actions, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFDs[0]);
    // The spawn returns before flock(1) has taken the lock, so this polls for up to 500 times 10
    // ms, about 5 seconds.
    for (int i = 0; i < 500 && !ArchiveLog::inUse(folder); ++i)
        ::usleep(10'000);
    ASSERT_TRUE(ArchiveLog::inUse(folder));

    {
        ArchiveLog log(folder);
        EXPECT_FALSE(log.lockHeld());
        EXPECT_TRUE(log.failed()) << "runs from memory and shows the disk error";
        // These calls must be harmless without the lock: the file checks below show that neither
        // records.log nor acks.bin appears.
        log.load();
        log.append(record(1, 100));
        log.compact({});
        log.saveAcks({});
        EXPECT_FALSE(fs::exists(folder / "records.log"));
        EXPECT_FALSE(fs::exists(folder / "acks.bin"));
    }
    ::close(pipeFDs[1]); // cat ends, flock lets go
    // Waiting for flock(1) to exit, not just closing the pipe, makes sure the lock is free before
    // it is asked about.
    int status = 0;
    ::waitpid(holder, &status, 0);
    EXPECT_FALSE(ArchiveLog::inUse(folder));

    ArchiveLog log(folder);
    EXPECT_TRUE(log.lockHeld());
    // With -n flock(1) gives up at once with a nonzero code instead of waiting, so the test cannot
    // block on its own lock.
    EXPECT_NE(run("/usr/bin/flock -n -x '" + lockPath + "' true"), 0) << "our lock keeps flock(1) out";
    log.close();
    EXPECT_EQ(run("/usr/bin/flock -n -x '" + lockPath + "' true"), 0);
}

TEST(ArchiveLogRecords, AppendLoadAndTornTail) {
    if (!rovantest::hasProgram("/usr/bin/truncate")) GTEST_SKIP() << "no truncate(1)";
    TempDir tmp;
    std::vector<Bytes> written;
    {
        ArchiveLog log(tmp.path);
        EXPECT_TRUE(log.load().empty()) << "missing log";
        EXPECT_EQ(log.fileBytes(), 0);
        for (std::uint32_t i = 0; i < 5; ++i) {
            written.push_back(record(i, 1 + i * 300));
            log.append(written.back());
        }
        // 65,536 bytes is the largest body allowed; BadLengthEndsTheLog shows 65,537 being
        // refused.
        log.append(record(9, 65'536));
        written.push_back(record(9, 65'536));
        log.close();
    }
    // Each record costs its body plus 4 bytes of length. The five small ones take 8 + 305 + 605 +
    // 905 + 1205 = 3028 bytes and the big one 65,540, so 68,568 in all.
    std::int64_t whole = 0;
    for (const auto& r : written)
        whole += 4 + static_cast<std::int64_t>(r.size());
    EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(tmp.path / "records.log")), whole);
    EXPECT_EQ(ArchiveLog::read(tmp.path).records, written);

    // Tear the last frame as a crash in mid-write would.
    const std::int64_t good = whole - (4 + 65'536);
    // Cuts the file to 3028 + 1000 bytes: the last frame keeps its length field and 996 bytes of
    // its body.
    ASSERT_EQ(run("/usr/bin/truncate -s " + std::to_string(good + 1000) + " '" +
                  (tmp.path / "records.log").string() + "'"),
              0);
    // Must run before load(), which shortens the file; read() still reports all 4028 bytes.
    const auto torn = ArchiveLog::read(tmp.path);
    EXPECT_EQ(torn.bytes, good + 1000) << "read() does not repair";
    ArchiveLog log(tmp.path);
    const auto loaded = log.load();
    EXPECT_EQ(loaded, std::vector<Bytes>(written.begin(), written.end() - 1));
    EXPECT_EQ(log.fileBytes(), good);
    EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(tmp.path / "records.log")), good);
    // The cut bytes are kept aside, not lost.
    const Bytes cut = fileBytes(tmp.path / "records.log.cut.1");
    EXPECT_EQ(cut.size(), 1000u);
    // Rebuilds the torn frame by hand, to prove that the side file holds its first 1000 bytes
    // including the length field.
    const Bytes lastFrame = frame(65'536, written.back());
    EXPECT_EQ(cut, Bytes(lastFrame.begin(), lastFrame.begin() + 1000));
    // The new frame has to start exactly at the cut, or a reader would stop at the leftovers in
    // front of it. It adds 4 + 8 = 12 bytes.
    log.append(record(7, 8));
    EXPECT_EQ(log.fileBytes(), good + 12);
    EXPECT_EQ(ArchiveLog::read(tmp.path).records.back(), record(7, 8));
}

TEST(ArchiveLogRecords, BadLengthEndsTheLog) {
    const Bytes body = record(1, 20);
    // The lengths sit just outside the valid range of 1 to 65,536, plus the largest value 32 bits
    // can hold, which would turn negative in a signed 32-bit integer.
    const struct {
        std::uint32_t length;
        const char* why;
    } cases[] = {{0, "zero length"}, {65'537, "above the largest frame"}, {0xFFFFFFFF, "huge"}};
    for (const auto& c : cases) {
        TempDir tmp;
        Bytes image = frame(20, body);
        const Bytes bad = frame(c.length, body);
        // The image is three frames of 24 bytes. Reading ends at 24, and the remaining 48 bytes go
        // to the cut file, the intact third frame among them: there is no search for a next good
        // frame behind a bad length.
        image.insert(image.end(), bad.begin(), bad.end());
        const Bytes after = frame(20, body); // good-looking frame behind the damage
        image.insert(image.end(), after.begin(), after.end());
        writeFile(tmp.path / "records.log", image);

        const auto image2 = ArchiveLog::entries(image);
        EXPECT_EQ(image2.end, 24) << c.why;
        ArchiveLog log(tmp.path);
        EXPECT_EQ(log.load(), std::vector<Bytes>{body}) << c.why;
        EXPECT_EQ(log.fileBytes(), 24) << c.why;
        EXPECT_EQ(fs::file_size(tmp.path / "records.log"), 24u) << c.why;
        EXPECT_EQ(fileBytes(tmp.path / "records.log.cut.1"), Bytes(image.begin() + 24, image.end())) << c.why;
        // Damage that could be cut off and kept aside does not count as a disk error, so the log
        // stays writable.
        EXPECT_FALSE(log.failed()) << c.why;
    }
}

// The log is read through a window smaller than the file; frames and damage straddle its edges.
TEST(ArchiveLogRecords, LargeLogReadsAsWhole) {
    TempDir tmp;
    Bytes image;
    // Each frame is one byte longer than the one before, so the frame edges drift against any
    // fixed window size. Together they come to 4,546,350 bytes.
    for (std::uint32_t i = 0; i < 300; ++i) {
        const Bytes f = frame(15'001 + i, record(i, 15'001 + i));
        image.insert(image.end(), f.begin(), f.end());
    }
    // A length of 70,000 is over the limit, so these 14 bytes are damage at the very end of a
    // large file.
    const Bytes bad = frame(70'000, record(1, 10));
    image.insert(image.end(), bad.begin(), bad.end());
    writeFile(tmp.path / "records.log", image);

    // entries() parses the image in memory in one piece and serves as the reference for the two
    // ways of reading it from disk.
    const auto whole = ArchiveLog::entries(image);
    ASSERT_EQ(whole.records.size(), 300u);
    const auto read = ArchiveLog::read(tmp.path);
    EXPECT_EQ(read.records, whole.records);
    // bytes is the size of the file with the bad tail, 14 more than whole.end, where the last good
    // frame stops.
    EXPECT_EQ(read.bytes, static_cast<std::int64_t>(image.size()));
    ArchiveLog log(tmp.path);
    EXPECT_EQ(log.load(), whole.records);
    EXPECT_EQ(log.fileBytes(), whole.end);
    EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(tmp.path / "records.log")), whole.end);
    EXPECT_EQ(fileBytes(tmp.path / "records.log.cut.1"), bad);
}

TEST(ArchiveLogRecords, CompactionThresholdAndRewrite) {
    TempDir tmp;
    ArchiveLog log(tmp.path);
    log.load();
    // Two conditions must hold: the file is over 65,536 bytes, and the live bytes are under half
    // of it. At 65,537 bytes, 32,768 live doubles to 65,536 and compacts, while 32,769 doubles to
    // 65,538 and does not.
    const struct {
        std::int64_t file, live;
        bool needs;
    } cases[] = {{65'536, 0, false}, {65'537, 32'768, true}, {65'537, 32'769, false}, {1'000'000, 0, true}};
    // Grow a log to each size exactly with frames, then ask.
    for (const auto& c : cases) {
        TempDir t;
        ArchiveLog l(t.path);
        l.load();
        std::uint32_t n = 0;
        // Asks the log for its size after each append, and takes 4 off the body for the length
        // field. 65,537 is thus reached with one frame whose body is 65,533 bytes.
        for (std::int64_t left = c.file; left > 0; left = c.file - l.fileBytes()) {
            std::int64_t body = std::min<std::int64_t>(65'536, left - 4);
            if (left - 4 - body > 0 && left - 4 - body < 5) body -= 5; // leave room for one more frame
            l.append(record(n++, static_cast<std::size_t>(body)));
        }
        ASSERT_EQ(l.fileBytes(), c.file);
        EXPECT_EQ(l.needsCompacting(c.live), c.needs) << c.file << " " << c.live;
    }

    std::vector<Bytes> all;
    for (std::uint32_t i = 0; i < 40; ++i) {
        all.push_back(record(i, 3000));
        log.append(all.back());
    }
    EXPECT_EQ(log.fileBytes(), 40 * 3004);
    // The views borrow their bytes from all, which therefore has to stay alive and unchanged until
    // compact() returns.
    std::vector<ByteView> keep{all[3], all[17], all[39]};
    EXPECT_TRUE(log.needsCompacting(3 * 3004));
    log.compact(keep);
    // The 120,160 bytes shrink to three frames of 3004, 9012 bytes, in the order given.
    EXPECT_EQ(log.fileBytes(), 3 * 3004);
    EXPECT_FALSE(fs::exists(tmp.path / "records.log.new"));
    // An append after the rewrite must land in the new file. If the log still wrote to the
    // replaced one, the record would be missing from the read() below.
    log.append(record(99, 10));
    EXPECT_EQ(log.fileBytes(), 3 * 3004 + 14);
    EXPECT_EQ(ArchiveLog::read(tmp.path).records,
              (std::vector<Bytes>{all[3], all[17], all[39], record(99, 10)}));
}

// Only an absent file means "nothing saved". A log or an acks.bin that exists but cannot be read
// (here in ways that stop root too: a folder in its place, a symbolic link to itself) is a disk
// error, and the folder is then never written: no append, compaction, cut or save lands on it.
TEST(ArchiveLogRecords, AnUnreadableFileIsADiskErrorAndNothingIsWritten) {
    // Permission bits would not do here, as root passes them; a folder cannot be read as a file,
    // and a link to itself cannot be resolved.
    const struct {
        const char* file;
        const char* how;
    } cases[] = {
        {"records.log", "folder"},
        {"records.log", "loop"},
        {"acks.bin", "folder"},
        {"acks.bin", "loop"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.how);
        TempDir tmp;
        const fs::path target = tmp.path / c.file;
        if (std::string(c.how) == "folder") {
            fs::create_directories(target);
            writeFile(target / "inside", Bytes{7});
        } else {
            fs::create_symlink(c.file, target);
        }
        // The healthy file of the pair gets known bytes, so a write to it shows up: a problem with
        // either file must stop writes to both.
        const fs::path other = tmp.path / (std::string(c.file) == "acks.bin" ? "records.log" : "acks.bin");
        const Bytes otherBytes = std::string(c.file) == "acks.bin" ? frame(4, record(1, 4)) : Bytes{9, 9, 9};
        writeFile(other, otherBytes);

        ArchiveLog log(tmp.path);
        ASSERT_TRUE(log.lockHeld());
        // Both loads are needed, because an unreadable file is noticed only when it is read; the
        // lock itself was taken without trouble.
        log.load();
        log.loadAcks();
        EXPECT_TRUE(log.failed());
        log.append(record(2, 10));
        // Compacting to nothing would empty a healthy records.log, which makes it the sharpest
        // check that the folder is left alone.
        log.compact({});
        log.saveAcks({});
        EXPECT_EQ(fileBytes(other), otherBytes);
        // The obstacle must still be there as well; a save that renames a new file into place
        // would have replaced the link.
        if (std::string(c.how) == "folder")
            EXPECT_TRUE(fs::is_directory(target));
        else
            EXPECT_TRUE(fs::is_symlink(target));
    }
    // Absent files are no error.
    TempDir tmp;
    ArchiveLog log(tmp.path);
    EXPECT_TRUE(log.load().empty());
    EXPECT_TRUE(log.loadAcks().empty());
    EXPECT_FALSE(log.failed());
}

// A side file left by an interrupted compaction is removed at load; a compaction that cannot be
// written is reported as a disk error once and not tried again, while appends go on.
TEST(ArchiveLogRecords, LeftoverSideFileAndFailedCompaction) {
    TempDir tmp;
    // One good record, so that the test can tell removing the side file from losing the log.
    writeFile(tmp.path / "records.log", frame(4, record(1, 4)));
    writeFile(tmp.path / "records.log.new", Bytes(100, 1));
    {
        ArchiveLog log(tmp.path);
        EXPECT_EQ(log.load().size(), 1u);
        EXPECT_FALSE(fs::exists(tmp.path / "records.log.new"));
        EXPECT_FALSE(log.failed());
    }

    // A folder in the side file's place makes every compaction fail.
    fs::create_directories(tmp.path / "records.log.new" / "in");
    ArchiveLog log(tmp.path);
    log.load();
    // Thirty frames of 3004 bytes on top of the 8 already there make 90,128, past the 65,536 below
    // which no compaction is asked for.
    for (std::uint32_t i = 0; i < 30; ++i)
        log.append(record(i, 3000));
    ASSERT_TRUE(log.needsCompacting(0));
    log.compact({});
    EXPECT_TRUE(log.failed());
    EXPECT_FALSE(log.needsCompacting(0)) << "not tried again after every record";
    const auto before = log.fileBytes();
    log.append(record(99, 10));
    EXPECT_EQ(log.fileBytes(), before + 14);
    // The first record, the thirty and the last one: a failed compaction leaves the old log in
    // place, and later appends continue it.
    EXPECT_EQ(ArchiveLog::read(tmp.path).records.size(), 32u);
}

// A frame the disk has no room for is told once, leaves no part of itself in the file (a full
// tmpfs takes what fits of it) and leaves the log behind; once there is room the next append lands
// right after the last good frame, and the log reads back whole. Acks that cannot be saved are told
// once too, and do not stop the appends.
TEST(ArchiveLogRecords, AFullDiskLeavesNoTornFrameAndTheLogAppendsAgain) {
    TempDir tmp;
    rovantest::SmallDisk disk(tmp.path / "disk", "64k");
    if (!disk.ready()) GTEST_SKIP() << disk.why();
    // Declared before the log, whose callback holds a reference to it, so it is destroyed after
    // the log.
    std::vector<std::string> lines;
    ArchiveLog log(disk.path() / "net", [&](std::string_view line) { lines.emplace_back(line); });
    log.load();
    std::vector<Bytes> kept;
    for (std::uint32_t n = 0; n < 3; ++n) {
        kept.push_back(record(n, 1000));
        ASSERT_TRUE(log.append(kept.back()));
    }

    disk.fill();
    bool refused = false;
    // A full disk may still take a few frames, for instance into space already given to the file,
    // so this appends until one is refused. What was accepted goes into kept and must be found
    // again later.
    for (std::uint32_t n = 100; n < 140 && !refused; ++n) {
        if (log.append(record(n, 1000)))
            kept.push_back(record(n, 1000));
        else
            refused = true;
    }
    ASSERT_TRUE(refused) << "the disk took every frame";
    EXPECT_TRUE(log.behind());
    EXPECT_TRUE(log.failed());
    // Failing again on both files is deliberate: the list below may hold only one line for each of
    // them.
    EXPECT_FALSE(log.append(record(200, 1000)));
    EXPECT_FALSE(log.saveAcks({}));
    EXPECT_FALSE(log.saveAcks({}));
    const std::string full = ": No space left on device";
    EXPECT_EQ(lines,
              (std::vector<std::string>{"could not save " + (log.folder() / "records.log").string() + full,
                                        "could not save " + (log.folder() / "acks.bin").string() + full}));
    // Equal records alone would not reveal a torn tail, since read() stops in front of it;
    // comparing the file size with fileBytes() does.
    auto contents = ArchiveLog::read(log.folder());
    EXPECT_EQ(contents.records, kept);
    EXPECT_EQ(contents.bytes, log.fileBytes()) << "a torn frame was left behind";

    disk.makeRoom();
    kept.push_back(record(300, 1000));
    EXPECT_TRUE(log.append(kept.back()));
    EXPECT_FALSE(log.behind());
    // One good append clears the failure, even though acks.bin has not yet been saved again.
    EXPECT_FALSE(log.failed());
    EXPECT_TRUE(log.saveAcks({}));
    contents = ArchiveLog::read(log.folder());
    EXPECT_EQ(contents.records, kept);
    EXPECT_EQ(contents.bytes, log.fileBytes());
    // Still the two lines from before: getting well again is not reported.
    EXPECT_EQ(lines.size(), 2u);
}

TEST(ArchiveLogAcks, ImageEdgeCases) {
    SavedDelivery many;
    many.slot = {0x0102030405060708, 0x1112131415161718};
    many.id = Bytes(8, 0xAB);
    many.delivery.lastOffered = 1.2345;
    // The number goes into the key high byte first, so the map's byte order is also the number
    // order. The count of takers is stored in a single byte, hence of 300 only those numbered 0 to
    // 254 are kept.
    for (int i = 0; i < 300; ++i) {
        Bytes key(32, 0);
        key[0] = static_cast<std::uint8_t>(i >> 8);
        key[1] = static_cast<std::uint8_t>(i);
        many.delivery.takenBy[key] = 10.0 + i;
    }
    SavedDelivery odd;
    odd.id = Bytes(5, 1); // not 8 bytes: written as zeros
    // A negative time cannot be stored in the unsigned field and is written as 0.
    odd.delivery.lastOffered = -4;
    odd.delivery.takenBy[Bytes(31, 7)] = 1; // not 32 bytes: not written
    odd.delivery.takenBy[Bytes(32, 9)] = 2.0009;
    const Bytes image = ArchiveLog::acksImage({many, odd});
    const auto back = ArchiveLog::parseAcks(image);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].slot, many.slot);
    EXPECT_EQ(back[0].delivery.takenBy.size(), 255u);
    EXPECT_EQ(back[0].delivery.takenBy.begin()->first, many.delivery.takenBy.begin()->first)
        << "the first 255";
    // Times are stored in whole milliseconds and the rest is cut off, not rounded: 1.2345 becomes
    // 1234 ms, and 2.0009 below becomes 2.0.
    EXPECT_DOUBLE_EQ(back[0].delivery.lastOffered, 1.234);
    EXPECT_EQ(back[1].id, Bytes(8, 0));
    EXPECT_EQ(back[1].delivery.lastOffered, 0);
    EXPECT_EQ(back[1].delivery.takenBy, (std::map<Bytes, double>{{Bytes(32, 9), 2.0}}));

    EXPECT_EQ(ArchiveLog::parseAcks(ArchiveLog::acksImage(back)), back) << "times read back save unchanged";
    // A time such as 1.001 has no exact double, so multiplying by 1000 can land just under 1001.
    // Cutting that off plainly would lose a millisecond with each load and save.
    for (std::uint64_t ms : {1001ull, 1003ull, 1'700'000'000'123ull}) {
        SavedDelivery d;
        d.delivery.lastOffered = static_cast<double>(ms) / 1000.0;
        const Bytes one = ArchiveLog::acksImage({d});
        // The time follows the 9-byte header, the 16-byte slot and the 8-byte id, at offset 33.
        EXPECT_EQ(readBE<std::uint64_t>(one, 9 + 24), ms) << "no millisecond lost";
    }

    // Slot, id, time and taker count make 33 bytes, then 255 takers of 32 key bytes and 8 time
    // bytes: 10,233 in all.
    const std::size_t firstSize = 16 + 8 + 8 + 1 + 255 * 40;
    auto cut = [&](std::size_t n) { return ArchiveLog::parseAcks(ByteView(image).first(n)).size(); };
    EXPECT_EQ(cut(9 + firstSize + 10), 1u) << "partial second delivery dropped";
    // One byte short cuts the last taker, and the whole delivery is dropped instead of being
    // returned with 254 takers.
    EXPECT_EQ(cut(9 + firstSize - 1), 0u);
    Bytes wrongVersion = image;
    // Byte 4, right after the four letters, is the version; only 1 is accepted here.
    wrongVersion[4] = 2;
    EXPECT_TRUE(ArchiveLog::parseAcks(wrongVersion).empty());
    Bytes none = ArchiveLog::acksImage({});
    // The smallest image is the bare header: four letters, the version and a 4-byte count of zero.
    EXPECT_EQ(none, (Bytes{'R', 'V', 'A', 'K', 1, 0, 0, 0, 0}));
    EXPECT_TRUE(ArchiveLog::parseAcks(none).empty());
    Bytes three = image;
    // Byte 8 is the low byte of the big-endian count. A count that is too high still gives the
    // deliveries that are complete.
    three[8] = 3; // N = 3 over two complete deliveries
    EXPECT_EQ(ArchiveLog::parseAcks(three).size(), 2u);
    Bytes badMagic = image;
    badMagic[0] = 'X';
    EXPECT_TRUE(ArchiveLog::parseAcks(badMagic).empty());
    Bytes withTail = image;
    withTail.push_back(0xEE);
    EXPECT_EQ(ArchiveLog::parseAcks(withTail), back) << "bytes after the last delivery are ignored";
}

// A reader and a writer made from the file's table alone, in python's struct.
TEST(ArchiveLogAcks, AgreesWithPythonStruct) {
    if (!rovantest::hasProgram("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
    TempDir tmp;
    SavedDelivery a;
    // The first half has its top bit set, which would show a signed conversion on the way.
    a.slot = {0xFEDCBA9876543210, 42};
    a.id = {1, 2, 3, 4, 5, 6, 7, 8};
    a.delivery.lastOffered = 1'700'000'000.5;
    a.delivery.takenBy[Bytes(32, 0x11)] = 1'700'000'100.25;
    a.delivery.takenBy[Bytes(32, 0x22)] = 3;
    SavedDelivery b;
    b.slot = {1, 2};
    b.id = Bytes(8, 0xFF);
    {
        ArchiveLog log(tmp.path);
        // Saving does not need a load() first, and the side file it is written through must be
        // gone afterwards.
        log.saveAcks({a, b});
        EXPECT_FALSE(log.failed());
        EXPECT_FALSE(fs::exists(tmp.path / "acks.bin.new"));
    }
    // The '>' in each format means big-endian without padding, so the script reads the fields back
    // to back. Its last assert fails on extra bytes after the final delivery.
    const std::string reader = R"(
import struct, sys
d = open(sys.argv[1], 'rb').read()
assert d[:4] == b'RVAK' and d[4] == 1
n, = struct.unpack('>I', d[5:9]); at = 9
for _ in range(n):
    hi, lo = struct.unpack('>QQ', d[at:at+16]); at += 16
    rid = d[at:at+8].hex(); at += 8
    offered, t = struct.unpack('>QB', d[at:at+9]); at += 9
    takers = []
    for _ in range(t):
        takers.append('%s@%d' % (d[at:at+32].hex(), struct.unpack('>Q', d[at+32:at+40])[0])); at += 40
    print('%x %x %s %d %s' % (hi, lo, rid, offered, ','.join(takers)))
assert at == len(d)
)";
    writeFile(tmp.path / "reader.py", toBytes(reader));
    const auto out = rovantest::runWithInput("/usr/bin/python3 '" + (tmp.path / "reader.py").string() +
                                                 "' '" + (tmp.path / "acks.bin").string() + "'",
                                             "");
    ASSERT_TRUE(out);
    // The second delivery has no takers, so its line ends in a space and an empty list.
    EXPECT_EQ(*out, "fedcba9876543210 2a 0102030405060708 1700000000500 " + std::string(64, '1') +
                        "@1700000100250," + std::string(64, '2') + "@3000\n1 2 ffffffffffffffff 0 \n");

    // Now the other direction: python writes 5500 and 1234 ms, which must load as 5.5 and 1.234
    // seconds, and a slot half of 2**64 - 1, the largest value the field holds.
    const std::string writer = R"(
import struct, sys
out = b'RVAK' + bytes([1]) + struct.pack('>I', 2)
out += struct.pack('>QQ', 7, 8) + bytes(range(8)) + struct.pack('>QB', 5500, 1) + b'\x33' * 32 + struct.pack('>Q', 1234)
out += struct.pack('>QQ', 2**64 - 1, 0) + b'\x00' * 8 + struct.pack('>QB', 0, 0)
open(sys.argv[1], 'wb').write(out)
)";
    writeFile(tmp.path / "writer.py", toBytes(writer));
    ASSERT_TRUE(rovantest::runWithInput("/usr/bin/python3 '" + (tmp.path / "writer.py").string() + "' '" +
                                            (tmp.path / "acks.bin").string() + "'",
                                        ""));
    ArchiveLog log(tmp.path);
    const auto loaded = log.loadAcks();
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].slot, (ArchiveSlot{7, 8}));
    EXPECT_EQ(loaded[0].id, (Bytes{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_DOUBLE_EQ(loaded[0].delivery.lastOffered, 5.5);
    EXPECT_EQ(loaded[0].delivery.takenBy, (std::map<Bytes, double>{{Bytes(32, 0x33), 1.234}}));
    EXPECT_EQ(loaded[1].slot, (ArchiveSlot{~0ull, 0}));
    EXPECT_TRUE(loaded[1].delivery.takenBy.empty());
}

// A writer killed at random points loses nothing it had been told was written, and the log loads.
TEST(ArchiveLogCrash, KilledWriterKeepsAcknowledgedRecords) {
    TempDir tmp;
    SplitMix64 rng{0x5EED};
    // Counts the records confirmed over all rounds, which is the highest number seen plus one,
    // because numbering starts at 0.
    std::uint32_t acknowledged = 0;
    // The rounds share one folder, so each writer starts from what the killed one before it left,
    // torn tail included.
    for (int round = 0; round < 40; ++round) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        // The child must never return into gtest, or it would run the rest of the tests a second
        // time. Its loop has no end: it leaves by _exit() or by the kill.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            ArchiveLog log(tmp.path);
            const auto held = log.load();
            // The exit codes 3, 4 and 5 tell a missing lock, a disk error and a broken pipe apart
            // in the parent's failure message.
            if (!log.lockHeld()) ::_exit(3);
            SplitMix64 sizes{static_cast<std::uint64_t>(round) + 1};
            // Numbering goes on from the count of loaded records, so the record at position i
            // always carries number i.
            for (auto n = static_cast<std::uint32_t>(held.size());; ++n) {
                // Every sixteenth record may be up to 65,536 bytes and the others up to 2048,
                // mixing long writes, which are easier to hit midway, with many short ones.
                log.append(record(n, 1 + sizes.next() % (n % 16 == 0 ? 65'536 : 2'048)));
                // Checked before the number is sent, so a record that failed to reach the file is
                // never confirmed.
                if (log.failed()) ::_exit(4);
                std::uint8_t ack[4];
                for (int i = 0; i < 4; ++i)
                    ack[i] = static_cast<std::uint8_t>(n >> (24 - 8 * i));
                if (::write(fds[1], ack, 4) != 4) ::_exit(5);
            }
        }
        ::close(fds[1]);
        // Kill only once the writer is under way, at a random point of its appends.
        std::uint8_t ack[4];
        // Waits for the first confirmation, so that each round adds at least one record. The
        // parent has closed its own write end by now; otherwise the reads after the kill would
        // never reach the end of the pipe.
        ASSERT_EQ(::read(fds[0], ack, 4), 4);
        acknowledged = std::max<std::uint32_t>(acknowledged, readBE<std::uint32_t>(ByteView(ack, 4), 0) + 1);
        // A pause of less than 5 ms, drawn from the seeded generator.
        const timespec pause{0, static_cast<long>(rng.next() % 5'000'000)};
        ::nanosleep(&pause, nullptr);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child ended by itself: " << WEXITSTATUS(status);
        // Collects the confirmations sent before the kill but not yet read; they count as promises
        // too.
        while (::read(fds[0], ack, 4) == 4)
            acknowledged =
                std::max<std::uint32_t>(acknowledged, readBE<std::uint32_t>(ByteView(ack, 4), 0) + 1);
        ::close(fds[0]);

        const auto records = ArchiveLog::read(tmp.path).records;
        // There may be more records than confirmations, as the kill can fall between an append and
        // its message, but never fewer.
        ASSERT_GE(records.size(), acknowledged) << "round " << round;
        // Numbers equal to positions rule out gaps, repeats and swapped records, which a count
        // alone would not show.
        for (std::uint32_t i = 0; i < records.size(); ++i)
            ASSERT_EQ(readBE<std::uint32_t>(records[i], 0), i) << "round " << round;
    }
    ArchiveLog log(tmp.path);
    const auto records = log.load();
    EXPECT_GE(records.size(), acknowledged);
    // read() gives the full file size, tail included, so the two agree only if load() has cut off
    // whatever the last kill left half written.
    EXPECT_EQ(ArchiveLog::read(tmp.path).bytes, log.fileBytes()) << "loadable, tail repaired";
    // Forty rounds with at least one new confirmed record each.
    EXPECT_GE(acknowledged, 40u) << "every round wrote";
}
