// The signed map package container: map.json, its lumps and its signatures. For now this holds the
// naming rule of the files inside a package, which the world check applies to lump names, the
// raw-deflate helpers that the package, the PNG codec and the zip layer share, and the digit grouping
// of the map messages. Pure functions; any thread may call them.
#pragma once

#include "VoverAvu/Support/Bytes.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rovancore {

struct MapPackage {
    // 1 to 64 bytes of a-z, 0-9, "-", "." and "_", the first neither "-" nor ".". Such a name is
    // always a single safe file-name component (never empty, "." or "..", never holding "/").
    static bool isEntryName(std::string_view name) noexcept;

    // A raw DEFLATE stream (no zlib or gzip wrapper) decoded to exactly rawLength bytes; none for
    // empty input, a rawLength of 0, a damaged or unfinished stream, or one that gives any other
    // length. At most rawLength + 1 bytes are ever produced, so a stream that claims little and
    // unpacks to much costs no more than the claim.
    static std::optional<voveravu::Bytes> inflate(voveravu::ByteView data, std::size_t rawLength);
    // The bytes as a raw DEFLATE stream; none for empty input or when the stream would take more
    // than n + n/8 + 1,024 bytes.
    static std::optional<voveravu::Bytes> deflate(voveravu::ByteView data);

    // A count in the map messages, with the digit grouping of the interface language, or English
    // until a language is chosen (67,108,864).
    static std::string groupedNumber(std::int64_t n);
};

} // namespace rovancore
