/*
 * Checks how race results become each rider's count of races, wins and podiums. The tables list
 * finishes, counted() turns them into the records and messages of one race, and
 * LedgerTally::riderTallies works out the counts. The majority mode decides whether and how the
 * race counts, and the finishers are then ranked by time or points. Claimed places serve as a
 * check: a claim that clashes with the ranking costs the win or podium but not the race itself.
 */
#include "RovanCore/Ledger/LedgerTally.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace rovancore;
using rovanwire::ResultMsg;
using voveravu::Bytes;

namespace {

struct Finish {
    std::uint8_t rider; // the key is 32 bytes of this value
    std::string mode;
    std::optional<double> time;
    std::optional<std::int64_t> place;
    std::int64_t points = 0;
    bool bot = false;
};

Bytes key(std::uint8_t rider) {
    // Parentheses matter: braces would give two bytes, 32 and rider.
    return Bytes(32, rider);
}

std::string riderText(std::uint8_t rider) {
    return TallySubject::shortKey(key(rider));
}

ResultMsg message(const Finish& f, std::uint64_t race = 7) {
    ResultMsg m;
    m.race = race;
    m.map = "hill-pack";
    m.mode = f.mode;
    m.time = f.time;
    m.place = f.place;
    m.points = f.points;
    if (f.bot) m.bot = true;
    return m;
}

// rider -> {races, wins, podiums}
using Counts = std::map<std::string, std::array<std::int64_t, 3>>;

// A rider without a tally is missing from the result instead of holding zeros, so the expected
// maps also show who took no part.
Counts counted(const std::vector<Finish>& race, const RatingWitness& witness = {}) {
    std::vector<std::pair<LedgerRecord, ResultMsg>> results;
    for (const Finish& f : race) {
        LedgerRecord record;
        record.writer = key(f.rider);
        results.emplace_back(record, message(f));
    }
    Counts out;
    for (const RiderTally& t : LedgerTally::riderTallies(results, LedgerTally::People{witness, 0}, 1000)) {
        EXPECT_EQ(t.issued, 1000);
        EXPECT_TRUE(t.wins <= t.podiums && t.podiums <= t.races) << t.rider;
        out[t.rider] = {t.races, t.wins, t.podiums};
    }
    return out;
}

const std::string scratch = "Scratch race", pointsRace = "Points race";

} // namespace

TEST(LedgerTallyRaces, RaceMode) {
    using V = std::vector<std::string>;
    EXPECT_EQ(LedgerTally::raceMode(V{scratch, pointsRace, scratch}), RideMode::scratch);
    EXPECT_EQ(LedgerTally::raceMode(V{scratch, pointsRace, pointsRace, scratch}), RideMode::points)
        << "ties: smallest";
    EXPECT_EQ(LedgerTally::raceMode(V{"Group ride", "Crit", "Group ride"}), RideMode::groupRide);
    // The unknown mode wins two to one, and the outcome is no mode at all rather than the best
    // known one.
    EXPECT_EQ(LedgerTally::raceMode(V{"Sprint", "Sprint", scratch}), std::nullopt) << "a foreign majority";
    EXPECT_EQ(LedgerTally::raceMode(V{}), std::nullopt);
}

