// The books' shared kit: the byte cap and parse of a book file, the unread-key refusal and its
// order, the range and quoting texts, and the check wrapper's one issue.
#include "RovanCore/Models/BookKit.hpp"

#include "tests/RovanCore/Models/BookCases.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace rovancore;
using rovantest::BookCase;

namespace {

using Refusal = bookkit::BookFile::Refusal;

constexpr JSONParseLimits small{.depth = 3, .values = 10, .stringBytes = 8};

// `text` padded with spaces to `bytes`.
std::string padded(std::string text, std::size_t bytes) {
    text.append(bytes - text.size(), ' ');
    return text;
}

// A small book: { "a": number, "b": { "c": number } }, objects refusing unread keys.
void readSmall(std::string_view data, const bookkit::BookFile& file) {
    const JSONValue json = bookkit::parse(data, file);
    JSONFields top(json, "");
    top.number("a", 0);
    if (const JSONValue* b = top.value("b")) {
        JSONFields inner(*b, top.at("b"));
        inner.number("c", 0);
        bookkit::refuseUnread(inner, "b (c)");
    }
    bookkit::refuseUnread(top, "small.json (a, b)");
}

} // namespace

TEST(BookKit, OpeningAFile) {
    const struct {
        bookkit::BookFile file;
        std::vector<BookCase> cases;
    } files[] = {
        {{"crowds.json", 1'048'576, small},
         {{padded("{}", 1'048'576), "", ""}, {padded("{}", 1'048'577), "", "crowds.json is over 1 MB"}}},
        {{"signs.json", 262'144, small},
         {{padded("{}", 262'144), "", ""},
          // The cap comes before the parse: what is not JSON is refused for its size.
          {padded("nonsense", 262'145), "", "signs.json is over 256 KB"}}},
        {{"viewpoints.json", 65'536, small}, {{padded("{}", 65'537), "", "viewpoints.json is over 64 KB"}}},
        {{"chart.json", 262'144, small, Refusal::count},
         {{padded("{}", 300'000), "", "chart.json is 300000 bytes; it may be 262144"}}},
        {{"small.json", 4'096, small},
         {// A parse error becomes a refusal at the empty path with its whole text.
          {R"({"a":1)", "", "line 1, column 7: the JSON ends inside an object"},
          {R"({"b":{"c":[[1]]}})", "", "line 1, column 12: nested more than 3 deep"},
          {R"({"b":{"c":[1]}})", "b.c", "expected a number, found a list [ \u2026 ]"},
          {R"({"abcdefghi":1})", "", "line 1, column 12: a string longer than 8 bytes"},
          {"[]", "", "expected an object { \u2026 }, found a list [ \u2026 ]"},
          // Unread keys: the first in ascending order, after the listed members passed; null is
          // no member.
          {R"({"zeta":1,"beta":2,"a":3})", "beta", "isn't a field of small.json (a, b)"},
          {R"({"zeta":1,"a":"x"})", "a", "expected a number, found a string"},
          {R"({"zeta":null,"a":3})", "", ""},
          {R"({"b":{"y":1,"x":2}})", "b.x", "isn't a field of b (c)"},
          {R"({"b":{"c":1,"C":2}})", "b.C", "isn't a field of b (c)"}}},
    };
    for (const auto& [file, cases] : files)
        rovantest::expectBookCases(cases,
                                   [&, &file = file](std::string_view data) { readSmall(data, file); });
}

TEST(BookKit, MessageTexts) {
    const struct {
        std::string made;
        std::string expected;
    } cases[] = {
        {bookkit::bounds(0.1, 10), "0.1\u201310"},
        {bookkit::bounds(0.05, 1000), "0.05\u20131000"},
        {bookkit::bounds(-500, 500), "-500\u2013500"},
        {bookkit::bounds(1e21, 1e-7), "1e+21\u20131e-7"},
        {bookkit::rangeMessage("rise", 0, 5000), "rise is 0\u20135000"},
        {bookkit::rangeMessage("glow", -0.0, 4.5), "glow is 0\u20134.5"},
        {bookkit::quoted("mill"), "\u201Cmill\u201D"},
        {bookkit::issuePath("chart.json", ""), "chart.json"},
        {bookkit::issuePath("chart.json", "landmarks.mill.mark"), "chart.json landmarks.mill.mark"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.made, c.expected);
}

TEST(BookKit, MapEntriesAreReadInAscendingKeyOrder) {
    const JSONValue object = JSONValue::parse(R"({"paint":1,"kit-red":2,"Kit":3,"kit":4,"\u00e9":5,"z":6})");
    std::vector<std::string> keys;
    for (const JSONValue::Member* member : bookkit::inKeyOrder(object))
        keys.emplace_back(member->key());
    EXPECT_EQ(keys, (std::vector<std::string>{"Kit", "kit", "kit-red", "paint", "z", "\u00e9"}));
    EXPECT_TRUE(bookkit::inKeyOrder(JSONValue::parse("{}")).empty());
}

TEST(BookKit, CheckTurnsAReadFailureIntoOneIssue) {
    const bookkit::BookFile file{"small.json", 1'024, small};
    const auto check = [&](std::string_view data) {
        std::vector<MapIssue> issues;
        const std::optional<JSONValue> book = bookkit::checked("small.json", issues, [&] {
            readSmall(data, file);
            return bookkit::parse(data, file);
        });
        return std::pair{book, issues};
    };

    const auto [good, none] = check(R"({"a":1})");
    EXPECT_EQ(good, JSONValue::parse(R"({"a":1})"));
    EXPECT_TRUE(none.empty());

    const struct {
        std::string data;
        MapIssue issue;
    } cases[] = {
        {padded("{}", 1'025), MapIssue::error("small.json", "small.json is over 1 KB")},
        {R"({"a":1)", MapIssue::error("small.json", "line 1, column 7: the JSON ends inside an object")},
        {R"({"b":{"q":1}})", MapIssue::error("small.json b.q", "isn't a field of b (c)")},
    };
    for (const auto& c : cases) {
        const auto [book, issues] = check(c.data);
        EXPECT_FALSE(book) << c.data;
        ASSERT_EQ(issues.size(), 1u) << c.data;
        EXPECT_EQ(issues[0].description(), c.issue.description());
    }
}

TEST(BookKit, ModelNameForm) {
    const struct {
        std::string ref;
        bool valid;
    } cases[] = {
        {"deer", true},
        {"Deer", true},
        {"base:deer", true},
        {"base:spectator-mars-1.v2", true},
        {"deer:", true},    // empty pieces are dropped
        {"::deer", true},   // and so is what they would have named
        {"a b:deer", true}, // only the last piece is a model name
        {std::string(64, 'd'), true},
        {std::string(65, 'd'), false},
        {"", false},
        {":", false},
        {"::", false},
        {"red deer", false},
        {"base:red deer", false},
        {"deer/1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bookkit::isModelName(c.ref), c.valid) << c.ref;
}
