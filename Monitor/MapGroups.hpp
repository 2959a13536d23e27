// Map groups: the built-in maps of the game in catalogue order, then the map files riders added
// (courses this server lacks), then everything else; the order of rider rows by them; and the
// short place texts ("map › course") that rows, races and panes show. All texts are fixed English.
// builtIn() is built once, on first use, from the map library's multiplayer designs (the built-in
// packs must be loaded by then) and never changes; any thread may read it. The rest is pure.
#pragma once

#include "Monitor/RiderRow.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rovancore {
struct EventSpec;
}

namespace monitor {

struct MapGroup {
    enum class Kind : std::uint8_t { builtIn, file, other };

    // The built-in pack's name; "course-" + design id for a built-in design without a pack;
    // "file-" + index for a map file; "other" for the rest.
    std::string id;
    std::string name;
    Kind kind = Kind::other;
    std::vector<rovancore::MapLibrary::Design> courses{}; // empty for file and other groups
    std::vector<std::int64_t> indexes{};

    // The rows on one of the group's indexes, in row order.
    std::vector<RiderRow> riders(const std::vector<RiderRow>& rows) const;
};

struct MapGroups {
    // Course indexes of the map files riders add, both ends included.
    static constexpr std::int64_t firstFileIndex = 64;
    static constexpr std::int64_t lastFileIndex = 127;

    // The groups of the multiplayer designs, built once.
    static const std::vector<MapGroup>& builtIn();
    // Groups of these designs by pack, in the order of each group's first design (builtIn() is
    // this of MapLibrary::multiplayer()).
    static std::vector<MapGroup> groupsOf(const std::vector<rovancore::MapLibrary::Design>& designs);

    // Stable: built-in courses in group and course order, then the other indexes ascending; on one
    // course the rider with more kilometres first.
    static std::vector<RiderRow> sorted(std::vector<RiderRow> rows);
    // The group of a course index: its built-in group, a map-file group for 64 ... 127, else the
    // "other" group.
    static MapGroup group(std::int64_t index);
    // Every built-in group, then the groups of the rows' other indexes: one per map file, one
    // "Other maps" gathering the rest.
    static std::vector<MapGroup> all(const std::vector<RiderRow>& rows);
    // The title with the design's map name in front, when the title begins with the design's name.
    static std::string onMap(std::string_view title, const rovancore::RouteDesign* design);
    // The design's name; "Not known here" for an unknown map-file index, else "Course N".
    static std::string courseName(std::int64_t index);
    // The design a race rides: its event's design when known, else that of its first rider's course.
    // (The race view forwards its event and riders here.)
    static rovancore::MapLibrary::Design courseOf(const rovancore::EventSpec* event,
                                                  const std::vector<RiderRow>& riders);
    // The ids grouped by built-in map, in group and course order; other ids are ignored.
    static std::vector<std::pair<MapGroup, std::vector<rovancore::MapLibrary::Design>>>
    grouped(std::span<const std::string> ids);
    // "Alps: Col Loop, Valley Sprint · Coast: Harbour"; empty for no built-in course.
    static std::string summary(std::span<const std::string> ids);
    // Map name, " › ", the design's name.
    static std::string place(const rovancore::RouteDesign& design);
    // As place(design) when the index has a design; else a map file's group name alone, or the
    // group name, " › " and courseName(index).
    static std::string place(std::int64_t index);
    // The first built-in group holding the index, or nullptr.
    static const MapGroup* builtInGroup(std::int64_t index);
    // The name of the design's map: its pack's map file, else its built-in group, else its own.
    static std::string mapName(const rovancore::RouteDesign& design);
    // Distinct group ids among the rows' courses.
    static std::int64_t mapsInUse(const std::vector<RiderRow>& rows);
};

} // namespace monitor
