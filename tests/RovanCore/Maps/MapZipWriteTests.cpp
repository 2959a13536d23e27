// The zip writer's bytes, judged by tools that share no code with it (Info-ZIP's unzip and zipinfo,
// python3's zipfile, 7-Zip, libarchive's bsdtar), its fixed order and fields, the names and sizes it
// refuses, and the CRC-32 it shares with the PNG codec.
#include "RovanCore/Maps/MapZip.hpp"

#include "tests/Common/Subprocess.hpp"
#include "tests/Common/TempDir.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <zlib.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace rovancore;
using voveravu::Bytes;
using voveravu::ByteView;

namespace {

// Takes the low eight bits of one generator step per byte. The same n and seed give the same
// bytes, which the tests need because mixedFiles() is called again to work out what the archive
// should contain. Deflate can't shrink such data, so it also serves to get stored entries.
Bytes randomBytes(std::size_t n, std::uint64_t seed) {
    voveravu::SplitMix64 rng{seed};
    Bytes out(n);
    for (auto& b : out)
        b = static_cast<std::uint8_t>(rng.next());
    return out;
}

// Reads a little-endian field by starting at its highest byte and shifting down: the bytes 34 12
// with width 2 give 0x1234. Width can be at most 4, beyond which the top bytes would be shifted
// out. at() throws on an offset past the end, so a malformed archive can't cause a stray read.
std::uint32_t le(const Bytes& b, std::size_t at, int width) {
    std::uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = (v << 8) | b.at(at + static_cast<std::size_t>(i));
    return v;
}

// One file as its two headers describe it. Both copies are kept so that the tests can check that
// they agree.
struct Entry {
    std::string localName, centralName;
    std::uint32_t localVersion, localMethod, centralVersion, centralMethod;
};

// Walks the local headers and the directory records side by side, as the writer lays them out.
std::vector<Entry> entries(const Bytes& zip) {
    // The end record is 22 bytes when the archive has no comment, so it can be found by counting
    // back from the end. This holds for the writer's output, not for zips in general.
    const std::size_t end = zip.size() - 22;
    // Within the end record, offset 10 holds the number of entries and offset 16 the place where
    // the directory starts.
    const std::uint32_t count = le(zip, end + 10, 2);
    std::size_t central = le(zip, end + 16, 4);
    std::vector<Entry> out;
    for (std::uint32_t i = 0; i < count; ++i) {
        Entry e;
        // The directory record points to its local header, so the pairing follows the archive's
        // own offsets and not an assumed layout.
        const std::size_t local = le(zip, central + 42, 4);
        const std::size_t centralNameLength = le(zip, central + 28, 2);
        // The name follows the 46 fixed bytes of a directory record; in a local header it follows
        // 30, with its length at offset 26.
        e.centralName.assign(zip.begin() + static_cast<std::ptrdiff_t>(central + 46),
                             zip.begin() + static_cast<std::ptrdiff_t>(central + 46 + centralNameLength));
        e.localName.assign(zip.begin() + static_cast<std::ptrdiff_t>(local + 30),
                           zip.begin() + static_cast<std::ptrdiff_t>(local + 30 + le(zip, local + 26, 2)));
        e.localVersion = le(zip, local + 4, 2);
        e.localMethod = le(zip, local + 8, 2);
        // Offset 6 is the version needed to extract. The field before it, at 4, is the version of
        // the program that made the entry, which a local header doesn't have, hence the different
        // offsets.
        e.centralVersion = le(zip, central + 6, 2);
        e.centralMethod = le(zip, central + 10, 2);
        out.push_back(e);
        // Steps over the fixed part and the name only. An extra field or a comment would put the
        // next record further on, so this walk relies on the writer adding neither.
        central += 46 + centralNameLength;
    }
    return out;
}

// Covers both methods: the repetitive JSON and the 5,000 equal letters are deflated, the random
// bytes and the empty file are stored. IndependentToolsAcceptIt names the two deflated files
// itself, so a file added here may need a change there.
MapZip::Files mixedFiles() {
    std::string json = "{\"format\": 2, \"routes\": [";
    for (int i = 0; i < 200; ++i)
        json += "{\"name\": \"lap " + std::to_string(i) + "\"},";
    // The empty object takes up the comma left by the last route and keeps the text valid JSON.
    json += "{}]}";
    return {
        {"map.json", voveravu::toBytes(json)},
        {"heights.bin", randomBytes(100, 7)},
        {"empty.txt", {}},
        {"models/a b.obj", voveravu::toBytes(std::string(5000, 'v'))},
        {"textures/noise.png", randomBytes(70000, 8)},
    };
}

std::string writeFile(const rovantest::TempDir& dir, const Bytes& zip) {
    const std::string path = (dir.path / "map.rovanwad").string();
    // The stream is a temporary that is destroyed at the end of the statement, which flushes and
    // closes the file before its path is handed to another program.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(zip.data()), static_cast<std::streamsize>(zip.size()));
    return path;
}

// Returns a text in either case, so a write that wrongly succeeds shows up as “(no error)” next to
// the expected message. Exceptions other than ZipError pass through and fail the test.
std::string errorOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const MapZip::ZipError& e) {
        return e.message();
    }
    return "(no error)";
}

} // namespace

