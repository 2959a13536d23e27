// The height grid's look-ups and its PNG codec: every refusal of the reader on a file built for it
// (chunks and CRCs made with zlib, not with the codec), the cases it accepts, and the writer's
// files against pngcheck, pngfix and Pillow.
#include "RovanCore/Maps/HeightGrid.hpp"

#include "tests/Common/Subprocess.hpp"
#include "tests/Common/TempDir.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

using namespace rovancore;
using voveravu::Bytes;

namespace {

// Most significant byte first, as PNG stores its numbers: 300 is written as 0, 0, 1, 44. The cast
// keeps the low eight bits after each shift.
void put32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The length counts the data alone, while the CRC covers the type and the data but not the length.
// The type has to be four bytes long.
Bytes chunk(std::string_view type, const Bytes& data) {
    Bytes out;
    put32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = ::crc32(0, reinterpret_cast<const Bytef*>(type.data()), 4);
    // zlib takes a null buffer as a request for the start value.
    if (!data.empty()) crc = ::crc32(crc, data.data(), static_cast<uInt>(data.size()));
    put32(out, static_cast<std::uint32_t>(crc));
    return out;
}

// The data is 13 bytes, two sides of four and five single bytes, so the whole chunk takes 25. The
// offsets in the tests below rely on that. Values are written unchecked, which lets a test ask for
// a header the reader must refuse.
Bytes header(std::uint32_t width, std::uint32_t height, std::uint8_t depth = 8, std::uint8_t colour = 0,
             std::uint8_t compression = 0, std::uint8_t filter = 0, std::uint8_t interlace = 0) {
    Bytes data;
    put32(data, width);
    put32(data, height);
    data.insert(data.end(), {depth, colour, compression, filter, interlace});
    return chunk("IHDR", data);
}

Bytes zlibStream(const Bytes& raw) {
    // Passed in as the room available and changed by compress2 to the bytes used, hence the resize
    // afterwards.
    uLongf size = ::compressBound(static_cast<uLong>(raw.size()));
    Bytes out(size);
    EXPECT_EQ(::compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 6), Z_OK);
    out.resize(size);
    return out;
}

// Filtered rows of an 8-bit image: each row its filter byte and its bytes as given.
Bytes rows8(std::uint32_t width, std::uint32_t height, std::uint8_t filter = 0, std::uint8_t fill = 7) {
    // A 4 × 3 image comes to 15 bytes: three rows of one filter byte and four samples.
    Bytes raw;
    for (std::uint32_t y = 0; y < height; ++y) {
        raw.push_back(filter);
        raw.insert(raw.end(), width, fill);
    }
    return raw;
}

const Bytes signature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Chunks follow the signature in the order given, with nothing added, so a test can leave out IEND
// or put chunks in the wrong order.
Bytes png(std::initializer_list<Bytes> chunks) {
    Bytes out = signature;
    for (const Bytes& c : chunks)
        out.insert(out.end(), c.begin(), c.end());
    return out;
}

const Bytes iend = chunk("IEND", {});

// A good 8-bit 4 × 3 file, with the image data in `idat` (a zlib stream of its rows by default).
Bytes good(const Bytes& idat = zlibStream(rows8(4, 3))) {
    return png({header(4, 3), chunk("IDAT", idat), iend});
}

