/*
 * Judges short texts by grapheme cluster and Unicode scalar, and identifiers and dates by byte.
 * The text checks enter through withValid, so the helpers behind them can walk well-formed UTF-8
 * without handling decoding errors. A text's problem is sought in a fixed order, length,
 * characters, spacing, links and then rude words, and the first failure is the answer. Rude-word
 * checks cut the text into words and pass each piece to judge, which picks the shared name rules
 * or the fallback from one self-test result kept for the life of the process.
 */
#include "RovanCore/Maps/MapText.hpp"

#include "RovanCore/Language/CaseMapping.hpp"
#include "RovanCore/Language/Graphemes.hpp"
#include "RovanCore/Language/Names.hpp"
#include "RovanCore/Language/TextFolding.hpp"
#include "VoverAvu/Support/NumberText.hpp"
#include "VoverAvu/Support/UTF8.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <unordered_set>
#include <vector>

namespace rovancore {

namespace {

// In the order of kinds; credits allow the blurb's punctuation and the copyright sign.
constexpr std::array<MapText::Rule, 4> rules{{
    {2, 40, "-'\u2019.&,()!", true},
    {1, 48, "-'\u2019.&,()/", true},
    {0, 600, ".,;:!?'\u2019\"\u201C\u201D()-\u2013\u2014/&%+\u00B0", false},
    {0, 200, ".,;:!?'\u2019\"\u201C\u201D()-\u2013\u2014/&%+\u00B0\u00A9", false},
}};

// The scalar that starts at `at` of a well-formed UTF-8 text; `at` moves past it.
UChar32 nextScalar(std::string_view text, std::size_t& at) {
    // U8_NEXT wants a signed 32-bit index and reads the first byte without a bounds test, so `at`
    // must be below the text's size on entry. For "é" at 0 it leaves `at` at 2.
    UChar32 c;
    auto i = static_cast<std::int32_t>(at);
    U8_NEXT(text.data(), i, static_cast<std::int32_t>(text.size()), c);
    at = static_cast<std::size_t>(i);
    return c;
}

UChar32 firstScalar(std::string_view character) {
    // The character must not be empty, because nextScalar reads a byte at once; isLetter and
    // isLetterOrNumber test for that first.
    std::size_t at = 0;
    return nextScalar(character, at);
}

bool contains(std::string_view set, UChar32 c) {
    // Steps by scalar rather than by byte, so a multi-byte quote or dash in the set matches only
    // as a whole. An empty set contains nothing.
    for (std::size_t at = 0; at < set.size();)
        if (nextScalar(set, at) == c) return true;
    return false;
}

bool isASCIILetter(UChar32 c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isASCIIDigit(UChar32 c) {
    return c >= '0' && c <= '9';
}

bool isMapTextScalar(UChar32 c, std::string_view punctuation) {
    if (isASCIILetter(c) || isASCIIDigit(c) || c == ' ') return true;
    // U+00C0 to U+024F are the accented and extended Latin letters, with the multiplication sign
    // (U+00D7) and division sign (U+00F7) that sit among them taken out. A combining accent lies
    // outside the range, so "é" passes as U+00E9 but not as "e" followed by U+0301.
    if (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) return true;
    return contains(punctuation, c);
}

// A character is a letter or a number by its first scalar: alphabetic, or of any numeric type.
bool isLetter(std::string_view character) {
    return !character.empty() && u_hasBinaryProperty(firstScalar(character), UCHAR_ALPHABETIC);
}

bool isLetterOrNumber(std::string_view character) {
    if (character.empty()) return false;
    const UChar32 c = firstScalar(character);
    return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) ||
           u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

// The characters (grapheme clusters) of a well-formed text.
std::vector<std::string_view> characters(std::string_view text) {
    // The views returned point into `text`, which must outlive them. Each cluster begins where the
    // one before it ended.
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (const std::size_t end : graphemeEnds(text)) {
        out.push_back(text.substr(start, end - start));
        start = end;
    }
    return out;
}

// The runs of letters and numbers, cut at every other character.
std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> out;
    // `start` is where the open run begins and `at` is the byte offset of the current character.
    // In "ab-c" the hyphen at 2 closes "ab" and moves `start` to 3, and the end of the text closes
    // "c". Two separators in a row leave `at` equal to `start`, so no empty word is added.
    std::size_t start = 0, at = 0;
    for (const std::string_view character : characters(text)) {
        if (!isLetterOrNumber(character)) {
            if (at > start) out.push_back(text.substr(start, at - start));
            start = at + character.size();
        }
        at += character.size();
    }
    if (at > start) out.push_back(text.substr(start, at - start));
    return out;
}

// Calls body with the text as well-formed UTF-8: unchanged when it is, else repaired to U+FFFD.
template <class Body> auto withValid(std::string_view text, Body body) {
    if (voveravu::isValidUTF8(text)) return body(text);
    // `repaired` dies when this function returns, so body must hand back a value of its own, never
    // a view into its argument. U+FFFD is in no kind's allowed characters, so problem can't accept
    // a text that needed repair.
    const std::string repaired = voveravu::repairUTF8(text);
    return body(std::string_view(repaired));
}

// Characters that a word of a link is trimmed of at both ends.
constexpr std::string_view linkTrim = ".,;:!?)(\"'\u2019\u201D\u201C";

std::string_view trimmed(std::string_view word) {
    std::size_t begin = 0;
    // Moves `begin` only past scalars found in linkTrim, so "(example.org)," comes out as
    // "example.org".
    while (begin < word.size()) {
        std::size_t next = begin;
        if (!contains(linkTrim, nextScalar(word, next))) break;
        begin = next;
    }
    auto end = static_cast<std::int32_t>(word.size());
    // The backward walk stops at `begin`, so a word made wholly of trimmed characters ends up
    // empty rather than with its ends crossed.
    while (end > static_cast<std::int32_t>(begin)) {
        std::int32_t previous = end;
        UChar32 c;
        U8_PREV(word.data(), 0, previous, c);
        if (!contains(linkTrim, c)) break;
        end = previous;
    }
    return word.substr(begin, static_cast<std::size_t>(end) - begin);
}

// A name, a dot and a short ending of letters: "example.org", "st.ives".
bool isBareDomain(std::string_view word) {
    const std::vector<std::string_view> chars = characters(word);
    // chars.size() stands for "no dot found". The search runs from the end because only the last
    // dot separates the ending.
    std::size_t dot = chars.size();
    for (std::size_t i = chars.size(); i-- > 0;)
        if (chars[i] == ".") {
            dot = i;
            break;
        }
    if (dot == chars.size() || dot == 0) return false;
    const std::size_t ending = chars.size() - dot - 1;
    // In "example.org" the dot is character 7 of 11, which leaves an ending of 3. "v1.25" has a
    // long enough ending too, but the next test refuses it because its characters aren't letters.
    if (ending < 2 || ending > 6) return false;
    if (!std::all_of(chars.begin() + static_cast<std::ptrdiff_t>(dot) + 1, chars.end(), isLetter))
        return false;
    // Keeps an ellipsis from reading as a domain: in "wait...what" the character before the last
    // dot is another dot.
    return isLetterOrNumber(chars[dot - 1]);
}

bool hasLinkValid(std::string_view text) {
    const std::string lower = lowercased(text);
    const std::string_view all(lower);
    for (std::size_t at = 0; at <= all.size();) {
        std::size_t end = all.find(' ', at);
        if (end == std::string_view::npos) end = all.size();
        const std::string_view word = trimmed(all.substr(at, end - at));
        // For the last word this sets `at` to one past the size, which ends the loop; an empty
        // text makes one pass with an empty word.
        at = end + 1;
        if (word.empty()) continue;
        if (word.find("://") != std::string_view::npos || word.starts_with("www.") ||
            word.find('@') != std::string_view::npos || isBareDomain(word))
            return true;
    }
    return false;
}

bool judge(std::string_view text) {
    // The self-test result doesn't change once computed, so the pieces of a text are judged by the
    // same rules.
    return MapText::nameRulesSound() ? NameRules::isOffensive(text) : MapText::Fallback::isOffensive(text);
}

bool isOffensiveValid(std::string_view text, bool whole) {
    // The whole text is judged apart from its words because a blocked word may be spread across a
    // separator.
    if (whole && judge(text)) return true;
    const std::vector<std::string_view> pieces = words(text);
    for (const std::string_view word : pieces)
        if (judge(word)) return true;
    // Letter-spaced words: runs of one-character words are judged joined up.
    std::string run;
    // Counts characters, which run.size() can't do because a character may take several bytes.
    std::size_t runLength = 0;
    auto endRun = [&] {
        // A run of one was already judged as a word in the loop above, so only two or more are
        // joined. The run is cleared whatever the verdict, ready for the next one.
        const bool flagged = runLength >= 2 && judge(run);
        run.clear();
        runLength = 0;
        return flagged;
    };
    for (const std::string_view word : pieces) {
        // Since words cuts at punctuation as well as spaces, "f.u.d.g.e" gives the same run as "f
        // u d g e". In "f u d g e cake" the word "cake" ends the run, and "fudge" is judged.
        if (graphemeCount(word) == 1) {
            run.append(word);
            ++runLength;
        } else if (endRun()) {
            return true;
        }
    }
    // A run that reaches the end of the text has no longer word after it to close it.
    return endRun();
}

// Every occurrence of `word`, left to right, becomes one "_".
void blankOut(std::string& text, std::string_view word) {
    // An empty word would be found at every position without moving `from`, and the loop would
    // never end.
    if (word.empty()) return;
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, from)) {
        out.append(text, from, at - from);
        // The "_" keeps the text on either side apart, so removing a word can't join its
        // neighbours into a new match: "cat" blanked out of "acatb" leaves "a_b".
        out.push_back('_');
        from = at + word.size();
    }
    // A match always leaves `from` above 0, so 0 means nothing was found and the text stays as it
    // is.
    if (from == 0) return;
    out.append(text, from);
    text = std::move(out);
}