TEST(MapZipWrite, IndependentToolsAcceptIt) {
    // Has to outlive the commands below, which open the archive by its path.
    const rovantest::TempDir dir;
    const std::string path = writeFile(dir, MapZip::write(mixedFiles()));
    // The first three test the stored data as well; bsdtar -tf only lists the entries.
    const struct {
        const char* program;
        std::string command;
    } tools[] = {
        {"/usr/bin/unzip", "/usr/bin/unzip -tqq " + path},
        {"/usr/bin/python3", "/usr/bin/python3 -m zipfile -t " + path},
        {"/usr/bin/7z", "/usr/bin/7z t -bd " + path},
        {"/usr/bin/bsdtar", "/usr/bin/bsdtar -tf " + path},
    };
    std::string missing;
    for (const auto& tool : tools) {
        // An absent tool is noted instead of failing the test, and the rest still run. The notes
        // become the skip message at the end.
        if (!rovantest::hasProgram(tool.program)) {
            missing += std::string(" ") + tool.program;
            continue;
        }
        // Error output is merged into the captured output, so it doesn't get mixed into the test
        // log.
        EXPECT_TRUE(rovantest::runWithInput(tool.command + " 2>&1", "")) << tool.command;
    }

    // The contents as python3's zipfile reads them, with the fields it shows.
    if (rovantest::hasProgram(rovantest::python)) {
        const auto listed = rovantest::runWithInput(
            rovantest::python +
                " -c 'import sys, zipfile, hashlib\n"
                "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                "    z = zipfile.ZipFile(sys.argv[1])\n"
                "    print(i.filename, hashlib.sha256(z.read(i)).hexdigest(), i.create_system,"
                " i.create_version, i.extract_version, i.flag_bits, i.date_time, hex(i.external_attr),"
                " len(i.extra), len(i.comment), i.compress_type)' " +
                path,
            "");
        // Stops here when the script gave no result, because the comparison below dereferences it.
        ASSERT_TRUE(listed);
        std::string expected;
        // Builds the lines in the order of Files, which has to be the order of the directory,
        // since the whole listing is compared as one text.
        for (const auto& [name, bytes] : mixedFiles()) {
            const bool deflated = name == "map.json" || name == "models/a b.obj";
            // After the hash come system 3 (Unix) and version 20 (2.0), then the version needed:
            // 20 for deflate, 10 for stored. 0x81a40000 holds the Unix mode in its upper half:
            // 0x81a4 is octal 100644, a regular file with rw-r--r--. The two zeros after it are
            // the lengths of the extra field and the comment.
            expected += name + " " + voveravu::hex(voveravu::sha256(bytes)) + " 3 20 " +
                        (deflated ? "20" : "10") + " 0 (1980, 1, 1, 0, 0, 0) 0x81a40000 0 0 " +
                        (deflated ? "8" : "0") + "\n";
        }
        EXPECT_EQ(*listed, expected);
    } else {
        missing += " /usr/bin/python3";
    }

    if (rovantest::hasProgram("/usr/bin/zipinfo")) {
        // Limited to map.json, so each text looked for below can only come from that entry or from
        // the archive as a whole. The runs of spaces are zipinfo's own column layout and have to
        // match exactly.
        const auto info = rovantest::runWithInput("/usr/bin/zipinfo -v " + path + " map.json", "");
        ASSERT_TRUE(info);
        EXPECT_THAT(*info, testing::HasSubstr("file system or operating system of origin:      Unix"));
        EXPECT_THAT(*info, testing::HasSubstr("version of encoding software:                   2.0"));
        EXPECT_THAT(
            *info, testing::HasSubstr("file last modified on (DOS date/time):          1980 Jan 1 00:00:00"));
        EXPECT_THAT(*info, testing::HasSubstr("Unix file attributes (100644 octal):            -rw-r--r--"));
        EXPECT_THAT(*info, testing::HasSubstr("There is no file comment."));
    } else {
        missing += " /usr/bin/zipinfo";
    }
    // Comes after all the checks, so the tools that are installed have already been tried.
    if (!missing.empty()) GTEST_SKIP() << "not installed (tools/setup installs them):" << missing;
}

