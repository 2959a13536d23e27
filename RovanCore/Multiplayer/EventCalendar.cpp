/*
 * Turns instants into slot numbers and series codes, builds race and social events, and assembles
 * the calendar's map lists. The lists are put together anew on each call, so they follow what the
 * map library holds at that moment. The home and touring lists each fall back to the library's
 * multiplayer maps when filtering leaves nothing, and maps() joins both without repeats.
 */
#include "RovanCore/Multiplayer/EventCalendar.hpp"

#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Maps/BuiltInPacks.hpp"
#include "RovanCore/Support/UTCDate.hpp"
#include "VoverAvu/Support/Numeric.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace rovancore {

namespace {

// A lap length for maps the library does not hold.
constexpr double missingLap = 10'000;

std::vector<std::string> rideable(const std::vector<std::string>& listed) {
    std::vector<std::string> kept;
    for (const std::string& id : listed)
        if (MapLibrary::isMultiplayer(id)) kept.push_back(id);
    return kept;
}

// The search covers what this call has already added, so repeats within `more` are dropped too;
// ids already in `out` keep their places.
void appendNew(std::vector<std::string>& out, const std::vector<std::string>& more) {
    for (const std::string& id : more)
        if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
}

} // namespace

std::int64_t EventCalendar::slotOf(double time) {
    // Floor division keeps slots even before 1970: second -1 falls in slot -1, where plain
    // division would give 0.
    return voveravu::floorDiv(UTCDate::secondsOf(time), slot);
}

bool EventCalendar::isSeriesSlot(double time) {
    const UTCDate date = UTCDate::of(time);
    return date.hour == 19 && date.minute == 0;
}

std::string EventCalendar::series(double time) {
    return UTCDate::of(time).weekCode();
}

bool EventCalendar::isRecentSeries(std::string_view code, double now, std::int64_t weeks) {
    if (weeks < -1) throw std::invalid_argument("EventCalendar::isRecentSeries: weeks must be -1 or more");
    // k = -1 looks one week ahead and k = 0 at this week, so weeks = -1 accepts next week's code
    // alone.
    for (std::int64_t k = -1; k <= weeks; ++k) {
        const double then = now - static_cast<double>(k) * static_cast<double>(UTCDate::weekSeconds);
        if (series(then) == code) return true;
    }
    return false;
}

EventSpec EventCalendar::race(RideMode mode, std::string_view mapID, double km, double start) {
    const auto design = MapLibrary::find(mapID);
    const double lap = design ? MapLap::of(design)->length() : missingLap;
    const auto v = voveravu::rounded<std::int64_t>(km * 1000 / lap);
    std::int64_t laps = std::max<std::int64_t>(1, v);
    // Starts again from the rounded count: a 10 km crit on a 3,000 m lap gives 3.33, rounded to 3,
    // and is raised to 5; 20 km gives 7 and stays.
    if (mode == RideMode::crit && lap < 5000) laps = std::max<std::int64_t>(5, v);
    if (mode == RideMode::elimination) laps = std::max<std::int64_t>(2, laps);
    return EventSpec(mode, std::string(mapID), laps, start);
}

EventSpec EventCalendar::social(RideMode mode, std::string_view mapID, std::int64_t minutes, double start) {
    return EventSpec(mode, std::string(mapID), 0, start, minutes);
}

std::vector<std::string> EventCalendar::tourMaps() {
    return BuiltInPacks::index().calendarTour;
}

std::vector<std::string> EventCalendar::homeMaps() {
    std::vector<std::string> home = rideable(BuiltInPacks::index().calendarHome);
    if (!home.empty()) return home;
    const auto& all = MapLibrary::multiplayerIDs();
    // The minimum keeps the end iterator inside the list when the library has fewer than two
    // multiplayer maps.
    return {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(2, all.size()))};
}

std::vector<std::string> EventCalendar::touringMaps() {
    std::vector<std::string> touring = rideable(BuiltInPacks::index().calendarTour);
    if (!touring.empty()) return touring;
    return MapLibrary::multiplayerIDs();
}

std::vector<std::string> EventCalendar::maps() {
    std::vector<std::string> all = homeMaps();
    appendNew(all, touringMaps());
    appendNew(all, MapLibrary::multiplayerIDs());
    return all;
}

} // namespace rovancore
