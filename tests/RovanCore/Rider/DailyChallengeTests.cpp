/*
 * Pins the challenge for a date from end to end: a calendar turns a moment into year, month and
 * day, these give a seed, the seed gives two draws, and the draws pick the goal with its title and
 * symbol. Known days, a separate Python model and several time zones and locales check that the
 * same local date gives the same challenge. The rest covers how goals compare and hash, and the
 * table of power-ups with their raw names and JSON form. The draws depend on the size and order of
 * the roster, so changing the riders changes the expected results.
 */
#include "RovanCore/Rider/BotProfile.hpp"
#include "RovanCore/Rider/DailyChallenge.hpp"
#include "RovanCore/Support/LocalCalendar.hpp"
#include "tests/Common/Subprocess.hpp"
#include "tests/RovanCore/Support/FailingCalendar.hpp"

#include <gtest/gtest.h>

#include <unicode/calendar.h>
#include <unicode/locid.h>

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <unordered_set>

using namespace rovancore;
using Goal = DailyChallenge::Goal;

namespace {

// 2025-12-31 12:00 UTC: already 1 January 2026 at UTC+14, still 31 December at UTC-8.
constexpr double newYearsEveNoon = 1767182400;

// Fails the running test with the zone's name when no calendar can be made for it, then still
// returns the empty pointer. A caller that wants to stop there has to check it.
std::shared_ptr<const LocalCalendar> zone(std::string_view id) {
    auto calendar = LocalCalendar::inZone(id);
    EXPECT_TRUE(calendar) << id;
    return calendar;
}

} // namespace

// The three days whose draws are known, with the built-in roster of twelve.
TEST(DailyChallenge, KnownDays) {
    ASSERT_EQ(BotProfile::roster().size(), 12U);
    // The date is packed into one number and multiplied by 7919: 2025 * 10000 + 3 * 100 + 7 =
    // 20250307, and 20250307 * 7919 = 160362181133.
    EXPECT_EQ(DailyChallenge::seed(2025, 3, 7), 160362181133U);
    struct Day {
        std::int64_t year, month, day;
        // The rival comes first and the candidate second. Both are drawn even when the goal needs
        // no rival, as with {0, 4}, which gives the climb.
        DailyChallenge::Draws draws;
        const char* title;
        Goal goal;
        const char* symbol;
    };
    const Day days[] = {
        {2025, 3, 7, {0, 4}, "Climb 400 m", Goal::ascent(400), "mountain.2.fill"},
        {2025, 12, 31, {2, 9}, "Ride on Mars", Goal(Goal::Case::mars), "circle.hexagonpath.fill"},
        {2026,
         1,
         1,
         {3, 8},
         "Three stars on an interval session",
         Goal(Goal::Case::perfectIntervals),
         "star.fill"},
    };
    for (const Day& d : days) {
        SCOPED_TRACE(d.title);
        EXPECT_EQ(DailyChallenge::draws(DailyChallenge::seed(d.year, d.month, d.day), 12), d.draws);
        EXPECT_EQ(DailyChallenge::onDay(d.year, d.month, d.day), (DailyChallenge{d.goal, d.title, d.symbol}));
    }
    const auto utc = zone("UTC");
    // Midnight UTC at the start of 2026, the first second of the new day. Month and day carry no
    // leading zeros in the key.
    EXPECT_EQ(DailyChallenge::dayKey(1767225600, *utc), "2026-1-1");
    EXPECT_EQ(DailyChallenge::today(1767225600, *utc).title, "Three stars on an interval session");
    EXPECT_EQ(DailyChallenge::xp, 250);
}

