#include "RovanCore/Bots/RaceBrain.hpp"

#include "RovanCore/Support/Interpolation.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace rovancore {
namespace {

using Rider = RaceRead::Rider;

// A group as one decision reads it: its riders front first, as pointers into the situation, and its
// speed (RaceRead's upper median) worked out once. Every bot reads the whole field each step, and a
// copy of a 500-rider bunch per bot was most of a race tick.
struct Group {
    std::vector<const Rider*> riders;
    double pace = 0;

    double front() const { return riders.empty() ? 0 : riders.front()->progress; }
    double back() const { return riders.empty() ? 0 : riders.back()->progress; }
    std::size_t count() const { return riders.size(); }
    double speed() const { return pace; }
};

// Seconds of speed difference that part riders into groups.
constexpr double groupGap = 1.5;
constexpr std::size_t paceMemorySize = 30;
// Each brain's stream stays apart from the pacing brain's, which takes the same key's hash.
constexpr std::uint64_t seedSalt = 0xB0B5EED5;

struct StyleTable {
    double launch; // metres before the finish the sprint opens, before nerve and chance
    double sprint; // sprint floor factor
    double attack; // attack floor
};

StyleTable tableOf(BotStyle style) {
    switch (style) {
    case BotStyle::climber:
        return {220, 1.35, 1.35};
    case BotStyle::sprinter:
        return {230, 1.95, 1.4};
    case BotStyle::rouleur:
        return {520, 1.3, 1.2};
    case BotStyle::puncheur:
        return {330, 1.6, 1.5};
    case BotStyle::timeTrialist:
        return {800, 1.15, 1.15};
    case BotStyle::allRounder:
        return {300, 1.5, 1.3};
    case BotStyle::pace:
        break;
    }
    return {0, 1.0, 1.0};
}

// How keen a style is to attack on this road: climbers on long climbs, puncheurs on short ones,
// rouleurs on the flat; a pace bot never.
double attackWeight(BotStyle style, double grade, double climbLength) {
    const bool up = grade >= 3;
    switch (style) {
    case BotStyle::climber:
        return up && climbLength > 500 ? 3.0 : 0.25;
    case BotStyle::sprinter:
        return 0.25;
    case BotStyle::rouleur:
        return up ? 0.2 : 1.3;
    case BotStyle::puncheur:
        return up && climbLength < 1500 ? 3.4 : 0.35;
    case BotStyle::timeTrialist:
        return up ? 0.1 : 0.6;
    case BotStyle::allRounder:
        return up ? 1.4 : 0.8;
    case BotStyle::pace:
        break;
    }
    return 0;
}

constexpr RacePlan makePlan(RaceTactic tactic, double scale, std::optional<double> floor,
                            std::optional<double> cap, bool sitIn, bool outOfWheel) {
    return RacePlan{tactic, scale, floor, cap, sitIn, outOfWheel};
}

constexpr RacePlan plainSitIn = makePlan(RaceTactic::sitIn, 1, {}, {}, true, false);
constexpr RacePlan crackedPlan = makePlan(RaceTactic::cracked, 1, {}, 0.86, true, false);
constexpr RacePlan swingOffPlan = makePlan(RaceTactic::swingOff, 0.82, {}, 0.9, false, true);
constexpr RacePlan startPlan = makePlan(RaceTactic::sitIn, 1, 1.1, {}, true, false);
constexpr RacePlan sitUpPlan = makePlan(RaceTactic::sitUp, 0.8, {}, 0.82, true, false);
constexpr RacePlan tempoPlan = makePlan(RaceTactic::tempo, 0.98, {}, {}, false, false);

RacePlan sprintPlan(double floor) {
    return makePlan(RaceTactic::sprint, 1, floor, {}, false, true);
}

// The held tactics' plans, the same when chosen and when carried on.
RacePlan attackPlan(BotStyle style, const BotTraits& traits) {
    return makePlan(RaceTactic::attack, 1, tableOf(style).attack + 0.1 * traits.nerve, {}, false, true);
}

RacePlan coverPlan(const BotTraits& traits) {
    return makePlan(RaceTactic::cover, 1, 1.15 + 0.2 * traits.nerve, {}, false, true);
}

RacePlan bridgePlan(const BotTraits& traits) {
    return makePlan(RaceTactic::bridge, 1, 1.12 + 0.12 * traits.nerve, {}, false, true);
}

// A break rides harder over its last 5 km.
RacePlan breakawayPlan(const BotTraits& traits, double toFinish) {
    const double c = clamped(1 - toFinish / 5000, 0.0, 1.0);
    const double floor = 0.98 + 0.05 * traits.nerve + (0.5 + 0.5 * traits.nerve) * 0.14 * c;
    return makePlan(RaceTactic::breakaway, 1, floor, {}, false, false);
}

// A turn on the front, eased a little on the call that starts it towards a group ahead.
RacePlan pullPlan(const BotTraits& traits, double factor = 1) {
    return makePlan(RaceTactic::pull, (0.94 + 0.12 * traits.workRate) * factor, {}, {}, false, false);
}

RacePlan chasePlan(const BotTraits& traits) {
    return makePlan(RaceTactic::chase, 1.12 * (0.94 + 0.12 * traits.workRate), {}, {}, false, false);
}

bool sameKey(const Rider& a, voveravu::ByteView key) {
    return std::ranges::equal(a.key, key);
}

} // namespace

