/*
 * Checks LedgerTally::tally, which turns an archive of sealed records into course, map and rider
 * tallies for one day, plus a root over the records it counted. Small builders make the messages
 * and seal them with fixed keys, the local tally() runs them for a fixed day, and only() and
 * subjects() pick the outcome apart. A record can count in the root and still add nothing to a
 * tally, as laps and bots show. The last tests cover what other writers depend on: equal records
 * give equal bytes, and an attestation turns on the root.
 */
#include "RovanCore/Ledger/LedgerTally.hpp"

#include "RovanCore/Ledger/LedgerMerkle.hpp"
#include "RovanWire/JSONWire.hpp"
#include "VoverAvu/Crypto/Identity.hpp"
#include "VoverAvu/Wire/Envelope.hpp"
#include "VoverAvu/Wire/Messages.hpp"
#include "tests/Common/TestBytes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace rovancore;
using rovanwire::JSONWire;
using voveravu::Bytes;
using voveravu::Identity;

namespace {

constexpr std::int64_t tallyDay = 20'430;
// Signing times are in milliseconds, while proof, cut-off and issue times are in seconds, so both
// scales appear below.
constexpr std::uint64_t dayStartMs = static_cast<std::uint64_t>(tallyDay) * 86'400'000;
const std::string hexMap(64, 'a');

// The same fill gives the same key each time, so a test can act for one writer again by calling
// this twice.
Identity writer(std::uint8_t fill) {
    return Identity(*voveravu::SigningKey::fromSeed(Bytes(32, fill)), 0);
}

using rovantest::keyOf;

Bytes seal(const Identity& by, std::uint8_t topic, const Bytes& body, std::uint64_t time) {
    const voveravu::GossipItem item{.topic = topic, .scope = 5, .channel = 0, .to = {}, .body = body};
    return *voveravu::Wire::seal(voveravu::Wire::SignedKind::item, item.encoded(), by, time);
}

RiddenMsg ridden(const std::string& map, const std::string& course, std::int64_t rides, std::int64_t laps,
                 std::int64_t metres, std::vector<std::int64_t> days = {tallyDay},
                 const std::string& version = "0123456789abcdef") {
    RiddenMsg r;
    r.map = map;
    r.course = course;
    r.version = version;
    r.rides = rides;
    r.laps = laps;
    r.metres = metres;
    // Reads days.front(), so it has to come before the move below, and days must not be empty.
    r.proof =
        RideProof{20'000, 2400, 2, std::string(64, 'a'), static_cast<double>(days.front()) * 86'400 + 3600};
    r.days = std::move(days);
    r.pow = 0;
    EXPECT_TRUE(r.isPlausible()) << course;
    return r;
}

Bytes riddenRecord(const Identity& by, const RiddenMsg& r, std::uint64_t time = dayStartMs + 1000) {
    return seal(by, 9, JSONWire::encode(r), time);
}

Bytes ratingRecord(const Identity& by, std::int64_t stars, const std::string& map = hexMap) {
    const RatingMsg rating{
        map,   "north-loop",
        stars, 3,
        0,     RideProof{20'000, 2400, 2, std::string(64, 'a'), static_cast<double>(tallyDay) * 86'400}};
    return seal(by, 8, JSONWire::encode(rating), dayStartMs + 3'600'000);
}

Bytes resultRecord(const Identity& by, std::uint64_t race, const std::string& mode, double time,
                   std::optional<std::int64_t> place, std::int64_t points = 0) {
    rovanwire::ResultMsg r;
    r.race = race;
    r.map = "hill-pack";
    r.mode = mode;
    r.name = "Anna";
    r.time = time;
    r.place = place;
    r.points = points;
    return seal(by, 5, JSONWire::encode(r), dayStartMs + 2000);
}

LedgerTally::Result tally(const std::vector<Bytes>& records, const RatingWitness& witness = {},
                          const std::map<std::string, std::string>& authors = {},
                          std::optional<double> through = std::nullopt) {
    return LedgerTally::tally(records, witness, tallyDay, through, authors, true, 0);
}

// Keeps the order of the result, which is sorted by subject; the tests index into the list on that
// basis.
template <class T> std::vector<T> only(const LedgerTally::Result& result) {
    std::vector<T> out;
    for (const TallyMsg& t : result.tallies)
        if (const T* record = std::get_if<T>(&t.record)) out.push_back(*record);
    return out;
}

std::vector<std::string> subjects(const LedgerTally::Result& result) {
    std::vector<std::string> out;
    for (const TallyMsg& t : result.tallies)
        out.push_back(t.subject().description());
    return out;
}

} // namespace

