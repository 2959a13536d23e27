// Route designs written out as a format-1 map, so that a designed or built-in course can travel as
// an ordinary map package: MapExport holds the map, the city data files to package with it, notes on
// what the map can't hold exactly and a count of points written inexactly. Every export reads its
// own routes back and notes what doesn't come back. Around it: the box of a design in metres, a
// box holding several, the reader of a roads JSON file, the export of every built-in pack and the
// search for the game's resources folder.
// Pure functions of plain values, but for the files builtIns and findResources read; any thread
// may call them once the built-in packs are loaded (a route's multiplayer flag asks the library).
#pragma once

#include "RovanCore/Courses/RouteDesign.hpp"
#include "RovanCore/Maps/BuiltInPacks.hpp"
#include "RovanCore/Maps/MapFile.hpp"
#include "RovanCore/Maps/MapPackage.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

// Why designs can't be written as a map: one sentence with the design's id in front.
class MapExportError : public std::runtime_error {
public:
    explicit MapExportError(const std::string& message) : std::runtime_error(message) {}
    std::string message() const { return what(); }
};

struct MapExport {
    MapFile file;
    // The lump files to package with the map, by file name: city data, a design's dataFile + ".json".
    std::map<std::string, voveravu::Bytes> lumps;
    // What the map can't hold exactly, in the order it arose.
    std::vector<std::string> notes;
    // Points written in metres that don't convert back to exactly the design's unit coordinates.
    std::int64_t inexact = 0;

    bool operator==(const MapExport&) const = default;

    // The unsigned package of the map and its lumps, each listed lump given its SHA-256 and size.
    // Throws what MapPackage::fromFile throws.
    MapPackage package() const;

    // One loop design as a route, its points in metres of `box`. Forks without designed legs take
    // their roads' segments from the design's lap, with a note appended to `notes` each; the route's
    // inexact points are added to `inexact` only when it succeeds. `box` and `city` are left unset.
    static MapFile::Route route(const RouteDesign& design, const MapFile::Box& box, std::int64_t& inexact,
                                std::vector<std::string>& notes);
    // The box in metres the design's unit coordinates span: (0, 0) and the scale, or for a design
    // with a data file its data box, which must have the scale's size.
    static MapFile::Box box(const RouteDesign& design);
    // A square holding every box: the first given box that holds all the others, else the square
    // from the smallest corner over the larger side of the union. Origin (0, 0), size 0 for none.
    static MapFile::Box box(const std::vector<MapFile::Box>& boxes);

    // The designs as the routes of a map on `world` ("export" is a C++ keyword). `cityData` holds a
    // design's city data under its dataFile; a design whose dataFile it lacks is accepted only on a
    // world with a road network when the dataFile is the map's id. Throws MapExportError.
    static MapExport exportMap(const std::string& id, const std::string& name, const std::string& blurb,
                               std::span<const RouteDesign> designs, MapFile::World world,
                               const std::map<std::string, voveravu::Bytes>& cityData);
    // One design as a map of its own, on a world of its box, river and landmarks.
    static MapExport exportMap(const RouteDesign& design, std::optional<voveravu::ByteView> cityData);

    // The "nodes" and "roads" of a roads JSON file as a road network, nodes in ascending order of
    // id. Error paths begin with `name`. Throws JSONParseError or MapDecodeError.
    static MapFile::Network network(voveravu::ByteView roadsJSON, std::string_view name);

    // Every pack exported in order, each with its city data file from
    // resources/Cities/<Name>/<name>.json when its map has no road network, and the pack map's
    // license and credits. Throws the first MapExportError.
    static std::vector<MapExport> builtIns(const std::filesystem::path& resources,
                                           std::span<const BuiltInPacks::Pack> packs);

    // The game's resources folder: the first "Content" holding "Maps/maps.json" in the folder or
    // one of its parents, 12 folders at most (the start and 11 parents).
    static std::optional<std::filesystem::path> findResources(const std::filesystem::path& from);
};

} // namespace rovancore
