/*
 * Feeds JSON text to WorkoutFile::decode and checks the workout that comes out, or the exact
 * message of the Problem it throws. Shared fragments make up the valid part of a file, so a case
 * spells out little beyond the members under test. Cases with two faults at once fix which one is
 * reported first. The last test compares the table of known keys with the keys the readers really
 * ask for, so the two can't drift apart.
 */
#include "RovanCore/Workouts/WorkoutFile.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace rovancore;
using Focus = Workout::Focus;

namespace {

WorkoutFile::Entry decode(std::string_view text, Workout::Origin origin = Workout::Origin::library) {
    return WorkoutFile::decode(voveravu::view(text), origin);
}

// Gives the message of a refused text and an empty string for an accepted one, so a case that
// wrongly decodes shows up as a mismatch.
std::string problem(std::string_view text) {
    try {
        decode(text);
    } catch (const WorkoutFile::Problem& problem) {
        return problem.message;
    }
    return {};
}

// Ends in a comma, so at least one member has to follow for the text to be valid JSON.
const std::string head = R"("format": "rovan-workout", "version": 1, "id": "hill-2", "name": "Hill", )";
const std::string oneStep = R"("steps": [{"type": "work", "duration": 60, "power": 100}])";

std::string file(std::string_view members) {
    return "{" + head + std::string(members) + "}";
}

} // namespace

// Focus and summary aren't given, so they are worked out from the steps: one effort of 60 s at
// 100% gives threshold and "1 effort of up to 1:00, to 100%". The note, the finish and the order
// have no derived value and stay nullopt.
TEST(WorkoutFile, SmallestFile) {
    const auto entry = decode(file(oneStep));
    const Workout& w = entry.workout;
    EXPECT_EQ(w.id(), "hill-2");
    EXPECT_EQ(w.name(), "Hill");
    EXPECT_EQ(w.focus(), Focus::threshold);
    EXPECT_EQ(w.summary(), "1 effort of up to 1:00, to 100%");
    EXPECT_EQ(w.origin(), Workout::Origin::library);
    EXPECT_EQ(w.finish(), std::nullopt);
    EXPECT_EQ(w.note(), std::nullopt);
    EXPECT_EQ(entry.order, std::nullopt);
    ASSERT_EQ(w.steps().size(), 1u);
    const WorkoutStep& s = w.steps()[0];
    EXPECT_EQ(s.set, 1);
    EXPECT_EQ(s.setCount, 1);
    EXPECT_EQ(s.rep, 1);
    EXPECT_EQ(s.repCount, 1);
    EXPECT_EQ(s.work, 1);
    EXPECT_EQ(s.label, "Effort");
    EXPECT_EQ(w.duration(), 60);
}

