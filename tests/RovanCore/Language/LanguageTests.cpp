/*
 * Checks how a language is picked by code or by preferred tags, how the system region shapes its
 * locale, and how the process-wide Localizer translates text, formats numbers and tells observers
 * of changes. A language or folder set on Localizer::shared() changes what the free functions tr,
 * trData and inSentence return, so the tests set that state first and then read results through
 * those calls. Because the object is shared, these tests run on the LocalizerTest fixture or in a
 * fresh process. The last test makes the same calls from several threads at once.
 */
#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Support/Format.hpp"
#include "tests/RovanCore/Language/LocalizerTestSupport.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

using namespace rovancore;
using rovantest::LocalizerTest;

namespace {

// Dereferences the lookup without checking it, so the code must be one that named() finds.
AppLanguage lang(const char* code) {
    return *AppLanguage::named(code);
}

} // namespace

TEST(AppLanguage, ListHasThirtyDistinctLanguagesEnglishFirst) {
    auto all = AppLanguage::all();
    // Stops the test on a wrong size, because the checks below index up to all[29].
    ASSERT_EQ(all.size(), 30u);
    EXPECT_EQ(all[0], AppLanguage::english());
    EXPECT_EQ(AppLanguage::english(), (AppLanguage{"en", "English", "English"}));
    EXPECT_EQ(all[1], (AppLanguage{"zh-Hans", "中文（简体）", "Chinese, Simplified"}));
    EXPECT_EQ(all[8].code, "pt-BR");
    EXPECT_EQ(all[29], (AppLanguage{"fil", "Filipino", "Filipino"}));
    // A set drops duplicates, so 30 codes in it at the end prove that no two languages share one.
    std::set<std::string> codes;
    int rightToLeft = 0, withoutSpaces = 0;
    for (const auto& language : all) {
        codes.insert(language.code);
        // Each bool adds 0 or 1, which makes these sums counts of languages.
        rightToLeft += language.isRightToLeft();
        withoutSpaces += !language.spacesLetters();
        EXPECT_EQ(language.id(), language.code);
    }
    EXPECT_EQ(codes.size(), 30u);
    EXPECT_EQ(rightToLeft, 3);
    EXPECT_EQ(withoutSpaces, 14);
    EXPECT_TRUE(lang("fa").isRightToLeft());
    EXPECT_FALSE(lang("ja").spacesLetters());
    EXPECT_TRUE(lang("vi").spacesLetters());
}

// A prefix such as "zh", a longer tag such as "en-GB" and a trailing space all miss; a hit returns
// the list's own spelling, so "ZH-HANS" gives "zh-Hans".
TEST(AppLanguage, NamedMatchesWholeCodeIgnoringCase) {
    struct Case {
        const char* code;
        std::optional<std::string> expected;
    } cases[] = {
        {"ZH-HANS", "zh-Hans"},  {"pt-br", "pt-BR"},    {"de", "de"},
        {"FIL", "fil"},          {"zh", std::nullopt},  {"", std::nullopt},
        {"en-GB", std::nullopt}, {"de ", std::nullopt},
    };
    for (const auto& c : cases) {
        auto found = AppLanguage::named(c.code);
        // A miss becomes nullopt, so hits and misses go through the same comparison.
        EXPECT_EQ(found ? std::optional<std::string>(found->code) : std::nullopt, c.expected) << c.code;
    }
}

