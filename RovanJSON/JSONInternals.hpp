// Private to the JSON layer: the representation behind JSONValue's 16 bytes, and the text helpers
// (UTF-8, NFC through ICU, UTF-16 order, hashing) that the parser, the writers and the readers share.
// Nothing outside RovanJSON/*.cpp includes this header.
#pragma once

#include "RovanJSON/JSON.hpp"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>

namespace rovancore {

// Bump allocation for the blocks of one parsed document. The document's root owns the arena (its
// block header points at it) and frees it whole; every other value of that document is borrowed:
// its block lives in the arena and its release frees nothing. Borrowed values never leave their
// document (readers get const references, and copies are deep and own their blocks), so destroying
// a parsed document costs a few frees, not one per value.
class JSONArena {
public:
    static constexpr std::size_t maxChunk = std::size_t{64} << 10;

    explicit JSONArena(std::size_t firstChunk) noexcept : next_(firstChunk) {}
    JSONArena(const JSONArena&) = delete;
    JSONArena& operator=(const JSONArena&) = delete;
    ~JSONArena();

    void* allocate(std::size_t bytes) {
        bytes = (bytes + 7) & ~std::size_t{7};
        if (static_cast<std::size_t>(end_ - cur_) < bytes) return allocateSlow(bytes);
        char* p = cur_;
        cur_ += bytes;
        return p;
    }

private:
    void* allocateSlow(std::size_t bytes);
    void* newChunk(std::size_t size);

    struct Chunk {
        Chunk* previous;
        std::size_t unused;
    };
    Chunk* last_ = nullptr;
    char* cur_ = nullptr;
    char* end_ = nullptr;
    std::size_t next_;
};

// The 16 bytes of a value: raw_[0, 8) a double, a 64-bit integer or a pointer to a heap block;
// raw_[8, 12) the count of a list's elements, an object's members or a long string's bytes;
// raw_[0, 14) the bytes of a short string (inline, zero-padded); meta_ the flags below; kind_.
// Heap blocks, from std::malloc (owned) or from a document's arena (borrowed), have no header:
//   string: the bytes and a NUL
//   list:   the elements
//   object: the members, then (with indexedFrom members or more) an index of slotsFor(count)
//           slots: an open-addressing table of member numbers plus 1 (0 is empty), probed
//           linearly from the hash of the key's NFC form
// The root of a parsed document owns the document's arena: its block is preceded by a pointer to
// the arena. An empty list or object holds no block (null pointer).
struct JSONAccess {
    static constexpr std::uint8_t stringHeap = 0x80;
    static constexpr std::uint8_t stringAscii = 0x40;
    static constexpr std::uint8_t stringNFC = 0x20; // known to be in NFC; every ASCII text is
    static constexpr std::uint8_t stringBorrowed = 0x10;
    static constexpr std::uint8_t inlineLengthMask = 0x0F;
    static constexpr std::uint8_t containerBorrowed = 0x01;
    static constexpr std::uint8_t containerOwnsArena = 0x02;
    static constexpr std::size_t inlineCapacity = 14;
    static constexpr std::uint8_t numberDouble = 0, numberInt = 1, numberUInt = 2;
    static constexpr std::size_t indexedFrom = 9;
    static constexpr std::size_t maxCount = 0x3FFFFFFF; // members, elements or string bytes

    static_assert(sizeof(JSONValue) == 16, "the parser's stack and the blocks count on 16-byte values");
    static_assert(sizeof(JSONValue::Member) == 32);

    static std::uint32_t slotsFor(std::size_t count) noexcept {
        if (count < indexedFrom) return 0;
        std::uint32_t slots = 16;
        while (slots < 2 * count)
            slots *= 2;
        return slots;
    }

