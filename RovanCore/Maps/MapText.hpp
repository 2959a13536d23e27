// What a short text or an identifier that a map, route, event, rating or ledger record carries may
// look like: the identifier rules, the rules for the four kinds of human-readable map text (titles,
// labels, blurbs, credits), the link detector and the offensive-word judgement. Pure functions of
// their arguments; the one remembered value, whether the shared name rules pass their self-test,
// is computed once on first use. Any thread may call anything.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace rovancore {

struct MapText {
    enum class Kind : std::uint8_t { title, label, blurb, credits };

    // What each kind allows: a length in user-perceived characters, the punctuation allowed besides
    // letters, digits and spaces (its characters in order, quoted unchanged by the refusal
    // message), and whether the whole text is judged for rude words as well as its words.
    struct Rule {
        std::int64_t fewest;
        std::int64_t most;
        std::string_view punctuation;
        bool judgedWhole;
    };
    static const Rule& rule(Kind kind) noexcept;

    // The first problem of a text of that kind as an English sentence, or none when it is fine.
    // A refused character is quoted as it is: log the sentence through MapIssue or escapedForLog.
    static std::optional<std::string> problem(std::string_view text, Kind kind);
    // 2 to 40 bytes of a-z, 0-9 and "-", not beginning with "-".
    static bool isIdentifier(std::string_view s) noexcept;
    // Runs of a-z and 0-9 joined by single hyphens ("^[a-z0-9]+(-[a-z0-9]+)*$"), of any length;
    // callers bound the length themselves.
    static bool isSlug(std::string_view s) noexcept;
    // A symbol's name, as SF Symbols name them: 1 to 64 bytes of a-z, 0-9 and ".", the first not "."
    // (mountain.2.fill).
    static bool isSymbol(std::string_view name) noexcept;
    // 1 to 40 bytes of ASCII letters of either case, digits, "_" and "-".
    static bool isNodeID(std::string_view s) noexcept;
    // An RFC 3339 date (2024-05-01) or date-time with hours and minutes, optional seconds with up to
    // nine fractional digits, and a zone (Z or +hh:mm / -hh:mm). Only the shape is tested.
    static bool isDate(std::string_view s) noexcept;
    // Whether some word reads as a web link, an e-mail address, a handle or a bare domain.
    static bool hasLink(std::string_view text);
    // Whether the text holds a blocked word, judged word by word and by runs of single letters
    // ("f u d g e"), and with `whole` also as one piece.
    static bool isOffensive(std::string_view text, bool whole);
    // A link, or a blocked word (judging the whole text only when it is at most 48 characters).
    static bool isAbusive(std::string_view text);
    // Whether the shared name rules passed their self-test; when they did not, every judgement
    // goes through Fallback instead.
    static bool nameRulesSound();

    // A judgement of its own over the same word lists as the name rules, for when those fail.
    struct Fallback {
        static std::span<const std::string_view> allowed();
        static std::span<const std::string_view> blockedAnywhere();
        static std::span<const std::string_view> blockedWords();
        static bool isOffensive(std::string_view text);
    };
};

} // namespace rovancore
