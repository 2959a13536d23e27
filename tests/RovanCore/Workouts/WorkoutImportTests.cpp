/*
 * Feeds small documents and fixture files to the workout importer and compares the workout, or the
 * failure, that comes back. Some tests go through read, which picks a reader by file extension and
 * returns a finished workout. Others call the stages alone: number for numeric text, zwo and table
 * for the raw steps of each format, tidy for cleaning steps up, and stableID for the hash inside
 * the workout's id. Raw steps are therefore checked before clamping and repetition counts,
 * finished ones after. The later tests feed oversized and malformed input to check the limits on
 * bytes, length, attributes and elements.
 */
#include "RovanCore/Workouts/WorkoutImport.hpp"

#include "tests/Common/FileText.hpp"
#include "tests/Common/PythonJSON.hpp"
#include "tests/Common/SourceDir.hpp"
#include "tests/RovanCore/Workouts/WorkoutSteps.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using rovancore::JSONValue;
using rovancore::Workout;
using rovancore::WorkoutImport;
using rovancore::WorkoutStep;
using Role = WorkoutStep::Role;
using Cue = WorkoutStep::Cue;
using Failure = WorkoutImport::Failure;

namespace {

// Resolves the name against the source tree, so the tests find their fixtures whatever directory
// they are run from.
std::string fixture(const std::string& name) {
    return rovantest::fileText(rovantest::sourceDir() + "/tests/RovanCore/Workouts/imports/" + name);
}

// Runs the whole import with an FTP of 250 W unless a test gives another, so 100 W in a table
// comes out as 0.4 and 250 W as 1.0.
WorkoutImport::Result import(std::string_view text, std::string_view filename, double ftp = 250) {
    return WorkoutImport::read(voveravu::view(text), filename, ftp);
}

// Gives nullopt when the import succeeds, so one table column can hold both the expected failures
// and the expected successes.
std::optional<Failure> failureOf(std::string_view text, std::string_view filename, double ftp = 250) {
    return import(text, filename, ftp).failure;
}

// Wraps the body in the two elements the format needs and calls the reader directly, so the steps
// come back before tidy has clamped or relabelled them. A failed read is recorded with EXPECT,
// since ASSERT can't be used in a function that returns a value, and the empty list then lets the
// caller's own comparison go on.
std::vector<WorkoutStep> zwoSteps(std::string_view body) {
    const std::string doc = "<workout_file><workout>" + std::string(body) + "</workout></workout_file>";
    const auto raw = WorkoutImport::zwo(voveravu::view(doc));
    EXPECT_TRUE(raw.value) << body;
    return raw.value ? raw.value->steps : std::vector<WorkoutStep>{};
}

// The same for tables: the targets are fractions of FTP straight from the reader, so values above
// tidy's 2.5 ceiling can still show up here.
std::vector<WorkoutStep> tableSteps(std::string_view text, double ftp = 250) {
    const auto raw = WorkoutImport::table(voveravu::view(text), ftp);
    EXPECT_TRUE(raw.value) << text;
    return raw.value ? raw.value->steps : std::vector<WorkoutStep>{};
}

// Three blocks of five minutes at 100, 250 and 100 W. Minutes 5 and 10 appear twice to make the
// jumps in power, and those pairs have no length, so six rows give three steps.
const std::string rows = "[COURSE DATA]\n0 100\n5 100\n5 250\n10 250\n10 100\n15 100\n[END COURSE DATA]\n";

} // namespace

TEST(WorkoutImportNumber, Syntax) {
    // NaN stands for "no number" in the expected column. That works because the function must
    // never return NaN itself.
    const double none = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::pair<std::string, double>> cases{
        {" 42 ", 42},   {"\t0.5\t", 0.5}, {"-3", -3},    {"1e6", 1e6},        {"-1e6", -1e6},
        {"0x10", 16},   {".5", 0.5},      {"1e7", none}, {"1000000.5", none}, {"12abc", none},
        {"", none},     {"  ", none},     {"nan", none}, {"inf", none},       {"-infinity", none},
        {"42\n", none}, {"\n42", none},   {"4 2", none}, {"1e999", none},     {"\u00a042\u2003", 42},
    };
    for (const auto& [text, expected] : cases) {
        const auto value = WorkoutImport::number(text);
        // The marker has to be found with isnan, because NaN compares unequal to everything,
        // itself included.
        if (std::isnan(expected))
            EXPECT_FALSE(value) << '"' << text << '"';
        else
            EXPECT_EQ(value, expected) << '"' << text << '"';
    }
}

// Pins the exact wording shown to the user. An empty extension gets a sentence of its own, since
// "not ." would read as a mistake.
TEST(WorkoutImportFailure, TextsAndEquality) {
    EXPECT_EQ(Failure::unknownFormat("fit").description(),
              "Rovan reads its own .json workout files and .zwo, .erg and .mrc ones, not .fit.");
    EXPECT_EQ(Failure::unreadable().description(), "That file couldn't be read as a workout.");
    EXPECT_EQ(Failure::empty().description(), "That file has no workout steps in it.");
    EXPECT_EQ(Failure::tooLong().description(), "That workout is over six hours long.");
    EXPECT_EQ(Failure::tooLarge().description(), "That file is too large for a workout: the limit is 8 MiB.");
    EXPECT_EQ(Failure::unknownFormat("").description(),
              "Rovan reads its own .json workout files and .zwo, .erg and .mrc ones, not files without an "
              "extension.");
    // Equality takes in the extension as well as the kind of failure, and the tables below depend
    // on that to tell a refused .fit from a refused .json.
    EXPECT_EQ(Failure::unknownFormat("fit"), Failure::unknownFormat("fit"));
    EXPECT_NE(Failure::unknownFormat("fit"), Failure::unknownFormat("json"));
    EXPECT_NE(Failure::empty(), Failure::tooLong());
    EXPECT_EQ(Failure::empty(), Failure::empty());
}

