// Week summaries: Monday starts, the edges of a week, a week so far, the current week, recent
// weeks, and the week that holds a 25-hour day.
#include "RovanCore/Support/LocalCalendar.hpp"
#include "RovanCore/Training/FitnessModel.hpp"
#include "RovanCore/Training/WeekSummary.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace rovancore;

namespace {

// Friday 18 December 2026, 12:00 in Berlin; its week starts on Monday 14 December.
constexpr double now = 1'797'591'600;
constexpr double daySeconds = 86'400;
constexpr double monday = 1'797'202'800;

const std::shared_ptr<const LocalCalendar>& berlin() {
    static const auto calendar = LocalCalendar::inZone("Europe/Berlin");
    return calendar;
}

TrainingRide ride(double date, double tss, std::int64_t minutes = 60, bool race = false) {
    TrainingRide r;
    r.date = date;
    r.tss = tss;
    r.minutes = minutes;
    r.isRace = race;
    r.distance = 30;
    return r;
}

FitnessModel model(std::vector<TrainingRide> rides) {
    return FitnessModel(std::move(rides), 250, FTPHistory(), now, berlin());
}

} // namespace

TEST(WeekSummary, WeekStartsOnMonday) {
    EXPECT_EQ(WeekSummary::weekStart(now, *berlin()), monday);
    EXPECT_EQ(WeekSummary::weekStart(monday, *berlin()), monday);
    EXPECT_EQ(WeekSummary::weekStart(monday - 1, *berlin()), monday - 7 * daySeconds);     // Sunday 23:59:59
    EXPECT_EQ(WeekSummary::weekStart(monday + 6 * daySeconds + 3'600, *berlin()), monday); // a Sunday
    // Monday 19 October 2026: its week holds the 25-hour Sunday of the autumn change.
    const double october = 1'792'360'800;
    const WeekSummary autumn = WeekSummary::week(october + 3 * daySeconds, model({}));
    EXPECT_EQ(autumn.start, october);
    EXPECT_EQ(autumn.end - autumn.start, 604'800 + 3'600);
}

TEST(WeekSummary, RidesOfAWeek) {
    const std::vector rides{
        ride(monday - 7 * daySeconds, 40),             // the week before
        ride(monday, 50, 90, true),                    // exactly the start
        ride(monday + 2 * daySeconds + 3'600, 30, 45), // Wednesday
        ride(monday + 2 * daySeconds + 7'200, 20, 30), // Wednesday again
        ride(monday + 3 * daySeconds + 60, 70),        // Thursday
        ride(monday + 7 * daySeconds, 999),            // exactly the end: next week's
    };
    const FitnessModel m(rides, 250, FTPHistory(), monday + 14 * daySeconds, berlin());
    const WeekSummary week = WeekSummary::week(monday + daySeconds, m);
    EXPECT_EQ(week.start, monday);
    EXPECT_EQ(week.end, monday + 7 * daySeconds);
    EXPECT_EQ(week.rides, 4);
    EXPECT_EQ(week.races, 1);
    EXPECT_EQ(week.minutes, 90 + 45 + 30 + 60);
    EXPECT_EQ(week.tss, 170);
    EXPECT_EQ(week.distance, 120);
    EXPECT_EQ(week.daysRidden, 3); // two rides on Wednesday
    EXPECT_FALSE(week.isCurrent);
    // A past week takes its after-figures at its Sunday, its before-figure at the Sunday before.
    EXPECT_EQ(week.fitnessAfter, m.day(monday + 6 * daySeconds).fitness);
    EXPECT_EQ(week.fatigueAfter, m.day(monday + 6 * daySeconds).fatigue);
    EXPECT_EQ(week.fitnessBefore, m.day(monday - daySeconds).fitness);
    EXPECT_EQ(week.fitnessChange(), week.fitnessAfter - week.fitnessBefore);
    EXPECT_EQ(week.formAfter(), week.fitnessAfter - week.fatigueAfter);

    // Through Wednesday: Thursday's ride is cut off, the figures are Wednesday's.
    const double wednesday = monday + 2 * daySeconds + 36'000;
    const WeekSummary soFar = WeekSummary::week(monday, m, wednesday);
    EXPECT_EQ(soFar.rides, 3);
    EXPECT_EQ(soFar.fitnessAfter, m.day(wednesday).fitness);

    // The current week counts up to now and takes its figures at now.
    const FitnessModel current(rides, 250, FTPHistory(), monday + 2 * daySeconds + 5'000, berlin());
    const WeekSummary thisWeek = WeekSummary::week(monday, current);
    EXPECT_TRUE(thisWeek.isCurrent);
    EXPECT_EQ(thisWeek.rides, 2); // the second Wednesday ride is later than now
    EXPECT_EQ(thisWeek.fitnessAfter, current.today().fitness);

    WeekSummary ninety;
    ninety.minutes = 90;
    EXPECT_EQ(ninety.hours(), 1.5);
}

TEST(WeekSummary, RecentWeeks) {
    const FitnessModel m = model({ride(now - 20 * daySeconds, 100), ride(now, 50)});
    EXPECT_TRUE(WeekSummary::recent(0, m).empty());
    EXPECT_TRUE(WeekSummary::recent(-3, m).empty());
    const auto weeks = WeekSummary::recent(4, m);
    ASSERT_EQ(weeks.size(), 4u);
    EXPECT_TRUE(weeks[0].isCurrent);
    EXPECT_EQ(weeks[0].start, monday);
    for (std::size_t i = 1; i < weeks.size(); ++i) {
        EXPECT_EQ(weeks[i].end, weeks[i - 1].start);
        EXPECT_FALSE(weeks[i].isCurrent);
    }
    EXPECT_EQ(weeks[0].tss, 50);
    EXPECT_EQ(weeks[3].tss, 100); // Saturday 28 November, three weeks before this one
}
