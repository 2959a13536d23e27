/*
 * Checks the export of workouts to ZWO documents from several sides: number formats and escaping
 * alone, whole documents against stored golden files, the grouping and event times behind them,
 * and random or very large workouts handed to other readers. Small builders make steps and
 * workouts, which encode turns into bytes. Those bytes go to a golden comparison, to xmllint and
 * Python, or back through WorkoutImport::read, whose steps are then compared with the originals.
 * The random cases use fixed seeds, so a failing index can be run again. The golden test needs the
 * source tree, and the test with outside parsers skips itself when they are missing.
 */
#include "RovanCore/Workouts/WorkoutZWO.hpp"

#include "RovanCore/Workouts/WorkoutCatalog.hpp"
#include "RovanCore/Workouts/WorkoutFile.hpp"
#include "RovanCore/Workouts/WorkoutImport.hpp"
#include "tests/Common/FileText.hpp"
#include "tests/Common/SourceDir.hpp"
#include "tests/Common/Subprocess.hpp"
#include "tests/Common/TempDir.hpp"
#include "tests/RovanCore/Workouts/WorkoutSteps.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>

namespace rovancore {
// Forwards to the formatting steps of WorkoutZWO, so that each can be tested without encoding a
// whole workout. It adds no logic of its own; an expected value that changes here means the
// exported text changed.
class WorkoutZWOAccess {
public:
    static std::string seconds(double x) { return WorkoutZWO::seconds(x); }
    static std::string power(double x) { return WorkoutZWO::power(x); }
    static std::string escape(std::string_view text) { return WorkoutZWO::escape(text); }
};
} // namespace rovancore

using namespace rovancore;
using rovantest::workoutStep;
using Role = WorkoutStep::Role;
using Cue = WorkoutStep::Cue;

namespace {

// The text is copied into a std::string while the bytes returned by encode still exist, so the
// result owns what it holds.
std::string document(const Workout& workout, std::string_view author = "Rovan") {
    return std::string(voveravu::asText(WorkoutZWO::encode(workout, author)));
}

// Fixes the focus and leaves the text after it empty, so that documents made here differ only by
// steps, id and name.
Workout workoutOf(std::vector<WorkoutStep> steps, std::string id = "w", std::string name = "Test") {
    return Workout(std::move(id), std::move(name), Workout::Focus::threshold, "", std::move(steps));
}

// Compares with tests/RovanCore/Workouts/zwo/<name>, or writes it with ROVAN_WRITE_GOLDENS=1.
void expectGolden(const std::string& name, const std::string& text) {
    const std::string path = rovantest::sourceDir() + "/tests/RovanCore/Workouts/zwo/" + name;
    // getenv gives null for an unset variable, so the pointer is tested before a string is made
    // from it. Only the exact value 1 switches to writing, and then nothing is compared: such a
    // run passes whatever the text is.
    if (const char* write = std::getenv("ROVAN_WRITE_GOLDENS"); write && std::string(write) == "1") {
        rovantest::writeText(path, text);
        return;
    }
    EXPECT_EQ(text, rovantest::fileText(path)) << name;
}

// Gives one level and no separate end target, so the step is no ramp. Cadence stays unset unless
// the caller passes one.
WorkoutStep flat(Role role, double seconds, double level, std::optional<std::int64_t> cadence = {}) {
    WorkoutStep step = workoutStep(role, seconds, level);
    step.cadence = cadence;
    return step;
}

// Work step i lands at index 2i and its rest at 2i + 1. The tests below rely on this when they
// alter one step: index 2 is the second work step, index 3 the second rest.
std::vector<WorkoutStep> pairs(int count, double on, double onLevel, double off, double offLevel) {
    std::vector<WorkoutStep> steps;
    for (int i = 0; i < count; ++i) {
        steps.push_back(flat(Role::work, on, onLevel));
        steps.push_back(flat(Role::rest, off, offLevel));
    }
    return steps;
}

// Takes the step by value, so the caller's step changes only if the result is assigned back to it.
// Calls the step already had are replaced, not added to.
WorkoutStep withCalls(WorkoutStep step, std::vector<ScriptLine> calls) {
    step.calls = std::move(calls);
    return step;
}

} // namespace

