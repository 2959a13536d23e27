/*
 * Works out everything a workout derives from its steps: when each begins, the target at any
 * moment, the training load, and the set and repetition numbers. The constructor sums the step
 * lengths once into starts_ and duration_; lookups by time go through stepIndex, which searches
 * starts_, and then ask the step itself with a time counted from its own start. The load figures
 * build on each other, with tss() feeding both intensity() and stress(). Numbering is a separate
 * pass over a list of steps, and the constructor does not run it.
 */
#include "RovanCore/Workouts/Workout.hpp"

#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Support/Format.hpp"
#include "RovanCore/Support/RawTexts.hpp"
#include "VoverAvu/Support/NumberText.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

namespace rovancore {
namespace {

// Each table below lists its names in the order of the enum's cases; a new case needs its text at
// the same position.
constexpr std::array<std::string_view, 5> styleTexts{"go", "push", "info", "relax", "done"};
constexpr std::array<std::string_view, 3> anchorTexts{"start", "end", "ahead"};
constexpr std::array<std::string_view, 6> roleTexts{"warmup", "work", "rest", "steady", "cooldown", "ramp"};
constexpr std::array<std::string_view, 5> cueTexts{"effort", "sprint", "climb", "spin", "steady"};
constexpr std::array<std::string_view, 4> originTexts{"library", "imported", "built", "test"};
// rawValue() indexes this with the case's value, so two swapped entries would give both focuses
// the wrong name.
constexpr std::array<std::string_view, 12> focusTexts{"recovery",  "endurance", "tempo",     "sweetSpot",
                                                      "threshold", "vo2",       "anaerobic", "sprint",
                                                      "cadence",   "climbing",  "mixed",     "test"};

CoachCall makeCall(CoachCall::Style style, std::string text, std::optional<std::string> detail,
                   std::optional<std::string> say) {
    // Aggregate initialisation: the values follow the member order of CoachCall (text, detail,
    // style, spoken), not the order of the parameters.
    return CoachCall{std::move(text), std::move(detail), style, std::move(say)};
}

} // namespace

std::string_view toRaw(CoachCall::Style style) {
    return textOf(styleTexts, style);
}

std::optional<CoachCall::Style> callStyleFromRaw(std::string_view raw) {
    return fromTexts<CoachCall::Style>(styleTexts, raw);
}

std::string_view toRaw(ScriptLine::Anchor::Kind kind) {
    return textOf(anchorTexts, kind);
}

std::string_view toRaw(WorkoutStep::Role role) {
    return textOf(roleTexts, role);
}

std::optional<WorkoutStep::Role> stepRoleFromRaw(std::string_view raw) {
    return fromTexts<WorkoutStep::Role>(roleTexts, raw);
}

std::string_view toRaw(WorkoutStep::Cue cue) {
    return textOf(cueTexts, cue);
}

std::optional<WorkoutStep::Cue> stepCueFromRaw(std::string_view raw) {
    return fromTexts<WorkoutStep::Cue>(cueTexts, raw);
}

std::string_view toRaw(Workout::Origin origin) {
    return textOf(originTexts, origin);
}

std::optional<Workout::Origin> workoutOriginFromRaw(std::string_view raw) {
    return fromTexts<Workout::Origin>(originTexts, raw);
}

CoachCall CoachCall::go(std::string text, std::optional<std::string> detail, std::optional<std::string> say) {
    return makeCall(Style::go, std::move(text), std::move(detail), std::move(say));
}

CoachCall CoachCall::push(std::string text, std::optional<std::string> detail,
                          std::optional<std::string> say) {
    return makeCall(Style::push, std::move(text), std::move(detail), std::move(say));
}

CoachCall CoachCall::info(std::string text, std::optional<std::string> detail,
                          std::optional<std::string> say) {
    return makeCall(Style::info, std::move(text), std::move(detail), std::move(say));
}

CoachCall CoachCall::relax(std::string text, std::optional<std::string> detail,
                           std::optional<std::string> say) {
    return makeCall(Style::relax, std::move(text), std::move(detail), std::move(say));
}

CoachCall CoachCall::done(std::string text, std::optional<std::string> detail,
                          std::optional<std::string> say) {
    return makeCall(Style::done, std::move(text), std::move(detail), std::move(say));
}

// The result is a workout time, not one within the step. An ahead line is not held at 0: 5 s ahead
// of a step starting at 0 gives −5.
std::optional<double> ScriptLine::time(double start, double seconds) const {
    if (!(seconds > 0)) return std::nullopt;
    const double s = anchor.seconds;
    switch (anchor.kind) {
    case Anchor::Kind::start:
        // In a 10 s step, start(7) fires and start(8) does not. The test for 0 comes first so that
        // a step of 2 s or less still gets its opening line.
        if (s == 0 || s < seconds - 2) return start + s;
        return std::nullopt;
    case Anchor::Kind::end:
        // In a 10 s step, end(7) fires 3 s in, the earliest allowed; end(8) gives none.
        if (s <= seconds - 3) return start + seconds - s;
        return std::nullopt;
    case Anchor::Kind::ahead:
        return start - s;
    }
    return std::nullopt;
}

double WorkoutStep::pct(double t) const {
    // Avoids dividing by a zero length; such a step has only its start target.
    if (!(seconds > 0)) return from;
    // From 0.5 to 0.9 over 240 s, t = 60 gives 0.5 + 0.4 × 0.25 = 0.6. The clamp holds 0.9 after
    // the end.
    return from + (to - from) * std::clamp(t / seconds, 0.0, 1.0);
}

std::string WorkoutStep::title() const {
    return trData(label);
}

bool WorkoutStep::isShortFree() const {
    // free is an optional bool, so the comparison with true matters: testing free alone would also
    // accept a stored false.
    return free == true && role == Role::work && seconds <= 30;
}

bool WorkoutStep::isLastRepOfSet() const {
    // A step that was never numbered has neither value and is not a last repetition; comparing the
    // optionals directly would call two empty ones equal.
    return rep && repCount && *rep == *repCount;
}

const std::vector<Workout::Focus>& Workout::Focus::training() {
    static const std::vector<Focus> all = [] {
        std::vector<Focus> out;
        for (const Case focus : allCases)
            if (focus != test) out.emplace_back(focus);
        return out;
    }();
    return all;
}

std::string_view Workout::Focus::rawValue() const {
    return focusTexts[value_];
}

std::optional<Workout::Focus> Workout::Focus::fromRaw(std::string_view raw) {
    if (const auto found = fromTexts<Case>(focusTexts, raw)) return Focus(*found);
    return std::nullopt;
}

Workout::LengthBand Workout::LengthBand::of(std::int64_t minutes) {
    if (minutes < 36) return shortBand;
    if (minutes <= 52) return medium;
    if (minutes <= 67) return hour;
    if (minutes <= 99) return longBand;
    return epic;
}

std::optional<Workout::LengthBand> Workout::LengthBand::fromRaw(std::int64_t raw) {
    // The check must precede the cast, which would turn −1 into a huge index.
    if (raw < 0 || raw >= static_cast<std::int64_t>(allCases.size())) return std::nullopt;
    return LengthBand(allCases[static_cast<std::size_t>(raw)]);
}

Workout::Stress Workout::Stress::of(double tss) {
    if (tss < 35) return light;
    if (tss < 60) return moderate;
    if (tss < 90) return hard;
    return veryHard;
}

std::optional<Workout::Stress> Workout::Stress::fromRaw(std::int64_t raw) {
    if (raw < 0 || raw >= static_cast<std::int64_t>(allCases.size())) return std::nullopt;
    return Stress(allCases[static_cast<std::size_t>(raw)]);
}

Workout::Workout(std::string id, std::string name, Focus focus, std::string summary,
                 std::vector<WorkoutStep> steps, Origin origin, std::optional<std::string> note,
                 std::optional<CoachCall> finish)
    : id_(std::move(id)), name_(std::move(name)), focus_(focus), summary_(std::move(summary)),
      steps_(std::move(steps)), origin_(origin), note_(std::move(note)), finish_(std::move(finish)) {
    // Reads steps_, as the parameter has been moved from. Lengths of 300, 0 and 60 give starts 0,
    // 300, 300 and a duration of 360.
    starts_.reserve(steps_.size());
    double at = 0;
    for (const WorkoutStep& step : steps_) {
        starts_.push_back(at);
        at += step.seconds;
    }
    duration_ = at;
}

std::int64_t Workout::minutes() const {
    return Format::rounded(duration_ / 60);
}

std::string Workout::percentText(double pct) {
    return voveravu::integerText(Format::rounded(pct * 100)) + "%";
}

std::string Workout::title() const {
    // The origin decides whether the name is translated, so setOrigin can change the title shown.
    // subtitle() follows the same rule.
    return origin_ == Origin::library || origin_ == Origin::test ? trData(name_) : name_;
}

std::string Workout::subtitle() const {
    return origin_ == Origin::library || origin_ == Origin::test ? trData(summary_) : summary_;
}

std::size_t Workout::workCount() const {
    return static_cast<std::size_t>(std::count_if(steps_.begin(), steps_.end(), [](const WorkoutStep& step) {
        return step.role == WorkoutStep::Role::work;
    }));
}

std::size_t Workout::stepIndex(double t) const {
    // An empty workout also gives 0, which is no valid index there; callers check for steps first,
    // as pct and nextWork do.
    if (steps_.size() < 2) return 0;
    // The last start at or before t: a step of no length shares its start with the next one, which
    // is the one under way.
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), t);
    // A time before the first start would otherwise wrap below zero. With starts 0, 300, 300, 360,
    // a t of 300 finds the fourth entry and gives step 2.
    if (after == starts_.begin()) return 0;
    return static_cast<std::size_t>(after - starts_.begin()) - 1;
}

