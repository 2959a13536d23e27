/*
 * Adds a week's results into points per rider and finds the finished weeks a rider won outright.
 * Won runs points afresh for each finished week, and points merges keys that name the same rider.
 * Weeks are compared as text, which relies on their codes sorting by time.
 */
#include "RovanCore/Multiplayer/SeriesTable.hpp"

#include "RovanCore/Multiplayer/EventCalendar.hpp"

#include <algorithm>

namespace rovancore {

namespace {

constexpr std::int64_t pointsOfFirst = 25;

} // namespace

std::string SeriesTable::rider(std::string_view key) {
    while (!key.empty()) {
        const std::size_t bar = std::min(key.find('|'), key.size());
        // A leading bar is dropped and the search repeats, so "||ab|c" gives "ab".
        if (bar > 0) return std::string(key.substr(0, bar));
        key.remove_prefix(1);
    }
    return {};
}

std::map<std::string, std::int64_t> SeriesTable::points(const Results& results) {
    std::map<std::string, std::int64_t> out;
    for (const auto& [key, result] : results) {
        // Places start at 1: a place of 0 or below is no place, whatever the message says.
        if (!result.place || *result.place < 1 || result.bot.value_or(false)) continue;
        // First place earns 25, 25th earns 1, and later places earn 0 but still enter the table.
        out[rider(key)] += std::max<std::int64_t>(0, pointsOfFirst + 1 - *result.place);
    }
    return out;
}

bool SeriesTable::isOver(std::string_view series, double now) {
    return series < EventCalendar::series(now);
}

std::vector<std::string> SeriesTable::won(std::string_view by, const std::map<std::string, Results>& bySeries,
                                          double now) {
    const std::string current = EventCalendar::series(now);
    std::vector<std::string> out;
    for (const auto& [series, results] : bySeries) {
        if (!(series < current)) continue;
        const auto table = points(results);
        const auto mine = table.find(std::string(by));
        if (mine == table.end() || mine->second < 1) continue;
        // The rider's own entry is exempt; a tie at the top means nobody wins the week.
        const bool ahead = std::all_of(table.begin(), table.end(), [&](const auto& entry) {
            return entry.first == mine->first || entry.second < mine->second;
        });
        if (ahead) out.push_back(series);
    }
    return out; // the map's order: oldest first
}

} // namespace rovancore
