/*
 * Folds twenty-odd short texts with foldedText and compares each result, byte for byte, with what
 * python3 makes of the same text; a second test pins exact outputs for the two width settings and
 * for ill-formed input. Texts and answers cross the process boundary as hex, one per line, so they
 * are matched by position alone.
 */
#include "RovanCore/Language/TextFolding.hpp"
#include "VoverAvu/Support/Bytes.hpp"
#include "tests/Common/Subprocess.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace rovancore;

// Our fold against python3's NFKD, casefold and removal of non-spacing marks, on texts that try
// each kind of folding: diacritics, width, ligatures, multi-letter case folds, letters without a
// decomposition (ł, ø, đ, ħ: kept), other scripts, right-to-left text and emoji.
TEST(TextFolding, AgreesWithPython) {
    if (!rovantest::hasProgram("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
    const std::vector<std::string> texts = {
        "Anna Berg",
        "\xC3\x89"
        "COLE Zo\xC3\xAB",
        "Zoe\xCC\x88",
        "\xEF\xBC\xA1\xEF\xBC\xA2\xEF\xBD\x83 \xEF\xBD\xB6\xEF\xBE\x9E",
        "Stra\xC3\x9F"
        "e \xE1\xBA\x9E",
        "\xC5\x81ukasz \xC5\x82\xC3\xB3"
        "d\xC5\xBA",
        "S\xC3\xB8ren \xC3\x98",
        "\xC4\x90or\xC4\x91"
        "e \xC4\xA6\xC4\xA7",
        "\xC3\x86sir \xC5\x92uvre \xC3\x9E",
        "\xEF\xAC\x81ne \xEF\xAC\x80",
        "\xC4\xB0stanbul \xC4\xB1",
        "\xC7\x85 \xC7\x84 \xC5\x89",
        "\xE2\x84\xAA \xC2\xB5 \xE2\x93\x90 \xC2\xB2",
        "\xCE\x8C\xCE\xB4\xCF\x85\xCF\x83\xCF\x83\xCE\xB5\xCF\x8D\xCF\x82",
        "\xD0\x99\xD0\xBE\xD0\xB6\xD0\xB8\xD0\xBA",
        "\xD7\xA9\xD6\xB8\xD7\x9C\xD7\x95\xD6\xB9\xD7\x9D",
        "\xD9\x85\xD9\x8E\xD8\xB1\xD9\x92\xD9\x8A\xD9\x8E\xD9\x85",
        "\xED\x95\x9C\xEA\xB8\x80",
        "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9 1\xEF\xB8\x8F\xE2\x83\xA3 "
        "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7",
        "\xE2\x82\xAC 5 $ |",
    };
    // Hex keeps the pipe plain ASCII, so neither side's locale can alter a text.
    std::string input;
    for (const std::string& text : texts)
        input += voveravu::hex(voveravu::Bytes(text.begin(), text.end())) + "\n";
    const auto out = rovantest::runWithInput(
        "/usr/bin/python3 -c 'import sys, unicodedata as u\n"
        "for line in sys.stdin:\n"
        "    t = bytes.fromhex(line.strip()).decode()\n"
        "    f = \"\".join(c for c in u.normalize(\"NFKD\", t).casefold() if u.category(c) != \"Mn\")\n"
        "    print(f.encode().hex())'",
        input);
    ASSERT_TRUE(out);
    std::istringstream lines(*out);
    for (const std::string& text : texts) {
        std::string expected;
        ASSERT_TRUE(std::getline(lines, expected)) << text;
        const std::string ours = foldedText(text);
        EXPECT_EQ(voveravu::hex(voveravu::Bytes(ours.begin(), ours.end())), expected) << text;
    }
}

TEST(TextFolding, KeepingWidth) {
    // The É still loses its accent, so keep affects width and not diacritics. The expected literal
    // is split because \x81e would be read as one hex escape.
    EXPECT_EQ(foldedText("\xEF\xBC\xA1\xC3\x89", FoldWidth::keep), "\xEF\xBD\x81"
                                                                   "e")
        << "the full-width A is only lower-cased";
    EXPECT_EQ(foldedText("x\xC2\xB2", FoldWidth::keep), "x\xC2\xB2") << "superscript kept";
    // Without the second argument the compatibility form is folded too, so ² becomes a plain 2.
    EXPECT_EQ(foldedText("x\xC2\xB2"), "x2");
    EXPECT_EQ(foldedText("Zo\xFF"), "zo\xEF\xBF\xBD") << "ill-formed UTF-8 repaired";
}
