// The suggested workout of the day: each rule of the cascade at its edges, the go-hard choice and
// its texts, the pick of the closest-length workout, the German focus word and an empty library.
#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Rider/WorkoutAdvisor.hpp"
#include "RovanCore/Support/LocalCalendar.hpp"
#include "tests/Common/TempDir.hpp"
#include "tests/RovanCore/Language/LocalizerTestSupport.hpp"
#include "tests/RovanCore/Support/FailingCalendar.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace rovancore;

namespace {

using Focus = Workout::Focus;

// Friday 18 December 2026, 12:00 in Berlin.
constexpr double adviceNow = 1'797'591'600;
constexpr double daySeconds = 86'400;

const LocalCalendar& berlinCalendar() {
    static const auto calendar = LocalCalendar::inZone("Europe/Berlin");
    return *calendar;
}

// A negative daysAgo gives a ride in the future, and fractions are allowed. Without a workoutID
// the ride has only its stress to be judged by.
TrainingRide rideAgo(double daysAgo, double tss, std::optional<std::string> workoutID = std::nullopt) {
    TrainingRide r;
    r.date = adviceNow - daysAgo * daySeconds;
    r.tss = tss;
    r.workoutID = std::move(workoutID);
    return r;
}

// The workout is one steady step, so its length is exactly the given minutes: 59.5 becomes 3570
// seconds. The id doubles as the name.
Workout workout(std::string id, Focus focus, double minutes) {
    WorkoutStep step;
    step.role = WorkoutStep::Role::steady;
    step.seconds = minutes * 60;
    step.from = step.to = 0.6;
    return Workout(id, id, focus, "", {step});
}

// Lengths chosen so that each cap changes the pick.
const std::vector<Workout>& library() {
    static const std::vector<Workout> workouts{
        workout("recovery-20", Focus::recovery, 20),   workout("recovery-50", Focus::recovery, 50),
        workout("endurance-45", Focus::endurance, 45), workout("endurance-90", Focus::endurance, 90),
        workout("tempo-40", Focus::tempo, 40),         workout("sweet-spot-60", Focus::sweetSpot, 60),
        workout("threshold-60", Focus::threshold, 60), workout("vo2-50", Focus::vo2, 50),
        workout("climbing-70", Focus::climbing, 70),   workout("sprint-40", Focus::sprint, 40),
    };
    return workouts;
}

// Three quiet rides a week or more back: enough to leave the first rule, far from every other.
std::vector<TrainingRide> quiet(std::vector<TrainingRide> more = {}) {
    // The advisor answers two recent rides with its getting-going advice, so three are needed to
    // reach the later rules. At 30 points each and at least 8 days back, they leave today,
    // yesterday and the last week empty.
    std::vector<TrainingRide> rides{rideAgo(8, 30), rideAgo(10, 30), rideAgo(12, 30)};
    // The extra rides go at the end although they are usually newer, so the lists handed to the
    // advisor are not in date order.
    rides.insert(rides.end(), more.begin(), more.end());
    return rides;
}

// The stress of a ride two days back that brings the form to exactly `form`, or as close as the
// doubles allow when `exact` is false.
double stressForForm(double form, bool exact) {
    // Uses the same quiet rides as the cases do, so that the stress found here gives the wanted
    // form there too.
    const auto formWith = [](double tss) {
        return TrainingLoad::from(quiet({rideAgo(2, tss)}), adviceNow, berlinCalendar()).form();
    };
    // Form is linear in the stress of a single ride, so two samples fix the line. The quiet rides
    // alone give about -1.15 and each point two days back takes off about 0.082, so a form of -20
    // needs roughly 229 points.
    const double base = formWith(0), slope = formWith(100) / 100 - base / 100;
    double tss = (form - base) / slope;
    // Rounding does not matter for -20.1, which is well clear of the limit.
    if (!exact) return tss;
    // Rounding can leave the solved stress slightly off, so it moves on one double at a time. More
    // stress lowers the form, hence upward while the form is too high. The cap ends the search if
    // no double fits; the caller then has to check the result.
    for (int step = 0; step < 4'000 && formWith(tss) != form; ++step)
        tss = std::nextafter(tss, formWith(tss) > form ? 1e9 : -1e9);
    return tss;
}

// These reasons are compared word for word, so a change to a text in the advisor must be made here
// as well.
constexpr const char* goingTxt = "You're just getting going: build with something firm but controlled.";
constexpr const char* noRidesTxt =
    "No rides in the last four weeks: a short sweet spot session is a good way back in.";
constexpr const char* riddenTxt = "You've already ridden today. If you want more, keep it to an easy spin.";
constexpr const char* bigDayTxt = "Yesterday was a big day. Easy riding today lets it sink in.";
constexpr const char* tiredTxt =
    "You're carrying a lot of fatigue from the last week. Ride easy and come back stronger.";
constexpr const char* hardTxt = "You went hard yesterday, so today is for steady riding.";

} // namespace

// Most rows sit on or just beside a limit: 40 points today, 90 or 70 yesterday, a form of -20.
// Others meet two rules at once to show which wins. Asking for 90 minutes brings out the length
// caps: after riding today the pick is recovery-20, though recovery-50 is closer to 90.
TEST(WorkoutAdvisor, CascadeFirstMatchWins) {
    const double tired = stressForForm(-20.1, false), edge = stressForForm(-20, true);
    // The limit is strict, so a form of exactly -20 must still go hard. That row proves nothing
    // unless the search really hit -20, which is checked first.
    ASSERT_EQ(TrainingLoad::from(quiet({rideAgo(2, edge)}), adviceNow, berlinCalendar()).form(), -20);
    ASSERT_LT(TrainingLoad::from(quiet({rideAgo(2, tired)}), adviceNow, berlinCalendar()).form(), -20);
    // This list is both tired, with a form of about -30.7, and has 90 points yesterday. Only
    // because both rules apply does its row show that the big day is answered before the fatigue.
    ASSERT_LT(
        TrainingLoad::from(quiet({rideAgo(1, 90), rideAgo(2, 250)}), adviceNow, berlinCalendar()).form(),
        -20);

    struct Case {
        const char* why;
        std::vector<TrainingRide> rides;
        std::int64_t minutes;
        const char* headline;
        // Left empty in the go-hard rows, whose wording the next test covers; the loop then skips
        // the comparison.
        std::string reason;
        const char* workout;
    } cases[] = {
        {"no rides", {}, 90, "Start steady", noRidesTxt, "tempo-40"},
        {"only a ride 28 days back and one tomorrow",
         {rideAgo(28, 50), rideAgo(-1, 50), rideAgo(40, 50)},
         90,
         "Start steady",
         noRidesTxt,
         "tempo-40"},
        {"two recent rides, tired and ridden today",
         {rideAgo(0, 200), rideAgo(27, 150)},
         90,
         "Start steady",
         goingTxt,
         "tempo-40"},
        {"40 points today in two rides", quiet({rideAgo(0, 20), rideAgo(0, 20)}), 90, "Take it easy",
         riddenTxt, "recovery-20"},
        {"39.9 points today", quiet({rideAgo(0, 39.9)}), 90, "Go hard", "", "sweet-spot-60"},
        {"form exactly -20", quiet({rideAgo(2, edge)}), 60, "Go hard", "", "sweet-spot-60"},
        {"form -20.1", quiet({rideAgo(2, tired)}), 90, "Take it easy", tiredTxt, "endurance-45"},
        {"90 yesterday, form fine", quiet({rideAgo(1, 90)}), 90, "Take it easy", bigDayTxt, "endurance-45"},
        {"90 yesterday and tired", quiet({rideAgo(1, 90), rideAgo(2, 250)}), 20, "Take it easy", bigDayTxt,
         "recovery-20"},
        {"70 yesterday without a workout", quiet({rideAgo(1, 70)}), 90, "Keep it steady", hardTxt,
         "endurance-90"},
        {"70 yesterday, workout not in the library", quiet({rideAgo(1, 70, "gone")}), 42, "Keep it steady",
         hardTxt, "tempo-40"},
        {"69.9 yesterday", quiet({rideAgo(1, 69.9)}), 90, "Go hard", "", "sweet-spot-60"},
        {"endurance workout yesterday at 85", quiet({rideAgo(1, 85, "endurance-90")}), 90, "Go hard", "",
         "sweet-spot-60"},
        {"sprint workout yesterday at 20", quiet({rideAgo(1, 20, "sprint-40")}), 90, "Keep it steady",
         hardTxt, "endurance-90"},
    };
    // For yesterday's ride, a workout found in the library decides by its focus: endurance at 85
    // points is not hard, sprint at 20 is. Without one, or with an unknown id such as "gone", the
    // stress decides from 70 points up. That row asks for 42 minutes, so tempo-40 (2 away) beats
    // endurance-45 (3 away).
    for (const Case& c : cases) {
        const auto advice =
            WorkoutAdvisor::advise(c.rides, c.minutes, adviceNow, berlinCalendar(), library());
        ASSERT_TRUE(advice) << c.why;
        EXPECT_EQ(advice->headline, c.headline) << c.why;
        if (!c.reason.empty()) {
            EXPECT_EQ(advice->reason, c.reason) << c.why;
        }
        EXPECT_EQ(advice->workout.id(), c.workout) << c.why;
        // The advice carries the load of the full list, including rides that are too old or in the
        // future for the rule that matched.
        EXPECT_EQ(advice->load, TrainingLoad::from(c.rides, adviceNow, berlinCalendar())) << c.why;
    }
}

// A hard kind not ridden within four weeks comes before those that were, so a vo2 ride 30 days
// back counts as not ridden. Ties follow a fixed order of kinds, not the order of the rides:
// sprint stands before climbing in the last list, yet climbing wins.
TEST(WorkoutAdvisor, GoHardChoosesTheFocusNotRiddenForLongest) {
    struct Case {
        const char* why;
        std::vector<TrainingRide> rides;
        const char* workout;
        const char* reason;
    } cases[] = {
        {"sweet spot 3 days back, threshold 5: vo2 first of the never-ridden",
         quiet({rideAgo(3, 30, "sweet-spot-60"), rideAgo(5, 30, "threshold-60")}), "vo2-50",
         "You're fresh enough for a hard session. You haven't done a vo₂ max session lately."},
        {"no hard kind in four weeks: sweet spot first of all",
         quiet({rideAgo(2, 30, "endurance-45"), rideAgo(30, 30, "vo2-50")}), "sweet-spot-60",
         "You're fresh enough for a hard session. You haven't done a sweet spot session lately."},
        {"every kind ridden: climbing and sprint 9 days back, climbing first",
         quiet({rideAgo(3, 30, "sweet-spot-60"), rideAgo(5, 30, "threshold-60"), rideAgo(2, 30, "vo2-50"),
                rideAgo(9, 30, "sprint-40"), rideAgo(9, 30, "climbing-70"), rideAgo(14, 30, "climbing-70")}),
         "climbing-70",
         "You're fresh enough for a hard session. It's been 9 days since your last climbing session."},
    };
    // The library has one workout for each hard focus, so the id tells which focus was chosen,
    // whatever the length asked for. Climbing was ridden 9 and 14 days ago, and the text must name
    // the later ride, 9 days.
    for (const Case& c : cases) {
        const auto advice = WorkoutAdvisor::advise(c.rides, 90, adviceNow, berlinCalendar(), library());
        ASSERT_TRUE(advice) << c.why;
        EXPECT_EQ(advice->headline, "Go hard") << c.why;
        EXPECT_EQ(advice->workout.id(), c.workout) << c.why;
        EXPECT_EQ(advice->reason, c.reason) << c.why;
    }
}

TEST(WorkoutAdvisor, PickTakesTheClosestLengthThenFocusOrderThenLibraryOrder) {
    // 80 points without a workout pass the limit of 70, so each case below reaches the same rule
    // and differs just in library and minutes.
    const std::vector<TrainingRide> hardYesterday = quiet({rideAgo(1, 80)}); // picks [endurance, tempo]
    struct Case {
        const char* why;
        // Each case brings its own library, because the order within it is part of what is tested.
        std::vector<Workout> library;
        std::int64_t minutes;
        const char* workout;
    } cases[] = {
        {"55 and 65 minutes: the earlier focus in the list",
         {workout("tempo-55", Focus::tempo, 55), workout("endurance-65", Focus::endurance, 65)},
         60,
         "endurance-65"},
        {"55 and 65 minutes of one focus: the first in the library",
         {workout("tempo-65", Focus::tempo, 65), workout("tempo-55", Focus::tempo, 55)},
         60,
         "tempo-65"},
        {"a closer length beats the focus order",
         {workout("endurance-70", Focus::endurance, 70), workout("tempo-62", Focus::tempo, 62)},
         60,
         "tempo-62"},
        {"59.5 minutes rounds to 60",
         {workout("tempo-59", Focus::tempo, 59), workout("tempo-59.5", Focus::tempo, 59.5)},
         60,
         "tempo-59.5"},
        {"no listed focus: the whole library",
         {workout("vo2-50", Focus::vo2, 50), workout("sprint-30", Focus::sprint, 30),
          workout("climbing-64", Focus::climbing, 64)},
         60,
         "climbing-64"},
        {"listed focuses only, however far",
         {workout("vo2-60", Focus::vo2, 60), workout("tempo-120", Focus::tempo, 120)},
         60,
         "tempo-120"},
        {"absurd minutes do not overflow",
         {workout("tempo-60", Focus::tempo, 60), workout("endurance-20", Focus::endurance, 20)},
         std::numeric_limits<std::int64_t>::min(),
         "endurance-20"},
    };
    // The rounding row depends on its order: cut down to 59, the 59.5-minute workout would tie
    // with tempo-59, and the earlier one would win. In the last row the distance from the smallest
    // 64-bit number to 20 does not fit in 64 bits, yet the shorter workout must still come out as
    // closer.
    for (const Case& c : cases) {
        const auto advice =
            WorkoutAdvisor::advise(hardYesterday, c.minutes, adviceNow, berlinCalendar(), c.library);
        ASSERT_TRUE(advice) << c.why;
        EXPECT_EQ(advice->headline, "Keep it steady") << c.why;
        EXPECT_EQ(advice->workout.id(), c.workout) << c.why;
    }
}

TEST(WorkoutAdvisor, RideFocusIsTheFirstLibraryWorkoutWithItsID) {
    // Two workouts share an id: the first one's focus (endurance) decides, so yesterday was not hard.
    std::vector<Workout> twins = library();
    // One twin goes to the very front and the other to the very end. If the last one counted, its
    // vo2 focus would make yesterday hard and the headline "Keep it steady".
    twins.insert(twins.begin(), workout("twin", Focus::endurance, 60));
    twins.push_back(workout("twin", Focus::vo2, 60));
    const auto advice =
        WorkoutAdvisor::advise(quiet({rideAgo(1, 80, "twin")}), 60, adviceNow, berlinCalendar(), twins);
    ASSERT_TRUE(advice);
    EXPECT_EQ(advice->headline, "Go hard");
}

TEST(WorkoutAdvisor, CalendarThatCannotCountPutsEveryRideToday) {
    const rovantest::FailingCalendar failing;
    // The rides lie 3 and 40 days back and 2 days ahead, and none reaches 40 points alone. Counted
    // as today they make 3 × 15 = 45, which passes the limit, and being three they also get past
    // the first rule.
    const auto advice = WorkoutAdvisor::advise({{rideAgo(3, 15), rideAgo(40, 15), rideAgo(-2, 15)}}, 90,
                                               adviceNow, failing, library());
    ASSERT_TRUE(advice);
    EXPECT_EQ(advice->headline, "Take it easy");
    EXPECT_EQ(advice->reason, riddenTxt);
}

TEST(WorkoutAdvisor, EmptyLibraryGivesNoAdvice) {
    // The lists lead to three different rules: no rides, go hard, and hard yesterday. None of them
    // may give advice without a workout to go with it.
    for (const auto& rides : {std::vector<TrainingRide>{}, quiet(), quiet({rideAgo(1, 80)})})
        EXPECT_FALSE(WorkoutAdvisor::advise(rides, 60, adviceNow, berlinCalendar(), {}));
}

class WorkoutAdvisorText : public rovantest::LocalizerTest {};

TEST_F(WorkoutAdvisorText, GermanKeepsTheCapitalOfTheFocusWord) {
    rovantest::TempDir data;
    // "Sweet spot" is left out of the table on purpose for the check below, which expects the
    // English word in its place. The last entry numbers its placeholders because German names the
    // session before the days: %2$@ takes the second argument, %1$lld the first.
    rovantest::writeTable(
        data.path, "de",
        "\"Go hard\" = \"Gib Gas\";\n"
        "\"VO₂ max\" = \"VO₂max\";\n"
        "\"You're fresh enough for a hard session. You haven't done a %@ session lately.\" = "
        "\"Du bist frisch genug für eine harte Einheit. Eine %@-Einheit hattest du länger "
        "nicht.\";\n"
        "\"You're fresh enough for a hard session. It's been %lld days since your last %@ "
        "session.\" = \"Du bist frisch. Deine letzte %2$@-Einheit ist %1$lld Tage her.\";\n");
    // The advisor is not handed a localizer, so the language has to be set on the shared one
    // before it is asked.
    auto& localizer = Localizer::shared();
    localizer.setBundleFolder(data.path);
    localizer.setLanguage(*AppLanguage::named("de"));
    // Neither kind was ridden, so the order of kinds puts sweet spot first although vo2 leads this
    // library.
    const auto never = WorkoutAdvisor::advise(
        quiet(), 60, adviceNow, berlinCalendar(),
        std::vector{workout("vo2-50", Focus::vo2, 50), workout("sweet-spot-60", Focus::sweetSpot, 60)});
    ASSERT_TRUE(never);
    EXPECT_EQ(never->headline, "Gib Gas");
    // English writes "a sweet spot session" in lower case, but in the German sentence the focus
    // word keeps its capital even when it has no translation.
    EXPECT_EQ(never->reason,
              "Du bist frisch genug für eine harte Einheit. Eine Sweet spot-Einheit hattest du "
              "länger nicht.");
    // All five hard kinds need a recent ride here, or the text would be the one for a kind not
    // done lately. They lie 3 to 7 days back, and vo2 is the oldest at 7.
    const auto lately = WorkoutAdvisor::advise(
        quiet({rideAgo(3, 30, "sweet-spot-60"), rideAgo(4, 30, "threshold-60"), rideAgo(5, 30, "climbing-70"),
               rideAgo(6, 30, "sprint-40"), rideAgo(7, 30, "vo2-50")}),
        60, adviceNow, berlinCalendar(), library());
    ASSERT_TRUE(lately);
    EXPECT_EQ(lately->reason, "Du bist frisch. Deine letzte VO₂max-Einheit ist 7 Tage her.");
}