// The file name alone chooses the reader, whatever the bytes hold. Zwo text named .erg has no
// course data and ends as empty, and table text named .zwo is not XML and ends as unreadable.
TEST(WorkoutImportRead, ExtensionDecidesBeforeAnyByte) {
    const std::string zwo = fixture("hill-sprints.zwo");
    // One byte past the limit, so it is the smallest file that is too large.
    const std::string big(WorkoutImport::mostBytes + 1, ' ');
    struct Case {
        std::string_view text;
        std::string filename;
        std::optional<Failure> failure;
    };
    // Case doesn't matter in an extension, .xml is read as .zwo, and .txt as a table. Only the
    // last part of a path counts, so "folder.zwo/Sprints" has no extension, and neither has a name
    // that is nothing but ".zwo". The oversized file named .fit reports its format and not its
    // size, which shows that the extension is checked first.
    const std::vector<Case> cases{
        {zwo, "Sprints.ZWO", std::nullopt},
        {zwo, "Sprints.xml", std::nullopt},
        {zwo, "sprints.fit", Failure::unknownFormat("fit")},
        {zwo, "hills.json", Failure::unknownFormat("json")},
        {zwo, "hills.JSON", Failure::unknownFormat("json")},
        {zwo, "Sprints", Failure::unknownFormat("")},
        {zwo, ".zwo", Failure::unknownFormat("")},
        {zwo, "folder.zwo/Sprints", Failure::unknownFormat("")},
        {rows, "a.erg", std::nullopt},
        {rows, "a.MRC", std::nullopt},
        {rows, "a.txt", std::nullopt},
        {zwo, "a.erg", Failure::empty()},
        {rows, "a.zwo", Failure::unreadable()},
        {big, "big.fit", Failure::unknownFormat("fit")},
        {big, "big.zwo", Failure::tooLarge()},
        {big, "big.erg", Failure::tooLarge()},
    };
    for (const Case& c : cases) {
        const auto result = import(c.text, c.filename);
        EXPECT_EQ(result.failure, c.failure) << c.filename;
        // A result holds a workout exactly when it holds no failure, so callers may test either
        // one.
        EXPECT_EQ(result.workout.has_value(), !c.failure) << c.filename;
    }
    EXPECT_TRUE(Failure::unknownFormat("fit").description().ends_with(" not .fit."));
}

