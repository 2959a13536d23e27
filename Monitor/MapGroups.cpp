/*
 * Turns course indexes and designs into map groups, a row order and place texts. Most of it rests
 * on one list of groups, made from the multiplayer designs on first use; the table of ranks is
 * derived from that list, also once. An index is looked up in the list first and only then falls
 * to a map-file group or the shared "other" group, whose course lists are empty. Because list and
 * table are never rebuilt, a design absent at the first call that reaches them stays absent until
 * the program ends.
 */
#include "Monitor/MapGroups.hpp"

#include "RovanCore/Maps/BuiltInPacks.hpp"
#include "RovanCore/Multiplayer/Events.hpp"

#include <algorithm>
#include <numeric>
#include <set>
#include <unordered_map>

namespace monitor {

namespace {

constexpr std::string_view sep = " \u203A ";

// Each built-in course index to its place in group and course order; a repeated index keeps the
// later place.
const std::unordered_map<std::int64_t, std::int64_t>& rank() {
    static const std::unordered_map<std::int64_t, std::int64_t> table = [] {
        std::unordered_map<std::int64_t, std::int64_t> out;
        // Counts on across groups rather than restarting in each: groups of 2 and 3 courses get
        // ranks 0, 1 and 2, 3, 4.
        std::int64_t n = 0;
        for (const MapGroup& group : MapGroups::builtIn())
            for (const auto& design : group.courses)
                out[design->index] = n++;
        return out;
    }();
    return table;
}

bool isFileIndex(std::int64_t index) {
    return index >= MapGroups::firstFileIndex && index <= MapGroups::lastFileIndex;
}

} // namespace

std::vector<RiderRow> MapGroup::riders(const std::vector<RiderRow>& rows) const {
    std::vector<RiderRow> out;
    for (const RiderRow& row : rows)
        if (std::find(indexes.begin(), indexes.end(), row.mapIndex) != indexes.end()) out.push_back(row);
    return out;
}

std::vector<MapGroup> MapGroups::groupsOf(const std::vector<rovancore::MapLibrary::Design>& designs) {
    std::vector<MapGroup> groups;
    for (const auto& design : designs) {
        // Null designs stop here, so the loops over a group's courses can dereference them without
        // a check.
        if (!design) continue;
        const auto* pack = rovancore::BuiltInPacks::packOf(*design);
        const std::string id = pack ? pack->name : "course-" + design->id;
        // Searches all groups so far, not just the last one, so designs of one pack need not be
        // adjacent in the input.
        auto it = std::find_if(groups.begin(), groups.end(), [&](const MapGroup& g) { return g.id == id; });
        if (it != groups.end()) {
            it->courses.push_back(design);
            // Courses and indexes grow together: entry i of one belongs to entry i of the other.
            it->indexes.push_back(design->index);
            continue;
        }
        groups.push_back(
            {id, pack ? pack->file.name : design->name, MapGroup::Kind::builtIn, {design}, {design->index}});
    }
    return groups;
}

const std::vector<MapGroup>& MapGroups::builtIn() {
    static const std::vector<MapGroup> groups = groupsOf(rovancore::MapLibrary::multiplayer());
    return groups;
}

std::vector<RiderRow> MapGroups::sorted(std::vector<RiderRow> rows) {
    const auto& ranks = rank();
    std::vector<std::int64_t> keys(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto it = ranks.find(rows[i].mapIndex);
        // The offset puts unranked courses behind the catalogue, as long as ranks stay below it,
        // and keeps them ascending: 64 becomes 10064 and 70 becomes 10070.
        keys[i] = it != ranks.end() ? it->second : rows[i].mapIndex + 10000;
    }
    // Positions are sorted instead of rows, so keys and rows stay aligned while the comparison
    // reads both. The rows are moved only afterwards, each once, as every position occurs once.
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (keys[a] != keys[b]) return keys[a] < keys[b];
        return rows[a].progressKm > rows[b].progressKm;
    });
    std::vector<RiderRow> out;
    out.reserve(rows.size());
    for (std::size_t i : order)
        out.push_back(std::move(rows[i]));
    return out;
}

// The pointer leads into the static list, so it stays valid after the call.
const MapGroup* MapGroups::builtInGroup(std::int64_t index) {
    for (const MapGroup& group : builtIn())
        if (std::find(group.indexes.begin(), group.indexes.end(), index) != group.indexes.end())
            return &group;
    return nullptr;
}

MapGroup MapGroups::group(std::int64_t index) {
    // Comes before the range test, so a built-in course numbered 64 to 127 still gets its built-in
    // group.
    if (const MapGroup* group = builtInGroup(index)) return *group;
    if (isFileIndex(index))
        return {"file-" + std::to_string(index),
                "Map file " + std::to_string(index),
                MapGroup::Kind::file,
                {},
                {index}};
    return {"other", "Other maps", MapGroup::Kind::other, {}, {index}};
}

