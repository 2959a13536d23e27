// One whole multiplayer race run headless: fill bots (the same net bots the engine sends into real
// races) and any number of simulated people with a fixed strength, stepped by hand in fixed time
// steps until everyone is done, then reported on. Everything random comes from the seed, so the
// same arguments give the same report in every process.
// `run` is synchronous on the caller's thread and keeps nothing between calls; the bots' nodes are
// made on an in-memory network and are never started, so nothing is sent anywhere.
#pragma once

#include "RovanCore/Bots/BotArchetype.hpp"
#include "RovanCore/Bots/RaceTactic.hpp"
#include "RovanCore/Multiplayer/RaceRules.hpp"
#include "RovanCore/Multiplayer/RideMode.hpp"
#include "RovanCore/Multiplayer/RiderCategory.hpp"
#include "VoverAvu/Crypto/Identity.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

struct RaceSim final {
    RaceSim() = delete;

    // The largest time step with a trace: the minute line is counted in whole steps; with detail
    // lines asked for ("ROVAN_SIM_DETAIL"), every 10 s.
    static constexpr double traceStepLimit = 60;
    static constexpr double detailStepLimit = 10;

    // A simulated person: follows wheels, sprints for the line and runs out of reserve.
    struct Person {
        std::string name;
        double wkg = 0;          // threshold power per kilogram of body mass
        double massKg = 72;      // body mass
        double sprintFrom = 200; // metres before the finish at which the sprint starts

        bool operator==(const Person&) const = default;
    };

    // One row per final standing.
    struct Finisher {
        std::string name;
        bool isPerson = false;
        double wkg = 0;
        std::optional<double> time{}; // none: did not finish
        std::int64_t place = 0;
        std::optional<BotArchetype> archetype{}; // none for a person

        bool operator==(const Finisher&) const = default;
    };

    struct Report {
        std::vector<Finisher> finishers;              // in the standings' order
        std::map<RaceTactic, std::int64_t> tactics{}; // how often the bots took each tactic up
        std::int64_t finishGroups = 0;                // groups the finish times form (gaps over 2 s)
        bool wonAlone = false;                        // the winner 3 s or more ahead of the second
        bool strongestWon = false;                    // the winner is the bot with the highest W/kg
        std::map<std::string, double> aloneSeconds{}; // per person, by name
        double seconds = 0;                           // race time of the last step

        bool operator==(const Report&) const = default;

        std::int64_t attacks() const;
        // The report as plain lines: the first 14 finishers, the tactics, the groups line and
        // each person's time alone. The same bytes in every locale and process.
        std::string summary() const;
    };

    // The longest race run, in km.
    static constexpr double maxKm = 1000;

    // A race of the map (a route design id; an unknown one rides the library's first design), the
    // mode and about km kilometres, held for the category, with at most `bots` fill bots and the
    // people. dt: seconds a step. The trace receives each line as it is made, without a line
    // break; without one nothing is made and the environment is not read. Arguments that
    // argumentError refuses throw std::invalid_argument with its text (they would loop for ever
    // or count periods of no steps); nothing else throws.
    static Report run(const std::string& map, RideMode mode, double km, RiderCategory category,
                      std::uint64_t seed, std::int64_t bots, const std::vector<Person>& people, double dt,
                      const std::function<void(const std::string&)>& trace = nullptr);
    // What is wrong with a run's arguments, naming the argument; none when the run may go. km above
    // 0 up to maxKm; bots 0 or more; dt above 0, with a trace at most traceStepLimit and with
    // detail lines (`detailed`) at most detailStepLimit; people with distinct, non-empty names
    // (their time alone is reported by name), W/kg and mass above 0 and sprintFrom 0 or more.
    static std::optional<std::string> argumentError(double km, std::int64_t bots,
                                                    const std::vector<Person>& people, double dt, bool traced,
                                                    bool detailed);

    // The race's start for a seed: a half-hour slot from 1 800 000 000 s after 1970, the seed
    // modulo 100 000 choosing which.
    static double start(std::uint64_t seed);
    // The identity generator (SplitMix64 over seed x 0x2545F4914F6CDD1D + 0x9E3779B97F4A7C15): its
    // first state, and the next identity drawn from it (32 key bytes, proof-of-work nonce 0).
    static std::uint64_t identityState(std::uint64_t seed);
    static std::optional<voveravu::Identity> identity(std::uint64_t& state);

    // The two race times between which the value of "ROVAN_SIM_DETAIL" asks for detail lines: the
    // pieces between "-" that read as decimal numbers, when exactly two do; none otherwise.
    struct DetailWindow {
        double from = 0;
        double to = 0;
        bool operator==(const DetailWindow&) const = default;
    };
    static std::optional<DetailWindow> detailWindow(std::string_view value);

    // What the report needs of a rider besides its standing: its id (the key in lower-case hex) and
    // strength; a bot's archetype, a person's name and seconds ridden alone.
    struct BotEntry {
        std::string id;
        double wkg = 0;
        BotArchetype archetype = BotArchetype::terrier;
    };
    struct PersonEntry {
        std::string id;
        std::string name;
        double wkg = 0;
        double alone = 0;
    };
    // The report from the final standings; bots in the run's bot order, people in theirs.
    static Report report(const std::vector<Standing>& standings, const std::vector<BotEntry>& bots,
                         const std::vector<PersonEntry>& people, std::map<RaceTactic, std::int64_t> tactics,
                         double seconds);
};

} // namespace rovancore
