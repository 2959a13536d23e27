// Reading a workout file: the top-level object, then the steps through the step reader, the
// six-hour limit, the finish call and the unknown keys, in that order.
#include "RovanCore/Workouts/WorkoutFile.hpp"

#include "RovanCore/Language/Graphemes.hpp"
#include "RovanCore/Support/Format.hpp"
#include "VoverAvu/Support/NumberText.hpp"
#include "VoverAvu/Support/UTF8.hpp"

namespace rovancore {
namespace {

// Turns the bytes of a workout file into a finished workout plus its optional sort order, or
// throws a Problem worded for the person who wrote the file. decode() drives it all: parseFile()
// turns parser errors into such Problems, isFileID() and focusNamed() check single values, and
// StepReader yields the flat step list. The first fault ends the reading, so the order of the
// checks decides which message a file with several faults gets. No state is shared between calls
// apart from constant tables.
constexpr std::size_t mostIdCharacters = 60;
// Compared with graphemeCount(), so an accented letter or an emoji counts once however many bytes
// it takes.
constexpr std::size_t mostNameCharacters = 60;

// The file's focus words in the order of the focus's cases.
constexpr std::array<std::string_view, 12> focusWords{"recovery",  "endurance", "tempo",     "sweet-spot",
                                                      "threshold", "vo2",       "anaerobic", "sprint",
                                                      "cadence",   "climbing",  "mixed",     "test"};

} // namespace

// kind only fills in the message, as in "for a workout file", so other file types can share this
// parser wrapper with their own limits.
JSONValue WorkoutFile::parseFile(voveravu::ByteView bytes, const JSONParseLimits& limits,
                                 std::string_view kind) {
    using Reason = JSONParseError::Reason;
    try {
        return JSONValue::parse(bytes, limits);
    } catch (const JSONParseError& error) {
        if (error.reason == Reason::stringTooLong)
            throw Problem("A text is over the limit of " + voveravu::integerText(error.limit) + " bytes" +
                          lineNote(error) + " for a " + std::string(kind) + " file.");
        if (error.reason == Reason::nestedTooDeep || error.reason == Reason::tooManyValues)
            throw Problem("Too deeply nested or too many values" + lineNote(error) + " for a " +
                          std::string(kind) + " file.");
        // Every remaining reason is treated as a syntax error; a new limit-type reason needs its
        // own branch above, or it would be reported as a missing comma.
        throw Problem("Not valid JSON" + lineNote(error) + ": check for a missing comma, quote or bracket.");
    }
}

bool WorkoutFile::isFileID(std::string_view text) {
    // Starting as if after a hyphen refuses a leading one with the same test that refuses a
    // double: "-a" and "a--b" both fail at a hyphen, "a-" fails at the final return.
    bool afterHyphen = true;
    for (const char c : text) {
        if (c == '-') {
            if (afterHyphen) return false;
            afterHyphen = true;
        } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            afterHyphen = false;
        } else {
            return false;
        }
    }
    return !afterHyphen; // also refuses the empty text
}

// Key names allowed per kind of object. The table is built on the first call and lives until the
// program ends, so the reference stays valid.
const std::map<std::string, std::set<std::string>>& WorkoutFile::fields() {
    static const std::map<std::string, std::set<std::string>> table{
        {"workout",
         {"format", "version", "id", "name", "focus", "summary", "note", "order", "test", "steps", "finish"}},
        {"step",
         {"type", "duration", "power", "from", "to", "cue", "cadence", "heartZone", "label", "free", "calls",
          "firstCalls", "lastCalls"}},
        {"set", {"type", "repeat", "steps", "between"}},
        {"call", {"at", "toGo", "before", "text", "detail", "say", "style"}},
        {"finish", {"text", "detail", "say"}},
    };
    return table;
}

// Indexes by the case's numeric value, so a new focus needs its word at the same position in
// focusWords.
std::string_view WorkoutFile::focusName(Workout::Focus focus) {
    return focusWords[static_cast<Workout::Focus::Case>(focus)];
}

std::optional<Workout::Focus> WorkoutFile::focusNamed(std::string_view word) {
    // Accepts the file word as well as the focus's raw value.
    for (const Workout::Focus::Case focus : Workout::Focus::allCases)
        if (word == focusWords[focus] || word == Workout::Focus(focus).rawValue()) return focus;
    return std::nullopt;
}

