/*
 * Pins down the rules for rider names and the flag catalogue, mostly through tables of input,
 * expected result and reason that one loop runs. The name tests go from tidying, through the check
 * that returns one problem or none, to the folded matching form and the word lists that are
 * searched with it. The flag tests cover catalogue order, look-up by code, emoji built from
 * letters, and titles in the chosen language. The title test changes the shared Localizer, so it
 * runs in the fixture that resets it; the others compare results without setting anything.
 */
#include "RovanCore/Language/Graphemes.hpp"
#include "RovanCore/Language/Names.hpp"
#include "RovanCore/Maps/MapText.hpp"
#include "tests/Common/Subprocess.hpp"
#include "tests/RovanCore/Language/LocalizerTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <unordered_set>

using namespace rovancore;
using Problem = NameRules::Problem;

namespace {

// Counts pieces, not bytes: 17 pieces of a two-byte letter give 34 bytes but 17 characters. A
// count of zero or less gives an empty string.
std::string repeated(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Turns a result into text so that a failed comparison prints the problem's number, or none, in a
// readable form.
std::string describe(std::optional<Problem> problem) {
    return problem ? std::to_string(static_cast<int>(*problem)) : "none";
}

// Regional indicators of two letters.
std::string indicators(char a, char b) {
    // Maps A to U+1F1E6 and the later letters to the code points after it, then writes the four
    // UTF-8 bytes by hand. F gives 0x1F1EB, so F0 9F 87 AB. The letter must be a capital, since
    // anything else falls outside the 26 indicators.
    auto one = [](char c) {
        const unsigned v = 0x1F1E6u + static_cast<unsigned>(c - 'A');
        return std::string{static_cast<char>(0xF0), static_cast<char>(0x80 | ((v >> 12) & 0x3F)),
                           static_cast<char>(0x80 | ((v >> 6) & 0x3F)), static_cast<char>(0x80 | (v & 0x3F))};
    };
    return one(a) + one(b);
}

// U+1F6B2 in UTF-8: the emoji of the entry for no flag, and so also what an unknown code such as
// XYZ is expected to show.
const std::string bicycle = "\xF0\x9F\x9A\xB2";

} // namespace

TEST(NameRules, Tidy) {
    // Where a letter that is also a hex digit follows an escape, the literal is split. Without the
    // split the B of Berg would be read as part of the escape before it.
    const struct {
        std::string in, out;
        const char* why;
    } cases[] = {
        {"  Anna   Berg ", "Anna Berg", "runs of spaces"},
        {"\tAnna\r\nBerg\n", "Anna Berg", "tabs and line breaks split too"},
        {"Anna\xC2\xA0\xE3\x80\x80"
         "Berg",
         "Anna Berg", "no-break and ideographic spaces"},
        {" \xCC\x81"
         "Anna",
         "Anna", "a combining mark on a space goes with the space"},
        {"Anna\xE2\x80\x8B"
         "Berg",
         "Anna\xE2\x80\x8B"
         "Berg",
         "a zero-width space is not white space"},
        {"   ", "", "only white space"},
        {"Zo\xFF", "Zo\xEF\xBF\xBD", "ill-formed UTF-8 is repaired"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NameRules::tidy(c.in), c.out) << c.why;
}

// The check reports a single problem, so a name that breaks two rules shows which test runs first:
// length comes before characters, and characters come before links. Moving a test inside the check
// changes the expected value of those rows.
TEST(NameRules, CheckTable) {
    // Three bytes that count as one character. Sixteen of them make 48 bytes and still pass the
    // length test, so a limit measured in bytes or scalars would wrongly give tooLong for that
    // row.
    const std::string accent = "e\xCC\x81"; // e and a combining acute: one character
    // Many rows come in pairs on either side of a limit: 16 and 17 letters, four and five digits,
    // a reserved name alone and at the start of a longer word. Keep both halves when a rule
    // changes, because one half alone would not notice a limit that is off by one.
    const struct {
        std::string name;
        std::optional<Problem> problem;
        const char* why;
    } cases[] = {
        {"  Anna   Berg ", std::nullopt, "tidied first"},
        {"A", Problem::tooShort, "one letter"},
        {"   A  ", Problem::tooShort, "one letter after tidying"},
        {"", Problem::tooShort, "empty"},
        {"Ab", std::nullopt, "two letters"},
        {"Abcdefghijklmnop", std::nullopt, "16"},
        {"Abcdefghijklmnopq", Problem::tooLong, "17"},
        {repeated("\xC3\xA9", 17), Problem::tooLong, "17 precomposed letters"},
        {repeated(accent, 16), Problem::characters, "16 characters, but combining marks are refused"},
        {repeated(accent, 17), Problem::tooLong, "length is tested before characters"},
        {"Zo" + accent, Problem::characters, "combining accent"},
        {"Zo\xC3\xAB", std::nullopt, "precomposed diaeresis"},
        {"\xC5\x81ukasz", std::nullopt, "L with stroke"},
        {"O'Brien", std::nullopt, "plain apostrophe"},
        {"O\xE2\x80\x99"
         "Brien",
         std::nullopt, "curly apostrophe"},
        {"J. Smith-Jones", std::nullopt, "full stop and hyphen"},
        {"Anna_B", Problem::characters, "underscore"},
        {"Anna!", Problem::characters, "exclamation mark"},
        {"Anna \xF0\x9F\x9A\xB2", Problem::characters, "emoji"},
        {indicators('F', 'R') + indicators('D', 'E'), Problem::characters, "two flags are two characters"},
        {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", Problem::tooShort,
         "a ZWJ family is one character"},
        {"\xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0", Problem::characters, "Cyrillic"},
        {"\xCE\x86\xCE\xBD\xCE\xBD\xCE\xB1", Problem::characters, "Greek"},
        {"\xD7\xA9\xD7\xA8\xD7\x94", Problem::characters, "Hebrew, right to left"},
        {"\xD9\x85\xD8\xB1\xD9\x8A\xD9\x85", Problem::characters, "Arabic, right to left"},
        {"Anna\xE2\x80\xAE"
         "greB",
         Problem::characters, "right-to-left override"},
        {"Anna\xC3\x97"
         "Berg",
         Problem::characters, "multiplication sign"},
        {"Anna\xC3\xB7", Problem::characters, "division sign"},
        {"\xEF\xBC\xA1nna", Problem::characters, "full-width letter"},
        {"ab:cd.com", Problem::characters, "the colon is found before the link"},
        {"www Anna", Problem::looksLikeLink, "www"},
        {"anna.com", Problem::looksLikeLink, ".com"},
        {"x.co", Problem::looksLikeLink, ".co"},
        {"Anna@Home", Problem::characters, "the at sign fails the character test first"},
        {"HTTP Anna", Problem::looksLikeLink, "on the lower-cased text"},
        {"Anna.TV", Problem::looksLikeLink, "upper-case ending"},
        {"Co Anna", std::nullopt, "co without a dot"},
        {"Rider 12345", Problem::tooManyDigits, "five digits"},
        {"Rider 1234", std::nullopt, "four digits"},
        {"1a2b3c4d5e", Problem::tooManyDigits, "scattered digits"},
        {"Adm1n", Problem::reserved, "look-alike digit"},
        {"A.d.m.i.n", Problem::reserved, "punctuation dropped"},
        {"S-U-P-P-O-R-T", Problem::reserved, "runs collapsed"},
        {"Mod", Problem::reserved, "short reserved name"},
        {"Staff", Problem::reserved, "staf"},
        {"St\xC3\xA0"
         "ff",
         Problem::reserved, "accent folded"},
        {"Team Official", Problem::reserved, "ends with official"},
        {"Rovan Officiall", Problem::reserved, "ends with oficial"},
        {"Admin Official X", Problem::reserved, "reserved name followed by official"},
        {"Modest", std::nullopt, "begins with a reserved name only"},
        {"Staffan", std::nullopt, "a name, not staff"},
        {"Officially Fast", std::nullopt, "official not at the end"},
        {"Scunthorpe", std::nullopt, "allowed word"},
        {"Essex Rider", std::nullopt, "allowed word among others"},
        {"Cunt Rider", Problem::offensive, "rude part"},
        {"Scunthorpe Cunt", Problem::offensive, "the allowed word is blanked, the rude one stays"},
        {"F.U.C.K", Problem::offensive, "punctuation dropped"},
        {"Ffuucckk", Problem::offensive, "runs collapsed"},
        {"Sh1t Happens", Problem::offensive, "look-alike digit"},
        {"F\xC3\xBA"
         "ck",
         Problem::offensive, "accent folded"},
        {"Dick Tracy", Problem::offensive, "whole rude word"},
        {"Dickens", std::nullopt, "rude word inside another"},
        {"Hancock", std::nullopt, "rude word inside a surname"},
        {"Big Cock", Problem::offensive, "rude word"},
        {"Smash It", std::nullopt, "allowed across a space"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(NameRules::check(c.name)), describe(c.problem)) << c.why << ": " << c.name;
    // The yes-or-no form must agree with the check: one name without a problem, and one that the
    // table above expects to be reserved.
    EXPECT_TRUE(NameRules::isAcceptable("Anna Berg"));
    EXPECT_FALSE(NameRules::isAcceptable("Mod"));
}

// The matching form keeps the letters a to z in lower case, after look-alikes are replaced and
// diacritics folded. Runs have to collapse after the other characters are dropped: Co-oool first
// becomes cooool and only then col, while collapsing first would leave two o's next to each other.
TEST(NameRules, Normalise) {
    // In the look-alike row the dollar sign gives s, 4 gives a, the bar gives i, 8 gives b, 7
    // gives t and the exclamation mark gives i. The 3 and the euro sign leave a single e between
    // them.
    const struct {
        std::string text, form;
        const char* why;
    } cases[] = {
        {"Co-oool", "col", "runs collapse across dropped characters"},
        {"Adm1n", "admin", "look-alike"},
        {"$4M |ce 8o7 3\xE2\x82\xAC!", "sam ice bot e i", "every look-alike"},
        {"Zo\xC3\xAB", "zoe", "diacritic"},
        {"Zoe\xCC\x88", "zoe", "combining diacritic"},
        {"\xC5\x81ukasz S\xC3\xB8ren", "ukaszsren", "stroked letters have no base letter"},
        {"Stra\xC3\x9F"
         "e",
         "strase", "sharp s folds to ss, then collapses"},
        {"\xEF\xBC\xB3\xEF\xBD\x94\xEF\xBD\x81\xEF\xBD\x86\xEF\xBD\x86", "staf", "full width"},
        {"\xEF\xAC\x81ne", "fine", "ligature"},
        {"\xC4\xB0stanbul", "istanbul", "dotted capital I"},
        {"\xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0 B", "b", "other scripts dropped"},
        {"a\xF0\x9F\x9A\xB2"
         "a",
         "a", "emoji dropped, run collapsed"},
        {"1\xEF\xB8\x8F\xE2\x83\xA3x", "x", "a keycap is one character, not a look-alike"},
        {"", "", "empty"},
    };
    for (const auto& c : cases) {
        std::string expected = c.form;
        // Expected forms are written with spaces for the reader, but the real form has none, so
        // "sam ice bot e i" is compared as samicebotei.
        expected.erase(std::remove(expected.begin(), expected.end(), ' '), expected.end());
        EXPECT_EQ(NameRules::normalise(c.text), expected) << c.why;
    }
}

// The lists depend on one another: an allowed word is blanked out of a name before the refused
// ones are looked for. A new entry in one list can therefore undo an entry in another, which the
// loops below would show.
TEST(NameRules, WordListsHoldTogether) {
    // Exact sizes make an added or lost entry show up here, so a change to a list has to change
    // its count as well.
    EXPECT_EQ(NameRules::allowed().size(), 50u);
    EXPECT_EQ(NameRules::blockedAnywhere().size(), 79u);
    EXPECT_EQ(NameRules::blockedWords().size(), 29u);
    for (const std::string_view word : NameRules::allowed()) {
        EXPECT_FALSE(NameRules::isOffensive(word)) << word;
        // An allowed word over the length limit could not be a name by itself, so it is tested for
        // rudeness only. The length is taken in characters, the same way the check counts it.
        if (graphemeCount(word) <= NameRules::maxLength) {
            EXPECT_TRUE(NameRules::isAcceptable(word)) << word;
        }
    }
    // Every refused entry stays refused alone and among other words, so no allowed word blanks one.
    for (const std::string_view part : NameRules::blockedAnywhere()) {
        EXPECT_TRUE(NameRules::isOffensive(part)) << part;
        // These entries are refused inside longer words too, so letters joined on both sides must
        // not hide them.
        EXPECT_TRUE(NameRules::isOffensive("qq" + std::string(part) + "zz")) << part;
    }
    for (const std::string_view word : NameRules::blockedWords()) {
        EXPECT_TRUE(NameRules::isOffensive(word)) << word;
        // A space in front and a hyphen behind both end a word, so the entry still stands alone
        // here.
        EXPECT_TRUE(NameRules::isOffensive("Big " + std::string(word) + "-Rider")) << word;
        // With letters joined to it the same entry must pass, as Dickens does. An entry that
        // contained one of the parts refused anywhere would fail here, which keeps the two lists
        // from overlapping.
        EXPECT_FALSE(NameRules::isOffensive("qq" + std::string(word) + "zz")) << word << " inside a word";
    }
    // Full-width letters have to fold to plain ones before the lists are searched, or the word
    // would match nothing.
    EXPECT_TRUE(NameRules::isOffensive("\xEF\xBC\xA6\xEF\xBC\xB5\xEF\xBC\xA3\xEF\xBC\xAB")) << "full width";
    EXPECT_TRUE(NameRules::isOffensive("\xD0\x90"
                                       "dick"))
        << "a Cyrillic letter keeps the word whole but vanishes from its matching form";
}

// The flag catalogue's places are never rude: every region name, whole and word by word, passes
// the rude-word checks of rider names and of map texts, while the slur that "Niger" collapses like
// stays refused in every spelling that isn't the place's.
TEST(NameRules, RegionNamesOfTheFlagCatalogueAreNotRefused) {
    // Counts the entries that were really tested, so that the loop cannot pass by having nothing
    // to look at.
    std::size_t regions = 0;
    for (const FlagChoice& region : FlagChoice::all()) {
        if (region.name.empty()) continue;
        ++regions;
        // Only the rude verdict is ruled out. A region name may still be refused as a rider name
        // for another reason, such as having more than 16 characters.
        EXPECT_NE(NameRules::check(region.name), Problem::offensive) << region.name;
        EXPECT_FALSE(NameRules::isOffensive(region.name)) << region.name;
        EXPECT_FALSE(MapText::isOffensive(region.name, true)) << region.name;
        EXPECT_FALSE(MapText::Fallback::isOffensive(region.name)) << region.name;
    }
    EXPECT_GT(regions, 240u);

    // Runs collapse in the matching form, so Niger and the slur with a doubled g come out the
    // same. They can be told apart only by the spelling before the collapse: N1ger passes as a
    // look-alike of the place, while a doubled i or g is refused. The place excuses itself and not
    // its neighbours, as the row with both words shows.
    const struct {
        const char* name;
        bool refused;
    } cases[] = {
        {"Niger", false},   {"Niger Delta", false}, {"NIGER", false},       {"N1ger", false},
        {"Nigeria", false}, {"Nigger", true},       {"N1gger", true},       {"Niggerr", true},
        {"Niiger", true},   {"Big Nigger", true},   {"Niger Nigger", true}, {"Dick", true},
    };
    // Four entry points judge the same text and must agree on each row, or a text refused as a
    // rider name could pass as a map title.
    for (const auto& c : cases) {
        EXPECT_EQ(NameRules::isOffensive(c.name), c.refused) << c.name;
        EXPECT_EQ(NameRules::check(c.name) == Problem::offensive, c.refused) << c.name;
        // This returns whatever problem a title has, not just rudeness, so the rows marked false
        // must be acceptable titles in every respect.
        EXPECT_EQ(MapText::problem(c.name, MapText::Kind::title).has_value(), c.refused) << c.name;
        EXPECT_EQ(MapText::Fallback::isOffensive(c.name), c.refused) << c.name;
    }
    EXPECT_TRUE(NameRules::namesPlace("Niger"));
    EXPECT_FALSE(NameRules::namesPlace("Nigger"));
    EXPECT_FALSE(NameRules::namesPlace("France")) << "only places a rude word would otherwise catch";
}

// The numbers in these texts are the limits that the check table tests: 2 characters pass and 1
// does not, 16 pass and 17 do not. A changed limit needs new texts and new rows together.
TEST(NameRules, Messages) {
    EXPECT_EQ(message(Problem::tooShort), "At least 2 characters.");
    EXPECT_EQ(message(Problem::tooLong), "16 characters at most.");
    EXPECT_EQ(message(Problem::offensive), "Please choose a different name.");
}

TEST(FlagChoice, NeutralAndHomeFlags) {
    const auto neutral = FlagChoice::neutral();
    ASSERT_EQ(neutral.size(), 4u);
    // The entry with the empty code stands for no choice. Its place at the front matters, because
    // look-ups that find nothing are expected to return it.
    EXPECT_EQ(neutral[0], (FlagChoice{"", bicycle, "No flag"}));
    EXPECT_EQ(neutral[1], (FlagChoice{"CHEQUERED", "\xF0\x9F\x8F\x81", "Chequered"}));
    // Four scalars make this one emoji: white flag, variation selector, zero-width joiner,
    // rainbow. The plain white flag below is the first two of them.
    EXPECT_EQ(neutral[2],
              (FlagChoice{"RAINBOW", "\xF0\x9F\x8F\xB3\xEF\xB8\x8F\xE2\x80\x8D\xF0\x9F\x8C\x88", "Rainbow"}));
    EXPECT_EQ(neutral[3], (FlagChoice{"WHITE", "\xF0\x9F\x8F\xB3\xEF\xB8\x8F", "White"}));
    const auto home = FlagChoice::home();
    ASSERT_EQ(home.size(), 3u);
    // Black flag, tag letters g b s c t, cancel tag.
    EXPECT_EQ(home[1],
              (FlagChoice{"GB-SCT",
                          "\xF0\x9F\x8F\xB4\xF3\xA0\x81\xA7\xF3\xA0\x81\xA2\xF3\xA0\x81\xB3\xF3\xA0\x81\xA3"
                          "\xF3\xA0\x81\xB4\xF3\xA0\x81\xBF",
                          "Scotland"}));
    EXPECT_EQ(home[0].code, "GB-ENG");
    EXPECT_EQ(home[2].name, "Wales");
    // A home flag is a tag sequence, seven scalars in Scotland's case, and must still count as one
    // character.
    EXPECT_EQ(graphemeCount(home[0].emoji), 1u);
}

// The catalogue is four neutral flags, three home flags, then the regions from index 7 on. The
// region loops in this file start at that 7, so another neutral or home flag means changing them
// too.
TEST(FlagChoice, CatalogueOrderAndLookUp) {
    const auto all = FlagChoice::all();
    ASSERT_GT(all.size(), 7u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(all[i], FlagChoice::neutral()[i]);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(all[4 + i], FlagChoice::home()[i]);
    std::set<std::string> codes;
    for (std::size_t i = 7; i < all.size(); ++i) {
        EXPECT_EQ(all[i].code.size(), 2u);
        // A region's emoji is derived from its code, so the two cannot drift apart.
        EXPECT_EQ(all[i].emoji, FlagChoice::emojiFor(all[i].code));
        EXPECT_NE(all[i].name, all[i].code) << "every region has an English name";
        // Index 7 is skipped because the entry before it is a home flag, outside the sorted run.
        // Comparing the strings byte by byte gives code-point order, since UTF-8 sorts that way.
        if (i > 7) {
            EXPECT_LE(all[i - 1].name, all[i].name) << "code-point order of names";
        }
    }
    // Codes must be unique across all three groups, as a look-up by code could not tell two
    // entries apart.
    for (const FlagChoice& flag : all)
        EXPECT_TRUE(codes.insert(flag.code).second) << flag.code;
    // The first letter is U+00C5, whose first byte C3 is greater than any ASCII letter. An
    // alphabetical sort for readers would put the name near the front instead.
    EXPECT_EQ(all.back().name, "\xC3\x85land Islands") << "code-point order puts the ring above last";

    ASSERT_TRUE(FlagChoice::byCode("FR"));
    EXPECT_EQ(FlagChoice::byCode("FR")->name, "France");
    EXPECT_EQ(FlagChoice::byCode("GB")->name, "United Kingdom");
    EXPECT_FALSE(FlagChoice::byCode("fr")) << "codes match exactly";
    // Unlike byCode, which can come back empty, find has a result for unknown codes too: the entry
    // for no flag.
    EXPECT_EQ(FlagChoice::find("FR").code, "FR");
    EXPECT_EQ(FlagChoice::find("NOPE"), FlagChoice::neutral()[0]);
    EXPECT_EQ(FlagChoice::find("XK"), FlagChoice::neutral()[0]) << "not an assigned region";

    std::unordered_set<FlagChoice> set(all.begin(), all.end());
    EXPECT_EQ(set.size(), all.size());
    // Hash and equality must agree for this look-up to work, and the name is part of equality: the
    // same code and emoji under a German name is a different value.
    EXPECT_TRUE(set.contains(FlagChoice{"FR", indicators('F', 'R'), "France"}));
    EXPECT_FALSE(set.contains(FlagChoice{"FR", indicators('F', 'R'), "Frankreich"}));
}

TEST(FlagChoice, Emoji) {
    EXPECT_EQ(FlagChoice::emojiFor("fr"), indicators('F', 'R'));
    EXPECT_EQ(FlagChoice::emojiFor("F-r!"), indicators('F', 'R')) << "other characters skipped";
    // Upper-casing comes before the letters are picked out, so one character can yield two
    // indicators.
    EXPECT_EQ(FlagChoice::emojiFor("\xC3\x9F"), indicators('S', 'S')) << "sharp s upper-cases to SS";
    EXPECT_EQ(FlagChoice::emojiFor(""), "");

    // A code in the catalogue gives that entry's emoji. Otherwise a code of two characters is
    // turned into indicators letter by letter, which is why fr works here although byCode refuses
    // it, and what is left gets the bicycle.
    EXPECT_EQ(FlagChoice::emojiToShow("fr"), indicators('F', 'R'));
    EXPECT_EQ(FlagChoice::emojiToShow("FR"), indicators('F', 'R'));
    EXPECT_EQ(FlagChoice::emojiToShow("GB-SCT"), FlagChoice::home()[1].emoji);
    EXPECT_EQ(FlagChoice::emojiToShow("RAINBOW"), FlagChoice::neutral()[2].emoji);
    EXPECT_EQ(FlagChoice::emojiToShow("XYZ"), bicycle);
    EXPECT_EQ(FlagChoice::emojiToShow(""), bicycle);
    EXPECT_EQ(FlagChoice::emojiToShow("ZZ"), indicators('Z', 'Z')) << "no such region, still two letters";
    EXPECT_EQ(FlagChoice::emojiToShow("12"), "") << "two characters, no letter";
    // The accented e is skipped and not folded to E, so one indicator remains. Each indicator
    // takes four bytes, and the substr keeps just the one for Z.
    EXPECT_EQ(FlagChoice::emojiToShow("Z\xC3\xA9"), indicators('Z', 'E').substr(0, 4))
        << "two characters, only one of them a letter A-Z";
}

using FlagTitles = rovantest::LocalizerTest;

TEST_F(FlagTitles, TitlesFollowTheLanguage) {
    EXPECT_EQ(FlagChoice::find("").title(), "No flag");
    EXPECT_EQ(FlagChoice::find("GB-WLS").title(), "Wales");
    EXPECT_EQ(FlagChoice::find("DE").title(), "Germany");
    rovantest::TempDir data;
    // The table translates "No flag" and nothing else, so the German title of DE below must come
    // from the locale's own region names and not from this file.
    rovantest::writeTable(data.path, "de", "\"No flag\" = \"Keine Flagge\";\n");
    auto& localizer = Localizer::shared();
    localizer.setBundleFolder(data.path);
    localizer.setLanguage(*AppLanguage::named("de"));
    EXPECT_EQ(FlagChoice::find("").title(), "Keine Flagge");
    EXPECT_EQ(FlagChoice::find("DE").title(), "Deutschland");
    // The stored name stays English whatever the language is, because sorting, equality and
    // hashing use it.
    EXPECT_EQ(FlagChoice::find("DE").name, "Germany");
    EXPECT_EQ((FlagChoice{"QQ", "", "Somewhere"}).title(), "Somewhere") << "no region name: the English one";
}

// The region codes must be the ISO 3166-1 alpha-2 codes as Debian's iso-codes package lists them.
TEST(FlagChoice, RegionsAgreeWithIsoCodes) {
    const std::filesystem::path data = "/usr/share/iso-codes/json/iso_3166-1.json";
    // The package and Python are outside programs, so the test is skipped, not failed, on a
    // machine without them.
    if (!std::filesystem::exists(data)) GTEST_SKIP() << data << " is missing (Debian package iso-codes)";
    if (!rovantest::hasProgram("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
    // Prints one alpha-2 code per line. The path goes in as an argument, unquoted, so it must not
    // contain spaces.
    const auto out = rovantest::runWithInput(
        "/usr/bin/python3 -c 'import json,sys; "
        "print(\"\\n\".join(e[\"alpha_2\"] for e in json.load(open(sys.argv[1]))[\"3166-1\"]))' " +
            data.string(),
        "");
    ASSERT_TRUE(out);
    std::set<std::string> expected;
    std::istringstream lines(*out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) expected.insert(line);
    std::set<std::string> ours;
    const auto all = FlagChoice::all();
    // Starts after the neutral and home flags, whose codes, such as WHITE or GB-SCT, are not
    // two-letter region codes.
    for (std::size_t i = 7; i < all.size(); ++i)
        ours.insert(all[i].code);
    // Without this, an empty list from the script and an empty catalogue would compare as equal.
    EXPECT_GT(expected.size(), 240u);
    EXPECT_EQ(ours, expected);
}
