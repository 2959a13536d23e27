/*
 * Turns the argument list into a RaceSimOptions, a HelpAsked or an OptionError, walking it once
 * from left to right and returning at the first argument that fails. Each value is parsed and
 * range-checked in its own branch, a --person value by readPerson, so the error can quote the text
 * as typed. Limits that depend on several options together wait until the walk is over. mapError
 * stands apart because it reads the map library, which the program loads only after parsing has
 * succeeded; until then the map id is merely stored.
 */
#include "tools/rovan-racesim/RaceSimOptions.hpp"

#include "RovanCore/Bots/FieldFill.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Multiplayer/Specials.hpp"
#include "VoverAvu/Support/NumberText.hpp"
#include "VoverAvu/Support/UTF8.hpp"

#include <algorithm>

namespace rovanracesim {

// The ranges and defaults here are written by hand and repeat the checks below and the defaults of
// RaceSimOptions, so a change to either has to be made here too. The constant is visible to other
// sources because the included header declares it extern.
const char* const helpText =
    "Usage: rovan-racesim [--map ID] [--mode MODE] [--km KM] [--category A|B|C|D] [--seed N]\n"
    "                     [--bots N] [--person NAME:WKG[:MASS[:SPRINT]]]... [--dt S] [--trace]\n"
    "\n"
    "Runs one whole race of fill bots and simulated people headless, in simulated time, and prints\n"
    "its summary: the first 14 finishers, the tactics the bots took, the groups at the finish and how\n"
    "long each person rode alone. Everything random comes from the seed: the same arguments print\n"
    "the same bytes on every run. Nothing is sent on any network.\n"
    "\n"
    "  --map ID        the route design raced (default: the library's first multiplayer map)\n"
    "  --mode MODE     scratch, points, elimination, timeTrial, hillClimb, crit, chase, groupRide,\n"
    "                  groupWorkout or freeRide (default scratch)\n"
    "  --km KM         the race's length as the calendar takes it, above 0 up to 1000 (default 20)\n"
    "  --category C    the category the race is held for, A to D (default C)\n"
    "  --seed N        the seed, 0 to 18446744073709551615 (default 1); it chooses the start slot,\n"
    "                  hence the race and its fill list, and every identity\n"
    "  --bots N        the most fill bots to enter, 0 to 40 (default 24); a race has at most as\n"
    "                  many as its fill list\n"
    "  --person P      a simulated person NAME:WKG[:MASS[:SPRINT]]: a name of 1 to 64 bytes without\n"
    "                  \":\", W/kg above 0 up to 10, body mass in kg above 0 up to 200 (default 72),\n"
    "                  metres before the finish to sprint from, 0 to 100000 (default 200); may\n"
    "                  repeat, with distinct names\n"
    "  --dt S          seconds a step, 0.01 to 60 (default 0.1); at most 10 with --trace when\n"
    "                  ROVAN_SIM_DETAIL asks for detail lines\n"
    "  --trace         print the trace first: a line each minute of racing and, with\n"
    "                  ROVAN_SIM_DETAIL=FROM-TO, each bot every 10 s between those race times\n"
    "  --help          prints this text\n";

namespace {

// Both step bounds are inclusive; the --dt error spells them out in digits.
constexpr double maxDt = 60;
constexpr double minDt = 0.01;
// Counted in bytes, so a name with multi-byte UTF-8 characters reaches the limit in fewer than 64
// characters.
constexpr std::size_t maxName = 64;

OptionError error(std::string message) {
    return OptionError{std::move(message)};
}

// A decimal number within [low, high], or with lowOpen within (low, high].
std::optional<double> decimalIn(const std::string& text, double low, double high, bool lowOpen) {
    const auto value = voveravu::parseDecimal(text);
    // The comparisons are negated so that a NaN, for which every comparison is false, would be
    // refused. With low 0, high 10 and lowOpen, "0" is refused and "10" passes.
    if (!value || (lowOpen ? !(*value > low) : !(*value >= low)) || !(*value <= high)) return std::nullopt;
    return value;
}

// Returns the error text, or none on success. It fills the person field by field, so after an
// error the person may be half filled and the caller must drop it. A mass or sprint left out keeps
// the value the person came with.
std::optional<std::string> readPerson(const std::string& value, rovancore::RaceSim::Person& person) {
    std::vector<std::string> parts;
    // Splits at every colon and keeps empty parts: "Ann:3.5" gives "Ann" and "3.5", while "Ann:"
    // gives "Ann" and "". The start never passes the end of the text, so substr can't throw.
    for (std::size_t from = 0;;) {
        const auto colon = value.find(':', from);
        parts.push_back(value.substr(from, colon == std::string::npos ? std::string::npos : colon - from));
        if (colon == std::string::npos) break;
        from = colon + 1;
    }
    const std::string quoted = "--person '" + value + "'";
    if (parts.size() < 2 || parts.size() > 4) return quoted + " isn't NAME:WKG[:MASS[:SPRINT]]";
    if (parts[0].empty() || parts[0].size() > maxName || !voveravu::isValidUTF8(parts[0]))
        return quoted + ": the name needs 1 to 64 bytes of UTF-8";
    person.name = parts[0];
    const auto wkg = decimalIn(parts[1], 0, 10, true);
    if (!wkg) return quoted + ": W/kg '" + parts[1] + "' isn't above 0 up to 10";
    person.wkg = *wkg;
    if (parts.size() > 2) {
        const auto mass = decimalIn(parts[2], 0, 200, true);
        if (!mass) return quoted + ": mass '" + parts[2] + "' isn't above 0 up to 200 kg";
        person.massKg = *mass;
    }
    if (parts.size() > 3) {
        // The lower bound is closed here, unlike W/kg and mass: a sprint distance of 0 is
        // accepted.
        const auto sprint = decimalIn(parts[3], 0, 100000, false);
        if (!sprint) return quoted + ": sprint '" + parts[3] + "' isn't 0 to 100000 m";
        person.sprintFrom = *sprint;
    }
    return std::nullopt;
}

} // namespace

// An option given twice keeps its last value, except --person, which adds to the list. The detail
// text may be null, as getenv returns it for an unset variable.
ParsedOptions parseOptions(const std::vector<std::string>& arguments, const char* detail) {
    RaceSimOptions options;
    // Keeps --dt as typed for the check after the loop; its first value has to match the default
    // of RaceSimOptions::dt.
    std::string dtText = "0.1";
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        // Help ends the walk at once, so later arguments go unchecked, but a bad argument before
        // it is reported instead.
        if (arg == "--help" || arg == "-h") return HelpAsked{};
        if (arg == "--trace") {
            options.trace = true;
            continue;
        }
        // Every name let through here needs a branch below, because the last else treats whatever
        // remains as --dt.
        if (arg != "--map" && arg != "--mode" && arg != "--km" && arg != "--category" && arg != "--seed" &&
            arg != "--bots" && arg != "--person" && arg != "--dt")
            return error("unknown argument '" + arg + "'");
        if (i + 1 >= arguments.size()) return error(arg + " needs a value");
        // Steps past the value, so the loop's own increment lands on the next name. The value is
        // taken even when it looks like an option: in "--seed --help" the seed is "--help", which
        // is then refused.
        const std::string& value = arguments[++i];
        if (arg == "--map") {
            if (value.empty()) return error("--map needs a map id");
            options.map = value;
        } else if (arg == "--mode") {
            const auto& modes = rovancore::SpecialEvent::modes();
            const auto found = modes.find(value);
            if (found == modes.end()) return error("--mode '" + value + "' isn't a mode (see --help)");
            options.mode = found->second;
        } else if (arg == "--km") {
            // The bound comes from RaceSim, but the message writes it in digits, so the two must
            // change together.
            const auto km = decimalIn(value, 0, rovancore::RaceSim::maxKm, true);
            if (!km) return error("--km '" + value + "' isn't above 0 up to 1000");
            options.km = *km;
        } else if (arg == "--category") {
            const auto category = rovancore::riderCategoryFromRaw(value);
            if (!category) return error("--category '" + value + "' isn't A, B, C or D");
            options.category = *category;
        } else if (arg == "--seed") {
            // Empty text and a leading sign are turned away first, so "+5" and "-1" are errors
            // however the parser treats signs.
            const auto seed = value.empty() || value[0] == '+' || value[0] == '-'
                                  ? std::nullopt
                                  : voveravu::parseUInt64(value);
            if (!seed) return error("--seed '" + value + "' isn't a whole number 0 to 18446744073709551615");
            options.seed = *seed;
        } else if (arg == "--bots") {
            const auto bots = voveravu::parseInt64(value);
            // 0 is allowed and enters no fill bots.
            if (!bots || *bots < 0 || *bots > rovancore::FieldFill::places)
                return error("--bots '" + value + "' isn't 0 to 40");
            options.bots = *bots;
        } else if (arg == "--person") {
            // A fresh person for each argument, so no mass or sprint carries over from the one
            // before.
            rovancore::RaceSim::Person person;
            if (const auto why = readPerson(value, person)) return error(*why);
            // Names are compared byte for byte: "Ann" and "ann" count as distinct.
            const auto same = std::find_if(options.people.begin(), options.people.end(),
                                           [&](const auto& other) { return other.name == person.name; });
            if (same != options.people.end())
                return error("--person '" + value + "': the name '" + person.name + "' is given twice");
            options.people.push_back(std::move(person));
        } else {
            const auto dt = decimalIn(value, minDt, maxDt, false);
            if (!dt) return error("--dt '" + value + "' isn't 0.01 to 60 seconds");
            options.dt = *dt;
            dtText = value;
        }
    }
    // The run's own limits (the trace's periods counted in whole steps), named by our arguments.
    const bool detailed = options.trace && detail && rovancore::RaceSim::detailWindow(detail);
    // Checked after the loop because --trace may follow --dt. A step of 30 passes alone but is
    // refused once tracing with a detail window is on.
    if (detailed && options.dt > rovancore::RaceSim::detailStepLimit)
        return error("--dt '" + dtText +
                     "' is over 10 seconds, too long for the detail lines ROVAN_SIM_DETAIL asks for");
    if (const auto why = rovancore::RaceSim::argumentError(options.km, options.bots, options.people,
                                                           options.dt, options.trace, detailed))
        return error(*why);
    return options;
}

// Needs the map library loaded first: with no ids, every map is refused and the message ends in
// "(none loaded)".
std::optional<std::string> mapError(const std::string& map) {
    const auto& ids = rovancore::MapLibrary::multiplayerIDs();
    if (std::find(ids.begin(), ids.end(), map) != ids.end()) return std::nullopt;
    std::string known;
    for (const auto& id : ids)
        known += (known.empty() ? "" : ", ") + id;
    return "--map '" + map + "' names no map of the library (" + (known.empty() ? "none loaded" : known) +
           ")";
}

} // namespace rovanracesim
