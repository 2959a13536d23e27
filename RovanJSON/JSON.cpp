// The JSON value model: construction, deep copies, comparison as Unicode text and by numeric value,
// hashing, member look-up, and the errors' sentences.
#include "RovanJSON/JSON.hpp"
#include "RovanJSON/JSONInternals.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <new>
#include <unordered_map>

namespace rovancore {

namespace {

// Texts of the document quoted in an error, with each NUL shown as \u0000: the error's text form is
// a C string (what()), which would end at the NUL.
std::string shown(std::string_view text) {
    std::string s;
    s.reserve(text.size());
    for (const char c : text) {
        if (c == '\0')
            s += "\\u0000";
        else
            s.push_back(c);
    }
    return s;
}

// A byte shown as one character: the Latin-1 character of the same value, in UTF-8 (a NUL as
// \u0000, see shown).
std::string latin1(char32_t c) {
    std::string s;
    if (c == 0) {
        s = "\\u0000";
    } else if (c < 0x80) {
        s.push_back(static_cast<char>(c));
    } else {
        // The two-byte UTF-8 form: 0xE9 gives 0xC3 0xA9.
        s.push_back(static_cast<char>(0xC0 | (c >> 6)));
        s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    return s;
}

// Blocks come from malloc because release() and the arena's destructor give them back with
// std::free. Failure throws, so callers never test for null.
void* heapAllocate(std::size_t bytes) {
    void* p = std::malloc(bytes);
    if (!p) throw std::bad_alloc();
    return p;
}

// The number's tag in the meta byte decides how its eight payload bytes are read. Integers beyond
// 2^53 in magnitude may round to a neighbouring double.
double numberAsDouble(const JSONValue& v) {
    switch (JSONAccess::meta(v)) {
    case JSONAccess::numberInt:
        return static_cast<double>(static_cast<std::int64_t>(JSONAccess::bitsOf(v)));
    case JSONAccess::numberUInt:
        return static_cast<double>(JSONAccess::bitsOf(v));
    default:
        return JSONAccess::doubleOf(v);
    }
}

// Two exact integers compare exactly; where a float takes part, numbers compare as floats (an
// exact integer as its nearest double). So a float survives its canonical text even where that text
// reads back as an exact integer (whole floats above 2^53, such as 922337243685477504, are written
// with their shortest digits, 922337243685477500).
bool numbersEqual(const JSONValue& a, const JSONValue& b) {
    // The tags must match as well as the bits: signed -1 and unsigned 18446744073709551615 share
    // the same 64 bits but are different numbers.
    const std::uint8_t fa = JSONAccess::meta(a), fb = JSONAccess::meta(b);
    if (fa != JSONAccess::numberDouble && fb != JSONAccess::numberDouble)
        return fa == fb && JSONAccess::bitsOf(a) == JSONAccess::bitsOf(b);
    return numberAsDouble(a) == numberAsDouble(b);
}

// Hashes through the double because numbersEqual lets an integer equal a float, and equal numbers
// need equal hashes. Integers such as 2^53 and 2^53 + 1 therefore share a hash though they compare
// unequal, which a hash may do.
std::uint64_t numberHash(const JSONValue& v) {
    double d = numberAsDouble(v);
    if (d == 0) d = 0; // -0 hashes as 0
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return jsontext::mix(bits ^ 0x5851F42D4C957F2DULL);
}

// Has to agree with operator==: whatever compares equal must hash equal, so a change to one calls
// for the same change to the other. Each kind starts from its own multiple of k, which keeps, say,
// an empty list and an empty object apart. Recurses once per level of nesting.
std::uint64_t valueHash(const JSONValue& v) {
    constexpr std::uint64_t k = 0x9E3779B97F4A7C15ULL;
    switch (v.kind()) {
    case JSONValue::Kind::null:
        return jsontext::mix(0);
    case JSONValue::Kind::boolean:
        return jsontext::mix(1 * k + (v.asBool() ? 1 : 0));
    case JSONValue::Kind::number:
        return jsontext::mix(2 * k ^ numberHash(v));
    case JSONValue::Kind::string:
        return jsontext::mix(3 * k ^ jsontext::hashText(v.asString(), JSONAccess::stringFlags(v)));
    case JSONValue::Kind::array: {
        // The running value is mixed with each element in turn, so the order of the elements
        // counts, as it does in operator==.
        std::uint64_t h = 4 * k;
        for (const JSONValue& e : v.elements())
            h = jsontext::mix(h ^ valueHash(e)) + k;
        return h;
    }
    case JSONValue::Kind::object: {
        // A sum of the members' hashes: the order of the members does not matter.
        std::uint64_t sum = 0;
        for (const JSONValue::Member& m : v.members()) {
            // The key's stored flags go in with its text, the same pair findMember uses to compare
            // keys.
            const std::uint64_t keyHash =
                jsontext::hashText(m.key(), JSONAccess::stringFlags(JSONAccess::keyOf(m)));
            // Key and value are bound together before they are added, so {"a":1,"b":2} and
            // {"a":2,"b":1} sum different terms.
            sum += jsontext::mix(keyHash ^ (valueHash(m.value()) * 0xFF51AFD7ED558CCDULL));
        }
        return jsontext::mix(5 * k ^ sum ^ v.size());
    }
    }
    return 0;
}

} // namespace

// Builds the sentence without its position. Only some reasons use the extra arguments: limit
// serves the count, depth and string length bounds, character the unexpected character and the
// unknown escape, and text the literal and the two key messages. The rest ignore them. The line
// after the switch answers for a value outside the listed reasons.
std::string JSONParseError::messageFor(Reason reason, std::int64_t limit, char32_t character,
                                       std::string_view text) {
    switch (reason) {
    case Reason::byteOrderMark:
        return "the file starts with a byte order mark; save it as UTF-8 without one";
    case Reason::textAfterEnd:
        return "unexpected text after the end of the JSON";
    case Reason::endsTooSoon:
        return "the JSON ends too soon";
    case Reason::tooManyValues:
        return "too many values (more than " + jsontext::decimal(limit) + ")";
    case Reason::unexpectedCharacter:
        return "unexpected character '" + latin1(character) + "'";
    case Reason::expectedLiteral:
        return "expected " + std::string(text);
    case Reason::nestedTooDeep:
        return "nested more than " + jsontext::decimal(limit) + " deep";
    case Reason::endsInsideList:
        return "the JSON ends inside a list";
    case Reason::expectedCommaOrBracket:
        return "expected ',' or ']' in a list";
    case Reason::expectedKey:
        return "expected a key in double quotes";
    case Reason::duplicateKey:
        return "the key \"" + shown(text) + "\" appears twice in one object";
    case Reason::expectedColon:
        return "expected ':' after the key \"" + shown(text) + "\"";
    case Reason::endsInsideObject:
        return "the JSON ends inside an object";
    case Reason::expectedCommaOrBrace:
        return "expected ',' or '}' in an object";
    case Reason::stringNeverEnds:
        return "a string that never ends";
    case Reason::stringTooLong:
        return "a string longer than " + jsontext::decimal(limit) + " bytes";
    case Reason::controlCharacter:
        return "a control character (such as a line break) inside a string; write it as an escape";
    case Reason::invalidUTF8:
        return "a string that isn't valid UTF-8";
    case Reason::unknownEscape:
        return "an unknown escape '\\" + latin1(character) + "' in a string";
    case Reason::escapeNeedsHexDigits:
        return "a \\u escape needs four hex digits";
    case Reason::loneSurrogate:
        return "a lone surrogate in a \\u escape";
    case Reason::numberNeedsDigit:
        return "a number needs a digit";
    case Reason::numberLeadingZero:
        return "a number with a leading zero";
    case Reason::numberNeedsFractionDigits:
        return "a number needs digits after the decimal point";
    case Reason::numberNeedsExponentDigits:
        return "a number needs digits in its exponent";
    case Reason::numberTooLong:
        return "a number written with more than 64 characters";
    case Reason::numberTooBig:
        return "a number too big to hold";
    }
    return "invalid JSON";
}

JSONParseError::JSONParseError(Reason reason, std::int64_t line, std::int64_t column, std::int64_t limit,
                               char32_t character, std::string text)
    : JSONError("line " + jsontext::decimal(line) + ", column " + jsontext::decimal(column) + ": " +
                messageFor(reason, limit, character, text)),
      reason(reason), line(line), column(column), limit(limit), character(character), text(std::move(text)),
      message(messageFor(reason, limit, character, this->text)) {}

MapDecodeError::MapDecodeError(std::string path, std::string message)
    : MapDecodeError(Reason::custom, std::move(path), std::move(message)) {}

// The base text is composed before path and message are moved into their members, since bases are
// initialised first. Only that text has its NULs replaced; the two members keep the strings as
// given. An empty path leaves out the "path: " prefix.
MapDecodeError::MapDecodeError(Reason reason, std::string path, std::string message)
    : JSONError(shown(path.empty() ? message : path + ": " + message)), reason(reason), path(std::move(path)),
      message(std::move(message)) {}

// Names what was wanted and the kind that was found, as in "size: expected a number, found a
// string" for the path "size".
MapDecodeError MapDecodeError::expected(Reason reason, std::string path, const JSONValue& found) {
    std::string_view what;
    switch (reason) {
    case Reason::expectedObject:
        what = "expected an object { \xE2\x80\xA6 }, found ";
        break;
    case Reason::expectedString:
        what = "expected a string, found ";
        break;
    case Reason::expectedNumber:
        what = "expected a number, found ";
        break;
    case Reason::expectedBool:
        what = "expected true or false, found ";
        break;
    default:
        // A reason other than the four above is turned into expectedList, so the stored reason
        // always matches the sentence.
        reason = Reason::expectedList;
        what = "expected a list [ \xE2\x80\xA6 ], found ";
        break;
    }
    return MapDecodeError(reason, std::move(path), std::string(what) + std::string(found.kindName()));
}

// NaN is tested first because it also fails number > 0 and would otherwise be reported as
// -infinity. The constructor doesn't check that the number is non-finite; that is up to the
// caller.
JSONWriteError::JSONWriteError(double number)
    : JSONError(std::string("a number that isn't finite (") +
                (std::isnan(number) ? "NaN"
                 : number > 0       ? "infinity"
                                    : "-infinity") +
                ") has no JSON form"),
      number(number) {}

// setNull has to come first, as it would undo the kind set below. Only the first payload byte
// carries the truth value, and asBool and operator== read no other.
JSONValue::JSONValue(bool b) noexcept {
    setNull();
    raw_[0] = b ? 1 : 0;
    kind_ = Kind::boolean;
}

JSONValue::JSONValue(double number) noexcept {
    setNull();
    JSONAccess::makeDouble(*this, number);
}

// Overwrites the payload without releasing it, so the value must not own a block at this point.
// The unused bytes are zeroed, leaving nothing of the former payload behind.
void JSONValue::setInt(std::int64_t v) noexcept {
    std::memcpy(raw_, &v, sizeof v);
    std::memset(raw_ + 8, 0, sizeof raw_ - 8);
    meta_ = JSONAccess::numberInt;
    kind_ = Kind::number;
}

// Like setInt, for a value that owns no block. The separate tag is what keeps numbers above
// INT64_MAX from being read as negative.
void JSONValue::setUInt(std::uint64_t v) noexcept {
    std::memcpy(raw_, &v, sizeof v);
    std::memset(raw_ + 8, 0, sizeof raw_ - 8);
    meta_ = JSONAccess::numberUInt;
    kind_ = Kind::number;
}

JSONValue::JSONValue(std::string_view text) {
    setNull();
    // Checked before the text is scanned, so an oversized string costs no validation.
    if (text.size() > JSONAccess::maxCount) throw std::length_error("a JSON string longer than 1 GiB");
    bool ascii = false;
    if (jsontext::isValidUTF8(text, &ascii)) {
        // ASCII text is in normal form NFC by definition, so both flags can be set without a
        // further look. Other text gets neither, as its form has not been examined here.
        JSONAccess::makeString(*this, text.data(), text.size(),
                               ascii ? JSONAccess::stringAscii | JSONAccess::stringNFC : 0);
    } else {
        const std::string repaired = jsontext::repairUTF8(text);
        // Repair can lengthen the text, since a replacement character takes three bytes where a
        // single bad byte may have stood, so the limit is tested again.
        if (repaired.size() > JSONAccess::maxCount)
            throw std::length_error("a JSON string longer than 1 GiB");
        JSONAccess::makeString(*this, repaired.data(), repaired.size(), 0);
    }
}

// Walks the chunks from newest to oldest, reading each link before its chunk is freed. No
// destructor runs for the values stored inside, so they must not own heap memory.
JSONArena::~JSONArena() {
    while (last_) {
        Chunk* previous = last_->previous;
        std::free(last_);
        last_ = previous;
    }
}

// The size includes the chunk's header, and the result points just past it. The chunk is linked in
// for the destructor, but cur_ and end_ stay untouched, which lets a large block have its own
// chunk while small ones go on filling the current one.
void* JSONArena::newChunk(std::size_t size) {
    auto* chunk = static_cast<Chunk*>(heapAllocate(size));
    chunk->previous = last_;
    last_ = chunk;
    return reinterpret_cast<char*>(chunk) + sizeof(Chunk);
}

void* JSONArena::allocateSlow(std::size_t bytes) {
    // A large block gets a chunk of its own, and the current chunk stays in use.
    if (bytes > maxChunk / 4) return newChunk(bytes + sizeof(Chunk));
    // Doubles until the block and the header fit, then lets the next chunk be twice as big, up to
    // maxChunk. With next_ at 4096 and 5000 bytes needed in all, the chunk takes 8192 and next_
    // becomes 16384, if maxChunk allows it. What was left of the former chunk is not used again.
    std::size_t size = next_;
    while (size < bytes + sizeof(Chunk))
        size *= 2;
    next_ = std::min(2 * size, maxChunk);
    cur_ = static_cast<char*>(newChunk(size));
    // cur_ already stands past the header, so the header's size is taken off again to find the
    // chunk's true end.
    end_ = cur_ - sizeof(Chunk) + size;
    char* p = cur_;
    cur_ += bytes;
    return p;
}

// Short text lives inside the value, with its length in the low bits of the meta byte beside the
// flags; longer text goes into a block from the arena or the heap. The old payload of out is
// overwritten, not released. The bytes must not lie inside out itself, because its storage is
// zeroed before short text is copied in.
void JSONAccess::makeString(JSONValue& out, const char* bytes, std::size_t size, std::uint8_t flags,
                            JSONArena* arena) {
    if (size <= inlineCapacity) {
        std::memset(out.raw_, 0, sizeof out.raw_);
        if (size) std::memcpy(out.raw_, bytes, size);
        out.meta_ = static_cast<std::uint8_t>(flags | size);
    } else {
        if (size > maxCount) throw std::length_error("a JSON string longer than 1 GiB");
        // Allocated before out is touched, so a failure leaves out as it was. The extra byte holds
        // a closing NUL, which the copy constructor copies along with the text.
        char* b = static_cast<char*>(arena ? arena->allocate(size + 1) : heapAllocate(size + 1));
        std::memcpy(b, bytes, size);
        b[size] = 0;
        std::memset(out.raw_, 0, sizeof out.raw_);
        setBlock(out, b);
        setCount(out, size);
        // The borrowed flag marks a block that belongs to the arena, which release() must not
        // free.
        out.meta_ = static_cast<std::uint8_t>(flags | stringHeap | (arena ? stringBorrowed : 0));
    }
    out.kind_ = JSONValue::Kind::string;
}

namespace {

// A block for `bytes`, preceded by room for the arena pointer when it is a document's root.
void* containerBlock(std::size_t bytes, JSONArena* arena, bool root) {
    if (!arena) return heapAllocate(bytes);
    if (!root) return arena->allocate(bytes);
    // The room in front stays unset until adoptArena writes the pointer there.
    return static_cast<char*>(arena->allocate(bytes + sizeof(JSONArena*))) + sizeof(JSONArena*);
}

} // namespace

// Takes over the elements: they are moved or byte-copied into a new block, and out is overwritten
// without a release. An empty list has a null block, which release(), the copy constructor and
// adoptArena all test for.
void JSONAccess::makeList(JSONValue& out, JSONValue* elements, std::size_t count, JSONArena* arena,
                          bool root) {
    if (count > maxCount) throw std::length_error("a JSON list with too many elements");
    void* b = nullptr;
    if (count) {
        b = containerBlock(count * sizeof(JSONValue), arena, root);
        auto* dst = static_cast<JSONValue*>(b);
        if (arena) {
            // A byte copy is enough here because values built in an arena own no heap memory. An
            // element that did would leak, as a borrowed container never destroys its elements.
            std::memcpy(static_cast<void*>(dst), elements, count * sizeof(JSONValue));
        } else {
            for (std::size_t i = 0; i < count; ++i)
                new (dst + i) JSONValue(std::move(elements[i]));
        }
    }
    std::memset(out.raw_, 0, sizeof out.raw_);
    setBlock(out, b);
    setCount(out, count);
    // A document's root starts out borrowed too, so dropping it before adoptArena has run leaves
    // the arena alone.
    out.meta_ = b && arena ? containerBorrowed : 0;
    out.kind_ = JSONValue::Kind::array;
}

// Keys and values alternate in the input: member i has its key at 2i and its value at 2i + 1.
// Duplicate keys are not looked for, so the caller must have removed or refused them.
void JSONAccess::makeObject(JSONValue& out, JSONValue* keysAndValues, std::size_t count,
                            const std::uint64_t* hashes, JSONArena* arena, bool root) {
    if (count > maxCount) throw std::length_error("a JSON object with too many members");
    // Depends on the count alone, because findMember and the copy constructor work it out again
    // from the stored count. Zero means the object has no index and is searched member by member.
    const std::uint32_t slots = slotsFor(count);
    void* b = nullptr;
    if (count) {
        b = containerBlock(count * sizeof(JSONValue::Member) + slots * sizeof(std::uint32_t), arena, root);
        auto* members = static_cast<JSONValue::Member*>(b);
        if (arena) {
            // Relies on a Member being laid out exactly as a key followed by its value.
            std::memcpy(static_cast<void*>(members), keysAndValues, count * sizeof(JSONValue::Member));
        } else {
            for (std::size_t i = 0; i < count; ++i) {
                new (&members[i].key_) JSONValue(std::move(keysAndValues[2 * i]));
                new (&members[i].value_) JSONValue(std::move(keysAndValues[2 * i + 1]));
            }
        }
    }
    std::memset(out.raw_, 0, sizeof out.raw_);
    setBlock(out, b);
    setCount(out, count);
    out.meta_ = b && arena ? containerBorrowed : 0;
    out.kind_ = JSONValue::Kind::object;
    // The index sits right behind the members in the same block: an open-addressed table whose
    // entries are member positions plus one, so that 0 can mean empty. The mask needs a power of
    // two, and the probing needs at least one empty entry to stop at.
    if (slots) {
        const JSONValue::Member* members = objectMembers(out);
        std::uint32_t* index = objectIndex(out);
        std::memset(index, 0, slots * sizeof(std::uint32_t));
        const std::uint32_t mask = slots - 1;
        for (std::size_t i = 0; i < count; ++i) {
            // Given hashes must equal what hashText yields for the key and its stored flags, since
            // findMember starts its probe from that value.
            const std::uint64_t h =
                hashes ? hashes[i] : jsontext::hashText(text(members[i].key_), stringFlags(members[i].key_));
            std::uint32_t pos = static_cast<std::uint32_t>(h) & mask;
            // A taken entry sends the member on to the next one, wrapping at the end: with 16
            // slots, a hash ending in 15 that finds entry 15 taken tries entry 0.
            while (index[pos] != 0)
                pos = (pos + 1) & mask;
            index[pos] = static_cast<std::uint32_t>(i + 1);
        }
    }
}

// Makes the root answerable for the arena. True means the root now owns it and release() will
// delete it; false means the root needs nothing from it and the arena stays the caller's. A
// container must have been built with root set, or the pointer would be written over whatever
// precedes its block.
bool JSONAccess::adoptArena(JSONValue& root, JSONArena* arena) {
    switch (root.kind_) {
    case JSONValue::Kind::array:
    case JSONValue::Kind::object:
        if (void* b = block(root)) {
            std::memcpy(static_cast<char*>(b) - sizeof(JSONArena*), &arena, sizeof arena);
            root.meta_ = containerOwnsArena;
            return true;
        }
        // An empty container has no block, hence no place for the pointer and nothing in the arena
        // to keep alive.
        return false;
    case JSONValue::Kind::string:
        if (root.meta_ & stringBorrowed) {
            // The view points into the arena, not into root, so root can be rewritten from it.
            const std::string_view bytes = text(root);
            makeString(root, bytes.data(), bytes.size(), stringFlags(root)); // copies out of the arena
        }
        return false;
    default:
        return false;
    }
}

std::ptrdiff_t JSONAccess::findMember(const JSONValue& object, std::string_view key) {
    // Settles the trivial cases before the key's flags are worked out.
    if (object.kind_ != JSONValue::Kind::object || count(object) == 0) return -1;
    return findMember(object, key, jsontext::flagsOf(key, true));
}

// Gives the member's position, or -1 when the key is absent or the value is no object. The flags
// must describe the key given.
std::ptrdiff_t JSONAccess::findMember(const JSONValue& object, std::string_view key, std::uint8_t flags) {
    if (object.kind_ != JSONValue::Kind::object) return -1;
    const std::size_t n = count(object);
    if (n == 0) return -1;
    const JSONValue::Member* members = objectMembers(object);
    const std::uint32_t slots = slotsFor(n);
    if (slots == 0) {
        for (std::size_t i = 0; i < n; ++i)
            if (jsontext::canonicallyEqual(text(members[i].key_), stringFlags(members[i].key_), key, flags))
                return static_cast<std::ptrdiff_t>(i);
        return -1;
    }
    const std::uint32_t* index = objectIndex(object);
    const std::uint32_t mask = slots - 1;
    // Canonically equal spellings must hash alike to be found here: a composed é and an e with a
    // combining accent have to start at the same entry.
    std::uint32_t pos = static_cast<std::uint32_t>(jsontext::hashText(key, flags)) & mask;
    // Different keys can share an entry, so the text is compared at each step. An empty entry
    // proves the key absent, because insertion would have used it.
    while (const std::uint32_t slot = index[pos]) {
        const JSONValue::Member& m = members[slot - 1];
        if (jsontext::canonicallyEqual(text(m.key_), stringFlags(m.key_), key, flags)) return slot - 1;
        pos = (pos + 1) & mask;
    }
    return -1;
}

JSONValue JSONValue::makeArray(std::vector<JSONValue> elements) {
    JSONValue out;
    JSONAccess::makeList(out, elements.data(), elements.size());
    return out;
}

JSONValue JSONValue::makeArray(std::initializer_list<JSONValue> elements) {
    // The elements of an initializer list are const, so they are copied here rather than moved.
    return makeArray(std::vector<JSONValue>(elements));
}

// A repeated key keeps its first place and spelling but takes the last value: a:1, b:2, a:3
// becomes {"a":3,"b":2}. Keys count as repeated when they are canonically equal, even if their
// bytes differ.
JSONValue JSONValue::makeObject(std::vector<std::pair<std::string, JSONValue>> members) {
    std::vector<JSONValue> kv;
    std::vector<std::uint64_t> hashes;
    kv.reserve(2 * members.size());
    hashes.reserve(members.size());
    // A multimap from hash to member position, as two different keys may share a hash; the
    // comparison below decides.
    std::unordered_multimap<std::uint64_t, std::size_t> seen;
    for (auto& [key, value] : members) {
        JSONValue k(key); // repairs ill-formed UTF-8
        const std::string_view text = k.asString();
        const std::uint8_t flags = jsontext::flagsOf(text, true);
        // Swaps in the freshly computed text flags and keeps the other bits, which hold the inline
        // length or the heap mark. The stored flags then match the ones the hash was made with.
        k.meta_ =
            static_cast<std::uint8_t>((k.meta_ & ~(JSONAccess::stringAscii | JSONAccess::stringNFC)) | flags);
        const std::uint64_t h = jsontext::hashText(text, flags);
        bool replaced = false;
        for (auto [it, end] = seen.equal_range(h); it != end; ++it) {
            JSONValue& existing = kv[2 * it->second];
            if (jsontext::canonicallyEqual(existing.asString(), JSONAccess::stringFlags(existing), text,
                                           flags)) {
                kv[2 * it->second + 1] = std::move(value);
                replaced = true;
                break;
            }
        }
        if (replaced) continue;
        // hashes.size() is the position the new member is about to get, so this must come before
        // the push_back.
        seen.emplace(h, hashes.size());
        hashes.push_back(h);
        // The view in text may point into k itself and must not be used after this move.
        kv.push_back(std::move(k));
        kv.push_back(std::move(value));
    }
    JSONValue out;
    JSONAccess::makeObject(out, kv.data(), hashes.size(), hashes.data());
    return out;
}

JSONValue JSONValue::strs(std::span<const std::string> texts) {
    std::vector<JSONValue> elements;
    elements.reserve(texts.size());
    for (const std::string& t : texts)
        elements.emplace_back(t);
    return makeArray(std::move(elements));
}

JSONValue JSONValue::pt(JSONPoint point) {
    return makeArray({JSONValue(point.x), JSONValue(point.y)});
}

JSONValue JSONValue::pt3(JSONPoint3 point) {
    return makeArray({JSONValue(point.x), JSONValue(point.y), JSONValue(point.height)});
}

// Gives a list of [x, y] lists; an empty span gives an empty list.
JSONValue JSONValue::pts(std::span<const JSONPoint> points) {
    std::vector<JSONValue> elements;
    elements.reserve(points.size());
    for (const JSONPoint& p : points)
        elements.push_back(pt(p));
    return makeArray(std::move(elements));
}

JSONValue::JSONValue(const JSONValue& other) {
    std::memcpy(raw_, other.raw_, sizeof raw_);
    meta_ = other.meta_;
    kind_ = other.kind_;
    // Null, booleans and numbers are complete after the byte copy. This test relies on Kind
    // placing string, array and object after them.
    if (kind_ < Kind::string) return;
    // A copy owns its blocks, whatever the original borrows.
    void* src = JSONAccess::block(other);
    const std::size_t n = JSONAccess::count(other);
    if (kind_ == Kind::string) {
        // Inline text came across with the raw bytes; src and n mean nothing for it.
        if (!(meta_ & JSONAccess::stringHeap)) return;
        meta_ &= static_cast<std::uint8_t>(~JSONAccess::stringBorrowed);
        void* b = heapAllocate(n + 1);
        std::memcpy(b, src, n + 1);
        JSONAccess::setBlock(*this, b);
        return;
    }
    // Drops the borrowed and arena-owning marks, so release() will destroy and free the copy's
    // block by itself.
    meta_ = 0;
    if (!src) return;
    if (kind_ == Kind::array) {
        auto* to = static_cast<JSONValue*>(heapAllocate(n * sizeof(JSONValue)));
        const JSONValue* from = JSONAccess::listElements(other);
        std::size_t done = 0;
        try {
            for (; done < n; ++done)
                new (to + done) JSONValue(from[done]);
        } catch (...) {
            // The destructor doesn't run for a constructor that throws, so the elements built so
            // far are undone here, last one first, before the block is freed.
            while (done > 0)
                to[--done].~JSONValue();
            std::free(to);
            setNull();
            throw;
        }
        JSONAccess::setBlock(*this, to);
        return;
    }
    const std::uint32_t slots = JSONAccess::slotsFor(n);
    auto* to = static_cast<Member*>(heapAllocate(n * sizeof(Member) + slots * sizeof(std::uint32_t)));
    const Member* from = JSONAccess::objectMembers(other);
    std::size_t done = 0;
    try {
        for (; done < n; ++done)
            new (to + done) Member(from[done]);
    } catch (...) {
        while (done > 0)
            to[--done].~Member();
        std::free(to);
        setNull();
        throw;
    }
    // The index holds positions, not addresses, so it stays valid in the new block without
    // rehashing.
    if (slots) std::memcpy(static_cast<void*>(to + n), from + n, slots * sizeof(std::uint32_t));
    JSONAccess::setBlock(*this, to);
}

JSONValue& JSONValue::operator=(const JSONValue& other) {
    if (this != &other) {
        // Copying first leaves this value unchanged if the copy throws, and lets a value be
        // assigned from one of its own descendants, which would be gone if the old content were
        // released first.
        JSONValue copy(other);
        *this = std::move(copy);
    }
    return *this;
}

JSONValue& JSONValue::operator=(JSONValue&& other) noexcept {
    if (this != &other) {
        // The old content goes before other is read, so other must not lie inside this value's own
        // tree.
        if (kind_ >= Kind::string) release();
        std::memcpy(raw_, other.raw_, sizeof raw_);
        meta_ = other.meta_;
        kind_ = other.kind_;
        // Ownership has passed over; without this both values would free the same block.
        other.setNull();
    }
    return *this;
}

// Frees what the value owns, judged by its meta bits, and leaves it null, so a second call does
// nothing. Without an arena, nested containers are destroyed recursively through their elements'
// destructors.
void JSONValue::release() noexcept {
    void* b = JSONAccess::block(*this);
    if (kind_ == Kind::string) {
        // Both bits are tested at once: inline text has no block, and a borrowed one belongs to
        // the arena.
        if ((meta_ & (JSONAccess::stringHeap | JSONAccess::stringBorrowed)) == JSONAccess::stringHeap)
            std::free(b);
    } else if (b && !(meta_ & JSONAccess::containerBorrowed)) {
        if (meta_ & JSONAccess::containerOwnsArena) {
            // The root of a parsed document: everything in it goes with the arena at once.
            JSONArena* arena;
            // The pointer lies just in front of the block, inside the arena's own memory, so it is
            // copied out before the delete.
            std::memcpy(&arena, static_cast<char*>(b) - sizeof arena, sizeof arena);
            delete arena;
        } else {
            const std::size_t n = JSONAccess::count(*this);
            if (kind_ == Kind::array) {
                JSONValue* elements = JSONAccess::listElements(*this);
                for (std::size_t i = 0; i < n; ++i)
                    elements[i].~JSONValue();
            } else {
                Member* members = JSONAccess::objectMembers(*this);
                for (std::size_t i = 0; i < n; ++i)
                    members[i].~Member();
            }
            std::free(b);
        }
    }
    setNull();
}

// Always throws, which is why the accessors need no return after calling it.
void JSONValue::wrongKind(Kind wanted) const {
    throw std::logic_error("a JSON value holds " + std::string(kindName()) + ", not " +
                           std::string(kindName(wanted)));
}

bool JSONValue::asBool() const {
    if (kind_ != Kind::boolean) wrongKind(Kind::boolean);
    return raw_[0] != 0;
}

double JSONValue::asDouble() const {
    if (kind_ != Kind::number) wrongKind(Kind::number);
    return numberAsDouble(*this);
}

// None for every float, even a whole one such as 3.0, and for unsigned values above INT64_MAX.
std::optional<std::int64_t> JSONValue::exactInt64() const noexcept {
    if (kind_ != Kind::number) return std::nullopt;
    const std::uint64_t bits = JSONAccess::bitsOf(*this);
    if (meta_ == JSONAccess::numberInt) return static_cast<std::int64_t>(bits);
    if (meta_ == JSONAccess::numberUInt && bits <= static_cast<std::uint64_t>(INT64_MAX))
        return static_cast<std::int64_t>(bits);
    return std::nullopt;
}

// Only a number tagged as unsigned qualifies; one tagged numberInt gives none, whatever its sign.
std::optional<std::uint64_t> JSONValue::exactUInt64() const noexcept {
    if (kind_ == Kind::number && meta_ == JSONAccess::numberUInt) return JSONAccess::bitsOf(*this);
    return std::nullopt;
}

// The view may point into the value itself, as short text is stored inline, so moving, changing or
// destroying the value ends it.
std::string_view JSONValue::asString() const {
    if (kind_ != Kind::string) wrongKind(Kind::string);
    return JSONAccess::text(*this);
}

// The span refers to the value's own block and lasts only while the value keeps it.
std::span<const JSONValue> JSONValue::elements() const {
    if (kind_ != Kind::array) wrongKind(Kind::array);
    return {JSONAccess::listElements(*this), JSONAccess::count(*this)};
}

std::span<const JSONValue::Member> JSONValue::members() const {
    if (kind_ != Kind::object) wrongKind(Kind::object);
    return {JSONAccess::objectMembers(*this), JSONAccess::count(*this)};
}

std::size_t JSONValue::size() const noexcept {
    // A string gives 0, not its length.
    return kind_ == Kind::array || kind_ == Kind::object ? JSONAccess::count(*this) : 0;
}

// A value that is no object gives null instead of throwing, so look-ups need no kind check first.
// The pointer leads into this value and lasts only while it is unchanged.
const JSONValue* JSONValue::find(std::string_view key) const {
    const std::ptrdiff_t i = JSONAccess::findMember(*this, key);
    return i < 0 ? nullptr : &members()[static_cast<std::size_t>(i)].value();
}

std::string_view JSONValue::kindName(Kind kind) noexcept {
    switch (kind) {
    case Kind::null:
        return "null";
    case Kind::boolean:
        return "true or false";
    case Kind::number:
        return "a number";
    case Kind::string:
        return "a string";
    case Kind::array:
        return "a list [ \xE2\x80\xA6 ]";
    case Kind::object:
        return "an object { \xE2\x80\xA6 }";
    }
    return "null";
}

std::string_view JSONValue::kindName() const noexcept {
    return kindName(kind_);
}

bool JSONValue::operator==(const JSONValue& other) const {
    if (kind_ != other.kind_) return false;
    switch (kind_) {
    case Kind::null:
        return true;
    case Kind::boolean:
        // Both constructors' results hold 0 or 1 in this byte, so comparing it is enough.
        return raw_[0] == other.raw_[0];
    case Kind::number:
        return numbersEqual(*this, other);
    case Kind::string:
        return jsontext::canonicallyEqual(asString(), JSONAccess::stringFlags(*this), other.asString(),
                                          JSONAccess::stringFlags(other));
    case Kind::array: {
        const auto a = elements(), b = other.elements();
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!(a[i] == b[i])) return false;
        return true;
    }
    case Kind::object: {
        const auto a = members();
        if (a.size() != other.size()) return false;
        const auto b = other.members();
        // Order is ignored. With equal sizes and no repeated keys, finding each of this object's
        // members in the other is enough; the reverse search would add nothing.
        for (const Member& m : a) {
            const std::ptrdiff_t i =
                JSONAccess::findMember(other, m.key(), JSONAccess::stringFlags(JSONAccess::keyOf(m)));
            if (i < 0 || !(m.value() == b[static_cast<std::size_t>(i)].value())) return false;
        }
        return true;
    }
    }
    return false;
}

std::size_t JSONValue::hash() const {
    // Where size_t has 32 bits, only the low half of the hash is kept.
    return static_cast<std::size_t>(valueHash(*this));
}

} // namespace rovancore
