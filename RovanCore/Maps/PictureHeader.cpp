#include "RovanCore/Maps/PictureHeader.hpp"

#include "RovanCore/Maps/HeightGrid.hpp"

#include <algorithm>

namespace rovancore {

namespace {

// JPEG markers: each is FF and a code; all but the stand-alone ones are followed by a big-endian
// 16-bit length that counts itself and the segment's body.
constexpr std::uint8_t markerStart = 0xFF;
constexpr std::uint8_t startOfImage = 0xD8;
constexpr std::uint8_t temporary = 0x01;    // TEM, stand-alone
constexpr std::uint8_t restartFirst = 0xD0; // RST0..RST7 and SOI, stand-alone
constexpr std::uint8_t restartLast = 0xD8;
constexpr std::uint8_t endOfImage = 0xD9;
constexpr std::uint8_t startOfScan = 0xDA;
constexpr std::uint8_t frameFirst = 0xC0; // SOF0..SOF15, less the three below
constexpr std::uint8_t frameLast = 0xCF;
constexpr std::uint8_t huffmanTables = 0xC4;
constexpr std::uint8_t arithmeticExtension = 0xC8;
constexpr std::uint8_t arithmeticConditioning = 0xCC;
// A frame header: marker (2), length (2), precision (1), height (2), width (2), component count.
constexpr std::size_t frameHeightAt = 5;
constexpr std::size_t frameWidthAt = 7;
constexpr std::size_t frameBytes = 10;

std::int64_t be16(voveravu::ByteView data, std::size_t at) noexcept {
    return std::int64_t{data[at]} << 8 | std::int64_t{data[at + 1]};
}

bool isFrame(std::uint8_t marker) noexcept {
    return marker >= frameFirst && marker <= frameLast && marker != huffmanTables &&
           marker != arithmeticExtension && marker != arithmeticConditioning;
}

std::optional<std::pair<std::int64_t, std::int64_t>> jpegSize(voveravu::ByteView data) noexcept {
    const std::size_t n = std::min(data.size(), PictureHeader::jpegWindow);
    if (n < 5 || data[0] != markerStart || data[1] != startOfImage) return std::nullopt;
    // Every read below lies within data[i .. i + frameBytes - 1], inside the window.
    for (std::size_t i = 2; i + frameBytes <= n;) {
        if (data[i] != markerStart) return std::nullopt;
        const std::uint8_t marker = data[i + 1];
        if (marker == temporary || (marker >= restartFirst && marker <= restartLast)) {
            i += 2;
            continue;
        }
        if (marker == markerStart) {
            i += 1;
            continue;
        }
        const std::int64_t length = be16(data, i + 2);
        if (length < 2) return std::nullopt;
        if (isFrame(marker)) {
            const std::int64_t height = be16(data, i + frameHeightAt);
            const std::int64_t width = be16(data, i + frameWidthAt);
            if (width == 0 || height == 0) return std::nullopt;
            return std::pair{width, height};
        }
        if (marker == endOfImage || marker == startOfScan) return std::nullopt;
        i += static_cast<std::size_t>(length) + 2;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::pair<std::int64_t, std::int64_t>> PictureHeader::size(voveravu::ByteView data) noexcept {
    if (const auto png = PNGHeader::size(data)) return png;
    return jpegSize(data);
}

} // namespace rovancore
