// rovan-racesim's command line: every bad argument refused with an error that names it, and the
// program's exit codes. The summary's bytes across processes and locales are checked by
// racesim_check.py, across compilers by tools/check-racesim-builds.
#include "tests/Common/Spawned.hpp"
#include "tools/rovan-racesim/RaceSimOptions.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using rovanracesim::OptionError;
using rovanracesim::RaceSimOptions;

namespace {

// Runs the parser in this process. The result is a variant of options, an error or a request for
// help, and each test picks the alternative it expects. A null `detail` stands for no detail lines
// asked for.
rovanracesim::ParsedOptions parse(std::vector<std::string> arguments, const char* detail = nullptr) {
    return rovanracesim::parseOptions(arguments, detail);
}

} // namespace

// The messages are matched as substrings, so a case may give only the telling part: the one with
// the byte 0xff leaves out the quoted argument altogether.
TEST(RovanRaceSimOptions, EveryBadArgumentIsNamed) {
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
        const char* detail = nullptr;
    };
    // Many values sit just past a limit: 41 bots where 40 is the most, or 18446744073709551616,
    // which is 2^64 and one more than 64 bits hold. A step of 20 is within 0.01 to 60, so its case
    // is refused only because `--trace` and a detail range come together. Cases without a third
    // member keep the null `detail`.
    const std::vector<Case> cases{
        {{"--bogus"}, "unknown argument '--bogus'"},
        {{"--km"}, "--km needs a value"},
        {{"--map", ""}, "--map needs a map id"},
        {{"--mode", "ghost"}, "--mode 'ghost' isn't a mode"},
        {{"--mode", "Scratch"}, "--mode 'Scratch' isn't a mode"},
        {{"--km", "0"}, "--km '0' isn't above 0 up to 1000"},
        {{"--km", "1000.5"}, "--km '1000.5' isn't above 0 up to 1000"},
        {{"--km", "nan"}, "--km 'nan' isn't above 0"},
        {{"--km", "2,5"}, "--km '2,5' isn't above 0"},
        {{"--category", "E"}, "--category 'E' isn't A, B, C or D"},
        {{"--seed", "-1"}, "--seed '-1' isn't a whole number"},
        {{"--seed", "18446744073709551616"}, "--seed '18446744073709551616' isn't a whole number"},
        {{"--bots", "41"}, "--bots '41' isn't 0 to 40"},
        {{"--bots", "-1"}, "--bots '-1' isn't 0 to 40"},
        {{"--bots", "3.5"}, "--bots '3.5' isn't 0 to 40"},
        {{"--dt", "0"}, "--dt '0' isn't 0.01 to 60 seconds"},
        {{"--dt", "61"}, "--dt '61' isn't 0.01 to 60 seconds"},
        {{"--dt", "20", "--trace"}, "--dt '20' is over 10 seconds", "600-900"},
        {{"--person", "Ann"}, "--person 'Ann' isn't NAME:WKG[:MASS[:SPRINT]]"},
        {{"--person", "Ann:3:70:200:9"}, "--person 'Ann:3:70:200:9' isn't NAME:WKG"},
        {{"--person", ":3"}, "--person ':3': the name needs 1 to 64 bytes"},
        {{"--person", "A\xff:3"}, "the name needs 1 to 64 bytes of UTF-8"},
        {{"--person", "Ann:0"}, "--person 'Ann:0': W/kg '0' isn't above 0 up to 10"},
        {{"--person", "Ann:3:0"}, "--person 'Ann:3:0': mass '0' isn't above 0 up to 200 kg"},
        {{"--person", "Ann:3:70:-1"}, "--person 'Ann:3:70:-1': sprint '-1' isn't 0 to 100000 m"},
        {{"--person", "Ann:3", "--person", "Ann:4"}, "--person 'Ann:4': the name 'Ann' is given twice"},
    };
    for (const auto& c : cases) {
        const auto parsed = parse(c.arguments, c.detail);
        const auto* error = std::get_if<OptionError>(&parsed);
        // Null here means the arguments were accepted or taken as a request for help. The test has
        // to stop, as the next line reads through the pointer.
        ASSERT_TRUE(error) << c.message;
        EXPECT_NE(error->message.find(c.message), std::string::npos) << error->message;
    }
}

TEST(RovanRaceSimOptions, ValuesAndDefaults) {
    // `std::get` throws if the parser returned an error, which fails the test.
    const auto defaults = std::get<RaceSimOptions>(parse({}));
    EXPECT_EQ(defaults.mode, rovancore::RideMode::scratch);
    EXPECT_EQ(defaults.dt, 0.1);
    EXPECT_FALSE(defaults.trace);

    // Several values sit on a limit that must still be accepted: the seed is 2^64 - 1, the bots
    // are 0, and a step of 10 is the longest allowed with both a trace and detail lines.
    const auto parsed = parse({"--map", "harbour-crit", "--mode", "hillClimb", "--km", "12.5", "--category",
                               "A", "--seed", "18446744073709551615", "--bots", "0", "--person", "Zoë:4.2",
                               "--person", "Bo:3:81:350", "--dt", "10", "--trace"},
                              "600-900");
    // This refers into `parsed`, which therefore has to be a named variable that outlives it.
    const auto& options = std::get<RaceSimOptions>(parsed);
    EXPECT_EQ(options.map, "harbour-crit");
    EXPECT_EQ(options.mode, rovancore::RideMode::hillClimb);
    EXPECT_EQ(options.km, 12.5);
    EXPECT_EQ(options.category, rovancore::RiderCategory::a);
    EXPECT_EQ(options.seed, 18446744073709551615ULL);
    EXPECT_EQ(options.bots, 0);
    // Zoë gives only W/kg, so mass and sprint take their defaults of 72 and 200; Bo gives all
    // three. The order is that of the command line.
    EXPECT_EQ(options.people,
              (std::vector<rovancore::RaceSim::Person>{{"Zoë", 4.2, 72, 200}, {"Bo", 3, 81, 350}}));
    EXPECT_TRUE(options.trace);
    // A longer step is fine without detail lines, and detail lines without a trace ask nothing.
    EXPECT_TRUE(std::holds_alternative<RaceSimOptions>(parse({"--dt", "60", "--trace"})));
    EXPECT_TRUE(std::holds_alternative<RaceSimOptions>(parse({"--dt", "60"}, "600-900")));
    // Help wins even after a valid option, and is neither options nor an error.
    EXPECT_TRUE(std::holds_alternative<rovanracesim::HelpAsked>(parse({"--km", "5", "--help"})));
}

// Runs the built program, since the exit codes and the program's name before the message don't
// show in the parser's result: 0 for help, 2 for a refused argument.
TEST(RovanRaceSimProgram, ExitCodes) {
    rovantest::Spawned help({ROVAN_RACESIM_PROGRAM, "--help"});
    ASSERT_EQ(help.wait(60), 0);
    EXPECT_NE(help.output().find("Usage: rovan-racesim"), std::string::npos) << help.output();
    rovantest::Spawned bad({ROVAN_RACESIM_PROGRAM, "--bots", "99"});
    ASSERT_EQ(bad.wait(60), 2);
    EXPECT_NE(bad.output().find("rovan-racesim: --bots '99' isn't 0 to 40"), std::string::npos)
        << bad.output();
}
