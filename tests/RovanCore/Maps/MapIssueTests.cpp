// Map issues: their one-line description, and how author-written text in paths and messages is
// escaped there so that a map can't forge or break lines of a log.
#include "RovanCore/Maps/MapIssue.hpp"
#include "RovanCore/Maps/MapText.hpp"

#include <gtest/gtest.h>

using rovancore::escapedForLog;
using rovancore::MapIssue;
using rovancore::MapText;

TEST(MapIssue, Description) {
    EXPECT_EQ(MapIssue::warning("world.box.k", "isn't a field this version of Rovan knows; it's ignored")
                  .description(),
              "warning at world.box.k: isn't a field this version of Rovan knows; it's ignored");
    EXPECT_EQ(MapIssue::error("", "no routes").description(), "error: no routes");
    EXPECT_TRUE(MapIssue::error("a", "b").isError());
    EXPECT_FALSE(MapIssue::warning("a", "b").isError());
    EXPECT_EQ(rovancore::severityFromRaw("warning"), MapIssue::Severity::warning);
    EXPECT_EQ(rovancore::severityFromRaw("Error"), std::nullopt);
    EXPECT_NE(std::hash<MapIssue>{}(MapIssue::error("a", "b")),
              std::hash<MapIssue>{}(MapIssue::warning("a", "b")));
}

TEST(MapIssue, EscapesControlCharacters) {
    const struct {
        std::string in, out;
        const char* why;
    } cases[] = {
        {"C\u00F4te \u201Cd\u2019Azur\u201D \U0001F6B2", "C\u00F4te \u201Cd\u2019Azur\u201D \U0001F6B2",
         "unchanged"},
        {"a\nb\rc\td", "a\\nb\\rc\\td", "line feed, return, tab"},
        {"\x1B[31mred", "\\u{001B}[31mred", "terminal escape"},
        {std::string("nul\0x", 5), "nul\\u{0000}x", "NUL"},
        {"del\x7F", "del\\u{007F}", "DEL"},
        {"next\xC2\x85line", "next\\u{0085}line", "C1 next line"},
        {"a\u2028b\u2029c", "a\\u{2028}b\\u{2029}c", "line and paragraph separators"},
        {"bad\xFF\xC3", "bad\\x{FF}\\x{C3}", "ill-formed bytes"},
        {"Ann\u202Egnp.exe\u202C", "Ann\\u{202E}gnp.exe\\u{202C}", "bidirectional override and pop"},
        {"\u2066x\u2069\u202A\u200F", "\\u{2066}x\\u{2069}\\u{202A}\u200F",
         "isolates and embedding; a mark stays"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(escapedForLog(c.in), c.out) << c.why;
}

TEST(MapIssue, ProblemLinesStayOneLine) {
    // A blurb whose line break is quoted in the problem: the message keeps the character, the
    // logged line shows it escaped.
    const auto problem = MapText::problem("one\ntwo\x1B[2J", MapText::Kind::blurb);
    ASSERT_TRUE(problem);
    const std::string line = MapIssue::error("routes[0].blurb\nerror at forged", *problem).description();
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(line.find('\x1B'), std::string::npos);
    EXPECT_EQ(line.rfind("error at routes[0].blurb\\nerror at forged: \u201C\\n\u201D isn't allowed", 0), 0u)
        << line;
}
