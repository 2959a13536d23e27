// The global calendar of multiplayer events: time cut into half-hour slots counted from
// 1970-01-01T00:00:00Z, each holding one event that every peer computes alike. This header holds
// the calendar's ground rules (slots, the weekly series code and slot, the calendar's map lists,
// races made from a distance), defined in EventCalendar.cpp; the events of slots live beside them.
// Dates are taken in UTC with ISO 8601 weeks (RovanCore/Model/UTCDate.hpp). Everything is a pure
// function of its arguments, the built-in map index and the local map library; any thread may call.
#pragma once

#include "RovanCore/Multiplayer/Events.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

struct EventCalendar {
    EventCalendar() = delete;

    // Slot n covers [1800 n, 1800 (n + 1)) seconds; its event starts at 1800 n.
    static constexpr std::int64_t slot = 1800;
    // floor(time / 1800); a time that is not finite counts as 0, and slots are held within the
    // range UTCDate holds.
    static std::int64_t slotOf(double time);
    static double slotStart(std::int64_t slot) { return static_cast<double>(slot) * 1800.0; }

    // 19:00 UTC, minute 0, on any day: the daily stage of the weekly series.
    static bool isSeriesSlot(double time);
    // "%04d-W%02d" of the instant's ISO week: "2026-W45".
    static std::string series(double time);
    // Whether the code is the series of next week, this week or one of the `weeks` weeks before.
    // weeks below -1 is a caller error: it throws std::invalid_argument.
    static bool isRecentSeries(std::string_view code, double now, std::int64_t weeks);

    // A race given by distance: laps = km over the lap length (10 km when the map is not in the
    // library), rounded half away from zero, at least 1; a crit on a lap under 5 km at least 5; an
    // elimination at least 2.
    static EventSpec race(RideMode mode, std::string_view mapID, double km, double start);
    // An event of `minutes` minutes and no laps.
    static EventSpec social(RideMode mode, std::string_view mapID, std::int64_t minutes, double start);

    // The map lists, computed on every call. Tour: the built-in index's "calendarTour" as it is.
    static std::vector<std::string> tourMaps();
    // Home: "calendarHome" keeping multiplayer maps and downloaded maps with index 128 to 255; when
    // none is left, the first two multiplayer maps.
    static std::vector<std::string> homeMaps();
    // Touring: "calendarTour" filtered the same way; when none is left, every multiplayer map.
    static std::vector<std::string> touringMaps();
    // Home, then touring, then the multiplayer maps, each listed once.
    static std::vector<std::string> maps();
};

} // namespace rovancore
