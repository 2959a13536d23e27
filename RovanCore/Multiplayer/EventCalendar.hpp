// The global calendar of multiplayer events: time cut into half-hour slots counted from
// 1970-01-01T00:00:00Z, each holding one event that every peer computes alike. This header holds
// the calendar's ground rules (slots, the weekly series code and slot, the calendar's map lists,
// races made from a distance), defined in EventCalendar.cpp; the events of slots live beside them.
// Dates are taken in UTC with ISO 8601 weeks (RovanCore/Support/UTCDate.hpp). Everything is a pure
// function of its arguments, the built-in map index and the local map library; any thread may call.
#pragma once

#include "RovanCore/Courses/CourseSegments.hpp"
#include "RovanCore/Courses/RaceSegment.hpp"
#include "RovanCore/Multiplayer/Events.hpp"
#include "RovanCore/Multiplayer/Specials.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

class MapLap;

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

    // The events of slots. A slot holds, in this order of precedence, the special installed for
    // its start, the world championship, the series stage at 19:00 UTC, or the rotation: a cycle of
    // eight slots over the home and touring maps. Negative slots follow the same cycle.
    static constexpr double hillClimbRise = 200; // m to the first summit that makes a hill climb

    static EventSpec event(std::int64_t slot);
    // The slot's scheduled event, specials left aside.
    static EventSpec regular(std::int64_t slot);
    // The first installed special starting exactly then, resolved, as an event; never at the
    // championship's slot, and nothing when that special's map is missing.
    static std::optional<EventSpec> special(double at);
    // The events of slots s - before ... s + after, s the instant's slot. A negative span throws
    // std::invalid_argument.
    static std::vector<EventSpec> events(double around, std::int64_t before, std::int64_t after);
    // The start of the first race of the next 48 slots that starts after the instant; the next
    // slot's start when they hold none.
    static double nextRaceStart(double after);
    // The heats of the race on offer to a rider arriving now: one a minute for `minutes` minutes
    // from the first whole minute, none when the race allows no heat. A negative count throws
    // std::invalid_argument.
    static std::vector<EventSpec> heats(const EventSpec& race, double now, std::int64_t minutes);
    // The heats of the calendar's races that may start from `before` seconds before the instant
    // to `after` seconds after it, as category races (each heat's A to D, or the heat itself): one
    // a whole minute from the race's last joining second until heatSpread seconds past the next
    // race's start, which covers a rider's heat (heatPen after joining) and those the fill offers.
    // A negative span throws std::invalid_argument.
    static constexpr double heatSpread = 300;
    static std::vector<EventSpec> heatsAround(double around, double before, double after);
    // Installed specials starting less than `within` seconds after now, resolved, as events, while
    // still running (max(minutes, 40) minutes after their start); the championship's slot left out.
    // Sorted by start, keeping the installed order among equal starts.
    static std::vector<EventSpec> upcomingSpecials(double after, double within);
    // The climb to the lap's first KOM banner: the sum of grade x length over the course before it.
    // 0 without a KOM.
    static double summitRise(const MapLap& lap);
    static double summitRise(std::span<const RaceSegment> timed, std::span<const Segment> course);

    // The installed specials, a copy; and their replacement as a whole (the specials feed).
    static std::vector<SpecialEvent> specials();
    static void setSpecials(std::vector<SpecialEvent> specials);
};

} // namespace rovancore
