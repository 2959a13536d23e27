// The plan file reader: one table of file texts and the exact message each gives (or none), in the
// order of the reader's steps; the minimal plan's defaults and a full plan read whole; the whole-plan
// rules on plans built in memory; and the key table against the reader.
#include "RovanCore/Plans/PlanFile.hpp"

#include "tests/Common/FileText.hpp"
#include "tests/Common/SourceDir.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace rovancore;

namespace {

using Origin = TrainingPlan::Origin;

// The kinds in the order the messages list them, spelled as a file spells them: "sweet-spot" reads
// and "sweetSpot" is refused. These strings must stand above the case table, because objects at
// namespace scope in one source file are made from top to bottom and the table joins them into its
// messages.
const std::string kinds = "recovery, endurance, tempo, sweet-spot, threshold, vo2, anaerobic, sprint, "
                          "cadence, climbing, mixed, test";
// The goals in message order, shared by the message for a missing goal and the one for an unknown
// goal.
const std::string goals = "ftp, base, climbing, sportive, comeback, race, maintain";
// Ends each unknown-field message. The guide it names is read by the last test of this file, so
// moving the guide means changing both.
const std::string unknownTail = ". Check its spelling against docs/agents/writing-plans.md.";

// The required keys with `extra` members after them (each ending in ", "), then "weeks".
std::string plan(const std::string& extra = "", const std::string& weeks = "") {
    // The result is a plan that reads, unless the arguments bring in a fault. Members put in
    // `extra` come after the goal and before the weeks. A key already written here can't be given
    // again, since a repeated key is refused as invalid JSON and would hide the fault under test.
    return R"({"format": "rovan-plan", "version": 1, "id": "p", "name": "P", "goal": "base", )" + extra +
           R"("weeks": [)" +
           (weeks.empty() ? R"({"phase": "Base", "load": 1, "sessions": [{"kind": "endurance"}]})" : weeks) +
           "]}";
}

// A plan of one week with these members (ending in ", ") before its sessions.
std::string week(const std::string& extra, const std::string& sessions = R"({"kind": "endurance"})") {
    // Phase and load are already given, so `extra` may hold only a note or a key the reader should
    // refuse. Cases about the phase or load write out the whole week through plan() instead.
    return plan("", R"({"phase": "Base", "load": 1, )" + extra + R"("sessions": [)" + sessions + "]}");
}

// A plan of one week of one session with these members.
std::string session(const std::string& members) {
    // The members carry no trailing comma, unlike those for plan() and week(), because nothing
    // follows them in the object. Faults are reported under "week 1, session 1".
    return week("", "{" + members + "}");
}

// The top-level members before "weeks" without one of them, with `members` in its place.
std::string top(const std::string& members) {
    // Supplies no required key except a sound list of weeks. A case can therefore stop at any step
    // before the weeks by leaving out or spoiling the key that step needs; one meant to read must
    // bring all of them, the goal included.
    return "{" + members + R"("weeks": [{"phase": "B", "load": 1, "sessions": [{"kind": "tempo"}]}]})";
}

// The joint goes between copies and not after the last, so a list made with ", " or "," stays
// valid JSON. Without a joint it makes plain runs, such as 17 opening brackets for a file nested
// too deeply.
std::string repeated(const std::string& text, std::size_t n, const std::string& joint = "") {
    std::string out;
    for (std::size_t i = 0; i < n; ++i)
        out += (i ? joint : "") + text;
    return out;
}

// The message decode gives, or "" when the plan reads.
std::string messageOf(const std::string& text) {
    // The view only points into the text, which must outlive the call. Only the reader's own
    // Problem is turned into a message; another exception would get out and fail the test, so a
    // fault can't pass through as some other error.
    try {
        (void)PlanFile::decode(
            voveravu::ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
            Origin::imported);
        return "";
    } catch (const PlanFile::Problem& problem) {
        return problem.message;
    }
}

// For files expected to read: a Problem isn't caught here, so it fails the calling test.
TrainingPlan decoded(const std::string& text, Origin origin = Origin::imported) {
    return PlanFile::decode(
        voveravu::ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), origin);
}

// A file and the whole message it must give, compared letter by letter. Changing the wording of a
// message in the reader means changing it here as well.
struct Case {
    std::string file;
    std::string message; // "" when the plan reads
};

// Each of these prefixes adds the next required key in the order the reader asks for them. A file
// built on one gets past the steps it covers and stops at the next: top(F) has a format and no
// version, so it gives "Needs "version": 1."
const std::string F = R"("format": "rovan-plan", )";
const std::string FV = F + R"("version": 1, )";
const std::string FVI = FV + R"("id": "p", )";
// Also used without top() for files whose list of weeks is itself missing, null, empty or not a
// list, since top() would add a good one.
const std::string FVIN = FVI + R"("name": "P", )";

