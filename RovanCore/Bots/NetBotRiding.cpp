// A net bot's riding along its lap, tick by tick: the road under it, the riders around it, its
// race tactics, its lane, its wheel or the group it chases, its power and its move; in a race the
// lines it crosses. Also what it puts on the wire besides its crossings: its live state after every
// step, its result once per race and now and then a thumbs-up to a person riding near it.
#include "RovanCore/Bots/NetBot.hpp"

#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Courses/Physics.hpp"
#include "RovanCore/Multiplayer/LapBanners.hpp"
#include "RovanCore/Multiplayer/Network/PeerNode.hpp"
#include "VoverAvu/Support/Numeric.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rovancore {

using rovanwire::CrossingMsg;
using rovanwire::RiderState;

namespace {

// Along the road, metres.
constexpr double alongside = 1;   // nearer than this a rider rides beside the bot, not ahead
constexpr double wheelReach = 25; // the farthest wheel a bot looks for
constexpr double sitReach = 6;    // the farthest wheel a bot sits on
constexpr double chaseReach = 45; // the farthest rider a bot chases
constexpr double bunchGap = 8;    // a rider this much further ahead is off the back of another group
constexpr double bunchReach = 40; // riders laid out with the bot
// Across the road.
constexpr float roadHalf = 3.6f;  // metres either side of the centre line a rider may use
constexpr double laneSpeed = 1.1; // lanes per second
// Seconds of bot time.
constexpr double followAfter = 4;
constexpr double outAfter = 6;
constexpr double ideaEarliest = 25;
constexpr double ideaLatest = 90;
// Effort.
constexpr double sheltered = 0.95; // a draft factor below this is drafting
constexpr double sitOnMargin = 1.02;
constexpr double sitFloor = 0.5;    // of threshold: the least a bot sitting in is allowed
constexpr double sprintShare = 1.4; // of threshold: an effort above it is a sprint
constexpr double chaseSlower = 0.3; // m/s: a rider this much slower is coming back, not away
constexpr double smoothing = 3;     // seconds over which the reported power settles
// A fork's road climbing above this grade counts as one climb of that length.
constexpr double branchClimbGrade = 2;
constexpr double branchClimbLength = 800;
// The group ride's leader: within this many metres either way the bot rides freely.
constexpr double leaderSlack = 50;

// Clamps before narrowing, so a lane number from the wire can't overflow the int.
int laneIndex(std::int64_t lane) {
    return static_cast<int>(std::clamp<std::int64_t>(lane, -2, 2));
}

// Watts that hold speed v on the grade against rolling, gravity and the share drag of the air.
double holdingPower(double v, double grade, double mass, double drag) {
    // Force times speed is the power at the wheel; dividing by the drivetrain's efficiency gives
    // what the rider has to push.
    return Physics::resistance(v, grade, mass, drag) * v / Physics::drivetrain;
}

// A value as a wire float that the reader still takes: held strictly within +-limit.
float onWire(double value, float limit) {
    // The limit is stepped down as a float, because a double just below it could round back up to
    // the limit in the cast.
    const double most = std::nextafter(limit, 0.0f);
    return static_cast<float>(std::clamp(value, -most, most));
}

} // namespace

// Collects the riders on the bot's own line with their signed gap, positive for ahead. In a race
// only riders of that race count. others_ keeps pointers into field, so field must stay unchanged
// until the step is over.
void NetBot::gatherOthers(std::span<const FieldRider> field, std::optional<std::uint64_t> race) {
    others_.clear();
    const double length = lap->length();
    for (const FieldRider& f : field) {
        if (f.line != rider.line || f.inPen || (race && f.race != *race) || f.key == key) continue;
        double gap = f.s - rider.s;
        // Round the lap, the nearer way counts.
        if (rider.line == -1) {
            // On a lap of 1000 m, a rider at 20 seen from 950 gives -930 and becomes 70 ahead. A
            // fork's road is no loop, so its gaps stay as they are.
            if (gap > length / 2)
                gap -= length;
            else if (gap < -length / 2)
                gap += length;
        }
        others_.push_back({&f, gap});
    }
}

