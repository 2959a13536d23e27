/*
 * Keeps one running entry per course version, held in a map under the ridden-message key. A
 * finished ride becomes a CourseRide, passes the checks in apply, and comes back as the updated
 * entry with the message to publish. Merging two logs takes maxima and unions instead of sums, so
 * copies that share rides can be combined repeatedly. Insertions through apply, merge and the list
 * constructor end in trim, which orders entries by proof time. The JSON form and the hash of an
 * entry both go through its message.
 */
#include "RovanCore/Rider/CourseLog.hpp"

#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Courses/RouteDesign.hpp"
#include "RovanCore/Maps/MapText.hpp"
#include "RovanCore/Multiplayer/LedgerDay.hpp"
#include "RovanCore/Support/ValueHash.hpp"
#include "RovanJSON/JSONFields.hpp"
#include "RovanWire/LedgerWire.hpp"
#include "VoverAvu/Support/Numeric.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

namespace rovancore {

// Nothing is checked here; apply judges laps, distance and proof. Because the version is the lap's
// physics fingerprint, a design whose physics change starts a new entry.
CourseRide CourseRide::of(const RouteDesign& design, std::int64_t laps, double metres, RideProof proof,
                          double date) {
    auto [map, course] = RiddenMsg::names(design);
    return CourseRide{std::move(map),
                      std::move(course),
                      MapLap::of(design)->physicsHash(),
                      laps,
                      metres,
                      std::move(proof),
                      date};
}

std::string CourseLog::Entry::key() const {
    return rovanwire::LedgerWire::riddenKey(map, course, version);
}

RiddenMsg CourseLog::Entry::message() const {
    return RiddenMsg{map, course, version, rides, laps, metres, days, proof, std::nullopt};
}

// The entry's JSON form is its message's, which has the same eight members when `pow` is absent.
JSONValue CourseLog::Entry::toJSON() const {
    return message().toJSON();
}

// A proof of work in the stored message is dropped, as an entry has no place for it.
CourseLog::Entry CourseLog::Entry::fromJSON(const JSONValue& value) {
    RiddenMsg m = RiddenMsg::fromJSON(value);
    return Entry{std::move(m.map), std::move(m.course), std::move(m.version), m.rides, m.laps,
                 m.metres,         std::move(m.days),   std::move(m.proof)};
}

CourseLog::CourseLog(const std::vector<Entry>& entries) {
    for (const Entry& e : entries)
        entries_.insert_or_assign(e.key(), e);
    trim();
}

std::vector<std::int64_t> CourseLog::days(std::vector<std::int64_t> days) {
    // Sorting newest first puts duplicates side by side, which unique needs, and makes the resize
    // cut the oldest days: {5, 7, 5} becomes {7, 5}.
    std::sort(days.begin(), days.end(), std::greater<>());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    if (days.size() > RiddenMsg::maxDays) days.resize(RiddenMsg::maxDays);
    return days;
}

std::optional<std::pair<CourseLog::Entry, RiddenMsg>> CourseLog::apply(const CourseRide& ride) {
    // These checks come before anything is touched. The finite test is needed beside the sign test
    // because NaN < 0 is false and NaN would slip through.
    if (ride.laps < 1 || ride.laps > maxRideLaps || !std::isfinite(ride.metres) || ride.metres < 0 ||
        !ride.proof.isPlausible() || ride.proof.laps < 1 || !RiddenMsg::isMap(ride.map) ||
        !MapText::isIdentifier(ride.course) || !RiddenMsg::isVersion(ride.version))
        return std::nullopt;
    const std::int64_t day = LedgerDay::of(ride.date);
    // An overlong distance is capped, not refused: 12,000,000 m counts as 10,000,000. The cap also
    // keeps the rounding within the integer range.
    const auto metres = voveravu::rounded<std::int64_t>(std::min(ride.metres, maxRideMetres));

    const std::string key = rovanwire::LedgerWire::riddenKey(ride.map, ride.course, ride.version);
    // The work is done on a copy, so a refusal further down leaves the stored entry as it was.
    Entry entry;
    if (const auto held = entries_.find(key); held != entries_.end()) {
        entry = held->second;
    } else {
        entry = Entry{ride.map, ride.course, ride.version, 0, 0, 0, {}, ride.proof};
    }
    // Totals read from storage are not checked again: a sum past the integer range is refused
    // like any other that could not be plausible.
    if (__builtin_add_overflow(entry.rides, 1, &entry.rides) ||
        __builtin_add_overflow(entry.laps, ride.laps, &entry.laps) ||
        __builtin_add_overflow(entry.metres, metres, &entry.metres))
        return std::nullopt;
    std::vector<std::int64_t> newDays{day};
    newDays.insert(newDays.end(), entry.days.begin(), entry.days.end());
    entry.days = days(std::move(newDays));
    // A ride arriving late with an older proof still adds to the totals but does not displace the
    // newer proof.
    if (ride.proof.at >= entry.proof.at) entry.proof = ride.proof;

    RiddenMsg message = entry.message();
    if (!message.isPlausible()) return std::nullopt;
    entries_.insert_or_assign(key, entry);
    // Trimming may remove the entry just stored if its proof is the oldest in a full log; the
    // local copy is still returned.
    trim();
    return std::pair{std::move(entry), std::move(message)};
}

void CourseLog::merge(const CourseLog& other) {
    for (const auto& [key, theirs] : other.entries_) {
        auto [at, fresh] = entries_.try_emplace(key, theirs);
        if (fresh) continue;
        Entry& ours = at->second;
        std::vector<std::int64_t> all = ours.days;
        all.insert(all.end(), theirs.days.begin(), theirs.days.end());
        ours.days = days(std::move(all));
        // Each distinct day needs at least one ride, and each ride at least one lap. With 3 rides
        // on days {10, 9, 8} here and 2 on {12, 11} there, the union has 5 days, so rides becomes
        // 5 although the larger count is 3, and laps is raised to at least 5.
        ours.rides = std::max({ours.rides, theirs.rides, static_cast<std::int64_t>(ours.days.size())});
        ours.laps = std::max({ours.laps, theirs.laps, ours.rides});
        ours.metres = std::max(ours.metres, theirs.metres);
        // The later proof wins, and at equal times the one with more samples, so the choice does
        // not hinge on which log is merged into which.
        if (theirs.proof.at > ours.proof.at ||
            (theirs.proof.at == ours.proof.at && ours.proof.samples < theirs.proof.samples))
            ours.proof = theirs.proof;
    }
    trim();
}

CourseLog CourseLog::merged(const CourseLog& other) const {
    CourseLog out = *this;
    out.merge(other);
    return out;
}

namespace {

// Entries by proof time, then key; earliest first, or latest first with `latestFirst`.
std::vector<const CourseLog::Entry*> byProof(const std::map<std::string, CourseLog::Entry>& entries,
                                             bool latestFirst) {
    // The pointers refer into the map and hold only while those entries stay in it.
    std::vector<const CourseLog::Entry*> order;
    order.reserve(entries.size());
    for (const auto& [key, e] : entries)
        order.push_back(&e);
    // The map already holds them in key order; a stable sort by time keeps it among equals.
    std::stable_sort(order.begin(), order.end(), [&](const auto* a, const auto* b) {
        return latestFirst ? a->proof.at > b->proof.at : a->proof.at < b->proof.at;
    });
    return order;
}

} // namespace

void CourseLog::trim() {
    if (entries_.size() <= maxEntries) return;
    const auto order = byProof(entries_, false);
    // Keys are copied out before erasing, since an erase destroys the entry its pointer refers to.
    // With 2003 entries the three oldest proofs go; among equal times the smaller key goes first.
    std::vector<std::string> gone;
    for (std::size_t i = 0; i < entries_.size() - maxEntries; ++i)
        gone.push_back(order[i]->key());
    for (const std::string& key : gone)
        entries_.erase(key);
}

CourseLog CourseLog::keeping(std::int64_t limit) const {
    // Returning early for a limit at or above the size also keeps the loop's index below within
    // the order.
    if (limit >= static_cast<std::int64_t>(entries_.size())) return *this;
    std::vector<Entry> kept;
    if (limit > 0) {
        const auto order = byProof(entries_, true);
        for (std::int64_t i = 0; i < limit; ++i)
            kept.push_back(*order[static_cast<std::size_t>(i)]);
    }
    return CourseLog(kept);
}

std::optional<CourseLog::Entry> CourseLog::entry(const std::string& map, const std::string& course,
                                                 const std::string& version) const {
    const auto found = entries_.find(rovanwire::LedgerWire::riddenKey(map, course, version));
    if (found == entries_.end()) return std::nullopt;
    return found->second;
}

CourseLog::Totals CourseLog::totals(const std::string& map, const std::string& course) const {
    Totals t;
    // Versions of a course lie under different keys, so the whole log is scanned and matched on
    // map and course.
    for (const auto& [key, e] : entries_)
        if (e.map == map && e.course == course) {
            t.rides += e.rides;
            t.laps += e.laps;
            t.metres += e.metres;
        }
    return t;
}

std::vector<RiddenMsg> CourseLog::messages() const {
    std::vector<RiddenMsg> out;
    out.reserve(entries_.size());
    for (const auto& [key, e] : entries_)
        out.push_back(e.message());
    return out;
}

JSONValue CourseLog::toJSON() const {
    std::vector<std::pair<std::string, JSONValue>> members;
    members.reserve(entries_.size());
    for (const auto& [key, e] : entries_)
        members.emplace_back(key, e.toJSON());
    return JSONValue::makeObject({{"entries", JSONValue::makeObject(std::move(members))}});
}

CourseLog CourseLog::fromJSON(const JSONValue& value) {
    JSONFields fields(value, "");
    const JSONValue& entries = fields.need("entries");
    const JSONFields object(entries, "entries"); // throws unless an object
    CourseLog log;
    // Entries go in under the stored key, not one rebuilt from their fields; a repeated key keeps
    // the last entry read.
    for (const auto& member : entries.members())
        log.entries_.insert_or_assign(std::string(member.key()), Entry::fromJSON(member.value()));
    return log;
}

} // namespace rovancore

std::size_t
std::hash<rovancore::CourseLog::Entry>::operator()(const rovancore::CourseLog::Entry& e) const noexcept {
    // Equal entries give equal messages, so hashing the message agrees with the entry's equality.
    return std::hash<rovancore::RiddenMsg>{}(e.message());
}

std::size_t std::hash<rovancore::CourseLog>::operator()(const rovancore::CourseLog& log) const noexcept {
    rovancore::ValueHash h;
    h.add(log.entries().size());
    for (const auto& [key, e] : log.entries())
        h.text(key).add(std::hash<rovancore::CourseLog::Entry>{}(e));
    return h.value;
}
