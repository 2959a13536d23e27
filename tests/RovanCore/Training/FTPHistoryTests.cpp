// The threshold history (rebuilding it from rides, the threshold on a date, merging hand edits, the
// stored change) and the estimates that propose a rise: the detector, the 20-minute test and the
// suggestion.
#include "RovanCore/Rider/IntervalScore.hpp"
#include "RovanCore/Training/FTPDetector.hpp"
#include "RovanCore/Training/FTPHistory.hpp"
#include "RovanCore/Training/FTPSuggestion.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace rovancore;

namespace {

constexpr double oneDay = 86'400;
constexpr double d1 = 1'760'000'000;
// The three dates rise a week apart. The cases below rely on d1 + oneDay falling before d2 and d2
// + oneDay before d3.
constexpr double d2 = d1 + 7 * oneDay;
constexpr double d3 = d1 + 14 * oneDay;

using Changes = std::vector<FTPChange>;

// The ramp estimate stays empty unless given, as for a ride that measured none.
FTPRideFact fact(double date, double ftp, std::optional<double> ramp = std::nullopt) {
    return {date, ftp, ramp};
}

} // namespace

// Each case merges hand-set changes with ride facts and expects one list in date order. A ride
// adds a change when its threshold is half a watt or more away from what the history already
// explains. A hand-set change explains a ride's new threshold only if it is dated after the
// previous ride.
TEST(FTPHistory, RebuiltFromRides) {
    struct Case {
        Changes set;
        std::vector<FTPRideFact> rides;
        Changes expected;
        const char* why;
    };
    // In the ramp cases 281.6 lies within a watt of the earlier estimate of 281, so the change is
    // dated back to the test at d1 but takes the ride's 281.6. 282 is a full watt off and stays a
    // ridden change at d2.
    const Case cases[] = {
        {{},
         {fact(d1, 250), fact(d2, 250), fact(d3, 260)},
         {{d1, 250, FTPSource::ridden}, {d3, 260, FTPSource::ridden}},
         "250, 250, 260"},
        {{{d2 + oneDay, 270, FTPSource::manual}},
         {fact(d1, 250), fact(d2, 250), fact(d3, 270)},
         {{d1, 250, FTPSource::ridden}, {d2 + oneDay, 270, FTPSource::manual}},
         "set after the previous ride"},
        {{{d1 + oneDay, 270, FTPSource::manual}},
         {fact(d1, 250), fact(d2, 250), fact(d3, 270)},
         {{d1, 250, FTPSource::ridden},
          {d1 + oneDay, 270, FTPSource::manual},
          {d2, 250, FTPSource::ridden},
          {d3, 270, FTPSource::ridden}},
         "set before the previous ride"},
        {{}, {fact(d1, 250), fact(d2, 250.4)}, {{d1, 250, FTPSource::ridden}}, "under half a watt"},
        {{},
         {fact(d1, 250), fact(d2, 250.5)},
         {{d1, 250, FTPSource::ridden}, {d2, 250.5, FTPSource::ridden}},
         "half a watt"},
        {{},
         {fact(d1, 250, 281), fact(d2, 281.6)},
         {{d1, 250, FTPSource::ridden}, {d1, 281.6, FTPSource::test}},
         "measured by the earlier ramp test"},
        {{},
         {fact(d1, 250, 281), fact(d2, 282)},
         {{d1, 250, FTPSource::ridden}, {d2, 282, FTPSource::ridden}},
         "a watt off the ramp estimate"},
        {{},
         {fact(d1, 250), fact(d2, 0, 300), fact(d3, 300)},
         {{d1, 250, FTPSource::ridden}, {d3, 300, FTPSource::ridden}},
         "a ride without a threshold counts for nothing, its estimate neither"},
        {{},
         {fact(d1, 250, 250)},
         {{d1, 250, FTPSource::ridden}},
         "its own estimate serves only later rides"},
        {{{d1 - oneDay, 250, FTPSource::ridden}},
         {fact(d1, 250)},
         {{d1 - oneDay, 250, FTPSource::ridden}, {d1, 250, FTPSource::ridden}},
         "stored ridden changes are no reference"},
    };
    for (const Case& c : cases) {
        // The rides' order does not matter: they are sorted by date.
        std::vector<FTPRideFact> reversed(c.rides.rbegin(), c.rides.rend());
        EXPECT_EQ(FTPHistory(c.set, c.rides).changes(), c.expected) << c.why;
        EXPECT_EQ(FTPHistory(c.set, reversed).changes(), c.expected) << c.why;
    }
}

