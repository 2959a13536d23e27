// The race simulator: the report's figures and summary from hand-made standings, and whole runs on
// the fixture maps (people alone, bots with people, the trace).
#include "RovanCore/Bots/RaceSim.hpp"

#include "RovanCore/Courses/MapLibrary.hpp"
#include "tests/RovanCore/Maps/FixturePacks.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

using namespace rovancore;

namespace {

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

Standing standing(std::string id, std::int64_t place, std::optional<double> time, bool bot = true) {
    Standing s;
    s.id = id;
    s.name = "Rider " + id;
    s.isBot = bot;
    s.position = place;
    s.time = time;
    return s;
}

RaceSim::Report reportOfTimes(const std::vector<std::optional<double>>& times) {
    std::vector<Standing> standings;
    for (std::size_t i = 0; i < times.size(); ++i)
        standings.push_back(standing("b" + std::to_string(i), static_cast<std::int64_t>(i) + 1, times[i]));
    return RaceSim::report(standings, {}, {}, {}, 0);
}

// Environment set for one scope.
struct ScopedEnv {
    const char* name;
    ScopedEnv(const char* name, const char* value) : name(name) { ::setenv(name, value, 1); }
    ~ScopedEnv() { ::unsetenv(name); }
};

class RaceSimRun : public ::testing::Test {
protected:
    void SetUp() override { rovantest::loadFixturePacks(); }
    static std::string map() { return MapLibrary::multiplayerIDs().front(); }
};

} // namespace

TEST(RaceSimReport, FinishGroupsAndWonAloneFromTheTimes) {
    struct Case {
        std::vector<std::optional<double>> times;
        std::int64_t groups;
        bool alone;
    };
    const Case cases[] = {
        {{}, 0, false},
        {{100}, 1, false},                        // one finisher never wins alone
        {{100, 101.5, 104}, 2, false},            // gaps 1.5 and 2.5
        {{100, 102}, 1, false},                   // 2 s apart: one group
        {{100, 103}, 2, true},                    // 3 s is alone
        {{100, 102.99}, 2, false},                // just under 3 s
        {{104, 100, std::nullopt}, 2, true},      // times sorted; a DNF counts nowhere
        {{std::nullopt, std::nullopt}, 0, false}, // nobody finished
    };
    for (const auto& c : cases) {
        const auto report = reportOfTimes(c.times);
        EXPECT_EQ(report.finishGroups, c.groups) << c.times.size();
        EXPECT_EQ(report.wonAlone, c.alone) << c.times.size();
    }
}

TEST(RaceSimReport, StrongestBotWon) {
    const std::vector<RaceSim::BotEntry> tied{{"a", 4.0, BotArchetype::diesel},
                                              {"b", 4.5, BotArchetype::gambler},
                                              {"c", 4.5, BotArchetype::schemer}};
    // Equal strength: the first in bot order is the strongest.
    EXPECT_TRUE(
        RaceSim::report({standing("b", 1, 100), standing("c", 2, 101)}, tied, {}, {}, 0).strongestWon);
    EXPECT_FALSE(
        RaceSim::report({standing("c", 1, 100), standing("b", 2, 101)}, tied, {}, {}, 0).strongestWon);
    // Without a time the first standing still decides.
    EXPECT_TRUE(RaceSim::report({standing("b", 1, std::nullopt)}, tied, {}, {}, 0).strongestWon);
    // Nobody and no bots: both absent, which counts as equal; standings without bots: false.
    EXPECT_TRUE(RaceSim::report({}, {}, {}, {}, 0).strongestWon);
    EXPECT_FALSE(RaceSim::report({standing("p", 1, 90, false)}, {}, {}, {}, 0).strongestWon);
}

