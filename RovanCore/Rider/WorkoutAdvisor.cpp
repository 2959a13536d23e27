/*
 * Picks today's workout by a chain of checks in which the first match returns: too few recent
 * rides, already ridden today, tired or a big day yesterday, a hard focus yesterday, and otherwise
 * the hard focus left longest. The recent rides are gathered once, each with its age in days and
 * its focus, and the checks query that list. Each outcome hands pick() a list of focuses and a
 * length, and the result carries the load the decision used. Reordering the checks changes the
 * advice.
 */
#include "RovanCore/Rider/WorkoutAdvisor.hpp"

#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Support/LocalCalendar.hpp"

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace rovancore {
namespace {

using Focus = Workout::Focus;

constexpr std::int64_t recentDays = 28;
// Far above the 27 days a recent ride can reach, so a focus not ridden lately beats one that was.
constexpr std::int64_t neverDays = 999; // `last` of a focus no recent ride had
// Counts rides, not days: three on one day are enough.
constexpr std::size_t fewestRides = 3;
constexpr double riddenToday = 40;
constexpr double bigDay = 90;
constexpr double tiredForm = -20;
// Stands in for the focus when yesterday's ride matches no library workout.
constexpr double hardWithoutFocus = 70;

constexpr std::string_view headlineNote = "Today's suggested workout: its headline. Short.";

// The hard focuses a fresh rider is sent to, the earlier winning a tie.
constexpr std::array<Focus, 5> goHardOrder{Focus::sweetSpot, Focus::threshold, Focus::vo2, Focus::climbing,
                                           Focus::sprint};

// Points into the caller's rides, so it must not outlive the call to advise().
struct RecentRide {
    const TrainingRide* ride;
    std::int64_t days; // 0 today, 1 yesterday
    std::optional<Focus> focus;
};

// The focus of the first library workout with the ride's workout id.
std::optional<Focus> focusOf(const TrainingRide& ride, std::span<const Workout> library) {
    if (!ride.workoutID) return std::nullopt;
    const auto found = std::find_if(library.begin(), library.end(),
                                    [&](const Workout& w) { return w.id() == *ride.workoutID; });
    if (found == library.end()) return std::nullopt;
    return found->focus();
}

// The candidate whose length in minutes is closest to `minutes`: candidates are the library's
// workouts of the listed focuses, or the whole library when none has one. On equal distance the
// focus earlier in the list wins, then the earlier workout.
const Workout& pick(std::span<const Workout> library, std::initializer_list<Focus> focuses,
                    std::int64_t minutes) {
    // Position in the focus list; a focus not listed gets the list's size, which marks it as no
    // candidate.
    const auto rank = [&](Focus focus) {
        return static_cast<std::size_t>(std::find(focuses.begin(), focuses.end(), focus) - focuses.begin());
    };
    std::vector<const Workout*> candidates;
    for (const Workout& workout : library)
        if (rank(workout.focus()) < focuses.size()) candidates.push_back(&workout);
    // The fallback keeps candidates.front() below valid, provided the library is not empty, which
    // advise() checks first. Here all ranks can be equal, and then only length and library order
    // decide.
    if (candidates.empty())
        for (const Workout& workout : library)
            candidates.push_back(&workout);
    // The difference of two 64-bit numbers always fits an unsigned one.
    const auto distance = [&](const Workout& workout) {
        const std::int64_t length = workout.minutes();
        // Subtracting the smaller from the larger after the casts avoids signed overflow.
        return length >= minutes ? static_cast<std::uint64_t>(length) - static_cast<std::uint64_t>(minutes)
                                 : static_cast<std::uint64_t>(minutes) - static_cast<std::uint64_t>(length);
    };
    const Workout* held = candidates.front();
    for (const Workout* candidate : candidates) {
        const std::uint64_t d = distance(*candidate), heldDistance = distance(*held);
        // Strict comparisons keep the earlier workout on a full tie. For 45 minutes with sweet
        // spot listed before tempo, a 40-minute tempo and a 50-minute sweet spot are both 5 away,
        // and the sweet spot wins.
        if (d < heldDistance || (d == heldDistance && rank(candidate->focus()) < rank(held->focus())))
            held = candidate;
    }
    return *held;
}

} // namespace

std::optional<WorkoutAdvice> WorkoutAdvisor::advise(std::span<const TrainingRide> rides, std::int64_t minutes,
                                                    double now, const LocalCalendar& calendar,
                                                    std::span<const Workout> library) {
    if (library.empty()) return std::nullopt;
    const TrainingLoad load = TrainingLoad::from(rides, now, calendar);
    const double form = load.form();

    // The same day start that TrainingLoad::from uses, so both count days alike.
    const double today = calendar.startOfDay(now).value_or(now);
    std::vector<RecentRide> recent;
    for (const TrainingRide& ride : rides) {
        const std::int64_t days = ride.daysBefore(today, calendar);
        if (days >= 0 && days < recentDays) recent.push_back({&ride, days, focusOf(ride, library)});
    }
    // Sums every recent ride of that day, so two rides of 25 today make 50 and pass the
    // riddenToday limit.
    const auto tss = [&](std::int64_t days) {
        double sum = 0;
        for (const RecentRide& r : recent)
            if (r.days == days) sum += r.ride->tss;
        return sum;
    };
    // Days since the latest recent ride of the focus. A ride without a known focus matches none.
    const auto last = [&](Focus focus) {
        std::int64_t fewest = neverDays;
        for (const RecentRide& r : recent)
            if (r.focus == focus) fewest = std::min(fewest, r.days);
        return fewest;
    };
    const auto advice = [&](const Workout& workout, std::string headline, std::string reason) {
        return WorkoutAdvice{workout, std::move(headline), std::move(reason), load};
    };

    // Comes first, so with fewer than three recent rides neither form nor today's stress is
    // considered. The length is capped: 90 minutes asks for 45, while 30 stays 30.
    if (recent.size() < fewestRides)
        return advice(pick(library, {Focus::sweetSpot, Focus::tempo}, std::min<std::int64_t>(minutes, 45)),
                      tr("Start steady", headlineNote),
                      recent.empty() ? tr("No rides in the last four weeks: a short sweet spot session is a "
                                          "good way back in.",
                                          "Today's suggested workout: why. Sweet spot is a kind of workout "
                                          "(just under threshold).")
                                     : tr("You're just getting going: build with something firm but "
                                          "controlled."));
    if (tss(0) >= riddenToday)
        return advice(pick(library, {Focus::recovery}, std::min<std::int64_t>(minutes, 30)),
                      tr("Take it easy", headlineNote),
                      tr("You've already ridden today. If you want more, keep it to an easy spin."));
    const double yesterday = tss(1);
    // Form must be below -20; exactly -20 passes. When both conditions hold, the reason given is
    // yesterday's big day.
    if (form < tiredForm || yesterday >= bigDay)
        return advice(pick(library, {Focus::recovery, Focus::endurance}, std::min<std::int64_t>(minutes, 45)),
                      tr("Take it easy", headlineNote),
                      yesterday >= bigDay ? tr("Yesterday was a big day. Easy riding today lets it sink in.")
                                          : tr("You're carrying a lot of fatigue from the last week. Ride "
                                               "easy and come back stronger."));
    const bool hardYesterday = std::any_of(recent.begin(), recent.end(), [](const RecentRide& r) {
        if (r.days != 1) return false;
        // A known focus decides alone: an endurance ride of 80 is not hard, but a ride of 80
        // without a focus is.
        if (r.focus) return std::find(hard.begin(), hard.end(), *r.focus) != hard.end();
        return r.ride->tss >= hardWithoutFocus;
    });
    if (hardYesterday)
        return advice(pick(library, {Focus::endurance, Focus::tempo}, minutes),
                      tr("Keep it steady", headlineNote),
                      tr("You went hard yesterday, so today is for steady riding."));

    Focus chosen = goHardOrder.front();
    std::int64_t longest = last(chosen);
    for (Focus focus : goHardOrder) {
        const std::int64_t days = last(focus);
        // Strictly greater, so the earlier focus keeps a tie. With sweet spot 3 days ago,
        // threshold and vo2 both 10, climbing 5 and sprint 8, threshold is chosen.
        if (days > longest) {
            chosen = focus;
            longest = days;
        }
    }
    const std::string kind = inSentence(chosen.title());
    // At neverDays there is no real day count to show, so the second text leaves it out.
    return advice(
        pick(library, {chosen}, minutes), tr("Go hard", headlineNote),
        longest < neverDays
            ? tr({"You're fresh enough for a hard session. It's been %lld days since your last %@ "
                  "session.",
                  {longest, kind}},
                 "Today's suggested workout: why. Placeholders: a number of days, then a kind of "
                 "workout (threshold, sprint).")
            : tr({"You're fresh enough for a hard session. You haven't done a %@ session lately.", {kind}},
                 "Today's suggested workout: why. %@ is a kind of workout (threshold, sprint)."));
}

} // namespace rovancore