// Emptiness is judged once short steps are gone, and the length is judged on the sum of the steps,
// not on each one.
TEST(WorkoutImportRead, LengthLimitAfterEmpty) {
    const auto doc = [](const std::string& body) {
        return "<workout_file><workout>" + body + "</workout></workout_file>";
    };
    struct Case {
        std::string body;
        std::optional<Failure> failure;
    };
    // Six hours is 21,600 seconds, and exactly that still passes. 21,000 + 600 reaches the limit
    // and is accepted, 21,000 + 600.5 goes over it and is refused. Steps of 0.5 and 0 seconds are
    // both dropped, which leaves nothing and so reports empty.
    const std::vector<Case> cases{
        {R"(<SteadyState Duration="21600" Power="0.7"/>)", std::nullopt},
        {R"(<SteadyState Duration="21601" Power="0.7"/>)", Failure::tooLong()},
        {R"(<SteadyState Duration="21000" Power="0.7"/><SteadyState Duration="600" Power="0.7"/>)",
         std::nullopt},
        {R"(<SteadyState Duration="21000" Power="0.7"/><SteadyState Duration="600.5" Power="0.7"/>)",
         Failure::tooLong()},
        {R"(<SteadyState Duration="0.5" Power="0.7"/><SteadyState Duration="0" Power="0.7"/>)",
         Failure::empty()},
        {R"(<textevent message="hi"/>)", Failure::empty()},
        {"", Failure::empty()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failureOf(doc(c.body), "x.zwo"), c.failure) << c.body;
}

// A missing or blank name falls back to the file name without its extension. Names are stored up
// to 60 characters and notes up to 400, after trimming. A missing description leaves the note
// unset, but a blank one gives an empty note.
TEST(WorkoutImportRead, NamesNotesAndIdentifier) {
    const auto doc = [](const std::string& name, const std::string& note) {
        return "<workout_file>" + name + note +
               R"(<workout><SteadyState Duration="600" Power="0.95"/></workout></workout_file>)";
    };
    const std::string seventy(70, 'x');
    struct Case {
        std::string name;
        std::string note;
        std::string storedName;
        std::string hashedName;
        std::optional<std::string> storedNote;
    };
    // The stored and the hashed name differ only for long names: the id is taken from the full
    // trimmed name, so two names that are alike in their first 60 characters still get different
    // ids. In the accented case the 70th letter carries a combining mark, which is lost from the
    // stored name but still counts in the hash.
    const std::vector<Case> cases{
        {"<name>   </name>", "", "My Ride", "My Ride", std::nullopt},
        {"", "<description>   </description>", "My Ride", "My Ride", ""},
        {"<name>\n  Hills \t\n</name>", "<description>\n Go hard. \n</description>", "Hills", "Hills",
         "Go hard."},
        {"<name>" + seventy + "</name>", "", std::string(60, 'x'), seventy, std::nullopt},
        {"<name>" + std::string(70, 'e') + "\u0301</name>", "", std::string(59, 'e') + "e",
         std::string(70, 'e') + "\u0301", std::nullopt},
        {"", "<description>" + std::string(450, 'n') + "</description>", "My Ride", "My Ride",
         std::string(400, 'n')},
    };
    for (const Case& c : cases) {
        const auto result = import(doc(c.name, c.note), "My Ride.zwo");
        ASSERT_TRUE(result.workout) << c.name;
        const Workout& workout = *result.workout;
        EXPECT_EQ(workout.name(), c.storedName);
        EXPECT_EQ(workout.note(), c.storedNote) << c.note;
        // The id is rebuilt from the workout's own finished steps, so changing how steps are
        // tidied also changes the ids of imported files.
        EXPECT_EQ(workout.id(), "import-" + WorkoutImport::stableID(c.hashedName, workout.steps()));
        EXPECT_EQ(workout.origin(), Workout::Origin::imported);
        EXPECT_EQ(workout.focus(), Workout::Focus::threshold);
        EXPECT_FALSE(workout.summary().empty());
    }
    // The same file twice gives the same workout.
    EXPECT_EQ(import(fixture("hill-sprints.zwo"), "a.zwo").workout,
              import(fixture("hill-sprints.zwo"), "a.zwo").workout);
}

// Follows one file through the whole import. The reader leaves rep and repCount unset, so the
// values seen here are filled in after it.
TEST(WorkoutImportRead, HillSprintsWhole) {
    const auto result = import(fixture("hill-sprints.zwo"), "whatever.zwo");
    ASSERT_TRUE(result.workout);
    const Workout& w = *result.workout;
    EXPECT_EQ(w.name(), "Hill Sprints");
    EXPECT_EQ(w.note(), "Short and sharp");
    ASSERT_EQ(w.steps().size(), 8u);
    // Ten minutes of warm-up, three rounds of 30 seconds on and 90 off, and five minutes of
    // cool-down: 1,260 seconds.
    EXPECT_EQ(w.duration(), 600 + 3 * 120 + 300);
    // The efforts sit at the odd places 1, 3 and 5, with the rests between them, so (i + 1) / 2
    // gives repetitions 1, 2 and 3.
    for (std::size_t i = 1; i <= 5; i += 2) {
        EXPECT_EQ(w.steps()[i].set, 1);
        EXPECT_EQ(w.steps()[i].repCount, 3);
        EXPECT_EQ(w.steps()[i].rep, static_cast<std::int64_t>((i + 1) / 2));
    }
    EXPECT_EQ(w.steps()[0].role, Role::warmup);
    EXPECT_EQ(w.steps()[7].role, Role::cooldown);
}

// Tidy drops steps shorter than a second, holds targets between 0.3 and 2.5, and turns an easy
// first or last step into the warm-up or cool-down with the label to match.
TEST(WorkoutImportTidy, Table) {
    using rovantest::workoutStep;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<WorkoutStep> in;
        std::vector<std::tuple<Role, double, double, double, std::string>> out; // role, s, from, to, label
    };
    // Exactly one second is kept, 0.99 is not. Easy means below 0.8: a climb from 0.5 to 0.75
    // becomes the warm-up, but one from 0.6 to 0.8 stays as it was. Steps marked as work keep
    // their role however light they are. A lone easy step becomes the warm-up and not the
    // cool-down. In "last easy" the 0.5 second step goes first, so the step after it is still the
    // last one and takes the role.
    const std::vector<Case> cases{
        {"drops under a second",
         {workoutStep(Role::work, 0.5, 1), workoutStep(Role::work, 0, 1), workoutStep(Role::work, 1, 1)},
         {{Role::work, 1, 1, 1, "Effort"}}},
        {"only short steps", {workoutStep(Role::work, 0.99, 1)}, {}},
        {"clamps",
         {workoutStep(Role::work, 60, 0.1, 3.0), workoutStep(Role::work, 60, 3.0, 0.1)},
         {{Role::work, 60, 0.3, 2.5, "Effort"}, {Role::work, 60, 2.5, 0.3, "Effort"}}},
        {"NaN target is 0.3",
         {workoutStep(Role::work, 60, 1), workoutStep(Role::work, 60, nan, 1)},
         {{Role::work, 60, 1, 1, "Effort"}, {Role::work, 60, 0.3, 1, "Effort"}}},
        {"first easy",
         {workoutStep(Role::steady, 60, 0.5, 0.75), workoutStep(Role::work, 60, 1)},
         {{Role::warmup, 60, 0.5, 0.75, "Warm up"}, {Role::work, 60, 1, 1, "Effort"}}},
        {"0.8 is not easy",
         {workoutStep(Role::steady, 60, 0.6, 0.8), workoutStep(Role::rest, 60, 0.8)},
         {{Role::steady, 60, 0.6, 0.8, "Effort"}, {Role::rest, 60, 0.8, 0.8, "Effort"}}},
        {"work never changes",
         {workoutStep(Role::work, 60, 0.4), workoutStep(Role::work, 60, 0.4)},
         {{Role::work, 60, 0.4, 0.4, "Effort"}, {Role::work, 60, 0.4, 0.4, "Effort"}}},
        {"single step warm-up only",
         {workoutStep(Role::rest, 60, 0.5)},
         {{Role::warmup, 60, 0.5, 0.5, "Warm up"}}},
        {"last easy",
         {workoutStep(Role::work, 60, 1), workoutStep(Role::rest, 0.5, 1), workoutStep(Role::rest, 60, 0.1)},
         {{Role::work, 60, 1, 1, "Effort"}, {Role::cooldown, 60, 0.3, 0.3, "Cool down"}}},
        {"clamped before judged",
         {workoutStep(Role::steady, 60, 0.1, 0.79), workoutStep(Role::work, 60, 1)},
         {{Role::warmup, 60, 0.3, 0.79, "Warm up"}, {Role::work, 60, 1, 1, "Effort"}}},
    };
    for (const Case& c : cases) {
        const auto out = WorkoutImport::tidy(c.in);
        // The sizes must match before the loop, which indexes the expected list by the position in
        // the result.
        ASSERT_EQ(out.size(), c.out.size()) << c.what;
        for (std::size_t i = 0; i < out.size(); ++i) {
            const auto& [role, seconds, from, to, label] = c.out[i];
            EXPECT_EQ(out[i].role, role) << c.what << ' ' << i;
            EXPECT_EQ(out[i].seconds, seconds) << c.what << ' ' << i;
            EXPECT_DOUBLE_EQ(out[i].from, from) << c.what << ' ' << i;
            EXPECT_DOUBLE_EQ(out[i].to, to) << c.what << ' ' << i;
            EXPECT_EQ(out[i].label, label) << c.what << ' ' << i;
        }
    }
    // NaN seconds survive tidying and end the import as too long.
    EXPECT_EQ(WorkoutImport::tidy({workoutStep(Role::work, nan, 1)}).size(), 1u);
}

