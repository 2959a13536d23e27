// The table of this server's own bots: its thirteen columns and what each cell shows for a bot's
// status (numbers in fixed C forms with a point, whatever the locale). The table keeps the engine's
// bot order; nothing here sorts. The toolkit only draws (Monitor/UI/MyBotsTable). Main thread only
// (it reads the language).
#pragma once

#include "Monitor/RiderCells.hpp"
#include "RovanCore/Bots/BotStatus.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace monitor {

struct BotColumn {
    enum Index : std::uint8_t {
        bot,
        style,
        wkg,
        cat,
        age,
        map,
        course,
        doing,
        kmh,
        watts,
        lap,
        matches,
        links,
        count
    };

    std::string_view title; // a localisation key
    int minWidth = 0;       // points
    int idealWidth = 0;     // equal to minWidth: a fixed width
    bool monospacedDigits = false;
};

inline constexpr std::array<BotColumn, BotColumn::count> botColumns{{
    {"Bot", 150, 180},
    {"Style", 100, 120},
    {"W/kg", 42, 42, true},
    {"Cat", 30, 30},
    {"Age", 44, 44, true},
    {"Map", 60, 80},
    {"Course", 90, 110},
    {"Doing", 110, 150},
    {"km/h", 48, 48, true},
    {"W", 42, 42, true},
    {"Lap", 34, 34, true},
    {"Matches", 60, 60},
    {"Links", 40, 40, true},
}};

struct BotCells {
    std::string key; // the bot's id
    // The "Bot" cell: flag emoji, name, short id.
    std::string flag;
    std::string name;
    std::string shortID;
    std::string_view styleSymbol; // drawn before the style's title
    // Every column's text and tint; the "Bot" cell's text is the name, the "Doing" cell's its first
    // line, the "Matches" cell's empty.
    std::array<RiderCell, BotColumn::count> cells{};
    std::string doingDetail; // the "Doing" cell's second line; empty for none
    std::string doingHelp;   // the "Doing" cell's hover help; empty for none
    double matches = 0;      // the "Matches" bar's share of 1, held to 0 ... 1

    bool operator==(const BotCells&) const = default;
};

// A bot's lap as shown: counted from 0 by the engine, shown from 1, never below 1.
std::int64_t botLapShown(std::int64_t lap);
// The first line of the "Doing" cell: "Fill · " for a fill bot, the tactic's title (else the
// activity's raw text), then " · P" and the place when there is one.
std::string botDoing(const rovancore::BotStatus& status);
// The event, unless it is absent or reads the same as the activity's raw text.
std::string botDoingDetail(const rovancore::BotStatus& status);
// The archetype's title, ": " and its blurb; empty without an archetype.
std::string botDoingHelp(const rovancore::BotStatus& status);

// Makes the cells of statuses, looking each course's map name and each title up once per maker.
class BotCellMaker {
public:
    BotCellMaker();
    BotCells operator()(const rovancore::BotStatus& status);

private:
    const std::string& mapOf(const std::string& mapID);

    std::map<std::string, std::string, std::less<>> maps_;
    std::map<rovancore::BotStyle, std::string> styles_;
    std::map<rovancore::AgeBand, std::string> ages_;
    std::string none_;
};

std::vector<BotCells> botCells(const std::vector<rovancore::BotStatus>& statuses);

} // namespace monitor
