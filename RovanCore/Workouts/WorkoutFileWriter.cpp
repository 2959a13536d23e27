// Writing a workout file: the header, the steps as blocks (a set's run of steps in one set object
// of one repetition), the finish call. Defaults the reader fills in are left out.
#include "RovanCore/Workouts/WorkoutFile.hpp"

#include "VoverAvu/Support/NumberText.hpp"
#include "VoverAvu/Support/Numeric.hpp"
#include "VoverAvu/Support/UTF8.hpp"

#include <cmath>

namespace rovancore {
namespace {

using Role = WorkoutStep::Role;

// `"key": ` ahead of a member's value.
void key(std::string& out, std::string_view name) {
    // Names go out without escaping, unlike values written through string(), so a name must hold
    // no quote, backslash or control character. The callers here pass literals.
    out += '"';
    out += name;
    out += "\": ";
}

// Expects 0 to 99: only the missing leading zero is added. The callers pass remainders of 60 or
// minutes within an hour, both below 60.
void twoDigits(std::string& out, std::int64_t n) {
    if (n < 10) out += '0';
    voveravu::appendInteger(out, n);
}

// The kind of anchor is told by the key alone and its seconds are the value, so a line has exactly
// one of these three keys. The return after the switch serves only a value that is none of the
// enumerators.
std::string_view anchorKey(ScriptLine::Anchor::Kind kind) {
    switch (kind) {
    case ScriptLine::Anchor::Kind::start:
        return "at";
    case ScriptLine::Anchor::Kind::end:
        return "toGo";
    case ScriptLine::Anchor::Kind::ahead:
        return "before";
    }
    return "at";
}

// Members on one line, ", " between them.
class Members {
public:
    explicit Members(std::string& out) : out_(out) {}
    // Returns the output string itself, placed right after the key: the caller must append one
    // complete value before it calls next() again, since the separator is written at the start of
    // the following call.
    std::string& next(std::string_view name) {
        if (!first_) out_ += ", ";
        first_ = false;
        key(out_, name);
        return out_;
    }

private:
    std::string& out_;
    bool first_ = true;
};

} // namespace

void WorkoutFile::string(std::string& out, std::string_view text) {
    // Our texts may hold bytes that are not UTF-8 (a file's never do): they are written as U+FFFD,
    // so the file always parses.
    std::string repaired;
    // `repaired` is declared outside this branch because `text` becomes a view of it and is read
    // to the end of the function.
    if (!voveravu::isValidUTF8(text)) {
        repaired = voveravu::repairUTF8(text);
        text = repaired;
    }
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    // Runs of bytes that need no escape are copied whole.
    std::size_t from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // The bytes of multi-byte characters are all 0x80 or above and pass unescaped. The cast to
        // unsigned char matters here: as a signed char they would be negative and be taken for
        // control characters.
        if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
        out.append(text, from, i - from);
        from = i + 1;
        switch (byte) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += "\\u00";
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        }
    }
    // The run after the last escape, or the whole text if there was none. It may be empty, as
    // `from` can equal the size.
    out.append(text, from);
    out += '"';
}

void WorkoutFile::time(std::string& out, double seconds, bool always) {
    // Whole seconds from a minute up (and step durations always) as clock text; the rest bare.
    // Beyond 10^15 no clock text is needed: such a time is far out of the reader's range anyway.
    if (!std::isfinite(seconds) || seconds != std::trunc(seconds) || seconds < 0 || seconds >= 1e15 ||
        (seconds < 60 && !always)) {
        // A fraction such as 90.5 comes here whatever `always` says; a whole 45 comes here only
        // when `always` is false and otherwise becomes "0:45".
        out += number(seconds);
        return;
    }
    // The test above leaves a whole number from 0 to below 10^15, which a 64-bit integer holds
    // exactly.
    const auto s = voveravu::truncated<std::int64_t>(seconds);
    out += '"';
    // The leading part is never padded, the later ones are: 90 gives "1:30", 3600 gives "1:00:00"
    // and 3725 gives "1:02:05".
    if (s < 3600) {
        voveravu::appendInteger(out, s / 60);
    } else {
        voveravu::appendInteger(out, s / 3600);
        out += ':';
        twoDigits(out, s % 3600 / 60);
    }
    out += ':';
    twoDigits(out, s % 60);
    out += '"';
}