Bytes text(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

// The samples are thrown away; what counts is the message. Exceptions other than PNGError get
// through and fail the test.
std::string outcome(const Bytes& data, std::int64_t maxSide = HeightGrid::maxSide) {
    try {
        HeightGrid::decodePNG(data, maxSide);
        return "ok";
    } catch (const HeightGrid::PNGError& e) {
        return e.description();
    }
}

// A big-endian 16-bit image as Pillow sees the file: one sample a line.
std::optional<std::vector<std::uint16_t>> pillowSamples(const std::filesystem::path& file) {
    // The script prints the format, mode and sides on one line and then the samples, which are
    // read back below in that order.
    const auto out = rovantest::runWithInput(rovantest::python +
                                                 " -c \"import sys; from PIL import Image\n"
                                                 "im=Image.open(sys.argv[1]); im.load()\n"
                                                 "print(im.format, im.mode, *im.size)\n"
                                                 "print(*im.getdata(), sep=chr(10))\" '" +
                                                 file.string() + "'",
                                             "");
    if (!out) return std::nullopt;
    std::istringstream in(*out);
    // The mode is read to get past it and isn't compared.
    std::string format, mode;
    in >> format >> mode;
    if (format != "PNG") return std::nullopt;
    std::int64_t w = 0, h = 0;
    in >> w >> h;
    std::vector<std::uint16_t> samples;
    for (long v; in >> v;)
        samples.push_back(static_cast<std::uint16_t>(v));
    // Fewer or more numbers than the sides call for means the output wasn't read properly, so no
    // samples are returned rather than a partial list.
    if (static_cast<std::int64_t>(samples.size()) != w * h) return std::nullopt;
    return samples;
}

} // namespace

