// The daily fitness model: the worked examples, settling, days ahead and behind, the ten-year
// bound, the form bands, the calendar that cannot form a date, days far ahead, and python3's day
// loop over three years of random rides in Berlin (series, mornings and weeks).
#include "RovanCore/Support/LocalCalendar.hpp"
#include "RovanCore/Training/FitnessModel.hpp"
#include "RovanCore/Training/WeekSummary.hpp"
#include "tests/Common/PythonJSON.hpp"
#include "tests/RovanCore/Support/FailingCalendar.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <random>
#include <vector>

using namespace rovancore;

namespace {

// Friday 18 December 2026, 12:00 in Berlin, and the start of that day.
constexpr double fitnessNow = 1'797'591'600;
// 43,200 s before fitnessNow. It is written out, not asked of the calendar, so the expected dates
// do not depend on the code under test.
constexpr double today = 1'797'548'400;
constexpr double daySeconds = 86'400;

// Built once on first use and then shared by the models through the pointer.
const std::shared_ptr<const LocalCalendar>& berlin() {
    static const auto calendar = LocalCalendar::inZone("Europe/Berlin");
    return calendar;
}

// Fields other than the date and the stress keep their defaults, so tests that need minutes,
// distance or a race set them afterwards.
TrainingRide ride(double date, double tss) {
    TrainingRide r;
    r.date = date;
    r.tss = tss;
    return r;
}

// The threshold of 250 and the empty history are fillers for tests that look only at stress and
// dates.
FitnessModel model(std::vector<TrainingRide> rides,
                   std::shared_ptr<const LocalCalendar> calendar = berlin()) {
    return FitnessModel(std::move(rides), 250, FTPHistory(), fitnessNow, std::move(calendar));
}

} // namespace

// A model whose only ride is still to come must behave like one with no rides: no days, zeros for
// a day that is asked for, and empty results, not zeros, for fitness, fatigue and form.
TEST(FitnessModel, WithoutRides) {
    for (const auto& rides : {std::vector<TrainingRide>{}, std::vector{ride(fitnessNow + 1, 100)}}) {
        const FitnessModel m = model(rides);
        EXPECT_TRUE(m.days().empty());
        EXPECT_EQ(m.day(fitnessNow - 3 * daySeconds), (FitnessDay{today - 3 * daySeconds, 0, 0, 0}));
        EXPECT_FALSE(m.isSettled(fitnessNow));
        EXPECT_FALSE(m.fitness(fitnessNow));
        EXPECT_FALSE(m.fatigue(fitnessNow));
        EXPECT_FALSE(m.form(fitnessNow));
    }
}

