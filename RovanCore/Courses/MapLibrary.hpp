// The catalogue of every route design the program can ride: the built-in packs' designs (read
// once, never changed), and the designs of downloaded and custom maps, registered and removed at
// run time and kept in memory only. It answers look-ups by id and by one-byte network index, the
// wire index and wire name a design travels under, the folder of a map's data files and the
// automatic choice of a design for a generated course.
// Designs are handed out as shared, immutable values: no caller can change one, so sharing is
// invisible to them. Any thread may call; each registry has its own lock, held for one read or
// update, and no call holds two at once (so a registration is not seen atomically across them).
// The built-in packs must be loaded (BuiltInPacks::loadOrExit) before first use.
#pragma once

#include "RovanCore/Courses/CourseRequest.hpp"
#include "RovanCore/Courses/RouteDesign.hpp"
#include "RovanCore/Courses/Scenery.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

struct MapLibrary {
    using Design = std::shared_ptr<const RouteDesign>; // null: none

    // Network indexes of downloaded designs, both ends included.
    static constexpr std::int64_t firstDownloadIndex = 128;
    static constexpr std::int64_t lastDownloadIndex = 255;

    // Every built-in design, in the packs' order.
    static const std::vector<Design>& all();
    // The ids of all built-in designs (every one is a multiplayer design), in the order of all().
    static const std::vector<std::string>& multiplayerIDs();
    static std::vector<Design> multiplayer();
    // A built-in id, or a registered downloaded design's whose index is 128 ... 255.
    static bool isMultiplayer(std::string_view id);

    // The first built-in design with the id, else the first registered one.
    static Design find(std::string_view id);
    // The first built-in design with the index, else, for 128 ... 255 only, the first registered one.
    static Design findIndex(std::int64_t index);
    static std::vector<Design> everything();       // all, then downloaded
    static std::vector<Design> rideWithOthers();   // multiplayer, then downloaded with 128 ... 255
    static std::vector<Design> downloaded();       // registered, not custom; registration order
    static std::vector<Design> custom();           // registered custom-map designs
    static bool isDownloaded(std::string_view id); // custom-map designs included
    static bool isCustom(std::string_view id);

    // Registers one downloaded map's designs: designs of the same ids go first, a design with a
    // built-in's id or positive index is left out, the rest go to the end in order. The data folder
    // is kept under the data key when both are given.
    static void addDownloaded(std::vector<RouteDesign> designs, std::optional<std::string> dataKey,
                              std::optional<std::filesystem::path> dataFolder);
    // Forgets every downloaded and custom map.
    static void removeDownloaded();
    // Registers one custom map's designs, with index 0, under its network map id when given.
    static void addCustom(std::vector<RouteDesign> designs, std::optional<std::string> mapID);
    // Forgets those custom-map designs, and every custom map that held any of them.
    static void removeCustom(std::span<const std::string> ids);

    // The network id of the custom map holding the design id.
    static std::optional<std::string> customMapID(std::string_view id);
    static std::vector<Design> customRoutes(std::string_view mapID);
    // The first registered custom map id, in text order, that begins with the bytes in lower-case
    // hex; none for no bytes.
    static std::optional<std::string> customMap(std::span<const std::uint8_t> prefix);

    // A design's one-byte network index: its own when positive, a custom map's channel (64 ... 127),
    // else 0.
    static std::int64_t wireIndex(const RouteDesign& design);
    // Its id; for a custom-map design its route part + "@" + the map's network id.
    static std::string wireName(const RouteDesign& design);
    // The custom-map design behind a wire name of that form; none for any other name.
    static Design design(std::string_view wireName);

    // The file of a data reference "maps/<data key>/<name>": <name> + suffix + ".json" in the data
    // key's registered folder. None for any other form, an unknown key, or a file name holding "/"
    // or NUL or beginning with ".", so a reference never leaves its map's folder.
    static std::optional<std::filesystem::path> dataURL(std::string_view name, std::string_view suffix);

    // The automatic design for a generated course: the built-in designs that suit the type and
    // allow the world's biome (or, for no biome, follow their regions or are unlocked), else those
    // that follow their regions or are unlocked, else all; picked by seed modulo their count. The
    // same on every peer with the same packs; none when there are no built-in designs.
    static Design automatic(CourseType type, WorldChoice world, std::uint64_t seed);
};

} // namespace rovancore