// Where a file has two faults, the case fixes which is told first. Days of [6, 3.5] are told to
// put the lower number first, before the 3.5 is looked at, while [3.5, 6] is told to use whole
// numbers. A version of -1000000001.5 is out of range before it is a fraction. Limits are tried on
// both sides where it matters: a text of 1,048,576 bytes parses and is then refused for not being
// an object, and one byte more is refused for its size.
const std::vector<Case> cases{
    // Parsing, as this JSON parser has it: the line is 1 + the line feeds before the fault.
    {"{\"format\": \"rovan-plan\",\n\"version\": 1,\n\"id\" \"p\"}",
     "Not valid JSON (line 3): check for a missing comma, quote or bracket."},
    {"{\"format\" \"rovan-plan\"}", "Not valid JSON (line 1): check for a missing comma, quote or bracket."},
    {"", "Not valid JSON (line 1): check for a missing comma, quote or bracket."},
    {"{\r\n\"format\": \"rovan-plan\",\r\n",
     "Not valid JSON (line 3): check for a missing comma, quote or bracket."},
    // Stricter than a lenient parser: a repeated key, a byte-order mark, a number no double holds.
    {R"({"format": "rovan-plan", "format": "rovan-plan"})",
     "Not valid JSON (line 1): check for a missing comma, quote or bracket."},
    {"\xEF\xBB\xBF" + plan(), "Not valid JSON (line 1): check for a missing comma, quote or bracket."},
    {top(FV + R"("id": "p", "name": "P", "goal": "base", "order": 1e400, )"),
     "Not valid JSON (line 1): check for a missing comma, quote or bracket."},
    {"42", "Should be one JSON object, { … }, holding a plan."},
    {"\"rovan-plan\"", "Should be one JSON object, { … }, holding a plan."},
    {"[" + plan() + "]", "Should be one JSON object, { … }, holding a plan."},
    {repeated("[", 17) + repeated("]", 17), "Too deeply nested or too many values (line 1) for a plan file."},
    {"[" + repeated("0", 100'001, ",") + "]",
     "Too deeply nested or too many values (line 1) for a plan file."},
    {"\n[\"" + std::string(1'048'577, 'n') + "\"]",
     "A text is over the limit of 1048576 bytes (line 2) for a plan file."},
    {"[\"" + std::string(1'048'576, 'n') + "\"]", "Should be one JSON object, { … }, holding a plan."},

    // "format" and "version".
    {top(R"("version": 1, )"), "Not a Rovan plan: it needs \"format\": \"rovan-plan\"."},
    {top(R"("format": "rovan-workout", )"), "Not a Rovan plan: it needs \"format\": \"rovan-plan\"."},
    {top(R"("format": "Rovan-Plan", )"), "Not a Rovan plan: it needs \"format\": \"rovan-plan\"."},
    {top(R"("format": null, )"), "Not a Rovan plan: it needs \"format\": \"rovan-plan\"."},
    {top(R"("format": 1, )"), "\"format\" should be text in quotes."},
    {top(F), "Needs \"version\": 1."},
    {top(F + R"("version": "1", )"), "\"version\" should be a number."},
    {top(F + R"("version": true, )"), "\"version\" should be a number."},
    {top(F + R"("version": 1.5, )"), "\"version\" should be a whole number."},
    {top(F + R"("version": 1e10, )"), "\"version\" is out of range."},
    {top(F + R"("version": -1000000001.5, )"), "\"version\" is out of range."},
    {top(F + R"("version": 2, )"), "Written for a newer Rovan (version 2); this one reads version 1."},
    {top(F + R"("version": 2.0, )"), "Written for a newer Rovan (version 2); this one reads version 1."},
    {top(F + R"("version": 1000000000, )"),
     "Written for a newer Rovan (version 1000000000); this one reads version 1."},
    {top(F + R"("version": 0, )"), "Has \"version\": 0; the first version is 1."},
    {top(F + R"("version": -3, )"), "Has \"version\": -3; the first version is 1."},

    // "id".
    {top(FV), "Needs an \"id\", like \"my-build\"."},
    {top(FV + R"("id": null, )"), "Needs an \"id\", like \"my-build\"."},
    {top(FV + R"("id": 7, )"), "\"id\" should be text in quotes."},
    {top(FV + R"("id": "My-build", )"),
     "The id \"My-build\" won't do: use lowercase letters, digits and single hyphens, like \"my-build\"."},
    {top(FV + R"("id": "my--build", )"),
     "The id \"my--build\" won't do: use lowercase letters, digits and single hyphens, like \"my-build\"."},
    {top(FV + R"("id": "-build", )"),
     "The id \"-build\" won't do: use lowercase letters, digits and single hyphens, like \"my-build\"."},
    {top(FV + R"("id": "build-", )"),
     "The id \"build-\" won't do: use lowercase letters, digits and single hyphens, like \"my-build\"."},
    {top(FV + R"("id": "", )"),
     "The id \"\" won't do: use lowercase letters, digits and single hyphens, like \"my-build\"."},
    {top(FV + R"("id": "my build", )"),
     "The id \"my build\" won't do: use lowercase letters, digits and single hyphens, like \"my-build\"."},
    {top(FV + R"("id": ")" + std::string(61, 'a') + R"(", )"),
     "The id \"" + std::string(61, 'a') +
         "\" won't do: use lowercase letters, digits and single hyphens, like \"my-build\"."},

    // "name": trimmed of blanks and line breaks, then counted.
    {top(FVI), "Needs a \"name\", like \"My Build\"."},
    {top(FVI + R"("name": " \t\n\r ", )"), "Needs a \"name\", like \"My Build\"."},
    {top(FVI + R"("name": ")" + std::string(41, 'n') + R"(", )"), "The name is over 40 characters."},
    {top(FVI + R"("name": "\u00a0 )" + std::string(40, 'n') + R"( \n", "goal": "base", )"), ""},

    // "summary" as written, "note".
    {top(FVIN + R"("summary": ")" + std::string(120, 's') + R"(", "goal": "base", )"), ""},
    {top(FVIN + R"("summary": " )" + std::string(120, 's') + R"(", )"),
     "The summary is over 120 characters: keep it to one line."},
    {top(FVIN + R"("note": ")" + std::string(601, 'x') + R"(", )"), "The note is over 600 characters."},

    // "goal".
    {top(FVIN), "Needs a \"goal\": one of " + goals + "."},
    {top(FVIN + R"("goal": "Base", )"), "unknown goal \"Base\". Use one of: " + goals + "."},
    {top(FVIN + R"("goal": ["base"], )"), "\"goal\" should be text in quotes."},

    // "order", "hours", "days", "repeat".
    {plan(R"("order": 1.5, )"), "\"order\" should be a whole number."},
    {plan(R"("order": "1", )"), "\"order\" should be a number."},
    {plan(R"("order": -7, )"), ""},
    {plan(R"("hours": [10, 4], )"), "\"hours\" should give the lower number first."},
    {plan(R"("hours": [4], )"), "\"hours\" should be two numbers, the lower first, like [3, 6]."},
    {plan(R"("hours": [4, 6, 8], )"), "\"hours\" should be two numbers, the lower first, like [3, 6]."},
    {plan(R"("hours": 4, )"), "\"hours\" should be two numbers, the lower first, like [3, 6]."},
    {plan(R"("hours": [true, 4], )"), "\"hours\" should be two numbers, the lower first, like [3, 6]."},
    {plan(R"("hours": ["4", 6], )"), "\"hours\" should be two numbers, the lower first, like [3, 6]."},
    {plan(R"("hours": [4, 1e10], )"), "\"hours\" should be two numbers, the lower first, like [3, 6]."},
    {plan(R"("hours": [1e10, 4], )"), "\"hours\" should be two numbers, the lower first, like [3, 6]."},
    {plan(R"("hours": [0.5, 4], )"),
     "\"hours\" should be two numbers of hours a week, each from 1 to 30, like [4, 10]."},
    {plan(R"("hours": [4, 31], )"),
     "\"hours\" should be two numbers of hours a week, each from 1 to 30, like [4, 10]."},
    {plan(R"("hours": [1, 30], )"), ""},
    {plan(R"("hours": [4.5, 4.5], )"), ""},
    {plan(R"("days": [3.5, 6], )"),
     "\"days\" should be two whole numbers of days a week, each from 1 to 7, like [3, 6]."},
    {plan(R"("days": [0, 6], )"),
     "\"days\" should be two whole numbers of days a week, each from 1 to 7, like [3, 6]."},
    {plan(R"("days": [3, 8], )"),
     "\"days\" should be two whole numbers of days a week, each from 1 to 7, like [3, 6]."},
    {plan(R"("days": [6, 3.5], )"), "\"days\" should give the lower number first."},
    {plan(R"("days": [1, 7.0], )"), ""},
    {plan(R"("repeat": 1, )"), "\"repeat\" should be true or false."},
    {plan(R"("repeat": "true", )"), "\"repeat\" should be true or false."},

    // "weeks".
    {"{" + FVIN + R"("goal": "base"})", "Needs \"weeks\": a list of at least one week."},
    {"{" + FVIN + R"("goal": "base", "weeks": null})", "Needs \"weeks\": a list of at least one week."},
    {"{" + FVIN + R"("goal": "base", "weeks": []})", "Needs \"weeks\": a list of at least one week."},
    {"{" + FVIN + R"("goal": "base", "weeks": {}})", "\"weeks\" should be a list, [ … ]."},
    {plan("", repeated(R"({"phase": "B", "load": 1, "sessions": [{"kind": "tempo"}]})", 25, ", ")),
     "Has 25 weeks; a plan is at most 24."},
    {plan("", R"({"phase": "B", "load": 1, "sessions": [{"kind": "tempo"}]}, 1)"),
     "week 2: should be an object, { … }."},
    {plan("", "[]"), "week 1: should be an object, { … }."},

    // A week.
    {plan("", R"({"load": 1, "sessions": [{"kind": "tempo"}]})"),
     "week 1: needs a \"phase\", like \"Build\" or \"Recovery\"."},
    {plan("", R"({"phase": "  ", "load": 1, "sessions": [{"kind": "tempo"}]})"),
     "week 1: needs a \"phase\", like \"Build\" or \"Recovery\"."},
    {plan("", R"({"phase": ")" + std::string(25, 'b') + R"(", "load": 1, "sessions": [{"kind": "tempo"}]})"),
     "week 1: the phase is over 24 characters."},
    {plan("",
          R"({"phase": "  )" + std::string(24, 'b') + R"(  ", "load": 1, "sessions": [{"kind": "tempo"}]})"),
     ""},
    {plan("", R"({"phase": "B", "sessions": [{"kind": "tempo"}]})"),
     "week 1: needs a \"load\": the share of the rider's hours, like 0.9."},
    {plan("", R"({"phase": "B", "load": 0.29, "sessions": [{"kind": "tempo"}]})"),
     "week 1: \"load\" should be from 0.3 to 1.5 (1 is all the rider's hours)."},
    {plan("", R"({"phase": "B", "load": 1.51, "sessions": [{"kind": "tempo"}]})"),
     "week 1: \"load\" should be from 0.3 to 1.5 (1 is all the rider's hours)."},
    {plan("", R"({"phase": "B", "load": false, "sessions": [{"kind": "tempo"}]})"),
     "week 1: \"load\" should be a number."},
    {week(R"("note": ")" + std::string(301, 'x') + R"(", )"), "week 1: the note is over 300 characters."},
    {week(R"("note": ")" + std::string(300, 'x') + R"(", )"), ""},
    {plan("", R"({"phase": "B", "load": 1})"), "week 1: needs \"sessions\": a list of one to seven."},
    {plan("", R"({"phase": "B", "load": 1, "sessions": []})"),
     "week 1: needs \"sessions\": a list of one to seven."},
    {week("", repeated(R"({"kind": "tempo"})", 8, ", ")), "week 1: has 8 sessions; a week has at most 7."},
    {week("", repeated(R"({"kind": "tempo"})", 7, ", ")), ""},
    {week("", R"({"kind": "tempo"}, "tempo")"), "week 1: session 2 should be an object, { … }."},
    {week("", R"({"kind": "endurance", "long": true}, {"kind": "endurance", "long": true})"),
     "week 1: has more than one long ride."},
    {week("", R"({"kind": "test"}, {"kind": "endurance"}, {"kind": "test"})"),
     "week 1: has more than one test."},
    {week(R"("Note": "x", )"), "week 1: unknown field \"Note\"" + unknownTail},
    // The week's own faults come before its unknown keys; its sessions' faults too.
    {week(R"("Note": "x", )", R"({"kind": "tempo"}, {"kind": "tempo"}, {"kind": "test"}, {"kind": "test"})"),
     "week 1: has more than one test."},
    {week(R"("Note": "x", )", R"({"kind": "tempo", "share": 9})"),
     "week 1, session 1: \"share\" should be from 0.1 to 5 (1 is an even share)."},
    {plan("",
          R"({"phase": "B", "load": 1, "sessions": [{"kind": "tempo"}]}, )"
          R"({"phase": "B", "load": 1, "sessions": [{"kind": "tempo"}, {"kind": "tempo", "day": "mid"}]})"),
     "week 2, session 2: \"day\" should be \"first\" or \"last\"."},

    // A session.
    {session(R"("share": 2)"), "week 1, session 1: needs a \"kind\": one of " + kinds + "."},
    {session(R"("kind": "sweetSpot")"),
     "week 1, session 1: unknown kind \"sweetSpot\". Use one of: " + kinds + "."},
    {session(R"("kind": "Tempo")"), "week 1, session 1: unknown kind \"Tempo\". Use one of: " + kinds + "."},
    {session(R"("kind": "sweet-spot")"), ""},
    {session(R"("kind": "tempo", "share": 0.09)"),
     "week 1, session 1: \"share\" should be from 0.1 to 5 (1 is an even share)."},
    {session(R"("kind": "tempo", "share": 5.01)"),
     "week 1, session 1: \"share\" should be from 0.1 to 5 (1 is an even share)."},
    {session(R"("kind": "tempo", "share": 0.1)"), ""},
    {session(R"("kind": "tempo", "long": true)"),
     "week 1, session 1: only an endurance session can be the long ride."},
    {session(R"("kind": "endurance", "long": 1)"), "week 1, session 1: \"long\" should be true or false."},
    {session(R"("kind": "tempo", "long": false)"), ""},
    {session(R"("kind": "tempo", "minutes": [10, 60])"),
     "week 1, session 1: \"minutes\" should be two whole numbers of minutes, each from 15 to 360, like [45, "
     "90]."},
    {session(R"("kind": "tempo", "minutes": [45.5, 60])"),
     "week 1, session 1: \"minutes\" should be two whole numbers of minutes, each from 15 to 360, like [45, "
     "90]."},
    {session(R"("kind": "tempo", "minutes": [45, 361])"),
     "week 1, session 1: \"minutes\" should be two whole numbers of minutes, each from 15 to 360, like [45, "
     "90]."},
    {session(R"("kind": "tempo", "minutes": [90, 45])"),
     "week 1, session 1: \"minutes\" should give the lower number first."},
    {session(R"("kind": "tempo", "minutes": [45])"),
     "week 1, session 1: \"minutes\" should be two numbers, the lower first, like [3, 6]."},
    {session(R"("kind": "tempo", "minutes": [15, 360])"), ""},
    {session(R"("kind": "tempo", "workout": "SS-60")"),
     "week 1, session 1: \"workout\" should be a workout's id, like \"ss-60\"."},
    {session(R"("kind": "tempo", "workout": "")"),
     "week 1, session 1: \"workout\" should be a workout's id, like \"ss-60\"."},
    {session(R"("kind": "tempo", "workout": ")" + repeated("w", 100) + R"(")"), ""},
    {session(R"("kind": "test", "race": true)"), "week 1, session 1: a test can't be a race."},
    {session(R"("kind": "test", "race": false)"), ""},
    {session(R"("kind": "tempo", "race": "yes")"), "week 1, session 1: \"race\" should be true or false."},
    {session(R"("kind": "tempo", "day": "First")"),
     "week 1, session 1: \"day\" should be \"first\" or \"last\"."},
    {session(R"("kind": "tempo", "day": "last")"), ""},
    {session(R"("kind": "tempo", "note": ")" + std::string(201, 'x') + R"(")"),
     "week 1, session 1: the note is over 200 characters."},

    // Unknown keys: last in their object, the first in ascending text order named, null no excuse.
    {session(R"("kind": "tempo", "Note": "x")"), "week 1, session 1: unknown field \"Note\"" + unknownTail},
    {session(R"("kind": "tempo", "zone": 1, "Zone": 2, "note": "x")"),
     "week 1, session 1: unknown field \"Zone\"" + unknownTail},
    {session(R"("kind": "tempo", "long": true, "Note": "x")"),
     "week 1, session 1: only an endurance session can be the long ride."},
    {session(R"("kind": "tempo", "sets": null)"), "week 1, session 1: unknown field \"sets\"" + unknownTail},
    {plan(R"("weeks2": null, "author": "me", )"), "unknown field \"author\"" + unknownTail},
    // The plan's unknown key waits for its weeks.
    {plan(R"("author": "me", )",
          R"({"phase": "B", "load": 1, "sessions": [{"kind": "tempo", "long": true}]})"),
     "week 1, session 1: only an endurance session can be the long ride."},
    {plan(R"("summary": null, "note": null, "order": null, "hours": null, "days": null, "repeat": null, )"),
     ""},

    // The whole-plan rules run last.
    {plan(R"("repeat": true, )"),
     "A plan this long needs an FTP test (\"kind\": \"test\") in week 1 or 2 and then every 4 to 6 weeks."},
};

} // namespace

