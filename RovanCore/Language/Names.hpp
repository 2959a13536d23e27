// Rider names and flags: the rules every peer applies alike to a rider's name (tidying, length,
// characters, links, digits, reserved and rude names), the matching form that moderation's name
// hash is made from, and the catalogue of flags a rider can ride under. Everything here is a pure
// function; the word lists and the flag catalogue are built once, on first use, and never change,
// so any thread may call anything.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rovancore {

struct NameRules {
    // The fewest and the most user-perceived characters of a tidied name.
    static constexpr std::int64_t minLength = 2;
    static constexpr std::int64_t maxLength = 16;
    // The least time between two name changes of a rider, in seconds (7 days).
    static constexpr double renameInterval = 604800;

    // Compared in matching form on both sides ("staff" as "staf").
    static constexpr std::array<std::string_view, 9> reserved{
        "rovan", "admin", "administrator", "moderator", "mod", "support", "official", "system", "staff"};
    // Looked for anywhere in the lower-cased name.
    static constexpr std::array<std::string_view, 10> linkMarks{"http", "www", ".com", ".net", ".org",
                                                                ".io",  ".gg", ".tv",  ".co",  "@"};
    // Applied after folding and lower-casing: digits and signs that stand in for letters.
    static constexpr std::array<std::pair<std::string_view, char>, 12> lookAlikes{{{"0", 'o'},
                                                                                   {"1", 'i'},
                                                                                   {"3", 'e'},
                                                                                   {"4", 'a'},
                                                                                   {"5", 's'},
                                                                                   {"7", 't'},
                                                                                   {"8", 'b'},
                                                                                   {"@", 'a'},
                                                                                   {"$", 's'},
                                                                                   {"!", 'i'},
                                                                                   {"|", 'i'},
                                                                                   {"\xE2\x82\xAC", 'e'}}};

    // The word lists, as written in NameWords/*.txt (compiled in): innocent words that hold a
    // rude part, rude parts refused anywhere, and rude words refused as whole words only.
    static std::span<const std::string_view> allowed();
    static std::span<const std::string_view> blockedAnywhere();
    static std::span<const std::string_view> blockedWords();

    // In the order checks find them.
    enum class Problem : std::uint8_t {
        tooShort,
        tooLong,
        characters,
        looksLikeLink,
        tooManyDigits,
        reserved,
        offensive
    };

    // Split at white space (line breaks too), joined with single spaces: the form in which names are
    // shown and stored. Ill-formed UTF-8 comes back repaired to U+FFFD.
    static std::string tidy(std::string_view name);
    // The first problem of the tidied name; none when it is acceptable.
    static std::optional<Problem> check(std::string_view name);
    static bool isAcceptable(std::string_view name) { return !check(name); }
    // The matching form: folded (case, diacritics, width), look-alikes mapped, only ASCII letters
    // a-z kept, and runs of one letter collapsed ("Co-oool" gives "col"). Moderation's name hash is
    // made from it, so it never changes for a given text.
    static std::string normalise(std::string_view text);
    // Whether the text holds a rude word or part.
    static bool isOffensive(std::string_view text);
    // Whether the word, letter for letter (runs of one letter kept), is a word of a region name in
    // the flag catalogue that a whole-word entry would catch once runs are collapsed ("Niger"):
    // such words are never refused, so riders and maps can name the places of their flags.
    static bool namesPlace(std::string_view word);
};

// The translated message of a problem.
std::string message(NameRules::Problem problem);

struct FlagChoice {
    // As carried in the peer card's "flag" field: a two-letter region code ("FR"), a home-nation
    // code ("GB-SCT"), a special code ("RAINBOW"), or empty for no flag.
    std::string code;
    std::string emoji;
    // The English name.
    std::string name;

    bool operator==(const FlagChoice&) const = default;
    const std::string& id() const { return code; }

    // The name to show, in the current language.
    std::string title() const;

    // No flag, chequered, rainbow and white, in that order.
    static std::span<const FlagChoice> neutral();
    // England, Scotland and Wales.
    static std::span<const FlagChoice> home();
    // neutral, home, then every assigned ISO 3166 region in code-point order of its British English
    // name.
    static std::span<const FlagChoice> all();
    // The catalogue's entry of exactly this code, or nullptr.
    static const FlagChoice* byCode(std::string_view code);

    // The regional-indicator flag of a code: upper-cased, each letter A-Z as its indicator, every
    // other character skipped ("fr" gives France's flag, "ZZ" two indicators Z).
    static std::string emojiFor(std::string_view code);
    // The emoji to show beside a rider: the catalogue's, else emojiFor a code of exactly two
    // characters, else the bicycle.
    static std::string emojiToShow(std::string_view code);
    // The catalogue's entry, or the no-flag choice.
    static const FlagChoice& find(std::string_view code);
};

} // namespace rovancore

template <> struct std::hash<rovancore::FlagChoice> {
    std::size_t operator()(const rovancore::FlagChoice& flag) const noexcept;
};
