/*
 * Turns an editable draft, a name and a list of blocks, into a workout made of steps, and carries
 * drafts to and from JSON. A block holds the settings of every kind and every target at once; its
 * kind and target decide which of them count. Power is reckoned as a fraction of FTP, so watts are
 * divided by the rider's FTP when a level is needed. Building walks the blocks in order and
 * appends their steps to one capped list, from which the workout is made.
 */
#include "RovanCore/Workouts/WorkoutDraft.hpp"

#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Support/Format.hpp"
#include "RovanCore/Support/ValueHash.hpp"
#include "RovanCore/Workouts/WorkoutFile.hpp"
#include "RovanJSON/JSONFields.hpp"
#include "VoverAvu/Support/NumberText.hpp"
#include "VoverAvu/Support/Numeric.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace rovancore {

namespace {

using Kind = WorkoutDraft::Block::Kind;
using Target = WorkoutDraft::Block::Target;

constexpr std::string_view kindNote = "A block of the workout builder. Under 16 characters.";
constexpr std::string_view targetNote = "How a builder block's target is given. Under 12 characters.";
constexpr std::string_view summaryNote = "A workout builder block in one line.";

// Indexed by the case value, so the order must follow the enumeration. These words are also what
// drafts store in JSON: respelling one makes existing drafts fail to load.
constexpr std::array<std::string_view, 7> kindIDs{"warmup", "steady",   "intervals", "sprints",
                                                  "ramp",   "freeRide", "cooldown"};
constexpr std::array<std::string_view, 3> targetIDs{"ftp", "watts", "heart"};
// Fractions of FTP standing in for heart zones 1 to 5, zone 1 first. They must rise with the zone
// and stay within the range of clampedLevel, since build uses them unclamped.
constexpr std::array<double, 5> heartLevels{0.45, 0.65, 0.82, 0.96, 1.1};

// These live as long as the program, so the spans that targets hands out never dangle.
constexpr std::array<Target, 1> ftpOnly{Target::ftp};
constexpr std::array<Target, 2> ftpOrWatts{Target::ftp, Target::watts};
constexpr std::array<Target, 3> everyTarget{Target::ftp, Target::watts, Target::heart};

// Keeps a level between 20% and 300% of FTP, whatever was typed or came out of dividing watts by a
// small FTP.
double clampedLevel(double x) {
    return std::clamp(x, 0.2, 3.0);
}

// A level as the editor shows it: "72%".
std::string percentText(double level) {
    return voveravu::integerText(Format::rounded(level * 100)) + "%";
}

// The steps of one build: once WorkoutFile::mostSteps are made, no block adds more.
struct StepList {
    std::vector<WorkoutStep> steps;
    bool full() const { return steps.size() >= static_cast<std::size_t>(WorkoutFile::mostSteps); }
    // A step beyond the limit is dropped silently; callers look at full() only to stop looping
    // early.
    void add(WorkoutStep step) {
        if (!full()) steps.push_back(std::move(step));
    }
};

// Leaves cadence, heart zone, set number and the free mark at the step's defaults. The callers
// fill in those that apply, and the interval code also replaces the steady cue.
WorkoutStep makeStep(WorkoutStep::Role role, double seconds, double from, double to, std::string label) {
    WorkoutStep step;
    step.role = role;
    step.seconds = seconds;
    step.from = from;
    step.to = to;
    step.cue = WorkoutStep::Cue::steady;
    step.label = std::move(label);
    return step;
}

WorkoutStep easyStep(double seconds, double offPct) {
    return makeStep(WorkoutStep::Role::rest, seconds, offPct, offPct, "Easy");
}

} // namespace

std::string_view Kind::id() const {
    return kindIDs[value_];
}

// Matches the exact spelling only; an unknown word gives nothing, which fromJSON turns into a
// decoding error.
std::optional<Kind> Kind::fromRaw(std::string_view raw) {
    for (const Case kind : allCases)
        if (kindIDs[kind] == raw) return kind;
    return std::nullopt;
}