// The hash ends up in workout ids, so its value must stay the same from build to build. Fixed
// values are checked first, then an independent Python version of the same hash.
TEST(WorkoutImportID, MatchesIndependentFNV) {
    using rovantest::workoutStep;
    // Each step is hashed as role, whole seconds and both targets in thousandths, joined by bars:
    // the first one becomes "warmup|600|450|700".
    const std::vector<WorkoutStep> steps{workoutStep(Role::warmup, 600, 0.45, 0.7),
                                         workoutStep(Role::work, 300, 1.05),
                                         workoutStep(Role::cooldown, 180, 0.5)};
    EXPECT_EQ(WorkoutImport::stableID("Hill Repeats", steps), "95f0d654029ca1e");
    EXPECT_EQ(WorkoutImport::stableID("abc", {}), "e71fa2190541574b");
    // Truncated, never rounded: 1.005 * 1000 is 1004.999... in double precision.
    WorkoutStep odd = workoutStep(Role::work, 59.9, 1.005);
    // -0.0015 becomes -1.5 thousandths and is cut to -1, towards zero, where rounding down would
    // give -2. The seconds are cut the same way, from 59.9 to 59. With an empty name the hash
    // equals that of the step's text alone, so nothing is put in front of the step.
    odd.to = -0.0015;
    EXPECT_EQ(WorkoutImport::stableID("", {{odd}}), WorkoutImport::stableID("work|59|1004|-1", {}));

    // The fixed values above have been checked by this point, so a machine without Python loses
    // only the comparison with the script.
    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "no python3";
    const std::vector<std::pair<std::string, std::vector<WorkoutStep>>> inputs{
        {"", {}}, {"a", {}}, {"foobar", {}}, {"abc", {}}, {"Hill Repeats", steps}};
    // The step texts are written out by hand and not built from the steps. If they came from the
    // importer's own formatting, a mistake there would reach both sides and go unnoticed.
    std::vector<JSONValue> texts;
    texts.push_back(JSONValue::makeArray({JSONValue("")}));
    texts.push_back(JSONValue::makeArray({JSONValue("a")}));
    texts.push_back(JSONValue::makeArray({JSONValue("foobar")}));
    texts.push_back(JSONValue::makeArray({JSONValue("abc")}));
    texts.push_back(
        JSONValue::makeArray({JSONValue("Hill Repeats"), JSONValue("warmup|600|450|700"),
                              JSONValue("work|300|1050|1050"), JSONValue("cooldown|180|500|500")}));
    const auto theirs =
        rovantest::pythonJSON("tests/RovanCore/Workouts/fnv1a_oracle.py", JSONValue::makeArray(texts));
    ASSERT_TRUE(theirs);
    ASSERT_EQ(theirs->size(), inputs.size());
    // Listed in the order of inputs and texts, which must stay in step. Both the script and the
    // importer are held to these values, so a failure tells which of the two has moved. Leading
    // zeros are not printed, so the last value has 15 digits.
    const std::vector<std::string> expected{"cbf29ce484222325", "af63dc4c8601ec8c", "85944171f73967e8",
                                            "e71fa2190541574b", "95f0d654029ca1e"};
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        EXPECT_EQ(theirs->elements()[i].asString(), expected[i]);
        EXPECT_EQ(WorkoutImport::stableID(inputs[i].first, inputs[i].second), expected[i]);
    }
}

namespace {

// A raw step as a reader should return it. Rows fill it by position, so the order of the fields is
// part of every table below.
struct Want {
    Role role;
    double seconds;
    double from;
    double to;
    Cue cue;
    std::string label;
    // Fields left out of a row stay unset, and they are compared too: a row without a cadence
    // asserts that the reader gave none.
    std::optional<std::int64_t> cadence = std::nullopt;
    std::optional<std::int64_t> set = std::nullopt;
    std::optional<bool> free = std::nullopt;
};

// Returns nothing so that ASSERT may be used. A wrong count ends only this helper, and the calling
// test goes on with its next case.
void expectSteps(const std::vector<WorkoutStep>& steps, const std::vector<Want>& want,
                 const std::string& what) {
    ASSERT_EQ(steps.size(), want.size()) << what;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const WorkoutStep& s = steps[i];
        const Want& w = want[i];
        const std::string where = what + " step " + std::to_string(i);
        EXPECT_EQ(s.role, w.role) << where;
        EXPECT_EQ(s.seconds, w.seconds) << where;
        EXPECT_DOUBLE_EQ(s.from, w.from) << where;
        EXPECT_DOUBLE_EQ(s.to, w.to) << where;
        EXPECT_EQ(s.cue, w.cue) << where;
        EXPECT_EQ(s.label, w.label) << where;
        EXPECT_EQ(s.cadence, w.cadence) << where;
        EXPECT_EQ(s.set, w.set) << where;
        EXPECT_EQ(s.free, w.free) << where;
        // Readers leave these fields alone. A reader that started to fill one would fail here in
        // every table.
        EXPECT_FALSE(s.rep || s.repCount || s.setCount || s.work || s.heartZone || s.calls) << where;
    }
}

} // namespace

TEST(WorkoutImportZWO, Fixtures) {
    const auto hill = WorkoutImport::zwo(voveravu::view(fixture("hill-sprints.zwo")));
    ASSERT_TRUE(hill.value);
    EXPECT_EQ(hill.value->name, "Hill Sprints");
    EXPECT_EQ(hill.value->note, "Short and sharp");
    // Equal efforts share set number 1, and the rests between them carry no set.
    const Want on{Role::work, 30, 1.5, 1.5, Cue::effort, "Anaerobic", std::nullopt, 1};
    const Want off{Role::rest, 90, 0.5, 0.5, Cue::steady, "Easy"};
    expectSteps(hill.value->steps,
                {{Role::warmup, 600, 0.25, 0.75, Cue::steady, "Warm up"},
                 on,
                 off,
                 on,
                 off,
                 on,
                 off,
                 {Role::cooldown, 300, 0.7, 0.3, Cue::steady, "Cool down"}},
                "hill-sprints");

    const auto cases = WorkoutImport::zwo(voveravu::view(fixture("cases.zwo")));
    ASSERT_TRUE(cases.value);
    EXPECT_EQ(cases.value->name, "Cases");
    EXPECT_FALSE(cases.value->note);
    // Three different ways of writing the step in the fixture must come out as the same one.
    const Want endurance{Role::steady, 600, 0.7, 0.7, Cue::steady, "Endurance"};
    expectSteps(cases.value->steps,
                {endurance,
                 endurance,
                 endurance,
                 {Role::work, 300, 0.95, 0.95, Cue::effort, "Threshold", 85},
                 {Role::steady, 300, 0.6, 0.6, Cue::steady, "Endurance"},
                 {Role::steady, 600, 0.65, 0.65, Cue::steady, "Free ride", std::nullopt, std::nullopt, true},
                 {Role::work, 20, 1.7, 1.7, Cue::sprint, "Max effort", std::nullopt, 1, true},
                 {Role::rest, 120, 0.5, 0.5, Cue::steady, "Easy"}},
                "cases");

    // Files in the wild put IntervalsT's powers in PowerOnLow/PowerOnHigh and SteadyState's in
    // PowerLow/PowerHigh: the first reads as the defaults, the second as its low value.
    const auto quirks = WorkoutImport::zwo(voveravu::view(fixture("quirks.zwo")));
    ASSERT_TRUE(quirks.value);
    const Want qOn{Role::work, 60, 1.0, 1.0, Cue::effort, "Threshold", std::nullopt, 1};
    const Want qOff{Role::rest, 60, 0.5, 0.5, Cue::steady, "Easy"};
    expectSteps(quirks.value->steps,
                {qOn, qOff, qOn, qOff, {Role::work, 600, 0.9, 0.9, Cue::effort, "Sweet spot"}}, "quirks");

    // The text of CDATA sections is taken as it stands, ampersand included. The note here is empty
    // but set, unlike the unset note of the cases fixture.
    const auto cdata = WorkoutImport::zwo(voveravu::view(fixture("cdata.zwo")));
    ASSERT_TRUE(cdata.value);
    EXPECT_EQ(cdata.value->name, "Over & Under");
    EXPECT_EQ(cdata.value->note, "");
}

