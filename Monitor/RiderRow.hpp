// The monitor's flat, display-ready record of one rider the watcher sees riding, built from one
// peer of a node snapshot, and the lists derived from a list of rows. Rows are plain values; the
// builders read the map library and the lap cache, which any thread may use, but the model builds
// and reads its rows on the main thread only.
#pragma once

#include "RovanCore/Bots/BotStyle.hpp"
#include "RovanCore/Multiplayer/RideMode.hpp"
#include "RovanCore/Multiplayer/RiderCategory.hpp"
#include "RovanWire/RiderState.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace rovanwire {
struct PeerCard;
} // namespace rovanwire

namespace rovancore {
class ModerationBook;
struct NetSnapshot;
struct PeerSnapshot;
} // namespace rovancore

namespace monitor {

class RowMemory;

struct RiderRow {
    // A state at least this old (seconds) gives no row.
    static constexpr double staleAfter = 30;
    // Subtracted from a card's mass (rider and bicycle) for the rider's own mass, which is held to
    // at least minRiderMass.
    static constexpr std::int64_t bikeMassKg = 9;
    static constexpr double minRiderMass = 30;

    std::string key;     // the peer's public key, lower-case hex
    std::string shortID; // four upper-case hex digits
    std::string name;    // tidied card name, or "Rider " + shortID when hidden
    std::string flag;    // emoji
    std::string category;
    std::int64_t mapIndex = 0; // one-byte course index
    std::string mapName;
    rovancore::RideMode mode = rovancore::RideMode::freeRide;
    std::uint64_t race = 0; // 0: not in a race
    std::int64_t lap = 0;
    std::int64_t line = -1; // -1 the main road, else the fork whose alternative the rider is on
    double s = 0;           // metres along that line
    double progressKm = 0;
    double speedKph = 0;
    std::int64_t power = 0; // watts
    double wkg = 0;
    std::int64_t cadence = 0; // rpm
    std::int64_t lane = 0;    // -2 ... 2
    double matches = 0;       // 0 ... 1
    rovanwire::RiderState::Flags flags{};
    bool linked = false;
    bool viaRelay = false;
    bool onLAN = false;
    bool onLoopback = false; // linked over loopback
    std::optional<std::int64_t> rttMs{};
    double seenAgo = 0; // seconds since the live state
    std::string endpoint;
    std::string app;
    bool nameHidden = false;
    bool isBot = false;
    std::optional<std::string> botOperator{};
    std::optional<rovancore::BotStyle> botStyle{};
    std::optional<double> botWkg{};
    bool mine = false; // one of this server's own bots
    std::optional<rovancore::AgeBand> ageBand{};
    double lapPos = 0;    // main-road metres into the lap; 0 for an unknown course
    double elevation = 0; // metres; 0 for an unknown course
    double grade = 0;     // per cent; 0 for an unknown course

    const std::string& id() const { return key; }

    // The lap shown, from 1: the one the rider rides, or for a rider who finished the last one
    // ridden (the state's lap counts the laps done, so a finished 3-lap race reads 3, not 4).
    std::int64_t lapNumber() const {
        if (flags.contains(rovanwire::RiderState::Flags::finished)) return std::max<std::int64_t>(1, lap);
        return lap + 1;
    }

    // The set flags as fixed English words joined by ", " ("in pen, paused"); empty for none.
    std::string status() const;

    // Only key, lap, s, power and seenAgo count: rows that differ elsewhere compare equal, so a
    // refresh that changes nothing a list shows leaves its observers alone.
    bool operator==(const RiderRow& other) const;

    // Whether a peer becomes a row: a rider card, a live state on a course (map not 0) younger
    // than staleAfter, and only finite numbers in that state.
    static bool qualifies(const rovancore::PeerSnapshot& peer);
    // The row of a peer that qualifies; none for one that doesn't. `moderation` decides hidden
    // names, `myBots` holds the keys (hex) of this server's own bots.
    static std::optional<RiderRow> make(const rovancore::PeerSnapshot& peer,
                                        const rovancore::ModerationBook& moderation,
                                        const std::set<std::string>& myBots);
    // The name and flag emoji a rider's card is shown with: the tidied name, or "Rider " and the
    // short id when moderation hides it.
    static std::pair<std::string, std::string> shownName(const voveravu::Bytes& key,
                                                         const rovanwire::PeerCard& card,
                                                         const rovancore::ModerationBook& moderation);
    // The one rule for a name on screen: "Rider " and the short id when hidden, else the tidied name.
    static std::string nameToShow(bool hidden, const std::string& shortID, const std::string& tidied);
};

// The rows of every peer of the snapshot that qualifies, in snapshot order. Each course's design
// and lap are looked up once per call.
std::vector<RiderRow> snapshotRows(const rovancore::NetSnapshot& snap,
                                   const rovancore::ModerationBook& moderation,
                                   const std::set<std::string>& myBots);
// The same, the names' verdicts and the keys' texts taken from `memory` where it keeps them; it then
// keeps those of these rows only.
std::vector<RiderRow> snapshotRows(const rovancore::NetSnapshot& snap,
                                   const rovancore::ModerationBook& moderation,
                                   const std::set<std::string>& myBots, RowMemory& memory);
// The same rows in map-group order (MapGroups::sorted).
std::vector<RiderRow> riderRows(const rovancore::NetSnapshot& snap,
                                const rovancore::ModerationBook& moderation,
                                const std::set<std::string>& myBots);

// Lists derived from rows, in row order.
std::vector<RiderRow> people(const std::vector<RiderRow>& rows);
std::vector<RiderRow> bots(const std::vector<RiderRow>& rows);
std::vector<RiderRow> ridersOnCourse(const std::vector<RiderRow>& rows, std::int64_t index);
// Distinct course indexes among the rows.
std::int64_t coursesInUse(const std::vector<RiderRow>& rows);

struct AgeGroup {
    std::string label;
    std::int64_t people = 0;
    std::int64_t bots = 0;
    bool operator==(const AgeGroup&) const = default;
};
// Seven groups: one per age band in band order, titled by the band, then "Not given" for rows
// without a band.
std::vector<AgeGroup> ageGroups(const std::vector<RiderRow>& rows);

} // namespace monitor
