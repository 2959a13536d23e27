// A calendar entry's workout structure as the game's steps: blocks that repeat or ramp, steps with
// a length, power and cadence targets and an intensity class; and the entry as a planned workout.
// Member names are found in any letter case and unit words are compared lower-cased.
#include "RovanCore/Links/TrainingPeaksClient.hpp"

#include "RovanCore/Language/CaseMapping.hpp"
#include "RovanCore/Language/Graphemes.hpp"
#include "VoverAvu/Support/Numeric.hpp"
#include "VoverAvu/Support/UTF8.hpp"

#include <algorithm>
#include <span>

namespace rovancore::TrainingPeaks {

namespace {

// The lower-cased text of a member; none when it is absent or not a text.
// Every reading below takes either node: the service's JSON, or a parsed reply read in place.
template <class Node> std::optional<std::string> lowerText(const Node& object, std::string_view key) {
    if (const Node* member = lenient::member(object, key))
        if (const std::optional<std::string_view> text = lenient::string(*member)) return lowercased(*text);
    return std::nullopt;
}

template <class Node> std::optional<double> numberOf(const Node& object, std::string_view key) {
    const Node* member = lenient::member(object, key);
    return member ? lenient::number(*member) : std::nullopt;
}

// A target whose unit makes it a cadence target.
template <class Node> bool isCadenceTarget(const Node& target) {
    const std::string unit = lowerText(target, "Unit").value_or("");
    return unit == "rpm" || unit.find("cadence") != std::string::npos ||
           unit.find("perminute") != std::string::npos;
}

struct Power {
    double low = 0;
    double high = 0;
    double mid = 0;
};

// The working state of one conversion. A block's children are read once, straight into the one
// list of steps, and that stretch is then repeated in place: the same steps, set numbers and
// unread count as reading them into a reader of their own and appending its steps as many times,
// without a copy per level.
template <class Node> class StructureReader {
public:
    enum class Ramp : std::uint8_t { up, down };

    StructureReader(double ftp, std::optional<std::string> metric, std::size_t most)
        : ftp_(ftp), metric_(std::move(metric)), most_(most) {}

    std::vector<WorkoutStep> steps;
    std::int64_t unread = 0;
    bool cut = false; // a step did not fit in the most; nothing more is read

    // One element of any kind at `depth` (1 for the structure's own elements).
    void block(const Node& element, std::optional<Ramp> ramp, int depth);

private:
    void leaf(const Node& element, std::optional<Ramp> ramp);
    std::optional<Power> power(const Node& element) const;
    static std::optional<double> duration(const Node* length);
    static std::optional<std::int64_t> cadence(const Node& element);
    static std::int64_t repetitions(const Node* length);
    // Whether the step fitted; once one does not, the reader is cut.
    bool append(WorkoutStep step);

    double ftp_;
    std::optional<std::string> metric_; // lower-cased
    std::int64_t set_ = 0;              // the number given to the last repetition block
    std::size_t most_;
};

template <class Node> bool StructureReader<Node>::append(WorkoutStep step) {
    if (steps.size() >= most_) {
        cut = true;
        return false;
    }
    steps.push_back(std::move(step));
    return true;
}

template <class Node>
void StructureReader<Node>::block(const Node& element, std::optional<Ramp> ramp, int depth) {
    if (cut) return;
    const std::string type = lowerText(element, "Type").value_or("step");
    if (type == "rampup")
        ramp = Ramp::up;
    else if (type == "rampdown")
        ramp = Ramp::down;
    std::span<const Node> children;
    if (const Node* member = lenient::member(element, "Steps"))
        if (const std::optional<std::span<const Node>> list = lenient::array(*member)) children = *list;
    if (children.empty()) {
        leaf(element, ramp);
        return;
    }
    if (depth > deepestBlock) {
        ++unread;
        return;
    }
    const std::int64_t count = repetitions(lenient::member(element, "Length"));
    const bool repeating = type == "repetition";
    const std::int64_t number = repeating ? ++set_ : set_;
    const std::size_t begin = steps.size();
    for (const Node& child : children) {
        block(child, ramp, depth + 1);
        if (cut) break;
    }
    const std::size_t end = steps.size();
    if (!cut && count > 1 && end > begin) {
        const std::size_t wanted = end + static_cast<std::size_t>(count - 1) * (end - begin);
        steps.reserve(std::min(wanted, most_));
        for (std::int64_t round = 1; round < count && !cut; ++round)
            for (std::size_t i = begin; i < end; ++i)
                if (!append(steps[i])) break;
    }
    // A repetition block numbers every work step it holds, over any number an inner block gave.
    if (repeating)
        for (std::size_t i = begin; i < steps.size(); ++i)
            if (steps[i].role == WorkoutStep::Role::work) steps[i].set = number;
}

template <class Node> void StructureReader<Node>::leaf(const Node& element, std::optional<Ramp> ramp) {
    const std::optional<double> seconds = duration(lenient::member(element, "Length"));
    const std::optional<Power> target = power(element);
    if (!seconds || !target) {
        ++unread;
        return;
    }
    WorkoutStep step;
    step.seconds = *seconds;
    step.from = !ramp ? target->mid : *ramp == Ramp::up ? target->low : target->high;
    step.to = !ramp ? target->mid : *ramp == Ramp::up ? target->high : target->low;
    step.cue = WorkoutStep::Cue::steady;
    step.cadence = cadence(element);
    const double peak = std::max(step.from, step.to);
    const std::string intensity = lowerText(element, "IntensityClass").value_or("");
    if (intensity == "warmup") {
        step.role = WorkoutStep::Role::warmup;
        step.label = "Warm up";
    } else if (intensity == "cooldown") {
        step.role = WorkoutStep::Role::cooldown;
        step.label = "Cool down";
    } else if (intensity == "rest" || intensity == "recovery") {
        step.role = WorkoutStep::Role::rest;
        step.label = "Easy";
    } else if (peak >= 0.88 && step.seconds <= 3600) {
        step.role = WorkoutStep::Role::work;
        step.cue = WorkoutStep::Cue::effort;
        step.label = Workout::zoneLabel(peak);
    } else if (peak < 0.6) {
        step.role = WorkoutStep::Role::rest;
        step.label = "Easy";
    } else {
        step.role = WorkoutStep::Role::steady;
        step.label = Workout::zoneLabel(peak);
    }
    append(std::move(step));
}

template <class Node> std::optional<Power> StructureReader<Node>::power(const Node& element) const {
    // The first candidate that is not a cadence target decides alone.
    const Node* target = nullptr;
    if (const Node* intensity = lenient::member(element, "IntensityTarget");
        intensity && !isCadenceTarget(*intensity))
        target = intensity;
    if (!target)
        if (const Node* targets = lenient::member(element, "Targets"))
            if (const std::optional<std::span<const Node>> list = lenient::array(*targets))
                for (const Node& candidate : *list)
                    if (!isCadenceTarget(candidate)) {
                        target = &candidate;
                        break;
                    }
    if (!target) return std::nullopt;

    const std::string kind = lowerText(*target, "Unit").value_or(metric_.value_or(""));
    double (*convert)(double, double) = nullptr;
    if (kind == "percentofftp") {
        // Percentages and fractions both: 5 stays five times FTP, 6 is 6 %.
        convert = [](double x, double) { return x > 5 ? x / 100 : x; };
    } else if (kind == "watt" || kind == "watts" || kind == "power" || kind == "absolutepower") {
        if (!(ftp_ > 0)) return std::nullopt;
        convert = [](double x, double ftp) { return x / ftp; };
    } else {
        return std::nullopt;
    }

    const std::optional<double> value = numberOf(*target, "Value");
    const std::optional<double> min = numberOf(*target, "MinValue");
    const std::optional<double> max = numberOf(*target, "MaxValue");
    if (!value && !min && !max) return std::nullopt;
    const double low = min ? *min : value ? *value : *max;
    const double high = max ? *max : value ? *value : *min;
    const double mid = value ? *value : (low + high) / 2;
    const Power out{convert(std::min(low, high), ftp_), convert(std::max(low, high), ftp_),
                    convert(mid, ftp_)};
    if (!(out.low > 0 && out.high > 0 && out.mid > 0 && out.high < 10)) return std::nullopt;
    return out;
}

template <class Node> std::optional<double> StructureReader<Node>::duration(const Node* length) {
    if (!length) return std::nullopt;
    const std::optional<double> value = numberOf(*length, "Value");
    if (!value || !(*value > 0)) return std::nullopt;
    const std::string unit = lowerText(*length, "Unit").value_or("");
    double seconds = 0;
    if (unit == "second" || unit == "seconds" || unit == "sec" || unit == "s")
        seconds = *value;
    else if (unit == "minute" || unit == "minutes" || unit == "min")
        seconds = *value * 60;
    else if (unit == "hour" || unit == "hours" || unit == "h")
        seconds = *value * 3600;
    else
        return std::nullopt;
    if (seconds > WorkoutImport::longest) return std::nullopt;
    return seconds;
}

template <class Node> std::optional<std::int64_t> StructureReader<Node>::cadence(const Node& element) {
    const Node* target = lenient::member(element, "CadenceTarget");
    if (!target)
        if (const Node* targets = lenient::member(element, "Targets"))
            if (const std::optional<std::span<const Node>> list = lenient::array(*targets))
                for (const Node& candidate : *list)
                    if (isCadenceTarget(candidate)) {
                        target = &candidate;
                        break;
                    }
    if (!target) return std::nullopt;
    std::optional<double> rpm = numberOf(*target, "Value");
    if (!rpm) {
        const std::optional<double> min = numberOf(*target, "MinValue");
        const std::optional<double> max = numberOf(*target, "MaxValue");
        if (min && max)
            rpm = (*min + *max) / 2;
        else
            rpm = min ? min : max;
    }
    if (!rpm || *rpm < 20 || *rpm > 200) return std::nullopt;
    return voveravu::rounded<std::int64_t>(*rpm);
}

template <class Node> std::int64_t StructureReader<Node>::repetitions(const Node* length) {
    if (!length || !lowerText(*length, "Unit").value_or("").starts_with("repetition")) return 1;
    const std::optional<double> value = numberOf(*length, "Value");
    if (!value || *value < 1) return 1;
    return std::min<std::int64_t>(voveravu::rounded<std::int64_t>(*value), 100);
}

// The structure's elements read: a text unwrapped first (a text that reads as no document stays
// itself), then an array as it is, or an object's "Structure" (a text unwrapped the same way).
template <class Node, class Unwrap>
Conversion converted(const Node& structure, double ftp, std::size_t most, Unwrap unwrap) {
    // Only a text is unwrapped into a document of its own; any other value is read where it lies.
    std::optional<Node> unwrapped;
    const Node* value = &structure;
    if (lenient::string(structure) && (unwrapped = unwrap(structure))) value = &*unwrapped;
    std::optional<Node> inner;
    const Node* listed = value;
    if (!lenient::array(*value)) {
        const Node* member = lenient::member(*value, "Structure");
        listed = member && lenient::string(*member) && (inner = unwrap(*member)) ? &*inner : member;
    }
    StructureReader<Node> reader(ftp, lowerText(*value, "PrimaryIntensityMetric"), most);
    if (listed)
        if (const auto elements = lenient::array(*listed))
            for (const Node& element : *elements)
                reader.block(element, std::nullopt, 1);
    return Conversion{std::move(reader.steps), reader.unread, reader.cut};
}

} // namespace

Conversion convert(const JSON& structure, double ftp, std::size_t most) {
    return converted(structure, ftp, most, [](const JSON& text) { return JSON::parse(*text.string()); });
}

Conversion convert(const JSONValue& structure, double ftp, std::size_t most) {
    return converted(structure, ftp, most,
                     [](const JSONValue& text) { return lenient::calendar(text.asString()); });
}

namespace {

// The entry as a planned workout, its structure converted by `convertAt` with the steps it may
// make.
template <class Convert>
WorkoutImport::Or<Planned> plannedBy(const CalendarWorkout& entry, StepBudget* budget, Convert convertAt) {
    using Failure = WorkoutImport::Failure;
    const std::size_t most = budget ? std::min(budget->left, mostSteps) : mostSteps;
    Conversion conversion = convertAt(most);
    if (budget) {
        budget->left -= conversion.steps.size();
        if (conversion.cut && most < mostSteps) budget->spent = true;
    }
    if (conversion.cut) return {{}, Failure::tooLong()};
    std::vector<WorkoutStep> steps = WorkoutImport::tidy(std::move(conversion.steps));
    if (steps.empty()) return {{}, Failure::empty()};
    double total = 0;
    for (const WorkoutStep& step : steps)
        total += step.seconds;
    if (total > WorkoutImport::longest) return {{}, Failure::tooLong()};

    std::string name(voveravu::trimmedBlanks(entry.title.value_or(""), true));
    if (name.empty()) name = "TrainingPeaks " + entry.day;
    std::optional<std::string> note;
    if (entry.description) {
        std::string text(
            graphemePrefix(voveravu::trimmedBlanks(*entry.description, true), WorkoutImport::noteLimit));
        if (!text.empty()) note = std::move(text);
    }
    const Workout workout(std::string(workoutPrefix) + std::to_string(entry.id),
                          serviceReply::shown(graphemePrefix(name, WorkoutImport::nameLimit)),
                          Workout::Focus::mixed, "", Workout::numbered(std::move(steps)),
                          Workout::Origin::imported, std::move(note));
    return {Planned{entry.id, entry.day, workout.described(), conversion.unread}, {}};
}

} // namespace

WorkoutImport::Or<Planned> planned(const CalendarWorkout& entry, double ftp, StepBudget* budget) {
    if (!entry.structure) return {{}, WorkoutImport::Failure::empty()};
    return plannedBy(entry, budget, [&](std::size_t most) { return convert(*entry.structure, ftp, most); });
}

WorkoutImport::Or<Planned> planned(const CalendarWorkout& entry, const JSONValue* structure, double ftp,
                                   StepBudget* budget) {
    if (!structure) return {{}, WorkoutImport::Failure::empty()};
    return plannedBy(entry, budget, [&](std::size_t most) { return convert(*structure, ftp, most); });
}

} // namespace rovancore::TrainingPeaks
