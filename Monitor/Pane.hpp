// The panes of the main window's sidebar. The window shows the overview while no pane is chosen.
#pragma once

#include <cstdint>
#include <string_view>

namespace monitor {

enum class Pane : std::uint8_t {
    overview,
    live,
    riders,
    races,
    records,
    network,
    map,
    ledger,
    activity,
    bots
};

// The pane a "-pane" launch argument names (exact, case-sensitive); any other name: the overview.
Pane paneFromArgument(std::string_view name);

} // namespace monitor