TEST(WorkoutFile, TopLevel) {
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"{" + head + oneStep + ", \"x\": }",
         "Not valid JSON (line 1): check for a missing comma, quote or bracket."},
        {"{\n\"format\": \"rovan-workout\",\r\n\"version\" 1}",
         "Not valid JSON (line 3): check for a missing comma, quote or bracket."},
        {"\xEF\xBB\xBF" + file(oneStep),
         "Not valid JSON (line 1): check for a missing comma, quote or bracket."},
        {R"({"format": "rovan-workout", "format": "rovan-workout"})",
         "Not valid JSON (line 1): check for a missing comma, quote or bracket."},
        {file(R"("order": 1e400, )" + oneStep),
         "Not valid JSON (line 1): check for a missing comma, quote or bracket."},
        {"[" + file(oneStep) + "]", "Should be one JSON object, { … }, holding a workout."},
        {"42", "Should be one JSON object, { … }, holding a workout."},
        {R"("text")", "Should be one JSON object, { … }, holding a workout."},
        {R"({"version": 1})", "Not a Rovan workout: it needs \"format\": \"rovan-workout\"."},
        {R"({"format": "rovan-plan"})", "Not a Rovan workout: it needs \"format\": \"rovan-workout\"."},
        {R"({"format": "rovan-workout"})", "Needs \"version\": 1."},
        {R"({"format": "rovan-workout", "version": 2})",
         "Written for a newer Rovan (version 2); this one reads version 1."},
        {R"({"format": "rovan-workout", "version": 0})", "Has \"version\": 0; the first version is 1."},
        {R"({"format": "rovan-workout", "version": "1"})", "\"version\" should be a number."},
        {R"({"format": "rovan-workout", "version": 1.5})", "\"version\" should be a whole number."},
        {R"({"format": "rovan-workout", "version": 1.0, "name": "A"})",
         "Needs an \"id\", like \"my-hill-repeats\"."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(problem(c.text), c.message) << c.text;

    const std::string idRule =
        "\" won't do: use lowercase letters, digits and single hyphens, like \"my-hill-repeats\".";
    // The last id has 61 characters, one over the limit. The empty id gets this message too, not
    // the one for a missing id.
    for (const char* id : {"My-Hill", "hill--repeats", "-hill", "hill-", "", "hill_2", "héll",
                           "a123456789b123456789c123456789d123456789e123456789f1234567890"})
        EXPECT_EQ(problem(R"({"format": "rovan-workout", "version": 1, "id": ")" + std::string(id) + "\"}"),
                  "The id \"" + std::string(id) + idRule)
            << id;
    // With 60 characters the id passes, and the complaint moves on to the missing name.
    EXPECT_EQ(
        problem(
            R"({"format": "rovan-workout", "version": 1, "id": "a123456789b123456789c123456789d123456789e123456789f123456789"})"),
        "Needs a \"name\", like \"My Hill Repeats\".");

    const std::string base = R"({"format": "rovan-workout", "version": 1, "id": "hill-2", )";
    const std::string focusWords =
        "recovery, endurance, tempo, sweet-spot, threshold, vo2, anaerobic, sprint, "
        "cadence, climbing, mixed, test";
    // Some rows carry "x": 1 as a second fault, to show that step, length and finish problems are
    // reported before unknown top-level fields. Unknown fields are listed in alphabetical order,
    // not file order. Lengths are shown in whole seconds: 21600.5 becomes 6:00:01, and 22000 is 6
    // hours plus 400 s, so 6:06:40.
    const struct {
        std::string members;
        std::string message;
    } rows[] = {
        {R"("name": " \n\t ")", "Needs a \"name\", like \"My Hill Repeats\"."},
        {R"("name": ")" + std::string(61, 'n') + "\"", "The name is over 60 characters."},
        {R"("name": "N", "test": "Ramp")", "\"test\" can only be \"ramp\" (the FTP ramp test)."},
        {R"("name": "N", "focus": "Sweet-spot")",
         "unknown focus \"Sweet-spot\". Use one of: " + focusWords + "."},
        {R"("name": "N", "focus": "x")", "unknown focus \"x\". Use one of: " + focusWords + "."},
        {R"("name": "N", "order": 1.5)", "\"order\" should be a whole number."},
        {R"("name": "N")", "Needs \"steps\": a list of at least one step."},
        {R"("name": "N", "steps": [])", "Needs \"steps\": a list of at least one step."},
        {R"("name": "N", "steps": {})", "\"steps\" should be a list, [ … ]."},
        {R"("name": "N", "steps": [{"type": "work", "duration": 21600.5, "power": 100}])",
         "It's 6:00:01 long; a workout can be up to six hours."},
        {R"("name": "N", "steps": [{"type": "work", "duration": 22000, "power": 100}], "x": 1)",
         "It's 6:06:40 long; a workout can be up to six hours."},
        // The clock shows nothing from 1,000,000,000 s up.
        {R"("name": "N", "steps": [{"type": "work", "duration": 999999999, "power": 100}])",
         "It's 277777:46:39 long; a workout can be up to six hours."},
        {R"("name": "N", "steps": [{"type": "work", "duration": 500000000, "power": 100},
                                   {"type": "work", "duration": 500000000, "power": 100}])",
         "It's more than six hours long; a workout can be up to six hours."},
        {R"("name": "N", "steps": [{"type": "set", "repeat": 50, "steps": [{"type": "work", "duration": 1e9,
                                   "power": 100}]}])",
         "It's more than six hours long; a workout can be up to six hours."},
        {R"("name": "N", "steps": [{"type": "work", "duration": 60, "power": 5}], "x": 1)",
         "step 1: a target of 5% is out of range: use 20 to 300 (percent of FTP, so 95 not 0.95)."},
        {R"("name": "N", )" + oneStep + R"(, "finish": {"text": "Done", "style": "go"}, "x": 1)",
         "finish: unknown field \"style\"."},
        {R"("name": "N", )" + oneStep + R"(, "finish": {"text": " "})",
         "finish: needs \"text\": the big words on screen."},
        {R"("name": "N", )" + oneStep + R"(, "finish": "Done")", "\"finish\" should be an object, { … }."},
        {R"("name": "N", )" + oneStep + R"(, "zeta": 1, "alpha": 2)", "unknown fields \"alpha\", \"zeta\"."},
        {R"("name": "N", "steps": [{"type": "ramp", "duration": 60, "power": 100}])",
         "step 1: \"ramp\" steps belong to the ramp test (\"test\": \"ramp\")."},
    };
    for (const auto& c : rows)
        EXPECT_EQ(problem(base + c.members + "}"), c.message) << c.members;
}