double Workout::pct(double t) const {
    if (steps_.empty()) return 0.6;
    const std::size_t i = stepIndex(t);
    // Past the end this is the last step's end target, since the step clamps its own time.
    return steps_[i].pct(t - starts_[i]);
}

std::optional<std::size_t> Workout::nextWork(double t) const {
    if (steps_.empty()) return std::nullopt;
    // Begins after the step under way, so a work step being ridden is not its own next one. Before
    // the workout starts, step 0 counts as under way and is passed over too.
    for (std::size_t j = stepIndex(t) + 1; j < steps_.size(); ++j)
        if (steps_[j].role == WorkoutStep::Role::work) return j;
    return std::nullopt;
}

// Sums seconds times the fourth power of the level, then takes the fourth root of the mean. Half
// an hour at 1.0 and half an hour at 0.5 give a factor of about 0.854 and a stress of 72.9, where
// a steady hour at the mean of 0.75 gives 56.25.
double Workout::tss() const {
    if (!(duration_ > 0)) return 0;
    double sum = 0;
    for (const WorkoutStep& step : steps_) {
        if (step.from == step.to) {
            sum += step.seconds * std::pow(step.from, 4);
            continue;
        }
        // A ramp in six pieces, each at its middle target: the fourth power punishes the hard end
        // more than one piece at the mean would.
        for (int k = 0; k < 6; ++k) {
            // A ramp from 0.4 to 1.0 is taken at 0.45, 0.55 and so on up to 0.95.
            const double level = step.from + (k + 0.5) * (step.to - step.from) / 6;
            sum += step.seconds / 6 * std::pow(level, 4);
        }
    }
    const double factor = std::pow(sum / duration_, 0.25);
    return duration_ / 3600 * factor * factor * 100;
}

