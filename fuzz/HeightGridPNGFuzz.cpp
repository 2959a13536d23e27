// Reads untrusted bytes as a height grid's PNG, as they are and with every chunk's CRC mended (so
// mutations reach the header, the image data and the filters, not only the CRC check). Nothing may
// crash and the only failure is a PNGError with a message; a grid that reads keeps to its sides and
// sample count, agrees with the header reader, and written and read again gives the same samples.
#include "RovanCore/Maps/HeightGrid.hpp"
#include "RovanCore/Maps/MapZip.hpp"

#include <cstdlib>

using rovancore::HeightGrid;

namespace {

// Small sides keep each run's output small; the reader's bounds are the same at any size.
constexpr std::int64_t maxSide = 300;

void read(voveravu::ByteView bytes) {
    HeightGrid::Decoded image;
    try {
        image = HeightGrid::decodePNG(bytes, maxSide);
    } catch (const HeightGrid::PNGError& e) {
        if (e.description().empty()) std::abort();
        return;
    }
    if (image.width < 2 || image.width > maxSide || image.height < 2 || image.height > maxSide) std::abort();
    if (static_cast<std::int64_t>(image.samples.size()) != image.width * image.height) std::abort();
    // When the file opens with its header, the quick reader sees the same one.
    if (const auto header = HeightGrid::pngHeader(bytes)) {
        if (header->width != image.width || header->height != image.height || header->colourType != 0 ||
            (header->depth != 8 && header->depth != 16))
            std::abort();
    }
    if (HeightGrid::decodePNG(HeightGrid::encodePNG(image.width, image.height, image.samples), maxSide) !=
        image)
        std::abort();
    const HeightGrid grid{image.width, image.height, {0, 0}, 1, -10, 100, image.samples};
    const float h =
        grid.heightAtGrid(static_cast<float>(bytes[0]) - 20, static_cast<float>(bytes[bytes.size() - 1]));
    if (!(h >= -10.001f && h <= 100.001f)) std::abort();
}

// The bytes with the CRC of every whole chunk after the signature set right.
voveravu::Bytes withCRCsMended(voveravu::ByteView data) {
    voveravu::Bytes out(data.begin(), data.end());
    for (std::size_t at = 8; out.size() >= at + 12;) {
        const std::size_t length = std::size_t{out[at]} << 24 | std::size_t{out[at + 1]} << 16 |
                                   std::size_t{out[at + 2]} << 8 | std::size_t{out[at + 3]};
        if (length > out.size() - at - 12) break;
        const std::uint32_t crc =
            rovancore::MapZip::crc32(voveravu::ByteView(out).subspan(at + 4, length + 4));
        for (int i = 0; i < 4; ++i)
            out[at + 8 + length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
        at += length + 12;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    read({data, size});
    read(withCRCsMended({data, size}));
    return 0;
}