TEST(MapZipWrite, OrderFieldsAndRepeatability) {
    const MapZip::Files files{
        {"b", voveravu::toBytes("bee")}, {"a", voveravu::toBytes("ay")}, {"a/c", voveravu::toBytes("sea")}};
    const Bytes zip = MapZip::write(files);
    std::vector<std::string> localNames, centralNames;
    for (const Entry& e : entries(zip)) {
        localNames.push_back(e.localName);
        centralNames.push_back(e.centralName);
    }
    // Sorted by name, with “a” before “a/c” because a prefix sorts first.
    EXPECT_EQ(localNames, (std::vector<std::string>{"a", "a/c", "b"}));
    EXPECT_EQ(centralNames, localNames);
    // The same files give the same bytes, which a timestamp taken from the clock would break.
    EXPECT_EQ(MapZip::write(files), zip);
    // Paths given as views in any order come out the same.
    const MapZip::FileView views[] = {{"b", files.at("b")}, {"a/c", files.at("a/c")}, {"a", files.at("a")}};
    EXPECT_EQ(MapZip::write(views), zip);

    // Stored when deflate doesn't make it strictly shorter (random bytes, an empty file), deflated
    // otherwise; the version needed follows the method.
    const auto written = entries(MapZip::write({{"empty", {}},
                                                {"random", randomBytes(100, 1)},
                                                {"zeros", Bytes(100, 0)},
                                                {"zzz", voveravu::toBytes("z")}}));
    // Guards the indexing of expected, which has four rows.
    ASSERT_EQ(written.size(), 4u);
    // Version needed and method for empty, random, zeros and zzz in that order. The single byte
    // “z” stays stored because deflate would need three bytes for it; the 100 zeros shrink to a
    // handful and are deflated.
    const std::uint32_t expected[][2] = {{10, 0}, {10, 0}, {20, 8}, {10, 0}};
    for (std::size_t i = 0; i < written.size(); ++i) {
        SCOPED_TRACE(written[i].centralName);
        EXPECT_EQ(written[i].localVersion, expected[i][0]);
        EXPECT_EQ(written[i].centralVersion, expected[i][0]);
        EXPECT_EQ(written[i].localMethod, expected[i][1]);
        EXPECT_EQ(written[i].centralMethod, expected[i][1]);
    }

    // No files: the end record alone.
    EXPECT_EQ(voveravu::hex(MapZip::write(MapZip::Files{})), "504b0506" + std::string(36, '0'));
}