// An unusable value counts as missing: Power="lots" falls through to PowerLow, and 2e6 is past the
// number limit, so the default of 0.6 applies. Attribute names match in any case, and the first of
// two alike wins. A cool-down starts at its higher power whichever way round the file gives them.
// Cadences are cut to whole numbers, 80.7 to 80, and a zero or unreadable one is left unset.
TEST(WorkoutImportZWO, Elements) {
    struct Case {
        std::string body;
        std::vector<Want> steps;
    };
    // IntervalsT always makes at least one round, so Repeat="0" gives one pair, and 2.9 is cut to
    // 2. An OffDuration of 0 leaves out the rest steps altogether. Without attributes a round is
    // 60 seconds on and 60 off, with the rest at 0.5.
    const Want on{Role::work, 30, 1.2, 1.2, Cue::effort, "VO₂", std::nullopt, 1};
    const Want off{Role::rest, 30, 0.5, 0.5, Cue::steady, "Easy"};
    // A hard steady block is work for up to an hour, as 3,600 seconds at 0.88 shows, but 3,900
    // seconds at 0.95 is steady. Targets of 0.58 and below are rest, 0.6 is already endurance. A
    // ramp is labelled by its higher end, so 1.0 down to 0.5 is Threshold. MaxEffort takes a set
    // number of its own, which makes the intervals after it set 2, and its cadence is ignored.
    const std::vector<Case> cases{
        {R"(<Cooldown Duration="300" PowerLow="0.3" PowerHigh="0.7"/>)",
         {{Role::cooldown, 300, 0.7, 0.3, Cue::steady, "Cool down"}}},
        {R"(<Warmup Duration="300"/><Cooldown Duration="300"/>)",
         {{Role::warmup, 300, 0.45, 0.7, Cue::steady, "Warm up"},
          {Role::cooldown, 300, 0.6, 0.4, Cue::steady, "Cool down"}}},
        {R"(<SteadyState Duration="1200" Power="0.95"/>)",
         {{Role::work, 1200, 0.95, 0.95, Cue::effort, "Threshold"}}},
        {R"(<SteadyState Duration="3600" Power="0.88"/>)",
         {{Role::work, 3600, 0.88, 0.88, Cue::effort, "Sweet spot"}}},
        {R"(<SteadyState Duration="3900" Power="0.95"/>)",
         {{Role::steady, 3900, 0.95, 0.95, Cue::steady, "Threshold"}}},
        {R"(<SteadyState Duration="600" Power="0.55"/>)",
         {{Role::rest, 600, 0.55, 0.55, Cue::steady, "Easy"}}},
        {R"(<SteadyState Duration="600" Power="0.58"/>)",
         {{Role::rest, 600, 0.58, 0.58, Cue::steady, "Easy"}}},
        {R"(<SteadyState Duration="600"/>)", {{Role::steady, 600, 0.6, 0.6, Cue::steady, "Endurance"}}},
        {R"(<SteadyState Duration="600" Power="lots" PowerLow="0.8"/>)",
         {{Role::steady, 600, 0.8, 0.8, Cue::steady, "Tempo"}}},
        {R"(<SteadyState Duration="600" Power="2e6"/>)",
         {{Role::steady, 600, 0.6, 0.6, Cue::steady, "Endurance"}}},
        {R"(<SteadyState Duration="600" Power="0.9" power="0.5"/>)",
         {{Role::work, 600, 0.9, 0.9, Cue::effort, "Sweet spot"}}},
        {R"(<Ramp Duration="300" PowerLow="0.6"/>)",
         {{Role::steady, 300, 0.6, 0.6, Cue::steady, "Endurance"}}},
        {R"(<Ramp Duration="300" PowerLow="1.0" PowerHigh="0.5"/>)",
         {{Role::work, 300, 1.0, 0.5, Cue::effort, "Threshold"}}},
        {R"(<Ramp Duration="300"/>)", {{Role::rest, 300, 0.5, 0.5, Cue::steady, "Easy"}}},
        {R"(<IntervalsT Repeat="0" OnDuration="30" OffDuration="30" OnPower="1.2"/>)", {on, off}},
        {R"(<IntervalsT Repeat="2.9" OnDuration="30" OffDuration="30" OnPower="1.2"/>)", {on, off, on, off}},
        {R"(<IntervalsT Repeat="3" OnDuration="30" OffDuration="0" OnPower="1.2"/>)", {on, on, on}},
        {R"(<IntervalsT Repeat="1" OnDuration="30" OffDuration="30" PowerHigh="1.2" CadenceResting="80.7" Cadence="100"/>)",
         {{Role::work, 30, 1.2, 1.2, Cue::effort, "VO₂", 100, 1},
          {Role::rest, 30, 0.5, 0.5, Cue::steady, "Easy", 80}}},
        {R"(<IntervalsT OnPower="0.5"/>)",
         {{Role::work, 60, 0.5, 0.5, Cue::effort, "Easy", std::nullopt, 1},
          {Role::rest, 60, 0.5, 0.5, Cue::steady, "Easy"}}},
        {R"(<MaxEffort Duration="20" Cadence="110"/><IntervalsT OnDuration="30" OffDuration="0" OnPower="1.2"/>)",
         {{Role::work, 20, 1.7, 1.7, Cue::sprint, "Max effort", std::nullopt, 1, true},
          {Role::work, 30, 1.2, 1.2, Cue::effort, "VO₂", std::nullopt, 2}}},
        {R"(<FreeRide Duration="600" Cadence="0"/><FreeRide Duration="600" Cadence="x"/>)",
         {{Role::steady, 600, 0.65, 0.65, Cue::steady, "Free ride", std::nullopt, std::nullopt, true},
          {Role::steady, 600, 0.65, 0.65, Cue::steady, "Free ride", std::nullopt, std::nullopt, true}}},
        {R"(<SteadyState Duration="0.5" Power="0.7"/><Unknown Duration="600"/><textevent/>)", {}},
    };
    for (const Case& c : cases)
        expectSteps(zwoSteps(c.body), c.steps, c.body);
}

