// The signed map package (".rovanmap"): map.json exactly as stored, the map's data lumps and up to
// 16 Ed25519 signatures over "rovan-map-v1:" and the map's identifier. This is the value in memory
// with its container's writer and strict reader, the signatures file, signing and checking, and the
// naming rule, raw-deflate helpers and digit grouping that the PNG codec and the zip layer share.
// A package is a plain value: every operation gives new bytes or a new package. Any thread may
// call any of it.
//
// The container, every integer unsigned and big-endian, nothing between or after:
//   "ROVANMAP", version u32 (1), entry count u32, then per entry:
//   name length u16, name, encoding u8 (0 stored, 1 raw deflate), stored size u32, unpacked size
//   u32, stored bytes.
// Entries go map.json first, then the lumps world.lumps names in its order, then other lumps by
// name, then signatures.json when there are signatures.
#pragma once

#include "RovanCore/Maps/MapFile.hpp"
#include "RovanCore/Maps/MapIssue.hpp"
#include "RovanCore/Maps/MapLimits.hpp"
#include "VoverAvu/Crypto/Primitives.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace voveravu {
struct Identity;
}

namespace rovancore {

// Why a package can't be read, written or signed; what() is the message, in English.
class MapPackageError : public std::runtime_error {
public:
    explicit MapPackageError(const std::string& message) : std::runtime_error(message) {}
    std::string message() const { return what(); }
};

struct MapPackage {
    static constexpr std::string_view fileExtension = "rovanmap";
    static constexpr std::array<std::uint8_t, 8> magic = {'R', 'O', 'V', 'A', 'N', 'M', 'A', 'P'};
    static constexpr std::uint32_t containerVersion = 1;
    static constexpr std::string_view mapEntry = "map.json";
    static constexpr std::string_view signaturesEntry = "signatures.json";
    // The most signatures a package carries; the reader refuses more and so does the writer.
    static constexpr std::size_t maxSignatures = 16;
    static constexpr std::string_view signedPrefix = "rovan-map-v1:";

    struct Signature {
        voveravu::Key32 key{};           // raw Ed25519 public key
        voveravu::Signature signature{}; // over the package's signed message
        bool operator==(const Signature&) const = default;
        std::size_t hash() const;
        using SelfHashed = void;
    };

    struct SignatureCheck {
        std::vector<Signature> good;
        std::vector<Signature> bad;
    };

    // A map read from map.json with the reader's warnings.
    struct Contents {
        MapFile file;
        std::vector<MapIssue> warnings;
    };

    // Signs a message for a public key: absent when signing fails. Lets callers sign with a key
    // held elsewhere, and tests sign with one that fails.
    using Signer = std::function<std::optional<voveravu::Signature>(voveravu::ByteView message)>;

    voveravu::Bytes mapJSON;                      // as stored: the identifier is computed over it
    std::map<std::string, voveravu::Bytes> lumps; // every other entry but signatures.json
    std::vector<Signature> signatures;            // in the order added or read

    bool operator==(const MapPackage&) const = default;

    // 1 to 64 bytes of a-z, 0-9, "-", "." and "_", the first neither "-" nor ".". Such a name is
    // always a single safe file-name component (never empty, "." or "..", never holding "/").
    static bool isEntryName(std::string_view name) noexcept;

    // SHA-256 of mapJSON, and as 64 lower-case hex digits: the map's identifier.
    voveravu::Digest32 contentHash() const;
    std::string contentID() const;
    // "rovan-map-v1:" and the hash's 64 lower-case hex digits: 77 bytes, what every signature signs.
    static voveravu::Bytes signedMessage(const voveravu::Digest32& contentHash);
    voveravu::Bytes signedMessage() const { return signedMessage(contentHash()); }

    // The container file. With `compress`, an entry is stored deflated only when that is strictly
    // shorter. Throws MapPackageError for what the reader would refuse to take back whatever the
    // limits: a lump name isEntryName refuses or that is map.json or signatures.json, more than
    // 16 signatures, or an entry too large for its size fields. MapLimits are not applied here.
    voveravu::Bytes encoded(bool compress = true) const;
    // encoded(compress) written to the file atomically. Throws MapPackageError as encoded does, or
    // std::filesystem::filesystem_error; a failed write leaves any old file as it was.
    void write(const std::filesystem::path& file, bool compress = true) const;