TEST(WorkoutZWO, NumberFormatsAndEscaping) {
    // Durations are written as whole seconds, rounded to the nearest and held to at least 1, so
    // 0.4, 0 and -30 all give 1. The upper end is held too: 1e300 gives the largest signed 64-bit
    // number, where a plain cast would be undefined.
    const std::vector<std::pair<double, std::string>> seconds{{0.4, "1"},
                                                              {59.5, "60"},
                                                              {0, "1"},
                                                              {-30, "1"},
                                                              {0.3, "1"},
                                                              {60.4, "60"},
                                                              {1e300, "9223372036854775807"}};
    for (const auto& [x, text] : seconds)
        EXPECT_EQ(WorkoutZWOAccess::seconds(x), text) << x;
    // Powers keep at most three decimals, lose trailing zeros, but keep one digit after the point.
    // 0.8125 is exact in binary and so a true tie; it goes up to 0.813, where rounding half to
    // even would give 0.812. 0.9995 rounds to 1.000 and is then cut to 1.0.
    const std::vector<std::pair<double, std::string>> powers{
        {1, "1.0"},         {2, "2.0"},      {0.75, "0.75"},    {0.8125, "0.813"}, {0.3333, "0.333"},
        {0.1 + 0.2, "0.3"}, {0.9995, "1.0"}, {1.2345, "1.235"}, {0, "0.0"},        {12.5, "12.5"}};
    for (const auto& [x, text] : powers)
        EXPECT_EQ(WorkoutZWOAccess::power(x), text) << x;
    // A carriage return and a line feed become one space each, hence the two spaces in the second
    // row. Some literals are split because a hex escape takes in every hex digit after it: written
    // together, \x01 and b would be read as one escape.
    const std::vector<std::pair<std::string, std::string>> texts{
        {"A & B \"C\" <D> 'E'", "A &amp; B &quot;C&quot; &lt;D&gt; &apos;E&apos;"},
        {"line\r\nbreak\ttab", "line  break tab"},
        {"&\u0301", "&amp;\u0301"}, // a combining mark leaves the ampersand to itself
        {"VO\u2082 \U0001F6B4", "VO\u2082 \U0001F6B4"},
        // The mend: what XML cannot hold becomes a space, ill-formed bytes U+FFFD first.
        {"a\x01"
         "b\x1f"
         "c\x7f",
         "a b c\x7f"},
        {"x\uFFFEy\uFFFFz\uFFFD", "x y z\uFFFD"},
        {"bad\xff"
         "byte",
         "bad\uFFFDbyte"},
    };
    for (const auto& [raw, escaped] : texts)
        EXPECT_EQ(WorkoutZWOAccess::escape(raw), escaped) << raw;
    // The file name comes from the id alone; the name of this workout is Test.
    EXPECT_EQ(WorkoutZWO::fileName(workoutOf({}, "hills-1")), "hills-1.zwo");
}

