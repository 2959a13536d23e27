// Typed readers with JSON paths, the member reader and its unknown keys, and the object builder.
#include "RovanJSON/JSONFields.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using rovancore::JSONFields;
using rovancore::JSONObjectBuilder;
using rovancore::JSONPoint;
using rovancore::JSONPoint3;
using rovancore::JSONValue;
using rovancore::MapDecodeError;

namespace {

// The error text (path: message) that `read` fails with, or "ok".
std::string failure(const std::function<void()>& read) {
    // Only MapDecodeError is turned into text. Any other exception passes through and fails the
    // test that called this, so a wrong error type can't be taken for a refusal.
    try {
        read();
    } catch (const MapDecodeError& e) {
        return e.what();
    }
    return "ok";
}

} // namespace

// The rows mark out three ranges for whole numbers. integer stops at 2^53 on either side, so
// 9007199254740993 is refused rather than rounded to its neighbour. int64 and uint64 use their
// full ranges. A whole float such as 12.0 is accepted, yet 1e19 is refused by uint64 although it
// would fit, because a number that large has to be written in digits.
TEST(MapJSONFields, ReadersOfOneValue) {
    // One row: the text to parse, the reader to run on it, and the outcome that failure() must
    // return. Rows that expect ok mostly check the value inside their own reader.
    struct Case {
        std::string_view json;
        std::function<void(const JSONValue&)> read;
        // Holds the full text with its path, or ok when the read must succeed.
        std::string error;
        const char* why;
    };
    // The bytes are an ellipsis in UTF-8, as the reader's messages write it.
    const std::string list = "a list [ \xE2\x80\xA6 ]";
    const Case cases[] = {
        {"\"x\"", [](const JSONValue& v) { EXPECT_EQ(JSONValue::string(v, "p"), "x"); }, "ok", "string"},
        {"1", [](const JSONValue& v) { JSONValue::string(v, "p"); }, "p: expected a string, found a number",
         "not a string"},
        {"true", [](const JSONValue& v) { JSONValue::number(v, "p"); },
         "p: expected a number, found true or false", "not a number"},
        {"3.0", [](const JSONValue& v) { EXPECT_EQ(JSONValue::integer(v, "p"), 3); }, "ok", "3.0 is whole"},
        {"-0", [](const JSONValue& v) { EXPECT_EQ(JSONValue::integer(v, "p"), 0); }, "ok", "-0 gives 0"},
        {"9007199254740992",
         [](const JSONValue& v) { EXPECT_EQ(JSONValue::integer(v, "p"), 9007199254740992); }, "ok",
         "2^53 itself"},
        {"-9007199254740992.0",
         [](const JSONValue& v) { EXPECT_EQ(JSONValue::integer(v, "p"), -9007199254740992); }, "ok",
         "-2^53 as float"},
        {"2.5", [](const JSONValue& v) { JSONValue::integer(v, "p"); },
         "p: expected a whole number, found 2.5", "fraction"},
        {"9007199254740994", [](const JSONValue& v) { JSONValue::integer(v, "p"); },
         "p: expected a whole number, found 9007199254740994", "2^53 + 2"},
        {"9007199254740993", [](const JSONValue& v) { JSONValue::integer(v, "p"); },
         "p: expected a whole number, found 9007199254740993", "2^53 + 1, not rounded"},
        {"1e20", [](const JSONValue& v) { JSONValue::integer(v, "p"); },
         "p: expected a whole number, found 100000000000000000000", "1e20"},
        {"\"3\"", [](const JSONValue& v) { JSONValue::integer(v, "p"); },
         "p: expected a number, found a string", "string for integer"},
        {"18446744073709551615",
         [](const JSONValue& v) { EXPECT_EQ(JSONValue::uint64(v, "p"), 18446744073709551615u); }, "ok",
         "largest unsigned"},
        {"12.0", [](const JSONValue& v) { EXPECT_EQ(JSONValue::uint64(v, "p"), 12u); }, "ok", "whole float"},
        {"-1", [](const JSONValue& v) { JSONValue::uint64(v, "p"); },
         "p: expected a whole number from 0 to 18446744073709551615, found -1", "negative unsigned"},
        {"-1.0", [](const JSONValue& v) { JSONValue::uint64(v, "p"); },
         "p: expected a whole number from 0 to 18446744073709551615, found -1", "negative float"},
        {"1.5", [](const JSONValue& v) { JSONValue::uint64(v, "p"); },
         "p: expected a whole number, found 1.5", "fraction unsigned"},
        {"1e19", [](const JSONValue& v) { JSONValue::uint64(v, "p"); },
         "p: expected a whole number written in digits, found 10000000000000000000", "big float"},
        {"-9223372036854775808", [](const JSONValue& v) { EXPECT_EQ(JSONValue::int64(v, "p"), INT64_MIN); },
         "ok", "smallest signed"},
        {"9223372036854775808", [](const JSONValue& v) { JSONValue::int64(v, "p"); },
         "p: expected a whole number from -9223372036854775808 to 9223372036854775807, found "
         "9223372036854775808",
         "past signed"},
        {"\"x\"", [](const JSONValue& v) { JSONValue::boolean(v, "p"); },
         "p: expected true or false, found a string", "not a bool"},
        {"{}", [](const JSONValue& v) { JSONValue::array(v, "p"); },
         "p: expected a list [ \xE2\x80\xA6 ], found an object { \xE2\x80\xA6 }", "not a list"},
        {"[1,2]",
         [](const JSONValue& v) {
             // A point needs exactly two numbers. The rows below show that a wrong count is
             // reported for the point itself (p), a wrong element under its own index (p[1]).
             EXPECT_EQ(JSONValue::point(v, "p"), (JSONPoint{1, 2}));
         },
         "ok", "point"},
        {"[1,2,3]", [](const JSONValue& v) { JSONValue::point(v, "p"); },
         "p: expected a point [x, y], found a list of 3", "three for a point"},
        {"5", [&](const JSONValue& v) { JSONValue::point(v, "p"); },
         "p: expected a list [ \xE2\x80\xA6 ], found a number", "number for a point"},
        {"[1,\"a\"]", [](const JSONValue& v) { JSONValue::point(v, "p"); },
         "p[1]: expected a number, found a string", "string in a point"},
        {"[1,2,3]",
         [](const JSONValue& v) {
             EXPECT_EQ(JSONValue::point3(v, "p"), (JSONPoint3{1, 2, 3}));
         },
         "ok", "point3"},
        {"[1,2]", [](const JSONValue& v) { JSONValue::point3(v, "p"); },
         "p: expected a point [x, y, height], found a list of 2", "two for a point3"},
        {"[1,2,null]", [](const JSONValue& v) { JSONValue::point3(v, "p"); },
         "p[2]: expected a number, found null", "null in a point3"},
        {"[[1,2],[3]]", [](const JSONValue& v) { JSONValue::list(v, "p", &JSONValue::point); },
         "p[1]: expected a point [x, y], found a list of 1", "list of points"},
        {"[1,2]",
         [](const JSONValue& v) {
             // list runs the given reader on every element and hands it the element's path, which
             // is how the row above comes to name p[1].
             EXPECT_EQ(JSONValue::list(v, "", &JSONValue::number), (std::vector<double>{1, 2}));
         },
         "ok", "list of numbers"},
        {"[]", [](const JSONValue& v) { JSONValue::string(v, ""); }, "expected a string, found " + list,
         "empty path: message alone"},
    };
    for (const Case& c : cases) {
        // Names the row in every failure, including those raised inside its reader, which would
        // otherwise show only a line of the table.
        SCOPED_TRACE(c.why);
        const JSONValue v = JSONValue::parse(c.json);
        EXPECT_EQ(failure([&] { c.read(v); }), c.error);
    }
}