// Tells a document that can't be read from one that merely has no steps. The second is still a
// success for the reader, and read turns it into the empty failure later.
TEST(WorkoutImportZWO, DocumentLevel) {
    struct Case {
        std::string doc;
        bool readable;
        std::optional<std::string> name = std::nullopt;
        std::optional<std::string> note = std::nullopt;
        std::size_t steps = 0;
    };
    // A workout element is required, but it may itself be the root. Steps beside it are ignored,
    // and a prefixed w:workout is not taken for one. The first name and description win. A child
    // element inside a name discards the text before it, so "A<b/>tail" gives "tail". Latin-1
    // bytes are decoded only when the XML declaration names that encoding, and KOI8-R is refused.
    const std::vector<Case> cases{
        {"<workout_file><name>A</name></workout_file>", false},
        {"<workout_file><workout></workout></workout_file>", true},
        {R"(<workout_file><name>A</name><workout><SteadyState Duration="60"/>)", false},
        {"not xml at all", false},
        {"", false},
        {R"(<workout_file><name>A</name><name>B</name><description>x</description><description>y</description><workout/></workout_file>)",
         true, "A", "x"},
        {R"(<workout_file><NAME>A<b/>tail</NAME><workout/></workout_file>)", true, "tail"},
        {R"(<SteadyState Duration="60"/>)", false},
        {R"(<workout_file><SteadyState Duration="60"/><workout/><SteadyState Duration="60"/></workout_file>)",
         true},
        {R"(<workout><SteadyState Duration="60"/></workout>)", true, std::nullopt, std::nullopt, 1},
        {"<?xml version=\"1.0\" encoding=\"KOI8-R\"?><workout/>", false},
        {"<?xml version=\"1.0\" "
         "encoding=\"ISO-8859-1\"?><workout_file><name>Caf\xe9</name><workout/></workout_file>",
         true, "Caf\u00e9"},
        {"<workout_file><name>Caf\xe9</name><workout/></workout_file>", false},
        {"<w:workout xmlns:w=\"urn:x\"><SteadyState Duration=\"60\"/></w:workout>", false},
    };
    for (const Case& c : cases) {
        const auto raw = WorkoutImport::zwo(voveravu::view(c.doc));
        // Asserted and not just expected, because the lines below read either the value or the
        // failure depending on it.
        ASSERT_EQ(raw.value.has_value(), c.readable) << c.doc;
        if (!raw.value) {
            EXPECT_EQ(raw.failure, Failure::unreadable()) << c.doc;
            continue;
        }
        EXPECT_EQ(raw.value->name, c.name) << c.doc;
        EXPECT_EQ(raw.value->note, c.note) << c.doc;
        EXPECT_EQ(raw.value->steps.size(), c.steps) << c.doc;
    }
}

// Watts are divided by FTP and percentages by 100, so only the first file's targets depend on an
// FTP.
TEST(WorkoutImportTable, Fixtures) {
    const auto watts = WorkoutImport::table(voveravu::view(fixture("watts.erg")), 250);
    ASSERT_TRUE(watts.value);
    EXPECT_EQ(watts.value->name, "Threshold builder");
    EXPECT_FALSE(watts.value->note);
    const Want easy{Role::rest, 300, 0.4, 0.4, Cue::steady, "Easy"};
    expectSteps(watts.value->steps,
                {easy, {Role::work, 300, 1.0, 1.0, Cue::effort, "Threshold", std::nullopt, 1}, easy},
                "watts.erg");

    // The climb from 0.5 to 0.8 stays one step with two ends, and takes the steady role and the
    // label of its higher end.
    const auto percent = WorkoutImport::table(voveravu::view(fixture("percent.mrc")), 250);
    ASSERT_TRUE(percent.value);
    EXPECT_FALSE(percent.value->name);
    expectSteps(percent.value->steps, {{Role::steady, 600, 0.5, 0.8, Cue::steady, "Tempo"}}, "percent.mrc");

    // Goes through read so that the name checked is the one stored in the workout, with its
    // accented letters as UTF-8.
    const auto latin = import(fixture("latin1.erg"), "latin1.erg");
    ASSERT_TRUE(latin.workout);
    EXPECT_EQ(latin.workout->name(), "Caf\u00e9 cr\u00e8me");
    EXPECT_EQ(latin.workout->steps().front().from, 0.5);
}

