// Which scheduled events a net bot joins and how it moves through one: the choice by turnout, the
// arrival spread before the start, the entry into the pen or into a group ride under way, and the
// way back to free riding. Also the bot's entry in the shared field and its choices at forks.
#include "RovanCore/Bots/NetBot.hpp"

#include "RovanCore/Multiplayer/Network/PeerNode.hpp"
#include "RovanCore/Multiplayer/RideLeader.hpp"
#include "VoverAvu/Support/Numeric.hpp"
#include "VoverAvu/Support/StableHash.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace rovancore {

namespace {

constexpr double planAhead = 600;   // s: events starting later are not considered yet
constexpr double lastCallRace = 8;  // s: a race seen closer to its start than this is not joined
constexpr double raceSpread = 150;  // s over which arrivals before a race are spread
constexpr double raceEarliest = 30; // s before a race's start that the latest arrive
constexpr double rideSpread = 40;
constexpr double rideEarliest = 20;

// Ties this bot's choices about one race to the two together, the same on every server.
std::uint64_t raceHash(const std::string& keyHex, const EventSpec& event) {
    return static_cast<std::uint64_t>(voveravu::hashValueStable(keyHex + "|" + event.id()));
}

} // namespace

void NetBot::plan(std::span<const EventSpec> events, double netNow, bool racing, double turnout) {
    if (fill || planned) return;
    if (activity != BotActivity::freeRide && activity != BotActivity::group) return;
    for (const EventSpec& given : events) {
        // Public category races are ridden as the heat of the bot's own category.
        const EventSpec candidate = given.race(category);
        const std::uint64_t number = candidate.race64();
        if (candidate.mapID != homeMap) continue;
        if (std::find(decided.begin(), decided.end(), number) != decided.end()) continue;
        if (candidate.category && *candidate.category < category) continue;
        if (activity == BotActivity::group && !isRace(candidate.mode)) continue;
        const double lead = candidate.start - netNow;
        if (lead >= planAhead || !candidate.isJoinable(netNow)) continue;

        // Decided once, joined or not.
        decided.push_back(number);
        if (decided.size() > decidedKept) decided.erase(decided.begin());

        const bool race = isRace(candidate.mode);
        if (!((race && racing) || keepsTogether(candidate.mode))) continue;
        const double w = static_cast<double>(raceHash(keyHex, candidate) % 10'000) / 10'000;
        if (!(turnout > w)) continue;
        if (race && lead < lastCallRace) continue;
        const double delay = w / std::max(0.01, turnout) * (race ? raceSpread : rideSpread) +
                             (race ? raceEarliest : rideEarliest);
        planned = Planned{candidate, std::max(netNow, candidate.start - delay)};
        return;
    }
}

EventSpec NetBot::freeRideOn(std::string mapID, double start) {
    return EventSpec(RideMode::freeRide, std::move(mapID), 0, start);
}

void NetBot::adoptEarlyStart(const EventSpec& spec) {
    if (spec.race64() != event.race64() || spec.startedEarly == event.startedEarly) return;
    event.startedEarly = spec.startedEarly;
}

void NetBot::withdraw() {
    retired = true;
    // Clears the channel under the node's lock and the mesh's presence with it.
    node->setLocal(std::nullopt);
}

std::uint64_t NetBot::inRace() const {
    if (event.mode == RideMode::freeRide || event.mode == RideMode::ghost) return 0;
    // Hashing the event's identity costs more than a bot's whole step: it is worked out again only
    // when the event changes.
    if (!raceNumber_ || raceNumber_->event != event) raceNumber_ = RaceNumber{event, event.race64()};
    return raceNumber_->number;
}

FieldRider NetBot::asField() const {
    FieldRider entry;
    entry.key = key;
    entry.line = rider.line;
    entry.s = rider.s;
    entry.speed = rider.speed;
    entry.lane = voveravu::rounded<std::int64_t>(laneF);
    entry.across = static_cast<float>(laneF * laneWidth);
    entry.race = inRace();
    entry.inPen = activity == BotActivity::pen;
    entry.isPerson = false;
    entry.progress =
        lap->length() * static_cast<double>(rider.lap) + lap->mainEquivalent(rider.line, rider.s);
    entry.finished = finishTime.has_value() || eliminatedOnLap.has_value();
    entry.sprinting = tactic == RaceTactic::sprint;
    if (fill) entry.slot = fill->slot.index;
    if (cast) entry.cast = cast->id;
    return entry;
}

std::set<std::int64_t> NetBot::forkChoices(std::int64_t lapNumber) const {
    std::set<std::int64_t> alt;
    if (isRace(event.mode) || keepsTogether(event.mode)) return alt;
    for (const CourseFork& fork : lap->forks()) {
        bool take = false;
        switch (style) {
        case BotStyle::sprinter:
        case BotStyle::rouleur:
        case BotStyle::timeTrialist:
            take = fork.altAscent <= fork.mainAscent;
            break;
        case BotStyle::climber:
        case BotStyle::puncheur:
            take = fork.altAscent > fork.mainAscent;
            break;
        case BotStyle::allRounder:
        case BotStyle::pace:
            take = voveravu::hashValueStable(keyHex + "|" + std::to_string(lapNumber) + "|" +
                                             std::to_string(fork.id)) %
                       2 ==
                   0;
            break;
        }
        if (take) alt.insert(fork.id);
    }
    return alt;
}

void NetBot::enter(EventSpec next, double netNow) {
    event = std::move(next);
    crossings.clear();
    raceSeconds.clear();
    finishTime.reset();
    eliminatedOnLap.reset();
    resultDue.reset();
    doneAt.reset();
    place.reset();
    resultSent = false;
    second = {};
    leaderTrace = RideLeader::trace(event);
    brain.newRace(); // the reserve carries over
    RaceBrain fresh(style, traits, raceHash(keyHex, event));
    fresh.marked = std::move(raceBrain.marked);
    raceBrain = std::move(fresh);
    if (const auto design = event.design(); design && design->id != lap->design().id) {
        lap = MapLap::of(design);
        terrain = BotTerrain::of(*lap);
    }

    const double time = raceTime(netNow);
    if (time < event.startDelay(category)) {
        placeInPen();
        activity = BotActivity::pen;
    } else if (keepsTogether(event.mode) && leaderTrace) {
        // Joins the group where it is, a little behind its leader.
        const double p = leaderTrace->at(time).distance;
        const double length = lap->length();
        rider = LapRider{};
        rider.lap = length > 0 ? voveravu::floored<std::int64_t>(p / length) : 0;
        rider.s = length > 0 ? std::max(0.0, std::fmod(p, length) - joinBehindLeader) : 0;
        rider.alt = forkChoices(rider.lap);
        activity = BotActivity::group;
    } else {
        // A race under way, or a group event without a leader to join.
        backToFreeRide(netNow);
    }
}

void NetBot::placeInPen() {
    const auto spot = EventSpec::penSpot(lap->length(), event.pen(category), keyHex);
    rider = LapRider{};
    rider.s = spot.s;
    rider.lap = -1;
    rider.lane = spot.lane;
    laneGoal = spot.lane;
    laneF = static_cast<double>(spot.lane);
}

void NetBot::backToFreeRide(double netNow) {
    if (fill) retired = true;
    tactic.reset();
    event = freeRideOn(homeMap, netNow);
    activity = BotActivity::freeRide;
    planned.reset();
    leaderTrace.reset();
    // Out of the pen onto the lap line; otherwise it rides on from where it is.
    if (rider.lap < 0) {
        rider.lap = 0;
        rider.s = std::max(0.0, rider.s - lap->length());
    }
}

} // namespace rovancore
