/*
 * Finds the interface language, looks up its texts and works out the locale that formatting
 * follows. A text passes from tr or trData to Localizer::translate, which takes the current
 * language's table under the state lock and uses it after release. Tables are read from disk when
 * first asked for and kept, missing ones as null, until a setter drops them. Reading the language
 * marks a per-thread flag, which is how withObservationTracking learns that its body depends on
 * it. Setters change the state, release the lock and then run the waiting observers, so an
 * observer may call back in.
 */
#include "RovanCore/Language/Language.hpp"

#include "RovanCore/Language/CaseMapping.hpp"
#include "VoverAvu/Support/NumberText.hpp"
#include "VoverAvu/Support/UTF8.hpp"

#include <unicode/locid.h>
#include <unicode/rbnf.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

namespace rovancore {
namespace {

std::string lowercasedASCII(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Turkish and Azerbaijani lowercase "I" to a dotless "ı", so even pure ASCII text must go through
// ICU for them. For the rest, ASCII text takes the quick path.
std::string lowercased(std::string_view text, const char* localeIdentifier) {
    if (voveravu::isASCII(text) && std::string_view(localeIdentifier).substr(0, 2) != "tr" &&
        std::string_view(localeIdentifier).substr(0, 2) != "az")
        return lowercasedASCII(text);
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
        .toLower(icu::Locale(localeIdentifier))
        .toUTF8String(out);
    return out;
}

// A language code may name a folder: only plain tags do.
bool isSafeCode(std::string_view code) {
    // With dots and slashes refused, a code such as "../x" cannot lead the path out of the strings
    // folder.
    return !code.empty() && code.size() <= 64 && std::all_of(code.begin(), code.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '_';
    });
}

// Null stands for no table: no folder is set, the code is refused, or the file gives a
// StringsFileError. Other exceptions pass to the caller.
std::shared_ptr<const StringsTable> readTable(const std::optional<std::filesystem::path>& folder,
                                              const std::string& code) {
    if (!folder || !isSafeCode(code)) return nullptr;
    try {
        return std::make_shared<const StringsTable>(
            StringsTable::fromFile(*folder / (code + ".lproj") / "Localizable.strings"));
    } catch (const StringsFileError&) {
        return nullptr;
    }
}

// English must stay first, since english() returns entry 0. AppLanguage::best dereferences its
// look-ups of "zh-Hant", "zh-Hans", "pt-BR" and "fil" unchecked, so those four codes must stay in
// the table.
const std::array<AppLanguage, 30>& languages() {
    static const std::array<AppLanguage, 30> table{{
        {"en", "English", "English"},
        {"zh-Hans", "中文（简体）", "Chinese, Simplified"},
        {"zh-Hant", "中文（繁體）", "Chinese, Traditional"},
        {"hi", "हिन्दी", "Hindi"},
        {"es", "Español", "Spanish"},
        {"fr", "Français", "French"},
        {"ar", "العربية", "Arabic"},
        {"bn", "বাংলা", "Bengali"},
        {"pt-BR", "Português (Brasil)", "Portuguese, Brazil"},
        {"ru", "Русский", "Russian"},
        {"ur", "اردو", "Urdu"},
        {"id", "Bahasa Indonesia", "Indonesian"},
        {"de", "Deutsch", "German"},
        {"ja", "日本語", "Japanese"},
        {"mr", "मराठी", "Marathi"},
        {"te", "తెలుగు", "Telugu"},
        {"tr", "Türkçe", "Turkish"},
        {"ta", "தமிழ்", "Tamil"},
        {"vi", "Tiếng Việt", "Vietnamese"},
        {"ko", "한국어", "Korean"},
        {"it", "Italiano", "Italian"},
        {"fa", "فارسی", "Persian"},
        {"th", "ไทย", "Thai"},
        {"gu", "ગુજરાતી", "Gujarati"},
        {"pl", "Polski", "Polish"},
        {"uk", "Українська", "Ukrainian"},
        {"nl", "Nederlands", "Dutch"},
        {"ms", "Bahasa Melayu", "Malay"},
        {"sw", "Kiswahili", "Swahili"},
        {"fil", "Filipino", "Filipino"},
    }};
    return table;
}

// The observer of the running withObservationTracking body on this thread, if any.
thread_local bool* trackedAccess = nullptr;

} // namespace

// Locale

Locale Locale::fromCode(std::string_view code) {
    // Building an ICU locale costs far more than a look-up; tr asks for the same few codes.
    thread_local std::map<std::string, std::string, std::less<>> known;
    if (auto it = known.find(code); it != known.end()) return Locale{it->second};
    std::string text(code);
    std::string identifier;
    // "C", "POSIX" and tags ICU calls bogus leave the identifier empty, which is the root locale.
    // Others take ICU's spelling, so "zh-Hans" becomes "zh_Hans".
    if (text != "C" && text != "POSIX") {
        icu::Locale made(text.c_str());
        if (!made.isBogus()) identifier = made.getName();
    }
    // Emptying the map at 64 entries keeps it bounded however many different codes are asked for;
    // a dropped code is simply worked out again.
    if (known.size() >= 64) known.clear();
    known.emplace(std::move(text), identifier);
    return Locale{std::move(identifier)};
}

// An empty variable counts as unset, so LC_ALL="" with LANG="de_AT.UTF-8" gives de_AT.
std::optional<Locale> Locale::system() {
    const char* value = nullptr;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        value = std::getenv(name);
        if (value && *value) break;
        // Without this reset, an empty LANG would leave a non-null pointer after the loop.
        value = nullptr;
    }
    if (!value) return std::nullopt;
    std::string_view text(value);
    // Cuts the encoding and the modifier: in "de_AT.UTF-8@euro" the dot is at 5 and the "@" at 11,
    // so five characters stay. With neither present both finds give npos and the whole text is
    // kept.
    text = text.substr(0, std::min(text.find('.'), text.find('@')));
    if (text.empty() || text == "C" || text == "POSIX") return std::nullopt;
    Locale locale = fromCode(text);
    if (locale.identifier.empty()) return std::nullopt;
    return locale;
}

