#include "RovanCore/Language/CanonicalText.hpp"
#include "RovanCore/Language/CaseMapping.hpp"
#include "RovanCore/Language/Graphemes.hpp"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <fstream>
#include <sstream>
#include <thread>
#include <tuple>

using namespace rovancore;

namespace {

const char* const breakTestFile = "/usr/share/unicode/auxiliary/GraphemeBreakTest.txt";

void appendUTF8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

} // namespace

// Unicode's own test of the cluster rules: "÷ 0020 × 0308 ÷ 000A ÷" is a text with its allowed
// (÷) and forbidden (×) breaks.
TEST(Graphemes, UnicodeGraphemeBreakTest) {
    std::ifstream file(breakTestFile);
    if (!file) GTEST_SKIP() << breakTestFile << " is missing (Debian's unicode-data package)";
    std::string line;
    int checked = 0;
    while (std::getline(file, line)) {
        line = line.substr(0, line.find('#'));
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        std::istringstream words(line);
        std::string word, text;
        std::vector<std::size_t> ends;
        bool encodable = true;
        while (words >> word) {
            if (word == "\xC3\xB7") { // ÷
                if (!text.empty()) ends.push_back(text.size());
            } else if (word != "\xC3\x97") { // ×
                const auto c = static_cast<char32_t>(std::stoul(word, nullptr, 16));
                if (c >= 0xD800 && c <= 0xDFFF) encodable = false; // no UTF-8 form
                appendUTF8(text, c);
            }
        }
        if (!encodable) continue;
        SCOPED_TRACE(line);
        EXPECT_EQ(graphemeEnds(text), ends);
        EXPECT_EQ(graphemeCount(text), ends.size());
        for (std::size_t k = 0; k <= ends.size() + 1; ++k)
            EXPECT_EQ(graphemePrefix(text, k).size(), k == 0 ? 0 : ends[std::min(k, ends.size()) - 1]);
        ++checked;
    }
    EXPECT_GT(checked, 500);
}

TEST(Graphemes, CountsAndCutsWhatPeopleSeeAsOneCharacter) {
    struct Case {
        const char* text;
        std::size_t count;
        std::size_t bytesOfFirstTwo;
    };
    const Case cases[] = {
        {"", 0, 0},
        {"ab", 2, 2},
        {"a\r\nb", 3, 3},                                                            // CR LF is one
        {"e\xCC\x81te\xCC\x81", 3, 4},                                               // e + combining acute
        {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", 2, 16}, // two flags
        {"\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7x", 2, 19}, // family + x
        {"a\xFF"
         "b",
         3, 2}, // an ill-formed byte is one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(graphemeCount(c.text), c.count);
        EXPECT_EQ(graphemePrefix(c.text, 2).size(), c.bytesOfFirstTwo);
    }
}

// Text columns counted in UTF-16 units: a character that would not fit is left out whole, however
// many units or code points it has.
TEST(Graphemes, PaddedToUTF16UnitsNeverCutsACharacter) {
    const std::tuple<std::string, std::size_t, std::string> cases[] = {
        {"Ann", 6, "Ann   "},
        {"Bartholomew F", 12, "Bartholomew "},
        {"Ine\xCC\x81s", 4, "Ine\xCC\x81"},                 // e + combining acute: two units, one character
        {"Ine\xCC\x81s", 3, "In "},                         // never the e without its accent
        {"No\xF0\x9F\x87\xB3\xF0\x9F\x87\xB4", 5, "No   "}, // a flag: four units
        {"a\xF0\x9F\x98\x80"
         "b",
         3, "a\xF0\x9F\x98\x80"},       // beyond U+FFFF: a surrogate pair
        {"x\xff", 3, "x\xEF\xBF\xBD "}, // ill-formed bytes become U+FFFD
        {"", 2, "  "},
    };
    for (const auto& [text, units, padded] : cases)
        EXPECT_EQ(utf16Padded(text, units), padded) << text;
}

// Each thread has its own iterator; two threads counting at once must not disturb each other.
TEST(Graphemes, ThreadsCountAtOnce) {
    const std::string text = "e\xCC\x81\xF0\x9F\x87\xA9\xF0\x9F\x87\xAAz";
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i)
                if (graphemeCount(text) != 3 || graphemePrefix(text, 2).size() != 11) ++wrong;
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
}

TEST(CanonicalText, EquivalentTextsAreEqual) {
    const char* const angstrom[] = {"\xC3\x85", "\xE2\x84\xAB", "A\xCC\x8A"}; // Å, Angstrom sign, A + ring
    for (const char* a : angstrom)
        for (const char* b : angstrom) {
            EXPECT_TRUE(canonicallyEqual(a, b));
            EXPECT_EQ(canonicalCompare(a, b), std::weak_ordering::equivalent);
        }
    EXPECT_EQ(toNFC("A\xCC\x8A"), "\xC3\x85");
    EXPECT_TRUE(isNFC("\xC3\x85"));
    EXPECT_FALSE(isNFC("A\xCC\x8A"));
    EXPECT_FALSE(isNFC("a\xFF"));
    EXPECT_EQ(toNFC("a\xFF"), "a\xEF\xBF\xBD");
    // Compatibility forms are not canonical ones.
    EXPECT_FALSE(canonicallyEqual("\xEF\xAC\x81", "fi"));
    EXPECT_FALSE(canonicallyEqual("e", "\xC3\xA9"));
    // Order: code points of the NFC form, so é (E9) after z and before Ā (100).
    EXPECT_EQ(canonicalCompare("e\xCC\x81", "z"), std::weak_ordering::greater);
    EXPECT_EQ(canonicalCompare("e\xCC\x81", "\xC4\x80"), std::weak_ordering::less);
    EXPECT_EQ(canonicalCompare("ab", "abc"), std::weak_ordering::less);
}

TEST(CaseMapping, RootLocaleWhateverTheDefault) {
    const std::pair<const char*, const char*> lower[] = {
        {"ABC xyz", "abc xyz"},
        {"I", "i"},                // not the Turkish dotless i
        {"\xC4\xB0", "i\xCC\x87"}, // İ: i + combining dot above
        {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"}, // ΟΔΟΣ: final sigma
        {"\xC3\x84PFEL", "\xC3\xA4pfel"},
    };
    const std::pair<const char*, const char*> upper[] = {
        {"abc XYZ", "ABC XYZ"},
        {"i", "I"},
        {"stra\xC3\x9F"
         "e",
         "STRASSE"}, // ß becomes SS
        {"\xC3\xA4pfel", "\xC3\x84PFEL"},
    };
    const icu::Locale before = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("tr"), status);
    for (const auto& [text, expected] : lower)
        EXPECT_EQ(lowercased(text), expected) << text;
    for (const auto& [text, expected] : upper)
        EXPECT_EQ(uppercased(text), expected) << text;
    icu::Locale::setDefault(before, status);
    EXPECT_EQ(lowercased("A\xFF"), "a\xEF\xBF\xBD");
}