    static void* block(const JSONValue& v) noexcept {
        void* p;
        std::memcpy(&p, v.raw_, sizeof p);
        return p;
    }
    static void setBlock(JSONValue& v, void* p) noexcept { std::memcpy(v.raw_, &p, sizeof p); }
    static std::uint32_t count(const JSONValue& v) noexcept {
        std::uint32_t n;
        std::memcpy(&n, v.raw_ + 8, sizeof n);
        return n;
    }
    static void setCount(JSONValue& v, std::size_t n) noexcept {
        const auto c = static_cast<std::uint32_t>(n);
        std::memcpy(v.raw_ + 8, &c, sizeof c);
    }
    static std::uint8_t meta(const JSONValue& v) noexcept { return v.meta_; }
    static std::uint8_t stringFlags(const JSONValue& v) noexcept {
        return v.meta_ & (stringAscii | stringNFC);
    }
    static std::string_view text(const JSONValue& v) noexcept {
        if (v.meta_ & stringHeap) return std::string_view(static_cast<const char*>(block(v)), count(v));
        return std::string_view(reinterpret_cast<const char*>(v.raw_), v.meta_ & inlineLengthMask);
    }
    // Whether two strings hold the same bytes.
    static bool sameBytes(const JSONValue& a, const JSONValue& b) noexcept {
        if (!((a.meta_ | b.meta_) & stringHeap)) { // both inline and zero-padded
            std::uint64_t a0, a1, b0, b1;
            std::memcpy(&a0, a.raw_, 8);
            std::memcpy(&a1, a.raw_ + 6, 8);
            std::memcpy(&b0, b.raw_, 8);
            std::memcpy(&b1, b.raw_ + 6, 8);
            return a.meta_ == b.meta_ && a0 == b0 && a1 == b1;
        }
        return text(a) == text(b);
    }

    static JSONValue* listElements(const JSONValue& v) noexcept { return static_cast<JSONValue*>(block(v)); }
    static JSONValue::Member* objectMembers(const JSONValue& v) noexcept {
        return static_cast<JSONValue::Member*>(block(v));
    }
    static std::uint32_t* objectIndex(const JSONValue& v) noexcept {
        return reinterpret_cast<std::uint32_t*>(objectMembers(v) + count(v));
    }

    static double doubleOf(const JSONValue& v) noexcept {
        double d;
        std::memcpy(&d, v.raw_, sizeof d);
        return d;
    }
    static std::uint64_t bitsOf(const JSONValue& v) noexcept {
        std::uint64_t u;
        std::memcpy(&u, v.raw_, sizeof u);
        return u;
    }

