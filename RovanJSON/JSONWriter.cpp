// The canonical writer (RFC 8785: keys in UTF-16 code-unit order, no whitespace, ECMAScript number
// text, minimal escapes) whose bytes are signed and hashed, the compact writer of the same layout
// for messages, and the pretty writer for people. The canonical form writes every number as the
// double ECMAScript would read; the compact and pretty forms write exact integers as their digits.
// A number that is not finite throws JSONWriteError.
#include "RovanJSON/JSON.hpp"
#include "RovanJSON/JSONEmit.hpp"
#include "RovanJSON/JSONInternals.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace rovancore {

namespace {

// Bytes that a string cannot hold raw: the control bytes, the double quote and the backslash.
constexpr bool needsEscape(unsigned char c) noexcept {
    // DEL and all bytes from 0x80 up pass raw, so UTF-8 sequences reach the output unchanged.
    return c < 0x20 || c == '"' || c == '\\';
}

void writeString(std::string& out, std::string_view text) {
    static constexpr char hexDigits[] = "0123456789abcdef";
    out.push_back('"');
    // run marks the first byte not yet copied. Plain stretches are appended in one piece when an
    // escape or the end is reached, so text without escapes costs a single append.
    const char* run = text.data();
    const char* const end = run + text.size();
    for (const char* p = run; p < end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (!needsEscape(c)) continue;
        out.append(run, static_cast<std::size_t>(p - run));
        run = p + 1;
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\t':
            out.append("\\t");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\f':
            out.append("\\f");
            break;
        case '\r':
            out.append("\\r");
            break;
        default: {
            const char escape[6] = {'\\', 'u', '0', '0', hexDigits[c >> 4], hexDigits[c & 15]};
            out.append(escape, 6);
        }
        }
    }
    out.append(run, static_cast<std::size_t>(end - run));
    out.push_back('"');
}

// ECMAScript's Number::toString for a finite double: the shortest digits that read back exactly
// (nearest to the exact value), laid out by their count k and the decimal exponent n.
void appendDouble(std::string& out, double x) {
    // Thrown before any byte of the number is written, but out keeps whatever came before it, so a
    // caller that catches this must discard the partial text.
    if (!std::isfinite(x)) throw JSONWriteError(x);
    // Negative zero compares equal to 0 and loses its sign here, as in ECMAScript.
    if (x == 0) {
        out.push_back('0');
        return;
    }
    // Whole values this small convert to int64 exactly and need no exponent, so the digit layout
    // below is skipped.
    if (std::fabs(x) < 1e15 && x == std::trunc(x))
        return jsontext::appendInteger(out, static_cast<std::int64_t>(x));
    char buf[48];
    // Without a precision argument to_chars gives the shortest digits that read back exactly, at
    // most 17, so buf and digits have room to spare.
    const char* const end = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific).ptr;
    const char* p = buf;
    if (*p == '-') {
        out.push_back('-');
        ++p;
    }
    char digits[24];
    int k = 0;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.') digits[k++] = *p;
    ++p; // 'e'
    const bool negativeExponent = *p == '-';
    // from_chars rejects a leading plus, so the sign is read by hand and applied afterwards.
    ++p; // the exponent's sign
    int e = 0;
    std::from_chars(p, end, e);
    if (negativeExponent) e = -e;
    while (k > 1 && digits[k - 1] == '0')
        --k;
    // n is the position of the decimal point within the digits: 123.456 arrives as 1.23456e+02, so
    // k is 6 and n is 3, and the second branch writes 123, the point and 456.
    const int n = e + 1;
    if (k <= n && n <= 21) {
        // 1e20 has k = 1 and n = 21 and becomes a 1 with twenty zeros; 1e21 has n = 22 and falls
        // through to the exponent form.
        out.append(digits, static_cast<std::size_t>(k));
        out.append(static_cast<std::size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        out.append(digits, static_cast<std::size_t>(n));
        out.push_back('.');
        out.append(digits + n, static_cast<std::size_t>(k - n));
    } else if (-6 < n && n <= 0) {
        // 0.000001 has n = -5, so five zeros follow the point. 1e-7 has n = -6 and takes the
        // exponent form.
        out.append("0.");
        out.append(static_cast<std::size_t>(-n), '0');
        out.append(digits, static_cast<std::size_t>(k));
    } else {
        // For 1.25e-7 the digits are 125 and n is -6: the first digit, the point, 25, then e- and
        // 1 - n = 7. A single digit gets no point.
        out.push_back(digits[0]);
        if (k > 1) {
            out.push_back('.');
            out.append(digits + 1, static_cast<std::size_t>(k - 1));
        }
        out.push_back('e');
        out.push_back(n - 1 < 0 ? '-' : '+');
        jsontext::appendInteger(out, n - 1 < 0 ? 1 - n : n - 1);
    }
}

