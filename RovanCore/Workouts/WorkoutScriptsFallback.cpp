// The built-in coach lines: a call to start each effort (warned fifteen seconds ahead after a real
// recovery), the countdown inside long efforts, rotating reminders in long steps, a recovery
// script after each effort and a cool-down that counts the efforts done.
#include "RovanCore/Language/CaseMapping.hpp"
#include "RovanCore/Language/Graphemes.hpp"
#include "RovanCore/Support/Format.hpp"
#include "RovanCore/Workouts/WorkoutScripts.hpp"
#include "VoverAvu/Support/NumberText.hpp"
#include "VoverAvu/Support/Numeric.hpp"

#include <algorithm>
#include <cmath>

namespace rovancore {

namespace {

using Call = CoachCall;
using Role = WorkoutStep::Role;

std::string number(std::int64_t n) {
    return voveravu::integerText(n);
}

std::string cadenceText(const WorkoutStep& step) {
    // Without a cadence this is empty, so callers append it to a detail without asking first. It
    // brings its own separator: 90 gives " · 90 rpm".
    return step.cadence ? " · " + number(*step.cadence) + " rpm" : std::string();
}

bool isWork(const WorkoutStep& step) {
    return step.role == Role::work;
}

// A mark inside a long effort lies within `gap` seconds of `time`.
bool near(const std::vector<double>& marks, double time, double gap) {
    // The comparison is strict: with a gap of 30, a mark at 300 blocks a line at 271 but not one
    // at 270 or 330.
    return std::any_of(marks.begin(), marks.end(), [&](double mark) { return std::abs(mark - time) < gap; });
}

} // namespace

const std::vector<Call>& WorkoutScripts::Fallback::warmup() {
    // Built on the first call and shared from then on. Rows can be added freely, as cycle takes
    // the index modulo the size, but a table must keep at least one row, because cycle divides by
    // that size.
    static const std::vector<Call> rows{
        Call::info("SPIN THE LEGS", "Light gear, quick and easy", "Spin the legs. Light and easy."),
        Call::info("LOOSEN UP", "Drop your shoulders, soft hands", "Loosen up. Drop your shoulders."),
        Call::info("BREATHE DEEP", "Long, slow breaths as it warms up", "Long, slow breaths."),
        Call::info("DRINK", "A few sips before the work starts"),
        Call::info("SETTLE IN", "Find a smooth, easy rhythm"),
    };
    return rows;
}

const std::vector<Call>& WorkoutScripts::Fallback::effort() {
    // Read from row effort + k, so each effort opens one row further on: the first effort starts
    // with RELAX UP TOP, the second with BREATHE.
    static const std::vector<Call> rows{
        Call::info("SETTLE IN", "Find your rhythm. Breathe steady", "Settle in. Breathe steady."),
        Call::info("RELAX UP TOP", "Loose shoulders, still upper body"),
        Call::push("BREATHE", "Deep and rhythmic. Don't hold it", "Breathe deep."),
        Call::info("FORM CHECK", "Knees in line, smooth circles"),
        Call::push("STAY FOCUSED", "Strong and steady to the end", "Stay focused."),
    };
    return rows;
}

const std::vector<Call>& WorkoutScripts::Fallback::lastEffort() {
    // Used in the second half of the last effort only, and entered at effort + k. The row heard
    // first therefore depends on the effort's number and on how many reminders came before it, not
    // on the order here.
    static const std::vector<Call> rows{
        Call::push("LAST ONE", "Make it your best", "Last one. Make it your best."),
        Call::push("DIG IN", "This is where it counts", "Dig in. This is where it counts."),
        Call::push("STAY ON IT", "Don't let the power drift"),
        Call::push("STAY STRONG", "Every minute here counts", "Stay strong."),
    };
    return rows;
}

const std::vector<Call>& WorkoutScripts::Fallback::recover() {
    // Row nth - 1 opens the nth rest of the workout. The rests before and after the last effort
    // have fixed lines instead and don't read this table.
    static const std::vector<Call> rows{
        Call::relax("RECOVER", "Spin easy. Breathe it all out", "Recover. Spin easy."),
        Call::relax("EASE OFF", "Light pedalling. Let the legs refill", "Ease off. Let the legs refill."),
        Call::relax("SPIN EASY", "Shake out your hands and relax", "Spin easy."),
        Call::relax("BREATHE", "Slow your breathing right down", "Breathe it down."),
    };
    return rows;
}

const std::vector<Call>& WorkoutScripts::Fallback::reset() {
    // Entered at nth + j with nth from 1, so the first rest starts at RESET and the third comes
    // round to DRINK.
    static const std::vector<Call> rows{
        Call::info("DRINK", "Sip while it's easy"),
        Call::info("RESET", "Mind on the next one. Calm start"),
        Call::info("STAY LOOSE", "Relax your shoulders and grip"),
    };
    return rows;
}

const std::vector<Call>& WorkoutScripts::Fallback::steady() {
    // Each step starts three rows after the one before it of its kind, so two steps with three
    // reminders each go through all six rows before a third step starts again at the top.
    static const std::vector<Call> rows{
        Call::info("FIND A RHYTHM", "Smooth, even pedalling"),
        Call::info("RELAX", "Loose hands, soft elbows"),
        Call::info("DRINK", "Little and often"),
        Call::info("BREATHE", "Calm, steady breathing"),
        Call::info("FORM CHECK", "Knees in line, smooth circles"),
        Call::info("STAY SMOOTH", "Even pressure through every stroke"),
    };
    return rows;
}

const std::vector<Call>& WorkoutScripts::Fallback::cooldown() {
    // Indexed by the reminder's number within the step alone, so a cool-down starts from the first
    // row.
    static const std::vector<Call> rows{
        Call::relax("SPIN IT OUT", "Easy gear. Let your heart rate fall",
                    "Spin it out. Let your heart rate fall."),
        Call::relax("STRETCH", "Sit up tall, roll your shoulders"),
        Call::relax("DRINK", "Start refuelling now"),
    };
    return rows;
}

std::vector<ScriptLine> WorkoutScripts::fallback(const Workout& workout, std::size_t index,
                                                 const ScriptStep& context) {
    // lines calls this only for steps of positive length in a workout of finite duration. The
    // order in which lines are added here doesn't matter to it, since it sorts the cues by time
    // afterwards.
    const std::vector<WorkoutStep>& steps = workout.steps();
    const WorkoutStep& step = steps[index];
    const double s = step.seconds;
    const double start = workout.starts()[index];
    const WorkoutStep* prev = index > 0 ? &steps[index - 1] : nullptr;
    const WorkoutStep* next = index + 1 < steps.size() ? &steps[index + 1] : nullptr;
    const std::int64_t nth = context.nth;
    const std::int64_t effort = context.effort;
    const std::int64_t efforts = context.efforts;
    // For other roles this also holds after the last effort or in a workout without efforts, so
    // only the work case reads it. The rest case and steadyLines make their own comparisons.
    const bool isLast = effort == efforts;
    const std::string cadence = cadenceText(step);
    // The repeating lines stop this far into a step, so a step of absurd length stays bounded.
    const double limit = strideLimit;
    std::vector<ScriptLine> out;

    // Shared by steady steps and by rests that don't follow an effort straight on. It names the
    // step at its start and then gives a reminder every 100 seconds.
    const auto steadyLines = [&] {
        // A step that opens the workout isn't announced; lines would drop a cue at time zero
        // anyway.
        if (start > 1) {
            std::string text = uppercased(step.label);
            // Counted in graphemes rather than bytes, so accented letters or emoji in a label
            // don't use up the 18 places faster than plain ones.
            if (graphemeCount(text) > 18) text = "STEADY";
            std::string detail;
            const bool free = step.free == true;
            // The order decides: after the last effort the relief line wins over heart zone and
            // percentage, but a free step keeps its own line even then.
            if (efforts > 0 && effort == efforts && !free)
                detail = "The hard work's done. Ride steady";
            else if (free)
                detail = "Ride as you like" + cadence;
            else if (step.heartZone)
                detail = "Heart zone " + number(*step.heartZone) + cadence + " · settle in";
            else
                detail = number(context.pct()) + "%" + cadence + " · settle into a rhythm";
            out.push_back(ScriptLine::at(0, Call::info(std::move(text), std::move(detail))));
        }
        // The last 30 seconds stay silent, so a step needs 130 seconds to get any reminder. One of
        // 330 seconds gets three, at 100, 200 and 300.
        if (s - 30 >= 100) {
            std::int64_t k = 0;
            for (double at = 100; at <= s - 30 && at <= limit; at += 100, ++k) {
                // The cadence takes the first slot and k still moves on, so the table row of that
                // slot is passed over. In the first steady step the reminders then run cadence,
                // RELAX, DRINK.
                if (k == 0 && step.cadence) {
                    const std::string c = number(*step.cadence);
                    out.push_back(ScriptLine::at(
                        at, Call::info(c + " RPM", "Hold the cadence there", "Cadence " + c + ".")));
                } else {
                    // The second step of its kind starts at row (2 - 1) * 3 = 3, BREATHE, where a
                    // first step with three reminders left off.
                    out.push_back(ScriptLine::at(at, cycle(Fallback::steady(), (nth - 1) * 3 + k)));
                }
            }
        }
    };

    switch (step.role) {
    case Role::warmup: {
        // An opener is so short that it gets this one line and none of the warm-up reminders. Part
        // seconds are cut off, so 20.9 reads as 20 s.
        if (step.cue == WorkoutStep::Cue::spin) {
            out.push_back(ScriptLine::at(
                0, Call::info("OPENER",
                              number(voveravu::truncated<std::int64_t>(s)) + " s of quick feet" + cadence,
                              "Opener. Quick feet.")));
            break;
        }
        const auto firstWork = std::find_if(steps.begin(), steps.end(), isWork);
        // The first step of the workout speaks almost at once, a later warm-up step only after 45
        // seconds. With the quiet last 30 seconds, they need at least 33 and 75 seconds to say
        // anything.
        const double first = index == 0 ? 3 : 45;
        if (s - 30 < first) break;
        for (double at = first; at <= s - 30 && at <= limit; at += 90) {
            // The slot is counted on the workout clock, not within the step, so the rotation
            // carries on across several warm-up steps. In the first step, 3 s is slot 0, the
            // greeting, and 93 s is slot 1, the table's first row. A warm-up step starting at 300
            // s speaks at 345 s, slot 3, the third row.
            const auto k = voveravu::floored<std::int64_t>((start + at) / 90);
            if (k >= 1) {
                out.push_back(ScriptLine::at(at, cycle(Fallback::warmup(), k - 1)));
            } else if (firstWork == steps.end()) {
                out.push_back(ScriptLine::at(
                    at, Call::info("WARM UP EASY", "Let the legs wake up gently", "Warm up easy.")));
            } else {
                const double firstStart =
                    workout.starts()[static_cast<std::size_t>(firstWork - steps.begin())];
                // At least one minute is named: a first effort 20 seconds in would otherwise round
                // to 0 min.
                const std::string m = number(std::max<std::int64_t>(1, Format::rounded(firstStart / 60)));
                out.push_back(
                    ScriptLine::at(at, Call::info("WARM UP EASY", "First effort in " + m + " min",
                                                  "Warm up easy. First effort in " + m + " minutes.")));
            }
        }
        break;
    }
    case Role::work: {
        const std::string described = WorkoutCoach::describe(step);
        // 1. The warning after a real recovery.
        if (prev && !isWork(*prev) && prev->seconds >= 30) {
            // This cue sounds inside the step before, although it belongs to this one. The 30
            // seconds asked of that step leave it at least 15 of its own before the warning.
            // Back-to-back efforts get no warning.
            out.push_back(ScriptLine::ahead(
                15, isLast
                        ? Call::info("LAST EFFORT NEXT", described, "Last effort in fifteen. Make it count.")
                        : Call::info("GET READY", described, "Get ready. Next effort in fifteen.")));
        }
        // 2. The go line.
        std::string text;
        std::string detail;
        std::string spoken;
        // The cue chooses the words only; the timing of the lines below depends on length,
        // position and cadence. The prefix for a last effort, set or rep is put in front
        // afterwards.
        switch (step.cue) {
        case WorkoutStep::Cue::spin:
            text = "SPIN IT UP!";
            detail = "Quick feet, light pressure" + cadence;
            spoken = "Spin it up! Quick feet.";
            break;
        case WorkoutStep::Cue::climb:
            text = "CLIMB!";
            detail = described;
            spoken = "Climb! Settle in and drive.";
            break;
        case WorkoutStep::Cue::sprint:
            text = "SPRINT!";
            // A free sprint has no target to describe, so it gets a fixed detail.
            detail = step.free == true ? std::string("Everything you've got") : described;
            spoken = "Sprint! Everything you've got!";
            break;
        case WorkoutStep::Cue::effort:
        case WorkoutStep::Cue::steady:
            text = "GO!";
            detail = described;
            spoken = "Go!";
            break;
        }
        // Only the first rep of the last set announces it. In 3 sets of 4 reps, effort 9 is LAST
        // SET, efforts 4 and 8 are LAST REP, and effort 12 is the last of all and takes LAST ONE.
        // The counts are checked for at least 2 first, so two empty optionals don't pass as equal.
        const bool lastSet = step.setCount.value_or(0) >= 2 && step.set == step.setCount &&
                             (!step.rep || *step.rep == 1) && effort != efforts;
        const bool lastRep = step.repCount.value_or(0) >= 2 && step.rep == step.repCount && effort != efforts;
        // One prefix at most, the rarest event first: last effort, then last set, then last rep.
        if (isLast) {
            text = "LAST ONE · " + text;
            spoken = "Last one! Make it count. " + spoken;
        } else if (lastSet) {
            text = "LAST SET · " + text;
            spoken = "Last set! " + spoken;
        } else if (lastRep) {
            text = "LAST REP · " + text;
            spoken = "Last rep of the set! " + spoken;
        }
        out.push_back(ScriptLine::at(0, Call::go(std::move(text), std::move(detail), std::move(spoken))));

        // Below 25 seconds the go line stands alone. A 40 second effort gets its one line at 20
        // seconds.
        if (s >= 25 && s < 120) {
            // 3. Short efforts: one line at the middle.
            const double h = static_cast<double>(voveravu::rounded<std::int64_t>(s / 2));
            // A cadence target matters more here than being the last effort, which the go line has
            // already said.
            if (step.cadence) {
                const std::string c = number(*step.cadence);
                out.push_back(ScriptLine::at(h, Call::push("HOLD " + c + " RPM", "Smooth, even strokes",
                                                           "Cadence " + c + ". Hold it.")));
            } else if (isLast) {
                out.push_back(
                    ScriptLine::at(h, Call::push("DIG DEEP", "The last effort. Hold it", "Dig deep!")));
            } else {
                out.push_back(
                    ScriptLine::at(h, Call::push("HOLD IT", "Breathe deep. Stay smooth", "Hold it.")));
            }
        } else if (s >= 120) {
            // 5. The marks: halfway, then minutes to go.
            std::vector<double> marks;
            // Times of the lines already placed, counted from the step's start. The minute marks
            // and reminders below check against them, so the halfway line has to come first.
            if (s >= 240) {
                const double half = static_cast<double>(voveravu::rounded<std::int64_t>(s / 2));
                marks.push_back(half);
                out.push_back(
                    ScriptLine::at(half, isLast ? Call::push("HALFWAY", "Half of the last effort. Dig in",
                                                             "Halfway through the last one. Dig in.")
                                                : Call::push("HALFWAY", "Hold it right there",
                                                             "Halfway through this one. Hold it.")));
            }
            if (s >= 480) {
                // m counts back from the end, and stopping at s - 150 keeps the first 150 seconds
                // of the effort free of minute calls.
                for (double m = 300; m <= s - 150 && m <= limit; m += 300) {
                    const double time = s - m;
                    // A minute mark too close to another gives way. In a 600 second effort, 5 MIN
                    // TO GO would fall at 300, right on halfway, so it is left out. In 1200
                    // seconds, the marks end up at 600, 900 and 300.
                    if (near(marks, time, 45)) continue;
                    marks.push_back(time);
                    const std::string n = number(static_cast<std::int64_t>(m / 60));
                    out.push_back(ScriptLine::at(
                        time, Call::push(n + " MIN TO GO",
                                         isLast ? "The last of the work. Stay on it" : "Same steady pressure",
                                         n + " minutes to go.")));
                }
            }
            // 6. The reminders.
            std::int64_t k = 0;
            // Every 90 seconds from the first minute on, ending 55 seconds before the end so that
            // the thirty second call has room.
            for (double m = 60; m <= s - 55 && m <= limit; m += 90) {
                // A skipped slot doesn't advance k, so no row of the rotation is lost. In a 1200
                // second effort the slot at 600 gives way to halfway; 510 had k = 5 and 690 goes
                // on with 6.
                if (near(marks, m, 30)) continue;
                // k is 0 until a reminder has really been placed, so the cadence goes to the first
                // slot that isn't skipped.
                if (k == 0 && step.cadence) {
                    const std::string c = number(*step.cadence);
                    out.push_back(
                        ScriptLine::at(m, Call::info(c + " RPM", "Hold the cadence. Round, even strokes",
                                                     "Cadence " + c + ". Smooth and even.")));
                } else if (m > s / 2 && isLast) {
                    // The urgent rows wait for the second half, so a long last effort still begins
                    // with calm advice.
                    out.push_back(ScriptLine::at(m, cycle(Fallback::lastEffort(), effort + k)));
                } else {
                    out.push_back(ScriptLine::at(m, cycle(Fallback::effort(), effort + k)));
                }
                ++k;
            }
            // 7. Thirty seconds.
            out.push_back(ScriptLine::toGo(
                30, isLast ? Call::push("30 SECONDS!", "The last 30 of the work. Hold it",
                                        "Thirty seconds. The last of the work!")
                           : Call::push("30 SECONDS", "Hold it to the end", "Thirty seconds left.")));
        }
        // 8. Ten seconds, unless another effort follows straight on.
        if (s >= 60 && (!next || !isWork(*next))) {
            // Efforts of 60 to 119 seconds get this call without the thirty second one. A 60
            // second effort before a rest has its go line, a middle line at 30 and this one at 50.
            out.push_back(ScriptLine::toGo(
                10, isLast ? Call::push("10 SECONDS!", "Empty the tank", "Ten seconds! Empty the tank!")
                           : Call::push("10 SECONDS", "Nearly there", "Ten seconds.")));
        }
        break;
    }
    case Role::rest:
        // Only a rest straight after an effort is a recovery. Other rests, such as one after a
        // steady step, are treated as steady riding further down.
        if (effort >= 1 && prev && isWork(*prev)) {
            // A rest this short stays silent, so that nothing talks into the next go line. The
            // next effort isn't announced ahead either, as that takes the same 30 seconds.
            if (s < 30) break;
            if (effort == efforts)
                out.push_back(ScriptLine::at(3, Call::relax("WORK DONE", "Spin easy. The hard part's over",
                                                            "That's the work done. Spin easy.")));
            else if (effort + 1 == efforts)
                out.push_back(
                    ScriptLine::at(3, Call::relax("ONE LEFT", "Recover well. The last effort's next",
                                                  "Spin easy. One left.")));
            else
                out.push_back(ScriptLine::at(3, cycle(Fallback::recover(), nth - 1)));
            // Longer rests add a tip every 90 seconds, ending 40 seconds before the end to stay
            // clear of the fifteen second warning. A rest of 190 seconds has them at 60 and 150.
            if (s >= 120) {
                std::int64_t j = 0;
                for (double m = 60; m <= s - 40 && m <= limit; m += 90, ++j)
                    out.push_back(ScriptLine::at(m, cycle(Fallback::reset(), nth + j)));
            }
            break;
        }
        steadyLines();
        break;
    case Role::steady:
        steadyLines();
        break;
    case Role::cooldown: {
        // The count covers the whole workout, not just the efforts before this step.
        const std::size_t workCount = workout.workCount();
        out.push_back(
            ScriptLine::at(3, Call::relax("COOL DOWN",
                                          workCount == 1  ? std::string("1 effort done. You've earned it")
                                          : workCount > 1 ? number(static_cast<std::int64_t>(workCount)) +
                                                                " efforts done. You've earned it"
                                                          : std::string("Ease right off. You've earned it"),
                                          "Cool down now. You've earned it.")));
        // Tips end 75 seconds before the end, so at least 15 seconds separate them from the one
        // minute call. A 300 second cool-down speaks at 3, 100, 200 and 240.
        if (s - 75 >= 100) {
            std::int64_t j = 0;
            for (double at = 100; at <= s - 75 && at <= limit; at += 100, ++j)
                out.push_back(ScriptLine::at(at, cycle(Fallback::cooldown(), j)));
        }
        if (s >= 150)
            out.push_back(ScriptLine::toGo(
                60, Call::relax("ALMOST DONE", "One minute to go", "Almost done. One minute.")));
        break;
    }
    case Role::ramp:
        // The percentage is the higher end of the step, and this is the step's only built-in line.
        out.push_back(
            ScriptLine::at(0, Call::push(number(context.pct()) + "%", "Hold it as long as you can")));
        break;
    }
    return out;
}

} // namespace rovancore
