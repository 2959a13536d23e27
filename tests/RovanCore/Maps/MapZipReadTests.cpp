// The zip reader over archives written by python3's zipfile and struct and by Info-ZIP zip 3.0
// (tests/RovanCore/Maps/zip_fixtures.py): what it keeps, and every refusal with its message.
#include "RovanCore/Maps/MapZip.hpp"

#include "tests/Common/SourceDir.hpp"
#include "tests/Common/Subprocess.hpp"
#include "tests/Common/TempDir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

using namespace rovancore;
using voveravu::Bytes;

namespace {

// Holds one run of the fixture script: the constructor has it write the archives into a fresh
// temporary folder, and names keeps what it printed, one fixture per line. The tests look a name
// up here and pass its bytes to MapZip::read, so the object has to live as long as the test still
// loads fixtures.
struct Fixtures {
    rovantest::TempDir dir;
    std::set<std::string> names;

    Fixtures() {
        // The script prints the names it made, so a fixture it leaves out is simply absent from
        // the set. The folder goes in as the script's argument, which is why dir has to be
        // declared before the constructor body uses it.
        const auto listed =
            rovantest::runWithInput(rovantest::python + " " + rovantest::sourceDir() +
                                        "/tests/RovanCore/Maps/zip_fixtures.py " + dir.path.string(),
                                    "");
        // With no output names stays empty, and the test that relies on the list asserts on that
        // instead of running its cases.
        if (!listed) return;
        std::istringstream in(*listed);
        for (std::string name; std::getline(in, name);)
            names.insert(name);
    }

