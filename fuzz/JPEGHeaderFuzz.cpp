// Walks untrusted bytes as a JPEG for its size. Nothing may crash or read past the bytes given; a
// size has both sides 1 to 65,535, and a file cut anywhere after its frame header keeps that size.
#include "RovanCore/Models/JPEGHeader.hpp"

#include "RovanCore/Models/ChartBook.hpp"

#include <cstdlib>
#include <span>

using namespace rovancore;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span bytes(data, size);
    const auto found = JPEGHeader::size(bytes);
    if (found) {
        const auto [width, height] = *found;
        if (width < 1 || width > 65'535 || height < 1 || height > 65'535) std::abort();
    }
    // The same bytes with the last one dropped: a size found doesn't depend on what follows it,
    // unless the dropped byte was the frame header's own.
    if (size > 0) {
        const auto shorter = JPEGHeader::size(bytes.first(size - 1));
        if (shorter && shorter != found) std::abort();
    }
    (void)ChartBook::pictureProblem(bytes, "chart.jpg");
    (void)ChartBook::pictureProblem(bytes, "chart.png");
    return 0;
}
