// The "steps" list of a workout file: plain steps and sets, each step with its target, cue, label
// and coach calls. Sets are expanded repetition by repetition; the calls of each placed step are
// chosen for its repetition and their "{rep}" and "{reps}" filled in.
#include "RovanCore/Language/Graphemes.hpp"
#include "RovanCore/Workouts/WorkoutFile.hpp"
#include "VoverAvu/Support/NumberText.hpp"
#include "VoverAvu/Support/Numeric.hpp"
#include "VoverAvu/Support/UTF8.hpp"

#include <algorithm>
#include <cmath>

namespace rovancore {
namespace {

using Role = WorkoutStep::Role;
using Cue = WorkoutStep::Cue;

template <std::size_t N> std::string joined(const std::array<std::string_view, N>& words) {
    std::string out;
    for (std::size_t i = 0; i < N; ++i) {
        if (i > 0) out += ", ";
        out += words[i];
    }
    return out;
}

std::string text(std::int64_t n) {
    return voveravu::integerText(n);
}

// The pieces of the text with every "{rep}" and "{reps}" filled in, handed to `piece` in order.
// One pass gives what replacing all "{rep}" and then all "{reps}" would: the two never overlap, and
// a number holds neither.
template <class Piece>
void eachPiece(std::string_view text, std::string_view rep, std::string_view reps, Piece piece) {
    // Start of the text not yet handed on; at is the brace under test. "Rep {rep} of {reps}" with
    // 2 and 5 is handed on as "Rep ", "2", " of ", "5" and an empty tail.
    std::size_t from = 0;
    std::size_t at = text.find('{');
    while (at != std::string_view::npos) {
        const std::string_view rest = text.substr(at);
        std::string_view number;
        std::size_t length = 0;
        // The closing brace is part of the match, so "{reps}" can't be taken for "{rep}" and the
        // order of the two tests doesn't matter.
        if (rest.starts_with("{rep}")) {
            number = rep;
            length = 5;
        } else if (rest.starts_with("{reps}")) {
            number = reps;
            length = 6;
        }
        // Some other brace: the search moves one character on while from stays, so the brace
        // remains in the output. "{{rep}" with 3 becomes "{3".
        if (length == 0) {
            at = text.find('{', at + 1);
            continue;
        }
        piece(text.substr(from, at - from));
        piece(number);
        from = at + length;
        at = text.find('{', from);
    }
    piece(text.substr(from));
}

// The text filled in, made once at its size (so a short one needs no memory of its own). A text
// without a brace is copied as it is.
std::string filled(const std::string& text, std::string_view rep, std::string_view reps) {
    if (text.find('{') == std::string::npos) return text;
    std::size_t size = 0;
    eachPiece(text, rep, reps, [&](std::string_view piece) { size += piece.size(); });
    std::string out;
    out.reserve(size);
    eachPiece(text, rep, reps, [&](std::string_view piece) { out += piece; });
    return out;
}

std::optional<std::string> filled(const std::optional<std::string>& text, std::string_view rep,
                                  std::string_view reps) {
    if (!text) return std::nullopt;
    return filled(*text, rep, reps);
}

// The part of a place that names a call list's elements: "call 2", "firstCalls 1".
std::string_view callWord(std::string_view key) {
    return key == "calls" ? std::string_view("call") : key;
}

// An absent value passes, and so does one exactly at the limit. Counting grapheme clusters makes a
// letter with its combining accent one character, however many bytes it takes.
void checkLength(WorkoutFile::Fields& fields, const std::optional<std::string>& value, std::string_view key,
                 std::int64_t limit, std::string_view advice) {
    if (!value) return;
    const auto count = static_cast<std::int64_t>(graphemeCount(*value));
    if (count > limit)
        throw fields.fail("\"" + std::string(key) + "\" is " + text(count) + " characters; " +
                          std::string(advice));
}

} // namespace

// Only "text" is trimmed; detail and say are kept as written. Lengths are measured before
// instance() fills in the placeholders, which can't push a step's call over a limit: "{rep}"
// counts as five characters here, and a repetition number has at most two digits.
CoachCall WorkoutFile::callWords(Fields& fields, CoachCall::Style style) {
    const auto raw = fields.string("text");
    const std::string trimmed = raw ? std::string(voveravu::trimmedBlanks(*raw, false)) : std::string();
    // A missing "text" and one made only of blanks both end here, since each gives an empty
    // trimmed string.
    if (trimmed.empty()) throw fields.fail("needs \"text\": the big words on screen.");
    checkLength(fields, trimmed, "text", titleLimit,
                "keep it to about 22 (" + text(titleLimit) + " at most).");
    auto detail = fields.string("detail");
    checkLength(fields, detail, "detail", detailLimit,
                "keep it to about 48 (" + text(detailLimit) + " at most).");
    auto say = fields.string("say");
    checkLength(fields, say, "say", spokenLimit, "keep it to a sentence or two.");
    return CoachCall{trimmed, std::move(detail), style, std::move(say)};
}

// The cue matters only for a warm-up and the ramp number only for a ramp step; other roles ignore
// both.
std::string WorkoutFile::defaultLabel(Role role, Cue cue, std::int64_t ramp) {
    switch (role) {
    case Role::warmup:
        return cue == Cue::spin ? "Opener" : "Warm up";
    case Role::work:
        return "Effort";
    case Role::rest:
        return "Easy";
    case Role::steady:
        return "Steady";
    case Role::cooldown:
        return "Cool down";
    case Role::ramp:
        return "Step " + text(ramp);
    }
    return {};
}

CoachCall::Style WorkoutFile::defaultStyle(Role role, const ScriptLine::Anchor& anchor) {
    using Style = CoachCall::Style;
    // Tested before the role because it overrides it: a "before" call on a work step is info, not
    // push.
    if (anchor.kind == ScriptLine::Anchor::Kind::ahead) return Style::info;
    switch (role) {
    case Role::warmup:
    case Role::steady:
        return Style::info;
    case Role::rest:
    case Role::cooldown:
        return Style::relax;
    case Role::ramp:
        return Style::push;
    case Role::work:
        // For a work step "at": 0 gives go, while "at": 5 and "toGo": 0 both give push.
        return anchor.kind == ScriptLine::Anchor::Kind::start && anchor.seconds == 0 ? Style::go
                                                                                     : Style::push;
    }
    return Style::info;
}

// 33.333 becomes 3333 hundredths and is written 33.33; 95.004 rounds to a whole 95 and is written
// without a point.
std::string WorkoutFile::number(double x) {
    if (!std::isfinite(x)) return "null";
    const double rounded = std::round(x * 100) / 100;
    // Multiplying a huge finite x by 100 can overflow to infinity; x is then written unrounded.
    if (!std::isfinite(rounded)) return JSONValue::canonicalNumber(x);
    // The size test keeps the conversion to a 64-bit integer in range. A tiny negative such as
    // -0.001 rounds to minus zero and comes out as 0.
    if (rounded == std::trunc(rounded) && std::fabs(rounded) < 1e15)
        return voveravu::integerText(voveravu::truncated<std::int64_t>(rounded));
    return JSONValue::canonicalNumber(rounded);
}

// placed_ runs over the whole file, not one set, so a StepReader serves a single file. The test
// comes before the count: step 21,600 is accepted and the next one refused.
void WorkoutFile::StepReader::place() {
    if (placed_ >= mostSteps)
        throw Problem("It has over " + text(mostSteps) +
                      " steps once its sets are repeated; a workout can have up to " + text(mostSteps) + ".");
    ++placed_;
}

std::vector<WorkoutStep> WorkoutFile::StepReader::read(std::span<const JSONValue> steps) {
    std::vector<WorkoutStep> out;
    for (std::size_t n = 0; n < steps.size(); ++n) {
        const std::string place = "step " + text(static_cast<std::int64_t>(n) + 1);
        if (!steps[n].isObject()) throw Problem(place + " should be an object, { \"type\": … }.");
        Fields fields(steps[n], place);
        // Asking for "type" here also marks it as known, which set() relies on because it never
        // asks itself. A missing type compares unequal to "set" and goes on to stepTemplate(),
        // which reports it.
        if (fields.string("type") == "set") {
            std::vector<WorkoutStep> expanded = set(fields);
            // When nothing has been placed yet, the set's vector is taken over whole; expanded is
            // then empty and the insert below adds nothing.
            if (out.empty()) out.swap(expanded);
            out.insert(out.end(), std::make_move_iterator(expanded.begin()),
                       std::make_move_iterator(expanded.end()));
        } else {
            const Template plain = stepTemplate(fields, false);
            this->place();
            // A plain step is repetition 1 of 1, so "{rep}" and "{reps}" in its calls both become
            // 1.
            out.push_back(instance(plain, 1, 1, std::nullopt, std::nullopt));
        }
        // Has to follow set() or stepTemplate(), which ask for the remaining keys.
        fields.done();
    }
    return out;
}

// Each child object is parsed once into a template, then copied for each repetition. With
// "repeat": 3, one work step and one between step, the result is work, rest, work, rest, work if
// the between step is a rest: 3 × 1 + 2 × 1 = 5 steps.
std::vector<WorkoutStep> WorkoutFile::StepReader::set(Fields& fields) {
    const std::int64_t repeat = fields.integer("repeat").value_or(1);
    if (repeat < 1 || repeat > mostReps)
        throw fields.fail("\"repeat\" should be from 1 to " + text(mostReps) + ".");
    const auto steps = fields.array("steps");
    if (!steps || steps->empty()) throw fields.fail("a set needs \"steps\": what to ride each time round.");
    const std::vector<Template> body = templates(*steps, fields.path(), "step");
    std::vector<Template> between;
    // Read and checked even when "repeat" is 1 and no between step will be placed.
    if (const auto list = fields.array("between")) between = templates(*list, fields.path(), "between step");
    // Looks at the body only; a work step under "between" doesn't satisfy the rule.
    if (std::none_of(body.begin(), body.end(), [](const Template& t) { return t.step.role == Role::work; }))
        throw fields.fail("a set needs at least one \"work\" step.");
    // Taken once the set has passed its checks. Work steps of every repetition share this number,
    // including those under "between"; steps of other roles get none.
    const std::int64_t number = nextSet++;
    const auto setFor = [number](const Template& t) {
        return t.step.role == Role::work ? std::optional<std::int64_t>(number) : std::nullopt;
    };
    std::vector<WorkoutStep> out;
    // Past the step limit place() refuses the set before the vector grows again.
    const auto placed = static_cast<std::size_t>(repeat) * body.size() +
                        static_cast<std::size_t>(repeat - 1) * between.size();
    out.reserve(std::min(placed, static_cast<std::size_t>(mostSteps)));
    for (std::int64_t r = 1; r <= repeat; ++r) {
        for (const Template& t : body) {
            place();
            out.push_back(instance(t, r, repeat, setFor(t), repeat));
        }
        // Between steps lie only in the gaps, so none follows the last repetition.
        if (r == repeat) break;
        for (const Template& t : between) {
            place();
            // The gaps number one fewer than the repetitions, so "lastCalls" must be matched
            // against repeat - 1, while "{reps}" still shows the full count. With "repeat": 3, the
            // second gap is the last one and its "{rep} of {reps}" reads "2 of 3".
            out.push_back(instance(t, r, repeat - 1, setFor(t), repeat));
        }
    }
    return out;
}

// Places are nested in the messages: the second between step of the set at "step 3" is "step 3,
// between step 2".
std::vector<WorkoutFile::StepReader::Template>
WorkoutFile::StepReader::templates(std::span<const JSONValue> list, std::string_view path,
                                   std::string_view word) {
    std::vector<Template> out;
    out.reserve(list.size());
    for (std::size_t m = 0; m < list.size(); ++m) {
        const std::string place =
            std::string(path) + ", " + std::string(word) + " " + text(static_cast<std::int64_t>(m) + 1);
        if (!list[m].isObject()) throw Problem(place + " should be an object, { \"type\": … }.");
        Fields fields(list[m], place);
        // Keeps sets one level deep, so expansion needs no recursion. stepTemplate() asks for
        // "type" again, which Fields allows.
        if (fields.string("type") == "set") throw fields.fail("a set can't hold another set.");
        out.push_back(stepTemplate(fields, true));
        fields.done();
    }
    return out;
}

// Keys are asked for in a fixed order, and the first fault in that order is the one reported.
// Calls stay in the template with their placeholders unfilled, since the repetition isn't known
// yet.
WorkoutFile::StepReader::Template WorkoutFile::StepReader::stepTemplate(Fields& fields, bool inSet) {
    Template out;
    WorkoutStep& step = out.step;
    const auto type = fields.string("type");
    if (!type) throw fields.fail("needs a \"type\": " + joined(stepTypes) + ".");
    const auto role = stepRoleFromRaw(*type);
    if (!role) throw fields.fail("unknown type \"" + *type + "\". Use " + joined(stepTypes) + ".");
    step.role = *role;
    // allowRamp has to be set before reading begins, because it is tested as each step is parsed.
    if (step.role == Role::ramp && !allowRamp)
        throw fields.fail("\"ramp\" steps belong to the ramp test (\"test\": \"ramp\").");

    const auto duration = fields.time("duration");
    // Zero and negative times get the same message as a missing one. The only upper bound applied
    // by this point is the one on numbers in Fields.
    if (!duration || !(*duration > 0))
        throw fields.fail("needs a \"duration\": seconds (90) or minutes and seconds (\"1:30\").");
    step.seconds = *duration;

    // All three are read before any is judged, so a wrong mix gets the message about targets and
    // not one about unknown fields.
    const auto power = fields.number("power");
    const auto from = fields.number("from");
    const auto to = fields.number("to");
    const bool flat = power && !from && !to;
    // Passes "power" alone, or "from" and "to" together. "power" with "from", a lone "to" and no
    // target at all are refused, so the optionals dereferenced next hold values.
    if (!flat && !(!power && from && to))
        throw fields.fail(
            "give either \"power\" (one target) or \"from\" and \"to\" (a ramp), as a percentage of FTP.");
    const double start = flat ? *power : *from;
    const double end = flat ? *power : *to;
    for (const double target : {start, end})
        if (!powerRange.contains(target))
            throw fields.fail("a target of " + number(target) + "% is out of range: use " +
                              text(powerRange.lower) + " to " + text(powerRange.upper) +
                              " (percent of FTP, so 95 not 0.95).");
    // The file gives percentages, the step holds fractions of FTP: 95 is stored as 0.95.
    step.from = start / 100;
    step.to = end / 100;

    // Settled before the label below, because a warm-up's default label depends on its cue.
    step.cue = step.role == Role::work ? Cue::effort : Cue::steady;
    if (const auto cue = fields.string("cue")) {
        const auto parsed = stepCueFromRaw(*cue);
        if (!parsed) throw fields.fail("unknown cue \"" + *cue + "\". Use " + joined(cues) + ".");
        step.cue = *parsed;
    }
    step.cadence = fields.integer("cadence");
    if (step.cadence && !cadenceRange.contains(static_cast<double>(*step.cadence)))
        throw fields.fail("a cadence of " + text(*step.cadence) + " rpm is out of range (" +
                          text(cadenceRange.lower) + " to " + text(cadenceRange.upper) + ").");
    step.heartZone = fields.integer("heartZone");
    if (step.heartZone && !heartZones.contains(static_cast<double>(*step.heartZone)))
        throw fields.fail("\"heartZone\" should be a heart-rate zone from " + text(heartZones.lower) +
                          " to " + text(heartZones.upper) + ".");
    // Counted before the label is made, so the first ramp step is "Step 1". Ramp steps with a
    // label of their own count too. The count is per step object: repetitions of one inside a set
    // share the same label.
    if (step.role == Role::ramp) ++ramps;
    // A label from the file is taken as it stands, with no trimming or length check here.
    step.label = fields.string("label").value_or(defaultLabel(step.role, step.cue, ramps));
    step.free = fields.boolean("free");

    // Absent and empty lists stay distinct: no "calls" key leaves this without a value, while
    // "calls": [] holds an empty list.
    out.calls = calls(fields, "calls", step.role);
    out.first = calls(fields, "firstCalls", step.role);
    out.last = calls(fields, "lastCalls", step.role);
    // The two keys are read for plain steps as well, so that the author gets this explanation
    // instead of "unknown field". Even an empty list is refused here.
    if (!inSet && (out.first || out.last))
        throw fields.fail("\"firstCalls\" and \"lastCalls\" belong to steps in a set.");
    return out;
}

// Order in the file is kept; calls are not sorted by time, and their times are not compared with
// the step's duration here.
std::optional<std::vector<ScriptLine>> WorkoutFile::StepReader::calls(Fields& fields, std::string_view key,
                                                                      Role role) {
    const auto list = fields.array(key);
    if (!list) return std::nullopt;
    std::vector<ScriptLine> out;
    out.reserve(list->size());
    for (std::size_t i = 0; i < list->size(); ++i) {
        const std::string place =
            fields.path() + ", " + std::string(callWord(key)) + " " + text(static_cast<std::int64_t>(i) + 1);
        const JSONValue& element = (*list)[i];
        if (!element.isObject()) throw Problem(place + " should be an object, { \"at\": 0, \"text\": … }.");
        Fields call(element, place);
        using Kind = ScriptLine::Anchor::Kind;
        const std::pair<std::string_view, Kind> anchors[] = {
            {"at", Kind::start}, {"toGo", Kind::end}, {"before", Kind::ahead}};
        std::optional<double> times[3];
        // Reads all three anchors before counting them, so a second one leads to the "exactly one"
        // message and not to an unknown field in done().
        for (std::size_t a = 0; a < 3; ++a)
            times[a] = call.time(anchors[a].first);
        std::optional<ScriptLine::Anchor> anchor;
        int given = 0;
        for (std::size_t a = 0; a < 3; ++a) {
            if (!times[a]) continue;
            // The sign is tested before the count: "at": -5 together with "toGo": 10 reports the
            // negative time.
            if (*times[a] < 0)
                throw call.fail("\"" + std::string(anchors[a].first) + "\" can't be negative.");
            // A later anchor overwrites an earlier one, which does no harm because the result is
            // used only when exactly one was given.
            anchor = ScriptLine::Anchor{anchors[a].second, *times[a]};
            ++given;
        }
        if (given != 1)
            throw call.fail(
                "give exactly one of \"at\" (seconds after the step starts), \"toGo\" (before it ends) or "
                "\"before\" (before it starts).");
        // The default depends on the anchor, so it can't be chosen earlier; a "style" in the file
        // then replaces it.
        CoachCall::Style style = defaultStyle(role, *anchor);
        if (const auto word = call.string("style")) {
            const auto parsed = callStyleFromRaw(*word);
            if (!parsed) throw call.fail("unknown style \"" + *word + "\". Use go, push, info, relax, done.");
            style = *parsed;
        }
        CoachCall words = callWords(call, style);
        // Comes after callWords(), which asks for "text", "detail" and "say"; any earlier and
        // those keys would be refused.
        call.done();
        out.push_back(ScriptLine{*anchor, std::move(words)});
    }
    return out;
}

// Works on a copy of the template's step, so one template can be placed many times with different
// numbers.
WorkoutStep WorkoutFile::StepReader::instance(const Template& stepTemplate, std::int64_t rep, std::int64_t of,
                                              std::optional<std::int64_t> set,
                                              std::optional<std::int64_t> reps) {
    WorkoutStep step = stepTemplate.step;
    // Drops the number for other roles, whatever the caller passes.
    step.set = step.role == Role::work ? set : std::nullopt;
    // Points into the template instead of copying a list; one list is chosen and replaces the
    // others, so on a repetition that uses "firstCalls" the plain "calls" are not added.
    const std::optional<std::vector<ScriptLine>>* chosen = &stepTemplate.calls;
    // Tested first, so when there is a single repetition (rep and of both 1) "lastCalls" wins over
    // "firstCalls". If the matching list is absent, "calls" applies.
    if (stepTemplate.last && rep == of)
        chosen = &stepTemplate.last;
    else if (stepTemplate.first && rep == 1)
        chosen = &stepTemplate.first;
    step.calls.reset();
    // An empty chosen list still sets step.calls, to an empty list; only an absent one leaves it
    // without a value.
    if (*chosen) {
        const std::string repText = text(rep);
        // The two counts differ for a between step: of is the number of gaps and picks the list,
        // reps is the number of repetitions and is the one shown.
        const std::string repsText = text(reps.value_or(of));
        std::vector<ScriptLine>& lines = step.calls.emplace();
        lines.reserve((*chosen)->size());
        for (const ScriptLine& line : **chosen) {
            const CoachCall& call = line.call;
            // The words on screen, the detail and the spoken text are all filled in with the same
            // numbers; anchor and style carry over unchanged.
            lines.push_back(
                ScriptLine{line.anchor, CoachCall{filled(call.text, repText, repsText),
                                                  filled(call.detail, repText, repsText), call.style,
                                                  filled(call.spoken, repText, repsText)}});
        }
    }
    return step;
}

} // namespace rovancore
