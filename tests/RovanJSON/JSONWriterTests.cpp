// The canonical writer against RFC 8785's examples and against Node's own number text; the pretty
// writer's layout; round trips.
#include "RovanJSON/JSON.hpp"
#include "tests/Common/Subprocess.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>

using rovancore::JSONValue;
using rovancore::JSONWriteError;

namespace {

// Runs the reader and the writer together, so an expected text in the tests below depends on both.
std::string canonical(std::string_view text) {
    return JSONValue::parse(text).canonicalString();
}
// Takes the 64 bits as they stand, which lets a test name minus zero, a subnormal or a NaN without
// going through decimal text.
double fromBits(std::uint64_t bits) {
    return std::bit_cast<double>(bits);
}

// A tiny SplitMix64, so the differential runs draw the same doubles every time.
struct SplitMix {
    std::uint64_t state;
    std::uint64_t next() {
        // The state advances by a plain addition that wraps modulo 2^64, and the mixing below
        // works on the copy z. The mixed result isn't fed back, so the sequence depends on the
        // seed alone.
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
};

} // namespace

TEST(MapJSONWriter, NumbersOfRFC8785) {
    // The IEEE 754 samples of RFC 8785's appendix: bit pattern and its canonical text.
    struct Case {
        std::uint64_t bits;
        const char* text;
    };
    // Neighbouring doubles must get different texts, with no more digits than that takes. The
    // patterns ending in af5, af6 and af7 are consecutive and give 9.999999999999997e+22, 1e+23
    // and 1.0000000000000001e+23. The step from ef4f to ef50 also crosses into the exponent form,
    // from 999999999999999900000 to 1e+21.
    const Case cases[] = {
        {0x0000000000000000, "0"},
        {0x8000000000000000, "0"},
        {0x0000000000000001, "5e-324"},
        {0x8000000000000001, "-5e-324"},
        {0x7fefffffffffffff, "1.7976931348623157e+308"},
        {0xffefffffffffffff, "-1.7976931348623157e+308"},
        {0x4340000000000000, "9007199254740992"},
        {0xc340000000000000, "-9007199254740992"},
        {0x4430000000000000, "295147905179352830000"},
        {0x44b52d02c7e14af5, "9.999999999999997e+22"},
        {0x44b52d02c7e14af6, "1e+23"},
        {0x44b52d02c7e14af7, "1.0000000000000001e+23"},
        {0x444b1ae4d6e2ef4e, "999999999999999700000"},
        {0x444b1ae4d6e2ef4f, "999999999999999900000"},
        {0x444b1ae4d6e2ef50, "1e+21"},
        {0x3eb0c6f7a0b5ed8c, "9.999999999999997e-7"},
        {0x3eb0c6f7a0b5ed8d, "0.000001"},
        {0x41b3de4355555553, "333333333.3333332"},
        {0x41b3de4355555554, "333333333.33333325"},
        {0x41b3de4355555555, "333333333.3333333"},
        {0x41b3de4355555556, "333333333.3333334"},
        {0x41b3de4355555557, "333333333.33333343"},
        {0xbecbf647612f3696, "-0.0000033333333333333333"},
        {0x43143ff3c1cb0959, "1424953923781206.2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(JSONValue::canonicalNumber(fromBits(c.bits)), c.text);
        // The static function and the writer of a whole value must agree, so both are held to the
        // same text.
        EXPECT_EQ(JSONValue(fromBits(c.bits)).canonicalString(), c.text);
    }
    // NaN and the infinities have no JSON form.
    for (const std::uint64_t bits : {0x7fffffffffffffffULL, 0x7ff0000000000000ULL, 0xfff0000000000000ULL}) {
        EXPECT_THROW(JSONValue::canonicalNumber(fromBits(bits)), JSONWriteError);
        // A number without a JSON form can sit in a value, and it is the writing that fails.
        // Nested in a list it makes the whole write throw, where JavaScript's JSON.stringify would
        // put null.
        EXPECT_THROW(JSONValue::makeArray({fromBits(bits)}).canonicalString(), JSONWriteError);
        EXPECT_THROW(JSONValue::makeArray({fromBits(bits)}).prettyString(), JSONWriteError);
    }
}

TEST(MapJSONWriter, NumberLayouts) {
    struct Case {
        double x;
        const char* text;
        const char* why;
    };
    // Plain digits serve from 1e-6 up to just below 1e21, and the exponent form on either side of
    // that. 123e18 has the digits 123 and is filled up with eighteen zeros to twenty-one digits,
    // while 1e21 would need twenty-two and becomes 1e+21. A positive exponent carries its plus
    // sign, and no exponent is padded with zeros.
    const Case cases[] = {
        {1, "1", "one"},
        {-1.5, "-1.5", "negative fraction"},
        {0.1, "0.1", "tenth"},
        {100, "100", "not 1e2"},
        {1e-6, "0.000001", "plain down to 1e-6"},
        {1e-7, "1e-7", "exponent from 1e-7"},
        {1.5e-7, "1.5e-7", "exponent with a fraction"},
        {1e15, "1000000000000000", "sixteen digits"},
        {1e20, "100000000000000000000", "twenty-one digits"},
        {1e21, "1e+21", "exponent from 1e21"},
        {1.5e300, "1.5e+300", "large"},
        {123456789.125, "123456789.125", "fraction"},
        {-0.0, "0", "minus zero"},
        {5e-324, "5e-324", "smallest subnormal, one digit"},
        {0.05, "0.05", "twentieth"},
        {1000, "1000", "thousand"},
        {4.5, "4.5", "four and a half"},
        {2e-3, "0.002", "small"},
        {1e-27, "1e-27", "tiny"},
        {1e30, "1e+30", "big"},
        {999999999999999.9, "999999999999999.9", "just below 1e15"},
        {123e18, "123000000000000000000", "whole number below 1e21"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(JSONValue::canonicalNumber(c.x), c.text);
    }
}

// The canonical form writes every number as ECMAScript does, so an exact integer beyond 2^53 is the
// text of its nearest double; the pretty and compact forms and the readers' text keep its digits.
TEST(MapJSONWriter, ExactIntegersKeepTheirDigitsExceptInTheCanonicalForm) {
    struct Case {
        const char* input;
        const char* canonical;
        // The text that numberText() and the compact form must both give, and the pretty form too
        // apart from its final newline.
        const char* exact;
    };
    // 18446744073709551615 is 2^64 - 1, whose nearest double is 2^64. The canonical form therefore
    // writes 18446744073709552000, the shortest digits of that double filled up with zeros. The
    // input 18446744073709551616 is one too large for 64 bits, so it is a float from the start and
    // has the rounded text in all forms.
    const Case cases[] = {
        {"18446744073709551615", "18446744073709552000", "18446744073709551615"},
        {"9007199254740993", "9007199254740992", "9007199254740993"},
        {"9007199254740992", "9007199254740992", "9007199254740992"},
        {"-9007199254740993", "-9007199254740992", "-9007199254740993"},
        {"-9223372036854775808", "-9223372036854776000", "-9223372036854775808"},
        {"999999999999999", "999999999999999", "999999999999999"},
        {"1000000000000001", "1000000000000001", "1000000000000001"},
        {"18446744073709551616", "18446744073709552000", "18446744073709552000"}, // a float already
        {"1.0", "1", "1"},
        {"-0", "0", "0"},
        {"0", "0", "0"},
        {"1E2", "100", "100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const JSONValue v = JSONValue::parse(c.input);
        EXPECT_EQ(v.canonicalString(), c.canonical);
        EXPECT_EQ(v.numberText(), c.exact);
        EXPECT_EQ(v.compactString(), c.exact);
        EXPECT_EQ(v.prettyString(), std::string(c.exact) + "\n");
    }
    // The members are given as id, at, list and come out as at, id, list, so the compact form
    // sorts keys just as the canonical one does. The two texts below differ in the digits of the
    // id alone.
    const JSONValue ids = JSONValue::makeObject({{"id", JSONValue(std::uint64_t{12345678901234567890u})},
                                                 {"at", JSONValue(-1)},
                                                 {"list", JSONValue::parse("[1, 2]")}});
    EXPECT_EQ(ids.canonicalString(), "{\"at\":-1,\"id\":12345678901234567000,\"list\":[1,2]}");
    EXPECT_EQ(ids.compactString(), "{\"at\":-1,\"id\":12345678901234567890,\"list\":[1,2]}");
    const auto compact = ids.compactData();
    EXPECT_EQ(std::string(compact.begin(), compact.end()), ids.compactString());
    // The compact and the pretty text bring back an equal value because they keep the digits of
    // the id. The canonical text wouldn't: it reads back as the exact integer
    // 12345678901234567000, which differs from 12345678901234567890.
    EXPECT_EQ(JSONValue::parse(ids.compactString()), ids);
    EXPECT_EQ(JSONValue::parse(ids.prettyString()), ids);
    EXPECT_THROW(JSONValue::makeArray({std::numeric_limits<double>::infinity()}).compactString(),
                 JSONWriteError);
}

TEST(MapJSONWriter, DocumentsOfRFC8785) {
    // The sorting example: keys in UTF-16 code-unit order.
    EXPECT_EQ(canonical("{\n"
                        "  \"\\u20ac\": \"Euro Sign\",\n"
                        "  \"\\r\": \"Carriage Return\",\n"
                        "  \"\\ufb33\": \"Hebrew Letter Dalet With Dagesh\",\n"
                        "  \"1\": \"One\",\n"
                        "  \"\\ud83d\\ude00\": \"Emoji: Grinning Face\",\n"
                        "  \"\\u0080\": \"Control\",\n"
                        "  \"\\u00f6\": \"Latin Small Letter O With Diaeresis\"\n"
                        "}"),
              "{\"\\r\":\"Carriage Return\",\"1\":\"One\",\"\xC2\x80\":\"Control\","
              "\"\xC3\xB6\":\"Latin Small Letter O With Diaeresis\",\"\xE2\x82\xAC\":\"Euro Sign\","
              "\"\xF0\x9F\x98\x80\":\"Emoji: Grinning Face\",\"\xEF\xAC\xB3\":\"Hebrew Letter Dalet With "
              "Dagesh\"}");
    // The whole example.
    EXPECT_EQ(
        canonical("{\n"
                  "  \"numbers\": [333333333.33333329, 1E30, 4.50, 2e-3, 0.000000000000000000000000001],\n"
                  "  \"string\": \"\\u20ac$\\u000F\\u000aA'\\u0042\\u0022\\u005c\\\\\\\"\\/\",\n"
                  "  \"literals\": [null, true, false]\n"
                  "}"),
        "{\"literals\":[null,true,false],\"numbers\":[333333333.3333333,1e+30,4.5,0.002,1e-27],"
        "\"string\":\"\xE2\x82\xAC$\\u000f\\nA'B\\\"\\\\\\\\\\\"/\"}");
}

TEST(MapJSONWriter, CanonicalEdgeCases) {
    struct Case {
        std::string input;
        std::string text;
        const char* why;
    };
    const Case cases[] = {
        {"{\"b\":1,\"a\":2,\"\xC3\xA9\":true}", "{\"a\":2,\"b\":1,\"\xC3\xA9\":true}", "sorted, no spaces"},
        {"{\"\\ue000\":1,\"\\ud800\\udc00\":2}", "{\"\xF0\x90\x80\x80\":2,\"\xEE\x80\x80\":1}",
         "U+10000 before U+E000"},
        {"{\"ab\":1,\"a\":2}", "{\"a\":2,\"ab\":1}", "a prefix first"},
        {"\"\\t\\n\\\"\\\\\\u0001\x7F\"", "\"\\t\\n\\\"\\\\\\u0001\x7F\"", "escapes and raw DEL"},
        {"\"\\b\\f\\r\\u001f\\u0000/\\/\"", "\"\\b\\f\\r\\u001f\\u0000//\"",
         "short escapes, \\u00xx, slash raw"},
        {"\"\\u2028\\u2029\\u00e9\"", "\"\xE2\x80\xA8\xE2\x80\xA9\xC3\xA9\"", "no \\u for non-ASCII"},
        {"[ ]", "[]", "empty list"},
        {" { } ", "{}", "empty object"},
        {"[1, [2, {\"x\" : null}], true]", "[1,[2,{\"x\":null}],true]", "nesting"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(canonical(c.input), c.text);
    }
    // The byte form holds the same text as the string form, with no newline or terminator at the
    // end.
    const std::vector<std::uint8_t> bytes = JSONValue::parse("{\"a\":[1]}").canonicalData();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "{\"a\":[1]}");
}

TEST(MapJSONWriter, CanonicalOutputIsAFixedPoint) {
    // The first pass may change a number, but the second must not. 18446744073709551615 becomes
    // 18446744073709552000, which is too large for 64 bits, so it is read as the float 2^64 and
    // gets the same text again. 9007199254740993 becomes 9007199254740992, an exact integer that
    // its double can hold.
    const char* docs[] = {
        "{\"z\":[1.5,-0,1e21,1e-7,\"\\u0007\"],\"\xF0\x9F\x98\x80\":{},\"\xEF\xBF\xBF\":[],\"a\":null}",
        "[18446744073709551615,-9223372036854775808,9007199254740993,0.1,123456789012345678901234567890]",
        "\"\\ud83d\\ude00 \\\\ \\\" \\/\"",
    };
    for (const char* doc : docs) {
        const std::string once = canonical(doc);
        EXPECT_EQ(canonical(once), once);
        EXPECT_EQ(JSONValue::parse(once).canonicalString(), once);
    }
    // A whole float above 2^53 is written with its shortest digits, which read back as an exact
    // integer; the two still compare equal, as floats.
    const JSONValue big(-922337243685477504.0);
    // Doubles of this size lie 128 apart, so a text ending in 500 is close enough to name the
    // double ending in 504. Read back, it is an exact integer four away from the float, and the
    // two are equal and hash alike because it rounds to that same double.
    EXPECT_EQ(big.canonicalString(), "-922337243685477500");
    EXPECT_EQ(JSONValue::parse(big.canonicalString()), big);
    EXPECT_EQ(JSONValue::parse(big.canonicalString()).hash(), big.hash());
}

// The deepest document any parse lets through is written, copied, compared and hashed.
TEST(MapJSONWriter, TheDeepestDocumentIsHandledWhole) {
    std::string open, close;
    // Each turn opens one list and one object inside it, so 256 turns nest 512 levels deep. The
    // closing text grows in step and mirrors the opening one.
    for (int i = 0; i < 256; ++i) {
        open += "[{\"a\":";
        close += "}]";
    }
    const std::string text = open + "1" + close;
    const JSONValue doc = JSONValue::parse(text, {100'000, 8'000'000, 65'536});
    // The text has no spaces and a single key in each object, so sorting changes nothing and both
    // writers must give back exactly the input.
    EXPECT_EQ(doc.canonicalString(), text);
    EXPECT_EQ(doc.compactString(), text);
    // The pretty text is read with 512 as the first limit, which is exactly the number of levels
    // in the document.
    EXPECT_EQ(JSONValue::parse(doc.prettyString(), {512, 8'000'000, 65'536}), doc);
    const JSONValue copy = doc;
    EXPECT_EQ(copy, doc);
    EXPECT_EQ(copy.hash(), doc.hash());
}

TEST(MapJSONWriter, PrettyForm) {
    // A list of numbers stays on one line when it is short: [1,2] does, and so does the list of
    // four in the next check, but five numbers are broken up. A string among the elements breaks
    // up even a list of two. Empty lists and objects stay closed, and keys come out sorted.
    EXPECT_EQ(JSONValue::parse(
                  "{\"short\":[1,2],\"long\":[1,2,3,4,5],\"empty\":{},\"none\":[],\"mixed\":[1,\"a\"]}")
                  .prettyString(),
              "{\n"
              "  \"empty\": {},\n"
              "  \"long\": [\n"
              "    1,\n"
              "    2,\n"
              "    3,\n"
              "    4,\n"
              "    5\n"
              "  ],\n"
              "  \"mixed\": [\n"
              "    1,\n"
              "    \"a\"\n"
              "  ],\n"
              "  \"none\": [],\n"
              "  \"short\": [1,2]\n"
              "}\n");
    // The outer list has just two elements but is still broken up, since they are containers.
    // Indentation grows by two spaces a level.
    EXPECT_EQ(JSONValue::parse("[[1,2,3,4],{\"a\":{\"b\":true}}]").prettyString(), "[\n"
                                                                                   "  [1,2,3,4],\n"
                                                                                   "  {\n"
                                                                                   "    \"a\": {\n"
                                                                                   "      \"b\": true\n"
                                                                                   "    }\n"
                                                                                   "  }\n"
                                                                                   "]\n");
    EXPECT_EQ(JSONValue::parse("\"a\\tb\"").prettyString(), "\"a\\tb\"\n");
    EXPECT_EQ(JSONValue::parse("1e21").prettyString(), "1e+21\n");
    EXPECT_EQ(JSONValue::parse("{}").prettyString(), "{}\n");
    const std::vector<std::uint8_t> bytes = JSONValue::parse("[1]").prettyData();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "[1]\n");
    std::string indented;
    // The second argument is the level the value sits at. At level 1 the member is indented by
    // four spaces and the closing brace by two. The opening brace gets no indent and no newline
    // follows the end, so the value can go right after a key that is already written.
    JSONValue::parse("{\"a\":1}").writePretty(indented, 1);
    EXPECT_EQ(indented, "{\n    \"a\": 1\n  }");
    const JSONValue doc = JSONValue::parse("{\"b\":[[1,2],[3,4,5,6,7]],\"a\":\"x\"}");
    EXPECT_EQ(JSONValue::parse(doc.prettyString()), doc);
}

// Our number text against Node's String(x), which is ECMAScript's Number::toString, over a million
// doubles drawn from every part of the range.
TEST(MapJSONWriter, NumbersMatchNode) {
    // Without Node there is nothing to compare with, so the test is skipped and doesn't fail.
    if (!rovantest::hasProgram("/usr/bin/node")) GTEST_SKIP() << "node is not installed";
    const std::size_t count = 1'000'000; // about 3 s under AddressSanitizer
    SplitMix rng{0x5EED0F0A11D0B1E5ULL};
    std::vector<double> values;
    values.reserve(count);
    std::string input;
    // A value takes at most sixteen hex digits and a newline, so 17 bytes apiece is enough for the
    // whole input without growing the string.
    input.reserve(count * 17);
    while (values.size() < count) {
        const std::uint64_t r = rng.next();
        double x;
        // The case depends on how many values are already accepted, not on how many were drawn. A
        // rejected draw is thus repeated in the same case, and the four cases get 250,000 values
        // each.
        switch (values.size() % 4) {
        case 0: // any bit pattern: every exponent, subnormals included
            x = fromBits(r);
            break;
        case 1: // short decimals, as people write them
            // The remainder gives a whole number from -1000000 to 1000000, and the upper half of r
            // picks a divisor from 10^0 to 10^7. A remainder of 1123456 with the power 3 gives
            // 123456 / 1000 = 123.456.
            x = static_cast<double>(static_cast<std::int64_t>(r % 2000001) - 1000000) /
                std::pow(10.0, static_cast<int>((r >> 32) % 8));
            break;
        case 2: // near the layout boundaries 1e-7, 1e15 and 1e21
            // The mask keeps the sign and the 52 fraction bits and clears the exponent, which must
            // be empty before a new one is put in. The exponent fields 0x3E7, 0x431 and 0x445 less
            // the bias of 1023 are -24, 50 and 70. The magnitudes so start at 2^-24, 2^50 or 2^70,
            // about 6e-8, 1.1e15 and 1.2e21, and stay below twice that.
            x = fromBits((r & 0x800FFFFFFFFFFFFFULL) | (std::uint64_t{(r >> 52) % 3 == 0   ? 0x3E7u
                                                                      : (r >> 52) % 3 == 1 ? 0x431u
                                                                                           : 0x445u}
                                                        << 52));
            break;
        default: // whole numbers up to 2^64
            // The low six bits of r choose a shift of 0 to 63, which spreads the values over all
            // sizes and keeps the shift within the width of the type. Values above 2^53 are
            // rounded when they become doubles.
            x = static_cast<double>(r >> ((r & 63)));
            break;
        }
        // An arbitrary bit pattern can be a NaN or an infinity, for which canonicalNumber throws.
        // Skipping before push_back keeps the values and the input lines in step.
        if (!std::isfinite(x)) continue;
        values.push_back(x);
        char buf[17];
        // Sending the bits in hex gives Node the identical double, with no decimal parsing in
        // between. Sixteen digits hold any 64-bit number, so the conversion can't run out of room.
        // Leading zeros are dropped, and 5e-324 is sent as just "1".
        const auto end = std::to_chars(buf, buf + 16, std::bit_cast<std::uint64_t>(x), 16).ptr;
        input.append(buf, end);
        input.push_back('\n');
    }
    // The script uses single quotes throughout because it is put between double quotes on the
    // command line. DataView writes and reads big-endian unless told otherwise, so setBigUint64
    // followed by getFloat64 turns the bits back into the double. Blank lines, such as the one
    // after the last newline, are skipped.
    const std::string script =
        "const lines=require('fs').readFileSync(0,'latin1').split('\\n');const b=new DataView(new "
        "ArrayBuffer(8));"
        "const out=[];for(const l of lines){if(!l)continue;b.setBigUint64(0,BigInt('0x'+l));"
        "out.push(String(b.getFloat64(0)));}process.stdout.write(out.join('\\n')+'\\n');";
    const auto output = rovantest::runWithInput("/usr/bin/node -e \"" + script + "\"", input);
    ASSERT_TRUE(output.has_value());
    std::size_t start = 0, mismatches = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::size_t end = output->find('\n', start);
        // Has to stop the test here: without a newline, the length computed next would be
        // meaningless.
        ASSERT_NE(end, std::string::npos) << "node gave fewer lines";
        const std::string_view theirs(output->data() + start, end - start);
        start = end + 1;
        const std::string ours = JSONValue::canonicalNumber(values[i]);
        // The counter goes up for every mismatch, but just the first ten are printed. The order
        // within the condition matters, because the increment must run when the texts differ and
        // not otherwise.
        if (ours != theirs && ++mismatches <= 10)
            ADD_FAILURE() << std::hex << std::bit_cast<std::uint64_t>(values[i]) << ": ours " << ours
                          << ", node " << theirs;
    }
    EXPECT_EQ(mismatches, 0u) << "of " << values.size();
}

// Whole documents against a canonical writer in JavaScript (keys sorted by JavaScript's own string
// order, which is UTF-16 code-unit order; JSON.stringify for strings and numbers), fed with our
// pretty form of the same values.
TEST(MapJSONWriter, DocumentsMatchNode) {
    if (!rovantest::hasProgram("/usr/bin/node")) GTEST_SKIP() << "node is not installed";
    SplitMix rng{0xC0FFEE5EED5ULL};
    // The pieces are chosen to collide and to sort awkwardly. é comes in both spellings and the
    // Kelvin sign next to K, which are equal as Unicode text, so two keys may fold into one.
    // U+10000 and the emoji come before U+E000, U+FB33 and U+FFFF in UTF-16 order but after them
    // in UTF-8 order.
    const std::vector<std::string> pieces = {"a",
                                             "b",
                                             "Z",
                                             "0",
                                             " ",
                                             "\t",
                                             "\n",
                                             "\x01",
                                             "\x1F",
                                             "\"",
                                             "\\",
                                             "/",
                                             "\x7F",
                                             "\xC3\xA9",
                                             "e\xCC\x81",
                                             "\xE2\x82\xAC",
                                             "\xEF\xBF\xBF",
                                             "\xEE\x80\x80",
                                             "\xF0\x9F\x98\x80",
                                             "\xF0\x90\x80\x80",
                                             "\xE2\x80\xA8",
                                             "\xEF\xAC\xB3",
                                             "\xC2\x80",
                                             "\xE2\x84\xAA",
                                             "K"};
    auto text = [&] {
        std::string t;
        // Joins zero to four pieces, so empty strings and empty keys turn up, as do repeated keys.
        for (std::uint64_t n = rng.next() % 5; n > 0; --n)
            t += pieces[rng.next() % pieces.size()];
        return t;
    };
    // A std::function lets the lambda call itself. Beyond depth 3 the draw is limited to the first
    // five cases, which are scalars, so containers start at depths 0 to 3 and the recursion ends.
    std::function<JSONValue(int)> make = [&](int depth) -> JSONValue {
        switch (rng.next() % (depth > 3 ? 5 : 7)) {
        case 0:
            return JSONValue();
        case 1:
            return JSONValue(rng.next() % 2 == 0);
        case 2: {
            const double x = std::bit_cast<double>(rng.next());
            // The writers refuse NaN and the infinities, so such a pattern is replaced by a small
            // multiple of 1/8.
            return std::isfinite(x) ? JSONValue(x) : JSONValue(static_cast<double>(rng.next() % 1000) / 8);
        }
        case 3:
            switch (rng.next() % 4) {
            case 0:
                return JSONValue(static_cast<std::int64_t>(rng.next() % 2'000'000) - 1'000'000);
            case 1: // exact integers of every size up to 64 bits, which JavaScript reads as doubles
                return JSONValue(rng.next() >> (rng.next() % 64));
            case 2:
                // Shifting by at least one clears the top bit, so the number fits into int64 and
                // its negation can't overflow.
                return JSONValue(-static_cast<std::int64_t>(rng.next() >> (1 + rng.next() % 63)));
            default: // just past 2^53, where the digits and the double part ways
                // The odd numbers here have no double of their own. For 2^53 + 1 the pretty text
                // says 9007199254740993, which Node rounds on reading, and our canonical form must
                // round in the same way to 9007199254740992.
                return JSONValue((std::uint64_t{1} << 53) + rng.next() % 1000);
            }
        case 4:
            return JSONValue(text());
        case 5: {
            std::vector<JSONValue> elements;
            for (std::uint64_t n = rng.next() % 6; n > 0; --n)
                elements.push_back(make(depth + 1));
            return JSONValue::makeArray(std::move(elements));
        }
        default: {
            std::vector<std::pair<std::string, JSONValue>> members;
            for (std::uint64_t n = rng.next() % 12; n > 0; --n)
                members.emplace_back(text(), make(depth + 1));
            return JSONValue::makeObject(std::move(members));
        }
        }
    };
    std::vector<JSONValue> docs;
    for (int i = 0; i < 3000; ++i)
        docs.push_back(make(0));
    // docs isn't moved from, because the loop below writes each document again on its own.
    const JSONValue all = JSONValue::makeArray(docs);
    // The test for an array comes first and null is ruled out, since typeof gives 'object' for
    // both. The explicit sort is needed because JavaScript lists integer-like keys such as "0"
    // ahead of the others, whatever their order in the text.
    const std::string script =
        "const c=v=>Array.isArray(v)?'['+v.map(c).join(',')+']':v!==null&&typeof v==='object'?"
        "'{'+Object.keys(v).sort().map(k=>JSON.stringify(k)+':'+c(v[k])).join(',')+'}':JSON.stringify(v);"
        "const docs=JSON.parse(require('fs').readFileSync(0,'utf8'));"
        "process.stdout.write(docs.map(c).join('\\n')+'\\n');";
    const auto output = rovantest::runWithInput("/usr/bin/node -e \"" + script + "\"", all.prettyString());
    ASSERT_TRUE(output.has_value());
    std::string ours;
    // A newline inside a string is written as an escape, so one line holds exactly one document
    // and the line number reported below is its index in docs.
    for (const JSONValue& doc : docs)
        ours += doc.canonicalString() + "\n";
    if (ours != *output) {
        std::size_t start = 0, line = 0;
        while (true) {
            // One offset serves both texts, because all lines before it were equal and so equally
            // long. The loop is entered only when the texts differ, so it reaches a line that
            // doesn't match; if one text ends early, its missing newline makes a and b differ.
            const std::size_t a = ours.find('\n', start), b = output->find('\n', start);
            if (a != b || ours.compare(start, a - start, *output, start, b - start) != 0) {
                ADD_FAILURE() << "document " << line << ": ours " << ours.substr(start, a - start)
                              << "\nnode " << output->substr(start, b - start);
                break;
            }
            start = a + 1;
            ++line;
        }
    }
}