// Each pair of neighbouring rows makes one step, lasting the difference in minutes times 60.
TEST(WorkoutImportTable, Rows) {
    const std::string head = "[COURSE DATA]\n";
    struct Case {
        std::string what;
        std::string text;
        double ftp;
        std::vector<std::pair<double, double>> steps; // seconds, from
        // Left empty when a case says nothing about sets, and then they are not compared.
        std::vector<std::optional<std::int64_t>> sets = {};
    };
    // The file's FTP beats the caller's, even when it follows the data, so the division has to
    // wait for the end of the file: 250 W at 200 gives 1.25. An FTP that is no number clears the
    // earlier one, and the caller's 250 counts again. Anything below 50 is raised to 50, so 100 W
    // gives 2. Going back in time makes no step: minutes 0, 5, 4, 6 give 300 and 120 seconds. A
    // field that is no number is passed over, and a third number is ignored.
    const std::vector<Case> cases{
        {"header FTP wins", "FTP = 200\n" + rows, 250, {{300, 0.5}, {300, 1.25}, {300, 0.5}}},
        {"last FTP counts", "FTP = 100\nFTP = 200\n" + rows, 250, {{300, 0.5}, {300, 1.25}, {300, 0.5}}},
        {"FTP no number clears", "FTP = 200\nFTP = lots\n" + rows, 250, {{300, 0.4}, {300, 1.0}, {300, 0.4}}},
        {"FTP after the data", rows + "FTP = 200\n", 250, {{300, 0.5}, {300, 1.25}, {300, 0.5}}},
        {"ftp 0 is 50", rows, 0, {{300, 2}, {300, 5}, {300, 2}}},
        {"header FTP below 50", "FTP = 10\n" + rows, 250, {{300, 2}, {300, 5}, {300, 2}}},
        {"30 s apart", head + "0 100\n0.5 100\n", 100, {{30, 1}}},
        {"0.6 s apart", head + "0 100\n0.01 100\n", 100, {}},
        {"backwards", head + "0 100\n5 100\n4 100\n6 100\n", 100, {{300, 1}, {120, 1}}},
        {"commas and tabs", head + "0,100\n1\t100\n2 , 100\n", 100, {{60, 1}, {60, 1}}},
        {"single number skipped", head + "0 100\n1\nx y\n1 100 7\n", 100, {{60, 1}}},
        {"field not a number skipped", head + "0 x 100\n1 100\n", 100, {{60, 1}}},
        {"lower case", "ftp = 200\nminutes percent\n[course data]\n0 50\n1 50\n", 250, {{60, 0.5}}},
        {"MINUTES WATTS after PERCENT",
         "MINUTES PERCENT\nMINUTES WATTS\n" + head + "0 100\n1 100\n",
         100,
         {{60, 1}}},
        {"header line in data is a row", head + "0 100\nFTP = 50\n1 100\n", 100, {{60, 1}}},
        {"other section keeps data", head + "0 100\n[OTHER]\n1 100\n", 100, {{60, 1}}},
        {"after END ignored", head + "0 100\n1 100\n[END COURSE DATA]\n2 300\n", 100, {{60, 1}}},
        {"groups 1 1 2",
         head + "0 105\n5 105\n5 50\n7 50\n7 105\n12 105\n12 50\n14 50\n14 120\n16 120\n",
         100,
         {{300, 1.05}, {120, 0.5}, {300, 1.05}, {120, 0.5}, {120, 1.2}},
         {1, std::nullopt, 1, std::nullopt, 2}},
        {"CR LF, U+2028, U+0085, VT, FF",
         "[COURSE DATA]\r\n0 100\u20281 100\u00852 100\v3 100\f4 100\u20295 100",
         100,
         {{60, 1}, {60, 1}, {60, 1}, {60, 1}, {60, 1}}},
        {"Unicode blanks trimmed", head + "\u3000 0 100\u00a0\n1 100\n", 100, {{60, 1}}},
    };
    // The set numbers follow the power: two efforts at 1.05 with a rest between them share set 1,
    // and the one at 1.2 opens set 2. Six rows split by six different line breaks must give five
    // steps, so a break that went unnoticed would show up in the count.
    for (const Case& c : cases) {
        const auto steps = tableSteps(c.text, c.ftp);
        ASSERT_EQ(steps.size(), c.steps.size()) << c.what;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            EXPECT_DOUBLE_EQ(steps[i].seconds, c.steps[i].first) << c.what << ' ' << i;
            EXPECT_DOUBLE_EQ(steps[i].from, c.steps[i].second) << c.what << ' ' << i;
            if (!c.sets.empty()) EXPECT_EQ(steps[i].set, c.sets[i]) << c.what << ' ' << i;
            // Tables never give the ramp role, even where the power changes within a step.
            EXPECT_NE(steps[i].role, Role::ramp) << c.what;
        }
    }
}

// The description is preferred to the file name wherever the two lines stand.
TEST(WorkoutImportTable, NamesAndEmpty) {
    struct Case {
        std::string text;
        std::optional<std::string> name;
    };
    // The value starts after the first equals sign, so "x = y" is kept whole, and a file name
    // loses its extension. A description without text gives an empty name, not an unset one, and
    // does not fall back to anything at this stage.
    const std::vector<Case> cases{
        {"FILE NAME = old.erg\nDESCRIPTION = Threshold builder\n" + rows, "Threshold builder"},
        {"DESCRIPTION = Threshold builder\nFILE NAME = old.erg\n" + rows, "Threshold builder"},
        {"FILE NAME = Hills.erg\n" + rows, "Hills"},
        {"FILE NAME = a.b = c\n" + rows, "a"},
        {"DESCRIPTION = x = y\n" + rows, "x = y"},
        {"DESCRIPTION =\n" + rows, ""},
        {"description = Mixed Case\n" + rows, "Mixed Case"},
    };
    for (const Case& c : cases) {
        const auto raw = WorkoutImport::table(voveravu::view(c.text), 250);
        ASSERT_TRUE(raw.value) << c.text;
        EXPECT_EQ(raw.value->name, c.name) << c.text;
    }
    // A step needs two points inside the data section, so rows without a section, a single row, or
    // a second row with one number are all reported as empty by the reader itself.
    for (const std::string text :
         {"", "0 100\n5 100\n", "[COURSE DATA]\n0 100\n", "[COURSE DATA]\n0 100\n1\n"})
        EXPECT_EQ(WorkoutImport::table(voveravu::view(text), 250).failure, Failure::empty()) << text;
    // Two rows at the same time are two points but no step: the import reports it empty.
    EXPECT_EQ(failureOf("[COURSE DATA]\n0 100\n0 200\n", "a.erg"), Failure::empty());
    // The empty description reaches read as an empty name, which is then replaced by the one from
    // the file.
    EXPECT_EQ(import("DESCRIPTION =  \n" + rows, "My Ride.erg").workout->name(), "My Ride");
}

