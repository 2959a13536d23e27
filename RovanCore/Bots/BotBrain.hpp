// A bot's pacing brain: from the bot's situation at one moment (the road, the climb it is on,
// sprint zones, the finish, race or ride, a wheel to hold, a plan from its race tactics) it works
// out the watts for the next physics step, spending and refilling its anaerobic reserve, tiring
// over a race, cracking when the reserve runs dry and launching attacks. Every draw comes from the
// bot's own seed, so a bot rides the same way whenever it meets the same situations.
// A plain value owned by one bot and touched only on that bot's engine thread.
#pragma once

#include "RovanCore/Bots/BotStyle.hpp"
#include "RovanCore/Bots/RacePlan.hpp"
#include "RovanCore/Multiplayer/WPrimeBalance.hpp"
#include "RovanCore/Support/SeededRNG.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace rovancore {

// What the bot's rider sees at one step; built afresh by the caller every step.
struct BotSituation {
    double grade = 0;                   // per cent, at the bot's position
    double climbLength = 0;             // metres of the climb it is on; 0 off climbs
    double climbDone = 0;               // metres of that climb behind it
    bool onSprint = false;              // inside a sprint zone
    std::optional<double> toFinish{};   // metres to the finish line, when known
    bool racing = false;                // in a race, not a free ride
    bool group = false;                 // riding in company
    std::optional<double> workoutPct{}; // share of threshold the event's workout asks now
    double t = 0;                       // the bot's clock in seconds: the time base of wobble and attacks
};

struct BotBrain {
    struct Attack {
        double until = 0;  // bot clock seconds
        double factor = 1; // multiple of threshold ridden at least
    };

    static constexpr double minFTP = 60;
    // The least the brain ever asks for a step, in watts.
    static constexpr double minWatts = 40;
    // A cracked bot limps at this share of its threshold until its reserve is back above
    // recoverShare; a bot cracks when it asks for more than threshold below crackShare.
    static constexpr double limpShare = 0.88;
    static constexpr double crackShare = 0.05;
    static constexpr double recoverShare = 0.35;
    // Seconds of bot clock between two looks at attacking.
    static constexpr double lookEvery = 20;

    BotStyle style;
    double ftp;  // watts, at least minFTP
    double form; // day form, 1 for pace bots
    WPrimeBalance wbal;
    bool cracked = false;
    std::optional<Attack> attack{};
    double spent = 0; // joules of W' spent in the current race
    double nextLook = 0;
    SeededRNG rng;
    double phase; // radians: keeps bots' power wobbles apart

    // ftp in watts (the bot's mass times its W/kg), the stable hash of the bot's public-key hex as
    // seed, form from dayForm(key, day).
    BotBrain(BotStyle style, double ftp, std::uint64_t seed, double form);

    // ftp with form and race fatigue: fatigue takes off at most 15 %.
    double threshold() const;
    // The share of the reserve left, 0 ... 1.
    double matches() const { return wbal.fraction(); }
    bool attacking() const { return attack.has_value(); }

    // Watts for the next dt seconds, and the reserve advanced by them. limit: the most the caller
    // allows; plan: the race tactics' wish; hold: watts needed to stay on the wheel in front;
    // followCap: the most the bot rides to hold a wheel, in multiples of threshold. Always a
    // finite number, whatever the inputs; allocates nothing.
    double power(const BotSituation& s, double dt, double limit, const std::optional<RacePlan>& plan,
                 std::optional<double> hold, double followCap);

    // The multiple of threshold a style wants in a situation.
    static double intent(BotStyle style, const BotSituation& s);
    // The day form of a key text on a day number (whole UTC days since 1970): 0.97 up to 1.03,
    // the same for the same key and day everywhere.
    static double dayForm(std::string_view key, std::int64_t day);

    // Fatigue, cracking and attacks start afresh; the reserve carries over.
    void newRace();

private:
    double maybeAttack(double base, const BotSituation& s);
};

} // namespace rovancore
