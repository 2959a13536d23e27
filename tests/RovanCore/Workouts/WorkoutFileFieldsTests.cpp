/*
 * Reads small JSON objects through the typed field readers and compares the outcome, a value or
 * the exact problem message, as text. read() picks a reader by name and fieldOutcome() turns a
 * thrown problem into its message, so the case tables and the random test share one kind of
 * comparison. Further tests cover the place named in front of a message, the report of keys that
 * were not asked for, and the line given for a parse error. The last test compares the clock
 * syntax with a Python script on 10,000 random texts and is skipped without python3.
 */
#include "RovanCore/Support/SeededRNG.hpp"
#include "RovanCore/Workouts/WorkoutFile.hpp"
#include "RovanJSON/JSONEmit.hpp"
#include "tests/Common/PythonJSON.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace rovancore;
using Fields = WorkoutFile::Fields;

namespace {

// What one reading gives, as text: the value, "none", or the problem's message.
std::string fieldOutcome(const std::function<std::string()>& read) {
    // Other exceptions pass through, so a mistake in a test case fails the test and is not taken
    // for an outcome.
    try {
        return read();
    } catch (const WorkoutFile::Problem& problem) {
        return problem.message;
    }
}

// The branches must be chosen at compile time, because a string cannot be cast to double. The bool
// branch comes before the numeric one, or true would print as 1.
template <class T> std::string shown(const std::optional<T>& value) {
    if (!value) return "none";
    if constexpr (std::is_same_v<T, std::string>)
        return *value;
    else if constexpr (std::is_same_v<T, bool>)
        return *value ? "true" : "false";
    else
        return JSONValue::canonicalNumber(static_cast<double>(*value));
}

std::string read(std::string_view op, std::string_view json, std::string path = "") {
    // Parsed outside fieldOutcome(), so malformed JSON in a case is not mistaken for a field's
    // problem.
    const JSONValue object = JSONValue::parse(json);
    return fieldOutcome([&] {
        Fields fields(object, path);
        if (op == "string") return shown(fields.string("v"));
        if (op == "number") return shown(fields.number("v"));
        if (op == "integer") return shown(fields.integer("v"));
        if (op == "boolean") return shown(fields.boolean("v"));
        if (op == "time") return shown(fields.time("v"));
        // For a list the outcome is its length; for an object or an untyped value it is merely
        // whether one is there.
        if (op == "array") {
            const auto list = fields.array("v");
            return list ? JSONValue::canonicalNumber(static_cast<double>(list->size())) : std::string("none");
        }
        // The lambda's return type is deduced, so each branch has to return a std::string and not
        // a bare literal.
        if (op == "object") return std::string(fields.object("v") ? "object" : "none");
        if (op == "take") return std::string(fields.take("v") ? "value" : "none");
        // fieldOutcome() does not catch this, so a misspelt operation cannot pass as a result.
        throw std::logic_error("no such operation");
    });
}

} // namespace

