#include "RovanCore/Language/Names.hpp"

#include "RovanCore/Language/CaseMapping.hpp"
#include "RovanCore/Language/Graphemes.hpp"
#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Language/NameWordLists.hpp"
#include "RovanCore/Language/TextFolding.hpp"
#include "VoverAvu/Support/UTF8.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <unordered_set>

namespace rovancore {

namespace {

bool isASCIISpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isASCIILetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isASCIIDigit(char c) {
    return c >= '0' && c <= '9';
}

// The scalar that starts at `at` of a well-formed UTF-8 text; `at` moves past it.
UChar32 nextScalar(std::string_view text, std::size_t& at) {
    UChar32 c;
    std::int32_t i = static_cast<std::int32_t>(at);
    U8_NEXT(text.data(), i, static_cast<std::int32_t>(text.size()), c);
    at = static_cast<std::size_t>(i);
    return c;
}

UChar32 firstScalar(std::string_view text) {
    std::size_t at = 0;
    return nextScalar(text, at);
}

// Blank characters that tidying trims from the ends: space separators and the tab.
bool isBlank(UChar32 c) {
    return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR;
}

std::string trimmedBlanks(std::string text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t next = begin;
        if (!isBlank(nextScalar(text, next))) break;
        begin = next;
    }
    std::int32_t end = static_cast<std::int32_t>(text.size());
    while (end > static_cast<std::int32_t>(begin)) {
        std::int32_t previous = end;
        UChar32 c;
        U8_PREV(text.data(), 0, previous, c);
        if (!isBlank(c)) break;
        end = previous;
    }
    return text.substr(begin, static_cast<std::size_t>(end) - begin);
}

std::string asciiLowercased(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c ^ 0x20);
    return out;
}

// The letter a one-scalar character of folded text stands for in the matching form, or 0.
char matchingLetter(std::string_view character) {
    if (character.size() == 1) {
        const char c = character[0];
        for (const auto& [from, to] : NameRules::lookAlikes)
            if (from.size() == 1 && from[0] == c) return to;
        return c >= 'a' && c <= 'z' ? c : 0;
    }
    for (const auto& [from, to] : NameRules::lookAlikes)
        if (from == character) return to;
    return 0;
}

// Calls body with each character (grapheme cluster) of a UTF-8 text. A text of ASCII alone has
// one character per byte, but for CR LF, which nothing here keeps apart from a lone CR.
template <class Body> void forEachCharacter(std::string_view text, Body body) {
    if (voveravu::isASCII(text)) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const std::size_t length = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
            body(text.substr(i, length));
            i += length - 1;
        }
        return;
    }
    std::size_t start = 0;
    for (const std::size_t end : graphemeEnds(text)) {
        body(text.substr(start, end - start));
        start = end;
    }
}

bool isSingleScalar(std::string_view character) {
    if (character.empty()) return false;
    std::size_t at = 0;
    nextScalar(character, at);
    return at == character.size();
}

// The matching form of an already folded text. Case folding has lower-cased every letter that
// lower-casing could turn into a-z, so only the look-alikes and the letters a-z are left to keep.
// Runs of one letter are collapsed unless `collapse` is false.
std::string matchingForm(std::string_view folded, bool collapse = true) {
    std::string out;
    out.reserve(folded.size());
    forEachCharacter(folded, [&](std::string_view character) {
        if (!isSingleScalar(character)) return;
        const char letter = matchingLetter(character);
        if (letter != 0 && (!collapse || out.empty() || out.back() != letter)) out.push_back(letter);
    });
    return out;
}

// The matching form with every letter kept: "Niger" is "niger", "Nigger" stays "nigger".
std::string spelledForm(std::string_view text) {
    return matchingForm(foldedText(text, FoldWidth::fold), false);
}

bool isLetterOrNumber(std::string_view character) {
    if (character.size() == 1) return isASCIILetter(character[0]) || isASCIIDigit(character[0]);
    const UChar32 c = firstScalar(character);
    return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) ||
           u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