TEST(MapJSONFields, IntegerOfNonFiniteNumbers) {
    // JSON text has no form for infinity or NaN, so these values are made directly instead of
    // being parsed.
    EXPECT_EQ(failure([] { JSONValue::integer(JSONValue(std::numeric_limits<double>::infinity()), "p"); }),
              "p: expected a whole number, found Infinity");
    EXPECT_EQ(failure([] { JSONValue::integer(JSONValue(std::nan("")), "p"); }),
              "p: expected a whole number, found NaN");
}

TEST(MapJSONFields, MemberReaders) {
    const JSONValue doc =
        JSONValue::parse("{\"name\":\"x\",\"gone\":null,\"n\":2.5,\"i\":7,\"flag\":true,\"tags\":[\"a\",1],"
                         "\"pts\":[[0,1],[2,3]],\"pt\":[4,5],\"id\":18446744073709551615,\"s\":\"t\"}");
    // One reader serves the whole test because it remembers each key it was asked for; the last
    // check depends on all the calls before it.
    JSONFields f(doc, "");
    EXPECT_EQ(f.string("name"), "x");
    // A member that is null counts as missing, just as one that isn't there.
    EXPECT_EQ(failure([&] { f.need("gone"); }), "gone: is missing (it's required)");
    EXPECT_EQ(failure([&] { f.string("absent"); }), "absent: is missing (it's required)");
    // For optional readers null and absent are the same: no value, a null pointer, an empty list
    // or the given default.
    EXPECT_EQ(f.optString("gone"), std::nullopt);
    EXPECT_EQ(f.optInteger("gone"), std::nullopt);
    EXPECT_EQ(f.value("gone"), nullptr);
    EXPECT_TRUE(f.optList("gone", &JSONValue::number).empty());
    EXPECT_EQ(f.number("gone", 4.0), 4.0);
    EXPECT_EQ(f.boolean("gone", true), true);
    EXPECT_EQ(f.number("n"), 2.5);
    EXPECT_EQ(f.number("absent", 1.0), 1.0);
    EXPECT_EQ(f.integer("i"), 7);
    EXPECT_EQ(failure([&] { f.integer("n"); }), "n: expected a whole number, found 2.5");
    EXPECT_EQ(f.boolean("flag", false), true);
    // A default stands in only for a missing value. One of the wrong kind is still an error, as it
    // is for optString further down.
    EXPECT_EQ(failure([&] { f.boolean("name", false); }), "name: expected true or false, found a string");
    EXPECT_EQ(failure([&] { f.strings("tags"); }), "tags[1]: expected a string, found a number");
    // strings gives an empty list for an absent key, but points demands its key; optPoints is the
    // lenient form.
    EXPECT_TRUE(f.strings("absent").empty());
    EXPECT_EQ(f.points("pts"), (std::vector<JSONPoint>{{0, 1}, {2, 3}}));
    EXPECT_TRUE(f.optPoints("absent").empty());
    EXPECT_EQ(failure([&] { f.points("absent"); }), "absent: is missing (it's required)");
    EXPECT_EQ(f.point("pt"), (JSONPoint{4, 5}));
    EXPECT_EQ(f.uint64("id"), 18446744073709551615u);
    EXPECT_EQ(f.optUInt64("absent"), std::nullopt);
    EXPECT_EQ(failure([&] { f.optString("n"); }), "n: expected a string, found a number");
    // The reader passed in gets each element with its finished path, so it can return any type,
    // here a text made of both.
    EXPECT_EQ(f.list("tags", [](const JSONValue& v,
                                const std::string& path) { return path + "=" + std::string(v.kindName()); }),
              (std::vector<std::string>{"tags[0]=a string", "tags[1]=a number"}));
    // Every other key was asked for above, some only by reads that failed; s is the one left.
    EXPECT_EQ(f.unknownKeys(), std::vector<std::string>{"s"});
}

