// The thirty interface languages, the process-wide current language (Localizer) and tr, the call
// every user-facing text goes through. Any thread may call everything here: Localizer keeps its
// fields behind one mutex, held only to copy or change them; observers are told outside it.
#pragma once

#include "RovanCore/Language/PortableLocalization.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>

namespace rovancore {

// A locale named by its identifier in ICU's form ("de_AT", "zh_Hans_TW", "pt_BR"); the empty
// identifier is the root locale.
struct Locale {
    std::string identifier;

    bool operator==(const Locale&) const = default;

    // The locale of a language tag or identifier ("zh-Hans", "de_AT"); "C" and "POSIX" give root.
    static Locale fromCode(std::string_view code);
    // The system's current locale from LC_ALL, LC_MESSAGES and LANG, the first one set; none when
    // none is set or the one set is "C" or "POSIX" (so the system names no language or region).
    static std::optional<Locale> system();

    std::string languageCode() const;
    std::string scriptCode() const;
    std::string regionCode() const;
};

struct AppLanguage {
    std::string code; // the language tag, also its id
    std::string nativeName;
    std::string englishName;

    bool operator==(const AppLanguage&) const = default;

    const std::string& id() const { return code; }
    Locale locale() const { return Locale::fromCode(code); }
    bool isRightToLeft() const;
    bool spacesLetters() const;

    static const AppLanguage& english();
    static std::span<const AppLanguage> all();
    // Case-insensitive match on the whole code: "ZH-HANS" finds "zh-Hans", "zh" finds nothing.
    static std::optional<AppLanguage> named(std::string_view code);
    // The interface language for the user's preferred tags, most preferred first; English when
    // none of them gives one.
    static AppLanguage best(std::span<const std::string> preferredTags);
};

class Localizer {
public:
    static Localizer& shared();

    Localizer(const Localizer&) = delete;
    Localizer& operator=(const Localizer&) = delete;
    ~Localizer();

    AppLanguage language() const;
    // Stores the language and marks it chosen for good; observers are told after the change.
    void setLanguage(const AppLanguage& language);
    // Whether a language was ever set. Formatting follows the language only from then on.
    bool chosen() const;

    // The locale formatting follows: the language's own, refined by the system's region when the
    // language names none and such a locale exists (de with a system in Austria gives de_AT).
    Locale locale() const;
    // locale() once a language was chosen, else none.
    std::optional<Locale> formatLocale() const;

    // The ordinal text of n in locale ("21st", "21.", "21e"); one formatter is kept, for the last
    // locale asked. Plain digits when the locale has no ordinal rules.
    std::string ordinal(std::int64_t n, const Locale& locale);
    // How many ordinal formatters were made so far (each locale change makes one).
    std::uint64_t ordinalFormattersMade() const;

    // Every locale identifier ICU has data for ("de_AT", "zh_Hant_TW"), built once.
    static const std::unordered_set<std::string>& regional();

    // The program's own tables: <folder>/<code>.lproj/Localizable.strings, read by tr and trData.
    // Unset, every text shows in English. Setting it forgets the tables read so far.
    std::optional<std::filesystem::path> bundleFolder() const;
    void setBundleFolder(std::optional<std::filesystem::path> folder);

    // The portable tables, in a folder laid out the same way, read by portable().
    std::optional<std::filesystem::path> stringsFolder() const;
    void setStringsFolder(std::optional<std::filesystem::path> folder);
    // Puts a table in place of the file's for code; none drops it so the folder is read again.
    void setStrings(std::optional<StringsTable> table, std::string_view code);
    std::string portable(const PortableLocalizationValue& value);

    // Runs body; when body read the language (directly, or through tr, trData, inSentence,
    // portable, locale), onChange runs once after the next change of language, bundle folder,
    // strings folder or table, on the thread that made the change and outside the lock.
    static void withObservationTracking(const std::function<void()>& body, std::function<void()> onChange);

private:
    Localizer();
    struct State;
    friend std::string tr(const PortableLocalizationValue&, std::string_view);
    friend std::string trData(std::string_view);
    std::string translate(const PortableLocalizationValue& value);
    static void registerAccess();
    void announceChange();

    std::unique_ptr<State> state_;
};

// The text of the current language for an English key, or the key's English text when the table
// or its entry is missing; the values are put in the placeholders in the language's locale.
// comment is the note for translators and is never shown.
std::string tr(const PortableLocalizationValue& value, std::string_view comment = {});
// The translation of a text that came from data (a catalogue name). Empty texts and texts with
// "%" are returned unchanged.
std::string trData(std::string_view text);
// The word as it reads inside a sentence: lowercased in the current language, except in German.
std::string inSentence(std::string_view word);

} // namespace rovancore