TEST(WorkoutFile, TopLevelValues) {
    // A name of 60 characters, one of them of several code points, with blanks around it.
    const std::string name = "e\u0301" + std::string(59, 'n');
    // Blanks around the name don't count towards its length, otherwise this one would be too long.
    // An empty summary is kept as given, not replaced by a generated one, and an empty note stays
    // distinct from no note.
    const auto entry = decode(R"({"format": "rovan-workout", "version": 1.0, "id": "hill-2", "name": " )" +
                                  name + R"(\n", "summary": "", "note": "", "order": -3, )" + oneStep + "}",
                              Workout::Origin::imported);
    EXPECT_EQ(entry.workout.name(), name);
    EXPECT_EQ(entry.workout.summary(), "");
    EXPECT_EQ(entry.workout.note(), "");
    EXPECT_EQ(entry.order, -3);
    EXPECT_EQ(entry.workout.origin(), Workout::Origin::imported);

    // "test": "ramp" wins over both the focus in the file and the origin passed in: tempo and
    // imported each become test.
    const auto ramp = decode(
        file(R"("test": "ramp", "focus": "tempo", "steps": [{"type": "ramp", "duration": 60, "power": 50}])"),
        Workout::Origin::imported);
    EXPECT_EQ(ramp.workout.focus(), Focus::test);
    EXPECT_EQ(ramp.workout.origin(), Workout::Origin::test);
    EXPECT_EQ(ramp.workout.summary(), "1 min of steady riding"); // no work steps
    EXPECT_EQ(ramp.workout.steps()[0].label, "Step 1");

    for (const char* word : {"sweetSpot", "sweet-spot"})
        EXPECT_EQ(decode(file(R"("focus": ")" + std::string(word) + "\", " + oneStep)).workout.focus(),
                  Focus::sweetSpot);
    // The six-hour limit is inclusive: 6 × 3600 = 21600 s still decodes.
    EXPECT_EQ(
        decode(file(R"("steps": [{"type": "work", "duration": 21600, "power": 100}])")).workout.duration(),
        21600);

    // The text is trimmed, and the style is done although a finish can't name one in the file.
    const auto finish = decode(file(oneStep + R"(, "finish": {"text": " Done ", "say": "Well done"})"));
    EXPECT_EQ(finish.workout.finish(), CoachCall::done("Done", std::nullopt, "Well done"));

    // The generated summary leaves the given focus alone.
    EXPECT_EQ(decode(file(R"("focus": "mixed", )" + oneStep)).workout.focus(), Focus::mixed);
}

// Each focus must be readable under the name the file uses and under its raw value; the two differ
// for sweetSpot. Matching is case-sensitive, and a near miss gives nullopt.
TEST(WorkoutFile, FocusNames) {
    for (const Focus::Case focus : Focus::allCases) {
        EXPECT_EQ(WorkoutFile::focusNamed(WorkoutFile::focusName(focus)), focus);
        EXPECT_EQ(WorkoutFile::focusNamed(Focus(focus).rawValue()), focus);
    }
    EXPECT_EQ(WorkoutFile::focusName(Focus::sweetSpot), "sweet-spot");
    EXPECT_EQ(WorkoutFile::focusNamed("Sweet-spot"), std::nullopt);
    EXPECT_EQ(WorkoutFile::focusNamed("VO2"), std::nullopt);
}

