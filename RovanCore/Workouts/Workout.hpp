// The workout model: a workout is an ordered list of timed steps whose targets are fractions of the
// rider's threshold power (1.0 = FTP); times are seconds. Coach calls and the script lines that tie
// them to a step live here too, with the plain stored JSON form of all four records. Plain values:
// any thread may read one; the shared tables (Focus::training) are built once, safely.
#pragma once

#include "RovanJSON/JSON.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

// One thing the coach says (WorkoutCoach::Call): the big words, an optional second line, a style,
// and an optional wording for the voice.
struct CoachCall {
    enum class Style : std::uint8_t { go, push, info, relax, done };
    static constexpr std::array<Style, 5> allStyles{Style::go, Style::push, Style::info, Style::relax,
                                                    Style::done};

    std::string text;
    std::optional<std::string> detail;
    Style style = Style::info;
    std::optional<std::string> spoken;

    static CoachCall go(std::string text, std::optional<std::string> detail = {},
                        std::optional<std::string> say = {});
    static CoachCall push(std::string text, std::optional<std::string> detail = {},
                          std::optional<std::string> say = {});
    static CoachCall info(std::string text, std::optional<std::string> detail = {},
                          std::optional<std::string> say = {});
    static CoachCall relax(std::string text, std::optional<std::string> detail = {},
                           std::optional<std::string> say = {});
    static CoachCall done(std::string text, std::optional<std::string> detail = {},
                          std::optional<std::string> say = {});

    // {"text", "detail", "style", "spoken"}, absent optionals left out.
    JSONValue toJSON() const;
    // "text" and "style" are required, a style outside the list fails; MapDecodeError at its path.
    static CoachCall fromJSON(const JSONValue& value, std::string_view path = {});

    bool operator==(const CoachCall&) const = default;
    std::size_t hash() const;
    using SelfHashed = void;
};

// The case name ("relax"); any other text gives none.
std::string_view toRaw(CoachCall::Style style);
std::optional<CoachCall::Style> callStyleFromRaw(std::string_view raw);

// A coach call anchored to a step.
struct ScriptLine {
    // When the line fires, each case carrying seconds: after the step begins (start), before it
    // ends (end) or before it begins (ahead).
    struct Anchor {
        enum class Kind : std::uint8_t { start, end, ahead };
        Kind kind = Kind::start;
        double seconds = 0;

        static Anchor start(double s) { return {Kind::start, s}; }
        static Anchor end(double s) { return {Kind::end, s}; }
        static Anchor ahead(double s) { return {Kind::ahead, s}; }
        bool operator==(const Anchor&) const = default;
    };

    Anchor anchor;
    CoachCall call;

    static ScriptLine at(double seconds, CoachCall call) { return {Anchor::start(seconds), std::move(call)}; }
    static ScriptLine toGo(double seconds, CoachCall call) { return {Anchor::end(seconds), std::move(call)}; }
    static ScriptLine ahead(double seconds, CoachCall call) {
        return {Anchor::ahead(seconds), std::move(call)};
    }

    // The workout time at which the line fires for a step beginning at `start` and lasting
    // `seconds`: none for a step without length, for start(s) in its last two seconds (a start(0)
    // always fires) and for end(s) within its first three.
    std::optional<double> time(double start, double seconds) const;

    // {"anchor": {"start": {"_0": 3}}, "call": {...}}.
    JSONValue toJSON() const;
    // Both members required; an anchor with none or several of its case keys fails with "Invalid
    // number of keys found, expected one."
    static ScriptLine fromJSON(const JSONValue& value, std::string_view path = {});

    bool operator==(const ScriptLine&) const = default;
    std::size_t hash() const;
    using SelfHashed = void;
};

std::string_view toRaw(ScriptLine::Anchor::Kind kind);

// One timed step of a workout.
struct WorkoutStep {
    enum class Role : std::uint8_t { warmup, work, rest, steady, cooldown, ramp };
    enum class Cue : std::uint8_t { effort, sprint, climb, spin, steady };
    static constexpr std::array<Role, 6> allRoles{Role::warmup, Role::work,     Role::rest,
                                                  Role::steady, Role::cooldown, Role::ramp};
    static constexpr std::array<Cue, 5> allCues{Cue::effort, Cue::sprint, Cue::climb, Cue::spin, Cue::steady};

