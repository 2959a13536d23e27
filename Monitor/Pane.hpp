// The panes of the main window's sidebar: the named panes and one per course (by its course
// index, the number RiderRow::mapIndex holds). The window shows the overview while no pane is
// chosen. Plain values; two course panes are equal when their indexes are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace monitor {

struct Pane {
    // In the sidebar's declaration order.
    enum class Kind : std::uint8_t {
        overview,
        live,
        course,
        riders,
        races,
        records,
        network,
        map,
        ledger,
        activity,
        bots
    };

    Kind kind = Kind::overview;
    std::int64_t index = 0; // the course index of a course pane; 0 for every other pane

    static const Pane overview, live, riders, races, records, network, map, ledger, activity, bots;
    static constexpr Pane course(std::int64_t index) { return Pane{Kind::course, index}; }

    bool operator==(const Pane&) const = default;
};

inline constexpr Pane Pane::overview{Pane::Kind::overview};
inline constexpr Pane Pane::live{Pane::Kind::live};
inline constexpr Pane Pane::riders{Pane::Kind::riders};
inline constexpr Pane Pane::races{Pane::Kind::races};
inline constexpr Pane Pane::records{Pane::Kind::records};
inline constexpr Pane Pane::network{Pane::Kind::network};
inline constexpr Pane Pane::map{Pane::Kind::map};
inline constexpr Pane Pane::ledger{Pane::Kind::ledger};
inline constexpr Pane Pane::activity{Pane::Kind::activity};
inline constexpr Pane Pane::bots{Pane::Kind::bots};

// The pane a "-pane" launch argument names (exact, case-sensitive); any other name: the overview.
// No name gives a course pane.
Pane paneFromArgument(std::string_view name);
// The pane of a "-pane" name; none for a name that is not one.
std::optional<Pane> paneNamed(std::string_view name);
// The names "-pane" takes, as a person reads them: "live, riders, ..., bots".
std::string paneNames();

} // namespace monitor
