/*
 * Turns a workout into a ZWO document, XML with one element for each step or run of repeated
 * intervals and the coach's texts nested inside. elements builds the timed parts and textEvents
 * the texts, both on the workout clock, and encode fits each text into the element whose time span
 * holds it. encode first adds up the bytes the structure needs and spends what is left of the
 * import limit on the name, the description and the texts, in that order. Strings go through
 * escape before their size is counted.
 */
#include "RovanCore/Workouts/WorkoutZWO.hpp"

#include "RovanCore/Workouts/WorkoutFile.hpp"
#include "RovanCore/Workouts/WorkoutImport.hpp"
#include "VoverAvu/Support/NumberText.hpp"
#include "VoverAvu/Support/Numeric.hpp"
#include "VoverAvu/Support/UTF8.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

namespace rovancore {

namespace {

using Role = WorkoutStep::Role;

// Both steps of a work and rest pair hold one level, ride by power and are not free.
bool foldable(const WorkoutStep& step) {
    // The interval element has a single power for each half, so ramps, free riding and heart zones
    // can't be put into it.
    return step.from == step.to && !step.free.value_or(false) && !step.heartZone;
}

// A step of a later pair alike to the first pair's step.
bool alike(const WorkoutStep& a, const WorkoutStep& b) {
    // The tolerances are half of the last place written, whole seconds and thousandths of power:
    // 300 and 300.4 seconds are alike, 300 and 300.5 are not. Labels and calls aren't compared,
    // since texts are placed by time and survive the folding.
    return a.role == b.role && std::fabs(a.seconds - b.seconds) < 0.5 &&
           std::fabs(a.from - b.from) < 0.0005 && std::fabs(a.to - b.to) < 0.0005 && a.cadence == b.cadence &&
           a.free.value_or(false) == b.free.value_or(false) && a.heartZone == b.heartZone;
}

// The work and rest pairs from index b that fold into one repeated interval: 0 or from 1 up.
std::size_t pairsAt(std::span<const WorkoutStep> steps, std::size_t b) {
    if (b + 1 >= steps.size()) return 0;
    const WorkoutStep& work = steps[b];
    const WorkoutStep& rest = steps[b + 1];
    if (work.role != Role::work || rest.role != Role::rest || !foldable(work) || !foldable(rest)) return 0;
    std::size_t count = 1;
    // Each pair is held against the first one, not its neighbour, so small differences can't add
    // up along the run. Five efforts with four rests between them give 4 pairs, and the fifth
    // effort becomes an element of its own.
    for (std::size_t g = b + 2; g + 1 < steps.size(); g += 2) {
        if (!alike(steps[g], work) || !alike(steps[g + 1], rest)) break;
        ++count;
    }
    return count;
}

// Escaped text cut to at most `most` bytes, never inside a character or an entity.
void cutEscaped(std::string& text, std::size_t most) {
    if (text.size() <= most) return;
    std::size_t cut = most;
    // Bytes of the form 10xxxxxx continue a character, so the cut moves back until it stands
    // before a first byte.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    const std::size_t amp = text.rfind('&', cut == 0 ? 0 : cut - 1);
    // The last '&' before the cut opens an entity that ends at its ';'. If that lies at or past
    // the cut, the whole entity goes. "a&amp;b" cut to 4 bytes becomes "a", cut to 6 it keeps
    // "a&amp;". This relies on the text being escaped already, where each '&' starts an entity.
    if (amp != std::string::npos && cut > 0 && text.find(';', amp) >= cut) cut = amp;
    text.resize(cut);
}

std::string attributeText(const std::vector<std::pair<std::string, std::string>>& attributes,
                          std::string (*escape)(std::string_view)) {
    // Only the values are escaped; the names come from fixed strings in this file.
    std::string text;
    for (const auto& [name, value] : attributes) {
        if (!text.empty()) text += ' ';
        text += name;
        text += "=\"";
        text += escape(value);
        text += '"';
    }
    return text;
}

} // namespace

std::string WorkoutZWO::fileName(const Workout& workout) {
    return workout.id() + ".zwo";
}

std::string WorkoutZWO::seconds(double x) {
    // At least 1, so a step of 0.3 seconds isn't written with a length of zero.
    return voveravu::integerText(std::max<std::int64_t>(voveravu::rounded<std::int64_t>(x), 1));
}

std::string WorkoutZWO::power(double x) {
    // Three decimals: 0.8333 becomes 0.833. Whole values take the other branch and keep one
    // decimal, so 1 is written as 1.0.
    const double value = std::round(x * 1000) / 1000;
    if (value == std::floor(value)) return voveravu::fixedText(value, 1);
    return voveravu::generalText(value);
}

std::string WorkoutZWO::escape(std::string_view raw) {
    // Declared outside the branch because raw may point into it for the rest of the function.
    std::string repaired;
    if (!voveravu::isValidUTF8(raw)) {
        repaired = voveravu::repairUTF8(raw);
        raw = repaired;
    }
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        switch (c) {
        case '&':
            out += "&amp;";
            continue;
        case '<':
            out += "&lt;";
            continue;
        case '>':
            out += "&gt;";
            continue;
        case '"':
            out += "&quot;";
            continue;
        case '\'':
            out += "&apos;";
            continue;
        default:
            break;
        }
        // XML holds no C0 control but tab, line feed and carriage return, and neither U+FFFE nor
        // U+FFFF (EF BF BE, EF BF BF); those three become spaces too, one per scalar.
        if (static_cast<unsigned char>(c) < 0x20) {
            out += ' ';
        } else if (static_cast<unsigned char>(c) == 0xEF && i + 2 < raw.size() &&
                   static_cast<unsigned char>(raw[i + 1]) == 0xBF &&
                   (static_cast<unsigned char>(raw[i + 2]) & 0xFE) == 0xBE) {
            out += ' ';
            // Skips the other two bytes of the character, so that three bytes become one space.
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

WorkoutZWO::Element WorkoutZWO::element(const WorkoutStep& step, double start) {
    // The element keeps the exact start and length for placing texts, while its Duration attribute
    // is rounded.
    Element element{{}, {}, start, step.seconds};
    element.attributes.emplace_back("Duration", seconds(step.seconds));
    // Asked first, so a free step is written without any power, whatever its targets say.
    if (step.free.value_or(false)) {
        // A free work step of 30 seconds or less counts as a maximum effort even without the
        // sprint cue.
        const bool maxEffort =
            step.role == Role::work && (step.cue == WorkoutStep::Cue::sprint || step.seconds <= 30);
        element.tag = maxEffort ? "MaxEffort" : "FreeRide";
    } else if (step.from != step.to) {
        element.tag = step.role == Role::cooldown ? "Cooldown"
                      : step.role == Role::warmup ? "Warmup"
                                                  : "Ramp";
        // The low value is the target at the start and the high one the target at the end,
        // whichever is greater.
        element.attributes.emplace_back("PowerLow", power(step.from));
        element.attributes.emplace_back("PowerHigh", power(step.to));
    } else {
        element.tag = "SteadyState";
        element.attributes.emplace_back("Power", power(step.from));
    }
    if (step.cadence) element.attributes.emplace_back("Cadence", voveravu::integerText(*step.cadence));
    return element;
}

std::vector<WorkoutZWO::Element> WorkoutZWO::elements(const Workout& workout) {
    const std::vector<WorkoutStep>& steps = workout.steps();
    const std::vector<double>& starts = workout.starts();
    std::vector<Element> out;
    for (std::size_t b = 0; b < steps.size();) {
        const std::size_t pairs = pairsAt(steps, b);
        // A single pair gains nothing from folding. Only its first step is written here, and the
        // rest is looked at again on the next turn.
        if (pairs < 2) {
            out.push_back(element(steps[b], starts[b]));
            ++b;
            continue;
        }
        const WorkoutStep& work = steps[b];
        const WorkoutStep& rest = steps[b + 1];
        // The element spans all repeats, so encode finds every text of the run in it. Five pairs
        // of 180 and 120 seconds make one element of 1500 seconds, and b moves on by 10 steps.
        Element intervals{
            "IntervalsT", {}, starts[b], (work.seconds + rest.seconds) * static_cast<double>(pairs)};
        intervals.attributes = {{"Repeat", voveravu::integerText(static_cast<std::uint64_t>(pairs))},
                                {"OnDuration", seconds(work.seconds)},
                                {"OffDuration", seconds(rest.seconds)},
                                {"OnPower", power(work.from)},
                                {"OffPower", power(rest.from)}};
        if (work.cadence) intervals.attributes.emplace_back("Cadence", voveravu::integerText(*work.cadence));
        if (rest.cadence)
            intervals.attributes.emplace_back("CadenceResting", voveravu::integerText(*rest.cadence));
        out.push_back(std::move(intervals));
        b += 2 * pairs;
    }
    return out;
}

std::string WorkoutZWO::message(const CoachCall& call) {
    std::string text = call.text;
    // "GO!" with the detail "95%" becomes "GO! · 95%". The spoken form isn't part of the message.
    if (call.detail && !call.detail->empty()) {
        if (!text.empty()) text += " \u00b7 ";
        text += *call.detail;
    }
    return text;
}

std::vector<WorkoutZWO::TextEvent> WorkoutZWO::textEvents(const Workout& workout) {
    // The largest size stands for no limit, and add then skips the byte counting.
    return textEvents(workout, SIZE_MAX);
}

std::vector<WorkoutZWO::TextEvent> WorkoutZWO::textEvents(const Workout& workout, std::size_t room) {
    const std::vector<WorkoutStep>& steps = workout.steps();
    const std::vector<double>& starts = workout.starts();
    std::vector<TextEvent> events;
    // The most an event's line takes: its fixed text, an offset of 20 digits and the message
    // escaped (counted only when there is a bound).
    std::size_t taken = 0;
    const auto add = [&](double at, std::string text) {
        if (room == SIZE_MAX) {
            events.push_back({at, std::move(text)});
            return true;
        }
        // 50 bytes of markup and 20 for the digits. The estimate may be too high but not too low,
        // and encode counts the real bytes again.
        const std::size_t most = 70 + escape(text).size();
        if (most > room - taken) {
            // Marks the room as used up, which also ends the loop over the steps; the break at the
            // call leaves only the inner loop. taken doesn't pass room, so the subtraction above
            // can't wrap.
            taken = room;
            return false;
        }
        taken += most;
        events.push_back({at, std::move(text)});
        return true;
    };
    for (std::size_t i = 0; i < steps.size() && taken < room; ++i) {
        const WorkoutStep& step = steps[i];
        const double s = starts[i];
        if (step.heartZone && !add(s, "Heart rate zone " + voveravu::integerText(*step.heartZone))) break;
        if (!step.calls) continue;
        for (const ScriptLine& line : *step.calls) {
            const std::optional<double> t = line.time(s, step.seconds);
            // A line may fall before the workout starts or at its very end, where no element could
            // hold it.
            if (!t || *t < 0 || *t >= workout.duration()) continue;
            if (!add(*t, message(line.call))) break;
        }
    }
    // A line given ahead of its step falls into the step before, so events aren't collected in
    // time order, which encode's binary search needs. A stable sort keeps the heart zone text in
    // front of the step's own line at the same moment.
    std::stable_sort(events.begin(), events.end(),
                     [](const TextEvent& a, const TextEvent& b) { return a.at < b.at; });
    return events;
}

voveravu::Bytes WorkoutZWO::encode(const Workout& workout, std::string_view author) {
    std::string description = workout.summary();
    if (const std::string& note = workout.note().value_or(std::string()); !note.empty()) {
        if (!description.empty()) description += ". ";
        description += note;
    }
    std::string focus(WorkoutFile::focusName(workout.focus()));
    for (char& c : focus)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');

    const std::string head = "<workout_file>\n    <author>" + escape(author) + "</author>\n    <name>";
    const std::string tags =
        "</description>\n    <sportType>bike</sportType>\n    <tags>\n        <tag name=\"" + escape(focus) +
        "\"/>\n    </tags>\n    <workout>\n";
    constexpr std::string_view tail = "    </workout>\n</workout_file>\n";
    const std::vector<Element> body = elements(workout);
    std::vector<std::string> openings;
    openings.reserve(body.size());
    // The document without its texts: what every element needs whatever else is written.
    std::size_t size =
        head.size() + std::string_view("</name>\n    <description>").size() + tags.size() + tail.size();
    // Openings are built once, for the size and for the output. The 3 bytes are the "/>\n" of an
    // element without texts.
    for (const Element& element : body) {
        openings.push_back("        <" + element.tag + " " + attributeText(element.attributes, escape));
        size += openings.back().size() + 3;
    }
    // The name, the description and then the coach lines (in time order) are written while the
    // document stays within what our import reads, so that it always reads what we write; what
    // would pass it is cut or left out.
    std::size_t room = size < WorkoutImport::mostBytes ? WorkoutImport::mostBytes - size : 0;
    // Each call takes its bytes off the room, so the order of the calls sets the priority: the
    // name first, then the description, and the coach's texts get the rest.
    const auto within = [&room](std::string text) {
        cutEscaped(text, room);
        room -= text.size();
        return text;
    };
    std::string doc = head;
    doc += within(escape(workout.name()));
    doc += "</name>\n    <description>";
    doc += within(escape(description));
    doc += tags;

    const std::vector<TextEvent> events = textEvents(workout, room);
    std::string line;
    for (std::size_t e = 0; e < body.size(); ++e) {
        const Element& element = body[e];
        const std::string& opening = openings[e];
        // An element holds its start but not its end, so a text exactly on the border goes to the
        // following element and isn't written twice.
        auto event = std::lower_bound(events.begin(), events.end(), element.start,
                                      [](const TextEvent& x, double t) { return x.at < t; });
        const double end = element.start + element.seconds;
        // ">\n" and the closing tag's line cost the tag and 11 bytes more than "/>\n".
        const std::size_t closing = element.tag.size() + 11;
        const bool any = event != events.end() && event->at < end;
        // Too little room for even the closing tag means no texts, and the element closes itself,
        // as already counted in size.
        if (!any || room < closing) {
            doc += opening + "/>\n";
            continue;
        }
        std::string lines;
        std::size_t cost = closing;
        for (; event != events.end() && event->at < end; ++event) {
            line = "            <textevent timeoffset=\"";
            // Counted from the element's start, not the workout's, and rounded down: a text at
            // 612.7 in an element that starts at 600 gets 12. In folded intervals the offset runs
            // on over all repeats.
            voveravu::appendInteger(line, voveravu::floored<std::int64_t>(event->at - element.start));
            line += "\" message=\"" + escape(event->message) + "\"/>\n";
            if (cost + line.size() > room) {
                room = 0; // nothing later is written either
                break;
            }
            cost += line.size();
            lines += line;
        }
        // Happens when the first text already didn't fit. The element then takes the short form,
        // which needs nothing from the room.
        if (lines.empty()) {
            doc += opening + "/>\n";
            continue;
        }
        // The room may have been set to 0 just above while earlier texts of this element are still
        // written; the minimum keeps the unsigned value from wrapping.
        room -= std::min(room, cost);
        doc += opening + ">\n";
        doc += lines;
        doc += "        </" + element.tag + ">\n";
    }
    doc += tail;
    return voveravu::toBytes(doc);
}

} // namespace rovancore
