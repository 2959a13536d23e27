// A map package's paths and kinds, and reading it from an archive and from a folder: what is kept,
// what is passed over, and every refusal with its message. Picture sizes are checked against
// pngcheck and ImageMagick.
#include "RovanCore/Maps/MapWad.hpp"

#include "tests/Common/FaultInjection.hpp"
#include "tests/Common/Subprocess.hpp"
#include "tests/Common/TempDir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

using namespace rovancore;
using voveravu::Bytes;
namespace fs = std::filesystem;

namespace {

using WadKind = MapWad::Kind;
using Level = MapWad::ModelLevel;

// Compared byte for byte, with the dash of "a–z" in UTF-8. pathProblem returns this text alone,
// while a refused read puts the path and a space before it.
const std::string notPartOfAMap =
    "isn't part of a map: a map holds map.json, theme.json, props.json, materials.json, cast.json, "
    "preview.png, signatures.json, heights.png, roadside.json, villages.json, life.json, structures.json, "
    "landmarks.json, city-kit.json, signs.json, viewpoints.json, chart.json, chart.png or chart.jpg, "
    "crowds.json, models/<name>.obj (and its .far.obj, .mid.obj, .distant.obj and .hi.obj), "
    "textures/<name>.png, skins/<name>.json, scenes/<name>.json and billboards/<name>.jpg or .png "
    "(names of a–z, 0–9, - and _)";
// Starts with the slash because the folder's path is put directly before it, as in ".git/ isn't a
// folder a map has".
const std::string notAMapFolder =
    "/ isn't a folder a map has (models/, textures/, skins/, scenes/ and billboards/)";

Bytes bytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// Makes the parent folders as needed and replaces what the file held. The stream is a temporary
// that closes at the end of the statement, so the bytes are written before the next line reads
// them.
void put(const fs::path& file, std::string_view text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// The message of a refused read, or "ok".
template <class Read> std::string outcome(Read&& read) {
    // Only MapWadError becomes text. Any other exception leaves the helper and fails the test, so
    // comparing the message checks the type of the error too.
    try {
        read();
        return "ok";
    } catch (const MapWadError& e) {
        return e.message();
    }
}

} // namespace

TEST(MapWad, KindsOfPaths) {
    // A path without a kind is one that a map can't hold.
    struct Case {
        std::string path;
        std::optional<WadKind> kind;
    };
    // Model, skin and scene names come without their ending, while textures and billboards keep
    // theirs. For "models/oak--route-1.far.obj" the level suffix comes off and the whole of
    // "oak--route-1" is the name; it isn't cut to its family here.
    const std::vector<Case> cases = {
        {"map.json", WadKind::of(WadKind::Case::map)},
        {"city-kit.json", WadKind::of(WadKind::Case::cityKit)},
        {"chart.png", WadKind::of(WadKind::Case::chartPicture)},
        {"chart.jpg", WadKind::of(WadKind::Case::chartPicture)},
        {"crowds.json", WadKind::of(WadKind::Case::crowds)},
        {"signatures.json", WadKind::of(WadKind::Case::signatures)},
        {"models/oak.obj", WadKind::model("oak", Level::near)},
        {"models/oak.far.obj", WadKind::model("oak", Level::far)},
        {"models/oak.mid.obj", WadKind::model("oak", Level::mid)},
        {"models/oak.distant.obj", WadKind::model("oak", Level::distant)},
        {"models/oak.hi.obj", WadKind::model("oak", Level::hi)},
        {"models/oak--route-1.far.obj", WadKind::model("oak--route-1", Level::far)},
        {"textures/bark.png", WadKind::texture("bark.png")},
        {"skins/red.json", WadKind::skin("red")},
        {"scenes/fair.json", WadKind::scene("fair")},
        {"billboards/sign.jpg", WadKind::billboard("sign.jpg")},
        {"billboards/sign.png", WadKind::billboard("sign.png")},
        {"Map.json", std::nullopt},
        {"models/.far.obj", std::nullopt}, // empty name
        {"models/oak.x.obj", std::nullopt},
        {"models/sub/oak.obj", std::nullopt},
        {"models/oak.far.hi.obj", std::nullopt}, // only one level suffix
        {"textures/oak.jpg", std::nullopt},
        {"skins/red.png", std::nullopt},
        {"billboards/sign.gif", std::nullopt},
        {"/map.json", std::nullopt},
        {"models//oak.obj", std::nullopt},
        {"tools/map.json", std::nullopt},
        {"notes.txt", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MapWad::kind(c.path), c.kind) << c.path;
        // Keeps the two functions in step: a path has a problem exactly when it has no kind.
        EXPECT_EQ(MapWad::pathProblem(c.path).has_value(), !c.kind) << c.path;
    }
    // The same name in a different case is a different kind, and the level of a model counts in
    // its hash.
    EXPECT_NE(WadKind::texture("a.png"), WadKind::billboard("a.png"));
    EXPECT_NE(WadKind::model("oak", Level::near).hash(), WadKind::model("oak", Level::far).hash());
    // Each level must come back from its raw value. The dot belongs to a suffix, so "far" without
    // it is no level.
    for (const auto level : MapWad::allModelLevels)
        EXPECT_EQ(MapWad::modelLevel(MapWad::rawValue(level)), level);
    EXPECT_EQ(MapWad::modelLevel(".low"), std::nullopt);
    EXPECT_EQ(MapWad::modelLevel("far"), std::nullopt);
}

TEST(MapWad, ProblemsNamesFamiliesAndSkipping) {
    // The hint about lower case is given only when the lowered path would be part of a map.
    // Notes.txt lowers to notes.txt, which still isn't, so it gets the full list instead.
    EXPECT_EQ(MapWad::pathProblem("Map.json"), "names are lower case: map.json");
    // The literal for the Kelvin sign below is split in two because the e of "ey" is a hex digit,
    // and the compiler would otherwise read it as part of the escape \xAA.
    EXPECT_EQ(MapWad::pathProblem("models/Oak.obj"), "names are lower case: models/oak.obj");
    // The Kelvin sign lower-cases to a plain k.
    EXPECT_EQ(MapWad::pathProblem("models/\xE2\x84\xAA"
                                  "ey.obj"),
              "names are lower case: models/key.obj");
    EXPECT_EQ(MapWad::pathProblem("Notes.txt"), notPartOfAMap);
    EXPECT_EQ(MapWad::pathProblem("textures/Oak.jpg"), notPartOfAMap);

    EXPECT_TRUE(MapWad::isName("oak-2_b"));
    // 64 characters is the longest name; the list below has the one of 65 that is refused, along
    // with names that start with a dash or an underscore.
    EXPECT_TRUE(MapWad::isName(std::string(64, 'a')));
    for (const std::string& name :
         std::vector<std::string>{"-oak", "_oak", "Oak", "oak tree", "", std::string(65, 'a')})
        EXPECT_FALSE(MapWad::isName(name)) << name;

    EXPECT_EQ(MapWad::family("oak--route-1"), "oak");
    EXPECT_EQ(MapWad::family("oak"), "oak");
    // The cut is at the first double dash, so "a--b--c" gives "a" and not "a--b".
    EXPECT_EQ(MapWad::family("a--b--c"), "a");

    // The tools and __MACOSX folders are passed over with what is in them, and .DS_Store inside a
    // map's folder as well as at the top.
    for (const std::string path : {"tools", "tools/notes.txt", "preview-map.png", "preview-profile.png",
                                   "__MACOSX", "__MACOSX/x", ".DS_Store", "models/.DS_Store"})
        EXPECT_TRUE(MapWad::isSkipped(path)) << path;
    // Near misses: a name that merely starts with "tools" isn't that folder, and neither is one
    // called tools further down.
    for (const std::string path : {"toolsx", "tools.json", "models/tools", "preview.png", "map.json"})
        EXPECT_FALSE(MapWad::isSkipped(path)) << path;
}

TEST(MapWad, DecodesAnArchive) {
    // All entries share the top folder pack/. It has to come off before the paths are judged, or
    // pack/tools/notes.txt wouldn't be recognised as something to pass over.
    const MapZip::Files inFolder{{"pack/map.json", bytes("{}")},
                                 {"pack/models/oak.far.obj", bytes("o far")},
                                 {"pack/tools/notes.txt", bytes("notes")},
                                 {"pack/preview-map.png", bytes("png")},
                                 {"pack/__MACOSX/x", bytes("x")}};
    const MapWad wad = MapWad::decode(MapZip::write(inFolder));
    EXPECT_EQ(wad.files, (MapZip::Files{{"map.json", bytes("{}")}, {"models/oak.far.obj", bytes("o far")}}));
    // Packing the result and decoding it again must give an equal package.
    EXPECT_EQ(MapWad::decode(wad.zipped()), wad);

    EXPECT_EQ(outcome([] {
                  MapWad::decode(MapZip::write(MapZip::Files{{"map.json", {}}, {"notes.txt", {}}}));
              }),
              "notes.txt " + notPartOfAMap);
    // Of several bad paths the first in byte order is named, whatever the archive's order.
    const std::vector<MapZip::FileView> views{
        {"z.txt", {}}, {"b.txt", {}}, {"a/b/c.txt", {}}, {"map.json", {}}};
    // The vector is written in the order given, with z.txt first, so naming a/b/c.txt shows that
    // the reader doesn't simply stop at the first bad entry it meets.
    EXPECT_EQ(outcome([&] { MapWad::decode(MapZip::write(views)); }), "a/b/c.txt " + notPartOfAMap);
}

TEST(MapWad, ArchiveRefusalsBecomeMapWadErrors) {
    MapWadLimits few;
    // One file is allowed and the archive has two, so the refusal comes from MapZip.
    few.zip.files = 1;
    const MapZip::Files two{{"map.json", bytes("{}")}, {"theme.json", bytes("{}")}};
    std::string expected;
    try {
        // The expected text is taken from MapZip itself, so the test asks for the same message
        // under another type and needn't know its wording.
        MapZip::read(MapZip::write(two), few.zip);
    } catch (const MapZip::ZipError& e) {
        expected = e.message();
    }
    // Stays empty if MapZip accepts the archive, in which case the comparison below would prove
    // nothing.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(outcome([&] { MapWad::decode(MapZip::write(two), few); }), expected);
}

TEST(MapWad, ReadsAFolderWithoutItsClutter) {
    rovantest::TempDir dir;
    put(dir.path / "map.json", "{\"format\":2}");
    put(dir.path / "models/oak.obj", "o oak");
    put(dir.path / "textures/bark.png", "png");
    put(dir.path / "tools/anything", "notes");
    // An unknown folder is refused elsewhere, but inside tools/ even a nested one is passed over.
    put(dir.path / "tools/sub/deeper", "more");
    put(dir.path / ".DS_Store", "clutter");
    put(dir.path / "models/.DS_Store", "clutter");
    put(dir.path / "preview-map.png", "tool picture");
    const MapZip::Files expected{{"map.json", bytes("{\"format\":2}")},
                                 {"models/oak.obj", bytes("o oak")},
                                 {"textures/bark.png", bytes("png")}};
    EXPECT_EQ(MapWad::readFolder(dir.path).files, expected);
    // read takes a folder as well as an archive and must give the same files for it.
    EXPECT_EQ(MapWad::read(dir.path).files, expected);
    // The folder itself may be reached through a link.
    rovantest::TempDir other;
    // Only the path the caller gives may be a link; links met inside the folder are refused, as
    // the next test shows.
    fs::create_directory_symlink(dir.path, other.path / "link");
    EXPECT_EQ(MapWad::readFolder(other.path / "link").files, expected);
}

TEST(MapWad, FolderRefusals) {
    // make adds one fault to a folder that already holds map.json and an empty models/.
    struct Case {
        std::string why;
        std::function<void(const fs::path&)> make;
        std::string message;
    };
    // The links are refused wherever they lead: to a file of the same map, to one of its folders
    // or to a path outside. The pipe has no writer, so a plain open for reading would wait without
    // end; its type has to be checked first.
    const std::vector<Case> cases = {
        {"a .git folder", [](const fs::path& d) { put(d / ".git/HEAD", "ref"); }, ".git" + notAMapFolder},
        {"a folder in models", [](const fs::path& d) { put(d / "models/sub/oak.obj", "o"); },
         "models/sub" + notAMapFolder},
        {"a file link", [](const fs::path& d) { fs::create_symlink(d / "map.json", d / "theme.json"); },
         "theme.json is a link, which isn't allowed"},
        {"a folder link", [](const fs::path& d) { fs::create_directory_symlink(d / "models", d / "scenes"); },
         "scenes is a link, which isn't allowed"},
        {"a dangling link in models",
         [](const fs::path& d) { fs::create_symlink("/etc/passwd", d / "models/pw.obj"); },
         "models/pw.obj is a link, which isn't allowed"},
        {"a pipe", [](const fs::path& d) { ::mkfifo((d / "props.json").c_str(), 0600); },
         "props.json isn't an ordinary file"},
        {"a stray file", [](const fs::path& d) { put(d / "notes.txt", "n"); }, "notes.txt " + notPartOfAMap},
        {"an upper-case name", [](const fs::path& d) { put(d / "models/Oak.obj", "o"); },
         "models/Oak.obj names are lower case: models/oak.obj"},
        {"the first fault in byte order",
         [](const fs::path& d) {
             // Made in an order other than the one they are judged in: a.txt sorts before
             // models/z.txt, and that before z.txt.
             put(d / "z.txt", "z");
             put(d / "a.txt", "a");
             put(d / "models/z.txt", "z");
         },
         "a.txt " + notPartOfAMap},
        {"a map.json over its limit", [](const fs::path& d) { put(d / "map.json", std::string(101, ' ')); },
         "map.json is 101 bytes; it can be at most 100"},
        {"a file over its limit", [](const fs::path& d) { put(d / "models/big.obj", std::string(201, 'o')); },
         "models/big.obj is 201 bytes; it can be at most 200"},
        {"too many bytes in all",
         [](const fs::path& d) {
             // Each file is exactly at its own limit of 200, which is allowed. It is the sum with
             // the 2 bytes of map.json, 402, that passes 300.
             put(d / "models/a.obj", std::string(200, 'o'));
             put(d / "models/b.obj", std::string(200, 'o'));
         },
         "the map's files add up to more than 300 bytes"},
        {"too many things",
         [](const fs::path& d) {
             // With map.json and models/ these 31 make 33 things against a limit of 32. None of
             // the names belongs in a map either, so the message shows that the count is what
             // refuses the folder.
             for (int i = 0; i < 31; ++i)
                 put(d / ("x" + std::to_string(i)), "");
         },
         "the folder has more than 32 things in it"},
    };
    // Small limits let the cases reach them with a few hundred bytes. Each size case goes past its
    // limit while keeping within the ones that would be reported in its place.
    MapWadLimits limits;
    limits.zip.mapJSONBytes = 100;
    limits.zip.entryBytes = 200;
    limits.zip.totalRawBytes = 300;
    limits.zip.records = 32;
    for (const auto& c : cases) {
        rovantest::TempDir dir;
        put(dir.path / "map.json", "{}");
        // Needed before the cases run, because create_symlink doesn't make the parent folder of a
        // link.
        fs::create_directory(dir.path / "models");
        c.make(dir.path);
        EXPECT_EQ(outcome([&] { MapWad::readFolder(dir.path, limits); }), c.message) << c.why;
    }
    rovantest::TempDir dir;
    put(dir.path / "map.json", "{}");
    // When the folder itself is at fault the message has the full path given; faults inside it are
    // named by their path within the map.
    EXPECT_EQ(outcome([&] { MapWad::readFolder(dir.path / "map.json"); }),
              (dir.path / "map.json").string() + " isn't a folder");
    EXPECT_EQ(outcome([&] { MapWad::readFolder(dir.path / "gone"); }),
              (dir.path / "gone").string() + " isn't a folder");
}

TEST(MapWad, FolderFileCountLimit) {
    rovantest::TempDir dir;
    put(dir.path / "map.json", "{}");
    // 511 models and map.json make 512 files, exactly the most a map can have, and the texture
    // added afterwards is the 513th.
    for (int i = 1; i < 512; ++i)
        put(dir.path / "models" / ("m" + std::to_string(i) + ".obj"), "o");
    EXPECT_EQ(MapWad::readFolder(dir.path).files.size(), 512u);
    put(dir.path / "textures/one-more.png", "p");
    EXPECT_EQ(outcome([&] { MapWad::readFolder(dir.path); }), "the map has more than 512 files");
}

// The child half of the tests below: a folder read while listing a folder fails.
TEST(MapWadUnderFault, ChildReadsWhileListingFails) {
    // Both variables are set by the parent test. In an ordinary run they are missing and the test
    // skips, since nothing makes a listing fail there.
    const char* folder = std::getenv("ROVAN_FAULT_FOLDER");
    const char* expected = std::getenv("ROVAN_FAULT_MESSAGE");
    if (!folder || !expected) GTEST_SKIP() << "runs only as the child of the listing tests below";
    EXPECT_EQ(outcome([&] { MapWad::readFolder(folder); }), expected);
}

// A listing that fails fails the read: no package is made of the files met before it.
TEST(MapWadUnderFault, AnUnlistableFolderFailsTheRead) {
    rovantest::TempDir dir;
    put(dir.path / "map.json", "{}");
    put(dir.path / "models/oak.obj", "o");
    // The fault is written in strace's terms: "EIO" fails every matching call, and "EIO:when=3+"
    // the third and those after it. The first therefore stops at the root, named by its full path,
    // and the second at models, named within the map.
    struct Case {
        std::string fault;
        std::string message;
    };
    // The root is listed by the first two calls (its entries, then the end), models/ from the third.
    for (const Case& c :
         {Case{"EIO", dir.path.string() + " can't be read"}, Case{"EIO:when=3+", "models can't be read"}}) {
        // The child test is picked by its full name, so renaming it means changing this string as
        // well.
        const auto child = rovantest::runTestUnderFault(
            "MapWadUnderFault.ChildReadsWhileListingFails", "getdents64", c.fault,
            {"ROVAN_FAULT_FOLDER=" + dir.path.string(), "ROVAN_FAULT_MESSAGE=" + c.message});
        if (!child) GTEST_SKIP() << "strace is not installed (or the child did not end)";
        EXPECT_EQ(child->status, 0) << c.fault << child->output;
        // The status alone isn't enough: a test that skips also ends with 0, and googletest then
        // counts no passed test. This line shows that the child really ran its check.
        EXPECT_NE(child->output.find("[  PASSED  ] 1 test"), std::string::npos) << c.fault << child->output;
    }
}

TEST(MapWad, ReadsAnArchiveFileWithinItsSize) {
    rovantest::TempDir dir;
    MapWad wad;
    wad.files = {{"map.json", bytes("{}")}, {"scenes/fair.json", bytes("[]")}};
    wad.write(dir.path / "pack.rovanwad");
    EXPECT_EQ(MapWad::read(dir.path / "pack.rovanwad"), wad);
    fs::create_symlink(dir.path / "pack.rovanwad", dir.path / "link.rovanwad");
    EXPECT_EQ(MapWad::read(dir.path / "link.rovanwad"), wad); // the link the user named is followed

    // Refused from its size alone: the sparse file holds no data to read.
    const fs::path huge = dir.path / "huge.rovanwad";
    put(huge, "");
    // Growing the empty file sets its size without writing any data. 70,000,000 is above the
    // default limit of 67,108,864, which is 64 times 1024 times 1024.
    fs::resize_file(huge, 70'000'000);
    EXPECT_EQ(outcome([&] { MapWad::read(huge); }),
              "the file is 70,000,000 bytes; a map can be at most 67,108,864");
    ::mkfifo((dir.path / "pipe.rovanwad").c_str(), 0600);
    // As in a folder, the pipe has to be refused by its type, because opening it to read would
    // wait for a writer.
    EXPECT_EQ(outcome([&] { MapWad::read(dir.path / "pipe.rovanwad"); }),
              (dir.path / "pipe.rovanwad").string() + " isn't an ordinary file");
    // A missing archive gives the filesystem's own exception, whereas readFolder answers a missing
    // folder with a MapWadError.
    EXPECT_THROW(MapWad::read(dir.path / "gone.rovanwad"), fs::filesystem_error);
    // A file whose size says 0 but that holds more is read no further than one byte past the limit.
    MapWadLimits small;
    // The status text in /proc is longer than ten bytes although its size is given as 0, so the
    // size check lets it through and the limit is met only while reading.
    small.zip.fileBytes = 10;
    EXPECT_EQ(outcome([&] { MapWad::read("/proc/self/status", small); }),
              "/proc/self/status grew while it was read");
}

TEST(MapWad, WritesAFolderOfTheFilesWithKinds) {
    rovantest::TempDir dir;
    MapWad wad;
    // The files can hold a path without a kind, since setting them checks nothing; writeFolder is
    // what leaves notes.txt out.
    wad.files = {{"map.json", bytes("{}")},
                 {"notes.txt", bytes("left out")},
                 {"models/oak.far.obj", bytes("o")},
                 {"billboards/sign.jpg", bytes("jpg")}};
    // Neither new nor pack exists yet, so writeFolder has to make the parent folder too.
    wad.writeFolder(dir.path / "new" / "pack");
    EXPECT_FALSE(fs::exists(dir.path / "new/pack/notes.txt"));
    MapWad expected = wad;
    expected.files.erase("notes.txt");
    // readFolder refuses stray files, so a temporary file left behind by the writing would show
    // here as an error.
    EXPECT_EQ(MapWad::readFolder(dir.path / "new" / "pack"), expected);
    // Written again over itself, nothing is left behind but the files.
    wad.writeFolder(dir.path / "new" / "pack");
    EXPECT_EQ(MapWad::readFolder(dir.path / "new" / "pack"), expected);
}

TEST(PNGHeader, SizeAgreesWithPngcheckAndIdentify) {
    // The shortest input with a size in it, 24 bytes: the PNG signature takes 8, the length and
    // name of the IHDR chunk 8 more, then width and height 4 each, highest byte first. The width
    // 0, 0, 2, 0 is 2 times 256, or 512.
    std::vector<std::uint8_t> header = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A,
                                        0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
                                        0,    0,    2,    0,    0,    0,    1,    0};
    EXPECT_EQ(PNGHeader::size(header), (std::pair<std::int64_t, std::int64_t>{512, 256}));
    // Puts another width into a copy of the header at bytes 16 to 19, highest byte first:
    // 1,048,575 becomes 00 0F FF FF.
    const auto withWidth = [&](std::uint32_t w) {
        auto h = header;
        for (int i = 0; i < 4; ++i)
            h[16 + i] = static_cast<std::uint8_t>(w >> (24 - 8 * i));
        return PNGHeader::size(h);
    };
    // Widths from 1 to 1,048,575 are taken. Zero, 1,048,576 and a value with the top bit set,
    // which would be negative as a signed 32-bit number, give no size.
    EXPECT_EQ(withWidth(0), std::nullopt);
    EXPECT_EQ(withWidth(1'048'576), std::nullopt);
    EXPECT_EQ(withWidth(1'048'575)->first, 1'048'575);
    EXPECT_EQ(withWidth(0x80000000), std::nullopt);
    // One byte short of the end of the height, so there is no size to read.
    EXPECT_EQ(PNGHeader::size(std::span(header).first(23)), std::nullopt);
    auto jpeg = header;
    // Only the first two bytes change, to those a JPEG starts with. The size fields are still in
    // place, so it is the signature check that has to refuse it.
    jpeg[0] = 0xFF;
    jpeg[1] = 0xD8;
    EXPECT_EQ(PNGHeader::size(jpeg), std::nullopt);
    auto notIHDR = header;
    // Byte 12 is the first letter of the chunk's name, and the match is by exact case.
    notIHDR[12] = 'i';
    EXPECT_EQ(PNGHeader::size(notIHDR), std::nullopt);