// Every day of 2025 to 2030 against an independent model of the generator and its bounded draws;
// the day's key and challenge come from the calendar at noon UTC.
TEST(DailyChallenge, DrawsAgainstTheModel) {
    // Python runs the model, so without it the test is skipped and not failed.
    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "needs /usr/bin/python3";
    const auto model = rovantest::runWithInput(rovantest::python + " " + rovantest::sourceDir() +
                                                   "/tests/RovanCore/Rider/daily_draws.py 2025 2030 12",
                                               "");
    ASSERT_TRUE(model);
    const auto roster = BotProfile::roster();
    const auto utc = zone("UTC");
    std::istringstream lines(*model);
    std::int64_t year, month, day;
    std::uint64_t rival, candidate;
    int days = 0, mismatches = 0;
    bool rivalSeen = false;
    double noon = 1735732800; // 2025-01-01 12:00 UTC
    // Reading stops at the end or at the first line that does not parse. Short or empty output
    // would pass this loop quietly, which is why the days are counted and checked after it.
    while (lines >> year >> month >> day >> rival >> candidate) {
        const auto ours = DailyChallenge::draws(DailyChallenge::seed(year, month, day), roster.size());
        const std::string key =
            std::to_string(year) + "-" + std::to_string(month) + "-" + std::to_string(day);
        const DailyChallenge challenge = DailyChallenge::today(noon, *utc);
        // Compares three things for the day: the draws with the model, the key with the model's
        // date, and the challenge found from the moment with the one found from the date.
        if (ours != DailyChallenge::Draws{rival, candidate} || DailyChallenge::dayKey(noon, *utc) != key ||
            challenge != DailyChallenge::onDay(year, month, day)) {
            // Reports the first five mismatches at most, to keep the output readable, but goes on
            // counting. The check for zero at the end still sees them all.
            if (++mismatches <= 5) ADD_FAILURE() << key << ": model " << rival << " " << candidate;
        }
        // The candidate's case follows the table (rain is never one), and the rival fills index 2.
        const auto kind = static_cast<std::uint64_t>(challenge.goal.kind());
        // Candidates from 8 up are shifted by one to step over rain, which is kind 8: candidate 7
        // stays 7, 8 becomes 9 and 9 becomes 10, which is Mars. The count rises just when the
        // kinds differ, because && stops early otherwise.
        if (kind != (candidate < 8 ? candidate : candidate + 1) && ++mismatches <= 5) ADD_FAILURE() << key;
        if (candidate == 2) {
            rivalSeen = true;
            EXPECT_EQ(challenge.goal, Goal::beat(roster[rival].id)) << key;
            EXPECT_EQ(challenge.title, "Beat " + roster[rival].shortName) << key;
            EXPECT_EQ(challenge.symbol, "flag.checkered");
        }
        ++days;
        // Steps a full day at a time. UTC has no clock changes, so this stays at noon, far from
        // either midnight.
        noon += 86400;
    }
    // Six years of 365 days plus 29 February 2028 make 2,191.
    EXPECT_EQ(days, 2191);
    EXPECT_EQ(mismatches, 0);
    // Shows that the rival branch above ran at least once, as its checks would otherwise prove
    // nothing.
    EXPECT_TRUE(rivalSeen);
}

// One moment seen from both sides of the date line gives both days' challenges, on the dates
// python's zoneinfo gives; two moments of one local day give one.
TEST(DailyChallenge, TimeZones) {
    const auto kiritimati = zone("Pacific/Kiritimati");
    const auto losAngeles = zone("America/Los_Angeles");
    ASSERT_TRUE(kiritimati && losAngeles);
    // The expected dates are written out so that the test also runs without Python. Where Python
    // is present, its answers replace them.
    std::string east = "2026-1-1", west = "2025-12-31";
    if (rovantest::hasProgram(rovantest::python)) {
        const auto dates = rovantest::runWithInput(
            rovantest::python + " " + rovantest::sourceDir() + "/tests/RovanCore/Rider/zone_dates.py",
            "Pacific/Kiritimati 1767182400\nAmerica/Los_Angeles 1767182400\n");
        ASSERT_TRUE(dates);
        // The script's answers are read in the order the zones were sent, so east must come before
        // west in both places.
        std::istringstream(*dates) >> east >> west;
    }
    EXPECT_EQ(DailyChallenge::dayKey(newYearsEveNoon, *kiritimati), east);
    EXPECT_EQ(DailyChallenge::dayKey(newYearsEveNoon, *losAngeles), west);
    EXPECT_NE(east, west);
    EXPECT_EQ(DailyChallenge::today(newYearsEveNoon, *kiritimati), DailyChallenge::onDay(2026, 1, 1));
    EXPECT_EQ(DailyChallenge::today(newYearsEveNoon, *losAngeles), DailyChallenge::onDay(2025, 12, 31));
    // 00:30 and 23:30 of 31 December in Los Angeles (UTC-8).
    EXPECT_EQ(DailyChallenge::today(1767169800, *losAngeles), DailyChallenge::today(1767252600, *losAngeles));
    // In UTC this moment is already 07:30 on 1 January, so the key shows that the calendar's zone
    // decides the date. One hour later the day changes in Los Angeles too.
    EXPECT_EQ(DailyChallenge::dayKey(1767252600, *losAngeles), "2025-12-31");
    EXPECT_EQ(DailyChallenge::dayKey(1767252600 + 3600, *losAngeles), "2026-1-1");
}