// Writes members without braces, and no separator ahead of the first: the caller supplies both.
void WorkoutFile::words(std::string& out, const CoachCall& call) {
    Members members(out);
    string(members.next("text"), call.text);
    if (call.detail) string(members.next("detail"), *call.detail);
    if (call.spoken) string(members.next("say"), *call.spoken);
}

// `ramps` counts the ramp steps written so far in the whole file, those inside sets included.
// Steps must therefore be written once each and in riding order, or the numbered default labels no
// longer match.
void WorkoutFile::stepLines(std::string& out, const WorkoutStep& step, std::string_view indent,
                            std::string_view after, std::int64_t& ramps) {
    if (step.role == Role::ramp) ++ramps;
    // Three cases stay apart in the file: absent calls leave the member out, an empty list is
    // written as [], and a filled list puts the step on several lines.
    const bool withCalls = step.calls && !step.calls->empty();
    out += indent;
    out += withCalls ? "{\n" : "{ ";
    if (withCalls) {
        out += indent;
        out += "  ";
    }
    Members members(out);
    string(members.next("type"), toRaw(step.role));
    time(members.next("duration"), step.seconds, true);
    // Targets are fractions in memory and percentages in the file: 0.5 is written as 50. A
    // constant target takes one member, a changing one takes two.
    if (step.from == step.to) {
        members.next("power") += number(step.from * 100);
    } else {
        members.next("from") += number(step.from * 100);
        members.next("to") += number(step.to * 100);
    }
    // Must agree with the cue a reader assumes when the member is missing, otherwise a step
    // changes its cue on the way through the file.
    const auto defaultCue = step.role == Role::work ? WorkoutStep::Cue::effort : WorkoutStep::Cue::steady;
    if (step.cue != defaultCue) string(members.next("cue"), toRaw(step.cue));
    if (step.cadence) voveravu::appendInteger(members.next("cadence"), *step.cadence);
    if (step.heartZone) voveravu::appendInteger(members.next("heartZone"), *step.heartZone);
    // The count already includes this step, so the second ramp is compared with the default label
    // for number 2.
    if (step.label != defaultLabel(step.role, step.cue, ramps)) string(members.next("label"), step.label);
    // A stated false is written too, since it is not the same as no statement.
    if (step.free) members.next("free") += *step.free ? "true" : "false";

    if (!withCalls) {
        if (step.calls) members.next("calls") += "[]";
        out += " }";
        out += after;
        out += '\n';
        return;
    }
    out += ",\n";
    out += indent;
    out += "  \"calls\": [\n";
    for (std::size_t i = 0; i < step.calls->size(); ++i) {
        const ScriptLine& line = (*step.calls)[i];
        out += indent;
        out += "    { ";
        Members parts(out);
        time(parts.next(anchorKey(line.anchor.kind)), line.anchor.seconds, false);
        if (line.call.style != defaultStyle(step.role, line.anchor))
            string(parts.next("style"), toRaw(line.call.style));
        // words() starts its own member list, which knows nothing of the members in `parts`, so
        // the separator between the two is written by hand.
        out += ", ";
        words(out, line.call);
        out += i + 1 < step.calls->size() ? " },\n" : " }\n";
    }
    out += indent;
    out += "  ]\n";
    out += indent;
    out += '}';
    out += after;
    out += '\n';
}

// A set number alone is not enough: a set with a single work step is written as a plain step.
// Rests are never members themselves, though they can lie inside a set's block.
bool WorkoutFile::isSetMember(const WorkoutStep& step,
                              const std::map<std::int64_t, std::size_t>& workPerSet) {
    if (step.role != Role::work || !step.set) return false;
    const auto found = workPerSet.find(*step.set);
    return found != workPerSet.end() && found->second > 1;
}

