/*
 * Feeds JSON step lists to the step reader and checks either the exact problem message or the
 * steps that come out. stepsProblem() serves the failing lists; steps() serves lists that must
 * read and throws if they don't. The tests go from validation to the repeating of sets, the choice
 * and filling in of calls for each repetition, the default styles and labels, and the cap on the
 * number of steps. The lists are glued together from text fragments, so brackets and commas at the
 * joins matter.
 */
#include "RovanCore/Workouts/WorkoutFile.hpp"
#include "tests/RovanCore/Workouts/WorkoutFileCases.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace rovancore;
using rovantest::steps;
using rovantest::stepsProblem;
using Role = WorkoutStep::Role;
using Style = CoachCall::Style;

namespace {

// Power is a percentage of FTP in the file and a fraction in the step, so 100 here becomes a
// target of 1.0.
const std::string work = R"({"type": "work", "duration": 60, "power": 100})";
const std::string rest = R"({"type": "rest", "duration": 30, "power": 50})";

// A step list holding one work step with the given calls member.
std::string withCalls(std::string_view calls) {
    // The result is a complete list with both brackets. A case that wants the step further along
    // in a longer list must drop the first character.
    return R"([{"type": "work", "duration": 60, "power": 100, )" + std::string(calls) + "}]";
}

// Counts copies, not bytes: 40 copies of "é" are 40 characters but 80 bytes in UTF-8, which shows
// that the text limit is on characters.
std::string repeated(std::string_view text, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += text;
    return out;
}

} // namespace

