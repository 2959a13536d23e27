// A map package as a folder of named files (map.json, its look, books, models, textures, skins,
// scenes and billboards), which travels as a ".rovanwad" zip archive: which paths a package may
// hold and what each one is, the naming rule of the maker's own files, the clutter readers pass
// over, and reading and writing a package as an archive or a folder within MapWadLimits. Reading
// checks only the package's shape (paths, links, sizes, counts); the files' content is judged by
// the package check. A package is known by its content identifier, a digest of its files but
// signatures.json, and signed over that identifier. Pure functions besides the file system; any
// thread may call them.
#pragma once

#include "RovanCore/Maps/HeightGrid.hpp"
#include "RovanCore/Maps/MapPackage.hpp"
#include "RovanCore/Maps/MapZip.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rovancore {

// The limits of one package. Reading uses only `zip`, for archives and folders alike; the other
// fields are the package check's.
struct MapWadLimits {
    MapZip::Limits zip{};
    std::int64_t models = 128;
    std::int64_t textures = 128;
    std::int64_t skins = 32;
    std::int64_t scenes = 128;
    std::int64_t castRiders = 32;
    std::int64_t textureBytes = 67'108'864;
    std::int64_t skinBytes = 65'536;
    std::int64_t castBytes = 4'194'304;
    std::int64_t props = 20'000;
    std::int64_t materials = 4'096;
    static const MapWadLimits standard;
};

inline const MapWadLimits MapWadLimits::standard{};

// What is wrong with a package's shape; what() is the message.
class MapWadError : public std::runtime_error {
public:
    explicit MapWadError(const std::string& message) : std::runtime_error(message) {}
    std::string message() const { return what(); }
};

struct MapWad {
    static constexpr int format = 2;
    static constexpr std::string_view mapEntry = "map.json";
    static constexpr std::string_view signaturesEntry = "signatures.json";
    static constexpr std::string_view fileExtension = "rovanwad";
    static constexpr std::string_view makersFolder = "tools";
    static constexpr std::array<std::string_view, 20> topFiles = {
        "map.json",        "theme.json",      "props.json",     "materials.json", "cast.json",
        "preview.png",     "signatures.json", "heights.png",    "roadside.json",  "villages.json",
        "life.json",       "structures.json", "landmarks.json", "city-kit.json",  "signs.json",
        "viewpoints.json", "chart.json",      "chart.png",      "chart.jpg",      "crowds.json"};
    static constexpr std::array<std::string_view, 2> toolFiles = {"preview-profile.png", "preview-map.png"};

    // A model file's detail level; the raw value is the suffix before ".obj".
    enum class ModelLevel : std::uint8_t { near, far, mid, distant, hi };
    static constexpr std::array<ModelLevel, 5> allModelLevels = {
        ModelLevel::near, ModelLevel::far, ModelLevel::mid, ModelLevel::distant, ModelLevel::hi};
    static std::string_view rawValue(ModelLevel level) noexcept;
    static std::optional<ModelLevel> modelLevel(std::string_view raw) noexcept;

    // What a path is. Textures and billboards are named by their file names, skins and scenes by
    // their bare names, models by bare name and level.
    struct Kind {
        enum class Case : std::uint8_t {
            map,
            theme,
            props,
            materials,
            cast,
            preview,
            signatures,
            heights,
            roadside,
            villages,
            life,
            structures,
            landmarks,
            cityKit,
            signs,
            viewpoints,
            chart,
            chartPicture,
            crowds,
            model,
            texture,
            skin,
            scene,
            billboard,
        };
        Case which = Case::map;
        std::string name;                    // model, texture, skin, scene, billboard
        ModelLevel level = ModelLevel::near; // model

        static Kind of(Case which) { return Kind{which, {}, ModelLevel::near}; }
        static Kind model(std::string name, ModelLevel level) {
            return {Case::model, std::move(name), level};
        }
        static Kind texture(std::string name) { return {Case::texture, std::move(name), ModelLevel::near}; }
        static Kind skin(std::string name) { return {Case::skin, std::move(name), ModelLevel::near}; }
        static Kind scene(std::string name) { return {Case::scene, std::move(name), ModelLevel::near}; }
        static Kind billboard(std::string name) {
            return {Case::billboard, std::move(name), ModelLevel::near};
        }
        bool operator==(const Kind&) const = default;
        std::size_t hash() const;
        using SelfHashed = void;
    };

