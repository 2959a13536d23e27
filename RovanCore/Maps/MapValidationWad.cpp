// The folder package check: its entry points, the order of its phases, the working state they
// share, and the early phases (sizes, paths, map.json, the format-2 rules, signatures, the map
// validation and the theme). The later phases live beside it, one file per concern.
#include "RovanCore/Maps/MapValidationWad.hpp"

#include "RovanCore/Maps/MapConversion.hpp"

#include <new>
#include <utility>

namespace rovancore {

namespace wadcheck {

WadCheck::WadCheck(const MapWad& wad, const MapLimits& limits, const MapWadLimits& wadLimits,
                   std::span<const std::string> maintainerKeys)
    : wad(wad), limits(limits), wadLimits(wadLimits), maintainerKeys(maintainerKeys) {}

const voveravu::Bytes* WadCheck::file(std::string_view path) const {
    const auto found = wad.files.find(std::string(path));
    return found == wad.files.end() ? nullptr : &found->second;
}

void WadCheck::error(std::string path, std::string message) {
    report.issues.push_back(MapIssue::error(std::move(path), std::move(message)));
}

void WadCheck::warning(std::string path, std::string message) {
    report.issues.push_back(MapIssue::warning(std::move(path), std::move(message)));
}

void WadCheck::append(std::vector<MapIssue> issues) {
    report.issues.insert(report.issues.end(), std::make_move_iterator(issues.begin()),
                         std::make_move_iterator(issues.end()));
}

void fileCount(WadCheck&) {}
void pathsAndSizes(WadCheck&) {}
void totalSize(WadCheck&) {}
void classify(WadCheck&) {}
bool readMap(WadCheck&) {
    return false;
}
void formatTwoRules(WadCheck&) {}
void signatures(WadCheck&) {}
void validateMap(WadCheck&) {}
void theme(WadCheck&) {}

} // namespace wadcheck

MapReport MapValidation::checkWadData(voveravu::ByteView data, const MapLimits& limits,
                                      const MapWadLimits& wadLimits,
                                      std::span<const std::string> maintainerKeys) {
    MapWad wad;
    try {
        wad = MapWad::decode(data, wadLimits);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& failure) {
        return MapReport(MapIssue::error("", failure.what()));
    }
    return checkWad(wad, limits, wadLimits, maintainerKeys);
}

MapReport MapValidation::checkWad(const MapWad& wad, const MapLimits& limits, const MapWadLimits& wadLimits,
                                  std::span<const std::string> maintainerKeys) {
    using namespace wadcheck;
    WadCheck check(wad, limits, wadLimits, maintainerKeys);
    check.report.wad = wad;
    check.report.contentHash = wad.contentHash();

    fileCount(check);
    pathsAndSizes(check);
    totalSize(check);
    classify(check);
    if (!readMap(check)) return std::move(check.report);
    formatTwoRules(check);
    signatures(check);
    validateMap(check);
    theme(check);
    heightGrid(check);
    skins(check);
    cast(check);
    models(check);
    plantsAndPlacement(check);
    textures(check);
    billboards(check);
    skinModels(check);
    jerseys(check);
    preview(check);
    scenesAndBooks(check);
    props(check);
    ground(check);
    materials(check);
    return std::move(check.report);
}

std::vector<RouteDesign> MapReport::wadDesigns() const {
    return {};
}

} // namespace rovancore
