// The strict parser: RFC 8259 JSON and nothing more, within the caller's limits. One pass over the
// bytes with one position and no tokenising; open lists and objects live on an explicit stack, so a
// deep document never deepens the C++ call stack. Line and column are worked out only on failure.
#include "RovanJSON/JSON.hpp"
#include "RovanJSON/JSONInternals.hpp"
#include "RovanJSON/JSONMemberFilter.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <system_error>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rovancore {

namespace {

using Reason = JSONParseError::Reason;

constexpr double exactPowersOf10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

inline bool isDigit(unsigned c) noexcept {
    return c - '0' < 10;
}

constexpr std::uint64_t powersOf10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// Reads the run of digits at s, 8 bytes at a time where the input allows, into `mantissa`
// (mantissa x 10^count + the digits, wrapping past 19 digits); gives the end of the run.
inline const unsigned char* readDigits(const unsigned char* s, const unsigned char* end,
                                       std::uint64_t& mantissa) noexcept {
    while (end - s >= 8) {
        std::uint64_t w;
        std::memcpy(&w, s, 8);
        // A byte is a digit when its high half is 3, also after adding 6; a carry out of an earlier
        // non-digit byte cannot make the first non-digit look like a digit.
        const std::uint64_t other =
            ((w & 0xF0F0F0F0F0F0F0F0ULL) ^ 0x3030303030303030ULL) |
            (((w + 0x0606060606060606ULL) & 0xF0F0F0F0F0F0F0F0ULL) ^ 0x3030303030303030ULL);
        const unsigned n = other ? static_cast<unsigned>(std::countr_zero(other)) / 8 : 8;
        if (n == 0) return s;
        // The n digits, moved up so that zeros lead, then summed in pairs, fours and eights.
        std::uint64_t d = (w - 0x3030303030303030ULL) << (8 * (8 - n));
        d = d * 10 + (d >> 8);
        d = (((d & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
             (((d >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >>
            32;
        mantissa = mantissa * powersOf10[n] + d;
        s += n;
        if (n < 8) return s;
    }
    while (s < end && isDigit(*s)) {
        mantissa = mantissa * 10 + (*s - '0');
        ++s;
    }
    return s;
}

inline bool isWhitespace(unsigned c) noexcept {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

inline int hexValue(unsigned c) noexcept {
    if (c - '0' < 10) return static_cast<int>(c - '0');
    c |= 0x20;
    if (c - 'a' < 6) return static_cast<int>(c - 'a' + 10);
    return -1;
}

// The first byte at or after s that a string's fast path must look at: a double quote, a
// backslash, a control byte or a byte of 80 and above; `end` when there is none.
inline const unsigned char* skipPlain(const unsigned char* s, const unsigned char* end) noexcept {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i space = _mm_set1_epi8(0x20);
    while (end - s >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        // As signed bytes, both the control bytes and the bytes of 80 and above are below 20.
        const __m128i special = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)), _mm_cmplt_epi8(v, space));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(special));
        if (mask) return s + std::countr_zero(mask);
        s += 16;
    }
#endif
    while (s < end) {
        const unsigned c = *s;
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) return s;
        ++s;
    }
    return s;
}

// Where an escaped string's decoded bytes go: a string, or memory known to hold them all.
struct Cursor {
    char* begin;
    char* at;
    void push_back(char c) noexcept { *at++ = c; }
    std::size_t size() const noexcept { return static_cast<std::size_t>(at - begin); }
};

template <class Out> void appendUTF8(Out& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// A document's escaped string past this many decoded bytes is decoded straight into the document:
// its text is the most its bytes can take, so once its closing quote is found no buffer is grown
// and no copy is made beside the text being read (a reply holding a whole document as a string).
constexpr std::int64_t directFrom = std::int64_t{64} << 10;

// The closing quote of a string from `s` (inside it, after its first escape), or nothing where
// the text ends first.
const unsigned char* closingQuote(const unsigned char* s, const unsigned char* end) noexcept {
    while (s < end) {
        if (*s == '"') return s;
        if (*s == '\\' && end - s < 2) return nullptr;
        s += *s == '\\' ? 2 : 1;
    }
    return nullptr;
}

// Finished values waiting for their list or object to close. They leave by bitwise relocation into
// their container's block, so popping runs no destructors; and every value here is a scalar or
// borrowed from the document's arena, so dropping them after a failure frees nothing either.
// Each thread keeps the room of its last stack, up to keptBytes, for its next parse: a run of
// parses then reuses warm memory instead of growing a fresh stack every time.
class ValueStack {
public:
    ValueStack() {
        Kept& kept = keptRoom();
        data_ = static_cast<JSONValue*>(std::exchange(kept.data, nullptr));
        capacity_ = std::exchange(kept.capacity, 0);
    }
    ValueStack(const ValueStack&) = delete;
    ValueStack& operator=(const ValueStack&) = delete;
    ~ValueStack() {
        Kept& kept = keptRoom();
        if (capacity_ * sizeof(JSONValue) <= keptBytes && capacity_ > kept.capacity) {
            std::free(kept.data);
            kept.data = data_;
            kept.capacity = capacity_;
        } else {
            std::free(data_);
        }
    }

    // A new slot on top; its bytes are unset until the caller builds a value there, and nothing
    // reads them before (a failure drops the stack unread).
    JSONValue& push() {
        if (size_ == capacity_) grow();
        return *JSONAccess::unset(data_ + size_++);
    }
    JSONValue* at(std::size_t i) noexcept { return data_ + i; }
    JSONValue& back() noexcept { return data_[size_ - 1]; }
    std::size_t size() const noexcept { return size_; }
    // Forgets the values from `size` on; they have been relocated into a block.
    void dropFrom(std::size_t size) noexcept { size_ = size; }

private:
    // Values hold no pointers to themselves, so they move with their bytes; realloc may even move
    // a large stack without copying it.
    void grow() {
        const std::size_t capacity = capacity_ ? 2 * capacity_ : 256;
        void* data = std::realloc(static_cast<void*>(data_), capacity * sizeof(JSONValue));
        if (!data) throw std::bad_alloc();
        data_ = static_cast<JSONValue*>(data);
        capacity_ = capacity;
    }

    static constexpr std::size_t keptBytes = std::size_t{1} << 20;
    struct Kept {
        void* data = nullptr;
        std::size_t capacity = 0;
        ~Kept() { std::free(data); }
    };
    static Kept& keptRoom() noexcept {
        thread_local Kept kept;
        return kept;
    }

    JSONValue* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// An open list or object. Frames are kept and reused from one container to the next, so their
// tables keep their room.
struct Frame {
    std::size_t base = 0; // stack slot of the first element, or of the first key
    bool object = false;
    std::size_t members = 0;
    // Once an object has indexedFrom members: each key's hash, and an open-addressing table of
    // member numbers plus 1 over them, for the duplicate test. A filtered parse hashes every key
    // and keeps 32 bits of each hash, with the member's kept number times 2, or the input offset
    // of its key times 2 plus 1 when it was left out, in the upper 32 bits.
    std::vector<std::uint64_t> hashes;
    std::vector<std::uint32_t> table;
};

// A filtered parse's more of a frame: the members kept (their keys and values are on the stack),
// whether everything in the container is let go (it is inside a member left out), and whether
// the member being read is.
struct Keeping {
    std::size_t kept = 0;
    bool drop = false;
    bool dropValue = false;
};

// Fills a duplicate test's table of `slots` slots from the hashes of the members so far.
void rebuildTable(Frame& f, std::size_t slots) {
    // The old table goes first: a wide object's never stands beside the next.
    if (slots > f.table.capacity()) std::vector<std::uint32_t>().swap(f.table);
    f.table.assign(slots, 0);
    const std::size_t mask = slots - 1;
    for (std::size_t i = 0; i < f.hashes.size(); ++i) {
        std::size_t pos = f.hashes[i] & mask;
        while (f.table[pos])
            pos = (pos + 1) & mask;
        f.table[pos] = static_cast<std::uint32_t>(i + 1);
    }
}

} // namespace

// Filtered: members are kept or let go as a JSONMemberFilter says (a separate instance, so that
// the plain parse carries none of its tests).
template <bool Filtered> class JSONByteParser {
public:
    JSONByteParser(std::string_view text, const JSONValue::ParseLimits& limits,
                   const JSONMemberFilter* filter = nullptr)
        : begin_(reinterpret_cast<const unsigned char*>(text.data())), end_(begin_ + text.size()), p_(begin_),
          limits_(capped(limits)), filter_(filter),
          arena_(
              std::make_unique<JSONArena>(std::clamp<std::size_t>(text.size(), 1024, JSONArena::maxChunk))) {
        // The offsets of left-out keys take 31 bits.
        if (Filtered && text.size() >= std::size_t{1} << 31)
            throw std::length_error("a JSON text of 2 GiB or more to parse filtered");
    }

    JSONValue run();

private:
    // The writers, copies, comparison and hashing of values recurse once per level.
    static JSONValue::ParseLimits capped(JSONValue::ParseLimits limits) {
        limits.depth = std::min(limits.depth, JSONParseLimits::mostDepth);
        return limits;
    }

    [[noreturn]] void fail(Reason reason, const unsigned char* at, std::int64_t limit = 0,
                           char32_t character = 0, std::string text = {}) const;

    void skipWhitespace() noexcept {
        while (p_ < end_ && isWhitespace(*p_))
            ++p_;
    }
    // Held: a string of the document (a long one's bytes in the arena); else one of its own, for a
    // filtered parse's key or a text let go.
    template <bool Held = true> void readString(JSONValue& out, bool key);
    template <bool Held>
    void readEscapedString(JSONValue& out, const unsigned char* start, const unsigned char* s, bool key);
    // A long string from `s`, decoded straight into the arena after the `buffer_` decoded so far;
    // false, and nothing read, where it has no closing quote or is too long to be held so.
    bool readLongEscapedString(JSONValue& out, const unsigned char* s, bool key);
    // The escape after a backslash, at `s`, decoded into `out`; gives the position after it.
    // Inlined into both loops, as a loop's body is.
    template <class Out>
    [[gnu::always_inline]] const unsigned char* unescape(const unsigned char* s, Out& out) const;
    // A string decoded whole into `bytes`, `past` its closing quote: checked, and made `out`; its
    // bytes taken as they are where they were decoded into the arena at `adopted`.
    [[gnu::always_inline]] void finishString(JSONValue& out, std::string_view bytes,
                                             const unsigned char* past, bool key, JSONArena* arena,
                                             char* adopted);
    char32_t hex4(const unsigned char* at) const;
    void readNumber(JSONValue& out);
    void readLiteral(JSONValue& out, const char* word, std::size_t size);
    Frame& open(bool object);
    void readKey();
    void checkDuplicate(Frame& frame);
    void readFilteredKey();
    // Whether the innermost container lets go of the value read next.
    bool dropsNext() const noexcept {
        return depth_ && (keeping_[depth_ - 1].drop || keeping_[depth_ - 1].dropValue);
    }
    void closeList();
    void closeObject();

    const unsigned char* const begin_;
    const unsigned char* const end_;
    const unsigned char* p_;
    const JSONValue::ParseLimits limits_;
    const JSONMemberFilter* const filter_;
    std::int64_t nesting_ = 0;
    std::int64_t valueCount_ = 0;
    std::unique_ptr<JSONArena> arena_;
    ValueStack stack_;
    std::vector<Frame> frames_;
    std::size_t depth_ = 0;        // frames_[0, depth_) are open
    std::vector<Keeping> keeping_; // a filtered parse's, beside frames_
    std::string buffer_;
    JSONValue key_; // a filtered parse's last key
};

template <bool Filtered>
void JSONByteParser<Filtered>::fail(Reason reason, const unsigned char* at, std::int64_t limit,
                                    char32_t character, std::string text) const {
    std::int64_t line = 1;
    const unsigned char* lineStart = begin_;
    for (const unsigned char* q = begin_; q < at; ++q) {
        if (*q == '\n') {
            ++line;
            lineStart = q + 1;
        }
    }
    std::int64_t column = 1;
    for (const unsigned char* q = lineStart; q < at; ++q)
        if ((*q & 0xC0) != 0x80) ++column;
    throw JSONParseError(reason, line, column, limit, character, std::move(text));
}

template <bool Filtered> JSONValue JSONByteParser<Filtered>::run() {
    if (end_ - begin_ >= 3 && begin_[0] == 0xEF && begin_[1] == 0xBB && begin_[2] == 0xBF)
        fail(Reason::byteOrderMark, begin_);
    for (;;) {
        // A value.
        skipWhitespace();
        if (p_ == end_) fail(Reason::endsTooSoon, p_);
        if (++valueCount_ > limits_.values) fail(Reason::tooManyValues, p_, limits_.values);
        switch (*p_) {
        case '"':
            if constexpr (Filtered) {
                if (dropsNext()) { // checked, never held
                    JSONValue text;
                    readString<false>(text, false);
                    JSONAccess::makeNull(stack_.push());
                    break;
                }
            }
            readString(stack_.push(), false);
            break;
        case '-':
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
            readNumber(stack_.push());
            break;
        case '[':
            open(false);
            ++p_;
            skipWhitespace();
            if (p_ < end_ && *p_ == ']') {
                ++p_;
                closeList();
                break;
            }
            continue;
        case '{':
            open(true);
            ++p_;
            skipWhitespace();
            if (p_ < end_ && *p_ == '}') {
                ++p_;
                closeObject();
                break;
            }
            readKey();
            continue;
        case 't':
            readLiteral(stack_.push(), "true", 4);
            break;
        case 'f':
            readLiteral(stack_.push(), "false", 5);
            break;
        case 'n':
            readLiteral(stack_.push(), "null", 4);
            break;
        default:
            fail(Reason::unexpectedCharacter, p_, 0, *p_);
        }
        // After a value: the end of the document, or the next step of the innermost container.
        for (;;) {
            if constexpr (Filtered) {
                if (dropsNext()) {
                    stack_.dropFrom(stack_.size() - 1);
                    keeping_[depth_ - 1].dropValue = false;
                }
            }
            skipWhitespace();
            if (depth_ == 0) {
                if (p_ != end_) fail(Reason::textAfterEnd, p_);
                JSONValue root(std::move(stack_.back()));
                if (JSONAccess::adoptArena(root, arena_.get())) arena_.release();
                return root;
            }
            const bool object = frames_[depth_ - 1].object;
            if (p_ == end_) fail(object ? Reason::endsInsideObject : Reason::endsInsideList, p_);
            const unsigned c = *p_;
            if (c == ',') {
                ++p_;
                if (object) {
                    skipWhitespace();
                    readKey();
                }
                break;
            }
            if (!object && c == ']') {
                ++p_;
                closeList();
                continue;
            }
            if (object && c == '}') {
                ++p_;
                closeObject();
                continue;
            }
            fail(object ? Reason::expectedCommaOrBrace : Reason::expectedCommaOrBracket, p_);
        }
    }
}

template <bool Filtered> Frame& JSONByteParser<Filtered>::open(bool object) {
    if (++nesting_ > limits_.depth) fail(Reason::nestedTooDeep, p_, limits_.depth);
    const bool drop = Filtered && dropsNext();
    if (depth_ == frames_.size()) frames_.emplace_back();
    Frame& f = frames_[depth_++];
    f.base = stack_.size();
    f.object = object;
    f.members = 0;
    if constexpr (Filtered) {
        if (depth_ > keeping_.size()) keeping_.emplace_back();
        keeping_[depth_ - 1] = Keeping{0, drop, false};
        f.hashes.clear();
    }
    return f;
}

template <bool Filtered> void JSONByteParser<Filtered>::closeList() {
    const std::size_t base = frames_[depth_ - 1].base;
    const std::size_t count = stack_.size() - base;
    if constexpr (Filtered) {
        if (keeping_[depth_ - 1].drop) { // it held nothing, and a null stands for it until let go
            JSONAccess::makeNull(stack_.push());
            --depth_;
            --nesting_;
            return;
        }
    }
    JSONValue& out = count ? *stack_.at(base) : stack_.push(); // the list takes its first element's place
    JSONAccess::makeList(out, stack_.at(base), count, arena_.get(), depth_ == 1);
    stack_.dropFrom(base + 1);
    --depth_;
    --nesting_;
}

template <bool Filtered> void JSONByteParser<Filtered>::closeObject() {
    Frame& f = frames_[depth_ - 1];
    const std::size_t base = f.base;
    const std::size_t count = (stack_.size() - base) / 2;
    if constexpr (Filtered) {
        if (keeping_[depth_ - 1].drop) {
            JSONAccess::makeNull(stack_.push());
            --depth_;
            --nesting_;
            return;
        }
    }
    JSONValue& out = count ? *stack_.at(base) : stack_.push();
    // A filtered parse's hashes are those of every member, the left-out ones too.
    JSONAccess::makeObject(out, stack_.at(base), count,
                           !Filtered && count >= JSONAccess::indexedFrom ? f.hashes.data() : nullptr,
                           arena_.get(), depth_ == 1);
    stack_.dropFrom(base + 1);
    --depth_;
    --nesting_;
}

// Reads `"key"` and the colon after it; the value comes next.
template <bool Filtered> void JSONByteParser<Filtered>::readKey() {
    if (p_ == end_ || *p_ != '"') fail(Reason::expectedKey, p_);
    if constexpr (Filtered) {
        readFilteredKey();
    } else {
        readString(stack_.push(), true);
        checkDuplicate(frames_[depth_ - 1]);
    }
    skipWhitespace();
    if (p_ == end_ || *p_ != ':')
        fail(Reason::expectedColon, p_, 0, 0, std::string((Filtered ? key_ : stack_.back()).asString()));
    ++p_;
}

// The key is read, tested against all the object's keys so far, kept or not and then, when kept,
// pushed; a left-out key is read again from the input only should its hash match.
template <bool Filtered> void JSONByteParser<Filtered>::readFilteredKey() {
    Frame& f = frames_[depth_ - 1];
    Keeping& k = keeping_[depth_ - 1];
    const unsigned char* const at = p_;
    key_ = JSONValue();
    readString<false>(key_, true);
    const std::string_view key = JSONAccess::text(key_);
    const std::uint8_t flags = JSONAccess::stringFlags(key_);
    const bool keep = !k.drop && filter_->keep(key, JSONMemberFilter::Kept(stack_.at(f.base), k.kept));
    const std::uint64_t h = jsontext::hashText(key, flags);
    auto same = [&](std::size_t i) {
        if (static_cast<std::uint32_t>(f.hashes[i]) != static_cast<std::uint32_t>(h)) return false;
        const std::uint64_t where = f.hashes[i] >> 32;
        JSONValue again;
        if (where & 1) {
            const unsigned char* const resume = p_;
            p_ = begin_ + (where >> 1);
            readString<false>(again, true);
            p_ = resume;
        }
        const JSONValue& earlier = where & 1 ? again : *stack_.at(f.base + 2 * (where >> 1));
        const std::string_view other = JSONAccess::text(earlier);
        const std::uint8_t otherFlags = JSONAccess::stringFlags(earlier);
        if (other == key) return true;
        if (flags & otherFlags & JSONAccess::stringNFC) return false; // both in NFC
        return jsontext::canonicallyEqual(other, otherFlags, key, flags);
    };
    const std::size_t m = f.hashes.size();
    if (m + 1 < JSONAccess::indexedFrom) {
        for (std::size_t i = 0; i < m; ++i)
            if (same(i)) fail(Reason::duplicateKey, p_, 0, 0, std::string(key));
    } else {
        if (m + 1 == JSONAccess::indexedFrom) rebuildTable(f, 32);
        const std::size_t mask = f.table.size() - 1;
        for (std::size_t pos = h & mask; f.table[pos]; pos = (pos + 1) & mask)
            if (same(f.table[pos] - 1)) fail(Reason::duplicateKey, p_, 0, 0, std::string(key));
    }
    const std::uint64_t where =
        keep ? std::uint64_t{k.kept} << 1 : (static_cast<std::uint64_t>(at - begin_) << 1) | 1;
    f.hashes.push_back(where << 32 | static_cast<std::uint32_t>(h));
    if (m + 1 >= JSONAccess::indexedFrom) {
        if (2 * f.hashes.size() > f.table.size()) {
            rebuildTable(f, 2 * f.table.size());
        } else {
            const std::size_t mask = f.table.size() - 1;
            std::size_t pos = h & mask;
            while (f.table[pos])
                pos = (pos + 1) & mask;
            f.table[pos] = static_cast<std::uint32_t>(f.hashes.size());
        }
    }
    if (keep) {
        JSONAccess::makeString(stack_.push(), key.data(), key.size(), flags, arena_.get());
        ++k.kept;
    } else {
        k.dropValue = true;
    }
}

template <bool Filtered> void JSONByteParser<Filtered>::checkDuplicate(Frame& f) {
    const JSONValue& key = stack_.back();
    const std::string_view text = JSONAccess::text(key);
    const std::uint8_t flags = JSONAccess::stringFlags(key);
    const std::size_t m = f.members;
    auto same = [&](const JSONValue& other) {
        if (JSONAccess::sameBytes(other, key)) return true;
        if (flags & JSONAccess::stringFlags(other) & JSONAccess::stringNFC) return false; // both in NFC
        return jsontext::canonicallyEqual(JSONAccess::text(other), JSONAccess::stringFlags(other), text,
                                          flags);
    };
    if (m + 1 < JSONAccess::indexedFrom) {
        for (std::size_t i = 0; i < m; ++i)
            if (same(*stack_.at(f.base + 2 * i))) fail(Reason::duplicateKey, p_, 0, 0, std::string(text));
        f.members = m + 1;
        return;
    }
    if (m + 1 == JSONAccess::indexedFrom) {
        f.hashes.clear();
        for (std::size_t i = 0; i < m; ++i) {
            const JSONValue& k = *stack_.at(f.base + 2 * i);
            f.hashes.push_back(jsontext::hashText(JSONAccess::text(k), JSONAccess::stringFlags(k)));
        }
        rebuildTable(f, 32);
    }
    const std::uint64_t h = jsontext::hashText(text, flags);
    const std::size_t mask = f.table.size() - 1;
    for (std::size_t pos = h & mask; f.table[pos]; pos = (pos + 1) & mask) {
        const std::uint32_t i = f.table[pos] - 1;
        if (f.hashes[i] == h && same(*stack_.at(f.base + 2 * i)))
            fail(Reason::duplicateKey, p_, 0, 0, std::string(text));
    }
    f.hashes.push_back(h);
    if (2 * f.hashes.size() > f.table.size()) {
        rebuildTable(f, 2 * f.table.size());
    } else {
        std::size_t pos = h & mask;
        while (f.table[pos])
            pos = (pos + 1) & mask;
        f.table[pos] = static_cast<std::uint32_t>(f.hashes.size());
    }
    f.members = m + 1;
}

template <bool Filtered>
void JSONByteParser<Filtered>::readLiteral(JSONValue& out, const char* word, std::size_t size) {
    if (static_cast<std::size_t>(end_ - p_) < size || std::memcmp(p_, word, size) != 0)
        fail(Reason::expectedLiteral, p_, 0, 0, word);
    if (word[0] == 'n')
        JSONAccess::makeNull(out);
    else
        JSONAccess::makeBool(out, word[0] == 't');
    p_ += size;
}

template <bool Filtered>
template <bool Held>
void JSONByteParser<Filtered>::readString(JSONValue& out, bool key) {
    const unsigned char* const start = p_ + 1;
    const unsigned char* s = start;
    bool ascii = true;
    bool wellFormed = true;
    for (;;) {
        s = skipPlain(s, end_);
        if (s == end_) fail(Reason::stringNeverEnds, end_);
        const unsigned c = *s;
        if (c == '"') break;
        if (c == '\\') return readEscapedString<Held>(out, start, s, key);
        if (c < 0x20) fail(Reason::controlCharacter, s);
        ascii = false;
        if (const std::size_t n = jsontext::utf8Sequence(s, end_)) {
            s += n;
        } else {
            wellFormed = false; // reported at the closing quote, unless something else fails first
            ++s;
        }
    }
    const std::size_t size = static_cast<std::size_t>(s - start);
    if (static_cast<std::int64_t>(size) > limits_.stringBytes)
        fail(Reason::stringTooLong, s, limits_.stringBytes);
    if (!wellFormed) fail(Reason::invalidUTF8, s);
    p_ = s + 1;
    std::uint8_t flags = JSONAccess::stringAscii | JSONAccess::stringNFC;
    if (!ascii) {
        // Keys are compared at once (duplicates), so learn whether they are in NFC now.
        flags = key && jsontext::isNFC(std::string_view(reinterpret_cast<const char*>(start), size))
                    ? JSONAccess::stringNFC
                    : 0;
    }
    if (size <= JSONAccess::inlineCapacity && end_ - start >= 16)
        JSONAccess::makeShortString(out, reinterpret_cast<const char*>(start), size, flags);
    else
        JSONAccess::makeString(out, reinterpret_cast<const char*>(start), size, flags,
                               Held ? arena_.get() : nullptr);
}

template <bool Filtered> char32_t JSONByteParser<Filtered>::hex4(const unsigned char* at) const {
    char32_t code = 0;
    for (int i = 0; i < 4; ++i) {
        if (at + i >= end_) fail(Reason::escapeNeedsHexDigits, end_);
        const int v = hexValue(at[i]);
        if (v < 0) fail(Reason::escapeNeedsHexDigits, at + i);
        code = code * 16 + static_cast<char32_t>(v);
    }
    return code;
}

template <bool Filtered>
inline void JSONByteParser<Filtered>::finishString(JSONValue& out, std::string_view bytes,
                                                   const unsigned char* past, bool key, JSONArena* arena,
                                                   char* adopted) {
    bool ascii = false;
    if (!jsontext::isValidUTF8(bytes, &ascii)) fail(Reason::invalidUTF8, past);
    p_ = past;
    std::uint8_t flags = JSONAccess::stringAscii | JSONAccess::stringNFC;
    if (!ascii) flags = key && jsontext::isNFC(bytes) ? JSONAccess::stringNFC : 0;
    if (adopted)
        JSONAccess::adoptString(out, adopted, bytes.size(), flags);
    else
        JSONAccess::makeString(out, bytes.data(), bytes.size(), flags, arena);
}

template <bool Filtered>
template <class Out>
inline const unsigned char* JSONByteParser<Filtered>::unescape(const unsigned char* s, Out& out) const {
    if (s == end_) fail(Reason::stringNeverEnds, end_);
    const unsigned e = *s++;
    switch (e) {
    case '"':
    case '\\':
    case '/':
        out.push_back(static_cast<char>(e));
        break;
    case 'b':
        out.push_back('\b');
        break;
    case 'f':
        out.push_back('\f');
        break;
    case 'n':
        out.push_back('\n');
        break;
    case 'r':
        out.push_back('\r');
        break;
    case 't':
        out.push_back('\t');
        break;
    case 'u': {
        char32_t code = hex4(s);
        s += 4;
        if (code >= 0xD800 && code <= 0xDBFF) {
            if (end_ - s < 6 || s[0] != '\\' || s[1] != 'u') fail(Reason::loneSurrogate, s);
            const char32_t low = hex4(s + 2);
            s += 6;
            if (low < 0xDC00 || low > 0xDFFF) fail(Reason::loneSurrogate, s);
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        } else if (code >= 0xDC00 && code <= 0xDFFF) {
            fail(Reason::loneSurrogate, s);
        }
        appendUTF8(out, code);
        break;
    }
    default:
        fail(Reason::unknownEscape, s, 0, e);
    }
    return s;
}

// The slow path, from the first backslash: decoded bytes are collected in a buffer, and a long
// string's in the document itself.
template <bool Filtered>
template <bool Held>
void JSONByteParser<Filtered>::readEscapedString(JSONValue& out, const unsigned char* start,
                                                 const unsigned char* s, bool key) {
    buffer_.assign(reinterpret_cast<const char*>(start), static_cast<std::size_t>(s - start));
    const std::int64_t most = limits_.stringBytes;
    std::int64_t longer = Held ? std::min(most, directFrom) : most;
    for (;;) {
        if (static_cast<std::int64_t>(buffer_.size()) > longer) {
            if (static_cast<std::int64_t>(buffer_.size()) > most) fail(Reason::stringTooLong, s, most);
            if (Held && readLongEscapedString(out, s, key)) return;
            longer = most;
        }
        if (s == end_) fail(Reason::stringNeverEnds, end_);
        const unsigned c = *s;
        if (c == '"') return finishString(out, buffer_, s + 1, key, Held ? arena_.get() : nullptr, nullptr);
        if (c < 0x20) fail(Reason::controlCharacter, s);
        if (c != '\\') {
            buffer_.push_back(static_cast<char>(c));
            ++s;
            continue;
        }
        s = unescape(s + 1, buffer_);
    }
}

template <bool Filtered>
bool JSONByteParser<Filtered>::readLongEscapedString(JSONValue& out, const unsigned char* s, bool key) {
    const unsigned char* const close = closingQuote(s, end_);
    if (!close) return false;
    const std::size_t room = buffer_.size() + static_cast<std::size_t>(close - s);
    if (room > JSONAccess::maxCount) return false;
    // Decoded, the text takes at most the bytes it is written with.
    char* const block = static_cast<char*>(arena_->allocate(room + 1));
    std::memcpy(block, buffer_.data(), buffer_.size());
    Cursor cursor{block, block + buffer_.size()};
    std::string().swap(buffer_);
    const std::int64_t most = limits_.stringBytes;
    for (;;) {
        if (static_cast<std::int64_t>(cursor.size()) > most) fail(Reason::stringTooLong, s, most);
        const unsigned c = *s;
        if (c == '"') break;
        if (c < 0x20) fail(Reason::controlCharacter, s);
        if (c != '\\') {
            cursor.push_back(static_cast<char>(c));
            ++s;
            continue;
        }
        s = unescape(s + 1, cursor);
    }
    *cursor.at = 0;
    finishString(out, std::string_view(block, cursor.size()), s + 1, key, arena_.get(), block);
    return true;
}

template <bool Filtered> void JSONByteParser<Filtered>::readNumber(JSONValue& out) {
    const unsigned char* const start = p_;
    const unsigned char* s = p_;
    const bool negative = *s == '-';
    s += negative;
    if (s == end_ || !isDigit(*s)) fail(Reason::numberNeedsDigit, s);

    // All digits, integer part and fraction, go into one mantissa; it is exact while there are
    // at most 19 of them (later ones wrap, and the slow road takes over).
    const unsigned char* const integerStart = s;
    std::uint64_t mantissa = 0;
    if (*s == '0') {
        ++s;
        if (s < end_ && isDigit(*s)) fail(Reason::numberLeadingZero, s);
    } else {
        s = readDigits(s, end_, mantissa);
    }
    const std::size_t integerDigits = static_cast<std::size_t>(s - integerStart);
    std::size_t fractionDigits = 0;
    bool integerLiteral = true;
    if (s < end_ && *s == '.') {
        integerLiteral = false;
        ++s;
        const unsigned char* const fractionStart = s;
        s = readDigits(s, end_, mantissa);
        fractionDigits = static_cast<std::size_t>(s - fractionStart);
        if (fractionDigits == 0) fail(Reason::numberNeedsFractionDigits, s);
    }
    std::int64_t exponent = 0;
    if (s < end_ && (*s | 0x20) == 'e') {
        integerLiteral = false;
        ++s;
        bool exponentNegative = false;
        if (s < end_ && (*s == '+' || *s == '-')) {
            exponentNegative = *s == '-';
            ++s;
        }
        if (s == end_ || !isDigit(*s)) fail(Reason::numberNeedsExponentDigits, s);
        do {
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (*s - '0');
            ++s;
        } while (s < end_ && isDigit(*s));
        if (exponentNegative) exponent = -exponent;
    }
    if (s - start > 64) fail(Reason::numberTooLong, s);
    p_ = s;
    const std::size_t digits = integerDigits + fractionDigits;

    if (integerLiteral) {
        // Integers that fit 64 bits keep their exact value; -0 stays a float (negative zero).
        bool fits = digits <= 19;
        if (digits == 20) {
            std::uint64_t head = 0;
            for (int i = 0; i < 19; ++i)
                head = head * 10 + (integerStart[i] - '0');
            const unsigned last = integerStart[19] - '0';
            fits = head <= (UINT64_MAX - last) / 10;
        }
        if (fits) {
            if (!negative) return JSONAccess::makeUInt(out, mantissa);
            if (mantissa != 0 && mantissa <= (std::uint64_t{1} << 63))
                return JSONAccess::makeInt(out, static_cast<std::int64_t>(0 - mantissa));
        }
    }

    double d;
    const std::int64_t scale = exponent - static_cast<std::int64_t>(fractionDigits);
    if (digits <= 19 && mantissa == 0) {
        d = 0.0;
    } else if (digits <= 19 && mantissa <= (std::uint64_t{1} << 53) && scale >= -22 && scale <= 22) {
        // Both operands are exact, so one correctly rounded operation gives the nearest double.
        d = static_cast<double>(mantissa);
        d = scale < 0 ? d / exactPowersOf10[-scale] : d * exactPowersOf10[scale];
    } else {
        const auto result =
            std::from_chars(reinterpret_cast<const char*>(start), reinterpret_cast<const char*>(s), d);
        if (result.ec == std::errc()) {
            if (!std::isfinite(d)) fail(Reason::numberTooBig, s);
            return JSONAccess::makeDouble(out, d);
        }
        // Out of range: below 1 it rounded to zero (taken as zero), else to infinity.
        std::size_t firstNonZero = 0;
        auto digitAt = [&](std::size_t i) {
            return i < integerDigits ? integerStart[i] : integerStart[i + 1]; // skip the point
        };
        while (firstNonZero < digits && digitAt(firstNonZero) == '0')
            ++firstNonZero;
        if (static_cast<std::int64_t>(integerDigits) - 1 - static_cast<std::int64_t>(firstNonZero) +
                exponent >=
            0)
            fail(Reason::numberTooBig, s);
        d = 0.0;
    }
    JSONAccess::makeDouble(out, negative ? -d : d);
}

JSONValue JSONValue::parse(std::string_view text, const ParseLimits& limits) {
    JSONByteParser<false> parser(text, limits);
    return parser.run();
}

JSONValue parseFiltered(std::string_view text, const JSONParseLimits& limits,
                        const JSONMemberFilter& filter) {
    JSONByteParser<true> parser(text, limits, &filter);
    return parser.run();
}

JSONValue JSONValue::parse(std::span<const std::uint8_t> bytes, const ParseLimits& limits) {
    return parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), limits);
}

} // namespace rovancore
