/*
 * Turns a bot's situation into watts for one step. A style's wish, a multiple of threshold, comes
 * from terrain, company and finish, and a race plan or a random attack may then change it. power()
 * scales it by the tired threshold or follows a wheel instead, applies cracking and the caller's
 * limit, and last advances the reserve. What a step spends in a race feeds the fatigue and
 * cracking of later steps, so the order of calls shapes the ride.
 */
#include "RovanCore/Bots/BotBrain.hpp"

#include "VoverAvu/Support/StableHash.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace rovancore {
namespace {

// Finish kick: closer than `within` metres to the line a racer rides at least `floor`.
struct Kick {
    double within, floor;
};

// The floor only ever raises the wish: a racing sprinter on the flat wants 0.97 * 0.9 = 0.873 of
// threshold, but 1.9 once under 350 m from the line.
Kick kickOf(BotStyle style) {
    switch (style) {
    case BotStyle::climber:
        return {300, 1.3};
    case BotStyle::sprinter:
        return {350, 1.9};
    case BotStyle::rouleur:
        return {800, 1.2};
    case BotStyle::puncheur:
        return {500, 1.55};
    case BotStyle::timeTrialist:
        return {1000, 1.08};
    case BotStyle::allRounder:
    case BotStyle::pace:
        break;
    }
    return {400, 1.45};
}

// What a style rides of itself before race, company and finish are counted.
double terrainBase(BotStyle style, const BotSituation& s) {
    // A slope of exactly 2 or -2 per cent still counts as flat.
    const bool up = s.grade > 2, down = s.grade < -2;
    switch (style) {
    case BotStyle::climber:
        return up ? 1 + 0.035 * std::min(s.grade, 9.0) : down ? 0.5 : 0.9;
    case BotStyle::sprinter: {
        if (s.onSprint) return s.racing ? 1.9 : 1.45;
        if (up) {
            // Rising road outside a climb has climbLength 0 and so takes this short-climb value.
            if (s.climbLength <= 600) return 1.02;
            const double done = s.climbDone / 1000;
            // Fades over the first kilometre and then stays level: 500 m into a long climb gives
            // 0.95 - 0.06 = 0.89.
            return done <= 1 ? 0.95 - 0.12 * done : 0.83;
        }
        return down ? 0.55 : 0.97;
    }
    case BotStyle::rouleur:
        return up ? 0.96 - 0.12 * std::min(1.0, s.climbDone / 1500) : down ? 0.7 : 1.08;
    case BotStyle::puncheur:
        if (up) return s.climbLength < 1200 ? 1.15 + 0.025 * std::min(s.grade, 8.0) : 1.0;
        return down ? 0.55 : 0.95;
    case BotStyle::timeTrialist:
        return up ? 1.02 : down ? 0.8 : 1.0;
    case BotStyle::allRounder:
    case BotStyle::pace:
        break;
    }
    return up ? 1.05 : down ? 0.6 : 1.0;
}

struct AttackKind {
    double factor, shortest, longest; // multiple of threshold, seconds
};

// Whether the style attacks on draw u here, and how.
std::optional<AttackKind> attackFor(BotStyle style, const BotSituation& s, double u) {
    // The thresholds on u are the chances per look, so a climber on a slope attacks on about 35 %
    // of its looks. Styles that only break out of the switch never attack.
    switch (style) {
    case BotStyle::climber:
        if (s.grade > 2 && u < 0.35) return AttackKind{1.35, 20, 40};
        break;
    case BotStyle::puncheur:
        if (s.grade > 2 && s.climbLength < 1200 && u < 0.5) return AttackKind{1.55, 12, 25};
        break;
    case BotStyle::rouleur:
        if (s.grade <= 2 && u < 0.08) return AttackKind{1.18, 40, 80};
        break;
    case BotStyle::allRounder:
        if (u < 0.06) return AttackKind{1.25, 20, 40};
        break;
    case BotStyle::sprinter:
    case BotStyle::timeTrialist:
    case BotStyle::pace:
        break;
    }
    return std::nullopt;
}

} // namespace

// The reserve is built from the checked members, not from the parameters of the same names, so ftp
// and form must stay declared before wbal. A seed ending in 250 gives a phase of a quarter turn.
BotBrain::BotBrain(BotStyle style, double ftp, std::uint64_t seed, double form)
    // Not a number counts as the floor too, so no NaN ever reaches the watts.
    : style(style), ftp(ftp > minFTP && std::isfinite(ftp) ? ftp : minFTP),
      form(style == BotStyle::pace || !std::isfinite(form) ? 1 : form),
      wbal(this->ftp * this->form, wPrime(style)), rng(seed),
      phase(static_cast<double>(seed % 1000) / 1000 * 2 * std::numbers::pi) {}

double BotBrain::threshold() const {
    // Having spent four full reserves in a race leaves 94 % of threshold; the 85 % floor is
    // reached at ten.
    const double tired = wbal.capacity > 0 ? std::max(0.85, 1 - 0.015 * spent / wbal.capacity) : 1;
    return ftp * form * tired;
}