    // The names carry no extension, so “plain” is read from plain.zip. A file that can't be opened
    // gives empty Bytes, not an error. Binary mode keeps the bytes as they are on disk.
    Bytes bytes(const std::string& name) const {
        std::ifstream in(dir.path / (name + ".zip"), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

// The kept names, or the error's message.
std::string outcome(const Bytes& zip, const MapZip::Limits& limits = MapZip::Limits::standard) {
    // Success and refusal both become one string, so a table can hold either. Two files give
    // “[b.txt | map.json]” and an archive without files gives “[]”; the brackets keep a list of
    // names apart from a message. Only ZipError is turned into text, so another exception still
    // fails the test.
    try {
        std::string names;
        for (const auto& [name, bytes] : MapZip::read(zip, limits))
            names += (names.empty() ? "" : " | ") + name;
        return "[" + names + "]";
    } catch (const MapZip::ZipError& e) {
        return e.message();
    }
}

// Changes a single limit, picked by member pointer, and leaves the others at their defaults, so a
// refusal can be traced to that limit.
MapZip::Limits with(std::int64_t MapZip::Limits::*field, std::int64_t value) {
    MapZip::Limits limits;
    limits.*field = value;
    return limits;
}

// These 33 bytes, repeated 40 times, make the 1,320 bytes of map.json that the table's messages
// and the byte comparison count on. A change here has to go together with the script's own text
// and with those numbers.
const std::string textBytes = "{\"format\": 2, \"name\": \"Fixture\"}\n";

} // namespace

TEST(MapZipRead, EveryFixtureKeepsOrRefusesAsItShould) {
    // Has to come before Fixtures is built, since its constructor already runs python3.
    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "python3 is missing";
    const Fixtures fixtures;
    // Without this stop a failed script would show up as dozens of missing fixtures instead of one
    // clear message.
    ASSERT_FALSE(fixtures.names.empty()) << "zip_fixtures.py failed";
    using L = MapZip::Limits;
    const std::string printable = ": its name isn't allowed (1–255 characters of printable ASCII)";
    // One row per expected outcome, with the whole message compared. A fixture may have several
    // rows with different limits, and several limits sit just below the real value: plain unzips
    // to 1,320 + 3 = 1,323 bytes, so a total of 1,322 refuses it.
    const struct {
        const char* fixture;
        std::string expected;
        // Rows that name no limits get the standard ones, so their refusals come from the archive
        // itself.
        MapZip::Limits limits = L::standard;
    } cases[] = {
        // What reads.
        {"plain", "[b.txt | map.json]"},
        {"python", "[heights.png | map.json]"},
        {"python-pipe", "[b.txt | map.json]"},
        {"comment-100", "[b.txt | map.json]"},
        {"empty-archive", "[]"},
        {"my-map", "[map.json]"},
        {"models-only", "[a.obj]"},
        {"map-and-models", "[map.json | models/a.obj]"},
        {"descriptor-signed", "[map.json]"},
        {"descriptor-unsigned", "[map.json]"},
        {"empty-deflated-2", "[map.json]"},
        {"space-in-name", "[a b/c.json | d.json]"},
        {"link-dos-host", "[map.json]"},
        {"zip-folders", "[map.json | models/a.obj]"},
        {"zip-comment", "[map.json | models/a.obj]"},
        {"zip-pipe", "[map.json | models/a.obj]"},
        {"zip-sfx-base", "[map.json | models/a.obj]"},
        // Step 1 to 5: the end record.
        {"plain", "the file is 249 bytes; a map can be at most 248", with(&L::fileBytes, 248)},
        {"too-short", "this isn't a zip (it's too short)"},
        {"comment-100-and-1", "this isn't a zip (no end of central directory record)"},
        {"zip64-locator", "it's a zip64 file; maps are far smaller than that needs, so it isn't read"},
        {"zip-zip64", "it's a zip64 file; maps are far smaller than that needs, so it isn't read"},
        {"split-count", "it's a zip split over several files, which isn't read"},
        {"zip-split", "it's a zip split over several files, which isn't read"},
        {"zip64-count", "it's a zip64 file, which isn't read"},
        {"zip64-offset", "it's a zip64 file, which isn't read"},
        {"plain", "the zip has 2 entries; at most 1", with(&L::records, 1)},
        {"directory-moved",
         "the zip's central directory isn't where its end record says (bytes before or after it)"},
        {"zip-sfx", "the zip's central directory isn't where its end record says (bytes before or after it)"},
        // Steps 6 and 7: the directory records and their names.
        {"record-unsigned", "entry 2: its central directory record is damaged"},
        {"record-past-end", "entry 2: its central directory record runs past the directory"},
        {"record-disk", "entry 1: it's on another disk"},
        {"name-empty", "entry 2" + printable},
        {"name-tab", "entry 2" + printable},
        {"name-utf8", "entry 2" + printable},
        {"name-long", "entry 2" + printable},
        {"name-backslash", "a\\b: a backslash isn't allowed in a name"},
        {"name-absolute", "/a: an absolute path isn't allowed"},
        {"name-drive", "C:x: an absolute path isn't allowed"},
        {"name-double-slash", "a//b: an empty part in a name isn't allowed"},
        {"name-dot", "./a: “.” and “..” aren't allowed in a name"},
        {"name-dotdot", "a/../b: “.” and “..” aren't allowed in a name"},
        {"zip64-entry", "b.txt: it's a zip64 entry, which isn't read"},
        {"records-short", "the central directory has bytes after its last record"},
        // Steps 8 and 9: the entries in the order they lie.
        {"twice", "b.txt appears twice"},
        {"overlap", "c.txt overlaps the entry before it"},
        {"gap-before-first", "there are bytes before map.json that belong to no entry"},
        {"zip-sfx-adjusted", "there are bytes before My Map/ that belong to no entry"},
        {"encrypted-flag", "map.json is encrypted, which isn't read"},
        {"zip-encrypted", "My Map/map.json is encrypted, which isn't read"},
        {"method-14", "map.json is compressed with method 14; only stored (0) and deflate (8) are read"},
        {"zip-bzip2",
         "My Map/map.json is compressed with method 12; only stored (0) and deflate (8) are read"},
        {"link", "map.json is a link, which isn't allowed"},
        {"zip-link", "My Map/link.json is a link, which isn't allowed"},
        {"local-unsigned", "b.txt: its local header is damaged"},
        {"local-name", "b.txt: its local header names another file"},
        {"local-flags", "b.txt: its local header and its directory record disagree"},
        {"local-method", "b.txt: its local header and its directory record disagree"},
        {"local-crc", "b.txt: its local header and its directory record give different sizes"},
        {"local-size", "b.txt: its local header and its directory record give different sizes"},
        {"data-into-directory", "b.txt: its data runs into the central directory"},
        {"descriptor-crc", "map.json: the sizes after its data don't match its directory record"},
        {"descriptor-missing", "map.json: the sizes after its data don't match its directory record"},
        {"gap-before-directory", "there are bytes after the last entry that belong to no entry"},
        // Steps 10 to 14: the kept files, named without their common folder from step 13 on.
        {"folder-with-data", "models/ is a folder with data in it"},
        {"plain", "the map has 2 files; at most 1", with(&L::files, 1)},
        {"my-map", "the map has 1 files; at most 0", with(&L::files, 0)},
        {"plain", "b.txt is 3 bytes unzipped; it can be at most 2", with(&L::entryBytes, 2)},
        {"my-map", "map.json is 1,320 bytes unzipped; it can be at most 1,000", with(&L::mapJSONBytes, 1000)},
        {"plain", "the map unzips to more than 1,322 bytes", with(&L::totalRawBytes, 1322)},
        {"stored-sizes", "map.json: stored, but its two sizes differ"},
        {"deflate-damaged",
         "map.json: its compressed data is damaged, or doesn't unzip to the 1,320 bytes it says"},
        {"deflate-longer",
         "map.json: its compressed data is damaged, or doesn't unzip to the 1,319 bytes it says"},
        {"empty-deflated-17", "map.json: an empty file with 17 bytes of data"},
        {"crc-wrong", "map.json: its CRC-32 is wrong (the file is damaged)"},
    };
    // Table and script are checked against each other in both directions: a row needs its fixture,
    // and a fixture needs a row. A set is enough because plain and my-map have several rows.
    std::set<std::string> covered;
    for (const auto& c : cases) {
        covered.insert(c.fixture);
        // The hyphen matters in the prefix: “zip-split” may be absent, but “zip64-count” is made
        // without Info-ZIP and its absence is a failure.
        if (!fixtures.names.contains(c.fixture)) {
            // Only the cases of Info-ZIP zip can be missing: the script leaves them out without it.
            EXPECT_TRUE(std::string(c.fixture).starts_with("zip-")) << c.fixture;
            continue;
        }
        EXPECT_EQ(outcome(fixtures.bytes(c.fixture), c.limits), c.expected) << c.fixture;
    }
    // Catches a fixture that was added to the script but never given an expected outcome here.
    for (const std::string& name : fixtures.names)
        EXPECT_TRUE(covered.contains(name)) << name << " has no case";
    // One Info-ZIP fixture stands for the whole group. The skip comes last so that the other rows
    // have run by then, and a failure among them still counts as a failure.
    if (!fixtures.names.contains("zip-folders"))
        GTEST_SKIP() << "Info-ZIP zip is missing: its cases were left out";
}

TEST(MapZipRead, KeepsTheBytesAndDropsTheClutter) {
    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "python3 is missing";
    const Fixtures fixtures;
    std::string text;
    // 40 times 33 bytes gives the 1,320 bytes that map.json should hold in the four archives
    // below.
    for (int i = 0; i < 40; ++i)
        text += textBytes;
    const Bytes map = voveravu::toBytes(text);
    // The four reach the same content by different ways: inside a top folder that is dropped, with
    // sizes after the data with or without a signature, and as a plain entry. The key is
    // “map.json” in each.
    for (const char* name : {"my-map", "descriptor-signed", "descriptor-unsigned", "plain"}) {
        const MapZip::Files files = MapZip::read(fixtures.bytes(name), MapZip::Limits::standard);
        EXPECT_EQ(files.at("map.json"), map) << name;
    }
    // Deflate spends a few bytes even on empty input, so an empty file with compressed data is
    // valid here, while the table above expects 17 bytes of it to be refused.
    EXPECT_EQ(MapZip::read(fixtures.bytes("empty-deflated-2"), MapZip::Limits::standard).at("map.json"),
              Bytes{});
}

// What the writer makes reads back as the same files when the names pass, none is clutter and they
// share no top folder.
TEST(MapZipRead, ReadsWhatTheWriterWrites) {
    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    voveravu::SplitMix64 rng{5};
    Bytes noise(5000);
    for (auto& b : noise)
        b = static_cast<std::uint8_t>(rng.next());
    // Chosen to take the writer through both methods: the run of braces shrinks and is deflated,
    // while the noise and the empty file are stored. Files at the top level beside models/ and
    // textures/ leave no common folder for the reader to strip.
    const MapZip::Files files{{"map.json", voveravu::toBytes(std::string(3000, '{'))},
                              {"models/a b.obj", noise},
                              {"empty", {}},
                              {"textures/x.png", voveravu::toBytes("png")}};
    const Bytes zip = MapZip::write(files);
    EXPECT_EQ(MapZip::read(zip, MapZip::Limits::standard), files);
    // An archive without files is only an end record, and it has to read back as an empty map
    // instead of being refused.
    EXPECT_TRUE(MapZip::read(MapZip::write(MapZip::Files{}), MapZip::Limits::standard).empty());
}
