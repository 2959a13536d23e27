/*
 * Holds the fixed facts about each session kind, the words for the plan's enums, and lookups and
 * hashes for plans. The questions about a kind, such as whether it is hard or which race modes
 * suit it, read one row of a static table indexed by the kind's case value. The enums of day, goal
 * and origin convert through word lists whose positions are their case values. Both schemes depend
 * on order, so a new case needs its row or word at the matching place. The table and the lists are
 * constant; nothing here changes a plan.
 */
#include "RovanCore/Plans/TrainingPlan.hpp"

#include "RovanCore/Workouts/WorkoutFile.hpp"

#include <algorithm>

namespace rovancore {
namespace {

using K = PlanKind;
using M = RideMode;

// What the schedule needs to know about one kind. lo and hi are minutes. The arrays have a fixed
// size, so the counts tell how many leading entries are real and the rest is padding.
struct KindRow {
    bool hard;
    std::int64_t lo, hi;
    std::array<PlanKind, 3> fallbacks;
    std::size_t fallbackCount;
    // The kind to step down to after a break; adaptToday() leaves a hard session alone when there
    // is none.
    std::optional<PlanKind> easier;
    std::array<RideMode, 5> modes;
    std::size_t modeCount;
};

// One row per kind, in declaration order.
const std::array<KindRow, 12>& kindTable() {
    // Built on the first call and kept for the whole run, so spans into it stay valid. The rows
    // carry no kind name, and swapping two would silently give both kinds the wrong facts. In the
    // first row the fallback count is 1, so only endurance counts and the two recovery entries are
    // filler.
    static const std::array<KindRow, 12> table{{
        {false,
         20,
         60,
         {K::endurance, K::recovery, K::recovery},
         1,
         std::nullopt,
         {M::scratch, M::points, M::chase, M::chase, M::chase},
         3},
        {false,
         45,
         300,
         {K::tempo, K::recovery, K::recovery},
         2,
         std::nullopt,
         {M::scratch, M::points, M::chase, M::chase, M::chase},
         3},
        {false,
         30,
         120,
         {K::sweetSpot, K::endurance, K::recovery},
         2,
         K::endurance,
         {M::scratch, M::points, M::chase, M::chase, M::chase},
         3},
        {true,
         30,
         120,
         {K::threshold, K::tempo, K::recovery},
         2,
         K::tempo,
         {M::timeTrial, M::chase, M::scratch, M::scratch, M::scratch},
         3},
        {true,
         30,
         100,
         {K::sweetSpot, K::vo2, K::recovery},
         2,
         K::sweetSpot,
         {M::timeTrial, M::chase, M::scratch, M::scratch, M::scratch},
         3},
        {true,
         30,
         90,
         {K::anaerobic, K::threshold, K::recovery},
         2,
         K::threshold,
         {M::scratch, M::points, M::crit, M::elimination, M::chase},
         5},
        {true,
         30,
         90,
         {K::vo2, K::sprint, K::recovery},
         2,
         K::threshold,
         {M::scratch, M::points, M::crit, M::elimination, M::chase},
         5},
        {true,
         20,
         75,
         {K::anaerobic, K::cadence, K::recovery},
         2,
         K::cadence,
         {M::crit, M::points, M::scratch, M::scratch, M::scratch},
         3},
        {false,
         30,
         75,
         {K::endurance, K::recovery, K::recovery},
         2,
         std::nullopt,
         {M::scratch, M::points, M::chase, M::chase, M::chase},
         3},
        {true,
         30,
         150,
         {K::sweetSpot, K::threshold, K::recovery},
         2,
         K::sweetSpot,
         {M::hillClimb, M::scratch, M::points, M::points, M::points},
         3},
        {true,
         30,
         120,
         {K::vo2, K::anaerobic, K::threshold},
         3,
         K::threshold,
         {M::scratch, M::points, M::crit, M::elimination, M::chase},
         5},
        {true,
         20,
         75,
         {K::recovery, K::recovery, K::recovery},
         0,
         std::nullopt,
         {M::scratch, M::points, M::chase, M::chase, M::chase},
         3},
    }};
    return table;
}

// The index is not checked, so every case value must have a row.
const KindRow& row(PlanKind kind) {
    return kindTable()[static_cast<PlanKind::Case>(kind)];
}

// Finds the word by exact comparison, so capitals matter, and turns its position into the case:
// "last" at position 1 becomes case 1. An unknown word gives nothing rather than a default.
template <class Enum, std::size_t N>
std::optional<Enum> caseOf(std::string_view raw, const std::array<std::string_view, N>& words) {
    for (std::size_t i = 0; i < N; ++i)
        if (words[i] == raw) return Enum(static_cast<typename Enum::Case>(i));
    return std::nullopt;
}

// The order in these lists must follow the enum cases, because rawValue() indexes them and
// caseOf() turns positions back into cases.
constexpr std::array<std::string_view, 2> dayWords{"first", "last"};
constexpr std::array<std::string_view, 7> goalWords{"ftp",      "base", "climbing", "sportive",
                                                    "comeback", "race", "maintain"};
constexpr std::array<std::string_view, 2> originWords{"library", "imported"};

} // namespace

// The words are those of the workout files' focus names, so a change there changes the plan words
// as well.
std::string_view PlanKind::rawValue() const {
    return WorkoutFile::focusName(value_);
}

// Compares against rawValue() instead of a list of its own, so the two directions cannot drift
// apart.
std::optional<PlanKind> PlanKind::fromRaw(std::string_view raw) {
    for (const Case kind : allCases)
        if (PlanKind(kind).rawValue() == raw) return kind;
    return std::nullopt;
}

bool PlanKind::isHard() const {
    return row(*this).hard;
}

ClosedRange<std::int64_t> PlanKind::range() const {
    return {row(*this).lo, row(*this).hi};
}

// Views only the real entries of the static row, so callers never see the padding. The span may be
// empty.
std::span<const PlanKind> PlanKind::fallbacks() const {
    const KindRow& r = row(*this);
    return {r.fallbacks.data(), r.fallbackCount};
}

std::optional<PlanKind> PlanKind::easier() const {
    return row(*this).easier;
}

std::span<const RideMode> PlanKind::raceModes() const {
    const KindRow& r = row(*this);
    return {r.modes.data(), r.modeCount};
}

// offerRaces() uses this to drop races whose mode does not fit the session. The order of the modes
// plays no part here.
bool PlanKind::suits(RideMode mode) const {
    const auto modes = raceModes();
    return std::find(modes.begin(), modes.end(), mode) != modes.end();
}

std::string_view PlanSessionSpec::Day::rawValue() const {
    return dayWords[value_];
}

std::optional<PlanSessionSpec::Day> PlanSessionSpec::Day::fromRaw(std::string_view raw) {
    return caseOf<Day>(raw, dayWords);
}

std::string_view TrainingPlan::Goal::rawValue() const {
    return goalWords[value_];
}

std::optional<TrainingPlan::Goal> TrainingPlan::Goal::fromRaw(std::string_view raw) {
    return caseOf<Goal>(raw, goalWords);
}

std::string_view TrainingPlan::Origin::rawValue() const {
    return originWords[value_];
}

std::optional<TrainingPlan::Origin> TrainingPlan::Origin::fromRaw(std::string_view raw) {
    return caseOf<Origin>(raw, originWords);
}

std::size_t PlanSessionSpec::hash() const {
    ValueHash h;
    h.add(static_cast<std::size_t>(static_cast<PlanKind::Case>(kind)));
    h.field(share).field(isLong).field(minutes).field(workout).field(race);
    // No day adds 0, first adds 1 and last adds 2; without the offset, no day and first would hash
    // alike.
    h.add(day ? 1 + static_cast<std::size_t>(static_cast<Day::Case>(*day)) : 0);
    h.field(note);
    return h.value;
}

std::size_t PlanWeek::hash() const {
    return ValueHash::of(phase, load, note, sessions);
}

// Covers the weeks with all their sessions, so the cost grows with the length of the plan.
std::size_t TrainingPlan::hash() const {
    ValueHash h;
    h.field(id).field(name).field(summary).field(note);
    h.add(static_cast<Goal::Case>(goal));
    h.field(order).field(hours).field(days).field(repeats).field(weeks);
    h.add(static_cast<Origin::Case>(origin));
    return h.value;
}

// Positions count from 0 within one pass of the plan, also when it repeats. A plan with tests in
// its first and fourth weeks gives 0 and 3, and a week with two tests is listed once.
std::vector<std::int64_t> TrainingPlan::testWeeks() const {
    std::vector<std::int64_t> indices;
    for (std::size_t i = 0; i < weeks.size(); ++i) {
        const auto& sessions = weeks[i].sessions;
        if (std::any_of(sessions.begin(), sessions.end(),
                        [](const PlanSessionSpec& s) { return s.kind == PlanKind::test; }))
            indices.push_back(static_cast<std::int64_t>(i));
    }
    return indices;
}

// For a four-week plan, index 5 gives the second week if the plan repeats and null if not. A
// negative index or an empty plan also gives null, which keeps the modulo from dividing by zero.
// The pointer leads into weeks and is valid only while that vector is unchanged.
const PlanWeek* TrainingPlan::week(std::int64_t index) const {
    if (index < 0 || weeks.empty()) return nullptr;
    const auto count = static_cast<std::int64_t>(weeks.size());
    if (repeats) return &weeks[static_cast<std::size_t>(index % count)];
    return index < count ? &weeks[static_cast<std::size_t>(index)] : nullptr;
}

} // namespace rovancore