    // Builders. `out` is overwritten without being released. With an arena the new block is
    // borrowed from it, else owned. Strings take their flags (stringAscii, stringNFC) from the caller.
    static void makeString(JSONValue& out, const char* bytes, std::size_t size, std::uint8_t flags,
                           JSONArena* arena = nullptr);
    // A long string (more than inlineCapacity bytes) whose bytes and NUL are already at `block`,
    // in a document's arena.
    static void adoptString(JSONValue& out, char* block, std::size_t size, std::uint8_t flags) noexcept {
        std::memset(out.raw_, 0, sizeof out.raw_);
        setBlock(out, block);
        setCount(out, size);
        out.meta_ = static_cast<std::uint8_t>(flags | stringHeap | stringBorrowed);
        out.kind_ = JSONValue::Kind::string;
    }
    // Constructs a value at `slot` whose bytes the caller sets next with one of the builders.
    static JSONValue* unset(void* slot) noexcept { return new (slot) JSONValue(JSONValue::Unset{}); }
    static void makeNull(JSONValue& out) noexcept { out.setNull(); }
    // A short string (at most inlineCapacity bytes) whose source has 16 bytes readable.
    static void makeShortString(JSONValue& out, const char* bytes, std::size_t size,
                                std::uint8_t flags) noexcept {
        std::uint64_t w0, w1;
        std::memcpy(&w0, bytes, 8);
        std::memcpy(&w1, bytes + 8, 8);
        w0 &= size >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * size)) - 1;
        w1 &= size > 8 ? (std::uint64_t{1} << (8 * (size - 8))) - 1 : 0;
        std::memcpy(out.raw_, &w0, 8);
        std::memcpy(out.raw_ + 8, &w1, sizeof out.raw_ - 8);
        out.meta_ = static_cast<std::uint8_t>(flags | size);
        out.kind_ = JSONValue::Kind::string;
    }
    static void makeDouble(JSONValue& out, double d) noexcept {
        std::memcpy(out.raw_, &d, sizeof d);
        std::memset(out.raw_ + 8, 0, sizeof out.raw_ - 8);
        out.meta_ = numberDouble;
        out.kind_ = JSONValue::Kind::number;
    }
    static void makeInt(JSONValue& out, std::int64_t i) noexcept { out.setInt(i); }
    static void makeUInt(JSONValue& out, std::uint64_t u) noexcept { out.setUInt(u); }
    static void makeBool(JSONValue& out, bool b) noexcept {
        out.setNull();
        out.raw_[0] = b ? 1 : 0;
        out.kind_ = JSONValue::Kind::boolean;
    }
    // Takes over `count` values into a new list. Without an arena they are moved (the sources are
    // left null); with one they are relocated bitwise and the caller must drop the sources unread,
    // and `out` may then be the first source. A `root` list gets room for adoptArena.
    static void makeList(JSONValue& out, JSONValue* elements, std::size_t count, JSONArena* arena = nullptr,
                         bool root = false);
    // Takes over `count` (key, value) pairs, laid out as 2 x count values, into a new object, as
    // makeList does. The keys must be unique. `hashes` holds each key's hash when count >=
    // indexedFrom (null: computed here).
    static void makeObject(JSONValue& out, JSONValue* keysAndValues, std::size_t count,
                           const std::uint64_t* hashes, JSONArena* arena = nullptr, bool root = false);
    // Makes the root of a parsed document the owner of the document's arena; a root that holds no
    // block of the arena is made independent of it instead, and the caller frees the arena.
    // Returns whether the value took the arena.
    static bool adoptArena(JSONValue& root, JSONArena* arena);

    static const JSONValue& keyOf(const JSONValue::Member& m) noexcept { return m.key_; }

    // Member number of the key canonically equivalent to `key`, or -1. `flags` are the key's string
    // flags when the caller knows them.
    static std::ptrdiff_t findMember(const JSONValue& object, std::string_view key);
    static std::ptrdiff_t findMember(const JSONValue& object, std::string_view key, std::uint8_t flags);
};

namespace jsontext {

// Length of the well-formed UTF-8 sequence that starts at p (whose byte is 80 or above), or 0.
std::size_t utf8Sequence(const unsigned char* p, const unsigned char* end) noexcept;
bool isValidUTF8(std::string_view text, bool* ascii = nullptr) noexcept;
bool isASCII(std::string_view text) noexcept;
// Each maximal ill-formed subsequence becomes U+FFFD.
std::string repairUTF8(std::string_view text);
bool isNFC(std::string_view text);
std::string toNFC(std::string_view text);
// Flags as in JSONAccess (stringNFC marks a text known to be in NFC).
std::uint8_t flagsOf(std::string_view text, bool checkNFC);
bool canonicallyEqual(std::string_view a, std::uint8_t flagsA, std::string_view b, std::uint8_t flagsB);
// <0, 0, >0 by UTF-16 code units, compared as unsigned 16-bit numbers.
int compareUTF16(std::string_view a, std::string_view b) noexcept;
// Seeded per process: hashes differ from one run to the next, which keeps crafted keys from
// piling into one slot of an object's index.
std::uint64_t hashBytes(const void* data, std::size_t size) noexcept;
std::uint64_t hashText(std::string_view text, std::uint8_t flags);
// The integer's decimal digits, as the writers put a whole number.
template <class Integer> void appendInteger(std::string& out, Integer n) {
    char buf[24];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, n).ptr);
}
template <class Integer> std::string decimal(Integer n) {
    std::string out;
    appendInteger(out, n);
    return out;
}
inline std::uint64_t mix(std::uint64_t z) noexcept {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

} // namespace jsontext
} // namespace rovancore