TEST(WorkoutFile, Limits) {
    std::string text = file(oneStep);
    // Pads with spaces in front of the closing brace to reach exactly the limit, so the text stays
    // valid and size alone decides. One more space below is enough for a refusal.
    text.insert(text.size() - 1, WorkoutFile::mostBytes - text.size(), ' ');
    ASSERT_EQ(text.size(), 1'048'576u);
    EXPECT_EQ(decode(text).workout.id(), "hill-2");
    text.insert(text.size() - 1, " ");
    EXPECT_EQ(problem(text), "Too big for a workout file: the limit is 1 MiB.");

    // Makes a file of the given depth: the step object is level 3 and the loop adds depth − 3
    // lists. For 16 that is 2 + 1 + 13.
    const auto nested = [](int depth) {
        // The top object and the steps list are two levels; the step's unknown member holds the rest.
        std::string inner = "0";
        for (int i = 3; i < depth; ++i)
            inner = "[" + inner + "]";
        return file(R"("steps": [{"type": "work", "duration": 60, "power": 100, "x": )" + inner + "}]");
    };
    // At 16 levels only the unknown field is left to complain about, which proves the depth was
    // accepted. One level more is refused before that field is looked at.
    EXPECT_EQ(problem(nested(16)), "step 1: unknown field \"x\".");
    EXPECT_EQ(problem(nested(17)), "Too deeply nested or too many values (line 1) for a workout file.");

    std::string many = file(R"("x": [)");
    // Takes off the closing brace that file() added, so the list can be filled and closed by hand.
    many.pop_back();
    // 200,000 values of about two bytes come to some 400 KB, well under 1 MiB, so the number of
    // values causes the refusal and not the size.
    for (int i = 0; i < 200'000; ++i)
        many += i == 0 ? "0" : ",0";
    many += "], " + oneStep + "}";
    EXPECT_EQ(problem(many), "Too deeply nested or too many values (line 1) for a workout file.");
}

TEST(WorkoutFile, KnownKeysAreTheKeysAsked) {
    const auto& fields = WorkoutFile::fields();
    ASSERT_EQ(fields.size(), 5u);
    // An object of one kind holding every known key (null where the reader allows it) and "zz":
    // only "zz" is refused, so the reader asks for every known key.
    const auto with = [&](std::string_view kind, std::map<std::string, std::string> given) {
        std::string out = "{";
        // A null counts as an absent member, so optional keys can all be null at once, even "from"
        // and "to" beside "power". Keys the reader requires need a real value in given, or their
        // own message would come first.
        for (const std::string& key : fields.at(std::string(kind)))
            out += "\"" + key + "\": " + (given.contains(key) ? given[key] : "null") + ", ";
        return out + "\"zz\": 1}";
    };
    const std::string step = with("step", {{"type", "\"work\""}, {"duration", "60"}, {"power", "100"}});
    const std::string call = with("call", {{"at", "0"}, {"text", "\"Go\""}});
    const std::string set = with("set", {{"type", "\"set\""}, {"steps", "[" + step + "]"}});
    const std::string finish = with("finish", {{"text", "\"Done\""}});
    const std::string stepWithCall =
        R"([{"type": "work", "duration": 60, "power": 100, "calls": [)" + call + "]}]";
    const auto workout = [&](std::string steps, std::string finishCall) {
        return with("workout", {{"format", "\"rovan-workout\""},
                                {"version", "1"},
                                {"id", "\"a\""},
                                {"name", "\"A\""},
                                {"steps", steps},
                                {"finish", finishCall}});
    };
    const std::string plain = R"([{"type": "work", "duration": 60, "power": 100}])";
    // A known key the reader forgot to ask for would be named beside "zz" and change the message.
    // The workout around a nested object has a "zz" of its own, so these lines also show that the
    // inner object is refused first.
    EXPECT_EQ(problem(workout(plain, "null")), "unknown field \"zz\".");
    EXPECT_EQ(problem(workout("[" + step + "]", "null")), "step 1: unknown field \"zz\".");
    EXPECT_EQ(problem(workout("[" + set + "]", "null")), "step 1, step 1: unknown field \"zz\".");
    EXPECT_EQ(problem(workout(stepWithCall, "null")), "step 1, call 1: unknown field \"zz\".");
    EXPECT_EQ(problem(workout(plain, finish)), "finish: unknown field \"zz\".");

    // And the readers ask for nothing else.
    const auto asked = [](const WorkoutFile::Fields& f) {
        return std::set<std::string>(f.used().begin(), f.used().end());
    };
    const JSONValue stepValue = JSONValue::parse(step);
    WorkoutFile::Fields stepFields(stepValue, "");
    // The reader runs directly on one object, so used() holds just the keys it asked for. A key
    // asked for but absent from fields() would slip past the checks above, as they only try keys
    // from the table.
    WorkoutFile::StepReader{}.stepTemplate(stepFields, true);
    EXPECT_EQ(asked(stepFields), fields.at("step"));
    const JSONValue finishValue = JSONValue::parse(finish);
    WorkoutFile::Fields finishFields(finishValue, "");
    WorkoutFile::callWords(finishFields, CoachCall::Style::done);
    EXPECT_EQ(asked(finishFields), fields.at("finish"));
}