    // Reads a package file and decodes it. A size the file system reports above packageBytes is
    // refused before any content is read; whatever the file is (a pipe, a device, a file that
    // grows), at most packageBytes + 1 bytes are read. Throws MapPackageError, or
    // std::filesystem::filesystem_error when the file can't be opened or read.
    static MapPackage read(const std::filesystem::path& file, const MapLimits& limits = MapLimits::standard);
    // The strict reader: throws MapPackageError with the first problem found. Sizes are judged
    // against the limits before an entry's data is copied or inflated, so a hostile package costs
    // at most packageBytes of input and totalRawBytes of output. The lumps are not compared with
    // what map.json records for them.
    static MapPackage decode(voveravu::ByteView data, const MapLimits& limits = MapLimits::standard);
    // The same, but signatures.json read as readSignatures reads it, trusting those keys: the
    // entries left out are described in `leftOut` rather than refused, and the package holds only
    // those kept.
    static MapPackage decode(voveravu::ByteView data, const MapLimits& limits,
                             std::vector<std::string>& leftOut, std::span<const std::string> trusting = {});

    // A raw DEFLATE stream (no zlib or gzip wrapper) decoded to exactly rawLength bytes; none for
    // empty input, a rawLength of 0, a damaged or unfinished stream, or one that gives any other
    // length. At most rawLength + 1 bytes are ever produced, so a stream that claims little and
    // unpacks to much costs no more than the claim.
    static std::optional<voveravu::Bytes> inflate(voveravu::ByteView data, std::size_t rawLength);
    // The bytes as a raw DEFLATE stream; none for empty input or when the stream would take more
    // than n + n/8 + 1,024 bytes.
    static std::optional<voveravu::Bytes> deflate(voveravu::ByteView data);

    // The signatures of a signatures.json: {"signatures": [{"key": 64 hex digits, "signature": 128
    // hex digits}, ...]}, hex in either case, at most 16. Throws MapPackageError naming the JSON
    // path of the first problem.
    static std::vector<Signature> parseSignatures(voveravu::ByteView data);
    // The same file read entry by entry: at most 16 of the entries that read, those by a key of
    // `trusting` first and then the others, each in file order (and kept in file order), with a
    // line for each entry that doesn't read and one when more than 16 read, as parseSignatures
    // would name them. Throws MapPackageError only when the file as a whole doesn't read. The
    // content id does not cover signatures.json, so anyone who relays a package can add entries
    // to it, before a trusted signature as well as after: the lines are warnings where vouchedFor
    // holds, and refusals otherwise.
    struct SignatureReading {
        std::vector<Signature> signatures;
        std::vector<std::string> leftOut;
    };
    static SignatureReading readSignatures(voveravu::ByteView data,
                                           std::span<const std::string> trusting = {});
    // Whether the key is one of `trusting` (64 lower-case hex digits each, compared as text).
    static bool isTrusted(const voveravu::Key32& key, std::span<const std::string> trusting);
    // The one rule of every check: whether one of the good signatures is by a key of `trusting`.
    static bool vouchedFor(std::span<const Signature> good, std::span<const std::string> trusting);
    // The signatures as canonical JSON in lower-case hex: what signatures.json holds.
    voveravu::Bytes signaturesJSON() const;
    // Every signature verified against the signed message, in order. Whose keys to trust is the
    // caller's matter.
    SignatureCheck signatureCheck() const;

    // A copy with the identity's signature added last, after dropping any earlier one by the same
    // key. Throws MapPackageError when signing fails, so no unsigned package passes for signed,
    // and before signing when 16 signatures of other keys are there already.
    MapPackage countersigned(const voveravu::Identity& identity) const;
    MapPackage countersigned(const voveravu::Key32& publicKey, const Signer& sign) const;
    // What a countersigning by `key` keeps of the signatures before adding its own: every one by
    // another key, in order. Throws MapPackageError when that leaves 16: a 17th signature would
    // make the package unreadable to every reader.
    static std::vector<Signature> keptForCountersigning(std::vector<Signature> signatures,
                                                        const voveravu::Key32& key);
    // A copy signed by the identity as the map's author: when map.json names another author key
    // (or the same in upper case), the map is rebuilt naming this key, which gives a new
    // identifier and drops every earlier signature. Throws MapDecodeError when map.json doesn't
    // read or the map can't be rebuilt, MapPackageError when signing fails.
    MapPackage signedBy(const voveravu::Identity& identity) const;
    MapPackage signedBy(const voveravu::Key32& publicKey, const Signer& sign) const;

    // A package without signatures whose map.json is the map's canonical form, with every lump of
    // world.lumps given its SHA-256 and size, so the identifier covers the lumps. Throws
    // MapDecodeError at "world.lumps" for a lump the map doesn't name, at "world.lumps[i]" for
    // one it names without data.
    static MapPackage fromFile(const MapFile& file, std::map<std::string, voveravu::Bytes> lumps);
    // The map in map.json with the reader's warnings; throws the reader's MapDecodeError.
    Contents file() const;

    // A count in the map messages, with the digit grouping of the interface language, or English
    // until a language is chosen (67,108,864).
    static std::string groupedNumber(std::int64_t n);
};

} // namespace rovancore