TEST(WorkoutFileSteps, Failures) {
    // Message parts used in several rows are kept once here. Each row puts the place, such as
    // "step 1: ", in front.
    const std::string types = "warmup, work, rest, steady, cooldown, ramp, set";
    // The target in the message is rounded to two decimals, so 19.999 is refused yet shown as 20.
    // When both ends are out of range, "from" is the one reported.
    const std::string target = "% is out of range: use 20 to 300 (percent of FTP, so 95 not 0.95).";
    const std::string oneOf =
        "give either \"power\" (one target) or \"from\" and \"to\" (a ramp), as a percentage of FTP.";
    const std::string duration = "needs a \"duration\": seconds (90) or minutes and seconds (\"1:30\").";
    // The count of anchors is checked last. With "at" at -1 and "toGo" as text, the wrong type is
    // reported; with -1 and 3, the negative value; with 0 and 10, that there are two.
    const std::string exactlyOne =
        "give exactly one of \"at\" (seconds after the step starts), \"toGo\" (before it "
        "ends) or \"before\" (before it starts).";
    // The place in a message grows with the nesting: "step 2, step 1, call 1" is a call of the
    // first step inside a set that is the second step. Rows that read without a problem sit beside
    // the failing ones to mark the limits, such as targets of exactly 20 and 300. Some rows fix
    // which problem wins: a set inside a set is refused before its empty "steps" is looked at, and
    // a call in "lastCalls" without text is reported before the list itself is found to be out of
    // place.
    const struct {
        std::string list;
        std::string message;
    } cases[] = {
        {"[5]", "step 1 should be an object, { \"type\": … }."},
        {"[" + work + ", null]", "step 2 should be an object, { \"type\": … }."},
        {R"([{"duration": 60, "power": 100}])", "step 1: needs a \"type\": " + types + "."},
        {R"([{"type": "hard", "duration": 60, "power": 100}])",
         "step 1: unknown type \"hard\". Use " + types + "."},
        {R"([{"type": 3}])", "step 1: \"type\" should be text in quotes."},
        {R"([{"type": "ramp", "duration": 60, "power": 100}])",
         "step 1: \"ramp\" steps belong to the ramp test (\"test\": \"ramp\")."},
        {R"([{"type": "work", "power": 100}])", "step 1: " + duration},
        {R"([{"type": "work", "duration": 0, "power": 100}])", "step 1: " + duration},
        {R"([{"type": "work", "duration": "0:00", "power": 100}])", "step 1: " + duration},
        {R"([{"type": "work", "duration": -5, "power": 100}])", "step 1: " + duration},
        {R"([{"type": "work", "duration": "1:5", "power": 100}])", ""},
        {R"([{"type": "work", "duration": "4:00", "from": 60}])", "step 1: " + oneOf},
        {R"([{"type": "work", "duration": "4:00"}])", "step 1: " + oneOf},
        {R"([{"type": "work", "duration": "4:00", "power": 90, "to": 100}])", "step 1: " + oneOf},
        {R"([{"type": "work", "duration": "4:00", "power": 0.95}])", "step 1: a target of 0.95" + target},
        {R"([{"type": "work", "duration": "4:00", "power": 300.5}])", "step 1: a target of 300.5" + target},
        {R"([{"type": "work", "duration": "4:00", "from": 10, "to": 500}])",
         "step 1: a target of 10" + target},
        {R"([{"type": "work", "duration": "4:00", "from": 100, "to": 19.999}])",
         "step 1: a target of 20" + target},
        {R"([{"type": "work", "duration": "4:00", "power": "95"}])", "step 1: \"power\" should be a number."},
        {R"([{"type": "work", "duration": 60, "power": 100, "cue": "fast"}])",
         "step 1: unknown cue \"fast\". Use effort, sprint, climb, spin, steady."},
        {R"([{"type": "work", "duration": 60, "power": 100, "cadence": 20}])",
         "step 1: a cadence of 20 rpm is out of range (30 to 200)."},
        {R"([{"type": "work", "duration": 60, "power": 100, "cadence": 90.5}])",
         "step 1: \"cadence\" should be a whole number."},
        {R"([{"type": "work", "duration": 60, "power": 100, "heartZone": 6}])",
         "step 1: \"heartZone\" should be a heart-rate zone from 1 to 5."},
        {R"([{"type": "work", "duration": 60, "power": 100, "free": "yes"}])",
         "step 1: \"free\" should be true or false."},
        {R"([{"type": "work", "duration": 60, "power": 100, "watts": 250}])",
         "step 1: unknown field \"watts\"."},
        {withCalls(R"("firstCalls": [])"),
         "step 1: \"firstCalls\" and \"lastCalls\" belong to steps in a set."},
        {withCalls(R"("lastCalls": [{"at": 0}])"),
         "step 1, lastCalls 1: needs \"text\": the big words on screen."},
        {R"([{"type": "set", "repeat": 51, "steps": [)" + work + "]}]",
         "step 1: \"repeat\" should be from 1 to 50."},
        {R"([{"type": "set", "repeat": 0, "steps": [)" + work + "]}]",
         "step 1: \"repeat\" should be from 1 to 50."},
        {R"([{"type": "set", "steps": []}])", "step 1: a set needs \"steps\": what to ride each time round."},
        {R"([{"type": "set"}])", "step 1: a set needs \"steps\": what to ride each time round."},
        {"[" + work + R"(, {"type": "set", "steps": [{"type": "set", "steps": []}]}])",
         "step 2, step 1: a set can't hold another set."},
        {R"([{"type": "set", "steps": [)" + work + ", 7]}]",
         "step 1, step 2 should be an object, { \"type\": … }."},
        {"[" + work + R"(, {"type": "set", "steps": [)" + rest + "], \"between\": [" + work + "]}]",
         "step 2: a set needs at least one \"work\" step."},
        {R"([{"type": "set", "reps": 2, "steps": [)" + work + "]}]", "step 1: unknown field \"reps\"."},
        {"[" + work + "," + work + "," + withCalls(R"("calls": [{"at": 0, "text": "Go"}, 4])").substr(1),
         "step 3, call 2 should be an object, { \"at\": 0, \"text\": … }."},
        {withCalls(R"("calls": [{"at": -1, "toGo": 3, "text": "Go"}])"),
         "step 1, call 1: \"at\" can't be negative."},
        {withCalls(R"("calls": [{"at": 1, "toGo": -3, "text": "Go"}])"),
         "step 1, call 1: \"toGo\" can't be negative."},
        {withCalls(R"("calls": [{"at": -1, "toGo": "x", "text": "Go"}])"),
         "step 1, call 1: \"toGo\" should be seconds (90) or minutes and seconds (\"1:30\")."},
        {withCalls(R"("calls": [{"at": 0, "toGo": 10, "text": "Go"}])"), "step 1, call 1: " + exactlyOne},
        {withCalls(R"("calls": [{"text": "Go"}])"), "step 1, call 1: " + exactlyOne},
        {withCalls(R"("calls": [{"at": 0, "text": "Go", "style": "loud"}])"),
         "step 1, call 1: unknown style \"loud\". Use go, push, info, relax, done."},
        {withCalls(R"("calls": [{"at": 0, "text": "   "}])"),
         "step 1, call 1: needs \"text\": the big words on screen."},
        {withCalls(R"("calls": [{"at": 0, "text": ")" + repeated("a", 41) + R"("}])"),
         "step 1, call 1: \"text\" is 41 characters; keep it to about 22 (40 at most)."},
        {withCalls(R"("calls": [{"at": 0, "text": ")" + repeated("é", 40) + R"("}])"), ""},
        {withCalls(R"("calls": [{"at": 0, "text": "Go", "detail": ")" + repeated("d", 101) + R"("}])"),
         "step 1, call 1: \"detail\" is 101 characters; keep it to about 48 (100 at most)."},
        {withCalls(R"("calls": [{"at": 0, "text": "Go", "say": ")" + repeated("s", 241) + R"("}])"),
         "step 1, call 1: \"say\" is 241 characters; keep it to a sentence or two."},
        {"[" + work +
             R"(, {"type": "set", "steps": [{"type": "work", "duration": 60, "power": 100, "calls": [{"at": 0, "text": "Go", "colour": "red"}]}]}])",
         "step 2, step 1, call 1: unknown field \"colour\"."},
        {"[" + work +
             R"(, {"type": "set", "steps": [{"type": "work", "duration": 60, "power": 100, "lastCalls": [{"at": 0}]}]}])",
         "step 2, step 1, lastCalls 1: needs \"text\": the big words on screen."},
        {"[" + work + "," + work + "," + work + R"(, {"type": "set", "steps": [)" + work +
             R"(], "between": [{"type": "rest", "duration": 0, "power": 50}]}])",
         "step 4, between step 1: " + duration},
        {R"([{"type": "work", "duration": 60, "power": 20}, {"type": "work", "duration": 60, "power": 300}])",
         ""},
    };
    // The list is printed on failure because the rows have no names.
    for (const auto& c : cases)
        EXPECT_EQ(stepsProblem(c.list), c.message) << c.list;
}

