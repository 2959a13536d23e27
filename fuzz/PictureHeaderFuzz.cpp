// Reads untrusted bytes as a picture's header, and admits them into a texture budget as a texture
// and as a billboard picture. Nothing may crash; a size has sides a header can hold and depends on
// nothing past the first mebibyte; the only refusal is a MapWadError, which leaves the budget as
// it was, and an admission counts four bytes a texel.
#include "RovanCore/Maps/HeightGrid.hpp"
#include "RovanCore/Maps/MapTextureBudget.hpp"
#include "RovanCore/Maps/MapWad.hpp"
#include "RovanCore/Maps/PictureHeader.hpp"

#include <cstdlib>

using rovancore::MapTextureBudget;
using rovancore::MapWadError;
using rovancore::PictureHeader;

namespace {

template <class Admit> void admitted(MapTextureBudget& budget, Admit&& admit) {
    const std::int64_t before = budget.used;
    try {
        const auto [width, height] = admit();
        if (budget.used != before + width * height * 4 || budget.used > budget.limit) std::abort();
    } catch (const MapWadError& e) {
        if (e.message().empty() || budget.used != before) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const voveravu::ByteView bytes(data, size);
    const auto measured = PictureHeader::size(bytes);
    if (measured) {
        const auto [width, height] = *measured;
        if (width < 1 || height < 1 || width > 1'048'575 || height > 1'048'575) std::abort();
    }
    if (const auto png = rovancore::PNGHeader::size(bytes); png && png != measured) std::abort();
    if (size > PictureHeader::jpegWindow &&
        PictureHeader::size(bytes.first(PictureHeader::jpegWindow)) != measured)
        std::abort();

    MapTextureBudget budget(8 * 1024 * 1024);
    admitted(budget, [&] { return budget.admit(bytes, "fuzz.png", size % 2 == 0, size % 3 == 0); });
    admitted(budget, [&] { return budget.admitPicture(bytes, "fuzz"); });
    admitted(budget, [&] { return budget.admitPicture(bytes, "fuzz"); });
    return 0;
}
