/*
 * Tests the two compact JSON writers, one that sorts keys and one that keeps their order. One
 * sample value goes through both forms, parsed integers are checked digit by digit, and numbers
 * that JSON can't hold must be refused. Python's json module then serves as an independent judge
 * of the sorted form.
 */
#include "RovanJSON/JSONEmit.hpp"
#include "tests/Common/Subprocess.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace rovancore;

namespace {

// The keys are out of order on purpose, with upper case, a prefix pair (a, ab) and a non-ASCII
// key. The last number is -(2^53 + 1), which a double can't hold.
JSONValue sample() {
    return JSONValue::makeObject({
        {"race", std::numeric_limits<std::uint64_t>::max()},
        {"b", JSONValue::makeArray({1.5, 1.0, -0.0, 1e21, 0.1, std::int64_t{-9007199254740993}})},
        {"a", JSONValue::makeObject({{"z", nullptr}, {"Z", true}, {"\xC3\xA9", "t\"ab\t\xE2\x9C\x93/"}})},
        {"B", JSONValue::makeObject({})},
        {"ab", JSONValue::makeArray({})},
    });
}

} // namespace

TEST(JSONEmit, SortedAndOrderedCompactForms) {
    // Whole reals lose their fraction and -0.0 its sign. Quotes and tabs are escaped, while the
    // slash and non-ASCII text are written as they are.
    EXPECT_EQ(JSONEmit::sortedCompact(sample()),
              "{\"B\":{},\"a\":{\"Z\":true,\"z\":null,\"\xC3\xA9\":\"t\\\"ab\\t\xE2\x9C\x93/\"},"
              "\"ab\":[],\"b\":[1.5,1,0,1e+21,0.1,-9007199254740993],\"race\":18446744073709551615}");
    EXPECT_EQ(JSONEmit::orderedCompact(sample()),
              "{\"race\":18446744073709551615,\"b\":[1.5,1,0,1e+21,0.1,-9007199254740993],"
              "\"a\":{\"z\":null,\"Z\":true,\"\xC3\xA9\":\"t\\\"ab\\t\xE2\x9C\x93/\"},\"B\":{},\"ab\":[]}");
    // The writer appends to the string and keeps what it already holds.
    std::string out = "x";
    JSONEmit::writeSortedCompact(out, JSONValue(7));
    EXPECT_EQ(out, "x7");
}

// Exact integers of a parsed document keep their digits; the canonical writer would round those
// beyond 2^53.
TEST(JSONEmit, ParsedIntegersKeepEveryDigit) {
    const auto value = JSONValue::parse(R"({"seed":9007199254740993,"min":-9223372036854775808,"x":2.50})");
    EXPECT_EQ(JSONEmit::sortedCompact(value),
              R"({"min":-9223372036854775808,"seed":9007199254740993,"x":2.5})");
    EXPECT_EQ(JSONEmit::orderedCompact(value),
              R"({"seed":9007199254740993,"min":-9223372036854775808,"x":2.5})");
}

TEST(JSONEmit, NonFiniteNumbersAreRefused) {
    for (const double x : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        // The number sits two levels down, so the refusal must come out of nested values too.
        const auto value = JSONValue::makeObject({{"t", JSONValue::makeArray({x})}});
        EXPECT_THROW(JSONEmit::sortedCompact(value), JSONWriteError);
        EXPECT_THROW(JSONEmit::orderedCompact(value), JSONWriteError);
    }
}

// python3's json module, sorting keys by code point, writes the same bytes for a document without
// reals (its float text differs by design), large objects included.
TEST(JSONEmit, SortedFormMatchesPythonsSortKeys) {
    const char* const python = "/usr/bin/python3";
    if (!rovantest::hasProgram(python)) GTEST_SKIP() << "no " << python << " to compare with";
    std::vector<std::pair<std::string, JSONValue>> members;
    // 37 and 40 share no factor, so the keys take each number from 0 to 39 once, out of order: 0,
    // 37, 34 and so on.
    for (int i = 0; i < 40; ++i)
        members.emplace_back("k" + std::to_string((i * 37) % 40) + (i % 3 ? "\xC3\xA9" : "~"),
                             JSONValue::makeArray({i, "v\n" + std::to_string(i), i % 2 == 0}));
    // U+1F6B2 sorts after U+FF21 of the next line by code point, but before it by UTF-16 units, so
    // this pair tells the two orders apart.
    members.emplace_back("\xF0\x9F\x9A\xB2", std::numeric_limits<std::uint64_t>::max());
    members.emplace_back("\xEF\xBC\xA1", nullptr);
    const JSONValue value = JSONValue::makeObject(std::move(members));
    const std::string ours = JSONEmit::sortedCompact(value);
    // Python gets the unsorted form and has to do its own sorting.
    const auto theirs = rovantest::runWithInput(
        std::string(python) +
            " -c 'import json,sys; sys.stdout.write(json.dumps(json.loads(sys.stdin.read()), "
            "sort_keys=True, separators=(\",\",\":\"), ensure_ascii=False))'",
        JSONEmit::orderedCompact(value));
    ASSERT_TRUE(theirs);
    EXPECT_EQ(ours, *theirs);
}