TEST(WorkoutFileSteps, SetExpansion) {
    // Three rounds of two steps with the steady step in the two gaps make 3 * 2 + 2 = 8. The
    // single work step after the set is the ninth. Nothing from "between" follows the last round.
    const auto out =
        steps(R"([{"type": "set", "repeat": 3, "steps": [)" + work + "," + rest +
              R"(], "between": [{"type": "steady", "duration": 60, "power": 60}]}, )" + work + "]");
    const std::vector<Role> roles{Role::work,   Role::rest, Role::steady, Role::work, Role::rest,
                                  Role::steady, Role::work, Role::rest,   Role::work};
    // The loop indexes both lists, so a difference in length has to stop the test.
    ASSERT_EQ(out.size(), roles.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].role, roles[i]) << i;
        // The set number goes to the efforts of the set. Its rests and steady steps have none, and
        // neither does the last effort, index 8, which stands outside the set.
        EXPECT_EQ(out[i].set,
                  out[i].role == Role::work && i < 8 ? std::optional<std::int64_t>(1) : std::nullopt)
            << i;
        EXPECT_EQ(out[i].rep, std::nullopt); // numbering comes later
        EXPECT_EQ(out[i].calls, std::nullopt);
    }
    EXPECT_EQ(out[0].from, 1.0);
    // The file gave no label or cue for these steps, so they come from the role.
    EXPECT_EQ(out[1].label, "Easy");
    EXPECT_EQ(out[2].cue, WorkoutStep::Cue::steady);
    EXPECT_EQ(out[0].cue, WorkoutStep::Cue::effort);

    // Each set object takes the next set number.
    const auto two =
        steps(R"([{"type": "set", "steps": [)" + work + R"(]}, {"type": "set", "steps": [)" + work + "]}]");
    // With no "repeat" a set is ridden once, so the two efforts are at 0 and 1.
    EXPECT_EQ(two[0].set, 1);
    EXPECT_EQ(two[1].set, 2);
}

