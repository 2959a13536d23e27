// Reads untrusted bytes as a theme.json. Nothing may throw or crash; the result is a theme with
// warnings only, or no theme and exactly one error, last. A theme that reads keeps the reader's
// promises: at most 32 zones within the per-route limits, none of them giving the whole map's
// ground parts, every texture among the package's, every plant model a package name, and it equals
// and hashes like its copy.
#include "RovanCore/Maps/MapTheme.hpp"
#include "RovanCore/Maps/MapWad.hpp"

#include <algorithm>
#include <cstdlib>
#include <map>

using namespace rovancore;

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

void check(const MapTheme& theme, const TextureNames& names) {
    require(theme.zones.size() <= MapTheme::maxZones);
    std::map<std::string, std::size_t> placing;
    for (const MapTheme::Zone& zone : theme.zones) {
        require(zone.route == "loop" || zone.route == "hills");
        require(zone.from >= 0 && zone.from <= 1 && zone.to >= 0 && zone.to <= 1 && zone.from != zone.to);
        require(zone.span() > 0 && zone.span() <= 1);
        require(!zone.gate || !zone.isWholeLap());
        require(!zone.look.ground.blocks && !zone.look.ground.layers && !zone.look.ground.kinds);
        require(zone.look.zones.empty() && zone.look.plants.empty());
        if (zone.placesGround()) ++placing[zone.route];
    }
    for (const auto& [route, count] : placing)
        require(count <= MapTheme::maxPlacingZones);
    require(!(theme.ground.layers && theme.ground.blocks));
    const std::set<std::string> textures = theme.textures();
    for (const std::string& texture : textures)
        require(names.contains(texture));
    for (const std::set<std::string>& part : {theme.groundTextures(), theme.skyTextures()})
        require(std::includes(textures.begin(), textures.end(), part.begin(), part.end()));
    for (const std::string& model : theme.plantModels())
        require(MapWad::isName(model));
    if (theme.youWear) require(MapWad::isName(*theme.youWear));
    const MapTheme copy = theme;
    require(copy == theme && copy.hash() == theme.hash());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TextureNames names{"asphalt.png", "grass.png", "rock.png", "sky.png"};
    static const MapTheme::RouteIDs routes{"hills", "loop"};
    const MapTheme::Reading reading = MapTheme::read({data, size}, names, routes, "theme.json");
    std::size_t errors = 0;
    for (const MapIssue& issue : reading.issues) {
        require(issue.path.starts_with("theme.json"));
        if (issue.isError()) ++errors;
    }
    if (reading.theme) {
        require(errors == 0);
        check(*reading.theme, names);
    } else {
        require(errors == 1 && reading.issues.back().isError());
    }
    return 0;
}
