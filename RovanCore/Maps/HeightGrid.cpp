// The height grid's look-ups and its PNG codec. The reader walks the chunks once, checking each
// CRC before it looks at the type, gathers the image data, inflates them to exactly the size the
// header implies and undoes the row filters in place, row after row, turning each row into samples
// while it is still in cache. Every big-endian number goes through be32 and putBe32.
#include "RovanCore/Maps/HeightGrid.hpp"

#include "RovanCore/Maps/MapPackage.hpp"
#include "RovanCore/Maps/MapZip.hpp"
#include "VoverAvu/Support/UTF8.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace rovancore {

using voveravu::Bytes;
using voveravu::ByteView;

namespace {

constexpr std::array<std::uint8_t, 8> pngSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// The signature followed by the length (13) and type of the IHDR chunk every PNG starts with.
constexpr std::array<std::uint8_t, 16> headerStart = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A,
                                                      0,    0,   0,   13,  'I',  'H',  'D',  'R'};
// The most image data a height grid may gather: far more than any 4096 × 4096 16-bit grid needs.
constexpr std::size_t maxImageData = 67'108'864;
// The zlib header of deflate with a 32 KiB window at the default level, and the room it and its
// Adler-32 take around the raw stream.
constexpr std::array<std::uint8_t, 2> zlibHeader = {0x78, 0x9C};
constexpr std::size_t zlibHeaderBytes = 2;
constexpr std::size_t adlerBytes = 4;
// A raw deflate stream of no bytes: one final block of fixed codes holding only its end code.
constexpr std::array<std::uint8_t, 2> emptyDeflate = {0x03, 0x00};

[[noreturn]] void failPNG(const std::string& description) {
    throw HeightGrid::PNGError(description);
}

std::uint32_t be32(ByteView data, std::size_t at) {
    return std::uint32_t{data[at]} << 24 | std::uint32_t{data[at + 1]} << 16 |
           std::uint32_t{data[at + 2]} << 8 | std::uint32_t{data[at + 3]};
}

void putBe32(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 24));
    out.push_back(static_cast<std::uint8_t>(value >> 16));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

// A chunk's type as text for a message; bytes that aren't UTF-8 are shown as U+FFFD.
std::string typeText(ByteView type) {
    return voveravu::repairUTF8({reinterpret_cast<const char*>(type.data()), type.size()});
}

bool isType(ByteView type, std::string_view name) {
    return std::equal(type.begin(), type.end(), name.begin(), name.end());
}

std::string sides(std::int64_t width, std::int64_t height) {
    return std::to_string(width) + " × " + std::to_string(height);
}

// The Adler-32 of zlib (RFC 1950): sums modulo 65521, reduced once every 5552 bytes, the most
// that can be added before the sums outgrow 32 bits.
std::uint32_t adler32(ByteView data) {
    constexpr std::uint32_t modulus = 65521;
    constexpr std::size_t run = 5552;
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (std::size_t start = 0; start < data.size(); start += run) {
        const std::size_t end = std::min(data.size(), start + run);
        for (std::size_t i = start; i < end; ++i) {
            a += data[i];
            b += a;
        }
        a %= modulus;
        b %= modulus;
    }
    return b << 16 | a;
}

void putChunk(Bytes& out, std::string_view type, ByteView data) {
    putBe32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    putBe32(out, MapZip::crc32(ByteView(out).subspan(typeAt)));
}

// The PNG predictor: of a (left), b (up) and c (up-left), the one nearest to a + b − c, ties going
// to a, then b.
std::uint8_t paeth(int a, int b, int c) {
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// Undoes one row's filter in place. `up` is the row above, unfiltered (zeros above the first),
// `bpp` the bytes of one sample; false for a filter type PNG doesn't define.
bool unfilter(std::uint8_t type, std::uint8_t* row, const std::uint8_t* up, std::size_t length,
              std::size_t bpp) {
    switch (type) {
    case 0:
        return true;
    case 1:
        for (std::size_t k = bpp; k < length; ++k)
            row[k] = static_cast<std::uint8_t>(row[k] + row[k - bpp]);
        return true;
    case 2:
        for (std::size_t k = 0; k < length; ++k)
            row[k] = static_cast<std::uint8_t>(row[k] + up[k]);
        return true;
    case 3:
        for (std::size_t k = 0; k < bpp; ++k)
            row[k] = static_cast<std::uint8_t>(row[k] + (up[k] >> 1));
        for (std::size_t k = bpp; k < length; ++k)
            row[k] = static_cast<std::uint8_t>(row[k] + ((row[k - bpp] + up[k]) >> 1));
        return true;
    case 4:
        for (std::size_t k = 0; k < bpp; ++k)
            row[k] = static_cast<std::uint8_t>(row[k] + up[k]);
        for (std::size_t k = bpp; k < length; ++k)
            row[k] = static_cast<std::uint8_t>(row[k] + paeth(row[k - bpp], up[k], up[k - bpp]));
        return true;
    default:
        return false;
    }
}

// Whether the grid keeps the decoder's guarantees: a grid built by hand may not, and is then never
// read past its samples.
bool isWhole(const HeightGrid& grid) {
    if (grid.width < 2 || grid.height < 2) return false;
    const auto width = static_cast<std::uint64_t>(grid.width);
    return grid.samples.size() % width == 0 &&
           grid.samples.size() / width == static_cast<std::uint64_t>(grid.height);
}

} // namespace

