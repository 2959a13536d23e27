// The command line of rovan-racesim: which race to run, with how many bots and which people, the
// time step, and whether to print the trace. Every value is checked here, each bad one with an
// error that names its argument; only the map's name waits for the map library (mapError).
#pragma once

#include "RovanCore/Bots/RaceSim.hpp"
#include "RovanCore/Multiplayer/RideMode.hpp"
#include "RovanCore/Multiplayer/RiderCategory.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace rovanracesim {

struct RaceSimOptions {
    std::optional<std::string> map{}; // none: the library's first multiplayer map
    rovancore::RideMode mode = rovancore::RideMode::scratch;
    double km = 20;
    rovancore::RiderCategory category = rovancore::RiderCategory::c;
    std::uint64_t seed = 1;
    std::int64_t bots = 24;
    std::vector<rovancore::RaceSim::Person> people{};
    double dt = 0.1;
    bool trace = false;
};

struct HelpAsked {};
struct OptionError {
    std::string message;
};
using ParsedOptions = std::variant<RaceSimOptions, HelpAsked, OptionError>;

// detail: the value of "ROVAN_SIM_DETAIL", which bounds --dt when --trace is given.
ParsedOptions parseOptions(const std::vector<std::string>& arguments, const char* detail);
// The error for a --map that names no route design of the library; none when it names one.
std::optional<std::string> mapError(const std::string& map);
extern const char* const helpText;

} // namespace rovanracesim
