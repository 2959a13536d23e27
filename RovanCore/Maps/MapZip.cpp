/*
 * Turns a zip archive in memory into a map of paths to bytes and back, in passes that each rely on
 * the checks before them. Reading finds the end record, parses the central directory into Record
 * values, walks the entries by offset to prove that they fill the space up to the directory,
 * applies the limits, and only then unpacks and compares CRCs. Writing judges count, names and
 * sizes first, then builds the local entries and the directory side by side and joins them. Both
 * directions share nameProblem, so a path the writer accepts also passes the reader's naming
 * rules.
 */
#include "RovanCore/Maps/MapZip.hpp"

#include "RovanCore/Maps/MapPackage.hpp"
#include "VoverAvu/Support/NumberText.hpp"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_set>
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
// The version needed to unpack, times ten: 2.0 for deflate, 1.0 for stored.
constexpr std::uint16_t versionDeflated = 20;
constexpr std::uint16_t versionStored = 10;
constexpr std::uint16_t methodStored = 0;
constexpr std::uint16_t methodDeflated = 8;
constexpr std::uint16_t dosTime = 0;
// Packed as years since 1980 in the top seven bits, then four bits of month and five of day: 0 <<
// 9 | 1 << 5 | 1 is 0x0021.
constexpr std::uint16_t dosDate = 0x0021;
// The Unix mode sits in the upper 16 bits, which is where read takes it from again.
constexpr std::uint32_t externalAttributes = 0x81A4u << 16;
// Also keeps name lengths well inside the 16-bit field that write casts them to.
constexpr std::size_t longestName = 255;

constexpr std::uint32_t zip64LocatorSignature = 0x07064B50;
constexpr std::uint32_t descriptorSignature = 0x08074B50;
// The archive comment's length is a 16-bit field, so the end record can start at most 22 + 65,535
// = 65,557 bytes before the end of the file.
constexpr std::size_t longestEndSearch = endRecordBytes + 0xFFFF;
constexpr std::uint16_t flagDescriptor = 0x0008;
constexpr std::uint16_t flagsEncrypted = 0x2041; // encrypted, strong encryption, encrypted directory
constexpr std::size_t mostEmptyDeflated = 16;
// The top four bits of a Unix mode give the file type: a link with mode 0xA1FF masks to 0xA000, a
// regular file with 0x81A4 to 0x8000.
constexpr std::uint32_t modeTypeMask = 0xF000;
constexpr std::uint32_t modeLink = 0xA000;
// The high byte of "version made by" names the system whose attributes an entry carries. Only for
// these two does read take the upper attribute bits as a Unix mode.
constexpr unsigned hostUnix = 3;
constexpr unsigned hostOSX = 19;

// Every read is at an offset already checked against the end record or the directory.
std::uint16_t u16(ByteView data, std::size_t at) {
    return static_cast<std::uint16_t>(data[at] | data[at + 1] << 8);
}

std::uint32_t u32(ByteView data, std::size_t at) {
    // Each byte is widened before the shift: as a plain int, a top byte of 0x80 or more shifted by
    // 24 would reach the sign bit.
    return static_cast<std::uint32_t>(data[at]) | static_cast<std::uint32_t>(data[at + 1]) << 8 |
           static_cast<std::uint32_t>(data[at + 2]) << 16 | static_cast<std::uint32_t>(data[at + 3]) << 24;
}

// One entry as the central directory describes it. Only dataStart comes from elsewhere: it stays 0
// until the walk by offset has checked the local header.
struct Record {
    std::string name;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    // Size of the data as it lies in the archive; raw is its size once unpacked.
    std::size_t stored = 0;
    std::size_t raw = 0;
    std::size_t offset = 0;
    // Empty when the entry was made on a system without Unix modes, and then the link test doesn't
    // apply.
    std::optional<std::uint32_t> mode;
    std::size_t dataStart = 0;
};

std::string plain(std::int64_t n) {
    return voveravu::integerText(n);
}