// Fills the one situation_ that is reused from step to step, so each field has to be written or
// reset here. Unlike gatherOthers it takes the race's riders on whatever line they ride, compares
// them by progress and leaves out those who have finished.
void NetBot::fillSituation(std::span<const FieldRider> field, std::uint64_t race, double raceTime,
                           const BotSituation& road, double distance, std::optional<double> wheelGap) {
    const double length = lap->length();
    RaceBrain::Situation& s = situation_;
    s.t = raceTime;
    s.mode = event.mode;
    s.grade = road.grade;
    s.climbLength = road.climbLength;
    s.climbDone = road.climbDone;
    s.onSprint = road.onSprint;
    s.toFinish = std::max(0.0, road.toFinish.value_or(0));
    s.total = distance;
    if (event.mode == RideMode::elimination) {
        // lapsLeft counts the laps after the current one: with 10 laps and rider.lap at 3 it is 6.
        s.toLapLine = length - rider.lapPosition(*lap);
        s.lapsLeft = static_cast<int>(std::clamp<std::int64_t>(event.laps - rider.lap - 1, 0, 1'000'000));
    } else {
        // Without the reset, a lap line from an earlier elimination race would still be there in
        // the next event.
        s.toLapLine.reset();
        s.lapsLeft = 0;
    }
    s.reserve = brain.matches();
    s.cracked = brain.cracked;
    s.me.key.assign(key.begin(), key.end());
    s.me.progress = rider.progress(*lap);
    s.me.speed = rider.speed;
    s.me.isPerson = false;
    s.me.sprinting = false;
    // Entries are written over those of the last step, reusing their key buffers.
    std::size_t n = 0;
    for (const FieldRider& f : field) {
        if (f.race != race || f.inPen || f.finished || f.key == key) continue;
        if (n == s.field.size()) s.field.emplace_back();
        RaceRead::Rider& r = s.field[n++];
        r.key.assign(f.key.begin(), f.key.end());
        r.progress = f.progress;
        r.speed = f.speed;
        r.isPerson = f.isPerson;
        r.sprinting = f.sprinting;
    }
    // Cuts off the riders left over from a step with a larger field.
    s.field.resize(n);
    s.wheelGap = wheelGap;
}

// raceMetres can shorten a race but not lengthen it: 20,000 with raceMetres at 15,000 gives
// 15,000. An event without a distance stays without one.
std::optional<double> NetBot::raceDistance() const {
    const auto whole = event.raceDistance();
    return whole && raceMetres ? std::optional(std::min(*whole, *raceMetres)) : whole;
}

// One step, in an order that matters: the lane and the plan are chosen from where the riders are
// now, the shelter follows from the lane, the power from the shelter, and only then does the bot
// move. wheel points into others_, which must not change before the step ends.
std::vector<CrossingMsg> NetBot::ride(double dt, std::span<const FieldRider> field, double raceTime,
                                      bool racing, bool group) {
    const MapLap& road = *lap;
    const std::uint64_t race = inRace();
    // Taken before the move; crossLines needs both ends of the stretch ridden in this step.
    const double mainBefore = rider.lapPosition(road);
    // Held as a flag and a number: g++ can't follow an optional's value through these functions.
    const std::optional<double> raced = racing ? raceDistance() : std::nullopt;
    const bool hasDistance = raced.has_value();
    const double distance = raced.value_or(0.0);
    const BotSituation situation = roadUnder(raceTime, racing, group, hasDistance, distance);

    // Outside a race no race number is passed, so whoever rides on the same line counts.
    gatherOthers(field, racing ? std::optional(race) : std::nullopt);
    const Other* wheel = wheelAhead();
    const double crosswind = road.crosswind(mainBefore, road.heading(mainBefore));
    chooseLane(wheel, crosswind);
    std::optional<RacePlan> plan;
    if (hasDistance) {
        fillSituation(field, race, raceTime, situation, distance,
                      wheel ? std::optional(wheel->gap) : std::nullopt);
        plan = raceBrain.plan(situation_);
        tactic = plan->tactic;
    } else {
        tactic.reset();
    }
    // Comes after chooseLane so that a move out of the wheel has the last word on laneGoal.
    leaveWheel(plan, wheel);
    const int lane = steer(dt);

    // Must run before sitInLimit and chaseHold: it sets drafting and clears sittingIn, which those
    // two may set again.
    const double factor = shelter(lane, crosswind);
    const double m = mass();
    const double limit = sitInLimit(plan, wheel, situation, factor, m);
    const std::optional<double> hold = chaseHold(plan, race, situation, factor, m);
    pedal(situation, dt, limit, plan, hold);

    const bool lapped = rider.step(road, power, m, dt, factor, groupScale(group, raceTime));
    // Choices at forks hold for one lap and are made anew at the lap line.
    if (lapped) rider.alt = forkChoices(rider.lap);
    if (!racing) return {};
    addRaceSecond(dt);
    return crossLines(race, raceTime, mainBefore, lapped, hasDistance, distance);
}