TEST(MapJSONFields, Paths) {
    const JSONValue doc = JSONValue::parse("{\"a\":[{\"b\":1},{\"b\":2},{\"b\":\"x\"}]}");
    JSONFields top(doc, "");
    // With an empty base path the key stands alone, without a leading dot.
    EXPECT_EQ(top.at("a"), "a");
    EXPECT_EQ(top.path(), "");
    // Each element gets a reader of its own that starts from the path handed in, so errors deeper
    // down carry the whole route.
    const auto read = [&] {
        top.list("a", [](const JSONValue& element, const std::string& path) {
            JSONFields inner(element, path);
            return inner.number("b");
        });
    };
    // The first two elements read well, so the error comes from the third: a[2], then .b.
    EXPECT_EQ(failure(read), "a[2].b: expected a number, found a string");
    JSONFields nested(doc.find("a")->elements()[0], "a[0]");
    EXPECT_EQ(nested.at("b"), "a[0].b");
    EXPECT_EQ(nested.at("x.y[1]"), "a[0].x.y[1]"); // keys pasted unchanged
}

TEST(MapJSONFields, ErrorTextShowsANulInThePath) {
    // The length is given because a string made from the bare literal would end at the NUL.
    const MapDecodeError e(std::string("a\0b", 3), "is missing (it's required)");
    EXPECT_EQ(e.path, std::string("a\0b", 3));
    // what() returns a C string, which a raw NUL would cut off after the a. The path member keeps
    // the real byte, and only the shown text escapes it.
    EXPECT_EQ(std::string(e.what()), "a\\u0000b: is missing (it's required)");
}

TEST(MapJSONFields, MakingFromAValueThatIsNoObject) {
    const JSONValue list = JSONValue::parse("[]");
    // Catches the error here instead of using failure(), because its separate parts are checked
    // and not just the joined text.
    try {
        JSONFields f(list, "");
        // Reached only if the constructor accepts a list; the kind of value is checked on making,
        // before any member is read.
        FAIL();
    } catch (const MapDecodeError& e) {
        EXPECT_EQ(e.message, "expected an object { \xE2\x80\xA6 }, found a list [ \xE2\x80\xA6 ]");
        // With an empty path there is no prefix, so the full text equals the bare message.
        EXPECT_EQ(std::string(e.what()), e.message);
        EXPECT_EQ(e.path, "");
        EXPECT_EQ(e.reason, MapDecodeError::Reason::expectedObject);
    }
    EXPECT_EQ(failure([] {
                  const JSONValue n = JSONValue(1);
                  JSONFields f(n, "x[0]");
              }),
              "x[0]: expected an object { \xE2\x80\xA6 }, found a number");
}

