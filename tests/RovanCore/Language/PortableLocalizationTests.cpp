/*
 * Follows a translated text from file to screen: bytes are decoded and parsed into a table, an
 * interpolation becomes a key with placeholders plus a list of arguments, and resolving looks up
 * the key and fills the template with numbers written for the locale. Parsing is forgiving and
 * skips damaged lines, while bytes that do not decode are an error. The last test joins these
 * steps through the shared Localizer, which keeps a table once read, so it runs in the fixture
 * that resets the language and folders.
 */
#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Language/PortableLocalization.hpp"
#include "tests/RovanCore/Language/LocalizerTestSupport.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace rovancore;
using rovantest::LocalizerTest;
using Entries = StringsTable::Entries;
using Interpolation = PortableLocalizationValue::StringInterpolation;
using Argument = PortableLocalizationValue::Argument;

namespace {

// Reads the bytes as unsigned, so E9 splits into 14 and 9 and gives e9. A signed char could be
// negative and would index in front of the digits.
std::string hexOf(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Writes the byte-order mark and then two bytes for each unit, so the letter a in big-endian order
// gives FE FF 00 61. Units are not checked, which lets a test build text with half a surrogate
// pair.
std::string utf16(std::u16string_view text, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t unit : text) {
        char hi = static_cast<char>(unit >> 8), lo = static_cast<char>(unit & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}

} // namespace

// An entry must start with a quote once white space and comments are passed. When one cannot be
// read, the parser gives up the rest of that line and goes on with the next, so one bad line does
// not cost the whole table.
TEST(StringsTable, ParsesEntriesCommentsAndDamage) {
    // A slash that opens no comment is not filler, so the entry then starts with something other
    // than a quote and its line is lost, x included. A missing closing quote reaches further: the
    // value of a takes in the line break and stops at the quote before c, and what is left of that
    // line no longer starts with a quote.
    struct Case {
        const char* why;
        std::string text;
        Entries expected;
    } cases[] = {
        {"block comment, optional semicolon",
         "/* note */ \"a\" = \"b\";\n\"c\" = \"d\"\n",
         {{"a", "b"}, {"c", "d"}}},
        {"line comment and blank lines",
         "// top\n\n\"a\"=\"b\"; // after\n\t\"c\" =\n \"d\";",
         {{"a", "b"}, {"c", "d"}}},
        {"unterminated comment runs to the end", "\"a\" = \"b\";\n/* open\n\"c\" = \"d\";", {{"a", "b"}}},
        {"line not starting with a quote is skipped", "junk \"x\" = \"y\";\n\"a\" = \"b\";", {{"a", "b"}}},
        {"missing equals skips the line", "\"x\" \"y\";\n\"a\" = \"b\";", {{"a", "b"}}},
        {"lone slash ends the filler", "/ \"x\" = \"y\";\n\"a\" = \"b\";", {{"a", "b"}}},
        {"missing value skips the line", "\"x\" = ;\n\"a\" = \"b\";", {{"a", "b"}}},
        {"later key wins", "\"a\" = \"1\";\n\"a\" = \"2\";", {{"a", "2"}}},
        {"unterminated value runs to the next quote",
         "\"a\" = \"b;\n\"c\" = \"d\";\n\"e\" = \"f\";",
         {{"a", "b;\n"}, {"e", "f"}}}, // c's line is then skipped
        {"unterminated value with no quote after it loses the rest",
         "\"a\" = \"b\";\n\"c\" = \"d;\nlost",
         {{"a", "b"}}},
        {"values may span lines", "\"a\" = \"one\ntwo\";", {{"a", "one\ntwo"}}},
        {"Unicode white space is filler", "\u3000\u00A0\"a\"\u2028=\u2003\"b\"\u0085;", {{"a", "b"}}},
        {"byte-order mark is filler", "\uFEFF\"a\" = \"b\";", {{"a", "b"}}},
        {"keys are byte-exact",
         "\"Caf\u00E9\" = \"1\";\n\"Cafe\u0301\" = \"2\";\n\"a \" = \"3\";",
         {{"Caf\u00E9", "1"}, {"Cafe\u0301", "2"}, {"a ", "3"}}},
        {"empty text", "", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringsTable::fromStrings(c.text).entries, c.expected) << c.why;
}

TEST(StringsTable, Escapes) {
    struct Case {
        const char* quoted; // the text between the quotes of a value
        std::string expected;
    } cases[] = {
        {R"(a\nb\tc\rd)", "a\nb\tc\rd"},
        {R"(say \"hi\")", "say \"hi\""},
        {R"(back\\slash)", "back\\slash"},
        {R"(\q\/)", "q/"},
        {R"(caf\u00e9)", "caf\u00E9"},
        {R"(\U00E9)", "\u00E9"},
        {R"(x\u00e)", "x00e"},           // too short before the closing quote
        {R"(\uD83D\uDEB4)", "D83DDEB4"}, // halves of a surrogate pair are not scalars
        {R"(\u12G4)", "12G4"},
        {R"(\u0041BC)", "ABC"},
    };
    for (const auto& c : cases) {
        // Puts the text between the quotes of a complete entry, so the escapes pass through the
        // same parser as a file's would.
        auto table = StringsTable::fromStrings(std::string("\"k\" = \"") + c.quoted + "\";");
        // Has to be an ASSERT: the next line reads through the pointer, which is null when the key
        // was not found.
        ASSERT_NE(table.find("k"), nullptr) << c.quoted;
        EXPECT_EQ(*table.find("k"), c.expected) << c.quoted;
    }
    // A backslash as the very last scalar leaves the value unterminated.
    EXPECT_EQ(StringsTable::fromStrings("\"a\" = \"b\";\n\"k\" = \"v\\").entries, (Entries{{"a", "b"}}));
}

TEST(StringsTable, DecodesUTF8WithAndWithoutBOMAndUTF16ByItsBOM) {
    // Holds a letter of two UTF-8 bytes and an emoji above U+FFFF. In UTF-16 the emoji needs the
    // pair D83D DEB4, so a decoder that took single units would fail here.
    const std::string text = "\"Race\" = \"Rennen \u00E9 \U0001F6B4\";\n";
    const Entries expected{{"Race", "Rennen \u00E9 \U0001F6B4"}};
    const std::u16string text16 = u"\"Race\" = \"Rennen \u00E9 \U0001F6B4\";\n";
    // With no byte-order mark the bytes are read as UTF-8; a mark at the front is not part of the
    // first key.
    EXPECT_EQ(StringsTable::fromBytes(text).entries, expected);
    EXPECT_EQ(StringsTable::fromBytes("\xEF\xBB\xBF" + text).entries, expected);
    EXPECT_EQ(StringsTable::fromBytes(utf16(text16, false)).entries, expected);
    EXPECT_EQ(StringsTable::fromBytes(utf16(text16, true)).entries, expected);

    // Four ways to be undecodable: a UTF-8 lead byte with nothing after it, a surrogate written in
    // UTF-8, UTF-16 with an odd byte at the end, and UTF-16 with a high surrogate that has no
    // partner.
    for (std::string bad : {std::string("\"a\" = \"\xC3\";"), std::string("\"a\" = \"\xED\xA0\x80\";"),
                            utf16(u"\"a\"", false) + "x",
                            utf16(std::u16string(u"\"a\" = \"") + char16_t(0xD800) + u"\";", true)}) {
        // Caught by hand because the kind of error matters too. Reaching the line after the call
        // means that nothing was thrown, and the bytes are shown in hex because they are not valid
        // text.
        try {
            StringsTable::fromBytes(bad);
            ADD_FAILURE() << "decoded " << hexOf(bad);
        } catch (const StringsFileError& error) {
            EXPECT_EQ(error.kind, StringsFileError::Kind::inapplicableStringEncoding);
        }
    }
    // Text handed over directly is never refused: ill-formed bytes become U+FFFD.
    EXPECT_EQ(StringsTable::fromStrings("\"a\" = \"\xC3\";").entries, (Entries{{"a", "\uFFFD"}}));
}

TEST(StringsTable, FileErrors) {
    rovantest::TempDir dir;
    try {
        StringsTable::fromFile(dir.path / "missing.strings");
        ADD_FAILURE() << "read a missing file";
    } catch (const StringsFileError& error) {
        EXPECT_EQ(error.kind, StringsFileError::Kind::readFailed);
    }
    // Only the type of the error is fixed for a folder, not its kind.
    EXPECT_THROW(StringsTable::fromFile(dir.path), StringsFileError); // a folder
    rovantest::writeFile(dir.path / "ok.strings", "\"a\" = \"b\";");
    EXPECT_EQ(StringsTable::fromFile(dir.path / "ok.strings").entries, (Entries{{"a", "b"}}));
}

// Files written by translate-toolkit (Debian's translate-toolkit, the "strings" personalities) in
// UTF-16, in UTF-8, and in UTF-8 with a byte-order mark put in front.
TEST(StringsTable, ReadsFilesWrittenByTranslateToolkit) {
    // Trying the import covers both cases in one test: the status is not 0 when the module is
    // missing and also when Python itself is.
    if (rovantest::run("/usr/bin/python3 -c 'import translate.storage.properties' 2>/dev/null").status != 0)
        GTEST_SKIP() << "translate-toolkit is not installed (apt-get install translate-toolkit)";
    // The tool does not escape a backslash in a key, so keys here have none; values do.
    const Entries expected{
        {"Race", "Rennen"},
        {"Lap %lld of %lld", "Runde %1$lld von %2$lld"},
        {"Say \"hi\"", "Sag \u201Ehi\u201C"},
        {"Caf\u00E9 \U0001F6B4", "Caf\u00E9 \U0001F6B4 \u0928\u092E\u0938\u094D\u0924\u0947"},
        {"Two\nlines", "Zwei\nZeilen\tmit Tab"},
        {"Back", "slash \\ here"},
        {"50%", "50 %"},
        {"= ; /* */", "// kein Kommentar"},
    };
    rovantest::TempDir dir;
    std::string pairs;
    // Passes each pair as hex on a line of its own, so Back goes over as 4261636b. Quotes, spaces
    // and line breaks then need no escaping, and the script can split at the space. Neither side
    // may be empty, or the split would give one part where the script expects two.
    for (const auto& [key, value] : expected)
        pairs += hexOf(key) + " " + hexOf(value) + "\n";
    rovantest::writeFile(dir.path / "pairs.txt", pairs);
    // A raw literal, so that the backslashes in the byte-order mark reach Python as they are
    // written here.
    const std::string script = R"(
import sys
from translate.storage import properties
folder = sys.argv[1]
pairs = [line.split() for line in open(folder + '/pairs.txt')]
for personality, name in (('strings', 'utf16'), ('strings-utf8', 'utf8')):
    store = properties.propfile(personality=personality)
    for key, value in pairs:
        unit = properties.propunit('', personality=personality)
        unit.name = bytes.fromhex(key).decode('utf-8')
        unit.source = bytes.fromhex(value).decode('utf-8')
        store.addunit(unit)
    data = bytes(store)
    open(folder + '/' + name + '.strings', 'wb').write(data)
    if name == 'utf8':
        open(folder + '/bom.strings', 'wb').write(b'\xef\xbb\xbf' + data)
)";
    rovantest::writeFile(dir.path / "write.py", script);
    auto result =
        rovantest::run("/usr/bin/python3 " + (dir.path / "write.py").string() + " " + dir.path.string());
    // Only standard output is captured, so a Python traceback appears in the test's own error
    // output and not in this message.
    ASSERT_EQ(result.status, 0) << result.output;

    // The buffer starts as three zero bytes, so a missing or short file gives a failed comparison
    // and not leftover data.
    auto readHead = [&](const char* name) {
        std::ifstream in(dir.path / name, std::ios::binary);
        std::string head(3, '\0');
        in.read(head.data(), 3);
        return head;
    };
    // Without this the table could match although the tool had written UTF-8 under this name, and
    // the UTF-16 path would go untested.
    EXPECT_EQ(readHead("utf16.strings").substr(0, 2), "\xFF\xFE"); // the tool wrote UTF-16 with a BOM
    EXPECT_EQ(readHead("bom.strings"), "\xEF\xBB\xBF");
    for (const char* name : {"utf16.strings", "utf8.strings", "bom.strings"})
        EXPECT_EQ(StringsTable::fromFile(dir.path / name).entries, expected) << name;
}

TEST(PortableLocalizationValue, InterpolationBuildsKeyAndArguments) {
    // Literal pieces go into the key as they are, while values leave a placeholder: %lld for
    // signed numbers, %llu for unsigned ones, %lf for reals and %@ for strings and single
    // characters. The key is thus the same for every lap and can be looked up in a table.
    auto lap = PortableLocalizationValue(Interpolation() << "Lap " << 3 << " of " << 5);
    EXPECT_EQ(lap.key, "Lap %lld of %lld");
    // The int arguments are stored as 64-bit numbers, to match the %lld in the key.
    EXPECT_EQ(lap.arguments, (std::vector<Argument>{std::int64_t{3}, std::int64_t{5}}));
    EXPECT_EQ(lap.resolved(nullptr, Locale::fromCode("en")), "Lap 3 of 5");

    // The percent sign is doubled in the key because the key is also the template when there is no
    // translation; filling it in turns the pair back into one.
    auto percent = PortableLocalizationValue(Interpolation() << "50% " << 2.5f);
    EXPECT_EQ(percent.key, "50%% %lf");
    EXPECT_EQ(percent.resolved(nullptr, Locale::fromCode("en")), "50% 2.500000");

    std::uint8_t small = 7;
    std::int16_t negative = -2;
    unsigned long long big = 18446744073709551615ull;
    // The one-byte number must count as a number and not as a character. The largest 64-bit value
    // shows that unsigned numbers do not pass through a signed type. The result has no gaps
    // because no separators were given: 7, then -2, then 18,446 and so on.
    auto mixed = PortableLocalizationValue(Interpolation() << std::string("Ann") << ' ' << small << negative
                                                           << big << std::string_view("x") << 'c');
    EXPECT_EQ(mixed.key, "%@%@%llu%lld%llu%@%@");
    EXPECT_EQ(mixed.resolved(nullptr, Locale::fromCode("en")), "Ann 7-218,446,744,073,709,551,615xc");

    // A plain text keeps its key as given and is not run through format.
    PortableLocalizationValue plain("50%");
    EXPECT_EQ(plain.key, "50%");
    EXPECT_TRUE(plain.arguments.empty());
    EXPECT_EQ(plain.resolved(nullptr, Locale::fromCode("en")), "50%");

    // Reals compare numerically: NaN arguments never match.
    double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(PortableLocalizationValue("%lf", {nan}), PortableLocalizationValue("%lf", {nan}));
    EXPECT_EQ(PortableLocalizationValue("%lf", {1.0}), PortableLocalizationValue("%lf", {1.0}));
    // The type of an argument counts as well as its value, so a signed 1 and an unsigned 1 are
    // different.
    EXPECT_NE(PortableLocalizationValue("%lld", {std::int64_t{1}}),
              PortableLocalizationValue("%lld", {std::uint64_t{1}}));
}

TEST(PortableLocalizationValue, ResolvesNumbersInTheLocale) {
    // Reals are written with six decimals and rounded, so 3.14159265 gives 3.141593. The locale
    // decides the decimal sign and the grouping, which is why one number has commas in English and
    // full stops in German.
    struct Case {
        std::vector<Argument> arguments;
        const char* locale;
        const char* expected;
    } cases[] = {
        {{3.14159265}, "en", "3.141593"},
        {{std::int64_t{1234567}}, "en", "1,234,567"},
        {{std::int64_t{1234567}}, "de", "1.234.567"},
        {{-0.5}, "fr", "-0,500000"},
        {{std::int64_t{-42}}, "en", "-42"},
        {{1234.5}, "en", "1,234.500000"},
    };
    for (const auto& c : cases) {
        // With no table the key serves as the template, so a single placeholder is all it takes to
        // see how the number is written.
        std::string key = std::holds_alternative<double>(c.arguments[0].value) ? "%lf" : "%lld";
        std::string got =
            PortableLocalizationValue(key, c.arguments).resolved(nullptr, Locale::fromCode(c.locale));
        // ICU writes some minus signs and spaces its own way; compare with those folded.
        for (auto [from, to] :
             {std::pair<std::string, std::string>{"\u2212", "-"}, {"\u202F", " "}, {"\u00A0", " "}})
            for (std::size_t at; (at = got.find(from)) != std::string::npos;)
                got.replace(at, from.size(), to);
        EXPECT_EQ(got, c.expected) << c.locale;
    }
    // The numbers in the translation count the arguments in the order of the key: 1 is the lap, 3,
    // and 2 is the total, 5. A language can thus turn the sentence round without a change to the
    // calling code.
    StringsTable table{{{"Lap %lld of %lld", "%2$lld laps, lap %1$lld"}}};
    auto lap = PortableLocalizationValue(Interpolation() << "Lap " << 3 << " of " << 5);
    EXPECT_EQ(lap.resolved(&table, Locale::fromCode("en")), "5 laps, lap 3");
}

// Arguments arrive as finished texts, so format only puts them in place. That is why %5.1f still
// gives 3.000000 and a %d accepts any text.
TEST(PortableLocalizationValue, FormatPlaceholders) {
    const std::vector<std::string> ab{"a", "b"};
    // Plain placeholders take the next argument from a counter that numbered ones leave alone, so
    // %1$@%@ gives a twice. A doubled percent uses up nothing, but an unknown conversion does: in
    // "%k %@" the first argument goes to %k, which is copied as written, and b is left for %@. An
    // argument that does not exist gives empty text, while a template that ends inside a
    // placeholder keeps those characters.
    struct Case {
        const char* templateText;
        std::vector<std::string> texts;
        const char* expected;
        const char* why;
    } cases[] = {
        {"%2$@ %1$@", ab, "b a", "positional"},
        {"%@ %@", {"a"}, "a ", "sequential beyond the list"},
        {"100%k", {}, "100%k", "not a conversion"},
        {"50%", ab, "50%", "trailing percent kept"},
        {"%5.1f", {"3.000000"}, "3.000000", "precision ignored"},
        {"%%d %@", ab, "%d a", "doubled percent"},
        {"%0$@|%3$@|%@", ab, "||a", "index 0 and past the end copy nothing"},
        {"%99999999999999999999999$@x", ab, "x", "index beyond 64 bits"},
        {"%1$@%@", ab, "aa", "positional does not move the counter"},
        {"%12", ab, "%12", "template ends inside the placeholder"},
        {"%1$", ab, "%1$", "ends after the dollar"},
        {"%lld%llu%lf%s%d", {"1", "2", "3", "4", "5"}, "12345", "every conversion copies text"},
        {"%k %@", ab, "%k b", "a failed placeholder still takes its argument"},
        {"%$@", ab, "%$@", "dollar without digits is not a conversion"},
        {"\u00E9%@\u00E9", {"\u00FC"}, "\u00E9\u00FC\u00E9", "other scalars are copied"},
        {"%@", {"%@ %2$@"}, "%@ %2$@", "argument texts are not read as templates"},
        {"%+-# 08.3hhd", {"x"}, "x", "every flag skipped"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PortableLocalizationValue::format(c.templateText, c.texts), c.expected) << c.why;
}

TEST_F(LocalizerTest, PortableReadsAndCachesTheFoldersTables) {
    rovantest::TempDir data;
    rovantest::writeTable(data.path, "nl",
                          "\"Race\" = \"Wedstrijd\";\n\"Lap %lld of %lld\" = \"Ronde %lld van %lld\";");
    auto& localizer = Localizer::shared();
    EXPECT_EQ(localizer.stringsFolder(), std::nullopt);
    // Works with no folder and no table: the key is the template, and its own placeholders are
    // filled.
    EXPECT_EQ(localizer.portable(Interpolation() << "Lap " << 3 << " of " << 5), "Lap 3 of 5");

    localizer.setStringsFolder(data.path);
    EXPECT_EQ(localizer.stringsFolder(), data.path);
    localizer.setLanguage(*AppLanguage::named("nl"));
    EXPECT_EQ(localizer.portable("Race"), "Wedstrijd");
    EXPECT_EQ(localizer.portable(Interpolation() << "Lap " << 3 << " of " << 5), "Ronde 3 van 5");

    // Read once: a changed file shows only after the folder is set again.
    rovantest::writeTable(data.path, "nl", "\"Race\" = \"Race!\";");
    EXPECT_EQ(localizer.portable("Race"), "Wedstrijd");
    // Replaces the table kept for nl without touching the file, so Koers wins over both versions
    // on disk.
    localizer.setStrings(StringsTable{{{"Race", "Koers"}}}, "nl");
    EXPECT_EQ(localizer.portable("Race"), "Koers");
    // Passing none drops the table kept for nl. The next look-up then reads the file, which by now
    // says Race!, so this too makes a changed file show.
    localizer.setStrings(std::nullopt, "nl");
    EXPECT_EQ(localizer.portable("Race"), "Race!");

    // A missing table is remembered as missing until the folder is set again.
    localizer.setLanguage(*AppLanguage::named("sw"));
    // Without a table the key itself is the result, so a language that has no file shows the
    // English text.
    EXPECT_EQ(localizer.portable("Race"), "Race");
    rovantest::writeTable(data.path, "sw", "\"Race\" = \"Mbio\";");
    EXPECT_EQ(localizer.portable("Race"), "Race");
    // Setting the same path again is enough; the folder does not have to be a different one to be
    // read afresh.
    localizer.setStringsFolder(data.path);
    EXPECT_EQ(localizer.portable("Race"), "Mbio");

    // A table that does not decode counts as missing.
    rovantest::writeTable(data.path, "sw", "\"Race\" = \"\xFF\";");
    localizer.setStringsFolder(data.path);
    // The byte FF never occurs in UTF-8, so reading this table fails. The caller still gets the
    // key back and sees no exception.
    EXPECT_EQ(localizer.portable("Race"), "Race");
}
