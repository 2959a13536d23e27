// Strict JSON for every file and message of the game: one value type, a bounded strict parser,
// canonical and pretty writers, and typed readers that report JSON paths (JSONFields and the
// builder live in JSONFields.hpp).
// A JSONValue is immutable once built: copies are deep, moves are cheap (16 bytes), and any number
// of threads may read one value at once. A parsed document keeps all its parts in one arena that
// its root owns; the parts are reached through const references, and a copy of a part owns itself.
// Texts are UTF-8; texts and keys compare as Unicode text (canonically equivalent texts are equal).
// Numbers keep their exact integer when the JSON text was an integer that fits 64 bits, so unsigned
// 64-bit ids survive a round trip.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace rovancore {

class JSONValue;
struct JSONAccess;

// A point of the content files: [x, y] in JSON.
struct JSONPoint {
    double x = 0;
    double y = 0;
    bool operator==(const JSONPoint&) const = default;
};

// A point with height: [x, y, height] in JSON.
struct JSONPoint3 {
    double x = 0;
    double y = 0;
    double height = 0;
    bool operator==(const JSONPoint3&) const = default;
};

// Base of the JSON layer's errors; what() is the error's full text form.
class JSONError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    std::string description() const { return what(); }
};

// The parser's failure: where (1-based line, and column in characters) and what, in fixed English
// sentences that readers pass on to the user. Text form: "line L, column C: message".
class JSONParseError : public JSONError {
public:
    enum class Reason : std::uint8_t {
        byteOrderMark,
        textAfterEnd,
        endsTooSoon,
        tooManyValues,       // limit
        unexpectedCharacter, // character
        expectedLiteral,     // text: true, false or null
        nestedTooDeep,       // limit
        endsInsideList,
        expectedCommaOrBracket,
        expectedKey,
        duplicateKey,  // text: the key
        expectedColon, // text: the key
        endsInsideObject,
        expectedCommaOrBrace,
        stringNeverEnds,
        stringTooLong, // limit
        controlCharacter,
        invalidUTF8,
        unknownEscape, // character: the byte after the backslash
        escapeNeedsHexDigits,
        loneSurrogate,
        numberNeedsDigit,
        numberLeadingZero,
        numberNeedsFractionDigits,
        numberNeedsExponentDigits,
        numberTooLong,
        numberTooBig,
    };

    JSONParseError(Reason reason, std::int64_t line, std::int64_t column, std::int64_t limit = 0,
                   char32_t character = 0, std::string text = {});

    Reason reason;
    std::int64_t line;
    std::int64_t column;
    std::int64_t limit;  // the limit that was passed, for the three limit failures
    char32_t character;  // a byte shown as the Latin-1 character of the same value
    std::string text;    // the literal expected, or the key
    std::string message; // the sentence, without the position

    static std::string messageFor(Reason reason, std::int64_t limit, char32_t character,
                                  std::string_view text);
};

// The typed readers' failure: the JSON path of the value at fault (such as a[2].b, empty for the
// document) and a fixed English sentence. Text form: "path: message", or the message alone.
// Readers of particular formats throw it with sentences of their own (Reason::custom).
class MapDecodeError : public JSONError {
public:
    // The message names what was found (its kind, the number's canonical text or the count).
    enum class Reason : std::uint8_t {
        custom,
        expectedObject,
        missing, // a required member is absent or null
        expectedString,
        expectedNumber,
        expectedWholeNumber,
        wholeNumberRange, // a whole number outside an exact reader's 64-bit range
        expectedBool,
        expectedList,
        pointCount,
        point3Count,
    };

    MapDecodeError(std::string path, std::string message);
    MapDecodeError(Reason reason, std::string path, std::string message);

    // "expected a string, found a number" and its kin, for the readers of one kind.
    static MapDecodeError expected(Reason reason, std::string path, const JSONValue& found);

    Reason reason = Reason::custom;
    std::string path;
    std::string message;
};

// A writer was handed a number with no JSON form (an infinity or NaN). Signatures are computed over
// the canonical bytes, so nothing is ever written for such a value.
class JSONWriteError : public JSONError {
public:
    enum class Reason : std::uint8_t { nonFiniteNumber };
    explicit JSONWriteError(double number);
    Reason reason = Reason::nonFiniteNumber;
    double number;
};

// The bounds of one parse (JSONValue::ParseLimits). The defaults suit map files; every other
// reader passes tighter ones of its own.
struct JSONParseLimits {
    // The deepest any parse goes whatever `depth` asks: the writers, copies, comparison and hashing
    // of a value recurse once per level.
    static constexpr std::int64_t mostDepth = 512;