TEST(FTPHistory, QueriesAndHandEdits) {
    // The changes are given out of date order, so the first one is d1's 250 only if the
    // constructor sorts them.
    FTPHistory history(
        Changes{{d2, 260, FTPSource::ridden}, {d1, 250, FTPSource::test}, {d3, 270, FTPSource::ridden}});
    EXPECT_EQ(history.changes().front().watts, 250);
    EXPECT_EQ(history.ftp(d2), 260);
    // A change holds from its own instant on: at d2 the answer is 260, at the next smaller double
    // it is still 250, and before the first change there is none.
    EXPECT_EQ(history.ftp(std::nextafter(d2, 0.0)), 250);
    EXPECT_EQ(history.ftp(d1 - 1), std::nullopt);
    EXPECT_EQ(history.latest()->watts, 270);
    // Both later ridden changes are passed over and the test is returned. A history of ridden
    // changes alone has no last set one.
    EXPECT_EQ(history.lastSet(), (FTPChange{d1, 250, FTPSource::test}));
    EXPECT_EQ(FTPHistory(Changes{{d1, 250, FTPSource::ridden}}).lastSet(), std::nullopt);
    EXPECT_EQ(FTPHistory().latest(), std::nullopt);

    FTPHistory edits(Changes{{d1, 250, FTPSource::manual}});
    // The result is the change that was replaced. The new edit comes 30 s after a manual one,
    // inside the 60 s window, so it takes that one's place instead of joining it.
    EXPECT_EQ(edits.add({d1 + 30, 255, FTPSource::manual}, 60), (FTPChange{d1, 250, FTPSource::manual}));
    EXPECT_EQ(edits.changes(), (Changes{{d1 + 30, 255, FTPSource::manual}}));
    EXPECT_EQ(edits.add({d1 + 60, 258, FTPSource::manual}, 30), std::nullopt); // not less than 30 s
    EXPECT_EQ(edits.changes().size(), 2u);
    FTPHistory afterTest(Changes{{d1, 250, FTPSource::test}});
    // A test is not absorbed by a later edit: it stays in the list although it is one second older
    // and well inside the window.
    EXPECT_EQ(afterTest.add({d1 + 1, 255, FTPSource::manual}, 60), std::nullopt);
    EXPECT_EQ(afterTest.changes().size(), 2u);
    // An edit dated before the last one is added in date order, beside equal dates after them.
    EXPECT_EQ(afterTest.add({d1, 240, FTPSource::manual}, 60), std::nullopt);
    // The edit lands at index 1, after the test of the same date and before the edit at d1 + 1,
    // which it does not replace although they are a second apart.
    EXPECT_EQ(afterTest.changes()[1], (FTPChange{d1, 240, FTPSource::manual}));
}

