// The zip container of a format-2 map package (".rovanwad"): a small subset of the published format
// (one disk, no zip64, no encryption, methods stored and deflate) with fixed field values and a fixed
// order of files, so the same files always give the same archive. Pure functions of their arguments;
// the only state is the CRC table, built once on first use. Any thread may call them.
#pragma once

#include "VoverAvu/Support/Bytes.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace rovancore {

struct MapZip {
    // Relative path with "/" separators to the file's bytes. std::string compares as unsigned bytes,
    // so the map's order is the archive's order: UTF-8 bytes compared one by one, a proper prefix
    // first.
    using Files = std::map<std::string, voveravu::Bytes>;

    // One file given as a view of bytes held elsewhere; the view must outlive the call.
    struct FileView {
        std::string_view path;
        voveravu::ByteView bytes;
    };

    // The limits of one read; the defaults are the standard ones.
    struct Limits {
        std::int64_t fileBytes = 67'108'864;      // largest archive
        std::int64_t records = 2'048;             // most directory records, folders and skipped ones included
        std::int64_t files = 512;                 // most files kept after skipping
        std::int64_t totalRawBytes = 134'217'728; // most unpacked bytes of all kept files together
        std::int64_t entryBytes = 16'777'216;     // most unpacked bytes of one kept file but map.json
        std::int64_t mapJSONBytes = 4'194'304;    // most unpacked bytes of map.json
        static const Limits standard;
    };

    // The one error of the zip layer; what() is the message, a sentence in plain words.
    class ZipError : public std::runtime_error {
    public:
        explicit ZipError(const std::string& message) : std::runtime_error(message) {}
        std::string message() const { return what(); }
    };

    // The files of an archive held whole in memory, under the folder all of them share (one level,
    // whatever its name) and without the clutter of isSkipped and folder entries. Throws ZipError,
    // naming what is wrong, for anything ambiguous, damaged, over the limits or outside the subset:
    // every size is judged from the directory before a byte is inflated, and no byte is read before
    // its offset is checked against the end record or the directory.
    static Files read(voveravu::ByteView data, const Limits& limits);

    // The archive of the files. Throws ZipError for a path the reader would refuse (the reader's
    // message) and for a count or size the format's 16- and 32-bit fields can't hold, so nothing it
    // writes can unpack outside its folder in another tool.
    static voveravu::Bytes write(const Files& files);
    // The same over views, in any order; a path given twice is refused.
    static voveravu::Bytes write(std::span<const FileView> files);

    // True when the data opens with a local file header or, for an empty archive, the end record.
    static bool looksLikeZip(voveravu::ByteView data) noexcept;

    // The clutter archiving tools add: anything under "__MACOSX/" and any ".DS_Store".
    static bool isSkipped(std::string_view path) noexcept;

    // The reflected CRC-32 of zip and PNG (polynomial 0xEDB88320); crc32 of no bytes is 0.
    static const std::array<std::uint32_t, 256>& crcTable() noexcept;
    static std::uint32_t crc32(voveravu::ByteView data) noexcept;
    // Goes on from the CRC-32 of the bytes before: crc32Update(crc32(a), b) == crc32(a + b).
    static std::uint32_t crc32Update(std::uint32_t crc, voveravu::ByteView data) noexcept;

    // Most entries and largest size or offset a zip without zip64 can hold: one below the values
    // that mark a zip64 field, which readers take for one.
    static constexpr std::uint32_t maxEntries = 0xFFFE;
    static constexpr std::uint32_t maxFieldValue = 0xFFFFFFFE;
};

inline const MapZip::Limits MapZip::Limits::standard{};

} // namespace rovancore
