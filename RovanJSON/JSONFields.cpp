// Typed readers of one value, the member reader JSONFields and the object builder; their failures
// are MapDecodeErrors at JSON paths, in fixed English sentences.
#include "RovanJSON/JSONFields.hpp"
#include "RovanJSON/JSONInternals.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace rovancore {

namespace {

using DecodeReason = MapDecodeError::Reason;

// Up to this bound each whole number has a double of its own; above it neighbours merge, as
// 9007199254740993 rounds to 9007199254740992.
constexpr double twoTo53 = 9007199254740992.0;

// The number as a message quotes it: its canonical text, or the words ECMAScript uses for the
// numbers that have none.
std::string foundText(const JSONValue& v) {
    // The non-finite cases come first because the canonical text of such a number throws
    // JSONWriteError, which would replace the decode error being built.
    const double x = v.asDouble();
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x > 0 ? "Infinity" : "-Infinity";
    return v.numberText();
}

// Never returns, so callers can go on as if the number were whole. For 1.5 at path a the full text
// is "a: expected a whole number, found 1.5".
[[noreturn]] void notWhole(const JSONValue& v, std::string_view path) {
    throw MapDecodeError(DecodeReason::expectedWholeNumber, std::string(path),
                         "expected a whole number, found " + foundText(v));
}

// A float with no fractional part and at most 2^53 in magnitude: exactly the integer it shows.
bool smallWhole(double x) {
    // NaN fails the first test, being unequal to itself; an infinity equals its own rounding and
    // is stopped by the second.
    return x == std::round(x) && std::fabs(x) <= twoTo53;
}

} // namespace

// Path a with index 2 gives a[2], and an empty path gives [2]. The 8 extra bytes hold the brackets
// and six digits; a longer index only makes the string grow.
std::string JSONValue::elementPath(std::string_view path, std::size_t index) {
    std::string out;
    out.reserve(path.size() + 8);
    out.append(path);
    out.push_back('[');
    out.append(jsontext::decimal(index));
    out.push_back(']');
    return out;
}

std::string JSONValue::string(const JSONValue& value, std::string_view path) {
    if (!value.isString())
        throw MapDecodeError::expected(DecodeReason::expectedString, std::string(path), value);
    return std::string(value.asString());
}

double JSONValue::number(const JSONValue& value, std::string_view path) {
    if (!value.isNumber())
        throw MapDecodeError::expected(DecodeReason::expectedNumber, std::string(path), value);
    return value.asDouble();
}

std::int64_t JSONValue::integer(const JSONValue& value, std::string_view path) {
    // This call also rejects values that are not numbers, so the code below deals with numbers
    // alone.
    const double x = number(value, path);
    if (value.isExactInteger()) {
        // Exact integers beyond 2^53 are refused as the float they would round to would be.
        const auto i = value.exactInt64();
        // The test must use the exact integer and not x: 9007199254740993 as a double is 2^53 and
        // would pass. The optional is empty for integers above the signed 64-bit range, which are
        // refused too.
        if (i && *i >= -(std::int64_t{1} << 53) && *i <= (std::int64_t{1} << 53)) return *i;
        notWhole(value, path);
    }
    // Floats that show a whole number are accepted: 1e3 reads as 1000, while 1.5 is refused.
    if (!smallWhole(x)) notWhole(value, path);
    return static_cast<std::int64_t>(x); // -0 gives 0
}

std::int64_t JSONValue::int64(const JSONValue& value, std::string_view path) {
    const double x = number(value, path);
    if (value.isExactInteger()) {
        // Here the whole signed range passes, with no 2^53 bound, because the digits were kept
        // exactly and x is not used.
        if (const auto i = value.exactInt64()) return *i;
        throw MapDecodeError(
            DecodeReason::wholeNumberRange, std::string(path),
            "expected a whole number from -9223372036854775808 to 9223372036854775807, found " +
                foundText(value));
    }
    // Fraction and size are tested apart so that each gets its own message: 2.5 is not whole,
    // while 1e300 is whole but too large for a float to be trusted as an exact id. NaN ends here,
    // an infinity at the next test.
    if (x != std::round(x)) notWhole(value, path);
    if (!smallWhole(x))
        throw MapDecodeError(DecodeReason::wholeNumberRange, std::string(path),
                             "expected a whole number written in digits, found " + foundText(value));
    return static_cast<std::int64_t>(x);
}

std::uint64_t JSONValue::uint64(const JSONValue& value, std::string_view path) {
    const double x = number(value, path);
    if (value.isExactInteger()) {
        if (const auto u = value.exactUInt64()) return *u;
        throw MapDecodeError(DecodeReason::wholeNumberRange, std::string(path),
                             "expected a whole number from 0 to 18446744073709551615, found " +
                                 foundText(value));
    }
    if (x != std::round(x)) notWhole(value, path);
    // Tested after the fraction, so -1.5 is reported as not whole and -2.0 as out of range.
    // Negative zero is not below 0 and reads as 0.
    if (x < 0)
        throw MapDecodeError(DecodeReason::wholeNumberRange, std::string(path),
                             "expected a whole number from 0 to 18446744073709551615, found " +
                                 foundText(value));
    if (!smallWhole(x))
        throw MapDecodeError(DecodeReason::wholeNumberRange, std::string(path),
                             "expected a whole number written in digits, found " + foundText(value));
    return static_cast<std::uint64_t>(x);
}

