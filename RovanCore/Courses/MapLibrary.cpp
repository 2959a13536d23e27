/*
 * Holds the built-in designs in one list that never changes and the run-time ones in four
 * registries, each behind its own lock. Custom designs share the registered list with downloaded
 * ones; the set of custom ids tells the two apart. Look-ups by id or index try the built-in list
 * first, then search the registered one under its lock, while list queries copy the registry and
 * filter the copy with the lock released. addCustom registers through addDownloaded and only then
 * marks the ids as custom, so another thread can briefly see those designs as downloaded.
 */
#include "RovanCore/Courses/MapLibrary.hpp"

#include "RovanCore/Courses/CustomMapNet.hpp"
#include "RovanCore/Maps/BuiltInPacks.hpp"
#include "RovanCore/Support/LockedBox.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_set>

namespace rovancore {

namespace {

using Design = MapLibrary::Design;
using IDSet = std::set<std::string, std::less<>>;

struct Registry {
    LockedBox<std::vector<Design>> downloads;
    LockedBox<std::map<std::string, std::filesystem::path, std::less<>>> dataFolders;
    LockedBox<IDSet> customIDs;
    LockedBox<std::map<std::string, std::vector<std::string>, std::less<>>> customMaps;
};

// A function-local static is built on the first call, even with several threads racing for it, so
// no other static initialiser can reach it too early.
Registry& registry() {
    static Registry instance;
    return instance;
}

std::vector<Design> downloadsCopy() {
    return registry().downloads.withLock([](const std::vector<Design>& list) { return list; });
}

IDSet customIDsCopy() {
    return registry().customIDs.withLock([](const IDSet& ids) { return ids; });
}

bool isDownloadIndex(std::int64_t index) {
    return index >= MapLibrary::firstDownloadIndex && index <= MapLibrary::lastDownloadIndex;
}

Design firstWithID(const std::vector<Design>& list, std::string_view id) {
    for (const Design& d : list)
        if (d->id == id) return d;
    return nullptr;
}

// Without an "@", find gives npos and the whole id comes back; "loop@x" gives "loop". The result
// views the caller's text, which must outlive it.
std::string_view routePart(std::string_view id) {
    return id.substr(0, id.find('@'));
}

} // namespace

// Built on the first call and kept until the program ends, so references and string views into it
// stay valid.
const std::vector<Design>& MapLibrary::all() {
    static const std::vector<Design> designs = [] {
        std::vector<Design> out;
        for (RouteDesign& design : BuiltInPacks::designs())
            out.push_back(std::make_shared<const RouteDesign>(std::move(design)));
        return out;
    }();
    return designs;
}

const std::vector<std::string>& MapLibrary::multiplayerIDs() {
    static const std::vector<std::string> ids = [] {
        std::vector<std::string> out;
        for (const Design& design : all())
            out.push_back(design->id);
        return out;
    }();
    return ids;
}

std::vector<Design> MapLibrary::multiplayer() {
    std::vector<Design> out;
    for (const std::string& id : multiplayerIDs())
        if (Design d = find(id)) out.push_back(std::move(d));
    return out;
}

bool MapLibrary::isMultiplayer(std::string_view id) {
    const auto& ids = multiplayerIDs();
    if (std::find(ids.begin(), ids.end(), id) != ids.end()) return true;
    return registry().downloads.withLock([&](const std::vector<Design>& list) {
        return std::any_of(list.begin(), list.end(),
                           [&](const Design& d) { return d->id == id && isDownloadIndex(d->index); });
    });
}

// The returned pointer shares ownership, so the design stays usable after removeDownloaded or
// removeCustom drops it from the registry.
Design MapLibrary::find(std::string_view id) {
    if (Design d = firstWithID(all(), id)) return d;
    return registry().downloads.withLock(
        [&](const std::vector<Design>& list) { return firstWithID(list, id); });
}

Design MapLibrary::findIndex(std::int64_t index) {
    for (const Design& d : all())
        if (d->index == index) return d;
    // Without this test, a search for 0 could return a custom design, since addCustom gives them
    // all index 0.
    if (!isDownloadIndex(index)) return nullptr;
    return registry().downloads.withLock([&](const std::vector<Design>& list) -> Design {
        for (const Design& d : list)
            if (d->index == index) return d;
        return nullptr;
    });
}

std::vector<Design> MapLibrary::everything() {
    std::vector<Design> out = all();
    for (Design& d : downloaded())
        out.push_back(std::move(d));
    return out;
}

std::vector<Design> MapLibrary::rideWithOthers() {
    std::vector<Design> out = multiplayer();
    for (Design& d : downloaded())
        if (isDownloadIndex(d->index)) out.push_back(std::move(d));
    return out;
}

std::vector<Design> MapLibrary::downloaded() {
    const std::vector<Design> list = downloadsCopy();
    const IDSet customs = customIDsCopy();
    std::vector<Design> out;
    for (const Design& d : list)
        if (!customs.contains(d->id)) out.push_back(d);
    return out;
}

std::vector<Design> MapLibrary::custom() {
    const std::vector<Design> list = downloadsCopy();
    const IDSet customs = customIDsCopy();
    std::vector<Design> out;
    for (const Design& d : list)
        if (customs.contains(d->id)) out.push_back(d);
    return out;
}

bool MapLibrary::isDownloaded(std::string_view id) {
    return registry().downloads.withLock(
        [&](const std::vector<Design>& list) { return firstWithID(list, id) != nullptr; });
}

bool MapLibrary::isCustom(std::string_view id) {
    return registry().customIDs.withLock([&](const IDSet& ids) { return ids.contains(id); });
}

void MapLibrary::addDownloaded(std::vector<RouteDesign> designs, std::optional<std::string> dataKey,
                               std::optional<std::filesystem::path> dataFolder) {
    const std::vector<Design>& builtIn = all();
    std::unordered_set<std::string_view> builtInIDs;
    std::unordered_set<std::int64_t> builtInIndexes;
    for (const Design& d : builtIn) {
        builtInIDs.insert(d->id);
        builtInIndexes.insert(d->index);
    }
    // Owned copies, taken before the loop below moves designs away. They include the ids of
    // designs that will be left out, so an earlier registration under such an id is still removed.
    std::unordered_set<std::string> newIDs;
    for (const RouteDesign& d : designs)
        newIDs.insert(d.id);
    std::vector<Design> kept;
    for (RouteDesign& d : designs) {
        if (builtInIDs.contains(d.id)) continue;
        // Only positive indexes can clash: index 0 passes whatever the built-ins hold, which is
        // what custom designs rely on.
        if (d.index > 0 && builtInIndexes.contains(d.index)) continue;
        kept.push_back(std::make_shared<const RouteDesign>(std::move(d)));
    }
    // Removal and insertion share one lock, so no reader finds the old designs gone and the new
    // ones not yet there.
    registry().downloads.withLock([&](std::vector<Design>& list) {
        std::erase_if(list, [&](const Design& d) { return newIDs.contains(d->id); });
        list.insert(list.end(), kept.begin(), kept.end());
    });
    if (dataKey && dataFolder)
        registry().dataFolders.withLock([&](auto& folders) { folders[*dataKey] = *dataFolder; });
}

void MapLibrary::removeDownloaded() {
    registry().downloads.withLock([](std::vector<Design>& list) { list.clear(); });
    registry().dataFolders.withLock([](auto& folders) { folders.clear(); });
    registry().customIDs.withLock([](IDSet& ids) { ids.clear(); });
    registry().customMaps.withLock([](auto& maps) { maps.clear(); });
}

void MapLibrary::addCustom(std::vector<RouteDesign> designs, std::optional<std::string> mapID) {
    std::vector<std::string> ids;
    for (RouteDesign& d : designs) {
        // Index 0 hides the design from findIndex's search of registered designs and makes
        // wireIndex fall through to the map's channel.
        d.index = 0;
        // Copied now because the designs are moved into addDownloaded before the ids are recorded.
        ids.push_back(d.id);
    }
    addDownloaded(std::move(designs), std::nullopt, std::nullopt);
    registry().customIDs.withLock([&](IDSet& set) { set.insert(ids.begin(), ids.end()); });
    if (mapID) registry().customMaps.withLock([&](auto& maps) { maps[*mapID] = ids; });
}

void MapLibrary::removeCustom(std::span<const std::string> ids) {
    const IDSet gone(ids.begin(), ids.end());
    registry().downloads.withLock([&](std::vector<Design>& list) {
        std::erase_if(list, [&](const Design& d) { return gone.contains(d->id); });
    });
    registry().customIDs.withLock([&](IDSet& set) {
        for (const std::string& id : gone)
            set.erase(id);
    });
    registry().customMaps.withLock([&](auto& maps) {
        // One matching id drops the whole map entry. If a map holds a and b and only a is removed,
        // b stays registered and custom, but this map no longer lists it.
        std::erase_if(maps, [&](const auto& entry) {
            return std::any_of(entry.second.begin(), entry.second.end(),
                               [&](const std::string& id) { return gone.contains(id); });
        });
    });
}

std::optional<std::string> MapLibrary::customMapID(std::string_view id) {
    if (!isCustom(id)) return std::nullopt;
    // isCustom has released its lock by now. Maps are scanned in ascending id order, so a design
    // listed under both "3c" and "a1" reports "3c".
    return registry().customMaps.withLock([&](const auto& maps) -> std::optional<std::string> {
        for (const auto& [mapID, routeIDs] : maps)
            if (std::find(routeIDs.begin(), routeIDs.end(), id) != routeIDs.end()) return mapID;
        return std::nullopt;
    });
}

std::vector<Design> MapLibrary::customRoutes(std::string_view mapID) {
    const std::vector<std::string> ids = registry().customMaps.withLock([&](const auto& maps) {
        const auto found = maps.find(mapID);
        return found == maps.end() ? std::vector<std::string>{} : found->second;
    });
    const std::vector<Design> list = downloadsCopy();
    std::vector<Design> out;
    // Keeps the order of the map's ids, not that of registration; an id whose design is gone is
    // skipped.
    for (const std::string& id : ids)
        if (Design d = firstWithID(list, id)) out.push_back(std::move(d));
    return out;
}

std::optional<std::string> MapLibrary::customMap(std::span<const std::uint8_t> prefix) {
    // Every text starts with an empty prefix, so without this the first map would match.
    if (prefix.empty()) return std::nullopt;
    const std::string hex = voveravu::hex(prefix);
    return registry().customMaps.withLock([&](const auto& maps) -> std::optional<std::string> {
        for (const auto& entry : maps) // in ascending text order
            if (entry.first.starts_with(hex)) return entry.first;
        return std::nullopt;
    });
}

std::int64_t MapLibrary::wireIndex(const RouteDesign& design) {
    if (design.index > 0) return design.index;
    if (const auto mapID = customMapID(design.id)) return CustomMapNet::channel(*mapID);
    return 0;
}

std::string MapLibrary::wireName(const RouteDesign& design) {
    // Any suffix in the id is cut first: "hill@x" in map "ab12" travels as "hill@ab12", which
    // design() can match again by its route part.
    if (const auto mapID = customMapID(design.id)) return std::string(routePart(design.id)) + "@" + *mapID;
    return design.id;
}

Design MapLibrary::design(std::string_view wireName) {
    const auto name = CustomMapNet::parse(wireName);
    if (!name) return nullptr;
    // Compares route parts only, because the local id may carry a different suffix or none; the
    // first match in the map's order wins.
    for (Design& d : customRoutes(name->mapID))
        if (routePart(d->id) == name->route) return std::move(d);
    return nullptr;
}

std::optional<std::filesystem::path> MapLibrary::dataURL(std::string_view name, std::string_view suffix) {
    // Split at "/" into at most three parts, dropping empty ones; the third keeps what follows.
    std::vector<std::string_view> parts;
    // Traced: "maps/ab/road" gives "maps", "ab" and "road". "maps/ab//x" gives "/x" as the third
    // part, which the file name test below refuses, and "maps/ab/" stops at two parts.
    std::size_t at = 0;
    while (at < name.size()) {
        if (parts.size() == 2) {
            parts.push_back(name.substr(at));
            break;
        }
        const std::size_t slash = name.find('/', at);
        const std::size_t end = slash == std::string_view::npos ? name.size() : slash;
        if (end > at) parts.push_back(name.substr(at, end - at));
        at = end + (slash == std::string_view::npos ? 0 : 1);
    }
    if (parts.size() != 3 || parts[0] != "maps") return std::nullopt;
    const auto folder =
        registry().dataFolders.withLock([&](const auto& folders) -> std::optional<std::filesystem::path> {
            const auto found = folders.find(parts[1]);
            if (found == folders.end()) return std::nullopt;
            return found->second;
        });
    if (!folder) return std::nullopt;
    const std::string file = std::string(parts[2]) + std::string(suffix) + ".json";
    // Tests the joined name, so a "/" or NUL brought in by the suffix is refused too.
    if (file.find('/') != std::string::npos || file.find('\0') != std::string::npos || file.starts_with("."))
        return std::nullopt;
    return *folder / file;
}

Design MapLibrary::automatic(CourseType type, WorldChoice world, std::uint64_t seed) {
    const std::vector<Design>& designs = all();
    const std::optional<Biome> biome = rovancore::biome(world);
    // Stands in for the biome test when the world gives no biome. With a biome, followRegions
    // counts for nothing there and only lockedTo decides.
    const auto free = [](const Design& d) { return d->followRegions || d->lockedTo.empty(); };
    std::vector<Design> candidates;
    for (const Design& d : designs) {
        if (std::find(d->suits.begin(), d->suits.end(), type) == d->suits.end()) continue;
        const bool fits = biome ? d->lockedTo.empty() || std::find(d->lockedTo.begin(), d->lockedTo.end(),
                                                                   *biome) != d->lockedTo.end()
                                : free(d);
        if (fits) candidates.push_back(d);
    }
    if (candidates.empty())
        std::copy_if(designs.begin(), designs.end(), std::back_inserter(candidates), free);
    if (candidates.empty()) candidates = designs;
    if (candidates.empty()) return nullptr;
    // Candidates keep the order of all(), so equal seeds agree; seed 17 with 5 candidates takes
    // position 2, counted from 0.
    return candidates[seed % candidates.size()];
}

} // namespace rovancore