std::vector<MapGroup> MapGroups::all(const std::vector<RiderRow>& rows) {
    std::vector<MapGroup> groups = builtIn();
    std::set<std::int64_t> indexes;
    for (const RiderRow& row : rows)
        indexes.insert(row.mapIndex);
    // The set yields each index once, ascending. The "other" group therefore stands where its
    // lowest index falls, ahead of the file groups if that is below 64.
    for (std::int64_t index : indexes) {
        if (builtInGroup(index)) continue;
        MapGroup next = group(index);
        auto it =
            std::find_if(groups.begin(), groups.end(), [&](const MapGroup& g) { return g.id == next.id; });
        // Only the "other" id can recur, since file ids contain the index. Rows on 70, 200 and 300
        // add "file-70" and one "other" holding 200 and 300.
        if (it != groups.end())
            it->indexes.push_back(index);
        else
            groups.push_back(std::move(next));
    }
    return groups;
}

std::string MapGroups::mapName(const rovancore::RouteDesign& design) {
    if (const auto* pack = rovancore::BuiltInPacks::packOf(design)) return pack->file.name;
    if (const MapGroup* group = builtInGroup(design.index)) return group->name;
    return design.name;
}

std::string MapGroups::onMap(std::string_view title, const rovancore::RouteDesign* design) {
    // A plain prefix test: with a design "Col Loop" on the map "Alps", "Col Loop Sprint" becomes
    // "Alps › Col Loop Sprint". Without a design, or with another beginning, the title comes back
    // unchanged.
    if (!design || !title.starts_with(design->name)) return std::string(title);
    std::string out = mapName(*design);
    out += sep;
    out += title;
    return out;
}

std::string MapGroups::courseName(std::int64_t index) {
    if (const auto design = rovancore::MapLibrary::findIndex(index)) return design->name;
    if (isFileIndex(index)) return "Not known here";
    return "Course " + std::to_string(index);
}

rovancore::MapLibrary::Design MapGroups::courseOf(const rovancore::EventSpec* event,
                                                  const std::vector<RiderRow>& riders) {
    // An event whose design isn't found falls through to the riders. Only the first rider's course
    // counts, and the result is null when that is unknown too.
    if (event)
        if (auto design = event->design()) return design;
    if (!riders.empty()) return rovancore::MapLibrary::findIndex(riders.front().mapIndex);
    return nullptr;
}

std::vector<std::pair<MapGroup, std::vector<rovancore::MapLibrary::Design>>>
MapGroups::grouped(std::span<const std::string> ids) {
    std::vector<std::pair<MapGroup, std::vector<rovancore::MapLibrary::Design>>> out;
    // Walks the catalogue, not the ids, so neither their order nor duplicates affect the result.
    // The group in each pair still lists all its courses; the second member holds just the chosen
    // ones.
    for (const MapGroup& group : builtIn()) {
        std::vector<rovancore::MapLibrary::Design> courses;
        for (const auto& design : group.courses)
            if (std::find(ids.begin(), ids.end(), design->id) != ids.end()) courses.push_back(design);
        if (!courses.empty()) out.emplace_back(group, std::move(courses));
    }
    return out;
}

std::string MapGroups::summary(std::span<const std::string> ids) {
    std::string out;
    for (const auto& [group, courses] : grouped(ids)) {
        if (!out.empty()) out += " \u00B7 ";
        out += group.name;
        out += ": ";
        for (std::size_t i = 0; i < courses.size(); ++i) {
            if (i > 0) out += ", ";
            out += courses[i]->name;
        }
    }
    return out;
}

std::string MapGroups::place(const rovancore::RouteDesign& design) {
    std::string out = mapName(design);
    out += sep;
    out += design.name;
    return out;
}

std::string MapGroups::place(std::int64_t index) {
    if (const auto design = rovancore::MapLibrary::findIndex(index)) return place(*design);
    MapGroup g = group(index);
    // A file group's name already contains the index, so 70 gives "Map file 70", while 200 without
    // a design gives "Other maps › Course 200".
    if (g.kind == MapGroup::Kind::file) return g.name;
    std::string out = std::move(g.name);
    out += sep;
    out += courseName(index);
    return out;
}

std::int64_t MapGroups::mapsInUse(const std::vector<RiderRow>& rows) {
    // Reducing rows to distinct indexes first means group(), which returns a whole group by value,
    // runs once per course. Rows on 70, 70, 200 and 300 count as 2, because the last two share
    // "other".
    std::set<std::int64_t> indexes;
    for (const RiderRow& row : rows)
        indexes.insert(row.mapIndex);
    std::set<std::string> ids;
    for (std::int64_t index : indexes)
        ids.insert(group(index).id);
    return static_cast<std::int64_t>(ids.size());
}

} // namespace monitor
