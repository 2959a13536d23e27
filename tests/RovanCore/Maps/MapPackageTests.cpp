// The map package container against packages built and read by python3's struct and zlib, PyNaCl
// and Node's zlib (tests/RovanCore/Maps/map_package_fixtures.py, map_package_deflate.mjs): every
// refusal of the reader with its message, the writer's order, compression and refusals, and the
// signatures file, signing and checking.
#include "RovanCore/Maps/MapPackage.hpp"

#include "VoverAvu/Crypto/Identity.hpp"
#include "VoverAvu/Support/AtomicFile.hpp"
#include "tests/Common/SourceDir.hpp"
#include "tests/Common/Subprocess.hpp"
#include "tests/Common/TempDir.hpp"
#include "tests/Common/TestBytes.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace rovancore;
using voveravu::Bytes;

namespace {

// One script plays four parts, picked by its first argument: `fixtures` writes package files,
// `list` prints a package's entries, `sign` makes a signatures file and `verify` counts good and
// bad signatures.
const std::string script = rovantest::sourceDir() + "/tests/RovanCore/Maps/map_package_fixtures.py";

// Holds the package files python writes and the names it printed for them. The temporary directory
// is a member, so the files last as long as this object does.
struct Fixtures {
    rovantest::TempDir dir;
    std::set<std::string> names;

    Fixtures() {
        const auto listed =
            rovantest::runWithInput(rovantest::python + " " + script + " fixtures " + dir.path.string(), "");
        // A failed run leaves `names` empty instead of throwing from the constructor. The tests
        // assert that it isn't empty before they read a fixture.
        if (!listed) return;
        std::istringstream in(*listed);
        // The script prints one fixture name per line, without the extension; `bytes()` adds
        // `.rovanmap` to get the file name.
        for (std::string name; std::getline(in, name);)
            names.insert(name);
    }

    // The cap here is 1 << 26 = 67,108,864 bytes, well above the 25,165,824 a package may have.
    // The fixture one byte over that limit is therefore loaded whole, and it is `decode` that
    // refuses it, not the file reading.
    Bytes bytes(const std::string& name) const {
        return voveravu::AtomicFile::read(dir.path / (name + ".rovanmap"), 1 << 26).bytes;
    }
};

// Built on the first call and then shared, so python writes the fixtures once per process. Callers
// check for python3 first: calling this without it would leave an empty set and turn a skip into a
// failure.
const Fixtures& fixtures() {
    static const Fixtures made;
    return made;
}

using rovantest::text;

// What a package holds in short ("map.json 153 | lumps a.bin b.bin | 2 signatures"), or the
// error's message.
std::string outcome(const std::function<MapPackage()>& make) {
    // Only MapPackageError becomes text. Another exception type leaves this function and fails the
    // test, so an expected message also shows that the right kind of error was thrown.
    try {
        const MapPackage package = make();
        std::string out = "map.json " + std::to_string(package.mapJSON.size()) + " | lumps";
        for (const auto& [name, bytes] : package.lumps)
            out += " " + name;
        return out + " | " + std::to_string(package.signatures.size()) + " signatures";
    } catch (const MapPackageError& e) {
        return e.message();
    }
}

// Decoding happens inside the lambda so that it runs within the try block of `outcome`; decoded as
// a plain argument, a refusal would escape before that block is entered.
std::string decoded(const Bytes& data, const MapLimits& limits = MapLimits::standard) {
    return outcome([&] { return MapPackage::decode(data, limits); });
}

// Exactly 123 bytes, and several expectations count on it: "map.json 123", the map.json limit of
// 122 and the unpacked totals 1,122 and 1,123. A change to this text means changing those numbers
// too, along with the script's own copy of the map.
const std::string smallestMap = R"({"format":1,"id":"m","name":"M","version":1,"author":{"name":"A"},)"
                                R"("world":{"box":{"origin":[0,0],"size":1000}},"routes":[]})";

// The smallest map with world.lumps naming these lumps, in this order.
Bytes mapNaming(const std::vector<std::string>& lumps) {
    std::string json = smallestMap;
    // Size 0 and an empty digest are placeholders. `encoded` takes just the order of the names
    // from here, and `fromFile` puts in the real size and digest. Names are neither checked nor
    // made unique, so a test can list one twice.
    std::string list;
    for (const auto& name : lumps)
        list += std::string(list.empty() ? "" : ",") + R"({"name":")" + name +
                R"(","kind":"data","sha256":"","bytes":0})";
    // The searched text `"size":1000}` is 12 characters long, so adding 12 lands just after the
    // brace that closes `box`, still inside `world`. Replacing zero characters there is a plain
    // insertion, giving `"size":1000},"lumps":[…]}`.
    json.replace(json.find(R"("size":1000})") + 12, 0, R"(,"lumps":[)" + list + "]");
    return voveravu::toBytes(json);
}