TEST(WorkoutZWO, GoldenDocuments) {
    auto warmup = workoutStep(Role::warmup, 600, 0.5, 0.75);
    auto cooldown = workoutStep(Role::cooldown, 300, 0.6, 0.4);
    std::vector<WorkoutStep> intervals{warmup};
    // Four equal pairs, with a cadence on the work steps only, stand between a rising warm-up and
    // a falling cool-down.
    for (int i = 0; i < 4; ++i) {
        intervals.push_back(flat(Role::work, 60, 1.2, 100));
        intervals.push_back(flat(Role::rest, 60, 0.5));
    }
    intervals.push_back(cooldown);

    // The 90 s rest of the second pair stops the count at one pair.
    std::vector<WorkoutStep> broken = pairs(3, 60, 1.1, 60, 0.5);
    broken[3].seconds = 90;

    // The second work step is 0.4 s longer than the first here and 0.5 s longer in the next list,
    // so the two lists stand on either side of the half second at which whole-second rounding
    // changes.
    std::vector<WorkoutStep> near = pairs(2, 60, 1.0, 60, 0.5);
    near[2].seconds = 60.4;
    std::vector<WorkoutStep> apart = pairs(2, 60, 1.0, 60, 0.5);
    apart[2].seconds = 60.5;
    std::vector<WorkoutStep> tolerance = near;
    // Both lists go into one workout, the nearly equal pairs first, so a single golden file shows
    // how each is grouped.
    tolerance.insert(tolerance.end(), apart.begin(), apart.end());

    // The four free steps vary role, length, level and cue: a 20 s sprint without a cue, a 40 s
    // one with it, a long steady ride and a 40 s effort at a lower level. The golden file holds
    // the element chosen for each.
    WorkoutStep sprint = flat(Role::work, 20, 1.7);
    sprint.free = true;
    WorkoutStep longSprint = flat(Role::work, 40, 1.7);
    longSprint.free = true;
    longSprint.cue = Cue::sprint;
    WorkoutStep freeRide = flat(Role::steady, 600, 0.65);
    freeRide.free = true;
    WorkoutStep freeEffort = flat(Role::work, 40, 1.2);
    freeEffort.free = true;
    // After the free steps come the odd shapes: a warm-up with equal ends, a step of 0.3 s that
    // must still be written as a whole second, a rising work step and a cool-down that rises.
    const std::vector<WorkoutStep> shapes{sprint,
                                          longSprint,
                                          freeRide,
                                          freeEffort,
                                          workoutStep(Role::warmup, 300, 0.6, 0.6),
                                          flat(Role::steady, 0.3, 0.7),
                                          workoutStep(Role::work, 120, 0.9, 1.1),
                                          workoutStep(Role::cooldown, 300, 0.4, 0.6)};

    // The same roundings as in the format test, now seen inside a document: 0.813, 1.0 and 0.3.
    const std::vector<WorkoutStep> powers{flat(Role::steady, 60, 0.8125), flat(Role::steady, 60, 1.0),
                                          flat(Role::steady, 60, 0.1 + 0.2)};

    WorkoutStep zoned = flat(Role::steady, 300, 0.65);
    // The zone is set on the second step, which starts after the 600 s warm-up, so its message
    // belongs at 600 s and not at the start.
    zoned.heartZone = 2;
    const std::vector<WorkoutStep> heart{flat(Role::warmup, 600, 0.5), zoned};

    // A line 30 s into the second work step of an interval block starting at 900 s.
    std::vector<WorkoutStep> offset{flat(Role::warmup, 900, 0.5)};
    for (const WorkoutStep& step : pairs(3, 120, 1.05, 60, 0.5))
        offset.push_back(step);
    // The warm-up is index 0, so index 3 is the second work step. It starts at 900 + 120 + 60 =
    // 1080 s, which puts the line at 1110 s, or 210 s into the block.
    offset[3] = withCalls(offset[3], {ScriptLine::at(30, CoachCall::push("Hold it", "Smooth"))});

    // A call at the end and one before 0 are dropped; the others keep their order.
    const std::vector<WorkoutStep> ends{
        withCalls(flat(Role::steady, 120, 0.7), {ScriptLine::ahead(10, CoachCall::info("Too early")),
                                                 ScriptLine::at(0, CoachCall::go("At zero")),
                                                 ScriptLine::at(10, CoachCall::info("", "Detail only")),
                                                 ScriptLine::at(20, CoachCall::info("", ""))}),
        withCalls(flat(Role::steady, 60, 0.8), {ScriptLine::toGo(0, CoachCall::done("At the end")),
                                                ScriptLine::toGo(5, CoachCall::info("Five"))})};

    // Has both a summary and a longer text with a line break, and markup in its name. The next two
    // workouts have only one of the texts each, so every combination that needs different joining
    // has its own golden file.
    Workout described("ss-1", "Sweet & \"sour\" <spot>", Workout::Focus::sweetSpot, "Hard day",
                      {flat(Role::steady, 60, 0.9)}, Workout::Origin::library, "Pace yourself\nthen go");
    Workout summaryOnly("vo2-1", "Short", Workout::Focus::vo2, "Hard day", {flat(Role::work, 60, 1.2)});
    Workout noteOnly("n-1", "Note", Workout::Focus::mixed, "", {}, Workout::Origin::library, "Only a note");
    // The string is built from two parts because c is a hex digit and would be read as part of the
    // escape \x01.
    Workout mended("m-1", std::string("Ctrl\x01") + "char\uFFFF", Workout::Focus::recovery, "", {});

    const std::vector<std::pair<std::string, Workout>> cases{
        {"hills-1.zwo", workoutOf({}, "hills-1")},
        {"intervals.zwo", workoutOf(intervals)},
        {"single-pair.zwo", workoutOf({flat(Role::work, 300, 1.0), flat(Role::rest, 120, 0.5)})},
        {"broken-count.zwo", workoutOf(broken)},
        {"tolerance.zwo", workoutOf(tolerance)},
        {"shapes.zwo", workoutOf(shapes)},
        {"powers.zwo", workoutOf(powers)},
        {"heart-zone.zwo", workoutOf(heart)},
        {"event-offset.zwo", workoutOf(offset)},
        {"call-ends.zwo", workoutOf(ends)},
        {"description.zwo", described},
        {"summary-only.zwo", summaryOnly},
        {"note-only.zwo", noteOnly},
        {"mended.zwo", mended},
    };
    // expectGolden reports a difference without stopping, so one run shows every document that
    // changed.
    for (const auto& [name, workout] : cases)
        expectGolden(name, document(workout));
}