// The race as read for one decision: the groups, the bot's own among them and the gaps around it.
struct RaceBrain::Reading {
    // Only the bot's own group and its neighbours are ever looked at, so only they are made.
    Group mine;
    std::optional<Group> before; // the group ahead
    std::optional<Group> after;  // the group behind
    std::size_t inGroup = 0;     // the bot's place in its group, front first
    std::size_t place = 0;       // the bot's place among all riders, front first
    std::size_t riders = 0;
    double gapAhead = 0;  // seconds to the back of the group ahead
    double gapBehind = 0; // seconds to the front of the group behind
    double done = 0;      // share of the race ridden, 0 ... 1

    const Group& group() const { return mine; }
    const Group* ahead() const { return before ? &*before : nullptr; }
    const Group* behind() const { return after ? &*after : nullptr; }
    bool alone() const { return group().count() == 1; }
    bool first() const { return inGroup == 0; }
};

RaceBrain::RaceBrain(BotStyle style, BotTraits traits, std::uint64_t seed)
    : style_(style), traits_(traits), rng_(seed ^ seedSalt), launch_(0), reaction_(0), last_(plainSitIn) {
    const double u0 = static_cast<double>(rng_.next() % 1000) / 1000;
    const double loose = 1 - traits_.craft;
    launch_ = (0.8 + 0.45 * traits_.nerve) * tableOf(style).launch + 180 * u0 * loose * loose;
    reaction_ = 0.6 + 3.5 * loose;
}

RacePlan RaceBrain::choose(const RacePlan& plan, double until) {
    tactic_ = plan.tactic;
    until_ = until;
    last_ = plan;
    return plan;
}

