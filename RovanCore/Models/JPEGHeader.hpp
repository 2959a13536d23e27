// The size of a baseline or extended-sequential JPEG from its frame header, for a chart's picture.
// Its own small walk, stricter than the map package's picture sizes: only frames C0 and C1 count,
// and the walk looks at no more than the first mebibyte of the file. Pure; any thread.
#pragma once

#include "VoverAvu/Support/Bytes.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

namespace rovancore {

struct JPEGHeader {
    // The walk finds segments within this many bytes of the file's start.
    static constexpr std::size_t looked = 1'048'576;

    // (width, height), or none when the file is no such JPEG, a progressive or other frame comes
    // first, or the frame says 0 either way. `file` is the whole file: a frame header that begins
    // inside the first mebibyte is read whole even where it runs past it.
    static std::optional<std::pair<std::int64_t, std::int64_t>> size(voveravu::ByteView file) noexcept;
};

} // namespace rovancore
