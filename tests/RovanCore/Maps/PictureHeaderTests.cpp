/*
 * Checks the width and height that PictureHeader::size reads from JPEG and PNG bytes, and that it
 * gives nullopt where no size can be had. The first tests build their streams by hand: segments()
 * lays down marker segments, jpeg() puts a start, a scan and an end round them, and each result is
 * compared with a known size. The last test has outside programs write real files into a temporary
 * folder and takes the answers of identify and Pillow as the reference. It skips itself when one
 * of those programs is absent.
 */
#include "RovanCore/Maps/PictureHeader.hpp"

#include "tests/Common/Subprocess.hpp"
#include "tests/Common/TempDir.hpp"
#include "tests/RovanCore/Maps/JPEGTestSupport.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace rovancore;
using voveravu::Bytes;
namespace fs = std::filesystem;

namespace {

using Size = std::optional<std::pair<std::int64_t, std::int64_t>>;

using rovantest::jpegSegment;
using rovantest::paddingTo;
// Takes width, then height, though the frame itself stores the height first.
const auto frameBody = rovantest::jpegFrameBody;

// A body that, read as a frame, would say 7777 × 9999.
const Bytes decoy = frameBody(7777, 9999);

// SOI, the given middle, then a scan and the end, so the walk always has room to go on.
Bytes jpeg(const Bytes& middle) {
    Bytes out{0xFF, 0xD8};
    out.insert(out.end(), middle.begin(), middle.end());
    // A scan header for one component: count 1, component 1, tables 0, coefficients 0 to 63, no
    // approximation. Reaching it tells the walk that no frame came before the picture data.
    jpegSegment(out, 0xDA, {1, 1, 0, 0, 63, 0});
    // Two bytes of picture data, then the end marker.
    out.insert(out.end(), {0x12, 0x34, 0xFF, 0xD9});
    return out;
}

// Segments come out in the order listed, which matters because the cases depend on what stands
// before the frame.
Bytes segments(std::initializer_list<std::pair<std::uint8_t, Bytes>> list) {
    Bytes out;
    for (const auto& [marker, body] : list)
        jpegSegment(out, marker, body);
    return out;
}

Bytes readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that can't be opened reads as empty, which then shows up as a missing size in the
    // caller.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    // The stream is flushed and closed as the function returns, so a program started afterwards
    // sees the whole file.
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

TEST(PictureHeader, JPEGMarkerWalk) {
    const Size size300x200 = std::pair<std::int64_t, std::int64_t>{300, 200};
    struct Case {
        const char* what;
        Bytes data;
        Size expected;
    };
    // The decoy sits in C4, C8 and CC, which share the C0 to CF range with the frame markers; a
    // walk that took one for a frame would answer 7777 × 9999. Frames written out as plain bytes
    // read 0, 11 for the length, 8 for the precision, 0, 200 for the height and 1, 44 for the
    // width, which is 1 × 256 + 44 = 300.
    const std::vector<Case> cases{
        {"baseline frame after an APP segment and Huffman tables",
         jpeg(segments({{0xE0, Bytes(14, 0)}, {0xC4, decoy}, {0xC0, frameBody(300, 200)}})), size300x200},
        {"progressive frame", jpeg(segments({{0xE1, Bytes(3, 0)}, {0xC2, frameBody(300, 200)}})),
         size300x200},
        {"arithmetic frame (C9)", jpeg(segments({{0xC9, frameBody(300, 200)}})), size300x200},
        {"lossless frame (CF)", jpeg(segments({{0xCF, frameBody(300, 200)}})), size300x200},
        {"C8 and CC are no frames",
         jpeg(segments({{0xC8, decoy}, {0xCC, decoy}, {0xC1, frameBody(300, 200)}})), size300x200},
        {"fill bytes and stand-alone markers are stepped over",
         [] {
             // Two fill bytes before FF 01, then the first and last restart markers, D0 and D7.
             // None of these markers has a length field, so a walk that read one after them would
             // lose its place before the frame.
             Bytes middle{0xFF, 0xFF, 0xFF, 0x01, 0xFF, 0xD0, 0xFF, 0xD7};
             const Bytes frame = segments({{0xC0, frameBody(300, 200)}});
             middle.insert(middle.end(), frame.begin(), frame.end());
             return jpeg(middle);
         }(),
         size300x200},
        {"largest sides", jpeg(segments({{0xC0, frameBody(65535, 65535)}})),
         std::pair<std::int64_t, std::int64_t>{65535, 65535}},
        {"scan before any frame", jpeg(segments({{0xE0, Bytes(14, 0)}})), std::nullopt},
        {"end before any frame",
         [] {
             // The end marker follows SOI directly. The sound frame after it must not be found.
             Bytes out{0xFF, 0xD8, 0xFF, 0xD9};
             jpegSegment(out, 0xC0, frameBody(300, 200));
             return out;
         }(),
         std::nullopt},
        {"zero width", jpeg(segments({{0xC0, frameBody(0, 200)}})), std::nullopt},
        {"zero height", jpeg(segments({{0xC0, frameBody(300, 0)}})), std::nullopt},
        {"length below 2", jpeg(Bytes{0xFF, 0xE0, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 0}), std::nullopt},
        {"no marker where one is due", jpeg(Bytes{0x00, 0xFF, 0xC0, 0, 11, 8, 0, 200, 1, 44, 1, 1, 0x11, 0}),
         std::nullopt},
        {"segment runs past the end",
         [] {
             Bytes out{0xFF, 0xD8};
             jpegSegment(out, 0xE0, Bytes(4, 0));
             // Index 5 is the low byte of the length, after two bytes of SOI, two of marker and
             // the high byte. It held 6, for itself and four body bytes, and now claims 200 in a
             // buffer of ten bytes.
             out[5] = 200;
             return out;
         }(),
         std::nullopt},
        {"no start of image", Bytes{0xFF, 0xD9, 0xFF, 0xC0, 0, 11, 8, 0, 200, 1, 44, 1, 1, 0x11, 0},
         std::nullopt},
        {"four bytes", Bytes{0xFF, 0xD8, 0xFF, 0xC0}, std::nullopt},
        {"frame cut short of ten bytes", Bytes{0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 0, 200, 1}, std::nullopt},
        {"empty", Bytes{}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PictureHeader::size(c.data), c.expected) << c.what;
}

TEST(PictureHeader, LooksOnlyAtTheFirstMebibyte) {
    // The walk needs the frame's ten bytes within the window: ending on its last byte is in,
    // one byte further is out, however much follows.
    const std::size_t window = PictureHeader::jpegWindow;
    // At window - 10 the ten bytes fill indices window - 10 to window - 1. At window - 9 the tenth
    // falls on index window, the first one outside.
    for (const std::size_t frameAt : {window - 10, window - 9, window + 100}) {
        // The padding has to leave room for the two SOI bytes that jpeg() puts in front; the two
        // asserts below confirm that the frame's marker really lands on frameAt.
        Bytes middle = paddingTo(frameAt);
        const Bytes frame = segments({{0xC0, frameBody(640, 480)}});
        middle.insert(middle.end(), frame.begin(), frame.end());
        const Bytes data = jpeg(middle);
        ASSERT_EQ(data[frameAt], 0xFF);
        ASSERT_EQ(data[frameAt + 1], 0xC0);
        // The left arm is spelt as a Size because a bare pair and nullopt have no common type.
        const Size expected =
            frameAt + 10 <= window ? Size{std::pair<std::int64_t, std::int64_t>{640, 480}} : std::nullopt;
        EXPECT_EQ(PictureHeader::size(data), expected) << frameAt;
    }
}

TEST(PictureHeader, PNGFirst) {
    // A PNG is measured by its header even when its bytes would also walk as a JPEG.
    const Bytes png{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D,
                    0x49, 0x48, 0x44, 0x52, 0,    0,    0x01, 0x2C, 0,    0,    0,    0xC8};
    // The width is the four bytes at offset 16, 0x012C = 300, and the height the four after it,
    // 0xC8 = 200. The data stops right there, so nothing past the height may be needed.
    EXPECT_EQ(PictureHeader::size(png), (std::pair<std::int64_t, std::int64_t>{300, 200}));
    Bytes broken = png;
    // With its signature damaged the data is no PNG, and it doesn't start with FF D8 either.
    broken[1] = 'Q';
    EXPECT_EQ(PictureHeader::size(broken), std::nullopt);
}

// Sizes against ImageMagick's identify and Pillow on files that cjpeg and ImageMagick write:
// baseline, progressive and arithmetic coding, restart markers, EXIF and ICC segments before the
// frame, and a PNG. One file has over a mebibyte of segments before its frame, which both tools
// still read and the walk leaves alone.
TEST(PictureHeader, AgreesWithIdentifyAndPillow) {
    for (const char* program :
         {"/usr/bin/cjpeg", "/usr/bin/convert", "/usr/bin/identify", "/usr/bin/python3"})
        if (!rovantest::hasProgram(program))
            GTEST_SKIP() << program << " is not installed (tools/test-packages.txt lists it)";
    if (!rovantest::runWithInput("/usr/bin/python3 -c 'import PIL.Image, PIL.ImageCms'", ""))
        GTEST_SKIP() << "Pillow is not installed (tools/test-packages.txt lists python3-pil)";
    rovantest::TempDir dir;
    const std::string d = dir.path.string() + "/";
    // EXPECT rather than ASSERT, since ASSERT returns void and can't stand in a lambda that
    // returns a string. After a failed command the test goes on with "".
    const auto run = [](const std::string& command) {
        const auto out = rovantest::runWithInput(command, "");
        EXPECT_TRUE(out) << command;
        return out.value_or("");
    };
    run("/usr/bin/convert -size 333x177 gradient:red-blue " + d + "a.ppm");
    run("/usr/bin/convert -size 64x2000 plasma:fractal -seed 7 " + d + "tall.ppm");
    run("/usr/bin/cjpeg -baseline -outfile " + d + "baseline.jpg " + d + "a.ppm");
    run("/usr/bin/cjpeg -progressive -outfile " + d + "progressive.jpg " + d + "a.ppm");
    run("/usr/bin/cjpeg -arithmetic -outfile " + d + "arithmetic.jpg " + d + "a.ppm");
    // In greyscale a row of blocks is 8 pixels high, so 2000 pixels make 250 rows, with a restart
    // marker between one row and the next.
    run("/usr/bin/cjpeg -restart 1 -grayscale -outfile " + d + "restart.jpg " + d + "tall.ppm");
    // Pillow writes EXIF (APP1) and an sRGB profile (APP2); ImageMagick keeps both when it
    // resizes, and adds its own segments.
    run("/usr/bin/python3 -c \"import sys, PIL.Image, PIL.ImageCms\n"
        "im = PIL.Image.new('RGB', (90, 60), (200, 30, 30))\n"
        "exif = PIL.Image.Exif(); exif[0x010F] = 'Rovan'; exif[0x0110] = 'x' * 3000\n"
        "icc = PIL.ImageCms.ImageCmsProfile(PIL.ImageCms.createProfile('sRGB')).tobytes()\n"
        "im.save(sys.argv[1], exif=exif.tobytes(), icc_profile=icc)\" " +
        d + "tagged.jpg");
    // The exclamation mark forces the exact size whatever the proportions, and the single quotes
    // keep it from the shell.
    run("/usr/bin/convert " + d + "tagged.jpg -resize '517x211!' " + d + "magick.jpg");
    run("/usr/bin/convert " + d + "tagged.jpg -resize '40x1999!' -interlace Plane " + d +
        "magick-progressive.jpg");
    run("/usr/bin/convert -size 41x23 xc:green " + d + "plain.png");

    const std::vector<std::string> files{
        "baseline.jpg", "progressive.jpg", "arithmetic.jpg",         "restart.jpg",
        "tagged.jpg",   "magick.jpg",      "magick-progressive.jpg", "plain.png"};
    for (const std::string& name : files) {
        const Bytes data = readFile(dir.path / name);
        const Size size = PictureHeader::size(data);
        ASSERT_TRUE(size) << name;
        // Both tools are asked for the form "333 177" without a line break, so the strings can be
        // compared whole.
        const std::string ours = std::to_string(size->first) + " " + std::to_string(size->second);
        EXPECT_EQ(run("/usr/bin/identify -format '%w %h' " + d + name), ours) << name;
        EXPECT_EQ(run("/usr/bin/python3 -c 'import sys, PIL.Image; print(*PIL.Image.open(sys.argv[1]).size, "
                      "end=\"\")' " +
                      d + name),
                  ours)
            << name;
    }
    // The same picture with 1.1 MiB of comment segments after SOI.
    Bytes far{0xFF, 0xD8};
    // A body of 65,533 bytes plus the two length bytes makes 65,535, the most a 16-bit length can
    // say. With its marker each segment takes 65,537 bytes, and 18 of them 1,179,666, past the
    // 1,048,576 of a mebibyte.
    for (int i = 0; i < 18; ++i)
        jpegSegment(far, 0xFE, Bytes(65'533, 'c'));
    const Bytes baseline = readFile(dir.path / "baseline.jpg");
    // Skips the baseline file's own SOI, since far already starts with one.
    far.insert(far.end(), baseline.begin() + 2, baseline.end());
    writeFile(dir.path / "far.jpg", far);
    EXPECT_EQ(run("/usr/bin/identify -format '%w %h' " + d + "far.jpg"), "333 177");
    EXPECT_EQ(PictureHeader::size(far), std::nullopt);
}
