/*
 * Turns a race's standings into wins and losses against each opponent, and a book of such records
 * into a short list of rivals and a phrase for each score. outcomes files its results under the
 * ids that id builds, and pick reads only book keys with that same prefix, so the two must agree
 * on it. Adding outcomes to the book is left to the caller.
 */
#include "RovanCore/Multiplayer/RaceRivals.hpp"

#include "RovanCore/Language/Language.hpp"
#include "RovanJSON/JSONFields.hpp"

#include <algorithm>

namespace rovancore {

namespace {

// A damaged book may hold any 64-bit counts: their sum and difference are taken in 128 bits.
__extension__ typedef __int128 Wide;

Wide meetings(const HeadToHead& h) {
    return Wide{h.wins} + Wide{h.losses};
}

// Wins at the largest 64-bit value and losses at -1 differ by 2^63, which 64 bits can't hold.
Wide margin(const HeadToHead& h) {
    const Wide d = Wide{h.wins} - Wide{h.losses};
    return d < 0 ? -d : d;
}

} // namespace

JSONValue HeadToHead::toJSON() const {
    return JSONValue::makeObject({{"wins", wins}, {"losses", losses}});
}

HeadToHead HeadToHead::fromJSON(const JSONValue& value, std::string_view path) {
    JSONFields fields(value, std::string(path));
    HeadToHead h;
    h.wins = fields.int64("wins");
    h.losses = fields.int64("losses");
    return h;
}

std::string RaceRivals::id(const std::optional<std::string>& cast, std::string_view key) {
    // The rider id is ignored for a cast character, so its score carries on whichever rider id
    // plays it.
    if (cast) return std::string(prefix) + "cast:" + *cast;
    return std::string(prefix) + std::string(key);
}

std::map<std::string, bool>
RaceRivals::outcomes(const std::vector<Standing>& standings, std::string_view me,
                     const std::function<std::optional<std::string>(const std::string&)>& cast) {
    std::map<std::string, bool> out;
    const auto mine =
        std::find_if(standings.begin(), standings.end(), [&](const Standing& s) { return s.id == me; });
    // A rider who is unknown or has no finish time gets no outcomes, not even losses.
    if (mine == standings.end() || !mine->time) return out;
    for (const Standing& other : standings) {
        if (&other == &*mine) continue;
        const bool ahead = mine->position < other.position;
        // Position alone may place an unfinished opponent ahead, for instance on points. That pair
        // gives no outcome, neither win nor loss.
        if (!other.time && !ahead) continue;
        // Opponents with the same cast share one rival id: the later row replaces the earlier, so
        // a race gives at most one outcome per rival.
        out.insert_or_assign(id(cast(other.id), other.id), ahead);
    }
    return out;
}

std::vector<std::string> RaceRivals::pick(const std::map<std::string, HeadToHead>& book, std::int64_t count) {
    // Points into the book, which must stay unchanged until the ids are copied out below.
    std::vector<std::pair<const std::string*, const HeadToHead*>> kept;
    for (const auto& [key, record] : book)
        if (key.starts_with(prefix) && meetings(record) >= 2) kept.emplace_back(&key, &record);
    std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
        const Wide ma = margin(*a.second), mb = margin(*b.second);
        // Records of 3–1, 2–2 and 5–5 have margins 2, 0 and 0, so they come out as 5–5 (ten
        // meetings), 2–2, 3–1.
        if (ma != mb) return ma < mb;
        const Wide na = meetings(*a.second), nb = meetings(*b.second);
        if (na != nb) return na > nb;
        return *a.first < *b.first;
    });
    std::vector<std::string> out;
    for (const auto& entry : kept) {
        // A count of zero or less gives an empty list.
        if (static_cast<std::int64_t>(out.size()) >= count) break;
        out.push_back(*entry.first);
    }
    return out;
}

std::string RaceRivals::line(const HeadToHead& record, std::string_view name) {
    if (record.wins > record.losses)
        return tr({"You lead %@ %lld–%lld", {name, record.wins, record.losses}},
                  "Head to head with a rival: their name, then your wins–their wins.");
    if (record.wins < record.losses)
        return tr({"%@ leads you %lld–%lld", {name, record.losses, record.wins}},
                  "Head to head with a rival: their name, then their wins–your wins.");
    return tr({"All square with %@, %lld–%lld", {name, record.wins, record.losses}},
              "Head to head with a rival, level: their name, then the score.");
}

} // namespace rovancore