    // The checks above need no tools, so they have run by the time this skips.
    if (!rovantest::hasProgram("/usr/bin/pngcheck") || !rovantest::hasProgram("/usr/bin/convert"))
        GTEST_SKIP() << "pngcheck or ImageMagick is not installed (tools/test-packages.txt lists them)";
    rovantest::TempDir dir;
    struct Picture {
        int width;
        int height;
        std::string type;
    };
    // The width 3000 is 0x0BB8 and needs two bytes that aren't zero, while the height 7 needs one;
    // mixing them up or reading them in the wrong order would show.
    for (const Picture& p : std::vector<Picture>{{512, 256, "gray"}, {1, 1, "rgba"}, {3000, 7, "rgb"}}) {
        const fs::path file = dir.path / (std::to_string(p.width) + "x" + std::to_string(p.height) + ".png");
        const std::string made = "/usr/bin/convert -size " + std::to_string(p.width) + "x" +
                                 std::to_string(p.height) + " -type " +
                                 (p.type == "gray"   ? "Grayscale"
                                  : p.type == "rgba" ? "TrueColorAlpha"
                                                     : "TrueColor") +
                                 " xc:gray40 png:" + file.string();
        ASSERT_TRUE(rovantest::runWithInput(made, "")) << made;
        std::ifstream in(file, std::ios::binary);
        // Reads the raw bytes through the stream's buffer; a formatted read would skip those that
        // look like white space.
        const Bytes png{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const auto size = PNGHeader::size(png);
        ASSERT_TRUE(size) << file;

        // pngcheck -v: "chunk IHDR at offset 0x0000c, length 13\n    512 x 256 image, ..."
        const auto checked = rovantest::runWithInput("/usr/bin/pngcheck -v " + file.string(), "");
        ASSERT_TRUE(checked);
        std::smatch m;
        // The first match is the line about the picture, and its two groups are width and height.
        ASSERT_TRUE(std::regex_search(*checked, m, std::regex(R"((\d+) x (\d+) image)"))) << *checked;
        EXPECT_EQ(std::stoll(m[1]), size->first);
        EXPECT_EQ(std::stoll(m[2]), size->second);
        const auto identified =
            rovantest::runWithInput("/usr/bin/identify -format '%w %h' " + file.string(), "");
        ASSERT_TRUE(identified);
        // The format ends without a newline, so the output is compared as it is.
        EXPECT_EQ(*identified, std::to_string(size->first) + " " + std::to_string(size->second));
    }
}