TEST(HeightGridPNG, EveryRefusalWithItsMessage) {
    const Bytes idat = zlibStream(rows8(4, 3));
    Bytes flippedText = good();
    const Bytes textChunk = chunk("tEXt", text("Comment\0made by hand"));
    // Offset 33, after the signature (8) and the header chunk (25), puts the text between IHDR and
    // IDAT.
    flippedText.insert(flippedText.begin() + 8 + 25, textChunk.begin(), textChunk.end());
    // Ten bytes into the text chunk is the third byte of its data, after the length and the type.
    // The CRC was computed before this, so it no longer matches.
    flippedText[8 + 25 + 10] ^= 0x04;
    // The first byte can't occur in UTF-8, and the message is expected to show the replacement
    // character in its place. The letter x isn't a hex digit, so it ends the escape.
    Bytes badTypeCRC = chunk("\xFFxYz", {});
    badTypeCRC.back() ^= 1;
    Bytes headerBroken = header(4, 3);
    // In a chunk without the signature, bytes 8 to 11 are the width and byte 12 is the top byte of
    // the height. The height becomes far too large, yet the expected message is about the CRC, so
    // that check has to come before the one on the sides.
    headerBroken[12] ^= 1; // a data byte, so the CRC no longer matches
    const Bytes twelveByteHeader = chunk("IHDR", Bytes(12, 1));
    Bytes wrongFCheck = idat;
    // The first two bytes of a zlib stream, read as one big-endian number, must be a multiple of
    // 31. Level 6 gives 0x789C, which is 31 × 996; flipping the low bit breaks this.
    wrongFCheck[1] ^= 1;
    // 0x78BB is 31 × 997, so the check bits are right and the stream is refused for its dictionary
    // flag (0x20 in the second byte) instead.
    Bytes presetDictionary = {0x78, 0xBB};
    presetDictionary.insert(presetDictionary.end(), idat.begin() + 2, idat.end());
    Bytes corrupt = idat;
    // Past the two header bytes, so the header still reads well and it is the inflating that
    // fails.
    corrupt[4] ^= 0xFF;
    Bytes badFilter = rows8(4, 3);
    // Row 0 takes bytes 0 to 4, which makes byte 5 the filter of row 1. PNG defines filters 0 to
    // 4.
    badFilter[5] = 5;
    // Two IDATs of 32 MiB and one byte more: 64 MiB + 1 gathered.
    const Bytes half(32 << 20, 0);

    struct Case {
        const char* why;
        Bytes data;
        std::string message;
        // Left out by nearly all cases; "taller than asked" passes 8 to show that the caller's
        // limit is applied and quoted in the message.
        std::int64_t maxSide = HeightGrid::maxSide;
    };
    // Several files have more than one fault, and the message shows which check comes first. The
    // data over 64 MiB is all zeros and no zlib stream, but its size is refused before it is
    // inflated. A width of 0xFFFFFFFF must be reported as 4294967295 and not as a negative number.
    // For 4 × 3 samples of 8 bits, 15 bytes have to come out: 10 (a row short) and 16 (a byte
    // long) both fail.
    const Case cases[] = {
        {"empty", {}, "isn't a PNG"},
        {"signature alone", signature, "isn't a PNG"},
        {"JPEG", {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F', 0}, "isn't a PNG"},
        {"no IEND", png({header(4, 3), chunk("IDAT", idat)}), "ends early"},
        {"IEND first", png({iend, header(4, 3), chunk("IDAT", idat)}), "ends early"},
        {"cut inside a chunk header", join({png({header(4, 3)}), Bytes{0, 0, 0}}), "ends early"},
        {"length past the end", png({header(4, 3), Bytes{0, 0, 1, 0, 'I', 'D', 'A', 'T', 1, 2, 3, 4}}),
         "a chunk runs past the end of the file"},
        {"flipped bit in a text chunk", flippedText, "its tEXt chunk's CRC is wrong (the file is damaged)"},
        {"flipped bit in the header", png({headerBroken, iend}),
         "its IHDR chunk's CRC is wrong (the file is damaged)"},
        {"type of bad UTF-8", png({header(4, 3), badTypeCRC}),
         "its \xEF\xBF\xBDxYz chunk's CRC is wrong (the file is damaged)"},
        {"header of 12 bytes", png({twelveByteHeader, iend}), "its header is wrong"},
        {"second header", png({header(4, 3), header(4, 3), chunk("IDAT", idat), iend}),
         "its header is wrong"},
        {"palette colour, before its PLTE", png({header(4, 3, 8, 3), chunk("PLTE", {0, 0, 0}), iend}),
         "isn't greyscale (it must be a greyscale PNG with no alpha)"},
        {"grey with alpha", png({header(4, 3, 8, 4), iend}),
         "isn't greyscale (it must be a greyscale PNG with no alpha)"},
        {"4 bits", png({header(4, 3, 4), iend}), "must have 8 or 16 bits a sample (it has 4)"},
        {"compression 1", png({header(4, 3, 8, 0, 1), iend}),
         "uses a compression or filter method PNG doesn't define"},
        {"filter method 1", png({header(4, 3, 8, 0, 0, 1), iend}),
         "uses a compression or filter method PNG doesn't define"},
        {"interlaced", png({header(4, 3, 16, 0, 0, 0, 1), iend}),
         "is interlaced (save it without interlacing)"},
        {"4097 wide", png({header(4097, 10), iend}), "is 4097 × 10: each side must be 2 to 4096 samples"},
        {"1 × 1", png({header(1, 1), iend}), "is 1 × 1: each side must be 2 to 4096 samples"},
        {"taller than asked", png({header(8, 9), iend}), "is 8 × 9: each side must be 2 to 8 samples", 8},
        {"widest 32-bit", png({header(0xFFFFFFFF, 2), iend}),
         "is 4294967295 × 2: each side must be 2 to 4096 samples"},
        {"IDAT before IHDR", png({chunk("IDAT", idat), header(4, 3), iend}),
         "its image data comes before its header"},
        {"over 64 MiB", png({header(4, 3), chunk("IDAT", half), chunk("IDAT", join({half, Bytes{0}})), iend}),
         "its image data is too big"},
        {"palette in a greyscale file",
         png({header(4, 3), chunk("PLTE", {0, 0, 0}), chunk("IDAT", idat), iend}),
         "has a chunk (PLTE) a greyscale PNG doesn't"},
        {"no image data", png({header(4, 3), iend}), "has no image data"},
        {"six bytes", png({header(4, 3), chunk("IDAT", {0x78, 0x9C, 3, 0, 0, 0}), iend}),
         "has no image data"},
        {"not deflate", good(join({Bytes{0x79, 0x1D}, Bytes(idat.begin() + 2, idat.end())})),
         "its image data isn't a zlib stream"},
        {"check bits wrong", good(wrongFCheck), "its image data isn't a zlib stream"},
        {"preset dictionary", good(presetDictionary), "its image data isn't a zlib stream"},
        {"damaged stream", good(corrupt), "its image data doesn't inflate to its 4 × 3 samples"},
        {"a row short", good(zlibStream(rows8(4, 2))), "its image data doesn't inflate to its 4 × 3 samples"},
        {"a byte long", good(zlibStream(join({rows8(4, 3), Bytes{0}}))),
         "its image data doesn't inflate to its 4 × 3 samples"},
        {"16 bits given 8-bit rows", png({header(4, 3, 16), chunk("IDAT", idat), iend}),
         "its image data doesn't inflate to its 4 × 3 samples"},
        {"filter 5 on row 1", good(zlibStream(badFilter)), "row 1 has an unknown filter (5)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(outcome(c.data, c.maxSide), c.message) << c.why;
}

TEST(HeightGridPNG, WhatTheReaderTakes) {
    // 8-bit samples widen by 257.
    Bytes twoByTwo = {0, 0, 255, 0, 128, 64};
    // Two rows of a filter byte and two samples. 255 becomes 65535 and 128 becomes 32896, so the
    // 8-bit range covers the 16-bit one from end to end.
    const auto small =
        HeightGrid::decodePNG(png({header(2, 2), chunk("IDAT", zlibStream(twoByTwo)), iend}), 4096);
    EXPECT_EQ(small, (HeightGrid::Decoded{2, 2, {0, 65535, 32896, 16448}}));

    // One stream split over three IDATs with a skipped text chunk between them, a wrong Adler-32,
    // and bytes after IEND.
    const Bytes rows = rows8(4, 3, 1, 9);
    Bytes stream = zlibStream(rows);
    // The last four bytes of the stream are its Adler-32, so this spoils the checksum and leaves
    // the samples intact.
    stream.back() ^= 0xFF;
    const std::size_t third = stream.size() / 3;
    // The middle one of the three IDATs is empty, which must not end the image data or be refused.
    const Bytes split =
        png({header(4, 3), chunk("IDAT", Bytes(stream.begin(), stream.begin() + third)),
             chunk("tEXt", text("Title\0x")), chunk("IDAT", {}),
             chunk("IDAT", Bytes(stream.begin() + third, stream.end())), iend, text("trailing")});
    const auto decoded = HeightGrid::decodePNG(split, 4096);
    // Stops here if the size is wrong, as the loop below indexes twelve samples.
    ASSERT_EQ(decoded.samples.size(), 12u);
    // Sub with 9 everywhere: 9, 18, 27, 36 on each row.
    for (std::size_t i = 0; i < 12; ++i)
        EXPECT_EQ(decoded.samples[i], (9 * (i % 4 + 1)) * 257) << i;

    // The smallest width with the greatest height, both within the limits; a side of 4097 is
    // refused above.
    EXPECT_EQ(outcome(png({header(2, 4096), chunk("IDAT", zlibStream(rows8(2, 4096))), iend})), "ok");
}

TEST(HeightGridPNG, WrittenFilesPassPngcheckPngfixAndPillow) {
    std::vector<std::uint16_t> samples;
    // A fixed seed gives the same image on every run, so a failure can be repeated.
    voveravu::SplitMix64 rng{9};
    // Unequal sides, so that swapping them or using the wrong row length would show.
    const std::int64_t w = 37, h = 23;
    for (std::int64_t i = 0; i < w * h; ++i)
        samples.push_back(static_cast<std::uint16_t>(rng.next()));
    // The two ends of the range are put in by hand, as random samples might miss them.
    samples[0] = 0;
    samples[1] = 65535;
    const Bytes file = HeightGrid::encodePNG(w, h, samples);

    // Reading back with the same codec would miss a mistake that the writer and the reader share,
    // which is why other programs look at the file as well.
    EXPECT_EQ(HeightGrid::decodePNG(file, 4096), (HeightGrid::Decoded{w, h, samples}));
    EXPECT_EQ(HeightGrid::pngHeader(file), (HeightGrid::Header{w, h, 16, 0}));
    // Exactly IHDR, IDAT and IEND, and a zlib header of 0x78 0x9C.
    std::vector<std::string> types;
    // Starts after the signature. A chunk takes 12 bytes besides its data (length, type, CRC), and
    // the condition makes sure those are there before the length and type are read.
    for (std::size_t at = 8; at + 12 <= file.size();) {
        // The top byte is widened to an unsigned 32-bit number first: as a plain byte it would be
        // promoted to int, and a shift by 24 could reach the sign bit.
        const std::uint32_t length =
            std::uint32_t{file[at]} << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3];
        types.emplace_back(file.begin() + static_cast<std::ptrdiff_t>(at + 4),
                           file.begin() + static_cast<std::ptrdiff_t>(at + 8));
        if (types.back() == "IDAT")
            EXPECT_EQ(Bytes(file.begin() + at + 8, file.begin() + at + 10), (Bytes{0x78, 0x9C}));
        at += length + 12;
    }
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));

    rovantest::TempDir dir;
    const auto path = dir.path / "heights.png";
    // The stream is a temporary and closes at the end of this statement, so the bytes are on file
    // before the programs below open it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::ssize(file));
    // A missing program fails the test instead of skipping it, so the outside checks can't drop
    // out unnoticed.
    ASSERT_TRUE(rovantest::hasProgram("/usr/bin/pngcheck")) << "pngcheck is missing (tools/setup)";
    const auto checked = rovantest::runWithInput("pngcheck '" + path.string() + "'", "");
    ASSERT_TRUE(checked);
    EXPECT_NE(checked->find("OK: "), std::string::npos) << *checked;
    ASSERT_TRUE(rovantest::hasProgram("/usr/bin/pngfix")) << "pngfix is missing (tools/setup)";
    // pngfix exits 0 only for a file with nothing to fix or complain about.
    EXPECT_TRUE(rovantest::runWithInput("pngfix --strip=none '" + path.string() + "' 2>&1", ""));
    // Pillow decoding the same numbers confirms the byte order of the 16-bit samples. If it can't
    // read the file, the result is empty and doesn't equal the samples.
    EXPECT_EQ(pillowSamples(path), samples);
}

TEST(HeightGridPNG, HeaderOnly) {
    const Bytes file = png({header(300, 200, 8, 0), iend});
    EXPECT_EQ(HeightGrid::pngHeader(file), (HeightGrid::Header{300, 200, 8, 0}));
    // The header is reported as it stands, even for a colour type that decodePNG refuses, and
    // without a need for further chunks.
    EXPECT_EQ(HeightGrid::pngHeader(png({header(3, 2, 16, 6)})), (HeightGrid::Header{3, 2, 16, 6}));
    // The header's data ends at byte 29: 8 of signature, 8 of length and type, 13 of data. With 28
    // bytes its last member is missing.
    EXPECT_EQ(HeightGrid::pngHeader(std::span(file).first(28)), std::nullopt);
    EXPECT_EQ(HeightGrid::pngHeader(png({chunk("IHDX", Bytes(13, 0))})), std::nullopt);
    // This look-up has its own limit, well above the 4096 of the height grid: a side of 2^20 is
    // refused and one less is accepted.
    EXPECT_EQ(PNGHeader::size(png({header(1 << 20, 1)})), std::nullopt);
    EXPECT_EQ(PNGHeader::size(png({header((1 << 20) - 1, 1)})),
              (std::pair<std::int64_t, std::int64_t>{(1 << 20) - 1, 1}));
}

namespace {

// 3 × 2 samples, 10 m apart from (100, 200); 0 stands for −5 m and 65535 for 60 m.
HeightGrid grid() {
    // Samples go row by row: 0, 1000, 2000 at y = 200, then 3000, 4000, 65535 at y = 210.
    return HeightGrid{3, 2, {100, 200}, 10, -5, 60, {0, 1000, 2000, 3000, 4000, 65535}};
}

// The 65 is the range from -5 to 60. Sample 1000 gives about -4.01 m.
double heightOf(double sample) {
    return -5 + 65 * sample / 65535;
}

} // namespace

TEST(HeightGridLookUp, CornersEdgesAndMidpoints) {
    const HeightGrid g = grid();
    // Samples sit on the grid's corners, so three columns span two cells: 100 + 2 × 10 = 120, and
    // 200 + 1 × 10 = 210.
    EXPECT_EQ(g.hi(), (MapFile::Point{120, 210}));
    EXPECT_EQ(g.bytes(), 12);
    struct Case {
        const char* why;
        MapFile::Point at;
        double expected;
    };
    // Points outside take the height of the nearest edge, even at -1e300, which is too large for a
    // float. Between samples the height is interpolated both ways: (115, 205) is column 1.5, row
    // 0.5, so it averages samples 1000, 2000, 4000 and 65535. A larger y lies further south.
    const Case cases[] = {
        {"origin", {100, 200}, heightOf(0)},
        {"beyond hi both ways", {500, 900}, heightOf(65535)},
        {"far outside, south-west", {-1e12, 1e12}, heightOf(3000)},
        {"far outside, north", {110, -1e300}, heightOf(1000)},
        {"halfway along a row", {105, 200}, heightOf(500)},
        {"halfway down the last column", {120, 205}, heightOf((2000 + 65535) / 2.0)},
        {"middle of a cell", {115, 205}, heightOf((1000 + 2000 + 4000 + 65535) / 4.0)},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(g.heightAtMetres(c.at), c.expected) << c.why;
    // heightAtGrid takes its position in cells from the origin; this is the same point as (115,
    // 205) in metres.
    EXPECT_FLOAT_EQ(g.heightAtGrid(1.5f, 0.5f), heightOf((1000 + 2000 + 4000 + 65535) / 4.0));
}

// Every peer gets the same bits: the height comes from 32-bit floats, one rounding a step.
TEST(HeightGridLookUp, ComputedInFloats) {
    // Four equal samples leave nothing to interpolate, so the result depends just on how a sample
    // is turned into metres.
    HeightGrid g{2, 2, {0, 0}, 1, 0.1, 1000.3, {12345, 12345, 12345, 12345}};
    // The range is subtracted in doubles and rounded once to a float; the rest follows in floats,
    // multiplying before dividing. Another order could change the last bits, and the next line
    // compares exactly.
    const float expected = static_cast<float>(1000.3 - 0.1) * 12345.0f / 65535.0f + static_cast<float>(0.1);
    EXPECT_EQ(g.heightAtMetres({0.5, 0.5}), static_cast<double>(expected));
    // Shows that these figures do tell the two ways of computing apart; otherwise the exact
    // comparison above would prove little.
    EXPECT_NE(g.heightAtMetres({0.5, 0.5}), 0.1 + (1000.3 - 0.1) * 12345 / 65535);
}

// A coordinate that is not a number counts as 0; a grid built by hand that breaks the decoder's
// guarantees gives its low height instead of reading past its samples.
TEST(HeightGridLookUp, NotANumberAndBrokenGrids) {
    HeightGrid zeroCell = grid();
    zeroCell.cell = 0;
    // At the origin the position is 0 / 0, not a number, and so counts as column 0, row 0.
    EXPECT_FLOAT_EQ(zeroCell.heightAtMetres({100, 200}), heightOf(0));
    EXPECT_FLOAT_EQ(zeroCell.heightAtMetres({101, 201}), heightOf(65535)); // +∞ both ways
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Just the coordinate that isn't a number is replaced: column 0 with row 1 gives 3000, and in
    // the next line column 2 with row 0 gives 2000.
    EXPECT_FLOAT_EQ(grid().heightAtGrid(nan, 1), heightOf(3000));
    EXPECT_FLOAT_EQ(grid().heightAtGrid(2, nan), heightOf(2000));
    HeightGrid nanOrigin = grid();
    nanOrigin.origin.x = std::nan("");
    EXPECT_FLOAT_EQ(nanOrigin.heightAtMetres({100, 210}), heightOf(3000));

    struct Case {
        const char* why;
        std::int64_t width, height;
        std::size_t samples;
    };
    // Comparing width × height with the number of samples isn't enough. 1 × 6 and -3 × -2 both
    // come to the 6 samples given, and 2^62 × 4 is 2^64, which doesn't fit in 64 bits, so the
    // sides need checks of their own.
    const Case broken[] = {
        {"one column", 1, 6, 6},
        {"one row", 6, 1, 6},
        {"too few samples", 3, 2, 5},
        {"too many samples", 3, 2, 7},
        {"no sides", 0, 0, 0},
        {"negative side", -3, -2, 6},
        {"sides whose product overflows", std::int64_t{1} << 62, 4, 8},
    };
    for (const Case& c : broken) {
        // With samples of 500 a working grid would give about 0.168, so the low height of 0.1
        // can't come out by accident.
        const HeightGrid g{c.width, c.height, {0, 0}, 1, 0.1, 9, std::vector<std::uint16_t>(c.samples, 500)};
        // The low height comes back as the exact double. Had it gone through a float it would
        // differ from 0.1, which is why the two look-ups are compared with different constants.
        EXPECT_EQ(g.heightAtMetres({0.5, 0.5}), 0.1) << c.why;
        EXPECT_EQ(g.heightAtGrid(0.5f, 0.5f), 0.1f) << c.why;
    }
}

TEST(HeightGridLookUp, FromPNGTakesPlaceAndRangeFromTheMap) {
    const std::vector<std::uint16_t> samples = {0, 100, 200, 300};
    // Origin, cell size, low and high height. The PNG holds none of these, just the sides and the
    // samples.
    const MapFile::TerrainBase base{{5, 6}, 2.5, -10, 90};
    const HeightGrid g = HeightGrid::fromPNG(base, HeightGrid::encodePNG(2, 2, samples));
    EXPECT_EQ(g, (HeightGrid{2, 2, {5, 6}, 2.5, -10, 90, samples}));
    EXPECT_EQ(HeightGrid::fileName, "heights.png");
    try {
        (void)HeightGrid::fromPNG(base, png({header(4097, 2), iend}));
        // Reached when fromPNG doesn't throw, which would otherwise let the test pass without
        // checking anything.
        ADD_FAILURE();
    } catch (const HeightGrid::PNGError& e) {
        // The file has no image data either, but the sides are refused first, in the same words as
        // from decodePNG.
        EXPECT_EQ(e.description(), "is 4097 × 2: each side must be 2 to 4096 samples");
    }
}

// An image without samples still makes a well-formed zlib stream; the reader refuses its size.
TEST(HeightGridPNG, EmptyImageIsWrittenAndRefused) {
    for (const auto& [w, h] : {std::pair<std::int64_t, std::int64_t>{0, 0}, {0, 3}, {3, 0}}) {
        const Bytes file = HeightGrid::encodePNG(w, h, {});
        // One side of 0 is enough to be refused, even when the other is a permitted 3.
        EXPECT_EQ(outcome(file), "is " + std::to_string(w) + " × " + std::to_string(h) +
                                     ": each side must be 2 to 4096 samples");
    }
}
