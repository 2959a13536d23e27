// The game's own workout file ("format": "rovan-workout"): a strict reader that checks every key,
// kind, range and limit and stops at the first fault with a message that names its place in the
// file ("step 3: ..."), and the pieces the writer shares with it. Stateless apart from the values
// a read works on; any thread may read files at the same time.
#pragma once

#include "RovanCore/Workouts/Workout.hpp"
#include "RovanJSON/JSON.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

struct WorkoutFile {
    WorkoutFile() = delete;

    static constexpr std::string_view format = "rovan-workout";
    static constexpr std::int64_t version = 1;
    static constexpr double longest = 21'600; // seconds: six hours
    // Files come from the rider's folder, imports and training services: the reader refuses a
    // larger one before parsing, and parses with limits of its own.
    static constexpr std::size_t mostBytes = 1'048'576;
    static constexpr JSONParseLimits parseLimits{16, 200'000, static_cast<std::int64_t>(mostBytes)};

    // A workout read from a file, with the catalogue order the file asks for.
    struct Entry {
        Workout workout;
        std::optional<std::int64_t> order;
        bool operator==(const Entry&) const = default;
    };

    // The one error of the workout file's reader: a fixed English message (not translated) that
    // tells the author what to change and where. The training plans' reader throws it too.
    class Problem : public std::runtime_error {
    public:
        explicit Problem(std::string message);
        std::string message;
        bool operator==(const Problem& other) const { return message == other.message; }
    };

    // " (line N)", N counting the line feeds before the fault, for the "Not valid JSON" messages.
    static std::string lineNote(const JSONParseError& error);
    // The bytes of a hand-written file (kind "workout" or "plan") parsed within the limits, a
    // failure turned into the Problem its author reads: "A text is over the limit of <limit> bytes
    // (line N) for a <kind> file." for a long string, "Too deeply nested or too many values (line
    // N) for a <kind> file." at the other limits, else "Not valid JSON (line N): check for a missing
    // comma, quote or bracket." (without the line when the parser gives none).
    static JSONValue parseFile(voveravu::ByteView bytes, const JSONParseLimits& limits,
                               std::string_view kind);

    // Reads one JSON object member by member and remembers which keys were asked for, so that
    // done() can refuse the rest. A member holding null reads as absent. Every failure is a
    // Problem whose message begins with the object's place ("step 2, call 1: "), except at the top
    // level. Refers to the object it reads: the value must outlive the reader.
    class Fields {
    public:
        // The value must be an object.
        Fields(const JSONValue& object, std::string path);
        Fields(JSONValue&&, std::string) = delete;

        const JSONValue& dict() const noexcept { return *object_; }
        const std::string& path() const noexcept { return path_; }
        // The keys asked for so far, in the order first asked.
        const std::vector<std::string>& used() const noexcept { return used_; }

        // Any value but null.
        const JSONValue* take(std::string_view key);
        std::optional<std::string> string(std::string_view key);
        // Finite, at most 1,000,000,000 in magnitude.
        std::optional<double> number(std::string_view key);
        // As number, and whole.
        std::optional<std::int64_t> integer(std::string_view key);
        // JSON true or false only.
        std::optional<bool> boolean(std::string_view key);
        std::optional<std::span<const JSONValue>> array(std::string_view key);
        // An object member, to read with a Fields of its own.
        const JSONValue* object(std::string_view key);
        // Seconds: a bare number as it is (callers bound it), or "m:ss" or "h:mm:ss".
        std::optional<double> time(std::string_view key);
        // Refuses the keys nobody asked for, in byte order.
        void done() const;
        // The problem with this object's place in front of the message.
        Problem fail(std::string_view message) const;

    private:
        const JSONValue* member(std::string_view key);

        const JSONValue* object_;
        std::string path_;
        std::vector<std::string> used_;
        std::vector<bool> asked_; // by member number
    };

    // Limits of steps, sets and calls; characters are grapheme clusters.
    struct Range {
        std::int64_t lower;
        std::int64_t upper;
        constexpr bool contains(double x) const { return x >= lower && x <= upper; }
    };
    static constexpr Range powerRange{20, 300};   // percent of FTP
    static constexpr Range cadenceRange{30, 200}; // rpm
    static constexpr Range heartZones{1, 5};
    static constexpr std::int64_t mostReps = 50;
    static constexpr std::int64_t titleLimit = 40;
    static constexpr std::int64_t detailLimit = 100;
    static constexpr std::int64_t spokenLimit = 240;
    // Steps once every set is repeated: a six-hour workout of one-second steps, the most an import
    // can make, so a file bounded in bytes cannot ask for millions of steps.
    static constexpr std::int64_t mostSteps = 21'600;
    static constexpr std::array<std::string_view, 7> stepTypes{"warmup",   "work", "rest", "steady",
                                                               "cooldown", "ramp", "set"};
    static constexpr std::array<std::string_view, 5> cues{"effort", "sprint", "climb", "spin", "steady"};

    // The state of reading one file's "steps" list: plain steps and sets, which it expands.
    class StepReader {
    public:
        // One step object read but not yet placed.
        struct Template {
            WorkoutStep step; // without calls and numbers
            std::optional<std::vector<ScriptLine>> calls;
            std::optional<std::vector<ScriptLine>> first;
            std::optional<std::vector<ScriptLine>> last;
        };

        bool allowRamp = false;   // the file is the ramp test
        std::int64_t nextSet = 1; // the number of the next set object
        std::int64_t ramps = 0;   // ramp step objects read so far

        // The steps in file order, every set expanded.
        std::vector<WorkoutStep> read(std::span<const JSONValue> steps);
        // The expanded steps of one set object.
        std::vector<WorkoutStep> set(Fields& fields);
        Template stepTemplate(Fields& fields, bool inSet);
        // The templates of a set's "steps" or "between" list; word is "step" or "between step".
        std::vector<Template> templates(std::span<const JSONValue> list, std::string_view path,
                                        std::string_view word);
        // "calls", "firstCalls" or "lastCalls" of a step object; none when absent.
        std::optional<std::vector<ScriptLine>> calls(Fields& fields, std::string_view key,
                                                     WorkoutStep::Role role);
        // A template placed as repetition rep of `of`, its calls chosen and their "{rep}" and
        // "{reps}" filled in (reps, or `of` when none).
        static WorkoutStep instance(const Template& stepTemplate, std::int64_t rep, std::int64_t of,
                                    std::optional<std::int64_t> set, std::optional<std::int64_t> reps);

    private:
        // Counts a step about to be placed against mostSteps.
        void place();
        std::int64_t placed_ = 0;
    };

    // The known keys of each object kind ("workout", "step", "set", "call", "finish"): the keys the
    // reader asks for. Built once.
    static const std::map<std::string, std::set<std::string>>& fields();

    // Reads a file's bytes (UTF-8) as a workout. The origin is the caller's, except that a ramp
    // test is always a test. Throws Problem at the first fault.
    static Entry decode(voveravu::ByteView bytes, Workout::Origin origin);
    // Lower-case letters and digits in groups joined by single hyphens, ^[a-z0-9]+(-[a-z0-9]+)*$,
    // of any length: the form of a workout's or a training plan's id in its file.
    static bool isFileID(std::string_view text);
    // The file's word for a focus ("sweet-spot"); focusNamed also takes the raw name ("sweetSpot"),
    // exactly (case matters).
    static std::string_view focusName(Workout::Focus focus);
    static std::optional<Workout::Focus> focusNamed(std::string_view word);

    // The workout as a file the reader accepts when the workout keeps the reader's rules: two
    // spaces a level, one short step a line, each run of a set's steps in a set object of one
    // repetition. Checks nothing and never fails; a number with no JSON form is written null.
    static voveravu::Bytes encode(const Workout& workout, std::optional<std::int64_t> order = std::nullopt);

    // The words of a call or of the finish call: "text" (trimmed, required), "detail" and "say".
    static CoachCall callWords(Fields& fields, CoachCall::Style style);
    // "Opener", "Warm up", "Effort", "Easy", "Steady", "Cool down", or "Step N" for ramp N.
    static std::string defaultLabel(WorkoutStep::Role role, WorkoutStep::Cue cue, std::int64_t ramp);
    // info before a step; else by role, and for work go at "at": 0 and push otherwise.
    static CoachCall::Style defaultStyle(WorkoutStep::Role role, const ScriptLine::Anchor& anchor);
    // Rounded to two decimals; whole results below 10^15 without a point, others the shortest text
    // that reads back (95, 105.5, 12.35). A value that is no finite number gives null.
    static std::string number(double x);

private:
    // The writer's pieces (WorkoutFileWriter.cpp). Each appends its text to `out`: stepLines the
    // step's lines, each at the indent and ending in a line feed, with `after` (a comma or
    // nothing) at the end of its last line.
    static void stepLines(std::string& out, const WorkoutStep& step, std::string_view indent,
                          std::string_view after, std::int64_t& ramps);
    // The steps of each block, in order: a set's run from a work step to the last work step of its
    // set, or one step of its own.
    struct Block {
        std::size_t first;
        std::size_t last;
        bool set;
    };
    static std::vector<Block> blocks(std::span<const WorkoutStep> steps);
    // A work step whose set number more than one work step carries (counts by set number).
    static bool isSetMember(const WorkoutStep& step, const std::map<std::int64_t, std::size_t>& workPerSet);
    static void string(std::string& out, std::string_view text);
    static void time(std::string& out, double seconds, bool always);
    static void words(std::string& out, const CoachCall& call);
};

} // namespace rovancore