TEST(PlanFile, MessagesInStepOrder) {
    // The file is cut to 300 characters in the failure text because some cases are over a megabyte
    // long. A failed case doesn't stop the loop, so one run shows each message that has changed.
    for (const Case& c : cases)
        EXPECT_EQ(messageOf(c.file), c.message) << c.file.substr(0, 300);
}

// Only the required keys are given. An absent summary reads as empty text, while an absent note or
// order stays absent; hours become 3 to 12, days 3 to 6, and a session's share 1. The name and the
// phase lose the blanks and line breaks around them.
TEST(PlanFile, MinimalPlanTakesTheDefaults) {
    const std::string text =
        R"({"format": "rovan-plan", "version": 1, "id": "p", "name": " My Build ", "goal": "base",)"
        R"( "weeks": [{"phase": " Base\n", "load": 1, "sessions": [{"kind": "endurance"}]}]})";
    // The fields are written out even where they match the type's own defaults, so the expected
    // plan doesn't move if those defaults change.
    TrainingPlan expected;
    expected.id = "p";
    expected.name = "My Build";
    expected.summary = "";
    expected.note = std::nullopt;
    expected.goal = TrainingPlan::Goal::base;
    expected.order = std::nullopt;
    expected.hours = {3, 12};
    expected.days = {3, 6};
    expected.repeats = false;
    expected.weeks = {PlanWeek{"Base", 1, std::nullopt, {PlanSessionSpec{PlanKind::endurance, 1}}}};
    // The origin isn't in the file: it comes from the caller, so the same text must give plans
    // that differ in this field alone.
    expected.origin = Origin::library;
    EXPECT_EQ(decoded(text, Origin::library), expected);
    expected.origin = Origin::imported;
    EXPECT_EQ(decoded(text, Origin::imported), expected);
}