std::string Kind::title() const {
    switch (value_) {
    case warmup:
        return tr("Warm-up", kindNote);
    case steady:
        return tr("Steady block", kindNote);
    case intervals:
        return tr("Intervals", kindNote);
    case sprints:
        return tr("Sprints", kindNote);
    case ramp:
        return tr("Ramp", kindNote);
    case freeRide:
        return tr("Free ride", kindNote);
    case cooldown:
        return tr("Cool-down", kindNote);
    }
    return {};
}

// Symbol names in case order, like kindIDs: a new kind needs its entry at the same place in both
// arrays.
std::string_view Kind::symbol() const {
    static constexpr std::array<std::string_view, 7> symbols{
        "sunrise.fill", "equal.circle.fill",         "square.stack.3d.up.fill",
        "bolt.fill",    "chart.line.uptrend.xyaxis", "wind",
        "sunset.fill"};
    return symbols[value_];
}

std::string_view Target::id() const {
    return targetIDs[value_];
}

std::optional<Target> Target::fromRaw(std::string_view raw) {
    for (const Case target : allCases)
        if (targetIDs[target] == raw) return target;
    return std::nullopt;
}

std::string Target::title() const {
    switch (value_) {
    case ftp:
        return tr("% FTP", targetNote);
    case watts:
        return tr("Watts", targetNote);
    case heart:
        return tr("Heart zone", targetNote);
    }
    return {};
}

// Decides which targets setTarget accepts. Sprints and ramps have no heart zone, and warm-ups,
// free rides and cool-downs know only a share of FTP.
std::span<const Target> WorkoutDraft::Block::targets(Kind kind) {
    switch (kind) {
    case Kind::steady:
    case Kind::intervals:
        return everyTarget;
    case Kind::sprints:
    case Kind::ramp:
        return ftpOrWatts;
    case Kind::warmup:
    case Kind::freeRide:
    case Kind::cooldown:
        return ftpOnly;
    }
    return ftpOnly;
}

// Asked by both summary and build, so a cadence left on a block of another kind stays stored but
// is neither shown nor ridden.
bool WorkoutDraft::Block::takesCadence(Kind kind) {
    return kind == Kind::steady || kind == Kind::intervals || kind == Kind::ramp || kind == Kind::freeRide;
}

// A zone outside 1 to 5 gets the level of zone 2, which also keeps the array index in range.
double WorkoutDraft::Block::heartLevel(std::int64_t zone) {
    if (zone < 1 || zone > 5) return 0.65;
    return heartLevels[static_cast<std::size_t>(zone - 1)];
}

WorkoutDraft::Block::Block(Kind kind, double seconds, double pct, double fromPct, std::int64_t reps,
                           double onSeconds, double offSeconds, double offPct, std::int64_t cadence)
    : kind(kind), seconds(seconds), pct(pct), fromPct(fromPct), reps(reps), onSeconds(onSeconds),
      offSeconds(offSeconds), offPct(offPct), cadence(cadence) {}

// Starting values for a newly added block. Sprints come as 6 times 15 s with 105 s between, which
// duration counts as 6 × 15 + 5 × 105 = 615 s; their 300 seconds play no part in that.
WorkoutDraft::Block WorkoutDraft::Block::fresh(Kind kind) {
    switch (kind) {
    case Kind::warmup:
        return Block(kind, 480, 0.72, 0.6);
    case Kind::steady:
        return Block(kind, 600, 0.70, 0.6);
    case Kind::intervals:
        return Block(kind, 300, 1.0, 0.6);
    case Kind::sprints:
        return Block(kind, 300, 1.7, 0.6, 6, 15, 105);
    case Kind::ramp:
        return Block(kind, 300, 1.0, 0.7);
    case Kind::freeRide:
        return Block(kind, 600, 0.65, 0.6);
    case Kind::cooldown:
        return Block(kind, 300, 0.6, 0.6);
    }
    return Block(kind);
}

