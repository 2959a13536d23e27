/*
 * Cuts one race's standings into rankings and finds a rider's place in them. The rankings and
 * filtered places start from a copy sorted by position, so the caller's rows may come in whatever
 * order; rows are then filtered and counted anew from 1. summary builds on places, which builds on
 * choices and ranking, while peoplePlace and pointsPlace share one counting helper and differ only
 * in whom they leave out. placesLine also prints the position stored in the rider's row, without
 * counting it again.
 */
#include "RovanCore/Multiplayer/RaceRankings.hpp"

#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Support/Format.hpp"

#include <algorithm>

namespace rovancore {

namespace {

// Sorts a copy, so the caller's order stays. Rows with equal positions keep the order they came
// in, which decides who is counted first.
std::vector<Standing> byPosition(const std::vector<Standing>& standings) {
    std::vector<Standing> sorted = standings;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Standing& a, const Standing& b) { return a.position < b.position; });
    return sorted;
}

// The rider's 1-based index among the standings, by position, that `keep` keeps.
template <class Keep>
std::optional<RaceRankings::FieldPlace> placeAmong(std::string_view id,
                                                   const std::vector<Standing>& standings, Keep keep) {
    std::optional<std::int64_t> place;
    std::int64_t field = 0;
    for (const Standing& s : byPosition(standings)) {
        if (!keep(s)) continue;
        // The count goes on after the rider is found, since the field covers everyone kept. With
        // bot, Ann, bot, Ben in that order and bots left out, Ann gets 1 of 2 and Ben 2 of 2,
        // though his position is 4.
        ++field;
        if (!place && s.id == id) place = field;
    }
    // Empty both for an id that isn't in the standings and for a rider that `keep` turned away.
    if (!place) return std::nullopt;
    return RaceRankings::FieldPlace{*place, field};
}

} // namespace

std::size_t Ranking::hash() const {
    ValueHash h;
    h.add(kind == Kind::race ? 0 : 1);
    // The band counts only for an age ranking, as in operator==: two race rankings with different
    // bands are equal, so they must hash alike.
    if (kind == Kind::age) h.text(toRaw(band));
    return h.value;
}

bool Ranking::includes(std::optional<AgeBand> ageBand) const {
    // An empty ageBand equals no band, so a rider without one is in the race ranking only.
    return kind == Kind::race || ageBand == band;
}

std::string Ranking::title(std::optional<RiderCategory> category) const {
    if (kind == Kind::age) return rovancore::title(band);
    if (!category) return tr({"Overall"}, "The ranking of an open race (no category). Short.");
    return tr({"Cat %@", {toRaw(*category)}}, "A race's category: %@ is its letter (A–D). Very short.");
}

std::vector<Ranking> RaceRankings::choices(std::optional<AgeBand> ageBand) {
    std::vector<Ranking> out{Ranking::race()};
    if (ageBand) out.push_back(Ranking::age(*ageBand));
    return out;
}

std::vector<Standing> RaceRankings::ranking(const std::vector<Standing>& standings, const Ranking& ranking) {
    std::vector<Standing> out;
    // byPosition returns a temporary copy, so moving rows out of it leaves the caller's standings
    // whole.
    for (Standing& s : byPosition(standings)) {
        if (ranking.kind == Ranking::Kind::age && s.ageBand != ranking.band) continue;
        out.push_back(std::move(s));
    }
    // A rider placed 7th in the race with one rider of the same band ahead becomes 2nd here.
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i].position = static_cast<std::int64_t>(i) + 1;
    return out;
}

std::vector<RaceRankings::Place> RaceRankings::places(std::string_view id,
                                                      const std::vector<Standing>& standings) {
    const auto mine =
        std::find_if(standings.begin(), standings.end(), [&](const Standing& s) { return s.id == id; });
    if (mine == standings.end()) return {};
    std::vector<Place> out;
    for (const Ranking& r : choices(mine->ageBand)) {
        const auto ranked = ranking(standings, r);
        const auto at =
            std::find_if(ranked.begin(), ranked.end(), [&](const Standing& s) { return s.id == id; });
        // `at` needs no check for the end: the choices come from this rider's own band, so each
        // ranking holds its row. A ranking of another band would break that.
        out.push_back({r, at->position, static_cast<std::int64_t>(ranked.size())});
    }
    return out;
}

std::optional<std::string> RaceRankings::summary(std::string_view id, const std::vector<Standing>& standings,
                                                 std::optional<RiderCategory> category) {
    const auto found = places(id, standings);
    if (found.empty()) return std::nullopt;
    std::string out;
    for (const Place& p : found) {
        if (!out.empty()) out += " · ";
        // The category only words the race entry and filters nobody; age entries take their band's
        // title.
        out += tr({"%@ %@", {Format::ordinal(p.place), p.ranking.title(category)}},
                  "A place in a ranking: the ordinal (4th), then the ranking (Cat B, 40–49).");
    }
    return out;
}

std::optional<RaceRankings::FieldPlace> RaceRankings::peoplePlace(std::string_view id,
                                                                  const std::vector<Standing>& standings) {
    return placeAmong(id, standings, [](const Standing& s) { return !s.isBot; });
}

std::optional<RaceRankings::FieldPlace> RaceRankings::pointsPlace(std::string_view id,
                                                                  const std::vector<Standing>& standings,
                                                                  const std::optional<std::string>& ownHost) {
    return placeAmong(id, standings, [&](const Standing& s) {
        // A bot is left out only when both hosts are known and equal. Bots with no host or another
        // host still count, and so does every person.
        return !(s.isBot && ownHost && s.host && *s.host == *ownHost);
    });
}

std::optional<std::string> RaceRankings::placesLine(std::string_view id,
                                                    const std::vector<Standing>& standings) {
    const auto mine =
        std::find_if(standings.begin(), standings.end(), [&](const Standing& s) { return s.id == id; });
    if (mine == standings.end()) return std::nullopt;
    const std::string race =
        tr({"%@ of %lld", {Format::ordinal(mine->position), static_cast<std::int64_t>(standings.size())}},
           "A place in a race: the ordinal (5th), then the number of riders.");
    // Without bots the place among people would only repeat the race place.
    if (std::none_of(standings.begin(), standings.end(), [](const Standing& s) { return s.isBot; }))
        return race;
    const auto people = peoplePlace(id, standings);
    // The id is known to be in the standings here, so no place means that the rider is a bot.
    if (!people) return race;
    const std::string line =
        people->field == 1
            ? tr({"%@ of 1 person", {Format::ordinal(people->place)}},
                 "Your place among the people in a race (bots left out), when you were the only person: the "
                 "ordinal (1st).")
            : tr({"%@ of %lld people", {Format::ordinal(people->place), people->field}},
                 "Your place among the people in a race (bots left out): the ordinal (2nd), then how many "
                 "people.");
    return line + " · " + race;
}

} // namespace rovancore