// The words of a text, folded, cut at every character that is neither a letter nor a number.
std::vector<std::string> tokens(std::string_view text) {
    const std::string folded = foldedText(text, FoldWidth::keep);
    std::vector<std::string> out;
    std::size_t pieceStart = 0, pieceEnd = 0;
    auto flush = [&] {
        if (pieceEnd > pieceStart)
            out.emplace_back(std::string_view(folded).substr(pieceStart, pieceEnd - pieceStart));
    };
    std::size_t at = 0;
    forEachCharacter(folded, [&](std::string_view character) {
        if (isLetterOrNumber(character)) {
            if (pieceEnd == pieceStart) pieceStart = at;
            pieceEnd = at + character.size();
        } else {
            flush();
            pieceStart = pieceEnd = at + character.size();
        }
        at += character.size();
    });
    flush();
    return out;
}

// The lists in matching form, made once.
struct MatchingLists {
    std::vector<std::string> reserved;
    std::string official;
    std::vector<std::string> allowed;
    std::vector<std::string> anywhere;     // entries of 3 letters or more
    std::unordered_set<std::string> words; // whole words, with the shorter anywhere entries
    // Words of the flag catalogue's region names that a whole-word entry would catch once runs are
    // collapsed, spelled out in full: the places riders and maps name pass as written.
    std::unordered_set<std::string> places;
};

const MatchingLists& matchingLists() {
    static const MatchingLists lists = [] {
        MatchingLists made;
        for (const std::string_view name : NameRules::reserved)
            made.reserved.push_back(NameRules::normalise(name));
        made.official = NameRules::normalise("official");
        for (const std::string_view word : namewords::allowed)
            made.allowed.push_back(NameRules::normalise(word));
        for (const std::string_view word : namewords::blocked_anywhere) {
            std::string form = NameRules::normalise(word);
            if (form.size() >= 3)
                made.anywhere.push_back(std::move(form));
            else
                made.words.insert(std::move(form));
        }
        for (const std::string_view word : namewords::blocked_words)
            made.words.insert(NameRules::normalise(word));
        for (const FlagChoice& region : FlagChoice::all())
            for (const std::string& word : tokens(region.name))
                if (made.words.contains(NameRules::normalise(word))) made.places.insert(spelledForm(word));
        return made;
    }();
    return lists;
}

// Every occurrence of word, left to right, becomes one "_".
void blankOut(std::string& text, const std::string& word) {
    std::size_t at = text.find(word);
    if (at == std::string::npos) return;
    std::string out;
    std::size_t from = 0;
    for (; at != std::string::npos; at = text.find(word, from)) {
        out.append(text, from, at - from);
        out.push_back('_');
        from = at + word.size();
    }
    out.append(text, from);
    text = std::move(out);
}

bool isOffensiveForm(std::string matching, std::string_view text) {
    const MatchingLists& lists = matchingLists();
    // An allowed word is blanked with a character no entry holds, so it also breaks a rude part
    // that would straddle it.
    for (const std::string& word : lists.allowed)
        blankOut(matching, word);
    for (const std::string& part : lists.anywhere)
        if (matching.find(part) != std::string::npos) return true;
    for (const std::string& word : tokens(text))
        if (lists.words.contains(NameRules::normalise(word)) && !lists.places.contains(spelledForm(word)))
            return true;
    return false;
}

bool isAllowedScalar(UChar32 c) {
    if (c < 0x80)
        return isASCIILetter(static_cast<char>(c)) || isASCIIDigit(static_cast<char>(c)) || c == ' ' ||
               c == '-' || c == '\'' || c == '.';
    if (c >= 0xC0 && c <= 0x24F) return c != 0xD7 && c != 0xF7;
    return c == 0x2019; // the curly apostrophe
}

} // namespace

std::span<const std::string_view> NameRules::allowed() {
    return namewords::allowed;
}

std::span<const std::string_view> NameRules::blockedAnywhere() {
    return namewords::blocked_anywhere;
}

std::span<const std::string_view> NameRules::blockedWords() {
    return namewords::blocked_words;
}