namespace {

// Every key of every object, each once.
const std::string fullPlan = R"({
  "format": "rovan-plan", "version": 1, "id": "ftp-9", "name": "Full", "summary": " One line ",
  "note": "Read me.", "goal": "sportive", "order": -2, "hours": [2.5, 4], "days": [2, 2], "repeat": false,
  "weeks": [
    {"phase": "Test", "load": 0.75, "note": "Easy.", "sessions": [
      {"kind": "test", "share": 0.5, "long": false, "minutes": [20, 30], "workout": "ramp-test", "race": false,
       "day": "first", "note": "Go."},
      {"kind": "endurance", "share": 2.5, "long": true, "minutes": [90, 90], "workout": null, "race": true,
       "day": "last", "note": null}
    ]}
  ]
})";

} // namespace

// The values differ from the defaults wherever the rules allow, so a key that was read and then
// dropped would show. The test sits in week 1 and the plan has one week, which lets it through the
// whole-plan rules as well.
TEST(PlanFile, EveryFieldReadsIntoThePlan) {
    TrainingPlan expected;
    expected.id = "ftp-9";
    expected.name = "Full";
    // The summary keeps its outer blanks, unlike the name and the phase.
    expected.summary = " One line ";
    expected.note = "Read me.";
    expected.goal = TrainingPlan::Goal::sportive;
    expected.order = -2;
    // Hours may be fractions. The days below have equal ends, which is allowed: the lower number
    // need only be no greater than the upper.
    expected.hours = {2.5, 4};
    expected.days = {2, 2};
    expected.repeats = false;
    // In the second session a null workout and a null note read as absent, just as if their keys
    // weren't there.
    expected.weeks = {
        PlanWeek{"Test",
                 0.75,
                 "Easy.",
                 {PlanSessionSpec{PlanKind::test, 0.5, false, ClosedRange<std::int64_t>{20, 30}, "ramp-test",
                                  false, PlanSessionSpec::Day::first, "Go."},
                  PlanSessionSpec{PlanKind::endurance, 2.5, true, ClosedRange<std::int64_t>{90, 90},
                                  std::nullopt, true, PlanSessionSpec::Day::last, std::nullopt}}}};
    expected.origin = Origin::imported;
    EXPECT_EQ(decoded(fullPlan), expected);
}

