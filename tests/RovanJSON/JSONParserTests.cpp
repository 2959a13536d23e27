// The strict parser: what it accepts, every refusal with its sentence, line and column, and the
// three limits.
#include "RovanJSON/JSON.hpp"
#include "RovanJSON/JSONMemberFilter.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

using rovancore::JSONParseError;
using rovancore::JSONValue;
using Limits = JSONValue::ParseLimits;

namespace {

struct Refusal {
    std::string input;
    std::int64_t line;
    std::int64_t column;
    std::string message;
    const char* why;
    Limits limits = {};
};

std::string nested(int depth, const std::string& inner = "") {
    return std::string(static_cast<std::size_t>(depth), '[') + inner +
           std::string(static_cast<std::size_t>(depth), ']');
}

const std::string sixtyFourDigits = "-1" + std::string(61, '0') + "5"; // 64 characters
const std::string sixtyFiveDigits = "1" + std::string(64, '0');
const std::string longText(70'000, 'a');
const Limits roomy{48, 100, 1'000'000};

std::vector<Refusal> refusals() {
    return {
        // Documents.
        {"", 1, 1, "the JSON ends too soon", "empty"},
        {"  \n ", 2, 2, "the JSON ends too soon", "whitespace only"},
        {"\xEF\xBB\xBF{}", 1, 1, "the file starts with a byte order mark; save it as UTF-8 without one",
         "bom"},
        {"{}{}", 1, 3, "unexpected text after the end of the JSON", "two documents"},
        {"{} {}", 1, 4, "unexpected text after the end of the JSON", "two documents, spaced"},
        {"truex", 1, 5, "unexpected text after the end of the JSON", "letters after a literal"},
        {"1 2", 1, 3, "unexpected text after the end of the JSON", "two numbers"},
        // Values.
        {"+1", 1, 1, "unexpected character '+'", "plus sign"},
        {".5", 1, 1, "unexpected character '.'", "bare point"},
        {"\xC3\xA9", 1, 1, "unexpected character '\xC3\x83'", "byte C3 shows as Latin-1"},
        {" \f1", 1, 2, "unexpected character '\f'", "form feed is no whitespace"},
        {"\xC2\xA0"
         "1",
         1, 1, "unexpected character '\xC3\x82'", "no-break space is no whitespace"},
        {"[\x01]", 1, 2, "unexpected character '\x01'", "control byte"},
        {std::string("[\0]", 3), 1, 2, "unexpected character '\\u0000'", "a NUL byte is shown escaped"},
        {"'a'", 1, 1, "unexpected character '''", "single quotes"},
        {"tru", 1, 1, "expected true", "short true"},
        {"[nul]", 1, 2, "expected null", "short null"},
        {"fals", 1, 1, "expected false", "short false"},
        {"True", 1, 1, "unexpected character 'T'", "capital literal"},
        {"NaN", 1, 1, "unexpected character 'N'", "NaN"},
        // Lists.
        {"[1,]", 1, 4, "unexpected character ']'", "trailing comma in a list"},
        {"[", 1, 2, "the JSON ends too soon", "open list"},
        {"[1", 1, 3, "the JSON ends inside a list", "list without end"},
        {"[1,", 1, 4, "the JSON ends too soon", "list ends after a comma"},
        {"[1 2]", 1, 4, "expected ',' or ']' in a list", "missing comma"},
        {"[truex]", 1, 6, "expected ',' or ']' in a list", "letters after a literal in a list"},
        {"[1}", 1, 3, "expected ',' or ']' in a list", "wrong closer"},
        {"[,1]", 1, 2, "unexpected character ','", "leading comma"},
        // Objects.
        {"{\"a\":1,}", 1, 8, "expected a key in double quotes", "trailing comma in an object"},
        {"{", 1, 2, "expected a key in double quotes", "open object"},
        {"{1:2}", 1, 2, "expected a key in double quotes", "number key"},
        {"{a:1}", 1, 2, "expected a key in double quotes", "bare key"},
        {"{\"a\":1,\"a\":2}", 1, 11, "the key \"a\" appears twice in one object", "duplicate key"},
        {"{\"a\" :1, \"b\":2, \"a\" :3}", 1, 20, "the key \"a\" appears twice in one object",
         "duplicate, spaced"},
        {"{\"\xC3\xA9\":1,\"e\xCC\x81\":2}", 1, 12, "the key \"e\xCC\x81\" appears twice in one object",
         "canonically equivalent keys"},
        {"{\"K\":1,\"\\u212a\":2}", 1, 16, "the key \"\xE2\x84\xAA\" appears twice in one object",
         "Kelvin sign is K"},
        {"{\"a\" 1}", 1, 6, "expected ':' after the key \"a\"", "missing colon"},
        {"{\"a\\u0000b\":1,\"a\\u0000b\":2}", 1, 25, "the key \"a\\u0000b\" appears twice in one object",
         "a NUL in a key is shown escaped"},
        {"{\"\\u0000\"}", 1, 10, "expected ':' after the key \"\\u0000\"", "a key of a NUL alone"},
        {"{\"a\"", 1, 5, "expected ':' after the key \"a\"", "ends after a key"},
        {"{\"a\":", 1, 6, "the JSON ends too soon", "ends after a colon"},
        {"{\"a\":1", 1, 7, "the JSON ends inside an object", "object without end"},
        {"{\"a\":1 \"b\":2}", 1, 8, "expected ',' or '}' in an object", "missing comma"},
        {"{\"a\":1]", 1, 7, "expected ',' or '}' in an object", "wrong closer"},
        // Strings.
        {"\"abc", 1, 5, "a string that never ends", "no closing quote"},
        {"\"ab\\", 1, 5, "a string that never ends", "ends after a backslash"},
        {"\"a\\n", 1, 5, "a string that never ends", "ends after an escape"},
        {"\"a\tb\"", 1, 3,
         "a control character (such as a line break) inside a string; write it as an escape", "raw tab"},
        {"\"a\nb\"", 1, 3,
         "a control character (such as a line break) inside a string; write it as an escape",
         "raw line feed"},
        {"\"\\n\x1F\"", 1, 4,
         "a control character (such as a line break) inside a string; write it as an escape",
         "raw control byte after an escape"},
        {"\"\xFF\"", 1, 3, "a string that isn't valid UTF-8", "byte FF, at the closing quote"},
        {"\"\xC0\xAF\"", 1, 3, "a string that isn't valid UTF-8", "overlong slash"},
        {"\"\xED\xA0\x80\"", 1, 3, "a string that isn't valid UTF-8", "encoded surrogate"},
        {"\"\xF4\x90\x80\x80\"", 1, 3, "a string that isn't valid UTF-8", "above U+10FFFF"},
        {"\"\xE2\x82\"", 1, 3, "a string that isn't valid UTF-8", "cut sequence"},
        {"\"\xFF\\n\"", 1, 6, "a string that isn't valid UTF-8", "with an escape: just after the quote"},
        {"\"\xFF\t\"", 1, 3,
         "a control character (such as a line break) inside a string; write it as an escape",
         "control byte before the end wins"},
        {"\"\\x\"", 1, 4, "an unknown escape '\\x' in a string", "unknown escape"},
        {"\"\\U0041\"", 1, 4, "an unknown escape '\\U' in a string", "capital U"},
        {"\"\\\xC3\xA9\"", 1, 4, "an unknown escape '\\\xC3\x83' in a string", "escaped non-ASCII byte"},
        {"\"\\u12G4\"", 1, 6, "a \\u escape needs four hex digits", "bad hex digit"},
        {"\"\\u12", 1, 6, "a \\u escape needs four hex digits", "missing hex digits"},
        {"\"\\u\"", 1, 4, "a \\u escape needs four hex digits", "no hex digits"},
        {"\"\\ud83d\"", 1, 8, "a lone surrogate in a \\u escape", "high surrogate alone"},
        {"\"\\ud83d\\u0041\"", 1, 14, "a lone surrogate in a \\u escape", "high then not low"},
        {"\"\\ude00\"", 1, 8, "a lone surrogate in a \\u escape", "low surrogate alone"},
        {"\"\\ud83dxxxxxx\"", 1, 8, "a lone surrogate in a \\u escape", "high then text"},
        {"\"\\ud83d\\ude0", 1, 8, "a lone surrogate in a \\u escape", "fewer than six bytes left"},
        {"\"\\ud83d\\uzzzz\"", 1, 10, "a \\u escape needs four hex digits", "bad second escape"},
        {"\"\\ud83d\\ud83d\"", 1, 14, "a lone surrogate in a \\u escape", "two highs"},
        // Numbers.
        {"01", 1, 2, "a number with a leading zero", "leading zero"},
        {"-01", 1, 3, "a number with a leading zero", "negative leading zero"},
        {"00", 1, 2, "a number with a leading zero", "double zero"},
        {"-", 1, 2, "a number needs a digit", "minus alone"},
        {"-a", 1, 2, "a number needs a digit", "minus then letter"},
        {"[-]", 1, 3, "a number needs a digit", "minus in a list"},
        {"1.", 1, 3, "a number needs digits after the decimal point", "point at the end"},
        {"1.e5", 1, 3, "a number needs digits after the decimal point", "point then exponent"},
        {"1e", 1, 3, "a number needs digits in its exponent", "bare e"},
        {"1E+", 1, 4, "a number needs digits in its exponent", "e and sign"},
        {"1e-x", 1, 4, "a number needs digits in its exponent", "e, sign, letter"},
        {"1e400", 1, 6, "a number too big to hold", "too big"},
        {"-1e400", 1, 7, "a number too big to hold", "too big, negative"},
        {"1.7976931348623159e308", 1, 23, "a number too big to hold", "just past the largest double"},
        {sixtyFiveDigits, 1, 66, "a number written with more than 64 characters", "65 characters"},
        {"[" + sixtyFiveDigits + "]", 1, 67, "a number written with more than 64 characters", "in a list"},
        // Positions.
        {"[1,\n\"\xC3\xA9\"x]", 2, 4, "expected ',' or ']' in a list", "é counts as one column"},
        {"[1,\r\"\xC3\xA9\"x]", 1, 8, "expected ',' or ']' in a list", "CR starts no line"},
        {"\n\n  x", 3, 3, "unexpected character 'x'", "third line"},
        {"[1,\r\n2,\r\n  x]", 3, 3, "unexpected character 'x'", "CR LF lines"},
        {"[\"\t\"]", 1, 3,
         "a control character (such as a line break) inside a string; write it as an escape",
         "tab counts one column"},
        // Limits.
        {nested(49), 1, 49, "nested more than 48 deep", "49 lists"},
        {nested(48, "{}"), 1, 49, "nested more than 48 deep", "object as the 49th"},
        {nested(3), 1, 3, "nested more than 2 deep", "depth 2", {2, 8'000'000, 65'536}},
        {nested(30'000),
         1,
         513,
         "nested more than 512 deep",
         "a raised limit stops at 512",
         {30'000, 8'000'000, 65'536}},
        {"[1,2,3]", 1, 6, "too many values (more than 3)", "fourth value", {48, 3, 65'536}},
        {"[[],{}]", 1, 5, "too many values (more than 2)", "containers count", {48, 2, 65'536}},
        {"{\"a\":1,\"b\":2}", 1, 12, "too many values (more than 2)", "keys do not count", {48, 2, 65'536}},
        {"1", 1, 1, "too many values (more than 0)", "no values at all", {48, 0, 65'536}},
        {"\"abc\"", 1, 5, "a string longer than 2 bytes", "at the closing quote", {48, 100, 2}},
        {"{\"abc\":1}", 1, 6, "a string longer than 2 bytes", "keys too", {48, 100, 2}},
        {"\"ab\\nc\"", 1, 6, "a string longer than 2 bytes", "past the limit, with escapes", {48, 100, 2}},
        {"\"abc\\n\"", 1, 5, "a string longer than 2 bytes", "long before the escape", {48, 100, 2}},
        {"\"\\u00e9\\u00e9\"", 1, 14, "a string longer than 3 bytes", "decoded bytes count", {48, 100, 3}},
        {"\"\xC3\xA9\xC3\xA9\"", 1, 4, "a string longer than 3 bytes", "UTF-8 bytes count", {48, 100, 3}},
        {"\"abc", 1, 5, "a string that never ends", "never ends before too long", {48, 100, 2}},
        // Long escaped strings, decoded into the document once past 64 KiB: the same places.
        {"\"\\n" + longText, 1, 70'004, "a string that never ends", "long, no closing quote", roomy},
        {"\"\\n" + longText + "\\", 1, 70'005, "a string that never ends", "long, ends after a backslash",
         roomy},
        {"\"\\n" + longText + "\x01\"", 1, 70'004,
         "a control character (such as a line break) inside a string; write it as an escape",
         "long, a control byte", roomy},
        {"\"\\n" + longText + "\xFF\"", 1, 70'006, "a string that isn't valid UTF-8", "long, not UTF-8",
         roomy},
        {"\"\\n" + longText + "\\ud83d\"", 1, 70'010, "a lone surrogate in a \\u escape",
         "long, a lone surrogate", roomy},
        {"\"\\n" + std::string(100'000, 'a') + "\"",
         1,
         100'004,
         "a string longer than 100000 bytes",
         "long, past a raised limit",
         {48, 100, 100'000}},
    };
}

} // namespace

TEST(MapJSONParser, RefusesWithSentenceAndPosition) {
    for (const Refusal& r : refusals()) {
        SCOPED_TRACE(r.why);
        try {
            JSONValue::parse(r.input, r.limits);
            ADD_FAILURE() << "parsed: " << r.why;
        } catch (const JSONParseError& e) {
            EXPECT_EQ(e.message, r.message);
            EXPECT_EQ(e.line, r.line);
            EXPECT_EQ(e.column, r.column);
            EXPECT_EQ(std::string(e.what()), "line " + std::to_string(r.line) + ", column " +
                                                 std::to_string(r.column) + ": " + r.message);
        }
    }
}

TEST(MapJSONParser, ErrorCarriesItsCaseAndFields) {
    try {
        JSONValue::parse("{\"a\":1,\"a\":2}");
        FAIL();
    } catch (const JSONParseError& e) {
        EXPECT_EQ(e.reason, JSONParseError::Reason::duplicateKey);
        EXPECT_EQ(e.text, "a");
        EXPECT_EQ(e.description(), "line 1, column 11: the key \"a\" appears twice in one object");
    }
    try {
        JSONValue::parse("[1,2,3]", {48, 2, 10});
        FAIL();
    } catch (const JSONParseError& e) {
        EXPECT_EQ(e.reason, JSONParseError::Reason::tooManyValues);
        EXPECT_EQ(e.limit, 2);
    }
    try {
        JSONValue::parse("\xC3");
        FAIL();
    } catch (const JSONParseError& e) {
        EXPECT_EQ(e.reason, JSONParseError::Reason::unexpectedCharacter);
        EXPECT_EQ(e.character, U'\u00C3');
    }
}

TEST(MapJSONParser, AcceptsTheGrammar) {
    struct Case {
        std::string input;
        const char* why;
    };
    const Case cases[] = {
        {"1", "bare number"},
        {"\"x\"", "bare string"},
        {"true", "bare true"},
        {"false", "bare false"},
        {"null", "bare null"},
        {"[]", "empty list"},
        {"{}", "empty object"},
        {" \t\r\n[ 1 , 2 ]\r\n\t ", "all four whitespace bytes"},
        {"{ \"a\" : [ { } , [ ] ] }", "spaced nesting"},
        {"\"\x7F\"", "raw DEL"},
        {"\"\\u0000\"", "escaped NUL"},
        {"\"\xE2\x80\xA8\xF0\x9F\x98\x80\"", "U+2028 and an emoji raw"},
        {"\"\\/\\b\\f\\n\\r\\t\\\"\\\\\"", "every short escape"},
        {"\"\\uD83D\\uDE00\"", "upper-case hex"},
        {sixtyFourDigits, "64 characters"},
        {nested(48), "48 lists"},
        {nested(48, "1"), "scalars add no depth"},
        {"-0", "negative zero"},
        {"1E5", "capital E"},
        {"1e-400", "too small becomes zero"},
        {"{\"a\":{\"a\":1}}", "the same key in another object"},
        {"{\"\xC3\xA9\":1,\"e\":2}", "é and e differ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_NO_THROW(JSONValue::parse(c.input));
    }
}

TEST(MapJSONParser, BuildsValues) {
    EXPECT_TRUE(JSONValue::parse("[]").isArray());
    EXPECT_EQ(JSONValue::parse("[]").size(), 0u);
    EXPECT_TRUE(JSONValue::parse("{}").isObject());
    EXPECT_EQ(JSONValue::parse("{}").size(), 0u);
    EXPECT_TRUE(JSONValue::parse("null").isNull());
    EXPECT_TRUE(JSONValue::parse("true").asBool());
    EXPECT_FALSE(JSONValue::parse("false").asBool());
    EXPECT_EQ(JSONValue::parse("\"\\ud83d\\ude00\"").asString(), "\xF0\x9F\x98\x80");
    EXPECT_EQ(JSONValue::parse("\"\\u00e9\"").asString(), "\xC3\xA9");
    EXPECT_EQ(JSONValue::parse("\"\\u0000\"").asString(), std::string_view("\0", 1));
    EXPECT_EQ(JSONValue::parse("\"a\\/b\"").asString(), "a/b");
    EXPECT_EQ(JSONValue::parse("\"a long text that does not fit inline\"").asString(),
              "a long text that does not fit inline");

    const JSONValue v = JSONValue::parse("{\"b\":[1,2.5,\"x\"],\"a\":{\"c\":null}}");
    ASSERT_TRUE(v.isObject());
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v.members()[0].key(), "b"); // document order is kept
    const JSONValue* b = v.find("b");
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->size(), 3u);
    EXPECT_EQ(b->elements()[1].asDouble(), 2.5);
    EXPECT_EQ(b->elements()[2].asString(), "x");
    EXPECT_TRUE(v.find("a")->find("c")->isNull());
    EXPECT_EQ(v.find("z"), nullptr);
}

TEST(MapJSONParser, Numbers) {
    struct Case {
        const char* input;
        double value;
    };
    const Case cases[] = {
        {"0", 0.0},
        {"1", 1.0},
        {"-1.5", -1.5},
        {"0.1", 0.1},
        {"1e-6", 1e-6},
        {"123.456e2", 12345.6},
        {"0.000001234", 0.000001234},
        {"1.7976931348623157e308", 1.7976931348623157e308},
        {"4.9406564584124654e-324", 4.9406564584124654e-324},
        {"2.2250738585072011e-308", 2.2250738585072011e-308},
        {"9007199254740993", 9007199254740992.0},
        {"123456789012345678901234567890", 1.2345678901234568e29},
        {"0.1000000000000000055511151231257827", 0.1},
        {"3.141592653589793238462643383279", 3.141592653589793},
        {"1e22", 1e22},
        {"1e23", 1e23},
        {"8.98846567431158e307", 8.98846567431158e307},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(JSONValue::parse(c.input).asDouble(), c.value);
    }
    const JSONValue negativeZero = JSONValue::parse("-0");
    EXPECT_EQ(negativeZero.asDouble(), 0.0);
    EXPECT_TRUE(std::signbit(negativeZero.asDouble()));
    EXPECT_FALSE(negativeZero.isExactInteger());
    EXPECT_TRUE(std::signbit(JSONValue::parse("-0.0").asDouble()));
    EXPECT_TRUE(std::signbit(JSONValue::parse("-1e-400").asDouble()));
    EXPECT_EQ(JSONValue::parse("1e-400").asDouble(), 0.0);
}

TEST(MapJSONParser, IntegersKeepTheirExactValue) {
    struct Case {
        const char* input;
        std::optional<std::uint64_t> unsignedValue;
        std::optional<std::int64_t> signedValue;
    };
    const Case cases[] = {
        {"0", 0u, 0},
        {"42", 42u, 42},
        {"18446744073709551615", 18446744073709551615u, std::nullopt},
        {"9223372036854775807", 9223372036854775807u, INT64_MAX},
        {"9223372036854775808", 9223372036854775808u, std::nullopt},
        {"-9223372036854775808", std::nullopt, INT64_MIN},
        {"-1", std::nullopt, -1},
        {"9007199254740993", 9007199254740993u, 9007199254740993},
        {"18446744073709551616", std::nullopt, std::nullopt}, // past 64 bits: a float
        {"-9223372036854775809", std::nullopt, std::nullopt}, // past 64 bits: a float
        {"99999999999999999999", std::nullopt, std::nullopt}, // 20 digits, too big
        {"1.0", std::nullopt, std::nullopt},                  // not written as an integer
        {"1e2", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const JSONValue v = JSONValue::parse(c.input);
        EXPECT_EQ(v.exactUInt64(), c.unsignedValue);
        EXPECT_EQ(v.exactInt64(), c.signedValue);
    }
    EXPECT_EQ(JSONValue::parse("18446744073709551616").asDouble(), 18446744073709551616.0);
}

TEST(MapJSONParser, LargeObjectsFindDuplicatesAndMembers) {
    std::string doc = "{";
    for (int i = 0; i < 200; ++i)
        doc += (i ? "," : "") + std::string("\"key") + std::to_string(i) + "\":" + std::to_string(i);
    const JSONValue big = JSONValue::parse(doc + "}");
    ASSERT_EQ(big.size(), 200u);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(big.find("key" + std::to_string(i))->asDouble(), i);
    EXPECT_EQ(big.find("key200"), nullptr);

    try {
        JSONValue::parse(doc + ",\"key17\":1}");
        FAIL();
    } catch (const JSONParseError& e) {
        EXPECT_EQ(e.message, "the key \"key17\" appears twice in one object");
        EXPECT_EQ(e.column, static_cast<std::int64_t>(doc.size() + 9));
    }
    // Canonical equivalence in an indexed object: NFC é, then NFD é.
    try {
        JSONValue::parse(doc + ",\"\xC3\xA9\":1,\"e\xCC\x81\":2}");
        FAIL();
    } catch (const JSONParseError& e) {
        EXPECT_EQ(e.reason, JSONParseError::Reason::duplicateKey);
    }
    const JSONValue withAccent = JSONValue::parse(doc + ",\"e\xCC\x81\":1}");
    EXPECT_NE(withAccent.find("\xC3\xA9"), nullptr);
}

TEST(MapJSONParser, TakesBytes) {
    const std::vector<std::uint8_t> bytes = {'[', '1', ']'};
    EXPECT_EQ(JSONValue::parse(std::span<const std::uint8_t>(bytes)).size(), 1u);
}

// Our number reading (a fast path for short mantissas, std::from_chars for the rest) against
// std::from_chars alone, on random literals of every shape.
TEST(MapJSONParser, NumbersAgreeWithFromChars) {
    std::uint64_t state = 0x0DDB1A5E5BADDEEDULL;
    auto next = [&state] {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    };
    for (int n = 0; n < 200'000; ++n) {
        std::string text;
        if (next() % 2) text += '-';
        const int integerDigits = 1 + static_cast<int>(next() % 20);
        for (int i = 0; i < integerDigits; ++i)
            text += static_cast<char>('0' + (i == 0 && integerDigits > 1 ? 1 + next() % 9 : next() % 10));
        if (next() % 2) {
            text += '.';
            const int fractionDigits = 1 + static_cast<int>(next() % 20);
            for (int i = 0; i < fractionDigits; ++i)
                text += static_cast<char>('0' + next() % 10);
        }
        if (next() % 2) {
            text += next() % 2 ? 'e' : 'E';
            const int exponent = static_cast<int>(next() % 700) - 350;
            text += std::to_string(exponent);
        }
        SCOPED_TRACE(text);
        double expected = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), expected);
        ASSERT_EQ(result.ptr, text.data() + text.size());
        if (result.ec == std::errc::result_out_of_range) {
            // Past the largest double the literal is refused; below the smallest it reads as zero.
            try {
                const double got = JSONValue::parse(text).asDouble();
                EXPECT_EQ(got, 0.0);
            } catch (const JSONParseError& e) {
                EXPECT_EQ(e.reason, JSONParseError::Reason::numberTooBig);
            }
            continue;
        }
        const JSONValue value = JSONValue::parse(text);
        EXPECT_EQ(value.asDouble(), expected);
        EXPECT_EQ(std::signbit(value.asDouble()), std::signbit(expected));
    }
}

namespace {

// Keeps the members whose keys start with `prefix`, and notes every key it is asked about with the
// keys kept before it.
class PrefixFilter final : public rovancore::JSONMemberFilter {
public:
    explicit PrefixFilter(std::string prefix) : prefix_(std::move(prefix)) {}
    bool keep(std::string_view key, Kept earlier) const override {
        std::string note(key);
        for (std::size_t i = 0; i < earlier.size(); ++i)
            note += (i ? "," : " after ") + std::string(earlier[i]);
        asked.push_back(note);
        return key.starts_with(prefix_);
    }
    mutable std::vector<std::string> asked;

private:
    std::string prefix_;
};

std::string refusalOf(const std::string& input, const Limits& limits, const PrefixFilter* filter) {
    try {
        if (filter)
            rovancore::parseFiltered(input, limits, *filter);
        else
            JSONValue::parse(input, limits);
    } catch (const JSONParseError& e) {
        return e.what();
    }
    return "parsed";
}

} // namespace

TEST(MapJSONParser, FilteredParseKeepsWhatTheFilterKeeps) {
    const PrefixFilter filter("k");
    const JSONValue value = rovancore::parseFiltered(
        R"({"k1":{"k2":1,"x":{"k3":[{"k4":2}]},"k5":"\u00e9"},"x":[{"k6":1},{"k7":{"y":2}}],"k8":[{"z":1,"k9":{}}]})",
        {}, filter);
    EXPECT_EQ(value, JSONValue::parse(R"({"k1":{"k2":1,"k5":"é"},"k8":[{"k9":{}}]})"));
    // Nothing inside a member left out is asked about, and each key comes with those kept before it.
    EXPECT_EQ(filter.asked, (std::vector<std::string>{"k1", "k2", "x after k2", "k5 after k2", "x after k1",
                                                      "k8 after k1", "z", "k9"}));
    // Wide objects, kept and left out, with their index.
    std::string wide = "{";
    for (int i = 0; i < 300; ++i)
        wide += (i ? ",\"" : "\"") + std::string(i % 3 ? "x" : "k") + std::to_string(i) +
                "\":" + std::to_string(i);
    const JSONValue kept = rovancore::parseFiltered(wide + "}", {}, PrefixFilter("k"));
    ASSERT_EQ(kept.size(), 100u);
    EXPECT_EQ(kept.find("k201")->asDouble(), 201);
    EXPECT_EQ(kept.find("x200"), nullptr);
    EXPECT_EQ(rovancore::parseFiltered(wide + "}", {}, PrefixFilter("")), JSONValue::parse(wide + "}"));
    EXPECT_EQ(rovancore::parseFiltered(wide + "}", {}, PrefixFilter("none")), JSONValue::makeObject({}));
}

TEST(MapJSONParser, FilteredParseRefusesAsThePlainOne) {
    // Every refusal, whatever is kept; then duplicates among members kept and left out, small and
    // indexed objects, inside members left out, canonically equal and escaped.
    std::vector<std::pair<std::string, Limits>> inputs;
    for (const Refusal& r : refusals())
        inputs.emplace_back(r.input, r.limits);
    std::string wide;
    for (int i = 0; i < 40; ++i)
        wide += "\"" + std::string(i % 2 ? "x" : "k") + std::to_string(i) + "\":[{\"a\":1}],";
    for (const std::string& head : {std::string(), wide}) {
        for (const char* tail :
             {R"("k1":1,"k1":2})", R"("x1":1,"x1":2})", R"("k1":1,"\u006b1":2})", R"("x1":1,"x\u0031":2})",
              "\"x\xC3\xA9\":1,\"xe\xCC\x81\":2}", "\"k\xC3\xA9\":1,\"ke\xCC\x81\":2}",
              "\"xe\xCC\x81\":1,\"x\xC3\xA9\":2}", R"("x":{"a":1,"a":2}})", R"("x":[{"k":"\ud800"}]})",
              R"("x":{"k" 1}})", R"("x\n":{"k\t":1}})", R"("xy" 1})", R"("k":[1,2,3,4,5,6]})",
              R"("x":"abcdefgh"})", R"("x":{"y":{"z":[[[[1]]]]}}})"}) {
            inputs.emplace_back("{" + head + tail, Limits{});
            inputs.emplace_back("{" + head + tail, Limits{5, 60, 6});
        }
    }
    for (const auto& [input, limits] : inputs) {
        SCOPED_TRACE(input.substr(0, 80));
        const std::string plain = refusalOf(input, limits, nullptr);
        for (const char* prefix : {"", "k", "x", "none"}) {
            const PrefixFilter filter(prefix);
            EXPECT_EQ(refusalOf(input, limits, &filter), plain) << "keeping " << prefix;
        }
    }
}

// Escaped strings past 64 KiB are decoded into the document itself: every escape, as a value, a
// member's value and a key, on both sides of that size, and the same through a filtered parse.
TEST(MapJSONParser, LongEscapedStringsDecodeWhole) {
    const Limits limits{48, 100, 1'000'000};
    for (const std::size_t pieces :
         {std::size_t{100}, std::size_t{4'368}, std::size_t{4'369}, std::size_t{12'000}}) {
        SCOPED_TRACE(pieces);
        std::string text = "\\u00e9"; // escaped from the start, as a structure sent as a text is
        std::string bytes = "\xC3\xA9";
        for (std::size_t i = 0; i < pieces; ++i) {
            text += R"(ab\n\ud83d\ude00\"\\\/\t\u0000\u20ac)";
            bytes += std::string("ab\n\xF0\x9F\x98\x80\"\\/\t\0\xE2\x82\xAC", 15);
        }
        const std::string input = "[\"" + text + "\",{\"k\":\"" + text + "\"},{\"" + text + "\":1}]";
        const JSONValue value = JSONValue::parse(input, limits);
        ASSERT_EQ(value.size(), 3u);
        EXPECT_EQ(value.elements()[0].asString(), bytes);
        EXPECT_EQ(value.elements()[1].find("k")->asString(), bytes);
        EXPECT_EQ(value.elements()[2].members()[0].key(), bytes);
        EXPECT_EQ(rovancore::parseFiltered(input, limits, PrefixFilter("")), value);
    }
}
