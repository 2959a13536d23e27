// A map's routes as route designs, and the small pieces that belong to that road: the design ids
// of added maps, the words of legs in both directions, and the compact island view of a world with
// its road network as canonical JSON. Pure functions of plain values.
#pragma once

#include "RovanCore/Courses/RegionField.hpp"
#include "RovanCore/Courses/RouteDesign.hpp"
#include "RovanCore/Maps/MapFile.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

struct MapConversion {
    // Every route of the map as a design, in route order. A route with no scenery first gets the
    // region scenery of its world. Built-in: the route's id, its index, the pack's name as data
    // file. Added: route id + "@" + 12 hex digits of the content hash, index 0, no data file, and
    // the lakes, hills, coasts, snowline and terrain grid of the world's terrain. Both: the data box
    // is the route's box, and every design gets the same theme, skins and cast.
    static std::vector<RouteDesign> rideDesigns(const MapFile& file, const MapFile::Origin& origin,
                                                const std::optional<MapTheme>& theme,
                                                std::span<const MapSkin> skins,
                                                std::span<const MapCastRider> cast);
    // RouteDesign::fromMap of every route in order; with a content hash each gets designID as id.
    // Nothing else is added.
    static std::vector<RouteDesign> designs(const MapFile& file,
                                            std::optional<std::span<const std::uint8_t>> contentHash);
    // route + "@" + the first 6 bytes of the hash as lower-case hex (fewer when the hash is shorter).
    static std::string designID(std::string_view route, std::span<const std::uint8_t> contentHash);

    // "road" and "sprint" (exactly) give a leg of that kind; any other kind gives none.
    static std::optional<RouteDesign::Leg> designLeg(const MapFile::Leg& leg);
    // A design's leg as the map writes it: kind "sprint" for a sprint, else "road".
    static MapFile::Leg mapLeg(const RouteDesign::Leg& leg);
    // A world's region in a design: the biome by its word, village for a word that names none.
    static MapRegion region(const MapFile::Region& region);
};

// A compact view of a world's island, in metres, with its road network as canonical JSON.
struct MapIsland {
    MapFile::Point lo;
    double size = 0;
    double base = 0;
    std::vector<MapFile::Hill> hills;
    std::vector<std::vector<MapFile::Point>> coasts;
    std::vector<MapFile::Point> lake; // the terrain's first lake; empty without one
    double lakeLevel = 0;
    std::vector<MapRegion> regions;
    // {"coasts", "lake"?, "lakeLevel"?, "lo", "nodes", "regions", "roads", "size"} written
    // canonically; "nodes" and "roads" are the roads JSON.
    std::vector<std::uint8_t> networkJSON;

    bool operator==(const MapIsland&) const = default;

    // Present only when the world has both a terrain and a road network.
    static std::optional<MapIsland> of(const MapFile::World& world);
};

} // namespace rovancore
