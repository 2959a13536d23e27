// A rider skin of a map (skins/<name>.json): a named rider kit with a jersey pattern, colours for
// the kit's parts, optional jersey pictures from the package's textures, models attached to body
// parts, and optionally the rider's own body hidden. Its reader trusts nothing in the file and
// reports what it finds as issues; the kit, the name colour and the covered body pieces follow
// from the record. A plain value, equal and hashed over all its fields; any thread may use it.
#pragma once

#include "RovanCore/Maps/Jerseys.hpp"
#include "RovanCore/Maps/Kit.hpp"
#include "RovanCore/Maps/MapIssue.hpp"
#include "RovanCore/Maps/MapThemeReading.hpp"
#include "RovanCore/Support/ValueHash.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

class JerseyCatalogue;
struct MapWadLimits;

struct MapSkin {
    // The body parts a model can be attached to.
    enum class Part : std::uint8_t {
        helmet,
        torso,
        shoulderLeft,
        shoulderRight,
        forearmLeft,
        forearmRight,
        thighLeft,
        thighRight,
        shinLeft,
        shinRight,
    };
    static constexpr std::array<Part, 10> allParts{
        Part::helmet,       Part::torso,     Part::shoulderLeft, Part::shoulderRight, Part::forearmLeft,
        Part::forearmRight, Part::thighLeft, Part::thighRight,   Part::shinLeft,      Part::shinRight};

    // The pieces of the rider's body mesh that attached models can cover.
    enum class Piece : std::uint8_t { body, thighLeft, thighRight, shinLeft, shinRight };
    static constexpr std::array<Piece, 5> allPieces{Piece::body, Piece::thighLeft, Piece::thighRight,
                                                    Piece::shinLeft, Piece::shinRight};

    // What a skin hides: only the rider's body, so that only the attached models show.
    enum class Hides : std::uint8_t { rider };
    static constexpr std::array<Hides, 1> allHides{Hides::rider};

    // The parts that together make up the body piece.
    static constexpr std::array<Part, 6> bodyParts{Part::helmet,       Part::torso,
                                                   Part::shoulderLeft, Part::shoulderRight,
                                                   Part::forearmLeft,  Part::forearmRight};
    // The most triangles that one skin's attached models may have together, at full, far and
    // distant detail; the package check holds the models to them.
    static constexpr std::int64_t maxAttachTriangles = 2500;
    static constexpr std::int64_t maxAttachFarTriangles = 500;
    static constexpr std::int64_t maxAttachDistantTriangles = 250;

    // Colours are 0xRRGGBB in the low 24 bits.
    std::string id;   // the file's name without folder and ".json"
    std::string name; // the title shown to players
    JerseyPattern pattern{};
    std::uint32_t color = 0; // the jersey's main colour
    std::optional<std::uint32_t> accent{};
    std::optional<std::uint32_t> helmet{};
    std::optional<std::uint32_t> shorts{};
    std::optional<std::uint32_t> socks{};
    std::optional<std::uint32_t> shoes{};
    std::optional<std::uint32_t> bike{};
    std::optional<std::uint32_t> skin{};        // the rider's skin tone
    std::optional<std::string> jerseyTexture{}; // a package texture drawn as the jersey's picture
    std::optional<std::string> jerseyTint{};    // a package texture used as the jersey's tint
    std::map<Part, std::string> attach{};       // a model of the package per body part
    std::optional<Hides> hides{};

    // The jersey patterns a skin may use: the ids of the shared jersey catalogue in its file order,
    // or the earlier release's patterns while it holds none. The second form asks a given catalogue.
    static std::vector<JerseyPattern> patterns();
    static std::vector<JerseyPattern> patterns(const JerseyCatalogue& catalogue);

    // What reading one skin file gives: the skin with its warnings, or no skin with the issues
    // that end in the error.
    struct Read;
    // Reads skins/<id>.json: `textures` are the package's texture names, of limits only skinBytes
    // is used. Never throws for anything in the data. The second form takes the allowed patterns
    // in place of patterns().
    static Read read(voveravu::ByteView data, std::string_view id, const TextureNames& textures,
                     const MapWadLimits& limits);
    static Read read(voveravu::ByteView data, std::string_view id, const TextureNames& textures,
                     const MapWadLimits& limits, std::span<const JerseyPattern> patterns);

    // The kit the skin gives a rider: the colours it leaves out take the kit's usual ones, the
    // helmet the jersey's colour.
    Kit kit() const;
    // The colour of a rider's name in this kit: the accent when it is brighter and the jersey
    // dark, else the jersey's colour.
    std::uint32_t nameColour() const;
    // The body pieces that models attached to `parts` cover: body only when all six body parts
    // are attached, each leg piece when its own part is.
    static std::set<Piece> covers(const std::set<Part>& parts);

    bool operator==(const MapSkin&) const = default;
    std::size_t hash() const;
    using SelfHashed = void;
};

struct MapSkin::Read {
    std::optional<MapSkin> skin;
    std::vector<MapIssue> issues;
};

// "helmet", "torso", "shoulder-left", "shoulder-right", "forearm-left", "forearm-right",
// "thigh-left", "thigh-right", "shin-left", "shin-right"; reading is exact and case-sensitive.
std::string_view toRaw(MapSkin::Part part);
std::optional<MapSkin::Part> mapSkinPartFromRaw(std::string_view raw);
// "body", "thigh-left", "thigh-right", "shin-left", "shin-right"; exact and case-sensitive.
std::string_view toRaw(MapSkin::Piece piece);
std::optional<MapSkin::Piece> mapSkinPieceFromRaw(std::string_view raw);
// "rider"; reading is exact and case-sensitive.
std::string_view toRaw(MapSkin::Hides hides);
std::optional<MapSkin::Hides> mapSkinHidesFromRaw(std::string_view raw);

} // namespace rovancore