    std::int64_t depth = 48;           // lists and objects open at once; the outermost counts as 1
    std::int64_t values = 8'000'000;   // values in the whole input; object keys do not count
    std::int64_t stringBytes = 65'536; // UTF-8 bytes of any one string or key, escapes decoded
    bool operator==(const JSONParseLimits&) const = default;
};

// Integers that a JSONValue holds exactly (char is no number, bool no integer).
template <class T>
concept JSONInteger = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char>;

class JSONValue {
public:
    // The raw values are the kind tags of the hash.
    enum class Kind : std::uint8_t { null = 0, boolean = 1, number = 2, string = 3, array = 4, object = 5 };

    using ParseLimits = JSONParseLimits;

    class Member;

    JSONValue() noexcept { setNull(); }
    JSONValue(std::nullptr_t) noexcept { setNull(); }
    JSONValue(bool b) noexcept;
    JSONValue(double number) noexcept;
    template <JSONInteger T> JSONValue(T integer) noexcept {
        if constexpr (std::is_signed_v<T>) {
            if (integer < 0) {
                setInt(static_cast<std::int64_t>(integer));
                return;
            }
        }
        setUInt(static_cast<std::uint64_t>(integer));
    }
    // Ill-formed UTF-8 is repaired: each maximal ill-formed sequence becomes U+FFFD.
    JSONValue(std::string_view text);
    JSONValue(const std::string& text) : JSONValue(std::string_view(text)) {}
    JSONValue(const char* text) : JSONValue(std::string_view(text)) {}
    template <class T> JSONValue(T*) = delete; // a pointer is not a truth value

    // A list of the elements, in order.
    static JSONValue makeArray(std::vector<JSONValue> elements);
    static JSONValue makeArray(std::initializer_list<JSONValue> elements);
    // An object of the members; of canonically equivalent keys the later value replaces the earlier
    // one (which keeps its place in the order of members).
    static JSONValue makeObject(std::vector<std::pair<std::string, JSONValue>> members);

    JSONValue(const JSONValue& other);
    JSONValue(JSONValue&& other) noexcept {
        std::memcpy(raw_, other.raw_, sizeof raw_);
        meta_ = other.meta_;
        kind_ = other.kind_;
        other.setNull();
    }
    JSONValue& operator=(const JSONValue& other);
    JSONValue& operator=(JSONValue&& other) noexcept;
    ~JSONValue() {
        if (kind_ >= Kind::string) release();
    }

    Kind kind() const noexcept { return kind_; }
    bool isNull() const noexcept { return kind_ == Kind::null; }
    bool isBool() const noexcept { return kind_ == Kind::boolean; }
    bool isNumber() const noexcept { return kind_ == Kind::number; }
    bool isString() const noexcept { return kind_ == Kind::string; }
    bool isArray() const noexcept { return kind_ == Kind::array; }
    bool isObject() const noexcept { return kind_ == Kind::object; }

    // Asking a value for another kind throws std::logic_error; the typed readers below report
    // such faults to the user instead.
    bool asBool() const;
    // The number as the nearest 64-bit float (an exact integer above 2^53 is rounded).
    double asDouble() const;
    // The exact integer of a number written as an integer that fits (or built from one).
    std::optional<std::int64_t> exactInt64() const noexcept;
    std::optional<std::uint64_t> exactUInt64() const noexcept;
    bool isExactInteger() const noexcept { return kind_ == Kind::number && meta_ != 0; }
    std::string_view asString() const;
    std::span<const JSONValue> elements() const;
    // The members in the order of the document (or of construction); writers sort them.
    std::span<const Member> members() const;
    // Elements of a list or members of an object; 0 for other kinds.
    std::size_t size() const noexcept;
    // The member under a key canonically equivalent to `key`; null when absent or not an object.
    const JSONValue* find(std::string_view key) const;

    // "true or false", "a number", "a string", "a list [ … ]", "an object { … }", "null".
    std::string_view kindName() const noexcept;
    static std::string_view kindName(Kind kind) noexcept;

    // Same kind and equal payloads: texts as Unicode text, lists in order, objects as maps; two exact
    // integers exactly, and numbers as IEEE floats where a float takes part (an exact integer as
    // its nearest double; 0 equals -0). A float therefore equals what its canonical text reads back
    // as, also where that text is an integer of more than 53 bits.
    bool operator==(const JSONValue& other) const;
    // Agrees with ==; the order of an object's members does not matter. Not stable across runs.
    std::size_t hash() const;

    // Parses a complete document; throws JSONParseError.
    static JSONValue parse(std::string_view text, const ParseLimits& limits = ParseLimits{});
    static JSONValue parse(std::span<const std::uint8_t> bytes, const ParseLimits& limits = ParseLimits{});

    // A list of one string value per text.
    static JSONValue strs(std::span<const std::string> texts);

