/*
 * Checks the text WorkoutFile::encode writes, and that decode brings the same workout back from
 * it. Hand-built steps are compared with exact output, where values the reader can fill in by
 * itself are left out. The last test makes random files from a fixed seed, decodes, encodes and
 * decodes them again, and compares the two workouts within the rounding of the writer. Python then
 * reads the written files as an independent check of the JSON.
 */
#include "RovanCore/Support/SeededRNG.hpp"
#include "RovanCore/Workouts/WorkoutFile.hpp"
#include "RovanJSON/JSONEmit.hpp"
#include "tests/Common/FileText.hpp"
#include "tests/Common/PythonJSON.hpp"
#include "tests/Common/SourceDir.hpp"
#include "tests/Common/TestBytes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace rovancore;
using Role = WorkoutStep::Role;
using Cue = WorkoutStep::Cue;

namespace {

using rovantest::text;

// Targets are fractions of FTP, so 1.05 is written as 105. A negative to means a single target,
// and an infinite one is kept as it is. An empty label becomes the default one, which the writer
// leaves out, so it is absent from the expected texts.
WorkoutStep step(Role role, double seconds, double from, double to = -1, std::string label = "") {
    WorkoutStep s;
    s.role = role;
    s.seconds = seconds;
    s.from = from;
    s.to = to < 0 ? from : to;
    s.cue = role == Role::work ? Cue::effort : Cue::steady;
    s.label = label.empty() ? WorkoutFile::defaultLabel(role, s.cue, 1) : label;
    return s;
}

Workout writerWorkout(std::vector<WorkoutStep> steps, std::optional<CoachCall> finish = std::nullopt,
                      Workout::Origin origin = Workout::Origin::library) {
    return Workout("w", "W", Workout::Focus::tempo, "", Workout::numbered(std::move(steps)), origin,
                   std::nullopt, std::move(finish));
}

// The lines between "steps": [ and its closing bracket.
std::string stepsText(const Workout& w) {
    const std::string all = text(WorkoutFile::encode(w));
    // 11 is the length of the searched text itself, newline included, so the result starts at the
    // indent of the first step.
    const std::size_t from = all.find("\"steps\": [\n") + 11;
    // Only the bracket of the steps list is indented by two spaces; those of calls and nested
    // steps are deeper and don't match.
    const std::size_t to = all.rfind("\n  ]");
    return all.substr(from, to - from);
}

WorkoutFile::Entry decode(voveravu::ByteView bytes, Workout::Origin origin = Workout::Origin::library) {
    return WorkoutFile::decode(bytes, origin);
}

} // namespace

TEST(WorkoutFileWriter, Example) {
    WorkoutStep effort = step(Role::work, 240, 1.05);
    effort.set = 1;
    WorkoutStep last = effort;
    last.calls = std::vector{ScriptLine::toGo(30, CoachCall::push("Hold it"))};
    WorkoutStep between = step(Role::rest, 120, 0.55);
    const Workout w("my-hill-repeats", "My Hill Repeats", Workout::Focus::threshold, "",
                    Workout::numbered({step(Role::warmup, 600, 0.5, 0.75), effort, between, last, between}),
                    Workout::Origin::built, std::nullopt, CoachCall::done("Done"));
    const std::string golden =
        rovantest::fileText(rovantest::sourceDir() + "/tests/RovanCore/Workouts/my-hill-repeats.json");
    // The golden file is compared byte for byte, so a change in spacing or member order fails here
    // too, and the file has to change along with the writer.
    EXPECT_EQ(text(WorkoutFile::encode(w)), golden);
    const Workout back = decode(WorkoutFile::encode(w)).workout;
    EXPECT_EQ(back.steps(), w.steps());
    EXPECT_EQ(back.finish(), w.finish());
}

