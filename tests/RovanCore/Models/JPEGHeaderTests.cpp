// A chart picture's JPEG size: the marker walk on hand-made files (fill bytes, markers without a
// length, frames other than C0 and C1, broken lengths, the mebibyte edge), and the sizes against
// ImageMagick's identify and Pillow on files that cjpeg writes and that we patch.
#include "RovanCore/Models/JPEGHeader.hpp"

#include "tests/Common/FileText.hpp"
#include "tests/Common/Subprocess.hpp"
#include "tests/Common/TempDir.hpp"
#include "tests/RovanCore/Maps/JPEGTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

using namespace rovancore;
using rovantest::jpegFrameBody;
using rovantest::jpegSegment;
using voveravu::Bytes;

namespace {

using Size = std::optional<std::pair<std::int64_t, std::int64_t>>;

constexpr std::size_t mebibyte = JPEGHeader::looked;

// SOI, the middle, then a scan and the end.
Bytes jpeg(const Bytes& middle) {
    Bytes out{0xFF, 0xD8};
    out.insert(out.end(), middle.begin(), middle.end());
    jpegSegment(out, 0xDA, {1, 1, 0, 0, 63, 0});
    out.insert(out.end(), {0x12, 0x34, 0xFF, 0xD9});
    return out;
}

Bytes frame(std::uint8_t marker, std::uint16_t width, std::uint16_t height) {
    Bytes out;
    jpegSegment(out, marker, jpegFrameBody(width, height));
    return out;
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A file whose frame marker (FF C0) stands at offset `at`.
Bytes frameAt(std::size_t at) {
    return jpeg(rovantest::paddingTo(at) + frame(0xC0, 640, 480));
}

// The size as the walk gives it from exactly `count` bytes on the heap, so that AddressSanitizer
// sees any read past them.
Size sizeOfFirst(const Bytes& file, std::size_t count) {
    const auto copy = std::make_unique<std::uint8_t[]>(count);
    std::copy_n(file.begin(), count, copy.get());
    return JPEGHeader::size({copy.get(), count});
}

std::string text(const Size& size) {
    return size ? std::to_string(size->first) + " " + std::to_string(size->second) : "none";
}

} // namespace

TEST(JPEGHeader, MarkerWalk) {
    struct Case {
        const char* what;
        Bytes data;
        std::string size;
    };
    const std::vector<Case> cases{
        {"baseline frame", jpeg(frame(0xC0, 300, 200)), "300 200"},
        {"extended sequential frame", jpeg(frame(0xC1, 300, 200)), "300 200"},
        {"progressive frame, then the scan", jpeg(frame(0xC2, 300, 200)), "none"},
        {"lossless frame, then the scan", jpeg(frame(0xC3, 300, 200)), "none"},
        {"arithmetic frame, then the scan", jpeg(frame(0xC9, 300, 200)), "none"},
        {"fill bytes before the frame", jpeg(Bytes{0xFF, 0xFF, 0xFF} + frame(0xC0, 300, 200)), "300 200"},
        {"markers without a length", jpeg(Bytes{0xFF, 0xD0, 0xFF, 0xD7, 0xFF, 0x01} + frame(0xC0, 30, 20)),
         "30 20"},
        {"a segment before the frame", jpeg(Bytes{0xFF, 0xE0, 0, 4, 'J', 'F'} + frame(0xC1, 1, 65535)),
         "1 65535"},
        {"a height of 0", jpeg(frame(0xC0, 300, 0)), "none"},
        {"a width of 0", jpeg(frame(0xC0, 0, 200)), "none"},
        {"a length below 2", jpeg(Bytes{0xFF, 0xE0, 0, 1} + frame(0xC0, 300, 200)), "none"},
        {"the end of the picture first", jpeg(Bytes{0xFF, 0xD9} + frame(0xC0, 300, 200)), "none"},
        {"no marker where one belongs", jpeg(Bytes{0x00} + frame(0xC0, 300, 200)), "none"},
        {"four bytes", {0xFF, 0xD8, 0xFF, 0xC0}, "none"},
        {"no start of image", {0xFF, 0xD9, 0xFF, 0xC0, 0, 17, 8, 0, 1, 0, 1}, "none"},
        {"a frame header cut short", {0xFF, 0xD8, 0xFF, 0xC0, 0, 17, 8, 0, 1, 0}, "none"},
        {"a frame header of exactly nine bytes", {0xFF, 0xD8, 0xFF, 0xC0, 0, 17, 8, 0, 1, 0, 1}, "1 1"},
        {"a length that runs past the end", jpeg(Bytes{0xFF, 0xE0, 0xFF, 0xFF}), "none"},
        {"nothing after the start of image", {0xFF, 0xD8, 0xFF, 0xFF, 0xFF}, "none"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(sizeOfFirst(c.data, c.data.size())), c.size) << c.what;
}

// Segments are looked for in the first mebibyte; a frame header that begins there is read whole
// from the file even where it runs past that edge, and never past the bytes given.
TEST(JPEGHeader, MebibyteEdge) {
    struct Case {
        std::size_t at; // the frame marker's offset
        std::string whole;
        std::string firstMebibyte; // the same file cut at the edge
    };
    const std::vector<Case> cases{
        {mebibyte - 9, "640 480", "640 480"}, // the header's last byte is the edge's last
        {mebibyte - 8, "640 480", "none"},    {mebibyte - 6, "640 480", "none"},
        {mebibyte - 4, "640 480", "none"}, // the length's last byte is the edge's last
        {mebibyte - 3, "none", "none"},       {mebibyte, "none", "none"},
        {mebibyte + 100, "none", "none"},
    };
    for (const Case& c : cases) {
        const Bytes file = frameAt(c.at);
        ASSERT_EQ(file[c.at + 1], 0xC0) << c.at;
        EXPECT_EQ(text(sizeOfFirst(file, file.size())), c.whole) << c.at;
        EXPECT_EQ(text(sizeOfFirst(file, mebibyte)), c.firstMebibyte) << c.at;
    }
}

// Both tools read the whole file, so they agree with the walk wherever its frame header begins in
// the first mebibyte; the progressive and arithmetic files give nothing (identify and Pillow read
// them, but a chart takes neither).
TEST(JPEGHeader, AgreesWithIdentifyAndPillow) {
    for (const char* program :
         {"/usr/bin/cjpeg", "/usr/bin/convert", "/usr/bin/identify", "/usr/bin/python3"})
        if (!rovantest::hasProgram(program))
            GTEST_SKIP() << program << " is not installed (tools/test-packages.txt lists it)";
    if (!rovantest::runWithInput("/usr/bin/python3 -c 'import PIL.Image'", ""))
        GTEST_SKIP() << "Pillow is not installed (tools/test-packages.txt lists python3-pil)";
    rovantest::TempDir dir;
    const std::string d = dir.path.string() + "/";
    const auto run = [](const std::string& command) {
        const auto out = rovantest::runWithInput(command, "");
        EXPECT_TRUE(out) << command;
        return out.value_or("");
    };
    const auto read = [&](const std::string& name) {
        const std::string data = rovantest::fileText(dir.path / name);
        return Bytes(data.begin(), data.end());
    };
    const auto write = [&](const std::string& name, const Bytes& data) {
        rovantest::writeText(dir.path / name, std::string(data.begin(), data.end()));
    };
    run("/usr/bin/convert -size 333x177 gradient:red-blue " + d + "a.ppm");
    run("/usr/bin/cjpeg -baseline -outfile " + d + "baseline.jpg " + d + "a.ppm");
    run("/usr/bin/cjpeg -restart 1 -outfile " + d + "restart.jpg " + d + "a.ppm");
    run("/usr/bin/cjpeg -progressive -outfile " + d + "progressive.jpg " + d + "a.ppm");
    run("/usr/bin/cjpeg -arithmetic -outfile " + d + "arithmetic.jpg " + d + "a.ppm");

    const Bytes baseline = read("baseline.jpg");
    constexpr std::array<std::uint8_t, 2> frameMarker{0xFF, 0xC0};
    const auto sof = std::search(baseline.begin(), baseline.end(), frameMarker.begin(), frameMarker.end());
    ASSERT_NE(sof, baseline.end());
    const auto offset = sof - baseline.begin();
    // The same picture as an extended-sequential frame, and with fill bytes before its frame.
    Bytes sof1 = baseline;
    sof1[static_cast<std::size_t>(offset) + 1] = 0xC1;
    write("sof1.jpg", sof1);
    Bytes filled = baseline;
    filled.insert(filled.begin() + offset, {0xFF, 0xFF, 0xFF, 0xFF});
    write("filled.jpg", filled);
    // Its frame header cut by the mebibyte edge: padding takes the frame marker to 6 bytes before it.
    const Bytes edge = Bytes{0xFF, 0xD8} +
                       rovantest::paddingTo(mebibyte - 6 - static_cast<std::size_t>(offset - 2)) +
                       Bytes(baseline.begin() + 2, baseline.end());
    ASSERT_EQ(edge[mebibyte - 5], 0xC0);
    write("edge.jpg", edge);

    for (const std::string name : {"baseline.jpg", "restart.jpg", "sof1.jpg", "filled.jpg", "edge.jpg"}) {
        const std::string ours = text(JPEGHeader::size(read(name)));
        EXPECT_EQ(ours, "333 177") << name;
        EXPECT_EQ(run("/usr/bin/identify -format '%w %h' " + d + name), ours) << name;
        EXPECT_EQ(run("/usr/bin/python3 -c 'import sys, PIL.Image; print(*PIL.Image.open(sys.argv[1]).size, "
                      "end=\"\")' " +
                      d + name),
                  ours)
            << name;
    }
    for (const std::string name : {"progressive.jpg", "arithmetic.jpg"}) {
        EXPECT_EQ(run("/usr/bin/identify -format '%w %h' " + d + name), "333 177") << name;
        EXPECT_EQ(JPEGHeader::size(read(name)), std::nullopt) << name;
    }
}