double Workout::intensity() const {
    if (!(duration_ > 0)) return 0;
    // Undoes the last line of tss(): stress over hours over 100 is the factor squared.
    return std::sqrt(tss() / (duration_ / 3600) / 100);
}

Workout::Stress Workout::stress() const {
    return Stress::of(tss());
}

Workout::LengthBand Workout::lengthBand() const {
    // Uses the rounded minutes, so 35 min 30 s counts as 36 and lands in medium.
    return LengthBand::of(minutes());
}

// Three passes, since the set count and the repetition counts are known only once the pass before
// has ended. Work steps carrying sets 7, none, 7, none become sets 1, 2, 1, 3 of 3, with
// repetitions 1 of 2, 1 of 1, 2 of 2 and 1 of 1. Numbering the result again changes nothing.
std::vector<WorkoutStep> Workout::numbered(std::vector<WorkoutStep> steps) {
    // A work step's set key: the set it carries, or for a lone work step a new set of its own. New
    // sets are numbered above every carried one, so they never meet one; a key that tells them
    // apart gives the same sets without adding to the largest carried number (which may be the
    // largest integer).
    struct Key {
        bool lone;
        std::int64_t value;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const {
            // Doubling leaves the lowest bit for the lone flag, so carried set 0 and lone step 0
            // hash apart. Unsigned wrap is harmless, as equality still decides.
            return std::hash<std::int64_t>{}(key.value) * 2 + (key.lone ? 1 : 0);
        }
    };
    std::unordered_map<Key, std::size_t, KeyHash> position; // in order of first appearance, from 0
    // Entries for other roles stay 0 and are not read, because the later passes skip those steps
    // too.
    std::vector<std::size_t> setOf(steps.size());
    std::int64_t lone = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const WorkoutStep& step = steps[i];
        if (step.role != WorkoutStep::Role::work) continue;
        const Key key = step.set ? Key{false, *step.set} : Key{true, lone++};
        // The size is taken before the insertion, so a new key gets the count of earlier sets as
        // its index; a known key keeps the index it has.
        setOf[i] = position.try_emplace(key, position.size()).first->second;
    }
    const auto setCount = static_cast<std::int64_t>(position.size());
    std::vector<std::int64_t> running(position.size(), 0);
    std::int64_t w = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        WorkoutStep& step = steps[i];
        if (step.role != WorkoutStep::Role::work) continue;
        const std::size_t s = setOf[i];
        step.set = static_cast<std::int64_t>(s) + 1;
        step.setCount = setCount;
        step.rep = ++running[s];
        step.work = ++w;
    }
    for (std::size_t i = 0; i < steps.size(); ++i)
        if (steps[i].role == WorkoutStep::Role::work) steps[i].repCount = running[setOf[i]];
    // Until the second pass is over, running holds only the repetitions so far, so the counts are
    // filled in last.
    return steps;
}

} // namespace rovancore
