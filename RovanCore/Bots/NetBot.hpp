// One simulated rider that takes part in the network as a full peer: its own identity, game peer
// node and public card, a body (style, W/kg, mass, category), a home map it free-rides and plans
// events on, a pacing brain and a race brain, and where it is on its lap and what it is doing.
// Every choice it makes comes from seeds derived from its key (and a race's id), so the same bot
// rides the same way on every server.
// Owned by one engine or simulator and used from that owner's thread only; the only state it
// shares is its node, whose channel it writes under the node's lock. The owner reads the public
// fields directly.
#pragma once

#include "RovanCore/Bots/BotActivity.hpp"
#include "RovanCore/Bots/BotBrain.hpp"
#include "RovanCore/Bots/BotCast.hpp"
#include "RovanCore/Bots/BotRecord.hpp"
#include "RovanCore/Bots/BotStyle.hpp"
#include "RovanCore/Bots/BotTerrain.hpp"
#include "RovanCore/Bots/BotTraits.hpp"
#include "RovanCore/Bots/FieldFill.hpp"
#include "RovanCore/Bots/FieldRider.hpp"
#include "RovanCore/Bots/RaceBrain.hpp"
#include "RovanCore/Bots/RaceTactic.hpp"
#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Multiplayer/BunchLayout.hpp"
#include "RovanCore/Multiplayer/Events.hpp"
#include "RovanCore/Multiplayer/LaneDraft.hpp"
#include "RovanCore/Multiplayer/LapRider.hpp"
#include "RovanCore/Multiplayer/RaceRules.hpp"
#include "RovanCore/Multiplayer/RiderCategory.hpp"
#include "RovanCore/Multiplayer/ScriptedTrace.hpp"
#include "RovanCore/Support/SeededRNG.hpp"
#include "RovanWire/PeerCard.hpp"
#include "RovanWire/RaceMessages.hpp"
#include "RovanWire/RiderState.hpp"
#include "VoverAvu/Crypto/Identity.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

class PeerNode;

class NetBot {
public:
    // A fill bot's race and the place it fills.
    struct Fill {
        EventSpec event;
        FieldFill::Slot slot;
    };
    // The next event to enter and the net time (seconds since 1970) at which to enter it.
    struct Planned {
        EventSpec event;
        double at = 0;
    };
    // Energy (watt-seconds) and time gathered towards the next whole second of race power.
    struct Second {
        double p = 0;
        double t = 0;
    };

    // Races decided on that a bot remembers.
    static constexpr std::size_t decidedKept = 40;
    // Metres behind the leader's scripted place at which a late rider joins a group ride.
    static constexpr double joinBehindLeader = 25;
    // Metres across one lane of the road.
    static constexpr double laneWidth = 1.6;
    // Seconds a bot waits after a thumbs-up before it gives another, and its chance per call.
    static constexpr double thumbsPause = 300;
    static constexpr double thumbsChance = 0.0015;
    // Metres along its line within which a person can get a bot's thumbs-up.
    static constexpr double thumbsReach = 60;

    // now: the caller's wall clock in seconds since 1970. The card comes from makeCard with the
    // same record, identity, W/kg and fill. node is never null.
    NetBot(BotRecord record, voveravu::Identity identity, std::shared_ptr<PeerNode> node, double wkg,
           std::string homeMap, rovanwire::PeerCard card, double now, std::optional<Fill> fill);
    NetBot(const NetBot&) = delete;
    NetBot& operator=(const NetBot&) = delete;

    // The card the bot publishes: operatorID is the short id of the server that runs it, age its
    // age in years when known.
    static rovanwire::PeerCard makeCard(const BotRecord& record, const voveravu::Identity& identity,
                                        double wkg, std::string_view operatorID, std::string_view network,
                                        std::optional<std::int64_t> age, const std::optional<Fill>& fill);
    // Kilograms within the style's range, fixed by the key; 8 kg less for a woman.
    static double bodyMassOf(BotStyle style, const voveravu::Identity& identity, bool woman);
    // The roster-style record of a fill bot playing the slot's member.
    static BotRecord fillRecord(const FieldFill::Slot& slot, const voveravu::Identity& identity);
    // 22 to 65 years, the same on every server for the same member.
    static std::int64_t fillAge(const CastMember& member);

    // Replaces the riders the race brain holds a grudge against.
    void mark(RaceBrain::Keys keys);