// Rests lie only between repeats and between sets, so there is one fewer of each. Two sets of 4 ×
// 240 s with 120 s easy and a 300 s set rest make 2 × (960 + 360) + 300 = 2940 s. Counts below 1
// are taken as 1, as in build.
double WorkoutDraft::Block::duration() const {
    const auto r = static_cast<double>(std::max<std::int64_t>(reps, 1));
    const auto g = static_cast<double>(std::max<std::int64_t>(reps, 1) - 1);
    const auto s = static_cast<double>(std::max<std::int64_t>(sets, 1));
    const auto t = static_cast<double>(std::max<std::int64_t>(sets, 1) - 1);
    switch (kind) {
    case Kind::sprints:
        return r * onSeconds + g * offSeconds;
    case Kind::intervals:
        return s * (r * onSeconds + g * offSeconds) + t * setRestSeconds;
    default:
        return seconds;
    }
}

// The block's main level as a fraction of FTP: 210 W at an FTP of 250 gives 0.84. The floor of 1
// avoids dividing by zero, and the clamp then bounds the large quotient.
double WorkoutDraft::Block::level(double ftp) const {
    switch (target) {
    case Target::ftp:
        return clampedLevel(pct);
    case Target::watts:
        return clampedLevel(static_cast<double>(watts) / std::max(ftp, 1.0));
    case Target::heart:
        return clampedLevel(heartLevel(heartZone));
    }
    return clampedLevel(pct);
}

// The starting level, which build uses for ramps. A heart zone has no separate start, so it gives
// the same value as level.
double WorkoutDraft::Block::fromLevel(double ftp) const {
    switch (target) {
    case Target::ftp:
        return clampedLevel(fromPct);
    case Target::watts:
        return clampedLevel(static_cast<double>(fromWatts) / std::max(ftp, 1.0));
    case Target::heart:
        return clampedLevel(heartLevel(heartZone));
    }
    return clampedLevel(fromPct);
}

// Switches how the target is given while keeping the effort about the same. Only the new target's
// fields are written; those of the others keep their last values.
void WorkoutDraft::Block::setTarget(Target to, double ftp) {
    const std::span<const Target> offered = targets(kind);
    // Choosing the current target again changes nothing, so repeated taps can't round the values
    // anew. A target the kind doesn't offer is ignored.
    if (to == target || std::find(offered.begin(), offered.end(), to) == offered.end()) return;
    // Both levels must be read before target changes, because level and fromLevel choose their
    // fields by it.
    const double b = level(ftp);
    const double c = fromLevel(ftp);
    target = to;
    switch (to) {
    case Target::ftp:
        // Rounds to a whole percent: 190 W at an FTP of 250 becomes 0.76.
        pct = std::round(b * 100) / 100;
        fromPct = std::round(c * 100) / 100;
        break;
    case Target::watts:
        // Here the FTP counts as it is, without the floor of 1 the levels use.
        watts = voveravu::truncated<std::int64_t>(5 * std::round(b * ftp / 5));
        fromWatts = voveravu::truncated<std::int64_t>(5 * std::round(c * ftp / 5));
        break;
    case Target::heart: {
        std::int64_t nearest = 1;
        // The strict comparison leaves a tie with the lower zone. A level of 0.90 is 0.08 from
        // zone 3 and 0.06 from zone 4, so zone 4 is taken.
        for (std::int64_t zone = 2; zone <= 5; ++zone)
            if (std::fabs(heartLevel(zone) - b) < std::fabs(heartLevel(nearest) - b)) nearest = zone;
        heartZone = nearest;
        break;
    }
    }
}

// Reads the stored field of the current target as entered, so no conversion by FTP is needed.
std::string WorkoutDraft::Block::levelText(double) const {
    switch (target) {
    case Target::ftp:
        return percentText(pct);
    case Target::watts:
        return voveravu::integerText(watts) + " W";
    case Target::heart:
        return tr({"heart zone %lld", {heartZone}}, "A builder block's target: a heart-rate zone.");
    }
    return {};
}