// The table offered to editors lists exactly the keys the reader takes: the full plan uses every
// key of the table in its object and reads, and every other key of any object is refused there.
TEST(PlanFile, KeyTableAgreesWithTheReader) {
    // A map from the kind of object (plan, week or session) to the set of keys it takes. A new key
    // in the reader has to be added to this table and to the full plan above, or the comparisons
    // below fail.
    const auto& table = PlanFile::fields();
    // Stops the test here if an object kind is added, because the checks below look only at these
    // three.
    ASSERT_EQ(table.size(), 3u);
    const JSONValue full = JSONValue::parse(fullPlan);
    // Collects the names into a set, so the order of keys in the file doesn't matter. Each name is
    // copied into a string of its own.
    const auto keysOf = [](const JSONValue& object) {
        std::set<std::string> out;
        for (const auto& member : object.members())
            out.insert(std::string(member.key()));
        return out;
    };
    // The first week and its first session are the ones that hold all the keys of their kind, so
    // they stand for it; the second session would do as well.
    const JSONValue& firstWeek = full.find("weeks")->elements()[0];
    EXPECT_EQ(keysOf(full), table.at("plan"));
    EXPECT_EQ(keysOf(firstWeek), table.at("week"));
    EXPECT_EQ(keysOf(firstWeek.find("sessions")->elements()[0]), table.at("session"));

    // Near misses to start with: wrong case, a trailing blank, a plural and a longer name. They
    // make sure that keys are matched exactly.
    std::set<std::string> every{"Note", "weeks ", "repeats", "long-ride"};
    // Adding the keys of all three objects tries each one where it doesn't belong: "phase" is good
    // in a week and must be refused in a plan and in a session.
    for (const auto& [object, keys] : table)
        every.insert(keys.begin(), keys.end());
    for (const std::string& key : every) {
        // Null keeps the value out of the question: the key has to be refused for its name alone,
        // even though null counts as absent for a known key.
        const std::string member = "\"" + key + "\": null";
        const std::string refused = "unknown field \"" + key + "\"" + unknownTail;
        // A key the object does take is passed over. It wouldn't be refused as unknown, and one
        // that the helper already writes, such as "weeks" here or "kind" in a session, would
        // appear twice and fail as invalid JSON.
        if (!table.at("plan").contains(key)) EXPECT_EQ(messageOf(plan(member + ", ")), refused);
        if (!table.at("week").contains(key)) EXPECT_EQ(messageOf(week(member + ", ")), "week 1: " + refused);
        if (!table.at("session").contains(key))
            EXPECT_EQ(messageOf(session(R"("kind": "tempo", )" + member)), "week 1, session 1: " + refused);
    }
}