// A locale whose calendar counts Buddhist years changes nothing: the date is always Gregorian.
TEST(DailyChallenge, BuddhistCalendarLocale) {
    const auto utc = zone("UTC");
    const DailyChallenge before = DailyChallenge::today(newYearsEveNoon, *utc);
    // The default locale belongs to the whole process, so it is saved here and put back at the end
    // for the tests that follow.
    const icu::Locale previous = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("th_TH"), status);
    ASSERT_TRUE(U_SUCCESS(status));
    // The premise: this locale's own calendar is Buddhist, 2568 for 2025.
    std::unique_ptr<icu::Calendar> local(icu::Calendar::createInstance(status));
    ASSERT_TRUE(U_SUCCESS(status) && local);
    EXPECT_STREQ(local->getType(), "buddhist");
    // ICU counts time in milliseconds, while the rest of this code uses seconds.
    local->setTime(newYearsEveNoon * 1000.0, status);
    EXPECT_EQ(local->get(UCAL_YEAR, status), 2568);
    // A calendar made after the change is tested next to the one made before it, as the locale
    // could have its effect either when a calendar is made or when it is used.
    const auto utcAfter = zone("UTC");
    EXPECT_EQ(DailyChallenge::today(newYearsEveNoon, *utcAfter), before);
    EXPECT_EQ(DailyChallenge::today(newYearsEveNoon, *utc), before);
    EXPECT_EQ(DailyChallenge::dayKey(newYearsEveNoon, *utcAfter), "2025-12-31");
    icu::Locale::setDefault(previous, status);
}

TEST(DailyChallenge, NoDateCountsAsZero) {
    const rovantest::FailingCalendar none;
    // A calendar that cannot give a date counts as year, month and day 0. The result is still a
    // fixed challenge, the one for 0-0-0, and not an error.
    EXPECT_EQ(DailyChallenge::dayKey(0, none), "0-0-0");
    EXPECT_EQ(DailyChallenge::today(0, none), DailyChallenge::onDay(0, 0, 0));
    EXPECT_EQ(DailyChallenge::seed(0, 0, 0), 0U);
    // Far dates wrap as unsigned numbers rather than overflow.
    EXPECT_EQ(DailyChallenge::seed(-1, 0, 0), std::uint64_t(-10000) * 7919);
}