TEST(WorkoutZWO, ElementsAndEvents) {
    std::vector<WorkoutStep> steps = pairs(3, 120, 1.05, 60, 0.5);
    // Inserting the warm-up at the front moves each step of the pairs up by one, so index 3 below
    // is the second work step.
    steps.insert(steps.begin(), flat(Role::warmup, 900, 0.5));
    steps[3] = withCalls(steps[3], {ScriptLine::at(30, CoachCall::push("Hold it", "Smooth"))});
    const Workout workout = workoutOf(steps);
    const auto elements = WorkoutZWO::elements(workout);
    // The six work and rest steps fold into one element after the warm-up. The count is asserted
    // because the next lines index into the list.
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(elements[1].tag, "IntervalsT");
    EXPECT_EQ(elements[1].start, 900);
    // Three rounds of 120 + 60 s.
    EXPECT_EQ(elements[1].seconds, 540);
    const auto events = WorkoutZWO::textEvents(workout);
    ASSERT_EQ(events.size(), 1u);
    // textEvents gives times from the start of the workout: 900 s of warm-up, 180 s for the first
    // pair, then 30 s. The message joins text and detail with a middle dot.
    EXPECT_EQ(events[0], (WorkoutZWO::TextEvent{900 + 180 + 30, "Hold it \u00b7 Smooth"}));
    // In the document the offset counts from the start of the element instead: 1110 - 900 = 210.
    EXPECT_NE(document(workout).find("<textevent timeoffset=\"210\" message=\"Hold it \u00b7 Smooth\"/>"),
              std::string::npos);

    // Events at one time keep step order, the heart zone before the lines.
    WorkoutStep a =
        withCalls(flat(Role::steady, 60, 0.7), {ScriptLine::toGo(0, CoachCall::info("End of a"))});
    WorkoutStep b =
        withCalls(flat(Role::steady, 60, 0.7), {ScriptLine::at(0, CoachCall::info("Start of b"))});
    b.heartZone = 3;
    // All three events fall at 60 s: the end of a is the start of b. The line with 0 s to go is
    // kept because more steps follow; in call-ends.zwo the same kind of line on the last step is
    // dropped. The plain third step adds no event.
    const auto tied = WorkoutZWO::textEvents(workoutOf({a, b, flat(Role::steady, 60, 0.7)}));
    ASSERT_EQ(tied.size(), 3u);
    EXPECT_EQ(tied[0].message, "End of a");
    EXPECT_EQ(tied[1].message, "Heart rate zone 3");
    EXPECT_EQ(tied[2].message, "Start of b");
}