// Tags are tried in order and the first that leads to a listed language wins: for "xx", "de-AT",
// "fr" the first is unknown, the second drops its region and gives "de", and "fr" is not used.
// When nothing matches, the answer is English.
TEST(AppLanguage, BestForPreferredTags) {
    struct Case {
        std::vector<std::string> tags;
        const char* expected;
        const char* why;
    } cases[] = {
        {{}, "en", "empty list"},
        {{"he", "xx"}, "en", "no interface language"},
        {{"zh-TW"}, "zh-Hant", "Taiwan"},
        {{"zh-HK"}, "zh-Hant", "Hong Kong"},
        {{"zh-MO"}, "zh-Hant", "Macao"},
        {{"zh-Hant-CN"}, "zh-Hant", "script wins over region"},
        {{"zh"}, "zh-Hans", "no script, no region"},
        {{"zh-SG"}, "zh-Hans", "other region"},
        {{"zh-Hans-TW"}, "zh-Hans", "script wins over region"},
        {{"zh_Hant"}, "zh-Hant", "underscore form"},
        {{"pt-PT"}, "pt-BR", "any Portuguese"},
        {{"tl"}, "fil", "Tagalog"},
        {{"en-GB"}, "en", "region dropped"},
        {{"xx", "de-AT", "fr"}, "de", "first known"},
        {{"und", "fr_CA"}, "fr", "tag without a language skipped"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppLanguage::best(c.tags).code, c.expected) << c.why;
}

// LC_ALL beats LC_MESSAGES, which beats LANG, and an empty value counts as unset. The codeset and
// modifier are cut off, so "sr_RS.UTF-8@latin" gives "sr_RS"; "C" and "POSIX" name no locale.
TEST(Locale, SystemLocaleFromTheEnvironment) {
    struct Case {
        std::optional<std::string> all, messages, lang;
        std::optional<std::string> expected;
    } cases[] = {
        {std::nullopt, std::nullopt, "de_AT.UTF-8", "de_AT"},
        {"fr_CA.UTF-8", "it_IT", "de_AT.UTF-8", "fr_CA"},
        {std::nullopt, "it_IT@euro", "de_AT.UTF-8", "it_IT"},
        {"", "", "sr_RS.UTF-8@latin", "sr_RS"},
        {std::nullopt, std::nullopt, "C.UTF-8", std::nullopt},
        {std::nullopt, std::nullopt, "POSIX", std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // Lives for one iteration, so each case gets its own three variables. The local lang hides
        // the helper function of that name here.
        rovantest::ScopedEnv all("LC_ALL", c.all), messages("LC_MESSAGES", c.messages), lang("LANG", c.lang);
        auto system = Locale::system();
        EXPECT_EQ(system ? std::optional<std::string>(system->identifier) : std::nullopt, c.expected)
            << c.lang.value_or("-");
    }
}

// The locale joins the chosen language to the system's region, whatever the system's language:
// "de" under en_AT gives "de_AT". If that pair is not a known locale, the language stands alone.
TEST_F(LocalizerTest, LocaleTakesTheSystemRegionWhereSuchALocaleExists) {
    struct Case {
        const char* code;
        std::optional<std::string> system;
        const char* expected;
    } cases[] = {
        {"de", "de_AT.UTF-8", "de_AT"},
        {"de", "en_AT.UTF-8", "de_AT"},
        {"de", "ja_JP.UTF-8", "de"},       // no German locale for Japan
        {"de", "C.UTF-8", "de"},           // no system region
        {"pt-BR", "de_AT.UTF-8", "pt_BR"}, // a region of its own
        {"pt-BR", "ja_JP.UTF-8", "pt_BR"},
        {"zh-Hant", "en_TW.UTF-8", "zh_Hant_TW"},
        {"zh-Hans", "en_SG.UTF-8", "zh_Hans_SG"},
        {"en", "en_GB.UTF-8", "en_GB"},
        {"fil", "en_PH.UTF-8", "fil_PH"},
    };
    auto& localizer = Localizer::shared();
    for (const auto& c : cases) {
        // Put in place before setLanguage, so the language is set with this case's region already
        // in force.
        rovantest::SystemLocale system(c.system);
        localizer.setLanguage(lang(c.code));
        EXPECT_EQ(localizer.locale().identifier, c.expected) << c.code << " in " << c.system.value_or("-");
        EXPECT_EQ(localizer.formatLocale(), localizer.locale());
    }
    // This set explains the ja_JP case above: de_JP is not in it, so German stays plain "de".
    EXPECT_TRUE(Localizer::regional().contains("de_AT"));
    EXPECT_FALSE(Localizer::regional().contains("de_JP"));
}

// Needs a fresh process, since an earlier test could already have set a language on the shared
// object. locale() answers before any choice, while formatLocale() stays empty until setLanguage
// is called; setting English again still counts as choosing.
TEST(Localizer, StartsEnglishAndUnchosenUntilALanguageIsSet) {
    rovantest::inFreshProcess([] {
        rovantest::SystemLocale system(std::string("de_AT.UTF-8"));
        auto& localizer = Localizer::shared();
        EXPECT_EQ(localizer.language(), AppLanguage::english());
        EXPECT_FALSE(localizer.chosen());
        EXPECT_EQ(localizer.formatLocale(), std::nullopt);
        EXPECT_EQ(localizer.locale().identifier, "en_AT");
        localizer.setLanguage(AppLanguage::english());
        EXPECT_TRUE(localizer.chosen());
        // Guards the dereference on the next line.
        ASSERT_TRUE(localizer.formatLocale());
        EXPECT_EQ(localizer.formatLocale()->identifier, "en_AT");
    });
}

// German keeps the capital because its nouns are capitalised inside a sentence.
TEST_F(LocalizerTest, InSentenceLowercasesExceptInGerman) {
    auto& localizer = Localizer::shared();
    EXPECT_EQ(inSentence("Race"), "race");
    localizer.setLanguage(lang("de"));
    EXPECT_EQ(inSentence("Race"), "Race");
    localizer.setLanguage(lang("tr"));
    EXPECT_EQ(inSentence("IRMAK"), "ırmak"); // Turkish dotless i
    localizer.setLanguage(lang("ru"));
    EXPECT_EQ(inSentence("ГОНКА"), "гонка");
}

// The interpolation builds the lookup key from its pieces: "Lap " << 3 << " of " << 5 becomes "Lap
// %lld of %lld", whose German entry is then filled with 3 and 5.
TEST_F(LocalizerTest, TrFindsTheLanguagesTableAndFallsBackToEnglish) {
    rovantest::TempDir data;
    rovantest::writeTable(
        data.path, "de",
        "/* German */\n\"Race\" = \"Rennen\";\n\"Lap %lld of %lld\" = \"Runde %1$lld von %2$lld\";\n"
        "\"%@ riders\" = \"%@ Fahrer\";\n\"Big %lld\" = \"Groß %lld\";\n");
    rovantest::writeTable(data.path, "fr", "\"Race\" = \"Course\";\n");
    auto& localizer = Localizer::shared();
    localizer.setBundleFolder(data.path);
    using Interpolation = PortableLocalizationValue::StringInterpolation;

    EXPECT_EQ(tr("Race", "A race"), "Race");
    localizer.setLanguage(lang("de"));
    EXPECT_EQ(tr("Race", "A race"), "Rennen");
    EXPECT_EQ(tr(Interpolation() << "Lap " << 3 << " of " << 5), "Runde 3 von 5");
    EXPECT_EQ(tr(Interpolation() << "Big " << 1234567), "Groß 1.234.567"); // German grouping
    // A string argument puts %@ in the key, where an integer would put %lld and miss this entry.
    EXPECT_EQ(tr(Interpolation() << std::string("12") << " riders"), "12 Fahrer");
    EXPECT_EQ(tr("Not in the table"), "Not in the table");
    EXPECT_EQ(trData("Race"), "Rennen");
    EXPECT_EQ(trData(""), "");
    // A lone percent sign must come through unchanged, not be taken as the start of a format
    // specifier.
    EXPECT_EQ(trData("50%"), "50%");

    localizer.setLanguage(lang("fr"));
    EXPECT_EQ(tr("Race"), "Course");
    // The fallback fills the English key itself with the arguments.
    EXPECT_EQ(tr(Interpolation() << "Lap " << 3 << " of " << 5), "Lap 3 of 5"); // entry missing
    localizer.setLanguage(lang("ja"));
    EXPECT_EQ(tr("Race"), "Race"); // table missing

    // Tables are read once; setting the folder again reads them afresh.
    localizer.setLanguage(lang("de"));
    // Only the file on disk changes here, so the next lookup still gives the old text.
    rovantest::writeTable(data.path, "de", "\"Race\" = \"Wettrennen\";\n");
    EXPECT_EQ(tr("Race"), "Rennen");
    localizer.setBundleFolder(data.path);
    EXPECT_EQ(tr("Race"), "Wettrennen");
    // The language is still German; without a folder the lookup falls back to the key.
    localizer.setBundleFolder(std::nullopt);
    EXPECT_EQ(tr("Race"), "Race");
}

TEST_F(LocalizerTest, OrdinalsKeepOneFormatterForTheLastLocale) {
    auto& localizer = Localizer::shared();
    Locale german = Locale::fromCode("de"), french = Locale::fromCode("fr");
    // Makes sure the German formatter exists before the count is read, so the later checks compare
    // against a baseline rather than an absolute number.
    localizer.ordinal(1, german);
    auto made = localizer.ordinalFormattersMade();
    EXPECT_EQ(localizer.ordinal(2, german), "2.");
    EXPECT_EQ(localizer.ordinal(3, german), "3.");
    EXPECT_EQ(localizer.ordinalFormattersMade(), made);
    EXPECT_EQ(localizer.ordinal(1, french), "1er");
    EXPECT_EQ(localizer.ordinalFormattersMade(), made + 1);
    EXPECT_EQ(localizer.ordinal(21, Locale::fromCode("en")), "21st");
    EXPECT_EQ(localizer.ordinalFormattersMade(), made + 2);
}

TEST_F(LocalizerTest, ObserversOfTranslatedTextAreToldOnceOutsideTheLock) {
    auto& localizer = Localizer::shared();
    int told = 0;
    std::string seen;
    // The first function runs and its reads of the Localizer are noted; the second is called on
    // the next change to what was read.
    Localizer::withObservationTracking(
        [] { (void)tr("Race"); },
        [&] {
            ++told;
            seen = Localizer::shared().language().code; // would deadlock under the lock
        });
    int toldUntracked = 0;
    // englishOrdinal reads nothing that is tracked, so this callback must stay silent through the
    // language changes below.
    Localizer::withObservationTracking([] { (void)Format::englishOrdinal(3); }, [&] { ++toldUntracked; });
    localizer.setLanguage(lang("it"));
    EXPECT_EQ(told, 1);
    // Seeing "it" shows that the new language is already stored when the callback runs.
    EXPECT_EQ(seen, "it");
    localizer.setLanguage(lang("es"));
    EXPECT_EQ(told, 1); // one change per tracking
    EXPECT_EQ(toldUntracked, 0);

    int folderTold = 0, tableTold = 0;
    Localizer::withObservationTracking([] { (void)Localizer::shared().locale(); }, [&] { ++folderTold; });
    localizer.setStringsFolder(std::nullopt);
    // Registered after setStringsFolder, so the one notice it can get is left for setStrings.
    Localizer::withObservationTracking([] { (void)Localizer::shared().portable("Race"); },
                                       [&] { ++tableTold; });
    // Even an empty table for the current language counts as a change.
    localizer.setStrings(StringsTable{}, "es");
    EXPECT_EQ(folderTold, 1);
    EXPECT_EQ(tableTold, 1);
}

// Run under ThreadSanitizer too: readers translate and format while a writer changes the language,
// the folders and a table.
TEST_F(LocalizerTest, ConcurrentTranslationDuringLanguageChanges) {
    rovantest::TempDir data;
    // English and French have no table here, so tr("Race") can give only "Race" or "Rennen".
    rovantest::writeTable(data.path, "de", "\"Race\" = \"Rennen\";\n\"Lap %lld\" = \"Runde %lld\";\n");
    auto& localizer = Localizer::shared();
    localizer.setBundleFolder(data.path);
    localizer.setStringsFolder(data.path);
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0}, started{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop goes on changing it; the rest is captured by
        // reference and outlives the threads, which are joined below.
        readers.emplace_back([&, t] {
            ++started;
            // Runs at least 200 rounds even if the writer has already finished; the break below
            // caps a reader that is never told to stop in time.
            for (int i = 0; !stop.load() || i < 200; ++i) {
                std::string race = tr("Race");
                if (race != "Race" && race != "Rennen") ++wrong;
                std::string lap = tr(PortableLocalizationValue::StringInterpolation() << "Lap " << i);
                // Looks for the last digit only, since grouping can split the number: 1234 may
                // appear as "1.234", which still contains "4".
                if (lap.find(std::to_string(i % 10)) == std::string::npos) ++wrong;
                if (localizer.portable("Race").empty()) ++wrong;
                if (Format::clock(65).empty() || Format::ordinal(t + 1).empty() || inSentence("Race").empty())
                    ++wrong;
                (void)localizer.locale();
                if (i > 100000) break;
            }
        });
    }
    // Waits until all four readers are running, so that the changes below overlap with their
    // reads.
    while (started.load() < 4)
        std::this_thread::yield();
    for (int i = 0; i < 300; ++i) {
        localizer.setLanguage(lang(i % 3 == 0 ? "de" : i % 3 == 1 ? "en" : "fr"));
        if (i % 50 == 0) localizer.setBundleFolder(data.path);
        // The "!" text is meant for portable(); if it came out of tr, the readers would count it
        // as wrong.
        if (i % 40 == 0) localizer.setStrings(StringsTable{{{"Race", "Rennen!"}}}, "de");
        if (i % 70 == 0) localizer.setStringsFolder(data.path);
    }
    // Must come before the joins, or the readers would run on to their cap.
    stop = true;
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0);
}
