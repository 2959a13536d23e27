// Rider race tallies: each race's mode by majority, its finishers ordered by the figures they
// report, and wins and podiums only for place claims the other finishers bear out.
#include "RovanCore/Ledger/LedgerTally.hpp"

#include "RovanCore/Multiplayer/TallySubject.hpp"

#include <algorithm>
#include <map>
#include <span>
#include <string_view>
#include <unordered_map>

namespace rovancore {

using rovanwire::ResultMsg;

namespace {

// For each race entry counted here, wins ≤ podiums ≤ races holds: a win is added only beside a
// podium, and a podium only for a finisher whose race is already counted.
struct Counts {
    std::int64_t races = 0;
    std::int64_t wins = 0;
    std::int64_t podiums = 0;
};

// A result that has passed the bot filter. `writer` and `message` only refer to the caller's data,
// so an entry must not outlive the call; `who` stands in for the key bytes when counts are
// grouped.
struct Entry {
    voveravu::ByteView writer;
    const LedgerTally::Claim* message;
    std::uint32_t who = 0; // the writer's `People::index`
};

bool lessBytes(voveravu::ByteView a, voveravu::ByteView b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

} // namespace

// Sorting happens on the views, so the caller's list keeps its order.
std::optional<RideMode> LedgerTally::raceMode(const std::vector<std::string>& modes) {
    std::vector<std::string_view> views(modes.begin(), modes.end());
    return raceMode(views);
}

std::optional<RideMode> LedgerTally::raceMode(std::vector<std::string_view>& modes) {
    // Equal texts side by side, smallest first: the first of the longest runs wins.
    std::sort(modes.begin(), modes.end());
    std::optional<std::string_view> best;
    std::size_t most = 0;
    for (std::size_t i = 0; i < modes.size();) {
        std::size_t j = i + 1;
        while (j < modes.size() && modes[j] == modes[i])
            ++j;
        // Strictly greater, so a later run of equal length cannot take over: b, a, b, a sorts to
        // a, a, b, b, run a sets `most` to 2, run b also has 2, and a stays.
        if (j - i > most) {
            best = modes[i];
            most = j - i;
        }
        i = j;
    }
    // Reached only for an empty list. A winning text that names no mode is not replaced by the
    // runner-up either; the vote then yields no mode.
    if (!best) return std::nullopt;
    return rideModeFromWireName(*best);
}

LedgerTally::Claim LedgerTally::Claim::of(const ResultMsg& result) {
    return Claim{result.race, result.mode, result.time, result.place, result.points, result.bot == true};
}

// Takes the mode text out of the result instead of copying it, so the caller must not rely on
// `result.mode` afterwards.
LedgerTally::Claim LedgerTally::Claim::of(ResultMsg&& result) {
    return Claim{result.race,  std::move(result.mode), result.time,
                 result.place, result.points,          result.bot == true};
}

bool LedgerTally::consistent(std::size_t position, const std::vector<ResultMsg>& among, bool points) {
    std::vector<Claim> claims;
    claims.reserve(among.size());
    for (const ResultMsg& r : among)
        claims.push_back(Claim::of(r));
    // Pointers are taken only once `claims` is complete, since growing that vector could move its
    // elements.
    std::vector<const Claim*> pointers;
    pointers.reserve(claims.size());
    for (const Claim& c : claims)
        pointers.push_back(&c);
    return consistent(position, pointers, points);
}

// Compares r with each other finisher who also claims a place, and one contradiction is enough to
// fail. A result without a place of its own fails at once.
bool LedgerTally::consistent(std::size_t position, const std::vector<const Claim*>& among, bool points) {
    if (position >= among.size()) return false;
    const Claim& r = *among[position];
    if (!r.place) return false;
    for (std::size_t j = 0; j < among.size(); ++j) {
        const Claim& s = *among[j];
        if (j == position || !s.place) continue;
        // Differing points decide alone, with no tolerance. Equal points, or a mode without
        // points, fall back to the times.
        const bool byPoints = points && r.points != s.points;
        // Equal places enter both this test and the next, so level riders must be within the
        // tolerance both ways. With r at 60.0 s, a level s at 60.8 passes, since 59.0 ≤ 60.8 and
        // 60.0 ≥ 59.8; at 61.5 it fails, since 60.0 < 60.5.
        if (*s.place >= *r.place) { // s claims to be level with r or behind it
            if (byPoints) {
                if (r.points < s.points) return false;
            } else if (s.time && (!r.time || *r.time - placeTolerance > *s.time)) {
                return false;
            }
        }
        if (*s.place <= *r.place) { // s claims to be level with r or ahead of it
            if (byPoints) {
                // The mirror case: a rider ahead of r needs at least r's points or, when time
                // decides, a time no more than the tolerance above r's. Having no time fails if r
                // has one.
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
    std::vector<Claim> claims;
    claims.reserve(results.size());
    for (const auto& [record, message] : results)
        claims.push_back(Claim::of(message));
    std::vector<std::pair<voveravu::ByteView, const Claim*>> pointers;
    pointers.reserve(results.size());
    // `claims` was filled in the order of `results`, so index i pairs each writer with its own
    // claim. The writer views point into the caller's records.
    for (std::size_t i = 0; i < results.size(); ++i)
        pointers.emplace_back(results[i].first.writer, &claims[i]);
    return riderTallies(pointers, people, issued);
}

std::vector<RiderTally>
LedgerTally::riderTallies(const std::vector<std::pair<voveravu::ByteView, const Claim*>>& results,
                          const People& people, std::int64_t issued) {
    // The entries of each race side by side, races in ascending order, each race's entries in the
    // order given.
    std::vector<Entry> entries;
    entries.reserve(results.size());
    for (const auto& [writer, message] : results) {
        const auto& verdict = people.verdict(writer);
        // Either sign of a bot drops the result before anything else, so it has no vote on the
        // mode, fills no podium spot and cannot contradict a rider's place.
        if (verdict.bot || message->bot) continue;
        entries.push_back(Entry{writer, message, verdict.index});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.message->race < b.message->race; });

    // Counted per writer first, so each writer's short key is made once.
    std::unordered_map<std::uint32_t, std::pair<voveravu::ByteView, Counts>> byWriter;
    // Creates zero counts on a writer's first use. The reference stays valid when later writers
    // are inserted, because an unordered_map does not move its elements on a rehash.
    const auto countsOf = [&](const Entry& e) -> Counts& {
        auto& [key, counts] = byWriter[e.who];
        key = e.writer;
        return counts;
    };
    std::vector<std::string_view> modes;
    std::vector<Entry> finishers;
    std::vector<const Claim*> ordered;
    for (std::size_t first = 0, end = 0; first < entries.size(); first = end) {
        end = first + 1;
        while (end < entries.size() && entries[end].message->race == entries[first].message->race)
            ++end;
        const std::span<const Entry> race(entries.data() + first, end - first);
        modes.clear();
        for (const Entry& e : race)
            modes.push_back(e.message->mode);
        const auto mode = raceMode(modes);
        // A race whose majority mode is unknown or is not a race counts for nobody, not even as a
        // race finished.
        if (!mode || !isRace(*mode)) continue;
        const std::string_view name = wireName(*mode);
        const bool points = scoresPoints(*mode);

        // Everyone left in the race voted on the mode, but only those who reported the winning
        // mode and a time count as finishers. The sort below relies on this when it dereferences
        // the times.
        finishers.clear();
        for (const Entry& e : race)
            if (e.message->mode == name && e.message->time) finishers.push_back(e);
        if (finishers.empty()) continue;
        // With points, 30 points at 95.0 s come before 25 points at 90.0 s; without them the 90.0
        // s leads. The writer's key bytes settle full ties, so the order of the input does not
        // decide between different writers.
        std::stable_sort(finishers.begin(), finishers.end(), [&](const Entry& a, const Entry& b) {
            if (points && a.message->points != b.message->points)
                return a.message->points > b.message->points;
            if (*a.message->time != *b.message->time) return *a.message->time < *b.message->time;
            return lessBytes(a.writer, b.writer);
        });

        ordered.clear();
        for (const Entry& e : finishers) {
            ++countsOf(e).races;
            ordered.push_back(e.message);
        }
        // The rank is p in the sorted order; the claimed place only decides whether that rank
        // counts. The check runs against all finishers, not just the first three. A claim that
        // fails leaves its spot empty: if p = 0 fails, the rider at p = 1 can still gain a podium
        // but no win.
        for (std::size_t p = 0; p < std::min<std::size_t>(3, ordered.size()); ++p) {
            if (!consistent(p, ordered, points)) continue;
            Counts& rider = countsOf(finishers[p]);
            ++rider.podiums;
            if (p == 0) ++rider.wins;
        }
    }

    // Writers whose short keys are equal are added together into one tally. The ordered map also
    // makes the output follow the short keys rather than the hash order of `byWriter`. Riders
    // without a counted finish never entered `byWriter` and get no tally.
    std::map<std::string, Counts> counts;
    for (const auto& entry : byWriter) {
        const auto& [writer, c] = entry.second;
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
