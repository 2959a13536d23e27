// The folder package check's working state and its phases, one function each, run in order by
// MapValidation::checkWad. Internal to the map checks: a check builds one WadCheck, every phase
// reads what the earlier ones found and appends its findings to the report, and the state is
// dropped when the report is handed back. Never throws for anything a package holds; one thread
// per check.
#pragma once

#include "RovanCore/Maps/HeightGrid.hpp"
#include "RovanCore/Maps/MapValidation.hpp"
#include "RovanCore/Maps/MapWad.hpp"
#include "RovanCore/Models/LandmarkBook.hpp"
#include "RovanCore/Models/MapProps.hpp"
#include "RovanCore/Models/ModelGround.hpp"
#include "RovanCore/Models/VillageBook.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rovancore::wadcheck {

using Names = MapValidation::Words;

// A scenery book of the package as an earlier phase found it: not there, there but unreadable, or
// read.
template <class Book> struct PackageBook {
    bool present = false;
    std::optional<Book> book;

    bool unreadable() const { return present && !book; }
};

struct WadCheck {
    const MapWad& wad;
    const MapLimits& limits;
    const MapWadLimits& wadLimits;
    std::span<const std::string> maintainerKeys;
    MapReport report;

    // The bytes of every file with a sound path (phase 2).
    std::int64_t totalBytes = 0;
    // What the paths hold (phase 4).
    std::map<std::string, std::set<MapWad::ModelLevel>> modelLevels;
    Names textureNames;
    Names skinNames;
    Names sceneNames;
    Names billboardNames;
    // Every route id of map.json (phase 5).
    Names routeIDs;
    // The books map validation was told about (phase 8).
    PackageBook<LandmarkBook> landmarks;
    PackageBook<VillageBook> villages;
    // The ground shape of every main model version that has one (phase 13), and the books that
    // place models (phases 20 and 21): the grounding check (phase 22) takes both.
    std::map<std::string, ModelGround::Shape> shapes;
    ModelGround::Books books;
    // Decoded picture memory of the accepted textures and billboard pictures (phases 15 and 16).
    std::int64_t decodedBytes = 0;

    WadCheck(const MapWad& wad, const MapLimits& limits, const MapWadLimits& wadLimits,
             std::span<const std::string> maintainerKeys);
    WadCheck(MapWad&&, const MapLimits&, const MapWadLimits&, std::span<const std::string>) = delete;

    // The decoded map.json; only phases after the fifth may ask.
    const MapFile& map() const { return *report.file; }
    // The bytes of a package file, null when the package has none at that path.
    const voveravu::Bytes* file(std::string_view path) const;
    bool has(std::string_view path) const { return file(path) != nullptr; }

    void error(std::string path, std::string message);
    void warning(std::string path, std::string message);
    void append(std::vector<MapIssue> issues);
};

// The bridge and tunnel points of a map's roads, sorted by square cells of `reach` metres, so a
// road sample looks only at the 3 × 3 cells round it rather than at every point a package holds.
class NearPoints {
public:
    static constexpr double reach = 30; // metres

    explicit NearPoints(std::span<const MapFile::Point> points);
    // Whether a point lies less than `reach` away (squared distance below reach²), exactly as
    // comparing with every point would say.
    bool near(MapFile::Point p) const;

private:
    std::vector<std::uint64_t> keys_;    // each point's cell, ascending
    std::vector<MapFile::Point> points_; // in the order of their keys
};

// The largest gap between a height grid and the routes' own roads, and where it lies.
struct RoadGap {
    double gap = 0; // metres
    std::string at; // "<route> at <per cent>%", empty when no sample had a gap
};
// One sample every 20 m of each lap that passed (once for a lap under 20 m), none within reach of
// a bridge or tunnel point.
RoadGap roadGap(const MapFile& map, std::span<const MapRouteSummary> routes, const HeightGrid& grid);

// The phases in the order checkWad runs them. readMap is the one that can end the check: it says
// whether map.json was there and decoded.
void fileCount(WadCheck& check);          // 1
void pathsAndSizes(WadCheck& check);      // 2
void totalSize(WadCheck& check);          // 3
void classify(WadCheck& check);           // 4
bool readMap(WadCheck& check);            // 5
void formatTwoRules(WadCheck& check);     // 6
void signatures(WadCheck& check);         // 7
void validateMap(WadCheck& check);        // 8
void theme(WadCheck& check);              // 9
void heightGrid(WadCheck& check);         // 10
void skins(WadCheck& check);              // 11
void cast(WadCheck& check);               // 12
void models(WadCheck& check);             // 13
void plantsAndPlacement(WadCheck& check); // 14
void textures(WadCheck& check);           // 15
void billboards(WadCheck& check);         // 16
void skinModels(WadCheck& check);         // 17
void jerseys(WadCheck& check);            // 18
void preview(WadCheck& check);            // 19
void scenesAndBooks(WadCheck& check);     // 20
void props(WadCheck& check);              // 21
void ground(WadCheck& check);             // 22
void materials(WadCheck& check);          // 23

// The gap warnings of props laid along a route, in placement order: a model copy's length is
// lengthOf(its model) (none: not judged) times the placement's scale.
std::vector<MapIssue> alongGaps(const MapProps& props,
                                const std::function<std::optional<double>(std::string_view)>& lengthOf);

} // namespace rovancore::wadcheck