TEST(MapJSONFields, UnknownKeys) {
    const JSONValue doc = JSONValue::parse("{\"c\":1,\"a\":2,\"b\":3,\"n\":null}");
    JSONFields f(doc, "");
    // The result doesn't matter here; asking is what marks the key as known.
    f.number("b");
    // The keys come out sorted, not in document order, and a null member is reported like any
    // other until it is asked for.
    EXPECT_EQ(f.unknownKeys(), (std::vector<std::string>{"a", "c", "n"}));
    f.value("n");      // asked for, null: never reported
    f.value("absent"); // asked for, absent: never reported
    EXPECT_EQ(f.unknownKeys(), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(failure([&] { f.string("c"); }), "c: expected a string, found a number");
    EXPECT_EQ(f.unknownKeys(), std::vector<std::string>{"a"}); // a failed read still marks its key

    // Sorted by NFC code points, and asked for under a canonically equivalent key.
    const JSONValue accents = JSONValue::parse("{\"\xC3\xB6\":1,\"z\":2,\"e\xCC\x81\":3,\"\xC3\xA0\":4}");
    JSONFields g(accents, "");
    // By raw bytes the key written as e plus a combining accent would come before z. Composed, it
    // is U+00E9, between U+00E0 and U+00F6. The list still gives the key as the document spells
    // it.
    EXPECT_EQ(g.unknownKeys(), (std::vector<std::string>{"z", "\xC3\xA0", "e\xCC\x81", "\xC3\xB6"}));
    // Asks with the composed form and so marks the key that the document holds in its decomposed
    // form.
    g.value("\xC3\xA9");
    EXPECT_EQ(g.unknownKeys(), (std::vector<std::string>{"z", "\xC3\xA0", "\xC3\xB6"}));
}

TEST(MapJSONFields, Builder) {
    JSONObjectBuilder b;
    // A value equal to its default is left out. The next line shows that the comparison is by
    // number, so -0.0 equals 0.0.
    b.set("n", 0.0, 0.0);
    b.set("m", -0.0, 0.0);
    b.set("t", std::optional<std::string>());
    b.setList("l", {});
    // None of the four calls stored anything, and a builder without fields still gives an object,
    // not null.
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(b.value(), JSONValue::parse("{}"));

    // Stores a value first, to show that the calls that store nothing also don't remove what is
    // there.
    b.set("k", JSONValue(1));
    b.set("k", 0.0, 0.0);                     // equal to its default: the earlier value stays
    b.set("k", std::optional<std::string>()); // absent text: stays
    b.setList("k", {});                       // empty list: stays
    EXPECT_EQ(b.value(), JSONValue::parse("{\"k\":1}"));
    ASSERT_EQ(b.fields().size(), 1u);
    EXPECT_EQ(b.fields()[0].second, JSONValue(1));
    // A value that is stored replaces the earlier one under its key instead of adding a second
    // field.
    b.set("k", JSONValue("second"));
    b.set("e", std::optional<std::string>("")); // an empty text is stored
    b.set("nan", std::nan(""), 0.0);            // NaN is never equal to a default
    b.set("x", 2.5, 0.0);
    b.setList("list", {JSONValue(1), JSONValue("a")});
    b.set("\xC3\xA9", JSONValue(1));
    b.set("e\xCC\x81", JSONValue(2)); // the same key, canonically
    const JSONValue v = b.value();
    // Six keys remain: k, e, nan, x, list and the accented one, whose two spellings share a single
    // field.
    EXPECT_EQ(v.size(), 6u);
    EXPECT_EQ(v.find("k")->asString(), "second");
    EXPECT_EQ(v.find("e")->asString(), "");
    EXPECT_TRUE(std::isnan(v.find("nan")->asDouble()));
    // The later value wins, and it is found under the first spelling too.
    EXPECT_EQ(*v.find("\xC3\xA9"), JSONValue(2));
    // value() doesn't empty the builder, so it can be called again with the same result.
    EXPECT_EQ(b.value().size(), 6u); // still usable
    // These makers are the reverse of the point readers: coordinates become plain lists in x, y,
    // height order.
    EXPECT_EQ(JSONValue::pt({1, 2}), JSONValue::parse("[1,2]"));
    EXPECT_EQ(JSONValue::pt3({1, 2, 3}), JSONValue::parse("[1,2,3]"));
    EXPECT_EQ(JSONValue::pts(std::vector<JSONPoint>{{1, 2}, {3, 4}}), JSONValue::parse("[[1,2],[3,4]]"));
    EXPECT_EQ(JSONValue::num(0.1).asDouble(), 0.1);
}
