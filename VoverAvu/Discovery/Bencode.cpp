/*
 * Turns BValue trees into bencoded bytes and back, both by recursion. Writing appends to one
 * caller-supplied buffer, so nested values need no temporaries. Reading picks a branch by the
 * first byte and shares one cursor across all nesting levels, each call leaving it just past what
 * it consumed; a refusal at any level makes the whole read absent, with the cursor left wherever
 * parsing stopped.
 */
#include "VoverAvu/Discovery/Bencode.hpp"

#include "VoverAvu/Support/UTF8.hpp"

#include <charconv>

namespace voveravu {

// The pointer refers into this value's own dictionary, so it must not outlive that entry.
const BValue* BValue::operator[](const std::string& key) const {
    const Dict* d = asDict();
    if (!d) return nullptr;
    auto it = d->find(key);
    return it == d->end() ? nullptr : &it->second;
}

namespace Bencode {

namespace {

void writeNumber(std::int64_t n, Bytes& out) {
    // The longest 64-bit value takes 20 characters with its sign, so the conversion cannot run out
    // of room and `ec` needs no check.
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
    out.insert(out.end(), buf, end);
}

void writeString(ByteView s, Bytes& out) {
    writeNumber(static_cast<std::int64_t>(s.size()), out);
    out.push_back(':');
    out.insert(out.end(), s.begin(), s.end());
}

bool isDigit(std::uint8_t c) {
    return c >= '0' && c <= '9';
}

} // namespace

void write(const BValue& value, Bytes& out) {
    // These tests are on pointers, not contents, so a zero integer is still written, as i0e.
    if (auto i = value.asInt()) {
        out.push_back('i');
        writeNumber(*i, out);
        out.push_back('e');
    } else if (auto b = value.asBytes()) {
        writeString(*b, out);
    } else if (auto l = value.asList()) {
        out.push_back('l');
        for (const auto& e : *l)
            write(e, out);
        out.push_back('e');
    } else if (auto d = value.asDict()) {
        out.push_back('d');
        for (const auto& [k, v] : *d) {
            writeString(view(k), out);
            write(v, out);
        }
        out.push_back('e');
    }
}

Bytes encode(const BValue& value) {
    Bytes out;
    write(value, out);
    return out;
}

std::optional<BValue> read(ByteView data, std::size_t& pos, int depth) {
    const std::size_t n = data.size();
    // The outermost value has depth 0, so 32 nested levels are read and a 33rd is refused, which
    // bounds the recursion on hostile input.
    if (pos >= n || depth >= maxDepth) return std::nullopt;
    const std::uint8_t c = data[pos];
    if (c == 'd') {
        ++pos;
        BValue::Dict dict;
        for (;;) {
            if (pos >= n) return std::nullopt;
            if (data[pos] == 'e') {
                ++pos;
                return BValue::dict(std::move(dict));
            }
            auto key = read(data, pos, depth + 1);
            if (!key || !key->asBytes()) return std::nullopt;
            auto value = read(data, pos, depth + 1);
            if (!value) return std::nullopt;
            // Key order is not checked, and when two keys are equal after repair the later value
            // wins.
            dict.insert_or_assign(repairUTF8(asText(*key->asBytes())), std::move(*value));
        }
    }
    if (c == 'l') {
        ++pos;
        BValue::List list;
        for (;;) {
            if (pos >= n) return std::nullopt;
            if (data[pos] == 'e') {
                ++pos;
                return BValue::list(std::move(list));
            }
            auto element = read(data, pos, depth + 1);
            if (!element) return std::nullopt;
            list.push_back(std::move(*element));
        }
    }
    if (c == 'i') {
        ++pos;
        bool negative = false;
        if (pos < n && data[pos] == '-') {
            negative = true;
            ++pos;
        }
        // Wraps modulo 2^64 like the peers that wrote it; no refusal for size.
        std::uint64_t value = 0;
        bool digits = false;
        while (pos < n && isDigit(data[pos])) {
            value = value * 10 + (data[pos] - '0');
            digits = true;
            ++pos;
        }
        // The flag refuses "ie" and "i-e"; leading zeros pass, so i007e reads as 7.
        if (pos >= n || data[pos] != 'e' || !digits) return std::nullopt;
        ++pos;
        if (negative) value = 0 - value;
        return BValue::integer(static_cast<std::int64_t>(value));
    }
    if (isDigit(c)) {
        std::uint64_t length = 0;
        while (isDigit(data[pos])) {
            length = length * 10 + (data[pos] - '0');
            ++pos;
            // Checked after every digit, so `length` cannot overflow and the loop condition never
            // reads past the end.
            if (length > maxStringLength || pos >= n) return std::nullopt;
        }
        if (data[pos] != ':') return std::nullopt;
        ++pos;
        // `pos` is at most `n` here, so the subtraction cannot wrap; 5:abc is refused because 3 <
        // 5.
        if (n - pos < length) return std::nullopt;
        Bytes bytes(data.begin() + static_cast<std::ptrdiff_t>(pos),
                    data.begin() + static_cast<std::ptrdiff_t>(pos + length));
        pos += length;
        return BValue::bytes(std::move(bytes));
    }
    return std::nullopt;
}

std::optional<BValue> decode(ByteView data) {
    std::size_t pos = 0;
    return read(data, pos, 0);
}

} // namespace Bencode

} // namespace voveravu
