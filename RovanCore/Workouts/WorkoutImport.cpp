// The import around the two foreign readers: the choice of reader, tidying, the limits, the stable
// identifier and the assembly of the workout; and the failures and the number syntax both readers
// share.
#include "RovanCore/Workouts/WorkoutImport.hpp"

#include "RovanCore/Language/CaseMapping.hpp"
#include "RovanCore/Language/Graphemes.hpp"
#include "RovanCore/Language/Language.hpp"
#include "VoverAvu/Support/NumberText.hpp"
#include "VoverAvu/Support/Numeric.hpp"
#include "VoverAvu/Support/StableHash.hpp"
#include "VoverAvu/Support/UTF8.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace rovancore {

namespace {

// NaN needs its own test: std::clamp only compares, and since each comparison with NaN is false it
// would hand the NaN back. An infinite target ends at a limit.
double clampedTarget(double x) {
    if (std::isnan(x)) return 0.3;
    return std::clamp(x, 0.3, 2.5);
}

// Both ends must be below 0.8, so a steady step rising from 0.5 to 0.85 is not easy. Work steps
// and ramps never are, whatever their targets.
bool easy(const WorkoutStep& step) {
    return (step.role == WorkoutStep::Role::rest || step.role == WorkoutStep::Role::steady) &&
           std::max(step.from, step.to) < 0.8;
}

} // namespace

std::string WorkoutImport::Failure::description() const {
    switch (kind_) {
    case Kind::unknownFormat:
        if (extension_.empty())
            return tr("Rovan reads its own .json workout files and .zwo, .erg and .mrc ones, not files "
                      "without an extension.",
                      "The import's refusal of a file whose name has no extension.");
        return tr(
            {"Rovan reads its own .json workout files and .zwo, .erg and .mrc ones, not .%@.", {extension_}},
            "The import's refusal of a file kind; the placeholder is the file's extension.");
    case Kind::unreadable:
        return tr("That file couldn't be read as a workout.", "The import's failure.");
    case Kind::empty:
        return tr("That file has no workout steps in it.", "The import's failure.");
    case Kind::tooLong:
        return tr("That workout is over six hours long.", "The import's failure.");
    case Kind::tooLarge:
        return tr("That file is too large for a workout: the limit is 8 MiB.", "The import's failure.");
    }
    return {};
}

// Both results are views into `path` and last no longer than its text.
std::pair<std::string_view, std::string_view> WorkoutImport::splitExtension(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    // `start` is the first character of the last component, so this one test covers a full stop in
    // a folder name ("a.b/Hills") and a leading one ("a/.erg"): both give the whole path and no
    // extension.
    if (dot == std::string_view::npos || dot <= start) return {path, {}};
    return {path.substr(0, dot), path.substr(dot + 1)};
}

std::optional<double> WorkoutImport::number(std::string_view text) {
    const std::optional<double> value = voveravu::parseNumber(voveravu::trimmedBlanks(text, false));
    // The finite test is needed beside the magnitude test, as a NaN is not greater than any limit
    // and would pass.
    if (!value || !std::isfinite(*value) || std::fabs(*value) > largestNumber) return std::nullopt;
    return value;
}

bool WorkoutImport::StepSink::add(WorkoutStep step) {
    // The total is tested before this step is added, so the step that crosses the limit is still
    // kept. That lets read() see a sum above the limit and answer tooLong instead of accepting a
    // shortened workout. The negated comparison refuses a NaN duration as well.
    if (total > longest || !(step.seconds >= 1)) return false;
    total += step.seconds;
    steps.push_back(std::move(step));
    return true;
}

void WorkoutImport::StepSink::reserveFor(std::size_t bytes, std::size_t perStep) {
    // `perStep` must not be zero. A low estimate costs only a later growth of the vector.
    steps.reserve(std::min(bytes / perStep, static_cast<std::size_t>(longest) + 1));
}