TEST(FTPHistory, ChangeIdAndStoredForm) {
    // Dates whose milliseconds end in .5 exactly round away from zero on both sides of 1970.
    EXPECT_EQ((FTPChange{1'767'225'600.0625, 250, FTPSource::manual}).id(), "1767225600063");
    EXPECT_EQ((FTPChange{-1'767'225'600.0625, 250, FTPSource::manual}).id(), "-1767225600063");
    // Half a millisecond becomes 1; rounding halves to even would give 0.
    EXPECT_EQ((FTPChange{0.0005, 250, FTPSource::manual}).id(), "1");
    EXPECT_EQ((FTPChange{d1, 250, FTPSource::manual}).id(), "1760000000000");

    const FTPChange change{d1 + 0.25, 262.5, FTPSource::detected};
    const std::string text = change.toJSON().compactString();
    EXPECT_EQ(FTPChange::fromJSON(JSONValue::parse(text)), change);
    // The stored date counts from the start of 2001, not 1970: 1,760,000,000.25 - 978,307,200 =
    // 781,692,800.25. Data already written depends on this offset.
    EXPECT_NE(text.find("\"date\":781692800.25"), std::string::npos) << text;
    // Reading is lenient about an unknown source name, which becomes manual, and about extra keys.
    // A stored date of 0 is the start of 2001.
    EXPECT_EQ(FTPChange::fromJSON(JSONValue::parse(R"({"date":0,"watts":250,"source":"guess","x":1})")),
              (FTPChange{978'307'200, 250, FTPSource::manual}));
    // Missing fields and wrong types throw instead of getting a default. An unknown source name is
    // accepted above, but an absent source or a number in its place is not.
    for (const char* bad : {R"({"date":0,"source":"test"})", R"({"date":"0","watts":250,"source":"test"})",
                            R"({"date":0,"watts":250})", R"({"date":0,"watts":250,"source":1})", "[]"})
        EXPECT_THROW(FTPChange::fromJSON(JSONValue::parse(bad)), MapDecodeError) << bad;
    EXPECT_EQ(FTPSource::fromRaw("ridden"), FTPSource::ridden);
    EXPECT_EQ(FTPSource::fromRaw("guess"), std::nullopt);
    const char* titles[] = {"Ramp test", "Set by hand", "Spotted", "From your rides"};
    // Titles are matched by position, so a reordered or added source needs this list changed as
    // well.
    for (std::size_t i = 0; i < FTPSource::allCases.size(); ++i)
        EXPECT_EQ(FTPSource(FTPSource::allCases[i]).title(), titles[i]);
}

// An hour's best counts in full and a 20-minute best at 95 percent, rounded to whole watts: 268 *
// 0.95 = 254.6, so 255. The cases fit a required rise of 2 percent, rounded up, over the threshold
// or the declined figure: 251 needs 257 (256.02) and 260 needs 266 (265.2).
TEST(FTPDetector, Rises) {
    const double now = d3;
    const auto ride = [](double date, std::map<std::int64_t, double> bests) {
        return RideBests{date, bests, {}};
    };
    struct Case {
        double ftp;
        std::vector<RideBests> rides;
        std::optional<double> since, declined;
        std::optional<double> watts;
        const char* why;
    };
    // The window is open at its start and closed at now: a ride exactly at start is left out, one
    // exactly at now counts. A since date is exclusive too, and it can only shorten the window.
    const double start = now - FTPDetector::window;
    const Case cases[] = {
        {250, {ride(d2, {{1200, 268}})}, {}, {}, 255, "254.6 rounds to 255"},
        {250, {ride(d2, {{1200, 267}})}, {}, {}, {}, "253.65 rounds to 254"},
        {251, {ride(d2, {{3600, 256.4}})}, {}, {}, {}, "256 under 257"},
        {250, {ride(start, {{3600, 300}})}, {}, {}, {}, "at the window's start"},
        {250, {ride(start + 1, {{3600, 300}})}, {}, {}, 300, "just after it"},
        {250, {ride(now, {{3600, 300}})}, {}, {}, 300, "at now"},
        {250, {ride(now + 1, {{3600, 300}})}, {}, {}, {}, "after now"},
        {250, {ride(d1, {{3600, 300}})}, d1, {}, {}, "since narrows"},
        {250, {ride(start + 1, {{3600, 300}})}, start - oneDay, {}, 300, "an earlier since does not widen"},
        {250, {ride(start - 1, {{3600, 300}})}, start - oneDay, {}, {}, "an earlier since does not widen"},
        {250, {ride(d2, {{3600, 263}})}, {}, 260, {}, "263 under 266"},
        {250, {ride(d2, {{3600, 266}})}, {}, 260, 266, "266 beats the declined rise"},
        {250, {ride(d2, {{3600, 0}, {60, 900}}), ride(d2, {})}, {}, {}, {}, "0 W and other lengths"},
    };
    for (const Case& c : cases) {
        const auto rise = FTPDetector::rise(c.ftp, c.rides, c.since, c.declined, now);
        EXPECT_EQ(rise ? std::optional(rise->watts) : std::nullopt, c.watts) << c.why;
    }
    // Equal rounded estimates: the later ride's, whatever the order; on one ride the 20-minute one.
    const std::vector twoRides{ride(d2, {{3600, 280}}), ride(d1, {{1200, 294.9}})};
    EXPECT_EQ(FTPDetector::rise(250, twoRides, {}, {}, now), (FTPRise{280, 3600, 280, d2}));
    const std::vector reversed{twoRides[1], twoRides[0]};
    EXPECT_EQ(FTPDetector::rise(250, reversed, {}, {}, now), (FTPRise{280, 3600, 280, d2}));
    // The rise keeps the raw 294.9 W of the effort beside the rounded estimate of 280.
    EXPECT_EQ(FTPDetector::rise(250, std::vector{ride(d2, {{1200, 294.9}, {3600, 280}})}, {}, {}, now),
              (FTPRise{280, 1200, 294.9, d2}));
}

// The estimate is 95 percent of the average power of the first long enough free interval, and it
// is given only for the 20-minute test. The length limit lies between 1,130 and 1,150 s, so an
// effort cut slightly short still counts.
TEST(FTPTest, TwentyMinuteEffort) {
    const auto interval = [](double seconds, std::optional<double> avg, bool free) {
        IntervalScore s;
        s.seconds = seconds;
        s.avgPower = avg;
        s.free = free;
        return s;
    };
    // The first interval is neither free nor long enough and is passed over; the second gives 300
    // * 0.95 = 285.
    const std::vector intervals{interval(300, 200, false), interval(1'150, 300, true)};
    EXPECT_EQ(FTPTest::estimate("test-20", intervals), 285);
    EXPECT_EQ(FTPTest::effort("test-20", intervals), 300);
    EXPECT_EQ(FTPTest::estimate("ramp-test", intervals), std::nullopt);
    EXPECT_EQ(FTPTest::estimate(std::nullopt, intervals), std::nullopt);
    EXPECT_EQ(FTPTest::estimate("test-20", std::nullopt), std::nullopt);
    EXPECT_EQ(FTPTest::estimate("test-20", std::vector{interval(1'130, 300, true)}), std::nullopt);
    // The first free effort long enough decides; a later one is not tried.
    const std::vector noPower{interval(1'200, std::nullopt, true), interval(1'200, 300, true)};
    EXPECT_EQ(FTPTest::estimate("test-20", noPower), std::nullopt);
    EXPECT_EQ(FTPTest::effort("test-20", noPower), std::nullopt);
    EXPECT_EQ(FTPTest::estimate("test-20", std::vector{interval(1'200, -5, true)}), std::nullopt);
    // The effort reports the average as recorded, even a negative one, while the estimate refuses
    // it.
    EXPECT_EQ(FTPTest::effort("test-20", std::vector{interval(1'200, -5, true)}), -5);
}

TEST(FTPSuggestion, FromBests) {
    // The arguments are the threshold, the best 20 minutes and the best hour. 280 * 0.95 = 266
    // beats the hour's 262, and the text names the raw 280 W, not the 266.
    EXPECT_EQ(FTPSuggestion::from(250, 280, 262), (FTPSuggestion{266, "your best 20 minutes (280 W)"}));
    // 266 is above 262 but too small a rise to suggest.
    EXPECT_EQ(FTPSuggestion::from(262, 280, 262), std::nullopt);
    // On a tie at 266 the 20-minute best is the one named.
    EXPECT_EQ(FTPSuggestion::from(250, 280, 266), (FTPSuggestion{266, "your best 20 minutes (280 W)"}));
    EXPECT_EQ(FTPSuggestion::from(250, 280, 270.5), (FTPSuggestion{271, "your best hour (271 W)"}));
    EXPECT_EQ(FTPSuggestion::from(250, std::nullopt, 0), std::nullopt);
    // 290.5 * 0.95 = 275.975 gives 276, while the text rounds the effort itself up to 291.
    EXPECT_EQ(FTPSuggestion::from(250, 290.5, std::nullopt),
              (FTPSuggestion{276, "your best 20 minutes (291 W)"}));
}

// A date or threshold that is no finite number is written as never set (0).
TEST(FTPChange, FiguresThatAreNoNumberAreStoredAsZero) {
    // JSON has no number for NaN or an infinity, so writing one unchanged could not give a
    // document that reads back.
    for (const double odd : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        const FTPChange change{odd, odd, FTPSource::manual};
        std::string text;
        ASSERT_NO_THROW(text = change.toJSON().compactString()) << odd;
        // The change reads back with date 0 in seconds since 1970. As stored dates count from
        // 2001, the written date is -978,307,200 and not 0.
        EXPECT_EQ(FTPChange::fromJSON(JSONValue::parse(text)), (FTPChange{0, 0, FTPSource::manual})) << text;
    }
}
