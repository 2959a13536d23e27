// A picture's width and height read from the first bytes of a PNG or JPEG file, without decoding
// it. The bytes come from a map package, so every read is bounds-checked and nothing beyond the
// first mebibyte of a JPEG is looked at. Pure; any thread may call it.
#pragma once

#include "VoverAvu/Support/Bytes.hpp"

#include <cstdint>
#include <optional>
#include <utility>

namespace rovancore {

struct PictureHeader {
    // How far into a JPEG the marker walk may look for its frame header.
    static constexpr std::size_t jpegWindow = 1'048'576;

    // (width, height) of a PNG (by PNGHeader), else of a JPEG whose frame header lies within
    // jpegWindow bytes; none for anything else or a frame with a zero side.
    static std::optional<std::pair<std::int64_t, std::int64_t>> size(voveravu::ByteView data) noexcept;
};

} // namespace rovancore