using rovantest::identity;

// One line per entry from python's reader: "name encoding stored unpacked sha256".
std::vector<std::string> pythonEntries(const Bytes& package) {
    // The package goes to python on standard input, so no file is needed and python's reader
    // judges exactly the bytes given.
    const auto listed = rovantest::runWithInput(rovantest::python + " " + script + " list", text(package));
    // A refusal comes back as a single odd line, not as an empty list, so that a failed comparison
    // prints the reason.
    if (!listed) return {"python's reader refused the package"};
    std::vector<std::string> lines;
    std::istringstream in(*listed);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string sha256Hex(const Bytes& data) {
    return voveravu::hex(voveravu::sha256(data));
}

} // namespace

// Runs a table of fixture names against the short outcome or the full error text. Comparing whole
// messages also pins which check comes first when a package could be refused in more than one way.
TEST(MapPackageDecode, EveryFixtureReadsOrRefusesWithItsMessage) {
    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "python3 is missing";
    // A missing python3 skips the test, but a python3 that runs and yields no fixtures fails it,
    // so a broken script can't pass for a missing tool.
    ASSERT_FALSE(fixtures().names.empty()) << "map_package_fixtures.py failed";
    const std::string notAMap = "this isn't a Rovan map (a .rovanmap file starts with ROVANMAP)";
    // This message gives the entry's position, as there is no acceptable name to show. Once a name
    // has been accepted, later messages call the entry by it, as in "map.json: the file ends
    // inside its header".
    const std::string badName =
        "entry 1: its name isn't allowed (1–64 characters: a–z, 0–9, '.', '_' and '-')";
    const std::string damaged = "map.json: its compressed data is damaged (or isn't the size it says)";
    const std::string smallest = "map.json 123 | lumps | 0 signatures";
    // The sizes in these messages are the standard limits: 24 MiB (25,165,824) for the file, 4 MiB
    // (4,194,304) for map.json, 16 MiB (16,777,216) for a lump and 40 MiB (41,943,040) unpacked in
    // total. The fixtures for the first three refusals are one byte over.
    const struct {
        const char* fixture;
        std::string expected;
    } cases[] = {
        // 1 and what reads at the limit.
        {"exactly-24-mib", "map.json 123 | lumps pad-1 pad-2 pad-3 | 0 signatures"},
        {"exactly-24-mib-and-1", "the file is 25,165,825 bytes; packages can be at most 25,165,824"},
        // 2 to 6: the header.
        {"seven-bytes", notAMap},
        {"other-magic", notAMap},
        {"magic-only", "the file ends inside its header"},
        {"version-cut", "the file ends inside its header"},
        {"version-2", "the package is container version 2; this version of Rovan reads version 1. Update "
                      "Rovan to open it."},
        {"count-cut", "the file ends inside its header"},
        {"count-0", "the package has 0 entries; it must have 1 to 32"},
        {"count-33", "the package has 33 entries; it must have 1 to 32"},
        // 7 to 10: names.
        {"name-length-cut", "entry 1: the file ends inside its name"},
        {"name-cut", "entry 1: the file ends inside its name"},
        {"name-upper", badName},
        {"name-dot", badName},
        {"name-dash", badName},
        {"name-empty", badName},
        {"name-long", badName},
        {"name-latin1", badName},
        {"name-utf8", badName},
        {"name-slash", badName},
        {"twice", "map.json appears twice"},
        {"first-heights", "the first entry must be map.json, not heights.png"},
        // 11 to 17: an entry's header and data.
        {"encoding-cut", "map.json: the file ends inside its header"},
        {"header-cut", "map.json: the file ends inside its header"},
        {"map-json-too-big", "map.json is 4,194,305 bytes; it can be at most 4,194,304"},
        {"lump-too-big", "city.bin is 16,777,217 bytes; it can be at most 16,777,216"},
        {"total-too-big", "the package unpacks to more than 41,943,040 bytes"},
        {"data-cut", "map.json: the file ends inside its data (it's cut short)"},
        {"deflate-longer", damaged},
        {"deflate-shorter", damaged},
        {"deflate-zero", damaged},
        {"deflate-damaged", damaged},
        {"encoding-2", "map.json: unknown encoding 2 (0 is stored, 1 is deflate)"},
        {"stored-sizes", "map.json: stored and unpacked sizes differ for an entry that isn't compressed"},
        // 18 and 19: after the entries.
        {"trailing-byte", "there are 1 bytes after the last entry"},
        {"trailing-entry", "there are 17 bytes after the last entry"},
        {"signatures-not-json",
         "signatures.json isn't valid JSON (line 1, column 17: the JSON ends too soon)"},
        {"signatures-list", "signatures.json: expected an object { … }, found a list [ … ]"},
        {"signatures-missing", "signatures.json.signatures: is missing (it's required)"},
        {"signatures-17", "signatures.json: more than 16 signatures"},
        {"signatures-key-63", "signatures.json.signatures[0].key: expected 64 hex characters"},
        {"signatures-key-number", "signatures.json.signatures[0].key: expected a string, found a number"},
        {"signatures-sig-short", "signatures.json.signatures[0].signature: expected 128 hex characters"},
        {"signatures-deep", "signatures.json isn't valid JSON (line 1, column 24: nested more than 4 deep)"},
        // What reads.
        {"smallest", smallest},
        {"allowed-names", "map.json 123 | lumps 0 a_b-c.d zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz"
                          "zzzzzzzzzzzzz | 0 signatures"},
        {"signatures-16-upper", "map.json 123 | lumps later.bin | 16 signatures"},
        {"signatures-extra-members", "map.json 123 | lumps | 1 signatures"},
        {"deflated", "map.json 123 | lumps b.bin | 0 signatures"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        // Stops at a case the script made no fixture for; going on would only give a file error
        // from `bytes()`.
        ASSERT_TRUE(fixtures().names.contains(c.fixture));
        EXPECT_EQ(decoded(fixtures().bytes(c.fixture)), c.expected);
    }
    // The loop shows that each case has a fixture. As the names in the table are distinct, equal
    // counts then mean that no fixture was left without a case.
    EXPECT_EQ(fixtures().names.size(), std::size(cases)) << "a fixture without a case";
}

// Checks the contents behind the short outcomes of the table test, then moves one limit at a time
// to the edge of what two small packages need.
TEST(MapPackageDecode, ReadsWhatItsFixturesHoldAndJudgesTheLimitsItIsGiven) {
    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "python3 is missing";
    ASSERT_FALSE(fixtures().names.empty()) << "map_package_fixtures.py failed";
    const MapPackage deflated = MapPackage::decode(fixtures().bytes("deflated"));
    EXPECT_EQ(text(deflated.mapJSON), smallestMap);
    EXPECT_EQ(deflated.lumps.at("b.bin"), Bytes(1000, 'b'));
    // Hex of either case reads; it is written back in lower case.
    const MapPackage signed16 = MapPackage::decode(fixtures().bytes("signatures-16-upper"));
    // An ASSERT, because the next checks index element 0.
    ASSERT_EQ(signed16.signatures.size(), 16u);
    voveravu::Key32 abs;
    abs.fill(0xab);
    EXPECT_EQ(signed16.signatures[0].key, abs);
    EXPECT_TRUE(text(signed16.signaturesJSON()).starts_with(R"({"signatures":[{"key":"abababab)"));

    // Makes limits that differ from the defaults in one field, chosen by a pointer to member, so a
    // refusal can only come from the field under test.
    const auto with = [](auto field, auto value) {
        MapLimits limits;
        limits.*field = value;
        return limits;
    };
    const Bytes smallest = fixtures().bytes("smallest");
    const Bytes lumps = fixtures().bytes("deflated");
    // Limits are inclusive. The "deflated" package unpacks to 123 + 1,000 = 1,123 bytes, so a
    // total of 1,123 reads and 1,122 is refused. Its map.json counts as an entry, which makes two
    // entries with one lump.
    const struct {
        // A reference, so the packages aren't copied per case; `smallest` and `lumps` are locals
        // that outlive the table.
        const Bytes& data;
        MapLimits limits;
        std::string expected;
    } cases[] = {
        {smallest, with(&MapLimits::packageBytes, std::int64_t(smallest.size())),
         "map.json 123 | lumps | 0 signatures"},
        {smallest, with(&MapLimits::packageBytes, std::int64_t(smallest.size() - 1)),
         "the file is 158 bytes; packages can be at most 157"},
        {lumps, with(&MapLimits::entries, 1u), "the package has 2 entries; it must have 1 to 1"},
        {lumps, with(&MapLimits::mapJSONBytes, std::int64_t(122)),
         "map.json is 123 bytes; it can be at most 122"},
        {lumps, with(&MapLimits::lumpBytes, std::int64_t(999)),
         "b.bin is 1,000 bytes; it can be at most 999"},
        {lumps, with(&MapLimits::totalRawBytes, std::int64_t(1122)),
         "the package unpacks to more than 1,122 bytes"},
        {lumps, with(&MapLimits::totalRawBytes, std::int64_t(1123)),
         "map.json 123 | lumps b.bin | 0 signatures"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decoded(c.data, c.limits), c.expected);
}

TEST(MapPackageWrite, EntriesGoInOrderAndAreDeflatedOnlyWhenShorter) {
    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "python3 is missing";
    // A fixed seed gives the same noise on each run. The test needs bytes that deflate can't
    // shorten, so that "heights.png" must come out stored at its full 4,000 bytes.
    voveravu::SplitMix64 rng{7};
    Bytes noise(4000);
    for (auto& b : noise)
        b = static_cast<std::uint8_t>(rng.next());
    // The map names zeta.bin twice and absent.png, which has no data, and leaves out a.bin and
    // b.bin. Six entries should result: the four lumps, map.json and signatures.json. The repeat
    // and the absent name add none.
    MapPackage package;
    package.mapJSON = mapNaming({"zeta.bin", "heights.png", "absent.png", "zeta.bin"});
    package.lumps = {{"heights.png", noise}, {"b.bin", Bytes(500, 'b')}, {"zeta.bin", {}}, {"a.bin", {'a'}}};
    package = package.countersigned(identity(1));
    // Kept now, because the signatures are cleared further down, and compared by digest with the
    // entry python finds in the package.
    const Bytes signatures = package.signaturesJSON();

    // Builds a line in the format of `pythonEntries`: a stored one-byte a.bin is "a.bin 0 1 1 "
    // and then the digest.
    const auto line = [](const std::string& name, int encoding, std::size_t stored, const Bytes& raw) {
        return name + " " + std::to_string(encoding) + " " + std::to_string(stored) + " " +
               std::to_string(raw.size()) + " " + sha256Hex(raw);
    };
    const std::vector<std::string> entries = pythonEntries(package.encoded(true));
    ASSERT_EQ(entries.size(), 6u) << testing::PrintToString(entries);
    // map.json repeats itself enough to deflate; the lumps world.lumps names come next in its order
    // (each once), then the others by name, then signatures.json. Empty and random lumps stay
    // stored, as deflating doesn't shorten them.
    EXPECT_TRUE(entries[0].starts_with("map.json 1 ")) << entries[0];
    // For a deflated entry the stored length is left unchecked, since it depends on the
    // compressor. The digest is of the unpacked bytes, so it still proves that python got the
    // original back.
    EXPECT_TRUE(entries[0].ends_with(sha256Hex(package.mapJSON)));
    EXPECT_EQ(entries[1], line("zeta.bin", 0, 0, {}));
    EXPECT_EQ(entries[2], line("heights.png", 0, 4000, noise));
    EXPECT_EQ(entries[3], line("a.bin", 0, 1, {'a'}));
    EXPECT_TRUE(entries[4].starts_with("b.bin 1 ")) << entries[4];
    EXPECT_TRUE(entries[4].ends_with(" 500 " + sha256Hex(Bytes(500, 'b'))));
    // The encoding isn't pinned here: whether the signatures text gets shorter when deflated
    // doesn't matter to this test.
    EXPECT_TRUE(entries[5].starts_with("signatures.json ")) << entries[5];
    EXPECT_TRUE(entries[5].ends_with(sha256Hex(signatures)));

    // Uncompressed, everything is stored; read back, the package is the same.
    const Bytes stored = package.encoded(false);
    // Three characters from the first space are the encoding with a space on each side: "a.bin 0 1
    // 1 …" gives " 0 ". If python refuses the package, its one line gives " re" and the check
    // fails as it should.
    for (const std::string& entry : pythonEntries(stored))
        EXPECT_EQ(entry.substr(entry.find(' '), 3), " 0 ") << entry;
    EXPECT_EQ(MapPackage::decode(stored), package);
    EXPECT_EQ(MapPackage::decode(package.encoded(true)), package);

    // A map.json that doesn't read names no lumps: all go in name order. No signatures, no file.
    package.mapJSON = voveravu::toBytes("not a map");
    package.signatures.clear();
    // Only the text before the first space of each line, the entry name, is collected, so one
    // string comparison checks order and completeness together.
    std::string names;
    for (const std::string& entry : pythonEntries(package.encoded(true)))
        names += entry.substr(0, entry.find(' ')) + " ";
    EXPECT_EQ(names, "map.json a.bin b.bin heights.png zeta.bin ");
    // "not a map" decodes without an error: reading the container doesn't read the map inside it.
    // That happens only when the map itself is asked for.
    EXPECT_TRUE(MapPackage::decode(package.encoded(true)).signatures.empty());
}

// Each case spoils one thing in a good package and expects the same message with and without
// compression, so the refusal can't hang on how entries are stored.
TEST(MapPackageWrite, RefusesWhatItsOwnReaderWouldRefuse) {
    rovantest::TempDir dir;
    MapPackage good;
    good.mapJSON = voveravu::toBytes(smallestMap);
    good.lumps = {{"a_b-c.d", {1}}};
    // A value-initialised signature is enough here. Encoding and decoding don't verify signatures
    // or drop repeats, which is why sixteen copies of this one read back equal below.
    const MapPackage::Signature signature{};
    // Works on a fresh copy of `good` for each case, so one case's fault can't leak into the next.
    const auto changed = [&](auto change) {
        MapPackage package = good;
        change(package);
        return package;
    };
    // Starts with the closing quote because each case puts the opening quote and the name in
    // front. A line break in a name is shown escaped, as `a\nb`, which keeps the message on one
    // line.
    const std::string badName = "” isn't allowed (1–64 characters: a–z, 0–9, '.', '_' and '-')";
    const struct {
        MapPackage package;
        std::string expected;
    } cases[] = {
        {changed([](MapPackage& p) { p.lumps["Heights.png"] = {}; }), "the lump name “Heights.png" + badName},
        {changed([](MapPackage& p) { p.lumps[".hidden"] = {}; }), "the lump name “.hidden" + badName},
        {changed([](MapPackage& p) { p.lumps["../up"] = {}; }), "the lump name “../up" + badName},
        {changed([](MapPackage& p) { p.lumps[""] = {}; }), "the lump name “" + badName},
        {changed([](MapPackage& p) { p.lumps["a\nb"] = {}; }), "the lump name “a\\nb" + badName},
        {changed([](MapPackage& p) { p.lumps[std::string(65, 'a')] = {}; }),
         "the lump name “" + std::string(65, 'a') + badName},
        {changed([](MapPackage& p) { p.lumps["map.json"] = {}; }),
         "a lump can't be named map.json: that name is the package's own"},
        {changed([](MapPackage& p) { p.lumps["signatures.json"] = {}; }),
         "a lump can't be named signatures.json: that name is the package's own"},
        {changed([&](MapPackage& p) { p.signatures.assign(17, signature); }),
         "the package has 17 signatures; it can carry at most 16"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        for (const bool compress : {false, true}) {
            try {
                c.package.encoded(compress);
                // Reached only if `encoded` returns; without it, a package that was wrongly
                // accepted would pass unnoticed.
                ADD_FAILURE() << "encoded";
            } catch (const MapPackageError& e) {
                EXPECT_EQ(e.message(), c.expected);
            }
        }
        // Writing goes through the same refusals and must leave nothing at the path. The directory
        // is shared by the cases, so a file left by one would show up in the next.
        EXPECT_THROW(c.package.write(dir.path / "refused.rovanmap"), MapPackageError);
        EXPECT_FALSE(std::filesystem::exists(dir.path / "refused.rovanmap"));
    }
    // Sixteen signatures and the longest names are fine; the limits are the reader's, not the
    // writer's, so a package over them is still written.
    MapPackage most = changed([&](MapPackage& p) {
        // Both values sit on their limits: 16 signatures, where the table refuses 17, and a name
        // of 64 characters, where it refuses 65.
        p.signatures.assign(16, signature);
        p.lumps[std::string(64, 'z')] = Bytes(2000, 'z');
    });
    const Bytes bytes = most.encoded();
    EXPECT_EQ(MapPackage::decode(bytes), most);
    MapLimits small;
    small.lumpBytes = 1000;
    // The size in the refusal, 2,000, is the unpacked one, whatever length the entry takes up in
    // the file.
    EXPECT_EQ(decoded(bytes, small),
              "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz is 2,000 bytes; "
              "it can be at most 1,000");
}

TEST(MapPackageDeflate, NodeUnpacksOurEntriesAndWeUnpackNodes) {
    // Asks the shell whether node exists; a command that fails gives no result, which skips the
    // test.
    if (!rovantest::runWithInput("command -v node >/dev/null", "")) GTEST_SKIP() << "node is missing";
    const std::string node =
        "node " + rovantest::sourceDir() + "/tests/RovanCore/Maps/map_package_deflate.mjs";
    std::string json = smallestMap;
    // The spaces go just before the last brace, where JSON allows them. They make map.json 123 +
    // 2,000 = 2,123 bytes, repetitive enough that node must find it deflated (encoding 1).
    json.insert(json.size() - 1, std::string(2000, ' '));
    MapPackage package;
    package.mapJSON = voveravu::toBytes(json);
    package.lumps = {{"grid.bin", Bytes(300'000, 7)},
                     {"words.txt", voveravu::toBytes(std::string(5000, 'w'))}};
    // This map names no lumps, so they are expected in name order: grid.bin, then words.txt.
    const auto listed = rovantest::runWithInput(node + " read", text(package.encoded(true)));
    ASSERT_TRUE(listed);
    EXPECT_EQ(*listed, "map.json 1 " + sha256Hex(package.mapJSON) + "\ngrid.bin 1 " +
                           sha256Hex(package.lumps["grid.bin"]) + "\nwords.txt 1 " +
                           sha256Hex(package.lumps["words.txt"]) + "\n");

    // The other direction: node gets the map text on its input and packs it twice, as map.json and
    // as copy.bin, so one text checks an entry of each kind.
    const auto theirs = rovantest::runWithInput(node + " write", json);
    ASSERT_TRUE(theirs);
    const MapPackage decoded = MapPackage::decode(voveravu::toBytes(*theirs));
    EXPECT_EQ(decoded.mapJSON, package.mapJSON);
    EXPECT_EQ(decoded.lumps.at("copy.bin"), package.mapJSON);
}

TEST(MapPackageSignatures, PyNaClAndWeVerifyEachOthersSignatures) {
    // Importing the module tests for python3 and PyNaCl in one go; either one missing skips the
    // test.
    if (!rovantest::runWithInput(rovantest::python + " -c 'import nacl.signing'", ""))
        GTEST_SKIP() << "python3-nacl is missing";
    MapPackage package;
    package.mapJSON = voveravu::toBytes(smallestMap);
    // Their signature, over the 77 bytes they form themselves, in their canonical JSON: it reads,
    // verifies, and is written back byte for byte.
    const auto theirs = rovantest::runWithInput(
        rovantest::python + " " + script + " sign " + std::string(64, '5'), smallestMap);
    ASSERT_TRUE(theirs);
    package.signatures = MapPackage::parseSignatures(voveravu::toBytes(*theirs));
    ASSERT_EQ(package.signatures.size(), 1u);
    EXPECT_EQ(package.signatureCheck().good.size(), 1u);
    EXPECT_EQ(text(package.signaturesJSON()), *theirs);
    // 77 is the 13 characters of "rovan-map-v1:" plus the 64 of the content identifier. Both sides
    // must form these bytes identically, or neither could verify the other's signatures.
    EXPECT_EQ(package.signedMessage().size(), 77u);
    EXPECT_EQ(text(package.signedMessage()), "rovan-map-v1:" + package.contentID());

    // Ours, beside theirs: both verify there. A map changed after signing verifies for neither.
    const MapPackage both = package.countersigned(identity(9));
    // Two entries, map.json and signatures.json: the second signature joins the first inside one
    // entry.
    EXPECT_EQ(pythonEntries(both.encoded()).size(), 2u);
    const auto verified =
        rovantest::runWithInput(rovantest::python + " " + script + " verify", text(both.encoded()));
    // The result is an optional, so a python run that failed also compares unequal and fails here.
    EXPECT_EQ(verified, "good 2 bad 0\n");
    MapPackage changed = both;
    // A trailing space leaves the JSON's meaning alone, yet both signatures stop verifying: what
    // is signed depends on the exact bytes of map.json, not on its parsed content.
    changed.mapJSON.push_back(' ');
    EXPECT_EQ(rovantest::runWithInput(rovantest::python + " " + script + " verify", text(changed.encoded())),
              "good 0 bad 2\n");
    const auto check = changed.signatureCheck();
    EXPECT_TRUE(check.good.empty());
    // Failing signatures are reported in `bad`, in their order, and stay in the package; checking
    // removes nothing.
    EXPECT_EQ(check.bad, changed.signatures);
}

// Contrasts the two ways to sign: `countersigned` leaves map.json alone, while `signedBy` also
// writes the author's key into the map when it isn't there already.
TEST(MapPackageSignatures, CountersigningKeepsOneSignaturePerKeyAndSigningNamesTheAuthor) {
    const voveravu::Identity author = identity(1);
    const voveravu::Identity other = identity(2);
    MapPackage package = MapPackage::fromFile(
        [] {
            std::vector<MapIssue> warnings;
            return MapFile::read(voveravu::toBytes(smallestMap), warnings);
        }(),
        {});

    // Twice by one key: one signature of it, at the end.
    const MapPackage twice = package.countersigned(author).countersigned(other).countersigned(author);
    ASSERT_EQ(twice.signatures.size(), 2u);
    EXPECT_EQ(twice.signatures[0].key, other.publicKey());
    EXPECT_EQ(twice.signatures[1].key, author.publicKey());
    EXPECT_EQ(twice.signatureCheck().good.size(), 2u);
    // Earlier signatures stay good only because countersigning doesn't touch map.json.
    EXPECT_EQ(twice.mapJSON, package.mapJSON);

    // Signed by a new author: the map names the key, gets a new identifier, and carries only that
    // author's signature.
    const MapPackage byAuthor = twice.signedBy(author);
    // Writing the key into the map changes its bytes and so its identifier. The signatures
    // gathered in `twice` were made for the old one and no longer apply, which is why a single one
    // is left.
    EXPECT_NE(byAuthor.contentID(), twice.contentID());
    EXPECT_EQ(byAuthor.file().file.author.key, voveravu::hex(author.publicKey()));
    ASSERT_EQ(byAuthor.signatures.size(), 1u);
    EXPECT_EQ(byAuthor.signatureCheck().good, byAuthor.signatures);
    // Signed again by that author: same map, other signatures kept, the author's last.
    const MapPackage again = byAuthor.countersigned(other).signedBy(author);
    // The key in the map already matches, so nothing is rewritten and the other signer's signature
    // can be kept.
    EXPECT_EQ(again.mapJSON, byAuthor.mapJSON);
    ASSERT_EQ(again.signatures.size(), 2u);
    EXPECT_EQ(again.signatures[0].key, other.publicKey());
    EXPECT_EQ(again.signatures[1].key, author.publicKey());
    // An author key in upper case is not the same text: replaced, with a new identifier.
    MapFile upper = byAuthor.file().file;
    // Dereferencing relies on `signedBy` having set the key above; in the smallest map it is
    // absent.
    std::string key = *upper.author.key;
    for (char& c : key)
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    upper.author.key = key;
    const MapPackage fromUpper = MapPackage::fromFile(upper, {}).signedBy(author);
    // Equal byte for byte: once the key is written in lower case, the same map content gives the
    // same text again.
    EXPECT_EQ(fromUpper.mapJSON, byAuthor.mapJSON);
    EXPECT_NE(MapPackage::fromFile(upper, {}).contentID(), fromUpper.contentID());
    // map.json that doesn't read can't be signed as its author.
    MapPackage broken = package;
    broken.mapJSON = voveravu::toBytes("{");
    // Signing as the author has to read the map to set its key, so the error is the map reader's
    // own MapDecodeError.
    EXPECT_THROW(broken.signedBy(author), MapDecodeError);
}

TEST(MapPackageSignatures, AFailedSigningThrowsAndAddsNothing) {
    MapPackage package;
    package.mapJSON = voveravu::toBytes(smallestMap);
    package = package.countersigned(identity(3));
    // A signer reports failure by returning an empty optional, not by throwing; turning that into
    // a MapPackageError is the package's job.
    const MapPackage::Signer failing = [](voveravu::ByteView) {
        return std::optional<voveravu::Signature>();
    };
    const voveravu::Key32 key = identity(4).publicKey();
    // The two lambdas have different types, so both are wrapped in std::function to share one list
    // and one set of checks.
    for (const auto& sign : {std::function<MapPackage()>([&] { return package.countersigned(key, failing); }),
                             std::function<MapPackage()>([&] { return package.signedBy(key, failing); })}) {
        try {
            sign();
            ADD_FAILURE() << "signed";
        } catch (const MapPackageError& e) {
            EXPECT_EQ(e.message(), "the map couldn't be signed: signing with the key failed");
        }
    }
    // Still just the signature of identity(3): a failed attempt doesn't alter the package it was
    // called on.
    EXPECT_EQ(package.signatures.size(), 1u);
}

// Readers refuse more than 16 signatures, so countersigning refuses a 17th key before it signs,
// as the folder package does; the 16th key signing again replaces its own.
TEST(MapPackageSignatures, CountersigningRefusesA17thUpFront) {
    MapPackage full;
    full.mapJSON = voveravu::toBytes(smallestMap);
    // Each fill value gives a different key. With a repeated one, the signature would replace its
    // earlier self and the count would stay below 16.
    for (std::uint8_t fill = 1; fill <= 16; ++fill)
        full = full.countersigned(identity(fill));
    ASSERT_EQ(full.signatures.size(), 16u);
    EXPECT_EQ(full.countersigned(identity(16)).signatures.size(), 16u);
    // The two sides are signed separately, so equality also relies on signing being deterministic:
    // the same key and message must give the same signature.
    EXPECT_EQ(MapPackage::decode(full.countersigned(identity(16)).encoded()),
              full.countersigned(identity(16)));

    int signings = 0;
    const voveravu::Identity seventeenth = identity(17);
    // Signs for real as well as counting, so if the refusal were lost, a 17th signature would be
    // added and the test would stop at the failure below, not at a signing error.
    const MapPackage::Signer counting = [&](voveravu::ByteView message) {
        ++signings;
        return seventeenth.sign(message);
    };
    try {
        (void)full.countersigned(seventeenth.publicKey(), counting);
        ADD_FAILURE() << "a 17th signature was added";
    } catch (const MapPackageError& e) {
        EXPECT_EQ(e.message(),
                  "the map already carries 16 signatures of other keys, the most a map can hold");
    }
    // The message alone wouldn't show when the refusal came; a count of zero shows that the key
    // was never used.
    EXPECT_EQ(signings, 0);
}

// `fromFile` fills in each lump's size and digest in the map, and the set of lumps given must
// match the set the map names.
TEST(MapPackageFromFile, TheMapCommitsToEveryLumpBySizeAndDigest) {
    std::vector<MapIssue> warnings;
    const MapFile map = MapFile::read(mapNaming({"b.bin", "a.bin"}), warnings);
    // Gives "name size digest" for each lump as the finished package's map states it, with the
    // first 8 digest characters, or the error text if the sets don't match.
    const auto outcomeOf = [&](std::map<std::string, Bytes> lumps) {
        try {
            const MapPackage package = MapPackage::fromFile(map, std::move(lumps));
            std::string out;
            for (const auto& lump : package.file().file.world.lumps)
                out += lump.name + " " + std::to_string(lump.bytes) + " " + lump.sha256.substr(0, 8) + "; ";
            return out;
        } catch (const MapDecodeError& e) {
            return std::string(e.what());
        }
    };
    // The lines follow the map's order, b.bin before a.bin, not name order. The map came in
    // claiming 0 bytes and no digest for both; b.bin now has size 1 and the digest of "b", and
    // a.bin the digest of empty data.
    EXPECT_EQ(outcomeOf({{"a.bin", {}}, {"b.bin", {'b'}}}), "b.bin 1 3e23e816; a.bin 0 e3b0c442; ");
    // Both 0.bin and c.bin are unnamed; the message reports 0.bin, the first by name.
    EXPECT_EQ(outcomeOf({{"a.bin", {}}, {"b.bin", {}}, {"c.bin", {}}, {"0.bin", {}}}),
              R"(world.lumps: the lump "0.bin" isn't named in world.lumps)");
    // For missing data the message points into the map by position: b.bin is element 0 of
    // world.lumps.
    EXPECT_EQ(outcomeOf({{"a.bin", {}}}), R"(world.lumps[0]: no data given for the lump "b.bin")");
    // The identifier covers the lumps through map.json.
    EXPECT_NE(MapPackage::fromFile(map, {{"a.bin", {1}}, {"b.bin", {}}}).contentID(),
              MapPackage::fromFile(map, {{"a.bin", {2}}, {"b.bin", {}}}).contentID());
    const MapPackage package = MapPackage::fromFile(map, {{"a.bin", {1}}, {"b.bin", {}}});
    // The stored text is the canonical form of the map with sizes and digests filled in, so
    // reading it and writing it again doesn't change the identifier.
    EXPECT_EQ(package.mapJSON, package.file().file.canonicalData());
    EXPECT_TRUE(package.signatures.empty());
}