TEST(WorkoutFileWriter, Steps) {
    // "Opener" is the default label of a warmup with a spin cue, so the writer omits it. "Warm up"
    // isn't the default for that cue and has to be written.
    WorkoutStep opener = step(Role::warmup, 300, 0.5, -1, "Opener");
    opener.cue = Cue::spin;
    WorkoutStep warm = opener;
    warm.label = "Warm up";
    WorkoutStep go = step(Role::work, 60, 1.0);
    // Styles the reader assumes are omitted: go at 0, push later on and push near the end. Go
    // ahead of a step isn't assumed and is written. The call at 90 s lies past the end of this 60
    // s step and is written all the same.
    go.calls = std::vector{
        ScriptLine::at(0, CoachCall::go("Go")), ScriptLine::at(90, CoachCall::push("Push")),
        ScriptLine::toGo(45, CoachCall::push("Hold")), ScriptLine::ahead(5, CoachCall::go("Soon"))};
    // An empty list of calls differs from no list at all: it is written as "calls": [], while
    // nullopt writes nothing.
    WorkoutStep empty = step(Role::rest, 45, 0.4);
    empty.calls = std::vector<ScriptLine>{};
    // The quote, the newline and the escape character have to be escaped in JSON; the slash, DEL
    // and é go out unchanged. 90.5 s isn't a whole number of seconds, so the duration is a bare
    // number and not a clock time.
    WorkoutStep full = step(Role::steady, 90.5, 0.6, 0.7, "Tempo \"A\"\n/\x7F é\x1b");
    full.cue = Cue::climb;
    full.cadence = 60;
    full.heartZone = 2;
    full.free = false;
    // JSON has no NaN or infinity, so both become null. The lone byte 0xFF isn't valid UTF-8 and
    // is replaced by U+FFFD, which keeps the output readable as text.
    WorkoutStep broken =
        step(Role::rest, std::nan(""), 1.055, std::numeric_limits<double>::infinity(), "\xFF");
    // A duration this long is written as plain digits, without a clock or an exponent. The target
    // is rounded to two decimals of a percent: 12.3456 becomes 12.35.
    WorkoutStep huge = step(Role::work, 1e15, 0.123456);
    // One case uses this step twice. In first place "Step 1" is the default label and is left out;
    // in second place it isn't, so it has to be written or the label would be lost.
    WorkoutStep ramp = step(Role::ramp, 60, 0.5, -1, "Step 1");
    const struct {
        std::vector<WorkoutStep> steps;
        const char* expected;
    } cases[] = {
        {{step(Role::work, 30, 1.0)}, R"(    { "type": "work", "duration": "0:30", "power": 100 })"},
        {{step(Role::work, 3600, 0.95)}, R"(    { "type": "work", "duration": "1:00:00", "power": 95 })"},
        {{step(Role::cooldown, 5400, 0.5, 0.75)},
         R"(    { "type": "cooldown", "duration": "1:30:00", "from": 50, "to": 75 })"},
        {{opener}, R"(    { "type": "warmup", "duration": "5:00", "power": 50, "cue": "spin" })"},
        {{warm},
         R"(    { "type": "warmup", "duration": "5:00", "power": 50, "cue": "spin", "label": "Warm up" })"},
        {{empty}, R"(    { "type": "rest", "duration": "0:45", "power": 40, "calls": [] })"},
        {{full},
         "    { \"type\": \"steady\", \"duration\": 90.5, \"from\": 60, \"to\": 70, \"cue\": \"climb\", "
         "\"cadence\": 60, "
         "\"heartZone\": 2, \"label\": \"Tempo \\\"A\\\"\\n/\x7F é\\u001b\", \"free\": false }"},
        {{broken},
         "    { \"type\": \"rest\", \"duration\": null, \"from\": 105.5, \"to\": null, \"label\": "
         "\"\xEF\xBF\xBD\" }"},
        {{huge}, R"(    { "type": "work", "duration": 1000000000000000, "power": 12.35 })"},
        {{ramp, ramp},
         "    { \"type\": \"ramp\", \"duration\": \"1:00\", \"power\": 50 },\n"
         "    { \"type\": \"ramp\", \"duration\": \"1:00\", \"power\": 50, \"label\": \"Step 1\" }"},
        {{go},
         "    {\n"
         "      \"type\": \"work\", \"duration\": \"1:00\", \"power\": 100,\n"
         "      \"calls\": [\n"
         "        { \"at\": 0, \"text\": \"Go\" },\n"
         "        { \"at\": \"1:30\", \"text\": \"Push\" },\n"
         "        { \"toGo\": 45, \"text\": \"Hold\" },\n"
         "        { \"before\": 5, \"style\": \"go\", \"text\": \"Soon\" }\n"
         "      ]\n"
         "    }"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stepsText(writerWorkout(c.steps)), c.expected);

    // A push call at the start is written with its style.
    WorkoutStep push = go;
    // At 0 the style left out is go, as the table above shows, so a push there would come back as
    // go if its style were missing.
    push.calls = std::vector{ScriptLine::at(0, CoachCall::push("Go", "now", "Go now"))};
    EXPECT_NE(stepsText(writerWorkout({push}))
                  .find(R"({ "at": 0, "style": "push", "text": "Go", "detail": "now", "say": "Go now" })"),
              std::string::npos);
}

TEST(WorkoutFileWriter, Blocks) {
    // A set of three over work and rest: one set object of work, rest, work, rest, work, then the last rest.
    const auto set = decode(voveravu::view(
        R"({"format": "rovan-workout", "version": 1, "id": "s", "name": "S", "steps": [{"type": "set", "repeat": 3, )"
        R"("steps": [{"type": "work", "duration": 60, "power": 100}, {"type": "rest", "duration": 60, "power": 50}]}]})"));
    const std::string work = R"({ "type": "work", "duration": "1:00", "power": 100 })";
    const std::string rest = R"({ "type": "rest", "duration": "1:00", "power": 50 })";
    // Decoding unrolls the set into 3 × 2 = 6 steps and the writer works from those, so the
    // repetitions appear one by one instead of as "repeat": 3.
    EXPECT_EQ(stepsText(set.workout), "    {\n      \"type\": \"set\",\n      \"steps\": [\n        " + work +
                                          ",\n        " + rest + ",\n        " + work + ",\n        " + rest +
                                          ",\n        " + work + "\n      ]\n    },\n    " + rest);
    // The text differs from the source, yet it must give equal steps, including their set and
    // repetition numbers.
    EXPECT_EQ(decode(WorkoutFile::encode(set.workout)).workout.steps(), set.workout.steps());

    // A set of one work step is written as a plain step.
    EXPECT_EQ(stepsText(writerWorkout({step(Role::work, 60, 1.0)})), "    " + work);

    // Header: a test, the summary, an empty note, the order and a finish without its style.
    Workout test("ramp-test", "Ramp", Workout::Focus::test, "Up", {step(Role::ramp, 60, 0.5)},
                 Workout::Origin::test, "", CoachCall::go("Done", "now"));
    EXPECT_EQ(text(WorkoutFile::encode(test, 7)),
              "{\n  \"format\": \"rovan-workout\",\n  \"version\": 1,\n"
              "  \"id\": \"ramp-test\",\n  \"name\": \"Ramp\",\n  \"test\": \"ramp\",\n"
              "  \"summary\": \"Up\",\n  \"note\": \"\",\n  \"order\": 7,\n"
              "  \"steps\": [\n    { \"type\": \"ramp\", \"duration\": \"1:00\", \"power\": 50 }\n"
              "  ],\n  \"finish\": { \"text\": \"Done\", \"detail\": \"now\" }\n}\n");
    // Reading as imported shows that "test": "ramp" decides the origin. The finish went in with
    // the go style and comes back as done, since no style is written for a finish.
    const auto back = decode(WorkoutFile::encode(test, 7), Workout::Origin::imported);
    EXPECT_EQ(back.order, 7);
    EXPECT_EQ(back.workout.origin(), Workout::Origin::test);
    EXPECT_EQ(back.workout.finish(), CoachCall::done("Done", "now"));
}

// encode doesn't validate: it writes what it is given, and the complaint comes on reading. NaN
// goes out as null, which the reader treats as a missing duration or target. A duration of 0 gets
// the same message as a missing one.
TEST(WorkoutFileWriter, WritesWhatTheReaderRefuses) {
    WorkoutStep longCall = step(Role::work, 60, 1.0);
    longCall.calls = std::vector{ScriptLine::at(0, CoachCall::go(std::string(41, 'x')))};
    const struct {
        std::vector<WorkoutStep> steps;
        Workout::Origin origin;
        const char* problem;
    } cases[] = {
        {{step(Role::work, 60, 0.1)},
         Workout::Origin::library,
         "step 1: a target of 10% is out of range: use 20 to 300 (percent of FTP, so 95 not 0.95)."},
        {{step(Role::ramp, 60, 0.5)},
         Workout::Origin::library,
         "step 1: \"ramp\" steps belong to the ramp test (\"test\": \"ramp\")."},
        {{longCall},
         Workout::Origin::library,
         "step 1, call 1: \"text\" is 41 characters; keep it to about 22 (40 at most)."},
        {{step(Role::work, 0, 1.0)},
         Workout::Origin::library,
         "step 1: needs a \"duration\": seconds (90) or minutes and seconds (\"1:30\")."},
        {{step(Role::work, std::nan(""), 1.0)},
         Workout::Origin::library,
         "step 1: needs a \"duration\": seconds (90) or minutes and seconds (\"1:30\")."},
        {{step(Role::work, 60, std::nan(""))},
         Workout::Origin::library,
         "step 1: give either \"power\" (one target) or \"from\" and \"to\" (a ramp), as a percentage of "
         "FTP."},
        {{step(Role::work, 21601, 1.0)},
         Workout::Origin::library,
         "It's 6:00:01 long; a workout can be up to six hours."},
    };
    for (const auto& c : cases) {
        const auto bytes = WorkoutFile::encode(writerWorkout(c.steps, std::nullopt, c.origin));
        try {
            decode(bytes);
            // Records the failure without throwing, so the remaining rows still run.
            ADD_FAILURE() << text(bytes);
        } catch (const WorkoutFile::Problem& problem) {
            EXPECT_EQ(problem.message, c.problem);
        }
    }
}

namespace {

// A random valid workout file, as a JSON value.
class FileMaker {
public:
    // A fixed seed makes a failing file repeatable as long as the draws keep their order; adding
    // or moving one changes what follows it.
    explicit FileMaker(std::uint64_t seed) : rng_(seed) {}

    JSONValue file(int n) {
        // Decided before the steps are made, because stepObject reads ramp_: ramp steps are valid
        // only in a file with "test": "ramp".
        ramp_ = rng_.index(6) == 0;
        std::vector<std::pair<std::string, JSONValue>> m{{"format", "rovan-workout"},
                                                         {"version", 1},
                                                         {"id", "w-" + std::to_string(n)},
                                                         {"name", words() + " \u00e9"}};
        if (ramp_) m.emplace_back("test", "ramp");
        if (rng_.index(2) == 0) {
            static const char* focuses[] = {"recovery",  "endurance", "tempo",     "sweet-spot", "sweetSpot",
                                            "threshold", "vo2",       "anaerobic", "sprint",     "cadence",
                                            "climbing",  "mixed",     "test"};
            // The bound must match the length of the list, which has both spellings of sweet-spot
            // and so 13 entries.
            m.emplace_back("focus", focuses[rng_.index(13)]);
        }
        if (rng_.index(2) == 0) m.emplace_back("summary", rng_.index(4) == 0 ? std::string() : words());
        if (rng_.index(3) == 0) m.emplace_back("note", words() + "\n\"quoted\"");
        if (rng_.index(3) == 0) m.emplace_back("order", rng_.inClosedRange(-5, 50));
        std::vector<JSONValue> steps;
        const auto count = rng_.inClosedRange(1, 6);
        for (std::int64_t i = 0; i < count; ++i)
            steps.push_back(rng_.index(3) == 0 ? set() : stepObject(false, false));
        m.emplace_back("steps", JSONValue::makeArray(std::move(steps)));
        if (rng_.index(2) == 0) m.emplace_back("finish", callObject(false));
        return JSONValue::makeObject(std::move(m));
    }

private:
    std::string words() {
        static const char* pool[] = {"Hill", "Tempo", "Go", "{rep}", "{reps}",
                                     "of",   "ünder", "\t", "\\",    "/"};
        // The fixed first word keeps the result from being blank, which a name or a text must not
        // be.
        std::string out = "Ride";
        for (auto i = rng_.inClosedRange(0, 3); i > 0; --i)
            out += std::string(" ") + pool[rng_.index(10)];
        return out;
    }

    // Seconds as a bare number (three decimals at most) or as "m:ss".
    JSONValue time(double most) {
        if (rng_.index(2) == 0) {
            const auto s = rng_.inClosedRange(0, static_cast<std::int64_t>(most));
            // Minutes, then tens and units of the seconds, which gives the leading zero: 65
            // becomes "1:05". s % 10 serves for the units because 60 is a multiple of 10.
            return JSONValue(std::to_string(s / 60) + ":" + std::to_string(s % 60 / 10) +
                             std::to_string(s % 10));
        }
        return JSONValue(std::round(rng_.uniform(0, most) * 1000) / 1000);
    }

    JSONValue callObject(bool anchored) {
        std::vector<std::pair<std::string, JSONValue>> m;
        if (anchored) {
            static const char* anchors[] = {"at", "toGo", "before"};
            m.emplace_back(anchors[rng_.index(3)], time(120));
            if (rng_.index(3) == 0) {
                static const char* styles[] = {"go", "push", "info", "relax", "done"};
                m.emplace_back("style", styles[rng_.index(5)]);
            }
        }
        m.emplace_back("text", (rng_.index(2) == 0 ? " " : "") + words().substr(0, 30));
        if (rng_.index(2) == 0) m.emplace_back("detail", words());
        if (rng_.index(2) == 0) m.emplace_back("say", words());
        return JSONValue::makeObject(std::move(m));
    }

    JSONValue calls() {
        std::vector<JSONValue> out;
        for (auto i = rng_.inClosedRange(0, 2); i > 0; --i)
            out.push_back(callObject(true));
        return JSONValue::makeArray(std::move(out));
    }

    // work forces the role, for the place in a set that must hold a work step. inSet allows the
    // two extra lists of calls that only steps of a set get here.
    JSONValue stepObject(bool inSet, bool work) {
        static const char* roles[] = {"warmup", "work", "rest", "steady", "cooldown", "ramp"};
        // "ramp" stands last so that a bound of 5 leaves it out.
        const char* role = work ? "work" : roles[rng_.index(ramp_ ? 6 : 5)];
        std::vector<std::pair<std::string, JSONValue>> m{{"type", role}};
        // At most 6 elements of up to 5 repetitions of 3 steps of 70 s: under six hours.
        const JSONValue duration = time(70);
        m.emplace_back("duration",
                       duration.isNumber() && duration.asDouble() < 1 ? JSONValue(1.5) : duration);
        // A duration of zero is refused, so "0:00" is replaced, as a bare number under 1 was
        // above. m.back() is still the duration here, so this has to come before the target is
        // added.
        if (duration.isString() && duration.asString() == "0:00") m.back().second = JSONValue(2);
        const auto target = [&] { return JSONValue(std::round(rng_.uniform(20, 300) * 10000) / 10000); };
        if (rng_.index(2) == 0) {
            m.emplace_back("power", target());
        } else {
            m.emplace_back("from", target());
            m.emplace_back("to", target());
        }
        if (rng_.index(3) == 0) {
            static const char* cues[] = {"effort", "sprint", "climb", "spin", "steady"};
            m.emplace_back("cue", cues[rng_.index(5)]);
        }
        if (rng_.index(4) == 0) m.emplace_back("cadence", rng_.inClosedRange(30, 200));
        if (rng_.index(5) == 0) m.emplace_back("heartZone", rng_.inClosedRange(1, 5));
        // "Step 2" can be the same as a default label, in which case the writer may drop it and
        // the reader has to supply it again.
        if (rng_.index(3) == 0) m.emplace_back("label", rng_.index(3) == 0 ? "Step 2" : words());
        if (rng_.index(4) == 0) m.emplace_back("free", rng_.index(2) == 0);
        if (rng_.index(3) == 0) m.emplace_back("calls", calls());
        if (inSet && rng_.index(3) == 0) m.emplace_back("firstCalls", calls());
        if (inSet && rng_.index(3) == 0) m.emplace_back("lastCalls", calls());
        return JSONValue::makeObject(std::move(m));
    }

    JSONValue set() {
        std::vector<std::pair<std::string, JSONValue>> m{{"type", "set"}};
        if (rng_.index(4) != 0) m.emplace_back("repeat", rng_.inClosedRange(1, 5));
        std::vector<JSONValue> steps;
        const auto count = rng_.inClosedRange(1, 3);
        // Picks the place that gets a work step. The other steps draw their role freely and can be
        // work too.
        const auto workAt = rng_.inRange(0, count);
        for (std::int64_t i = 0; i < count; ++i)
            steps.push_back(stepObject(true, i == workAt));
        m.emplace_back("steps", JSONValue::makeArray(std::move(steps)));
        if (rng_.index(2) == 0) m.emplace_back("between", JSONValue::makeArray({stepObject(true, false)}));
        return JSONValue::makeObject(std::move(m));
    }

    SeededRNG rng_;
    bool ramp_ = false;
};

// Compares the steps of a, read from the source, with those of b, read from the written text.
// Rounded numbers are checked within a tolerance and then copied from one side to the other, so
// that == can compare the remaining fields exactly.
void expectSameSteps(const Workout& a, const Workout& b, const std::string& where) {
    ASSERT_EQ(a.steps().size(), b.steps().size()) << where;
    for (std::size_t i = 0; i < a.steps().size(); ++i) {
        WorkoutStep x = a.steps()[i], y = b.steps()[i];
        // A duration may be off by half a hundredth of a second, plus a little for floating point:
        // 12.346 may come back as 12.35. Targets are rounded to 0.01 percent, a fraction of
        // 0.0001, so they may be off by 0.00005.
        EXPECT_NEAR(x.seconds, y.seconds, 0.005 + 1e-9) << where << " step " << i;
        EXPECT_NEAR(x.from, y.from, 0.00005 + 1e-12) << where;
        EXPECT_NEAR(x.to, y.to, 0.00005 + 1e-12) << where;
        ASSERT_EQ(x.calls.has_value(), y.calls.has_value()) << where;
        if (x.calls) {
            ASSERT_EQ(x.calls->size(), y.calls->size()) << where;
            for (std::size_t c = 0; c < x.calls->size(); ++c) {
                EXPECT_NEAR((*x.calls)[c].anchor.seconds, (*y.calls)[c].anchor.seconds, 0.005 + 1e-9)
                    << where;
                (*y.calls)[c].anchor.seconds = (*x.calls)[c].anchor.seconds;
            }
        }
        y.seconds = x.seconds;
        y.from = x.from;
        y.to = x.to;
        // Calls are cleared in the copies, since their anchors may be rounded; their words and
        // kinds are compared on the original steps below.
        x.calls = y.calls = std::nullopt;
        EXPECT_EQ(x, y) << where << " step " << i;
        EXPECT_EQ(a.steps()[i].calls.has_value(), b.steps()[i].calls.has_value());
        if (a.steps()[i].calls)
            for (std::size_t c = 0; c < a.steps()[i].calls->size(); ++c) {
                EXPECT_EQ((*a.steps()[i].calls)[c].call, (*b.steps()[i].calls)[c].call) << where;
                EXPECT_EQ((*a.steps()[i].calls)[c].anchor.kind, (*b.steps()[i].calls)[c].anchor.kind)
                    << where;
            }
        // Each earlier step adds its own rounding, so the allowance grows with the index: at step
        // 10 it is 10 × 0.005 = 0.05 s.
        EXPECT_NEAR(a.starts()[i], b.starts()[i], 0.005 * static_cast<double>(i) + 1e-6) << where;
    }
    EXPECT_NEAR(a.duration(), b.duration(), 0.005 * static_cast<double>(a.steps().size()) + 1e-6) << where;
}

} // namespace

// Random valid files through decode, encode and decode again; python reads every written file.
TEST(WorkoutFileWriter, RoundTrip) {
    FileMaker maker(160);
    std::vector<JSONValue> written;
    std::vector<JSONValue> ours;
    int sets = 0;
    for (int n = 0; n < 2000; ++n) {
        const std::string source = JSONEmit::orderedCompact(maker.file(n));
        const std::string where = "file " + std::to_string(n) + ": " + source;
        // The lambda has to return an Entry, so a refusal is recorded with the text of the file
        // and thrown on, which ends the test.
        WorkoutFile::Entry first = [&] {
            try {
                return decode(voveravu::Bytes(source.begin(), source.end()), Workout::Origin::imported);
            } catch (const WorkoutFile::Problem& problem) {
                ADD_FAILURE() << where << "\n" << problem.message;
                throw;
            }
        }();
        const voveravu::Bytes bytes = WorkoutFile::encode(first.workout, first.order);
        const std::string file = text(bytes);
        WorkoutFile::Entry second = [&] {
            try {
                return decode(bytes, Workout::Origin::imported);
            } catch (const WorkoutFile::Problem& problem) {
                ADD_FAILURE() << where << "\n" << file << "\n" << problem.message;
                throw;
            }
        }();
        const Workout& a = first.workout;
        const Workout& b = second.workout;
        EXPECT_EQ(a.id(), b.id());
        EXPECT_EQ(a.name(), b.name());
        EXPECT_EQ(a.focus(), b.focus()) << where;
        EXPECT_EQ(a.note(), b.note());
        EXPECT_EQ(a.origin(), b.origin());
        EXPECT_EQ(first.order, second.order);
        EXPECT_EQ(a.finish().has_value(), b.finish().has_value());
        if (a.finish()) {
            EXPECT_EQ(a.finish()->text, b.finish()->text);
        }
        // An empty summary isn't compared, as the reader generates one when a file has none.
        if (!a.summary().empty()) {
            EXPECT_EQ(a.summary(), b.summary());
        }
        expectSameSteps(a, b, where + "\n" + file);
        sets += file.find("\"type\": \"set\"") != std::string::npos;
        written.emplace_back(file);
        ours.push_back(JSONValue::parse(file));
    }
    // Guards the generator: if few files held a set, the writing of sets would pass almost
    // untested.
    EXPECT_GT(sets, 200);

    // The comparisons above have run by now, so without python only the second opinion on the JSON
    // is lost.
    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "no python3";
    const auto theirs =
        rovantest::pythonJSON("tests/RovanCore/Workouts/json_files_check.py", JSONValue::makeArray(written));
    // theirs is dereferenced next, so a run without a result has to stop the test here.
    ASSERT_TRUE(theirs);
    ASSERT_EQ(theirs->size(), ours.size());
    for (std::size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ(theirs->elements()[i], ours[i]) << written[i].asString();
    // json.tool fails on invalid JSON; its output is thrown away, and only the result of the run
    // counts.
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_TRUE(rovantest::runWithInput(rovantest::python + " -m json.tool > /dev/null",
                                            std::string(written[i].asString())))
            << written[i].asString();
}