    // Planning and entry (NetBotPlanning.cpp).
    // Called every 2 s with the calendar's events around netNow; may set `planned`.
    void plan(std::span<const EventSpec> events, double netNow, bool racing, double turnout);
    // Takes the event's early start when it is the race the bot rides.
    void adoptEarlyStart(const EventSpec& spec);
    // Leaves for good: retired, and the node's channel and presence cleared.
    void withdraw();
    // The race key of the event ridden; 0 in a free ride or a ghost ride.
    std::uint64_t inRace() const;
    FieldRider asField() const;
    // The forks at which the rider takes the alternative on that lap: none in races and group
    // events; otherwise by the style's taste for climbing, or by the key's hash.
    std::set<std::int64_t> forkChoices(std::int64_t lapNumber) const;

    // Stepping (NetBotStep.cpp).
    // Advances the bot dt seconds at net time netNow; field: the riders of its map; standings:
    // those of its race, null when there are none. Returns the crossings made in a racing step.
    std::vector<rovanwire::CrossingMsg> step(double dt, double netNow, std::span<const FieldRider> field,
                                             const std::vector<Standing>* standings);

    // What goes on the wire besides crossings (NetBotRiding.cpp).
    // Now and then a thumbs-up to a person riding near the bot on its line, at most one per
    // thumbsPause; the key of the rider who got it, none otherwise.
    std::optional<voveravu::Bytes> maybeThumbs(std::span<const FieldRider> field, double netNow);
    // The best mean of n consecutive values; 0 when n < 1 or there are fewer than n values.
    static double best(std::span<const double> values, std::int64_t n);

    // Derived.
    double mass() const { return bodyMass + 9; }
    double ftp() const { return wkg * bodyMass; }
    const std::string& mapID() const { return lap->design().id; }
    double speed() const { return rider.speed; }
    std::int64_t lapNumber() const { return rider.lap; }
    double matches() const { return brain.wbal.fraction(); }
    double laneNow() const { return laneF; }
    bool isDrafting() const { return drafting; }
    // The event of the plan, none without one.
    std::optional<EventSpec> plannedEvent() const {
        return planned ? std::optional<EventSpec>(planned->event) : std::nullopt;
    }
    // Seconds since the event's actual start; negative before it.
    double raceTime(double netNow) const { return netNow - event.raceStart(); }
    // Metres from the start to the finish of the event's race, none outside a race: the event's
    // own, or raceMetres when that is shorter.
    std::optional<double> raceDistance() const;

    // Identity and make-up, fixed at construction.
    const BotRecord record;
    const voveravu::Identity identity;
    const std::shared_ptr<PeerNode> node;
    const BotStyle style;
    const double wkg;
    const double bodyMass; // kg
    const RiderCategory category;
    const std::string homeMap;
    const rovanwire::PeerCard card;
    const std::optional<RiderGender> gender;
    const std::optional<AgeBand> ageBand;
    const BotTraits traits;
    const CastMember* const cast; // null without one
    const std::optional<Fill> fill;

    BotBrain brain;
    RaceBrain raceBrain;
    std::optional<RaceTactic> tactic{};
    bool retired = false;
    MapLap::Shared lap;
    std::shared_ptr<const BotTerrain> terrain;
    LapRider rider{};
    BotActivity activity = BotActivity::freeRide;
    EventSpec event;
    std::optional<Planned> planned{};
    double power = 0;
    double cadence = 0;
    std::vector<rovanwire::CrossingMsg> crossings{};
    std::optional<double> finishTime{};
    std::optional<std::int64_t> eliminatedOnLap{};
    bool resultSent = false;
    std::optional<std::int64_t> place{};
    double power3 = 0;
    double laneF = 0;
    std::int64_t laneGoal = 0;
    double lastLaneMove = -100;
    double nextLaneIdea = 0;
    bool drafting = false;
    bool sittingIn = false;
    double t = 0;
    std::optional<double> doneAt{};
    std::optional<double> resultDue{};
    std::vector<double> raceSeconds{};
    Second second{};
    std::optional<ScriptedTrace> leaderTrace{};
    std::vector<std::uint64_t> decided{}; // oldest first
    double lastThumbs = -1'000'000'000;
    SeededRNG rng;
    const voveravu::Bytes key;
    const std::string keyHex;
    std::uint32_t seq = 0;
    std::optional<double> unwantedSince{}; // the engine's alone
    // A test run's short races: every race ends after this many metres; none: the whole race.
    std::optional<double> raceMetres{};

private:
    // A free ride on the map from the start: no laps, minutes, workout, category or marks.
    static EventSpec freeRideOn(std::string mapID, double start);
    void enter(EventSpec next, double netNow);
    void placeInPen();
    void backToFreeRide(double netNow);
    // The pen's wait: the bot stands at its spot until its category may go.
    void waitInPen(double raceTime);
    // A rider of the field on the bot's line, and how far ahead of the bot it is (metres).
    struct Other {
        const FieldRider* rider = nullptr;
        double gap = 0;
    };