// This and the next two functions build an ICU locale from the identifier and copy the part out as
// a string, since ICU's pointer dies with the temporary. A part the identifier lacks comes back
// empty.
std::string Locale::languageCode() const {
    return icu::Locale(identifier.c_str()).getLanguage();
}
std::string Locale::scriptCode() const {
    return icu::Locale(identifier.c_str()).getScript();
}
std::string Locale::regionCode() const {
    return icu::Locale(identifier.c_str()).getCountry();
}

// AppLanguage

bool AppLanguage::isRightToLeft() const {
    return code == "ar" || code == "ur" || code == "fa";
}

// Arabic and Indic scripts join or combine their letters, so added space can tear a word apart. A
// code outside this list gives true.
bool AppLanguage::spacesLetters() const {
    static constexpr std::array<std::string_view, 14> without{
        "ar", "ur", "fa", "hi", "mr", "bn", "gu", "ta", "te", "th", "zh-Hans", "zh-Hant", "ja", "ko"};
    return std::find(without.begin(), without.end(), code) == without.end();
}

const AppLanguage& AppLanguage::english() {
    return languages()[0];
}

std::span<const AppLanguage> AppLanguage::all() {
    return languages();
}

// Both sides are lowercased before comparing. The table's codes are pure ASCII, so the ASCII
// version is enough for them.
std::optional<AppLanguage> AppLanguage::named(std::string_view code) {
    std::string wanted = lowercased(code);
    for (const AppLanguage& language : languages())
        if (lowercasedASCII(language.code) == wanted) return language;
    return std::nullopt;
}