    Role role = Role::work;
    double seconds = 0;
    double from = 0; // target at the step's start
    double to = 0;   // target at its end: equal to from for a flat step
    Cue cue = Cue::steady;
    std::optional<std::int64_t> cadence; // rpm
    std::string label;
    std::optional<bool> free;              // a free ride without a power target
    std::optional<std::int64_t> heartZone; // ridden by heart rate instead of power
    std::optional<std::int64_t> rep;       // repetition within its set, from 1
    std::optional<std::int64_t> repCount;  // repetitions in its set
    std::optional<std::int64_t> set;       // set number, from 1
    std::optional<std::int64_t> setCount;  // sets in the workout
    std::optional<std::int64_t> work;      // position among the work steps, from 1
    std::optional<std::vector<ScriptLine>> calls;

    // The target t seconds into the step: from the start target to the end target, held outside.
    double pct(double t) const;
    // The label through the data-text translation.
    std::string title() const;
    // A free work step of at most 30 seconds.
    bool isShortFree() const;
    // rep and repCount both present and equal.
    bool isLastRepOfSet() const;

    // Every field by name, absent optionals left out.
    JSONValue toJSON() const;
    // "role", "seconds", "from", "to", "cue" and "label" required; a present optional of the
    // wrong kind fails too.
    static WorkoutStep fromJSON(const JSONValue& value, std::string_view path = {});

    bool operator==(const WorkoutStep&) const = default;
    std::size_t hash() const;
    using SelfHashed = void;
};

std::string_view toRaw(WorkoutStep::Role role);
std::optional<WorkoutStep::Role> stepRoleFromRaw(std::string_view raw);
std::string_view toRaw(WorkoutStep::Cue cue);
std::optional<WorkoutStep::Cue> stepCueFromRaw(std::string_view raw);

// A structured workout. The steps are fixed once made, so the start times and the duration always
// agree with them; only the origin, the note and the finish call can change.
class Workout {
public:
    enum class Origin : std::uint8_t { library, imported, built, test };
    static constexpr std::array<Origin, 4> allOrigins{Origin::library, Origin::imported, Origin::built,
                                                      Origin::test};

    // What a workout trains. A small class around its cases, so the cases read Focus::tempo and
    // the focus carries its texts (Workouts/WorkoutLabels.cpp).
    class Focus {
    public:
        enum Case : std::uint8_t {
            recovery,
            endurance,
            tempo,
            sweetSpot,
            threshold,
            vo2,
            anaerobic,
            sprint,
            cadence,
            climbing,
            mixed,
            test
        };
        static constexpr std::array<Case, 12> allCases{recovery,  endurance, tempo,     sweetSpot,
                                                       threshold, vo2,       anaerobic, sprint,
                                                       cadence,   climbing,  mixed,     test};
        constexpr Focus(Case value) noexcept : value_(value) {}
        constexpr operator Case() const noexcept { return value_; }

        // Every focus but test, in order.
        static const std::vector<Focus>& training();
        // The case name ("sweetSpot"), also the focus's id.
        std::string_view rawValue() const;
        std::string_view id() const { return rawValue(); }
        static std::optional<Focus> fromRaw(std::string_view raw);

        // Localised on every read; the symbol is an icon name and is not.
        std::string title() const;
        std::string_view symbol() const;
        std::string why() const;
        std::string feel() const;

    private:
        Case value_;
    };

    // The workouts menu's length filter. Raw values 0 to 4.
    class LengthBand {
    public:
        enum Case : std::uint8_t { shortBand, medium, hour, longBand, epic };
        static constexpr std::array<Case, 5> allCases{shortBand, medium, hour, longBand, epic};
        constexpr LengthBand(Case value) noexcept : value_(value) {}
        constexpr operator Case() const noexcept { return value_; }

