// The value model: kinds and their names, equality as Unicode text and by numeric value, hashing that
// agrees with it, copies, and building values in code.
#include "RovanJSON/JSON.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unordered_set>

using rovancore::JSONValue;

namespace {} // namespace

TEST(MapJSONValue, KindNames) {
    struct Case {
        JSONValue value;
        std::string_view name;
    };
    const Case cases[] = {
        {JSONValue(true), "true or false"},
        {JSONValue(1.5), "a number"},
        {JSONValue("x"), "a string"},
        {JSONValue::makeArray({}), "a list [ \xE2\x80\xA6 ]"},
        {JSONValue::makeObject({}), "an object { \xE2\x80\xA6 }"},
        {JSONValue(), "null"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value.kindName(), c.name);
    // Pins both ends of the numbering, null at 0 and object at 5, so reordering the enum or adding
    // a kind in between shows up here.
    EXPECT_EQ(static_cast<int>(JSONValue::Kind::null), 0);
    EXPECT_EQ(static_cast<int>(JSONValue::Kind::object), 5);
}

TEST(MapJSONValue, Equality) {
    struct Case {
        std::string_view a;
        std::string_view b;
        bool equal;
        const char* why;
    };
    // Two exact integers compare digit for digit, but an exact integer against a float compares as
    // doubles. 9007199254740993 is 2^53 + 1, which no double holds, so its ".0" form reads as
    // 2^53. The exact value rounds to 2^53 as well, and the pair is equal, although the exact
    // integers 2^53 and 2^53 + 1 differ.
    const Case cases[] = {
        {"0", "-0", true, "zero and minus zero"},
        {"1", "1.0", true, "exact integer and float"},
        {"1", "1e0", true, "exponent form"},
        {"100", "1e2", true, "exponent form"},
        {"9007199254740992", "9007199254740992.0", true, "2^53 both ways"},
        {"9007199254740993", "9007199254740992", false, "exact integers differ"},
        {"9007199254740993", "9007199254740993.0", true, "exact against a float: as floats"},
        {"922337243685477500", "-922337243685477522.808e0", false, "sign"},
        {"922337243685477500", "922337243685477504.0", true, "a float and its canonical text"},
        {"18446744073709551615", "18446744073709551614", false, "exact integers exactly"},
        {"18446744073709551615", "18446744073709551615", true, "largest unsigned"},
        {"-9223372036854775808", "-9223372036854775808.0", true, "smallest signed against float"},
        {"-1", "18446744073709551615", false, "sign matters"},
        {"0.1", "0.10", true, "floats"},
        {"\"\xC3\xA9\"", "\"e\xCC\x81\"", true, "NFC and NFD text"},
        {"\"\xE2\x84\xAA\"", "\"K\"", true, "Kelvin sign and K"},
        {"\"e\"", "\"\xC3\xA9\"", false, "different letters"},
        {"[1,2]", "[1,2]", true, "lists"},
        {"[1,2]", "[2,1]", false, "list order matters"},
        {"[1,2]", "[1,2,3]", false, "list length"},
        {"{\"a\":1,\"b\":2}", "{\"b\":2,\"a\":1}", true, "object order does not"},
        {"{\"\xC3\xA9\":1}", "{\"e\xCC\x81\":1}", true, "keys as Unicode text"},
        {"{\"a\":1}", "{\"a\":1,\"b\":2}", false, "extra member"},
        {"{\"a\":1}", "{\"b\":1}", false, "other key"},
        {"null", "false", false, "kinds differ"},
        {"0", "false", false, "kinds differ"},
        {"\"1\"", "1", false, "kinds differ"},
        {"[]", "{}", false, "kinds differ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const JSONValue a = JSONValue::parse(c.a), b = JSONValue::parse(c.b);
        EXPECT_EQ(a == b, c.equal);
        // Equality is checked in both directions because the exact-against-float rule could be
        // applied to one side alone.
        EXPECT_EQ(b == a, c.equal);
        // Hashes are compared for equal pairs and no others, since unequal values may share a
        // hash. The exact integers 2^53 and 2^53 + 1 in fact have to, because both equal the float
        // 2^53.
        if (c.equal) {
            EXPECT_EQ(a.hash(), b.hash());
        }
    }
}

TEST(MapJSONValue, HashAgreesWithEqualityInBigObjects) {
    std::string forward = "{", backward = "{";
    for (int i = 0; i < 50; ++i) {
        forward += (i ? "," : "") + std::string("\"k") + std::to_string(i) + "\":" + std::to_string(i);
        // Builds the same fifty members from k49 down to k0, so a comparison or a hash that
        // depended on member order would fail below.
        backward +=
            (i ? "," : "") + std::string("\"k") + std::to_string(49 - i) + "\":" + std::to_string(49 - i);
    }
    const JSONValue a = JSONValue::parse(forward + "}"), b = JSONValue::parse(backward + "}");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    // Five values go in and three stay: the big object, one of [1] and [1.0], and one of the two
    // spellings of é. This needs the hash and the equality to agree, inside lists too.
    std::unordered_set<JSONValue> set{a, JSONValue::parse("[1]"), JSONValue::parse("[1.0]"),
                                      JSONValue::parse("\"e\xCC\x81\""), JSONValue::parse("\"\xC3\xA9\"")};
    EXPECT_EQ(set.size(), 3u);
}

TEST(MapJSONValue, NumbersBuiltInCode) {
    EXPECT_EQ(JSONValue(std::uint64_t{18446744073709551615u}).exactUInt64(), 18446744073709551615u);
    EXPECT_EQ(JSONValue(std::int64_t{-5}).exactInt64(), -5);
    EXPECT_EQ(JSONValue(7).exactInt64(), 7);
    // A double stays a float even when it is whole, so how a number was built decides whether it
    // is exact. The next line shows that this doesn't affect equality.
    EXPECT_FALSE(JSONValue(7.0).isExactInteger());
    EXPECT_EQ(JSONValue(7), JSONValue(7.0));
    EXPECT_EQ(JSONValue::num(-0.0), JSONValue(0));
    // NaN is unequal to itself, as in IEEE 754, so a value that holds one doesn't equal its own
    // copy.
    EXPECT_NE(JSONValue(std::numeric_limits<double>::quiet_NaN()),
              JSONValue(std::numeric_limits<double>::quiet_NaN()));
    // 2^63 is one more than the largest int64, so the signed reading gives nullopt instead of
    // wrapping to a negative number. As a power of two it is still exact as a double.
    EXPECT_EQ(JSONValue(std::uint64_t{1} << 63).exactInt64(), std::nullopt);
    EXPECT_EQ(JSONValue(std::uint64_t{1} << 63).asDouble(), 9223372036854775808.0);
}

TEST(MapJSONValue, TextsBuiltInCode) {
    EXPECT_EQ(JSONValue("abc").asString(), "abc");
    EXPECT_EQ(JSONValue(std::string(100, 'x')).asString(), std::string(100, 'x'));
    // The literal is split after \xFF because a hex escape takes in all hex digits that follow,
    // and the letter b is one.
    EXPECT_EQ(JSONValue("a\xFF"
                        "b")
                  .asString(),
              "a\xEF\xBF\xBD"
              "b");                                              // ill-formed bytes repaired
    // E2 82 is the start of a three-byte character, and F0 9F 98 below the start of a four-byte
    // one. A cut-off character becomes one U+FFFD, however many of its bytes are there.
    EXPECT_EQ(JSONValue("\xE2\x82").asString(), "\xEF\xBF\xBD"); // one maximal subpart
    EXPECT_EQ(JSONValue("\xF0\x9F\x98").asString(), "\xEF\xBF\xBD");
    // Here two marks are expected: AF is a continuation byte with no lead byte before it, so it is
    // replaced on its own.
    EXPECT_EQ(JSONValue("\xC0\xAF").asString(), "\xEF\xBF\xBD\xEF\xBF\xBD"); // C0 never starts one
    EXPECT_EQ(JSONValue::strs(std::vector<std::string>{"a", "b"}), JSONValue::parse("[\"a\",\"b\"]"));
}

TEST(MapJSONValue, ObjectsBuiltInCode) {
    // Five pairs give three members. The second "b" overwrites the first, and the two spellings of
    // é are one key, whose later value, false, wins. Lookup works with either spelling.
    const JSONValue o =
        JSONValue::makeObject({{"b", 1}, {"a", "x"}, {"b", 2}, {"e\xCC\x81", true}, {"\xC3\xA9", false}});
    ASSERT_EQ(o.size(), 3u);
    EXPECT_EQ(o.members()[0].key(), "b"); // the later value, in the earlier place
    EXPECT_EQ(*o.find("b"), JSONValue(2));
    EXPECT_EQ(*o.find("e\xCC\x81"), JSONValue(false));
    EXPECT_EQ(*o.find("\xC3\xA9"), JSONValue(false));
    EXPECT_EQ(o, JSONValue::parse("{\"a\":\"x\",\"b\":2,\"\xC3\xA9\":false}"));
    // Looking up a key in a value that is no object gives nullptr, whereas elements() on a null
    // value throws.
    EXPECT_EQ(JSONValue().find("a"), nullptr);
    EXPECT_EQ(JSONValue::makeArray({1, "two", nullptr, true}).size(), 4u);
}

TEST(MapJSONValue, CopiesAreDeep) {
    const JSONValue original = JSONValue::parse(
        "{\"list\":[1,\"a longer text than fourteen bytes\",{\"x\":[]}],\"k0\":0,\"k1\":1,\"k2\":2,"
        "\"k3\":3,\"k4\":4,\"k5\":5,\"k6\":6,\"k7\":7,\"k8\":8,\"k9\":9}");
    JSONValue copy = original;
    EXPECT_EQ(copy, original);
    // Different element addresses prove that the copy has its own list and doesn't share the
    // original's.
    EXPECT_NE(copy.find("list")->elements().data(), original.find("list")->elements().data());
    EXPECT_EQ(copy.find("k9")->asDouble(), 9);
    JSONValue assigned;
    assigned = copy;
    // Clearing the source after the assignment shows that assigned doesn't depend on the storage
    // of copy.
    copy = JSONValue();
    EXPECT_EQ(assigned, original);
    JSONValue moved = std::move(assigned);
    EXPECT_TRUE(assigned.isNull()); // NOLINT: a moved-from value is null
    EXPECT_EQ(moved, original);
    // The right-hand side lives inside the tree that the assignment replaces, so the part has to
    // be secured before the old tree is released.
    moved = moved.find("list")->elements()[2]; // assigning a part of itself
    EXPECT_EQ(moved, JSONValue::parse("{\"x\":[]}"));
}

TEST(MapJSONValue, WrongKindIsALogicError) {
    EXPECT_THROW(JSONValue(1).asString(), std::logic_error);
    EXPECT_THROW(JSONValue("x").asDouble(), std::logic_error);
    EXPECT_THROW(JSONValue().elements(), std::logic_error);
    // size() is the exception among these accessors: for a number it answers 0 and doesn't throw.
    EXPECT_EQ(JSONValue(1).size(), 0u);
}