TEST(RaceSimReport, RowsTakeStrengthAndArchetypeByID) {
    const auto report = RaceSim::report(
        {standing("p", 1, 90, false), standing("a", 2, 95), standing("x", 3, 96)},
        {{"a", 3.25, BotArchetype::diesel}}, {{"p", "Pia", 4.5, 12.5}}, {{RaceTactic::pull, 2}}, 130.5);
    ASSERT_EQ(report.finishers.size(), 3u);
    EXPECT_EQ(report.finishers[0], (RaceSim::Finisher{"Rider p", true, 4.5, 90, 1, std::nullopt}));
    EXPECT_EQ(report.finishers[1], (RaceSim::Finisher{"Rider a", false, 3.25, 95, 2, BotArchetype::diesel}));
    EXPECT_EQ(report.finishers[2].wkg, 0); // an id nobody has
    EXPECT_EQ(report.aloneSeconds, (std::map<std::string, double>{{"Pia", 12.5}}));
    EXPECT_EQ(report.seconds, 130.5);
    EXPECT_EQ(report.attacks(), 0);
}

TEST(RaceSimReport, EmptySummaryIsTwoLines) {
    EXPECT_EQ(RaceSim::Report{}.summary(),
              "  tactics: \n  groups at the finish: 0 · won alone: false · strongest bot won: false");
}

TEST(RaceSimReport, SummaryLines) {
    RaceSim::Report report;
    const std::vector<std::pair<std::string, std::string>> names{
        {"Ann", "Ann         "},            // 3 characters, then 9 blanks
        {"Bartholomew Fe", "Bartholomew "}, // 14 cut to 12
        {"Zoë Ødegård", "Zoë Ødegård "},    // precomposed letters are one unit each
        {"Ine\xCC\x81s Åsmundsdóttir",
         "Ine\xCC\x81s Åsmund"},           // e + combining acute: one character, two units
        {"Flagrider 🇳🇴!", "Flagrider   "}, // the flag (4 units) would not fit: left out whole
    };
    for (std::size_t i = 0; i < names.size(); ++i)
        report.finishers.push_back({names[i].first, i == 0, 4.126, 3725.4, static_cast<std::int64_t>(i) + 1,
                                    i == 0 ? std::nullopt : std::optional(BotArchetype::diesel)});
    for (std::int64_t i = 6; i <= 20; ++i)
        report.finishers.push_back({"Bot", false, 3.0, std::nullopt, i, std::nullopt});
    report.tactics = {{RaceTactic::sitIn, 3}, {RaceTactic::attack, 7}, {RaceTactic::chase, 3}};
    report.finishGroups = 4;
    report.strongestWon = true;
    report.aloneSeconds = {{"Zed", 59.99}, {"Ann", 12}};
    const auto got = lines(report.summary());
    ASSERT_EQ(got.size(), 14u + 4u) << report.summary(); // the first 14 rows, tactics, groups, two people
    const std::string diesel = "  " + title(BotArchetype::diesel);
    EXPECT_EQ(got[0], "   1. Ann          4.13 W/kg  1:02:05  ← person");
    for (std::size_t i = 1; i < names.size(); ++i)
        EXPECT_EQ(got[i],
                  "   " + std::to_string(i + 1) + ". " + names[i].second + " 4.13 W/kg  1:02:05" + diesel);
    EXPECT_EQ(got[5], "   6. Bot          3.00 W/kg  DNF");
    EXPECT_EQ(got[9], "  10. Bot          3.00 W/kg  DNF");
    EXPECT_EQ(got[13], "  14. Bot          3.00 W/kg  DNF");
    EXPECT_EQ(got[14], "  tactics: attack 7, sitIn 3, chase 3");
    EXPECT_EQ(got[15], "  groups at the finish: 4 · won alone: false · strongest bot won: true");
    EXPECT_EQ(got[16], "  Ann rode alone for 12 s");
    EXPECT_EQ(got[17], "  Zed rode alone for 59 s");
    EXPECT_EQ(report.attacks(), 7);
    EXPECT_EQ(report.summary().back(), 's'); // no line break after the last line
}

TEST(RaceSimTrace, DetailWindowFromTheEnvironmentValue) {
    using W = RaceSim::DetailWindow;
    const std::pair<std::string, std::optional<W>> cases[] = {
        {"600-900", W{600, 900}},   {"600", std::nullopt},      {"1-2-3", std::nullopt},
        {"x-600-900", W{600, 900}}, {"600--900-", W{600, 900}}, {"", std::nullopt},
        {"1e2-2.5e2", W{100, 250}}, {"a-b", std::nullopt},
    };
    for (const auto& [value, window] : cases)
        EXPECT_EQ(RaceSim::detailWindow(value), window) << value;
}