        // Under 36 minutes short; to 52 medium; to 67 hour; to 99 long; then epic.
        static LengthBand of(std::int64_t minutes);
        std::int64_t rawValue() const { return value_; }
        static std::optional<LengthBand> fromRaw(std::int64_t raw);
        std::string title() const;

    private:
        Case value_;
    };

    // How much a workout takes out of the rider. Raw values 0 to 3.
    class Stress {
    public:
        enum Case : std::uint8_t { light, moderate, hard, veryHard };
        static constexpr std::array<Case, 4> allCases{light, moderate, hard, veryHard};
        constexpr Stress(Case value) noexcept : value_(value) {}
        constexpr operator Case() const noexcept { return value_; }

        // Under 35 light; under 60 moderate; under 90 hard; else very hard.
        static Stress of(double tss);
        std::int64_t rawValue() const { return value_; }
        static std::optional<Stress> fromRaw(std::int64_t raw);
        std::string title() const;

    private:
        Case value_;
    };

    Workout(std::string id, std::string name, Focus focus, std::string summary,
            std::vector<WorkoutStep> steps, Origin origin = Origin::library,
            std::optional<std::string> note = {}, std::optional<CoachCall> finish = {});

    const std::string& id() const noexcept { return id_; }
    const std::string& name() const noexcept { return name_; }
    Focus focus() const noexcept { return focus_; }
    const std::string& summary() const noexcept { return summary_; }
    const std::vector<WorkoutStep>& steps() const noexcept { return steps_; }
    Origin origin() const noexcept { return origin_; }
    const std::optional<std::string>& note() const noexcept { return note_; }
    const std::optional<CoachCall>& finish() const noexcept { return finish_; }
    // Start time of each step: the sum of the seconds before it.
    const std::vector<double>& starts() const noexcept { return starts_; }
    double duration() const noexcept { return duration_; }

    void setOrigin(Origin origin) noexcept { origin_ = origin; }
    void setNote(std::optional<std::string> note) { note_ = std::move(note); }
    void setFinish(std::optional<CoachCall> finish) { finish_ = std::move(finish); }

    // The duration in whole minutes, halves away from zero.
    std::int64_t minutes() const;
    bool isTest() const noexcept { return origin_ == Origin::test; }
    // The name and the summary, through the data-text translation for built-in workouts and tests.
    std::string title() const;
    std::string subtitle() const;
    std::size_t workCount() const;
    // The step under way at a workout time: 0 before the second step starts, the last one past the
    // end. A step of no length is never under way.
    std::size_t stepIndex(double t) const;
    // The target at a workout time; 0.6 for a workout without steps.
    double pct(double t) const;
    // The first work step after the one under way at t.
    std::optional<std::size_t> nextWork(double t) const;
    // Training stress, and the intensity factor it comes from; 0 without duration.
    double tss() const;
    double intensity() const;
    Stress stress() const;
    LengthBand lengthBand() const;
    // The note when it has words, else the focus's why-text.
    std::string why() const;

    // A copy whose empty summary is generated and whose focus, when mixed or test, is derived from
    // the steps (Workouts/WorkoutSummaries.cpp; plain English).
    Workout described() const;
    // The summary described() gives steps that came without one: the work steps' count, longest
    // length and hardest target, or the minutes of steady riding.
    static std::string generatedSummary(std::span<const WorkoutStep> steps);
    // The focus the steps train: by the work steps' targets and cues weighted by length; the
    // earlier focus in declaration order wins a tie.
    static Focus focusOf(std::span<const WorkoutStep> steps);
    // The training zone's word for step labels ("Sweet spot", "VO₂").
    static std::string zoneLabel(double pct);
    // A level as the texts show it: the fraction of FTP times 100, rounded half away from zero
    // (any real, NaN included, gives a number), then "%": 0.75 gives "75%".
    static std::string percentText(double pct);

    // The built-in workouts (WorkoutCatalog::bundled()'s library), taken once on first use and
    // shared read-only for the life of the process (Workouts/WorkoutCatalog.cpp).
    static const std::vector<Workout>& library();
    // The distinct minutes of the library's workouts, ascending; worked out on every call.
    static std::vector<std::int64_t> lengths();