TEST(LedgerTallyRaces, Races) {
    RatingWitness witness;
    // Rider 9's finish doesn't carry the bot flag, so only the witness can rule it out; rider 3 in
    // the same case is ruled out by its flag.
    witness.saw(key(9), true, 0);
    struct Case {
        const char* what;
        std::vector<Finish> race;
        Counts counts;
    };
    // At 100 and 101.5 s two riders both claim first; the gap exceeds the one-second tolerance, so
    // both lose the place, while the slower third keeps its podium. At 100 and 100.8 s the swapped
    // claims pass, and the win goes to the faster rider, who claimed second. When the fastest
    // claims fifth, each slower rider claims a place ahead of it, so all five clash and none
    // scores. With points, 30 in 200 s beats 10 in 100 s.
    const Case cases[] = {
        {"the majority mode decides; the minority counts nothing",
         {{1, scratch, 100, 1},
          {2, scratch, 110, 2},
          {3, scratch, 120, 3},
          {4, pointsRace, 90, 1},
          {5, pointsRace, 95, 2}},
         {{riderText(1), {1, 1, 1}}, {riderText(2), {1, 0, 1}}, {riderText(3), {1, 0, 1}}}},
        {"a group ride majority is no race",
         {{1, "Group ride", 100, 1}, {2, "Group ride", 110, 2}, {3, "Crit", 90, 1}},
         {}},
        {"no time, bots and the witness's bots take no part",
         {{1, scratch, std::nullopt, 1},
          {2, scratch, 100, 2},
          {3, scratch, 50, 1, 0, true},
          {9, scratch, 40, 1}},
         {{riderText(2), {1, 1, 1}}}},
        {"a single finisher claiming first", {{1, scratch, 100, 1}}, {{riderText(1), {1, 1, 1}}}},
        {"a single finisher without a place", {{1, scratch, 100, std::nullopt}}, {{riderText(1), {1, 0, 0}}}},
        {"two claim first 1.5 s apart; the third still reaches the podium",
         {{1, scratch, 100, 1}, {2, scratch, 101.5, 1}, {3, scratch, 120, 3}},
         {{riderText(1), {1, 0, 0}}, {riderText(2), {1, 0, 0}}, {riderText(3), {1, 0, 1}}}},
        {"within a second, the faster claims second and the slower first",
         {{1, scratch, 100, 2}, {2, scratch, 100.8, 1}},
         {{riderText(1), {1, 1, 1}}, {riderText(2), {1, 0, 1}}}},
        {"exactly at the tolerance nothing fails",
         {{1, scratch, 100, 2}, {2, scratch, 101, 1}},
         {{riderText(1), {1, 1, 1}}, {riderText(2), {1, 0, 1}}}},
        {"first by time, claiming fifth ahead of slower claims",
         {{1, scratch, 100, 5},
          {2, scratch, 110, 1},
          {3, scratch, 120, 2},
          {4, scratch, 130, 3},
          {5, scratch, 140, 4}},
         {{riderText(1), {1, 0, 0}},
          {riderText(2), {1, 0, 0}},
          {riderText(3), {1, 0, 0}},
          {riderText(4), {1, 0, 0}},
          {riderText(5), {1, 0, 0}}}},
        {"points first, then time",
         {{1, pointsRace, 100, 2, 10}, {2, pointsRace, 200, 1, 30}, {3, pointsRace, 110, 3, 10}},
         {{riderText(1), {1, 0, 1}}, {riderText(2), {1, 1, 1}}, {riderText(3), {1, 0, 1}}}},
        {"equal points and times: the smaller key first",
         {{2, pointsRace, 100, 1, 10}, {1, pointsRace, 100, 1, 10}},
         {{riderText(1), {1, 1, 1}}, {riderText(2), {1, 0, 1}}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(counted(c.race, witness), c.counts) << c.what;
}

TEST(LedgerTallyRaces, KeysSharingTheirFirstDigitsShareATally) {
    std::vector<std::pair<LedgerRecord, ResultMsg>> results;
    for (std::uint8_t last : {1, 2}) {
        LedgerRecord record;
        record.writer = key(5);
        // Tallies are filed under the short key, which doesn't reach the last byte, so two
        // different keys end up as one rider.
        record.writer.back() = last;
        // The last byte doubles as the race number, so each key finishes alone in its own race and
        // claims first: two races, two wins and two podiums in one tally.
        results.emplace_back(record, message({5, scratch, 100.0 + last, 1}, last));
    }
    const auto tallies = LedgerTally::riderTallies(results, {}, 1000);
    ASSERT_EQ(tallies.size(), 1u);
    EXPECT_EQ(tallies[0], (RiderTally{riderText(5), 2, 2, 2, 1000}));
}

TEST(LedgerTallyRaces, Consistency) {
    // The mode stays scratch even in the points cases, since the last argument of consistent
    // selects the ranking.
    const auto at = [](std::optional<double> time, std::optional<std::int64_t> place,
                       std::int64_t points = 0) {
        return message({1, scratch, time, place, points});
    };
    EXPECT_FALSE(LedgerTally::consistent(0, {at(100, std::nullopt)}, false));
    EXPECT_TRUE(LedgerTally::consistent(0, {at(100, 1), at(std::nullopt, std::nullopt)}, false))
        << "no place: ignored";
    EXPECT_FALSE(LedgerTally::consistent(0, {at(std::nullopt, 1), at(100, 2)}, false))
        << "no time, ahead of a time";
    // The same pair is judged from both sides, and the clash counts against the one ahead and the
    // one behind alike.
    EXPECT_FALSE(LedgerTally::consistent(1, {at(std::nullopt, 1), at(100, 2)}, false))
        << "behind one without time";
    EXPECT_FALSE(LedgerTally::consistent(0, {at(100, 1, 5), at(90, 2, 9)}, true))
        << "fewer points than one behind";
    EXPECT_TRUE(LedgerTally::consistent(0, {at(200, 1, 9), at(90, 2, 5)}, true))
        << "points decide, not times";
    // An index past the end is answered with false.
    EXPECT_FALSE(LedgerTally::consistent(5, {at(100, 1)}, false)) << "no such position";
}