HeightGrid HeightGrid::fromPNG(const MapFile::TerrainBase& base, ByteView png) {
    Decoded image = decodePNG(png, maxSide);
    return HeightGrid{
        image.width, image.height, base.origin, base.cell, base.low, base.high, std::move(image.samples)};
}

MapFile::Point HeightGrid::hi() const {
    return {origin.x + static_cast<double>(width - 1) * cell,
            origin.y + static_cast<double>(height - 1) * cell};
}

double HeightGrid::heightAtMetres(MapFile::Point p) const {
    if (!isWhole(*this)) return low;
    return heightAtGrid(static_cast<float>((p.x - origin.x) / cell),
                        static_cast<float>((p.y - origin.y) / cell));
}

float HeightGrid::heightAtGrid(float gx, float gy) const {
    if (!isWhole(*this)) return static_cast<float>(low);
    // NaN (a cell of 0 at the origin) has no integer part to take.
    if (std::isnan(gx)) gx = 0;
    if (std::isnan(gy)) gy = 0;
    const auto clamp = [](float g, std::int64_t side) {
        if (g <= 0) g = 0;
        return std::min(g, static_cast<float>(side - 1));
    };
    gx = clamp(gx, width);
    gy = clamp(gy, height);
    const std::int64_t ix = std::min(static_cast<std::int64_t>(gx), width - 2);
    const std::int64_t iy = std::min(static_cast<std::int64_t>(gy), height - 2);
    const float tx = gx - static_cast<float>(ix);
    const float ty = gy - static_cast<float>(iy);
    const auto at = [&](std::int64_t x, std::int64_t y) {
        return static_cast<float>(samples[static_cast<std::size_t>(y * width + x)]);
    };
    const float s00 = at(ix, iy);
    const float s10 = at(ix + 1, iy);
    const float s01 = at(ix, iy + 1);
    const float s11 = at(ix + 1, iy + 1);
    const float r0 = s00 + (s10 - s00) * tx;
    const float r1 = s01 + (s11 - s01) * tx;
    const float v = r0 + (r1 - r0) * ty;
    const float span = static_cast<float>(high - low);
    return span * v / 65535.0f + static_cast<float>(low);
}

HeightGrid::Decoded HeightGrid::decodePNG(ByteView data, std::int64_t maxSide) {
    if (data.size() <= pngSignature.size() ||
        !std::equal(pngSignature.begin(), pngSignature.end(), data.begin()))
        failPNG("isn't a PNG");

    bool haveHeader = false;
    std::int64_t width = 0;
    std::int64_t height = 0;
    int depth = 0;
    // Most files hold one IDAT, read where it lies; several are joined.
    std::vector<ByteView> parts;
    std::size_t gathered = 0;
    for (std::size_t at = pngSignature.size();;) {
        if (data.size() - at < 12) failPNG("ends early");
        const std::uint32_t length = be32(data, at);
        if (length > data.size() - at - 12) failPNG("a chunk runs past the end of the file");
        const ByteView type = data.subspan(at + 4, 4);
        const ByteView body = data.subspan(at + 8, length);
        const std::uint32_t crc = MapZip::crc32Update(MapZip::crc32(type), body);
        if (crc != be32(data, at + 8 + length)) {
            failPNG("its " + typeText(type) + " chunk's CRC is wrong (the file is damaged)");
        }
        if (isType(type, "IHDR")) {
            if (length != 13 || haveHeader) failPNG("its header is wrong");
            if (body[9] != 0) failPNG("isn't greyscale (it must be a greyscale PNG with no alpha)");
            depth = body[8];
            if (depth != 8 && depth != 16)
                failPNG("must have 8 or 16 bits a sample (it has " + std::to_string(depth) + ")");
            if (body[10] != 0 || body[11] != 0)
                failPNG("uses a compression or filter method PNG doesn't define");
            if (body[12] != 0) failPNG("is interlaced (save it without interlacing)");
            width = be32(body, 0);
            height = be32(body, 4);
            if (width < 2 || width > maxSide || height < 2 || height > maxSide)
                failPNG("is " + sides(width, height) + ": each side must be 2 to " + std::to_string(maxSide) +
                        " samples");
            haveHeader = true;
        } else if (isType(type, "IDAT")) {
            if (!haveHeader) failPNG("its image data comes before its header");
            gathered += length;
            if (gathered > maxImageData) failPNG("its image data is too big");
            parts.push_back(body);
        } else if (isType(type, "IEND")) {
            break;
        } else if ((type[0] & 0x20) == 0) {
            failPNG("has a chunk (" + typeText(type) + ") a greyscale PNG doesn't");
        }
        at += std::size_t{length} + 12;
    }
    if (!haveHeader) failPNG("ends early");
    if (gathered < zlibHeaderBytes + 1 + adlerBytes) failPNG("has no image data");

    Bytes joined;
    ByteView stream = parts.size() == 1 ? parts.front() : ByteView{};
    if (parts.size() > 1) {
        joined.reserve(gathered);
        for (const ByteView part : parts)
            joined.insert(joined.end(), part.begin(), part.end());
        stream = joined;
    }
    const unsigned cmf = stream[0];
    const unsigned flg = stream[1];
    if ((cmf & 0x0F) != 8 || (cmf * 256 + flg) % 31 != 0 || (flg & 0x20) != 0)
        failPNG("its image data isn't a zlib stream");

    const std::size_t bpp = static_cast<std::size_t>(depth / 8);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * bpp;
    const std::size_t rows = static_cast<std::size_t>(height);
    const std::string wrongSize =
        "its image data doesn't inflate to its " + sides(width, height) + " samples";
    // Only a caller's maxSide far beyond any grid could make the size overflow.
    if (rows > std::numeric_limits<std::size_t>::max() / (rowBytes + 1) - 1) failPNG(wrongSize);
    auto raw = MapPackage::inflate(
        stream.subspan(zlibHeaderBytes, stream.size() - zlibHeaderBytes - adlerBytes), rows * (rowBytes + 1));
    if (!raw) failPNG(wrongSize);
    // Handed back before the samples are allocated, so they can take its memory.
    Bytes().swap(joined);

    Decoded image{width, height, {}};
    image.samples.resize(rows * static_cast<std::size_t>(width));
    const Bytes zeros(rowBytes, 0);
    const std::uint8_t* up = zeros.data();
    std::uint16_t* sample = image.samples.data();
    for (std::size_t r = 0; r < rows; ++r) {
        std::uint8_t* line = raw->data() + r * (rowBytes + 1);
        const std::uint8_t type = line[0];
        std::uint8_t* row = line + 1;
        if (!unfilter(type, row, up, rowBytes, bpp))
            failPNG("row " + std::to_string(r) + " has an unknown filter (" + std::to_string(type) + ")");
        if (bpp == 2) {
            for (std::size_t k = 0; k < rowBytes; k += 2)
                *sample++ = static_cast<std::uint16_t>(row[k] << 8 | row[k + 1]);
        } else {
            for (std::size_t k = 0; k < rowBytes; ++k)
                *sample++ = static_cast<std::uint16_t>(row[k] * 257);
        }
        up = row;
    }
    return image;
}