    // The steps with their work steps numbered: set (lone work steps form sets of their own, sets
    // in order of first appearance), set count, repetition and repetition count, and work position.
    // Steps of other roles are returned unchanged.
    static std::vector<WorkoutStep> numbered(std::vector<WorkoutStep> steps);

    // Edits of what is left while the workout is ridden (Workouts/WorkoutEditing.cpp); t is a
    // workout time. Every edit ends in withSteps, which numbers the steps and works out the starts
    // and the duration again; the id, name, focus, summary, origin, note and finish stay.
    Workout withSteps(std::vector<WorkoutStep> steps) const;
    // The step under way ends at t (after at least 0.1 s), its end target where the rider is.
    Workout skipping(double t) const;
    // The step under way lasts `seconds` longer: a flat step grows, any other is followed by a
    // copy holding its end target (a work step's copy is steady riding, not another effort).
    Workout extending(double t, double seconds) const;
    // Whether repeating(t) adds an interval: during a work step, or a rest after one; never in a
    // test.
    bool canRepeat(double t) const;
    // One more effort and recovery after the step under way; none where canRepeat(t) is false.
    std::optional<Workout> repeating(double t) const;
    // The ramp step under way ends at t (after at least 0.1 s) and the rest of the ramp goes; a
    // cool-down after it stays. Unchanged outside a ramp step.
    Workout endingRamp(double t) const;

    // The ramp test's rise every minute, and the share of the best minute taken as FTP.
    static constexpr double rampStep = 0.06;
    static constexpr double rampFactor = 0.75;
    // The built-in ramp test, else a placeholder "ramp-test" without steps; made once.
    static const Workout& rampTest();
    // The FTP estimate in watts from a ramp test's best minute, rounded half away from zero.
    static std::int64_t rampThreshold(double bestMinute);
    // The ramp test by its id, else the first built-in workout with that id.
    static std::optional<Workout> find(std::string_view id);

    // Up to four alternatives from a library (Workouts/WorkoutAlternates.cpp): an easier and a
    // harder one of about the same length, and a shorter and a longer one as alike as possible.
    struct Alternates;
    Alternates alternates(std::span<const Workout> library) const;

    // One line of the outline: the index of the first step it covers, its text, the level it shows
    // and the time it covers.
    struct OutlineLine {
        std::int64_t id = 0;
        std::string text;
        double pct = 0;
        double seconds = 0;

        bool operator==(const OutlineLine&) const = default;
        std::size_t hash() const;
        using SelfHashed = void;
    };
    // A short plan in plain English, one line per step except that repeated intervals fold into
    // one line and a ramp test's ramp into another (Workouts/WorkoutOutline.cpp).
    std::vector<OutlineLine> outline() const;

    // {"id", "name", "focus", "summary", "steps", "origin", "note", "finish"}; starts and duration
    // are never written.
    JSONValue toJSON() const;
    // "id", "name" and "steps" required (MapDecodeError at the path). A focus naming none gives
    // mixed (the training plans' "sweet-spot" reads as sweetSpot); a missing or unknown origin
    // gives imported; an unreadable summary gives "", an unreadable note or finish none.
    static Workout fromJSON(const JSONValue& value, std::string_view path = {});

    bool operator==(const Workout&) const = default;
    std::size_t hash() const;
    using SelfHashed = void;

private:
    std::string id_;
    std::string name_;
    Focus focus_;
    std::string summary_;
    std::vector<WorkoutStep> steps_;
    Origin origin_;
    std::optional<std::string> note_;
    std::optional<CoachCall> finish_;
    std::vector<double> starts_;
    double duration_ = 0;
};

// Each none when nothing fits. A workout picked as easier or harder is not offered again as shorter
// or longer.
struct Workout::Alternates {
    std::optional<Workout> easier;
    std::optional<Workout> harder;
    std::optional<Workout> shorter;
    std::optional<Workout> longer;

    bool isEmpty() const { return !easier && !harder && !shorter && !longer; }
    bool operator==(const Alternates&) const = default;
};

std::string_view toRaw(Workout::Origin origin);
std::optional<Workout::Origin> workoutOriginFromRaw(std::string_view raw);

} // namespace rovancore