namespace {

// A plan of these week loads, with one test session in each of `tests` (week numbers from 1).
TrainingPlan withLoads(const std::vector<double>& loads, const std::set<int>& tests = {},
                       bool repeats = false) {
    // Builds the plan straight in memory, past the reader's checks of single fields, so only the
    // whole-plan rules can object to it.
    TrainingPlan plan;
    plan.id = "p";
    plan.name = "P";
    plan.repeats = repeats;
    for (std::size_t i = 0; i < loads.size(); ++i) {
        PlanWeek week{"W", loads[i], std::nullopt, {PlanSessionSpec{PlanKind::endurance}}};
        // The set counts weeks from 1 and the loop from 0, so {1, 5} puts tests at positions 0 and
        // 4. A number past the last week adds nothing.
        if (tests.contains(static_cast<int>(i + 1))) week.sessions.push_back(PlanSessionSpec{PlanKind::test});
        plan.weeks.push_back(week);
    }
    return plan;
}

// The counterpart of messageOf() for a plan already built: runs the whole-plan rules alone and
// gives "" when they pass.
std::string checked(const TrainingPlan& plan) {
    try {
        PlanFile::check(plan);
        return "";
    } catch (const PlanFile::Problem& problem) {
        return problem.message;
    }
}

// Blocks of three hard weeks and an easy one.
std::vector<double> blocks(std::size_t weeks) {
    // Positions 3, 7, 11 become the easy weeks 4, 8, 12. Any four weeks in a row then include one
    // at 0.7, well under 85% of 1.0, so the rule on easier weeks stays quiet and the cases about
    // tests see only their own message. With a number of weeks divisible by four this also holds
    // when the plan goes round.
    std::vector<double> out;
    for (std::size_t i = 0; i < weeks; ++i)
        out.push_back(i % 4 == 3 ? 0.7 : 1.0);
    return out;
}

// Starts with a blank because it follows the weeks it speaks of, as in "Weeks 5 to 8".
const std::string allHard =
    " are all hard: make one week in every four easier (a load at most 85% of the hardest).";
const std::string needsTest =
    "A plan this long needs an FTP test (\"kind\": \"test\") in week 1 or 2 and then every 4 to 6 weeks.";

} // namespace