BotSituation NetBot::roadUnder(double raceTime, bool racing, bool group, bool hasDistance,
                               double distance) const {
    const MapLap& road = *lap;
    BotSituation situation;
    situation.grade = road.grade(rider.line, rider.s);
    if (rider.line == -1) {
        // The terrain is asked on the main road only. On a fork, a grade above 2 stands in for a
        // climb of 800 m, with the distance along the fork as the part done.
        if (const auto climb = terrain->climb(rider.s)) {
            situation.climbLength = climb->length;
            situation.climbDone = climb->done;
        }
        situation.onSprint = terrain->onSprint(rider.s);
    } else if (situation.grade > branchClimbGrade) {
        situation.climbLength = branchClimbLength;
        situation.climbDone = rider.s;
    }
    // Goes negative once the bot is past the finish; fillSituation raises it to 0.
    if (hasDistance) situation.toFinish = distance - rider.progress(road);
    situation.racing = racing;
    situation.group = group;
    if (group && event.mode == RideMode::groupWorkout) situation.workoutPct = event.workoutPct(raceTime);
    situation.t = t;
    return situation;
}

// Takes the nearest rider more than 1 m and less than 25 m ahead, or null if there is none. The
// pointer lasts until others_ is next refilled.
const NetBot::Other* NetBot::wheelAhead() const {
    const Other* wheel = nullptr;
    for (const Other& o : others_)
        if (o.gap > alongside && o.gap < wheelReach && (!wheel || o.gap < wheel->gap)) wheel = &o;
    return wheel;
}

void NetBot::chooseLane(const Other* wheel, double crosswind) {
    // Following doesn't touch lastLaneMove, so once 4 s have passed since the last move the goal
    // is set anew each step and keeps up with a wheel that changes lanes.
    if (wheel && t - lastLaneMove > followAfter) {
        laneGoal = LaneDraft::pocket(laneIndex(wheel->rider->lane), crosswind);
    } else if (t >= nextLaneIdea) {
        nextLaneIdea = t + rng.uniformClosed(ideaEarliest, ideaLatest);
        // Shifts the goal by -1, 0 or 1 within the five lanes. Even a shift of 0 counts as a move
        // and puts off following a wheel for 4 s.
        laneGoal = std::clamp<std::int64_t>(laneGoal + static_cast<std::int64_t>(rng.next(3)) - 1, -2, 2);
        lastLaneMove = t;
    }
}

void NetBot::leaveWheel(const std::optional<RacePlan>& plan, const Other* wheel) {
    if ((plan ? plan->outOfWheel : brain.attacking()) && wheel && t - lastLaneMove > outAfter) {
        // Steps towards the middle, or to 1 from lane 0, so the goal stays within -2 to 2 without
        // a clamp. The new lastLaneMove keeps chooseLane from pulling the bot straight back behind
        // the wheel.
        laneGoal += laneGoal <= 0 ? 1 : -1;
        lastLaneMove = t;
    }
}

int NetBot::steer(double dt) {
    bunch_.clear();
    // The bot goes in first because the first target is read back as its own.
    bunch_.push_back({rider.s, static_cast<float>(laneF * laneWidth),
                      static_cast<float>(static_cast<double>(laneGoal) * laneWidth), rider.speed, false,
                      false});
    // Positions are built from the signed gap, so a rider just over the lap line still lies next
    // to the bot.
    for (const Other& o : others_)
        if (std::fabs(o.gap) <= bunchReach)
            bunch_.push_back({rider.s + o.gap, o.rider->across, o.rider->across, o.rider->speed, true, true});
    const double goal = static_cast<double>(BunchLayout::targets(bunch_, roadHalf, 0).front()) / laneWidth;
    // Limits the drift to 1.1 lanes a second: 0.11 in a step of 0.1 s, so a full lane takes about
    // 0.9 s. laneF holds the fraction, while rider.lane gets the nearest whole lane.
    const double step = laneSpeed * dt;
    laneF += std::clamp(goal - laneF, -step, step);
    const int lane = laneIndex(voveravu::rounded<std::int64_t>(laneF));
    rider.lane = lane;
    return lane;
}

