/*
 * Parses tables of quoted key and value pairs, and fills the placeholders of localized messages
 * from them. Bytes, files and plain text are first decoded to scalars, which one parser turns into
 * a table of UTF-8 keys and values. A message is put together from literals and arguments in
 * order, and the string this gives is both its lookup key and its fallback template. Resolving it
 * fetches the template, writes the arguments as text for the locale, then puts those texts where
 * the placeholders stand.
 */
#include "RovanCore/Language/PortableLocalization.hpp"

#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Language/LocaleNumbers.hpp"

#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <fstream>
#include <limits>
#include <optional>
#include <system_error>

namespace rovancore {
namespace {

// Expects a scalar value and checks nothing, so the decoders and the escape reader keep surrogates
// out. U+20AC falls in the three-byte case and gives E2 82 AC.
void appendUTF8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string toUTF8(const std::u32string& scalars) {
    std::string out;
    out.reserve(scalars.size());
    for (char32_t c : scalars)
        appendUTF8(out, c);
    return out;
}

// Scalars of UTF-8 text; with strict set, none when a sequence is ill-formed, else each ill-formed
// sequence becomes U+FFFD.
std::optional<std::u32string> scalarsOf(std::string_view text, bool strict) {
    std::u32string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int64_t>(text.size());
    std::int64_t i = 0;
    while (i < length) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        // U8_NEXT reports an ill-formed sequence as a negative value, having moved past it, so the
        // loop still advances.
        if (c < 0) {
            if (strict) return std::nullopt;
            c = 0xFFFD;
        }
        out += static_cast<char32_t>(c);
    }
    return out;
}

// None when the byte count is odd or a surrogate has no partner. The byte-order mark must already
// be cut off, as it would otherwise be decoded as text.
std::optional<std::u32string> scalarsOfUTF16(std::string_view bytes, bool bigEndian) {
    if (bytes.size() % 2 != 0) return std::nullopt;
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t k = 0; k < units.size(); ++k) {
        // Little-endian bytes 41 00 give hi 00 from the second byte and lo 41 from the first, so
        // the unit is 0x0041.
        auto hi = static_cast<std::uint8_t>(bytes[2 * k + (bigEndian ? 0 : 1)]);
        auto lo = static_cast<std::uint8_t>(bytes[2 * k + (bigEndian ? 1 : 0)]);
        units[k] = static_cast<char16_t>(hi << 8 | lo);
    }
    std::u32string out;
    out.reserve(units.size());
    const auto length = static_cast<std::int64_t>(units.size());
    std::int64_t i = 0;
    while (i < length) {
        UChar32 c;
        U16_NEXT(units.data(), i, length, c);
        // U16_NEXT joins a proper pair into one scalar, so a surrogate coming out of it is an
        // unpaired one.
        if (U_IS_SURROGATE(c)) return std::nullopt;
        out += static_cast<char32_t>(c);
    }
    return out;
}