RacePlan RaceBrain::plan(const Situation& s) {
    const StyleTable table = tableOf(style_);
    const double nerve = traits_.nerve, craft = traits_.craft, workRate = traits_.workRate;

    // A race against the clock knows no groups: a steady floor set by how long it lasts.
    if (s.mode == RideMode::timeTrial || s.mode == RideMode::hillClimb) {
        const double minutes = RaceRead::seconds(s.total, s.me.speed) / 60;
        const double base = minutes < 15 ? 1.08 : minutes < 30 ? 1.04 : 1.0;
        return choose(
            makePlan(RaceTactic::tempo, 1, base + 0.03 * nerve - 0.02 * (1 - craft), {}, false, false), 0);
    }
    if (s.cracked) return choose(crackedPlan, 0);
    if (s.toFinish < launch_ && s.reserve > 0.04)
        return choose(sprintPlan((0.92 + 0.12 * nerve) * table.sprint), 0);
    if (s.onSprint && scoresPoints(s.mode) && s.reserve > 0.45) {
        if (style_ == BotStyle::sprinter) return choose(sprintPlan(1.6575), 0);
        if (style_ == BotStyle::puncheur) return choose(sprintPlan(1.36), 0);
        if (traits_.aggression > 0.6) return choose(sprintPlan(0.85 * table.sprint), 0);
    }

    Reading r;
    bool found = false;
    {
        std::vector<const Rider*> everyone;
        everyone.reserve(s.field.size() + 1);
        everyone.push_back(&s.me);
        for (const Rider& rider : s.field)
            everyone.push_back(&rider);
        r.riders = everyone.size();
        const RaceRead::Split split = RaceRead::split(everyone, groupGap);
        std::vector<double> speeds;
        const auto copyOut = [&](std::size_t g) {
            Group group;
            group.riders.reserve(split.end(g) - split.begin(g));
            speeds.clear();
            for (std::size_t i = split.begin(g); i < split.end(g); ++i) {
                group.riders.push_back(everyone[split.order[i]]);
                speeds.push_back(group.riders.back()->speed);
            }
            group.pace = RaceRead::upperMedian(speeds);
            return group;
        };
        for (std::size_t g = 0; g < split.groupCount() && !found; ++g) {
            for (std::size_t i = split.begin(g); i < split.end(g); ++i) {
                if (!sameKey(*everyone[split.order[i]], s.me.key)) continue;
                r.mine = copyOut(g);
                if (g > 0) r.before = copyOut(g - 1);
                if (g + 1 < split.groupCount()) r.after = copyOut(g + 1);
                r.inGroup = i - split.begin(g);
                r.place = i;
                found = true;
                break;
            }
        }
    }
    if (!found) return choose(plainSitIn, 0);
    const double pace = std::max(s.me.speed, r.group().speed());
    if (const Group* ahead = r.ahead()) r.gapAhead = RaceRead::seconds(ahead->back() - s.me.progress, pace);
    if (const Group* behind = r.behind())
        r.gapBehind = RaceRead::seconds(s.me.progress - behind->front(), pace);
    const double done = s.total > 1 ? (s.total - s.toFinish) / s.total : s.total - s.toFinish;
    r.done = std::min(1.0, std::max(0.0, done));
    paceMemory_.push_back(r.group().speed());
    if (paceMemory_.size() > paceMemorySize) paceMemory_.pop_front();

    // Elimination: near the line that drops the last rider, the last three fight to stay in.
    if (s.mode == RideMode::elimination && s.toLapLine && *s.toLapLine < 450 && s.lapsLeft > 0 &&
        r.place + 3 >= r.riders && s.reserve > 0.08)
        return choose(makePlan(RaceTactic::defend, 1, 1.2 + 0.15 * nerve, {}, false, true), 0);

    // A turn on the front, or a chase, that ran its full time ends with the bot easing.
    if ((tactic_ == RaceTactic::pull || tactic_ == RaceTactic::chase) && until_ > 0 && s.t >= until_)
        return choose(swingOffPlan, s.t + 6);
    if (s.t < 20) return choose(startPlan, 0);

    if (until_ > s.t) {
        if (auto held = carryOn(s, r)) return *held;
        until_ = 0;
        tactic_ = RaceTactic::sitIn;
        target_.reset();
    }

    // A move noticed earlier is answered now, if the mover is still away.
    if (pending_ && s.t >= pending_->at) {
        const voveravu::Bytes key = std::move(pending_->key);
        pending_.reset();
        if (s.reserve > 0.25) {
            const auto mover = std::ranges::find_if(s.field, [&](const Rider& rider) {
                return sameKey(rider, key) && rider.progress > s.me.progress + 4;
            });
            if (mover != s.field.end()) {
                target_ = key;
                return choose(coverPlan(traits_), s.t + 25);
            }
        }
    }

    if (s.t < nextThink_) return last_;
    nextThink_ = s.t + 1;

    const Group* ahead = r.ahead();
    const Group* behind = r.behind();
    if (r.alone()) {
        if (ahead) {
            if (r.gapAhead < 9 && s.reserve > 0.35) return choose(bridgePlan(traits_), s.t + 35);
        } else {
            if (!behind) return choose(tempoPlan, 0);
            if (r.gapBehind > 4 || s.reserve > 0.3)
                return choose(breakawayPlan(traits_, s.toFinish), s.t + 20);
        }
        // Neither across nor away: wait for the group behind unless the one ahead is near.
        if (!behind) return choose(tempoPlan, 0);
        if (r.gapBehind < 25 && !(ahead && r.gapAhead <= 15)) return choose(sitUpPlan, s.t + 30);
        return choose(tempoPlan, 0);
    }

    noticeMoves(s, r);
    considerChase(s, r);
    if (chasingUntil_ > s.t && (!ahead || r.gapAhead > 150)) chasingUntil_ = 0;

    if (s.t > 45 && s.t >= nextAttackLook_ && s.reserve > 0.55 && s.toFinish > std::max(600.0, launch_) &&
        s.t - lastAttack_ > 60) {
        nextAttackLook_ = s.t + 8;
        const double p = attackChance(s, r);
        if (p > draw()) {
            lastAttack_ = s.t;
            const double u2 = draw();
            return choose(attackPlan(style_, traits_), s.t + 14 + 26 * nerve + 10 * u2);
        }
    }

    const bool atFront = r.first() || (!s.wheelGap && r.inGroup < 2);
    if (!atFront) return choose(plainSitIn, 0);
    // About to be caught: no point in working.
    if (ahead && r.gapAhead < 6) return choose(plainSitIn, 0);
    if (chasingUntil_ > s.t) return choose(chasePlan(traits_), s.t + 8 + 0.7 * (4 + 46 * workRate));
    return choose(pullPlan(traits_, ahead ? 0.9 : 1), s.t + 4 + 46 * workRate);
}