constexpr std::uint64_t twoTo53Whole = std::uint64_t{1} << 53;

// Exact: an exact integer as its digits. Otherwise RFC 8785: every number as the text of its
// nearest double, so an integer beyond 2^53 reads as JavaScript would read it (the digits agree up
// to 2^53 in magnitude).
template <bool Exact> void appendNumber(std::string& out, const JSONValue& v) {
    // Unsigned comes first so that values above the int64 range keep their digits in the exact
    // form; negative integers are left to the next test. 18446744073709551615 stays as it is when
    // Exact, and becomes 18446744073709552000 otherwise.
    if (const auto u = v.exactUInt64(); u && (Exact || *u <= twoTo53Whole))
        return jsontext::appendInteger(out, *u);
    if (const auto i = v.exactInt64(); i && (Exact || (*i >= -static_cast<std::int64_t>(twoTo53Whole) &&
                                                       *i <= static_cast<std::int64_t>(twoTo53Whole))))
        return jsontext::appendInteger(out, *i);
    appendDouble(out, v.asDouble());
}

bool keyLess(const JSONValue::Member* a, const JSONValue::Member* b) {
    const std::string_view ka = a->key(), kb = b->key();
    // The flag must be set on both keys. For pure ASCII, byte order and UTF-16 order are the same,
    // so the plain comparison is enough and the decoding one is avoided.
    if (JSONAccess::stringFlags(JSONAccess::keyOf(*a)) & JSONAccess::stringFlags(JSONAccess::keyOf(*b)) &
        JSONAccess::stringAscii)
        return ka < kb;
    return jsontext::compareUTF16(ka, kb) < 0;
}

// An object's members in canonical key order, in `small` when they fit there.
class SortedMembers {
public:
    // Holds pointers to the object's own members, so the object must stay alive and unchanged
    // while this is in use. Do not copy or move an instance: data_ may point into its own small_
    // array.
    explicit SortedMembers(const JSONValue& object) {
        const auto members = object.members();
        size_ = members.size();
        const JSONValue::Member** slots = small_;
        // Up to 16 members are sorted without a heap allocation; the 17th moves the whole list to
        // large_.
        if (size_ > std::size(small_)) {
            large_.resize(size_);
            slots = large_.data();
        }
        for (std::size_t i = 0; i < size_; ++i)
            slots[i] = &members[i];
        std::sort(slots, slots + size_, keyLess);
        data_ = slots;
    }
    const JSONValue::Member* const* begin() const { return data_; }
    const JSONValue::Member* const* end() const { return data_ + size_; }
    std::size_t size() const { return size_; }

private:
    const JSONValue::Member* small_[16];
    std::vector<const JSONValue::Member*> large_;
    const JSONValue::Member** data_ = nullptr;
    std::size_t size_ = 0;
};

// No whitespace and keys in canonical order; Exact says how numbers are written (appendNumber).
template <bool Exact> void writeCompactValue(std::string& out, const JSONValue& v) {
    // Recurses once per nesting level, so stack use grows with the depth of the value. Each kind
    // returns from its own case, and a new kind needs one here.
    switch (v.kind()) {
    case JSONValue::Kind::null:
        out.append("null");
        return;
    case JSONValue::Kind::boolean:
        out.append(v.asBool() ? "true" : "false");
        return;
    case JSONValue::Kind::number:
        appendNumber<Exact>(out, v);
        return;
    case JSONValue::Kind::string:
        writeString(out, v.asString());
        return;
    case JSONValue::Kind::array: {
        out.push_back('[');
        bool first = true;
        for (const JSONValue& e : v.elements()) {
            if (!first) out.push_back(',');
            first = false;
            writeCompactValue<Exact>(out, e);
        }
        out.push_back(']');
        return;
    }
    case JSONValue::Kind::object: {
        out.push_back('{');
        bool first = true;
        // The temporary lives until the loop ends, because the range-for binds it, so its pointers
        // hold through the recursive calls.
        for (const JSONValue::Member* m : SortedMembers(v)) {
            if (!first) out.push_back(',');
            first = false;
            writeString(out, m->key());
            out.push_back(':');
            writeCompactValue<Exact>(out, m->value());
        }
        out.push_back('}');
        return;
    }
    }
}

