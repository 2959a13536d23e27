// What the monitor makes of riders' banner crossings: who was first over each sprint and KOM of
// each lap (a win in the day's race book and a commentary line) and, for the finish, each rider's
// place and gap (a commentary line). Keeps the lowest time per segment and lap, and each rider's
// first finish time, per race; the race pruning cuts both back to the races worth keeping. Plain
// state on the main thread.
#pragma once

#include "Monitor/RaceCommentary.hpp"
#include "Monitor/RiderRow.hpp"
#include "Monitor/ServerBook.hpp"
#include "RovanCore/Multiplayer/Events.hpp"
#include "RovanWire/RaceMessages.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rovancore {
class ModerationBook;
}

namespace monitor {

class CrossingCalls {
public:
    // Reports this close to a held first-over time are the same time, never a better one.
    static constexpr double sameTime = 0.01;
    static constexpr std::int64_t maxLap = 1000; // laps from here up are refused
    // Bounds of what peers can make these stores hold: far above a real race, where a few dozen
    // banners a lap and at most 40 riders take part. A report past a bound is not recorded.
    static constexpr std::size_t maxRaces = 500;
    static constexpr std::size_t maxSegmentsPerRace = 4000; // segment and lap pairs
    static constexpr std::size_t maxFinishersPerRace = 500;

    // Race id to (segment key, "kom|2|0", to the lowest time reported).
    using FirstOver = std::map<std::uint64_t, std::map<std::string, double>>;
    using Names = std::map<std::string, std::pair<std::string, std::string>>; // key: (name, flag)

    // What a call reads and where its effects go.
    struct Context {
        const std::vector<RiderRow>& riders;
        const Names& names;
        const rovancore::ModerationBook& moderation;
        // The calendar event (or category copy) of a race id, if any.
        std::function<std::optional<rovancore::EventSpec>(std::uint64_t race)> eventFor;
        // Offers a win to the race book; the owner marks the book changed when it is taken.
        std::function<bool(const RaceBook::Win&)> addWin;
        std::function<void(std::uint64_t race, std::string_view symbol, std::string text)> say;
        double now = 0; // seconds since 1970
    };

    const FirstOver& firstOver() const { return firstOver_; }
    const FinishTimes& finishTimes() const { return finishTimes_; }

    // One crossing from the sender (its raw public key), after it was stored.
    void called(const voveravu::Bytes& sender, const rovanwire::CrossingMsg& msg, const Context& context);
    // Keeps only the races in `keep`.
    void prune(const std::set<std::uint64_t>& keep);
    // Drops one first-over time (a segment key) or, with `finish`, one rider's finish time.
    void forget(std::uint64_t race, const std::string& key, bool finish);

    // "kom" or "sprint", "|", the segment index, "|", the 0-based lap.
    static std::string segmentKey(rovanwire::CrossingMsg::Kind kind, std::int64_t index, std::int64_t lap);

private:
    FirstOver firstOver_;
    FinishTimes finishTimes_;
};

} // namespace monitor