TEST_F(RaceSimRun, ArgumentsAreCheckedByName) {
    using Person = RaceSim::Person;
    struct Case {
        double km;
        std::int64_t bots;
        std::vector<Person> people;
        double dt;
        bool traced, detailed;
        std::string error;
    };
    const Case cases[] = {
        {0, 0, {}, 1, false, false, "km must be above 0"},
        {std::nan(""), 0, {}, 1, false, false, "km must be above 0"},
        {5, -1, {}, 1, false, false, "bots must be 0 or more"},
        {5, 0, {}, 0, false, false, "dt must be a number of seconds above 0"},
        {5, 0, {}, std::numeric_limits<double>::infinity(), false, false, "dt must be a number"},
        {5, 0, {}, 61, true, false, "dt must be at most 60 s with a trace"},
        {5, 0, {}, 11, true, true, "dt must be at most 10 s with detail lines"},
        {5, 0, {{"Ann", 3}, {"Ann", 4}}, 1, false, false, "person 'Ann' is named twice"},
        {5, 0, {{"", 3}}, 1, false, false, "a person needs a name"},
        {5, 0, {{"Ann", 0}}, 1, false, false, "person 'Ann': wkg must be above 0"},
        {5, 0, {{"Ann", 3, -1}}, 1, false, false, "person 'Ann': massKg must be above 0"},
        {5, 0, {{"Ann", 3, 72, -5}}, 1, false, false, "person 'Ann': sprintFrom must be 0 or more"},
    };
    for (const auto& c : cases) {
        const auto error = RaceSim::argumentError(c.km, c.bots, c.people, c.dt, c.traced, c.detailed);
        ASSERT_TRUE(error) << c.error;
        EXPECT_NE(error->find(c.error), std::string::npos) << *error;
    }
    EXPECT_EQ(RaceSim::argumentError(5, 0, {{"Ann", 3}, {"Bo", 3}}, 60, true, false), std::nullopt);
    EXPECT_EQ(RaceSim::argumentError(5, 0, {}, 100, false, false),
              std::nullopt); // no trace: no period to count
    EXPECT_THROW(RaceSim::run(map(), RideMode::scratch, 5, RiderCategory::c, 1, 0, {}, 0),
                 std::invalid_argument);
}

TEST_F(RaceSimRun, EmptyRaceEndsOnTheFirstStepFromTheStart) {
    const auto report = RaceSim::run(map(), RideMode::scratch, 5, RiderCategory::c, 7, 0, {}, 0.3);
    EXPECT_TRUE(report.finishers.empty());
    EXPECT_GE(report.seconds, 0);
    EXPECT_LT(report.seconds, 0.3);
    EXPECT_TRUE(report.strongestWon);
}