// Each day moves fitness by 1/42 and fatigue by 1/7 of the gap to that day's stress. From zero, a
// stress of 100 gives 100 / 42 = 2.38095 and 100 / 7 = 14.2857.
TEST(FitnessModel, OneRideTwentyDaysBack) {
    const FitnessModel m = model({ride(fitnessNow - 20 * daySeconds, 100)});
    // Both ends count: the ride's day, 19 days between and today.
    ASSERT_EQ(m.days().size(), 21u);
    const FitnessDay& first = m.days().front();
    EXPECT_EQ(first.date, today - 20 * daySeconds);
    EXPECT_EQ(first.tss, 100);
    EXPECT_NEAR(first.fitness, 2.38095, 5e-6);
    EXPECT_NEAR(first.fatigue, 14.2857, 5e-5);
    // A morning holds the figures before the day's own step, so 19 decays since the ride: 2.38095
    // * (41/42)^19 = 1.50629. Today's entry has one more and stands at 1.47042.
    const FitnessDay morning = m.morning(fitnessNow);
    EXPECT_EQ(morning.date, today);
    EXPECT_EQ(morning.tss, 0);
    EXPECT_NEAR(morning.fitness, 1.50629, 5e-6);
    EXPECT_NEAR(morning.fatigue, 0.763683, 5e-7);
    EXPECT_NEAR(m.today().fitness, 1.47042, 5e-6);
    EXPECT_NEAR(m.today().fatigue, 0.654585, 5e-7);
    // Form comes from the morning's figures, 1.50629 - 0.763683, and not from today's closing
    // ones, which would give about 0.8158.
    EXPECT_NEAR(*m.form(fitnessNow), 0.742603, 5e-7);
    EXPECT_EQ(m.days().back(), m.today());

    // Settled from 14 days after the ride's day.
    EXPECT_FALSE(m.isSettled(first.date + 13 * daySeconds + 43'000));
    EXPECT_FALSE(m.form(first.date + 13 * daySeconds));
    EXPECT_TRUE(m.isSettled(first.date + 14 * daySeconds));
    EXPECT_TRUE(m.form(first.date + 14 * daySeconds));

    // Three days ahead: today's figures decayed three times; before the ride: zeros.
    FitnessDay ahead = m.today();
    for (int i = 0; i < 3; ++i)
        ahead = {ahead.date + daySeconds, 0, ahead.fitness * 41 / 42, ahead.fatigue * 6 / 7};
    const FitnessDay got = m.day(fitnessNow + 3 * daySeconds);
    EXPECT_EQ(got.date, today + 3 * daySeconds);
    EXPECT_NEAR(got.fitness, ahead.fitness, 1e-12);
    EXPECT_NEAR(got.fatigue, ahead.fatigue, 1e-12);
    // One second before the first day belongs to the day before it, so the date is that day's
    // start and not the time asked for.
    EXPECT_EQ(m.day(first.date - 1), (FitnessDay{first.date - daySeconds, 0, 0, 0}));

    // Both ends of the range are included, and a range that ends before it starts is empty.
    EXPECT_EQ(m.days(fitnessNow, fitnessNow).size(), 1u);
    EXPECT_TRUE(m.days(fitnessNow, fitnessNow - daySeconds).empty());
    // 25 days back, today and 2 ahead make 28. Days before the first ride and after today are
    // filled in, not cut off.
    EXPECT_EQ(m.days(fitnessNow - 25 * daySeconds, fitnessNow + 2 * daySeconds).size(), 28u);
}

TEST(FitnessModel, WhichRidesCountAndWhere) {
    // Eleven years back counts on the day ten calendar years before today.
    const FitnessModel old =
        model({ride(fitnessNow - 11 * 365.25 * daySeconds, 80), ride(fitnessNow - 5 * daySeconds, 50)});
    // An older ride is moved to the bound, not dropped, so its stress still feeds the series.
    EXPECT_EQ(old.days().front().date, berlin()->addingYears(-10, today));
    EXPECT_EQ(old.days().front().tss, 80);
    // Two rides on one day against one of their sum.
    EXPECT_EQ(
        model({ride(fitnessNow - 3 * daySeconds, 60), ride(fitnessNow - 3 * daySeconds + 600, 40)}).days(),
        model({ride(fitnessNow - 3 * daySeconds, 100)}).days());
    // Later today is left out; exactly fitnessNow counts.
    EXPECT_EQ(model({ride(fitnessNow - daySeconds, 10), ride(fitnessNow + 1, 100)}).today().tss, 0);
    EXPECT_EQ(model({ride(fitnessNow - daySeconds, 10), ride(fitnessNow, 100)}).today().tss, 100);
    // The rides are kept sorted, equal dates in their given order.
    const FitnessModel sorted = model({ride(fitnessNow - daySeconds, 1), ride(fitnessNow - 2 * daySeconds, 2),
                                       ride(fitnessNow - daySeconds, 3)});
    EXPECT_EQ(sorted.rides()[0].tss, 2);
    EXPECT_EQ(sorted.rides()[1].tss, 1);
    EXPECT_EQ(sorted.rides()[2].tss, 3);
    // And so for many, with ties and dates that are no number.
    std::mt19937_64 random(1805);
    // Each ride's stress is its index, which serves as its identity. The 470 dated rides share 40
    // half-day steps, so ties are certain, and every 17th ride has a NaN date.
    std::vector<TrainingRide> many;
    for (int i = 0; i < 500; ++i)
        many.push_back(ride(i % 17 == 0 ? std::nan("")
                                        : fitnessNow - static_cast<double>(random() % 40) * daySeconds / 2,
                            i));
    std::vector<TrainingRide> expected = many;
    // A stable sort by the same comparison is the reference. ridesInOrder has to give NaN dates a
    // consistent place, since a plain less-than on them is no valid ordering for a sort.
    std::stable_sort(expected.begin(), expected.end(), ridesInOrder);
    const auto places = [](const std::vector<TrainingRide>& rides) { // (a NaN date equals nothing)
        std::vector<double> out;
        for (const TrainingRide& r : rides)
            out.push_back(r.tss);
        return out;
    };
    EXPECT_EQ(places(model(many).rides()), places(expected));
    // The threshold for the plans.
    const FitnessModel withHistory(
        {}, 265,
        FTPHistory(std::vector<FTPChange>{{fitnessNow - 9 * daySeconds, 260, FTPSource::test},
                                          {fitnessNow - daySeconds, 265, FTPSource::ridden}}),
        fitnessNow, berlin());
    // The newer ridden change is passed over: the date is that of the last test or hand-set
    // change, while the threshold is the 265 handed to the constructor.
    EXPECT_EQ(withHistory.ftpSetOn(), fitnessNow - 9 * daySeconds);
    EXPECT_EQ(withHistory.ftp(), 265);
    EXPECT_EQ(model({}).ftpSetOn(), std::nullopt);
}

TEST(FitnessModel, ProjectionAndFormBands) {
    const auto projected =
        FitnessModel::project({today, 0, 60, 70}, std::vector<double>{100, 0, 50}, *berlin());
    ASSERT_EQ(projected.size(), 3u);
    const double fitness[] = {60.9524, 59.5011, 59.2749};
    const double fatigue[] = {74.2857, 63.6735, 61.7201};
    const double form[] = {-13.3333, -4.1723, -2.4452};
    for (std::size_t i = 0; i < 3; ++i) {
        // The starting day is not part of the result; the first entry is the day after it.
        EXPECT_EQ(projected[i].date, today + static_cast<double>(i + 1) * daySeconds);
        EXPECT_NEAR(projected[i].fitness, fitness[i], 5e-5);
        EXPECT_NEAR(projected[i].fatigue, fatigue[i], 5e-5);
        EXPECT_NEAR(projected[i].form(), form[i], 5e-5);
    }
    EXPECT_TRUE(FitnessModel::project({}, {}, *berlin()).empty());

    // Each band includes its lower bound: 25, 5, -10 and -30 belong to the better band and a value
    // just below falls to the next. NaN fails every comparison and so ends in the last band.
    const std::pair<double, FormState::Case> bands[] = {
        {25, FormState::rested},
        {24.999, FormState::fresh},
        {5, FormState::fresh},
        {4.999, FormState::neutral},
        {-10, FormState::neutral},
        {-10.001, FormState::building},
        {-30, FormState::building},
        {-30.001, FormState::overreaching},
        {std::nan(""), FormState::overreaching},
    };
    for (const auto& [value, state] : bands)
        EXPECT_EQ(FormState::of(value), state) << value;
    EXPECT_EQ(FormState(FormState::neutral).title(), "Balanced");
    EXPECT_EQ(FormState(FormState::fresh).advice(), "Fresh: a good day to race, test or go hard.");
    EXPECT_EQ(FormState::fromRaw("overreaching"), FormState::overreaching);
    EXPECT_EQ(FormState::fromRaw("tired"), std::nullopt);
}

TEST(FitnessModel, CalendarThatCannotFormADate) {
    const auto failing = std::make_shared<const rovantest::FailingCalendar>();
    const FitnessModel m = model({ride(fitnessNow - 2 * daySeconds, 100), ride(fitnessNow, 50),
                                  ride(fitnessNow - 40 * 365 * daySeconds, 10)},
                                 failing);
    // Today is fitnessNow itself and so is the ten-year bound: every ride up to fitnessNow counts on it.
    ASSERT_EQ(m.days().size(), 1u);
    // With no earlier day to form, the three stresses add up to 100 + 50 + 10 = 160 on a single
    // day.
    EXPECT_EQ(m.days().front(), (FitnessDay{fitnessNow, 160, 160.0 / 42, 160.0 / 7}));
    EXPECT_EQ(m.day(fitnessNow), m.days().front());
    // When a day's start cannot be formed the time asked for stands in for it, so this date is not
    // moved to any midnight.
    EXPECT_EQ(m.day(fitnessNow - 1), (FitnessDay{fitnessNow - 1, 0, 0, 0}));
    EXPECT_FALSE(m.isSettled(fitnessNow + 30 * daySeconds));
    // Days ahead are 86,400 s each.
    const FitnessDay ahead = m.day(fitnessNow + 2.5 * daySeconds);
    EXPECT_EQ(ahead.date, fitnessNow + 3 * daySeconds);
    EXPECT_NEAR(ahead.fitness, 160.0 / 42 * std::pow(41.0 / 42, 3), 1e-12);
    // Tomorrow's morning is today's closing figures, not yet decayed.
    EXPECT_EQ(m.morning(fitnessNow + daySeconds),
              (FitnessDay{fitnessNow + daySeconds, 0, 160.0 / 42, 160.0 / 7}));
    EXPECT_EQ(m.days(fitnessNow, fitnessNow + 2 * daySeconds).size(), 3u);
    EXPECT_EQ(WeekSummary::weekStart(fitnessNow, *failing), fitnessNow);
    const WeekSummary week = WeekSummary::week(fitnessNow, m);
    EXPECT_EQ(week.end, fitnessNow + 7 * daySeconds);
    // The week starts at fitnessNow itself, so only the ride at that instant is in it. The two
    // older rides stay out although their stress was put on today.
    EXPECT_EQ(week.rides, 1);
}

// A near day is reached by stepping and a distant one by a power of the daily decay. These checks
// sit on both sides of the switch at 400 days, where the two ways must meet without a visible
// jump.
TEST(FitnessModel, DaysFarAhead) {
    const FitnessModel m =
        model({ride(fitnessNow - 30 * daySeconds, 120), ride(fitnessNow - 2 * daySeconds, 80)});
    // Up to 400 days ahead the figures are those of stepping day by day.
    const std::vector<double> none(400, 0);
    const auto stepped = FitnessModel::project(m.today(), none, *berlin());
    const double in400 = *berlin()->addingDays(400, today);
    // Exact equality is meant here, as both sides do the same steps in the same order; a closed
    // form would differ in the last bits.
    EXPECT_EQ(m.day(in400), stepped.back());
    // Beyond, they decay in closed form, close to stepping.
    const FitnessDay in401 = m.day(*berlin()->addingDays(401, today));
    const FitnessDay next = FitnessModel::project(stepped.back(), std::vector<double>{0}, *berlin()).back();
    EXPECT_EQ(in401.date, next.date);
    // The tolerance is scaled by today's fitness, not by the value itself, which has decayed to a
    // tiny fraction of it after 401 days.
    EXPECT_NEAR(in401.fitness, next.fitness, 1e-12 * m.today().fitness);
    EXPECT_NEAR(in401.fatigue, next.fatigue, 1e-12 * m.today().fatigue);
    // Five hundred years ahead answers at once.
    const auto started = std::chrono::steady_clock::now();
    // About 182,600 days. The time limit is wide and only catches work that grows badly with the
    // distance.
    const double far = fitnessNow + 500 * 365.25 * daySeconds;
    const FitnessDay distant = m.day(far);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(distant.date, berlin()->startOfDay(far));
    EXPECT_EQ(distant.fitness, 0); // (41/42)^182,000 underflows
    EXPECT_EQ(m.days(far, far).size(), 1u);
}

TEST(FitnessModel, DaysAreTheCalendarsInOddZones) {
    // The model reads day starts off its days where it can: they must be those of stepping the
    // calendar itself, across a skipped day (Apia, December 2011), skipped and repeated midnights
    // (Santiago), a change back at 00:01 that puts the hour after it on the day before (St John's
    // until 2011), half-hour changes (Lord Howe) and two-hour ones (Troll).
    struct Case {
        const char* zone;
        double now;
    };
    // The first two moments lie shortly after the changes of late 2011, so the 800 days before
    // them take those in.
    const Case cases[] = {{"Pacific/Apia", 1'326'456'000},  {"America/St_Johns", 1'322'667'000},
                          {"America/Santiago", fitnessNow}, {"Australia/Lord_Howe", fitnessNow},
                          {"Antarctica/Troll", fitnessNow}, {"Europe/Berlin", fitnessNow}};
    std::mt19937_64 random(1180);
    for (const Case& c : cases) {
        const auto calendar = LocalCalendar::inZone(c.zone);
        ASSERT_TRUE(calendar) << c.zone;
        std::uniform_real_distribution<double> when(c.now - 800 * daySeconds, c.now);
        std::vector<TrainingRide> rides;
        for (int i = 0; i < 600; ++i)
            rides.push_back(ride(std::floor(when(random)), 10 + i % 7));
        // Rides and questions just around each change of the zone's offset, too.
        std::vector<double> aroundChanges;
        // Walks from one offset change to the next up to now. Each answer is dereferenced, so a
        // zone added to the list must still have a change to come after its now.
        for (double change = *calendar->nextOffsetChange(c.now - 800 * daySeconds); change < c.now;
             change = *calendar->nextOffsetChange(change))
            for (const double t : {change - 1, change, change + 60, change + 1'800, change + 3'599})
                aroundChanges.push_back(t);
        for (const double t : aroundChanges)
            rides.push_back(ride(t, 1000));
        const FitnessModel m(rides, 250, FTPHistory(), c.now, calendar);
        const auto& days = m.days();
        ASSERT_FALSE(days.empty()) << c.zone;
        EXPECT_EQ(days.back().date, calendar->startOfDay(c.now)) << c.zone;
        // The keys are exact doubles, so the lookups below find a sum only where the model's day
        // start equals the calendar's to the bit.
        std::map<double, double> stress; // by the calendar's day start
        for (const TrainingRide& r : m.rides())
            stress[*calendar->startOfDay(r.date)] += r.tss;
        for (std::size_t i = 0; i < days.size(); ++i) {
            const double date = days[i].date;
            if (i > 0) {
                // A day added to a day's start need not land on the start of the next day where
                // midnight is skipped or repeated, so the result is brought back to its day's
                // start.
                EXPECT_EQ(date, calendar->startOfDay(*calendar->addingDays(1, days[i - 1].date))) << c.zone;
            }
            // Days without a ride must be present with zero stress; a gap would leave out a decay
            // step.
            EXPECT_EQ(days[i].tss, stress.contains(date) ? stress[date] : 0) << c.zone << " " << date;
            // The second before a day's start belongs to the day before, which catches a boundary
            // that is one day off.
            for (const double t : {date - 1, date, date + 43'200}) {
                EXPECT_EQ(m.day(t).date, calendar->startOfDay(t)) << c.zone << " " << t;
                EXPECT_EQ(m.startOfDay(t), calendar->startOfDay(t)) << c.zone << " " << t;
            }
            // From the first and last days these counts reach outside the model's own days, where
            // it cannot read the answer off its list and must still agree with the calendar.
            for (const std::int64_t count : {-366, -7, -1, 1, 6, 7, 365})
                EXPECT_EQ(m.addingDays(count, date), calendar->addingDays(count, date))
                    << c.zone << " " << date << " " << count;
        }
        // 120 weeks are 840 days, a little more than the 800 with rides, so the oldest weeks begin
        // before the first ride.
        for (const WeekSummary& week : WeekSummary::recent(120, m)) {
            EXPECT_EQ(week.start, WeekSummary::weekStart(week.start, *calendar)) << c.zone;
            EXPECT_EQ(week.end, calendar->addingDays(7, week.start)) << c.zone;
        }
        for (const double t : aroundChanges) {
            EXPECT_EQ(m.day(t).date, calendar->startOfDay(t)) << c.zone << " " << t;
            EXPECT_EQ(m.startOfDay(t), calendar->startOfDay(t)) << c.zone << " " << t;
        }
    }
}

TEST(FitnessModel, AgreesWithZoneinfoDayLoop) {
    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "no python3";
    std::mt19937_64 random(180);
    // The range runs three days past fitnessNow, so some rides may be still to come, and both
    // sides have to leave those out.
    std::uniform_real_distribution<double> when(fitnessNow - 3 * 365 * daySeconds,
                                                fitnessNow + 3 * daySeconds);
    std::uniform_real_distribution<double> stress(0, 200);
    std::uniform_int_distribution<int> minutes(20, 240);
    std::vector<TrainingRide> rides;
    std::vector<JSONValue> given;
    for (int i = 0; i < 700; ++i) {
        // Whole seconds and quarter points are exact in binary, so the numbers sent as JSON are
        // the same ones the model gets.
        TrainingRide r = ride(std::floor(when(random)), std::round(stress(random) * 4) / 4);
        r.minutes = minutes(random);
        r.isRace = i % 9 == 0;
        r.distance = r.minutes * 0.5;
        rides.push_back(r);
        // The fields go by position: date, stress, minutes, race, distance. The script has to read
        // them in this order.
        given.push_back(JSONValue::makeArray({JSONValue(r.date), JSONValue(r.tss), JSONValue(r.minutes),
                                              JSONValue(r.isRace), JSONValue(r.distance)}));
    }
    const FitnessModel m = model(rides);
    std::vector<double> asked;
    std::vector<JSONValue> mornings;
    for (int i = 0; i < 200; ++i) {
        // The questions start about 73 days before the earliest possible ride, so zeros are
        // compared too. The step of 5.7 days and 997 s moves the time of day from one question to
        // the next.
        asked.push_back(std::floor(fitnessNow - 3.2 * 365 * daySeconds + i * 5.7 * daySeconds + i * 997));
        mornings.push_back(JSONValue(asked.back()));
    }
    // 160 weeks are 1,120 days, just over the 1,095 that the rides span.
    const std::int64_t weeks = 160;
    const auto oracle = rovantest::pythonJSON(
        "tests/RovanCore/Training/training_oracle.py",
        JSONValue::makeObject({{"fitness", JSONValue::makeArray({JSONValue::makeObject(
                                               {{"zone", JSONValue("Europe/Berlin")},
                                                {"now", JSONValue(fitnessNow)},
                                                {"rides", JSONValue::makeArray(given)},
                                                {"mornings", JSONValue::makeArray(mornings)},
                                                {"weeks", JSONValue(weeks)}})})}}));
    ASSERT_TRUE(oracle);
    const JSONValue& theirs = oracle->find("fitness")->elements()[0];
    // The tolerance is relative for figures above 1 and absolute below, so figures decayed close
    // to zero do not fail on their last bits.
    const auto near = [](double a, double b) {
        return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b));
    };

    const auto series = theirs.find("series")->elements();
    // Equal lengths are required first, as the loop indexes both lists with one counter.
    ASSERT_EQ(series.size(), m.days().size());
    for (std::size_t i = 0; i < series.size(); ++i) {
        const auto entry = series[i].elements();
        const FitnessDay& ours = m.days()[i];
        // Dates must match exactly, since one hour lost at a clock change would be a real error;
        // stress, fitness and fatigue may differ by rounding.
        EXPECT_EQ(ours.date, entry[0].asDouble()) << i;
        EXPECT_PRED2(near, ours.tss, entry[1].asDouble()) << i;
        EXPECT_PRED2(near, ours.fitness, entry[2].asDouble()) << i;
        EXPECT_PRED2(near, ours.fatigue, entry[3].asDouble()) << i;
    }
    const auto theirMornings = theirs.find("mornings")->elements();
    for (std::size_t i = 0; i < asked.size(); ++i) {
        const FitnessDay ours = m.morning(asked[i]);
        EXPECT_PRED2(near, ours.fitness, theirMornings[i].elements()[0].asDouble()) << i;
        EXPECT_PRED2(near, ours.fatigue, theirMornings[i].elements()[1].asDouble()) << i;
    }
    // Both lists have to run in the same order, as weeks are paired by index. Counts and dates are
    // compared exactly, and sums and decayed figures within the tolerance.
    const auto ourWeeks = WeekSummary::recent(weeks, m);
    const auto theirWeeks = theirs.find("weeks")->elements();
    ASSERT_EQ(ourWeeks.size(), theirWeeks.size());
    for (std::size_t i = 0; i < ourWeeks.size(); ++i) {
        const WeekSummary& w = ourWeeks[i];
        const JSONValue& t = theirWeeks[i];
        EXPECT_EQ(w.start, t.find("start")->asDouble()) << i;
        EXPECT_EQ(w.end, t.find("end")->asDouble()) << i;
        EXPECT_EQ(w.rides, *t.find("rides")->exactInt64()) << i;
        EXPECT_EQ(w.races, *t.find("races")->exactInt64()) << i;
        EXPECT_EQ(w.minutes, *t.find("minutes")->exactInt64()) << i;
        EXPECT_EQ(w.daysRidden, *t.find("daysRidden")->exactInt64()) << i;
        EXPECT_EQ(w.isCurrent, t.find("isCurrent")->asBool()) << i;
        EXPECT_PRED2(near, w.tss, t.find("tss")->asDouble()) << i;
        EXPECT_PRED2(near, w.distance, t.find("distance")->asDouble()) << i;
        EXPECT_PRED2(near, w.fitnessBefore, t.find("fitnessBefore")->asDouble()) << i;
        EXPECT_PRED2(near, w.fitnessAfter, t.find("fitnessAfter")->asDouble()) << i;
        EXPECT_PRED2(near, w.fatigueAfter, t.find("fatigueAfter")->asDouble()) << i;
    }
}
