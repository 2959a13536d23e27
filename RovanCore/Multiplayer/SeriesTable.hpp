// The weekly series table: a week's results added up into series points, and the finished weeks a
// rider has won. Results are keyed by the caller; the rider is the key up to its first "|". Callers
// key results by the sender's authenticated key (NetEvent::Result::from), never by a name in the
// message, so no one can score for another. Pure functions of their arguments and the time passed
// in; any thread may call them.
#pragma once

#include "RovanWire/RaceMessages.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

struct SeriesTable {
    SeriesTable() = delete;

    using Results = std::map<std::string, rovanwire::ResultMsg>;

    // The rider of a result key: its first non-empty piece between "|"s, or "".
    static std::string rider(std::string_view key);
    // Per rider, max(0, 26 − place) summed over the week's results of people placed 1st or later;
    // a bot's result, or one without such a place, adds nothing and no entry.
    static std::map<std::string, std::int64_t> points(const Results& results);
    // Whether the week's code sorts strictly before the code of the week of `now`.
    static bool isOver(std::string_view series, double now);
    // The finished weeks where the rider has at least 1 point and everyone else strictly fewer,
    // oldest first.
    static std::vector<std::string> won(std::string_view by, const std::map<std::string, Results>& bySeries,
                                        double now);
};

} // namespace rovancore
