// A bot's racing head: each time the racing bot moves it reads the field into groups and answers
// with a tactic and how hard to ride it, holding each decision for a while. Its character comes
// from the bot's style and traits and its chances from its own seed, so a bot built from the same
// key rides the same race the same way. A plain value owned by one bot for one race, used only on
// that bot's thread.
#pragma once

#include "RovanCore/Bots/BotStyle.hpp"
#include "RovanCore/Bots/BotTraits.hpp"
#include "RovanCore/Bots/RacePlan.hpp"
#include "RovanCore/Bots/RaceRead.hpp"
#include "RovanCore/Bots/RaceTactic.hpp"
#include "RovanCore/Multiplayer/RideMode.hpp"
#include "RovanCore/Support/SeededRNG.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <cstdint>
#include <deque>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace rovancore {

class RaceBrain {
public:
    // Where the bot is and the race around it, filled afresh by the caller for every move.
    struct Situation {
        double t = 0; // seconds since the race start
        RideMode mode = RideMode::scratch;
        double grade = 0;                  // per cent, under the bot
        double climbLength = 0;            // metres of the climb it is on
        double climbDone = 0;              // metres of that climb behind it
        bool onSprint = false;             // inside an intermediate sprint segment
        double toFinish = 0;               // metres
        double total = 0;                  // the race's length in metres
        std::optional<double> toLapLine{}; // metres to the next lap line, in elimination races
        int lapsLeft = 0;                  // laps after the current one, in elimination races
        double reserve = 0;                // share of the anaerobic reserve left, 0 ... 1
        bool cracked = false;              // the pacing brain has cracked
        RaceRead::Rider me;
        std::vector<RaceRead::Rider> field; // every other rider of the race
        std::optional<double> wheelGap{};   // metres to the wheel followed, none without one
    };

    using Keys = std::unordered_set<voveravu::Bytes, voveravu::BytesHash>;

    // seed: a stable hash of the bot's key text, joined with the race's identifier inside a race.
    RaceBrain(BotStyle style, BotTraits traits, std::uint64_t seed);

    // One decision.
    RacePlan plan(const Situation& s);

    // Riders this bot holds a grudge against: those that have beaten it before. Carried from one
    // race's brain to the next.
    Keys marked;

    BotStyle style() const { return style_; }
    const BotTraits& traits() const { return traits_; }
    RaceTactic tactic() const { return tactic_; }
    // Metres from the finish at which the bot opens its sprint.
    double launch() const { return launch_; }
    // Seconds between noticing a move and answering it.
    double reaction() const { return reaction_; }

private:
    struct Reading;
    struct Pending {
        voveravu::Bytes key;
        double at = 0;
    };

    RacePlan choose(const RacePlan& plan, double until);
    // The held tactic's plan, or none when the tactic has ended.
    std::optional<RacePlan> carryOn(const Situation& s, const Reading& r) const;
    const RaceRead::Rider* spotMove(const Situation& s, const Reading& r) const;
    void noticeMoves(const Situation& s, const Reading& r);
    void considerChase(const Situation& s, const Reading& r);
    double attackChance(const Situation& s, const Reading& r) const;
    double draw() { return rng_.unit(); }

    BotStyle style_;
    BotTraits traits_;
    RaceTactic tactic_ = RaceTactic::sitIn;
    double until_ = 0;
    double nextThink_ = 0;
    double nextAttackLook_ = 0;
    double nextChaseLook_ = 0;
    double chasingUntil_ = 0;
    double lastAttack_ = -1e9; // never
    std::optional<voveravu::Bytes> target_{};
    std::unordered_map<voveravu::Bytes, double, voveravu::BytesHash> seenMoves_;
    SeededRNG rng_;
    double launch_;
    double reaction_;
    std::deque<double> paceMemory_; // group speeds of the latest plans that read the race
    std::optional<Pending> pending_{};
    RacePlan last_;
};

} // namespace rovancore