WorkoutFile::Entry WorkoutFile::decode(voveravu::ByteView bytes, Workout::Origin origin) {
    // Checked before parsing, so an oversized file costs no parse work.
    if (bytes.size() > mostBytes) throw Problem("Too big for a workout file: the limit is 1 MiB.");
    const JSONValue root = parseFile(bytes, parseLimits, "workout");
    if (!root.isObject()) throw Problem("Should be one JSON object, { … }, holding a workout.");
    Fields top(root, "");

    // A missing format compares unequal too, so it gets the same message.
    if (top.string("format") != format)
        throw Problem("Not a Rovan workout: it needs \"format\": \"rovan-workout\".");
    const auto fileVersion = top.integer("version");
    const std::string current = voveravu::integerText(version);
    if (!fileVersion) throw Problem("Needs \"version\": " + current + ".");
    // Tested before the other fields, so a file from a newer version is named as such instead of
    // failing on something this reader doesn't know.
    if (*fileVersion > version)
        throw Problem("Written for a newer Rovan (version " + voveravu::integerText(*fileVersion) +
                      "); this one reads version " + current + ".");
    if (*fileVersion < version)
        throw Problem("Has \"version\": " + voveravu::integerText(*fileVersion) + "; the first version is " +
                      current + ".");

    auto id = top.string("id");
    if (!id) throw Problem("Needs an \"id\", like \"my-hill-repeats\".");
    // size() counts bytes, which equals characters for any id that passes, since isFileID() admits
    // ASCII only.
    if (id->size() > mostIdCharacters || !isFileID(*id))
        throw Problem(
            "The id \"" + *id +
            "\" won't do: use lowercase letters, digits and single hyphens, like \"my-hill-repeats\".");
    const auto rawName = top.string("name");
    std::string name = rawName ? std::string(voveravu::trimmedBlanks(*rawName, true)) : std::string();
    // Tested after trimming, so a name of blanks counts as missing.
    if (name.empty()) throw Problem("Needs a \"name\", like \"My Hill Repeats\".");
    if (graphemeCount(name) > mostNameCharacters) throw Problem("The name is over 60 characters.");

    const auto test = top.string("test");
    if (test && *test != "ramp") throw Problem("\"test\" can only be \"ramp\" (the FTP ramp test).");
    const bool rampTest = test.has_value();
    std::optional<Workout::Focus> focus;
    if (const auto word = top.string("focus")) {
        // The word is checked even in a ramp test, where the focus is then ignored in favour of
        // test.
        focus = focusNamed(*word);
        if (!focus) {
            std::string words;
            for (std::size_t i = 0; i < focusWords.size(); ++i)
                words += (i > 0 ? ", " : "") + std::string(focusWords[i]);
            throw Problem("unknown focus \"" + *word + "\". Use one of: " + words + ".");
        }
    }
    auto summary = top.string("summary");
    auto note = top.string("note");
    const auto order = top.integer("order");
    const auto list = top.array("steps");
    if (!list || list->empty()) throw Problem("Needs \"steps\": a list of at least one step.");

    StepReader reader;
    // Must be set before read(): ramp steps are let through only in a file with "test": "ramp".
    reader.allowRamp = rampTest;
    std::vector<WorkoutStep> steps = reader.read(*list);

    double total = 0;
    for (const WorkoutStep& step : steps)
        total += step.seconds;
    // The clock shows nothing from its limit up: such a total is named only as over six hours.
    if (total > longest)
        throw Problem("It's " + (total < Format::clockLimit ? Format::clock(total) : "more than six hours") +
                      " long; a workout can be up to six hours.");

    std::optional<CoachCall> finish;
    if (const JSONValue* object = top.object("finish")) {
        Fields words(*object, "finish");
        finish = callWords(words, CoachCall::Style::done);
        words.done();
    }
    // Comes after the steps and the length limit, so their problems are reported ahead of an
    // unknown top-level key.
    top.done();

    // A ramp test overrides both the file's focus and the caller's origin. Otherwise a stated
    // focus wins, and one is worked out from the steps only when none is given.
    Workout::Focus chosen = Workout::Focus::test;
    if (rampTest)
        origin = Workout::Origin::test;
    else
        chosen = focus ? *focus : Workout::focusOf(steps);
    // Numbering comes before the summary is generated, and the summary before the steps are moved
    // into the workout, which leaves the local list unusable.
    steps = Workout::numbered(std::move(steps));
    // The summary described() would give, without copying the steps for it.
    std::string text = summary ? std::move(*summary) : Workout::generatedSummary(steps);
    return Entry{Workout(std::move(*id), std::move(name), chosen, std::move(text), std::move(steps), origin,
                         std::move(note), std::move(finish)),
                 order};
}

} // namespace rovancore