TEST(DailyChallenge, GoalEqualityAndHash) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Goals compare their numbers as doubles, and NaN is unequal to itself, so a goal holding NaN
    // does not even equal its own copy.
    EXPECT_NE(Goal::distance(nan), Goal::distance(nan));
    EXPECT_EQ(Goal::distance(20000), Goal::distance(20000));
    // The same number under another kind is a different goal.
    EXPECT_NE(Goal::distance(400), Goal::ascent(400));
    EXPECT_EQ(Goal::beat("nell"), Goal::beat("nell"));
    EXPECT_NE(Goal::beat("nell"), Goal::beat("Nell"));
    EXPECT_EQ(Goal(Goal::Case::rain), Goal(Goal::Case::rain));
    EXPECT_NE(Goal(Goal::Case::win), Goal(Goal::Case::podium));
    // 0.0 and -0.0 compare equal though their bits differ. Equal goals must hash alike, or a hash
    // set could hold both, so the hash cannot be taken from the raw bits alone.
    EXPECT_EQ(Goal::distance(0.0).hash(), Goal::distance(-0.0).hash());
    EXPECT_EQ(*Goal::beat("nell").riderID(), "nell");
    EXPECT_EQ(Goal::ascent(400).metres(), 400);
    EXPECT_EQ(Goal(Goal::Case::night).metres(), std::nullopt);
    std::unordered_set<std::size_t> hashes;
    // Walks the kinds by number from 0 to Mars, which has to stay last for the loop to reach them
    // all. Eleven different hashes show that the kind takes part in the hash.
    for (int k = 0; k <= static_cast<int>(Goal::Case::mars); ++k)
        hashes.insert(Goal(static_cast<Goal::Case>(k)).hash());
    EXPECT_EQ(hashes.size(), 11U);
}

TEST(PowerUp, Catalogue) {
    struct Row {
        PowerUp powerUp;
        const char* raw;
        const char* title;
        const char* blurb;
        const char* symbol;
        std::uint32_t colour;
        // The length also appears in the blurb's text, "for 30 s" or "for 15 s", so a change to
        // one needs a change to the other.
        double seconds;
    };
    const Row rows[] = {
        {PowerUp::feather, "feather", "Featherweight", "15 kg lighter for 30 s: fly up the climb",
         "leaf.fill", 0x3DFF9A, 30},
        {PowerUp::aero, "aero", "Aero Tuck", "25% less drag for 30 s", "wind", 0x22E4FF, 30},
        {PowerUp::slipstream, "slipstream", "Slipstream", "Double draft for 30 s", "arrow.right.to.line",
         0x8B5CFF, 30},
        {PowerUp::nitro, "nitro", "Nitro", "12% more virtual power for 15 s", "flame.fill", 0xFF8A3D, 15},
    };
    // Stops before the loop, which uses one index for both lists. The rows must also follow the
    // order of allPowerUps.
    ASSERT_EQ(std::size(rows), allPowerUps.size());
    for (std::size_t i = 0; i < allPowerUps.size(); ++i) {
        const Row& row = rows[i];
        EXPECT_EQ(allPowerUps[i], row.powerUp);
        EXPECT_EQ(toRaw(row.powerUp), row.raw);
        EXPECT_EQ(powerUpFromRaw(row.raw), row.powerUp);
        EXPECT_EQ(title(row.powerUp), row.title);
        EXPECT_EQ(blurb(row.powerUp), row.blurb);
        EXPECT_EQ(symbol(row.powerUp), row.symbol);
        EXPECT_EQ(colorHex(row.powerUp), row.colour);
        EXPECT_EQ(duration(row.powerUp), row.seconds);
        // In JSON a power-up is its raw name as a plain string, so renaming one would make stored
        // values unreadable.
        EXPECT_EQ(toJSON(row.powerUp).compactString(), "\"" + std::string(row.raw) + "\"");
        EXPECT_EQ(powerUpFromJSON(JSONValue(row.raw)), row.powerUp);
    }
    EXPECT_EQ(powerUpFromRaw("Nitro"), std::nullopt);
    EXPECT_EQ(powerUpFromRaw(""), std::nullopt);
    // Nothing is trimmed: a space at the end is enough to refuse a name.
    EXPECT_EQ(powerUpFromRaw("nitro "), std::nullopt);
    // Covers a string with the wrong case, a number, null, and an array around a valid name.
    // Unlike reading a raw name, which returns no value, reading from JSON throws.
    for (const JSONValue& bad :
         {JSONValue("Nitro"), JSONValue(3), JSONValue(), JSONValue::makeArray({"nitro"})})
        EXPECT_THROW(powerUpFromJSON(bad, "boost"), MapDecodeError) << bad.compactString();
}