std::string WorkoutDraft::Block::summary(double ftp) const {
    const std::string level = levelText(ftp);
    std::string text;
    switch (kind) {
    case Kind::warmup:
        text = tr({"%@ up to %@", {Format::clock(seconds), level}}, summaryNote);
        break;
    case Kind::steady:
        text = tr({"%@ at %@", {Format::clock(seconds), level}}, summaryNote);
        break;
    case Kind::intervals:
        text = tr(
            {"%lld × %@ at %@, %@ easy", {reps, Format::clock(onSeconds), level, Format::clock(offSeconds)}},
            summaryNote);
        // The finished line for one set becomes the second argument here, so the translated outer
        // phrase wraps the translated inner one. A single set gets no prefix.
        if (sets >= 2) text = tr({"%lld sets of %@", {sets, text}}, summaryNote);
        break;
    case Kind::sprints:
        // The seconds lose their fraction (15.9 shows as 15), and no level is given because the
        // phrase says flat out.
        text = tr({"%lld × %lld s flat out, %@ easy",
                   {reps, voveravu::truncated<std::int64_t>(onSeconds), Format::clock(offSeconds)}},
                  summaryNote);
        break;
    // Ramps are offered only FTP and watts, so whatever isn't watts is written as a percentage.
    case Kind::ramp: {
        const std::string from =
            target == Target::watts ? voveravu::integerText(fromWatts) + " W" : percentText(fromPct);
        text = tr({"%@ from %@ to %@", {Format::clock(seconds), from, level}}, summaryNote);
        break;
    }
    case Kind::freeRide:
        text = tr({"%@ ridden free", {Format::clock(seconds)}}, summaryNote);
        break;
    case Kind::cooldown:
        text = tr({"%@ down from %@", {Format::clock(seconds), level}}, summaryNote);
        break;
    }
    // A cadence of 0 means none was asked for.
    if (cadence >= 1 && takesCadence(kind))
        text += " \u00b7 " + tr({"%lld rpm", {cadence}}, "A builder block's cadence target.");
    return text;
}

// Writes every field whatever the kind and target, so settings that don't count at present survive
// saving. The keys must match those fromJSON reads.
JSONValue WorkoutDraft::Block::toJSON() const {
    JSONObjectBuilder out;
    out.set("id", id.text());
    out.set("kind", std::string(kind.id()));
    out.set("seconds", JSONValue(seconds));
    out.set("pct", JSONValue(pct));
    out.set("fromPct", JSONValue(fromPct));
    out.set("reps", JSONValue(reps));
    out.set("onSeconds", JSONValue(onSeconds));
    out.set("offSeconds", JSONValue(offSeconds));
    out.set("offPct", JSONValue(offPct));
    out.set("cadence", JSONValue(cadence));
    out.set("target", std::string(target.id()));
    out.set("watts", JSONValue(watts));
    out.set("fromWatts", JSONValue(fromWatts));
    out.set("heartZone", JSONValue(heartZone));
    out.set("sets", JSONValue(sets));
    out.set("setRestSeconds", JSONValue(setRestSeconds));
    return out.value();
}