    // One step of riding along the lap (NetBotRiding.cpp): the road under the bot, the riders
    // around it and its wheel, its lane and race plan, its shelter, power and move; in a race the
    // lines it crosses. The phases below are its parts, in that order.
    std::vector<rovanwire::CrossingMsg> ride(double dt, std::span<const FieldRider> field, double raceTime,
                                             bool racing, bool group);
    // The road under the bot and the race around it, as the brains read them.
    BotSituation roadUnder(double raceTime, bool racing, bool group, bool hasDistance, double distance) const;
    // The nearest rider of others_ ahead within a wheel's reach; null when there is none.
    const Other* wheelAhead() const;
    // The lane it wants: the wheel's shelter, or now and then a lane either side.
    void chooseLane(const Other* wheel, double crosswind);
    // Out of the wheel's lane when the race plan (or, without one, an attack) asks for it.
    void leaveWheel(const std::optional<RacePlan>& plan, const Other* wheel);
    // Steers round the riders near it towards the lane it wants; the lane it is in.
    int steer(double dt);
    // The draft factor in `lane` from the riders ahead in it, or in the lane the crosswind blows
    // their pocket to; 1 where the mode has no drafting. Sets drafting and clears sittingIn.
    double shelter(int lane, double crosswind);
    // Sitting on the wheel: the most power, no more than it takes to hold it; infinity (and
    // sittingIn left clear) when it doesn't sit in.
    double sitInLimit(const std::optional<RacePlan>& plan, const Other* wheel, const BotSituation& situation,
                      double factor, double m);
    // Chasing onto the back of the nearest bunch ahead: the power that closes on it, none without
    // a race plan that sits in or a bunch in reach.
    std::optional<double> chaseHold(const std::optional<RacePlan>& plan, std::uint64_t race,
                                    const BotSituation& situation, double factor, double m);
    // The step's power, the settled power and the cadence.
    void pedal(const BotSituation& situation, double dt, double limit, const std::optional<RacePlan>& plan,
               std::optional<double> hold);
    // A group ride's riders stay together around their leader: the speed scale, 1 within the slack.
    double groupScale(bool group, double raceTime) const;
    // The step's energy towards the race's next whole second of power.
    void addRaceSecond(double dt);
    // The lap, banner and finish lines crossed in a racing step, kept and published.
    std::vector<rovanwire::CrossingMsg> crossLines(std::uint64_t race, double raceTime, double mainBefore,
                                                   bool lapped, bool hasDistance, double distance);
    // Fills others_ from the field; with a race, only its riders.
    void gatherOthers(std::span<const FieldRider> field, std::optional<std::uint64_t> race);
    // The race brain's view of this step in the race numbered race.
    void fillSituation(std::span<const FieldRider> field, std::uint64_t race, double raceTime,
                       const BotSituation& road, double distance, std::optional<double> wheelGap);
    // The live state as the node's presence; called after every step.
    void sendState(double raceTime, double netNow);
    rovanwire::RiderState liveState(double raceTime, double netNow) const;
    // The race result, once per race.
    void publishResult(const std::vector<Standing>* standings);

    // The race number of the event it was worked out for.
    struct RaceNumber {
        EventSpec event;
        std::uint64_t number = 0;
    };
    mutable std::optional<RaceNumber> raceNumber_;

    // Scratch of the step, kept between steps so that a step allocates little.
    std::vector<Other> others_;
    std::vector<BunchLayout::Rider> bunch_;
    std::vector<LaneDraft::Rider> shelters_;
    std::vector<Other> chase_;
    RaceBrain::Situation situation_;
};

} // namespace rovancore