// The folder every kept name lies in, one level only, or "" when they don't share one.
std::string commonFolder(const std::vector<const Record*>& kept) {
    if (kept.empty()) return {};
    const std::size_t slash = kept.front()->name.find('/');
    if (slash == std::string::npos) return {};
    // The first name proposes the folder and the others must agree. "a/map.json" with
    // "a/skins/x.png" gives "a/"; "a/b/x" with "a/b/y" also gives only "a/"; a single file at the
    // top level gives "".
    const std::string candidate = kept.front()->name.substr(0, slash + 1);
    for (const Record* r : kept)
        if (!r->name.starts_with(candidate) || r->name.size() <= candidate.size()) return {};
    return candidate;
}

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

std::string grouped(std::int64_t n) {
    return MapPackage::groupedNumber(n);
}

// The reader's naming rules, in its order, on the raw bytes of a name; number counts the entries
// from 1 for the one message that can't show the name. A folder entry ends in "/"; only the reader
// meets them, so the writer passes allowFolder false and a trailing "/" is an empty last part.
std::optional<std::string> nameProblem(std::string_view name, std::size_t number, bool allowFolder) {
    // Bytes from 0x80 up fail whether char is signed or not: they are either negative or above
    // 0x7E.
    const bool printable =
        std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
    // Comes first because the later messages show the name and the tests below call front(), which
    // needs a name that isn't empty.
    if (name.empty() || name.size() > longestName || !printable)
        return "entry " + plain(static_cast<std::int64_t>(number)) +
               ": its name isn't allowed (1–255 characters of printable ASCII)";
    const std::string shown(name);
    if (name.find('\\') != std::string_view::npos) return shown + ": a backslash isn't allowed in a name";
    // The second test catches drive prefixes, so "C:x" is refused as well as "C:/x".
    if (name.front() == '/' || (name.size() >= 2 && name[1] == ':'))
        return shown + ": an absolute path isn't allowed";
    std::vector<std::string_view> parts;
    // Splits at every slash and keeps empty parts: "a//b" gives "a", "", "b", and "skins/" gives
    // "skins", "". The part after the last slash is pushed before the loop ends, so parts is never
    // empty.
    for (std::size_t start = 0;;) {
        const std::size_t slash = name.find('/', start);
        parts.push_back(
            name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    // Only an empty last part can pass, and only with allowFolder: "skins/" is then a folder,
    // while "a//b" is refused in both directions.
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (parts[i].empty() && (i + 1 < parts.size() || !allowFolder))
            return shown + ": an empty part in a name isn't allowed";
    // Whole parts are compared, so "a/../b" is refused but "..a" is an ordinary name.
    for (const std::string_view part : parts)
        if (part == "." || part == "..") return shown + ": “.” and “..” aren't allowed in a name";
    return std::nullopt;
}

} // namespace

MapZip::Files MapZip::read(ByteView data, const Limits& limits) {
    const std::size_t count = data.size();
    // A negative limit is raised to 0 first; cast as it is, it would become a huge unsigned number
    // and let any size through.
    if (count > static_cast<std::uint64_t>(std::max<std::int64_t>(limits.fileBytes, 0)))
        throw ZipError("the file is " + grouped(count) + " bytes; a map can be at most " +
                       grouped(limits.fileBytes));
    // The search below subtracts endRecordBytes from count, which would wrap round for a shorter
    // file.
    if (count < endRecordBytes) throw ZipError("this isn't a zip (it's too short)");

    // The end record nearest the end whose comment runs exactly to the last byte.
    std::optional<std::size_t> found;
    const std::size_t lowest = count > longestEndSearch ? count - longestEndSearch : 0;
    // The test uses the value before the decrement, so the body sees count - 22 first and lowest
    // last, and the unsigned index never wraps inside it. A file of exactly 22 bytes starts at 1
    // and tries only offset 0.
    for (std::size_t at = count - endRecordBytes + 1; at-- > lowest;) {
        if (u32(data, at) == endSignature && u16(data, at + 20) == count - at - endRecordBytes) {
            found = at;
            break;
        }
    }
    if (!found) throw ZipError("this isn't a zip (no end of central directory record)");
    const std::size_t end = *found;
    // The zip64 locator is 20 bytes long and lies directly before the end record.
    if (end >= 20 && u32(data, end - 20) == zip64LocatorSignature)
        throw ZipError("it's a zip64 file; maps are far smaller than that needs, so it isn't read");

    const std::uint16_t thisDisk = u16(data, end + 4);
    const std::uint16_t directoryDisk = u16(data, end + 6);
    const std::uint16_t recordsHere = u16(data, end + 8);
    const std::uint16_t recordCount = u16(data, end + 10);
    const std::uint32_t directorySize = u32(data, end + 12);
    const std::uint32_t directoryOffset = u32(data, end + 16);
    if (thisDisk != 0 || directoryDisk != 0 || recordsHere != recordCount)
        throw ZipError("it's a zip split over several files, which isn't read");
    // A field with all bits set means that the real value is in a zip64 record, so it can't be
    // taken as a number.
    if (recordCount == 0xFFFF || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF)
        throw ZipError("it's a zip64 file, which isn't read");
    // Checked before records.reserve, so the count in the file can't ask for more memory than the
    // limit allows.
    if (recordCount > limits.records)
        throw ZipError("the zip has " + plain(recordCount) + " entries; at most " + plain(limits.records));
    // The directory must end exactly where the end record starts. This also proves directoryOffset
    // <= end, on which the subtractions in the loop below rely.
    if (std::size_t{directoryOffset} + directorySize != end)
        throw ZipError(
            "the zip's central directory isn't where its end record says (bytes before or after it)");

    std::vector<Record> records;
    records.reserve(recordCount);
    std::size_t at = directoryOffset;
    for (std::size_t number = 1; number <= recordCount; ++number) {
        const std::string entry = "entry " + plain(number);
        if (end - at < centralRecordBytes || u32(data, at) != centralSignature)
            throw ZipError(entry + ": its central directory record is damaged");
        const std::size_t nameLength = u16(data, at + 28);
        // A record is 46 fixed bytes, then name, extra field and comment. An 8-byte name with
        // neither of the others gives a step of 54. The extra field and comment are stepped over,
        // not interpreted.
        const std::size_t next =
            at + centralRecordBytes + nameLength + u16(data, at + 30) + u16(data, at + 32);
        // Must come before the name is taken: it proves that the name lies inside the directory,
        // and it keeps at <= end for the next round.
        if (next > end) throw ZipError(entry + ": its central directory record runs past the directory");
        if (u16(data, at + 34) != 0) throw ZipError(entry + ": it's on another disk");
        Record r;
        r.name = std::string(voveravu::asText(data.subspan(at + centralRecordBytes, nameLength)));
        // The name is judged before any other message shows it, which is why the checks above
        // speak of the entry by number.
        if (auto problem = nameProblem(r.name, number, true)) throw ZipError(*problem);
        const std::uint32_t stored = u32(data, at + 20);
        const std::uint32_t raw = u32(data, at + 24);
        const std::uint32_t offset = u32(data, at + 42);
        if (stored == 0xFFFFFFFF || raw == 0xFFFFFFFF || offset == 0xFFFFFFFF)
            throw ZipError(r.name + ": it's a zip64 entry, which isn't read");
        r.flags = u16(data, at + 8);
        r.method = u16(data, at + 10);
        r.crc = u32(data, at + 16);
        r.stored = stored;
        r.raw = raw;
        r.offset = offset;
        const unsigned host = data[at + 5];
        if (host == hostUnix || host == hostOSX) r.mode = u32(data, at + 38) >> 16;
        records.push_back(std::move(r));
        at = next;
    }
    // The records must fill the directory exactly, so the count in the end record can't be lower
    // than what is there.
    if (at != end) throw ZipError("the central directory has bytes after its last record");

    // The entries in the order they lie, each starting where the one before ends.
    std::vector<Record*> byOffset;
    // These pointers, and the name views in seen, point into records, so records must not grow or
    // be reordered from here on.
    byOffset.reserve(records.size());
    for (Record& r : records)
        byOffset.push_back(&r);
    std::stable_sort(byOffset.begin(), byOffset.end(),
                     [](const Record* a, const Record* b) { return a->offset < b->offset; });
    std::unordered_set<std::string_view> seen;
    // Where the next entry has to start. An entry at 0 with a 5-byte name, no extra field and 10
    // bytes of data ends at 30 + 5 + 10 = 45, so the next must lie at 45: less is an overlap, more
    // a gap. Two entries at one offset always fail, as each takes at least 30 bytes.
    std::size_t expected = 0;
    for (Record* r : byOffset) {
        const std::string& name = r->name;
        if (!seen.insert(name).second) throw ZipError(name + " appears twice");
        if (r->offset < expected) throw ZipError(name + " overlaps the entry before it");
        if (r->offset > expected)
            throw ZipError("there are bytes before " + name + " that belong to no entry");
        if (r->flags & flagsEncrypted) throw ZipError(name + " is encrypted, which isn't read");
        if (r->method != methodStored && r->method != methodDeflated)
            throw ZipError(name + " is compressed with method " + plain(r->method) +
                           "; only stored (0) and deflate (8) are read");
        if (r->mode && (*r->mode & modeTypeMask) == modeLink)
            throw ZipError(name + " is a link, which isn't allowed");
        const std::size_t local = r->offset;
        // The offset equals expected here, and expected never passes directoryOffset, so the
        // subtraction can't wrap.
        if (directoryOffset - local < localHeaderBytes || u32(data, local) != localSignature)
            throw ZipError(name + ": its local header is damaged");
        const std::size_t localName = u16(data, local + 26);
        const std::size_t dataStart = local + localHeaderBytes + localName + u16(data, local + 28);
        // The range is tested first, so the name is only viewed once it is known to end before the
        // directory.
        if (dataStart > directoryOffset ||
            voveravu::asText(data.subspan(local + localHeaderBytes, localName)) != name)
            throw ZipError(name + ": its local header names another file");
        if (u16(data, local + 6) != r->flags || u16(data, local + 8) != r->method)
            throw ZipError(name + ": its local header and its directory record disagree");
        // With this flag the CRC and sizes follow the data instead of standing in the local
        // header, so the header's fields aren't compared; the ones after the data are, further
        // down.
        const bool descriptor = r->flags & flagDescriptor;
        if (!descriptor && (u32(data, local + 14) != r->crc || u32(data, local + 18) != r->stored ||
                            u32(data, local + 22) != r->raw))
            throw ZipError(name + ": its local header and its directory record give different sizes");
        // Also proves that after, computed next, is at most directoryOffset, so the descriptor
        // checks can subtract it.
        if (directoryOffset - dataStart < r->stored)
            throw ZipError(name + ": its data runs into the central directory");
        std::size_t after = dataStart + r->stored;
        if (descriptor) {
            // The descriptor's signature is optional in the format, so a descriptor takes 12 or 16
            // bytes.
            if (directoryOffset - after >= 4 && u32(data, after) == descriptorSignature) after += 4;
            if (directoryOffset - after < 12 || u32(data, after) != r->crc ||
                u32(data, after + 4) != r->stored || u32(data, after + 8) != r->raw)
                throw ZipError(name + ": the sizes after its data don't match its directory record");
            after += 12;
        }
        r->dataStart = dataStart;
        // Kept at or below directoryOffset by the checks above, which the next round needs.
        expected = after;
    }
    // Closes the proof: everything before the directory belongs to exactly one entry. For an
    // archive without entries both values must be 0.
    if (expected != directoryOffset)
        throw ZipError("there are bytes after the last entry that belong to no entry");

    std::vector<const Record*> kept;
    for (const Record& r : records) {
        // Folders and clutter are dropped only now, so they have already passed the same
        // structural checks as the files that are kept.
        if (r.name.ends_with('/')) {
            if (r.raw != 0) throw ZipError(r.name + " is a folder with data in it");
        } else if (!isSkipped(r.name)) {
            kept.push_back(&r);
        }
    }
    if (kept.size() > static_cast<std::uint64_t>(std::max<std::int64_t>(limits.files, 0)))
        throw ZipError("the map has " + plain(kept.size()) + " files; at most " + plain(limits.files));

    // Length of the shared folder with its slash. For "mymap/" it is 6, so "mymap/map.json"
    // becomes "map.json" and gets the limit meant for that file.
    const std::size_t top = commonFolder(kept).size();
    std::uint64_t total = 0;
    for (const Record* r : kept) {
        const std::string name = r->name.substr(top);
        const std::int64_t limit = name == "map.json" ? limits.mapJSONBytes : limits.entryBytes;
        // Judged on the size the directory declares; the unpacking below is given that same size,
        // so the limit holds for the real data too.
        if (static_cast<std::int64_t>(r->raw) > limit)
            throw ZipError(name + " is " + grouped(r->raw) + " bytes unzipped; it can be at most " +
                           grouped(limit));
        // Can't overflow: at most 65,534 sizes of under 4 GiB each stay below 2^48.
        total += r->raw;
        if (static_cast<std::int64_t>(total) > limits.totalRawBytes)
            throw ZipError("the map unzips to more than " + grouped(limits.totalRawBytes) + " bytes");
        // The copy below takes the stored bytes without looking at raw, so the totals above are
        // only true if both sizes agree.
        if (r->method == methodStored && r->stored != r->raw)
            throw ZipError(name + ": stored, but its two sizes differ");
    }

    Files files;
    for (const Record* r : kept) {
        std::string name = r->name.substr(top);
        // In range because the walk by offset checked dataStart and the stored size against the
        // directory's start.
        const ByteView packed = data.subspan(r->dataStart, r->stored);
        Bytes file;
        if (r->method == methodStored) {
            file.assign(packed.begin(), packed.end());
        } else if (r->raw == 0) {
            // An encoder's empty stream is 2 bytes; a few more are tolerated, never inflated.
            if (r->stored > mostEmptyDeflated)
                throw ZipError(name + ": an empty file with " + plain(r->stored) + " bytes of data");
        } else {
            auto unpacked = MapPackage::inflate(packed, r->raw);
            if (!unpacked)
                throw ZipError(name + ": its compressed data is damaged, or doesn't unzip to the " +
                               grouped(r->raw) + " bytes it says");
            file = std::move(*unpacked);
        }
        // Runs for every kept file; one with raw 0 has no bytes here, so its recorded CRC must be
        // 0.
        if (crc32(file) != r->crc) throw ZipError(name + ": its CRC-32 is wrong (the file is damaged)");
        auto [where, added] = files.try_emplace(std::move(name), std::move(file));
        if (!added) throw ZipError(where->first + " appears twice");
    }
    return files;
}

Bytes MapZip::write(const Files& files) {
    // The views point into the caller's map, which stays alive for the whole call.
    std::vector<FileView> views;
    views.reserve(files.size());
    for (const auto& [path, bytes] : files)
        views.push_back({path, bytes});
    return write(views);
}

Bytes MapZip::write(std::span<const FileView> given) {
    // Copies the views, not the file bytes, so sorting leaves the caller's order alone.
    std::vector<FileView> files(given.begin(), given.end());
    // string_view compares as unsigned bytes like the map's keys, so both overloads give the same
    // archive for the same files. Sorting also puts equal paths side by side, which the duplicate
    // test below needs.
    std::stable_sort(files.begin(), files.end(),
                     [](const FileView& a, const FileView& b) { return a.path < b.path; });
    // Everything that can be judged without compressing is judged first, so a refused archive costs
    // no compression.
    if (files.size() > maxEntries)
        throw ZipError("the zip would hold " + grouped(files.size()) +
                       " files; a zip without zip64 holds at most " + grouped(maxEntries));
    for (std::size_t i = 0; i < files.size(); ++i) {
        // The number in a message is the position after sorting, counted from 1, not the position
        // in the caller's list.
        if (auto problem = nameProblem(files[i].path, i + 1, false)) throw ZipError(*problem);
        // Makes the 32-bit casts of the sizes below lossless.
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
        // An empty file is always stored. So is one that deflate returns nothing for or doesn't
        // shrink: 100 bytes that come out as 100 stay as they are.
        if (!file.bytes.empty()) {
            packed = MapPackage::deflate(file.bytes);
            if (packed && packed->size() >= file.bytes.size()) packed.reset();
        }
        // May point into packed, so packed has to live until the data is appended.
        const ByteView data = packed ? ByteView(*packed) : file.bytes;
        const std::size_t offset = local.size();
        // The end of this entry is the next one's offset or the directory's.
        const std::size_t end = offset + localHeaderBytes + file.path.size() + data.size();
        // Tested before anything is appended. As this end is the next entry's offset, the test
        // also keeps every 32-bit offset in the directory exact.
        if (end > maxFieldValue)
            throw ZipError(std::string(file.path) + " would end at byte " + grouped(end) +
                           " of the zip; a zip without zip64 holds at most " + grouped(maxFieldValue) +
                           " bytes");

        const std::uint16_t version = packed ? versionDeflated : versionStored;
        const std::uint16_t method = packed ? methodDeflated : methodStored;
        // Taken over the unpacked bytes whichever method is used, since read compares it after
        // unpacking.
        const std::uint32_t crc = crc32(file.bytes);
        const auto stored = static_cast<std::uint32_t>(data.size());
        const auto raw = static_cast<std::uint32_t>(file.bytes.size());
        const auto nameLength = static_cast<std::uint16_t>(file.path.size());
        const ByteView name = voveravu::view(file.path);

        local.reserve(end);
        // The fields must keep this order and width: they add up to the 30 bytes of
        // localHeaderBytes, and read finds each by its fixed position.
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

        // The matching directory record, 46 bytes before the name. Version, method, CRC and sizes
        // repeat the local header; read refuses an archive whose two copies of flags, method, CRC
        // or sizes differ.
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
        // Where this entry's local header starts, taken before the entry was appended.
        le32(central, static_cast<std::uint32_t>(offset));
        append(central, name);
    }
    // The directory's own size can't come near the limit: at most maxEntries records of at most
    // 46 + 255 bytes.
    Bytes out = std::move(local);
    // Must be taken before the directory is appended: the local entries end, and the directory
    // starts, at this size.
    const std::size_t directoryOffset = out.size();
    out.reserve(out.size() + central.size() + endRecordBytes);
    append(out, central);
    le32(out, endSignature);
    le16(out, 0); // this disk
    le16(out, 0); // disk of the central directory
    // Entries on this disk, then entries in total; with a single disk they are equal, and read
    // refuses a file where they aren't.
    le16(out, static_cast<std::uint16_t>(files.size()));
    le16(out, static_cast<std::uint16_t>(files.size()));
    le32(out, static_cast<std::uint32_t>(central.size()));
    le32(out, static_cast<std::uint32_t>(directoryOffset));
    le16(out, 0); // comment length
    return out;
}

bool MapZip::looksLikeZip(ByteView data) noexcept {
    // Looks at the first four bytes only, so true doesn't mean that read will accept the data. The
    // bytes 50 4B 03 04 are localSignature in file order, 50 4B 05 06 endSignature.
    if (data.size() < 4 || data[0] != 0x50 || data[1] != 0x4B) return false;
    return (data[2] == 0x03 && data[3] == 0x04) || (data[2] == 0x05 && data[3] == 0x06);
}

bool MapZip::isSkipped(std::string_view path) noexcept {
    // Matches at the top level only: "__MACOSX/x" is skipped, "a/__MACOSX/x" isn't.
    if (path == "__MACOSX" || path.starts_with("__MACOSX/")) return true;
    // Trailing slashes go first, so the folder form "skins/.DS_Store/" is recognised too.
    while (path.ends_with('/'))
        path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    // Only the last part counts, so "a/.DS_Store" is skipped but ".DS_Store/x" isn't.
    return path.substr(slash == std::string_view::npos ? 0 : slash + 1) == ".DS_Store";
}

// The static local is initialised once even when several threads call at the same time, and
// callers get a reference that stays valid.
const std::array<std::uint32_t, 256>& MapZip::crcTable() noexcept {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            // Eight steps, one per bit from the lowest: shift right, and xor in the polynomial
            // when the bit shifted out was 1. For i = 128, seven shifts give 1 and the eighth
            // gives 0 ^ 0xEDB88320, so t[128] is the polynomial itself.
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
    // With no data the loop doesn't run and crc comes back unchanged. That matters because zlib
    // returns its starting value of 0 for a null buffer, which would lose the running CRC.
    for (std::size_t done = 0; done < data.size();) {
        // With a 32-bit uInt, 5,000,000,000 bytes go in two calls, of 4,294,967,295 and
        // 705,032,705 bytes, the second going on from the first one's value.
        const std::size_t n = std::min<std::size_t>(data.size() - done, std::numeric_limits<uInt>::max());
        value = ::crc32(value, data.data() + done, static_cast<uInt>(n));
        done += n;
    }
    // uLong can be 64 bits wide, but the CRC only uses the lower 32, so the cast loses nothing.
    return static_cast<std::uint32_t>(value);
}

} // namespace rovancore
