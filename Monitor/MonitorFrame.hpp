// What the main window's frame shows around the panes, as plain values computed from the model:
// the sidebar's sections and rows with their counts and badges, each pane's title and symbol, the
// header's status pill, and what entering or leaving TV mode does to the window. The toolkit only
// draws them (Monitor/UI/MonitorView); the tests need no toolkit. Texts are translated here.
#pragma once

#include "Monitor/Pane.hpp"
#include "Monitor/RaceView.hpp"
#include "Monitor/RiderRow.hpp"
#include "RovanCore/Bots/BotEngine.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace monitor {

// The symbol of every course row and course pane.
inline constexpr std::string_view courseSymbol = "point.bottomleft.forward.to.point.topright.scurvepath";

// A pane's sidebar title and symbol: the riders and races titles carry their counts, a course pane
// is titled by its course's name.
std::string paneTitle(const Pane& pane, std::int64_t riders, std::int64_t races);
std::string_view paneSymbol(const Pane& pane);

struct SidebarRow {
    // What follows the title after the spacer.
    enum class Trailing : std::uint8_t {
        none,
        count, // grey below 1, green from 1
        live,  // the red "LIVE" badge
        bots   // the purple count of this server's bots
    };

    std::string id;           // stable while the row stands: the pane's name, a group's or a course's id
    std::string title;        // shown verbatim
    std::string symbol;       // a symbol name
    std::optional<Pane> pane; // the row's tag; none: it cannot be selected
    Trailing trailing = Trailing::none;
    std::int64_t count = 0;
    std::string tooltip; // plain text; empty for none
    // A map group with courses: a disclosure whose rows are its courses.
    bool disclosure = false;
    std::vector<SidebarRow> children{};

    bool operator==(const SidebarRow&) const = default;
};

struct SidebarSection {
    std::string title;
    std::vector<SidebarRow> rows;

    bool operator==(const SidebarSection&) const = default;
};

// The bot engine is preparing (with any text) or running.
bool botsActive(const rovancore::BotEngine::State& state);

// "Rovan network", "Run" and "Maps". `races`: the model's, finished ones too (the races pane lists
// them), the live row's badge only while one has riders on its course. `botsActive`: the bot engine
// is preparing or running.
std::vector<SidebarSection> sidebar(const std::vector<RiderRow>& riders, const std::vector<RaceView>& races,
                                    bool botsActive, std::int64_t myBots);

// The header's pill: "running N bots" on purple while the bots are active, else "watching" on
// faint white.
struct StatusPill {
    std::string text;
    bool running = false;
    bool paused = false; // the panes are held: drawn to stand out

    bool operator==(const StatusPill&) const = default;
};
StatusPill statusPill(bool botsActive, std::int64_t myBots, bool paused = false);

// What a change of TV mode to `on` does: the columns shown, and whether the window to act on
// toggles full screen. `fullScreen` is that window's full-screen state: the application's key
// window, else its first visible window; none when there is neither (then only the columns change).
struct TvChange {
    enum class Columns : std::uint8_t { both, detailOnly };
    Columns columns = Columns::both;
    bool toggleFullScreen = false;

    bool operator==(const TvChange&) const = default;
};
TvChange tvChange(bool on, std::optional<bool> fullScreen);

} // namespace monitor
