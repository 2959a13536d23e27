// The plain stored JSON form of the workout records: keys are the field names in field order, an
// absent optional is left out, enumerations are their raw values.
#include "RovanCore/Support/ValueHash.hpp"
#include "RovanCore/Workouts/Workout.hpp"
#include "RovanJSON/JSONFields.hpp"

#include <utility>

namespace rovancore {
namespace {

// Reads a required word and turns it into its enumerator. An unknown word throws, with the
// member's path and the text that was found, while "what" names the expected kind in the message.
template <class Enum>
Enum enumMember(JSONFields& fields, std::string_view key, std::optional<Enum> (*parse)(std::string_view),
                std::string_view what) {
    const std::string text = fields.string(key);
    if (const auto parsed = parse(text)) return *parsed;
    throw MapDecodeError(fields.at(key), "not " + std::string(what) + ": \"" + text + "\"");
}

// The training plans write the file word of the sweet-spot focus; it is read as the focus too.
std::optional<Workout::Focus> storedFocus(std::string_view text) {
    // Tested before fromRaw, so both spellings lead to the same focus; toJSON() then writes the
    // raw value, whichever spelling was read.
    if (text == "sweet-spot") return Workout::Focus::sweetSpot;
    return Workout::Focus::fromRaw(text);
}

} // namespace

JSONValue CoachCall::toJSON() const {
    JSONObjectBuilder out;
    out.set("text", text);
    out.set("detail", detail);
    out.set("style", toRaw(style));
    out.set("spoken", spoken);
    return out.value();
}

CoachCall CoachCall::fromJSON(const JSONValue& value, std::string_view path) {
    JSONFields fields(value, std::string(path));
    CoachCall call;
    call.text = fields.string("text");
    call.detail = fields.optString("detail");
    // A style that is not known throws. Workout::fromJSON catches that for its finish call,
    // whereas a call inside a step makes the whole workout fail.
    call.style = enumMember<Style>(fields, "style", callStyleFromRaw, "a call style");
    call.spoken = fields.optString("spoken");
    return call;
}

std::size_t CoachCall::hash() const {
    return ValueHash::of(text, detail, style, spoken);
}

JSONValue ScriptLine::toJSON() const {
    // Built from the inside out: the seconds go under "_0", that object goes under the anchor
    // kind's raw word, and the result goes under "anchor". An anchor of 30 seconds thus holds
    // {"_0":30} beneath its kind.
    JSONObjectBuilder seconds;
    seconds.set("_0", JSONValue(anchor.seconds));
    JSONObjectBuilder kind;
    kind.set(toRaw(anchor.kind), seconds.value());
    JSONObjectBuilder out;
    out.set("anchor", kind.value());
    out.set("call", call.toJSON());
    return out.value();
}

ScriptLine ScriptLine::fromJSON(const JSONValue& value, std::string_view path) {
    JSONFields fields(value, std::string(path));
    JSONFields anchorFields(fields.need("anchor"), fields.at("anchor"));
    std::optional<Anchor::Kind> kind;
    int found = 0;
    // The kind is stored as a key rather than a value, so each known word is looked up. Finding
    // none or more than one is refused; a key that is not one of the three is not counted.
    for (const auto candidate : {Anchor::Kind::start, Anchor::Kind::end, Anchor::Kind::ahead})
        if (anchorFields.dict().find(toRaw(candidate))) {
            kind = candidate;
            ++found;
        }
    if (found != 1) throw MapDecodeError(anchorFields.path(), "Invalid number of keys found, expected one.");
    // The kind can be dereferenced here because exactly one key was found.
    JSONFields payload(anchorFields.need(toRaw(*kind)), anchorFields.at(toRaw(*kind)));
    ScriptLine line{Anchor{*kind, payload.number("_0")}, {}};
    line.call = CoachCall::fromJSON(fields.need("call"), fields.at("call"));
    return line;
}

std::size_t ScriptLine::hash() const {
    return ValueHash::of(anchor.kind, anchor.seconds, call);
}

JSONValue WorkoutStep::toJSON() const {
    JSONObjectBuilder out;
    out.set("role", toRaw(role));
    out.set("seconds", JSONValue(seconds));
    out.set("from", JSONValue(from));
    out.set("to", JSONValue(to));
    out.set("cue", toRaw(cue));
    if (cadence) out.set("cadence", JSONValue(*cadence));
    out.set("label", label);
    // Tests presence, not truth: a stored false is written out as false, and only an absent flag
    // is left out.
    if (free) out.set("free", JSONValue(*free));
    // Pointers to the members avoid copies, and the order of the rows is the order of the keys in
    // the output.
    const std::pair<std::string_view, const std::optional<std::int64_t>*> numbers[] = {
        {"heartZone", &heartZone}, {"rep", &rep},  {"repCount", &repCount}, {"set", &set},
        {"setCount", &setCount},   {"work", &work}};
    // The first star follows the pointer and tests the optional; the second pair reaches the
    // number inside it.
    for (const auto& [key, number] : numbers)
        if (*number) out.set(key, JSONValue(**number));
    if (calls) {
        std::vector<JSONValue> lines;
        lines.reserve(calls->size());
        for (const ScriptLine& line : *calls)
            lines.push_back(line.toJSON());
        // setList leaves an empty list out, but an empty list of calls is not an absent one.
        out.set("calls", JSONValue::makeArray(std::move(lines)));
    }
    return out.value();
}

// The numbers are taken as stored, with no range check in this method. A role or cue that cannot
// be read throws.
WorkoutStep WorkoutStep::fromJSON(const JSONValue& value, std::string_view path) {
    JSONFields fields(value, std::string(path));
    WorkoutStep step;
    step.role = enumMember<Role>(fields, "role", stepRoleFromRaw, "a step role");
    step.seconds = fields.number("seconds");
    step.from = fields.number("from");
    step.to = fields.number("to");
    step.cue = enumMember<Cue>(fields, "cue", stepCueFromRaw, "a step cue");
    step.cadence = fields.optInteger("cadence");
    step.label = fields.string("label");
    step.free = fields.optBoolean("free");
    step.heartZone = fields.optInteger("heartZone");
    step.rep = fields.optInteger("rep");
    step.repCount = fields.optInteger("repCount");
    step.set = fields.optInteger("set");
    step.setCount = fields.optInteger("setCount");
    step.work = fields.optInteger("work");
    // An absent member leaves calls unset, which keeps it apart from an empty list, as toJSON()
    // does. One bad line throws out of the whole step, since nothing here catches it.
    if (const JSONValue* calls = fields.value("calls"))
        step.calls =
            JSONValue::list(*calls, fields.at("calls"), [](const JSONValue& line, const std::string& at) {
                return ScriptLine::fromJSON(line, at);
            });
    return step;
}

// Covers the same members as the JSON form, so a field added to the step belongs in toJSON(),
// fromJSON() and here.
std::size_t WorkoutStep::hash() const {
    return ValueHash::of(role, seconds, from, to, cue, cadence, label, free, heartZone, rep, repCount, set,
                         setCount, work, calls);
}

// The start times and the duration are not written, and fromJSON() does not pass them to the
// constructor either, though hash() includes them.
JSONValue Workout::toJSON() const {
    JSONObjectBuilder out;
    out.set("id", id_);
    out.set("name", name_);
    out.set("focus", focus_.rawValue());
    out.set("summary", summary_);
    std::vector<JSONValue> steps;
    steps.reserve(steps_.size());
    for (const WorkoutStep& step : steps_)
        steps.push_back(step.toJSON());
    out.set("steps", JSONValue::makeArray(std::move(steps)));
    out.set("origin", toRaw(origin_));
    out.set("note", note_);
    if (finish_) out.set("finish", finish_->toJSON());
    return out.value();
}

// Strict about the id, name and steps, lenient about the rest: an error in a step is passed on to
// the caller, while a focus, summary, origin, note or finish of the wrong kind falls back to a
// default or to none.
Workout Workout::fromJSON(const JSONValue& value, std::string_view path) {
    JSONFields fields(value, std::string(path));
    std::string id = fields.string("id");
    std::string name = fields.string("name");
    std::vector<WorkoutStep> steps = fields.list("steps", [](const JSONValue& step, const std::string& at) {
        return WorkoutStep::fromJSON(step, at);
    });
    // Stays mixed when the member is missing, is not a string or holds an unknown word.
    Focus focus = Focus::mixed;
    if (const JSONValue* member = fields.value("focus"); member && member->isString())
        focus = storedFocus(member->asString()).value_or(Focus::mixed);
    std::string summary;
    if (const JSONValue* member = fields.value("summary"); member && member->isString())
        summary = std::string(member->asString());
    // The same fallback as for the focus, here to imported.
    Origin origin = Origin::imported;
    if (const JSONValue* member = fields.value("origin"); member && member->isString())
        origin = workoutOriginFromRaw(member->asString()).value_or(Origin::imported);
    std::optional<std::string> note;
    if (const JSONValue* member = fields.value("note"); member && member->isString())
        note = std::string(member->asString());
    std::optional<CoachCall> finish;
    if (const JSONValue* member = fields.value("finish")) {
        try {
            // The assignment happens only if the call reads completely, so after a decode error
            // finish is still none and never half filled. Other exceptions are not caught.
            finish = CoachCall::fromJSON(*member, fields.at("finish"));
        } catch (const MapDecodeError&) {
            // An unreadable finish call is left out; the workout still reads.
        }
    }
    return Workout(std::move(id), std::move(name), focus, std::move(summary), std::move(steps), origin,
                   std::move(note), std::move(finish));
}

std::size_t Workout::hash() const {
    // The focus is cast to its plain enumeration so that the enumerator is what gets hashed.
    return ValueHash::of(id_, name_, static_cast<Focus::Case>(focus_), summary_, steps_, origin_, note_,
                         finish_, starts_, duration_);
}

} // namespace rovancore