bool fallbackOffensiveValid(std::string_view text) {
    // Allowed entries are blanked before the search for blocked ones, so a blocked part inside an
    // allowed entry doesn't count. Both sides are normalised, since the search compares exact
    // bytes.
    std::string n = NameRules::normalise(text);
    for (const std::string_view entry : MapText::Fallback::allowed())
        blankOut(n, NameRules::normalise(entry));
    std::vector<std::string_view> shortEntries;
    for (const std::string_view entry : MapText::Fallback::blockedAnywhere()) {
        const std::string form = NameRules::normalise(entry);
        // A form of one or two bytes would turn up inside many harmless words, so these entries
        // are held back and compared with whole words below.
        if (form.size() < 3)
            shortEntries.push_back(entry);
        else if (n.find(form) != std::string::npos)
            return true;
    }
    // Starts again from `text`, not from `n`, because normalised text isn't what the short entries
    // are compared with: they are matched as the list spells them. `pieces` views into `folded`,
    // which must stay alive and unchanged until the last use.
    const std::string folded = lowercased(foldedText(text, FoldWidth::keep));
    const std::vector<std::string_view> pieces = words(folded);
    for (const std::string_view entry : shortEntries)
        if (std::find(pieces.begin(), pieces.end(), entry) != pieces.end()) return true;
    std::unordered_set<std::string> forms;
    // A word that namesPlace accepts is exempt from the blockedWords test only; the two tests
    // above have already seen it.
    for (const std::string_view word : pieces)
        if (!NameRules::namesPlace(word)) forms.insert(NameRules::normalise(word));
    for (const std::string_view entry : MapText::Fallback::blockedWords())
        if (forms.contains(NameRules::normalise(entry))) return true;
    return false;
}

