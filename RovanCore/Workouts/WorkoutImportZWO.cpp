// The reader of the XML workout format: expat's start, character and end events turned into steps.
// No namespaces, no external entities (nothing is ever opened), parameter entities never parsed,
// and expat's guard against entity amplification left on. The format has no document type: a
// DOCTYPE (and with it any attribute a DTD would add by default) makes the file unreadable.
#include "RovanCore/Workouts/WorkoutImport.hpp"

#include "RovanCore/Language/CaseMapping.hpp"
#include "VoverAvu/Support/Numeric.hpp"
#include "VoverAvu/Support/UTF8.hpp"

#include <expat.h>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>

namespace rovancore {

namespace {

// Names compared in lower case, root locale; ASCII names (all real ones) take the short way.
std::string lowerName(const XML_Char* name) {
    // Both element and attribute names pass through here, so "SteadyState" arrives at the
    // comparisons in start() as "steadystate".
    std::string text(name);
    // The loop below shifts only A to Z, so a name with any other letter goes to the full case
    // mapping.
    if (!voveravu::isASCII(text)) return lowercased(text);
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// A cadence attribute: truncated toward zero, none when missing or below 1.
std::optional<std::int64_t> cadenceOf(std::optional<double> value) {
    if (!value) return std::nullopt;
    // Truncation comes before the test: 90.7 gives 90, while 0.9 becomes 0 and so counts as none.
    const auto rpm = voveravu::truncated<std::int64_t>(*value);
    if (rpm < 1) return std::nullopt;
    return rpm;
}

// Both ends get the same target. Callers that want a slope overwrite "to" afterwards, and those
// that need "free" or "set" fill them in themselves.
WorkoutStep flatStep(WorkoutStep::Role role, double seconds, double target, WorkoutStep::Cue cue,
                     std::optional<std::int64_t> cadence, std::string label) {
    WorkoutStep step;
    step.role = role;
    step.seconds = seconds;
    step.from = target;
    step.to = target;
    step.cue = cue;
    step.cadence = cadence;
    step.label = std::move(label);
    return step;
}

// Role, cue and label of a target held for some seconds.
void classify(WorkoutStep& step, double target) {
    // Needs step.seconds already set. Both limits are inclusive: 0.88 held for 3600 seconds is
    // work, but 0.95 held for 3601 seconds falls through to the last branch and is steady.
    if (target >= 0.88 && step.seconds <= 3600) {
        step.role = WorkoutStep::Role::work;
        step.cue = WorkoutStep::Cue::effort;
        step.label = Workout::zoneLabel(target);
    } else if (target < 0.6) {
        // Reached only below 0.6; a target of exactly 0.6 is steady.
        step.role = WorkoutStep::Role::rest;
        step.cue = WorkoutStep::Cue::steady;
        step.label = "Easy";
    } else {
        step.role = WorkoutStep::Role::steady;
        step.cue = WorkoutStep::Cue::steady;
        step.label = Workout::zoneLabel(target);
    }
}

class ZWOReader {
public:
    explicit ZWOReader(XML_Parser parser) : parser(parser) {}

    // Borrowed: the unique_ptr in zwo() owns the parser. It is kept here so that callbacks can
    // stop the parse or take their handlers off.
    XML_Parser parser;
    // Set when the file broke one of the reader's bounds; the parse was stopped.
    bool refused = false;
    // Counts start tags across the whole file, inside the workout or not.
    std::size_t elements = 0;
    std::optional<std::string> name;
    std::optional<std::string> note;
    WorkoutImport::StepSink sink;
    // Unlike inWorkout, this stays true after the element closes; zwo() uses it to tell a workout
    // without steps from a file that has no workout at all.
    bool sawWorkout = false;
    bool inWorkout = false;
    // Character data since the last tag. It is cleared at each start and each end tag, so a parent
    // keeps only the text that follows its last child.
    std::string text;
    // The number of the latest set, shared by intervals and maximum efforts; the first one found
    // is 1.
    std::int64_t set = 0;
    bool inCDATA = false;

    static void XMLCALL onStart(void* self, const XML_Char* name, const XML_Char** attributes) {
        auto* reader = static_cast<ZWOReader*>(self);
        // The count goes up before the test, so exactly mostElements elements are still accepted
        // and the next one stops the parse.
        if (++reader->elements > WorkoutImport::mostElements) return reader->refuse();
        reader->start(name, attributes);
        // Past six hours no step is made and the import fails as too long, or as unreadable if
        // the rest is malformed: only the parse's outcome is left to learn, so expat reads on alone.
        if (reader->sink.total > WorkoutImport::longest) {
            XML_SetElementHandler(reader->parser, nullptr, nullptr);
            XML_SetCharacterDataHandler(reader->parser, nullptr);
            XML_SetCdataSectionHandler(reader->parser, nullptr, nullptr);
        }
    }
    static void XMLCALL onEnd(void* self, const XML_Char* name) { static_cast<ZWOReader*>(self)->end(name); }
    static void XMLCALL onText(void* self, const XML_Char* text, int length) {
        auto* reader = static_cast<ZWOReader*>(self);
        // Expat may hand over one run of text in several pieces, without a terminating null, so
        // the pieces are appended by length. CDATA is left out: a name holding A, then a CDATA
        // section with B, then C reads as "AC".
        if (!reader->inCDATA) reader->text.append(text, static_cast<std::size_t>(length));
    }
    static void XMLCALL onCDATAStart(void* self) { static_cast<ZWOReader*>(self)->inCDATA = true; }
    static void XMLCALL onCDATAEnd(void* self) { static_cast<ZWOReader*>(self)->inCDATA = false; }
    // Expat calls this at the start of the declaration, before it reads the internal subset.
    static void XMLCALL onDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        static_cast<ZWOReader*>(self)->refuse();
    }

    void refuse() {
        // The flag is set as well as stopping because expat may still deliver a few events after a
        // stop, such as the end of an empty element; zwo() refuses the file whatever they do.
        refused = true;
        XML_StopParser(parser, XML_FALSE);
    }

private:
    // The attributes the format uses, each found once by its lower-cased name; of two names alike
    // but for case the first counts, and any other attribute is passed over.
    enum class Key : std::uint8_t {
        duration,
        cadence,
        cadenceresting,
        power,
        powerlow,
        powerhigh,
        onpower,
        offpower,
        onduration,
        offduration,
        repeat,
        // Not an attribute: it must stay last, as its value is the size of Attributes::values.
        count
    };
    // An attribute needs both an enumerator and a row in this table; without the row its name is
    // never matched and its value is never read.
    static std::optional<Key> keyOf(std::string_view name) {
        static constexpr std::pair<std::string_view, Key> keys[]{{"duration", Key::duration},
                                                                 {"cadence", Key::cadence},
                                                                 {"cadenceresting", Key::cadenceresting},
                                                                 {"power", Key::power},
                                                                 {"powerlow", Key::powerlow},
                                                                 {"powerhigh", Key::powerhigh},
                                                                 {"onpower", Key::onpower},
                                                                 {"offpower", Key::offpower},
                                                                 {"onduration", Key::onduration},
                                                                 {"offduration", Key::offduration},
                                                                 {"repeat", Key::repeat}};
        for (const auto& [text, key] : keys)
            if (text == name) return key;
        return std::nullopt;
    }
    // Holds pointers to expat's own strings, indexed by Key. They are valid only during the start
    // callback, so an object of this type must not outlive start().
    struct Attributes {
        std::array<const XML_Char*, static_cast<std::size_t>(Key::count)> values{};
        // A missing attribute gives none, which lets callers chain value_or for fallbacks.
        std::optional<double> number(Key key) const {
            const XML_Char* value = values[static_cast<std::size_t>(key)];
            if (!value) return std::nullopt;
            return WorkoutImport::number(value);
        }
    };

    void start(const XML_Char* rawName, const XML_Char** rawAttributes) {
        text.clear();
        std::size_t count = 0;
        // Expat passes names and values alternately, ending with a null, hence the steps of two.
        // The bound is tested before any name is lowered or looked up.
        for (const XML_Char** a = rawAttributes; a[0] != nullptr; a += 2)
            if (++count > WorkoutImport::mostAttributes) return refuse();
        const std::string element = lowerName(rawName);
        if (element == "workout") {
            inWorkout = true;
            sawWorkout = true;
            return;
        }
        // Elements outside a workout make no steps. Name and description are not affected, because
        // end() reads them wherever they stand.
        if (!inWorkout) return;
        Attributes attributes;
        for (const XML_Char** a = rawAttributes; a[0] != nullptr; a += 2) {
            const std::optional<Key> key = keyOf(lowerName(a[0]));
            if (!key) continue;
            const XML_Char*& slot = attributes.values[static_cast<std::size_t>(*key)];
            // Only names that differ in case can meet here; the same spelling twice in one tag is
            // malformed XML, which expat itself rejects.
            if (!slot) slot = a[1];
        }
        const double duration = attributes.number(Key::duration).value_or(0);
        const std::optional<std::int64_t> cadence = cadenceOf(attributes.number(Key::cadence));
        using Role = WorkoutStep::Role;
        using Cue = WorkoutStep::Cue;

        if (element == "warmup") {
            WorkoutStep step =
                flatStep(Role::warmup, duration, attributes.number(Key::powerlow).value_or(0.45), Cue::steady,
                         cadence, "Warm up");
            // The ends are taken as written, with no sorting, so a warm-up may also fall. Without
            // attributes it climbs from 0.45 to 0.7.
            step.to = attributes.number(Key::powerhigh).value_or(0.7);
            sink.add(std::move(step));
        } else if (element == "cooldown") {
            // The larger value becomes the start whichever attribute holds it: low 0.4 and high
            // 0.7, or the two swapped, both give 0.7 down to 0.4.
            const double low = attributes.number(Key::powerlow).value_or(0.6);
            const double high = attributes.number(Key::powerhigh).value_or(0.4);
            WorkoutStep step =
                flatStep(Role::cooldown, duration, std::max(low, high), Cue::steady, cadence, "Cool down");
            step.to = std::min(low, high);
            sink.add(std::move(step));
        } else if (element == "steadystate") {
            // Power wins, then the low power, then 0.6.
            const double target =
                attributes.number(Key::power).value_or(attributes.number(Key::powerlow).value_or(0.6));
            // The role, cue and empty label are placeholders that classify() replaces; the
            // duration must already be in the step, since classify() reads it.
            WorkoutStep step = flatStep(Role::steady, duration, target, Cue::steady, cadence, {});
            classify(step, target);
            sink.add(std::move(step));
        } else if (element == "ramp") {
            const double low = attributes.number(Key::powerlow).value_or(0.5);
            WorkoutStep step = flatStep(Role::steady, duration, low, Cue::steady, cadence, {});
            // Without a high power the ramp stays flat at its low one.
            step.to = attributes.number(Key::powerhigh).value_or(low);
            // Judged by its harder end: 0.5 to 0.95 over 600 seconds counts as work, although it
            // starts easy.
            classify(step, std::max(step.from, step.to));
            sink.add(std::move(step));
        } else if (element == "intervalst") {
            intervals(attributes, cadence);
        } else if (element == "freeride") {
            WorkoutStep step = flatStep(Role::steady, duration, 0.65, Cue::steady, cadence, "Free ride");
            step.free = true;
            sink.add(std::move(step));
        } else if (element == "maxeffort") {
            ++set;
            // A cadence attribute is ignored here, and the target is nominal because the step is
            // marked free.
            WorkoutStep step = flatStep(Role::work, duration, 1.7, Cue::sprint, std::nullopt, "Max effort");
            step.free = true;
            step.set = set;
            sink.add(std::move(step));
        }
    }

    void intervals(const Attributes& attributes, std::optional<std::int64_t> cadence) {
        using Role = WorkoutStep::Role;
        using Cue = WorkoutStep::Cue;
        ++set;
        // Truncated and then held to 1 through 100: 3.9 gives 3, 0 gives 1 and 500 gives 100.
        const std::int64_t repeats = std::clamp<std::int64_t>(
            voveravu::truncated<std::int64_t>(attributes.number(Key::repeat).value_or(1)), 1, 100);
        const double onSeconds = attributes.number(Key::onduration).value_or(60);
        const double offSeconds = attributes.number(Key::offduration).value_or(60);
        const double onPower =
            attributes.number(Key::onpower).value_or(attributes.number(Key::powerhigh).value_or(1.0));
        const double offPower =
            attributes.number(Key::offpower).value_or(attributes.number(Key::powerlow).value_or(0.5));
        // The effort is work whatever its power; classify() is not used for intervals.
        WorkoutStep on =
            flatStep(Role::work, onSeconds, onPower, Cue::effort, cadence, Workout::zoneLabel(onPower));
        on.set = set;
        const WorkoutStep off = flatStep(Role::rest, offSeconds, offPower, Cue::steady,
                                         cadenceOf(attributes.number(Key::cadenceresting)), "Easy");
        // One tag can make up to 200 steps, so the total is tested before each round, and at most
        // one round is added after the limit is passed.
        for (std::int64_t i = 0; i < repeats && sink.total <= WorkoutImport::longest; ++i) {
            sink.add(on);
            // The recovery follows the last effort too, so 3 repeats make 6 steps. With zero or
            // negative recovery seconds the efforts stand back to back.
            if (offSeconds > 0) sink.add(off);
        }
    }

    void end(const XML_Char* rawName) {
        const std::string element = lowerName(rawName);
        if (element == "workout") {
            inWorkout = false;
        } else if (element == "name") {
            // The first element to close wins, even when its text is empty.
            if (!name) name = text;
        } else if (element == "description") {
            if (!note) note = text;
        }
        text.clear();
    }
};

} // namespace

WorkoutImport::Or<WorkoutImport::Raw> WorkoutImport::zwo(voveravu::ByteView data) {
    // Owning the parser here frees it on each return path.
    const std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)> parser(
        XML_ParserCreate(nullptr), &XML_ParserFree);
    // Creation yields null when memory runs out. The size test keeps the cast to int in the
    // XML_Parse call from overflowing.
    if (!parser || data.size() > static_cast<std::size_t>(INT_MAX)) return {{}, Failure::unreadable()};
    ZWOReader reader(parser.get());
    // The shortest element that makes a step, <ramp duration="1"/>, takes 20 bytes.
    reader.sink.reserveFor(data.size(), 20);
    // Expat hands this address back to the callbacks as self, so the reader must stay in place
    // until XML_Parse returns.
    XML_SetUserData(parser.get(), &reader);
    XML_SetElementHandler(parser.get(), &ZWOReader::onStart, &ZWOReader::onEnd);
    XML_SetCharacterDataHandler(parser.get(), &ZWOReader::onText);
    XML_SetCdataSectionHandler(parser.get(), &ZWOReader::onCDATAStart, &ZWOReader::onCDATAEnd);
    XML_SetStartDoctypeDeclHandler(parser.get(), &ZWOReader::onDoctype);
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
    // The whole file goes in as the final piece, so an element left open is an error.
    const auto status = XML_Parse(parser.get(), reinterpret_cast<const char*>(data.data()),
                                  static_cast<int>(data.size()), XML_TRUE);
    // The length is not judged here: a file past the limit still returns the steps gathered so
    // far. A workout element without steps also passes.
    if (status != XML_STATUS_OK || reader.refused || !reader.sawWorkout) return {{}, Failure::unreadable()};
    return {Raw{std::move(reader.name), std::move(reader.note), std::move(reader.sink.steps)}, {}};
}

} // namespace rovancore
