#include "RovanCore/Maps/MapZip.hpp"

#include "RovanCore/Maps/MapPackage.hpp"
#include "VoverAvu/Support/NumberText.hpp"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace rovancore {
namespace {

using voveravu::Bytes;
using voveravu::ByteView;

// Signatures of the records written and read: local file header, central directory record, end of
// central directory record. Every multi-byte field of the format is little-endian.
constexpr std::uint32_t localSignature = 0x04034B50;
constexpr std::uint32_t centralSignature = 0x02014B50;
constexpr std::uint32_t endSignature = 0x06054B50;
constexpr std::size_t localHeaderBytes = 30;
constexpr std::size_t centralRecordBytes = 46;
constexpr std::size_t endRecordBytes = 22;

// Fixed fields of what the writer makes: made on Unix by a 2.0 tool, 1 January 1980 at midnight,
// a regular file with mode 0100644.
constexpr std::uint16_t versionMadeBy = 0x0314;
constexpr std::uint16_t versionDeflated = 20;
constexpr std::uint16_t versionStored = 10;
constexpr std::uint16_t methodStored = 0;
constexpr std::uint16_t methodDeflated = 8;
constexpr std::uint16_t dosTime = 0;
constexpr std::uint16_t dosDate = 0x0021;
constexpr std::uint32_t externalAttributes = 0x81A4u << 16;
constexpr std::size_t longestName = 255;

void le16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void le32(Bytes& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void append(Bytes& out, ByteView data) {
    out.insert(out.end(), data.begin(), data.end());
}

std::string grouped(std::uint64_t n) {
    return MapPackage::groupedNumber(static_cast<std::int64_t>(n));
}

// The reader's naming rules, in its order, on the raw bytes of a name; number counts the entries
// from 1 for the one message that can't show the name. A folder entry ends in "/"; only the reader
// meets them, so the writer passes allowFolder false and a trailing "/" is an empty last part.
std::optional<std::string> nameProblem(std::string_view name, std::size_t number, bool allowFolder) {
    const bool printable =
        std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
    if (name.empty() || name.size() > longestName || !printable)
        return "entry " + voveravu::integerText(static_cast<std::uint64_t>(number)) +
               ": its name isn't allowed (1–255 characters of printable ASCII)";
    const std::string shown(name);
    if (name.find('\\') != std::string_view::npos) return shown + ": a backslash isn't allowed in a name";
    if (name.front() == '/' || (name.size() >= 2 && name[1] == ':'))
        return shown + ": an absolute path isn't allowed";
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t slash = name.find('/', start);
        parts.push_back(
            name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (parts[i].empty() && (i + 1 < parts.size() || !allowFolder))
            return shown + ": an empty part in a name isn't allowed";
    for (const std::string_view part : parts)
        if (part == "." || part == "..") return shown + ": “.” and “..” aren't allowed in a name";
    return std::nullopt;
}

} // namespace

Bytes MapZip::write(const Files& files) {
    std::vector<FileView> views;
    views.reserve(files.size());
    for (const auto& [path, bytes] : files)
        views.push_back({path, bytes});
    return write(views);
}

Bytes MapZip::write(std::span<const FileView> given) {
    std::vector<FileView> files(given.begin(), given.end());
    std::stable_sort(files.begin(), files.end(),
                     [](const FileView& a, const FileView& b) { return a.path < b.path; });
    // Everything that can be judged without compressing is judged first, so a refused archive costs
    // no compression.
    if (files.size() > maxEntries)
        throw ZipError("the zip would hold " + grouped(files.size()) +
                       " files; a zip without zip64 holds at most " + grouped(maxEntries));
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (auto problem = nameProblem(files[i].path, i + 1, false)) throw ZipError(*problem);
        if (files[i].bytes.size() > maxFieldValue)
            throw ZipError(std::string(files[i].path) + " is " + grouped(files[i].bytes.size()) +
                           " bytes; a zip without zip64 holds at most " + grouped(maxFieldValue) +
                           " bytes per file");
        if (i > 0 && files[i].path == files[i - 1].path)
            throw ZipError(std::string(files[i].path) + " appears twice");
    }

    Bytes local;
    Bytes central;
    for (const FileView& file : files) {
        // The bytes of the archive don't identify a package (its unpacked files do), so the encoder
        // and its level are free; only a strictly shorter form is worth the reader's inflate.
        std::optional<Bytes> packed;
        if (!file.bytes.empty()) {
            packed = MapPackage::deflate(file.bytes);
            if (packed && packed->size() >= file.bytes.size()) packed.reset();
        }
        const ByteView data = packed ? ByteView(*packed) : file.bytes;
        const std::size_t offset = local.size();
        // The end of this entry is the next one's offset or the directory's.
        const std::size_t end = offset + localHeaderBytes + file.path.size() + data.size();
        if (end > maxFieldValue)
            throw ZipError(std::string(file.path) + " would end at byte " + grouped(end) +
                           " of the zip; a zip without zip64 holds at most " + grouped(maxFieldValue) +
                           " bytes");

        const std::uint16_t version = packed ? versionDeflated : versionStored;
        const std::uint16_t method = packed ? methodDeflated : methodStored;
        const std::uint32_t crc = crc32(file.bytes);
        const auto stored = static_cast<std::uint32_t>(data.size());
        const auto raw = static_cast<std::uint32_t>(file.bytes.size());
        const auto nameLength = static_cast<std::uint16_t>(file.path.size());
        const ByteView name = voveravu::view(file.path);

        local.reserve(end);
        le32(local, localSignature);
        le16(local, version);
        le16(local, 0); // flags
        le16(local, method);
        le16(local, dosTime);
        le16(local, dosDate);
        le32(local, crc);
        le32(local, stored);
        le32(local, raw);
        le16(local, nameLength);
        le16(local, 0); // extra field length
        append(local, name);
        append(local, data);

        le32(central, centralSignature);
        le16(central, versionMadeBy);
        le16(central, version);
        le16(central, 0); // flags
        le16(central, method);
        le16(central, dosTime);
        le16(central, dosDate);
        le32(central, crc);
        le32(central, stored);
        le32(central, raw);
        le16(central, nameLength);
        le16(central, 0); // extra field length
        le16(central, 0); // comment length
        le16(central, 0); // disk number start
        le16(central, 0); // internal attributes
        le32(central, externalAttributes);
        le32(central, static_cast<std::uint32_t>(offset));
        append(central, name);
    }
    // The directory's own size can't come near the limit: at most maxEntries records of at most
    // 46 + 255 bytes.
    Bytes out = std::move(local);
    const std::size_t directoryOffset = out.size();
    out.reserve(out.size() + central.size() + endRecordBytes);
    append(out, central);
    le32(out, endSignature);
    le16(out, 0); // this disk
    le16(out, 0); // disk of the central directory
    le16(out, static_cast<std::uint16_t>(files.size()));
    le16(out, static_cast<std::uint16_t>(files.size()));
    le32(out, static_cast<std::uint32_t>(central.size()));
    le32(out, static_cast<std::uint32_t>(directoryOffset));
    le16(out, 0); // comment length
    return out;
}

bool MapZip::looksLikeZip(ByteView data) noexcept {
    if (data.size() < 4 || data[0] != 0x50 || data[1] != 0x4B) return false;
    return (data[2] == 0x03 && data[3] == 0x04) || (data[2] == 0x05 && data[3] == 0x06);
}

bool MapZip::isSkipped(std::string_view path) noexcept {
    if (path == "__MACOSX" || path.starts_with("__MACOSX/")) return true;
    while (path.ends_with('/'))
        path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    return path.substr(slash == std::string_view::npos ? 0 : slash + 1) == ".DS_Store";
}

const std::array<std::uint32_t, 256>& MapZip::crcTable() noexcept {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t v = i;
            for (int bit = 0; bit < 8; ++bit)
                v = (v & 1) ? (v >> 1) ^ 0xEDB88320u : v >> 1;
            t[i] = v;
        }
        return t;
    }();
    return table;
}

std::uint32_t MapZip::crc32(ByteView data) noexcept {
    return crc32Update(0, data);
}

std::uint32_t MapZip::crc32Update(std::uint32_t crc, ByteView data) noexcept {
    // zlib's crc32 is the table's CRC computed several bytes at a time; its length is 32 bits wide.
    uLong value = crc;
    for (std::size_t done = 0; done < data.size();) {
        const std::size_t n = std::min<std::size_t>(data.size() - done, std::numeric_limits<uInt>::max());
        value = ::crc32(value, data.data() + done, static_cast<uInt>(n));
        done += n;
    }
    return static_cast<std::uint32_t>(value);
}

} // namespace rovancore
