// A terrain's height grid: square cells of 16-bit samples that travel as the greyscale PNG
// "heights.png", with bilinear look-ups, and the program's own strict codec for such PNGs (8 or
// 16 bits a sample, no alpha, no palette, not interlaced). Plain values and pure functions; any
// thread may call them.
#pragma once

#include "RovanCore/Maps/MapFile.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rovancore {

struct HeightGrid {
    static constexpr std::string_view fileName = "heights.png";
    // The largest side a grid takes.
    static constexpr std::int64_t maxSide = 4096;

    // Why a PNG can't be a height grid: a phrase whose subject is the file, so a caller puts the
    // file's name in front of it.
    class PNGError : public std::runtime_error {
    public:
        explicit PNGError(const std::string& description) : std::runtime_error(description) {}
        std::string description() const { return what(); }
    };

    struct Decoded {
        std::int64_t width = 0;
        std::int64_t height = 0;
        std::vector<std::uint16_t> samples;
        bool operator==(const Decoded&) const = default;
    };

    struct Header {
        std::int64_t width = 0;
        std::int64_t height = 0;
        int depth = 0;
        int colourType = 0;
        bool operator==(const Header&) const = default;
    };

    std::int64_t width = 0;  // samples a row (grid x)
    std::int64_t height = 0; // rows (grid y); row 0 lies at the smallest y, the northern edge
    MapFile::Point origin;   // where sample (0, 0) lies, metres
    double cell = 0;         // metres between neighbouring samples, along x and y alike
    double low = 0;          // the height sample 0 stands for
    double high = 0;         // the height sample 65535 stands for
    // Row after row: sample (x, y) is at y × width + x.
    std::vector<std::uint16_t> samples;
    bool operator==(const HeightGrid&) const = default;

    // The grid of the PNG, placed and scaled as map.json says. Throws PNGError.
    static HeightGrid fromPNG(const MapFile::TerrainBase& base, voveravu::ByteView png);

    MapFile::Point lo() const { return origin; }
    // The far corner: the last sample of the last row.
    MapFile::Point hi() const;
    std::int64_t bytes() const { return static_cast<std::int64_t>(samples.size()) * 2; }

    // The bilinear height at a map position; a position outside the grid takes the height of the
    // nearest edge. Computed in 32-bit floats step by step, as every peer does.
    double heightAtMetres(MapFile::Point p) const;
    // The same at a position in grid units (sample columns and rows). A coordinate that is not a
    // number counts as 0; a grid with a side below 2 or another number of samples than
    // width × height gives `low`.
    float heightAtGrid(float gx, float gy) const;

    // Width, height and samples of a greyscale PNG whose sides lie from 2 to maxSide, 8-bit samples
    // widened to 16 (v × 257). Throws PNGError naming the first thing refused; every chunk's CRC
    // is checked, ancillary chunks are skipped, the zlib stream's Adler-32 is not checked.
    static Decoded decodePNG(voveravu::ByteView data, std::int64_t maxSide);
    // A 16-bit greyscale PNG of the samples, each row Sub-filtered. The caller gives exactly
    // width × height samples and sides that fit 32 bits.
    static voveravu::Bytes encodePNG(std::int64_t width, std::int64_t height,
                                     std::span<const std::uint16_t> samples);
    // Sides, bit depth and colour type from the first 29 bytes (signature and IHDR), unchecked by
    // CRC; none when they aren't there.
    static std::optional<Header> pngHeader(voveravu::ByteView data) noexcept;
};

// A PNG picture's size from its first 24 bytes: the signature, then an IHDR chunk of length 13
// whose width and height each lie from 1 to 1,048,575; else none.
struct PNGHeader {
    static std::optional<std::pair<std::int64_t, std::int64_t>> size(voveravu::ByteView data) noexcept;
};

} // namespace rovancore
