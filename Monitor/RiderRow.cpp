/*
 * Builds the monitor's rider rows from a network snapshot and derives lists and counts from them.
 * A peer first has to pass RiderRow::qualifies; build then joins its card, its live state, the
 * moderation verdict and the facts of its course into one row. Both ways in, RiderRow::make for
 * one peer and snapshotRows for a whole snapshot, keep that order, since build reads the card and
 * state unchecked. A RowMemory carries name verdicts and key texts between rows, and between
 * snapshots when the caller keeps it. The list functions at the end work on finished rows alone.
 */
#include "Monitor/RiderRow.hpp"

#include "Monitor/MapGroups.hpp"
#include "Monitor/RowMemory.hpp"
#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Language/Names.hpp"
#include "RovanCore/Multiplayer/ModerationBook.hpp"
#include "RovanCore/Multiplayer/Network/NetSnapshot.hpp"
#include "VoverAvu/Crypto/Identity.hpp"
#include "VoverAvu/Support/Numeric.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

namespace monitor {

namespace {

using Flags = rovanwire::RiderState::Flags;

// The course facts every row on one index shares, looked up once per batch of rows.
struct RowCourse {
    // Null for an index the map library doesn't hold; `lap` is then null as well, which is what
    // build tests.
    rovancore::MapLibrary::Design design;
    rovancore::MapLap::Shared lap;
    std::string mapName;
};

// An unknown course still gets a name, from MapGroups::place, so its riders are listed; only the
// values that need a lap stay at 0.
RowCourse courseOf(std::int64_t index) {
    RowCourse course;
    course.design = rovancore::MapLibrary::findIndex(index);
    if (course.design) {
        course.lap = rovancore::MapLap::of(course.design);
        course.mapName = course.design->name;
    } else {
        course.mapName = MapGroups::place(index);
    }
    return course;
}

// A NaN would spread into the texts and sums made from it, and a row whose `s` is NaN would not
// even equal itself. The race time is tested too, though build doesn't copy it.
bool finite(const rovanwire::RiderState& state) {
    return std::isfinite(state.s) && std::isfinite(state.progress) && std::isfinite(state.speed) &&
           std::isfinite(state.raceTime);
}

// Checked before the cast, so a raw value outside 1 to 10, such as 0 or 11, becomes a free ride
// instead of an enum value without a name.
rovancore::RideMode rideMode(std::uint8_t raw) {
    if (raw >= 1 && raw <= 10) return static_cast<rovancore::RideMode>(raw);
    return rovancore::RideMode::freeRide;
}

// With 9 kg for the bicycle and a floor of 30, a card mass of 84 gives 75 and one of 20 gives 30.
// The result is at least 30, so the watts per kilogram computed from it never divide by zero.
double riderMass(std::int64_t massKg) {
    // Compared before subtracting, so no card mass can overflow.
    if (massKg < RiderRow::bikeMassKg + static_cast<std::int64_t>(RiderRow::minRiderMass))
        return RiderRow::minRiderMass;
    return static_cast<double>(massKg - RiderRow::bikeMassKg);
}

// The peer must have passed RiderRow::qualifies, and `course` must be the one for the state's map
// index: neither is checked here.
RiderRow build(const rovancore::PeerSnapshot& peer, const rovancore::ModerationBook& moderation,
               const std::set<std::string>& myBots, const RowCourse& course, RowMemory& memory) {
    const rovanwire::PeerCard& card = *peer.card;
    const rovanwire::RiderState& state = *peer.state;
    RiderRow row;
    const RowMemory::KeyTexts& keyTexts = memory.keyTexts(peer.key);
    row.key = keyTexts.hex;
    row.shortID = keyTexts.shortID;
    const RowMemory::Verdict& verdict = memory.verdict(card.name);
    // Needs `row.key` set above, as a name can be hidden by key as well as by its verdict.
    // `nameHidden` in turn decides the name on the next line.
    row.nameHidden = moderation.hidesName(row.key, verdict);
    row.name = RiderRow::nameToShow(row.nameHidden, row.shortID, verdict.tidied);
    row.flag = rovancore::FlagChoice::emojiToShow(card.flag);
    row.category = card.category;

    row.mapIndex = state.map;
    row.mapName = course.mapName;
    row.mode = rideMode(state.mode);
    row.race = state.race;
    row.lap = state.lap;
    row.line = state.line;
    row.s = state.s;
    // Metres to kilometres here, and metres per second to km/h below: a speed of 10 gives 36.
    row.progressKm = static_cast<double>(state.progress) / 1000;
    row.speedKph = static_cast<double>(state.speed) * 3.6;
    row.power = state.power;
    // 250 W at a card mass of 84 kg is 250 / 75, about 3.3 W/kg.
    row.wkg = static_cast<double>(row.power) / riderMass(card.massKg);
    row.cadence = state.cadence;
    row.lane = state.laneIndex();
    // The state carries this as a byte, so 255 is 1 and 51 is 0.2.
    row.matches = static_cast<double>(state.matches) / 255;
    row.flags = state.flags;

    row.linked = peer.connected;
    row.viaRelay = peer.viaRelay;
    row.onLAN = peer.onLAN;
    row.onLoopback = peer.endpoint && peer.endpoint->isLoopback();
    // Seconds to whole milliseconds. Without a measurement `rttMs` stays unset, which differs from
    // a time of 0.
    if (peer.rtt) row.rttMs = voveravu::truncated<std::int64_t>(*peer.rtt * 1000);
    row.seenAgo = peer.stateAge;
    row.endpoint = peer.endpoint ? peer.endpoint->description() : "\u2014";

    row.app = card.app;
    row.isBot = card.bot == true;
    row.botOperator = card.botOperator;
    if (card.botStyle) row.botStyle = rovancore::botStyleFromRaw(*card.botStyle);
    row.botWkg = card.botWkg;
    // Matches on the hex text, so the set must hold keys in the same lower-case form as `row.key`.
    row.mine = myBots.contains(row.key);
    if (card.ageBand) row.ageBand = rovancore::ageBandFromRaw(*card.ageBand);

    if (course.lap) {
        const rovancore::MapLap& lap = *course.lap;
        // Converts the position on the rider's own line into main-road metres, so riders on a fork
        // and on the main road can be compared. The elevation and grade below use the raw `s` with
        // that line's own profile instead.
        row.lapPos = lap.mainEquivalent(row.line, row.s);
        const rovancore::RoadProfile& profile = lap.road().profile(row.line);
        row.elevation = profile.elevation(row.s);
        // The slope across the 20 m centred on the rider, in per cent: a rise of 1 m from 10 m
        // behind to 10 m ahead gives 1 / 20 * 100 = 5.
        row.grade = (profile.elevation(row.s + 10) - profile.elevation(row.s - 10)) / 20 * 100;
    }
    return row;
}

} // namespace

// The order of the tests is the order of the words, whatever order the flags were set in.
std::string RiderRow::status() const {
    std::string out;
    auto add = [&out](const char* word) {
        if (!out.empty()) out += ", ";
        out += word;
    };
    if (flags.contains(Flags::inPen)) add("in pen");
    if (flags.contains(Flags::finished)) add("finished");
    if (flags.contains(Flags::eliminated)) add("out");
    if (flags.contains(Flags::sprinting)) add("sprinting");
    if (flags.contains(Flags::tucked)) add("tucked");
    // Sitting in only refines drafting: that flag without the drafting flag adds no word.
    if (flags.contains(Flags::drafting)) add(flags.contains(Flags::sittingIn) ? "sitting in" : "drafting");
    if (flags.contains(Flags::paused)) add("paused");
    return out;
}

bool RiderRow::operator==(const RiderRow& other) const {
    return key == other.key && lap == other.lap && s == other.s && power == other.power &&
           seenAgo == other.seenAgo;
}

// Gives one card the same name and flag that build would give its row, but without a RowMemory.
// The name is tidied only when it will be shown.
std::pair<std::string, std::string> RiderRow::shownName(const voveravu::Bytes& key,
                                                        const rovanwire::PeerCard& card,
                                                        const rovancore::ModerationBook& moderation) {
    const bool hidden = moderation.hidesName(voveravu::hex(key), card.name);
    return {nameToShow(hidden, voveravu::Identity::shortID(key),
                       hidden ? std::string() : rovancore::NameRules::tidy(card.name)),
            rovancore::FlagChoice::emojiToShow(card.flag)};
}

std::string RiderRow::nameToShow(bool hidden, const std::string& shortID, const std::string& tidied) {
    return hidden ? "Rider " + shortID : tidied;
}

// The order matters: the card and the state are each tested for presence before being read. An age
// of exactly 30 seconds is already too old, and a NaN age fails the comparison and is turned away.
bool RiderRow::qualifies(const rovancore::PeerSnapshot& peer) {
    return peer.card && peer.card->role == rovanwire::PeerCard::Role::rider && peer.state &&
           peer.state->map != 0 && peer.stateAge < staleAfter && finite(*peer.state);
}

std::optional<RiderRow> RiderRow::make(const rovancore::PeerSnapshot& peer,
                                       const rovancore::ModerationBook& moderation,
                                       const std::set<std::string>& myBots) {
    if (!qualifies(peer)) return std::nullopt;
    // Used for this one row and then dropped, so repeated calls share nothing. For many peers
    // snapshotRows saves the repeated lookups.
    RowMemory memory;
    return build(peer, moderation, myBots, courseOf(peer.state->map), memory);
}

std::vector<RiderRow> snapshotRows(const rovancore::NetSnapshot& snap,
                                   const rovancore::ModerationBook& moderation,
                                   const std::set<std::string>& myBots) {
    // Lives for this call only: it helps rows within one snapshot, not from one snapshot to the
    // next.
    RowMemory memory;
    return snapshotRows(snap, moderation, myBots, memory);
}

std::vector<RiderRow> snapshotRows(const rovancore::NetSnapshot& snap,
                                   const rovancore::ModerationBook& moderation,
                                   const std::set<std::string>& myBots, RowMemory& memory) {
    // One slot for each value of the one-byte map index. The optional records that a lookup was
    // made, so an unknown course is looked up once too. Slot 0 stays empty, as qualifies turns map
    // 0 away.
    std::array<std::optional<RowCourse>, 256> courses;
    std::vector<RiderRow> rows;
    rows.reserve(snap.peers.size());
    for (const rovancore::PeerSnapshot& peer : snap.peers) {
        if (!RiderRow::qualifies(peer)) continue;
        std::optional<RowCourse>& course = courses[peer.state->map];
        if (!course) course = courseOf(peer.state->map);
        rows.push_back(build(peer, moderation, myBots, *course, memory));
    }
    // Comes after the last row, because the sweep keeps only what this batch used; running it
    // earlier would drop texts still needed. The rows hold their own copies.
    memory.sweep();
    return rows;
}

std::vector<RiderRow> riderRows(const rovancore::NetSnapshot& snap,
                                const rovancore::ModerationBook& moderation,
                                const std::set<std::string>& myBots) {
    return MapGroups::sorted(snapshotRows(snap, moderation, myBots));
}

std::vector<RiderRow> people(const std::vector<RiderRow>& rows) {
    std::vector<RiderRow> out;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(out),
                 [](const RiderRow& r) { return !r.isBot; });
    return out;
}