// U+FEFF lacks the White_Space property and is named apart, so that a byte-order mark at the head
// of a UTF-8 file doesn't spoil the first entry.
bool isFillerSpace(char32_t c) {
    return c == 0xFEFF || u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

int hexValue(char32_t c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
}

// A forgiving parser: an entry it can't read costs the rest of the line where reading stopped, and
// parsing resumes on the next. The position only moves forward, so the loop ends on any input.
class StringsParser {
public:
    explicit StringsParser(const std::u32string& text) : s_(text) {}

    StringsTable parse() {
        StringsTable table;
        std::u32string key, value;
        for (;;) {
            skipFiller();
            if (p_ >= s_.size()) break;
            if (!readQuoted(key)) {
                skipLine();
                continue;
            }
            skipFiller();
            if (p_ >= s_.size() || s_[p_] != U'=') {
                skipLine();
                continue;
            }
            ++p_;
            skipFiller();
            if (!readQuoted(value)) {
                skipLine();
                continue;
            }
            skipFiller();
            // The semicolon is optional; an entry without one is kept all the same.
            if (p_ < s_.size() && s_[p_] == U';') ++p_;
            // The last of several entries with the same key wins.
            table.entries.insert_or_assign(toUTF8(key), toUTF8(value));
        }
        return table;
    }

private:
    void skipFiller() {
        const std::size_t n = s_.size();
        while (p_ < n) {
            char32_t c = s_[p_];
            if (isFillerSpace(c)) {
                ++p_;
            } else if (c == U'/' && p_ + 1 < n && s_[p_ + 1] == U'*') {
                auto end = s_.find(U"*/", p_ + 2);
                p_ = end == std::u32string::npos ? n : end + 2;
            } else if (c == U'/' && p_ + 1 < n && s_[p_ + 1] == U'/') {
                auto end = s_.find(U'\n', p_ + 2);
                // Stops on the line break itself, which the next turn skips as white space.
                p_ = end == std::u32string::npos ? n : end;
            } else {
                break;
            }
        }
    }

    void skipLine() {
        auto end = s_.find(U'\n', p_);
        p_ = end == std::u32string::npos ? s_.size() : end + 1;
    }

    // A quoted text at the position; on success the position moves past its closing quote, else
    // it stays at the opening one.
    bool readQuoted(std::u32string& out) {
        const std::size_t n = s_.size();
        if (p_ >= n || s_[p_] != U'"') return false;
        // The caller reuses its buffers from entry to entry, so the previous text has to go first.
        out.clear();
        std::size_t q = p_ + 1;
        while (q < n) {
            char32_t c = s_[q];
            if (c == U'"') {
                p_ = q + 1;
                return true;
            }
            if (c != U'\\') {
                // Line breaks count as ordinary characters here, so a quoted text may span lines.
                out += c;
                ++q;
                continue;
            }
            if (q + 1 >= n) return false;
            char32_t e = s_[q + 1];
            if (e == U'n') {
                out += U'\n';
                q += 2;
            } else if (e == U'r') {
                out += U'\r';
                q += 2;
            } else if (e == U't') {
                out += U'\t';
                q += 2;
            } else if (e == U'u' || e == U'U') {
                char32_t v = 0;
                bool hex = q + 6 <= n;
                for (std::size_t k = q + 2; hex && k < q + 6; ++k) {
                    int d = hexValue(s_[k]);
                    hex = d >= 0;
                    v = v * 16 + static_cast<char32_t>(d < 0 ? 0 : d);
                }
                // A surrogate is no scalar value, and appendUTF8 would turn it into ill-formed
                // UTF-8.
                if (hex && !(v >= 0xD800 && v <= 0xDFFF)) {
                    out += v;
                    q += 6;
                } else {
                    q += 2; // what follows is read as ordinary text
                }
            } else {
                // Other escaped characters stand for themselves, which is how a quote or a
                // backslash gets into a text.
                out += e;
                q += 2;
            }
        }
        return false;
    }

    // Held by reference: the text must outlive the parser.
    const std::u32string& s_;
    std::size_t p_ = 0;
};

// Flags, width, precision and length modifiers are passed over without effect, since the arguments
// arrive already written out: "%.2f" and "%f" insert the same text.
bool isSkippedInPlaceholder(char c) {
    switch (c) {
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
    case '.':
    case '+':
    case '-':
    case '#':
    case ' ':
    case 'h':
    case 'l':
    case 'L':
    case 'q':
    case 'z':
    case 'j':
    case 't':
        return true;
    default:
        return false;
    }
}

// The letter only marks where a placeholder ends; it doesn't choose how the argument is written.
bool isConversion(char c) {
    switch (c) {
    case '@':
    case 'd':
    case 'D':
    case 'i':
    case 'u':
    case 'U':
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 's':
    case 'S':
    case 'c':
    case 'C':
    case 'x':
    case 'X':
    case 'o':
        return true;
    default:
        return false;
    }
}

} // namespace

StringsTable StringsTable::fromBytes(std::string_view bytes) {
    std::optional<std::u32string> scalars;
    // The bytes FF and FE occur nowhere in well-formed UTF-8, so testing for the UTF-16 marks
    // first can't misjudge a UTF-8 file.
    if (bytes.size() >= 2 && static_cast<std::uint8_t>(bytes[0]) == 0xFF &&
        static_cast<std::uint8_t>(bytes[1]) == 0xFE)
        scalars = scalarsOfUTF16(bytes.substr(2), false);
    else if (bytes.size() >= 2 && static_cast<std::uint8_t>(bytes[0]) == 0xFE &&
             static_cast<std::uint8_t>(bytes[1]) == 0xFF)
        scalars = scalarsOfUTF16(bytes.substr(2), true);
    else
        scalars = scalarsOf(bytes, true);
    if (!scalars)
        throw StringsFileError(StringsFileError::Kind::inapplicableStringEncoding,
                               "The strings file is neither UTF-8 nor UTF-16.");
    return StringsParser(*scalars).parse();
}

StringsTable StringsTable::fromFile(const std::filesystem::path& file) {
    std::error_code error;
    auto status = std::filesystem::status(file, error);
    // Directories, pipes and devices are turned away before anything is opened.
    if (error || !std::filesystem::is_regular_file(status))
        throw StringsFileError(StringsFileError::Kind::readFailed, "Cannot read " + file.string());
    auto size = std::filesystem::file_size(file, error);
    // The size is checked before the buffer is allocated, so an oversized file costs no memory.
    if (error || size > maxFileBytes)
        throw StringsFileError(StringsFileError::Kind::readFailed, "Cannot read " + file.string());
    std::ifstream in(file, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    // The file may change after its size was taken: a short read catches one that shrank, the peek
    // one that grew. An empty file passes and gives an empty table.
    if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())) || in.peek() != EOF)
        throw StringsFileError(StringsFileError::Kind::readFailed, "Cannot read " + file.string());
    return fromBytes(bytes);
}

