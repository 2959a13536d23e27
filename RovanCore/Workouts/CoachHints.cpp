/*
 * Turns a stream of ride readings into at most one coaching hint per reading. update() smooths the
 * power, notes the step, gathers candidates in order of priority, times how long each condition
 * has held, and gives the first that passes the spacing rules, with its text from words(). A
 * candidate that is held back leaves no mark on the spacing records. Cues spoken elsewhere must be
 * reported through heard(), since hints keep their distance from them too. spoken() and
 * zoneFactor() use none of the object's state.
 */
#include "RovanCore/Workouts/CoachHints.hpp"

#include "RovanCore/Language/CaseMapping.hpp"
#include "RovanCore/Support/RawTexts.hpp"
#include "VoverAvu/Support/NumberText.hpp"
#include "VoverAvu/Support/Numeric.hpp"
#include "VoverAvu/Support/UTF8.hpp"

#include <algorithm>
#include <cmath>
#include <span>

namespace rovancore {

namespace {

using Role = WorkoutStep::Role;
using Kind = CoachHints::Kind;

constexpr std::array<std::string_view, CoachHints::allCases.size()> kindNames{
    "next", "cadenceUp", "cadenceDown", "spinUp", "easeIn", "holdIt", "bringUp", "easyNow"};

// The reading step is capped, so a pause in the feed does not count as riding.
constexpr double maxStep = 2;
// The smoothing's time constant, s.
constexpr double smoothing = 6;
// The least gap between anything said and a hint, and between a scheduled cue and a hint.
constexpr double quietAround = 12;
// A preview comes when the step has more than quietEnd and at most this many seconds left.
constexpr double previewFrom = 22;
// No preview when a cue falls in this many seconds before the next step: it says so itself.
constexpr double previewCueWindow = 30;
// Stands in for a kind with no earlier hint. Clocks here are at least 0, so the gap is at least
// 1000 s and passes sameSpacing.
constexpr double neverGiven = -1000;

std::string whole(double x) {
    return voveravu::integerText(voveravu::rounded<std::int64_t>(x));
}

double peak(const WorkoutStep& s) {
    return std::max(s.from, s.to);
}

// Whether a change of step is worth announcing. Only the higher end of each power range is
// compared, so a ramp from 0.5 to 0.9 and a steady 0.9 count as the same effort; an unset free
// flag counts as false.
bool differs(const WorkoutStep& a, const WorkoutStep& b) {
    return std::abs(peak(a) - peak(b)) >= 0.05 || a.cadence != b.cadence ||
           a.free.value_or(false) != b.free.value_or(false) || a.heartZone != b.heartZone;
}

} // namespace

std::string_view toRaw(CoachHints::Kind kind) {
    return textOf(kindNames, kind);
}

std::optional<CoachHints::Kind> hintKindFromRaw(std::string_view raw) {
    return fromTexts<Kind>(kindNames, raw);
}

CoachHints::CoachHints(WorkoutCoach coach, double lastSaid) : coach_(std::move(coach)), lastSaid_(lastSaid) {}

void CoachHints::heard(double at) {
    // The later time wins, so a cue reported late cannot shorten the quiet time after a newer one.
    lastSaid_ = std::max(lastSaid_, at);
}

bool CoachHints::cueBetween(double lo, double hi) const {
    const auto& cues = coach_.cues(); // sorted by time
    const auto first = std::partition_point(cues.begin(), cues.end(),
                                            [&](const WorkoutCoach::Cue& cue) { return !(cue.at > lo); });
    // The first cue after lo decides alone, as the later ones lie further on. Both ends are open:
    // a cue exactly at hi does not count.
    return first != cues.end() && first->at < hi;
}

bool CoachHints::cueNear(double t) const {
    // |at - t| < quietAround, searched: a difference of doubles never runs against the order of its
    // terms, so the cues with at - t <= -quietAround come first and the search finds what a scan
    // would.
    const auto& cues = coach_.cues();
    const auto first = std::partition_point(
        cues.begin(), cues.end(), [&](const WorkoutCoach::Cue& cue) { return cue.at - t <= -quietAround; });
    // A cue exactly 12 s away is not near: for t = 100, cues at 88 and 112 both leave room for a
    // hint.
    return first != cues.end() && first->at - t < quietAround;
}

// Decides whether the following step may be previewed now. If it starts at 600, the preview can
// come from 578 until just before 588, and a cue after 570 and before 600 rules it out. Short
// steps, and a rest or cooldown ahead, get no preview.
bool CoachHints::nextUp(std::size_t i, double left) const {
    const Workout& w = coach_.workout();
    if (i + 1 >= w.steps().size()) return false;
    if (announced_.contains(static_cast<std::int64_t>(i))) return false;
    if (!(left > quietEnd && left <= previewFrom)) return false;
    const WorkoutStep& s = w.steps()[i];
    const WorkoutStep& n = w.steps()[i + 1];
    if (n.calls) return false;
    if (!(s.seconds >= 45) || !(n.seconds >= 30)) return false;
    if (n.role == Role::rest || n.role == Role::cooldown) return false;
    if (!differs(s, n)) return false;
    const double nextStart = w.starts()[i + 1];
    return !cueBetween(nextStart - previewCueWindow, nextStart);
}

std::optional<CoachHints::Hint> CoachHints::update(const Reading& r) {
    const Workout& w = coach_.workout();
    if (w.steps().empty() || w.isTest() || !(r.clock >= 0 && r.clock < w.duration())) return std::nullopt;
    // The words quote whole numbers, and one bad power would poison the smoothing for the ride.
    if (!std::isfinite(r.power) || !std::isfinite(r.cadence) || !std::isfinite(r.target)) return std::nullopt;

    double dt = 0;
    // A clock that steps back gives 0, and a gap of 30 s counts as 2.
    if (lastClock_) dt = std::clamp(r.clock - *lastClock_, 0.0, maxStep);
    lastClock_ = r.clock;

    // The first reading sets the starting value. After that each one closes dt / 6 of the gap:
    // with dt = 1, a smoothed 200 W and a reading of 260 W give 210 W.
    if (!smooth_)
        smooth_ = r.power;
    else
        *smooth_ += (r.power - *smooth_) * std::min(1.0, dt / smoothing);

    const std::size_t i = w.stepIndex(r.clock);
    // Counts and condition timers belong to one step and start afresh here. lastByKind_ and
    // announced_ stay, so the gap between hints of one kind also holds across steps.
    if (static_cast<std::int64_t>(i) != step_) {
        step_ = static_cast<std::int64_t>(i);
        countInStep_ = {};
        since_ = {};
    }

    const WorkoutStep& s = w.steps()[i];
    const double start = w.starts()[i];
    const double local = r.clock - start;
    const double left = start + s.seconds - r.clock;

    // Three places are enough: one preview, one cadence hint and one power hint, since the
    // branches within each group exclude each other. The order of adding is the order of
    // preference below.
    std::array<Candidate, 3> candidates{};
    std::size_t count = 0;
    if (nextUp(i, left)) candidates[count++] = {Kind::next, 0};

    const double c = r.cadence;
    if (c > 20 && s.seconds >= 40) {
        if (s.cadence) {
            const auto t = static_cast<double>(*s.cadence);
            // With 90 rpm asked, the hints start below 82 and above 100; more room is left for
            // spinning fast than for grinding.
            if (c < t - 8)
                candidates[count++] = {Kind::cadenceUp, 10};
            else if (c > t + 10)
                candidates[count++] = {Kind::cadenceDown, 10};
        } else if (r.held && s.role == Role::work && c < 65 && peak(s) >= 0.85) {
            candidates[count++] = {Kind::spinUp, 15};
        }
    }

    // Power hints are left out when the trainer holds the target itself. The test for a target
    // above 0 also keeps the division below defined.
    const bool paced =
        !r.held && !s.isShortFree() && s.cue != WorkoutStep::Cue::sprint && r.target > 0 && *smooth_ > 20;
    if (paced) {
        const double smooth = *smooth_;
        const double f = smooth / r.target;
        if (s.role == Role::steady && s.seconds >= 120 && s.free != true) {
            // At a target of 200 W, this means over 224 W or under 170 W, held for 20 s.
            if (f > 1.12)
                candidates[count++] = {Kind::holdIt, 20};
            else if (f < 0.85)
                candidates[count++] = {Kind::bringUp, 20};
        } else if (s.role == Role::rest && s.seconds >= 45) {
            // Both limits must be passed. At a 50 W target the 30 W margin decides (over 80 W); at
            // 150 W the ratio does (over 195 W).
            if (smooth > r.target + 30 && f > 1.3) candidates[count++] = {Kind::easyNow, 10};
        } else if (s.role == Role::work && s.seconds >= 60) {
            // Going too hard early in a long interval asks for settling in. From 90 s on the same
            // excess becomes holdIt, whose own timer then starts from zero.
            if (f > 1.1 && local < 90 && s.seconds >= 180)
                candidates[count++] = {Kind::easeIn, 8};
            else if (f > 1.08)
                candidates[count++] = {Kind::holdIt, 12};
            else if (f < 0.9)
                candidates[count++] = {Kind::bringUp, 15};
        }
    }

    const std::span<const Candidate> proposed(candidates.data(), count);
    // since_ keeps the clock at which a condition began, and one reading without it clears the
    // timer. This runs before the spacing checks, so conditions go on being timed while hints are
    // held back.
    for (const Kind kind : allCases) {
        const bool isCandidate =
            std::any_of(proposed.begin(), proposed.end(),
                        [&](const Candidate& candidate) { return candidate.kind == kind; });
        auto& timer = since_[index(kind)];
        if (!isCandidate)
            timer.reset();
        else if (!timer)
            timer = r.clock;
    }

    if (!(r.clock - lastSaid_ >= quietAround) || !(r.clock - lastHint_ >= minSpacing)) return std::nullopt;
    if (cueNear(r.clock) || proposed.empty()) return std::nullopt;

    // In a 300 s step, hints other than the preview can come from 10 s through 288 s.
    const bool settled = left >= quietEnd && local >= settle;
    for (const Candidate& candidate : proposed) {
        const std::size_t k = index(candidate.kind);
        // since_ has a value for each candidate, as the loop above has just set it. The preview
        // waits 0 s, so it can be given on its first reading.
        if (!(r.clock - *since_[k] >= candidate.wait)) continue;
        if (!(r.clock - lastByKind_[k].value_or(neverGiven) >= sameSpacing)) continue;
        if (candidate.kind != Kind::next && (!settled || countInStep_[k] >= perStep)) continue;
        auto call = words(candidate.kind, i, r);
        if (!call) continue;
        // Marked only once the words exist, so a preview that was held back can still be given on
        // a later reading.
        if (candidate.kind == Kind::next) announced_.insert(static_cast<std::int64_t>(i));
        countInStep_[k] += 1;
        lastByKind_[k] = r.clock;
        lastHint_ = r.clock;
        // A hint also counts as something said, just like a cue passed to heard().
        lastSaid_ = r.clock;
        since_[k].reset();
        return Hint{candidate.kind, std::move(*call), r.clock};
    }
    return std::nullopt;
}

std::optional<WorkoutCoach::Call> CoachHints::words(Kind kind, std::size_t i, const Reading& r) const {
    const Workout& w = coach_.workout();
    const WorkoutStep& s = w.steps()[i];
    const std::int64_t target = voveravu::rounded<std::int64_t>(r.target);
    const std::string T = voveravu::integerText(target);
    // The smoothed power is quoted, the same value the hint was judged by, while the cadence is
    // the raw reading.
    const std::string P = whole(smooth_.value_or(r.power));
    const std::string C = whole(r.cadence);
    const std::string asked = s.cadence ? voveravu::integerText(*s.cadence) : std::string();
    using Call = WorkoutCoach::Call;
    switch (kind) {
    case Kind::next: {
        if (i + 1 >= w.steps().size()) return std::nullopt;
        const WorkoutStep& n = w.steps()[i + 1];
        return Call::info("COMING UP", WorkoutCoach::describe(n), "Coming up: " + spoken(n) + ".");
    }
    case Kind::cadenceUp:
        if (!s.cadence) return std::nullopt;
        return Call::push("CADENCE UP", asked + " rpm asked \u00b7 you're on " + C,
                          "Cadence up. Find " + asked + ".");
    case Kind::cadenceDown:
        if (!s.cadence) return std::nullopt;
        return Call::info("EASE THE CADENCE", asked + " rpm asked \u00b7 you're on " + C,
                          "Ease the cadence back to " + asked + ".");
    case Kind::spinUp:
        return Call::info("SPIN IT UP", "Over 80 rpm makes the load kinder",
                          "Spin it up a little. The load's kinder over eighty.");
    case Kind::easeIn:
        return Call::info("EASE INTO IT", T + " W is the target \u00b7 settle there",
                          "Ease into it. Settle at the target.");
    case Kind::holdIt:
        // Both work and steady steps can propose this kind, so the role picks the wording.
        if (s.role == Role::work)
            return Call::push("HOLD IT", "A touch over \u00b7 " + T + " W is plenty",
                              "Hold it there. Don't chase more.");
        return Call::info("STEADY", T + " W is the pace today", "Steady. Hold the pace you were given.");
    case Kind::bringUp:
        return Call::push("BRING IT UP", T + " W asked \u00b7 you're on " + P + " W",
                          "Bring it up a little, to the target.");
    case Kind::easyNow:
        // The quoted limit is the target plus 10 W, so 100 W gives "under 110 W"; the saturating
        // sum cannot overflow on a huge target.
        return Call::relax("EASY NOW",
                           "Recovery \u00b7 under " +
                               voveravu::integerText(voveravu::saturatingAdd(target, 10)) + " W",
                           "Easy now. Let the legs recover.");
    }
    return std::nullopt;
}

std::string CoachHints::spoken(const WorkoutStep& step) {
    std::string length;
    const double minutes = step.seconds / 60;
    // Only whole minutes are spoken as minutes: 300 s gives "5 minutes", but 90 s gives "90
    // seconds".
    if (minutes >= 1 && std::trunc(minutes) == minutes) {
        const auto m = voveravu::truncated<std::int64_t>(minutes);
        length = voveravu::integerText(m) + (m == 1 ? " minute" : " minutes");
    } else {
        length = voveravu::integerText(voveravu::truncated<std::int64_t>(step.seconds)) + " seconds";
    }
    // Spelt out for the voice before lowercasing, because the search text has capital letters.
    const std::string label = voveravu::replacedAll(step.label, "VO\u2082", "V O 2");
    std::string target;
    // A free step is called free even if it has a heart zone, and a heart zone takes the place of
    // the percentage.
    if (step.free == true)
        target = "ridden free";
    else if (step.heartZone)
        target = "in heart zone " + voveravu::integerText(*step.heartZone);
    else
        target = "at " + whole(peak(step) * 100) + " percent";
    std::string out = length + " " + lowercased(label) + ", " + target;
    if (step.cadence) out += ", " + voveravu::integerText(*step.cadence) + " r p m";
    return out;
}

double CoachHints::zoneFactor(double current, double heartRate, HeartZone zone, double dt) {
    const auto lo = static_cast<double>(zone.lo);
    const auto hi = static_cast<double>(zone.hi);
    // Half a beat above the zone and 3 beats below it change nothing. At 5 beats over, the factor
    // falls by 5 * 0.0012 + 0.003 = 0.009 per second; both directions reach their caps at 10 beats
    // outside.
    if (heartRate - hi > 0.5)
        current -= dt * std::min(0.015, (heartRate - hi) * 0.0012 + 0.003);
    else if (lo - heartRate > 3)
        current += dt * std::min(0.004, (lo - heartRate) * 0.0003 + 0.001);
    return std::clamp(current, 0.5, 1.25);
}

} // namespace rovancore