// Each run of four weeks needs one at no more than 85% of the hardest load: with 1.5 that is
// 1.275, so 1.276 fails. Three weeks that don't repeat have no such run and pass. In the repeating
// plan of eight weeks, weeks 7 and 8 join weeks 1 and 2 into a hard run, named 7 to 10.
TEST(PlanFile, WholePlanRules) {
    // Tests must lie 4 to 6 weeks apart: 6 to 13 is 7, too far, and 1 to 4 is 3, too near. After
    // the last test at most 6 weeks may remain, so week 5 of 12 leaves 7 and fails. When the plan
    // repeats, the gap runs over the end: from week 6 of 12 to week 2 is 12 - 6 + 2 = 8, too long,
    // while a single test in a plan of four weeks comes round after 4 and passes.
    const struct {
        TrainingPlan plan;
        std::string message;
    } rules[] = {
        // Easier weeks: 85 % of the hardest passes, with a hair of slack for decimal loads.
        {withLoads({1, 1, 1, 0.85, 1, 1, 1, 0.85}, {1, 5}), ""},
        {withLoads({1, 1, 1, 0.86, 1, 1, 1, 0.85}, {1, 5}), "Weeks 1 to 4" + allHard},
        {withLoads({1, 1, 1, 0.85, 1, 1, 1, 0.86}, {1, 5}), "Weeks 5 to 8" + allHard},
        {withLoads({1.5, 1.5, 1.5, 1.275}), ""},
        {withLoads({1.5, 1.5, 1.5, 1.276}), "Weeks 1 to 4" + allHard},
        {withLoads({1.5, 1.5, 1.5}), ""},
        // A repeating plan's windows wrap, and name weeks past the end.
        {withLoads({1, 1, 0.7, 1, 1, 0.7, 1, 1}, {1, 5}), ""},
        {withLoads({1, 1, 0.7, 1, 1, 0.7, 1, 1}, {1, 5}, true), "Weeks 7 to 10" + allHard},
        {withLoads({0.7, 1, 1, 1}, {}, false), ""},
        {withLoads({1, 1, 1, 0.7}, {1}, true), ""},
        // The easier weeks come first.
        {withLoads({1, 1, 1, 1, 1, 1, 1, 1}), "Weeks 1 to 4" + allHard},
        // No test: fine up to six weeks unless the plan repeats.
        {withLoads({1, 1, 1, 0.8, 1, 1}), ""},
        {withLoads({1, 1, 1, 0.8, 1, 1, 1}), needsTest},
        {withLoads({1, 1, 1}, {}, true), needsTest},
        {TrainingPlan{}, ""},
        // Test spacing.
        {withLoads(blocks(16), {2, 6, 13}), "The tests in weeks 6 and 13 should be 4 to 6 weeks apart."},
        {withLoads(blocks(12), {2, 6, 11}), ""},
        {withLoads(blocks(12), {1, 5}),
         "The last test, in week 5, is more than 6 weeks before the end: add another."},
        {withLoads(blocks(12), {1, 7}), ""},
        {withLoads(blocks(12), {1, 4, 8}), "The tests in weeks 1 and 4 should be 4 to 6 weeks apart."},
        {withLoads(blocks(12), {2, 9}), "The tests in weeks 2 and 9 should be 4 to 6 weeks apart."},
        {withLoads(blocks(6), {3}), "The first FTP test should be in week 1 or 2, not week 3."},
        {withLoads(blocks(8), {1, 5}, true), ""},
        {withLoads(blocks(8), {3, 7}, true), "The first FTP test should be in week 1 or 2, not week 3."},
        {withLoads(blocks(12), {2, 6}, true),
         "Going round again, the test in week 6 and the next in week 2 should be 4 to 6 weeks apart."},
        {withLoads(blocks(8), {2}, true),
         "Going round again, the test in week 2 and the next in week 2 should be 4 "
         "to 6 weeks apart."},
        {withLoads(blocks(4), {2}, true), ""},
    };
    for (const auto& rule : rules) {
        // The plans have no names of their own to tell them apart, so a failure prints the loads
        // and whether the plan repeats.
        std::string loads;
        for (const PlanWeek& week : rule.plan.weeks)
            loads += std::to_string(week.load) + " ";
        EXPECT_EQ(checked(rule.plan), rule.message) << loads << (rule.plan.repeats ? "repeating" : "");
    }

    // decode ends with the same rules.
    EXPECT_EQ(messageOf(plan(
                  "", repeated(R"({"phase": "B", "load": 1, "sessions": [{"kind": "tempo"}]})", 4, ", "))),
              "Weeks 1 to 4" + allHard);
}