bool JSONValue::boolean(const JSONValue& value, std::string_view path) {
    if (!value.isBool()) throw MapDecodeError::expected(DecodeReason::expectedBool, std::string(path), value);
    return value.asBool();
}

// The span refers to the elements inside the value, so the value must outlive it.
std::span<const JSONValue> JSONValue::array(const JSONValue& value, std::string_view path) {
    if (!value.isArray())
        throw MapDecodeError::expected(DecodeReason::expectedList, std::string(path), value);
    return value.elements();
}

JSONPoint JSONValue::point(const JSONValue& value, std::string_view path) {
    const auto items = array(value, path);
    if (items.size() != 2)
        throw MapDecodeError(DecodeReason::pointCount, std::string(path),
                             "expected a point [x, y], found a list of " + jsontext::decimal(items.size()));
    // Braced initialisers run left to right, so when both coordinates are wrong the error names
    // [0]. A list of another length has already failed at the path of the point itself.
    return {number(items[0], elementPath(path, 0)), number(items[1], elementPath(path, 1))};
}

JSONPoint3 JSONValue::point3(const JSONValue& value, std::string_view path) {
    const auto items = array(value, path);
    if (items.size() != 3)
        throw MapDecodeError(DecodeReason::point3Count, std::string(path),
                             "expected a point [x, y, height], found a list of " +
                                 jsontext::decimal(items.size()));
    return {number(items[0], elementPath(path, 0)), number(items[1], elementPath(path, 1)),
            number(items[2], elementPath(path, 2))};
}

// Keeps a pointer to the value, which must outlive this reader. The error uses path_ because the
// parameter has been moved from by then.
JSONFields::JSONFields(const JSONValue& value, std::string path) : object_(&value), path_(std::move(path)) {
    if (!value.isObject()) throw MapDecodeError::expected(DecodeReason::expectedObject, path_, value);
    // One flag for each member, at the same index as in members(); present() sets them and
    // unknownKeys() reads them.
    used_.assign(value.size(), false);
}

// The lookup behind the readers of this class. A member that is null is marked as read and then
// treated like an absent one, so it never shows up among the unknown keys.
const JSONValue* JSONFields::present(std::string_view key) {
    const std::ptrdiff_t i = JSONAccess::findMember(*object_, key);
    if (i < 0) return nullptr;
    used_[static_cast<std::size_t>(i)] = true;
    const JSONValue& member = object_->members()[static_cast<std::size_t>(i)].value();
    return member.isNull() ? nullptr : &member;
}

// Key b under path a[2] gives a[2].b; at the document's root the path is the key alone.
std::string JSONFields::at(std::string_view key) const {
    if (path_.empty()) return std::string(key);
    std::string out;
    out.reserve(path_.size() + 1 + key.size());
    out.append(path_);
    out.push_back('.');
    out.append(key);
    return out;
}

// Absent and null members fail alike here, before the typed reader can look at the kind.
const JSONValue& JSONFields::need(std::string_view key) {
    const JSONValue* member = present(key);
    if (!member) throw MapDecodeError(DecodeReason::missing, at(key), "is missing (it's required)");
    return *member;
}

// Makes no check of the kind, but still counts the key as read, so a caller that handles the value
// itself does not see it reported as unknown.
const JSONValue* JSONFields::value(std::string_view key) {
    return present(key);
}

std::string JSONFields::string(std::string_view key) {
    return JSONValue::string(need(key), at(key));
}

// Only an absent or null member gives no value; one of the wrong kind still throws. The other
// optional readers and those with a fallback follow the same rule.
std::optional<std::string> JSONFields::optString(std::string_view key) {
    const JSONValue* member = present(key);
    if (!member) return std::nullopt;
    return JSONValue::string(*member, at(key));
}

double JSONFields::number(std::string_view key) {
    return JSONValue::number(need(key), at(key));
}

// The fallback does not hide mistakes: the string "5" under this key throws and does not yield the
// fallback.
double JSONFields::number(std::string_view key, double fallback) {
    const JSONValue* member = present(key);
    return member ? JSONValue::number(*member, at(key)) : fallback;
}

std::optional<double> JSONFields::optNumber(std::string_view key) {
    const JSONValue* member = present(key);
    if (!member) return std::nullopt;
    return JSONValue::number(*member, at(key));
}

// Bounded to 2^53 in magnitude; ids and seeds that may be larger need int64 or uint64.
std::int64_t JSONFields::integer(std::string_view key) {
    return JSONValue::integer(need(key), at(key));
}

std::optional<std::int64_t> JSONFields::optInteger(std::string_view key) {
    const JSONValue* member = present(key);
    if (!member) return std::nullopt;
    return JSONValue::integer(*member, at(key));
}