namespace {

// A random workout for the property tests: whole-second steps with targets in 0.3 ... 2.5, runs of
// like work and rest pairs, no free steps and no rising cool-down, at most six hours.
Workout randomWorkout(std::mt19937_64& random, int index, const std::string& name) {
    // Every value is drawn from the caller's generator, so adding, removing or reordering a draw
    // changes all workouts that follow under the same seed.
    std::uniform_real_distribution<double> level(0.3, 2.5);
    std::uniform_int_distribution<int> length(1, 900);
    std::uniform_int_distribution<int> kind(0, 6);
    std::vector<WorkoutStep> steps;
    double total = 0;
    // Zero is a possible count, so some workouts have no steps; the round trip test expects a
    // failure for those.
    const int count = std::uniform_int_distribution<int>(0, 14)(random);
    for (int i = 0; i < count; ++i) {
        const int k = kind(random);
        if (k == 0) {
            const int repeat = std::uniform_int_distribution<int>(1, 8)(random);
            // Integer division keeps the lengths whole, from 0 to 300 s. A draw of 1 or 2 gives 0,
            // which std::max lifts to 1 below.
            const double on = length(random) / 3, off = length(random) / 3, onLevel = level(random),
                         offLevel = level(random);
            for (const WorkoutStep& step :
                 pairs(repeat, std::max(on, 1.0), onLevel, std::max(off, 1.0), offLevel))
                steps.push_back(step);
            continue;
        }
        // kind gives 0 to 6 and 0 was handled above, so k - 1 stays within the six roles.
        const Role roles[] = {Role::warmup, Role::steady, Role::work, Role::rest, Role::cooldown, Role::ramp};
        const Role role = roles[k - 1];
        // About half of the steps are level; the others get a second target of their own.
        double from = level(random), to = random() % 2 ? from : level(random);
        if (role == Role::cooldown && to > from) std::swap(from, to);
        WorkoutStep step = workoutStep(role, length(random), from, to);
        if (random() % 3 == 0) step.cadence = 60 + static_cast<std::int64_t>(random() % 60);
        if (random() % 4 == 0) step.heartZone = 1 + static_cast<std::int64_t>(random() % 5);
        // Steps can be as short as 1 s, so these calls can fall outside their step: for a 1 s
        // step, one lands 1 s after its end and the other 4 s before its start.
        if (random() % 3 == 0)
            step.calls = {ScriptLine::at(2, CoachCall::info(name, name)),
                          ScriptLine::toGo(5, CoachCall::go(name))};
        steps.push_back(step);
    }
    for (const WorkoutStep& step : steps)
        total += step.seconds;
    // Drops steps from the end until the import's longest duration is kept. All lengths are whole
    // seconds, so the subtraction is exact and the total reaches 0 when no step is left, which
    // ends the loop.
    while (total > WorkoutImport::longest) {
        total -= steps.back().seconds;
        steps.pop_back();
    }
    // The one name fills all three texts, so a hostile name tests each place where text is
    // written. The index walks through twelve focuses in turn.
    return Workout("random-" + std::to_string(index), name, Workout::Focus::allCases[index % 12], name,
                   std::move(steps), Workout::Origin::built, name);
}

// Every C0 control, quotes, "&", markup, emoji, the two non-characters and a stray byte.
std::string hostileName(std::mt19937_64& random) {
    std::string name = "Ride ";
    // A random half of the controls comes early in the name and the full set at its end, so the
    // controls stand next to different neighbours from name to name.
    for (int c = 0; c < 0x20; ++c)
        if (random() % 2) name += static_cast<char>(c);
    name += "\"'&<>]]> \U0001F6B4\u200D\u2640\uFE0F \uFFFE\uFFFF";
    // This byte opens a two-byte UTF-8 character, but the NUL that the next loop adds first can't
    // complete it, so it stays ill-formed.
    if (random() % 2) name += "\xC3";
    for (int c = 0; c < 0x20; ++c)
        name += static_cast<char>(c);
    return name;
}

} // namespace