// Returns the share of air drag left to the bot. It stays 1 in modes without drafting, where
// drafting then comes out false.
double NetBot::shelter(int lane, double crosswind) {
    double factor = 1;
    if (rovancore::drafting(event.mode)) {
        shelters_.clear();
        for (const Other& o : others_)
            shelters_.push_back({o.gap, laneIndex(o.rider->lane)});
        factor = LaneDraft::drag(0, lane, shelters_, crosswind, std::nullopt);
    }
    drafting = factor < sheltered;
    sittingIn = false;
    return factor;
}

// Caps the power at what the wheel's speed costs in its shelter, so that the bot doesn't ride past
// it. Infinity means no cap. Without a race plan the bot may sit in anywhere but on a sprint.
double NetBot::sitInLimit(const std::optional<RacePlan>& plan, const Other* wheel,
                          const BotSituation& situation, double factor, double m) {
    const bool maySitIn = plan ? plan->sitIn : !situation.onSprint;
    if (!(maySitIn && wheel && wheel->gap < sitReach && factor < sheltered && !brain.attacking()))
        return std::numeric_limits<double>::infinity();
    const double v = std::max(1.0, wheel->rider->speed);
    sittingIn = true;
    // With a threshold of 250 W, a holding power of 200 gives a cap of 204; on a descent where
    // holding needs 50, the floor of 125 applies.
    return std::max(holdingPower(v, situation.grade, m, factor) * sitOnMargin, sitFloor * brain.threshold());
}

// Gives the power that brings a bot sitting in up to the riders ahead and keeps it there. Empty
// without such a plan, outside a race or with nobody in reach.
std::optional<double> NetBot::chaseHold(const std::optional<RacePlan>& plan, std::uint64_t race,
                                        const BotSituation& situation, double factor, double m) {
    if (!(plan && plan->sitIn && race != 0)) return std::nullopt;
    chase_.clear();
    for (const Other& o : others_)
        if (o.gap > alongside && o.gap < chaseReach) chase_.push_back(o);
    // Ties keep the field's order, without the buffer a stable sort would allocate.
    std::sort(chase_.begin(), chase_.end(), [](const Other& a, const Other& b) {
        // Both pointers lead into the one field array, so comparing addresses compares places in
        // the field.
        return a.gap < b.gap || (a.gap == b.gap && a.rider < b.rider);
    });
    if (chase_.empty()) return std::nullopt;
    std::size_t target = 0;
    // Looks past a rider to the next one if that one is more than 8 m further on and not coming
    // back. With gaps of 5, 20 and 24 m and equal speeds, the target is the rider at 20, the last
    // of the group ahead.
    while (target + 1 < chase_.size() && chase_[target + 1].gap - chase_[target].gap > bunchGap &&
           chase_[target + 1].rider->speed >= chase_[target].rider->speed - chaseSlower)
        ++target;
    const double g = chase_[target].gap;
    const double v = rider.speed;
    // Aims for a gap of 2.5 m, where the speeds match. At 7.5 m the bot wants 0.9 m/s more than
    // its target, and from about 11.4 m on the full 1.6.
    const double vT =
        std::max(1.0, chase_[target].rider->speed + std::min(1.6, std::max(-0.8, 0.18 * (g - 2.5))));
    sittingIn = g < sitReach && drafting;
    // The first term pays for speeding up and is 0 when the bot is already faster than vT; the
    // second holds vT once reached.
    return std::max(0.0, vT - v) * m * 0.7 * std::max(3.0, v) / Physics::drivetrain +
           holdingPower(vT, situation.grade, m, factor);
}

void NetBot::pedal(const BotSituation& situation, double dt, double limit,
                   const std::optional<RacePlan>& plan, std::optional<double> hold) {
    power = brain.power(situation, dt, limit, plan, hold, 1.12 + 0.25 * traits.nerve);
    // Closes a thirtieth of the difference in a step of 0.1 s. The min keeps a step longer than 3
    // s from overshooting.
    power3 += (power - power3) * std::min(1.0, dt / smoothing);
    // The first match wins, so a sprint on a steep grade still turns at 108.
    if (power > sprintShare * brain.threshold())
        cadence = 108;
    else if (situation.grade > 4)
        cadence = 78;
    else if (power < 60)
        cadence = 70;
    else
        cadence = 90;
}

