// The scripted rig of rovan-peer: a field of riders, each a peer node of its own on loopback, that
// rides the calendar's races on the built-in maps at a quick pace, each ride a race of its own from
// its start (a race of the calendar, or a heat of one under way). Each rider's live state names its
// category's race; the riders send their lap, sprint, summit and finish crossings as they pass them,
// a lap record for every lap, a result at the finish, all on the race's clock, and a map rating as
// the field lines up for each race, so a server that watches sees races, standings, wins and laps.
// Each rider keeps its ledger records and delivers them to the archive servers it links with, as a
// rider's application does. The rig prints every item it sends, every delivery an archive
// acknowledged and every link its riders make or lose, so that a test can judge what reached where
// against what was sent. Confined to the program's main queue.
#pragma once

#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Multiplayer/Events.hpp"
#include "RovanCore/Multiplayer/Network/PeerNode.hpp"
#include "VoverAvu/Addressing/Endpoint.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rovanpeer {

// The race the rig rides: a scheduled race of the calendar on a built-in map.
struct ScriptRace {
    rovancore::EventSpec event;
    std::shared_ptr<const rovancore::RouteDesign> design;
    rovancore::MapLap::Shared lap;

    // The fresh race the field rides next, set off at `from` or after: of the calendar's races
    // that start from then within ten minutes, and the heats of the races under way (one each whole
    // minute while the race allows one), the one that starts soonest. Each ride is a race of its
    // own, from its start: none is ridden twice, and none is joined under way. None when the
    // calendar has no race with a lap in that window.
    static std::optional<ScriptRace> next(double from);
    // The race a person waits for in its pen to get fill bots: of the calendar's races around now
    // and their heats that servers fill, the one that starts soonest at least `ahead` seconds after
    // now and under 180 s (a category race, A, when it splits). None when nothing starts then.
    static std::optional<rovancore::EventSpec> pen(double now, double ahead);
    // The race a rider of the category letter rides: the event's category copy when it splits.
    rovancore::EventSpec raceFor(std::string_view category) const;
};

// The clock of the race the rig rides. The field sets off at `setOff` on the wall clock (the rig's
// races at their start) and covers its riders' speeds `pace` times over, so that the leader's lap
// takes the rig's lap seconds. Every time a rider sends, a crossing's, a lap's and a finish's alike,
// is on the race's own clock, the seconds since the race's start, as a server shows it.
struct ScriptPace {
    double raceStart = 0; // wall clock
    double setOff = 0;    // wall clock, not before raceStart
    double pace = 1;

    // Metres a rider of that speed (m/s) has ridden at `now`.
    double metres(double speed, double now) const;
    // The race clock when a rider of that speed reaches `metres`.
    double clockAt(double speed, double metres) const;
    // The race clock at `now`.
    double clock(double now) const { return now - raceStart; }
};

class ScriptRig {
public:
    struct Settings {
        static constexpr std::int64_t maxRiders = 200;
        std::int64_t riders = 20;
        double lapSeconds = 20; // wall-clock seconds the leader takes for a lap
        std::int64_t maxLaps = 3;
        std::vector<voveravu::Endpoint> seeds{};
        int powBits = 20;   // the work each rider's key carries (a server's rating book asks 20)
        bool netns = false; // every address of a test's network namespace, not 127.0.0.1
    };
    // What the rig sent, for the closing line.
    struct Counts {
        std::int64_t races = 0, starts = 0, crossings = 0, results = 0, laps = 0, ratings = 0;
    };

    ScriptRig(Settings settings, std::function<void(const std::string&)> print);
    ~ScriptRig();
    ScriptRig(const ScriptRig&) = delete;
    ScriptRig& operator=(const ScriptRig&) = delete;

    // Makes and starts the riders' nodes; the error text when a socket or a key cannot be made.
    std::optional<std::string> start();
    // Moves the field on to `now` (seconds since 1970), sending what the riders passed.
    void tick(double now);
    void stop();
    const Counts& counts() const { return counts_; }

private:
    struct Rider;

    // Lines the field up for the next race that starts from now on, sending each rider's rating.
    void beginRace(double now);
    void ride(Rider& rider, double now);
    void finish(Rider& rider, double raceTime, double now);
    // "script sent KIND from=KEY ch=CHANNEL at=SECONDS record=ID body=JSON": an item as the rider
    // sent it, its record's id ("-" when it went as plain gossip) and its body as rovan-peer's event
    // lines print it.
    void sent(const Rider& rider, std::string_view kind, double now, const voveravu::Bytes& body,
              const std::optional<voveravu::Bytes>& record);
    // "script delivered from=KEY by=KEY ids=ID,...": the acknowledgements the riders' nodes raised;
    // "script linked from=KEY peer=KEY at=SECONDS" and "script unlinked ...": each link of a rider's
    // node made or lost, with the wall-clock time it happened.
    void printDeliveries();

    Settings settings_;
    std::function<void(const std::string&)> print_;
    std::vector<std::unique_ptr<Rider>> riders_;
    std::optional<ScriptRace> race_;
    ScriptPace pace_;
    double linkingFrom_ = 0; // the wall clock at the first tick
    double nextRaceAt_ = 0;
    Counts counts_;
    // The riders' acknowledged deliveries and link changes, raised on their nodes' queues, printed on
    // the main queue.
    struct Deliveries;
    std::shared_ptr<Deliveries> deliveries_;
};

} // namespace rovanpeer