double BotBrain::intent(BotStyle style, const BotSituation& s) {
    if (style == BotStyle::pace) return s.grade > 3 ? 1.08 : s.grade < -3 ? 0.55 : 1.0;
    // A group workout overrides style and terrain alike, so everyone in it gets the same share of
    // their own threshold.
    if (s.group && s.workoutPct) return *s.workoutPct;
    double m = terrainBase(style, s) * (s.racing ? 0.9 : s.group ? 0.72 : 0.76);
    if (s.racing && s.toFinish) {
        const Kick kick = kickOf(style);
        if (*s.toFinish < kick.within) m = std::max(m, kick.floor);
    }
    return m;
}

double BotBrain::dayForm(std::string_view key, std::int64_t day) {
    std::string text(key);
    text += "|form|";
    text += std::to_string(day);
    const std::int64_t h = voveravu::hashValueStable(text); // never negative
    // The remainder runs from 0 to 9999, so form stays just under 1.03; a remainder of 5000 gives
    // 1.00.
    return 0.97 + 0.06 * static_cast<double>(h % 10000) / 10000;
}

void BotBrain::newRace() {
    spent = 0;
    cracked = false;
    attack.reset();
}

double BotBrain::maybeAttack(double base, const BotSituation& s) {
    if (attack) {
        // A running attack only lifts the wish, so a stronger finish kick still wins.
        if (attack->until > s.t) return std::max(base, attack->factor);
        attack.reset();
    }
    if (s.t < nextLook) return base;
    // Leaves nextLook alone, so a bot short of reserve looks again as soon as it has recovered
    // instead of waiting out another interval.
    if (matches() <= 0.5 || cracked) return base;
    nextLook = s.t + lookEvery;
    const double u = rng.uniformClosed(0, 1); // drawn whatever the style, so styles share a stream
    const auto kind = attackFor(style, s, u);
    if (!kind) return base;
    const double v = rng.uniformClosed(0, 1);
    // A climber at t = 100 that draws v = 0.5 attacks for 20 + 20 * 0.5 = 30 seconds, until 130.
    attack = Attack{s.t + kind->shortest + (kind->longest - kind->shortest) * v, kind->factor};
    return std::max(base, kind->factor);
}

double BotBrain::power(const BotSituation& s, double dt, double limit, const std::optional<RacePlan>& plan,
                       std::optional<double> hold, double followCap) {
    // A step that is not a finite length would leave the reserve NaN for good.
    const bool timed = std::isfinite(dt);
    if (style == BotStyle::pace) {
        // Pace bots use the plain ftp and leave plan, wheel, fatigue and cracking out of it.
        double p = std::min(std::max(limit, minWatts), ftp * intent(style, s));
        if (!std::isfinite(p)) p = minWatts;
        if (timed) wbal.update(p, dt);
        return p;
    }

    const double thr = threshold();
    // The reserve has to be measured against the tired threshold, so this must be set before the
    // update at the end of the step.
    wbal.cp = thr;
    const double f = matches();

    double m = 0;
    if (s.racing && plan) {
        BotSituation planned = s;
        // Without the distance to the line, intent() adds no finish kick of its own on top of the
        // plan.
        if (plan->tactic != RaceTactic::tempo) planned.toFinish.reset();
        m = intent(style, planned) * plan->scale;
        if (plan->floor && m <= *plan->floor) m = *plan->floor;
        // Applied after the floor, so the cap wins where the two conflict.
        if (plan->cap) m = std::min(m, *plan->cap);
        attack.reset();
    } else if (s.racing) {
        m = maybeAttack(intent(style, s), s);
    } else {
        m = intent(style, s);
        attack.reset();
    }

    double a = style == BotStyle::timeTrialist ? 0.015 : 0.05;
    if (plan) a /= 2;

    double p = 0;
    if (!hold) {
        // Two sine waves of about 232 and 46 seconds sway the power by at most 1.4 * a, which is 7
        // % for most styles and half that under a plan.
        p = m * (1 + a * std::sin(s.t / 37 + phase) + 0.4 * a * std::sin(3 * phase + s.t / 7.3)) * thr;
    } else {
        // Holding a wheel replaces the wish in m. At a threshold of 250 W and a followCap of 1.3
        // the bot gives up to 325 W, but only 255 W once its reserve is down to a fifth.
        const double c = f > 0.2 ? followCap : 1.02;
        p = std::min(std::max(*hold, 0.45 * thr), c * thr);
        if (plan && plan->cap) p = std::min(p, *plan->cap * thr);
    }

    if (cracked) {
        p = std::min(p, limpShare * thr);
        // The wide gap between the cracking and recovery shares keeps the bot from flickering
        // between the two states.
        if (f > recoverShare) cracked = false; // from the next step
    } else if (f < crackShare && p > thr) {
        cracked = true;
        attack.reset();
        p = limpShare * thr;
    }

    // The floor is applied last, so even a limit of 0 gives minWatts.
    p = std::max(minWatts, std::min(limit, p));
    // A wheel or a clock that is not a number, or an unbounded limit over an unbounded want, would
    // carry NaN or infinity on to the wire's whole watts: ride at the floor instead.
    if (!std::isfinite(p)) p = minWatts;

    const double before = wbal.balance;
    if (timed) wbal.update(p, dt);
    // Only drops count and refilling gives nothing back, so fatigue never eases within a race.
    if (s.racing && wbal.balance < before) spent += before - wbal.balance;
    return p;
}

} // namespace rovancore