// Draws the bot back to its leader. At 90 m ahead the scale is 1 - 40 / 200 = 0.8, at 125 m behind
// 1 + 75 / 150 = 1.5. Both sides start from 1 at the slack's edge, so there is no jump.
double NetBot::groupScale(bool group, double raceTime) const {
    if (!group || !leaderTrace) return 1;
    const double d = rider.progress(*lap) - leaderTrace->at(raceTime).distance;
    if (d > leaderSlack) return std::max(0.7, 1 - (d - leaderSlack) / 200);
    if (d < -leaderSlack) return std::min(1.6, 1 + (-leaderSlack - d) / 150);
    return 1;
}

// Gathers watts weighted by time until at least a second is full, then stores their mean. Steps of
// 0.3 s close it after four, divided by 1.2.
void NetBot::addRaceSecond(double dt) {
    second.p += power * dt;
    second.t += dt;
    if (second.t >= 1) {
        raceSeconds.push_back(second.p / second.t);
        second = {};
    }
}

// Collects the lap, banner and finish lines passed in this step, all with the same raceTime. Each
// crossing is kept in crossings, published through the node and returned, and the engine notes the
// returned ones for its standings.
std::vector<CrossingMsg> NetBot::crossLines(std::uint64_t race, double raceTime, double mainBefore,
                                            bool lapped, bool hasDistance, double distance) {
    const MapLap& road = *lap;
    std::vector<CrossingMsg> made;
    if (lapped) made.push_back({race, CrossingMsg::Kind::lap, rider.lap, rider.lap, raceTime});
    for (const auto& banner : LapBanners::crossed(road, mainBefore, rider.lapPosition(road), lapped,
                                                  rider.line == -1, rider.lap)) {
        const auto kind = banner.segment.kind == RaceSegment::Kind::sprint ? CrossingMsg::Kind::sprint
                                                                           : CrossingMsg::Kind::kom;
        made.push_back({race, kind, banner.segment.id, banner.lap, raceTime});
    }
    // finishTime is the guard that lets a race finish once; enter clears it for the next event.
    if (!finishTime && hasDistance && rider.progress(road) >= distance) {
        finishTime = raceTime;
        made.push_back({race, CrossingMsg::Kind::finish, 0, rider.lap, raceTime});
    }
    for (const CrossingMsg& crossing : made) {
        crossings.push_back(crossing);
        node->publish(crossing);
    }
    return made;
}