std::string NameRules::tidy(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    if (voveravu::isASCII(name)) {
        // No ASCII character joins a white-space one into a larger character, and no blank is left
        // at either end to trim.
        for (std::size_t i = 0; i < name.size();) {
            while (i < name.size() && isASCIISpace(name[i]))
                ++i;
            const std::size_t start = i;
            while (i < name.size() && !isASCIISpace(name[i]))
                ++i;
            if (i > start) {
                if (!out.empty()) out.push_back(' ');
                out.append(name.substr(start, i - start));
            }
        }
        return out;
    }
    const std::string valid = voveravu::repairUTF8(name);
    std::size_t pieceStart = 0, pieceEnd = 0, at = 0;
    auto flush = [&] {
        if (pieceEnd == pieceStart) return;
        if (!out.empty()) out.push_back(' ');
        out.append(valid, pieceStart, pieceEnd - pieceStart);
    };
    // A character is white space when its first scalar is: a space with a combining mark on it
    // goes with the space.
    forEachCharacter(valid, [&](std::string_view character) {
        if (u_isUWhiteSpace(firstScalar(character))) {
            flush();
            pieceStart = pieceEnd = at + character.size();
        } else {
            if (pieceEnd == pieceStart) pieceStart = at;
            pieceEnd = at + character.size();
        }
        at += character.size();
    });
    flush();
    return trimmedBlanks(std::move(out));
}

std::optional<NameRules::Problem> NameRules::check(std::string_view name) {
    const std::string t = tidy(name);
    const std::size_t length = graphemeCount(t);
    if (length < static_cast<std::size_t>(minLength)) return Problem::tooShort;
    if (length > static_cast<std::size_t>(maxLength)) return Problem::tooLong;

    for (std::size_t at = 0; at < t.size();)
        if (!isAllowedScalar(nextScalar(t, at))) return Problem::characters;

    const std::string lower = voveravu::isASCII(t) ? asciiLowercased(t) : lowercased(t);
    for (const std::string_view mark : linkMarks)
        if (lower.find(mark) != std::string::npos) return Problem::looksLikeLink;

    // Past the character test, the only characters that are numbers are the digits 0-9.
    if (std::count_if(t.begin(), t.end(), isASCIIDigit) >= 5) return Problem::tooManyDigits;

    const std::string n = normalise(t);
    const MatchingLists& lists = matchingLists();
    const std::string_view form(n);
    if (form.ends_with(lists.official)) return Problem::reserved;
    for (const std::string& r : lists.reserved)
        if (form == r || (form.starts_with(r) && form.substr(r.size()).starts_with(lists.official)))
            return Problem::reserved;

    if (isOffensiveForm(n, t)) return Problem::offensive;
    return std::nullopt;
}

std::string NameRules::normalise(std::string_view text) {
    return matchingForm(foldedText(text, FoldWidth::fold));
}

bool NameRules::isOffensive(std::string_view text) {
    return isOffensiveForm(normalise(text), text);
}

bool NameRules::namesPlace(std::string_view word) {
    return matchingLists().places.contains(spelledForm(word));
}

std::string message(NameRules::Problem problem) {
    using Interpolation = PortableLocalizationValue::StringInterpolation;
    switch (problem) {
    case NameRules::Problem::tooShort:
        return tr(Interpolation() << "At least " << NameRules::minLength << " characters.",
                  "Your rider name is too short: %lld is the fewest characters allowed.");
    case NameRules::Problem::tooLong:
        return tr(Interpolation() << NameRules::maxLength << " characters at most.",
                  "Your rider name is too long: %lld is the most characters allowed.");
    case NameRules::Problem::characters:
        return tr("Letters, numbers, spaces, hyphens, apostrophes and full stops only.",
                  "Your rider name has characters that aren't allowed.");
    case NameRules::Problem::looksLikeLink:
        return tr("No links or handles.", "Your rider name looks like a web link or a social media handle.");
    case NameRules::Problem::tooManyDigits:
        return tr("No more than four digits.", "Your rider name has too many digits.");
    case NameRules::Problem::reserved:
        return tr("That name is reserved.", "Your rider name is kept for Rovan's own riders.");
    case NameRules::Problem::offensive:
        return tr("Please choose a different name.", "Your rider name isn't allowed (it's rude). Polite.");
    }
    return {};
}

} // namespace rovancore
