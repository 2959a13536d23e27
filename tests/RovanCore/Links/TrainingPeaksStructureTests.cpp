// A calendar entry's workout structure as steps: a table of single structures (blocks, units,
// ramps, roles, lengths, cadence), the hand-written entries in PlanStructures/, the planned workout
// an entry becomes, and the bounds on hostile nesting and expansion.
#include "RovanCore/Links/TrainingPeaksClient.hpp"

#include "tests/Common/FileText.hpp"
#include "tests/Common/SourceDir.hpp"

#include <gtest/gtest.h>

using namespace rovancore;
using namespace rovancore::TrainingPeaks;

namespace {

using Role = WorkoutStep::Role;
using Cue = WorkoutStep::Cue;

// The cue follows from the role: work gets effort, every other role steady. Members such as rep,
// repCount, setCount and work keep their defaults, since the steps expected from convert() carry
// at most a set number; the other counters are read further down from the workout that planned()
// returns.
WorkoutStep step(Role role, double seconds, double from, double to, std::string label,
                 std::optional<std::int64_t> cadence = {}, std::optional<std::int64_t> set = {}) {
    WorkoutStep out;
    out.role = role;
    out.seconds = seconds;
    out.from = from;
    out.to = to;
    out.cue = role == Role::work ? Cue::effort : Cue::steady;
    out.label = std::move(label);
    out.cadence = cadence;
    out.set = set;
    return out;
}
// A flat step has one target, held as equal from and to. A step whose two ends differ is built
// with step() instead.
WorkoutStep flat(Role role, double seconds, double target, std::string label,
                 std::optional<std::int64_t> cadence = {}, std::optional<std::int64_t> set = {}) {
    return step(role, seconds, target, target, std::move(label), cadence, set);
}
// Repeats the whole sequence and not each step by itself: two times work and rest gives work,
// rest, work, rest, the order in which a repeated block is ridden. A count of zero or less gives
// an empty vector.
std::vector<WorkoutStep> times(std::int64_t count, const std::vector<WorkoutStep>& steps) {
    std::vector<WorkoutStep> out;
    for (std::int64_t i = 0; i < count; ++i)
        out.insert(out.end(), steps.begin(), steps.end());
    return out;
}

// The check is EXPECT because a fatal ASSERT can't be used in a function that returns a value. A
// text that doesn't parse marks the test as failed, and the test then goes on with a default JSON.
JSON parsed(std::string_view text) {
    std::optional<JSON> value = JSON::parse(text);
    EXPECT_TRUE(value) << text;
    return value ? *value : JSON();
}

// Targets as fractions are compared to a billionth: 95 / 100 is not 0.95 to the last bit.
void expectSteps(const std::vector<WorkoutStep>& got, const std::vector<WorkoutStep>& want,
                 const std::string& why) {
    // The loop uses one index for both vectors, so the sizes have to agree first. A mismatch ends
    // this helper only; the calling test goes on with its next check.
    ASSERT_EQ(got.size(), want.size()) << why;
    for (std::size_t i = 0; i < got.size(); ++i) {
        // A copy, because its numbers are overwritten before the last comparison.
        WorkoutStep a = got[i];
        EXPECT_NEAR(a.from, want[i].from, 1e-9) << why << " step " << i;
        EXPECT_NEAR(a.to, want[i].to, 1e-9) << why << " step " << i;
        EXPECT_NEAR(a.seconds, want[i].seconds, 1e-9) << why << " step " << i;
        // These three have already passed within the tolerance. Setting them to the expected
        // values keeps a difference in the last bit from failing the exact comparison below, which
        // is there for the other members, such as role, cue, label, cadence and set.
        a.from = want[i].from;
        a.to = want[i].to;
        a.seconds = want[i].seconds;
        EXPECT_EQ(a, want[i]) << why << " step " << i << ": " << a.toJSON().compactString();
    }
}

// A single step of the given length and targets (JSON members), in a structure with the metric.
std::string single(std::string_view members, std::string_view metric = "percentOfFtp") {
    // The members are passed without their braces and become the one object in the Structure
    // array. Both texts go in unescaped, so they must already be valid inside JSON.
    return std::string(R"({"PrimaryIntensityMetric":")") + std::string(metric) + R"(","Structure":[{)" +
           std::string(members) + "}]}";
}

// Takes the bare name of an entry, without folder or extension. If the entry can't be made from
// the file, the test is marked as failed and a default entry comes back, so a caller that
// dereferences the structure relies on the file being there and readable.
CalendarWorkout fixture(std::string_view name) {
    const std::string text = rovantest::fileText(
        rovantest::sourceDir() + "/tests/RovanCore/Links/PlanStructures/" + std::string(name) + ".json");
    std::optional<CalendarWorkout> entry = CalendarWorkout::from(parsed(text));
    EXPECT_TRUE(entry) << name;
    return entry.value_or(CalendarWorkout{});
}

// `levels` repetition blocks, each `count` times the next, around one step of 30 s at FTP; with
// `stepEachLevel`, every block also holds such a step before the next block.
std::string nestedBlocks(int levels, int count, bool stepEachLevel = false) {
    // Value 100 is read as a percentage, so the step runs at 1.0 times FTP, which the expectations
    // call Threshold.
    const std::string leaf = R"({"Length":{"Value":30,"Unit":"Second"},"IntensityTarget":{"Value":100}})";
    std::string out;
    // Each turn opens one block and leaves it open, so the next one lands inside its Steps. With
    // stepEachLevel the innermost block holds two steps, its own and the final one: 2 levels of 3
    // repetitions ask for 3 * (1 + 3 * 2) = 21 steps.
    for (int i = 0; i < levels; ++i)
        out += R"({"Type":"Repetition","Length":{"Value":)" + std::to_string(count) +
               R"(,"Unit":"Repetition"},"Steps":[)" + (stepEachLevel ? leaf + "," : "");
    out += leaf;
    // One closing pair for each block opened above; any other number would leave the text
    // unparsable. With zero levels the structure is the single step alone.
    for (int i = 0; i < levels; ++i)
        out += "]}";
    return R"({"PrimaryIntensityMetric":"percentOfFtp","Structure":[)" + out + "]}";
}

} // namespace

// Each row is one structure, the FTP it is read with, the steps it must become and the number of
// steps that must be reported as unread.
TEST(TrainingPeaksStructure, Conversions) {
    // %REPS% stands where the repetition count goes, without quotes around it, so a case can put
    // in either a number or a quoted text.
    const std::string threeTimes =
        R"({"PrimaryIntensityMetric":"PercentOfFTP","Structure":[{"Type":"Repetition",
        "Length":{"Value":%REPS%,"Unit":"repetition"},"Steps":[
        {"Length":{"Value":5,"Unit":"minutes"},"IntensityTarget":{"MinValue":100,"MaxValue":110}},
        {"Length":{"Value":180,"Unit":"seconds"},"IntensityTarget":{"Value":50},"IntensityClass":"rest"}]}]})";
    const auto reps = [&](std::string_view count) {
        std::string out = threeTimes;
        // 6 is the length of the placeholder. Working on a copy leaves the template whole for the
        // next case.
        out.replace(out.find("%REPS%"), 6, count);
        return out;
    };
    // The work step's range of 100 to 110 % becomes its middle, 1.05, because the block is no
    // ramp. Only the work step of a repetition block is expected to carry the set number; the rest
    // step has none.
    const std::vector<WorkoutStep> pair{flat(Role::work, 300, 1.05, "Threshold", {}, 1),
                                        flat(Role::rest, 180, 0.5, "Easy")};
    // The same range serves a ramp up, a ramp down and a nested block, so the direction can come
    // only from the block's type. The expected label follows the higher end: 0.5 to 0.8 is Tempo
    // both ways, while a flat 0.65, the middle, is Endurance.
    const std::string ramp95 =
        R"("Length":{"Value":2,"Unit":"min"},"IntensityTarget":{"MinValue":50,"MaxValue":80})";
    // Neighbouring rows pin down the limits. A target of 5 is a multiple of FTP and 6 a
    // percentage, 0.06. In watts, 300 / 250 is 1.2 and 200 / 250 is 0.8; a ramp up sorts the two,
    // a plain step takes the middle, 1.0. A cadence of 95 to 100 has its middle at 97.5 and rounds
    // to 98, and one of 15 is dropped while its step stays. Unread defaults to 0, so rows without
    // unreadable steps leave it out.
    const struct {
        std::string why;
        std::string structure;
        double ftp;
        std::vector<WorkoutStep> steps;
        std::int64_t unread = 0;
    } cases[]{
        {"three times work and rest", reps("3"), 250, times(3, pair)},
        {"150 repetitions run 100 times", reps("150"), 250, times(100, pair)},
        {"0.4 repetitions run once", reps("0.4"), 250, pair},
        {"2.5 repetitions round away from zero", reps("\"2.5\""), 250, times(3, pair)},
        {"a fraction of FTP",
         single(R"("Length":{"Value":60,"Unit":"s"},"IntensityTarget":{"Value":0.95})"),
         250,
         {flat(Role::work, 60, 0.95, "Threshold")}},
        {"a percentage of FTP",
         single(R"("Length":{"Value":60,"Unit":"s"},"IntensityTarget":{"Value":95})"),
         250,
         {flat(Role::work, 60, 0.95, "Threshold")}},
        {"5 is five times FTP",
         single(R"("Length":{"Value":60,"Unit":"s"},"IntensityTarget":{"Value":5})"),
         250,
         {flat(Role::work, 60, 5, "Anaerobic")}},
        {"6 is 6 %",
         single(R"("Length":{"Value":60,"Unit":"s"},"IntensityTarget":{"Value":6})"),
         250,
         {flat(Role::rest, 60, 0.06, "Easy")}},
        {"ten times FTP is no target",
         single(R"("Length":{"Value":60,"Unit":"s"},"IntensityTarget":{"MinValue":200,"MaxValue":1000})"),
         250,
         {},
         1},
        {"an empty Steps array makes a single step",
         single(
             R"("Type":"Repetition","Steps":[],"Length":{"Value":60,"Unit":"s"},"IntensityTarget":{"Value":50})"),
         250,
         {flat(Role::rest, 60, 0.5, "Easy")}},
        {"watts at FTP 250",
         R"({"PrimaryIntensityMetric":"watts","Structure":[{"Type":"RampUp","Steps":[
         {"Length":{"Value":60,"Unit":"s"},"IntensityTarget":{"MinValue":300,"MaxValue":200}}]},
         {"Length":{"Value":60,"Unit":"s"},"IntensityTarget":{"MinValue":200,"MaxValue":300}}]})",
         250,
         {step(Role::work, 60, 0.8, 1.2, "VO₂"), flat(Role::work, 60, 1.0, "Threshold")}},
        {"watts at FTP 0",
         single(R"("Length":{"Value":60,"Unit":"s"},"IntensityTarget":{"MinValue":200,"MaxValue":300})",
                "watts"),
         0,
         {},
         1},
        {"ramp up",
         R"({"PrimaryIntensityMetric":"percentOfFtp","Structure":[{"Type":"rampUp","Steps":[{)" + ramp95 +
             "}]}]}",
         250,
         {step(Role::steady, 120, 0.5, 0.8, "Tempo")}},
        {"ramp down",
         R"({"PrimaryIntensityMetric":"percentOfFtp","Structure":[{"Type":"RAMPDOWN","Steps":[{)" + ramp95 +
             "}]}]}",
         250,
         {step(Role::steady, 120, 0.8, 0.5, "Tempo")}},
        {"a step nested in a ramp up ramps up",
         R"({"PrimaryIntensityMetric":"percentOfFtp","Structure":[{"Type":"RampUp","Steps":[
         {"Type":"Repetition","Length":{"Value":2,"Unit":"Repetition"},"Steps":[{)" +
             ramp95 + "}]}]}]}",
         250, times(2, {step(Role::steady, 120, 0.5, 0.8, "Tempo")})},
        {"90 minutes at 95 % is steady",
         single(R"("Length":{"Value":90,"Unit":"minute"},"IntensityTarget":{"Value":95})"),
         250,
         {flat(Role::steady, 5400, 0.95, "Threshold")}},
        {"20 minutes at 65 % is steady",
         single(R"("Length":{"Value":20,"Unit":"minute"},"IntensityTarget":{"Value":65})"),
         250,
         {flat(Role::steady, 1200, 0.65, "Endurance")}},
        {"20 minutes at 55 % is easy",
         single(R"("Length":{"Value":20,"Unit":"minute"},"IntensityTarget":{"Value":55})"),
         250,
         {flat(Role::rest, 1200, 0.55, "Easy")}},
        {"classes",
         R"({"PrimaryIntensityMetric":"percentOfFtp","Structure":[
         {"Length":{"Value":1,"Unit":"min"},"IntensityTarget":{"Value":120},"IntensityClass":"WarmUp"},
         {"Length":{"Value":1,"Unit":"min"},"IntensityTarget":{"Value":120},"IntensityClass":"Recovery"},
         {"Length":{"Value":1,"Unit":"min"},"IntensityTarget":{"Value":40},"IntensityClass":"coolDown"}]})",
         250,
         {flat(Role::warmup, 60, 1.2, "Warm up"), flat(Role::rest, 60, 1.2, "Easy"),
          flat(Role::cooldown, 60, 0.4, "Cool down")}},
        {"rpm only",
         single(R"("Length":{"Value":60,"Unit":"s"},"Targets":[{"Unit":"rpm","Value":90}])"),
         250,
         {},
         1},
        {"heart rate before power",
         single(R"("Length":{"Value":60,"Unit":"s"},"IntensityTarget":{"Unit":"heartRate","Value":150},
         "Targets":[{"Unit":"percentOfFtp","Value":90}])"),
         250,
         {},
         1},
        {"7 hours",
         single(R"("Length":{"Value":7,"Unit":"hours"},"IntensityTarget":{"Value":50})"),
         250,
         {},
         1},
        {"6 hours",
         single(R"("Length":{"Value":6,"Unit":"Hours"},"IntensityTarget":{"Value":50})"),
         250,
         {flat(Role::rest, 21'600, 0.5, "Easy")}},
        {"no unit", single(R"("Length":{"Value":60},"IntensityTarget":{"Value":50})"), 250, {}, 1},
        {"numeric texts",
         single(R"("Length":{"Value":" 60 ","Unit":"s"},"IntensityTarget":{"Value":"50"})"),
         250,
         {flat(Role::rest, 60, 0.5, "Easy")}},
        {"cadence 95 to 100",
         single(R"("Length":{"Value":60,"Unit":"s"},"IntensityTarget":{"Value":70},
         "CadenceTarget":{"MinValue":95,"MaxValue":100})"),
         250,
         {flat(Role::steady, 60, 0.7, "Endurance", 98)}},
        {"cadence 15",
         single(
             R"("Length":{"Value":60,"Unit":"s"},"IntensityTarget":{"Value":70},"CadenceTarget":{"Value":15})"),
         250,
         {flat(Role::steady, 60, 0.7, "Endurance")}},
        {"no target in the metric's absence",
         R"([{"Length":{"Value":60,"Unit":"s"},"IntensityTarget":{"Value":70}}])",
         250,
         {},
         1},
        {"a text that is no JSON", R"("[{")", 250, {}},
        {"an object without Structure", R"({"Steps":[]})", 250, {}},
    };
    // The last two rows end with no steps and nothing unread: without a Structure to walk there is
    // no step to count. A row that expects no steps and one unread is a step that was found but
    // couldn't be used.
    for (const auto& k : cases) {
        const Conversion conversion = convert(parsed(k.structure), k.ftp);
        expectSteps(conversion.steps, k.steps, k.why);
        EXPECT_EQ(conversion.unread, k.unread) << k.why;
        EXPECT_FALSE(conversion.cut) << k.why;
        // The reply read where it lies converts alike.
        const std::optional<JSONValue> inPlace = serviceReply::json(k.structure);
        // A missing value ends the whole test here, because the next line dereferences it; the
        // remaining rows are then not run.
        ASSERT_TRUE(inPlace) << k.why;
        const Conversion read = convert(*inPlace, k.ftp);
        // Exact equality is enough here, without the tolerance: both conversions start from the
        // same text and FTP, so they have to arrive at the same bits.
        EXPECT_EQ(read.steps, conversion.steps) << k.why;
        EXPECT_EQ(read.unread, conversion.unread) << k.why;
    }
}

// The first block has a repetition block inside it, the second is repeated but has another type,
// and the third has a step without a target. Together they show which blocks give out numbers and
// how the unread steps are counted.
TEST(TrainingPeaksStructure, SetNumbersRiseAndUnreadCountsOncePerBlock) {
    // Two repetition blocks around a repeated block of another type, and one unreadable step
    // inside a block run three times.
    const Conversion conversion = convert(parsed(R"({"PrimaryIntensityMetric":"percentOfFtp","Structure":[
        {"Type":"Repetition","Length":{"Value":2,"Unit":"Repetition"},"Steps":[
            {"Type":"Repetition","Length":{"Value":2,"Unit":"Repetition"},"Steps":[
                {"Length":{"Value":30,"Unit":"s"},"IntensityTarget":{"Value":120}}]}]},
        {"Type":"Step","Length":{"Value":2,"Unit":"Repetition"},"Steps":[
            {"Length":{"Value":30,"Unit":"s"},"IntensityTarget":{"Value":120}}]},
        {"Type":"Repetition","Length":{"Value":3,"Unit":"Repetition"},"Steps":[
            {"Length":{"Value":30,"Unit":"s"},"IntensityTarget":{"Value":120}},
            {"Length":{"Value":30,"Unit":"s"}}]}]})"),
                                          250);
    // No set number: the steps of a repeated block that isn't of type Repetition stay unnumbered.
    const WorkoutStep lone = flat(Role::work, 30, 1.2, "VO₂");
    // The inner and outer counts multiply, 2 * 2 = 4, and all four steps carry the outer block's
    // number 1.
    std::vector<WorkoutStep> want = times(4, {flat(Role::work, 30, 1.2, "VO₂", {}, 1)});
    for (const WorkoutStep& s : times(2, {lone}))
        want.push_back(s);
    // The number here is 3, although no step carries a 2. The numbers from convert() rise from
    // block to block but may leave gaps, so code that uses them can't take the highest one as the
    // count of sets.
    for (const WorkoutStep& s : times(3, {flat(Role::work, 30, 1.2, "VO₂", {}, 3)}))
        want.push_back(s);
    expectSteps(conversion.steps, want, "sets");
    // The step without a target sits in a block run three times and still counts once, so the
    // number speaks of steps as written and not as ridden.
    EXPECT_EQ(conversion.unread, 1);
}

TEST(TrainingPeaksStructure, HandWrittenEntries) {
    const CalendarWorkout percent = fixture("percent");
    // Fatal, because the structure is dereferenced on the next lines.
    ASSERT_TRUE(percent.structure);
    EXPECT_EQ(percent.structure->kind(), JSON::Kind::object) << "the text is unwrapped";
    const Conversion steps = convert(*percent.structure, 250);
    // Three runs of 600 s work and 300 s rest, in the first numbered block. The cadence belongs to
    // the work step alone.
    const std::vector<WorkoutStep> triple{flat(Role::work, 600, 1.0, "Threshold", 90, 1),
                                          flat(Role::rest, 300, 0.5, "Easy")};
    // The second numbered block. The warm-up in front of the first block took no number, so the
    // two blocks are 1 and 2.
    const std::vector<WorkoutStep> double_{flat(Role::work, 30, 1.2, "VO₂", {}, 2),
                                           flat(Role::rest, 30, 0.5, "Easy")};
    std::vector<WorkoutStep> want{flat(Role::warmup, 600, 0.575, "Warm up")};
    // The loop flattens the two repeated parts behind the warm-up, in the order in which they are
    // ridden.
    for (const std::vector<WorkoutStep>& part : {times(3, triple), times(2, double_)})
        want.insert(want.end(), part.begin(), part.end());
    want.push_back(flat(Role::cooldown, 360, 0.45, "Cool down"));
    expectSteps(steps.steps, want, "percent");
    EXPECT_EQ(steps.unread, 0);

    // planned() gives either a value or a failure. The value is checked fatally, since everything
    // below reads through it.
    const WorkoutImport::Or<Planned> ride = planned(percent, 250);
    ASSERT_TRUE(ride.value);
    const Workout& workout = ride.value->workout;
    EXPECT_EQ(ride.value->workoutID, 5001);
    EXPECT_EQ(ride.value->day, "2024-05-01");
    EXPECT_EQ(ride.value->unreadSteps, 0);
    EXPECT_EQ(workout.id(), "tp-5001");
    EXPECT_EQ(workout.name(), "Threshold triples");
    EXPECT_EQ(workout.note(), "Written by hand for the tests.");
    EXPECT_EQ(workout.origin(), Workout::Origin::imported);
    EXPECT_NE(workout.focus(), Workout::Focus::mixed);
    EXPECT_FALSE(workout.summary().empty());
    // The three terms with a factor or two ends add up as 600 s warm-up, 3 * (600 + 300) s, 2 *
    // (30 + 30) s and 360 s cool-down, 3,780 s in all.
    EXPECT_DOUBLE_EQ(workout.duration(), 600 + 3 * 900 + 2 * 60 + 360);
    // One warm-up, 3 * 2 steps, 2 * 2 steps and one cool-down make 12 starts, one for each step.
    ASSERT_EQ(workout.starts().size(), 12u);
    // Index 0 is the warm-up, 1 and 2 are the first work and rest, so index 3 is the second work
    // step. It starts after 600 s and one full run of 900 s.
    EXPECT_DOUBLE_EQ(workout.starts()[3], 600 + 900);
    // The work steps: set, repetition and its count, place among all of them.
    std::vector<std::array<std::int64_t, 5>> numbering;
    // The filter comes before the dereferences: these members are optional, and reading an empty
    // one is undefined. In a planned workout the work steps are expected to have all five.
    for (const WorkoutStep& s : workout.steps())
        if (s.role == Role::work) numbering.push_back({*s.set, *s.rep, *s.repCount, *s.setCount, *s.work});
    // The columns are set, repetition, repetitions in the set, number of sets and place among all
    // work steps. The fourth row reads: set 2, first of 2 repetitions, 2 sets in all, fourth work
    // step of the ride.
    const std::vector<std::array<std::int64_t, 5>> wantNumbering{
        {1, 1, 3, 2, 1}, {1, 2, 3, 2, 2}, {1, 3, 3, 2, 3}, {2, 1, 2, 2, 4}, {2, 2, 2, 2, 5}};
    EXPECT_EQ(numbering, wantNumbering);

    // The same session by heart rate: nothing to ride, every unreadable step counted once.
    const CalendarWorkout heart = fixture("heart-rate");
    const Conversion none = convert(*heart.structure, 250);
    EXPECT_TRUE(none.steps.empty());
    // Warm-up, the two steps of the first block, the two of the second and the cool-down. Counting
    // repetitions as well would give 12.
    EXPECT_EQ(none.unread, 1 + 2 + 2 + 1);
    // A conversion without any steps becomes a failure and not an empty workout.
    const WorkoutImport::Or<Planned> nothing = planned(heart, 250);
    EXPECT_FALSE(nothing.value);
    EXPECT_EQ(nothing.failure, WorkoutImport::Failure::empty());
}

TEST(TrainingPeaksStructure, HandWrittenRampsWattsCadenceAndNesting) {
    // Warm-up and cool-down take their label from the role: the same 0.5 to 0.8 ramp is Tempo when
    // its role is steady. The last step runs downwards, from 0.8 to 0.5.
    expectSteps(convert(*fixture("ramps").structure, 250).steps,
                {step(Role::warmup, 300, 0.5, 0.8, "Warm up"), step(Role::work, 120, 0.9, 1.2, "VO₂"),
                 flat(Role::work, 120, 1.05, "Threshold"), step(Role::cooldown, 300, 0.8, 0.5, "Cool down")},
                "ramps");

    // One entry is converted at two values of FTP, to tell the targets that need it from those
    // that don't.
    const CalendarWorkout watts = fixture("watts");
    const Conversion at250 = convert(*watts.structure, 250);
    expectSteps(at250.steps,
                {flat(Role::steady, 600, 0.65, "Endurance"), flat(Role::work, 240, 1.05, "Threshold"),
                 flat(Role::work, 120, 1.0, "Threshold"), flat(Role::rest, 300, 0.5, "Easy", 90)},
                "watts at 250");
    EXPECT_EQ(at250.unread, 1);
    const Conversion at0 = convert(*watts.structure, 0);
    // Without an FTP, watts can't be turned into a fraction. The one step left has the same 1.05
    // as before, so its target doesn't depend on FTP.
    expectSteps(at0.steps, {flat(Role::work, 240, 1.05, "Threshold")}, "watts at 0");
    // The three steps lost join the one that was unreadable before. Both conversions account for
    // five steps: 4 + 1 and 1 + 3 + 1.
    EXPECT_EQ(at0.unread, 4);

    const Conversion cadence = convert(*fixture("cadence").structure, 250);
    // The third step has no cadence but keeps its length and target: a cadence is an extra, and
    // lacking one doesn't make a step unreadable.
    expectSteps(cadence.steps,
                {flat(Role::steady, 60, 0.7, "Endurance", 98), flat(Role::steady, 60, 0.7, "Endurance", 110),
                 flat(Role::steady, 60, 0.7, "Endurance"), flat(Role::steady, 60, 0.7, "Endurance", 80)},
                "cadence");
    EXPECT_EQ(cadence.unread, 1);

    // Repetitions inside repetitions take the outer block's number; a repeated block of another
    // type numbers nothing; the unreadable step of a block run twice counts once.
    const Conversion nested = convert(*fixture("nested").structure, 250);
    // The outer block runs twice over three pairs of work and rest followed by 300 s steady. All
    // six work steps carry number 1, and the steady and rest steps carry none.
    std::vector<WorkoutStep> want =
        times(2, {flat(Role::work, 30, 1.2, "VO₂", {}, 1), flat(Role::rest, 30, 0.5, "Easy"),
                  flat(Role::work, 30, 1.2, "VO₂", {}, 1), flat(Role::rest, 30, 0.5, "Easy"),
                  flat(Role::work, 30, 1.2, "VO₂", {}, 1), flat(Role::rest, 30, 0.5, "Easy"),
                  flat(Role::steady, 300, 0.7, "Endurance")});
    for (const WorkoutStep& s : times(2, {flat(Role::work, 60, 1.1, "VO₂")}))
        want.push_back(s);
    // As in the test of set numbers above, this block is 3 although its predecessor's steps have
    // no number.
    for (const WorkoutStep& s : times(2, {flat(Role::work, 60, 1.05, "Threshold", {}, 3)}))
        want.push_back(s);
    expectSteps(nested.steps, want, "nested");
    EXPECT_EQ(nested.unread, 1);
    const WorkoutImport::Or<Planned> ride = planned(fixture("nested"), 250);
    ASSERT_TRUE(ride.value);
    std::vector<std::int64_t> sets;
    for (const WorkoutStep& s : ride.value->workout.steps())
        if (s.role == Role::work) sets.push_back(*s.set);
    // planned() numbers the sets afresh. The six steps of the first block stay set 1, the two
    // unnumbered work steps become sets 2 and 3 of their own, and the block that convert() called
    // 3 becomes set 4 for both of its steps. This leaves no gaps.
    EXPECT_EQ(sets, (std::vector<std::int64_t>{1, 1, 1, 1, 1, 1, 2, 3, 4, 4}));
    EXPECT_EQ(ride.value->unreadSteps, 1);
}

TEST(TrainingPeaksStructure, PlannedNamesNotesAndFailures) {
    // One entry is reused throughout. Each part overwrites the members it is about and keeps the
    // rest from the part before.
    CalendarWorkout entry;
    entry.id = 77;
    entry.day = "2024-05-01";
    // A title of nothing but white space counts as missing, so the name is made from the day. A
    // blank description in the same way gives no note at all, and not an empty one.
    entry.title = " \n\t ";
    entry.structure = parsed(single(R"("Length":{"Value":10,"Unit":"min"},"IntensityTarget":{"Value":100})"));
    entry.description = "  ";
    WorkoutImport::Or<Planned> ride = planned(entry, 250);
    ASSERT_TRUE(ride.value);
    EXPECT_EQ(ride.value->workout.name(), "TrainingPeaks 2024-05-01");
    EXPECT_EQ(ride.value->workout.note(), std::nullopt);
    EXPECT_EQ(ride.value->workout.id(), "tp-77");

    // 80 characters in 81 bytes, as ü takes two. The name keeps 60 characters, 20 + 1 + 39; a
    // limit counted in bytes would keep one b fewer.
    entry.title = std::string(20, 'a') + "ü" + std::string(59, 'b');
    // The note is trimmed before it is cut to 400. Cut first, the leading space would use up one
    // place and 399 characters would be left.
    entry.description = " " + std::string(500, 'n') + " ";
    ride = planned(entry, 250);
    ASSERT_TRUE(ride.value);
    EXPECT_EQ(ride.value->workout.name(), std::string(20, 'a') + "ü" + std::string(39, 'b'));
    EXPECT_EQ(ride.value->workout.note(), std::string(400, 'n'));

    // The last row stays within the limit for each single step and exceeds it only in sum: 2 *
    // (10,800 + 1) s is 21,602 s, just over the 21,600 s of six hours.
    const struct {
        std::string why;
        std::optional<std::string> structure;
        WorkoutImport::Failure failure;
    } failures[]{
        {"no structure", std::nullopt, WorkoutImport::Failure::empty()},
        {"all steps unreadable",
         R"({"Structure":[{"Length":{"Value":60,"Unit":"s"}},{"Length":{"Value":60},"IntensityTarget":{"Value":1}}]})",
         WorkoutImport::Failure::empty()},
        {"only steps under a second",
         single(R"("Length":{"Value":0.5,"Unit":"s"},"IntensityTarget":{"Value":1})"),
         WorkoutImport::Failure::empty()},
        {"over six hours",
         R"({"PrimaryIntensityMetric":"percentOfFtp","Structure":[{"Type":"Repetition","Length":{"Value":2,"Unit":"Repetition"},
         "Steps":[{"Length":{"Value":3,"Unit":"h"},"IntensityTarget":{"Value":50}},
         {"Length":{"Value":1,"Unit":"s"},"IntensityTarget":{"Value":50}}]}]})",
         WorkoutImport::Failure::tooLong()},
    };
    for (const auto& k : failures) {
        // Both branches need a common type, so the parsed value is wrapped in an optional to stand
        // beside nullopt.
        entry.structure = k.structure ? std::optional<JSON>(parsed(*k.structure)) : std::nullopt;
        ride = planned(entry, 250);
        EXPECT_FALSE(ride.value) << k.why;
        EXPECT_EQ(ride.failure, k.failure) << k.why;
    }
    // The row's two steps fail for different reasons, the first for lack of a target and the
    // second for lack of a unit on its length, and both are counted. The failure from planned()
    // doesn't carry this number.
    EXPECT_EQ(convert(parsed(*failures[1].structure), 250).unread, 2);
    EXPECT_EQ(WorkoutImport::Failure::empty().description(), "That file has no workout steps in it.");
    EXPECT_EQ(WorkoutImport::Failure::tooLong().description(), "That workout is over six hours long.");
}