RiderState NetBot::liveState(double raceTime, double netNow) const {
    const MapLap& road = *lap;
    RiderState state;
    state.seq = seq;
    state.map =
        static_cast<std::uint8_t>(std::clamp<std::int64_t>(MapLibrary::wireIndex(road.design()), 0, 255));
    state.mode = toRaw(event.mode);
    state.race = inRace();
    // In the pen rider.lap is -1, which the unsigned field can't hold, so it is sent as 0.
    state.lap = static_cast<std::uint16_t>(std::clamp<std::int64_t>(rider.lap, 0, 65'535));
    state.line = static_cast<std::int8_t>(std::clamp<std::int64_t>(rider.line, -128, 127));
    // Held within what every reader takes, so a bot that rides for months stays on the map.
    state.s = onWire(rider.s, RiderState::positionLimit);
    state.progress = onWire(rider.progress(road), RiderState::positionLimit);
    state.speed = static_cast<float>(rider.speed);
    state.power = voveravu::rounded<std::uint16_t>(power3);
    state.cadence = voveravu::rounded<std::uint8_t>(cadence);
    state.setAcross(static_cast<float>(laneF * laneWidth));
    if (drafting) state.flags.insert(RiderState::Flags::drafting);
    if (sittingIn) state.flags.insert(RiderState::Flags::sittingIn);
    // With a plan its tactic decides. Without one, the momentary power does, not the smoothed
    // power3 that is sent.
    if (tactic ? *tactic == RaceTactic::sprint : power > sprintShare * brain.threshold())
        state.flags.insert(RiderState::Flags::sprinting);
    if (finishTime) state.flags.insert(RiderState::Flags::finished);
    if (eliminatedOnLap) state.flags.insert(RiderState::Flags::eliminated);
    if (activity == BotActivity::pen) state.flags.insert(RiderState::Flags::inPen);
    // Spreads a share from 0 to 1 over the byte: 0.4 becomes 102.
    state.matches = voveravu::rounded<std::uint8_t>(brain.matches() * 255);
    state.raceTime = onWire(raceTime, RiderState::raceTimeLimit);
    state.sentAt = RiderState::stamp(netNow);
    return state;
}

void NetBot::sendState(double raceTime, double netNow) {
    ++seq; // wraps past 2^32
    node->setLocal(liveState(raceTime, netNow));
}

// Sends one result per race; resultSent is set at once and cleared by enter. The place needs both
// a finishing time and an entry in the standings, so a bot that was eliminated sends none.
void NetBot::publishResult(const std::vector<Standing>* standings) {
    if (!isRace(event.mode) || resultSent) return;
    resultSent = true;
    const Standing* mine = nullptr;
    if (standings) {
        const auto found = std::find_if(standings->begin(), standings->end(),
                                        [this](const Standing& s) { return s.id == keyHex; });
        if (found != standings->end()) mine = &*found;
    }
    place = finishTime && mine ? std::optional(mine->position) : std::nullopt;
    // Stands in for the average when not one race second has been completed.
    double average = power;
    if (!raceSeconds.empty()) {
        double sum = 0;
        for (const double watts : raceSeconds)
            sum += watts;
        average = sum / static_cast<double>(raceSeconds.size());
    }

    rovanwire::ResultMsg msg;
    msg.race = inRace();
    msg.map = lap->design().id;
    msg.mode = std::string(wireName(event.mode));
    msg.name = record.name;
    msg.flag = record.flag;
    msg.category = std::string(toRaw(category));
    msg.time = finishTime;
    msg.laps = std::max<std::int64_t>(0, rider.lap);
    msg.place = place;
    msg.points = mine ? mine->points : 0;
    msg.avgPower = voveravu::rounded<std::int64_t>(average);
    // Best 20 and 5 minutes, counted in entries of about a second. A race with fewer entries than
    // that sends 0.
    msg.best20 = voveravu::rounded<std::int64_t>(best(raceSeconds, 1200));
    msg.best5 = voveravu::rounded<std::int64_t>(best(raceSeconds, 300));
    msg.series = event.series;
    msg.bot = true;
    if (ageBand) msg.ageBand = std::string(toRaw(*ageBand));
    node->publish(msg);
}

// Highest mean over n values in a row, found by sliding one sum along. For 100, 200, 300 and n = 2
// the sums are 300 and 500, so the result is 250.
double NetBot::best(std::span<const double> values, std::int64_t n) {
    if (n < 1 || values.size() < static_cast<std::size_t>(n)) return 0;
    const auto width = static_cast<std::size_t>(n);
    double sum = 0;
    for (std::size_t i = 0; i < width; ++i)
        sum += values[i];
    double most = sum;
    for (std::size_t i = width; i < values.size(); ++i) {
        sum = sum + values[i] - values[i - width];
        most = std::max(most, sum);
    }
    return most / static_cast<double>(n);
}

std::optional<voveravu::Bytes> NetBot::maybeThumbs(std::span<const FieldRider> field, double netNow) {
    if (netNow - lastThumbs <= thumbsPause) return std::nullopt;
    // Drawn before the search for riders, so most calls can end cheaply. The chance applies per
    // call, not per second.
    if (!(rng.uniformClosed(0, 1) < thumbsChance)) return std::nullopt;
    std::vector<const FieldRider*> near;
    for (const FieldRider& f : field)
        if (f.isPerson && f.line == rider.line && std::fabs(f.s - rider.s) < thumbsReach) near.push_back(&f);
    // rng.index needs a list that isn't empty. Leaving here also keeps lastThumbs as it was, so
    // the pause starts only after a thumbs-up that was sent.
    if (near.empty()) return std::nullopt;
    const FieldRider& chosen = *near[rng.index(near.size())];
    lastThumbs = netNow;
    node->sendThumbs(chosen.key, inRace());
    return chosen.key;
}

} // namespace rovancore
