// Rider race tallies: each race's mode by majority, its finishers ordered by the figures they
// report, and wins and podiums only for place claims the other finishers bear out.
#include "RovanCore/Ledger/LedgerTally.hpp"

#include "RovanCore/Ledger/TallySubject.hpp"

#include <algorithm>
#include <map>

namespace rovancore {

using rovanwire::ResultMsg;

namespace {

struct Counts {
    std::int64_t races = 0;
    std::int64_t wins = 0;
    std::int64_t podiums = 0;
};

struct Entry {
    voveravu::ByteView writer;
    const ResultMsg* message;
};

bool lessBytes(voveravu::ByteView a, voveravu::ByteView b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

} // namespace

std::optional<RideMode> LedgerTally::raceMode(const std::vector<std::string>& modes) {
    std::map<std::string, std::int64_t> counts;
    for (const std::string& mode : modes)
        ++counts[mode];
    const std::string* best = nullptr;
    std::int64_t most = 0;
    for (const auto& [mode, count] : counts)
        if (count > most) {
            best = &mode;
            most = count;
        }
    if (!best) return std::nullopt;
    return rideModeFromWireName(*best);
}

bool LedgerTally::consistent(std::size_t position, const std::vector<ResultMsg>& among, bool points) {
    std::vector<const ResultMsg*> pointers;
    pointers.reserve(among.size());
    for (const ResultMsg& r : among)
        pointers.push_back(&r);
    return consistent(position, pointers, points);
}

bool LedgerTally::consistent(std::size_t position, const std::vector<const ResultMsg*>& among, bool points) {
    if (position >= among.size()) return false;
    const ResultMsg& r = *among[position];
    if (!r.place) return false;
    for (std::size_t j = 0; j < among.size(); ++j) {
        const ResultMsg& s = *among[j];
        if (j == position || !s.place) continue;
        const bool byPoints = points && r.points != s.points;
        if (*s.place >= *r.place) { // s claims to be level with r or behind it
            if (byPoints) {
                if (r.points < s.points) return false;
            } else if (s.time && (!r.time || *r.time - placeTolerance > *s.time)) {
                return false;
            }
        }
        if (*s.place <= *r.place) { // s claims to be level with r or ahead of it
            if (byPoints) {
                if (s.points < r.points) return false;
            } else if (r.time && (!s.time || *r.time < *s.time - placeTolerance)) {
                return false;
            }
        }
    }
    return true;
}

std::vector<RiderTally>
LedgerTally::riderTallies(const std::vector<std::pair<LedgerRecord, ResultMsg>>& results,
                          const People& people, std::int64_t issued) {
    std::vector<std::pair<voveravu::ByteView, const ResultMsg*>> pointers;
    pointers.reserve(results.size());
    for (const auto& [record, message] : results)
        pointers.emplace_back(record.writer, &message);
    return riderTallies(pointers, people, issued);
}

std::vector<RiderTally>
LedgerTally::riderTallies(const std::vector<std::pair<voveravu::ByteView, const ResultMsg*>>& results,
                          const People& people, std::int64_t issued) {
    std::map<std::uint64_t, std::vector<Entry>> races;
    for (const auto& [writer, message] : results) {
        if (people.isBot(writer) || message->bot == true) continue;
        races[message->race].push_back(Entry{writer, message});
    }

    // Counted per writer first, so each writer's short key is made once.
    std::map<voveravu::ByteView, Counts, decltype(&lessBytes)> byWriter(&lessBytes);
    std::vector<std::string> modes;
    std::vector<Entry> finishers;
    std::vector<const ResultMsg*> ordered;
    for (const auto& [race, entries] : races) {
        modes.clear();
        for (const Entry& e : entries)
            modes.push_back(e.message->mode);
        const auto mode = raceMode(modes);
        if (!mode || !isRace(*mode)) continue;
        const std::string_view name = wireName(*mode);
        const bool points = scoresPoints(*mode);

        finishers.clear();
        for (const Entry& e : entries)
            if (e.message->mode == name && e.message->time) finishers.push_back(e);
        if (finishers.empty()) continue;
        std::stable_sort(finishers.begin(), finishers.end(), [&](const Entry& a, const Entry& b) {
            if (points && a.message->points != b.message->points)
                return a.message->points > b.message->points;
            if (*a.message->time != *b.message->time) return *a.message->time < *b.message->time;
            return lessBytes(a.writer, b.writer);
        });

        ordered.clear();
        for (const Entry& e : finishers) {
            ++byWriter[e.writer].races;
            ordered.push_back(e.message);
        }
        for (std::size_t p = 0; p < std::min<std::size_t>(3, ordered.size()); ++p) {
            if (!consistent(p, ordered, points)) continue;
            Counts& rider = byWriter[finishers[p].writer];
            ++rider.podiums;
            if (p == 0) ++rider.wins;
        }
    }

    std::map<std::string, Counts> counts;
    for (const auto& [writer, c] : byWriter) {
        Counts& rider = counts[TallySubject::shortKey(writer)];
        rider.races += c.races;
        rider.wins += c.wins;
        rider.podiums += c.podiums;
    }
    std::vector<RiderTally> out;
    out.reserve(counts.size());
    for (const auto& [rider, c] : counts)
        out.push_back(RiderTally{rider, c.races, c.wins, c.podiums, issued});
    return out;
}

} // namespace rovancore