TEST_F(RaceSimRun, SeedChoosesStartAndIdentities) {
    EXPECT_EQ(RaceSim::start(5), 1'800'000'000.0 + 5 * 1800);
    EXPECT_EQ(RaceSim::start(100'005), RaceSim::start(5));
    std::uint64_t a = RaceSim::identityState(5), b = RaceSim::identityState(5),
                  c = RaceSim::identityState(100'005);
    const auto first = RaceSim::identity(a), again = RaceSim::identity(b), other = RaceSim::identity(c);
    ASSERT_TRUE(first && again && other);
    EXPECT_EQ(first->publicKey(), again->publicKey());
    EXPECT_NE(first->publicKey(), other->publicKey());
    EXPECT_NE(RaceSim::identity(a)->publicKey(), first->publicKey()); // the generator moves on
    // Seed 0 starts the generator at SplitMix64's increment, so its first byte is the low byte of
    // SplitMix64's second output from state 0, 0x6E789E6AA1B965F4.
    std::uint64_t s0 = RaceSim::identityState(0);
    const auto exported = RaceSim::identity(s0)->exported();
    EXPECT_EQ(exported[0], 0xF4);
    EXPECT_EQ(exported[32], 0); // nonce 0
}

// People alone: a group ride still ends 20 km out; same arguments, same report and summary.
TEST_F(RaceSimRun, PeopleAloneFinishAndRepeat) {
    const std::vector<RaceSim::Person> people{{"Ann", 4.0}, {"Bo", 2.5, 80, 300}};
    const auto ride = [&] {
        return RaceSim::run(map(), RideMode::groupRide, 10, RiderCategory::b, 42, 0, people, 0.5);
    };
    const auto report = ride();
    ASSERT_EQ(report.finishers.size(), 2u);
    for (const auto& f : report.finishers) {
        ASSERT_TRUE(f.time) << f.name;
        EXPECT_GT(*f.time, 20000 / 15.0) << f.name; // 20 km at under 54 km/h
        EXPECT_TRUE(f.isPerson);
    }
    EXPECT_EQ(report.finishers[0].name, "Ann");
    EXPECT_GT(report.aloneSeconds.at("Bo"), 0);
    const auto again = ride();
    EXPECT_EQ(again, report);
    EXPECT_EQ(again.summary(), report.summary());
}

// A field of bots and a person: each slot taken once, the fill's size at most, and every bot in the
// standings at the end, retired or not; the trace's minute lines come once a minute.
TEST_F(RaceSimRun, BotsAndPeopleRaceToTheEnd) {
    std::vector<std::string> trace;
    const auto report =
        RaceSim::run(map(), RideMode::scratch, 6, RiderCategory::c, 3, 100, {{"Pia", 3.0, 70, 250}}, 0.2,
                     [&](const std::string& line) { trace.push_back(line); });
    std::int64_t bots = 0, timed = 0;
    for (const auto& f : report.finishers) {
        bots += f.isPerson ? 0 : 1;
        timed += f.time ? 1 : 0;
        EXPECT_EQ(f.isPerson, !f.archetype.has_value()) << f.name;
    }
    EXPECT_GT(bots, 0);
    EXPECT_LE(bots, 40);
    EXPECT_EQ(static_cast<std::int64_t>(report.finishers.size()), bots + 1);
    EXPECT_EQ(timed, bots + 1) << report.summary();
    EXPECT_GE(report.finishGroups, 1);
    std::int64_t taken = 0;
    for (const auto& [tactic, count] : report.tactics)
        taken += count;
    EXPECT_GT(taken, 0);
    ASSERT_FALSE(trace.empty());
    // One line a minute, numbered on. The race clock runs up from 5 s before the start in steps
    // that are not exact in binary, so the start itself may show as minute 0, and a step that
    // falls a hair short of a minute puts its line on the next step.
    const std::size_t from = trace.front().rfind("0 min, ", 0) == 0 ? 0 : 1;
    for (std::size_t i = 0; i < trace.size(); ++i)
        EXPECT_EQ(trace[i].rfind(std::to_string(i + from) + " min, ", 0), 0u) << trace[i];
    EXPECT_NE(trace.back().find(": groups "), std::string::npos);
    const auto minutes = static_cast<std::size_t>(report.seconds / 60);
    EXPECT_TRUE(trace.size() + from - 1 == minutes || trace.size() + from == minutes) << report.seconds;

    const auto fewer = RaceSim::run(map(), RideMode::scratch, 3, RiderCategory::c, 3, 2, {}, 0.5);
    EXPECT_EQ(fewer.finishers.size(), 2u);
}

TEST_F(RaceSimRun, DetailLinesOnlyStrictlyInsideTheWindow) {
    ScopedEnv detail("ROVAN_SIM_DETAIL", "x-60-120");
    std::vector<std::string> detailLines;
    RaceSim::run(map(), RideMode::scratch, 3, RiderCategory::c, 9, 2, {}, 1, [&](const std::string& line) {
        if (line.rfind("t", 0) == 0) detailLines.push_back(line);
    });
    ASSERT_EQ(detailLines.size(), 5u);
    for (std::size_t i = 0; i < detailLines.size(); ++i)
        EXPECT_EQ(detailLines[i].rfind("t" + std::to_string(70 + 10 * i) + " ", 0), 0u) << detailLines[i];
    EXPECT_NE(detailLines.front().find(" | "), std::string::npos); // both bots
    EXPECT_NE(detailLines.front().find("m "), std::string::npos);
}
