// The riders table's twenty columns and what each cell shows for a rider row: the texts (numbers in
// fixed C forms with a point, whatever the locale), their tints and the parts of the composite
// "Rider" and "Matches" cells. The table keeps the caller's row order; nothing here sorts. The
// toolkit only draws (Monitor/UI/RidersTable). Main thread only (it reads the language).
#pragma once

#include "Monitor/RiderRow.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace monitor {

struct RiderColumn {
    enum Index : std::uint8_t {
        rider,
        cat,
        map,
        course,
        riding,
        lap,
        km,
        kmh,
        watts,
        wkg,
        rpm,
        grade,
        bot,
        age,
        matches,
        status,
        link,
        rtt,
        seen,
        app,
        count
    };

    std::string_view title; // a localisation key
    int minWidth = 0;       // points
    int idealWidth = 0;     // equal to minWidth: a fixed width
    bool monospacedDigits = false;
};

inline constexpr std::array<RiderColumn, RiderColumn::count> riderColumns{{
    {"Rider", 160, 210}, {"Cat", 34, 34},        {"Map", 70, 90},        {"Course", 100, 120},
    {"Riding", 90, 110}, {"Lap", 36, 36, true},  {"km", 50, 50, true},   {"km/h", 50, 50, true},
    {"W", 44, 44, true}, {"W/kg", 44, 44, true}, {"rpm", 38, 38, true},  {"Grade", 52, 52, true},
    {"Bot", 90, 140},    {"Age", 44, 56},        {"Matches", 64, 64},    {"Status", 90, 120},
    {"Link", 72, 72},    {"RTT", 56, 56, true},  {"Seen", 44, 44, true}, {"App", 80, 100},
}};

enum class CellTint : std::uint8_t {
    primary,
    secondary, // grey
    green,
    yellow,
    pink,
    purple,
    grade // the profile band of the row's grade (RiderCells::gradeBand)
};

struct RiderCell {
    std::string text;
    CellTint tint = CellTint::primary;

    bool operator==(const RiderCell&) const = default;
};

struct RiderCells {
    std::string key;
    // The "Rider" cell: flag, name (italic when hidden by moderation), the "cpu" mark of a bot in
    // its tint, the short id.
    std::string flag;
    std::string name;
    bool nameItalic = false;
    std::optional<CellTint> botMark{};
    std::string shortID;
    // Every column's text and tint; the "Rider" cell's text is the name, the "Matches" cell's empty.
    std::array<RiderCell, RiderColumn::count> cells{};
    double matches = 0; // the "Matches" bar's share of 1, held to 0 ... 1
    std::size_t gradeBand = 0;

    bool operator==(const RiderCells&) const = default;
};

// "%+.1f%%": +3.3%, -4.0%, +0.0%.
std::string gradeText(double grade);

// Makes the cells of rows, looking each course's names and each fixed word up once per maker.
class RiderCellMaker {
public:
    RiderCellMaker();
    RiderCells operator()(const RiderRow& row);

private:
    struct Place {
        std::string map;
        std::string course;
        bool known = false;
    };
    const Place& place(std::int64_t index);
    const std::string& rtt(std::int64_t ms);

    std::map<std::int64_t, Place> places_;
    std::map<std::int64_t, std::string> rtts_;
    std::map<rovancore::RideMode, std::string> modes_;
    std::map<rovancore::BotStyle, std::string> styles_;
    std::map<rovancore::AgeBand, std::string> ages_;
    std::string person_, relay_, wifi_, loopback_, direct_, viaPeers_, none_, botWord_, yours_, runBy_;
};

std::vector<RiderCells> riderCells(const std::vector<RiderRow>& rows);

} // namespace monitor