// Input that is small as a file but would grow far beyond its size if it were followed to the end.
// Each case must end in the right failure and not in a long run.
TEST(WorkoutImportHostile, Table) {
    std::string laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lollollollollollollollollollol\">";
    std::string previous = "lol";
    // Each level repeats the one before it ten times, so lol1 stands for ten copies of lol and
    // lol9 for a billion.
    for (int i = 1; i <= 9; ++i) {
        const std::string name = "lol" + std::to_string(i);
        laughs += "<!ENTITY " + name + " \"";
        for (int j = 0; j < 10; ++j)
            laughs += "&" + previous + ";";
        laughs += "\">";
        previous = name;
    }
    laughs += "]><workout_file><name>&lol9;</name><workout/></workout_file>";

    // Apart from its document type this is an ordinary workout of one minute, so the refusal can
    // only come from the declaration.
    const std::string external =
        "<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY secret SYSTEM \"file:///etc/passwd\">]>"
        "<workout_file><name>&secret;</name><workout><SteadyState Duration=\"60\" "
        "Power=\"0.7\"/></workout></workout_file>";

    // Both halves produce steps: in the first the half-second efforts are dropped but the default
    // rests of 60 seconds remain. Lower case names are used on purpose, as elements and attributes
    // match in any case.
    std::string intervals = "<workout_file><workout>";
    for (int i = 0; i < 50'000; ++i)
        intervals += R"(<intervalst repeat="100" onduration=".5"/>)";
    for (int i = 0; i < 50'000; ++i)
        intervals += R"(<intervalst repeat="100"/>)";
    intervals += "</workout></workout_file>";

    // Rows a minute forward and back again: 250,000 steps of a minute without the readers' stop.
    std::string seconds = "[COURSE DATA]\n";
    for (int i = 0; i < 500'000; ++i)
        seconds += i % 2 == 0 ? "0 1\n" : "1 1\n";

    struct Case {
        std::string what;
        std::string text;
        std::string filename;
        std::optional<Failure> failure;
    };
    // The truncated text loses the end of its last tag. It reports unreadable although its steps
    // pass six hours long before that, so a broken document takes precedence over one that is too
    // long.
    const std::vector<Case> cases{
        {"billion laughs", laughs, "a.zwo", Failure::unreadable()},
        {"external entity", external, "a.zwo", Failure::unreadable()},
        {"10^5 IntervalsT of 100", intervals, "a.zwo", Failure::tooLong()},
        {"truncated", intervals.substr(0, intervals.size() - 5), "a.zwo", Failure::unreadable()},
        {"not UTF-8", "<workout_file><name>\xff\xfe</name><workout/></workout_file>", "a.zwo",
         Failure::unreadable()},
        {"8 MiB + 1", std::string(WorkoutImport::mostBytes + 1, '\n'), "a.erg", Failure::tooLarge()},
        {"500,000 rows", seconds, "a.erg", Failure::tooLong()},
    };
    // Must stay below the byte limit, or the case would end as too large and never reach the row
    // reader.
    EXPECT_LT(seconds.size(), WorkoutImport::mostBytes);
    for (const Case& c : cases)
        EXPECT_EQ(failureOf(c.text, c.filename), c.failure) << c.what;
    // The readers stop making steps past six hours, so a hostile file holds only a few thousand.
    EXPECT_LT(intervals.size(), WorkoutImport::mostBytes);
    // Steps of a minute pass six hours at the 361st. 400 leaves room for a reader that finishes
    // the element it is in: four of these elements, at 100 rests each, make 400.
    EXPECT_LE(WorkoutImport::zwo(voveravu::view(intervals)).value->steps.size(), 400u);
    EXPECT_LE(WorkoutImport::table(voveravu::view(seconds), 250).value->steps.size(), 400u);
}

// A DTD's default attributes made every element carry thousands: the format has no document type,
// so any DOCTYPE is refused, and an element's attributes and a file's elements are bounded.
TEST(WorkoutImportHostile, DoctypeAttributesAndElements) {
    // The text stays short, but 2,000 defaults on each of 4,000 elements would come to eight
    // million attributes once applied.
    std::string defaults = "<!DOCTYPE workout_file [<!ATTLIST SteadyState";
    for (int i = 0; i < 2000; ++i)
        defaults += " a" + std::to_string(i) + " CDATA \"1\"";
    defaults += ">]><workout_file><workout>";
    for (int i = 0; i < 4000; ++i)
        defaults += "<SteadyState/>";
    defaults += "</workout></workout_file>";

    // Duration and Power are the first two, so the count starts at 2 and the element carries
    // exactly the number asked for, which must be at least 2.
    const auto element = [](std::size_t attributes) {
        std::string text = R"(<workout_file><workout><SteadyState Duration="60" Power="0.7")";
        for (std::size_t i = 2; i < attributes; ++i)
            text += " a" + std::to_string(i) + "=\"1\"";
        return text + "/></workout></workout_file>";
    };
    // workout_file and workout, then empty elements up to the bound in all.
    const auto elements = [](std::size_t count) {
        std::string text = R"(<workout_file><workout><SteadyState Duration="60" Power="0.7"/>)";
        // Starts at 3 because workout_file, workout and SteadyState are already written. Leaving
        // one out of the count would move both cases at the bound.
        for (std::size_t i = 3; i < count; ++i)
            text += "<a/>";
        return text + "</workout></workout_file>";
    };
    struct Case {
        std::string what;
        std::string text;
        bool readable;
    };
    // Each bound is tried at its exact value and one past it, so a comparison that is off by one
    // fails on one side or the other.
    const std::vector<Case> cases{
        {"2,000 default attributes on 4,000 elements", defaults, false},
        {"a bare DOCTYPE", "<!DOCTYPE workout_file><workout_file><workout/></workout_file>", false},
        {"a DOCTYPE with an empty subset", "<?xml version=\"1.0\"?><!DOCTYPE w []><workout/>", false},
        {"attributes at the bound", element(WorkoutImport::mostAttributes), true},
        {"one attribute past the bound", element(WorkoutImport::mostAttributes + 1), false},
        {"330,000 attributes", element(330'000), false},
        {"elements at the bound", elements(WorkoutImport::mostElements), true},
        {"one element past the bound", elements(WorkoutImport::mostElements + 1), false},
    };
    for (const Case& c : cases) {
        // Names the case in every message below. The text itself can run to thousands of elements
        // and would bury the message.
        SCOPED_TRACE(c.what);
        // Keeps the size limit out of the picture, so that a refusal comes from the document type
        // or from a count.
        ASSERT_LT(c.text.size(), WorkoutImport::mostBytes);
        const auto raw = WorkoutImport::zwo(voveravu::view(c.text));
        EXPECT_EQ(raw.value.has_value(), c.readable);
        // The filler elements are unknown to the format and make no steps, so a readable case has
        // just its one SteadyState.
        if (raw.value)
            EXPECT_EQ(raw.value->steps.size(), 1u);
        else
            EXPECT_EQ(raw.failure, Failure::unreadable());
    }
    // Only the attributes the format uses count, whatever else an element carries, and the first
    // of two alike but for case.
    const auto raw = WorkoutImport::zwo(voveravu::view(
        R"(<workout><SteadyState x="1" POWER="0.9" y="2" Duration="600" power="0.5" duration="9"/></workout>)"));
    ASSERT_TRUE(raw.value);
    ASSERT_EQ(raw.value->steps.size(), 1u);
    // Duration="600" stands before duration="9" and POWER="0.9" before power="0.5", so the earlier
    // of each pair is the one expected.
    EXPECT_EQ(raw.value->steps[0].seconds, 600);
    EXPECT_EQ(raw.value->steps[0].from, 0.9);
}