std::vector<WorkoutStep> WorkoutImport::tidy(std::vector<WorkoutStep> steps) {
    // Dropping comes first, so that the first and last steps judged below are ones that remain.
    std::erase_if(steps, [](const WorkoutStep& step) { return step.seconds < 1; });
    for (WorkoutStep& step : steps) {
        step.from = clampedTarget(step.from);
        step.to = clampedTarget(step.to);
    }
    // front() and back() below need at least one step.
    if (steps.empty()) return steps;
    if (easy(steps.front())) {
        steps.front().role = WorkoutStep::Role::warmup;
        steps.front().label = "Warm up";
    }
    // A workout of one easy step becomes a warm-up, not a cool-down.
    if (steps.size() > 1 && easy(steps.back())) {
        steps.back().role = WorkoutStep::Role::cooldown;
        steps.back().label = "Cool down";
    }
    return steps;
}

// Each step's text is hashed on from the hash so far, so the order of steps counts. Labels, cues
// and set numbers do not enter. Any change to this text or to the rounding gives the same file a
// new identifier.
std::string WorkoutImport::stableID(std::string_view name, std::span<const WorkoutStep> steps) {
    std::uint64_t hash = voveravu::fnv1a64(name);
    std::string text;
    for (const WorkoutStep& step : steps) {
        text.assign(toRaw(step.role));
        text += '|';
        voveravu::appendInteger(text, voveravu::truncated<std::int64_t>(step.seconds));
        text += '|';
        // Cut to thousandths, not rounded: 0.8567 counts as 856, and a target of 0.8561 gives the
        // same text.
        voveravu::appendInteger(text, voveravu::truncated<std::int64_t>(step.from * 1000));
        text += '|';
        voveravu::appendInteger(text, voveravu::truncated<std::int64_t>(step.to * 1000));
        hash = voveravu::fnv1a64(text, hash);
    }
    // Sixteen digits for 64 bits and the closing zero. Leading zeros are not printed, so an
    // identifier can be shorter.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(hash));
    return hex;
}

WorkoutImport::Result WorkoutImport::read(voveravu::ByteView data, std::string_view filename, double ftp) {
    const std::size_t slash = filename.rfind('/');
    const auto [base, rawExtension] =
        splitExtension(slash == std::string_view::npos ? filename : filename.substr(slash + 1));
    // Lets "Hills.ERG" pick the same reader as "Hills.erg".
    const std::string extension = lowercased(rawExtension);
    Or<Raw> raw;
    if (extension == "zwo" || extension == "xml" || extension == "erg" || extension == "mrc" ||
        extension == "txt") {
        // The cap leaves room for our own export of any workout: a valid workout's steps take under
        // 4 MB, and the export cuts its texts and coach lines to the cap.
        if (data.size() > mostBytes) return {{}, Failure::tooLarge()};
        raw = (extension == "zwo" || extension == "xml") ? zwo(data) : table(data, ftp);
    } else {
        return {{}, Failure::unknownFormat(extension)};
    }
    // `raw.value` is read only below this line, once a failure has been ruled out.
    if (raw.failure) return {{}, std::move(raw.failure)};

    std::vector<WorkoutStep> steps = tidy(std::move(raw.value->steps));
    if (steps.empty()) return {{}, Failure::empty()};
    double total = 0;
    for (const WorkoutStep& step : steps)
        total += step.seconds;
    // Written as a negation so that a NaN total fails too. Exactly 21,600 seconds passes.
    if (!(total <= longest)) return {{}, Failure::tooLong()};

    std::string name;
    if (raw.value->name) name = voveravu::trimmedBlanks(*raw.value->name, true);
    // Covers both a missing name and one made of blanks only.
    if (name.empty()) name = base;
    // Taken from the full name, before it is cut to nameLimit, and from the tidied steps: two long
    // names that differ only past the limit still get different identifiers.
    std::string id = "import-" + stableID(name, steps);
    std::optional<std::string> note;
    if (raw.value->note)
        note = std::string(graphemePrefix(voveravu::trimmedBlanks(*raw.value->note, true), noteLimit));
    steps = Workout::numbered(std::move(steps));
    // The focus and summary described() gives a mixed workout without a summary, without copying
    // the steps for it.
    const Workout::Focus focus = Workout::focusOf(steps);
    // Focus and summary are worked out ahead of the constructor call because `steps` is moved away
    // in it.
    std::string summary = Workout::generatedSummary(steps);
    return {Workout(std::move(id), std::string(graphemePrefix(name, nameLimit)), focus, std::move(summary),
                    std::move(steps), Workout::Origin::imported, std::move(note)),
            {}};
}

} // namespace rovancore