// Equality looks at the message alone, and what() gives the same text, so code that catches the
// error as a standard exception shows the rider the same words.
TEST(PlanFile, ProblemsCompareByMessage) {
    EXPECT_EQ(PlanFile::Problem("a"), PlanFile::Problem("a"));
    EXPECT_FALSE(PlanFile::Problem("a") == PlanFile::Problem("b"));
    EXPECT_STREQ(PlanFile::Problem("week 1: x").what(), "week 1: x");
}

// The writing guide that every unknown-key message names: its example reads, and its tables name
// every key.
TEST(PlanFile, WritingGuideAgrees) {
    // Read from the source folder, so the test needs the checkout and not just the built program.
    const std::string guide = rovantest::fileText(std::filesystem::path(rovantest::sourceDir()) / "docs" /
                                                  "agents" / "writing-plans.md");
    // Takes the first JSON block in the guide; a block put ahead of it would become the one
    // checked. The fence and its line break are 8 characters, so the example starts at start + 8.
    const auto start = guide.find("```json\n");
    ASSERT_NE(start, std::string::npos);
    // The search begins after the opening fence, which would otherwise be found again as the
    // closing one.
    const auto end = guide.find("```", start + 8);
    ASSERT_NE(end, std::string::npos);
    // The example goes through the whole of decode, so it has to meet the whole-plan rules too and
    // not merely parse.
    EXPECT_EQ(messageOf(guide.substr(start + 8, end - start - 8)), "");
    // Each key must stand in backquotes as a complete table cell, with single blanks around it. A
    // mention in running text doesn't count, and a new key in the table of fields fails here until
    // the guide has a row for it.
    for (const auto& [object, keys] : PlanFile::fields())
        for (const std::string& key : keys)
            EXPECT_NE(guide.find("| `" + key + "` |"), std::string::npos) << key;
}