TEST(LedgerTally, NothingToCount) {
    const auto emptyRoot =
        *voveravu::fromHex("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    const Identity a = writer(1);
    // A tally found in the archive isn't counted, so tallying doesn't feed on its own output. It
    // is signed at 1000 ms, long before the cut-off, so its time isn't what excludes it.
    const TallyMsg rider{RiderTally{"0011223344556677", 1, 0, 0, 1'765'000'000}};
    for (const auto& records :
         {std::vector<Bytes>{}, std::vector<Bytes>{seal(a, 10, rider.encoded(), 1000)}}) {
        const auto result = tally(records);
        EXPECT_TRUE(result.tallies.empty());
        EXPECT_TRUE(result.counted.empty());
        EXPECT_EQ(Bytes(result.root.begin(), result.root.end()), emptyRoot);
        EXPECT_EQ(result.totals, result.root);
        // The issue time is the cut-off in seconds: 20'431 * 86'400 = 1'765'238'400.
        EXPECT_EQ(result.issued, (tallyDay + 1) * 86'400);
    }
}

TEST(LedgerTally, CutOffAndWhatCounts) {
    const Identity a = writer(1), b = writer(2), c = writer(3);
    // The cut-off is inclusive: a's record at exactly this time counts and b's, one millisecond
    // later, doesn't.
    const std::uint64_t nextDay = dayStartMs + 86'400'000;
    rovanwire::LapMsg lap;
    lap.map = "hill-pack";
    lap.lapTime = 90;
    lap.at = 1'765'000'000;
    lap.name = "Anna";
    lap.best = true;
    const Bytes lapRecord = seal(a, 6, JSONWire::encode(lap), 1000);
    const auto result =
        tally({riddenRecord(a, ridden("hill-pack", "north", 2, 2, 9000), nextDay),
               riddenRecord(b, ridden("hill-pack", "north", 2, 2, 9000), nextDay + 1), lapRecord,
               // not JSON of a ridden message, so no subject: not even opened
               seal(c, 9, voveravu::toBytes("{}"), 1000)});
    ASSERT_EQ(result.counted.size(), 2u) << "the last millisecond of the day and the lap";
    const auto courses = only<CourseTally>(result);
    ASSERT_EQ(courses.size(), 1u);
    EXPECT_EQ(courses[0].keys, 1);
    // The lap is counted yet gives no tally of its own, so a's ride accounts for the one course
    // and the one map.
    EXPECT_TRUE(only<MapTally>(result).size() == 1 && only<RiderTally>(result).empty());

    // An earlier cut-off drops the ridden record; the lap stays counted.
    const auto earlier =
        tally({riddenRecord(a, ridden("hill-pack", "north", 2, 2, 9000), nextDay), lapRecord}, {}, {},
              static_cast<double>(nextDay - 1) / 1000);
    EXPECT_EQ(earlier.counted.size(), 1u);
    EXPECT_TRUE(earlier.tallies.empty());
    // The cut-off of 1'765'238'399.999 s is brought down to whole seconds, giving 1'765'238'399.
    EXPECT_EQ(earlier.issued, static_cast<std::int64_t>(nextDay / 1000) - 1);
}

TEST(LedgerTally, RidesAreCappedAndScaled) {
    struct Case {
        std::int64_t rides, laps, metres;
        std::int64_t countedRides, countedLaps, countedMetres;
    };
    // At most 20 rides of a record count, and laps and metres shrink by the same share: 50 rides
    // become 20, so 120 laps become 120 * 20 / 50 = 48. With 21 rides, 9'000 m comes to 8'571.4
    // and is kept as 8'571. Exactly 20 rides are left alone.
    const Case cases[] = {
        {50, 120, 60'000, 20, 48, 24'000}, {20, 25, 10'000, 20, 25, 10'000}, {21, 21, 9'000, 20, 20, 8'571}};
    for (const auto& c : cases) {
        const auto courses = only<CourseTally>(
            tally({riddenRecord(writer(1), ridden("hill-pack", "north", c.rides, c.laps, c.metres))}));
        ASSERT_EQ(courses.size(), 1u);
        EXPECT_EQ(courses[0].rides, c.countedRides) << c.rides;
        EXPECT_EQ(courses[0].laps, c.countedLaps) << c.rides;
        EXPECT_EQ(courses[0].metres, c.countedMetres) << c.rides;
    }
}

TEST(LedgerTally, RideDaysAgainstTheWindows) {
    struct Case {
        std::int64_t day;
        bool recent, inTable;
    };
    // riders30 takes in today and the 29 days before it, the day table today and the 13 before.
    // Both far edges are tried on either side, and tomorrow falls outside both windows.
    const Case cases[] = {{tallyDay, true, true},        {tallyDay - 13, true, true},
                          {tallyDay - 14, true, false},  {tallyDay - 29, true, false},
                          {tallyDay - 30, false, false}, {tallyDay + 1, false, false}};
    for (const auto& c : cases) {
        const auto result =
            tally({riddenRecord(writer(1), ridden("hill-pack", "north", 1, 2, 9000, {c.day}))});
        const auto courses = only<CourseTally>(result);
        ASSERT_EQ(courses.size(), 1u);
        // One writer the witness knows nothing about adds 0.05 instead of a whole rider; the sums
        // in later tests build on this share.
        EXPECT_EQ(courses[0].riders30, c.recent ? 0.05 : 0) << c.day - tallyDay;
        const std::vector<DayRiders> table =
            c.inTable ? std::vector<DayRiders>{{c.day, 0.05}} : std::vector<DayRiders>{};
        EXPECT_EQ(courses[0].days, table) << c.day - tallyDay;
        EXPECT_EQ(only<MapTally>(result)[0].riders30, c.recent ? 0.05 : 0) << c.day - tallyDay;
    }
}

TEST(LedgerTally, CoursesAndMaps) {
    const Identity a = writer(1), b = writer(2), c = writer(3), bot = writer(4);
    RatingWitness witness;
    witness.saw(keyOf(bot), true, static_cast<double>(tallyDay) * 86'400);
    const auto result = tally(
        {// a on three courses of one map, the first twice (only the newer counts)
         riddenRecord(a, ridden("hill-pack", "north", 1, 2, 9000), dayStartMs + 1),
         riddenRecord(a, ridden("hill-pack", "north", 2, 4, 18'000, {tallyDay, tallyDay - 1}),
                      dayStartMs + 2),
         riddenRecord(a, ridden("hill-pack", "south", 1, 2, 9000)),
         riddenRecord(a, ridden("hill-pack", "west", 1, 2, 9000)),
         // b and c on a second version of north
         riddenRecord(b, ridden("hill-pack", "north", 1, 2, 9000, {tallyDay}, "fedcba9876543210")),
         riddenRecord(c, ridden("hill-pack", "north", 1, 2, 9000, {tallyDay - 1}, "fedcba9876543210")),
         riddenRecord(bot, ridden("hill-pack", "north", 1, 2, 9000))},
        witness);
    // Seven records go in and six count: a's older north record is superseded by the one signed a
    // millisecond later, while the bot's stays in the root but out of the tallies.
    EXPECT_EQ(result.counted.size(), 6u) << "the bot's record counts in the root";
    const auto courses = only<CourseTally>(result);
    ASSERT_EQ(courses.size(), 4u);
    EXPECT_EQ(courses[0], (CourseTally{"hill-pack",
                                       "north",
                                       "0123456789abcdef",
                                       0.05,
                                       1,
                                       2,
                                       4,
                                       18'000,
                                       0.05,
                                       {{tallyDay, 0.05}, {tallyDay - 1, 0.05}},
                                       result.issued}));
    EXPECT_EQ(courses[1].version, "fedcba9876543210");
    // b and c add 0.05 each, and as they rode on different days, each day gets only one share.
    EXPECT_EQ(courses[1].riders, 0.1);
    EXPECT_EQ(courses[1].days, (std::vector<DayRiders>{{tallyDay, 0.05}, {tallyDay - 1, 0.05}}));
    const auto maps = only<MapTally>(result);
    ASSERT_EQ(maps.size(), 1u);
    // a counts once for the map despite riding three courses, so riders is 3 * 0.05 = 0.15. The
    // sums are rides 2 + 4 * 1 = 6, laps 4 + 4 * 2 = 12 and metres 18'000 + 4 * 9'000 = 54'000.
    EXPECT_EQ(maps[0], (MapTally{"hill-pack", 3, 0.15, 3, 6, 12, 54'000, 0.15, std::nullopt, result.issued}));
}

TEST(LedgerTally, OrderBySubject) {
    const Identity a = writer(1), b = writer(2);
    const auto result = tally({riddenRecord(a, ridden("hill", "north", 1, 2, 9000)),
                               riddenRecord(a, ridden("hill-pack", "north", 1, 2, 9000)),
                               resultRecord(b, 7, "Scratch race", 1800, 1)});
    // The order is that of the whole strings. A hyphen sorts before a colon, so hill-pack precedes
    // hill among the courses, but among the maps hill is a prefix of hill-pack and goes first.
    EXPECT_EQ(subjects(result),
              (std::vector<std::string>{"course:hill-pack:north:0123456789abcdef",
                                        "course:hill:north:0123456789abcdef", "map:hill", "map:hill-pack",
                                        "rider:" + TallySubject::shortKey(keyOf(b))}));
}

TEST(LedgerTally, MapRatings) {
    const Identity author = writer(1), a = writer(2), b = writer(3), bot = writer(4);
    RatingWitness witness;
    witness.saw(keyOf(bot), true, static_cast<double>(tallyDay) * 86'400);
    // The author's key is given in upper case to show that matching it with the rater's key
    // ignores case.
    std::string upper = voveravu::hex(author.publicKey());
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char ch) { return std::toupper(ch); });
    const std::string botMap(64, 'b');
    const auto result =
        tally({ratingRecord(author, 5), ratingRecord(a, 4), ratingRecord(b, 2), ratingRecord(bot, 1, botMap)},
              witness, {{hexMap, upper}});
    const auto maps = only<MapTally>(result);
    ASSERT_EQ(maps.size(), 1u) << "the bot's map has no tally";
    EXPECT_EQ(maps[0].map, hexMap);
    // Ratings alone are enough for a map tally, with no ride behind it.
    EXPECT_EQ(maps[0].rides, 0);
    ASSERT_TRUE(maps[0].ratings);
    EXPECT_EQ(maps[0].ratings->count, 2) << "not the author's";
    // The mean is (4 + 2) / 2 = 3 and the weight 2 * 0.05 = 0.1. The score adds a fixed weight of
    // 3 at 3 stars, so a few light ratings hardly move it away from 3.
    EXPECT_EQ(maps[0].ratings->mean, 3);
    EXPECT_EQ(maps[0].ratings->weight, 0.1);
    EXPECT_EQ(maps[0].ratings->score, 3) << "(0.3 + 9) / (0.1 + 3)";
    // Slot i counts the ratings of i + 1 stars, so a 2 and a 4 fill slots 1 and 3.
    EXPECT_EQ(maps[0].ratings->stars, (std::array<std::int64_t, 5>{0, 1, 0, 1, 0}));
}

// Two archives built apart from the same records, in different orders and one holding superseded
// copies beside them, publish the same bytes.
TEST(LedgerTally, SameRecordsSameBytes) {
    // Parity picks the map and divisibility by three the course, which gives four courses over 1
    // to 12. At most 12 rides stay below the cap of 20.
    const auto riddenOf = [](std::uint8_t i, std::int64_t rides) {
        return ridden(i % 2 ? "hill-pack" : "a-b", i % 3 ? "north" : "south", rides, 2 * rides, 9000 * rides);
    };
    std::vector<Bytes> records;
    for (std::uint8_t i = 1; i <= 12; ++i) {
        const Identity w = writer(i);
        records.push_back(riddenRecord(w, riddenOf(i, i)));
        records.push_back(ratingRecord(w, 1 + i % 5));
        // Odd and even writers finish in separate races, 8 and 7. Places run from 1 to 6 in each,
        // in step with the times, so no claim clashes.
        records.push_back(resultRecord(w, 7 + i % 2, "Scratch race", 1800 + i, (i + 1) / 2));
    }
    const auto first = tally(records);
    ASSERT_EQ(only<CourseTally>(first).size(), 4u);
    ASSERT_EQ(only<RiderTally>(first).size(), 12u);

    std::vector<Bytes> other = records;
    // Signed at dayStartMs, one second before the same writers' records above, so these copies
    // lose to them and must leave no trace in the result.
    for (std::uint8_t i = 1; i <= 6; ++i)
        other.push_back(riddenRecord(writer(i), riddenOf(i, 1), dayStartMs));
    // The fixed seed keeps the order the same from run to run.
    std::shuffle(other.begin(), other.end(), std::mt19937(7));
    const auto second = tally(other);
    EXPECT_EQ(second, first);
    std::vector<Bytes> firstBytes, secondBytes;
    for (const auto& t : first.tallies)
        firstBytes.push_back(t.encoded());
    for (const auto& t : second.tallies)
        secondBytes.push_back(t.encoded());
    EXPECT_EQ(secondBytes, firstBytes);
    EXPECT_EQ(second.dayTally(std::nullopt), first.dayTally(std::nullopt));
}

TEST(LedgerTally, DayTallyAndAttestation) {
    const Identity a = writer(1), signer = writer(9);
    const auto result = tally({riddenRecord(a, ridden("hill-pack", "north", 1, 2, 9000)),
                               resultRecord(a, 7, "Scratch race", 1800, 1)});
    const DayTally day = result.dayTally(std::nullopt);
    EXPECT_FALSE(day.prev);
    EXPECT_EQ(day.records, 2);
    EXPECT_EQ(day.tallies, 3);
    EXPECT_EQ(day.root, voveravu::hex(result.root));
    EXPECT_EQ(result.dayTally(Bytes{1, 2, 3, 4, 5, 6, 7, 8}).prev, "0102030405060708");
    ASSERT_TRUE(TallyMsg{day}.body()) << "a day tally other writers can read";

    const Bytes id{9, 9, 9, 9, 9, 9, 9, 9};
    DayTally theirs = day;
    // prev, tallies and issued are changed and the answer is still yes; the root, changed further
    // down, is what turns it to no.
    theirs.prev = "0102030405060708";
    theirs.tallies = 99;
    theirs.issued = 1;
    const AttestTally yes = result.attest(theirs, id, keyOf(signer));
    EXPECT_TRUE(yes.agrees);
    // signer is the short key of the day's writer, the first 16 hex digits, and not of whoever
    // attests.
    EXPECT_EQ(yes.signer, voveravu::hex(signer.publicKey()).substr(0, 16));
    EXPECT_EQ(yes.of, "0909090909090909");
    theirs.root = std::string(64, '0');
    const AttestTally no = result.attest(theirs, id, keyOf(signer));
    EXPECT_FALSE(no.agrees);
    // A disagreeing attestation carries the root worked out here, not the one it rejects.
    EXPECT_EQ(no.root, day.root);
    EXPECT_TRUE(TallyMsg{no}.body());
}