    // Relative path with "/" separators to the file's bytes, in byte order of the paths.
    MapZip::Files files;
    bool operator==(const MapWad&) const = default;

    static std::optional<Kind> kind(std::string_view path);
    // 1 to 64 bytes of a-z, 0-9, "-" and "_", the first neither "-" nor "_". Such a name is always
    // a single safe file-name component (never empty, ".", ".." or anything holding "/"), so a
    // file named after a map's content is built from a name that passed this rule, never from a
    // path the map gives.
    static bool isName(std::string_view name) noexcept;
    // None when the path has a kind, else why it isn't part of a package.
    static std::optional<std::string> pathProblem(std::string_view path);
    // Archivers' clutter and the maker's tool files, passed over in silence.
    static bool isSkipped(std::string_view path) noexcept;
    // A model's family: its name before the first "--", or the whole name.
    static std::string_view family(std::string_view model) noexcept;

    // The package in a zip archive. Throws MapWadError; paths are judged in byte order, so of
    // several bad paths the first is named.
    static MapWad decode(voveravu::ByteView data, const MapWadLimits& limits = MapWadLimits::standard);
    // The package in a folder. Throws MapWadError, or std::filesystem::filesystem_error when a file
    // can't be read. Nothing is followed through a link, only regular files are read (at most
    // their limit + 1 bytes, so a file that grows is caught), and a folder that can't be listed
    // fails the read rather than leaving files out.
    static MapWad readFolder(const std::filesystem::path& folder,
                             const MapWadLimits& limits = MapWadLimits::standard);
    // A folder as readFolder, anything else as an archive file whose size is judged before it is
    // read.
    static MapWad read(const std::filesystem::path& path,
                       const MapWadLimits& limits = MapWadLimits::standard);

    // The archive of all the files (MapZip::write).
    voveravu::Bytes zipped() const;
    // Writes zipped() to the file atomically; throws std::filesystem::filesystem_error.
    void write(const std::filesystem::path& file) const;
    // Writes every file whose path has a kind under the folder (created when missing), each one
    // atomically; others are left out. The first error stops the writing and is thrown
    // (std::filesystem::filesystem_error); files written before it stay.
    void writeFolder(const std::filesystem::path& folder) const;

    // One line per file but the top-level signatures.json, in byte order of the paths: the path, a
    // space, its length in decimal, a space, the SHA-256 of its bytes in lower-case hex and a line
    // feed. It depends only on paths and bytes, never on how the package was zipped, and adding
    // signatures leaves it as it was. Each of these digests every file afresh.
    voveravu::Bytes identityList() const;
    // SHA-256 of the identity list, and as 64 lower-case hex digits: the package's identifier.
    voveravu::Digest32 contentHash() const;
    std::string contentID() const;
    // "rovan-map-v1:" and the identifier: what every signature of the package signs.
    voveravu::Bytes signedMessage() const;

    // The signatures of signatures.json, none when there is no such file. Throws MapPackageError
    // when the file doesn't read.
    std::vector<MapPackage::Signature> signatures() const;
    // The same read entry by entry (MapPackage::readSignatures, trusting those keys): empty when
    // there is no such file. Throws MapPackageError when the file as a whole doesn't read.
    MapPackage::SignatureReading signatureReading(std::span<const std::string> trusting = {}) const;
    // Every signature that signatureReading keeps verified against the signed message, in file
    // order; an unreadable signatures.json counts as none. Whose keys to trust is the caller's
    // matter: those given are kept first.
    MapPackage::SignatureCheck signatureCheck(std::span<const std::string> trusting = {}) const;
    // A copy whose signatures.json holds the good signatures of other keys and then the identity's
    // own, last; no other file changes. Throws MapWadError when signing fails, or when 16 good
    // signatures of other keys are there already: a 17th would make the file unreadable to every
    // reader.
    MapWad countersigned(const voveravu::Identity& identity) const;
    MapWad countersigned(const voveravu::Key32& publicKey, const MapPackage::Signer& sign) const;
    // A copy with the file at the path set to the bytes and no signatures.json.
    MapWad replacing(const std::string& path, voveravu::Bytes bytes) const;
};

} // namespace rovancore