Bytes HeightGrid::encodePNG(std::int64_t width, std::int64_t height, std::span<const std::uint16_t> samples) {
    const std::size_t columns = static_cast<std::size_t>(std::max<std::int64_t>(width, 0));
    const std::size_t rows = static_cast<std::size_t>(std::max<std::int64_t>(height, 0));
    Bytes filtered;
    filtered.reserve(rows * (1 + 2 * columns));
    for (std::size_t y = 0; y < rows; ++y) {
        filtered.push_back(1); // Sub
        std::uint16_t before = 0;
        for (std::size_t x = 0; x < columns; ++x) {
            const std::uint16_t s = samples[y * columns + x];
            filtered.push_back(static_cast<std::uint8_t>((s >> 8) - (before >> 8)));
            filtered.push_back(static_cast<std::uint8_t>((s & 0xFF) - (before & 0xFF)));
            before = s;
        }
    }
    // An image without samples has nothing to compress; it still gets a well-formed stream.
    const auto deflated = MapPackage::deflate(filtered);
    const ByteView raw = deflated ? ByteView(*deflated) : ByteView(emptyDeflate);
    Bytes idat(zlibHeader.begin(), zlibHeader.end());
    idat.reserve(zlibHeaderBytes + raw.size() + adlerBytes);
    idat.insert(idat.end(), raw.begin(), raw.end());
    putBe32(idat, adler32(filtered));

    Bytes header;
    putBe32(header, static_cast<std::uint32_t>(width));
    putBe32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {16, 0, 0, 0, 0}); // depth, greyscale, deflate, filter set 0, no interlace

    Bytes out(pngSignature.begin(), pngSignature.end());
    out.reserve(pngSignature.size() + 3 * 12 + header.size() + idat.size());
    putChunk(out, "IHDR", header);
    putChunk(out, "IDAT", idat);
    putChunk(out, "IEND", {});
    return out;
}

std::optional<HeightGrid::Header> HeightGrid::pngHeader(ByteView data) noexcept {
    if (data.size() < 29 || !std::equal(headerStart.begin(), headerStart.end(), data.begin()))
        return std::nullopt;
    return Header{be32(data, 16), be32(data, 20), data[24], data[25]};
}

std::optional<std::pair<std::int64_t, std::int64_t>> PNGHeader::size(ByteView data) noexcept {
    if (data.size() < 24 || !std::equal(headerStart.begin(), headerStart.end(), data.begin()))
        return std::nullopt;
    const std::int64_t width = be32(data, 16);
    const std::int64_t height = be32(data, 20);
    const auto fits = [](std::int64_t side) { return side >= 1 && side <= 0xFFFFF; };
    if (!fits(width) || !fits(height)) return std::nullopt;
    return std::pair{width, height};
}

} // namespace rovancore