TEST(WorkoutZWO, RandomAndBuiltInDocumentsAreXMLToXmllintAndPython) {
    if (!rovantest::hasProgram("/usr/bin/xmllint") || !rovantest::hasProgram(rovantest::python))
        GTEST_SKIP() << "xmllint or python3 missing";
    rovantest::TempDir folder("rovan-zwo-");
    std::mt19937_64 random(166);
    for (int i = 0; i < 500; ++i) {
        // The name is also passed as the author, so that field gets the same hostile text.
        const std::string name = hostileName(random);
        rovantest::writeText(folder.path / ("w" + std::to_string(i) + ".zwo"),
                             document(randomWorkout(random, i, name), name));
    }
    // And every built-in workout.
    const WorkoutCatalog::Bundled& bundled = WorkoutCatalog::bundled();
    // An empty library would let the test pass without checking any built-in workout, and the ramp
    // test is dereferenced below.
    ASSERT_FALSE(bundled.library.empty());
    ASSERT_TRUE(bundled.rampTest);
    std::vector<Workout> builtIn = bundled.library;
    builtIn.push_back(*bundled.rampTest);
    // These files share the folder with w0.zwo to w499.zwo. Two equal names would overwrite each
    // other and leave the count below the expected total.
    for (const Workout& workout : builtIn)
        rovantest::writeText(folder.path / WorkoutZWO::fileName(workout), document(workout));
    // The line break is the one Python's print puts after the number.
    const std::string total = std::to_string(500 + builtIn.size()) + "\n";
    const std::string files = folder.path.string() + "/*.zwo";
    // Error output is joined to the normal output, so even a warning makes the text non-empty and
    // fails the comparison. The pattern is unquoted for the shell to expand, while the Python
    // command quotes it and expands it with glob.
    const auto lint = rovantest::runWithInput("/usr/bin/xmllint --noout " + files + " 2>&1", "");
    ASSERT_TRUE(lint) << "xmllint refused a document";
    EXPECT_EQ(*lint, "");
    const auto parsed = rovantest::runWithInput(
        rovantest::python +
            " -c \"import glob, sys, xml.etree.ElementTree as E; "
            "print(sum(E.parse(f).getroot().tag == 'workout_file' for f in glob.glob(sys.argv[1])))\" '" +
            files + "'",
        "");
    ASSERT_TRUE(parsed) << "python3's xml.etree refused a document";
    // Python adds one for each root element named workout_file, so this checks the root tag of
    // every file as well as that it parses.
    EXPECT_EQ(*parsed, total);
}

TEST(WorkoutZWO, ExportThenImportKeepsStepsSecondsAndTargets) {
    std::mt19937_64 random(1660);
    for (int i = 0; i < 300; ++i) {
        const Workout workout = randomWorkout(random, i, "Round trip " + std::to_string(i));
        // Only the exported bytes link the two sides, so whatever differs below was lost in
        // writing or in reading.
        const auto imported = WorkoutImport::read(WorkoutZWO::encode(workout, "Rovan"), "r.zwo", 250);
        if (workout.steps().empty()) {
            EXPECT_EQ(imported.failure, WorkoutImport::Failure::empty());
            continue;
        }
        ASSERT_TRUE(imported.workout) << i;
        const auto& back = imported.workout->steps();
        // Pairs folded into one interval element must unfold into the same number of single steps.
        // The loop below indexes both lists by the same position.
        ASSERT_EQ(back.size(), workout.steps().size()) << i;
        for (std::size_t s = 0; s < back.size(); ++s) {
            const WorkoutStep& was = workout.steps()[s];
            // The limits are the rounding of the written numbers: half a second, and half of the
            // third decimal. A target of 0.8125 comes back as 0.813, which uses up the whole
            // 0.0005; the 1e-12 leaves room for floating-point error.
            EXPECT_LE(std::fabs(back[s].seconds - was.seconds), 0.5) << i << " step " << s;
            EXPECT_LE(std::fabs(back[s].from - was.from), 0.0005 + 1e-12) << i << " step " << s;
            EXPECT_LE(std::fabs(back[s].to - was.to), 0.0005 + 1e-12) << i << " step " << s;
        }
    }
}