std::optional<RacePlan> RaceBrain::carryOn(const Situation& s, const Reading& r) const {
    const double nerve = traits_.nerve, craft = traits_.craft;
    // Someone came through: the bot is in a wheel again.
    const bool passed = !r.first() && s.wheelGap && *s.wheelGap < 8;
    const Group* ahead = r.ahead();
    switch (tactic_) {
    case RaceTactic::pull:
        if (passed) return std::nullopt;
        return pullPlan(traits_);
    case RaceTactic::swingOff:
        return swingOffPlan;
    case RaceTactic::attack:
        if (s.reserve < 0.05 + 0.45 * (1 - nerve)) return std::nullopt;
        return attackPlan(style_, traits_);
    case RaceTactic::breakaway:
        if (!r.alone() && (ahead || (r.behind() && r.gapBehind <= 3))) return std::nullopt;
        return breakawayPlan(traits_, s.toFinish);
    case RaceTactic::cover: {
        if (s.reserve < 0.12 + 0.25 * craft) return std::nullopt;
        if (target_) {
            const auto it =
                std::ranges::find_if(s.field, [&](const Rider& rider) { return sameKey(rider, *target_); });
            if (it != s.field.end()) {
                const double lead = it->progress - s.me.progress;
                if (lead < 4 || lead > 120) return std::nullopt;
            }
        }
        return coverPlan(traits_);
    }
    case RaceTactic::chase:
        if (!ahead || r.gapAhead > 150 || passed) return std::nullopt;
        return chasePlan(traits_);
    case RaceTactic::bridge:
        if (s.reserve < 0.2 || !r.alone()) return std::nullopt;
        return bridgePlan(traits_);
    case RaceTactic::sitUp:
        if (!r.alone()) return std::nullopt;
        return sitUpPlan;
    default:
        return std::nullopt;
    }
}

const RaceRead::Rider* RaceBrain::spotMove(const Situation& s, const Reading& r) const {
    const double gs = r.group().speed();
    const Rider* move = nullptr;
    const auto consider = [&](const Rider& rider) {
        if (!move || rider.speed > move->speed) move = &rider;
    };
    for (const Rider* rider : r.group().riders)
        if (!sameKey(*rider, s.me.key) && !rider->sprinting && rider->progress > s.me.progress + 3 &&
            rider->speed > gs + 1.3)
            consider(*rider);
    // A small group just ahead that is riding away is a move too.
    if (const Group* ahead = r.ahead(); ahead && ahead->count() < 3 && ahead->back() - s.me.progress < 80)
        for (const Rider* rider : ahead->riders)
            if (rider->speed > gs + 0.8) consider(*rider);
    return move;
}

void RaceBrain::noticeMoves(const Situation& s, const Reading& r) {
    const Rider* move = spotMove(s, r);
    if (!move || s.reserve <= 0.3) return;
    if (const auto seen = seenMoves_.find(move->key); seen != seenMoves_.end() && s.t - seen->second <= 25)
        return;
    seenMoves_[move->key] = s.t;
    double chance = 0.1 + 0.3 * traits_.aggression + 0.25 * traits_.craft;
    if (marked.contains(move->key)) chance += 0.5 * traits_.grudge;
    if (r.done > 0.7) chance += 0.15;
    const double gs = r.group().speed();
    const bool alreadyAnswered = std::ranges::any_of(r.group().riders, [&](const Rider* rider) {
        return !sameKey(*rider, move->key) && !sameKey(*rider, s.me.key) && rider->speed > gs + 0.8;
    });
    if (alreadyAnswered) chance *= 0.35;
    if (s.reserve < 0.45) chance *= traits_.craft < 0.4 ? 0.8 : 0.3;
    if (chance > draw()) pending_ = Pending{move->key, s.t + reaction_};
}

void RaceBrain::considerChase(const Situation& s, const Reading& r) {
    if (!r.ahead() || r.gapAhead <= 3 || r.gapAhead >= 120 || r.group().count() < 2 || s.t < nextChaseLook_)
        return;
    nextChaseLook_ = s.t + 10;
    const double workRate = traits_.workRate;
    if (workRate > 0.3 && (0.3 + 1.2 * r.done) * (0.04 + 0.36 * workRate) > draw())
        chasingUntil_ = s.t + 30 + 60 * workRate;
}

double RaceBrain::attackChance(const Situation& s, const Reading& r) const {
    const double w = attackWeight(style_, s.grade, s.climbLength);
    double fade = 1;
    if (paceMemory_.size() >= 11) {
        const double mean = std::accumulate(paceMemory_.begin(), paceMemory_.end(), 0.0) /
                            static_cast<double>(paceMemory_.size());
        // The group has eased: a good moment to go.
        if (0.97 * mean > r.group().speed()) fade = 1.6;
    }
    // An impatient bot is keen early, a patient one late.
    const double h = 1.3 - 0.8 * r.done;
    const double timing = h + (0.15 + 1.5 * r.done - h) * traits_.patience;
    double p = w * 0.022 * traits_.aggression * timing * fade;
    if (traits_.aggression > 0.85) p += 0.005;
    return std::min(p, 0.35);
}

} // namespace rovancore