void writeCanonicalValue(std::string& out, const JSONValue& v) {
    // Signatures and hashes depend on these bytes. Switching to the exact form would change the
    // text of integers beyond 2^53 and with it the signed bytes.
    writeCompactValue<false>(out, v);
}

void pad(std::string& out, int level) {
    out.append(2 * static_cast<std::size_t>(level), ' ');
}

// indent is the level of the line on which the value starts. The opening bracket goes where the
// output stands; only the following lines are padded, members one level deeper and the closing
// bracket at indent.
void writePrettyValue(std::string& out, const JSONValue& v, int indent) {
    if (v.isObject() && v.size() > 0) {
        out.push_back('{');
        bool first = true;
        for (const JSONValue::Member* m : SortedMembers(v)) {
            if (!first) out.push_back(',');
            first = false;
            out.push_back('\n');
            pad(out, indent + 1);
            writeString(out, m->key());
            out.append(": ");
            writePrettyValue(out, m->value(), indent + 1);
        }
        out.push_back('\n');
        pad(out, indent);
        out.push_back('}');
        return;
    }
    if (v.isArray() && v.size() > 0) {
        const auto elements = v.elements();
        // One to four numbers, such as a short coordinate, stay on one line as [1,2,3]. A fifth
        // number, or an element of another kind, puts each element on its own line.
        const bool shortNumbers =
            elements.size() <= 4 &&
            std::all_of(elements.begin(), elements.end(), [](const JSONValue& e) { return e.isNumber(); });
        if (shortNumbers) return writeCompactValue<true>(out, v);
        out.push_back('[');
        bool first = true;
        for (const JSONValue& e : elements) {
            if (!first) out.push_back(',');
            first = false;
            out.push_back('\n');
            pad(out, indent + 1);
            writePrettyValue(out, e, indent + 1);
        }
        out.push_back('\n');
        pad(out, indent);
        out.push_back(']');
        return;
    }
    // Scalars, and empty containers as {} or [], have nothing to break over lines.
    writeCompactValue<true>(out, v);
}

} // namespace

// Appends to out without clearing it, so a caller can build a larger text around the value.
void JSONValue::writeCanonical(std::string& out) const {
    writeCanonicalValue(out, *this);
}

std::string JSONValue::canonicalString() const {
    std::string out;
    // Spares small documents the repeated growth of the string; larger ones still grow past it.
    out.reserve(4096);
    writeCanonicalValue(out, *this);
    return out;
}

std::vector<std::uint8_t> JSONValue::canonicalData() const {
    const std::string text = canonicalString();
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

void JSONValue::writeCompact(std::string& out) const {
    // The compact form is reached through JSONEmit, while the canonical form uses the writer above
    // directly.
    JSONEmit::writeSortedCompact(out, *this);
}

std::string JSONValue::compactString() const {
    return JSONEmit::sortedCompact(*this);
}

std::vector<std::uint8_t> JSONValue::compactData() const {
    const std::string text = compactString();
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Adds no final newline, unlike prettyString, so the result can be embedded at any level.
void JSONValue::writePretty(std::string& out, int indent) const {
    writePrettyValue(out, *this, indent);
}

std::string JSONValue::prettyString() const {
    std::string out;
    writePrettyValue(out, *this, 0);
    out.push_back('\n');
    return out;
}

std::vector<std::uint8_t> JSONValue::prettyData() const {
    const std::string text = prettyString();
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Takes a double, so no exact-integer path applies: 5.0 gives 5, and NaN or an infinity throws.
std::string JSONValue::canonicalNumber(double number) {
    std::string out;
    appendDouble(out, number);
    return out;
}

std::string JSONValue::numberText() const {
    if (kind_ != Kind::number) wrongKind(Kind::number);
    std::string out;
    // Uses the exact form, so an integer beyond 2^53 keeps all its digits here though
    // canonicalString would round it.
    appendNumber<true>(out, *this);
    return out;
}

} // namespace rovancore
