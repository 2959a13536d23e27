// What the records pane shows of the race book, apart from the toolkit: today's winners (at most
// the 60 newest wins, none once the local day has turned) and the lap records, course cards grouped
// by built-in map with each course's five fastest laps. A value made from a copy of the book; the
// window's board (Monitor/UI/RecordsPane) only lays it out. Main thread (it reads the language).
#pragma once

#include "Monitor/NamedColour.hpp"
#include "Monitor/ServerBook.hpp"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace monitor {

struct RecordsBoard {
    static constexpr std::size_t maxWins = 60;
    static constexpr std::size_t lapsPerCard = 5;

    // Localisation keys.
    static constexpr std::string_view winnersTitle = "Today's winners";
    static constexpr std::string_view winnersSubtitle = "races, summits and sprints";
    static constexpr std::string_view noWinners =
        "No winners yet today. Races finish through the day; the server sees them while its window is open.";
    static constexpr std::string_view lapsTitle = "Lap records";
    static constexpr std::string_view lapsSubtitle =
        "the fastest laps of every course the server has seen, map by map";
    static constexpr std::string_view noLaps = "No laps seen yet.";

    struct WinRow {
        std::string id;
        std::string time; // the local time of day
        std::string symbol;
        NamedColour colour = NamedColour::yellow; // the symbol's
        std::string what;                         // a race's event; else the place, with " · lap N"
        std::string event;                        // under `what` for a summit or sprint; else empty
        std::string who;                          // flag, a space and the name
        bool bot = false;
        std::string category; // empty: none shown
        std::string result;   // a race win's time; else empty, keeping the column in place
        bool operator==(const WinRow&) const = default;
    };

    struct LapRow {
        std::string id;
        std::string place; // "1" ... "5"
        bool first = false;
        std::string rider; // flag, a space and the name
        bool bot = false;
        std::string category; // shown even when empty
        std::string power;    // "245 W"
        std::string time;
        bool operator==(const LapRow&) const = default;
    };

    struct Card {
        std::string id; // the course's design id
        std::string name;
        std::string length; // "12.4 km", with a point in every locale
        std::vector<LapRow> laps;
        bool operator==(const Card&) const = default;
    };

    struct Group {
        std::string id; // the map group's
        std::string name;
        std::string count; // "1 course", or "laps on 2 of its 3 courses"
        std::vector<Card> cards;
        bool operator==(const Group&) const = default;
    };

    std::vector<WinRow> wins;
    std::vector<Group> groups;

    bool operator==(const RecordsBoard&) const = default;

    // The board of the book at `now` (seconds since 1970); `timeOfDay` writes a win's time (by
    // default the locale's short time style in this machine's time zone).
    static RecordsBoard make(const RaceBook& book, double now,
                             const std::function<std::string(double)>& timeOfDay = shortTime);
    static std::string shortTime(double at);
    static std::string symbol(RaceBook::Win::Kind kind);
    static NamedColour colour(RaceBook::Win::Kind kind);
};

} // namespace monitor