std::optional<std::string> problemValid(std::string_view text, MapText::Kind kind) {
    const MapText::Rule& r = MapText::rule(kind);
    // Length is counted in grapheme clusters, so an accented letter counts once however many bytes
    // it takes.
    const auto count = static_cast<std::int64_t>(graphemeCount(text));
    if (count < r.fewest) {
        // A label needs at least 1 character, so one that is too short is empty. A title of one
        // character gets "at least 2 characters"; the other kinds have a minimum of 0 and never
        // get here.
        if (kind == MapText::Kind::label) return std::string("can't be empty");
        return "at least " + voveravu::integerText(r.fewest) + " characters";
    }
    if (count > r.most)
        return voveravu::integerText(r.most) + " characters at most (this is " +
               voveravu::integerText(count) + ")";

    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = at;
        // nextScalar moves `at` past the scalar, so on refusal `start` to `at` spans exactly the
        // bytes to quote.
        if (!isMapTextScalar(nextScalar(text, at), r.punctuation)) {
            std::string out = "\u201C";
            out.append(text.substr(start, at - start));
            out += "\u201D isn't allowed: Latin letters, digits, spaces and ";
            out.append(r.punctuation);
            out += " only";
            return out;
        }
    }

    // Past the character test the only white space left is U+0020.
    if (text.starts_with(' ') || text.ends_with(' ') || text.find("  ") != std::string_view::npos)
        return std::string("has extra spaces (at the ends, or two in a row)");
    if (hasLinkValid(text)) return std::string("no links, addresses or handles");
    if (isOffensiveValid(text, r.judgedWhole)) return std::string("has a word Rovan doesn't allow");
    return std::nullopt;
}

// Reads exactly `count` digits. On failure `at` stays at the byte that didn't fit, so a caller
// must give up rather than try another form from there.
bool digits(std::string_view s, std::size_t& at, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i, ++at)
        if (at >= s.size() || !isASCIIDigit(static_cast<unsigned char>(s[at]))) return false;
    return true;
}

bool literal(std::string_view s, std::size_t& at, char c) {
    // Leaves `at` alone when the character differs, which lets isDate try optional parts one after
    // another at the same place.
    if (at >= s.size() || s[at] != c) return false;
    ++at;
    return true;
}

} // namespace