// The first tag that leads to a table entry wins, and its region is mostly ignored: {"sv-SE",
// "fr-CA"} skips Swedish, which has no entry, and gives French.
AppLanguage AppLanguage::best(std::span<const std::string> preferredTags) {
    for (const std::string& tag : preferredTags) {
        icu::Locale locale(tag.c_str());
        if (locale.isBogus()) continue;
        std::string_view language = locale.getLanguage();
        if (language.empty()) continue;
        if (language == "zh") {
            std::string_view script = locale.getScript();
            std::string_view region = locale.getCountry();
            // An explicit script outranks the region: "zh-Hans-HK" is Simplified, "zh-HK"
            // Traditional, and a bare "zh" Simplified.
            bool traditional =
                script.empty() ? (region == "TW" || region == "HK" || region == "MO") : script == "Hant";
            return *named(traditional ? "zh-Hant" : "zh-Hans");
        }
        // The table holds Portuguese only as "pt-BR", which a search for "pt" would miss, so
        // "pt-PT" lands there too.
        if (language == "pt") return *named("pt-BR");
        // "tl" is the code for Tagalog, which the table covers with its Filipino entry.
        if (language == "tl") return *named("fil");
        if (auto found = named(language)) return *found;
    }
    return english();
}

// Localizer

struct Localizer::State {
    // Guards the fields from current to ordinalFormattersMade, while registrarLock guards
    // observers alone. The two are never held together, so they need no locking order.
    mutable std::mutex lock;
    AppLanguage current = AppLanguage::english();
    bool chosen = false;
    struct Ordinals {
        std::string code;
        // Null when ICU could not make one for this code; ordinal then writes plain digits without
        // trying again.
        std::unique_ptr<icu::RuleBasedNumberFormat> formatter;
    };
    std::optional<Ordinals> ordinals;
    std::optional<std::filesystem::path> folder;
    std::map<std::string, std::shared_ptr<const StringsTable>, std::less<>>
        tables; // null: looked for, missing
    std::optional<std::filesystem::path> bundleFolder;
    std::map<std::string, std::shared_ptr<const StringsTable>, std::less<>> bundleTables;
    std::uint64_t ordinalFormattersMade = 0;

    std::mutex registrarLock;
    std::vector<std::function<void()>> observers;

    // The portable table of code; lock held.
    std::shared_ptr<const StringsTable> strings(const std::string& code) {
        // Tables placed by setStrings are found here first, even when no folder is set.
        if (auto it = tables.find(code); it != tables.end()) return it->second;
        auto table = readTable(folder, code);
        // A null result is stored too, so a missing file is looked for once and not on every text.
        tables.emplace(code, table);
        return table;
    }

    // The lock must be held here as well. Without a folder nothing is stored.
    std::shared_ptr<const StringsTable> bundleStrings(const std::string& code) {
        if (!bundleFolder) return nullptr;
        if (auto it = bundleTables.find(code); it != bundleTables.end()) return it->second;
        auto table = readTable(bundleFolder, code);
        bundleTables.emplace(code, table);
        return table;
    }
};

// Constructor and destructor are defined here because unique_ptr needs the complete State to
// destroy it.
Localizer::Localizer() : state_(std::make_unique<State>()) {}
Localizer::~Localizer() = default;

Localizer& Localizer::shared() {
    static Localizer* instance = new Localizer(); // lives for the whole process, threads included
    return *instance;
}

// Does nothing unless a withObservationTracking body is running on this thread.
void Localizer::registerAccess() {
    if (trackedAccess) *trackedAccess = true;
}

void Localizer::withObservationTracking(const std::function<void()>& body, std::function<void()> onChange) {
    bool accessed = false;
    bool* outer = trackedAccess;
    trackedAccess = &accessed;
    // Puts the outer flag back even when body throws, so the thread is not left pointing at a dead
    // local variable.
    struct Restore {
        bool* outer;
        ~Restore() { trackedAccess = outer; }
    } restore{outer};
    body();
    if (!accessed) return;
    // A read inside a nested call is also a read by the outer body, so the outer observer must be
    // registered too.
    if (outer) *outer = true;
    State& state = *shared().state_;
    std::lock_guard guard(state.registrarLock);
    state.observers.push_back(std::move(onChange));
}