// A null counts as absent, like a missing key, but false is a value. Numbers may reach 1000000000
// either way, inclusive, and 3.0 is accepted as whole.
TEST(WorkoutFileFields, Readers) {
    // Times with colons are read in base 60: "1:05:00" is 3600 + 300 = 3900. The first part may
    // exceed 59, so "90:00" is 5400. The range applies to the result: 16666666 minutes make
    // 999999960 and pass, one more makes 1000000020 and fails. Blanks around a part, among them
    // tabs and no-break spaces, are ignored.
    const struct {
        const char* op;
        const char* json;
        const char* expected;
    } cases[] = {
        {"string", R"({"v": null})", "none"},
        {"string", R"({})", "none"},
        {"string", R"({"v": "a"})", "a"},
        {"string", R"({"v": 1})", "\"v\" should be text in quotes."},
        {"take", R"({"v": null})", "none"},
        {"take", R"({"v": false})", "value"},
        {"number", R"({"v": 1000000000})", "1000000000"},
        {"number", R"({"v": -1000000000})", "-1000000000"},
        {"number", R"({"v": 1000000001})", "\"v\" is out of range."},
        {"number", R"({"v": -1e300})", "\"v\" is out of range."},
        {"number", R"({"v": true})", "\"v\" should be a number."},
        {"number", R"({"v": "1"})", "\"v\" should be a number."},
        {"boolean", R"({"v": 1})", "\"v\" should be true or false."},
        {"boolean", R"({"v": false})", "false"},
        {"integer", R"({"v": 3.0})", "3"},
        {"integer", R"({"v": -2})", "-2"},
        {"integer", R"({"v": 3.5})", "\"v\" should be a whole number."},
        {"integer", R"({"v": 2000000000})", "\"v\" is out of range."},
        {"array", R"({"v": [1, 2]})", "2"},
        {"array", R"({"v": {}})", "\"v\" should be a list, [ … ]."},
        {"object", R"({"v": {}})", "object"},
        {"object", R"({"v": []})", "\"v\" should be an object, { … }."},
        {"time", R"({"v": 90})", "90"},
        {"time", R"({"v": "1:30"})", "90"},
        {"time", R"({"v": " 1 : 30 "})", "90"},
        {"time", R"({"v": "\t1:\u00a030"})", "90"},
        {"time", R"({"v": "1:05:00"})", "3900"},
        {"time", R"({"v": "90:00"})", "5400"},
        {"time", R"({"v": "+1:30"})", "90"},
        {"time", R"({"v": -5})", "-5"},
        {"time", R"({"v": 2.5})", "2.5"},
        {"time", R"({"v": "16666666:0"})", "999999960"},
        {"time", R"({"v": "16666667:0"})", "\"v\" is out of range."},
        {"time", R"({"v": "9223372036854775807:0"})", "\"v\" is out of range."},
        {"time", R"({"v": 1000000001})", "\"v\" is out of range."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read(c.op, c.json), c.expected) << c.op << " " << c.json;

    // A quoted time needs a colon, two or three parts, and later parts below 60. A line feed is
    // not an accepted blank. A part one above the largest 64-bit integer is a syntax problem,
    // whereas the largest itself still reads and is out of range.
    const std::string bad = "\"v\" should be seconds (90) or minutes and seconds (\"1:30\").";
    for (const char* json :
         {R"({"v": "90"})", R"({"v": "1:60"})", R"({"v": "-1:30"})", R"({"v": "1::30"})", R"({"v": "1:30:"})",
          R"({"v": "1:00:00:00"})", R"({"v": "1:\n30"})", R"({"v": "9223372036854775808:0"})",
          R"({"v": "1:+-3"})", R"({"v": true})", R"({"v": [90]})"})
        EXPECT_EQ(read("time", json), bad) << json;
}

TEST(WorkoutFileFields, PlacesAndUnknownKeys) {
    EXPECT_EQ(read("number", R"({"v": "x"})", "step 2"), "step 2: \"v\" should be a number.");
    // The unknown keys stand in the object as zeta, then alpha, but the message lists them sorted.
    const JSONValue object = JSONValue::parse(R"({"zeta": 1, "v": null, "alpha": 2, "note": null})");
    Fields fields(object, "");
    // A key counts as used once it is asked for, even if it is null or missing.
    EXPECT_EQ(fields.string("v"), std::nullopt);
    EXPECT_EQ(fields.string("note"), std::nullopt);
    EXPECT_EQ(fields.string("missing"), std::nullopt);
    // done() throws when keys are left over, so it has to come after the readings.
    EXPECT_EQ(fieldOutcome([&] {
                  fields.done();
                  return std::string();
              }),
              "unknown fields \"alpha\", \"zeta\".");
    // Kept in the order of asking, not in the object's order.
    EXPECT_EQ(fields.used(), (std::vector<std::string>{"v", "note", "missing"}));
    EXPECT_EQ(read("number", R"({"v": "x"})"), "\"v\" should be a number."); // no prefix at the top

    // A key counts as asked even when its reading failed.
    Fields one(object, "step 1, call 2");
    EXPECT_EQ(fieldOutcome([&] { return shown(one.string("zeta")); }),
              "step 1, call 2: \"zeta\" should be text in quotes.");
    // These two leave alpha as the one key not asked for, which also brings out the singular
    // "field".
    one.take("v");
    one.take("note");
    EXPECT_EQ(fieldOutcome([&] {
                  one.done();
                  return std::string();
              }),
              "step 1, call 2: unknown field \"alpha\".");
}

TEST(WorkoutFileFields, LineNote) {
    // A text that parses by mistake gives "parsed", which matches no expected note.
    const auto note = [](std::string_view text) {
        try {
            JSONValue::parse(text);
        } catch (const JSONParseError& error) {
            return WorkoutFile::lineNote(error);
        }
        return std::string("parsed");
    };
    EXPECT_EQ(note("{\n\"a\": 1,\n\"b\" 2}"), " (line 3)");
    EXPECT_EQ(note("{\r\n\"a\": 1,\r\n\"b\" 2}"), " (line 3)");
    EXPECT_EQ(note("{\r\"a\": 1,\r\"b\" 2}"), " (line 1)");
}

// The time syntax against python3's integers on random texts.
TEST(WorkoutFileFields, TimeSyntaxAgreesWithPython) {
    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "no python3";
    // The colon is listed three times to be drawn more often. The last entry is a digit outside
    // ASCII that Python's int() takes as 3.
    const std::vector<std::string> alphabet{"0",
                                            "1",
                                            "5",
                                            "9",
                                            "59",
                                            "60",
                                            ":",
                                            ":",
                                            ":",
                                            " ",
                                            "\t",
                                            "+",
                                            "-",
                                            "\n",
                                            "a",
                                            "\u00a0",
                                            "\u2003",
                                            "00",
                                            "9223372036854775807",
                                            "9223372036854775808",
                                            "16666667",
                                            "99999",
                                            "\u0663"};
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    SeededRNG rng(159);
    std::vector<std::string> texts;
    std::vector<JSONValue> values;
    const std::vector<std::string> numbers{
        "0",  "7",  "59", "60",       "123",      "+5",       "-0",
        "-3", " 4", "5 ", "\u00a012", "16666667", "99999999", "9223372036854775807"};
    for (int n = 0; n < 10'000; ++n) {
        std::string text;
        if (n % 2 == 0) {
            // Clock-shaped: pieces of numbers with blanks and signs, now and then a stray character.
            const auto pieces = rng.inClosedRange(1, 4);
            // One piece has no colon and four have too many, so both wrong counts turn up beside
            // the right ones.
            for (std::int64_t i = 0; i < pieces; ++i) {
                if (i > 0) text += ":";
                text += numbers[rng.index(numbers.size())];
                if (rng.index(8) == 0) text += alphabet[rng.index(alphabet.size())];
            }
        } else {
            // No parts at all is possible too, which tries the empty text.
            const auto parts = rng.inClosedRange(0, 9);
            for (std::int64_t i = 0; i < parts; ++i)
                text += alphabet[rng.index(alphabet.size())];
        }
        texts.push_back(text);
        values.emplace_back(text);
    }
    // The whole batch goes to Python in one call, and answers are matched to texts by position.
    const auto out =
        rovantest::pythonJSON("tests/RovanCore/Workouts/time_syntax_oracle.py", JSONValue::makeArray(values));
    // Without answers, or with a different number of them, the indexing below would not hold, so
    // the test stops here.
    ASSERT_TRUE(out);
    ASSERT_EQ(out->size(), texts.size());
    int valid = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const JSONValue& expected = out->elements()[i];
        const JSONValue object = JSONValue::makeObject({{"v", JSONValue(texts[i])}});
        // read() expects JSON text, so the emitter has to escape the tabs and line feeds in the
        // random text.
        const std::string ours = read("time", JSONEmit::orderedCompact(object));
        std::string theirs;
        // The script answers with a number, the word "range", or something else for bad syntax,
        // and each is turned into the text read() would give.
        if (expected.isNumber()) {
            theirs = expected.numberText();
            ++valid;
        } else if (expected.asString() == "range") {
            theirs = "\"v\" is out of range.";
        } else {
            theirs = "\"v\" should be seconds (90) or minutes and seconds (\"1:30\").";
        }
        EXPECT_EQ(ours, theirs) << "[" << texts[i] << "]";
    }
    EXPECT_GT(valid, 500); // the texts reach the valid paths too
}