// Only the kind is required. A missing field keeps the constructor's default, not the value fresh
// would give that kind. An unknown kind or target, or a malformed id, throws with the path of the
// field; numbers aren't checked against any range here.
WorkoutDraft::Block WorkoutDraft::Block::fromJSON(const JSONValue& value, std::string_view path) {
    JSONFields fields(value, std::string(path));
    const std::string kindText = fields.string("kind");
    const std::optional<Kind> kind = Kind::fromRaw(kindText);
    if (!kind) throw MapDecodeError(fields.at("kind"), "not a block kind: \"" + kindText + "\"");
    Block block(*kind);
    if (const auto text = fields.optString("id")) {
        const auto id = voveravu::Uuid::parse(*text);
        if (!id) throw MapDecodeError(fields.at("id"), "not a block identifier: \"" + *text + "\"");
        block.id = *id;
    }
    // These two overwrite a field only when its key yields a value, which is what keeps the
    // defaults for absent ones.
    const auto real = [&](std::string_view key, double& field) {
        if (const auto x = fields.optNumber(key)) field = *x;
    };
    const auto whole = [&](std::string_view key, std::int64_t& field) {
        if (const auto n = fields.optInt64(key)) field = *n;
    };
    real("seconds", block.seconds);
    real("pct", block.pct);
    real("fromPct", block.fromPct);
    whole("reps", block.reps);
    real("onSeconds", block.onSeconds);
    real("offSeconds", block.offSeconds);
    real("offPct", block.offPct);
    whole("cadence", block.cadence);
    if (const auto text = fields.optString("target")) {
        const std::optional<Target> target = Target::fromRaw(*text);
        if (!target) throw MapDecodeError(fields.at("target"), "not a block target: \"" + *text + "\"");
        block.target = *target;
    }
    whole("watts", block.watts);
    whole("fromWatts", block.fromWatts);
    whole("heartZone", block.heartZone);
    whole("sets", block.sets);
    real("setRestSeconds", block.setRestSeconds);
    return block;
}

// Covers the same fields as toJSON. Equal blocks must hash alike, so nothing may be added here
// that equality doesn't compare. Kind and target go in as their plain case values.
std::size_t WorkoutDraft::Block::hash() const {
    return ValueHash::of(id.bytes, static_cast<Kind::Case>(kind), seconds, pct, fromPct, reps, onSeconds,
                         offSeconds, offPct, cadence, static_cast<Target::Case>(target), watts, fromWatts,
                         heartZone, sets, setRestSeconds);
}

// Counts each block in full, including any whose steps build leaves out once the step limit is
// reached.
double WorkoutDraft::duration() const {
    double total = 0;
    for (const Block& block : blocks)
        total += block.duration();
    return total;
}