void Localizer::announceChange() {
    std::vector<std::function<void()>> toTell;
    {
        std::lock_guard guard(state_->registrarLock);
        // Taking the whole list out makes each observer run once. One that registers again while
        // running goes into the fresh list and waits for the next change, and no lock is held to
        // block it.
        toTell.swap(state_->observers);
    }
    for (auto& observer : toTell)
        observer();
}

AppLanguage Localizer::language() const {
    registerAccess();
    std::lock_guard guard(state_->lock);
    return state_->current;
}

// The inner scope ends the lock before observers run; they may call language(), which takes the
// same non-recursive mutex. Setting the language already in use tells them as well.
void Localizer::setLanguage(const AppLanguage& language) {
    {
        std::lock_guard guard(state_->lock);
        state_->current = language;
        state_->chosen = true;
    }
    announceChange();
}

bool Localizer::chosen() const {
    std::lock_guard guard(state_->lock);
    return state_->chosen;
}

namespace {

// With a system region of AT, "de" becomes the candidate "de_AT", which ICU has. "ja" would become
// "ja_AT", which it lacks, so plain ja is returned. "pt-BR" already names a region and is left
// alone.
Locale regionalLocale(const std::string& code, const std::optional<Locale>& system) {
    Locale own = Locale::fromCode(code);
    if (!own.regionCode().empty()) return own;
    std::string region = system ? system->regionCode() : std::string();
    if (region.empty()) return own;
    std::string candidate = code;
    // ICU's identifiers join their parts with underscores, and regional() is searched for that
    // exact spelling.
    std::replace(candidate.begin(), candidate.end(), '-', '_');
    candidate += '_';
    candidate += region;
    return Localizer::regional().contains(candidate) ? Locale::fromCode(candidate) : own;
}

} // namespace

Locale Localizer::locale() const {
    registerAccess();
    std::string code;
    {
        std::lock_guard guard(state_->lock);
        code = state_->current.code;
    }
    // The environment is read on every call, so a changed LANG takes effect without a language
    // change.
    std::optional<Locale> system = Locale::system();
    // Formatting asks for the locale on every call; the answer only changes with its two inputs.
    thread_local std::string lastCode, lastSystem;
    thread_local std::optional<Locale> last;
    // Stands for "no system locale". It cannot match a real one, as ICU identifiers hold no
    // control characters.
    std::string systemID = system ? system->identifier : std::string("\x01");
    if (!last || lastCode != code || lastSystem != systemID) {
        last = regionalLocale(code, system);
        lastCode = code;
        lastSystem = systemID;
    }
    return *last;
}

std::optional<Locale> Localizer::formatLocale() const {
    if (!chosen()) return std::nullopt;
    return locale();
}

// The lock is held through formatting too, because all threads share the one formatter and another
// locale's request would replace it.
std::string Localizer::ordinal(std::int64_t n, const Locale& locale) {
    std::lock_guard guard(state_->lock);
    auto& ordinals = state_->ordinals;
    if (!ordinals || ordinals->code != locale.identifier) {
        UErrorCode status = U_ZERO_ERROR;
        auto formatter = std::make_unique<icu::RuleBasedNumberFormat>(
            icu::URBNF_ORDINAL, icu::Locale(locale.identifier.c_str()), status);
        ++state_->ordinalFormattersMade;
        if (U_FAILURE(status)) formatter.reset();
        // A failed attempt is stored as a null formatter for this locale, and it counts in
        // ordinalFormattersMade like a success.
        ordinals = State::Ordinals{locale.identifier, std::move(formatter)};
    }
    if (ordinals->formatter) {
        icu::UnicodeString text;
        ordinals->formatter->format(static_cast<int64_t>(n), text);
        if (!text.isEmpty()) {
            std::string out;
            text.toUTF8String(out);
            return out;
        }
    }
    // Reached when there is no formatter or it wrote an empty text.
    return voveravu::integerText(n);
}

