// The report-a-map mail: its reasons, its English subject and body, and the mailto link checked
// against python's urllib: its own quoting of the same texts, and what it reads back out of ours.
#include "RovanCore/Maps/MapReportMail.hpp"
#include "tests/Common/PythonJSON.hpp"

#include <gtest/gtest.h>

using namespace rovancore;

TEST(MapReportReason, Vocabulary) {
    const std::vector<std::tuple<MapReportReason, std::string, std::string>> cases = {
        {MapReportReason::offensive, "offensive", "Offensive pictures or text"},
        {MapReportReason::copied, "copied", "Copied from elsewhere"},
        {MapReportReason::broken, "broken", "Broken"},
    };
    // A reason added to allMapReportReasons without a row above stops the test here, so it can't
    // slip past the loop unchecked.
    ASSERT_EQ(cases.size(), allMapReportReasons.size());
    for (const auto& [reason, raw, english] : cases) {
        EXPECT_EQ(toRaw(reason), raw);
        EXPECT_EQ(mapReportReasonFromRaw(raw), reason);
        EXPECT_EQ(name(reason), english);
        EXPECT_EQ(title(reason), english);
        EXPECT_EQ(mapReportReasonFromJSON(toJSON(reason)), reason);
    }
    // The raw word must match exactly: "Broken" is the English name of this reason, not its raw
    // word, so it reads as no reason.
    EXPECT_FALSE(mapReportReasonFromRaw("Broken"));
    EXPECT_THROW(mapReportReasonFromJSON(JSONValue("spam"), "reason"), MapDecodeError);
}

TEST(MapReportMail, SubjectAndBody) {
    // Inside the subject's parentheses the reason starts in lower case; the body's Reason line
    // keeps the capital.
    EXPECT_EQ(MapReportMail::subject("Alpine Loop", MapReportReason::copied),
              "Map report: Alpine Loop (copied from elsewhere)");
    EXPECT_EQ(MapReportMail::subject("Alpine Loop", MapReportReason::broken),
              "Map report: Alpine Loop (broken)");
    EXPECT_EQ(MapReportMail::body("Alpine Loop", "", "abc", MapReportReason::broken),
              "I'm reporting a map in Rovan.\n\nMap: Alpine Loop\nBy: \nMap ID: abc\nReason: Broken\n\n"
              "What's wrong with it (optional):\n");

    // What the gallery sends can break no line of the message.
    EXPECT_EQ(MapReportMail::subject("Loop\r\nBcc: x@example.com", MapReportReason::offensive),
              "Map report: Loop  Bcc: x@example.com (offensive pictures or text)");
    // A breaking character turns into one space: the line feed, U+2028 and U+0085 (bytes C2 85)
    // leave one each, while the CR LF in the subject above leaves two. A trailing one isn't
    // trimmed, hence "id " with its space.
    EXPECT_EQ(MapReportMail::body("A\nB", "Jane\u2028Reason: Fine", "id\xC2\x85", MapReportReason::copied),
              "I'm reporting a map in Rovan.\n\nMap: A B\nBy: Jane Reason: Fine\nMap ID: id \nReason: Copied "
              "from elsewhere\n\nWhat's wrong with it (optional):\n");
}

TEST(MapReportMail, LinkAgreesWithPython) {
    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "python3 is missing";
    struct Case {
        std::string name, author, id;
        MapReportReason reason;
    };
    // The rows mix characters with a meaning in links, text beyond ASCII, line breaks and marks
    // that need no escape. "%41" has to leave as "%2541", or it would read back as "A".
    const std::vector<Case> cases = {
        {"Alpine Loop", "Jane", std::string(64, 'a'), MapReportReason::copied},
        {"Salt & Pepper? 1+1=2 #3 50%", "A&B=C", "x?y", MapReportReason::offensive},
        {"Café Straße 🚴‍♀️", "Rémi ß", "é", MapReportReason::broken},
        {"Line\nbreak\r\nBcc: x@example.com", "", "", MapReportReason::broken},
        {"~-._ safe", "a/b;c,d:e@f", "%41", MapReportReason::copied},
    };
    // Both lists grow in step with cases, so index i means the same mail in cases, links, given
    // and the oracle's answer.
    std::vector<JSONValue> given;
    std::vector<std::string> links;
    for (const Case& c : cases) {
        const auto url = MapReportMail::url(c.name, c.author, c.id, c.reason);
        ASSERT_TRUE(url) << c.name;
        links.push_back(url->string());
        given.push_back(JSONValue::makeObject({
            {"address", JSONValue(MapReportMail::address())},
            {"subject", JSONValue(MapReportMail::subject(c.name, c.reason))},
            {"body", JSONValue(MapReportMail::body(c.name, c.author, c.id, c.reason))},
            {"link", JSONValue(url->string())},
        }));
    }
    const auto oracle = rovantest::pythonJSON("tests/RovanCore/Maps/gallery_browse_oracle.py",
                                              JSONValue::makeObject({{"mail", JSONValue::makeArray(given)}}));
    ASSERT_TRUE(oracle);
    const auto expected = oracle->find("mail")->elements();
    // The loop indexes expected by the position in cases, so a short answer must stop the test
    // first.
    ASSERT_EQ(expected.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(links[i], expected[i].find("url")->asString()) << cases[i].name;
        // Read back, the link holds the subject and the body and nothing else.
        const JSONValue query = JSONValue::makeArray({
            JSONValue::makeArray({JSONValue("subject"), *given[i].find("subject")}),
            JSONValue::makeArray({JSONValue("body"), *given[i].find("body")}),
        });
        // The query is a list of pairs, not an object, so this also pins subject before body and
        // would show a field that came twice.
        EXPECT_EQ(*expected[i].find("query"), query) << cases[i].name;
    }
}

TEST(MapReportMail, LinkEncoding) {
    const std::string link = MapReportMail::url("A&B?+=é", "", "", MapReportReason::broken)->string();
    // 7 is the length of "mailto:" and 9 that of "?subject=".
    EXPECT_EQ(link.substr(0, 7 + MapReportMail::address().size() + 9),
              "mailto:" + std::string(MapReportMail::address()) + "?subject=");
    // A space is written %20 and not "+", a real plus is %2B, and é takes two escapes because it
    // is two bytes in UTF-8.
    EXPECT_NE(link.find("?subject=Map%20report%3A%20A%26B%3F%2B%3D%C3%A9%20%28broken%29&body="),
              std::string::npos);
    // The empty author still leaves its "By: " line, and lines end in a bare line feed, %0A.
    EXPECT_NE(link.find("Map%3A%20A%26B%3F%2B%3D%C3%A9%0ABy%3A%20%0A"), std::string::npos);
}