std::vector<RiderRow> bots(const std::vector<RiderRow>& rows) {
    std::vector<RiderRow> out;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(out),
                 [](const RiderRow& r) { return r.isBot; });
    return out;
}

std::vector<RiderRow> ridersOnCourse(const std::vector<RiderRow>& rows, std::int64_t index) {
    std::vector<RiderRow> out;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(out),
                 [index](const RiderRow& r) { return r.mapIndex == index; });
    return out;
}

std::int64_t coursesInUse(const std::vector<RiderRow>& rows) {
    // The set drops duplicates, so rows on courses 4, 4 and 7 count as 2. Unknown courses count
    // like the others.
    std::set<std::int64_t> indexes;
    for (const RiderRow& row : rows)
        indexes.insert(row.mapIndex);
    return static_cast<std::int64_t>(indexes.size());
}

std::vector<AgeGroup> ageGroups(const std::vector<RiderRow>& rows) {
    std::vector<AgeGroup> groups;
    for (rovancore::AgeBand band : rovancore::allAgeBands)
        groups.push_back({rovancore::title(band), 0, 0});
    // Must be added last, since rows without a band are counted in `groups.back()`.
    groups.push_back({"Not given", 0, 0});
    for (const RiderRow& row : rows) {
        // The band's numeric value is its index, so allAgeBands has to list the bands in value
        // order from 0. A band added to the enum but not to that list would index the wrong group
        // or run past the end.
        AgeGroup& group = row.ageBand ? groups[static_cast<std::size_t>(*row.ageBand)] : groups.back();
        ++(row.isBot ? group.bots : group.people);
    }
    return groups;
}

} // namespace monitor