std::vector<WorkoutFile::Block> WorkoutFile::blocks(std::span<const WorkoutStep> steps) {
    // The first pass finds, for each set number, how many work steps carry it and the index of the
    // last one. The second pass needs both before it can place the first block.
    std::map<std::int64_t, std::size_t> workPerSet;
    std::map<std::int64_t, std::size_t> lastWork;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].role != Role::work || !steps[i].set) continue;
        ++workPerSet[*steps[i].set];
        lastWork[*steps[i].set] = i;
    }
    std::vector<Block> out;
    for (std::size_t i = 0; i < steps.size();) {
        const bool inSet = isSetMember(steps[i], workPerSet);
        // The block takes in every step up to the set's last work step, whatever its role. For
        // warm-up, work (set 1), rest, work (set 1), cool-down the blocks are 0-0, 1-3 as a set,
        // and 4-4; a rest after the last work step stays outside.
        const std::size_t last = inSet ? lastWork.at(*steps[i].set) : i;
        out.push_back(Block{i, last, inSet});
        // `last` is never below `i`, because a set member is itself counted in lastWork. The
        // blocks thus cover each step once, in order, and the loop ends.
        i = last + 1;
    }
    return out;
}

voveravu::Bytes WorkoutFile::encode(const Workout& workout, std::optional<std::int64_t> order) {
    // The text is made a piece at a time in `text` and moved on to `out`, so no piece grows large.
    voveravu::Bytes out;
    std::string text;
    const auto flush = [&] {
        out.insert(out.end(), text.begin(), text.end());
        text.clear();
    };
    // Adds no separator: each member before "steps" is followed by its own comma, which holds
    // because "steps" is always written after them.
    const auto topMember = [&](std::string_view name) -> std::string& {
        text += "  ";
        key(text, name);
        return text;
    };
    text += "{\n";
    string(topMember("format"), format);
    text += ",\n";
    voveravu::appendInteger(topMember("version"), version);
    text += ",\n";
    string(topMember("id"), workout.id());
    text += ",\n";
    string(topMember("name"), workout.name());
    text += ",\n";
    if (workout.origin() == Workout::Origin::test)
        topMember("test") += "\"ramp\"";
    else
        string(topMember("focus"), focusName(workout.focus()));
    text += ",\n";
    if (!workout.summary().empty()) {
        string(topMember("summary"), workout.summary());
        text += ",\n";
    }
    if (workout.note()) {
        string(topMember("note"), *workout.note());
        text += ",\n";
    }
    if (order) {
        voveravu::appendInteger(topMember("order"), *order);
        text += ",\n";
    }
    text += "  \"steps\": [\n";

    const auto& steps = workout.steps();
    const auto spans = blocks(steps);
    std::int64_t ramps = 0;
    for (std::size_t b = 0; b < spans.size(); ++b) {
        const auto [first, last, isSet] = spans[b];
        // JSON allows no comma after the last element, so the separator depends on whether a block
        // follows. The steps inside a set do the same with their own index.
        const std::string_view after = b + 1 < spans.size() ? "," : "";
        if (!isSet) {
            stepLines(text, steps[first], "    ", after, ramps);
        } else {
            text += "    {\n      \"type\": \"set\",\n      \"steps\": [\n";
            for (std::size_t i = first; i <= last; ++i) {
                stepLines(text, steps[i], "        ", i < last ? "," : "", ramps);
                flush();
            }
            text += "      ]\n    }";
            text += after;
            text += '\n';
        }
        flush();
    }
    // "finish" is the only member that can follow the steps, so the comma after the bracket hangs
    // on it.
    text += workout.finish() ? "  ],\n" : "  ]\n";
    if (workout.finish()) {
        text += "  \"finish\": { ";
        words(text, *workout.finish());
        text += " }\n";
    }
    text += "}\n";
    flush();
    return out;
}

} // namespace rovancore