const MapText::Rule& MapText::rule(Kind kind) noexcept {
    // The kind's number is the index, so the order of Kind and of the rules table must stay the
    // same, and a new kind needs its row at the matching place.
    return rules[static_cast<std::size_t>(kind)];
}

std::optional<std::string> MapText::problem(std::string_view text, Kind kind) {
    return withValid(text, [&](std::string_view valid) { return problemValid(valid, kind); });
}

bool MapText::isIdentifier(std::string_view s) noexcept {
    // The size test must come first, since s[0] needs a byte. Only a leading hyphen is refused:
    // "a--" is an identifier, though isSlug refuses it.
    if (s.size() < 2 || s.size() > 40 || s[0] == '-') return false;
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || isASCIIDigit(c) || c == '-'; });
}

bool MapText::isSlug(std::string_view s) noexcept {
    if (s.empty() || s.front() == '-' || s.back() == '-') return false;
    // Starts as 0, which is no hyphen, so the first character passes the doubled-hyphen test.
    // "a--b" fails at its second hyphen.
    char previous = 0;
    for (const char c : s) {
        if (!((c >= 'a' && c <= 'z') || isASCIIDigit(c)) && c != '-') return false;
        if (c == '-' && previous == '-') return false;
        previous = c;
    }
    return true;
}

bool MapText::isSymbol(std::string_view name) noexcept {
    // Only the first byte is barred from being a dot; later dots may be doubled or come last.
    if (name.empty() || name.size() > 64 || name[0] == '.') return false;
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.')) return false;
    return true;
}

bool MapText::isNodeID(std::string_view s) noexcept {
    // Looser than isIdentifier: a single byte is enough and a hyphen may come first.
    if (s.empty() || s.size() > 40) return false;
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return isASCIILetter(c) || isASCIIDigit(c) || c == '_' || c == '-'; });
}

bool MapText::isDate(std::string_view s) noexcept {
    std::size_t at = 0;
    if (!(digits(s, at, 4) && literal(s, at, '-') && digits(s, at, 2) && literal(s, at, '-') &&
          digits(s, at, 2)))
        return false;
    // A date alone is complete here; anything after it must be a time with a zone.
    if (at == s.size()) return true;
    if (!(literal(s, at, 'T') && digits(s, at, 2) && literal(s, at, ':') && digits(s, at, 2))) return false;
    // Seconds are optional, and a fraction is looked for only after them. "12:30:05." fails
    // because its dot has no digit after it.
    if (literal(s, at, ':')) {
        if (!digits(s, at, 2)) return false;
        if (literal(s, at, '.')) {
            std::size_t fraction = 0;
            while (at < s.size() && isASCIIDigit(static_cast<unsigned char>(s[at]))) {
                ++at;
                ++fraction;
            }
            if (fraction < 1 || fraction > 9) return false;
        }
    }
    // The zone is required and must end the text: "2024-05-01T12:30Z" passes, but the same text
    // without the "Z" doesn't.
    if (literal(s, at, 'Z')) return at == s.size();
    if (!(literal(s, at, '+') || literal(s, at, '-'))) return false;
    return digits(s, at, 2) && literal(s, at, ':') && digits(s, at, 2) && at == s.size();
}

bool MapText::hasLink(std::string_view text) {
    return withValid(text, hasLinkValid);
}

bool MapText::isOffensive(std::string_view text, bool whole) {
    return withValid(text, [&](std::string_view valid) { return isOffensiveValid(valid, whole); });
}

bool MapText::isAbusive(std::string_view text) {
    return withValid(text, [](std::string_view valid) {
        // Both tests run on the same repaired text. 48 is also the longest label, so a text of
        // label length is judged whole and a longer one only by its words and letter runs.
        return hasLinkValid(valid) || isOffensiveValid(valid, graphemeCount(valid) <= 48);
    });
}

bool MapText::nameRulesSound() {
    // An innocent probe must pass and the first three-letter part of the list must be caught.
    static const bool sound = [] {
        if (NameRules::isOffensive("York Road")) return false;
        for (const std::string_view entry : NameRules::blockedAnywhere())
            if (entry.size() == 3) return NameRules::isOffensive(entry);
        return false;
    }();
    return sound;
}

std::span<const std::string_view> MapText::Fallback::allowed() {
    // The three lists are those of the name rules; only the matching in isOffensive is separate.
    return NameRules::allowed();
}

std::span<const std::string_view> MapText::Fallback::blockedAnywhere() {
    return NameRules::blockedAnywhere();
}

std::span<const std::string_view> MapText::Fallback::blockedWords() {
    return NameRules::blockedWords();
}

bool MapText::Fallback::isOffensive(std::string_view text) {
    return withValid(text, fallbackOffensiveValid);
}

} // namespace rovancore
