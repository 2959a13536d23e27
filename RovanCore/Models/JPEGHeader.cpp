#include "RovanCore/Models/JPEGHeader.hpp"

#include <algorithm>

namespace rovancore {

namespace {

std::int64_t be16(voveravu::ByteView data, std::size_t at) noexcept {
    return std::int64_t{data[at]} << 8 | data[at + 1];
}

} // namespace

std::optional<std::pair<std::int64_t, std::int64_t>> JPEGHeader::size(voveravu::ByteView file) noexcept {
    if (file.size() < 5 || file[0] != 0xFF || file[1] != 0xD8) return std::nullopt;
    // Segments are found in the first mebibyte only, but a frame header found there is measured
    // against the whole file: every peer judges a chart's picture the same way, whatever it read.
    const std::size_t n = std::min(file.size(), looked);
    std::size_t i = 2;
    while (i + 4 <= n) {
        if (file[i] != 0xFF) return std::nullopt;
        const std::uint8_t marker = file[i + 1];
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return std::nullopt;
        if (marker == 0xFF) {
            i += 1;
            continue;
        }
        const std::int64_t length = be16(file, i + 2);
        if (length < 2) return std::nullopt;
        if (marker == 0xC0 || marker == 0xC1) {
            if (file.size() < i + 9) return std::nullopt;
            const std::int64_t height = be16(file, i + 5);
            const std::int64_t width = be16(file, i + 7);
            if (width == 0 || height == 0) return std::nullopt;
            return std::pair{width, height};
        }
        i += static_cast<std::size_t>(length) + 2;
    }
    return std::nullopt;
}

} // namespace rovancore
