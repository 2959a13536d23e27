/*
 * Turns a map package between its value in memory and its container bytes, and signs and checks
 * it. Writing gathers the entries in order, deflates each where that saves space, and hands the
 * finished bytes to an atomic file write. Reading goes the other way, from a size-capped file read
 * through a strict entry-by-entry decode to the signature list. The map's identifier is a hash of
 * the stored map.json bytes, so those bytes are carried unchanged, and adding a signature doesn't
 * alter it. Rebuilding the map gives new bytes, which is why that path starts again without
 * signatures.
 */
#include "RovanCore/Maps/MapPackage.hpp"

#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Language/LocaleNumbers.hpp"
#include "RovanCore/Support/ValueHash.hpp"
#include "RovanJSON/JSONFields.hpp"
#include "VoverAvu/Crypto/Identity.hpp"
#include "VoverAvu/Support/AtomicFile.hpp"

#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <set>
#include <utility>

namespace rovancore {

namespace fs = std::filesystem;
using voveravu::Bytes;
using voveravu::ByteView;

namespace {

// Window bits -15: a raw stream with the largest window, which is what zip and PNG data hold.
constexpr int rawWindowBits = -15;
constexpr int memoryLevel = 8;
// The most that one avail_in or avail_out can count, so larger buffers go through run in several
// pieces.
constexpr uInt largestChunk = std::numeric_limits<uInt>::max();

// What the container's fields can hold.
constexpr std::uint64_t mostFieldValue = std::numeric_limits<std::uint32_t>::max();

// These numbers are the encoding byte in the container, so changing one makes existing packages
// unreadable.
enum class Encoding : std::uint8_t { stored = 0, deflate = 1 };

// The bounds of signatures.json: an object, a list, objects of two hex strings.
constexpr JSONParseLimits signaturesParseLimits{.depth = 4, .values = 1'000, .stringBytes = 256};

// Runs one of zlib's coders (step gets the stream and whether all input has been handed over) until
// it stops, and gives its last status and the bytes written. zlib counts its buffers in 32 bits, so
// the input and the room to write are handed over in pieces it can hold; once it can make no
// progress (out of input or out of room) it says Z_BUF_ERROR.
template <typename Step>
std::pair<int, std::size_t> run(z_stream& stream, ByteView in, Bytes& out, Step step) {
    // Anything but Z_OK ends the loop, the normal end included, so the caller has to compare the
    // status with Z_STREAM_END to tell success from a stall or damage.
    int status = Z_OK;
    std::size_t read = 0;
    std::size_t written = 0;
    while (status == Z_OK) {
        // A new piece is handed over only once zlib has used up the last one; replacing next_in
        // earlier would skip bytes it hadn't read yet.
        if (stream.avail_in == 0 && read < in.size()) {
            // zlib's next_in isn't const by default, but the coders only read through it.
            stream.next_in = const_cast<Bytef*>(in.data() + read);
            stream.avail_in = static_cast<uInt>(std::min<std::size_t>(in.size() - read, largestChunk));
        }
        if (stream.avail_out == 0 && written < out.size()) {
            stream.next_out = out.data() + written;
            stream.avail_out = static_cast<uInt>(std::min<std::size_t>(out.size() - written, largestChunk));
        }
        const uInt inBefore = stream.avail_in;
        const uInt outBefore = stream.avail_out;
        // read still lacks the bytes waiting in the stream, so equality means the stream holds
        // everything that is left. With 5 GiB of input the first piece is 4,294,967,295 bytes and
        // the flag is false; the second is the remaining 1,073,741,825 and the flag is true. It
        // then stays true, since both sides shrink together.
        status = step(stream, in.size() - read == inBefore);
        read += inBefore - stream.avail_in;
        written += outBefore - stream.avail_out;
    }
    return {status, written};
}

// Being noreturn, it lets callers use an optional straight after a check that fails through here.
[[noreturn]] void fail(const std::string& message) {
    throw MapPackageError(message);
}

// Plain digits, for counts, versions and other numbers that shouldn't change with the interface
// language; byte sizes go through grouped.
std::string digits(std::uint64_t n) {
    return std::to_string(n);
}

std::string grouped(std::int64_t n) {
    return MapPackage::groupedNumber(n);
}

// Shared by read, which judges the reported size, and decode, which judges the bytes in hand, so
// both refusals read the same.
std::string tooLargeFile(std::int64_t size, std::int64_t most) {
    return "the file is " + grouped(size) + " bytes; packages can be at most " + grouped(most);
}

// One entry as written: its name and its bytes before any deflating.
struct PackageEntry {
    // Both members are views: the package, and the signature bytes passed to entriesOf, must
    // outlive the entries.
    std::string_view name;
    ByteView bytes;
};

// The entries in the order they are written. Names are judged first, so nothing the reader would
// refuse whatever its limits gets written.
std::vector<PackageEntry> entriesOf(const MapPackage& package, const Bytes& signatures) {
    // The two reserved names are refused because decode sorts entries by name alone: a lump called
    // signatures.json would come back as signatures.
    for (const auto& [name, bytes] : package.lumps) {
        if (name == MapPackage::mapEntry || name == MapPackage::signaturesEntry)
            fail("a lump can't be named " + name + ": that name is the package's own");
        if (!MapPackage::isEntryName(name))
            fail("the lump name “" + escapedForLog(name) +
                 "” isn't allowed (1–64 characters: a–z, 0–9, '.', '_' and '-')");
    }
    if (package.signatures.size() > MapPackage::maxSignatures)
        fail("the package has " + digits(package.signatures.size()) + " signatures; it can carry at most " +
             digits(MapPackage::maxSignatures));

    std::vector<PackageEntry> entries;
    entries.reserve(package.lumps.size() + 2);
    entries.push_back({MapPackage::mapEntry, package.mapJSON});
    // The lumps world.lumps names, in its order; a map.json that doesn't read names none.
    std::set<std::string_view> listed;
    // A JSONError here only costs the preferred order. Every lump is still written, by the loop
    // below, so a package with an unreadable map.json can still be encoded.
    try {
        std::vector<MapIssue> warnings;
        const MapFile file = MapFile::read(package.mapJSON, warnings);
        for (const MapFile::Lump& lump : file.world.lumps) {
            const auto found = package.lumps.find(lump.name);
            // Names without data are skipped, and so is the second mention of a name, which would
            // otherwise write an entry twice that decode then refuses. The set holds views of the
            // package's own keys, not of the parsed file's names, because it is used after that
            // file is gone.
            if (found == package.lumps.end() || !listed.insert(found->first).second) continue;
            entries.push_back({found->first, found->second});
        }
    } catch (const JSONError&) {
    }
    // std::map keeps the rest in byte order of their names.
    for (const auto& [name, bytes] : package.lumps)
        if (!listed.contains(name)) entries.push_back({name, bytes});
    if (!package.signatures.empty()) entries.push_back({MapPackage::signaturesEntry, signatures});

    // encoded casts these sizes to 32 bits, so this check must come first: 4,294,967,296 bytes
    // would be written as a size of 0.
    for (const PackageEntry& entry : entries)
        if (entry.bytes.size() > mostFieldValue)
            fail(std::string(entry.name) + " is " + grouped(static_cast<std::int64_t>(entry.bytes.size())) +
                 " bytes; a package entry can hold at most " +
                 grouped(static_cast<std::int64_t>(mostFieldValue)));
    if (entries.size() > mostFieldValue) fail("the package has more entries than it can count");
    return entries;
}

// Decodes one element of the signatures list. It throws MapDecodeError, which readSignatures
// catches for each element so that one bad entry doesn't lose the others.
MapPackage::Signature signatureAt(const JSONValue& element, const std::string& path) {
    JSONFields fields(element, path);
    const std::string key = fields.string("key");
    const std::string signature = fields.string("signature");
    MapPackage::Signature out;
    const auto keyBytes = voveravu::fromHex(key);
    // The length check is also what makes the copy below fit: 64 hex characters give exactly the
    // key's 32 bytes. The signature is handled the same way, with 128 characters for 64 bytes.
    if (!keyBytes || keyBytes->size() != out.key.size())
        throw MapDecodeError(fields.at("key"), "expected 64 hex characters");
    const auto signatureBytes = voveravu::fromHex(signature);
    if (!signatureBytes || signatureBytes->size() != out.signature.size())
        throw MapDecodeError(fields.at("signature"), "expected 128 hex characters");
    std::copy(keyBytes->begin(), keyBytes->end(), out.key.begin());
    std::copy(signatureBytes->begin(), signatureBytes->end(), out.signature.begin());
    return out;
}

// Closes a descriptor when it goes.
struct OpenFile {
    // A negative value means nothing is open. Keep one object per descriptor, since a copy would
    // close the same number again.
    int fd = -1;
    ~OpenFile() {
        if (fd >= 0) ::close(fd);
    }
};

} // namespace

// Covers both fields, as the defaulted equality does, so equal signatures hash alike. The views
// carry explicit lengths because raw key bytes may include zeros.
std::size_t MapPackage::Signature::hash() const {
    return ValueHash::of(std::string_view(reinterpret_cast<const char*>(key.data()), key.size()),
                         std::string_view(reinterpret_cast<const char*>(signature.data()), signature.size()));
}

bool MapPackage::isEntryName(std::string_view name) noexcept {
    // The empty test comes first so that name[0] exists. "a.b" passes, while "..", ".a" and "-a"
    // fail here on their first character.
    if (name.empty() || name.size() > 64 || name[0] == '-' || name[0] == '.') return false;
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_'))
            return false;
    return true;
}

// Hashes the bytes as stored, not a re-encoded form, so even a change of whitespace gives another
// identifier. Lumps count only through what map.json records about them.
voveravu::Digest32 MapPackage::contentHash() const {
    return voveravu::sha256(mapJSON);
}

std::string MapPackage::contentID() const {
    return voveravu::hex(contentHash());
}

// The signature covers the hash as lower-case hex text, not its raw bytes. Changing the prefix or
// the letter case would invalidate every signature already made.
Bytes MapPackage::signedMessage(const voveravu::Digest32& contentHash) {
    Bytes message = voveravu::toBytes(signedPrefix);
    const std::string id = voveravu::hex(contentHash);
    message.insert(message.end(), id.begin(), id.end());
    return message;
}

Bytes MapPackage::encoded(bool compress) const {
    // Kept in a local for the whole function because the signatures entry only views these bytes.
    const Bytes signatures = this->signatures.empty() ? Bytes{} : signaturesJSON();
    const std::vector<PackageEntry> entries = entriesOf(*this, signatures);
    voveravu::ByteWriter out;
    out.bytes(magic);
    out.u32(containerVersion);
    out.u32(static_cast<std::uint32_t>(entries.size()));
    for (const PackageEntry& entry : entries) {
        std::optional<Bytes> deflated;
        if (compress) {
            // Empty entries get no stream and so are written as stored with both sizes 0; decode
            // refuses a deflate entry that unpacks to nothing.
            deflated = deflate(entry.bytes);
            // A tie goes to the stored form: 100 bytes that deflate to 100 are written as they
            // are, which spares the reader an inflate.
            if (deflated && deflated->size() >= entry.bytes.size()) deflated.reset();
        }
        const ByteView stored = deflated ? ByteView(*deflated) : entry.bytes;
        // The casts from here on lose nothing, since entriesOf has limited names to 64 bytes and
        // entries to 32-bit sizes. The order of the fields has to match the order in which decode
        // reads them.
        out.u16(static_cast<std::uint16_t>(entry.name.size()));
        out.bytes(voveravu::view(entry.name));
        out.u8(static_cast<std::uint8_t>(deflated ? Encoding::deflate : Encoding::stored));
        out.u32(static_cast<std::uint32_t>(stored.size()));
        out.u32(static_cast<std::uint32_t>(entry.bytes.size()));
        out.bytes(stored);
    }
    return std::move(out).data();
}

void MapPackage::write(const fs::path& file, bool compress) const {
    // Encoding finishes before the file is touched, so a package that can't be encoded leaves the
    // disk alone.
    const Bytes bytes = encoded(compress);
    if (const auto error = voveravu::AtomicFile::write(file, bytes))
        throw fs::filesystem_error("can't write the map package", file, error);
}

MapPackage MapPackage::read(const fs::path& file, const MapLimits& limits) {
    // Reads errno, so it has to be called straight after the call that failed, before anything
    // else can change it.
    const auto failed = [&](const char* what) {
        const std::error_code error(errno, std::generic_category());
        throw fs::filesystem_error(what, file, error);
    };
    // Non-blocking, so a pipe with no writer can't stall the open; reads block again below.
    OpenFile open{::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (open.fd < 0) failed("can't open the map package");
    struct stat st {};
    if (::fstat(open.fd, &st) != 0) failed("can't read what the file is");
    // Only a regular file's size is judged here; for a pipe or device the cap on reading and the
    // check in decode do the work. A file of exactly the limit passes.
    if (S_ISREG(st.st_mode) && st.st_size > limits.packageBytes)
        fail(tooLargeFile(st.st_size, limits.packageBytes));
    // F_SETFL replaces the whole set of status flags, so the current ones are fetched first and
    // only O_NONBLOCK is taken out.
    const int flags = ::fcntl(open.fd, F_GETFL);
    if (flags < 0 || ::fcntl(open.fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        failed("can't read the map package");
    // Whatever the size said, one byte past the limit is all that is read: decoding refuses it.
    Bytes bytes;
    // With a limit of 1,000 this is 1,001: one extra byte is enough for decode to see that the
    // data is too long. A negative limit counts as 0, since casting it directly would give a huge
    // number. Adding 1 after the cast can't overflow, even for the largest signed limit.
    const auto most = static_cast<std::uint64_t>(std::max<std::int64_t>(limits.packageBytes, 0)) + 1;
    const auto expected = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
    if (const auto error = voveravu::AtomicFile::readUpTo(open.fd, expected, most, bytes))
        throw fs::filesystem_error("can't read the map package", file, error);
    return decode(bytes, limits);
}

// Runs the lenient decode with no trusted keys and turns its first left-out line into an error, so
// here one bad signature entry refuses the whole package.
MapPackage MapPackage::decode(ByteView data, const MapLimits& limits) {
    std::vector<std::string> leftOut;
    MapPackage package = decode(data, limits, leftOut);
    if (!leftOut.empty()) fail(leftOut.front());
    return package;
}

// Walks the container once from front to back, checking each field before using it. Apart from
// map.json having to come first, the order of entries isn't checked, so readers accept orders the
// writer wouldn't produce.
MapPackage MapPackage::decode(ByteView data, const MapLimits& limits, std::vector<std::string>& leftOut,
                              std::span<const std::string> trusting) {
    if (data.size() > static_cast<std::uint64_t>(std::max<std::int64_t>(limits.packageBytes, 0)))
        fail(tooLargeFile(static_cast<std::int64_t>(data.size()), limits.packageBytes));
    // The length test guards std::equal, which reads as many bytes as the magic has without
    // looking at where the data ends.
    if (data.size() < magic.size() || !std::equal(magic.begin(), magic.end(), data.begin()))
        fail("this isn't a Rovan map (a .rovanmap file starts with ROVANMAP)");
    voveravu::ByteReader reader(data.subspan(magic.size()));
    const auto version = reader.u32();
    if (!version) fail("the file ends inside its header");
    if (*version != containerVersion)
        fail("the package is container version " + digits(*version) +
             "; this version of Rovan reads version " + digits(containerVersion) +
             ". Update Rovan to open it.");
    const auto count = reader.u32();
    if (!count) fail("the file ends inside its header");
    // Zero is refused because a package without map.json has no identifier to sign.
    if (*count == 0 || *count > limits.entries)
        fail("the package has " + digits(*count) + " entries; it must have 1 to " + digits(limits.entries));

    MapPackage package;
    std::set<std::string, std::less<>> seen;
    std::optional<Bytes> signatures;
    std::int64_t total = 0;
    // Counts from 1 because k also appears in the messages, where the first entry is "entry 1".
    for (std::uint32_t k = 1; k <= *count; ++k) {
        const std::string entry = "entry " + digits(k);
        const auto nameLength = reader.u16();
        const auto nameBytes = nameLength ? reader.view(*nameLength) : std::nullopt;
        if (!nameBytes) fail(entry + ": the file ends inside its name");
        // isEntryName takes only ASCII bytes, so a name it passes is also ASCII.
        const std::string name(voveravu::asText(*nameBytes));
        if (!isEntryName(name))
            fail(entry + ": its name isn't allowed (1–64 characters: a–z, 0–9, '.', '_' and '-')");
        // Without this a repeated lump would be dropped silently by emplace, and a repeated
        // map.json would replace the first.
        if (!seen.insert(name).second) fail(name + " appears twice");
        if (k == 1 && name != mapEntry) fail("the first entry must be map.json, not " + name);

        const auto encoding = reader.u8();
        // Each field is read only if the one before it was there, so the single check below covers
        // all three.
        const auto storedSize = encoding ? reader.u32() : std::nullopt;
        const auto unpackedSize = storedSize ? reader.u32() : std::nullopt;
        if (!unpackedSize) fail(name + ": the file ends inside its header");
        // signatures.json falls under the lump limit, as it has none of its own.
        const std::int64_t limit = name == mapEntry ? limits.mapJSONBytes : limits.lumpBytes;
        if (std::int64_t{*unpackedSize} > limit)
            fail(name + " is " + grouped(*unpackedSize) + " bytes; it can be at most " + grouped(limit));
        // Adds up the claimed sizes before any unpacking. With a total limit of 100 and two
        // entries of 60, the second makes 120 and is refused before its data is looked at.
        total += *unpackedSize;
        if (total > limits.totalRawBytes)
            fail("the package unpacks to more than " + grouped(limits.totalRawBytes) + " bytes");
        const auto stored = reader.view(*storedSize);
        if (!stored) fail(name + ": the file ends inside its data (it's cut short)");

        Bytes bytes;
        if (*encoding == static_cast<std::uint8_t>(Encoding::deflate)) {
            // inflate accepts only output of exactly the claimed length, so the size added to the
            // total is also the size produced.
            auto inflated = *unpackedSize == 0 ? std::nullopt : inflate(*stored, *unpackedSize);
            if (!inflated) fail(name + ": its compressed data is damaged (or isn't the size it says)");
            bytes = std::move(*inflated);
        } else if (*encoding != static_cast<std::uint8_t>(Encoding::stored)) {
            fail(name + ": unknown encoding " + digits(*encoding) + " (0 is stored, 1 is deflate)");
        } else if (*storedSize != *unpackedSize) {
            // For stored data the two sizes say the same thing twice; the limits above were
            // applied to the unpacked one, so the other must agree.
            fail(name + ": stored and unpacked sizes differ for an entry that isn't compressed");
        } else {
            // Copies out of the input, so the package doesn't depend on the caller's buffer.
            bytes.assign(stored->begin(), stored->end());
        }

        if (name == mapEntry)
            package.mapJSON = std::move(bytes);
        else if (name == signaturesEntry)
            signatures = std::move(bytes);
        else
            package.lumps.emplace(name, std::move(bytes));
    }
    // Signatures are parsed only after this, so damage to the container is reported ahead of any
    // problem inside signatures.json.
    if (!reader.isAtEnd()) fail("there are " + digits(reader.remaining()) + " bytes after the last entry");
    if (signatures) {
        SignatureReading reading = readSignatures(*signatures, trusting);
        package.signatures = std::move(reading.signatures);
        // Appends without clearing, so lines already in the caller's list stay in front.
        leftOut.insert(leftOut.end(), reading.leftOut.begin(), reading.leftOut.end());
    }
    return package;
}

std::optional<Bytes> MapPackage::inflate(ByteView data, std::size_t rawLength) {
    // The largest size_t is refused because adding the spare byte would wrap the buffer size to 0.
    if (data.empty() || rawLength < 1 || rawLength == std::numeric_limits<std::size_t>::max())
        return std::nullopt;
    // One spare byte: a stream that fills it unpacks to more than it claims.
    Bytes out(rawLength + 1);
    z_stream stream{};
    if (inflateInit2(&stream, rawWindowBits) != Z_OK) return std::nullopt;
    // Out of input before the stream's end: cut short; the spare byte filled: longer than claimed.
    const auto [status, written] =
        run(stream, data, out, [](z_stream& s, bool) { return ::inflate(&s, Z_NO_FLUSH); });
    // Frees zlib's state before the result is judged, so the refusal below doesn't leak it.
    inflateEnd(&stream);
    // Both tests are needed. For a claim of 10 bytes the buffer holds 11: a stream of 8 ends
    // properly but with the wrong count, one of 11 fills the buffer and fails on the count too,
    // and one of 12 runs out of room before its end.
    if (status != Z_STREAM_END || written != rawLength) return std::nullopt;
    out.resize(rawLength);
    return out;
}

std::optional<Bytes> MapPackage::deflate(ByteView data) {
    if (data.empty()) return std::nullopt;
    // For 800 bytes this is 800 + 100 + 1,024 = 1,924. The division rounds down, so inputs under 8
    // bytes get just the fixed 1,024 extra.
    const std::size_t room = data.size() + data.size() / 8 + 1024;
    Bytes out(room);
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, rawWindowBits, memoryLevel,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    // Out of room: the stream doesn't fit the room it is given.
    const auto [status, written] = run(stream, data, out, [](z_stream& s, bool last) {
        // Z_FINISH tells zlib that no input follows, so it may be used only once the last piece is
        // in. From then on it must be passed on every call, which holds because the flag stays
        // true.
        return ::deflate(&s, last ? Z_FINISH : Z_NO_FLUSH);
    });
    deflateEnd(&stream);
    if (status != Z_STREAM_END) return std::nullopt;
    out.resize(written);
    return out;
}

// The strict form: with no trusted keys, an entry that doesn't read or a 17th that does becomes an
// error carrying the first such line.
std::vector<MapPackage::Signature> MapPackage::parseSignatures(ByteView data) {
    SignatureReading reading = readSignatures(data);
    if (!reading.leftOut.empty()) fail(reading.leftOut.front());
    // The move is spelled out because a member of a local isn't moved by a plain return.
    return std::move(reading.signatures);
}

// Works in two steps: first it reads every entry it can, then it picks which to keep. Invalid JSON
// or a wrong overall shape throws, while a bad single entry only adds a line to leftOut. Nothing
// is verified here.
MapPackage::SignatureReading MapPackage::readSignatures(ByteView data,
                                                        std::span<const std::string> trusting) {
    const std::string file(signaturesEntry);
    JSONValue json;
    try {
        json = JSONValue::parse(data, signaturesParseLimits);
    } catch (const JSONParseError& error) {
        fail(file + " isn't valid JSON (" + error.what() + ")");
    }
    SignatureReading reading;
    // Every entry that reads (the parse limits bound them to a few hundred), in file order.
    std::vector<Signature> read;
    const auto entry = [&](const JSONValue& element, const std::string& path) {
        // Caught inside the callback so that the list carries on with the next element.
        try {
            read.push_back(signatureAt(element, path));
        } catch (const MapDecodeError& error) {
            reading.leftOut.emplace_back(error.what());
        }
        // The value means nothing: the result of list is discarded and the signatures are gathered
        // in read.
        return 0;
    };
    try {
        JSONFields fields(json, file);
        (void)fields.list("signatures", entry);
    } catch (const MapDecodeError& error) {
        fail(error.what());
    }
    // At most maxSignatures are kept and so checked: those by trusted keys first, then the rest,
    // each in file order, so that entries anyone could have put before a trusted signature don't
    // push it out. The kept ones stay in file order.
    std::vector<bool> kept(read.size(), false);
    std::size_t keeping = 0;
    // Two passes share one count. If 20 entries read and only the 18th is by a trusted key, the
    // first pass keeps that one and the second keeps entries 1 to 15; the result is 1 to 15 and
    // then 18. With no trusted keys the first pass keeps nothing and the second takes the first
    // 16.
    for (const bool byTrusted : {true, false})
        for (std::size_t i = 0; i < read.size() && keeping < maxSignatures; ++i)
            if (!kept[i] && isTrusted(read[i].key, trusting) == byTrusted) {
                kept[i] = true;
                ++keeping;
            }
    for (std::size_t i = 0; i < read.size(); ++i)
        if (kept[i]) reading.signatures.push_back(read[i]);
    // Counts the entries that read, so malformed ones don't use up places. One line is added
    // however many were dropped.
    if (read.size() > maxSignatures)
        reading.leftOut.push_back(file + ": more than " + digits(maxSignatures) + " signatures");
    return reading;
}

// Compares against lower-case hex text, so a key listed in upper case doesn't match. An empty list
// trusts no key.
bool MapPackage::isTrusted(const voveravu::Key32& key, std::span<const std::string> trusting) {
    return std::find(trusting.begin(), trusting.end(), voveravu::hex(key)) != trusting.end();
}

// Looks only at keys and verifies nothing, so pass it the good list from signatureCheck, not a
// package's raw signatures. An empty list on either side gives false.
bool MapPackage::vouchedFor(std::span<const Signature> good, std::span<const std::string> trusting) {
    return std::any_of(good.begin(), good.end(),
                       [&](const Signature& signature) { return isTrusted(signature.key, trusting); });
}

Bytes MapPackage::signaturesJSON() const {
    std::vector<JSONValue> list;
    list.reserve(signatures.size());
    for (const Signature& signature : signatures)
        list.push_back(JSONValue::makeObject(
            {{"key", voveravu::hex(signature.key)}, {"signature", voveravu::hex(signature.signature)}}));
    return JSONValue::makeObject({{"signatures", JSONValue::makeArray(std::move(list))}}).canonicalData();
}

MapPackage::SignatureCheck MapPackage::signatureCheck() const {
    // Built once outside the loop, because it hashes the whole of map.json.
    const Bytes message = signedMessage();
    SignatureCheck check;
    // Every signature lands in exactly one of the two lists, and each list keeps the package's
    // order.
    for (const Signature& signature : signatures)
        (voveravu::Identity::verify(signature.signature, message, signature.key) ? check.good : check.bad)
            .push_back(signature);
    return check;
}

MapPackage MapPackage::countersigned(const voveravu::Identity& identity) const {
    return countersigned(identity.publicKey(), [&](ByteView message) { return identity.sign(message); });
}

std::vector<MapPackage::Signature> MapPackage::keptForCountersigning(std::vector<Signature> signatures,
                                                                     const voveravu::Key32& key) {
    // Dropping the key's own signature comes before counting, so a full package can still be
    // signed again: 16 with one by this key leaves 15, and the new one makes 16 again.
    std::erase_if(signatures, [&](const Signature& s) { return s.key == key; });
    if (signatures.size() >= maxSignatures)
        fail("the map already carries " + digits(maxSignatures) +
             " signatures of other keys, the most a map can hold");
    return signatures;
}

MapPackage MapPackage::countersigned(const voveravu::Key32& publicKey, const Signer& sign) const {
    // Runs before the signer is called, so a package with no room is refused without using the
    // key.
    std::vector<Signature> kept = keptForCountersigning(signatures, publicKey);
    const auto signature = sign(signedMessage());
    if (!signature) fail("the map couldn't be signed: signing with the key failed");
    // The copy keeps mapJSON byte for byte, so the signed message is the same and the other
    // signatures remain as valid as they were.
    MapPackage out = *this;
    out.signatures = std::move(kept);
    out.signatures.push_back({publicKey, *signature});
    return out;
}

MapPackage MapPackage::signedBy(const voveravu::Identity& identity) const {
    return signedBy(identity.publicKey(), [&](ByteView message) { return identity.sign(message); });
}

MapPackage MapPackage::signedBy(const voveravu::Key32& publicKey, const Signer& sign) const {
    Contents contents = file();
    const std::string key = voveravu::hex(publicKey);
    // Compared as text, so the same key in upper case counts as different and leads to a rebuild.
    // On a match map.json isn't rewritten, and signatures by other keys are kept.
    if (contents.file.author.key == key) return countersigned(publicKey, sign);
    contents.file.author.key = key;
    // The new author key changes map.json and with it the signed message, so old signatures
    // couldn't verify. Rebuilding also records the lumps' hashes and sizes afresh from the data,
    // which the branch above doesn't do.
    return fromFile(contents.file, lumps).countersigned(publicKey, sign);
}

// Checks names in both directions, so the lumps given and the lumps named end up the same set. It
// works on a copy, leaving the caller's map as it was.
MapPackage MapPackage::fromFile(const MapFile& file, std::map<std::string, Bytes> lumps) {
    MapFile map = file;
    std::vector<MapFile::Lump>& named = map.world.lumps;
    for (const auto& given : lumps) {
        const std::string& name = given.first;
        const bool isNamed = std::any_of(named.begin(), named.end(),
                                         [&](const MapFile::Lump& lump) { return lump.name == name; });
        if (!isNamed)
            throw MapDecodeError("world.lumps", "the lump \"" + name + "\" isn't named in world.lumps");
    }
    for (std::size_t i = 0; i < named.size(); ++i) {
        const auto found = lumps.find(named[i].name);
        if (found == lumps.end())
            throw MapDecodeError(JSONValue::elementPath("world.lumps", i),
                                 "no data given for the lump \"" + named[i].name + "\"");
        // Replaces whatever hash and size the map held, so stale records can't get into the new
        // package.
        named[i].sha256 = voveravu::hex(voveravu::sha256(found->second));
        named[i].bytes = static_cast<std::int64_t>(found->second.size());
    }
    // Encoding has to come after the loop, or the identifier would cover the old hashes and sizes.
    MapPackage package;
    package.mapJSON = map.canonicalData();
    package.lumps = std::move(lumps);
    return package;
}

// Parses map.json anew on each call. Changing the result doesn't change the package; fromFile is
// the way to turn an edited map back into one.
MapPackage::Contents MapPackage::file() const {
    Contents contents;
    contents.file = MapFile::read(mapJSON, contents.warnings);
    return contents;
}

std::string MapPackage::groupedNumber(std::int64_t n) {
    // The result depends on the current language, so it is for messages and not for anything that
    // is parsed or hashed.
    const Locale locale = Localizer::shared().formatLocale().value_or(AppLanguage::english().locale());
    return localeNumbers::integer(locale, n, true);
}

} // namespace rovancore
