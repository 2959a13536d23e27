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

std::string member(std::string_view key, std::string_view value) {
    std::string out;
    out.reserve(key.size() + value.size() + 4);
    out += '"';
    out += key;
    out += "\": ";
    out += value;
    return out;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

std::string twoDigits(std::int64_t n) {
    return (n < 10 ? "0" : "") + voveravu::integerText(n);
}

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

} // namespace

std::string WorkoutFile::string(std::string_view text) {
    // Our texts may hold bytes that are not UTF-8 (a file's never do): they are written as U+FFFD,
    // so the file always parses.
    std::string repaired;
    if (!voveravu::isValidUTF8(text)) {
        repaired = voveravu::repairUTF8(text);
        text = repaired;
    }
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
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
            if (byte < 0x20) {
                out += "\\u00";
                out += hex[byte >> 4];
                out += hex[byte & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

std::string WorkoutFile::time(double seconds, bool always) {
    // Whole seconds from a minute up (and step durations always) as clock text; the rest bare.
    // Beyond 10^15 no clock text is needed: such a time is far out of the reader's range anyway.
    if (!std::isfinite(seconds) || seconds != std::trunc(seconds) || seconds < 0 || seconds >= 1e15 ||
        (seconds < 60 && !always))
        return number(seconds);
    const auto s = voveravu::truncated<std::int64_t>(seconds);
    std::string clock;
    if (s < 3600)
        clock = voveravu::integerText(s / 60) + ":" + twoDigits(s % 60);
    else
        clock = voveravu::integerText(s / 3600) + ":" + twoDigits(s % 3600 / 60) + ":" + twoDigits(s % 60);
    return "\"" + clock + "\"";
}

std::string WorkoutFile::words(const CoachCall& call) {
    std::vector<std::string> parts{member("text", string(call.text))};
    if (call.detail) parts.push_back(member("detail", string(*call.detail)));
    if (call.spoken) parts.push_back(member("say", string(*call.spoken)));
    return joined(parts, ", ");
}

std::vector<std::string> WorkoutFile::stepLines(const WorkoutStep& step, std::string_view indent,
                                                std::int64_t& ramps) {
    if (step.role == Role::ramp) ++ramps;
    std::vector<std::string> members{member("type", string(toRaw(step.role))),
                                     member("duration", time(step.seconds, true))};
    if (step.from == step.to) {
        members.push_back(member("power", number(step.from * 100)));
    } else {
        members.push_back(member("from", number(step.from * 100)));
        members.push_back(member("to", number(step.to * 100)));
    }
    const auto defaultCue = step.role == Role::work ? WorkoutStep::Cue::effort : WorkoutStep::Cue::steady;
    if (step.cue != defaultCue) members.push_back(member("cue", string(toRaw(step.cue))));
    if (step.cadence) members.push_back(member("cadence", voveravu::integerText(*step.cadence)));
    if (step.heartZone) members.push_back(member("heartZone", voveravu::integerText(*step.heartZone)));
    if (step.label != defaultLabel(step.role, step.cue, ramps))
        members.push_back(member("label", string(step.label)));
    if (step.free) members.push_back(member("free", *step.free ? "true" : "false"));

    const std::string in(indent);
    if (!step.calls || step.calls->empty()) {
        if (step.calls) members.push_back(member("calls", "[]"));
        return {in + "{ " + joined(members, ", ") + " }"};
    }
    std::vector<std::string> lines{in + "{", in + "  " + joined(members, ", ") + ",", in + "  \"calls\": ["};
    for (std::size_t i = 0; i < step.calls->size(); ++i) {
        const ScriptLine& line = (*step.calls)[i];
        std::vector<std::string> parts{member(anchorKey(line.anchor.kind), time(line.anchor.seconds, false))};
        if (line.call.style != defaultStyle(step.role, line.anchor))
            parts.push_back(member("style", string(toRaw(line.call.style))));
        parts.push_back(words(line.call));
        lines.push_back(in + "    { " + joined(parts, ", ") + " }" + (i + 1 < step.calls->size() ? "," : ""));
    }
    lines.push_back(in + "  ]");
    lines.push_back(in + "}");
    return lines;
}

bool WorkoutFile::isSetMember(const WorkoutStep& step,
                              const std::map<std::int64_t, std::size_t>& workPerSet) {
    if (step.role != Role::work || !step.set) return false;
    const auto found = workPerSet.find(*step.set);
    return found != workPerSet.end() && found->second > 1;
}

std::vector<WorkoutFile::Block> WorkoutFile::blocks(std::span<const WorkoutStep> steps) {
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
        const std::size_t last = inSet ? lastWork.at(*steps[i].set) : i;
        out.push_back(Block{i, last, inSet});
        i = last + 1;
    }
    return out;
}

voveravu::Bytes WorkoutFile::encode(const Workout& workout, std::optional<std::int64_t> order) {
    std::vector<std::string> lines{"{", "  " + member("format", string(format)) + ",",
                                   "  " + member("version", voveravu::integerText(version)) + ",",
                                   "  " + member("id", string(workout.id())) + ",",
                                   "  " + member("name", string(workout.name())) + ","};
    if (workout.origin() == Workout::Origin::test)
        lines.push_back("  " + member("test", "\"ramp\"") + ",");
    else
        lines.push_back("  " + member("focus", string(focusName(workout.focus()))) + ",");
    if (!workout.summary().empty())
        lines.push_back("  " + member("summary", string(workout.summary())) + ",");
    if (workout.note()) lines.push_back("  " + member("note", string(*workout.note())) + ",");
    if (order) lines.push_back("  " + member("order", voveravu::integerText(*order)) + ",");
    lines.push_back("  \"steps\": [");

    const auto& steps = workout.steps();
    const auto spans = blocks(steps);
    std::int64_t ramps = 0;
    for (std::size_t b = 0; b < spans.size(); ++b) {
        const auto [first, last, isSet] = spans[b];
        std::vector<std::string> block;
        if (!isSet) {
            block = stepLines(steps[first], "    ", ramps);
        } else {
            block = {"    {", "      \"type\": \"set\",", "      \"steps\": ["};
            for (std::size_t i = first; i <= last; ++i) {
                auto stepBlock = stepLines(steps[i], "        ", ramps);
                if (i < last) stepBlock.back() += ",";
                block.insert(block.end(), stepBlock.begin(), stepBlock.end());
            }
            block.push_back("      ]");
            block.push_back("    }");
        }
        if (b + 1 < spans.size()) block.back() += ",";
        lines.insert(lines.end(), block.begin(), block.end());
    }
    lines.push_back(workout.finish() ? "  ]," : "  ]");
    if (workout.finish()) lines.push_back("  \"finish\": { " + words(*workout.finish()) + " }");
    lines.push_back("}");

    std::size_t size = 0;
    for (const std::string& line : lines)
        size += line.size() + 1;
    voveravu::Bytes out;
    out.reserve(size);
    for (const std::string& line : lines) {
        out.insert(out.end(), line.begin(), line.end());
        out.push_back('\n');
    }
    return out;
}

} // namespace rovancore