std::uint64_t Localizer::ordinalFormattersMade() const {
    std::lock_guard guard(state_->lock);
    return state_->ordinalFormattersMade;
}

const std::unordered_set<std::string>& Localizer::regional() {
    static const std::unordered_set<std::string> identifiers = [] {
        std::unordered_set<std::string> set;
        std::int32_t count = 0;
        const icu::Locale* available = icu::Locale::getAvailableLocales(count);
        for (std::int32_t k = 0; k < count; ++k)
            set.insert(available[k].getName());
        return set;
    }();
    return identifiers;
}

std::optional<std::filesystem::path> Localizer::bundleFolder() const {
    std::lock_guard guard(state_->lock);
    return state_->bundleFolder;
}

void Localizer::setBundleFolder(std::optional<std::filesystem::path> folder) {
    {
        std::lock_guard guard(state_->lock);
        state_->bundleFolder = std::move(folder);
        // The old folder's tables go, and so do the nulls for files it lacked, which the new
        // folder may have.
        state_->bundleTables.clear();
    }
    announceChange();
}

std::optional<std::filesystem::path> Localizer::stringsFolder() const {
    std::lock_guard guard(state_->lock);
    return state_->folder;
}

void Localizer::setStringsFolder(std::optional<std::filesystem::path> folder) {
    {
        std::lock_guard guard(state_->lock);
        state_->folder = std::move(folder);
        state_->tables.clear();
    }
    announceChange();
}

void Localizer::setStrings(std::optional<StringsTable> table, std::string_view code) {
    {
        std::lock_guard guard(state_->lock);
        // Erasing also drops a remembered null, so the next portable() call for this code looks
        // for the file again.
        if (table)
            state_->tables.insert_or_assign(std::string(code),
                                            std::make_shared<const StringsTable>(std::move(*table)));
        else if (auto it = state_->tables.find(code); it != state_->tables.end())
            state_->tables.erase(it);
    }
    announceChange();
}

std::string Localizer::portable(const PortableLocalizationValue& value) {
    registerAccess();
    std::string code;
    std::shared_ptr<const StringsTable> table;
    {
        // Code and table are taken under one lock, so a language change in between cannot pair one
        // language's table with another's locale.
        std::lock_guard guard(state_->lock);
        code = state_->current.code;
        table = state_->strings(code);
    }
    return value.resolved(table.get(), Locale::fromCode(code));
}

std::string Localizer::translate(const PortableLocalizationValue& value) {
    registerAccess();
    // Sharing ownership keeps the table alive if another thread clears bundleTables while this
    // text is being resolved.
    std::shared_ptr<const StringsTable> table;
    std::string code;
    {
        std::lock_guard guard(state_->lock);
        table = state_->bundleStrings(state_->current.code);
        if (!value.arguments.empty()) code = state_->current.code;
    }
    // Without arguments there is nothing to fill in, so the table's text or the key itself is
    // returned as it stands and no locale is built.
    if (value.arguments.empty()) {
        const std::string* found = table ? table->find(value.key) : nullptr;
        return found ? *found : value.key;
    }
    return value.resolved(table.get(), Locale::fromCode(code));
}

std::string tr(const PortableLocalizationValue& value, std::string_view /*comment*/) {
    return Localizer::shared().translate(value);
}

std::string trData(std::string_view text) {
    // Returning before translate also means that these texts do not mark the language as read.
    if (text.empty() || text.find('%') != std::string_view::npos) return std::string(text);
    return Localizer::shared().translate(PortableLocalizationValue(text));
}

std::string inSentence(std::string_view word) {
    std::string code = Localizer::shared().language().code;
    // German nouns keep their capital inside a sentence, so the word stays as given.
    if (code == "de") return std::string(word);
    return lowercased(word, Locale::fromCode(code).identifier.c_str());
}

} // namespace rovancore