TEST(TrainingPeaksStructure, HostileNestingIsBounded) {
    // Over 100 to the 16th steps asked for: the blocks below the 16th level count as one unread
    // step, and the expansion stops at mostSteps.
    const JSON hostile = parsed(nestedBlocks(20, 100, true));
    const Conversion conversion = convert(hostile, 250);
    // The cut flag tells a shortened result from a complete one; the size alone can't, because a
    // structure may fill the limit exactly.
    EXPECT_TRUE(conversion.cut);
    EXPECT_EQ(conversion.steps.size(), mostSteps);
    // The refused part lies inside sixteen levels of blocks run 100 times each and still counts
    // once.
    EXPECT_EQ(conversion.unread, 1);
    CalendarWorkout entry;
    entry.structure = hostile;
    // A cut conversion doesn't become a shortened ride. The steps kept would also be too long by
    // themselves, at 30 s each.
    EXPECT_EQ(planned(entry, 250).failure, WorkoutImport::Failure::tooLong());

    // 16 levels are read; a 17th level is one unread step.
    const Conversion sixteen = convert(parsed(nestedBlocks(16, 1)), 250);
    expectSteps(sixteen.steps, {flat(Role::work, 30, 1.0, "Threshold", {}, 1)}, "16 levels");
    EXPECT_EQ(sixteen.unread, 0);
    const Conversion seventeen = convert(parsed(nestedBlocks(17, 1)), 250);
    EXPECT_TRUE(seventeen.steps.empty());
    EXPECT_EQ(seventeen.unread, 1);
    // Too much depth shows in unread and not in cut; cut is kept for the limit on the number of
    // steps.
    EXPECT_FALSE(seventeen.cut);

    // Exactly mostSteps steps fit without a cut: 1,000 times a block of 100 steps.
    std::string hundred;
    for (int i = 0; i < 100; ++i)
        hundred +=
            std::string(i ? "," : "") + R"({"Length":{"Value":1,"Unit":"s"},"IntensityTarget":{"Value":50}})";
    // The text is left open at the end, so that the same blocks can be closed as they are or take
    // one more step first.
    std::string full = R"({"PrimaryIntensityMetric":"percentOfFtp","Structure":[)";
    // Ten blocks are needed because a single block runs at most 100 times: 10 * 100 * 100 =
    // 100,000 steps.
    for (int i = 0; i < 10; ++i)
        full += std::string(i ? "," : "") +
                R"({"Type":"Repetition","Length":{"Value":100,"Unit":"Repetition"},"Steps":[)" + hundred +
                "]}";
    const Conversion atCap = convert(parsed(full + "]}"), 250);
    EXPECT_EQ(atCap.steps.size(), mostSteps);
    EXPECT_FALSE(atCap.cut);
    // One step more than the limit. The size stays the same as before and only the flag changes.
    const Conversion overCap =
        convert(parsed(full + R"(,{"Length":{"Value":1,"Unit":"s"},"IntensityTarget":{"Value":50}}]})"), 250);
    EXPECT_EQ(overCap.steps.size(), mostSteps);
    EXPECT_TRUE(overCap.cut);
}