// A name the reader would refuse, or a count or size beyond the fields, is refused before anything
// is written, so no archive of ours unpacks outside its folder in another tool.
TEST(MapZipWrite, RefusesWhatTheFormatOrTheReaderCannotTake) {
    // One more than the largest size allowed, which is 4,294,967,295 or 0xFFFFFFFF, the value that
    // zip keeps as the marker for a zip64 size.
    const std::size_t huge = std::size_t{MapZip::maxFieldValue} + 1;
    // Never touched: the size is judged before a byte is read.
    void* untouched = ::mmap(nullptr, huge, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    // Reserves addresses for about 4 GiB without committing memory, so the test stays cheap as
    // long as nothing reads the pages.
    ASSERT_NE(untouched, MAP_FAILED);
    // Doesn't own the mapping, so the unmapping has to wait until the cases have run.
    const ByteView hugeView(static_cast<const std::uint8_t*>(untouched), huge);
    const ByteView small = voveravu::view("x");
    // 65,535 entries, one too many. They all share the name “a”, yet the expected message is about
    // the count, so the count has to be judged before duplicates are looked for.
    const std::vector<MapZip::FileView> tooMany(std::size_t{MapZip::maxEntries} + 1,
                                                MapZip::FileView{"a", {}});
    // One character over the limit; the check at the end of the test shows that 255 pass.
    const std::string longName(256, 'n');

    // Entry numbers in the messages start at 1 and are used where the name itself can't be printed
    // or is empty or too long; the other messages quote the name. “models/” is refused here, while
    // the reader accepts folder entries, because the writer takes only files.
    const struct {
        std::vector<MapZip::FileView> files;
        std::string message;
    } cases[] = {
        {{{"", small}}, "entry 1: its name isn't allowed (1–255 characters of printable ASCII)"},
        {{{"a", small}, {"b\tc", small}},
         "entry 2: its name isn't allowed (1–255 characters of printable ASCII)"},
        {{{"caf\xC3\xA9.json", small}},
         "entry 1: its name isn't allowed (1–255 characters of printable ASCII)"},
        {{{longName, small}}, "entry 1: its name isn't allowed (1–255 characters of printable ASCII)"},
        {{{"a\\b", small}}, "a\\b: a backslash isn't allowed in a name"},
        {{{"/a", small}}, "/a: an absolute path isn't allowed"},
        {{{"C:x", small}}, "C:x: an absolute path isn't allowed"},
        {{{"a//b", small}}, "a//b: an empty part in a name isn't allowed"},
        {{{"models/", small}}, "models/: an empty part in a name isn't allowed"},
        {{{"./a", small}}, "./a: “.” and “..” aren't allowed in a name"},
        {{{"a/../b", small}}, "a/../b: “.” and “..” aren't allowed in a name"},
        {{{"..", small}}, "..: “.” and “..” aren't allowed in a name"},
        {{{"a", small}, {"a", small}}, "a appears twice"},
        {tooMany, "the zip would hold 65,535 files; a zip without zip64 holds at most 65,534"},
        {{{"big.bin", hugeView}},
         "big.bin is 4,294,967,295 bytes; a zip without zip64 holds at most 4,294,967,294 bytes per file"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf([&] { MapZip::write(c.files); }), c.message);
    ::munmap(untouched, huge);

    // The longest name and a name with spaces pass.
    EXPECT_NO_THROW(MapZip::write({{std::string(255, 'n'), {}}, {"a b/c.json", {}}}));
}

TEST(MapZipWrite, LooksLikeZipAndSkippedClutter) {
    // Three bytes are too few for a signature, even though they match the start of one.
    EXPECT_FALSE(MapZip::looksLikeZip(voveravu::view("PK\x03")));
    // This signature belongs to a directory record, which a zip doesn't begin with.
    EXPECT_FALSE(MapZip::looksLikeZip(voveravu::view("PK\x01\x02....")));
    EXPECT_FALSE(MapZip::looksLikeZip(voveravu::view("ROVANMAP")));
    // Without entries the file begins with the end record's signature instead of a local header's,
    // so both have to be recognized.
    EXPECT_TRUE(MapZip::looksLikeZip(MapZip::write(MapZip::Files{})));
    EXPECT_TRUE(MapZip::looksLikeZip(MapZip::write(mixedFiles())));

    // __MACOSX counts only as the first part of a path and .DS_Store only as the last, at any
    // depth and with or without a closing slash. Whole parts are compared, so “__MACOSXx/a” and
    // “a/.DS_Store.json” are kept.
    const struct {
        const char* path;
        bool skipped;
    } cases[] = {
        {"__MACOSX", true},         {"__MACOSX/My Map/._map.json", true},
        {"My Map/.DS_Store", true}, {".DS_Store", true},
        {"a/.DS_Store/", true},     {"__MACOSXx/a", false},
        {"My Map/__MACOSX", false}, {"a/.DS_Store.json", false},
        {"map.json", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MapZip::isSkipped(c.path), c.skipped) << c.path;
}

TEST(MapZipCRC, KnownValueTableAndUpdateAgreeWithZlib) {
    // The standard check value of CRC-32, the checksum of the nine digits.
    EXPECT_EQ(MapZip::crc32(voveravu::view("123456789")), 0xCBF43926u);
    EXPECT_EQ(MapZip::crc32({}), 0u);
    EXPECT_EQ(MapZip::crcTable()[1], 0x77073096u);
    EXPECT_EQ(MapZip::crcTable()[255], 0x2D02EF8Du);

    const Bytes data = randomBytes(1 << 20, 99);
    // The usual table method: start with all bits set, fold in one byte at a time and invert at
    // the end. It is written out here to show that the shared table gives right sums when another
    // piece of code uses it directly.
    std::uint32_t byTable = 0xFFFFFFFFu;
    for (const std::uint8_t b : data)
        byTable = MapZip::crcTable()[(byTable ^ b) & 0xFF] ^ (byTable >> 8);
    byTable = ~byTable;
    // The leading colons pick zlib's function, which serves as the independent reference.
    EXPECT_EQ(byTable, static_cast<std::uint32_t>(::crc32(0, data.data(), static_cast<uInt>(data.size()))));
    EXPECT_EQ(MapZip::crc32(data), byTable);
    const ByteView all(data);
    // The update takes a finished checksum, not the inverted running value, and carries on from
    // there: 12,345 bytes first and the remaining 1,036,231 after them give the same sum as one
    // pass.
    EXPECT_EQ(MapZip::crc32Update(MapZip::crc32(all.first(12345)), all.subspan(12345)), byTable);
}
