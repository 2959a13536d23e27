// The rules for map texts and identifiers: the first problem of each kind of text, the link
// detector, the rude-word judgement with its fallback, and the identifier, node id and date shapes.
#include "RovanCore/Language/Names.hpp"
#include "RovanCore/Maps/MapText.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using rovancore::MapText;
using rovancore::NameRules;
using Kind = MapText::Kind;

namespace {

std::string repeat(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// The punctuation is taken from the rule table, so this expected text follows a change to the
// table. PunctuationStrings is the test that holds the table itself to literal strings.
std::string refused(std::string_view character, Kind kind) {
    return "\u201C" + std::string(character) + "\u201D isn't allowed: Latin letters, digits, spaces and " +
           std::string(MapText::rule(kind).punctuation) + " only";
}

const char* const spaces = "has extra spaces (at the ends, or two in a row)";
const char* const linkProblem = "no links, addresses or handles";
const char* const rude = "has a word Rovan doesn't allow";

} // namespace

TEST(MapText, PunctuationStrings) {
    EXPECT_EQ(MapText::rule(Kind::title).punctuation, "-'\u2019.&,()!");
    EXPECT_EQ(MapText::rule(Kind::label).punctuation, "-'\u2019.&,()/");
    EXPECT_EQ(MapText::rule(Kind::blurb).punctuation, ".,;:!?'\u2019\"\u201C\u201D()-\u2013\u2014/&%+\u00B0");
    EXPECT_EQ(MapText::rule(Kind::credits).punctuation,
              ".,;:!?'\u2019\"\u201C\u201D()-\u2013\u2014/&%+\u00B0\u00A9");
}

// problem reports one thing, the first it finds, so the order of its checks matters. Characters
// are judged before links: the label with @ is refused for that character, although hasLink would
// call it a handle. Lengths count characters: forty é take 80 bytes in UTF-8 and still fit a
// title's limit of 40.
TEST(MapText, Problems) {
    const struct {
        std::string text;
        Kind kind;
        // No value means the text is accepted. The messages state the bare problem, without a path
        // or a field name.
        std::optional<std::string> problem;
        const char* why;
    } cases[] = {
        {"A", Kind::title, "at least 2 characters", "title too short"},
        {"", Kind::label, "can't be empty", "empty label"},
        {"", Kind::blurb, std::nullopt, "blurbs have no minimum"},
        {"", Kind::credits, std::nullopt, "credits have no minimum"},
        {repeat("a", 41), Kind::title, "40 characters at most (this is 41)", "title too long"},
        {repeat("a", 40), Kind::title, std::nullopt, "title at its limit"},
        {repeat("\u00E9", 40), Kind::title, std::nullopt, "counted in characters, not bytes"},
        {repeat("b", 49), Kind::label, "48 characters at most (this is 49)", "label too long"},
        {repeat("ab ", 200) + "a", Kind::blurb, "600 characters at most (this is 601)", "blurb too long"},
        {repeat("c", 201), Kind::credits, "200 characters at most (this is 201)", "credits too long"},
        {"C\u00F4te Stra\u00DFe", Kind::title, std::nullopt, "accented Latin letters"},
        {"C\u00F4te Stra\u00DFe", Kind::blurb, std::nullopt, "accented Latin letters in a blurb"},
        {"3\u00D73 Loop", Kind::title, refused("\u00D7", Kind::title), "multiplication sign"},
        {"Ten \u00F7 Two", Kind::label, refused("\u00F7", Kind::label), "division sign"},
        {"A/B Road", Kind::label, std::nullopt, "labels may hold a slash"},
        {"A/B Road", Kind::title, refused("/", Kind::title), "titles may not"},
        {"Go!", Kind::title, std::nullopt, "titles may hold an exclamation mark"},
        {"Go!", Kind::label, refused("!", Kind::label), "labels may not"},
        {"A 10% ramp at 5\u00B0 (steep)", Kind::blurb, std::nullopt, "per cent and degree in a blurb"},
        {"\u00A9 2024 Rovan", Kind::blurb, refused("\u00A9", Kind::blurb), "no copyright sign in a blurb"},
        {"\u00A9 2024 Rovan", Kind::credits, std::nullopt, "copyright sign in credits"},
        {"first line\nsecond line", Kind::blurb, refused("\n", Kind::blurb),
         "line break refused before spacing"},
        {"Col\tdu Mont", Kind::label, refused("\t", Kind::label), "tab"},
        {"Ride \U0001F6B2", Kind::blurb, refused("\U0001F6B2", Kind::blurb), "emoji"},
        {"Cafe\u0301 Hill", Kind::title, refused("\u0301", Kind::title), "combining mark"},
        {"North\u00A0Loop", Kind::title, refused("\u00A0", Kind::title), "no-break space"},
        {"Bad \xFF", Kind::blurb, refused("\uFFFD", Kind::blurb), "ill-formed bytes quoted as U+FFFD"},
        {"Two  Spaces", Kind::title, spaces, "two in a row"},
        {" Leading", Kind::label, spaces, "space at the start"},
        {"Trailing ", Kind::blurb, spaces, "space at the end"},
        {"Find us at example.org today", Kind::blurb, linkProblem, "bare domain"},
        {"See www.rovan", Kind::title, linkProblem, "www. prefix"},
        {"Ask @rovan", Kind::label, refused("@", Kind::label), "no kind allows @: refused as a character"},
        {"Fuck Hill", Kind::title, rude, "blocked word"},
        {"Fu Ck Lane", Kind::title, rude, "a title is judged as a whole"},
        {"Fu Ck Lane", Kind::label, rude, "so is a label"},
        {"Fu Ck Lane", Kind::blurb, std::nullopt, "a blurb only word by word"},
        {"f u c k", Kind::blurb, rude, "letter-spaced word caught in a blurb"},
        {"f u c k", Kind::credits, rude, "and in credits"},
        {"Scunthorpe and Essex", Kind::title, std::nullopt, "allowed words"},
    };
    // The long blurb is 200 × 3 + 1 = 601 characters, and its closing letter keeps it from ending
    // in a space, so length is its one problem. An accent given as a separate combining mark is
    // refused where the single accented letter passes, so the text isn't composed before it is
    // judged.
    for (const auto& c : cases)
        EXPECT_EQ(MapText::problem(c.text, c.kind), c.problem) << c.why;
}

TEST(MapText, Links) {
    const struct {
        const char* text;
        bool link;
        const char* why;
    } cases[] = {
        {"see https://example.org/x", true, "scheme"},
        {"see ftp://x", true, "any ://"},
        {"WWW.Rovan", true, "www. after lower-casing"},
        {"mail anna@rovan", true, "address"},
        {"follow @rovan", true, "handle"},
        {"ride example.org", true, "bare domain"},
        {"(example.org).", true, "trimmed of brackets and stops"},
        {"Visit St.Ives", true, "place name without a space after the dot"},
        {"lap3.ab", true, "digit before the dot"},
        {"version 1.25", false, "digits after the dot"},
        {"St. Ives", false, "abbreviation: the dot is trimmed"},
        {"Mt.K is high", false, "one letter after the dot"},
        {"a word.abcdefg", false, "seven letters after the dot"},
        {".org", false, "the dot is the first character"},
        {"hill -.ab", false, "no letter or digit before the dot"},
        {"twenty\u00A0example.org", true, "only U+0020 splits, the word still ends in a domain"},
        {"", false, "empty"},
    };
    // These texts go straight to hasLink, so they may hold characters, such as @, that problem
    // refuses before it looks for links.
    for (const auto& c : cases)
        EXPECT_EQ(MapText::hasLink(c.text), c.link) << c.why << ": " << c.text;
}

TEST(MapText, OffensiveAndAbusive) {
    EXPECT_TRUE(MapText::nameRulesSound());
    // The second argument decides whether the text is also judged as a whole, across its spaces.
    // Without it, words are judged one by one, and only runs of single letters are joined.
    EXPECT_FALSE(MapText::isOffensive("Fu Ck Lane", false));
    EXPECT_TRUE(MapText::isOffensive("Fu Ck Lane", true));
    EXPECT_TRUE(MapText::isOffensive("the s-h-i-t climb", false)) << "hyphens split into single letters";
    // The run has to be judged when the longer word arrives, not just at the end of the text.
    EXPECT_TRUE(MapText::isOffensive("a bit of c o c k and bull", false)) << "run ended by a longer word";
    EXPECT_FALSE(MapText::isOffensive("a b c d e", false)) << "a run of innocent letters";
    // Allowed words hold even in the whole-text judgement, although they contain blocked pieces.
    EXPECT_FALSE(MapText::isOffensive("Hancock Dickens Scunthorpe", true));

    // The whole text counts only up to 48 characters.
    const std::string padded48 = "Fu Ck Lane" + repeat(" ab", 11) + " wxyz";
    // 10 + 11 × 3 + 5 = 48 characters, and one more makes 49. The same split word is caught in the
    // first text and passes in the second, so the limit alone separates them.
    const std::string padded49 = padded48 + "y";
    ASSERT_EQ(padded48.size(), 48u);
    EXPECT_TRUE(MapText::isAbusive(padded48));
    EXPECT_FALSE(MapText::isAbusive(padded49));
    // A link makes a text abusive at any length tried here: this one has 61 characters, past the
    // whole-text limit.
    EXPECT_TRUE(MapText::isAbusive(padded49 + " example.org"));
}

TEST(MapText, FallbackAgreesWithTheNameRules) {
    // The exact sizes make a word added to or dropped from a list show up here, so these counts
    // have to change along with the lists.
    ASSERT_EQ(MapText::Fallback::allowed().size(), 50u);
    ASSERT_EQ(MapText::Fallback::blockedAnywhere().size(), 79u);
    ASSERT_EQ(MapText::Fallback::blockedWords().size(), 29u);
    // These are caught inside a longer word, so padding on both sides must not hide them.
    for (const std::string_view word : MapText::Fallback::blockedAnywhere())
        EXPECT_TRUE(MapText::Fallback::isOffensive("qq" + std::string(word) + "zz")) << word;
    // These count only as words of their own, with a hyphen ending a word as a space does. Inside
    // padding they must pass, which also shows that none of them, so padded, contains a piece from
    // the blocked-anywhere list.
    for (const std::string_view word : MapText::Fallback::blockedWords()) {
        EXPECT_TRUE(MapText::Fallback::isOffensive("Big " + std::string(word) + "-Hill")) << word;
        EXPECT_FALSE(MapText::Fallback::isOffensive("qq" + std::string(word) + "zz")) << word;
    }
    for (const std::string_view word : MapText::Fallback::allowed())
        EXPECT_FALSE(MapText::Fallback::isOffensive(word)) << word;
    // The two judges are compared with each other, not with a fixed answer. A failure says that
    // they disagree, not which of them is wrong.
    for (const char* text :
         {"York Road", "Sh1t Happens", "F.U.C.K", "Dick Tracy", "Dickens", "Hancock", "Scunthorpe Cunt",
          "\xEF\xBC\xA6\xEF\xBC\xB5\xEF\xBC\xA3\xEF\xBC\xAB", "Penistone Lane", "D\u00EFck Lane", ""})
        EXPECT_EQ(MapText::Fallback::isOffensive(text), NameRules::isOffensive(text)) << text;
}

// An identifier has 2 to 40 bytes of lower-case letters, digits and hyphens and can't begin with a
// hyphen. A node id is looser: one byte is enough, and upper case, underscores and a leading
// hyphen are allowed. In this table whatever passes as an identifier passes as a node id too.
TEST(MapText, Identifiers) {
    const struct {
        std::string s;
        bool identifier, nodeID;
        const char* why;
    } cases[] = {
        {"ab", true, true, "two lower-case letters"},
        {"a", false, true, "one letter: too short for an identifier"},
        {"-ab", false, true, "leading hyphen"},
        {"ab-", true, true, "trailing hyphen"},
        {"a--b", true, true, "double hyphen"},
        {"Ab", false, true, "upper case"},
        {"A", false, true, "a single upper-case letter is a node id"},
        {"a_b", false, true, "underscore"},
        {"_x", false, true, "a node id may begin with an underscore"},
        {"route-12", true, true, "letters, digits and a hyphen"},
        {repeat("a", 40), true, true, "40 bytes"},
        {repeat("a", 41), false, false, "41 bytes"},
        {"", false, false, "empty"},
        {"ca\u0301", false, false, "non-ASCII"},
        {"a b", false, false, "space"},
        {"a.b", false, false, "dot"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MapText::isIdentifier(c.s), c.identifier) << c.why;
        EXPECT_EQ(MapText::isNodeID(c.s), c.nodeID) << c.why;
    }
}

// The date may stand alone, but a time needs a zone, either Z or an offset with a colon. Seconds
// are optional. A fraction takes one to nine digits: nine pass, ten don't, and neither does a bare
// point.
TEST(MapText, Dates) {
    const struct {
        const char* s;
        bool date;
    } cases[] = {
        {"2024-05-01", true},
        {"2024-05-01T10:30:15Z", true},
        {"2024-05-01T10:30+02:00", true},
        {"2024-05-01T10:30:15.123456789-05:30", true},
        {"2024-99-99", true}, // the shape only
        {"2024-05-01T10:30", false},
        {"2024-05-01T10:30:15", false},
        {"2024-05-01T10:30:15.Z", false},
        {"2024-05-01T10:30:15.1234567890Z", false},
        {"2024-05-01T10Z", false},
        {"2024-05-01T10:30:15+0200", false},
        {"2024-5-01", false},
        {"2024-05-01 ", false},
        {"2024-05-01\n", false},
        {"2024-05-01z", false},
        {"\u0662\u0660\u0662\u0664-05-01", false},
        {"", false},
    };
    // The whole text has to match, so a trailing space or line feed fails. Digits of another
    // script fail too, which a general Unicode digit test would let through.
    for (const auto& c : cases)
        EXPECT_EQ(MapText::isDate(c.s), c.date) << c.s;
}