TEST(WorkoutFileSteps, CallsOfRepetitions) {
    // Joins a call's text, detail and spoken words with bars. A missing part leaves nothing
    // between them, as in "first 1/2||".
    const auto texts = [](const WorkoutStep& step) {
        std::vector<std::string> out;
        for (const ScriptLine& line : step.calls.value_or(std::vector<ScriptLine>{}))
            out.push_back(line.call.text + "|" + line.call.detail.value_or("") + "|" +
                          line.call.spoken.value_or(""));
        return out;
    };
    // The three lists sit on the same step, so the words that come out tell which was chosen:
    // "last" wins over "first", and "first" over the step's own. The chosen list replaces the
    // others and is not added to them.
    const std::string calls =
        R"("calls": [{"at": 5, "text": "own {rep}/{reps}"}],)"
        R"( "firstCalls": [{"at": 5, "text": "first {rep}/{reps}"}],)"
        R"( "lastCalls": [{"at": 5, "text": "last {rep}/{reps}", "detail": "{reps}{rep}", "say": "{rep}"}])";
    const std::string step = R"({"type": "work", "duration": 60, "power": 100, )" + calls + "}";
    const std::string gap = R"({"type": "rest", "duration": 60, "power": 50, )" + calls + "}";
    using Texts = std::vector<std::string>;

    // A single round is both first and last, and the last calls win. With both numbers at 1,
    // "{reps}{rep}" becomes "11".
    const auto one = steps(R"([{"type": "set", "repeat": 1, "steps": [)" + step + "]}]");
    EXPECT_EQ(texts(one[0]), Texts{"last 1/1|11|1"});

    // Two rounds have one gap between them. Its numbers are still those of the rounds, repetition
    // 1 of 2, so "{reps}{rep}" gives "21".
    const auto two =
        steps(R"([{"type": "set", "repeat": 2, "steps": [)" + step + R"(], "between": [)" + gap + "]}]");
    ASSERT_EQ(two.size(), 3u);
    EXPECT_EQ(texts(two[0]), Texts{"first 1/2||"});
    EXPECT_EQ(texts(two[1]), Texts{"last 1/2|21|1"}); // the gap is both the first and the last
    EXPECT_EQ(texts(two[2]), Texts{"last 2/2|22|2"});

    // A middle round, here the second of four, falls back on the step's own calls.
    const auto four = steps(R"([{"type": "set", "repeat": 4, "steps": [)" + step + "]}]");
    EXPECT_EQ(texts(four[1]), Texts{"own 2/4||"});
    EXPECT_EQ(texts(four[3]), Texts{"last 4/4|44|4"});

    // Outside a set the step counts as repetition 1 of 1, so the names in braces are filled in
    // there as well.
    const auto plain =
        steps(withCalls(R"("calls": [{"toGo": 10, "text": "{rep} of {reps}", "say": "{reps}{rep}"}])"));
    EXPECT_EQ(texts(plain[0]), Texts{"1 of 1||11"});

    // Braces that name neither number stay as they are; a filled number never forms another.
    const auto braces = steps(
        withCalls(R"("calls": [{"toGo": 10, "text": "{{rep}} {rep {reps {REP}", "detail": "{rep}s}{rep}}{", )"
                  R"("say": "{}{reps}}{{reps}{rep}"}])"));
    // In "{{rep}}" the inner name is replaced and the outer braces stay, giving "{1}". In
    // "{rep}s}" the 1 is followed by plain "s}", which is not read again. Names are matched by
    // case, so "{REP}" stays.
    EXPECT_EQ(texts(braces[0]), Texts{"{1} {rep {reps {REP}|1s}1}{|{}1}{11"});

    // An empty list is kept as an empty list and differs from no "calls" at all, which leaves the
    // member unset.
    const auto empty = steps(withCalls(R"("calls": [])"));
    ASSERT_TRUE(empty[0].calls);
    EXPECT_TRUE(empty[0].calls->empty());
}

TEST(WorkoutFileSteps, CallAnchorsStylesAndWords) {
    // The auto return type drops the reference, so the call is copied out before the temporary
    // list it lives in is gone.
    const auto line = [](std::string_view role, std::string_view call) {
        return steps("[{\"type\": \"" + std::string(role) + R"(", "duration": 60, "power": 100, "calls": [)" +
                     std::string(call) + "]}]")[0]
            .calls->at(0);
    };
    // A style given in the file wins. Otherwise a call before the step is info, even in front of
    // an effort or a rest. Within the step the role decides: efforts get push, or go at second 0
    // exactly; rests and cool-downs get relax; warm-ups and steady riding get info. "toGo" of 0 is
    // the end of the step and not its start, so it gives push.
    const struct {
        const char* role;
        const char* call;
        Style style;
    } styles[] = {
        {"work", R"({"at": 0, "text": "Go"})", Style::go},
        {"work", R"({"at": 5, "text": "Go"})", Style::push},
        {"work", R"({"toGo": 10, "text": "Go"})", Style::push},
        {"work", R"({"toGo": 0, "text": "Go"})", Style::push},
        {"work", R"({"before": 5, "text": "Go"})", Style::info},
        {"rest", R"({"before": 0, "text": "Go"})", Style::info},
        {"warmup", R"({"at": 0, "text": "Go"})", Style::info},
        {"steady", R"({"toGo": 3, "text": "Go"})", Style::info},
        {"rest", R"({"at": 0, "text": "Go"})", Style::relax},
        {"cooldown", R"({"at": 9, "text": "Go"})", Style::relax},
        {"work", R"({"at": 0, "text": "Go", "style": "done"})", Style::done},
    };
    for (const auto& c : styles)
        EXPECT_EQ(line(c.role, c.call).call.style, c.style) << c.role << " " << c.call;
    // Asked directly, because line() reads its list without allowing ramp steps. A ramp step gets
    // push even at second 0, where an effort would get go.
    EXPECT_EQ(WorkoutFile::defaultStyle(Role::ramp, ScriptLine::Anchor::start(0)), Style::push);

    // "1:30" is second 90, so the style is push and not go. The text loses its outer blanks, but
    // the detail keeps them.
    const ScriptLine go =
        line("work", R"({"at": "1:30", "text": "  Go!  ", "detail": " d ", "say": "Go now"})");
    EXPECT_EQ(go.anchor, ScriptLine::Anchor::start(90));
    EXPECT_EQ(go.call, CoachCall::push("Go!", " d ", "Go now"));
    // Trimming works on the ends alone, so the line feed in the middle stays.
    EXPECT_EQ(line("work", R"({"toGo": 10, "text": "a\nb "})").call.text, "a\nb");
    // Anchors may be fractions of a second.
    EXPECT_EQ(line("work", R"({"before": 2.5, "text": "x"})").anchor, ScriptLine::Anchor::ahead(2.5));
}

TEST(WorkoutFileSteps, LabelsAndRamps) {
    // The cue decides between the two names of a warm-up and makes no difference to a cool-down,
    // which keeps its name with the spin cue.
    const struct {
        Role role;
        WorkoutStep::Cue cue;
        const char* label;
    } labels[] = {{Role::warmup, WorkoutStep::Cue::spin, "Opener"},
                  {Role::warmup, WorkoutStep::Cue::steady, "Warm up"},
                  {Role::work, WorkoutStep::Cue::sprint, "Effort"},
                  {Role::rest, WorkoutStep::Cue::steady, "Easy"},
                  {Role::steady, WorkoutStep::Cue::steady, "Steady"},
                  {Role::cooldown, WorkoutStep::Cue::spin, "Cool down"},
                  {Role::ramp, WorkoutStep::Cue::steady, "Step 7"}};
    // Each row is given the number 7, but it appears in the ramp label alone.
    for (const auto& c : labels)
        EXPECT_EQ(WorkoutFile::defaultLabel(c.role, c.cue, 7), c.label);

    const std::string ramp = R"({"type": "ramp", "duration": 60, "power": 50})";
    // Three ramp steps and a set of three rounds of two make nine, with the set's ramps at 4, 6
    // and 8. The second ramp step has a label of its own but still uses up a number, so the third
    // is "Step 3".
    const auto out =
        steps("[" + ramp + R"(, {"type": "ramp", "duration": 60, "power": 56, "label": "Mine"}, )" + ramp +
                  R"(, {"type": "set", "repeat": 3, "steps": [)" + work + "," + ramp + "]}]",
              true);
    ASSERT_EQ(out.size(), 9u);
    EXPECT_EQ(out[0].label, "Step 1");
    EXPECT_EQ(out[1].label, "Mine");
    EXPECT_EQ(out[2].label, "Step 3");
    for (const std::size_t i : {4u, 6u, 8u})
        EXPECT_EQ(out[i].label, "Step 4") << i; // read once per template

    // The targets 40 and 70 become 0.4 and 0.7, and the spin cue turns the warm-up's label into
    // "Opener".
    const auto warm =
        steps(R"([{"type": "warmup", "duration": 60, "from": 40, "to": 70, "cue": "spin", "free": false}])");
    EXPECT_EQ(warm[0].label, "Opener");
    EXPECT_EQ(warm[0].from, 0.4);
    EXPECT_EQ(warm[0].to, 0.7);
    EXPECT_EQ(warm[0].free, false);
}

TEST(WorkoutFileSteps, ExpandedStepsAreCapped) {
    const std::string cap =
        "It has over 21600 steps once its sets are repeated; a workout can have up to 21600.";
    const std::string one = R"({"type": "work", "duration": 1, "power": 100})";
    std::string body = one;
    // Starts at 1 because the body already holds one step. It ends with 432, and 432 * 50 = 21600
    // is exactly the cap.
    for (int i = 1; i < 432; ++i)
        body += "," + one;
    // Left without its closing bracket, so a case can either close the list or add a step first.
    const std::string full = R"([{"type": "set", "repeat": 50, "steps": [)" + body + "]}";
    EXPECT_EQ(steps(full + "]").size(), 21'600u);
    // One step too many is refused whether it comes after the set or before it, so steps outside
    // sets count as well.
    EXPECT_EQ(stepsProblem(full + "," + one + "]"), cap);
    // Dropping the first character removes the set's own opening bracket, since the new list has
    // one already.
    EXPECT_EQ(stepsProblem("[" + one + "," + full.substr(1) + "]"), cap);

    // Here a single set passes the cap by itself: 1000 * 50 = 50000.
    std::string thousand = body;
    for (int i = 432; i < 1000; ++i)
        thousand += "," + one;
    EXPECT_EQ(stepsProblem(R"([{"type": "set", "repeat": 50, "steps": [)" + thousand + "]}]"), cap);
}

TEST(WorkoutFileSteps, Numbers) {
    // At most two decimals, with halves rounded away from zero: 0.125 gives "0.13" and -0.125
    // gives "-0.13". A small negative that rounds to zero loses its sign. Large values are written
    // out in full without an exponent, and a value that is no number gives "null".
    const struct {
        double x;
        const char* text;
    } cases[] = {{95, "95"},
                 {105.5, "105.5"},
                 {12.3456, "12.35"},
                 {0.95, "0.95"},
                 {0.125, "0.13"},
                 {-0.125, "-0.13"},
                 {-0.001, "0"},
                 {1e15, "1000000000000000"},
                 {1e20, "100000000000000000000"},
                 {999999999999999, "999999999999999"},
                 {std::nan(""), "null"}};
    for (const auto& c : cases)
        EXPECT_EQ(WorkoutFile::number(c.x), c.text) << c.x;
}