StringsTable StringsTable::fromStrings(std::string_view text) {
    // Without strict, scalarsOf returns a value for any input, so the dereference holds. The
    // temporary it points into lives until parse has returned.
    return StringsParser(*scalarsOf(text, false)).parse();
}

// The pointer leads into the table, so it mustn't outlive it. An entry with an empty value is
// still found, unlike a missing one, which gives nullptr.
const std::string* StringsTable::find(std::string_view key) const {
    auto it = entries.find(key);
    return it == entries.end() ? nullptr : &it->second;
}

void PortableLocalizationValue::StringInterpolation::appendLiteral(std::string_view literal) {
    for (char c : literal) {
        key_ += c;
        // Doubled so that format doesn't take a literal percent sign for a placeholder: in "50%
        // done" it would skip the space and read the d as a conversion.
        if (c == '%') key_ += '%';
    }
}

PortableLocalizationValue::StringInterpolation&
PortableLocalizationValue::StringInterpolation::appendArgument(Argument argument,
                                                               std::string_view placeholder) {
    // The placeholder enters the key with its percent sign single. "At least ", an argument with
    // "%lld" and " characters." make the key "At least %lld characters.", which a table must hold
    // exactly.
    key_ += placeholder;
    arguments_.push_back(std::move(argument));
    return *this;
}

std::string PortableLocalizationValue::resolved(const StringsTable* table, const Locale& locale) const {
    const std::string* found = table ? table->find(key) : nullptr;
    const std::string& templateText = found ? *found : key;
    if (arguments.empty()) return templateText;
    std::vector<std::string> texts;
    texts.reserve(arguments.size());
    for (const Argument& argument : arguments) {
        // The argument's own type decides how it is written, whatever conversion the template
        // names, so a translation with a different letter still shows the same text.
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::string>)
                    texts.push_back(v);
                else if constexpr (std::is_same_v<T, std::int64_t>)
                    texts.push_back(localeNumbers::integer(locale, v, true));
                else if constexpr (std::is_same_v<T, std::uint64_t>)
                    texts.push_back(localeNumbers::unsignedInteger(locale, v, true));
                else
                    texts.push_back(localeNumbers::fixed(locale, v, 6, true));
            },
            argument.value);
    }
    return format(templateText, texts);
}

// Inserted texts aren't scanned again, so a percent sign within an argument stays as it is.
// Positions let a translation reorder: "%2$@ %1$@" with "a" and "b" gives "b a".
std::string PortableLocalizationValue::format(std::string_view t, const std::vector<std::string>& texts) {
    std::string out;
    out.reserve(t.size());
    std::size_t next = 0; // the sequential argument
    const std::size_t n = t.size();
    std::size_t i = 0;
    while (i < n) {
        char c = t[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 == n) {
            out += '%';
            break;
        }
        if (t[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        std::size_t j = i + 1;
        std::size_t k = j;
        std::uint64_t position = 0;
        while (k < n && t[k] >= '0' && t[k] <= '9') {
            // Past the largest list any caller could hold the index only needs to stay too large.
            position = position > (std::numeric_limits<std::uint64_t>::max() - 9) / 10
                           ? std::numeric_limits<std::uint64_t>::max()
                           : position * 10 + static_cast<std::uint64_t>(t[k] - '0');
            ++k;
        }
        std::uint64_t argument; // counted from 1; 0 names none
        // Digits are a position only when "$" follows. Otherwise j still stands on the first of
        // them, and they are skipped below as a width: "%5d" takes the next sequential argument,
        // not the fifth.
        if (k > j && k < n && t[k] == '$') {
            argument = position;
            j = k + 1;
        } else {
            argument = static_cast<std::uint64_t>(next) + 1;
            ++next;
        }
        while (j < n && isSkippedInPlaceholder(t[j]))
            ++j;
        if (j < n && isConversion(t[j])) {
            // A position of 0 or past the list inserts nothing, yet the placeholder is still
            // removed.
            if (argument >= 1 && argument <= texts.size()) out += texts[argument - 1];
            i = j + 1;
            continue;
        }
        // Not a placeholder: the percent sign is kept and scanning resumes right after it, so "%y"
        // comes out unchanged.
        out += '%';
        ++i;
    }
    return out;
}

} // namespace rovancore