std::int64_t JSONFields::int64(std::string_view key) {
    return JSONValue::int64(need(key), at(key));
}

std::optional<std::int64_t> JSONFields::optInt64(std::string_view key) {
    const JSONValue* member = present(key);
    if (!member) return std::nullopt;
    return JSONValue::int64(*member, at(key));
}

std::uint64_t JSONFields::uint64(std::string_view key) {
    return JSONValue::uint64(need(key), at(key));
}

std::optional<std::uint64_t> JSONFields::optUInt64(std::string_view key) {
    const JSONValue* member = present(key);
    if (!member) return std::nullopt;
    return JSONValue::uint64(*member, at(key));
}

bool JSONFields::boolean(std::string_view key) {
    return JSONValue::boolean(need(key), at(key));
}

bool JSONFields::boolean(std::string_view key, bool fallback) {
    const JSONValue* member = present(key);
    return member ? JSONValue::boolean(*member, at(key)) : fallback;
}

std::optional<bool> JSONFields::optBoolean(std::string_view key) {
    const JSONValue* member = present(key);
    if (!member) return std::nullopt;
    return JSONValue::boolean(*member, at(key));
}

// An absent list reads as an empty one. A wrong element fails at its own path: a number in second
// place under names is reported at names[1].
std::vector<std::string> JSONFields::strings(std::string_view key) {
    const JSONValue* member = present(key);
    if (!member) return {};
    const std::string path = at(key);
    return JSONValue::list(*member, path, &JSONValue::string);
}

JSONPoint JSONFields::point(std::string_view key) {
    return JSONValue::point(need(key), at(key));
}

// The key is required, yet an empty list passes and gives no points. Paths nest through the
// readers: a bad y in the third point of outline is reported at outline[2][1].
std::vector<JSONPoint> JSONFields::points(std::string_view key) {
    return JSONValue::list(need(key), at(key), &JSONValue::point);
}

// Absent, null and an empty list give the same result, so a caller that must tell them apart needs
// value().
std::vector<JSONPoint> JSONFields::optPoints(std::string_view key) {
    const JSONValue* member = present(key);
    if (!member) return {};
    return JSONValue::list(*member, at(key), &JSONValue::point);
}

// Call it after all the reads: a key counts as unknown until a reader has asked for it. Nested
// objects are not searched, since the flags cover only this object's members.
std::vector<std::string> JSONFields::unknownKeys() const {
    std::vector<std::pair<std::string, std::string_view>> unread; // (NFC form, key)
    const auto members = object_->members();
    for (std::size_t i = 0; i < members.size(); ++i)
        if (!used_[i]) unread.emplace_back(jsontext::toNFC(members[i].key()), members[i].key());
    // UTF-8 byte order is code point order.
    std::sort(unread.begin(), unread.end());
    // The NFC forms serve only for ordering; the keys are returned as the document spells them,
    // copied so that they do not depend on it.
    std::vector<std::string> keys;
    keys.reserve(unread.size());
    for (const auto& entry : unread)
        keys.emplace_back(entry.second);
    return keys;
}

// Setting a key again replaces its value but keeps its first place and spelling: a=1, b=2, a=3
// gives a:3, b:2. Keys are matched by NFC form, so a composed and a decomposed é are one key.
void JSONObjectBuilder::set(std::string_view key, JSONValue value) {
    // Repair comes before normalising, so that the index and the stored key are derived from the
    // same well-formed text.
    std::string text = jsontext::isValidUTF8(key) ? std::string(key) : jsontext::repairUTF8(key);
    std::string normal = jsontext::toNFC(text);
    // The current size is the position the new field is about to take, so each index entry points
    // at its field in fields_. For a known key try_emplace changes nothing and returns the earlier
    // position.
    const auto [it, inserted] = index_.try_emplace(std::move(normal), fields_.size());
    if (inserted)
        fields_.emplace_back(std::move(text), std::move(value));
    else
        fields_[it->second].second = std::move(value);
}

// No text means no change: a value set earlier under the key stays. An empty string is still a
// text and is stored.
void JSONObjectBuilder::set(std::string_view key, const std::optional<std::string>& text) {
    if (text) set(key, JSONValue(*text));
}

// An empty list is left out, which JSONFields::strings and optPoints read back as empty.
void JSONObjectBuilder::setList(std::string_view key, std::vector<JSONValue> list) {
    if (!list.empty()) set(key, JSONValue::makeArray(std::move(list)));
}

// Leaves out a number equal to the fallback; JSONFields::number with the same fallback restores
// it. Negative zero equals 0 and is dropped for a fallback of 0, while NaN equals nothing and is
// stored, so writing the object then throws.
void JSONObjectBuilder::set(std::string_view key, double number, double fallback) {
    if (!(number == fallback)) set(key, JSONValue(number));
}

// Passes a copy of the fields, so the builder keeps its state and can be extended and asked again.
JSONValue JSONObjectBuilder::value() const {
    return JSONValue::makeObject(fields_);
}

} // namespace rovancore
