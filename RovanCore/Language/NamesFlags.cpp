// The flag catalogue: the neutral and home-nation flags, then every assigned region that ICU lists,
// named in British English.
#include "RovanCore/Language/CaseMapping.hpp"
#include "RovanCore/Language/Graphemes.hpp"
#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Language/Names.hpp"
#include "VoverAvu/Support/StableHash.hpp"

#include <unicode/locdspnm.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>

namespace rovancore {

namespace {

constexpr char32_t bicycle = 0x1F6B2;
// Regional indicator A is U+1F1E6.
constexpr char32_t indicatorOffset = 0x1F1E6 - U'A';

void appendScalar(std::string& out, char32_t c) {
    char bytes[U8_MAX_LENGTH];
    std::int32_t length = 0;
    U8_APPEND_UNSAFE(bytes, length, static_cast<UChar32>(c));
    out.append(bytes, static_cast<std::size_t>(length));
}

std::string textOf(std::initializer_list<char32_t> scalars) {
    std::string out;
    for (const char32_t c : scalars)
        appendScalar(out, c);
    return out;
}

// A subdivision flag: the black flag, the subdivision's tag letters, the cancel tag.
std::string tagFlag(std::string_view letters) {
    std::string out = textOf({0x1F3F4});
    for (const char c : letters)
        appendScalar(out, 0xE0000 + static_cast<char32_t>(c));
    appendScalar(out, 0xE007F);
    return out;
}

// ICU lists, besides the codes ISO 3166 assigns, the exceptionally reserved DG, EA and IC and the
// user-assigned XK. None of them is an assigned region.
constexpr std::string_view unassignedRegions[] = {"DG", "EA", "IC", "XK"};

std::unique_ptr<icu::LocaleDisplayNames> displayNames(const char* locale) {
    UDisplayContext contexts[] = {UDISPCTX_NO_SUBSTITUTE};
    return std::unique_ptr<icu::LocaleDisplayNames>(
        icu::LocaleDisplayNames::createInstance(icu::Locale(locale), contexts, 1));
}

std::optional<std::string> regionName(const icu::LocaleDisplayNames* names, const std::string& code) {
    if (!names) return std::nullopt;
    icu::UnicodeString name;
    names->regionDisplayName(code.c_str(), name);
    if (name.isBogus() || name.isEmpty()) return std::nullopt;
    std::string out;
    name.toUTF8String(out);
    return out;
}

struct Catalogue {
    std::vector<FlagChoice> neutral, home, all;
    std::map<std::string, std::size_t, std::less<>> byCode; // index into all
};

const Catalogue& catalogue() {
    static const Catalogue made = [] {
        Catalogue c;
        c.neutral = {{"", textOf({bicycle}), "No flag"},
                     {"CHEQUERED", textOf({0x1F3C1}), "Chequered"},
                     {"RAINBOW", textOf({0x1F3F3, 0xFE0F, 0x200D, 0x1F308}), "Rainbow"},
                     {"WHITE", textOf({0x1F3F3, 0xFE0F}), "White"}};
        c.home = {{"GB-ENG", tagFlag("gbeng"), "England"},
                  {"GB-SCT", tagFlag("gbsct"), "Scotland"},
                  {"GB-WLS", tagFlag("gbwls"), "Wales"}};

        std::vector<FlagChoice> regions;
        const auto english = displayNames("en_GB");
        for (const char* const* code = icu::Locale::getISOCountries(); *code; ++code) {
            const std::string_view id(*code);
            if (id.size() != 2 || !std::all_of(id.begin(), id.end(), [](char l) {
                    return (l >= 'A' && l <= 'Z') || (l >= 'a' && l <= 'z');
                }))
                continue;
            if (std::find(std::begin(unassignedRegions), std::end(unassignedRegions), id) !=
                std::end(unassignedRegions))
                continue;
            std::string name = regionName(english.get(), std::string(id)).value_or(std::string(id));
            regions.push_back({std::string(id), FlagChoice::emojiFor(id), std::move(name)});
        }
        // Code-point order is UTF-8 byte order.
        std::stable_sort(regions.begin(), regions.end(),
                         [](const FlagChoice& a, const FlagChoice& b) { return a.name < b.name; });

        c.all = c.neutral;
        c.all.insert(c.all.end(), c.home.begin(), c.home.end());
        c.all.insert(c.all.end(), regions.begin(), regions.end());
        for (std::size_t i = 0; i < c.all.size(); ++i)
            c.byCode.emplace(c.all[i].code, i);
        return c;
    }();
    return made;
}

// The region's name in the current language, with the display names of the last locale asked
// kept per thread (ICU's are not to be shared between threads while in use).
std::optional<std::string> localRegionName(const std::string& code) {
    struct Cache {
        std::string locale;
        std::unique_ptr<icu::LocaleDisplayNames> names;
        bool made = false;
    };
    static thread_local Cache cache;
    const std::string locale = Localizer::shared().locale().identifier;
    if (!cache.made || cache.locale != locale) {
        cache.names = displayNames(locale.c_str());
        cache.locale = locale;
        cache.made = true;
    }
    return regionName(cache.names.get(), code);
}

} // namespace

std::string FlagChoice::title() const {
    if (code.empty()) return tr("No flag", "The flag list: riding under no flag.");
    if (code == "CHEQUERED") return tr("Chequered", "The flag list: the chequered racing flag.");
    if (code == "RAINBOW") return tr("Rainbow", "The flag list: the rainbow flag.");
    if (code == "WHITE") return tr("White", "The flag list: a plain white flag.");
    if (code == "GB-ENG") return tr("England", "The flag list: England's flag.");
    if (code == "GB-SCT") return tr("Scotland", "The flag list: Scotland's flag.");
    if (code == "GB-WLS") return tr("Wales", "The flag list: Wales's flag.");
    return localRegionName(code).value_or(name);
}

std::span<const FlagChoice> FlagChoice::neutral() {
    return catalogue().neutral;
}

std::span<const FlagChoice> FlagChoice::home() {
    return catalogue().home;
}

std::span<const FlagChoice> FlagChoice::all() {
    return catalogue().all;
}

const FlagChoice* FlagChoice::byCode(std::string_view code) {
    const Catalogue& c = catalogue();
    const auto it = c.byCode.find(code);
    return it == c.byCode.end() ? nullptr : &c.all[it->second];
}

std::string FlagChoice::emojiFor(std::string_view code) {
    std::string out;
    // Upper-casing can make letters A-Z of others ("ß" gives "SS"); every byte of a multi-byte
    // character is 0x80 or above, so the letters are found byte by byte.
    for (const char c : uppercased(code))
        if (c >= 'A' && c <= 'Z') appendScalar(out, static_cast<char32_t>(c) + indicatorOffset);
    return out;
}

std::string FlagChoice::emojiToShow(std::string_view code) {
    if (const FlagChoice* flag = byCode(code)) return flag->emoji;
    if (graphemeCount(code) == 2) return emojiFor(code);
    return textOf({bicycle});
}

const FlagChoice& FlagChoice::find(std::string_view code) {
    const FlagChoice* flag = byCode(code);
    return flag ? *flag : catalogue().neutral.front();
}

} // namespace rovancore

std::size_t std::hash<rovancore::FlagChoice>::operator()(const rovancore::FlagChoice& flag) const noexcept {
    // The three fields in turn, a NUL between them.
    std::uint64_t h = voveravu::fnv1a64(flag.code);
    h = voveravu::fnv1a64(std::string_view("\0", 1), h);
    h = voveravu::fnv1a64(flag.emoji, h);
    h = voveravu::fnv1a64(std::string_view("\0", 1), h);
    h = voveravu::fnv1a64(flag.name, h);
    return static_cast<std::size_t>(h);
}