// Lays the blocks out as steps in draft order. A block may yield one step or many, and the list
// stops growing at its limit, so a very long draft gives a workout cut short rather than a
// failure.
Workout WorkoutDraft::build(std::string id, double ftp) const {
    using Role = WorkoutStep::Role;
    using Cue = WorkoutStep::Cue;
    const double f = std::max(ftp, 1.0);
    // Runs on across blocks so that no two sets share a number: intervals with 2 sets followed by
    // sprints get 1, 2 and 3.
    std::int64_t group = 0;
    StepList list;
    for (const Block& block : blocks) {
        if (list.full()) break;
        std::optional<std::int64_t> cadence;
        if (block.cadence > 0 && Block::takesCadence(block.kind)) cadence = block.cadence;
        const bool byHeart = block.target == Target::heart;
        double level = 0;
        // The same choice as Block::level, with the FTP floor worked out once. The zone levels
        // need no clamp, as they run from 0.45 to 1.1.
        switch (block.target) {
        case Target::ftp:
            level = clampedLevel(block.pct);
            break;
        case Target::watts:
            level = clampedLevel(static_cast<double>(block.watts) / f);
            break;
        case Target::heart:
            level = Block::heartLevel(block.heartZone);
            break;
        }
        // Only steady and interval steps receive the zone; elsewhere a heart target counts through
        // its level alone.
        const std::optional<std::int64_t> heartZone = byHeart ? std::optional(block.heartZone) : std::nullopt;

        switch (block.kind) {
        case Kind::warmup:
            // Starts at 45%, or at the target if that is lower, so a warm-up never falls: 0.72
            // gives 0.45 to 0.72, while 0.40 stays flat.
            list.add(makeStep(Role::warmup, block.seconds, std::min(level, 0.45), level, "Warm up"));
            break;
        case Kind::steady: {
            WorkoutStep step = makeStep(Role::steady, block.seconds, level, level, Workout::zoneLabel(level));
            step.cadence = cadence;
            step.heartZone = heartZone;
            list.add(std::move(step));
            break;
        }
        case Kind::intervals:
        case Kind::sprints: {
            const bool sprints = block.kind == Kind::sprints;
            // Sprints ignore the block's sets, just as duration does.
            const std::int64_t sets = sprints ? 1 : std::max<std::int64_t>(block.sets, 1);
            const std::int64_t reps = std::max<std::int64_t>(block.reps, 1);
            WorkoutStep work = makeStep(Role::work, block.onSeconds, level, level,
                                        sprints ? std::string("Sprint") : Workout::zoneLabel(level));
            work.cue = sprints ? Cue::sprint : Cue::effort;
            if (sprints) {
                // Sprints of up to 30 s are marked free, so the coach describes them as a free
                // ride instead of quoting a percentage; one of 31 s keeps its level as the target.
                if (block.onSeconds <= 30) work.free = true;
            } else {
                work.cadence = cadence;
                work.heartZone = heartZone;
            }
            const WorkoutStep easy = easyStep(block.offSeconds, block.offPct);
            // Both loops also test full(): add would refuse the extra steps anyway, but a huge
            // count would keep the loops turning for nothing.
            for (std::int64_t s = 1; s <= sets && !list.full(); ++s) {
                // One work step is reused for the whole block, so its number must change before
                // the repeats are copied. The easy steps are given no set number.
                work.set = ++group;
                for (std::int64_t r = 1; r <= reps && !list.full(); ++r) {
                    list.add(work);
                    // No easy step follows the last repeat, where the set rest or the next block
                    // takes over. Two sets of 3 repeats give 2 × (3 + 2) + 1 = 11 steps. A rest of
                    // zero length is left out.
                    if (r < block.reps && block.offSeconds > 0) list.add(easy);
                }
                if (s < sets && block.setRestSeconds > 0)
                    list.add(easyStep(block.setRestSeconds, block.offPct));
            }
            break;
        }
        case Kind::ramp: {
            // Nothing orders the two levels, so a ramp may run downwards as well as up.
            WorkoutStep step = makeStep(Role::steady, block.seconds, block.fromLevel(ftp), level, "Ramp");
            step.cadence = cadence;
            list.add(std::move(step));
            break;
        }
        case Kind::freeRide: {
            WorkoutStep step = makeStep(Role::steady, block.seconds, level, level, "Free ride");
            step.cadence = cadence;
            // The level stays on the step even though it is marked free.
            step.free = true;
            list.add(std::move(step));
            break;
        }
        case Kind::cooldown:
            // The mirror of the warm-up: it ends at 40%, or stays flat when the level is already
            // lower, so it never climbs.
            list.add(makeStep(Role::cooldown, block.seconds, level, std::min(level, 0.4), "Cool down"));
            break;
        }
    }
    // The steps are moved out here, so the list must not be used after this. An unnamed draft
    // still gets a name.
    Workout workout(std::move(id), name.empty() ? std::string("My workout") : name, Workout::Focus::mixed, "",
                    Workout::numbered(std::move(list.steps)), Workout::Origin::built);
    return workout.described();
}

JSONValue WorkoutDraft::toJSON() const {
    std::vector<JSONValue> items;
    items.reserve(blocks.size());
    for (const Block& block : blocks)
        items.push_back(block.toJSON());
    JSONObjectBuilder out;
    out.set("name", name);
    out.set("blocks", JSONValue::makeArray(std::move(items)));
    return out.value();
}

// The name is read as a required field. Each block is decoded with its own path, so an error can
// point at the very block and key.
WorkoutDraft WorkoutDraft::fromJSON(const JSONValue& value, std::string_view path) {
    JSONFields fields(value, std::string(path));
    WorkoutDraft draft;
    draft.name = fields.string("name");
    draft.blocks = fields.list(
        "blocks", [](const JSONValue& item, const std::string& at) { return Block::fromJSON(item, at); });
    return draft;
}

std::size_t WorkoutDraft::hash() const {
    return ValueHash::of(name, blocks);
}

} // namespace rovancore