    // The canonical form (RFC 8785), whose bytes are signed and hashed: sorted keys, no whitespace,
    // every number as ECMAScript writes the double it reads as (an exact integer beyond 2^53 as
    // its nearest double: 18446744073709551615 gives 18446744073709552000). Throws JSONWriteError
    // for a number that is not finite.
    std::vector<std::uint8_t> canonicalData() const;
    std::string canonicalString() const;
    void writeCanonical(std::string& out) const;
    // The compact form of messages (JSONEmit's sorted form): no whitespace, members in byte order
    // of their names, exact integers keep their digits so 64-bit ids survive. Throws
    // JSONWriteError as the canonical writer does.
    std::vector<std::uint8_t> compactData() const;
    std::string compactString() const;
    void writeCompact(std::string& out) const;
    // The form for people: sorted keys, two spaces a level, short lists of numbers on one line,
    // followed by a line feed; exact integers keep their digits. Throws JSONWriteError as the
    // canonical writer does.
    std::vector<std::uint8_t> prettyData() const;
    std::string prettyString() const;
    // Appends the pretty form at an indent level (no final line feed).
    void writePretty(std::string& out, int indent) const;
    // The canonical text of one number (throws JSONWriteError when it is not finite).
    static std::string canonicalNumber(double number);
    // The text of this number value as readers quote it: the digits of an exact integer, else the
    // canonical text.
    std::string numberText() const;

    // Readers of one value, each failing with a MapDecodeError at `path` (JSONFields.cpp).
    static std::string string(const JSONValue& value, std::string_view path);
    static double number(const JSONValue& value, std::string_view path);
    // A whole number of at most 2^53 in magnitude (an exact integer beyond that bound is refused
    // rather than rounded).
    static std::int64_t integer(const JSONValue& value, std::string_view path);
    // Exact 64-bit readers for ids and seeds: an exact integer of the range, or a whole float of at
    // most 2^53 in magnitude.
    static std::int64_t int64(const JSONValue& value, std::string_view path);
    static std::uint64_t uint64(const JSONValue& value, std::string_view path);
    static bool boolean(const JSONValue& value, std::string_view path);
    static std::span<const JSONValue> array(const JSONValue& value, std::string_view path);
    static JSONPoint point(const JSONValue& value, std::string_view path);
    static JSONPoint3 point3(const JSONValue& value, std::string_view path);
    // Reads every element with `reader(element, elementPath)`; the first failure ends the read.
    template <class Reader>
    static auto list(const JSONValue& value, std::string_view path, Reader&& reader)
        -> std::vector<std::invoke_result_t<Reader&, const JSONValue&, const std::string&>>;
    // path + "[" + index + "]"
    static std::string elementPath(std::string_view path, std::size_t index);

    // Value builders.
    static JSONValue num(double number) noexcept { return JSONValue(number); }
    static JSONValue pt(JSONPoint point);
    static JSONValue pt3(JSONPoint3 point);
    static JSONValue pts(std::span<const JSONPoint> points);

private:
    friend struct JSONAccess;

    // Leaves the bytes as they are, for slots that a builder of JSONAccess fills at once.
    struct Unset {};
    explicit JSONValue(Unset) noexcept {}

    void setNull() noexcept {
        std::memset(raw_, 0, sizeof raw_);
        meta_ = 0;
        kind_ = Kind::null;
    }
    void setInt(std::int64_t v) noexcept;
    void setUInt(std::uint64_t v) noexcept;
    void release() noexcept;
    [[noreturn]] void wrongKind(Kind wanted) const;

    // A double, a 64-bit integer, a short string's bytes, or a heap block's pointer and count;
    // meta_ holds a number's form (0 float, 1 negative integer, 2 non-negative integer) or a
    // string's or container's flags. JSONInternals.hpp has the layout.
    alignas(8) unsigned char raw_[14];
    std::uint8_t meta_;
    Kind kind_;
};

// One member of an object: a key (a string value) and its value.
class JSONValue::Member {
public:
    std::string_view key() const { return key_.asString(); }
    const JSONValue& value() const noexcept { return value_; }

private:
    friend struct JSONAccess;
    JSONValue key_;
    JSONValue value_;
};

template <class Reader>
auto JSONValue::list(const JSONValue& value, std::string_view path, Reader&& reader)
    -> std::vector<std::invoke_result_t<Reader&, const JSONValue&, const std::string&>> {
    const auto items = array(value, path);
    std::vector<std::invoke_result_t<Reader&, const JSONValue&, const std::string&>> out;
    out.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string itemPath = elementPath(path, i);
        out.push_back(reader(items[i], itemPath));
    }
    return out;
}

} // namespace rovancore

template <> struct std::hash<rovancore::JSONValue> {
    std::size_t operator()(const rovancore::JSONValue& value) const { return value.hash(); }
};