// The largest workouts a file can hold, 21,600 one-second steps made by sets of 50 with their
// calls: our import reads back every step of our export. With one call a step every call is kept
// (a document over 4 MiB); with five long calls of markup a step the coach lines stop before the
// document passes what the import reads.
TEST(WorkoutZWO, TheLargestWorkoutsExportToWhatTheImportReads) {
    const auto file = [](const std::string& calls) {
        std::string text =
            R"({"format": "rovan-workout", "version": 1, "id": "longest", "name": "Longest", "steps": [)";
        // 432 sets of 50 one-second steps make 21,600 steps, or six hours, while the source text
        // states each set's calls only once.
        for (int set = 0; set < 432; ++set) {
            if (set > 0) text += ",";
            text +=
                R"({"type": "set", "repeat": 50, "steps": [{"type": "work", "duration": 1, "power": 100, )"
                R"("calls": [)" +
                calls + "]}]}";
        }
        return text + "]}";
    };
    // Plain letters that need no escaping, so the exported text of a call is as long as its
    // source.
    const std::string one = R"({"at": 0, "text": ")" + std::string(40, 'x') + R"(", "detail": ")" +
                            std::string(60, 'y') + R"("})";
    std::string five;
    // Each call grows when escaped: 40 apostrophes become 240 bytes and 100 ampersands 500. Five
    // calls a step over 21,600 steps would come to about 80 million bytes of text.
    for (int i = 0; i < 5; ++i)
        five += (i > 0 ? "," : "") + std::string(R"({"at": 0, "text": ")") + std::string(40, '\'') +
                R"(", "detail": ")" + std::string(100, '&') + R"("})";
    for (const auto& [calls, everyCall] : {std::pair{one, true}, std::pair{five, false}}) {
        const std::string text = file(calls);
        // Confirms that the source itself is within the limit for workout files, so a failure
        // further on is not due to its size.
        ASSERT_LE(text.size(), WorkoutFile::mostBytes);
        const Workout workout = WorkoutFile::decode(voveravu::view(text), Workout::Origin::built).workout;
        ASSERT_EQ(workout.steps().size(), 21'600u);
        const voveravu::Bytes exported = WorkoutZWO::encode(workout, "Rovan");
        EXPECT_LE(exported.size(), WorkoutImport::mostBytes);
        if (everyCall) EXPECT_GT(exported.size(), 4'194'304u);
        const std::string doc(voveravu::asText(exported));
        std::size_t events = 0;
        // The space after the tag name is part of the search text, and the search moves on by one
        // byte after each match, so each element is counted once.
        for (std::size_t at = doc.find("<textevent "); at != std::string::npos;
             at = doc.find("<textevent ", at + 1))
            ++events;
        if (everyCall)
            EXPECT_EQ(events, 21'600u);
        else
            EXPECT_GT(events, 5'000u);
        // Leaving out coach lines must not cost the closing tags; the document ends as a complete
        // one does.
        EXPECT_TRUE(doc.ends_with("    </workout>\n</workout_file>\n"));
        const auto imported = WorkoutImport::read(exported, "longest.zwo", 250);
        // The failure is read only when the assertion fails, which is when there is no workout.
        ASSERT_TRUE(imported.workout) << imported.failure->description();
        ASSERT_EQ(imported.workout->steps().size(), 21'600u);
        EXPECT_EQ(imported.workout->duration(), 21'600);
    }
    // Texts of megabytes of markup are cut, never inside an entity or a character.
    std::vector<WorkoutStep> steps(21'600, workoutStep(Role::work, 1, 1.0));
    // Escaping turns the first text into 10 million bytes. The leading letter of the second and
    // the odd count in the third shift the entities and two-byte characters after them by one
    // byte, so a cut at a fixed size meets them at different positions.
    for (const std::string& odd : {std::string(2'000'000, '&'), "a" + std::string(1'000'000, '\'') + "\u00e9",
                                   std::string(1'500'001, 'x') + "\u00e9\u00e9"}) {
        const Workout workout("huge", "Huge " + odd, Workout::Focus::threshold, odd, steps,
                              Workout::Origin::imported, odd);
        const voveravu::Bytes exported = WorkoutZWO::encode(workout, "Rovan");
        EXPECT_LE(exported.size(), WorkoutImport::mostBytes);
        const auto imported = WorkoutImport::read(exported, "huge.zwo", 250);
        ASSERT_TRUE(imported.workout) << imported.failure->description();
        // The long texts give way, never the steps.
        EXPECT_EQ(imported.workout->steps().size(), 21'600u);
        EXPECT_TRUE(imported.workout->name().starts_with("Huge ")) << "the name is written first";
    }
}
