// Hand-made picture pieces for the picture-size tests: JPEG segments and frame headers, and the
// least of a PNG or JPEG that sizing reads, so each case shows the bytes it is about.
#pragma once

#include "VoverAvu/Support/Bytes.hpp"

#include <algorithm>
#include <cstdint>

namespace rovantest {

// A segment: FF, the marker, and a big-endian length that counts itself and the body.
inline void jpegSegment(voveravu::Bytes& out, std::uint8_t marker, const voveravu::Bytes& body) {
    const std::size_t length = body.size() + 2;
    out.insert(out.end(),
               {0xFF, marker, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
    out.insert(out.end(), body.begin(), body.end());
}

// A frame header's body: precision, height, width, then one component.
inline voveravu::Bytes jpegFrameBody(std::uint16_t width, std::uint16_t height) {
    return {8,
            static_cast<std::uint8_t>(height >> 8),
            static_cast<std::uint8_t>(height),
            static_cast<std::uint8_t>(width >> 8),
            static_cast<std::uint8_t>(width),
            1,
            1,
            0x11,
            0};
}

// A PNG's signature and IHDR header: all that sizing reads.
inline voveravu::Bytes png(std::uint32_t width, std::uint32_t height) {
    voveravu::Bytes out{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (const std::uint32_t side : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<std::uint8_t>(side >> shift));
    return out;
}

// SOI and a baseline frame header.
inline voveravu::Bytes jpeg(std::uint16_t width, std::uint16_t height) {
    voveravu::Bytes out{0xFF, 0xD8};
    jpegSegment(out, 0xC0, jpegFrameBody(width, height));
    return out;
}

// APP15 segments of the largest size that take the next marker to offset `at` (from SOI's 2).
inline voveravu::Bytes paddingTo(std::size_t at) {
    voveravu::Bytes out;
    std::size_t next = 2;
    while (next < at) {
        std::size_t body = std::min<std::size_t>(65'533, at - next - 4);
        if (at - next - 4 - body != 0 && at - next - 4 - body < 4) body -= 4; // leave room for one more
        jpegSegment(out, 0xEF, voveravu::Bytes(body, 0x20));
        next += body + 4;
    }
    return out;
}

} // namespace rovantest
