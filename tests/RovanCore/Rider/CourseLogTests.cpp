/*
 * Feeds rides into a log that keeps one entry for each map, course and version, and checks how the
 * totals, days and proof of that entry move. An accepted ride returns the updated entry with the
 * message made from it; a refused one returns nothing and must leave the log as it was. Later
 * tests build logs straight from entries to reach the limits, the merging of two logs, the
 * trimming to a maximum size and the JSON form. Nearly all of them start from logRide, whose
 * defaults make a valid ride, and change one value from there.
 */
#include "RovanCore/Rider/CourseLog.hpp"

#include "RovanCore/Multiplayer/LedgerDay.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace rovancore;

namespace {

// A day number, which LedgerDay::start turns into seconds. Tests step from it as D + 1 or D - 2,
// so its exact value matters little.
constexpr std::int64_t D = 20'430;
const std::string version = "0123456789abcdef";

// Makes a proof that passes the checks: 20,000 for the distance, 2,400 for the duration and a
// samples text of 64 characters. Time and laps are left to the caller.
RideProof proofAt(double at, std::int64_t laps = 2) {
    return RideProof{20'000, 2400, laps, std::string(64, 'a'), at};
}

CourseRide logRide(std::int64_t day, std::int64_t laps = 2, double metres = 20'000, double proofShift = 0,
                   const std::string& course = "crit") {
    // Places the ride 7,200 seconds, or two hours, after the start of its day. A negative
    // proofShift can then move the proof earlier and still stay within the day, as -7150 does in
    // the trimming test.
    const double date = LedgerDay::start(day) + 7200;
    // The proof covers at most two laps and never more than the ride: 3 laps give a proof of 2,
    // and 0 laps give a proof of 0.
    return CourseRide{"harbour", course, version,
                      laps,      metres, proofAt(date + proofShift, std::min<std::int64_t>(laps, 2)),
                      date};
}

} // namespace

TEST(CourseLog, FirstRide) {
    CourseLog log;
    const auto applied = log.apply(logRide(D, 3, 20'000.4));
    ASSERT_TRUE(applied);
    const auto& [entry, message] = *applied;
    // The metres are rounded to a whole number, 20,000.4 becoming 20,000. The proof of a default
    // ride fits as the expected one, because a ride of 3 laps and one of 2 both get a proof of 2
    // laps at the same time.
    EXPECT_EQ(entry, (CourseLog::Entry{"harbour", "crit", version, 1, 3, 20'000, {D}, logRide(D).proof}));
    EXPECT_EQ(message, entry.message());
    // The message comes back without proof of work, which is not part of applying a ride.
    EXPECT_FALSE(message.pow);
    EXPECT_TRUE(message.isPlausible());
    EXPECT_EQ(log.entry("harbour", "crit", version), entry);
    EXPECT_EQ(entry.key(), "harbour:crit:" + version);
}

TEST(CourseLog, RefusedRidesChangeNothing) {
    CourseLog log;
    ASSERT_TRUE(log.apply(logRide(D)));
    // The log already holds a valid entry for this course, so a refusal that had changed the
    // rides, days or metres before giving up would show against this copy.
    const CourseLog before = log;
    auto badProof = logRide(D);
    badProof.proof.distance = -1;
    auto noLapsProof = logRide(D);
    noLapsProof.proof.laps = 0;
    auto badMap = logRide(D);
    badMap.map = "Harbour";
    auto upperVersion = logRide(D);
    upperVersion.version = "0123456789ABCDEF";
    auto farProof = logRide(D);
    farProof.proof.at = LedgerDay::start(D - 2) + 7200; // two days from the ride
    const std::vector<std::pair<const char*, CourseRide>> refused{
        {"no laps", logRide(D, 0)},
        {"negative metres", logRide(D, 2, -1)},
        {"infinite metres", logRide(D, 2, std::numeric_limits<double>::infinity())},
        {"implausible proof", badProof},
        {"proof of no laps", noLapsProof},
        {"bad map", badMap},
        {"bad course", logRide(D, 2, 20'000, 0, "Crit")},
        {"upper-case version", upperVersion},
    };
    // The same log is used for all cases and compared after each one, so a change is blamed on the
    // ride that caused it.
    for (const auto& [why, r] : refused) {
        EXPECT_FALSE(log.apply(r)) << why;
        EXPECT_EQ(log, before) << why;
    }
    // A first ride whose proof lies two days from it makes an implausible message.
    CourseLog fresh;
    // An empty log is needed here. One that already holds a later proof for the course keeps that
    // proof, so the old one would never reach the message.
    EXPECT_FALSE(fresh.apply(farProof));
    EXPECT_TRUE(fresh.entries().empty());
}

TEST(CourseLog, MetresDaysAndProof) {
    CourseLog log;
    // One ride adds at most 10,000,000 metres, so 12,345,678.9 is cut down to that and not
    // refused.
    EXPECT_EQ(log.apply(logRide(D, 2, 12'345'678.9))->first.metres, 10'000'000);
    // 2.5 rounds up to 3, giving 10,000,000 + 3. Rounding halves to the even number would give 2
    // and fail here.
    EXPECT_EQ(log.apply(logRide(D, 2, 2.5))->first.metres, 10'000'003);
    EXPECT_EQ(log.entry("harbour", "crit", version)->days, std::vector<std::int64_t>{D}) << "one day, twice";

    CourseLog many;
    // Fifteen rides on fifteen days, one more than an entry keeps.
    for (std::int64_t d = D; d < D + 15; ++d)
        ASSERT_TRUE(many.apply(logRide(d)));
    const auto days = many.entry("harbour", "crit", version)->days;
    // The newest 14 days stay, newest first. Days D to D + 14 were ridden, so D drops off and D +
    // 1 becomes the last.
    ASSERT_EQ(days.size(), 14u);
    EXPECT_EQ(days.front(), D + 14);
    EXPECT_EQ(days.back(), D + 1);

    // An earlier ride proved earlier counts but leaves the proof.
    const RideProof latest = many.entry("harbour", "crit", version)->proof;
    const auto earlier = many.apply(logRide(D + 3));
    ASSERT_TRUE(earlier);
    EXPECT_EQ(earlier->first.proof, latest);
    // The ride count is separate from the list of days: 15 rides plus this one make 16, though 14
    // days are kept and D + 3 was already among them.
    EXPECT_EQ(earlier->first.rides, 16);
}

TEST(CourseLog, LimitsAndOverflow) {
    // Builds an entry with chosen totals directly, as reaching these numbers by applying rides
    // would take far too long.
    const auto entryWith = [](std::int64_t rides, std::int64_t laps, std::int64_t metres) {
        return CourseLog::Entry{"harbour", "crit", version, rides, laps, metres, {D}, logRide(D).proof};
    };
    // Each case passes one limit with one default ride of 2 laps and 20,000 metres: 100,000 + 1
    // rides, 9,999,999 + 2 laps, then 999,999,999 + 20,000 metres.
    EXPECT_FALSE(CourseLog({entryWith(100'000, 200'000, 0)}).apply(logRide(D))) << "rides 100,001";
    EXPECT_FALSE(CourseLog({entryWith(10, 9'999'999, 0)}).apply(logRide(D))) << "laps past the cap";
    EXPECT_FALSE(CourseLog({entryWith(10, 20, 999'999'999)}).apply(logRide(D))) << "metres past the cap";
    const std::int64_t top = std::numeric_limits<std::int64_t>::max();
    // Adding even 1 to these totals would overflow a signed 64-bit number, which is undefined
    // behaviour in C++. The ride must be refused without such an addition, and the entry must stay
    // unchanged.
    CourseLog stored({entryWith(top, top, top)});
    const CourseLog before = stored;
    EXPECT_FALSE(stored.apply(logRide(D)));
    EXPECT_EQ(stored, before);
}

TEST(CourseLog, Merge) {
    CourseLog log;
    for (std::int64_t d = D; d < D + 3; ++d)
        log.apply(logRide(d));
    // Merging a log with itself changes nothing: the totals of one entry seen twice are not added
    // up. The same log can therefore be merged again without counting rides double.
    EXPECT_EQ(log.merged(log), log);

    // Laps and metres follow from the rides, at 2 and 100 for each, so the expected totals are
    // easy to work out.
    const auto entry = [](std::int64_t rides, std::vector<std::int64_t> days, double at,
                          std::string samples) {
        return CourseLog::Entry{
            "harbour", "crit",      version,         rides,
            rides * 2, rides * 100, std::move(days), RideProof{20'000, 2400, 2, std::move(samples), at}};
    };
    const CourseLog three({entry(3, {D + 2, D}, 100, std::string(64, 'a'))});
    const CourseLog five({entry(5, {D + 3, D + 1}, 100, std::string(64, 'b'))});
    const auto m = three.merged(five).entry("harbour", "crit", version);
    // Takes the larger count and not the sum: 3 and 5 rides give 5, which also covers the 4 merged
    // days. Laps follow the same way, with 6 and 10 giving 10.
    EXPECT_EQ(m->rides, 5);
    EXPECT_EQ(m->days, (std::vector<std::int64_t>{D + 3, D + 2, D + 1, D}));
    EXPECT_EQ(m->laps, 10);
    EXPECT_EQ(m->proof.samples, std::string(64, 'b')) << "equal times: the greater samples text";
    const CourseLog two({entry(2, {D + 3, D + 1}, 50, std::string(64, 'c'))});
    const auto n = three.merged(two).entry("harbour", "crit", version);
    // The counts are 3 and 2, but the two lists share no day and join into 4. At least one ride
    // was made on each day, so the count rises to 4.
    EXPECT_EQ(n->rides, 4) << "the merged days";
    // The larger of 6 and 4. Unlike the rides, the laps are not raised to match the merged days.
    EXPECT_EQ(n->laps, 6);
    EXPECT_EQ(n->proof.samples, std::string(64, 'a')) << "the later proof";
}

TEST(CourseLog, TrimKeepingTotalsAndMessages) {
    std::vector<CourseLog::Entry> entries;
    // Fills the log to its limit with proofs one second apart. Entry c0 has the earliest, 100
    // seconds into the day, so the order in which entries must go is known.
    for (std::size_t i = 0; i < CourseLog::maxEntries; ++i)
        entries.push_back(CourseLog::Entry{"harbour",
                                           "c" + std::to_string(i),
                                           version,
                                           1,
                                           2,
                                           3,
                                           {D},
                                           proofAt(LedgerDay::start(D) + 100 + static_cast<double>(i))});
    CourseLog full(entries);
    ASSERT_EQ(full.entries().size(), CourseLog::maxEntries);

    // A new course proved later pushes out the earliest proved entry.
    CourseLog later = full;
    // This proof lies 7,200 seconds into the day, later than any in the full log, so the new
    // course stays and c0 makes room.
    const auto kept = later.apply(logRide(D, 2, 100, 0, "new-course"));
    ASSERT_TRUE(kept);
    EXPECT_EQ(later.entries().size(), CourseLog::maxEntries);
    EXPECT_FALSE(later.entry("harbour", "c0", version));
    EXPECT_TRUE(later.entry("harbour", "new-course", version));
    // One proved earliest of all is itself the one to go, but still given back.
    CourseLog earliest = full;
    // The shift puts the proof at 7,200 - 7,150 = 50 seconds into the day, before the 100 of c0.
    // The ride is still accepted and its entry returned, though trimming removes that entry from
    // the log.
    const auto gone = earliest.apply(logRide(D, 2, 100, -7150, "new-course"));
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->first.course, "new-course");
    EXPECT_FALSE(earliest.entry("harbour", "new-course", version));
    EXPECT_TRUE(earliest.entry("harbour", "c0", version));

    EXPECT_TRUE(full.keeping(0).entries().empty());
    EXPECT_EQ(full.keeping(5000), full);
    // Keeps the entries with the latest proofs, here the last two made, c1999 and c1998.
    const auto two = full.keeping(2);
    EXPECT_TRUE(two.entry("harbour", "c1999", version));
    EXPECT_TRUE(two.entry("harbour", "c1998", version));

    CourseLog versions(
        {CourseLog::Entry{"harbour", "crit", version, 1, 2, 3, {D}, logRide(D).proof},
         CourseLog::Entry{"harbour", "crit", "fedcba9876543210", 4, 5, 6, {D}, logRide(D).proof}});
    // Totals add up the versions of one course: 1 + 4 rides, 2 + 5 laps and 3 + 6 metres.
    EXPECT_EQ(versions.totals("harbour", "crit"), (CourseLog::Totals{5, 7, 9}));
    // A course that was never ridden gives zero totals, not a failure.
    EXPECT_EQ(versions.totals("harbour", "nowhere"), CourseLog::Totals{});
    EXPECT_TRUE(CourseLog().messages().empty());
    ASSERT_EQ(versions.messages().size(), 2u);
    EXPECT_EQ(versions.messages()[1].version, "fedcba9876543210");
}

TEST(CourseLog, JSON) {
    CourseLog log;
    log.apply(logRide(D));
    const auto text = log.toJSON().compactString();
    // Goes through text and back, so the proof's time and distance must survive being written and
    // read for the logs to be equal.
    EXPECT_EQ(CourseLog::fromJSON(JSONValue::parse(text)), log);
    EXPECT_EQ(std::hash<CourseLog>{}(CourseLog::fromJSON(JSONValue::parse(text))),
              std::hash<CourseLog>{}(log));
    // Searching backwards from position 0 can match at the very start and nowhere else, which
    // makes this a test for a prefix.
    EXPECT_EQ(text.rfind(R"({"entries":{"harbour:crit:0123456789abcdef":{)", 0), 0u);
    // Keys are taken as stored; a missing member fails.
    const auto odd = CourseLog::fromJSON(JSONValue::parse(
        R"({"entries":{"any":{"map":"m","course":"c","version":"v","rides":1,"laps":1,"metres":1,"days":[],)"
        R"("proof":{"distance":1,"duration":1,"laps":1,"samples":"","at":0}}}})"));
    // The key is not rebuilt from the members, which would give "m:c:v".
    EXPECT_EQ(odd.entries().begin()->first, "any");
    EXPECT_THROW(CourseLog::fromJSON(JSONValue::parse(R"({"entries":{"k":{"map":"m"}}})")), JSONError);
    EXPECT_THROW(CourseLog::fromJSON(JSONValue::parse(R"({})")), JSONError);
}
