// The game's own maps: one maps folder holding the index "maps.json" and one folder per pack with
// its "map.json". The program loads them once, on the main thread at start-up before any other
// thread exists (loadOrExit); from then on every thread reads the packs, the index, the route
// designs of every pack and the way back from a design to its pack and world. The built-in maps
// are part of the installation: when they cannot be found or read, start-up prints why to standard
// error and exits.
#pragma once

#include "RovanCore/Courses/RouteDesign.hpp"
#include "RovanCore/Maps/MapFile.hpp"
#include "RovanCore/Support/ResourceFolder.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rovancore {

struct BuiltInPacks {
    static constexpr std::int64_t format = 1;
    static constexpr std::string_view indexEntry = "maps.json";
    static constexpr std::string_view mapEntry = "map.json";
    static constexpr std::string_view environmentVariable = "ROVAN_MAPS";

    struct Pack {
        std::string name;
        std::filesystem::path folder;
        MapFile file;
        std::vector<RouteDesign> designs; // one per route, in route order
    };

    // A named group of packs.
    struct World {
        std::string id;
        std::string name;
        std::string blurb;
        std::string symbol;
        std::vector<std::string> packs;
        bool automatic = false;          // "auto", carried as read
        std::string thumbnail = "first"; // "first" or "all", carried as read
        bool operator==(const World&) const = default;
    };

    // The content of "maps.json".
    struct Index {
        std::vector<std::string> packs;
        std::vector<std::string> calendarHome;
        std::vector<std::string> calendarTour;
        std::vector<World> worlds;
        bool operator==(const Index&) const = default;
    };

    struct Contents {
        Index index;
        std::vector<Pack> packs;
    };

    // What the search for the maps folder looks at (the shared search of the resource folders).
    using Search = ResourceFolder::Search;

    // The loaded contents. Using them before loadOrExit has run is a programming error: it throws
    // std::logic_error.
    static const Index& index();
    static const std::vector<Pack>& packs();
    // Every pack's designs, packs in index order and routes in order; built on each call.
    static std::vector<RouteDesign> designs();
    static const Pack* pack(std::string_view name);
    // The pack named by the design's data file; none for a design of any other map.
    static const Pack* packOf(const RouteDesign& design);
    // The first world listing the design's pack.
    static const World* worldOf(const RouteDesign& design);
    static bool isLoaded();

    // Chooses the maps folder; only a call before loading has an effect.
    static void use(std::filesystem::path folder);

    // The maps folder: the first candidate holding "maps.json" of the chosen folder, $ROVAN_MAPS,
    // the install folder (<folder of the executable>/Maps), then "Content/Maps" walking up at most
    // 12 folders from the working directory, then the same from the folder of the first argument.
    static std::optional<std::filesystem::path> locate();
    static std::optional<std::filesystem::path> locate(const Search& search);
    // A folder holding "maps.json".
    static bool isMapsFolder(const std::filesystem::path& folder);

    // Reads a maps folder: the index, then every pack it lists with its designs. Throws
    // MapDecodeError, JSONParseError, or std::system_error when a file doesn't read.
    static Contents read(const std::filesystem::path& folder);
    // Reads the bytes of a "maps.json". Throws JSONParseError or MapDecodeError.
    static Index readIndex(std::span<const std::uint8_t> data);

    // Start-up: finds and reads the maps folder once. Must run on the main thread before any other
    // thread starts; later calls change nothing. A problem is an installation fault: its message
    // goes to standard error and the process exits with a failure status.
    static void loadOrExit();
    static void loadOrExit(const Search& search);
    // The same without exiting: the fatal message, or none when the packs are (or were) loaded.
    static std::optional<std::string> load(const Search& search);
    // Loads exactly this maps folder and no other candidate (tools and golden dumps): the problem,
    // naming the folder, or none once the packs are (or were) loaded.
    static std::optional<std::string> loadFolder(const std::filesystem::path& folder);
};

} // namespace rovancore
